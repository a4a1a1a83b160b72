// The shipped levels as the game reads them: the index holds the levels the island needs with
// enough puzzles to open every temple, every puzzle file loads with a picture of its own, and every
// best-count record replays in the game's grid to solved with exactly its count, which the solver
// proves to be the least.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "framework/graphics/ImageLib.h"
#include "framework/util/Buffer.h"
#include "game/GameApp.h"
#include "game/Tutorial.h"
#include "platform/Files.h"
#include "puzzle/DataFiles.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "tests/levels/LevelTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/puzzles/Content.h"
#include "tools/puzzles/Generator.h"
#include "tools/puzzles/Picture.h"
#include "tools/puzzles/Proof.h"

namespace {

// Reads "levels/..." from the source tree's data/levels/, as the game reads its data folder.
class ShippedLevelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mozar::DataFileHooks aHooks;
        aHooks.mRead = [](const std::string& thePath, Quib::Buffer* theBuffer, bool) {
            std::string aName = thePath;
            if (aName.compare(0, 7, "levels/") != 0)
                return false;
            aName = aName.substr(7);
            while (!aName.empty() && aName[0] == '/')
                aName.erase(0, 1);
            std::vector<uint8_t> aData;
            if (!Platform::ReadWholeFile(TestSupport::SourcePath("data/levels/" + aName), &aData))
                return false;
            theBuffer->SetData(aData);
            return true;
        };
        // The store must never write into the source tree.
        aHooks.mWrite = [](const std::string&, const Quib::Buffer&, std::string*) { return false; };
        Mozar::SetDataFileHooks(aHooks);
    }
    void TearDown() override { Mozar::ResetDataFileHooks(); }

    static std::vector<std::string> TempleLevels()
    {
        return std::vector<std::string>(gTempleNames + 1, gTempleNames + kLevelCount);
    }

    // Every picture drawn in the picture sources, by name.
    static std::map<std::string, PuzzleTools::Picture> Pictures()
    {
        std::map<std::string, PuzzleTools::Picture> aPictures;
        std::vector<Platform::DirEntry> anEntries;
        std::string aDir = TestSupport::SourcePath("assets/puzzles/pictures");
        EXPECT_TRUE(Platform::ListDirectory(aDir, &anEntries));
        for (const Platform::DirEntry& anEntry : anEntries) {
            std::vector<PuzzleTools::Picture> aList;
            std::string anError;
            EXPECT_TRUE(PuzzleTools::ParsePictures(TestSupport::ReadFileText(aDir + "/" + anEntry.mName), anEntry.mName,
                                                   &aList, &anError))
                << anError;
            for (PuzzleTools::Picture& p : aList)
                aPictures[p.mName] = p;
        }
        return aPictures;
    }
};

TEST_F(ShippedLevelsTest, IndexHoldsTheTutorialTheTemplesAndTheHelpPuzzle)
{
    LevelData aData;
    // The tutorial: exactly the nine lesson puzzles, in lesson order.
    aData.SetCurrentLevel("Tutorial");
    const auto& aTutorial = aData.GetPuzzles();
    ASSERT_EQ(aTutorial.size(), 9u);
    for (size_t i = 0; i < aTutorial.size(); i++)
        EXPECT_EQ(Uuid::Uuid2String(aTutorial[i].mUuid), gTutorialUuidTexts[i]) << "tutorial puzzle " << i + 1;
    // The help puzzle, listed so that its record survives the score file's next save.
    ASSERT_TRUE(aData.HasLevel("Helpscreen"));
    aData.SetCurrentLevel("Helpscreen");
    ASSERT_EQ(aData.GetPuzzles().size(), 1u);
    EXPECT_EQ(aData.GetPuzzles()[0].mFile, "helpscreen.txt");
    // Every temple, with enough puzzles before it to reach its threshold.
    int aSolvable = 0, aTemplePuzzles = 0;
    for (int t = 1; t < kLevelCount; t++) {
        ASSERT_TRUE(aData.HasLevel(gTempleNames[t])) << gTempleNames[t];
        EXPECT_LE(gTempleUnlockThresholds[t], aSolvable) << gTempleNames[t] << " could never open";
        int aCount = aData.GetLevelPuzzleCount(gTempleNames[t]);
        EXPECT_GE(aCount, 1) << gTempleNames[t];
        aSolvable += aCount;
        aTemplePuzzles += aCount;
    }
    EXPECT_EQ(aTemplePuzzles, aData.GetPuzzleCount() - 9 - 1);
    EXPECT_GE(aTemplePuzzles, 180);
    EXPECT_LE(aTemplePuzzles, 220);
    // One uuid per puzzle.
    EXPECT_EQ(static_cast<int>(aData.mUuids.size()), aData.GetPuzzleCount());
}

TEST_F(ShippedLevelsTest, EveryPuzzleLoadsWithATitleAndAPictureOfItsOwn)
{
    LevelData aData;
    std::map<std::string, PuzzleTools::Picture> aPictures = Pictures();
    std::string aPictureDir = std::string(TESSELON_GAMEDATA_DIR) + "/images/levels/";
    bool aBuilt = Platform::FileExists(aPictureDir);
    std::map<std::string, std::string> aTitles;
    for (const auto& [aLevel, aList] : aData.mLevels)
        for (const LevelData::PuzzleEntry& anEntry : aList.mPuzzles) {
            SCOPED_TRACE(anEntry.mFile);
            GridTest::FakeHost aHost;
            Mozar::OldGrid aGrid(&aHost, 16, 16, Quib::Point(246, 78), false, false);
            aGrid.LoadLevel(("levels/" + anEntry.mFile).c_str());
            EXPECT_EQ(aGrid.GetUuid(), anEntry.mUuid);
            EXPECT_FALSE(aGrid.GetTitle().empty());
            EXPECT_GE(aGrid.GetDifficulty(), 1);
            EXPECT_LE(aGrid.GetDifficulty(), 7);
            EXPECT_GE(aGrid.GetEmptyTargetCount(), 1);
            EXPECT_LE(aGrid.GetLooseTileCount(), aGrid.GetEmptyTargetCount());
            ASSERT_EQ(aPictures.count(aGrid.GetName()), 1u) << "no picture \"" << aGrid.GetName() << "\"";
            EXPECT_TRUE(aTitles.emplace(aGrid.GetTitle(), anEntry.mFile).second)
                << "title \"" << aGrid.GetTitle() << "\" is " << aTitles[aGrid.GetTitle()] << "'s too";
            if (aBuilt) {
                // The build made it into a 16 x 16 image that the board reads a colour per cell from.
                std::unique_ptr<ImageLib::Image> anImage(ImageLib::GetImage(aPictureDir + aGrid.GetName(), false));
                ASSERT_TRUE(anImage);
                EXPECT_EQ(anImage->GetWidth(), 16);
                EXPECT_EQ(anImage->GetHeight(), 16);
            }
        }
}

TEST_F(ShippedLevelsTest, EveryRecordReplaysInTheGamesGridToSolvedWithItsCount)
{
    LevelData aData;
    Mozar::MaxedScores aScores(&aData);
    aScores.mSaved = true;
    // The file holds one record per puzzle of the index and nothing else.
    std::vector<PuzzleTools::ScoreRecord> aFileRecords;
    std::string anError;
    ASSERT_TRUE(PuzzleTools::ParseScores(
        TestSupport::ReadFileText(TestSupport::SourcePath("data/levels/maxedscores.txt")), &aFileRecords, &anError))
        << anError;
    EXPECT_EQ(static_cast<int>(aFileRecords.size()), aData.GetPuzzleCount());
    EXPECT_EQ(aScores.mScores.size(), aData.mUuids.size());
    for (const auto& [aLevel, aList] : aData.mLevels)
        for (const LevelData::PuzzleEntry& anEntry : aList.mPuzzles) {
            SCOPED_TRACE(anEntry.mFile);
            int32_t aMoves = aScores.GetMoves(anEntry.mUuid);
            std::string aSolution = aScores.GetSolution(anEntry.mUuid);
            ASSERT_GT(aMoves, 0);
            ASSERT_EQ(static_cast<int32_t>(aSolution.size()), 6 * aMoves);
            // The replay as the hint and the help screen run it, one move per update.
            GridTest::FakeHost aHost;
            aHost.mSolution = aSolution;
            Mozar::OldGrid aGrid(&aHost, 16, 16, Quib::Point(246, 78), false, false);
            aGrid.LoadLevel(("levels/" + anEntry.mFile).c_str());
            aGrid.StartReplay(false);
            aGrid.SetReplayDelay(1);
            aGrid.PlayReplay();
            for (int i = 0; i < 20 * aMoves + 200 && !aGrid.IsSolved(); i++)
                aGrid.Update();
            EXPECT_TRUE(aGrid.IsSolved());
            EXPECT_EQ(aGrid.GetMoveCount(), aMoves);
        }
}

// A remade puzzle is a new puzzle: a board that changes under a uuid that a committed score file
// (today's, or one a player may still have from before a puzzle was remade) holds a record for
// would make that record false, and the player's score file be called damaged. tests/levels/
// boards.txt holds the board of every such uuid.
TEST_F(ShippedLevelsTest, NoBoardChangesUnderAUuidWithARecord)
{
    std::map<std::string, std::string> aBoards; // uuid -> board digest
    std::istringstream aList(TestSupport::ReadFileText(TestSupport::SourcePath("tests/levels/boards.txt")));
    std::string aLine;
    while (std::getline(aList, aLine)) {
        if (aLine.empty() || aLine[0] == '#')
            continue;
        std::istringstream aFields(aLine);
        std::string aUuid, aDigest;
        aFields >> aUuid >> aDigest;
        EXPECT_TRUE(aBoards.emplace(aUuid, aDigest).second) << aUuid << " is listed twice in tests/levels/boards.txt";
    }
    ASSERT_FALSE(aBoards.empty()) << "tests/levels/boards.txt lists no board";
    std::set<std::string> aRecorded;
    for (const char* aFile :
         {"data/levels/maxedscores.txt", "tests/game/fixtures/scores/maxedscores-before-remake.txt"}) {
        std::string aText = TestSupport::ReadFileText(TestSupport::SourcePath(aFile));
        ASSERT_FALSE(aText.empty()) << aFile;
        std::istringstream aLines(aText);
        while (std::getline(aLines, aLine))
            if (aLine.size() > 36)
                aRecorded.insert(aLine.substr(0, 36));
    }
    LevelData aData;
    size_t aChecked = 0;
    for (const auto& [aLevel, aContent] : aData.mLevels) {
        for (const LevelData::PuzzleEntry& anEntry : aContent.mPuzzles) {
            std::string aUuid = Uuid::Uuid2String(anEntry.mUuid);
            std::string aDigest = PuzzleTools::BoardDigest(
                TestSupport::ReadFileText(TestSupport::SourcePath("data/levels/" + anEntry.mFile)));
            auto it = aBoards.find(aUuid);
            if (it == aBoards.end()) {
                EXPECT_EQ(aRecorded.count(aUuid), 0u)
                    << anEntry.mFile << ": its uuid " << aUuid
                    << " has a record but no board in tests/levels/boards.txt; "
                    << "add the line \"" << aUuid << " " << aDigest << " " << anEntry.mFile << "\"";
                continue;
            }
            ++aChecked;
            EXPECT_EQ(it->second, aDigest)
                << anEntry.mFile << ": its board changed under the uuid " << aUuid
                << ", which a committed score file holds a record for; give the remade puzzle a new uuid "
                << "(and add its board to tests/levels/boards.txt)";
        }
    }
    EXPECT_GT(aChecked, 200u);
}

TEST_F(ShippedLevelsTest, HelpPuzzleSolutionStaysInTheVisibleArea)
{
    LevelData aData;
    Mozar::MaxedScores aScores(&aData);
    aScores.mSaved = true;
    aData.SetCurrentLevel("Helpscreen");
    std::string aSolution = aScores.GetSolution(aData.GetPuzzles()[0].mUuid);
    int aMoves = static_cast<int>(aSolution.size() / 6);
    EXPECT_GE(aMoves, 5);
    EXPECT_LE(aMoves, 15);
    GridTest::FakeHost aHost;
    Mozar::OldGrid aGrid(&aHost, 16, 16, Quib::Point(5, -43), false, false);
    aGrid.LoadLevel("levels//helpscreen.txt");
    // The replay board shows rows 2 to 14 and columns 0 to 13: every tile lands or leaves there.
    for (size_t i = 0; i < aSolution.size(); i += 6) {
        Mozar::Move aMove = Mozar::Move::FromString(aSolution.substr(i, 6).c_str());
        aGrid.SetAim(aMove.mEdge, aMove.mDirection);
        int r = aMove.mKind == Mozar::MOVE_REMOVE ? aGrid.mPullRow : aGrid.mLandingRow;
        int c = aMove.mKind == Mozar::MOVE_REMOVE ? aGrid.mPullCol : aGrid.mLandingCol;
        EXPECT_GE(r, 2) << aSolution.substr(i, 6);
        EXPECT_LE(r, 14) << aSolution.substr(i, 6);
        EXPECT_LE(c, 13) << aSolution.substr(i, 6);
        ASSERT_TRUE(aMove.mKind == Mozar::MOVE_REMOVE ? aGrid.Pull(true, false) : aGrid.Shoot(true));
        GridTest::Settle(aGrid);
    }
    EXPECT_TRUE(aGrid.IsSolved());
}

TEST(ShippedLevelsProofTest, TheSolverProvesEveryShippedCount)
{
    // The tools' own readers and rules, and a proof per puzzle that no shorter solution exists.
    PuzzleTools::LevelSet aSet;
    std::string anError;
    ASSERT_TRUE(PuzzleTools::LoadLevelSet(TestSupport::SourcePath("data/levels"), &aSet, &anError)) << anError;
    int aJobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> aProblems = PuzzleTools::CheckLevelSet(aSet, aJobs);
    for (const std::string& aProblem : aProblems)
        ADD_FAILURE() << aProblem;
    EXPECT_GE(aSet.mIndex.size(), 190u);
}

TEST(ShippedLevelsProofTest, TheGradesDescribeTheShippedPuzzles)
{
    // assets/puzzles/grades.txt is the generator's account of each puzzle: it must be of the
    // puzzles as shipped (a partial rerun that stopped halfway leaves it stale), and no temple
    // puzzle may make most tempting shots mistakes.
    PuzzleTools::LevelSet aSet;
    std::string anError, aText;
    ASSERT_TRUE(PuzzleTools::LoadLevelSet(TestSupport::SourcePath("data/levels"), &aSet, &anError)) << anError;
    std::vector<PuzzleTools::GradeLine> aLines;
    ASSERT_TRUE(PuzzleTools::ReadText(TestSupport::SourcePath("assets/puzzles/grades.txt"), &aText, &anError));
    ASSERT_TRUE(PuzzleTools::ParseGrades(aText, &aLines, &anError)) << anError;
    std::map<std::string, PuzzleTools::GradeLine> aByFile;
    for (const PuzzleTools::GradeLine& g : aLines)
        aByFile[g.mFile] = g;
    std::map<std::string, int> aRecords;
    for (const PuzzleTools::ScoreRecord& r : aSet.mScores)
        aRecords[r.mUuid] = r.mMoves;
    const double aTrapRateMax = PuzzleTools::GenerateParams().mTrapRateMax;
    ASSERT_EQ(aLines.size(), aSet.mIndex.size());
    for (size_t i = 0; i < aSet.mIndex.size(); i++) {
        const std::string& aFile = aSet.mIndex[i].mFile;
        const PuzzleTools::Layout& aLayout = aSet.mLayouts[i];
        ASSERT_TRUE(aByFile.count(aFile)) << aFile;
        const PuzzleTools::GradeLine& g = aByFile[aFile];
        EXPECT_TRUE(g.mProven) << aFile;
        EXPECT_EQ(g.mMoves, aRecords[aLayout.mUuid]) << aFile;
        EXPECT_EQ(g.mEmpty, (aLayout.mTarget & ~aLayout.mStart).Count()) << aFile;
        EXPECT_EQ(g.mLoose, (aLayout.mStart & ~aLayout.mTarget).Count()) << aFile;
        EXPECT_EQ(g.mExtra, g.mMoves - g.mEmpty - g.mLoose) << aFile;
        EXPECT_EQ(g.mDifficulty, aLayout.mDifficulty) << aFile;
        bool aTemple = aSet.mIndex[i].mLevel != "Tutorial" && aSet.mIndex[i].mLevel != "Helpscreen";
        if (aTemple && g.mChoices > 0) {
            EXPECT_LE(static_cast<double>(g.mMistakes) / g.mChoices, aTrapRateMax) << aFile;
        }
    }
}

} // namespace
