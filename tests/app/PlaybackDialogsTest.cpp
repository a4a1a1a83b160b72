// Playback's dialogs: the marker list (L) and the jump to a time (J). Their texts and arithmetic,
// each driven by real input over a still replay, and a whole replay that opens both and still
// sees what its recording saw.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "framework/app/DemoHarness.h"
#include "framework/app/PlaybackDialogs.h"
#include "framework/graphics/Font.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/Widget.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/DemoTestApp.h"

using namespace AppTest;
using Platform::MakeCharMessage;
using Platform::MakeKeyMessage;
using Platform::MakeMouseMessage;
using Quib::DemoMarker;
using Quib::PlaybackPanel;
namespace Msg = Platform::MessageId;
namespace Key = Platform::VirtualKey;

namespace {

// Tests the two dialogs of a demo replay, one listing markers and one asking for a time, both of
// which pick an update to jump to. Free functions turn markers into lines and typed times into
// update counts, measured back from the demo's end. The fixture sets up a replay standing at
// update 500 of 20000, and its tests must script their input before opening a dialog, since the
// Show call returns only once the dialog has closed. The last test records a run and replays it
// with both dialogs opened, expecting equal observations.
TEST(PlaybackDialogText, MarkerLinesCountBackFromTheEnd)
{
    struct Case {
        // Marker and length are counted in updates and the frame time in milliseconds. In the
        // first case 366100 updates of 10 ms remain, which is 3661 seconds or 01:01:01.
        int32_t mMarker, mLength, mFrameTime;
        const char* mLine;
    };
    const Case kCases[] = {
        {100, 100 + 3661 * 100, 10, "boss (01:01:01)"},
        {500, 500, 10, "boss (00:00:00)"},
        {0, 5999, 10, "boss (00:00:59)"},          // 59.99 s: whole seconds only
        {0, 360000 * 100, 10, "boss (100:00:00)"}, // hours run past two digits
        {900, 500, 10, "boss (00:00:00)"},         // a marker past the end shows no negative time
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Quib::DemoMarkerLine(DemoMarker{"boss", c.mMarker}, c.mLength, c.mFrameTime), c.mLine);
}

TEST(PlaybackDialogText, TypedTimesReadAsFieldsOfSixty)
{
    struct Case {
        const char* mText;
        int64_t mSeconds;
    };
    // Each colon multiplies what came before by sixty: 1:0:5 is (1 * 60 + 0) * 60 + 5 = 3605. A
    // field ends its number at the first character that is no digit, so 3x counts as 3, while a
    // leading blank or letter leaves the field at 0.
    const Case kCases[] = {
        {"1:30", 90}, {"90", 90}, {"1:0:5", 3605}, {"", 0},   {"::", 0},
        {"2:", 120},  {"x:5", 5}, {"1:3x", 63},    {" 5", 0}, {"12:34:56", 45296},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Quib::ParseDemoJumpTime(c.mText), c.mSeconds) << '"' << c.mText << '"';
    // A run of digits or fields too long for any demo stays finite and jumps to the start.
    const int64_t aHuge = Quib::ParseDemoJumpTime(std::string(400, '9') + ":" + std::string(400, '9'));
    EXPECT_GT(aHuge, 0);
    // The distance back is far larger than an int32_t can hold, so the result is held at the
    // lowest value instead of wrapping round to a place ahead.
    EXPECT_EQ(Quib::DemoJumpUpdateCount(aHuge, 1000, 10), std::numeric_limits<int32_t>::min());
}

TEST(PlaybackDialogText, AJumpLandsOneSecondShortOfTheTypedTime)
{
    // One second is added before converting: 90 becomes 91 seconds, or 9100 updates of 10 ms,
    // taken from the length of 20000. The replay thus arrives shortly before the moment asked for.
    EXPECT_EQ(Quib::DemoJumpUpdateCount(90, 20000, 10), 20000 - 9100);
    EXPECT_EQ(Quib::DemoJumpUpdateCount(0, 20000, 10), 20000 - 100);
    EXPECT_EQ(Quib::DemoJumpUpdateCount(1, 20000, 0), 20000 - 2000) << "a zero frame time counts as 1 ms";
}

// A widget of the replay that notes any input reaching it: the panels must keep theirs.
class InputProbe : public Quib::Widget {
public:
    // Counts mouse moves, presses, keys and characters together; the tests expect it to stay at 0.
    int mInputs = 0;
    void MouseMove(int, int) override { ++mInputs; }
    void MouseDown(int, int, int) override { ++mInputs; }
    void KeyDown(int) override { ++mInputs; }
    void CharInput(char) override { ++mInputs; }
};

class PlaybackDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mBed.Prepare(mApp);
        mApp.mRegKey = "Venmoor\\PlaybackTest";
        mApp.mPlayingDemo = true;
        mApp.mDemoLength = 20000;
        mApp.mUpdateCount = 500;
        mApp.mFrameTime = 10;
        // The probe fills the 640 by 480 area and has the focus, so mouse and keyboard input that
        // slipped past a dialog would reach it.
        mProbe.Resize(0, 0, 640, 480);
        mApp.mWidgetManager->AddWidget(&mProbe);
        mApp.mWidgetManager->SetFocus(&mProbe);
    }
    // The probe is declared after the application and is destroyed before it, so the widget
    // manager must let go of its pointer here.
    void TearDown() override { mApp.mWidgetManager->RemoveWidget(&mProbe); }

    // Scripts theMessage theDelay ms after the previous one.
    void Then(uint32_t theDelay, const Platform::WindowMessage& theMessage)
    {
        // Delays add up from one message to the next, so the order of the calls is the order of
        // arrival.
        mBed.mWindows.ScriptAfter(theDelay, theMessage);
    }
    void Type(const std::string& theText)
    {
        for (char c : theText)
            Then(15, MakeCharMessage(static_cast<uint8_t>(c)));
    }
    void PressKey(uint8_t theKey)
    {
        Then(15, MakeKeyMessage(Msg::kKeyDown, theKey));
        Then(15, MakeKeyMessage(Msg::kKeyUp, theKey));
    }

    AppBed mBed;
    TestApp mApp;
    InputProbe mProbe;
};

TEST_F(PlaybackDialogsTest, DoubleClickOnAMarkerAheadJumpsThere)
{
    // With the replay at 500 the marker at 100 is already past and is not listed. The lines shown
    // are therefore 700 and 1500, and the second one is the third marker of this list.
    mApp.mDemoMarkerList = {{"start", 100}, {"temple one", 700}, {"temple two", 1500}};
    // Where the list's lines stand: the same panel, built alone.
    PlaybackPanel aLayout(mApp, PlaybackPanel::Kind::MarkerList, 640, 480);
    Quib::ListWidget* aList = aLayout.GetList();
    ASSERT_NE(aList, nullptr);
    const int aLineHeight = aList->mListFont->GetHeight();
    const int x = aList->mX + 20;
    // One line height skips the first line and half of another aims at the middle of the second;
    // with a height of 12 that is 18 below the top of the list.
    const int aSecondLine = aList->mY + aLineHeight + aLineHeight / 2;
    Then(50, MakeMouseMessage(Msg::kMouseMove, x, aSecondLine));
    Then(20, MakeMouseMessage(Msg::kLeftButtonDown, x, aSecondLine, Platform::ButtonFlag::kLeft));
    Then(20, MakeMouseMessage(Msg::kLeftButtonUp, x, aSecondLine));
    // A double click arrives as press, release, double click and release, so the list sees an
    // ordinary click on the line first.
    Then(20, MakeMouseMessage(Msg::kLeftButtonDoubleClick, x, aSecondLine, Platform::ButtonFlag::kLeft));
    Then(20, MakeMouseMessage(Msg::kLeftButtonUp, x, aSecondLine));

    mApp.ShowDemoMarkerList();

    EXPECT_EQ(mApp.mDemoJumpUpdateCount, 1500) << "the second line shown is the second marker ahead";
    EXPECT_EQ(mApp.mUpdateCount, 500) << "no update ran while the list was open";
    EXPECT_EQ(mProbe.mInputs, 0) << "the replay's widgets heard nothing of the real input";
    // The time spent in the dialog is not owed to the loop, which would otherwise run a burst of
    // updates after it closes.
    EXPECT_EQ(mApp.mNextUpdateTime, mBed.mClock.Milliseconds()) << "the loop goes on from now";
}

TEST_F(PlaybackDialogsTest, MarkerListShowsOnlyMarkersAheadAndEscapeClosesIt)
{
    mApp.mDemoMarkerList = {{"gone", 100}, {"here", 500}, {"ahead", 9000}};
    PlaybackPanel aPanel(mApp, PlaybackPanel::Kind::MarkerList, 640, 480);
    aPanel.SetCurrentUpdate(500);
    // The application fills it the same way: only what lies ahead of the replay.
    for (const DemoMarker& aMarker : mApp.mDemoMarkerList)
        if (aMarker.mUpdateCount > mApp.mUpdateCount)
            aPanel.AddMarker(Quib::DemoMarkerLine(aMarker, mApp.mDemoLength, mApp.mFrameTime), aMarker.mUpdateCount);
    ASSERT_EQ(aPanel.GetList()->GetLineCount(), 1);
    // From update 9000 to 20000 there are 11000 updates of 10 ms, which is 110 seconds or 1:50.
    EXPECT_EQ(aPanel.GetList()->GetLine(0), "ahead (00:01:50)");
    // A single click chooses nothing; a double click on no line neither.
    aPanel.OnListClick(100, 0, 1);
    aPanel.OnListClick(100, 3, 2);
    EXPECT_FALSE(aPanel.IsDone());
    EXPECT_EQ(aPanel.ChosenUpdate(), -1);

    // A value no marker has, so an unwanted write by the dialog would show.
    mApp.mDemoJumpUpdateCount = 42;
    PressKey(Key::kEscape);
    mApp.ShowDemoMarkerList();
    EXPECT_EQ(mApp.mDemoJumpUpdateCount, 42) << "closed without a choice";
}

TEST_F(PlaybackDialogsTest, JumpTimeShowsTheLastTimeTypedAndStoresTheNewOne)
{
    Platform::RegistryStore& aStore = mBed.mRegistry;
    // The application's registry key is stored below SOFTWARE, so the full path is needed when the
    // store is used directly.
    ASSERT_EQ(aStore.WriteString("SOFTWARE\\Venmoor\\PlaybackTest", "DemoJumpTime", "2:00"),
              Platform::RegistryResult::Ok);
    {
        PlaybackPanel aPanel(mApp, PlaybackPanel::Kind::JumpToTime, 640, 480);
        aPanel.SetJumpText("2:00");
        ASSERT_NE(aPanel.GetEdit(), nullptr);
        EXPECT_EQ(aPanel.GetEdit()->mAnchorPos, 0) << "the old text is all selected, so typing replaces it";
        // The cursor stands at 4, the length of 2:00, and the anchor at 0, so the selection covers
        // the whole text.
        EXPECT_EQ(aPanel.GetEdit()->mCursorPos, 4);
    }
    Type("1:30");
    PressKey(Key::kReturn);

    mApp.ShowDemoJumpTime();

    // 1:30 is 90 seconds; with the extra second that is 9100 updates back from the end, landing at
    // 10900.
    EXPECT_EQ(mApp.mDemoJumpUpdateCount, 20000 - 9100);
    std::string aStored;
    ASSERT_EQ(aStore.ReadString("SOFTWARE\\Venmoor\\PlaybackTest", "DemoJumpTime", &aStored),
              Platform::RegistryResult::Ok);
    EXPECT_EQ(aStored, "1:30");
    EXPECT_EQ(mProbe.mInputs, 0);
}

TEST_F(PlaybackDialogsTest, CancelledJumpChangesNothing)
{
    Platform::RegistryStore& aStore = mBed.mRegistry;
    ASSERT_EQ(aStore.WriteString("SOFTWARE\\Venmoor\\PlaybackTest", "DemoJumpTime", "0:10"),
              Platform::RegistryResult::Ok);
    // Both the jump target and the stored time start with known values, so that a cancelled dialog
    // can be seen to leave them as they were.
    mApp.mDemoJumpUpdateCount = 7;
    PlaybackPanel aLayout(mApp, PlaybackPanel::Kind::JumpToTime, 640, 480);
    Quib::Widget* aCancel = aLayout.GetPanelDialog()->mNoButton;
    ASSERT_NE(aCancel, nullptr);
    // Aims at the middle of the button, whose position comes from a panel built with the same size
    // as the real one.
    const int x = aCancel->mX + aCancel->mWidth / 2;
    const int y = aCancel->mY + aCancel->mHeight / 2;
    // Some text is typed before cancelling, so there is a new time that could wrongly be stored.
    Type("5");
    Then(20, MakeMouseMessage(Msg::kMouseMove, x, y));
    Then(20, MakeMouseMessage(Msg::kLeftButtonDown, x, y, Platform::ButtonFlag::kLeft));
    Then(20, MakeMouseMessage(Msg::kLeftButtonUp, x, y));

    mApp.ShowDemoJumpTime();

    EXPECT_EQ(mApp.mDemoJumpUpdateCount, 7);
    std::string aStored;
    ASSERT_EQ(aStore.ReadString("SOFTWARE\\Venmoor\\PlaybackTest", "DemoJumpTime", &aStored),
              Platform::RegistryResult::Ok);
    EXPECT_EQ(aStored, "0:10");
}

TEST_F(PlaybackDialogsTest, ACloseRequestEndsTheDialogAndReachesTheLoop)
{
    Then(30, Platform::MakeMessage(Msg::kClose));
    mApp.ShowDemoJumpTime();
    ASSERT_FALSE(mApp.mDeferredMessages.empty());
    // The dialog must not swallow the close message: it ends itself and puts the message into the
    // queue that the loop handles later.
    EXPECT_EQ(mApp.mDeferredMessages.back().mMessage, Msg::kClose) << "queued for the loop, which shuts down";
}

// A run that marks two places while it records; its replay opens both dialogs from the keys.
class MarkingApp : public DemoTestApp {
public:
    void UpdateFrames() override
    {
        // The base class does its work first, and the markers are then added at counts 60 and 150,
        // in the recording and in the replay alike.
        DemoTestApp::UpdateFrames();
        if (mUpdateCount == 60 || mUpdateCount == 150)
            AddDemoMarker(Quib::FormatString("at %d", mUpdateCount));
    }
};

TEST(PlaybackDialogsReplay, BothDialogsOpenedDuringAReplayLeaveItInStep)
{
    TestSupport::TempDir aDir;
    Quib::DemoRunOptions anOptions;
    anOptions.mDemoFile = aDir.File("run.dmo");
    anOptions.mWorkFolder = aDir.Path();
    anOptions.mFrameUpdates = {40, 199};
    anOptions.mSpeed = Quib::DemoSpeed::Normal;
    // Each run gets a new application, so nothing in memory carries over from the recording to the
    // replay.
    auto aFactory = [] { return std::unique_ptr<Quib::QuibApp>(new MarkingApp()); };

    anOptions.mRecord = true;
    anOptions.mStopAtUpdate = 200;
    // This input becomes part of the recording: a click and one typed character, which the replay
    // must produce again from the file.
    anOptions.mScript = {{300, MakeMouseMessage(Msg::kMouseMove, 100, 100)},
                         {320, MakeMouseMessage(Msg::kLeftButtonDown, 100, 100, Platform::ButtonFlag::kLeft)},
                         {340, MakeMouseMessage(Msg::kLeftButtonUp, 100, 100)},
                         {900, MakeCharMessage('h')}};
    const Quib::DemoObservations aRecorded = Quib::RunDemo(aFactory, anOptions);
    // Without a good recording the comparison below would mean nothing, so the test stops here.
    ASSERT_EQ(aRecorded.mStatus, Quib::AppStatus::Ok) << aRecorded.Describe();

    // The replay's real input: the marker list opened and closed, then a jump typed in.
    anOptions.mRecord = false;
    // The replay is given no stopping point; that mCommandsLeft is false afterwards shows that it
    // used up the recording.
    anOptions.mStopAtUpdate = 0;
    // The mouse move and keys go to the dialogs while they are open. The typed 0:1 counts two
    // seconds back with the extra one, 200 updates at 10 ms, which is the full length of a
    // recording stopped at 200.
    anOptions.mScript = {{200, MakeCharMessage('L')},
                         {260, MakeMouseMessage(Msg::kMouseMove, 5, 5)},
                         {300, MakeKeyMessage(Msg::kKeyDown, Key::kEscape)},
                         {500, MakeCharMessage('j')},
                         {560, MakeCharMessage('0')},
                         {580, MakeCharMessage(':')},
                         {600, MakeCharMessage('1')},
                         {620, MakeKeyMessage(Msg::kKeyDown, Key::kReturn)}};
    const Quib::DemoObservations aReplayed = Quib::RunDemo(aFactory, anOptions);
    EXPECT_TRUE(aReplayed.mDemoError.empty()) << aReplayed.mDemoError;
    EXPECT_FALSE(aReplayed.mCommandsLeft);
    // The descriptions are compared as text, so a failure prints both and shows where the runs
    // parted.
    EXPECT_EQ(aReplayed.Describe(), aRecorded.Describe());
    // Equal runs would also result if no dialog had opened, so the stored time is looked up to
    // show that the jump dialog really took the input.
    EXPECT_NE(TestSupport::ReadFileText(aDir.File("registry.txt")).find("0:1"), std::string::npos)
        << "the jump dialog took the typed time";
}

} // namespace
