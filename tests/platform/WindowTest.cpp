// Tests of the window system's shared parts and its headless back end: the scripted queue on the
// virtual clock, the frame timer, the pointer, placement, cursors and the clipboard.
#include "platform/Window.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"
#include "platform/headless/HeadlessVideo.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace Platform;

// Polls until the queue reports nothing more, so it leaves the queue empty. The tests rely on
// that: whatever a later Drain returns has arrived since the one before. They call PumpEvents
// first to bring due messages into the queue.
std::vector<WindowMessage> Drain(WindowSystem& theSystem)
{
    std::vector<WindowMessage> aMessages;
    WindowMessage aMessage;
    while (theSystem.PollMessage(&aMessage))
        aMessages.push_back(aMessage);
    return aMessages;
}

// Keeps order and duplicates, so a single comparison of the result checks the number, the kind and
// the order of the messages.
std::vector<uint32_t> Ids(const std::vector<WindowMessage>& theMessages)
{
    std::vector<uint32_t> anIds;
    for (const WindowMessage& aMessage : theMessages)
        anIds.push_back(aMessage.mMessage);
    return anIds;
}

TEST(WindowMessages, ParametersPackAsSigned16BitHalves)
{
    struct Case {
        int32_t mX;
        int32_t mY;
        int64_t mParam;
    };
    // x fills the low 16 bits and y the next 16, each in two's complement: -5 becomes 0xFFFB. The
    // value is not sign-extended beyond 32 bits: (7, -1) gives 0xFFFF0007 as a positive 64-bit
    // number, hence the unsigned literal widened by the cast.
    const Case kCases[] = {
        // x     y     packed
        {0, 0, 0},
        {639, 479, (479 << 16) | 639},
        {-5, 3, (3 << 16) | 0xFFFB},
        {7, -1, static_cast<int64_t>(0xFFFF0007u)},
        {-32768, 32767, (32767 << 16) | 0x8000},
    };
    for (const Case& aCase : kCases) {
        EXPECT_EQ(PointParam(aCase.mX, aCase.mY), aCase.mParam) << aCase.mX << "," << aCase.mY;
        // Unpacking has to sign-extend each half. Read as unsigned, 0xFFFB would give 65531
        // instead of -5, and a pointer left of or above the frame would seem far to the right or
        // below.
        EXPECT_EQ(PointX(aCase.mParam), aCase.mX);
        EXPECT_EQ(PointY(aCase.mParam), aCase.mY);
    }
    // The wheel delta sits in the high half and the button flags in the low half. 120 is 0x78, so
    // without flags the parameter is 0x00780000; a negative delta must keep its sign when read
    // back.
    EXPECT_EQ(WheelDelta(WheelParam(-240, ButtonFlag::kShift)), -240);
    EXPECT_EQ(WheelParam(120, ButtonFlag::kLeft) & 0xFFFF, ButtonFlag::kLeft);
    EXPECT_EQ(WheelParam(120, 0), 0x00780000u);
    EXPECT_FALSE(KeyWasDown(KeyParam(30, false, false, false)));
    EXPECT_TRUE(KeyWasDown(KeyParam(30, false, true, false)));
    // The low 16 bits hold 1 and the scan code starts at bit 16, so 0x1C gives 0x001C0001. The
    // second argument adds bit 24, which makes 0x011C0001.
    EXPECT_EQ(KeyParam(0x1C, true, false, false), 0x011C0001);
    // The third argument sets bit 30, the one KeyWasDown reports, and the fourth sets bit 31;
    // together they add 0xC0000000. The cast compares the bit pattern, so a set top bit cannot
    // upset the comparison through its sign.
    EXPECT_EQ(static_cast<uint32_t>(KeyParam(0x1C, false, true, true)), 0xC01C0001u);
}

TEST(WindowMessages, IdsKeepTheirNumbers)
{
    // These are the numbers Windows gives the same events, for example WM_MOUSEMOVE 0x0200 and
    // WM_TIMER 0x0113. Code that compares raw message numbers breaks if one of them shifts.
    EXPECT_EQ(MessageId::kMouseMove, 0x200u);
    EXPECT_EQ(MessageId::kLeftButtonDown, 0x201u);
    EXPECT_EQ(MessageId::kLeftButtonDoubleClick, 0x203u);
    EXPECT_EQ(MessageId::kMouseWheel, 0x20Au);
    EXPECT_EQ(MessageId::kKeyDown, 0x100u);
    EXPECT_EQ(MessageId::kChar, 0x102u);
    EXPECT_EQ(MessageId::kSysKeyDown, 0x104u);
    EXPECT_EQ(MessageId::kTimer, 0x113u);
    EXPECT_EQ(MessageId::kActivateApp, 0x1Cu);
    EXPECT_EQ(MessageName(MessageId::kRightButtonUp), "kRightButtonUp");
    // An id without a name is written in hex, so a trace still tells which message it was.
    EXPECT_EQ(MessageName(0x1234), "0x1234");
}

TEST(WindowMessages, MouseMessagesAndTheirButtons)
{
    struct Case {
        uint32_t mMessage;
        bool mMouse;
        bool mPress;
        bool mRelease;
        // Left counts as 1, right as -1 and middle as 3; a double click of left or right doubles
        // the number to 2 or -2. Messages that are no press or release give 0.
        int mCode;
    };
    // A double click counts as a press, because it arrives in place of the second button-down.
    // Without that, the release after it would have no matching press.
    const Case kCases[] = {
        // message                               mouse  press  release code
        {MessageId::kMouseMove, true, false, false, 0},
        {MessageId::kLeftButtonDown, true, true, false, 1},
        {MessageId::kLeftButtonUp, true, false, true, 1},
        {MessageId::kLeftButtonDoubleClick, true, true, false, 2},
        {MessageId::kRightButtonDown, true, true, false, -1},
        {MessageId::kRightButtonUp, true, false, true, -1},
        {MessageId::kRightButtonDoubleClick, true, true, false, -2},
        {MessageId::kMiddleButtonDown, true, true, false, 3},
        {MessageId::kMiddleButtonUp, true, false, true, 3},
        // Dropped by the framework, or not a mouse message at all.
        {MessageId::kMiddleButtonDoubleClick, false, false, false, 0},
        {MessageId::kMouseWheel, false, false, false, 0},
        {MessageId::kKeyDown, false, false, false, 0},
        {MessageId::kTimer, false, false, false, 0},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(MessageName(aCase.mMessage));
        EXPECT_EQ(IsMouseMessage(aCase.mMessage), aCase.mMouse);
        EXPECT_EQ(IsButtonPress(aCase.mMessage), aCase.mPress);
        EXPECT_EQ(IsButtonRelease(aCase.mMessage), aCase.mRelease);
        EXPECT_EQ(ButtonCode(aCase.mMessage), aCase.mCode);
    }
}

TEST(WindowMessages, RegisteredIdsAreStablePerName)
{
    // Registering a name again returns the id it already has, so separate callers can agree on a
    // message by its name alone. Different names must get different ids, and the id has to lie
    // within the registered range.
    uint32_t aNotify = RegisterMessageId("NotifyTesselon");
    EXPECT_GE(aNotify, MessageId::kFirstRegistered);
    EXPECT_LE(aNotify, MessageId::kLastRegistered);
    EXPECT_EQ(RegisterMessageId("NotifyTesselon"), aNotify);
    EXPECT_NE(RegisterMessageId("NotifyOther"), aNotify);
}

TEST(HeadlessWindow, ScriptedMessagesArriveWhenTheVirtualClockReachesThem)
{
    // Locals are destroyed in reverse order: the window system goes first, then the scope, and the
    // clock they use last. Keep this order of declarations in the tests that follow.
    VirtualClock aClock(1000);
    ScopedClock aScope(&aClock);
    HeadlessWindowSystem aSystem;
    // The script is filled out of time order on purpose. Delivery goes by time, 900, 1020, 1050,
    // 1050, 1060, and messages with equal times keep the order in which they were scripted.
    aSystem.Script(1050, MakeKeyMessage(MessageId::kKeyDown, 'A'));
    aSystem.Script(1020, MakeMouseMessage(MessageId::kMouseMove, 5, 6));
    aSystem.Script(1050, MakeCharMessage('a'));                      // same time: after the key, as scripted
    aSystem.Script(900, MakeMessage(MessageId::kActivateApp, 1));    // already past: due at once
    // The delay counts from the latest time in the script, not from the latest call. Counted from
    // 900, the key-up would be due at 910 and would already appear in the first pump.
    aSystem.ScriptAfter(10, MakeKeyMessage(MessageId::kKeyUp, 'A')); // 10 ms after the last (1050)

    aSystem.PumpEvents();
    EXPECT_EQ(Ids(Drain(aSystem)), (std::vector<uint32_t>{MessageId::kActivateApp}));
    aClock.Advance(20);
    aSystem.PumpEvents();
    std::vector<WindowMessage> aMoves = Drain(aSystem);
    ASSERT_EQ(aMoves.size(), 1u);
    EXPECT_EQ(aMoves[0].mTime, 1020u) << "stamped when delivered";
    // Takes the clock to 1049, one millisecond before the key messages are due, to show that
    // nothing arrives early.
    aClock.Advance(29);
    aSystem.PumpEvents();
    EXPECT_TRUE(Drain(aSystem).empty());
    aClock.Advance(1);
    aSystem.PumpEvents();
    std::vector<WindowMessage> aKeys = Drain(aSystem);
    EXPECT_EQ(Ids(aKeys), (std::vector<uint32_t>{MessageId::kKeyDown, MessageId::kChar}));
    EXPECT_EQ(aKeys[1].mWParam, static_cast<uint64_t>('a'));
    // Delivered messages leave the script, so only the key-up due at 1060 is still counted.
    EXPECT_EQ(aSystem.ScriptedMessages(), 1u);
    aClock.Advance(10);
    aSystem.PumpEvents();
    EXPECT_EQ(Ids(Drain(aSystem)), (std::vector<uint32_t>{MessageId::kKeyUp}));
}

TEST(HeadlessWindow, ScriptRunsAcrossTheClocksWrap)
{
    VirtualClock aClock(0xFFFFFFF0u);
    ScopedClock aScope(&aClock);
    HeadlessWindowSystem aSystem;
    // The clock starts 16 ms before its 32-bit wrap, so 0x10 lies 32 ms ahead although it is the
    // smaller number. A plain less-than would take it for past and deliver kClose in the first
    // pump, ahead of kPaint.
    aSystem.Script(0x10, MakeMessage(MessageId::kClose));
    aSystem.Script(0xFFFFFFF8u, MakeMessage(MessageId::kPaint));
    aClock.Advance(8);
    aSystem.PumpEvents();
    EXPECT_EQ(Ids(Drain(aSystem)), (std::vector<uint32_t>{MessageId::kPaint}));
    // 0xFFFFFFF8 plus 0x17 wraps to 0x0F, one millisecond short of the time scripted for kClose.
    aClock.Advance(0x17);
    aSystem.PumpEvents();
    EXPECT_TRUE(Drain(aSystem).empty());
    aClock.Advance(1);
    aSystem.PumpEvents();
    EXPECT_EQ(Ids(Drain(aSystem)), (std::vector<uint32_t>{MessageId::kClose}));
}

TEST(HeadlessWindow, FrameTimerTicksEvery10MsAndCoalesces)
{
    VirtualClock aClock(0);
    ScopedClock aScope(&aClock);
    HeadlessWindowSystem aSystem;
    aSystem.PumpEvents();
    EXPECT_TRUE(Drain(aSystem).empty()) << "no timer before it is started";
    // 100 is the timer's id, which comes back in mWParam, and 10 is the period in milliseconds.
    // The first tick is due a full period after the start, so at 9 ms there is still none.
    aSystem.StartFrameTimer(100, 10);
    aClock.Advance(9);
    aSystem.PumpEvents();
    EXPECT_TRUE(Drain(aSystem).empty());
    aClock.Advance(1);
    aSystem.PumpEvents();
    std::vector<WindowMessage> aTicks = Drain(aSystem);
    ASSERT_EQ(aTicks.size(), 1u);
    EXPECT_EQ(aTicks[0].mMessage, MessageId::kTimer);
    EXPECT_EQ(aTicks[0].mWParam, 100u);
    // A long stall gives one timer message, not one per missed period; an unread one is not doubled.
    aClock.Advance(500);
    // The tick queued here is left unread deliberately. The pump 10 ms later finds it still
    // waiting and must not add a second.
    aSystem.PumpEvents();
    aClock.Advance(10);
    aSystem.PumpEvents();
    EXPECT_EQ(Drain(aSystem).size(), 1u);
    aClock.Advance(10);
    // A full period has passed by now, but no pump has run since. Stopping the timer must keep
    // that overdue tick from being delivered.
    aSystem.StopFrameTimer();
    aSystem.PumpEvents();
    EXPECT_TRUE(Drain(aSystem).empty());
}

TEST(HeadlessWindow, MouseMessagesPublishThePointerForOtherThreads)
{
    VirtualClock aClock(0);
    ScopedClock aScope(&aClock);
    HeadlessWindowSystem aSystem;
    WindowRequest aRequest;
    aRequest.mVisible = true;
    ASSERT_TRUE(aSystem.OpenWindow(aRequest, nullptr, nullptr));
    aSystem.Script(0, MakeMouseMessage(MessageId::kMouseMove, 100, 200));
    // The pump alone updates the pointer; this test never polls the messages. Time 0 is the
    // clock's present time, so the scripted move is due at once.
    aSystem.PumpEvents();
    PointerState aState;
    // Reads the pointer from a second thread, as the interface allows. The join completes the
    // write to aState before this thread looks at it.
    std::thread([&] { aState = aSystem.Pointer(); }).join();
    EXPECT_EQ(aState.mX, 100);
    EXPECT_EQ(aState.mY, 200);
    EXPECT_TRUE(aState.mInside);
    aSystem.Script(0, MakeMouseMessage(MessageId::kLeftButtonUp, -7, 480));
    aSystem.PumpEvents();
    aState = aSystem.Pointer();
    EXPECT_EQ(aState.mX, -7);
    EXPECT_EQ(aState.mY, 480);
    EXPECT_FALSE(aState.mInside) << "captured outside the frame";
    // -100000 does not fit in a 16-bit half of a message parameter, so the published pointer has
    // to hold wider coordinates than a mouse message can carry.
    aSystem.SetPointer(-100000, -3, true);
    EXPECT_EQ(aSystem.Pointer().mX, -100000);
    EXPECT_EQ(aSystem.Pointer().mY, -3);
}

TEST(HeadlessWindow, PlacementFullScreenRefusalAndFront)
{
    HeadlessWindowSystem aSystem;
    DesktopRect aWork = aSystem.WorkArea();
    EXPECT_EQ(aWork, (DesktopRect{0, 0, 1280, 984}));
    EXPECT_EQ(aSystem.GetDisplay().Desktop().mBitsPerPixel, 32);
    int32_t aWidth = 0;
    int32_t aHeight = 0;
    aSystem.OuterWindowSize(640, 480, &aWidth, &aHeight);
    EXPECT_GT(aWidth, 640);
    EXPECT_GT(aHeight, 480);

    WindowRequest aRequest;
    aRequest.mTitle = "Tesselon 1.0";
    aRequest.mX = 100;
    aRequest.mY = 50;
    ASSERT_TRUE(aSystem.OpenWindow(aRequest, nullptr, nullptr));
    EXPECT_FALSE(aSystem.IsVisible()) << "made hidden";
    aSystem.Show(ShowMode::NoActivate);
    WindowPlacement aPlacement = aSystem.Placement();
    EXPECT_TRUE(aPlacement.mVisible);
    EXPECT_EQ(aPlacement.mX, 100);
    EXPECT_EQ(aPlacement.mY, 50);

    // Bringing the window to the front has to restore it as well, since a minimized window would
    // otherwise stay out of sight.
    aSystem.SetMinimized(true);
    aSystem.BringToFront();
    EXPECT_FALSE(aSystem.Placement().mMinimized);
    EXPECT_EQ(aSystem.FrontRequests(), 1);

    // The refusal applies to one attempt only: the first full-screen open fails with
    // ExclusiveRefused, and the same request then succeeds.
    aSystem.RefuseNextFullScreen();
    aRequest.mFullScreen = true;
    SurfaceResult aResult = SurfaceResult::Ok;
    std::string anError;
    EXPECT_FALSE(aSystem.OpenWindow(aRequest, &aResult, &anError));
    EXPECT_EQ(aResult, SurfaceResult::ExclusiveRefused);
    EXPECT_TRUE(aSystem.OpenWindow(aRequest, &aResult, &anError));
    // Full screen ignores the requested position; aRequest still asks for x 100.
    EXPECT_EQ(aSystem.Placement().mX, 0);
}

TEST(HeadlessWindow, PumpPresentsAChangedPrimary)
{
    HeadlessWindowSystem aSystem;
    ASSERT_EQ(aSystem.GetDisplay().OpenScreen(ScreenRequest{}), SurfaceResult::Ok);
    aSystem.PumpEvents();
    // The newly opened screen counts as changed, so the first pump presents it without any
    // drawing. After that, the count rises only when the primary surface has changed.
    EXPECT_EQ(aSystem.GetDisplay().PresentCount(), 1u);
    aSystem.PumpEvents();
    EXPECT_EQ(aSystem.GetDisplay().PresentCount(), 1u) << "unchanged";
    aSystem.GetDisplay().Primary()->Fill(nullptr, 0x123456);
    aSystem.PumpEvents();
    EXPECT_EQ(aSystem.GetDisplay().PresentCount(), 2u);
    // The fill colour has no alpha, and the presented frame holds it as opaque: 0x123456 comes
    // back as 0xFF123456.
    EXPECT_EQ(aSystem.GetHeadlessDisplay().LastFrame().At(0, 0), 0xFF123456u);
}

TEST(HeadlessWindow, ClipboardKeepsEightBitTextUpToItsZero)
{
    HeadlessWindowSystem aSystem;
    // The text is in 8-bit form, so the bytes 0xE9 and 0x80 must come back unconverted. The space
    // after \x80 also keeps the 5 from being read as part of the escape.
    std::string aText = "Caf\xE9 \x80 5\r\nline";
    aSystem.SetClipboardText(aText);
    EXPECT_EQ(aSystem.ClipboardText(), aText);
    aSystem.SetClipboardText(std::string("cut\0here", 8));
    EXPECT_EQ(aSystem.ClipboardText(), "cut");
}

TEST(HeadlessWindow, CursorsAndIconAreKept)
{
    HeadlessWindowSystem aSystem;
    CursorId anArrow = aSystem.CreateSystemCursor(SystemCursor::Arrow);
    MonochromeCursor aHand;
    aHand.mHotX = 11;
    aHand.mHotY = 4;
    CursorId aHandId = aSystem.CreateMonochromeCursor(aHand);
    EXPECT_NE(anArrow, kNoCursor);
    EXPECT_NE(aHandId, anArrow);
    aSystem.SetCursor(aHandId);
    EXPECT_EQ(aSystem.CurrentCursor(), aHandId);
    ASSERT_EQ(aSystem.MonochromeCursors().size(), 1u);
    EXPECT_EQ(aSystem.MonochromeCursors()[0].mHotX, 11);
    std::vector<uint32_t> anIcon(32 * 32, 0xFF00FF00);
    // The call passes a bare pointer and two sizes, so the array must hold width times height
    // pixels, here 1024.
    aSystem.SetIcon(anIcon.data(), 32, 32);
    EXPECT_EQ(aSystem.IconWidth(), 32);
}

TEST(WindowSystem, BackEndsAndFitting)
{
    std::vector<std::string> aNames = WindowSystemBackEndNames();
    ASSERT_FALSE(aNames.empty());
    EXPECT_EQ(aNames.back(), "headless");
    std::string anError;
    // An unknown name gives a null result rather than some other back end, and the error text
    // repeats the name that was asked for.
    EXPECT_EQ(CreateWindowSystem("nonesuch", &anError), nullptr);
    EXPECT_NE(anError.find("nonesuch"), std::string::npos);
    auto aHeadless = CreateWindowSystem("headless");
    ASSERT_NE(aHeadless, nullptr);
    EXPECT_STREQ(aHeadless->Name(), "headless");
    EXPECT_STREQ(GetWindowSystem().Name(), "headless");

    // The scale is the smaller of the two whole quotients, raised to at least 1. For 1920 by 1080
    // the width would allow 3 and the height 2, so the result is 2; a width of 1279 falls one
    // pixel short of 2.
    struct Case {
        int32_t mAreaWidth;
        int32_t mAreaHeight;
        int32_t mScale;
    };
    // clang-format off
    const Case kCases[] = {
        // area         scale
        {1920, 1080, 2},
        {1920, 1440, 3},
        {1280, 960, 2},
        {1279, 960, 1},
        {800, 600, 1},
        {320, 240, 1},   // never below 1
    };
    // clang-format on
    for (const Case& aCase : kCases)
        EXPECT_EQ(FitScale(640, 480, aCase.mAreaWidth, aCase.mAreaHeight), aCase.mScale) << aCase.mAreaWidth;
    // The rectangle holds edges, not sizes. At scale 2 the frame is 1280 by 960, which leaves
    // margins of 320 and 60, so the right and bottom edges are 1600 and 1020.
    EXPECT_EQ(CentredFrame(640, 480, 2, 1920, 1080), (DesktopRect{320, 60, 1600, 1020}));
}

// A window opens at the largest whole scale that leaves room for its borders on the desktop, not
// at the frame's own size whatever the desktop.
TEST(WindowSystem, AWindowOpensAtTheLargestScaleTheDesktopHasRoomFor)
{
    struct Case {
        int32_t mDesktopWidth;
        int32_t mDesktopHeight;
        int32_t mScale;
    };
    // clang-format off
    const Case kCases[] = {
        // desktop     scale
        {1920, 1080, 2},
        {2560, 1440, 2},
        {3840, 2160, 4},
        {1280, 1024, 1},   // twice the frame takes the whole width, the borders find no room
        {1366, 768, 1},
        {1024, 768, 1},
        {800, 600, 1},
    };
    // clang-format on
    for (const Case& aCase : kCases) {
        HeadlessWindowSystem aSystem;
        aSystem.GetHeadlessDisplay().SetDesktop({aCase.mDesktopWidth, aCase.mDesktopHeight, 32, 60});
        // The borders and caption add 2 to the width and 26 to the height. On 2560 by 1440, scale
        // 3 would need a height of 1466 and so drops to 2; on 1280 by 1024, scale 2 would need a
        // width of 1282 and drops to 1.
        EXPECT_EQ(aSystem.WindowScale(640, 480), aCase.mScale) << aCase.mDesktopWidth << "x" << aCase.mDesktopHeight;
        int32_t aWidth = 0;
        int32_t aHeight = 0;
        aSystem.OuterWindowSize(640, 480, &aWidth, &aHeight);
        DesktopRect aWork = aSystem.WorkArea();
        // The outer size must fit the work area as well as the desktop. A new row needs room for
        // at least 642 by 506, the outer size at scale 1.
        EXPECT_LE(aWidth, aWork.Width()) << aCase.mDesktopWidth;
        EXPECT_LE(aHeight, aWork.Height()) << aCase.mDesktopWidth;
        EXPECT_EQ(aWidth, 640 * aCase.mScale + 2) << "the frame scaled, its one-pixel borders not";
        EXPECT_EQ(aHeight, 480 * aCase.mScale + 26) << "the frame scaled, the caption and borders not";
    }
    // The last two arguments are the width and height that the decorations take. Twice the frame
    // is exactly 1280 wide, so on the 1280 by 1024 area any border width at all brings the scale
    // down to 1.
    EXPECT_EQ(WindowScaleFor(640, 480, DesktopRect{0, 0, 1920, 1040}, 4, 32), 2);
    EXPECT_EQ(WindowScaleFor(640, 480, DesktopRect{0, 0, 1280, 1024}, 0, 0), 2) << "no decorations: it fits";
    EXPECT_EQ(WindowScaleFor(640, 480, DesktopRect{0, 0, 1280, 1024}, 4, 32), 1);
}

} // namespace
