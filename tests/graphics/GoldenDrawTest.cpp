// Drawing scenes compared pixel for pixel with reference PNGs in tests/graphics/golden/.
// TESSELON_UPDATE_GOLDEN=1 rewrites the references (see tests/support/Golden.h).
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/graphics/BlitFixtures.h"
#include "tests/support/Golden.h"

using namespace Quib;

namespace {

class GoldenDraw : public ::testing::Test {
protected:
    QuibApp mApp;

    ::testing::AssertionResult Matches(const char* theName, MemoryImage& theImage)
    {
        return TestSupport::MatchesGolden(std::string("tests/graphics/golden/") + theName + ".png", theImage.GetBits(),
                                          theImage.mWidth, theImage.mHeight);
    }

    // Images of the application made into the shared checker canvas and soft-disc sprite.
    void Canvas(MemoryImage& theImage, int32_t theWidth, int32_t theHeight)
    {
        TestImages::Paint(&theImage, theWidth, theHeight, BlitFixtures::CheckerAt);
    }
    void Sprite(MemoryImage& theImage)
    {
        TestImages::Paint(&theImage, BlitFixtures::kDiscSize, BlitFixtures::kDiscSize, BlitFixtures::SoftDiscAt);
    }
};

} // namespace

TEST_F(GoldenDraw, Fills)
{
    MemoryImage aCanvas(&mApp);
    Canvas(aCanvas, 48, 32);
    Graphics g(&aCanvas);
    g.SetColor(Color(200, 30, 30));
    g.FillRect(2, 2, 12, 10);
    g.SetColor(Color(30, 60, 220, 128));
    g.FillRect(8, 6, 16, 14);
    g.SetColor(Color(255, 255, 255, 64));
    g.FillRect(20, 2, 10, 28);
    g.SetColor(Color(0, 120, 0, 200));
    g.SetDrawMode(DRAW_ADDITIVE);
    g.FillRect(28, 10, 16, 16);
    g.SetDrawMode(DRAW_NORMAL);
    g.SetColor(Color(255, 200, 0, 0)); // alpha 0: nothing
    g.FillRect(0, 0, 48, 32);
    // A fill on a transparent canvas takes the colour's alpha.
    MemoryImage aClear(&mApp);
    aClear.Create(48, 32);
    Graphics h(&aClear);
    h.SetColor(Color(10, 200, 90, 100));
    h.FillRect(4, 4, 20, 20);
    h.SetColor(Color(250, 100, 0, 180));
    h.FillRect(14, 14, 30, 14);
    aCanvas.Blt(&aClear, 0, 0, Rect(0, 16, 48, 16), Color::White, DRAW_NORMAL);
    EXPECT_TRUE(Matches("fills", aCanvas));
    EXPECT_TRUE(Matches("fills_transparent", aClear));
}

TEST_F(GoldenDraw, LinesAndRects)
{
    MemoryImage aCanvas(&mApp);
    Canvas(aCanvas, 40, 40);
    Graphics g(&aCanvas);
    g.SetColor(Color(255, 255, 0));
    g.DrawRect(2, 2, 10, 6);
    g.SetColor(Color(0, 255, 255, 128));
    g.DrawRect(30, 30, 15, 15); // partly outside: four clipped fills
    g.SetColor(Color(255, 0, 255));
    g.DrawLine(0, 39, 39, 12);
    g.DrawLine(20, 0, 24, 39);
    g.SetColor(Color(255, 255, 255, 100));
    g.DrawLine(-10, 20, 50, 20);
    g.SetColor(Color(0, 0, 200));
    g.SetDrawMode(DRAW_ADDITIVE);
    g.DrawLine(5, 35, 35, 5);
    g.DrawRect(14, 14, 8, 8);
    EXPECT_TRUE(Matches("lines_rects", aCanvas));
}

TEST_F(GoldenDraw, Blits)
{
    MemoryImage aSprite(&mApp);
    Sprite(aSprite);
    MemoryImage aPalette(&mApp);
    Sprite(aPalette);
    std::vector<uint32_t> aFew(144);
    for (int i = 0; i < 144; ++i)
        aFew[i] = aSprite.GetBits()[i] & 0xC0E0E0E0; // few enough distinct values for a palette
    aPalette.SetBits(aFew.data(), 12, 12);
    ASSERT_TRUE(aPalette.ConvertToPalette());

    MemoryImage aCanvas(&mApp);
    Canvas(aCanvas, 64, 32);
    Graphics g(&aCanvas);
    g.DrawImage(&aSprite, 1, 1);   // path A: opaque canvas
    g.DrawImage(&aPalette, 14, 1); // palette source
    g.SetColor(Color(255, 128, 64, 160));
    g.SetColorizeImages(true);
    g.DrawImage(&aSprite, 27, 1); // tinted
    g.SetColorizeImages(false);
    g.SetDrawMode(DRAW_ADDITIVE);
    g.DrawImage(&aSprite, 40, 1);
    g.DrawImage(&aSprite, 46, 4); // overlapping additive draws saturate
    g.SetColorizeImages(true);
    g.DrawImage(&aSprite, 1, 17); // additive tinted
    g.SetDrawMode(DRAW_NORMAL);
    // Path B: onto a canvas with transparent pixels, then composed onto the opaque one.
    MemoryImage aLayer(&mApp);
    aLayer.Create(24, 14);
    Graphics h(&aLayer);
    h.DrawImage(&aSprite, 0, 0);
    h.DrawImage(&aSprite, 8, 2);
    g.SetColorizeImages(false);
    g.DrawImage(&aLayer, 16, 16);
    EXPECT_TRUE(Matches("blits", aCanvas));
    EXPECT_TRUE(Matches("blits_layer", aLayer));
}

TEST_F(GoldenDraw, NinePartBox)
{
    // A 9x9 frame: dark corners, lighter edges, a translucent middle with a dot.
    std::vector<uint32_t> aFrame(81);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool anEdgeX = x < 3 || x >= 6, anEdgeY = y < 3 || y >= 6;
            uint32_t p = anEdgeX && anEdgeY ? 0xFF202080 : (anEdgeX || anEdgeY) ? 0xFF6060E0 : 0x80FFFFFF;
            if (x == 4 && y == 4)
                p = 0xFFFF0000;
            if ((x == 0 || y == 0) && p == 0xFF202080)
                p = 0xFFFFFF00;
            aFrame[y * 9 + x] = p;
        }
    MemoryImage aSource(&mApp);
    aSource.SetBits(aFrame.data(), 9, 9);
    MemoryImage aCanvas(&mApp);
    Canvas(aCanvas, 48, 40);
    Graphics g(&aCanvas);
    g.DrawImageBox(Rect(1, 1, 20, 12), &aSource);
    g.DrawImageBox(Rect(24, 1, 22, 30), &aSource);
    g.DrawImageBox(Rect(6, 3, 3, 3), Rect(1, 16, 14, 14), &aSource); // the middle of the source only
    g.DrawImageBox(Rect(40, 34, 20, 20), &aSource);                  // cut by the canvas edge
    EXPECT_TRUE(Matches("nine_part_box", aCanvas));
}

TEST_F(GoldenDraw, ClippingAndTranslation)
{
    MemoryImage aSprite(&mApp);
    Sprite(aSprite);
    MemoryImage aCanvas(&mApp);
    Canvas(aCanvas, 40, 40);
    Graphics g(&aCanvas);
    g.SetColor(Color(40, 40, 40));
    g.FillRect(8, 8, 24, 24);
    Graphics aClipped(g);
    aClipped.Translate(8, 8);
    aClipped.ClipRect(0, 0, 24, 24);
    aClipped.mTransX += 0.75f; // truncated toward zero: no visible shift
    aClipped.DrawImage(&aSprite, -6, -6);
    aClipped.DrawImage(&aSprite, 18, 4);
    aClipped.DrawImage(&aSprite, 4, 18, Rect(0, 0, 12, 8));
    aClipped.SetColor(Color(255, 0, 0));
    aClipped.DrawRect(10, 10, 20, 3);
    aClipped.DrawLine(-5, 23, 30, 23);
    aClipped.SetColor(Color(0, 255, 0, 128));
    aClipped.FillRect(-4, 12, 8, 30);
    // The caller's context is untouched by the copy.
    g.SetColor(Color(255, 255, 255));
    g.DrawRect(0, 0, 39, 39);
    EXPECT_TRUE(Matches("clip_translate", aCanvas));
}

TEST_F(GoldenDraw, SubPixelRotatedAndStretchedThroughTheContext)
{
    // The context's float, rotated and stretched calls end to end: translation, clip, tint and mode
    // reach the memory image's own loops.
    MemoryImage aSprite(&mApp);
    Sprite(aSprite);
    MemoryImage aCanvas(&mApp);
    Canvas(aCanvas, 64, 48);
    Graphics g(&aCanvas);
    g.Translate(2, 2);
    g.ClipRect(0, 0, 58, 42);
    g.DrawImageF(&aSprite, 0.5f, 0.25f);
    g.DrawImageRotated(&aSprite, 14, 0, 0.6);
    g.DrawImageRotatedF(&aSprite, 28.5f, 2.0f, -1.2, 0, 0, nullptr);
    g.SetColor(Color(255, 160, 40, 200));
    g.SetColorizeImages(true);
    g.DrawImageRotated(&aSprite, 44, 0, 2.0);
    g.SetColorizeImages(false);
    g.DrawImageStretched(&aSprite, Rect(0, 16, 24, 16), Rect(0, 0, 12, 12));
    g.SetFastStretch(true);
    g.DrawImageStretched(&aSprite, Rect(24, 16, 18, 24), Rect(2, 2, 8, 8));
    g.SetDrawMode(DRAW_ADDITIVE);
    g.DrawImageF(&aSprite, 50.75f, 30.5f); // cut by the clip
    g.DrawImageStretched(&aSprite, Rect(40, 14, 30, 10), Rect(0, 0, 12, 12));
    EXPECT_TRUE(Matches("context_float_rotated_stretched", aCanvas));
}
