// The game's puzzle data as the tools read and write it: the level index, the score file with
// the best known solutions, and the grades the generator keeps beside them.
#pragma once

#include <string>
#include <vector>

#include "tools/puzzles/Board.h"
#include "tools/puzzles/Plan.h"

namespace PuzzleTools {

struct IndexEntry {
    std::string mLevel;
    std::string mFile; // below levels/
};

// "#level#NAME" and "#puzzle#FILE" tags, CR and LF dropped.
bool ParseIndex(const std::string& theText, std::vector<IndexEntry>* theEntries, std::string* theError);
std::string IndexText(const Plan& thePlan);

struct ScoreRecord {
    std::string mUuid;
    int mMoves = 0;
    std::string mSolution;
};

bool ParseScores(const std::string& theText, std::vector<ScoreRecord>* theRecords, std::string* theError);
// One "uuid#moves#solution#" line per record, CR LF ended, in the game's uuid order.
std::string ScoresText(std::vector<ScoreRecord> theRecords);

// The game's order of uuids: the first 8 bytes of the 16-byte record (Data1, Data2 and Data3
// little-endian, then bytes 8-9 ...) as a signed 64-bit little-endian number, then the last 8.
bool UuidLess(const std::string& a, const std::string& b);

// How sure a shipped best count is.
struct GradeLine {
    std::string mFile;
    bool mProven = false; // the solver proved that no shorter solution exists
    int mMoves = 0;
    int mEmpty = 0, mLoose = 0, mExtra = 0, mMistakes = 0, mChoices = 0;
    double mScore = 0.0;
    int mDifficulty = 0;
};

bool ParseGrades(const std::string& theText, std::vector<GradeLine>* theLines, std::string* theError);
std::string GradesText(const std::vector<GradeLine>& theLines);

// The data folder's files (levels.txt, the puzzles, maxedscores.txt), read with the tools' own
// readers. Level files keep their text for messages.
struct LevelSet {
    std::vector<IndexEntry> mIndex;
    std::vector<Layout> mLayouts; // one per index entry
    std::vector<ScoreRecord> mScores;
};

bool ReadText(const std::string& thePath, std::string* theText, std::string* theError);
bool WriteText(const std::string& thePath, const std::string& theText, std::string* theError);
bool LoadLevelSet(const std::string& theLevelsDir, LevelSet* theSet, std::string* theError);

} // namespace PuzzleTools
