// The 3D path on a real SDL renderer against the software path: each scene is drawn twice through
// the screen image of a display on the SDL window, once with 3D off and once with it on, and the
// two frames must agree within the scene's stated tolerance.
//
// Tolerance. For each pixel d is the largest difference of its red, green and blue. A scene states
// the share of pixels that may have d > 8 ("differing") and the share that may have d > 96 ("far
// off"), once for OpenGL and once for SDL's software renderer. Blits at whole pixels are exact but
// for the rounding of blends (d <= 3 on OpenGL; d <= 7 on the software renderer, whose 5-6-5
// textures hold opaque images). What differs more lies at edges, where the two paths sample
// differently: the card filters rotated, stretched and sub-pixel images bilinearly and samples
// pixel centres, while the software path has its own fixed-point sampling (a rotated image keeps
// one pixel less at its edges; a fast stretch samples pixels' left edges); SDL's software renderer
// does not filter turned quads at all. On a mismatch (or with TESSELON_KEEP_GPU_FRAMES set) the two
// frames and a difference map go to golden-out/<scene>-<renderer>/.
//
// Run by CTest under xvfb-run once per renderer (SDL_RENDER_DRIVER=opengl: Mesa's software
// OpenGL; software: SDL's own renderer).
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/D3DTester.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SysFont.h"
#include "platform/Files.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/sdl/SdlBackEnds.h"
#include "tests/support/Golden.h"
#include "tests/support/TestImages.h"
#include "tests/support/XScreenshot.h" // last: X's macros

using namespace Quib;

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// ---- Test pictures, made here -----------------------------------------------------------------

uint32_t Argb(int a, int r, int g, int b)
{
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

std::vector<uint32_t> TilePixels(int32_t theWidth, int32_t theHeight)
{
    std::vector<uint32_t> aPixels(size_t(theWidth) * theHeight);
    for (int32_t y = 0; y < theHeight; ++y)
        for (int32_t x = 0; x < theWidth; ++x) {
            const bool aCheck = ((x / 8) + (y / 8)) % 2 == 0;
            aPixels[size_t(y) * theWidth + x] = Argb(255, (x * 255) / std::max(theWidth - 1, 1), aCheck ? 200 : 40,
                                                     (y * 255) / std::max(theHeight - 1, 1));
        }
    return aPixels;
}

// A disc: opaque inside, a translucent rim, transparent black outside.
std::vector<uint32_t> SpritePixels(int32_t theSize)
{
    std::vector<uint32_t> aPixels(size_t(theSize) * theSize);
    const double c = (theSize - 1) / 2.0;
    for (int32_t y = 0; y < theSize; ++y)
        for (int32_t x = 0; x < theSize; ++x) {
            const double d = std::hypot(x - c, y - c) / c;
            int a = d < 0.7 ? 255 : d < 1.0 ? int((1.0 - d) / 0.3 * 255.0) : 0;
            aPixels[size_t(y) * theSize + x] = a == 0 ? 0 : Argb(a, 240, (x * 7) & 0xFF, 60 + y * 3);
        }
    return aPixels;
}

// A soft additive glow.
std::vector<uint32_t> GlowPixels(int32_t theSize)
{
    std::vector<uint32_t> aPixels(size_t(theSize) * theSize);
    const double c = (theSize - 1) / 2.0;
    for (int32_t y = 0; y < theSize; ++y)
        for (int32_t x = 0; x < theSize; ++x) {
            const double d = std::min(1.0, std::hypot(x - c, y - c) / c);
            const int a = int((1.0 - d) * (1.0 - d) * 255.0);
            aPixels[size_t(y) * theSize + x] = a == 0 ? 0 : Argb(a, 255, 180, 60);
        }
    return aPixels;
}

// Opaque with square holes of alpha 0.
std::vector<uint32_t> HolesPixels(int32_t theSize)
{
    std::vector<uint32_t> aPixels = TilePixels(theSize, theSize);
    for (int32_t y = 0; y < theSize; ++y)
        for (int32_t x = 0; x < theSize; ++x)
            if ((x / 10) % 2 == 1 && (y / 10) % 2 == 1)
                aPixels[size_t(y) * theSize + x] = 0;
    return aPixels;
}

struct Pictures {
    std::unique_ptr<DDImage> mTile, mSprite, mGlow, mHoles, mBig;

    explicit Pictures(DDInterface* theDD)
    {
        auto aMake = [theDD](const std::vector<uint32_t>& thePixels, int32_t w, int32_t h) {
            return TestImages::ImageOf<DDImage>(theDD, thePixels, w, h);
        };
        mTile = aMake(TilePixels(64, 64), 64, 64);
        mSprite = aMake(SpritePixels(48), 48, 48);
        mGlow = aMake(GlowPixels(64), 64, 64);
        mHoles = aMake(HolesPixels(40), 40, 40);
        // Wider than one texture piece: 256 + 64 columns, so piece seams are drawn too.
        mBig = aMake(TilePixels(300, 120), 300, 120);
    }
};

void Background(Graphics& g)
{
    for (int32_t i = 0; i < 16; ++i) {
        g.SetColor(Color(20 + i * 8, 40 + i * 4, 90 - i * 3));
        g.FillRect(0, i * 30, kWidth, 30);
    }
}

// ---- The scenes ---------------------------------------------------------------------------------

using SceneFunction = std::function<void(Graphics&, DDImage& theScreen, Pictures&)>;

struct Tolerance {
    double mDiffering; // share of pixels allowed to differ by more than 8
    double mFarOff;    // share allowed to differ by more than 96
};

struct Scene {
    const char* mName;
    Tolerance mOpenGL;
    Tolerance mSoftware;
    SceneFunction mDraw;
};

void SceneNormal(Graphics& g, DDImage&, Pictures& p)
{
    Background(g);
    g.DrawImage(p.mTile.get(), 10, 10);
    g.DrawImage(p.mSprite.get(), 100, 20);
    g.DrawImage(p.mHoles.get(), 200, 20);
    g.DrawImage(p.mBig.get(), 20, 150);
    g.DrawImage(p.mBig.get(), 340, 300, Rect(100, 10, 150, 90));
    g.DrawImage(p.mSprite.get(), 610, 450); // half off the frame
    g.DrawImage(p.mTile.get(), -20, 440);
    g.SetColor(Color(255, 255, 255, 128));
    g.FillRect(400, 40, 100, 60);
}

void SceneAdditive(Graphics& g, DDImage&, Pictures& p)
{
    g.SetColor(Color(10, 10, 30));
    g.FillRect(0, 0, kWidth, kHeight);
    g.DrawImage(p.mTile.get(), 300, 300);
    g.SetDrawMode(DRAW_ADDITIVE);
    for (int32_t i = 0; i < 12; ++i)
        g.DrawImage(p.mGlow.get(), 40 + i * 37, 60 + (i % 4) * 25);
    g.DrawImage(p.mTile.get(), 320, 320);
    g.SetColor(Color(60, 20, 100));
    g.FillRect(100, 250, 150, 100);
    g.DrawImage(p.mSprite.get(), 120, 260);
}

void SceneTinted(Graphics& g, DDImage&, Pictures& p)
{
    Background(g);
    g.SetColorizeImages(true);
    const Color aTints[] = {Color(255, 128, 64), Color(255, 255, 255, 128), Color(0, 255, 0, 200),
                            Color(40, 80, 255, 255)};
    for (int32_t i = 0; i < 4; ++i) {
        g.SetColor(aTints[i]);
        g.DrawImage(p.mTile.get(), 20 + i * 150, 20);
        g.DrawImage(p.mSprite.get(), 20 + i * 150, 120);
        g.DrawImage(p.mHoles.get(), 90 + i * 150, 120);
    }
    g.SetDrawMode(DRAW_ADDITIVE);
    g.SetColor(Color(255, 100, 100, 160));
    g.DrawImage(p.mGlow.get(), 200, 300);
}

void SceneRotated(Graphics& g, DDImage&, Pictures& p)
{
    Background(g);
    const double anAngles[] = {0.3, 1.0, 3.14159265358979 / 2, 2.5, -0.7};
    for (int32_t i = 0; i < 5; ++i) {
        g.DrawImageRotated(p.mTile.get(), 30 + i * 120, 40, anAngles[i]);
        g.DrawImageRotated(p.mSprite.get(), 40 + i * 120, 180, anAngles[i], 10, 10);
    }
    g.SetDrawMode(DRAW_ADDITIVE);
    for (int32_t i = 0; i < 5; ++i)
        g.DrawImageRotated(p.mGlow.get(), 30 + i * 120, 300, anAngles[i]);
}

void SceneStretched(Graphics& g, DDImage&, Pictures& p)
{
    Background(g);
    g.DrawImageStretched(p.mTile.get(), Rect(10, 10, 200, 150), Rect(0, 0, 64, 64));
    g.DrawImageStretched(p.mSprite.get(), Rect(230, 10, 120, 90), Rect(0, 0, 48, 48));
    g.DrawImageStretched(p.mTile.get(), Rect(370, 10, 32, 40), Rect(0, 0, 64, 64));
    g.SetFastStretch(true);
    g.DrawImageStretched(p.mTile.get(), Rect(10, 200, 192, 128), Rect(0, 0, 64, 64));
    g.DrawImageStretched(p.mHoles.get(), Rect(230, 200, 160, 120), Rect(0, 0, 40, 40));
}

void SceneMirrored(Graphics& g, DDImage& theScreen, Pictures& p)
{
    Background(g);
    theScreen.BltMirror(p.mTile.get(), 20, 20, Rect(0, 0, 64, 64), Color::White, DRAW_NORMAL);
    theScreen.BltMirror(p.mSprite.get(), 120, 20, Rect(0, 0, 48, 48), Color::White, DRAW_NORMAL);
    theScreen.BltMirror(p.mBig.get(), 200, 20, Rect(0, 0, 300, 120), Color::White, DRAW_NORMAL);
    theScreen.BltMirror(p.mGlow.get(), 40, 200, Rect(0, 0, 64, 64), Color::White, DRAW_ADDITIVE);
    theScreen.StretchBltMirror(p.mTile.get(), Rect(150, 200, 128, 128), Rect(0, 0, 64, 64), Rect(0, 0, kWidth, kHeight),
                               Color::White, DRAW_NORMAL, true);
}

void SceneClipped(Graphics& g, DDImage&, Pictures& p)
{
    Background(g);
    Graphics aClipped(g);
    aClipped.ClipRect(100, 80, 200, 150);
    aClipped.SetColor(Color(0, 0, 0));
    aClipped.FillRect(0, 0, kWidth, kHeight);
    aClipped.DrawImageRotated(p.mTile.get(), 70, 60, 0.6);
    aClipped.DrawImageRotated(p.mBig.get(), 150, 150, -0.2);
    aClipped.DrawImageF(p.mSprite.get(), 270.0f, 210.0f);
    Graphics aSecond(g);
    aSecond.ClipRect(350, 250, 120, 100);
    aSecond.DrawImageF(p.mTile.get(), 330.0f, 230.0f);
    aSecond.DrawImageF(p.mHoles.get(), 440.0f, 320.0f);
}

void SceneLines(Graphics& g, DDImage&, Pictures&)
{
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, kWidth, kHeight);
    g.SetColor(Color(255, 255, 0));
    for (int32_t i = 0; i < 10; ++i) {
        g.DrawLine(20, 20 + i * 10, 300, 20 + i * 10);
        g.DrawLine(320 + i * 10, 20, 320 + i * 10, 200);
    }
    g.SetColor(Color(0, 255, 255));
    g.DrawLine(20, 250, 300, 400);
    g.DrawLine(300, 250, 20, 300);
    g.DrawLine(400, 250, 420, 460);
    g.SetColor(Color(255, 0, 0, 128));
    g.DrawLine(20, 440, 600, 440);
    g.DrawRect(450, 300, 120, 80);
}

// System text: anti-aliased, in colours, overlapping itself, over a backdrop and over images.
void SceneText(Graphics& g, DDImage&, Pictures& p)
{
    Background(g);
    g.DrawImage(p.mBig.get(), 300, 200);
    SysFont aSmall(nullptr, "SansSerif", 10);
    SysFont aLarge(nullptr, "SansSerif", 28, 0, true);
    g.SetFont(&aSmall);
    g.SetColor(Color(255, 255, 255));
    for (int32_t i = 0; i < 12; ++i)
        g.DrawString("The quick brown fox jumps over the lazy dog 0123456789", 10 + i, 20 + i * 30);
    g.SetFont(&aLarge);
    g.SetColor(Color(255, 220, 80));
    g.DrawString("Tesselon", 320, 260);
    g.SetColor(Color(20, 40, 200));
    g.DrawString("Tesselon", 323, 262);
}

// Filled polygons exist on the 3D screen only; the software side draws the same shapes with a
// plain reference fill (a pixel whose centre lies inside, left and top edges included).
struct Polygon {
    std::vector<Point> mPoints;
    Color mColor;
};

const std::vector<Polygon>& Polygons()
{
    static const std::vector<Polygon> sPolygons = {
        {{Point(50, 50), Point(250, 80), Point(120, 230)}, Color(255, 80, 40)},
        {{Point(300, 40), Point(460, 40), Point(460, 200), Point(300, 200)}, Color(40, 200, 90, 160)},
        {{Point(500, 60), Point(620, 120), Point(580, 250), Point(480, 200), Point(470, 110)}, Color(90, 90, 255)},
        {{Point(100, 300), Point(400, 280), Point(380, 470), Point(60, 440)}, Color(255, 255, 255, 90)},
    };
    return sPolygons;
}

bool InsidePolygon(const std::vector<Point>& thePoints, double x, double y)
{
    bool anInside = false;
    for (size_t i = 0, j = thePoints.size() - 1; i < thePoints.size(); j = i++) {
        const double xi = thePoints[i].mX, yi = thePoints[i].mY, xj = thePoints[j].mX, yj = thePoints[j].mY;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            anInside = !anInside;
    }
    return anInside;
}

void ScenePolygons(Graphics& g, DDImage& theScreen, Pictures&)
{
    Background(g);
    const Rect aClip(0, 0, kWidth, kHeight);
    for (const Polygon& aPolygon : Polygons()) {
        if (theScreen.PolyFill3D(aPolygon.mPoints.data(), int32_t(aPolygon.mPoints.size()), &aClip, aPolygon.mColor,
                                 DRAW_NORMAL, 0, 0))
            continue;
        // The software reference, one pixel a row-span at a time.
        Graphics aPixel(g);
        aPixel.SetColor(aPolygon.mColor);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (InsidePolygon(aPolygon.mPoints, x, y))
                    aPixel.FillRect(x, y, 1, 1);
    }
}

// Measured on Mesa 22.3 (llvmpipe) and SDL 2.26, with room to spare: normal, additive, tinted and
// mirrored 0 %; rotated 3.1 % / 0.7 % (software renderer 5.8 % / 1.8 %); stretched 2.4 % / 0.5 %;
// clipped 1.2 % / 0.1 % (1.3 % / 0.5 %); lines 0.006 %; polygons 0 % (0.34 % / 0.18 %); text 0 %
// (0.002 % / 0 %).
const Scene kScenes[] = {
    {"normal", {0.0001, 0.0001}, {0.0001, 0.0001}, SceneNormal},
    {"additive", {0.0001, 0.0001}, {0.0001, 0.0001}, SceneAdditive},
    {"tinted", {0.0001, 0.0001}, {0.0001, 0.0001}, SceneTinted},
    {"rotated", {0.04, 0.01}, {0.07, 0.025}, SceneRotated},
    {"stretched", {0.035, 0.01}, {0.035, 0.01}, SceneStretched},
    {"mirrored", {0.0001, 0.0001}, {0.0001, 0.0001}, SceneMirrored},
    {"clipped", {0.02, 0.005}, {0.02, 0.01}, SceneClipped},
    {"lines", {0.0002, 0.0002}, {0.0002, 0.0002}, SceneLines},
    {"polygons", {0.001, 0.001}, {0.005, 0.003}, ScenePolygons},
    {"text", {0.0001, 0.0001}, {0.0001, 0.0001}, SceneText},
};

// ---- The window and the comparison ----------------------------------------------------------------

Platform::SdlWindowSystem* gSystem = nullptr;
std::string gSkipReason;
std::string gRenderer;

// One hidden window for the whole program, with the renderer SDL_RENDER_DRIVER asks for.
class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        gSystem = new Platform::SdlWindowSystem();
        std::string anError;
        Platform::WindowRequest aRequest;
        aRequest.mTitle = "3D scenes";
        if (!gSystem->Initialize(&anError) || !gSystem->OpenWindow(aRequest, nullptr, &anError)) {
            gSkipReason = "no SDL window: " + anError;
            return;
        }
        std::string aReason;
        Platform::Device3D* aDevice = gSystem->GetDisplay().GetDevice3D(&aReason);
        if (aDevice == nullptr) {
            gSkipReason = "no 3D device: " + aReason;
            return;
        }
        gRenderer = aDevice->Info().mRenderer;
        const char* aWanted = std::getenv("SDL_RENDER_DRIVER");
        if (aWanted != nullptr && gRenderer != aWanted)
            gSkipReason = std::string("asked for the ") + aWanted + " renderer, SDL gave " + gRenderer;
        std::printf("3D device: %s\n", aDevice->Info().mDescription.c_str());
    }
    void TearDown() override
    {
        delete gSystem;
        gSystem = nullptr;
    }
};
const ::testing::Environment* const kWindow = ::testing::AddGlobalTestEnvironment(new WindowEnvironment());

class GpuWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gSkipReason.empty())
            GTEST_SKIP() << gSkipReason;
    }
};

class GpuScenes : public GpuWindow, public ::testing::WithParamInterface<Scene> {
protected:
    Platform::PresentedFrame Draw(bool the3D, const SceneFunction& theScene)
    {
        DDInterface aDD(nullptr);
        aDD.mIs3D = the3D;
        const int32_t aResult = aDD.Init(&gSystem->GetDisplay(), true, kWidth, kHeight, 32);
        EXPECT_EQ(aResult, RESULT_OK) << aDD.mErrorString;
        if (aResult != RESULT_OK)
            return {};
        {
            Pictures aPictures(&aDD);
            Graphics g(aDD.GetScreenImage());
            theScene(g, *aDD.GetScreenImage(), aPictures);
            EXPECT_TRUE(aDD.Redraw(nullptr)) << gD3DErrorText;
            EXPECT_EQ(bool(aDD.mIs3D), the3D) << "3D went off: " << aDD.mErrorString;
            // A 3D frame stays on the device until something asks for its pixels.
            EXPECT_TRUE(aDD.SecureFrame()) << gD3DErrorText;
        }
        return Platform::FrameOfSurface(*aDD.mDrawSurface);
    }
};

void WriteEvidence(const std::string& theFolder, const Platform::PresentedFrame& theSoftware,
                   const Platform::PresentedFrame& the3D, const std::vector<uint32_t>& theDiff)
{
    Platform::MakeDirectories(theFolder);
    TestSupport::WritePngArgb(theFolder + "/software.png", theSoftware.mPixels.data(), kWidth, kHeight);
    TestSupport::WritePngArgb(theFolder + "/3d.png", the3D.mPixels.data(), kWidth, kHeight);
    TestSupport::WritePngArgb(theFolder + "/diff.png", theDiff.data(), kWidth, kHeight);
}

TEST_P(GpuScenes, ThreeDMatchesSoftware)
{
    const Scene& aScene = GetParam();
    const Platform::PresentedFrame aSoftware = Draw(false, aScene.mDraw);
    const Platform::PresentedFrame a3D = Draw(true, aScene.mDraw);
    ASSERT_EQ(aSoftware.mPixels.size(), size_t(kWidth) * kHeight);
    ASSERT_EQ(a3D.mPixels.size(), size_t(kWidth) * kHeight);
    int64_t aDiffering = 0, aFarOff = 0, aLargest = 0;
    std::vector<uint32_t> aDiff(a3D.mPixels.size());
    for (size_t i = 0; i < aDiff.size(); ++i) {
        const uint32_t s = aSoftware.mPixels[i], t = a3D.mPixels[i];
        int64_t d = 0;
        for (int aShift : {16, 8, 0})
            d = std::max<int64_t>(d, std::abs(int(((s >> aShift) & 0xFF)) - int(((t >> aShift) & 0xFF))));
        aLargest = std::max(aLargest, d);
        aDiffering += d > 8;
        aFarOff += d > 96;
        const uint32_t g = uint32_t(std::min<int64_t>(255, d * 4));
        aDiff[i] = 0xFF000000 | (g << 16) | (g << 8) | g;
    }
    const double aTotal = double(aDiff.size());
    std::printf("%s on %s: %.4f%% differing, %.4f%% far off, largest %lld\n", aScene.mName, gRenderer.c_str(),
                100.0 * aDiffering / aTotal, 100.0 * aFarOff / aTotal, static_cast<long long>(aLargest));
    const Tolerance& aTolerance = gRenderer == "software" ? aScene.mSoftware : aScene.mOpenGL;
    const bool isGood = aDiffering <= aTolerance.mDiffering * aTotal && aFarOff <= aTolerance.mFarOff * aTotal;
    if (!isGood || std::getenv("TESSELON_KEEP_GPU_FRAMES") != nullptr)
        WriteEvidence(std::string("golden-out/") + aScene.mName + "-" + gRenderer, aSoftware, a3D, aDiff);
    EXPECT_LE(aDiffering, aTolerance.mDiffering * aTotal) << "pixels differing by more than 8 in " << aScene.mName;
    EXPECT_LE(aFarOff, aTolerance.mFarOff * aTotal) << "pixels differing by more than 96 in " << aScene.mName;
    EXPECT_LE(aLargest, aScene.mName == std::string("normal") ? (gRenderer == "software" ? 7 : 3) : 255)
        << "a straight blit at whole pixels is exact but for the rounding of its format";
}

INSTANTIATE_TEST_SUITE_P(Scenes, GpuScenes, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& theInfo) {
                             return std::string(theInfo.param.mName);
                         });

// A frame drawn in 3D is what the window shows: presented straight from the device's target by
// the window system's pump, nothing read back.
TEST_F(GpuWindow, AThreeDFrameReachesTheWindow)
{
    DDInterface aDD(nullptr);
    aDD.mIs3D = true;
    ASSERT_EQ(aDD.Init(&gSystem->GetDisplay(), true, kWidth, kHeight, 32), RESULT_OK) << aDD.mErrorString;
    Graphics g(aDD.GetScreenImage());
    g.SetColor(Color(0x33, 0x66, 0xCC));
    g.FillRect(0, 0, kWidth, kHeight);
    g.SetColor(Color(0xEE, 0x22, 0x11));
    g.FillRect(100, 100, 200, 100);
    ASSERT_TRUE(aDD.Redraw(nullptr)) << gD3DErrorText;
    EXPECT_EQ(aDD.mD3DInterface->mBytesReadBack, 0u);
    gSystem->Show(Platform::ShowMode::Normal);
    for (int i = 0; i < 20; ++i) {
        gSystem->PumpEvents();
        SDL_Delay(10);
    }
    std::vector<uint32_t> aScreen;
    int aWidth = 0, aHeight = 0;
    ASSERT_TRUE(TestSupport::TakeXScreenshot(&aScreen, &aWidth, &aHeight));
    size_t aBlue = 0, aRed = 0;
    for (uint32_t aPixel : aScreen) {
        aBlue += aPixel == 0xFF3366CC;
        aRed += aPixel == 0xFFEE2211;
    }
    // At a scale of 1 or more: all of the frame, the red rectangle a twelfth of it.
    EXPECT_GE(aBlue, size_t(kWidth * kHeight - 200 * 100));
    EXPECT_GE(aRed, size_t(200 * 100));
    gSystem->Show(Platform::ShowMode::Hidden);
}

// The capability test's drawings on the real renderer: Mesa's OpenGL draws all five as expected
// (its card is no known one: a warning); SDL's software renderer cannot add colours whole and is
// no 3D device the game should use.
TEST_F(GpuWindow, TheCapabilityTestJudgesTheRenderer)
{
    D3DTester aTester;
    aTester.mMinVidMemory = 6;
    aTester.mRecVidMemory = 14;
    aTester.TestD3D(&gSystem->GetDisplay());
    if (gRenderer == "software") {
        EXPECT_EQ(aTester.mFailureReason, "DXError - D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE: DDERR_UNSUPPORTED");
    } else {
        EXPECT_EQ(aTester.mFailureReason, "");
        EXPECT_EQ(aTester.mWarning.rfind("Unsupported video card: ", 0), 0u) << aTester.mWarning;
    }
    EXPECT_TRUE(aTester.mResultsChanged);
}

} // namespace
