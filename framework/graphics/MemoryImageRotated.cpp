// Rotated and sub-pixel blitting into memory images, and the double rectangle it clips with.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/MemoryImage.h"

namespace Quib {

bool FRect::Intersects(const FRect& theOther) const
{
    return theOther.mX + theOther.mWidth > mX && theOther.mY + theOther.mHeight > mY &&
           mX + mWidth > theOther.mX && mY + mHeight > theOther.mY;
}

FRect FRect::Intersection(const FRect& theOther) const
{
    const double aX = std::max(mX, theOther.mX);
    const double aY = std::max(mY, theOther.mY);
    const double aWidth = std::min(mX + mWidth, theOther.mX + theOther.mWidth) - aX;
    const double aHeight = std::min(mY + mHeight, theOther.mY + theOther.mHeight) - aY;
    if (aWidth < 0.0 || aHeight < 0.0)
        return FRect();
    return FRect(aX, aY, aWidth, aHeight);
}

bool GetRotatedDestRect(const float& theX, const float& theY, const Rect& theSrcRect, const Rect& theClipRect,
                        double theAngle, FRect* theDestRect, int32_t theCenterX, int32_t theCenterY)
{
    // Infinite or NaN positions and angles would poison the bounding box (and every conversion
    // after it); such a draw touches nothing.
    if (!std::isfinite(theX) || !std::isfinite(theY) || !std::isfinite(theAngle))
        return false;

    const float c = static_cast<float>(std::cos(theAngle));
    const float s = static_cast<float>(std::sin(theAngle));
    const float aCX = static_cast<float>(theCenterX);
    const float aCY = static_cast<float>(theCenterY);
    const float aW = static_cast<float>(theSrcRect.mWidth);
    const float aH = static_cast<float>(theSrcRect.mHeight);
    const float aCorners[4][2] = {{0.0f, 0.0f}, {aW, 0.0f}, {aW, aH}, {0.0f, aH}};

    float aMinX = 10000000.0f, aMinY = 10000000.0f;
    float aMaxX = -10000000.0f, aMaxY = -10000000.0f;
    for (const auto& aCorner : aCorners) {
        const float dx = aCorner[0] - aCX;
        const float dy = aCorner[1] - aCY;
        const float aX = theX + aCX + dx * c + dy * s;
        const float aY = theY + aCY - dx * s + dy * c;
        aMinX = std::min(aMinX, aX);
        aMinY = std::min(aMinY, aY);
        aMaxX = std::max(aMaxX, aX);
        aMaxY = std::max(aMaxY, aY);
    }

    const FRect aBounds(aMinX, aMinY, aMaxX - aMinX, aMaxY - aMinY);
    const FRect aClip(theClipRect.mX, theClipRect.mY, theClipRect.mWidth, theClipRect.mHeight);
    const FRect aResult = aBounds.Intersection(aClip);
    if (aResult.mWidth <= 0.0 || aResult.mHeight <= 0.0)
        return false;
    *theDestRect = aResult;
    return true;
}

namespace {

// Floor and ceiling of a / b for b > 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// A 16.16 row start in 64 bits: out-of-range doubles saturate instead of being undefined, and
// the span arithmetic below cannot overflow.
int64_t ToFixed64(double theValue)
{
    constexpr double kLimit = 1099511627776.0; // 2^40, far beyond any drawable coordinate
    if (!(theValue == theValue))
        return 0;
    return static_cast<int64_t>(std::clamp(theValue * 65536.0, -kLimit, kLimit));
}

// Narrows [theFirst, theLast] so that theStart + i * theStep stays in 0 .. theMax for every i.
void KeepInside(int64_t theStart, int64_t theStep, int64_t theMax, int64_t& theFirst, int64_t& theLast)
{
    if (theStep > 0) {
        theFirst = std::max(theFirst, CeilDiv(-theStart, theStep));
        theLast = std::min(theLast, FloorDiv(theMax - theStart, theStep));
    } else if (theStep < 0) {
        theFirst = std::max(theFirst, CeilDiv(theStart - theMax, -theStep));
        theLast = std::min(theLast, FloorDiv(theStart, -theStep));
    } else if (theStart < 0 || theStart > theMax) {
        theLast = -1;
    }
}

// The columns [theFirst, theLast] of one destination row whose 2x2 neighbourhood lies inside the
// source rectangle (theW, theH: its size in 16.16). The first two blocks are the truncating
// limits that define which pixels a rotated blit draws (they leave out a fringe about one pixel
// wide); their divisions truncate toward zero, so a negative numerator of a "last" limit
// rounds up to column 0, which can reach a column or row outside the source rectangle. The exact
// bounds applied after them cut only such columns.
bool RowSpan(int64_t theURow, int64_t theVRow, int64_t theDU, int64_t theDV, int64_t theW, int64_t theH,
             int64_t theLast, int32_t& theFirstOut, int32_t& theLastOut)
{
    int64_t aFirst = 0;
    int64_t aLast = theLast;
    if (theDU < 0) {
        const int64_t t = (theW - theURow - 0x27FFF) / theDU;
        if (t >= 0)
            aFirst = t;
        aLast = std::min(aLast, (0x7FFF - theURow) / theDU);
    } else if (theDU > 0) {
        const int64_t t = (0x10000 - theURow) / theDU;
        if (t > 0)
            aFirst = t;
        aLast = std::min(aLast, (theW - theURow - 0x17FFF) / theDU);
    } else if (!(0 <= theURow && theURow < theW - 0x10000)) {
        return false;
    }
    if (theDV < 0) {
        aFirst = std::max(aFirst, (theH - theVRow - 0x27FFF) / theDV);
        aLast = std::min(aLast, theVRow / (-theDV));
    } else if (theDV > 0) {
        aFirst = std::max(aFirst, (0x10000 - theVRow) / theDV);
        aLast = std::min(aLast, (theH - theVRow - 0x17FFF) / theDV);
    } else if (!(0 <= theVRow && theVRow < theH - 0x10000)) {
        return false;
    }
    KeepInside(theURow, theDU, theW - 0x10001, aFirst, aLast);
    KeepInside(theVRow, theDV, theH - 0x10001, aFirst, aLast);
    if (aFirst > aLast)
        return false;
    theFirstOut = static_cast<int32_t>(aFirst);
    theLastOut = static_cast<int32_t>(aLast);
    return true;
}

// The four pixels around a sample point, from an ARGB source.
struct ArgbSource {
    const uint32_t* mBase; // the source rectangle's top-left pixel
    int32_t mStride;
    void Fetch(int32_t theCol, int32_t theRow, uint32_t theQuad[4]) const
    {
        const uint32_t* p = mBase + static_cast<ptrdiff_t>(theRow) * mStride + theCol;
        theQuad[0] = p[0];
        theQuad[1] = p[1];
        theQuad[2] = p[mStride];
        theQuad[3] = p[mStride + 1];
    }
};

// The same from a palette source, through its index bytes; the source keeps its palette form.
struct PaletteSource {
    const uint8_t* mBase;
    const uint32_t* mTable;
    int32_t mStride;
    void Fetch(int32_t theCol, int32_t theRow, uint32_t theQuad[4]) const
    {
        const uint8_t* p = mBase + static_cast<ptrdiff_t>(theRow) * mStride + theCol;
        theQuad[0] = mTable[p[0]];
        theQuad[1] = mTable[p[1]];
        theQuad[2] = mTable[p[mStride]];
        theQuad[3] = mTable[p[mStride + 1]];
    }
};

// One filtered sample: coverage A (sum of the alpha-weighted bilinear weights) and the colour
// sums S_c (channel values times weights; S_c / 256 is the colour premultiplied by coverage).
struct Sample {
    uint32_t mA, mR, mG, mB;
};

// Sums the four pixels with their weights. Red and blue are summed together in one word: each
// sum is at most 255 x 254, so blue never carries into red.
inline Sample SumChannels(const uint32_t theQuad[4], const uint32_t w[4])
{
    const uint32_t aRB = (theQuad[0] & 0xFF00FF) * w[0] + (theQuad[1] & 0xFF00FF) * w[1] +
                         (theQuad[2] & 0xFF00FF) * w[2] + (theQuad[3] & 0xFF00FF) * w[3];
    const uint32_t aG = ((theQuad[0] >> 8) & 0xFF) * w[0] + ((theQuad[1] >> 8) & 0xFF) * w[1] +
                        ((theQuad[2] >> 8) & 0xFF) * w[2] + ((theQuad[3] >> 8) & 0xFF) * w[3];
    return Sample{w[0] + w[1] + w[2] + w[3], aRB >> 16, aG, aRB & 0xFFFF};
}

// True when all four pixels are fully transparent: their weights, and so the coverage, are 0.
inline bool AllTransparent(const uint32_t theQuad[4])
{
    return ((theQuad[0] | theQuad[1] | theQuad[2] | theQuad[3]) >> 24) == 0;
}

// Bilinear weights of the four pixels: ((bilinear product) >> 16) x alpha >> 16, with fractions
// (coordinate & 0xFFFE) + 1 and complement 0xFFFF.
inline Sample Filter(const uint32_t theQuad[4], uint32_t theU, uint32_t theV)
{
    const uint32_t fu = (theU & 0xFFFE) + 1;
    const uint32_t fv = (theV & 0xFFFE) + 1;
    const uint32_t gu = 0xFFFF - fu;
    const uint32_t gv = 0xFFFF - fv;
    const uint32_t w[4] = {
        (((gu * gv) >> 16) * (theQuad[0] >> 24)) >> 16,
        (((fu * gv) >> 16) * (theQuad[1] >> 24)) >> 16,
        (((gu * fv) >> 16) * (theQuad[2] >> 24)) >> 16,
        (((fu * fv) >> 16) * (theQuad[3] >> 24)) >> 16,
    };
    return SumChannels(theQuad, w);
}

// The tinted weights of the screen's tinted loop: complement 0x10000 and the tint's alpha folded
// into each weight, ((bilinear product) >> 16) x alpha x tA >> 24.
inline Sample FilterTinted(const uint32_t theQuad[4], uint32_t theU, uint32_t theV, uint32_t theTintAlpha)
{
    const uint32_t fu = (theU & 0xFFFE) + 1;
    const uint32_t fv = (theV & 0xFFFE) + 1;
    const uint32_t gu = 0x10000 - fu;
    const uint32_t gv = 0x10000 - fv;
    const uint32_t w[4] = {
        (((gu * gv) >> 16) * (theQuad[0] >> 24) * theTintAlpha) >> 24,
        (((fu * gv) >> 16) * (theQuad[1] >> 24) * theTintAlpha) >> 24,
        (((gu * fv) >> 16) * (theQuad[2] >> 24) * theTintAlpha) >> 24,
        (((fu * fv) >> 16) * (theQuad[3] >> 24) * theTintAlpha) >> 24,
    };
    return SumChannels(theQuad, w);
}

// x / n for 1 <= n <= 256 and x < 2^24 as a multiplication: m = floor(2^32 / n) + 1 exceeds
// 2^32 / n by at most 1 / n, so (x m) >> 32 stays below floor(x / n) + 1 for such x.
struct Reciprocals {
    uint64_t mTable[257];
    Reciprocals()
    {
        mTable[0] = 0;
        for (uint64_t n = 1; n <= 256; ++n)
            mTable[n] = (uint64_t(1) << 32) / n + 1;
    }
};
const Reciprocals kReciprocals;

inline uint32_t DivideSmall(uint32_t theValue, uint32_t theDivisor)
{
    return static_cast<uint32_t>((uint64_t(theValue) * kReciprocals.mTable[theDivisor]) >> 32);
}

// Normal compositing of a coverage A (1..254) and premultiplied channels p_c (0..255) onto D:
// above 250 the pixel becomes opaque with the premultiplied colour; else the colours are
// un-premultiplied over the combined alpha n - 1 (n = 256 on an opaque destination).
inline uint32_t CompositeNormal(uint32_t theDest, uint32_t theA, uint32_t thePR, uint32_t thePG, uint32_t thePB)
{
    if (theA > 250)
        return 0xFF000000u | (thePR << 16) | (thePG << 8) | thePB;
    const uint32_t dA = theDest >> 24;
    const uint32_t iA = 256 - theA;
    if (dA == 255) {
        const uint32_t r = (((((theDest >> 16) & 0xFF) * 255) >> 8) * iA + 256 * thePR) >> 8;
        const uint32_t g = (((((theDest >> 8) & 0xFF) * 255) >> 8) * iA + 256 * thePG) >> 8;
        const uint32_t b = ((((theDest & 0xFF) * 255) >> 8) * iA + 256 * thePB) >> 8;
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    const uint32_t n = 256 - (((256 - dA) * iA) >> 8);
    const uint32_t r = DivideSmall(((((theDest >> 16) & 0xFF) * dA) >> 8) * iA + 256 * thePR, n);
    const uint32_t g = DivideSmall(((((theDest >> 8) & 0xFF) * dA) >> 8) * iA + 256 * thePG, n);
    const uint32_t b = DivideSmall((((theDest & 0xFF) * dA) >> 8) * iA + 256 * thePB, n);
    return ((n - 1) << 24) | (r << 16) | (g << 8) | b;
}

struct NormalOp {
    void operator()(uint32_t& theDest, const uint32_t theQuad[4], uint32_t theU, uint32_t theV) const
    {
        if (AllTransparent(theQuad))
            return;
        const Sample s = Filter(theQuad, theU, theV);
        if (s.mA == 0)
            return;
        theDest = CompositeNormal(theDest, s.mA, s.mR >> 8, s.mG >> 8, s.mB >> 8);
    }
};

// Tinted normal mode: the weights and channel factors of the screen's tinted loop (coverage
// times tint alpha, blue floor(floor(S/256)(t+1)/256), green and red floor(S(t+1)/65536)),
// composited with the memory image's normal rule.
struct TintedNormalOp {
    uint32_t mAlpha, mR1, mG1, mB1; // tint alpha, tint channels + 1
    void operator()(uint32_t& theDest, const uint32_t theQuad[4], uint32_t theU, uint32_t theV) const
    {
        if (AllTransparent(theQuad))
            return;
        const Sample s = FilterTinted(theQuad, theU, theV, mAlpha);
        if (s.mA == 0)
            return;
        theDest = CompositeNormal(theDest, s.mA, (s.mR * mR1) >> 16, (s.mG * mG1) >> 16,
                                  ((s.mB >> 8) * mB1) >> 8);
    }
};

struct AdditiveOp {
    const uint8_t* mTable;
    void operator()(uint32_t& theDest, const uint32_t theQuad[4], uint32_t theU, uint32_t theV) const
    {
        if (AllTransparent(theQuad))
            return;
        const Sample s = Filter(theQuad, theU, theV);
        if (s.mA == 0)
            return;
        theDest = Blend::AddChannels(theDest, s.mR >> 8, s.mG >> 8, s.mB >> 8, mTable);
    }
};

struct TintedAdditiveOp {
    const uint8_t* mTable;
    uint32_t mR, mG, mB; // tint channels scaled by the tint's alpha
    void operator()(uint32_t& theDest, const uint32_t theQuad[4], uint32_t theU, uint32_t theV) const
    {
        if (AllTransparent(theQuad))
            return;
        const Sample s = Filter(theQuad, theU, theV);
        if (s.mA == 0)
            return;
        theDest = Blend::AddChannels(theDest, ((s.mR >> 8) * mR) >> 8, (s.mG * mG) >> 16, (s.mB * mB) >> 16, mTable);
    }
};

// The geometry of one rotated blit, worked out once per call.
struct RotatedGeometry {
    double mCos, mSin;
    double mX, mY, mCX, mCY; // position and centre
    int64_t mDU, mDV;        // 16.16 steps along a destination row
    int64_t mW, mH;          // source rectangle size in 16.16
    int32_t mX0, mY0;        // first destination column and row
    int64_t mLast;           // last column offset
    double mRows;            // rows are drawn while r < mRows
};

template <class Source, class Op>
void DrawRotatedRows(const RotatedGeometry& g, const Source& theSource, uint32_t* theDestBits, int32_t theDestWidth,
                     const Op& theOp)
{
    const double aDX = static_cast<double>(g.mX0) - g.mCX - g.mX;
    for (int32_t r = 0; r < g.mRows; ++r) {
        const double aDY = static_cast<double>(g.mY0 + r) - g.mCY - g.mY;
        const int64_t aURow = ToFixed64(g.mCos * aDX - g.mSin * aDY + g.mCX);
        const int64_t aVRow = ToFixed64(g.mSin * aDX + g.mCos * aDY + g.mCY);
        int32_t aFirst, aLast;
        if (!RowSpan(aURow, aVRow, g.mDU, g.mDV, g.mW, g.mH, g.mLast, aFirst, aLast))
            continue;
        // Inside the span every u and v lies in 0 .. size - 0x10001, so 32 bits hold them.
        uint32_t u = static_cast<uint32_t>(aURow + aFirst * g.mDU);
        uint32_t v = static_cast<uint32_t>(aVRow + aFirst * g.mDV);
        const uint32_t du = static_cast<uint32_t>(g.mDU);
        const uint32_t dv = static_cast<uint32_t>(g.mDV);
        uint32_t* aDest = theDestBits + static_cast<ptrdiff_t>(g.mY0 + r) * theDestWidth + g.mX0;
        uint32_t aQuad[4];
        for (int32_t i = aFirst; i <= aLast; ++i, u += du, v += dv) {
            theSource.Fetch(static_cast<int32_t>(u >> 16), static_cast<int32_t>(v >> 16), aQuad);
            theOp(aDest[i], aQuad, u, v);
        }
    }
}

template <class Op>
void DrawRotated(const RotatedGeometry& g, MemoryImage& theSource, const Rect& theSrcRect, uint32_t* theDestBits,
                 int32_t theDestWidth, const Op& theOp)
{
    const ptrdiff_t anOrigin = static_cast<ptrdiff_t>(theSrcRect.mY) * theSource.mWidth + theSrcRect.mX;
    if (theSource.mColorTable != nullptr && theSource.mColorIndices != nullptr) {
        const PaletteSource aSource{theSource.mColorIndices + anOrigin, theSource.mColorTable, theSource.mWidth};
        DrawRotatedRows(g, aSource, theDestBits, theDestWidth, theOp);
    } else if (uint32_t* aBits = theSource.GetBits()) {
        const ArgbSource aSource{aBits + anOrigin, theSource.mWidth};
        DrawRotatedRows(g, aSource, theDestBits, theDestWidth, theOp);
    }
}

} // namespace

void MemoryImage::BltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                             const Rect& theClipRect, const Color& theTint, int32_t theDrawMode, double theAngle,
                             int32_t theCenterX, int32_t theCenterY)
{
    // The clip is kept inside this image, so that every destination pixel touched exists.
    const Rect aClip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    FRect aDestRect;
    if (!GetRotatedDestRect(theX, theY, theSrcRect, aClip, theAngle, &aDestRect, theCenterX, theCenterY))
        return;
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr)
        return;
    // The source rectangle must lie inside the source image (a negative position or one past the
    // edge would read outside its pixels), and its 16.16 size must fit in 32 bits.
    if (theSrcRect.mX < 0 || theSrcRect.mY < 0 || theSrcRect.mWidth < 0 || theSrcRect.mHeight < 0 ||
        theSrcRect.mWidth > 32767 || theSrcRect.mHeight > 32767 ||
        int64_t(theSrcRect.mX) + theSrcRect.mWidth > aSource->mWidth ||
        int64_t(theSrcRect.mY) + theSrcRect.mHeight > aSource->mHeight)
        return;

    uint32_t* aDestBits = GetBits();
    if (aDestBits != nullptr) {
        RotatedGeometry g;
        g.mCos = std::cos(theAngle);
        g.mSin = std::sin(theAngle);
        g.mX = theX;
        g.mY = theY;
        g.mCX = theCenterX;
        g.mCY = theCenterY;
        g.mDU = static_cast<int32_t>(g.mCos * 65536.0);
        g.mDV = static_cast<int32_t>(g.mSin * 65536.0);
        g.mW = int64_t(theSrcRect.mWidth) << 16;
        g.mH = int64_t(theSrcRect.mHeight) << 16;
        g.mX0 = Blend::TruncateToInt32(aDestRect.mX);
        g.mY0 = Blend::TruncateToInt32(aDestRect.mY);
        g.mLast = Blend::TruncateToInt32(aDestRect.mWidth - 1.0);
        g.mRows = aDestRect.mHeight;

        const Blend::Tint aTint(theTint);
        const uint8_t* aTable = Blend::AdditiveClampTable(*this);
        if (theDrawMode == DRAW_NORMAL) {
            if (aTint.mIsWhite)
                DrawRotated(g, *aSource, theSrcRect, aDestBits, mWidth, NormalOp{});
            else
                DrawRotated(g, *aSource, theSrcRect, aDestBits, mWidth,
                            TintedNormalOp{aTint.mAlpha, aTint.mRed + 1, aTint.mGreen + 1, aTint.mBlue + 1});
        } else if (aTint.mIsWhite) {
            DrawRotated(g, *aSource, theSrcRect, aDestBits, mWidth, AdditiveOp{aTable});
        } else {
            DrawRotated(g, *aSource, theSrcRect, aDestBits, mWidth,
                        TintedAdditiveOp{aTable, aTint.ScaledRed(), aTint.ScaledGreen(), aTint.ScaledBlue()});
        }
    }
    NotifyBitsChanged();
}

} // namespace Quib
