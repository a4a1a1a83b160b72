// Runs an application on the framework headless, from a demo file or a scripted input, at full
// speed, and reports what happened: files and registry values it wrote (or would have written),
// sounds started, message boxes shown and frames at chosen update counts.
//
// Everything outside the program is the headless platform: a virtual clock (sleeping costs
// nothing), the headless window system with its scripted queue, the null audio device and
// captured message boxes. The same demo replayed at normal speed, fast-forwarded or drawn after
// every update must give the same observations: drawing never decides anything.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/QuibApp.h"
#include "platform/WindowMessages.h"
#include "platform/headless/HeadlessVideo.h"

namespace Quib {

enum class DemoSpeed {
    Normal,          // the fixed-step loop on the virtual clock, as a player would see it
    FastForward,     // playback's own fast-forward ('M') from the start
    DrawEveryUpdate, // normal speed, and a whole frame drawn after every update
};

struct DemoRunOptions {
    // The demo file to play back, or to record into when mRecord is set.
    std::string mDemoFile;
    bool mRecord = false;
    // Input for a recording: window messages at virtual clock times (clock readings).
    std::vector<std::pair<uint32_t, Platform::WindowMessage>> mScript;
    // Recording: shut down once this many updates ran (0: when the program ends by itself, for
    // example on a scripted close request). Playback ends where the recording ended.
    int32_t mStopAtUpdate = 0;
    DemoSpeed mSpeed = DemoSpeed::FastForward;
    // Frames are taken after these updates (whole screen drawn anew).
    std::vector<int32_t> mFrameUpdates;
    // Not empty: each frame taken is also written there as frame-<update>.png.
    std::string mFrameFolder;
    // The working folder during the run (empty: the current one); the registry file is there.
    std::string mWorkFolder;
    // A run that passes this many updates, or goes this long (real seconds) without one and
    // without a step of its loading thread, is stopped and reported.
    int32_t mMaxUpdates = 200000;
    int32_t mStuckSeconds = 20;
    // The virtual clock's first reading (the recorded random seed comes from it).
    uint32_t mClockStartMs = 0;
    // More command-line parameters for the program ("-name=value").
    std::vector<std::string> mExtraParams;
};

struct DemoObservations {
    struct FileWrite {
        int32_t mUpdate = 0;
        std::string mPath;
        std::vector<uint8_t> mData;
        bool mResult = false;
    };
    struct RegistryWrite {
        int32_t mUpdate = 0;
        std::string mName;
        uint32_t mType = 0;
        std::vector<uint8_t> mData;
        bool mResult = false;
    };
    struct Sound {
        int32_t mUpdate = 0; // the update count when it was seen started (by the end of that update)
        std::string mName;
        int32_t mPan = 0;
    };
    struct Box {
        std::string mCaption;
        std::string mText;
    };
    struct Frame {
        int32_t mUpdate = 0;
        Platform::PresentedFrame mFrame;
        std::string mDigest; // FNV-1a 64 of the pixels, hexadecimal
    };

    AppStatus mStatus = AppStatus::Ok; // what start-up or the run ended with
    int32_t mUpdateCount = 0;
    std::string mDemoError;     // playback out of step ("demo out of step at ...")
    std::string mProblem;       // the harness stopped the run (limit, stuck, no demo)
    bool mCommandsLeft = false; // playback ended with commands not replayed
    std::vector<FileWrite> mFilesWritten;
    std::vector<RegistryWrite> mRegistryWrites;
    std::vector<Sound> mSounds;
    std::vector<Box> mMessageBoxes;
    std::vector<Frame> mFrames;

    // One line per observation (file and frame contents as digests); equal runs give equal texts.
    std::string Describe() const;
};

using AppFactory = std::function<std::unique_ptr<QuibApp>()>;

// Runs one application made by theFactory (after installing the headless platform, so the
// application's constructor already sees it) and returns what it observed. The platform services
// in place before are put back afterwards.
DemoObservations RunDemo(const AppFactory& theFactory, const DemoRunOptions& theOptions);

// FNV-1a 64 of bytes, as 16 hexadecimal digits.
std::string DemoDigest(const void* theData, size_t theSize);

} // namespace Quib
