// Tests of the SDL event translation: virtual keys, system keys, control characters, text, double
// clicks, the wheel, window events and the frame mapping, fed with SDL events made by hand.
#include "platform/Clock.h"
#include "platform/sdl/SdlEventTranslator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Platform;

// Builds SDL events by hand, passes them to SdlEventTranslator and compares the window messages
// that come out; no window is opened. The builders make one event each, Feed runs a list of them
// through one translator in order, and Describe turns the result into text for table comparisons.
// The translator remembers modifiers, held buttons and the pointer between events, so the order
// within a list matters. Table tests that feed events therefore make a new translator for each
// case, while the others use the carried-over state on purpose.
SDL_Event Key(bool theDown, SDL_Keycode theKey, uint16_t theMods = KMOD_NONE, bool theRepeat = false,
              SDL_Scancode theScancode = SDL_SCANCODE_UNKNOWN)
{
    SDL_Event anEvent{};
    anEvent.type = theDown ? SDL_KEYDOWN : SDL_KEYUP;
    // The members of the SDL_Event union share their leading type field, so this stores the same
    // value in the same place again.
    anEvent.key.type = anEvent.type;
    anEvent.key.state = theDown ? SDL_PRESSED : SDL_RELEASED;
    anEvent.key.repeat = theRepeat ? 1 : 0;
    anEvent.key.keysym.sym = theKey;
    // Without an explicit scancode, SDL looks one up in its current key map; a key that the map
    // lacks stays SDL_SCANCODE_UNKNOWN.
    anEvent.key.keysym.scancode = theScancode != SDL_SCANCODE_UNKNOWN ? theScancode : SDL_GetScancodeFromKey(theKey);
    anEvent.key.keysym.mod = theMods;
    return anEvent;
}

SDL_Event Text(const char* theUtf8)
{
    SDL_Event anEvent{};
    anEvent.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the array holds and fills the rest of that length with
    // zeros. Longer text would be cut, perhaps inside a UTF-8 sequence; the texts used here have
    // three bytes at most.
    std::strncpy(anEvent.text.text, theUtf8, sizeof(anEvent.text.text) - 1);
    return anEvent;
}

// The click count is SDL's own and is given on releases too. The state field is not set, so only
// the event type tells a press from a release.
SDL_Event Button(bool theDown, uint8_t theButton, uint8_t theClicks, int32_t theX, int32_t theY)
{
    SDL_Event anEvent{};
    anEvent.type = theDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    anEvent.button.type = anEvent.type;
    anEvent.button.button = theButton;
    anEvent.button.clicks = theClicks;
    anEvent.button.x = theX;
    anEvent.button.y = theY;
    return anEvent;
}

SDL_Event Window(uint8_t theKind, int32_t theData1 = 0, int32_t theData2 = 0)
{
    SDL_Event anEvent{};
    anEvent.type = SDL_WINDOWEVENT;
    anEvent.window.event = theKind;
    anEvent.window.data1 = theData1;
    anEvent.window.data2 = theData2;
    return anEvent;
}

// Messages of all events are appended to one list. An event may add none, one or several, so an
// index into the result counts messages, not events. The translator keeps its state after the
// call, which lets a test feed it in stages.
std::vector<WindowMessage> Feed(SdlEventTranslator& theTranslator, const std::vector<SDL_Event>& theEvents)
{
    std::vector<WindowMessage> aMessages;
    for (const SDL_Event& anEvent : theEvents)
        theTranslator.Translate(anEvent, &aMessages);
    return aMessages;
}

// A message as "name wParam" for readable comparisons.
std::vector<std::string> Describe(const std::vector<WindowMessage>& theMessages)
{
    // mLParam and mTime are left out, so tests of positions, key flags or time stamps must read
    // the messages themselves.
    std::vector<std::string> aTexts;
    for (const WindowMessage& aMessage : theMessages)
        aTexts.push_back(MessageName(aMessage.mMessage) + " " + std::to_string(aMessage.mWParam));
    return aTexts;
}

TEST(EventsTranslator, VirtualKeysOfSdlKeys)
{
    struct Case {
        SDL_Keycode mKey;
        SDL_Scancode mScancode;
        // 0 is the answer for a key that has no virtual key.
        uint8_t mVirtualKey;
    };
    // Left and right modifiers share one code, and both Enter keys give 0x0D. The two rows with
    // non-ASCII key codes show that the scancode then decides: 0xE4 at the apostrophe position
    // gives 0xDE, and 0x3B1 at the A position gives 'A'.
    const Case kCases[] = {
        // key                  scancode                     virtual key
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0x0D},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x0D},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0x1B},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0x08},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0x09},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 0x20},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
        {SDLK_LALT, SDL_SCANCODE_LALT, 18},
        {SDLK_RALT, SDL_SCANCODE_RALT, 18},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25},
        {SDLK_UP, SDL_SCANCODE_UP, 0x26},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0x27},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 0x28},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 0x2E},
        {SDLK_F1, SDL_SCANCODE_F1, 0x70},
        {SDLK_F10, SDL_SCANCODE_F10, 0x79},
        {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0x6B},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0xBB},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 0xBD},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0xBE},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0xC0},
        {0xE4 /* a-umlaut on a German board */, SDL_SCANCODE_APOSTROPHE, 0xDE},
        {0x3B1 /* alpha on a Greek board */, SDL_SCANCODE_A, 'A'},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(SdlEventTranslator::VirtualKeyOf(aCase.mKey, aCase.mScancode), aCase.mVirtualKey)
            << "key " << aCase.mKey;
}

// A plain letter gives only its key message, because its character arrives in a separate text
// event. Enter, Backspace, Tab, Escape and Ctrl with a letter must make their kChar from the key
// press itself.
TEST(EventsTranslator, KeysWithModifiersMakePlainOrSystemKeysAndControlCharacters)
{
    struct Case {
        const char* mName;
        SDL_Keycode mKey;
        uint16_t mMods;
        std::vector<std::string> mMessages; // for the key press alone (no text event)
    };
    // Ctrl with a letter gives the letter's place in the alphabet: A is 65 - 64 = 1, Z is 90 - 64
    // = 26. Ctrl turns Enter from 13 into 10 and Backspace from 8 into 127, and Ctrl+1 has no
    // character. Alt makes a system key without a character, F10 is a system key even alone, and
    // Ctrl+Alt counts as a plain key.
    const Case kCases[] = {
        // name            key             modifiers             messages
        {"letter", SDLK_a, KMOD_NONE, {"kKeyDown 65"}},
        {"enter", SDLK_RETURN, KMOD_NONE, {"kKeyDown 13", "kChar 13"}},
        {"keypad enter", SDLK_KP_ENTER, KMOD_NONE, {"kKeyDown 13", "kChar 13"}},
        {"backspace", SDLK_BACKSPACE, KMOD_NONE, {"kKeyDown 8", "kChar 8"}},
        {"tab", SDLK_TAB, KMOD_NONE, {"kKeyDown 9", "kChar 9"}},
        {"shift+tab", SDLK_TAB, KMOD_LSHIFT, {"kKeyDown 9", "kChar 9"}},
        {"escape", SDLK_ESCAPE, KMOD_NONE, {"kKeyDown 27", "kChar 27"}},
        {"ctrl+a", SDLK_a, KMOD_LCTRL, {"kKeyDown 65", "kChar 1"}},
        {"ctrl+z", SDLK_z, KMOD_RCTRL, {"kKeyDown 90", "kChar 26"}},
        {"ctrl+shift+c", SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, {"kKeyDown 67", "kChar 3"}},
        {"ctrl+enter", SDLK_RETURN, KMOD_LCTRL, {"kKeyDown 13", "kChar 10"}},
        {"ctrl+backspace", SDLK_BACKSPACE, KMOD_LCTRL, {"kKeyDown 8", "kChar 127"}},
        {"ctrl+1", SDLK_1, KMOD_LCTRL, {"kKeyDown 49"}},
        {"alt+enter", SDLK_RETURN, KMOD_LALT, {"kSysKeyDown 13"}},
        {"alt+f4", SDLK_F4, KMOD_LALT, {"kSysKeyDown 115"}},
        {"alt itself", SDLK_LALT, KMOD_LALT, {"kSysKeyDown 18"}},
        {"f10", SDLK_F10, KMOD_NONE, {"kSysKeyDown 121"}},
        {"ctrl+alt+d", SDLK_d, KMOD_LCTRL | KMOD_LALT, {"kKeyDown 68"}},
        {"ctrl itself", SDLK_LCTRL, KMOD_LCTRL, {"kKeyDown 17"}},
        {"shift itself", SDLK_RSHIFT, KMOD_RSHIFT, {"kKeyDown 16"}},
    };
    for (const Case& aCase : kCases) {
        // A new translator keeps the modifiers of one row from reaching the next.
        SdlEventTranslator aTranslator;
        EXPECT_EQ(Describe(Feed(aTranslator, {Key(true, aCase.mKey, aCase.mMods)})), aCase.mMessages) << aCase.mName;
    }
    SdlEventTranslator aTranslator;
    EXPECT_EQ(Describe(Feed(aTranslator, {Key(false, SDLK_a, KMOD_LALT)})), (std::vector<std::string>{"kSysKeyUp 65"}));
    // The event for releasing Alt no longer lists Alt among its modifiers, yet it must still be a
    // system key. The Enter release that follows is plain again, so Alt does not stick.
    EXPECT_EQ(Describe(Feed(aTranslator, {Key(false, SDLK_LALT, KMOD_NONE)})),
              (std::vector<std::string>{"kSysKeyUp 18"}));
    EXPECT_EQ(Describe(Feed(aTranslator, {Key(false, SDLK_RETURN, KMOD_NONE)})),
              (std::vector<std::string>{"kKeyUp 13"}))
        << "no character on release";
}

TEST(EventsTranslator, KeyParametersCarryRepeatAndRelease)
{
    SdlEventTranslator aTranslator;
    // The first press gives messages 0 and 1 (key and character), the auto-repeat 2 and 3, the
    // release 4 and the arrow 5, which makes six.
    std::vector<WindowMessage> aMessages =
        Feed(aTranslator, {Key(true, SDLK_BACKSPACE), Key(true, SDLK_BACKSPACE, KMOD_NONE, true),
                           Key(false, SDLK_BACKSPACE), Key(true, SDLK_LEFT)});
    // Fatal on purpose: the checks below index the list and would read past its end if messages
    // were missing.
    ASSERT_EQ(aMessages.size(), 6u);
    EXPECT_FALSE(KeyWasDown(aMessages[0].mLParam));
    EXPECT_EQ(aMessages[2].mMessage, MessageId::kKeyDown) << "auto-repeat passes through";
    EXPECT_TRUE(KeyWasDown(aMessages[2].mLParam));
    EXPECT_EQ(aMessages[3].mMessage, MessageId::kChar) << "and repeats its character";
    // The shift is done in 64 bits, since bit 31 is the sign bit of a 32-bit int.
    EXPECT_NE(aMessages[4].mLParam & (int64_t(1) << 31), 0) << "release bit";
    EXPECT_NE(aMessages[5].mLParam & (int64_t(1) << 24), 0) << "arrows are extended keys";
    EXPECT_EQ(aMessages[0].mLParam & 0xFFFF, 1) << "repeat count 1";
}

// SDL text events carry no modifiers, so the translator has to use those of the last key event.
TEST(EventsTranslator, TextBecomesCodePageCharacters)
{
    struct Case {
        const char* mName;
        uint16_t mMods; // as the last key event left them
        const char* mText;
        std::vector<std::string> mMessages;
    };
    // One kChar is made per character, not per UTF-8 byte: the two bytes C3 A9 become 233 and the
    // three of the euro sign become 128. A character without a code is dropped, not replaced. Ctrl
    // alone suppresses text, but Ctrl with Alt lets it through as a plain character, or AltGr
    // could not type "@".
    const Case kCases[] = {
        // name              modifiers               text                 messages
        {"ascii", KMOD_NONE, "a", {"kChar 97"}},
        {"space", KMOD_NONE, " ", {"kChar 32"}},
        {"shifted", KMOD_LSHIFT, "A", {"kChar 65"}},
        {"accent", KMOD_NONE, "\xC3\xA9", {"kChar 233"}},
        {"euro", KMOD_NONE, "\xE2\x82\xAC", {"kChar 128"}},
        {"two at once", KMOD_NONE, "ab", {"kChar 97", "kChar 98"}},
        {"not in the code page", KMOD_NONE, "\xE6\x97\xA5", {}},
        {"alt", KMOD_LALT, "r", {"kSysChar 114"}},
        {"ctrl", KMOD_LCTRL, "1", {}},
        {"altgr (ctrl+alt)", KMOD_RALT | KMOD_LCTRL, "@", {"kChar 64"}},
    };
    for (const Case& aCase : kCases) {
        SdlEventTranslator aTranslator;
        // The messages of this key press are thrown away, so only those of the text event are
        // compared.
        Feed(aTranslator, {Key(true, SDLK_UNKNOWN, aCase.mMods)}); // sets the modifier state only
        EXPECT_EQ(Describe(Feed(aTranslator, {Text(aCase.mText)})), aCase.mMessages) << aCase.mName;
    }
}

// Odd click counts give a plain press and even ones a double click, so counts 1, 2, 3, 4
// alternate. The right button starts at count 2 and is a double click at once: SDL's count
// decides, not the presses seen before. Of the 15 events, the middle double click and the X1 press
// give nothing, which leaves 13 messages.
TEST(EventsTranslator, ClicksFollowTheDoubleClickOrder)
{
    SdlEventTranslator aTranslator;
    // SDL counts clicks; the program wants down, up, double click, up, then down again.
    std::vector<WindowMessage> aMessages = Feed(aTranslator, {
                                                                 Button(true, SDL_BUTTON_LEFT, 1, 10, 10),
                                                                 Button(false, SDL_BUTTON_LEFT, 1, 10, 10),
                                                                 Button(true, SDL_BUTTON_LEFT, 2, 10, 10),
                                                                 Button(false, SDL_BUTTON_LEFT, 2, 10, 10),
                                                                 Button(true, SDL_BUTTON_LEFT, 3, 10, 10),
                                                                 Button(false, SDL_BUTTON_LEFT, 3, 10, 10),
                                                                 Button(true, SDL_BUTTON_LEFT, 4, 10, 10),
                                                                 Button(false, SDL_BUTTON_LEFT, 4, 10, 10),
                                                                 Button(true, SDL_BUTTON_RIGHT, 2, 10, 10),
                                                                 Button(false, SDL_BUTTON_RIGHT, 2, 10, 10),
                                                                 Button(true, SDL_BUTTON_MIDDLE, 1, 10, 10),
                                                                 Button(false, SDL_BUTTON_MIDDLE, 1, 10, 10),
                                                                 Button(true, SDL_BUTTON_MIDDLE, 2, 10, 10),
                                                                 Button(false, SDL_BUTTON_MIDDLE, 2, 10, 10),
                                                                 Button(true, SDL_BUTTON_X1, 1, 10, 10),
                                                             });
    std::vector<uint32_t> anIds;
    for (const WindowMessage& aMessage : aMessages)
        anIds.push_back(aMessage.mMessage);
    using namespace MessageId;
    EXPECT_EQ(anIds,
              (std::vector<uint32_t>{kLeftButtonDown, kLeftButtonUp, kLeftButtonDoubleClick, kLeftButtonUp,
                                     kLeftButtonDown, kLeftButtonUp, kLeftButtonDoubleClick, kLeftButtonUp,
                                     kRightButtonDoubleClick, kRightButtonUp, kMiddleButtonDown, kMiddleButtonUp,
                                     /* the middle double click is dropped, its release is not */ kMiddleButtonUp}));
}

TEST(EventsTranslator, PositionsAreFramePixelsAndButtonsAreFlagged)
{
    SdlEventTranslator aTranslator;
    FrameMapping aMapping;
    // The offsets are the halved borders: (1920 - 2 * 640) / 2 = 320 and (1080 - 2 * 480) / 2 =
    // 60.
    aMapping.mOffsetX = 320; // a 640 x 480 frame at scale 2, letterboxed in 1920 x 1080
    aMapping.mOffsetY = 60;
    aMapping.mScale = 2;
    aTranslator.SetMapping(aMapping);

    SDL_Event aMove{};
    aMove.type = SDL_MOUSEMOTION;
    // The extra 1 is the second screen pixel of the same frame pixel: (521 - 320) / 2 = 100.5,
    // which must give 100.
    aMove.motion.x = 320 + 2 * 100 + 1;
    aMove.motion.y = 60 + 2 * 50;
    SDL_Event anOutside = aMove;
    // (317 - 320) / 2 = -1.5 must become -2, and (59 - 60) / 2 = -0.5 must become -1. Integer
    // division in C++ rounds towards zero and would give 0 for the second, a row inside the frame.
    anOutside.motion.x = 317; // left of the frame: -2 after rounding down
    anOutside.motion.y = 59;
    // The Shift press comes first because mouse events carry no modifiers; it is message 0, so the
    // mouse messages start at 1.
    std::vector<WindowMessage> aMessages = Feed(aTranslator, {Key(true, SDLK_LSHIFT, KMOD_LSHIFT), aMove,
                                                              Button(true, SDL_BUTTON_LEFT, 1, 320, 60), anOutside});
    ASSERT_EQ(aMessages.size(), 4u);
    EXPECT_EQ(PointX(aMessages[1].mLParam), 100);
    EXPECT_EQ(PointY(aMessages[1].mLParam), 50);
    EXPECT_EQ(aMessages[1].mWParam, ButtonFlag::kShift);
    EXPECT_EQ(PointX(aMessages[2].mLParam), 0);
    EXPECT_EQ(aMessages[2].mWParam, ButtonFlag::kLeft | ButtonFlag::kShift) << "the pressed button is held";
    EXPECT_EQ(PointX(aMessages[3].mLParam), -2);
    EXPECT_EQ(PointY(aMessages[3].mLParam), -1);
    EXPECT_EQ(aMessages[3].mWParam, ButtonFlag::kLeft | ButtonFlag::kShift);
    EXPECT_EQ(aTranslator.PointerX(), -2);
    // Contains takes frame pixels, not window pixels, and the right and bottom edges are
    // exclusive: 639 is inside, 640 is not.
    EXPECT_FALSE(aMapping.Contains(-2, -1));
    EXPECT_TRUE(aMapping.Contains(639, 479));
    EXPECT_FALSE(aMapping.Contains(640, 0));
}

// Several notches in one event make one message with the sum, so -2 gives a single -240. A flipped
// direction reverses the sign.
TEST(EventsTranslator, WheelCountsOneHundredTwentyPerNotch)
{
    struct Case {
        int32_t mY;
        uint32_t mDirection;
        std::vector<int32_t> mDeltas;
    };
    const Case kCases[] = {
        // notches  direction                    deltas
        {1, SDL_MOUSEWHEEL_NORMAL, {120}},
        {-2, SDL_MOUSEWHEEL_NORMAL, {-240}},
        {1, SDL_MOUSEWHEEL_FLIPPED, {-120}},
        {0, SDL_MOUSEWHEEL_NORMAL, {}}, // sideways only: nothing
    };
    for (const Case& aCase : kCases) {
        SdlEventTranslator aTranslator;
        SDL_Event aWheel{};
        aWheel.type = SDL_MOUSEWHEEL;
        aWheel.wheel.y = aCase.mY;
        // Set in every case, to show that sideways movement neither adds to the delta nor makes a
        // message.
        aWheel.wheel.x = 3;
        aWheel.wheel.direction = aCase.mDirection;
        std::vector<int32_t> aDeltas;
        for (const WindowMessage& aMessage : Feed(aTranslator, {aWheel})) {
            EXPECT_EQ(aMessage.mMessage, MessageId::kMouseWheel);
            aDeltas.push_back(WheelDelta(aMessage.mWParam));
        }
        EXPECT_EQ(aDeltas, aCase.mDeltas) << aCase.mY;
    }
}

TEST(EventsTranslator, WindowEventsBecomeFocusSizeMoveAndClose)
{
    SdlEventTranslator aTranslator;
    SDL_Event aQuit{};
    aQuit.type = SDL_QUIT;
    std::vector<WindowMessage> aMessages =
        Feed(aTranslator, {Window(SDL_WINDOWEVENT_FOCUS_GAINED), Window(SDL_WINDOWEVENT_FOCUS_LOST),
                           Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_RESTORED),
                           Window(SDL_WINDOWEVENT_MOVED, 100, -20), Window(SDL_WINDOWEVENT_EXPOSED),
                           Window(SDL_WINDOWEVENT_ENTER), Window(SDL_WINDOWEVENT_CLOSE), aQuit});
    // Nine events give eight messages: entering the window only changes the pointer state checked
    // below. kSize carries 1 for minimized and 0 for restored.
    EXPECT_EQ(Describe(aMessages), (std::vector<std::string>{"kActivateApp 1", "kActivateApp 0", "kSize 1", "kSize 0",
                                                             "kMove 0", "kPaint 0", "kClose 0", "kEndSession 1"}));
    EXPECT_EQ(PointX(aMessages[3].mLParam), 640) << "restored to the frame size";
    EXPECT_EQ(PointY(aMessages[4].mLParam), -20);
    EXPECT_TRUE(aTranslator.PointerInWindow());
    Feed(aTranslator, {Window(SDL_WINDOWEVENT_LEAVE)});
    EXPECT_FALSE(aTranslator.PointerInWindow());
}

TEST(EventsTranslator, MessagesAreStampedWithTheInstalledClock)
{
    VirtualClock aClock(12345);
    // Declared after the clock it points to, so it is destroyed first and the clock outlives its
    // installation.
    ScopedClock aScope(&aClock);
    SdlEventTranslator aTranslator;
    std::vector<WindowMessage> aMessages = Feed(aTranslator, {Key(true, SDLK_x)});
    ASSERT_EQ(aMessages.size(), 1u);
    EXPECT_EQ(aMessages[0].mTime, 12345u);
}

TEST(EventsTranslator, MonochromeCursorMasksKeepEveryPixelKind)
{
    // One byte: pixels transparent, black, white, inverted, then four transparent ones.
    MonochromeCursor aCursor;
    // AND 1 with XOR 0 is transparent, so the whole cursor starts transparent and only the first
    // byte is then changed.
    std::memset(aCursor.mAndMask, 0xFF, sizeof(aCursor.mAndMask));
    // Read from the left, the AND and XOR bits pair up as 1/0 transparent, 0/0 black, 0/1 white
    // and 1/1 inverted.
    aCursor.mAndMask[0] = 0b10011111;
    aCursor.mXorMask[0] = 0b00110000;
    // 128 bytes hold 32 x 32 pixels at one bit each. Both arrays start uninitialized, so the
    // checks of byte 127 need the conversion to fill them to the end.
    uint8_t aData[128];
    uint8_t aMask[128];
    SdlEventTranslator::CursorMasks(aCursor, aData, aMask);
    EXPECT_EQ(aMask[0], 0b01100000) << "black and white are drawn";
    EXPECT_EQ(aData[0] & 0xF0, 0b01010000) << "black = data 1, white = data 0, inverted = data 1 without mask";
    EXPECT_EQ(aData[0] & 0x0F, 0) << "transparent = data 0, mask 0";
    EXPECT_EQ(aMask[127], 0);
    EXPECT_EQ(aData[127], 0);
}

} // namespace
