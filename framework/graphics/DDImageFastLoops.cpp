// The surface rows for 8-8-8, 5-6-5 and 5-5-5: the rows of DDImageFastRows.inc over SSE2 (four
// 32-bit or eight 16-bit pixels at a time) and AVX2 (twice as many), the widest the memory loops'
// level allows.
#include "framework/graphics/DDImageFastLoops.h"

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
// Set to 1 or 0 in either case, so the tests below read its value with #if and not #ifdef. Without
// __SSE2__ LayoutOf answers None for any format and the row functions at the end have empty
// bodies.
#define TESSELON_FAST_SURFACE 1
#else
#define TESSELON_FAST_SURFACE 0
#endif
#if TESSELON_FAST_SURFACE && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// AVX2 rows are built even when the compiler's base target is plain SSE2, because the target
// attribute switches instruction sets per function. That attribute needs GCC or Clang; whether
// these rows run is decided at run time by UseAvx2.
#define TESSELON_FAST_SURFACE_AVX2 1
#else
#define TESSELON_FAST_SURFACE_AVX2 0
#endif

#include "framework/graphics/BlendHelpers.h"

namespace Quib {
namespace FastSurface {

namespace {

// Probes the tables for the shape of a saturating add: sums 0..n map to themselves, sums n..2n to
// n. For 5 bits n is 31, so the table needs 63 entries with 0 at index 0 and 31 at both 31 and 62.
// Only these three entries are read. The null and size tests stand first because the later ones
// index up to 2n.
bool HasStandardTables(const SurfaceFormat& f)
{
    for (int c = 0; c < 3; ++c) {
        const int32_t n = (1 << f.mBits[c]) - 1;
        if (f.mTable[c] == nullptr || f.mTableSize[c] != size_t(2 * n + 1) || f.mTable[c][0] != 0 ||
            f.mTable[c][n] != n || f.mTable[c][2 * n] != n)
            return false;
    }
    return true;
}

// True when depth, masks, shifts and bit counts all match exactly. The tables are looked at last,
// once the bit counts are known to be those of the layout, so the shift and the indexes in
// HasStandardTables stay in range.
bool Is(const SurfaceFormat& f, int32_t theDepth, const uint32_t theMasks[3], const int32_t theShifts[3],
        const int32_t theBits[3])
{
    if (f.mDepth != theDepth)
        return false;
    for (int c = 0; c < 3; ++c)
        if (f.mMask[c] != theMasks[c] || f.mShift[c] != theShifts[c] || f.mBits[c] != theBits[c])
            return false;
    return HasStandardTables(f);
}

} // namespace

// Recognises a surface format by comparing it with three fixed layouts. The row functions below
// treat whatever is neither X8888 nor R565 as 5-5-5 pixels, so a None from here must not be handed
// to them.
Layout LayoutOf(const SurfaceFormat& f)
{
#if TESSELON_FAST_SURFACE
    if (Blend::GetSimdLevel() == Blend::SimdLevel::Scalar || !f.IsDrawable())
        return Layout::None;
    // The arrays run red, green, blue, and a mask is its bit count shifted into place: 5-6-5 green
    // is 63 << 5 = 0x7E0, 5-5-5 red is 31 << 10 = 0x7C00. A surface with red and blue swapped
    // matches none of them.
    static const uint32_t kMasks8888[3] = {0xFF0000, 0xFF00, 0xFF};
    static const int32_t kShifts8888[3] = {16, 8, 0}, kBits8888[3] = {8, 8, 8};
    static const uint32_t kMasks565[3] = {0xF800, 0x7E0, 0x1F};
    static const int32_t kShifts565[3] = {11, 5, 0}, kBits565[3] = {5, 6, 5};
    static const uint32_t kMasks555[3] = {0x7C00, 0x3E0, 0x1F};
    static const int32_t kShifts555[3] = {10, 5, 0}, kBits555[3] = {5, 5, 5};
    if (Is(f, 32, kMasks8888, kShifts8888, kBits8888))
        return Layout::X8888;
    if (Is(f, 16, kMasks565, kShifts565, kBits565))
        return Layout::R565;
    if (Is(f, 16, kMasks555, kShifts555, kBits555))
        return Layout::R555;
#else
    (void)f;
#endif
    return Layout::None;
}

#if TESSELON_FAST_SURFACE

namespace Sse2 {
#define FAST_TARGET
// The row code is included once per instruction set, inside its own namespace, and takes its
// vector type and helpers from there. Flatten inlines the helpers into the row, so that the
// one-line wrappers cost no calls inside the loops.
#define FAST_ROW __attribute__((flatten))
using V = __m128i;
// Counts 32-bit pixels per vector; a vector of 16-bit pixels holds twice as many.
constexpr int32_t kWords = 4;
// One line each: the same names over the vector type of this instruction set.
// clang-format off
inline V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
// Unaligned, like Load: a clipped row can begin at any pixel, and an aligned store would fault off
// a 16-byte boundary.
inline void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline V Zero() { return _mm_setzero_si128(); }
inline V Set32(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
inline V Set16(uint16_t v) { return _mm_set1_epi16(short(v)); }
inline V And(V a, V b) { return _mm_and_si128(a, b); }
inline V Or(V a, V b) { return _mm_or_si128(a, b); }
// Bitwise choice: a where the mask has ones, b where it has zeros. The AVX2 form looks only at the
// top bit of each mask byte, so the two agree only for masks whose bytes are 0x00 or 0xFF, such as
// Eq16 and Eq32 give.
inline V Select(V m, V a, V b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
inline V Add16(V a, V b) { return _mm_add_epi16(a, b); }
inline V Add32(V a, V b) { return _mm_add_epi32(a, b); }
inline V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
inline V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
// Keeps the low 16 bits of the product. That is enough for two 8-bit factors, since 255 * 255 =
// 65025 still fits when the lane is read as unsigned.
inline V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
// Stops at 255 per byte and carries nothing into the neighbouring channel: 200 + 100 gives 255.
inline V AddsU8(V a, V b) { return _mm_adds_epu8(a, b); }
inline V AddsU16(V a, V b) { return _mm_adds_epu16(a, b); }
// The comparison is signed, so a lane of 0x8000 or more counts as negative and would win as the
// smaller one. Operands have to stay below that.
inline V Min16(V a, V b) { return _mm_min_epi16(a, b); }
inline V MinU8(V a, V b) { return _mm_min_epu8(a, b); }
inline V Eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
inline V Eq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
// Widens the low eight bytes to 16-bit lanes by pairing them with zeros. A pixel 0xAARRGGBB
// becomes the lanes B, G, R, A, the order ChannelLanes follows.
inline V Lo8(V a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
inline V Hi8(V a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
// Undoes Lo8 and Hi8. Lanes are read as signed and clamped to 0..255, so one that has reached
// 0x8000 would come out as 0.
inline V PackU16(V a, V b) { return _mm_packus_epi16(a, b); }
// Doubles the two low words to w0, w0, w1, w1, which lines a per-pixel word up with the four
// channel lanes Lo8 makes of that pixel. All four lanes get the same value only if both halves of
// the word hold it.
inline V SpreadLo(V a) { return _mm_unpacklo_epi32(a, a); }
inline V SpreadHi(V a) { return _mm_unpackhi_epi32(a, a); }
template <int k> inline V Srl16(V a) { return _mm_srli_epi16(a, k); }
template <int k> inline V Sll16(V a) { return _mm_slli_epi16(a, k); }
template <int k> inline V Srl32(V a) { return _mm_srli_epi32(a, k); }
template <int k> inline V Sll32(V a) { return _mm_slli_epi32(a, k); }
// clang-format on
inline V ChannelLanes(uint32_t r, uint32_t g, uint32_t b)
{
    // The first argument lands in the lowest lane, hence blue first. The fourth lane is 0, so a
    // product with this vector clears the top byte's lane.
    return _mm_setr_epi16(short(b), short(g), short(r), 0, short(b), short(g), short(r), 0);
}
// The low 16 bits of two vectors of 32-bit words, in order (sign-extended first, so that the
// signed pack keeps them whole).
inline V PackColours(V a, V b)
{
    // For 0xF81F the two shifts give -2017, which the signed pack keeps as the bits 0xF81F. Packed
    // directly, 63519 would be clamped to 0x7FFF.
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}
// The top bytes of two vectors as 16-bit lanes, one per 16-bit pixel. After the shift they are at
// most 255, so the signed pack cannot clamp them.
inline V PackAlphas(V a, V b)
{
    return _mm_packs_epi32(_mm_srli_epi32(a, 24), _mm_srli_epi32(b, 24));
}
#include "framework/graphics/DDImageFastRows.inc"
#undef FAST_TARGET
#undef FAST_ROW
} // namespace Sse2

#if TESSELON_FAST_SURFACE_AVX2
namespace Avx2 {
// The helpers carry the same target as the rows, since the compiler refuses to inline AVX2
// intrinsics into a function built for a lesser target. Code marked this way may run only after
// UseAvx2 has said yes.
#define FAST_TARGET __attribute__((target("avx2")))
#define FAST_ROW __attribute__((target("avx2"), flatten))
using V = __m256i;
constexpr int32_t kWords = 8;
// One line each: the same names over the vector type of this instruction set.
// clang-format off
FAST_TARGET inline V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
FAST_TARGET inline void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
FAST_TARGET inline V Zero() { return _mm256_setzero_si256(); }
FAST_TARGET inline V Set32(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }
FAST_TARGET inline V Set16(uint16_t v) { return _mm256_set1_epi16(short(v)); }
FAST_TARGET inline V And(V a, V b) { return _mm256_and_si256(a, b); }
FAST_TARGET inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
// Bytes are picked by the top bit of the mask byte, so only full-byte masks give the result of the
// SSE2 form.
FAST_TARGET inline V Select(V m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
FAST_TARGET inline V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
FAST_TARGET inline V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
FAST_TARGET inline V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
FAST_TARGET inline V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
FAST_TARGET inline V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
FAST_TARGET inline V AddsU8(V a, V b) { return _mm256_adds_epu8(a, b); }
FAST_TARGET inline V AddsU16(V a, V b) { return _mm256_adds_epu16(a, b); }
FAST_TARGET inline V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
FAST_TARGET inline V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
FAST_TARGET inline V Eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
FAST_TARGET inline V Eq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
// Unpacking works within each 128-bit half: this yields pixels 0, 1, 4, 5 and Hi8 yields 2, 3, 6,
// 7. PackU16 works by halves too, so the pair comes back in order without a permute.
FAST_TARGET inline V Lo8(V a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
FAST_TARGET inline V Hi8(V a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
FAST_TARGET inline V PackU16(V a, V b) { return _mm256_packus_epi16(a, b); }
// Gives w0, w0, w1, w1, w4, w4, w5, w5, the same split by halves as Lo8, so words and channel
// lanes still belong to the same pixels.
FAST_TARGET inline V SpreadLo(V a) { return _mm256_unpacklo_epi32(a, a); }
FAST_TARGET inline V SpreadHi(V a) { return _mm256_unpackhi_epi32(a, a); }
template <int k> FAST_TARGET inline V Srl16(V a) { return _mm256_srli_epi16(a, k); }
template <int k> FAST_TARGET inline V Sll16(V a) { return _mm256_slli_epi16(a, k); }
template <int k> FAST_TARGET inline V Srl32(V a) { return _mm256_srli_epi32(a, k); }
template <int k> FAST_TARGET inline V Sll32(V a) { return _mm256_slli_epi32(a, k); }
// clang-format on
FAST_TARGET inline V ChannelLanes(uint32_t r, uint32_t g, uint32_t b)
{
    return _mm256_setr_epi16(short(b), short(g), short(r), 0, short(b), short(g), short(r), 0, short(b), short(g),
                             short(r), 0, short(b), short(g), short(r), 0);
}
// The low halves are cut out first, so that the unsigned pack keeps them whole; the packs work
// within each 128-bit half: the quarters are put back in order after them.
FAST_TARGET inline V PackColours(V a, V b)
{
    const __m256i aLow = _mm256_set1_epi32(0xFFFF);
    const V aPacked = _mm256_packus_epi32(_mm256_and_si256(a, aLow), _mm256_and_si256(b, aLow));
    // The pack leaves the quarters as a-low, b-low, a-high, b-high. 0xD8 selects quarters 0, 2, 1,
    // 3, which puts all of a before all of b; without it the middle pixels of a row would change
    // places.
    return _mm256_permute4x64_epi64(aPacked, 0xD8);
}
FAST_TARGET inline V PackAlphas(V a, V b)
{
    // Needs the same reordering as PackColours, but no masking, as the shifted values are at most
    // 255.
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(_mm256_srli_epi32(a, 24), _mm256_srli_epi32(b, 24)), 0xD8);
}
#include "framework/graphics/DDImageFastRows.inc"
#undef FAST_TARGET
#undef FAST_ROW
} // namespace Avx2
#endif

namespace {

// Asked anew for each dispatched row, so a changed level takes effect with the next one.
bool UseAvx2()
{
#if TESSELON_FAST_SURFACE_AVX2
    return Blend::GetSimdLevel() == Blend::SimdLevel::Avx2;
#else
    return false;
#endif
}

} // namespace

// Each row goes to the AVX2 form when allowed, else the SSE2 form; 16-bit rows by their layout.
#if TESSELON_FAST_SURFACE_AVX2
#define FAST_DISPATCH(theCall)                                                                                         \
    do {                                                                                                               \
        if (UseAvx2())                                                                                                 \
            Avx2::theCall;                                                                                             \
        else                                                                                                           \
            Sse2::theCall;                                                                                             \
    } while (false)
#else
// The call is pasted behind the namespace name, so it must be a plain function name with its
// arguments. Commas are fine inside the parentheses, but a template list with two arguments would
// be split by the preprocessor.
#define FAST_DISPATCH(theCall) Sse2::theCall
#endif

// n counts pixels, not bytes. The value is a finished pixel of the surface's format; for 16-bit
// layouts only its low half is used.
void FillRow(Layout theLayout, void* theDest, int32_t n, uint32_t theValue)
{
    if (theLayout == Layout::X8888)
        Blend::FillWords(static_cast<uint32_t*>(theDest), theValue, n); // the memory images' fill
    else
        FAST_DISPATCH(FillRow16(static_cast<uint16_t*>(theDest), n, uint16_t(theValue)));
}

// The template flag separates 5-6-5 (true) from 5-5-5 (false), so the layout is settled once per
// row and not per pixel.
void FillBlendRow(Layout theLayout, void* theDest, int32_t n, uint32_t a, const uint32_t thePart[3])
{
    uint16_t* aDest16 = static_cast<uint16_t*>(theDest);
    if (theLayout == Layout::X8888)
        FAST_DISPATCH(FillBlendRow32(static_cast<uint32_t*>(theDest), n, a, thePart));
    else if (theLayout == Layout::R565)
        FAST_DISPATCH(FillBlendRow16<true>(aDest16, n, a, thePart));
    else
        FAST_DISPATCH(FillBlendRow16<false>(aDest16, n, a, thePart));
}

void FillAddRow(Layout theLayout, void* theDest, int32_t n, const uint32_t theAdd[3])
{
    uint16_t* aDest16 = static_cast<uint16_t*>(theDest);
    if (theLayout == Layout::X8888)
        FAST_DISPATCH(FillAddRow32(static_cast<uint32_t*>(theDest), n, theAdd));
    else if (theLayout == Layout::R565)
        FAST_DISPATCH(FillAddRow16<true>(aDest16, n, theAdd));
    else
        FAST_DISPATCH(FillAddRow16<false>(aDest16, n, theAdd));
}

// The source has one 32-bit word per pixel in all layouts, so on 16-bit surfaces it advances twice
// as many bytes as the destination. n must not be negative: the plain copy converts it to size_t,
// where -1 becomes a huge count.
void CopyRow(Layout theLayout, void* theDest, const uint32_t* theSource, int32_t n, bool theSkipClear)
{
    if (theLayout != Layout::X8888)
        FAST_DISPATCH(CopyRow16(static_cast<uint16_t*>(theDest), theSource, n, theSkipClear));
    else if (theSkipClear)
        FAST_DISPATCH(CopyKeyedRow32(static_cast<uint32_t*>(theDest), theSource, n));
    else
        Blend::CopyWords(static_cast<uint32_t*>(theDest), theSource, size_t(n));
}

// theLayout has to be what LayoutOf returned for f, because the layout alone decides whether the
// destination is walked as 32-bit or 16-bit pixels.
void BlendRow(Layout theLayout, const SurfaceFormat& f, void* theDest, const uint32_t* theSource, int32_t n)
{
    uint16_t* aDest16 = static_cast<uint16_t*>(theDest);
    if (theLayout == Layout::X8888)
        FAST_DISPATCH(BlendRow32(f, static_cast<uint32_t*>(theDest), theSource, n));
    else if (theLayout == Layout::R565)
        FAST_DISPATCH(BlendRow16<true>(f, aDest16, theSource, n));
    else
        FAST_DISPATCH(BlendRow16<false>(f, aDest16, theSource, n));
}

void TintRow(Layout theLayout, const SurfaceFormat& f, void* theDest, const uint32_t* theSource, int32_t n,
             const Tint& t)
{
    uint16_t* aDest16 = static_cast<uint16_t*>(theDest);
    if (theLayout == Layout::X8888)
        FAST_DISPATCH(TintRow32(f, static_cast<uint32_t*>(theDest), theSource, n, t));
    else if (theLayout == Layout::R565)
        FAST_DISPATCH(TintRow16<true>(f, aDest16, theSource, n, t));
    else
        FAST_DISPATCH(TintRow16<false>(f, aDest16, theSource, n, t));
}

// The white case is a template argument for 32-bit rows and an ordinary one for 16-bit rows. The
// tint is passed on in both cases, so a caller needs a Tint object even when theWhite is set.
void AddRow(Layout theLayout, const SurfaceFormat& f, void* theDest, const uint32_t* theSource, int32_t n,
            bool theWhite, const Tint& t)
{
    uint16_t* aDest16 = static_cast<uint16_t*>(theDest);
    if (theLayout == Layout::X8888) {
        if (theWhite)
            FAST_DISPATCH(AddRow32<true>(f, static_cast<uint32_t*>(theDest), theSource, n, t));
        else
            FAST_DISPATCH(AddRow32<false>(f, static_cast<uint32_t*>(theDest), theSource, n, t));
    } else if (theLayout == Layout::R565)
        FAST_DISPATCH(AddRow16<true>(f, aDest16, theSource, n, theWhite, t));
    else
        FAST_DISPATCH(AddRow16<false>(f, aDest16, theSource, n, theWhite, t));
}

#undef FAST_DISPATCH

#else

// These keep the callers linking in builds without SSE2. They leave the destination untouched, so
// a caller has to act on the None from LayoutOf and draw the row another way.
void FillRow(Layout, void*, int32_t, uint32_t) { }
void FillBlendRow(Layout, void*, int32_t, uint32_t, const uint32_t*) { }
void FillAddRow(Layout, void*, int32_t, const uint32_t*) { }
void CopyRow(Layout, void*, const uint32_t*, int32_t, bool) { }
void BlendRow(Layout, const SurfaceFormat&, void*, const uint32_t*, int32_t) { }
void TintRow(Layout, const SurfaceFormat&, void*, const uint32_t*, int32_t, const Tint&) { }
void AddRow(Layout, const SurfaceFormat&, void*, const uint32_t*, int32_t, bool, const Tint&) { }

#endif

} // namespace FastSurface
} // namespace Quib
