// Surface-backed images: a memory image that can also live on a display surface, drawn there by
// the locked-surface pixel loops when its pixels allow it, and through the memory path otherwise.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"
#include "framework/util/CriticalSection.h"
#include "platform/Display.h"

namespace Quib {

class DDInterface;

// At any moment either the memory pixels or the surface hold the image's current content:
// drawing onto the surface frees the memory forms, changing the memory pixels drops the surface,
// and asking a surface-only image for its pixels reads them back (opaque; colour-keyed pixels
// come back transparent). Every drawing operation picks one path: the 3D renderer when 3D is on
// and this image is the screen, the surface loops when the image has neither transparent nor
// translucent pixels and 3D is off, else the memory path of MemoryImage. Every change of the
// pixels, on the surface too, raises mBitsChangedCount, so that textures made from them renew.
//
// Threads: images are drawn on the main thread and on the loading thread. Every drawing operation,
// surface creation and read-back runs under the display lock, and a locked surface keeps it
// entered until unlocked, so that a display reset (Init, on the main thread) never pulls a surface
// from under another thread's loop. The lock is re-entrant; it is held per operation, so the
// cursor thread waits at most one operation.
class DDImage : public MemoryImage {
public:
    DDInterface* mDDInterface;                   // the display that made the image; not owned
    std::shared_ptr<Platform::Surface> mSurface; // the image holds one reference
    bool mVideoMemory = false;                   // the surface is the display's video-memory frame: never locked for
                                                 // software drawing, never read back
    bool mWantVideoMemory = false;               // create the surface in video memory (lost with the screen)
    bool mHadSurface = false;        // a surface was generated once; the display regenerates it after a reset
    bool mSurfaceOnly = false;       // converted to surface-only form; repeated after a reset
    bool mWantPalette = false;       // converted to palette form; repeated after a reset when 3D is on
    int32_t mLockCount = 0;          // nesting depth of LockSurface
    Platform::SurfaceLock mLockDesc; // filled by the outermost lock: pixels, pitch, size, format

    // Registers the image with the display (under its lock) and, through MemoryImage, with the
    // display's application (null in tests).
    explicit DDImage(DDInterface* theInterface);
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    // Drawing operations of Image, each choosing its path.
    bool PolyFill3D(const Point* theVertices, int32_t theCount, const Rect* theClipRect, const Color& theColor,
                    int32_t theDrawMode, int32_t theTransX, int32_t theTransY) override;
    void FillRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode) override;
    // Horizontal and vertical lines become one-pixel fills; sloped lines draw only on images that
    // may be drawn directly (memory images draw no lines).
    void DrawLine(double theX1, double theY1, double theX2, double theY2, const Color& theColor,
                  int32_t theDrawMode) override;
    void Blt(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
             int32_t theDrawMode) override;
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

    // MemoryImage's, then the surface is released (made again from the pixels when next needed).
    void NotifyBitsChanged() override;
    // The memory image's scan, but only while the image has no surface.
    void UpdateTransparencyFlags() override;
    // Frees the pixels and takes the size; the flags are recomputed when next needed.
    void Create(int32_t theWidth, int32_t theHeight) override;
    // The memory pixels; for a surface-only image read back from the surface (the surface stays).
    // Null for a video-memory frame or a surface that cannot be locked.
    uint32_t* GetBits() override;
    // MemoryImage's; remembered in mWantPalette; on success the surface is dropped.
    bool ConvertToPalette() override;
    // MemoryImage's, under the display lock (a display reset walks every image).
    void SetBits(const uint32_t* theBits, int32_t theWidth, int32_t theHeight) override;

    // Appended operations.
    virtual void SetWantVideoMemory(bool theWant);
    virtual void ApplyColorKey();
    // The locked-surface loops. Rectangles arrive clipped; nothing is drawn without a surface, on
    // a failed lock, on a video-memory frame (BltNormal's surface copy excepted) or at depths
    // other than 16 and 32 bits. Pixel formats come from the surface's masks and the display's
    // bit counts and shifts only.
    virtual void FillRectNormal(const Rect& theRect, const Color& theColor);
    virtual void FillRectAdditive(const Rect& theRect, const Color& theColor);
    virtual void BltNormal(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint);
    virtual void BltAdditive(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint);
    virtual void DrawLineNormal(double theX1, double theY1, double theX2, double theY2, const Color& theColor);
    virtual void DrawLineAdditive(double theX1, double theY1, double theX2, double theY2, const Color& theColor);
    virtual void BltMirrorNormal(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect,
                                 const Color& theTint);
    virtual void BltMirrorAdditive(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect,
                                   const Color& theTint);
    // Nested: only the outermost call locks the platform surface (generating it when missing).
    virtual bool LockSurface();
    virtual bool UnlockSurface();
    // Adopts an existing surface (the display's frame and cursor areas, on fresh images): takes
    // its size, clears mVideoMemory. A surface the image already held is released first.
    virtual void SetSurface(std::shared_ptr<Platform::Surface> theSurface);

    // Makes sure a surface holding the image exists: false for translucent images and when the
    // display cannot make or lock one. Transparent pixels get a colour key no visible pixel uses.
    bool GenerateSurface();
    // The surface, generated when missing; null when that fails.
    Platform::Surface* GetSurface();
    // Frees every memory form (ARGB pixels, native pixels, run lengths, palette).
    void FreeMemoryPixels();
    // GenerateSurface; on success marks the image surface-only and frees the memory forms.
    void ConvertToSurfaceOnly();

    // Whether this image is the screen while 3D is on (its frame is drawn by the 3D renderer).
    bool IsScreen3D() const;

    // The lock of the display the image lives on; null without one.
    CriticalSection* DisplayLock() const;

private:
    // Drops every nesting level of LockSurface at once (the display lock left as often).
    void ForgetLocks(bool theUnlockSurface);
    // The surface path is open: neither transparent nor translucent pixels by the flags, 3D off.
    bool DirectAllowed() const;
    // After a draw on the surface path: the surface now holds the only current copy. Memory forms
    // are freed only when a surface really holds the pixels (a failed surface must not lose them).
    void AfterSurfaceDraw();
    // Drops the surface, securing the pixels in memory first.
    void DropSurface();
    // The platform's unscaled copy of theFromRect of theFrom onto theToRect of theTarget, this
    // image's surface; a surface this image holds locked is unlocked for it and locked again.
    // False when that relock fails (the locks are then forgotten).
    bool PlatformCopy(Platform::Surface& theTarget, const Platform::PixelRect& theToRect, Platform::Surface& theFrom,
                      const Platform::PixelRect& theFromRect, bool theColorKeyed);
    // The rotated loops onto the locked surface, one per source form, draw mode with its tint case
    // and depth; theDest is the clipped destination rectangle of GetRotatedDestRect.
    void DrawSurfaceRotated(MemoryImage* theSource, float theX, float theY, const Rect& theSrcRect,
                            const FRect& theDest, const Color& theTint, int32_t theDrawMode, double theAngle,
                            int32_t theCenterX, int32_t theCenterY);
    void SurfaceStretch(Image* theImage, const Rect& theDest, const FRect& theSrc, const Color& theTint,
                        int32_t theDrawMode, bool theMirror);
    // The run-length blend (normal) or the saturated add (additive) of a source rectangle, the
    // destination walked left to right or, mirrored, right to left.
    void RunBlt(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                bool theAdditive, bool theMirror);
};

// How system fonts reach a surface image's pixels: BeginText generates the image's surface when
// needed and hands out the locked pixels with the display's format; EndText unlocks and frees the
// image's memory forms (the surface then holds the only current copy). DDInterface installs one
// (SysFont::SetSurfaceAccess) while it lives.
class DDImageTextAccess : public SysFontSurfaceAccess {
public:
    bool BeginText(Image* theImage, SysFontTarget* theTarget) override;
    void EndText(Image* theImage) override;
};

} // namespace Quib
