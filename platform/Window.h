// The window system: the main window, its messages, the pointer, cursors, icon and clipboard.
#pragma once

#include "platform/Display.h"
#include "platform/WindowMessages.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// A rectangle of the desktop in desktop pixels: left and top included, right and bottom excluded.
struct DesktopRect {
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
    int32_t Width() const { return mRight - mLeft; }
    int32_t Height() const { return mBottom - mTop; }
    bool operator==(const DesktopRect& theOther) const = default;
};

// How the main window is to be made. The frame is what the program draws (640 x 480); the window
// shows it scaled by a whole number (nearest neighbour). Windowed: a fixed-size window with a
// caption, a close and a minimise button; mX, mY place its outer top-left corner on the desktop
// (kCentred: the window system's own choice). Full screen: the whole desktop at the desktop's
// own mode, the frame scaled and letterboxed; the monitor's mode never changes.
struct WindowRequest {
    static constexpr int32_t kCentred = INT32_MIN;
    std::string mTitle; // 8-bit text (code page 1252)
    int32_t mFrameWidth = 640;
    int32_t mFrameHeight = 480;
    bool mFullScreen = false;
    int32_t mX = kCentred;
    int32_t mY = kCentred;
    bool mVisible = false; // false: made hidden, shown later with Show
};

// Where the window is, as the framework's placement memory wants it.
struct WindowPlacement {
    bool mMinimized = false;
    bool mVisible = false;
    int32_t mX = 0; // outer top-left corner while not minimised
    int32_t mY = 0;
};

// The pointer as the main thread last saw it, in frame pixels relative to the frame's top-left
// corner (negative or beyond the frame when outside it). Readable from any thread.
struct PointerState {
    int32_t mX = 0;
    int32_t mY = 0;
    bool mInside = false; // over the frame of the main window, and the window is not hidden
};

enum class ShowMode : uint8_t { Normal, Hidden, NoActivate };

// Cursors: a few of the system's own, or 32 x 32 two-colour ones made from masks.
enum class SystemCursor : uint8_t { Arrow, IBeam, No, Hand, Wait };
using CursorId = int32_t;
inline constexpr CursorId kNoCursor = 0; // SetCursor(kNoCursor) hides the pointer

// A 32 x 32 two-colour cursor in the masks the framework keeps: 4 bytes a row, bit 7 of each byte
// the leftmost of its 8 pixels. Per pixel: and 1, xor 0 transparent; and 0, xor 0 black; and 0,
// xor 1 white; and 1, xor 1 the inverse of what lies below (where the system can; else black).
struct MonochromeCursor {
    uint8_t mAndMask[128] = {};
    uint8_t mXorMask[128] = {};
    int32_t mHotX = 0;
    int32_t mHotY = 0;
};

// Keeps a 10 ms (or any period) timer message coming. Timer messages coalesce: however long the
// program did not look, one message is due at a time (as a real window system's timer does).
class FrameTimer {
public:
    void Start(uint32_t theId, uint32_t thePeriod, uint32_t theNow);
    void Stop();
    bool IsRunning() const { return mRunning; }
    // True (and the timer re-armed from theNow) when a timer message is due at theNow.
    bool Due(uint32_t theNow);
    uint32_t Id() const { return mId; }

private:
    bool mRunning = false;
    uint32_t mId = 0;
    uint32_t mPeriod = 10;
    uint32_t mLast = 0;
};

// The window system. All methods (PostMessage and PollMessage included) are for the main thread,
// except Pointer(), which any thread may call, and the display's own thread-safe methods. The
// program pumps once per turn of its loop: PumpEvents, then PollMessage until it answers false.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual const char* Name() const = 0;
    // Starts the system; false with a reason when it cannot run (no X display, ...).
    virtual bool Initialize(std::string* theError) = 0;

    virtual Display& GetDisplay() = 0;
    virtual DesktopRect DesktopBounds() = 0;
    virtual DesktopRect WorkArea() = 0; // the desktop without panels and docks

    // The whole-number scale a window for a frame of this size gets, and the outer size of that
    // window (scaled frame plus the decorations) in desktop pixels.
    virtual int32_t WindowScale(int32_t theFrameWidth, int32_t theFrameHeight) = 0;
    virtual void OuterWindowSize(int32_t theFrameWidth, int32_t theFrameHeight, int32_t* theWidth,
                                 int32_t* theHeight) = 0;

    // Makes the main window, or remakes it for a new request (a mode switch). False with a reason
    // when it cannot be had; ExclusiveRefused in theResult when full screen was refused.
    virtual bool OpenWindow(const WindowRequest& theRequest, SurfaceResult* theResult, std::string* theError) = 0;
    virtual void CloseWindow() = 0;
    virtual bool IsWindowOpen() const = 0;
    virtual void Show(ShowMode theMode) = 0;
    virtual void BringToFront() = 0; // restores a minimised window, then raises and focuses it
    virtual void SetTitle(const std::string& theTitle) = 0;
    virtual WindowPlacement Placement() = 0;

    // Takes the system's pending events, turns them into messages and queues them; adds a timer
    // message when the frame timer is due; shows the primary surface when it changed.
    virtual void PumpEvents() = 0;
    // Takes the next queued message. False when none is queued.
    bool PollMessage(WindowMessage* theMessage);
    // Appends a message to the queue (the single-instance notify, tests).
    void PostMessage(const WindowMessage& theMessage);
    size_t QueuedMessages() const { return mQueue.size(); }

    // The frame timer: a kTimer message with wParam theId about every thePeriod ms of the clock.
    void StartFrameTimer(uint32_t theId, uint32_t thePeriod);
    void StopFrameTimer();

    PointerState Pointer() const;
    // Keeps pointer messages coming while a button is held outside the window.
    virtual void CaptureMouse(bool theCapture) = 0;

    // Cursors. Ids stay valid for the life of the window system; SetCursor(kNoCursor) hides the
    // pointer. An unknown id shows the arrow.
    virtual CursorId CreateSystemCursor(SystemCursor theKind) = 0;
    virtual CursorId CreateMonochromeCursor(const MonochromeCursor& theCursor) = 0;
    virtual void SetCursor(CursorId theCursor) = 0;

    // The window's icon from 0xAARRGGBB pixels, rows top-down without padding.
    virtual void SetIcon(const uint32_t* thePixels, int32_t theWidth, int32_t theHeight) = 0;

    // The clipboard's text as the program has it: 8-bit (code page 1252), up to the first zero.
    virtual void SetClipboardText(const std::string& theText) = 0;
    virtual std::string ClipboardText() = 0;

protected:
    // Back ends publish the pointer here (main thread) for Pointer() to read from any thread.
    void PublishPointer(int32_t theX, int32_t theY, bool theInside);
    // Queues the timer message when due; back ends call it from PumpEvents.
    void PumpTimer();

    std::deque<WindowMessage> mQueue;
    FrameTimer mFrameTimer;

private:
    std::atomic<int64_t> mPointer{0}; // x low 32 bits, y high 31 bits, inside in bit 63
};

// The window system in use (a program-wide headless one unless another is installed). The caller
// of Install keeps the installed object alive while it is installed.
WindowSystem& GetWindowSystem();
WindowSystem* InstallWindowSystem(WindowSystem* theSystem);

// Back ends by name: the platform library lists "headless"; the SDL2 library adds "sdl2" ahead of
// it (RegisterSdlBackEnds). theName empty: the first listed. Unknown: nullptr, reason in theError.
using WindowSystemFactory = std::unique_ptr<WindowSystem> (*)();
void AddWindowSystemBackEnd(const std::string& theName, WindowSystemFactory theCreate, bool theFirst);
std::unique_ptr<WindowSystem> CreateWindowSystem(const std::string& theName, std::string* theError = nullptr);
std::vector<std::string> WindowSystemBackEndNames();

// The largest whole scale at which a frame fits theArea (at least 1), and the rectangle of the
// scaled frame centred in theArea (letterboxing). Shared by the back ends and their tests.
int32_t FitScale(int32_t theFrameWidth, int32_t theFrameHeight, int32_t theAreaWidth, int32_t theAreaHeight);
DesktopRect CentredFrame(int32_t theFrameWidth, int32_t theFrameHeight, int32_t theScale, int32_t theAreaWidth,
                         int32_t theAreaHeight);
// The scale a window opens at: the largest whole scale at which the frame, with theDecorWidth and
// theDecorHeight of borders and caption around it, still fits theWorkArea (at least 1). So a
// 640 x 480 frame gets 2 on a 1920 x 1080 desktop and 1 on a 1280 x 1024 one, whose whole width a
// doubled frame would take without its borders.
int32_t WindowScaleFor(int32_t theFrameWidth, int32_t theFrameHeight, const DesktopRect& theWorkArea,
                       int32_t theDecorWidth, int32_t theDecorHeight);

} // namespace Platform
