// System fonts through FreeType: installed font files for face names, GDI-style metrics and
// measuring, and anti-aliased text drawn into a pixel buffer in the display's 16/32-bit format.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Quib {

class NativeDisplay;

// A pixel buffer to draw text into: a locked surface, or any buffer in a display format.
struct SysFontTarget {
    void* mBits = nullptr; // first pixel of the top row
    int32_t mPitch = 0;    // bytes from one row to the next
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    const NativeDisplay* mFormat = nullptr; // 16 or 32 bits per pixel, channel masks and shifts
    // A layer to draw over the real pixels later: 0xAARRGGBB words, transparent where nothing was
    // written (mFormat is not used). Text writes its colour with its coverage as alpha; two marks on
    // one pixel combine as blending both onto the pixels would.
    bool mLayer = false;
    // When set, grows to cover every pixel written (an empty Rect at first).
    Rect* mTouched = nullptr;
};

// The installed font file for a face name: "SansSerif", "Tahoma", "Arial" and unknown faces are
// DejaVu Sans; "Courier New"/"Monospace" DejaVu Sans Mono; "Times New Roman"/"Serif" DejaVu
// Serif. Bold and italic take the family's variant when it is installed, else the regular file.
// Empty when no file of the table is there.
std::string SysFontFilePath(const std::string& theFace, bool theBold, bool theItalic);

// The Unicode code point of a Windows-1252 character (the five unassigned codes map to themselves).
uint32_t Cp1252ToUnicode(uint8_t theChar);

// theA x theB / theC rounded half away from zero, as the Windows helper of that name.
int32_t MulDivRound(int32_t theA, int32_t theB, int32_t theC);

// The GDI height asked for a point size at 96 dots per inch: negative, a character height
// (10 points give -13).
int32_t SysFontHeightForPoints(int32_t thePointSize);

// One face at one size, with its glyphs rendered on first use (one per 8-bit character).
// Safe to use from several threads: FreeType is entered under one lock.
class SysFontFace {
public:
    // theHeight as GDI takes it: negative a character (em) height in pixels, positive a cell
    // height (ascent + descent), 0 a default of 12 pixels em.
    SysFontFace(const std::string& theFile, int32_t theHeight);
    ~SysFontFace();
    SysFontFace(const SysFontFace&) = delete;
    SysFontFace& operator=(const SysFontFace&) = delete;

    bool IsValid() const { return mFace != nullptr; }
    int32_t GetAscent() const { return mAscent; }
    int32_t GetDescent() const { return mDescent; }
    int32_t GetEmPixels() const { return mEmPixels; }

    // Advance of one character in whole pixels.
    int32_t CharAdvance(uint8_t theChar);
    // The widest line, as a DT_CALCRECT measure: lines end at CR, LF or CR LF; "&&" counts as
    // one '&' and any other '&' (a mnemonic prefix) counts nothing.
    int32_t MeasureText(const std::string& theText);
    // Draws every character as it stands (no prefix handling) with its top-left cell corner at
    // (theLeft, theTop): the base line is theTop + ascent. Only pixels inside theClip and the
    // target are touched; the colour's alpha is not used.
    void DrawText(const SysFontTarget& theTarget, int32_t theLeft, int32_t theTop, const std::string& theText,
                  const Color& theColor, const Rect& theClip, bool theUnderline);

private:
    struct Glyph {
        std::atomic<bool> mLoaded{false}; // set last, once the fields below are filled
        int32_t mLeft = 0;                // from the pen to the first column
        int32_t mTop = 0;                 // rows above the base line
        int32_t mWidth = 0;
        int32_t mRows = 0;
        int32_t mAdvance = 0;
        std::vector<uint8_t> mCoverage; // mWidth x mRows, 0..255
    };

    const Glyph& GetGlyph(uint8_t theChar);

    void* mFace = nullptr;                           // FT_Face
    std::shared_ptr<std::vector<uint8_t>> mFileData; // kept alive while the face reads from it
    int32_t mEmPixels = 0;
    int32_t mAscent = 0;
    int32_t mDescent = 0;
    int32_t mUnderlineOffset = 0; // rows below the base line
    int32_t mUnderlineThickness = 1;
    Glyph mGlyphs[256];
};

} // namespace Quib
