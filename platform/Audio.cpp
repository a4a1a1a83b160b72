// The software mixer, the null audio device and the slot holding the device in use.
#include "platform/Audio.h"

#include "platform/BackEnds.h"
#include "platform/headless/NullAudio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform {

// Volumes count hundredths of a decibel below full: 0 and above give 1.0, and kVolumeSilent and
// below give an exact 0 instead of the tiny remainder the power would leave.
double GainOfVolume(int32_t theVolume)
{
    if (theVolume <= kVolumeSilent)
        return 0.0;
    if (theVolume >= 0)
        return 1.0;
    // For example -600 gives 10^-0.3, about 0.501, and -2000 gives 0.1.
    return std::pow(10.0, theVolume / 2000.0);
}

void GainsOfPan(int32_t thePan, double* theLeft, double* theRight)
{
    thePan = std::clamp(thePan, kPanLeft, kPanRight);
    *theLeft = thePan > 0 ? GainOfVolume(-thePan) : 1.0;
    *theRight = thePan < 0 ? GainOfVolume(thePan) : 1.0;
}

namespace {

uint64_t StepOf(uint32_t theRate)
{
    // The result is 32.32 fixed point, source frames per output frame: a source at half the mix
    // rate gets 0x80000000. The rate is widened first, because a 32-bit value cannot be shifted by
    // 32.
    return (static_cast<uint64_t>(theRate) << 32) / kMixRate;
}

// The step of a source at the mix rate: one frame of it an output frame.
constexpr uint64_t kUnitStep = uint64_t(1) << 32;

// One sample of a PCM block as a 16-bit value; 8-bit data are unsigned around 128.
inline int32_t SampleAt(const uint8_t* theBytes, uint16_t theBits, size_t theIndex)
{
    // Scaling by 256 brings 8-bit data to the 16-bit range: 0 becomes -32768, 128 becomes 0 and
    // 255 becomes 32512.
    if (theBits == 8)
        return (static_cast<int32_t>(theBytes[theIndex]) - 128) * 256;
    // Copied bytewise because the block is a byte array, which need not be aligned for a 16-bit
    // read.
    int16_t aValue;
    std::memcpy(&aValue, theBytes + theIndex * 2, 2);
    return aValue;
}

} // namespace

// What the mixing thread needs to know of one sound. Once it is in the mixer's list, the changing
// fields are read and written under the mixer's lock.
struct VoiceState {
    std::shared_ptr<const PcmData> mData;
    int32_t mVolume = 0;
    int32_t mPan = 0;
    uint32_t mFrequency = 22050;
    bool mPlaying = false;
    bool mLooping = false;
    uint64_t mPosition = 0; // 32.32 frames
    float mGainLeft = 1.0f;
    float mGainRight = 1.0f;

    // Must follow each change of mVolume or mPan, under the same lock. The gains are kept ready
    // here so that mixing a block needs no powers.
    void UpdateGains()
    {
        double aLeft, aRight;
        GainsOfPan(mPan, &aLeft, &aRight);
        double aGain = GainOfVolume(mVolume);
        mGainLeft = static_cast<float>(aGain * aLeft);
        mGainRight = static_cast<float>(aGain * aRight);
    }
};

// One piece of streamed music: a window of decoded frames and a cursor into it. mPosition counts
// from the start of mBuffer and shrinks at each refill, while mFramesPlayed keeps growing until
// Reset.
struct ChannelState {
    std::unique_ptr<AudioStream> mStream;
    PcmFormat mFormat;
    double mVolume = 1.0;
    bool mPlaying = false;
    bool mPaused = false;
    bool mLooping = false;
    std::vector<int16_t> mBuffer; // decoded frames not yet passed
    size_t mBufferFrames = 0;
    uint64_t mPosition = 0; // 32.32 frames into mBuffer
    uint64_t mFramesPlayed = 0;

    // Forgets the decoded frames but leaves the stream where it is, so callers pair this with a
    // Rewind of the stream.
    void Reset()
    {
        mBufferFrames = 0;
        mPosition = 0;
        mFramesPlayed = 0;
    }

    // Moves the frames from theIndex on to the front and reads more behind them. False when the
    // stream had nothing more (after one rewind when looping).
    bool Refill(size_t theIndex)
    {
        size_t aChannels = mFormat.mChannels;
        // theIndex can lie past the decoded frames when a step is longer than one frame; then
        // nothing is kept.
        size_t aKeep = theIndex < mBufferFrames ? mBufferFrames - theIndex : 0;
        if (aKeep > 0 && theIndex > 0)
            std::memmove(mBuffer.data(), mBuffer.data() + theIndex * aChannels, aKeep * aChannels * sizeof(int16_t));
        // The cursor moves back by the frames dropped and keeps its fraction. With 2048 frames and
        // the cursor at 2049, 2048 are taken off and 1 remains, so the first new frame is skipped
        // as it should be.
        mPosition -= static_cast<uint64_t>(std::min(theIndex, mBufferFrames)) << 32;
        mBufferFrames = aKeep;
        constexpr size_t kBlock = 2048;
        if (mBuffer.size() < (aKeep + kBlock) * aChannels)
            mBuffer.resize((aKeep + kBlock) * aChannels);
        // The new frames land right behind the kept ones. When looping, the last frame of the tune
        // is thus followed by its first, and interpolation runs across the seam.
        size_t aRead = mStream->Read(mBuffer.data() + aKeep * aChannels, kBlock);
        // Only a read of 0 frames counts as the end; a short read does not. The single retry keeps
        // an empty looping stream from spinning here forever.
        if (aRead == 0 && mLooping && mStream->Rewind())
            aRead = mStream->Read(mBuffer.data() + aKeep * aChannels, kBlock);
        // The cap keeps mBufferFrames within the room made above, whatever count the stream
        // reports.
        mBufferFrames += std::min(aRead, kBlock);
        return aRead > 0;
    }
};

// The state shared by the mixer, its buffers and its channels. Each holds it by shared_ptr, so the
// lock and lists last until the last of them goes. The lists hold plain pointers into the buffer
// and channel objects, which take themselves out on destruction.
struct AudioMixer::Impl {
    mutable std::mutex mLock;
    std::vector<VoiceState*> mVoices;
    std::vector<ChannelState*> mChannels;
    double mMasterGain = 1.0;
    double mMusicGain = 1.0;
    bool mPaused = false;
    StartHook mStartHook = nullptr;
    void* mStartContext = nullptr;
    // Kept between renders so that its memory is reused; interleaved left and right.
    std::vector<float> mAccumulator;

    // A gain the mixing thread reads: changed under the lock, kept in 0..1.
    void SetGain(double Impl::*theGain, double theValue)
    {
        std::lock_guard<std::mutex> aLock(mLock);
        this->*theGain = std::clamp(theValue, 0.0, 1.0);
    }
};

namespace {

// A copy of a field the mixing thread also reads, taken under the mixer's lock.
template <class T>
T ReadLocked(const AudioMixer::Impl& theMixer, const T& theField)
{
    // The return value is copied before the lock is released, so the caller gets a whole value and
    // not a reference into shared state.
    std::lock_guard<std::mutex> aLock(theMixer.mLock);
    return theField;
}

// A voice's or a music channel's state is in the mixer's list from when it is set up until its
// owner goes.
template <class State>
void Enlist(AudioMixer::Impl& theMixer, std::vector<State*>& theList, State* theState)
{
    std::lock_guard<std::mutex> aLock(theMixer.mLock);
    theList.push_back(theState);
}

// Render and Advance hold the same lock for their whole pass, so once this returns no pass is
// using the state and its owner may free it.
template <class State>
void Delist(AudioMixer::Impl& theMixer, std::vector<State*>& theList, State* theState)
{
    std::lock_guard<std::mutex> aLock(theMixer.mLock);
    theList.erase(std::remove(theList.begin(), theList.end(), theState), theList.end());
}

// A sound in memory with its own cursor and settings. Several can share one PcmData block, which
// is not changed here.
class BufferImpl : public SoundBuffer {
public:
    BufferImpl(std::shared_ptr<AudioMixer::Impl> theMixer, std::shared_ptr<const PcmData> theData)
        : mMixer(std::move(theMixer))
    {
        mState.mData = std::move(theData);
        // Data recorded at a rate outside the allowed range start at the nearest limit.
        mState.mFrequency = std::clamp(mState.mData->mFormat.mRate, kMinFrequency, kMaxFrequency);
        mState.UpdateGains();
        // Enlisted last: from here on the mixing thread may look at the state, so it must be
        // complete. Its address must also stay put while it is listed.
        Enlist(*mMixer, mMixer->mVoices, &mState);
    }

    ~BufferImpl() override { Delist(*mMixer, mMixer->mVoices, &mState); }

    // No lock is needed for these two, because mData is set in the constructor and not replaced
    // afterwards.
    const PcmFormat& Format() const override { return mState.mData->mFormat; }
    std::shared_ptr<const PcmData> Data() const override { return mState.mData; }

    void SetVolume(int32_t theVolume) override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        // The upper limit of 0 means a sound can be turned down but not amplified.
        mState.mVolume = std::clamp(theVolume, kVolumeSilent, 0);
        mState.UpdateGains();
    }
    int32_t GetVolume() const override { return ReadLocked(*mMixer, mState.mVolume); }
    void SetPan(int32_t thePan) override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        mState.mPan = std::clamp(thePan, kPanLeft, kPanRight);
        mState.UpdateGains();
    }
    int32_t GetPan() const override { return ReadLocked(*mMixer, mState.mPan); }
    void SetFrequency(uint32_t theHz) override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        mState.mFrequency = std::clamp(theHz, kMinFrequency, kMaxFrequency);
    }
    uint32_t GetFrequency() const override { return ReadLocked(*mMixer, mState.mFrequency); }

    // Starts from the current cursor without rewinding, so a stopped sound goes on where it was;
    // one that ran to its end was put back to frame 0. Calling it on a playing sound changes just
    // the loop flag and calls the hook again.
    bool Play(bool theLooping) override
    {
        AudioMixer::StartHook aHook;
        void* aContext;
        {
            std::lock_guard<std::mutex> aLock(mMixer->mLock);
            mState.mLooping = theLooping;
            // A sound without frames stays stopped, though the hook is still called and the result
            // is still true.
            mState.mPlaying = mState.mData->Frames() > 0;
            aHook = mMixer->mStartHook;
            aContext = mMixer->mStartContext;
        }
        // Called after the lock is released: the mutex is not recursive, so a hook that asked this
        // buffer for its volume or position would otherwise lock up.
        if (aHook != nullptr)
            aHook(aContext, *this, theLooping);
        return true;
    }
    void Stop() override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        mState.mPlaying = false;
    }
    void SetPosition(uint32_t theFrame) override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        // The position may be the very end. The next pass then stops a one-shot sound, or takes a
        // looping one back to frame 0.
        mState.mPosition = static_cast<uint64_t>(std::min(theFrame, mState.mData->Frames())) << 32;
    }
    uint32_t GetPosition() const override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        return static_cast<uint32_t>(mState.mPosition >> 32);
    }
    bool IsPlaying() const override { return ReadLocked(*mMixer, mState.mPlaying); }

private:
    std::shared_ptr<AudioMixer::Impl> mMixer;
    VoiceState mState;
};

// Plays a stream it owns. Playing and paused are not both set: a channel is playing, paused or
// stopped, and the methods below move between these states.
class ChannelImpl : public StreamChannel {
public:
    ChannelImpl(std::shared_ptr<AudioMixer::Impl> theMixer, std::unique_ptr<AudioStream> theStream)
        : mMixer(std::move(theMixer))
    {
        // The format is read first, because theStream is empty after the move.
        mState.mFormat = theStream->Format();
        mState.mStream = std::move(theStream);
        Enlist(*mMixer, mMixer->mChannels, &mState);
    }
    ~ChannelImpl() override { Delist(*mMixer, mMixer->mChannels, &mState); }

    void Play(bool theRestart, bool theLooping) override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        if (theRestart) {
            // Rewind and Reset go together: without Reset, frames decoded from the old place would
            // be heard before the beginning.
            mState.mStream->Rewind();
            mState.Reset();
        }
        mState.mLooping = theLooping;
        mState.mPlaying = true;
        mState.mPaused = false;
    }
    // Clears the pause too, so a later Resume returns false. The cursor stays, and Play without a
    // restart goes on from there.
    void Stop() override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        mState.mPlaying = false;
        mState.mPaused = false;
    }
    void Pause() override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        // A stopped channel is left alone, so that Resume cannot start music that was not playing.
        if (mState.mPlaying) {
            mState.mPlaying = false;
            mState.mPaused = true;
        }
    }
    bool Resume() override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        if (!mState.mPaused)
            return false;
        mState.mPaused = false;
        mState.mPlaying = true;
        return true;
    }
    bool IsPlaying() const override { return ReadLocked(*mMixer, mState.mPlaying); }
    bool IsPaused() const override { return ReadLocked(*mMixer, mState.mPaused); }
    void SetVolume(double theVolume) override
    {
        std::lock_guard<std::mutex> aLock(mMixer->mLock);
        // A plain factor from 0 to 1, unlike the decibel scale of a sound buffer.
        mState.mVolume = std::clamp(theVolume, 0.0, 1.0);
    }
    double GetVolume() const override { return ReadLocked(*mMixer, mState.mVolume); }
    // Counts frames of the source, not of the output. It goes on growing over loops and returns to
    // 0 on a restart or when the stream ends.
    uint64_t FramesPlayed() const override { return ReadLocked(*mMixer, mState.mFramesPlayed); }

private:
    std::shared_ptr<AudioMixer::Impl> mMixer;
    ChannelState mState;
};

// Moves a voice on by theFrames output frames; kMix: adds its samples into theAcc on the way. The
// cursor moves the same whether or not anything is mixed.
template <bool kMix>
void RunVoice(VoiceState& theVoice, float* theAcc, size_t theFrames)
{
    const PcmData& aData = *theVoice.mData;
    const uint8_t* aBytes = aData.mBytes.data();
    const uint16_t aBits = aData.mFormat.mBits;
    const bool aStereo = aData.mFormat.mChannels == 2;
    const uint64_t aFrames = aData.Frames();
    const uint64_t aEnd = aFrames << 32;
    const uint64_t aStep = StepOf(theVoice.mFrequency);
    const float aLeftGain = theVoice.mGainLeft;
    const float aRightGain = theVoice.mGainRight;
    uint64_t aPos = theVoice.mPosition;
    constexpr float kScale = 1.0f / 4294967296.0f;

    for (size_t i = 0; i < theFrames; ++i) {
        // The end is noticed before a frame is made, not after. A sound whose last frame closes a
        // block therefore still counts as playing until the next pass.
        if (aPos >= aEnd) {
            if (!theVoice.mLooping || aFrames == 0) {
                theVoice.mPlaying = false;
                aPos = 0;
                break;
            }
            // The remainder keeps the overshoot, so loops stay in time: in a 100-frame sound,
            // 101.5 becomes 1.5.
            aPos %= aEnd;
        }
        if constexpr (!kMix) {
            aPos += aStep;
            continue;
        }
        if (aStep == kUnitStep && (aPos & 0xFFFFFFFFu) == 0 && aBits == 16) {
            // A sound at the mix rate on a whole frame: every frame up to the sound's end is a
            // sample as it stands (the interpolation's weight is 0), mixed in one pass.
            const size_t anIndex = static_cast<size_t>(aPos >> 32);
            // Limited by the room left in the output and by the sound's end. With 512 output
            // frames to fill and the cursor at 900 of 1000, n is 100; the next turn then wraps or
            // stops. It is at least 1, as the cursor is before the end here.
            const size_t n = static_cast<size_t>(std::min<uint64_t>(theFrames - i, aFrames - anIndex));
            float* anOut = theAcc + 2 * i;
            if (aStereo) {
                for (size_t k = 0; k < n; ++k) {
                    anOut[2 * k] += static_cast<float>(SampleAt(aBytes, 16, (anIndex + k) * 2)) * aLeftGain;
                    anOut[2 * k + 1] += static_cast<float>(SampleAt(aBytes, 16, (anIndex + k) * 2 + 1)) * aRightGain;
                }
            } else {
                for (size_t k = 0; k < n; ++k) {
                    const float aS = static_cast<float>(SampleAt(aBytes, 16, anIndex + k));
                    anOut[2 * k] += aS * aLeftGain;
                    anOut[2 * k + 1] += aS * aRightGain;
                }
            }
            aPos += static_cast<uint64_t>(n) << 32;
            // The loop's own increment adds the last frame.
            i += n - 1;
            continue;
        }
        size_t anIndex = static_cast<size_t>(aPos >> 32);
        float aFrac = static_cast<float>(aPos & 0xFFFFFFFFu) * kScale;
        // The frame to blend towards. After the last frame a looping sound uses frame 0, so the
        // seam is smooth, and a one-shot sound repeats the last frame.
        size_t aNext = anIndex + 1 < aFrames ? anIndex + 1 : (theVoice.mLooping ? 0 : anIndex);
        if (aStereo) {
            float aL0 = static_cast<float>(SampleAt(aBytes, aBits, anIndex * 2));
            float aR0 = static_cast<float>(SampleAt(aBytes, aBits, anIndex * 2 + 1));
            float aL1 = static_cast<float>(SampleAt(aBytes, aBits, aNext * 2));
            float aR1 = static_cast<float>(SampleAt(aBytes, aBits, aNext * 2 + 1));
            theAcc[2 * i] += (aL0 + (aL1 - aL0) * aFrac) * aLeftGain;
            theAcc[2 * i + 1] += (aR0 + (aR1 - aR0) * aFrac) * aRightGain;
        } else {
            float aS0 = static_cast<float>(SampleAt(aBytes, aBits, anIndex));
            float aS1 = static_cast<float>(SampleAt(aBytes, aBits, aNext));
            float aS = aS0 + (aS1 - aS0) * aFrac;
            theAcc[2 * i] += aS * aLeftGain;
            theAcc[2 * i + 1] += aS * aRightGain;
        }
        aPos += aStep;
    }
    theVoice.mPosition = aPos;
}

// Moves a music channel on by theFrames output frames, pulling its stream as it goes; kMix: adds
// its samples into theAcc on the way.
template <bool kMix>
void RunChannel(ChannelState& theChannel, float* theAcc, size_t theFrames, float theGain)
{
    const uint64_t aStep = StepOf(theChannel.mFormat.mRate);
    const bool aStereo = theChannel.mFormat.mChannels == 2;
    constexpr float kScale = 1.0f / 4294967296.0f;
    for (size_t i = 0; i < theFrames; ++i) {
        size_t anIndex = static_cast<size_t>(theChannel.mPosition >> 32);
        // Refills as soon as the frame after the cursor is missing, since interpolation needs it.
        // At the end of the stream nothing comes, and the last frame is blended with itself.
        if (anIndex + 1 >= theChannel.mBufferFrames) {
            theChannel.Refill(anIndex);
            // Refill moved the frames to the front, so the old index no longer holds.
            anIndex = static_cast<size_t>(theChannel.mPosition >> 32);
            if (anIndex >= theChannel.mBufferFrames) {
                // The stream has ended (a looping one could not start again).
                theChannel.mPlaying = false;
                // Back to the beginning, so that a later Play without a restart plays the music
                // again from its start.
                theChannel.Reset();
                theChannel.mStream->Rewind();
                return;
            }
        }
        // The last decoded frame is left out because its successor is not known yet. With 2048
        // frames and the cursor at 0 this is 2047; the refill then keeps the one left over and
        // reads on behind it.
        const size_t aWhole = anIndex + 1 < theChannel.mBufferFrames ? theChannel.mBufferFrames - 1 - anIndex : 0;
        if (kMix && aStep == kUnitStep && (theChannel.mPosition & 0xFFFFFFFFu) == 0 && aWhole > 0) {
            // Music at the mix rate on a whole frame: the frames decoded so far (all but the last,
            // which waits for the refill as above) are samples as they stand, mixed in one pass.
            const size_t n = std::min(theFrames - i, aWhole);
            const int16_t* aBuf = theChannel.mBuffer.data();
            float* anOut = theAcc + 2 * i;
            if (aStereo) {
                // Music has no pan, so both sides take the same gain and the interleaved samples
                // can run through one loop.
                for (size_t k = 0; k < 2 * n; ++k)
                    anOut[k] += static_cast<float>(aBuf[anIndex * 2 + k]) * theGain;
            } else {
                for (size_t k = 0; k < n; ++k) {
                    const float aS = static_cast<float>(aBuf[anIndex + k]) * theGain;
                    anOut[2 * k] += aS;
                    anOut[2 * k + 1] += aS;
                }
            }
            theChannel.mPosition += static_cast<uint64_t>(n) << 32;
            theChannel.mFramesPlayed += n;
            i += n - 1;
            continue;
        }
        if constexpr (kMix) {
            size_t aNext = anIndex + 1 < theChannel.mBufferFrames ? anIndex + 1 : anIndex;
            float aFrac = static_cast<float>(theChannel.mPosition & 0xFFFFFFFFu) * kScale;
            const int16_t* aBuf = theChannel.mBuffer.data();
            if (aStereo) {
                // The 16-bit samples are widened to int before the subtraction, so a jump from
                // -32768 to 32767 gives 65535 without overflow.
                float aL = aBuf[anIndex * 2] + (aBuf[aNext * 2] - aBuf[anIndex * 2]) * aFrac;
                float aR = aBuf[anIndex * 2 + 1] + (aBuf[aNext * 2 + 1] - aBuf[anIndex * 2 + 1]) * aFrac;
                theAcc[2 * i] += aL * theGain;
                theAcc[2 * i + 1] += aR * theGain;
            } else {
                float aS = aBuf[anIndex] + (aBuf[aNext] - aBuf[anIndex]) * aFrac;
                theAcc[2 * i] += aS * theGain;
                theAcc[2 * i + 1] += aS * theGain;
            }
        }
        // Counts the whole frames the cursor crosses: at half the mix rate the count rises on
        // every second output frame.
        uint64_t aBefore = theChannel.mPosition >> 32;
        theChannel.mPosition += aStep;
        theChannel.mFramesPlayed += (theChannel.mPosition >> 32) - aBefore;
    }
}

} // namespace

AudioMixer::AudioMixer() : mImpl(std::make_shared<Impl>()) { }

AudioMixer::~AudioMixer() = default;

// Returns null when there are no data or the format cannot be played.
std::shared_ptr<SoundBuffer> AudioMixer::CreateBuffer(std::shared_ptr<const PcmData> theData)
{
    if (!theData || !theData->mFormat.IsPlayable())
        return nullptr;
    return std::make_shared<BufferImpl>(mImpl, std::move(theData));
}

// The copy shares the sample data and takes over volume, pan and frequency. It starts stopped at
// frame 0, whatever the source is doing.
std::shared_ptr<SoundBuffer> AudioMixer::Duplicate(const SoundBuffer& theSource)
{
    std::shared_ptr<SoundBuffer> aCopy = CreateBuffer(theSource.Data());
    if (aCopy) {
        aCopy->SetVolume(theSource.GetVolume());
        aCopy->SetPan(theSource.GetPan());
        aCopy->SetFrequency(theSource.GetFrequency());
    }
    return aCopy;
}

std::shared_ptr<StreamChannel> AudioMixer::CreateChannel(std::unique_ptr<AudioStream> theStream)
{
    if (!theStream)
        return nullptr;
    PcmFormat aFormat = theStream->Format();
    // Streams must be 16-bit, because they decode straight into a buffer of int16_t. A refused
    // stream is destroyed with the parameter.
    if (aFormat.mBits != 16 || !aFormat.IsPlayable())
        return nullptr;
    return std::make_shared<ChannelImpl>(mImpl, std::move(theStream));
}

void AudioMixer::SetMasterGain(double theGain)
{
    mImpl->SetGain(&Impl::mMasterGain, theGain);
}

double AudioMixer::GetMasterGain() const
{
    return ReadLocked(*mImpl, mImpl->mMasterGain);
}

// Scales the music channels on top of each one's own volume; sound buffers are not affected. The
// master gain applies to both.
void AudioMixer::SetMusicGain(double theGain)
{
    mImpl->SetGain(&Impl::mMusicGain, theGain);
}

double AudioMixer::GetMusicGain() const
{
    return ReadLocked(*mImpl, mImpl->mMusicGain);
}

void AudioMixer::SetPaused(bool thePaused)
{
    std::lock_guard<std::mutex> aLock(mImpl->mLock);
    mImpl->mPaused = thePaused;
}

void AudioMixer::SetStartHook(StartHook theHook, void* theContext)
{
    // Hook and context change under one lock, so Play cannot pick up a new hook with an old
    // context.
    std::lock_guard<std::mutex> aLock(mImpl->mLock);
    mImpl->mStartHook = theHook;
    mImpl->mStartContext = theContext;
}

// Writes theFrames stereo frames, left and right interleaved. The lock is held throughout,
// including while music streams are read, so setters wait for the pass and a stream must not call
// back into the mixer.
void AudioMixer::Render(int16_t* theOut, size_t theFrames)
{
    std::lock_guard<std::mutex> aLock(mImpl->mLock);
    // While paused the output is silence and no cursor moves, so everything goes on from the same
    // place afterwards.
    if (mImpl->mPaused) {
        std::memset(theOut, 0, theFrames * 2 * sizeof(int16_t));
        return;
    }
    std::vector<float>& anAcc = mImpl->mAccumulator;
    anAcc.assign(theFrames * 2, 0.0f);
    for (VoiceState* aVoice : mImpl->mVoices) {
        if (aVoice->mPlaying)
            RunVoice<true>(*aVoice, anAcc.data(), theFrames);
    }
    for (ChannelState* aChannel : mImpl->mChannels) {
        if (aChannel->mPlaying)
            RunChannel<true>(*aChannel, anAcc.data(), theFrames,
                             static_cast<float>(aChannel->mVolume * mImpl->mMusicGain));
    }
    // The master gain and the limits come after the sum, which is kept in float. Two samples of
    // 30000 and 20000 add up to 50000: with a gain of 0.5 that is 25000, with 1.0 it is cut to
    // 32767.
    const float aMaster = static_cast<float>(mImpl->mMasterGain);
    const size_t aCount = theFrames * 2;
    size_t i = 0;
#if defined(__SSE2__)
    // Eight samples a step: the conversion rounds in the current rounding mode as nearbyint does,
    // and the values are clamped before it, so the samples are those of the loop below.
    const __m128 aGain = _mm_set1_ps(aMaster), aLow = _mm_set1_ps(-32768.0f), aHigh = _mm_set1_ps(32767.0f);
    for (; i + 8 <= aCount; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(anAcc.data() + i), aGain), aLow), aHigh);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(anAcc.data() + i + 4), aGain), aLow), aHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(theOut + i),
                         _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
#endif
    // Takes what the eights leave over, or the whole block without SSE2. For 441 frames, 882
    // samples, the loop above does 880 and this one 2.
    for (; i < aCount; ++i) {
        float aValue = std::nearbyint(anAcc[i] * aMaster);
        theOut[i] = static_cast<int16_t>(std::clamp(aValue, -32768.0f, 32767.0f));
    }
}

// Lets time pass without making sound: cursors, loops and ends come out as Render would leave
// them, and music streams are still read. The null accumulator is fine because the kMix code that
// writes to it is left out.
void AudioMixer::Advance(size_t theFrames)
{
    std::lock_guard<std::mutex> aLock(mImpl->mLock);
    if (mImpl->mPaused)
        return;
    for (VoiceState* aVoice : mImpl->mVoices) {
        if (aVoice->mPlaying)
            RunVoice<false>(*aVoice, nullptr, theFrames);
    }
    for (ChannelState* aChannel : mImpl->mChannels) {
        if (aChannel->mPlaying)
            RunChannel<false>(*aChannel, nullptr, theFrames, 0.0f);
    }
}

// The slot and the back ends ------------------------------------------------------------------

namespace {

// The null device is built before the slot that points to it, on first use, so there is a device
// to fall back on before any is installed.
ServiceSlot<AudioDevice>& DeviceSlot()
{
    static NullAudioDevice sNullDevice;
    static ServiceSlot<AudioDevice> sSlot(&sNullDevice);
    return sSlot;
}

BackEndList<AudioDevice>& AudioBackEnds()
{
    static BackEndList<AudioDevice> sList("audio");
    // Runs once, on the first call, so "null" is in the list before another back end can be added.
    static const bool sFilled = [] {
        sList.Add("null", []() -> std::unique_ptr<AudioDevice> { return std::make_unique<NullAudioDevice>(); });
        return true;
    }();
    (void)sFilled;
    return sList;
}

} // namespace

AudioDevice& GetAudioDevice()
{
    return DeviceSlot().Get();
}

AudioDevice* InstallAudioDevice(AudioDevice* theDevice)
{
    return DeviceSlot().Install(theDevice);
}

void AddAudioBackEnd(const std::string& theName, AudioDeviceFactory theCreate, bool theFirst)
{
    AudioBackEnds().Add(theName, theCreate, theFirst);
}

// With a name, tries just that back end; with an empty one, goes through the list in order.
// Returns null when no device opened.
std::unique_ptr<AudioDevice> CreateAudioDevice(const std::string& theName, std::string* theError)
{
    if (theName.empty()) {
        // No choice made: the first back end whose device opens (the null device always does).
        for (const std::string& aName : AudioBackEnds().Names()) {
            if (std::unique_ptr<AudioDevice> aDevice = AudioBackEnds().Create(aName, theError))
                return aDevice;
        }
        return nullptr;
    }
    std::unique_ptr<AudioDevice> aDevice = AudioBackEnds().Create(theName, theError);
    // Fills in a general message only when the back end gave no reason of its own.
    if (!aDevice && theError != nullptr && theError->empty())
        *theError = "audio back end '" + theName + "' could not open a device";
    return aDevice;
}

std::vector<std::string> AudioBackEndNames()
{
    return AudioBackEnds().Names();
}

} // namespace Platform
