// The journey's benchmark, on the journey's headless game with the game's own art (the build's data
// folder; the frames are labelled "no art" when the build has made none). Frames are whole screens
// drawn by the widget manager into a 640x480 image, as the software display does.
//   IslandMapFrame/N: the map with N temples opening at their busiest (each 220 particles at most)
//     and the largest flock a player reaches; IslandMapUpdate/N: one update of it.
//   TempleScreenFrame: a temple of 30 solved puzzles, the pointer's light on a slot, the god talking
//     (an untimed update before each frame).
//   EnterTemple30: building that temple screen (30 puzzle files, 30 level pictures, 60 thumbnails).
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/widgets/WidgetManager.h"
#include "game/Gods.h"
#include "game/Gulls.h"
#include "game/IslandMap.h"
#include "game/Particles.h"
#include "game/TempleScreen.h"
#include "platform/Files.h"
#include "tests/journey/JourneySupport.h"

namespace {

using JourneyTest::JourneyBed;

// Flora has 30 puzzles, each with a 16 x 16 level picture; the others are big enough for every
// threshold.
std::vector<int> BenchSizes()
{
    return {30, 11, 14, 16, 22, 28, 28, 32, 12};
}

struct BenchGame {
    JourneyBed mBed{BenchSizes()};
    JourneyTest::JourneyGame* mGame;
    bool mRealArt;
    Quib::MemoryImage mScreen{nullptr};

    BenchGame()
    {
        mGame = &mBed.Start();
        mRealArt = mBed.LoadArt() && mBed.LoadFonts();
        mGame->SeedRandomSources(11);
        mScreen.Create(640, 480);
        // The display's screen is opaque, which picks the blits' opaque-destination paths.
        mScreen.ForceTransparencyFlags(false, false);
        // Pictures for Flora's puzzles: every cell coloured.
        Platform::MakeDirectories("images/levels");
        std::vector<uint32_t> aPixels(16 * 16);
        for (int i = 0; i < 256; ++i)
            aPixels[size_t(i)] = 0xFF000000u | uint32_t((i * 37) & 0xFF) << 16 | uint32_t((i * 11) & 0xFF) << 8 | 0x60u;
        std::string anError;
        Platform::WriteArgbPng("images/levels/bench.png", 16, 16, aPixels.data(), &anError);
        for (int i = 0; i < 30; ++i) {
            std::string aPath = "levels/" + JourneyTest::TempleFile(1, i);
            std::string aText = TestSupport::ReadFileText(aPath);
            aText.replace(aText.find("#name#none"), 10, "#name#bench");
            TestSupport::WriteFileText(aPath, aText);
        }
    }
    void DrawFrame()
    {
        Quib::WidgetManager* aManager = mGame->mWidgetManager;
        aManager->mScreenImage = &mScreen;
        aManager->MarkAllDirty();
        aManager->DrawScreen();
        aManager->mScreenImage = nullptr;
    }
    // A player with every temple open but for one puzzle each; the first theCount have never been
    // entered and open with their dust on the next visit, the others have been played in.
    void OpenTemples(int theCount)
    {
        mBed.SolveTutorial();
        for (int t = 1; t <= 8; ++t) {
            int aSize = BenchSizes()[size_t(t - 1)];
            mBed.Solve(t, 0, aSize - 1);
            LevelRecords* aRecords = mBed.Player()->GetLevelRecords(t);
            aRecords->mVisited = t > theCount;
            aRecords->mOpenShown = t > theCount;
        }
    }
};

void IslandMapFrame(benchmark::State& theState)
{
    BenchGame b;
    b.OpenTemples(int(theState.range(0)));
    b.mGame->ShowIslandMap();
    // The dust is thickest just after the blooms have emptied their pools (1.1 seconds in).
    b.mBed.Step(112);
    size_t aParticles = 0;
    for (ParticleEmitter* anEmitter : b.mGame->mIslandMapScreen->mOpeningEffects)
        aParticles += size_t(anEmitter->GetLiveCount());
    for (auto _ : theState) {
        b.DrawFrame();
        benchmark::DoNotOptimize(b.mScreen.GetBits());
    }
    theState.counters["particles"] = double(aParticles);
    theState.counters["gulls"] = double(b.mGame->mIslandMapScreen->mGulls->mGulls.size());
    theState.SetLabel(b.mRealArt ? "game art" : "no art");
}

void IslandMapUpdate(benchmark::State& theState)
{
    BenchGame b;
    b.OpenTemples(int(theState.range(0)));
    for (auto _ : theState) {
        theState.PauseTiming();
        b.mGame->DeleteScreens();
        for (int t = 1; t <= 8; ++t)
            b.mBed.Player()->GetLevelRecords(t)->mOpenShown = t > theState.range(0);
        b.mGame->ShowIslandMap();
        b.mBed.Step(100);
        theState.ResumeTiming();
        // The twenty busiest updates of the opening.
        b.mBed.Step(20);
    }
    theState.counters["per_update_us"] = benchmark::Counter(double(theState.iterations()) * 20.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void TempleScreenFrame(benchmark::State& theState)
{
    BenchGame b;
    b.mBed.SolveTutorial();
    b.mBed.Solve(1, 0, 30);
    b.mBed.EnterLevel(1, 4);
    b.mGame->ShowTempleScreen(true);
    b.mBed.Step(300);
    // The pointer on a solved slot: its light and the selection frame.
    b.mGame->mWidgetManager->MouseMove(231 + 106 + 40, 95 + 106 + 50);
    b.mBed.Step(2);
    // An update between frames (not timed): the god sways, talks and changes its face as it does.
    for (auto _ : theState) {
        theState.PauseTiming();
        b.mBed.Step();
        theState.ResumeTiming();
        b.DrawFrame();
        benchmark::DoNotOptimize(b.mScreen.GetBits());
    }
    theState.SetLabel(b.mRealArt ? "game art" : "no art");
}

void EnterTemple30(benchmark::State& theState)
{
    BenchGame b;
    b.mBed.SolveTutorial();
    b.mBed.Solve(1, 0, 15);
    b.mBed.EnterLevel(1, 0);
    for (auto _ : theState) {
        auto* aScreen = new TempleScreen(b.mGame, nullptr, true);
        benchmark::DoNotOptimize(aScreen->mSlots.data());
        theState.PauseTiming();
        delete aScreen;
        theState.ResumeTiming();
    }
    theState.SetLabel(b.mRealArt ? "game art" : "no art");
}

} // namespace

BENCHMARK(IslandMapFrame)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(IslandMapUpdate)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(TempleScreenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(EnterTemple30)->Unit(benchmark::kMillisecond);
