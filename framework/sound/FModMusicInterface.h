// Music on the run-time library "fmod.dll": its entry-point table and the interface on it.
//
// No such library ships with this program: acquiring the table reports "Can't find fmod.dll." and
// the interface stays silent. The table is filled by name lookups when a library is there, and a
// test may install its own table in gFModInstance before the first acquire.
#pragma once

#include "framework/sound/LibraryMusicInterface.h"
#include "framework/sound/SharedLibraryHold.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Quib {

using FSoundSample = void*;
using FMusicModule = void*;

// The library's entry points in table order; the decorated names they are looked up by are in
// FModEntryNames.
class FMOD_INSTANCE : public MusicLibraryTable {
public:
    // Opens "fmod.dll" and looks every entry up; a missing one is reported in an error box
    // ("\"_FSOUND_Init@12\" function not found in fmod.dll") and leaves the table unusable.
    FMOD_INSTANCE();
    // A table the caller fills by hand (tests).
    explicit FMOD_INSTANCE(bool theFilledByCaller);

    bool IsUsable() const { return mUsable; }

    int (*FSOUND_SetBufferSize)(int theMilliseconds) = nullptr;
    int (*FSOUND_SetHWND)(void* theWindow) = nullptr;
    int (*FSOUND_Init)(int theMixRate, int theMaxChannels, unsigned int theFlags) = nullptr;
    void (*FSOUND_Close)() = nullptr;
    FSoundSample (*FSOUND_Sample_Load)(int theIndex, const char* theName, unsigned int theMode,
                                       int theOffset) = nullptr;
    FSoundSample (*FSOUND_Sample_Alloc)(int theIndex, int theLength, unsigned int theMode, int theFrequency,
                                        int theVolume, int thePan, int thePriority) = nullptr;
    void (*FSOUND_Sample_Free)(FSoundSample theSample) = nullptr;
    int (*FSOUND_Sample_Lock)(FSoundSample theSample, int theOffset, int theLength, void** thePtr1, void** thePtr2,
                              unsigned int* theLen1, unsigned int* theLen2) = nullptr;
    int (*FSOUND_Sample_Unlock)(FSoundSample theSample, void* thePtr1, void* thePtr2, unsigned int theLen1,
                                unsigned int theLen2) = nullptr;
    int (*FSOUND_Sample_SetLoopPoints)(FSoundSample theSample, int theStart, int theEnd) = nullptr;
    unsigned int (*FSOUND_Sample_GetLength)(FSoundSample theSample) = nullptr;
    int (*FSOUND_Sample_GetDefaults)(FSoundSample theSample, int* theFrequency, int* theVolume, int* thePan,
                                     int* thePriority) = nullptr;
    unsigned int (*FSOUND_Sample_GetMode)(FSoundSample theSample) = nullptr;
    int (*FSOUND_PlaySound)(int theChannel, FSoundSample theSample) = nullptr;
    int (*FSOUND_StopSound)(int theChannel) = nullptr;
    int (*FSOUND_SetVolume)(int theChannel, int theVolume) = nullptr;
    int (*FSOUND_SetPaused)(int theChannel, int thePaused) = nullptr;
    int (*FSOUND_SetLoopMode)(int theChannel, unsigned int theMode) = nullptr;
    int (*FSOUND_IsPlaying)(int theChannel) = nullptr;
    void* (*FSOUND_Stream_OpenFile)(const char* theName, unsigned int theMode, int theLength) = nullptr;
    int (*FSOUND_Stream_Close)(void* theStream) = nullptr;
    int (*FSOUND_Stream_Play)(int theChannel, void* theStream) = nullptr;
    FMusicModule (*FMUSIC_LoadSong)(const char* theName) = nullptr;
    int (*FMUSIC_PlaySong)(FMusicModule theModule) = nullptr;
    int (*FMUSIC_StopSong)(FMusicModule theModule) = nullptr;
    int (*FMUSIC_SetLooping)(FMusicModule theModule, int theLooping) = nullptr;
    int (*FMUSIC_SetOrder)(FMusicModule theModule, int theOrder) = nullptr;
    int (*FMUSIC_SetPaused)(FMusicModule theModule, int thePaused) = nullptr;
    int (*FMUSIC_SetMasterVolume)(FMusicModule theModule, int theVolume) = nullptr;
    int (*FMUSIC_IsPlaying)(FMusicModule theModule) = nullptr;
};

extern FMOD_INSTANCE* gFModInstance;
extern std::atomic<int32_t> gFModRefCount;
// The shared table, or null (after the error box) when the library cannot be used. Every non-null
// answer is given back with ReleaseFModLibrary.
FMOD_INSTANCE* AcquireFModLibrary();
void ReleaseFModLibrary();

struct FModSongRecord {
    FSoundSample mSample = nullptr;
    FMusicModule mModule = nullptr;
    double mVolume = 0.0;
    double mVolumeAdd = 0.0;
    double mMaxVolume = 1.0;
    bool mStopOnFade = false;
    bool mLoop = false; // a sample song loops
};

// Module songs play through FMUSIC, sample songs on the fmod channel numbered like the song. A
// song's maximum volume and amplification are not used on this library.
class FModMusicInterface : public LibraryMusicInterface<FModSongRecord> {
public:
    explicit FModMusicInterface(void* theWindow = nullptr);
    ~FModMusicInterface() override;

    bool LoadMusic(int theSongId, const std::string& theFileName) override;
    void PlayMusic(int theSongId, int theOffset, bool theNoLoop) override;
    void FadeIn(int theSongId, int theOffset, double theSpeed, bool theNoLoop) override;
    // Scales every song's volume.
    void SetVolume(double theVolume) override;

    // Two pieces joined into one sample that loops over the second piece. False when either does
    // not load, their rates or modes differ, or the joined sample cannot be made.
    virtual bool LoadJoinedSample(int theSongId, const std::string& theFirstFile, const std::string& theSecondFile,
                                  bool theLoop);
    virtual bool LoadSampleMusic(int theSongId, const std::string& theFileName, bool theLoop);

    // The sample of theFileName (no extension): its cached WAV when that loads, else the Ogg file,
    // whose samples are then written to the cache (whole, through a temporary file).
    FSoundSample LoadCachedSample(const std::string& theFileName);

    bool HasLibrary() const { return mFMod != nullptr; }

    double mMasterVolume = 1.0;
    int32_t mMaxModuleVolume = 100;
    int32_t mMaxSampleVolume = 100;

protected:
    void ApplySongVolume(int theSongId, const FModSongRecord& theRecord) override;
    void StopSongRecord(int theSongId, const FModSongRecord& theRecord) override;
    void PauseSongRecord(int theSongId, const FModSongRecord& theRecord, bool thePaused) override;
    bool IsSongRecordPlaying(int theSongId, const FModSongRecord& theRecord) override;

private:
    FMOD_INSTANCE* mFMod = nullptr;
};

} // namespace Quib
