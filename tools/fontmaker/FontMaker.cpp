// tesselon-fontmaker: renders the game's bitmap fonts from outline fonts with FreeType.
//
//   tesselon-fontmaker SPEC OUTDIR [-preview FILE.png]
//
// SPEC (assets/fonts/fonts.txt) names the outline faces, their licences and the fonts to make;
// for each font the program writes OUTDIR/<name>.txt, a font descriptor our ImageFont reads, and
// OUTDIR/<name>.png, its glyph sheet, and it copies the licence of every face it used into
// OUTDIR/licences/. Every Windows-1252 printable character is drawn (from a fallback face where the
// main face lacks it). The output depends on nothing but the spec and the faces: the same inputs
// give the same bytes.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Windows-1252 code points 0x80-0x9F; 0 marks the five codes the page leaves undefined.
const uint32_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Unicode code point of a Windows-1252 byte; 0 for controls and undefined codes.
uint32_t UnicodeOf(int theCode)
{
    if (theCode < 0x20 || theCode == 0x7F)
        return 0;
    if (theCode >= 0x80 && theCode < 0xA0)
        return kHighControls[theCode - 0x80];
    return static_cast<uint32_t>(theCode);
}

[[noreturn]] void Fail(const std::string& theText)
{
    std::fprintf(stderr, "tesselon-fontmaker: %s\n", theText.c_str());
    std::exit(1);
}

struct Face {
    std::string mFile;
    std::string mPackage; // the Debian package that ships it; its licence travels with the font
    std::string mLicence; // the licence file of that package
    double mEmbolden = 0; // extra stroke in 1/64 em, for a bolder cut of a face without one
};

struct FontSpec {
    std::string mName;
    std::string mFace;
    std::vector<std::string> mFallbacks;
    int mPixels = 0;
    int mPointSize = 0;        // recorded as the default point size
    int mTracking = 0;         // pixels added to every advance (letter-spaced capitals)
    double mLineSpacing = 1.0; // the line distance as a multiple of the face's own
    std::string mStyle = "plain";
};

struct Spec {
    std::map<std::string, Face> mFaces;
    std::vector<FontSpec> mFonts;
};

// The spec: one declaration a line, '#' starts a comment.
//   face NAME FILE PACKAGE LICENCE-FILE [embolden=N]
//   font NAME FACE PIXELS [point=N] [fallback=FACE,...] [tracking=N] [linespacing=X] [style=plain|gold]
Spec ReadSpec(const std::string& thePath)
{
    std::ifstream anIn(thePath);
    if (!anIn)
        Fail("cannot read " + thePath);
    Spec aSpec;
    std::string aLine;
    int aLineNo = 0;
    while (std::getline(anIn, aLine)) {
        ++aLineNo;
        const size_t aHash = aLine.find('#');
        if (aHash != std::string::npos)
            aLine.erase(aHash);
        std::istringstream aWords(aLine);
        std::vector<std::string> aToken;
        for (std::string w; aWords >> w;)
            aToken.push_back(w);
        if (aToken.empty())
            continue;
        const std::string aWhere = thePath + ":" + std::to_string(aLineNo) + ": ";
        auto anOption = [&](const std::string& theWord, std::string* theKey, std::string* theValue) {
            const size_t anEq = theWord.find('=');
            if (anEq == std::string::npos)
                Fail(aWhere + "expected key=value, got " + theWord);
            *theKey = theWord.substr(0, anEq);
            *theValue = theWord.substr(anEq + 1);
        };
        if (aToken[0] == "face" && aToken.size() >= 5) {
            Face aFace{aToken[2], aToken[3], aToken[4]};
            for (size_t i = 5; i < aToken.size(); ++i) {
                std::string k, v;
                anOption(aToken[i], &k, &v);
                if (k != "embolden")
                    Fail(aWhere + "unknown face option " + k);
                aFace.mEmbolden = std::atof(v.c_str());
            }
            aSpec.mFaces[aToken[1]] = aFace;
        } else if (aToken[0] == "font" && aToken.size() >= 4) {
            FontSpec aFont;
            aFont.mName = aToken[1];
            aFont.mFace = aToken[2];
            aFont.mPixels = std::atoi(aToken[3].c_str());
            if (aFont.mPixels < 6 || aFont.mPixels > 128)
                Fail(aWhere + "pixel size out of range");
            for (size_t i = 4; i < aToken.size(); ++i) {
                std::string k, v;
                anOption(aToken[i], &k, &v);
                if (k == "point")
                    aFont.mPointSize = std::atoi(v.c_str());
                else if (k == "tracking")
                    aFont.mTracking = std::atoi(v.c_str());
                else if (k == "linespacing")
                    aFont.mLineSpacing = std::atof(v.c_str());
                else if (k == "style" && (v == "plain" || v == "gold"))
                    aFont.mStyle = v;
                else if (k == "fallback") {
                    std::istringstream aList(v);
                    for (std::string f; std::getline(aList, f, ',');)
                        aFont.mFallbacks.push_back(f);
                } else
                    Fail(aWhere + "unknown font option " + aToken[i]);
            }
            aSpec.mFonts.push_back(aFont);
        } else {
            Fail(aWhere + "cannot read this line");
        }
    }
    for (const FontSpec& aFont : aSpec.mFonts) {
        std::vector<std::string> aNames = aFont.mFallbacks;
        aNames.push_back(aFont.mFace);
        for (const std::string& aName : aNames)
            if (aSpec.mFaces.count(aName) == 0)
                Fail("font " + aFont.mName + " names the unknown face " + aName);
    }
    return aSpec;
}

// RGBA pixels, row by row.
struct Picture {
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mPixels;

    Picture(int theWidth, int theHeight)
        : mWidth(theWidth), mHeight(theHeight), mPixels(static_cast<size_t>(theWidth) * theHeight * 4, 0)
    { }
    uint8_t* At(int theX, int theY) { return &mPixels[(static_cast<size_t>(theY) * mWidth + theX) * 4]; }
};

bool WritePng(const std::string& thePath, const Picture& thePicture)
{
    FILE* aFile = std::fopen(thePath.c_str(), "wb");
    if (aFile == nullptr)
        return false;
    png_structp aPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop anInfo = png_create_info_struct(aPng);
    if (setjmp(png_jmpbuf(aPng))) {
        png_destroy_write_struct(&aPng, &anInfo);
        std::fclose(aFile);
        return false;
    }
    png_init_io(aPng, aFile);
    png_set_IHDR(aPng, anInfo, static_cast<png_uint_32>(thePicture.mWidth),
                 static_cast<png_uint_32>(thePicture.mHeight), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(aPng, 9);
    png_write_info(aPng, anInfo);
    for (int y = 0; y < thePicture.mHeight; ++y)
        png_write_row(aPng, thePicture.mPixels.data() + static_cast<size_t>(y) * thePicture.mWidth * 4);
    png_write_end(aPng, anInfo);
    png_destroy_write_struct(&aPng, &anInfo);
    return std::fclose(aFile) == 0;
}

// One rendered character: its coverage, where it sits against the pen and the base line, its advance.
struct Glyph {
    int mCode = 0;
    int mWidth = 0, mHeight = 0; // of the cell
    int mLeft = 0, mTop = 0;     // cell's left edge from the pen; top above the base line
    int mAdvance = 0;
    std::vector<uint8_t> mRgba; // the cell's pixels
    int mSheetX = 0, mSheetY = 0;
};

class FaceSet {
public:
    FaceSet(FT_Library theLibrary, const Spec& theSpec, const FontSpec& theFont) : mFont(theFont)
    {
        std::vector<std::string> aNames{theFont.mFace};
        aNames.insert(aNames.end(), theFont.mFallbacks.begin(), theFont.mFallbacks.end());
        for (const std::string& aName : aNames) {
            const Face& aFace = theSpec.mFaces.at(aName);
            FT_Face aFt = nullptr;
            if (FT_New_Face(theLibrary, aFace.mFile.c_str(), 0, &aFt) != 0)
                Fail("cannot open the face " + aFace.mFile + " (Debian package " + aFace.mPackage + ")");
            FT_Set_Pixel_Sizes(aFt, 0, static_cast<FT_UInt>(theFont.mPixels));
            mFaces.push_back({aFt, &aFace, aName});
        }
    }
    ~FaceSet()
    {
        for (const Entry& anEntry : mFaces)
            FT_Done_Face(anEntry.mFace);
    }
    FaceSet(const FaceSet&) = delete;
    FaceSet& operator=(const FaceSet&) = delete;

    FT_Face Main() const { return mFaces.front().mFace; }

    // Renders theCode; records which faces were used. False when no face has the character.
    bool Render(int theCode, Glyph* theGlyph)
    {
        uint32_t aChar = UnicodeOf(theCode);
        if (aChar == 0xA0)
            aChar = 0x20; // a no-break space looks like a space
        if (aChar == 0xAD)
            aChar = 0x2D; // and a soft hyphen, where it shows at all, like a hyphen
        for (Entry& anEntry : mFaces) {
            const FT_UInt anIndex = FT_Get_Char_Index(anEntry.mFace, aChar);
            if (anIndex == 0 && aChar != 0x20)
                continue;
            if (FT_Load_Glyph(anEntry.mFace, anIndex, FT_LOAD_TARGET_LIGHT) != 0)
                continue;
            FT_GlyphSlot aSlot = anEntry.mFace->glyph;
            if (anEntry.mSpec->mEmbolden > 0 && aSlot->format == FT_GLYPH_FORMAT_OUTLINE)
                FT_Outline_Embolden(&aSlot->outline,
                                    static_cast<FT_Pos>(anEntry.mSpec->mEmbolden * mFont.mPixels)); // 1/64 px per em
            if (FT_Render_Glyph(aSlot, FT_RENDER_MODE_LIGHT) != 0)
                continue;
            const FT_Bitmap& aMap = aSlot->bitmap;
            theGlyph->mCode = theCode;
            theGlyph->mWidth = static_cast<int>(aMap.width);
            theGlyph->mHeight = static_cast<int>(aMap.rows);
            theGlyph->mLeft = aSlot->bitmap_left;
            theGlyph->mTop = aSlot->bitmap_top;
            theGlyph->mAdvance = static_cast<int>((aSlot->advance.x + 32) >> 6) + mFont.mTracking;
            if (anEntry.mSpec->mEmbolden > 0)
                theGlyph->mAdvance += static_cast<int>(std::lround(anEntry.mSpec->mEmbolden * mFont.mPixels / 64.0));
            theGlyph->mRgba.assign(static_cast<size_t>(theGlyph->mWidth) * theGlyph->mHeight * 4, 0);
            for (int y = 0; y < theGlyph->mHeight; ++y)
                for (int x = 0; x < theGlyph->mWidth; ++x) {
                    uint8_t* p = &theGlyph->mRgba[(static_cast<size_t>(y) * theGlyph->mWidth + x) * 4];
                    p[0] = p[1] = p[2] = 255;
                    p[3] = aMap.buffer[y * aMap.pitch + x];
                }
            mUsed[anEntry.mName] = anEntry.mSpec;
            if (&anEntry != &mFaces.front())
                mFallbackCodes.push_back(theCode);
            return true;
        }
        return false;
    }

    // Kerning between two characters of the main face in whole pixels, 0 without a kerning table.
    int Kerning(int theFirst, int theSecond) const
    {
        FT_Face aFace = Main();
        if (!FT_HAS_KERNING(aFace))
            return 0;
        const FT_UInt a = FT_Get_Char_Index(aFace, UnicodeOf(theFirst));
        const FT_UInt b = FT_Get_Char_Index(aFace, UnicodeOf(theSecond));
        if (a == 0 || b == 0)
            return 0;
        FT_Vector aDelta;
        if (FT_Get_Kerning(aFace, a, b, FT_KERNING_DEFAULT, &aDelta) != 0)
            return 0;
        return static_cast<int>(aDelta.x >> 6);
    }

    std::map<std::string, const Face*> mUsed;
    std::vector<int> mFallbackCodes;

private:
    struct Entry {
        FT_Face mFace;
        const Face* mSpec;
        std::string mName;
    };
    const FontSpec& mFont;
    std::vector<Entry> mFaces;
};

// Gold lettering: a warm vertical gradient in the letter, an umber rim around it and a soft umber
// shadow below right. The colour lives in the pixels; the game draws these glyphs untinted.
void MakeGold(Glyph* theGlyph, int theAscentTop)
{
    const int aPad = 2;
    const int w = theGlyph->mWidth + aPad * 2, h = theGlyph->mHeight + aPad * 2;
    auto Coverage = [&](int x, int y) -> int {
        x -= aPad;
        y -= aPad;
        if (x < 0 || y < 0 || x >= theGlyph->mWidth || y >= theGlyph->mHeight)
            return 0;
        return theGlyph->mRgba[(static_cast<size_t>(y) * theGlyph->mWidth + x) * 4 + 3];
    };
    std::vector<uint8_t> aOut(static_cast<size_t>(w) * h * 4, 0);
    // Gradient stops from the top of the ascent to the base line: pale gold, gold, deep gold.
    const double aStops[3][3] = {{0xF6, 0xE0, 0x96}, {0xE0, 0xB8, 0x48}, {0x9C, 0x74, 0x20}};
    const int aLineHeight = std::max(1, theAscentTop);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int aCore = Coverage(x, y);
            int aRim = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    aRim = std::max(aRim, Coverage(x + dx, y + dy) * ((dx == 0 || dy == 0) ? 4 : 3) / 4);
            const int aShadow = Coverage(x - 1, y - 1) * 2 / 5;
            // Position within the line, 0 at the ascent's top, 1 at the base line.
            const int aFromTop = y - aPad + (theAscentTop - theGlyph->mTop);
            double t = std::clamp(static_cast<double>(aFromTop) / aLineHeight, 0.0, 1.2);
            double rgb[3];
            for (int c = 0; c < 3; ++c) {
                if (t < 0.5)
                    rgb[c] = aStops[0][c] + (aStops[1][c] - aStops[0][c]) * (t / 0.5);
                else
                    rgb[c] = aStops[1][c] + (aStops[2][c] - aStops[1][c]) * std::min(1.0, (t - 0.5) / 0.5);
            }
            // Layers, bottom up: shadow, rim, gold letter; composed over transparent.
            const double aUmber[3] = {0x3B, 0x26, 0x18};
            double a = aShadow / 255.0, col[3] = {aUmber[0], aUmber[1], aUmber[2]};
            auto Over = [&](const double* theColour, double theAlpha) {
                const double aNew = theAlpha + a * (1 - theAlpha);
                if (aNew <= 0)
                    return;
                for (int c = 0; c < 3; ++c)
                    col[c] = (theColour[c] * theAlpha + col[c] * a * (1 - theAlpha)) / aNew;
                a = aNew;
            };
            Over(aUmber, aRim / 255.0 * 0.85);
            Over(rgb, aCore / 255.0);
            uint8_t* p = &aOut[(static_cast<size_t>(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::lround(std::clamp(col[c], 0.0, 255.0)));
            p[3] = static_cast<uint8_t>(std::lround(std::clamp(a * 255.0, 0.0, 255.0)));
        }
    theGlyph->mRgba.swap(aOut);
    theGlyph->mWidth = w;
    theGlyph->mHeight = h;
    theGlyph->mLeft -= aPad;
    theGlyph->mTop += aPad;
}

// A character as a quoted word of the descriptor language.
std::string Quoted(int theCode)
{
    const char c = static_cast<char>(theCode);
    if (c == '\'')
        return "\"'\"";
    if (c == '\\')
        return "'\\\\'";
    return std::string("'") + c + "'";
}

struct Made {
    std::vector<Glyph> mGlyphs;
    int mAscent = 0, mAscentPadding = 0, mLineSpacing = 0, mGlyphBottom = 0;
    int mSheetWidth = 0, mSheetHeight = 0;
    std::vector<std::pair<std::string, int>> mKerning;
};

Made MakeFont(FT_Library theLibrary, const Spec& theSpec, const FontSpec& theFont, const std::string& theOutDir,
              std::map<std::string, const Face*>* theUsedFaces)
{
    FaceSet aFaces(theLibrary, theSpec, theFont);
    Made aMade;
    const FT_Size_Metrics& aMetrics = aFaces.Main()->size->metrics;
    aMade.mAscent = static_cast<int>((aMetrics.ascender + 63) >> 6);
    const int aFaceLine = static_cast<int>((aMetrics.height + 32) >> 6);
    aMade.mLineSpacing = static_cast<int>(std::lround(aFaceLine * theFont.mLineSpacing));

    int aTallest = 0; // top of the tallest plain letter or digit above the base line
    for (int aCode = 0x20; aCode < 0x100; ++aCode) {
        if (UnicodeOf(aCode) == 0)
            continue;
        Glyph aGlyph;
        if (!aFaces.Render(aCode, &aGlyph))
            Fail(theFont.mName + ": no face has the character 0x" + std::to_string(aCode));
        if (std::isalnum(aCode) && aCode < 0x80)
            aTallest = std::max(aTallest, aGlyph.mTop);
        aMade.mGlyphs.push_back(std::move(aGlyph));
    }
    aMade.mAscentPadding = std::max(0, aMade.mAscent - aTallest);
    if (theFont.mStyle == "gold")
        for (Glyph& aGlyph : aMade.mGlyphs)
            if (aGlyph.mWidth > 0)
                MakeGold(&aGlyph, aMade.mAscent);
    for (const auto& [aName, aFace] : aFaces.mUsed)
        (*theUsedFaces)[aName] = aFace;
    if (!aFaces.mFallbackCodes.empty()) {
        std::string aList;
        for (int aCode : aFaces.mFallbackCodes)
            aList += " " + std::to_string(aCode);
        std::fprintf(stderr, "tesselon-fontmaker: %s draws from a fallback face:%s\n", theFont.mName.c_str(),
                     aList.c_str());
    }

    // Shelf packing in code order; one pixel of air between cells so scaled copies do not bleed.
    const int aSheetWidth = theFont.mPixels <= 20 ? 256 : 512;
    int x = 1, y = 1, aShelf = 0;
    for (Glyph& aGlyph : aMade.mGlyphs) {
        if (aGlyph.mWidth == 0)
            continue;
        if (x + aGlyph.mWidth + 1 > aSheetWidth) {
            x = 1;
            y += aShelf + 1;
            aShelf = 0;
        }
        aGlyph.mSheetX = x;
        aGlyph.mSheetY = y;
        x += aGlyph.mWidth + 1;
        aShelf = std::max(aShelf, aGlyph.mHeight);
    }
    aMade.mSheetWidth = aSheetWidth;
    aMade.mSheetHeight = y + aShelf + 1;
    Picture aSheet(aMade.mSheetWidth, aMade.mSheetHeight);
    for (const Glyph& aGlyph : aMade.mGlyphs)
        for (int gy = 0; gy < aGlyph.mHeight; ++gy)
            std::copy_n(&aGlyph.mRgba[static_cast<size_t>(gy) * aGlyph.mWidth * 4], aGlyph.mWidth * 4,
                        aSheet.At(aGlyph.mSheetX, aGlyph.mSheetY + gy));
    if (!WritePng(theOutDir + "/" + theFont.mName + ".png", aSheet))
        Fail("cannot write " + theOutDir + "/" + theFont.mName + ".png");

    for (const Glyph& a : aMade.mGlyphs)
        for (const Glyph& b : aMade.mGlyphs) {
            if (a.mCode == '\'' || a.mCode == '"' || a.mCode == '\\' || b.mCode == '\'' || b.mCode == '"' ||
                b.mCode == '\\')
                continue;
            const int k = aFaces.Kerning(a.mCode, b.mCode);
            if (k != 0)
                aMade.mKerning.push_back({std::string(1, static_cast<char>(a.mCode)) + static_cast<char>(b.mCode),
                                          std::clamp(k, -128, 127)});
        }
    for (const Glyph& aGlyph : aMade.mGlyphs)
        if (aGlyph.mWidth > 0)
            aMade.mGlyphBottom = std::max(aMade.mGlyphBottom, aMade.mAscent - aGlyph.mTop + aGlyph.mHeight);
    return aMade;
}

void WriteDescriptor(const std::string& thePath, const FontSpec& theFont, const Made& theMade,
                     const std::string& theFaceNote)
{
    std::ostringstream d;
    d << "# " << theFont.mName << ": made by tesselon-fontmaker from " << theFaceNote << " at " << theFont.mPixels
      << " px. Do not edit; change assets/fonts/fonts.txt.\n";
    if (theFont.mPointSize > 0)
        d << "SetDefaultPointSize " << theFont.mPointSize << ";\n";
    d << "CreateLayer Main;\n";
    d << "LayerSetImage Main '" << theFont.mName << ".png';\n";
    d << "LayerSetAscent Main " << theMade.mAscent << ";\n";
    d << "LayerSetAscentPadding Main " << theMade.mAscentPadding << ";\n";
    // The layer's height is the lowest glyph bottom; the offset makes the line distance the face's.
    d << "LayerSetLineSpacingOffset Main " << theMade.mLineSpacing - theMade.mGlyphBottom << ";\n";

    std::string aChars, anOffsets, aRects, aDrawn, aWidths, anAll;
    for (const Glyph& g : theMade.mGlyphs) {
        anAll += (anAll.empty() ? "" : " ") + Quoted(g.mCode);
        aWidths += (aWidths.empty() ? "" : " ") + std::to_string(g.mAdvance);
        if (g.mWidth == 0)
            continue;
        aDrawn += (aDrawn.empty() ? "" : " ") + Quoted(g.mCode);
        anOffsets += (anOffsets.empty() ? "" : " ") + std::string("(") + std::to_string(g.mLeft) + " " +
                     std::to_string(theMade.mAscent - g.mTop) + ")";
        aRects += (aRects.empty() ? "" : " ") + std::string("(") + std::to_string(g.mSheetX) + " " +
                  std::to_string(g.mSheetY) + " " + std::to_string(g.mWidth) + " " + std::to_string(g.mHeight) + ")";
    }
    // Offsets before the image map, which measures the layer's height with them.
    d << "LayerSetCharOffsets Main (" << aDrawn << ") (" << anOffsets << ");\n";
    d << "LayerSetImageMap Main (" << aDrawn << ") (" << aRects << ");\n";
    d << "LayerSetCharWidths Main (" << anAll << ") (" << aWidths << ");\n";
    if (!theMade.mKerning.empty()) {
        std::string aPairs, aValues;
        for (const auto& [aPair, aValue] : theMade.mKerning) {
            aPairs += (aPairs.empty() ? "'" : " '") + aPair + "'";
            aValues += (aValues.empty() ? "" : " ") + std::to_string(aValue);
        }
        d << "LayerSetKerningPairs Main (" << aPairs << ") (" << aValues << ");\n";
    }
    std::ofstream anOut(thePath, std::ios::binary);
    anOut << d.str();
    if (!anOut.flush())
        Fail("cannot write " + thePath);
}

// A picture of sample lines in every font, for looking at them: each glyph's pixels laid over a
// plaster-coloured ground at its pen position.
void WritePreview(const std::string& thePath, const std::vector<std::pair<FontSpec, Made>>& theFonts)
{
    const std::string aLines[] = {
        "The quick brown fox jumps over the lazy dog. 0123456789",
        "WELCOME TO TESSELON! Jupiter, Neptune & Proserpina: 98%",
        "\xC0\xC9\xCE\xD5\xDC \xE0\xE9\xEE\xF5\xFC \x80 \x84\x93\x94\x85 \x96\x97 \xA9 \xAE \x99 \xDF\xE6\xF8"};
    int aHeight = 8;
    for (const auto& f : theFonts)
        aHeight += f.second.mLineSpacing * 3 + 8;
    Picture aPicture(820, aHeight);
    for (int y = 0; y < aPicture.mHeight; ++y)
        for (int x = 0; x < aPicture.mWidth; ++x) {
            uint8_t* p = aPicture.At(x, y);
            const bool aDark = x >= 560;
            p[0] = aDark ? 0x1F : 0xE2;
            p[1] = aDark ? 0x3A : 0xD8;
            p[2] = aDark ? 0x6B : 0xC3;
            p[3] = 255;
        }
    int aBase = 4;
    for (const auto& [aFont, aMade] : theFonts) {
        std::map<int, const Glyph*> aByCode;
        for (const Glyph& g : aMade.mGlyphs)
            aByCode[g.mCode] = &g;
        const bool aGold = aFont.mStyle == "gold";
        for (const std::string& aLine : aLines) {
            aBase += aMade.mLineSpacing;
            int aPen = 6;
            for (unsigned char c : aLine) {
                const Glyph* g = aByCode.count(c) ? aByCode[c] : nullptr;
                if (g == nullptr)
                    continue;
                for (int gy = 0; gy < g->mHeight; ++gy)
                    for (int gx = 0; gx < g->mWidth; ++gx) {
                        const int px = aPen + g->mLeft + gx, py = aBase - g->mTop + gy;
                        if (px < 0 || py < 0 || px >= aPicture.mWidth || py >= aPicture.mHeight)
                            continue;
                        const uint8_t* s = &g->mRgba[(static_cast<size_t>(gy) * g->mWidth + gx) * 4];
                        uint8_t* p = aPicture.At(px, py);
                        // Plain fonts are shown in umber on the light ground and white on the blue.
                        const bool aDark = px >= 560;
                        const uint8_t aInk[3] = {static_cast<uint8_t>(aDark ? 255 : 0x3B),
                                                 static_cast<uint8_t>(aDark ? 255 : 0x26),
                                                 static_cast<uint8_t>(aDark ? 255 : 0x18)};
                        for (int k = 0; k < 3; ++k) {
                            const int src = aGold ? s[k] : aInk[k];
                            p[k] = static_cast<uint8_t>((src * s[3] + p[k] * (255 - s[3])) / 255);
                        }
                    }
                aPen += g->mAdvance;
            }
        }
        aBase += 8;
    }
    if (!WritePng(thePath, aPicture))
        Fail("cannot write " + thePath);
}

bool CopyFile(const std::string& theFrom, const std::string& theTo)
{
    std::ifstream anIn(theFrom, std::ios::binary);
    if (!anIn)
        return false;
    std::ofstream anOut(theTo, std::ios::binary);
    anOut << anIn.rdbuf();
    return static_cast<bool>(anOut.flush());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "-preview")) {
        std::fprintf(stderr, "usage: %s SPEC OUTDIR [-preview FILE.png]\n", argv[0]);
        return 2;
    }
    const Spec aSpec = ReadSpec(argv[1]);
    const std::string anOutDir = argv[2];
    FT_Library aLibrary;
    if (FT_Init_FreeType(&aLibrary) != 0)
        Fail("FreeType does not start");
    std::map<std::string, const Face*> aUsed;
    std::vector<std::pair<FontSpec, Made>> aMadeFonts;
    for (const FontSpec& aFont : aSpec.mFonts) {
        std::map<std::string, const Face*> aFontFaces;
        Made aMade = MakeFont(aLibrary, aSpec, aFont, anOutDir, &aFontFaces);
        std::string aNote;
        for (const auto& [aName, aFace] : aFontFaces) {
            const size_t aSlash = aFace->mFile.rfind('/');
            aNote += (aNote.empty() ? "" : ", ") + aFace->mFile.substr(aSlash + 1) + " (" + aFace->mPackage + ")";
        }
        WriteDescriptor(anOutDir + "/" + aFont.mName + ".txt", aFont, aMade, aNote);
        aUsed.insert(aFontFaces.begin(), aFontFaces.end());
        aMadeFonts.emplace_back(aFont, std::move(aMade));
    }
    FT_Done_FreeType(aLibrary);
    std::map<std::string, std::string> aLicences; // package -> licence file
    std::error_code anError;
    std::filesystem::create_directories(anOutDir + "/licences", anError);
    for (const auto& [aName, aFace] : aUsed)
        aLicences[aFace->mPackage] = aFace->mLicence;
    for (const auto& [aPackage, aFile] : aLicences)
        if (!CopyFile(aFile, anOutDir + "/licences/" + aPackage + ".txt"))
            Fail("cannot copy the licence " + aFile + " into " + anOutDir + "/licences/");
    if (argc == 5)
        WritePreview(argv[4], aMadeFonts);
    return 0;
}
