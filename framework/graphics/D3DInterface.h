// The 3D renderer: every drawing operation on the screen image while 3D is on goes through the
// display's 3D device as textured quads, untextured rectangles, lines and polygons.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "platform/Device3D.h"

namespace Quib {

class DDInterface;
class Matrix3;
class MemoryImage;

// The text of the last failed 3D call: the call's text, ": " and the result's name. While it is
// set the next present switches 3D off. Empty when none is pending.
extern std::string gD3DErrorText;
// The filter last given to the device (false: point sampling).
extern bool gTexFilterLinear;

// The vertices of a polygon: room for 100 in place; beyond that the capacity doubles on the heap.
class TLVertexList {
public:
    static constexpr int32_t kInPlace = 100;

    TLVertexList() = default;
    TLVertexList(const TLVertexList&) = delete;
    TLVertexList& operator=(const TLVertexList&) = delete;

    void Add(const Platform::Vertex3D& theVertex);
    void Clear() { mCount = 0; }
    int32_t Count() const { return mCount; }
    int32_t Capacity() const { return mCapacity; }
    bool OnHeap() const { return mHeap != nullptr; }
    const Platform::Vertex3D* Data() const { return mHeap != nullptr ? mHeap.get() : mInPlace; }
    Platform::Vertex3D& operator[](int32_t theIndex) { return (mHeap != nullptr ? mHeap.get() : mInPlace)[theIndex]; }
    const Platform::Vertex3D& operator[](int32_t theIndex) const { return Data()[theIndex]; }

private:
    Platform::Vertex3D mInPlace[kInPlace];
    std::unique_ptr<Platform::Vertex3D[]> mHeap;
    int32_t mCount = 0;
    int32_t mCapacity = kInPlace;
};

// Sets the device's filter when it differs from gTexFilterLinear.
void SelectTextureFilter(Platform::Device3D* theDevice, bool theLinear);
// Clips a polygon to theClipRect (left and top included, right and bottom excluded) in four
// passes, one per edge; new vertices interpolate x, y, u and v, and take the colour of the edge's
// start. theOut gets what is left (possibly fewer than 3 vertices).
void ClipPolygon(float theLeft, float theTop, float theRight, float theBottom, const TLVertexList& theIn,
                 TLVertexList* theOut);
// Clips the polygon to theClipRect and draws what is left, when more than 2 vertices remain, as
// one triangle fan.
void DrawClippedFan(Platform::Device3D* theDevice, const Rect& theClipRect, const TLVertexList& theVertices);

// Owned by the display for its whole life; started by each DDInterface::Init with 3D on. Runs on
// the thread that draws the screen (the main thread), under the display lock.
class D3DInterface {
public:
    DDInterface* mDisplay = nullptr; // the display given to Setup
    int32_t mWidth = 640;            // the game area
    int32_t mHeight = 480;
    Platform::Device3D* mDevice = nullptr; // the display's 3D device; not owned
    bool mSceneBegun = false;
    std::set<MemoryImage*> mImageSet; // every image with texture data; not owned
    uint64_t mBytesReadBack = 0;      // what ReadFrame has brought back from the device, in bytes

    D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;
    virtual ~D3DInterface();

    // Starts on the display's 3D device with a render target of the game size; false with the
    // reason in gD3DErrorText.
    bool Setup(DDInterface* theDisplay);
    // Ends an open scene, drops every image's texture data, and lets the device go.
    void Cleanup();

    // Up-to-date texture pieces for theImage; false when none could be made.
    bool PrepareTexture(MemoryImage* theImage);
    // Drops theImage's texture record, if it has one, and forgets the image.
    void RemoveTextureData(MemoryImage* theImage);

    void DrawImage(MemoryImage* theImage, float theX, float theY, const Rect& theSrcRect, const Color& theColor,
                   int32_t theDrawMode, bool theLinearFilter);
    void DrawClipped(MemoryImage* theImage, float theX, float theY, const Rect& theSrcRect, const Rect* theClipRect,
                     const Color& theColor, int32_t theDrawMode);
    void DrawMirrored(MemoryImage* theImage, float theX, float theY, const Rect& theSrcRect, const Color& theColor,
                      int32_t theDrawMode, bool theLinearFilter);
    void DrawStretched(MemoryImage* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect* theClipRect,
                       const Color& theColor, int32_t theDrawMode, bool theFastStretch, bool theMirror);
    void DrawRotated(MemoryImage* theImage, float theX, float theY, const Rect* theClipRect, const Color& theColor,
                     int32_t theDrawMode, double theAngle, int32_t theCenterX, int32_t theCenterY,
                     const Rect& theSrcRect);
    void DrawTransformed(MemoryImage* theImage, const Rect* theClipRect, const Color& theColor, int32_t theDrawMode,
                         const Rect& theSrcRect, const Matrix3& theTransform, bool theLinearFilter);
    void FillRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode);
    void DrawLine(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                  int32_t theDrawMode);
    void FillPoly(const Point* theVertices, int32_t theCount, const Rect* theClipRect, const Color& theColor,
                  int32_t theDrawMode, int32_t theTransX, int32_t theTransY);

    // Ends an open scene before the frame is shown (the display's Redraw); clears the error text.
    void EndScene();
    // Copies theRect of the frame drawn so far into theArgb (rows thePitch bytes apart).
    Platform::SurfaceResult ReadFrame(const Rect& theRect, uint32_t* theArgb, int32_t thePitch);

    // False for success; a failure sets gD3DErrorText to theCall + ": " + its name, true.
    static bool CheckResult(Platform::SurfaceResult theResult, const char* theCall);
    bool InitDevice();
    Platform::SurfaceResult SetViewport();
    // Opens the scene when none is open; false (draw nothing) while the application is minimised.
    bool BeginDraw();
    void ApplyBlendStates(int32_t theDrawMode, const Color& theColor, MemoryImage* theImage);

private:
    void FreeAllTextureData();
    // The steps before an image's quads: the scene, the blend, the texture, the filter. False:
    // draw nothing.
    bool BeginImage(MemoryImage* theImage, int32_t theDrawMode, const Color& theColor, bool theLinearFilter);
};

// The vertex colour of a drawing colour: (alpha << 24) | (red << 16) | (green << 8) | blue.
uint32_t VertexColor(const Color& theColor);

} // namespace Quib
