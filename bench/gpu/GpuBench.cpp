// The frame cost of a busy scene, software path against 3D path, on this machine's SDL renderer:
// a backdrop, 150 turned sprites with soft edges and 100 turned additive glows, drawn into the
// screen image, presented (Redraw) and shown in the window at 640 x 480: a frame costs its drawing
// and everything until the window has it. Prints the milliseconds per frame of each, their ratio
// (software / 3D: above 1, the 3D path is faster) and the bytes the 3D path read back from the
// device per frame shown.
//
// It needs a window: run it on a desktop, or under xvfb-run (there with Mesa's software OpenGL,
// where the graphics card's work is done by the processor and the ratio may fall below 1):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/bench_gpu
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/BenchRun.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "platform/sdl/SdlBackEnds.h"
#include "tests/support/TestImages.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kSprites = 150;
constexpr int32_t kGlows = 100;

std::vector<uint32_t> Backdrop()
{
    std::vector<uint32_t> aPixels(size_t(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            aPixels[size_t(y) * kWidth + x] = 0xFF000000 | uint32_t((x * 255 / kWidth) << 16) |
                                              uint32_t((y * 255 / kHeight) << 8) | uint32_t((x ^ y) & 0x3F);
    return aPixels;
}

std::vector<uint32_t> Disc(int32_t theSize, uint32_t theColor, bool theSoft)
{
    std::vector<uint32_t> aPixels(size_t(theSize) * theSize);
    const double c = (theSize - 1) / 2.0;
    for (int32_t y = 0; y < theSize; ++y)
        for (int32_t x = 0; x < theSize; ++x) {
            const double d = std::min(1.0, std::hypot(x - c, y - c) / c);
            const int a = theSoft ? int((1.0 - d) * (1.0 - d) * 255) : d < 0.8 ? 255 : int((1.0 - d) * 5 * 255);
            aPixels[size_t(y) * theSize + x] = a <= 0 ? 0 : (uint32_t(a) << 24) | (theColor & 0xFFFFFF);
        }
    return aPixels;
}

struct Scene {
    std::unique_ptr<Quib::DDImage> mBackdrop, mSprite, mGlow;
    int32_t mFrame = 0;

    explicit Scene(Quib::DDInterface* theDD)
    {
        auto aMake = [theDD](const std::vector<uint32_t>& thePixels, int32_t theSize, int32_t theHeight) {
            return TestImages::ImageOf<Quib::DDImage>(theDD, thePixels, theSize, theHeight);
        };
        mBackdrop = aMake(Backdrop(), kWidth, kHeight);
        mSprite = aMake(Disc(48, 0xE0A040, false), 48, 48);
        mGlow = aMake(Disc(64, 0x60C0FF, true), 64, 64);
    }

    void Draw(Quib::Graphics& g)
    {
        ++mFrame;
        g.SetDrawMode(Quib::DRAW_NORMAL);
        g.DrawImage(mBackdrop.get(), 0, 0);
        for (int32_t i = 0; i < kSprites; ++i)
            g.DrawImageRotated(mSprite.get(), (i * 53) % (kWidth - 48), (i * 37) % (kHeight - 48), 0.05 * (i + mFrame));
        g.SetDrawMode(Quib::DRAW_ADDITIVE);
        for (int32_t i = 0; i < kGlows; ++i)
            g.DrawImageRotated(mGlow.get(), (i * 71) % (kWidth - 64), (i * 29) % (kHeight - 64), -0.03 * (i + mFrame));
    }
};

Platform::SdlWindowSystem* gSystem = nullptr;
std::map<std::string, double> gMilliseconds;
double gReadBackPerFrame = -1.0; // bytes read back from the device per 3D frame; < 0: not measured

void FrameBench(benchmark::State& theState, bool the3D)
{
    Quib::DDInterface aDD(nullptr);
    aDD.mIs3D = the3D;
    if (aDD.Init(&gSystem->GetDisplay(), true, kWidth, kHeight, 32) != Quib::RESULT_OK) {
        theState.SkipWithError(("set-up failed: " + aDD.mErrorString).c_str());
        return;
    }
    Scene aScene(&aDD);
    Platform::Display& aDisplay = gSystem->GetDisplay();
    const uint64_t aReadBefore = aDD.mD3DInterface->mBytesReadBack;
    for (auto _ : theState) {
        Quib::Graphics g(aDD.GetScreenImage());
        aScene.Draw(g);
        if (!aDD.Redraw(nullptr) || bool(aDD.mIs3D) != the3D || !aDisplay.Present(true)) {
            theState.SkipWithError("the frame could not be presented");
            return;
        }
    }
    const double aPerFrame =
        double(aDD.mD3DInterface->mBytesReadBack - aReadBefore) / double(std::max<int64_t>(theState.iterations(), 1));
    theState.counters["read_back_bytes"] = aPerFrame;
    if (the3D)
        gReadBackPerFrame = std::max(gReadBackPerFrame, aPerFrame);
}

class RatioReporter : public BenchSupport::FailureNotingReporter {
public:
    void ReportRuns(const std::vector<Run>& theRuns) override
    {
        FailureNotingReporter::ReportRuns(theRuns);
        for (const Run& aRun : theRuns)
            if (!aRun.error_occurred && aRun.iterations > 0)
                gMilliseconds[aRun.benchmark_name()] = aRun.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char** argv)
{
    gSystem = new Platform::SdlWindowSystem();
    std::string anError;
    Platform::WindowRequest aRequest;
    aRequest.mTitle = "3D bench";
    if (!gSystem->Initialize(&anError) || !gSystem->OpenWindow(aRequest, nullptr, &anError)) {
        // No row can run: a failure, as a row that fails is.
        std::fprintf(stderr, "bench_gpu: no window (%s); run it on a desktop or under xvfb-run\n", anError.c_str());
        delete gSystem;
        return 1;
    }
    std::string aReason;
    Platform::Device3D* aDevice = gSystem->GetDisplay().GetDevice3D(&aReason);
    std::printf("3D device: %s\n", aDevice != nullptr ? aDevice->Info().mDescription.c_str() : aReason.c_str());
    benchmark::RegisterBenchmark("frame/software", [](benchmark::State& s) { FrameBench(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("frame/3D", [](benchmark::State& s) { FrameBench(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    RatioReporter aReporter;
    const int aStatus = BenchSupport::RunBenchmarks(argc, argv, &aReporter);
    // The median of repetitions where there are some (--benchmark_repetitions), else the one run.
    auto aFind = [](const std::string& theName) {
        auto anIt = gMilliseconds.find(theName + "_median");
        return anIt != gMilliseconds.end() ? anIt : gMilliseconds.find(theName);
    };
    auto aSoftware = aFind("frame/software/real_time");
    auto a3D = aFind("frame/3D/real_time");
    if (aSoftware != gMilliseconds.end() && a3D != gMilliseconds.end() && a3D->second > 0)
        std::printf("\nframe cost: software %.2f ms, 3D %.2f ms; software / 3D = %.2f\n", aSoftware->second,
                    a3D->second, aSoftware->second / a3D->second);
    if (gReadBackPerFrame >= 0)
        std::printf("read back from the device per 3D frame: %.0f bytes\n", gReadBackPerFrame);
    delete gSystem;
    return aStatus;
}
