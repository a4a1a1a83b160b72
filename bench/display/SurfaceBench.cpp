// The surface benchmark: fills, blits and rotated blits of the surface loops on a 640x480 frame of
// the headless display in 8-8-8 (32 bits) and 5-6-5 (16 bits), side by side with the same
// operation of the memory-image loops on a 640x480 picture, and one software-cursor move. Ends
// with a table of Mpixel/s and the ratio of each surface loop to the memory loop (1 or more: the
// surface is as fast). The three targets of an operation are timed interleaved, round after round
// (see RateTable.h: --rounds=N, --batch-ms=M, --ops=TEXT, --columns=TEXT); the cursor move runs first, through
// Google Benchmark (its flags apply to it).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/BenchRun.h"
#include "bench/support/RateTable.h"
#include "framework/app/QuibApp.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/headless/HeadlessVideo.h"

namespace {

using namespace Quib;

constexpr int kW = 640;
constexpr int kH = 480;

// A display whose frame has the asked depth: full screen at 16 bits, windowed (32) otherwise.
struct Frame {
    Platform::HeadlessDisplay mPlatform;
    std::unique_ptr<DDInterface> mDD = std::make_unique<DDInterface>(nullptr);
    explicit Frame(int32_t theBits) { mDD->Init(&mPlatform, theBits != 16, kW, kH, theBits); }
    ~Frame() { mDD.reset(); }
    DDImage* Screen() { return mDD->GetScreenImage(); }
};

std::vector<uint32_t> Picture(int32_t theWidth, int32_t theHeight, bool theTranslucent)
{
    std::vector<uint32_t> aPixels(size_t(theWidth) * size_t(theHeight));
    for (int32_t y = 0; y < theHeight; ++y)
        for (int32_t x = 0; x < theWidth; ++x) {
            const uint32_t a = theTranslucent ? 1 + uint32_t(x + y) % 254 : 255;
            aPixels[size_t(y) * theWidth + x] = a << 24 | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x80;
        }
    return aPixels;
}

// The operations, in table order; each is one call on a drawing context.
struct Operation {
    const char* mName;
    int64_t mPixels;
    void (*mDraw)(Graphics& g, MemoryImage& theOpaque, MemoryImage& theTranslucent, MemoryImage& theSmall);
};

const Operation kOps[] = {
    {"opaque fill", int64_t(kW) * kH,
     [](Graphics& g, MemoryImage&, MemoryImage&, MemoryImage&) {
         g.SetColor(Color(200, 100, 50));
         g.FillRect(0, 0, kW, kH);
     }},
    {"alpha fill", int64_t(kW) * kH,
     [](Graphics& g, MemoryImage&, MemoryImage&, MemoryImage&) {
         g.SetColor(Color(200, 100, 50, 128));
         g.FillRect(0, 0, kW, kH);
     }},
    {"additive fill", int64_t(kW) * kH,
     [](Graphics& g, MemoryImage&, MemoryImage&, MemoryImage&) {
         Graphics a(g);
         a.SetDrawMode(DRAW_ADDITIVE);
         a.SetColor(Color(20, 10, 5));
         a.FillRect(0, 0, kW, kH);
     }},
    {"opaque blit", int64_t(kW) * kH,
     [](Graphics& g, MemoryImage& theOpaque, MemoryImage&, MemoryImage&) { g.DrawImage(&theOpaque, 0, 0); }},
    {"alpha blit", int64_t(kW) * kH,
     [](Graphics& g, MemoryImage&, MemoryImage& theTranslucent, MemoryImage&) { g.DrawImage(&theTranslucent, 0, 0); }},
    {"additive blit", int64_t(kW) * kH,
     [](Graphics& g, MemoryImage&, MemoryImage& theTranslucent, MemoryImage&) {
         Graphics a(g);
         a.SetDrawMode(DRAW_ADDITIVE);
         a.DrawImage(&theTranslucent, 0, 0);
     }},
    {"tinted blit", int64_t(kW) * kH,
     [](Graphics& g, MemoryImage&, MemoryImage& theTranslucent, MemoryImage&) {
         Graphics a(g);
         a.SetColorizeImages(true);
         a.SetColor(Color(255, 200, 150, 200));
         a.DrawImage(&theTranslucent, 0, 0);
     }},
    // A 320x240 picture turned by 0.3 radians about its centre; counted as the picture's pixels.
    {"rotated blit", int64_t(kW / 2) * (kH / 2),
     [](Graphics& g, MemoryImage&, MemoryImage&, MemoryImage& theSmall) {
         g.DrawImageRotatedF(&theSmall, kW / 4, kH / 4, 0.3);
     }},
};

const char* const kTargets[] = {"memory", "surface 32", "surface 16"};

// What every run draws with: the sources, the memory destination, the two frames.
struct Bench {
    QuibApp mApp;
    MemoryImage mOpaque{&mApp}, mTranslucent{&mApp}, mSmall{&mApp}, mMemory{&mApp};
    Frame mFrame32{32}, mFrame16{16};

    Bench()
    {
        const std::vector<uint32_t> anOpaque = Picture(kW, kH, false), aTranslucent = Picture(kW, kH, true),
                                    aSmall = Picture(kW / 2, kH / 2, true);
        mOpaque.SetBits(anOpaque.data(), kW, kH);
        mTranslucent.SetBits(aTranslucent.data(), kW, kH);
        mSmall.SetBits(aSmall.data(), kW / 2, kH / 2);
        // The memory destination is opaque, as the frame is.
        mMemory.SetBits(anOpaque.data(), kW, kH);
    }
    Image* Target(const std::string& theTarget)
    {
        if (theTarget == "memory")
            return &mMemory;
        return theTarget == "surface 32" ? static_cast<Image*>(mFrame32.Screen()) : mFrame16.Screen();
    }
};

// The table of Mpixel/s by operation and target.
void PrintTable(const BenchSupport::RateTable& theRates)
{
    std::printf("\n%s\n", theRates.Conditions().c_str());
    std::printf("%-18s %10s %11s %11s   %13s %13s\n", "Mpixel/s (median)", "memory", "surface 32", "surface 16",
                "32 / memory", "16 / memory");
    for (const Operation& anOp : kOps) {
        auto aCell = [&](const char* theTarget) { return theRates.Rate(anOp.mName, theTarget, 0); };
        auto aRatio = [&](const char* theTarget) { return theRates.Ratio(anOp.mName, theTarget, "memory"); };
        std::printf("%-18s %10s %11s %11s   %13s %13s\n", anOp.mName, aCell("memory").c_str(),
                    aCell("surface 32").c_str(), aCell("surface 16").c_str(), aRatio("surface 32").c_str(),
                    aRatio("surface 16").c_str());
    }
    std::printf("(ratios: median of the rounds, lowest round in brackets; 1 or more: the surface loop is as fast\n"
                " as the memory loop)\n");
}

void CursorMove(benchmark::State& theState)
{
    Frame aFrame(32);
    DDImage aCursor(aFrame.mDD.get());
    const std::vector<uint32_t> aPixels = Picture(32, 32, true);
    aCursor.SetBits(aPixels.data(), 32, 32);
    aFrame.mDD->SetCursorImage(&aCursor);
    int32_t i = 0;
    for (auto _ : theState) {
        ++i;
        aFrame.mDD->SetCursorPos(100 + (i % 2) * 3, 100 + (i % 2) * 2);
    }
    aFrame.mDD->SetCursorImage(nullptr);
}
BENCHMARK(CursorMove);

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::RateTable aTable(argc, argv);
    const int aStatus = BenchSupport::RunBenchmarks(argc, argv);
    if (aStatus != 0)
        return aStatus;

    Bench aBench;
    std::vector<std::unique_ptr<Graphics>> aContexts;
    for (const Operation& anOp : kOps) {
        for (const char* aTarget : kTargets) {
            aContexts.push_back(std::make_unique<Graphics>(aBench.Target(aTarget)));
            Graphics* g = aContexts.back().get();
            aTable.Add(anOp.mName, aTarget, anOp.mPixels,
                       [&aBench, anOp, g] { anOp.mDraw(*g, aBench.mOpaque, aBench.mTranslucent, aBench.mSmall); });
        }
    }
    aTable.Run();
    PrintTable(aTable);
    return 0;
}
