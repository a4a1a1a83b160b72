// The fmod.dll entry-point table and the music interface on it, with its sample cache.
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/SharedLibraryHold.h"

#include "framework/sound/SoundManager.h"
#include "framework/util/StringUtils.h"
#include "platform/AudioFormats.h"
#include "platform/Files.h"
#include "platform/MusicLibrary.h"

#include <cstring>
#include <vector>

namespace Quib {

// Plays music through fmod.dll, reached by a table of entry points that is shared by reference
// count. The load methods turn a file into a module or a sample and file it as a song record under
// its id; playing, fading and volume then work on that record and branch on whether its module
// handle is set. Module songs are driven by that handle, sample songs by the channel numbered like
// the id. Decoded samples are kept as WAV files so that later loads can skip the Ogg file. Without
// a usable table the loads fail, so no song is filed.
FMOD_INSTANCE* gFModInstance = nullptr;
// Acquire and release change the count and the pointer together under the table type's lock, which
// keeps the two in step.
std::atomic<int32_t> gFModRefCount{0};

namespace {

// F is deduced from the table field, so the address found is cast to that field's own signature.
// Each entry is looked up as required.
template <class F>
bool LookUp(void* theModule, const char* theName, F* theField)
{
    return LookUpLibraryEntry(theModule, theName, theField, true, std::string("\"") + theName + "\"", "fmod.dll");
}

} // namespace

FMOD_INSTANCE::FMOD_INSTANCE() : MusicLibraryTable("fmod.dll")
{
    // The entries stay null and mUsable stays false. AcquireFModLibrary reports the absent file,
    // so nothing is shown here.
    if (mModule == nullptr)
        return;
    void* m = mModule;
    // The chain stops at the first entry that is not found, so at most one error box appears and
    // the entries after it stay null. One gap makes the whole table unusable, which is why callers
    // need no null check on single entries.
    mUsable =
        LookUp(m, "_FSOUND_SetBufferSize@4", &FSOUND_SetBufferSize) &&
        LookUp(m, "_FSOUND_SetHWND@4", &FSOUND_SetHWND) && LookUp(m, "_FSOUND_Init@12", &FSOUND_Init) &&
        LookUp(m, "_FSOUND_Close@0", &FSOUND_Close) && LookUp(m, "_FSOUND_Sample_Load@16", &FSOUND_Sample_Load) &&
        LookUp(m, "_FSOUND_Sample_Alloc@28", &FSOUND_Sample_Alloc) &&
        LookUp(m, "_FSOUND_Sample_Free@4", &FSOUND_Sample_Free) &&
        LookUp(m, "_FSOUND_Sample_Lock@28", &FSOUND_Sample_Lock) &&
        LookUp(m, "_FSOUND_Sample_Unlock@20", &FSOUND_Sample_Unlock) &&
        LookUp(m, "_FSOUND_Sample_SetLoopPoints@12", &FSOUND_Sample_SetLoopPoints) &&
        LookUp(m, "_FSOUND_Sample_GetLength@4", &FSOUND_Sample_GetLength) &&
        LookUp(m, "_FSOUND_Sample_GetDefaults@20", &FSOUND_Sample_GetDefaults) &&
        LookUp(m, "_FSOUND_Sample_GetMode@4", &FSOUND_Sample_GetMode) &&
        LookUp(m, "_FSOUND_PlaySound@8", &FSOUND_PlaySound) && LookUp(m, "_FSOUND_StopSound@4", &FSOUND_StopSound) &&
        LookUp(m, "_FSOUND_SetVolume@8", &FSOUND_SetVolume) && LookUp(m, "_FSOUND_SetPaused@8", &FSOUND_SetPaused) &&
        LookUp(m, "_FSOUND_SetLoopMode@8", &FSOUND_SetLoopMode) &&
        LookUp(m, "_FSOUND_IsPlaying@4", &FSOUND_IsPlaying) &&
        LookUp(m, "_FSOUND_Stream_OpenFile@12", &FSOUND_Stream_OpenFile) &&
        LookUp(m, "_FSOUND_Stream_Close@4", &FSOUND_Stream_Close) &&
        LookUp(m, "_FSOUND_Stream_Play@8", &FSOUND_Stream_Play) && LookUp(m, "_FMUSIC_LoadSong@4", &FMUSIC_LoadSong) &&
        LookUp(m, "_FMUSIC_PlaySong@4", &FMUSIC_PlaySong) && LookUp(m, "_FMUSIC_StopSong@4", &FMUSIC_StopSong) &&
        LookUp(m, "_FMUSIC_SetLooping@8", &FMUSIC_SetLooping) && LookUp(m, "_FMUSIC_SetOrder@8", &FMUSIC_SetOrder) &&
        LookUp(m, "_FMUSIC_SetPaused@8", &FMUSIC_SetPaused) &&
        LookUp(m, "_FMUSIC_SetMasterVolume@8", &FMUSIC_SetMasterVolume) &&
        LookUp(m, "_FMUSIC_IsPlaying@4", &FMUSIC_IsPlaying);
}

// No file is opened, so mModule stays null and the destructor closes nothing. Acquire checks
// mModule only on a table it has just created, so one installed beforehand is judged by mUsable
// alone.
FMOD_INSTANCE::FMOD_INSTANCE(bool theFilledByCaller)
{
    mUsable = theFilledByCaller;
}

// The callback runs only when a newly made table has no module; a table that opened but lacks an
// entry has already shown its own box.
FMOD_INSTANCE* AcquireFModLibrary()
{
    return AcquireSharedLibrary(gFModInstance, gFModRefCount, [] { LibraryErrorBox("Can't find fmod.dll."); });
}

// Call it once for each non-null acquire. The release that brings the count to 0 deletes the
// table, and pointers to it kept elsewhere then dangle.
void ReleaseFModLibrary()
{
    ReleaseSharedLibrary(gFModInstance, gFModRefCount);
}

// FModMusicInterface ---------------------------------------------------------------------------

FModMusicInterface::FModMusicInterface(void*)
{
    // fmod itself is started by the sound manager, which the application makes with MP3 decoding
    // whenever it chooses this interface.
    mFMod = AcquireFModLibrary();
}

FModMusicInterface::~FModMusicInterface()
{
    std::lock_guard<std::recursive_mutex> aLock(mLock);
    // A failed acquire has already given its hold back, so releasing on null would take away a
    // hold that belongs to another user of the table.
    if (mFMod != nullptr)
        ReleaseFModLibrary();
    mFMod = nullptr;
}

// The factors are multiplied as doubles and the product is truncated: a maximum of 100, a master
// volume of 0.5 and a song volume of 0.25 give 12.5, passed on as 12. Nothing is clamped here.
void FModMusicInterface::ApplySongVolume(int theSongId, const FModSongRecord& theRecord)
{
    if (theRecord.mModule != nullptr)
        mFMod->FMUSIC_SetMasterVolume(theRecord.mModule,
                                      static_cast<int>(mMaxModuleVolume * mMasterVolume * theRecord.mVolume));
    else
        mFMod->FSOUND_SetVolume(theSongId, static_cast<int>(mMaxSampleVolume * mMasterVolume * theRecord.mVolume));
}

// The record itself is left alone: StopMusic and StopAllMusic zero its volume themselves, and
// Update calls this when a fade-out ends on a song marked to stop.
void FModMusicInterface::StopSongRecord(int theSongId, const FModSongRecord& theRecord)
{
    if (theRecord.mModule != nullptr)
        mFMod->FMUSIC_StopSong(theRecord.mModule);
    else
        mFMod->FSOUND_StopSound(theSongId);
}

// Fade fields are not touched, so Update goes on stepping a fade while the song is paused.
void FModMusicInterface::PauseSongRecord(int theSongId, const FModSongRecord& theRecord, bool thePaused)
{
    if (theRecord.mModule != nullptr)
        mFMod->FMUSIC_SetPaused(theRecord.mModule, thePaused ? 1 : 0);
    else
        mFMod->FSOUND_SetPaused(theSongId, thePaused ? 1 : 0);
}

bool FModMusicInterface::IsSongRecordPlaying(int theSongId, const FModSongRecord& theRecord)
{
    // A sample song plays on its own channel; asking the module side about it would always say no.
    if (theRecord.mModule == nullptr)
        return mFMod->FSOUND_IsPlaying(theSongId) != 0;
    return mFMod->FMUSIC_IsPlaying(theRecord.mModule) != 0;
}

bool FModMusicInterface::LoadMusic(int theSongId, const std::string& theFileName)
{
    if (mFMod == nullptr)
        return false;
    FMusicModule aModule = mFMod->FMUSIC_LoadSong(theFileName.c_str());
    if (aModule == nullptr)
        return false;
    // The record starts at volume 0 with a maximum of 1, so PlayMusic jumps to 1 while a first
    // FadeIn rises from silence.
    FModSongRecord aRecord;
    aRecord.mModule = aModule;
    AddSong(theSongId, aRecord);
    return true;
}

// Trouble with the cache does not fail the load: once the Ogg file has loaded, each exit returns
// its sample. The caller takes the sample over, to file it in a record or to free it.
FSoundSample FModMusicInterface::LoadCachedSample(const std::string& theFileName)
{
    if (mFMod == nullptr)
        return nullptr;
    std::string aCacheName = GetCachedSoundName(theFileName);
    // A cache that loads is taken as it is: nothing records which source it came from.
    FSoundSample aSample = mFMod->FSOUND_Sample_Load(-1, aCacheName.c_str(), 0, 0);
    if (aSample != nullptr)
        return aSample;
    aSample = mFMod->FSOUND_Sample_Load(-1, (theFileName + ".ogg").c_str(), 0, 0);
    if (aSample == nullptr)
        return nullptr;

    unsigned int aMode = mFMod->FSOUND_Sample_GetMode(aSample);
    // With neither bit set this gives 2 channels of 16 bits, a block of 2 * 16 / 8 = 4 bytes, so a
    // length of 44100 comes to 176400 bytes.
    uint32_t aChannels = (aMode & 0x20) != 0 ? 1 : 2;
    uint32_t aBits = (aMode & 0x08) != 0 ? 8 : 16;
    int aRate = 0, aVolume = 0, aPan = 0, aPriority = 0;
    mFMod->FSOUND_Sample_GetDefaults(aSample, &aRate, &aVolume, &aPan, &aPriority);
    uint32_t aBlockAlign = aChannels * aBits / 8;
    uint64_t aDataSize = static_cast<uint64_t>(mFMod->FSOUND_Sample_GetLength(aSample)) * aBlockAlign;
    // The lock takes its length as an int, so a larger sample is returned uncached. The product
    // was formed in 64 bits, so it cannot wrap before this test.
    if (aDataSize > 0x7FFFFFFFu)
        return aSample;
    void* aPtr1 = nullptr;
    void* aPtr2 = nullptr;
    unsigned int aLen1 = 0, aLen2 = 0;
    if (mFMod->FSOUND_Sample_Lock(aSample, 0, static_cast<int>(aDataSize), &aPtr1, &aPtr2, &aLen1, &aLen2) == 0)
        return aSample;
    std::vector<uint8_t> aFile =
        Platform::PcmWavHeader(aChannels, static_cast<uint32_t>(aRate), aBits, static_cast<uint32_t>(aDataSize));
    // The locked area may come in two parts; together they are the data size.
    size_t aFirst = std::min<size_t>(aLen1, static_cast<size_t>(aDataSize));
    // Clamping to what is left keeps the sum within the data size: for 1000 bytes, parts of 600
    // and 500 are taken as 600 and 400.
    size_t aSecond = std::min<size_t>(aLen2, static_cast<size_t>(aDataSize) - aFirst);
    if (aPtr1 != nullptr)
        aFile.insert(aFile.end(), static_cast<uint8_t*>(aPtr1), static_cast<uint8_t*>(aPtr1) + aFirst);
    if (aPtr2 != nullptr)
        aFile.insert(aFile.end(), static_cast<uint8_t*>(aPtr2), static_cast<uint8_t*>(aPtr2) + aSecond);
    // The cache is tried before the Ogg file, so a truncated one would be picked up by later
    // loads. It is written only when the 44 header bytes and all the data are there.
    if (aFile.size() == 44 + aDataSize)
        Platform::WriteFileAtomic(aCacheName, aFile.data(), aFile.size());
    // Unlocked whether or not the cache could be written.
    mFMod->FSOUND_Sample_Unlock(aSample, aPtr1, aPtr2, aLen1, aLen2);
    return aSample;
}

bool FModMusicInterface::LoadSampleMusic(int theSongId, const std::string& theFileName, bool theLoop)
{
    FSoundSample aSample = LoadCachedSample(theFileName);
    if (aSample == nullptr)
        return false;
    FModSongRecord aRecord;
    // mModule stays null, which is what marks this as a sample song for the methods that play,
    // stop, pause or set volume.
    aRecord.mSample = aSample;
    aRecord.mLoop = theLoop;
    AddSong(theSongId, aRecord);
    return true;
}

bool FModMusicInterface::LoadJoinedSample(int theSongId, const std::string& theFirstFile,
                                          const std::string& theSecondFile, bool theLoop)
{
    FSoundSample aFirst = LoadCachedSample(theFirstFile);
    FSoundSample aSecond = aFirst != nullptr ? LoadCachedSample(theSecondFile) : nullptr;
    // Both sources belong to this method, so each way out runs this. With no library both handles
    // are null and the table is not touched.
    auto aFreeSources = [&] {
        if (aFirst != nullptr)
            mFMod->FSOUND_Sample_Free(aFirst);
        if (aSecond != nullptr)
            mFMod->FSOUND_Sample_Free(aSecond);
    };
    if (aFirst == nullptr || aSecond == nullptr) {
        aFreeSources();
        return false;
    }
    int aRate1 = 0, aRate2 = 0, aDummy = 0;
    mFMod->FSOUND_Sample_GetDefaults(aFirst, &aRate1, &aDummy, &aDummy, &aDummy);
    mFMod->FSOUND_Sample_GetDefaults(aSecond, &aRate2, &aDummy, &aDummy, &aDummy);
    unsigned int aMode1 = mFMod->FSOUND_Sample_GetMode(aFirst);
    unsigned int aMode2 = mFMod->FSOUND_Sample_GetMode(aSecond);
    unsigned int aLength1 = mFMod->FSOUND_Sample_GetLength(aFirst);
    unsigned int aLength2 = mFMod->FSOUND_Sample_GetLength(aSecond);
    // The pieces are copied byte for byte without conversion, so they must match. This also lets
    // aMode1 stand for both below.
    if (aRate1 != aRate2 || aMode1 != aMode2) {
        aFreeSources();
        return false;
    }
    // With neither bit set this is 2 * 2 = 4 bytes, so lengths of 1000 and 3000 make 16000 bytes
    // in all, the second piece starting at byte 4000.
    uint64_t aBytesPerSample = ((aMode1 & 0x20) != 0 ? 1 : 2) * ((aMode1 & 0x08) != 0 ? 1 : 2);
    uint64_t aTotal = (static_cast<uint64_t>(aLength1) + aLength2) * aBytesPerSample;
    if (aTotal > 0x7FFFFFFFu) {
        aFreeSources();
        return false;
    }
    FSoundSample aJoined =
        mFMod->FSOUND_Sample_Alloc(-1, static_cast<int>(aLength1 + aLength2), aMode1 | 2, aRate1, 255, 128, 0);
    void* aPtr1 = nullptr;
    void* aPtr2 = nullptr;
    unsigned int aLen1 = 0, aLen2 = 0;
    // The copies below write through aPtr1 alone, so the area has to come as one part holding the
    // whole total. The null test stands first so that a failed allocation is not locked.
    if (aJoined == nullptr ||
        mFMod->FSOUND_Sample_Lock(aJoined, 0, static_cast<int>(aTotal), &aPtr1, &aPtr2, &aLen1, &aLen2) == 0 ||
        aPtr1 == nullptr || aLen1 < aTotal) {
        // A joined sample that cannot be filled would play silence or garbage: refuse it.
        if (aJoined != nullptr)
            mFMod->FSOUND_Sample_Free(aJoined);
        aFreeSources();
        return false;
    }
    uint8_t* aTarget = static_cast<uint8_t*>(aPtr1);
    const std::pair<FSoundSample, uint64_t> kParts[] = {{aFirst, 0}, {aSecond, aLength1 * aBytesPerSample}};
    for (const auto& aPart : kParts) {
        uint64_t aSize = (aPart.first == aFirst ? aLength1 : aLength2) * aBytesPerSample;
        void* aSrc1 = nullptr;
        void* aSrc2 = nullptr;
        unsigned int aSrcLen1 = 0, aSrcLen2 = 0;
        if (mFMod->FSOUND_Sample_Lock(aPart.first, 0, static_cast<int>(aSize), &aSrc1, &aSrc2, &aSrcLen1, &aSrcLen2) !=
            0) {
            // The clamps keep each piece inside its own share of the target, so the first cannot
            // run into the second.
            size_t aCopy1 = std::min<size_t>(aSrcLen1, static_cast<size_t>(aSize));
            size_t aCopy2 = std::min<size_t>(aSrcLen2, static_cast<size_t>(aSize) - aCopy1);
            if (aSrc1 != nullptr)
                std::memcpy(aTarget + aPart.second, aSrc1, aCopy1);
            if (aSrc2 != nullptr)
                std::memcpy(aTarget + aPart.second + aCopy1, aSrc2, aCopy2);
            mFMod->FSOUND_Sample_Unlock(aPart.first, aSrc1, aSrc2, aSrcLen1, aSrcLen2);
        }
    }
    mFMod->FSOUND_Sample_Unlock(aJoined, aPtr1, aPtr2, aLen1, aLen2);
    // The joined sample holds its own copy of the data, so the sources can go before it is played.
    aFreeSources();
    mFMod->FSOUND_Sample_SetLoopPoints(aJoined, static_cast<int>(aLength1), static_cast<int>(aLength2));
    FModSongRecord aRecord;
    aRecord.mSample = aJoined;
    aRecord.mLoop = theLoop;
    AddSong(theSongId, aRecord);
    return true;
}

// Setting the volume to its maximum and the step to 0 cancels a running fade, so Update leaves the
// song alone. Only module songs use theOffset and theNoLoop; a sample song loops as its record was
// loaded.
void FModMusicInterface::PlayMusic(int theSongId, int theOffset, bool theNoLoop)
{
    WithSong(theSongId, [&](FModSongRecord& theRecord) {
        theRecord.mVolume = theRecord.mMaxVolume;
        theRecord.mVolumeAdd = 0.0;
        if (theRecord.mModule != nullptr) {
            ApplySongVolume(theSongId, theRecord);
            mFMod->FMUSIC_SetLooping(theRecord.mModule, theNoLoop ? 1 : 2);
            mFMod->FMUSIC_PlaySong(theRecord.mModule);
            mFMod->FMUSIC_SetOrder(theRecord.mModule, theOffset);
        } else {
            // Loop mode and volume are settings of the channel, so they are applied once the
            // sample has been started on it.
            mFMod->FSOUND_PlaySound(theSongId, theRecord.mSample);
            mFMod->FSOUND_SetLoopMode(theSongId, theRecord.mLoop ? 2 : 1);
            ApplySongVolume(theSongId, theRecord);
        }
    });
}

// Sets only the step and keeps the current volume; Update does the raising. From 0 with a speed of
// 0.25 and a maximum of 1, four updates reach 1 and the fifth finds 1.25, clamps it and ends the
// fade.
void FModMusicInterface::FadeIn(int theSongId, int theOffset, double theSpeed, bool theNoLoop)
{
    WithSong(theSongId, [&](FModSongRecord& theRecord) {
        theRecord.mVolumeAdd = theSpeed;
        if (theRecord.mModule != nullptr) {
            ApplySongVolume(theSongId, theRecord);
            mFMod->FMUSIC_SetLooping(theRecord.mModule, theNoLoop ? 1 : 2);
            // A song still sounding, perhaps halfway through a fade-out, is not restarted; its
            // volume just turns upwards.
            if (!mFMod->FMUSIC_IsPlaying(theRecord.mModule))
                mFMod->FMUSIC_PlaySong(theRecord.mModule);
            if (theOffset != -1)
                mFMod->FMUSIC_SetOrder(theRecord.mModule, theOffset);
        } else {
            if (!mFMod->FSOUND_IsPlaying(theSongId)) {
                mFMod->FSOUND_PlaySound(theSongId, theRecord.mSample);
                mFMod->FSOUND_SetLoopMode(theSongId, theRecord.mLoop ? 2 : 1);
            }
            ApplySongVolume(theSongId, theRecord);
        }
    });
}

void FModMusicInterface::SetVolume(double theVolume)
{
    std::lock_guard<std::recursive_mutex> aLock(mLock);
    // Stored before the loop because ApplySongVolume reads it, and kept for songs started later.
    mMasterVolume = theVolume;
    for (auto& anEntry : mSongs)
        ApplySongVolume(anEntry.first, anEntry.second);
}

} // namespace Quib
