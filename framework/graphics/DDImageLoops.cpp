// The locked-surface pixel loops of surface images: fills, blits, lines, mirrored and rotated
// blits in 16- or 32-bit surfaces of any channel layout the display reports.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDImageFastLoops.h"
#include "framework/graphics/DDImageLoops.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/RotatedGeometry.h"

namespace Quib {

namespace {

// Alpha counts too, so a half-transparent white is not white here and takes the tinted paths.
bool IsWhite(const Color& theColor)
{
    return theColor.mRed == 255 && theColor.mGreen == 255 && theColor.mBlue == 255 && theColor.mAlpha == 255;
}

// Colour components are clamped before any blend uses them. The products below, such as c * a +
// 128 (at most 65153) and 256 - a, rely on 0 to 255 and would wrap or carry into a neighbouring
// channel outside it.
uint32_t Channel(int32_t theValue)
{
    return uint32_t(std::clamp(theValue, 0, 255));
}

// Cuts a blit to the source image and the destination surface (they arrive clipped; this only
// keeps a careless caller from reaching outside either). theMirror: destination column x + w - 1 - i
// shows source column i.
bool ClipBlit(int32_t theSurfaceWidth, int32_t theSurfaceHeight, const MemoryImage& theSource, int32_t* theX,
              int32_t* theY, Rect* theSrc, bool theMirror)
{
    // The rectangle is cut in place and theX and theY move with it, so what is left still shows
    // the same source pixels at the same places. Each cut only shrinks the size; a blit that lies
    // wholly outside ends with a width or height of zero or less.
    Rect& s = *theSrc;
    // Source bounds.
    int32_t aCut = std::max(0, -s.mX);
    // Example without mirroring: columns -2 to 5 drawn at x = 5 become columns 0 to 5 drawn at x =
    // 7.
    s.mX += aCut, s.mWidth -= aCut;
    // Mirrored, the source's left columns stand at the right end of the destination, so losing
    // them shortens the blit and leaves its left edge where it was.
    if (!theMirror)
        *theX += aCut;
    aCut = std::max(0, s.mX + s.mWidth - theSource.mWidth);
    s.mWidth -= aCut;
    // The lost right-hand columns were the leftmost ones on screen when mirrored, so here the
    // destination moves. Unmirrored they were the rightmost and only the width changes.
    if (theMirror)
        *theX += aCut;
    aCut = std::max(0, -s.mY);
    // Mirroring is horizontal only, so rows move together in source and destination in both cases.
    s.mY += aCut, s.mHeight -= aCut, *theY += aCut;
    s.mHeight -= std::max(0, s.mY + s.mHeight - theSource.mHeight);
    // Destination bounds.
    aCut = std::max(0, -*theX);
    *theX += aCut, s.mWidth -= aCut;
    // A cut at the surface's left edge drops the first source columns, or the last ones when
    // mirrored. Example: 8 mirrored columns at x = -3 become 5 at x = 0, and source column 4 stays
    // at destination column 0 (-3 + 7 - 4 before, 0 + 4 - 4 after).
    if (!theMirror)
        s.mX += aCut;
    aCut = std::max(0, *theX + s.mWidth - theSurfaceWidth);
    s.mWidth -= aCut;
    // At the right edge it is the reverse: mirrored, the columns that fall outside are the
    // source's first ones.
    if (theMirror)
        s.mX += aCut;
    aCut = std::max(0, -*theY);
    *theY += aCut, s.mHeight -= aCut, s.mY += aCut;
    s.mHeight -= std::max(0, *theY + s.mHeight - theSurfaceHeight);
    // False means there is nothing to draw, and the callers then touch no pixel. The rectangle and
    // position have been changed all the same.
    return s.mWidth > 0 && s.mHeight > 0;
}

// The first pixel of row y at column x of a locked surface.
void* PixelAt(const Platform::SurfaceLock& theLock, int32_t theDepth, int32_t x, int32_t y)
{
    // The pitch is in bytes and may include padding, so rows are stepped by it and not by the
    // width. Column and row must not be negative, as the casts would turn them into huge offsets.
    // At 16 bits with a pitch of 1280, pixel (3, 2) lies 2 * 1280 + 3 * 2 = 2566 bytes in.
    return theLock.mBits + size_t(y) * size_t(theLock.mPitch) + size_t(x) * size_t(theDepth / 8);
}

// Calls theRow(first pixel, count) for each row of r, or once for all of them when they lie end
// to end in memory (r spans the whole surface and its rows have no padding).
template <typename RowFunction>
void ForEachFillRow(const Platform::SurfaceLock& theLock, int32_t theDepth, const Rect& r, RowFunction theRow)
{
    // The product is taken in 64 bits because theRow gets its count as an int32_t; a larger area
    // goes row by row. A full-width 800 by 600 fill without padding becomes one call for 480000
    // pixels.
    if (r.mX == 0 && r.mWidth == theLock.mWidth && theLock.mPitch == theLock.mWidth * (theDepth / 8) &&
        int64_t(r.mWidth) * r.mHeight <= INT32_MAX) {
        theRow(PixelAt(theLock, theDepth, 0, r.mY), r.mWidth * r.mHeight);
        return;
    }
    // With padding or a narrower rectangle, one long run would write into the padding or beside
    // the rectangle, so each row is addressed anew.
    for (int32_t y = r.mY; y < r.mY + r.mHeight; ++y)
        theRow(PixelAt(theLock, theDepth, r.mX, y), r.mWidth);
}

// theCount source words of row y from column x on: straight from the source's words, or through
// a palette source's indices into theBuffer.
const uint32_t* SourceRow(const SourcePixels& p, int32_t x, int32_t y, int32_t theCount,
                          std::vector<uint32_t>* theBuffer)
{
    // The step between rows is the whole source image's width, not the blit's.
    if (p.mIndices == nullptr)
        return p.mNative + size_t(y) * size_t(p.mWidth) + size_t(x);
    // The buffer is reused from row to row, which saves an allocation each time. The pointer
    // returned is therefore good only until the next call with the same buffer.
    theBuffer->resize(size_t(theCount));
    for (int32_t i = 0; i < theCount; ++i)
        (*theBuffer)[size_t(i)] = p.Word(x + i, y);
    return theBuffer->data();
}

// Calls theRow(first destination pixel, first source word, count) for each row of a blit of
// theSrc to (x, y), or once for all of them when they lie end to end in the source's words and in
// the surface (both as wide as the blit, the surface's rows without padding).
template <typename RowFunction>
void ForEachBlitRow(const Platform::SurfaceLock& theLock, int32_t theDepth, const SourcePixels& p, int32_t x, int32_t y,
                    const Rect& theSrc, std::vector<uint32_t>* theBuffer, RowFunction theRow)
{
    // A palette source is excluded, since it has no run of words to hand over and must be looked
    // up row by row. The other tests make sure that the step from one row to the next is exactly
    // the blit's width on both sides.
    if (p.mIndices == nullptr && x == 0 && theSrc.mX == 0 && theSrc.mWidth == p.mWidth &&
        theSrc.mWidth == theLock.mWidth && theLock.mPitch == theLock.mWidth * (theDepth / 8) &&
        int64_t(theSrc.mWidth) * theSrc.mHeight <= INT32_MAX) {
        theRow(PixelAt(theLock, theDepth, 0, y), p.mNative + size_t(theSrc.mY) * size_t(p.mWidth),
               theSrc.mWidth * theSrc.mHeight);
        return;
    }
    // theRow has to finish with its source words before it returns: for a palette source the next
    // row overwrites them.
    for (int32_t j = 0; j < theSrc.mHeight; ++j)
        theRow(PixelAt(theLock, theDepth, x, y + j), SourceRow(p, theSrc.mX, theSrc.mY + j, theSrc.mWidth, theBuffer),
               theSrc.mWidth);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Fills

void DDImage::FillRectNormal(const Rect& theRect, const Color& theColor)
{
    // Works on the locked surface, so a video memory image is left alone. A failed lock returns
    // before anything needs unlocking; after a successful one, every path leads to the
    // UnlockSurface at the end.
    if (mVideoMemory || !LockSurface())
        return;
    const SurfaceFormat f = SurfaceFormat::Of(*this);
    // Cut to the size the lock reports, which is what bounds the memory that may be written.
    const Rect r = theRect.Intersection(Rect(0, 0, mLockDesc.mWidth, mLockDesc.mHeight));
    const uint32_t a = Channel(theColor.mAlpha);
    // Alpha 0 would leave the surface as it is, so it is dropped here and the branches below see 1
    // to 255.
    if (f.IsDrawable() && r.mWidth > 0 && r.mHeight > 0 && a > 0) {
        const uint32_t c[3] = {Channel(theColor.mRed), Channel(theColor.mGreen), Channel(theColor.mBlue)};
        const FastSurface::Layout aLayout = FastSurface::LayoutOf(f);
        if (a == 255) {
            uint32_t aValue = 0;
            // Scales a channel straight into its place in the pixel. The + 1 makes 255 yield the
            // full mask, and the final mask removes the fraction bits below the field. Red 128
            // under mask 0xF800: 129 * 0xF800 >> 8 is 0x7CF8, masked 0x7800, which is 15 of 31.
            // The product is 64-bit because a mask in the top byte times 256 does not fit in 32.
            for (int i = 0; i < 3; ++i)
                aValue |= uint32_t(((uint64_t(c[i] + 1) * f.mMask[i]) >> 8) & f.mMask[i]);
            if (aLayout != FastSurface::Layout::None) {
                ForEachFillRow(mLockDesc, f.mDepth, r,
                               [&](void* theRow, int32_t n) { FastSurface::FillRow(aLayout, theRow, n, aValue); });
            } else {
                for (int32_t y = r.mY; y < r.mY + r.mHeight; ++y)
                    for (int32_t x = r.mX; x < r.mX + r.mWidth; ++x)
                        f.Put(mLockDesc, x, y, aValue);
            }
        } else if (aLayout != FastSurface::Layout::None) {
            // The colour's share is the same for the whole rectangle, so it is worked out once:
            // weighted by alpha with rounding, scaled to the channel's bits, then shifted down,
            // because the fast row wants plain channel values. 255 at alpha 128 gives 128, and at
            // 8 bits the part is also 128.
            uint32_t aPart[3];
            for (int i = 0; i < 3; ++i)
                aPart[i] =
                    uint32_t((((uint64_t(((c[i] * a + 128) >> 8) + 1) * f.mMask[i]) >> 8) & f.mMask[i]) >> f.mShift[i]);
            ForEachFillRow(mLockDesc, f.mDepth, r,
                           [&](void* theRow, int32_t n) { FastSurface::FillBlendRow(aLayout, theRow, n, a, aPart); });
        } else {
            // Same terms as for the fast rows, but left in their mask positions, where the general
            // loop adds them.
            uint64_t aPart[3];
            for (int i = 0; i < 3; ++i)
                aPart[i] = ((uint64_t(((c[i] * a + 128) >> 8) + 1) * f.mMask[i]) >> 8) & f.mMask[i];
            for (int32_t y = r.mY; y < r.mY + r.mHeight; ++y) {
                for (int32_t x = r.mX; x < r.mX + r.mWidth; ++x) {
                    const uint32_t d = f.Get(mLockDesc, x, y);
                    uint32_t v = 0;
                    for (int i = 0; i < 3; ++i) {
                        const uint64_t m = f.mMask[i];
                        // Adding the whole mask before the shift keeps a full channel from losing
                        // a step: at alpha 1, 255 gives (255 * 255 + 255) >> 8 = 255. For a
                        // channel of 0 the added mask falls below the field and is masked off.
                        const uint64_t aDest = ((((d & m) * (256 - a)) + m) >> 8) & m;
                        // At 8 bits a channel the two parts can reach 256 (255 under 128 at alpha
                        // 1): the sum is held at the channel's maximum instead of carrying over.
                        v |= SurfaceFormat::Hold(aDest + aPart[i], f.mMask[i]);
                    }
                    f.Put(mLockDesc, x, y, v);
                }
            }
        }
    }
    // Reached also when the format or the rectangle ruled out drawing, since the lock was taken
    // before either was known.
    UnlockSurface();
}

// The colour is turned into one term per channel before the loops, since it does not depend on the
// destination. Each pixel is then read, raised by those terms and written back, so drawing the
// same fill twice brightens twice.
void DDImage::FillRectAdditive(const Rect& theRect, const Color& theColor)
{
    if (mVideoMemory || !LockSurface())
        return;
    const SurfaceFormat f = SurfaceFormat::Of(*this);
    const Rect r = theRect.Intersection(Rect(0, 0, mLockDesc.mWidth, mLockDesc.mHeight));
    if (f.IsDrawable() && r.mWidth > 0 && r.mHeight > 0) {
        uint32_t aAdd[3];
        f.AddTerms(theColor, aAdd);
        const FastSurface::Layout aLayout = FastSurface::LayoutOf(f);
        if (aLayout != FastSurface::Layout::None)
            ForEachFillRow(mLockDesc, f.mDepth, r,
                           [&](void* theRow, int32_t n) { FastSurface::FillAddRow(aLayout, theRow, n, aAdd); });
        // The layout test in the condition makes this loop the alternative to the fast rows;
        // running both would add the colour twice.
        for (int32_t y = r.mY; aLayout == FastSurface::Layout::None && y < r.mY + r.mHeight; ++y) {
            for (int32_t x = r.mX; x < r.mX + r.mWidth; ++x)
                f.Put(mLockDesc, x, y, f.AddTermsSaturated(f.Get(mLockDesc, x, y), aAdd));
        }
    }
    UnlockSurface();
}

// ---------------------------------------------------------------------------------------------
// Lines

namespace {

// Bresenham from a sub-pixel start; thePlot(x, y) for every pixel, in order.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, Plot thePlot)
{
    // The line's own bounding box, used below to stop a walk that drifts past its end.
    const double aMinX = std::min(x1, x2), aMaxX = std::max(x1, x2);
    const double aMinY = std::min(y1, y2), aMaxY = std::max(y1, y2);
    double dx = x2 - x1, dy = y2 - y1;
    // The axis with the longer extent advances by one pixel each step, which leaves no gaps. On an
    // exact diagonal y is that axis.
    const bool aXMajor = std::fabs(dx) > std::fabs(dy);
    // A reference to dx or dy, so the sign test below serves both cases.
    double& aMajorDiff = aXMajor ? dx : dy;
    // The ends are exchanged when needed so that the major axis always counts upward. Pixels
    // therefore come in order of rising major coordinate, which may be from the second point to
    // the first.
    if (aMajorDiff < 0) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dx = -dx;
        dy = -dy;
    }
    const double M = aXMajor ? dx : dy;
    const double aMinorDiff = aXMajor ? dy : dx;
    const int32_t aStep = aMinorDiff < 0 ? -1 : 1;
    const double N = std::fabs(aMinorDiff);
    // Conversion truncates toward zero, so a start at -0.5 lands on pixel 0. The first pixel is
    // plotted unconditionally: a line of no length still draws one point.
    int32_t px = int32_t(x1), py = int32_t(y1);
    thePlot(px, py);
    const double aMinorStart = aXMajor ? y1 : x1;
    // The fraction of the starting minor coordinate is fed into the decision term, so a line
    // starting near the next pixel row steps over sooner.
    const double f = aMinorStart - std::trunc(aMinorStart);
    const int64_t E = int64_t(2 * N);
    const int64_t NE = int64_t(2 * (N - M));
    // D decides whether the minor axis moves: E is added when it stays, NE when it steps. From (0,
    // 0) to (4, 2), E = 4, NE = -4 and D starts at 0; the walk gives (0, 0), (1, 0), (2, 1), (3,
    // 1), (4, 2).
    int64_t D = int64_t(double(int64_t(2 * N - M)) + f * double(E));
    const double aEnd = aXMajor ? x2 : y2;
    // References to px and py let one loop serve both orientations while thePlot still receives x
    // and y in their usual order.
    int32_t& aMajor = aXMajor ? px : py;
    int32_t& aMinor = aXMajor ? py : px;
    // Starts one past the pixel already plotted and includes the end coordinate.
    for (++aMajor; double(aMajor) <= aEnd; ++aMajor) {
        if (D > 0) {
            aMinor += aStep;
            D += NE;
            // The terms were truncated to integers, so with fractional ends the minor axis can
            // step beyond the line. The walk then ends without plotting that pixel; one pixel of
            // slack is left on the low side.
            if (px < aMinX - 1 || px > aMaxX || py < aMinY - 1 || py > aMaxY)
                return;
        } else {
            D += E;
        }
        thePlot(px, py);
    }
}

} // namespace

// Walks the unclipped line and blends each visited pixel. The colour's share is prepared once
// outside the walk, as in the fills.
void DDImage::DrawLineNormal(double theX1, double theY1, double theX2, double theY2, const Color& theColor)
{
    if (mVideoMemory || !LockSurface())
        return;
    const SurfaceFormat f = SurfaceFormat::Of(*this);
    if (f.IsDrawable()) {
        const uint32_t c[3] = {Channel(theColor.mRed), Channel(theColor.mGreen), Channel(theColor.mBlue)};
        const uint32_t a = Channel(theColor.mAlpha);
        uint64_t aPart[3];
        for (int i = 0; i < 3; ++i) {
            const uint64_t m = f.mMask[i];
            const uint64_t aColor = a == 255 ? c[i] : (c[i] * a + 128) >> 8;
            // Rounds with half the mask where FillRectNormal scales by the value + 1, so a line
            // and a fill of one colour can differ by a step: at 8 bits an opaque 255 gives 254
            // here and 255 there. The loop below rounds the old pixel's share the same way.
            aPart[i] = ((aColor * m + (m >> 1)) >> 8) & m;
        }
        const int32_t w = mLockDesc.mWidth, h = mLockDesc.mHeight;
        WalkLine(theX1, theY1, theX2, theY2, [&](int32_t x, int32_t y) {
            // WalkLine knows nothing of the surface, so each pixel is tested here. Skipping single
            // pixels, rather than cutting the ends, keeps the visible part on the same pixels as
            // the whole line.
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;
            uint32_t v = 0;
            // An opaque line needs no read of the old pixel.
            if (a == 255) {
                for (int i = 0; i < 3; ++i)
                    v |= uint32_t(aPart[i]);
            } else {
                const uint32_t d = f.Get(mLockDesc, x, y);
                for (int i = 0; i < 3; ++i) {
                    const uint64_t m = f.mMask[i];
                    const uint64_t aDest = (((d & m) * (256 - a) + (m >> 1)) >> 8) & m;
                    v |= SurfaceFormat::Hold(aDest + aPart[i], f.mMask[i]);
                }
            }
            f.Put(mLockDesc, x, y, v);
        });
    }
    UnlockSurface();
}

// The major axis moves at every step, so WalkLine visits no pixel twice and each gets the colour
// added once. Pixels outside the surface are skipped one by one as in DrawLineNormal.
void DDImage::DrawLineAdditive(double theX1, double theY1, double theX2, double theY2, const Color& theColor)
{
    if (mVideoMemory || !LockSurface())
        return;
    const SurfaceFormat f = SurfaceFormat::Of(*this);
    if (f.IsDrawable()) {
        uint32_t aAdd[3];
        f.AddTerms(theColor, aAdd);
        const int32_t w = mLockDesc.mWidth, h = mLockDesc.mHeight;
        WalkLine(theX1, theY1, theX2, theY2, [&](int32_t x, int32_t y) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;
            f.Put(mLockDesc, x, y, f.AddTermsSaturated(f.Get(mLockDesc, x, y), aAdd));
        });
    }
    UnlockSurface();
}

// ---------------------------------------------------------------------------------------------
// Blits

void DDImage::BltNormal(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint)
{
    // Tries the ways to draw in order: a copy by the platform, a blend from ARGB pixels, a copy of
    // native words, and last RunBlt for everything translucent or tinted. The order matters, as
    // each later path relies on what the earlier tests ruled out.
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr)
        return;
    // Must come first: the flags for transparent and translucent pixels choose the path below.
    aSource->UpdateTransparencyFlags();
    const bool aWhite = IsWhite(theTint);

    // The surface copy: opaque or colour-keyed surface images, blitted by the platform.
    DDImage* aSurfaceSource = dynamic_cast<DDImage*>(aSource);
    // A source marked to draw from memory skips the platform copy when it is untinted and the
    // target is not in video memory; it is left to the ARGB loop. A source that wants video memory
    // is also not copied this way into a target that does not.
    if (!aSource->mDrawFromMemory || mVideoMemory || !aWhite) {
        if (!aSource->mHasTranslucentPixels && aWhite && aSurfaceSource != nullptr &&
            aSurfaceSource->mSurface != nullptr && !(aSurfaceSource->mWantVideoMemory && !mWantVideoMemory)) {
            Platform::Surface* aTarget = GetSurface();
            Platform::Surface* aFrom = aSurfaceSource->GetSurface();
            // A surface that cannot be had ends the call; no other path is tried.
            if (aTarget == nullptr || aFrom == nullptr)
                return;
            // The platform takes edges, not sizes, so the right and bottom are position plus
            // extent. No clipping is done here.
            const Platform::PixelRect aTo{theX, theY, theX + theSrcRect.mWidth, theY + theSrcRect.mHeight};
            const Platform::PixelRect aRect{theSrcRect.mX, theSrcRect.mY, theSrcRect.mX + theSrcRect.mWidth,
                                            theSrcRect.mY + theSrcRect.mHeight};
            uint32_t aKey = 0;
            // The key is used only when the source has transparent pixels and its surface reports
            // one; otherwise every pixel of the rectangle is copied.
            const bool aKeyed =
                aSource->mHasTransparentPixels && aFrom->GetColorKey(&aKey) == Platform::SurfaceResult::Ok;
            PlatformCopy(*aTarget, aTo, *aFrom, aRect, aKeyed);
            return;
        }
    }
    // All that follows writes through a lock, which video memory targets do not take here.
    if (mVideoMemory)
        return;

    if (aSource->mDrawFromMemory && aWhite) {
        // Straight from the source's ARGB pixels, one at a time.
        int32_t x = theX, y = theY;
        Rect aSrc = theSrcRect;
        SourcePixels p;
        const bool aPalette = aSource->mColorTable != nullptr && aSource->mColorIndices != nullptr;
        // The source is checked before the lock, so this return never leaves the surface locked. A
        // palette source is read through its indices and colour table and needs no bits.
        if ((!aPalette && aSource->GetBits() == nullptr) || !LockSurface())
            return;
        // Filled in by hand instead of through Take, which prepares the other paths. The loop
        // below must therefore read with Argb, not with Word.
        p.mImage = aSource;
        p.mWidth = aSource->mWidth;
        p.mIndices = aPalette ? aSource->mColorIndices : nullptr;
        const SurfaceFormat f = SurfaceFormat::Of(*this);
        if (f.IsDrawable() && ClipBlit(mLockDesc.mWidth, mLockDesc.mHeight, *aSource, &x, &y, &aSrc, false)) {
            for (int32_t j = 0; j < aSrc.mHeight; ++j) {
                for (int32_t i = 0; i < aSrc.mWidth; ++i) {
                    const uint32_t s = p.Argb(aSrc.mX + i, aSrc.mY + j);
                    const uint64_t a = s >> 24;
                    // Skipped pixels keep the surface as it is. Alpha 255 is not singled out: it
                    // goes through the blend too, with 1/256 of the old pixel kept.
                    if (a == 0)
                        continue;
                    const uint32_t d = f.Get(mLockDesc, x + i, y + j);
                    uint32_t v = 0;
                    for (int c = 0; c < 3; ++c) {
                        const uint64_t m = f.mMask[c];
                        // Channel 0, 1, 2 are red, green and blue, at bits 16, 8 and 0 of the ARGB
                        // pixel.
                        const uint64_t aChannel = (s >> (16 - 8 * c)) & 0xFF;
                        // The source is not premultiplied, so its alpha is applied here. At 16
                        // bits the full product is kept until the final shift; at 32 bits it is
                        // cut to 8 bits first. Example at 8 bits: 255 at alpha 128 gives 127, and
                        // over black the pixel becomes (127 * 255 + 127) >> 8 = 127.
                        const uint64_t X = f.mDepth == 16 ? (aChannel * a * m) >> 8 : ((aChannel * a) >> 8) * m;
                        v |= SurfaceFormat::Hold((((d & m) * (256 - a) + X + (m >> 1)) >> 8) & m, f.mMask[c]);
                    }
                    f.Put(mLockDesc, x + i, y + j, v);
                }
            }
        }
        UnlockSurface();
        return;
    }

    if (!aSource->mHasTranslucentPixels && aWhite) {
        // Native copy: opaque words as they stand, keyed-out (alpha 0) words skipped.
        int32_t x = theX, y = theY;
        Rect aSrc = theSrcRect;
        SourcePixels p;
        // Take comes before the lock, so a source without native words leaves nothing to unlock.
        if (!p.Take(aSource, mDDInterface) || !LockSurface())
            return;
        const SurfaceFormat f = SurfaceFormat::Of(*this);
        const bool aSkip = aSource->mHasTransparentPixels;
        // Native words carry alpha in their top byte. For a 16-bit surface only the low half is
        // the pixel; at 32 bits the word is stored whole.
        const uint32_t aAll = f.mDepth == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        const FastSurface::Layout aLayout = FastSurface::LayoutOf(f);
        if (f.IsDrawable() && ClipBlit(mLockDesc.mWidth, mLockDesc.mHeight, *aSource, &x, &y, &aSrc, false)) {
            std::vector<uint32_t> aBuffer;
            if (aLayout != FastSurface::Layout::None)
                ForEachBlitRow(mLockDesc, f.mDepth, p, x, y, aSrc, &aBuffer,
                               [&](void* theDest, const uint32_t* theRow, int32_t n) {
                                   FastSurface::CopyRow(aLayout, theDest, theRow, n, aSkip);
                               });
            // Runs only for layouts without fast rows; the condition stands in for an else.
            for (int32_t j = 0; aLayout == FastSurface::Layout::None && j < aSrc.mHeight; ++j) {
                for (int32_t i = 0; i < aSrc.mWidth; ++i) {
                    const uint32_t s = p.Word(aSrc.mX + i, aSrc.mY + j);
                    if (aSkip && (s >> 24) == 0)
                        continue;
                    f.Put(mLockDesc, x + i, y + j, s & aAll);
                }
            }
        }
        UnlockSurface();
        return;
    }
    // What is left has translucent pixels or a tint, and the target is lockable.
    RunBlt(theImage, theX, theY, theSrcRect, theTint, false, false);
}

// There is no copy shortcut as in BltNormal, even for an opaque source, because each result
// depends on the pixel already there.
void DDImage::BltAdditive(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint)
{
    if (dynamic_cast<MemoryImage*>(theImage) == nullptr)
        return;
    RunBlt(theImage, theX, theY, theSrcRect, theTint, true, false);
}

// Only the mirror flag differs from RunBlt's use in BltNormal: the copying paths there go left to
// right, so even an opaque untinted source takes the run loop.
void DDImage::BltMirrorNormal(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint)
{
    RunBlt(theImage, theX, theY, theSrcRect, theTint, false, true);
}

void DDImage::BltMirrorAdditive(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect,
                                const Color& theTint)
{
    RunBlt(theImage, theX, theY, theSrcRect, theTint, true, true);
}

// Draws either with whole fast rows or with the general loop, which takes the source in runs of
// one kind. Both use the source's premultiplied native words. Source words and run lengths are
// fetched before the lock, so a failure there returns with the surface unlocked.
void DDImage::RunBlt(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                     bool theAdditive, bool theMirror)
{
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr || mVideoMemory)
        return;
    aSource->UpdateTransparencyFlags();
    SourcePixels p;
    if (!p.Take(aSource, mDDInterface))
        return;
    // One entry for each source pixel: how many pixels from there on may be treated like the
    // first. The additive and the normal mode group pixels differently, so each has its own table.
    // A null table stops the draw even where the fast rows would not read it.
    const uint8_t* aRuns = theAdditive ? aSource->GetAdditiveRunLengths(mDDInterface) : aSource->GetAlphaRunLengths();
    if (aRuns == nullptr || !LockSurface())
        return;
    const SurfaceFormat f = SurfaceFormat::Of(*this);
    int32_t x = theX, y = theY;
    Rect aSrc = theSrcRect;
    // The row functions walk source and destination in the same direction, so a mirrored blit
    // always uses the general loop.
    const FastSurface::Layout aLayout = theMirror ? FastSurface::Layout::None : FastSurface::LayoutOf(f);
    // If the clip leaves nothing, control passes to the next branch, which clips again. Cuts never
    // enlarge the rectangle, so that second call fails as well and nothing is drawn.
    if (aLayout != FastSurface::Layout::None &&
        ClipBlit(mLockDesc.mWidth, mLockDesc.mHeight, *aSource, &x, &y, &aSrc, false)) {
        // Whole rows at a time: the runs only group pixels of one kind, which the rows tell apart
        // pixel by pixel.
        const bool aWhite = IsWhite(theTint);
        const Tint t(theTint);
        std::vector<uint32_t> aBuffer;
        ForEachBlitRow(mLockDesc, f.mDepth, p, x, y, aSrc, &aBuffer,
                       [&](void* theDest, const uint32_t* theRow, int32_t n) {
                           if (theAdditive)
                               FastSurface::AddRow(aLayout, f, theDest, theRow, n, aWhite, t);
                           else if (aWhite)
                               FastSurface::BlendRow(aLayout, f, theDest, theRow, n);
                           else
                               FastSurface::TintRow(aLayout, f, theDest, theRow, n, t);
                       });
    } else if (f.IsDrawable() && ClipBlit(mLockDesc.mWidth, mLockDesc.mHeight, *aSource, &x, &y, &aSrc, theMirror)) {
        const bool aWhite = IsWhite(theTint);
        const Tint t(theTint);
        const uint32_t aAll = f.mDepth == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (int32_t j = 0; j < aSrc.mHeight; ++j) {
            const int32_t sy = aSrc.mY + j, dy = y + j;
            // The run table covers the whole image, so it is indexed by the image's width and not
            // by the clipped rectangle's.
            const size_t aRowStart = size_t(sy) * size_t(aSource->mWidth);
            int32_t i = 0;
            while (i < aSrc.mWidth) {
                const int32_t sx = aSrc.mX + i;
                // A run may reach past the clipped part: with an entry of 20 and 5 columns left, 5
                // are drawn. The lower bound of 1 keeps the loop moving if an entry is 0.
                const int32_t r = std::max(1, std::min<int32_t>(aRuns[aRowStart + size_t(sx)], aSrc.mWidth - i));
                // The first word decides how the whole run is drawn, which holds only while the
                // run table matches the current pixels.
                const uint32_t s0 = p.Word(sx, sy);
                // Maps a source column to its destination. Mirrored with x = 10 and width 4, the
                // first column goes to 13 and the last to 10.
                auto aDest = [&](int32_t k) { return theMirror ? x + aSrc.mWidth - 1 - (i + k) : x + i + k; };
                if (theAdditive) {
                    // The words are premultiplied, so a colour of 0 adds nothing whatever its
                    // alpha, and the run can be skipped.
                    if ((s0 & 0xFFFFFF) != 0) {
                        for (int32_t k = 0; k < r; ++k) {
                            // Read again for each pixel: a run shares its kind, not its colour.
                            const uint32_t s = p.Word(sx + k, sy);
                            const int32_t dx = aDest(k);
                            const uint32_t d = f.Get(mLockDesc, dx, dy);
                            f.Put(mLockDesc, dx, dy, aWhite ? f.AddSaturated(d, s) : f.AddTinted(d, s, t));
                        }
                    }
                } else {
                    const uint32_t a0 = s0 >> 24;
                    if (a0 == 0) {
                        // a transparent run: nothing to draw
                    } else if (aWhite) {
                        // In an opaque run the words are stored without reading the surface. In a
                        // translucent run each pixel brings its own alpha, as the run only says
                        // that none of them is a special case.
                        for (int32_t k = 0; k < r; ++k) {
                            const uint32_t s = p.Word(sx + k, sy);
                            const int32_t dx = aDest(k);
                            if (a0 == 255)
                                f.Put(mLockDesc, dx, dy, s & aAll);
                            else
                                f.Put(mLockDesc, dx, dy, f.BlendPremultiplied(f.Get(mLockDesc, dx, dy), s, s >> 24));
                        }
                    } else {
                        for (int32_t k = 0; k < r; ++k) {
                            const uint32_t s = p.Word(sx + k, sy);
                            const int32_t dx = aDest(k);
                            // Only when source and tint are both opaque can the old pixel be
                            // ignored.
                            if (a0 == 255 && t.mAlpha == 255) {
                                f.Put(mLockDesc, dx, dy, f.Tinted(s, t));
                            } else {
                                // Dividing by 255 instead of shifting by 8 keeps the tint's alpha
                                // exact for an opaque source: 255 * 128 / 255 = 128. With both at
                                // 128 the coverage is 64.
                                const uint32_t a = (s >> 24) * t.mAlpha / 255;
                                f.Put(mLockDesc, dx, dy, f.BlendTinted(f.Get(mLockDesc, dx, dy), s, a, t));
                            }
                        }
                    }
                }
                // Moves by the shortened run, so the loop ends exactly at the clipped width.
                i += r;
            }
        }
    }
    UnlockSurface();
}

// ---------------------------------------------------------------------------------------------
// Rotated blits

namespace {

using Rotated::AllTransparent;
using Rotated::OddFraction;
using Rotated::Sample;

// Destination part of a normal blend: the channel's share of the old pixel, (D & m)(256 - A) >> 8.
inline uint64_t KeptPart(uint32_t theDest, uint32_t theMask, uint32_t theCoverage)
{
    // Coverage must not exceed 256, or the unsigned difference wraps. The last mask drops the
    // fraction, which would otherwise spill into the channel below: 200 at coverage 128 keeps 100.
    return (((uint64_t(theDest) & theMask) * (256 - theCoverage)) >> 8) & theMask;
}

// Normal mode without a tint. 32-bit surfaces read the plain fraction against the complement
// 0xFFFF, 16-bit ones the odd fraction against 0x10000; both keep every product in 32 bits. The
// colour sums are premultiplied by coverage, so their top b bits are the source's part.
template <bool kPlainFraction>
struct SurfaceRotatedNormal {
    // Held by reference, so the format has to outlive the drawing call that uses this object.
    const SurfaceFormat& f;
    template <class Pixel>
    void operator()(Pixel& theDest, const uint32_t theQuad[4], uint32_t u, uint32_t v) const
    {
        if (AllTransparent(theQuad))
            return; // coverage 0 keeps the pixel as it is
        const Sample s = kPlainFraction ? Rotated::Filter(theQuad, u & 0xFFFF, v & 0xFFFF, 0xFFFF)
                                        : Rotated::Filter(theQuad, OddFraction(u), OddFraction(v), 0x10000);
        const uint32_t aSum[3] = {s.mR, s.mG, s.mB};
        uint32_t aPixel = 0;
        for (int c = 0; c < 3; ++c) {
            // Each sum is a 16-bit value, so a shift by 16 - b leaves b bits: 0xFFFF becomes 31 in
            // a 5-bit channel. It is then moved to the channel's place for the addition.
            const uint64_t aSource = uint64_t(aSum[c] >> (16 - f.mBits[c])) << f.mShift[c];
            // The source's and the kept part are each rounded down separately, but their sum can
            // still pass the channel's maximum, so it is held there.
            aPixel |= SurfaceFormat::Hold(aSource + KeptPart(theDest, f.mMask[c], s.mA), f.mMask[c]);
        }
        theDest = static_cast<Pixel>(aPixel);
    }
};

#if QUIB_ROTATED_AVX2

// One span of SurfaceRotatedNormal from an ARGB source, eight pixels at a time in 32-bit lanes:
// each channel min((S_c >> (16 - b)) + ((d_c (256 - A)) >> 8), max) in its field, the pixels
// whose four source pixels are all transparent kept as they are.
template <class Pixel>
__attribute__((target("avx2"))) void SurfaceNormalSpanAvx2(const SurfaceFormat& f, Pixel* theDest,
                                                           const Rotated::ArgbSource& theSource, int32_t theCount,
                                                           uint32_t u, uint32_t v, uint32_t du, uint32_t dv)
{
    constexpr bool k32 = sizeof(Pixel) == 4;
    // The same operation in scalar form draws the pixels that do not fill a block of eight. The
    // two must agree exactly, or a seam would show where a span changes over.
    const SurfaceRotatedNormal<k32> anOp{f};
    __m256i aU = Rotated::Positions8(u, du);
    __m256i aV = Rotated::Positions8(v, dv);
    // The shift instructions used below take one count for all lanes from a 128-bit register,
    // which suits counts known only at run time.
    __m128i aShift[3], aSourceShift[3];
    __m256i aMax[3];
    for (int c = 0; c < 3; ++c) {
        aShift[c] = _mm_cvtsi32_si128(f.mShift[c]);
        aSourceShift[c] = _mm_cvtsi32_si128(16 - f.mBits[c]);
        aMax[c] = _mm256_set1_epi32((1 << f.mBits[c]) - 1);
    }
    int32_t i = 0;
    // Loads and stores cover eight pixels, so only whole blocks are done here and nothing beyond
    // theCount is touched.
    for (; i + 8 <= theCount; i += 8) {
        const Rotated::Samples8 s = Rotated::Filter8 < !k32, k32 ? 0xFFFFu : 0x10000u > (theSource, aU, aV);
        // Red and blue share one lane, red in the upper 16 bits; they are separated here into the
        // order red, green, blue that the shift arrays use.
        const __m256i aSum[3] = {_mm256_srli_epi32(s.mRB, 16), s.mG,
                                 _mm256_and_si256(s.mRB, _mm256_set1_epi32(0xFFFF))};
        __m256i d;
        if constexpr (k32)
            d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theDest + i));
        else
            d = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(theDest + i)));
        const __m256i anInverse = _mm256_sub_epi32(_mm256_set1_epi32(256), s.mA);
        __m256i aPixel = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            // The channel is shifted down before the multiply, unlike in KeptPart. The product is
            // then at most 255 * 256 and fits a 32-bit lane, and the result is the same.
            const __m256i aKept = _mm256_srli_epi32(
                _mm256_mullo_epi32(_mm256_and_si256(_mm256_srl_epi32(d, aShift[c]), aMax[c]), anInverse), 8);
            // The minimum does the work of Hold on plain channel values.
            const __m256i aChannel =
                _mm256_min_epu32(_mm256_add_epi32(_mm256_srl_epi32(aSum[c], aSourceShift[c]), aKept), aMax[c]);
            aPixel = _mm256_or_si256(aPixel, _mm256_sll_epi32(aChannel, aShift[c]));
        }
        // Lanes marked clear get the old pixel back whole, including any bits outside the three
        // channels, as the scalar form does by returning early.
        const __m256i aResult = _mm256_blendv_epi8(aPixel, d, s.mClear);
        if constexpr (k32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(theDest + i), aResult);
        } else {
            // The pack works within each 128-bit half, leaving pixels 0 to 3 in the first quarter
            // and 4 to 7 in the third. The control 0x08 brings those two quarters together in the
            // low half.
            const __m256i aPacked = _mm256_permute4x64_epi64(_mm256_packus_epi32(aResult, aResult), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(theDest + i), _mm256_castsi256_si128(aPacked));
        }
        // Positions are stepped in unsigned arithmetic that wraps, so a negative step works like a
        // positive one.
        aU = _mm256_add_epi32(aU, _mm256_set1_epi32(int32_t(du * 8)));
        aV = _mm256_add_epi32(aV, _mm256_set1_epi32(int32_t(dv * 8)));
    }
    // The vector registers' upper halves cleared before the scalar code (and whatever SSE code
    // runs after it).
    _mm256_zeroupper();
    // u and v are still those of the span's first pixel, since only the vector copies moved; i
    // tells where to go on.
    Rotated::PixelSpan(theDest, theSource, i, theCount, u, v, du, dv, anOp);
}

#endif

// Normal mode with a tint: the tint's alpha weighs the coverage, its channels + 1 the colour.
struct SurfaceRotatedTinted {
    const SurfaceFormat& f;
    // The tint's alpha from 0 to 255. It goes into the filter and so reaches the pixel through the
    // coverage that KeptPart uses.
    uint32_t mAlpha;
    uint32_t mFactor[3]; // tint channel + 1
    template <class Pixel>
    void operator()(Pixel& theDest, const uint32_t theQuad[4], uint32_t u, uint32_t v) const
    {
        if (AllTransparent(theQuad))
            return;
        const Sample s = Rotated::FilterTinted(theQuad, u, v, mAlpha);
        uint64_t aSource[3];
        // A 16-bit sum times a factor of at most 256 has 24 bits, of which the top b are kept.
        // Full colour with factor 256 in 5 bits: 0xFFFF * 256 >> 19 = 31.
        aSource[0] = (uint64_t(s.mR) * mFactor[0]) >> (24 - f.mBits[0]);
        aSource[1] = (uint64_t(s.mG) * mFactor[1]) >> (24 - f.mBits[1]);
        // Blue loses its low byte before the multiply, hence the shift from 16. This can round
        // lower than the other two: at 8 bits a sum of 0x1FF with factor 129 gives 0 here, but 1
        // in their order.
        aSource[2] = (uint64_t(s.mB >> 8) * mFactor[2]) >> (16 - f.mBits[2]);
        uint32_t aPixel = 0;
        for (int c = 0; c < 3; ++c)
            aPixel |=
                SurfaceFormat::Hold((aSource[c] << f.mShift[c]) + KeptPart(theDest, f.mMask[c], s.mA), f.mMask[c]);
        theDest = static_cast<Pixel>(aPixel);
    }
};

// Additive mode, tinted or not (White makes each factor 255): the weighted colour, scaled by the
// tint, is added to each channel through the display's saturation tables.
struct SurfaceRotatedAdditive {
    const SurfaceFormat& f;
    // A reference as well; the caller keeps the tint alive until the drawing is done.
    const Tint& mTint;
    template <class Pixel>
    void operator()(Pixel& theDest, const uint32_t theQuad[4], uint32_t u, uint32_t v) const
    {
        if (AllTransparent(theQuad))
            return;
        // Both depths use the odd fraction here, unlike the normal mode. The sample's coverage is
        // not used: transparency acts only through the premultiplied colour.
        const Sample s = Rotated::Filter(theQuad, OddFraction(u), OddFraction(v), 0x10000);
        uint64_t aAdd[3];
        // Red is cut to its bits first and scaled afterwards, green and blue the other way round.
        // In 5-bit channels a full sum with factor 255 gives 31 * 255 >> 8 = 30 for red, but 31
        // for green.
        aAdd[0] = (uint64_t(s.mR >> (16 - f.mBits[0])) * mTint.mT[0]) >> 8;
        aAdd[1] = (uint64_t(s.mG) * mTint.mT[1]) >> (24 - f.mBits[1]);
        aAdd[2] = (uint64_t(s.mB) * mTint.mT[2]) >> (24 - f.mBits[2]);
        uint32_t aPixel = 0;
        for (int c = 0; c < 3; ++c) {
            // The sum of two channel values can be nearly twice the maximum; Saturate takes it as
            // it is and brings it back into the channel's range.
            const uint64_t aIndex = aAdd[c] + ((theDest & f.mMask[c]) >> f.mShift[c]);
            aPixel |= uint32_t(f.Saturate(c, aIndex)) << f.mShift[c];
        }
        theDest = static_cast<Pixel>(aPixel);
    }
};

// Picks the pixel operation for the mode and tint. Pixel must match the surface's depth, because
// it sets the column step and, in the untinted case, which fraction the filter uses. Any mode
// other than DRAW_NORMAL is drawn as additive.
template <class Pixel>
void DrawRotatedAtDepth(const SurfaceFormat& f, const Platform::SurfaceLock& theLock, const Rotated::Geometry& g,
                        MemoryImage& theSource, const Rect& theSrcRect, const Color& theTint, int32_t theDrawMode)
{
    // The pitch is in bytes, so the row is found on the byte pointer before the cast to Pixel.
    auto aRowAt = [&theLock](int32_t y) {
        return reinterpret_cast<Pixel*>(theLock.mBits + size_t(y) * size_t(theLock.mPitch));
    };
    if (theDrawMode == DRAW_NORMAL && IsWhite(theTint)) {
#if QUIB_ROTATED_AVX2
        // The layouts of the fast rows, eight pixels at a time from ARGB pixels.
        if (Blend::GetSimdLevel() == Blend::SimdLevel::Avx2 && FastSurface::LayoutOf(f) != FastSurface::Layout::None &&
            Rotated::CanGather(theSource, theSrcRect)) {
            // Starts at the rectangle's first pixel but steps by the full image width, so
            // positions count from the rectangle's corner.
            const Rotated::ArgbSource aSource{
                theSource.GetBits() + static_cast<ptrdiff_t>(theSrcRect.mY) * theSource.mWidth + theSrcRect.mX,
                theSource.mWidth};
            Rotated::DrawSpans(g, aRowAt, [&](Pixel* theDest, int32_t theCount, uint32_t u, uint32_t v) {
                SurfaceNormalSpanAvx2(f, theDest, aSource, theCount, u, v, static_cast<uint32_t>(g.mDU),
                                      static_cast<uint32_t>(g.mDV));
            });
            return;
        }
#endif
        // Also the way for an untinted draw when the processor level, the layout or the source
        // does not suit the vector spans.
        Rotated::DrawFrom(g, theSource, theSrcRect, aRowAt, SurfaceRotatedNormal<sizeof(Pixel) == 4>{f});
    } else if (theDrawMode == DRAW_NORMAL) {
        // Clamping before the + 1 gives factors from 1 to 256, so a tint channel of 255 leaves the
        // colour unchanged.
        const SurfaceRotatedTinted anOp{
            f,
            Channel(theTint.mAlpha),
            {Channel(theTint.mRed) + 1, Channel(theTint.mGreen) + 1, Channel(theTint.mBlue) + 1}};
        Rotated::DrawFrom(g, theSource, theSrcRect, aRowAt, anOp);
    } else {
        const Tint aTint(theTint);
        Rotated::DrawFrom(g, theSource, theSrcRect, aRowAt, SurfaceRotatedAdditive{f, aTint});
    }
}

} // namespace

// Sets up the geometry once and hands it to the loop for the surface's depth. The source is tested
// before the lock, so an unreadable one returns with nothing to release.
void DDImage::DrawSurfaceRotated(MemoryImage* theSource, float theX, float theY, const Rect& theSrcRect,
                                 const FRect& theDest, const Color& theTint, int32_t theDrawMode, double theAngle,
                                 int32_t theCenterX, int32_t theCenterY)
{
    if (!Rotated::IsReadableSource(theSrcRect, *theSource) || !LockSurface())
        return;
    const SurfaceFormat f = SurfaceFormat::Of(*this);
    // The destination rectangle was clipped to the image; the surface must be as large.
    if (f.IsDrawable() && mLockDesc.mWidth >= mWidth && mLockDesc.mHeight >= mHeight) {
        const Rotated::Geometry g =
            Rotated::Geometry::Of(theX, theY, theSrcRect, theDest, theAngle, theCenterX, theCenterY);
        if (f.mDepth == 16)
            DrawRotatedAtDepth<uint16_t>(f, mLockDesc, g, *theSource, theSrcRect, theTint, theDrawMode);
        else
            DrawRotatedAtDepth<uint32_t>(f, mLockDesc, g, *theSource, theSrcRect, theTint, theDrawMode);
    }
    UnlockSurface();
}

} // namespace Quib
