// The 3D renderer on a recording device: the polygon clipper, the vertex list, blend and filter
// states, the vertices of each draw operation, scenes and errors, and the display around it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "framework/app/QuibApp.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SysFont.h"
#include "framework/graphics/TextureData.h"
#include "tests/graphics/FakeDevice3D.h"
#include "tests/support/TestImages.h"

using namespace Quib;
using DisplayTest::Display3D;
using DisplayTest::FakeDevice3D;
using Platform::Vertex3D;

namespace {

// Equality allows 1e-4 per coordinate, because clipping and rotation leave rounding errors in
// floats. Comparing two vectors of XY uses this operator too, so whole corner lists get the same
// tolerance, while their order and length must match exactly.
struct XY {
    float x, y;
    bool operator==(const XY& o) const { return std::fabs(x - o.x) < 1e-4f && std::fabs(y - o.y) < 1e-4f; }
};

// GoogleTest finds this operator through argument-dependent lookup, so it has to stay in the same
// namespace as XY. With it a failed comparison prints points instead of raw bytes.
std::ostream& operator<<(std::ostream& theStream, const XY& p)
{
    return theStream << "(" << p.x << ", " << p.y << ")";
}

std::vector<XY> Positions(const std::vector<Vertex3D>& theVertices)
{
    std::vector<XY> aPoints;
    for (const Vertex3D& v : theVertices)
        aPoints.push_back({v.mX, v.mY});
    return aPoints;
}

// Clears the list first, then gives each vertex its index in the low bits of the colour and a
// hundredth of its position as texture coordinates, so that point 2 at (30, 20) gets the colour
// 0xFF000002 and (0.3, 0.2).
void Fill(TLVertexList* theList, const std::vector<XY>& thePoints)
{
    theList->Clear();
    for (size_t i = 0; i < thePoints.size(); ++i)
        theList->Add(Vertex3D{thePoints[i].x, thePoints[i].y, uint32_t(0xFF000000 + i), thePoints[i].x / 100.0f,
                              thePoints[i].y / 100.0f});
}

// A display with a started renderer on a fake device, drawing into its screen image.
struct Bed {
    // The order of these members matters: the platform holds the device's address and the display
    // the application's, and members are destroyed in reverse, so the display goes first and the
    // device last. Images made for a test are declared after its Bed and so are released while the
    // display still exists.
    FakeDevice3D mDevice;
    Display3D mPlatform{&mDevice};
    QuibApp mApp;
    DDInterface mDD{&mApp};

    explicit Bed(bool the3D = true)
    {
        // The flag has to be set before Init, which reads it to decide whether to start the
        // renderer. The result is stored rather than asserted, since a fatal GoogleTest assertion
        // can't be used in a constructor; each test checks it before drawing.
        mDD.mIs3D = the3D;
        mInitResult = mDD.Init(&mPlatform, true, 640, 480, 32);
    }
    ~Bed()
    {
        mDD.Cleanup();
        // The error text is a global that outlives the display, so it is emptied here to keep one
        // test's failed draw from showing up in the next.
        gD3DErrorText.clear();
    }
    DDImage* Screen() { return mDD.GetScreenImage(); }
    int32_t mInitResult = -1;
};

// Makes an image of one ARGB colour, owned by the caller. The width is widened to size_t before
// the multiplication, so the pixel count isn't computed in 32-bit int.
std::unique_ptr<DDImage> Picture(DDInterface* theDD, int32_t theWidth, int32_t theHeight, uint32_t theArgb)
{
    return TestImages::ImageOf<DDImage>(theDD, std::vector<uint32_t>(size_t(theWidth) * theHeight, theArgb), theWidth,
                                        theHeight);
}

} // namespace

TEST(TLVertexList, HoldsAHundredInPlaceThenDoublesOnTheHeap)
{
    TLVertexList aList;
    for (int32_t i = 0; i < 100; ++i)
        aList.Add(Vertex3D{float(i), 0, 0, 0, 0});
    EXPECT_FALSE(aList.OnHeap());
    EXPECT_EQ(aList.Capacity(), 100);
    // The 101st vertex no longer fits in the built-in storage, so the list moves to the heap with
    // twice the room, 200.
    aList.Add(Vertex3D{100, 0, 0, 0, 0});
    EXPECT_TRUE(aList.OnHeap());
    EXPECT_EQ(aList.Capacity(), 200);
    // Adds vertices 101 to 200. The last of them is the 201st and overflows the 200 places, which
    // forces a second move, this time from heap to heap, and a capacity of 400.
    for (int32_t i = 101; i < 201; ++i)
        aList.Add(Vertex3D{float(i), 0, 0, 0, 0});
    EXPECT_EQ(aList.Capacity(), 400);
    ASSERT_EQ(aList.Count(), 201);
    for (int32_t i = 0; i < 201; ++i)
        ASSERT_EQ(aList[i].mX, float(i)) << "kept across the moves";
}

TEST(ClippedFan, Table)
{
    struct Case {
        const char* mName;
        std::vector<XY> mPolygon;
        Rect mClip;
        std::vector<XY> mDrawn; // empty: nothing drawn
    };
    // In "corner cut" the slanted edge from (60, 10) to (10, 60) follows x + y = 70, so the limit
    // at x = 40 meets it at y = 30 and the triangle becomes a quad. "right side on the edge"
    // checks that a side lying exactly on the limit counts as inside and adds no extra points.
    const Case kCases[] = {
        {"inside",
         {{10, 10}, {10, 20}, {30, 20}, {30, 10}},
         Rect(0, 0, 100, 100),
         {{10, 10}, {10, 20}, {30, 20}, {30, 10}}},
        {"outside", {{110, 10}, {110, 20}, {130, 20}, {130, 10}}, Rect(0, 0, 100, 100), {}},
        {"corner cut", {{10, 10}, {60, 10}, {10, 60}}, Rect(0, 0, 40, 100), {{10, 10}, {40, 10}, {40, 30}, {10, 60}}},
        {"right side on the edge",
         {{10, 10}, {10, 20}, {40, 20}, {40, 10}},
         Rect(0, 0, 40, 100),
         {{10, 10}, {10, 20}, {40, 20}, {40, 10}}},
        {"across every side",
         {{-10, -10}, {-10, 50}, {50, 50}, {50, -10}},
         Rect(0, 0, 40, 30),
         {{0, 0}, {0, 30}, {40, 30}, {40, 0}}},
    };
    for (const Case& c : kCases) {
        FakeDevice3D aDevice;
        // The fan goes straight to the device here, without a D3DInterface to open a scene, so the
        // fake is told by hand that one is open.
        aDevice.mInScene = true;
        TLVertexList aList;
        Fill(&aList, c.mPolygon);
        DrawClippedFan(&aDevice, c.mClip, aList);
        if (c.mDrawn.empty()) {
            EXPECT_TRUE(aDevice.mPrimitives.empty()) << c.mName;
            continue;
        }
        ASSERT_EQ(aDevice.mPrimitives.size(), 1u) << c.mName;
        EXPECT_EQ(aDevice.mPrimitives[0].mKind, Platform::Primitive3D::TriangleFan) << c.mName;
        std::vector<XY> aDrawn = Positions(aDevice.mPrimitives[0].mVertices);
        // The same polygon may start at another corner.
        bool aSame = aDrawn.size() == c.mDrawn.size();
        // Looks for the first expected corner among the drawn ones and compares from there,
        // wrapping round with the modulo. The direction of travel must still match. If the corner
        // isn't found, aStart ends at the size and the loop below turns aSame false.
        size_t aStart = 0;
        while (aSame && aStart < aDrawn.size() && !(aDrawn[aStart] == c.mDrawn[0]))
            ++aStart;
        for (size_t i = 0; aSame && i < aDrawn.size(); ++i)
            aSame = aStart < aDrawn.size() && aDrawn[(aStart + i) % aDrawn.size()] == c.mDrawn[i];
        EXPECT_TRUE(aSame) << c.mName << ": drawn " << ::testing::PrintToString(aDrawn);
    }
}

TEST(ClippedFan, CutsInterpolateTextureCoordinatesAndTakeTheStartColour)
{
    TLVertexList anIn, anOut;
    anIn.Add(Vertex3D{0, 0, 0xFF0000FF, 0.0f, 0.0f});
    anIn.Add(Vertex3D{100, 0, 0xFFFF0000, 1.0f, 0.0f});
    anIn.Add(Vertex3D{0, 100, 0xFF00FF00, 0.0f, 1.0f});
    // Only x = 25 cuts the triangle; the limit of 1000 lies far beyond it. Edge 0-1 is cut a
    // quarter of the way along, giving U = 0.25. Edge 1-2 runs from (100, 0) to (0, 100) and is
    // cut at three quarters, giving y = 75, U = 1 - 0.75 = 0.25 and V = 0.75. Colours aren't
    // interpolated.
    ClipPolygon(0, 0, 25, 1000, anIn, &anOut);
    ASSERT_EQ(anOut.Count(), 4);
    // (0, 0) kept; the cut of the edge 0-1 at x = 25 takes the first vertex's colour, the cut of 1-2
    // the second's; then (0, 100).
    EXPECT_EQ(anOut[0].mX, 0.0f);
    EXPECT_EQ(anOut[1].mX, 25.0f);
    EXPECT_EQ(anOut[1].mY, 0.0f);
    EXPECT_FLOAT_EQ(anOut[1].mU, 0.25f);
    EXPECT_EQ(anOut[1].mColor, 0xFF0000FFu);
    EXPECT_EQ(anOut[2].mX, 25.0f);
    EXPECT_FLOAT_EQ(anOut[2].mY, 75.0f);
    EXPECT_FLOAT_EQ(anOut[2].mU, 0.25f);
    EXPECT_FLOAT_EQ(anOut[2].mV, 0.75f);
    EXPECT_EQ(anOut[2].mColor, 0xFFFF0000u);
    EXPECT_EQ(anOut[3].mY, 100.0f);
}

TEST(Renderer, FillRectIsAStripHalfAPixelUpAndLeft)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK) << aBed.mDD.mErrorString;
    aBed.mDD.mD3DInterface->FillRect(Rect(10, 20, 30, 40), Color(1, 2, 3), DRAW_NORMAL);
    ASSERT_EQ(aBed.mDevice.mPrimitives.size(), 1u);
    const auto& p = aBed.mDevice.mPrimitives[0];
    EXPECT_EQ(p.mKind, Platform::Primitive3D::TriangleStrip);
    EXPECT_EQ(p.mTexture, 0u);
    // A strip lists its corners as top-left, bottom-left, top-right, bottom-right. The rectangle
    // spans 10 to 40 and 20 to 60, and taking half a pixel off each gives 9.5 to 39.5 and 19.5 to
    // 59.5.
    EXPECT_EQ(Positions(p.mVertices), (std::vector<XY>{{9.5f, 19.5f}, {9.5f, 59.5f}, {39.5f, 19.5f}, {39.5f, 59.5f}}));
    EXPECT_EQ(p.mVertices[0].mColor, 0xFF010203u);
    EXPECT_EQ(p.mBlend, Platform::Blend3D::Off) << "an opaque colour needs no blending";
}

TEST(Renderer, BlendStateTable)
{
    enum Kind { None, Opaque, Transparent, Translucent };
    struct Case {
        int32_t mMode;
        Kind mImage;
        int32_t mAlpha;
        Platform::Blend3D mBlend;
    };
    // In normal mode blending is off only when the colour's alpha is 255 and the image, if there
    // is one, is fully opaque; an alpha of 254 is enough to turn it on. The additive rows blend
    // even when everything is opaque, and mode 7 comes out additive as well.
    const Case kCases[] = {
        {DRAW_NORMAL, None, 255, Platform::Blend3D::Off},
        {DRAW_NORMAL, None, 254, Platform::Blend3D::Normal},
        {DRAW_NORMAL, Opaque, 255, Platform::Blend3D::Off},
        {DRAW_NORMAL, Opaque, 128, Platform::Blend3D::Normal},
        {DRAW_NORMAL, Transparent, 255, Platform::Blend3D::Normal},
        {DRAW_NORMAL, Translucent, 255, Platform::Blend3D::Normal},
        {DRAW_ADDITIVE, None, 255, Platform::Blend3D::Additive},
        {DRAW_ADDITIVE, Opaque, 255, Platform::Blend3D::Additive},
        {7, Opaque, 255, Platform::Blend3D::Additive},
    };
    for (const Case& c : kCases) {
        // A new device and renderer for each row keep the blend state of one case from satisfying
        // the next. The renderer is never initialised; ApplyBlendStates needs just the device
        // pointer set below.
        FakeDevice3D aDevice;
        D3DInterface aRenderer;
        aRenderer.mDevice = &aDevice;
        auto anImage = std::make_unique<MemoryImage>(nullptr);
        // One differing pixel among the 16 decides how the image is classed: alpha 0 makes it
        // transparent, 0x40 translucent.
        std::vector<uint32_t> aPixels(16, 0xFF808080);
        if (c.mImage == Transparent)
            aPixels[5] = 0;
        if (c.mImage == Translucent)
            aPixels[5] = 0x40808080;
        anImage->SetBits(aPixels.data(), 4, 4);
        aRenderer.ApplyBlendStates(c.mMode, Color(10, 20, 30, c.mAlpha), c.mImage == None ? nullptr : anImage.get());
        EXPECT_EQ(aDevice.mBlend, c.mBlend) << "mode " << c.mMode << " image " << c.mImage << " alpha " << c.mAlpha;
    }
}

TEST(Renderer, TheFilterIsSetOnlyWhenItChanges)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    auto anImage = Picture(&aBed.mDD, 16, 16, 0xFF204060);
    D3DInterface& r = *aBed.mDD.mD3DInterface;
    // The last argument asks for linear filtering. The five draws request point, point, linear,
    // linear, point, so the device should see point when the scene opens, linear once at the third
    // draw and point again at the fifth.
    r.DrawImage(anImage.get(), 0, 0, Rect(0, 0, 16, 16), Color::White, DRAW_NORMAL, false);
    r.DrawImage(anImage.get(), 20, 0, Rect(0, 0, 16, 16), Color::White, DRAW_NORMAL, false);
    EXPECT_EQ(aBed.mDevice.Count("SetFilter Point"), 1) << "once, when the scene opened";
    EXPECT_EQ(aBed.mDevice.Count("SetFilter Linear"), 0);
    r.DrawImage(anImage.get(), 40, 0, Rect(0, 0, 16, 16), Color::White, DRAW_NORMAL, true);
    r.DrawImage(anImage.get(), 60, 0, Rect(0, 0, 16, 16), Color::White, DRAW_NORMAL, true);
    EXPECT_EQ(aBed.mDevice.Count("SetFilter Linear"), 1);
    r.DrawImage(anImage.get(), 80, 0, Rect(0, 0, 16, 16), Color::White, DRAW_NORMAL, false);
    EXPECT_EQ(aBed.mDevice.Count("SetFilter Point"), 2);
    EXPECT_EQ(aBed.mDevice.Count("BeginScene"), 1) << "one scene for the whole frame";
    ASSERT_EQ(aBed.mDevice.mPrimitives.size(), 5u);
    EXPECT_TRUE(aBed.mDevice.mPrimitives[2].mLinear);
    EXPECT_FALSE(aBed.mDevice.mPrimitives[4].mLinear);
}

TEST(Renderer, AnImageIsDrawnPieceByPieceWithTexelsOnPixelCentres)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    ASSERT_EQ(gTexMaxWidth, 1024) << "limits from the device, cut to 1024";
    auto anImage = Picture(&aBed.mDD, 640, 480, 0xFF204060);
    aBed.mDD.mD3DInterface->DrawImage(anImage.get(), 5, 7, Rect(0, 0, 640, 480), Color::White, DRAW_NORMAL, false);
    ASSERT_EQ(aBed.mDevice.mPrimitives.size(), 2u);
    const auto& a = aBed.mDevice.mPrimitives[0];
    const auto& b = aBed.mDevice.mPrimitives[1];
    EXPECT_NE(a.mTexture, b.mTexture);
    // The 640-pixel width is split into pieces of 512 and 128. The first starts at 5 - 0.5 = 4.5
    // and ends at 516.5, exactly where the second begins, so there is neither a gap nor an
    // overlap; the second ends at 516.5 + 128 = 644.5.
    EXPECT_EQ(Positions(a.mVertices),
              (std::vector<XY>{{4.5f, 6.5f}, {4.5f, 486.5f}, {516.5f, 6.5f}, {516.5f, 486.5f}}));
    EXPECT_EQ(Positions(b.mVertices),
              (std::vector<XY>{{516.5f, 6.5f}, {516.5f, 486.5f}, {644.5f, 6.5f}, {644.5f, 486.5f}}));
    // The first texture is filled across its width but only 480 of its 512 rows are used, so V
    // stops at 0.9375. The second piece starts again at U = 0 and reaches 1, which means its
    // texture is exactly as wide as the piece.
    EXPECT_FLOAT_EQ(a.mVertices[3].mU, 1.0f);
    EXPECT_FLOAT_EQ(a.mVertices[3].mV, 480.0f / 512.0f);
    EXPECT_FLOAT_EQ(b.mVertices[0].mU, 0.0f);
    EXPECT_FLOAT_EQ(b.mVertices[3].mU, 1.0f);
}

TEST(Renderer, TransformsPlaceTheCorners)
{
    struct Case {
        const char* mName;
        std::function<void(D3DInterface&, MemoryImage*)> mDraw;
        // Corners are listed by their place in the source, not on the screen, so a mirrored draw
        // shows up as exchanged x values: the source's left side lands at 100 + 32 - 0.5 = 131.5.
        std::vector<XY> mCorners; // top-left, bottom-left, top-right, bottom-right of the source
    };
    const double kQuarter = 3.14159265358979 / 2;
    const Case kCases[] = {
        {"mirrored",
         [](D3DInterface& r, MemoryImage* i) {
             r.DrawMirrored(i, 100, 50, Rect(0, 0, 32, 16), Color::White, 0, false);
         },
         {{131.5f, 49.5f}, {131.5f, 65.5f}, {99.5f, 49.5f}, {99.5f, 65.5f}}},
        {"stretched",
         [](D3DInterface& r, MemoryImage* i) {
             // The destination runs from 10 to 10 + 64 and from 20 to 20 + 48, which the
             // half-pixel shift turns into 9.5 to 73.5 and 19.5 to 67.5; the source size affects
             // only the texture coordinates.
             r.DrawStretched(i, Rect(10, 20, 64, 48), Rect(0, 0, 32, 16), nullptr, Color::White, 0, false, false);
         },
         {{9.5f, 19.5f}, {9.5f, 67.5f}, {73.5f, 19.5f}, {73.5f, 67.5f}}},
        {"stretched mirrored",
         [](D3DInterface& r, MemoryImage* i) {
             r.DrawStretched(i, Rect(10, 20, 64, 48), Rect(0, 0, 32, 16), nullptr, Color::White, 0, true, true);
         },
         {{73.5f, 19.5f}, {73.5f, 67.5f}, {9.5f, 19.5f}, {9.5f, 67.5f}}},
        // A quarter turn counter-clockwise on screen about the middle of the source.
        {"rotated",
         [kQuarter](D3DInterface& r, MemoryImage* i) {
             // The pivot is (100 + 16, 100 + 8), or (115.5, 107.5) after the half-pixel shift. The
             // turn takes an offset (x, y) to (y, -x), so the source's top-left at (-16, -8) goes
             // to (-8, 16), which is (107.5, 123.5).
             r.DrawRotated(i, 100, 100, nullptr, Color::White, 0, kQuarter, 16, 8, Rect(0, 0, 32, 16));
         },
         {{107.5f, 123.5f}, {123.5f, 123.5f}, {107.5f, 91.5f}, {123.5f, 91.5f}}},
        {"sub-pixel",
         [](D3DInterface& r, MemoryImage* i) {
             // The fraction of the position is kept, not rounded: 10.25 - 0.5 = 9.75.
             r.DrawClipped(i, 10.25f, 4.5f, Rect(0, 0, 32, 16), nullptr, Color::White, 0);
         },
         {{9.75f, 4.0f}, {9.75f, 20.0f}, {41.75f, 4.0f}, {41.75f, 20.0f}}},
    };
    for (const Case& c : kCases) {
        Bed aBed;
        ASSERT_EQ(aBed.mInitResult, RESULT_OK);
        auto anImage = Picture(&aBed.mDD, 32, 16, 0xFF204060);
        c.mDraw(*aBed.mDD.mD3DInterface, anImage.get());
        ASSERT_EQ(aBed.mDevice.mPrimitives.size(), 1u) << c.mName;
        EXPECT_EQ(aBed.mDevice.mPrimitives[0].mKind, Platform::Primitive3D::TriangleStrip) << c.mName;
        EXPECT_EQ(Positions(aBed.mDevice.mPrimitives[0].mVertices), c.mCorners) << c.mName;
    }
}

TEST(Renderer, APieceReachingOutOfTheClipIsCutAtPixelEdges)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    auto anImage = Picture(&aBed.mDD, 32, 16, 0xFF204060);
    const Rect aClip(20, 0, 100, 100);
    aBed.mDD.mD3DInterface->DrawClipped(anImage.get(), 10.0f, 10.0f, Rect(0, 0, 32, 16), &aClip, Color::White, 0);
    ASSERT_EQ(aBed.mDevice.mPrimitives.size(), 1u);
    const auto& p = aBed.mDevice.mPrimitives[0];
    EXPECT_EQ(p.mKind, Platform::Primitive3D::TriangleFan);
    // The clipped fan may start at any corner, so the extremes are collected over all vertices
    // instead of relying on an index.
    float aLeft = 1e9f, aRight = -1e9f, aMinU = 1e9f;
    for (const Vertex3D& v : p.mVertices) {
        aLeft = std::min(aLeft, v.mX);
        aRight = std::max(aRight, v.mX);
        aMinU = std::min(aMinU, v.mU);
    }
    // Pixels 20.. are kept: the cut lies on the left edge of pixel 20, half a pixel before its centre.
    EXPECT_FLOAT_EQ(aLeft, 19.5f);
    // The right side lies inside the clip and stays at 10 + 32 - 0.5 = 41.5. On the left 10 of the
    // 32 source columns are cut away, so U starts at 10/32.
    EXPECT_FLOAT_EQ(aRight, 41.5f);
    EXPECT_FLOAT_EQ(aMinU, 10.0f / 32.0f) << "the texture is cut with the quad";
}

TEST(Renderer, PolygonsOfFewerThanThreePointsDrawNothing)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    const Point aPoints[3] = {Point(10, 10), Point(50, 10), Point(30, 40)};
    // The true result means that the 3D screen has dealt with the call, not that something was
    // drawn: two points are accepted, yet not even a scene is opened. On a display without 3D the
    // same call returns false, as checked at the end.
    EXPECT_TRUE(aBed.Screen()->PolyFill3D(aPoints, 2, nullptr, Color(255, 0, 0), DRAW_NORMAL, 0, 0));
    EXPECT_TRUE(aBed.mDevice.mPrimitives.empty());
    EXPECT_EQ(aBed.mDevice.Count("BeginScene"), 0);
    EXPECT_TRUE(aBed.Screen()->PolyFill3D(aPoints, 3, nullptr, Color(255, 0, 0), DRAW_NORMAL, 5, 6));
    ASSERT_EQ(aBed.mDevice.mPrimitives.size(), 1u);
    EXPECT_EQ(aBed.mDevice.mPrimitives[0].mKind, Platform::Primitive3D::TriangleFan);
    EXPECT_EQ(Positions(aBed.mDevice.mPrimitives[0].mVertices), (std::vector<XY>{{15, 16}, {55, 16}, {35, 46}}))
        << "moved by the translation, no half-pixel shift";
    Bed a2D(false);
    EXPECT_FALSE(a2D.Screen()->PolyFill3D(aPoints, 3, nullptr, Color(255, 0, 0), DRAW_NORMAL, 0, 0))
        << "only the 3D screen fills polygons";
}

TEST(Renderer, NothingIsDrawnWhileTheApplicationIsMinimised)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    aBed.mApp.mMinimized = true;
    Graphics g(aBed.Screen());
    g.SetColor(Color(255, 0, 0));
    g.FillRect(0, 0, 10, 10);
    g.DrawLine(0, 0, 10, 10);
    EXPECT_TRUE(aBed.mDevice.mPrimitives.empty());
    EXPECT_EQ(aBed.mDevice.Count("BeginScene"), 0) << "no scene is opened";
    // The flag is looked at on each draw, so the same Graphics works again as soon as the
    // application is restored, with no new set-up.
    aBed.mApp.mMinimized = false;
    g.FillRect(0, 0, 10, 10);
    EXPECT_EQ(aBed.mDevice.mPrimitives.size(), 1u);
}

TEST(Renderer, TheScreenImageDrawsThroughTheRenderer)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    auto anImage = Picture(&aBed.mDD, 16, 16, 0xFF204060);
    Graphics g(aBed.Screen());
    g.DrawImage(anImage.get(), 3, 4);               // Blt
    g.DrawImageF(anImage.get(), 3.5f, 4.0f);        // BltF
    g.DrawImageRotated(anImage.get(), 30, 30, 0.5); // BltRotated
    g.DrawImageStretched(anImage.get(), Rect(0, 0, 32, 32), Rect(0, 0, 16, 16));
    // x = 700 is beyond the 640-pixel screen, so this call adds no primitive. The six counted
    // below are the four other image draws through Graphics, the mirrored one and the line.
    g.DrawImageF(anImage.get(), 700.0f, 10.0f); // wholly outside the clip: nothing
    aBed.Screen()->BltMirror(anImage.get(), 50, 50, Rect(0, 0, 16, 16), Color::White, DRAW_NORMAL);
    g.SetColor(Color(0, 255, 0));
    g.DrawLine(0, 0, 100, 50);
    EXPECT_EQ(aBed.mDevice.mPrimitives.size(), 6u);
    EXPECT_EQ(aBed.mDevice.mPrimitives.back().mKind, Platform::Primitive3D::LineList);
    EXPECT_EQ(Positions(aBed.mDevice.mPrimitives.back().mVertices), (std::vector<XY>{{0, 0}, {100, 50}}))
        << "lines have no half-pixel shift";
    EXPECT_EQ(aBed.Screen()->GetBits(), nullptr) << "the 3D frame is not locked for software drawing";
}

TEST(Renderer, AFailedDrawSwitches3DOffAtTheNextPresent)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    auto anImage = Picture(&aBed.mDD, 16, 16, 0xFF204060);
    // The failure stays in force for every later DrawPrimitive call. Drawing functions don't
    // report it to the caller; the text is kept in gD3DErrorText, and it is Redraw that returns
    // false and clears mIs3D. A plain failure gives up 3D, unlike the lost device tested further
    // down.
    aBed.mDevice.mFailures["DrawPrimitive"] = Platform::SurfaceResult::Failed;
    Graphics g(aBed.Screen());
    g.DrawImage(anImage.get(), 0, 0);
    EXPECT_EQ(gD3DErrorText, "DrawPrimitive (Tri): DSERR_GENERIC");
    g.DrawImage(anImage.get(), 20, 0);
    EXPECT_EQ(aBed.mDevice.Count("DrawPrimitive"), 2) << "drawing goes on";
    EXPECT_FALSE(aBed.mDD.Redraw(nullptr));
    EXPECT_FALSE(aBed.mDD.mIs3D);
}

// Presenting leaves the frame on the device: the display shows the target from then on; only
// SecureFrame, for those who read the pixels, brings it back into the shown frame.
TEST(Renderer, PresentingShowsTheTargetAndOnlySecuringReadsItBack)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    std::vector<uint32_t> aFrame(640 * 480, 0xFF102030);
    // One white pixel at x = 7, y = 5 in an even frame; checking it and its right neighbour after
    // the read-back shows up swapped coordinates or a wrong row length.
    aFrame[5 * 640 + 7] = 0xFFFFFFFF;
    aBed.mDevice.mReadBacks.push_back(aFrame);
    Graphics g(aBed.Screen());
    g.FillRect(0, 0, 10, 10);
    EXPECT_FALSE(aBed.mPlatform.ShowsDeviceFrames());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(aBed.mDD.Redraw(nullptr));
    // Three presents but one EndScene: the first present closes the scene the fill opened, and the
    // later ones find none open.
    EXPECT_EQ(aBed.mDevice.Count("EndScene"), 1);
    EXPECT_EQ(aBed.mDevice.mReads, 0);
    EXPECT_EQ(aBed.mDD.mD3DInterface->mBytesReadBack, 0u);
    EXPECT_TRUE(aBed.mPlatform.ShowsDeviceFrames());
    EXPECT_TRUE(aBed.mDD.mIs3D);

    ASSERT_TRUE(aBed.mDD.SecureFrame());
    EXPECT_EQ(aBed.mDevice.mReads, 1);
    // A single full frame of 640 x 480 pixels at 4 bytes each is 1,228,800 bytes, so a second
    // read-back would show in this count.
    EXPECT_EQ(aBed.mDD.mD3DInterface->mBytesReadBack, 640u * 480u * 4u);
    const Platform::PresentedFrame aShown = Platform::FrameOfSurface(*aBed.mDD.mPrimarySurface);
    EXPECT_EQ(aShown.At(7, 5), 0xFFFFFFFFu);
    EXPECT_EQ(aShown.At(8, 5), 0xFF102030u);

    // Set up again without 3D, the display shows its primary surface again.
    aBed.mDD.mIs3D = false;
    ASSERT_EQ(aBed.mDD.Init(&aBed.mPlatform, true, 640, 480, 32), RESULT_OK);
    EXPECT_FALSE(aBed.mPlatform.ShowsDeviceFrames());
}

// Over frames of the device the software cursor is the display's overlay: its image centred in
// the cursor's area, which follows the pointer.
TEST(Renderer, TheCursorOverDeviceFramesIsTheDisplaysOverlay)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    auto aCursor = Picture(&aBed.mDD, 4, 2, 0x80FF0000);
    aBed.mDD.SetCursorPos(100, 50);
    aBed.mDD.SetCursorImage(aCursor.get());
    ASSERT_TRUE(aBed.mDD.Redraw(nullptr));
    // The move comes after the present and no other present follows, so the overlay has to be
    // updated by SetCursorPos itself.
    aBed.mDD.SetCursorPos(120, 70);
    const Platform::Display::Overlay anOverlay = aBed.mPlatform.CurrentOverlay();
    ASSERT_EQ(anOverlay.mWidth, 64);
    ASSERT_EQ(anOverlay.mHeight, 64);
    EXPECT_EQ(anOverlay.mX, 120 - 32);
    EXPECT_EQ(anOverlay.mY, 70 - 32);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            // The 4 x 2 image is centred in the 64 x 64 area: it starts at column 32 - 2 = 30 and
            // row 32 - 1 = 31. All other pixels must be fully transparent, and the image's own
            // alpha of 0x80 is passed on unchanged.
            const bool anInside = x >= 30 && x < 34 && y >= 31 && y < 33;
            ASSERT_EQ(anOverlay.mArgb[size_t(y) * 64 + size_t(x)], anInside ? 0x80FF0000u : 0u) << x << ", " << y;
        }
    aBed.mDD.SetCursorImage(nullptr);
    EXPECT_EQ(aBed.mPlatform.CurrentOverlay().mWidth, 0);
    EXPECT_EQ(aBed.mDevice.mReads, 0);
}

TEST(Renderer, ALostDeviceKeeps3DAndAsksForANewSetUp)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    Graphics g(aBed.Screen());
    g.FillRect(0, 0, 10, 10);
    // The first fill has already opened a scene, so the device is lost in the middle of a frame.
    // Both the lost flag and the failing draw are set, which is what separates this case from a
    // plain draw failure that ends 3D.
    aBed.mDevice.mLost = true;
    aBed.mDevice.mFailures["DrawPrimitive"] = Platform::SurfaceResult::SurfaceLost;
    g.FillRect(0, 0, 10, 10);
    EXPECT_FALSE(aBed.mDD.Redraw(nullptr));
    EXPECT_TRUE(aBed.mDD.mIs3D) << "a reset driver is set up again, still in 3D";
    // The failing draw has to be lifted by hand before the new set-up, but mLost is not reset
    // here, so the last check depends on the device being brought back along the way.
    aBed.mDevice.mFailures.clear();
    EXPECT_EQ(aBed.mDD.Init(&aBed.mPlatform, true, 640, 480, 32), RESULT_OK);
    EXPECT_FALSE(aBed.mDevice.IsLost());
}

TEST(Renderer, CleanupDropsEveryTextureRecordAndTheNextDrawMakesThemAgain)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    auto anImage = Picture(&aBed.mDD, 16, 16, 0xFF204060);
    Graphics g(aBed.Screen());
    g.DrawImage(anImage.get(), 0, 0);
    ASSERT_NE(anImage->mTextureData, nullptr);
    EXPECT_EQ(aBed.mDD.mD3DInterface->mImageSet.count(anImage.get()), 1u);
    // Setting up again drops the textures of the old device state while the image object lives on.
    // Its mTextureData must become null and it must leave mImageSet, or a later draw would use a
    // record from before the set-up.
    ASSERT_EQ(aBed.mDD.Init(&aBed.mPlatform, true, 640, 480, 32), RESULT_OK);
    EXPECT_EQ(anImage->mTextureData, nullptr);
    EXPECT_TRUE(aBed.mDD.mD3DInterface->mImageSet.empty());
    Graphics g2(aBed.Screen());
    g2.DrawImage(anImage.get(), 0, 0);
    EXPECT_NE(anImage->mTextureData, nullptr);
    aBed.mDD.Remove3DData(anImage.get());
    EXPECT_EQ(anImage->mTextureData, nullptr) << "the display's way out for one image";
    EXPECT_TRUE(aBed.mDevice.mTextures.empty());
}

TEST(Renderer, SetUpTakesTheDevicesLimitsOrFallsBackTo64)
{
    struct Case {
        int32_t mMax, mAspect;
        std::vector<Platform::TextureLayout> mLayouts;
        int32_t mWantMax, mWantMin, mWantAspect;
        uint32_t mWantFormats;
    };
    // A maximum of 16384 is cut to 1024, and an aspect of 0 is taken as 65536. A maximum size of 0
    // falls back to textures of exactly 64 with aspect 1. The formats are a mask with one bit for
    // each layout the device offers.
    const Case kCases[] = {
        {16384, 0, {Platform::TextureLayout::Argb8888()}, 1024, 1, 65536, TEXFMT_8888},
        {512,
         8,
         {Platform::TextureLayout::Argb8888(), Platform::TextureLayout::Rgb565()},
         512,
         1,
         8,
         TEXFMT_8888 | TEXFMT_565},
        {0, 0, {Platform::TextureLayout::Argb4444()}, 64, 64, 1, TEXFMT_4444},
    };
    for (const Case& c : kCases) {
        FakeDevice3D aDevice;
        aDevice.mInfo.mMaxTextureWidth = aDevice.mInfo.mMaxTextureHeight = c.mMax;
        aDevice.mInfo.mMaxTextureAspect = c.mAspect;
        aDevice.mInfo.mTextureLayouts = c.mLayouts;
        Display3D aPlatform(&aDevice);
        DDInterface aDD(nullptr);
        aDD.mIs3D = true;
        ASSERT_EQ(aDD.Init(&aPlatform, true, 640, 480, 32), RESULT_OK);
        // These limits are globals rewritten by each set-up, so every row has to run its own Init
        // before they are read.
        EXPECT_EQ(gTexMaxWidth, c.mWantMax);
        EXPECT_EQ(gTexMinWidth, c.mWantMin);
        EXPECT_EQ(gTexMaxAspect, c.mWantAspect);
        EXPECT_EQ(gTexFormats, c.mWantFormats);
        EXPECT_EQ(aDevice.mTargetWidth, 640);
        EXPECT_EQ(aDevice.mTargetHeight, 480);
    }
}

TEST(Renderer, ADeviceThatCannotMakeItsTargetFailsTheSetUp)
{
    FakeDevice3D aDevice;
    aDevice.mFailures["OpenTarget"] = Platform::SurfaceResult::OutOfMemory;
    Display3D aPlatform(&aDevice);
    DDInterface aDD(nullptr);
    aDD.mIs3D = true;
    // The device's OutOfMemory result reaches the caller in three forms: the return code, the text
    // in mErrorString, which is compared word for word, and mInitialized staying false.
    EXPECT_EQ(aDD.Init(&aPlatform, true, 640, 480, 32), 7);
    EXPECT_EQ(aDD.mErrorString, "3D init error: CreateDevice IID_IDirect3DHALDevice: E_OUTOFMEMORY");
    EXPECT_FALSE(aDD.mInitialized);
}

// System fonts write pixels themselves: on the 3D screen they write onto a transparent layer, and
// what they covered is drawn as one blended patch; nothing is read back.
TEST(Renderer, SystemTextOnThe3DScreenIsDrawnAsAPatch)
{
    Bed aBed;
    ASSERT_EQ(aBed.mInitResult, RESULT_OK);
    SysFont aFont(&aBed.mApp, "SansSerif", 12);
    Graphics g(aBed.Screen());
    g.SetFont(&aFont);
    g.SetColor(Color(255, 255, 255));
    g.DrawString("Hello", 100, 50);
    ASSERT_EQ(aBed.mDevice.mReads, 0);
    ASSERT_EQ(aBed.mDevice.mPrimitives.size(), 1u) << "the text as one patch";
    const auto& aPatch = aBed.mDevice.mPrimitives[0];
    EXPECT_EQ(aPatch.mBlend, Platform::Blend3D::Normal);
    EXPECT_FALSE(aPatch.mLinear);
    // Vertex 0 is the top-left and vertex 3 the bottom-right of the strip. The bounds keep the
    // patch close to the text: it may start no further left than 100 - 0.5 and end at most one
    // pixel past the string's width, so a patch of the whole screen would fail.
    EXPECT_GE(aPatch.mVertices[0].mX, 99.5f);
    EXPECT_LE(aPatch.mVertices[3].mX, 100.5f + aFont.StringWidth("Hello"));
    EXPECT_LE(aPatch.mVertices[3].mY, 60.5f);
    EXPECT_TRUE(aBed.mDevice.mTextures.empty()) << "the patch's texture went with it";
}
