// PNG reading and writing through libpng.
#include "framework/graphics/ImageLib.h"

#include "platform/Files.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

// libpng reports errors by longjmp back to the setjmp below. The functions that hold a setjmp
// keep no C++ object with a destructor alive across it (only plain pointers and integers, the
// changed ones volatile), so the jump skips nothing that needed cleaning up.

namespace ImageLib {

namespace {

struct MemoryInput {
    const uint8_t* mData;
    size_t mSize;
    size_t mPos;
};

void ReadFromMemory(png_structp thePng, png_bytep theDest, size_t theCount)
{
    MemoryInput* anInput = static_cast<MemoryInput*>(png_get_io_ptr(thePng));
    if (anInput->mSize - anInput->mPos < theCount)
        png_error(thePng, "Read Error");
    std::memcpy(theDest, anInput->mData + anInput->mPos, theCount);
    anInput->mPos += theCount;
}

struct MemoryOutput {
    uint8_t* mData;
    size_t mSize;
    size_t mCapacity;
};

void WriteToMemory(png_structp thePng, png_bytep theSource, size_t theCount)
{
    MemoryOutput* anOutput = static_cast<MemoryOutput*>(png_get_io_ptr(thePng));
    if (anOutput->mCapacity - anOutput->mSize < theCount) {
        size_t aCapacity = anOutput->mCapacity * 2 + theCount + 4096;
        uint8_t* aData = static_cast<uint8_t*>(std::realloc(anOutput->mData, aCapacity));
        if (aData == nullptr)
            png_error(thePng, "Write Error");
        anOutput->mData = aData;
        anOutput->mCapacity = aCapacity;
    }
    std::memcpy(anOutput->mData + anOutput->mSize, theSource, theCount);
    anOutput->mSize += theCount;
}

void FlushMemory(png_structp) { }

} // namespace

Image* DecodePNGImage(const uint8_t* theData, size_t theSize)
{
    if (theData == nullptr)
        return nullptr;
    MemoryInput anInput = {theData, theSize, 0};

    // The library's own version string: a reader built for another version is refused by it.
    png_structp aPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (aPng == nullptr)
        return nullptr;
    png_infop anInfo = png_create_info_struct(aPng);
    if (anInfo == nullptr) {
        png_destroy_read_struct(&aPng, nullptr, nullptr);
        return nullptr;
    }

    uint32_t* volatile aBits = nullptr;
    if (setjmp(png_jmpbuf(aPng))) {
        png_destroy_read_struct(&aPng, &anInfo, nullptr);
        std::free(aBits);
        return nullptr;
    }

    png_set_read_fn(aPng, &anInput, ReadFromMemory);
    png_set_user_limits(aPng, kMaxImageSide, kMaxImageSide);
    // Text and the other chunks no picture of ours needs are passed over unread: a broken file
    // claiming a text chunk of 2 GiB otherwise costs that much memory (and seconds) first.
    static const png_byte kNeverRead[] = "iTXt\0tEXt\0zTXt\0pCAL\0sCAL\0sPLT";
    png_set_keep_unknown_chunks(aPng, PNG_HANDLE_CHUNK_NEVER, kNeverRead, 6);
    png_read_info(aPng, anInfo);

    png_uint_32 aWidth = 0;
    png_uint_32 aHeight = 0;
    int aBitDepth = 0;
    int aColorType = 0;
    int anInterlace = 0;
    png_get_IHDR(aPng, anInfo, &aWidth, &aHeight, &aBitDepth, &aColorType, &anInterlace, nullptr, nullptr);
    if (!Detail::SizeAllowed(aWidth, aHeight))
        png_error(aPng, "Image too large");

    // Every row arrives as blue, green, red, alpha: the ARGB words in memory order.
    png_set_expand(aPng);
    png_set_filler(aPng, 0xFF, PNG_FILLER_AFTER);
    png_set_expand(aPng);
    png_set_gray_to_rgb(aPng);
    png_set_bgr(aPng);
    // Without these a 16-bit row would be twice the width of a picture row and an interlaced
    // file would show only its passes' raw rows.
    png_set_strip_16(aPng);
    int aPasses = png_set_interlace_handling(aPng);
    png_read_update_info(aPng, anInfo);
    if (png_get_rowbytes(aPng, anInfo) != size_t(aWidth) * 4)
        png_error(aPng, "Unexpected row size");

    aBits = Detail::AllocatePixels(int32_t(aWidth), int32_t(aHeight));
    if (aBits == nullptr)
        png_error(aPng, "Out of memory");
    // Each pass refines rows in place, so every row is read once per pass.
    for (int aPass = 0; aPass < aPasses; ++aPass) {
        for (png_uint_32 y = 0; y < aHeight; ++y) {
            png_bytep aRow = reinterpret_cast<png_bytep>(aBits + size_t(y) * aWidth);
            png_read_rows(aPng, &aRow, nullptr, 1);
        }
    }
    png_read_end(aPng, anInfo);
    png_destroy_read_struct(&aPng, &anInfo, nullptr);
    return Detail::MakeImage(int32_t(aWidth), int32_t(aHeight), aBits);
}

namespace {

// Encodes theImage into theOutput (malloc'd; the caller frees it, also on failure).
bool EncodePNG(const Image* theImage, MemoryOutput* theOutput)
{
    png_structp aPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (aPng == nullptr)
        return false;
    png_infop anInfo = png_create_info_struct(aPng);
    if (anInfo == nullptr) {
        png_destroy_write_struct(&aPng, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(aPng))) {
        png_destroy_write_struct(&aPng, &anInfo);
        return false;
    }

    png_set_write_fn(aPng, theOutput, WriteToMemory, FlushMemory);
    png_color_8 aSignificant = {};
    aSignificant.red = 8;
    aSignificant.green = 8;
    aSignificant.blue = 8;
    aSignificant.alpha = 8;
    png_set_sBIT(aPng, anInfo, &aSignificant);
    png_set_bgr(aPng);
    png_set_IHDR(aPng, anInfo, png_uint_32(theImage->mWidth), png_uint_32(theImage->mHeight), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(aPng, anInfo);
    // The ARGB words lie in memory as blue, green, red, alpha; the BGR transform makes them RGBA.
    for (int32_t y = 0; y < theImage->mHeight; ++y)
        png_write_row(aPng, reinterpret_cast<png_const_bytep>(theImage->mBits + size_t(y) * size_t(theImage->mWidth)));
    png_write_end(aPng, anInfo);
    png_destroy_write_struct(&aPng, &anInfo);
    return true;
}

} // namespace

bool WritePNGImage(const std::string& theFileName, Image* theImage)
{
    if (theImage == nullptr || theImage->mBits == nullptr || theImage->mWidth <= 0 || theImage->mHeight <= 0)
        return false;
    // Encoded in memory first, so that a failure leaves any earlier file as it was.
    MemoryOutput anOutput = {nullptr, 0, 0};
    bool aResult =
        EncodePNG(theImage, &anOutput) && Platform::WriteFileAtomic(theFileName, anOutput.mData, anOutput.mSize);
    std::free(anOutput.mData);
    return aResult;
}

} // namespace ImageLib
