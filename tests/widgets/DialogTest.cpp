// Dialogs: preferred height, button layout, dragging limits, answers and their order, colours,
// waiting for the answer (also when the dialog is killed meanwhile), the update-check dialog, the
// drawing, and a dialog with every kind of control driven through the manager.
#include <functional>
#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/UpdateCheckDialog.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/widgets/ControlProbes.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using Log = std::vector<std::string>;

namespace {

// Builds plain dialogs for any id (or none), records answers as the application hears them, and
// lets a test script the nested message loop.
class DialogApp : public WidgetTests::RecordingApp {
public:
    // Passed to each dialog that NewDialog builds. They are plain pointers to images the fixture
    // owns.
    Image* mComponent = nullptr;
    Image* mButton = nullptr;
    // When set, NewDialog still logs the request but returns null, so a test can count requests an
    // application chose not to serve.
    bool mBuildNothing = false;
    Log mLog;
    std::function<void(int)> mLoop;

    // The request is logged before mBuildNothing is looked at, so a refused one leaves an entry
    // too. The entry lists id, header, lines, footer and button mode in that order, for example
    // "New(20013,Up to Date,No updates.,OK,3)". The caller receives a dialog already sized 200 x
    // 100 at the corner of the screen.
    Dialog* NewDialog(int theId, bool isModal, const std::string& theHeader, const std::string& theLines,
                      const std::string& theFooter, int theButtonMode) override
    {
        mLog.push_back("New(" + std::to_string(theId) + "," + theHeader + "," + theLines + "," + theFooter + "," +
                       std::to_string(theButtonMode) + ")");
        if (mBuildNothing)
            return nullptr;
        auto* aDialog = new Dialog(mComponent, mButton, theId, isModal, theHeader, theLines, theFooter, theButtonMode);
        aDialog->Resize(0, 0, 200, 100);
        return aDialog;
    }
    void OnButtonPress(int theId) override { mLog.push_back("Press(" + std::to_string(theId) + ")"); }
    void OnButtonRelease(int theId) override
    {
        // Turns a button id back into its dialog's id: 2005 % 1000 gives 5. Ids from 10000 up keep
        // their ten-thousands, so 12013 gives 13 + 10000 = 10013. Without the second part the
        // follow-up dialogs 10013 and 20013 would both be taken for dialog 13.
        Dialog* aDialog = GetDialog(theId % 1000 + (theId >= 10000 ? theId / 10000 * 10000 : 0));
        // The result is read at the moment of the call, which is how a test can see whether the
        // dialog stored its answer first. -9 marks a dialog that is no longer registered and
        // cannot be mistaken for the answers 1 and 0 or for -1, no answer.
        mLog.push_back("Release(" + std::to_string(theId) + ") result " +
                       std::to_string(aDialog != nullptr ? aDialog->mResult : -9));
    }
    void RunMessageLoop(int theModalDialogId) override
    {
        // A scripted loop runs once and returns, so the test decides what happens while a dialog
        // waits. With no script the base class handles the call.
        if (mLoop)
            mLoop(theModalDialogId);
        else
            RecordingApp::RunMessageLoop(theModalDialogId);
    }
};

// Gives each test an application with its own manager, painted images and a font of known size.
// Dialogs come about in two ways. Make returns one that the test owns and that no manager knows.
// mApp.DoDialog goes through NewDialog and registers the dialog with the application, and such a
// dialog is ended with KillDialog followed by FlushDeletedWidgets.
class DialogTest : public ::testing::Test {
protected:
    DialogApp mApp;
    MemoryImage mComponent{nullptr}; // 30 x 30: nine cells of 10 x 10
    MemoryImage mButton{nullptr};    // 24 x 20: the buttons are 20 high
    WidgetTests::BoxFont mFont;      // height 10, ascent 8, padding 2, line spacing 12

    void SetUp() override
    {
        // Gives each of the nine cells its own colour, so a cell drawn in the wrong place shows in
        // the golden image. The cells are numbered row by row and the centre, cell 4, gets a
        // separate blue. The others step red by 0x10 and green by 0x08: cell 8 is 0xFF905830, so
        // no channel spills into the next one.
        ControlTests::Paint(&mComponent, 30, 30, [](int x, int y) -> uint32_t {
            const int aCell = (y / 10) * 3 + x / 10;
            return aCell == 4 ? 0xFF304070 : 0xFF101830 + 0x00100800 * aCell;
        });
        // A frame 8 pixels wide at the sides and 6 high at top and bottom, around a lighter 8 x 8
        // centre. Stretching that distorts the frame becomes visible.
        ControlTests::Paint(&mButton, 24, 20, [](int x, int y) -> uint32_t {
            return x < 8 || x >= 16 || y < 6 || y >= 14 ? 0xFF606060 : 0xFF9090B0;
        });
        mApp.mComponent = &mComponent;
        mApp.mButton = &mButton;
        mApp.mWidgetManager = new WidgetManager(&mApp); // the application deletes it
        // The drag limits expected below follow from this size, for example 640 - 200 + 8 = 448
        // for a dialog 200 wide.
        mApp.mWidgetManager->SetScreenSize(640, 480);
    }

    // The dialog has id 5, so its buttons get the ids 2005 and 3005. It is not modal and is not
    // added to the manager. A test that adds it must also remove it before the returned pointer
    // frees it.
    std::unique_ptr<Dialog> Make(const std::string& theHeader, const std::string& theLines,
                                 const std::string& theFooter, int theMode)
    {
        auto aDialog =
            std::make_unique<Dialog>(&mComponent, &mButton, 5, false, theHeader, theLines, theFooter, theMode);
        // All three fonts are the box font, so every text height in the expected values comes from
        // its few round numbers.
        aDialog->SetHeaderFont(&mFont);
        aDialog->SetLinesFont(&mFont);
        aDialog->SetButtonFont(&mFont);
        return aDialog;
    }
};

// Lets a test decide what the check reports and when. The fields are read anew through the
// overrides, so changing mStatus between two Update calls plays the arrival of an answer.
class FakeUpdateCheck : public UpdateCheckDialog {
public:
    // Starts as pending, so updates do not end the check until the test sets another status.
    int mStatus = UpdateCheckDialog::CHECK_PENDING;
    bool mUpToDate = true;
    int mPrunes = 0;
    // The id is fixed at 13, which is why the follow-up dialogs in the tests have the ids 10013
    // and 20013.
    FakeUpdateCheck(Image* theComponent, Image* theButton, Image* theProgress)
        : UpdateCheckDialog(theComponent, theButton, theProgress, 13)
    { }
    int GetUpdateCheckStatus() override { return mStatus; }
    bool IsUpToDate() override { return mUpToDate; }
    // Only counted: a finished check is expected to prune once, a failed one not at all.
    void PruneDownloadQueue() override { ++mPrunes; }
};

} // namespace

// The space below the header is counted only when body lines follow, and the space above a footer
// or button only when some text stands above it. The rows change one part at a time, so a wrong
// sum points to the part that caused it.
TEST_F(DialogTest, PreferredHeightCountsGapsOnlyBelowSomething)
{
    struct Case {
        const char* mHeader;
        const char* mLines;
        const char* mFooter;
        int mMode;
        int mExtraSpacing;
        int mHeight;
    };
    // The sums are left unadded to show their parts. 48 is the empty dialog, 8 a single text line
    // (height 10 less padding 2), 10 the space between header and body, and 28 a button row (20 +
    // 8). A second body line adds the line spacing of 12, so "a\nb" takes 12 + 8 = 20, or 23 with
    // 3 extra. The OK/Cancel row is thus 48 + 8 + 10 + 20 + 8 + 28 = 122. Mode 7 matches no known
    // button set and reserves no button.
    const Case kCases[] = {
        // header  lines    footer  mode extra height
        {"", "", "", BUTTONS_YES_NO, 0, 48 + 20 + 8},            // insets + button, no gap
        {"", "", "", BUTTONS_FOOTER, 0, 48 + 20 + 8},            // one button with an empty label
        {"", "", "", 7, 0, 48},                                  // no buttons
        {"Head", "", "", BUTTONS_NONE, 0, 48 + 8},               // height - padding
        {"", "hello", "", BUTTONS_NONE, 0, 48 + 8},              // one line: descent + ascent - padding
        {"Head", "hello", "", BUTTONS_NONE, 0, 48 + 8 + 10 + 8}, // space after the header
        {"Head", "a\nb", "", BUTTONS_OK_CANCEL, 0, 48 + 8 + 10 + 20 + 8 + 28},
        {"Head", "a\nb", "", BUTTONS_NONE, 3, 48 + 8 + 10 + 23}, // extra line spacing
        {"Head", "", "foot", BUTTONS_NONE, 0, 48 + 8 + 8 + 12},  // footer line
        {"Head", "", "OK", BUTTONS_FOOTER, 0, 48 + 8 + 8 + 28},  // the footer is the button
    };
    for (const Case& c : kCases) {
        // A width of 300 leaves these short texts unwrapped, so only the line breaks written in
        // them count.
        auto aDialog = Make(c.mHeader, c.mLines, c.mFooter, c.mMode);
        aDialog->mExtraLineSpacing = c.mExtraSpacing;
        EXPECT_EQ(aDialog->GetPreferredHeight(300), c.mHeight)
            << "'" << c.mHeader << "' '" << c.mLines << "' '" << c.mFooter << "' mode " << c.mMode;
    }
}

// The expected rectangles are in the manager's coordinates, not relative to the dialog, since the
// buttons are widgets of their own. The dialog's corner at (10, 20) is therefore part of every
// number.
TEST_F(DialogTest, ButtonsByModeAndTheirLayout)
{
    struct Case {
        int mMode;
        int mSideMargin;
        const char* mYesLabel;
        const char* mNoLabel;
        Rect mYes, mNo;
    };
    // The dialog spans x 10 to 310, and 24 pixels off each side leave 252 from x 34. Two buttons
    // share that with a gap of 8: (252 - 8) / 2 = 122, and the second starts at 34 + 122 + 8 =
    // 164. A side margin of 10 leaves 232, so each is 112 wide and the first starts at 44.
    // Vertically, 220 - 24 - 20 gives 176. A null label means that the button must not exist.
    const Case kCases[] = {
        {BUTTONS_YES_NO, 0, "YES", "NO", Rect(34, 176, 122, 20), Rect(164, 176, 122, 20)},
        {BUTTONS_OK_CANCEL, 10, "OK", "CANCEL", Rect(44, 176, 112, 20), Rect(164, 176, 112, 20)},
        {BUTTONS_FOOTER, 10, "Close", nullptr, Rect(34, 176, 252, 20), Rect()}, // no side margin
        {BUTTONS_NONE, 0, nullptr, nullptr, Rect(), Rect()},
    };
    for (const Case& c : kCases) {
        auto aDialog = Make("H", "L", "Close", c.mMode);
        aDialog->mButtonSideMargin = c.mSideMargin;
        // The margin is set before the resize because the resize is what places the buttons.
        aDialog->Resize(10, 20, 300, 200);
        SCOPED_TRACE(c.mMode);
        // ASSERT rather than EXPECT, as the checks below follow these pointers.
        ASSERT_EQ(aDialog->mYesButton != nullptr, c.mYesLabel != nullptr);
        ASSERT_EQ(aDialog->mNoButton != nullptr, c.mNoLabel != nullptr);
        if (c.mYesLabel != nullptr) {
            EXPECT_EQ(aDialog->mYesButton->mLabel, c.mYesLabel);
            EXPECT_EQ(aDialog->mYesButton->mId, 2005);
            EXPECT_EQ(aDialog->mYesButton->GetRect(), c.mYes);
        }
        if (c.mNoLabel != nullptr) {
            EXPECT_EQ(aDialog->mNoButton->mLabel, c.mNoLabel);
            EXPECT_EQ(aDialog->mNoButton->mId, 3005);
            EXPECT_EQ(aDialog->mNoButton->GetRect(), c.mNo);
        }
    }
}

// Two limits act together. The dialog may stick out of the screen by at most 8 pixels on each
// side, and the remembered grab point is moved so that it stays 8 pixels inside the dialog's
// edges. The second one lets the dialog follow at once when the pointer comes back from outside.
TEST_F(DialogTest, DragStaysWithinEightPixelsOfTheScreen)
{
    auto aDialog = Make("H", "", "", BUTTONS_NONE);
    aDialog->Resize(100, 100, 200, 150);
    mApp.mWidgetManager->AddWidget(aDialog.get());
    // Called on the dialog directly, so the position is relative to it: the grab point becomes
    // (50, 50).
    aDialog->MouseDown(50, 50, 1);
    EXPECT_EQ(mApp.mCursorKind, CURSOR_DRAGGING);
    EXPECT_FALSE(aDialog->mIsDown) << "the dialog never counts as pressed";
    struct Step {
        int mX, mY;       // pointer relative to the dialog
        int mNewX, mNewY; // dialog position after the drag
        int mGrabX, mGrabY;
    };
    // clang-format off
    const Step kSteps[] = {
        {60, 55, 110, 105, 50, 50},    // follows the pointer
        {-500, 50, -8, 105, 8, 50},    // far left: stops at -8, the grab point shifts to 8
        {28, 50, 12, 105, 8, 50},      // back: follows at once
        {2000, 50, 448, 105, 191, 50}, // far right: screen width - width + 8
        {191, 2000, 448, 338, 191, 141},
        {191, -2000, 448, -8, 191, 8},
    };
    // clang-format on
    for (const Step& s : kSteps) {
        // Each step starts from where the one before ended, so the rows cannot be reordered. In
        // the second, pointer -500 on a dialog at 110 is screen x -390. Less the grab of 50 that
        // is -440, held at -8, and the grab point is raised to 8. In the third, 28 - 8 is screen x
        // 20, less the grab of 8 gives 12. The largest grab is size - 9: 191 for width 200 and 141
        // for height 150.
        aDialog->MouseDrag(s.mX, s.mY);
        EXPECT_EQ(aDialog->mX, s.mNewX) << s.mX << "," << s.mY;
        EXPECT_EQ(aDialog->mY, s.mNewY) << s.mX << "," << s.mY;
        EXPECT_EQ(aDialog->mDragMouseX, s.mGrabX) << s.mX << "," << s.mY;
        EXPECT_EQ(aDialog->mDragMouseY, s.mGrabY) << s.mX << "," << s.mY;
    }
    aDialog->MouseUp(10, 10, 1);
    EXPECT_FALSE(aDialog->mDragging);
    EXPECT_EQ(mApp.mCursorKind, CURSOR_POINTER);

    // A right click or a double click does not start a drag.
    for (int aClickCount : {-1, 2, -2, 3}) {
        // The drag is sent although none was started, and has to leave the dialog at 448, where
        // the last step put it.
        aDialog->MouseDown(20, 20, aClickCount);
        aDialog->MouseDrag(80, 80);
        EXPECT_FALSE(aDialog->mDragging);
        EXPECT_EQ(aDialog->mX, 448);
        aDialog->MouseUp(80, 80, aClickCount);
    }
    // A dialog too small for the grab band keeps the grab point at 8.
    aDialog->Resize(100, 100, 12, 12);
    // With a width of 12 the upper limit is 12 - 9 = 3, below the lower limit of 8. The lower one
    // has to win.
    aDialog->MouseDown(5, 5, 1);
    aDialog->MouseDrag(6, 6);
    EXPECT_EQ(aDialog->mDragMouseX, 8);
    // The manager holds a plain pointer, so the dialog is taken out before the unique_ptr frees
    // it.
    mApp.mWidgetManager->RemoveWidget(aDialog.get());
}

// The application reads mResult while it handles the release, so the answer has to be stored
// before that call goes out. The log line written by DialogApp::OnButtonRelease shows which came
// first.
TEST_F(DialogTest, AnswerIsRecordedBeforeTheApplicationHearsIt)
{
    Dialog* aDialog = mApp.DoDialog(5, true, "Really?", "Sure?", "", BUTTONS_YES_NO);
    ASSERT_NE(aDialog, nullptr);
    // Drops the "New(...)" entry that DoDialog caused, so the log holds button events only.
    mApp.mLog.clear();
    aDialog->SetButtonFont(&mFont);
    aDialog->Resize(100, 100, 300, 200);
    WidgetManager* aManager = mApp.mWidgetManager;
    EXPECT_EQ(aManager->mModalWidget, aDialog);
    ASSERT_EQ(aManager->mWidgets.size(), 3u) << "the dialog and its two buttons";
    // Click the yes button (134, 256, 112, 20).
    aManager->MouseMove(140, 260);
    // Press is reported on the way down and release on the way up. The result, 1 for yes, is there
    // only by the second.
    aManager->MouseDown(140, 260, 1);
    aManager->MouseUp(140, 260, 1);
    EXPECT_EQ(mApp.mLog, (Log{"Press(2005)", "Release(2005) result 1"}));
    EXPECT_EQ(aDialog->mResult, 1);
    mApp.mLog.clear();
    // The no button changes the answer again.
    aManager->MouseMove(300, 260);
    // x 300 lies in the right-hand button, which starts at 254. A dialog stays open after its
    // first answer, so a later one replaces it: 1 becomes 0.
    aManager->MouseDown(300, 260, 1);
    aManager->MouseUp(300, 260, 1);
    EXPECT_EQ(mApp.mLog, (Log{"Press(3005)", "Release(3005) result 0"}));
    mApp.mLog.clear();
    // Ids that are not the dialog's own go nowhere.
    aDialog->OnButtonRelease(2006);
    aDialog->OnButtonPress(1);
    aDialog->OnButtonHeld(3004);
    EXPECT_TRUE(mApp.mLog.empty());
    EXPECT_EQ(aDialog->mResult, 0);
    // Killing the dialog must take its two buttons out of the manager as well, although they are
    // separate entries there.
    EXPECT_TRUE(mApp.KillDialog(5));
    EXPECT_TRUE(aManager->mWidgets.empty());
    mApp.FlushDeletedWidgets();
}

// Colours 3 and 4 of the dialog become colours 0 and 1 of both buttons. Setting 0 or 2 has to
// leave the buttons white.
TEST_F(DialogTest, LabelColoursReachTheButtonsOnlyThroughThreeAndFour)
{
    auto aDialog = Make("H", "L", "", BUTTONS_YES_NO);
    EXPECT_EQ(aDialog->GetColor(1), Color(255, 255, 0));
    EXPECT_EQ(aDialog->mYesButton->GetColor(0), Color::White);
    aDialog->SetColor(0, Color(1, 2, 3));
    aDialog->SetColor(2, Color(1, 2, 3));
    EXPECT_EQ(aDialog->mYesButton->GetColor(0), Color::White);
    aDialog->SetColor(3, Color(200, 0, 0));
    aDialog->SetColor(4, Color(0, 200, 0));
    for (DialogButton* aButton : {aDialog->mYesButton, aDialog->mNoButton}) {
        EXPECT_EQ(aButton->GetColor(0), Color(200, 0, 0));
        EXPECT_EQ(aButton->GetColor(1), Color(0, 200, 0));
    }
}

// The scripted loop answers "no", whose result is 0. That value must count as an answer and not be
// confused with -1, which stands for none.
TEST_F(DialogTest, WaitForResultReturnsTheAnswerAndKillsTheDialog)
{
    Dialog* aDialog = mApp.DoDialog(5, true, "Q", "", "", BUTTONS_YES_NO);
    int aTurns = 0;
    mApp.mLoop = [&](int theId) {
        ++aTurns;
        // 3000 + 5 is the id of the no button, so this does what a click on it would do, without
        // any mouse input.
        mApp.GetDialog(theId)->OnButtonRelease(theId + 3000);
    };
    EXPECT_EQ(aDialog->WaitForResult(true), 0);
    EXPECT_EQ(aTurns, 1);
    EXPECT_EQ(mApp.GetDialog(5), nullptr);
    mApp.FlushDeletedWidgets();
}

// The loop deletes the dialog before it answers: the wait must not read the deleted dialog.
TEST_F(DialogTest, WaitForResultSurvivesTheDialogsDeletion)
{
    Dialog* aDialog = mApp.DoDialog(5, true, "Q", "", "", BUTTONS_YES_NO);
    mApp.mLoop = [&](int theId) {
        // Kill and flush together free the dialog while its own WaitForResult is still on the
        // stack. After the loop returns, neither that method nor this test may touch aDialog.
        mApp.KillDialog(theId);
        mApp.FlushDeletedWidgets();
    };
    // -1 because no button was released before the dialog went away.
    EXPECT_EQ(aDialog->WaitForResult(true), -1);
    EXPECT_EQ(mApp.GetDialogCount(), 0);
}

// The answer came, then a new dialog took over the id: only the old one may be killed.
TEST_F(DialogTest, WaitForResultLeavesANewerDialogOfTheSameId)
{
    Dialog* aDialog = mApp.DoDialog(5, true, "Q", "", "", BUTTONS_YES_NO);
    Dialog* aNewer = nullptr;
    mApp.mLoop = [&](int theId) {
        // The old dialog answers first (2000 + 5, yes), then the id changes hands within the same
        // turn of the loop. Nothing is flushed in here.
        aDialog->OnButtonRelease(theId + 2000);
        aNewer = mApp.DoDialog(theId, true, "Again", "", "", BUTTONS_YES_NO);
    };
    EXPECT_EQ(aDialog->WaitForResult(true), 1);
    // Killing whatever dialog now has id 5 would remove the newer one. The wait has to make sure
    // it is still the same dialog, not just the same id.
    EXPECT_EQ(mApp.GetDialog(5), aNewer);
    mApp.FlushDeletedWidgets();
}

// Make adds the dialog to no manager, so there is nothing to run a loop through. The counter
// proves that the loop was not entered.
TEST_F(DialogTest, WaitForResultWithoutManagerReturnsAtOnce)
{
    auto aDialog = Make("Q", "", "", BUTTONS_YES_NO);
    int aTurns = 0;
    mApp.mLoop = [&](int) { ++aTurns; };
    EXPECT_EQ(aDialog->WaitForResult(false), -1);
    EXPECT_EQ(aTurns, 0);
}

// A check that ends opens exactly one further dialog, and its kind depends on the status first and
// on IsUpToDate only when the check finished. The requests are read from the log that NewDialog
// keeps.
TEST_F(DialogTest, UpdateCheckOpensTheRightFollowUp)
{
    mApp.SetString("UPDATE_CHECK_TITLE", "Update Check");
    mApp.SetString("UPDATE_CHECK_BODY", "Checking...");
    mApp.SetString("DIALOG_BUTTON_CANCEL", "CANCEL");
    mApp.SetString("DIALOG_BUTTON_OK", "OK");
    mApp.SetString("NEW_VERSION_TITLE", "New Version");
    mApp.SetString("NEW_VERSION_BODY", "Get it?");
    mApp.SetString("UP_TO_DATE_TITLE", "Up to Date");
    mApp.SetString("UP_TO_DATE_BODY", "No updates.");
    struct Case {
        int mStatus;
        bool mUpToDate;
        const char* mFailedTitle; // UPDATE_CHECK_FAILED_TITLE property, or null
        std::string mNew;
        int mPrunes;
    };
    // Id 20013 with an OK footer is a plain message, and 10013 with mode 1 is the question about
    // the new version. The two failed rows differ in mUpToDate, yet both expect the failure text.
    // The last one also shows that a title property replaces the built-in title while the built-in
    // body stays.
    const Case kCases[] = {
        {UpdateCheckDialog::CHECK_FINISHED, true, nullptr, "New(20013,Up to Date,No updates.,OK,3)", 1},
        {UpdateCheckDialog::CHECK_FINISHED, false, nullptr, "New(10013,New Version,Get it?,,1)", 1},
        // A failed check never claims the program is up to date.
        {UpdateCheckDialog::CHECK_FAILED, false, nullptr,
         "New(20013,Update Check Failed,The update check could not be completed.,OK,3)", 0},
        {UpdateCheckDialog::CHECK_FAILED, true, "No Answer",
         "New(20013,No Answer,The update check could not be completed.,OK,3)", 0},
    };
    for (const Case& c : kCases) {
        // The application keeps its strings from one round to the next, so each round writes this
        // title again. Otherwise a row's title would depend on the rows before it.
        mApp.SetString("UPDATE_CHECK_FAILED_TITLE", c.mFailedTitle != nullptr ? c.mFailedTitle : "");
        mApp.mLog.clear();
        // Created with new because AddDialog hands it to the application. It stays usable here
        // until the flush at the end of the round.
        auto* aCheck = new FakeUpdateCheck(&mComponent, &mButton, &mButton);
        EXPECT_EQ(aCheck->mDialogHeader, "Update Check");
        ASSERT_NE(aCheck->mYesButton, nullptr);
        EXPECT_EQ(aCheck->mYesButton->mLabel, "CANCEL");
        EXPECT_TRUE(aCheck->IsModal());
        mApp.AddDialog(13, aCheck);
        aCheck->Resize(100, 200, 300, 200);
        for (int i = 0; i < 5; ++i)
            aCheck->Update();
        EXPECT_TRUE(mApp.mLog.empty()) << "still pending";
        aCheck->mStatus = c.mStatus;
        aCheck->mUpToDate = c.mUpToDate;
        // The second update runs with the status still set to ended, and must neither open another
        // dialog nor prune again.
        aCheck->Update();
        aCheck->Update();
        EXPECT_EQ(mApp.mLog, (Log{c.mNew})) << "opened once";
        EXPECT_EQ(aCheck->mPrunes, c.mPrunes);
        // Takes the follow-up's id from the expected log entry: the question is 10013, every other
        // row is 20013.
        Dialog* aFollowUp = mApp.GetDialog(c.mNew.find("10013") != std::string::npos ? 10013 : 20013);
        ASSERT_NE(aFollowUp, nullptr);
        // Relative to the check dialog's corner at (100, 200) this is 32 to the right and 32 up,
        // so NewDialog's initial position (0, 0) has been replaced.
        EXPECT_EQ(aFollowUp->mX, 132);
        EXPECT_EQ(aFollowUp->mY, 168);
        EXPECT_NE(mApp.GetDialog(13), nullptr) << "the check dialog stays open";
        mApp.KillDialog(13);
        // Only one of the two follow-ups exists in a round, and the other call finds no such
        // dialog. Both ids have to be free again before the next row.
        mApp.KillDialog(10013);
        mApp.KillDialog(20013);
        mApp.FlushDeletedWidgets();
    }
}

// The application may build no follow-up dialog: the check ends quietly.
TEST_F(DialogTest, UpdateCheckWithoutFollowUpDialog)
{
    mApp.mBuildNothing = true;
    FakeUpdateCheck aCheck(&mComponent, &mButton, &mButton);
    // Added to the manager directly and not as a dialog of the application, since it lives on the
    // stack. For the same reason it is removed again at the end.
    mApp.mWidgetManager->AddWidget(&aCheck);
    aCheck.mStatus = UpdateCheckDialog::CHECK_FINISHED;
    aCheck.Update();
    // The done flag has to be set even though no dialog came back. Otherwise the next update would
    // ask again and the log would hold two entries.
    EXPECT_TRUE(aCheck.mUpdateCheckDone);
    aCheck.Update();
    EXPECT_EQ(mApp.mLog.size(), 1u);
    mApp.mWidgetManager->RemoveWidget(&aCheck);
}

// The offset grows by one on every third update and is back at 0 after 32 moves. The progress
// image here is 24 wide, so the wrap does not come from the image's width.
TEST_F(DialogTest, ProgressStripMovesEveryThirdStepAndWraps)
{
    FakeUpdateCheck aCheck(&mComponent, &mButton, &mButton);
    aCheck.SetHeaderFont(&mFont);
    aCheck.SetLinesFont(&mFont);
    aCheck.Update();
    aCheck.Update();
    EXPECT_EQ(aCheck.mProgressOffset, 0);
    aCheck.Update();
    EXPECT_EQ(aCheck.mProgressOffset, 1);
    // 3 + 93 = 96 updates so far, which makes 96 / 3 = 32 moves.
    for (int i = 0; i < 93; ++i)
        aCheck.Update();
    EXPECT_EQ(aCheck.mProgressOffset, 0) << "96 steps: 32 moves";
    aCheck.mStatus = UpdateCheckDialog::CHECK_FAILED;
    // Keeps the end of the check from opening a dialog, which this test has no use for.
    mApp.mBuildNothing = true;
    aCheck.Update(); // 97: no move (not a multiple of 3) and the check ends
    // These are updates 98 to 106. A strip still running would move at 99, 102 and 105 and stand
    // at 3.
    for (int i = 0; i < 9; ++i)
        aCheck.Update();
    EXPECT_EQ(aCheck.mProgressOffset, 0) << "the strip stops once the check is done";
    // A plain dialog with the same header, no body and the same single button, so the difference
    // in preferred height is what the strip adds: 32.
    Dialog aPlain(&mComponent, &mButton, 1, false, "Update Check", "", "CANCEL", BUTTONS_FOOTER);
    aPlain.SetHeaderFont(&mFont);
    aPlain.SetLinesFont(&mFont);
    aCheck.mDialogHeader = "Update Check";
    aCheck.mDialogLines = "";
    EXPECT_EQ(aCheck.GetPreferredHeight(300), aPlain.GetPreferredHeight(300) + 32);
}

TEST_F(DialogTest, GoldenDialogs)
{
    auto aCanvas = ControlTests::MakeCanvas(250, 300);
    auto aDialog = Make("Header", "Body text that ^FF8080^wraps^^ over\nseveral lines", "Footer", BUTTONS_OK_CANCEL);
    aDialog->mContentInsets[0] = aDialog->mContentInsets[2] = 12;
    aDialog->mContentInsets[1] = aDialog->mContentInsets[3] = 10;
    aDialog->mBackgroundInsets[0] = 2;
    // The preferred height is asked for after the fonts and insets are set, as it depends on both,
    // and for the same width the dialog then gets.
    aDialog->Resize(5, 5, 180, aDialog->GetPreferredHeight(180));
    aDialog->SetColor(3, Color(255, 200, 0));
    ControlTests::DrawWidget(aCanvas.get(), aDialog.get());
    // The buttons are widgets of their own and are not painted by the dialog's Draw, so each one
    // is drawn separately and on top.
    ControlTests::DrawWidget(aCanvas.get(), aDialog->mYesButton);
    aDialog->mNoButton->mIsDown = aDialog->mNoButton->mIsOver = true; // pressed and hovered
    ControlTests::DrawWidget(aCanvas.get(), aDialog->mNoButton);

    MemoryImage aTile(nullptr);
    // Two halves of different green, so that a shift of the strip by a few pixels can be seen in
    // the image.
    ControlTests::Paint(&aTile, 32, 16, [](int x, int) -> uint32_t { return x < 16 ? 0xFF20A020 : 0xFF106010; });
    FakeUpdateCheck aCheck(&mComponent, &mButton, &aTile);
    aCheck.mDialogHeader = "Checking";
    aCheck.mDialogLines = "";
    // The constructor has already built the button, so a new label goes to the button itself.
    aCheck.mYesButton->mLabel = "STOP";
    aCheck.SetHeaderFont(&mFont);
    aCheck.SetLinesFont(&mFont);
    aCheck.SetButtonFont(&mFont);
    aCheck.mContentInsets[3] = 10;
    aCheck.mProgressBottomMargin = 36;
    aCheck.Resize(5, 140, 200, aCheck.GetPreferredHeight(200));
    // 15 updates are 5 moves. The status is still pending, so no follow-up dialog is asked for.
    for (int i = 0; i < 15; ++i)
        aCheck.Update(); // the strip moved 5 pixels
    ControlTests::DrawWidget(aCanvas.get(), &aCheck);
    ControlTests::DrawWidget(aCanvas.get(), aCheck.mYesButton);
    EXPECT_TRUE(ControlTests::MatchesWidgetGolden("dialogs", aCanvas.get()));
}

// A settings dialog with every kind of control, driven through the manager by scripted mouse and
// key input: the notifications arrive in order, and the incrementally drawn screen equals a full
// redraw of the same widgets.
TEST_F(DialogTest, SettingsDialogWithEveryControl)
{
    WidgetManager* aManager = mApp.mWidgetManager;
    aManager->SetScreenSize(320, 240);
    auto aScreen = ControlTests::MakeCanvas(320, 240);
    // The manager only borrows the canvas. It has to be pointed elsewhere before the canvas is
    // freed, which the last lines of the test do.
    aManager->mScreenImage = aScreen.get();
    mApp.mHWnd = 1; // clipboard access without a window

    std::vector<std::string> aProbeLog;
    WidgetTests::ProbeWidget aBackground("Back", &aProbeLog);
    // Covers the whole screen, so every pixel has a defined colour even outside the dialog.
    aBackground.mFill = Color(40, 60, 90);
    aBackground.Resize(0, 0, 320, 240);
    aManager->AddWidget(&aBackground);

    Dialog* aDialog = mApp.DoDialog(1, true, "Settings", "Your name and options", "", BUTTONS_OK_CANCEL);
    ASSERT_NE(aDialog, nullptr);
    aDialog->SetHeaderFont(&mFont);
    aDialog->SetLinesFont(&mFont);
    aDialog->SetButtonFont(&mFont);
    aDialog->Resize(10, 10, 300, 220);

    ControlTests::LogListener aListener;
    EditWidget anEdit(11, &aListener);
    anEdit.SetFont(&mFont);
    anEdit.Resize(40, 60, 110, 18);
    MemoryImage anOff(nullptr), anOn(nullptr);
    ControlTests::Paint(&anOff, 12, 12, [](int x, int y) -> uint32_t {
        return x == 0 || y == 0 || x == 11 || y == 11 ? 0xFF000000 : 0xFFFFFFFF;
    });
    // The same frame as the unchecked image, with a green 6 x 6 square in the middle (2 < x < 9).
    ControlTests::Paint(&anOn, 12, 12, [](int x, int y) -> uint32_t {
        if (x == 0 || y == 0 || x == 11 || y == 11)
            return 0xFF000000;
        return x > 2 && x < 9 && y > 2 && y < 9 ? 0xFF008000 : 0xFFFFFFFF;
    });
    Checkbox aCheck(&anOff, &anOn, 12, &aListener);
    aCheck.Resize(40, 86, 12, 12);
    MemoryImage aTrack(nullptr), aThumb(nullptr);
    ControlTests::Paint(&aTrack, 9, 4,
                        [](int x, int) -> uint32_t { return x < 3 || x >= 6 ? 0xFF303030 : 0xFF909090; });
    ControlTests::Paint(&aThumb, 8, 14, [](int, int) -> uint32_t { return 0xFFE0C040; });
    Slider aSlider(&aTrack, &aThumb, 13, &aListener);
    // The track is 108 wide and the thumb 8, which leaves 100 pixels of travel for values 0 to 1.
    aSlider.Resize(170, 60, 108, 16); // the thumb's left edge is 100 x value
    ListWidget aList(14, &mFont, &aListener);
    // The bar reports to the list and not to aListener, so the clicks on its arrow leave no
    // "Scroll" entry in the log checked below.
    ScrollbarWidget aBar(15, &aList);
    // The link is needed in both directions: the bar moves the list, and the list knows its bar
    // through this pointer.
    aList.mScrollbar = &aBar;
    aList.Resize(40, 110, 110, 58); // 5 lines of 10 pixels
    aBar.ResizeScrollbar(150, 110, 12, 58);
    for (const char* aName : {"Ann", "Bob", "Cy", "Dee", "Eve", "Flo", "Gus", "Hal"})
        aList.AddLine(aName, false);
    // Added after the dialog and placed inside its rectangle. Clicks on them have to reach the
    // controls and not the modal dialog behind.
    for (Widget* aWidget : std::initializer_list<Widget*>{&anEdit, &aCheck, &aSlider, &aBar, &aList})
        aManager->AddWidget(aWidget);
    // A full picture before any input, so that the later calls only have to redraw what changed.
    aManager->DrawScreen();

    // The move comes first so that the manager knows which widget lies under the pointer when the
    // button goes down.
    auto Click = [&](int x, int y, int theCount = 1) {
        aManager->MouseMove(x, y);
        aManager->MouseDown(x, y, theCount);
        aManager->MouseUp(x, y, theCount);
    };
    auto Type = [&](const std::string& theText) {
        for (char c : theText)
            aManager->CharInput(c);
    };

    Click(60, 68); // the edit field takes the focus
    EXPECT_EQ(aManager->mFocusWidget, &anEdit);
    Type("Zoe");
    aManager->KeyDown(13);
    aManager->KeyUp(13);
    Click(45, 90); // check box
    aManager->MouseMove(172, 66);
    // The thumb covers x 170 to 177 at value 0, so it is grabbed 2 pixels from its left edge. At
    // 222 that edge is at 220, and (220 - 170) / 100 gives 0.5.
    aManager->MouseDown(172, 66, 1); // the thumb at value 0
    aManager->MouseMove(222, 66);
    aManager->MouseUp(222, 66, 1);
    // Three steps of one line each bring the position from 0 to 3, which is also the last one
    // possible with 8 lines and 5 visible.
    for (int i = 0; i < 3; ++i)
        Click(155, 163); // the bar's down arrow (150, 156, 12, 12)
    aManager->DrawScreen();
    Click(60, 116); // line 3 ("Dee") is now at the top
    // Take also empties the log. Both slider entries carry the value reached by the move to 222.
    EXPECT_EQ(aListener.Take(),
              (Log{"Enter(11,Zoe)", "Check(12,1)", "Slider(13,0.5)", "Slider(13,0.5)", "List(14,3,1)"}));
    EXPECT_DOUBLE_EQ(aList.mPosition, 3);
    aList.SetSelect(3);
    aManager->UpdateFrame();
    aManager->DrawScreen();

    // Clicking the OK button (34..155, 186..205) answers the dialog.
    mApp.mLog.clear();
    Click(60, 195);
    EXPECT_EQ(mApp.mLog, (Log{"Press(2001)", "Release(2001) result 1"}));
    aManager->DrawScreen();
    EXPECT_TRUE(ControlTests::MatchesWidgetGolden("settings", aScreen.get()));

    // The screen drawn piece by piece equals the same widgets drawn afresh.
    auto aFresh = ControlTests::MakeCanvas(320, 240, 0xFF000000);
    aManager->mScreenImage = aFresh.get();
    // Nothing has changed since the last drawing, so without this the new canvas would not receive
    // every widget. A pixel left out would stay black and be counted below.
    aManager->MarkAllDirty();
    aManager->DrawScreen();
    int aDifferent = 0;
    for (int i = 0; i < 320 * 240; ++i)
        aDifferent += aFresh->GetBits()[i] != aScreen->GetBits()[i];
    EXPECT_EQ(aDifferent, 0);

    // These widgets live on this function's stack while the manager belongs to the fixture's
    // application, so none of them may stay registered.
    for (Widget* aWidget : std::initializer_list<Widget*>{&anEdit, &aCheck, &aSlider, &aBar, &aList, &aBackground})
        aManager->RemoveWidget(aWidget);
    mApp.KillDialog(1);
    mApp.FlushDeletedWidgets();
    // The manager outlives both canvases of this test.
    aManager->mScreenImage = nullptr;
    mApp.mHWnd = 0;
}
