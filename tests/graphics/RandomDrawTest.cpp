// Many random draws through Graphics onto small memory images: nothing may be written outside an
// image (the guard word after the pixels stays) and nothing may crash. Run under the sanitizers in
// CI. The seeds are fixed so runs repeat; TESSELON_SEED=<n> runs another one (printed).
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/TestSupport.h"

using namespace Quib;

namespace {

// All choices come from one generator, so adding, removing or moving a call changes everything
// drawn after it. A seed repeats a run within one build; another standard library or compiler may
// map it to other draws.
class Draws {
public:
    explicit Draws(uint32_t theSeed) : mRandom(theSeed) { }

    // Both ends are included, and theLow must not exceed theHigh.
    int32_t Int(int32_t theLow, int32_t theHigh)
    {
        return std::uniform_int_distribution<int32_t>(theLow, theHigh)(mRandom);
    }
    // Mostly small numbers near the images, now and then far off or extreme.
    int32_t Coord()
    {
        switch (Int(0, 9)) {
        case 0:
            return Int(-100000, 100000);
        case 1:
            // Half the limits are extreme, yet the sum or difference of two such values still fits
            // in 32 bits: 1073741823 + 1073741824 = 2147483647.
            return Int(0, 1) ? INT32_MAX / 2 : INT32_MIN / 2;
        default:
            return Int(-12, 40);
        }
    }
    // Red and alpha may fall outside 0 to 255 on either side; half of the colours are fully
    // opaque.
    Color AnyColor() { return Color(Int(-20, 300), Int(0, 255), Int(0, 255), Int(0, 1) ? 255 : Int(-5, 260)); }
    // Width and height may be zero or negative, so empty and inverted rectangles occur too.
    Rect AnyRect() { return Rect(Coord(), Coord(), Int(-3, 40), Int(-3, 40)); }

    std::mt19937 mRandom;
};

void Fill(MemoryImage& theImage, Draws& theDraws, int32_t theWidth, int32_t theHeight)
{
    std::vector<uint32_t> aPixels(size_t(theWidth) * theHeight);
    for (uint32_t& p : aPixels) {
        // About a quarter of the pixels are zero, a quarter opaque and half translucent with alpha
        // 1 to 254, so runs of all three alpha classes occur.
        const int aKind = theDraws.Int(0, 3);
        const uint32_t aColour = uint32_t(theDraws.Int(0, 0xFFFFFF));
        p = aKind == 0 ? 0 : aKind == 1 ? 0xFF000000u | aColour : (uint32_t(theDraws.Int(1, 254)) << 24) | aColour;
    }
    theImage.SetBits(aPixels.data(), theWidth, theHeight);
}

} // namespace

static void RunDraws(uint32_t theSeed)
{
    SCOPED_TRACE("seed " + std::to_string(theSeed));
    Draws d(theSeed);
    QuibApp anApp;
    for (int aRound = 0; aRound < 60; ++aRound) {
        MemoryImage aDest(&anApp), aSource(&anApp);
        Fill(aDest, d, d.Int(1, 33), d.Int(1, 33));
        Fill(aSource, d, d.Int(1, 17), d.Int(1, 17));
        // The result can be ignored: a source has up to 17 * 17 = 289 pixels and may hold more
        // than 256 colours, in which case it just stays unconverted.
        if (d.Int(0, 3) == 0)
            aSource.ConvertToPalette();
        if (d.Int(0, 4) == 0)
            aDest.Create(aDest.mWidth, aDest.mHeight); // pixels made on demand, flags pessimistic
        // One Graphics serves all 40 steps, so the state set by earlier steps carries over into
        // later draws.
        Graphics g(&aDest);
        for (int aStep = 0; aStep < 40; ++aStep) {
            g.SetColor(d.AnyColor());
            // One step in six picks from -1 to 3, which takes in values other than the usual 0 and
            // 1.
            g.SetDrawMode(d.Int(0, 5) == 0 ? d.Int(-1, 3) : d.Int(0, 1));
            g.SetColorizeImages(d.Int(0, 1) == 1);
            g.SetFastStretch(d.Int(0, 1) == 1);
            switch (d.Int(0, 12)) {
            case 0:
                g.Translate(d.Int(-8, 8), d.Int(-8, 8));
                break;
            case 1:
                g.ClipRect(d.AnyRect());
                break;
            case 2:
                g.FillRect(d.AnyRect());
                break;
            case 3:
                g.DrawRect(d.Coord(), d.Coord(), d.Int(-2, 40), d.Int(-2, 40));
                break;
            case 4:
                g.DrawLine(d.Coord(), d.Coord(), d.Coord(), d.Coord());
                break;
            case 5:
                g.DrawImage(&aSource, d.Coord(), d.Coord());
                break;
            case 6:
                g.DrawImage(&aSource, d.Coord(), d.Coord(), d.AnyRect());
                break;
            case 7:
                // The offsets give positions between pixels. At the extreme coordinates a float
                // has no room for the fraction and it rounds away.
                g.DrawImageF(&aSource, float(d.Coord()) + 0.37f, float(d.Coord()) - 0.61f);
                break;
            case 8:
                g.DrawImageBox(d.AnyRect(), &aSource);
                break;
            case 9:
                g.DrawImageBox(d.AnyRect(), d.AnyRect(), &aSource);
                break;
            case 10:
                g.DrawImageRotated(&aSource, d.Coord(), d.Coord(), d.Int(-700, 700) / 100.0);
                break;
            case 11:
                g.DrawImageStretched(&aSource, d.AnyRect(), d.AnyRect());
                break;
            default: {
                Graphics aCopy(g);
                aCopy.ClipRect(d.AnyRect());
                // Source and target share pixels, so a draw may read what it has just written. The
                // resulting picture is not checked, only the bounds.
                aCopy.DrawImage(&aDest, d.Coord(), d.Coord()); // onto itself
            }
            }
            // Fetched anew after each step, because the buffer may only now have been made. The
            // guard shows writes just past the last pixel; stray writes elsewhere are left to the
            // sanitizers.
            const uint32_t* aBits = aDest.GetBits();
            ASSERT_EQ(aBits[size_t(aDest.mWidth) * aDest.mHeight], kMemoryImageGuard) << "round " << aRound;
        }
    }
}

TEST(RandomDraws, StayInsideTheImages)
{
    // A given seed replaces the fixed ones, so a failing run can be repeated alone.
    if (TestSupport::SeedGiven()) {
        RunDraws(uint32_t(TestSupport::Seed("RandomDraws", std::nullopt)));
        return;
    }
    // A failed ASSERT leaves only the current RunDraws, so the remaining seeds still run.
    for (uint32_t aSeed = 1; aSeed <= 6; ++aSeed)
        RunDraws(aSeed);
}
