// Check boxes: flipping on any press, notifications, the two ways of drawing, the hand cursor.
#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/widgets/ControlProbes.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using ControlTests::LogListener;
using Log = std::vector<std::string>;

TEST(Checkbox, AnyPressFlipsAndReports)
{
    LogListener aListener;
    // Null images will do here, since the box is never drawn.
    Checkbox aBox(nullptr, nullptr, 6, &aListener);
    // The same box takes all presses in turn, so the expected state alternates from row to row.
    // The click count, whether right button (-1, -2) or multiple click, makes no difference.
    const struct {
        int mClickCount;
        bool mChecked;
        const char* mLog;
    } kPresses[] = {
        {1, true, "Check(6,1)"},   {2, false, "Check(6,0)"}, {-1, true, "Check(6,1)"},
        {-2, false, "Check(6,0)"}, {3, true, "Check(6,1)"},
    };
    for (const auto& p : kPresses) {
        // Cleared in each round, or the mark from the press before would hide a missing one.
        aBox.mDirty = false;
        aBox.MouseDown(3, 3, p.mClickCount);
        aBox.MouseUp(3, 3, p.mClickCount);
        EXPECT_EQ(aBox.IsChecked(), p.mChecked) << p.mClickCount;
        // The log must hold exactly one line after press and release together, so the release may
        // not report a second time.
        EXPECT_EQ(aListener.Take(), (Log{p.mLog}));
        EXPECT_TRUE(aBox.mDirty);
    }
}

TEST(Checkbox, WithoutListenerOnlyFlips)
{
    Checkbox aBox(nullptr, nullptr, 6, nullptr);
    aBox.mDirty = false;
    // Without a release: the flip happens on the press itself.
    aBox.MouseDown(0, 0, 1);
    EXPECT_TRUE(aBox.mChecked);
    EXPECT_TRUE(aBox.mDirty);
    // Asks for a report although there is no listener, which must be harmless.
    aBox.SetChecked(false, true);
    EXPECT_FALSE(aBox.mChecked);
}

TEST(Checkbox, SetCheckedReportsOnlyWhenAsked)
{
    LogListener aListener;
    Checkbox aBox(nullptr, nullptr, 9, &aListener);
    // Changes the state without telling; the empty log and the new state are checked separately.
    aBox.SetChecked(true, false);
    EXPECT_TRUE(aListener.Take().empty());
    EXPECT_TRUE(aBox.IsChecked());
    aBox.SetChecked(true, true); // told even when unchanged
    EXPECT_EQ(aListener.Take(), (Log{"Check(9,1)"}));
}

TEST(Checkbox, DrawsWholeImagesOrPartsOfTheUncheckedImage)
{
    MemoryImage anUnchecked(nullptr);
    MemoryImage aChecked(nullptr);
    // The unchecked image doubles as a sheet: left half grey, right half green.
    ControlTests::Paint(&anUnchecked, 16, 8, [](int x, int) -> uint32_t { return x < 8 ? 0xFF808080 : 0xFF00A000; });
    // Red occurs nowhere in the sheet, so it shows that the checked image itself was drawn.
    ControlTests::Paint(&aChecked, 8, 8, [](int, int) -> uint32_t { return 0xFFE00000; });
    Checkbox aBox(&anUnchecked, &aChecked, 1, nullptr);
    aBox.Resize(0, 0, 8, 8);
    auto aCanvas = ControlTests::MakeCanvas(8, 8);
    // What drawing the image part at (0, 0) gives.
    auto Expected = [](MemoryImage* theImage, const Rect& thePart) {
        // Draws the part the same way onto a canvas of the same kind, so expected and actual
        // pixels go through the same conversion and can be compared exactly instead of with the
        // painted constants.
        auto aReference = ControlTests::MakeCanvas(8, 8);
        Graphics g(aReference.get());
        g.DrawImage(theImage, 0, 0, thePart);
        return WidgetTests::PixelAt(aReference.get(), 2, 2);
    };
    const uint32_t kGrey = Expected(&anUnchecked, Rect(0, 0, 8, 8));
    const uint32_t kGreen = Expected(&anUnchecked, Rect(8, 0, 8, 8));
    const uint32_t kRed = Expected(&aChecked, Rect(0, 0, 8, 8));
    // If both halves came out alike, the checks below couldn't tell the looks apart, so the test
    // stops here.
    ASSERT_NE(kGrey, kGreen);
    aCanvas = ControlTests::MakeCanvas(8, 8);
    ControlTests::DrawWidget(aCanvas.get(), &aBox);
    EXPECT_EQ(WidgetTests::PixelAt(aCanvas.get(), 2, 2), kGrey);
    aBox.SetChecked(true, false);
    // A new canvas for each draw, so a pixel left from the look before can't pass as the new one.
    aCanvas = ControlTests::MakeCanvas(8, 8);
    ControlTests::DrawWidget(aCanvas.get(), &aBox);
    EXPECT_EQ(WidgetTests::PixelAt(aCanvas.get(), 2, 2), kRed);
    // With rectangles both looks come from the unchecked image.
    aBox.mUncheckedRect = Rect(0, 0, 8, 8);
    // The right half of the 16-pixel sheet. The checked image is still set, so green instead of
    // red shows that the rectangles take precedence.
    aBox.mCheckedRect = Rect(8, 0, 8, 8);
    aCanvas = ControlTests::MakeCanvas(8, 8);
    ControlTests::DrawWidget(aCanvas.get(), &aBox);
    EXPECT_EQ(WidgetTests::PixelAt(aCanvas.get(), 2, 2), kGreen);
    aBox.SetChecked(false, false);
    aCanvas = ControlTests::MakeCanvas(8, 8);
    ControlTests::DrawWidget(aCanvas.get(), &aBox);
    EXPECT_EQ(WidgetTests::PixelAt(aCanvas.get(), 2, 2), kGrey);
}

TEST(Checkbox, HandCursorWhileOver)
{
    WidgetTests::RecordingApp anApp;
    // The manager needs an application here, because the cursor changes are read back from it.
    WidgetManager aManager(&anApp);
    aManager.SetScreenSize(640, 480);
    Checkbox aBox(nullptr, nullptr, 1, nullptr);
    aBox.Resize(10, 10, 12, 12);
    aManager.AddWidget(&aBox);
    // The box covers 10 to 21 in both directions, so this point is inside.
    aManager.MouseMove(15, 15);
    EXPECT_EQ(anApp.mCursorKind, CURSOR_HAND);
    // The click goes through the manager, unlike the direct calls in the tests above, and must
    // reach the box and flip it.
    aManager.MouseDown(15, 15, 1);
    aManager.MouseUp(15, 15, 1);
    EXPECT_TRUE(aBox.mChecked);
    // Leaving the box must bring the normal pointer back.
    aManager.MouseMove(100, 100);
    EXPECT_EQ(anApp.mCursorKind, CURSOR_POINTER);
    // The box is destroyed before the manager and so must be removed from it first.
    aManager.RemoveWidget(&aBox);
}
