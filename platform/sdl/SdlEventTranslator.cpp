// SDL2 events -> window messages.
//
// The framework's window procedure, its widgets and its demo files were written against a
// message-based window system, so all of SDL's input is bent into that shape here and nowhere
// else: keys become virtual-key codes (the generic Shift/Ctrl/Alt codes, letters by upper-case
// ASCII); Alt without Ctrl (and F10, and Alt itself) makes "system" keys; characters arrive as
// 8-bit code page 1252 bytes, and the control characters SDL never sends as text (Enter 13,
// Backspace 8, Tab 9, Esc 27, Ctrl+Enter 10, Ctrl+Backspace 127, Ctrl+letter 1..26) are made here
// from the key press; a second click within the double-click time is a double click and a third is
// a plain press again (SDL's click count: even = double click), except that the middle button's
// double click is dropped; the wheel counts 120 per notch; positions are frame pixels, so the
// window's scale and letterbox never reach the program.
#include "platform/sdl/SdlEventTranslator.h"

#include "platform/Clock.h"
#include "platform/TextCodec.h"

#include <cstring>

namespace Platform {

namespace {

// Pairs one SDL key code with the virtual key it becomes. Several SDL keys may share a virtual key
// (both Shift keys, all Enter keys), so the table can't be read backwards to find the key pressed.
struct KeyEntry {
    SDL_Keycode mKey;
    uint8_t mVirtualKey;
};

// Keys by SDL key code. Letters and digits are computed; the rest is this table.
constexpr KeyEntry kKeys[] = {
    {SDLK_BACKSPACE, VirtualKey::kBack},
    {SDLK_TAB, VirtualKey::kTab},
    {SDLK_RETURN, VirtualKey::kReturn},
    {SDLK_KP_ENTER, VirtualKey::kReturn},
    {SDLK_RETURN2, VirtualKey::kReturn},
    {SDLK_LSHIFT, VirtualKey::kShift},
    {SDLK_RSHIFT, VirtualKey::kShift},
    {SDLK_LCTRL, VirtualKey::kControl},
    {SDLK_RCTRL, VirtualKey::kControl},
    {SDLK_LALT, VirtualKey::kAlt},
    {SDLK_RALT, VirtualKey::kAlt},
    {SDLK_PAUSE, VirtualKey::kPause},
    {SDLK_CAPSLOCK, VirtualKey::kCapsLock},
    {SDLK_ESCAPE, VirtualKey::kEscape},
    {SDLK_SPACE, VirtualKey::kSpace},
    {SDLK_PAGEUP, VirtualKey::kPageUp},
    {SDLK_PAGEDOWN, VirtualKey::kPageDown},
    {SDLK_END, VirtualKey::kEnd},
    {SDLK_HOME, VirtualKey::kHome},
    {SDLK_LEFT, VirtualKey::kLeft},
    {SDLK_UP, VirtualKey::kUp},
    {SDLK_RIGHT, VirtualKey::kRight},
    {SDLK_DOWN, VirtualKey::kDown},
    {SDLK_PRINTSCREEN, VirtualKey::kPrintScreen},
    {SDLK_INSERT, VirtualKey::kInsert},
    {SDLK_DELETE, VirtualKey::kDelete},
    {SDLK_LGUI, VirtualKey::kLeftWindows},
    {SDLK_RGUI, VirtualKey::kRightWindows},
    {SDLK_APPLICATION, VirtualKey::kApplications},
    {SDLK_KP_0, VirtualKey::kNumpad0},
    {SDLK_KP_1, VirtualKey::kNumpad0 + 1},
    {SDLK_KP_2, VirtualKey::kNumpad0 + 2},
    {SDLK_KP_3, VirtualKey::kNumpad0 + 3},
    {SDLK_KP_4, VirtualKey::kNumpad0 + 4},
    {SDLK_KP_5, VirtualKey::kNumpad0 + 5},
    {SDLK_KP_6, VirtualKey::kNumpad0 + 6},
    {SDLK_KP_7, VirtualKey::kNumpad0 + 7},
    {SDLK_KP_8, VirtualKey::kNumpad0 + 8},
    {SDLK_KP_9, VirtualKey::kNumpad0 + 9},
    {SDLK_KP_MULTIPLY, VirtualKey::kMultiply},
    {SDLK_KP_PLUS, VirtualKey::kAdd},
    {SDLK_KP_MINUS, VirtualKey::kSubtract},
    {SDLK_KP_PERIOD, VirtualKey::kDecimal},
    {SDLK_KP_DIVIDE, VirtualKey::kDivide},
    {SDLK_NUMLOCKCLEAR, VirtualKey::kNumLock},
    {SDLK_SCROLLLOCK, VirtualKey::kScrollLock},
    {SDLK_SEMICOLON, VirtualKey::kSemicolon},
    {SDLK_EQUALS, VirtualKey::kEquals},
    {SDLK_COMMA, VirtualKey::kComma},
    {SDLK_MINUS, VirtualKey::kMinus},
    {SDLK_PERIOD, VirtualKey::kPeriod},
    {SDLK_SLASH, VirtualKey::kSlash},
    {SDLK_BACKQUOTE, VirtualKey::kBackquote},
    {SDLK_LEFTBRACKET, VirtualKey::kLeftBracket},
    {SDLK_BACKSLASH, VirtualKey::kBackslash},
    {SDLK_RIGHTBRACKET, VirtualKey::kRightBracket},
    {SDLK_QUOTE, VirtualKey::kQuote},
};

// Keys whose code depends on the keyboard layout (letters of other alphabets, punctuation that
// moved) fall back to the key's place on a US board.
struct ScancodeEntry {
    SDL_Scancode mScancode;
    uint8_t mVirtualKey;
};

// VirtualKeyOf reaches this table after the key code has matched nothing. A layout that types '#'
// on the extra key beside Enter has no entry for it in kKeys, so the key's place makes it
// kBackslash.
constexpr ScancodeEntry kScancodes[] = {
    {SDL_SCANCODE_SEMICOLON, VirtualKey::kSemicolon}, {SDL_SCANCODE_EQUALS, VirtualKey::kEquals},
    {SDL_SCANCODE_COMMA, VirtualKey::kComma},         {SDL_SCANCODE_MINUS, VirtualKey::kMinus},
    {SDL_SCANCODE_PERIOD, VirtualKey::kPeriod},       {SDL_SCANCODE_SLASH, VirtualKey::kSlash},
    {SDL_SCANCODE_GRAVE, VirtualKey::kBackquote},     {SDL_SCANCODE_LEFTBRACKET, VirtualKey::kLeftBracket},
    {SDL_SCANCODE_BACKSLASH, VirtualKey::kBackslash}, {SDL_SCANCODE_RIGHTBRACKET, VirtualKey::kRightBracket},
    {SDL_SCANCODE_APOSTROPHE, VirtualKey::kQuote},    {SDL_SCANCODE_NONUSBACKSLASH, VirtualKey::kExtraBackslash},
    {SDL_SCANCODE_NONUSHASH, VirtualKey::kBackslash},
};

// True for keys that carry the extended flag in the key parameter. It tells apart keys that share
// a virtual key: keypad Enter from Enter, right Ctrl from left Ctrl, right Alt from left Alt. The
// two Shift keys are both false here, so only their scancodes differ.
bool IsExtended(SDL_Keycode theKey)
{
    switch (theKey) {
    case SDLK_KP_ENTER:
    case SDLK_RCTRL:
    case SDLK_RALT:
    case SDLK_INSERT:
    case SDLK_DELETE:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_KP_DIVIDE:
    case SDLK_NUMLOCKCLEAR:
        return true;
    default:
        return false;
    }
}

// Rounds down, where C++ division rounds toward zero. For -1 / 2 the quotient is 0 with remainder
// -1; the signs differ, so the result becomes -1. An exact division such as -4 / 2 stays -2. The
// divisor must not be zero.
int32_t FloorDivide(int32_t theValue, int32_t theDivisor)
{
    int32_t aQuotient = theValue / theDivisor;
    if ((theValue % theDivisor != 0) && ((theValue < 0) != (theDivisor < 0)))
        --aQuotient;
    return aQuotient;
}

WindowMessage MakeWindowMessage(uint32_t theId, uint64_t theWParam, int64_t theLParam)
{
    WindowMessage aMessage;
    aMessage.mMessage = theId;
    aMessage.mWParam = theWParam;
    aMessage.mLParam = theLParam;
    // The time is taken when the event is translated, not from the SDL event's own timestamp.
    aMessage.mTime = GetClock().Milliseconds();
    return aMessage;
}

} // namespace

// Takes off the letterbox offset, then divides by the scale. With offset 10 and scale 2, window x
// 15 gives 5 / 2 = 2, and x 9 gives -1. Plain division would put x 9 on frame pixel 0, as if it
// were inside. Nothing is clamped, so callers may get positions outside the frame. A scale of zero
// or less counts as 1, which avoids a division by zero.
int32_t FrameMapping::FrameX(int32_t theWindowX) const
{
    return FloorDivide(theWindowX - mOffsetX, mScale > 0 ? mScale : 1);
}

int32_t FrameMapping::FrameY(int32_t theWindowY) const
{
    return FloorDivide(theWindowY - mOffsetY, mScale > 0 ? mScale : 1);
}

// Tries what the key types first, then where it sits on the board, and returns 0 when neither is
// known. On a French layout the first digit key has the code of '&', which matches nothing by key
// code, so its scancode makes it '1'.
uint8_t SdlEventTranslator::VirtualKeyOf(SDL_Keycode theKey, SDL_Scancode theScancode)
{
    if (theKey >= SDLK_a && theKey <= SDLK_z)
        return static_cast<uint8_t>('A' + (theKey - SDLK_a));
    if (theKey >= SDLK_0 && theKey <= SDLK_9)
        return static_cast<uint8_t>('0' + (theKey - SDLK_0));
    if (theKey >= SDLK_F1 && theKey <= SDLK_F12)
        return static_cast<uint8_t>(VirtualKey::kF1 + (theKey - SDLK_F1));
    // SDL's codes for F13 to F24 don't follow on from F12, so they need a range of their own; kF1
    // + 12 is F13.
    if (theKey >= SDLK_F13 && theKey <= SDLK_F24)
        return static_cast<uint8_t>(VirtualKey::kF1 + 12 + (theKey - SDLK_F13));
    for (const KeyEntry& anEntry : kKeys) {
        if (anEntry.mKey == theKey)
            return anEntry.mVirtualKey;
    }
    if (theScancode >= SDL_SCANCODE_A && theScancode <= SDL_SCANCODE_Z)
        return static_cast<uint8_t>('A' + (theScancode - SDL_SCANCODE_A));
    if (theScancode >= SDL_SCANCODE_1 && theScancode <= SDL_SCANCODE_9)
        return static_cast<uint8_t>('1' + (theScancode - SDL_SCANCODE_1));
    // In SDL's scancodes 0 comes after 9, not before 1, so it can't join the range above.
    if (theScancode == SDL_SCANCODE_0)
        return '0';
    for (const ScancodeEntry& anEntry : kScancodes) {
        if (anEntry.mScancode == theScancode)
            return anEntry.mVirtualKey;
    }
    return 0;
}

// Turns AND/XOR cursor masks into SDL's data/mask pair, eight pixels per byte. Each of the four
// arrays must hold 128 bytes, enough for 32 by 32 pixels at one bit each.
void SdlEventTranslator::CursorMasks(const MonochromeCursor& theCursor, uint8_t* theData, uint8_t* theMask)
{
    // SDL: data 1 mask 1 black, data 0 mask 1 white, data 0 mask 0 clear, data 1 mask 0 inverted.
    for (int32_t i = 0; i < 128; ++i) {
        uint8_t anAnd = theCursor.mAndMask[i];
        uint8_t anXor = theCursor.mXorMask[i];
        // Per pixel, AND 0 XOR 0 gives mask 1 data 1 (black), 0 and 1 give mask 1 data 0 (white),
        // 1 and 0 give mask 0 data 0 (clear), 1 and 1 give mask 0 data 1 (inverted). The operators
        // widen to int, so the casts cut the result back to eight bits.
        theMask[i] = static_cast<uint8_t>(~anAnd);
        theData[i] = static_cast<uint8_t>(~(anAnd ^ anXor));
    }
}

// Joins the held buttons with Shift and Ctrl as TranslateKey last stored them, since SDL's mouse
// events carry no modifier state.
uint32_t SdlEventTranslator::ButtonFlags() const
{
    uint32_t aFlags = mButtons;
    if ((mMods & KMOD_SHIFT) != 0)
        aFlags |= ButtonFlag::kShift;
    if ((mMods & KMOD_CTRL) != 0)
        aFlags |= ButtonFlag::kControl;
    return aFlags;
}

// Appends the messages for one event to theOut without clearing it; an event may add none, one or
// several. Events must come in the order SDL gave them, because modifiers, held buttons and the
// pointer position carry over from one to the next.
void SdlEventTranslator::Translate(const SDL_Event& theEvent, std::vector<WindowMessage>* theOut)
{
    switch (theEvent.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(theEvent.key, theOut);
        break;
    case SDL_TEXTINPUT:
        TranslateText(theEvent.text.text, theOut);
        break;
    case SDL_MOUSEMOTION:
        // The position is kept because wheel messages report it later.
        mPointerX = mMapping.FrameX(theEvent.motion.x);
        mPointerY = mMapping.FrameY(theEvent.motion.y);
        theOut->push_back(MakeWindowMessage(MessageId::kMouseMove, ButtonFlags(), PointParam(mPointerX, mPointerY)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(theEvent.button, theOut);
        break;
    case SDL_MOUSEWHEEL: {
        int32_t aSteps = theEvent.wheel.y;
        // A flipped wheel reports its steps with the sign reversed, so negating restores the usual
        // direction: -2 becomes 2, sent as 2 * kWheelStep. A purely horizontal turn has y 0 and
        // sends nothing.
        if (theEvent.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            aSteps = -aSteps;
        if (aSteps != 0)
            theOut->push_back(MakeWindowMessage(MessageId::kMouseWheel, WheelParam(aSteps * kWheelStep, ButtonFlags()),
                                                PointParam(mPointerX, mPointerY)));
        break;
    }
    case SDL_WINDOWEVENT:
        TranslateWindow(theEvent.window, theOut);
        break;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        // A signal (SIGTERM, Ctrl+C) or the system ending the program: the session ends.
        theOut->push_back(MakeWindowMessage(MessageId::kEndSession, 1, 0));
        break;
    default:
        break;
    }
}

void SdlEventTranslator::TranslateKey(const SDL_KeyboardEvent& theKey, std::vector<WindowMessage>* theOut)
{
    // Stored before the early return below, so that even an unknown key updates the modifiers used
    // by later text and mouse events.
    mMods = theKey.keysym.mod;
    const bool aDown = theKey.type == SDL_KEYDOWN;
    const uint8_t aVirtualKey = VirtualKeyOf(theKey.keysym.sym, theKey.keysym.scancode);
    if (aVirtualKey == 0)
        return;
    const bool anAlt = (mMods & KMOD_ALT) != 0;
    const bool aCtrl = (mMods & KMOD_CTRL) != 0;
    // Ctrl+Alt is left out because many layouts use it as AltGr for typing. Alt itself is tested
    // by key as well, since on its release SDL has already dropped it from the modifiers. Alt+F4
    // is a system key, Ctrl+Alt+Q an ordinary one, and F10 a system key whatever is held.
    const bool aSystem =
        (anAlt && !aCtrl) || aVirtualKey == VirtualKey::kF10 || (aVirtualKey == VirtualKey::kAlt && !aCtrl);
    uint32_t anId = aDown ? (aSystem ? MessageId::kSysKeyDown : MessageId::kKeyDown)
                          : (aSystem ? MessageId::kSysKeyUp : MessageId::kKeyUp);
    // The last two flags say whether the key was down before and whether it is going up: first
    // press false, false; repeat true, false; release true, true.
    theOut->push_back(MakeWindowMessage(anId, aVirtualKey,
                                        KeyParam(static_cast<uint32_t>(theKey.keysym.scancode),
                                                 IsExtended(theKey.keysym.sym), !aDown || theKey.repeat != 0, !aDown)));
    // Releases type nothing. Alt stops here even together with Ctrl, so an AltGr letter doesn't
    // also make a control character; its text comes through TranslateText. Repeats go on, so a
    // held Backspace keeps sending its character.
    if (!aDown || anAlt)
        return;

    // -1 means no character, as for Ctrl+Tab and Ctrl+Esc. A character made here follows its
    // key-down message in theOut.
    int32_t aChar = -1;
    switch (aVirtualKey) {
    case VirtualKey::kReturn:
        aChar = aCtrl ? 10 : 13;
        break;
    case VirtualKey::kBack:
        aChar = aCtrl ? 127 : 8;
        break;
    case VirtualKey::kTab:
        aChar = aCtrl ? -1 : 9;
        break;
    case VirtualKey::kEscape:
        aChar = aCtrl ? -1 : 27;
        break;
    default:
        // Ctrl+C gives 'C' - 'A' + 1 = 3.
        if (aCtrl && aVirtualKey >= 'A' && aVirtualKey <= 'Z')
            aChar = aVirtualKey - 'A' + 1;
        break;
    }
    if (aChar >= 0)
        theOut->push_back(MakeWindowMessage(MessageId::kChar, static_cast<uint64_t>(aChar), 1));
}

// Sends one message per code page byte, using the modifiers of the last key event to choose
// between plain and system characters.
void SdlEventTranslator::TranslateText(const char* theText, std::vector<WindowMessage>* theOut)
{
    const bool anAlt = (mMods & KMOD_ALT) != 0;
    const bool aCtrl = (mMods & KMOD_CTRL) != 0;
    if (aCtrl && !anAlt)
        return; // Ctrl+key types nothing but the control characters made in TranslateKey
    const uint32_t anId = anAlt && !aCtrl ? MessageId::kSysChar : MessageId::kChar;
    // The length is capped at the size of SDL's text array, so reading stops there even without a
    // terminator.
    size_t aLength = ::strnlen(theText, sizeof(SDL_TextInputEvent::text));
    for (char aChar : Utf8ToCp1252(std::string(theText, aLength))) {
        // Where char is signed, a byte such as 0xE9 would be negative, fall below 0x20 and be
        // dropped as a control character; the unsigned type keeps accented letters.
        uint8_t aByte = static_cast<uint8_t>(aChar);
        if (aByte < 0x20 || aByte == 0x7F)
            continue; // control characters come from key presses only
        theOut->push_back(MakeWindowMessage(anId, aByte, 1));
    }
}

void SdlEventTranslator::TranslateButton(const SDL_MouseButtonEvent& theButton, std::vector<WindowMessage>* theOut)
{
    const bool aDown = theButton.type == SDL_MOUSEBUTTONDOWN;
    // Clicks 1, 2, 3, 4 give press, double, press, double. A release is never a double, whatever
    // its count.
    const bool aDouble = aDown && theButton.clicks >= 2 && theButton.clicks % 2 == 0;
    uint32_t aFlag = 0;
    uint32_t anId = 0;
    switch (theButton.button) {
    case SDL_BUTTON_LEFT:
        aFlag = ButtonFlag::kLeft;
        anId = !aDown    ? MessageId::kLeftButtonUp
               : aDouble ? MessageId::kLeftButtonDoubleClick
                         : MessageId::kLeftButtonDown;
        break;
    case SDL_BUTTON_RIGHT:
        aFlag = ButtonFlag::kRight;
        anId = !aDown    ? MessageId::kRightButtonUp
               : aDouble ? MessageId::kRightButtonDoubleClick
                         : MessageId::kRightButtonDown;
        break;
    case SDL_BUTTON_MIDDLE:
        aFlag = ButtonFlag::kMiddle;
        // An id of 0 sends no message, but the held buttons and pointer position below are still
        // updated.
        anId = !aDown ? MessageId::kMiddleButtonUp : aDouble ? 0 : MessageId::kMiddleButtonDown;
        break;
    default:
        return; // extra buttons mean nothing to the program
    }
    // Done before ButtonFlags is called, so a press message includes its own button and a release
    // message doesn't. Releasing right while left is held reports just the left flag.
    if (aDown)
        mButtons |= aFlag;
    else
        mButtons &= ~aFlag;
    mPointerX = mMapping.FrameX(theButton.x);
    mPointerY = mMapping.FrameY(theButton.y);
    if (anId != 0)
        theOut->push_back(MakeWindowMessage(anId, ButtonFlags(), PointParam(mPointerX, mPointerY)));
}

// Turns window state changes into messages. Events not listed, such as a plain resize, send
// nothing.
void SdlEventTranslator::TranslateWindow(const SDL_WindowEvent& theWindow, std::vector<WindowMessage>* theOut)
{
    switch (theWindow.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        theOut->push_back(MakeWindowMessage(MessageId::kPaint, 0, 0));
        break;
    case SDL_WINDOWEVENT_MOVED:
        // This is the window's place on the desktop, so it doesn't go through the frame mapping.
        theOut->push_back(MakeWindowMessage(MessageId::kMove, 0, PointParam(theWindow.data1, theWindow.data2)));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        theOut->push_back(MakeWindowMessage(MessageId::kSize, kSizeMinimized, 0));
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Reports the frame's size rather than the window's, in keeping with the frame pixels used
        // for the mouse.
        theOut->push_back(MakeWindowMessage(MessageId::kSize, kSizeRestored,
                                            PointParam(mMapping.mFrameWidth, mMapping.mFrameHeight)));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        theOut->push_back(MakeWindowMessage(MessageId::kActivateApp, 1, 0));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        mButtons = 0; // releases happen elsewhere now; the program lets its buttons go itself
        theOut->push_back(MakeWindowMessage(MessageId::kActivateApp, 0, 0));
        break;
    case SDL_WINDOWEVENT_ENTER:
        // Entering and leaving send no message; they just record whether the pointer is over the
        // window.
        mPointerInWindow = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        mPointerInWindow = false;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        theOut->push_back(MakeWindowMessage(MessageId::kClose, 0, 0));
        break;
    default:
        break;
    }
}

} // namespace Platform
