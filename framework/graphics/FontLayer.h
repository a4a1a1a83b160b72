// One layer of glyphs of a bitmap font: cells in a glyph sheet, advances, kerning, colours and the
// conditions (tags, point sizes) under which the layer takes part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Quib {

class FontData;
class Image;

// One character of a layer, indexed by mapped character code.
class CharData {
public:
    Rect mImageRect;                  // the glyph's cell in the layer image; (0, 0, 0, 0) when unset
    Point mOffset;                    // where the cell is drawn relative to the pen and the top of the ascent
    int8_t mKerningOffsets[256] = {}; // added to the advance when the indexed character follows
    int32_t mWidth = 0;               // advance in pixels
    int32_t mOrder = 0;               // draw order
};

class FontLayer {
public:
    FontData* mFontData = nullptr;
    std::vector<std::string> mRequiredTags; // upper case
    std::vector<std::string> mExcludedTags; // upper case
    CharData mCharData[256];
    Color mColorMult = Color(255, 255, 255, 255); // multiplied with the drawing colour
    Color mColorAdd = Color(0, 0, 0, 0);          // added after that
    Image* mImage = nullptr;                      // the glyph sheet, owned by the font data's image map
    int32_t mDrawMode = -1;                       // -1: the caller's mode, else a DrawMode code
    Point mOffset;                                // added to every glyph of the layer
    int32_t mSpacing = 0;                         // added to the advance between any two characters
    int32_t mMinPointSize = -1;
    int32_t mMaxPointSize = -1; // -1: no upper limit
    int32_t mPointSize = 0;     // the size the pixels are drawn at; 0: never scaled for point size
    int32_t mAscent = 0;
    int32_t mAscentPadding = 0;
    int32_t mHeight = 0; // computed by LayerSetImageMap
    int32_t mLineSpacingOffset = 0;
    int32_t mBaseOrder = 0; // added to every character's draw order

    explicit FontLayer(FontData* theFontData) : mFontData(theFontData) { }
    FontLayer(const FontLayer&) = default; // every field, the image pointer included
    FontLayer& operator=(const FontLayer&) = default;
};

} // namespace Quib
