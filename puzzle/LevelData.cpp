// LevelData: the level index "levels/levels.txt" and the uuid line of every puzzle it lists.
#include "puzzle/LevelData.h"

#include "framework/util/Buffer.h"
#include "puzzle/DataFiles.h"
#include "puzzle/Exception.h"

// Builds the table of levels and their puzzles from a tagged text index, and answers lookups by
// uuid, level name or current selection. Load reads the index and opens each puzzle file it names
// for its uuid, so one bad file fails the whole load. The selection is a level name and a puzzle
// number, checked again at each use through CheckedLevel, so SetCurrentLevel has to name a loaded
// level before GetPuzzles or GetCurrentPuzzleFile is called.
const char* const gTempleNames[kLevelCount] = {"Tutorial", "Flora",  "Cupid", "Neptune",    "Venus",
                                               "Bacchus",  "Vulcan", "Diana", "Proserpina", "Jupiter"};

namespace {

constexpr int kUuidLineSize = 42; // "#uuid#" and the 36-character text

// Reads the uuid line of "levels/" + theFile.
Uuid ReadPuzzleUuid(const std::string& theFile)
{
    // Checked before the name is joined to the folder, so no path outside it is opened.
    if (!Mozar::IsSafeDataName(theFile))
        throw Utility::Exception("LevelData::Load() : puzzle file name " + theFile + " leaves the levels folder");
    const std::string aPath = "levels/" + theFile;
    Quib::Buffer aBuffer;
    // The index and the puzzles are installed data, read outside any demo.
    if (!Mozar::ReadDataFile(aPath, &aBuffer, true))
        throw Utility::Exception("LevelData::Load() : puzzle file " + aPath + " not found");
    // The line below copies exactly this many bytes, so a shorter file has to be refused first.
    if (aBuffer.GetByteSize() < kUuidLineSize)
        throw Utility::Exception("LevelData::Load() : error reading uuid line from puzzle file " + aPath);
    std::string aLine(reinterpret_cast<const char*>(aBuffer.GetData()), kUuidLineSize);
    if (aLine.compare(0, 6, "#uuid#") != 0)
        throw Utility::Exception("LevelData::Load() : error reading uuid tag from puzzle file " + aPath);
    // Caught only to throw again with the file's path, which the uuid parser does not know.
    try {
        return Uuid::String2Uuid(aLine.substr(6).c_str());
    } catch (const Utility::Exception&) {
        throw Utility::Exception("LevelData::Load() : bad uuid in puzzle file " + aPath);
    }
}

} // namespace

LevelData::LevelData(bool theLoadNow)
{
    if (theLoadNow)
        Load();
}

void LevelData::Load()
{
    Quib::Buffer aBuffer;
    if (!Mozar::ReadDataFile("levels/levels.txt", &aBuffer, true))
        throw Utility::Exception("LevelData::Load() : couldn't open level data file levels/levels.txt");

    // Built aside and swapped in at the end, so a bad index leaves the old one in place.
    LevelData aNew(false);
    std::string aTagName, aLevel, aPuzzle;
    // At most one flag is set: neither before the first tag, aInName between the two '#' of a tag,
    // aInValue in the text after it. In "#level#Flora#puzzle#a.txt" the third '#' ends the value
    // "Flora" and opens the next tag.
    bool aInName = false, aInValue = false;
    auto aLoadPuzzle = [&] {
        // Also called when a level's name ends; aPuzzle is empty then, so nothing is added.
        if (!aPuzzle.empty())
            aNew.AddPuzzle(aLevel, aPuzzle, ReadPuzzleUuid(aPuzzle));
    };
    const uint8_t* aData = aBuffer.GetData();
    for (int i = 0; i < aBuffer.GetByteSize(); ++i) {
        char aChar = char(aData[i]);
        // Line breaks are dropped everywhere, so they separate nothing; only '#' does.
        if (aChar == 13 || aChar == 10)
            continue;
        if (aChar == '#') {
            if (aInValue) {
                aLoadPuzzle();
                aInValue = false;
                aInName = true;
                aTagName.clear();
            } else if (aInName) {
                // The puzzle text is cleared only here, not when its puzzle is loaded.
                if (aTagName == "level") {
                    aLevel.clear();
                    aPuzzle.clear();
                } else if (aTagName == "puzzle") {
                    aPuzzle.clear();
                }
                aInName = false;
                aInValue = true;
            } else {
                aInName = true;
                aTagName.clear();
            }
        } else if (aInName) {
            aTagName += aChar;
        } else if (aInValue) {
            if (aTagName == "level")
                aLevel += aChar;
            else if (aTagName == "puzzle")
                aPuzzle += aChar;
        } else {
            throw Utility::Exception(
                "LevelData::Load() : found characters before tag in level data file levels/levels.txt");
        }
    }
    // The last value has no '#' after it to trigger the load, so it is done here.
    aLoadPuzzle();
    // The index decides which records count; one that lists nothing is no index.
    if (aNew.mUuids.empty())
        throw Utility::Exception("LevelData::Load() : level data file levels/levels.txt lists no puzzle");

    // Only the tables are replaced. The current selection stays and is looked up in the new ones
    // at its next use.
    mUuids.swap(aNew.mUuids);
    mLevels.swap(aNew.mLevels);
}

void LevelData::AddPuzzle(const std::string& theLevel, const std::string& theFile, const Uuid& theUuid)
{
    mUuids.insert(theUuid);
    // The first puzzle of a level creates its entry, so a level listed without puzzles does not
    // exist here.
    mLevels[theLevel].mPuzzles.push_back(PuzzleEntry{theFile, theUuid});
}

const char* LevelData::FindPuzzleFile(const Uuid& theUuid) const
{
    // The first match wins. The returned text belongs to the table and does not outlive the entry,
    // so copy it before calling Load again.
    for (const auto& [aName, aLevel] : mLevels)
        for (const PuzzleEntry& anEntry : aLevel.mPuzzles)
            if (anEntry.mUuid == theUuid)
                return anEntry.mFile.c_str();
    return nullptr;
}

bool LevelData::HasLevel(const char* theName) const
{
    return theName != nullptr && mLevels.count(theName) != 0;
}

const LevelData::Level& LevelData::CheckedLevel() const
{
    auto it = mLevels.find(mCurrentLevel);
    if (it == mLevels.end())
        throw Utility::Exception("LevelData::CheckLevel() : invalid level");
    return it->second;
}

void LevelData::SetCurrentLevel(const char* theName)
{
    mCurrentLevel = theName != nullptr ? theName : "";
    mCurrentPuzzle = 0;
    // Called only for its exception when the name is unknown; a null name was turned into the
    // empty one above.
    CheckedLevel();
}

const std::vector<LevelData::PuzzleEntry>& LevelData::GetPuzzles() const
{
    return CheckedLevel().mPuzzles;
}

const char* LevelData::GetCurrentPuzzleFile() const
{
    const Level& aLevel = CheckedLevel();
    // The sign is tested before the cast, which would turn a negative number into a huge index.
    if (mCurrentPuzzle < 0 || size_t(mCurrentPuzzle) >= aLevel.mPuzzles.size())
        throw Utility::Exception("LevelData::GetCurrentPuzzleFile() : invalid puzzle");
    return aLevel.mPuzzles[size_t(mCurrentPuzzle)].mFile.c_str();
}

int32_t LevelData::GetPuzzleCount() const
{
    size_t aCount = 0;
    // Counts entries, so a puzzle listed under two levels counts twice.
    for (const auto& [aName, aLevel] : mLevels)
        aCount += aLevel.mPuzzles.size();
    return int32_t(aCount);
}

int32_t LevelData::GetLevelPuzzleCount(const char* theName) const
{
    if (theName == nullptr)
        return -1;
    auto it = mLevels.find(theName);
    return it == mLevels.end() ? -1 : int32_t(it->second.mPuzzles.size());
}
