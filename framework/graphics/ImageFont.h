// Bitmap fonts drawn from font descriptor layers: layers chosen by point size and tags, glyph
// sheets scaled to the size, glyphs drawn through a Graphics in draw-order buckets.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "framework/graphics/Font.h"
#include "framework/util/CriticalSection.h"

namespace Quib {

class FontData;
class FontLayer;
class Image;
class MemoryImage;
class GraphicsHost;

// Guards the shared glyph pool and order lists for the length of one drawn string. A display's
// lock, when a draw needs one, is always taken before it (ImageFont::DisplayLockFor).
extern CriticalSection gFontLock;

// One layer of the font data prepared for this font's size, scale and tags.
class ActiveFontLayer {
public:
    FontLayer* mBaseFontLayer = nullptr;
    Image* mScaledImage = nullptr; // the layer's own image, or a scaled copy; null without image
    bool mOwnsImage = false;       // the scaled copy belongs to this record
    Rect mScaledCharImageRects[256];

    ActiveFontLayer() = default;
    // Copies an owned image, so each copy owns its own.
    ActiveFontLayer(const ActiveFontLayer& theOther);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();
};

// One glyph waiting to be drawn.
class RenderCommand {
public:
    Image* mImage = nullptr;
    Point mDest;
    Rect mSrcRect;
    int32_t mDrawMode = -1;
    Color mColor;
    RenderCommand* mNext = nullptr; // the next command of the same draw order
};

// A font whose data failed to load is still valid: it measures 0 and draws nothing (the load
// reported why). Measuring and drawing rebuild the active layers after a change of size, scale or
// tags; that rebuild takes no lock, so do not re-size or re-tag a font another thread draws with.
class ImageFont : public Font {
public:
    FontData* mFontData = nullptr; // shared, reference-counted
    int32_t mPointSize = 0;
    std::vector<std::string> mTags; // upper case
    bool mActiveLayersValid = false;
    std::list<ActiveFontLayer> mActiveLayerList;
    double mScale = 1.0;

    // All scaled glyph sheets of one font together hold at most this many pixels (1 << 24, 64 MB);
    // layers past it take part in measuring but draw nothing. A size or scale far beyond any
    // real font, or a descriptor with hundreds of copied layers, would otherwise ask for
    // gigabytes; a real font's sheet is a few hundred thousand pixels.
    static int64_t mMaxScaledSheetPixels;

    // Loads a descriptor file (errors are shown in the "FATAL ERROR" box).
    ImageFont(GraphicsHost* theApp, const std::string& theDescriptorFile);
    // An image strip (not owned; it must outlive the font) and a metrics file.
    ImageFont(Image* theImage, const std::string& theMetricsFile);
    ImageFont(const ImageFont& theOther);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int32_t StringWidth(const std::string& theString) override;
    int32_t CharWidth(char theChar) override;
    int32_t CharWidthKern(char theChar, char thePrevChar) override;
    void DrawString(Graphics* theGraphics, int32_t theX, int32_t theY, const std::string& theString,
                    const Color& theColor, const Rect& theClipRect) override;
    Font* Duplicate() override;

    virtual void GenerateActiveLayers();
    // Draws theString; appends each glyph's destination rect to theCharRects and stores the
    // advance in theWidth when given. theClipRect is not used: the context's clip applies.
    virtual void DrawStringEx(Graphics* theGraphics, int32_t theX, int32_t theY, const std::string& theString,
                              const Color& theColor, const Rect& theClipRect, std::list<Rect>* theCharRects,
                              int32_t* theWidth);
    virtual void SetPointSize(int32_t thePointSize);
    virtual int32_t GetPointSize();
    virtual void SetScale(double theScale);
    virtual int32_t GetDefaultPointSize();
    virtual bool AddTag(const std::string& theTag);    // false when already set
    virtual bool RemoveTag(const std::string& theTag); // false when not set
    virtual bool HasTag(const std::string& theTag);
    virtual std::string GetDefine(const std::string& theName); // "" when not defined
    virtual void Prepare();                                    // rebuilds the active layers when invalid
    // The lock of the display a draw onto theTarget with this font touches: the target's when it
    // lives on a display, else that of the first glyph sheet that does; null for none.
    CriticalSection* DisplayLockFor(Image* theTarget) const;

private:
    // The factor a layer's measures are multiplied by at this size and scale.
    double Factor(const FontLayer& theLayer) const;
    void InitOnce();
};

} // namespace Quib
