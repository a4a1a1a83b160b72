// Push buttons: notifications under scripted input, hover fading, redraw decisions, the look
// chosen for each state and golden images of the plain look.
#include <gtest/gtest.h>

#include "framework/graphics/SysFont.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/support/Golden.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using namespace WidgetTests;

namespace {

using Log = std::vector<std::string>;

// One scripted input step: 'M' move, 'D' press, 'U' release (with a click count), 'T' update step.
struct Step {
    // The one field without a default. A 'T' step gives nothing else, and Run ignores its
    // coordinates.
    char mKind;
    int mX = 0;
    int mY = 0;
    // Passed on unchanged to the manager: in the scripts below 1 is a left click, 2 a double click
    // and -1 the right button.
    int mClickCount = 1;
};

// A button on a manager without an application, plus a listener that logs the notifications. The
// listener is declared before the button, which takes its address, and so also outlives it.
struct ButtonRig {
    LogButtonListener mListener;
    WidgetManager mManager{nullptr};
    // The id 7 comes back as the first number in the log lines.
    ButtonWidget mButton{7, &mListener};

    ButtonRig()
    {
        mManager.SetScreenSize(200, 200);
        // The button covers x 10 to 49 and y 10 to 29. A pointer at (20,20) is thus inside and is
        // reported relative to the button as (10,10); (100,100) is outside.
        mButton.Resize(10, 10, 40, 20);
        mManager.AddWidget(&mButton);
    }
    // Takes the button off the manager while both still exist; the members are destroyed only
    // after this body, the button first.
    ~ButtonRig() { mManager.RemoveWidget(&mButton); }

    // Sends the input through the manager rather than to the button, so finding the widget under
    // the pointer and routing the release to the pressed widget are part of what is tested.
    void Run(const std::vector<Step>& theSteps)
    {
        for (const Step& s : theSteps) {
            switch (s.mKind) {
            case 'M':
                mManager.MouseMove(s.mX, s.mY);
                break;
            case 'D':
                mManager.MouseDown(s.mX, s.mY, s.mClickCount);
                break;
            case 'U':
                mManager.MouseUp(s.mX, s.mY, s.mClickCount);
                break;
            case 'T':
                mManager.UpdateFrame();
                break;
            default:
                // FAIL returns from Run at once, which is why Run must return void. The remaining
                // steps are dropped, but the calling test goes on.
                FAIL() << "unknown step " << s.mKind;
            }
        }
    }
};

} // namespace

// Each case compares the full log, so a notification that must not come is checked by its absence.
// "Press" follows at once on "Down", while "Release" is the activation and needs the pointer over
// the button and an active window.
TEST(ButtonNotifications, ScriptedInput)
{
    // in2 lies one pixel beside in, so that going there is a real move: it logs Move(7,11,10)
    // after Move(7,10,10). With the button held, the same return to the widget logs only an Enter.
    const Step in{'M', 20, 20}, in2{'M', 21, 20}, out{'M', 100, 100};
    const Step press{'D', 20, 20}, release{'U', 20, 20}, releaseOut{'U', 100, 100}, release2{'U', 21, 20};
    const Step rpress{'D', 20, 20, -1}, rrelease{'U', 20, 20, -1}, dbl{'D', 20, 20, 2};
    // An update step sends "Held" only while the button is pressed with the pointer over it, so
    // two ticks give two lines and a tick after the release gives none.
    const Step tick{'T'};
    struct Case {
        const char* mName;
        bool mAppActive;
        std::vector<Step> mSteps;
        Log mExpected;
    } kCases[] = {
        {"click", true, {in, press, release}, {"Enter(7)", "Move(7,10,10)", "Down(7,1)", "Press(7)", "Release(7)"}},
        {"release outside: no activation",
         true,
         {in, press, out, releaseOut},
         {"Enter(7)", "Move(7,10,10)", "Down(7,1)", "Press(7)", "Leave(7)"}},
        {"back over the button before the release: activation",
         true,
         {in, press, out, in2, release2},
         {"Enter(7)", "Move(7,10,10)", "Down(7,1)", "Press(7)", "Leave(7)", "Enter(7)", "Release(7)"}},
        {"inactive window: no activation",
         false,
         {in, press, release},
         {"Enter(7)", "Move(7,10,10)", "Down(7,1)", "Press(7)"}},
        {"right button",
         true,
         {in, rpress, rrelease},
         {"Enter(7)", "Move(7,10,10)", "Down(7,-1)", "Press(7)", "Release(7)"}},
        {"double click",
         true,
         {in, press, release, dbl, release},
         {"Enter(7)", "Move(7,10,10)", "Down(7,1)", "Press(7)", "Release(7)", "Down(7,2)", "Press(7)", "Release(7)"}},
        {"held while pressed and over",
         true,
         {in, press, tick, tick, release, tick},
         {"Enter(7)", "Move(7,10,10)", "Down(7,1)", "Press(7)", "Held(7)", "Held(7)", "Release(7)"}},
        {"not held while the pointer is off",
         true,
         {in, press, out, tick, releaseOut},
         {"Enter(7)", "Move(7,10,10)", "Down(7,1)", "Press(7)", "Leave(7)"}},
        {"moves without a button only",
         true,
         {in, in2, out},
         {"Enter(7)", "Move(7,10,10)", "Move(7,11,10)", "Leave(7)"}},
    };
    for (const Case& c : kCases) {
        // A new rig for each case, as hover state, pressed state and log would otherwise carry
        // over.
        ButtonRig r;
        // Set before the steps run. In the inactive case Down and Press still arrive and only the
        // Release is missing.
        r.mManager.mAppHasFocus = c.mAppActive;
        r.Run(c.mSteps);
        EXPECT_EQ(r.mListener.mLog, c.mExpected) << c.mName;
        // The pressed state must be cleared even where the release was not reported, or the button
        // would stay stuck down.
        EXPECT_FALSE(r.mButton.mIsDown) << c.mName;
    }
}

TEST(ButtonNotifications, DisabledButtonSendsNothingButKeepsItsStates)
{
    LogButtonListener aListener;
    WidgetManager aManager(nullptr);
    ButtonWidget b(3, &aListener);
    b.Resize(0, 0, 20, 10);
    aManager.AddWidget(&b);
    b.SetDisabled(true);
    // The manager finds nothing where a disabled widget lies; direct calls still change states.
    aManager.MouseMove(5, 5);
    aManager.MouseDown(5, 5, 1);
    aManager.MouseUp(5, 5, 1);
    b.MouseEnter();
    b.MouseMove(1, 1);
    b.MouseDown(1, 1, 1);
    // The raw flags follow the calls even when disabled, but IsButtonDown also takes the disabled
    // state into account and stays false.
    EXPECT_TRUE(b.mIsOver);
    EXPECT_TRUE(b.mIsDown);
    EXPECT_FALSE(b.IsButtonDown());
    // Pressed and hovered at this point, an enabled button would send "Held" here.
    b.Update();
    b.MouseUp(1, 1, 1);
    b.MouseLeave();
    EXPECT_FALSE(b.mIsOver);
    EXPECT_FALSE(b.mIsDown);
    // The message after << is evaluated only if the check fails, that is when the log has an
    // entry, so front() is never called on an empty log.
    EXPECT_TRUE(aListener.mLog.empty()) << aListener.mLog.front();
    // The button is declared after the manager and so is destroyed first; it has to be off the
    // manager by then.
    aManager.RemoveWidget(&b);
}

TEST(ButtonNotifications, NoListenerIsAllowed)
{
    ButtonRig r;
    r.mButton.mButtonListener = nullptr;
    // Goes through entering, pressing, holding, releasing and leaving, the points at which a
    // listener would be called. The test passes if none of them uses the null pointer.
    r.Run({{'M', 20, 20}, {'D', 20, 20}, {'T'}, {'U', 20, 20}, {'M', 100, 100}});
    EXPECT_FALSE(r.mButton.mIsDown);
}

TEST(ButtonFade, FadeInTakesThirteenStepsAtPointZeroEight)
{
    ButtonWidget b(1, nullptr);
    // Twelve steps of 0.08 give 0.96; the thirteenth would give 1.04 and is capped at 1. A further
    // step must leave it there.
    b.mFadeInSpeed = 0.08;
    b.mFadeOutSpeed = 0.25;
    b.MouseEnter();
    for (int i = 0; i < 12; ++i)
        b.Update();
    // Compared with a tolerance because 0.08 has no exact binary form and the error adds up; the
    // capped ends 1.0 and 0.0 can be compared exactly.
    EXPECT_NEAR(b.mOverAlpha, 0.96, 1e-9);
    b.Update();
    EXPECT_EQ(b.mOverAlpha, 1.0);
    b.Update();
    EXPECT_EQ(b.mOverAlpha, 1.0);

    b.MouseLeave();
    b.Update();
    EXPECT_NEAR(b.mOverAlpha, 0.75, 1e-9);
    // From 0.75, three steps reach 0 and the other two show that the value doesn't go below it.
    for (int i = 0; i < 5; ++i)
        b.Update();
    EXPECT_EQ(b.mOverAlpha, 0.0);
}

TEST(ButtonFade, LeavingFromZeroFadesOutFromFullStrength)
{
    ButtonWidget b(1, nullptr);
    // Only the fade-out speed is set; the fade-in speed keeps its default of 0.
    b.mFadeOutSpeed = 0.5;
    b.MouseEnter(); // no fade-in: the hovered look shows at once through the hover rule
    EXPECT_EQ(b.mOverAlpha, 0.0);
    b.MouseLeave();
    // Leaving has to start from 1, since the hovered look was shown in full although the alpha was
    // 0. Fading from 0 would make it vanish at once.
    EXPECT_EQ(b.mOverAlpha, 1.0);
    b.Update();
    EXPECT_EQ(b.mOverAlpha, 0.5);
}

TEST(ButtonFade, ZeroSpeedsResetAtOnce)
{
    ButtonWidget b(1, nullptr);
    // The value 0.4 is planted before each step because no fade would produce it here; a result of
    // 0 then proves a reset.
    b.mOverAlpha = 0.4;
    b.MouseEnter(); // fade-in speed 0: reset on entering
    EXPECT_EQ(b.mOverAlpha, 0.0);
    b.mOverAlpha = 0.4;
    b.MouseLeave(); // fade-out speed 0: reset on leaving
    EXPECT_EQ(b.mOverAlpha, 0.0);
    b.mOverAlpha = 0.4;
    b.Update(); // neither hovered nor pressed, speed 0: straight to 0
    EXPECT_EQ(b.mOverAlpha, 0.0);
    // Pressed but not hovered: unchanged.
    b.mOverAlpha = 0.4;
    b.mFadeOutSpeed = 0.1;
    // Down but not over: neither fade direction applies. Fading out at speed 0.1 would have given
    // 0.3.
    b.mIsDown = true;
    b.Update();
    EXPECT_EQ(b.mOverAlpha, 0.4);
}

// Hovering can change the look through a different hover colour or through an over image. Without
// either, a redraw would be wasted, so the widget must not be marked dirty.
TEST(ButtonRedraw, EnteringRedrawsOnlyWhenTheLookCanChange)
{
    struct Case {
        const char* mName;
        bool mSameColours;
        bool mOverImage;
        bool mExpectDirty;
    } kCases[] = {
        {"plain, equal colours", true, false, false},
        {"plain, hover colour differs", false, false, true},
        {"hovered look available", true, true, true},
    };
    // Created outside the loop because the buttons hold only a plain pointer to it; it has to
    // outlive them.
    auto anImage = MakeCanvas(4, 4);
    for (const Case& c : kCases) {
        WidgetManager aManager(nullptr);
        aManager.SetScreenSize(100, 100);
        ButtonWidget b(1, nullptr);
        b.Resize(0, 0, 20, 10);
        if (!c.mSameColours)
            b.SetColor(1, Color(255, 0, 0));
        if (c.mOverImage)
            b.mOverImage = anImage.get();
        aManager.AddWidget(&b);
        // Cleared only after the button is set up and added, so that marks made by those steps
        // aren't counted. It is cleared again before leaving, to test that separately.
        b.mDirty = false;
        aManager.MouseMove(5, 5);
        EXPECT_EQ(b.mDirty, c.mExpectDirty) << c.mName << " (enter)";
        b.mDirty = false;
        aManager.MouseMove(50, 50);
        EXPECT_EQ(b.mDirty, c.mExpectDirty) << c.mName << " (leave)";
        // Both objects end with this pass, the button first, so it must be taken off the manager
        // before that.
        aManager.RemoveWidget(&b);
    }
}

TEST(ButtonFont, DefaultSystemFontIsMadeOnFirstDrawOnlyForALabel)
{
    auto aCanvas = MakeCanvas(40, 20);
    Graphics g(aCanvas.get());
    ButtonWidget aBare(1, nullptr);
    aBare.Resize(0, 0, 40, 20);
    // Without a label there is no text to draw, so no font is made and the pointer stays null.
    aBare.Draw(&g);
    EXPECT_EQ(aBare.mFont, nullptr);

    ButtonWidget b(1, nullptr);
    b.Resize(0, 0, 40, 20);
    b.mLabel = "OK";
    b.Draw(&g);
    auto* aFont = dynamic_cast<SysFont*>(b.mFont);
    // An ASSERT, because the next lines read through the pointer. The cast also gives null if a
    // font of another type was made.
    ASSERT_NE(aFont, nullptr);
    EXPECT_EQ(aFont->mFace, "SansSerif");
    // 10 points are 10 * 96 / 72 = 13.3 pixels, cut to 13.
    EXPECT_EQ(aFont->mLogHeight, -13); // 10 points at 96 dpi

    BoxFont aBox;
    // Replaces the system font made by the draw above.
    b.SetFont(&aBox);
    EXPECT_NE(b.mFont, &aBox); // a duplicate, owned by the button
    EXPECT_NE(dynamic_cast<BoxFont*>(b.mFont), nullptr);
}

// ---- Drawing ----------------------------------------------------------------------------------------------

namespace {

// Draws theButton into a fresh canvas of its size (grey-blue background) and returns the canvas.
std::unique_ptr<MemoryImage> DrawButton(ButtonWidget* theButton)
{
    // The background differs from the colours the buttons are given, so a pixel that still has it
    // was not drawn on. ImageLookSelection and the skipped draw below rely on this value.
    auto aCanvas = MakeCanvas(theButton->mWidth, theButton->mHeight, 0xFF204060);
    Graphics g(aCanvas.get());
    theButton->Draw(&g);
    return aCanvas;
}

} // namespace

TEST(ButtonDraw, PlainBevelUpAndDown)
{
    // No images, label or font are set, so the button draws only its bevel and face.
    ButtonWidget b(1, nullptr);
    b.Resize(0, 0, 20, 12);
    auto anUp = DrawButton(&b);
    // clang-format off
    struct Px {
        // One set of points serves both states. With w = 20 and h = 12 the top line covers x 0 to
        // 18, so (19,0) already belongs to the right line. The pressed inner top line starts at 1
        // and is 17 long, ending at x = 17, so (18,1) shows the face.
        int x, y;
        uint32_t mUp, mDown;
    } kPixels[] = {
        // x   y   not pressed   pressed
        {0, 0, 0xFFFFFFFF, 0xFF000000},   // top-left corner: top/left line
        {18, 0, 0xFFFFFFFF, 0xFF000000},  // end of the top line (w - 1 long)
        {19, 0, 0xFF000000, 0xFFFFFFFF},  // right line
        {0, 10, 0xFFFFFFFF, 0xFF000000},  // end of the left line (h - 1 long)
        {0, 11, 0xFF000000, 0xFFFFFFFF},  // bottom line
        {19, 11, 0xFF000000, 0xFFFFFFFF},
        {1, 10, 0xFF848484, 0xFFD4D4D4},  // inner bottom line / face when pressed
        {18, 1, 0xFF848484, 0xFFD4D4D4},  // inner right line / face when pressed
        {1, 1, 0xFFD4D4D4, 0xFF848484},   // face / inner corner when pressed
        {17, 1, 0xFFD4D4D4, 0xFF848484},  // end of the pressed inner top line (w - 3 long)
        {1, 9, 0xFFD4D4D4, 0xFF848484},   // end of the pressed inner left line (h - 3 long)
        {10, 5, 0xFFD4D4D4, 0xFFD4D4D4},  // face
    };
    // clang-format on
    for (const Px& p : kPixels)
        EXPECT_EQ(PixelAt(anUp.get(), p.x, p.y), p.mUp) << "up " << p.x << "," << p.y;

    // Both flags are needed: a button that is held while the pointer is elsewhere is not drawn
    // pressed.
    b.mIsDown = true;
    b.mIsOver = true;
    auto aDown = DrawButton(&b);
    for (const Px& p : kPixels)
        EXPECT_EQ(PixelAt(aDown.get(), p.x, p.y), p.mDown) << "down " << p.x << "," << p.y;

    // Inverted: the pressed look while not pressed.
    b.mIsDown = false;
    b.mInverted = true;
    auto anInverted = DrawButton(&b);
    // One pixel is enough to tell the looks apart: this corner is white when not pressed and black
    // when pressed.
    EXPECT_EQ(PixelAt(anInverted.get(), 0, 0), 0xFF000000u);
}

TEST(ButtonDraw, PlainLabelGolden)
{
    BoxFont aFont;
    ButtonWidget b(1, nullptr);
    b.SetFont(&aFont);
    b.mLabel = "Go!";
    // Colour 0 is the label's normal colour, colour 1 the one used while hovered. They differ so
    // that the golden images show which was taken.
    b.SetColor(0, Color(0, 0, 160));
    b.SetColor(1, Color(200, 0, 0));
    b.Resize(0, 0, 30, 16);
    // clang-format off
    struct Look {
        // File name only; the folder and the extension are added in the loop.
        const char* mGolden;
        bool mOver, mDown, mLabelOnly;
        // 0 centres the label, 1 sets it to the right and 2 to the left.
        int mJustify;
    } kLooks[] = {
        {"button_plain_up", false, false, false, 0},
        {"button_plain_hover", true, false, false, 0},
        {"button_plain_down", true, true, false, 0},
        {"button_label_only_right", false, false, true, 1},
        {"button_label_only_left", true, false, true, 2},
    };
    // clang-format on
    for (const Look& l : kLooks) {
        // All four settings are written for each look, because the same button is reused and would
        // keep those of the look before.
        b.mIsOver = l.mOver;
        b.mIsDown = l.mDown;
        b.mLabelOnly = l.mLabelOnly;
        b.mLabelJustify = l.mJustify;
        aFont.mLog->clear();
        auto aCanvas = DrawButton(&b);
        // Compares the whole 30 x 16 canvas, so changes outside the label are noticed too.
        EXPECT_TRUE(TestSupport::MatchesGolden(std::string("tests/widgets/golden/") + l.mGolden + ".png",
                                               aCanvas->GetBits(), aCanvas->mWidth, aCanvas->mHeight));
    }
    // Label base line: (16 - 8 / 6 + 8 - 1) / 2 = 11; centred x = (30 - 18) / 2 = 6.
    b.mIsOver = b.mIsDown = false;
    // Back to the plain centred look, since the last row left the button label-only and
    // left-justified.
    b.mLabelOnly = false;
    b.mLabelJustify = 0;
    DrawButton(&b);
    // Guards the back() below, which must not be called on an empty log.
    ASSERT_FALSE(dynamic_cast<BoxFont*>(b.mFont)->mLog->empty());
    // The last logged call belongs to the draw just made.
    const auto& aCall = dynamic_cast<BoxFont*>(b.mFont)->mLog->back();
    EXPECT_EQ(aCall.mX, 6);
    // The divisions are integer ones: 8 / 6 is 1, so (16 - 1 + 8 - 1) / 2 = 22 / 2 = 11.
    EXPECT_EQ(aCall.mY, 11);
    EXPECT_EQ(aCall.mColor, Color(0, 0, 160));
}

TEST(ButtonDraw, ImageLookSelection)
{
    // Four solid looks; each test pixel tells which look (and where) was drawn.
    auto aNormal = MakeCanvas(10, 6, 0xFFFF0000);
    auto anOver = MakeCanvas(10, 6, 0xFF00FF00);
    auto aDown = MakeCanvas(10, 6, 0xFF0000FF);
    auto aDisabled = MakeCanvas(10, 6, 0xFF808080);
    const uint32_t kBack = 0xFF204060;
    // Two pixels are enough to tell which look was drawn and whether it was shifted. A pressed
    // button without a down look draws its over look, or else the normal one, one pixel to the
    // right and down: (0,0) then keeps the background and (1,1) shows the image. A down look of
    // its own isn't shifted. Disabled wins over hovered, and without a disabled look the normal
    // one is used.
    struct Case {
        const char* mName;
        bool mOverLook, mDownLook, mDisabledLook;
        bool mOver, mDown, mDisabled;
        uint32_t mAt00, mAt11;
    } kCases[] = {
        // name                           looks: over down dis   state: over down dis   (0,0)  (1,1)
        {"normal", true, true, true, false, false, false, 0xFFFF0000, 0xFFFF0000},
        {"hovered", true, true, true, true, false, false, 0xFF00FF00, 0xFF00FF00},
        {"hovered without over look", false, true, true, true, false, false, 0xFFFF0000, 0xFFFF0000},
        {"pressed", true, true, true, true, true, false, 0xFF0000FF, 0xFF0000FF},
        {"pressed without down look: over at (1,1)", true, false, true, true, true, false, kBack, 0xFF00FF00},
        {"pressed with normal only: normal at (1,1)", false, false, false, true, true, false, kBack, 0xFFFF0000},
        {"pressed, pointer off: not pressed, over look", true, true, true, false, true, false, 0xFF00FF00, 0xFF00FF00},
        {"disabled", true, true, true, false, false, true, 0xFF808080, 0xFF808080},
        {"disabled without disabled look", true, true, false, false, false, true, 0xFFFF0000, 0xFFFF0000},
        {"disabled and hovered: disabled look", true, true, true, true, false, true, 0xFF808080, 0xFF808080},
    };
    for (const Case& c : kCases) {
        ButtonWidget b(1, nullptr);
        b.Resize(0, 0, 10, 6);
        b.mButtonImage = aNormal.get();
        // A null pointer means that the button doesn't have this look and must fall back to
        // another.
        b.mOverImage = c.mOverLook ? anOver.get() : nullptr;
        b.mDownImage = c.mDownLook ? aDown.get() : nullptr;
        b.mDisabledImage = c.mDisabledLook ? aDisabled.get() : nullptr;
        // The state is set directly instead of through input, so combinations such as pressed
        // without hover can be drawn without a manager.
        b.mIsOver = c.mOver;
        b.mIsDown = c.mDown;
        b.mDisabled = c.mDisabled;
        auto aCanvas = DrawButton(&b);
        EXPECT_TRUE(Near(PixelAt(aCanvas.get(), 0, 0), c.mAt00)) << c.mName;
        EXPECT_TRUE(Near(PixelAt(aCanvas.get(), 1, 1), c.mAt11)) << c.mName;
    }
}

TEST(ButtonDraw, RectanglesOfOneSheetWinOverImages)
{
    // A 40 x 6 sheet of four 10 x 6 parts: red, green, blue, grey.
    auto aSheet = MakeCanvas(40, 6);
    // In the order of the rectangles set below: normal, over, down, disabled.
    const uint32_t kParts[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080};
    // The integer division x / 10 picks the part: x = 25 gives 2, blue.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
            aSheet->GetBits()[y * 40 + x] = kParts[x / 10];
    // The pixels were written straight into the buffer, so the image has to be told before it is
    // drawn.
    aSheet->NotifyBitsChanged();
    // White is not among the sheet's colours, so if this image were drawn, the hovered state would
    // fail.
    auto aStray = MakeCanvas(10, 6, 0xFFFFFFFF);
    ButtonWidget b(1, nullptr);
    b.Resize(0, 0, 10, 6);
    b.mButtonImage = aSheet.get();
    b.mOverImage = aStray.get(); // ignored: the over rectangle is set
    b.mNormalRect = Rect(0, 0, 10, 6);
    b.mOverRect = Rect(10, 0, 10, 6);
    b.mDownRect = Rect(20, 0, 10, 6);
    b.mDisabledRect = Rect(30, 0, 10, 6);
    // Over, down and disabled flags, then the expected colour.
    const std::tuple<bool, bool, bool, uint32_t> kStates[] = {
        {false, false, false, kParts[0]},
        {true, false, false, kParts[1]},
        {true, true, false, kParts[2]},
        {false, false, true, kParts[3]},
    };
    for (auto [over, down, disabled, expected] : kStates) {
        b.mIsOver = over;
        b.mIsDown = down;
        b.mDisabled = disabled;
        auto aCanvas = DrawButton(&b);
        // (5,3) lies well inside the 10 x 6 button, away from the edges of the sheet's parts.
        EXPECT_TRUE(Near(PixelAt(aCanvas.get(), 5, 3), expected)) << over << down << disabled;
    }
}

TEST(ButtonDraw, FadingOverLookIsLaidOverTheNormalLook)
{
    auto aNormal = MakeCanvas(10, 6, 0xFF000000);
    auto anOver = MakeCanvas(10, 6, 0xFFFFFFFF);
    ButtonWidget b(1, nullptr);
    b.Resize(0, 0, 10, 6);
    b.mButtonImage = aNormal.get();
    b.mOverImage = anOver.get();
    // 0.5 * 255 is cut to 127, so white over black gives about 127 in each channel. The button is
    // not hovered, so only the fade can bring in the over look.
    b.mOverAlpha = 0.5; // alpha 127
    auto aCanvas = DrawButton(&b);
    uint32_t p = PixelAt(aCanvas.get(), 4, 4);
    int aRed = static_cast<int>((p >> 16) & 0xFF);
    // The range leaves room for rounding in the blend, yet excludes both pure looks, 0 and 255.
    // Red alone suffices because black and white have equal channels.
    EXPECT_GE(aRed, 120);
    EXPECT_LE(aRed, 135);
    b.mSkipDraw = true;
    auto aSkipped = DrawButton(&b);
    // With mSkipDraw set, Draw must leave the background as it was.
    EXPECT_EQ(PixelAt(aSkipped.get(), 4, 4), 0xFF204060u);
}
