// Images as textures: limits and formats, piece sizes, building and uploading the pieces, and
// drawing them as quads.
#include "framework/graphics/TextureData.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/Matrix3.h"

namespace Quib {

// Cuts an image into a grid of textures within the device's size limits, fills them from its ARGB
// pixels or palette indices, and draws parts of the image as textured quads. Refresh picks a pixel
// format, has SplitIntoPieces plan the grid when the old one no longer fits, then creates and
// fills each piece. Drawing goes through WalkPieces, which asks PieceAt for one part after another
// and passes each to a quad-drawing callback. The gTex globals are shared by all images, so they
// must hold the device's values before Refresh runs, and Refresh must have succeeded before
// drawing shows current pixels.
int32_t gTexMinWidth = 64;
int32_t gTexMinHeight = 64;
int32_t gTexMaxWidth = 64;
int32_t gTexMaxHeight = 64;
int32_t gTexMaxAspect = 1;
uint32_t gTexFormats = 0;

// Restores the five size limits only; gTexFormats keeps its value. With all four sides at 64,
// ChooseTextureSize turns any image size into 64 x 64.
void ResetTextureLimits()
{
    gTexMinWidth = gTexMinHeight = gTexMaxWidth = gTexMaxHeight = 64;
    gTexMaxAspect = 1;
}

namespace {

// The format codes with their layouts and sizes, in one table.
struct FormatEntry {
    int32_t mCode;
    Platform::TextureLayout mLayout;
    int32_t mBytes;
};
// The lookups in both directions and the byte sizes read this one table, so they cannot disagree.
// A new format needs a row here and also a case in the FillTexturePiece switch, which otherwise
// writes nothing for it.
const FormatEntry kFormats[] = {
    {TEXFMT_8888, Platform::TextureLayout::Argb8888(), 4},
    {TEXFMT_4444, Platform::TextureLayout::Argb4444(), 2},
    {TEXFMT_565, Platform::TextureLayout::Rgb565(), 2},
    {TEXFMT_PAL8, Platform::TextureLayout::Palette8(), 1},
};

// Smallest power of two not below the length, so 44 gives 64 and 64 stays 64. Zero and negative
// lengths give 1. The cap at 1 << 30 keeps the shift from overflowing a signed 32-bit value.
int32_t NextPowerOfTwo(int32_t theLength)
{
    int32_t p = 1;
    while (p < theLength && p < (1 << 30))
        p <<= 1;
    return p;
}

bool IsPowerOfTwo(int32_t theValue)
{
    // Clearing the lowest set bit leaves zero only when a single bit was set. The sign test
    // excludes zero, which would otherwise pass.
    return theValue > 0 && (theValue & (theValue - 1)) == 0;
}

// Built once for the program, on first use.
const std::array<int32_t, 1024>& PieceLengthTable()
{
    static const std::array<int32_t, 1024> sTable = [] {
        std::array<int32_t, 1024> aTable{};
        for (int32_t aLength = 0; aLength < 1024; ++aLength) {
            int32_t p = NextPowerOfTwo(aLength);
            // Up to 64 wasted pixels are accepted: 200 stays at 256, wasting 56. 300 would waste
            // 212 of 512, so it is halved to 256, leaving a remainder of 44 for the edge piece.
            if (p - aLength > 64) {
                p /= 2;
                // Halves until the remainder is below 64 or is itself a power of two that fills an
                // edge texture exactly. 384 stops at 256 with 128 left over; 350 leaves 94 at 256
                // and at 128, so it ends at 64 with 30 left. The loop must end by 64, where a
                // remainder is always smaller than 64.
                while (aLength % p >= 64 && !IsPowerOfTwo(aLength % p))
                    p /= 2;
            }
            aTable[size_t(aLength)] = p;
        }
        return aTable;
    }();
    return sTable;
}

} // namespace

// The output is cleared first, so an unknown code leaves the empty layout rather than whatever the
// caller had in it.
void TexturePixelFormat(int32_t theCode, Platform::TextureLayout* theLayout)
{
    *theLayout = Platform::TextureLayout{0, 0, 0, 0, 0, false};
    for (const FormatEntry& anEntry : kFormats) {
        if (anEntry.mCode == theCode)
            *theLayout = anEntry.mLayout;
    }
}

int32_t TextureFormatOf(const Platform::TextureLayout& theLayout)
{
    for (const FormatEntry& anEntry : kFormats) {
        if (anEntry.mLayout == theLayout)
            return anEntry.mCode;
    }
    return 0;
}

int32_t TextureBytesPerPixel(int32_t theCode)
{
    for (const FormatEntry& anEntry : kFormats) {
        if (anEntry.mCode == theCode)
            return anEntry.mBytes;
    }
    return 0;
}

int32_t GoodPieceLength(int32_t theLength)
{
    // The table covers 0 to 1023 only; other lengths take the plain next power of two, which also
    // keeps a negative value from becoming an index.
    if (theLength < 0 || theLength > 1023)
        return NextPowerOfTwo(theLength);
    return PieceLengthTable()[size_t(theLength)];
}

// Works on each side separately, then corrects the pair for the aspect limit. The result may be
// larger than the image part it holds; FillTexturePiece clears the surplus.
void ChooseTextureSize(int32_t& theWidth, int32_t& theHeight, bool isEdge, uint32_t theImageFlags)
{
    // This flag bypasses the device limits and the aspect correction below, and applies to edge
    // pieces as well.
    if ((theImageFlags & TEXFLAG_64_PIECES) != 0) {
        theWidth = theHeight = 64;
        return;
    }
    auto aChoose = [&](int32_t theLength, int32_t theMax) {
        if (theLength >= theMax)
            return theMax;
        // Standard pieces may be shorter than the image because further pieces take the rest. Edge
        // pieces have nothing after them, so they must cover their whole remainder and round up
        // instead.
        if (!isEdge && (theImageFlags & TEXFLAG_FEWEST_PIECES) == 0)
            return GoodPieceLength(theLength);
        return NextPowerOfTwo(theLength);
    };
    // The minimum is applied last, so a small remainder still gives a texture the device accepts:
    // a 10 pixel edge becomes 16, then 64 when the minimum is 64.
    theWidth = std::max(aChoose(theWidth, gTexMaxWidth), gTexMinWidth);
    theHeight = std::max(aChoose(theHeight, gTexMaxHeight), gTexMinHeight);
    // 64-bit products: an aspect limit of 65536 times a large side must not wrap.
    if (theHeight < theWidth) {
        // Only the shorter side grows, so the texture still covers what it has to hold. With a
        // limit of 2, 512 x 64 becomes 512 x 128 and then 512 x 256. The limit must be at least 1,
        // or the loop condition could not become false.
        while (int64_t(theWidth) > int64_t(gTexMaxAspect) * theHeight)
            theHeight *= 2;
    } else if (theWidth < theHeight) {
        while (int64_t(theHeight) > int64_t(gTexMaxAspect) * theWidth)
            theWidth *= 2;
    }
}

uint16_t ArgbTo4444(uint32_t c)
{
    // Keeps the top four bits of each channel without rounding: 0xFF8040C0 becomes 0xF84C.
    return uint16_t(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F));
}

uint16_t ArgbTo565(uint32_t c)
{
    // Drops alpha and keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040C0 becomes
    // 0x8218.
    return uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

// ---------------------------------------------------------------------------------------------
// TextureData

TextureData::~TextureData()
{
    FreePieces();
}

// Only plans the grid and overwrites mPieces without releasing anything, so textures held there
// must be freed first, as Refresh does. For a 300 x 100 image with no flags, a maximum of 1024 and
// loose minimum and aspect limits, the standard piece is 256 x 128, and the 44 columns left over
// get a 64 x 128 piece, giving 2 columns and 1 row.
void TextureData::SplitIntoPieces(MemoryImage* theImage)
{
    const int32_t W = theImage->mWidth;
    const int32_t H = theImage->mHeight;
    const uint32_t F = theImage->mD3DFlags;
    mPieceWidth = W;
    mPieceHeight = H;
    ChooseTextureSize(mPieceWidth, mPieceHeight, false, F);

    int32_t aRightWidth = mPieceWidth, aRightHeight = mPieceHeight;
    if (W % mPieceWidth > 0) {
        aRightWidth = W % mPieceWidth;
        aRightHeight = mPieceHeight;
        ChooseTextureSize(aRightWidth, aRightHeight, true, F);
    }
    int32_t aBottomWidth = mPieceWidth, aBottomHeight = mPieceHeight;
    if (H % mPieceHeight > 0) {
        aBottomWidth = mPieceWidth;
        aBottomHeight = H % mPieceHeight;
        ChooseTextureSize(aBottomWidth, aBottomHeight, true, F);
    }
    // The corner combines the last column's width with the last row's height, a pair not yet
    // checked together, so it goes through the limits again for the aspect ratio.
    int32_t aCornerWidth = aRightWidth, aCornerHeight = aBottomHeight;
    ChooseTextureSize(aCornerWidth, aCornerHeight, true, F);

    mColumns = (W + mPieceWidth - 1) / mPieceWidth;
    mRows = (H + mPieceHeight - 1) / mPieceHeight;
    mPieces.assign(size_t(mColumns) * size_t(mRows), TexturePiece{0, mPieceWidth, mPieceHeight});
    // An image with no width or height has no pieces, and back() below needs at least one.
    if (mPieces.empty())
        return;
    // The three writes overlap on purpose: the last column, then the last row, then the corner,
    // which belongs to both and so must come last. In a grid of one piece the corner size is the
    // one that stays.
    for (int32_t aRow = 0; aRow < mRows; ++aRow)
        mPieces[size_t(aRow) * mColumns + (mColumns - 1)] = TexturePiece{0, aRightWidth, aRightHeight};
    for (int32_t aColumn = 0; aColumn < mColumns; ++aColumn)
        mPieces[size_t(mRows - 1) * mColumns + aColumn] = TexturePiece{0, aBottomWidth, aBottomHeight};
    mPieces.back() = TexturePiece{0, aCornerWidth, aCornerHeight};
}

void TextureData::Refresh(MemoryImage* theImage, Platform::Device3D* theDevice)
{
    // 1.
    theImage->FreeSoftwareCaches();
    // Has to come before the format choice, which reads the image's transparency flags.
    theImage->UpdateTransparencyFlags();
    mDevice = theDevice;

    // 2. The format.
    int32_t aFormat = TEXFMT_8888;
    // 5-6-5 has no alpha, so it is taken only for an image with neither translucent nor
    // transparent pixels.
    if (!theImage->mHasTranslucentPixels && !theImage->mHasTransparentPixels && (gTexFormats & TEXFMT_565) != 0 &&
        (theImage->mD3DFlags & TEXFLAG_KEEP_8888) == 0)
        aFormat = TEXFMT_565;
    Platform::PaletteHandle aNewPalette = 0;
    const bool isPaletteImage = theImage->mColorTable != nullptr && theImage->mColorIndices != nullptr;
    if (isPaletteImage && (gTexFormats & TEXFMT_PAL8) != 0) {
        if (theDevice->CreatePalette(theImage->mColorTable, &aNewPalette) != Platform::SurfaceResult::Ok ||
            aNewPalette == 0) {
            // Clearing the bit in the shared set stops later images from trying palettes too. This
            // image carries on with the format chosen above, its indices being turned into colours
            // during the fill.
            gTexFormats &= ~uint32_t(TEXFMT_PAL8);
            aNewPalette = 0;
        } else {
            aFormat = TEXFMT_PAL8;
        }
    }
    // Reached with 8-8-8-8 only, so neither 5-6-5 nor a palette format is overridden by the
    // 4-4-4-4 preference. 4-4-4-4 is also the fallback when the device does not list 8-8-8-8.
    if (aFormat == TEXFMT_8888) {
        if ((theImage->mD3DFlags & TEXFLAG_PREFER_4444) != 0 && (gTexFormats & TEXFMT_4444) != 0)
            aFormat = TEXFMT_4444;
        else if ((gTexFormats & TEXFMT_8888) == 0)
            aFormat = TEXFMT_4444;
    }

    // 3.
    bool aCreate = false;
    // When none of these differ, the existing textures are kept and only their pixels are uploaded
    // again. The empty test covers the first call and a record emptied by FreePieces.
    if (theImage->mWidth != mImageWidth || theImage->mHeight != mImageHeight || aFormat != mFormat ||
        theImage->mD3DFlags != mBuiltFlags || mPieces.empty()) {
        FreePieces();
        mDevice = theDevice;
        mFormat = aFormat;
        mBuiltFlags = theImage->mD3DFlags;
        SplitIntoPieces(theImage);
        aCreate = true;
    }

    // 4. A palette replaces the one before everywhere: the pieces are pointed at the new one and
    // the old one goes, so no piece keeps stale colours and no palette is left behind.
    if (mPalette != 0 && mPalette != aNewPalette) {
        if (!aCreate && aNewPalette != 0) {
            for (TexturePiece& aPiece : mPieces) {
                if (aPiece.mTexture != 0)
                    theDevice->SetTexturePalette(aPiece.mTexture, aNewPalette);
            }
        }
        theDevice->ReleasePalette(mPalette);
        mMemoryBytes -= 1024;
        mPalette = 0;
    }
    // Takes ownership of the new palette. Its 1024 bytes are added here and taken off again above
    // when it is replaced, which keeps mMemoryBytes level over repeated refreshes.
    if (aNewPalette != 0 && mPalette == 0) {
        mPalette = aNewPalette;
        mMemoryBytes += 1024;
    }

    // 5.
    const int32_t aBytes = TextureBytesPerPixel(aFormat);
    // Counts pieces row by row, the order in which SplitIntoPieces laid them out, so index and
    // image offset stay in step.
    size_t anIndex = 0;
    for (int32_t y = 0; y < theImage->mHeight; y += mPieceHeight) {
        for (int32_t x = 0; x < theImage->mWidth; x += mPieceWidth, ++anIndex) {
            if (anIndex >= mPieces.size())
                break;
            TexturePiece& aPiece = mPieces[anIndex];
            if (aCreate) {
                aPiece.mTexture = CreateTextureSurface(theDevice, aPiece.mWidth, aPiece.mHeight, aFormat);
                if (aPiece.mTexture == 0) {
                    // Format 0 marks the record unusable and differs from any format chosen above,
                    // so the next Refresh starts over. Pieces already made stay in mPieces, where
                    // that rebuild's FreePieces releases them.
                    mFormat = 0;
                    return;
                }
                if (mPalette != 0)
                    theDevice->SetTexturePalette(aPiece.mTexture, mPalette);
                mMemoryBytes += int64_t(aPiece.mWidth) * aPiece.mHeight * aBytes;
            }
            // The standard piece size is passed even for edge pieces; the fill cuts it down to the
            // image and the texture. In the 300 pixel example the second piece starts at x = 256
            // and receives 44 columns.
            FillTexturePiece(theDevice, aPiece.mTexture, theImage, x, y, mPieceWidth, mPieceHeight, aFormat);
        }
    }

    // 6.
    mImageWidth = theImage->mWidth;
    mImageHeight = theImage->mHeight;
    // Recorded only once every piece has been filled; the early return above leaves the old count
    // in place.
    mBuiltChangeCount = theImage->mBitsChangedCount;
    mFormat = aFormat;
}

void TextureData::FreePieces()
{
    // Textures and palette can only be released through the device that holds them; without one
    // the handles are simply dropped. Clearing the list afterwards makes a second call harmless
    // and the next Refresh rebuild.
    if (mDevice != nullptr) {
        for (TexturePiece& aPiece : mPieces) {
            if (aPiece.mTexture != 0)
                mDevice->ReleaseTexture(aPiece.mTexture);
        }
        if (mPalette != 0)
            mDevice->ReleasePalette(mPalette);
    }
    mPieces.clear();
    mPalette = 0;
    mMemoryBytes = 0;
}

Platform::TextureHandle TextureData::PieceAt(int32_t theX, int32_t theY, int32_t& theWidth, int32_t& theHeight,
                                             float& theU1, float& theV1, float& theU2, float& theV2) const
{
    // A zero size is how WalkPieces learns that the point lies outside the grid. The texture
    // coordinates are left unwritten in that case.
    if (theX < 0 || theY < 0 || mPieceWidth <= 0 || mPieceHeight <= 0) {
        theWidth = theHeight = 0;
        return 0;
    }
    // Division by the standard size finds the piece even in the last column and row, because only
    // the pieces before them set the offset.
    const int32_t aColumn = theX / mPieceWidth;
    const int32_t aRow = theY / mPieceHeight;
    if (aColumn >= mColumns || aRow >= mRows) {
        theWidth = theHeight = 0;
        return 0;
    }
    const TexturePiece& aPiece = mPieces[size_t(aRow) * mColumns + aColumn];
    const int32_t ox = theX % mPieceWidth;
    const int32_t oy = theY % mPieceHeight;
    // The part is cut at the texture's edge, not the image's. With pieces of 256 and 64 columns,
    // asking for 100 pixels at x = 200 returns 56, with u from 0.78125 to 1; the following call at
    // x = 256 returns 44, with u from 0 to 0.6875.
    const int32_t r = std::min(ox + theWidth, aPiece.mWidth);
    const int32_t b = std::min(oy + theHeight, aPiece.mHeight);
    theWidth = r - ox;
    theHeight = b - oy;
    theU1 = float(ox) / float(aPiece.mWidth);
    theV1 = float(oy) / float(aPiece.mHeight);
    theU2 = float(r) / float(aPiece.mWidth);
    theV2 = float(b) / float(aPiece.mHeight);
    return aPiece.mTexture;
}

namespace {

// Walks theSrcRect piece by piece: theDraw (texture, x and y of the part relative to the
// rectangle, its size, its texture coordinates) for each.
template <class DrawPart>
void WalkPieces(const TextureData& theData, const Rect& theSrcRect, DrawPart theDraw)
{
    const int32_t aRight = theSrcRect.mX + theSrcRect.mWidth;
    const int32_t aBottom = theSrcRect.mY + theSrcRect.mHeight;
    for (int32_t sy = theSrcRect.mY; sy < aBottom;) {
        int32_t aRowHeight = 0;
        for (int32_t sx = theSrcRect.mX; sx < aRight;) {
            int32_t w = aRight - sx;
            int32_t h = aBottom - sy;
            float u1 = 0, v1 = 0, u2 = 0, v2 = 0;
            const Platform::TextureHandle aTexture = theData.PieceAt(sx, sy, w, h, u1, v1, u2, v2);
            if (w <= 0 || h <= 0)
                break; // outside the image: nothing more on this row
            theDraw(aTexture, sx - theSrcRect.mX, sy - theSrcRect.mY, w, h, u1, v1, u2, v2);
            sx += w;
            aRowHeight = h;
        }
        // No part was found on this row, so lower rows are given up too; without this, sy would
        // stop advancing and the loop would not end.
        if (aRowHeight <= 0)
            break;
        sy += aRowHeight;
    }
}

} // namespace

void TextureData::DrawPieces(Platform::Device3D* theDevice, float theX, float theY, const Rect& theSrcRect,
                             const Color& theColor) const
{
    const uint32_t aColor = VertexColor(theColor);
    WalkPieces(*this, theSrcRect,
               [&](Platform::TextureHandle theTexture, int32_t x, int32_t y, int32_t w, int32_t h, float u1, float v1,
                   float u2, float v2) {
                   // Texel centres onto pixel centres: the quad's corners are half a pixel up and left.
                   const float x0 = theX + float(x) - 0.5f, y0 = theY + float(y) - 0.5f;
                   const float x1 = x0 + float(w), y1 = y0 + float(h);
                   // Strip order: top left, bottom left, top right, bottom right, so that the two
                   // triangles share the diagonal. Neighbouring parts compute the same edge: a 56
                   // pixel part at x = 10 ends at 65.5, where the next one begins.
                   const Platform::Vertex3D aQuad[4] = {{x0, y0, aColor, u1, v1},
                                                        {x0, y1, aColor, u1, v2},
                                                        {x1, y0, aColor, u2, v1},
                                                        {x1, y1, aColor, u2, v2}};
                   D3DInterface::CheckResult(theDevice->SetTexture(theTexture), "SetTexture gTexture");
                   D3DInterface::CheckResult(theDevice->DrawPrimitive(Platform::Primitive3D::TriangleStrip, aQuad, 4),
                                             "DrawPrimitive (Tri)");
               });
}

void TextureData::DrawPiecesTransformed(Platform::Device3D* theDevice, const Matrix3& theTransform,
                                        const Rect& theSrcRect, const Color& theColor, const Rect* theClipRect) const
{
    const uint32_t aColor = VertexColor(theColor);
    WalkPieces(*this, theSrcRect,
               [&](Platform::TextureHandle theTexture, int32_t x, int32_t y, int32_t w, int32_t h, float u1, float v1,
                   float u2, float v2) {
                   auto aCorner = [&](int32_t cx, int32_t cy, float u, float v) {
                       // The third coordinate of 1 lets the matrix translate as well as rotate and
                       // scale. Only x and y of the result are used, with no division by the
                       // third.
                       const Vector3 p = theTransform.Transform(Vector3(float(cx), float(cy), 1.0f));
                       return Platform::Vertex3D{p.x, p.y, aColor, u, v};
                   };
                   // Corners in pixel edges first: a clip rectangle's sides are pixel edges too, so
                   // the pixels kept are exactly those inside it, whatever the rasteriser does with
                   // a pixel centre that lies on an edge.
                   Platform::Vertex3D aQuad[4] = {aCorner(x, y, u1, v1), aCorner(x, y + h, u1, v2),
                                                  aCorner(x + w, y, u2, v1), aCorner(x + w, y + h, u2, v2)};
                   bool anOutside = false;
                   if (theClipRect != nullptr) {
                       const float aLeft = float(theClipRect->mX), aTop = float(theClipRect->mY);
                       const float aRight = aLeft + float(theClipRect->mWidth);
                       const float aBottom = aTop + float(theClipRect->mHeight);
                       for (const Platform::Vertex3D& v : aQuad) {
                           // One corner outside is enough to send the quad through the clipper.
                           // Corners on the right or bottom side count as outside, because those
                           // sides are the first pixel edge beyond the rectangle.
                           if (v.mX < aLeft || v.mX >= aRight || v.mY < aTop || v.mY >= aBottom)
                               anOutside = true;
                       }
                   }
                   D3DInterface::CheckResult(theDevice->SetTexture(theTexture), "SetTexture gTexture");
                   if (anOutside) {
                       TLVertexList aPolygon;
                       // The quad is stored in strip order, which would cross over itself as an
                       // outline; swapping the last two corners walks round the edge.
                       for (int i : {0, 1, 3, 2}) // perimeter order
                           aPolygon.Add(aQuad[i]);
                       TLVertexList aClipped;
                       ClipPolygon(float(theClipRect->mX), float(theClipRect->mY),
                                   float(theClipRect->mX) + float(theClipRect->mWidth),
                                   float(theClipRect->mY) + float(theClipRect->mHeight), aPolygon, &aClipped);
                       // Fewer than three points enclose no area. The return leaves only this
                       // part's callback, so the walk goes on to the next piece.
                       if (aClipped.Count() < 3)
                           return;
                       for (int32_t i = 0; i < aClipped.Count(); ++i) {
                           // The half pixel shift waits until after clipping, since the clip
                           // rectangle is in unshifted pixel edges.
                           aClipped[i].mX -= 0.5f;
                           aClipped[i].mY -= 0.5f;
                       }
                       D3DInterface::CheckResult(theDevice->DrawPrimitive(Platform::Primitive3D::TriangleFan,
                                                                          aClipped.Data(), aClipped.Count()),
                                                 "DrawPrimitive (Tri)");
                       return;
                   }
                   for (Platform::Vertex3D& v : aQuad) {
                       v.mX -= 0.5f;
                       v.mY -= 0.5f;
                   }
                   D3DInterface::CheckResult(theDevice->DrawPrimitive(Platform::Primitive3D::TriangleStrip, aQuad, 4),
                                             "DrawPrimitive (Tri)");
               });
}

Platform::TextureHandle CreateTextureSurface(Platform::Device3D* theDevice, int32_t theWidth, int32_t theHeight,
                                             int32_t theFormat)
{
    if (D3DInterface::CheckResult(theDevice->SetTexture(0), "SetTexture NULL"))
        return 0;
    Platform::TextureLayout aLayout;
    TexturePixelFormat(theFormat, &aLayout);
    Platform::TextureHandle aTexture = 0;
    if (theDevice->CreateTexture(theWidth, theHeight, aLayout, &aTexture) != Platform::SurfaceResult::Ok)
        return 0;
    return aTexture;
}

void FillTexturePiece(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, MemoryImage* theImage,
                      int32_t theOffsetX, int32_t theOffsetY, int32_t theWidth, int32_t theHeight, int32_t theFormat)
{
    if (theTexture == 0)
        return;
    Platform::SurfaceLock aLock;
    if (D3DInterface::CheckResult(theDevice->LockTexture(theTexture, &aLock), "Lock Texture"))
        return;
    // Never past the texture, whatever the piece size asked for.
    int32_t w = std::min({theWidth, theImage->mWidth - theOffsetX, aLock.mWidth});
    int32_t h = std::min({theHeight, theImage->mHeight - theOffsetY, aLock.mHeight});
    const bool isPaletteImage = theImage->mColorTable != nullptr && theImage->mColorIndices != nullptr;
    const uint32_t* aBits = isPaletteImage ? nullptr : theImage->GetBits();
    const bool hasPixels = isPaletteImage || aBits != nullptr;
    // An image whose pixels cannot be had is drawn transparent, never from stale texture memory.
    if (w < theWidth || h < theHeight || !hasPixels)
        std::memset(aLock.mBits, 0, size_t(aLock.mPitch) * size_t(aLock.mHeight));
    if (w > 0 && h > 0 && hasPixels) {
        for (int32_t y = 0; y < h; ++y) {
            // Source offsets count pixels in the whole image, while destination rows step by the
            // lock's pitch in bytes, which may exceed the width of a row.
            const size_t aSource = size_t(theOffsetY + y) * size_t(theImage->mWidth) + size_t(theOffsetX);
            uint8_t* aRow = aLock.mBits + size_t(y) * size_t(aLock.mPitch);
            for (int32_t x = 0; x < w; ++x) {
                // Indices are copied as they are, since the attached palette supplies the colours.
                // In other formats a palette image has each index looked up first and its colour
                // converted like any ARGB pixel.
                if (theFormat == TEXFMT_PAL8 && isPaletteImage) {
                    aRow[x] = theImage->mColorIndices[aSource + size_t(x)];
                    continue;
                }
                const uint32_t c = isPaletteImage ? theImage->mColorTable[theImage->mColorIndices[aSource + size_t(x)]]
                                                  : aBits[aSource + size_t(x)];
                switch (theFormat) {
                case TEXFMT_8888:
                    reinterpret_cast<uint32_t*>(aRow)[x] = c;
                    break;
                case TEXFMT_4444:
                    reinterpret_cast<uint16_t*>(aRow)[x] = ArgbTo4444(c);
                    break;
                case TEXFMT_565:
                    reinterpret_cast<uint16_t*>(aRow)[x] = ArgbTo565(c);
                    break;
                default:
                    break;
                }
            }
        }
    }
    D3DInterface::CheckResult(theDevice->UnlockTexture(theTexture), "Texture Unlock");
}

void ReleaseTextureDataOf(MemoryImage* theImage)
{
    if (theImage == nullptr || theImage->mTextureData == nullptr)
        return;
    D3DInterface* aRenderer = theImage->mTextureData->mRenderer;
    // With no renderer there is no image set to leave, so the record is deleted directly and its
    // destructor frees the pieces.
    if (aRenderer == nullptr) {
        delete theImage->mTextureData;
        theImage->mTextureData = nullptr;
        return;
    }
    // The display's lock is held while the renderer removes the record; a renderer without a
    // display passes a null section to the guard.
    CriticalSectionGuard aLock(aRenderer->mDisplay != nullptr ? &aRenderer->mDisplay->mCritSect : nullptr);
    aRenderer->RemoveTextureData(theImage);
}

} // namespace Quib
