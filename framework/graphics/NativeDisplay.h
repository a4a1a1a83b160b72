// The screen's pixel format, as the display publishes it to every routine that writes surface
// pixels or builds the premultiplied native cache of an image.
#pragma once

#include <cstdint>

namespace Quib {

// Until a display fills it in, the format is 32-bit ARGB (8-8-8 at shifts 16, 8, 0), so memory
// images can build their native caches before (or without) a screen.
class NativeDisplay {
public:
    int32_t mRGBBits = 32;        // bits per pixel: 16 or 32
    uint32_t mRedMask = 0xFF0000; // channel masks within a pixel
    uint32_t mGreenMask = 0xFF00;
    uint32_t mBlueMask = 0xFF;
    int32_t mRedBits = 8; // width of each channel in bits
    int32_t mGreenBits = 8;
    int32_t mBlueBits = 8;
    int32_t mRedShift = 16; // position of each mask's lowest set bit
    int32_t mGreenShift = 8;
    int32_t mBlueShift = 0;

    NativeDisplay() = default;
    virtual ~NativeDisplay() = default;
};

} // namespace Quib
