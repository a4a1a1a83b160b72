// System fonts: face files, GDI-style heights and metrics, measuring with '&' prefixes and lines,
// drawing into 32- and 16-bit buffers with clipping, and the surface access drawing goes through.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/SysFont.h"
#include "tests/support/Golden.h"

using namespace Quib;

namespace {

// The trailing slash matters: the face table test appends a bare file name to this prefix and
// compares the whole path as one string.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The default NativeDisplay already describes 32-bit pixels. The tests rely on red in bits 16 to
// 23, green in 8 to 15, blue in 0 to 7, and a top byte that belongs to no channel.
NativeDisplay Format32()
{
    return NativeDisplay();
}

// Mask, bit count and shift of a channel must agree. Red 0xF800 is 5 bits at shift 11 and green
// 0x07E0 is 6 bits at shift 5. In 5-5-5, red moves down to 0x7C00 at shift 10 and green shrinks to
// 0x03E0, which leaves bit 15 outside every mask.
NativeDisplay Format16(bool the565)
{
    NativeDisplay d;
    d.mRGBBits = 16;
    d.mRedMask = the565 ? 0xF800 : 0x7C00;
    d.mGreenMask = the565 ? 0x07E0 : 0x03E0;
    d.mBlueMask = 0x001F;
    d.mRedBits = 5;
    d.mGreenBits = the565 ? 6 : 5;
    d.mBlueBits = 5;
    d.mRedShift = the565 ? 11 : 10;
    d.mGreenShift = 5;
    d.mBlueShift = 0;
    return d;
}

// Stands in for a surface image: pixels in a display format, rows padded past the width so that
// a write beyond a row's end shows up in the padding.
class FakeSurfaceImage : public Image {
public:
    static constexpr int32_t kPadding = 8; // bytes after each row
    NativeDisplay mFormat;
    int32_t mPitch;
    std::vector<uint8_t> mPixels;

    // The order matters: the pitch needs mFormat through Bytes(), and the whole buffer is set to
    // 0xA5 before the pixels are written over it, so only the padding keeps that marker. A
    // 60-pixel row at 32 bits has a pitch of 60 * 4 + 8 = 248 bytes.
    FakeSurfaceImage(const NativeDisplay& theFormat, int32_t theWidth, int32_t theHeight, uint32_t theFill)
        : mFormat(theFormat)
    {
        mWidth = theWidth;
        mHeight = theHeight;
        mPitch = theWidth * Bytes() + kPadding;
        mPixels.assign(size_t(mPitch) * theHeight, 0xA5);
        for (int32_t y = 0; y < theHeight; ++y)
            for (int32_t x = 0; x < theWidth; ++x)
                Set(x, y, theFill);
    }
    int32_t Bytes() const { return mFormat.mRGBBits / 8; }
    // Copies only Bytes() bytes into a zeroed value, so a 16-bit pixel comes back with its upper
    // half clear on a little-endian host. Coordinates are not checked; the caller must stay inside
    // the image.
    uint32_t Get(int32_t x, int32_t y) const
    {
        uint32_t aValue = 0;
        std::memcpy(&aValue, &mPixels[size_t(y) * mPitch + size_t(x) * Bytes()], size_t(Bytes()));
        return aValue;
    }
    void Set(int32_t x, int32_t y, uint32_t theValue)
    {
        std::memcpy(&mPixels[size_t(y) * mPitch + size_t(x) * Bytes()], &theValue, size_t(Bytes()));
    }
    bool PaddingUntouched() const
    {
        for (int32_t y = 0; y < mHeight; ++y)
            for (int32_t i = 0; i < kPadding; ++i)
                if (mPixels[size_t(y) * mPitch + size_t(mWidth) * Bytes() + i] != 0xA5)
                    return false;
        return true;
    }
    // The target borrows pointers to mPixels and mFormat, so it is valid only while this image
    // lives and the vector keeps its storage.
    SysFontTarget Target()
    {
        SysFontTarget aTarget;
        aTarget.mBits = mPixels.data();
        aTarget.mPitch = mPitch;
        aTarget.mWidth = mWidth;
        aTarget.mHeight = mHeight;
        aTarget.mFormat = &mFormat;
        return aTarget;
    }
    // Rows and columns whose pixels differ from theFill: (left, top, right, bottom), inclusive.
    Rect InkBounds(uint32_t theFill) const
    {
        // The bounds start inverted, so a surface without ink returns them unchanged: 30 by 30
        // gives (30, 30, -1, -1). In the returned Rect, mWidth and mHeight hold the right column
        // and bottom row, not sizes.
        int32_t l = mWidth, t = mHeight, r = -1, b = -1;
        for (int32_t y = 0; y < mHeight; ++y)
            for (int32_t x = 0; x < mWidth; ++x)
                if (Get(x, y) != theFill) {
                    l = std::min(l, x);
                    t = std::min(t, y);
                    r = std::max(r, x);
                    b = std::max(b, y);
                }
        return Rect(l, t, r, b);
    }
};

// The display's part: only fake surface images take system text.
class FakeSurfaceAccess : public SysFontSurfaceAccess {
public:
    int mBegins = 0;
    int mEnds = 0;
    // A refusal leaves both the target and the count untouched, so mBegins counts accepted
    // surfaces only. A null image is refused too, because dynamic_cast of null yields null.
    bool BeginText(Image* theImage, SysFontTarget* theTarget) override
    {
        FakeSurfaceImage* aSurface = dynamic_cast<FakeSurfaceImage*>(theImage);
        if (aSurface == nullptr)
            return false;
        ++mBegins;
        *theTarget = aSurface->Target();
        return true;
    }
    void EndText(Image*) override { ++mEnds; }
};

// The surface access is one setting shared by all fonts, so it is swapped for a scope and the
// previous one put back. The destructor body runs before mAccess is destroyed, so the setting does
// not point at a dead object.
class InstalledAccess {
public:
    FakeSurfaceAccess mAccess;
    InstalledAccess() { mPrevious = SysFont::SetSurfaceAccess(&mAccess); }
    ~InstalledAccess() { SysFont::SetSurfaceAccess(mPrevious); }

private:
    SysFontSurfaceAccess* mPrevious;
};

} // namespace

TEST(SysFontSetup, HeightsForPointSizesAt96Dpi)
{
    struct Case {
        int32_t mPoints;
        int32_t mHeight;
    };
    // The height is points * 96 / 72, rounded and negated: 10 points give 13.33 and so -13, 14
    // give 18.67 and so -19. A negative size flips the sign, and 0 stays 0.
    const Case aCases[] = {{10, -13}, {12, -16}, {14, -19}, {8, -11}, {9, -12}, {0, 0}, {-10, 13}};
    for (const Case& c : aCases)
        EXPECT_EQ(SysFontHeightForPoints(c.mPoints), c.mHeight) << c.mPoints;
    EXPECT_EQ(MulDivRound(1, 1, 2), 1); // halves round away from zero
    EXPECT_EQ(MulDivRound(-1, 1, 2), -1);
    EXPECT_EQ(MulDivRound(5, 1, -2), -3);
    EXPECT_EQ(MulDivRound(7, 3, 0), -1); // no division by zero
    // The product does not fit in 32 bits, which gives -1, the same result as a zero divisor.
    // Since -1 is also a valid quotient, as two lines up from here for -1 / 2, the result alone
    // does not tell failure from success.
    EXPECT_EQ(MulDivRound(INT32_MAX, 4, 1), -1);
}

TEST(SysFontSetup, FaceNamesMapToInstalledFiles)
{
    struct Case {
        const char* mFace;
        bool mBold, mItalic;
        const char* mFile;
    };
    // An unknown face falls back to the sans family but keeps the requested style, as the oblique
    // row shows. Fixed-width and serif names go to families of their own.
    const Case aCases[] = {
        {"SansSerif", false, false, "DejaVuSans.ttf"},
        {"Tahoma", false, false, "DejaVuSans.ttf"},
        {"arial", true, false, "DejaVuSans-Bold.ttf"},
        {"Something Else", false, true, "DejaVuSans-Oblique.ttf"},
        {"SansSerif", true, true, "DejaVuSans-BoldOblique.ttf"},
        {"Courier New", false, false, "DejaVuSansMono.ttf"},
        {"Times New Roman", true, false, "DejaVuSerif-Bold.ttf"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(SysFontFilePath(c.mFace, c.mBold, c.mItalic), kDejaVu + c.mFile) << c.mFace;
}

TEST(SysFontSetup, Windows1252ToUnicode)
{
    // Windows-1252 differs from Latin-1 only in 0x80 to 0x9F, so most cases lie there. 0x81 has no
    // character assigned and passes through unchanged, and the values on both sides of that range
    // map to themselves.
    const std::pair<uint8_t, uint32_t> aCases[] = {{0x41, 0x41},   {0x80, 0x20AC}, {0x85, 0x2026}, {0x92, 0x2019},
                                                   {0x9F, 0x0178}, {0x81, 0x81},   {0xA0, 0xA0},   {0xE9, 0xE9},
                                                   {0xFF, 0xFF},   {0x00, 0x00}};
    for (const auto& c : aCases)
        EXPECT_EQ(Cp1252ToUnicode(c.first), c.second) << int(c.first);
}

TEST(SysFont, MetricsFromTheFaceAtThePointSize)
{
    struct Case {
        const char* mFace;
        int mPoints;
        int32_t mAscent, mHeight;
    };
    // DejaVu Sans: Windows ascent 1901 and descent 483 of 2048 units, scaled and rounded.
    const Case aCases[] = {{"SansSerif", 10, 12, 15},
                           {"Tahoma", 8, 10, 13},
                           {"SansSerif", 12, 15, 19},
                           {"Arial", 14, 18, 22}};
    // Ascent and descent scale with the pixel height. At 10 points that is 13 pixels: 1901 * 13 /
    // 2048 = 12.07 gives 12, 483 * 13 / 2048 = 3.07 gives 3, and the height is their sum, 15.
    for (const Case& c : aCases) {
        SysFont aFont(nullptr, c.mFace, c.mPoints);
        EXPECT_EQ(aFont.mLogHeight, SysFontHeightForPoints(c.mPoints));
        EXPECT_EQ(aFont.GetAscent(), c.mAscent) << c.mFace << c.mPoints;
        EXPECT_EQ(aFont.GetHeight(), c.mHeight) << c.mFace << c.mPoints;
        EXPECT_EQ(aFont.GetAscentPadding(), 0);
        EXPECT_EQ(aFont.GetLineSpacing(), c.mHeight);
    }
}

TEST(SysFont, WidthsMeasureLikeTheCalcRectOfGdi)
{
    SysFont aFont(nullptr, "SansSerif", 10);
    // The width of '&' is asked of the face itself, because StringWidth leaves a single '&' out.
    const int32_t a = aFont.CharWidth('A'), b = aFont.CharWidth('B'), amp = aFont.mFontFace->CharAdvance('&');
    EXPECT_GT(a, 5);
    EXPECT_EQ(aFont.StringWidth(""), 0);
    EXPECT_EQ(aFont.CharWidth(0), 0);
    EXPECT_EQ(aFont.StringWidth("A"), a);
    EXPECT_EQ(aFont.StringWidth("AB"), a + b);
    EXPECT_EQ(aFont.StringWidth("A&B"), a + b);        // '&' marks a mnemonic: not measured
    EXPECT_EQ(aFont.StringWidth("A&&B"), a + amp + b); // "&&" is one '&'
    EXPECT_EQ(aFont.StringWidth("AB&"), a + b);
    EXPECT_EQ(aFont.StringWidth("AAAA\nB"), 4 * a); // the widest line
    EXPECT_EQ(aFont.StringWidth("B\r\nAAAA"), 4 * a);
    // A carriage return alone also ends a line; if it did not, the second 'A' would add to the
    // width.
    EXPECT_EQ(aFont.StringWidth("AB\rA"), a + b);
    // The neighbouring character does not change the width, which is why the sums above can add
    // single widths.
    EXPECT_EQ(aFont.CharWidthKern('B', 'A'), b);

    SysFont aBold(nullptr, "SansSerif", 10, 0, true);
    EXPECT_GT(aBold.StringWidth("WWWW"), aFont.StringWidth("WWWW"));
    SysFont aBig(nullptr, "SansSerif", 20);
    // 20 points round to 27 pixels against 13 at 10 points, slightly more than double. The 4
    // pixels of slack allow for each advance being rounded separately.
    EXPECT_GT(aBig.StringWidth("AB"), 2 * (a + b) - 4);

    std::unique_ptr<Font> aCopy(aFont.Duplicate());
    EXPECT_EQ(aCopy->GetAscent(), aFont.GetAscent());
    EXPECT_EQ(aCopy->GetHeight(), aFont.GetHeight());
    EXPECT_EQ(aCopy->StringWidth("Hello, World"), aFont.StringWidth("Hello, World"));
    // The copy must measure the same and yet own a separate face object, so that neither font
    // depends on the other's face.
    EXPECT_NE(static_cast<SysFont*>(aCopy.get())->mFontFace.get(), aFont.mFontFace.get());
}

TEST(SysFont, AFaceWithoutAFileMeasuresNothing)
{
    SysFontFace aFace("", -13);
    EXPECT_FALSE(aFace.IsValid());
    EXPECT_EQ(aFace.MeasureText("abc"), 0);
    EXPECT_EQ(aFace.GetAscent(), 0);
    FakeSurfaceImage aSurface(Format32(), 10, 10, 0);
    aFace.DrawText(aSurface.Target(), 0, 0, "abc", Color::White, Rect(0, 0, 10, 10), true);
    // 10 is the surface width, the value InkBounds starts from, so this says that no pixel
    // changed.
    EXPECT_EQ(aSurface.InkBounds(0).mX, 10);
}

TEST(SysFont, MemoryImagesTakeNoSystemText)
{
    // Declared first so that it is destroyed last, after the font and the image that were given
    // its address.
    QuibApp anApp;
    SysFont aFont(&anApp, "SansSerif", 10);
    MemoryImage anImage(&anApp);
    anImage.Create(40, 20);
    anImage.Clear();
    Graphics g(&anImage);
    g.SetFont(&aFont);
    g.SetColor(Color::White);
    g.DrawString("Hi", 2, 15); // no surface access installed
    {
        InstalledAccess anInstalled;
        g.DrawString("Hi", 2, 15); // installed, but a memory image is no surface
        // The access is installed, yet BeginText counts only after its cast succeeds, and a
        // MemoryImage fails that cast.
        EXPECT_EQ(anInstalled.mAccess.mBegins, 0);
    }
    const uint32_t* aBits = anImage.GetBits();
    for (int i = 0; i < 40 * 20; ++i)
        ASSERT_EQ(aBits[i], 0u);
}

TEST(SysFont, TextTopIsAscentMinusOneAboveTheBaseLine)
{
    InstalledAccess anInstalled;
    SysFont aFont(nullptr, "SansSerif", 10);
    // The coordinates expected below are worked out from an ascent of 12, so the test stops here
    // if the face gives another value.
    ASSERT_EQ(aFont.GetAscent(), 12);
    FakeSurfaceImage aSurface(Format32(), 60, 40, 0x12000000);
    Graphics g(&aSurface);
    // Across, 5 + 2.7 = 7.7 truncates to 7. Down, the top of the cell is 17 + 3 - (12 - 1) = 9.
    g.mTransX = 2.7f; // positions are truncated after adding the translation
    g.Translate(0, 3);
    // Alpha 0 still draws: only the colour's red, green and blue are used.
    aFont.DrawString(&g, 5, 17, "HH", Color(255, 0, 0, 0), g.mClipRect);
    EXPECT_EQ(anInstalled.mAccess.mBegins, 1);
    EXPECT_EQ(anInstalled.mAccess.mEnds, 1);
    const Rect anInk = aSurface.InkBounds(0x12000000);
    // Top-left cell corner at (7, 9): the base line is row 21, so a flat-bottomed glyph ends on
    // row 20 = y + translation.
    EXPECT_EQ(anInk.mHeight, 20); // bottom row (inclusive)
    EXPECT_LT(anInk.mY, 13);      // a capital reaches well up
    EXPECT_GE(anInk.mY, 9);
    EXPECT_GE(anInk.mX, 7);
    EXPECT_LE(anInk.mX, 9);
    EXPECT_EQ(anInk.mWidth - anInk.mX + 1 <= aFont.StringWidth("HH"), true);
    bool aSolid = false;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const uint32_t p = aSurface.Get(x, y);
            EXPECT_EQ(p >> 24, 0x12u);  // bits outside the masks stay
            EXPECT_EQ(p & 0xFFFFu, 0u); // red text only touches red
            aSolid |= p == 0x12FF0000;
        }
    EXPECT_TRUE(aSolid); // stems are fully covered
    EXPECT_TRUE(aSurface.PaddingUntouched());
}

TEST(SysFont, ClippingToTheRectAndTheTarget)
{
    InstalledAccess anInstalled;
    SysFont aFont(nullptr, "SansSerif", 14);
    struct Case {
        const char* mName;
        int32_t mX, mY;
        Rect mClip;
        Rect mInkWithin; // l, t, r, b inclusive; (l > r) for none
    };
    // The two rectangles read differently: mClip is position and size, mInkWithin is inclusive
    // edges. BandOfRows starts at row 10 with height 3, so ink may lie on rows 10 to 12. In
    // OffTheBottomRight the cell top is 40 - (18 - 1) = 23, so only the upper part of the letters
    // reaches the 30-row surface.
    const Case aCases[] = {
        {"EmptyClip", 4, 20, Rect(0, 0, 0, 0), Rect(30, 30, -1, -1)},
        {"LeftHalf", 4, 20, Rect(0, 0, 15, 30), Rect(0, 0, 14, 29)},
        {"BandOfRows", 4, 20, Rect(0, 10, 30, 3), Rect(0, 10, 29, 12)},
        {"OffTheTopLeft", -9, 5, Rect(-100, -100, 500, 500), Rect(0, 0, 29, 29)},
        {"OffTheBottomRight", 20, 40, Rect(0, 0, 30, 30), Rect(0, 0, 29, 29)},
    };
    for (const Case& c : aCases) {
        FakeSurfaceImage aSurface(Format32(), 30, 30, 0);
        Graphics g(&aSurface);
        g.SetFont(&aFont);
        // Two cases pass a clip that does not cut the text short by itself, or reaches far outside
        // the image, so the surface's own edges have to bound the drawing.
        g.ClipRect(c.mClip);
        g.SetColor(Color(255, 255, 255));
        aFont.DrawString(&g, c.mX, c.mY, "WMW", Color(255, 255, 255), c.mClip);
        const Rect anInk = aSurface.InkBounds(0);
        if (c.mInkWithin.mX > c.mInkWithin.mWidth) {
            EXPECT_EQ(anInk.mX, 30) << c.mName;
        } else {
            EXPECT_LE(anInk.mX, anInk.mWidth) << c.mName << ": something is drawn";
            EXPECT_GE(anInk.mX, c.mInkWithin.mX) << c.mName;
            EXPECT_GE(anInk.mY, c.mInkWithin.mY) << c.mName;
            EXPECT_LE(anInk.mWidth, c.mInkWithin.mWidth) << c.mName;
            EXPECT_LE(anInk.mHeight, c.mInkWithin.mHeight) << c.mName;
        }
        EXPECT_TRUE(aSurface.PaddingUntouched()) << c.mName;
    }
}

TEST(SysFont, SixteenBitTargetsKeepTheirLayout)
{
    SysFont aFont(nullptr, "SansSerif", 12);
    for (bool a565 : {true, false}) {
        const uint32_t aFill = a565 ? 0x0000 : 0x8000; // 5-5-5 keeps its unused top bit
        FakeSurfaceImage aSurface(Format16(a565), 40, 24, aFill);
        // Draws through the face straight into a target, so no surface access has to be installed
        // here.
        aFont.mFontFace->DrawText(aSurface.Target(), 2, 2, "IH", Color(255, 255, 255), Rect(0, 0, 40, 24), false);
        // The value is the same for two reasons. In 5-6-5 white fills all 16 bits; in 5-5-5 white
        // is 0x7FFF, and the top bit kept from the fill makes it 0xFFFF.
        const uint32_t aWhite = a565 ? 0xFFFF : 0xFFFF;
        int aSolid = 0;
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const uint32_t p = aSurface.Get(x, y);
                // In 5-6-5 bit 15 is part of red and may take either value, so the pixel is
                // compared with itself. In 5-5-5 the bit must stay set in every pixel.
                EXPECT_EQ(p & 0x8000, a565 ? (p & 0x8000) : 0x8000u);
                aSolid += p == aWhite;
            }
        EXPECT_GT(aSolid, 10) << a565;
        EXPECT_TRUE(aSurface.PaddingUntouched());

        // Grey text on 5-6-5: full coverage gives the colour at the channels' own precision.
        FakeSurfaceImage aGrey(Format16(true), 40, 24, 0);
        aFont.mFontFace->DrawText(aGrey.Target(), 2, 2, "I", Color(128, 64, 255), Rect(0, 0, 40, 24), false);
        // The colour loses its low bits: 128 >> 3 = 16 for red, 64 >> 2 = 16 for green and 255 >>
        // 3 = 31 for blue. One pixel with exactly this value is enough, since glyph edges are
        // blended.
        bool aFound = false;
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 40; ++x)
                aFound |= aGrey.Get(x, y) == ((16u << 11) | (16u << 5) | 31u);
        EXPECT_TRUE(aFound);
    }
}

TEST(SysFont, UnderlineRunsBelowTheBaseLineAlongTheText)
{
    InstalledAccess anInstalled;
    SysFont aFont(nullptr, "SansSerif", 10, 0, false, false, true);
    FakeSurfaceImage aSurface(Format32(), 60, 30, 0);
    Graphics g(&aSurface);
    aFont.DrawString(&g, 3, 15, "ab", Color(0, 0, 255), g.mClipRect);
    // The base line is row 16; the underline is the first full row at or below it.
    int32_t aRow = -1;
    for (int32_t y = 16; y < 30 && aRow < 0; ++y) {
        bool aFull = true;
        for (int32_t x = 3; x < 3 + aFont.StringWidth("ab"); ++x)
            aFull &= aSurface.Get(x, y) == 0x0000FF;
        if (aFull)
            aRow = y;
    }
    EXPECT_GE(aRow, 16);
    EXPECT_LE(aRow, 18);
    EXPECT_EQ(aSurface.Get(3 + aFont.StringWidth("ab"), aRow), 0u);
}

// FreeType's anti-aliasing may change between FreeType releases; rewrite the reference with
// TESSELON_UPDATE_GOLDEN=1 after an upgrade and review it.
TEST(SysFont, GoldenText)
{
    InstalledAccess anInstalled;
    FakeSurfaceImage aSurface(Format32(), 96, 48, 0x203040);
    Graphics g(&aSurface);
    SysFont aSmall(nullptr, "Tahoma", 8);
    SysFont aBold(nullptr, "SansSerif", 12, 0, true);
    SysFont anItalic(nullptr, "Arial", 10, 1, false, true);
    // The two escaped bytes are Windows-1252 codes for the euro sign and an accented e, so the
    // picture also covers the character conversion.
    aSmall.DrawString(&g, 2, 10, "FPS: 60 \x80\xE9", Color(255, 255, 0), g.mClipRect);
    aBold.DrawString(&g, 2, 26, "Quib&Co", Color(255, 255, 255), g.mClipRect);
    // Narrowed only now, so the first two strings are drawn with the full clip. From here on, ink
    // is limited to columns 0 to 59 and rows 30 to 47, which cuts the last string.
    g.ClipRect(0, 30, 60, 18);
    anItalic.DrawString(&g, 2, 42, "clipped text", Color(120, 200, 255), g.mClipRect);
    std::vector<uint32_t> anArgb(size_t(96) * 48);
    // The surface's top byte is 0, which would read as fully transparent in ARGB, so the alpha is
    // forced to opaque before the comparison.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 96; ++x)
            anArgb[size_t(y) * 96 + x] = 0xFF000000 | aSurface.Get(x, y);
    EXPECT_TRUE(TestSupport::MatchesGolden("tests/graphics/golden/sys_font_text.png", anArgb.data(), 96, 48));
}
