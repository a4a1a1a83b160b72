// JPEG reading and writing through libjpeg.
#include "framework/graphics/ImageLib.h"

#include "platform/Files.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

// libjpeg reports errors through error_exit, which here prints the library's message and jumps
// back to the setjmp in the reader or writer. Those functions keep no C++ object with a
// destructor alive across the setjmp (only plain pointers, the changed ones volatile).

namespace ImageLib {

namespace {

// The decoder may use at most this much memory of its own (beyond the picture itself).
constexpr long kMaxLibraryMemory = 256L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr mPublic; // first, so that the library's pointer is also ours
    jmp_buf mJump;

    static void Exit(j_common_ptr theInfo)
    {
        ErrorManager* aManager = reinterpret_cast<ErrorManager*>(theInfo->err);
        aManager->mPublic.output_message(theInfo);
        longjmp(aManager->mJump, 1);
    }
    // The library's standard manager with errors jumping to mJump, for a codec's err field.
    jpeg_error_mgr* Install()
    {
        jpeg_std_error(&mPublic);
        mPublic.error_exit = Exit;
        return &mPublic;
    }
};

} // namespace

Image* DecodeJPEGImage(const uint8_t* theData, size_t theSize)
{
    if (theData == nullptr || theSize == 0)
        return nullptr;

    jpeg_decompress_struct anInfo;
    ErrorManager anError;
    anInfo.err = anError.Install();
    uint32_t* volatile aBits = nullptr;
    if (setjmp(anError.mJump)) {
        jpeg_destroy_decompress(&anInfo);
        std::free(aBits);
        return nullptr;
    }

    jpeg_create_decompress(&anInfo);
    anInfo.mem->max_memory_to_use = kMaxLibraryMemory;
    jpeg_mem_src(&anInfo, theData, static_cast<unsigned long>(theSize));
    jpeg_read_header(&anInfo, TRUE);
    if (!Detail::SizeAllowed(anInfo.image_width, anInfo.image_height)) {
        jpeg_destroy_decompress(&anInfo);
        return nullptr;
    }
    // Greyscale and colour both come out as three bytes per pixel; four-channel (CMYK) files
    // have no conversion to RGB here and are refused.
    if (anInfo.num_components != 1 && anInfo.num_components != 3) {
        jpeg_destroy_decompress(&anInfo);
        return nullptr;
    }
    anInfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&anInfo);
    if (anInfo.output_components != 3 || !Detail::SizeAllowed(anInfo.output_width, anInfo.output_height)) {
        jpeg_destroy_decompress(&anInfo);
        return nullptr;
    }

    const int32_t aWidth = int32_t(anInfo.output_width);
    const int32_t aHeight = int32_t(anInfo.output_height);
    JSAMPARRAY aLine =
        (*anInfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&anInfo), JPOOL_IMAGE, anInfo.output_width * 3, 1);
    aBits = Detail::AllocatePixels(aWidth, aHeight);
    if (aBits == nullptr) {
        jpeg_destroy_decompress(&anInfo);
        return nullptr;
    }
    while (anInfo.output_scanline < anInfo.output_height) {
        uint32_t* aRow = aBits + size_t(anInfo.output_scanline) * size_t(aWidth);
        if (jpeg_read_scanlines(&anInfo, aLine, 1) != 1)
            break; // cannot happen with an in-memory source; never loop on it
        const JSAMPLE* aSample = aLine[0];
        for (int32_t x = 0; x < aWidth; ++x, aSample += 3)
            aRow[x] = 0xFF000000 | (uint32_t(aSample[0]) << 16) | (uint32_t(aSample[1]) << 8) | uint32_t(aSample[2]);
    }
    if (anInfo.output_scanline < anInfo.output_height) {
        jpeg_destroy_decompress(&anInfo);
        std::free(aBits);
        return nullptr;
    }
    jpeg_finish_decompress(&anInfo);
    jpeg_destroy_decompress(&anInfo);
    return Detail::MakeImage(aWidth, aHeight, aBits);
}

namespace {

// A destination that grows a malloc'd buffer; whoever made it frees mData, also after a failure.
struct MemoryDestination {
    jpeg_destination_mgr mPublic; // first, so that the library's pointer is also ours
    JOCTET* mData;
    size_t mCapacity;
    size_t mSize;
};

void InitDestination(j_compress_ptr theInfo)
{
    MemoryDestination* aDest = reinterpret_cast<MemoryDestination*>(theInfo->dest);
    aDest->mCapacity = 64 * 1024;
    aDest->mData = static_cast<JOCTET*>(std::malloc(aDest->mCapacity));
    if (aDest->mData == nullptr) {
        theInfo->err->msg_code = JERR_OUT_OF_MEMORY;
        theInfo->err->error_exit(reinterpret_cast<j_common_ptr>(theInfo));
    }
    aDest->mPublic.next_output_byte = aDest->mData;
    aDest->mPublic.free_in_buffer = aDest->mCapacity;
}

boolean GrowDestination(j_compress_ptr theInfo)
{
    // Called when the whole buffer is full.
    MemoryDestination* aDest = reinterpret_cast<MemoryDestination*>(theInfo->dest);
    size_t aCapacity = aDest->mCapacity * 2;
    JOCTET* aData = static_cast<JOCTET*>(std::realloc(aDest->mData, aCapacity));
    if (aData == nullptr) {
        theInfo->err->msg_code = JERR_OUT_OF_MEMORY;
        theInfo->err->error_exit(reinterpret_cast<j_common_ptr>(theInfo));
    }
    aDest->mData = aData;
    aDest->mPublic.next_output_byte = aData + aDest->mCapacity;
    aDest->mPublic.free_in_buffer = aCapacity - aDest->mCapacity;
    aDest->mCapacity = aCapacity;
    return TRUE;
}

void TermDestination(j_compress_ptr theInfo)
{
    MemoryDestination* aDest = reinterpret_cast<MemoryDestination*>(theInfo->dest);
    aDest->mSize = aDest->mCapacity - aDest->mPublic.free_in_buffer;
}

// Encodes theImage as an RGB baseline JPEG of quality 80 into theDest.
bool EncodeJPEG(const Image* theImage, MemoryDestination* theDest)
{
    jpeg_compress_struct anInfo;
    ErrorManager anError;
    anInfo.err = anError.Install();
    JSAMPLE* volatile aRowBuffer = nullptr;
    if (setjmp(anError.mJump)) {
        jpeg_destroy_compress(&anInfo);
        std::free(aRowBuffer);
        return false;
    }

    jpeg_create_compress(&anInfo);
    anInfo.image_width = JDIMENSION(theImage->mWidth);
    anInfo.image_height = JDIMENSION(theImage->mHeight);
    anInfo.input_components = 3;
    anInfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&anInfo);
    jpeg_set_quality(&anInfo, 80, TRUE);
    theDest->mPublic.init_destination = InitDestination;
    theDest->mPublic.empty_output_buffer = GrowDestination;
    theDest->mPublic.term_destination = TermDestination;
    anInfo.dest = &theDest->mPublic;
    jpeg_start_compress(&anInfo, TRUE);

    aRowBuffer = static_cast<JSAMPLE*>(std::malloc(size_t(theImage->mWidth) * 3));
    if (aRowBuffer == nullptr) {
        jpeg_destroy_compress(&anInfo);
        return false;
    }
    for (int32_t y = 0; y < theImage->mHeight; ++y) {
        const uint32_t* aPixel = theImage->mBits + size_t(y) * size_t(theImage->mWidth);
        JSAMPLE* aSample = aRowBuffer;
        for (int32_t x = 0; x < theImage->mWidth; ++x, aSample += 3) {
            aSample[0] = JSAMPLE(aPixel[x] >> 16);
            aSample[1] = JSAMPLE(aPixel[x] >> 8);
            aSample[2] = JSAMPLE(aPixel[x]);
        }
        JSAMPROW aRow = aRowBuffer;
        jpeg_write_scanlines(&anInfo, &aRow, 1);
    }
    std::free(aRowBuffer);
    aRowBuffer = nullptr;
    jpeg_finish_compress(&anInfo);
    jpeg_destroy_compress(&anInfo);
    return true;
}

} // namespace

bool WriteJPEGImage(const std::string& theFileName, Image* theImage)
{
    if (theImage == nullptr || theImage->mBits == nullptr || theImage->mWidth <= 0 || theImage->mHeight <= 0)
        return false;
    // Encoded in memory first, so that a failure leaves any earlier file as it was.
    MemoryDestination aDest = {};
    bool aResult = EncodeJPEG(theImage, &aDest) && Platform::WriteFileAtomic(theFileName, aDest.mData, aDest.mSize);
    std::free(aDest.mData);
    return aResult;
}

} // namespace ImageLib
