// The game's start and its main menu, on the build's game data (what the game writes goes to a
// scratch folder laid over it; levels of a test folder stand in where the data has none yet).
//   StartToMainMenu   start-up, the whole loading of the resource tables, the title left for the
//                     main menu and its first frame: wall time, the music cache already built.
//   FirstStartToMainMenu  the same on a first start, which builds the in-game music's cache.
//   MainMenuFrame     one update and one whole frame of the main menu drawn in software, 640x480.
//   StartWithLargestScoreFile  the start to the main menu on a score file of the largest size read
//                     (16 MiB) made to cost the most to check: for every puzzle, as many lines as
//                     are tried, each of about 1024 legal moves (a shot and a pull over and over)
//                     that solve nothing, and lines of puzzles the game does not have up to the size;
//                     counter cpu_all_threads_s: the processor time of all threads per start.
//   IdleTitle/IdleMenu  the loop running in real time, headless: the share of one core it takes
//                     (counter "cpu") over three seconds on the title screen once its bar has faded
//                     and nothing changes, and on the main menu, whose scenery moves; both with the
//                     main menu's music playing.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/util/Buffer.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/MainMenu.h"
#include "game/ResourceTables.h"
#include "game/TitleScreen.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/headless/NullAudio.h"
#include "puzzle/DataFiles.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/Move.h"
#include "puzzle/Replay.h"
#include "puzzle/UserManager.h"
#include "studio/MusicCache.h"
#include "tests/support/TestSupport.h"

namespace {

double CpuSeconds()
{
    rusage aUsage{};
    getrusage(RUSAGE_SELF, &aUsage);
    return aUsage.ru_utime.tv_sec + aUsage.ru_stime.tv_sec + (aUsage.ru_utime.tv_usec + aUsage.ru_stime.tv_usec) / 1e6;
}

// The headless platform, the data folder as working folder and a scratch folder over it.
struct Bed {
    Platform::HeadlessWindowSystem mWindows;
    Platform::WindowSystem* mPrevious;
    Platform::HeadlessMessageBoxes mBoxes;
    Platform::ScopedMessageBoxes mScopedBoxes{&mBoxes};
    Platform::NullAudioDevice mAudio;
    Platform::ScopedAudioDevice mScopedAudio{&mAudio};
    TestSupport::TempDir mScratch;
    std::string mOldFolder = Platform::CurrentDirectory();

    explicit Bed(bool theWithMusicCache = true)
    {
        mPrevious = Platform::InstallWindowSystem(&mWindows);
        Platform::ChangeDirectory(TESSELON_GAMEDATA_DIR);
        if (!Platform::FileExists("levels/levels.txt")) {
            std::string aBoard(256, '0');
            aBoard[8 * 16 + 8] = '?';
            Platform::MakeDirectories(mScratch.Path() + "/levels");
            TestSupport::WriteFileText(mScratch.Path() + "/levels/a.txt",
                                       "#uuid#11111111-2222-3333-4444-555555555555\r\n#name#a\r\n#data#" + aBoard);
            TestSupport::WriteFileText(mScratch.Path() + "/levels/levels.txt", "#level#Flora#puzzle#a.txt\r\n");
        }
        Platform::SetWritableFolder(mScratch.Path());
        if (theWithMusicCache) {
            std::atomic<int> aProgress{0};
            ZoMusicCache().Build(kInGameMusicBase, 52, &aProgress);
        }
    }
    ~Bed()
    {
        Platform::SetWritableFolder("");
        Mozar::ResetDataFileHooks();
        Platform::ChangeDirectory(mOldFolder);
        Platform::InstallWindowSystem(mPrevious);
    }
};

class BenchGame : public GameApp {
public:
    BenchGame()
    {
        mStayHere = true;
        mOnlyAllowOneCopyToRun = false;
    }
    // Idle runs: the processor time from the end of loading to the end of the run.
    // Idle runs: the processor time over the last 300 updates of a run of 600 after loading.
    void UpdateFrames() override
    {
        GameApp::UpdateFrames();
        if (!mLoaded || mLoadedAtUpdate < 0)
            return;
        if (mGoToMenu && mTitleScreen != nullptr) {
            TitleScreenDone();
            KillDialog(DIALOG_NEW_USER);
        }
        if (mUpdateCount - mLoadedAtUpdate == 300) {
            mCpuAtStart = CpuSeconds();
            mWallAtStart = std::chrono::steady_clock::now();
        }
    }
    double mCpuAtStart = -1;
    std::chrono::steady_clock::time_point mWallAtStart;
    bool mGoToMenu = false;
};

// Start-up to the main menu, loading done on this thread (the work the loading thread does).
std::unique_ptr<BenchGame> StartToMenu()
{
    auto aGame = std::make_unique<BenchGame>();
    aGame->SetCommandLine("bench_game");
    if (aGame->Init() != Quib::AppStatus::Ok)
        return nullptr;
    aGame->LoadingThreadProc();
    aGame->mLoadingThreadCompleted = true;
    aGame->TitleScreenDone();
    aGame->mUserManager->AddUser("Bench");
    aGame->WidgetsMarkAllDirty();
    aGame->WidgetsDrawScreen();
    return aGame;
}

void StartToMainMenu(benchmark::State& theState)
{
    Bed aBed;
    for (auto _ : theState) {
        auto aGame = StartToMenu();
        if (aGame == nullptr) {
            theState.SkipWithError("the game did not start on the build's data");
            return;
        }
        theState.PauseTiming();
        aGame->Shutdown();
        aGame.reset();
        theState.ResumeTiming();
    }
}
BENCHMARK(StartToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(5);

void FirstStartToMainMenu(benchmark::State& theState)
{
    for (auto _ : theState) {
        theState.PauseTiming();
        auto aBed = std::make_unique<Bed>(false);
        theState.ResumeTiming();
        auto aGame = StartToMenu();
        theState.PauseTiming();
        if (aGame == nullptr) {
            theState.SkipWithError("the game did not start on the build's data");
            return;
        }
        aGame->Shutdown();
        aGame.reset();
        aBed.reset();
        theState.ResumeTiming();
    }
}
BENCHMARK(FirstStartToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(2);

// A shot and a pull that leave the board as it was (so that they can be played over and over,
// every move legal, without solving it); "" when none is found.
std::string ShotAndPull(const std::string& theLevel)
{
    using namespace Mozar;
    const std::string aStart = ReplayOnLevel(theLevel, "").mBoardState;
    for (int32_t aDir = 0; aDir < 4; ++aDir)
        for (int32_t anEdge = 0; anEdge < 16; ++anEdge) {
            std::string aShot = Move::Format(aDir, anEdge, -1, MOVE_ADD);
            ReplayOutcome aShotOutcome = ReplayOnLevel(theLevel, aShot);
            if (!aShotOutcome.mPlayed || aShotOutcome.mSolved)
                continue;
            for (int32_t aPullDir : {aDir, OppositeDirection(aDir)})
                for (int32_t aPos = 0; aPos < 16; ++aPos) {
                    std::string aPair = aShot + Move::Format(aPullDir, anEdge, aPos, MOVE_REMOVE);
                    ReplayOutcome anOutcome = ReplayOnLevel(theLevel, aPair);
                    if (anOutcome.mPlayed && anOutcome.mMoves == 2 && anOutcome.mBoardState == aStart)
                        return aPair;
                }
        }
    return std::string();
}

void StartWithLargestScoreFile(benchmark::State& theState)
{
    Bed aBed;
    std::string aText;
    {
        LevelData anIndex;
        Mozar::MaxedScores aShipped(&anIndex, true);
        aShipped.mSaved = true;
        int aForgedPuzzles = 0;
        for (const auto& [aUuid, aScore] : aShipped.mScores) {
            const char* aFile = anIndex.FindPuzzleFile(aUuid);
            Quib::Buffer aLevel;
            if (aFile == nullptr || !Mozar::ReadDataFile(std::string("levels/") + aFile, &aLevel, true))
                continue;
            std::string aPair =
                ShotAndPull(std::string(reinterpret_cast<const char*>(aLevel.GetData()), size_t(aLevel.GetByteSize())));
            if (aPair.empty())
                continue;
            ++aForgedPuzzles;
            const std::string aUuidText = Uuid::Uuid2String(aUuid);
            for (size_t i = 0; i < Mozar::MaxedScores::kMaxTriedRecords; ++i) {
                const int32_t aMoves = Mozar::MaxedScores::kMaxRecordMoves - 2 * int32_t(i);
                std::string aLong;
                while (aLong.size() < 6 * size_t(aMoves))
                    aLong += aPair;
                aText += aUuidText + "#" + std::to_string(aMoves) + "#" + aLong + "#\r\n";
            }
        }
        if (aForgedPuzzles == 0) {
            theState.SkipWithError("no puzzle to forge lines for");
            return;
        }
        theState.counters["forged_puzzles"] = aForgedPuzzles;
        // Lines of puzzles the game does not have fill the rest: read, never replayed.
        std::string aFiller = "#30#";
        for (int i = 0; i < 30; ++i)
            aFiller += "AR08-1";
        aFiller += "#\r\n";
        for (uint32_t n = 0; aText.size() + 36 + aFiller.size() <= Mozar::MaxedScores::kMaxScoreFileSize; ++n) {
            char aUuid[40];
            std::snprintf(aUuid, sizeof aUuid, "%08x-0000-4000-8000-000000000000", n);
            aText += aUuid + aFiller;
        }
    }
    double aCpuAll = 0;
    for (auto _ : theState) {
        theState.PauseTiming();
        std::string anError;
        Platform::WriteFileAtomic("levels/maxedscores.txt", aText, &anError);
        double aCpu = CpuSeconds();
        theState.ResumeTiming();
        auto aGame = StartToMenu();
        theState.PauseTiming();
        // The processor time of every thread: the start's cost on a machine with no other load.
        aCpuAll += CpuSeconds() - aCpu;
        if (aGame == nullptr) {
            theState.SkipWithError("the game did not start on the build's data");
            return;
        }
        aGame->Shutdown();
        aGame.reset();
        Platform::RemoveFile("levels/maxedscores.txt");
        Platform::RemoveFile("levels/maxedscores.txt.damaged");
        theState.ResumeTiming();
    }
    theState.counters["cpu_all_threads_s"] = aCpuAll / double(theState.iterations());
}
BENCHMARK(StartWithLargestScoreFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void MainMenuFrame(benchmark::State& theState)
{
    Bed aBed;
    auto aGame = StartToMenu();
    if (aGame == nullptr) {
        theState.SkipWithError("the game did not start on the build's data");
        return;
    }
    aGame->KillDialog(DIALOG_NEW_USER);
    for (auto _ : theState) {
        aGame->WidgetsUpdateFrame();
        aGame->WidgetsMarkAllDirty();
        aGame->WidgetsDrawScreen();
    }
    aGame->Shutdown();
}
BENCHMARK(MainMenuFrame)->Unit(benchmark::kMicrosecond);

void Idle(benchmark::State& theState, bool theMenu)
{
    Bed aBed;
    Platform::RealClock aClock;
    Platform::ScopedClock aScopedClock(&aClock);
    for (auto _ : theState) {
        BenchGame aGame;
        aGame.mGoToMenu = theMenu;
        aGame.mStopAfter = 600;
        aGame.SetCommandLine("bench_game");
        if (aGame.Init() != Quib::AppStatus::Ok) {
            theState.SkipWithError("the game did not start on the build's data");
            return;
        }
        aGame.Start();
        double aCpu = CpuSeconds() - aGame.mCpuAtStart;
        double aWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - aGame.mWallAtStart).count();
        aGame.Shutdown();
        theState.counters["cpu"] = aCpu / aWall;
    }
}
void IdleTitle(benchmark::State& theState)
{
    Idle(theState, false);
}
void IdleMenu(benchmark::State& theState)
{
    Idle(theState, true);
}
BENCHMARK(IdleTitle)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IdleMenu)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
