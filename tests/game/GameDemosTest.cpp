// End-to-end tests of the game: every demo in tests/demos/game/ is replayed headless on the
// build's game data, and what the game wrote, played and drew must equal the demo's .expected
// file. The files are as in tests/demos/ (NAME.dmo, NAME.expected, NAME.script). To record them
// again after an intended change of the game or its content:
//   TESSELON_RECORD_DEMOS=1 build/tests/game/game_tests --gtest_filter='GameDemos/*'
// then look at the difference of the .expected files (TESSELON_DEMO_FRAMES=<folder> writes the
// frames as PNG) and commit them.
//
// The frames are compared between the replays (fast and at normal speed: drawing decides nothing)
// but not with the recording: the pictures are made at build time by the content tools and change
// with them, while what the game does with them stays.
//
// The game reads the build's data folder and writes into a scratch folder laid over it. A demo
// whose name starts with "damaged_" starts with the damaged profile and score file of
// tests/game/fixtures/damaged/ in that folder: "damaged_scores" a score file that cannot be read,
// "damaged_profile" the second of two players' profiles cut short. The game must say why it
// cannot start and change none of those files. "damaged_false_record" starts with the shipped best
// solutions, one of whose records does not solve its puzzle in its count: the replay must prove
// the recording's score file as the recording did, say the same and keep the same records. A demo whose name starts with "puzzle_" plays the
// puzzle screen's test levels (tests/puzzlescreen/PuzzleScreenSupport.h) as the game's own levels,
// with their own score file (PuzzleTest::WriteTestGameData). A demo with a NAME.setup starts with the player it
// describes. Only "first_start" makes the in-game music cache as a player's first start does; the
// others find it made (tests/game/SharedMusicCache.h), as on any later start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/DemoHarness.h"
#include "game/GameApp.h"
#include "game/ResourceTables.h"
#include "platform/Files.h"
#include "puzzle/UserManager.h"
#include "studio/MusicCache.h"
#include "tests/game/DemoGame.h"
#include "tests/game/SharedMusicCache.h"
#include "tests/journey/DemoSetup.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"
#include "tests/support/DemoScript.h"
#include "tests/support/GameData.h"
#include "tests/support/TestSupport.h"

namespace {

// Under AddressSanitizer every drawn frame costs many times what it costs in the plain build, and a
// replay at normal speed draws after every update: there only the fast replay runs; the plain
// build replays at both speeds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::string GameDataFolder()
{
    return TESSELON_GAMEDATA_DIR;
}

bool HasGameData()
{
    return Platform::FileExists(GameDataFolder() + "/images/gameselect.png") &&
           Platform::FileExists(GameDataFolder() + "/data/Praitor36.txt");
}

// The observations without the frames' lines.
std::string WithoutFrames(const std::string& theDescription)
{
    std::string aResult;
    size_t aStart = 0;
    while (aStart < theDescription.size()) {
        size_t anEnd = theDescription.find('\n', aStart);
        anEnd = anEnd == std::string::npos ? theDescription.size() : anEnd + 1;
        if (theDescription.compare(aStart, 6, "frame ") != 0)
            aResult += theDescription.substr(aStart, anEnd - aStart);
        aStart = anEnd;
    }
    return aResult;
}

// The in-game playlist's path in the data folder.
std::string PlaylistPath()
{
    std::string aPath = ZoMusicCache::PlaylistFileName(kInGameMusicBase);
    std::replace(aPath.begin(), aPath.end(), '\\', '/');
    return aPath;
}

// A small level index for runs on data without levels of its own, written into the overlay.
void WriteFixtureLevels(const std::string& theFolder)
{
    std::string aBoard(256, '0');
    aBoard[8 * 16 + 8] = '?';
    aBoard[8 * 16 + 3] = '-';
    const char* const kUuids[] = {"48063ab3-c930-4150-af2c-70afb403b9f6", "11111111-2222-3333-4444-555555555555"};
    const char* const kFiles[] = {"tut1.txt", "flora1.txt"};
    Platform::MakeDirectories(theFolder + "/levels");
    for (int i = 0; i < 2; ++i)
        TestSupport::WriteFileText(theFolder + "/levels/" + kFiles[i], std::string("#uuid#") + kUuids[i] +
                                                                           "\r\n#name#p\r\n#title#Puzzle\r\n#data#" +
                                                                           aBoard + "\r\n");
    TestSupport::WriteFileText(theFolder + "/levels/levels.txt",
                               "#level#Tutorial#puzzle#tut1.txt\r\n#level#Flora#puzzle#flora1.txt\r\n");
}

// The scratch folder a run writes into, with what the demo's name asks for.
void PrepareOverlay(const std::string& theName, const std::string& theFolder)
{
    // The puzzle screen's demos play the puzzle screen's own test levels as the game's own, whatever
    // the game ships (Run lays them beneath): a new player's folder starts empty.
    if (theName.rfind("puzzle_", 0) != 0 && !Platform::FileExists(GameDataFolder() + "/levels/levels.txt"))
        WriteFixtureLevels(theFolder);
    const std::string aFixtures = TestSupport::SourcePath("tests/game/fixtures/damaged/");
    if (theName == "damaged_scores") {
        Platform::MakeDirectories(theFolder + "/levels");
        TestSupport::WriteFileText(theFolder + "/levels/maxedscores.txt",
                                   TestSupport::ReadFileText(aFixtures + "maxedscores.txt"));
    } else if (theName == "damaged_false_record") {
        // The shipped best solutions with the first record's count made one that its moves do not
        // make: the player's copy fails the check as it loads.
        std::string aScores = TestSupport::ReadFileText(GameDataFolder() + "/levels/maxedscores.txt");
        size_t aFirst = aScores.find('#');
        size_t aSecond = aFirst == std::string::npos ? aFirst : aScores.find('#', aFirst + 1);
        if (aSecond == std::string::npos)
            ADD_FAILURE() << "the game data hold no best solution";
        else
            aScores.replace(aFirst + 1, aSecond - aFirst - 1, "1");
        Platform::MakeDirectories(theFolder + "/levels");
        TestSupport::WriteFileText(theFolder + "/levels/maxedscores.txt", aScores);
    } else if (theName == "damaged_profile") {
        Platform::MakeDirectories(theFolder + "/users");
        TestSupport::WriteFileText(theFolder + "/users/directory.txt", "1\r\n2\r\n");
        TestSupport::WriteFileText(theFolder + "/users/1", TestSupport::ReadFileText(aFixtures + "profile1"));
        TestSupport::WriteFileText(theFolder + "/users/2", TestSupport::ReadFileText(aFixtures + "profile2"));
    }
    if (theName != "first_start" && Platform::FileExists(GameDataFolder() + "/" + PlaylistPath())) {
        std::string anError;
        if (!GameTest::LinkSharedMusicCache(GameDataFolder(), theFolder, &anError))
            ADD_FAILURE() << anError;
    }
    // A demo may start with a player made from its NAME.setup (tests/journey/DemoSetup.h).
    const std::string aSetup = TestSupport::SourcePath("tests/demos/game/" + theName + ".setup");
    if (Platform::FileExists(aSetup)) {
        std::string anError;
        const bool hasLevels = Platform::FileExists(theFolder + "/levels/levels.txt");
        if (!JourneyTest::ApplyDemoSetup(aSetup, hasLevels ? theFolder : GameDataFolder(), theFolder, &anError))
            ADD_FAILURE() << anError;
    }
}

class GameDemos : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override { Platform::SetWritableFolder(""); }

    Quib::DemoObservations Run(const TestSupport::DemoScript& theScript, bool theRecord, Quib::DemoSpeed theSpeed,
                               const std::string& theFrameFolder)
    {
        TestSupport::TempDir aScratch;
        PrepareOverlay(GetParam(), aScratch.Path());
        // The puzzle screen's test levels are the game's own levels there, with their own score
        // file beneath the player's.
        TestSupport::TempDir aGameData;
        std::string aWorkFolder = GameDataFolder();
        if (GetParam().rfind("puzzle_", 0) == 0) {
            std::string anError;
            if (!PuzzleTest::WriteTestGameData(GameDataFolder(), aGameData.Path(), &anError))
                ADD_FAILURE() << anError;
            aWorkFolder = aGameData.Path();
        }
        Platform::SetWritableFolder(aScratch.Path());
        Quib::DemoRunOptions anOptions;
        anOptions.mRecord = theRecord;
        anOptions.mDemoFile = TestSupport::SourcePath("tests/demos/game/" + GetParam() + ".dmo");
        anOptions.mScript = theScript.mInput;
        anOptions.mStopAtUpdate = theScript.mStop;
        anOptions.mFrameUpdates = theScript.mFrames;
        anOptions.mSpeed = theSpeed;
        anOptions.mWorkFolder = aWorkFolder;
        anOptions.mFrameFolder = theFrameFolder;
        Quib::DemoObservations anObservations = Quib::RunDemo(GameTest::DemoGameFactory(), anOptions);
        Platform::SetWritableFolder("");
        return anObservations;
    }
};

TEST_P(GameDemos, ReplaysAsRecorded)
{
    REQUIRE_GAMEDATA(HasGameData(), "the game data in " << GameDataFolder());
    const std::string aBase = TestSupport::SourcePath("tests/demos/game/" + GetParam());
    TestSupport::DemoScript aScript;
    std::string anError;
    ASSERT_TRUE(TestSupport::ReadDemoScript(aBase + ".script", &aScript, &anError)) << anError;
    std::string aFrames;
    if (const char* aFolder = std::getenv("TESSELON_DEMO_FRAMES")) {
        aFrames = std::string(aFolder) + "/" + GetParam();
        Platform::MakeDirectories(aFrames);
    }
    if (std::getenv("TESSELON_RECORD_DEMOS") != nullptr) {
        Quib::DemoObservations aRecorded = Run(aScript, true, Quib::DemoSpeed::Normal, aFrames);
        ASSERT_EQ(aRecorded.mStatus, Quib::AppStatus::Ok) << aRecorded.Describe();
        TestSupport::WriteFileText(aBase + ".expected", WithoutFrames(aRecorded.Describe()));
    }
    const std::string anExpected = TestSupport::ReadFileText(aBase + ".expected");
    ASSERT_FALSE(anExpected.empty()) << "no " << aBase << ".expected";
    std::vector<Quib::DemoObservations::Frame> aFirstFrames;
    for (Quib::DemoSpeed aSpeed : {Quib::DemoSpeed::FastForward, Quib::DemoSpeed::Normal}) {
        if (kSanitized && aSpeed == Quib::DemoSpeed::Normal)
            continue;
        std::string aReplayFrames;
        if (!aFrames.empty()) {
            aReplayFrames = aFrames + "/replay-" + std::to_string(static_cast<int>(aSpeed));
            Platform::MakeDirectories(aReplayFrames);
        }
        Quib::DemoObservations aReplayed = Run(aScript, false, aSpeed, aReplayFrames);
        // The harness looks for commands left before the game's destructor has saved the players
        // and the scores, whose recorded answers are the last commands; that they were replayed
        // shows in the observations, which hold the destructor's writes.
        aReplayed.mCommandsLeft = false;
        EXPECT_EQ(WithoutFrames(aReplayed.Describe()), anExpected) << "speed " << static_cast<int>(aSpeed);
        size_t aFramesDue = 0;
        for (int32_t anUpdate : aScript.mFrames)
            aFramesDue += anUpdate <= aReplayed.mUpdateCount ? 1 : 0;
        EXPECT_EQ(aReplayed.mFrames.size(), aFramesDue);
        if (aFirstFrames.empty()) {
            aFirstFrames = aReplayed.mFrames;
            continue;
        }
        ASSERT_EQ(aReplayed.mFrames.size(), aFirstFrames.size());
        for (size_t i = 0; i < aFirstFrames.size(); ++i)
            EXPECT_EQ(aReplayed.mFrames[i].mDigest, aFirstFrames[i].mDigest)
                << "frame after update " << aFirstFrames[i].mUpdate;
    }
}

INSTANTIATE_TEST_SUITE_P(GameDemos, GameDemos, ::testing::ValuesIn(TestSupport::DemoNames("tests/demos/game")),
                         TestSupport::DemoTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GameDemos);

} // namespace
