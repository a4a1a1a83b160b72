// The display: pixel surfaces in memory, the primary surface that is shown, and the display lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace Platform {

// Results of surface and display operations. Names (SurfaceResultName) are for error texts.
enum class SurfaceResult : int32_t {
    Ok = 0,
    InvalidParams,      // bad size, null or foreign surface, flags that make no sense
    InvalidRect,        // a rectangle empty, inverted or not wholly inside its surface
    SurfaceLost,        // the display lost the surface's contents; Restore it, then redraw
    SurfaceBusy,        // the surface is locked
    NotLocked,          // Unlock without Lock
    InvalidPixelFormat, // a depth other than 16 or 32 bits, or two surfaces of different formats
    Unsupported,        // e.g. a blit that would have to stretch, Flip without a back buffer
    OutOfMemory,        // the pixels could not be allocated (or the video-memory budget is spent)
    NoColorKey,         // asked for a colour key that is not set
    NotOpen,            // the screen is not open
    ModeRefused,        // full screen at that depth cannot be shown
    ExclusiveRefused,   // full screen cannot be had at all (the window system refused it)
    Failed,             // a 3D device's call failed for a reason of the back end's own
};
const char* SurfaceResultName(SurfaceResult theResult); // "SURFACE_LOST", ...

// A pixel layout: 16 or 32 bits per pixel with the channel masks inside a pixel.
struct PixelFormat {
    int32_t mBitsPerPixel = 32;
    uint32_t mRedMask = 0x00FF0000;
    uint32_t mGreenMask = 0x0000FF00;
    uint32_t mBlueMask = 0x000000FF;

    static PixelFormat Rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
    static PixelFormat Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
    static PixelFormat Xrgb8888() { return {32, 0x00FF0000, 0x0000FF00, 0x000000FF}; }

    int32_t BytesPerPixel() const { return mBitsPerPixel / 8; }
    bool IsUsable() const; // 16 or 32 bits with three non-empty masks
    // theArgb (0xAARRGGBB) in this format: the top bits of each channel at the mask's place.
    uint32_t FromArgb(uint32_t theArgb) const;
    // A pixel value of this format as opaque 0xFFRRGGBB, the low bits of short channels zero.
    uint32_t ToArgb(uint32_t theValue) const;
    bool operator==(const PixelFormat& theOther) const = default;
};

// A rectangle of pixels: left and top included, right and bottom excluded.
struct PixelRect {
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;

    int32_t Width() const { return mRight - mLeft; }
    int32_t Height() const { return mBottom - mTop; }
    bool operator==(const PixelRect& theOther) const = default;
};

// Where a surface's pixels are meant to live. Every surface is in memory here; the kind only
// decides which surfaces the display's loss takes with it (video memory is lost, system is not)
// and which count against a video-memory budget.
enum class SurfaceMemory : uint8_t { System, Video };

// What Lock hands out: rows of the surface start mPitch bytes apart (mPitch may exceed
// mWidth * bytes per pixel; always step by the pitch).
struct SurfaceLock {
    uint8_t* mBits = nullptr;
    int32_t mPitch = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    PixelFormat mFormat;
};

namespace BltFlag {
inline constexpr uint32_t kNone = 0;
// Source pixels equal to the source surface's colour key are not copied.
inline constexpr uint32_t kSourceColorKey = 1;
} // namespace BltFlag

class Display;
class Device3D;
struct DisplayCore;

// An allocator of memory on 64-byte boundaries (a cache line): a surface's pixels start there, so
// rows whose pitch is a multiple of 32 bytes start on vector boundaries too.
template <typename T>
struct CacheLineAllocator {
    using value_type = T;
    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&)
    { }
    T* allocate(size_t theCount) { return static_cast<T*>(::operator new(theCount * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* thePointer, size_t) { ::operator delete(thePointer, std::align_val_t(64)); }
    friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) { return true; }
};

// A rectangle of pixels owned by a display. All operations take the display lock and may be
// called from any thread; pixel pointers from Lock are valid until Unlock. Surfaces are shared
// (std::shared_ptr): the display, images and callers may each hold one.
class Surface {
public:
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    int32_t Pitch() const { return mPitch; }
    const PixelFormat& Format() const { return mFormat; }
    SurfaceMemory Memory() const { return mMemory; }
    bool IsPrimary() const { return mIsPrimary; }
    PixelRect Bounds() const { return {0, 0, mWidth, mHeight}; }

    // The whole surface, for reading or writing. A second Lock before Unlock is SurfaceBusy; a
    // lost surface is SurfaceLost. Unlock counts as a change of the pixels.
    SurfaceResult Lock(SurfaceLock* theLock);
    SurfaceResult Unlock();
    bool IsLocked() const;

    // Copies theSource's rectangle (null: all of it) into this surface's rectangle (null: all of
    // it). The two must have the same size and format: nothing is stretched, converted or clipped;
    // a rectangle reaching outside its surface fails with InvalidRect and copies nothing. Source and
    // destination may be the same surface, overlapping. Fails with SurfaceBusy while either is
    // locked and with SurfaceLost when either is lost.
    SurfaceResult Blt(const PixelRect* theDest, Surface& theSource, const PixelRect* theSourceRect,
                      uint32_t theFlags = BltFlag::kNone);
    // Sets every pixel of the rectangle (null: all) to theValue, a pixel of this format.
    SurfaceResult Fill(const PixelRect* theRect, uint32_t theValue);

    // The source colour key: one pixel value that kSourceColorKey blits leave out.
    void SetColorKey(uint32_t theValue);
    void ClearColorKey();
    SurfaceResult GetColorKey(uint32_t* theValue) const; // NoColorKey when none is set

    // A full-screen primary surface with a back buffer exchanges the two buffers' pixels. Anything
    // else: Unsupported.
    SurfaceResult Flip();
    std::shared_ptr<Surface> BackBuffer() const;

    bool IsLost() const;
    // Makes a lost surface usable again; its pixels are undefined (cleared to zero here). Ok for a
    // surface that was not lost. The screen's own surfaces stay lost (SurfaceLost) until the
    // screen is opened again, which makes new ones.
    SurfaceResult Restore();

    // Copies all pixels as they stand into theDest, rows theDestPitch bytes apart (at least
    // Width() * bytes per pixel). Not a change. SurfaceBusy while locked, SurfaceLost when lost.
    SurfaceResult ReadPixels(void* theDest, int32_t theDestPitch) const;

    // Counts every change of the pixels (blits into it, fills, unlocks, flips).
    uint64_t ChangeCount() const;

private:
    friend class Display;
    Surface(std::shared_ptr<DisplayCore> theCore, int32_t theWidth, int32_t theHeight, const PixelFormat& theFormat,
            SurfaceMemory theMemory, bool theIsPrimary);
    bool ClipToSurface(const PixelRect* theRect, PixelRect* theOut) const;
    // Whether the pixels (and theOther's, when given) can be used now: SurfaceLost before
    // SurfaceBusy, else Ok. The caller holds the display's lock.
    SurfaceResult CheckUsable(const Surface* theOther = nullptr) const;

    std::shared_ptr<DisplayCore> mCore;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mPitch;
    PixelFormat mFormat;
    SurfaceMemory mMemory;
    bool mIsPrimary;
    std::vector<uint8_t, CacheLineAllocator<uint8_t>> mPixels;
    bool mLocked = false;
    bool mLost = false;
    bool mHasColorKey = false;
    uint32_t mColorKey = 0;
    uint64_t mChangeCount = 0;
    bool mCountedAsVideo = false;       // its bytes count against the video-memory budget
    std::weak_ptr<Surface> mBackBuffer; // the primary's back buffer; the display owns it
};

// The desktop the program runs on.
struct DisplayMode {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mBitsPerPixel = 32; // as the framework counts: 32 for 8-8-8 desktops whatever the padding
    int32_t mRefreshRate = 0;   // Hz; 0 when unknown
};

// What the program asks the screen to be: a frame of mWidth x mHeight, shown in a window at the
// desktop's depth or full screen at mFullScreenBits (16 or 32; the frame is then kept at that
// depth and shown scaled, the monitor's mode never changes). A depth the display has no full-screen
// mode of is answered with the desktop's own (FullScreenDepth), so that a frame looks the same in
// full screen as in a window. Full screen always has a back buffer.
struct ScreenRequest {
    int32_t mWidth = 640;
    int32_t mHeight = 480;
    bool mFullScreen = false;
    int32_t mFullScreenBits = 16;
};

// The depth a full screen asked at theAskedBits is shown at: the asked one when the display has a
// full-screen mode of it (theModeBits, as the framework counts: 16 or 32), else the desktop's.
// Depths other than 16 and 32 are returned as asked (and refused by OpenScreen).
int32_t FullScreenDepth(int32_t theAskedBits, const std::vector<int32_t>& theModeBits, int32_t theDesktopBits);

// The display: makes surfaces, keeps the primary surface (the frame that is shown) and shows it.
// Back ends differ only in how a frame is shown and what the desktop is; the surfaces are the
// same memory surfaces everywhere, so a software 3D device can later render into any of them
// through Lock (its render target being the draw surface) without the back ends knowing. Threads: every method takes the display lock except Present,
// which is for the main thread (the only one that may touch the window system).
class Display {
public:
    virtual ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    virtual const char* Name() const = 0;
    virtual DisplayMode Desktop() const = 0;

    // The display lock: recursive, so a caller may hold it across several surface calls (the
    // cursor thread holds it while it moves the cursor on the primary surface).
    std::recursive_mutex& Lock();

    // Makes the primary surface (and the back buffer in full screen) for theRequest, dropping the
    // previous ones. Windowed on a desktop that is neither 16 nor 32 bits: InvalidPixelFormat.
    // Full screen at another depth: ModeRefused.
    SurfaceResult OpenScreen(const ScreenRequest& theRequest);
    void CloseScreen();
    bool IsOpen() const;
    ScreenRequest Screen() const; // the last request that opened the screen

    // The depths (16, 32) the display has full-screen modes of. Until a back end says otherwise
    // both, as a display that emulates the one it lacks.
    void SetFullScreenDepths(const std::vector<int32_t>& theBits);
    std::vector<int32_t> FullScreenDepths() const;

    // The primary surface is the frame itself, not the desktop: its (0, 0) is the frame's top-left
    // corner wherever the window is, so the window's position never enters drawing or blitting.
    std::shared_ptr<Surface> Primary() const;    // null while closed
    std::shared_ptr<Surface> BackBuffer() const; // null unless open full screen
    // The format of new surfaces: the primary's while open, else the desktop's.
    PixelFormat ScreenFormat() const;

    // A new surface, theFormat or the screen format. Null (reason in theResult) for a size outside
    // 1..16384, an unusable format, memory that cannot be had, or a spent video-memory budget.
    std::shared_ptr<Surface> CreateSurface(int32_t theWidth, int32_t theHeight, SurfaceMemory theMemory,
                                           const PixelFormat* theFormat = nullptr, SurfaceResult* theResult = nullptr);

    // The screen's contents are gone (a back end's renderer was lost, or a test says so): the
    // primary, its back buffer and all video-memory surfaces report SurfaceLost until restored, and
    // IsLost is true until the next OpenScreen.
    void LoseScreen();
    bool IsLost() const;

    // Shows the primary surface when it changed since it was last shown (or theForce). Main thread
    // only. False when nothing was shown (closed, lost, locked, unchanged, too soon after the last
    // frame shown, or the back end failed). A change held back for being too soon is shown by a
    // later call.
    bool Present(bool theForce = false);
    uint64_t PresentCount() const;

    // Frames drawn by the 3D device. While on, Present shows the device's render target as it
    // stands, with the overlay over it, instead of the primary surface (which nobody sees then): a
    // frame goes to the window without leaving the device. A back end without a device shows nothing.
    void ShowDeviceFrames(bool theOn);
    bool ShowsDeviceFrames() const;
    // A new frame stands in the device's target: the next Present shows it.
    void DeviceFrameChanged();
    // The overlay, a small picture the back end's renderer draws over device frames (the software
    // cursor): theArgb is copied, theWidth x theHeight words of 0xAARRGGBB, blended by their alpha.
    // Null (or an empty size) takes it away. MoveOverlay places its top-left corner in frame pixels;
    // what reaches outside the frame is not shown. Each is a change the next Present shows. Any thread.
    void SetOverlay(const uint32_t* theArgb, int32_t theWidth, int32_t theHeight);
    void MoveOverlay(int32_t theX, int32_t theY);
    struct Overlay;
    Overlay CurrentOverlay() const;
    // Frames are shown at most once per theMilliseconds of the program's clock (0: no limit, the
    // start): a screen cannot show more than it refreshes, and each frame shown costs the work of
    // scaling and handing it over. theForce still shows at once.
    void SetMinPresentInterval(uint32_t theMilliseconds);

    // Limits the bytes of all video-memory surfaces alive at once (0: no limit), so that tests can
    // run out of video memory.
    void SetVideoMemoryLimit(uint64_t theBytes);

    // The back end's 3D device (main thread only), or null with the reason in theReason where
    // there is none (the base has none: everything is drawn in software).
    virtual Device3D* GetDevice3D(std::string* theReason);

    // The overlay as it stands, for back ends; mVersion counts its picture's changes.
    struct Overlay {
        std::vector<uint32_t> mArgb;
        int32_t mWidth = 0;
        int32_t mHeight = 0;
        int32_t mX = 0;
        int32_t mY = 0;
        uint64_t mVersion = 0;
    };

protected:
    Display();
    // Takes the overlay for showing the device's target with it (display lock held: copy what is
    // needed); FinishFrame then shows them. False when the back end cannot (no device, no target).
    virtual bool ShowDeviceFrame(const Overlay& theOverlay);
    // Takes theFrame's pixels for showing (the primary surface, locked by nobody, display lock
    // held, so keep it short: copy). False on failure.
    virtual bool ShowFrame(const Surface& theFrame) = 0;
    // Shows what ShowFrame took, after the display lock is left, so that slow work (scaling,
    // waiting for the screen) never holds up the threads that draw. False on failure.
    virtual bool FinishFrame() { return true; }
    // The back end's say on a request before surfaces are made (e.g. a test's refusal). Ok: go on.
    virtual SurfaceResult CheckRequest(const ScreenRequest& theRequest);

private:
    std::shared_ptr<DisplayCore> mCore;
    std::shared_ptr<Surface> mPrimary;
    std::shared_ptr<Surface> mBackBuffer;
    ScreenRequest mScreen;
    std::vector<int32_t> mFullScreenDepths{16, 32};
    bool mOpen = false;
    uint64_t mShownChangeCount = 0;
    bool mShownOnce = false;
    uint32_t mMinPresentInterval = 0;
    uint32_t mLastPresentTime = 0;
    std::atomic<uint64_t> mPresentCount{0};
    bool mShowDeviceFrames = false;
    uint64_t mDeviceChangeCount = 0; // device frames and overlay changes
    uint64_t mShownDeviceChangeCount = 0;
    Overlay mOverlay;
};

// Channel layout of a mask: the lowest set bit and the number of bits up to the highest set bit.
void MaskShiftAndBits(uint32_t theMask, int32_t* theShift, int32_t* theBits);

} // namespace Platform
