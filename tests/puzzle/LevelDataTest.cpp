// Tests of the level index reader and the current level and puzzle.
#include <gtest/gtest.h>

#include "puzzle/LevelData.h"
#include "tests/puzzle/RecordFixtures.h"

using RecordFixtures::GameFolderTest;
using RecordFixtures::ThrownText;
using RecordFixtures::U;

namespace {

// Checks how LevelData builds its levels from levels/levels.txt and the puzzle files named there,
// and how the current level and puzzle pick from them. The index tests write the puzzle files and
// the index first, because constructing LevelData already loads them. Faults arrive as exceptions,
// and ThrownText turns their messages into text to compare. The level and puzzle checks skip the
// files and fill the object through AddPuzzle.
const char* const kUuidA = "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f";
const char* const kUuidB = "11111111-2222-3333-4444-555555555555";

class LevelDataTest : public GameFolderTest {
protected:
    // The uuid tag has to open the file: a puzzle starting with another tag is refused, as the
    // nametag.txt case shows.
    void Puzzle(const std::string& theFile, const std::string& theUuid)
    {
        Write("levels/" + theFile, "#uuid#" + theUuid + "\r\n#name#x\r\n#data#0\r\n");
    }
    // Each call replaces the index but leaves the puzzle files, so one set of puzzles serves a
    // whole table of faults.
    std::string LoadError(const std::string& theIndex)
    {
        Write("levels/levels.txt", theIndex);
        return ThrownText([] { LevelData aData; });
    }
};

} // namespace

TEST_F(LevelDataTest, OneLineIndexLoadsItsLevelWithBothPuzzles)
{
    Puzzle("a.txt", kUuidA);
    Puzzle("b.txt", kUuidB);
    // No line breaks and no closing '#': the end of the file ends the last name, and both puzzles
    // go to level A.
    Write("levels/levels.txt", "#level#A#puzzle#a.txt#puzzle#b.txt");
    LevelData aData;
    ASSERT_TRUE(aData.HasLevel("A"));
    ASSERT_EQ(aData.GetLevelPuzzleCount("A"), 2);
    aData.SetCurrentLevel("A");
    ASSERT_EQ(aData.GetPuzzles().size(), 2u);
    EXPECT_EQ(aData.GetPuzzles()[0].mFile, "a.txt");
    EXPECT_EQ(aData.GetPuzzles()[0].mUuid, U(kUuidA));
    EXPECT_EQ(aData.GetPuzzles()[1].mFile, "b.txt");
    EXPECT_EQ(aData.GetPuzzles()[1].mUuid, U(kUuidB));
    EXPECT_TRUE(aData.HasUuid(U(kUuidB)));
    // SetCurrentLevel also selects the first puzzle; after a bare load the index is -1.
    EXPECT_EQ(aData.mCurrentPuzzle, 0);
    EXPECT_STREQ(aData.GetCurrentPuzzleFile(), "a.txt");
    aData.mCurrentPuzzle = 1;
    EXPECT_STREQ(aData.GetCurrentPuzzleFile(), "b.txt");
}

TEST_F(LevelDataTest, LineBreaksVanishEverywhereAndOtherTagsAreDropped)
{
    Puzzle("a.txt", kUuidA);
    Puzzle("b.txt", kUuidB);
    // Joined across the breaks, "#lev" and "el#" give the level tag, "Flo" and "ra" give Flora,
    // and "a.t" and "xt" give a.txt. The comment tag does not end the level, so a.txt still counts
    // for Flora.
    Write("levels/levels.txt",
          "#lev\r\nel#Flo\nra\r\n#comment#whatever\r\n#puzzle#a.t\r\nxt\r\n#level#Cupid\r\n#puzzle#b.txt\r\n");
    LevelData aData;
    EXPECT_EQ(aData.GetLevelPuzzleCount("Flora"), 1);
    EXPECT_EQ(aData.GetLevelPuzzleCount("Cupid"), 1);
    EXPECT_EQ(aData.GetPuzzleCount(), 2);
    EXPECT_EQ(aData.mCurrentPuzzle, -1);
    EXPECT_TRUE(aData.mCurrentLevel.empty());
}

TEST_F(LevelDataTest, BlanksBelongToNames)
{
    Puzzle("a.txt", kUuidA);
    Write("levels/levels.txt", "#level#Flora #puzzle#a.txt");
    LevelData aData;
    EXPECT_FALSE(aData.HasLevel("Flora"));
    EXPECT_TRUE(aData.HasLevel("Flora "));
}

TEST_F(LevelDataTest, LevelWithoutPuzzlesDoesNotExist)
{
    Puzzle("a.txt", kUuidA);
    Write("levels/levels.txt", "#level#Empty\r\n#level#Full\r\n#puzzle#a.txt\r\n");
    LevelData aData;
    EXPECT_FALSE(aData.HasLevel("Empty"));
    // An unknown level gives -1, not 0.
    EXPECT_EQ(aData.GetLevelPuzzleCount("Empty"), -1);
    EXPECT_EQ(aData.GetLevelPuzzleCount("Full"), 1);
}

TEST_F(LevelDataTest, FaultsGiveTheirMessages)
{
    Puzzle("good.txt", kUuidA);
    // Only 29 characters, where "#uuid#" plus a full uuid takes 42, so the line fails before its
    // tag matters.
    Write("levels/short.txt", "#uuid#0f3b2c1e-4a5d-4c6b-8e7f");
    // At 49 characters this line is long enough, so the wrong tag is what fails.
    Write("levels/nametag.txt", "#name#abcdefghijklmnopqrstuvwxyz0123456789abcdefg\r\n");
    // Right length and tag, but the last digit is g, which is not hexadecimal.
    Write("levels/baduuid.txt", "#uuid#0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4g\r\n");
    struct Case {
        const char* mIndex;
        const char* mMessage;
    };
    const Case kCases[] = {
        {" #level#A#puzzle#good.txt",
         "LevelData::Load() : found characters before tag in level data file levels/levels.txt"},
        {"#level#A#puzzle#missing.txt", "LevelData::Load() : puzzle file levels/missing.txt not found"},
        {"#level#A#puzzle#short.txt", "LevelData::Load() : error reading uuid line from puzzle file levels/short.txt"},
        {"#level#A#puzzle#nametag.txt",
         "LevelData::Load() : error reading uuid tag from puzzle file levels/nametag.txt"},
        {"#level#A#puzzle#baduuid.txt", "LevelData::Load() : bad uuid in puzzle file levels/baduuid.txt"},
        {"#level#A#puzzle#../users/1", "LevelData::Load() : puzzle file name ../users/1 leaves the levels folder"},
        {"#level#A#puzzle#/etc/hostname",
         "LevelData::Load() : puzzle file name /etc/hostname leaves the levels folder"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(LoadError(c.mIndex), c.mMessage) << c.mIndex;
    // LoadError writes the index on every call, so the absent index needs its own check.
    std::filesystem::remove("levels/levels.txt");
    EXPECT_EQ(ThrownText([] { LevelData aData; }),
              "LevelData::Load() : couldn't open level data file levels/levels.txt");
}

TEST_F(LevelDataTest, FailedReloadKeepsTheIndexInMemory)
{
    Puzzle("a.txt", kUuidA);
    Write("levels/levels.txt", "#level#A#puzzle#a.txt");
    LevelData aData;
    // B's first puzzle is good and only the second is missing, so the load fails midway and must
    // not leave B behind.
    Write("levels/levels.txt", "#level#B#puzzle#a.txt#puzzle#gone.txt");
    EXPECT_NE(ThrownText([&] { aData.Load(); }), "(no exception)");
    EXPECT_TRUE(aData.HasLevel("A"));
    EXPECT_FALSE(aData.HasLevel("B"));
    EXPECT_TRUE(aData.HasUuid(U(kUuidA)));
}

TEST_F(LevelDataTest, LevelAndPuzzleChecks)
{
    LevelData aData(false);
    aData.AddPuzzle("Flora", "f1.txt", U(kUuidA));
    EXPECT_EQ(ThrownText([&] { aData.SetCurrentLevel("Nowhere"); }), "LevelData::CheckLevel() : invalid level");
    EXPECT_EQ(aData.mCurrentLevel, "Nowhere"); // the rejected name stays
    // The rejected name is still current, so GetPuzzles fails the same check.
    EXPECT_EQ(ThrownText([&] { aData.GetPuzzles(); }), "LevelData::CheckLevel() : invalid level");
    aData.SetCurrentLevel("Flora");
    // Flora holds one puzzle, so 1 is just past the end; -1 below tests the other side.
    aData.mCurrentPuzzle = 1;
    EXPECT_EQ(ThrownText([&] { aData.GetCurrentPuzzleFile(); }), "LevelData::GetCurrentPuzzleFile() : invalid puzzle");
    aData.mCurrentPuzzle = -1;
    EXPECT_EQ(ThrownText([&] { aData.GetCurrentPuzzleFile(); }), "LevelData::GetCurrentPuzzleFile() : invalid puzzle");
}

TEST(LevelDataNames, TempleNamesByIndex)
{
    EXPECT_STREQ(gTempleNames[0], "Tutorial");
    EXPECT_STREQ(gTempleNames[1], "Flora");
    EXPECT_STREQ(gTempleNames[9], "Jupiter");
}
