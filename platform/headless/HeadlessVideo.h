// The headless window system and display: no screen, a scripted message queue on the installed
// clock, and the presented frames kept (and written to PNG on request) as evidence.
#pragma once

#include "platform/Display.h"
#include "platform/Window.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// A frame as it was shown: opaque 0xFFRRGGBB pixels, rows top-down without padding.
struct PresentedFrame {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::vector<uint32_t> mPixels;
    uint64_t mNumber = 0; // 1 for the first frame shown
    uint32_t At(int32_t theX, int32_t theY) const { return mPixels[static_cast<size_t>(theY) * mWidth + theX]; }
};

// Writes 0xAARRGGBB pixels as an RGBA PNG through libpng, whole or not at all. False with a reason.
bool WriteArgbPng(const std::string& thePath, int32_t theWidth, int32_t theHeight, const uint32_t* thePixels,
                  std::string* theError = nullptr);

// The frame of a surface as opaque 0xFFRRGGBB pixels (the low bits of short channels zero).
PresentedFrame FrameOfSurface(const Surface& theSurface);

// A display without a screen: a fixed desktop (1280 x 1024 at 32 bits, 60 Hz, changeable for
// tests), keeping a copy of the last frame shown.
class HeadlessDisplay : public Display {
public:
    HeadlessDisplay();
    ~HeadlessDisplay() override;

    const char* Name() const override { return "headless"; }
    DisplayMode Desktop() const override;

    void SetDesktop(const DisplayMode& theMode);
    // The next OpenScreen answers theResult without making anything (once).
    void FailNextOpen(SurfaceResult theResult);
    // Every presented frame also goes to theFolder as frame-000001.png, ... ("" stops it).
    void SetFrameFolder(const std::string& theFolder);

    PresentedFrame LastFrame() const;
    bool WriteLastFramePng(const std::string& thePath, std::string* theError = nullptr) const;

protected:
    bool ShowFrame(const Surface& theFrame) override;
    bool FinishFrame() override;
    SurfaceResult CheckRequest(const ScreenRequest& theRequest) override;

private:
    mutable std::mutex mMutex;
    DisplayMode mDesktop;
    SurfaceResult mFailNext = SurfaceResult::Ok;
    std::string mFrameFolder;
    std::vector<uint8_t> mLastRaw; // the last frame as shown, rows without padding
    PixelFormat mLastFormat;
    int32_t mLastWidth = 0;
    int32_t mLastHeight = 0;
    uint64_t mLastNumber = 0;
};

// The window system without windows. Messages come from a script: each is queued by PumpEvents
// once the installed clock reaches its time (in the order scripted; equal times keep their order).
// Mouse messages also move the published pointer. The desktop is 1280 x 1024 unless the display is
// given another (its work area lacks a 40-pixel panel at the bottom); a window is scaled by the
// same rule as a real one (WindowScaleFor), which gives 1 on that desktop; the clipboard lives
// in memory.
class HeadlessWindowSystem : public WindowSystem {
public:
    HeadlessWindowSystem();

    const char* Name() const override { return "headless"; }
    bool Initialize(std::string* theError) override;
    Display& GetDisplay() override { return mDisplay; }
    HeadlessDisplay& GetHeadlessDisplay() { return mDisplay; }
    DesktopRect DesktopBounds() override;
    DesktopRect WorkArea() override;
    int32_t WindowScale(int32_t theFrameWidth, int32_t theFrameHeight) override;
    void OuterWindowSize(int32_t theFrameWidth, int32_t theFrameHeight, int32_t* theWidth, int32_t* theHeight) override;

    bool OpenWindow(const WindowRequest& theRequest, SurfaceResult* theResult, std::string* theError) override;
    void CloseWindow() override;
    bool IsWindowOpen() const override { return mOpen; }
    void Show(ShowMode theMode) override;
    void BringToFront() override;
    void SetTitle(const std::string& theTitle) override;
    WindowPlacement Placement() override;

    void PumpEvents() override;
    void CaptureMouse(bool theCapture) override { mCaptured = theCapture; }

    CursorId CreateSystemCursor(SystemCursor theKind) override;
    CursorId CreateMonochromeCursor(const MonochromeCursor& theCursor) override;
    void SetCursor(CursorId theCursor) override { mCursor = theCursor; }
    void SetIcon(const uint32_t* thePixels, int32_t theWidth, int32_t theHeight) override;
    void SetClipboardText(const std::string& theText) override;
    std::string ClipboardText() override { return mClipboard; }

    // The script. theTime is a clock reading (Milliseconds()); a time already past is due at once.
    // Times are compared by signed difference, so a script may run across the clock's wrap (but
    // must not reach more than 24 days ahead).
    void Script(uint32_t theTime, const WindowMessage& theMessage);
    // theDelay ms after the last scripted entry (or after now when the script is empty).
    void ScriptAfter(uint32_t theDelay, const WindowMessage& theMessage);
    size_t ScriptedMessages() const { return mScript.size(); }
    // Sets the pointer as a real one would be seen; mouse messages do it by themselves.
    void SetPointer(int32_t theX, int32_t theY, bool theInside) { PublishPointer(theX, theY, theInside); }
    // Fail the next OpenWindow of full screen with ExclusiveRefused (once).
    void RefuseNextFullScreen() { mRefuseFullScreen = true; }

    // What the program did to the window, for tests.
    const WindowRequest& LastRequest() const { return mRequest; }
    bool IsVisible() const { return mVisible; }
    bool IsMinimized() const { return mMinimized; }
    void SetMinimized(bool theMinimized) { mMinimized = theMinimized; }
    bool IsCaptured() const { return mCaptured; }
    CursorId CurrentCursor() const { return mCursor; }
    const std::vector<MonochromeCursor>& MonochromeCursors() const { return mMonochrome; }
    int32_t IconWidth() const { return mIconWidth; }
    int32_t IconHeight() const { return mIconHeight; }
    const std::vector<uint32_t>& IconPixels() const { return mIconPixels; }
    int32_t FrontRequests() const { return mFrontRequests; }

private:
    struct Entry {
        uint32_t mDue; // clock reading; entries are kept in order of it
        WindowMessage mMessage;
    };

    HeadlessDisplay mDisplay;
    std::deque<Entry> mScript;
    WindowRequest mRequest;
    bool mOpen = false;
    bool mVisible = false;
    bool mMinimized = false;
    bool mCaptured = false;
    bool mRefuseFullScreen = false;
    int32_t mX = 0;
    int32_t mY = 0;
    CursorId mCursor = kNoCursor;
    CursorId mNextCursor = 1;
    std::vector<MonochromeCursor> mMonochrome;
    int32_t mIconWidth = 0;
    int32_t mIconHeight = 0;
    std::vector<uint32_t> mIconPixels;
    int32_t mFrontRequests = 0;
    std::string mClipboard;
};

} // namespace Platform
