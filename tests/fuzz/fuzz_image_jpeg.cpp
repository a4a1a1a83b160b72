// Fuzz target: the JPEG reader over arbitrary bytes. Any picture it returns must be within limits.
#include "framework/graphics/ImageLib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    ImageLib::Image* anImage = ImageLib::DecodeJPEGImage(theData, theSize);
    if (anImage != nullptr) {
        if (anImage->mBits == nullptr || anImage->mWidth <= 0 || anImage->mHeight <= 0 ||
            anImage->mWidth > ImageLib::kMaxImageSide || anImage->mHeight > ImageLib::kMaxImageSide ||
            int64_t(anImage->mWidth) * anImage->mHeight > ImageLib::kMaxImagePixels)
            std::abort();
        // Touch the last pixel so that a short array shows up under the address checker.
        volatile uint32_t aLast = anImage->mBits[size_t(anImage->mWidth) * size_t(anImage->mHeight) - 1];
        (void)aLast;
        delete anImage;
    }
    return 0;
}
