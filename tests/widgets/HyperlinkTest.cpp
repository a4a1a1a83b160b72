// Links: label and underline placement, hover colour, hand cursor and redraw with the underlay.
#include <gtest/gtest.h>

#include "framework/widgets/HyperlinkWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/support/Golden.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using namespace WidgetTests;

// Draws a link by itself to compare text position, underline pixels and a golden image, then
// drives one through a WidgetManager. The first test sets mIsOver by hand, so it needs no manager
// or pointer. In the second the manager turns screen positions into calls on the link, whose
// effects are read from dirty flags, the application's cursor list and the listener's log.
TEST(Hyperlink, LabelAndUnderlinePlacement)
{
    BoxFont aFont;
    HyperlinkWidget aLink(4, nullptr);
    aLink.SetFont(&aFont);
    aLink.mLabel = "more";
    aLink.mTextColor = Color(250, 250, 0);
    aLink.mOverColor = Color(0, 250, 250);
    aLink.mUnderlineSize = 2;
    aLink.Resize(0, 0, 40, 16);

    for (bool isOver : {false, true}) {
        aLink.mIsOver = isOver;
        // A new black canvas for each pass keeps pixels of the normal state from passing for those
        // of the hover state.
        auto aCanvas = MakeCanvas(40, 16, 0xFF000000);
        Graphics g(aCanvas.get());
        aLink.Draw(&g);
        // x = (40 - 24) / 2 = 8; base line (8 + 16) / 2 - 1 = 11; underline rows 14 and 15.
        auto* aLog = dynamic_cast<BoxFont*>(aLink.mFont)->mLog.get();
        ASSERT_FALSE(aLog->empty());
        EXPECT_EQ(aLog->back().mX, 8);
        EXPECT_EQ(aLog->back().mY, 11);
        const uint32_t aColor = isOver ? 0xFF00FAFAu : 0xFFFAFA00u;
        EXPECT_EQ(aLog->back().mColor.ToPacked(), aColor);
        for (int x = 0; x < 40; ++x) {
            // The 24-pixel text starting at x = 8 ends before x = 32; an underline as wide as the
            // widget would fail here.
            const bool inLine = x >= 8 && x < 32;
            EXPECT_EQ(PixelAt(aCanvas.get(), x, 13), 0xFF000000u) << x;
            EXPECT_EQ(PixelAt(aCanvas.get(), x, 14), inLine ? aColor : 0xFF000000u) << x;
            EXPECT_EQ(PixelAt(aCanvas.get(), x, 15), inLine ? aColor : 0xFF000000u) << x;
        }
        EXPECT_TRUE(TestSupport::MatchesGolden(isOver ? "tests/widgets/golden/hyperlink_over.png"
                                                      : "tests/widgets/golden/hyperlink_normal.png",
                                               aCanvas->GetBits(), 40, 16));
    }
}

TEST(Hyperlink, HoverSwitchesCursorAndRedrawsWhatLiesBehind)
{
    RecordingApp anApp;
    WidgetManager aManager(&anApp);
    aManager.SetScreenSize(100, 100);
    std::vector<std::string> aLog;
    ProbeWidget aBack("Back", &aLog);
    aBack.Resize(0, 0, 100, 100);
    aBack.mHasHoles = true; // the link's underlay must reach it
    LogButtonListener aListener;
    HyperlinkWidget aLink(4, &aListener);
    aLink.Resize(10, 10, 30, 12);
    aManager.AddWidget(&aBack);
    aManager.AddWidget(&aLink);
    // Cleared after setup, so that a flag found set below comes from the pointer move.
    aBack.mDirty = false;
    aLink.mDirty = false;

    // The link starts at (10, 10), so screen (20, 15) reaches it as (10, 5), the pair in the Move
    // entry.
    aManager.MouseMove(20, 15);
    EXPECT_TRUE(aLink.mDirty);
    EXPECT_TRUE(aBack.mDirty);
    EXPECT_EQ(anApp.mCursors, (std::vector<int>{CURSOR_HAND}));
    aBack.mDirty = false;
    aLink.mDirty = false;
    aManager.MouseDown(20, 15, 1);
    aManager.MouseUp(20, 15, 1);
    aManager.MouseMove(80, 80);
    EXPECT_TRUE(aBack.mDirty);
    EXPECT_EQ(anApp.mCursors, (std::vector<int>{CURSOR_HAND, CURSOR_POINTER}));
    EXPECT_EQ(aListener.mLog, (std::vector<std::string>{"Enter(4)", "Move(4,10,5)", "Down(4,1)", "Press(4)",
                                                        "Release(4)", "Leave(4)"}));
    // Both widgets are locals declared after the manager and die before it, so they are taken out
    // first.
    aManager.RemoveWidget(&aLink);
    aManager.RemoveWidget(&aBack);
}
