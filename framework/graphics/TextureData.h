// Images as textures of the 3D renderer: the device's texture limits and formats, the choice of
// power-of-two piece sizes, and the texture record an image owns through mTextureData.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "platform/Device3D.h"

namespace Quib {

class D3DInterface;
class Matrix3;
class MemoryImage;

// Texture pixel formats, one bit each so that a device's set of them fits one word.
enum : int32_t {
    TEXFMT_8888 = 1, // 32 bits, 8 per channel with alpha
    TEXFMT_4444 = 2, // 16 bits, 4 per channel with alpha
    TEXFMT_565 = 4,  // 16 bits, no alpha
    TEXFMT_PAL8 = 8, // 8-bit indices into a palette of 256 colours with alpha
};

// Bits of a memory image's mD3DFlags that the renderer reads.
enum : uint32_t {
    TEXFLAG_FEWEST_PIECES = 0x1, // one power-of-two piece per dimension where it fits
    TEXFLAG_64_PIECES = 0x2,     // every piece 64 x 64
    TEXFLAG_PREFER_4444 = 0x4,   // 4-4-4-4 rather than 8-8-8-8 when the device has it
    TEXFLAG_KEEP_8888 = 0x8,     // never 5-6-5, even for an opaque image
};

// The device's limits and formats, set when the renderer starts (64, 64, 64, 64, 1 until then).
extern int32_t gTexMinWidth;
extern int32_t gTexMinHeight;
extern int32_t gTexMaxWidth; // at most 1024
extern int32_t gTexMaxHeight;
extern int32_t gTexMaxAspect; // largest ratio of the two sides
extern uint32_t gTexFormats;  // TEXFMT_ bits the device has
void ResetTextureLimits();

// The platform layout of a format code (an unknown code gives an empty 0-bit layout), and the
// code of a layout: the exact inverse, 0 for every other layout.
void TexturePixelFormat(int32_t theCode, Platform::TextureLayout* theLayout);
int32_t TextureFormatOf(const Platform::TextureLayout& theLayout);
int32_t TextureBytesPerPixel(int32_t theCode);

// A good piece length for a length of 0..1023: one power of two wasting at most 64 pixels, or a
// power of two that leaves a small remainder or one that is a power of two itself.
int32_t GoodPieceLength(int32_t theLength);
// Turns an image size (in, out) into a texture piece size for the device's limits; isEdge for the
// pieces of the last column or row, which take the next power of two.
void ChooseTextureSize(int32_t& theWidth, int32_t& theHeight, bool isEdge, uint32_t theImageFlags);

// The textures of the TEXFMT_ formats' pixels: converts ARGB pixels (or palette indices).
uint16_t ArgbTo4444(uint32_t theArgb);
uint16_t ArgbTo565(uint32_t theArgb);

struct TexturePiece {
    Platform::TextureHandle mTexture = 0;
    int32_t mWidth = 0; // the texture's size, a power of two (or the device's maximum)
    int32_t mHeight = 0;
};

// The texture record of one image: the image split into mColumns x mRows pieces, row by row. Made
// by D3DInterface::PrepareTexture, dropped by the display (the image is freed or drops its caches)
// or by the renderer's cleanup. Used on the thread that draws the screen only.
class TextureData {
public:
    std::vector<TexturePiece> mPieces;
    Platform::PaletteHandle mPalette = 0; // the palette of TEXFMT_PAL8 pieces, shared by all
    int32_t mImageWidth = 0;              // the size the pieces were built for
    int32_t mImageHeight = 0;
    int32_t mColumns = 0;
    int32_t mRows = 0;
    int32_t mPieceWidth = 64; // the standard (top-left) piece; all but the last column and row
    int32_t mPieceHeight = 64;
    int32_t mBuiltChangeCount = 0;         // the image's mBitsChangedCount when filled
    int64_t mMemoryBytes = 0;              // texture memory of the pieces and the palette
    int32_t mFormat = 0;                   // TEXFMT_ code; 0: no usable texture
    uint32_t mBuiltFlags = 0;              // the image's mD3DFlags when built
    Platform::Device3D* mDevice = nullptr; // where the textures live
    D3DInterface* mRenderer = nullptr;     // whose image set holds the image

    TextureData() = default;
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;
    ~TextureData();

    // The piece grid for theImage's size and flags: the standard piece size, then the last column,
    // last row and corner sizes; the pieces get no textures.
    void SplitIntoPieces(MemoryImage* theImage);
    // Brings the pieces up to date with theImage: chooses the format, re-creates the textures when
    // the size, format or flags changed, and uploads the pixels.
    void Refresh(MemoryImage* theImage, Platform::Device3D* theDevice);
    // Releases every texture and the palette and empties the record.
    void FreePieces();
    // The piece holding the image point (theX, theY): its texture, how much of theWidth x
    // theHeight it holds (in, out), and the texture coordinates of that part. 0 outside the grid.
    Platform::TextureHandle PieceAt(int32_t theX, int32_t theY, int32_t& theWidth, int32_t& theHeight, float& theU1,
                                    float& theV1, float& theU2, float& theV2) const;
    // theSrcRect of the image at (theX, theY), piece by piece.
    void DrawPieces(Platform::Device3D* theDevice, float theX, float theY, const Rect& theSrcRect,
                    const Color& theColor) const;
    // theSrcRect of the image through theTransform (from the rectangle's own coordinates), pieces
    // reaching outside theClipRect clipped.
    void DrawPiecesTransformed(Platform::Device3D* theDevice, const Matrix3& theTransform, const Rect& theSrcRect,
                               const Color& theColor, const Rect* theClipRect) const;
};

// A texture of theWidth x theHeight in the format; 0 when the device cannot make one.
Platform::TextureHandle CreateTextureSurface(Platform::Device3D* theDevice, int32_t theWidth, int32_t theHeight,
                                             int32_t theFormat);
// Uploads the image's rectangle (theOffsetX, theOffsetY, up to theWidth x theHeight) into the
// top-left of theTexture, converted to the format; texels outside the image become 0.
void FillTexturePiece(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, MemoryImage* theImage,
                      int32_t theOffsetX, int32_t theOffsetY, int32_t theWidth, int32_t theHeight, int32_t theFormat);

// Drops an image's texture record through the renderer that made it (images without an
// application, whose destructor cannot reach the display).
void ReleaseTextureDataOf(MemoryImage* theImage);

} // namespace Quib
