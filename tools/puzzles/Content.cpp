// The game's puzzle data as the tools read and write it.
#include "tools/puzzles/Content.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/Files.h"
#include "platform/TextCodec.h"

namespace PuzzleTools {

namespace {

// Splits '#'-separated text (CR and LF dropped) into fields; the text after the last '#' is
// returned apart.
std::vector<std::string> Fields(const std::string& theText, std::string* theTail)
{
    // Each '#' closes a field, so there are as many fields as '#' characters. "a#b#" gives "a" and
    // "b" with an empty tail; "#level#X" gives "" and "level" with the tail "X".
    std::vector<std::string> aFields;
    std::string aField;
    for (char ch : theText) {
        if (ch == '\r' || ch == '\n')
            continue;
        if (ch == '#') {
            aFields.push_back(aField);
            aField.clear();
        } else {
            aField += ch;
        }
    }
    *theTail = aField;
    return aFields;
}

// A hex digit's value; any other character counts as 0.
int HexValue(char ch)
{
    return std::max(0, Platform::HexDigitValue(ch));
}

// The 16 bytes of the UUID record: Data1, Data2 and Data3 stored little-endian.
std::array<uint8_t, 16> UuidBytes(const std::string& theText)
{
    std::string aHex;
    for (char ch : theText)
        if (ch != '-')
            aHex += ch;
    // Short text is filled up with zeros and long text cut, so the pairs below can be read without
    // a length check.
    aHex.resize(32, '0');
    uint8_t aText[16];
    for (int i = 0; i < 16; i++)
        aText[i] = static_cast<uint8_t>(HexValue(aHex[static_cast<size_t>(2 * i)]) * 16 +
                                        HexValue(aHex[static_cast<size_t>(2 * i + 1)]));
    // The first three groups are reversed byte by byte: text starting 00112233-4455-6677 is stored
    // as 33 22 11 00 55 44 77 66. The last eight bytes keep their order.
    return {aText[3], aText[2], aText[1],  aText[0],  aText[5],  aText[4],  aText[7],  aText[6],
            aText[8], aText[9], aText[10], aText[11], aText[12], aText[13], aText[14], aText[15]};
}

// Reads eight bytes as a little-endian number, the byte at theStart + 7 being the highest. The
// result is signed, so a highest byte of 0x80 or more makes it negative and sorts it before zero.
int64_t Half(const std::array<uint8_t, 16>& theBytes, int theStart)
{
    uint64_t aValue = 0;
    for (int i = 7; i >= 0; i--)
        aValue = (aValue << 8) | theBytes[static_cast<size_t>(theStart + i)];
    return static_cast<int64_t>(aValue);
}

} // namespace

// A "level" tag applies to the puzzles after it until the next one; tags with other names are
// skipped. Empty text is accepted and gives no entries.
bool ParseIndex(const std::string& theText, std::vector<IndexEntry>* theEntries, std::string* theError)
{
    std::vector<IndexEntry> anEntries;
    std::string aTail;
    size_t aFirst = theText.find_first_not_of("\r\n");
    if (aFirst != std::string::npos && theText[aFirst] != '#') {
        *theError = "levels.txt: characters before the first tag";
        return false;
    }
    std::vector<std::string> aFields = Fields(theText, &aTail);
    // The last value has no '#' after it, so it arrives as the tail and must be added to complete
    // its pair.
    aFields.push_back(aTail);
    // aFields[0] is the empty text before the first '#'; then name, value, name, value...
    std::string aLevel;
    // Steps through name and value pairs: "#level#A#puzzle#p" splits into "", "level", "A",
    // "puzzle", "p" and yields one entry, file p in level A. A last name without a value is
    // ignored.
    for (size_t i = 1; i + 1 < aFields.size(); i += 2) {
        if (aFields[i] == "level")
            aLevel = aFields[i + 1];
        else if (aFields[i] == "puzzle")
            anEntries.push_back({aLevel, aFields[i + 1]});
    }
    *theEntries = anEntries;
    return true;
}

// Groups the puzzles under their level, keeping the plan's order within each. A puzzle whose level
// is not in mLevels is not written.
std::string IndexText(const Plan& thePlan)
{
    std::string aText;
    for (const std::string& aLevel : thePlan.mLevels) {
        aText += "#level#" + aLevel + "\n";
        for (const PlannedPuzzle& aPuzzle : thePlan.mPuzzles)
            if (aPuzzle.mLevel == aLevel)
                aText += "#puzzle#" + aPuzzle.mFile + "\n";
    }
    return aText;
}

bool ParseScores(const std::string& theText, std::vector<ScoreRecord>* theRecords, std::string* theError)
{
    std::string aTail;
    std::vector<std::string> aFields = Fields(theText, &aTail);
    // All three fields of a record end in '#', as in "u#1#AU03-1#", so a complete file leaves no
    // tail and a field count divisible by three.
    if (!aTail.empty() || aFields.size() % 3 != 0) {
        *theError = "maxedscores.txt: an incomplete record at the end";
        return false;
    }
    std::vector<ScoreRecord> aRecords;
    for (size_t i = 0; i < aFields.size(); i += 3) {
        if (aFields[i].empty() || aFields[i + 1].empty() || aFields[i + 2].empty()) {
            *theError = "maxedscores.txt: an empty field in record " + std::to_string(i / 3 + 1);
            return false;
        }
        // The move count goes through atoi, so text that does not start with a number becomes 0
        // here. The solution is stored as text and its moves are not checked.
        aRecords.push_back({aFields[i], std::atoi(aFields[i + 1].c_str()), aFields[i + 2]});
    }
    *theRecords = aRecords;
    return true;
}

// The records are taken by value, so sorting does not disturb the caller's order. The CR LF after
// each record is dropped again by ParseScores.
std::string ScoresText(std::vector<ScoreRecord> theRecords)
{
    std::sort(theRecords.begin(), theRecords.end(),
              [](const ScoreRecord& a, const ScoreRecord& b) { return UuidLess(a.mUuid, b.mUuid); });
    std::string aText;
    for (const ScoreRecord& aRecord : theRecords)
        aText += aRecord.mUuid + "#" + std::to_string(aRecord.mMoves) + "#" + aRecord.mSolution + "#\r\n";
    return aText;
}

// Compares the stored bytes as two signed 64-bit numbers, which is not the order of the text. Byte
// 7 is the highest of the first half, so the third group counts first, then the second, then the
// first: ffffffff-0000-1000 comes before 00000000-0000-2000. The second half is compared from its
// last byte back.
bool UuidLess(const std::string& a, const std::string& b)
{
    std::array<uint8_t, 16> x = UuidBytes(a), y = UuidBytes(b);
    if (Half(x, 0) != Half(y, 0))
        return Half(x, 0) < Half(y, 0);
    return Half(x, 8) < Half(y, 8);
}

bool ParseGrades(const std::string& theText, std::vector<GradeLine>* theLines, std::string* theError)
{
    std::vector<GradeLine> aLines;
    std::istringstream aStream(theText);
    std::string aLine;
    int aLineNo = 0;
    while (std::getline(aStream, aLine)) {
        // Comments and empty lines are counted too, so the number in the error matches the line in
        // the file.
        aLineNo++;
        if (aLine.empty() || aLine[0] == '#')
            continue;
        std::istringstream aWords(aLine);
        GradeLine g;
        std::string aStatus;
        // Words are split at white space, so a file name cannot contain any. The order must match
        // the one GradesText writes; words after the difficulty are ignored.
        if (!(aWords >> g.mFile >> aStatus >> g.mMoves >> g.mEmpty >> g.mLoose >> g.mExtra >> g.mMistakes >>
              g.mChoices >> g.mScore >> g.mDifficulty) ||
            (aStatus != "proven" && aStatus != "best-found")) {
            *theError = "grades line " + std::to_string(aLineNo) + " cannot be read";
            return false;
        }
        g.mProven = aStatus == "proven";
        aLines.push_back(g);
    }
    *theLines = aLines;
    return true;
}

std::string GradesText(const std::vector<GradeLine>& theLines)
{
    // These lines start with '#', which is why ParseGrades passes over them.
    std::string aText = "# Made by tesselon-puzzles: the solver's figures of every shipped puzzle.\n"
                        "# file status best-count targets loose extra mistakes shot-choices score difficulty\n"
                        "# proven: no shorter solution exists; best-found: the search gave up before proving it.\n";
    for (const GradeLine& g : theLines) {
        char aLine[256];
        // The score keeps three decimals, so reading it back gives a rounded value: 1.23456
        // returns as 1.235.
        std::snprintf(aLine, sizeof aLine, "%s %s %d %d %d %d %d %d %.3f %d\n", g.mFile.c_str(),
                      g.mProven ? "proven" : "best-found", g.mMoves, g.mEmpty, g.mLoose, g.mExtra, g.mMistakes,
                      g.mChoices, g.mScore, g.mDifficulty);
        aText += aLine;
    }
    return aText;
}

bool ReadText(const std::string& thePath, std::string* theText, std::string* theError)
{
    return Platform::ReadWholeFile(thePath, theText, theError);
}

bool WriteText(const std::string& thePath, const std::string& theText, std::string* theError)
{
    std::string anError;
    if (!Platform::WriteFileAtomic(thePath, theText, &anError)) {
        *theError = "cannot write " + thePath + ": " + anError;
        return false;
    }
    return true;
}

// Reads the index first, since it names the puzzle files, and the scores last. Everything is
// gathered in aSet and handed over at the end, so theSet is unchanged on failure.
bool LoadLevelSet(const std::string& theLevelsDir, LevelSet* theSet, std::string* theError)
{
    LevelSet aSet;
    std::string aText;
    if (!ReadText(theLevelsDir + "/levels.txt", &aText, theError) || !ParseIndex(aText, &aSet.mIndex, theError))
        return false;
    for (const IndexEntry& anEntry : aSet.mIndex) {
        Layout aLayout;
        std::string anError;
        if (!ReadText(theLevelsDir + "/" + anEntry.mFile, &aText, theError))
            return false;
        // Every puzzle is read as a full 16 x 16 board. ParseLevel does not know the file's name,
        // so it is put before the reason.
        if (!ParseLevel(aText, kSide, kSide, &aLayout, &anError)) {
            *theError = anEntry.mFile + ": " + anError;
            return false;
        }
        // One layout is added per index entry, so mLayouts[i] belongs to mIndex[i]; a file listed
        // twice is loaded twice.
        aSet.mLayouts.push_back(aLayout);
    }
    if (!ReadText(theLevelsDir + "/maxedscores.txt", &aText, theError) || !ParseScores(aText, &aSet.mScores, theError))
        return false;
    *theSet = std::move(aSet);
    return true;
}

} // namespace PuzzleTools
