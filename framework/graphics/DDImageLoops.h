// Pixel arithmetic of the surface loops: a surface format read through its masks and the
// display's shifts, bit counts and saturation tables only, and the source words a blit reads.
// Internal to the surface images.
#pragma once

#include <algorithm>
#include <cstdint>

#include "framework/graphics/Color.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"

namespace Quib {

// A tint's scaled channels: t = channel x tint alpha / 255 (integer division), channels clamped.
struct Tint {
    uint32_t mT[3];
    uint32_t mAlpha;
    explicit Tint(const Color& theColor)
    {
        mAlpha = uint32_t(std::clamp(theColor.mAlpha, 0, 255));
        mT[0] = uint32_t(std::clamp(theColor.mRed, 0, 255)) * mAlpha / 255;
        mT[1] = uint32_t(std::clamp(theColor.mGreen, 0, 255)) * mAlpha / 255;
        mT[2] = uint32_t(std::clamp(theColor.mBlue, 0, 255)) * mAlpha / 255;
    }
};

// Channel c (0 red, 1 green, 2 blue): mask m from the surface, shift k and bits b from the display.
// Every blend is computed per field in 64 bits and held within its field, so no sum can carry into
// the next channel, whatever the layout.
struct SurfaceFormat {
    uint32_t mMask[3] = {0, 0, 0};
    int32_t mShift[3] = {0, 0, 0};
    int32_t mBits[3] = {0, 0, 0};
    const int32_t* mTable[3] = {nullptr, nullptr, nullptr};
    size_t mTableSize[3] = {0, 0, 0};
    int32_t mDepth = 0;

    static SurfaceFormat Of(const DDImage& theImage)
    {
        SurfaceFormat f;
        const Platform::PixelFormat& aLock = theImage.mLockDesc.mFormat;
        f.mDepth = aLock.mBitsPerPixel;
        f.mMask[0] = aLock.mRedMask;
        f.mMask[1] = aLock.mGreenMask;
        f.mMask[2] = aLock.mBlueMask;
        const DDInterface* d = theImage.mDDInterface;
        if (d != nullptr) {
            f.mShift[0] = d->mRedShift;
            f.mShift[1] = d->mGreenShift;
            f.mShift[2] = d->mBlueShift;
            f.mBits[0] = d->mRedBits;
            f.mBits[1] = d->mGreenBits;
            f.mBits[2] = d->mBlueBits;
            const std::vector<int32_t>* t[3] = {&d->mRedAddTable, &d->mGreenAddTable, &d->mBlueAddTable};
            for (int c = 0; c < 3; ++c) {
                f.mTable[c] = t[c]->empty() ? nullptr : t[c]->data();
                f.mTableSize[c] = t[c]->size();
            }
        } else {
            // A display that is gone: the surface's own masks still read its pixels (no tables,
            // so nothing is drawn).
            for (int c = 0; c < 3; ++c)
                Platform::MaskShiftAndBits(f.mMask[c], &f.mShift[c], &f.mBits[c]);
        }
        return f;
    }

    bool IsDrawable() const
    {
        if (mDepth != 16 && mDepth != 32)
            return false;
        for (int c = 0; c < 3; ++c)
            if (mTable[c] == nullptr || mBits[c] < 1 || mBits[c] > 8 || mMask[c] == 0)
                return false;
        return true;
    }

    uint32_t AllMasks() const { return mMask[0] | mMask[1] | mMask[2]; }

    uint32_t Get(const Platform::SurfaceLock& theLock, int32_t x, int32_t y) const
    {
        const uint8_t* aRow = theLock.mBits + size_t(y) * size_t(theLock.mPitch);
        return mDepth == 16 ? reinterpret_cast<const uint16_t*>(aRow)[x] : reinterpret_cast<const uint32_t*>(aRow)[x];
    }
    void Put(const Platform::SurfaceLock& theLock, int32_t x, int32_t y, uint32_t v) const
    {
        uint8_t* aRow = theLock.mBits + size_t(y) * size_t(theLock.mPitch);
        if (mDepth == 16)
            reinterpret_cast<uint16_t*>(aRow)[x] = uint16_t(v);
        else
            reinterpret_cast<uint32_t*>(aRow)[x] = v;
    }

    // The top b bits of each 8-bit channel of an ARGB pixel, at the channel's place.
    uint32_t FromArgb(uint32_t p) const
    {
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t aChannel = (p >> (16 - 8 * c)) & 0xFF;
            v |= uint32_t((uint64_t(aChannel >> (8 - mBits[c])) << mShift[c]) & mMask[c]);
        }
        return v;
    }
    // A surface value as opaque ARGB; the low bits of short channels stay 0.
    uint32_t ToArgb(uint32_t v) const
    {
        uint32_t p = 0xFF000000;
        for (int c = 0; c < 3; ++c)
            p |= ((((v & mMask[c]) >> mShift[c]) << (8 - mBits[c])) & 0xFF) << (16 - 8 * c);
        return p;
    }

    int32_t Saturate(int c, uint64_t theIndex) const
    {
        return mTable[c][std::min<uint64_t>(theIndex, mTableSize[c] - 1)];
    }
    static uint32_t Hold(uint64_t theField, uint32_t theMask)
    {
        return uint32_t(std::min<uint64_t>(theField, theMask)) & theMask;
    }

    // Premultiplied source word over the destination: (s & m) + ((d & m)(256 - a) >> 8 & m).
    uint32_t BlendPremultiplied(uint32_t d, uint32_t s, uint32_t a) const
    {
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c) {
            const uint64_t m = mMask[c];
            v |= Hold((s & m) + ((((d & m) * uint64_t(256 - a)) >> 8) & m), mMask[c]);
        }
        return v;
    }
    // Tinted: (((s & m) t + (d & m)(256 - a)) >> 8) & m.
    uint32_t BlendTinted(uint32_t d, uint32_t s, uint32_t a, const Tint& t) const
    {
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c) {
            const uint64_t m = mMask[c];
            v |= Hold((((s & m) * t.mT[c] + (d & m) * uint64_t(256 - a)) >> 8), mMask[c]);
        }
        return v;
    }
    // Opaque tinted source: ((s & m) t >> 8) & m.
    uint32_t Tinted(uint32_t s, const Tint& t) const
    {
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c)
            v |= uint32_t((((s & mMask[c]) * uint64_t(t.mT[c])) >> 8) & mMask[c]);
        return v;
    }
    uint32_t AddSaturated(uint32_t d, uint32_t s) const
    {
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c) {
            const uint64_t m = mMask[c];
            v |= uint32_t(Saturate(c, ((d & m) + (s & m)) >> mShift[c])) << mShift[c];
        }
        return v;
    }
    // An additive fill's or line's terms: each channel of the colour (clamped) cut to its field's bits.
    void AddTerms(const Color& theColor, uint32_t theAdd[3]) const
    {
        const int32_t aChannel[3] = {theColor.mRed, theColor.mGreen, theColor.mBlue};
        for (int c = 0; c < 3; ++c)
            theAdd[c] = uint32_t(std::clamp(aChannel[c], 0, 255)) >> (8 - mBits[c]);
    }
    // d with the terms of AddTerms added, each field saturated through its table.
    uint32_t AddTermsSaturated(uint32_t d, const uint32_t theAdd[3]) const
    {
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c)
            v |= uint32_t(Saturate(c, ((d & mMask[c]) >> mShift[c]) + theAdd[c])) << mShift[c];
        return v;
    }
    uint32_t AddTinted(uint32_t d, uint32_t s, const Tint& t) const
    {
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c) {
            const uint64_t m = mMask[c];
            const uint64_t aIndex = ((((s & m) >> mShift[c]) * t.mT[c]) >> 8) + ((d & m) >> mShift[c]);
            v |= uint32_t(Saturate(c, aIndex)) << mShift[c];
        }
        return v;
    }
};

// The source of a blit as the loops read it: premultiplied native words (through the index bytes
// for a palette image), ARGB pixels, and the run lengths.
struct SourcePixels {
    MemoryImage* mImage = nullptr;
    const NativeDisplay* mDisplay = nullptr;
    const uint32_t* mNative = nullptr;
    const uint8_t* mIndices = nullptr;
    int32_t mWidth = 0;

    // False when the source's pixels cannot be had (a surface image without readable pixels).
    bool Take(MemoryImage* theImage, const NativeDisplay* theDisplay)
    {
        mImage = theImage;
        mDisplay = theDisplay;
        mWidth = theImage->mWidth;
        if (theImage->mWidth <= 0 || theImage->mHeight <= 0)
            return false;
        const bool aPalette = theImage->mColorTable != nullptr && theImage->mColorIndices != nullptr;
        if (!aPalette && theImage->GetBits() == nullptr)
            return false;
        mNative = theImage->GetPremultipliedNativeBits(theDisplay);
        mIndices = aPalette ? theImage->mColorIndices : nullptr;
        return mNative != nullptr;
    }
    uint32_t Word(int32_t x, int32_t y) const
    {
        const size_t i = size_t(y) * size_t(mWidth) + size_t(x);
        return mIndices != nullptr ? mNative[mIndices[i]] : mNative[i];
    }
    uint32_t Argb(int32_t x, int32_t y) const
    {
        const size_t i = size_t(y) * size_t(mWidth) + size_t(x);
        return mIndices != nullptr ? mImage->mColorTable[mIndices[i]] : mImage->mBits[i];
    }
};

} // namespace Quib
