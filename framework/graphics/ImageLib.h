// Image files: TGA, JPEG, PNG and GIF read into 32-bit ARGB pictures; PNG and JPEG written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ImageLib {

// A decoded picture: mWidth x mHeight packed 0xAARRGGBB words, rows from the top, alpha 255
// opaque. The picture owns mBits (allocated with std::malloc or std::calloc, freed with
// std::free; whoever takes the array over frees it so and sets mBits to null). Whoever receives
// a picture from a reader deletes it.
class Image {
public:
    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    uint32_t* GetBits() const { return mBits; }

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t* mBits = nullptr;
};

// Limits every reader enforces before it allocates: files that claim more give null.
constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 24;

// Loads theFileName, choosing the reader by its extension (".tga", ".jpg", ".png", ".gif",
// compared ignoring case) or trying all four in that order when it has none; a reader opens the
// base name with its own lower-case extension. With theLookForAlphaImage a greyscale companion
// ("dir/_file" first, then "name_") lends its blue channel as alpha. Null when nothing loads.
Image* GetImage(const std::string& theFileName, bool theLookForAlphaImage);

// Single-format readers: null for a missing, unreadable, damaged or unsupported file.
Image* GetTGAImage(const std::string& theFileName);  // uncompressed 32-bit, rows from the top
Image* GetJPEGImage(const std::string& theFileName); // colour or greyscale; CMYK is refused
Image* GetPNGImage(const std::string& theFileName);  // any PNG; 16-bit channels keep the high byte
Image* GetGIFImage(const std::string& theFileName);  // first image of the file only

// The same decoders over bytes already in memory (the file readers read the file whole and call
// these). Data shorter than it claims gives null, never a read past theSize.
Image* DecodeTGAImage(const uint8_t* theData, size_t theSize);
Image* DecodeJPEGImage(const uint8_t* theData, size_t theSize);
Image* DecodePNGImage(const uint8_t* theData, size_t theSize);
Image* DecodeGIFImage(const uint8_t* theData, size_t theSize);

// Writers: 8-bit RGBA PNG; RGB baseline JPEG of quality 80 (alpha dropped). The file is
// replaced whole or not at all. False when the picture is empty or anything fails.
bool WritePNGImage(const std::string& theFileName, Image* theImage);
bool WriteJPEGImage(const std::string& theFileName, Image* theImage);

namespace Detail {
// True when a picture of this size is within the limits above.
bool SizeAllowed(int64_t theWidth, int64_t theHeight);
// A zero-filled pixel array of theWidth x theHeight (std::calloc), or null when out of memory
// or over the limits.
uint32_t* AllocatePixels(int32_t theWidth, int32_t theHeight);
// A picture that takes over theBits.
Image* MakeImage(int32_t theWidth, int32_t theHeight, uint32_t* theBits);
// Reads the whole file through the platform file layer and hands it to theDecoder.
Image* DecodeFile(const std::string& theFileName, Image* (*theDecoder)(const uint8_t*, size_t));
} // namespace Detail

} // namespace ImageLib
