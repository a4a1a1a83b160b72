// Colours and draw modes: the value types every drawing call carries.
#pragma once

#include <cstdint>

namespace Quib {

// Draw modes an image operation understands; an operation ignores a code it does not know.
// Font layers use -1 to mean "the caller's mode".
enum DrawMode : int32_t {
    DRAW_NORMAL = 0,   // alpha blending or copying
    DRAW_ADDITIVE = 1, // each colour channel added, saturating at 255
};

// A colour of four int32 channels, 0..255 by convention; nothing clamps them, so code that feeds
// channels into pixel arithmetic must clamp itself. Alpha 255 is opaque.
class Color {
public:
    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    int32_t mAlpha = 255;

    static const Color Black; // (0, 0, 0, 255)
    static const Color White; // (255, 255, 255, 255): as a tint it means "no tint"

    Color() = default;
    // From a packed 0xAARRGGBB value. An alpha of 0 is stored as 255, so 0x00RRGGBB is opaque.
    Color(int32_t thePacked);
    Color(int32_t theRed, int32_t theGreen, int32_t theBlue);
    Color(int32_t theRed, int32_t theGreen, int32_t theBlue, int32_t theAlpha);

    // The packed 0xAARRGGBB form of the four channels (each taken modulo 256).
    uint32_t ToPacked() const;

    bool operator==(const Color& theOther) const;
    bool operator!=(const Color& theOther) const;
};

} // namespace Quib
