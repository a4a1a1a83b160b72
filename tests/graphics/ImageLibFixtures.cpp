// Image files the image-file tests make for themselves.
#include "tests/graphics/ImageLibFixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace ImageLibFixtures {

// Too few pixels leave the rest zero, since calloc clears the memory, and surplus ones are
// ignored. If the allocation fails, the image comes back with its size set and mBits null.
ImagePtr HandMadeImage(int theWidth, int theHeight, const std::vector<uint32_t>& thePixels)
{
    const size_t aCount = size_t(theWidth) * size_t(theHeight);
    ImagePtr anImage = std::make_unique<ImageLib::Image>();
    anImage->mWidth = theWidth;
    anImage->mHeight = theHeight;
    // std::calloc: the image frees its pixels with std::free.
    anImage->mBits = static_cast<uint32_t*>(std::calloc(aCount, sizeof(uint32_t)));
    if (anImage->mBits != nullptr)
        std::copy_n(thePixels.begin(), std::min(thePixels.size(), aCount), anImage->mBits);
    return anImage;
}

void WriteBytes(const std::string& thePath, const Bytes& theBytes)
{
    std::ofstream aStream(thePath, std::ios::binary | std::ios::trunc);
    // A stream that could not be opened stays in its failed state through the write, so the one
    // test below covers opening and writing.
    aStream.write(reinterpret_cast<const char*>(theBytes.data()), std::streamsize(theBytes.size()));
    if (!aStream)
        throw std::runtime_error("cannot write " + thePath);
}

// A file that cannot be opened gives an empty result, not an exception.
Bytes ReadBytes(const std::string& thePath)
{
    std::ifstream aStream(thePath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(aStream), std::istreambuf_iterator<char>());
}

Bytes Join(std::initializer_list<Bytes> theParts)
{
    Bytes aResult;
    for (const Bytes& aPart : theParts)
        aResult.insert(aResult.end(), aPart.begin(), aPart.end());
    return aResult;
}

// Appends the low 16 bits with the lower byte first, the order TGA and GIF use: 300 (0x012C)
// becomes 2C 01.
static void Put16(Bytes& theBytes, int theValue)
{
    theBytes.push_back(uint8_t(theValue & 0xFF));
    theBytes.push_back(uint8_t((theValue >> 8) & 0xFF));
}

// --- TGA ---

Bytes MakeTGA(int theWidth, int theHeight, const std::vector<uint32_t>& thePixels, uint8_t theDepth,
              uint8_t theDescriptor)
{
    // The first 12 bytes of the header: no identification text, no colour map, image type 2 for
    // uncompressed true colour, and an origin of 0, 0.
    Bytes aBytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(aBytes, theWidth);
    Put16(aBytes, theHeight);
    aBytes.push_back(theDepth);
    aBytes.push_back(theDescriptor);
    // Each pixel takes four bytes, blue, green, red, alpha, whatever theDepth says. Depth,
    // descriptor and size go into the header unchecked, so a caller can make a file whose header
    // and data disagree.
    for (uint32_t aPixel : thePixels)
        for (int aShift = 0; aShift < 32; aShift += 8)
            aBytes.push_back(uint8_t(aPixel >> aShift));
    return aBytes;
}

// --- PNG ---

static void AppendToBytes(png_structp thePng, png_bytep theData, size_t theCount)
{
    // libpng hands back the pointer given to png_set_write_fn, which is the caller's vector.
    Bytes* aBytes = static_cast<Bytes*>(png_get_io_ptr(thePng));
    aBytes->insert(aBytes->end(), theData, theData + theCount);
}

// The bytes are in the vector already, so there is nothing to flush.
static void NoFlush(png_structp) { }

// Kept apart from MakePNG so that libpng's longjmp passes over no object with a destructor: the
// output vector lives in the caller, and the locals here are plain data.
static bool WritePNGInto(const PNGSpec& theSpec, Bytes* theOut, size_t theRowBytes)
{
    png_structp aPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop anInfo = png_create_info_struct(aPng);
    // Errors in the calls below come back to this point a second time, with a value other than 0.
    // The structures are freed and the caller learns of it by false.
    if (setjmp(png_jmpbuf(aPng))) {
        png_destroy_write_struct(&aPng, &anInfo);
        return false;
    }
    png_set_write_fn(aPng, theOut, AppendToBytes, NoFlush);
    png_set_IHDR(aPng, anInfo, png_uint_32(theSpec.mWidth), png_uint_32(theSpec.mHeight), theSpec.mBitDepth,
                 theSpec.mColorType, theSpec.mInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Room for the 256 entries a PNG palette may have; a spec must not carry more.
    png_color aPalette[256];
    if (!theSpec.mPalette.empty()) {
        for (size_t i = 0; i < theSpec.mPalette.size(); ++i)
            aPalette[i] = {png_byte(theSpec.mPalette[i] >> 16), png_byte(theSpec.mPalette[i] >> 8),
                           png_byte(theSpec.mPalette[i])};
        png_set_PLTE(aPng, anInfo, aPalette, int(theSpec.mPalette.size()));
    }
    // Transparency has two forms in libpng: a list of alpha values for palette entries, or one
    // grey value that counts as transparent. A negative mTransparentGrey means that there is none,
    // since 0 is a valid grey.
    if (!theSpec.mTransparency.empty())
        png_set_tRNS(aPng, anInfo, theSpec.mTransparency.data(), int(theSpec.mTransparency.size()), nullptr);
    if (theSpec.mTransparentGrey >= 0) {
        png_color_16 aGrey = {};
        aGrey.gray = png_uint_16(theSpec.mTransparentGrey);
        png_set_tRNS(aPng, anInfo, nullptr, 0, &aGrey);
    }
    png_write_info(aPng, anInfo);
    // Gives 7 passes for an interlaced image and 1 otherwise. The full rows are handed over in
    // every pass, and libpng picks the pixels that belong to it.
    int aPasses = png_set_interlace_handling(aPng);
    for (int aPass = 0; aPass < aPasses; ++aPass)
        for (int y = 0; y < theSpec.mHeight; ++y)
            png_write_row(aPng, theSpec.mRows.data() + size_t(y) * theRowBytes);
    png_write_end(aPng, anInfo);
    png_destroy_write_struct(&aPng, &anInfo);
    return true;
}

Bytes MakePNG(const PNGSpec& theSpec)
{
    // Grey and palette images both have one sample per pixel and fall to the last case.
    int aChannels = theSpec.mColorType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                    : theSpec.mColorType == PNG_COLOR_TYPE_RGB        ? 3
                    : theSpec.mColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                      : 1;
    // Rows are padded to whole bytes: 5 palette pixels of 2 bits are 10 bits and take 2 bytes.
    // Checking the total below keeps WritePNGInto from reading past the end of mRows.
    size_t aRowBytes = (size_t(theSpec.mWidth) * aChannels * theSpec.mBitDepth + 7) / 8;
    if (theSpec.mRows.size() != aRowBytes * size_t(theSpec.mHeight))
        throw std::runtime_error("PNG fixture rows have the wrong size");
    Bytes aBytes;
    if (!WritePNGInto(theSpec, &aBytes, aRowBytes))
        throw std::runtime_error("libpng refused the PNG fixture");
    return aBytes;
}

// Changes the size that the header claims and leaves the pixel data alone, so the two no longer
// agree. The input must be a PNG of at least 33 bytes that starts with signature and IHDR.
Bytes PatchPNGSize(const Bytes& theBytes, uint32_t theWidth, uint32_t theHeight)
{
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), ..., CRC over type + data.
    Bytes aBytes = theBytes;
    // PNG numbers have their highest byte first, so i = 0 takes the top 8 bits.
    for (int i = 0; i < 4; ++i) {
        aBytes[16 + i] = uint8_t(theWidth >> (24 - 8 * i));
        aBytes[20 + i] = uint8_t(theHeight >> (24 - 8 * i));
    }
    // The sum covers the 4 bytes of the type and the 13 of data from offset 12, and is stored
    // right behind them at 12 + 17 = 29. With the old sum a decoder would stop at the checksum and
    // not get to the size.
    uLong aCrc = crc32(0, aBytes.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        aBytes[29 + i] = uint8_t(aCrc >> (24 - 8 * i));
    return aBytes;
}

// --- JPEG ---

// libjpeg's errors jump back to the setjmp of the function that installed this.
struct FixtureJpegError {
    jpeg_error_mgr mPublic; // first, so that the library's pointer is also ours
    jmp_buf mJump;

    // The library's own handler ends the process, and error_exit must not return to its caller, so
    // this one jumps.
    static void Exit(j_common_ptr theInfo) { longjmp(reinterpret_cast<FixtureJpegError*>(theInfo->err)->mJump, 1); }
    jpeg_error_mgr* Install()
    {
        // Fills in every handler, so the replacement has to come after it. The returned pointer
        // leads into this object, which must live as long as the JPEG structure that uses it.
        jpeg_std_error(&mPublic);
        mPublic.error_exit = Exit;
        return &mPublic;
    }
};

static bool WriteJPEGInto(int theWidth, int theHeight, int theComponents, const uint8_t* theSamples, int theQuality,
                          unsigned char** theData, unsigned long* theSize)
{
    jpeg_compress_struct anInfo;
    FixtureJpegError anError;
    // Set before jpeg_create_compress, because that call can report errors itself.
    anInfo.err = anError.Install();
    if (setjmp(anError.mJump)) {
        jpeg_destroy_compress(&anInfo);
        return false;
    }
    jpeg_create_compress(&anInfo);
    // With a null pointer and a size of 0 the library allocates the buffer and enlarges it as
    // needed. It is the caller's to free.
    jpeg_mem_dest(&anInfo, theData, theSize);
    anInfo.image_width = JDIMENSION(theWidth);
    anInfo.image_height = JDIMENSION(theHeight);
    anInfo.input_components = theComponents;
    anInfo.in_color_space = theComponents == 1 ? JCS_GRAYSCALE : theComponents == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on the input colour space, so that is set first, and they include a
    // quality, so theQuality has to follow.
    jpeg_set_defaults(&anInfo);
    jpeg_set_quality(&anInfo, theQuality, TRUE);
    jpeg_start_compress(&anInfo, TRUE);
    for (int y = 0; y < theHeight; ++y) {
        // The library's row type is not const, although compression just reads the samples.
        JSAMPROW aRow = const_cast<JSAMPROW>(theSamples + size_t(y) * size_t(theWidth) * size_t(theComponents));
        jpeg_write_scanlines(&anInfo, &aRow, 1);
    }
    jpeg_finish_compress(&anInfo);
    jpeg_destroy_compress(&anInfo);
    return true;
}

// Reads the header and decodes no pixels. mRead becomes true only once the header has been read;
// an error returns a default JPEGFacts instead.
JPEGFacts ReadJPEGFacts(const Bytes& theFile)
{
    jpeg_decompress_struct anInfo;
    FixtureJpegError anError;
    anInfo.err = anError.Install();
    if (setjmp(anError.mJump)) {
        jpeg_destroy_decompress(&anInfo);
        return JPEGFacts();
    }
    jpeg_create_decompress(&anInfo);
    // The library reads straight from theFile, which stays alive until the structure is destroyed.
    jpeg_mem_src(&anInfo, theFile.data(), static_cast<unsigned long>(theFile.size()));
    jpeg_read_header(&anInfo, TRUE);
    JPEGFacts aFacts;
    aFacts.mRead = true;
    aFacts.mComponents = anInfo.num_components;
    aFacts.mColorSpace = anInfo.jpeg_color_space;
    aFacts.mProgressive = anInfo.progressive_mode;
    aFacts.mArithmetic = anInfo.arith_code;
    // The first value of quantisation table 0, or -1 when the file has defined no such table
    // before its image data.
    aFacts.mFirstLumaQuant = anInfo.quant_tbl_ptrs[0] ? anInfo.quant_tbl_ptrs[0]->quantval[0] : -1;
    aFacts.mWidth = int(anInfo.image_width);
    aFacts.mHeight = int(anInfo.image_height);
    jpeg_destroy_decompress(&anInfo);
    return aFacts;
}

Bytes MakeJPEG(int theWidth, int theHeight, int theComponents, const Bytes& theSamples, int theQuality)
{
    if (theSamples.size() != size_t(theWidth) * size_t(theHeight) * size_t(theComponents))
        throw std::runtime_error("JPEG fixture samples have the wrong size");
    unsigned char* aData = nullptr;
    unsigned long aSize = 0;
    bool aWritten = WriteJPEGInto(theWidth, theHeight, theComponents, theSamples.data(), theQuality, &aData, &aSize);
    Bytes aBytes;
    if (aWritten)
        aBytes.assign(aData, aData + aSize);
    // Freed before the throw, so the buffer is released on success and on failure.
    free(aData);
    if (!aWritten)
        throw std::runtime_error("libjpeg refused the JPEG fixture");
    return aBytes;
}

// --- GIF ---

namespace {

// Packs codes of varying width into bytes starting at the lowest bit, as GIF wants. Codes 4 and 5
// of 3 bits each give one byte, 4 + (5 << 3) = 44, whose unused top bits stay 0.
class BitPacker {
public:
    void Put(int theCode, int theWidth)
    {
        for (int i = 0; i < theWidth; ++i) {
            // A byte is added when its first bit is due, so codes that end on a byte border leave
            // no empty byte behind.
            if (mBit == 0)
                mBytes.push_back(0);
            if ((theCode >> i) & 1)
                mBytes.back() = uint8_t(mBytes.back() | (1 << mBit));
            mBit = (mBit + 1) & 7;
        }
    }
    Bytes mBytes;

private:
    int mBit = 0;
};

} // namespace

// Takes the widths as given and follows no table, so a caller can build streams that EncodeLZW
// would not produce.
Bytes PackCodes(const std::vector<std::pair<int, int>>& theCodesAndWidths)
{
    BitPacker aPacker;
    for (auto [aCode, aWidth] : theCodesAndWidths)
        aPacker.Put(aCode, aWidth);
    return aPacker.mBytes;
}

// With a minimum size of 2, clear is 4, end is 5 and new entries start at 6. The indices 1 1 1 1
// become the codes 4, 1, 6, 1, 5, the first four 3 bits wide and the last one 4. The indices must
// be below the clear code.
Bytes EncodeLZW(const Bytes& theIndices, int theMinCodeSize, bool theClearWhenFull)
{
    const int aClear = 1 << theMinCodeSize;
    const int anEnd = aClear + 1;
    BitPacker aPacker;

    // The code width is the one the decoder will be reading with, so its state is followed
    // here: it adds a table entry for every code but the first after a clear.
    int aDecoderSize = theMinCodeSize + 1;
    int aDecoderNext = aClear + 2;
    bool aDecoderFirst = true;
    auto Emit = [&](int theCode) {
        // Written before the state changes, so a clear code still goes out in the old width, which
        // is what the decoder reads it with.
        aPacker.Put(theCode, aDecoderSize);
        if (theCode == aClear) {
            aDecoderSize = theMinCodeSize + 1;
            aDecoderNext = aClear + 2;
            aDecoderFirst = true;
        } else if (aDecoderFirst) {
            aDecoderFirst = false;
        } else if (aDecoderNext < 4096) {
            ++aDecoderNext;
            // The width grows when the next free entry no longer fits it, at 8 for 3 bits. At 4096
            // it stays, since GIF codes have at most 12 bits.
            if (aDecoderNext == (1 << aDecoderSize) && aDecoderNext < 4096)
                ++aDecoderSize;
        }
    };

    // Maps a known code and the index that follows it to the code for the longer run.
    std::map<std::pair<int, int>, int> aTable;
    int aNext = aClear + 2;
    // No run has begun yet. Empty input leaves it so, and the stream is then just clear and end.
    int aCurrent = -1;
    Emit(aClear);
    for (uint8_t anIndex : theIndices) {
        if (aCurrent < 0) {
            aCurrent = anIndex;
            continue;
        }
        auto aFound = aTable.find({aCurrent, anIndex});
        if (aFound != aTable.end()) {
            aCurrent = aFound->second;
            continue;
        }
        Emit(aCurrent);
        // Codes end at 4095. A full table is either cleared below or, without theClearWhenFull,
        // kept as it is while the coding goes on with it.
        if (aNext < 4096)
            aTable[{aCurrent, anIndex}] = aNext++;
        if (aNext == 4096 && theClearWhenFull) {
            Emit(aClear);
            aTable.clear();
            aNext = aClear + 2;
        }
        aCurrent = anIndex;
    }
    if (aCurrent >= 0)
        Emit(aCurrent);
    Emit(anEnd);
    return aPacker.mBytes;
}

// Each block starts with its length in one byte, so theBlockSize must be from 1 to 255; 0 would
// never advance. The closing 0 is written for empty data too.
Bytes SubBlocks(const Bytes& theData, size_t theBlockSize)
{
    Bytes aBytes;
    for (size_t aPos = 0; aPos < theData.size(); aPos += theBlockSize) {
        size_t aCount = std::min(theBlockSize, theData.size() - aPos);
        aBytes.push_back(uint8_t(aCount));
        aBytes.insert(aBytes.end(), theData.begin() + long(aPos), theData.begin() + long(aPos + aCount));
    }
    aBytes.push_back(0);
    return aBytes;
}

// Flag bits and entries of a colour table, padded to a power of two (at least 2).
static int TableFlags(const std::vector<uint32_t>& theTable, Bytes* theEntries)
{
    if (theTable.empty())
        return 0;
    // The format stores n for a table of 2 << n colours. Three colours give n = 1, four entries
    // with the last one black, and flags of 0x81.
    int aBits = 0;
    while ((size_t(2) << aBits) < theTable.size())
        ++aBits;
    for (int i = 0; i < (2 << aBits); ++i) {
        uint32_t aColor = size_t(i) < theTable.size() ? theTable[size_t(i)] : 0;
        theEntries->push_back(uint8_t(aColor >> 16));
        theEntries->push_back(uint8_t(aColor >> 8));
        theEntries->push_back(uint8_t(aColor));
    }
    return 0x80 | aBits;
}

Bytes GIFHeader(int theWidth, int theHeight, const std::vector<uint32_t>& theGlobalTable, const char* theSignature)
{
    Bytes aBytes(theSignature, theSignature + 6);
    Put16(aBytes, theWidth);
    Put16(aBytes, theHeight);
    // The flag byte comes before the entries in the file, but TableFlags yields both at once, so
    // the entries wait here.
    Bytes anEntries;
    aBytes.push_back(uint8_t(TableFlags(theGlobalTable, &anEntries)));
    aBytes.push_back(0); // background
    aBytes.push_back(0); // aspect
    aBytes.insert(aBytes.end(), anEntries.begin(), anEntries.end());
    return aBytes;
}

Bytes GIFGraphicControl(int theTransparentIndex, bool theFlag)
{
    // Bit 0 of the flags says whether the index counts as transparent; 0x04 asks for the picture
    // to be left in place. The delay is 10 hundredths of a second. The index is written even when
    // the flag is off.
    return {0x21, 0xF9, 4, uint8_t(theFlag ? 0x05 : 0x04), 10, 0, uint8_t(theTransparentIndex), 0};
}

Bytes GIFNetscapeLoop()
{
    // The application block that GIF players read for looping: an 11 byte name, then a sub-block
    // of 3 bytes with the number 1 and a count of 0, which means repeat without end.
    static const uint8_t kBlock[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                     'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
    return Bytes(std::begin(kBlock), std::end(kBlock));
}

Bytes GIFComment(const std::string& theText)
{
    Bytes aBytes = {0x21, 0xFE};
    Bytes aSub = SubBlocks(Bytes(theText.begin(), theText.end()));
    aBytes.insert(aBytes.end(), aSub.begin(), aSub.end());
    return aBytes;
}

Bytes GIFImageRaw(int theWidth, int theHeight, const std::vector<uint32_t>& theLocalTable, bool theInterlaced,
                  int theMinCodeSize, const Bytes& theData)
{
    Bytes aBytes = {0x2C, 0, 0, 0, 0};
    Put16(aBytes, theWidth);
    Put16(aBytes, theHeight);
    Bytes anEntries;
    // The interlace bit shares its byte with the table flags. It is only a flag: rows are not
    // reordered, so the data must already be in the order the file should have.
    aBytes.push_back(uint8_t(TableFlags(theLocalTable, &anEntries) | (theInterlaced ? 0x40 : 0)));
    aBytes.insert(aBytes.end(), anEntries.begin(), anEntries.end());
    aBytes.push_back(uint8_t(theMinCodeSize));
    // Copied as it is, so for a valid image theData must already be cut into sub-blocks with the
    // closing 0; GIFImage does that for plain indices.
    aBytes.insert(aBytes.end(), theData.begin(), theData.end());
    return aBytes;
}

Bytes GIFImage(int theWidth, int theHeight, const std::vector<uint32_t>& theLocalTable, bool theInterlaced,
               int theMinCodeSize, const Bytes& theIndices, size_t theBlockSize)
{
    return GIFImageRaw(theWidth, theHeight, theLocalTable, theInterlaced, theMinCodeSize,
                       SubBlocks(EncodeLZW(theIndices, theMinCodeSize), theBlockSize));
}

std::vector<uint32_t> TestPalette(int theCount)
{
    std::vector<uint32_t> aTable;
    // Green falls and blue rises with the index, so up to 256 entries all differ and a wrong index
    // shows as a wrong colour. Entry 0 is 0x0BFF00 and entry 1 is 0x30FE01.
    for (int i = 0; i < theCount; ++i)
        aTable.push_back(uint32_t(((i * 37 + 11) & 0xFF) << 16 | ((255 - i) & 0xFF) << 8 | (i & 0xFF)));
    return aTable;
}

} // namespace ImageLibFixtures
