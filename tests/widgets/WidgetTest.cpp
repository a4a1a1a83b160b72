// Widget base: layout rules, click decoding, change operations, colour table and the text helpers.
#include <gtest/gtest.h>

#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using namespace WidgetTests;

namespace {

// Counts Resize calls (Layout must end in exactly one).
class ResizeCounter : public Widget {
public:
    // Public so a test can zero it after placing the widget; otherwise the setup's own Resize
    // would be counted as well.
    int mResizes = 0;
    // Counts each call, even one that passes the present bounds, so a Layout that changes nothing
    // still shows up as one Resize.
    void Resize(int x, int y, int w, int h) override
    {
        ++mResizes;
        Widget::Resize(x, y, w, h);
    }
};

// One row of the layout table. mExpected is the whole rectangle, so a flag that disturbs an edge
// it should leave alone fails the row too.
struct LayoutCase {
    const char* mName;
    int mFlags;
    int mDx, mDy, mDw, mDh;
    Rect mExpected;
};

} // namespace

// Reference (100, 50, 40, 20); widget starts at (10, 20, 30, 10).
TEST(WidgetLayout, EachFlagAndCompositions)
{
    // Each row can be worked out by hand from the two rectangles. SAME_RIGHT: 100 + 40 - 30 + 1 =
    // 111. ABOVE: 50 - 10 - 2 = 38. GROW_TO_RIGHT: 100 + 40 - 10 - 1 = 129. GROW_TO_TOP: 20 + 10
    // is not used, only the distance 50 - 20 + 1 = 31. In the rounding row (40 - 45) / 2 is -2,
    // giving 98, where rounding down would give 97.
    const LayoutCase kCases[] = {
        // name                      flags                                         dx dy dw dh  expected
        {"SAME_WIDTH", LAYOUT_SAME_WIDTH, 0, 0, 5, 0, {10, 20, 45, 10}},
        {"SAME_HEIGHT", LAYOUT_SAME_HEIGHT, 0, 0, 0, -5, {10, 20, 30, 15}},
        {"unused 0x4|0x8", 0x4 | 0x8, 9, 9, 9, 9, {10, 20, 30, 10}},
        {"SET_LEFT", LAYOUT_SET_LEFT, 7, 0, 0, 0, {7, 20, 30, 10}},
        {"SET_TOP", LAYOUT_SET_TOP, 0, 8, 0, 0, {10, 8, 30, 10}},
        {"SET_WIDTH", LAYOUT_SET_WIDTH, 0, 0, 99, 0, {10, 20, 99, 10}},
        {"SET_HEIGHT", LAYOUT_SET_HEIGHT, 0, 0, 0, 77, {10, 20, 30, 77}},
        {"ABOVE", LAYOUT_ABOVE, 0, -2, 0, 0, {10, 38, 30, 10}},
        {"BELOW", LAYOUT_BELOW, 0, 3, 0, 0, {10, 73, 30, 10}},
        {"RIGHT_OF", LAYOUT_RIGHT_OF, 4, 0, 0, 0, {144, 20, 30, 10}},
        {"LEFT_OF", LAYOUT_LEFT_OF, -4, 0, 0, 0, {66, 20, 30, 10}},
        {"SAME_LEFT", LAYOUT_SAME_LEFT, 1, 0, 0, 0, {101, 20, 30, 10}},
        {"SAME_RIGHT", LAYOUT_SAME_RIGHT, 1, 0, 0, 0, {111, 20, 30, 10}},
        {"SAME_TOP", LAYOUT_SAME_TOP, 0, 2, 0, 0, {10, 52, 30, 10}},
        {"SAME_BOTTOM", LAYOUT_SAME_BOTTOM, 0, 2, 0, 0, {10, 62, 30, 10}},
        {"GROW_TO_RIGHT", LAYOUT_GROW_TO_RIGHT, 0, 0, -1, 0, {10, 20, 129, 10}},
        {"GROW_TO_LEFT", LAYOUT_GROW_TO_LEFT, 0, 0, 1, 0, {10, 20, 91, 10}},
        {"GROW_TO_TOP", LAYOUT_GROW_TO_TOP, 0, 0, 0, 1, {10, 20, 30, 31}},
        {"GROW_TO_BOTTOM", LAYOUT_GROW_TO_BOTTOM, 0, 0, 0, 1, {10, 20, 30, 51}},
        {"CENTER_HORIZONTAL", LAYOUT_CENTER_HORIZONTAL, 0, 0, 0, 0, {105, 20, 30, 10}},
        {"CENTER_VERTICAL", LAYOUT_CENTER_VERTICAL, 0, 1, 0, 0, {10, 56, 30, 10}},
        // Width first (0x1), then centring sees the new width.
        {"SAME_WIDTH|CENTER_HORIZONTAL", LAYOUT_SAME_WIDTH | LAYOUT_CENTER_HORIZONTAL, 0, 0, -20, 0, {110, 20, 20, 10}},
        {"CENTER_HORIZONTAL rounds toward zero",
         LAYOUT_SET_WIDTH | LAYOUT_CENTER_HORIZONTAL,
         0,
         0,
         45,
         0,
         {98, 20, 45, 10}},
        {"SET_LEFT then GROW_TO_RIGHT", LAYOUT_SET_LEFT | LAYOUT_GROW_TO_RIGHT, 120, 0, 0, 0, {120, 20, 20, 10}},
        {"BELOW|SAME_LEFT|SET_HEIGHT",
         LAYOUT_BELOW | LAYOUT_SAME_LEFT | LAYOUT_SET_HEIGHT,
         0,
         0,
         0,
         12,
         {100, 70, 30, 12}},
    };
    for (const LayoutCase& c : kCases) {
        // Reference and widget are built anew for each row, so no row depends on the bounds the
        // one before it left behind.
        Widget aRef;
        aRef.Resize(100, 50, 40, 20);
        ResizeCounter w;
        w.Resize(10, 20, 30, 10);
        w.mResizes = 0;
        w.Layout(c.mFlags, &aRef, c.mDx, c.mDy, c.mDw, c.mDh);
        EXPECT_EQ(w.GetRect(), c.mExpected)
            << c.mName << ": got (" << w.mX << "," << w.mY << "," << w.mWidth << "," << w.mHeight << ")";
        // Holds for the row with unused flags as well: Layout calls Resize once even when the
        // rectangle comes out the same.
        EXPECT_EQ(w.mResizes, 1) << c.mName;
    }
}

TEST(WidgetLayout, OwnReferenceUsesBoundsBeforeTheCall)
{
    ResizeCounter w;
    w.Resize(10, 20, 30, 10);
    w.mResizes = 0;
    // Right of itself, then same width + 10: both read the old rectangle.
    w.Layout(LAYOUT_SAME_WIDTH | LAYOUT_RIGHT_OF, &w, 2, 0, 10, 0);
    // Left is 10 + 30 + 2 = 42 and width 30 + 10 = 40. Had the new width been stored before the
    // left edge was worked out, left would be 10 + 40 + 2 = 52.
    EXPECT_EQ(w.GetRect(), Rect(42, 20, 40, 10));
    EXPECT_EQ(w.mResizes, 1);
}

TEST(WidgetInput, ClickCountDecoding)
{
    // The sign and size of the click count carry the button: 1 and 2 are button 0 with that many
    // clicks, -1 and -2 are button 1, and 3 is button 2 with a single click. The expected strings
    // show the decoded pair as the last two arguments.
    struct Case {
        int mClickCount;
        const char* mDown;
        const char* mUpSequence;
    } kCases[] = {
        {1, "P.ButtonDown(3,4,0,1)", "P.Release(3,4)|P.ButtonUp(3,4,0,1)"},
        {2, "P.ButtonDown(3,4,0,2)", "P.Release(3,4)|P.ButtonUp(3,4,0,2)"},
        {-1, "P.ButtonDown(3,4,1,1)", "P.Release(3,4)|P.ButtonUp(3,4,1,1)"},
        {-2, "P.ButtonDown(3,4,1,2)", "P.Release(3,4)|P.ButtonUp(3,4,1,2)"},
        {3, "P.ButtonDown(3,4,2,1)", "P.Release(3,4)|P.ButtonUp(3,4,2,1)"},
    };
    for (const Case& c : kCases) {
        std::vector<std::string> aLog;
        ProbeWidget p("P", &aLog);
        p.MouseDown(3, 4, c.mClickCount);
        EXPECT_TRUE(p.mIsDown);
        // Entry 0 is the probe's own "Down", logged before it calls the base; entry 1 is the
        // MouseButtonDown the base makes from it. The fatal assert guards the index below.
        ASSERT_EQ(aLog.size(), 2u);
        EXPECT_EQ(aLog[1], c.mDown) << c.mClickCount;
        aLog.clear();
        p.MouseUp(3, 4, c.mClickCount);
        EXPECT_FALSE(p.mIsDown);
        std::string aJoined;
        // Starts at 1 to skip the probe's own "Up" entry. What is left is what Widget::MouseUp
        // calls, and the joined string fixes its order: MouseRelease first, then MouseButtonUp.
        for (size_t i = 1; i < aLog.size(); ++i)
            aJoined += (i > 1 ? "|" : "") + aLog[i];
        EXPECT_EQ(aJoined, c.mUpSequence) << c.mClickCount;
    }
}

TEST(WidgetState, ChangeOperationsDoNothingWithoutAChange)
{
    std::vector<std::string> aLog;
    WidgetManager aManager(nullptr);
    aManager.SetScreenSize(200, 200);
    ProbeWidget a("A", &aLog);
    a.Resize(10, 10, 50, 50);
    aManager.AddWidget(&a);
    aManager.mMouseIn = true;
    aManager.MouseMove(20, 20);
    // Adding the widget and moving the pointer over it are setup, so both dirty flags and the log
    // are cleared to leave only what the calls below cause.
    a.mDirty = false;
    aManager.mDirtyThisFrame = false;
    aLog.clear();

    // Each of these five calls passes the value the widget already has, so none may mark it or the
    // manager dirty or reach a logged callback.
    a.Resize(10, 10, 50, 50);
    a.Move(10, 10);
    a.SetVisible(true);
    a.SetDisabled(false);
    a.SetAlwaysRedrawn(false);
    EXPECT_FALSE(a.mDirty);
    EXPECT_FALSE(aManager.mDirtyThisFrame);
    // front() is safe to write here although the log should be empty: the streamed message is
    // evaluated only when the check fails, and then there is an entry.
    EXPECT_TRUE(aLog.empty()) << aLog.front();

    // One pixel of real movement is enough to set the flag on the widget and the one on its
    // manager.
    a.Move(11, 10);
    EXPECT_TRUE(a.mDirty);
    EXPECT_TRUE(aManager.mDirtyThisFrame);
    // The manager keeps a pointer to this local widget, so it is taken off the list before either
    // goes out of scope.
    aManager.RemoveWidget(&a);
}

TEST(WidgetState, ColorTableGrowsWithOpaqueBlack)
{
    Widget w;
    const int kRows[2][3] = {{1, 2, 3}, {4, 5, 6}};
    w.SetColorsRGB(kRows, 2);
    // Reading past the end extends the table: two rows were set, and asking for index 5 leaves six
    // entries, with 2 to 5 filled in.
    EXPECT_EQ(w.GetColor(5), Color(0, 0, 0, 255));
    ASSERT_EQ(w.mColors.size(), 6u);
    // The three-column form supplies the alpha itself, as 255.
    EXPECT_EQ(w.mColors[1], Color(4, 5, 6, 255));
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ(w.mColors[i], Color(0, 0, 0, 255));
    w.SetColor(8, Color(9, 9, 9, 9));
    EXPECT_EQ(w.mColors.size(), 9u);
    EXPECT_EQ(w.GetColor(8), Color(9, 9, 9, 9));
    const int kRgba[1][4] = {{10, 20, 30, 40}};
    // Setting a table replaces the old one instead of overwriting its first rows: nine entries
    // shrink to one.
    w.SetColorsRGBA(kRgba, 1);
    EXPECT_EQ(w.mColors.size(), 1u);
    EXPECT_EQ(w.GetColor(0), Color(10, 20, 30, 40));
}

TEST(WidgetGeometry, ContainsIntersectsAndInnerRect)
{
    Widget a, b, empty;
    a.Resize(0, 0, 10, 10);
    b.Resize(10, 0, 10, 10); // shares a's right edge
    EXPECT_FALSE(a.Intersects(&b));
    // Now the two share exactly one pixel, (9, 9), the smallest overlap that counts.
    b.Move(9, 9);
    EXPECT_TRUE(a.Intersects(&b));
    // Its position is well inside a, but with zero width it covers nothing, so it must not
    // intersect whichever side asks.
    empty.Resize(5, 5, 0, 4);
    EXPECT_FALSE(a.Intersects(&empty));
    EXPECT_FALSE(empty.Intersects(&a));
    EXPECT_TRUE(a.Contains(0, 0));
    EXPECT_TRUE(a.Contains(9, 9));
    // Right and bottom edges are exclusive: a width of 10 covers x from 0 to 9.
    EXPECT_FALSE(a.Contains(10, 5));
    // Four different insets make a mix-up of sides visible. In order they are left, top, right and
    // bottom, so the inner size is 10 - 1 - 3 = 6 by 10 - 2 - 4 = 4.
    a.mInsets[0] = 1;
    a.mInsets[1] = 2;
    a.mInsets[2] = 3;
    a.mInsets[3] = 4;
    EXPECT_EQ(a.GetInnerRect(), Rect(1, 2, 6, 4));
}

TEST(WidgetText, CountDigits)
{
    Widget w;
    // Covers the edges: zero still has one digit, a minus sign is not counted, and 9 to 10 and 99
    // to 100 are where the count steps up.
    const std::pair<int, int> kCases[] = {{0, 1},  {9, 1},   {10, 2},        {-5, 1},
                                          {99, 2}, {100, 3}, {999999999, 9}, {1024, 4}};
    for (auto [n, digits] : kCases)
        EXPECT_EQ(w.CountDigits(n), digits) << n;
}

namespace {

// One call of DrawFormattedString and the DrawString calls it should lead to. Text is drawn in
// runs of one colour, so an escape between two letters gives two entries in mDraws.
struct FormattedCase {
    const char* mName;
    std::string mText;
    int mJustify;
    int mOffset;
    // -1 means up to the end of the text; a length that runs past the end is cut back to it.
    int mLength;
    bool mEscapes;
    // Visible characters times 6 px. Escapes add nothing, and "^^" counts as one character.
    int mExpectedWidth;
    // Expected draws: text @ x, and colour red channel.
    std::vector<std::tuple<std::string, int, int>> mDraws;
};

} // namespace

TEST(WidgetText, DrawFormattedStringTable)
{
    // Alpha 200 is unlike the usual 255, and red 10 is unlike the 255 and 0 the escapes set, so a
    // lost alpha or a missed colour change shows.
    const Color kStart(10, 20, 30, 200);
    // The box starts at x = 5 and is 40 wide. In "ab^FF0000^cd" the second run starts at 5 + 2 x 6
    // = 17. Centring uses the visible width of all runs: "a" and "b" take 12, so they start at 5 +
    // 14 = 19 and 25. In the last row 8 characters leave "ab^FF000", an escape with no closing
    // caret, so drawing ends after "ab".
    const FormattedCase kCases[] = {
        // name, text, justify, offset, length, escapes, width, draws (text, x, red)
        {"plain left", "abc", -1, 0, -1, true, 18, {{"abc", 5, 10}}},
        {"escape red", "ab^FF0000^cd", -1, 0, -1, true, 24, {{"ab", 5, 10}, {"cd", 17, 255}}},
        {"lower-case hex, bad digits count 0", "a^ffzz00^b", -1, 0, -1, true, 12, {{"a", 5, 10}, {"b", 11, 255}}},
        {"double caret", "a^^b", -1, 0, -1, true, 18, {{"a^b", 5, 10}}},
        {"short escape stops", "ab^12345", -1, 0, -1, true, 12, {{"ab", 5, 10}}},
        {"escapes off", "a^b", -1, 0, -1, false, 18, {{"a^b", 5, 10}}},
        {"centred", "ab", 0, 0, -1, true, 12, {{"ab", 5 + (40 - 12) / 2, 10}}},
        {"right", "ab", 1, 0, -1, true, 12, {{"ab", 5 + 40 - 12, 10}}},
        {"centred with escape keeps start colour first",
         "a^00FF00^b",
         0,
         0,
         -1,
         true,
         12,
         {{"a", 5 + 14, 10}, {"b", 5 + 14 + 6, 0}}},
        {"offset and length", "hello world", -1, 6, 3, true, 18, {{"wor", 5, 10}}},
        {"length past the end", "hello", -1, 3, 99, true, 12, {{"lo", 5, 10}}},
        {"escape cut by the range stops", "ab^FF0000^cd", -1, 0, 8, true, 12, {{"ab", 5, 10}}},
    };
    for (const FormattedCase& c : kCases) {
        auto aCanvas = MakeCanvas(60, 20);
        BoxFont aFont;
        Graphics g(aCanvas.get());
        g.SetFont(&aFont);
        g.SetColor(kStart);
        Widget w;
        gColorEscapesEnabled = c.mEscapes;
        int aWidth = w.DrawFormattedString(&g, c.mText, 5, 12, 40, c.mJustify, true, c.mOffset, c.mLength);
        // The switch is global. It goes back on before any assert can leave the test early, so
        // later tests do not run with escapes off.
        gColorEscapesEnabled = true;
        EXPECT_EQ(aWidth, c.mExpectedWidth) << c.mName;
        // Fatal, because the loop below indexes the log by the expected draws.
        ASSERT_EQ(aFont.mLog->size(), c.mDraws.size()) << c.mName;
        for (size_t i = 0; i < c.mDraws.size(); ++i) {
            const auto& [text, x, red] = c.mDraws[i];
            EXPECT_EQ((*aFont.mLog)[i].mText, text) << c.mName << " draw " << i;
            EXPECT_EQ((*aFont.mLog)[i].mX, x) << c.mName << " draw " << i;
            EXPECT_EQ((*aFont.mLog)[i].mY, 12) << c.mName;
            EXPECT_EQ((*aFont.mLog)[i].mColor.mRed, red) << c.mName << " draw " << i;
            // An escape keeps the context's alpha.
            EXPECT_EQ((*aFont.mLog)[i].mColor.mAlpha, 200) << c.mName << " draw " << i;
        }
        // Not restored: the context keeps the last escape's colour.
        if (!c.mDraws.empty()) {
            EXPECT_EQ(g.GetColor().mRed, std::get<2>(c.mDraws.back())) << c.mName;
        }
    }
}

TEST(WidgetText, MeasuringDrawsNothing)
{
    BoxFont aFont;
    // No image is needed, since with the draw argument false the text is only measured.
    Graphics g(nullptr);
    g.SetFont(&aFont);
    Widget w;
    EXPECT_EQ(w.DrawFormattedString(&g, "ab^FF0000^cd", 0, 0, 100, 0, false), 24);
    EXPECT_TRUE(aFont.mLog->empty());
    // The escape in the text was stepped over without being applied: the context still has the
    // opaque black it started with.
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
}

namespace {

// Draws the text wrapped in a rectangle at (3, 10) and rebuilds the lines from the font's log. The
// height goes out through theHeight. A font passed in, for example one with kerning, must come
// with an empty log, because every entry is read as part of this text.
std::vector<std::string> WrapLines(const std::string& theText, int theWidth, int* theHeight, BoxFont* theFont = nullptr)
{
    BoxFont aLocal;
    BoxFont* aFont = theFont != nullptr ? theFont : &aLocal;
    auto aCanvas = MakeCanvas(100, 100);
    Graphics g(aCanvas.get());
    g.SetFont(aFont);
    Widget w;
    *theHeight = w.DrawWrappedText(&g, Rect(3, 10, theWidth, 80), theText, -1, -1);
    // Lines by base line: the first lies at top + ascent - ascent padding, then every 12 px.
    // An empty line draws nothing, so it shows only as a skipped base line.
    std::vector<std::string> aLines;
    for (const auto& aCall : *aFont->mLog) {
        // The first base line is 10 + 8 - 2 = 16. A call at y = 40 gives (40 - 16) / 12 = 2, the
        // third line.
        int anIndex = (aCall.mY - (10 + 6)) / 12;
        // A non-fatal check, since gtest's fatal asserts can only be used in functions returning
        // void.
        EXPECT_EQ((aCall.mY - (10 + 6)) % 12, 0) << theText;
        if (static_cast<int>(aLines.size()) <= anIndex)
            aLines.resize(static_cast<size_t>(anIndex) + 1);
        // Appends, as a line with an escape in it arrives as several calls: "ab" and "cd" on one
        // base line become "abcd".
        aLines[static_cast<size_t>(anIndex)] += aCall.mText;
    }
    return aLines;
}

} // namespace

TEST(WidgetText, DrawWrappedTextBreaks)
{
    // Widths are picked around the 6 px characters. "one two" is 7 x 6 = 42, so it fits at 42 and
    // breaks at 41, and the space at the break is not drawn. "abcdefgh" at 30 has room for five
    // letters.
    struct Case {
        const char* mText;
        int mWidth;
        std::vector<std::string> mLines;
    } kCases[] = {
        {"one two three", 48, {"one two", "three"}},
        {"one two three", 42, {"one two", "three"}},
        {"one two three", 41, {"one", "two", "three"}},
        // A word wider than the rectangle breaks inside the word.
        {"abcdefgh", 30, {"abcde", "fgh"}},
        // A single character wider than the rectangle still forms a line.
        {"abc", 4, {"a", "b", "c"}},
        // A break that uses up the text leaves no empty last line.
        {"abc\n", 100, {"abc"}},
        {"ab\ncd", 100, {"ab", "cd"}},
        {"ab\n\ncd", 100, {"ab", "", "cd"}},
        // An escape has no width and carries its colour into the next line.
        {"ab^FF0000^cd ef", 30, {"abcd", "ef"}},
        {"a^^b", 12, {"a^", "b"}},
        // A broken escape at the very end never reads past the text.
        {"ab^F", 100, {"ab"}},
    };
    for (const Case& c : kCases) {
        int aHeight = 0;
        std::vector<std::string> aLines = WrapLines(c.mText, c.mWidth, &aHeight);
        // Empty lines draw nothing; the log only shows them as skipped base lines.
        std::vector<std::string> anExpected;
        for (const std::string& s : c.mLines)
            anExpected.push_back(s);
        EXPECT_EQ(aLines, anExpected) << c.mText << " in " << c.mWidth;
        // descent + (ascent - padding) + (lines - 1) x spacing
        EXPECT_EQ(aHeight, 2 + 6 + (static_cast<int>(c.mLines.size()) - 1) * 12) << c.mText;
    }
}

TEST(WidgetText, DrawWrappedTextHeightOfEmptyTextAndColourKept)
{
    int aHeight = 0;
    EXPECT_TRUE(WrapLines("", 50, &aHeight).empty());
    // With no lines the (lines - 1) x spacing term is -12, so the result is -4, not zero.
    EXPECT_EQ(aHeight, 6 + 2 - 12);

    BoxFont aFont;
    auto aCanvas = MakeCanvas(100, 40);
    Graphics g(aCanvas.get());
    g.SetFont(&aFont);
    g.SetColor(Color(1, 2, 3, 4));
    Widget w;
    w.DrawWrappedText(&g, Rect(0, 0, 100, 40), "x^FF0000^y", 20, -1);
    // Unlike DrawFormattedString, the wrapped form puts the context's colour back afterwards.
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));
    // The last run was still drawn in the escape's red, with the alpha of 4 taken from the
    // context.
    EXPECT_EQ(aFont.mLog->back().mColor, Color(255, 0, 0, 4));
}

TEST(WidgetText, DrawWrappedTextUsesKerning)
{
    BoxFont aFont;
    // The key is the character first and the one before it second, so this widens 'b' after 'a': 6
    // + 6 + 5 = 17. At 16 the pair must break; without kerning its 12 px would fit.
    aFont.mKerning[{'b', 'a'}] = 5; // "ab" is 17 wide
    int aHeight = 0;
    std::vector<std::string> aLines = WrapLines("ab", 16, &aHeight, &aFont);
    EXPECT_EQ(aLines, (std::vector<std::string>{"a", "b"}));
}

TEST(WidgetText, MeasureWrappedTextMatchesDrawing)
{
    BoxFont aFont;
    auto aCanvas = MakeCanvas(10, 10);
    Graphics g(aCanvas.get());
    g.SetFont(&aFont);
    Widget w;
    // A width of 41 gives three lines, so 8 + 24 = 32 with the font's own spacing of 12 (asked for
    // by -1), and 8 + 40 = 48 with 20.
    EXPECT_EQ(w.MeasureWrappedText(&g, 41, "one two three", -1), 2 + 6 + 2 * 12);
    EXPECT_EQ(w.MeasureWrappedText(&g, 41, "one two three", 20), 2 + 6 + 2 * 20);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(PixelAt(aCanvas.get(), x, y), 0xFF204060u);
}

TEST(WidgetText, CenteredTextAndShadow)
{
    BoxFont aFont;
    auto aCanvas = MakeCanvas(100, 40);
    Graphics g(aCanvas.get());
    g.SetFont(&aFont);
    Widget w;
    w.Resize(0, 0, 41, 40);
    Rect r = w.DrawCenteredText(&g, 20, "abc");
    // Left is (41 - 18) / 2 = 11, rounded down. The y passed in is the base line, so the top is 20
    // - 8 = 12.
    EXPECT_EQ(r, Rect(11, 12, 18, 10));
    r = w.DrawCenteredTextShadowed(&g, 20, "abc", Color(255, 0, 0), Color(0, 0, 255), Point(-2, 3));
    // The rectangle covers text and shadow together: the offset of -2 moves the left edge to 9 and
    // widens it to 20, and the 3 down makes the height 13.
    EXPECT_EQ(r, Rect(9, 12, 20, 13));
    ASSERT_EQ(aFont.mLog->size(), 3u);
    // Entry 0 is from the plain call above. The shadow comes before the text, so that the text
    // lies on top where they overlap.
    EXPECT_EQ((*aFont.mLog)[1].mX, 9);
    EXPECT_EQ((*aFont.mLog)[1].mY, 23);
    EXPECT_EQ((*aFont.mLog)[1].mColor, Color(0, 0, 255));
    EXPECT_EQ((*aFont.mLog)[2].mX, 11);
    EXPECT_EQ(g.GetColor(), Color(255, 0, 0));
}

TEST(WidgetText, DrawNumberFromStripShowsOneCellPerDigit)
{
    // Ten 3 x 2 cells, each of its own colour; what each cell looks like once blitted is taken
    // from a plain draw of the whole strip, so the test does not depend on blit rounding.
    auto aStrip = MakeCanvas(30, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 30; ++x)
            aStrip->GetBits()[y * 30 + x] = 0xFF102030u + 0x00140C00u * static_cast<uint32_t>(x / 3);
    // The pixels were written directly through GetBits, so the image has to be told before it is
    // drawn.
    aStrip->NotifyBitsChanged();
    auto aReference = MakeCanvas(30, 2, 0xFF000000);
    {
        Graphics g(aReference.get());
        g.DrawImage(aStrip.get(), 0, 0);
    }
    // Samples the middle column of a cell, away from its neighbours.
    auto aCell = [&](int theDigit) { return PixelAt(aReference.get(), theDigit * 3 + 1, 0); };
    // Neighbouring cells must still differ after the blit, or a digit taken from the cell next to
    // the right one would pass.
    for (int d = 1; d < 10; ++d)
        ASSERT_NE(aCell(d), aCell(d - 1));

    Widget w;
    {
        auto aCanvas = MakeCanvas(40, 6, 0xFF000000);
        Graphics g(aCanvas.get());
        // Each digit advances by the cell width plus the gap, 3 + 2 = 5, so the four start at x =
        // 2, 7, 12 and 17, highest digit first.
        w.DrawNumberFromStrip(&g, 1024, 2, 1, aStrip.get(), 2);
        const int kDigits[] = {1, 0, 2, 4};
        for (int k = 0; k < 4; ++k)
            for (int y = 1; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(PixelAt(aCanvas.get(), 2 + k * 5 + x, y), aCell(kDigits[k])) << k;
        // Gaps between the digits and the rows around them stay untouched.
        EXPECT_EQ(PixelAt(aCanvas.get(), 5, 1), 0xFF000000u);
        EXPECT_EQ(PixelAt(aCanvas.get(), 6, 2), 0xFF000000u);
        EXPECT_EQ(PixelAt(aCanvas.get(), 2, 0), 0xFF000000u);
        EXPECT_EQ(PixelAt(aCanvas.get(), 2, 3), 0xFF000000u);
        // Column 22 = 2 + 4 x 5 is where a fifth digit would start.
        EXPECT_EQ(PixelAt(aCanvas.get(), 22, 1), 0xFF000000u);
    }
    {
        auto aCanvas = MakeCanvas(40, 6, 0xFF000000);
        Graphics g(aCanvas.get());
        // Zero draws one cell rather than nothing.
        w.DrawNumberFromStrip(&g, 0, 0, 0, aStrip.get(), 2);
        EXPECT_EQ(PixelAt(aCanvas.get(), 0, 0), aCell(0));
        EXPECT_EQ(PixelAt(aCanvas.get(), 2, 1), aCell(0));
        EXPECT_EQ(PixelAt(aCanvas.get(), 3, 0), 0xFF000000u);
    }
}

TEST(WidgetFocus, TabFollowsTheChainAndShiftGoesBack)
{
    std::vector<std::string> aLog;
    WidgetManager aManager(nullptr);
    ProbeWidget a("A", &aLog), b("B", &aLog), c("C", &aLog);
    aManager.AddWidget(&a);
    aManager.AddWidget(&b);
    aManager.AddWidget(&c);
    // The links are one-way: Tab reads mTabNext and Shift+Tab reads mTabPrev, so going back from b
    // needs its own link to a.
    a.mTabNext = &b;
    b.mTabPrev = &a;
    b.mTabNext = &c;
    // The probes leave mFocusable false, so neither SetFocus nor the tab chain depends on
    // AcceptsFocus.
    aManager.SetFocus(&a);
    aManager.KeyDown(9);
    EXPECT_EQ(aManager.mFocusWidget, &b);
    aManager.KeyUp(9);
    // Key 16 is Shift and 9 is Tab. The manager learns that Shift is held from this event, so it
    // must come before the Tab and be released before the forward Tab further down.
    aManager.KeyDown(16);
    aManager.KeyDown(9);
    EXPECT_EQ(aManager.mFocusWidget, &a);
    aManager.KeyUp(9);
    aManager.KeyUp(16);

    // Tab to a widget that is not attached: nobody keeps the focus.
    ProbeWidget loose("L", &aLog);
    a.mTabNext = &loose;
    aManager.KeyDown(9);
    EXPECT_EQ(aManager.mFocusWidget, nullptr);
    EXPECT_FALSE(a.mFocused);
    EXPECT_FALSE(loose.mFocused);
    aManager.RemoveWidget(&a);
    aManager.RemoveWidget(&b);
    aManager.RemoveWidget(&c);
}

TEST(WidgetState, DisablingDropsReferencesAndEnablingUnderThePointerEnters)
{
    std::vector<std::string> aLog;
    WidgetManager aManager(nullptr);
    aManager.SetScreenSize(100, 100);
    ProbeWidget a("A", &aLog);
    a.mFocusable = true;
    a.Resize(0, 0, 50, 50);
    aManager.AddWidget(&a);
    aManager.MouseMove(10, 10);
    aManager.MouseDown(10, 10, 1);
    ASSERT_EQ(aManager.mFocusWidget, &a);
    aLog.clear();

    a.SetDisabled(true);
    // The manager ends the press itself, at the last pointer position and with the click count of
    // the press. The order is fixed: leave, the three calls of the release, then loss of focus.
    EXPECT_EQ(aLog, (std::vector<std::string>{"A.Leave", "A.Up(10,10,1)", "A.Release(10,10)", "A.ButtonUp(10,10,0,1)",
                                              "A.FocusLost"}));
    EXPECT_EQ(aManager.mOverWidget, nullptr);
    EXPECT_EQ(aManager.mDownWidget, nullptr);
    EXPECT_EQ(aManager.mDownButtons, 0);
    EXPECT_EQ(aManager.mFocusWidget, nullptr);
    EXPECT_TRUE(a.mDirty);
    aLog.clear();

    aManager.MouseUp(10, 10, 1); // the real release: nobody holds it any more
    EXPECT_TRUE(aLog.empty());

    a.SetDisabled(false);
    // No mouse event is sent here: enabling looks up the last known position, (10, 10), and enters
    // the widget found there.
    EXPECT_EQ(aLog, (std::vector<std::string>{"A.Enter", "A.Move(10,10)"}));
    aManager.RemoveWidget(&a);
}

TEST(WidgetLifetime, DeletingAListedWidgetTakesItOffTheList)
{
    std::vector<std::string> aLog;
    WidgetManager aManager(nullptr);
    aManager.SetScreenSize(100, 100);
    // On the heap so that the test can destroy it while the manager still refers to it; there is
    // no RemoveWidget call.
    auto* a = new ProbeWidget("A", &aLog);
    a->Resize(0, 0, 10, 10);
    aManager.AddWidget(a);
    aManager.MouseMove(5, 5);
    aManager.SetFocus(a);
    // The popup and Ctrl+Tab pointers are set by hand, so that together with hover, focus and the
    // list there are five references for the destructor to clear.
    aManager.mPopupWidget = a;
    aManager.mCtrlTabWidget = a;
    delete a;
    EXPECT_TRUE(aManager.mWidgets.empty());
    EXPECT_EQ(aManager.mOverWidget, nullptr);
    EXPECT_EQ(aManager.mFocusWidget, nullptr);
    EXPECT_EQ(aManager.mPopupWidget, nullptr);
    EXPECT_EQ(aManager.mCtrlTabWidget, nullptr);
    aManager.MouseDown(5, 5, 1); // nothing left to touch
    aManager.CharInput(9);
}
