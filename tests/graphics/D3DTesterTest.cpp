// The 3D capability test: its verdicts over synthetic read-backs of a recording device, its pixel
// checks, the known-card list, the memory figure, the cached verdict and the 3D choice.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/QuibApp.h"
#include "framework/graphics/D3DTester.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/TextureData.h"
#include "platform/Registry.h"
#include "tests/graphics/FakeDevice3D.h"
#include "tests/support/TestSupport.h"

using namespace Quib;
using DisplayTest::Display3D;
using DisplayTest::FakeDevice3D;

namespace {

// The synthetic pictures are square with this side, and a pixel sits at index y * kSize + x. The
// image tests create their D3DTestImage with the same side, so a whole picture can be copied
// straight into mBits.
constexpr int32_t kSize = 100;
const char* const kKey = "SOFTWARE\\Venmoor\\Tesselon\\Test3D";

std::vector<uint32_t> Block(uint32_t theArgb)
{
    return std::vector<uint32_t>(size_t(kSize) * kSize, theArgb);
}

// The picture is taken by value, so the caller's block stays as it was and one cell of a table can
// hold its own altered copy. No bounds are checked: x and y must lie in 0 to 99.
std::vector<uint32_t> With(std::vector<uint32_t> thePicture, int32_t x, int32_t y, uint32_t theArgb)
{
    thePicture[size_t(y) * kSize + x] = theArgb;
    return thePicture;
}

// The stripes drawn two pixels up and left: odd columns white, over the first 62 columns.
std::vector<uint32_t> Stripes()
{
    // Pixels outside the 62 by 62 corner stay black. A 64-pixel stripe texture moved by two leaves
    // 62 columns on the target, and since two is even, odd columns are still the white ones.
    std::vector<uint32_t> aPicture = Block(0xFF000000);
    for (int32_t y = 0; y < 62; ++y)
        for (int32_t x = 1; x < 62; x += 2)
            aPicture[size_t(y) * kSize + x] = 0xFFFFFFFF;
    return aPicture;
}

std::vector<std::vector<uint32_t>> GoodReadBacks()
{
    // The order is the order of the tester's reads: alpha blend, one-to-one blend, additive blend,
    // modulated blend, stripes. The tables below pick a picture by this index, so a new drawing
    // test in the tester needs its picture at the matching place.
    return {Block(0xFF7F007F), Block(0xFF808080), Block(0xFF808080), Block(0xFF7F007F), Stripes()};
}

// The five pictures a working card gives, queued for the next run.
void FeedGood(FakeDevice3D& theDevice)
{
    const std::vector<std::vector<uint32_t>> aGood = GoodReadBacks();
    theDevice.mReadBacks.assign(aGood.begin(), aGood.end());
}

// One run of the test on a fake device and display, with its settings store in a fresh folder.
struct TestBed {
    // Declaration order matters here, because members are built from top to bottom: the store's
    // file name comes from mDir, and the display is handed the address of mDevice. Both sources
    // must therefore stand above their users, which also makes them outlive those users.
    TestSupport::TempDir mDir;
    FakeDevice3D mDevice;
    Display3D mDisplay{&mDevice};
    Platform::RegistryStore mStore{mDir.File("registry.txt")};

    // This desktop takes 1024 * 768 * 4 bytes, exactly 3 MB, which the tester adds to what the
    // card reports. A case that sets 4 MB on the card is thus judged as having 7 MB.
    TestBed() { mDisplay.SetDesktop(Platform::DisplayMode{1024, 768, 32, 60}); }

    void Run(D3DTester* theTester, const std::string& theKey = kKey)
    {
        // Zero counts as "not chosen" and becomes 6 MB. A test that sets its own minimum before
        // calling Run keeps it, which the stale-cache and not-cached tests rely on.
        theTester->mMinVidMemory = theTester->mMinVidMemory == 0 ? 6 : theTester->mMinVidMemory;
        theTester->mRecVidMemory = 14;
        theTester->mRegistry = &mStore;
        theTester->mRegKey = theKey;
        // Nothing in these tests writes this file, so the card check falls back on its built-in
        // names. The list file itself is covered by the KnownVideoCards table.
        theTester->mVideoCardList = mDir.File("vhw.dat");
        theTester->TestD3D(&mDisplay);
    }
};

} // namespace

// Each row alters one bed and states the failure, the warning and the number of read-backs. The
// count shows how far the run got: a failure stops it at once, while a warning lets all five
// pictures be read. A failure in the fourth blend picture, for example, gives 4.
TEST(D3DTester, VerdictTable)
{
    using Setup = std::function<void(TestBed&)>;
    struct Case {
        const char* mName;
        Setup mSetup;
        std::vector<std::vector<uint32_t>> mReadBacks;
        const char* mFailure;
        const char* mWarning;
        int32_t mReads;
    };
    const Setup kNothing = [](TestBed&) {};
    const std::vector<std::vector<uint32_t>> kGood = GoodReadBacks();
    // Starts from the five good pictures and swaps one, so a row differs from "all good" in a
    // single read. The index follows the order in GoodReadBacks, for example 3 for the modulated
    // blend.
    auto aGoodWith = [&](size_t theIndex, const std::vector<uint32_t>& thePicture) {
        std::vector<std::vector<uint32_t>> aReads = kGood;
        aReads[theIndex] = thePicture;
        return aReads;
    };
    // The pixel rows separate two questions. A pixel far from the expected colour is a failure;
    // pixels that are all near it but differ among themselves give only a warning. 0x8A8A8A
    // against 0x808080 is off by 10 in each channel, squared distance 300, which is near enough.
    // The pixel at (50, 50) lies outside the compared block and has no effect.
    const Case kCases[] = {
        {"all good", kNothing, kGood, "", "", 5},
        {"one level lower", kNothing, aGoodWith(0, Block(0xFF7E007F)), "", "", 5},
        {"one pixel far off", kNothing, aGoodWith(0, With(Block(0xFF7F007F), 3, 3, 0xFF000000)),
         "Alpha blend Not Supported", "", 1},
        {"far off outside the checked block", kNothing, aGoodWith(0, With(Block(0xFF7F007F), 50, 50, 0xFF000000)), "",
         "", 5},
        {"close but not uniform", kNothing, aGoodWith(1, With(Block(0xFF808080), 1, 1, 0xFF8A8A8A)), "",
         "Additive blend test not uniform.", 5},
        {"modulate far off", kNothing, aGoodWith(3, Block(0xFF0000FF)), "AlphaModulated blend not supported.", "", 4},
        {"stripes wrong", kNothing, aGoodWith(4, Block(0xFF000000)), "", "Clip problem detected.", 5},
        {"no one-to-one blend",
         [](TestBed& b) { b.mDevice.mFailures["SetBlend AddOne"] = Platform::SurfaceResult::Unsupported; }, kGood,
         "DXError - D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE: DDERR_UNSUPPORTED", "", 1},
        {"only 4-4-4-4", [](TestBed& b) { b.mDevice.mInfo.mTextureLayouts = {Platform::TextureLayout::Argb4444()}; },
         kGood, "", "A8R8G8B8 texture format not supported.", 5},
        {"neither 8888 nor 4444",
         [](TestBed& b) { b.mDevice.mInfo.mTextureLayouts = {Platform::TextureLayout::Rgb565()}; }, kGood,
         "A4R4G4B4 and A8R8G8B8 texture formats not supported.", "A8R8G8B8 texture format not supported.", 0},
        {"low video memory", [](TestBed& b) { b.mDevice.mInfo.mVideoMemoryBytes = 4u << 20; }, kGood, "",
         "Low video memory.", 5},
        {"too little video memory",
         [](TestBed& b) {
             // 1 MB on the card plus 640 * 480 * 2 bytes of desktop, about 0.6 MB, rounds down to
             // 1 MB. That is below the minimum of 6, so the run ends before a picture is read.
             b.mDevice.mInfo.mVideoMemoryBytes = 1u << 20;
             b.mDisplay.SetDesktop(Platform::DisplayMode{640, 480, 16, 60});
         },
         kGood, "Not enough video memory.", "", 0},
        {"memory the driver does not tell", [](TestBed& b) { b.mDevice.mInfo.mVideoMemoryBytes = 0; }, kGood, "", "",
         5},
        {"unknown card", [](TestBed& b) { b.mDevice.mInfo.mDescription = "llvmpipe (LLVM 15)"; }, kGood, "",
         "Unsupported video card: llvmpipe (LLVM 15)", 5},
        {"a later warning wins",
         [](TestBed& b) {
             // Both conditions hold at once: 4 MB plus the 3 MB desktop gives 7, enough for the
             // minimum of 6 but under the recommended 14, and the card name is unknown. There is
             // one warning text, so the card check, which runs after the memory check, overwrites
             // the earlier message.
             b.mDevice.mInfo.mVideoMemoryBytes = 4u << 20;
             b.mDevice.mInfo.mDescription = "Some Card";
         },
         kGood, "", "Unsupported video card: Some Card", 5},
        {"24-bit desktop",
         [](TestBed& b) {
             // The depth is refused before the device draws, so the good pictures in the queue
             // stay unread. 24 bits has its own message, apart from the general one for depths
             // such as 8.
             b.mDisplay.SetDesktop(Platform::DisplayMode{1024, 768, 24, 60});
         },
         kGood, "Can't test 24-bit mode.", "", 0},
        {"8-bit desktop",
         [](TestBed& b) {
             b.mDisplay.SetDesktop(Platform::DisplayMode{1024, 768, 8, 60});
         },
         kGood, "Invalid Color Depth", "", 0},
        {"target refused", [](TestBed& b) { b.mDevice.mFailures["OpenTarget"] = Platform::SurfaceResult::OutOfMemory; },
         kGood, "DXError - CreateSurface (Primary): E_OUTOFMEMORY", "", 0},
        {"texture refused",
         [](TestBed& b) { b.mDevice.mFailures["CreateTexture"] = Platform::SurfaceResult::OutOfMemory; }, kGood,
         "DXError - CreateSurface (TextureSurface1): E_OUTOFMEMORY", "", 0},
        {"texture lock refused",
         [](TestBed& b) { b.mDevice.mFailures["LockTexture"] = Platform::SurfaceResult::SurfaceBusy; }, kGood,
         "DXError - Lock Texture: DDERR_SURFACEBUSY", "", 0},
        {"read-back refused", [](TestBed& b) { b.mDevice.mFailures["ReadTarget"] = Platform::SurfaceResult::Failed; },
         kGood, "DXError - CopyPrimary Lock: DSERR_GENERIC", "", 1},
    };
    // A new bed for each row means an empty settings store, so no row can be answered by the
    // verdict cached in the row before it.
    for (const Case& c : kCases) {
        TestBed aBed;
        c.mSetup(aBed);
        aBed.mDevice.mReadBacks.assign(c.mReadBacks.begin(), c.mReadBacks.end());
        D3DTester aTester;
        aBed.Run(&aTester);
        EXPECT_EQ(aTester.mFailureReason, c.mFailure) << c.mName;
        EXPECT_EQ(aTester.mWarning, c.mWarning) << c.mName;
        // A refused read still counts as a read, which is why the "read-back refused" row expects
        // 1 and not 0.
        EXPECT_EQ(aBed.mDevice.mReads, c.mReads) << c.mName;
        // Checked for failing rows as well as good ones: wherever the run stops, it must release
        // the target and the textures and close the scene.
        EXPECT_FALSE(aBed.mDevice.mHasTarget) << c.mName << ": the target is let go";
        EXPECT_TRUE(aBed.mDevice.mTextures.empty()) << c.mName << ": so are the textures";
        EXPECT_FALSE(aBed.mDevice.InScene()) << c.mName;
    }
}

TEST(D3DTester, EveryStepNamedInAFailureIsADeviceCallThatFailed)
{
    // Each call the test makes, refused by the device, ends the test with that call's step; no
    // step fails without a call behind it (all good: no failure at all).
    const struct {
        const char* mCall;
        const char* mFailure;
    } kCases[] = {
        {"OpenTarget", "DXError - CreateSurface (Primary): DSERR_GENERIC"},
        {"SetFilter", "DXError - CreateDevice: DSERR_GENERIC"},
        {"CreateTexture", "DXError - CreateSurface (TextureSurface1): DSERR_GENERIC"},
        {"BeginScene", "DXError - BeginScene: DSERR_GENERIC"},
        {"Clear", "DXError - Clear: DSERR_GENERIC"},
        {"SetBlend Normal", "DXError - D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA: DSERR_GENERIC"},
        {"SetBlend Additive", "DXError - D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA: DSERR_GENERIC"},
        {"LockTexture", "DXError - Lock Texture: DSERR_GENERIC"},
        {"UnlockTexture", "DXError - Texture Unlock: DSERR_GENERIC"},
        {"SetTexture", "DXError - SetTexture theTexture: DSERR_GENERIC"},
        {"DrawPrimitive", "DXError - DrawPrimitive: DSERR_GENERIC"},
        {"ReadTarget", "DXError - CopyPrimary Lock: DSERR_GENERIC"},
        {"nothing", ""},
    };
    for (const auto& aCase : kCases) {
        TestBed aBed;
        // With good pictures queued, a failure text can come only from the refused call and not
        // from a pixel comparison.
        FeedGood(aBed.mDevice);
        aBed.mDevice.mFailures[aCase.mCall] = Platform::SurfaceResult::Failed;
        D3DTester aTester;
        aBed.Run(&aTester);
        EXPECT_EQ(aTester.mFailureReason, aCase.mFailure) << aCase.mCall;
    }
}

TEST(D3DTester, TheBlendTestsDrawWhatTheyCompare)
{
    TestBed aBed;
    FeedGood(aBed.mDevice);
    D3DTester aTester;
    aBed.Run(&aTester);
    // An ASSERT rather than an EXPECT, since the lines below index up to element 8 and must not
    // run on a shorter list. The count is 4 blend tests * 2 quads + 1 stripe quad = 9.
    ASSERT_EQ(aBed.mDevice.mPrimitives.size(), 9u) << "two quads per blend test, one for the stripes";
    const auto& aSecondAlpha = aBed.mDevice.mPrimitives[1];
    EXPECT_EQ(aSecondAlpha.mBlend, Platform::Blend3D::Normal);
    // The quad runs from -0.5 to 63.5, so it is 64 pixels wide. The half-pixel shift lines texels
    // up with pixel centres in Direct3D versions that put those centres on whole coordinates;
    // without it a texture would be sampled between texels.
    EXPECT_FLOAT_EQ(aSecondAlpha.mVertices[0].mX, -0.5f);
    EXPECT_FLOAT_EQ(aSecondAlpha.mVertices[3].mX, 63.5f);
    EXPECT_EQ(aBed.mDevice.mPrimitives[2].mBlend, Platform::Blend3D::AddOne);
    EXPECT_EQ(aBed.mDevice.mPrimitives[4].mBlend, Platform::Blend3D::Additive);
    EXPECT_EQ(aBed.mDevice.mPrimitives[7].mVertices[0].mColor, 0x80FFFFFFu) << "the modulated quad";
    // This is the usual -0.5 moved two more pixels to the left. The quad therefore starts off the
    // target and the device has to clip it, which is what the stripe picture checks.
    EXPECT_FLOAT_EQ(aBed.mDevice.mPrimitives[8].mVertices[0].mX, -2.5f) << "the stripes hang over the corner";
}

// The first run fills the store and the second, with a new tester on the same bed, must be
// answered from it. The stored values are checked one by one because they decide whether a later
// run may trust the verdict.
TEST(D3DTester, TheVerdictIsCachedPerCardAndRequirements)
{
    TestBed aBed;
    aBed.mDevice.mInfo.mDescription = "Some Card"; // a warning to keep
    FeedGood(aBed.mDevice);
    {
        D3DTester aTester;
        aBed.Run(&aTester);
        EXPECT_TRUE(aTester.mResultsChanged);
    }
    uint32_t aNumber = 0;
    ASSERT_EQ(aBed.mStore.ReadNumber(kKey, "Version", &aNumber), Platform::RegistryResult::Ok);
    EXPECT_EQ(aNumber, 2u);
    ASSERT_EQ(aBed.mStore.ReadNumber(kKey, "MinVidMemory", &aNumber), Platform::RegistryResult::Ok);
    EXPECT_EQ(aNumber, 6u);
    ASSERT_EQ(aBed.mStore.ReadNumber(kKey, "RecVidMemory", &aNumber), Platform::RegistryResult::Ok);
    EXPECT_EQ(aNumber, 14u);
    std::string aText;
    ASSERT_EQ(aBed.mStore.ReadBytes(kKey, "DisplayGUID", &aText), Platform::RegistryResult::Ok);
    EXPECT_EQ(aText.size(), 16u);
    ASSERT_EQ(aBed.mStore.ReadString(kKey, "Warning", &aText), Platform::RegistryResult::Ok);
    EXPECT_EQ(aText, std::string("Unsupported video card: Some Card") + '\0') << "with its terminating zero";
    ASSERT_EQ(aBed.mStore.ReadString(kKey, "FailureReason", &aText), Platform::RegistryResult::Ok);
    // An empty reason is still written, as a lone terminating zero. It has to be there, since a
    // missing value makes the cache stale, as the next test shows for Warning.
    EXPECT_EQ(aText, std::string(1, '\0'));

    // The same card and requirements: the cache answers and nothing is drawn.
    const int32_t aDrawn = int32_t(aBed.mDevice.mPrimitives.size());
    D3DTester aSecond;
    aBed.Run(&aSecond);
    EXPECT_FALSE(aSecond.mResultsChanged);
    EXPECT_EQ(aSecond.mWarning, "Unsupported video card: Some Card");
    EXPECT_EQ(aSecond.mFailureReason, "");
    // The counters live in the device and keep growing across runs, so an unchanged primitive
    // count and the 5 reads of the first run together show that the second run drew nothing.
    EXPECT_EQ(int32_t(aBed.mDevice.mPrimitives.size()), aDrawn);
    EXPECT_EQ(aBed.mDevice.mReads, 5);
}

// Each change breaks one condition for reusing a verdict: the version, the requirement, the card's
// identity, the presence of every value, and the identity's length, here 8 bytes where 16 are
// written.
TEST(D3DTester, AStaleCacheIsTestedAgain)
{
    using Change = std::function<void(TestBed&, D3DTester&)>;
    struct Case {
        const char* mName;
        Change mChange;
    };
    const Case kCases[] = {
        {"another version", [](TestBed& b, D3DTester&) { b.mStore.WriteNumber(kKey, "Version", 1); }},
        {"more memory asked for", [](TestBed&, D3DTester& t) { t.mMinVidMemory = 8; }},
        {"another card", [](TestBed& b, D3DTester&) { b.mDevice.mInfo.mDescription = "NVIDIA Other Card"; }},
        {"a value missing", [](TestBed& b, D3DTester&) { b.mStore.DeleteValue(kKey, "Warning"); }},
        {"a short identity", [](TestBed& b, D3DTester&) { b.mStore.WriteBytes(kKey, "DisplayGUID", "12345678"); }},
    };
    for (const Case& c : kCases) {
        TestBed aBed;
        FeedGood(aBed.mDevice);
        D3DTester aFirst;
        aBed.Run(&aFirst);
        D3DTester aSecond;
        // The change comes between the two runs, so it meets a complete cache. It may alter the
        // stored values, the card or the new tester; a minimum of 8 set here survives Run and no
        // longer matches the stored 6.
        c.mChange(aBed, aSecond);
        // The second run draws again and needs its own five pictures. The device's read counter is
        // not reset, hence the 10 expected below.
        FeedGood(aBed.mDevice);
        aBed.Run(&aSecond);
        EXPECT_TRUE(aSecond.mResultsChanged) << c.mName;
        EXPECT_EQ(aBed.mDevice.mReads, 10) << c.mName << ": the drawing tests ran again";
    }
}

TEST(D3DTester, WhatIsNotWrittenOrNotReadFromTheCache)
{
    {
        // Too little memory: the verdict is not cached.
        TestBed aBed;
        aBed.mDevice.mInfo.mVideoMemoryBytes = 1;
        D3DTester aTester;
        // One byte on the card plus the 3 MB desktop gives 3 MB, far below 64. The card must
        // report something other than 0, because 0 means the memory is unknown and the check is
        // skipped.
        aTester.mMinVidMemory = 64;
        aBed.Run(&aTester);
        EXPECT_EQ(aTester.mFailureReason, "Not enough video memory.");
        // Passes when the key is absent and also when it exists without values; either way a later
        // run finds no verdict to reuse.
        EXPECT_FALSE(aBed.mStore.KeyExists(kKey) && !aBed.mStore.ValueNames(kKey).empty());
    }
    {
        // No key (the application has none): the cache is neither read nor written.
        TestBed aBed;
        FeedGood(aBed.mDevice);
        D3DTester aTester;
        aBed.Run(&aTester, "");
        // Searches the whole serialized store for the last part of the key name, so a value
        // written under some other parent key would be noticed too.
        EXPECT_EQ(aBed.mStore.Serialize().find("Test3D"), std::string::npos);
        EXPECT_TRUE(aTester.mResultsChanged);
    }
}

// Stored texts come from outside the program, so the reader limits them to 4095 characters and
// ends them at the first zero. "abc", a zero and "def" are seven stored characters that read back
// as "abc".
TEST(D3DTester, CachedTextsAreBounded)
{
    struct Case {
        std::string mStored;
        std::string mRead;
    };
    const Case kCases[] = {
        {std::string(10000, 'x'), std::string(4095, 'x')},
        {std::string("abc\0def", 7), "abc"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        TestBed aBed;
        FeedGood(aBed.mDevice);
        D3DTester aFirst;
        aBed.Run(&aFirst);
        // Only the text is replaced; version, requirements and identity still match. The cache is
        // therefore accepted, and the altered text itself comes back as the failure reason.
        aBed.mStore.WriteString(kKey, "FailureReason", c.mStored);
        D3DTester aSecond;
        aBed.Run(&aSecond);
        EXPECT_FALSE(aSecond.mResultsChanged);
        EXPECT_EQ(aSecond.mFailureReason, c.mRead);
    }
}

// The tester has no registry, key or card list here, so the missing device must be reported before
// any of them is needed. The message joins a fixed prefix to the display's own explanation.
TEST(D3DTester, WithoutA3DDeviceTheTestSaysWhy)
{
    Display3D aHeadless(nullptr);
    D3DTester aTester;
    aTester.TestD3D(&aHeadless);
    EXPECT_EQ(aTester.mFailureReason,
              "No 3D device: the headless display has no 3D device: everything is drawn in software");
}

// A recorded run keeps the verdict in the demo; its replay runs no test and takes the same texts,
// whatever card the replaying machine has.
TEST(D3DTester, AReplayTakesTheRecordedVerdict)
{
    QuibApp aRecorder;
    aRecorder.mRecordingDemo = true;
    {
        TestBed aBed;
        aBed.mDevice.mInfo.mDescription = "Recorded Card";
        FeedGood(aBed.mDevice);
        D3DTester aTester;
        // Through this pointer the tester learns that a demo is being recorded and where its two
        // texts must go. The other tests leave it unset and run without a demo.
        aTester.mApp = &aRecorder;
        aBed.Run(&aTester);
        EXPECT_EQ(aTester.mWarning, "Unsupported video card: Recorded Card");
    }
    aRecorder.mRecordingDemo = false;

    QuibApp aPlayer;
    aPlayer.mPlayingDemo = true;
    // The recorded bytes are copied into a second application, and the read position goes back to
    // the start so that the verdict is the first thing the player reads.
    std::vector<uint8_t> aBytes(aRecorder.mDemoBuffer.GetData(),
                                aRecorder.mDemoBuffer.GetData() + aRecorder.mDemoBuffer.GetByteSize());
    aPlayer.mDemoBuffer.SetData(aBytes);
    aPlayer.mDemoBuffer.ResetReadPosition();
    // This bed has an empty store and the default card, which by itself gives no warning. The
    // "Recorded Card" text expected below can therefore have come only from the demo.
    TestBed aBed;
    D3DTester aTester;
    aTester.mApp = &aPlayer;
    aBed.Run(&aTester);
    EXPECT_TRUE(aBed.mDevice.mCalls.empty()) << "no test during playback";
    EXPECT_EQ(aBed.mDevice.mReads, 0);
    EXPECT_EQ(aTester.mFailureReason, "");
    EXPECT_EQ(aTester.mWarning, "Unsupported video card: Recorded Card");
    EXPECT_EQ(aPlayer.mDemoError, "");
    aPlayer.mPlayingDemo = false;
}

// The rows show the precedence. A failure turns 3D off whatever else is set; without one,
// automatic mode turns it on if there is no warning; a fresh warning turns it off; in the
// remaining rows the present choice is returned. Automatic mode with an old warning, for example,
// leaves 3D off if it was off.
TEST(D3DTester, DecisionTable)
{
    struct Case {
        bool mAuto, mFailed, mWarned, mNew, mIs3D, mResult;
    };
    const Case kCases[] = {
        {true, false, false, true, false, true}, // automatic and clean: on
        {true, false, false, false, false, true},
        {true, true, false, false, true, false}, // a failure: always off
        {false, true, false, false, true, false},
        {false, false, true, true, true, false}, // a fresh warning: off
        {false, false, true, false, true, true}, // a cached warning keeps the player's choice
        {true, false, true, false, false, false},
        {false, false, false, true, false, false}, // no automatic 3D: the choice stays
        {false, false, false, false, true, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(DDInterface::Decide3D(c.mAuto, c.mFailed, c.mWarned, c.mNew, c.mIs3D), c.mResult)
            << c.mAuto << c.mFailed << c.mWarned << c.mNew << c.mIs3D;
}

// The error count and the uniform flag are independent. A block that is wrong in the same way
// everywhere gives 100 errors and is still uniform, while one pixel off by a single level gives no
// error and is not uniform. Distance is the sum of squared channel differences: 16, 16, 16 gives
// 768 and passes; 16, 16, 17 gives 801 and fails.
TEST(D3DTestImage, UniformityTable)
{
    struct Case {
        const char* mName;
        std::vector<uint32_t> mPicture;
        uint32_t mExpected;
        int32_t mErrors;
        bool mUniform;
    };
    const Case kCases[] = {
        {"exact", Block(0xFF7F007F), 0x7F007F, 0, true},
        {"red one lower", Block(0xFF7E007F), 0x7F007F, 0, true},
        {"distance 768 passes", Block(0xFF8F108F), 0x7F007F, 0, true},
        {"distance 801 fails", Block(0xFF8F1090), 0x7F007F, 100, true},
        {"close but mixed", With(Block(0xFF7F007F), 9, 9, 0xFF80007F), 0x7F007F, 0, false},
        {"one far", With(Block(0xFF7F007F), 0, 9, 0xFFFFFFFF), 0x7F007F, 1, false},
        {"far outside the block", With(Block(0xFF7F007F), 10, 10, 0xFFFFFFFF), 0x7F007F, 0, true},
    };
    for (const Case& c : kCases) {
        D3DTestImage anImage;
        anImage.Create(kSize, kSize);
        std::copy(c.mPicture.begin(), c.mPicture.end(), anImage.mBits);
        // Starts at -1 so that a count of 0 proves the method wrote it. The compared block is 10
        // by 10, columns and rows 0 to 9, so a pixel at (10, 10) is just outside.
        int32_t anErrors = -1;
        EXPECT_EQ(anImage.IsUniform(c.mExpected, &anErrors, 10, 10), c.mUniform) << c.mName;
        EXPECT_EQ(anErrors, c.mErrors) << c.mName;
    }
}

TEST(D3DTestImage, StripesAndTheirErrors)
{
    D3DTestImage anImage;
    anImage.Create(kSize, kSize);
    const std::vector<uint32_t> aStripes = Stripes();
    std::copy(aStripes.begin(), aStripes.end(), anImage.mBits);
    EXPECT_EQ(anImage.CountStripeErrors(62, 62, 0, 0), 0);
    // The last two arguments move the compared area. Starting at column 1, black is expected where
    // the picture is white and the reverse, so each of the 3844 pixels counts as an error.
    EXPECT_EQ(anImage.CountStripeErrors(62, 62, 1, 0), 62 * 62) << "one column off: all wrong";
    // Column 10 should be black, and 15 in each channel is a squared distance of 675, within
    // tolerance. Only the black pixel in odd column 11 adds an error, so the count is 1.
    anImage.mBits[10 * kSize + 10] = 0xFF0F0F0F; // close to black: still fine
    anImage.mBits[10 * kSize + 11] = 0xFF000000; // should be white
    EXPECT_EQ(anImage.CountStripeErrors(62, 62, 0, 0), 1);

    D3DTestImage aTexture;
    aTexture.Create(64, 64);
    aTexture.FillStripes();
    EXPECT_EQ(aTexture.mBits[0], 0xFF000000u);
    EXPECT_EQ(aTexture.mBits[1], 0xFFFFFFFFu);
    EXPECT_EQ(aTexture.mBits[64 * 63 + 63], 0xFFFFFFFFu);
    // Creating with a zero side must drop the earlier 64 by 64 pixels and leave a null pointer and
    // zero width, not an old buffer with new measures.
    aTexture.Create(0, 5);
    EXPECT_EQ(aTexture.mBits, nullptr);
    EXPECT_EQ(aTexture.mWidth, 0);
}

// Channels are found by the masks of the locked format and moved to the top of their byte, with
// the low bits left zero. A 5-bit 31 becomes 248 (0xF8) and a 6-bit 63 becomes 252 (0xFC). Alpha
// is set to 0xFF.
TEST(D3DTestImage, CopiesTargetPixelsThroughTheirMasks)
{
    D3DTestImage anImage;
    anImage.Create(2, 1);
    const uint16_t a565[2] = {0xF800, 0x07E0 | 0x001F};
    Platform::SurfaceLock aLock;
    aLock.mBits = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(a565));
    // The pitch is in bytes, not pixels: two 16-bit pixels make 4 here, and two 32-bit pixels make
    // 8 below.
    aLock.mPitch = 4;
    aLock.mWidth = 2;
    aLock.mHeight = 1;
    aLock.mFormat = Platform::PixelFormat::Rgb565();
    anImage.CopyFrom16(aLock);
    EXPECT_EQ(anImage.mBits[0], 0xFFF80000u);
    EXPECT_EQ(anImage.mBits[1], 0xFF00FCF8u);
    const uint32_t aBgr[2] = {0x00112233, 0x00FF0000}; // blue in the high byte
    aLock.mBits = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(aBgr));
    aLock.mPitch = 8;
    // With red in the low byte, 0x00112233 has red 0x33, green 0x22 and blue 0x11, giving
    // 0xFF332211. A copy that assumed the usual channel order would return red and blue exchanged.
    aLock.mFormat = Platform::PixelFormat{32, 0x000000FF, 0x0000FF00, 0x00FF0000};
    anImage.CopyFrom32(aLock);
    EXPECT_EQ(anImage.mBits[0], 0xFF332211u);
    EXPECT_EQ(anImage.mBits[1], 0xFF0000FFu);
}

// Without a list file the built-in names decide, and "ati" has to stand as a word of its own. With
// a file, each line is trimmed of spaces and line ends and looked for in the description. Blank
// lines must be dropped, since an empty entry would be found in any description.
TEST(KnownVideoCards, Table)
{
    struct Case {
        const char* mList; // null: no list file
        const char* mDescription;
        bool mKnown;
    };
    const Case kCases[] = {
        {nullptr, "NVIDIA GeForce GTX 1060/PCIe/SSE2", true},
        {nullptr, "AMD RADEON 9600", true},
        {nullptr, "ATI Rage 128", true},
        {nullptr, "Intel Corporation HD 620", false}, // "ati" only inside a word
        {nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {nullptr, "", false},
        {"llvmpipe\n  GeForce  \r\n\n", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"llvmpipe\n  GeForce  \r\n\n", "NVIDIA GeForce 8800", true},
        {"llvmpipe\n  GeForce  \r\n\n", "AMD Radeon RX 580", false}, // the list is the only authority
        {"", "NVIDIA GeForce 8800", false},
        {"   \n\t\n", "NVIDIA GeForce 8800", false},
    };
    for (const Case& c : kCases) {
        TestSupport::TempDir aDir;
        // Null and an empty text are different cases: null leaves the file out and the built-in
        // names apply, while an empty file still replaces them and so knows no card.
        if (c.mList != nullptr)
            TestSupport::WriteFileText(aDir.File("vhw.dat"), c.mList);
        EXPECT_EQ(IsKnownVideoCard(c.mDescription, aDir.File("vhw.dat")), c.mKnown)
            << (c.mList != nullptr ? "with list: " : "") << c.mDescription;
    }
}

// The figure is card memory plus the desktop's bytes, in whole megabytes rounded down. For 8 GB
// and 1920 * 1080 * 4 bytes (about 7.9 MB) that is 8192 + 7 = 8199. A negative side adds nothing,
// and a sum too large is held at INT32_MAX.
TEST(D3DTester, VideoMemoryCannotOverflow)
{
    struct Case {
        uint64_t mCard;
        int32_t mWidth, mHeight, mBits;
        int64_t mMegabytes;
    };
    // clang-format off
    const Case kCases[] = {
        {4u << 20, 1024, 768, 32, 7},
        {0, 1024, 768, 32, 3},
        {8ull << 30, 1920, 1080, 32, 8199},        // a card of 8 GB: no 32-bit wrap
        {16ull << 30, 640, 480, 16, 16384},
        {UINT64_MAX, 100, 100, 32, INT32_MAX},
        {64u << 20, -5, 768, 32, 64},
    };
    // clang-format on
    for (const Case& c : kCases)
        EXPECT_EQ(D3DTester::VideoMemoryMegabytes(c.mCard, c.mWidth, c.mHeight, c.mBits), c.mMegabytes)
            << c.mCard << " bytes";
}
