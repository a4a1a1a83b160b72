// A sound device nobody hears that mixes all the same: the mix (effects and music) is pulled into
// a buffer as a sound card pulls it, so a benchmark pays what a player's machine pays for sound.
// Either the benchmark pulls one game update's worth after each update it steps (MixOneUpdate),
// or a thread of the device's own pulls a block at a time in real time, as the SDL2 device's
// callback does for a game that runs its own loop (StartPulling).
#pragma once

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/Audio.h"

namespace BenchSupport {

class MixingNullDevice : public Platform::AudioDevice {
public:
    static constexpr size_t kUpdateFrames = Platform::kMixRate / 100;
    // The block the SDL2 device asks for (about 12 ms).
    static constexpr size_t kCardBlockFrames = 512;

    MixingNullDevice() = default;
    ~MixingNullDevice() override { StopPulling(); }
    MixingNullDevice(const MixingNullDevice&) = delete;
    MixingNullDevice& operator=(const MixingNullDevice&) = delete;

    const char* Name() const override { return "null, mixing"; }
    Platform::AudioMixer& Mixer() override { return mMixer; }

    // One update's worth of the mix (10 ms), for a game stepped by hand.
    void MixOneUpdate() { Mix(mBuffer, kUpdateFrames); }

    // From now until StopPulling, a thread pulls theBlockFrames at a time, each when the sound
    // card would ask for it.
    void StartPulling(size_t theBlockFrames = kCardBlockFrames)
    {
        StopPulling();
        mPulling = true;
        mPullingCpuNs = 0;
        mThread = std::thread([this, theBlockFrames] {
            std::vector<int16_t> aBuffer(2 * theBlockFrames);
            const auto aBlock = std::chrono::nanoseconds(int64_t(theBlockFrames) * 1000000000 / Platform::kMixRate);
            auto aNext = std::chrono::steady_clock::now();
            while (mPulling) {
                Mix(aBuffer, theBlockFrames);
                timespec aTime{};
                ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &aTime);
                mPullingCpuNs = uint64_t(aTime.tv_sec) * 1000000000u + uint64_t(aTime.tv_nsec);
                aNext += aBlock;
                std::this_thread::sleep_until(aNext);
            }
        });
    }
    void StopPulling()
    {
        mPulling = false;
        if (mThread.joinable())
            mThread.join();
    }

    // Frames mixed so far, and of them those with a sample that is not silent.
    uint64_t FramesMixed() const { return mFramesMixed; }
    uint64_t SoundingFrames() const { return mSoundingFrames; }
    // The processor time the pulling thread has taken so far (its mixing and its waking).
    double PullingCpuSeconds() const { return double(mPullingCpuNs) / 1e9; }

private:
    void Mix(std::vector<int16_t>& theBuffer, size_t theFrames)
    {
        mMixer.Render(theBuffer.data(), theFrames);
        benchmark::DoNotOptimize(theBuffer.data());
        size_t aSounding = 0;
        for (size_t i = 0; i < theFrames; i++)
            aSounding += (theBuffer[2 * i] | theBuffer[2 * i + 1]) != 0;
        mFramesMixed += theFrames;
        mSoundingFrames += aSounding;
    }

    Platform::AudioMixer mMixer;
    std::vector<int16_t> mBuffer = std::vector<int16_t>(2 * kUpdateFrames);
    std::atomic<bool> mPulling{false};
    std::atomic<uint64_t> mFramesMixed{0};
    std::atomic<uint64_t> mSoundingFrames{0};
    std::atomic<uint64_t> mPullingCpuNs{0};
    std::thread mThread;
};

} // namespace BenchSupport
