// Image files the image-file tests make for themselves: PNG and JPEG written with the libraries
// directly, TGA and GIF put together byte by byte (with a small LZW encoder of our own).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/ImageLib.h"

namespace ImageLibFixtures {

using Bytes = std::vector<uint8_t>;

using ImagePtr = std::unique_ptr<ImageLib::Image>;

// A picture made by hand: theWidth x theHeight pixels, thePixels row by row, or zeroed when
// thePixels is empty (held as ImageLib::Image holds what it reads).
ImagePtr HandMadeImage(int theWidth, int theHeight, const std::vector<uint32_t>& thePixels = {});

void WriteBytes(const std::string& thePath, const Bytes& theBytes);
Bytes ReadBytes(const std::string& thePath);

// --- TGA -------------------------------------------------------------------------------------
// An 18-byte header and the pixels as blue, green, red, alpha (the ARGB words little-endian).
Bytes MakeTGA(int theWidth, int theHeight, const std::vector<uint32_t>& thePixels, uint8_t theDepth = 32,
              uint8_t theDescriptor = 0x28);

// --- PNG -------------------------------------------------------------------------------------
struct PNGSpec {
    int mWidth = 1;
    int mHeight = 1;
    int mColorType = 6; // PNG_COLOR_TYPE_RGB_ALPHA
    int mBitDepth = 8;
    bool mInterlaced = false;
    Bytes mRows;                    // mHeight rows of packed samples (16-bit samples big-endian)
    std::vector<uint32_t> mPalette; // 0xRRGGBB entries for palette images
    Bytes mTransparency;            // tRNS: alpha per palette entry
    int mTransparentGrey = -1;      // tRNS for a grey image
};
Bytes MakePNG(const PNGSpec& theSpec);
// theBytes with the header's width and height replaced (and its checksum mended).
Bytes PatchPNGSize(const Bytes& theBytes, uint32_t theWidth, uint32_t theHeight);

// --- JPEG ------------------------------------------------------------------------------------
// theSamples: theComponents bytes per pixel, rows from the top. theComponents 1 grey, 3 RGB, 4 CMYK.
Bytes MakeJPEG(int theWidth, int theHeight, int theComponents, const Bytes& theSamples, int theQuality = 95);
// What a JPEG file's header says, as libjpeg reads it; mRead false when it cannot.
struct JPEGFacts {
    bool mRead = false;
    int mComponents = 0;
    int mColorSpace = 0; // libjpeg's J_COLOR_SPACE (JCS_UNKNOWN until read)
    bool mProgressive = false;
    bool mArithmetic = false;
    int mFirstLumaQuant = 0;
    int mWidth = 0;
    int mHeight = 0;
};
JPEGFacts ReadJPEGFacts(const Bytes& theFile);

// --- GIF -------------------------------------------------------------------------------------
// LZW codes of theIndices as a GIF encoder writes them, starting with a clear code and ending with
// the end code. With theClearWhenFull false the encoder keeps emitting codes once its table is
// full, without the clear code decoders expect.
Bytes EncodeLZW(const Bytes& theIndices, int theMinCodeSize, bool theClearWhenFull = true);
// Packs codes of the given bit widths, low bits first, as a GIF code stream.
Bytes PackCodes(const std::vector<std::pair<int, int>>& theCodesAndWidths);
// Wraps a code stream in data sub-blocks of at most theBlockSize bytes and the terminator.
Bytes SubBlocks(const Bytes& theData, size_t theBlockSize = 255);

Bytes GIFHeader(int theWidth, int theHeight, const std::vector<uint32_t>& theGlobalTable,
                const char* theSignature = "GIF89a");
Bytes GIFGraphicControl(int theTransparentIndex, bool theFlag = true);
Bytes GIFNetscapeLoop();
Bytes GIFComment(const std::string& theText);
// Image descriptor, local table, code size byte and the LZW data of theIndices (stream order).
Bytes GIFImage(int theWidth, int theHeight, const std::vector<uint32_t>& theLocalTable, bool theInterlaced,
               int theMinCodeSize, const Bytes& theIndices, size_t theBlockSize = 255);
// Image descriptor, local table and the code size byte followed by theData as it stands.
Bytes GIFImageRaw(int theWidth, int theHeight, const std::vector<uint32_t>& theLocalTable, bool theInterlaced,
                  int theMinCodeSize, const Bytes& theData);

Bytes Join(std::initializer_list<Bytes> theParts);

// A colour table of theCount distinct opaque-looking entries (0xRRGGBB).
std::vector<uint32_t> TestPalette(int theCount);

} // namespace ImageLibFixtures
