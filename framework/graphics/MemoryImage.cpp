// Memory images: pixel forms, caches, transparency flags and the palette conversion.
#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/TextureData.h"

namespace Quib {

namespace {

// Pixels of a width x height image; 0 for an empty or negative size. size_t so that large images
// cannot wrap the count.
size_t PixelCount(int32_t theWidth, int32_t theHeight)
{
    if (theWidth <= 0 || theHeight <= 0)
        return 0;
    return size_t(theWidth) * size_t(theHeight);
}

// Frees an array the image owns and forgets it.
template <typename T>
void FreeArray(T*& theArray)
{
    delete[] theArray;
    theArray = nullptr;
}

// The premultiplied native words live on a 64-byte boundary, as the display's pixels do, so that
// the vector rows of the surface blits read them in whole aligned vectors beside aligned stores.
uint32_t* NewNativeWords(size_t theCount)
{
    return static_cast<uint32_t*>(::operator new[](theCount * sizeof(uint32_t), std::align_val_t(64)));
}

// Aligned new[] has to be paired with aligned delete[], so mNativeBits goes through here and not
// through FreeArray.
void FreeNativeWords(uint32_t*& theWords)
{
    if (theWords != nullptr)
        ::operator delete[](theWords, std::align_val_t(64));
    theWords = nullptr;
}

// One word more than theCount is allocated for the guard, so a count of 0 still gives a valid
// array holding just the guard word.
uint32_t* NewPixels(size_t theCount)
{
    uint32_t* aBits = new uint32_t[theCount + 1];
    std::memset(aBits, 0, theCount * sizeof(uint32_t));
    aBits[theCount] = kMemoryImageGuard;
    return aBits;
}

// Channel value in its place, premultiplied by (alpha + 1) and moved into a display field:
// ((p & mask8) * m >> 8) >> (topBit - bits) << shift, masked with the field's mask.
uint32_t NativeField(uint32_t thePixel, uint32_t theMask8, uint32_t theMul, int32_t theDrop, int32_t theShift,
                     uint32_t theFieldMask)
{
    // Worked case: pixel 0x80FF0000 has the multiplier 129, so red gives 0xFF0000 * 129 >> 8 =
    // 0x807F00. For a 5-bit field the drop is 24 - 5 = 19, leaving 16; a shift of 11 puts it at
    // 0x8000. The product cannot overflow: its largest value, 0xFF0000 * 256, still fits 32 bits.
    uint32_t aValue = ((thePixel & theMask8) * theMul) >> 8;
    // A negative drop means the field is wider than the 8-bit channel, so the value moves left
    // instead. The bounds here and on the next shift are needed because shifting a 32-bit value by
    // 32 or more, or by a negative count, is undefined.
    aValue = theDrop >= 0 ? (theDrop < 32 ? aValue >> theDrop : 0) : aValue << std::min(-theDrop, 31);
    aValue = theShift < 32 && theShift >= 0 ? aValue << theShift : 0;
    return aValue & theFieldMask;
}

uint32_t NativeWord(uint32_t thePixel, const NativeDisplay& theDisplay)
{
    const uint32_t a = thePixel >> 24;
    // With alpha + 1 an opaque pixel is multiplied by 256 and keeps its channels exactly after the
    // shift by 8. Alpha 0 multiplies by 1, which leaves nothing in a field of up to 8 bits. The
    // alpha itself goes into the top byte unscaled.
    const uint32_t m = a + 1;
    return NativeField(thePixel, 0xFF0000, m, 24 - theDisplay.mRedBits, theDisplay.mRedShift, theDisplay.mRedMask) |
           NativeField(thePixel, 0xFF00, m, 16 - theDisplay.mGreenBits, theDisplay.mGreenShift, theDisplay.mGreenMask) |
           NativeField(thePixel, 0xFF, m, 8 - theDisplay.mBlueBits, theDisplay.mBlueShift, theDisplay.mBlueMask) |
           (a << 24);
}

// One row of a run-length table: each byte the distance to the end of its run, itself included,
// capped at 255; runs never cross rows. theClass(i) gives the class of the row's pixel i.
template <typename ClassOf>
void BuildRunRow(uint8_t* theRow, int32_t theWidth, ClassOf theClass)
{
    // Walking from right to left lets each pixel extend the run of its right neighbour: classes 0
    // 0 1 1 1 give 2 1 3 2 1. A run of 300 starts with 255, and a reader that steps 255 pixels on
    // lands in the same run, where the table says 45.
    int32_t aDistance = 0;
    // No class has this value, so the last pixel of the row starts a run of length 1.
    int aNextClass = -1;
    for (int32_t i = theWidth - 1; i >= 0; --i) {
        const int aClass = theClass(i);
        aDistance = (aClass == aNextClass) ? aDistance + 1 : 1;
        aNextClass = aClass;
        theRow[i] = static_cast<uint8_t>(std::min(aDistance, 255));
    }
}

// Clear, opaque and translucent pixels get separate classes, so a walker that tests the alpha of a
// run's first pixel knows how to treat the whole run.
int AlphaClass(uint32_t thePixel)
{
    const uint32_t a = thePixel >> 24;
    return a == 0 ? 0 : a == 255 ? 1 : 2;
}

const NativeDisplay& DefaultDisplay()
{
    static const NativeDisplay aDisplay;
    return aDisplay;
}

} // namespace

MemoryImage::MemoryImage(GraphicsHost* theApp) : mApp(theApp)
{
    if (mApp != nullptr)
        mApp->AddMemoryImage(this);
}

// A deep copy: pixels, palette and caches are duplicated, so neither image frees the other's
// arrays. The texture record and the change count are not taken over; they start at null and 0. A
// pending flag recount carries over with mFlagsDirty.
MemoryImage::MemoryImage(const MemoryImage& theOther)
    : Image(theOther), mD3DFlags(theOther.mD3DFlags), mFlagsForced(theOther.mFlagsForced),
      mHasTransparentPixels(theOther.mHasTransparentPixels), mHasTranslucentPixels(theOther.mHasTranslucentPixels),
      mDrawFromMemory(theOther.mDrawFromMemory), mFlagsDirty(theOther.mFlagsDirty), mApp(theOther.mApp),
      mColorTableUsed(theOther.mColorTableUsed)
{
    const size_t aCount = PixelCount(mWidth, mHeight);
    MemoryImage& aSource = const_cast<MemoryImage&>(theOther);
    if (aSource.mBits != nullptr) {
        mBits = new uint32_t[aCount + 1];
        std::memcpy(mBits, aSource.mBits, (aCount + 1) * sizeof(uint32_t));
    } else if (aSource.mColorTable == nullptr) {
        // A source in neither form reads as zeroes: the copy gets zeroed pixels of its own, and
        // the source stays without pixels.
        mBits = NewPixels(aCount);
    }
    if (aSource.mColorTable != nullptr) {
        mColorTable = new uint32_t[256];
        std::memcpy(mColorTable, aSource.mColorTable, 256 * sizeof(uint32_t));
    }
    if (aSource.mColorIndices != nullptr) {
        mColorIndices = new uint8_t[aCount];
        std::memcpy(mColorIndices, aSource.mColorIndices, aCount);
    }
    if (aSource.mNativeBits != nullptr) {
        // The native words of a palette image run parallel to its 256 table entries, not to its
        // pixels, so the pixel count would be the wrong length here.
        const size_t aNativeCount = aSource.mColorTable != nullptr ? 256 : aCount;
        mNativeBits = NewNativeWords(aNativeCount);
        std::memcpy(mNativeBits, aSource.mNativeBits, aNativeCount * sizeof(uint32_t));
    }
    if (aSource.mAlphaRunLengths != nullptr) {
        mAlphaRunLengths = new uint8_t[aCount];
        std::memcpy(mAlphaRunLengths, aSource.mAlphaRunLengths, aCount);
    }
    if (aSource.mAdditiveRunLengths != nullptr) {
        mAdditiveRunLengths = new uint8_t[aCount];
        std::memcpy(mAdditiveRunLengths, aSource.mAdditiveRunLengths, aCount);
    }
    if (mApp != nullptr)
        mApp->AddMemoryImage(this);
}

MemoryImage::~MemoryImage()
{
    if (mApp != nullptr)
        mApp->RemoveMemoryImage(this);
    // An image without an application still leaves the renderer that textured it.
    if (mTextureData != nullptr)
        ReleaseTextureDataOf(this);
    FreeBits();
    FreePalette();
    // Virtual calls made during destruction do not reach a derived class, so a subclass with
    // caches of its own has to free them in its own destructor.
    MemoryImage::FreeSoftwareCaches();
}

void MemoryImage::FreeBits()
{
    FreeArray(mBits);
}

// The native words are left alone here. A caller that changes the image's form must drop them
// itself, since their layout follows the form.
void MemoryImage::FreePalette()
{
    FreeArray(mColorTable);
    FreeArray(mColorIndices);
    mColorTableUsed = 0;
}

// Asking for the pixels of a palette image changes its form for good: the colours are expanded and
// the palette is freed. The pixel values stay the same, so neither the change count nor the flags
// are touched. The image keeps ownership of the returned array.
uint32_t* MemoryImage::GetBits()
{
    if (mBits != nullptr)
        return mBits;
    const size_t aCount = PixelCount(mWidth, mHeight);
    mBits = NewPixels(aCount);
    if (mColorTable != nullptr && mColorIndices != nullptr) {
        for (size_t i = 0; i < aCount; ++i)
            mBits[i] = mColorTable[mColorIndices[i]];
        FreePalette();
        // These words were one per table entry, while the pixel form expects one per pixel. The
        // run-length tables are indexed by pixel in both forms and stay valid.
        FreeNativeWords(mNativeBits);
    } else if (mColorTable != nullptr || mColorIndices != nullptr) {
        FreePalette(); // half a palette reads as nothing
    }
    return mBits;
}

// theBits must not point into this image's own pixels, because they are freed before the copy. A
// null theBits leaves the new pixels zeroed.
void MemoryImage::SetBits(const uint32_t* theBits, int32_t theWidth, int32_t theHeight)
{
    FreeBits();
    // A palette form of the old size would shadow the new pixels (and be read past its end).
    FreePalette();
    mWidth = theWidth;
    mHeight = theHeight;
    const size_t aCount = PixelCount(mWidth, mHeight);
    mBits = NewPixels(aCount);
    if (theBits != nullptr && aCount > 0)
        std::memcpy(mBits, theBits, aCount * sizeof(uint32_t));
    // This has to come before the recount, which returns at once unless the flags are marked
    // dirty.
    NotifyBitsChanged();
    UpdateTransparencyFlags();
}

void MemoryImage::Create(int32_t theWidth, int32_t theHeight)
{
    FreeBits();
    FreePalette();
    mWidth = theWidth;
    mHeight = theHeight;
    // Claiming both kinds of pixel is the cautious answer: BltNormal then does not take its
    // opaque-destination path on a canvas that is still clear.
    mHasTransparentPixels = true;
    mHasTranslucentPixels = true;
    NotifyBitsChanged();
}

void MemoryImage::Clear()
{
    uint32_t* aBits = GetBits();
    if (aBits == nullptr)
        return;
    std::memset(aBits, 0, PixelCount(mWidth, mHeight) * sizeof(uint32_t));
    // Notifying marks the flags dirty and the call after it clears that mark, so the reverse order
    // would cost a needless recount.
    NotifyBitsChanged();
    // Every pixel is clear now (a whole opaque fill before may have marked the image opaque).
    SetKnownTransparencyFlags(true, false);
}

void MemoryImage::NotifyBitsChanged()
{
    ++mBitsChangedCount;
    mFlagsDirty = true;
    // The qualified name bypasses any override of FreeSoftwareCaches. The texture record is not
    // released here; only the raised count shows that the pixels moved on.
    MemoryImage::FreeSoftwareCaches();
}

void MemoryImage::UpdateTransparencyFlags()
{
    if (!mFlagsDirty || mFlagsForced)
        return;
    mHasTranslucentPixels = false;
    // With neither form present every pixel reads as 0, so the image counts as transparent without
    // a scan.
    if (mBits == nullptr && mColorTable == nullptr) {
        mHasTransparentPixels = true;
        mFlagsDirty = false;
        return;
    }
    mHasTransparentPixels = false;
    const uint32_t* aWords;
    size_t aCount;
    if (mColorTable != nullptr) {
        aWords = mColorTable;
        // ConvertToPalette leaves unused entries at 0. With 3 opaque colours, scanning all 256
        // would meet 253 clear entries and wrongly report transparency. A count of 0 means the
        // number of used entries is unknown, so the whole table is judged.
        aCount = mColorTableUsed > 0 ? size_t(mColorTableUsed) : 256;
    } else {
        aWords = mBits;
        aCount = PixelCount(mWidth, mHeight);
    }
    for (size_t i = 0; i < aCount; ++i) {
        const uint32_t a = aWords[i] >> 24;
        if (a == 0)
            mHasTransparentPixels = true;
        else if (a != 255)
            mHasTranslucentPixels = true;
    }
    mFlagsDirty = false;
}

void MemoryImage::SetKnownTransparencyFlags(bool theHasTransparent, bool theHasTranslucent)
{
    if (mFlagsForced)
        return;
    mHasTransparentPixels = theHasTransparent;
    mHasTranslucentPixels = theHasTranslucent;
    mFlagsDirty = false;
}

// Once forced, the flags are skipped by both the recount and SetKnownTransparencyFlags.
// KnownOpaque also refuses them, so a forced-opaque source does not get the plain row copy in
// BltNormal.
void MemoryImage::ForceTransparencyFlags(bool theHasTransparent, bool theHasTranslucent)
{
    mHasTransparentPixels = theHasTransparent;
    mHasTranslucentPixels = theHasTranslucent;
    mFlagsForced = true;
}

void MemoryImage::SetDrawFromMemory(bool theDrawFromMemory)
{
    mDrawFromMemory = theDrawFromMemory;
}

// theDisplay matters only when the cache is empty. After a change of display format
// FreeNativeCaches must run first, or the words of the old format are returned.
uint32_t* MemoryImage::GetPremultipliedNativeBits(const NativeDisplay* theDisplay)
{
    if (mNativeBits != nullptr)
        return mNativeBits;
    UpdateTransparencyFlags();
    const NativeDisplay& aDisplay = theDisplay != nullptr ? *theDisplay : DefaultDisplay();
    if (mColorTable != nullptr && mColorIndices != nullptr) {
        // For a palette image the result has 256 words, to be looked up through mColorIndices and
        // not by pixel position.
        mNativeBits = NewNativeWords(256);
        for (int i = 0; i < 256; ++i)
            mNativeBits[i] = NativeWord(mColorTable[i], aDisplay);
        return mNativeBits;
    }
    const uint32_t* aBits = GetBits();
    const size_t aCount = PixelCount(mWidth, mHeight);
    mNativeBits = NewNativeWords(std::max<size_t>(aCount, 1));
    for (size_t i = 0; i < aCount; ++i)
        mNativeBits[i] = NativeWord(aBits[i], aDisplay);
    return mNativeBits;
}

uint8_t* MemoryImage::GetAlphaRunLengths()
{
    // This stands before the cache test, so the flags are brought up to date even when the table
    // already exists.
    UpdateTransparencyFlags();
    if (mAlphaRunLengths != nullptr)
        return mAlphaRunLengths;
    const size_t aCount = PixelCount(mWidth, mHeight);
    mAlphaRunLengths = new uint8_t[std::max<size_t>(aCount, 1)];
    if (aCount == 0)
        return mAlphaRunLengths;
    if (mColorTable != nullptr && mColorIndices != nullptr) {
        for (int32_t y = 0; y < mHeight; ++y) {
            const size_t aRow = size_t(y) * size_t(mWidth);
            BuildRunRow(mAlphaRunLengths + aRow, mWidth,
                        [&](int32_t i) { return AlphaClass(mColorTable[mColorIndices[aRow + i]]); });
        }
    } else {
        const uint32_t* aBits = GetBits();
        for (int32_t y = 0; y < mHeight; ++y) {
            const size_t aRow = size_t(y) * size_t(mWidth);
            BuildRunRow(mAlphaRunLengths + aRow, mWidth, [&](int32_t i) { return AlphaClass(aBits[aRow + i]); });
        }
    }
    return mAlphaRunLengths;
}

uint8_t* MemoryImage::GetAdditiveRunLengths(const NativeDisplay* theDisplay)
{
    if (mAdditiveRunLengths != nullptr)
        return mAdditiveRunLengths;
    const uint32_t* aNative = GetPremultipliedNativeBits(theDisplay);
    const size_t aCount = PixelCount(mWidth, mHeight);
    mAdditiveRunLengths = new uint8_t[std::max<size_t>(aCount, 1)];
    const bool aPalette = mColorTable != nullptr && mColorIndices != nullptr;
    for (int32_t y = 0; y < mHeight && aCount > 0; ++y) {
        const size_t aRow = size_t(y) * size_t(mWidth);
        BuildRunRow(mAdditiveRunLengths + aRow, mWidth, [&](int32_t i) {
            const uint32_t aWord = aPalette ? aNative[mColorIndices[aRow + i]] : aNative[aRow + i];
            // The alpha byte is masked off because only colour is added. Faint pixels can fall
            // into class 0 too: 0x10080808 has the multiplier 17, and 8 * 17 >> 8 is 0 in every
            // channel.
            return (aWord & 0xFFFFFF) == 0 ? 0 : 1;
        });
    }
    return mAdditiveRunLengths;
}

void MemoryImage::FreeSoftwareCaches()
{
    MemoryImage::FreeNativeCaches();
    FreeArray(mAlphaRunLengths);
}

void MemoryImage::FreeNativeCaches()
{
    // The additive table is built from the native words, whose rounding follows the display's
    // field widths, so the two are dropped together.
    FreeNativeWords(mNativeBits);
    FreeArray(mAdditiveRunLengths);
}

void MemoryImage::FreeTextureData()
{
    // Without a host nothing happens here; the destructor then releases the record.
    if (mApp != nullptr)
        mApp->Remove3DData(this);
}

void MemoryImage::FreeAllCaches()
{
    // Unlike the call in NotifyBitsChanged, this one is virtual and reaches an override.
    FreeSoftwareCaches();
    FreeTextureData();
}

bool MemoryImage::ConvertToPalette()
{
    // The flags are settled from the pixels while these still exist. Conversion changes no pixel
    // value, so they hold afterwards.
    UpdateTransparencyFlags();
    if (mColorTable != nullptr && mColorIndices != nullptr)
        return true;
    const uint32_t* aBits = GetBits();
    if (aBits == nullptr)
        return false;
    const size_t aCount = PixelCount(mWidth, mHeight);
    uint32_t* aTable = new uint32_t[256]();
    uint8_t* anIndices = new uint8_t[std::max<size_t>(aCount, 1)];
    // Distinct values seen so far, ascending, with their table index beside them.
    std::vector<std::pair<uint32_t, uint8_t>> aSeen;
    aSeen.reserve(256);
    // Table indices follow first appearance while aSeen stays sorted for the binary search. Values
    // 9, 5, 9 give the table 9, 5, the indices 0, 1, 0 and aSeen as (5, 1), (9, 0).
    for (size_t i = 0; i < aCount; ++i) {
        const uint32_t aValue = aBits[i];
        auto anIt = std::lower_bound(
            aSeen.begin(), aSeen.end(), aValue,
            [](const std::pair<uint32_t, uint8_t>& theEntry, uint32_t theKey) { return theEntry.first < theKey; });
        if (anIt == aSeen.end() || anIt->first != aValue) {
            // Testing before the insert keeps each index within 0 to 255, so it fits a byte. The
            // 257th distinct value gives up with the image's pixels untouched.
            if (aSeen.size() == 256) {
                delete[] aTable;
                delete[] anIndices;
                return false;
            }
            const uint8_t anIndex = static_cast<uint8_t>(aSeen.size());
            aTable[anIndex] = aValue;
            anIt = aSeen.insert(anIt, {aValue, anIndex});
        }
        anIndices[i] = anIt->second;
    }
    // The pixels must go, because GetBits returns mBits whenever it is set. The native words, one
    // per pixel, no longer fit a form that expects one per table entry; the run-length tables stay
    // valid.
    FreeBits();
    FreeNativeWords(mNativeBits);
    mColorTable = aTable;
    mColorIndices = anIndices;
    mColorTableUsed = static_cast<int32_t>(aSeen.size());
    return true;
}

} // namespace Quib
