// System fonts: a face of the installed fonts at a point size, measured like GDI and drawn onto
// surface-backed images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/graphics/Font.h"
#include "framework/graphics/SysFontRaster.h"

namespace Quib {

class Image;
class GraphicsHost;

// How a system font reaches the pixels of an image: only surface-backed images can take system
// text. The display code installs one of these (SysFont::SetSurfaceAccess); until then every
// system-font draw is a silent no-op, as a draw on any non-surface image is.
class SysFontSurfaceAccess {
public:
    virtual ~SysFontSurfaceAccess() = default;
    // Fills theTarget with the locked pixels of theImage's surface, making the surface first when
    // the image has none. False (draw nothing) for images that are not surface images, that
    // cannot get a surface (translucent pixels, for one), or whose surface cannot be locked.
    virtual bool BeginText(Image* theImage, SysFontTarget* theTarget) = 0;
    // Ends what a successful BeginText started.
    virtual void EndText(Image* theImage) = 0;
};

// Metrics as GDI gives them for a TrueType face: mHeight = ascent + descent, mAscent from the
// face; mAscentPadding and mLineSpacingOffset stay 0. A face whose file is missing measures 0 and
// draws nothing. The font has no lock of its own (FreeType itself is entered under one).
class SysFont : public Font {
public:
    // What the font was made from, enough to make an equal one.
    std::string mFace;
    int32_t mLogHeight = 0; // the GDI height: -13 for 10 points
    int32_t mCharSet = 0;   // kept, not used: 8-bit text is always Windows-1252
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    GraphicsHost* mApp = nullptr;
    std::unique_ptr<SysFontFace> mFontFace; // the rendering face, owned

    SysFont(GraphicsHost* theApp, const std::string& theFace, int thePointSize, int theCharSet = 0,
            bool theBold = false, bool theItalic = false, bool theUnderline = false);
    SysFont(const SysFont& theOther);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    // The widest line, '&' prefixes not counted (a DT_CALCRECT measure).
    int32_t StringWidth(const std::string& theString) override;
    // Text top-left at ((int)(x + tx), (int)(y - mAscent + 1 + ty)), RGB of theColor only,
    // clipped to theClipRect; only onto images the surface access accepts.
    void DrawString(Graphics* theGraphics, int32_t theX, int32_t theY, const std::string& theString,
                    const Color& theColor, const Rect& theClipRect) override;
    Font* Duplicate() override;

    // Installs the display's surface access (nullptr: none). Returns the one it replaces. The
    // caller keeps it alive while installed.
    static SysFontSurfaceAccess* SetSurfaceAccess(SysFontSurfaceAccess* theAccess);

private:
    void MakeFace();
};

} // namespace Quib
