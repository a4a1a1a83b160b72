// Images whose pixels live in memory as packed 0xAARRGGBB words (or a 256-colour palette), with
// the derived caches and transparency flags the blitters choose their paths by.
#pragma once

#include <cstdint>

#include "framework/graphics/Image.h"

namespace Quib {

class GraphicsHost;
class NativeDisplay;
class TextureData; // the Direct3D texture record; owned and freed through the host

// Guard word stored after the last pixel of every pixel array.
inline constexpr uint32_t kMemoryImageGuard = 0x4BEEFADE;

// A memory image is in one of three forms: ARGB pixels in mBits; a palette (mColorTable +
// mColorIndices); or neither, where every pixel reads 0 and the first GetBits makes zeroed pixels.
// A writer of the pixels calls NotifyBitsChanged, which drops the caches and marks the flags dirty.
// Operations take rectangles that lie inside the images (Graphics clips); none clips again.
class MemoryImage : public Image {
public:
    uint32_t* mBits = nullptr;     // mWidth x mHeight words + the guard word, or null
    int32_t mBitsChangedCount = 0; // raised by every NotifyBitsChanged
    TextureData* mTextureData = nullptr;
    uint32_t mD3DFlags = 0;           // the 3D renderer's options for this image
    uint32_t* mColorTable = nullptr;  // 256 packed colours of a palette image
    uint8_t* mColorIndices = nullptr; // one index per pixel of a palette image
    bool mFlagsForced = false;
    bool mHasTransparentPixels = false; // some pixel has alpha 0
    bool mHasTranslucentPixels = false; // some pixel has alpha 1..254
    bool mDrawFromMemory = false;
    uint32_t* mNativeBits = nullptr;        // premultiplied pixels in the display's format
    uint8_t* mAlphaRunLengths = nullptr;    // run-length table by alpha class
    uint8_t* mAdditiveRunLengths = nullptr; // run-length table by "adds nothing" class
    bool mFlagsDirty = false;
    GraphicsHost* mApp = nullptr; // the host the image is registered with; may be null
    // Entries of mColorTable that ConvertToPalette filled (0 when not a palette image); the
    // transparency flags of a palette image are judged by these entries only.
    int32_t mColorTableUsed = 0;

    // Registers the image with theApp, its host (may be null: tests, tools).
    explicit MemoryImage(GraphicsHost* theApp);
    MemoryImage(const MemoryImage& theOther);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // Drawing (Image's slots). Lines, polygons and mirrored blits keep or override the base.
    void FillRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode) override;
    void ClearRect(const Rect& theRect) override;
    void DrawLine(double theX1, double theY1, double theX2, double theY2, const Color& theColor,
                  int32_t theDrawMode) override;
    void Blt(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
             int32_t theDrawMode) override;
    // A rotated blit by angle 0 about (0, 0).
    void BltF(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
              const Color& theTint, int32_t theDrawMode) override;
    void BltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                    const Color& theTint, int32_t theDrawMode, double theAngle, int32_t theCenterX,
                    int32_t theCenterY) override;
    void StretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                    const Color& theTint, int32_t theDrawMode, bool theFastStretch) override;
    void BltMirror(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                   int32_t theDrawMode) override;
    void StretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                          const Color& theTint, int32_t theDrawMode, bool theFastStretch) override;

    // Caches, built lazily and dropped by NotifyBitsChanged.
    virtual uint32_t* GetPremultipliedNativeBits(const NativeDisplay* theDisplay);
    virtual uint8_t* GetAlphaRunLengths();
    virtual uint8_t* GetAdditiveRunLengths(const NativeDisplay* theDisplay);
    virtual void FreeSoftwareCaches();
    // Asks the application to drop the image's Direct3D data.
    virtual void FreeTextureData();
    virtual void FreeAllCaches();
    virtual void NotifyBitsChanged();
    // Recomputes the transparency flags when dirty and not forced.
    virtual void UpdateTransparencyFlags();
    // After a write whose outcome is known for every pixel (a clear, an opaque fill of the whole
    // image): the flags as they now stand, without a pass over the pixels. Forced flags stay.
    void SetKnownTransparencyFlags(bool theHasTransparent, bool theHasTranslucent);
    // Frees the two caches that depend on the display format; the alpha run lengths stay.
    virtual void FreeNativeCaches();
    virtual void Clear();
    // Replaces the pixels (copied) and the size; drops any palette form.
    virtual void SetBits(const uint32_t* theBits, int32_t theWidth, int32_t theHeight);
    // A new canvas of the size, pixels made zeroed on demand; both flags true until recomputed.
    virtual void Create(int32_t theWidth, int32_t theHeight);
    // The ARGB pixels, made (zeroed, or from the palette form) when absent; null for a 0-pixel image.
    virtual uint32_t* GetBits();
    virtual void ForceTransparencyFlags(bool theHasTransparent, bool theHasTranslucent);
    virtual void SetDrawFromMemory(bool theDrawFromMemory);
    // To the palette form; false (and unchanged) beyond 256 distinct values or without pixels.
    virtual bool ConvertToPalette();

    // The two modes of Blt.
    void BltNormal(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint);
    void BltAdditive(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint);

    // Workers of StretchBlt: theDestRect is already clipped and theSrcRect is its source part.
    void SlowStretchBlt(Image* theImage, const Rect& theDestRect, const FRect& theSrcRect, const Color& theTint,
                        int32_t theDrawMode);
    void FastStretchBlt(Image* theImage, const Rect& theDestRect, const FRect& theSrcRect, const Color& theTint,
                        int32_t theDrawMode);

protected:
    // Frees the palette form (table, indices and the count of used entries).
    void FreePalette();
    // Frees the pixel array.
    void FreeBits();
};

// The clipped rectangle of destination pixels a rotated source can touch; false when none.
bool GetRotatedDestRect(const float& theX, const float& theY, const Rect& theSrcRect, const Rect& theClipRect,
                        double theAngle, FRect* theDestRect, int32_t theCenterX, int32_t theCenterY);
// Clip a stretch: theDestOut = dest ∩ clip, theSrcOut the matching source part (in doubles).
bool ClipStretchRects(const Rect& theSrcRect, const Rect& theClipRect, const Rect& theDestRect, FRect* theSrcOut,
                      Rect* theDestOut);
// As ClipStretchRects for a mirrored stretch: the part cut at the destination's right edge comes
// off the source's left edge.
bool ClipStretchRectsMirror(const Rect& theSrcRect, const Rect& theClipRect, const Rect& theDestRect, FRect* theSrcOut,
                            Rect* theDestOut);

} // namespace Quib
