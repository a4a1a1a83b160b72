// Dialogs by id through the application: opening, finding, counting and closing them, modality,
// the answers reaching the application's button listener, and deletion deferred to the step's end.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/DialogButton.h"
#include "tests/app/AppTestSupport.h"

using namespace AppTest;
using Platform::MakeMouseMessage;
using Quib::Dialog;
namespace Msg = Platform::MessageId;

namespace {

// The buttons' nine-part image: it gives them their height (20).
Quib::Image* ButtonImage()
{
    static Quib::MemoryImage* sImage = [] {
        auto* anImage = new Quib::MemoryImage(nullptr);
        anImage->Create(24, 20);
        return anImage;
    }();
    return sImage;
}

// A dialog that reports its own deletion and can act in its update.
class WatchedDialog : public Dialog {
public:
    WatchedDialog(std::map<Dialog*, bool>* theAlive, int theId, bool isModal, int theButtonMode)
        : Dialog(nullptr, ButtonImage(), theId, isModal, "Header", "Lines", "Footer", theButtonMode), mAlive(theAlive)
    {
        (*mAlive)[this] = true;
    }
    ~WatchedDialog() override { (*mAlive)[this] = false; }

    void Update() override
    {
        Dialog::Update();
        if (mOnUpdate)
            mOnUpdate(this);
    }

    std::function<void(WatchedDialog*)> mOnUpdate;
    int mUpdatesSeen = 0;

private:
    std::map<Dialog*, bool>* mAlive;
};

// Builds a WatchedDialog for any id (none with mBuildNothing), counts modal opens and closes and
// records the button notifications it hears.
class DialogApp : public TestApp {
public:
    // Where the dialogs report their deletion: outside the application, since dialogs still open
    // or queued go in the base's destructor, after this class's members.
    std::map<Dialog*, bool>* mAliveRecord = nullptr;
    std::vector<std::string> mNewCalls;
    std::vector<int> mReleased;
    std::vector<int> mPressed;
    int mModalOpens = 0;
    int mModalCloses = 0;
    bool mBuildNothing = false;
    std::function<void(int)> mOnRelease;

    Dialog* NewDialog(int theId, bool isModal, const std::string& theHeader, const std::string& theLines,
                      const std::string& theFooter, int theButtonMode) override
    {
        mNewCalls.push_back(std::to_string(theId) + (isModal ? " modal " : " modeless ") + theHeader + "|" + theLines +
                            "|" + theFooter + "|" + std::to_string(theButtonMode));
        if (mBuildNothing)
            return nullptr;
        auto* aDialog = new WatchedDialog(mAliveRecord, theId, isModal, theButtonMode);
        aDialog->Resize(100, 100, 300, 200);
        return aDialog;
    }
    void ModalOpen() override { ++mModalOpens; }
    void ModalClose() override { ++mModalCloses; }
    void OnButtonPress(int theId) override { mPressed.push_back(theId); }
    void OnButtonRelease(int theId) override
    {
        mReleased.push_back(theId);
        if (mOnRelease)
            mOnRelease(theId);
    }

    bool IsAlive(Dialog* theDialog) const
    {
        auto anIt = mAliveRecord->find(theDialog);
        return anIt != mAliveRecord->end() && anIt->second;
    }
    bool IsListed(Quib::Widget* theWidget) const
    {
        for (Quib::Widget* aWidget : mWidgetManager->mWidgets)
            if (aWidget == theWidget)
                return true;
        return false;
    }
};

class DialogsByIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mApp.mAliveRecord = &mAlive;
        mBed.Prepare(mApp);
        mApp.mLoaded = true;
        mApp.mYieldMainThread = false;
        mApp.mNextUpdateTime = mBed.mClock.Milliseconds();
    }

    // One loop step that updates (the clock is moved on to the next update first).
    void UpdateStep()
    {
        int32_t aBefore = mApp.mUpdateCount;
        for (int i = 0; i < 10 && mApp.mUpdateCount == aBefore; ++i)
            mApp.UpdateAppStep(); // a step that draws sleeps until the update is due
        ASSERT_EQ(mApp.mUpdateCount, aBefore + 1);
    }

    // A left click at the middle of theWidget, as window messages handled by the loop.
    void ClickOn(Quib::Widget* theWidget)
    {
        int x = theWidget->mX + theWidget->mWidth / 2;
        int y = theWidget->mY + theWidget->mHeight / 2;
        mApp.WindowProc(MakeMouseMessage(Msg::kMouseMove, x, y));
        mApp.WindowProc(MakeMouseMessage(Msg::kLeftButtonDown, x, y, Platform::ButtonFlag::kLeft));
        mApp.WindowProc(MakeMouseMessage(Msg::kLeftButtonUp, x, y));
        mApp.ProcessDeferredMessages();
    }

    Quib::Widget* Modal() const { return mApp.mWidgetManager->mModalWidget; }

    AppBed mBed;
    std::map<Dialog*, bool> mAlive;
    DialogApp mApp;
};

TEST_F(DialogsByIdTest, DoDialogBuildsAddsAndFindsByIdAndKillDeletesAtTheStepsEnd)
{
    Dialog* aDialog = mApp.DoDialog(7, true, "Title", "Body", "Foot", Quib::BUTTONS_YES_NO);
    ASSERT_NE(aDialog, nullptr);
    EXPECT_EQ(mApp.mNewCalls, std::vector<std::string>{"7 modal Title|Body|Foot|1"});
    EXPECT_EQ(mApp.GetDialog(7), aDialog);
    EXPECT_EQ(mApp.GetDialog(8), nullptr);
    EXPECT_EQ(mApp.GetDialogCount(), 1);
    EXPECT_TRUE(mApp.IsListed(aDialog));
    EXPECT_TRUE(mApp.IsListed(aDialog->mYesButton));
    EXPECT_EQ(Modal(), aDialog);
    EXPECT_EQ(mApp.mModalOpens, 1);

    EXPECT_TRUE(mApp.KillDialog(7));
    // Off the screen and out of the tables at once, deleted only at the end of the step.
    EXPECT_EQ(mApp.GetDialog(7), nullptr);
    EXPECT_EQ(mApp.GetDialogCount(), 0);
    EXPECT_FALSE(mApp.IsListed(aDialog));
    EXPECT_TRUE(mApp.mWidgetManager->mWidgets.empty()) << "the buttons go with the dialog";
    EXPECT_EQ(Modal(), nullptr);
    EXPECT_EQ(mApp.mModalCloses, 1);
    EXPECT_TRUE(mApp.IsAlive(aDialog));
    EXPECT_EQ(aDialog->mId, 7) << "still a valid object";
    UpdateStep();
    EXPECT_FALSE(mApp.IsAlive(aDialog));
    EXPECT_TRUE(mApp.mDeletedWidgets.empty());
}

TEST_F(DialogsByIdTest, NothingBuiltAddsNothingButTheOldDialogOfTheIdStillGoes)
{
    Dialog* anOld = mApp.DoDialog(3, true, "Old", "", "", Quib::BUTTONS_FOOTER);
    mApp.mBuildNothing = true;
    EXPECT_EQ(mApp.DoDialog(3, true, "New", "", "", Quib::BUTTONS_FOOTER), nullptr);
    EXPECT_EQ(mApp.GetDialogCount(), 0);
    EXPECT_EQ(mApp.GetDialog(3), nullptr);
    EXPECT_EQ(mApp.mModalOpens, 1);
    EXPECT_EQ(mApp.mModalCloses, 1);
    EXPECT_EQ(Modal(), nullptr);
    EXPECT_TRUE(mApp.IsAlive(anOld));
    mApp.FlushDeletedWidgets();
    EXPECT_FALSE(mApp.IsAlive(anOld));
}

TEST_F(DialogsByIdTest, KillOfAnIdThatIsNotOpenChangesNothing)
{
    Dialog* aDialog = mApp.DoDialog(1, true, "", "", "", Quib::BUTTONS_NONE);
    EXPECT_FALSE(mApp.KillDialog(2));
    EXPECT_EQ(mApp.GetDialogCount(), 1);
    EXPECT_EQ(Modal(), aDialog);
    EXPECT_EQ(mApp.mModalCloses, 0);
    EXPECT_TRUE(mApp.mDeletedWidgets.empty());
    EXPECT_FALSE(mApp.KillDialogPtr(nullptr));
}

// Each row: an operation (+id modal, ~id modeless, -id kill) and what follows it.
TEST_F(DialogsByIdTest, ModalCountsAndTheModalWidgetFollowOpeningAndClosing)
{
    // clang-format off
    struct Row {
        char mOp;
        int mId;
        int mCount;        // open dialogs afterwards
        int mOpens;        // ModalOpen calls so far
        int mCloses;       // ModalClose calls so far
        int mModalId;      // id of the modal widget afterwards, 0 for none
    } const kRows[] = {
        // op  id count opens closes modal
        {'+', 1, 1, 1, 0, 1},
        {'~', 2, 2, 1, 0, 1},   // a modeless dialog leaves the modal widget
        {'+', 3, 3, 2, 0, 3},
        {'+', 3, 3, 3, 1, 3},   // same id: the older goes first (with its close), the count stays
        {'-', 3, 2, 3, 2, 1},   // the newest modal one left becomes modal again
        {'-', 2, 1, 3, 2, 1},   // killing a modeless dialog leaves the modal widget as it was
        {'~', 4, 2, 3, 2, 1},
        {'-', 1, 1, 3, 3, 0},   // no modal dialog left: none is made modal
        {'-', 1, 1, 3, 3, 0},   // not open any more: nothing changes
        {'-', 4, 0, 3, 3, 0},
    };
    // clang-format on
    int aLine = 0;
    for (const Row& aRow : kRows) {
        ++aLine;
        if (aRow.mOp == '-')
            mApp.KillDialog(aRow.mId);
        else
            mApp.DoDialog(aRow.mId, aRow.mOp == '+', "", "", "", Quib::BUTTONS_OK_CANCEL);
        Dialog* aModal = aRow.mModalId == 0 ? nullptr : mApp.GetDialog(aRow.mModalId);
        EXPECT_EQ(mApp.GetDialogCount(), aRow.mCount) << "row " << aLine;
        EXPECT_EQ(mApp.mModalOpens, aRow.mOpens) << "row " << aLine;
        EXPECT_EQ(mApp.mModalCloses, aRow.mCloses) << "row " << aLine;
        EXPECT_EQ(Modal(), aModal) << "row " << aLine;
        if (aRow.mModalId != 0) {
            EXPECT_NE(aModal, nullptr) << "row " << aLine;
        }
    }
    UpdateStep();
    for (const auto& anEntry : mAlive)
        EXPECT_FALSE(anEntry.second) << "every killed dialog is deleted after the step";
}

TEST_F(DialogsByIdTest, ModalCloseBalancesModalOpenWithoutAWidgetManager)
{
    delete mApp.mWidgetManager;
    mApp.mWidgetManager = nullptr;
    mApp.DoDialog(1, true, "", "", "", Quib::BUTTONS_NONE);
    mApp.KillDialog(1);
    EXPECT_EQ(mApp.mModalOpens, 1);
    EXPECT_EQ(mApp.mModalCloses, 1);
    mApp.FlushDeletedWidgets();
}

// The buttons report the dialog id + 2000 (yes, OK, the footer button) or + 3000 (no, cancel).
TEST_F(DialogsByIdTest, ButtonClicksReachTheApplicationsListenerWithTheDialogsIdPlusOffsets)
{
    struct Case {
        int mMode;
        bool mYes;
        int mExpected;
    } const kCases[] = {
        {Quib::BUTTONS_YES_NO, true, 2005},    {Quib::BUTTONS_YES_NO, false, 3005},
        {Quib::BUTTONS_OK_CANCEL, true, 2005}, {Quib::BUTTONS_OK_CANCEL, false, 3005},
        {Quib::BUTTONS_FOOTER, true, 2005},
    };
    for (const Case& aCase : kCases) {
        mApp.mReleased.clear();
        mApp.mPressed.clear();
        Dialog* aDialog = mApp.DoDialog(5, true, "Q", "", "Footer", aCase.mMode);
        ASSERT_NE(aDialog, nullptr);
        Quib::Widget* aButton = aCase.mYes ? static_cast<Quib::Widget*>(aDialog->mYesButton) : aDialog->mNoButton;
        ASSERT_NE(aButton, nullptr) << "mode " << aCase.mMode;
        ClickOn(aButton);
        EXPECT_EQ(mApp.mPressed, std::vector<int>{aCase.mExpected}) << "mode " << aCase.mMode;
        EXPECT_EQ(mApp.mReleased, std::vector<int>{aCase.mExpected}) << "mode " << aCase.mMode;
        EXPECT_EQ(aDialog->mResult, aCase.mExpected < 3000 ? 1 : 0);
    }
    mApp.KillDialog(5);
}

// The usual answer: the application kills the dialog inside the button's notification. The
// button and the dialog still run code after it; they are deleted with the next step's flush.
TEST_F(DialogsByIdTest, DialogKilledFromItsOwnButtonNotificationLivesUntilTheStepEnds)
{
    Dialog* aDialog = mApp.DoDialog(9, true, "Sure?", "", "", Quib::BUTTONS_YES_NO);
    Quib::DialogButton* aYes = aDialog->mYesButton;
    bool aliveInsideTheCall = false;
    mApp.mOnRelease = [&](int theId) {
        EXPECT_TRUE(mApp.KillDialog(theId - 2000));
        aliveInsideTheCall = mApp.IsAlive(aDialog);
    };
    ClickOn(aYes);
    EXPECT_EQ(mApp.mReleased, std::vector<int>{2009});
    EXPECT_TRUE(aliveInsideTheCall);
    EXPECT_TRUE(mApp.IsAlive(aDialog));
    EXPECT_EQ(mApp.GetDialog(9), nullptr);
    EXPECT_EQ(Modal(), nullptr);
    UpdateStep();
    EXPECT_FALSE(mApp.IsAlive(aDialog));
}

// A dialog that closes itself while the manager walks the widgets in the update: the walk goes
// on to the widgets behind it and the dialog is freed by the flush after the update.
TEST_F(DialogsByIdTest, DialogKilledDuringTheUpdateIsDeletedByTheFlushAfterIt)
{
    auto* aFirst = static_cast<WatchedDialog*>(mApp.DoDialog(1, false, "", "", "", Quib::BUTTONS_NONE));
    auto* aSecond = static_cast<WatchedDialog*>(mApp.DoDialog(2, false, "", "", "", Quib::BUTTONS_NONE));
    int aStepAtKill = -1;
    aFirst->mOnUpdate = [&](WatchedDialog* self) {
        ++self->mUpdatesSeen;
        if (self->mUpdatesSeen == 2) {
            aStepAtKill = mApp.mUpdateCount;
            EXPECT_TRUE(mApp.KillDialogPtr(self));
            self->mUpdatesSeen = 100; // still ours to write
        }
    };
    aSecond->mOnUpdate = [](WatchedDialog* self) { ++self->mUpdatesSeen; };
    UpdateStep();
    EXPECT_TRUE(mApp.IsAlive(aFirst));
    UpdateStep();
    EXPECT_EQ(aStepAtKill, mApp.mUpdateCount);
    EXPECT_FALSE(mApp.IsAlive(aFirst)) << "freed at the end of the step that killed it";
    EXPECT_EQ(aSecond->mUpdatesSeen, 2) << "the walk went on behind the killed dialog";
    EXPECT_EQ(mApp.GetDialogCount(), 1);
    UpdateStep();
    EXPECT_EQ(aSecond->mUpdatesSeen, 3);
    mApp.KillDialog(2);
}

// An old pointer to a killed dialog must not close the newer dialog that took over its id.
TEST_F(DialogsByIdTest, KillDialogPtrOfAReplacedDialogLeavesTheNewerOne)
{
    Dialog* anOld = mApp.DoDialog(4, true, "Old", "", "", Quib::BUTTONS_NONE);
    Dialog* aNew = mApp.DoDialog(4, true, "New", "", "", Quib::BUTTONS_NONE);
    ASSERT_NE(anOld, aNew);
    EXPECT_FALSE(mApp.KillDialogPtr(anOld));
    EXPECT_EQ(mApp.GetDialog(4), aNew);
    EXPECT_EQ(Modal(), aNew);
    EXPECT_TRUE(mApp.KillDialogPtr(aNew));
    EXPECT_EQ(mApp.GetDialogCount(), 0);
    mApp.FlushDeletedWidgets();
    EXPECT_FALSE(mApp.IsAlive(anOld));
    EXPECT_FALSE(mApp.IsAlive(aNew));
}

TEST_F(DialogsByIdTest, AWidgetQueuedTwiceIsDeletedOnce)
{
    Dialog* aDialog = mApp.DoDialog(6, false, "", "", "", Quib::BUTTONS_NONE);
    EXPECT_TRUE(mApp.KillDialog(6));
    mApp.SafeDeleteWidget(aDialog);
    EXPECT_EQ(mApp.mDeletedWidgets.size(), 1u);
    mApp.FlushDeletedWidgets();
    EXPECT_FALSE(mApp.IsAlive(aDialog));
}

// The application's destructor deletes dialogs still open and those queued for deletion. (The
// record lives outside the application: the dialogs go after the derived class's members.)
TEST(DialogsByIdEnd, DialogsStillOpenOrQueuedAreDeletedWithTheApplication)
{
    AppBed aBed;
    std::map<Dialog*, bool> anAlive;
    {
        DialogApp anApp;
        anApp.mAliveRecord = &anAlive;
        aBed.Prepare(anApp);
        anApp.DoDialog(1, true, "", "", "", Quib::BUTTONS_YES_NO);
        anApp.DoDialog(2, false, "", "", "", Quib::BUTTONS_NONE);
        anApp.DoDialog(3, true, "", "", "", Quib::BUTTONS_NONE);
        anApp.KillDialog(3); // queued, not yet flushed
    }
    ASSERT_EQ(anAlive.size(), 3u);
    for (const auto& anEntry : anAlive)
        EXPECT_FALSE(anEntry.second);
}

} // namespace
