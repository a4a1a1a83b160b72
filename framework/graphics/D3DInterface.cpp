// The 3D renderer: start and cleanup, the scene and its states, the draw operations, and the
// polygon clipper.
#include "framework/graphics/D3DInterface.h"

#include <algorithm>
#include <cstring>

#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TextureData.h"
#include "framework/util/Matrix3.h"
#include "platform/DebugOutput.h"

namespace Quib {

// Text of the latest failed device call, written by CheckResult. Ending a scene clears it.
std::string gD3DErrorText;
// Mirrors the filter set on the device so that SelectTextureFilter can skip repeated calls. Code
// that sets the filter directly must update this too, as BeginDraw does.
bool gTexFilterLinear = false;

// Clamping comes before packing, since an out-of-range channel would spill into its neighbours.
// Color(300, -5, 128, 255) gives 0xFFFF0080.
uint32_t VertexColor(const Color& theColor)
{
    auto aByte = [](int32_t theValue) { return uint32_t(std::clamp(theValue, 0, 255)); };
    return (aByte(theColor.mAlpha) << 24) | (aByte(theColor.mRed) << 16) | (aByte(theColor.mGreen) << 8) |
           aByte(theColor.mBlue);
}

// ---------------------------------------------------------------------------------------------
// TLVertexList

void TLVertexList::Add(const Platform::Vertex3D& theVertex)
{
    // Doubling keeps the number of copies low as a list grows. The old vertices are copied out
    // before mHeap is replaced, because Data() may point into the storage that the replacement
    // frees.
    if (mCount == mCapacity) {
        const int32_t aCapacity = mCapacity * 2;
        std::unique_ptr<Platform::Vertex3D[]> aHeap(new Platform::Vertex3D[size_t(aCapacity)]);
        std::copy(Data(), Data() + mCount, aHeap.get());
        mHeap = std::move(aHeap);
        mCapacity = aCapacity;
    }
    (*this)[mCount++] = theVertex;
}

// ---------------------------------------------------------------------------------------------
// Filter and clipping

void SelectTextureFilter(Platform::Device3D* theDevice, bool theLinear)
{
    // Relies on gTexFilterLinear matching the device, which BeginDraw establishes at the start of
    // a scene.
    if (theLinear == gTexFilterLinear)
        return;
    D3DInterface::CheckResult(theDevice->SetFilter(theLinear),
                              theLinear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point");
    gTexFilterLinear = theLinear;
}

namespace {

// One pass: keeps the side of the plane where theInside holds; theCoordinate picks x or y.
template <class Inside>
void ClipPass(const TLVertexList& theIn, TLVertexList* theOut, bool isX, float thePlane, Inside theInside)
{
    // The output is emptied before the input is read, so the two must be different lists.
    theOut->Clear();
    const int32_t n = theIn.Count();
    if (n == 0)
        return;
    auto aCoordinate = [isX](const Platform::Vertex3D& v) { return isX ? v.mX : v.mY; };
    for (int32_t i = 0; i < n; ++i) {
        // Each step handles the edge that ends at vertex i. For i = 0 the edge starts at the last
        // vertex, which closes the polygon.
        const Platform::Vertex3D& aStart = theIn[i == 0 ? n - 1 : i - 1];
        const Platform::Vertex3D& anEnd = theIn[i];
        const bool aStartIn = theInside(aCoordinate(aStart));
        const bool anEndIn = theInside(aCoordinate(anEnd));
        if (aStartIn != anEndIn) {
            const float a = aCoordinate(aStart);
            // One end is inside and the other outside, so their coordinates differ and the divisor
            // is not zero. For an edge from x = -10 to 30 cut at 0, t = 10 / 40 = 0.25, and a U
            // running from 0 to 1 becomes 0.25.
            const float t = (thePlane - a) / (aCoordinate(anEnd) - a);
            // Copying the start vertex also carries its colour over. Colour is not interpolated,
            // so a polygon with differing vertex colours would not be shaded correctly along a cut
            // edge.
            Platform::Vertex3D aCross = aStart;
            aCross.mX = aStart.mX + t * (anEnd.mX - aStart.mX);
            aCross.mY = aStart.mY + t * (anEnd.mY - aStart.mY);
            aCross.mU = aStart.mU + t * (anEnd.mU - aStart.mU);
            aCross.mV = aStart.mV + t * (anEnd.mV - aStart.mV);
            // Exactly on the plane, whatever the rounding above did.
            (isX ? aCross.mX : aCross.mY) = thePlane;
            theOut->Add(aCross);
        }
        // The crossing was added first, so an edge that enters the kept side yields crossing then
        // end, which preserves the order of the outline.
        if (anEndIn)
            theOut->Add(anEnd);
    }
}

} // namespace

// Cuts by left, top, right and bottom in turn, passing the polygon back and forth between aWork
// and theOut. Four passes leave the result in theOut. Left and top are inclusive while right and
// bottom are exclusive, so a polygon lying wholly on the right edge is dropped. A convex polygon
// gains at most one vertex per pass, so a quad ends with at most 8.
void ClipPolygon(float theLeft, float theTop, float theRight, float theBottom, const TLVertexList& theIn,
                 TLVertexList* theOut)
{
    TLVertexList aWork;
    ClipPass(theIn, &aWork, true, theLeft, [theLeft](float c) { return c >= theLeft; });
    ClipPass(aWork, theOut, false, theTop, [theTop](float c) { return c >= theTop; });
    ClipPass(*theOut, &aWork, true, theRight, [theRight](float c) { return c < theRight; });
    ClipPass(aWork, theOut, false, theBottom, [theBottom](float c) { return c < theBottom; });
}

void DrawClippedFan(Platform::Device3D* theDevice, const Rect& theClipRect, const TLVertexList& theVertices)
{
    TLVertexList aClipped;
    ClipPolygon(float(theClipRect.mX), float(theClipRect.mY), float(theClipRect.mX) + float(theClipRect.mWidth),
                float(theClipRect.mY) + float(theClipRect.mHeight), theVertices, &aClipped);
    // Fewer than three vertices enclose no area, which is the case when the polygon lies outside
    // the rectangle.
    if (aClipped.Count() > 2)
        D3DInterface::CheckResult(
            theDevice->DrawPrimitive(Platform::Primitive3D::TriangleFan, aClipped.Data(), aClipped.Count()),
            "DrawPrimitive (Tri)");
}

// ---------------------------------------------------------------------------------------------
// Start and end

D3DInterface::D3DInterface()
{
    ResetTextureLimits();
}

D3DInterface::~D3DInterface()
{
    Cleanup();
}

// Note the sense: true means the call failed. A success leaves the earlier error text in place.
bool D3DInterface::CheckResult(Platform::SurfaceResult theResult, const char* theCall)
{
    if (theResult == Platform::SurfaceResult::Ok)
        return false;
    gD3DErrorText = std::string(theCall) + ": " + DirectXErrorName(DisplayResultCode(theResult));
    return true;
}

bool D3DInterface::Setup(DDInterface* theDisplay)
{
    // 1.
    gD3DErrorText.clear();
    // 2.
    mDisplay = theDisplay;
    // mDisplay stays set after a failure here, but mDevice is what the drawing methods test before
    // they use the device.
    if (theDisplay == nullptr || theDisplay->mDD == nullptr) {
        CheckResult(Platform::SurfaceResult::NotOpen, "QueryInterface IID_IDirect3D7");
        return false;
    }
    // InitDevice opens the render target at this size, so both must be set before it runs.
    mWidth = theDisplay->mWidth;
    mHeight = theDisplay->mHeight;
    // 3. The frame drawn in 3D is copied into the display's draw surface when shown.
    if (CheckResult(theDisplay->mDrawSurface != nullptr ? Platform::SurfaceResult::Ok
                                                        : Platform::SurfaceResult::NotOpen,
                    "Query DrawSurface"))
        return false;
    // 4.
    return InitDevice();
}

// Expects mDisplay and its mDD to be set, which Setup has checked. The device belongs to the
// display; here it is only borrowed and never deleted.
bool D3DInterface::InitDevice()
{
    // 1. The display's device (the back end's renderer).
    std::string aReason;
    mDevice = mDisplay->mDD->GetDevice3D(&aReason);
    if (mDevice == nullptr) {
        CheckResult(Platform::SurfaceResult::Unsupported, "QueryInterface IID_IDirect3D7");
        // Appended after CheckResult, because that call overwrites the whole text.
        gD3DErrorText += " (" + aReason + ")";
        return false;
    }
    // 2. Its render target, the frame.
    if (CheckResult(mDevice->OpenTarget(mWidth, mHeight), "CreateDevice IID_IDirect3DHALDevice")) {
        // A null mDevice marks the renderer as not started: BeginDraw then refuses to draw and
        // Cleanup does not close a target that never opened.
        mDevice = nullptr;
        return false;
    }
    // 3.-4. Limits.
    const Platform::Device3DInfo anInfo = mDevice->Info();
    // A device that reports no maximum width gets one fixed size, 64 x 64, with square textures
    // only.
    if (anInfo.mMaxTextureWidth <= 0) {
        gTexMinWidth = gTexMinHeight = gTexMaxWidth = gTexMaxHeight = 64;
        gTexMaxAspect = 1;
    } else {
        gTexMinWidth = std::max(anInfo.mMinTextureWidth, 1);
        gTexMinHeight = std::max(anInfo.mMinTextureHeight, 1);
        // Larger limits are cut to 1024, so a device that allows 4096 still gets textures of at
        // most 1024. A missing height limit takes the width's.
        gTexMaxWidth = std::min(anInfo.mMaxTextureWidth, 1024);
        gTexMaxHeight =
            std::min(anInfo.mMaxTextureHeight > 0 ? anInfo.mMaxTextureHeight : anInfo.mMaxTextureWidth, 1024);
        // With sides of at most 1024 no texture can reach a ratio of 65536, so this value means no
        // limit.
        gTexMaxAspect = anInfo.mMaxTextureAspect > 0 ? anInfo.mMaxTextureAspect : 65536;
    }
    // 5.
    gTexFilterLinear = false;
    // 6. The formats the device has natively.
    gTexFormats = 0;
    // The formats are gathered as bits of one word, which is why it is zeroed first.
    for (const Platform::TextureLayout& aLayout : anInfo.mTextureLayouts)
        gTexFormats |= uint32_t(TextureFormatOf(aLayout));
    // 7.
    SetViewport();
    // 8.
    mDevice->Clear(0xFF000000);
    Platform::DebugOutput("3D renderer started on " + anInfo.mDescription + "\r\n");
    return true;
}

// The viewport is the whole target, which the device gives the game area's size.
Platform::SurfaceResult D3DInterface::SetViewport()
{
    return mDevice != nullptr ? Platform::SurfaceResult::Ok : Platform::SurfaceResult::NotOpen;
}

// Ends an open scene, then frees the textures, and only then closes the target and forgets the
// device. A second call finds no scene, no images and no device and does nothing, so the
// destructor can call it after an explicit cleanup.
void D3DInterface::Cleanup()
{
    // 1.
    if (mSceneBegun) {
        if (mDevice != nullptr)
            mDevice->EndScene();
        mSceneBegun = false;
        gD3DErrorText.clear();
    }
    // 2.
    FreeAllTextureData();
    // 3.
    if (mDevice != nullptr)
        mDevice->CloseTarget();
    mDevice = nullptr;
}

// Dereferences every image in mImageSet, so an image has to leave the set through
// RemoveTextureData before it is destroyed. The images themselves are not deleted, only their
// texture data.
void D3DInterface::FreeAllTextureData()
{
    for (MemoryImage* anImage : mImageSet) {
        delete anImage->mTextureData;
        anImage->mTextureData = nullptr;
    }
    mImageSet.clear();
}

void D3DInterface::RemoveTextureData(MemoryImage* theImage)
{
    if (theImage == nullptr)
        return;
    if (theImage->mTextureData != nullptr) {
        delete theImage->mTextureData;
        theImage->mTextureData = nullptr;
    }
    // Done even when there was no texture data, so that no pointer to the image stays in the set.
    // Erasing an absent image has no effect.
    mImageSet.erase(theImage);
}

// Builds texture data on first use and rebuilds it when the image's size, pixels or flags differ
// from those it was built from. Code that changes pixels must therefore see that mBitsChangedCount
// changes too, or the old texture stays in use.
bool D3DInterface::PrepareTexture(MemoryImage* theImage)
{
    if (mDevice == nullptr)
        return false;
    // 1.
    if (theImage->mTextureData == nullptr) {
        // Registering the image lets FreeAllTextureData find its texture data later.
        mImageSet.insert(theImage);
        theImage->mTextureData = new TextureData();
        theImage->mTextureData->mRenderer = this;
    }
    TextureData* aData = theImage->mTextureData;
    // 2.
    if (aData->mFormat == 0 || theImage->mWidth != aData->mImageWidth || theImage->mHeight != aData->mImageHeight ||
        theImage->mBitsChangedCount != aData->mBuiltChangeCount || theImage->mD3DFlags != aData->mBuiltFlags)
        aData->Refresh(theImage, mDevice);
    // 3.
    return aData->mFormat != 0;
}

// ---------------------------------------------------------------------------------------------
// The scene

bool D3DInterface::BeginDraw()
{
    // 1.
    if (mDevice == nullptr || (mDisplay != nullptr && mDisplay->mApp != nullptr && mDisplay->mApp->IsMinimized()))
        return false;
    // 2.
    if (!mSceneBegun) {
        // The scene opens with the first draw and stays open until EndScene. Blend and filter are
        // set to known values here, and gTexFilterLinear is reset with them; if it stayed true, a
        // later request for linear filtering would be skipped.
        mDevice->BeginScene();
        mDevice->SetBlend(Platform::Blend3D::Normal);
        mDevice->SetFilter(false);
        mSceneBegun = true;
        gTexFilterLinear = false;
    }
    return true;
}

void D3DInterface::EndScene()
{
    // Calling this without an open scene is harmless, so callers need not know whether anything
    // was drawn.
    if (!mSceneBegun)
        return;
    if (mDevice != nullptr)
        mDevice->EndScene();
    mSceneBegun = false;
    gD3DErrorText.clear();
}

Platform::SurfaceResult D3DInterface::ReadFrame(const Rect& theRect, uint32_t* theArgb, int32_t thePitch)
{
    if (mDevice == nullptr)
        return Platform::SurfaceResult::NotOpen;
    // Converts position and size into edges: (10, 20) with size 100 x 50 becomes 10, 20, 110, 70.
    // A successful read of it adds 100 * 50 * 4 = 20000 to the byte count.
    const Platform::PixelRect aRect{theRect.mX, theRect.mY, theRect.mX + theRect.mWidth, theRect.mY + theRect.mHeight};
    const Platform::SurfaceResult aResult = mDevice->ReadTarget(aRect, theArgb, thePitch);
    if (aResult == Platform::SurfaceResult::Ok)
        mBytesReadBack += uint64_t(aRect.Width()) * uint64_t(aRect.Height()) * 4;
    return aResult;
}

// Needs a device, so callers run BeginDraw first. theImage is null for plain fills and lines,
// where the colour's alpha alone decides.
void D3DInterface::ApplyBlendStates(int32_t theDrawMode, const Color& theColor, MemoryImage* theImage)
{
    if (theDrawMode == 0) {
        bool aBlend;
        if (theImage == nullptr) {
            aBlend = theColor.mAlpha < 255;
        } else {
            // The flags must be the pixels' own before they can switch blending off.
            theImage->UpdateTransparencyFlags();
            aBlend = theImage->mHasTranslucentPixels || theImage->mHasTransparentPixels || theColor.mAlpha <= 254;
        }
        // Blending can be off only when the source is fully opaque, since it then replaces the
        // target's pixels anyway.
        mDevice->SetBlend(aBlend ? Platform::Blend3D::Normal : Platform::Blend3D::Off);
        return;
    }
    mDevice->SetBlend(Platform::Blend3D::Additive);
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool D3DInterface::BeginImage(MemoryImage* theImage, int32_t theDrawMode, const Color& theColor, bool theLinearFilter)
{
    // BeginDraw comes first because the steps after it use mDevice. A false result tells the
    // caller to skip the draw; by then the blend may have changed, but the draw methods here set
    // it anew each time.
    if (theImage == nullptr || !BeginDraw())
        return false;
    ApplyBlendStates(theDrawMode, theColor, theImage);
    if (!PrepareTexture(theImage))
        return false;
    SelectTextureFilter(mDevice, theLinearFilter);
    return true;
}

void D3DInterface::DrawImage(MemoryImage* theImage, float theX, float theY, const Rect& theSrcRect,
                             const Color& theColor, int32_t theDrawMode, bool theLinearFilter)
{
    if (BeginImage(theImage, theDrawMode, theColor, theLinearFilter))
        theImage->mTextureData->DrawPieces(mDevice, theX, theY, theSrcRect, theColor);
}

void D3DInterface::DrawTransformed(MemoryImage* theImage, const Rect* theClipRect, const Color& theColor,
                                   int32_t theDrawMode, const Rect& theSrcRect, const Matrix3& theTransform,
                                   bool theLinearFilter)
{
    if (BeginImage(theImage, theDrawMode, theColor, theLinearFilter))
        theImage->mTextureData->DrawPiecesTransformed(mDevice, theTransform, theSrcRect, theColor, theClipRect);
}

// A pure move expressed as a transform, to reach the path that can clip. Filtering is linear,
// which matters when the position is not a whole number.
void D3DInterface::DrawClipped(MemoryImage* theImage, float theX, float theY, const Rect& theSrcRect,
                               const Rect* theClipRect, const Color& theColor, int32_t theDrawMode)
{
    Matrix3 aTransform;
    aTransform.Translate(theX, theY);
    DrawTransformed(theImage, theClipRect, theColor, theDrawMode, theSrcRect, aTransform, true);
}

void D3DInterface::DrawMirrored(MemoryImage* theImage, float theX, float theY, const Rect& theSrcRect,
                                const Color& theColor, int32_t theDrawMode, bool theLinearFilter)
{
    Matrix3 aTransform;
    // The steps apply in the order written. For a source 40 wide drawn at x = 100, the left edge
    // goes 0, -40, 40, 140 and the right edge 40, 0, 0, 100: the picture is flipped but still
    // covers 100 to 140.
    aTransform.Translate(-float(theSrcRect.mWidth), 0.0f);
    aTransform.Scale(-1.0f, 1.0f);
    aTransform.Translate(theX, theY);
    DrawTransformed(theImage, nullptr, theColor, theDrawMode, theSrcRect, aTransform, theLinearFilter);
}

void D3DInterface::DrawStretched(MemoryImage* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                 const Rect* theClipRect, const Color& theColor, int32_t theDrawMode,
                                 bool theFastStretch, bool theMirror)
{
    // The source size is the divisor of both scales below.
    if (theSrcRect.mWidth <= 0 || theSrcRect.mHeight <= 0)
        return;
    const float sx = float(theDestRect.mWidth) / float(theSrcRect.mWidth);
    const float sy = float(theDestRect.mHeight) / float(theSrcRect.mHeight);
    Matrix3 aTransform;
    if (theMirror) {
        // The shift is in source units and so comes before the scale. A source 40 wide mirrored
        // onto a rectangle 80 wide at x = 100 has sx = 2: its left edge goes 0, -40, 80, 180 and
        // its right edge lands on 100.
        aTransform.Translate(-float(theSrcRect.mWidth), 0.0f);
        aTransform.Scale(-sx, sy);
    } else {
        aTransform.Scale(sx, sy);
    }
    aTransform.Translate(float(theDestRect.mX), float(theDestRect.mY));
    // A fast stretch means point sampling, hence the negation.
    DrawTransformed(theImage, theClipRect, theColor, theDrawMode, theSrcRect, aTransform, !theFastStretch);
}

void D3DInterface::DrawRotated(MemoryImage* theImage, float theX, float theY, const Rect* theClipRect,
                               const Color& theColor, int32_t theDrawMode, double theAngle, int32_t theCenterX,
                               int32_t theCenterY, const Rect& theSrcRect)
{
    Matrix3 aTransform;
    // Moves the centre to the origin, turns, and moves it back together with the position. With
    // theX = 100 and theCenterX = 20 the centre stays at x = 120 whatever the angle. The centre is
    // relative to the drawn picture's corner, not to the screen.
    aTransform.Translate(-float(theCenterX), -float(theCenterY));
    aTransform.Rotate(-float(theAngle));
    aTransform.Translate(theX + float(theCenterX), theY + float(theCenterY));
    DrawTransformed(theImage, theClipRect, theColor, theDrawMode, theSrcRect, aTransform, true);
}

void D3DInterface::FillRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode)
{
    if (!BeginDraw())
        return;
    ApplyBlendStates(theDrawMode, theColor, nullptr);
    const uint32_t aColor = VertexColor(theColor);
    // With pixel centres on whole coordinates, the half-pixel shift puts the edges between pixels:
    // x = 10 with width 4 spans 9.5 to 13.5 and covers pixels 10 to 13.
    const float x0 = float(theRect.mX) - 0.5f, y0 = float(theRect.mY) - 0.5f;
    const float x1 = x0 + float(theRect.mWidth), y1 = y0 + float(theRect.mHeight);
    // Strip order: top left, bottom left, top right, bottom right. The two triangles share the
    // diagonal; listing the corners around the outline instead would not fill the rectangle.
    const Platform::Vertex3D aQuad[4] = {{x0, y0, aColor, 0, 0},
                                         {x0, y1, aColor, 0, 0},
                                         {x1, y0, aColor, 0, 0},
                                         {x1, y1, aColor, 0, 0}};
    // Unbinds the texture left by an earlier image draw, which would otherwise be sampled at (0,
    // 0) for the fill.
    CheckResult(mDevice->SetTexture(0), "SetTexture NULL");
    CheckResult(mDevice->DrawPrimitive(Platform::Primitive3D::TriangleStrip, aQuad, 4), "DrawPrimitive (Rect)");
}

void D3DInterface::DrawLine(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                            int32_t theDrawMode)
{
    if (!BeginDraw())
        return;
    ApplyBlendStates(theDrawMode, theColor, nullptr);
    const uint32_t aColor = VertexColor(theColor);
    // The end points are used as given, without the half-pixel shift of FillRect.
    const Platform::Vertex3D aLine[2] = {{float(theStartX), float(theStartY), aColor, 0, 0},
                                         {float(theEndX), float(theEndY), aColor, 0, 0}};
    CheckResult(mDevice->SetTexture(0), "SetTexture NULL");
    CheckResult(mDevice->DrawPrimitive(Platform::Primitive3D::LineList, aLine, 2), "DrawPrimitive (Line)");
}

void D3DInterface::FillPoly(const Point* theVertices, int32_t theCount, const Rect* theClipRect, const Color& theColor,
                            int32_t theDrawMode, int32_t theTransX, int32_t theTransY)
{
    // The arguments are tested before BeginDraw, so a call with nothing to draw does not open a
    // scene.
    if (theVertices == nullptr || theCount < 3 || !BeginDraw())
        return;
    ApplyBlendStates(theDrawMode, theColor, nullptr);
    CheckResult(mDevice->SetTexture(0), "SetTexture NULL");
    const uint32_t aColor = VertexColor(theColor);
    TLVertexList aList;
    // The offset is added in whole numbers before the conversion to float. The vertices are drawn
    // as a fan around the first one, which fills convex polygons correctly; a concave outline may
    // be filled beyond its edges.
    for (int32_t i = 0; i < theCount; ++i)
        aList.Add(Platform::Vertex3D{float(theVertices[i].mX + theTransX), float(theVertices[i].mY + theTransY), aColor,
                                     0, 0});
    if (theClipRect == nullptr)
        CheckResult(mDevice->DrawPrimitive(Platform::Primitive3D::TriangleFan, aList.Data(), aList.Count()),
                    "DrawPrimitive (FillPoly)");
    else
        DrawClippedFan(mDevice, *theClipRect, aList);
}

} // namespace Quib
