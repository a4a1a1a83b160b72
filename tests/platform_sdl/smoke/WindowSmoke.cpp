// Window smoke test: opens the real SDL2 window (or the headless one), presents a known frame,
// then looks at what is really on the screen (a screenshot of the X display) and checks the frame
// is there, scaled by a whole number; then switches to full screen and checks where the frame goes.
// Set WINDOW_SMOKE_DUMP to a folder to keep the screenshot as PNG.
//
//   window_smoke            SDL2 on the X display of $DISPLAY (run it under xvfb-run)
//   window_smoke --headless PNG   the headless back end; its kept frame is written to PNG and checked
#include "platform/Window.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/sdl/SdlBackEnds.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Last: X's macros clash with other names.
#include "tests/support/XScreenshot.h"

using namespace Platform;

namespace {

// Four quadrants in colours no desktop background uses, and a marker square in the middle.
constexpr uint32_t kQuadrants[4] = {0xD03020, 0x20C040, 0x3050E0, 0xE0C020};
constexpr uint32_t kMarker = 0x9020B0;
constexpr int32_t kFrameWidth = 640;
constexpr int32_t kFrameHeight = 480;

struct Box {
    int32_t mLeft = INT32_MAX;
    int32_t mTop = INT32_MAX;
    int32_t mRight = INT32_MIN; // last column seen + 1
    int32_t mBottom = INT32_MIN;
    int64_t mCount = 0;
};

bool DrawFrame(Platform::Display& theDisplay)
{
    // Drawn as the framework draws: into a system-memory surface, then blitted onto the primary.
    std::shared_ptr<Surface> aPrimary = theDisplay.Primary();
    std::shared_ptr<Surface> aDraw = theDisplay.CreateSurface(kFrameWidth, kFrameHeight, SurfaceMemory::System);
    if (aPrimary == nullptr || aDraw == nullptr)
        return false;
    const PixelFormat& aFormat = aDraw->Format();
    for (int32_t q = 0; q < 4; ++q) {
        PixelRect aRect{(q % 2) * 320, (q / 2) * 240, (q % 2) * 320 + 320, (q / 2) * 240 + 240};
        if (aDraw->Fill(&aRect, aFormat.FromArgb(kQuadrants[q])) != SurfaceResult::Ok)
            return false;
    }
    PixelRect aMarker{300, 220, 340, 260};
    aDraw->Fill(&aMarker, aFormat.FromArgb(kMarker));
    return aPrimary->Blt(nullptr, *aDraw, nullptr) == SurfaceResult::Ok;
}

// Checks that theGetPixel shows the frame scaled by theScale (0: any whole scale) somewhere.
template <class GetPixel>
bool CheckFrame(int32_t theWidth, int32_t theHeight, GetPixel theGetPixel, int32_t theScale, const char* theWhat,
                int32_t* theFoundScale = nullptr, Box* theFrameBox = nullptr)
{
    Box aBoxes[5];
    for (int32_t y = 0; y < theHeight; ++y) {
        for (int32_t x = 0; x < theWidth; ++x) {
            uint32_t aPixel = theGetPixel(x, y) & 0xFFFFFFu;
            for (int32_t i = 0; i < 5; ++i) {
                if (aPixel != (i < 4 ? kQuadrants[i] : kMarker))
                    continue;
                Box& aBox = aBoxes[i];
                aBox.mLeft = std::min(aBox.mLeft, x);
                aBox.mTop = std::min(aBox.mTop, y);
                aBox.mRight = std::max(aBox.mRight, x + 1);
                aBox.mBottom = std::max(aBox.mBottom, y + 1);
                ++aBox.mCount;
            }
        }
    }
    const Box& aFirst = aBoxes[0];
    if (aFirst.mCount == 0) {
        std::fprintf(stderr, "%s: the frame is not on the screen\n", theWhat);
        return false;
    }
    int32_t aScale = (aFirst.mRight - aFirst.mLeft) / 320;
    if (aScale < 1 || (theScale != 0 && aScale != theScale)) {
        std::fprintf(stderr, "%s: scale %d, expected %d\n", theWhat, aScale, theScale);
        return false;
    }
    const int32_t aLeft = aFirst.mLeft;
    const int32_t aTop = aFirst.mTop;
    const int32_t aSide = 320 * aScale;
    const int32_t anUpper = 240 * aScale;
    for (int32_t q = 0; q < 4; ++q) {
        const Box& aBox = aBoxes[q];
        int32_t anX = aLeft + (q % 2) * aSide;
        int32_t aY = aTop + (q / 2) * anUpper;
        int64_t anArea = static_cast<int64_t>(aSide) * anUpper;
        // The marker sits across all four quadrants: each loses a quarter of it.
        anArea -= static_cast<int64_t>(20 * aScale) * (20 * aScale);
        if (aBox.mLeft != anX || aBox.mTop != aY || aBox.mRight != anX + aSide || aBox.mBottom != aY + anUpper ||
            aBox.mCount != anArea) {
            std::fprintf(
                stderr, "%s: quadrant %d at (%d,%d)-(%d,%d) with %lld pixels, expected (%d,%d)-(%d,%d) with %lld\n",
                theWhat, q, aBox.mLeft, aBox.mTop, aBox.mRight, aBox.mBottom, static_cast<long long>(aBox.mCount), anX,
                aY, anX + aSide, aY + anUpper, static_cast<long long>(anArea));
            return false;
        }
    }
    const Box& aMarker = aBoxes[4];
    if (aMarker.mLeft != aLeft + 300 * aScale || aMarker.mTop != aTop + 220 * aScale ||
        aMarker.mCount != static_cast<int64_t>(40 * aScale) * (40 * aScale)) {
        std::fprintf(stderr, "%s: the marker is misplaced\n", theWhat);
        return false;
    }
    if (theFoundScale != nullptr)
        *theFoundScale = aScale;
    if (theFrameBox != nullptr) {
        *theFrameBox = aFirst;
        theFrameBox->mRight = aLeft + 2 * aSide;
        theFrameBox->mBottom = aTop + 2 * anUpper;
    }
    std::printf("%s: frame at (%d,%d), scale %d\n", theWhat, aLeft, aTop, aScale);
    return true;
}

// Lets the window system map, expose and show the window.
void Settle(WindowSystem& theSystem)
{
    for (int32_t i = 0; i < 10; ++i) {
        theSystem.PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    theSystem.GetDisplay().Present(true);
    theSystem.PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool CheckScreenAt(WindowSystem& theSystem, int32_t theScale, const char* theWhat, Box* theFrameBox)
{
    std::vector<uint32_t> aPixels;
    int32_t aWidth = 0;
    int32_t aHeight = 0;
    if (!TestSupport::TakeXScreenshot(&aPixels, &aWidth, &aHeight)) {
        std::fprintf(stderr, "cannot take a screenshot of the X display\n");
        return false;
    }
    (void)theSystem;
    if (const char* aDump = std::getenv("WINDOW_SMOKE_DUMP"))
        WriteArgbPng(std::string(aDump) + "/" + theWhat + ".png", aWidth, aHeight, aPixels.data());
    // The frame's colours are 0x00RRGGBB; the screenshot's are opaque.
    return CheckFrame(
        aWidth, aHeight, [&](int32_t x, int32_t y) { return aPixels[static_cast<size_t>(y) * aWidth + x] & 0xFFFFFFu; },
        theScale, theWhat, nullptr, theFrameBox);
}

bool CheckScreen(WindowSystem& theSystem, int32_t theScale, const char* theWhat)
{
    return CheckScreenAt(theSystem, theScale, theWhat, nullptr);
}

// The rest of the window system on a real window: events through SDL's own queue, the clipboard,
// cursors and the icon.
bool CheckServices(WindowSystem& theSystem)
{
    WindowMessage aMessage;
    theSystem.PumpEvents();
    while (theSystem.PollMessage(&aMessage)) { }
    SDL_Event aKey{};
    aKey.type = SDL_KEYDOWN;
    aKey.key.windowID = SDL_GetWindowID(static_cast<SdlWindowSystem&>(theSystem).NativeWindow());
    aKey.key.keysym.sym = SDLK_RETURN;
    aKey.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&aKey);
    SDL_Event aText{};
    aText.type = SDL_TEXTINPUT;
    std::strcpy(aText.text.text, "\xC3\xA9");
    SDL_PushEvent(&aText);
    theSystem.PumpEvents();
    std::vector<std::string> aSeen;
    while (theSystem.PollMessage(&aMessage)) {
        if (aMessage.mMessage == MessageId::kKeyDown || aMessage.mMessage == MessageId::kChar)
            aSeen.push_back(MessageName(aMessage.mMessage) + " " + std::to_string(aMessage.mWParam));
    }
    const std::vector<std::string> anExpected = {"kKeyDown 13", "kChar 13", "kChar 233"};
    if (aSeen != anExpected) {
        std::fprintf(stderr, "events: %zu key and character messages, not the 3 expected\n", aSeen.size());
        return false;
    }
    const std::string aText8 = "Caf\xE9 \x80 5";
    theSystem.SetClipboardText(aText8);
    if (theSystem.ClipboardText() != aText8) {
        std::fprintf(stderr, "clipboard: \"%s\" came back\n", theSystem.ClipboardText().c_str());
        return false;
    }
    MonochromeCursor aCursor;
    for (int32_t i = 0; i < 128; ++i)
        aCursor.mAndMask[i] = (i / 4) % 2 == 0 ? 0xFF : 0x00;
    CursorId aHand = theSystem.CreateMonochromeCursor(aCursor);
    CursorId anIBeam = theSystem.CreateSystemCursor(SystemCursor::IBeam);
    if (aHand == kNoCursor || anIBeam == kNoCursor) {
        std::fprintf(stderr, "cursors could not be made\n");
        return false;
    }
    theSystem.SetCursor(aHand);
    theSystem.SetCursor(kNoCursor);
    theSystem.SetCursor(anIBeam);
    std::vector<uint32_t> anIcon(32 * 32, 0xFF2080C0);
    theSystem.SetIcon(anIcon.data(), 32, 32);
    std::printf("events, clipboard, cursors and icon: fine\n");
    return true;
}

int RunSdl()
{
    RegisterSdlBackEnds();
    std::string anError;
    std::unique_ptr<WindowSystem> aSystem = CreateWindowSystem("sdl2", &anError);
    if (aSystem == nullptr || !aSystem->Initialize(&anError)) {
        std::fprintf(stderr, "no SDL window system: %s\n", anError.c_str());
        return 1;
    }
    WindowRequest aRequest;
    aRequest.mTitle = "Tesselon smoke \xE9";
    aRequest.mVisible = true;
    SurfaceResult aResult = SurfaceResult::Ok;
    if (!aSystem->OpenWindow(aRequest, &aResult, &anError)) {
        std::fprintf(stderr, "no window: %s\n", anError.c_str());
        return 1;
    }
    Platform::Display& aDisplay = aSystem->GetDisplay();
    if (aDisplay.Desktop().mBitsPerPixel != 32) {
        std::fprintf(stderr, "the desktop is reported at %d bits, not 32\n", aDisplay.Desktop().mBitsPerPixel);
        return 1;
    }
    if (aDisplay.OpenScreen(ScreenRequest{}) != SurfaceResult::Ok || !DrawFrame(aDisplay)) {
        std::fprintf(stderr, "the frame could not be drawn\n");
        return 1;
    }
    const int32_t aWindowScale = static_cast<SdlWindowSystem&>(*aSystem).Mapping().mScale;
    Settle(*aSystem);
    if (!CheckScreen(*aSystem, aWindowScale, "windowed"))
        return 1;

    if (!CheckServices(*aSystem))
        return 1;

    // A renderer reset loses the screen as a lost display would: blits fail until it is reopened,
    // and the reopened screen shows again.
    SDL_Event aReset{};
    aReset.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&aReset);
    aSystem->PumpEvents();
    std::shared_ptr<Surface> anOld = aDisplay.Primary();
    std::shared_ptr<Surface> aScratch = aDisplay.CreateSurface(kFrameWidth, kFrameHeight, SurfaceMemory::System);
    if (!aDisplay.IsLost() || anOld == nullptr ||
        anOld->Blt(nullptr, *aScratch, nullptr) != SurfaceResult::SurfaceLost) {
        std::fprintf(stderr, "a renderer reset did not lose the screen\n");
        return 1;
    }
    // Hidden and shown again, the window holds nothing of the old frame: what shows next is new.
    aSystem->Show(ShowMode::Hidden);
    Settle(*aSystem);
    if (CheckScreen(*aSystem, 0, "hidden (expected to fail)")) {
        std::fprintf(stderr, "the hidden window is still on the screen\n");
        return 1;
    }
    aSystem->Show(ShowMode::Normal);
    if (aDisplay.OpenScreen(ScreenRequest{}) != SurfaceResult::Ok || !DrawFrame(aDisplay)) {
        std::fprintf(stderr, "the screen could not be reopened after the reset\n");
        return 1;
    }
    Settle(*aSystem);
    if (!CheckScreen(*aSystem, aWindowScale, "after a renderer reset"))
        return 1;

    // Full screen: the desktop's own mode, the frame at the largest whole scale, letterboxed.
    aRequest.mFullScreen = true;
    if (!aSystem->OpenWindow(aRequest, &aResult, &anError)) {
        std::fprintf(stderr, "no full screen (%s): %s\n", SurfaceResultName(aResult), anError.c_str());
        return 1;
    }
    ScreenRequest aFull;
    aFull.mFullScreen = true;
    aFull.mFullScreenBits = 32;
    if (aDisplay.OpenScreen(aFull) != SurfaceResult::Ok || !DrawFrame(aDisplay)) {
        std::fprintf(stderr, "the full-screen frame could not be drawn\n");
        return 1;
    }
    DesktopRect aDesktop = aSystem->DesktopBounds();
    Settle(*aSystem);
    // The window covers the screen even without a window manager (a bare X server, as here): the
    // frame shows whole, scaled and centred, not cut to the window's old size.
    const FrameMapping& aMapping = static_cast<SdlWindowSystem&>(*aSystem).Mapping();
    const int32_t aFullScale = FitScale(kFrameWidth, kFrameHeight, aDesktop.Width(), aDesktop.Height());
    DesktopRect aPlace = CentredFrame(kFrameWidth, kFrameHeight, aFullScale, aDesktop.Width(), aDesktop.Height());
    if (aMapping.mScale != aFullScale || aMapping.mOffsetX != aPlace.mLeft || aMapping.mOffsetY != aPlace.mTop) {
        std::fprintf(stderr, "full screen: frame at (%d,%d) scale %d, expected (%d,%d) scale %d\n", aMapping.mOffsetX,
                     aMapping.mOffsetY, aMapping.mScale, aPlace.mLeft, aPlace.mTop, aFullScale);
        return 1;
    }
    Box aShown;
    if (!CheckScreenAt(*aSystem, aFullScale, "full screen", &aShown))
        return 1;
    if (aShown.mLeft != aDesktop.mLeft + aPlace.mLeft || aShown.mTop != aDesktop.mTop + aPlace.mTop) {
        std::fprintf(stderr, "full screen: the frame shows at (%d,%d), not at (%d,%d)\n", aShown.mLeft, aShown.mTop,
                     aDesktop.mLeft + aPlace.mLeft, aDesktop.mTop + aPlace.mTop);
        return 1;
    }
    std::printf("full screen: frame at (%d,%d), scale %d, letterboxed in %d x %d\n", aPlace.mLeft, aPlace.mTop,
                aFullScale, aDesktop.Width(), aDesktop.Height());

    // And back into a window of its own size.
    aRequest.mFullScreen = false;
    if (!aSystem->OpenWindow(aRequest, &aResult, &anError) ||
        aDisplay.OpenScreen(ScreenRequest{}) != SurfaceResult::Ok || !DrawFrame(aDisplay)) {
        std::fprintf(stderr, "no window after full screen (%s): %s\n", SurfaceResultName(aResult), anError.c_str());
        return 1;
    }
    Settle(*aSystem);
    if (!CheckScreen(*aSystem, aWindowScale, "windowed after full screen"))
        return 1;
    aSystem->CloseWindow();
    return 0;
}

int RunHeadless(const std::string& thePng)
{
    HeadlessWindowSystem aSystem;
    WindowRequest aRequest;
    aRequest.mVisible = true;
    aSystem.OpenWindow(aRequest, nullptr, nullptr);
    if (aSystem.GetDisplay().OpenScreen(ScreenRequest{}) != SurfaceResult::Ok || !DrawFrame(aSystem.GetDisplay()))
        return 1;
    aSystem.PumpEvents();
    std::string anError;
    if (!aSystem.GetHeadlessDisplay().WriteLastFramePng(thePng, &anError)) {
        std::fprintf(stderr, "%s\n", anError.c_str());
        return 1;
    }
    PresentedFrame aFrame = aSystem.GetHeadlessDisplay().LastFrame();
    return CheckFrame(
               aFrame.mWidth, aFrame.mHeight, [&](int32_t x, int32_t y) { return aFrame.At(x, y); }, 1, "headless")
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--headless") == 0)
        return RunHeadless(argv[2]);
    if (argc != 1) {
        std::fprintf(stderr, "usage: window_smoke [--headless frame.png]\n");
        return 2;
    }
    return RunSdl();
}
