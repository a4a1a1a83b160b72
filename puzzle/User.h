// User: one player profile with its settings and per-level records of solved puzzles, and its
// binary file "users\\<id>" (version 4).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "puzzle/Uuid.h"

class LevelData;

namespace Quib {
class Buffer;
}
namespace Mozar {
class MaxedScores;
}

// What the records ask of the application: the level index (which puzzles still exist) and the
// score store (the best known move counts). Either may be null: no index counts every record as
// known; no store makes no record maxed.
struct RecordContext {
    const LevelData* mLevelData = nullptr;
    const Mozar::MaxedScores* mScores = nullptr;
};

// One player's best result on one puzzle.
class PuzzleRecord {
public:
    PuzzleRecord(const RecordContext* theContext, const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs);

    // Each best value independently becomes the smaller one.
    void Update(int32_t theMoves, int32_t theTimeMs);
    // The best moves reach the best known count; false when the puzzle has no score record.
    bool IsMaxed() const;

    const RecordContext* mContext;
    int32_t mBestTime;
    int32_t mBestMoves;
    Uuid mUuid;
};

// One player's records for one level (0 the tutorial, 1 to 9 the temples).
class LevelRecords {
public:
    explicit LevelRecords(const RecordContext* theContext) : mContext(theContext) { }

    // Updates the puzzle's record, or creates it.
    void AddRecord(const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs);
    PuzzleRecord* GetRecord(const Uuid& theUuid) const;
    int32_t GetCompletedCount() const; // records of puzzles the index knows
    int32_t GetMaxedCount() const;     // ... of which IsMaxed holds
    bool IsLastPuzzleUnlocked() const { return mLastPuzzleUnlocked; }
    void SetLastPuzzleUnlocked(bool theUnlocked) { mLastPuzzleUnlocked = theUnlocked; }
    // Appends the table body: record count, the three flags, the known records in Uuid order.
    void Save(Quib::Buffer& theBuffer) const;

    const RecordContext* mContext;
    std::map<Uuid, std::unique_ptr<PuzzleRecord>> mRecords;
    bool mLastPuzzleUnlocked = false;
    bool mOpenShown = false;
    bool mVisited = false;

private:
    bool IsKnown(const Uuid& theUuid) const;
};

class User {
public:
    static constexpr int32_t kFileVersion = 4;
    static constexpr int kHintCount = 64;
    // Longest name or uuid text a user file may hold.
    static constexpr int32_t kMaxTextLength = 255;

    // theContext must outlive the profile.
    User(const std::string& theName, int32_t theId, const RecordContext* theContext);
    // Reads a user file of version 0 to 4. Throws Utility::Exception ("User::User() : " and what
    // is wrong) for a file that does not read whole: another version, a file cut short, a name
    // or uuid length outside 0..255, a count beyond the data, a uuid text that is no uuid, or
    // bytes after the last record.
    User(Quib::Buffer& theBuffer, const RecordContext* theContext);
    virtual ~User() = default;
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // Appends the profile as a version 4 file. A name beyond 255 bytes is cut to 255.
    void Save(Quib::Buffer& theBuffer) const;

    int32_t GetLevelCount() const { return int32_t(mLevelRecords.size()); }
    LevelRecords* GetLevelRecords(int32_t theLevel) const;
    // In the table of mCurrentLevel; null when mCurrentLevel < 0 or it has no table.
    PuzzleRecord* GetRecord(const Uuid& theUuid) const;
    int32_t GetCompletedCount() const; // over all tables; what the temple thresholds compare with
    void AddRecord(const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs); // to mCurrentLevel
    void AddRecordToLevel(int32_t theLevel, const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs);
    // Creates the table when missing, sets its visited flag, returns the flag's old value.
    bool MarkVisited(int32_t theLevel);
    void SetOpenShown(int32_t theLevel);
    bool GetShowHelp() const { return mShowHelp; }
    void SetShowHelp(bool theShowHelp) { mShowHelp = theShowHelp; }

    const RecordContext* mContext;
    std::map<int32_t, std::unique_ptr<LevelRecords>> mLevelRecords;
    std::string mName;
    bool mIsCurrent = false;
    bool mShowHelp = true;
    int32_t mId = 0;
    int32_t mCurrentLevel = -1; // not stored
    bool mExpertMode = false;
    bool mHintsSeen[kHintCount] = {};
    bool mTutorialDone = false;
    bool mIntroSeen = false;

private:
    LevelRecords* GetOrCreateTable(int32_t theLevel);
};
