// Images the tests and benchmarks make for themselves: from pixels, of one colour, or painted by a
// function of the position. Header-only: only the programs that link the graphics library include
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/graphics/MemoryImage.h"

namespace TestImages {

// An image of the kind (a MemoryImage, or a DDImage of a display) made for theOwner (its
// application, or its display) and holding thePixels: theWidth x theHeight of 0xAARRGGBB, row by row.
template <class Kind, class Owner>
std::unique_ptr<Kind> ImageOf(Owner* theOwner, const std::vector<uint32_t>& thePixels, int32_t theWidth,
                              int32_t theHeight)
{
    auto anImage = std::make_unique<Kind>(theOwner);
    anImage->SetBits(thePixels.data(), theWidth, theHeight);
    return anImage;
}

// A memory image of no application holding thePixels.
inline std::unique_ptr<Quib::MemoryImage> FromPixels(const std::vector<uint32_t>& thePixels, int32_t theWidth,
                                                     int32_t theHeight)
{
    return ImageOf<Quib::MemoryImage>(static_cast<Quib::GraphicsHost*>(nullptr), thePixels, theWidth, theHeight);
}

// A memory image of one colour.
inline std::unique_ptr<Quib::MemoryImage> Solid(int32_t theWidth, int32_t theHeight, uint32_t theArgb)
{
    return FromPixels(std::vector<uint32_t>(size_t(theWidth) * size_t(theHeight), theArgb), theWidth, theHeight);
}

// Gives theImage theWidth x theHeight pixels whose colour is theColorAt(x, y).
inline void Paint(Quib::MemoryImage* theImage, int32_t theWidth, int32_t theHeight,
                  const std::function<uint32_t(int x, int y)>& theColorAt)
{
    std::vector<uint32_t> aPixels(size_t(theWidth) * size_t(theHeight));
    for (int32_t y = 0; y < theHeight; ++y)
        for (int32_t x = 0; x < theWidth; ++x)
            aPixels[size_t(y) * size_t(theWidth) + size_t(x)] = theColorAt(x, y);
    theImage->SetBits(aPixels.data(), theWidth, theHeight);
}

// A memory image whose pixel at (x, y) is theColorAt(x, y).
inline std::unique_ptr<Quib::MemoryImage> Painted(int32_t theWidth, int32_t theHeight,
                                                  const std::function<uint32_t(int x, int y)>& theColorAt)
{
    auto anImage = std::make_unique<Quib::MemoryImage>(nullptr);
    Paint(anImage.get(), theWidth, theHeight, theColorAt);
    return anImage;
}

} // namespace TestImages
