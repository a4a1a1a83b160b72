// The 3D device: pre-transformed textured triangles and lines drawn into a render target by the
// graphics card (or a back end's own renderer), with the few blend and filter states the
// framework's renderer asks for, and the render target read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Display.h"

namespace Platform {

// The pixel layout of a texture: bits per pixel and channel masks, or 8-bit palette indices.
struct TextureLayout {
    int32_t mBitsPerPixel = 32;
    uint32_t mAlphaMask = 0;
    uint32_t mRedMask = 0;
    uint32_t mGreenMask = 0;
    uint32_t mBlueMask = 0;
    bool mPaletteIndexed = false; // 8-bit indices into the texture's palette

    static TextureLayout Argb8888() { return {32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, false}; }
    static TextureLayout Argb4444() { return {16, 0xF000, 0x0F00, 0x00F0, 0x000F, false}; }
    static TextureLayout Rgb565() { return {16, 0, 0xF800, 0x07E0, 0x001F, false}; }
    static TextureLayout Palette8() { return {8, 0, 0, 0, 0, true}; }
    bool operator==(const TextureLayout& theOther) const = default;
};

// How a primitive's colour meets the render target. s is the primitive's colour (texel times the
// vertex colour), a its alpha, d what the target holds:
//   Off       d = s                    (alpha blending switched off)
//   Normal    d = s * a + d * (1 - a)
//   Additive  d = s * a + d            (each channel saturating)
//   AddOne    d = s + d                (not every back end has it)
enum class Blend3D : uint8_t { Off, Normal, Additive, AddOne };

enum class Primitive3D : uint8_t {
    TriangleStrip, // vertices 0 1 2, then 1 2 3, ...
    TriangleFan,   // vertices 0 1 2, then 0 2 3, ...
    LineList,      // lines 0-1, 2-3, ...; both end pixels are drawn
};

// A vertex already in target pixels. The centre of pixel (x, y) lies at (x, y): a quad that covers
// pixels x0..x1-1 exactly has its corners at x0 - 0.5 and x1 - 0.5. The colour (0xAARRGGBB)
// multiplies the texel channel by channel, alpha included; without a texture it is the colour.
// u and v run from 0 to 1 across the texture; texture addressing clamps at the edges.
struct Vertex3D {
    float mX = 0.0f;
    float mY = 0.0f;
    uint32_t mColor = 0xFFFFFFFF;
    float mU = 0.0f;
    float mV = 0.0f;
};

using TextureHandle = uint32_t; // 0: none
using PaletteHandle = uint32_t; // 0: none

// What a device is and what it can do.
struct Device3DInfo {
    std::string mRenderer; // the back end's renderer: "opengl", "opengles2", "software", ...
    // What identifies the graphics card for people and caches: the driver's own renderer string
    // where there is one (e.g. "NVIDIA GeForce GTX 1060/PCIe/SSE2"), followed by the renderer's name.
    std::string mDescription;
    bool mHardware = false;         // drawn by the graphics card, not by the processor
    uint64_t mVideoMemoryBytes = 0; // the card's memory; 0 when the driver does not tell
    int32_t mMinTextureWidth = 1;
    int32_t mMinTextureHeight = 1;
    int32_t mMaxTextureWidth = 0; // 0: the device reports no limit
    int32_t mMaxTextureHeight = 0;
    int32_t mMaxTextureAspect = 0;              // largest width : height (or height : width); 0: no limit
    std::vector<TextureLayout> mTextureLayouts; // what textures can be made in, natively
};

// One device for the window's life. Every call is for the thread that made the window (the main
// thread) except ReleaseTexture and ReleasePalette, which may come from any thread and then take
// effect at the device's next scene or target change. Results are SurfaceResult codes: Ok,
// InvalidParams for unknown handles or bad sizes, Unsupported for what the back end cannot do,
// OutOfMemory when a texture cannot be had, SurfaceLost once the device lost its target and
// textures (a reset of the graphics driver; OpenTarget makes things usable again), NotOpen without
// a target.
class Device3D {
public:
    virtual ~Device3D() = default;

    virtual Device3DInfo Info() = 0;

    // Makes the render target, theWidth x theHeight pixels of 8-8-8-8 (its content undefined
    // until cleared), dropping the one before and every texture and palette with it.
    virtual SurfaceResult OpenTarget(int32_t theWidth, int32_t theHeight) = 0;
    // Drops the target and every texture and palette.
    virtual void CloseTarget() = 0;
    virtual bool HasTarget() const = 0;
    // True once the device lost its target and textures, until the next OpenTarget.
    virtual bool IsLost() const = 0;

    // Drawing goes into the target between BeginScene and EndScene. The states below (texture,
    // blend, filter) are kept across scenes until changed.
    virtual SurfaceResult BeginScene() = 0;
    virtual SurfaceResult EndScene() = 0;
    virtual bool InScene() const = 0;
    // Sets every pixel of the target to theArgb (blending and states play no part).
    virtual SurfaceResult Clear(uint32_t theArgb) = 0;

    virtual SurfaceResult CreateTexture(int32_t theWidth, int32_t theHeight, const TextureLayout& theLayout,
                                        TextureHandle* theTexture) = 0;
    // Write-only access to all of a texture's pixels in its layout (mFormat of theLock gives the
    // bits per pixel and colour masks; the alpha mask is the layout's). Unlock hands them to the
    // device; every pixel must have been written.
    virtual SurfaceResult LockTexture(TextureHandle theTexture, SurfaceLock* theLock) = 0;
    virtual SurfaceResult UnlockTexture(TextureHandle theTexture) = 0;
    virtual void ReleaseTexture(TextureHandle theTexture) = 0;

    // 256 colours as 0xAARRGGBB for palette textures.
    virtual SurfaceResult CreatePalette(const uint32_t* theEntries, PaletteHandle* thePalette) = 0;
    virtual SurfaceResult SetTexturePalette(TextureHandle theTexture, PaletteHandle thePalette) = 0;
    virtual void ReleasePalette(PaletteHandle thePalette) = 0;

    // The texture of the following primitives (0: untextured).
    virtual SurfaceResult SetTexture(TextureHandle theTexture) = 0;
    virtual SurfaceResult SetBlend(Blend3D theBlend) = 0;
    // Linear (bilinear) or point sampling of textures.
    virtual SurfaceResult SetFilter(bool theLinear) = 0;
    // Only inside a scene. theCount vertices: at least 3 for triangles, an even number for lines.
    virtual SurfaceResult DrawPrimitive(Primitive3D thePrimitive, const Vertex3D* theVertices, int32_t theCount) = 0;

    // Copies theRect of the target as 0xAARRGGBB words into theArgb, rows thePitch bytes apart.
    virtual SurfaceResult ReadTarget(const PixelRect& theRect, uint32_t* theArgb, int32_t thePitch) = 0;
};

} // namespace Platform
