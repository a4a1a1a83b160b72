// Scroll bars and their arrow buttons: range and thumb geometry, notifications, paging and arrow
// auto-repeat, dragging, placement, hiding, and the drawn greys.
#include <memory>

#include <gtest/gtest.h>

#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/ScrollbuttonWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/widgets/ControlProbes.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using ControlTests::LogListener;
using Log = std::vector<std::string>;

namespace {

// A vertical bar of 16 x theTrack pixels of track (the buttons above and below it).
std::unique_ptr<ScrollbarWidget> MakeBar(LogListener* theListener, int theTrack, double theMax, double thePage)
{
    auto aBar = std::make_unique<ScrollbarWidget>(7, theListener);
    aBar->ResizeScrollbar(0, 0, 16, theTrack + 32);
    aBar->SetMaxValue(theMax);
    aBar->SetPageSize(thePage);
    theListener->Take();
    return aBar;
}

} // namespace

TEST(Scrollbar, ThumbGeometryByRange)
{
    struct Case {
        double mMax, mPage, mValue;
        int mTrack;
        bool mDisabled;
        int mThumbSize, mThumbPosition;
        bool mAtBottom;
    };
    const Case kCases[] = {
        // max    page  value track disabled size pos  at bottom
        {10, 10, 0, 40, true, 0, 0, true},     // nothing to scroll
        {5, 10, 0, 40, true, 0, 0, true},      // page larger than the range
        {100, 10, 0, 40, false, 8, 0, false},  // 4 computed, raised to the minimum
        {100, 10, 90, 40, false, 8, 32, true}, // at the end: track - thumb
        {100, 25, 75, 100, false, 25, 75, true},
        {100, 10, 45, 100, false, 10, 45, false},
        {100, 10, 44.5, 100, false, 10, 45, false}, // 44.5 rounds up
        {0, 0, 0, 40, true, 0, 0, true},            // empty range: no thumb, no division
    };
    for (const Case& c : kCases) {
        LogListener aListener;
        auto aBar = MakeBar(&aListener, c.mTrack, c.mMax, c.mPage);
        aBar->SetValue(c.mValue);
        SCOPED_TRACE(testing::Message() << "max " << c.mMax << " page " << c.mPage << " value " << c.mValue);
        EXPECT_EQ(aBar->mDisabled, c.mDisabled);
        EXPECT_EQ(aBar->mUpButton->mDisabled, c.mDisabled);
        EXPECT_EQ(aBar->mDownButton->mDisabled, c.mDisabled);
        EXPECT_EQ(aBar->GetThumbSize(), c.mThumbSize);
        EXPECT_EQ(aBar->GetThumbPosition(), c.mThumbPosition);
        EXPECT_EQ(aBar->AtBottom(), c.mAtBottom);
    }
}

TEST(Scrollbar, SetValueAlwaysNotifiesAndAClampedValueTwice)
{
    LogListener aListener;
    auto aBar = MakeBar(&aListener, 40, 100, 10);
    aBar->SetValue(30);
    EXPECT_EQ(aListener.Take(), (Log{"Scroll(7,30)"}));
    aBar->SetValue(30); // unchanged: told all the same
    EXPECT_EQ(aListener.Take(), (Log{"Scroll(7,30)"}));
    aBar->SetValue(95); // clamped to max - page
    EXPECT_EQ(aBar->mValue, 90);
    EXPECT_EQ(aListener.Take(), (Log{"Scroll(7,90)", "Scroll(7,90)"}));
    aBar->SetValue(-5);
    EXPECT_EQ(aListener.Take(), (Log{"Scroll(7,0)", "Scroll(7,0)"}));
    // A range that shrinks below the value clamps it and tells the listener once.
    aBar->SetValue(80);
    aListener.Take();
    aBar->SetMaxValue(50);
    EXPECT_EQ(aListener.Take(), (Log{"Scroll(7,40)"}));
    aBar->GoToBottom();
    EXPECT_EQ(aListener.Take(), (Log{"Scroll(7,40)"}));
    EXPECT_TRUE(aBar->AtBottom());
}

TEST(Scrollbar, RangeChangesEnableAndHide)
{
    LogListener aListener;
    ScrollbarWidget aBar(1, &aListener);
    EXPECT_TRUE(aBar.mDisabled) << "a new bar starts disabled";
    aBar.SetHideWhenNotNeeded(true);
    EXPECT_FALSE(aBar.mVisible);
    EXPECT_FALSE(aBar.mUpButton->mVisible);
    EXPECT_FALSE(aBar.mDownButton->mVisible);
    aBar.SetPageSize(10);
    aBar.SetMaxValue(20);
    EXPECT_FALSE(aBar.mDisabled);
    EXPECT_TRUE(aBar.mVisible);
    EXPECT_TRUE(aBar.mUpButton->mVisible);
    EXPECT_TRUE(aBar.mDownButton->mVisible);
    EXPECT_FALSE(aBar.mDownButton->mDisabled);
    aBar.SetPageSize(20);
    EXPECT_TRUE(aBar.mDisabled);
    EXPECT_FALSE(aBar.mVisible);
    EXPECT_FALSE(aBar.mDownButton->mVisible);
}

TEST(Scrollbar, ResizeScrollbarPlacesBarAndButtons)
{
    struct Case {
        bool mHorizontal;
        Rect mUp, mBar, mDown;
    };
    const Case kCases[] = {
        {false, Rect(10, 20, 16, 16), Rect(10, 36, 16, 68), Rect(10, 104, 16, 16)},
    };
    for (const Case& c : kCases) {
        ScrollbarWidget aBar(1, nullptr);
        aBar.SetHorizontal(c.mHorizontal);
        EXPECT_EQ(aBar.mUpButton->mHorizontal, c.mHorizontal);
        EXPECT_EQ(aBar.mDownButton->mHorizontal, c.mHorizontal);
        aBar.ResizeScrollbar(10, 20, 16, 100);
        EXPECT_EQ(aBar.mUpButton->GetRect(), c.mUp);
        EXPECT_EQ(aBar.GetRect(), c.mBar);
        EXPECT_EQ(aBar.mDownButton->GetRect(), c.mDown);
    }
    ScrollbarWidget aWide(1, nullptr);
    aWide.SetHorizontal(true);
    aWide.ResizeScrollbar(10, 20, 100, 16);
    EXPECT_EQ(aWide.mUpButton->GetRect(), Rect(10, 20, 16, 16));
    EXPECT_EQ(aWide.GetRect(), Rect(26, 20, 68, 16));
    EXPECT_EQ(aWide.mDownButton->GetRect(), Rect(94, 20, 16, 16));
    EXPECT_EQ(aWide.GetTrackSize(), 68);
}

TEST(Scrollbar, HeldTrackPagesAtPressThenAt25ThenEvery5UntilTheThumbReachesThePointer)
{
    LogListener aListener;
    auto aBar = MakeBar(&aListener, 100, 100, 10); // thumb 10 px, position = value
    aBar->MouseDown(5, 45, 1);
    EXPECT_EQ(aBar->mPressedRegion, 2);
    std::vector<int> aSteps; // update steps at which the value moved (0: the press)
    std::vector<double> aValues;
    if (!aListener.Take().empty()) {
        aSteps.push_back(0);
        aValues.push_back(aBar->mValue);
    }
    for (int aStep = 1; aStep <= 100; ++aStep) {
        aBar->Update();
        if (!aListener.Take().empty()) {
            aSteps.push_back(aStep);
            aValues.push_back(aBar->mValue);
        }
    }
    EXPECT_EQ(aSteps, (std::vector<int>{0, 25, 30, 35}));
    EXPECT_EQ(aValues, (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(aBar->mPressedRegion, 0) << "the thumb (40..49) covers the pointer at 45";
    aBar->MouseRelease(5, 45);
    EXPECT_FALSE(aBar->mIsDown);

    // Upwards, before the thumb.
    aBar->MouseDown(5, 2, 1);
    EXPECT_EQ(aBar->mPressedRegion, 1);
    EXPECT_EQ(aBar->mValue, 30);
}

TEST(Scrollbar, DraggingTheThumbSetsTheValueFromItsPosition)
{
    LogListener aListener;
    auto aBar = MakeBar(&aListener, 100, 100, 20); // thumb 20 px, position = value x 80 / 80
    aBar->SetValue(10);
    aListener.Take();
    aBar->MouseDown(5, 15, 1); // on the thumb (10..29)
    EXPECT_TRUE(aBar->mDragging);
    EXPECT_EQ(aBar->mPressedRegion, 0);
    EXPECT_TRUE(aListener.Take().empty());
    aBar->MouseDrag(5, 45);
    EXPECT_EQ(aBar->mValue, 40);
    aBar->MouseDrag(5, 500);
    EXPECT_EQ(aBar->mValue, 80);
    aBar->MouseDrag(5, -500);
    EXPECT_EQ(aBar->mValue, 0);
    aBar->MouseRelease(5, -500);
    EXPECT_FALSE(aBar->mDragging);
    aBar->MouseDrag(5, 45);
    EXPECT_EQ(aBar->mValue, 0) << "no drag after the release";
}

// A track no longer than the minimum thumb leaves no room to move it: a drag must not divide by 0.
TEST(Scrollbar, ThumbFillingTheTrackIgnoresThumbPositions)
{
    LogListener aListener;
    auto aBar = MakeBar(&aListener, 8, 100, 10);
    EXPECT_EQ(aBar->GetThumbSize(), 8);
    aBar->MouseDown(5, 3, 1);
    EXPECT_TRUE(aBar->mDragging);
    aBar->MouseDrag(5, 30);
    aBar->SetThumbPosition(4);
    EXPECT_EQ(aBar->mValue, 0);
    EXPECT_TRUE(aListener.Take().empty());
}

TEST(Scrollbar, DisabledBarIgnoresPresses)
{
    LogListener aListener;
    auto aBar = MakeBar(&aListener, 100, 10, 10);
    aBar->MouseDown(5, 80, 1);
    EXPECT_EQ(aBar->mPressedRegion, 0);
    EXPECT_FALSE(aBar->mDragging);
    EXPECT_TRUE(aListener.Take().empty());
}

// Through the manager: the buttons come and go with the bar, and holding the down arrow steps
// once at the press, once at the 25th update step, then at every step.
TEST(Scrollbar, ArrowHoldRepeatsThroughTheManager)
{
    WidgetTests::RecordingApp anApp;
    WidgetManager aManager(&anApp);
    aManager.SetScreenSize(640, 480);
    LogListener aListener;
    auto aBar = MakeBar(&aListener, 100, 1000, 10);
    aManager.AddWidget(aBar.get());
    ASSERT_EQ(aManager.mWidgets.size(), 3u);
    EXPECT_EQ(aManager.mWidgets.front(), aBar.get()) << "the buttons lie in front of the bar";

    aManager.MouseMove(8, 124);
    aManager.MouseDown(8, 124, 1); // the down button (0, 116, 16, 16)
    EXPECT_EQ(aBar->mValue, 1);
    std::vector<double> aValues;
    for (int aStep = 1; aStep <= 27; ++aStep) {
        aManager.UpdateFrame();
        aValues.push_back(aBar->mValue);
    }
    std::vector<double> anExpected(24, 1.0);
    anExpected.insert(anExpected.end(), {2, 3, 4});
    EXPECT_EQ(aValues, anExpected);
    aManager.MouseUp(8, 124, 1);
    aManager.UpdateFrame();
    EXPECT_EQ(aBar->mValue, 4);

    // The bar moves to the front: its buttons follow it.
    aManager.SendToBack(aBar->mUpButton);
    aManager.BringToFront(aBar.get());
    std::vector<Widget*> anOrder(aManager.mWidgets.begin(), aManager.mWidgets.end());
    ASSERT_EQ(anOrder.size(), 3u);
    EXPECT_EQ(anOrder[0], aBar.get());
    aManager.RemoveWidget(aBar.get());
    EXPECT_TRUE(aManager.mWidgets.empty());
}

TEST(Scrollbar, GoldenBarsAndArrows)
{
    auto aCanvas = ControlTests::MakeCanvas(120, 90);
    LogListener aListener;
    // A vertical bar with the track after the thumb held.
    ScrollbarWidget aBar(1, &aListener);
    aBar.ResizeScrollbar(2, 2, 16, 86);
    aBar.SetMaxValue(100);
    aBar.SetPageSize(25);
    aBar.SetValue(30);
    aBar.mPressedRegion = 2;
    ControlTests::DrawWidget(aCanvas.get(), &aBar);
    ControlTests::DrawWidget(aCanvas.get(), aBar.mUpButton);
    ControlTests::DrawWidget(aCanvas.get(), aBar.mDownButton);
    // A horizontal bar at the start of its range.
    ScrollbarWidget aFlat(2, &aListener);
    aFlat.SetHorizontal(true);
    aFlat.ResizeScrollbar(22, 2, 96, 14);
    aFlat.SetMaxValue(10);
    aFlat.SetPageSize(4);
    ControlTests::DrawWidget(aCanvas.get(), &aFlat);
    ControlTests::DrawWidget(aCanvas.get(), aFlat.mUpButton);
    ControlTests::DrawWidget(aCanvas.get(), aFlat.mDownButton);
    // The four arrows, each normal, pressed and disabled.
    for (int aDirection = 0; aDirection < 4; ++aDirection) {
        for (int aState = 0; aState < 3; ++aState) {
            ScrollbuttonWidget aButton(aDirection % 2, nullptr);
            aButton.mHorizontal = aDirection >= 2;
            aButton.Resize(22 + aState * 20, 20 + aDirection * 17, 16, 15);
            aButton.mIsDown = aButton.mIsOver = aState == 1;
            aButton.mDisabled = aState == 2;
            ControlTests::DrawWidget(aCanvas.get(), &aButton);
        }
    }
    EXPECT_TRUE(ControlTests::MatchesWidgetGolden("scrollbars", aCanvas.get()));
}

// The exact arrow rows of a 16 x 16 up button: lines of 1, 3, 5, 7 pixels centred on x = 7..8.
TEST(Scrollbar, UpArrowPixels)
{
    auto aCanvas = ControlTests::MakeCanvas(16, 16);
    ScrollbuttonWidget aButton(0, nullptr);
    aButton.Resize(0, 0, 16, 16);
    ControlTests::DrawWidget(aCanvas.get(), &aButton);
    for (int i = 0; i < 4; ++i) {
        const int y = 6 + i;
        for (int x = 2; x < 14; ++x) {
            const bool anArrow = x >= 7 - i && x < 7 - i + 2 * i + 1;
            EXPECT_EQ(WidgetTests::PixelAt(aCanvas.get(), x, y), anArrow ? 0xFF000000u : 0xFFD4D4D4u)
                << "x " << x << " y " << y;
        }
    }
    EXPECT_EQ(WidgetTests::PixelAt(aCanvas.get(), 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(WidgetTests::PixelAt(aCanvas.get(), 15, 15), 0xFF000000u);
    EXPECT_EQ(WidgetTests::PixelAt(aCanvas.get(), 14, 14), 0xFF848484u);
}
