// The music library's entry-point table and the music interface on it: songs, fades and volumes.
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/SharedLibraryHold.h"

#include "framework/util/StringUtils.h"
#include "platform/Audio.h"

#include <algorithm>
#include <cstdio>

namespace Quib {

// Binds the music library at run time and plays songs through the function pointers found in it.
// The table is shared and counted: each interface object acquires it on construction and gives it
// back on destruction. Whether the newer or older calling form applies is settled once, while the
// table is built, and consulted again at init, module loading, playback and volume changes. Calls
// on one song go through WithSong, where the record is updated before its volume is sent to the
// channel.
BASS_INSTANCE* gBassInstance = nullptr;
std::atomic<int32_t> gBassRefCount{0};

namespace {

template <class F>
bool LookUp(void* theModule, const char* theName, F* theField, bool theRequired)
{
    return LookUpLibraryEntry(theModule, theName, theField, theRequired, theName, "bass.dll");
}

} // namespace

// mUsable is set on the last line only, so every early return leaves a table that IsUsable
// rejects, even though some of its pointers may already be filled.
BASS_INSTANCE::BASS_INSTANCE() : MusicLibraryTable("bass.dll")
{
    if (mModule == nullptr)
        return;
    void* aModule = mModule;
    // The first missing required entry is reported and ends the checks, as the program once
    // ended there.
    void* anInit = Platform::FindMusicEntry(aModule, "BASS_Init");
    // The pointer stays untyped for now, because its signature depends on whether BASS_SetConfig
    // exists, and that is looked up further down.
    if (anInit == nullptr) {
        LibraryErrorBox("BASS_Init function not found in bass.dll");
        return;
    }
    // The chain stops at the first lookup that answers false, so later entries are not tried after
    // a failure.
    if (!LookUp(aModule, "BASS_Free", &mFree, true) || !LookUp(aModule, "BASS_Stop", &mStop, true) ||
        !LookUp(aModule, "BASS_Start", &mStart, true) ||
        !LookUp(aModule, "BASS_SetGlobalVolumes", &mSetGlobalVolumes, false) ||
        !LookUp(aModule, "BASS_SetVolume", &mSetVolume, false) ||
        !LookUp(aModule, "BASS_MusicSetAmplify", &mMusicSetAmplify, true) ||
        !LookUp(aModule, "BASS_SetConfig", &mSetConfig, false) ||
        !LookUp(aModule, "BASS_ChannelStop", &mChannelStop, true) ||
        !LookUp(aModule, "BASS_ChannelPause", &mChannelPause, true) ||
        !LookUp(aModule, "BASS_ChannelResume", &mChannelResume, true) ||
        !LookUp(aModule, "BASS_ChannelSetAttributes", &mChannelSetAttributes, true) ||
        !LookUp(aModule, "BASS_ChannelIsActive", &mChannelIsActive, true))
        return;
    void* aMusicLoad = Platform::FindMusicEntry(aModule, "BASS_MusicLoad");
    if (aMusicLoad == nullptr) {
        LibraryErrorBox("BASS_MusicLoad function not found in bass.dll");
        return;
    }
    if (!LookUp(aModule, "BASS_MusicPlay", &mMusicPlay, true) ||
        !LookUp(aModule, "BASS_MusicPlayEx", &mMusicPlayEx, true) ||
        !LookUp(aModule, "BASS_StreamCreateFile", &mStreamCreateFile, true) ||
        !LookUp(aModule, "BASS_StreamFree", &mStreamFree, true) ||
        !LookUp(aModule, "BASS_StreamPlay", &mStreamPlay, true))
        return;
    // Both volume entries were looked up as optional, so the rule that at least one must exist is
    // enforced here.
    if (mSetGlobalVolumes == nullptr && mSetVolume == nullptr) {
        LibraryErrorBox("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
        return;
    }
    // Only one pair of init and load pointers is filled and the other stays null, so callers must
    // test mNewerForm before choosing which to call.
    mNewerForm = mSetConfig != nullptr;
    if (mNewerForm) {
        mInitNew = reinterpret_cast<Platform::MusicEntry::InitNew>(anInit);
        mMusicLoadNew = reinterpret_cast<Platform::MusicEntry::MusicLoadNew>(aMusicLoad);
    } else {
        mInitOld = reinterpret_cast<Platform::MusicEntry::InitOld>(anInit);
        mMusicLoadOld = reinterpret_cast<Platform::MusicEntry::MusicLoadOld>(aMusicLoad);
    }
    mUsable = true;
}

BASS_INSTANCE* AcquireBassLibrary()
{
    return AcquireSharedLibrary(gBassInstance, gBassRefCount, [] { LibraryErrorBox("Can't find bass.dll."); });
}

void ReleaseBassLibrary()
{
    ReleaseSharedLibrary(gBassInstance, gBassRefCount);
}

// BassMusicInterface ---------------------------------------------------------------------------

BassMusicInterface::BassMusicInterface(Platform::AudioDevice* theDevice)
{
    mBass = AcquireBassLibrary();
    if (mBass == nullptr)
        return; // silent from here on
    // The system mixer's volume is never touched, so there is nothing to save around the init.
    if (mBass->mNewerForm) {
        mBass->mInitNew(1, 44100, 0, theDevice, nullptr);
        mBass->mSetConfig(Platform::kMusicConfigBuffer, 2000);
    } else {
        mBass->mInitOld(-1, 44100, 0, theDevice);
    }
    mBass->mStart();
    mMaxMusicVolume = 40;
}

BassMusicInterface::~BassMusicInterface()
{
    std::lock_guard<std::recursive_mutex> aLock(mLock);
    if (mBass != nullptr) {
        // Both calls go through the table, so they must come before the hold on it is given back.
        mBass->mStop();
        mBass->mFree();
        ReleaseBassLibrary();
        mBass = nullptr;
    }
}

// Lets the channel calls treat modules and streams alike. A loaded record has one nonzero handle;
// a record with neither gives 0.
uint32_t BassMusicInterface::ChannelOf(const BassSongRecord& theRecord)
{
    return theRecord.mHMusic != 0 ? theRecord.mHMusic : theRecord.mHStream;
}

void BassMusicInterface::ApplySongVolume(int, const BassSongRecord& theRecord)
{
    // The volume factor becomes a whole percentage by truncation: 0.5 gives 50 and 0.999 gives 99.
    mBass->mChannelSetAttributes(ChannelOf(theRecord), -1, static_cast<int>(theRecord.mVolume * 100), -101);
}

void BassMusicInterface::StopSongRecord(int, const BassSongRecord& theRecord)
{
    mBass->mChannelStop(ChannelOf(theRecord));
}

void BassMusicInterface::PauseSongRecord(int, const BassSongRecord& theRecord, bool thePaused)
{
    if (thePaused)
        mBass->mChannelPause(ChannelOf(theRecord));
    else
        mBass->mChannelResume(ChannelOf(theRecord));
}

bool BassMusicInterface::IsSongRecordPlaying(int, const BassSongRecord& theRecord)
{
    return mBass->mChannelIsActive(ChannelOf(theRecord)) == 1;
}

bool BassMusicInterface::LoadMusic(int theSongId, const std::string& theFileName)
{
    // The per-song callbacks use mBass without testing it, so no song may be added while it is
    // null.
    if (mBass == nullptr)
        return false;
    size_t aDot = theFileName.rfind('.');
    // The text after the last dot is compared in lower case, so "Theme.OGG" becomes a stream. A
    // name without a dot gives an empty extension and is tried as a module.
    std::string anExt = aDot == std::string::npos ? std::string() : LowerCase(theFileName.substr(aDot + 1));
    BassSongRecord aRecord;
    if (anExt == "wav" || anExt == "ogg" || anExt == "mp3") {
        aRecord.mHStream = mBass->mStreamCreateFile(0, theFileName.c_str(), 0, 0, 0);
        if (aRecord.mHStream == 0)
            return false;
    } else {
        aRecord.mHMusic = mBass->mNewerForm ? mBass->mMusicLoadNew(0, theFileName.c_str(), 0, 0, 0x204, 0)
                                            : mBass->mMusicLoadOld(0, theFileName.c_str(), 0, 0, 4);
        if (aRecord.mHMusic == 0)
            return false;
    }
    if (!AddSong(theSongId, aRecord) && aRecord.mHStream != 0)
        mBass->mStreamFree(aRecord.mHStream); // the id keeps its first song; drop the new stream
    // True means the file loaded and the id has a song, which need not be this one if the id was
    // already taken.
    return true;
}

void BassMusicInterface::StartSong(const BassSongRecord& theRecord, int theOffset, bool theNoLoop, bool theFadeIn)
{
    if (theRecord.mHMusic != 0) {
        if (theFadeIn) {
            if (theOffset == -1)
                mBass->mMusicPlay(theRecord.mHMusic);
            else
                mBass->mMusicPlayEx(theRecord.mHMusic, static_cast<uint32_t>(theOffset), theNoLoop ? 0 : 4, 1);
        } else {
            // Looping sets bit 4 and the newer form adds 0x200, so a looping song there gets 0x204
            // and a non-looping one on the older form gets 0.
            int aFlags = (theNoLoop ? 0 : 4) | (mBass->mNewerForm ? 0x200 : 0);
            mBass->mMusicPlayEx(theRecord.mHMusic, static_cast<uint32_t>(theOffset), aFlags, 1);
        }
    } else {
        // For a stream it only matters whether theOffset is -1: offsets 0 and 5000 both pass 1,
        // while -1 passes 0.
        mBass->mStreamPlay(theRecord.mHStream, theOffset != -1 ? 1 : 0, theNoLoop ? 0 : Platform::kMusicFlagLoop);
    }
}

// Zeroing the step cancels a fade in progress, and the volume jumps to the song's maximum. It is
// sent before the start so that the song does not begin at an old level.
void BassMusicInterface::PlayMusic(int theSongId, int theOffset, bool theNoLoop)
{
    WithSong(theSongId, [&](BassSongRecord& theRecord) {
        theRecord.mVolume = theRecord.mMaxVolume;
        theRecord.mVolumeAdd = 0.0;
        theRecord.mStopOnFade = theNoLoop;
        ApplySongVolume(theSongId, theRecord);
        StartSong(theRecord, theOffset, theNoLoop, false);
    });
}

// mVolume is not reset, so the fade starts from the current level: 0 for a newly loaded song, or
// part way if a fade-out was running. From 0 to a maximum of 1.0, a step of 0.01 takes about 100
// updates.
void BassMusicInterface::FadeIn(int theSongId, int theOffset, double theSpeed, bool theNoLoop)
{
    WithSong(theSongId, [&](BassSongRecord& theRecord) {
        theRecord.mVolumeAdd = theSpeed;
        theRecord.mStopOnFade = theNoLoop;
        ApplySongVolume(theSongId, theRecord);
        StartSong(theRecord, theOffset, theNoLoop, true);
    });
}

// theSpeed is passed as a positive step and negated here. Nothing is sent to the channel in this
// call.
void BassMusicInterface::FadeOut(int theSongId, bool theStopSong, double theSpeed)
{
    WithSong(theSongId, [&](BassSongRecord& theRecord) {
        if (theRecord.mVolume != 0.0)
            theRecord.mVolumeAdd = -theSpeed;
        theRecord.mStopOnFade = theStopSong;
    });
}

void BassMusicInterface::SetSongMaxVolume(int theSongId, double theMaxVolume)
{
    WithSong(theSongId, [&](BassSongRecord& theRecord) {
        theRecord.mMaxVolume = theMaxVolume;
        // The current volume can drop here but not rise: at 0.8, a maximum of 0.5 gives 0.5, and a
        // later maximum of 1.0 leaves it at 0.5.
        theRecord.mVolume = std::min(theMaxVolume, theRecord.mVolume);
        ApplySongVolume(theSongId, theRecord);
    });
}

void BassMusicInterface::SetVolume(double theVolume)
{
    std::lock_guard<std::recursive_mutex> aLock(mLock);
    if (mBass == nullptr)
        return;
    // The scales differ by form: a volume of 0.5 is sent as 50 here, but as 20 to all three older
    // volumes when mMaxMusicVolume is 40.
    if (mBass->mNewerForm) {
        mBass->mSetConfig(Platform::kMusicConfigGlobalMusicVolume,
                          static_cast<uint32_t>(static_cast<int>(theVolume * 100)));
    } else if (mBass->mSetGlobalVolumes != nullptr) {
        int aVolume = static_cast<int>(mMaxMusicVolume * theVolume);
        mBass->mSetGlobalVolumes(aVolume, aVolume, aVolume);
    }
}

void BassMusicInterface::SetMusicAmplify(int theSongId, double theAmp)
{
    WithSong(theSongId, [&](BassSongRecord& theRecord) {
        // Amplification is sent as a truncated percentage, so 0.5 becomes 50.
        mBass->mMusicSetAmplify(ChannelOf(theRecord), static_cast<int>(theAmp * 100));
    });
}

} // namespace Quib
