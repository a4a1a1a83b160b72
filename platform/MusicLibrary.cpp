// Our music library behind the names of the run-time library the framework expects.
#include "platform/MusicLibrary.h"

#include "platform/Audio.h"
#include "platform/AudioFormats.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace Platform {

namespace {

// Hands out plain functions by name that drive streams on an audio device's mixer, from a table
// with a newer and an older form. A caller opens the library for a token, looks entries up with
// it, calls init, then creates streams and works on them by handle. One static Library holds the
// device, the handle map and the volumes, guarded by mLock. Playback calls for a single channel go
// through WithChannel, which turns an unknown handle into 0. The test switches act at opening and
// lookup, so pointers already fetched go on working.
struct Channel {
    std::shared_ptr<StreamChannel> mChannel;
    int mVolume = 100;
};

struct Library {
    std::mutex mLock;
    bool mInitialized = false;
    bool mStarted = false;
    AudioDevice* mDevice = nullptr;
    std::map<uint32_t, Channel> mChannels;
    uint32_t mNextHandle = 1;
    int mGlobalMusicVolume = 100;
    int mGlobalStreamVolume = 100;
    int mModuleVolume = 100;
    int mOutputVolume = 100;
    // Test controls.
    std::set<std::string> mMissingLibraries;
    std::set<std::string> mHiddenEntries;
    bool mOlderForm = false;

    // Both volumes are percentages and multiply: 50 and 50 give 0.5 * 0.5 = 0.25. Dividing by
    // 100.0 keeps the fraction that integer division would drop. Callers hold mLock; without a
    // device nothing happens, and InitOnce applies the values once there is one.
    void ApplyMusicGain()
    {
        if (mDevice != nullptr)
            mDevice->Mixer().SetMusicGain(mGlobalMusicVolume / 100.0 * (mGlobalStreamVolume / 100.0));
    }
};

Library& TheLibrary()
{
    static Library sLibrary;
    return sLibrary;
}

std::string Lower(const std::string& theText)
{
    std::string aResult = theText;
    for (char& aChar : aResult)
        aChar = static_cast<char>(std::tolower(static_cast<unsigned char>(aChar)));
    return aResult;
}

// Shared by both init forms. A second init swaps the device but leaves mChannels alone, so streams
// made earlier stay with the mixer that created them. Volumes set before init take effect here.
int InitOnce(AudioDevice* theDevice)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    aLib.mDevice = theDevice != nullptr ? theDevice : &GetAudioDevice();
    aLib.mInitialized = true;
    aLib.ApplyMusicGain();
    return 1;
}

// theWindow must be an AudioDevice pointer or null, which picks the default device; a real window
// handle must not be passed.
int InitOld(int, uint32_t, uint32_t, void* theWindow)
{
    return InitOnce(static_cast<AudioDevice*>(theWindow));
}

int InitNew(int, uint32_t, uint32_t, void* theWindow, void*)
{
    return InitOnce(static_cast<AudioDevice*>(theWindow));
}

// Forgets the open channels, so handles given out before find nothing afterwards. mDevice stays
// set, yet StreamCreateFile refuses until the next init because mInitialized is false.
int Free()
{
    Library& aLib = TheLibrary();
    std::map<uint32_t, Channel> aGone;
    {
        std::lock_guard<std::mutex> aLock(aLib.mLock);
        aGone.swap(aLib.mChannels);
        aLib.mInitialized = false;
        aLib.mStarted = false;
    }
    return 1; // aGone releases the channels outside the lock
}

int Start()
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    aLib.mStarted = aLib.mInitialized;
    return aLib.mStarted ? 1 : 0;
}

// Stops the channels but keeps them in the map, so their handles stay valid and StreamPlay can be
// called on them again; StreamFree or Free lets them go.
int Stop()
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    for (auto& anEntry : aLib.mChannels)
        anEntry.second.mChannel->Stop();
    aLib.mStarted = false;
    return 1;
}

int SetGlobalVolumes(int theMusic, int, int theStream)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    // Modules never load here: the module volume is kept, streams follow the stream volume.
    aLib.mModuleVolume = std::clamp(theMusic, 0, 100);
    aLib.mGlobalStreamVolume = std::clamp(theStream, 0, 100);
    aLib.ApplyMusicGain();
    return 1;
}

int SetVolume(int theVolume)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    aLib.mOutputVolume = std::clamp(theVolume, 0, 100); // kept only: the master gain is the sound manager's
    return 1;
}

int MusicSetAmplify(uint32_t, int)
{
    return 0; // no module is ever loaded
}

int SetConfig(uint32_t theOption, uint32_t theValue)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    if (theOption == kMusicConfigGlobalMusicVolume) {
        // The value is unsigned, so only an upper bound is needed; a caller's -1 arrives as
        // 4294967295 and becomes 100.
        aLib.mGlobalMusicVolume = static_cast<int>(std::min<uint32_t>(theValue, 100));
        aLib.ApplyMusicGain();
    }
    // Options other than the global music volume have no effect and still report success.
    return 1;
}

// Looks the handle up and runs theAction with mLock held throughout, so the channel cannot be
// erased meanwhile. theAction must not call anything that takes mLock, since a std::mutex may not
// be locked twice by one thread. The result is theAction's own, or 0 for an unknown handle.
template <class Action>
int WithChannel(uint32_t theHandle, Action theAction)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    auto anIt = aLib.mChannels.find(theHandle);
    if (anIt == aLib.mChannels.end())
        return 0;
    return theAction(anIt->second);
}

int ChannelStop(uint32_t theHandle)
{
    return WithChannel(theHandle, [](Channel& theChannel) {
        theChannel.mChannel->Stop();
        return 1;
    });
}

int ChannelPause(uint32_t theHandle)
{
    return WithChannel(theHandle, [](Channel& theChannel) {
        if (!theChannel.mChannel->IsPlaying())
            return 0;
        theChannel.mChannel->Pause();
        return 1;
    });
}

int ChannelResume(uint32_t theHandle)
{
    return WithChannel(theHandle, [](Channel& theChannel) { return theChannel.mChannel->Resume() ? 1 : 0; });
}

int ChannelSetAttributes(uint32_t theHandle, int, int theVolume, int)
{
    return WithChannel(theHandle, [theVolume](Channel& theChannel) {
        // -1 leaves the volume alone; other values are clamped, so -5 gives 0, 150 gives 100, and
        // 50 reaches the channel as 0.5.
        if (theVolume != -1) {
            theChannel.mVolume = std::clamp(theVolume, 0, 100);
            theChannel.mChannel->SetVolume(theChannel.mVolume / 100.0);
        }
        return 1;
    });
}

int ChannelIsActive(uint32_t theHandle)
{
    return WithChannel(theHandle, [](Channel& theChannel) {
        if (theChannel.mChannel->IsPlaying())
            return 1;
        return theChannel.mChannel->IsPaused() ? 3 : 0;
    });
}

uint32_t MusicLoadOld(int, const char*, uint32_t, uint32_t, uint32_t)
{
    return 0; // tracker modules are not supported
}

uint32_t MusicLoadNew(int, const char*, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return 0;
}

int MusicPlay(uint32_t)
{
    return 0;
}

int MusicPlayEx(uint32_t, uint32_t, int, int)
{
    return 0;
}

uint32_t StreamCreateFile(int theMemory, const char* theFile, uint32_t, uint32_t, uint32_t)
{
    if (theMemory != 0 || theFile == nullptr)
        return 0;
    // Opened before the lock is taken, so slow file access does not hold up other calls; if a
    // check below fails, the unique_ptr drops the stream.
    std::unique_ptr<AudioStream> aStream = OpenMusicStream(theFile);
    if (!aStream)
        return 0;
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    if (!aLib.mInitialized || aLib.mDevice == nullptr)
        return 0;
    std::shared_ptr<StreamChannel> aChannel = aLib.mDevice->Mixer().CreateChannel(std::move(aStream));
    if (!aChannel)
        return 0;
    uint32_t aHandle = aLib.mNextHandle++;
    // After 4294967295 the counter wraps to 0, which callers read as failure, so it is skipped.
    if (aLib.mNextHandle == 0)
        aLib.mNextHandle = 1;
    aLib.mChannels[aHandle] = Channel{aChannel, 100};
    return aHandle;
}

void StreamFree(uint32_t theHandle)
{
    Library& aLib = TheLibrary();
    // Declared before aLock and so destroyed after it: the library's reference is dropped once the
    // mutex is free. Swapping the two declarations would release the channel under the lock.
    std::shared_ptr<StreamChannel> aGone;
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    auto anIt = aLib.mChannels.find(theHandle);
    if (anIt != aLib.mChannels.end()) {
        aGone = anIt->second.mChannel;
        aLib.mChannels.erase(anIt);
    }
}

int StreamPlay(uint32_t theHandle, int theFlush, uint32_t theFlags)
{
    return WithChannel(theHandle, [theFlush, theFlags](Channel& theChannel) {
        // Only the bit of value 4 is looked at, so flags 4 and 6 both loop and 2 does not.
        theChannel.mChannel->Play(theFlush != 0, (theFlags & kMusicFlagLoop) != 0);
        return 1;
    });
}

struct Entry {
    const char* mName;
    void* mNew; // the newer form's function, nullptr when the form lacks it
    void* mOld; // the older form's
};

// Lets functions of different types share one column as void*. The caller must cast back to the
// exact MusicEntry type of the form in use: BASS_Init takes five arguments in one and four in the
// other.
template <class F>
void* AsPointer(F theFunction)
{
    return reinterpret_cast<void*>(theFunction);
}

const Entry* EntryTable(size_t* theCount)
{
    static const Entry sEntries[] = {
        {"BASS_Init", AsPointer(&InitNew), AsPointer(&InitOld)},
        {"BASS_Free", AsPointer(&Free), AsPointer(&Free)},
        {"BASS_Stop", AsPointer(&Stop), AsPointer(&Stop)},
        {"BASS_Start", AsPointer(&Start), AsPointer(&Start)},
        {"BASS_SetGlobalVolumes", nullptr, AsPointer(&SetGlobalVolumes)},
        {"BASS_SetVolume", AsPointer(&SetVolume), AsPointer(&SetVolume)},
        {"BASS_MusicSetAmplify", AsPointer(&MusicSetAmplify), AsPointer(&MusicSetAmplify)},
        {"BASS_SetConfig", AsPointer(&SetConfig), nullptr},
        {"BASS_ChannelStop", AsPointer(&ChannelStop), AsPointer(&ChannelStop)},
        {"BASS_ChannelPause", AsPointer(&ChannelPause), AsPointer(&ChannelPause)},
        {"BASS_ChannelResume", AsPointer(&ChannelResume), AsPointer(&ChannelResume)},
        {"BASS_ChannelSetAttributes", AsPointer(&ChannelSetAttributes), AsPointer(&ChannelSetAttributes)},
        {"BASS_ChannelIsActive", AsPointer(&ChannelIsActive), AsPointer(&ChannelIsActive)},
        {"BASS_MusicLoad", AsPointer(&MusicLoadNew), AsPointer(&MusicLoadOld)},
        {"BASS_MusicPlay", AsPointer(&MusicPlay), AsPointer(&MusicPlay)},
        {"BASS_MusicPlayEx", AsPointer(&MusicPlayEx), AsPointer(&MusicPlayEx)},
        {"BASS_StreamCreateFile", AsPointer(&StreamCreateFile), AsPointer(&StreamCreateFile)},
        {"BASS_StreamFree", AsPointer(&StreamFree), AsPointer(&StreamFree)},
        {"BASS_StreamPlay", AsPointer(&StreamPlay), AsPointer(&StreamPlay)},
    };
    *theCount = sizeof sEntries / sizeof sEntries[0];
    return sEntries;
}

int sLibraryToken = 0; // the handle OpenMusicLibrary hands out for "bass.dll"

} // namespace

void* OpenMusicLibrary(const std::string& theName)
{
    Library& aLib = TheLibrary();
    std::string aName = Lower(theName);
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    if (aName != "bass.dll" || aLib.mMissingLibraries.count(aName) != 0)
        return nullptr;
    return &sLibraryToken;
}

// Nothing to release: the token is static, and streams stay open until StreamFree or Free.
void CloseMusicLibrary(void*) { }

// Entry names match by exact case, unlike library names. nullptr comes back for a foreign library
// handle, a hidden name, an unknown name, or one the chosen form lacks, such as BASS_SetConfig in
// the older form.
void* FindMusicEntry(void* theLibrary, const std::string& theName)
{
    if (theLibrary != &sLibraryToken)
        return nullptr;
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    if (aLib.mHiddenEntries.count(theName) != 0)
        return nullptr;
    size_t aCount;
    const Entry* anEntries = EntryTable(&aCount);
    for (size_t i = 0; i < aCount; ++i) {
        if (theName == anEntries[i].mName)
            return aLib.mOlderForm ? anEntries[i].mOld : anEntries[i].mNew;
    }
    return nullptr;
}

void SetMusicLibraryMissing(const std::string& theName, bool theMissing)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    if (theMissing)
        aLib.mMissingLibraries.insert(Lower(theName));
    else
        aLib.mMissingLibraries.erase(Lower(theName));
}

void HideMusicEntry(const std::string& theName, bool theHidden)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    if (theHidden)
        aLib.mHiddenEntries.insert(theName);
    else
        aLib.mHiddenEntries.erase(theName);
}

void SetMusicLibraryOlderForm(bool theOlder)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    aLib.mOlderForm = theOlder;
}

void ResetMusicLibraryForTests()
{
    // Free takes mLock itself, so it has to finish before the lock below; afterwards the library
    // is uninitialized and needs a new init.
    Free();
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    aLib.mMissingLibraries.clear();
    aLib.mHiddenEntries.clear();
    aLib.mOlderForm = false;
    aLib.mGlobalMusicVolume = 100;
    aLib.mGlobalStreamVolume = 100;
    aLib.mDevice = nullptr;
}

MusicLibraryState GetMusicLibraryState()
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    MusicLibraryState aState;
    aState.mInitialized = aLib.mInitialized;
    aState.mStarted = aLib.mStarted;
    aState.mDevice = aLib.mDevice;
    aState.mChannels = static_cast<int>(aLib.mChannels.size());
    aState.mGlobalMusicVolume = aLib.mGlobalMusicVolume;
    aState.mGlobalStreamVolume = aLib.mGlobalStreamVolume;
    return aState;
}

// Gives the number recorded by ChannelSetAttributes, after clamping, without asking the channel.
// -1 cannot be mistaken for a volume.
int GetMusicChannelVolume(uint32_t theChannel)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    auto anIt = aLib.mChannels.find(theChannel);
    return anIt == aLib.mChannels.end() ? -1 : anIt->second.mVolume;
}

// 0 can mean no such channel as well as one that has played nothing yet.
uint64_t GetMusicChannelFramesPlayed(uint32_t theChannel)
{
    Library& aLib = TheLibrary();
    std::lock_guard<std::mutex> aLock(aLib.mLock);
    auto anIt = aLib.mChannels.find(theChannel);
    return anIt == aLib.mChannels.end() ? 0 : anIt->second.mChannel->FramesPlayed();
}

} // namespace Platform
