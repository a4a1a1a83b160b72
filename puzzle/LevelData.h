// LevelData: the level index "levels/levels.txt" — which puzzles exist, how they group into
// levels, and which level and puzzle the player is on.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "puzzle/Uuid.h"

// Level names by the game's level index: 0 the tutorial, 1 to 9 the temples.
inline constexpr int kLevelCount = 10;
extern const char* const gTempleNames[kLevelCount];

class LevelData {
public:
    struct PuzzleEntry {
        std::string mFile; // relative to "levels/"
        Uuid mUuid;
    };
    struct Level {
        std::vector<PuzzleEntry> mPuzzles; // in play order
    };

    // Loads the index at once unless theLoadNow is false (tests and tools fill it with AddPuzzle).
    explicit LevelData(bool theLoadNow = true);
    virtual ~LevelData() = default;

    // Reads "levels/levels.txt" and the uuid line of every puzzle it lists. Throws
    // Utility::Exception on any fault; the index in memory changes only when the whole load worked.
    void Load();

    // Adds one puzzle to a level (creating the level), as the index loader does.
    void AddPuzzle(const std::string& theLevel, const std::string& theFile, const Uuid& theUuid);

    bool HasLevel(const char* theName) const;
    // Sets the current level (even an unknown one) and puzzle 0, then throws
    // "LevelData::CheckLevel() : invalid level" when the level is not in the index.
    void SetCurrentLevel(const char* theName);
    const std::vector<PuzzleEntry>& GetPuzzles() const; // the current level's; level check
    // The file of puzzle mCurrentPuzzle of the current level. Level check; throws
    // "LevelData::GetCurrentPuzzleFile() : invalid puzzle" when mCurrentPuzzle is out of its range.
    const char* GetCurrentPuzzleFile() const;
    bool HasUuid(const Uuid& theUuid) const { return mUuids.count(theUuid) != 0; }
    // The file (below "levels/") of the puzzle with that uuid in any level; null when none lists it.
    const char* FindPuzzleFile(const Uuid& theUuid) const;
    int32_t GetPuzzleCount() const;
    int32_t GetLevelPuzzleCount(const char* theName) const; // -1 when there is no such level

    std::set<Uuid> mUuids;
    std::map<std::string, Level> mLevels;
    // Written directly by the screens.
    std::string mCurrentLevel;
    int32_t mCurrentPuzzle = -1;

private:
    const Level& CheckedLevel() const;
};
