// Widget manager: the update walk under removal and reordering, dirty marking and drawing,
// hit testing, mouse and key routing, focus and modality.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/widgets/CursorWidget.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using namespace WidgetTests;

namespace {

using Log = std::vector<std::string>;

// Keeps only the entries that match theFilter (e.g. ".Update").
Log Only(const Log& theLog, const std::string& theFilter)
{
    Log aResult;
    for (const std::string& s : theLog)
        if (s.find(theFilter) != std::string::npos)
            aResult.push_back(s);
    return aResult;
}

class ManagerTest : public ::testing::Test {
protected:
    Log mLog;
    WidgetManager mManager{nullptr};
    std::vector<std::unique_ptr<ProbeWidget>> mOwned;
    std::unique_ptr<MemoryImage> mScreen = MakeCanvas(100, 100, 0xFF000000);

    ManagerTest()
    {
        mManager.SetScreenSize(100, 100);
        mManager.mScreenImage = mScreen.get();
    }
    ~ManagerTest() override
    {
        for (auto& w : mOwned)
            mManager.RemoveWidget(w.get());
    }
    ProbeWidget* Add(const std::string& theName, int x, int y, int w, int h)
    {
        mOwned.push_back(std::make_unique<ProbeWidget>(theName, &mLog));
        ProbeWidget* p = mOwned.back().get();
        p->Resize(x, y, w, h);
        mManager.AddWidget(p);
        return p;
    }
    // Draws and returns the names of the widgets drawn.
    std::string Draw(bool* theResult = nullptr)
    {
        mLog.clear();
        bool aResult = mManager.DrawScreen();
        if (theResult != nullptr)
            *theResult = aResult;
        std::string aNames;
        for (const std::string& s : Only(mLog, ".Draw"))
            aNames += s.substr(0, s.find('.'));
        return aNames;
    }
    std::vector<std::string> Order()
    {
        std::vector<std::string> aNames;
        for (Widget* w : mManager.mWidgets)
            aNames.push_back(static_cast<ProbeWidget*>(w)->mName);
        return aNames;
    }
};

} // namespace

// ---- List ---------------------------------------------------------------------------------------------

TEST_F(ManagerTest, AddingTwiceListsOnceAndMovesKeepOrderRules)
{
    ProbeWidget* a = Add("A", 0, 0, 10, 10);
    ProbeWidget* b = Add("B", 0, 0, 10, 10);
    ProbeWidget* c = Add("C", 0, 0, 10, 10);
    mManager.AddWidget(a);
    EXPECT_EQ(Order(), (Log{"A", "B", "C"}));
    mManager.BringToFront(a);
    EXPECT_EQ(Order(), (Log{"B", "C", "A"}));
    mManager.SendToBack(c);
    EXPECT_EQ(Order(), (Log{"C", "B", "A"}));
    mManager.PutBehind(a, b);
    EXPECT_EQ(Order(), (Log{"C", "A", "B"}));
    mManager.PutInFront(c, a);
    EXPECT_EQ(Order(), (Log{"A", "C", "B"}));
    ProbeWidget loose("L", &mLog);
    mManager.PutInFront(a, &loose); // reference not listed: to the front
    EXPECT_EQ(Order(), (Log{"C", "B", "A"}));
    mManager.PutBehind(&loose, a); // not listed: nothing
    EXPECT_EQ(Order(), (Log{"C", "B", "A"}));
    EXPECT_TRUE(mManager.IsBehind(c, a));
    EXPECT_FALSE(mManager.IsBehind(a, c));
    EXPECT_FALSE(mManager.IsBehind(&loose, a));
    EXPECT_EQ(Only(mLog, "OrderChanged").size(), 5u);
    mManager.PutBehind(b, b); // beside itself: it stays, and still hears of the move
    mManager.PutInFront(b, b);
    EXPECT_EQ(Order(), (Log{"C", "B", "A"}));
    EXPECT_EQ(Only(mLog, "OrderChanged").size(), 7u);
}

// ---- Update walk ---------------------------------------------------------------------------------------

TEST_F(ManagerTest, WidgetRemovingItselfDuringUpdateDoesNotStopTheWalk)
{
    ProbeWidget* a = Add("A", 0, 0, 10, 10);
    Add("B", 0, 0, 10, 10);
    Add("C", 0, 0, 10, 10);
    a->mOnUpdate = [this](ProbeWidget* self) { mManager.RemoveWidget(self); };
    mLog.clear();
    mManager.UpdateFrame();
    EXPECT_EQ(Only(mLog, ".Update"), (Log{"A.Update", "B.Update", "C.Update"}));
    EXPECT_EQ(Order(), (Log{"B", "C"}));
}

TEST_F(ManagerTest, ReorderingDuringTheWalkUpdatesEachWidgetAtMostOnce)
{
    ProbeWidget* a = Add("A", 0, 0, 10, 10);
    ProbeWidget* b = Add("B", 0, 0, 10, 10);
    ProbeWidget* c = Add("C", 0, 0, 10, 10);
    ProbeWidget* d = Add("D", 0, 0, 10, 10);
    // A jumps to the front (the walk goes on at B, A is not updated again); B sends D to the back,
    // behind the walk, so D misses this step; C brings itself to the front last.
    a->mOnUpdate = [this](ProbeWidget* self) { mManager.BringToFront(self); };
    b->mOnUpdate = [this, d](ProbeWidget*) { mManager.SendToBack(d); };
    c->mOnUpdate = [this](ProbeWidget* self) { mManager.PutInFront(self, nullptr); };
    mLog.clear();
    EXPECT_FALSE(mManager.UpdateFrame()); // reordering marks nothing dirty
    EXPECT_EQ(Only(mLog, ".Update"), (Log{"A.Update", "B.Update", "C.Update"}));
    EXPECT_EQ(Order(), (Log{"D", "B", "A", "C"}));
    EXPECT_EQ(d->mUpdateCount, 0);

    a->mOnUpdate = nullptr;
    b->mOnUpdate = nullptr;
    c->mOnUpdate = nullptr;
    mLog.clear();
    mManager.UpdateFrame();
    EXPECT_EQ(Only(mLog, ".Update"), (Log{"D.Update", "B.Update", "A.Update", "C.Update"}));
}

TEST_F(ManagerTest, WidgetAddedDuringTheWalkIsUpdatedInTheSameStep)
{
    ProbeWidget* a = Add("A", 0, 0, 10, 10);
    ProbeWidget late("N", &mLog);
    a->mOnUpdate = [this, &late](ProbeWidget*) { mManager.AddWidget(&late); };
    mLog.clear();
    mManager.UpdateFrame();
    EXPECT_EQ(Only(mLog, ".Update"), (Log{"A.Update", "N.Update"}));
    mManager.RemoveWidget(&late);
}

TEST(ManagerLifetime, RemovedWidgetIsDeletedOnlyAfterTheStep)
{
    struct Doomed : ProbeWidget {
        bool* mAlive;
        Doomed(std::vector<std::string>* theLog, bool* theAlive) : ProbeWidget("X", theLog), mAlive(theAlive) { }
        ~Doomed() override { *mAlive = false; }
    };
    // The application owns the manager and frees queued widgets after the update step.
    RecordingApp anApp;
    anApp.mWidgetManager = new WidgetManager(&anApp);
    WidgetManager& aManager = *anApp.mWidgetManager;
    Log aLog;
    bool isAlive = true;
    ProbeWidget a("A", &aLog), c("C", &aLog);
    auto* doomed = new Doomed(&aLog, &isAlive);
    aManager.AddWidget(&a);
    aManager.AddWidget(doomed);
    aManager.AddWidget(&c);
    // X closes itself the usual way: off the list, deletion queued with the application; it
    // still runs code after both calls.
    doomed->mOnUpdate = [&](ProbeWidget* self) {
        aManager.RemoveWidget(self);
        anApp.SafeDeleteWidget(self);
        self->Log("still alive");
    };
    aManager.UpdateFrame();
    EXPECT_EQ(aLog, (Log{"A.Update", "X.Update", "X.still alive", "C.Update"}));
    EXPECT_TRUE(isAlive);
    EXPECT_EQ(doomed->mWidgetManager, nullptr);
    anApp.FlushDeletedWidgets();
    EXPECT_FALSE(isAlive);
    EXPECT_TRUE(anApp.mDeletedWidgets.empty());
    aManager.RemoveWidget(&a);
    aManager.RemoveWidget(&c);
}

TEST_F(ManagerTest, NestedUpdateStepsFixEveryWalk)
{
    // B runs a nested step (a modal loop inside Update); inside it C removes B, on which the
    // outer walk stands. The outer walk must go on at C, not at the freed list node.
    Add("A", 0, 0, 10, 10);
    ProbeWidget* b = Add("B", 0, 0, 10, 10);
    ProbeWidget* c = Add("C", 0, 0, 10, 10);
    bool nested = false;
    b->mOnUpdate = [this, &nested](ProbeWidget*) {
        if (!nested) {
            nested = true;
            mManager.UpdateFrame();
        }
    };
    c->mOnUpdate = [this, b](ProbeWidget*) { mManager.RemoveWidget(b); };
    mLog.clear();
    mManager.UpdateFrame();
    EXPECT_EQ(Order(), (Log{"A", "C"}));
    // Outer A, B; nested A, B, C; the outer walk then finds C already updated in this step.
    EXPECT_EQ(Only(mLog, ".Update"), (Log{"A.Update", "B.Update", "A.Update", "B.Update", "C.Update"}));
}

// ---- Dirty marking and drawing -------------------------------------------------------------------------

TEST_F(ManagerTest, DrawsOnlyWhatIsDirtyAndWhatOverlapsInFront)
{
    ProbeWidget* a = Add("A", 0, 0, 50, 50);
    Add("B", 40, 40, 20, 20);
    ProbeWidget* c = Add("C", 80, 80, 10, 10);
    bool aResult = false;
    EXPECT_EQ(Draw(&aResult), "ABC");
    EXPECT_TRUE(aResult);
    EXPECT_EQ(Draw(&aResult), "");
    EXPECT_FALSE(aResult);

    a->MarkDirty();
    EXPECT_EQ(Draw(), "AB");
    c->MarkDirty();
    EXPECT_EQ(Draw(), "C");
}

TEST_F(ManagerTest, TranslucentWidgetRedrawsWhatLiesBehind)
{
    Add("A", 0, 0, 50, 50);
    ProbeWidget* b = Add("B", 40, 40, 20, 20);
    Add("C", 80, 80, 10, 10);
    Draw();
    b->mIsTranslucent = true;
    b->MarkDirty();
    EXPECT_EQ(Draw(), "AB");
}

TEST_F(ManagerTest, HidingRedrawsBehindDownToTheFirstCoveringOpaqueWidget)
{
    Add("D", 0, 0, 100, 100);
    ProbeWidget* a = Add("A", 0, 0, 50, 50);
    ProbeWidget* b = Add("B", 10, 10, 5, 5);
    Draw();
    b->SetVisible(false);
    EXPECT_EQ(Draw(), "A"); // D lies behind A, which covers B's area
    EXPECT_TRUE(b->mDirty); // hidden and dirty: stays so

    b->SetVisible(true);
    Draw();
    a->mHasHoles = true; // A no longer counts as covering
    b->SetVisible(false);
    EXPECT_EQ(Draw(), "DA");
}

TEST_F(ManagerTest, UnderlayOfAWidgetOffTheScreenStillMarksWhatOverlaps)
{
    Add("D", 0, 0, 100, 100);
    ProbeWidget* b = Add("B", 90, 90, 30, 30); // partly off the screen
    Draw();
    b->SetVisible(false);
    EXPECT_EQ(Draw(), "D"); // D covers the on-screen part (90..99)
}

TEST_F(ManagerTest, OverlayLayerIsRebuiltFromTheCache)
{
    ProbeWidget* a = Add("A", 0, 0, 50, 50);
    a->mFill = Color(255, 0, 0);
    ProbeWidget* o = Add("O", 20, 20, 10, 10);
    o->mFill = Color(0, 255, 0);
    o->SetAlwaysRedrawn(true);
    ProbeWidget* f = Add("F", 60, 60, 10, 10); // in front of O: part of the overlay layer
    f->mFill = Color(0, 0, 255);

    EXPECT_EQ(Draw(), "AOF");
    ASSERT_NE(mManager.mOverlayCache, nullptr);
    // A is in the cache only; the screen has the cache's pixels plus the overlay.
    EXPECT_TRUE(Near(PixelAt(mManager.mOverlayCache, 5, 5), 0xFFFF0000u));
    EXPECT_TRUE(Near(PixelAt(mManager.mOverlayCache, 25, 25), 0xFFFF0000u));
    EXPECT_TRUE(Near(PixelAt(mScreen.get(), 5, 5), 0xFFFF0000u));
    EXPECT_TRUE(Near(PixelAt(mScreen.get(), 25, 25), 0xFF00FF00u));
    EXPECT_TRUE(Near(PixelAt(mScreen.get(), 65, 65), 0xFF0000FFu));

    EXPECT_EQ(Draw(), ""); // nothing changed

    // Anything dirty: the cache is copied over the screen and the whole overlay drawn again.
    mScreen->GetBits()[99 * 100 + 99] = 0xFF123456;
    a->MarkDirty();
    EXPECT_EQ(Draw(), "AOF");
    EXPECT_EQ(PixelAt(mScreen.get(), 99, 99), 0xFF000000u); // the cache is opaque black where nothing is

    // The overlay goes away: every visible widget is drawn straight to the screen once.
    o->SetAlwaysRedrawn(false);
    EXPECT_EQ(Draw(), "AOF");
    EXPECT_EQ(Draw(), "");
}

// ---- Hit testing --------------------------------------------------------------------------------------

TEST_F(ManagerTest, HitTesting)
{
    ProbeWidget* back = Add("Back", 0, 0, 100, 100);
    ProbeWidget* modal = Add("Modal", 0, 0, 60, 60);
    ProbeWidget* front = Add("Front", 50, 50, 20, 20);
    modal->mInsets[0] = 5; // hit area starts at x = 5

    struct Case {
        const char* mName;
        std::function<void()> mSetUp;
        int mX, mY;
        Widget* mExpected;
    } kCases[] = {
        {"front-most wins", [] {}, 55, 55, front},
        {"inset excludes", [] {}, 2, 10, back},
        {"inside inset", [] {}, 6, 10, modal},
        {"hit test false passes through", [&] { front->mHit = false; }, 55, 55, modal},
        {"disabled blocks everything behind", [&] { front->mDisabled = true; }, 55, 55, nullptr},
        {"disabled only over its inner rect", [&] { front->mDisabled = true; }, 45, 45, modal},
        {"hidden skipped", [&] { front->mVisible = false; }, 55, 55, modal},
        {"not mouse-visible skipped", [&] { front->mMouseVisible = false; }, 55, 55, modal},
        {"modal: behind it nothing", [&] { mManager.mModalWidget = modal; }, 80, 80, nullptr},
        {"modal: in front still found", [&] { mManager.mModalWidget = modal; }, 65, 65, front},
        {"modal: its own area", [&] { mManager.mModalWidget = modal; }, 10, 10, modal},
        {"modal refusing the point: still nothing behind",
         [&] {
             mManager.mModalWidget = modal;
             modal->mHit = false;
         },
         10, 10, nullptr},
        {"outside everything", [] {}, 150, 150, nullptr},
    };
    for (const Case& c : kCases) {
        for (ProbeWidget* w : {back, modal, front}) {
            w->mHit = true;
            w->mDisabled = false;
            w->mVisible = true;
            w->mMouseVisible = true;
        }
        mManager.mModalWidget = nullptr;
        c.mSetUp();
        EXPECT_EQ(mManager.GetWidgetAt(c.mX, c.mY), c.mExpected) << c.mName;
    }
    mManager.mModalWidget = nullptr;
}

// ---- Mouse ------------------------------------------------------------------------------------------------

TEST_F(ManagerTest, EnterMoveLeaveAndExit)
{
    Add("A", 0, 0, 10, 10);
    Add("B", 20, 0, 10, 10);
    mLog.clear();
    mManager.MouseMove(5, 5);
    mManager.MouseMove(6, 5);
    mManager.MouseMove(6, 5);
    mManager.MouseMove(25, 5);
    mManager.MouseMove(50, 50);
    mManager.MouseMove(21, 1);
    mManager.MouseExit(-1, -1);
    EXPECT_EQ(mLog, (Log{"A.Enter", "A.Move(5,5)", "A.Move(6,5)", "A.Leave", "B.Enter", "B.Move(5,5)", "B.Leave",
                         "B.Enter", "B.Move(1,1)", "B.Leave"}));
    EXPECT_FALSE(mManager.mMouseIn);
}

TEST_F(ManagerTest, SecondButtonOnAnotherWidgetReleasesTheFirstWidgetsButtons)
{
    Add("A", 0, 0, 10, 10);
    Add("B", 20, 0, 10, 10);
    mManager.MouseMove(5, 5);
    mManager.MouseDown(5, 5, 1);
    mManager.MouseMove(25, 5); // a drag: A keeps the buttons
    mLog.clear();
    mManager.MouseDown(25, 5, -1);
    Log aLog = mLog;
    auto anUp = std::find(aLog.begin(), aLog.end(), "A.Up(25,5,1)");
    auto aDown = std::find(aLog.begin(), aLog.end(), "B.Down(5,5,-1)");
    ASSERT_NE(anUp, aLog.end());
    ASSERT_NE(aDown, aLog.end());
    EXPECT_LT(anUp - aLog.begin(), aDown - aLog.begin());
    EXPECT_EQ(mManager.mDownWidget, mOwned[1].get());
    EXPECT_EQ(mManager.mDownButtons, WidgetManager::kRightButton);
    mManager.MouseUp(25, 5, -1);
    EXPECT_EQ(mManager.mDownWidget, nullptr);
}

TEST_F(ManagerTest, DragOffAndBackOnlyTheDownWidgetHearsOfIt)
{
    Add("A", 0, 0, 10, 10);
    Add("B", 20, 0, 10, 10);
    mManager.MouseMove(5, 5);
    mManager.MouseDown(5, 5, 1);
    mLog.clear();
    mManager.MouseMove(15, 5); // off A
    mManager.MouseMove(25, 5); // over B: no enter during a drag
    mManager.MouseMove(5, 6);  // back over A
    mManager.MouseUp(5, 6, 1);
    EXPECT_EQ(mLog, (Log{"A.Drag(15,5)", "A.Leave", "A.Drag(25,5)", "A.Drag(5,6)", "A.Enter", "A.Up(5,6,1)",
                         "A.Release(5,6)", "A.ButtonUp(5,6,0,1)"}));

    // Released off the widget: held-back hover changes happen at the release.
    mManager.MouseDown(5, 6, 1);
    mManager.MouseMove(25, 5);
    mLog.clear();
    mManager.MouseUp(25, 5, 1);
    EXPECT_EQ(mLog, (Log{"A.Up(25,5,1)", "A.Release(25,5)", "A.ButtonUp(25,5,0,1)", "B.Enter", "B.Move(5,5)"}));
}

TEST_F(ManagerTest, ReleaseOfAPressOverEmptySpaceSendsNothing)
{
    Add("A", 0, 0, 10, 10);
    mManager.MouseMove(50, 50);
    mManager.MouseDown(50, 50, 1);
    mManager.MouseMove(5, 5);
    mLog.clear();
    mManager.MouseUp(5, 5, 1);
    EXPECT_EQ(Only(mLog, ".Up"), Log{});
    EXPECT_EQ(mManager.mDownButtons, 0);
    EXPECT_EQ(mLog, (Log{"A.Enter", "A.Move(5,5)"}));
}

TEST_F(ManagerTest, PressOutsideThePopupRemovesIt)
{
    Add("A", 0, 0, 100, 100);
    ProbeWidget* p = Add("P", 10, 10, 10, 10);
    mManager.mPopupWidget = p;
    mManager.MouseDown(15, 15, 1); // inside: stays
    mManager.MouseUp(15, 15, 1);
    EXPECT_TRUE(mManager.HasWidget(p));
    mManager.MouseDown(50, 50, 1);
    mManager.MouseUp(50, 50, 1);
    EXPECT_FALSE(mManager.HasWidget(p));
    EXPECT_EQ(mManager.mPopupWidget, nullptr);
    EXPECT_EQ(p->mWidgetManager, nullptr);
}

TEST_F(ManagerTest, PopupRemovedAnotherWayIsForgotten)
{
    ProbeWidget* p = Add("P", 10, 10, 10, 10);
    mManager.mPopupWidget = p;
    mManager.RemoveWidget(p);
    EXPECT_EQ(mManager.mPopupWidget, nullptr);
}

TEST_F(ManagerTest, LosingActivationReleasesKeysThenButtons)
{
    ProbeWidget* a = Add("A", 0, 0, 10, 10);
    a->mFocusable = true;
    mManager.MouseMove(5, 5);
    mManager.MouseDown(5, 5, 1);
    mManager.MouseDown(5, 5, 3);
    mManager.KeyDown(65);
    mManager.KeyDown(17);
    mManager.KeyDown(300); // beyond the flags: passed on, never flagged
    mLog.clear();
    mManager.AppLostFocus();
    mManager.ReleaseDownWidget();
    EXPECT_EQ(mLog, (Log{"A.KeyUp(17)", "A.KeyUp(65)", "A.FocusLost", "A.Up(5,5,1)", "A.Release(5,5)",
                         "A.ButtonUp(5,5,0,1)", "A.Up(5,5,3)", "A.Release(5,5)", "A.ButtonUp(5,5,2,1)"}));
    EXPECT_EQ(mManager.mDownButtons, 0);
    EXPECT_FALSE(mManager.mKeyDown[17]);
    mLog.clear();
    mManager.AppLostFocus(); // already inactive
    EXPECT_TRUE(mLog.empty());
    mManager.AppGotFocus();
    EXPECT_EQ(mLog, (Log{"A.FocusGained"}));
}

TEST_F(ManagerTest, ModalWidgetTakesHoverPressAndFocusFromWidgetsBehindIt)
{
    ProbeWidget* a = Add("A", 0, 0, 10, 10);
    a->mFocusable = true;
    ProbeWidget* m = Add("M", 50, 50, 10, 10);
    mManager.MouseMove(5, 5);
    mManager.MouseDown(5, 5, -1);
    mLog.clear();
    mManager.SetModalWidget(m);
    EXPECT_EQ(mLog, (Log{"A.Leave", "A.Up(5,5,-1)", "A.Release(5,5)", "A.ButtonUp(5,5,1,1)", "A.FocusLost"}));
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    EXPECT_EQ(mManager.mDownWidget, nullptr);
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
    mLog.clear();
    mManager.MouseDown(5, 5, 1);
    EXPECT_TRUE(mLog.empty());
    mManager.MouseUp(5, 5, 1);
    mManager.RemoveWidget(m);
    EXPECT_EQ(mManager.mModalWidget, nullptr);
}

// ---- Keys and focus ----------------------------------------------------------------------------------

TEST_F(ManagerTest, CtrlTabGoesToTheCtrlTabWidget)
{
    ProbeWidget* a = Add("A", 0, 0, 10, 10);
    ProbeWidget* t = Add("T", 20, 0, 10, 10);
    mManager.SetFocus(a);
    mLog.clear();
    mManager.KeyDown(17);
    mManager.KeyDown(9);
    mManager.CharInput(9);
    mManager.KeyUp(9);
    mManager.KeyUp(17);
    mManager.CharInput('x');
    // Without a Ctrl+Tab widget the Tab character goes nowhere.
    mManager.KeyDown(17);
    mManager.CharInput(9);
    mManager.KeyUp(17);
    mManager.mCtrlTabWidget = t;
    mManager.KeyDown(17);
    mManager.CharInput(9);
    EXPECT_EQ(mLog, (Log{"A.KeyDown(17)", "A.KeyDown(9)", "A.KeyUp(17)", "A.Char(120)", "A.KeyDown(17)", "A.KeyUp(17)",
                         "A.KeyDown(17)", "T.Char(9)"}));
    mManager.KeyUp(17);
}

TEST_F(ManagerTest, FocusGoesToFocusableWidgetsOnPressAndWheelFollowsIt)
{
    ProbeWidget* a = Add("A", 0, 0, 10, 10);
    ProbeWidget* b = Add("B", 20, 0, 10, 10);
    a->mFocusable = true;
    mManager.MouseDown(5, 5, 1);
    mManager.MouseUp(5, 5, 1);
    EXPECT_EQ(mManager.mFocusWidget, a);
    mManager.MouseDown(25, 5, 1); // B does not take the focus
    mManager.MouseUp(25, 5, 1);
    EXPECT_EQ(mManager.mFocusWidget, a);
    mLog.clear();
    mManager.MouseWheel(-2);
    mManager.SetFocus(a); // the same widget loses and regains it
    mManager.AppLostFocus();
    mManager.SetFocus(b); // while inactive: no FocusGained yet
    mManager.AppGotFocus();
    EXPECT_EQ(mLog,
              (Log{"A.Wheel(-2)", "A.FocusLost", "A.FocusGained", "A.FocusLost", "A.FocusLost", "B.FocusGained"}));
}

// ---- Cursor widget and screen size --------------------------------------------------------------------

TEST_F(ManagerTest, ShownCursorWidgetStaysInFrontAndFollowsThePointer)
{
    auto anImage = MakeCanvas(10, 6, 0xFFFFFFFF);
    CursorWidget* aCursor = mManager.mCursorWidget;
    ASSERT_NE(aCursor, nullptr);
    aCursor->mCursorImage = anImage.get();
    aCursor->Resize(0, 0, 10, 6);
    mManager.mShowCursorWidget = true;
    mManager.AddWidget(aCursor);
    ProbeWidget* a = Add("A", 0, 0, 50, 50);
    EXPECT_EQ(mManager.mWidgets.back(), aCursor);
    mManager.BringToFront(a);
    EXPECT_EQ(mManager.mWidgets.back(), aCursor);

    mManager.MouseMove(30, 40);
    EXPECT_EQ(aCursor->GetRect(), Rect(25, 37, 10, 6)); // hot spot = image centre
    EXPECT_EQ(mManager.mOverWidget, a);                 // never found under the pointer
    mManager.MouseDown(30, 40, 1);
    mManager.MouseMove(31, 41);
    EXPECT_EQ(aCursor->GetRect(), Rect(26, 38, 10, 6));
    mManager.MouseUp(31, 41, 1);

    // Being always redrawn, it forms the overlay layer.
    EXPECT_EQ(Draw(), "A"); // the cursor widget is not a probe: only A logs
    EXPECT_NE(mManager.mOverlayCache, nullptr);
    mManager.RemoveWidget(aCursor);
    mManager.mShowCursorWidget = false;
}

TEST_F(ManagerTest, NewScreenSizeDropsTheOverlayCache)
{
    ProbeWidget* o = Add("O", 0, 0, 10, 10);
    o->SetAlwaysRedrawn(true);
    Draw();
    ASSERT_NE(mManager.mOverlayCache, nullptr);
    mManager.SetScreenSize(100, 100);
    EXPECT_NE(mManager.mOverlayCache, nullptr);
    mManager.SetScreenSize(120, 100);
    EXPECT_EQ(mManager.mOverlayCache, nullptr);
}

TEST_F(ManagerTest, WidgetsDeletedOutrightDuringUpdateOrDrawAreNotTouchedAgain)
{
    // Deleting a listed widget takes it off the list, so a walk over the list never reaches it.
    Add("A", 0, 0, 10, 10);
    ProbeWidget* b = Add("B", 0, 0, 10, 10);
    auto* c = new ProbeWidget("C", &mLog);
    c->Resize(0, 0, 10, 10);
    mManager.AddWidget(c);
    Add("D", 0, 0, 10, 10);
    b->mOnUpdate = [&c](ProbeWidget*) {
        delete c;
        c = nullptr;
    };
    mLog.clear();
    mManager.UpdateFrame();
    EXPECT_EQ(Only(mLog, ".Update"), (Log{"A.Update", "B.Update", "D.Update"}));
    EXPECT_EQ(Order(), (Log{"A", "B", "D"}));
}

TEST(ManagerList, AddingTwiceAttachesOnceAndRemovingDetaches)
{
    struct Counting : Widget {
        int mAttached = 0;
        int mDetached = 0;
        void AttachToManager(WidgetManager* m) override
        {
            ++mAttached;
            Widget::AttachToManager(m);
        }
        void DetachFromManager(WidgetManager* m) override
        {
            ++mDetached;
            Widget::DetachFromManager(m);
        }
    };
    WidgetManager aManager(nullptr);
    Counting w;
    aManager.AddWidget(&w);
    aManager.AddWidget(&w);
    EXPECT_EQ(aManager.mWidgets.size(), 1u);
    EXPECT_EQ(w.mAttached, 1);
    EXPECT_EQ(w.mWidgetManager, &aManager);
    aManager.RemoveWidget(&w);
    aManager.RemoveWidget(&w);
    EXPECT_EQ(w.mDetached, 1);
    EXPECT_EQ(w.mWidgetManager, nullptr);
}
