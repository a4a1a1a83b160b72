// The null audio device: the program-wide default when no sound device is installed, and the
// tests' evidence of what was played.
#pragma once

#include "platform/Audio.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// Plays nowhere and leaves evidence: every voice that starts is logged with its volume, pan,
// frequency and loop flag. Render pulls the mix by hand, for tests of the arithmetic.
class NullAudioDevice : public AudioDevice {
public:
    struct Started {
        std::string mName; // the sound's PcmData::mName
        int32_t mVolume;
        int32_t mPan;
        uint32_t mFrequency;
        bool mLooping;
    };

    NullAudioDevice();
    const char* Name() const override { return "null"; }
    AudioMixer& Mixer() override { return mMixer; }

    std::vector<Started> StartedSounds() const;
    void ClearLog();
    void Render(int16_t* theOut, size_t theFrames) { mMixer.Render(theOut, theFrames); }
    // Time passing for a device nobody hears: voices and music move on as Render moves them.
    void Advance(size_t theFrames) { mMixer.Advance(theFrames); }

private:
    static void OnStart(void* theContext, const SoundBuffer& theBuffer, bool theLooping);

    AudioMixer mMixer;
    mutable std::mutex mLogLock;
    std::vector<Started> mLog;
};

} // namespace Platform
