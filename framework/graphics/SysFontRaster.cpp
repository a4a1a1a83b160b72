// FreeType faces for the system fonts: file lookup, metrics, glyph cache and blending into
// 16/32-bit pixel buffers.
#include "framework/graphics/SysFontRaster.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "framework/graphics/NativeDisplay.h"
#include "framework/util/StringUtils.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"

namespace Quib {

namespace {

// Finds a font file for a face name, opens it in FreeType from memory and scales its metrics to
// pixels. Glyphs are rendered on first use into a per-face coverage cache, which both measuring
// and drawing read. Drawing places the glyphs along one baseline and blends their coverage into
// 16-bit or 32-bit pixels, or into a layer that keeps colour and alpha. The library handle and the
// file cache are shared by all faces and do no locking themselves, so code that reaches them must
// already hold the FreeType lock.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

// Face names and their Debian files: regular, bold, italic, bold italic.
struct FaceFiles {
    const char* mNames[3]; // upper case; unused entries null
    const char* mFiles[4];
};

const FaceFiles kFaceTable[] = {
    {{"SANSSERIF", "TAHOMA", "ARIAL"},
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {{"COURIER NEW", "MONOSPACE", nullptr},
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"}},
    {{"TIMES NEW ROMAN", "SERIF", nullptr},
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
};

const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// FreeType's library and faces are not thread-safe; every call into it holds this lock.
std::mutex& FreeTypeLock()
{
    static std::mutex aLock;
    return aLock;
}

FT_Library FreeTypeLibrary()
{
    static FT_Library aLibrary = nullptr;
    // Remembers the attempt, not the success: after a failed start every later call returns null
    // without trying again. The flag is a plain bool, so the caller's lock is what protects it.
    static bool aTried = false;
    if (!aTried) {
        aTried = true;
        if (FT_Init_FreeType(&aLibrary) != 0)
            aLibrary = nullptr;
    }
    return aLibrary;
}

// Font files read once through the platform file layer and kept for the program's life.
std::shared_ptr<std::vector<uint8_t>> FontFileData(const std::string& thePath)
{
    static std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> aFiles;
    auto aFound = aFiles.find(thePath);
    if (aFound != aFiles.end())
        return aFound->second;
    auto aData = std::make_shared<std::vector<uint8_t>>();
    if (!Platform::ReadWholeFile(thePath, aData.get()))
        aData.reset();
    // A failed read is stored as a null pointer, so a missing file is looked for only once.
    aFiles[thePath] = aData;
    return aData;
}

int32_t RoundScaled(int64_t theUnits, int32_t thePixels, int32_t theUnitsPerEm)
{
    // Rounds halves away from zero. Division truncates, so a negative product is negated first:
    // 1024 units at 13 pixels and 2048 units per em is 6.5 and gives 7, and -1024 gives -7.
    const int64_t aProduct = theUnits * thePixels;
    const int64_t aHalf = theUnitsPerEm / 2;
    return static_cast<int32_t>(aProduct >= 0 ? (aProduct + aHalf) / theUnitsPerEm
                                              : -((-aProduct + aHalf) / theUnitsPerEm));
}

// A channel of a target pixel widened to 8 bits, and back.
uint32_t ChannelTo8(uint32_t theValue, int32_t theBits)
{
    if (theBits >= 8)
        return theValue >> (theBits - 8);
    // Scales by the channel's maximum, so full stays full: 5-bit 31 gives 255, and 16 gives (4080
    // + 15) / 31 = 132. ChannelFrom8 takes 132 back to (4092 + 127) / 255 = 16.
    const uint32_t aMax = (1u << theBits) - 1;
    return (theValue * 255 + aMax / 2) / aMax;
}

uint32_t ChannelFrom8(uint32_t theValue, int32_t theBits)
{
    if (theBits >= 8)
        return theValue << (theBits - 8);
    const uint32_t aMax = (1u << theBits) - 1;
    return (theValue * aMax + 127) / 255;
}

uint32_t BlendChannel(uint32_t thePixel, uint32_t theMask, int32_t theShift, int32_t theBits, uint32_t theColor,
                      uint32_t theCoverage)
{
    // A channel the format lacks leaves the pixel as it was; zero bits would also make the maximum
    // 0 and divide by it.
    if (theMask == 0 || theBits <= 0 || theBits > 16)
        return thePixel;
    const uint32_t aDest = ChannelTo8((thePixel & theMask) >> theShift, theBits);
    // Rounded mix: 100 under colour 200 at coverage 128 is (12700 + 25600 + 127) / 255 = 150.
    // Coverage 255 gives exactly theColor.
    const uint32_t aMixed = (aDest * (255 - theCoverage) + theColor * theCoverage + 127) / 255;
    return (thePixel & ~theMask) | ((ChannelFrom8(aMixed, theBits) << theShift) & theMask);
}

} // namespace

std::string SysFontFilePath(const std::string& theFace, bool theBold, bool theItalic)
{
    const std::string anUpper = UpperCase(theFace);
    // A face name that matches no entry keeps this first family.
    const FaceFiles* aFiles = &kFaceTable[0];
    for (const FaceFiles& anEntry : kFaceTable)
        for (const char* aName : anEntry.mNames)
            if (aName != nullptr && anUpper == aName)
                aFiles = &anEntry;
    // Indexes mFiles in its order of regular, bold, italic, bold italic, so bold with italic is 3.
    // A missing style falls back to the family's regular file, then to the first family's regular
    // file, and at last to an empty path.
    const int aStyle = (theBold ? 1 : 0) + (theItalic ? 2 : 0);
    for (int aTry : {aStyle, 0}) {
        const std::string aPath = std::string(kFontDir) + aFiles->mFiles[aTry];
        if (Platform::FileExists(aPath))
            return aPath;
    }
    const std::string aFallback = std::string(kFontDir) + kFaceTable[0].mFiles[0];
    return Platform::FileExists(aFallback) ? aFallback : std::string();
}

uint32_t Cp1252ToUnicode(uint8_t theChar)
{
    // Only these 32 bytes differ from Unicode's first 256 code points: 0x80 reads entry 0 and
    // becomes 0x20AC, while 0xE9 stays 0xE9.
    if (theChar >= 0x80 && theChar < 0xA0)
        return kCp1252High[theChar - 0x80];
    return theChar;
}

int32_t MulDivRound(int32_t theA, int32_t theB, int32_t theC)
{
    if (theC == 0)
        return -1;
    const int64_t aProduct = int64_t(theA) * theB;
    const bool aNegative = (aProduct < 0) != (theC < 0);
    // Works on magnitudes in 64 bits, so halves round away from zero and INT32_MIN has a valid
    // absolute value. A result outside int32 returns -1, the same as a zero divisor.
    const int64_t aMagnitude = (std::abs(aProduct) + std::abs(int64_t(theC)) / 2) / std::abs(int64_t(theC));
    const int64_t aResult = aNegative ? -aMagnitude : aMagnitude;
    if (aResult > INT32_MAX || aResult < INT32_MIN)
        return -1;
    return static_cast<int32_t>(aResult);
}

int32_t SysFontHeightForPoints(int32_t thePointSize)
{
    // Points to pixels at 96 per inch: 8 points is (768 + 36) / 72 = 11, returned as -11. The
    // minus sign makes SysFontFace read it as an em size rather than a full cell height.
    return -MulDivRound(thePointSize, 96, 72);
}

SysFontFace::SysFontFace(const std::string& theFile, int32_t theHeight)
{
    std::lock_guard<std::mutex> aLock(FreeTypeLock());
    FT_Library aLibrary = FreeTypeLibrary();
    if (aLibrary == nullptr || theFile.empty())
        return;
    // FreeType reads from this buffer for as long as the face is open and does not copy it, so the
    // face must hold its reference until FT_Done_Face.
    mFileData = FontFileData(theFile);
    FT_Face aFace = nullptr;
    if (mFileData == nullptr ||
        FT_New_Memory_Face(aLibrary, mFileData->data(), static_cast<FT_Long>(mFileData->size()), 0, &aFace) != 0) {
        Platform::DebugOutput("System font file not usable: " + theFile + "\n");
        mFileData.reset();
        return;
    }
    // The fallback keeps RoundScaled from dividing by zero.
    const int32_t anUnitsPerEm = aFace->units_per_EM > 0 ? aFace->units_per_EM : 2048;
    // The ascent and descent GDI reports for a TrueType face: the OS/2 table's Windows metrics.
    int64_t anAscentUnits = aFace->ascender, aDescentUnits = -int64_t(aFace->descender);
    // FreeType's descender is negative below the baseline, hence the negation above, while the
    // table's Windows descent is positive. The face's own values stay when the table is absent or
    // both its fields are 0.
    if (const TT_OS2* anOS2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(aFace, FT_SFNT_OS2));
        anOS2 != nullptr && anOS2->usWinAscent + anOS2->usWinDescent > 0) {
        anAscentUnits = anOS2->usWinAscent;
        aDescentUnits = anOS2->usWinDescent;
    }
    // Height 0 takes 12 pixels, a negative height is the em size itself, and a positive one is
    // ascent plus descent: 16 with 2048 units per em and a sum of 2384 gives an em of 14.
    // INT32_MIN is tested apart because negating it overflows.
    int32_t anEm = 12;
    if (theHeight < 0)
        anEm = theHeight == INT32_MIN ? INT32_MAX : -theHeight;
    else if (theHeight > 0)
        anEm = RoundScaled(anUnitsPerEm, theHeight,
                           static_cast<int32_t>(std::max<int64_t>(1, anAscentUnits + aDescentUnits)));
    // Sizes beyond any screen text are held to 1..512 pixels.
    mEmPixels = std::clamp(anEm, 1, 512);
    if (FT_Set_Pixel_Sizes(aFace, 0, static_cast<FT_UInt>(mEmPixels)) != 0) {
        FT_Done_Face(aFace);
        mFileData.reset();
        return;
    }
    // Set only after every step that can fail, so the other methods can take a null mFace to mean
    // no usable font.
    mFace = aFace;
    mAscent = RoundScaled(anAscentUnits, mEmPixels, anUnitsPerEm);
    mDescent = RoundScaled(aDescentUnits, mEmPixels, anUnitsPerEm);
    // The underline position is negative below the baseline, so it is negated to count rows
    // downward. The minimum of 1 here and for the thickness keeps the line visible at small sizes.
    mUnderlineOffset = std::max(1, RoundScaled(-int64_t(aFace->underline_position), mEmPixels, anUnitsPerEm));
    mUnderlineThickness = std::max(1, RoundScaled(aFace->underline_thickness, mEmPixels, anUnitsPerEm));
}

SysFontFace::~SysFontFace()
{
    // The face is closed in the destructor body, while mFileData still exists; members are
    // destroyed only afterwards.
    if (mFace != nullptr) {
        std::lock_guard<std::mutex> aLock(FreeTypeLock());
        FT_Done_Face(static_cast<FT_Face>(mFace));
    }
}

const SysFontFace::Glyph& SysFontFace::GetGlyph(uint8_t theChar)
{
    Glyph& aGlyph = mGlyphs[theChar];
    if (aGlyph.mLoaded || mFace == nullptr)
        return aGlyph;
    std::lock_guard<std::mutex> aLock(FreeTypeLock());
    // Tested again under the lock, because another thread may have rendered this glyph between the
    // first test and the locking.
    if (aGlyph.mLoaded)
        return aGlyph;
    FT_Face aFace = static_cast<FT_Face>(mFace);
    const FT_UInt anIndex = FT_Get_Char_Index(aFace, Cp1252ToUnicode(theChar));
    if (FT_Load_Glyph(aFace, anIndex, FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT) == 0 &&
        FT_Render_Glyph(aFace->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot aSlot = aFace->glyph;
        const FT_Bitmap& aBitmap = aSlot->bitmap;
        // Advances are in 1/64 pixel and are rounded: 480 is 7.5 pixels and gives 8. This is set
        // before the bitmap test, so a glyph with no pixels, such as a space, still moves the pen.
        aGlyph.mAdvance = static_cast<int32_t>((aSlot->advance.x + 32) >> 6);
        if (aBitmap.pixel_mode == FT_PIXEL_MODE_GRAY && aBitmap.buffer != nullptr) {
            aGlyph.mLeft = aSlot->bitmap_left;
            aGlyph.mTop = aSlot->bitmap_top;
            aGlyph.mWidth = static_cast<int32_t>(aBitmap.width);
            aGlyph.mRows = static_cast<int32_t>(aBitmap.rows);
            aGlyph.mCoverage.resize(size_t(aGlyph.mWidth) * aGlyph.mRows);
            // Copied row by row because FreeType's pitch can be larger than the width, while the
            // cache packs its rows tightly.
            for (int32_t y = 0; y < aGlyph.mRows; ++y)
                std::memcpy(&aGlyph.mCoverage[size_t(y) * aGlyph.mWidth], aBitmap.buffer + ptrdiff_t(y) * aBitmap.pitch,
                            size_t(aGlyph.mWidth));
        }
    }
    // Must stay last: a thread that sees true without taking the lock then also sees every field
    // filled. It is set after a failed load too, so that glyph is not tried again.
    aGlyph.mLoaded.store(true);
    return aGlyph;
}

int32_t SysFontFace::CharAdvance(uint8_t theChar)
{
    return GetGlyph(theChar).mAdvance;
}

int32_t SysFontFace::MeasureText(const std::string& theText)
{
    // Summed in 64 bits and cut to INT32_MAX at the end, so very long text cannot overflow.
    int64_t aWidest = 0, aLine = 0;
    for (size_t i = 0; i < theText.size(); ++i) {
        const char c = theText[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < theText.size() && theText[i + 1] == '\n')
                ++i;
            aWidest = std::max(aWidest, aLine);
            aLine = 0;
            continue;
        }
        // "&A&&B" measures as A, & and B. A single '&' at the end of the text adds nothing.
        if (c == '&') {
            if (i + 1 < theText.size() && theText[i + 1] == '&')
                ++i; // "&&": one '&' is counted
            else
                continue; // a prefix: the next character is underlined, not widened
        }
        aLine += CharAdvance(static_cast<uint8_t>(theText[i]));
    }
    return static_cast<int32_t>(std::min<int64_t>(std::max(aWidest, aLine), INT32_MAX));
}

void SysFontFace::DrawText(const SysFontTarget& theTarget, int32_t theLeft, int32_t theTop, const std::string& theText,
                           const Color& theColor, const Rect& theClip, bool theUnderline)
{
    if (mFace == nullptr || theTarget.mBits == nullptr || (theTarget.mFormat == nullptr && !theTarget.mLayer))
        return;
    static const NativeDisplay kLayerFormat; // 32-bit 8-8-8: the layer's colour bytes
    const NativeDisplay& aFormat = theTarget.mLayer ? kLayerFormat : *theTarget.mFormat;
    const int32_t aBytes = aFormat.mRGBBits == 16 ? 2 : aFormat.mRGBBits == 32 ? 4 : 0;
    if (aBytes == 0)
        return;
    // Limiting the clip to the target's bounds is what keeps aPlot's writes inside the pixel
    // buffer, whatever rectangle the caller passes.
    const Rect aClip = theClip.Intersection(Rect(0, 0, theTarget.mWidth, theTarget.mHeight));
    if (aClip.mWidth <= 0 || aClip.mHeight <= 0)
        return;
    const uint32_t aRed = uint32_t(std::clamp(theColor.mRed, 0, 255));
    const uint32_t aGreen = uint32_t(std::clamp(theColor.mGreen, 0, 255));
    const uint32_t aBlue = uint32_t(std::clamp(theColor.mBlue, 0, 255));

    auto aPlot = [&](int64_t x, int64_t y, uint32_t theCoverage) {
        if (theCoverage == 0 || x < aClip.mX || y < aClip.mY || x >= int64_t(aClip.mX) + aClip.mWidth ||
            y >= int64_t(aClip.mY) + aClip.mHeight)
            return;
        uint8_t* aRow = static_cast<uint8_t*>(theTarget.mBits) + ptrdiff_t(y) * theTarget.mPitch;
        if (Rect* t = theTarget.mTouched) {
            if (t->mWidth <= 0 || t->mHeight <= 0) {
                *t = Rect(int32_t(x), int32_t(y), 1, 1);
            } else {
                // The far edges are worked out before mX and mY move, since they depend on the old
                // origin: (3, 4, 1, 1) with pixel (6, 4) has right edge 7 and becomes (3, 4, 4,
                // 1).
                const int32_t aRight = std::max(t->mX + t->mWidth, int32_t(x) + 1);
                const int32_t aBottom = std::max(t->mY + t->mHeight, int32_t(y) + 1);
                t->mX = std::min(t->mX, int32_t(x));
                t->mY = std::min(t->mY, int32_t(y));
                t->mWidth = aRight - t->mX;
                t->mHeight = aBottom - t->mY;
            }
        }
        if (theTarget.mLayer) {
            // Coverage a then b leave 1 - (1 - a)(1 - b) of the colour over what lies below.
            uint32_t aWord = 0;
            std::memcpy(&aWord, aRow + x * 4, 4);
            const uint32_t anAlpha = aWord >> 24;
            // Alpha 128 with coverage 128 gives 256 - 64 = 192, and 255 stays 255. Only alpha
            // builds up; the colour bytes are replaced by the new colour, even at low coverage.
            const uint32_t aCombined = anAlpha + theCoverage - (anAlpha * theCoverage + 127) / 255;
            aWord = (aCombined << 24) | (aRed << 16) | (aGreen << 8) | aBlue;
            std::memcpy(aRow + x * 4, &aWord, 4);
            return;
        }
        uint32_t aPixel = 0;
        if (aBytes == 4)
            std::memcpy(&aPixel, aRow + x * 4, 4);
        else {
            uint16_t aShort = 0;
            std::memcpy(&aShort, aRow + x * 2, 2);
            aPixel = aShort;
        }
        // The three calls pass one word along, so bits outside the masks keep their old value.
        aPixel = BlendChannel(aPixel, aFormat.mRedMask, aFormat.mRedShift, aFormat.mRedBits, aRed, theCoverage);
        aPixel = BlendChannel(aPixel, aFormat.mGreenMask, aFormat.mGreenShift, aFormat.mGreenBits, aGreen, theCoverage);
        aPixel = BlendChannel(aPixel, aFormat.mBlueMask, aFormat.mBlueShift, aFormat.mBlueBits, aBlue, theCoverage);
        if (aBytes == 4)
            std::memcpy(aRow + x * 4, &aPixel, 4);
        else {
            const uint16_t aShort = static_cast<uint16_t>(aPixel);
            std::memcpy(aRow + x * 2, &aShort, 2);
        }
    };

    // Positions are 64-bit because the caller may pass coordinates held at the int32 limits, and
    // adding glyph offsets to those would overflow.
    const int64_t aBaseLine = int64_t(theTop) + mAscent;
    int64_t aPen = theLeft;
    // Every byte is drawn on this one line: '&' and line breaks get no special handling here,
    // unlike in MeasureText.
    for (char c : theText) {
        const Glyph& aGlyph = GetGlyph(static_cast<uint8_t>(c));
        // mTop counts up from the baseline, so it is subtracted: baseline 20 and top 9 start the
        // glyph at row 11.
        const int64_t aX0 = aPen + aGlyph.mLeft, aY0 = aBaseLine - aGlyph.mTop;
        // Whole glyphs outside the clip are passed over without a pixel test each.
        if (aX0 < int64_t(aClip.mX) + aClip.mWidth && aX0 + aGlyph.mWidth > aClip.mX &&
            aY0 < int64_t(aClip.mY) + aClip.mHeight && aY0 + aGlyph.mRows > aClip.mY) {
            for (int32_t y = 0; y < aGlyph.mRows; ++y)
                for (int32_t x = 0; x < aGlyph.mWidth; ++x)
                    aPlot(aX0 + x, aY0 + y, aGlyph.mCoverage[size_t(y) * aGlyph.mWidth + x]);
        }
        aPen += aGlyph.mAdvance;
    }
    if (theUnderline) {
        // Spans from the start to the final pen position, spaces included. Cutting it to the clip
        // first avoids stepping through columns that cannot show; aPlot still tests the rows.
        const int64_t aFrom = std::max<int64_t>(theLeft, aClip.mX);
        const int64_t aTo = std::min<int64_t>(aPen, int64_t(aClip.mX) + aClip.mWidth);
        for (int32_t t = 0; t < mUnderlineThickness; ++t)
            for (int64_t x = aFrom; x < aTo; ++x)
                aPlot(x, aBaseLine + mUnderlineOffset - 1 + t, 255);
    }
}

} // namespace Quib
