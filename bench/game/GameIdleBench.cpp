// What the game itself costs while its screen does not change, in a real window (SDL2; under Xvfb
// when there is no display: ./tesselon.sh bench starts one), on the build's game data with the
// music cache made once (as after a first start) and the loop in real time. Each row starts the
// game, lets a screen settle for three seconds and reports the share of one core the whole process
// takes over the next eight (counter "cpu"; the goal for an unchanging screen: under 5%), with the
// frames drawn and presented a second. Sound is mixed as on a player's machine: the game plays into
// a device that mixes every voice and the music in real time from a thread of its own, as the SDL2
// device's callback does, and nobody hears (counter "sounding": the share of the measured time whose
// mix was not silent; the title and the menu play music, and a row of theirs with a silent mix
// fails; "mix_cpu": the share of a core, within "cpu", that the mixing took):
//   Title   the title screen once loading has ended (its bar turned into the link to play)
//   Menu    the main menu, the pointer left where it is (its scenery moves)
//   Paused  a puzzle of Flora's temple, paused as when the window loses the focus
#include <time.h>

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/MixingNullDevice.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameScreen.h"
#include "game/MainMenu.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/sdl/SdlBackEnds.h"
#include "puzzle/DataFiles.h"
#include "puzzle/LevelData.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"
#include "tests/game/SharedMusicCache.h"
#include "tests/support/TestSupport.h"

namespace {

double CpuSeconds()
{
    timespec aTime{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &aTime);
    return double(aTime.tv_sec) + double(aTime.tv_nsec) / 1e9;
}

enum class Screen { Title, Menu, Paused };

constexpr int kSettleUpdates = 300;
constexpr double kMeasureSeconds = 8.0;

class IdleGame : public GameApp {
public:
    IdleGame(Screen theScreen, const BenchSupport::MixingNullDevice& theAudio) : mScreen(theScreen), mAudio(theAudio)
    {
        mStayHere = true;
        mOnlyAllowOneCopyToRun = false;
    }

    void UpdateFrames() override
    {
        GameApp::UpdateFrames();
        if (mShutdown || !mLoaded || mLoadedAtUpdate < 0)
            return;
        const int32_t aSince = mUpdateCount - mLoadedAtUpdate;
        if (aSince == 1)
            Arrive();
        if (aSince == kSettleUpdates) {
            mCpuAtStart = CpuSeconds();
            mWallAtStart = std::chrono::steady_clock::now();
            mPresentsAtStart = Platform::GetWindowSystem().GetDisplay().PresentCount();
            mDrawsAtStart = mDrawCount;
            mMixedAtStart = mAudio.FramesMixed();
            mSoundingAtStart = mAudio.SoundingFrames();
            mMixCpuAtStart = mAudio.PullingCpuSeconds();
        }
        if (aSince > kSettleUpdates) {
            const double aWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - mWallAtStart).count();
            if (aWall >= kMeasureSeconds) {
                mCpu = CpuSeconds() - mCpuAtStart;
                mWall = aWall;
                mPresents = double(Platform::GetWindowSystem().GetDisplay().PresentCount() - mPresentsAtStart);
                mDraws = double(mDrawCount - mDrawsAtStart);
                mMixed = double(mAudio.FramesMixed() - mMixedAtStart) / Platform::kMixRate;
                mSounding = double(mAudio.SoundingFrames() - mSoundingAtStart) / Platform::kMixRate;
                mMixCpu = mAudio.PullingCpuSeconds() - mMixCpuAtStart;
                Shutdown();
            }
        }
    }

    // The player's way to the screen measured, taken at once.
    void Arrive()
    {
        if (mScreen == Screen::Title)
            return;
        User* aUser = mUserManager->AddUser("Bench");
        mUserManager->SetCurrentUser(aUser->mId);
        aUser->SetShowHelp(false);
        TitleScreenDone();
        if (mScreen == Screen::Menu)
            return;
        RemoveScreen(mMainMenu);
        if (mLevelData->mLevels.count("Flora") == 0) {
            mProblem = "the game data has no Flora";
            Shutdown();
            return;
        }
        mLevelData->SetCurrentLevel("Flora");
        mLevelData->mCurrentPuzzle = 0;
        aUser->mCurrentLevel = 1;
        PlayPuzzle(false);
        if (mGameScreen == nullptr) {
            mProblem = "Flora's first puzzle did not open";
            Shutdown();
            return;
        }
        AppLostFocus();
    }

    Screen mScreen;
    const BenchSupport::MixingNullDevice& mAudio;
    std::string mProblem;
    double mCpuAtStart = 0;
    std::chrono::steady_clock::time_point mWallAtStart;
    uint64_t mPresentsAtStart = 0;
    int32_t mDrawsAtStart = 0;
    uint64_t mMixedAtStart = 0, mSoundingAtStart = 0;
    double mCpu = 0, mWall = 0, mPresents = 0, mDraws = 0;
    double mMixCpuAtStart = 0;
    double mMixed = 0, mSounding = 0; // seconds of sound mixed in the measurement, and not silent
    double mMixCpu = 0;               // of mCpu, what the sound card's pulls took
};

void Idle(benchmark::State& theState, Screen theScreen)
{
    const std::string aData = TESSELON_GAMEDATA_DIR;
    if (!Platform::FileExists(aData + "/images/playfield.png")) {
        theState.SkipWithError(("no game data in " + aData + " (the test build makes it)").c_str());
        return;
    }
    std::string anError;
    TestSupport::TempDir aScratch;
    if (GameTest::SharedMusicCache(aData, &anError).empty() ||
        !GameTest::LinkSharedMusicCache(aData, aScratch.Path(), &anError)) {
        theState.SkipWithError(anError.c_str());
        return;
    }
    Platform::RegisterSdlBackEnds();
    std::unique_ptr<Platform::WindowSystem> aWindows = Platform::CreateWindowSystem("sdl2", &anError);
    if (aWindows == nullptr) {
        theState.SkipWithError(("no window (is there a display?): " + anError).c_str());
        return;
    }
    Platform::WindowSystem* aPrevious = Platform::InstallWindowSystem(aWindows.get());
    Platform::HeadlessMessageBoxes aBoxes;
    Platform::ScopedMessageBoxes aScopedBoxes(&aBoxes);
    BenchSupport::MixingNullDevice anAudio;
    Platform::ScopedAudioDevice aScopedAudio(&anAudio);
    Platform::RealClock aClock;
    Platform::ScopedClock aScopedClock(&aClock);
    Platform::RegistryStore aRegistry(aScratch.Path() + "/registry.txt");
    const std::string anOldFolder = Platform::CurrentDirectory();
    Platform::ChangeDirectory(aData);
    Platform::SetWritableFolder(aScratch.Path());
    for (auto _ : theState) {
        IdleGame aGame(theScreen, anAudio);
        aGame.SetRegistryStore(&aRegistry);
        aGame.SetCommandLine("bench_game_idle");
        anAudio.StartPulling();
        if (aGame.Init() != Quib::AppStatus::Ok) {
            anAudio.StopPulling();
            theState.SkipWithError("the game did not start in a window on the build's data");
            break;
        }
        aGame.Start();
        aGame.Shutdown();
        anAudio.StopPulling();
        if (!aGame.mProblem.empty()) {
            theState.SkipWithError(aGame.mProblem.c_str());
            break;
        }
        if (aGame.mWall <= 0) {
            theState.SkipWithError("the game ended before the measurement");
            break;
        }
        // The sound card pulls the mix in real time: about a second of sound a second.
        if (aGame.mMixed < 0.9 * aGame.mWall) {
            theState.SkipWithError("the sound was not mixed in real time");
            break;
        }
        if (theScreen != Screen::Paused && aGame.mSounding <= 0) {
            theState.SkipWithError("no music was mixed, though the screen plays it");
            break;
        }
        theState.counters["cpu"] = aGame.mCpu / aGame.mWall;
        theState.counters["sounding"] = aGame.mSounding / aGame.mWall;
        theState.counters["mix_cpu"] = aGame.mMixCpu / aGame.mWall;
        theState.counters["draws/s"] = aGame.mDraws / aGame.mWall;
        theState.counters["presents/s"] = aGame.mPresents / aGame.mWall;
    }
    Platform::SetWritableFolder("");
    Mozar::ResetDataFileHooks();
    Platform::ChangeDirectory(anOldFolder);
    Platform::InstallWindowSystem(aPrevious);
}

void Title(benchmark::State& theState)
{
    Idle(theState, Screen::Title);
}
void Menu(benchmark::State& theState)
{
    Idle(theState, Screen::Menu);
}
void Paused(benchmark::State& theState)
{
    Idle(theState, Screen::Paused);
}
BENCHMARK(Title)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Menu)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Paused)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
