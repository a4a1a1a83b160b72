// Surface pixel loops: exact values of fills, lines and blits, and one golden scene per surface
// format (5-6-5, 5-5-5, 8-8-8), compared as ARGB read back from the surface.
// TESSELON_UPDATE_GOLDEN=1 rewrites the references (see tests/support/Golden.h).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "tests/graphics/BlitFixtures.h"
#include "tests/graphics/DisplayTestSupport.h"
#include "tests/support/Golden.h"

using namespace Quib;
using BlitFixtures::CheckerAt;
using BlitFixtures::kDiscSize;
using BlitFixtures::PixelsOf;
using BlitFixtures::SoftDiscAt;
using DisplayTest::FormatCase;
using DisplayTest::FormatDisplay;
using DisplayTest::kFormats;
using DisplayTest::SurfaceImage;
using DisplayTest::SurfaceValue;

namespace {

// Checks the pixel loops that write to a surface by drawing small pictures and reading back what
// the surface then holds. One parameterised test draws a whole scene for each surface format and
// compares it with a stored picture; the others draw one or a few things and compare surface words
// with a table or with values worked out in the test. They share one order of steps: a display of
// the wanted format, a canvas made on that display, the sources, the drawing, and then the
// reading, through SurfaceValue or GetBits. Each test builds its own display and images, so none
// depends on what another has drawn.
class SurfaceLoopFormat : public ::testing::TestWithParam<FormatCase> { };

// An opaque 8x6 picture with a transparent corner (colour-keyed when it has a surface).
std::vector<uint32_t> Tile()
{
    // Rows of 8 words, one after the other, so pixel (x, y) is at y * 8 + x and 6 rows fill the
    // 48.
    std::vector<uint32_t> aPixels(48);
    // The largest red is 7 * 30 = 210 and the largest green 5 * 40 = 200, so neither channel
    // carries into the next one. Only the 2x2 corner has alpha 0; the other 44 pixels are opaque,
    // and blue is 0x50 in each of them.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            aPixels[y * 8 + x] =
                (x < 2 && y < 2) ? 0 : 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 40) << 8 | 0x50;
    return aPixels;
}

} // namespace

// The steps share one canvas and one Graphics, so mode, colour, tint and stretch settings carry
// over from one draw to the next. Moving or dropping a setter changes the draws after it, and with
// them the picture that the stored reference must match.
TEST_P(SurfaceLoopFormat, SceneMatchesGolden)
{
    // Declared before the images made on it, so it is destroyed after them.
    FormatDisplay aDisplay(GetParam().mFormat);
    // The checker background gives blends and additive draws different values beneath them; on a
    // plain black canvas many errors in the destination part would not show.
    auto aCanvas = SurfaceImage(aDisplay.mDD, PixelsOf(*TestImages::Painted(64, 48, CheckerAt)), 64, 48);
    // Without a surface the draws below would test other loops than the ones meant here, so the
    // test stops at once.
    ASSERT_NE(aCanvas->mSurface, nullptr);

    MemoryImage aSprite(nullptr);
    TestImages::Paint(&aSprite, kDiscSize, kDiscSize, SoftDiscAt);
    const std::vector<uint32_t> aTilePixels = Tile();
    // The same 48 pixels are made twice, once as an image with a surface and once as memory only,
    // because the two take different ways onto the canvas when they are drawn below.
    auto aTile = SurfaceImage(aDisplay.mDD, aTilePixels, 8, 6);
    MemoryImage aMemoryTile(nullptr);
    aMemoryTile.SetBits(aTilePixels.data(), 8, 6);

    Graphics g(aCanvas.get());
    g.SetColor(Color(200, 30, 30));
    g.FillRect(2, 2, 10, 6);
    g.SetColor(Color(30, 200, 90, 128));
    // Covers columns 6 to 15 and rows 4 to 11, so it blends over the red rectangle (columns 2 to
    // 11, rows 2 to 7) as well as over the bare checker.
    g.FillRect(6, 4, 10, 8);
    g.SetDrawMode(DRAW_ADDITIVE);
    g.SetColor(Color(60, 60, 200));
    // Starts at column 12, inside the translucent rectangle, so the additive fill also lands on
    // words that were already blended.
    g.FillRect(12, 2, 8, 8);
    // Still in additive mode; the two lines after it run in normal mode, one translucent and one
    // opaque, so both line blends and both directions of slope are in the picture.
    g.DrawLine(0, 47, 40, 20);
    g.SetDrawMode(DRAW_NORMAL);
    g.SetColor(Color(255, 255, 0, 160));
    g.DrawLine(0, 20, 63, 30);
    g.SetColor(Color(10, 10, 10));
    g.DrawLine(30, 0, 36, 40);

    g.DrawImage(&aSprite, 22, 2);
    g.DrawImage(aTile.get(), 36, 2);  // surface copy with the colour key
    g.DrawImage(&aMemoryTile, 46, 2); // native copy skipping transparent words
    // From here the current colour is a tint for images. The colour set for the last line, (10,
    // 10, 10), had no part in the three image draws above, since colouring was not on.
    g.SetColorizeImages(true);
    g.SetColor(Color(255, 128, 64, 200));
    g.DrawImage(&aSprite, 2, 14);
    g.SetDrawMode(DRAW_ADDITIVE);
    g.DrawImage(&aSprite, 14, 14);
    g.SetColorizeImages(false);
    g.DrawImage(&aSprite, 26, 14);
    g.SetDrawMode(DRAW_NORMAL);
    // Called on the image itself, so tint and mode come from the arguments and not from the
    // Graphics. That is why the next call can add while g is in normal mode.
    g.mDestImage->BltMirror(&aSprite, 38, 14, Rect(0, 0, 12, 12), Color::White, DRAW_NORMAL);
    g.mDestImage->BltMirror(&aSprite, 50, 14, Rect(0, 0, 12, 12), Color(255, 255, 255, 128), DRAW_ADDITIVE);

    // Selects the unfiltered stretch for the draws that follow, until it is switched off again.
    // The three draws enlarge the sprite, shrink it in width while enlarging it in height, and
    // stretch only its inner 8x8 part under a tint.
    g.SetFastStretch(true);
    g.DrawImageStretched(&aSprite, Rect(2, 28, 18, 18), Rect(0, 0, 12, 12));
    g.SetDrawMode(DRAW_ADDITIVE);
    g.DrawImageStretched(&aSprite, Rect(20, 30, 8, 16), Rect(0, 0, 12, 12));
    g.SetDrawMode(DRAW_NORMAL);
    g.SetColorizeImages(true);
    g.SetColor(Color(128, 255, 255, 255));
    g.DrawImageStretched(&aSprite, Rect(28, 30, 16, 10), Rect(2, 2, 8, 8));
    g.SetColorizeImages(false);
    // Also called on the image, so the clip rectangle has to be given, here the whole 64x48
    // canvas. The last argument, true, asks for the fast stretch by hand, because the setting in g
    // does not reach this call.
    aCanvas->StretchBltMirror(&aSprite, Rect(44, 30, 18, 14), Rect(0, 0, 12, 12), Rect(0, 0, 64, 48), Color::White,
                              DRAW_NORMAL, true);
    g.SetFastStretch(false);
    // From 12 rows down to 4, ending at row 47, the canvas's last one: the filtered stretch is
    // drawn right up to the bottom edge.
    g.DrawImageStretched(&aSprite, Rect(2, 44, 20, 4), Rect(0, 0, 12, 12));
    // The filtered stretch, tinted and additive: the tint and the mode apply once.
    g.SetColorizeImages(true);
    g.SetColor(Color(255, 200, 120, 128));
    g.DrawImageStretched(&aSprite, Rect(22, 40, 10, 8), Rect(0, 0, 12, 12));
    g.SetDrawMode(DRAW_ADDITIVE);
    g.DrawImageStretched(&aSprite, Rect(32, 40, 10, 8), Rect(0, 0, 12, 12));
    g.SetColorizeImages(false);
    g.DrawImageStretched(&aSprite, Rect(42, 40, 8, 8), Rect(0, 0, 12, 12));
    g.SetDrawMode(DRAW_NORMAL);
    // Mode and colouring are back to plain by now, so this is the untinted normal rotation. Its
    // sprite lands partly on the mirrored stretch, which makes its translucent rim blend with
    // drawn pixels.
    g.DrawImageRotatedF(&aSprite, 50.0f, 34.0f, 0.6);

    // Everything went to the surface: the memory forms are gone until read back.
    EXPECT_EQ(aCanvas->mBits, nullptr);
    // Must still hold after the draws: a canvas that had quietly gone over to memory pixels would
    // not be showing the surface loops.
    ASSERT_NE(aCanvas->mSurface, nullptr);
    // Reads the surface back into ARGB memory pixels. It has to come after the check that mBits is
    // null, because this call is what fills the memory form again.
    const uint32_t* aBits = aCanvas->GetBits();
    ASSERT_NE(aBits, nullptr);
    // Each format has its own reference picture, since the same colours round differently at 5, 6
    // and 8 bits a channel.
    EXPECT_TRUE(TestSupport::MatchesGolden(
        std::string("tests/graphics/golden/surface_loops_") + GetParam().mName + ".png", aBits, 64, 48));
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceLoopFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& theInfo) {
                             // The format's name becomes the end of the test's name, so it must be
                             // unique in the table and made of letters, digits and underscores
                             // only, as the test library requires.
                             return std::string(theInfo.param.mName);
                         });

// --- exact values -----------------------------------------------------------------------------

namespace {

struct FillCase {
    const char* mName;
    Platform::PixelFormat mFormat;
    // Stored in the surface unchanged, not converted from ARGB; for a 16-bit format only the low
    // 16 bits are written.
    uint32_t mBefore; // surface value
    Color mColor;
    int32_t mMode;
    // Compared as a whole word, so in the 32-bit cases the unused top byte has to come out as 0
    // too.
    uint32_t mAfter; // surface value
};

// Two rows worked through. Half black over white at 5-6-5: 31 * 128 / 256 gives 15 and 63 * 128 /
// 256 gives 31, so the word is 15, 31, 15, or 0x7BEF. The saturating 5-5-5 case: the colour (100,
// 8, 8) is 12, 1, 1 at five bits, so 20 + 12 = 32 is held at 31, 3 + 1 is 4, and 31 + 1 is held at
// 31.
const FillCase kFills[] = {
    {"565_opaque_white", Platform::PixelFormat::Rgb565(), 0x0000, Color(255, 255, 255, 255), DRAW_NORMAL, 0xFFFF},
    {"565_half_black_over_white", Platform::PixelFormat::Rgb565(), 0xFFFF, Color(0, 0, 0, 128), DRAW_NORMAL, 0x7BEF},
    {"555_half_black_over_white", Platform::PixelFormat::Rgb555(), 0x7FFF, Color(0, 0, 0, 128), DRAW_NORMAL,
     (15u << 10) | (15u << 5) | 15u},
    {"565_alpha0_unchanged", Platform::PixelFormat::Rgb565(), 0x1234, Color(255, 0, 0, 0), DRAW_NORMAL, 0x1234},
    {"8888_alpha0_unchanged", Platform::PixelFormat::Xrgb8888(), 0x00123456, Color(9, 9, 9, 0), DRAW_NORMAL,
     0x00123456},
    {"565_additive_ignores_alpha", Platform::PixelFormat::Rgb565(), 0x0000, Color(255, 255, 255, 0), DRAW_ADDITIVE,
     0xFFFF},
    {"555_additive_saturates", Platform::PixelFormat::Rgb555(), (20u << 10) | (3u << 5) | 31u, Color(100, 8, 8),
     DRAW_ADDITIVE, (31u << 10) | (4u << 5) | 31u},
    {"8888_additive", Platform::PixelFormat::Xrgb8888(), 0x00F01020, Color(0x20, 0x10, 0x05), DRAW_ADDITIVE,
     0x00FF2025},
    // Regression: at 8 bits a channel the destination part (255) and the colour part (1) of a
    // translucent fill summed to 256 and carried into the next channel up. Held at 255 now.
    {"8888_translucent_fill_does_not_carry", Platform::PixelFormat::Xrgb8888(), 0x0000FF00, Color(0, 128, 0, 1),
     DRAW_NORMAL, 0x0000FF00},
    {"8888_translucent_fill_all_channels", Platform::PixelFormat::Xrgb8888(), 0x00FFFFFF, Color(128, 128, 128, 1),
     DRAW_NORMAL, 0x00FFFFFF},
};

class SurfaceFill : public ::testing::TestWithParam<FillCase> { };

} // namespace

TEST_P(SurfaceFill, WritesExpectedValue)
{
    const FillCase& c = GetParam();
    FormatDisplay aDisplay(c.mFormat);
    auto anImage = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(3, 2, 0xFF000000), 3, 2);
    // The starting words are written straight into the locked surface, so that each case begins
    // from its exact bits with no colour conversion between. The pointer in mLockDesc is used only
    // between the lock and the unlock.
    ASSERT_TRUE(anImage->LockSurface());
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            // The pitch counts bytes, so the row is found on a byte pointer and only then seen as
            // 16-bit or 32-bit words. Rows may be longer than 3 pixels, which is why the width
            // cannot stand in for the pitch.
            uint8_t* aRow = anImage->mLockDesc.mBits + y * anImage->mLockDesc.mPitch;
            if (c.mFormat.mBitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(aRow)[x] = uint16_t(c.mBefore);
            else
                reinterpret_cast<uint32_t*>(aRow)[x] = c.mBefore;
        }
    anImage->UnlockSurface();
    // Memory pixels left from making the image would still be the black fill and know nothing of
    // the words just written. They are dropped so that the fill starts from the surface.
    anImage->FreeMemoryPixels();
    // Columns 1 and 2 of both rows. That puts (1, 1) inside, where the result is read, and (0, 0)
    // outside, where the old word must remain.
    anImage->FillRect(Rect(1, 0, 2, 2), c.mColor, c.mMode);
    EXPECT_EQ(SurfaceValue(*anImage, 1, 1), c.mAfter) << std::hex << "got " << SurfaceValue(*anImage, 1, 1);
    EXPECT_EQ(SurfaceValue(*anImage, 0, 0), c.mBefore) << "outside the rectangle";
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceFill, ::testing::ValuesIn(kFills),
                         [](const ::testing::TestParamInfo<FillCase>& theInfo) {
                             return std::string(theInfo.param.mName);
                         });

TEST(SurfaceLoop, OpaqueWhiteLineRoundsBelowTheTop)
{
    // An opaque white line goes through the blend arithmetic and ends one step short in each
    // channel: 254 of 255 here, and 30 of 31, 62 of 63 and 30 of 31 at 5-6-5. An opaque white fill
    // does reach 0xFFFF, as the fill table shows, so the two must not be expected to match.
    FormatDisplay a32(Platform::PixelFormat::Xrgb8888());
    auto anImage = SurfaceImage(a32.mDD, DisplayTest::Filled(8, 8, 0xFF000000), 8, 8);
    anImage->DrawLineNormal(0, 0, 5, 3, Color::White);
    EXPECT_EQ(SurfaceValue(*anImage, 0, 0) & 0xFFFFFF, 0xFEFEFEu);

    FormatDisplay a565(Platform::PixelFormat::Rgb565());
    auto aShort = SurfaceImage(a565.mDD, DisplayTest::Filled(8, 8, 0xFF000000), 8, 8);
    aShort->DrawLineNormal(0, 0, 5, 3, Color::White);
    EXPECT_EQ(SurfaceValue(*aShort, 0, 0), (30u << 11) | (62u << 5) | 30u);
}

TEST(SurfaceLoop, LinePixelsFollowTheSubPixelStart)
{
    struct Case {
        double x1, y1, x2, y2;
        std::vector<std::pair<int, int>> mPixels;
    };
    // The ends are cut down to whole pixels, not rounded: 1.2 to 5.7 lights columns 1 to 5 and not
    // 6. The last two cases are one diagonal drawn from either end, and both must light the same
    // pixels, both ends included.
    const Case kCases[] = {
        {1.2, 1.0, 5.7, 1.0, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    };
    for (const Case& c : kCases) {
        // A new canvas for each case, or the pixels of an earlier line would be counted with the
        // next one.
        FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
        auto anImage = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(8, 8, 0xFF000000), 8, 8);
        anImage->DrawLineNormal(c.x1, c.y1, c.x2, c.y2, Color::White);
        std::vector<std::pair<int, int>> aLit;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (SurfaceValue(*anImage, x, y) != 0)
                    aLit.push_back({x, y});
        // The scan collects row by row; the expected lists are in order of x and then y, and
        // comparing vectors depends on the order.
        std::sort(aLit.begin(), aLit.end(),
                  [](auto a, auto b) { return a.first != b.first ? a.first < b.first : a.second < b.second; });
        EXPECT_EQ(aLit, c.mPixels) << "line " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST(SurfaceLoop, MirrorWritesTheRowBackwards)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
    auto anImage = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(16, 1, 0xFF000000), 16, 1);
    const uint32_t aRow[3] = {0xFF110000, 0xFF002200, 0xFF000033};
    MemoryImage aSource(nullptr);
    aSource.SetBits(aRow, 3, 1);
    // The mirrored copy still begins at column 10 and grows to the right: source pixel 0 lands at
    // 12, pixel 1 at 11 and pixel 2 at 10. Column 9 is checked because a loop that walked left
    // from the given position would write there.
    anImage->BltMirror(&aSource, 10, 0, Rect(0, 0, 3, 1), Color::White, DRAW_NORMAL);
    EXPECT_EQ(SurfaceValue(*anImage, 10, 0) & 0xFFFFFF, 0x000033u);
    EXPECT_EQ(SurfaceValue(*anImage, 11, 0) & 0xFFFFFF, 0x002200u);
    EXPECT_EQ(SurfaceValue(*anImage, 12, 0) & 0xFFFFFF, 0x110000u);
    EXPECT_EQ(SurfaceValue(*anImage, 9, 0) & 0xFFFFFF, 0u);
}

TEST(SurfaceLoop, BlitsThatChangeNothingOrCopyExactly)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    auto aCanvas = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(4, 4, 0xFF808080), 4, 4);
    // Taken from the surface after the grey was converted to 5-6-5. The first two blits must leave
    // this word alone, so one reading serves both.
    const uint32_t aBefore = SurfaceValue(*aCanvas, 1, 1);

    MemoryImage aClear(nullptr);
    const std::vector<uint32_t> aZeros(16, 0);
    aClear.SetBits(aZeros.data(), 4, 4);
    aCanvas->Blt(&aClear, 0, 0, Rect(0, 0, 4, 4), Color::White, DRAW_NORMAL);
    EXPECT_EQ(SurfaceValue(*aCanvas, 1, 1), aBefore) << "all-transparent source";

    MemoryImage aBlack(nullptr);
    const std::vector<uint32_t> aBlacks(16, 0xFF000000);
    aBlack.SetBits(aBlacks.data(), 4, 4);
    aCanvas->Blt(&aBlack, 0, 0, Rect(0, 0, 4, 4), Color::White, DRAW_ADDITIVE);
    EXPECT_EQ(SurfaceValue(*aCanvas, 1, 1), aBefore) << "additive black";

    MemoryImage aWhite(nullptr);
    const std::vector<uint32_t> aWhites(16, 0xFFFFFFFF);
    aWhite.SetBits(aWhites.data(), 4, 4);
    // The first white blit already saturates from grey (16 + 31 is over 31); the second adds full
    // to full. A carry out of a channel would spoil its neighbour and the word would not be
    // 0xFFFF.
    aCanvas->Blt(&aWhite, 0, 0, Rect(0, 0, 4, 4), Color::White, DRAW_ADDITIVE);
    aCanvas->Blt(&aWhite, 0, 0, Rect(0, 0, 4, 4), Color::White, DRAW_ADDITIVE);
    EXPECT_EQ(SurfaceValue(*aCanvas, 1, 1), 0xFFFFu) << "white onto white saturates";

    // The last pixel is opaque black, whose colour bits are 0. Row 2 is white by now, so that
    // pixel shows whether black is copied or wrongly skipped as if it were transparent.
    const uint32_t aColours[4] = {0xFF123456, 0xFF89ABCD, 0xFFFEDCBA, 0xFF000000};
    MemoryImage anOpaque(nullptr);
    anOpaque.SetBits(aColours, 4, 1);
    aCanvas->Blt(&anOpaque, 0, 2, Rect(0, 0, 4, 1), Color::White, DRAW_NORMAL);
    // The source's own words for this display are the reference. Only their low 16 bits are
    // compared, since that is the size of a surface word at this depth.
    const uint32_t* aNative = anOpaque.GetPremultipliedNativeBits(&aDisplay.mDD);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(SurfaceValue(*aCanvas, x, 2), aNative[x] & 0xFFFF) << "native word " << x;
}

// The filtered stretch onto a surface went through a temporary image that got the tint and the
// mode, and was then blitted with them again: white through a tint of alpha 128 gave 0x3f3f3f,
// and additive drew nothing.
TEST(SurfaceLoop, FilteredStretchTintsAndAddsOnce)
{
    struct Case {
        const char* mName;
        Color mTint;
        int32_t mMode;
        uint32_t mExpected; // 0xRRGGBB on black; white is 254 after the filter's weights
    } const kCases[] = {
        {"normal", Color::White, DRAW_NORMAL, 0xFEFEFE},
        {"normal, tint alpha 128", Color(255, 255, 255, 128), DRAW_NORMAL, 0x7F7F7F},
        {"additive", Color::White, DRAW_ADDITIVE, 0xFEFEFE},
        {"additive, tint alpha 128", Color(255, 255, 255, 128), DRAW_ADDITIVE, 0x7F7F7F},
        {"normal, red tint", Color(255, 0, 0, 255), DRAW_NORMAL, 0xFE0000},
    };
    for (const Case& aCase : kCases) {
        // Each case gets a fresh black canvas; additive draws onto a shared one would pile up from
        // case to case.
        FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
        auto aCanvas = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(8, 8, 0xFF000000), 8, 8);
        MemoryImage aWhite(nullptr);
        const std::vector<uint32_t> aWhites(16, 0xFFFFFFFF);
        aWhite.SetBits(aWhites.data(), 4, 4);
        // The last argument, false, asks for the filtered stretch. With the tint's alpha at 128
        // the expected channel is 254 * 128 / 256 = 127, or 0x7F; applying the tint twice would
        // halve it once more.
        aCanvas->StretchBlt(&aWhite, Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), aCase.mTint, aCase.mMode,
                            false);
        // Both edges and a middle place are read, because at the edges the filter's neighbours
        // reach the border of the source. The source is all white, so each place has the same
        // expected value.
        for (int32_t y : {0, 3, 7})
            for (int32_t x : {0, 4, 7}) {
                const uint32_t aValue = SurfaceValue(*aCanvas, x, y) & 0xFFFFFF;
                // Each channel may be off by 1. They are compared one by one, since a single step
                // in red would be a difference of 65536 in the whole word.
                for (int aShift : {0, 8, 16})
                    EXPECT_LE(std::abs(int((aValue >> aShift) & 0xFF) - int((aCase.mExpected >> aShift) & 0xFF)), 1)
                        << aCase.mName << " at (" << x << ", " << y << "): " << std::hex << aValue;
            }
    }
}

TEST(SurfaceLoop, LongTranslucentRowBlendsInRunsAsPixelByPixel)
{
    // 300 translucent pixels: the run table splits the row into 255 and 45; every pixel must come
    // out as the single-pixel blend says.
    FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
    auto aCanvas = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(300, 1, 0xFF204060), 300, 1);
    // Alphas run from 1 to 254 and then start again at 1, never 0 or 255, so no clear or opaque
    // pixel breaks the row and only the length limit splits it.
    std::vector<uint32_t> aRow(300);
    for (int i = 0; i < 300; ++i)
        aRow[i] = (uint32_t(1 + i % 254) << 24) | 0x00C08040;
    MemoryImage aSource(nullptr);
    aSource.SetBits(aRow.data(), 300, 1);
    EXPECT_EQ(aSource.GetAlphaRunLengths()[0], 255);
    // A run's length is stored at the index of its first pixel, so the second run is found at 255.
    EXPECT_EQ(aSource.GetAlphaRunLengths()[255], 45);
    aCanvas->Blt(&aSource, 0, 0, Rect(0, 0, 300, 1), Color::White, DRAW_NORMAL);
    const uint32_t* aNative = aSource.GetPremultipliedNativeBits(&aDisplay.mDD);
    // Steps of 37 read nine pixels, the last two of them, 259 and 296, in the second run.
    for (int i = 0; i < 300; i += 37) {
        const uint32_t a = aNative[i] >> 24;
        uint32_t aExpected = 0;
        const uint32_t aMasks[3] = {0xFF0000, 0xFF00, 0xFF};
        // The native colour is already multiplied by its alpha and is added as it is; only the
        // destination is weighed, by 256 - a. For pixel 37 the alpha is 38, so the destination's
        // red 0x20 becomes 32 * 218 / 256 = 27. Each channel is worked on in place, and the
        // biggest product, 0x200000 * 255, still fits 32 bits.
        for (uint32_t m : aMasks)
            aExpected |= (aNative[i] & m) + ((((0x204060u & m) * (256 - a)) >> 8) & m);
        EXPECT_EQ(SurfaceValue(*aCanvas, i, 0) & 0xFFFFFF, aExpected) << "pixel " << i;
    }
}

TEST(SurfaceLoop, SourceDrawnFromMemoryBlendsItsArgbPixels)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    auto aCanvas = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(2, 1, 0xFF000000), 2, 1);
    // The second pixel is white with alpha 0: if its alpha were ignored, it would show at once on
    // the black canvas.
    const uint32_t aPixels[2] = {0xFFFF0000, 0x00FFFFFF};
    MemoryImage aSource(nullptr);
    aSource.SetBits(aPixels, 2, 1);
    aSource.SetDrawFromMemory(true);
    aCanvas->Blt(&aSource, 0, 0, Rect(0, 0, 2, 1), Color::White, DRAW_NORMAL);
    // (c a m) >> 8 with the rounding term m >> 1, then >> 8: 255 x 255 / 65536 of full red is just
    // under it, so opaque red lands one step down (30 of 31).
    EXPECT_EQ(SurfaceValue(*aCanvas, 0, 0), 30u << 11);
    EXPECT_EQ(SurfaceValue(*aCanvas, 1, 0), 0u) << "alpha 0 leaves the destination";
    // The native words are normally made at the first draw and kept; a null here shows that the
    // blit read the ARGB pixels themselves.
    EXPECT_EQ(aSource.mNativeBits, nullptr) << "no native cache is needed for it";
}

// --- rotated blits onto surfaces ------------------------------------------------------------------

namespace {

// At angle 0 and a whole position every fraction is 0: the drawn pixels show one source pixel's
// weight alone, so each case is one number per channel.
struct RotatedCase {
    const char* mName;
    Platform::PixelFormat mFormat;
    uint32_t mSource; // ARGB, every pixel of the source
    // Goes through the canvas's normal conversion from ARGB, unlike mAfter, which is a raw word in
    // the surface's own format.
    uint32_t mDest;   // ARGB before the blit
    Color mTint;
    int32_t mMode;
    uint32_t mAfter; // surface value of a drawn pixel
};

// Not Color::White: the table is made before the static of another file may be.
const Color kWhite(255, 255, 255);

// The additive row worked through: the source's red 100 * 254 / 256 is 99, and 200 + 99 is held at
// 255; green 50 becomes 49, and 10 + 49 = 59 is 0x3B; blue 20 becomes 19, or 0x13. Together that
// is 0x00FF3B13.
const RotatedCase kRotated[] = {
    // 32 bits: plain fractions against 0xFFFF give coverage 254, so full white lands at 253.
    {"8888_white_over_black", Platform::PixelFormat::Xrgb8888(), 0xFFFFFFFF, 0xFF000000, kWhite, DRAW_NORMAL,
     0x00FDFDFD},
    {"8888_white_over_white", Platform::PixelFormat::Xrgb8888(), 0xFFFFFFFF, 0xFFFFFFFF, kWhite, DRAW_NORMAL,
     0x00FEFEFE},
    // 16 bits: the top bits of the 16-bit sums, so full white stays full.
    {"565_white_over_black", Platform::PixelFormat::Rgb565(), 0xFFFFFFFF, 0xFF000000, kWhite, DRAW_NORMAL, 0xFFFF},
    {"555_white_over_black", Platform::PixelFormat::Rgb555(), 0xFFFFFFFF, 0xFF000000, kWhite, DRAW_NORMAL, 0x7FFF},
    // A tint's alpha weighs the coverage (253) and its channels + 1 the colour.
    {"565_red_tint", Platform::PixelFormat::Rgb565(), 0xFFFFFFFF, 0xFFFFFFFF, Color(255, 0, 0), DRAW_NORMAL, 0xF800},
    {"8888_grey_tint", Platform::PixelFormat::Xrgb8888(), 0xFFFFFFFF, 0xFF000000, Color(127, 127, 127), DRAW_NORMAL,
     0x007E7E7E},
    // Additive: the colour weighted by coverage 254, added and held at the channel's top.
    {"8888_additive", Platform::PixelFormat::Xrgb8888(), 0xFF643214, 0xFFC80A00, kWhite, DRAW_ADDITIVE, 0x00FF3B13},
    {"565_additive_black_changes_nothing", Platform::PixelFormat::Rgb565(), 0xFF000000, 0xFF808080, kWhite,
     DRAW_ADDITIVE, (16u << 11) | (32u << 5) | 16u},
    {"8888_additive_half_tint", Platform::PixelFormat::Xrgb8888(), 0xFFFFFFFF, 0xFF000000, Color(255, 255, 255, 128),
     DRAW_ADDITIVE, 0x007E7E7E},
};

class SurfaceRotated : public ::testing::TestWithParam<RotatedCase> { };

} // namespace

TEST_P(SurfaceRotated, WritesExpectedValue)
{
    const RotatedCase& c = GetParam();
    FormatDisplay aDisplay(c.mFormat);
    auto aCanvas = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(8, 8, c.mDest), 8, 8);
    // Read before the blit, as the table holds the destination as ARGB and not as a surface word.
    // It is what the pixels outside the drawn span must still hold.
    const uint32_t aBefore = SurfaceValue(*aCanvas, 0, 0);
    MemoryImage aSource(nullptr);
    const std::vector<uint32_t> aPixels = DisplayTest::Filled(4, 4, c.mSource);
    aSource.SetBits(aPixels.data(), 4, 4);
    aCanvas->BltRotated(&aSource, 0.0f, 0.0f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), c.mTint, c.mMode, 0.0, 0, 0);
    // Pixel (1, 1) lies inside the drawn span, clear of the columns and the row that are left out.
    EXPECT_EQ(SurfaceValue(*aCanvas, 1, 1), c.mAfter) << std::hex << "got " << SurfaceValue(*aCanvas, 1, 1);
    // The span leaves out the source's first column, last column and last row.
    EXPECT_EQ(SurfaceValue(*aCanvas, 0, 1), aBefore) << "first column";
    EXPECT_EQ(SurfaceValue(*aCanvas, 3, 1), aBefore) << "last column";
    EXPECT_EQ(SurfaceValue(*aCanvas, 1, 3), aBefore) << "last row";
    EXPECT_EQ(aCanvas->mBits, nullptr) << "the surface holds the only current copy";
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceRotated, ::testing::ValuesIn(kRotated),
                         [](const ::testing::TestParamInfo<RotatedCase>& theInfo) {
                             return std::string(theInfo.param.mName);
                         });

TEST(SurfaceLoop, RotatedPaletteSourceDrawsAsItsColoursInEveryLoop)
{
    // A palette source and its ARGB twin give the same surface in each of the twelve loops.
    std::vector<uint32_t> aPixels(16 * 12);
    // The test for 5 comes first: pixel 15 is clear, pixel 3 half translucent and pixel 1 opaque.
    // There are 192 pixels and so at most 192 different colours, few enough for the palette
    // conversion asserted below.
    for (size_t i = 0; i < aPixels.size(); ++i)
        aPixels[i] = (i % 5 == 0) ? 0 : (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | uint32_t((i * 0x3D1F7) & 0xFFFFFF);
    // Hides the kFormats of the display helpers inside this test: these are bare pixel formats,
    // with no names.
    const Platform::PixelFormat kFormats[2] = {Platform::PixelFormat::Rgb565(), Platform::PixelFormat::Xrgb8888()};
    // Three modes (plain, tinted, additive) by two depths by two kinds of source make the twelve
    // loops.
    const struct {
        Color mTint;
        int32_t mMode;
    } kModes[3] = {{Color::White, DRAW_NORMAL}, {Color(200, 100, 50, 180), DRAW_NORMAL}, {Color::White, DRAW_ADDITIVE}};
    for (const Platform::PixelFormat& aFormat : kFormats) {
        for (const auto& m : kModes) {
            FormatDisplay aDisplay(aFormat);
            auto aFromArgb = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(32, 32, 0xFF405060), 32, 32);
            auto aFromPalette = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(32, 32, 0xFF405060), 32, 32);
            MemoryImage anArgb(nullptr), aPalette(nullptr);
            anArgb.SetBits(aPixels.data(), 16, 12);
            aPalette.SetBits(aPixels.data(), 16, 12);
            // If the conversion failed, the test would compare the ARGB loop with itself and pass
            // without having checked the palette loops.
            ASSERT_TRUE(aPalette.ConvertToPalette());
            // The fractional position and the angle give the source fractions other than 0, so
            // neighbouring pixels are mixed, unlike in the table of exact values. The turn is
            // about (8, 6), the middle of the source.
            aFromArgb->BltRotated(&anArgb, 6.3f, 4.7f, Rect(0, 0, 16, 12), Rect(0, 0, 32, 32), m.mTint, m.mMode, 0.9, 8,
                                  6);
            aFromPalette->BltRotated(&aPalette, 6.3f, 4.7f, Rect(0, 0, 16, 12), Rect(0, 0, 32, 32), m.mTint, m.mMode,
                                     0.9, 8, 6);
            // Had the blit expanded the palette to ARGB, the equal words below would say nothing
            // about the palette loops.
            EXPECT_NE(aPalette.mColorIndices, nullptr) << "the source keeps its palette form";
            int aChanged = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    ASSERT_EQ(SurfaceValue(*aFromArgb, x, y), SurfaceValue(*aFromPalette, x, y))
                        << aFormat.mBitsPerPixel << " bits, mode " << m.mMode << ", at " << x << "," << y;
                    aChanged += SurfaceValue(*aFromArgb, x, y) != SurfaceValue(*aFromArgb, 0, 0);
                }
            // The corner (0, 0) stands for the untouched background. Without this count, two
            // canvases on which nothing was drawn would agree as well.
            EXPECT_GT(aChanged, 60) << "the turned source was drawn";
        }
    }
}

TEST(SurfaceLoop, RotatedBlitReadsItsSourceRectangleAndStaysInsideTheSurface)
{
    // The right half of a 8x4 source is red, the left green: only red may show. The blit reaches
    // past the canvas's right and bottom edges and must be cut there.
    FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
    auto aCanvas = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(6, 6, 0xFF000000), 6, 6);
    std::vector<uint32_t> aPixels(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            aPixels[size_t(y) * 8 + x] = x < 4 ? 0xFF00FF00 : 0xFFFF0000;
    MemoryImage aSource(nullptr);
    aSource.SetBits(aPixels.data(), 8, 4);
    // The clip rectangle is far larger than the 6x6 canvas, so it limits nothing; the cut has to
    // come from the size of the surface itself.
    aCanvas->BltRotated(&aSource, 3.0f, 3.0f, Rect(4, 0, 4, 4), Rect(-10, -10, 100, 100), Color::White, DRAW_NORMAL,
                        0.0, 0, 0);
    // Full red shows as 0xFD, the same 253 that the table gives for white over black at 32 bits.
    EXPECT_EQ(SurfaceValue(*aCanvas, 4, 4) & 0xFFFFFF, 0xFD0000u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(SurfaceValue(*aCanvas, x, y) & 0x00FF00, 0u)
                << "green from outside the rectangle at " << x << "," << y;
}

TEST(SurfaceLoop, RotatedBlitOntoAVideoMemoryFrameDrawsNothing)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    auto aCanvas = SurfaceImage(aDisplay.mDD, DisplayTest::Filled(8, 8, 0xFF000000), 8, 8);
    // Set by hand on an ordinary surface, so the flag alone must be what stops the blit. It is
    // cleared again before the canvas is read.
    aCanvas->mVideoMemory = true;
    MemoryImage aSource(nullptr);
    const std::vector<uint32_t> aWhite = DisplayTest::Filled(4, 4, 0xFFFFFFFF);
    aSource.SetBits(aWhite.data(), 4, 4);
    // Opaque white on black: a single drawn pixel would give a word other than 0 in the scan of
    // the whole canvas below.
    aCanvas->BltRotated(&aSource, 0.0f, 0.0f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, DRAW_NORMAL, 0.3, 2, 2);
    aCanvas->mVideoMemory = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(SurfaceValue(*aCanvas, x, y), 0u) << "at " << x << "," << y;
}
