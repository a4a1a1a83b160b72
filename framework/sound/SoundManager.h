// The abstract sound-effect manager and playing sound, and the application's play helpers.
#pragma once

#include <string>

namespace Quib {

// A sound being played: a voice on a loaded sound with its own volume, pan, pitch and position.
// Volumes are factors 0..1; pans are -10000 (left) .. 10000 (right), base pan and pan added.
class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    // Stops and marks the instance released: its manager deletes it later.
    virtual void Release() = 0;
    virtual void SetBaseVolume(double theBaseVolume) = 0;
    virtual void SetBasePan(int theBasePan) = 0;
    // Shifts the playback frequency by theSteps semitones from the sound's own rate.
    virtual void AdjustPitch(double theSteps) = 0;
    virtual void SetVolume(double theVolume) = 0;
    virtual void SetPan(int thePan) = 0;
    // Plays from the start; an auto-release instance releases itself once it has stopped.
    virtual bool Play(bool theLooping, bool theAutoRelease) = 0;
    // Stops and rewinds; clears auto-release.
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};

// Loads sounds into ids 0..255 and hands out instances of them (at most 32 live at once). The
// manager owns its instances; a caller uses one only until it is released.
class SoundManager {
public:
    virtual ~SoundManager() = default;
    virtual bool IsInitialized() = 0;
    // theFileName carries no extension: the loaders add their own.
    virtual bool LoadSound(unsigned int theSfxId, const std::string& theFileName) = 0;
    virtual bool SetBaseVolume(unsigned int theSfxId, double theBaseVolume) = 0;
    virtual bool SetBasePan(unsigned int theSfxId, int theBasePan) = 0;
    virtual void SetSfxVolume(double theVolume) = 0;
    virtual SoundInstance* CreateInstance(unsigned int theSfxId) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseInstances() = 0;
    // The master volume 0..1: a gain of our own on the whole mix, never the system's volume.
    virtual double GetMixerVolume() = 0;
    virtual void SetMixerVolume(double theVolume) = 0;
    // Kept for the application's window changes; the mixer's format never depends on the window.
    virtual void SetCooperativeWindow(void* theWindow, bool theIsWindowed) = 0;
    // Stops every instance and keeps each one's auto-release as it was.
    virtual void StopAllInstances() = 0;
};

// What the application's PlaySample and PlaySamplePanned do: create an instance and play it once
// with auto-release (with the pan set in between for the panned form). False when no instance
// came back or it did not start.
bool PlaySampleOn(SoundManager* theManager, unsigned int theSfxId);
bool PlaySamplePannedOn(SoundManager* theManager, unsigned int theSfxId, int thePan);

// The name of a sound's cached WAV file: the folder part of theName (up to and including the last
// '\\' or '/'), "cached_", the rest of the name, ".wav". "sounds\\boom" -> "sounds\\cached_boom.wav".
std::string GetCachedSoundName(const std::string& theName);

} // namespace Quib
