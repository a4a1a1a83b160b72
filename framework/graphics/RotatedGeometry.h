// The geometry both rotated blits share: the destination raster of a turned source rectangle, the
// 16.16 source position of each destination pixel, the span of a row whose 2x2 neighbourhoods stay
// inside the source rectangle, and the two forms a source is read in. Internal to the graphics code.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUIB_ROTATED_AVX2 1
#else
#define QUIB_ROTATED_AVX2 0
#endif

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Rect.h"

namespace Quib::Rotated {

// One rotated blit, worked out once per call.
struct Geometry {
    double mCos, mSin;
    double mX, mY, mCX, mCY; // position and centre
    int64_t mDU, mDV;        // 16.16 steps along a destination row
    int64_t mW, mH;          // source rectangle size in 16.16
    int32_t mX0, mY0;        // first destination column and row
    int64_t mLast;           // last column offset
    double mRows;            // rows are drawn while r < mRows

    // theDest is the clipped destination rectangle of GetRotatedDestRect.
    static Geometry Of(float theX, float theY, const Rect& theSrcRect, const FRect& theDest, double theAngle,
                       int32_t theCenterX, int32_t theCenterY);
};

// The 16.16 source position of the first column of destination row theRow (0 = mY0).
void RowStart(const Geometry& g, int32_t theRow, int64_t* theURow, int64_t* theVRow);

// The columns [theFirst, theLast] of a row whose whole 2x2 neighbourhood lies inside the source
// rectangle; false when there are none.
bool RowSpan(const Geometry& g, int64_t theURow, int64_t theVRow, int32_t& theFirst, int32_t& theLast);

// A source rectangle a rotated blit can read: inside its image, and small enough that its 16.16
// size fits in 32 bits.
bool IsReadableSource(const Rect& theSrcRect, const MemoryImage& theSource);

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

// True when all four pixels are fully transparent: every weight, and so the coverage, is 0.
inline bool AllTransparent(const uint32_t theQuad[4])
{
    return ((theQuad[0] | theQuad[1] | theQuad[2] | theQuad[3]) >> 24) == 0;
}

// One filtered sample: coverage A (sum of the alpha-weighted bilinear weights) and the colour
// sums S_c (channel values times weights; S_c / 256 is the colour premultiplied by coverage).
struct Sample {
    uint32_t mA, mR, mG, mB;
};

// Sums the four pixels with their weights. Red and blue are summed together in one word: each
// sum is at most 255 x 255, so blue never carries into red.
inline Sample SumChannels(const uint32_t theQuad[4], const uint32_t w[4])
{
    const uint32_t aRB = (theQuad[0] & 0xFF00FF) * w[0] + (theQuad[1] & 0xFF00FF) * w[1] +
                         (theQuad[2] & 0xFF00FF) * w[2] + (theQuad[3] & 0xFF00FF) * w[3];
    const uint32_t aG = ((theQuad[0] >> 8) & 0xFF) * w[0] + ((theQuad[1] >> 8) & 0xFF) * w[1] +
                        ((theQuad[2] >> 8) & 0xFF) * w[2] + ((theQuad[3] >> 8) & 0xFF) * w[3];
    return Sample{w[0] + w[1] + w[2] + w[3], aRB >> 16, aG, aRB & 0xFFFF};
}

// Bilinear weights of the four pixels with fractions fu, fv and complement K:
// ((bilinear product) >> 16) x alpha >> 16. K and the fractions are chosen so that no product of
// two factors passes 32 bits.
inline Sample Filter(const uint32_t theQuad[4], uint32_t fu, uint32_t fv, uint32_t K)
{
    const uint32_t gu = K - fu;
    const uint32_t gv = K - fv;
    const uint32_t w[4] = {
        (((gu * gv) >> 16) * (theQuad[0] >> 24)) >> 16,
        (((fu * gv) >> 16) * (theQuad[1] >> 24)) >> 16,
        (((gu * fv) >> 16) * (theQuad[2] >> 24)) >> 16,
        (((fu * fv) >> 16) * (theQuad[3] >> 24)) >> 16,
    };
    return SumChannels(theQuad, w);
}

// The odd fractions most loops use, (coordinate & 0xFFFE) + 1: never 0, never 0x10000.
inline uint32_t OddFraction(uint32_t theCoordinate)
{
    return (theCoordinate & 0xFFFE) + 1;
}

// The tinted weights: complement 0x10000, odd fractions, and the tint's alpha folded into each
// weight, ((bilinear product) >> 16) x alpha x tA >> 24.
inline Sample FilterTinted(const uint32_t theQuad[4], uint32_t theU, uint32_t theV, uint32_t theTintAlpha)
{
    const uint32_t fu = OddFraction(theU);
    const uint32_t fv = OddFraction(theV);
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

#if QUIB_ROTATED_AVX2

// Eight filtered samples side by side in 32-bit lanes, with the products and shifts of Filter:
// coverage, the red-and-blue word and green's sum (as SumChannels), and the lanes whose four
// pixels are all transparent.
struct Samples8 {
    __m256i mA, mRB, mG, mClear;
};

// The samples at the eight positions (u, v) of an ARGB source: fractions u & 0xFFFF (kOdd: the odd
// fractions) against the complement kComplement.
template <bool kOdd, uint32_t kComplement>
__attribute__((target("avx2"))) inline Samples8 Filter8(const ArgbSource& theSource, __m256i u, __m256i v)
{
    const __m256i aByte = _mm256_set1_epi32(0xFF);
    const int* aBase = reinterpret_cast<const int*>(theSource.mBase);
    const int* aBelow = aBase + theSource.mStride;
    const __m256i anIndex = _mm256_add_epi32(
        _mm256_mullo_epi32(_mm256_srli_epi32(v, 16), _mm256_set1_epi32(theSource.mStride)), _mm256_srli_epi32(u, 16));
    const __m256i q[4] = {_mm256_i32gather_epi32(aBase, anIndex, 4), _mm256_i32gather_epi32(aBase + 1, anIndex, 4),
                          _mm256_i32gather_epi32(aBelow, anIndex, 4), _mm256_i32gather_epi32(aBelow + 1, anIndex, 4)};
    const __m256i aFraction = _mm256_set1_epi32(kOdd ? 0xFFFE : 0xFFFF);
    const __m256i anOdd = _mm256_set1_epi32(kOdd ? 1 : 0);
    const __m256i fu = _mm256_or_si256(_mm256_and_si256(u, aFraction), anOdd);
    const __m256i fv = _mm256_or_si256(_mm256_and_si256(v, aFraction), anOdd);
    const __m256i gu = _mm256_sub_epi32(_mm256_set1_epi32(int32_t(kComplement)), fu);
    const __m256i gv = _mm256_sub_epi32(_mm256_set1_epi32(int32_t(kComplement)), fv);
    const __m256i aBilinear[4] = {_mm256_mullo_epi32(gu, gv), _mm256_mullo_epi32(fu, gv), _mm256_mullo_epi32(gu, fv),
                                  _mm256_mullo_epi32(fu, fv)};
    Samples8 s{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    __m256i anAlphas = _mm256_setzero_si256();
    for (int k = 0; k < 4; ++k) {
        const __m256i anAlpha = _mm256_srli_epi32(q[k], 24);
        const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(aBilinear[k], 16), anAlpha), 16);
        anAlphas = _mm256_or_si256(anAlphas, anAlpha);
        s.mA = _mm256_add_epi32(s.mA, w);
        s.mRB = _mm256_add_epi32(s.mRB, _mm256_mullo_epi32(_mm256_and_si256(q[k], _mm256_set1_epi32(0xFF00FF)), w));
        s.mG = _mm256_add_epi32(s.mG, _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(q[k], 8), aByte), w));
    }
    s.mClear = _mm256_cmpeq_epi32(anAlphas, _mm256_setzero_si256());
    return s;
}

// The lanes' positions: u + k du for lane k.
__attribute__((target("avx2"))) inline __m256i Positions8(uint32_t u, uint32_t du)
{
    return _mm256_add_epi32(_mm256_set1_epi32(int32_t(u)), _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                                              _mm256_set1_epi32(int32_t(du))));
}

// Whether the eight-pixel rows can read theSource's rectangle: ARGB pixels (a source with a
// palette is read through it) whose every offset fits a 32-bit lane.
inline bool CanGather(MemoryImage& theSource, const Rect& theSrcRect)
{
    return !(theSource.mColorTable != nullptr && theSource.mColorIndices != nullptr) &&
           (int64_t(theSrcRect.mHeight) + 1) * theSource.mWidth < (int64_t(1) << 30) && theSource.GetBits() != nullptr;
}

#endif

// Every drawn span of every row (the columns RowSpan keeps): theRow(first pixel, count, u, v) with
// the 16.16 source position of the span's first pixel; each next pixel steps by g.mDU and g.mDV.
template <class RowAt, class Row>
void DrawSpans(const Geometry& g, RowAt theRowAt, Row theRow)
{
    for (int32_t r = 0; r < g.mRows; ++r) {
        int64_t aURow, aVRow;
        RowStart(g, r, &aURow, &aVRow);
        int32_t aFirst, aLast;
        if (!RowSpan(g, aURow, aVRow, aFirst, aLast))
            continue;
        theRow(theRowAt(g.mY0 + r) + g.mX0 + aFirst, aLast - aFirst + 1, static_cast<uint32_t>(aURow + aFirst * g.mDU),
               static_cast<uint32_t>(aVRow + aFirst * g.mDV));
    }
}

// theOp on the pixels theFrom .. theCount - 1 of a span whose first pixel theDest samples the
// source at (u, v), each next one a step (du, dv) further.
template <class Source, class Pixel, class Op>
void PixelSpan(Pixel* theDest, const Source& theSource, int32_t theFrom, int32_t theCount, uint32_t u, uint32_t v,
               uint32_t du, uint32_t dv, const Op& theOp)
{
    u += uint32_t(theFrom) * du;
    v += uint32_t(theFrom) * dv;
    uint32_t aQuad[4];
    for (int32_t i = theFrom; i < theCount; ++i, u += du, v += dv) {
        theSource.Fetch(static_cast<int32_t>(u >> 16), static_cast<int32_t>(v >> 16), aQuad);
        theOp(theDest[i], aQuad, u, v);
    }
}

// Walks every drawn destination pixel: theRowAt(y) gives destination row y's first pixel, and
// theOp(pixel, quad, u, v) composites the source's 2x2 neighbourhood at (u, v) onto it.
template <class Source, class RowAt, class Op>
void DrawRows(const Geometry& g, const Source& theSource, RowAt theRowAt, const Op& theOp)
{
    // Inside a span every u and v lies in 0 .. size - 0x10001, so 32 bits hold them.
    DrawSpans(g, theRowAt, [&](auto* theDest, int32_t theCount, uint32_t u, uint32_t v) {
        PixelSpan(theDest, theSource, 0, theCount, u, v, static_cast<uint32_t>(g.mDU), static_cast<uint32_t>(g.mDV),
                  theOp);
    });
}

// Runs DrawRows over theSource read in its present form: through its index bytes when it has a
// palette, else through its ARGB pixels (made when missing). Nothing when it has neither.
template <class RowAt, class Op>
void DrawFrom(const Geometry& g, MemoryImage& theSource, const Rect& theSrcRect, RowAt theRowAt, const Op& theOp)
{
    const ptrdiff_t anOrigin = static_cast<ptrdiff_t>(theSrcRect.mY) * theSource.mWidth + theSrcRect.mX;
    if (theSource.mColorTable != nullptr && theSource.mColorIndices != nullptr) {
        const PaletteSource aSource{theSource.mColorIndices + anOrigin, theSource.mColorTable, theSource.mWidth};
        DrawRows(g, aSource, theRowAt, theOp);
    } else if (uint32_t* aBits = theSource.GetBits()) {
        const ArgbSource aSource{aBits + anOrigin, theSource.mWidth};
        DrawRows(g, aSource, theRowAt, theOp);
    }
}

} // namespace Quib::Rotated
