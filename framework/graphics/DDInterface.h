// The display device: the primary surface and its back buffer, the draw surface every frame is
// drawn into, the software cursor, the set of live surface images, and the screen's pixel format.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/graphics/DisplayResult.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/Rect.h"
#include "framework/util/CriticalSection.h"
#include "platform/Display.h"

namespace Quib {

class GraphicsHost;
class DDImage;
class Image;
class MemoryImage;
class D3DInterface;
class D3DTester;

// A display step's result as the error texts carry it: 0 for success, a failure is the negated
// Platform::SurfaceResult (so failures are negative, as the checks expect).
int32_t DisplayResultCode(Platform::SurfaceResult theResult);
// The name of a display result code for error texts ("DDERR_SURFACELOST", ...); a code not in the
// table gives its value in lower-case hexadecimal ("%x": eight digits for failures). The table
// names the results our platform layer can give (Platform::SurfaceResult), each by the DirectX
// name of the failure it stands for, so texts and logs read as they always did; DirectX's many
// other codes name failures that layer never reports, and have no entry.
std::string DirectXErrorName(int32_t theResult);

// One display for the application's life. Init may run any number of times (mode switches, a lost
// screen); only a run that reaches its end sets mInitialized.
//
// Platform mapping: the DirectDraw object is the platform display (mDD); the primary surface is
// the frame itself (its (0, 0) is the frame's corner, so the window's origin never enters), and the
// window system's pump shows it on the main thread whenever it changed. Redraw only blits (and
// flips) into it and may run on any thread holding nothing else.
//
// 3D: the renderer draws every frame into its device's render target, and the frame stays there:
// Redraw ends the scene and has the platform display show the target (ShowDeviceFrames), with the
// software cursor as the display's overlay, which the back end's renderer draws over it. Nothing
// is read back from the device but by SecureFrame, for those who need the pixels. In 3D, Redraw
// runs on the main thread only.
//
// Threads: mCritSect (re-entrant) is held for Init, Redraw, SetVideoOnlyDraw, CreateSurface,
// Cleanup, AddImage, RemoveImage and the cursor operations; the cursor thread calls SetCursorPos
// every 10 ms. Whoever holds mCritSect may take the platform display's lock inside it, never the
// other way round. mIs3D and mInitialized are read by drawing code without the lock.
class DDInterface : public NativeDisplay {
public:
    GraphicsHost* mApp;                                   // not owned; may be null (tests)
    D3DInterface* mD3DInterface = nullptr;                // the 3D renderer; owned, for the display's whole life
    D3DTester* mD3DTester = nullptr;                      // the capability test with its results; owned, made once
    std::atomic<bool> mIs3D{false};                       // draw through the 3D renderer
    CriticalSection mCritSect;                            // the display lock
    Platform::Display* mDD = nullptr;                     // the platform display given to the last Init; not owned
    std::shared_ptr<Platform::Surface> mPrimarySurface;   // the shown frame
    std::shared_ptr<Platform::Surface> mSecondarySurface; // full screen: back buffer; windowed: a
                                                          // video-memory frame (video-only drawing)
    std::shared_ptr<Platform::Surface> mDrawSurface;      // system memory; every frame is drawn here
    int32_t mWidth = 0;                                   // game area size, from the last Init
    int32_t mHeight = 0;
    int32_t mFullscreenBits = 0;         // depth asked for in full screen (16 or 32)
    uint32_t mRefreshRate = 60;          // Hz, at least 60
    uint32_t mMillisecondsPerFrame = 16; // 1000 / mRefreshRate
    // Saturation tables of the additive surface loops: for a channel of b bits and n = 2^b - 1,
    // 2n + 1 entries, entry i = min(i, n).
    std::vector<int32_t> mRedAddTable;
    std::vector<int32_t> mGreenAddTable;
    std::vector<int32_t> mBlueAddTable;
    std::atomic<bool> mInitialized{false}; // the last Init completed; Redraw does nothing until then
    bool mIsWindowed = false;
    DDImage* mScreenImage = nullptr; // owned; wraps the draw surface. Fetch again after Init.
    std::set<DDImage*> mDDImageSet;  // every live surface image (not owned), under the lock
    bool mVideoOnlyDraw = false;
    int32_t mInitCount = 0;    // successful Init calls
    int32_t mCursorWidth = 64; // size of the cursor's save areas
    int32_t mCursorHeight = 64;
    int32_t mCursorX = 0; // cursor position (centre of its area) in frame pixels
    int32_t mCursorY = 0;
    Image* mCursorImage = nullptr;                     // not owned; null: no software cursor
    bool mCursorDrawn = false;                         // the cursor is on the primary, its background in mOldCursorArea
    std::shared_ptr<Platform::Surface> mOldCursorArea; // what lies under the drawn cursor
    std::shared_ptr<Platform::Surface> mNewCursorArea; // work area for a move
    DDImage* mOldCursorAreaImage = nullptr;            // owned images over the two areas
    DDImage* mNewCursorAreaImage = nullptr;
    std::string mErrorString; // "step: NAME" of the last failed step; never cleared
    // Every surface blit and image draw of the cursor operations adds one (for the cursor's cost).
    uint64_t mCursorBltCount = 0;
    uint64_t mCursorDrawCount = 0;

    explicit DDInterface(GraphicsHost* theApp);
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;
    ~DDInterface() override;

    // The whole set-up for a frame of theWidth x theHeight on theDisplay: windowed at the
    // desktop's depth, or full screen at theFullscreenBits. Secures every surface image first and
    // rebuilds their surfaces afterwards. Returns a DDInterfaceResult; on failure mErrorString
    // holds "step: NAME" (RESULT_INVALID_COLORDEPTH leaves it alone).
    int32_t Init(Platform::Display* theDisplay, bool theIsWindowed, int32_t theWidth, int32_t theHeight,
                 int32_t theFullscreenBits);
    // Puts the draw surface (or theClipRect of it; null = all) with the cursor into the primary:
    // a blit windowed, a blit into the back buffer and a flip in full screen. False when not
    // initialised or when the blit/flip failed (a lost screen: the caller re-runs Init).
    // In 3D the display shows the device's target instead (the whole frame; the clip is not needed).
    bool Redraw(const Rect* theClipRect);
    // In 3D, reads the frame back from the device into the draw surface and the primary, as a
    // software present leaves them, for whoever reads their pixels (a frame written out, the image
    // dump, a demo's recorded frames). Nothing to do in 2D (true). False when the read failed.
    bool SecureFrame();
    // Chooses the surface the screen image wraps (and makes the windowed video-memory frame).
    void SetVideoOnlyDraw(bool theVideoOnly);
    DDImage* GetScreenImage() { return mScreenImage; }
    // The display's only way to make surfaces: theWidth x theHeight in the display's format (this
    // NativeDisplay's). Returns a display result code (0 or negative).
    int32_t CreateSurface(int32_t theWidth, int32_t theHeight, Platform::SurfaceMemory theMemory,
                          std::shared_ptr<Platform::Surface>* theSurface);
    void AddImage(DDImage* theImage);
    void RemoveImage(DDImage* theImage);
    // Drops an image's texture record (its textures and palette), and the renderer forgets it.
    // Takes no lock: the application calls it with the display lock held.
    void Remove3DData(MemoryImage* theImage);
    static std::string ResultToString(int32_t theResult);
    // False for success (0 or positive); a failure stores "theStep: NAME" in mErrorString, true.
    bool CheckResult(int32_t theResult, const char* theStep);
    // Releases every surface and the screen and cursor images.
    void Cleanup();
    // Runs the 3D capability test on theDisplay once (when the application wants it) and chooses
    // mIs3D from it; true when it ran now.
    bool Run3DTest(Platform::Display* theDisplay);
    // The 3D choice after a capability test: a failure always turns 3D off; automatic 3D with a
    // clean result turns it on; new results with a warning turn it off; otherwise it stays.
    static bool Decide3D(bool theAutoEnable, bool theFailed, bool theWarned, bool theResultsChanged, bool theIs3D);

    // Fills the NativeDisplay fields and the add tables from theFormat (Init does it from the
    // primary surface). False for a format that is neither 16 nor 32 bits.
    bool SetPixelFormat(const Platform::PixelFormat& theFormat);
    // The format surfaces of this display are made in.
    Platform::PixelFormat GetPixelFormat() const;

    // The software cursor. SetCursorImage (main thread) and SetCursorPos (cursor thread) take the
    // lock themselves; the three steps below expect it held. theTarget null means "nothing".
    void SetCursorImage(Image* theImage);
    void SetCursorPos(int32_t theX, int32_t theY);
    void DrawCursorTo(Platform::Surface* theTarget, bool theAddOrigin);
    void RestoreOldCursorArea(Platform::Surface* theTarget, bool theAddOrigin);
    void MoveCursorTo(Platform::Surface* theTarget, bool theAddOrigin, int32_t theX, int32_t theY);
    // The cursor's area for a position: theTarget the visible part in frame pixels (plus the
    // window's origin when asked, which is (0, 0) here), theSave the same pixels in the save area.
    void PlaceCursorArea(int32_t theX, int32_t theY, bool theAddOrigin, Rect* theTarget, Rect* theSave) const;

    // For tests: the next run of the named Init step ("CreateSurface Windowed DrawSurface",
    // "CreateClipper FullScreen", "GetAttachedSurface", ...) fails with theResult.
    void FailNextStep(const std::string& theStep, Platform::SurfaceResult theResult);

private:
    int32_t StepResult(const char* theStep, int32_t theActual);
    // An Init step with its result theActual (or the failure a test asked for), checked: true when
    // it failed, the error text then set.
    bool StepFailed(const char* theStep, int32_t theActual);
    // The Init step that makes a system-memory surface; a failed one is dropped.
    bool SurfaceStepFailed(const char* theStep, int32_t theWidth, int32_t theHeight,
                           std::shared_ptr<Platform::Surface>* theSurface);
    // The 2D present of theRect: the draw surface with the cursor into the primary. Display lock
    // and platform lock held.
    bool PresentDrawSurface(const Rect& theRect);
    // Hands the cursor's area (its image centred, as the software cursor draws it) and place to the
    // platform display's overlay, while it shows the 3D device's frames.
    void UpdateCursorOverlay();
    // Writes a rectangle of the 3D frame (ARGB) into the draw surface; false when it cannot be locked.
    bool PutFrame(const Rect& theRect, const std::vector<uint32_t>& theArgb);
    bool CursorBlt(Platform::Surface* theDest, const Rect& theDestRect, Platform::Surface* theSource,
                   const Rect& theSourceRect);
    void DrawCursorImage(DDImage* theImage, int32_t theX, int32_t theY);

    std::string mFailStep;
    Platform::SurfaceResult mFailResult = Platform::SurfaceResult::Ok;
};

} // namespace Quib
