// Stretched and mirrored blitting into memory images: nearest-pixel and filtered stretches, the
// mirrored blit and the mirrored stretch, and the clipping of a stretch.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/MemoryImage.h"

namespace Quib {

namespace {

bool ClipStretch(const Rect& theSrcRect, const Rect& theClipRect, const Rect& theDestRect, FRect* theSrcOut,
                 Rect* theDestOut, bool theMirror)
{
    // An empty or negative destination has no scale (and would divide by zero below).
    if (theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0)
        return false;
    const Rect anOut = theDestRect.Intersection(theClipRect);
    const double sx = double(theSrcRect.mWidth) / theDestRect.mWidth;
    const double sy = double(theSrcRect.mHeight) / theDestRect.mHeight;
    const double aCutLeft = theMirror
                                ? (double(theDestRect.mX) + theDestRect.mWidth) - (double(anOut.mX) + anOut.mWidth)
                                : double(anOut.mX) - theDestRect.mX;
    *theDestOut = anOut;
    *theSrcOut = FRect(theSrcRect.mX + aCutLeft * sx, theSrcRect.mY + (double(anOut.mY) - theDestRect.mY) * sy,
                       theSrcRect.mWidth + (double(anOut.mWidth) - theDestRect.mWidth) * sx,
                       theSrcRect.mHeight + (double(anOut.mHeight) - theDestRect.mHeight) * sy);
    return theSrcOut->mWidth > 0.0 && theSrcOut->mHeight > 0.0;
}

// True when theRect lies inside an image of the given size. The stretches read the whole source
// rectangle, so one reaching outside (a negative position included) would read outside the pixels.
bool InsideImage(const Rect& theRect, int32_t theWidth, int32_t theHeight)
{
    return theRect.mX >= 0 && theRect.mY >= 0 && theRect.mWidth >= 0 && theRect.mHeight >= 0 &&
           int64_t(theRect.mX) + theRect.mWidth <= theWidth && int64_t(theRect.mY) + theRect.mHeight <= theHeight;
}

// Additive term of one source pixel, worked in each channel's place as the memory blit does:
// the tint (scaled by its alpha) and, for a source with translucent pixels, the pixel's alpha.
struct AdditivePixel {
    const uint8_t* mTable;
    bool mTinted, mTranslucent;
    uint32_t mR, mG, mB;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        const uint32_t a = s >> 24;
        uint32_t r = s & Blend::kRed, g = s & Blend::kGreen, b = s & Blend::kBlue;
        if (mTinted) {
            r = (r * mR) >> 8;
            g = (g * mG) >> 8;
            b = (b * mB) >> 8;
        }
        if (mTranslucent) {
            r = (r * a) >> 8;
            g = (g * a) >> 8;
            b = (b * a) >> 8;
        }
        return (d & 0xFF000000u) | (uint32_t(mTable[((d & Blend::kRed) + r) >> 16]) << 16) |
               (uint32_t(mTable[((d & Blend::kGreen) + g) >> 8]) << 8) | uint32_t(mTable[(d & Blend::kBlue) + b]);
    }
};

// Result alpha and source weight of the standard blend: rA = dA + (255 - dA) a / 255 and
// w = a x 255 / rA; an opaque destination gives rA = 255 and w = a without dividing.
inline void BlendWeights(uint32_t theDestAlpha, uint32_t theAlpha, uint32_t& theResultAlpha, uint32_t& theWeight)
{
    if (theDestAlpha == 255) {
        theResultAlpha = 255;
        theWeight = theAlpha;
    } else {
        theResultAlpha = theDestAlpha + (255 - theDestAlpha) * theAlpha / 255;
        theWeight = Blend::DivideSmall(theAlpha * 255, theResultAlpha);
    }
}

// The memory blit's standard blend (each term in its channel's place), as Blend::StandardBlend.
inline uint32_t BlendPixel(uint32_t theDest, uint32_t theSrc, uint32_t theAlpha)
{
    uint32_t rA, w;
    BlendWeights(theDest >> 24, theAlpha, rA, w);
    const uint32_t iw = 256 - w;
    return (rA << 24) | (((((theDest & Blend::kRed) * iw) >> 8) + (((theSrc & Blend::kRed) * w) >> 8)) & Blend::kRed) |
           (((((theDest & Blend::kGreen) * iw) >> 8) + (((theSrc & Blend::kGreen) * w) >> 8)) & Blend::kGreen) |
           (((((theDest & Blend::kBlue) * iw) >> 8) + (((theSrc & Blend::kBlue) * w) >> 8)) & Blend::kBlue);
}

// The memory blit's tinted blend, as Blend::TintedBlend.
inline uint32_t BlendTintedPixel(uint32_t theDest, uint32_t theSrc, uint32_t theEffAlpha, const Blend::Tint& theTint)
{
    uint32_t rA, w;
    BlendWeights(theDest >> 24, theEffAlpha, rA, w);
    const uint32_t iw = 256 - w;
    const uint32_t aRed = (((((theSrc & Blend::kRed) * w) >> 8) * theTint.mRed) >> 8);
    const uint32_t aGreen = ((theSrc & Blend::kGreen) * w * theTint.mGreen) >> 16;
    const uint32_t aBlue = ((theSrc & Blend::kBlue) * w * theTint.mBlue) >> 16;
    return (rA << 24) | (((((theDest & Blend::kRed) * iw) >> 8) + aRed) & Blend::kRed) |
           (((((theDest & Blend::kGreen) * iw) >> 8) + aGreen) & Blend::kGreen) |
           (((((theDest & Blend::kBlue) * iw) >> 8) + aBlue) & Blend::kBlue);
}

// Draws one source pixel s onto d with the memory blit's rules for a mode and tint: untinted and
// tinted standard blends (alpha 0 and an effective alpha of 0 leave d), or the additive sum
// (alpha 0 adds nothing).
struct PixelWriter {
    bool mAdditive;
    Blend::Tint mTint;
    AdditivePixel mAdd;

    PixelWriter(const MemoryImage& theDest, const Color& theTint, int32_t theDrawMode, bool theSourceTranslucent)
        : mAdditive(theDrawMode != DRAW_NORMAL), mTint(theTint), mAdd{Blend::AdditiveClampTable(theDest),
                                                                      !mTint.mIsWhite,
                                                                      theSourceTranslucent,
                                                                      mTint.ScaledRed(),
                                                                      mTint.ScaledGreen(),
                                                                      mTint.ScaledBlue()}
    { }

    template <class Walk>
    void Run(const Walk& theWalk) const
    {
        if (mAdditive) {
            theWalk([this](uint32_t& d, uint32_t s) {
                if ((s >> 24) != 0)
                    d = mAdd(d, s);
            });
        } else if (mTint.mIsWhite) {
            theWalk([](uint32_t& d, uint32_t s) {
                const uint32_t a = s >> 24;
                if (a != 0)
                    d = BlendPixel(d, s, a);
            });
        } else {
            theWalk([this](uint32_t& d, uint32_t s) {
                const uint32_t a = (s >> 24) * mTint.mAlpha / 255;
                if (a != 0)
                    d = BlendTintedPixel(d, s, a, mTint);
            });
        }
    }
};

// Nearest-pixel source positions along one axis: (int) of a position that starts at theStart and
// advances by theStep per destination pixel, in double, kept inside [theLo, theHi].
std::vector<int32_t> NearestIndices(double theStart, double theStep, int32_t theCount, int32_t theLo, int32_t theHi)
{
    std::vector<int32_t> anIndices(size_t(std::max(theCount, 0)));
    double aPos = theStart;
    for (int32_t& anIndex : anIndices) {
        anIndex = std::clamp(Blend::TruncateToInt32(aPos), theLo, theHi);
        aPos += theStep;
    }
    return anIndices;
}

#if defined(__SSE2__)
// Four untinted normal blends onto four opaque destination pixels at once, with the scalar
// arithmetic: rA = 255 and w = a, red and green (d (256 - a) + s a) >> 8 (their in-place terms
// lose no bits before the sum), blue (d (256 - a) >> 8) + (s a >> 8). Red and blue share a
// 32-bit lane as two 16-bit halves, green sits beside alpha; every product and sum fits in 16
// bits. A source alpha of 0 leaves the opaque pixel as it was, as the scalar skip does.
inline __m128i BlendOverOpaque4(__m128i theDest, __m128i theSrc)
{
    const __m128i aLowBytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i a = _mm_srli_epi32(theSrc, 24);
    const __m128i aWeight = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i anInverse = _mm_sub_epi16(_mm_set1_epi16(256), aWeight);
    const __m128i dRB = _mm_mullo_epi16(_mm_and_si128(theDest, aLowBytes), anInverse);
    const __m128i sRB = _mm_mullo_epi16(_mm_and_si128(theSrc, aLowBytes), aWeight);
    const __m128i dAG = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(theDest, 8), aLowBytes), anInverse);
    const __m128i sAG = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(theSrc, 8), aLowBytes), aWeight);
    const __m128i aRed = _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(dRB, sRB), 8), _mm_set1_epi32(0x00FF0000));
    const __m128i aBlue =
        _mm_and_si128(_mm_add_epi16(_mm_srli_epi16(dRB, 8), _mm_srli_epi16(sRB, 8)), _mm_set1_epi32(0x000000FF));
    const __m128i aGreen = _mm_and_si128(_mm_add_epi16(dAG, sAG), _mm_set1_epi32(0x0000FF00));
    return _mm_or_si128(_mm_or_si128(aRed, aBlue), _mm_or_si128(aGreen, _mm_set1_epi32(int32_t(0xFF000000u))));
}
#endif

// One row of untinted normal blends, pixel by pixel (the scalar level; the vector levels gather
// the row first, below).
void BlendRowNormal(uint32_t* theDest, const uint32_t* theSrcRow, const int32_t* theCols, int32_t theCount)
{
    for (int32_t i = 0; i < theCount; ++i) {
        const uint32_t s = theSrcRow[theCols[i]];
        if ((s >> 24) != 0)
            theDest[i] = BlendPixel(theDest[i], s, s >> 24);
    }
}

#if defined(__SSE2__)
// Untinted normal blends of a row of source pixels that lie side by side (a row of the nearest
// stretch gathered once per source row): four at a time, or eight with AVX2, where the
// destination is opaque; one by one elsewhere.
inline void BlendGroupScalar(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
{
    for (int32_t k = 0; k < theCount; ++k)
        if ((theSrc[k] >> 24) != 0)
            theDest[k] = BlendPixel(theDest[k], theSrc[k], theSrc[k] >> 24);
}

void BlendGatheredSse2(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
{
    const __m128i anOpaque = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= theCount; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theDest + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, anOpaque), anOpaque)) != 0xFFFF)
            BlendGroupScalar(theDest + i, theSrc + i, 4);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(theDest + i),
                             BlendOverOpaque4(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(theSrc + i))));
    }
    BlendGroupScalar(theDest + i, theSrc + i, theCount - i);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSELON_STRETCH_AVX2 1
// BlendOverOpaque4's arithmetic on eight pixels.
__attribute__((target("avx2"))) void BlendGatheredAvx2(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
{
    const __m256i anOpaque = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i aLowBytes = _mm256_set1_epi32(0x00FF00FF);
    int32_t i = 0;
    for (; i + 8 <= theCount; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theDest + i));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, anOpaque), anOpaque)) != -1) {
            BlendGroupScalar(theDest + i, theSrc + i, 8);
            continue;
        }
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theSrc + i));
        const __m256i a = _mm256_srli_epi32(s, 24);
        const __m256i aWeight = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
        const __m256i anInverse = _mm256_sub_epi16(_mm256_set1_epi16(256), aWeight);
        const __m256i dRB = _mm256_mullo_epi16(_mm256_and_si256(d, aLowBytes), anInverse);
        const __m256i sRB = _mm256_mullo_epi16(_mm256_and_si256(s, aLowBytes), aWeight);
        const __m256i dAG = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), aLowBytes), anInverse);
        const __m256i sAG = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(s, 8), aLowBytes), aWeight);
        const __m256i aRed =
            _mm256_and_si256(_mm256_srli_epi16(_mm256_add_epi16(dRB, sRB), 8), _mm256_set1_epi32(0x00FF0000));
        const __m256i aBlue = _mm256_and_si256(_mm256_add_epi16(_mm256_srli_epi16(dRB, 8), _mm256_srli_epi16(sRB, 8)),
                                               _mm256_set1_epi32(0x000000FF));
        const __m256i aGreen = _mm256_and_si256(_mm256_add_epi16(dAG, sAG), _mm256_set1_epi32(0x0000FF00));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(theDest + i),
                            _mm256_or_si256(_mm256_or_si256(aRed, aBlue), _mm256_or_si256(aGreen, anOpaque)));
    }
    _mm256_zeroupper(); // see the AVX2 rows of the memory blits
    BlendGatheredSse2(theDest + i, theSrc + i, theCount - i);
}
#else
#define TESSELON_STRETCH_AVX2 0
#endif
#endif

// The nearest-pixel stretch, left to right or (theMirror) right to left. theDestRect lies inside
// this image and theSrcRect inside the source, whose ARGB pixels are read.
void NearestStretch(MemoryImage& theDest, MemoryImage& theSource, const Rect& theDestRect, const FRect& theSrcRect,
                    const Color& theTint, int32_t theDrawMode, bool theMirror)
{
    uint32_t* aSrcBits = theSource.GetBits();
    uint32_t* aDestBits = theDest.GetBits();
    if (aSrcBits == nullptr || aDestBits == nullptr || theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0 ||
        !InsideImage(theDestRect, theDest.mWidth, theDest.mHeight))
        return;
    const double sx = theSrcRect.mWidth / theDestRect.mWidth;
    const double sy = theSrcRect.mHeight / theDestRect.mHeight;
    std::vector<int32_t> aCols = NearestIndices(theSrcRect.mX, sx, theDestRect.mWidth, 0, theSource.mWidth - 1);
    const std::vector<int32_t> aRows = NearestIndices(theSrcRect.mY, sy, theDestRect.mHeight, 0, theSource.mHeight - 1);
    // Mirrored, destination column k takes the source column of the (width - 1 - k)-th step.
    if (theMirror)
        std::reverse(aCols.begin(), aCols.end());
    const PixelWriter aWriter(theDest, theTint, theDrawMode, theSource.mHasTranslucentPixels);
    const bool aPlain = !aWriter.mAdditive && aWriter.mTint.mIsWhite;
#if defined(__SSE2__)
    // The vector levels gather each source row's pixels once (rows that repeat, as an enlargement
    // makes them, reuse it) and blend them side by side.
    if (aPlain && Blend::GetSimdLevel() != Blend::SimdLevel::Scalar) {
        auto aBlend = BlendGatheredSse2;
#if TESSELON_STRETCH_AVX2
        if (Blend::GetSimdLevel() == Blend::SimdLevel::Avx2)
            aBlend = BlendGatheredAvx2;
#endif
        std::vector<uint32_t> aGathered(static_cast<size_t>(theDestRect.mWidth));
        int32_t aGatheredRow = -1;
        for (int32_t j = 0; j < theDestRect.mHeight; ++j) {
            if (aRows[size_t(j)] != aGatheredRow) {
                aGatheredRow = aRows[size_t(j)];
                const uint32_t* aSrcRow = aSrcBits + ptrdiff_t(aGatheredRow) * theSource.mWidth;
                for (int32_t i = 0; i < theDestRect.mWidth; ++i)
                    aGathered[size_t(i)] = aSrcRow[aCols[size_t(i)]];
            }
            aBlend(aDestBits + ptrdiff_t(theDestRect.mY + j) * theDest.mWidth + theDestRect.mX, aGathered.data(),
                   theDestRect.mWidth);
        }
        return;
    }
#endif
    for (int32_t j = 0; j < theDestRect.mHeight; ++j) {
        const uint32_t* aSrcRow = aSrcBits + ptrdiff_t(aRows[size_t(j)]) * theSource.mWidth;
        uint32_t* aDestRow = aDestBits + ptrdiff_t(theDestRect.mY + j) * theDest.mWidth + theDestRect.mX;
        if (aPlain) {
            BlendRowNormal(aDestRow, aSrcRow, aCols.data(), theDestRect.mWidth);
            continue;
        }
        aWriter.Run([&](auto thePixelOp) {
            for (int32_t i = 0; i < theDestRect.mWidth; ++i)
                thePixelOp(aDestRow[i], aSrcRow[aCols[size_t(i)]]);
        });
    }
}

// Reads source pixels in either form for the filtered stretch; the source keeps its form.
struct FilterSource {
    const uint32_t* mBits = nullptr;
    const uint32_t* mTable = nullptr;
    const uint8_t* mIndices = nullptr;
    int32_t mWidth = 0;
    uint32_t At(int32_t theX, int32_t theY) const
    {
        const ptrdiff_t anOffset = ptrdiff_t(theY) * mWidth + theX;
        return mIndices != nullptr ? mTable[mIndices[anOffset]] : mBits[anOffset];
    }
};

// Adds pixel p x weight into four accumulators (blue, green, red, alpha).
inline void Accumulate(int32_t* theCell, uint32_t p, int32_t theWeight)
{
    theCell[0] += int32_t(p & 0xFF) * theWeight;
    theCell[1] += int32_t((p >> 8) & 0xFF) * theWeight;
    theCell[2] += int32_t((p >> 16) & 0xFF) * theWeight;
    theCell[3] += int32_t(p >> 24) * theWeight;
}

#if defined(__SSE2__)
// The filtered enlargement in 16-bit lanes (the scalar level keeps the general loops; both give
// the same numbers). A sample channel is floor(S / 65536) of the exact sum
// S = wt H_top + (256 - wt) H_bottom, H = wl p_left + (257 - wl) p_right: no floor comes
// before the last, so the order of work is free. H is at most 255 x 257 = 65535 and fits a
// 16-bit lane; with H = 256 Hh + Hl, S = 256 X + Y where X = wt Hh_top + (256 - wt) Hh_bottom and
// Y likewise of the low bytes, each at most 65280, and floor(S / 65536) = (X + (Y >> 8)) >> 8.
namespace FilteredRows {

// One row of H from the footprint's row of pixels: per destination column k, the four channels
// of p_left wl + p_right (257 - wl), written as 16-bit lanes (B, G, R, A) at theOut[4 k].
void Horizontal(uint16_t* theOut, const uint32_t* theRow, const int32_t* theLeft, const int32_t* theRight,
                const uint16_t* theWeights, int32_t theCount)
{
    const __m128i aZero = _mm_setzero_si128();
    const __m128i aTotal = _mm_set1_epi16(257);
    int32_t k = 0;
    for (; k + 2 <= theCount; k += 2) {
        const __m128i l = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(theRow[theLeft[k]])),
                                                               _mm_cvtsi32_si128(int32_t(theRow[theLeft[k + 1]]))),
                                            aZero);
        const __m128i r = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(theRow[theRight[k]])),
                                                               _mm_cvtsi32_si128(int32_t(theRow[theRight[k + 1]]))),
                                            aZero);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theWeights + 4 * k));
        const __m128i h = _mm_add_epi16(_mm_mullo_epi16(l, w), _mm_mullo_epi16(r, _mm_sub_epi16(aTotal, w)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(theOut + 4 * k), h);
    }
    for (; k < theCount; ++k) {
        const uint32_t pl = theRow[theLeft[k]], pr = theRow[theRight[k]];
        const uint32_t w = theWeights[4 * k];
        for (int c = 0; c < 4; ++c)
            theOut[4 * k + c] = uint16_t(((pl >> (8 * c)) & 0xFF) * w + ((pr >> (8 * c)) & 0xFF) * (257 - w));
    }
}

// Eight channels (two pixels) of samples from two rows of H with weights wt and 256 - wt.
inline __m128i Vertical(const uint16_t* theTop, const uint16_t* theBottom, __m128i theWeight, __m128i theInverse)
{
    const __m128i aLow = _mm_set1_epi16(0xFF);
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theTop));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theBottom));
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(t, 8), theWeight),
                                    _mm_mullo_epi16(_mm_srli_epi16(b, 8), theInverse));
    const __m128i y = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(t, aLow), theWeight),
                                    _mm_mullo_epi16(_mm_and_si128(b, aLow), theInverse));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(y, 8)), 8);
}

inline uint32_t VerticalScalar(const uint16_t* theTop, const uint16_t* theBottom, uint32_t theWeight)
{
    uint32_t aPixel = 0;
    for (int c = 0; c < 4; ++c)
        aPixel |= ((uint32_t(theTop[c]) * theWeight + uint32_t(theBottom[c]) * (256 - theWeight)) >> 16) << (8 * c);
    return aPixel;
}

// The samples of one destination row, packed as ARGB pixels.
void Samples(uint32_t* theOut, const uint16_t* theTop, const uint16_t* theBottom, uint32_t theWeight, int32_t theCount)
{
    const __m128i wt = _mm_set1_epi16(int16_t(theWeight)), iw = _mm_set1_epi16(int16_t(256 - theWeight));
    int32_t k = 0;
    for (; k + 4 <= theCount; k += 4) {
        const __m128i a = Vertical(theTop + 4 * k, theBottom + 4 * k, wt, iw);
        const __m128i b = Vertical(theTop + 4 * k + 8, theBottom + 4 * k + 8, wt, iw);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(theOut + k), _mm_packus_epi16(a, b));
    }
    for (; k < theCount; ++k)
        theOut[k] = VerticalScalar(theTop + 4 * k, theBottom + 4 * k, theWeight);
}

// The untinted normal composite of samples over a row: each channel floor(s w / 256) +
// floor(d (256 - w) / 256) with w = the sample's alpha where the destination is opaque (alpha
// stays 255; a sample of alpha 0 gives back d), the scalar blend elsewhere.
template <class Scalar>
void CompositePlain(uint32_t* theDest, const uint32_t* theSamples, int32_t theCount, const Scalar& theScalar)
{
    const __m128i aZero = _mm_setzero_si128();
    const __m128i anOpaque = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i aFull = _mm_set1_epi16(256);
    int32_t k = 0;
    for (; k + 4 <= theCount; k += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theDest + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, anOpaque), anOpaque)) != 0xFFFF) {
            for (int32_t i = k; i < k + 4; ++i)
                theScalar(theDest[i], theSamples[i]);
            continue;
        }
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theSamples + k));
        auto aHalf = [&](__m128i s16, __m128i d16) {
            const __m128i w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, w), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(aFull, w)), 8));
        };
        const __m128i lo = aHalf(_mm_unpacklo_epi8(s, aZero), _mm_unpacklo_epi8(d, aZero));
        const __m128i hi = aHalf(_mm_unpackhi_epi8(s, aZero), _mm_unpackhi_epi8(d, aZero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(theDest + k), _mm_or_si128(_mm_packus_epi16(lo, hi), anOpaque));
    }
    for (; k < theCount; ++k)
        theScalar(theDest[k], theSamples[k]);
}

#if TESSELON_STRETCH_AVX2
// The same two steps on eight pixels at a time; the rest of a row goes to the SSE2 forms.
__attribute__((target("avx2"))) inline __m256i Vertical8(const uint16_t* theTop, const uint16_t* theBottom,
                                                         __m256i theWeight, __m256i theInverse)
{
    const __m256i aLow = _mm256_set1_epi16(0xFF);
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theTop));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theBottom));
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(t, 8), theWeight),
                                       _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), theInverse));
    const __m256i y = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(t, aLow), theWeight),
                                       _mm256_mullo_epi16(_mm256_and_si256(b, aLow), theInverse));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(y, 8)), 8);
}

__attribute__((target("avx2"))) void SamplesAvx2(uint32_t* theOut, const uint16_t* theTop, const uint16_t* theBottom,
                                                 uint32_t theWeight, int32_t theCount)
{
    const __m256i wt = _mm256_set1_epi16(int16_t(theWeight)), iw = _mm256_set1_epi16(int16_t(256 - theWeight));
    int32_t k = 0;
    for (; k + 8 <= theCount; k += 8) {
        // The pack works within 128-bit halves: the quarters are put back in order after it.
        const __m256i aPacked = _mm256_packus_epi16(Vertical8(theTop + 4 * k, theBottom + 4 * k, wt, iw),
                                                    Vertical8(theTop + 4 * k + 16, theBottom + 4 * k + 16, wt, iw));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(theOut + k), _mm256_permute4x64_epi64(aPacked, 0xD8));
    }
    _mm256_zeroupper(); // see the AVX2 rows of the memory blits
    Samples(theOut + k, theTop + 4 * k, theBottom + 4 * k, theWeight, theCount - k);
}

template <class Scalar>
__attribute__((target("avx2"))) void CompositePlainAvx2(uint32_t* theDest, const uint32_t* theSamples, int32_t theCount,
                                                        const Scalar& theScalar)
{
    const __m256i aZero = _mm256_setzero_si256();
    const __m256i anOpaque = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i aFull = _mm256_set1_epi16(256);
    int32_t k = 0;
    for (; k + 8 <= theCount; k += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theDest + k));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, anOpaque), anOpaque)) != -1) {
            for (int32_t i = k; i < k + 8; ++i)
                theScalar(theDest[i], theSamples[i]);
            continue;
        }
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theSamples + k));
        const __m256i sLo = _mm256_unpacklo_epi8(s, aZero), sHi = _mm256_unpackhi_epi8(s, aZero);
        const __m256i wLo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLo, 0xFF), 0xFF);
        const __m256i wHi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHi, 0xFF), 0xFF);
        const __m256i lo = _mm256_add_epi16(
            _mm256_srli_epi16(_mm256_mullo_epi16(sLo, wLo), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, aZero), _mm256_sub_epi16(aFull, wLo)), 8));
        const __m256i hi = _mm256_add_epi16(
            _mm256_srli_epi16(_mm256_mullo_epi16(sHi, wHi), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, aZero), _mm256_sub_epi16(aFull, wHi)), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(theDest + k),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), anOpaque));
    }
    _mm256_zeroupper(); // see the AVX2 rows of the memory blits
    CompositePlain(theDest + k, theSamples + k, theCount - k, theScalar);
}
#endif

} // namespace FilteredRows

// The filtered stretch where both axes enlarge, row by row: the two rows of H a destination row
// needs (each footprint row's H made once, kept while rows still use it), its samples, then the
// composite: untinted normal in vector form, any other mode and tint pixel by pixel.
void FilteredEnlarge(uint32_t* theDestBits, int32_t theDestWidth, const Rect& theDestRect, const FRect& S,
                     const FilterSource& theReader, int32_t sx0, int32_t sy0, int32_t sw, int32_t sh,
                     const PixelWriter& theWriter, bool thePlain)
{
    const int32_t dw = theDestRect.mWidth, dh = theDestRect.mHeight;
    // Columns as the general loop takes them: position, left neighbour, its weight out of 257.
    const double aStep = dw > 1 ? std::max(0.0, (S.mWidth - 1.0) / (dw - 1)) : 0.0;
    std::vector<int32_t> aLeft(static_cast<size_t>(dw)), aRight(static_cast<size_t>(dw));
    std::vector<uint16_t> aWeights(size_t(dw) * 4);
    for (int32_t k = 0; k < dw; ++k) {
        const double aPos = S.mX + k * aStep;
        const int32_t ix = std::clamp(Blend::TruncateToInt32(aPos), sx0, sx0 + sw - 1);
        const int32_t wl = std::clamp(Blend::TruncateToInt32((1.0 - (aPos - ix)) * 257.0), 0, 257);
        aLeft[size_t(k)] = ix - sx0;
        aRight[size_t(k)] = std::min(ix - sx0 + 1, sw - 1);
        std::fill_n(&aWeights[size_t(k) * 4], 4, uint16_t(wl));
    }
    std::vector<uint32_t> aRow(static_cast<size_t>(sw)), aSamples(static_cast<size_t>(dw));
    // Two rows of H, each tagged with its footprint row (-1: none yet).
    std::vector<uint16_t> aH[2] = {std::vector<uint16_t>(size_t(dw) * 4), std::vector<uint16_t>(size_t(dw) * 4)};
    int32_t aTag[2] = {-1, -1};
    auto HRow = [&](int32_t theRow, int32_t theKeep) -> const uint16_t* {
        for (int s = 0; s < 2; ++s)
            if (aTag[s] == theRow)
                return aH[s].data();
        const int aSlot = aTag[0] == theKeep ? 1 : 0;
        for (int32_t k = 0; k < sw; ++k)
            aRow[size_t(k)] = theReader.At(sx0 + k, sy0 + theRow);
        FilteredRows::Horizontal(aH[aSlot].data(), aRow.data(), aLeft.data(), aRight.data(), aWeights.data(), dw);
        aTag[aSlot] = theRow;
        return aH[aSlot].data();
    };
    auto aScalar = [](uint32_t& d, uint32_t s) {
        const uint32_t sA = s >> 24;
        if (sA == 0)
            return;
        uint32_t rA, w;
        BlendWeights(d >> 24, sA, rA, w);
        const uint32_t iw = 256 - w;
        uint32_t aPixel = rA << 24;
        for (int c = 0; c < 24; c += 8)
            aPixel |= ((((s >> c) & 0xFF) * w >> 8) + (((d >> c) & 0xFF) * iw >> 8)) << c;
        d = aPixel;
    };
    const double aRowStep = dh > 1 ? std::max(0.0, (S.mHeight - 1.0) / (dh - 1)) : 0.0;
    const double aFrac = S.mY - std::trunc(S.mY);
    [[maybe_unused]] const bool anAvx2 = Blend::GetSimdLevel() == Blend::SimdLevel::Avx2;
    for (int32_t j = 0; j < dh; ++j) {
        const double aPos = aFrac + j * aRowStep;
        const int32_t iy = std::clamp(Blend::TruncateToInt32(aPos), 0, sh - 1);
        const uint32_t wt = uint32_t(std::clamp(Blend::TruncateToInt32((1.0 - (aPos - iy)) * 256.0), 0, 256));
        const int32_t iy1 = std::min(iy + 1, sh - 1);
        const uint16_t* aTop = HRow(iy, iy1);
        const uint16_t* aBottom = HRow(iy1, iy);
#if TESSELON_STRETCH_AVX2
        if (anAvx2)
            FilteredRows::SamplesAvx2(aSamples.data(), aTop, aBottom, wt, dw);
        else
#endif
            FilteredRows::Samples(aSamples.data(), aTop, aBottom, wt, dw);
        uint32_t* aDest = theDestBits + ptrdiff_t(theDestRect.mY + j) * theDestWidth + theDestRect.mX;
        if (thePlain) {
#if TESSELON_STRETCH_AVX2
            if (anAvx2)
                FilteredRows::CompositePlainAvx2(aDest, aSamples.data(), dw, aScalar);
            else
#endif
                FilteredRows::CompositePlain(aDest, aSamples.data(), dw, aScalar);
        } else {
            for (int32_t k = 0; k < dw; ++k)
                if ((aSamples[size_t(k)] >> 24) != 0)
                    theWriter.Run([&](auto thePixelOp) { thePixelOp(aDest[k], aSamples[size_t(k)]); });
        }
    }
}
#endif

} // namespace

bool ClipStretchRects(const Rect& theSrcRect, const Rect& theClipRect, const Rect& theDestRect, FRect* theSrcOut,
                      Rect* theDestOut)
{
    return ClipStretch(theSrcRect, theClipRect, theDestRect, theSrcOut, theDestOut, false);
}

bool ClipStretchRectsMirror(const Rect& theSrcRect, const Rect& theClipRect, const Rect& theDestRect, FRect* theSrcOut,
                            Rect* theDestOut)
{
    return ClipStretch(theSrcRect, theClipRect, theDestRect, theSrcOut, theDestOut, true);
}

void MemoryImage::StretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                             const Color& theTint, int32_t theDrawMode, bool theFastStretch)
{
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource != nullptr && !InsideImage(theSrcRect, aSource->mWidth, aSource->mHeight))
        return;
    // The clip is kept inside this image, so that every destination pixel touched exists.
    const Rect aClip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    FRect aSrc;
    Rect aDest;
    if (!ClipStretchRects(theSrcRect, aClip, theDestRect, &aSrc, &aDest))
        return;
    if (theFastStretch)
        FastStretchBlt(theImage, aDest, aSrc, theTint, theDrawMode);
    else
        SlowStretchBlt(theImage, aDest, aSrc, theTint, theDrawMode);
}

void MemoryImage::FastStretchBlt(Image* theImage, const Rect& theDestRect, const FRect& theSrcRect,
                                 const Color& theTint, int32_t theDrawMode)
{
    if (MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage))
        NearestStretch(*this, *aSource, theDestRect, theSrcRect, theTint, theDrawMode, false);
    NotifyBitsChanged();
}

void MemoryImage::StretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                   const Rect& theClipRect, const Color& theTint, int32_t theDrawMode, bool)
{
    // Nearest pixel whatever the fast-stretch flag says, as on the screen.
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr || !InsideImage(theSrcRect, aSource->mWidth, aSource->mHeight))
        return;
    const Rect aClip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    FRect aSrc;
    Rect aDest;
    if (!ClipStretchRectsMirror(theSrcRect, aClip, theDestRect, &aSrc, &aDest))
        return;
    NearestStretch(*this, *aSource, aDest, aSrc, theTint, theDrawMode, true);
    NotifyBitsChanged();
}

void MemoryImage::BltMirror(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                            int32_t theDrawMode)
{
    if (theDrawMode != DRAW_NORMAL && theDrawMode != DRAW_ADDITIVE)
        return;
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr || !InsideImage(theSrcRect, aSource->mWidth, aSource->mHeight))
        return;
    // Cut to this image: what falls off the right edge comes off the source's left, and what
    // falls off the left edge comes off its right (in 64 bits: positions may be anything).
    int64_t x = theX, y = theY;
    int64_t sx = theSrcRect.mX, sy = theSrcRect.mY, w = theSrcRect.mWidth, h = theSrcRect.mHeight;
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    h = std::min<int64_t>(h, int64_t(mHeight) - y);
    if (x < 0) {
        w += x;
        x = 0;
    }
    const int64_t anOverRight = x + w - mWidth;
    if (anOverRight > 0) {
        sx += anOverRight;
        w -= anOverRight;
    }
    if (w > 0 && h > 0) {
        const FRect aFSrc(static_cast<double>(sx), static_cast<double>(sy), static_cast<double>(w),
                          static_cast<double>(h));
        NearestStretch(*this, *aSource, Rect(int32_t(x), int32_t(y), int32_t(w), int32_t(h)), aFSrc, theTint,
                       theDrawMode, true);
    }
    NotifyBitsChanged();
}

void MemoryImage::SlowStretchBlt(Image* theImage, const Rect& theDestRect, const FRect& theSrcRect,
                                 const Color& theTint, int32_t theDrawMode)
{
    uint32_t* aDestBits = GetBits();
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr || aDestBits == nullptr)
        return;
    const int32_t dw = theDestRect.mWidth;
    const int32_t dh = theDestRect.mHeight;
    const FRect& S = theSrcRect;
    // The workers are public: a destination rectangle outside this image draws nothing.
    if (dw <= 0 || dh <= 0 || !InsideImage(theDestRect, mWidth, mHeight) || !std::isfinite(S.mX) ||
        !std::isfinite(S.mY) || !std::isfinite(S.mWidth) || !std::isfinite(S.mHeight))
        return;

    // Source footprint: the whole pixels the source rectangle touches, kept inside the image.
    const int32_t sx0 = std::max(0, Blend::TruncateToInt32(std::floor(S.mX)));
    const int32_t sy0 = std::max(0, Blend::TruncateToInt32(std::floor(S.mY)));
    const int32_t sw =
        std::min(Blend::TruncateToInt32(std::ceil(S.mX - std::floor(S.mX) + S.mWidth)), aSource->mWidth - sx0);
    const int32_t sh =
        std::min(Blend::TruncateToInt32(std::ceil(S.mY - std::floor(S.mY) + S.mHeight)), aSource->mHeight - sy0);
    if (sw < 1 || sh < 1)
        return;

    FilterSource aReader;
    aReader.mWidth = aSource->mWidth;
    if (aSource->mColorTable != nullptr && aSource->mColorIndices != nullptr) {
        aReader.mTable = aSource->mColorTable;
        aReader.mIndices = aSource->mColorIndices;
    } else if ((aReader.mBits = aSource->GetBits()) == nullptr) {
        return;
    }

#if defined(__SSE2__)
    if (dw > S.mWidth && dh > S.mHeight && Blend::GetSimdLevel() != Blend::SimdLevel::Scalar) {
        FilteredEnlarge(aDestBits, mWidth, theDestRect, S, aReader, sx0, sy0, sw, sh,
                        PixelWriter(*this, theTint, theDrawMode, true),
                        Blend::Tint(theTint).mIsWhite && theDrawMode == DRAW_NORMAL);
        NotifyBitsChanged();
        return;
    }
#endif

    // H: one row per footprint row, dw + 4 columns of four channels; destination column k is
    // array column k + 1, the others catch contributions falling just outside.
    const size_t aCols = size_t(dw) + 4;
    std::vector<int32_t> H(size_t(sh) * aCols * 4, 0);
    auto HCell = [&](int32_t theRow, int32_t theCol) { return &H[(size_t(theRow) * aCols + size_t(theCol)) * 4]; };

    // The footprint's pixels of one source row, read once per row in either source form.
    std::vector<uint32_t> aRow(static_cast<size_t>(sw));
    auto ReadRow = [&](int32_t theRow) {
        for (int32_t k = 0; k < sw; ++k)
            aRow[size_t(k)] = aReader.At(sx0 + k, sy0 + theRow);
    };

    if (dw > S.mWidth) {
        // Enlarging: linear between neighbours, weights out of 257. A destination extent of 1
        // has no step, and a source extent below 1 would step backwards: both use step 0.
        const double aStep = dw > 1 ? std::max(0.0, (S.mWidth - 1.0) / (dw - 1)) : 0.0;
        const int32_t aLastCol = sw - 1;
        struct Tap {
            int32_t mLeft, mRight, mWeight;
        };
        std::vector<Tap> aTaps(size_t(dw) + 1);
        for (int32_t i = 1; i <= dw; ++i) {
            const double aPos = S.mX + (i - 1) * aStep;
            const int32_t ix = std::clamp(Blend::TruncateToInt32(aPos), sx0, sx0 + aLastCol);
            const int32_t wl = std::clamp(Blend::TruncateToInt32((1.0 - (aPos - ix)) * 257.0), 0, 257);
            // The right neighbour of the footprint's last column is the column itself: its
            // weight is 0 (or 1 of 257 by rounding), and past it lie other pixels or none.
            aTaps[size_t(i)] = Tap{ix - sx0, std::min(ix - sx0 + 1, aLastCol), wl};
        }
        for (int32_t r = 0; r < sh; ++r) {
            ReadRow(r);
            for (int32_t i = 1; i <= dw; ++i) {
                const Tap& t = aTaps[size_t(i)];
                int32_t* aCell = HCell(r, i);
                Accumulate(aCell, aRow[size_t(t.mLeft)], t.mWeight);
                Accumulate(aCell, aRow[size_t(t.mRight)], 257 - t.mWeight);
            }
        }
    } else {
        // Shrinking or equal: each source column spread over the one or two columns it covers.
        const double aScale = dw / S.mWidth;
        const int32_t aWhole = Blend::TruncateToInt32(aScale * 257.0);
        struct Spread {
            int32_t mColumn, mWeight, mNextWeight;
        };
        std::vector<Spread> aSpreads(static_cast<size_t>(sw));
        for (int32_t j = 0; j < sw; ++j) {
            const double aStart = (sx0 + j - S.mX) * aScale + 1.0;
            const double anEnd = aStart + aScale;
            const int32_t a = std::clamp(Blend::TruncateToInt32(aStart), 0, dw + 2);
            const int32_t b = std::clamp(Blend::TruncateToInt32(anEnd), 0, dw + 2);
            aSpreads[size_t(j)] = Spread{a, a == b ? aWhole : Blend::TruncateToInt32((b - aStart) * 257.0),
                                         a == b ? 0 : Blend::TruncateToInt32((anEnd - b) * 257.0)};
        }
        for (int32_t r = 0; r < sh; ++r) {
            ReadRow(r);
            for (int32_t j = 0; j < sw; ++j) {
                const Spread& t = aSpreads[size_t(j)];
                const uint32_t p = aRow[size_t(j)];
                Accumulate(HCell(r, t.mColumn), p, t.mWeight);
                if (t.mNextWeight != 0)
                    Accumulate(HCell(r, t.mColumn + 1), p, t.mNextWeight);
            }
        }
    }

    // Composite one destination row j from its row of V: the sampled channels are V >> 16.
    // Untinted normal mode blends each channel as floor(s w / 256) + floor(d (256 - w) / 256); a
    // tint or the additive mode treat the sample as a source pixel of the memory blit (the
    // additive one weighted by its alpha), as the screen does when it blits the stretched
    // picture with tint and mode.
    const Blend::Tint aTint(theTint);
    const bool aPlain = theDrawMode == DRAW_NORMAL && aTint.mIsWhite;
    const PixelWriter aWriter(*this, theTint, theDrawMode, true);
    auto Composite = [&](int32_t j, const int32_t* theVRow) {
        const int32_t* aIn = theVRow + 4;
        uint32_t* aDest = aDestBits + ptrdiff_t(theDestRect.mY + j) * mWidth + theDestRect.mX;
        for (int32_t k = 0; k < dw; ++k, aIn += 4) {
            const uint32_t sB = std::clamp(aIn[0] >> 16, 0, 255);
            const uint32_t sG = std::clamp(aIn[1] >> 16, 0, 255);
            const uint32_t sR = std::clamp(aIn[2] >> 16, 0, 255);
            const uint32_t sA = std::clamp(aIn[3] >> 16, 0, 255);
            if (sA == 0)
                continue;
            uint32_t& d = aDest[k];
            if (aPlain) {
                uint32_t rA, w;
                BlendWeights(d >> 24, sA, rA, w);
                const uint32_t iw = 256 - w;
                d = (rA << 24) | (((sR * w >> 8) + (((d >> 16) & 0xFF) * iw >> 8)) << 16) |
                    (((sG * w >> 8) + (((d >> 8) & 0xFF) * iw >> 8)) << 8) | ((sB * w >> 8) + ((d & 0xFF) * iw >> 8));
            } else {
                const uint32_t s = (sA << 24) | (sR << 16) | (sG << 8) | sB;
                aWriter.Run([&](auto thePixelOp) { thePixelOp(d, s); });
            }
        }
    };

    // V: dh + 4 rows of dw + 4 columns; destination row j is array row j + 1. Enlarging, each
    // row of V comes from two rows of H alone, so it is made and composited one row at a time.
    if (dh > S.mHeight) {
        std::vector<int32_t> aLine(aCols * 4, 0);
        const double aStep = dh > 1 ? std::max(0.0, (S.mHeight - 1.0) / (dh - 1)) : 0.0;
        const double aFrac = S.mY - std::trunc(S.mY);
        for (int32_t i = 1; i <= dh; ++i) {
            const double aPos = aFrac + (i - 1) * aStep;
            const int32_t iy = std::clamp(Blend::TruncateToInt32(aPos), 0, sh - 1);
            const int32_t wt = std::clamp(Blend::TruncateToInt32((1.0 - (aPos - iy)) * 256.0), 0, 256);
            const int32_t iy1 = std::min(iy + 1, sh - 1);
            const int32_t* aTop = HCell(iy, 0);
            const int32_t* aBottom = HCell(iy1, 0);
            for (size_t k = 4; k < (size_t(dw) + 1) * 4; ++k)
                aLine[k] = aTop[k] * wt + aBottom[k] * (256 - wt);
            Composite(i - 1, aLine.data());
        }
    } else {
        std::vector<int32_t> V((size_t(dh) + 4) * aCols * 4, 0);
        auto VRow = [&](int32_t theRow) { return &V[size_t(theRow) * aCols * 4]; };
        const double aScale = dh / S.mHeight;
        const int32_t aWhole = Blend::TruncateToInt32(aScale * 256.0);
        for (int32_t r = 0; r < sh; ++r) {
            const double aStart = (sy0 + r - S.mY) * aScale + 1.0;
            const double anEnd = aStart + aScale;
            const int32_t a = std::clamp(Blend::TruncateToInt32(std::floor(aStart)), 0, dh + 3);
            const int32_t b = std::clamp(Blend::TruncateToInt32(std::floor(anEnd)), 0, dh + 3);
            const int32_t wa = a == b ? aWhole : Blend::TruncateToInt32((b - aStart) * 256.0);
            const int32_t wb = a == b ? 0 : Blend::TruncateToInt32((anEnd - b) * 256.0);
            const int32_t* aIn = HCell(r, 0);
            int32_t* aOutA = VRow(a);
            int32_t* aOutB = VRow(b);
            for (size_t k = 0; k < aCols * 4; ++k) {
                aOutA[k] += aIn[k] * wa;
                if (wb != 0)
                    aOutB[k] += aIn[k] * wb;
            }
        }
        for (int32_t j = 0; j < dh; ++j)
            Composite(j, VRow(j + 1));
    }
    NotifyBitsChanged();
}

} // namespace Quib
