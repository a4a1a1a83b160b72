// Sound effects: loading (cached WAV, WAV, Ogg Vorbis, AU), the cache writer, instances and slots.
#include "framework/sound/DSoundManager.h"

#include "platform/AudioFormats.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Quib {

using Platform::PutLittle16;
using Platform::PutLittle32;
using Platform::PutTag;

// Loads sound effects into numbered slots and plays them through a fixed set of instances.
// LoadSound tries the cached WAV, then a plain WAV, then the other formats, and writes a cache
// after decoding one of those. CreateInstance duplicates an id's source buffer into a free
// instance slot and applies the id's base pan and volume; the caller may then adjust the instance
// before Play. A finished auto-release instance is not deleted at once: its slot is reclaimed when
// a later CreateInstance looks for room. mLock guards the source sounds and their sizes, not the
// instances.
bool PlaySampleOn(SoundManager* theManager, unsigned int theSfxId)
{
    if (theManager == nullptr)
        return false;
    SoundInstance* anInstance = theManager->CreateInstance(theSfxId);
    return anInstance != nullptr && anInstance->Play(false, true);
}

// The pan is set before Play so that the sound does not start at the wrong position. Auto-release
// is on because the caller gets no pointer with which to release the instance.
bool PlaySamplePannedOn(SoundManager* theManager, unsigned int theSfxId, int thePan)
{
    if (theManager == nullptr)
        return false;
    SoundInstance* anInstance = theManager->CreateInstance(theSfxId);
    if (anInstance == nullptr)
        return false;
    anInstance->SetPan(thePan);
    return anInstance->Play(false, true);
}

// The cache sits beside its source: "sounds/hit" becomes "sounds/cached_hit.wav". Either kind of
// slash ends the folder part, and without one the prefix goes at the very front.
std::string GetCachedSoundName(const std::string& theName)
{
    size_t aSlash = theName.find_last_of("\\/");
    size_t aSplit = aSlash == std::string::npos ? 0 : aSlash + 1;
    return theName.substr(0, aSplit) + "cached_" + theName.substr(aSplit) + ".wav";
}

// DSoundInstance ---------------------------------------------------------------------------------

DSoundInstance::DSoundInstance(DSoundManager* theManager, const std::shared_ptr<Platform::SoundBuffer>& theSource)
    : mManager(theManager), mSource(theSource)
{
    if (mSource && mManager->mDevice != nullptr) {
        // Duplicating shares the samples; it cannot fail on our mixer short of running out of
        // memory, and then the instance stays silent rather than ending the program.
        mBuffer = mManager->mDevice->Mixer().Duplicate(*mSource);
        if (mBuffer) {
            mDefaultFrequency = mBuffer->GetFrequency();
            ApplyVolume();
        }
    }
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::ApplyVolume()
{
    // The three factors multiply, so an effect volume of 0.5 and an instance volume of 0.5 with a
    // base of 1.0 play at 0.25.
    if (mBuffer)
        mBuffer->SetVolume(DSoundManager::VolumeToAttenuation(mManager->mSfxVolume * mVolume * mBaseVolume));
}

// This only stops and marks the instance. The manager deletes it on a later sweep or slot search,
// so the caller must not use the pointer after this.
void DSoundInstance::Release()
{
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double theBaseVolume)
{
    mBaseVolume = theBaseVolume;
    ApplyVolume();
}

void DSoundInstance::SetVolume(double theVolume)
{
    mVolume = theVolume;
    ApplyVolume();
}

// The two pans are added, so changing one keeps the other: a base of -300 with a pan of 500 plays
// at 200.
void DSoundInstance::SetBasePan(int theBasePan)
{
    mBasePan = theBasePan;
    if (mBuffer)
        mBuffer->SetPan(mBasePan + mPan);
}

void DSoundInstance::SetPan(int thePan)
{
    mPan = thePan;
    if (mBuffer)
        mBuffer->SetPan(mBasePan + mPan);
}

// The shift is always taken from the original frequency, so repeated calls replace each other
// instead of adding up.
void DSoundInstance::AdjustPitch(double theSteps)
{
    if (mBuffer)
        mBuffer->SetFrequency(DSoundManager::PitchedFrequency(mDefaultFrequency, theSteps));
}

bool DSoundInstance::Play(bool theLooping, bool theAutoRelease)
{
    Stop();
    // Stop clears mAutoRelease, so the flag has to be set after it. mHasPlayed is set even without
    // a voice; otherwise a silent auto-release instance would never count as finished and would
    // keep its slot.
    mHasPlayed = true;
    mAutoRelease = theAutoRelease;
    if (!mBuffer)
        return false;
    return mBuffer->Play(theLooping);
}

void DSoundInstance::Stop()
{
    if (mBuffer) {
        mBuffer->Stop();
        mBuffer->SetPosition(0);
        // An instance stopped by its holder stays alive for another Play; with the flag still set
        // it would be reclaimed as finished.
        mAutoRelease = false;
    }
}

bool DSoundInstance::IsPlaying()
{
    if (!mHasPlayed || !mBuffer)
        return false;
    return mBuffer->IsPlaying();
}

// This query has a side effect: it is where an auto-release instance that has finished playing
// becomes released. mReleased then keeps the answer true, although Release clears mAutoRelease
// through Stop.
bool DSoundInstance::IsReleased()
{
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying())
        Release();
    return mReleased;
}

double DSoundInstance::GetVolume()
{
    return mVolume;
}

// DSoundManager ----------------------------------------------------------------------------------

DSoundManager::DSoundManager(Platform::AudioDevice* theDevice, bool theUseFMod)
    : mDevice(theDevice), mUseFMod(theUseFMod)
{
    // Base volumes are factors, so they start at 1.0; the zero that suits the pans would mute
    // every sound.
    std::fill(std::begin(mBaseVolumes), std::end(mBaseVolumes), 1.0);
    if (mDevice != nullptr && mUseFMod) {
        // No MP3 decoder ships with this program: say so as the library loader would, then go on
        // without it instead of ending the program.
        Platform::ShowMessageBox("Error", "Can't find fmod.dll.", Platform::MessageBoxIcon::Error);
        mUseFMod = false;
    }
}

DSoundManager::~DSoundManager()
{
    ReleaseInstances();
    ReleaseSounds();
}

bool DSoundManager::IsInitialized()
{
    return mDevice != nullptr;
}

int32_t DSoundManager::VolumeToAttenuation(double theVolume)
{
    // A volume of 1.0 gives 0 and 0.5 gives -605. At 0.05 the result is -1956, still audible,
    // while 0.04 gives about -2021 and falls to silence below.
    double aValue = (std::log10(9.0 * theVolume + 1.0) - 1.0) * 2333.0;
    // NaN and huge values cannot be truncated to int: treat them as the ends of the range.
    if (!(aValue > -10000.0))
        return Platform::kVolumeSilent;
    if (aValue > 0.0)
        aValue = std::min(aValue, 1e9);
    int32_t anAttenuation = static_cast<int32_t>(aValue);
    if (anAttenuation < -2000)
        anAttenuation = Platform::kVolumeSilent;
    return anAttenuation;
}

uint32_t DSoundManager::PitchedFrequency(uint32_t theBase, double theSteps)
{
    // Twelve steps double the frequency, so 44100 becomes about 88200, while 24 steps would pass
    // 176000 and are held at 100000.
    double aFrequency = theBase * std::pow(1.0594630943592953, theSteps);
    // The negated test also catches NaN, which ends up at 100 instead of reaching the cast.
    if (!(aFrequency >= 100.0))
        aFrequency = 100.0;
    if (aFrequency > 100000.0)
        aFrequency = 100000.0;
    return static_cast<uint32_t>(aFrequency);
}

bool DSoundManager::InstallSound(unsigned int theSfxId, Platform::PcmData&& theSound, const std::string& theName)
{
    if (theSfxId >= kMaxSounds || mDevice == nullptr)
        return false;
    theSound.mName = theName;
    // The size must be read before the move below empties theSound.
    uint32_t aSize = static_cast<uint32_t>(theSound.mBytes.size());
    auto aData = std::make_shared<const Platform::PcmData>(std::move(theSound));
    std::shared_ptr<Platform::SoundBuffer> aBuffer = mDevice->Mixer().CreateBuffer(aData);
    if (!aBuffer)
        return false;
    std::shared_ptr<Platform::SoundBuffer> anOld;
    {
        // Buffer and size change under one lock, so WriteCachedWav cannot pair a new sound with
        // the old size. The old buffer is only moved out here, which keeps its destruction outside
        // the lock.
        std::lock_guard<std::mutex> aLock(mLock);
        anOld = std::move(mSourceSounds[theSfxId]);
        mSourceSounds[theSfxId] = std::move(aBuffer);
        mSourceDataSizes[theSfxId] = aSize;
    }
    return true; // anOld goes here; instances made from it keep its samples alive
}

namespace {
// A sound effect file larger than this is refused before it is read (minutes of CD audio).
constexpr size_t kMaxEffectFileSize = size_t(64) << 20;
} // namespace

bool DSoundManager::LoadWavFile(unsigned int theSfxId, const std::string& theFileName, const std::string& theSourceBase)
{
    std::vector<uint8_t> aBytes;
    if (!Platform::ReadWholeFile(theFileName, &aBytes, nullptr, kMaxEffectFileSize))
        return false;
    Platform::PcmData aSound;
    std::vector<Platform::WavDependency> aDeps;
    if (!Platform::ParseWavSound(aBytes.data(), aBytes.size(), &aSound, &aDeps))
        return false;
    // A WAV without dependencies skips this loop and is accepted as it is.
    for (const Platform::WavDependency& aDep : aDeps) {
        if (!theSourceBase.empty() && aDep.mName != theSourceBase + ".ogg" && aDep.mName != theSourceBase + ".au" &&
            aDep.mName != theSourceBase + ".mp3")
            return false;
        // The times must be equal, so a source replaced by an older file also makes the cache
        // stale.
        if (Platform::GetFileWriteTime(aDep.mName) != aDep.mWriteTime)
            return false; // the source changed or is gone: decode it again
    }
    return InstallSound(theSfxId, std::move(aSound), theFileName);
}

bool DSoundManager::LoadOggFile(unsigned int theSfxId, const std::string& theFileName)
{
    Platform::PcmData aSound;
    if (!Platform::ReadOggSound(theFileName, &aSound))
        return false;
    return InstallSound(theSfxId, std::move(aSound), theFileName);
}

bool DSoundManager::LoadAuFile(unsigned int theSfxId, const std::string& theFileName)
{
    std::vector<uint8_t> aBytes;
    if (!Platform::ReadWholeFile(theFileName, &aBytes, nullptr, kMaxEffectFileSize))
        return false;
    Platform::PcmData aSound;
    if (!Platform::ParseAuSound(aBytes.data(), aBytes.size(), &aSound))
        return false;
    return InstallSound(theSfxId, std::move(aSound), theFileName);
}

bool DSoundManager::LoadWithFMod(unsigned int, const std::string&)
{
    return false;
}

bool DSoundManager::WriteCachedWav(unsigned int theSfxId, const std::string& theCacheName,
                                   const std::string& theSourceName)
{
    if (theSfxId >= kMaxSounds)
        return false;
    std::shared_ptr<Platform::SoundBuffer> aSource;
    uint32_t aDataSize;
    {
        std::lock_guard<std::mutex> aLock(mLock);
        // Holding a reference keeps the samples alive while the file is built, even if another
        // load replaces the slot after the lock is dropped.
        aSource = mSourceSounds[theSfxId];
        aDataSize = mSourceDataSizes[theSfxId];
    }
    if (!aSource)
        return false;
    std::shared_ptr<const Platform::PcmData> aData = aSource->Data();
    const Platform::PcmFormat& aFormat = aData->mFormat;
    // The name's length field has 16 bits, and this same value sizes the chunk, the name bytes and
    // the RIFF total, so they agree.
    uint16_t aNameLength = static_cast<uint16_t>(theSourceName.size());
    uint64_t aTime = Platform::GetFileWriteTime(theSourceName);
    aDataSize = std::min<uint32_t>(aDataSize, static_cast<uint32_t>(aData->mBytes.size()));

    std::vector<uint8_t> aFile;
    aFile.reserve(62 + aNameLength + aDataSize);
    PutTag(aFile, "RIFF");
    // The RIFF size leaves out its own 8-byte header. The 54 is 4 for "WAVE", 24 for the format
    // chunk, 18 for the "dep " chunk without its name, and 8 for the data header. A 10-byte name
    // with 1000 data bytes gives 1064 here and a file of 1072 bytes.
    PutLittle32(aFile, aDataSize + 54 + aNameLength);
    PutTag(aFile, "WAVE");
    PutTag(aFile, "fmt ");
    PutLittle32(aFile, 16);
    PutLittle16(aFile, 1);
    PutLittle16(aFile, aFormat.mChannels);
    PutLittle32(aFile, aFormat.mRate);
    uint32_t aBlockAlign = aFormat.BlockAlign();
    // Bytes per second: 16-bit stereo at 44100 Hz has 4-byte blocks and gives 176400.
    PutLittle32(aFile, aBlockAlign * aFormat.mRate);
    PutLittle16(aFile, aBlockAlign);
    PutLittle16(aFile, aFormat.mBits);
    PutTag(aFile, "dep ");
    // The 10 covers the 2-byte name length and the 8-byte write time around the name.
    PutLittle32(aFile, aNameLength + 10u);
    PutLittle16(aFile, aNameLength);
    aFile.insert(aFile.end(), theSourceName.begin(), theSourceName.begin() + aNameLength);
    // Low half first, so the two halves together form one little-endian 64-bit value.
    PutLittle32(aFile, static_cast<uint32_t>(aTime));
    PutLittle32(aFile, static_cast<uint32_t>(aTime >> 32));
    PutTag(aFile, "data");
    PutLittle32(aFile, aDataSize);
    aFile.insert(aFile.end(), aData->mBytes.begin(), aData->mBytes.begin() + aDataSize);
    // A folder we may not write to only means decoding again next time.
    return Platform::WriteFileAtomic(theCacheName, aFile.data(), aFile.size());
}

// theFileName carries no extension; each attempt adds its own. Without a device the answer is
// true, so a silent program does not see its sounds as missing.
bool DSoundManager::LoadSound(unsigned int theSfxId, const std::string& theFileName)
{
    if (theSfxId >= kMaxSounds)
        return false;
    if (mDevice == nullptr)
        return true;
    std::string aCacheName = GetCachedSoundName(theFileName);
    // Passing theFileName as the source base makes a cache that was built from some other sound
    // fail here, and the search goes on.
    if (LoadWavFile(theSfxId, aCacheName, theFileName))
        return true;
    if (LoadWavFile(theSfxId, theFileName + ".wav"))
        return true;
    if (mUseFMod && LoadWithFMod(theSfxId, theFileName + ".mp3")) {
        WriteCachedWav(theSfxId, aCacheName, theFileName + ".mp3");
        return true;
    }
    if (LoadOggFile(theSfxId, theFileName + ".ogg")) {
        // The cache writer reads the sound back from the id's slot, so it can run only after a
        // successful load. Its result is ignored because the sound is already usable.
        WriteCachedWav(theSfxId, aCacheName, theFileName + ".ogg");
        return true;
    }
    if (LoadAuFile(theSfxId, theFileName + ".au")) {
        WriteCachedWav(theSfxId, aCacheName, theFileName + ".au");
        return true;
    }
    return false;
}

bool DSoundManager::SetBaseVolume(unsigned int theSfxId, double theBaseVolume)
{
    if (theSfxId >= kMaxSounds)
        return false;
    // Only instances created later pick this up; CreateInstance copies the value, and those
    // already playing keep theirs. The same holds for the base pan.
    mBaseVolumes[theSfxId] = theBaseVolume;
    return true;
}

bool DSoundManager::SetBasePan(unsigned int theSfxId, int theBasePan)
{
    if (theSfxId >= kMaxSounds)
        return false;
    mBasePans[theSfxId] = theBasePan;
    return true;
}

void DSoundManager::SetSfxVolume(double theVolume)
{
    mSfxVolume = theVolume;
    // Unlike the base values, the effect volume is read from the manager each time, so existing
    // instances only need to recompute their attenuation.
    for (DSoundInstance* anInstance : mPlayingSounds) {
        if (anInstance != nullptr)
            anInstance->ApplyVolume();
    }
}

void DSoundManager::DeleteReleasedInstances()
{
    // Iterating by reference lets the loop clear the slot itself, so no deleted pointer is left in
    // it.
    for (DSoundInstance*& anInstance : mPlayingSounds) {
        if (anInstance != nullptr && anInstance->IsReleased()) {
            delete anInstance;
            anInstance = nullptr;
        }
    }
}

int DSoundManager::FindFreeInstanceSlot()
{
    uint32_t aNow = Platform::GetClock().Milliseconds();
    // Unsigned subtraction keeps the interval right when the tick wraps: from 0xFFFFFFFB to 5
    // counts as 10 ms. The sweep also frees slots that the search below, which stops at the first
    // free one, would not reach.
    if (aNow - mLastSweepTick > 1000) {
        DeleteReleasedInstances();
        mLastSweepTick = aNow;
    }
    for (int i = 0; i < kMaxInstances; ++i) {
        if (mPlayingSounds[i] == nullptr)
            return i;
        if (mPlayingSounds[i]->IsReleased()) {
            delete mPlayingSounds[i];
            mPlayingSounds[i] = nullptr;
            return i;
        }
    }
    // All slots are held by unreleased instances; a playing sound is not cut off to make room.
    return -1;
}

// Null means a bad id, no free slot, or no sound loaded for the id; without a device a silent
// instance is returned instead. The manager owns the result, so a caller ends its use with Release
// and does not delete it.
SoundInstance* DSoundManager::CreateInstance(unsigned int theSfxId)
{
    if (theSfxId >= kMaxSounds)
        return nullptr;
    int aSlot = FindFreeInstanceSlot();
    if (aSlot < 0)
        return nullptr;
    std::shared_ptr<Platform::SoundBuffer> aSource;
    if (mDevice != nullptr) {
        aSource = GetSourceSound(theSfxId);
        if (!aSource)
            return nullptr;
    }
    auto* anInstance = new DSoundInstance(this, aSource);
    mPlayingSounds[aSlot] = anInstance;
    anInstance->SetBasePan(mBasePans[theSfxId]);
    anInstance->SetBaseVolume(mBaseVolumes[theSfxId]);
    return anInstance;
}

std::shared_ptr<Platform::SoundBuffer> DSoundManager::GetSourceSound(unsigned int theSfxId)
{
    if (theSfxId >= kMaxSounds)
        return nullptr;
    std::lock_guard<std::mutex> aLock(mLock);
    // The returned copy holds its own reference, so the buffer outlives a later replacement of the
    // slot.
    return mSourceSounds[theSfxId];
}

void DSoundManager::ReleaseSounds()
{
    // Declared before the lock and therefore destroyed after it, so the buffers are freed with
    // mLock already released.
    std::shared_ptr<Platform::SoundBuffer> aGone[kMaxSounds];
    std::lock_guard<std::mutex> aLock(mLock);
    for (unsigned int i = 0; i < kMaxSounds; ++i)
        aGone[i] = std::move(mSourceSounds[i]);
}

// Deletes every instance, playing or not, so pointers obtained from CreateInstance are invalid
// afterwards.
void DSoundManager::ReleaseInstances()
{
    for (DSoundInstance*& anInstance : mPlayingSounds) {
        delete anInstance;
        anInstance = nullptr;
    }
}

double DSoundManager::GetMixerVolume()
{
    if (mDevice == nullptr)
        return 0.0;
    // Kept in the 16-bit steps the volume control has always had.
    long aValue = std::lround(mDevice->Mixer().GetMasterGain() * 65535.0);
    return aValue / 65535.0;
}

void DSoundManager::SetMixerVolume(double theVolume)
{
    if (mDevice == nullptr)
        return;
    double aClamped = std::clamp(theVolume, 0.0, 1.0);
    // The value is truncated to a step, so 0.5 becomes 32767 of 65535. GetMixerVolume rounds
    // instead, so a small floating-point error does not read back as one step lower.
    int aValue = static_cast<int>(aClamped * 65535.0);
    mDevice->Mixer().SetMasterGain(aValue / 65535.0);
}

void DSoundManager::SetCooperativeWindow(void*, bool) { }

void DSoundManager::StopAllInstances()
{
    for (DSoundInstance* anInstance : mPlayingSounds) {
        if (anInstance != nullptr) {
            // Stop clears the auto-release flag, so it is saved and put back. Without that, an
            // instance nobody holds would never count as finished and would occupy its slot until
            // ReleaseInstances.
            bool anAutoRelease = anInstance->mAutoRelease;
            anInstance->Stop();
            anInstance->mAutoRelease = anAutoRelease;
        }
    }
}

} // namespace Quib
