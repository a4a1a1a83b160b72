// Window messages as the framework sees them: numeric ids, virtual-key codes and parameter packing.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Message ids. The values are the ones the framework's window procedure and its demo files were
// written against, so they are fixed; the names are ours.
namespace MessageId {
inline constexpr uint32_t kDestroy = 0x0002;
inline constexpr uint32_t kMove = 0x0003;        // lParam: client origin x, y (desktop pixels)
inline constexpr uint32_t kSize = 0x0005;        // wParam: SizeKind; lParam: frame width, height
inline constexpr uint32_t kPaint = 0x000F;       // the window's contents must be shown again
inline constexpr uint32_t kClose = 0x0010;       // the user asked to close the window
inline constexpr uint32_t kEndSession = 0x0016;  // the session ends (SIGTERM, log-off); wParam 1
inline constexpr uint32_t kActivateApp = 0x001C; // wParam 1: the program got the focus, 0: lost it
inline constexpr uint32_t kKeyDown = 0x0100;     // wParam: virtual key; lParam: KeyParam
inline constexpr uint32_t kKeyUp = 0x0101;
inline constexpr uint32_t kChar = 0x0102;       // wParam: 8-bit character (code page 1252)
inline constexpr uint32_t kSysKeyDown = 0x0104; // key with Alt held (not Ctrl), F10, Alt itself
inline constexpr uint32_t kSysKeyUp = 0x0105;
inline constexpr uint32_t kSysChar = 0x0106;   // character typed with Alt held
inline constexpr uint32_t kTimer = 0x0113;     // wParam: timer id
inline constexpr uint32_t kMouseMove = 0x0200; // wParam: ButtonFlag bits; lParam: PointParam
inline constexpr uint32_t kLeftButtonDown = 0x0201;
inline constexpr uint32_t kLeftButtonUp = 0x0202;
inline constexpr uint32_t kLeftButtonDoubleClick = 0x0203;
inline constexpr uint32_t kRightButtonDown = 0x0204;
inline constexpr uint32_t kRightButtonUp = 0x0205;
inline constexpr uint32_t kRightButtonDoubleClick = 0x0206;
inline constexpr uint32_t kMiddleButtonDown = 0x0207;
inline constexpr uint32_t kMiddleButtonUp = 0x0208;
inline constexpr uint32_t kMiddleButtonDoubleClick = 0x0209; // never sent: the framework drops it
inline constexpr uint32_t kMouseWheel = 0x020A;              // wParam: WheelParam; lParam: PointParam (frame)
// Ids handed out by RegisterMessageId lie in [kFirstRegistered, kLastRegistered].
inline constexpr uint32_t kFirstRegistered = 0xC000;
inline constexpr uint32_t kLastRegistered = 0xFFFF;
} // namespace MessageId

// The mouse messages the framework takes in: the move and the button messages. The middle double
// click is not among them (the framework drops it); the wheel is handled on its own.
constexpr bool IsMouseMessage(uint32_t theMessage)
{
    switch (theMessage) {
    case MessageId::kMouseMove:
    case MessageId::kLeftButtonDown:
    case MessageId::kLeftButtonUp:
    case MessageId::kLeftButtonDoubleClick:
    case MessageId::kRightButtonDown:
    case MessageId::kRightButtonUp:
    case MessageId::kRightButtonDoubleClick:
    case MessageId::kMiddleButtonDown:
    case MessageId::kMiddleButtonUp:
        return true;
    default:
        return false;
    }
}

// A button goes down with a press or a double click, up with a release.
constexpr bool IsButtonPress(uint32_t theMessage)
{
    return theMessage == MessageId::kLeftButtonDown || theMessage == MessageId::kLeftButtonDoubleClick ||
           theMessage == MessageId::kRightButtonDown || theMessage == MessageId::kRightButtonDoubleClick ||
           theMessage == MessageId::kMiddleButtonDown;
}
constexpr bool IsButtonRelease(uint32_t theMessage)
{
    return theMessage == MessageId::kLeftButtonUp || theMessage == MessageId::kRightButtonUp ||
           theMessage == MessageId::kMiddleButtonUp;
}

// The click code of a button message, as widgets and demo files take it: left 1, left double 2,
// right -1, right double -2, middle 3; 0 for anything else (a plain move).
constexpr int ButtonCode(uint32_t theMessage)
{
    switch (theMessage) {
    case MessageId::kLeftButtonDown:
    case MessageId::kLeftButtonUp:
        return 1;
    case MessageId::kLeftButtonDoubleClick:
        return 2;
    case MessageId::kRightButtonDown:
    case MessageId::kRightButtonUp:
        return -1;
    case MessageId::kRightButtonDoubleClick:
        return -2;
    case MessageId::kMiddleButtonDown:
    case MessageId::kMiddleButtonUp:
        return 3;
    default:
        return 0;
    }
}

// wParam of kSize.
enum SizeKind : uint32_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };

// wParam bits of mouse messages: which buttons and modifier keys are held.
namespace ButtonFlag {
inline constexpr uint32_t kLeft = 0x0001;
inline constexpr uint32_t kRight = 0x0002;
inline constexpr uint32_t kShift = 0x0004;
inline constexpr uint32_t kControl = 0x0008;
inline constexpr uint32_t kMiddle = 0x0010;
} // namespace ButtonFlag

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
// Modifiers are reported by their generic codes only (Shift 16, Ctrl 17, Alt 18), never left/right.
namespace VirtualKey {
inline constexpr uint8_t kBack = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kReturn = 0x0D;
inline constexpr uint8_t kShift = 0x10;
inline constexpr uint8_t kControl = 0x11;
inline constexpr uint8_t kAlt = 0x12;
inline constexpr uint8_t kPause = 0x13;
inline constexpr uint8_t kCapsLock = 0x14;
inline constexpr uint8_t kEscape = 0x1B;
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kPageUp = 0x21;
inline constexpr uint8_t kPageDown = 0x22;
inline constexpr uint8_t kEnd = 0x23;
inline constexpr uint8_t kHome = 0x24;
inline constexpr uint8_t kLeft = 0x25;
inline constexpr uint8_t kUp = 0x26;
inline constexpr uint8_t kRight = 0x27;
inline constexpr uint8_t kDown = 0x28;
inline constexpr uint8_t kPrintScreen = 0x2C;
inline constexpr uint8_t kInsert = 0x2D;
inline constexpr uint8_t kDelete = 0x2E;
inline constexpr uint8_t kLeftWindows = 0x5B;
inline constexpr uint8_t kRightWindows = 0x5C;
inline constexpr uint8_t kApplications = 0x5D;
inline constexpr uint8_t kNumpad0 = 0x60; // .. kNumpad0 + 9
inline constexpr uint8_t kMultiply = 0x6A;
inline constexpr uint8_t kAdd = 0x6B;
inline constexpr uint8_t kSubtract = 0x6D;
inline constexpr uint8_t kDecimal = 0x6E;
inline constexpr uint8_t kDivide = 0x6F;
inline constexpr uint8_t kF1 = 0x70; // .. kF1 + 23 (F24)
inline constexpr uint8_t kF10 = 0x79;
inline constexpr uint8_t kNumLock = 0x90;
inline constexpr uint8_t kScrollLock = 0x91;
inline constexpr uint8_t kSemicolon = 0xBA; // the keys right of the letters, by US position
inline constexpr uint8_t kEquals = 0xBB;
inline constexpr uint8_t kComma = 0xBC;
inline constexpr uint8_t kMinus = 0xBD;
inline constexpr uint8_t kPeriod = 0xBE;
inline constexpr uint8_t kSlash = 0xBF;
inline constexpr uint8_t kBackquote = 0xC0;
inline constexpr uint8_t kLeftBracket = 0xDB;
inline constexpr uint8_t kBackslash = 0xDC;
inline constexpr uint8_t kRightBracket = 0xDD;
inline constexpr uint8_t kQuote = 0xDE;
inline constexpr uint8_t kExtraBackslash = 0xE2; // the key between left Shift and Z on ISO boards
} // namespace VirtualKey

// The two windows a message can belong to; the framework handles a close request of either.
inline constexpr uint32_t kMainWindow = 1;
inline constexpr uint32_t kInvisibleWindow = 2;

struct WindowMessage {
    uint32_t mWindow = kMainWindow;
    uint32_t mMessage = 0;
    uint64_t mWParam = 0;
    int64_t mLParam = 0;
    uint32_t mTime = 0; // the installed clock's milliseconds when the message was made

    bool operator==(const WindowMessage& theOther) const = default;
};

// lParam of mouse messages: x in the low 16 bits, y in the next 16, each a signed 16-bit value
// (frame pixels; negative or past the frame while the mouse is captured outside the window).
constexpr int64_t PointParam(int32_t theX, int32_t theY)
{
    return static_cast<int64_t>((static_cast<uint32_t>(static_cast<uint16_t>(theX))) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(theY)) << 16));
}
constexpr int32_t PointX(int64_t theLParam)
{
    return static_cast<int16_t>(static_cast<uint16_t>(theLParam & 0xFFFF));
}
constexpr int32_t PointY(int64_t theLParam)
{
    return static_cast<int16_t>(static_cast<uint16_t>((theLParam >> 16) & 0xFFFF));
}

// wParam of kMouseWheel: the signed delta (120 per notch, positive away from the user) in the high
// 16 bits of the low word pair, the ButtonFlag bits in the low 16.
constexpr uint64_t WheelParam(int32_t theDelta, uint32_t theButtonFlags)
{
    return (static_cast<uint64_t>(static_cast<uint16_t>(theDelta)) << 16) | (theButtonFlags & 0xFFFF);
}
constexpr int32_t WheelDelta(uint64_t theWParam)
{
    return static_cast<int16_t>(static_cast<uint16_t>((theWParam >> 16) & 0xFFFF));
}
inline constexpr int32_t kWheelStep = 120;

// lParam of key messages: repeat count 1 in bits 0-15, the scan code in bits 16-23, bit 24 for the
// keys of the extended block, bit 30 when the key was already down (auto-repeat), bit 31 on release.
constexpr int64_t KeyParam(uint32_t theScanCode, bool theExtended, bool theWasDown, bool theRelease)
{
    return static_cast<int64_t>(1u | ((theScanCode & 0xFFu) << 16) | (theExtended ? (1u << 24) : 0u) |
                                (theWasDown ? (1u << 30) : 0u) | (theRelease ? (1u << 31) : 0u));
}
constexpr bool KeyWasDown(int64_t theLParam)
{
    return (theLParam & (int64_t(1) << 30)) != 0;
}

// Builders for the common messages, for scripts and tests.
WindowMessage MakeMessage(uint32_t theMessage, uint64_t theWParam = 0, int64_t theLParam = 0,
                          uint32_t theWindow = kMainWindow);
WindowMessage MakeMouseMessage(uint32_t theMessage, int32_t theX, int32_t theY, uint32_t theButtonFlags = 0);
WindowMessage MakeKeyMessage(uint32_t theMessage, uint8_t theVirtualKey, bool theRepeat = false);
WindowMessage MakeCharMessage(uint8_t theChar, bool theSystem = false);
WindowMessage MakeWheelMessage(int32_t theDelta, int32_t theX, int32_t theY, uint32_t theButtonFlags = 0);

// An id in [kFirstRegistered, kLastRegistered] for a message name: the same name gets the same id
// for the life of the process (names compare exactly). Thread-safe.
uint32_t RegisterMessageId(const std::string& theName);

// "kLeftButtonDown" style name of an id, for logs and test messages; "0x1234" for others.
std::string MessageName(uint32_t theMessage);

} // namespace Platform
