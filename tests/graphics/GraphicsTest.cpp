// The drawing context: translation, clipping, tint and the calls it makes on its destination.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"

using namespace Quib;

namespace {

// Tests Graphics without real pixels: the destination is an image whose drawing overrides append a
// line of text to a list, and a fake font does the same for strings. A test sets up translation,
// clip, colour or flags, draws, and compares the texts, so the order of calls and the coordinates
// after clipping both count. The expected strings depend on the exact format built here, and a
// change to it must be made in them too.
std::string Str(const Rect& r)
{
    std::ostringstream s;
    s << "(" << r.mX << "," << r.mY << "," << r.mWidth << "," << r.mHeight << ")";
    return s.str();
}

// An image that records the operations it is asked for, one line each.
class RecordingImage : public Image {
public:
    // Grows for the life of the image, so a test with a second step clears it in between.
    std::vector<std::string> mCalls;

    RecordingImage(int32_t theWidth, int32_t theHeight)
    {
        // Graphics takes its starting clip from these two sizes, so they must be set before a
        // context is made on the image.
        mWidth = theWidth;
        mHeight = theHeight;
    }
    void FillRect(const Rect& r, const Color&, int32_t theMode) override
    {
        // The mode is recorded for fills only; colours are dropped, so these texts cannot show a
        // wrong colour.
        mCalls.push_back("Fill" + Str(r) + " m" + std::to_string(theMode));
    }
    void DrawRect(const Rect& r, const Color&, int32_t) override { mCalls.push_back("Rect" + Str(r)); }
    void DrawLine(double x1, double y1, double x2, double y2, const Color&, int32_t) override
    {
        // A stream prints whole numbers as "9" and fractions as "3.75", where std::to_string would
        // give "9.000000" and "3.750000".
        std::ostringstream s;
        s << "Line(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
        mCalls.push_back(s.str());
    }
    void Blt(Image*, int32_t x, int32_t y, const Rect& src, const Color& tint, int32_t) override
    {
        // White means no tint. Any other colour is noted as tinted without its value, so a wrong
        // tint colour would go unnoticed here.
        mCalls.push_back("Blt@" + std::to_string(x) + "," + std::to_string(y) + " src" + Str(src) +
                         (tint == Color::White ? "" : " tinted"));
    }
    void BltF(Image*, float x, float y, const Rect& src, const Rect& clip, const Color&, int32_t) override
    {
        std::ostringstream s;
        s << "BltF@" << x << "," << y << " src" << Str(src) << " clip" << Str(clip);
        mCalls.push_back(s.str());
    }
    void BltRotated(Image*, float x, float y, const Rect& src, const Rect&, const Color&, int32_t, double a, int32_t cx,
                    int32_t cy) override
    {
        // The clip and tint are left out of this text; the pivot is kept because the callers may
        // leave it to a default.
        std::ostringstream s;
        s << "Rot@" << x << "," << y << " src" << Str(src) << " a" << a << " c" << cx << "," << cy;
        mCalls.push_back(s.str());
    }
    void StretchBlt(Image*, const Rect& dest, const Rect& src, const Rect& clip, const Color&, int32_t,
                    bool fast) override
    {
        mCalls.push_back("Stretch dest" + Str(dest) + " src" + Str(src) + " clip" + Str(clip) +
                         (fast ? " fast" : " slow"));
    }
};

using Calls = std::vector<std::string>;

} // namespace

TEST(Graphics, Defaults)
{
    RecordingImage anImage(30, 20);
    Graphics g(&anImage);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 30, 20));
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(g.mDrawMode, 0);
    EXPECT_FALSE(g.mColorizeImages);
    EXPECT_FALSE(g.mFastStretch);
    EXPECT_EQ(g.mFont, nullptr);
}

TEST(Graphics, TranslationTruncatesTowardZero)
{
    RecordingImage anImage(10, 10);
    Graphics g(&anImage);
    // The two values tell truncation from other roundings: -0.5 becomes 0, where floor gives -1,
    // and 1.75 becomes 1, where rounding to nearest gives 2.
    g.mTransX = -0.5f;
    g.mTransY = 1.75f;
    g.FillRect(0, 0, 3, 3);
    EXPECT_EQ(anImage.mCalls, Calls{"Fill(0,1,3,3) m0"});
}

TEST(Graphics, TranslateMovesDrawsButNotTheClip)
{
    RecordingImage anImage(10, 10);
    Graphics g(&anImage);
    g.Translate(4, 4);
    // Moved to (4,4), the 10 by 10 fill would reach 14, but the clip still ends at 10, which
    // leaves 6 by 6.
    g.FillRect(0, 0, 10, 10);
    EXPECT_EQ(anImage.mCalls, Calls{"Fill(4,4,6,6) m0"});
    g.ClipRect(0, 0, 2, 2); // in translated coordinates
    EXPECT_EQ(g.mClipRect, Rect(4, 4, 2, 2));
    g.ClipRect(-100, -100, 1000, 1000); // a clip never grows
    EXPECT_EQ(g.mClipRect, Rect(4, 4, 2, 2));
}

TEST(Graphics, FillForwardsEmptyRectButSkipsTransparentColour)
{
    RecordingImage anImage(10, 10);
    Graphics g(&anImage);
    // The rectangle misses the 10 by 10 clip entirely, yet the fill is still passed on with zero
    // size, so a destination has to accept empty rectangles.
    g.FillRect(20, 20, 5, 5);
    EXPECT_EQ(anImage.mCalls, Calls{"Fill(0,0,0,0) m0"});
    anImage.mCalls.clear();
    // Alpha 0 decides, whatever the other channels hold: neither the fill nor the outline reaches
    // the image.
    g.SetColor(Color(255, 0, 0, 0));
    g.FillRect(0, 0, 5, 5);
    g.DrawRect(0, 0, 5, 5);
    EXPECT_TRUE(anImage.mCalls.empty());
}

TEST(Graphics, OutlineInsideIsOneCallElseFourClippedFills)
{
    RecordingImage anImage(10, 10);
    Graphics g(&anImage);
    // The right and bottom sides are drawn at x + width and y + height, so a size of 9 covers
    // pixels 0 to 9 and just fits the clip, while 10 needs column and row 10.
    g.DrawRect(0, 0, 9, 9);
    EXPECT_EQ(anImage.mCalls, Calls{"Rect(0,0,9,9)"});
    anImage.mCalls.clear();
    g.DrawRect(0, 0, 10, 10);
    // The right and bottom sides lie outside: clipped to empty rectangles on the clip's edge.
    EXPECT_EQ(anImage.mCalls,
              (Calls{"Fill(0,0,10,1) m0", "Fill(0,10,10,0) m0", "Fill(0,1,1,9) m0", "Fill(10,1,0,9) m0"}));
}

TEST(Graphics, LineClipping)
{
    // The clip is 10 by 10, so its last pixel is 9 and clipped ends are inclusive. The diagonal
    // from (-5,-5) to (15,15) has slope 1, so it enters at (0,0) and leaves at (9,9).
    struct Case {
        int x1, y1, x2, y2;
        const char* mExpected; // "" = nothing drawn
    } const kCases[] = {
        {-10, 5, 20, 5, "Line(0,5)-(9,5)"},
        {20, 5, -10, 5, "Line(0,5)-(9,5)"}, // ends swapped so x grows
        {12, 0, 30, 9, ""},                 // wholly right of the clip
        {0, -5, 9, -1, ""},                 // both ends above
        {0, -10, 0, 20, "Line(0,0)-(0,9)"},
        {-5, -5, 15, 15, "Line(0,0)-(9,9)"},
        {2, 3, 4, 5, "Line(2,3)-(4,5)"},
    };
    for (const Case& c : kCases) {
        // A new image for each case keeps its calls apart, so the first entry belongs to this
        // line.
        RecordingImage anImage(10, 10);
        Graphics g(&anImage);
        g.DrawLine(c.x1, c.y1, c.x2, c.y2);
        // Indexing an empty list would be undefined, so no call is turned into the empty string
        // that the table uses.
        const std::string aGot = anImage.mCalls.empty() ? "" : anImage.mCalls[0];
        EXPECT_EQ(aGot, c.mExpected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST(Graphics, DrawImageClipsToSourcePart)
{
    RecordingImage aDest(100, 100);
    RecordingImage aSource(32, 32);
    Graphics g(&aDest);
    // Eight columns and rows fall outside the clip, so the source starts at 8, 32 - 8 = 24 remain,
    // and the destination moves to 0.
    g.DrawImage(&aSource, -8, -8);
    EXPECT_EQ(aDest.mCalls, Calls{"Blt@0,0 src(8,8,24,24)"});
    aDest.mCalls.clear();
    g.DrawImage(&aSource, 100, 0); // wholly outside
    EXPECT_TRUE(aDest.mCalls.empty());
}

TEST(Graphics, DrawImageSourceRectangleMustLieInsideTheImage)
{
    RecordingImage aDest(100, 100);
    RecordingImage aSource(32, 32);
    Graphics g(&aDest);
    // The part ends at 16 + 16 = 32, exactly the image's width, which is allowed. On the
    // destination 90 + 16 passes 100, so 10 columns remain.
    g.DrawImage(&aSource, 90, 0, Rect(16, 4, 16, 8));
    EXPECT_EQ(aDest.mCalls, Calls{"Blt@90,0 src(16,4,10,8)"});
    aDest.mCalls.clear();
    // Past the right or bottom edge, and (reading before the pixels) a negative position.
    g.DrawImage(&aSource, 0, 0, Rect(20, 0, 13, 4));
    g.DrawImage(&aSource, 0, 0, Rect(0, 30, 4, 3));
    // Three of the four columns do exist in the image, but a part that sticks out is refused whole
    // and not trimmed.
    g.DrawImage(&aSource, 0, 0, Rect(-1, 0, 4, 4));
    g.DrawImage(&aSource, 0, 0, Rect(0, -4, 4, 4));
    EXPECT_TRUE(aDest.mCalls.empty());
}

TEST(Graphics, TintIsTheColourOnlyWhenColourising)
{
    RecordingImage aDest(10, 10);
    RecordingImage aSource(4, 4);
    Graphics g(&aDest);
    // Setting a colour alone must not tint images; the first draw still passes white.
    g.SetColor(Color(10, 20, 30));
    g.DrawImage(&aSource, 0, 0);
    g.SetColorizeImages(true);
    g.DrawImage(&aSource, 0, 0);
    EXPECT_EQ(aDest.mCalls, (Calls{"Blt@0,0 src(0,0,4,4)", "Blt@0,0 src(0,0,4,4) tinted"}));
}

TEST(Graphics, FloatRotatedAndStretchedForms)
{
    RecordingImage aDest(50, 50);
    RecordingImage aSource(7, 5);
    Graphics g(&aDest);
    g.Translate(1, 2);
    // The horizontal translation is now 1.25. Quarters are exact in binary floating point, so the
    // sums print without rounding noise.
    g.mTransX += 0.25f;
    g.DrawImageF(&aSource, 2.5f, 3.0f);
    g.DrawImageRotatedF(&aSource, 0.0f, 0.0f, 1.5);
    // Integer positions keep the fraction of the translation in the rotated form: 1 + 1.25 = 2.25.
    g.DrawImageRotated(&aSource, 1, 1, 0.5, 1, 1, nullptr);
    // The default pivot is the middle of the part, measured from the part's own corner: 4/2 = 2
    // and 3/2 = 1, not the image's 3,2.
    const Rect aPart(1, 1, 4, 3);
    g.DrawImageRotated(&aSource, 0, 0, 0.5, &aPart);
    g.SetFastStretch(true);
    // Stretching works on whole pixels, so here the translation 1.25 is truncated to 1.
    g.DrawImageStretched(&aSource, Rect(0, 0, 14, 10), Rect(0, 0, 7, 5));
    EXPECT_EQ(aDest.mCalls, (Calls{"BltF@3.75,5 src(0,0,7,5) clip(0,0,50,50)",
                                   "Rot@1.25,2 src(0,0,7,5) a1.5 c3,2", // about the middle: (7/2, 5/2)
                                   "Rot@2.25,3 src(0,0,7,5) a0.5 c1,1", "Rot@1.25,2 src(1,1,4,3) a0.5 c2,1",
                                   "Stretch dest(1,2,14,10) src(0,0,7,5) clip(0,0,50,50) fast"}));
}

TEST(Graphics, FloatRotatedAndStretchedSourcesOutsideTheImageDrawNothing)
{
    RecordingImage aDest(50, 50);
    RecordingImage aSource(8, 8);
    Graphics g(&aDest);
    // Starts inside the 8 by 8 image but ends at 4 + 8 = 12.
    const Rect aBad(4, 4, 8, 8);
    g.DrawImageF(&aSource, 0, 0, aBad);
    g.DrawImageRotatedF(&aSource, 0, 0, 1.0, &aBad);
    g.DrawImageStretched(&aSource, Rect(0, 0, 20, 20), Rect(-1, 0, 4, 4));
    // A source of no width is refused too, although it lies within the image.
    g.DrawImageStretched(&aSource, Rect(0, 0, 20, 20), Rect(0, 0, 0, 4));
    EXPECT_TRUE(aDest.mCalls.empty());
}

TEST(Graphics, NinePartBoxTilesEdgesAndCentre)
{
    RecordingImage aDest(100, 100);
    RecordingImage aSource(9, 9);
    Graphics g(&aDest);
    // The 9 by 9 source splits into thirds of 3 pixels. Between the corners remain 20 - 6 = 14
    // columns and 12 - 6 = 6 rows, so 14/3 rounds up to five tiles across and 6/3 gives two down.
    g.DrawImageBox(Rect(0, 0, 20, 12), &aSource);
    // The order matters as well as the set: opposite edges are drawn in pairs, so changing the
    // loops fails this test even if the picture stays the same.
    const Calls kExpected = {
        // corners
        "Blt@0,0 src(0,0,3,3)", "Blt@17,0 src(6,0,3,3)", "Blt@0,9 src(0,6,3,3)", "Blt@17,9 src(6,6,3,3)",
        // top and bottom edges: five tiles, the last cut to 2 columns
        "Blt@3,0 src(3,0,3,3)", "Blt@3,9 src(3,6,3,3)", "Blt@6,0 src(3,0,3,3)", "Blt@6,9 src(3,6,3,3)",
        "Blt@9,0 src(3,0,3,3)", "Blt@9,9 src(3,6,3,3)", "Blt@12,0 src(3,0,3,3)", "Blt@12,9 src(3,6,3,3)",
        "Blt@15,0 src(3,0,2,3)", "Blt@15,9 src(3,6,2,3)",
        // left and right edges: two tiles fill the six rows
        "Blt@0,3 src(0,3,3,3)", "Blt@17,3 src(6,3,3,3)", "Blt@0,6 src(0,3,3,3)", "Blt@17,6 src(6,3,3,3)",
        // centre, column by column, cut to 14 by 6
        "Blt@3,3 src(3,3,3,3)", "Blt@3,6 src(3,3,3,3)", "Blt@6,3 src(3,3,3,3)", "Blt@6,6 src(3,3,3,3)",
        "Blt@9,3 src(3,3,3,3)", "Blt@9,6 src(3,3,3,3)", "Blt@12,3 src(3,3,3,3)", "Blt@12,6 src(3,3,3,3)",
        "Blt@15,3 src(3,3,2,3)", "Blt@15,6 src(3,3,2,3)"};
    EXPECT_EQ(aDest.mCalls, kExpected);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100)); // the caller's context is unchanged
}

TEST(Graphics, NinePartBoxWithoutMiddleDrawsNothing)
{
    RecordingImage aDest(100, 100);
    RecordingImage aSource(9, 9);
    Graphics g(&aDest);
    // A 0-wide or 0-high source would divide the tile counts by zero.
    g.DrawImageBox(Rect(0, 0, 0, 9), Rect(0, 0, 20, 20), &aSource);
    g.DrawImageBox(Rect(0, 0, 9, 0), Rect(0, 0, 20, 20), &aSource);
    EXPECT_TRUE(aDest.mCalls.empty());
}

namespace {

// Gives each character a width of 6 and records texts at the position received, so a test can see
// what Graphics passes on before any translation by a font.
class FakeFont : public Font {
public:
    std::vector<std::string> mDrawn;
    Rect mClip;
    FakeFont()
    {
        mAscent = 8;
        mHeight = 11;
        mLineSpacingOffset = 2;
    }
    int32_t StringWidth(const std::string& theText) override { return int32_t(theText.size()) * 6; }
    void DrawString(Graphics*, int32_t x, int32_t y, const std::string& theText, const Color&,
                    const Rect& theClip) override
    {
        mDrawn.push_back(theText + "@" + std::to_string(x) + "," + std::to_string(y));
        // Only the clip of the latest call is kept.
        mClip = theClip;
    }
    // The copy is on the heap for the caller to delete, and carries the texts recorded so far.
    Font* Duplicate() override { return new FakeFont(*this); }
};

} // namespace

TEST(Graphics, TextGoesThroughTheFont)
{
    RecordingImage aDest(40, 40);
    Graphics g(&aDest);
    EXPECT_EQ(g.StringWidth("abc"), 0); // no font: width 0, no crash
    g.DrawString("abc", 1, 2);          // no font: nothing
    FakeFont aFont;
    g.SetFont(&aFont);
    g.Translate(5, 5);
    g.ClipRect(0, 0, 10, 10);
    g.DrawString("hi", 1, 2); // untranslated: the font adds the translation itself
    EXPECT_EQ(aFont.mDrawn, std::vector<std::string>{"hi@1,2"});
    // The clip arrives in destination coordinates, already moved by (5,5), unlike the text
    // position.
    EXPECT_EQ(aFont.mClip, Rect(5, 5, 10, 10));
    EXPECT_EQ(g.StringWidth("abcd"), 24);
}

TEST(Font, BaseMetricsAndWidths)
{
    FakeFont aFont;
    // Descent is height less ascent, 11 - 8; line spacing is height plus offset, 11 + 2.
    EXPECT_EQ(aFont.GetDescent(), 3);
    EXPECT_EQ(aFont.GetLineSpacing(), 13);
    // The fake does not override CharWidth, so the base class has to get the 6 from StringWidth.
    EXPECT_EQ(aFont.CharWidth('x'), 6);
    EXPECT_EQ(aFont.CharWidth(0), 0);
    EXPECT_EQ(aFont.CharWidthKern('x', 'y'), 6);
}

TEST(Graphics, NullDestinationDrawsNothing)
{
    Graphics g(nullptr);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 0, 0));
    RecordingImage aSource(4, 4);
    g.FillRect(0, 0, 5, 5);
    g.DrawRect(0, 0, 5, 5);
    g.DrawLine(0, 0, 5, 5);
    g.DrawImage(&aSource, 0, 0);
    g.DrawImageBox(Rect(0, 0, 3, 3), &aSource);
    g.DrawImageF(&aSource, 0.5f, 0.5f);
    g.DrawString("x", 0, 0);
    // Although null was passed, mDestImage points to an image of zero width, so it can be
    // dereferenced and the clip is empty.
    EXPECT_EQ(g.mDestImage->mWidth, 0);
}

TEST(Graphics, CopiesSaveAndRestoreState)
{
    RecordingImage aDest(10, 10);
    Graphics g(&aDest);
    // The copy is the save and the assignment the restore. As ClipRect can only shrink the clip,
    // this is how the test gets the full one back.
    Graphics aSaved(g);
    g.Translate(3, 3);
    g.SetColor(Color::White);
    g.ClipRect(0, 0, 2, 2);
    g = aSaved;
    EXPECT_EQ(g.mTransX, 0.0f);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 10, 10));
    // The caller owns the context returned by Create, but the destination is shared: deleting the
    // context must leave aDest alone, as it lives on the stack.
    Graphics* aHeap = g.Create();
    EXPECT_EQ(aHeap->mDestImage, &aDest);
    delete aHeap;
}

TEST(Graphics, HugeTranslationSaturatesInsteadOfOverflowing)
{
    RecordingImage aDest(10, 10);
    Graphics g(&aDest);
    // Far above the int32_t maximum of 2147483647, where a plain float conversion would be
    // undefined.
    g.mTransX = 1e20f;
    g.FillRect(0, 0, 5, 5);
    // An image wholly outside the clip is dropped without a call, whereas the fill is forwarded
    // empty, so just one entry is expected.
    g.DrawImage(&aDest, 0, 0);
    ASSERT_EQ(aDest.mCalls.size(), 1u); // the fill, clipped to nothing
    EXPECT_EQ(aDest.mCalls[0], "Fill(0,0,0,0) m0");
}
