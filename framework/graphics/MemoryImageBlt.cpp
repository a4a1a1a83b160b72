// Software drawing into memory images: fills, clears, lines and the normal and additive blits.
#include <algorithm>
#include <cmath>

#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/MemoryImage.h"

namespace Quib {

namespace Blend {

const uint8_t* AdditiveClampTable(const MemoryImage& theImage)
{
    if (theImage.mApp != nullptr)
        return theImage.mApp->mAdditiveClampTable;
    static const struct Table {
        uint8_t mEntries[512];
        Table()
        {
            for (int i = 0; i < 512; ++i)
                mEntries[i] = static_cast<uint8_t>(i < 255 ? i : 255);
        }
    } aTable;
    return aTable.mEntries;
}

} // namespace Blend

namespace {

// The part of theRect inside a width x height image. The operations here are handed rectangles
// that Graphics already clipped; this only keeps a careless direct caller from writing out of
// bounds, and changes nothing for a rectangle that lies inside.
Rect InsideImage(const Rect& theRect, int32_t theWidth, int32_t theHeight)
{
    return theRect.Intersection(Rect(0, 0, std::max(theWidth, 0), std::max(theHeight, 0)));
}

} // namespace

void MemoryImage::FillRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode)
{
    // An unknown mode draws nothing, as for every image operation. The additive mode adds the
    // colour and keeps the destination's alpha, as the surface fill does, instead of blending.
    if (theDrawMode != DRAW_NORMAL && theDrawMode != DRAW_ADDITIVE)
        return;
    uint32_t* aBits = GetBits();
    const Rect aRect = InsideImage(theRect, mWidth, mHeight);
    const uint32_t aColor = Blend::PackColor(theColor);
    const uint32_t anAlpha = aColor >> 24;
    if (aBits != nullptr && aRect.mWidth > 0 && aRect.mHeight > 0) {
        for (int32_t y = aRect.mY; y < aRect.mY + aRect.mHeight; ++y) {
            uint32_t* aRow = aBits + size_t(y) * size_t(mWidth) + aRect.mX;
            if (theDrawMode == DRAW_ADDITIVE) {
                const uint8_t* aTable = Blend::AdditiveClampTable(*this);
                for (int32_t i = 0; i < aRect.mWidth; ++i)
                    aRow[i] = Blend::AddChannels(aRow[i], (aColor >> 16) & 0xFF, (aColor >> 8) & 0xFF, aColor & 0xFF,
                                                 aTable);
            } else if (anAlpha == 255) {
                std::fill(aRow, aRow + aRect.mWidth, aColor);
            } else if (anAlpha != 0) {
                for (int32_t i = 0; i < aRect.mWidth; ++i)
                    aRow[i] = Blend::StandardBlend(aRow[i], aColor, anAlpha);
            }
        }
    }
    NotifyBitsChanged();
}

void MemoryImage::ClearRect(const Rect& theRect)
{
    uint32_t* aBits = GetBits();
    const Rect aRect = InsideImage(theRect, mWidth, mHeight);
    if (aBits != nullptr && aRect.mWidth > 0) {
        for (int32_t y = aRect.mY; y < aRect.mY + aRect.mHeight; ++y)
            std::fill_n(aBits + size_t(y) * size_t(mWidth) + aRect.mX, aRect.mWidth, 0u);
    }
    NotifyBitsChanged();
}

void MemoryImage::DrawLine(double theX1, double theY1, double theX2, double theY2, const Color& theColor,
                           int32_t theDrawMode)
{
    // The surface loops' Bresenham walk from a sub-pixel start, with the pixel operations of this
    // image's fill: a line drawn on a memory image lands where it lands on the screen.
    if (theDrawMode != DRAW_NORMAL && theDrawMode != DRAW_ADDITIVE)
        return;
    const double kFar = 1 << 24; // far past any image; keeps the walk short and the casts defined
    for (double aValue : {theX1, theY1, theX2, theY2})
        if (!std::isfinite(aValue) || std::fabs(aValue) > kFar)
            return;
    uint32_t* aBits = GetBits();
    if (aBits == nullptr)
        return;
    const uint32_t aColor = Blend::PackColor(theColor);
    const uint32_t anAlpha = aColor >> 24;
    const uint8_t* aTable = Blend::AdditiveClampTable(*this);
    auto aPlot = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return;
        uint32_t& aPixel = aBits[size_t(y) * size_t(mWidth) + x];
        if (theDrawMode == DRAW_ADDITIVE)
            aPixel = Blend::AddChannels(aPixel, (aColor >> 16) & 0xFF, (aColor >> 8) & 0xFF, aColor & 0xFF, aTable);
        else if (anAlpha == 255)
            aPixel = aColor;
        else if (anAlpha != 0)
            aPixel = Blend::StandardBlend(aPixel, aColor, anAlpha);
    };

    const double aMinX = std::min(theX1, theX2), aMaxX = std::max(theX1, theX2);
    const double aMinY = std::min(theY1, theY2), aMaxY = std::max(theY1, theY2);
    double dx = theX2 - theX1, dy = theY2 - theY1;
    const bool anXMajor = std::fabs(dx) > std::fabs(dy);
    double aStartMajor = anXMajor ? theX1 : theY1, aStartMinor = anXMajor ? theY1 : theX1;
    double anEndMajor = anXMajor ? theX2 : theY2;
    double aMajorDiff = anXMajor ? dx : dy, aMinorDiff = anXMajor ? dy : dx;
    if (aMajorDiff < 0) {
        std::swap(aStartMajor, anEndMajor);
        aStartMinor = anXMajor ? theY2 : theX2;
        aMajorDiff = -aMajorDiff;
        aMinorDiff = -aMinorDiff;
    }
    const int32_t aMinorStep = aMinorDiff < 0 ? -1 : 1;
    const double M = aMajorDiff, N = std::fabs(aMinorDiff);
    int32_t aMajor = static_cast<int32_t>(aStartMajor);
    int32_t aMinor = static_cast<int32_t>(aStartMinor);
    const double f = aStartMinor - std::trunc(aStartMinor);
    const double E = std::trunc(2 * N), NE = std::trunc(2 * (N - M));
    double D = std::trunc(std::trunc(2 * N - M) + f * E);
    auto aPlotMajorMinor = [&](int32_t theMajor, int32_t theMinor) {
        if (anXMajor)
            aPlot(theMajor, theMinor);
        else
            aPlot(theMinor, theMajor);
    };
    aPlotMajorMinor(aMajor, aMinor);
    const int32_t aMajorLimit = anXMajor ? mWidth : mHeight; // past it nothing more can land
    while (++aMajor <= anEndMajor && aMajor <= aMajorLimit) {
        if (D > 0) {
            aMinor += aMinorStep;
            D += NE;
            const double x = anXMajor ? aMajor : aMinor, y = anXMajor ? aMinor : aMajor;
            if (x < aMinX || x > aMaxX || y < aMinY || y > aMaxY)
                break;
        } else {
            D += E;
        }
        aPlotMajorMinor(aMajor, aMinor);
    }
    NotifyBitsChanged();
}

void MemoryImage::Blt(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                      int32_t theDrawMode)
{
    if (theDrawMode == DRAW_NORMAL)
        BltNormal(theImage, theX, theY, theSrcRect, theTint);
    else if (theDrawMode == DRAW_ADDITIVE)
        BltAdditive(theImage, theX, theY, theSrcRect, theTint);
}

void MemoryImage::BltF(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                       const Color& theTint, int32_t theDrawMode)
{
    BltRotated(theImage, theX, theY, theSrcRect, theClipRect, theTint, theDrawMode, 0.0, 0, 0);
}

namespace {

// The source and destination rectangles of a blit cut to what lies inside both images (a no-op
// for the clipped rectangles Graphics passes). False when nothing is left.
bool ClipBlt(const MemoryImage& theDest, const MemoryImage& theSource, int32_t& theX, int32_t& theY,
             Rect& theSrc)
{
    const Rect aSrc = InsideImage(theSrc, theSource.mWidth, theSource.mHeight);
    int64_t x = int64_t(theX) + (int64_t(aSrc.mX) - theSrc.mX), y = int64_t(theY) + (int64_t(aSrc.mY) - theSrc.mY);
    int64_t w = aSrc.mWidth, h = aSrc.mHeight;
    int64_t sx = aSrc.mX, sy = aSrc.mY;
    if (x < 0) { sx -= x; w += x; x = 0; }
    if (y < 0) { sy -= y; h += y; y = 0; }
    w = std::min<int64_t>(w, int64_t(theDest.mWidth) - x);
    h = std::min<int64_t>(h, int64_t(theDest.mHeight) - y);
    if (w <= 0 || h <= 0)
        return false;
    theX = int32_t(x);
    theY = int32_t(y);
    theSrc = Rect(int32_t(sx), int32_t(sy), int32_t(w), int32_t(h));
    return true;
}

} // namespace

namespace {

// One row of a source in ARGB form, and one of a palette source; the loops below are written once
// and compiled for each, so no per-pixel test of the form is made.
struct ArgbRow {
    const uint32_t* mPixels;
    uint32_t operator[](int32_t i) const { return mPixels[i]; }
    static constexpr bool kContiguous = true;
};

struct PaletteRow {
    const uint8_t* mIndices;
    const uint32_t* mTable;
    uint32_t operator[](int32_t i) const { return mTable[mIndices[i]]; }
    static constexpr bool kContiguous = false;
};

// Where a blit reads and writes, worked out once.
struct BltArea {
    uint32_t* mDest;      // first destination pixel
    size_t mDestPitch;    // destination words per row
    int32_t mWidth, mHeight;
    int32_t mSrcX, mSrcY; // first source pixel
};

template <typename Row>
Row SourceRow(MemoryImage& theSource, int32_t theY, int32_t theX);

template <>
ArgbRow SourceRow<ArgbRow>(MemoryImage& theSource, int32_t theY, int32_t theX)
{
    return ArgbRow{theSource.mBits + size_t(theY) * size_t(theSource.mWidth) + theX};
}

template <>
PaletteRow SourceRow<PaletteRow>(MemoryImage& theSource, int32_t theY, int32_t theX)
{
    return PaletteRow{theSource.mColorIndices + size_t(theY) * size_t(theSource.mWidth) + theX,
                      theSource.mColorTable};
}

// Path A: an opaque destination, untinted. Walks the source's alpha runs: opaque runs are copied,
// transparent ones skipped, translucent ones blended with weights a / 256 - a.
template <typename Row>
void BltOpaqueDest(MemoryImage& theSource, const BltArea& theArea, const uint8_t* theRuns)
{
    for (int32_t j = 0; j < theArea.mHeight; ++j) {
        uint32_t* aDest = theArea.mDest + size_t(j) * theArea.mDestPitch;
        const int32_t sy = theArea.mSrcY + j;
        const Row aRow = SourceRow<Row>(theSource, sy, theArea.mSrcX);
        const uint8_t* aRuns = theRuns + size_t(sy) * size_t(theSource.mWidth) + theArea.mSrcX;
        int32_t i = 0;
        while (i < theArea.mWidth) {
            const int32_t aRun = std::min<int32_t>(aRuns[i], theArea.mWidth - i);
            const uint32_t a = aRow[i] >> 24;
            if (a == 255) {
                if constexpr (Row::kContiguous) {
                    std::copy_n(aRow.mPixels + i, aRun, aDest + i);
                } else {
                    for (int32_t k = i; k < i + aRun; ++k)
                        aDest[k] = aRow[k];
                }
            } else if (a != 0) {
                for (int32_t k = i; k < i + aRun; ++k) {
                    const uint32_t s = aRow[k];
                    aDest[k] = Blend::OpaqueBlend(aDest[k], s, s >> 24);
                }
            }
            i += aRun;
        }
    }
}

// Path B: untinted, any destination: each pixel of alpha above 0 blended by the standard blend.
template <typename Row>
void BltUntinted(MemoryImage& theSource, const BltArea& theArea)
{
    for (int32_t j = 0; j < theArea.mHeight; ++j) {
        uint32_t* aDest = theArea.mDest + size_t(j) * theArea.mDestPitch;
        const Row aRow = SourceRow<Row>(theSource, theArea.mSrcY + j, theArea.mSrcX);
        for (int32_t i = 0; i < theArea.mWidth; ++i) {
            const uint32_t s = aRow[i];
            const uint32_t a = s >> 24;
            if (a != 0)
                aDest[i] = Blend::StandardBlend(aDest[i], s, a);
        }
    }
}

// Path C: tinted: alpha scaled by the tint's alpha / 255, channels by tint / 256.
template <typename Row>
void BltTinted(MemoryImage& theSource, const BltArea& theArea, const Blend::Tint& theTint)
{
    for (int32_t j = 0; j < theArea.mHeight; ++j) {
        uint32_t* aDest = theArea.mDest + size_t(j) * theArea.mDestPitch;
        const Row aRow = SourceRow<Row>(theSource, theArea.mSrcY + j, theArea.mSrcX);
        for (int32_t i = 0; i < theArea.mWidth; ++i) {
            const uint32_t s = aRow[i];
            const uint32_t a = Blend::Div255((s >> 24) * theTint.mAlpha);
            if (a != 0)
                aDest[i] = Blend::TintedBlend(aDest[i], s, a, theTint);
        }
    }
}

// Additive: each channel term worked in its place (every shift where it stands), then the sum
// looked up in the clamp table; the destination's alpha stays. Transparent pixels add nothing.
template <typename Row, bool kTinted, bool kTranslucent>
void BltAdd(MemoryImage& theSource, const BltArea& theArea, const uint8_t* T, uint32_t tR, uint32_t tG, uint32_t tB)
{
    for (int32_t j = 0; j < theArea.mHeight; ++j) {
        uint32_t* aDest = theArea.mDest + size_t(j) * theArea.mDestPitch;
        const Row aRow = SourceRow<Row>(theSource, theArea.mSrcY + j, theArea.mSrcX);
        for (int32_t i = 0; i < theArea.mWidth; ++i) {
            const uint32_t s = aRow[i];
            const uint32_t a = s >> 24;
            if (a == 0)
                continue;
            uint32_t r = s & Blend::kRed, g = s & Blend::kGreen, b = s & Blend::kBlue;
            if constexpr (kTinted) {
                r = (r * tR) >> 8;
                g = (g * tG) >> 8;
                b = (b * tB) >> 8;
            }
            if constexpr (kTranslucent) {
                r = (r * a) >> 8;
                g = (g * a) >> 8;
                b = (b * a) >> 8;
            }
            const uint32_t d = aDest[i];
            aDest[i] = (d & 0xFF000000u) | (uint32_t(T[((d & Blend::kRed) + r) >> 16]) << 16) |
                       (uint32_t(T[((d & Blend::kGreen) + g) >> 8]) << 8) | uint32_t(T[(d & Blend::kBlue) + b]);
        }
    }
}

template <typename Row>
void BltAddByCase(MemoryImage& theSource, const BltArea& theArea, const uint8_t* T, const Blend::Tint& theTint,
                  bool theTranslucent)
{
    const uint32_t tR = theTint.ScaledRed(), tG = theTint.ScaledGreen(), tB = theTint.ScaledBlue();
    if (theTint.mIsWhite)
        theTranslucent ? BltAdd<Row, false, true>(theSource, theArea, T, tR, tG, tB)
                       : BltAdd<Row, false, false>(theSource, theArea, T, tR, tG, tB);
    else
        theTranslucent ? BltAdd<Row, true, true>(theSource, theArea, T, tR, tG, tB)
                       : BltAdd<Row, true, false>(theSource, theArea, T, tR, tG, tB);
}

// The source (a memory image) ready to read and the clipped area; false when nothing is drawn.
// A palette source keeps its form; any other gets its pixels (zeroed when it had none).
bool PrepareBlt(MemoryImage& theDest, MemoryImage& theSource, int32_t theX, int32_t theY, const Rect& theSrcRect,
                BltArea* theArea, bool* thePalette)
{
    *thePalette = theSource.mColorTable != nullptr && theSource.mColorIndices != nullptr;
    if (!*thePalette && theSource.GetBits() == nullptr)
        return false;
    uint32_t* aBits = theDest.GetBits();
    Rect aSrc = theSrcRect;
    if (aBits == nullptr || !ClipBlt(theDest, theSource, theX, theY, aSrc))
        return false;
    theArea->mDestPitch = size_t(theDest.mWidth);
    theArea->mDest = aBits + size_t(theY) * theArea->mDestPitch + theX;
    theArea->mWidth = aSrc.mWidth;
    theArea->mHeight = aSrc.mHeight;
    theArea->mSrcX = aSrc.mX;
    theArea->mSrcY = aSrc.mY;
    return true;
}

} // namespace

void MemoryImage::BltNormal(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect,
                            const Color& theTint)
{
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr)
        return;
    const Blend::Tint aTint(theTint);
    // Path A is chosen by the destination's flags as they stand (they are not recomputed here).
    const bool anOpaqueDest = !mHasTranslucentPixels && !mHasTransparentPixels && aTint.mIsWhite;
    const uint8_t* aRuns = anOpaqueDest ? aSource->GetAlphaRunLengths() : nullptr;
    BltArea anArea;
    bool aPalette;
    if (PrepareBlt(*this, *aSource, theX, theY, theSrcRect, &anArea, &aPalette)) {
        if (anOpaqueDest)
            aPalette ? BltOpaqueDest<PaletteRow>(*aSource, anArea, aRuns) : BltOpaqueDest<ArgbRow>(*aSource, anArea, aRuns);
        else if (aTint.mIsWhite)
            aPalette ? BltUntinted<PaletteRow>(*aSource, anArea) : BltUntinted<ArgbRow>(*aSource, anArea);
        else
            aPalette ? BltTinted<PaletteRow>(*aSource, anArea, aTint) : BltTinted<ArgbRow>(*aSource, anArea, aTint);
    }
    NotifyBitsChanged();
}

void MemoryImage::BltAdditive(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect,
                              const Color& theTint)
{
    MemoryImage* aSource = dynamic_cast<MemoryImage*>(theImage);
    if (aSource == nullptr)
        return;
    const Blend::Tint aTint(theTint);
    // The source's translucency flag as it stands picks the formula.
    const bool aTranslucent = aSource->mHasTranslucentPixels;
    const uint8_t* T = Blend::AdditiveClampTable(*this);
    BltArea anArea;
    bool aPalette;
    if (PrepareBlt(*this, *aSource, theX, theY, theSrcRect, &anArea, &aPalette)) {
        if (aPalette)
            BltAddByCase<PaletteRow>(*aSource, anArea, T, aTint, aTranslucent);
        else
            BltAddByCase<ArgbRow>(*aSource, anArea, T, aTint, aTranslucent);
    }
    NotifyBitsChanged();
}

} // namespace Quib
