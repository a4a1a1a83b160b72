// The 3D capability test: the set-up and its checks, the five drawing tests, the cached verdict,
// and the test image's pixel work.
#include "framework/graphics/D3DTester.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/graphics/DDInterface.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/TextureData.h"
#include "framework/util/MD5.h"
#include "framework/util/StringUtils.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/Registry.h"

namespace Quib {

namespace {

// Decides whether the display's 3D device draws well enough, by drawing small textured quads into
// a 100 by 100 target, reading the pixels back and comparing them with computed colours. TestD3D
// drives it: Init prepares the device, target and textures or finds a cached verdict, RunTests
// draws, WriteToRegistry stores the outcome, and Cleanup lets everything go. Device failures
// travel as TestException up to Init or DrawAndReadBack, where they become the failure reason. A
// failure reason ends the run, while a warning lets it continue. The test image serves both as the
// source of texture pixels and as the copy of the target.
constexpr int32_t kTile = 64;
constexpr int32_t kTargetSize = 100;
constexpr int32_t kColorTolerance = 768; // squared RGB distance
constexpr uint32_t kCacheVersion = 2;
constexpr size_t kMaxStoredText = 4095; // texts kept in the cache, without their zero

// Alpha is left out, so expected colours can be written without it. The limit of 768 is 3 * 16 *
// 16: a pixel that is off by 16 in each channel still passes, and one that is off by 28 in a
// single channel (784) does not.
int32_t SquaredDistance(uint32_t a, uint32_t b)
{
    const int32_t dr = int32_t((a >> 16) & 0xFF) - int32_t((b >> 16) & 0xFF);
    const int32_t dg = int32_t((a >> 8) & 0xFF) - int32_t((b >> 8) & 0xFF);
    const int32_t db = int32_t(a & 0xFF) - int32_t(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// Bit 0 is not looked at, because the answer is 0 both for a mask of 1 and for an empty mask.
// PlaceChannel can live with that, since an empty mask leaves no channel bits to shift.
int32_t HighestBit(uint32_t theMask)
{
    for (int32_t aBit = 31; aBit >= 1; --aBit) {
        if ((theMask >> aBit) & 1)
            return aBit;
    }
    return 0;
}

// Shifts a channel so that its top bit lands on theTarget, then keeps the eight bits from there
// down. With mask 0xF800 and target 23 the top bit is 15, so the value moves left by 8 and full
// red becomes 0xF80000. The missing low bits stay zero instead of being scaled up to 0xFF, a
// difference the colour tolerance absorbs.
uint32_t PlaceChannel(uint32_t theValue, uint32_t theMask, int32_t theTarget)
{
    const int32_t aHigh = HighestBit(theMask);
    const uint32_t aChannel = theValue & theMask;
    const uint32_t aPlaced = aHigh >= theTarget ? aChannel >> (aHigh - theTarget) : aChannel << (theTarget - aHigh);
    return aPlaced & (0xFFu << (theTarget - 7));
}

// Texts that go into the cache or come out of it: up to the first zero, and not without end.
std::string BoundedText(const std::string& theText)
{
    std::string aText = theText.substr(0, theText.find('\0'));
    if (aText.size() > kMaxStoredText)
        aText.resize(kMaxStoredText);
    return aText;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// D3DTestImage

D3DTestImage::~D3DTestImage()
{
    delete[] mBits;
}

void D3DTestImage::Create(int32_t theWidth, int32_t theHeight)
{
    delete[] mBits;
    // Pointer and size are reset before the new allocation, so a refused size or a throwing new
    // leaves an empty image, not a pointer to freed memory. The new pixels are not initialised;
    // the caller has to fill them.
    mBits = nullptr;
    mWidth = mHeight = 0;
    if (theWidth <= 0 || theHeight <= 0)
        return;
    mBits = new uint32_t[size_t(theWidth) * size_t(theHeight)];
    mWidth = theWidth;
    mHeight = theHeight;
}

void D3DTestImage::Fill(uint32_t theArgb)
{
    std::fill(mBits, mBits + size_t(mWidth) * size_t(mHeight), theArgb);
}

// Even columns are black and odd ones white, the pattern CountStripeErrors expects when it starts
// on an even column.
void D3DTestImage::FillStripes()
{
    for (int32_t y = 0; y < mHeight; ++y)
        for (int32_t x = 0; x < mWidth; ++x)
            mBits[size_t(y) * mWidth + x] = (x & 1) != 0 ? 0xFFFFFFFF : 0xFF000000;
}

// Gives two independent answers: theErrors counts pixels too far from theColor, while the result
// tells whether the pixels are exactly equal to each other. An area of one wrong colour is
// therefore uniform and full of errors. The area is cut to the image, and an empty one counts as
// uniform without errors.
bool D3DTestImage::IsUniform(uint32_t theColor, int32_t* theErrors, int32_t theWidth, int32_t theHeight) const
{
    *theErrors = 0;
    const int32_t w = std::min(theWidth, mWidth);
    const int32_t h = std::min(theHeight, mHeight);
    if (w <= 0 || h <= 0)
        return true;
    const uint32_t aFirst = mBits[0];
    bool isUniform = true;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t aPixel = mBits[size_t(y) * mWidth + x];
            if (SquaredDistance(aPixel, theColor) > kColorTolerance)
                ++*theErrors;
            if (aPixel != aFirst)
                isUniform = false;
        }
    }
    return isUniform;
}

// The stripes are counted from theX, so the column at theX must be black wherever the area starts.
// Pixels of the area that lie outside the image are skipped and do not count as errors.
int32_t D3DTestImage::CountStripeErrors(int32_t theWidth, int32_t theHeight, int32_t theX, int32_t theY) const
{
    int32_t anErrors = 0;
    for (int32_t y = theY; y < theY + theHeight && y < mHeight; ++y) {
        for (int32_t x = theX; x < theX + theWidth && x < mWidth; ++x) {
            if (x < 0 || y < 0)
                continue;
            const uint32_t anExpected = ((x - theX) & 1) != 0 ? 0xFFFFFF : 0x000000;
            if (SquaredDistance(mBits[size_t(y) * mWidth + x], anExpected) > kColorTolerance)
                ++anErrors;
        }
    }
    return anErrors;
}

// Converts only the part that both sides have; the rest of the image keeps its old pixels. Alpha
// is forced to 0xFF, so the exact comparison in IsUniform depends on colour alone.
void D3DTestImage::CopyFrom(const Platform::SurfaceLock& theLock, int32_t theBytes)
{
    const Platform::PixelFormat& f = theLock.mFormat;
    const int32_t h = std::min(mHeight, theLock.mHeight);
    const int32_t w = std::min(mWidth, theLock.mWidth);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* aRow = theLock.mBits + size_t(y) * size_t(theLock.mPitch);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p =
                theBytes == 2 ? reinterpret_cast<const uint16_t*>(aRow)[x] : reinterpret_cast<const uint32_t*>(aRow)[x];
            mBits[size_t(y) * mWidth + x] = 0xFF000000 | PlaceChannel(p, f.mRedMask, 23) |
                                            PlaceChannel(p, f.mGreenMask, 15) | PlaceChannel(p, f.mBlueMask, 7);
        }
    }
}

void D3DTestImage::CopyFrom32(const Platform::SurfaceLock& theLock)
{
    CopyFrom(theLock, 4);
}

void D3DTestImage::CopyFrom16(const Platform::SurfaceLock& theLock)
{
    CopyFrom(theLock, 2);
}

// Copies one piece of the image into the texture's top-left corner, passing each pixel through
// theConvert and storing its low theBytes bytes. Rows are stepped by the lock's pitch, which may
// be wider than the pixels. A failed lock or unlock throws.
template <class Convert>
void D3DTestImage::FillTexture(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX,
                               int32_t theY, int32_t theWidth, int32_t theHeight, int32_t theBytes,
                               Convert theConvert) const
{
    Platform::SurfaceLock aLock;
    D3DTester::CheckDXResult(theDevice->LockTexture(theTexture, &aLock), "Lock Texture");
    const int32_t w = std::min({theWidth, mWidth - theX, aLock.mWidth});
    const int32_t h = std::min({theHeight, mHeight - theY, aLock.mHeight});
    // A piece that does not fill the requested size is surrounded by zeros, so that pixels of an
    // earlier piece do not show. In an image 100 wide the second tile starts at 64 and has 36
    // columns, which leaves 28 of 64 cleared.
    if (w < theWidth || h < theHeight)
        std::memset(aLock.mBits, 0, size_t(aLock.mPitch) * size_t(aLock.mHeight));
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* aRow = aLock.mBits + size_t(y) * size_t(aLock.mPitch);
        const uint32_t* aSource = mBits + size_t(theY + y) * mWidth + theX;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t aValue = theConvert(aSource[x]);
            std::memcpy(aRow + size_t(x) * theBytes, &aValue, size_t(theBytes));
        }
    }
    D3DTester::CheckDXResult(theDevice->UnlockTexture(theTexture), "Texture Unlock");
}

void D3DTestImage::FillTexture8888(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX,
                                   int32_t theY, int32_t theWidth, int32_t theHeight) const
{
    FillTexture(theDevice, theTexture, theX, theY, theWidth, theHeight, 4, [](uint32_t c) { return c; });
}

void D3DTestImage::FillTexture4444(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX,
                                   int32_t theY, int32_t theWidth, int32_t theHeight) const
{
    FillTexture(theDevice, theTexture, theX, theY, theWidth, theHeight, 2,
                [](uint32_t c) { return uint32_t(ArgbTo4444(c)); });
}

// Refills the texture for every piece, so one tile-sized texture is enough for an image of any
// size and for several layers drawn one after the other.
void D3DTestImage::DrawPiece(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX,
                             int32_t theY, int32_t theSrcX, int32_t theSrcY, int32_t theWidth, int32_t theHeight,
                             uint32_t theColor, bool the4444) const
{
    if (the4444)
        FillTexture4444(theDevice, theTexture, theSrcX, theSrcY, theWidth, theHeight);
    else
        FillTexture8888(theDevice, theTexture, theSrcX, theSrcY, theWidth, theHeight);
    // With pixel centres on whole coordinates, the half-pixel shift puts the quad's edges between
    // pixels: 64 pixels at 0 span -0.5 to 63.5, and each texel falls on exactly one pixel. Without
    // it the samples would sit on texel borders and the stripes could come out displaced.
    const float x0 = float(theX) - 0.5f, y0 = float(theY) - 0.5f;
    const float x1 = x0 + float(theWidth), y1 = y0 + float(theHeight);
    const float u = float(theWidth) / float(kTile), v = float(theHeight) / float(kTile);
    const Platform::Vertex3D aQuad[4] = {{x0, y0, theColor, 0, 0},
                                         {x0, y1, theColor, 0, v},
                                         {x1, y0, theColor, u, 0},
                                         {x1, y1, theColor, u, v}};
    D3DTester::CheckDXResult(theDevice->SetTexture(theTexture), "SetTexture theTexture");
    D3DTester::CheckDXResult(theDevice->DrawPrimitive(Platform::Primitive3D::TriangleStrip, aQuad, 4), "DrawPrimitive");
    // Unbinds the texture, so the next piece does not lock and refill it while it is still
    // selected for drawing.
    D3DTester::CheckDXResult(theDevice->SetTexture(0), "SetTexture NULL");
}

void D3DTestImage::Draw(Platform::Device3D* theDevice, Platform::TextureHandle theTexture, int32_t theX, int32_t theY,
                        uint32_t theColor, bool the4444) const
{
    // Every piece is drawn as a full tile, even at the right and bottom edges, where FillTexture
    // pads with zeros.
    for (int32_t y = 0; y < mHeight; y += kTile)
        for (int32_t x = 0; x < mWidth; x += kTile)
            DrawPiece(theDevice, theTexture, theX + x, theY + y, x, y, kTile, kTile, theColor, the4444);
}

// ---------------------------------------------------------------------------------------------
// The known-card list

bool IsKnownVideoCard(const char* theDescription, const std::string& theListFile)
{
    const char* aDescription = theDescription != nullptr ? theDescription : "";
    std::vector<uint8_t> aData;
    if (Platform::FileExists(theListFile) && Platform::ReadWholeFile(theListFile, &aData)) {
        const std::string aText(aData.begin(), aData.end());
        size_t aStart = 0;
        // The comparison includes the end of the text so that a last line without a newline is
        // still seen; the next start then lies one past the end and stops the loop.
        while (aStart <= aText.size()) {
            size_t anEnd = aText.find('\n', aStart);
            if (anEnd == std::string::npos)
                anEnd = aText.size();
            // Lines as a 4000-character reader sees them.
            const std::string aLine = TrimSpaces(aText.substr(aStart, std::min<size_t>(anEnd - aStart, 4000)));
            // Empty lines must not take part, as an empty text is contained in every description.
            // A line with a zero inside would be cut short by c_str and could match too much.
            if (!aLine.empty() && aLine.find('\0') == std::string::npos && FindNoCase(aDescription, aLine.c_str()) >= 0)
                return true;
            aStart = anEnd + 1;
        }
        return false;
    }
    // The space after the last name keeps words such as "compatible" from matching.
    return FindNoCase(aDescription, "nvidia") >= 0 || FindNoCase(aDescription, "radeon") >= 0 ||
           FindNoCase(aDescription, "ati ") >= 0;
}

// ---------------------------------------------------------------------------------------------
// D3DTester

D3DTester::~D3DTester()
{
    Cleanup();
}

// Can be called repeatedly, since the handles and flags are reset at the end. An open scene is
// ended before its textures and target go. The device belongs to the display and is only forgotten
// here. The failure reason, the warning and the test image stay.
void D3DTester::Cleanup()
{
    if (mDevice != nullptr) {
        if (mDevice->InScene())
            mDevice->EndScene();
        mDevice->ReleaseTexture(mTextureSurface1);
        mDevice->ReleaseTexture(mTextureSurface2);
        if (mHasTarget)
            mDevice->CloseTarget();
    }
    mDevice = nullptr;
    mTextureSurface1 = mTextureSurface2 = 0;
    mHasTarget = false;
    mKeyOpen = false;
}

// Returns false so that a caller can record the reason and leave in one statement.
bool D3DTester::Fail(const std::string& theReason)
{
    mFailureReason = BoundedText(theReason);
    return false;
}

// Turns a failed device call into an exception whose text names the step, so the drawing code
// needs no error paths of its own. Callers must be inside a try block that catches TestException.
void D3DTester::CheckDXResult(Platform::SurfaceResult theResult, const char* theStep)
{
    if (theResult == Platform::SurfaceResult::Ok)
        return;
    throw TestException(std::string("DXError - ") + theStep + ": " + DirectXErrorName(DisplayResultCode(theResult)));
}

// Adds the desktop's own size to the card's figure before rounding down to megabytes. For 8 MB and
// a desktop of 1024 by 768 at 32 bits, 3 MB are added and the result is 11. Negative sizes count
// as zero, and the sum and the result are capped instead of wrapping round.
int64_t D3DTester::VideoMemoryMegabytes(uint64_t theCardBytes, int32_t theWidth, int32_t theHeight, int32_t theBits)
{
    const uint64_t aDesktop =
        uint64_t(std::max(theBits, 0) / 8) * uint64_t(std::max(theWidth, 0)) * uint64_t(std::max(theHeight, 0));
    const uint64_t aTotal = theCardBytes > UINT64_MAX - aDesktop ? UINT64_MAX : theCardBytes + aDesktop;
    return int64_t(std::min<uint64_t>(aTotal >> 20, uint64_t(INT32_MAX)));
}

// While a demo plays back no device is touched, and the two texts are left to DemoSyncString;
// otherwise the same calls follow the test, so both cases make them in the same order.
void D3DTester::TestD3D(Platform::Display* theDisplay)
{
    const bool isPlayingBack = mApp != nullptr && mApp->IsPlayingDemo();
    if (!isPlayingBack) {
        mNeedWriteResults = false;
        if (Init(theDisplay))
            RunTests();
        // Must come before Cleanup, which clears mKeyOpen and would turn the write into a no-op.
        if (mNeedWriteResults)
            WriteToRegistry();
        Cleanup();
    }
    if (mApp != nullptr) {
        mApp->DemoSyncString(&mFailureReason);
        mApp->DemoSyncString(&mWarning);
    }
}

// True means that the tests should run. False has two meanings: something failed, or the cache
// already held the verdict; in both cases the members carry the texts.
bool D3DTester::Init(Platform::Display* theDisplay)
{
    // 1.
    Cleanup();
    try {
        // 2. The cache's key; without it the cache is neither read nor written.
        mKeyOpen =
            mRegistry != nullptr && !mRegKey.empty() && mRegistry->CreateKey(mRegKey) == Platform::RegistryResult::Ok;
        // 3. The device.
        std::string aReason;
        Platform::Device3D* aDevice = theDisplay != nullptr ? theDisplay->GetDevice3D(&aReason) : nullptr;
        if (aDevice == nullptr)
            return Fail("No 3D device: " + (theDisplay != nullptr ? aReason : std::string("no display")));
        mDevice = aDevice;
        // 4. The card's identity.
        const Platform::Device3DInfo anInfo = mDevice->Info();
        mDescription = anInfo.mDescription;
        // The cache identifies a card by the MD5 digest of its description, so another description
        // makes the stored verdict invalid.
        const std::array<uint8_t, 16> aDigest =
            MD5Digest(reinterpret_cast<const uint8_t*>(mDescription.data()), mDescription.size());
        std::memcpy(mDisplayGUID, aDigest.data(), sizeof(mDisplayGUID));
        // 5.
        const Platform::DisplayMode aDesktop = theDisplay->Desktop();
        mDesktopBits = aDesktop.mBitsPerPixel;
        // 6.-7. A driver that does not tell its memory is not judged by it.
        if (anInfo.mVideoMemoryBytes > 0) {
            const int64_t aMegabytes = VideoMemoryMegabytes(anInfo.mVideoMemoryBytes, aDesktop.mWidth, aDesktop.mHeight,
                                                            aDesktop.mBitsPerPixel);
            // The memory is judged before the cache is read, so this failure is found afresh on
            // each run and is not stored. There is room for one warning only: a cached one, or a
            // later one from this run, replaces the text set here.
            if (aMegabytes < mMinVidMemory)
                return Fail("Not enough video memory.");
            if (aMegabytes < mRecVidMemory)
                mWarning = "Low video memory.";
        }
        // 8.
        if (ReadFromRegistry())
            return false;
        // Set before the remaining steps, so a failure in any of them is cached as well as a
        // completed test.
        mNeedWriteResults = true;
        // 9.
        if (!IsKnownVideoCard(mDescription.c_str(), mVideoCardList))
            mWarning = BoundedText(FormatString("Unsupported video card: %s", mDescription.c_str()));
        // 10.-12. The render target.
        CheckDXResult(mDevice->OpenTarget(kTargetSize, kTargetSize), "CreateSurface (Primary)");
        // Set only after the target has opened, because Cleanup closes the target on the strength
        // of this flag.
        mHasTarget = true;
        mTestImage.Create(kTargetSize, kTargetSize);
        // 13.
        CheckDXResult(mDevice->SetFilter(false), "CreateDevice");
        // 14.-15. The texture format of the tests.
        uint32_t aFormats = 0;
        for (const Platform::TextureLayout& aLayout : anInfo.mTextureLayouts)
            aFormats |= uint32_t(TextureFormatOf(aLayout));
        mUse4444 = false;
        // The 32-bit format is preferred; the 16-bit one is a fallback that costs a warning, and
        // having neither ends the test. The choice in mUse4444 must match the texture layout made
        // below, since it also selects how FillTexture writes pixels.
        if ((aFormats & TEXFMT_8888) == 0) {
            mWarning = "A8R8G8B8 texture format not supported.";
            if ((aFormats & TEXFMT_4444) == 0)
                return Fail("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
            mUse4444 = true;
        }
        // 16.
        Platform::TextureLayout aLayout;
        TexturePixelFormat(mUse4444 ? TEXFMT_4444 : TEXFMT_8888, &aLayout);
        CheckDXResult(mDevice->CreateTexture(kTile, kTile, aLayout, &mTextureSurface1),
                      "CreateSurface (TextureSurface1)");
        CheckDXResult(mDevice->CreateTexture(kTile, kTile, aLayout, &mTextureSurface2),
                      "CreateSurface (TextureSurfacd2)");
        // 17.
        return true;
    } catch (const TestException& anError) {
        return Fail(anError.what());
    }
}

// A stored verdict counts only if the version, both memory limits and the card's digest agree with
// this run; any mismatch or unreadable value is a miss. mResultsChanged is true except after a
// hit.
bool D3DTester::ReadFromRegistry()
{
    mResultsChanged = true;
    if (!mKeyOpen)
        return false;
    uint32_t aNumber = 0;
    if (mRegistry->ReadNumber(mRegKey, "Version", &aNumber) != Platform::RegistryResult::Ok || aNumber != kCacheVersion)
        return false;
    if (mRegistry->ReadNumber(mRegKey, "MinVidMemory", &aNumber) != Platform::RegistryResult::Ok ||
        int64_t(aNumber) != mMinVidMemory)
        return false;
    if (mRegistry->ReadNumber(mRegKey, "RecVidMemory", &aNumber) != Platform::RegistryResult::Ok ||
        int64_t(aNumber) != mRecVidMemory)
        return false;
    std::string aGuid;
    // The size is checked first so that the comparison does not read past a shorter stored value.
    if (mRegistry->ReadBytes(mRegKey, "DisplayGUID", &aGuid) != Platform::RegistryResult::Ok || aGuid.size() != 16 ||
        std::memcmp(aGuid.data(), mDisplayGUID, 16) != 0)
        return false;
    // Both texts are read into locals first, so a half-readable cache leaves the members
    // untouched.
    std::string aFailure, aWarning;
    if (mRegistry->ReadString(mRegKey, "FailureReason", &aFailure) != Platform::RegistryResult::Ok ||
        mRegistry->ReadString(mRegKey, "Warning", &aWarning) != Platform::RegistryResult::Ok)
        return false;
    mFailureReason = BoundedText(aFailure);
    mWarning = BoundedText(aWarning);
    mResultsChanged = false;
    return true;
}

void D3DTester::WriteToRegistry()
{
    if (!mKeyOpen)
        return;
    // Failed writes are left alone: the test simply runs again next time.
    mRegistry->WriteNumber(mRegKey, "Version", kCacheVersion);
    mRegistry->WriteNumber(mRegKey, "MinVidMemory", uint32_t(mMinVidMemory));
    mRegistry->WriteNumber(mRegKey, "RecVidMemory", uint32_t(mRecVidMemory));
    mRegistry->WriteBytes(mRegKey, "DisplayGUID", std::string(reinterpret_cast<const char*>(mDisplayGUID), 16));
    // The text is stored with its closing zero, at most 4096 bytes in all; BoundedText removes the
    // zero again on reading.
    mRegistry->WriteString(mRegKey, "FailureReason", BoundedText(mFailureReason) + std::string(1, '\0'));
    mRegistry->WriteString(mRegKey, "Warning", BoundedText(mWarning) + std::string(1, '\0'));
}

// Stops at the first test that fails, so the failure reason is that test's. Warnings do not stop
// it, and a later one replaces an earlier one.
bool D3DTester::RunTests()
{
    return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulate() && TestClipping();
}

// One blend case: a tile of mFirst, then a tile of mSecond over it, drawn with mSecondVertex as
// vertex colour. mExpected is the resulting colour without alpha; mFailure reports a wrong colour
// and mWarning an uneven one.
struct D3DTester::BlendTest {
    Platform::Blend3D mBlend;
    const char* mBlendText;
    uint32_t mFirst;
    uint32_t mSecond;
    uint32_t mSecondVertex;
    uint32_t mExpected;
    const char* mFailure;
    const char* mWarning;
};

// Runs theDraw inside a scene and copies the result into mTestImage. Exceptions from theDraw end
// up here too, which is why callers need not catch them.
bool D3DTester::DrawAndReadBack(Platform::Blend3D theBlend, const char* theBlendText,
                                const std::function<void()>& theDraw)
{
    try {
        CheckDXResult(mDevice->BeginScene(), "BeginScene");
        // The tests share one target, so each starts from black; otherwise the previous test's
        // pixels would enter the blend.
        CheckDXResult(mDevice->Clear(0xFF000000), "Clear");
        // One blend call sets both factors (and blending itself); the device answers for the
        // pair, named by its source factor. Culling is always off and a vertex colour always
        // modulates on this device: there is no call to check for them.
        CheckDXResult(mDevice->SetBlend(theBlend), theBlendText);
        theDraw();
        mDevice->EndScene();
        CopyPrimaryToTestImage();
        return true;
    } catch (const TestException& anError) {
        // The exception may come from before, inside or after the scene, so it is ended only if
        // still open; the next BeginScene then starts from a closed one.
        if (mDevice->InScene())
            mDevice->EndScene();
        return Fail(anError.what());
    }
}

bool D3DTester::RunBlendTest(const BlendTest& theTest)
{
    // 1.-4.
    const bool isDrawn = DrawAndReadBack(theTest.mBlend, theTest.mBlendText, [&] {
        D3DTestImage anImage;
        anImage.Create(kTile, kTile);
        anImage.Fill(theTest.mFirst);
        // The first layer goes through the same blend, but over black and with full alpha, so it
        // arrives unchanged as the background for the second.
        anImage.Draw(mDevice, mTextureSurface1, 0, 0, 0xFFFFFFFF, mUse4444);
        anImage.Fill(theTest.mSecond);
        anImage.Draw(mDevice, mTextureSurface1, 0, 0, theTest.mSecondVertex, mUse4444);
    });
    if (!isDrawn)
        return false;
    // 5.
    int32_t anErrors = 0;
    // Ten by ten pixels in the corner lie well inside the 64-pixel tile, so its far edges play no
    // part.
    const bool isUniform = mTestImage.IsUniform(theTest.mExpected, &anErrors, 10, 10);
    if (anErrors > 0) {
        mFailureReason = theTest.mFailure;
        return false;
    }
    if (!isUniform)
        mWarning = theTest.mWarning;
    return true;
}

// Half-transparent red over blue: alpha 0x80 is about 0.502, which gives red 128 and blue 127, a
// squared distance of 1 from 0x7F007F. With four-bit alpha, 8 of 15, it is about 136 and 119, a
// distance of 145, still within the limit. Plain red, as without blending, is off by 32513 and
// fails.
bool D3DTester::TestAlphaBlend()
{
    return RunBlendTest({Platform::Blend3D::Normal, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", 0xFF0000FF,
                         0x80FF0000, 0xFFFFFFFF, 0x7F007F, "Alpha blend Not Supported",
                         "Alpha blend test not uniform."});
}

// 0x40 plus 0x40 gives 0x80 in each channel. If the second layer merely replaced the first, each
// channel would be 64 short, a squared distance of 12288.
bool D3DTester::TestAdditiveBlend()
{
    return RunBlendTest({Platform::Blend3D::AddOne, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE", 0xFF404040, 0xFF404040,
                         0xFFFFFFFF, 0x808080, "Additive blend not supported.", "Additive blend test not uniform."});
}

// The source is scaled by its alpha before it is added: 0x80 at alpha 0x80 gives about 0x40, and
// with the 0x40 below it 0x80. Ignoring alpha would give 0xC0 and fail.
bool D3DTester::TestAlphaAddBlend()
{
    return RunBlendTest({Platform::Blend3D::Additive, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", 0xFF404040,
                         0x80808080, 0xFFFFFFFF, 0x808080, "AlphaAdd blend not supported.",
                         "AlphaAdd blend test not uniform."});
}

// The same mixture as in TestAlphaBlend, but the texture is opaque and the transparency comes from
// the vertex colour alone. A device that ignores vertex alpha leaves plain red.
bool D3DTester::TestAlphaModulate()
{
    return RunBlendTest({Platform::Blend3D::Normal, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", 0xFF0000FF,
                         0xFFFF0000, 0x80FFFFFF, 0x7F007F, "AlphaModulated blend not supported.",
                         "AlphaModulated blend test not uniform."});
}

bool D3DTester::TestClipping()
{
    const bool isDrawn = DrawAndReadBack(Platform::Blend3D::Normal, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", [&] {
        D3DTestImage anImage;
        anImage.Create(kTile, kTile);
        anImage.FillStripes();
        // Hanging over the target's top-left corner.
        anImage.Draw(mDevice, mTextureSurface1, -2, -2, 0xFFFFFFFF, mUse4444);
    });
    if (!isDrawn)
        return false;
    // Two of the tile's 64 columns and rows fall outside, leaving 62. Target column 0 shows source
    // column 2, which is black because the shift is even, so the stripes are checked from 0.
    // Errors here only warn; the test fails only when a device call or the read-back does.
    if (mTestImage.CountStripeErrors(62, 62, 0, 0) > 0)
        mWarning = "Clip problem detected.";
    return true;
}

// Throws on an unsuitable depth or a failed read; DrawAndReadBack turns that into the failure
// reason. It must run after the scene has ended.
void D3DTester::CopyPrimaryToTestImage()
{
    // The target has the desktop's depth as far as the test is concerned; the device hands it
    // back as 32-bit pixels either way.
    if (mDesktopBits == 24)
        throw TestException("Can't test 24-bit mode.");
    if (mDesktopBits != 16 && mDesktopBits != 32)
        throw TestException("Invalid Color Depth");
    std::vector<uint32_t> aPixels(size_t(kTargetSize) * kTargetSize);
    CheckDXResult(
        mDevice->ReadTarget(Platform::PixelRect{0, 0, kTargetSize, kTargetSize}, aPixels.data(), kTargetSize * 4),
        "CopyPrimary Lock");
    // No surface is locked here: the structure only describes the local buffer so that CopyFrom32
    // can read it, and it is valid as long as aPixels lives.
    Platform::SurfaceLock aLock;
    aLock.mBits = reinterpret_cast<uint8_t*>(aPixels.data());
    aLock.mPitch = kTargetSize * 4;
    aLock.mWidth = aLock.mHeight = kTargetSize;
    aLock.mFormat = Platform::PixelFormat::Xrgb8888();
    if (mTestImage.mBits == nullptr)
        mTestImage.Create(kTargetSize, kTargetSize);
    mTestImage.CopyFrom32(aLock);
}

} // namespace Quib
