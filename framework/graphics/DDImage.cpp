// Surface-backed images: surface making and read-back, locking, path choice, and the stretched,
// mirrored and rotated surface paths. The plain surface loops are in DDImageLoops.cpp.
#include "framework/graphics/DDImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImageLoops.h"
#include "framework/graphics/DDInterface.h"

namespace Quib {

namespace {

// Alpha counts too: a white tint of alpha 128 still changes the result, so only full opaque white
// may take the cheaper untinted paths.
bool IsWhite(const Color& theColor)
{
    return theColor.mRed == 255 && theColor.mGreen == 255 && theColor.mBlue == 255 && theColor.mAlpha == 255;
}

// The renderer draws memory images only (every image class of the framework is one).
MemoryImage* AsMemoryImage(Image* theImage)
{
    return dynamic_cast<MemoryImage*>(theImage);
}

} // namespace

// A null interface is accepted: the image then has no display lock and GenerateSurface refuses to
// make a surface for it.
DDImage::DDImage(DDInterface* theInterface)
    : MemoryImage(theInterface != nullptr ? theInterface->mApp : nullptr), mDDInterface(theInterface)
{
    if (mDDInterface != nullptr)
        mDDInterface->AddImage(this);
}

DDImage::~DDImage()
{
    // The guard holds its own entry of the display lock, so the lock stays held while the loop
    // gives back one entry for each outstanding LockSurface. The surface goes only after it is
    // unlocked.
    CriticalSectionGuard aDisplayLock(DisplayLock());
    while (mLockCount > 0)
        UnlockSurface();
    mSurface.reset();
    if (mDDInterface != nullptr)
        mDDInterface->RemoveImage(this);
}

// True for the image that shares the interface's draw surface in 3D mode. Such an image cannot be
// locked; its drawing methods hand the work to mD3DInterface instead.
bool DDImage::IsScreen3D() const
{
    return mDDInterface != nullptr && mDDInterface->mIs3D && mSurface != nullptr &&
           mSurface == mDDInterface->mDrawSurface;
}

// A direct draw writes straight to the surface, so the image must be fully opaque and the display
// not in 3D mode. The answer rests on the transparency flags as last updated.
bool DDImage::DirectAllowed() const
{
    return !mHasTranslucentPixels && !mHasTransparentPixels && (mDDInterface == nullptr || !mDDInterface->mIs3D);
}

// Once these copies are gone the surface is the sole source of the pixels, and the next GetBits
// reads them back from it. Call this only while the surface holds the current picture.
void DDImage::FreeMemoryPixels()
{
    FreeBits();
    FreeSoftwareCaches();
    FreePalette();
}

void DDImage::AfterSurfaceDraw()
{
    // The pixels changed on the surface: a texture made from them is out of date.
    ++mBitsChangedCount;
    // With no surface, or a lost one, the memory pixels may be the only copy left, so they stay.
    if (mSurface != nullptr && !mSurface->IsLost())
        FreeMemoryPixels();
}

bool DDImage::PlatformCopy(Platform::Surface& theTarget, const Platform::PixelRect& theToRect,
                           Platform::Surface& theFrom, const Platform::PixelRect& theFromRect, bool theColorKeyed)
{
    // The platform's blit needs the surface unlocked, so a lock held by a caller is suspended
    // around the copy. Relocking also refreshes mLockDesc, as the pixel address may differ
    // afterwards.
    const bool aWasLocked = mLockCount > 0;
    if (aWasLocked)
        mSurface->Unlock();
    theTarget.Blt(&theToRect, theFrom, &theFromRect,
                  theColorKeyed ? Platform::BltFlag::kSourceColorKey : Platform::BltFlag::kNone);
    if (aWasLocked && mSurface->Lock(&mLockDesc) != Platform::SurfaceResult::Ok) {
        // The surface is already unlocked here, so only the count and the display lock entries are
        // given back. The caller sees false and must not use mLockDesc any more.
        ForgetLocks(false);
        return false;
    }
    return true;
}

void DDImage::DropSurface()
{
    if (mSurface == nullptr)
        return;
    // Without memory pixels or a palette the surface has the only copy, so it is read back first.
    // This must come before the reset, since GetBits needs the surface.
    if (mBits == nullptr && mColorTable == nullptr)
        GetBits();
    ForgetLocks(true);
    mSurface.reset();
}

// ---------------------------------------------------------------------------------------------
// Surfaces

bool DDImage::GenerateSurface()
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    if (mSurface != nullptr)
        return true;
    if (mDDInterface == nullptr)
        return false;
    // The flags have to be computed now: once mSurface is set, this class's
    // UpdateTransparencyFlags leaves them as they are.
    UpdateTransparencyFlags();
    // A colour key can only say shown or not shown, so an image with partly transparent pixels
    // gets no surface and stays in memory.
    if (mHasTranslucentPixels)
        return false;
    mHadSurface = true;
    // A palette image needs ARGB pixels for the conversion below. mSurface is still null, so
    // GetBits goes to the base class and not to the read-back.
    if (mColorTable != nullptr)
        GetBits();

    if (mDDInterface->CreateSurface(mWidth, mHeight,
                                    mWantVideoMemory ? Platform::SurfaceMemory::Video : Platform::SurfaceMemory::System,
                                    &mSurface) < 0) {
        mSurface.reset();
        return false;
    }
    // mSurface is set by now, so LockSurface does not call back into this method. The matching
    // UnlockSurface below returns the lock count to what it was.
    if (!LockSurface()) {
        // An unfilled surface must not stand for the image.
        mSurface.reset();
        return false;
    }
    const SurfaceFormat aFormat = SurfaceFormat::Of(*this);
    const int32_t aBits = mLockDesc.mFormat.mBitsPerPixel;
    const size_t aCount = size_t(std::max(mWidth, 0)) * size_t(std::max(mHeight, 0));
    if (mBits != nullptr && aCount > 0) {
        // All pixels are converted before any row is written, because the key can be chosen only
        // after every converted value is known.
        std::vector<uint32_t> aConverted(aCount);
        for (size_t i = 0; i < aCount; ++i)
            aConverted[i] = aFormat.FromArgb(mBits[i]);
        if (mHasTransparentPixels) {
            // The key: the first non-opaque pixel's value, unless an opaque pixel has it too; then
            // the lowest value that no visible pixel has.
            uint32_t aKey = 0;
            for (size_t i = 0; i < aCount; ++i) {
                if ((mBits[i] >> 24) < 255) {
                    aKey = aConverted[i];
                    break;
                }
            }
            // The key works on the surface value, not on alpha: an opaque pixel with the same
            // value would vanish when drawn and come back transparent from GetBits.
            bool aClash = false;
            for (size_t i = 0; i < aCount && !aClash; ++i)
                aClash = (mBits[i] >> 24) == 255 && aConverted[i] == aKey;
            if (aClash) {
                const uint32_t aAll = aFormat.mMask[0] | aFormat.mMask[1] | aFormat.mMask[2];
                // The number of values to search: 65536 at 16 bits, otherwise up to the highest
                // colour mask bit. Masks covering 0xFFFFFF have 8 leading zeros, which gives 1 <<
                // 24 values, one bit each in aUsed.
                const uint64_t aValues = aBits == 16 ? 0x10000u : (uint64_t(1) << (32 - __builtin_clz(aAll)));
                std::vector<bool> aUsed(size_t(aValues), false);
                for (size_t i = 0; i < aCount; ++i)
                    if ((mBits[i] >> 24) > 0 && aConverted[i] < aValues)
                        aUsed[aConverted[i]] = true;
                // Takes the lowest free value: if visible pixels use 0 and 1 but not 2, the key
                // becomes 2.
                for (uint64_t v = 0; v < aValues; ++v) {
                    if (!aUsed[size_t(v)]) {
                        aKey = uint32_t(v);
                        break;
                    }
                }
            }
            // Transparent pixels may have had different colours; they all take the key, so that
            // one comparison recognises every one of them.
            for (size_t i = 0; i < aCount; ++i)
                if ((mBits[i] >> 24) != 255)
                    aConverted[i] = aKey;
            mSurface->SetColorKey(aKey);
        } else {
            // Without this an opaque image could have pixels left out because they match a key
            // still set on the surface.
            mSurface->ClearColorKey();
        }
        for (int32_t y = 0; y < mHeight; ++y) {
            // The pitch is in bytes and may be larger than the row's pixels, so each row's address
            // is computed from it rather than from the width.
            uint8_t* aRow = mLockDesc.mBits + size_t(y) * size_t(mLockDesc.mPitch);
            const uint32_t* aFrom = aConverted.data() + size_t(y) * size_t(mWidth);
            if (aBits == 16) {
                uint16_t* aTo = reinterpret_cast<uint16_t*>(aRow);
                for (int32_t x = 0; x < mWidth; ++x)
                    aTo[x] = uint16_t(aFrom[x]);
            } else {
                // Any depth other than 16 is treated as four bytes per pixel, here and in GetBits.
                std::memcpy(aRow, aFrom, size_t(mWidth) * 4);
            }
        }
    }
    UnlockSurface();
    return true;
}

Platform::Surface* DDImage::GetSurface()
{
    // Makes the surface on first use. The result can be null, for instance for a translucent
    // image, and the image keeps ownership: the pointer must not be used after the surface is
    // dropped or replaced.
    if (mSurface == nullptr)
        GenerateSurface();
    return mSurface.get();
}

void DDImage::ConvertToSurfaceOnly()
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    // The memory copy is let go only once a filled surface exists; on failure the image is left
    // with its memory pixels.
    if (GenerateSurface()) {
        mSurfaceOnly = true;
        FreeMemoryPixels();
    }
}

bool DDImage::LockSurface()
{
    // On the 3D screen there is nothing to lock, and UnlockSurface refuses in the same way, so the
    // pair stays balanced.
    if (IsScreen3D())
        return false;
    // A locked surface keeps the display lock entered (left by the matching unlock), so a display
    // reset on another thread can never take the surface from under a drawing loop.
    CriticalSection* aLock = DisplayLock();
    if (aLock != nullptr)
        aLock->Enter();
    // Only the outermost lock reaches the platform; nested ones reuse mLockDesc. Two calls in a
    // row leave mLockCount at 2 and the display lock entered twice, but the surface locked once.
    if (mLockCount == 0) {
        bool aLocked = false;
        if (mSurface != nullptr || GenerateSurface()) {
            mLockDesc = Platform::SurfaceLock();
            aLocked = mSurface != nullptr && mSurface->Lock(&mLockDesc) == Platform::SurfaceResult::Ok;
        }
        // A failed lock must give back the entry made above, because the caller will not call
        // UnlockSurface after false.
        if (!aLocked) {
            if (aLock != nullptr)
                aLock->Leave();
            return false;
        }
    }
    ++mLockCount;
    return true;
}

bool DDImage::UnlockSurface()
{
    if (IsScreen3D())
        return false;
    // An unmatched call stops here, before it could leave a display lock entry that belongs to
    // someone else.
    if (mLockCount <= 0)
        return false;
    // The surface is unlocked when the count falls to 0, while the display lock is still held;
    // each call then leaves the one entry its LockSurface made.
    if (--mLockCount == 0 && mSurface != nullptr)
        mSurface->Unlock();
    if (CriticalSection* aLock = DisplayLock())
        aLock->Leave();
    return true;
}

void DDImage::SetBits(const uint32_t* theBits, int32_t theWidth, int32_t theHeight)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    MemoryImage::SetBits(theBits, theWidth, theHeight);
}

// Ends all outstanding locks at once, for when the surface is about to go or could not be
// relocked. Pass false if the surface is already unlocked.
void DDImage::ForgetLocks(bool theUnlockSurface)
{
    if (mLockCount <= 0)
        return;
    if (theUnlockSurface && mSurface != nullptr)
        mSurface->Unlock();
    // LockSurface entered once per count, so the lock is left the same number of times; fewer
    // would keep other threads out for good.
    if (CriticalSection* aLock = DisplayLock())
        for (int32_t i = 0; i < mLockCount; ++i)
            aLock->Leave();
    mLockCount = 0;
}

// One lock serves every image of the interface. It is null without an interface, so a direct Enter
// or Leave must check first.
CriticalSection* DDImage::DisplayLock() const
{
    return mDDInterface != nullptr ? &mDDInterface->mCritSect : nullptr;
}

void DDImage::SetSurface(std::shared_ptr<Platform::Surface> theSurface)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    // Must run before the assignment, so that the unlock goes to the old surface and not to the
    // new one.
    ForgetLocks(true);
    mSurface = std::move(theSurface);
    // The image takes the size of its new surface; a null surface leaves the old size in place.
    if (mSurface != nullptr) {
        mWidth = mSurface->Width();
        mHeight = mSurface->Height();
    }
    mVideoMemory = false;
}

void DDImage::SetWantVideoMemory(bool theWant)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    if (theWant == mWantVideoMemory)
        return;
    mWantVideoMemory = theWant;
    // The pixels are brought into memory before the surface goes. The next GenerateSurface then
    // makes one in the newly wanted kind of memory.
    GetBits();
    DropSurface();
}

void DDImage::ApplyColorKey()
{
    // The key is chosen while a surface is being filled, so making the surface is enough. One that
    // already exists keeps its key, as GenerateSurface returns at once.
    GenerateSurface();
}

void DDImage::NotifyBitsChanged()
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    MemoryImage::NotifyBitsChanged();
    // The memory pixels are now the truth, so the surface is thrown away without the read-back
    // that DropSurface does; reading it would bring back the old picture. A new one is made when
    // next needed.
    ForgetLocks(true);
    mSurface.reset();
}

void DDImage::UpdateTransparencyFlags()
{
    // With a surface present the memory pixels may have been freed, so there may be nothing to
    // scan: the flags keep the values they had when the surface came.
    if (mSurface == nullptr)
        MemoryImage::UpdateTransparencyFlags();
}

void DDImage::Create(int32_t theWidth, int32_t theHeight)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    FreeBits();
    FreePalette();
    mWidth = theWidth;
    mHeight = theHeight;
    // Comes last so that the old surface, which still has the old size and content, is dropped.
    NotifyBitsChanged();
}

uint32_t* DDImage::GetBits()
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    // Sources in order: the ARGB pixels if present, the base class when there is no surface, and
    // otherwise a read-back. The result may be null, so callers have to check.
    if (mBits != nullptr)
        return mBits;
    if (mSurface == nullptr)
        return MemoryImage::GetBits();
    // Surfaces flagged as video memory are not read back, and the lock also fails on the 3D
    // screen; both give null.
    if (mVideoMemory || !LockSurface())
        return nullptr;
    const SurfaceFormat aFormat = SurfaceFormat::Of(*this);
    const size_t aCount = size_t(std::max(mWidth, 0)) * size_t(std::max(mHeight, 0));
    uint32_t aKey = 0;
    const bool aKeyed = mSurface->GetColorKey(&aKey) == Platform::SurfaceResult::Ok;
    // One word more than the pixels, holding the guard value that marks the end of the buffer. It
    // also keeps the allocation non-empty for an image of size 0.
    uint32_t* aBits = new uint32_t[aCount + 1];
    aBits[aCount] = kMemoryImageGuard;
    const int32_t aDepth = mLockDesc.mFormat.mBitsPerPixel;
    for (int32_t y = 0; y < mHeight; ++y) {
        const uint8_t* aRow = mLockDesc.mBits + size_t(y) * size_t(mLockDesc.mPitch);
        uint32_t* aTo = aBits + size_t(y) * size_t(mWidth);
        for (int32_t x = 0; x < mWidth; ++x) {
            // Bits outside the colour masks are ignored when comparing with the key, since a
            // 32-bit pixel may have anything in its unused byte.
            const uint32_t v =
                aDepth == 16 ? reinterpret_cast<const uint16_t*>(aRow)[x] : reinterpret_cast<const uint32_t*>(aRow)[x];
            // Colour-keyed pixels were the image's transparent ones: they come back transparent.
            aTo[x] = (aKeyed && (v & aFormat.AllMasks()) == aKey) ? 0 : aFormat.ToArgb(v);
        }
    }
    UnlockSurface();
    // Stored only when complete. The surface stays as well, so both now hold the same picture
    // until one of them is changed.
    mBits = aBits;
    return mBits;
}

bool DDImage::ConvertToPalette()
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    const bool aResult = MemoryImage::ConvertToPalette();
    mWantPalette = aResult;
    // The surface is dropped only when the conversion worked; after a failure the image keeps it
    // and its pixels.
    if (aResult)
        DropSurface();
    return aResult;
}

// ---------------------------------------------------------------------------------------------
// Path choice

bool DDImage::PolyFill3D(const Point* theVertices, int32_t theCount, const Rect* theClipRect, const Color& theColor,
                         int32_t theDrawMode, int32_t theTransX, int32_t theTransY)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    // Only the 3D screen fills polygons.
    if (!IsScreen3D())
        return false;
    mDDInterface->mD3DInterface->FillPoly(theVertices, theCount, theClipRect, theColor, theDrawMode, theTransX,
                                          theTransY);
    return true;
}

void DDImage::FillRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    if (IsScreen3D()) {
        mDDInterface->mD3DInterface->FillRect(theRect, theColor, theDrawMode);
        return;
    }
    // The flags must be fresh before DirectAllowed reads them. Images with transparency, and
    // off-screen images in 3D mode, are filled in memory by the base class.
    UpdateTransparencyFlags();
    if (!DirectAllowed()) {
        MemoryImage::FillRect(theRect, theColor, theDrawMode);
        return;
    }
    if (theDrawMode == DRAW_NORMAL)
        FillRectNormal(theRect, theColor);
    else if (theDrawMode == DRAW_ADDITIVE)
        FillRectAdditive(theRect, theColor);
    AfterSurfaceDraw();
}

void DDImage::DrawLine(double theX1, double theY1, double theX2, double theY2, const Color& theColor,
                       int32_t theDrawMode)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    if (IsScreen3D()) {
        mDDInterface->mD3DInterface->DrawLine(theX1, theY1, theX2, theY2, theColor, theDrawMode);
        return;
    }
    if (!DirectAllowed())
        return;
    // Straight lines become rectangles one pixel thick. Both ends are included, hence the + 1:
    // from x 3 to x 7 gives left 3 and width 5. FillRect enters the display lock again, which the
    // same thread may do.
    if (theY1 == theY2) {
        const int32_t aLeft = int32_t(std::min(theX1, theX2));
        FillRect(Rect(aLeft, int32_t(theY1), int32_t(std::max(theX1, theX2)) - aLeft + 1, 1), theColor, theDrawMode);
        return;
    }
    if (theX1 == theX2) {
        const int32_t aTop = int32_t(std::min(theY1, theY2));
        FillRect(Rect(int32_t(theX1), aTop, 1, int32_t(std::max(theY1, theY2)) - aTop + 1), theColor, theDrawMode);
        return;
    }
    // Only slanted lines get here; FillRect has done its own update for the straight ones.
    UpdateTransparencyFlags();
    if (theDrawMode == DRAW_NORMAL)
        DrawLineNormal(theX1, theY1, theX2, theY2, theColor);
    else if (theDrawMode == DRAW_ADDITIVE)
        DrawLineAdditive(theX1, theY1, theX2, theY2, theColor);
    AfterSurfaceDraw();
}

void DDImage::Blt(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                  int32_t theDrawMode)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    UpdateTransparencyFlags();
    if (IsScreen3D()) {
        mDDInterface->mD3DInterface->DrawImage(AsMemoryImage(theImage), float(theX), float(theY), theSrcRect, theTint,
                                               theDrawMode, false);
        return;
    }
    // The two cursor area images are drawn through their surfaces even in 3D mode, which is why
    // DirectAllowed does not serve here.
    const bool aCursorArea = mDDInterface != nullptr &&
                             (this == mDDInterface->mOldCursorAreaImage || this == mDDInterface->mNewCursorAreaImage);
    if (!mHasTranslucentPixels && !mHasTransparentPixels &&
        (mDDInterface == nullptr || !mDDInterface->mIs3D || aCursorArea)) {
        if (theDrawMode == DRAW_NORMAL)
            BltNormal(theImage, theX, theY, theSrcRect, theTint);
        else if (theDrawMode == DRAW_ADDITIVE)
            BltAdditive(theImage, theX, theY, theSrcRect, theTint);
        AfterSurfaceDraw();
        return;
    }
    // The explicit base class calls draw into the memory pixels; an unqualified call would pick
    // this class's surface versions.
    if (theDrawMode == DRAW_NORMAL)
        MemoryImage::BltNormal(theImage, theX, theY, theSrcRect, theTint);
    else if (theDrawMode == DRAW_ADDITIVE)
        MemoryImage::BltAdditive(theImage, theX, theY, theSrcRect, theTint);
}

void DDImage::BltF(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                   const Color& theTint, int32_t theDrawMode)
{
    {
        CriticalSectionGuard aDisplayLock(DisplayLock());
        if (IsScreen3D()) {
            const FRect aDest(theX, theY, theSrcRect.mWidth, theSrcRect.mHeight);
            const FRect aClip(theClipRect.mX, theClipRect.mY, theClipRect.mWidth, theClipRect.mHeight);
            // A picture wholly outside the clip rectangle is not sent to the renderer at all.
            if (aDest.Intersects(aClip))
                mDDInterface->mD3DInterface->DrawClipped(AsMemoryImage(theImage), theX, theY, theSrcRect, &theClipRect,
                                                         theTint, theDrawMode);
            return;
        }
    }
    // Off the 3D screen this is a rotation by 0, so fractional positions share the rotated path.
    // The guard above has ended; BltRotated takes the lock itself.
    BltRotated(theImage, theX, theY, theSrcRect, theClipRect, theTint, theDrawMode, 0.0, 0, 0);
}

void DDImage::BltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                         const Color& theTint, int32_t theDrawMode, double theAngle, int32_t theCenterX,
                         int32_t theCenterY)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    if (IsScreen3D()) {
        mDDInterface->mD3DInterface->DrawRotated(AsMemoryImage(theImage), theX, theY, &theClipRect, theTint,
                                                 theDrawMode, theAngle, theCenterX, theCenterY, theSrcRect);
        return;
    }
    if (mVideoMemory)
        return;
    UpdateTransparencyFlags();
    if (!DirectAllowed()) {
        MemoryImage::BltRotated(theImage, theX, theY, theSrcRect, theClipRect, theTint, theDrawMode, theAngle,
                                theCenterX, theCenterY);
        return;
    }
    FRect aDest;
    // Clipping to the image's own bounds as well keeps the destination rectangle on the surface,
    // whatever clip the caller gives.
    const Rect aClip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (!GetRotatedDestRect(theX, theY, theSrcRect, aClip, theAngle, &aDest, theCenterX, theCenterY))
        return;
    // A source that is not a memory image draws nothing.
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource != nullptr) {
        aSource->UpdateTransparencyFlags();
        DrawSurfaceRotated(aSource, theX, theY, theSrcRect, aDest, theTint, theDrawMode, theAngle, theCenterX,
                           theCenterY);
    }
    AfterSurfaceDraw();
}

void DDImage::StretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                         const Color& theTint, int32_t theDrawMode, bool theFastStretch)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    if (IsScreen3D()) {
        mDDInterface->mD3DInterface->DrawStretched(AsMemoryImage(theImage), theDestRect, theSrcRect, &theClipRect,
                                                   theTint, theDrawMode, theFastStretch, false);
        return;
    }
    UpdateTransparencyFlags();
    FRect aSrc;
    Rect aDest;
    // Cuts destination and source together, so the visible part keeps its scale. The source stays
    // fractional, because a cut destination edge can fall inside a source pixel.
    if (!ClipStretchRects(theSrcRect, theClipRect, theDestRect, &aSrc, &aDest))
        return;
    if (!theFastStretch) {
        if (!DirectAllowed()) {
            MemoryImage::StretchBlt(theImage, theDestRect, theSrcRect, theClipRect, theTint, theDrawMode, false);
            return;
        }
        // The filter goes into a transparent temporary as it is; the tint and the draw mode apply
        // once, when the temporary is drawn.
        MemoryImage aWork(nullptr);
        // Only the visible part is filtered, so the temporary has the size of the clipped
        // destination and is drawn unscaled at its position.
        aWork.Create(aDest.mWidth, aDest.mHeight);
        aWork.SlowStretchBlt(theImage, Rect(0, 0, aDest.mWidth, aDest.mHeight), aSrc, Color::White, DRAW_NORMAL);
        Blt(&aWork, aDest.mX, aDest.mY, Rect(0, 0, aDest.mWidth, aDest.mHeight), theTint, theDrawMode);
        AfterSurfaceDraw();
        return;
    }
    DDImage* aSource = dynamic_cast<DDImage*>(theImage);
    // A plain copy can neither tint nor add, so the shortcut is limited to untinted normal drawing
    // between surface images.
    if (aSource != nullptr && IsWhite(theTint) && theDrawMode == DRAW_NORMAL) {
        aSource->UpdateTransparencyFlags();
        // Width and height are differences of truncated edges, not truncated sizes: a source from
        // 2.5 with width 10 ends at 12.5, which gives 2 to 12 and a width of 10.
        const Rect aWhole(int32_t(aSrc.mX), int32_t(aSrc.mY), int32_t(aSrc.mX + aSrc.mWidth) - int32_t(aSrc.mX),
                          int32_t(aSrc.mY + aSrc.mHeight) - int32_t(aSrc.mY));
        // The platform's blit copies without scaling: the shortcut serves only stretches that cut
        // to whole pixels of the same size; the others take the loops below.
        if (!aSource->mHasTranslucentPixels && aWhole.mWidth == aDest.mWidth && aWhole.mHeight == aDest.mHeight &&
            aSource->GetSurface() != nullptr) {
            Platform::Surface* aTarget = GetSurface();
            if (aTarget != nullptr) {
                // PixelRect takes right and bottom edges, one past the last pixel, where Rect has
                // a width and a height.
                const Platform::PixelRect aTo{aDest.mX, aDest.mY, aDest.mX + aDest.mWidth, aDest.mY + aDest.mHeight};
                const Platform::PixelRect aFrom{aWhole.mX, aWhole.mY, aWhole.mX + aWhole.mWidth,
                                                aWhole.mY + aWhole.mHeight};
                // The copy is colour-keyed only when the source has transparent pixels; their key
                // was set when its surface was made.
                if (PlatformCopy(*aTarget, aTo, *aSource->mSurface, aFrom, aSource->mHasTransparentPixels))
                    AfterSurfaceDraw();
                return;
            }
        }
    }
    SurfaceStretch(theImage, aDest, aSrc, theTint, theDrawMode, false);
}

void DDImage::StretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                               const Rect& theClipRect, const Color& theTint, int32_t theDrawMode, bool theFastStretch)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    if (IsScreen3D()) {
        mDDInterface->mD3DInterface->DrawStretched(AsMemoryImage(theImage), theDestRect, theSrcRect, &theClipRect,
                                                   theTint, theDrawMode, theFastStretch, true);
        return;
    }
    UpdateTransparencyFlags();
    FRect aSrc;
    Rect aDest;
    if (!ClipStretchRectsMirror(theSrcRect, theClipRect, theDestRect, &aSrc, &aDest))
        return;
    // The fast-stretch wish matters only to the 3D renderer; here mirrored stretches always pick
    // the nearest lower source pixel and are not filtered.
    SurfaceStretch(theImage, aDest, aSrc, theTint, theDrawMode, true);
}

void DDImage::BltMirror(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                        int32_t theDrawMode)
{
    CriticalSectionGuard aDisplayLock(DisplayLock());
    UpdateTransparencyFlags();
    if (IsScreen3D()) {
        mDDInterface->mD3DInterface->DrawMirrored(AsMemoryImage(theImage), float(theX), float(theY), theSrcRect,
                                                  theTint, theDrawMode, false);
        return;
    }
    if (theDrawMode == DRAW_NORMAL)
        BltMirrorNormal(theImage, theX, theY, theSrcRect, theTint);
    else if (theDrawMode == DRAW_ADDITIVE)
        BltMirrorAdditive(theImage, theX, theY, theSrcRect, theTint);
    AfterSurfaceDraw();
}

// Stretches by stepping through the source in 16.16 fixed point and blending each pixel onto the
// locked surface. theDest must already be clipped to the image and not be empty: the loops check
// no bounds and the steps divide by its size.
void DDImage::SurfaceStretch(Image* theImage, const Rect& theDest, const FRect& theSrc, const Color& theTint,
                             int32_t theDrawMode, bool theMirror)
{
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr || mVideoMemory) {
        AfterSurfaceDraw();
        return;
    }
    aSource->UpdateTransparencyFlags();
    SourcePixels aPixels;
    // The source is taken first, so a failure there leaves no lock behind to be undone.
    if (!aPixels.Take(aSource, mDDInterface) || !LockSurface())
        return;
    const SurfaceFormat aFormat = SurfaceFormat::Of(*this);
    if (aFormat.IsDrawable()) {
        // Multiplying by 65536 must fit in 31 bits, so source positions have to stay below 32768.
        const int32_t uStart = int32_t(theSrc.mX * 65536), vStart = int32_t(theSrc.mY * 65536);
        // The source step per destination pixel: 10 source pixels over 20 give 32768, half a
        // pixel, so columns 0 and 1 both read source column 0, and 2 and 3 read column 1.
        const int32_t du = int32_t(theSrc.mWidth * 65536 / theDest.mWidth);
        const int32_t dv = int32_t(theSrc.mHeight * 65536 / theDest.mHeight);
        const bool aAdditive = theDrawMode != DRAW_NORMAL;
        const bool aWhite = IsWhite(theTint);
        const Tint aTint(theTint);
        for (int32_t j = 0; j < theDest.mHeight; ++j) {
            // The clamp keeps rounding at the edges from reading a row outside the source; columns
            // are treated the same way.
            const int32_t aRow = std::clamp((vStart + j * dv) >> 16, 0, aSource->mHeight - 1);
            for (int32_t i = 0; i < theDest.mWidth; ++i) {
                const int32_t aCol = std::clamp((uStart + i * du) >> 16, 0, aSource->mWidth - 1);
                const uint32_t s = aPixels.Word(aCol, aRow);
                // Mirroring reverses the writing side only: with left 10 and width 4, source steps
                // 0 to 3 land on x 13, 12, 11 and 10.
                const int32_t x = theMirror ? theDest.mX + theDest.mWidth - 1 - i : theDest.mX + i;
                const int32_t y = theDest.mY + j;
                const uint32_t d = aFormat.Get(mLockDesc, x, y);
                uint32_t aNew;
                if (!aAdditive) {
                    const uint32_t a = s >> 24;
                    if (aWhite) {
                        if (a == 0)
                            continue;
                        aNew = aFormat.BlendPremultiplied(d, s, a);
                    } else {
                        // The tint's alpha scales the pixel's, rounding down: 128 with a tint of
                        // 128 gives 16384 / 255 = 64. A result of 0 leaves the destination alone.
                        const uint32_t a2 = a * uint32_t(aTint.mAlpha) / 255;
                        if (a2 == 0)
                            continue;
                        aNew = aFormat.BlendTinted(d, s, a2, aTint);
                    }
                } else {
                    // Adding zero changes nothing, so the write is saved.
                    if (s == 0)
                        continue;
                    aNew = aWhite ? aFormat.AddSaturated(d, s) : aFormat.AddTinted(d, s, aTint);
                }
                aFormat.Put(mLockDesc, x, y, aNew);
            }
        }
    }
    // Reached for undrawable formats too, so the lock taken above is given back on every way out.
    UnlockSurface();
    AfterSurfaceDraw();
}

// ---------------------------------------------------------------------------------------------
// System-font access

namespace {

// System text on the 3D screen: the text is written onto a transparent layer the size of the
// frame, and what it covered goes through the renderer as one blended patch, so nothing is read
// back from the device. Only the thread drawing the screen gets here; the state is the thread's
// own, as other threads write text on other images.
struct ScreenText {
    std::vector<uint32_t> mLayer; // transparent but where the text is being written
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // The part of the layer the text covered, in frame pixels, reported through the target's
    // pointer to it.
    Rect mTouched;
};
thread_local ScreenText tScreenText;

bool BeginScreenText(DDImage* theImage, SysFontTarget* theTarget)
{
    D3DInterface* aRenderer = theImage->mDDInterface->mD3DInterface;
    if (aRenderer == nullptr || !aRenderer->BeginDraw())
        return false;
    ScreenText& t = tScreenText;
    const size_t aCount = size_t(std::max(theImage->mWidth, 0)) * size_t(std::max(theImage->mHeight, 0));
    if (aCount == 0)
        return false;
    // The layer is rebuilt only when the frame size changes. Otherwise it is already transparent,
    // because EndScreenText clears what was written.
    if (t.mWidth != theImage->mWidth || t.mHeight != theImage->mHeight || t.mLayer.size() != aCount)
        t.mLayer.assign(aCount, 0);
    t.mWidth = theImage->mWidth;
    t.mHeight = theImage->mHeight;
    // Each text starts with an empty area, so EndScreenText does not send an earlier text's patch
    // again.
    t.mTouched = Rect();
    theTarget->mBits = t.mLayer.data();
    // The pitch is in bytes: a layer 640 pixels wide has a pitch of 2560.
    theTarget->mPitch = t.mWidth * 4;
    theTarget->mWidth = t.mWidth;
    theTarget->mHeight = t.mHeight;
    theTarget->mFormat = nullptr;
    theTarget->mLayer = true;
    theTarget->mTouched = &t.mTouched;
    return true;
}

void EndScreenText(DDImage* theImage)
{
    ScreenText& t = tScreenText;
    const Rect aPatchRect = t.mTouched;
    // Nothing was written, so there is nothing to draw or clear.
    if (aPatchRect.mWidth <= 0 || aPatchRect.mHeight <= 0)
        return;
    // The patch takes the touched pixels, and the layer is left transparent for the next text.
    std::vector<uint32_t> aPixels(size_t(aPatchRect.mWidth) * size_t(aPatchRect.mHeight));
    for (int32_t y = 0; y < aPatchRect.mHeight; ++y) {
        // The touched rectangle is used unclipped, so whoever writes the text must keep it inside
        // the layer.
        uint32_t* aRow = t.mLayer.data() + size_t(aPatchRect.mY + y) * size_t(t.mWidth) + size_t(aPatchRect.mX);
        std::copy(aRow, aRow + aPatchRect.mWidth, aPixels.data() + size_t(y) * size_t(aPatchRect.mWidth));
        // Clearing just the touched pixels spares a wipe of the whole frame per text. Skipping it
        // would let this text show up again under a later one in the same place.
        std::fill(aRow, aRow + aPatchRect.mWidth, 0u);
    }
    // The patch is an ordinary memory image, so the text's own alpha does the blending against
    // what is already on the screen.
    MemoryImage aPatch(nullptr);
    aPatch.SetBits(aPixels.data(), aPatchRect.mWidth, aPatchRect.mHeight);
    theImage->mDDInterface->mD3DInterface->DrawImage(&aPatch, float(aPatchRect.mX), float(aPatchRect.mY),
                                                     Rect(0, 0, aPatchRect.mWidth, aPatchRect.mHeight), Color::White,
                                                     DRAW_NORMAL, false);
}

} // namespace

// On true the caller may write through theTarget and must call EndText, since the display lock
// stays entered until then. On false nothing is held and EndText must not be called.
bool DDImageTextAccess::BeginText(Image* theImage, SysFontTarget* theTarget)
{
    DDImage* anImage = dynamic_cast<DDImage*>(theImage);
    if (anImage == nullptr || anImage->mVideoMemory || anImage->mDDInterface == nullptr)
        return false;
    if (anImage->IsScreen3D()) {
        // Held until EndText, as a locked surface holds it.
        anImage->mDDInterface->mCritSect.Enter();
        if (BeginScreenText(anImage, theTarget))
            return true;
        // A refusal must give the entry back here, as no EndText will follow.
        anImage->mDDInterface->mCritSect.Leave();
        return false;
    }
    // A translucent image gets no surface, so it offers no text access this way.
    if (anImage->mSurface == nullptr && !anImage->GenerateSurface())
        return false;
    if (!anImage->LockSurface())
        return false;
    // The target points into the locked surface, so it is valid only until EndText unlocks it.
    theTarget->mBits = anImage->mLockDesc.mBits;
    theTarget->mPitch = anImage->mLockDesc.mPitch;
    theTarget->mWidth = anImage->mLockDesc.mWidth;
    theTarget->mHeight = anImage->mLockDesc.mHeight;
    theTarget->mFormat = anImage->mDDInterface;
    return true;
}

void DDImageTextAccess::EndText(Image* theImage)
{
    DDImage* anImage = dynamic_cast<DDImage*>(theImage);
    if (anImage == nullptr)
        return;
    // Asks the same question as BeginText and must get the same answer: the image may not become
    // or cease to be the 3D screen between the two calls.
    if (anImage->IsScreen3D()) {
        // The patch is drawn before the lock is left, so no other thread can come between the text
        // and its drawing.
        EndScreenText(anImage);
        anImage->mDDInterface->mCritSect.Leave();
        return;
    }
    anImage->UnlockSurface();
    ++anImage->mBitsChangedCount; // for a texture made from the old pixels
    // The surface now holds the only current copy of the pixels.
    if (anImage->mSurface != nullptr && !anImage->mSurface->IsLost())
        anImage->FreeMemoryPixels();
}

} // namespace Quib
