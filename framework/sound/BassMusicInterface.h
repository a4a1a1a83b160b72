// Music on the run-time music library "bass.dll": its entry-point table and the interface on it.
#pragma once

#include "framework/sound/LibraryMusicInterface.h"
#include "framework/sound/SharedLibraryHold.h"

#include "platform/MusicLibrary.h"

#include <atomic>
#include <cstdint>

namespace Platform {
class AudioDevice;
}

namespace Quib {

// The library's entry points, looked up by name when the table is built. A library that is
// missing, or lacks a required entry point, is reported in an error box captioned "Error"; the
// table then stays unusable (IsUsable false) and its users run silent instead of ending the
// program.
class BASS_INSTANCE : public MusicLibraryTable {
public:
    BASS_INSTANCE();

    bool IsUsable() const { return mModule != nullptr && mUsable; }

    bool mNewerForm = false; // BASS_SetConfig was found
    Platform::MusicEntry::InitOld mInitOld = nullptr;
    Platform::MusicEntry::InitNew mInitNew = nullptr;
    Platform::MusicEntry::NoArgs mFree = nullptr;
    Platform::MusicEntry::NoArgs mStop = nullptr;
    Platform::MusicEntry::NoArgs mStart = nullptr;
    Platform::MusicEntry::SetGlobalVolumes mSetGlobalVolumes = nullptr;
    Platform::MusicEntry::SetVolume mSetVolume = nullptr;
    Platform::MusicEntry::MusicSetAmplify mMusicSetAmplify = nullptr;
    Platform::MusicEntry::SetConfig mSetConfig = nullptr;
    Platform::MusicEntry::Channel mChannelStop = nullptr;
    Platform::MusicEntry::Channel mChannelPause = nullptr;
    Platform::MusicEntry::Channel mChannelResume = nullptr;
    Platform::MusicEntry::ChannelSetAttributes mChannelSetAttributes = nullptr;
    void* mChannelSetPosition = nullptr; // no lookup fills it: streams are not positioned
    Platform::MusicEntry::ChannelIsActive mChannelIsActive = nullptr;
    Platform::MusicEntry::MusicLoadOld mMusicLoadOld = nullptr;
    Platform::MusicEntry::MusicLoadNew mMusicLoadNew = nullptr;
    Platform::MusicEntry::MusicPlay mMusicPlay = nullptr;
    Platform::MusicEntry::MusicPlayEx mMusicPlayEx = nullptr;
    Platform::MusicEntry::StreamCreateFile mStreamCreateFile = nullptr;
    Platform::MusicEntry::StreamFree mStreamFree = nullptr;
    Platform::MusicEntry::StreamPlay mStreamPlay = nullptr;
};

// The shared table and its hold count. Acquire answers the table, or null (after the error box)
// when the library cannot be used; each non-null answer is given back with ReleaseBassLibrary.
extern BASS_INSTANCE* gBassInstance;
extern std::atomic<int32_t> gBassRefCount;
BASS_INSTANCE* AcquireBassLibrary();
void ReleaseBassLibrary();

struct BassSongRecord {
    uint32_t mHMusic = 0;  // module handle, 0 for a stream
    uint32_t mHStream = 0; // stream handle, 0 for a module
    double mVolume = 0.0;
    double mVolumeAdd = 0.0; // fade step per update, negative when fading out
    double mMaxVolume = 1.0;
    bool mStopOnFade = false; // stop the channel when a fade-out reaches 0
};

// Songs of ".wav", ".ogg" and ".mp3" files are streams, anything else a module.
class BassMusicInterface : public LibraryMusicInterface<BassSongRecord> {
public:
    // theDevice: where the library plays (null: the audio device in use).
    explicit BassMusicInterface(Platform::AudioDevice* theDevice = nullptr);
    ~BassMusicInterface() override;

    bool LoadMusic(int theSongId, const std::string& theFileName) override;
    void PlayMusic(int theSongId, int theOffset, bool theNoLoop) override;
    void FadeIn(int theSongId, int theOffset, double theSpeed, bool theNoLoop) override;
    // A song at volume 0 keeps the step it has (a fade-in that has not begun goes on); only
    // the stop flag is taken.
    void FadeOut(int theSongId, bool theStopSong, double theSpeed) override;
    void SetSongMaxVolume(int theSongId, double theMaxVolume) override;
    void SetVolume(double theVolume) override;
    void SetMusicAmplify(int theSongId, double theAmp) override;

    bool HasLibrary() const { return mBass != nullptr; }

    int32_t mMaxMusicVolume = 40;

protected:
    void ApplySongVolume(int theSongId, const BassSongRecord& theRecord) override;
    void StopSongRecord(int theSongId, const BassSongRecord& theRecord) override;
    void PauseSongRecord(int theSongId, const BassSongRecord& theRecord, bool thePaused) override;
    bool IsSongRecordPlaying(int theSongId, const BassSongRecord& theRecord) override;

private:
    static uint32_t ChannelOf(const BassSongRecord& theRecord);
    void StartSong(const BassSongRecord& theRecord, int theOffset, bool theNoLoop, bool theFadeIn);

    BASS_INSTANCE* mBass = nullptr;
};

} // namespace Quib
