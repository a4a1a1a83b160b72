// The idle benchmark: what the running loop costs while the screen does not change, in a real
// window (SDL2; under Xvfb when there is no display: ./tesselon.sh bench starts one) and headless,
// both in real time. Reports the share of one core the process takes over three seconds of an
// unchanging frame (the goal: under 5%), and how many frames a second reach the window. A second
// pair of runs changes the frame at every update: no more presents than the display refreshes.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <time.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/headless/NullAudio.h"
#include "platform/sdl/SdlBackEnds.h"

namespace {

double CpuSeconds()
{
    timespec aTime{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &aTime);
    return double(aTime.tv_sec) + double(aTime.tv_nsec) / 1e9;
}

// The whole screen in one colour; with theChanging, another shade at every update.
class Screen : public Quib::Widget {
public:
    explicit Screen(bool theChanging) : mChanging(theChanging) { }
    void Draw(Quib::Graphics* g) override
    {
        g->SetColor(Quib::Color(40, 60 + (mShade & 63), 90));
        g->FillRect(0, 0, mWidth, mHeight);
    }
    void Update() override
    {
        if (mChanging) {
            ++mShade;
            MarkDirty();
        }
    }

private:
    bool mChanging;
    int mShade = 0;
};

// Runs 100 updates once loaded, then measures 300 (three seconds at the fixed step).
class IdleApp : public Quib::QuibApp {
public:
    explicit IdleApp(bool theChanging) : mScreen(theChanging)
    {
        mProdName = "IdleBench";
        mOnlyAllowOneCopyToRun = false;
    }
    ~IdleApp() override
    {
        if (mWidgetManager != nullptr)
            mWidgetManager->RemoveWidget(&mScreen);
    }
    bool ChangeDirHook(const char*) override { return true; }
    Quib::AppStatus Init() override
    {
        Quib::AppStatus aStatus = QuibApp::Init();
        if (aStatus != Quib::AppStatus::Ok)
            return aStatus;
        mScreen.Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(&mScreen);
        return aStatus;
    }
    void UpdateFrames() override
    {
        QuibApp::UpdateFrames();
        if (!mLoaded)
            return;
        if (mLoadedAt < 0)
            mLoadedAt = mUpdateCount;
        if (mUpdateCount - mLoadedAt == 100) {
            mCpuAtStart = CpuSeconds();
            mWallAtStart = std::chrono::steady_clock::now();
            mPresentsAtStart = Platform::GetWindowSystem().GetDisplay().PresentCount();
            mDrawsAtStart = mDrawCount;
        }
        if (mUpdateCount - mLoadedAt == 400) {
            mCpu = CpuSeconds() - mCpuAtStart;
            mWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - mWallAtStart).count();
            mPresents = double(Platform::GetWindowSystem().GetDisplay().PresentCount() - mPresentsAtStart);
            mDraws = double(mDrawCount - mDrawsAtStart);
            Shutdown();
        }
    }

    Screen mScreen;
    int32_t mLoadedAt = -1;
    double mCpuAtStart = 0;
    std::chrono::steady_clock::time_point mWallAtStart;
    uint64_t mPresentsAtStart = 0;
    int32_t mDrawsAtStart = 0;
    double mCpu = 0, mWall = 0, mPresents = 0, mDraws = 0;
};

void Idle(benchmark::State& theState, const char* theBackEnd, bool theChanging)
{
    Platform::RegisterSdlBackEnds();
    std::string anError;
    std::unique_ptr<Platform::WindowSystem> aWindows = Platform::CreateWindowSystem(theBackEnd, &anError);
    if (aWindows == nullptr) {
        theState.SkipWithError(anError.c_str());
        return;
    }
    Platform::WindowSystem* aPrevious = Platform::InstallWindowSystem(aWindows.get());
    Platform::HeadlessMessageBoxes aBoxes;
    Platform::ScopedMessageBoxes aScopedBoxes(&aBoxes);
    Platform::NullAudioDevice anAudio;
    Platform::ScopedAudioDevice aScopedAudio(&anAudio);
    Platform::RealClock aClock;
    Platform::ScopedClock aScopedClock(&aClock);
    for (auto _ : theState) {
        IdleApp anApp(theChanging);
        anApp.SetCommandLine("bench_idle");
        if (anApp.Init() != Quib::AppStatus::Ok) {
            theState.SkipWithError("no window could be opened (is there a display?)");
            break;
        }
        anApp.Start();
        anApp.Shutdown();
        if (anApp.mWall > 0) {
            theState.counters["cpu"] = anApp.mCpu / anApp.mWall;
            theState.counters["presents/s"] = anApp.mPresents / anApp.mWall;
            theState.counters["draws/s"] = anApp.mDraws / anApp.mWall;
        }
    }
    Platform::InstallWindowSystem(aPrevious);
}

void IdleWindow(benchmark::State& theState)
{
    Idle(theState, "sdl2", false);
}
void IdleHeadless(benchmark::State& theState)
{
    Idle(theState, "headless", false);
}
void ChangingWindow(benchmark::State& theState)
{
    Idle(theState, "sdl2", true);
}
void ChangingHeadless(benchmark::State& theState)
{
    Idle(theState, "headless", true);
}
BENCHMARK(IdleWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IdleHeadless)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ChangingWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ChangingHeadless)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
