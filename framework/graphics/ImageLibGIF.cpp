// GIF87a/GIF89a reader: the first image of the file, LZW-decoded, interlacing and transparency honoured.
#include "framework/graphics/ImageLib.h"

#include <cstring>

namespace ImageLib {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kNoCode = -1;

// Bytes read front to back; reading past the end gives -1 and stays there.
class ByteReader {
public:
    ByteReader(const uint8_t* theData, size_t theSize) : mData(theData), mSize(theSize) { }

    int Get() { return mPos < mSize ? mData[mPos++] : -1; }
    bool Read(uint8_t* theDest, size_t theCount)
    {
        if (mSize - mPos < theCount)
            return false;
        std::memcpy(theDest, mData + mPos, theCount);
        mPos += theCount;
        return true;
    }
    // Skips data sub-blocks up to and including the zero-length one; false at the end of data.
    bool SkipSubBlocks()
    {
        for (;;) {
            int aLength = Get();
            if (aLength < 0)
                return false;
            if (aLength == 0)
                return true;
            if (mSize - mPos < size_t(aLength))
                return false;
            mPos += size_t(aLength);
        }
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// The colour table in use: entries beyond the table's size (or all of them when there is no
// table) are transparent black, as are pixels of the transparent index.
struct Palette {
    uint32_t mColors[256] = {};
    int mCount = 0;
    int mTransparent = kNoCode;

    uint32_t ColorOf(int theIndex) const
    {
        if (theIndex == mTransparent || theIndex >= mCount)
            return 0;
        return mColors[theIndex];
    }
};

bool ReadColorTable(ByteReader& theReader, int theFlags, Palette* thePalette)
{
    int aCount = 1 << ((theFlags & 7) + 1);
    uint8_t aRGB[256 * 3];
    if (!theReader.Read(aRGB, size_t(aCount) * 3))
        return false;
    for (int i = 0; i < aCount; ++i)
        thePalette->mColors[i] =
            0xFF000000 | (uint32_t(aRGB[i * 3]) << 16) | (uint32_t(aRGB[i * 3 + 1]) << 8) | uint32_t(aRGB[i * 3 + 2]);
    thePalette->mCount = aCount;
    return true;
}

// Places decoded indices in the picture, row by row or in the four interlace passes, and
// ignores whatever comes after the last pixel.
class PixelSink {
public:
    PixelSink(uint32_t* theBits, int32_t theWidth, int32_t theHeight, bool theInterlaced, const Palette& thePalette)
        : mBits(theBits), mWidth(theWidth), mHeight(theHeight), mInterlaced(theInterlaced), mPalette(thePalette)
    { }

    bool Full() const { return mRow >= mHeight; }

    void Put(uint8_t theIndex)
    {
        if (Full())
            return;
        mBits[size_t(mRow) * size_t(mWidth) + size_t(mX)] = mPalette.ColorOf(theIndex);
        if (++mX < mWidth)
            return;
        mX = 0;
        if (!mInterlaced) {
            ++mRow;
            return;
        }
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        mRow += kStep[mPass];
        // A pass with no row inside the picture is passed over; after the last pass mRow stays
        // at or past the height, which marks the picture full.
        while (mRow >= mHeight && mPass < 3) {
            ++mPass;
            mRow = kStart[mPass];
        }
    }

private:
    uint32_t* mBits;
    int32_t mWidth;
    int32_t mHeight;
    bool mInterlaced;
    const Palette& mPalette;
    int32_t mX = 0;
    int32_t mRow = 0;
    int mPass = 0;
};

// Codes of theReader's data sub-blocks, taken from the low end of a bit buffer that each new
// byte joins from above. -1 once the sub-blocks (or the data) end.
class CodeReader {
public:
    explicit CodeReader(ByteReader& theReader) : mReader(theReader) { }

    int Next(int theBits)
    {
        while (mBitCount < theBits) {
            if (mBlockLeft == 0) {
                if (mEnded)
                    return -1;
                int aLength = mReader.Get();
                if (aLength <= 0) {
                    mEnded = true;
                    return -1;
                }
                mBlockLeft = aLength;
            }
            int aByte = mReader.Get();
            if (aByte < 0) {
                mEnded = true;
                return -1;
            }
            --mBlockLeft;
            mBuffer |= uint32_t(aByte) << mBitCount;
            mBitCount += 8;
        }
        int aCode = int(mBuffer & ((1u << theBits) - 1));
        mBuffer >>= theBits;
        mBitCount -= theBits;
        return aCode;
    }

private:
    ByteReader& mReader;
    uint32_t mBuffer = 0;
    int mBitCount = 0;
    int mBlockLeft = 0;
    bool mEnded = false;
};

void DecodeLZW(ByteReader& theReader, int theMinCodeSize, PixelSink& theSink)
{
    // Minimum code sizes above 11 would put the clear code outside the 4096-entry table; such
    // data yields no pixels.
    if (theMinCodeSize < 1 || theMinCodeSize > 11)
        return;

    uint16_t aPrefix[kMaxCodes];
    uint8_t aSuffix[kMaxCodes];
    uint8_t aStack[kMaxCodes + 1];
    const int aClear = 1 << theMinCodeSize;
    const int anEnd = aClear + 1;
    for (int i = 0; i < aClear; ++i) {
        aPrefix[i] = 0;
        aSuffix[i] = uint8_t(i);
    }

    CodeReader aCodes(theReader);
    int aCodeSize = theMinCodeSize + 1;
    int aNextFree = aClear + 2;
    int aPrevious = kNoCode;
    uint8_t aPreviousFirst = 0; // first byte of the previous code's string

    while (!theSink.Full()) {
        int aCode = aCodes.Next(aCodeSize);
        if (aCode < 0 || aCode == anEnd || aCode > aNextFree)
            return;
        if (aCode == aClear) {
            aCodeSize = theMinCodeSize + 1;
            aNextFree = aClear + 2;
            aPrevious = kNoCode;
            continue;
        }
        if (aPrevious == kNoCode) {
            // The first code after a clear stands for one byte; anything else has no string yet.
            if (aCode >= aClear)
                return;
            theSink.Put(uint8_t(aCode));
            aPrevious = aCode;
            aPreviousFirst = uint8_t(aCode);
            continue;
        }

        // Unwind the code's string onto the stack, last byte first. Every entry's prefix is a
        // smaller code, so the walk ends within the table's size.
        int aDepth = 0;
        int aWalk = aCode;
        if (aCode == aNextFree) {
            aStack[aDepth++] = aPreviousFirst;
            aWalk = aPrevious;
        }
        while (aWalk >= aClear) {
            aStack[aDepth++] = aSuffix[aWalk];
            aWalk = aPrefix[aWalk];
        }
        aStack[aDepth++] = uint8_t(aWalk);
        uint8_t aFirst = uint8_t(aWalk);
        while (aDepth > 0)
            theSink.Put(aStack[--aDepth]);

        if (aNextFree >= kMaxCodes)
            return; // the table is full: decoding ends here
        aPrefix[aNextFree] = uint16_t(aPrevious);
        aSuffix[aNextFree] = aFirst;
        ++aNextFree;
        if (aNextFree == (1 << aCodeSize) && aNextFree < kMaxCodes)
            ++aCodeSize;
        aPrevious = aCode;
        aPreviousFirst = aFirst;
    }
}

} // namespace

Image* DecodeGIFImage(const uint8_t* theData, size_t theSize)
{
    if (theData == nullptr)
        return nullptr;
    ByteReader aReader(theData, theSize);

    uint8_t aSignature[6];
    if (!aReader.Read(aSignature, 6) ||
        (std::memcmp(aSignature, "GIF87", 5) != 0 && std::memcmp(aSignature, "GIF89", 5) != 0))
        return nullptr;

    // Logical screen: only the flags matter; the screen size and background are not used.
    uint8_t aScreen[7];
    if (!aReader.Read(aScreen, 7))
        return nullptr;
    Palette aGlobal;
    if ((aScreen[4] & 0x80) != 0 && !ReadColorTable(aReader, aScreen[4], &aGlobal))
        return nullptr;

    int aTransparent = kNoCode;
    for (bool aFound = false; !aFound;) {
        int aBlock = aReader.Get();
        if (aBlock < 0 || aBlock == 0x3B)
            return nullptr; // no image before the end
        if (aBlock == 0x2C) {
            aFound = true;
        } else if (aBlock == 0x21) {
            int aLabel = aReader.Get();
            if (aLabel < 0)
                return nullptr;
            if (aLabel == 0xF9) {
                // Graphic control: flags, delay (2), transparent index, in the first sub-block.
                int aLength = aReader.Get();
                if (aLength < 0)
                    return nullptr;
                uint8_t aControl[255];
                if (!aReader.Read(aControl, size_t(aLength)))
                    return nullptr;
                if (aLength >= 4 && (aControl[0] & 1) != 0)
                    aTransparent = aControl[3];
                if (aLength != 0 && !aReader.SkipSubBlocks())
                    return nullptr;
            } else if (!aReader.SkipSubBlocks()) {
                // Comments, application blocks (a looping animation's "NETSCAPE2.0" among them)
                // and unknown extensions carry nothing this reader keeps.
                return nullptr;
            }
        }
        // Any other byte is passed over.
    }

    uint8_t aDescriptor[9];
    if (!aReader.Read(aDescriptor, 9))
        return nullptr;
    int32_t aWidth = aDescriptor[4] | (aDescriptor[5] << 8);
    int32_t aHeight = aDescriptor[6] | (aDescriptor[7] << 8);
    if (!Detail::SizeAllowed(aWidth, aHeight))
        return nullptr;
    int aFlags = aDescriptor[8];

    Palette aLocal;
    if ((aFlags & 0x80) != 0 && !ReadColorTable(aReader, aFlags, &aLocal))
        return nullptr;
    Palette& aPalette = (aFlags & 0x80) != 0 ? aLocal : aGlobal;
    aPalette.mTransparent = aTransparent;

    // Zero-filled, so pixels that decoding does not reach are transparent black.
    uint32_t* aBits = Detail::AllocatePixels(aWidth, aHeight);
    if (aBits == nullptr)
        return nullptr;
    PixelSink aSink(aBits, aWidth, aHeight, (aFlags & 0x40) != 0, aPalette);
    int aMinCodeSize = aReader.Get();
    if (aMinCodeSize >= 0)
        DecodeLZW(aReader, aMinCodeSize, aSink);
    return Detail::MakeImage(aWidth, aHeight, aBits);
}

} // namespace ImageLib
