// The puzzle screen's benchmark. Frame: the whole screen drawn in software into a 640x480 image
// while three tiles fly, a bubble explains and the tile master's trail fades (the game's own
// pictures and fonts when the build has made them, else test pictures of the same sizes). Update:
// one game update in play. Replay: what a player's replay costs: the game on the build's data
// plays a puzzle by clicks from its start until the results screen takes over, each run a first
// solve for the player and for the score file whose result is really saved (two durable saves:
// the profile and the score file), sound effects and music mixed at every update into a device
// nobody hears; no frame drawn unless the row's argument asks for one every that many updates;
// game time over wall time (real time is 100 updates a second). Demo: the puzzle
// screen's recorded demos (tests/demos/game) replayed headless at full speed, game time over
// processor time.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/MixingNullDevice.h"
#include "framework/app/DemoHarness.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Animation.h"
#include "game/Particles.h"
#include "game/ResourceTables.h"
#include "game/ResultsScreen.h"
#include "platform/Audio.h"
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

// The game's pictures and fonts from the build's data folder; false when it has none. A picture
// that does not load is named in theProblem (the frames would be drawn without it).
bool InstallGameArt(GameApp& theApp, std::string* theProblem)
{
    const std::string aFolder = TESSELON_GAMEDATA_DIR;
    if (!Platform::FileExists(aFolder + "/images/playfield.png"))
        return false;
    for (Quib::MemoryImage* anImage : theApp.mImages)
        delete anImage;
    theApp.mImages.assign(IMAGE_COUNT, nullptr);
    for (int i = 0; i < IMAGE_COUNT; i++) {
        if (gImageTable[i].mFileName != nullptr && *gImageTable[i].mFileName != 0) {
            const std::string aPath = aFolder + "/images/" + gImageTable[i].mFileName;
            theApp.mImages[i] = theApp.LoadImageFile(aPath);
            if (theApp.mImages[i] == nullptr && theProblem->empty())
                *theProblem = "the picture " + aPath + " does not load";
        }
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
    std::string mProblem; // a picture of the game's that does not load

    // theLevelsFrom: a folder of levels to play instead of the test levels.
    explicit BenchGame(const std::string& theLevelsFrom = "") : mBed(true, theLevelsFrom)
    {
        mGame = &mBed.Start();
        mRealArt = InstallGameArt(*mGame, &mProblem);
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
    if (!b.mProblem.empty()) {
        theState.SkipWithError(b.mProblem.c_str());
        return;
    }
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
    if (!b.mProblem.empty()) {
        theState.SkipWithError(b.mProblem.c_str());
        return;
    }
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

double ProcessCpuSeconds()
{
    timespec aTime{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &aTime);
    return double(aTime.tv_sec) + double(aTime.tv_nsec) / 1e9;
}

// The game as a player runs it: its own sound manager, music and loading, not the test game's
// recorders.
class ReplayGame : public PuzzleTest::TestGame {
public:
    Quib::MusicInterface* CreateMusicInterface(uint32_t theWindow) override
    {
        return GameApp::CreateMusicInterface(theWindow);
    }
    Quib::SoundManager* CreateSoundManager() override { return GameApp::CreateSoundManager(); }
    void PlaySample(int theSound) override { GameApp::PlaySample(theSound); }
    void LoadingThreadProc() override { GameApp::LoadingThreadProc(); }
};

// Counts the files the game writes: the score file and the players' profiles apart.
class WriteCounter : public Quib::AppObserver {
public:
    void FileWritten(const std::string& thePath, const uint8_t*, int, bool theResult) override
    {
        if (!theResult)
            return;
        if (thePath.size() >= 15 && thePath.compare(thePath.size() - 15, 15, "maxedscores.txt") == 0)
            mScoreWrites++;
        else if (thePath.rfind("users/", 0) == 0 || thePath.rfind("users\\", 0) == 0)
            mProfileWrites++;
    }
    int mScoreWrites = 0;
    int mProfileWrites = 0;
};

// A player's replay: the game on the build's data (pictures, fonts, sounds, the music with its
// cache made once, as after a first start), its writes in a scratch folder over it that holds
// theLevelsFrom's levels (when empty, the test levels, which are then the game's own levels too:
// PuzzleTest::WriteTestGameData), sound and music mixed at every update. A start that says
// anything (a message box) is an error: a player's start says nothing.
struct ReplayBed {
    BenchSupport::MixingNullDevice mAudio;
    Platform::ScopedAudioDevice mScopedAudio{&mAudio};
    TestSupport::TempDir mGameData;
    PuzzleBed mBed;
    ReplayGame* mGame = nullptr;
    WriteCounter mWrites;
    std::string mError;

    explicit ReplayBed(const std::string& theLevelsFrom = "") : mBed(true, theLevelsFrom)
    {
        const std::string aData = TESSELON_GAMEDATA_DIR;
        if (!Platform::FileExists(aData + "/images/playfield.png")) {
            mError = "no game data in " + aData + " (the test build makes it)";
            return;
        }
        if (GameTest::SharedMusicCache(aData, &mError).empty() ||
            !GameTest::LinkSharedMusicCache(aData, mBed.mDir.Path(), &mError))
            return;
        std::string aWorkFolder = aData;
        if (theLevelsFrom.empty()) {
            if (!PuzzleTest::WriteTestGameData(aData, mGameData.Path(), &mError))
                return;
            aWorkFolder = mGameData.Path();
        }
        Platform::ChangeDirectory(aWorkFolder);
        Platform::SetWritableFolder(mBed.mDir.Path());
        mGame = &mBed.Start<ReplayGame>();
        mGame->LoadingThreadProc();
        mGame->mLoadingThreadCompleted = true;
        for (const Platform::HeadlessMessageBoxes::Shown& aBox : mBed.mMessageBoxes.ShownBoxes()) {
            mError = "the game's start said: " + aBox.mRequest.mText;
            mGame = nullptr;
            return;
        }
        if (mGame->GetImage(IMAGE_PLAYFIELD) == nullptr || mGame->mFonts.empty() || mGame->mFonts[0] == nullptr) {
            mError = "the game's data did not load from " + aData;
            mGame = nullptr;
            return;
        }
        mGame->mAnimations = new GameAnimations(mGame);
        mGame->mParticles = new GameParticles(mGame);
        mGame->SeedRandomSources(11);
        mGame->mObserver = &mWrites;
    }
    ~ReplayBed()
    {
        if (mGame != nullptr)
            mGame->mObserver = nullptr;
    }
    void Step()
    {
        mBed.Step();
        mAudio.MixOneUpdate();
    }
};

// The player's record of theUuid and the score file's dropped, the profiles and the score file
// saved: the next solve of the puzzle is a first one again, for the player and for the score file,
// whose result changes both saved files.
void ForgetRecord(GameApp& theApp, const Uuid& theUuid)
{
    User* aUser = theApp.mUserManager->GetCurrentUser();
    if (aUser == nullptr)
        return;
    if (LevelRecords* aTable = aUser->GetLevelRecords(aUser->mCurrentLevel))
        aTable->mRecords.erase(theUuid);
    theApp.mUserManager->Save();
    theApp.mMaxedScores->mScores.erase(theUuid);
    theApp.mMaxedScores->mDisplaced.erase(theUuid);
    theApp.mMaxedScores->Save();
}

// One puzzle played to the results screen by theClick (one a second, about as a player goes)
// until it has no more clicks, then updates until the results take over; theDrawEvery: a frame
// every that many updates (0: none). Every run is the puzzle's first solve, for the player and for
// the score file (both records dropped beforehand, untimed), so that the result's two saves (the
// profile and the score file) really reach the disk each time; wall clock. A run that does not
// solve the puzzle or does not write both files fails the row.
template <typename Clicks>
void ReplayToResults(benchmark::State& theState, ReplayBed& theBed, const char* theLevel, int theIndex,
                     int theDrawEvery, Clicks&& theClick)
{
    GameApp& aGame = *theBed.mGame;
    Quib::MemoryImage aScreen(nullptr);
    aScreen.Create(640, 480);
    double aGameSeconds = 0.0, aCpuSeconds = 0.0;
    Uuid aPlayed;
    bool aPlayedOnce = false;
    for (auto _ : theState) {
        if (aPlayedOnce) {
            theState.PauseTiming();
            ForgetRecord(aGame, aPlayed);
            theState.ResumeTiming();
        }
        const double aCpuAtStart = ProcessCpuSeconds();
        const int aScoreWritesBefore = theBed.mWrites.mScoreWrites;
        const int aProfileWritesBefore = theBed.mWrites.mProfileWrites;
        GameScreen* aPuzzle = theBed.mBed.Play(theLevel, theIndex);
        aPlayed = aPuzzle->mGrid->GetUuid();
        aPlayedOnce = true;
        int aUpdates = 0;
        auto aStep = [&] {
            theBed.Step();
            if (theDrawEvery > 0 && ++aUpdates % theDrawEvery == 0 && aGame.mGameScreen != nullptr) {
                aGame.mWidgetManager->mScreenImage = &aScreen;
                aGame.mWidgetManager->MarkAllDirty();
                aGame.mWidgetManager->DrawScreen();
                aGame.mWidgetManager->mScreenImage = nullptr;
            }
        };
        const int aStart = aGame.mUpdateCount;
        for (int aClick = 0;; aClick++) {
            for (int i = 0; i < 100; i++)
                aStep();
            if (!theClick(*aPuzzle, aClick))
                break;
        }
        while (aGame.mResultsScreen == nullptr && aGame.mUpdateCount - aStart < 20000)
            aStep();
        if (aGame.mResultsScreen == nullptr) {
            theState.SkipWithError("the puzzle was not solved");
            return;
        }
        aGameSeconds += (aGame.mUpdateCount - aStart) / 100.0;
        aGame.RemoveScreen(aGame.mResultsScreen);
        aGame.RemoveScreen(aGame.mGameScreen);
        theBed.Step();
        aCpuSeconds += ProcessCpuSeconds() - aCpuAtStart;
        if (theBed.mWrites.mScoreWrites == aScoreWritesBefore) {
            theState.SkipWithError("the solve's result was not saved to the score file");
            return;
        }
        if (theBed.mWrites.mProfileWrites == aProfileWritesBefore) {
            theState.SkipWithError("the solve's result was not saved to the player's profile");
            return;
        }
    }
    // Game seconds per second of wall time: how many times faster than real time; and the same
    // over the processor time of the whole process, which a machine busy with other work
    // leaves nearly as it is.
    theState.counters["times_real_time"] = benchmark::Counter(aGameSeconds, benchmark::Counter::kIsRate);
    if (aCpuSeconds > 0)
        theState.counters["times_real_time_cpu"] = aGameSeconds / aCpuSeconds;
}

// Flora's four-target puzzle of the test levels, by clicks.
void PuzzleReplay(benchmark::State& theState)
{
    ReplayBed aBed;
    if (aBed.mGame == nullptr) {
        theState.SkipWithError(aBed.mError.c_str());
        return;
    }
    ReplayToResults(theState, aBed, "Flora", 3, static_cast<int>(theState.range(0)), [&](GameScreen&, int theClick) {
        if (theClick >= 4)
            return false;
        aBed.mBed.ClickCell(3, 3 + theClick);
        return true;
    });
}

// A shipped puzzle of the median best count (23 moves) played by its best solution: a whole
// puzzle as a player goes through it, where the tiny puzzle above is mostly its solve animation
// and the hand-over to the results.
void PuzzleShippedReplay(benchmark::State& theState)
{
    const std::string aLevels = PuzzleTest::ShippedLevelsFolder();
    if (aLevels.empty()) {
        theState.SkipWithError("the game's levels have not been made");
        return;
    }
    ReplayBed aBed(aLevels);
    if (aBed.mGame == nullptr) {
        theState.SkipWithError(aBed.mError.c_str());
        return;
    }
    std::string aLevel;
    int anIndex = -1;
    for (const auto& anEntry : aBed.mGame->mLevelData->mLevels)
        for (size_t i = 0; i < anEntry.second.mPuzzles.size(); i++)
            if (anEntry.second.mPuzzles[i].mFile == "venus12.txt") {
                aLevel = anEntry.first;
                anIndex = static_cast<int>(i);
            }
    std::vector<Mozar::Move> aMoves;
    if (anIndex < 0 || !Mozar::ParseMoveText(aBed.mGame->mMaxedScores->GetSolution(
                                                 aBed.mGame->mLevelData->mLevels[aLevel].mPuzzles[anIndex].mUuid),
                                             16, 16, aMoves)) {
        theState.SkipWithError("no venus12.txt with a best solution");
        return;
    }
    ReplayToResults(theState, aBed, aLevel.c_str(), anIndex, 0, [&](GameScreen& thePuzzle, int theClick) {
        if (theClick >= static_cast<int>(aMoves.size()))
            return false;
        int aRow, aCol;
        if (!PuzzleTest::MoveCell(*thePuzzle.mGrid, aMoves[size_t(theClick)], aRow, aCol))
            return false; // the run then ends unsolved, and says so
        aBed.mBed.ClickCell(aRow, aCol);
        return true;
    });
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
    // The test levels are the game's own there, as the demo tests play them.
    TestSupport::TempDir aGameData;
    if (!PuzzleTest::WriteTestGameData(TESSELON_GAMEDATA_DIR, aGameData.Path(), &anError)) {
        theState.SkipWithError(anError.c_str());
        return;
    }
    double aGameSeconds = 0.0;
    for (auto _ : theState) {
        TestSupport::TempDir aScratch;
        if (!GameTest::LinkSharedMusicCache(TESSELON_GAMEDATA_DIR, aScratch.Path(), &anError)) {
            theState.SkipWithError(anError.c_str());
            return;
        }
        Platform::SetWritableFolder(aScratch.Path());
        Quib::DemoRunOptions anOptions;
        anOptions.mDemoFile = aDemo;
        anOptions.mSpeed = Quib::DemoSpeed::FastForward;
        anOptions.mWorkFolder = aGameData.Path();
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
BENCHMARK(PuzzleReplay)->Arg(0)->Arg(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PuzzleShippedReplay)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
