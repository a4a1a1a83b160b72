// The sound-effect manager on our software mixer, and its playing sounds.
#pragma once

#include "framework/sound/SoundManager.h"

#include "platform/Audio.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Quib {

class DSoundManager;

class DSoundInstance : public SoundInstance {
public:
    // A voice duplicated from theSource (sharing its samples); a null source or a manager without
    // a device gives a silent instance whose Play answers false.
    DSoundInstance(DSoundManager* theManager, const std::shared_ptr<Platform::SoundBuffer>& theSource);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(double theBaseVolume) override;
    void SetBasePan(int theBasePan) override;
    void AdjustPitch(double theSteps) override;
    void SetVolume(double theVolume) override;
    void SetPan(int thePan) override;
    bool Play(bool theLooping, bool theAutoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    // The voice, for tests (null for a silent instance).
    Platform::SoundBuffer* GetBuffer() const { return mBuffer.get(); }

    DSoundManager* mManager;
    std::shared_ptr<Platform::SoundBuffer> mSource;
    std::shared_ptr<Platform::SoundBuffer> mBuffer;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int32_t mBasePan = 0;
    double mBaseVolume = 1.0;
    int32_t mPan = 0;
    double mVolume = 1.0;
    uint32_t mDefaultFrequency = 44100;

    // Sets the voice's attenuation from the manager's effect volume, mVolume and mBaseVolume.
    void ApplyVolume();
};

class DSoundManager : public SoundManager {
public:
    static constexpr unsigned int kMaxSounds = 256;
    static constexpr int kMaxInstances = 32;

    // theDevice null: a silent manager (LoadSound answers true, instances play nothing). The
    // device must outlive the manager. theUseFMod asks for MP3 decoding, which this build lacks:
    // it reports the missing library once and goes on without MP3.
    DSoundManager(Platform::AudioDevice* theDevice, bool theUseFMod);
    ~DSoundManager() override;
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    bool IsInitialized() override;
    bool LoadSound(unsigned int theSfxId, const std::string& theFileName) override;
    bool SetBaseVolume(unsigned int theSfxId, double theBaseVolume) override;
    bool SetBasePan(unsigned int theSfxId, int theBasePan) override;
    void SetSfxVolume(double theVolume) override;
    SoundInstance* CreateInstance(unsigned int theSfxId) override;
    void ReleaseSounds() override;
    void ReleaseInstances() override;
    double GetMixerVolume() override;
    void SetMixerVolume(double theVolume) override;
    void SetCooperativeWindow(void* theWindow, bool theIsWindowed) override;
    void StopAllInstances() override;

    // The loaders. Each decodes into a scratch sound and installs it in the id's slot only when
    // the whole file was good, so a failed load never leaves a half-filled sound behind.
    // theSourceBase, when not empty, is the sound's name without extension: a cache whose "dep "
    // chunk names anything but theSourceBase + ".ogg", ".au" or ".mp3" is refused.
    bool LoadWavFile(unsigned int theSfxId, const std::string& theFileName, const std::string& theSourceBase = "");
    bool LoadOggFile(unsigned int theSfxId, const std::string& theFileName);
    bool LoadAuFile(unsigned int theSfxId, const std::string& theFileName);
    bool LoadWithFMod(unsigned int theSfxId, const std::string& theFileName); // MP3: always false here
    // Writes the id's sound to theCacheName whole (temporary file, then rename) with a "dep "
    // chunk naming theSourceName and its write time. False when it cannot be written.
    bool WriteCachedWav(unsigned int theSfxId, const std::string& theCacheName, const std::string& theSourceName);

    int FindFreeInstanceSlot();
    void DeleteReleasedInstances();

    // The attenuation in hundredths of a decibel of a volume factor: (log10(9v + 1) - 1) x 2333,
    // truncated; below -2000 it is -10000 (silence).
    static int32_t VolumeToAttenuation(double theVolume);
    // The playback frequency of theBase moved by theSteps semitones, clamped to 100..100000 Hz.
    static uint32_t PitchedFrequency(uint32_t theBase, double theSteps);

    // The loaded sound of an id (null when none), for tests.
    std::shared_ptr<Platform::SoundBuffer> GetSourceSound(unsigned int theSfxId);

    // Slots shared with the loading thread (mSourceSounds, mSourceDataSizes) are guarded by mLock;
    // everything else belongs to the main thread.
    std::shared_ptr<Platform::SoundBuffer> mSourceSounds[kMaxSounds];
    uint32_t mSourceDataSizes[kMaxSounds] = {};
    double mBaseVolumes[kMaxSounds];
    int32_t mBasePans[kMaxSounds] = {};
    DSoundInstance* mPlayingSounds[kMaxInstances] = {};
    double mSfxVolume = 1.0;
    uint32_t mLastSweepTick = 0;
    Platform::AudioDevice* mDevice;
    bool mUseFMod;

private:
    bool InstallSound(unsigned int theSfxId, Platform::PcmData&& theSound, const std::string& theName);

    std::mutex mLock;
};

} // namespace Quib
