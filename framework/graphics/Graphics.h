// The drawing context: translation, clip, colour, mode and font over one destination image.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Quib {

class Image;
class Font;

// Told where texts, widgets and nine-part boxes are drawn, for layout checks in tests. One observer
// serves the whole process; without one (always, outside tests) each report costs a null test.
// Rectangles are in destination coordinates, translation applied, before clipping.
class DrawObserver {
public:
    virtual ~DrawObserver() = default;
    // One string: the union of its glyphs' cells, and the clip in force.
    virtual void TextDrawn(const Image* theDest, const std::string& theText, const Rect& theInk, const Rect& theClip,
                           const Color& theColor) = 0;
    // A nine-part box (a frame, a panel, a bubble).
    virtual void BoxDrawn(const Image* theDest, const Rect& theBox) = 0;
    // A widget starts or ends drawing itself; theIsButton for push buttons.
    virtual void WidgetBegun(const Image* theDest, const Rect& theBounds, bool theIsButton) = 0;
    virtual void WidgetEnded(const Image* theDest) = 0;
    // A picture drawn unscaled in the normal mode, whole or a part of it (theSource) with its
    // top-left corner at theAt, outside any nine-part box: the plate a caption may be written on
    // (light added on, such as a glow, is none).
    virtual void ImageDrawn(const Image* theDest, const Image* theImage, const Point& theAt, const Rect& theSource)
    {
        (void)theDest;
        (void)theImage;
        (void)theAt;
        (void)theSource;
    }
};

// Every drawing call translates its coordinates (integer positions truncated toward zero), clips
// against mClipRect, picks the tint (mColor when colourising, else White) and hands the work to a
// virtual operation of the destination image. There is no state stack: save the state by copying
// the context, restore it by assigning the copy back. The context owns nothing.
class Graphics {
public:
    Image* mDestImage; // never null: a null image becomes a shared empty 0x0 image
    float mTransX = 0.0f;
    float mTransY = 0.0f;
    Rect mClipRect;        // destination coordinates, translation already applied
    Color mColor;          // (0, 0, 0, 255)
    Font* mFont = nullptr; // not owned
    int32_t mDrawMode = 0;
    bool mColorizeImages = false;
    bool mFastStretch = false;

    explicit Graphics(Image* theDestImage);
    Graphics(const Graphics& theOther) = default;
    Graphics& operator=(const Graphics& theOther) = default;
    virtual ~Graphics();

    // The observer of all drawing (null: none); returns the one it replaces.
    static DrawObserver* SetDrawObserver(DrawObserver* theObserver);
    static DrawObserver* GetDrawObserver() { return sDrawObserver; }

    // A heap copy, owned by the caller.
    Graphics* Create() const;

    void SetFont(Font* theFont) { mFont = theFont; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& theColor) { mColor = theColor; }
    Color& GetColor() { return mColor; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(int32_t theDrawMode) { mDrawMode = theDrawMode; }
    void SetColorizeImages(bool theColorizeImages) { mColorizeImages = theColorizeImages; }
    void SetFastStretch(bool theFastStretch) { mFastStretch = theFastStretch; }

    // Adds to the translation (double sum stored as float). The clip rectangle does not move.
    void Translate(int32_t theX, int32_t theY);
    // Narrows the clip rectangle (translated); it can only shrink.
    void ClipRect(int32_t theX, int32_t theY, int32_t theWidth, int32_t theHeight);
    void ClipRect(const Rect& theRect);

    void FillRect(int32_t theX, int32_t theY, int32_t theWidth, int32_t theHeight);
    void FillRect(const Rect& theRect);
    // Outline covering columns x..x+w and rows y..y+h.
    void DrawRect(int32_t theX, int32_t theY, int32_t theWidth, int32_t theHeight);
    void DrawLine(int32_t theX1, int32_t theY1, int32_t theX2, int32_t theY2);
    void DrawImage(Image* theImage, int32_t theX, int32_t theY);
    void DrawImage(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect);
    // DrawImage without telling the draw observer: a piece of something reported as a whole (a
    // nine-part box's pieces, a string's glyphs).
    void DrawImagePart(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect);
    void DrawImageF(Image* theImage, float theX, float theY);
    void DrawImageF(Image* theImage, float theX, float theY, const Rect& theSrcRect);
    void DrawImageStretched(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect);
    // theSrcRect null means the whole image; the centre is relative to its top-left corner.
    void DrawImageRotatedF(Image* theImage, float theX, float theY, double theAngle, int32_t theCenterX,
                           int32_t theCenterY, const Rect* theSrcRect = nullptr);
    // Rotates about the middle of the source rectangle (integer halves).
    void DrawImageRotatedF(Image* theImage, float theX, float theY, double theAngle, const Rect* theSrcRect = nullptr);
    void DrawImageRotated(Image* theImage, int32_t theX, int32_t theY, double theAngle, int32_t theCenterX,
                          int32_t theCenterY, const Rect* theSrcRect = nullptr);
    void DrawImageRotated(Image* theImage, int32_t theX, int32_t theY, double theAngle,
                          const Rect* theSrcRect = nullptr);
    // Nine-part box: corners as they are, edges and centre tiled (the last tile cut, not squeezed).
    void DrawImageBox(const Rect& theSrcRect, const Rect& theDestRect, Image* theImage);
    void DrawImageBox(const Rect& theDestRect, Image* theImage);
    // Through the font, which adds the translation itself; nothing without a font.
    void DrawString(const std::string& theText, int32_t theX, int32_t theY);
    // The font's width of the text; 0 without a font.
    int32_t StringWidth(const std::string& theText);

private:
    static DrawObserver* sDrawObserver;

    const Color& CurrentTint() const;
    int32_t TransX(int32_t theX) const;
    int32_t TransY(int32_t theY) const;
};

} // namespace Quib
