// The puzzle screen's benchmark. Frame: the whole screen drawn in software into a 640x480 image
// while three tiles fly, a bubble explains and the tile master's trail fades (the game's own
// pictures and fonts when the build has made them, else test pictures of the same sizes). Update:
// one game update in play. Replay: a headless game plays a puzzle by clicks from its start until
// the results screen takes over (first solve: with a result that changes the saved profile).
// Demo: the puzzle screen's recorded demos (tests/demos/game) replayed headless at full speed, as
// a player's replay runs. The replay figures are game time over processor time (real time is 100
// updates a second).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/app/DemoHarness.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Animation.h"
#include "game/ResourceTables.h"
#include "game/ResultsScreen.h"
#include "platform/Files.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"
#include "tests/game/DemoGame.h"
#include "tests/game/SharedMusicCache.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"
#include "tests/puzzlescreen/TestArt.h"
#include "tests/puzzlescreen/TestFont.h"

namespace {

using PuzzleTest::PuzzleBed;

// The game's pictures and fonts from the build's data folder; false when it has none.
bool InstallGameArt(GameApp& theApp)
{
    const std::string aFolder = TESSELON_GAMEDATA_DIR;
    if (!Platform::FileExists(aFolder + "/images/playfield.png"))
        return false;
    for (Quib::MemoryImage* anImage : theApp.mImages)
        delete anImage;
    theApp.mImages.assign(IMAGE_COUNT, nullptr);
    for (int i = 0; i < IMAGE_COUNT; i++) {
        if (gImageTable[i].mFileName != nullptr && *gImageTable[i].mFileName != 0)
            theApp.mImages[i] = theApp.LoadImageFile(aFolder + "/images/" + gImageTable[i].mFileName);
    }
    for (Quib::ImageFont* aFont : theApp.mFonts)
        delete aFont;
    theApp.mFonts.assign(FONT_COUNT, nullptr);
    for (int i = 0; i < FONT_COUNT; i++) {
        std::string aPath = gFontTable[i];
        for (char& c : aPath)
            if (c == '\\')
                c = '/';
        theApp.mFonts[i] = new Quib::ImageFont(&theApp, aFolder + "/" + aPath);
    }
    return true;
}

struct BenchGame {
    PuzzleBed mBed;
    PuzzleTest::TestGame* mGame;
    bool mRealArt;

    // theLevelsFrom: a folder of levels to play instead of the test levels.
    explicit BenchGame(const std::string& theLevelsFrom = "") : mBed(true, theLevelsFrom)
    {
        mGame = &mBed.Start();
        mRealArt = InstallGameArt(*mGame);
        if (!mRealArt) {
            PuzzleTest::InstallTestArt(*mGame);
            PuzzleTest::InstallBlockFonts(*mGame, mBed.mDir.Path());
        }
        mGame->mAnimations = new GameAnimations(mGame);
        mGame->SeedRandomSources(11);
    }
};

void PuzzleScreenFrame(benchmark::State& theState)
{
    BenchGame b;
    b.mBed.Play("Flora", 3);
    b.mBed.Step(220);
    // Three tiles in the air at once: two shots and a pull.
    b.mBed.ClickCell(3, 3);
    b.mBed.Settle();
    b.mBed.ClickCell(3, 4);
    b.mBed.Step(2);
    b.mBed.ClickCell(3, 3);
    b.mBed.ClickCell(3, 5);
    b.mBed.ClickCell(12, 12); // and a bubble
    b.mBed.Step(3);
    Quib::MemoryImage aScreen(nullptr);
    aScreen.Create(640, 480);
    Quib::WidgetManager* aManager = b.mGame->mWidgetManager;
    aManager->mScreenImage = &aScreen;
    for (auto _ : theState) {
        aManager->MarkAllDirty();
        aManager->DrawScreen();
        benchmark::DoNotOptimize(aScreen.GetBits());
    }
    aManager->mScreenImage = nullptr;
    theState.SetLabel(b.mRealArt ? "game art" : "test art");
}

// One update of the whole game while a puzzle is played: tiles fly in and out again.
void PuzzleScreenUpdate(benchmark::State& theState)
{
    BenchGame b;
    b.mBed.Play("Flora", 3);
    b.mBed.Step(220);
    int aCount = 0;
    for (auto _ : theState) {
        // Every 40 updates a shot, then its undo by pulling the tile back.
        if (aCount % 40 == 0)
            b.mBed.ClickCell(3, 3);
        else if (aCount % 40 == 20)
            b.mBed.ClickCell(3, 3);
        b.mBed.Step();
        aCount++;
    }
    theState.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(theState.iterations()) * 0.01, benchmark::Counter::kIsRate);
}

// The player's record of theUuid dropped and the profiles saved: the next solve of the puzzle is a
// first one again, whose result changes the saved profile.
void ForgetRecord(GameApp& theApp, const Uuid& theUuid)
{
    User* aUser = theApp.mUserManager->GetCurrentUser();
    if (aUser == nullptr)
        return;
    if (LevelRecords* aTable = aUser->GetLevelRecords(aUser->mCurrentLevel))
        aTable->mRecords.erase(theUuid);
    theApp.mUserManager->Save();
}

// Plays Flora's four-target puzzle by clicks to the results screen; theDrawEvery: a frame every
// that many updates (0: none). The same solve again finds its result saved already, and a save that
// changes no byte writes nothing; theFirstSolve: every run is the puzzle's first solve (its record
// dropped beforehand, untimed), so that the result's save reaches the disk, flushed, every time.
void PlayToResults(benchmark::State& theState, int theDrawEvery, bool theFirstSolve)
{
    BenchGame b;
    Quib::MemoryImage aScreen(nullptr);
    aScreen.Create(640, 480);
    double aGameSeconds = 0.0;
    Uuid aPlayed;
    bool aPlayedOnce = false;
    for (auto _ : theState) {
        if (theFirstSolve && aPlayedOnce) {
            theState.PauseTiming();
            ForgetRecord(*b.mGame, aPlayed);
            theState.ResumeTiming();
        }
        aPlayed = b.mBed.Play("Flora", 3)->mGrid->GetUuid();
        aPlayedOnce = true;
        int aUpdates = 0;
        auto aStep = [&] {
            b.mBed.Step();
            if (theDrawEvery > 0 && ++aUpdates % theDrawEvery == 0 && b.mGame->mGameScreen != nullptr) {
                b.mGame->mWidgetManager->mScreenImage = &aScreen;
                b.mGame->mWidgetManager->MarkAllDirty();
                b.mGame->mWidgetManager->DrawScreen();
                b.mGame->mWidgetManager->mScreenImage = nullptr;
            }
        };
        int aStart = b.mGame->mUpdateCount;
        // A click a second, about as a player goes.
        for (int aCol = 3; aCol <= 6; aCol++) {
            for (int i = 0; i < 100; i++)
                aStep();
            b.mBed.ClickCell(3, aCol);
        }
        while (b.mGame->mResultsScreen == nullptr && b.mGame->mUpdateCount - aStart < 5000)
            aStep();
        aGameSeconds += (b.mGame->mUpdateCount - aStart) / 100.0;
        b.mGame->RemoveScreen(b.mGame->mResultsScreen);
        b.mGame->RemoveScreen(b.mGame->mGameScreen);
        b.mBed.Step();
    }
    // Game seconds per second of processor time: how many times faster than real time.
    theState.counters["times_real_time"] = benchmark::Counter(aGameSeconds, benchmark::Counter::kIsRate);
}

void PuzzleReplay(benchmark::State& theState)
{
    PlayToResults(theState, static_cast<int>(theState.range(0)), false);
}

void PuzzleFirstSolveReplay(benchmark::State& theState)
{
    PlayToResults(theState, 0, true);
}

// A shipped puzzle of the median best count (23 moves) played by its best solution, one click a
// second, to the results screen: a whole puzzle as a player goes through it, where the tiny
// puzzle above is mostly its solve animation and the hand-over to the results.
void PuzzleShippedReplay(benchmark::State& theState)
{
    const std::string aLevels = PuzzleTest::ShippedLevelsFolder();
    if (aLevels.empty()) {
        theState.SkipWithError("the game's levels have not been made");
        return;
    }
    BenchGame b(aLevels);
    std::string aLevel;
    int anIndex = -1;
    for (const auto& anEntry : b.mGame->mLevelData->mLevels)
        for (size_t i = 0; i < anEntry.second.mPuzzles.size(); i++)
            if (anEntry.second.mPuzzles[i].mFile == "venus12.txt") {
                aLevel = anEntry.first;
                anIndex = static_cast<int>(i);
            }
    std::vector<Mozar::Move> aMoves;
    if (anIndex < 0 || !Mozar::ParseMoveText(b.mGame->mMaxedScores->GetSolution(
                                                 b.mGame->mLevelData->mLevels[aLevel].mPuzzles[anIndex].mUuid),
                                             16, 16, aMoves)) {
        theState.SkipWithError("no venus12.txt with a best solution");
        return;
    }
    double aGameSeconds = 0.0;
    for (auto _ : theState) {
        GameScreen* aScreen = b.mBed.Play(aLevel.c_str(), anIndex);
        int aStart = b.mGame->mUpdateCount;
        for (const Mozar::Move& aMove : aMoves) {
            b.mBed.Step(100);
            int aRow, aCol;
            if (!PuzzleTest::MoveCell(*aScreen->mGrid, aMove, aRow, aCol)) {
                theState.SkipWithError("a move of the solution does nothing");
                return;
            }
            b.mBed.ClickCell(aRow, aCol);
        }
        while (b.mGame->mResultsScreen == nullptr && b.mGame->mUpdateCount - aStart < 20000)
            b.mBed.Step();
        aGameSeconds += (b.mGame->mUpdateCount - aStart) / 100.0;
        b.mGame->RemoveScreen(b.mGame->mResultsScreen);
        b.mGame->RemoveScreen(b.mGame->mGameScreen);
        b.mBed.Step();
    }
    theState.counters["times_real_time"] = benchmark::Counter(aGameSeconds, benchmark::Counter::kIsRate);
}

void PuzzleDemoReplay(benchmark::State& theState, const char* theName)
{
    const std::string aDemo = TestSupport::SourcePath(std::string("tests/demos/game/") + theName + ".dmo");
    if (!Platform::FileExists(aDemo) || !Platform::FileExists(std::string(TESSELON_GAMEDATA_DIR) + "/images")) {
        theState.SkipWithError("no demo or no game data");
        return;
    }
    // A player's replay runs after the game's first start, which made the music cache: each run
    // finds it as the demo tests do, instead of decoding the whole soundtrack again.
    std::string anError;
    if (GameTest::SharedMusicCache(TESSELON_GAMEDATA_DIR, &anError).empty()) {
        theState.SkipWithError(anError.c_str());
        return;
    }
    double aGameSeconds = 0.0;
    for (auto _ : theState) {
        TestSupport::TempDir aScratch;
        PuzzleTest::WriteTestLevels(aScratch.Path());
        if (!GameTest::LinkSharedMusicCache(TESSELON_GAMEDATA_DIR, aScratch.Path(), &anError)) {
            theState.SkipWithError(anError.c_str());
            return;
        }
        Platform::SetWritableFolder(aScratch.Path());
        Quib::DemoRunOptions anOptions;
        anOptions.mDemoFile = aDemo;
        anOptions.mSpeed = Quib::DemoSpeed::FastForward;
        anOptions.mWorkFolder = TESSELON_GAMEDATA_DIR;
        Quib::DemoObservations aRun = Quib::RunDemo(GameTest::DemoGameFactory(), anOptions);
        Platform::SetWritableFolder("");
        if (aRun.mStatus != Quib::AppStatus::Ok) {
            theState.SkipWithError("the demo did not replay");
            return;
        }
        aGameSeconds += aRun.mUpdateCount / 100.0;
    }
    theState.counters["times_real_time"] = benchmark::Counter(aGameSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK(PuzzleScreenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PuzzleDemoReplay, temple, "puzzle_temple")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PuzzleDemoReplay, tutorial, "puzzle_tutorial")->Unit(benchmark::kMillisecond);
BENCHMARK(PuzzleScreenUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(PuzzleReplay)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(PuzzleFirstSolveReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(PuzzleShippedReplay)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
