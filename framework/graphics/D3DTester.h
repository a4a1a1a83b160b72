// The 3D capability test: does the display's 3D device draw what the renderer relies on? It
// checks the card's memory and name, draws a few blended quads into a small target, reads them
// back and compares. The verdict is cached in the settings store per card and requirements.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/Device3D.h"

namespace Platform {
class Display;
class RegistryStore;
} // namespace Platform

namespace Quib {

class GraphicsHost;

// A small ARGB pixel buffer: what the test draws from and what it reads back.
class D3DTestImage {
public:
    uint32_t* mBits = nullptr; // owned
    int32_t mWidth = 0;
    int32_t mHeight = 0;

    D3DTestImage() = default;
    D3DTestImage(const D3DTestImage&) = delete;
    D3DTestImage& operator=(const D3DTestImage&) = delete;
    virtual ~D3DTestImage();

    // theWidth x theHeight pixels (contents undefined), or none when either is not positive.
    void Create(int32_t theWidth, int32_t theHeight);
    void Fill(uint32_t theArgb);
    // Odd columns opaque white, even columns opaque black.
    void FillStripes();
    // Over the top-left theWidth x theHeight pixels: theErrors counts those farther than a squared
    // RGB distance of 768 from theColor; the answer is whether they all equal the first exactly.
    bool IsUniform(uint32_t theColor, int32_t* theErrors, int32_t theWidth, int32_t theHeight) const;
    // Over the rectangle: pixels farther than 768 from the stripe colour their column should have
    // (white for odd columns counted from the rectangle's left, black for even ones).
    int32_t CountStripeErrors(int32_t theWidth, int32_t theHeight, int32_t theX, int32_t theY) const;
    // Fills the image from locked target pixels of 32 or 16 bits through their colour masks;
    // alpha becomes 255.
    void CopyFrom32(const Platform::SurfaceLock& theLock);
    void CopyFrom16(const Platform::SurfaceLock& theLock);
    // Uploads the image's rectangle (theX, theY, up to theWidth x theHeight) into the top-left of
    // a 64 x 64 texture of 8-8-8-8 or 4-4-4-4; the rest of the texture becomes 0. Throws on failure.
    void FillTexture8888(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX, int32_t theY,
                         int32_t theWidth, int32_t theHeight) const;
    void FillTexture4444(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX, int32_t theY,
                         int32_t theWidth, int32_t theHeight) const;
    // One 64 x 64 tile of the image drawn at (theX, theY) through theTexture.
    void DrawPiece(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX, int32_t theY,
                   int32_t theSrcX, int32_t theSrcY, int32_t theWidth, int32_t theHeight, uint32_t theColor,
                   bool the4444) const;
    // The whole image, tile by tile.
    void Draw(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX, int32_t theY,
              uint32_t theColor, bool the4444) const;

private:
    template <class Convert>
    void FillTexture(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX, int32_t theY,
                     int32_t theWidth, int32_t theHeight, int32_t theBytes, Convert theConvert) const;
    void CopyFrom(const Platform::SurfaceLock& theLock, int32_t theBytes);
};

// Whether the card described so is known to work: the lines of theListFile (trimmed, non-empty)
// are searched for in theDescription ignoring case; without that file a description naming
// "nvidia", "radeon" or "ati " passes.
bool IsKnownVideoCard(const char* theDescription, const std::string& theListFile = "vhw.dat");

class D3DTester {
public:
    // The failure of a step; its text becomes the failure reason.
    class TestException : public std::exception {
    public:
        explicit TestException(std::string theText) : mText(std::move(theText)) { }
        const char* what() const noexcept override { return mText.c_str(); }

    private:
        std::string mText;
    };

    GraphicsHost* mApp = nullptr;                 // demo sync and playback; may be null
    Platform::Device3D* mDevice = nullptr;        // the display's device, during TestD3D only
    Platform::TextureHandle mTextureSurface1 = 0; // 64 x 64 textures; the tests draw through the first
    Platform::TextureHandle mTextureSurface2 = 0;
    bool mHasTarget = false;                      // the device holds the 100 x 100 target
    Platform::RegistryStore* mRegistry = nullptr; // the settings store of the cache; null: no cache
    std::string mRegKey;                          // the cache's key path ("SOFTWARE\\...\\Test3D")
    bool mKeyOpen = false;
    uint8_t mDisplayGUID[16] = {}; // the card's identity: MD5 of its description
    std::string mDescription;      // the card's description
    D3DTestImage mTestImage;       // the target read back after each test
    std::string mFailureReason;    // non-empty: 3D must not be used
    std::string mWarning;          // non-empty: 3D works but is not recommended
    int32_t mMinVidMemory = 0;     // MB below which 3D fails
    int32_t mRecVidMemory = 0;     // MB below which 3D gets a warning
    bool mNeedWriteResults = false;
    bool mResultsChanged = false;           // no valid cached result: these are new
    bool mUse4444 = false;                  // the test textures are 4-4-4-4
    std::string mVideoCardList = "vhw.dat"; // the known-card list read by the name check

    D3DTester() = default;
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;
    virtual ~D3DTester();

    // The whole test on theDisplay's 3D device (the caller sets the memory figures first). During
    // a demo's playback nothing runs and the texts come from the demo.
    void TestD3D(Platform::Display* theDisplay);
    // Lets go of the textures, the target and the device, and closes the cache key.
    void Cleanup();

    bool Init(Platform::Display* theDisplay);
    bool RunTests();
    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulate();
    bool TestClipping();
    bool ReadFromRegistry();
    void WriteToRegistry();
    bool Fail(const std::string& theReason);
    // Throws TestException "DXError - " + theStep + ": " + the result's name for a failure.
    static void CheckDXResult(Platform::SurfaceResult theResult, const char* theStep);
    void CopyPrimaryToTestImage();

    // The video memory in MB that the check compares: the card's own plus what a desktop of that
    // size and depth occupies, in 64 bits and at most INT32_MAX.
    static int64_t VideoMemoryMegabytes(uint64_t theCardBytes, int32_t theWidth, int32_t theHeight, int32_t theBits);

private:
    struct BlendTest;
    bool RunBlendTest(const BlendTest& theTest);
    // One drawing test's scene: cleared to black, the blend set, theDraw, then the target read
    // back into mTestImage. False (the failure reason set) when a step fails.
    bool DrawAndReadBack(Platform::Blend3D theBlend, const char* theBlendText, const std::function<void()>& theDraw);
    int32_t mDesktopBits = 32;
};

} // namespace Quib
