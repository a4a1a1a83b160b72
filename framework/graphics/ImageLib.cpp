// Image files: the picture type, loading by name with the alpha companion, and shared helpers.
#include "framework/graphics/ImageLib.h"

#include "platform/DebugOutput.h"
#include "platform/Files.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace ImageLib {

Image::~Image()
{
    std::free(mBits);
}

namespace Detail {

bool SizeAllowed(int64_t theWidth, int64_t theHeight)
{
    return theWidth > 0 && theHeight > 0 && theWidth <= kMaxImageSide && theHeight <= kMaxImageSide &&
           theWidth * theHeight <= kMaxImagePixels;
}

uint32_t* AllocatePixels(int32_t theWidth, int32_t theHeight)
{
    if (!SizeAllowed(theWidth, theHeight))
        return nullptr;
    // calloc rather than new[]: large arrays come zeroed from the system without being touched.
    return static_cast<uint32_t*>(std::calloc(size_t(theWidth) * size_t(theHeight), sizeof(uint32_t)));
}

Image* MakeImage(int32_t theWidth, int32_t theHeight, uint32_t* theBits)
{
    Image* anImage = new (std::nothrow) Image();
    if (anImage == nullptr) {
        std::free(theBits);
        return nullptr;
    }
    anImage->mWidth = theWidth;
    anImage->mHeight = theHeight;
    anImage->mBits = theBits;
    return anImage;
}

Image* DecodeFile(const std::string& theFileName, Image* (*theDecoder)(const uint8_t*, size_t))
{
    // The file is read whole and closed before decoding, so every reader decodes from memory
    // and the decoders the fuzzers exercise are exactly the ones the game uses.
    // A picture file larger than any the program draws is refused before it is read.
    constexpr size_t kMaxImageFileSize = size_t(64) << 20;
    std::vector<uint8_t> aData;
    if (!Platform::ReadWholeFile(theFileName, &aData, nullptr, kMaxImageFileSize))
        return nullptr;
    return theDecoder(aData.data(), aData.size());
}

} // namespace Detail

Image* GetTGAImage(const std::string& theFileName)
{
    return Detail::DecodeFile(theFileName, DecodeTGAImage);
}
Image* GetJPEGImage(const std::string& theFileName)
{
    return Detail::DecodeFile(theFileName, DecodeJPEGImage);
}
Image* GetPNGImage(const std::string& theFileName)
{
    return Detail::DecodeFile(theFileName, DecodePNGImage);
}
Image* GetGIFImage(const std::string& theFileName)
{
    return Detail::DecodeFile(theFileName, DecodeGIFImage);
}

namespace {

bool EqualsIgnoringCase(const std::string& theA, const char* theB)
{
    size_t i = 0;
    for (; i < theA.size() && theB[i] != '\0'; ++i) {
        unsigned char a = static_cast<unsigned char>(theA[i]);
        unsigned char b = static_cast<unsigned char>(theB[i]);
        if (a >= 'A' && a <= 'Z')
            a = static_cast<unsigned char>(a - 'A' + 'a');
        if (a != b)
            return false;
    }
    return i == theA.size() && theB[i] == '\0';
}

// Index just past the last '/' or '\\' (0 when there is none).
size_t FilePartStart(const std::string& theFileName)
{
    size_t aSlash = theFileName.find_last_of("/\\");
    return aSlash == std::string::npos ? 0 : aSlash + 1;
}

Image* GetColorImage(const std::string& theFileName)
{
    std::string anExtension;
    std::string aBaseName = theFileName;
    size_t aDot = theFileName.rfind('.');
    if (aDot != std::string::npos && aDot >= FilePartStart(theFileName)) {
        anExtension = theFileName.substr(aDot);
        aBaseName = theFileName.substr(0, aDot);
    }

    struct Reader {
        const char* mExtension;
        Image* (*mRead)(const std::string&);
    };
    static const Reader kReaders[] = {
        {".tga", GetTGAImage},
        {".jpg", GetJPEGImage},
        {".png", GetPNGImage},
        {".gif", GetGIFImage},
    };
    for (const Reader& aReader : kReaders) {
        if (!anExtension.empty() && !EqualsIgnoringCase(anExtension, aReader.mExtension))
            continue;
        if (Image* anImage = aReader.mRead(aBaseName + aReader.mExtension))
            return anImage;
    }
    return nullptr;
}

} // namespace

Image* GetImage(const std::string& theFileName, bool theLookForAlphaImage)
{
    Image* anImage = GetColorImage(theFileName);
    if (!theLookForAlphaImage)
        return anImage;

    size_t aFileStart = FilePartStart(theFileName);
    Image* anAlphaImage = GetImage(theFileName.substr(0, aFileStart) + "_" + theFileName.substr(aFileStart), false);
    if (anAlphaImage == nullptr)
        anAlphaImage = GetImage(theFileName + "_", false);
    if (anAlphaImage == nullptr)
        return anImage;

    if (anImage == nullptr) {
        // The alpha picture alone: white, with its blue channel as alpha.
        size_t aCount = size_t(anAlphaImage->mWidth) * size_t(anAlphaImage->mHeight);
        for (size_t i = 0; i < aCount; ++i)
            anAlphaImage->mBits[i] = ((anAlphaImage->mBits[i] & 0xFF) << 24) | 0x00FFFFFF;
        return anAlphaImage;
    }

    if (anImage->mWidth == anAlphaImage->mWidth && anImage->mHeight == anAlphaImage->mHeight) {
        size_t aCount = size_t(anImage->mWidth) * size_t(anImage->mHeight);
        for (size_t i = 0; i < aCount; ++i)
            anImage->mBits[i] = (anImage->mBits[i] & 0x00FFFFFF) | ((anAlphaImage->mBits[i] & 0xFF) << 24);
    } else {
        // A companion of another size is ignored and the colour picture stays as it was; say so,
        // since otherwise the art mistake shows only as a missing transparency.
        Platform::DebugOutput("ImageLib: alpha picture of another size ignored for '" + theFileName + "' (" +
                              std::to_string(anAlphaImage->mWidth) + "x" + std::to_string(anAlphaImage->mHeight) +
                              " for " + std::to_string(anImage->mWidth) + "x" + std::to_string(anImage->mHeight) +
                              ")\n");
    }
    delete anAlphaImage;
    return anImage;
}

} // namespace ImageLib
