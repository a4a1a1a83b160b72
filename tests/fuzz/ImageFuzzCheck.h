// What every image-reader fuzz target asks of a picture a reader returns: within the readers'
// limits, and backed by as many pixels as it claims.
#pragma once

#include "framework/graphics/ImageLib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline void CheckDecodedImage(ImageLib::Image* theImage)
{
    if (theImage == nullptr)
        return;
    if (theImage->mBits == nullptr || theImage->mWidth <= 0 || theImage->mHeight <= 0 ||
        theImage->mWidth > ImageLib::kMaxImageSide || theImage->mHeight > ImageLib::kMaxImageSide ||
        int64_t(theImage->mWidth) * theImage->mHeight > ImageLib::kMaxImagePixels)
        std::abort();
    // Touch the last pixel so that a short array shows up under the address checker.
    volatile uint32_t aLast = theImage->mBits[size_t(theImage->mWidth) * size_t(theImage->mHeight) - 1];
    (void)aLast;
    delete theImage;
}
