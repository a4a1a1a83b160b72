// A 3D device for tests: it remembers every state change and primitive, keeps textures' bytes and
// palettes in memory, answers reads of its target from a queue of prepared pictures, and fails the
// calls it is told to. A display on the headless platform hands it out as its 3D device.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/Device3D.h"
#include "platform/headless/HeadlessVideo.h"

namespace DisplayTest {

// Stands in for a graphics card by recording what it is asked to do and drawing nothing. Most
// calls first look up their name in mFailures and, if it is there, return that answer before
// changing anything. Otherwise they update the public fields, which a test reads afterwards.
// Textures and palettes live in maps under handles counted from 1, so 0 can mean "none", and they
// are lost when a target is opened or closed.
class FakeDevice3D : public Platform::Device3D {
public:
    struct Texture {
        int32_t mWidth = 0;
        int32_t mHeight = 0;
        Platform::TextureLayout mLayout;
        // Holds mPitch * mHeight bytes, the padding at the end of each row included.
        std::vector<uint8_t> mBytes;
        int32_t mPitch = 0;
        Platform::PaletteHandle mPalette = 0;
        bool mLocked = false;
        int32_t mUploads = 0; // unlocks
    };
    // One draw together with the texture, blend and filter in force at that moment, so later state
    // changes do not alter what was recorded. The vertices are copied, as the caller's array need
    // not outlive the call.
    struct Primitive {
        Platform::Primitive3D mKind;
        std::vector<Platform::Vertex3D> mVertices;
        Platform::TextureHandle mTexture;
        Platform::Blend3D mBlend;
        bool mLinear;
    };

    Platform::Device3DInfo mInfo;
    // Not every method writes here: opening and closing the target, texture and palette handling
    // and ReadTarget leave no entry.
    std::vector<std::string> mCalls; // the state changes and draws, by name
    std::vector<Primitive> mPrimitives;
    std::map<Platform::TextureHandle, Texture> mTextures;
    std::map<Platform::PaletteHandle, std::vector<uint32_t>> mPalettes;
    // An entry stays in force until the test removes it. The keys match the names in mCalls for
    // most calls, but SetTexture fails under "SetTexture" even for handle 0, and SetFilter under
    // "SetFilter" for both modes.
    std::map<std::string, Platform::SurfaceResult> mFailures; // call name -> its answer, every time
    // Each picture is laid out as the whole target, row after row, even when a smaller rectangle
    // is read.
    std::deque<std::vector<uint32_t>> mReadBacks;             // what ReadTarget hands out, in turn (then black)
    int32_t mTargetWidth = 0;
    int32_t mTargetHeight = 0;
    bool mHasTarget = false;
    bool mInScene = false;
    // Raised by a test to play a lost device; a successful OpenTarget clears it.
    bool mLost = false;
    // Releasing textures or reopening the target does not lower this count.
    int32_t mTexturesCreated = 0;
    int32_t mReads = 0;
    Platform::TextureHandle mTexture = 0;
    // Unlike mTexture, the blend and the filter keep their values when the target is opened or
    // closed.
    Platform::Blend3D mBlend = Platform::Blend3D::Normal;
    bool mLinear = false;

    // Describes a hardware card with 256 MB (256 << 20 bytes) that takes only 32-bit textures. A
    // test can change mInfo before the device is used, to play another card.
    FakeDevice3D()
    {
        mInfo.mRenderer = "fake";
        mInfo.mDescription = "NVIDIA Test Card (fake)";
        mInfo.mHardware = true;
        mInfo.mVideoMemoryBytes = 256ull << 20;
        mInfo.mMaxTextureWidth = mInfo.mMaxTextureHeight = 4096;
        mInfo.mTextureLayouts = {Platform::TextureLayout::Argb8888()};
    }

    int32_t Count(const std::string& theCall) const
    {
        int32_t n = 0;
        // Names must match in full: Count("SetTexture") leaves out "SetTexture 0", and
        // Count("SetBlend") finds nothing because each blend is logged with its mode.
        for (const std::string& aCall : mCalls)
            n += aCall == theCall;
        return n;
    }

    Platform::Device3DInfo Info() override { return mInfo; }

    Platform::SurfaceResult OpenTarget(int32_t theWidth, int32_t theHeight) override
    {
        // The scripted failure comes before DropAll, so a refused reopening leaves the old target,
        // its textures and the lost flag as they were. After a success, handles from before are no
        // longer valid.
        if (Platform::SurfaceResult r = ScriptedAnswer("OpenTarget"); r != Platform::SurfaceResult::Ok)
            return r;
        DropAll();
        mLost = false;
        mHasTarget = true;
        mTargetWidth = theWidth;
        mTargetHeight = theHeight;
        return Platform::SurfaceResult::Ok;
    }
    void CloseTarget() override
    {
        DropAll();
        mHasTarget = false;
        mInScene = false;
    }
    bool HasTarget() const override { return mHasTarget; }
    bool IsLost() const override { return mLost; }

    Platform::SurfaceResult BeginScene() override
    {
        // Logged before the answer is looked up, so a failed attempt is counted too, but it does
        // not open a scene.
        mCalls.push_back("BeginScene");
        if (Platform::SurfaceResult r = ScriptedAnswer("BeginScene"); r != Platform::SurfaceResult::Ok)
            return r;
        mInScene = true;
        return Platform::SurfaceResult::Ok;
    }
    // Cannot be made to fail: mFailures is not consulted here.
    Platform::SurfaceResult EndScene() override
    {
        mCalls.push_back("EndScene");
        mInScene = false;
        return Platform::SurfaceResult::Ok;
    }
    bool InScene() const override { return mInScene; }
    // The colour is not kept, so a test can tell that a clear happened but not with what.
    Platform::SurfaceResult Clear(uint32_t) override
    {
        mCalls.push_back("Clear");
        return ScriptedAnswer("Clear");
    }

    Platform::SurfaceResult CreateTexture(int32_t theWidth, int32_t theHeight, const Platform::TextureLayout& theLayout,
                                          Platform::TextureHandle* theTexture) override
    {
        *theTexture = 0;
        if (Platform::SurfaceResult r = ScriptedAnswer("CreateTexture"); r != Platform::SurfaceResult::Ok)
            return r;
        Texture aTexture;
        aTexture.mWidth = theWidth;
        aTexture.mHeight = theHeight;
        aTexture.mLayout = theLayout;
        // The four extra bytes catch code that takes the pitch for the width: a 32-bit row of 8
        // pixels is 32 bytes, but the next row starts at byte 36.
        aTexture.mPitch = theWidth * (theLayout.mBitsPerPixel / 8) + 4; // padded, as real ones may be
        // Filled with a value other than zero, so bytes that were never uploaded can be told from
        // uploaded zeros.
        aTexture.mBytes.assign(size_t(aTexture.mPitch) * theHeight, 0xCD);
        *theTexture = mNextTexture++;
        mTextures[*theTexture] = aTexture;
        ++mTexturesCreated;
        return Platform::SurfaceResult::Ok;
    }
    Platform::SurfaceResult LockTexture(Platform::TextureHandle theTexture, Platform::SurfaceLock* theLock) override
    {
        if (Platform::SurfaceResult r = ScriptedAnswer("LockTexture"); r != Platform::SurfaceResult::Ok)
            return r;
        auto anIt = mTextures.find(theTexture);
        if (anIt == mTextures.end())
            return Platform::SurfaceResult::InvalidParams;
        anIt->second.mLocked = true;
        *theLock = Platform::SurfaceLock();
        // The pointer leads straight into the stored bytes. It stays good while other textures
        // come and go, since std::map does not move its elements, and ends with the release of
        // this texture or with DropAll.
        theLock->mBits = anIt->second.mBytes.data();
        theLock->mPitch = anIt->second.mPitch;
        theLock->mWidth = anIt->second.mWidth;
        theLock->mHeight = anIt->second.mHeight;
        return Platform::SurfaceResult::Ok;
    }
    Platform::SurfaceResult UnlockTexture(Platform::TextureHandle theTexture) override
    {
        auto anIt = mTextures.find(theTexture);
        if (anIt == mTextures.end())
            return Platform::SurfaceResult::InvalidParams;
        anIt->second.mLocked = false;
        // Counted even when a failure is scripted, because the answer is looked up last. Whether
        // the texture was locked at all is not checked.
        ++anIt->second.mUploads;
        return ScriptedAnswer("UnlockTexture");
    }
    // The current mTexture is not reset, so it can still hold the released handle.
    void ReleaseTexture(Platform::TextureHandle theTexture) override { mTextures.erase(theTexture); }

    Platform::SurfaceResult CreatePalette(const uint32_t* theEntries, Platform::PaletteHandle* thePalette) override
    {
        *thePalette = 0;
        if (Platform::SurfaceResult r = ScriptedAnswer("CreatePalette"); r != Platform::SurfaceResult::Ok)
            return r;
        *thePalette = mNextPalette++;
        // Copies exactly 256 entries, so the caller's array must hold at least that many.
        mPalettes[*thePalette] = std::vector<uint32_t>(theEntries, theEntries + 256);
        return Platform::SurfaceResult::Ok;
    }
    Platform::SurfaceResult SetTexturePalette(Platform::TextureHandle theTexture,
                                              Platform::PaletteHandle thePalette) override
    {
        auto anIt = mTextures.find(theTexture);
        // Both handles must be known. As 0 is never handed out, a palette cannot be taken off a
        // texture by passing 0.
        if (anIt == mTextures.end() || mPalettes.count(thePalette) == 0)
            return Platform::SurfaceResult::InvalidParams;
        anIt->second.mPalette = thePalette;
        return Platform::SurfaceResult::Ok;
    }
    void ReleasePalette(Platform::PaletteHandle thePalette) override { mPalettes.erase(thePalette); }

    Platform::SurfaceResult SetTexture(Platform::TextureHandle theTexture) override
    {
        mCalls.push_back(theTexture == 0 ? "SetTexture 0" : "SetTexture");
        // On failure the texture bound before stays bound. The handle is not checked against
        // mTextures.
        if (Platform::SurfaceResult r = ScriptedAnswer("SetTexture"); r != Platform::SurfaceResult::Ok)
            return r;
        mTexture = theTexture;
        return Platform::SurfaceResult::Ok;
    }
    Platform::SurfaceResult SetBlend(Platform::Blend3D theBlend) override
    {
        // Indexed by the enum's value, so the order must match Platform::Blend3D, and a new blend
        // mode needs a name here.
        static const char* const kNames[] = {"SetBlend Off", "SetBlend Normal", "SetBlend Additive", "SetBlend AddOne"};
        mCalls.push_back(kNames[int(theBlend)]);
        if (Platform::SurfaceResult r = ScriptedAnswer(kNames[int(theBlend)]); r != Platform::SurfaceResult::Ok)
            return r;
        mBlend = theBlend;
        return Platform::SurfaceResult::Ok;
    }
    Platform::SurfaceResult SetFilter(bool theLinear) override
    {
        mCalls.push_back(theLinear ? "SetFilter Linear" : "SetFilter Point");
        // Set before the answer is looked up, so the filter changes even when the call reports
        // failure; SetBlend keeps the old mode in that case.
        mLinear = theLinear;
        return ScriptedAnswer("SetFilter");
    }
    Platform::SurfaceResult DrawPrimitive(Platform::Primitive3D thePrimitive, const Platform::Vertex3D* theVertices,
                                          int32_t theCount) override
    {
        mCalls.push_back("DrawPrimitive");
        if (Platform::SurfaceResult r = ScriptedAnswer("DrawPrimitive"); r != Platform::SurfaceResult::Ok)
            return r;
        mPrimitives.push_back(Primitive{thePrimitive,
                                        std::vector<Platform::Vertex3D>(theVertices, theVertices + theCount), mTexture,
                                        mBlend, mLinear});
        return Platform::SurfaceResult::Ok;
    }
    Platform::SurfaceResult ReadTarget(const Platform::PixelRect& theRect, uint32_t* theArgb, int32_t thePitch) override
    {
        ++mReads;
        // A scripted failure counts as a read but does not use up a picture.
        if (Platform::SurfaceResult r = ScriptedAnswer("ReadTarget"); r != Platform::SurfaceResult::Ok)
            return r;
        std::vector<uint32_t> aPicture;
        if (!mReadBacks.empty()) {
            aPicture = mReadBacks.front();
            mReadBacks.pop_front();
        }
        for (int32_t y = 0; y < theRect.Height(); ++y)
            for (int32_t x = 0; x < theRect.Width(); ++x) {
                // The rectangle is an offset into the full target. With a target 64 wide, the
                // first pixel of a rectangle at left 2, top 1 is index 1 * 64 + 2 = 66. Indexes
                // past the picture's end, or with no picture queued, read as opaque black.
                const size_t anIndex = size_t(theRect.mTop + y) * size_t(mTargetWidth) + size_t(theRect.mLeft + x);
                // The pitch is in bytes, so the row is found through a byte pointer before x
                // counts in pixels.
                reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(theArgb) + size_t(y) * thePitch)[x] =
                    anIndex < aPicture.size() ? aPicture[anIndex] : 0xFF000000;
            }
        return Platform::SurfaceResult::Ok;
    }

private:
    Platform::SurfaceResult ScriptedAnswer(const std::string& theCall) const
    {
        auto anIt = mFailures.find(theCall);
        return anIt != mFailures.end() ? anIt->second : Platform::SurfaceResult::Ok;
    }
    // Plays the loss of everything the card held. The log, the counters and the next handle
    // numbers are kept.
    void DropAll()
    {
        mTextures.clear();
        mPalettes.clear();
        mTexture = 0;
    }

    // Handles only count up and are not reused, so a stale one is not found in the map and cannot
    // reach a newer texture.
    Platform::TextureHandle mNextTexture = 1;
    Platform::PaletteHandle mNextPalette = 1;
};

// The headless display with a 3D device (or, with null, none).
class Display3D : public Platform::HeadlessDisplay {
public:
    // The device is only pointed to, so it must outlive the display.
    explicit Display3D(Platform::Device3D* theDevice) : mDevice(theDevice) { }
    Platform::Device3D* GetDevice3D(std::string* theReason) override
    {
        // Without a device the plain headless display answers and supplies its reason; with one,
        // theReason is left untouched.
        if (mDevice == nullptr)
            return Platform::HeadlessDisplay::GetDevice3D(theReason);
        return mDevice;
    }

private:
    Platform::Device3D* mDevice;
};

} // namespace DisplayTest
