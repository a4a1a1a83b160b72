// Memory surfaces and the display that owns them.
#include "platform/Display.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Platform {

// What a display and all its surfaces share: the lock, the list of live surfaces (so that a loss
// can reach them) and the video-memory budget. Surfaces keep it alive, so a surface that outlives
// its display stays safe to use and to destroy.
struct DisplayCore {
    // Recursive because locked code calls locked code: OpenScreen calls CloseScreen, and dropping
    // the last reference to a buffer there runs ~Surface, which locks again.
    std::recursive_mutex mLock;
    // Not owning: CreateSurface adds a surface and ~Surface takes it out, so each pointer here is
    // to a living object.
    std::set<Surface*> mSurfaces;
    // Set by LoseScreen and cleared only when OpenScreen succeeds.
    bool mLost = false;
    // In bytes; 0 means no limit.
    uint64_t mVideoMemoryLimit = 0;
    // Sum of the pixel bytes, row padding included, of the living surfaces that have
    // mCountedAsVideo set.
    uint64_t mVideoMemoryUsed = 0;
};

namespace {

// Keeps the size arithmetic within int32_t: 16384 pixels of 4 bytes make a row of 65536 bytes, and
// 16384 such rows make 1 GiB.
constexpr int32_t kMaxSurfaceSide = 16384;
// Rows start on 32-byte boundaries (the pixels on a 64-byte one), as a driver's surfaces would, so
// callers must use the pitch.
constexpr int32_t kRowAlignment = 32;

} // namespace

const char* SurfaceResultName(SurfaceResult theResult)
{
    switch (theResult) {
    case SurfaceResult::Ok:
        return "OK";
    case SurfaceResult::InvalidParams:
        return "INVALID_PARAMS";
    case SurfaceResult::InvalidRect:
        return "INVALID_RECT";
    case SurfaceResult::SurfaceLost:
        return "SURFACE_LOST";
    case SurfaceResult::SurfaceBusy:
        return "SURFACE_BUSY";
    case SurfaceResult::NotLocked:
        return "NOT_LOCKED";
    case SurfaceResult::InvalidPixelFormat:
        return "INVALID_PIXEL_FORMAT";
    case SurfaceResult::Unsupported:
        return "UNSUPPORTED";
    case SurfaceResult::OutOfMemory:
        return "OUT_OF_MEMORY";
    case SurfaceResult::NoColorKey:
        return "NO_COLOR_KEY";
    case SurfaceResult::NotOpen:
        return "NOT_OPEN";
    case SurfaceResult::ModeRefused:
        return "MODE_REFUSED";
    case SurfaceResult::ExclusiveRefused:
        return "EXCLUSIVE_REFUSED";
    case SurfaceResult::Failed:
        return "FAILED";
    }
    return "UNKNOWN";
}

// Finds the lowest and highest set bits of the mask; the width is the distance between them, so
// the mask is taken to be one unbroken run. 0x07E0 has its lowest bit at 5 and its highest at 10,
// giving shift 5 and 6 bits. Either output may be null.
void MaskShiftAndBits(uint32_t theMask, int32_t* theShift, int32_t* theBits)
{
    int32_t aShift = 0;
    int32_t aBits = 0;
    // A zero mask gives shift 0 and 0 bits; without this test the searches below would find no set
    // bit to stop at.
    if (theMask != 0) {
        while (((theMask >> aShift) & 1u) == 0)
            ++aShift;
        int32_t aHigh = 31;
        while (((theMask >> aHigh) & 1u) == 0)
            --aHigh;
        aBits = aHigh - aShift + 1;
    }
    if (theShift != nullptr)
        *theShift = aShift;
    if (theBits != nullptr)
        *theBits = aBits;
}

// Accepts 16 or 32 bits per pixel with three non-empty colour masks that fit the pixel and share
// no bit. The copy and fill loops rely on this, as they treat whatever is not 16-bit as 4 bytes a
// pixel.
bool PixelFormat::IsUsable() const
{
    if (mBitsPerPixel != 16 && mBitsPerPixel != 32)
        return false;
    if (mRedMask == 0 || mGreenMask == 0 || mBlueMask == 0)
        return false;
    uint32_t aLimit = mBitsPerPixel == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    return (mRedMask | mGreenMask | mBlueMask) <= aLimit && (mRedMask & mGreenMask) == 0 &&
           (mRedMask & mBlueMask) == 0 && (mGreenMask & mBlueMask) == 0;
}

// Keeps the top bits of each channel and ignores the alpha. In Rgb565, 0xFF8040 becomes 0xF800 for
// red, 0x80 >> 2 = 0x20 at shift 5 for green and 0x40 >> 3 = 8 for blue, together 0xFC08.
uint32_t PixelFormat::FromArgb(uint32_t theArgb) const
{
    uint32_t aValue = 0;
    const uint32_t aMasks[3] = {mRedMask, mGreenMask, mBlueMask};
    for (int32_t c = 0; c < 3; ++c) {
        int32_t aShift = 0;
        int32_t aBits = 0;
        MaskShiftAndBits(aMasks[c], &aShift, &aBits);
        uint32_t aChannel = (theArgb >> (16 - 8 * c)) & 0xFFu;
        // A channel wider than 8 bits is shifted up so that the 8 known bits land at its top.
        uint32_t aTop = aBits >= 8 ? (aChannel << (aBits - 8)) : (aChannel >> (8 - aBits));
        aValue |= (aTop << aShift) & aMasks[c];
    }
    return aValue;
}

// The reverse of FromArgb, with alpha always 0xFF. Bits a narrow channel lacks come back as zeros,
// not as repeated high bits, so Rgb565 white (0xFFFF) reads as 0xFFF8FCF8.
uint32_t PixelFormat::ToArgb(uint32_t theValue) const
{
    uint32_t anArgb = 0xFF000000u;
    const uint32_t aMasks[3] = {mRedMask, mGreenMask, mBlueMask};
    for (int32_t c = 0; c < 3; ++c) {
        int32_t aShift = 0;
        int32_t aBits = 0;
        MaskShiftAndBits(aMasks[c], &aShift, &aBits);
        uint32_t aChannel = (theValue & aMasks[c]) >> aShift;
        uint32_t anEight = aBits >= 8 ? (aChannel >> (aBits - 8)) : ((aChannel << (8 - aBits)) & 0xFFu);
        anArgb |= anEight << (16 - 8 * c);
    }
    return anArgb;
}

// ---------------------------------------------------------------------------------------------
// Surface

Surface::Surface(std::shared_ptr<DisplayCore> theCore, int32_t theWidth, int32_t theHeight,
                 const PixelFormat& theFormat, SurfaceMemory theMemory, bool theIsPrimary)
    : mCore(std::move(theCore)), mWidth(theWidth), mHeight(theHeight), mFormat(theFormat), mMemory(theMemory),
      mIsPrimary(theIsPrimary)
{
    int32_t aRowBytes = theWidth * theFormat.BytesPerPixel();
    // Rounds the row up to the next multiple of kRowAlignment: 100 pixels of 4 bytes are 400
    // bytes, (400 + 31) / 32 = 13, so the pitch is 416.
    mPitch = (aRowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // Surfaces start zeroed. When the memory cannot be had this throws std::bad_alloc, which
    // OpenScreen and CreateSurface turn into OutOfMemory.
    mPixels.assign(static_cast<size_t>(mPitch) * static_cast<size_t>(mHeight), 0);
}

Surface::~Surface()
{
    std::lock_guard<std::recursive_mutex> aLock(mCore->mLock);
    // Does nothing for the screen's buffers and for a surface refused over the budget, which were
    // never listed.
    mCore->mSurfaces.erase(this);
    // Only a surface that was charged to the budget gives its bytes back; the minimum keeps the
    // unsigned total from wrapping below zero.
    if (mCountedAsVideo)
        mCore->mVideoMemoryUsed -= std::min<uint64_t>(mCore->mVideoMemoryUsed, mPixels.size());
}

// Nothing is trimmed: a rectangle that is empty or reaches outside the surface is refused, and
// theOut is then left alone. Null stands for the whole surface. Right and bottom are exclusive, so
// mRight may equal mWidth.
bool Surface::ClipToSurface(const PixelRect* theRect, PixelRect* theOut) const
{
    PixelRect aRect = theRect != nullptr ? *theRect : Bounds();
    if (aRect.mLeft < 0 || aRect.mTop < 0 || aRect.mRight > mWidth || aRect.mBottom > mHeight ||
        aRect.mLeft >= aRect.mRight || aRect.mTop >= aRect.mBottom)
        return false;
    *theOut = aRect;
    return true;
}

// The caller must hold the core's lock. Loss is tested before locking, so a surface that is both
// reports SurfaceLost.
SurfaceResult Surface::CheckUsable(const Surface* theOther) const
{
    if (mLost || (theOther != nullptr && theOther->mLost))
        return SurfaceResult::SurfaceLost;
    if (mLocked || (theOther != nullptr && theOther->mLocked))
        return SurfaceResult::SurfaceBusy;
    return SurfaceResult::Ok;
}

SurfaceResult Surface::Lock(SurfaceLock* theLock)
{
    if (theLock == nullptr)
        return SurfaceResult::InvalidParams;
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    if (SurfaceResult aState = CheckUsable(); aState != SurfaceResult::Ok)
        return aState;
    // The mutex is released on return; from then on this flag is what protects the pixels. Until
    // Unlock, Blt, Fill, Flip, ReadPixels and a second Lock answer SurfaceBusy, which also keeps
    // mBits from being swapped away by Flip.
    mLocked = true;
    theLock->mBits = mPixels.data();
    theLock->mPitch = mPitch;
    theLock->mWidth = mWidth;
    theLock->mHeight = mHeight;
    theLock->mFormat = mFormat;
    return SurfaceResult::Ok;
}

SurfaceResult Surface::Unlock()
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    // Loss is not tested here, so a surface lost while it was locked can still be unlocked.
    if (!mLocked)
        return SurfaceResult::NotLocked;
    mLocked = false;
    // Counted as a change whether or not the caller wrote anything, since writes through mBits
    // cannot be seen; Present uses the count to tell whether there is something new.
    ++mChangeCount;
    return SurfaceResult::Ok;
}

bool Surface::IsLocked() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mLocked;
}

SurfaceResult Surface::Blt(const PixelRect* theDest, Surface& theSource, const PixelRect* theSourceRect,
                           uint32_t theFlags)
{
    // Both surfaces must share one core, because the single lock taken below has to cover both.
    // Flags other than the colour key are refused, not ignored.
    if (theSource.mCore != mCore || (theFlags & ~BltFlag::kSourceColorKey) != 0)
        return SurfaceResult::InvalidParams;
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    if (SurfaceResult aState = CheckUsable(&theSource); aState != SurfaceResult::Ok)
        return aState;
    PixelRect aDest;
    PixelRect aSource;
    if (!ClipToSurface(theDest, &aDest) || !theSource.ClipToSurface(theSourceRect, &aSource))
        return SurfaceResult::InvalidRect;
    // There is no stretching: both rectangles must have the same size.
    if (aDest.Width() != aSource.Width() || aDest.Height() != aSource.Height())
        return SurfaceResult::Unsupported;
    // Pixels are copied as raw values without conversion, so the formats must be equal.
    if (!(theSource.mFormat == mFormat))
        return SurfaceResult::InvalidPixelFormat;
    bool aKeyed = (theFlags & BltFlag::kSourceColorKey) != 0;
    if (aKeyed && !theSource.mHasColorKey)
        return SurfaceResult::NoColorKey;

    const int32_t aBytes = mFormat.BytesPerPixel();
    const size_t aRowBytes = static_cast<size_t>(aDest.Width()) * static_cast<size_t>(aBytes);
    const int32_t aRows = aDest.Height();
    // Copy rows bottom-up when moving down within one surface, so overlapping rows survive.
    const bool aBackwards = &theSource == this && aDest.mTop > aSource.mTop;
    for (int32_t r = 0; r < aRows; ++r) {
        // Moving rows 0..2 down to 1..3 copies row 2 first, then 1, then 0; going top-down would
        // overwrite row 1 before it was read.
        int32_t aRow = aBackwards ? aRows - 1 - r : r;
        uint8_t* aTo = mPixels.data() + static_cast<size_t>(aDest.mTop + aRow) * mPitch +
                       static_cast<size_t>(aDest.mLeft) * aBytes;
        const uint8_t* aFrom = theSource.mPixels.data() + static_cast<size_t>(aSource.mTop + aRow) * theSource.mPitch +
                               static_cast<size_t>(aSource.mLeft) * aBytes;
        if (!aKeyed) {
            // memmove rather than memcpy, because source and destination may overlap within a row
            // when a surface is copied sideways onto itself.
            std::memmove(aTo, aFrom, aRowBytes);
            continue;
        }
        // A keyed copy within one row of one surface: take the row aside first.
        std::vector<uint8_t> aRowCopy;
        // The pixel loops below run left to right, so a copy to the right within one row would
        // otherwise read pixels it had just written.
        if (&theSource == this) {
            aRowCopy.assign(aFrom, aFrom + aRowBytes);
            aFrom = aRowCopy.data();
        }
        if (aBytes == 2) {
            const uint16_t aKey = static_cast<uint16_t>(theSource.mColorKey);
            for (int32_t x = 0; x < aDest.Width(); ++x) {
                uint16_t aValue;
                // Going through memcpy keeps the access valid whatever type or alignment the bytes
                // have.
                std::memcpy(&aValue, aFrom + 2 * x, 2);
                if (aValue != aKey)
                    std::memcpy(aTo + 2 * x, &aValue, 2);
            }
        } else {
            // All 32 bits are compared, so bits outside the colour masks must match the key as
            // well.
            const uint32_t aKey = theSource.mColorKey;
            for (int32_t x = 0; x < aDest.Width(); ++x) {
                uint32_t aValue;
                std::memcpy(&aValue, aFrom + 4 * x, 4);
                if (aValue != aKey)
                    std::memcpy(aTo + 4 * x, &aValue, 4);
            }
        }
    }
    ++mChangeCount;
    return SurfaceResult::Ok;
}

// theValue is a pixel in the surface's own format, not an ARGB colour; FromArgb makes one from the
// other. A 16-bit surface uses only its low 16 bits.
SurfaceResult Surface::Fill(const PixelRect* theRect, uint32_t theValue)
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    if (SurfaceResult aState = CheckUsable(); aState != SurfaceResult::Ok)
        return aState;
    PixelRect aRect;
    if (!ClipToSurface(theRect, &aRect))
        return SurfaceResult::InvalidRect;
    for (int32_t y = aRect.mTop; y < aRect.mBottom; ++y) {
        uint8_t* aRow = mPixels.data() + static_cast<size_t>(y) * mPitch;
        if (mFormat.mBitsPerPixel == 16) {
            uint16_t aValue = static_cast<uint16_t>(theValue);
            for (int32_t x = aRect.mLeft; x < aRect.mRight; ++x)
                std::memcpy(aRow + 2 * x, &aValue, 2);
        } else {
            for (int32_t x = aRect.mLeft; x < aRect.mRight; ++x)
                std::memcpy(aRow + 4 * x, &theValue, 4);
        }
    }
    ++mChangeCount;
    return SurfaceResult::Ok;
}

void Surface::SetColorKey(uint32_t theValue)
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    mHasColorKey = true;
    // Cut to the pixel's width so that GetColorKey gives back the same value that Blt compares
    // with.
    mColorKey = mFormat.mBitsPerPixel == 16 ? (theValue & 0xFFFFu) : theValue;
}

void Surface::ClearColorKey()
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    mHasColorKey = false;
    mColorKey = 0;
}

SurfaceResult Surface::GetColorKey(uint32_t* theValue) const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    if (!mHasColorKey)
        return SurfaceResult::NoColorKey;
    // A null pointer is allowed, for callers that only ask whether a key is set.
    if (theValue != nullptr)
        *theValue = mColorKey;
    return SurfaceResult::Ok;
}

SurfaceResult Surface::Flip()
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    // Only a full-screen primary is given a back buffer, so flipping in a window, or flipping the
    // back buffer itself, is Unsupported.
    std::shared_ptr<Surface> aBack = mBackBuffer.lock();
    if (!mIsPrimary || aBack == nullptr)
        return SurfaceResult::Unsupported;
    if (SurfaceResult aState = CheckUsable(aBack.get()); aState != SurfaceResult::Ok)
        return aState;
    // Exchanges the storage instead of copying: the primary gets the new frame and the back buffer
    // is left with the previous one. OpenScreen makes both with the same size and format, so
    // mPitch fits either storage. Pixel pointers from an earlier Lock now belong to the other
    // surface.
    mPixels.swap(aBack->mPixels);
    ++mChangeCount;
    // The back buffer's content changed as well, so its own count must move too.
    ++aBack->mChangeCount;
    return SurfaceResult::Ok;
}

std::shared_ptr<Surface> Surface::BackBuffer() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mBackBuffer.lock();
}

bool Surface::IsLost() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mLost;
}

// Brings a lost surface back with blank pixels; one that is not lost keeps its content and reports
// Ok.
SurfaceResult Surface::Restore()
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    if (!mLost)
        return SurfaceResult::Ok;
    // The screen's own buffers come back only with a new screen; DisplayCore::mLost stays set
    // until then, and a buffer of a closed screen has no screen to come back to.
    if (mIsPrimary || mMemory == SurfaceMemory::Video) {
        if (mCore->mLost)
            return SurfaceResult::SurfaceLost;
    }
    if (mIsPrimary)
        return SurfaceResult::SurfaceLost;
    // What was drawn before the loss is not kept, so the caller has to draw it again.
    std::fill(mPixels.begin(), mPixels.end(), uint8_t(0));
    mLost = false;
    ++mChangeCount;
    return SurfaceResult::Ok;
}

// Copies the whole surface row by row, since the two pitches may differ. Bytes of theDest beyond
// each row's pixels are left as they were.
SurfaceResult Surface::ReadPixels(void* theDest, int32_t theDestPitch) const
{
    const size_t aRowBytes = static_cast<size_t>(mWidth) * static_cast<size_t>(mFormat.BytesPerPixel());
    // The sign is tested before the cast, as a negative pitch would turn into a huge size_t and
    // pass the comparison.
    if (theDest == nullptr || theDestPitch < 0 || static_cast<size_t>(theDestPitch) < aRowBytes)
        return SurfaceResult::InvalidParams;
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    if (SurfaceResult aState = CheckUsable(); aState != SurfaceResult::Ok)
        return aState;
    for (int32_t y = 0; y < mHeight; ++y)
        std::memcpy(static_cast<uint8_t*>(theDest) + static_cast<size_t>(y) * theDestPitch,
                    mPixels.data() + static_cast<size_t>(y) * mPitch, aRowBytes);
    return SurfaceResult::Ok;
}

uint64_t Surface::ChangeCount() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mChangeCount;
}

// ---------------------------------------------------------------------------------------------
// Display

Display::Display() : mCore(std::make_shared<DisplayCore>()) { }

Display::~Display()
{
    // Marks only the screen's buffers lost. Surfaces from CreateSurface hold the core themselves
    // and go on working.
    CloseScreen();
}

// The same mutex that every surface of this display uses. A thread holding it may go on calling
// display and surface methods, while other threads wait.
std::recursive_mutex& Display::Lock()
{
    return mCore->mLock;
}

SurfaceResult Display::CheckRequest(const ScreenRequest&)
{
    return SurfaceResult::Ok;
}

SurfaceResult Display::OpenScreen(const ScreenRequest& theRequest)
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    // The old screen goes before anything is checked, so a failure at any later step leaves the
    // display closed.
    CloseScreen();
    if (theRequest.mWidth < 1 || theRequest.mHeight < 1 || theRequest.mWidth > kMaxSurfaceSide ||
        theRequest.mHeight > kMaxSurfaceSide)
        return SurfaceResult::InvalidParams;
    SurfaceResult aCheck = CheckRequest(theRequest);
    if (aCheck != SurfaceResult::Ok)
        return aCheck;

    PixelFormat aFormat;
    if (theRequest.mFullScreen) {
        const int32_t aBits = FullScreenDepth(theRequest.mFullScreenBits, FullScreenDepths(), Desktop().mBitsPerPixel);
        if (aBits == 16)
            aFormat = PixelFormat::Rgb565();
        else if (aBits == 32)
            aFormat = PixelFormat::Xrgb8888();
        else
            return SurfaceResult::ModeRefused;
    } else {
        // A window takes the desktop's depth; mFullScreenBits plays no part.
        int32_t aBits = Desktop().mBitsPerPixel;
        if (aBits == 16)
            aFormat = PixelFormat::Rgb565();
        else if (aBits == 32)
            aFormat = PixelFormat::Xrgb8888();
        else
            return SurfaceResult::InvalidPixelFormat;
    }

    try {
        mPrimary.reset(new Surface(mCore, theRequest.mWidth, theRequest.mHeight, aFormat, SurfaceMemory::Video, true));
        if (theRequest.mFullScreen)
            mBackBuffer.reset(
                new Surface(mCore, theRequest.mWidth, theRequest.mHeight, aFormat, SurfaceMemory::Video, false));
    } catch (const std::bad_alloc&) {
        // The primary may exist already when the back buffer fails, so both are dropped and no
        // half-made screen remains.
        mPrimary.reset();
        mBackBuffer.reset();
        return SurfaceResult::OutOfMemory;
    }
    // The screen's buffers are not counted against the video-memory budget, and not listed: a
    // loss reaches them through mPrimary and mBackBuffer.
    mPrimary->mBackBuffer = mBackBuffer;
    // Surfaces that were lost with the old screen stay lost; this only lets their own Restore
    // succeed.
    mCore->mLost = false;
    mScreen = theRequest;
    mOpen = true;
    // A new primary has a change count of its own, which could happen to equal the last one shown;
    // clearing this makes the first Present show the frame anyway.
    mShownOnce = false;
    return SurfaceResult::Ok;
}

void Display::CloseScreen()
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    // Callers may still hold the old buffers; they stay valid memory, but report lost so that
    // nobody mistakes them for the screen.
    if (mPrimary != nullptr)
        mPrimary->mLost = true;
    if (mBackBuffer != nullptr)
        mBackBuffer->mLost = true;
    // Drops only the display's own references. mScreen is not reset, so Screen() still gives the
    // last request that was opened.
    mPrimary.reset();
    mBackBuffer.reset();
    mOpen = false;
}

bool Display::IsOpen() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mOpen;
}

// An asked depth of 16 or 32 that no mode offers falls back to the desktop's: 16 with modes {32}
// on a 32-bit desktop gives 32. Any other depth, such as 24, is returned unchanged, and OpenScreen
// then answers ModeRefused.
int32_t FullScreenDepth(int32_t theAskedBits, const std::vector<int32_t>& theModeBits, int32_t theDesktopBits)
{
    if (theAskedBits != 16 && theAskedBits != 32)
        return theAskedBits;
    if (std::find(theModeBits.begin(), theModeBits.end(), theAskedBits) != theModeBits.end())
        return theAskedBits;
    return theDesktopBits;
}

void Display::SetFullScreenDepths(const std::vector<int32_t>& theBits)
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    mFullScreenDepths = theBits;
}

std::vector<int32_t> Display::FullScreenDepths() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mFullScreenDepths;
}

ScreenRequest Display::Screen() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mScreen;
}

std::shared_ptr<Surface> Display::Primary() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mPrimary;
}

std::shared_ptr<Surface> Display::BackBuffer() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mBackBuffer;
}

PixelFormat Display::ScreenFormat() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    if (mPrimary != nullptr)
        return mPrimary->Format();
    // With no screen open the format follows the desktop; any depth other than 16 counts as 32-bit
    // here.
    return Desktop().mBitsPerPixel == 16 ? PixelFormat::Rgb565() : PixelFormat::Xrgb8888();
}

// Makes an off-screen surface, in the screen's format when theFormat is null. On failure it
// returns nullptr with the reason in theResult, which may itself be null.
std::shared_ptr<Surface> Display::CreateSurface(int32_t theWidth, int32_t theHeight, SurfaceMemory theMemory,
                                                const PixelFormat* theFormat, SurfaceResult* theResult)
{
    SurfaceResult aDummy;
    SurfaceResult& aResult = theResult != nullptr ? *theResult : aDummy;
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    PixelFormat aFormat = theFormat != nullptr ? *theFormat : ScreenFormat();
    if (theWidth < 1 || theHeight < 1 || theWidth > kMaxSurfaceSide || theHeight > kMaxSurfaceSide) {
        aResult = SurfaceResult::InvalidParams;
        return nullptr;
    }
    if (!aFormat.IsUsable()) {
        aResult = SurfaceResult::InvalidPixelFormat;
        return nullptr;
    }
    std::shared_ptr<Surface> aSurface;
    try {
        aSurface.reset(new Surface(mCore, theWidth, theHeight, aFormat, theMemory, false));
    } catch (const std::bad_alloc&) {
        aResult = SurfaceResult::OutOfMemory;
        return nullptr;
    }
    if (theMemory == SurfaceMemory::Video) {
        // The budget is tested after the allocation, when the size with its row padding is known.
        // With a limit of 1000000 bytes, one 640 x 480 surface of 16 bits (614400 bytes) fits and
        // a second, making 1228800, is refused and freed at once.
        uint64_t aBytes = aSurface->mPixels.size();
        if (mCore->mVideoMemoryLimit != 0 && mCore->mVideoMemoryUsed + aBytes > mCore->mVideoMemoryLimit) {
            aResult = SurfaceResult::OutOfMemory;
            return nullptr;
        }
        mCore->mVideoMemoryUsed += aBytes;
        // Set only after the bytes were added, so that ~Surface of a refused surface subtracts
        // nothing.
        aSurface->mCountedAsVideo = true;
    }
    // Listed last, so that LoseScreen reaches only surfaces that were handed out.
    mCore->mSurfaces.insert(aSurface.get());
    aResult = SurfaceResult::Ok;
    return aSurface;
}

// Marks the screen's buffers and the listed video-memory surfaces lost. Surfaces in other memory
// keep their pixels and stay usable.
void Display::LoseScreen()
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    mCore->mLost = true;
    if (mPrimary != nullptr)
        mPrimary->mLost = true;
    if (mBackBuffer != nullptr)
        mBackBuffer->mLost = true;
    for (Surface* aSurface : mCore->mSurfaces) {
        if (aSurface->mMemory == SurfaceMemory::Video)
            aSurface->mLost = true;
    }
}

bool Display::IsLost() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mCore->mLost;
}

// Shows the current frame if there is a reason to, and returns true only when one was shown and
// finished. theForce skips the tests for change and interval, but not those for a closed, lost or
// locked screen.
bool Display::Present(bool theForce)
{
    {
        // The lock is held while the frame is chosen and handed over and released before
        // FinishFrame, so other threads can use the surfaces during that call.
        std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
        if (!mOpen || mCore->mLost)
            return false;
        if (!mShowDeviceFrames && (mPrimary == nullptr || mPrimary->mLost || mPrimary->mLocked))
            return false;
        // The primary and the 3D device have separate counters, and each is compared with the
        // value last shown of its own kind.
        const uint64_t aChangeCount = mShowDeviceFrames ? mDeviceChangeCount : mPrimary->mChangeCount;
        const uint64_t aShownCount = mShowDeviceFrames ? mShownDeviceChangeCount : mShownChangeCount;
        if (!theForce && mShownOnce && aChangeCount == aShownCount)
            return false;
        const uint32_t aNow = GetClock().Milliseconds();
        // The unsigned difference stays right across the tick's wrap: from 0xFFFFFFF0 to
        // 0x00000010 it is 32 ms. A frame held back here is not forgotten, because the shown count
        // stays behind and a later call finds the change again.
        if (!theForce && mShownOnce && mMinPresentInterval > 0 && aNow - mLastPresentTime < mMinPresentInterval)
            return false;
        // Noted before the frame is shown, so a failed attempt also starts a new interval.
        mLastPresentTime = aNow;
        if (mShowDeviceFrames ? !ShowDeviceFrame(mOverlay) : !ShowFrame(*mPrimary))
            return false;
        (mShowDeviceFrames ? mShownDeviceChangeCount : mShownChangeCount) = aChangeCount;
        mShownOnce = true;
    }
    if (!FinishFrame())
        return false;
    ++mPresentCount;
    return true;
}

// Without device frames of its own a display reports failure, which makes Present return false.
bool Display::ShowDeviceFrame(const Overlay&)
{
    return false;
}

void Display::ShowDeviceFrames(bool theOn)
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    if (mShowDeviceFrames == theOn)
        return;
    mShowDeviceFrames = theOn;
    // Whatever is shown now, the other kind of frame replaces it at the next present.
    mShownOnce = false;
}

bool Display::ShowsDeviceFrames() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    return mShowDeviceFrames;
}

void Display::DeviceFrameChanged()
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    // Drawing by the 3D device does not touch the primary's change count, so Present learns of a
    // new device frame only through this counter.
    ++mDeviceChangeCount;
}

// Copies theWidth x theHeight words, packed without row padding, so the caller may free them
// afterwards. Null or a size below 1 removes the overlay; its position is kept either way.
void Display::SetOverlay(const uint32_t* theArgb, int32_t theWidth, int32_t theHeight)
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    const bool anEmpty = theArgb == nullptr || theWidth <= 0 || theHeight <= 0;
    mOverlay.mWidth = anEmpty ? 0 : theWidth;
    mOverlay.mHeight = anEmpty ? 0 : theHeight;
    if (anEmpty)
        mOverlay.mArgb.clear();
    else
        mOverlay.mArgb.assign(theArgb, theArgb + size_t(theWidth) * size_t(theHeight));
    // Moves with every new image, the empty one included, while MoveOverlay leaves it alone; a
    // version that is unchanged therefore means the same pixels.
    ++mOverlay.mVersion;
    ++mDeviceChangeCount;
}

Display::Overlay Display::CurrentOverlay() const
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    // Returns a copy, pixels included, so the caller can use it without the lock.
    return mOverlay;
}

void Display::MoveOverlay(int32_t theX, int32_t theY)
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    if (mOverlay.mX == theX && mOverlay.mY == theY)
        return;
    mOverlay.mX = theX;
    mOverlay.mY = theY;
    // The move needs a new present even when the device drew nothing.
    ++mDeviceChangeCount;
}

void Display::SetMinPresentInterval(uint32_t theMilliseconds)
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    // 0 switches the limit off.
    mMinPresentInterval = theMilliseconds;
}

uint64_t Display::PresentCount() const
{
    return mPresentCount.load();
}

void Display::SetVideoMemoryLimit(uint64_t theBytes)
{
    std::lock_guard<std::recursive_mutex> aGuard(mCore->mLock);
    // Tested only when a surface is created: lowering it below what is in use frees nothing, but
    // makes further video surfaces fail until enough is released.
    mCore->mVideoMemoryLimit = theBytes;
}

Device3D* Display::GetDevice3D(std::string* theReason)
{
    if (theReason != nullptr)
        *theReason = std::string("the ") + Name() + " display has no 3D device: everything is drawn in software";
    return nullptr;
}

} // namespace Platform
