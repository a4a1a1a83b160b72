// The surface benchmark: fills, blits and rotated blits of the surface loops on a 640x480 frame of
// the headless display, in 5-6-5 and 8-8-8, and one software-cursor move (pixels per second,
// cursor moves per second).
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "platform/HeadlessVideo.h"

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

void Fill(benchmark::State& theState, int32_t theBits, int32_t theAlpha)
{
    Frame aFrame(theBits);
    Graphics g(aFrame.Screen());
    g.SetColor(Color(200, 100, 50, theAlpha));
    for (auto _ : theState)
        g.FillRect(0, 0, kW, kH);
    theState.SetItemsProcessed(theState.iterations() * kW * kH);
}

void Blit(benchmark::State& theState, int32_t theBits, bool theTranslucent, int32_t theMode)
{
    Frame aFrame(theBits);
    MemoryImage aSource(nullptr);
    const std::vector<uint32_t> aPixels = Picture(kW, kH, theTranslucent);
    aSource.SetBits(aPixels.data(), kW, kH);
    Graphics g(aFrame.Screen());
    g.SetDrawMode(theMode);
    g.DrawImage(&aSource, 0, 0); // builds the source's caches
    for (auto _ : theState)
        g.DrawImage(&aSource, 0, 0);
    theState.SetItemsProcessed(theState.iterations() * kW * kH);
}

// A 320x240 picture turned by 0.3 radians about its centre onto the middle of the frame; counted
// as the picture's pixels.
void Rotated(benchmark::State& theState, int32_t theBits, bool theTranslucent, int32_t theMode)
{
    Frame aFrame(theBits);
    MemoryImage aSource(nullptr);
    const std::vector<uint32_t> aPixels = Picture(kW / 2, kH / 2, theTranslucent);
    aSource.SetBits(aPixels.data(), kW / 2, kH / 2);
    Graphics g(aFrame.Screen());
    g.SetDrawMode(theMode);
    for (auto _ : theState)
        g.DrawImageRotatedF(&aSource, kW / 4, kH / 4, 0.3);
    theState.SetItemsProcessed(theState.iterations() * (kW / 2) * (kH / 2));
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

BENCHMARK_CAPTURE(Fill, opaque_16, 16, 255);
BENCHMARK_CAPTURE(Fill, opaque_32, 32, 255);
BENCHMARK_CAPTURE(Fill, translucent_16, 16, 128);
BENCHMARK_CAPTURE(Fill, translucent_32, 32, 128);
BENCHMARK_CAPTURE(Blit, opaque_16, 16, false, DRAW_NORMAL);
BENCHMARK_CAPTURE(Blit, opaque_32, 32, false, DRAW_NORMAL);
BENCHMARK_CAPTURE(Blit, translucent_16, 16, true, DRAW_NORMAL);
BENCHMARK_CAPTURE(Blit, translucent_32, 32, true, DRAW_NORMAL);
BENCHMARK_CAPTURE(Blit, additive_32, 32, true, DRAW_ADDITIVE);
BENCHMARK_CAPTURE(Rotated, opaque_16, 16, false, DRAW_NORMAL);
BENCHMARK_CAPTURE(Rotated, translucent_32, 32, true, DRAW_NORMAL);
BENCHMARK_CAPTURE(Rotated, additive_32, 32, true, DRAW_ADDITIVE);
BENCHMARK(CursorMove);

} // namespace

BENCHMARK_MAIN();
