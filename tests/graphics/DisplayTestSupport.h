// Shared pieces of the display tests: a display device on the headless platform display in a
// chosen surface format, and images made from pixel lists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "platform/headless/HeadlessVideo.h"
#include "tests/support/TestImages.h"

namespace DisplayTest {

// The surface layouts the pixel loops are checked in, named for the test names.
struct FormatCase {
    const char* mName;
    Platform::PixelFormat mFormat;
};

inline const FormatCase kFormats[] = {
    {"565", Platform::PixelFormat::Rgb565()},
    {"555", Platform::PixelFormat::Rgb555()},
    {"8888", Platform::PixelFormat::Xrgb8888()},
};

// A display device whose surfaces are made in theFormat, without opening a screen (so formats the
// platform's screens never have, like 5-5-5, can be drawn on).
struct FormatDisplay {
    Platform::HeadlessDisplay mPlatform;
    Quib::DDInterface mDD{nullptr};

    explicit FormatDisplay(const Platform::PixelFormat& theFormat)
    {
        mDD.mDD = &mPlatform;
        mDD.SetPixelFormat(theFormat);
    }
    ~FormatDisplay() { mDD.mDD = nullptr; }
};

inline std::vector<uint32_t> Filled(int32_t theWidth, int32_t theHeight, uint32_t theArgb)
{
    return std::vector<uint32_t>(size_t(theWidth) * size_t(theHeight), theArgb);
}

// A surface image holding thePixels, with its surface made.
inline std::unique_ptr<Quib::DDImage> SurfaceImage(Quib::DDInterface& theDD, const std::vector<uint32_t>& thePixels,
                                                   int32_t theWidth, int32_t theHeight)
{
    auto anImage = TestImages::ImageOf<Quib::DDImage>(&theDD, thePixels, theWidth, theHeight);
    anImage->GenerateSurface();
    return anImage;
}

// The raw surface value at (x, y) of an image's surface.
inline uint32_t SurfaceValue(Quib::DDImage& theImage, int32_t x, int32_t y)
{
    Platform::Surface& aSurface = *theImage.mSurface;
    const int32_t aBytes = aSurface.Format().BytesPerPixel();
    std::vector<uint8_t> aPixels(size_t(aSurface.Width()) * aBytes * aSurface.Height());
    aSurface.ReadPixels(aPixels.data(), aSurface.Width() * aBytes);
    const uint8_t* p = aPixels.data() + (size_t(y) * aSurface.Width() + x) * aBytes;
    return aBytes == 2 ? uint32_t(p[0] | (p[1] << 8))
                       : uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}

} // namespace DisplayTest
