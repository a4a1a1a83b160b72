// Rotated and sub-pixel blitting into memory images, and the double rectangle it clips with.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RotatedGeometry.h"

namespace Quib {

bool FRect::Intersects(const FRect& theOther) const
{
    return theOther.mX + theOther.mWidth > mX && theOther.mY + theOther.mHeight > mY && mX + mWidth > theOther.mX &&
           mY + mHeight > theOther.mY;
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

namespace Rotated {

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

} // namespace

Geometry Geometry::Of(float theX, float theY, const Rect& theSrcRect, const FRect& theDest, double theAngle,
                      int32_t theCenterX, int32_t theCenterY)
{
    Geometry g;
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
    g.mX0 = Blend::TruncateToInt32(theDest.mX);
    g.mY0 = Blend::TruncateToInt32(theDest.mY);
    g.mLast = Blend::TruncateToInt32(theDest.mWidth - 1.0);
    g.mRows = theDest.mHeight;
    return g;
}

void RowStart(const Geometry& g, int32_t theRow, int64_t* theURow, int64_t* theVRow)
{
    const double aDX = static_cast<double>(g.mX0) - g.mCX - g.mX;
    const double aDY = static_cast<double>(g.mY0 + theRow) - g.mCY - g.mY;
    *theURow = ToFixed64(g.mCos * aDX - g.mSin * aDY + g.mCX);
    *theVRow = ToFixed64(g.mSin * aDX + g.mCos * aDY + g.mCY);
}

// The first two blocks are the truncating limits that define which pixels a rotated blit draws
// (they leave out a fringe about one pixel wide); their divisions truncate toward zero, so a
// negative numerator of a "last" limit rounds up to column 0, which can reach a column or row
// outside the source rectangle. The exact bounds applied after them cut only such columns.
bool RowSpan(const Geometry& g, int64_t theURow, int64_t theVRow, int32_t& theFirstOut, int32_t& theLastOut)
{
    const int64_t theDU = g.mDU, theDV = g.mDV, theW = g.mW, theH = g.mH;
    int64_t aFirst = 0;
    int64_t aLast = g.mLast;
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

bool IsReadableSource(const Rect& theSrcRect, const MemoryImage& theSource)
{
    // A negative position or one past the edge would read outside the source's pixels.
    return theSrcRect.mX >= 0 && theSrcRect.mY >= 0 && theSrcRect.mWidth >= 0 && theSrcRect.mHeight >= 0 &&
           theSrcRect.mWidth <= 32767 && theSrcRect.mHeight <= 32767 &&
           int64_t(theSrcRect.mX) + theSrcRect.mWidth <= theSource.mWidth &&
           int64_t(theSrcRect.mY) + theSrcRect.mHeight <= theSource.mHeight;
}

} // namespace Rotated

namespace {

using Rotated::AllTransparent;
using Rotated::Sample;

// The memory loops' weights: odd fractions and complement 0xFFFF.
inline Sample Filter(const uint32_t theQuad[4], uint32_t theU, uint32_t theV)
{
    return Rotated::Filter(theQuad, Rotated::OddFraction(theU), Rotated::OddFraction(theV), 0xFFFF);
}

// The filtered sample of a quad at (u, v); false, with theSample unset, when it would draw nothing.
inline bool FilterVisible(const uint32_t theQuad[4], uint32_t theU, uint32_t theV, Sample& theSample)
{
    if (AllTransparent(theQuad))
        return false;
    theSample = Filter(theQuad, theU, theV);
    return theSample.mA != 0;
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
    const uint32_t r = Blend::DivideSmall(((((theDest >> 16) & 0xFF) * dA) >> 8) * iA + 256 * thePR, n);
    const uint32_t g = Blend::DivideSmall(((((theDest >> 8) & 0xFF) * dA) >> 8) * iA + 256 * thePG, n);
    const uint32_t b = Blend::DivideSmall((((theDest & 0xFF) * dA) >> 8) * iA + 256 * thePB, n);
    return ((n - 1) << 24) | (r << 16) | (g << 8) | b;
}

struct NormalOp {
    void operator()(uint32_t& theDest, const uint32_t theQuad[4], uint32_t theU, uint32_t theV) const
    {
        Sample s;
        if (FilterVisible(theQuad, theU, theV, s))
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
        const Sample s = Rotated::FilterTinted(theQuad, theU, theV, mAlpha);
        if (s.mA == 0)
            return;
        theDest = CompositeNormal(theDest, s.mA, (s.mR * mR1) >> 16, (s.mG * mG1) >> 16, ((s.mB >> 8) * mB1) >> 8);
    }
};

struct AdditiveOp {
    const uint8_t* mTable;
    void operator()(uint32_t& theDest, const uint32_t theQuad[4], uint32_t theU, uint32_t theV) const
    {
        Sample s;
        if (FilterVisible(theQuad, theU, theV, s))
            theDest = Blend::AddChannels(theDest, s.mR >> 8, s.mG >> 8, s.mB >> 8, mTable);
    }
};

struct TintedAdditiveOp {
    const uint8_t* mTable;
    uint32_t mR, mG, mB; // tint channels scaled by the tint's alpha
    void operator()(uint32_t& theDest, const uint32_t theQuad[4], uint32_t theU, uint32_t theV) const
    {
        Sample s;
        if (FilterVisible(theQuad, theU, theV, s))
            theDest =
                Blend::AddChannels(theDest, ((s.mR >> 8) * mR) >> 8, (s.mG * mG) >> 16, (s.mB * mB) >> 16, mTable);
    }
};

// The offset of a source rectangle's top-left pixel in its image.
ptrdiff_t OriginOf(const MemoryImage& theSource, const Rect& theSrcRect)
{
    return static_cast<ptrdiff_t>(theSrcRect.mY) * theSource.mWidth + theSrcRect.mX;
}

#if QUIB_ROTATED_AVX2

// The eight-pixel rows draw an untinted normal blit at the AVX2 level when the source can be
// gathered and is another image (the rows read the source ahead of what they write).
bool UseNormalRowsAvx2(MemoryImage& theSource, const Rect& theSrcRect, const MemoryImage& theDest)
{
    return Blend::GetSimdLevel() == Blend::SimdLevel::Avx2 && &theSource != &theDest &&
           Rotated::CanGather(theSource, theSrcRect);
}

// One span of the untinted normal mode from an ARGB source, eight pixels at a time: the samples
// and the two common composites (coverage above 250, opaque destination) in 32-bit lanes, with
// the same products and shifts as the pixel loop; pixels that need the general composite (a
// translucent destination under a partial coverage) go through NormalOp one by one.
__attribute__((target("avx2"))) void NormalSpanAvx2(uint32_t* theDest, const Rotated::ArgbSource& theSource,
                                                    int32_t theCount, uint32_t u, uint32_t v, uint32_t du, uint32_t dv)
{
    __m256i aU = Rotated::Positions8(u, du);
    __m256i aV = Rotated::Positions8(v, dv);
    const __m256i aByte = _mm256_set1_epi32(0xFF);
    const __m256i anAlpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    const NormalOp anOp;
    int32_t i = 0;
    for (; i + 8 <= theCount; i += 8) {
        const Rotated::Samples8 s = Rotated::Filter8<true, 0xFFFF>(theSource, aU, aV);
        const __m256i pR = _mm256_srli_epi32(s.mRB, 24);
        const __m256i pG = _mm256_srli_epi32(s.mG, 8);
        const __m256i pB = _mm256_srli_epi32(_mm256_and_si256(s.mRB, _mm256_set1_epi32(0xFFFF)), 8);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theDest + i));
        const __m256i anOpaque = _mm256_or_si256(
            anAlpha, _mm256_or_si256(_mm256_slli_epi32(pR, 16), _mm256_or_si256(_mm256_slli_epi32(pG, 8), pB)));
        // An opaque destination: each channel scaled by 255/256, weighed by 256 - A, plus 256 p.
        const __m256i iA = _mm256_sub_epi32(_mm256_set1_epi32(256), s.mA);
        auto aOver = [&](int theShift, __m256i p) __attribute__((target("avx2")))
        {
            const __m256i aChannel = _mm256_and_si256(_mm256_srli_epi32(d, theShift), aByte);
            const __m256i aScaled = _mm256_srli_epi32(_mm256_mullo_epi32(aChannel, aByte), 8);
            return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(aScaled, iA), _mm256_slli_epi32(p, 8)), 8);
        };
        const __m256i aBlend = _mm256_or_si256(
            anAlpha, _mm256_or_si256(_mm256_slli_epi32(aOver(16, pR), 16),
                                     _mm256_or_si256(_mm256_slli_epi32(aOver(8, pG), 8), aOver(0, pB))));
        const __m256i aFull = _mm256_cmpgt_epi32(s.mA, _mm256_set1_epi32(250));
        const __m256i aNone = _mm256_cmpeq_epi32(s.mA, _mm256_setzero_si256());
        const __m256i aDestOpaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(d, 24), aByte);
        const __m256i aResult = _mm256_blendv_epi8(_mm256_blendv_epi8(d, aBlend, aDestOpaque), anOpaque, aFull);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(theDest + i), _mm256_blendv_epi8(aResult, d, aNone));
        // The lanes left: partial coverage over a translucent destination.
        const __m256i aDone = _mm256_or_si256(_mm256_or_si256(aFull, aNone), aDestOpaque);
        for (uint32_t aMask = uint32_t(~_mm256_movemask_ps(_mm256_castsi256_ps(aDone))) & 0xFF; aMask != 0;
             aMask &= aMask - 1) {
            const int32_t k = i + __builtin_ctz(aMask);
            Rotated::PixelSpan(theDest, theSource, k, k + 1, u, v, du, dv, anOp);
        }
        aU = _mm256_add_epi32(aU, _mm256_set1_epi32(int32_t(du * 8)));
        aV = _mm256_add_epi32(aV, _mm256_set1_epi32(int32_t(dv * 8)));
    }
    // The vector registers' upper halves cleared before the scalar code (and whatever SSE code
    // runs after it).
    _mm256_zeroupper();
    Rotated::PixelSpan(theDest, theSource, i, theCount, u, v, du, dv, anOp);
}

template <class RowAt>
void DrawNormalAvx2(const Rotated::Geometry& g, const Rotated::ArgbSource& theSource, RowAt theRowAt)
{
    Rotated::DrawSpans(g, theRowAt, [&](uint32_t* theDest, int32_t theCount, uint32_t u, uint32_t v) {
        NormalSpanAvx2(theDest, theSource, theCount, u, v, static_cast<uint32_t>(g.mDU), static_cast<uint32_t>(g.mDV));
    });
}

#else

bool UseNormalRowsAvx2(MemoryImage&, const Rect&, const MemoryImage&)
{
    return false;
}

template <class RowAt>
void DrawNormalAvx2(const Rotated::Geometry&, const Rotated::ArgbSource&, RowAt)
{ }

#endif

} // namespace

void MemoryImage::BltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                             const Color& theTint, int32_t theDrawMode, double theAngle, int32_t theCenterX,
                             int32_t theCenterY)
{
    // The clip is kept inside this image, so that every destination pixel touched exists.
    const Rect aClip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    FRect aDestRect;
    if (!GetRotatedDestRect(theX, theY, theSrcRect, aClip, theAngle, &aDestRect, theCenterX, theCenterY))
        return;
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr || !Rotated::IsReadableSource(theSrcRect, *aSource))
        return;

    if (uint32_t* aDestBits = GetBits()) {
        const Rotated::Geometry g =
            Rotated::Geometry::Of(theX, theY, theSrcRect, aDestRect, theAngle, theCenterX, theCenterY);
        const int32_t aWidth = mWidth;
        auto aRowAt = [aDestBits, aWidth](int32_t y) { return aDestBits + static_cast<ptrdiff_t>(y) * aWidth; };
        const Blend::Tint aTint(theTint);
        const uint8_t* aTable = Blend::AdditiveClampTable(*this);
        if (theDrawMode == DRAW_NORMAL) {
            if (aTint.mIsWhite && UseNormalRowsAvx2(*aSource, theSrcRect, *this))
                DrawNormalAvx2(g, {aSource->GetBits() + OriginOf(*aSource, theSrcRect), aSource->mWidth}, aRowAt);
            else if (aTint.mIsWhite)
                Rotated::DrawFrom(g, *aSource, theSrcRect, aRowAt, NormalOp{});
            else
                Rotated::DrawFrom(g, *aSource, theSrcRect, aRowAt,
                                  TintedNormalOp{aTint.mAlpha, aTint.mRed + 1, aTint.mGreen + 1, aTint.mBlue + 1});
        } else if (aTint.mIsWhite) {
            Rotated::DrawFrom(g, *aSource, theSrcRect, aRowAt, AdditiveOp{aTable});
        } else {
            Rotated::DrawFrom(g, *aSource, theSrcRect, aRowAt,
                              TintedAdditiveOp{aTable, aTint.ScaledRed(), aTint.ScaledGreen(), aTint.ScaledBlue()});
        }
    }
    NotifyBitsChanged();
}

} // namespace Quib
