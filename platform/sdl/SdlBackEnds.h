// The SDL2 back ends: a real window, its display, cursors, clipboard and message boxes.
#pragma once

#include "platform/Display.h"
#include "platform/Window.h"
#include "platform/sdl/SdlDevice3D.h"
#include "platform/sdl/SdlEventTranslator.h"

#include <SDL.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// Lists "sdl2" first among the window-system and message-box back ends. Message boxes owned by the
// main window sit on the window of the installed window system (InstallWindowSystem). The program calls it once
// at start-up, before it creates its services (a static library's self-registration would be
// dropped by the linker).
void RegisterSdlBackEnds();

// The class the desktop knows the program's windows by (X11's WM_CLASS, Wayland's app id), for
// the windows opened from now on: docks group a window with the menu entry of the same name.
// SDL_VIDEO_X11_WMCLASS or SDL_VIDEO_WAYLAND_WMCLASS set by the user stand.
void SetSdlWindowClass(const std::string& theClass);

// Why no display could be had, as far as the environment tells, and how to run without one; to
// be appended to an error text (starts with " (" or ".").
std::string NoDisplayAdvice();

class SdlWindowSystem;

// Shows the primary surface through an SDL renderer: the pixels are uploaded into a streaming
// texture and drawn scaled by a whole number, letterboxed in black. A renderer reset (the GPU's
// device lost) loses the screen: its surfaces answer SurfaceLost until the screen is reopened.
class SdlDisplay : public Display {
public:
    explicit SdlDisplay(SdlWindowSystem& theOwner) : mOwner(theOwner) { }
    ~SdlDisplay() override;
    const char* Name() const override { return "sdl2"; }
    DisplayMode Desktop() const override;
    void SetDesktop(const DisplayMode& theMode);
    // The window's renderer as a 3D device, once the window is open.
    Device3D* GetDevice3D(std::string* theReason) override;

protected:
    bool ShowFrame(const Surface& theFrame) override;
    bool ShowDeviceFrame(const Overlay& theOverlay) override;
    bool FinishFrame() override;

private:
    SdlWindowSystem& mOwner;
    mutable std::mutex mMutex;
    DisplayMode mDesktop;
};

class SdlWindowSystem : public WindowSystem {
public:
    SdlWindowSystem();
    ~SdlWindowSystem() override;

    const char* Name() const override { return "sdl2"; }
    bool Initialize(std::string* theError) override;
    Display& GetDisplay() override { return mDisplay; }
    DesktopRect DesktopBounds() override;
    DesktopRect WorkArea() override;
    int32_t WindowScale(int32_t theFrameWidth, int32_t theFrameHeight) override;
    void OuterWindowSize(int32_t theFrameWidth, int32_t theFrameHeight, int32_t* theWidth, int32_t* theHeight) override;

    bool OpenWindow(const WindowRequest& theRequest, SurfaceResult* theResult, std::string* theError) override;
    void CloseWindow() override;
    bool IsWindowOpen() const override { return mWindow != nullptr; }
    void Show(ShowMode theMode) override;
    void BringToFront() override;
    void SetTitle(const std::string& theTitle) override;
    WindowPlacement Placement() override;

    void PumpEvents() override;
    void CaptureMouse(bool theCapture) override;

    CursorId CreateSystemCursor(SystemCursor theKind) override;
    CursorId CreateMonochromeCursor(const MonochromeCursor& theCursor) override;
    void SetCursor(CursorId theCursor) override;
    void SetIcon(const uint32_t* thePixels, int32_t theWidth, int32_t theHeight) override;
    void SetClipboardText(const std::string& theText) override;
    std::string ClipboardText() override;

    SDL_Window* NativeWindow() const { return mWindow; }
    const FrameMapping& Mapping() const { return mTranslator.Mapping(); }

private:
    friend class SdlDisplay;
    bool ShowFrame(const Surface& theFrame);
    bool ShowDeviceFrame(const Display::Overlay& theOverlay);
    bool FinishFrame();
    // Draws the overlay over the frame placed at theFrame (renderer pixels) of the window.
    void DrawOverlay(const SDL_Rect& theFrame, int32_t theFrameWidth, int32_t theFrameHeight);
    bool MakeRenderer();
    void DropRenderer(bool theLost = false);
    void UpdateMapping();
    void Borders(int32_t* theLeft, int32_t* theTop, int32_t* theRight, int32_t* theBottom);
    void CoverTheScreen();
    void HandleEvent(const SDL_Event& theEvent);
    void PublishPointerFromSystem();
    void ClearWindow();

    SdlDisplay mDisplay;
    SdlDevice3D mDevice3D; // on mRenderer while there is one
    SdlEventTranslator mTranslator;
    bool mStarted = false;
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    uint32_t mTextureFormat = 0;
    int32_t mTextureWidth = 0;
    int32_t mTextureHeight = 0;
    bool mShowsDevice = false;              // the frame shown is the 3D device's target, not mTexture
    Display::Overlay mOverlay;              // drawn over device frames
    SDL_Texture* mOverlayTexture = nullptr; // mOverlay's picture, once uploaded
    uint64_t mOverlayUploaded = 0;          // the overlay version in mOverlayTexture
    WindowRequest mRequest;
    bool mNeedsShow = false; // exposed or resized: show the frame again even if unchanged
    std::map<CursorId, SDL_Cursor*> mCursors;
    CursorId mNextCursor = 1;
    std::vector<uint32_t> mIcon;
    int32_t mIconWidth = 0;
    int32_t mIconHeight = 0;
    std::vector<WindowMessage> mTranslated;
};

} // namespace Platform
