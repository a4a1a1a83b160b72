// The music library: a stand-in for the run-time music library the framework loads by name.
//
// The framework opens a library by its file name and looks its entry points up by name, as it
// would with a library loaded at run time. We link our own implementation: "bass.dll" opens and
// answers the entry points below, played on the mixer of the audio device. Streams are WAV or Ogg
// Vorbis files decoded as they play; tracker modules never load (handle 0) and MP3 files neither.
// A test can make the library or single entry points go missing, and can choose the older form of
// the library (four-argument init, five-argument module load, global volumes instead of config).
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

class AudioDevice;

// The library's entry points. Handles are nonzero; 0 means failure. BOOL results are 1 or 0.
namespace MusicEntry {
using InitOld = int (*)(int theDevice, uint32_t theFrequency, uint32_t theFlags, void* theWindow);
using InitNew = int (*)(int theDevice, uint32_t theFrequency, uint32_t theFlags, void* theWindow, void* theClsid);
using NoArgs = int (*)();
using SetGlobalVolumes = int (*)(int theMusic, int theSample, int theStream); // each 0..100
using SetVolume = int (*)(int theVolume);                                     // 0..100
using MusicSetAmplify = int (*)(uint32_t theHandle, int theAmp);
using SetConfig = int (*)(uint32_t theOption, uint32_t theValue);
using Channel = int (*)(uint32_t theChannel);
// theFrequency -1, theVolume -1 and thePan -101 leave that attribute as it is; volume 0..100.
using ChannelSetAttributes = int (*)(uint32_t theChannel, int theFrequency, int theVolume, int thePan);
using ChannelIsActive = int (*)(uint32_t theChannel); // 0 stopped, 1 playing, 3 paused
using MusicLoadOld = uint32_t (*)(int theMemory, const char* theFile, uint32_t theOffset, uint32_t theLength,
                                  uint32_t theFlags);
using MusicLoadNew = uint32_t (*)(int theMemory, const char* theFile, uint32_t theOffset, uint32_t theLength,
                                  uint32_t theFlags, uint32_t theFrequency);
using MusicPlay = int (*)(uint32_t theHandle);
using MusicPlayEx = int (*)(uint32_t theHandle, uint32_t theOffset, int theFlags, int theReset);
using StreamCreateFile = uint32_t (*)(int theMemory, const char* theFile, uint32_t theOffset, uint32_t theLength,
                                      uint32_t theFlags);
using StreamFree = void (*)(uint32_t theHandle);
// theFlush: start from the beginning; theFlags 4: loop.
using StreamPlay = int (*)(uint32_t theHandle, int theFlush, uint32_t theFlags);
} // namespace MusicEntry

constexpr uint32_t kMusicFlagLoop = 4;
constexpr uint32_t kMusicConfigBuffer = 0;
constexpr uint32_t kMusicConfigGlobalMusicVolume = 6; // 0..100, scales every music channel

// Opens a library by file name ("bass.dll"; the name's case does not matter). nullptr when there is
// no such library (any other name) or a test made it go missing.
void* OpenMusicLibrary(const std::string& theName);
void CloseMusicLibrary(void* theLibrary);
// An entry point by name, nullptr when the library has none of that name.
void* FindMusicEntry(void* theLibrary, const std::string& theName);

// Test controls. Forms: newer (BASS_SetConfig, five-argument BASS_Init, six-argument
// BASS_MusicLoad, BASS_SetVolume) or older (no BASS_SetConfig, four- and five-argument forms,
// BASS_SetGlobalVolumes). ResetMusicLibraryForTests brings back the newer form with everything
// present.
void SetMusicLibraryMissing(const std::string& theName, bool theMissing);
void HideMusicEntry(const std::string& theName, bool theHidden);
void SetMusicLibraryOlderForm(bool theOlder);
void ResetMusicLibraryForTests();

// What the library holds now, for tests: its device, open channels and global volume.
struct MusicLibraryState {
    bool mInitialized = false;
    bool mStarted = false;
    AudioDevice* mDevice = nullptr;
    int mChannels = 0;
    int mGlobalMusicVolume = 100;  // 0..100
    int mGlobalStreamVolume = 100; // 0..100 (older form)
};
MusicLibraryState GetMusicLibraryState();

// A channel's volume (0..100) as last set, and how many frames it has played; -1 / 0 when there
// is no such channel.
int GetMusicChannelVolume(uint32_t theChannel);
uint64_t GetMusicChannelFramesPlayed(uint32_t theChannel);

} // namespace Platform
