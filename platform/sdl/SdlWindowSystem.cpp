// The SDL2 window system and display. Only the main thread calls into here (and so into SDL).
#include "platform/sdl/SdlBackEnds.h"

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {

// Decorations assumed before a window exists to ask (a caption and thin borders).
constexpr int32_t kGuessCaption = 30;
constexpr int32_t kGuessBorder = 2;

// Picks the SDL texture format with the same bit layout as the surface, so that ShowFrame can have
// the pixels written straight into the texture without a conversion. A format with no match gives
// SDL_PIXELFORMAT_UNKNOWN, which makes ShowFrame refuse the frame.
uint32_t TextureFormat(const PixelFormat& theFormat)
{
    if (theFormat == PixelFormat::Rgb565())
        return SDL_PIXELFORMAT_RGB565;
    if (theFormat == PixelFormat::Rgb555())
        return SDL_PIXELFORMAT_RGB555;
    // SDL 2 calls the 32-bit layout with an unused top byte RGB888; it is not a packed 24-bit
    // format.
    if (theFormat == PixelFormat::Xrgb8888())
        return SDL_PIXELFORMAT_RGB888;
    return SDL_PIXELFORMAT_UNKNOWN;
}

} // namespace

// Builds the end of an error sentence, so it starts with a space and a bracket or with the full
// stop, and callers append it without a separator. When only WAYLAND_DISPLAY is set, no reason is
// given and just the advice follows.
std::string NoDisplayAdvice()
{
    const char* aDisplay = std::getenv("DISPLAY");
    const char* aWayland = std::getenv("WAYLAND_DISPLAY");
    std::string aWhy;
    // A variable that is set but empty counts as not set.
    if ((aDisplay == nullptr || aDisplay[0] == '\0') && (aWayland == nullptr || aWayland[0] == '\0'))
        aWhy = " (DISPLAY is not set)";
    else if (aDisplay != nullptr && aDisplay[0] != '\0')
        aWhy = std::string(" (the display '") + aDisplay + "' cannot be reached)";
    return aWhy + ". To run without a window, start the program with --backend=headless";
}

// ---------------------------------------------------------------------------------------------
// SdlDisplay

SdlDisplay::~SdlDisplay()
{
    // When the window system goes, its destructor has already closed the screen, so this call then
    // comes as a second one.
    CloseScreen();
}

// Returns a copy made under the lock, so a reader never sees a mode that SetDesktop has half
// written.
DisplayMode SdlDisplay::Desktop() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    return mDesktop;
}

void SdlDisplay::SetDesktop(const DisplayMode& theMode)
{
    std::lock_guard<std::mutex> aLock(mMutex);
    mDesktop = theMode;
}

// The device belongs to the window system and is attached as long as there is a renderer:
// MakeRenderer attaches it, DropRenderer detaches it. Callers get null before the first window and
// after CloseWindow, and must not delete what they get. theReason may be null and is written only
// on failure.
Device3D* SdlDisplay::GetDevice3D(std::string* theReason)
{
    if (!mOwner.mDevice3D.IsAttached()) {
        if (theReason != nullptr)
            *theReason = "the window has no renderer yet";
        return nullptr;
    }
    return &mOwner.mDevice3D;
}

// This and ShowDeviceFrame only choose and prepare the picture; nothing reaches the screen until
// FinishFrame draws and presents it.
bool SdlDisplay::ShowFrame(const Surface& theFrame)
{
    return mOwner.ShowFrame(theFrame);
}

bool SdlDisplay::ShowDeviceFrame(const Overlay& theOverlay)
{
    return mOwner.ShowDeviceFrame(theOverlay);
}

bool SdlDisplay::FinishFrame()
{
    return mOwner.FinishFrame();
}

// Has to be called before Initialize starts SDL video. The last argument of setenv is 0, so a
// value already in the environment wins, be it the user's or that of an earlier call.
void SetSdlWindowClass(const std::string& theClass)
{
    // SDL 2 reads these from the environment when its video starts (a hint set in the program is
    // not looked at by every driver); the program's children, its crash reporter, are the same.
    ::setenv("SDL_VIDEO_X11_WMCLASS", theClass.c_str(), 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", theClass.c_str(), 0);
}

// ---------------------------------------------------------------------------------------------
// SdlWindowSystem

SdlWindowSystem::SdlWindowSystem() : mDisplay(*this) { }

// Everything made through SDL goes before the video subsystem does: the renderer with its
// textures, the window, then the cursors.
SdlWindowSystem::~SdlWindowSystem()
{
    CloseWindow();
    for (auto& anEntry : mCursors)
        SDL_FreeCursor(anEntry.second);
    mCursors.clear();
    mDisplay.CloseScreen();
    // Only a start that succeeded is paid back; a failed Initialize leaves mStarted false and has
    // nothing left to undo here.
    if (mStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last one out shuts SDL down whole (its D-Bus connection and the like).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
}

// Starts SDL video once and fills in what the display reports: desktop mode, full-screen depths
// and the shortest time between frames. Later calls return true at once, and after a failure it
// can be called again. The hints come first because some of them are read while the video starts.
bool SdlWindowSystem::Initialize(std::string* theError)
{
    if (mStarted)
        return true;
    // Double clicks as the program knows them: within 500 ms (the radius follows the scale).
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "500");
    // Only the starting value: OpenWindow sets it again to suit the scale of the window.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    // Closing the window is a close request for the program to handle, not a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Keeps enlarged frame pixels as hard-edged squares. SDL looks at this when a texture is made,
    // so it has to be set before the first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A full-screen window stays up when the focus goes to another window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The program handles the end signals itself (EndSignals), also while a box is open.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (theError != nullptr)
            *theError = std::string("SDL video could not start: ") + SDL_GetError() + NoDisplayAdvice();
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a window nobody can see
    // would run for ever. Only a driver the user asked for by name is taken as meant.
    const char* aDriver = SDL_GetCurrentVideoDriver();
    const char* aWanted = std::getenv("SDL_VIDEODRIVER");
    if (aDriver != nullptr && (std::strcmp(aDriver, "offscreen") == 0 || std::strcmp(aDriver, "dummy") == 0) &&
        (aWanted == nullptr || aWanted[0] == '\0')) {
        // Undo the start made above, since the destructor quits the subsystem only when mStarted
        // is set.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (theError != nullptr)
            *theError = "there is no display to show the window on" + NoDisplayAdvice();
        return false;
    }
    // From here on the start counts as done: whatever cannot be asked below gets a fallback
    // instead of an error.
    mStarted = true;
    SDL_DisplayMode aMode{};
    DisplayMode aDesktop;
    if (SDL_GetDesktopDisplayMode(0, &aMode) == 0) {
        aDesktop.mWidth = aMode.w;
        aDesktop.mHeight = aMode.h;
        aDesktop.mRefreshRate = aMode.refresh_rate;
        // SDL counts an 8-8-8 desktop as 24 bits (the padding byte is not a colour); the program
        // counts the bytes. Only 15/16-bit desktops are 16 here.
        int aBits = static_cast<int>(SDL_BITSPERPIXEL(aMode.format));
        // For example 24, 30 and 32 bits all become 32.
        aDesktop.mBitsPerPixel = (aBits == 15 || aBits == 16) ? 16 : 32;
    } else {
        // Only the size is filled in; depth and refresh rate keep the defaults of DisplayMode, and
        // both are used further down.
        aDesktop.mWidth = 640;
        aDesktop.mHeight = 480;
    }
    mDisplay.SetDesktop(aDesktop);
    // The depths the monitor has modes of. Today's displays have none at 16 bits: a frame asked
    // at 16 bits would only be shown through a 16-bit copy, banding every gradient.
    std::vector<int32_t> aDepths;
    // Negative when SDL cannot list the modes; the loop then does not run and the desktop's own
    // depth is used.
    const int aModeCount = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < aModeCount; ++i) {
        SDL_DisplayMode aListed{};
        if (SDL_GetDisplayMode(0, i, &aListed) != 0)
            continue;
        int aBits = static_cast<int>(SDL_BITSPERPIXEL(aListed.format));
        // Depths below 15 bits, such as 8-bit palette modes, give 0 and are left out. Each
        // remaining depth is listed once, in the order SDL reports it.
        int32_t aDepth = (aBits == 15 || aBits == 16) ? 16 : (aBits >= 24 ? 32 : 0);
        if (aDepth != 0 && std::find(aDepths.begin(), aDepths.end(), aDepth) == aDepths.end())
            aDepths.push_back(aDepth);
    }
    if (aDepths.empty())
        aDepths.push_back(aDesktop.mBitsPerPixel);
    mDisplay.SetFullScreenDepths(aDepths);
    // No more frames than the screen shows: at most one per refresh (60 Hz when unknown), a
    // millisecond early so that a frame ready at each refresh is not held back to the next.
    const int32_t aRefresh = aDesktop.mRefreshRate > 0 ? aDesktop.mRefreshRate : 60;
    // At 60 Hz this is 1000 / 60 - 1 = 15 ms, at 144 Hz 6 - 1 = 5 ms. From 501 Hz up the result
    // would be 0 or less, so it is held at 1 before the cast to unsigned, where -1 would become a
    // huge wait.
    mDisplay.SetMinPresentInterval(uint32_t(std::max(1000 / aRefresh - 1, 1)));
    return true;
}

// The screen the window is on, or the first one when there is no window or SDL cannot tell (a
// negative index becomes 0). Right and bottom lie one past the last pixel: a second screen at x =
// 1920 that is 1280 wide gives 1920 to 3200, so left and top need not be 0.
DesktopRect SdlWindowSystem::DesktopBounds()
{
    SDL_Rect aRect{};
    int anIndex = mWindow != nullptr ? std::max(SDL_GetWindowDisplayIndex(mWindow), 0) : 0;
    if (!mStarted || SDL_GetDisplayBounds(anIndex, &aRect) != 0) {
        // Before the start, or when SDL fails, the stored desktop mode stands in, placed at the
        // origin.
        DisplayMode aMode = mDisplay.Desktop();
        return {0, 0, aMode.mWidth, aMode.mHeight};
    }
    return {aRect.x, aRect.y, aRect.x + aRect.w, aRect.y + aRect.h};
}

// The part of the same screen that taskbars and docks leave free, or the whole screen when SDL
// cannot tell. WindowScale fits windows into it.
DesktopRect SdlWindowSystem::WorkArea()
{
    SDL_Rect aRect{};
    int anIndex = mWindow != nullptr ? std::max(SDL_GetWindowDisplayIndex(mWindow), 0) : 0;
    if (!mStarted || SDL_GetDisplayUsableBounds(anIndex, &aRect) != 0)
        return DesktopBounds();
    return {aRect.x, aRect.y, aRect.x + aRect.w, aRect.y + aRect.h};
}

// Gives the width of the window's decorations; the four pointers must not be null. The guesses are
// used without a window, for a full-screen window, whose borders say nothing about a windowed one,
// and when SDL cannot measure them. SDL's order is top, left, bottom, right, unlike the parameters
// here.
void SdlWindowSystem::Borders(int32_t* theLeft, int32_t* theTop, int32_t* theRight, int32_t* theBottom)
{
    int aTop = kGuessCaption;
    int aLeft = kGuessBorder;
    int aBottom = kGuessBorder;
    int aRight = kGuessBorder;
    if (mWindow != nullptr && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 &&
        SDL_GetWindowBordersSize(mWindow, &aTop, &aLeft, &aBottom, &aRight) != 0) {
        // A failed call may have overwritten the variables with zeros, so the guesses are put
        // back.
        aTop = kGuessCaption;
        aLeft = aBottom = aRight = kGuessBorder;
    }
    *theLeft = aLeft;
    *theTop = aTop;
    *theRight = aRight;
    *theBottom = aBottom;
}

// The scale for a window on the work area. Only the sum of the borders on each axis matters here:
// with the guesses that is 2 + 2 = 4 across and 30 + 2 = 32 down.
int32_t SdlWindowSystem::WindowScale(int32_t theFrameWidth, int32_t theFrameHeight)
{
    int32_t aLeft, aTop, aRight, aBottom;
    Borders(&aLeft, &aTop, &aRight, &aBottom);
    return WindowScaleFor(theFrameWidth, theFrameHeight, WorkArea(), aLeft + aRight, aTop + aBottom);
}

// The size of the window with its decorations. A 640 x 480 frame at scale 2 with the guessed
// borders takes 640 * 2 + 4 = 1284 by 480 * 2 + 32 = 992. Either result pointer may be null.
void SdlWindowSystem::OuterWindowSize(int32_t theFrameWidth, int32_t theFrameHeight, int32_t* theWidth,
                                      int32_t* theHeight)
{
    int32_t aLeft, aTop, aRight, aBottom;
    Borders(&aLeft, &aTop, &aRight, &aBottom);
    int32_t aScale = WindowScale(theFrameWidth, theFrameHeight);
    if (theWidth != nullptr)
        *theWidth = theFrameWidth * aScale + aLeft + aRight;
    if (theHeight != nullptr)
        *theHeight = theFrameHeight * aScale + aTop + aBottom;
}

// Needs mWindow. Tries a hardware renderer first and falls back to the software one; the 3D device
// is attached to whichever was made. On false, mRenderer is null and the device stays detached.
bool SdlWindowSystem::MakeRenderer()
{
    mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED);
    if (mRenderer == nullptr)
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
    if (mRenderer != nullptr)
        mDevice3D.Attach(mWindow, mRenderer);
    return mRenderer != nullptr;
}

// Takes down all that hangs on the renderer, in the order it depends on it: first the 3D device,
// then the textures, last the renderer itself. SDL frees a renderer's textures along with it, so
// destroying them afterwards would use dead pointers. Members that are null already are passed
// over, so it can run again. theLost is handed on to the device.
void SdlWindowSystem::DropRenderer(bool theLost)
{
    mDevice3D.Detach(theLost);
    if (mTexture != nullptr)
        SDL_DestroyTexture(mTexture);
    mTexture = nullptr;
    if (mOverlayTexture != nullptr)
        SDL_DestroyTexture(mOverlayTexture);
    mOverlayTexture = nullptr;
    // FinishFrame now finds no picture and returns false until ShowFrame or ShowDeviceFrame brings
    // a new one. The overlay's pixels stay in mOverlay, and DrawOverlay uploads them again because
    // its texture is gone.
    mShowsDevice = false;
    mTextureFormat = 0;
    mTextureWidth = mTextureHeight = 0;
    if (mRenderer != nullptr)
        SDL_DestroyRenderer(mRenderer);
    mRenderer = nullptr;
}

// Makes the window on the first call and changes the existing one on later calls, starting SDL if
// that has not happened yet. Both result pointers may be null; a given theResult is always
// written, theError only on failure. mRequest is replaced only on success, so a failed change
// leaves the previous request in force.
bool SdlWindowSystem::OpenWindow(const WindowRequest& theRequest, SurfaceResult* theResult, std::string* theError)
{
    SurfaceResult aDummy;
    SurfaceResult& aResult = theResult != nullptr ? *theResult : aDummy;
    aResult = SurfaceResult::Ok;
    if (!mStarted && !Initialize(theError)) {
        aResult = SurfaceResult::NotOpen;
        return false;
    }
    if (theRequest.mFrameWidth < 1 || theRequest.mFrameHeight < 1) {
        aResult = SurfaceResult::InvalidParams;
        if (theError != nullptr)
            *theError = "a window needs a frame of at least one pixel";
        return false;
    }
    const int32_t aScale = WindowScale(theRequest.mFrameWidth, theRequest.mFrameHeight);
    const int aWidth = theRequest.mFrameWidth * aScale;
    const int aHeight = theRequest.mFrameHeight * aScale;
    std::string aTitle = Cp1252ToUtf8(theRequest.mTitle);
    int32_t aLeft, aTop, aRight, aBottom;
    Borders(&aLeft, &aTop, &aRight, &aBottom);
    // The request places the outer corner; SDL places the inside of the window.
    int aX =
        theRequest.mX == WindowRequest::kCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : theRequest.mX + aLeft;
    // With the guessed borders a request for (100, 100) puts the inside at (102, 130). Placement
    // subtracts the borders again, so its answer can be used as a request.
    int aY = theRequest.mY == WindowRequest::kCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : theRequest.mY + aTop;

    if (mWindow == nullptr) {
        // Stays hidden until the renderer, the icon and the mapping are in place; Show at the end
        // brings it up if the request wants it visible or full screen.
        uint32_t aFlags = SDL_WINDOW_HIDDEN;
        int aMadeX = aX;
        int aMadeY = aY;
        int aMadeWidth = aWidth;
        int aMadeHeight = aHeight;
        if (theRequest.mFullScreen) {
            // Made to cover the screen already, see CoverTheScreen.
            aFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
            // The scaled frame size is what remains if the display cannot be asked.
            SDL_Rect aBounds{0, 0, aWidth, aHeight};
            SDL_GetDisplayBounds(0, &aBounds);
            aMadeX = aBounds.x;
            aMadeY = aBounds.y;
            aMadeWidth = aBounds.w;
            aMadeHeight = aBounds.h;
        }
        mWindow = SDL_CreateWindow(aTitle.c_str(), aMadeX, aMadeY, aMadeWidth, aMadeHeight, aFlags);
        if (mWindow == nullptr) {
            aResult = theRequest.mFullScreen ? SurfaceResult::ExclusiveRefused : SurfaceResult::NotOpen;
            if (theError != nullptr)
                *theError = std::string("the window could not be made: ") + SDL_GetError();
            return false;
        }
        // A window without a renderer could show nothing, so it is destroyed and the next call
        // begins from scratch. The error text is fetched before that, as further SDL calls may
        // replace it.
        if (!MakeRenderer()) {
            if (theError != nullptr)
                *theError = std::string("the window has no renderer: ") + SDL_GetError();
            SDL_DestroyWindow(mWindow);
            mWindow = nullptr;
            aResult = SurfaceResult::NotOpen;
            return false;
        }
        // SetIcon assigns its input to mIcon, so it must not be given mIcon's own memory. The
        // temporary copy lives until the call is over.
        if (!mIcon.empty())
            SetIcon(std::vector<uint32_t>(mIcon).data(), mIconWidth, mIconHeight);
    } else {
        // A mode switch keeps the window and its renderer; only the full-screen state, the size
        // and the place change.
        bool aWasFull = (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        // Has to come before the request for full screen below, which it prepares.
        if (aWasFull != theRequest.mFullScreen && theRequest.mFullScreen)
            CoverTheScreen();
        if (aWasFull != theRequest.mFullScreen &&
            SDL_SetWindowFullscreen(mWindow, theRequest.mFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            aResult = theRequest.mFullScreen ? SurfaceResult::ExclusiveRefused : SurfaceResult::Unsupported;
            if (theError != nullptr)
                *theError = std::string("the screen mode could not be changed: ") + SDL_GetError();
            // CoverTheScreen may have taken the border off; set it to match the state the window
            // is still in.
            SDL_SetWindowBordered(mWindow, aWasFull ? SDL_FALSE : SDL_TRUE);
            return false;
        }
        SDL_SetWindowTitle(mWindow, aTitle.c_str());
        if (!theRequest.mFullScreen) {
            // The window may have been borderless and as large as the screen until now, so border,
            // size and place are all set again.
            SDL_SetWindowBordered(mWindow, SDL_TRUE);
            SDL_SetWindowSize(mWindow, aWidth, aHeight);
            SDL_SetWindowPosition(mWindow, aX, aY);
        }
    }
    // UpdateMapping takes the frame size from mRequest, so this has to come before it.
    mRequest = theRequest;
    // The radius is in window pixels: at scale 3 it becomes 6, which is still 2 frame pixels.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, std::to_string(2 * aScale).c_str());
    UpdateMapping();
    if (theRequest.mVisible || theRequest.mFullScreen)
        Show(ShowMode::Normal);
    mNeedsShow = true;
    return true;
}

// Full screen is a state the window manager gives a window; without one (a bare X server) the
// window keeps its size while SDL reports the screen's, and the frame placed for the screen shows
// cropped. A window that covers the screen without a border before it asks looks the same
// either way.
void SdlWindowSystem::CoverTheScreen()
{
    SDL_Rect aBounds{};
    // Without the bounds the window is left as it is, and OpenWindow goes on to ask for full
    // screen all the same.
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(mWindow), 0), &aBounds) != 0)
        return;
    // SDL places and sizes the inside of a window; without a border that is the whole window, so
    // it can match the screen exactly.
    SDL_SetWindowBordered(mWindow, SDL_FALSE);
    SDL_SetWindowPosition(mWindow, aBounds.x, aBounds.y);
    SDL_SetWindowSize(mWindow, aBounds.w, aBounds.h);
}

// Works out where the frame lies in the window, for turning pointer positions into frame pixels.
// It uses the same FitScale and CentredFrame as FinishFrame, so that a click lands on the pixel
// drawn there; change both together. For a 640 x 480 frame centred at scale 2 in a 1920 x 1080
// window, the offsets are (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60.
void SdlWindowSystem::UpdateMapping()
{
    FrameMapping aMapping;
    aMapping.mFrameWidth = mRequest.mFrameWidth;
    aMapping.mFrameHeight = mRequest.mFrameHeight;
    int anOutWidth = 0;
    int anOutHeight = 0;
    if (mWindow != nullptr)
        SDL_GetWindowSize(mWindow, &anOutWidth, &anOutHeight);
    aMapping.mScale = FitScale(aMapping.mFrameWidth, aMapping.mFrameHeight, anOutWidth, anOutHeight);
    DesktopRect aFrame =
        CentredFrame(aMapping.mFrameWidth, aMapping.mFrameHeight, aMapping.mScale, anOutWidth, anOutHeight);
    aMapping.mOffsetX = aFrame.mLeft;
    aMapping.mOffsetY = aFrame.mTop;
    mTranslator.SetMapping(aMapping);
}

// Also runs when no window is open. The renderer goes before its window, and the pointer keeps its
// last place but counts as outside. The icon is kept and given to the next window.
void SdlWindowSystem::CloseWindow()
{
    DropRenderer();
    if (mWindow != nullptr)
        SDL_DestroyWindow(mWindow);
    mWindow = nullptr;
    PublishPointer(Pointer().mX, Pointer().mY, false);
}

// Does nothing without a window. Each mode asks for a forced present at the next PumpEvents, since
// a window that was hidden may have lost its contents.
void SdlWindowSystem::Show(ShowMode theMode)
{
    if (mWindow == nullptr)
        return;
    switch (theMode) {
    case ShowMode::Hidden:
        SDL_HideWindow(mWindow);
        break;
    case ShowMode::NoActivate:
        // The hint is global and read while the window is being shown, so it is set just for this
        // call; left on, it would keep later shows from taking the focus.
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
        SDL_ShowWindow(mWindow);
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0");
        break;
    case ShowMode::Normal:
        SDL_ShowWindow(mWindow);
        SDL_RaiseWindow(mWindow);
        break;
    }
    mNeedsShow = true;
}

// Restores a minimized window first, as raising alone would not bring it back. The redraw follows
// from the shown or restored event in HandleEvent.
void SdlWindowSystem::BringToFront()
{
    if (mWindow == nullptr)
        return;
    if ((SDL_GetWindowFlags(mWindow) & SDL_WINDOW_MINIMIZED) != 0)
        SDL_RestoreWindow(mWindow);
    SDL_ShowWindow(mWindow);
    SDL_RaiseWindow(mWindow);
}

// The title is kept in the program's own encoding and converted only for SDL. Without a window it
// is just remembered, and the next OpenWindow replaces it with the title of its request.
void SdlWindowSystem::SetTitle(const std::string& theTitle)
{
    mRequest.mTitle = theTitle;
    if (mWindow != nullptr)
        SDL_SetWindowTitle(mWindow, Cp1252ToUtf8(theTitle).c_str());
}

// Reports the outer corner, while SDL gives the position of the inside. Without a window the
// defaults of WindowPlacement are returned.
WindowPlacement SdlWindowSystem::Placement()
{
    WindowPlacement aPlacement;
    if (mWindow == nullptr)
        return aPlacement;
    uint32_t aFlags = SDL_GetWindowFlags(mWindow);
    aPlacement.mMinimized = (aFlags & SDL_WINDOW_MINIMIZED) != 0;
    aPlacement.mVisible = (aFlags & SDL_WINDOW_SHOWN) != 0;
    int aX = 0;
    int aY = 0;
    SDL_GetWindowPosition(mWindow, &aX, &aY);
    int32_t aLeft, aTop, aRight, aBottom;
    Borders(&aLeft, &aTop, &aRight, &aBottom);
    aPlacement.mX = aX - aLeft;
    aPlacement.mY = aY - aTop;
    return aPlacement;
}

void SdlWindowSystem::HandleEvent(const SDL_Event& theEvent)
{
    if (theEvent.type == SDL_RENDER_DEVICE_RESET) {
        // The renderer and its texture are gone with the device: make new ones and let the
        // program find its screen lost, as it would after a mode change by another program.
        DropRenderer(true);
        if (mWindow != nullptr)
            MakeRenderer();
        mDisplay.LoseScreen();
        return;
    }
    // Only the contents of render targets are lost here; the renderer and its textures live on, so
    // a forced present is all that is asked for.
    if (theEvent.type == SDL_RENDER_TARGETS_RESET) {
        mNeedsShow = true;
        return;
    }
    // Window events of other SDL windows are not for the program. Other kinds of event pass, and
    // with no window there is no id to compare with.
    if (theEvent.type == SDL_WINDOWEVENT && mWindow != nullptr && theEvent.window.windowID != SDL_GetWindowID(mWindow))
        return;
    if (theEvent.type == SDL_WINDOWEVENT &&
        (theEvent.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || theEvent.window.event == SDL_WINDOWEVENT_EXPOSED ||
         theEvent.window.event == SDL_WINDOWEVENT_RESTORED || theEvent.window.event == SDL_WINDOWEVENT_SHOWN)) {
        // Done before the translation below, so that messages from this same event already use the
        // new mapping.
        UpdateMapping();
        mNeedsShow = true;
    }
    // Translate appends, so the list has to be emptied first; it is a member so that its memory is
    // reused from event to event.
    mTranslated.clear();
    mTranslator.Translate(theEvent, &mTranslated);
    for (const WindowMessage& aMessage : mTranslated)
        mQueue.push_back(aMessage);
}

void SdlWindowSystem::PublishPointerFromSystem()
{
    if (mWindow == nullptr)
        return;
    // The global position keeps the pointer known outside the window too (the cursor and the
    // framework's inside test both want it); events alone stop at the window's edge.
    int aGlobalX = 0;
    int aGlobalY = 0;
    SDL_GetGlobalMouseState(&aGlobalX, &aGlobalY);
    int aWindowX = 0;
    int aWindowY = 0;
    SDL_GetWindowPosition(mWindow, &aWindowX, &aWindowY);
    const FrameMapping& aMapping = mTranslator.Mapping();
    // With an offset of 320 and scale 2, a pointer at global x = 500 over a window at 170 is at
    // window x = 330 and frame x = (330 - 320) / 2 = 5. Left of the frame the result is negative,
    // and it is published like that.
    int32_t aX = aMapping.FrameX(aGlobalX - aWindowX);
    int32_t aY = aMapping.FrameY(aGlobalY - aWindowY);
    uint32_t aFlags = SDL_GetWindowFlags(mWindow);
    // The black margin around the frame counts as outside, even though the pointer is over the
    // window.
    bool anInside = SDL_GetMouseFocus() == mWindow && (aFlags & SDL_WINDOW_SHOWN) != 0 &&
                    (aFlags & SDL_WINDOW_MINIMIZED) == 0 && aMapping.Contains(aX, aY);
    PublishPointer(aX, aY, anInside);
}

// One round of the main loop: take all waiting events, publish the pointer, run the timer, then
// present. The events come first so that the pointer is worked out with the mapping they leave
// behind.
void SdlWindowSystem::PumpEvents()
{
    if (!mStarted)
        return;
    SDL_Event anEvent;
    while (SDL_PollEvent(&anEvent) != 0)
        HandleEvent(anEvent);
    PublishPointerFromSystem();
    PumpTimer();
    // Read and cleared before Present, so that a request made while presenting is kept for the
    // next round.
    bool aForce = mNeedsShow;
    mNeedsShow = false;
    // When a redraw was due, nothing was presented and no screen is open, the window is painted
    // black instead of keeping stale contents. With a screen open it is left alone.
    if (!mDisplay.Present(aForce) && aForce && !mDisplay.IsOpen())
        ClearWindow();
}

// Skipped while the renderer points at a texture: the clear would then wipe that texture, not the
// window.
void SdlWindowSystem::ClearWindow()
{
    if (mRenderer == nullptr || SDL_GetRenderTarget(mRenderer) != nullptr)
        return;
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(mRenderer);
    SDL_RenderPresent(mRenderer);
}

// Copies the frame into a streaming texture for FinishFrame to draw. The texture is kept between
// frames and made anew only when format or size changes. Returns false without a renderer, for a
// format without an SDL match, or when the pixels cannot be read.
bool SdlWindowSystem::ShowFrame(const Surface& theFrame)
{
    if (mWindow == nullptr || mRenderer == nullptr)
        return false;
    uint32_t aFormat = TextureFormat(theFrame.Format());
    if (aFormat == SDL_PIXELFORMAT_UNKNOWN)
        return false;
    if (mTexture == nullptr || mTextureFormat != aFormat || mTextureWidth != theFrame.Width() ||
        mTextureHeight != theFrame.Height()) {
        if (mTexture != nullptr)
            SDL_DestroyTexture(mTexture);
        mTexture =
            SDL_CreateTexture(mRenderer, aFormat, SDL_TEXTUREACCESS_STREAMING, theFrame.Width(), theFrame.Height());
        if (mTexture == nullptr)
            return false;
        mTextureFormat = aFormat;
        mTextureWidth = theFrame.Width();
        mTextureHeight = theFrame.Height();
    }
    void* aPixels = nullptr;
    int aPitch = 0;
    if (SDL_LockTexture(mTexture, nullptr, &aPixels, &aPitch) != 0)
        return false;
    // The rows of the locked memory are aPitch bytes apart, which can be more than the width
    // needs. The result is looked at only after the unlock, so a failed read does not leave the
    // texture locked.
    SurfaceResult aRead = theFrame.ReadPixels(aPixels, aPitch);
    SDL_UnlockTexture(mTexture);
    mShowsDevice = false;
    return aRead == SurfaceResult::Ok;
}

// Copies no frame pixels: it only notes that FinishFrame is to draw the device's render target,
// and takes over the overlay. The overlay's pixels are taken only when mVersion differs, so a
// changed picture must come with a new version or the old one stays on screen.
bool SdlWindowSystem::ShowDeviceFrame(const Display::Overlay& theOverlay)
{
    if (mWindow == nullptr || mRenderer == nullptr || mDevice3D.TargetTexture() == nullptr)
        return false;
    mShowsDevice = true;
    // Only the picture's changes are copied; a move is two numbers.
    if (theOverlay.mVersion != mOverlay.mVersion)
        mOverlay = theOverlay;
    mOverlay.mX = theOverlay.mX;
    mOverlay.mY = theOverlay.mY;
    return true;
}

// Draws the overlay on top of the device's frame. theFrame is where the frame lies in renderer
// pixels; the two sizes are those of the frame before scaling. An empty overlay draws nothing.
void SdlWindowSystem::DrawOverlay(const SDL_Rect& theFrame, int32_t theFrameWidth, int32_t theFrameHeight)
{
    if (mOverlay.mWidth <= 0 || mOverlay.mHeight <= 0 || theFrameWidth <= 0 || theFrameHeight <= 0)
        return;
    // Uploads only a new version, or the current one again after DropRenderer has destroyed the
    // texture.
    if (mOverlayTexture == nullptr || mOverlayUploaded != mOverlay.mVersion) {
        int aWidth = 0, aHeight = 0;
        if (mOverlayTexture != nullptr)
            SDL_QueryTexture(mOverlayTexture, nullptr, nullptr, &aWidth, &aHeight);
        // A new version of the same size goes into the existing texture; without a texture both
        // sizes are still 0.
        if (mOverlayTexture == nullptr || aWidth != mOverlay.mWidth || aHeight != mOverlay.mHeight) {
            if (mOverlayTexture != nullptr)
                SDL_DestroyTexture(mOverlayTexture);
            mOverlayTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                mOverlay.mWidth, mOverlay.mHeight);
            if (mOverlayTexture == nullptr)
                return;
            SDL_SetTextureBlendMode(mOverlayTexture, SDL_BLENDMODE_BLEND);
        }
        // Four bytes a pixel, rows without padding. After a failure mOverlayUploaded keeps the old
        // version, so the next frame tries again.
        if (SDL_UpdateTexture(mOverlayTexture, nullptr, mOverlay.mArgb.data(), mOverlay.mWidth * 4) != 0)
            return;
        mOverlayUploaded = mOverlay.mVersion;
    }
    // Frame pixels to renderer pixels; the frame's edge cuts what reaches past it.
    auto aX = [&](int64_t x) { return int(theFrame.x + x * theFrame.w / theFrameWidth); };
    auto aY = [&](int64_t y) { return int(theFrame.y + y * theFrame.h / theFrameHeight); };
    // Both edges are scaled and then subtracted, so that rounding opens no gap. With a 640-pixel
    // frame shown 960 wide at x = 0, an overlay at 3 that is 3 wide runs from 4 to 9 and becomes 5
    // wide; scaling the width alone would give 4. The 64-bit arguments keep the products from
    // overflowing.
    const SDL_Rect aDest{aX(mOverlay.mX), aY(mOverlay.mY), aX(mOverlay.mX + mOverlay.mWidth) - aX(mOverlay.mX),
                         aY(mOverlay.mY + mOverlay.mHeight) - aY(mOverlay.mY)};
    // The clip belongs to the renderer and stays until changed, so it is taken off again after the
    // copy.
    SDL_RenderSetClipRect(mRenderer, &theFrame);
    SDL_RenderCopy(mRenderer, mOverlayTexture, nullptr, &aDest);
    SDL_RenderSetClipRect(mRenderer, nullptr);
}

// Draws the picture chosen last by ShowFrame or ShowDeviceFrame, with the overlay for a device
// frame, and presents it. The texture keeps its contents, so the same frame can be shown again
// without a new upload. Returns false when there is nothing to draw or drawing fails.
bool SdlWindowSystem::FinishFrame()
{
    // A frame of the 3D device is shown straight from its render target.
    SDL_Texture* aFrame = mShowsDevice ? mDevice3D.TargetTexture() : mTexture;
    const int32_t aFrameWidth = mShowsDevice ? mDevice3D.TargetWidth() : mTextureWidth;
    const int32_t aFrameHeight = mShowsDevice ? mDevice3D.TargetHeight() : mTextureHeight;
    if (mWindow == nullptr || mRenderer == nullptr || aFrame == nullptr)
        return false;
    int anOutWidth = 0;
    int anOutHeight = 0;
    SDL_GetWindowSize(mWindow, &anOutWidth, &anOutHeight);
    int32_t aScale = FitScale(aFrameWidth, aFrameHeight, anOutWidth, anOutHeight);
    DesktopRect aPlace = CentredFrame(aFrameWidth, aFrameHeight, aScale, anOutWidth, anOutHeight);
    // The renderer draws in its own output pixels, which differ from window units on high-DPI
    // screens: scale the place accordingly.
    int aRenderWidth = anOutWidth;
    int aRenderHeight = anOutHeight;
    SDL_GetRendererOutputSize(mRenderer, &aRenderWidth, &aRenderHeight);
    SDL_Rect aDest{aPlace.mLeft, aPlace.mTop, aPlace.Width(), aPlace.Height()};
    // With a window 1280 units wide and an output of 2560 pixels, a place at x = 320 that is 640
    // wide becomes x = 640 and 1280 wide. The zero test guards the divisions.
    if (anOutWidth > 0 && anOutHeight > 0 && (aRenderWidth != anOutWidth || aRenderHeight != anOutHeight)) {
        aDest.x = aDest.x * aRenderWidth / anOutWidth;
        aDest.w = aDest.w * aRenderWidth / anOutWidth;
        aDest.y = aDest.y * aRenderHeight / anOutHeight;
        aDest.h = aDest.h * aRenderHeight / anOutHeight;
    }
    // The 3D device points the renderer at its target only inside a scene; should a frame be
    // shown in the middle of one, the window is still what is drawn on.
    SDL_Texture* aTarget = SDL_GetRenderTarget(mRenderer);
    if (aTarget != nullptr)
        SDL_SetRenderTarget(mRenderer, nullptr);
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    // The clear paints the whole window, which gives the black margins around the frame. If either
    // step fails, nothing is presented and the window keeps what it showed.
    const bool aDrawn = SDL_RenderClear(mRenderer) == 0 && SDL_RenderCopy(mRenderer, aFrame, nullptr, &aDest) == 0;
    if (aDrawn && mShowsDevice)
        DrawOverlay(aDest, aFrameWidth, aFrameHeight);
    if (aDrawn)
        SDL_RenderPresent(mRenderer);
    // Put back even when drawing failed, so that the scene in progress goes on drawing to its own
    // target.
    if (aTarget != nullptr)
        SDL_SetRenderTarget(mRenderer, aTarget);
    return aDrawn;
}

// While captured, mouse events keep coming when the pointer leaves the window, as a drag needs.
void SdlWindowSystem::CaptureMouse(bool theCapture)
{
    if (mStarted)
        SDL_CaptureMouse(theCapture ? SDL_TRUE : SDL_FALSE);
}

// The cursor stays owned by mCursors until the destructor; the caller holds only a number. Ids
// count up and are not reused. kNoCursor means failure, and SetCursor takes that as a request to
// hide the pointer.
CursorId SdlWindowSystem::CreateSystemCursor(SystemCursor theKind)
{
    if (!mStarted)
        return kNoCursor;
    // The arrow also serves for a value that none of the cases names.
    SDL_SystemCursor aKind = SDL_SYSTEM_CURSOR_ARROW;
    switch (theKind) {
    case SystemCursor::Arrow:
        aKind = SDL_SYSTEM_CURSOR_ARROW;
        break;
    case SystemCursor::IBeam:
        aKind = SDL_SYSTEM_CURSOR_IBEAM;
        break;
    case SystemCursor::No:
        aKind = SDL_SYSTEM_CURSOR_NO;
        break;
    case SystemCursor::Hand:
        aKind = SDL_SYSTEM_CURSOR_HAND;
        break;
    case SystemCursor::Wait:
        aKind = SDL_SYSTEM_CURSOR_WAIT;
        break;
    }
    SDL_Cursor* aCursor = SDL_CreateSystemCursor(aKind);
    if (aCursor == nullptr)
        return kNoCursor;
    CursorId anId = mNextCursor++;
    mCursors[anId] = aCursor;
    return anId;
}

// Each mask has one bit a pixel: 32 * 32 / 8 = 128 bytes. The hot spot is held within 0 to 31
// because SDL refuses a cursor whose hot spot lies outside it.
CursorId SdlWindowSystem::CreateMonochromeCursor(const MonochromeCursor& theCursor)
{
    if (!mStarted)
        return kNoCursor;
    uint8_t aData[128];
    uint8_t aMask[128];
    SdlEventTranslator::CursorMasks(theCursor, aData, aMask);
    SDL_Cursor* aCursor =
        SDL_CreateCursor(aData, aMask, 32, 32, std::clamp(theCursor.mHotX, 0, 31), std::clamp(theCursor.mHotY, 0, 31));
    if (aCursor == nullptr)
        return kNoCursor;
    CursorId anId = mNextCursor++;
    mCursors[anId] = aCursor;
    return anId;
}

// kNoCursor hides the pointer, and an unknown id gives the default cursor. The pointer is switched
// on again at the end, since an earlier call may have hidden it.
void SdlWindowSystem::SetCursor(CursorId theCursor)
{
    if (!mStarted)
        return;
    if (theCursor == kNoCursor) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    auto anIt = mCursors.find(theCursor);
    SDL_SetCursor(anIt != mCursors.end() ? anIt->second : SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
}

// Takes 32-bit ARGB pixels, rows without padding. Input that is null, empty or over 1024 on a side
// is ignored and the old icon stays. The pixels are copied, so the caller may free its own, and
// OpenWindow can set the icon on each window it makes.
void SdlWindowSystem::SetIcon(const uint32_t* thePixels, int32_t theWidth, int32_t theHeight)
{
    if (thePixels == nullptr || theWidth <= 0 || theHeight <= 0 || theWidth > 1024 || theHeight > 1024)
        return;
    mIcon.assign(thePixels, thePixels + static_cast<size_t>(theWidth) * theHeight);
    mIconWidth = theWidth;
    mIconHeight = theHeight;
    if (mWindow == nullptr)
        return; // set when the window is made
    // The surface only borrows mIcon's memory, and SDL_SetWindowIcon makes a copy of its own, so
    // the surface can be freed right after.
    SDL_Surface* anIcon = SDL_CreateRGBSurfaceWithFormatFrom(mIcon.data(), theWidth, theHeight, 32, theWidth * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
    if (anIcon == nullptr)
        return;
    SDL_SetWindowIcon(mWindow, anIcon);
    SDL_FreeSurface(anIcon);
}

// SDL's clipboard holds UTF-8 while the program works in code page 1252, so text is converted on
// the way out and back again in ClipboardText.
void SdlWindowSystem::SetClipboardText(const std::string& theText)
{
    if (mStarted)
        SDL_SetClipboardText(Cp1252ToUtf8(theText).c_str());
}

// An empty string stands for no text, a failure and SDL not being started alike.
std::string SdlWindowSystem::ClipboardText()
{
    if (!mStarted || SDL_HasClipboardText() != SDL_TRUE)
        return std::string();
    char* aText = SDL_GetClipboardText();
    if (aText == nullptr)
        return std::string();
    std::string aResult = Utf8ToCp1252(aText);
    // The buffer belongs to the caller and must go back through SDL_free, once the converted copy
    // has been made.
    SDL_free(aText);
    return aResult;
}

} // namespace Platform
