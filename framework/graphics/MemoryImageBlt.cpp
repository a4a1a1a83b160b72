// Software drawing into memory images: fills, clears, lines and the normal and additive blits.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 loops are compiled for x86-64 whatever the build's baseline, and run only where the
// processor has AVX2.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define TESSELON_HAVE_AVX2 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define TESSELON_HAVE_AVX2 0
#endif

#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"

namespace Quib {

namespace Blend {

const uint8_t* AdditiveClampTable(const MemoryImage& theImage)
{
    return (theImage.mApp != nullptr ? theImage.mApp : GetNullGraphicsHost())->GetAdditiveClampTable();
}

namespace {

SimdLevel WidestSimdLevel()
{
#if TESSELON_HAVE_AVX2
    __builtin_cpu_init(); // this runs during static initialisation, maybe before the runtime's own
    if (__builtin_cpu_supports("avx2"))
        return SimdLevel::Avx2;
#endif
#if defined(__SSE2__)
    return SimdLevel::Sse2;
#else
    return SimdLevel::Scalar;
#endif
}

std::atomic<SimdLevel> gSimdLevel{WidestSimdLevel()};

} // namespace

SimdLevel GetSimdLevel()
{
    return gSimdLevel.load(std::memory_order_relaxed);
}

SimdLevel SetSimdLevel(SimdLevel theLevel)
{
    return gSimdLevel.exchange(std::min(theLevel, WidestSimdLevel()), std::memory_order_relaxed);
}

} // namespace Blend

namespace {

// Large copies and fills as string instructions, where the processor moves strings fast (ERMS).
// They are hidden from the address sanitizer: builds with it keep memcpy and the fill loops, whose
// bounds it checks.
#if defined(__SANITIZE_ADDRESS__)
#define TESSELON_STRING_MOVES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSELON_STRING_MOVES 0
#endif
#endif
#if !defined(TESSELON_STRING_MOVES)
#define TESSELON_STRING_MOVES TESSELON_HAVE_AVX2
#endif

#if TESSELON_STRING_MOVES
bool HasFastStringMoves()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & (1u << 9)) != 0;
}

const bool gFastStringMoves = HasFastStringMoves();
#endif

// Copies theCount words by one string move and returns true, when that is the quickest way here.
// The C library moves blocks of this size by a string move too, except on processors where it
// turns to a vector loop past the size of the second-level cache: on a frame of one or two times
// that size (640x480 to 800x600 at 32 bits on a 1 MB cache) the string move measures 10 to 20%
// faster than that loop (when the two blocks lie alike against 64-byte lines; else the same), so
// it is kept up to a few megabytes.
bool StringMove(uint32_t* theDest, const uint32_t* theSource, size_t theCount)
{
#if TESSELON_STRING_MOVES
    size_t aBytes = theCount * sizeof(uint32_t);
    constexpr size_t kFrom = size_t(64) << 10, kTo = size_t(3) << 20;
    if (gFastStringMoves && aBytes >= kFrom && aBytes <= kTo) {
        void* aTo = theDest;
        const void* aFrom = theSource;
        asm volatile("rep movsb" : "+D"(aTo), "+S"(aFrom), "+c"(aBytes) : : "memory");
        return true;
    }
#else
    (void)theDest, (void)theSource, (void)theCount;
#endif
    return false;
}

// Sets theCount words to theValue by one string store and returns true, for blocks of 64 KB and
// more (the C library's memset stores such blocks so too): the processor can then write whole
// cache lines without reading them first, which it does not for the vector loops' stores.
bool StringFill(uint32_t* theDest, uint32_t theValue, int32_t theCount)
{
#if TESSELON_STRING_MOVES
    if (gFastStringMoves && theCount >= (16 << 10)) {
        void* aTo = theDest;
        size_t aCount = size_t(theCount);
        asm volatile("rep stosl" : "+D"(aTo), "+c"(aCount) : "a"(theValue) : "memory");
        return true;
    }
#else
    (void)theDest, (void)theValue, (void)theCount;
#endif
    return false;
}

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
bool ClipBlt(const MemoryImage& theDest, const MemoryImage& theSource, int32_t& theX, int32_t& theY, Rect& theSrc)
{
    // The usual case, inside both already, found without a cut.
    if (theSrc.mWidth > 0 && theSrc.mHeight > 0 && theSrc.mX >= 0 && theSrc.mY >= 0 && theX >= 0 && theY >= 0 &&
        int64_t(theSrc.mX) + theSrc.mWidth <= theSource.mWidth &&
        int64_t(theSrc.mY) + theSrc.mHeight <= theSource.mHeight && int64_t(theX) + theSrc.mWidth <= theDest.mWidth &&
        int64_t(theY) + theSrc.mHeight <= theDest.mHeight)
        return true;
    const Rect aSrc = InsideImage(theSrc, theSource.mWidth, theSource.mHeight);
    int64_t x = int64_t(theX) + (int64_t(aSrc.mX) - theSrc.mX), y = int64_t(theY) + (int64_t(aSrc.mY) - theSrc.mY);
    int64_t w = aSrc.mWidth, h = aSrc.mHeight;
    int64_t sx = aSrc.mX, sy = aSrc.mY;
    if (x < 0) {
        sx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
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
    uint32_t* mDest;   // first destination pixel
    size_t mDestPitch; // destination words per row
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
    return PaletteRow{theSource.mColorIndices + size_t(theY) * size_t(theSource.mWidth) + theX, theSource.mColorTable};
}

// ---- Row loops ----
//
// Each loop over a row of an ARGB source exists in three forms with the same results: the scalar
// formulas (the reference; also every palette source and every tail), SSE2 (four pixels at a time,
// always there on x86-64) and AVX2 (eight at a time, chosen at run time when the processor has it).
// Blend::SetSimdLevel picks the widest form allowed; tests run every form against the formulas.

// The per-pixel formulas, over any source form.
template <typename Row>
inline void BlendPixels(uint32_t* theDest, const Row& theRow, int32_t theCount)
{
    for (int32_t i = 0; i < theCount; ++i) {
        const uint32_t s = theRow[i];
        theDest[i] = Blend::OpaqueBlend(theDest[i], s, s >> 24);
    }
}

template <typename Row>
inline void UntintedPixels(uint32_t* theDest, const Row& theRow, int32_t theCount)
{
    for (int32_t i = 0; i < theCount; ++i) {
        const uint32_t s = theRow[i];
        const uint32_t a = s >> 24;
        if (a != 0)
            theDest[i] = Blend::StandardBlend(theDest[i], s, a);
    }
}

template <typename Row>
inline void TintedPixels(uint32_t* theDest, const Row& theRow, int32_t theCount, const Blend::Tint& theTint)
{
    for (int32_t i = 0; i < theCount; ++i) {
        const uint32_t s = theRow[i];
        const uint32_t a = Blend::Div255((s >> 24) * theTint.mAlpha);
        if (a != 0)
            theDest[i] = Blend::TintedBlend(theDest[i], s, a, theTint);
    }
}

// The additive tint factors (each tint channel scaled by the tint's alpha), made once per blit.
struct AddTint {
    uint32_t mRed, mGreen, mBlue;
};

// Additive: each channel term worked in its place (every shift where it stands), then the sum
// looked up in the clamp table; the destination's alpha stays. Transparent pixels add nothing.
template <bool kTinted, bool kTranslucent, typename Row>
inline void AddPixels(uint32_t* theDest, const Row& theRow, int32_t theCount, const AddTint& theTint, const uint8_t* T)
{
    for (int32_t i = 0; i < theCount; ++i) {
        const uint32_t s = theRow[i];
        const uint32_t a = s >> 24;
        if (a == 0)
            continue;
        uint32_t r = s & Blend::kRed, g = s & Blend::kGreen, b = s & Blend::kBlue;
        if constexpr (kTinted) {
            r = (r * theTint.mRed) >> 8;
            g = (g * theTint.mGreen) >> 8;
            b = (b * theTint.mBlue) >> 8;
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

// The scalar forms over ARGB rows.
struct ScalarRows {
    // No vector form of the opaque destination's blend: the run walk does it.
    static constexpr bool kVector = false;
    static constexpr bool kHasOverOpaque = false;
    static void OverOpaque(uint32_t*, const uint32_t*, const uint8_t*, int32_t) { }
    static void OverOpaqueRows(uint32_t*, size_t, const uint32_t*, size_t, int32_t, int32_t) { }
    // No short rows' form of the additive blit either: each row goes alone.
    static constexpr bool kHasAddRows = false;
    template <bool kTinted, bool kTranslucent>
    static void AddRows(uint32_t*, size_t, const uint32_t*, size_t, int32_t, int32_t, const AddTint&, const uint8_t*)
    { }
    static void Blend(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
    {
        BlendPixels(theDest, ArgbRow{theSrc}, theCount);
    }
    static void Untinted(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
    {
        UntintedPixels(theDest, ArgbRow{theSrc}, theCount);
    }
    static void Tinted(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount, const Blend::Tint& theTint)
    {
        TintedPixels(theDest, ArgbRow{theSrc}, theCount, theTint);
    }
    template <bool kTinted, bool kTranslucent>
    static void Add(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount, const AddTint& theTint,
                    const uint8_t* T)
    {
        AddPixels<kTinted, kTranslucent>(theDest, ArgbRow{theSrc}, theCount, theTint, T);
    }
    static void Fill(uint32_t* theDest, uint32_t theColor, int32_t theCount)
    {
        std::fill_n(theDest, theCount, theColor);
    }
    static void FillBlend(uint32_t* theDest, uint32_t theColor, int32_t theCount)
    {
        for (int32_t i = 0; i < theCount; ++i)
            theDest[i] = Blend::StandardBlend(theDest[i], theColor, theColor >> 24);
    }
    // Adds the colour's channels (alpha byte 0) with saturation; the destination's alpha stays.
    static void FillAdd(uint32_t* theDest, uint32_t theColor, int32_t theCount, const uint8_t* T)
    {
        for (int32_t i = 0; i < theCount; ++i)
            theDest[i] =
                Blend::AddChannels(theDest[i], (theColor >> 16) & 0xFF, (theColor >> 8) & 0xFF, theColor & 0xFF, T);
    }
};

// How the vector forms lay out the arithmetic. A pixel's four bytes B, G, R, A are taken as two
// pairs of 16-bit lanes: "rb" = (B, R) = P & 0x00FF00FF and "ga" = (G, A) = P >> 8 per lane. Every
// product of a channel and a weight fits 16 bits (at most 255 x 256), so no unpacking is needed.
// With X = d (256 - w) and Y = s w:
//   red and green: floor((X + Y) / 256), computed as (X + Y) >> 8 (the sum stays below 65536);
//   blue: floor(X / 256) + floor(Y / 256), computed by clearing the low byte of both terms in the
//         blue lane (mask 0xFFFFFF00 per pixel) before the same add and shift.
// The tinted terms s w t (24 bits) enter as floor(s w t / 256) = mulhi(s w, t << 8), which the
// nested floors of the formulas allow (red and green), and the blue lane's cleared low byte turns
// into floor(s w t / 65536).
// The additive terms: floor(s a / 256) for every channel when untinted, floor(s t / 256) when
// tinted; tinted and translucent red and green are floor(s t a / 65536) = mulhi(s t, a), blue
// floor(floor(s t / 256) a / 256) = mulhi(s t with its low byte cleared, a). Saturating byte adds
// are the clamp table's min(d + term, 255).

#if defined(__SSE2__)
struct Sse2Rows {
    static __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static __m128i Set(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
    // Each pixel's alpha in both 16-bit lanes of its pair, from its "ga" pair.
    static __m128i AlphaPairs(__m128i ga)
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(ga, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    }
    static bool AllOpaque(__m128i d)
    {
        const __m128i anAlpha = Set(0xFF000000u);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, anAlpha), anAlpha)) == 0xFFFF;
    }
    // Joins the rb and ga results: rb (X + Y) >> 8 with blue's terms truncated first, green the
    // high byte of its lane, alpha 255.
    static __m128i Join(__m128i Xrb, __m128i Yrb, __m128i Xga, __m128i Yga)
    {
        const __m128i K = Set(0xFFFFFF00u);
        const __m128i rb = _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(Xrb, K), _mm_and_si128(Yrb, K)), 8);
        const __m128i g = _mm_and_si128(_mm_add_epi16(Xga, Yga), Set(0x0000FF00u));
        return _mm_or_si128(_mm_or_si128(rb, g), Set(0xFF000000u));
    }
    // Four pixels blended onto opaque ones by their own alpha (0..255); the result is opaque.
    static __m128i Blend4(__m128i d, __m128i s)
    {
        const __m128i sga = _mm_srli_epi16(s, 8);
        const __m128i a = AlphaPairs(sga);
        const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(256), a);
        const __m128i aLow = Set(0x00FF00FFu);
        return Join(_mm_mullo_epi16(_mm_and_si128(d, aLow), ia), _mm_mullo_epi16(_mm_and_si128(s, aLow), a),
                    _mm_mullo_epi16(_mm_srli_epi16(d, 8), ia), _mm_mullo_epi16(sga, a));
    }
    // Four tinted pixels onto opaque ones: w = a tA / 255, source terms times the tint.
    static __m128i Tinted4(__m128i d, __m128i s, __m128i tA, __m128i t8rb, __m128i t8ga)
    {
        const __m128i sga = _mm_srli_epi16(s, 8);
        const __m128i x = _mm_mullo_epi16(AlphaPairs(sga), tA);
        const __m128i w = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
        const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
        const __m128i aLow = Set(0x00FF00FFu);
        return Join(_mm_mullo_epi16(_mm_and_si128(d, aLow), iw),
                    _mm_mulhi_epu16(_mm_mullo_epi16(_mm_and_si128(s, aLow), w), t8rb),
                    _mm_mullo_epi16(_mm_srli_epi16(d, 8), iw), _mm_mulhi_epu16(_mm_mullo_epi16(sga, w), t8ga));
    }
    template <bool kTinted, bool kTranslucent>
    static __m128i AddTerm4(__m128i s, __m128i trb, __m128i tga)
    {
        const __m128i aLow = Set(0x00FF00FFu), aGreen = Set(0x0000FF00u);
        const __m128i srb = _mm_and_si128(s, aLow), sga = _mm_srli_epi16(s, 8);
        if constexpr (!kTinted && !kTranslucent) {
            return _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128()),
                                    _mm_and_si128(s, Set(0x00FFFFFFu)));
        } else if constexpr (!kTinted) {
            // Red and blue as mulhi(s << 8, a) = floor(s a / 256), already in their low bytes.
            const __m128i a = AlphaPairs(sga);
            return _mm_or_si128(_mm_mulhi_epu16(_mm_slli_epi16(s, 8), a),
                                _mm_and_si128(_mm_mullo_epi16(sga, a), aGreen));
        } else if constexpr (!kTranslucent) {
            const __m128i aTerm = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(srb, trb), 8),
                                               _mm_and_si128(_mm_mullo_epi16(sga, tga), aGreen));
            return _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128()), aTerm);
        } else {
            const __m128i a = AlphaPairs(sga);
            const __m128i rb = _mm_mulhi_epu16(_mm_and_si128(_mm_mullo_epi16(srb, trb), Set(0xFFFFFF00u)), a);
            const __m128i g = _mm_slli_epi32(_mm_mulhi_epu16(_mm_mullo_epi16(sga, tga), a), 8);
            return _mm_or_si128(rb, g);
        }
    }

    // An ARGB row over an opaque destination, four pixels a step: all opaque are stored as they
    // stand, all clear leave the destination, others are blended with the opaque ones taken as
    // they stand (what the run walk does, without waiting on each run's length). A step that
    // finds itself in a clear run (theRuns: the source's alpha runs of the row) skips the whole
    // run: clear rims and holes cost a look-up, not a load of every pixel.
    static constexpr bool kVector = true;
    static constexpr bool kHasOverOpaque = true;
    static void OverOpaque(uint32_t* theDest, const uint32_t* theSrc, const uint8_t* theRuns, int32_t theCount)
    {
        const __m128i anAlpha = Set(0xFF000000u);
        int32_t i = 0;
        while (i + 4 <= theCount) {
            const __m128i s = Load(theSrc + i);
            const __m128i a = _mm_and_si128(s, anAlpha);
            const __m128i anOpaque = _mm_cmpeq_epi32(a, anAlpha);
            const int aOpaqueBits = _mm_movemask_epi8(anOpaque);
            if (aOpaqueBits == 0xFFFF) {
                Store(theDest + i, s);
                i += 4;
                continue;
            }
            const __m128i aClear = _mm_cmpeq_epi32(a, _mm_setzero_si128());
            if (_mm_movemask_epi8(aClear) == 0xFFFF) {
                i += std::min<int32_t>(theRuns[i], theCount - i);
                continue;
            }
            // The blend under the clear pixels would be their destination made opaque: they are
            // left as they are, as the run walk leaves them.
            const __m128i d = Load(theDest + i);
            const __m128i b = _mm_or_si128(_mm_and_si128(anOpaque, s), _mm_andnot_si128(anOpaque, Blend4(d, s)));
            Store(theDest + i, _mm_or_si128(_mm_and_si128(aClear, d), _mm_andnot_si128(aClear, b)));
            i += 4;
        }
        OverOpaqueTail(theDest + i, theSrc + i, theCount - i);
    }
    // The last pixels of a row, one by one.
    static void OverOpaqueTail(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
    {
        for (int32_t k = 0; k < theCount; ++k) {
            const uint32_t a = theSrc[k] >> 24;
            if (a == 255)
                theDest[k] = theSrc[k];
            else if (a != 0)
                ScalarRows::Blend(theDest + k, theSrc + k, 1);
        }
    }
    // Four pixels over opaque ones, each as its alpha says: opaque taken as it stands, clear
    // leaving the destination, others blended.
    static __m128i Over4(__m128i d, __m128i s)
    {
        const __m128i anAlpha = Set(0xFF000000u);
        const __m128i a = _mm_and_si128(s, anAlpha);
        const __m128i anOpaque = _mm_cmpeq_epi32(a, anAlpha);
        const __m128i aClear = _mm_cmpeq_epi32(a, _mm_setzero_si128());
        const __m128i b = _mm_or_si128(_mm_and_si128(anOpaque, s), _mm_andnot_si128(anOpaque, Blend4(d, s)));
        return _mm_or_si128(_mm_and_si128(aClear, d), _mm_andnot_si128(aClear, b));
    }
    // Whether four source pixels are all opaque, all clear (then they leave the destination), or
    // neither.
    enum Kind { kMixed, kAllOpaque, kAllClear };
    static Kind KindOf(__m128i s)
    {
        const __m128i anAlpha = Set(0xFF000000u);
        const __m128i a = _mm_and_si128(s, anAlpha);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, anAlpha)) == 0xFFFF)
            return kAllOpaque;
        return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF ? kAllClear : kMixed;
    }
    // Short rows (4 pixels or more) over an opaque destination, drawn as OverOpaque draws them,
    // for pictures the size of a tile or an icon, where the long rows' start (aligning the
    // destination, a table look-up a run) and their tails a pixel at a time would cost more than
    // the pixels. Each row goes in whole vectors from its start, the last one ending at the row's
    // end; that one is worked out first, from the destination as it was, so where it overlaps the
    // one before it stores what that one stored. Vectors all opaque are stored as they stand, all
    // clear skipped, others drawn pixel by pixel as their alphas say.
    static void OverOpaqueRows(uint32_t* theDest, size_t theDestPitch, const uint32_t* theSrc, size_t theSrcPitch,
                               int32_t theWidth, int32_t theHeight)
    {
        const int32_t aLast = theWidth - 4;
        for (int32_t j = 0; j < theHeight; ++j) {
            uint32_t* d = theDest + size_t(j) * theDestPitch;
            const uint32_t* s = theSrc + size_t(j) * theSrcPitch;
            __m128i anEnd = Load(s + aLast);
            const Kind anEndKind = KindOf(anEnd);
            if (anEndKind == kMixed)
                anEnd = Over4(Load(d + aLast), anEnd);
            for (int32_t i = 0; i < aLast; i += 4) {
                const __m128i v = Load(s + i);
                const Kind aKind = KindOf(v);
                if (aKind == kAllOpaque)
                    Store(d + i, v);
                else if (aKind == kMixed)
                    Store(d + i, Over4(Load(d + i), v));
            }
            if (anEndKind != kAllClear)
                Store(d + aLast, anEnd);
        }
    }
    static void Blend(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
    {
        int32_t i = 0;
        for (; i + 4 <= theCount; i += 4)
            Store(theDest + i, Blend4(Load(theDest + i), Load(theSrc + i)));
        ScalarRows::Blend(theDest + i, theSrc + i, theCount - i);
    }
    // Groups of four opaque destination pixels take the opaque blend (the standard blend when the
    // destination alpha is 255; it leaves a pixel under source alpha 0 as it was); others go
    // pixel by pixel.
    static void Untinted(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
    {
        int32_t i = 0;
        for (; i + 4 <= theCount; i += 4) {
            const __m128i d = Load(theDest + i);
            if (AllOpaque(d))
                Store(theDest + i, Blend4(d, Load(theSrc + i)));
            else
                ScalarRows::Untinted(theDest + i, theSrc + i, 4);
        }
        ScalarRows::Untinted(theDest + i, theSrc + i, theCount - i);
    }
    static void Tinted(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount, const Blend::Tint& theTint)
    {
        const __m128i tA = _mm_set1_epi16(int16_t(theTint.mAlpha));
        const __m128i t8rb = Set((theTint.mRed << 24) | (theTint.mBlue << 8));
        const __m128i t8ga = Set(theTint.mGreen << 8);
        int32_t i = 0;
        for (; i + 4 <= theCount; i += 4) {
            const __m128i d = Load(theDest + i);
            if (AllOpaque(d))
                Store(theDest + i, Tinted4(d, Load(theSrc + i), tA, t8rb, t8ga));
            else
                ScalarRows::Tinted(theDest + i, theSrc + i, 4, theTint);
        }
        ScalarRows::Tinted(theDest + i, theSrc + i, theCount - i, theTint);
    }
    static constexpr bool kHasAddRows = false;
    template <bool kTinted, bool kTranslucent>
    static void AddRows(uint32_t*, size_t, const uint32_t*, size_t, int32_t, int32_t, const AddTint&, const uint8_t*)
    { }
    template <bool kTinted, bool kTranslucent>
    static void Add(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount, const AddTint& theTint,
                    const uint8_t* T)
    {
        const __m128i trb = Set((theTint.mRed << 16) | theTint.mBlue), tga = Set(theTint.mGreen);
        int32_t i = 0;
        for (; i + 4 <= theCount; i += 4)
            Store(theDest + i,
                  _mm_adds_epu8(Load(theDest + i), AddTerm4<kTinted, kTranslucent>(Load(theSrc + i), trb, tga)));
        ScalarRows::Add<kTinted, kTranslucent>(theDest + i, theSrc + i, theCount - i, theTint, T);
    }
    static void Fill(uint32_t* theDest, uint32_t theColor, int32_t theCount)
    {
        if (StringFill(theDest, theColor, theCount))
            return;
        const __m128i c = Set(theColor);
        // Up to a 16-byte boundary one by one, then a whole cache line a step.
        int32_t i =
            std::min<int32_t>(theCount, int32_t(((16 - (reinterpret_cast<uintptr_t>(theDest) & 15)) & 15) >> 2));
        ScalarRows::Fill(theDest, theColor, i);
        for (; i + 16 <= theCount; i += 16) {
            _mm_store_si128(reinterpret_cast<__m128i*>(theDest + i), c);
            _mm_store_si128(reinterpret_cast<__m128i*>(theDest + i + 4), c);
            _mm_store_si128(reinterpret_cast<__m128i*>(theDest + i + 8), c);
            _mm_store_si128(reinterpret_cast<__m128i*>(theDest + i + 12), c);
        }
        for (; i + 4 <= theCount; i += 4)
            Store(theDest + i, c);
        ScalarRows::Fill(theDest + i, theColor, theCount - i);
    }
    // Groups of four opaque pixels take the opaque blend with the colour's alpha, whose source
    // terms are the same for every pixel; others go pixel by pixel.
    static void FillBlend(uint32_t* theDest, uint32_t theColor, int32_t theCount)
    {
        const __m128i s = Set(theColor);
        const __m128i a = _mm_set1_epi16(int16_t(theColor >> 24));
        const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(256), a);
        const __m128i aLow = Set(0x00FF00FFu);
        const __m128i Yrb = _mm_mullo_epi16(_mm_and_si128(s, aLow), a), Yga = _mm_mullo_epi16(_mm_srli_epi16(s, 8), a);
        int32_t i = 0;
        for (; i + 4 <= theCount; i += 4) {
            const __m128i d = Load(theDest + i);
            if (AllOpaque(d))
                Store(theDest + i, Join(_mm_mullo_epi16(_mm_and_si128(d, aLow), ia), Yrb,
                                        _mm_mullo_epi16(_mm_srli_epi16(d, 8), ia), Yga));
            else
                ScalarRows::FillBlend(theDest + i, theColor, 4);
        }
        ScalarRows::FillBlend(theDest + i, theColor, theCount - i);
    }
    static void FillAdd(uint32_t* theDest, uint32_t theColor, int32_t theCount, const uint8_t* T)
    {
        const __m128i c = Set(theColor & 0x00FFFFFFu);
        int32_t i = 0;
        for (; i + 4 <= theCount; i += 4)
            Store(theDest + i, _mm_adds_epu8(Load(theDest + i), c));
        ScalarRows::FillAdd(theDest + i, theColor, theCount - i, T);
    }
};
#endif

#if TESSELON_HAVE_AVX2
// The AVX2 forms: the SSE2 arithmetic on eight pixels; tails go to the SSE2 forms, after
// _mm256_zeroupper: the compiler leaves it out before a tail call, and code without the VEX
// encoding (ours, or a library's) runs several times slower after it while the upper halves of
// the vector registers hold data.
#define QUIB_AVX2 __attribute__((target("avx2")))
struct Avx2Rows {
    // Pixels before theDest reaches a 32-byte boundary (at most theCount): the loops below do
    // those in the SSE2 form, so no store of theirs splits a cache line.
    static int32_t Head(const uint32_t* theDest, int32_t theCount)
    {
        return std::min<int32_t>(theCount, int32_t(((32 - (reinterpret_cast<uintptr_t>(theDest) & 31)) & 31) >> 2));
    }
    QUIB_AVX2 static __m256i Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    QUIB_AVX2 static void Store(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    QUIB_AVX2 static __m256i Set(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }
    // Lanes below theCount (1 to 7) set: the pixels a masked load or store reaches.
    QUIB_AVX2 static __m256i TailMask(int32_t theCount)
    {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(theCount), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    QUIB_AVX2 static __m256i MaskedLoad(const uint32_t* p, __m256i theMask)
    {
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), theMask);
    }
    QUIB_AVX2 static void MaskedStore(uint32_t* p, __m256i theMask, __m256i v)
    {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), theMask, v);
    }
    // Each pixel's alpha in both 16-bit lanes of its pair, straight from the pixel.
    QUIB_AVX2 static __m256i AlphaPairs(__m256i s)
    {
        const __m256i aPick = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, //
                                               3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
        return _mm256_shuffle_epi8(s, aPick);
    }
    QUIB_AVX2 static bool AllOpaque(__m256i d)
    {
        const __m256i anAlpha = Set(0xFF000000u);
        return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, anAlpha), anAlpha)) == -1;
    }
    QUIB_AVX2 static __m256i Join(__m256i Xrb, __m256i Yrb, __m256i Xga, __m256i Yga)
    {
        const __m256i K = Set(0xFFFFFF00u);
        const __m256i rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_and_si256(Xrb, K), _mm256_and_si256(Yrb, K)), 8);
        const __m256i g = _mm256_and_si256(_mm256_add_epi16(Xga, Yga), Set(0x0000FF00u));
        return _mm256_or_si256(_mm256_or_si256(rb, g), Set(0xFF000000u));
    }
    QUIB_AVX2 static __m256i Blend8(__m256i d, __m256i s)
    {
        const __m256i a = AlphaPairs(s);
        const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(256), a);
        const __m256i aLow = Set(0x00FF00FFu);
        return Join(_mm256_mullo_epi16(_mm256_and_si256(d, aLow), ia), _mm256_mullo_epi16(_mm256_and_si256(s, aLow), a),
                    _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), ia), _mm256_mullo_epi16(_mm256_srli_epi16(s, 8), a));
    }
    QUIB_AVX2 static __m256i Tinted8(__m256i d, __m256i s, __m256i tA, __m256i t8rb, __m256i t8ga)
    {
        const __m256i x = _mm256_mullo_epi16(AlphaPairs(s), tA);
        const __m256i w =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
        const __m256i iw = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
        const __m256i aLow = Set(0x00FF00FFu);
        return Join(_mm256_mullo_epi16(_mm256_and_si256(d, aLow), iw),
                    _mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_and_si256(s, aLow), w), t8rb),
                    _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), iw),
                    _mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_srli_epi16(s, 8), w), t8ga));
    }
    template <bool kTinted, bool kTranslucent>
    QUIB_AVX2 static __m256i AddTerm8(__m256i s, __m256i trb, __m256i tga)
    {
        const __m256i aLow = Set(0x00FF00FFu), aGreen = Set(0x0000FF00u);
        const __m256i srb = _mm256_and_si256(s, aLow), sga = _mm256_srli_epi16(s, 8);
        if constexpr (!kTinted && !kTranslucent) {
            return _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_setzero_si256()),
                                       _mm256_and_si256(s, Set(0x00FFFFFFu)));
        } else if constexpr (!kTinted) {
            // Red and blue as mulhi(s << 8, a); green's byte taken from its product by a blend.
            const __m256i a = AlphaPairs(s);
            return _mm256_blendv_epi8(_mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), a), _mm256_mullo_epi16(sga, a),
                                      aGreen);
        } else if constexpr (!kTranslucent) {
            const __m256i aTerm = _mm256_or_si256(_mm256_srli_epi16(_mm256_mullo_epi16(srb, trb), 8),
                                                  _mm256_and_si256(_mm256_mullo_epi16(sga, tga), aGreen));
            return _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_setzero_si256()), aTerm);
        } else {
            const __m256i a = AlphaPairs(s);
            const __m256i rb = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_mullo_epi16(srb, trb), Set(0xFFFFFF00u)), a);
            const __m256i g = _mm256_slli_epi32(_mm256_mulhi_epu16(_mm256_mullo_epi16(sga, tga), a), 8);
            return _mm256_or_si256(rb, g);
        }
    }

    // As the SSE2 form, eight pixels a step, the destination aligned first.
    static constexpr bool kVector = true;
    static constexpr bool kHasOverOpaque = true;
    QUIB_AVX2 static void OverOpaque(uint32_t* theDest, const uint32_t* theSrc, const uint8_t* theRuns,
                                     int32_t theCount)
    {
        int32_t i = Head(theDest, theCount);
        Sse2Rows::OverOpaque(theDest, theSrc, theRuns, i);
        const __m256i anAlpha = Set(0xFF000000u);
        while (i + 8 <= theCount) {
            // The run at i as the table gives it: a clear one is skipped whole, an opaque or a
            // translucent one of a vector or more copied or blended through without sorting its
            // pixels; shorter ones go a vector at a time, each pixel as its alpha says.
            const uint32_t aFirst = theSrc[i] >> 24;
            const int32_t aRun = std::min<int32_t>(theRuns[i], theCount - i);
            if (aFirst == 0) {
                i += aRun;
                continue;
            }
            if (aRun >= 8 && aFirst == 255) {
                // Copying is the same done twice, so the stretch goes in aligned stores between
                // a first and a last vector that may overlap them.
                const int32_t anEnd = i + aRun;
                Store(theDest + i, Load(theSrc + i));
                int32_t k = i + 8 - int32_t((reinterpret_cast<uintptr_t>(theDest + i) & 31) >> 2);
                for (; k + 16 <= anEnd; k += 16) {
                    const __m256i s0 = Load(theSrc + k), s1 = Load(theSrc + k + 8);
                    Store(theDest + k, s0);
                    Store(theDest + k + 8, s1);
                }
                if (k + 8 <= anEnd) {
                    Store(theDest + k, Load(theSrc + k));
                    k += 8;
                }
                if (k < anEnd)
                    Store(theDest + anEnd - 8, Load(theSrc + anEnd - 8));
                i = anEnd;
                continue;
            }
            if (aRun >= 8) {
                const int32_t anEnd = i + (aRun & ~7);
                for (; i < anEnd; i += 8)
                    Store(theDest + i, Blend8(Load(theDest + i), Load(theSrc + i)));
                continue;
            }
            const __m256i s = Load(theSrc + i);
            const __m256i a = _mm256_and_si256(s, anAlpha);
            const __m256i anOpaque = _mm256_cmpeq_epi32(a, anAlpha);
            const __m256i aClear = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
            const __m256i d = Load(theDest + i);
            Store(theDest + i, _mm256_blendv_epi8(_mm256_blendv_epi8(Blend8(d, s), s, anOpaque), d, aClear));
            i += 8;
        }
        _mm256_zeroupper();
        Sse2Rows::OverOpaqueTail(theDest + i, theSrc + i, theCount - i);
    }
    // As Over4, on eight pixels.
    QUIB_AVX2 static __m256i Over8(__m256i d, __m256i s)
    {
        const __m256i anAlpha = Set(0xFF000000u);
        const __m256i a = _mm256_and_si256(s, anAlpha);
        const __m256i anOpaque = _mm256_cmpeq_epi32(a, anAlpha);
        const __m256i aClear = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
        return _mm256_blendv_epi8(_mm256_blendv_epi8(Blend8(d, s), s, anOpaque), d, aClear);
    }
    // As the SSE2 form, eight pixels a step; rows under eight pixels go to that form.
    QUIB_AVX2 static void OverOpaqueRows(uint32_t* theDest, size_t theDestPitch, const uint32_t* theSrc,
                                         size_t theSrcPitch, int32_t theWidth, int32_t theHeight)
    {
        if (theWidth < 8) {
            Sse2Rows::OverOpaqueRows(theDest, theDestPitch, theSrc, theSrcPitch, theWidth, theHeight);
            return;
        }
        // testc: every alpha bit set (all opaque); testz: none set (all clear).
        const __m256i anAlpha = Set(0xFF000000u);
        const int32_t aLast = theWidth - 8;
        for (int32_t j = 0; j < theHeight; ++j) {
            uint32_t* d = theDest + size_t(j) * theDestPitch;
            const uint32_t* s = theSrc + size_t(j) * theSrcPitch;
            __m256i anEnd = Load(s + aLast);
            const bool anEndClear = _mm256_testz_si256(anEnd, anAlpha) != 0;
            if (!anEndClear && _mm256_testc_si256(anEnd, anAlpha) == 0)
                anEnd = Over8(Load(d + aLast), anEnd);
            for (int32_t i = 0; i < aLast; i += 8) {
                const __m256i v = Load(s + i);
                if (_mm256_testc_si256(v, anAlpha))
                    Store(d + i, v);
                else if (!_mm256_testz_si256(v, anAlpha))
                    Store(d + i, Over8(Load(d + i), v));
            }
            if (!anEndClear)
                Store(d + aLast, anEnd);
        }
        _mm256_zeroupper();
    }
    QUIB_AVX2 static void Blend(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
    {
        int32_t i = Head(theDest, theCount);
        Sse2Rows::Blend(theDest, theSrc, i);
        for (; i + 8 <= theCount; i += 8)
            Store(theDest + i, Blend8(Load(theDest + i), Load(theSrc + i)));
        _mm256_zeroupper();
        Sse2Rows::Blend(theDest + i, theSrc + i, theCount - i);
    }
    QUIB_AVX2 static void Untinted(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount)
    {
        int32_t i = Head(theDest, theCount);
        Sse2Rows::Untinted(theDest, theSrc, i);
        for (; i + 8 <= theCount; i += 8) {
            const __m256i d = Load(theDest + i);
            if (AllOpaque(d))
                Store(theDest + i, Blend8(d, Load(theSrc + i)));
            else
                Sse2Rows::Untinted(theDest + i, theSrc + i, 8);
        }
        _mm256_zeroupper();
        Sse2Rows::Untinted(theDest + i, theSrc + i, theCount - i);
    }
    QUIB_AVX2 static void Tinted(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount,
                                 const Blend::Tint& theTint)
    {
        const __m256i tA = _mm256_set1_epi16(int16_t(theTint.mAlpha));
        const __m256i t8rb = Set((theTint.mRed << 24) | (theTint.mBlue << 8));
        const __m256i t8ga = Set(theTint.mGreen << 8);
        int32_t i = Head(theDest, theCount);
        Sse2Rows::Tinted(theDest, theSrc, i, theTint);
        for (; i + 8 <= theCount; i += 8) {
            const __m256i d = Load(theDest + i);
            if (AllOpaque(d))
                Store(theDest + i, Tinted8(d, Load(theSrc + i), tA, t8rb, t8ga));
            else
                Sse2Rows::Tinted(theDest + i, theSrc + i, 8, theTint);
        }
        _mm256_zeroupper();
        Sse2Rows::Tinted(theDest + i, theSrc + i, theCount - i, theTint);
    }
    template <bool kTinted, bool kTranslucent>
    QUIB_AVX2 static void Add(uint32_t* theDest, const uint32_t* theSrc, int32_t theCount, const AddTint& theTint,
                              const uint8_t* T)
    {
        const __m256i trb = Set((theTint.mRed << 16) | theTint.mBlue), tga = Set(theTint.mGreen);
        // A short row (a tile's) is not worth aligning: its stores are few, and its head and
        // tail would go a pixel at a time.
        int32_t i = theCount < 32 ? 0 : Head(theDest, theCount);
        Sse2Rows::Add<kTinted, kTranslucent>(theDest, theSrc, i, theTint, T);
        // Four vectors a step, every load before the stores, so the loads wait on memory together.
        for (; i + 32 <= theCount; i += 32) {
            uint32_t* p = theDest + i;
            const uint32_t* q = theSrc + i;
            const __m256i d0 = Load(p), d1 = Load(p + 8), d2 = Load(p + 16), d3 = Load(p + 24);
            const __m256i s0 = Load(q), s1 = Load(q + 8), s2 = Load(q + 16), s3 = Load(q + 24);
            Store(p, _mm256_adds_epu8(d0, AddTerm8<kTinted, kTranslucent>(s0, trb, tga)));
            Store(p + 8, _mm256_adds_epu8(d1, AddTerm8<kTinted, kTranslucent>(s1, trb, tga)));
            Store(p + 16, _mm256_adds_epu8(d2, AddTerm8<kTinted, kTranslucent>(s2, trb, tga)));
            Store(p + 24, _mm256_adds_epu8(d3, AddTerm8<kTinted, kTranslucent>(s3, trb, tga)));
        }
        for (; i + 8 <= theCount; i += 8)
            Store(theDest + i,
                  _mm256_adds_epu8(Load(theDest + i), AddTerm8<kTinted, kTranslucent>(Load(theSrc + i), trb, tga)));
        if (i < theCount) {
            // The last pixels through a mask: the lanes past the row are neither read nor written.
            const __m256i aMask = TailMask(theCount - i);
            const __m256i d = MaskedLoad(theDest + i, aMask), s = MaskedLoad(theSrc + i, aMask);
            MaskedStore(theDest + i, aMask, _mm256_adds_epu8(d, AddTerm8<kTinted, kTranslucent>(s, trb, tga)));
        }
        _mm256_zeroupper();
    }
    // Short rows of 8 pixels or more added as the short rows over opaque destinations are drawn
    // (OverOpaqueRows): all of them in one call, each in whole vectors from its start, the last
    // one ending at the row's end and worked out first, so where it overlaps the one before it
    // stores what that one stored; no masked tail.
    static constexpr bool kHasAddRows = true;
    template <bool kTinted, bool kTranslucent>
    QUIB_AVX2 static void AddRows(uint32_t* theDest, size_t theDestPitch, const uint32_t* theSrc, size_t theSrcPitch,
                                  int32_t theWidth, int32_t theHeight, const AddTint& theTint, const uint8_t*)
    {
        const __m256i trb = Set((theTint.mRed << 16) | theTint.mBlue), tga = Set(theTint.mGreen);
        const int32_t aLast = theWidth - 8;
        for (int32_t j = 0; j < theHeight; ++j) {
            uint32_t* d = theDest + size_t(j) * theDestPitch;
            const uint32_t* s = theSrc + size_t(j) * theSrcPitch;
            const __m256i anEnd =
                _mm256_adds_epu8(Load(d + aLast), AddTerm8<kTinted, kTranslucent>(Load(s + aLast), trb, tga));
            for (int32_t i = 0; i < aLast; i += 8)
                Store(d + i, _mm256_adds_epu8(Load(d + i), AddTerm8<kTinted, kTranslucent>(Load(s + i), trb, tga)));
            Store(d + aLast, anEnd);
        }
        _mm256_zeroupper();
    }
    QUIB_AVX2 static void Fill(uint32_t* theDest, uint32_t theColor, int32_t theCount)
    {
        if (StringFill(theDest, theColor, theCount))
            return;
        const __m256i c = Set(theColor);
        int32_t i = Head(theDest, theCount);
        ScalarRows::Fill(theDest, theColor, i);
        for (; i + 32 <= theCount; i += 32) { // two whole cache lines a step
            Store(theDest + i, c);
            Store(theDest + i + 8, c);
            Store(theDest + i + 16, c);
            Store(theDest + i + 24, c);
        }
        for (; i + 8 <= theCount; i += 8)
            Store(theDest + i, c);
        ScalarRows::Fill(theDest + i, theColor, theCount - i);
    }
    QUIB_AVX2 static void FillBlend(uint32_t* theDest, uint32_t theColor, int32_t theCount)
    {
        const __m256i s = Set(theColor);
        const __m256i a = _mm256_set1_epi16(int16_t(theColor >> 24));
        const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(256), a);
        const __m256i aLow = Set(0x00FF00FFu);
        const __m256i Yrb = _mm256_mullo_epi16(_mm256_and_si256(s, aLow), a);
        const __m256i Yga = _mm256_mullo_epi16(_mm256_srli_epi16(s, 8), a);
        int32_t i = Head(theDest, theCount);
        Sse2Rows::FillBlend(theDest, theColor, i);
        for (; i + 8 <= theCount; i += 8) {
            const __m256i d = Load(theDest + i);
            if (AllOpaque(d))
                Store(theDest + i, Join(_mm256_mullo_epi16(_mm256_and_si256(d, aLow), ia), Yrb,
                                        _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), ia), Yga));
            else
                Sse2Rows::FillBlend(theDest + i, theColor, 8);
        }
        _mm256_zeroupper();
        Sse2Rows::FillBlend(theDest + i, theColor, theCount - i);
    }
    QUIB_AVX2 static void FillAdd(uint32_t* theDest, uint32_t theColor, int32_t theCount, const uint8_t* T)
    {
        const __m256i c = Set(theColor & 0x00FFFFFFu);
        int32_t i = Head(theDest, theCount);
        Sse2Rows::FillAdd(theDest, theColor, i, T);
        for (; i + 32 <= theCount; i += 32) { // as Add: the loads of four vectors before their stores
            uint32_t* p = theDest + i;
            const __m256i d0 = Load(p), d1 = Load(p + 8), d2 = Load(p + 16), d3 = Load(p + 24);
            Store(p, _mm256_adds_epu8(d0, c));
            Store(p + 8, _mm256_adds_epu8(d1, c));
            Store(p + 16, _mm256_adds_epu8(d2, c));
            Store(p + 24, _mm256_adds_epu8(d3, c));
        }
        for (; i + 8 <= theCount; i += 8)
            Store(theDest + i, _mm256_adds_epu8(Load(theDest + i), c));
        _mm256_zeroupper();
        Sse2Rows::FillAdd(theDest + i, theColor, theCount - i, T);
    }
};
#undef QUIB_AVX2
#endif

// Calls theBody with the row loops of the widest form allowed now (read once per operation).
template <typename Body>
void WithRows(Body&& theBody)
{
    switch (Blend::GetSimdLevel()) {
#if TESSELON_HAVE_AVX2
    case Blend::SimdLevel::Avx2:
        theBody(Avx2Rows{});
        return;
#endif
#if defined(__SSE2__)
    case Blend::SimdLevel::Sse2:
        theBody(Sse2Rows{});
        return;
#endif
    default:
        theBody(ScalarRows{});
        return;
    }
}

// Rows that lie end to end in both images (the area spans both whole widths) walked as one long
// row, so a full-picture blit pays the per-row start and tail once. The pixels are the same.
BltArea Joined(const BltArea& theArea, const MemoryImage& theSource)
{
    const int64_t aCount = int64_t(theArea.mWidth) * theArea.mHeight;
    if (theArea.mHeight <= 1 || size_t(theArea.mWidth) != theArea.mDestPitch || theArea.mWidth != theSource.mWidth ||
        aCount > std::numeric_limits<int32_t>::max())
        return theArea;
    BltArea anArea = theArea;
    anArea.mWidth = int32_t(aCount);
    anArea.mHeight = 1;
    return anArea;
}

// True when every pixel of theImage is opaque by its flags, and the flags were worked out from
// the pixels as they now stand (not forced, not waiting for a recount after a change).
bool KnownOpaque(const MemoryImage& theImage)
{
    return !theImage.mFlagsForced && !theImage.mFlagsDirty && !theImage.mHasTransparentPixels &&
           !theImage.mHasTranslucentPixels;
}

// An opaque ARGB source onto an opaque destination: what the run walk below draws for it is the
// source's pixels as they stand, so its rows are copied (as one when they lie end to end).
void CopyRows(MemoryImage& theSource, const BltArea& theArea)
{
    const BltArea anArea = Joined(theArea, theSource);
    for (int32_t j = 0; j < anArea.mHeight; ++j)
        Blend::CopyWords(anArea.mDest + size_t(j) * anArea.mDestPitch,
                         theSource.mBits + size_t(anArea.mSrcY + j) * size_t(theSource.mWidth) + anArea.mSrcX,
                         size_t(anArea.mWidth));
}

// Rows narrower than this go onto opaque destinations a vector at a time from their start, each
// vector sorted by its alphas: tiles, icons and cursors, whose rows are a few vectors long. On
// the game's pictures up to this width that measured faster than the run walk's vector form, whose
// start (aligning the destination) and tail (a pixel at a time) a short row pays for in full.
// Additive rows this short go a vector at a time as well, without their masked tail.
constexpr int32_t kShortRow = 128;

// Path A: an opaque destination, untinted. Walks the source's alpha runs: opaque runs are copied,
// transparent ones skipped, translucent ones blended with weights a / 256 - a. An ARGB row from
// another image, 16 pixels wide or more, takes the vector form of the same (OverOpaque) instead,
// which takes runs shorter than a vector together; rows narrower than kShortRow (and 4 pixels or
// more) take the short rows' vector form (OverOpaqueRows), which needs no run table. theSelf: the
// source is the destination, whose areas may overlap, which only the run walk's copies allow for.
template <typename Row, typename Rows>
void BltOpaqueDest(MemoryImage& theSource, const BltArea& theArea, bool theSelf)
{
    const BltArea anArea = Joined(theArea, theSource);
    if constexpr (Row::kContiguous && Rows::kHasOverOpaque) {
        if (!theSelf && anArea.mWidth >= 4 && anArea.mWidth < kShortRow) {
            Rows::OverOpaqueRows(anArea.mDest, anArea.mDestPitch,
                                 theSource.mBits + size_t(anArea.mSrcY) * size_t(theSource.mWidth) + anArea.mSrcX,
                                 size_t(theSource.mWidth), anArea.mWidth, anArea.mHeight);
            return;
        }
    }
    const uint8_t* aRunTable = theSource.GetAlphaRunLengths();
    for (int32_t j = 0; j < anArea.mHeight; ++j) {
        uint32_t* aDest = anArea.mDest + size_t(j) * anArea.mDestPitch;
        const int32_t sy = anArea.mSrcY + j;
        const Row aRow = SourceRow<Row>(theSource, sy, anArea.mSrcX);
        const uint8_t* aRuns = aRunTable + size_t(sy) * size_t(theSource.mWidth) + anArea.mSrcX;
        if constexpr (Row::kContiguous && Rows::kHasOverOpaque) {
            // A row narrower than two vectors has too few steps to repay the vector form's start.
            if (!theSelf && anArea.mWidth >= 16) {
                Rows::OverOpaque(aDest, aRow.mPixels, aRuns, anArea.mWidth);
                continue;
            }
        }
        int32_t i = 0;
        while (i < anArea.mWidth) {
            const int32_t aRun = std::min<int32_t>(aRuns[i], anArea.mWidth - i);
            const uint32_t a = aRow[i] >> 24;
            if (a == 255) {
                if constexpr (Row::kContiguous) {
                    std::copy_n(aRow.mPixels + i, aRun, aDest + i);
                } else {
                    for (int32_t k = i; k < i + aRun; ++k)
                        aDest[k] = aRow[k];
                }
            } else if (a != 0) {
                if constexpr (Row::kContiguous)
                    Rows::Blend(aDest + i, aRow.mPixels + i, aRun);
                else
                    BlendPixels(aDest + i, PaletteRow{aRow.mIndices + i, aRow.mTable}, aRun);
            }
            i += aRun;
        }
    }
}

// A palette row's pixels as ARGB words, a stretch at a time, for the vector forms of the rows:
// each pixel's result depends on it alone, so the stretches draw what the whole row draws.
template <typename Body>
void InStretches(const PaletteRow& theRow, int32_t theWidth, Body&& theBody)
{
    constexpr int32_t kStretch = 256;
    uint32_t aPixels[kStretch];
    for (int32_t i = 0; i < theWidth; i += kStretch) {
        const int32_t n = std::min(kStretch, theWidth - i);
        for (int32_t k = 0; k < n; ++k)
            aPixels[k] = theRow[i + k];
        theBody(i, aPixels, n);
    }
}

// Path B: untinted, any destination: each pixel of alpha above 0 blended by the standard blend.
template <typename Row, typename Rows>
void BltUntinted(MemoryImage& theSource, const BltArea& theArea)
{
    const BltArea anArea = Joined(theArea, theSource);
    for (int32_t j = 0; j < anArea.mHeight; ++j) {
        uint32_t* aDest = anArea.mDest + size_t(j) * anArea.mDestPitch;
        const Row aRow = SourceRow<Row>(theSource, anArea.mSrcY + j, anArea.mSrcX);
        if constexpr (Row::kContiguous)
            Rows::Untinted(aDest, aRow.mPixels, anArea.mWidth);
        else if constexpr (Rows::kVector)
            InStretches(aRow, anArea.mWidth, [&](int32_t i, const uint32_t* thePixels, int32_t n) {
                Rows::Untinted(aDest + i, thePixels, n);
            });
        else
            UntintedPixels(aDest, aRow, anArea.mWidth);
    }
}

// Path C: tinted: alpha scaled by the tint's alpha / 255, channels by tint / 256.
template <typename Row, typename Rows>
void BltTinted(MemoryImage& theSource, const BltArea& theArea, const Blend::Tint& theTint)
{
    const BltArea anArea = Joined(theArea, theSource);
    for (int32_t j = 0; j < anArea.mHeight; ++j) {
        uint32_t* aDest = anArea.mDest + size_t(j) * anArea.mDestPitch;
        const Row aRow = SourceRow<Row>(theSource, anArea.mSrcY + j, anArea.mSrcX);
        if constexpr (Row::kContiguous)
            Rows::Tinted(aDest, aRow.mPixels, anArea.mWidth, theTint);
        else if constexpr (Rows::kVector)
            InStretches(aRow, anArea.mWidth, [&](int32_t i, const uint32_t* thePixels, int32_t n) {
                Rows::Tinted(aDest + i, thePixels, n, theTint);
            });
        else
            TintedPixels(aDest, aRow, anArea.mWidth, theTint);
    }
}

// theSelf: the source is the destination (whose areas may overlap: rows go one by one, front to
// back).
template <typename Row, typename Rows, bool kTinted, bool kTranslucent>
void BltAdd(MemoryImage& theSource, const BltArea& theArea, const uint8_t* T, const AddTint& theTint, bool theSelf)
{
    const BltArea anArea = Joined(theArea, theSource);
    if constexpr (Row::kContiguous && Rows::kHasAddRows) {
        if (!theSelf && anArea.mWidth >= 8 && anArea.mWidth < kShortRow) {
            Rows::template AddRows<kTinted, kTranslucent>(
                anArea.mDest, anArea.mDestPitch,
                theSource.mBits + size_t(anArea.mSrcY) * size_t(theSource.mWidth) + anArea.mSrcX,
                size_t(theSource.mWidth), anArea.mWidth, anArea.mHeight, theTint, T);
            return;
        }
    }
    for (int32_t j = 0; j < anArea.mHeight; ++j) {
        uint32_t* aDest = anArea.mDest + size_t(j) * anArea.mDestPitch;
        const Row aRow = SourceRow<Row>(theSource, anArea.mSrcY + j, anArea.mSrcX);
        if constexpr (Row::kContiguous)
            Rows::template Add<kTinted, kTranslucent>(aDest, aRow.mPixels, anArea.mWidth, theTint, T);
        else
            AddPixels<kTinted, kTranslucent>(aDest, aRow, anArea.mWidth, theTint, T);
    }
}

template <typename Row, typename Rows>
void BltAddByCase(MemoryImage& theSource, const BltArea& theArea, const uint8_t* T, const Blend::Tint& theTint,
                  bool theTranslucent, bool theSelf)
{
    const AddTint aTint{theTint.ScaledRed(), theTint.ScaledGreen(), theTint.ScaledBlue()};
    if (theTint.mIsWhite)
        theTranslucent ? BltAdd<Row, Rows, false, true>(theSource, theArea, T, aTint, theSelf)
                       : BltAdd<Row, Rows, false, false>(theSource, theArea, T, aTint, theSelf);
    else
        theTranslucent ? BltAdd<Row, Rows, true, true>(theSource, theArea, T, aTint, theSelf)
                       : BltAdd<Row, Rows, true, false>(theSource, theArea, T, aTint, theSelf);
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
    // A colour of alpha 0 blends nothing in the normal mode, but still adds in the additive one.
    if (aBits != nullptr && aRect.mWidth > 0 && aRect.mHeight > 0 && (anAlpha != 0 || theDrawMode == DRAW_ADDITIVE)) {
        const uint8_t* aTable = Blend::AdditiveClampTable(*this);
        // Whole-width rows lie end to end and are filled as one.
        const bool aJoined =
            aRect.mWidth == mWidth && int64_t(mWidth) * aRect.mHeight <= std::numeric_limits<int32_t>::max();
        const int32_t aCount = aJoined ? mWidth * aRect.mHeight : aRect.mWidth;
        const int32_t aRows = aJoined ? 1 : aRect.mHeight;
        WithRows([&](auto theRows) {
            using Rows = decltype(theRows);
            for (int32_t y = aRect.mY; y < aRect.mY + aRows; ++y) {
                uint32_t* aRow = aBits + size_t(y) * size_t(mWidth) + aRect.mX;
                if (theDrawMode == DRAW_ADDITIVE)
                    Rows::FillAdd(aRow, aColor, aCount, aTable);
                else if (anAlpha == 255)
                    Rows::Fill(aRow, aColor, aCount);
                else
                    Rows::FillBlend(aRow, aColor, aCount);
            }
        });
    }
    NotifyBitsChanged();
    // An opaque fill of the whole image leaves it wholly opaque: later blits onto it can take
    // their opaque-destination forms without a pass over its pixels to find that out.
    if (aBits != nullptr && theDrawMode == DRAW_NORMAL && anAlpha == 255 && aRect.mX == 0 && aRect.mY == 0 &&
        aRect.mWidth == mWidth && aRect.mHeight == mHeight)
        SetKnownTransparencyFlags(false, false);
}

void MemoryImage::BltNormal(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint)
{
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr)
        return;
    const Blend::Tint aTint(theTint);
    // Path A is chosen by the destination's flags as they stand (they are not recomputed here).
    const bool anOpaqueDest = !mHasTranslucentPixels && !mHasTransparentPixels && aTint.mIsWhite;
    if (anOpaqueDest)
        aSource->UpdateTransparencyFlags();
    // A wholly opaque ARGB source (another image: a copy within one image could overlap) is a
    // row copy, with no run table to build or walk; PrepareBlt makes sure of its pixels.
    const bool aCopy = anOpaqueDest && aSource != this && aSource->mColorTable == nullptr && KnownOpaque(*aSource);
    BltArea anArea;
    bool aPalette;
    if (PrepareBlt(*this, *aSource, theX, theY, theSrcRect, &anArea, &aPalette)) {
        WithRows([&](auto theRows) {
            using Rows = decltype(theRows);
            if (aCopy)
                CopyRows(*aSource, anArea);
            else if (anOpaqueDest)
                aPalette ? BltOpaqueDest<PaletteRow, Rows>(*aSource, anArea, aSource == this)
                         : BltOpaqueDest<ArgbRow, Rows>(*aSource, anArea, aSource == this);
            else if (aTint.mIsWhite)
                aPalette ? BltUntinted<PaletteRow, Rows>(*aSource, anArea)
                         : BltUntinted<ArgbRow, Rows>(*aSource, anArea);
            else
                aPalette ? BltTinted<PaletteRow, Rows>(*aSource, anArea, aTint)
                         : BltTinted<ArgbRow, Rows>(*aSource, anArea, aTint);
        });
    }
    NotifyBitsChanged();
}

void MemoryImage::BltAdditive(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint)
{
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr)
        return;
    const Blend::Tint aTint(theTint);
    // A tint whose alpha scales each channel to 1 or less adds nothing: a channel's term is
    // floor(s x t / 256) with s at most 255.
    if (!aTint.mIsWhite && aTint.ScaledRed() <= 1 && aTint.ScaledGreen() <= 1 && aTint.ScaledBlue() <= 1)
        return;
    // The source's translucency flag as it stands picks the formula.
    const bool aTranslucent = aSource->mHasTranslucentPixels;
    const uint8_t* T = Blend::AdditiveClampTable(*this);
    BltArea anArea;
    bool aPalette;
    if (PrepareBlt(*this, *aSource, theX, theY, theSrcRect, &anArea, &aPalette)) {
        if (aPalette)
            BltAddByCase<PaletteRow, ScalarRows>(*aSource, anArea, T, aTint, aTranslucent, aSource == this);
        else
            WithRows([&](auto theRows) {
                BltAddByCase<ArgbRow, decltype(theRows)>(*aSource, anArea, T, aTint, aTranslucent, aSource == this);
            });
    }
    NotifyBitsChanged();
}

namespace Blend {

void CopyWords(uint32_t* theDest, const uint32_t* theSource, size_t theCount)
{
    if (!StringMove(theDest, theSource, theCount) && theCount > 0)
        std::memcpy(theDest, theSource, theCount * sizeof(uint32_t));
}

void FillWords(uint32_t* theDest, uint32_t theValue, int32_t theCount)
{
    WithRows([&](auto theRows) { decltype(theRows)::Fill(theDest, theValue, theCount); });
}

} // namespace Blend

} // namespace Quib
