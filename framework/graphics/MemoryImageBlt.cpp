// Software drawing into memory images: fills, clears, lines and the normal and additive blits.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/MemoryImage.h"

namespace Quib {

namespace Blend {

const uint8_t* AdditiveClampTable(const MemoryImage& theImage)
{
    if (theImage.mApp != nullptr)
        return theImage.mApp->mAdditiveClampTable;
    static const struct Table {
        uint8_t mEntries[512];
        Table()
        {
            for (int i = 0; i < 512; ++i)
                mEntries[i] = static_cast<uint8_t>(i < 255 ? i : 255);
        }
    } aTable;
    return aTable.mEntries;
}

} // namespace Blend

namespace {

// The part of theRect inside a width x height image. The operations here are handed rectangles
// that Graphics already clipped; this only keeps a careless direct caller from writing out of
// bounds, and changes nothing for a rectangle that lies inside.
Rect InsideImage(const Rect& theRect, int32_t theWidth, int32_t theHeight)
{
    return theRect.Intersection(Rect(0, 0, std::max(theWidth, 0), std::max(theHeight, 0)));
}

} // namespace

void MemoryImage::ClearRect(const Rect& theRect)
{
    uint32_t* aBits = GetBits();
    const Rect aRect = InsideImage(theRect, mWidth, mHeight);
    if (aBits != nullptr && aRect.mWidth > 0) {
        for (int32_t y = aRect.mY; y < aRect.mY + aRect.mHeight; ++y)
            std::fill_n(aBits + size_t(y) * size_t(mWidth) + aRect.mX, aRect.mWidth, 0u);
    }
    NotifyBitsChanged();
}

void MemoryImage::DrawLine(double theX1, double theY1, double theX2, double theY2, const Color& theColor,
                           int32_t theDrawMode)
{
    // The surface loops' Bresenham walk from a sub-pixel start, with the pixel operations of this
    // image's fill: a line drawn on a memory image lands where it lands on the screen.
    if (theDrawMode != DRAW_NORMAL && theDrawMode != DRAW_ADDITIVE)
        return;
    const double kFar = 1 << 24; // far past any image; keeps the walk short and the casts defined
    for (double aValue : {theX1, theY1, theX2, theY2})
        if (!std::isfinite(aValue) || std::fabs(aValue) > kFar)
            return;
    uint32_t* aBits = GetBits();
    if (aBits == nullptr)
        return;
    const uint32_t aColor = Blend::PackColor(theColor);
    const uint32_t anAlpha = aColor >> 24;
    const uint8_t* aTable = Blend::AdditiveClampTable(*this);
    auto aPlot = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return;
        uint32_t& aPixel = aBits[size_t(y) * size_t(mWidth) + x];
        if (theDrawMode == DRAW_ADDITIVE)
            aPixel = Blend::AddChannels(aPixel, (aColor >> 16) & 0xFF, (aColor >> 8) & 0xFF, aColor & 0xFF, aTable);
        else if (anAlpha == 255)
            aPixel = aColor;
        else if (anAlpha != 0)
            aPixel = Blend::StandardBlend(aPixel, aColor, anAlpha);
    };

    const double aMinX = std::min(theX1, theX2), aMaxX = std::max(theX1, theX2);
    const double aMinY = std::min(theY1, theY2), aMaxY = std::max(theY1, theY2);
    double dx = theX2 - theX1, dy = theY2 - theY1;
    const bool anXMajor = std::fabs(dx) > std::fabs(dy);
    double aStartMajor = anXMajor ? theX1 : theY1, aStartMinor = anXMajor ? theY1 : theX1;
    double anEndMajor = anXMajor ? theX2 : theY2;
    double aMajorDiff = anXMajor ? dx : dy, aMinorDiff = anXMajor ? dy : dx;
    if (aMajorDiff < 0) {
        std::swap(aStartMajor, anEndMajor);
        aStartMinor = anXMajor ? theY2 : theX2;
        aMajorDiff = -aMajorDiff;
        aMinorDiff = -aMinorDiff;
    }
    const int32_t aMinorStep = aMinorDiff < 0 ? -1 : 1;
    const double M = aMajorDiff, N = std::fabs(aMinorDiff);
    int32_t aMajor = static_cast<int32_t>(aStartMajor);
    int32_t aMinor = static_cast<int32_t>(aStartMinor);
    const double f = aStartMinor - std::trunc(aStartMinor);
    const double E = std::trunc(2 * N), NE = std::trunc(2 * (N - M));
    double D = std::trunc(std::trunc(2 * N - M) + f * E);
    auto aPlotMajorMinor = [&](int32_t theMajor, int32_t theMinor) {
        if (anXMajor)
            aPlot(theMajor, theMinor);
        else
            aPlot(theMinor, theMajor);
    };
    aPlotMajorMinor(aMajor, aMinor);
    const int32_t aMajorLimit = anXMajor ? mWidth : mHeight; // past it nothing more can land
    while (++aMajor <= anEndMajor && aMajor <= aMajorLimit) {
        if (D > 0) {
            aMinor += aMinorStep;
            D += NE;
            const double x = anXMajor ? aMajor : aMinor, y = anXMajor ? aMinor : aMajor;
            if (x < aMinX || x > aMaxX || y < aMinY || y > aMaxY)
                break;
        } else {
            D += E;
        }
        aPlotMajorMinor(aMajor, aMinor);
    }
    NotifyBitsChanged();
}

void MemoryImage::Blt(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                      int32_t theDrawMode)
{
    if (theDrawMode == DRAW_NORMAL)
        BltNormal(theImage, theX, theY, theSrcRect, theTint);
    else if (theDrawMode == DRAW_ADDITIVE)
        BltAdditive(theImage, theX, theY, theSrcRect, theTint);
}

void MemoryImage::BltF(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                       const Color& theTint, int32_t theDrawMode)
{
    BltRotated(theImage, theX, theY, theSrcRect, theClipRect, theTint, theDrawMode, 0.0, 0, 0);
}

namespace {

// The source and destination rectangles of a blit cut to what lies inside both images (a no-op
// for the clipped rectangles Graphics passes). False when nothing is left.
bool ClipBlt(const MemoryImage& theDest, const MemoryImage& theSource, int32_t& theX, int32_t& theY,
             Rect& theSrc)
{
    const Rect aSrc = InsideImage(theSrc, theSource.mWidth, theSource.mHeight);
    int64_t x = int64_t(theX) + (int64_t(aSrc.mX) - theSrc.mX), y = int64_t(theY) + (int64_t(aSrc.mY) - theSrc.mY);
    int64_t w = aSrc.mWidth, h = aSrc.mHeight;
    int64_t sx = aSrc.mX, sy = aSrc.mY;
    if (x < 0) { sx -= x; w += x; x = 0; }
    if (y < 0) { sy -= y; h += y; y = 0; }
    w = std::min<int64_t>(w, int64_t(theDest.mWidth) - x);
    h = std::min<int64_t>(h, int64_t(theDest.mHeight) - y);
    if (w <= 0 || h <= 0)
        return false;
    theX = int32_t(x);
    theY = int32_t(y);
    theSrc = Rect(int32_t(sx), int32_t(sy), int32_t(w), int32_t(h));
    return true;
}

} // namespace

namespace {

// One row of a source in ARGB form, and one of a palette source; the loops below are written once
// and compiled for each, so no per-pixel test of the form is made.
struct ArgbRow {
    const uint32_t* mPixels;
    uint32_t operator[](int32_t i) const { return mPixels[i]; }
    static constexpr bool kContiguous = true;
};

struct PaletteRow {
    const uint8_t* mIndices;
    const uint32_t* mTable;
    uint32_t operator[](int32_t i) const { return mTable[mIndices[i]]; }
    static constexpr bool kContiguous = false;
};

// Where a blit reads and writes, worked out once.
struct BltArea {
    uint32_t* mDest;      // first destination pixel
    size_t mDestPitch;    // destination words per row
    int32_t mWidth, mHeight;
    int32_t mSrcX, mSrcY; // first source pixel
};

template <typename Row>
Row SourceRow(MemoryImage& theSource, int32_t theY, int32_t theX);

template <>
ArgbRow SourceRow<ArgbRow>(MemoryImage& theSource, int32_t theY, int32_t theX)
{
    return ArgbRow{theSource.mBits + size_t(theY) * size_t(theSource.mWidth) + theX};
}

template <>
PaletteRow SourceRow<PaletteRow>(MemoryImage& theSource, int32_t theY, int32_t theX)
{
    return PaletteRow{theSource.mColorIndices + size_t(theY) * size_t(theSource.mWidth) + theX,
                      theSource.mColorTable};
}

#if defined(__SSE2__)
// SSE2 forms of the hottest loops, four pixels at a time, giving the same bits as the scalar
// formulas: every product of a channel and a weight fits 16 bits (at most 255 x 256), so the
// channels are worked in 16-bit lanes; blue keeps its own truncation of each term.
namespace Simd {

inline __m128i Low16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i High16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// Each pixel's alpha lane copied into its four lanes.
inline __m128i Alpha16(__m128i v)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
// Lanes of blue (lane 0 of each pixel).
inline __m128i BlueLanes() { return _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1); }

// Two pixels of OpaqueBlend: red and green floor((d(256-a) + s a) / 256), blue the sum of the
// two truncated terms.
inline __m128i OpaqueBlend16(__m128i d, __m128i s)
{
    const __m128i a = Alpha16(s);
    const __m128i pd = _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), a));
    const __m128i ps = _mm_mullo_epi16(s, a);
    const __m128i rg = _mm_srli_epi16(_mm_add_epi16(pd, ps), 8);
    const __m128i b = _mm_add_epi16(_mm_srli_epi16(pd, 8), _mm_srli_epi16(ps, 8));
    return _mm_or_si128(_mm_and_si128(BlueLanes(), b), _mm_andnot_si128(BlueLanes(), rg));
}

// Pixels of alpha 1..254 blended onto an opaque row by their own alpha; the result is opaque.
inline void OpaqueBlendRow(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
{
    int32_t i = 0;
    const __m128i anOpaque = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; i + 4 <= theCount; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theDest + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theSrc + i));
        const __m128i r = _mm_packus_epi16(OpaqueBlend16(Low16(d), Low16(s)), OpaqueBlend16(High16(d), High16(s)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(theDest + i), _mm_or_si128(r, anOpaque));
    }
    for (; i < theCount; ++i)
        theDest[i] = Blend::OpaqueBlend(theDest[i], theSrc[i], theSrc[i] >> 24);
}

// The additive term of two pixels per channel (see BltAdd), in 16-bit lanes.
template <bool kTinted, bool kTranslucent>
inline __m128i AddTerm16(__m128i s, __m128i t)
{
    if constexpr (kTinted && kTranslucent) {
        const __m128i a = Alpha16(s);
        const __m128i st = _mm_mullo_epi16(s, t);
        const __m128i rg = _mm_mulhi_epu16(st, a);                                  // s t a >> 16
        const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(st, 8), a), 8); // (s t >> 8) a >> 8
        return _mm_or_si128(_mm_and_si128(BlueLanes(), b), _mm_andnot_si128(BlueLanes(), rg));
    } else if constexpr (kTinted) {
        return _mm_srli_epi16(_mm_mullo_epi16(s, t), 8);
    } else {
        return _mm_srli_epi16(_mm_mullo_epi16(s, Alpha16(s)), 8);
    }
}

// A row of additive blending: saturating byte adds are the clamp table's min(d + term, 255).
template <bool kTinted, bool kTranslucent>
inline void AddRow(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount, uint32_t tR, uint32_t tG,
                   uint32_t tB, const uint8_t* T)
{
    const __m128i t = _mm_set_epi16(0, int16_t(tR), int16_t(tG), int16_t(tB), 0, int16_t(tR), int16_t(tG), int16_t(tB));
    const __m128i aColour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i anAlpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= theCount; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theSrc + i));
        // Transparent pixels add nothing.
        s = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(s, anAlpha), _mm_setzero_si128()), s);
        __m128i aTerm;
        if constexpr (!kTinted && !kTranslucent)
            aTerm = s;
        else
            aTerm = _mm_packus_epi16(AddTerm16<kTinted, kTranslucent>(Low16(s), t),
                                     AddTerm16<kTinted, kTranslucent>(High16(s), t));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theDest + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(theDest + i), _mm_adds_epu8(d, _mm_and_si128(aTerm, aColour)));
    }
    for (; i < theCount; ++i) {
        const uint32_t s = theSrc[i];
        const uint32_t a = s >> 24;
        if (a == 0)
            continue;
        uint32_t r = s & Blend::kRed, g = s & Blend::kGreen, b = s & Blend::kBlue;
        if constexpr (kTinted) {
            r = (r * tR) >> 8;
            g = (g * tG) >> 8;
            b = (b * tB) >> 8;
        }
        if constexpr (kTranslucent) {
            r = (r * a) >> 8;
            g = (g * a) >> 8;
            b = (b * a) >> 8;
        }
        const uint32_t d = theDest[i];
        theDest[i] = (d & 0xFF000000u) | (uint32_t(T[((d & Blend::kRed) + r) >> 16]) << 16) |
                     (uint32_t(T[((d & Blend::kGreen) + g) >> 8]) << 8) | uint32_t(T[(d & Blend::kBlue) + b]);
    }
}

// True when all four pixels are opaque.
inline bool AllOpaque(__m128i d)
{
    const __m128i anAlpha = _mm_set1_epi32(int32_t(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, anAlpha), anAlpha)) == 0xFFFF;
}

// Path B over a row: groups of four opaque destination pixels take the opaque blend (which is the
// standard blend when the destination alpha is 255, and leaves a pixel of alpha 0 as it was);
// any other group goes pixel by pixel.
inline void UntintedRow(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
{
    const __m128i anOpaque = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= theCount; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theDest + i));
        if (AllOpaque(d)) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theSrc + i));
            const __m128i r = _mm_packus_epi16(OpaqueBlend16(Low16(d), Low16(s)), OpaqueBlend16(High16(d), High16(s)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(theDest + i), _mm_or_si128(r, anOpaque));
            continue;
        }
        for (int32_t k = i; k < i + 4; ++k) {
            const uint32_t a = theSrc[k] >> 24;
            if (a != 0)
                theDest[k] = Blend::StandardBlend(theDest[k], theSrc[k], a);
        }
    }
    for (; i < theCount; ++i) {
        const uint32_t a = theSrc[i] >> 24;
        if (a != 0)
            theDest[i] = Blend::StandardBlend(theDest[i], theSrc[i], a);
    }
}

// Two pixels of the tinted blend over opaque destination pixels, where rA = 255 and w = a' =
// a tA / 255. With X = d (256 - w) and Y = s w t: red and green are floor((256 X + Y) / 65536),
// blue floor(X / 256) + floor(Y / 65536). Y needs 24 bits, so it is taken as its high and low
// 16-bit halves and the carry of the low half added back for red and green.
inline __m128i TintedOpaque16(__m128i d, __m128i s, __m128i t, __m128i tA)
{
    const __m128i x = _mm_mullo_epi16(Alpha16(s), tA);
    const __m128i w = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
    const __m128i X = _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), w));
    const __m128i P = _mm_mullo_epi16(s, w);
    const __m128i aYHigh = _mm_mulhi_epu16(P, t);
    const __m128i aYLow = _mm_mullo_epi16(P, t);
    const __m128i aBase = _mm_add_epi16(_mm_srli_epi16(X, 8), aYHigh);
    const __m128i aLowX = _mm_slli_epi16(X, 8);
    const __m128i aWrapped = _mm_add_epi16(aLowX, aYLow);
    const __m128i aSaturated = _mm_adds_epu16(aLowX, aYLow);
    const __m128i aCarry = _mm_andnot_si128(_mm_cmpeq_epi16(aWrapped, aSaturated), _mm_set1_epi16(1));
    const __m128i rg = _mm_add_epi16(aBase, aCarry);
    return _mm_or_si128(_mm_and_si128(BlueLanes(), aBase), _mm_andnot_si128(BlueLanes(), rg));
}

// Path C over a row, in groups of four opaque destination pixels where it can (a pixel whose
// effective alpha is 0 comes out unchanged there too).
inline void TintedRow(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount, const Blend::Tint& theTint)
{
    const __m128i t = _mm_set_epi16(0, int16_t(theTint.mRed), int16_t(theTint.mGreen), int16_t(theTint.mBlue), 0,
                                    int16_t(theTint.mRed), int16_t(theTint.mGreen), int16_t(theTint.mBlue));
    const __m128i tA = _mm_set1_epi16(int16_t(theTint.mAlpha));
    const __m128i anOpaque = _mm_set1_epi32(int32_t(0xFF000000u));
    auto aScalar = [&](int32_t k) {
        const uint32_t a = Blend::Div255((theSrc[k] >> 24) * theTint.mAlpha);
        if (a != 0)
            theDest[k] = Blend::TintedBlend(theDest[k], theSrc[k], a, theTint);
    };
    int32_t i = 0;
    for (; i + 4 <= theCount; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theDest + i));
        if (AllOpaque(d)) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theSrc + i));
            const __m128i r = _mm_packus_epi16(TintedOpaque16(Low16(d), Low16(s), t, tA),
                                               TintedOpaque16(High16(d), High16(s), t, tA));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(theDest + i), _mm_or_si128(r, anOpaque));
            continue;
        }
        for (int32_t k = i; k < i + 4; ++k)
            aScalar(k);
    }
    for (; i < theCount; ++i)
        aScalar(i);
}

// A translucent fill over a row: groups of four opaque pixels take the opaque blend with the
// colour's alpha (the standard blend when the destination alpha is 255), others pixel by pixel.
inline void FillBlendRow(uint32_t* theDest, uint32_t theColor, int32_t theCount)
{
    const uint32_t anAlpha = theColor >> 24;
    const __m128i s = Low16(_mm_set1_epi32(int32_t(theColor)));
    const __m128i anOpaque = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= theCount; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theDest + i));
        if (AllOpaque(d)) {
            const __m128i r = _mm_packus_epi16(OpaqueBlend16(Low16(d), s), OpaqueBlend16(High16(d), s));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(theDest + i), _mm_or_si128(r, anOpaque));
            continue;
        }
        for (int32_t k = i; k < i + 4; ++k)
            theDest[k] = Blend::StandardBlend(theDest[k], theColor, anAlpha);
    }
    for (; i < theCount; ++i)
        theDest[i] = Blend::StandardBlend(theDest[i], theColor, anAlpha);
}

} // namespace Simd
#endif

// Path A: an opaque destination, untinted. Walks the source's alpha runs: opaque runs are copied,
// transparent ones skipped, translucent ones blended with weights a / 256 - a.
template <typename Row>
void BltOpaqueDest(MemoryImage& theSource, const BltArea& theArea, const uint8_t* theRuns)
{
    for (int32_t j = 0; j < theArea.mHeight; ++j) {
        uint32_t* aDest = theArea.mDest + size_t(j) * theArea.mDestPitch;
        const int32_t sy = theArea.mSrcY + j;
        const Row aRow = SourceRow<Row>(theSource, sy, theArea.mSrcX);
        const uint8_t* aRuns = theRuns + size_t(sy) * size_t(theSource.mWidth) + theArea.mSrcX;
        int32_t i = 0;
        while (i < theArea.mWidth) {
            const int32_t aRun = std::min<int32_t>(aRuns[i], theArea.mWidth - i);
            const uint32_t a = aRow[i] >> 24;
            if (a == 255) {
                if constexpr (Row::kContiguous) {
                    std::copy_n(aRow.mPixels + i, aRun, aDest + i);
                } else {
                    for (int32_t k = i; k < i + aRun; ++k)
                        aDest[k] = aRow[k];
                }
            } else if (a != 0) {
#if defined(__SSE2__)
                if constexpr (Row::kContiguous) {
                    Simd::OpaqueBlendRow(aDest + i, aRow.mPixels + i, aRun);
                    i += aRun;
                    continue;
                }
#endif
                for (int32_t k = i; k < i + aRun; ++k) {
                    const uint32_t s = aRow[k];
                    aDest[k] = Blend::OpaqueBlend(aDest[k], s, s >> 24);
                }
            }
            i += aRun;
        }
    }
}

// Path B: untinted, any destination: each pixel of alpha above 0 blended by the standard blend.
template <typename Row>
void BltUntinted(MemoryImage& theSource, const BltArea& theArea)
{
    for (int32_t j = 0; j < theArea.mHeight; ++j) {
        uint32_t* aDest = theArea.mDest + size_t(j) * theArea.mDestPitch;
        const Row aRow = SourceRow<Row>(theSource, theArea.mSrcY + j, theArea.mSrcX);
#if defined(__SSE2__)
        if constexpr (Row::kContiguous) {
            Simd::UntintedRow(aDest, aRow.mPixels, theArea.mWidth);
            continue;
        }
#endif
        for (int32_t i = 0; i < theArea.mWidth; ++i) {
            const uint32_t s = aRow[i];
            const uint32_t a = s >> 24;
            if (a != 0)
                aDest[i] = Blend::StandardBlend(aDest[i], s, a);
        }
    }
}

// Path C: tinted: alpha scaled by the tint's alpha / 255, channels by tint / 256.
template <typename Row>
void BltTinted(MemoryImage& theSource, const BltArea& theArea, const Blend::Tint& theTint)
{
    for (int32_t j = 0; j < theArea.mHeight; ++j) {
        uint32_t* aDest = theArea.mDest + size_t(j) * theArea.mDestPitch;
        const Row aRow = SourceRow<Row>(theSource, theArea.mSrcY + j, theArea.mSrcX);
#if defined(__SSE2__)
        if constexpr (Row::kContiguous) {
            Simd::TintedRow(aDest, aRow.mPixels, theArea.mWidth, theTint);
            continue;
        }
#endif
        for (int32_t i = 0; i < theArea.mWidth; ++i) {
            const uint32_t s = aRow[i];
            const uint32_t a = Blend::Div255((s >> 24) * theTint.mAlpha);
            if (a != 0)
                aDest[i] = Blend::TintedBlend(aDest[i], s, a, theTint);
        }
    }
}

// Additive: each channel term worked in its place (every shift where it stands), then the sum
// looked up in the clamp table; the destination's alpha stays. Transparent pixels add nothing.
template <typename Row, bool kTinted, bool kTranslucent>
void BltAdd(MemoryImage& theSource, const BltArea& theArea, const uint8_t* T, uint32_t tR, uint32_t tG, uint32_t tB)
{
    for (int32_t j = 0; j < theArea.mHeight; ++j) {
        uint32_t* aDest = theArea.mDest + size_t(j) * theArea.mDestPitch;
        const Row aRow = SourceRow<Row>(theSource, theArea.mSrcY + j, theArea.mSrcX);
#if defined(__SSE2__)
        if constexpr (Row::kContiguous) {
            Simd::AddRow<kTinted, kTranslucent>(aDest, aRow.mPixels, theArea.mWidth, tR, tG, tB, T);
            continue;
        }
#endif
        for (int32_t i = 0; i < theArea.mWidth; ++i) {
            const uint32_t s = aRow[i];
            const uint32_t a = s >> 24;
            if (a == 0)
                continue;
            uint32_t r = s & Blend::kRed, g = s & Blend::kGreen, b = s & Blend::kBlue;
            if constexpr (kTinted) {
                r = (r * tR) >> 8;
                g = (g * tG) >> 8;
                b = (b * tB) >> 8;
            }
            if constexpr (kTranslucent) {
                r = (r * a) >> 8;
                g = (g * a) >> 8;
                b = (b * a) >> 8;
            }
            const uint32_t d = aDest[i];
            aDest[i] = (d & 0xFF000000u) | (uint32_t(T[((d & Blend::kRed) + r) >> 16]) << 16) |
                       (uint32_t(T[((d & Blend::kGreen) + g) >> 8]) << 8) | uint32_t(T[(d & Blend::kBlue) + b]);
        }
    }
}

template <typename Row>
void BltAddByCase(MemoryImage& theSource, const BltArea& theArea, const uint8_t* T, const Blend::Tint& theTint,
                  bool theTranslucent)
{
    const uint32_t tR = theTint.ScaledRed(), tG = theTint.ScaledGreen(), tB = theTint.ScaledBlue();
    if (theTint.mIsWhite)
        theTranslucent ? BltAdd<Row, false, true>(theSource, theArea, T, tR, tG, tB)
                       : BltAdd<Row, false, false>(theSource, theArea, T, tR, tG, tB);
    else
        theTranslucent ? BltAdd<Row, true, true>(theSource, theArea, T, tR, tG, tB)
                       : BltAdd<Row, true, false>(theSource, theArea, T, tR, tG, tB);
}

// The source (a memory image) ready to read and the clipped area; false when nothing is drawn.
// A palette source keeps its form; any other gets its pixels (zeroed when it had none).
bool PrepareBlt(MemoryImage& theDest, MemoryImage& theSource, int32_t theX, int32_t theY, const Rect& theSrcRect,
                BltArea* theArea, bool* thePalette)
{
    *thePalette = theSource.mColorTable != nullptr && theSource.mColorIndices != nullptr;
    if (!*thePalette && theSource.GetBits() == nullptr)
        return false;
    uint32_t* aBits = theDest.GetBits();
    Rect aSrc = theSrcRect;
    if (aBits == nullptr || !ClipBlt(theDest, theSource, theX, theY, aSrc))
        return false;
    theArea->mDestPitch = size_t(theDest.mWidth);
    theArea->mDest = aBits + size_t(theY) * theArea->mDestPitch + theX;
    theArea->mWidth = aSrc.mWidth;
    theArea->mHeight = aSrc.mHeight;
    theArea->mSrcX = aSrc.mX;
    theArea->mSrcY = aSrc.mY;
    return true;
}

} // namespace

void MemoryImage::FillRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode)
{
    // An unknown mode draws nothing, as for every image operation. The additive mode adds the
    // colour and keeps the destination's alpha, as the surface fill does, instead of blending.
    if (theDrawMode != DRAW_NORMAL && theDrawMode != DRAW_ADDITIVE)
        return;
    uint32_t* aBits = GetBits();
    const Rect aRect = InsideImage(theRect, mWidth, mHeight);
    const uint32_t aColor = Blend::PackColor(theColor);
    const uint32_t anAlpha = aColor >> 24;
    if (aBits != nullptr && aRect.mWidth > 0 && aRect.mHeight > 0) {
        for (int32_t y = aRect.mY; y < aRect.mY + aRect.mHeight; ++y) {
            uint32_t* aRow = aBits + size_t(y) * size_t(mWidth) + aRect.mX;
            if (theDrawMode == DRAW_ADDITIVE) {
                const uint8_t* aTable = Blend::AdditiveClampTable(*this);
                for (int32_t i = 0; i < aRect.mWidth; ++i)
                    aRow[i] = Blend::AddChannels(aRow[i], (aColor >> 16) & 0xFF, (aColor >> 8) & 0xFF, aColor & 0xFF,
                                                 aTable);
            } else if (anAlpha == 255) {
                std::fill(aRow, aRow + aRect.mWidth, aColor);
            } else if (anAlpha != 0) {
#if defined(__SSE2__)
                Simd::FillBlendRow(aRow, aColor, aRect.mWidth);
#else
                for (int32_t i = 0; i < aRect.mWidth; ++i)
                    aRow[i] = Blend::StandardBlend(aRow[i], aColor, anAlpha);
#endif
            }
        }
    }
    NotifyBitsChanged();
}

void MemoryImage::BltNormal(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect,
                            const Color& theTint)
{
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr)
        return;
    const Blend::Tint aTint(theTint);
    // Path A is chosen by the destination's flags as they stand (they are not recomputed here).
    const bool anOpaqueDest = !mHasTranslucentPixels && !mHasTransparentPixels && aTint.mIsWhite;
    const uint8_t* aRuns = anOpaqueDest ? aSource->GetAlphaRunLengths() : nullptr;
    BltArea anArea;
    bool aPalette;
    if (PrepareBlt(*this, *aSource, theX, theY, theSrcRect, &anArea, &aPalette)) {
        if (anOpaqueDest)
            aPalette ? BltOpaqueDest<PaletteRow>(*aSource, anArea, aRuns) : BltOpaqueDest<ArgbRow>(*aSource, anArea, aRuns);
        else if (aTint.mIsWhite)
            aPalette ? BltUntinted<PaletteRow>(*aSource, anArea) : BltUntinted<ArgbRow>(*aSource, anArea);
        else
            aPalette ? BltTinted<PaletteRow>(*aSource, anArea, aTint) : BltTinted<ArgbRow>(*aSource, anArea, aTint);
    }
    NotifyBitsChanged();
}

void MemoryImage::BltAdditive(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect,
                              const Color& theTint)
{
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr)
        return;
    const Blend::Tint aTint(theTint);
    // The source's translucency flag as it stands picks the formula.
    const bool aTranslucent = aSource->mHasTranslucentPixels;
    const uint8_t* T = Blend::AdditiveClampTable(*this);
    BltArea anArea;
    bool aPalette;
    if (PrepareBlt(*this, *aSource, theX, theY, theSrcRect, &anArea, &aPalette)) {
        if (aPalette)
            BltAddByCase<PaletteRow>(*aSource, anArea, T, aTint, aTranslucent);
        else
            BltAddByCase<ArgbRow>(*aSource, anArea, T, aTint, aTranslucent);
    }
    NotifyBitsChanged();
}

} // namespace Quib
