// Row loops of the surface images for the layouts nearly every screen has (32-bit 8-8-8, 16-bit
// 5-6-5 and 5-5-5), several pixels at a time. They give exactly the pixels of the general loops
// of DDImageLoops.cpp, which read every layout through its masks: for these layouts each blend
// comes down to one formula per channel value. Internal to the surface images.
#pragma once

#include <cstdint>

#include "framework/graphics/DDImageLoops.h"

namespace Quib {
namespace FastSurface {

enum class Layout { None, X8888, R565, R555 };

// The layout of f when the fast rows can draw it and the processor level allows them (the
// memory loops' SIMD level: Scalar keeps the general loops, so tests can compare the two).
Layout LayoutOf(const SurfaceFormat& f);

// Each row function draws n destination pixels from theDest on (16- or 32-bit words by the
// layout); blits read n source words from theSource on (premultiplied native words, alpha in
// the top byte).

// Opaque fill with a surface value.
void FillRow(Layout theLayout, void* theDest, int32_t n, uint32_t theValue);
// Translucent fill: channel c becomes min(((d * (256 - a) + M) >> 8) + thePart[c], M).
void FillBlendRow(Layout theLayout, void* theDest, int32_t n, uint32_t a, const uint32_t thePart[3]);
// Additive fill: channel c becomes min(d + theAdd[c], M).
void FillAddRow(Layout theLayout, void* theDest, int32_t n, const uint32_t theAdd[3]);
// An opaque source: every word copied, or (theSkipClear) those of alpha 0 left out.
void CopyRow(Layout theLayout, void* theDest, const uint32_t* theSource, int32_t n, bool theSkipClear);
// Normal mode, no tint: alpha 0 kept, 255 copied, others blended by their own alpha.
void BlendRow(Layout theLayout, const SurfaceFormat& f, void* theDest, const uint32_t* theSource, int32_t n);
// Normal mode with a tint.
void TintRow(Layout theLayout, const SurfaceFormat& f, void* theDest, const uint32_t* theSource, int32_t n,
             const Tint& t);
// Additive mode, tinted or not (theWhite).
void AddRow(Layout theLayout, const SurfaceFormat& f, void* theDest, const uint32_t* theSource, int32_t n,
            bool theWhite, const Tint& t);

} // namespace FastSurface
} // namespace Quib
