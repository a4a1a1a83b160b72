// Mozar::MaxedScores: the best known solution of every puzzle (the score file
// "levels/maxedscores.txt") and each player's saved puzzles in progress ("users/his%d").
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "puzzle/Uuid.h"

class LevelData;

namespace Quib {
class Buffer;
}

// What the puzzle screen hands on when a puzzle is solved.
struct PuzzleResult {
    int32_t mTimeMs = 0;
    int32_t mMoves = 0;
    std::string mSolution;  // move text, six characters per move
    std::string mLevelText; // the bytes the board was loaded from; "" to read the puzzle's file
};

// One puzzle in progress; all four are stored and given back as text.
struct HistoryRecord {
    std::string mMoves;      // the grid's move text so far
    std::string mBoardState; // the grid's board-state text
    std::string mUndoMoves;  // the puzzle screen's undo list
    std::string mPlayTime;   // play time so far, milliseconds in decimal
};

namespace Mozar {

struct MaxedScore {
    int32_t mMoves = 0;
    std::string mSolution;
};

class MaxedScores {
public:
    // Loads the score file at once unless theLoadNow is false. theLevelData filters what Save
    // writes (null: no filter); it must outlive the store.
    // theProveRecords: see mProveRecords.
    explicit MaxedScores(const LevelData* theLevelData, bool theLoadNow = true, bool theProveRecords = true);
    // Saves unless mSaved is set; never throws.
    virtual ~MaxedScores();
    MaxedScores(const MaxedScores&) = delete;
    MaxedScores& operator=(const MaxedScores&) = delete;

    // Reads the score file. A missing file is created empty. A file that is there but cannot be
    // opened as a plain file is said and left alone, and Save then refuses to replace it. With a
    // level index every record is replayed from its puzzle's start, and of a puzzle's lines the
    // one with the fewest moves that replays true is its record (the lowest kMaxTriedRecords lines
    // are tried). A file larger than the cap, cut short, with a record longer than
    // kMaxRecordMoves or with lines that do not solve their puzzle in their count is kept aside
    // (KeepDamagedSave) and said; the records that read whole and replay true are kept and written
    // in its place. An empty field or a bad uuid keeps the file aside too and throws
    // Utility::Exception naming it, with no records loaded.
    // While the player's folder is laid over the data folder (Platform::SetWritableFolder), the
    // player's file is read from the player's folder alone, and the game's shipped file beneath
    // is read beside it: of the two, the record with fewer moves that replays true wins, and what
    // the player's file lacks is taken from the shipped one. A shipped file's faults are said and
    // its false records left out; it is never moved or written.
    void Load();
    // Writes every record, in Uuid order. A record of the player's that a better shipped record
    // stands in front of is written as the player had it (mDisplaced), so the player's file
    // never loses a line to the shipped file. False (reason in GetLastError) when the file could
    // not be written; the old file is then intact.
    bool Save();
    // Save, unless nothing has changed since the last Flush that succeeded (the first one after
    // a Load always saves).
    bool Flush();

    // *theOutMaxed: the result matched or beat the record known before it. A first result
    // becomes the record without counting as maxed. Does not save.
    // With a level index, a result counts only when its solution, replayed from the puzzle's
    // start, solves the puzzle in its count: false, nothing changed and not maxed, when it does
    // not, with why in theWhy (when given) as a player is told it.
    bool Submit(const Uuid& theUuid, bool* theOutMaxed, const PuzzleResult& theResult, std::string* theWhy = nullptr);
    int32_t GetMoves(const Uuid& theUuid) const;        // 0 without a record
    std::string GetSolution(const Uuid& theUuid) const; // "" without a record

    // Replaces mHistory by the content of "users/his<id>". A missing file is created empty (true).
    // False when something is there that cannot be opened as a plain file (mHistory stays empty,
    // nothing is written; GetLastError names it). A file larger than the cap, cut short, or with
    // a uuid that does not parse is kept aside (KeepDamagedSave) and throws Utility::Exception
    // naming the file and where it went; the next call finds no file.
    bool LoadHistory(int32_t thePlayerId);
    // LoadHistory, then the puzzle's record; valid until the next history operation.
    HistoryRecord* GetHistory(int32_t thePlayerId, const Uuid& theUuid);
    // Re-reads the player's file, stores (or with theErase removes) one record and rewrites the
    // file. False, writing nothing, when the file could not be read or written. A damaged file
    // is kept aside and said (ReportDataProblem), and the record is stored in a new one; one that
    // could not be moved aside throws as LoadHistory does.
    bool SetHistory(int32_t thePlayerId, const Uuid& theUuid, const std::string& theMoves,
                    const std::string& theBoardState, const std::string& theUndoMoves, const std::string& thePlayTime,
                    bool theErase);
    bool EraseHistory(int32_t thePlayerId, const Uuid& theUuid);
    // Removes "users/his<id>"; a missing file is not an error.
    static bool DeleteHistory(int32_t thePlayerId);
    static std::string HistoryPath(int32_t thePlayerId);

    // The history file's records (five fields each, empty fields allowed; a later record for a
    // uuid replaces an earlier one). Throws for a bad uuid and for a file cut short.
    static void ParseHistory(const Quib::Buffer& theBuffer, std::map<Uuid, HistoryRecord>* theHistory);

    const std::string& GetLastError() const { return mLastError; }

    // Largest files read, far above any real one: a record is a uuid, a count and six characters
    // a move (and, in a history, the board and the undo list).
    static constexpr size_t kMaxScoreFileSize = 16u << 20;
    static constexpr size_t kMaxHistoryFileSize = 16u << 20;
    // Longest record kept: no puzzle's best solution comes near it (the game's longest is 40
    // moves), and it bounds the replay of each line at load.
    static constexpr int32_t kMaxRecordMoves = 1024;
    // Lines of one puzzle tried at load, fewest moves first, before the rest are left out.
    static constexpr size_t kMaxTriedRecords = 4;
    // Moves replayed at load, at most, over all lines of a file: three times what the game's own
    // file takes (every puzzle's best, under 5,000 moves), so that a start stays short whatever
    // the file holds. Lines the check does not reach are left out.
    static constexpr size_t kReplayBudgetMoves = 16384;

    std::map<Uuid, MaxedScore> mScores;
    std::map<Uuid, HistoryRecord> mHistory;
    // The player's own records that a better shipped record stands in front of in mScores.
    std::map<Uuid, MaxedScore> mDisplaced;
    const LevelData* mLevelData;
    bool mSaved = false; // set by the owner after its own final save
    // Records changed (or loaded) since the last Flush that succeeded.
    bool mUnflushed = true;
    // Load replays every record (the default); off where the score file is not the one the
    // puzzles beside it were solved on (a demo's replay reads the recording's).
    bool mProveRecords;

    using ScoreLines = std::vector<std::pair<Uuid, MaxedScore>>;

private:
    // Picks each puzzle's record from the lines read: too long lines are left out; with a level
    // index (and mProveRecords), the line with the fewest moves that replays true to a solve in its
    // count, the first on ties, trying at most kMaxTriedRecords and replaying at most
    // kReplayBudgetMoves in all; without one, or for a puzzle that cannot be replayed, the one with
    // the fewest moves. A line equal to theKnownTrue's record of
    // its puzzle counts as true unreplayed. Returns what is wrong with the first line left out,
    // or "" when none is.
    std::string ChooseRecords(const ScoreLines& theLines, std::map<Uuid, MaxedScore>* theChosen,
                              const std::map<Uuid, MaxedScore>* theKnownTrue = nullptr) const;
    // Reads the game's shipped score file at thePath and lays its records under mScores.
    void MergeShipped(const std::string& thePath);
    // Keeps the damaged score file aside, says it (with theThen) and writes mScores in its place.
    void SetAsideDamaged(const std::string& theWhat, const std::string& theThen);

    bool mScoreFileUnreadable = false;
    bool mHistoryKeptAside = false; // the last damaged history read was moved aside
    std::string mLastError;
};

// The score file's reader: fields ended by '#', CR and LF skipped anywhere, groups of three
// (uuid, count as atoi reads it, solution). Duplicates keep the smaller count, the first on ties.
// An empty field throws "Mozar::_loadMaxedScores::Load() : empty field found". False when bytes
// after the last whole record make no record (the file was cut short).
struct _loadMaxedScores {
    static bool Load(MaxedScores& theStore, const Quib::Buffer& theBuffer);
    // Every record line in file order, duplicates included (the same rules, the same exceptions).
    static bool ReadLines(const Quib::Buffer& theBuffer, MaxedScores::ScoreLines* theLines);
};

} // namespace Mozar
