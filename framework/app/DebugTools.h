// The debug overlays (frame rate, mouse position, time left in a played-back demo) and the pieces
// of the memory report and the image dump that the debug keys show and write.
//
// The keys, while the debug keys are on (Ctrl+Alt+D) or a demo plays back:
//   Alt+R  read the live constants again      F2   start / stop the frame profiler
//   F3     frame-rate overlay on / off        F4   overlay on, or the next kind (rate, mouse)
//   F8     3D acceleration on / off           F9   memory report
//   F11    dump every image to _dump/imagelist.html in the player's folder
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/Profiler.h"

namespace Quib {

class DDImage;
class Graphics;
class MemoryImage;
class QuibApp;
class SysFont;

// Called by the loop's draw while the overlay is on: kind 0 and kind 1 redraw the shared overlay
// image, the demo overlay is prepared during playback as well. They act on gQuibApp's overlays.
void PrepareFPSOverlay();
void PrepareMouseOverlay(int theX, int theY);
void PrepareDemoOverlay();

// The overlays of one application: two small images in the bottom right corner of the screen.
class DebugOverlays {
public:
    explicit DebugOverlays(QuibApp* theApp);
    ~DebugOverlays();
    DebugOverlays(const DebugOverlays&) = delete;
    DebugOverlays& operator=(const DebugOverlays&) = delete;

    // The overlay was switched on: the rate starts again from "FPS: 0".
    void Restart();
    void PrepareFPS();
    void PrepareMouse(int theX, int theY);
    void PrepareDemo();
    // Draws the overlay image (and during playback the demo image) onto the screen through theGraphics.
    void Draw(Graphics* theGraphics);
    // The height of the overlay image; 0 before it was first drawn.
    int32_t OverlayHeight() const;

    // The texts last drawn into the two images.
    std::string mOverlayText;
    std::string mDemoText;
    int32_t mFrameCount = 0;
    int32_t mShownRate = 0;
    bool mRestart = false;
    Stopwatch mTimer;
    uint32_t mLastDemoTick = 0;
    bool mDemoDrawn = false; // the demo image holds a text

private:
    // Makes the image on first use: 50 pixels wide and as high as its font plus 4.
    DDImage* ImageFor(std::unique_ptr<DDImage>* theImage, SysFont* theFont);
    void RedrawOverlay(DDImage* theImage, SysFont* theFont, const std::string& theText);

    QuibApp* mApp;
    std::unique_ptr<DDImage> mOverlayImage;
    std::unique_ptr<DDImage> mDemoImage;
    // One font per overlay: frame rate, mouse position, demo time.
    std::unique_ptr<SysFont> mFonts[3];
};

// The texts of the overlays.
std::string FPSOverlayText(int theRate);
std::string MouseOverlayText(int theX, int theY);
// The time left in a demo of theDemoLength updates at theUpdateCount: "hh:mm:ss".
std::string DemoOverlayText(int32_t theFrameTime, int32_t theDemoLength, int32_t theUpdateCount);

// ---- Memory report ----------------------------------------------------------------------------------

// Texture format codes the report lists, in its order.
struct TextureUse {
    int32_t mCount = 0;
    int64_t mBytes = 0;
};

struct MemoryUsage {
    bool mIs3D = false;
    // The capability test's verdict: "Unsupported", "Recommended" or "Supported".
    std::string mVerdict = "Unsupported";
    int64_t mVideoTotal = 0;
    int64_t mVideoFree = 0;
    int64_t mTextureTotal = 0;
    // By format: 8-8-8-8, 4-4-4-4, 5-6-5, palette.
    TextureUse mFormats[4];
};

std::string MemoryUsageText(const MemoryUsage& theUsage);

// ---- Image dump -------------------------------------------------------------------------------------

// The bytes one image holds in each kind of storage (0 where it has none).
struct ImageStorage {
    int64_t mBits = 0;        // ARGB pixels
    int64_t mPalette = 0;     // palette and indices
    int64_t mSurface = 0;     // a display surface
    int64_t mTexture = 0;     // 3D textures
    int64_t mNativeAlpha = 0; // premultiplied pixels in the display's format
    int64_t mRLAlpha = 0;     // run lengths by alpha
    int64_t mRLAdditive = 0;  // run lengths of the additive blit
    int64_t Total() const { return mBits + mPalette + mSurface + mTexture + mNativeAlpha + mRLAlpha + mRLAdditive; }
};
ImageStorage MeasureImageStorage(MemoryImage* theImage);

// One image of the dump, in the dump's order.
struct DumpedImage {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    ImageStorage mStorage;
    bool mVolatile = false; // drawn from memory
    bool mForced = false;   // transparency flags forced
    bool mHasAlpha = false; // translucent pixels
    bool mHasTrans = false; // transparent pixels
};

// The page of the dump, with "\n" line ends (the file has "\r\n"). theDate is the asctime text
// with its own line feed.
std::string ImageDumpHtml(const std::vector<DumpedImage>& theImages, const std::string& theDate);

// A 64 x 64 picture sampled from theBits (theWidth x theHeight) by nearest pixel.
std::vector<uint32_t> DumpThumbnail(const uint32_t* theBits, int32_t theWidth, int32_t theHeight);

// Whether theName is one of the files a dump writes ("imagelist.html", "img0000.png",
// "thumb0000.jpg", ...): the only names a new dump removes from its folder.
bool IsImageDumpFile(const std::string& theName);

} // namespace Quib
