// The software mixer on the null device: volume and pan laws, pitch, looping, streams, the log.
#include "tests/support/SoundFixtures.h"

#include "platform/Audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Platform::PcmData;
using Platform::PcmFormat;

// Each sample goes through Put16 as a uint16_t, so a negative value keeps its two's complement bit
// pattern in the byte buffer. The result is shared and const because a voice and its duplicate can
// hold the same data. The name matters to the test that reads the start log; the others keep the
// default.
std::shared_ptr<const PcmData> Mono16(uint32_t theRate, const std::vector<int16_t>& theSamples,
                                      const char* theName = "t")
{
    auto aData = std::make_shared<PcmData>();
    aData->mFormat = PcmFormat{1, theRate, 16};
    aData->mName = theName;
    for (int16_t aSample : theSamples)
        SoundFixtures::Put16(aData->mBytes, static_cast<uint16_t>(aSample));
    return aData;
}

// Sample i holds i * theStep, so a rendered value tells which source position it was taken from,
// and a value between two steps shows interpolation.
std::vector<int16_t> Ramp(int theCount, int theStep)
{
    std::vector<int16_t> aSamples;
    for (int i = 0; i < theCount; ++i)
        aSamples.push_back(static_cast<int16_t>(i * theStep));
    return aSamples;
}

// The gain is 10^(volume / 2000), volume being in hundredths of a decibel: -2000 gives 10^-1 =
// 0.1.
TEST(AudioMixerTest, VolumeLawIsTenToTheHundredthDecibelOverTwenty)
{
    struct Case {
        int32_t mVolume;
        double mGain;
    };
    // The last rows pin the ends of the range. -9999 still follows the formula, but -10000 is
    // exactly 0 instead of 10^-5, anything lower stays 0, and a positive volume gives 1.0 since a
    // buffer can't be amplified.
    const Case kCases[] = {
        {0, 1.0},
        {-600, std::pow(10.0, -0.3)},
        {-2000, 0.1},
        {-6000, 0.001},
        {-9999, std::pow(10.0, -4.9995)},
        {-10000, 0.0},
        {-20000, 0.0},
        {500, 1.0},
    };
    for (const Case& aCase : kCases)
        EXPECT_NEAR(Platform::GainOfVolume(aCase.mVolume), aCase.mGain, 1e-12) << "volume " << aCase.mVolume;
}

// A positive pan lowers the left side by the same law as volume and leaves the right at 1.0; a
// negative pan does the reverse. Pan 2000 gives left 10^(-2000 / 2000) = 0.1. At 10000 the far
// side is exactly silent, and 30000 acts like 10000.
TEST(AudioMixerTest, PanAttenuatesTheOppositeSide)
{
    struct Case {
        int32_t mPan;
        double mLeft;
        double mRight;
    };
    const Case kCases[] = {
        {0, 1.0, 1.0}, {2000, 0.1, 1.0}, {-2000, 1.0, 0.1}, {10000, 0.0, 1.0}, {-10000, 1.0, 0.0}, {30000, 0.0, 1.0},
    };
    for (const Case& aCase : kCases) {
        double aLeft, aRight;
        Platform::GainsOfPan(aCase.mPan, &aLeft, &aRight);
        EXPECT_NEAR(aLeft, aCase.mLeft, 1e-12) << "pan " << aCase.mPan;
        EXPECT_NEAR(aRight, aCase.mRight, 1e-12) << "pan " << aCase.mPan;
    }
}

// Volume and pan multiply. The left side gets 10000 * 0.1 * 0.1 = 100, the right 10000 * 0.1 =
// 1000. The sound has eight samples and four are rendered, so its end plays no part.
TEST(AudioMixerTest, OneVoiceAtKnownGainAndPanGivesExpectedSamples)
{
    SoundFixtures::HeadlessAudio anAudio;
    auto aVoice = anAudio.mDevice.Mixer().CreateBuffer(Mono16(44100, std::vector<int16_t>(8, 10000)));
    ASSERT_TRUE(aVoice);
    aVoice->SetVolume(-2000);
    aVoice->SetPan(2000);
    ASSERT_TRUE(aVoice->Play(false));
    std::vector<int16_t> anOut = anAudio.Render(4);
    // Output is interleaved stereo: frame i has its left sample at 2 * i and its right one at 2 *
    // i + 1. The other tests index the same way.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(anOut[2 * i], 100) << "left " << i;
        EXPECT_EQ(anOut[2 * i + 1], 1000) << "right " << i;
    }
}

// The mix runs at 44100, so each output frame moves frequency / 44100 samples through the source.
// With a ramp of step 100, 22050 moves half a sample and the output climbs by 50; 88200 moves two
// and it climbs by 200.
TEST(AudioMixerTest, FrequencyResamplesLinearly)
{
    struct Case {
        uint32_t mFrequency;
        int mStepPerFrame;
    };
    const Case kCases[] = {{44100, 100}, {22050, 50}, {88200, 200}, {11025, 25}};
    for (const Case& aCase : kCases) {
        SoundFixtures::HeadlessAudio anAudio;
        // The fastest case uses 16 * 2 = 32 source samples, so 64 keep the ramp from ending inside
        // the render.
        auto aVoice = anAudio.mDevice.Mixer().CreateBuffer(Mono16(22050, Ramp(64, 100)));
        // Until SetFrequency is called a voice plays at the rate of its data.
        EXPECT_EQ(aVoice->GetFrequency(), 22050u);
        aVoice->SetFrequency(aCase.mFrequency);
        aVoice->Play(false);
        std::vector<int16_t> anOut = anAudio.Render(16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(anOut[2 * i], i * aCase.mStepPerFrame) << "frequency " << aCase.mFrequency << " frame " << i;
    }
}

// A frequency outside 100 to 100000 is moved to the nearer limit rather than refused, and
// GetFrequency reports the limit, not the value asked for.
TEST(AudioMixerTest, FrequencyIsClampedToTheDeviceRange)
{
    SoundFixtures::HeadlessAudio anAudio;
    auto aVoice = anAudio.mDevice.Mixer().CreateBuffer(Mono16(22050, Ramp(4, 1)));
    aVoice->SetFrequency(5);
    EXPECT_EQ(aVoice->GetFrequency(), 100u);
    aVoice->SetFrequency(500000);
    EXPECT_EQ(aVoice->GetFrequency(), 100000u);
}

// The two voices are panned fully to opposite sides, so one render shows both without either
// disturbing the other's samples.
TEST(AudioMixerTest, LoopingWrapsAndOneShotStopsAtTheEnd)
{
    SoundFixtures::HeadlessAudio anAudio;
    auto& aMixer = anAudio.mDevice.Mixer();
    auto aLooping = aMixer.CreateBuffer(Mono16(44100, {100, 200, 300, 400}));
    aLooping->SetPan(-10000); // left only
    auto aOneShot = aMixer.CreateBuffer(Mono16(44100, {1000, 2000, 3000, 4000}));
    aOneShot->SetPan(10000); // right only
    aLooping->Play(true);
    aOneShot->Play(false);
    std::vector<int16_t> anOut = anAudio.Render(10);
    const int kLeft[] = {100, 200, 300, 400, 100, 200, 300, 400, 100, 200};
    const int kRight[] = {1000, 2000, 3000, 4000, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(anOut[2 * i], kLeft[i]) << "frame " << i;
        EXPECT_EQ(anOut[2 * i + 1], kRight[i]) << "frame " << i;
    }
    EXPECT_TRUE(aLooping->IsPlaying());
    EXPECT_FALSE(aOneShot->IsPlaying());
    // A one-shot that runs out goes back to position 0, unlike one halted by Stop, which stays
    // where it was.
    EXPECT_EQ(aOneShot->GetPosition(), 0u);
}

// The duplicate points at the very same sample data and takes over the volume, but has a position
// of its own: playing it for 7 frames at the mix rate puts it at 7 while the source stays at 0.
TEST(AudioMixerTest, StopKeepsThePositionAndDuplicatesShareSamples)
{
    SoundFixtures::HeadlessAudio anAudio;
    auto& aMixer = anAudio.mDevice.Mixer();
    auto aSource = aMixer.CreateBuffer(Mono16(44100, Ramp(100, 10)));
    aSource->SetVolume(-300);
    auto aCopy = aMixer.Duplicate(*aSource);
    ASSERT_TRUE(aCopy);
    EXPECT_EQ(aCopy->Data().get(), aSource->Data().get());
    EXPECT_EQ(aCopy->GetVolume(), -300);
    aCopy->Play(false);
    anAudio.Render(7);
    aCopy->Stop();
    EXPECT_EQ(aCopy->GetPosition(), 7u);
    EXPECT_EQ(aSource->GetPosition(), 0u);
    aCopy->SetPosition(0);
    EXPECT_EQ(aCopy->GetPosition(), 0u);
}

// Eight-bit samples are unsigned with silence at 128, and are widened as (byte - 128) * 256. So
// 128 gives 0, 255 gives 32512 and 0 gives -32768.
TEST(AudioMixerTest, EightBitSamplesAreCenteredAndLoudVoicesClip)
{
    SoundFixtures::HeadlessAudio anAudio;
    auto anEightBit = std::make_shared<PcmData>();
    anEightBit->mFormat = PcmFormat{1, 44100, 8};
    anEightBit->mBytes = {128, 255, 0};
    auto aVoice = anAudio.mDevice.Mixer().CreateBuffer(anEightBit);
    aVoice->Play(false);
    std::vector<int16_t> anOut = anAudio.Render(3);
    EXPECT_EQ(anOut[0], 0);
    EXPECT_EQ(anOut[2], 127 * 256);
    EXPECT_EQ(anOut[4], -128 * 256);

    // The eight-bit voice has used up its three samples by now and adds nothing here. The two loud
    // voices sum to 60000 and then -60000, which must stop at the 16-bit limits instead of
    // wrapping round.
    auto aLoud1 = anAudio.mDevice.Mixer().CreateBuffer(Mono16(44100, {30000, -30000}));
    auto aLoud2 = anAudio.mDevice.Mixer().CreateBuffer(Mono16(44100, {30000, -30000}));
    aLoud1->Play(false);
    aLoud2->Play(false);
    anOut = anAudio.Render(2);
    EXPECT_EQ(anOut[0], 32767);
    EXPECT_EQ(anOut[2], -32768);
}

// Master gain is a plain factor, not decibels: 8000 * 0.25 = 2000 on both sides. A value above 1,
// here 7.0, is held at 1.0.
TEST(AudioMixerTest, MasterGainScalesTheWholeMix)
{
    SoundFixtures::HeadlessAudio anAudio;
    auto aVoice = anAudio.mDevice.Mixer().CreateBuffer(Mono16(44100, std::vector<int16_t>(4, 8000)));
    anAudio.mDevice.Mixer().SetMasterGain(0.25);
    aVoice->Play(false);
    std::vector<int16_t> anOut = anAudio.Render(2);
    EXPECT_EQ(anOut[0], 2000);
    EXPECT_EQ(anOut[1], 2000);
    anAudio.mDevice.Mixer().SetMasterGain(7.0);
    EXPECT_EQ(anAudio.mDevice.Mixer().GetMasterGain(), 1.0);
}

TEST(AudioMixerTest, EachGainIsKeptInRangeAndApartFromTheOther)
{
    // The mixer is used on its own here, with no device, since the gains can be set and read back
    // without rendering.
    Platform::AudioMixer aMixer;
    struct Case {
        double mGiven;
        double mKept;
    };
    const Case kCases[] = {{0.4, 0.4}, {-0.5, 0.0}, {1.5, 1.0}, {0.0, 0.0}, {1.0, 1.0}};
    // Each round sets the two gains in one order and then in the other, giving the second a
    // different value. If one setter touched the other's gain, one of the four checks would fail.
    // The comparison is exact, so a gain in range must come back unrounded.
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mGiven);
        aMixer.SetMasterGain(aCase.mGiven);
        aMixer.SetMusicGain(0.75);
        EXPECT_EQ(aMixer.GetMasterGain(), aCase.mKept);
        EXPECT_EQ(aMixer.GetMusicGain(), 0.75);
        aMixer.SetMusicGain(aCase.mGiven);
        aMixer.SetMasterGain(0.25);
        EXPECT_EQ(aMixer.GetMusicGain(), aCase.mKept);
        EXPECT_EQ(aMixer.GetMasterGain(), 0.25);
    }
}

// The entry is made by Play itself, as nothing is rendered here, and it holds the settings in
// force at that moment. That is why volume, pan and frequency are set first; the frequency logged
// is the 44100 that was set, not the data's own 22050.
TEST(AudioMixerTest, TheNullDeviceLogsEveryStartWithItsSettings)
{
    SoundFixtures::HeadlessAudio anAudio;
    auto aVoice = anAudio.mDevice.Mixer().CreateBuffer(Mono16(22050, Ramp(10, 1), "sounds\\click.wav"));
    aVoice->SetVolume(-605);
    aVoice->SetPan(-300);
    aVoice->SetFrequency(44100);
    aVoice->Play(true);
    auto aLog = anAudio.mDevice.StartedSounds();
    ASSERT_EQ(aLog.size(), 1u);
    EXPECT_EQ(aLog[0].mName, "sounds\\click.wav");
    EXPECT_EQ(aLog[0].mVolume, -605);
    EXPECT_EQ(aLog[0].mPan, -300);
    EXPECT_EQ(aLog[0].mFrequency, 44100u);
    EXPECT_TRUE(aLog[0].mLooping);
    anAudio.mDevice.ClearLog();
    EXPECT_TRUE(anAudio.mDevice.StartedSounds().empty());
}

// A stream of the frames 0, 1, 2, ... theCount - 1 (times 100), mono.
class RampStream : public Platform::AudioStream {
public:
    // Frame i has the value i * theStep. The tests choose the step to suit their arithmetic: 3
    // makes odd values that become ties when halved, 2 makes interpolated values whole numbers.
    explicit RampStream(int theCount, uint32_t theRate = 44100, int theStep = 100)
        : mCount(theCount), mRate(theRate), mStep(theStep)
    { }
    PcmFormat Format() const override { return PcmFormat{1, mRate, 16}; }
    // Gives fewer frames than asked for once the count is reached, and 0 from then on until
    // Rewind; that short count is how the end shows. A large count times the step can pass the
    // 16-bit range, as in the test of Advance, which compares positions and not samples.
    size_t Read(int16_t* theFrames, size_t theMaxFrames) override
    {
        size_t aDone = 0;
        while (aDone < theMaxFrames && mNext < mCount)
            theFrames[aDone++] = static_cast<int16_t>(mStep * mNext++);
        return aDone;
    }
    // Looping needs this: after it, Read starts again from frame 0. It can't fail here, so it
    // returns true.
    bool Rewind() override
    {
        mNext = 0;
        return true;
    }

private:
    int mCount;
    uint32_t mRate;
    int mStep;
    // The next frame to hand out, kept between calls so that blocks of any size join up into one
    // ramp.
    int mNext = 0;
};

// Twelve frames of a five-frame stream are two full passes and two frames of a third, so both
// joins fall inside one render.
TEST(AudioMixerTest, StreamLoopsWithoutAGapAndPausesInPlace)
{
    SoundFixtures::HeadlessAudio anAudio;
    // The channel takes over the stream through the unique_ptr, so the test keeps no handle to it
    // and judges by the output and the channel's counters.
    auto aChannel = anAudio.mDevice.Mixer().CreateChannel(std::make_unique<RampStream>(5));
    ASSERT_TRUE(aChannel);
    aChannel->Play(true, true);
    std::vector<int16_t> anOut = anAudio.Render(12);
    const int kExpected[] = {0, 100, 200, 300, 400, 0, 100, 200, 300, 400, 0, 100};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(anOut[2 * i], kExpected[i]) << "frame " << i;
    // The count runs on through the loop instead of starting again at each pass.
    EXPECT_EQ(aChannel->FramesPlayed(), 12u);

    aChannel->Pause();
    EXPECT_TRUE(aChannel->IsPaused());
    EXPECT_FALSE(aChannel->IsPlaying());
    // A paused channel renders as silence and its count stands still, so nothing of the stream is
    // lost meanwhile.
    anOut = anAudio.Render(3);
    EXPECT_EQ(anOut[0], 0);
    EXPECT_EQ(aChannel->FramesPlayed(), 12u);
    EXPECT_TRUE(aChannel->Resume());
    // The first Resume ended the pause, so a second has nothing to do and says so with false.
    EXPECT_FALSE(aChannel->Resume());
    anOut = anAudio.Render(2);
    // Twelve frames were played before the pause and 12 % 5 = 2, so the sound goes on with frame
    // 2, value 200.
    EXPECT_EQ(anOut[0], 200);
    EXPECT_EQ(anOut[2], 300);
}

// The channel's volume is a linear factor, not the hundredths of a decibel a sound buffer takes,
// and it multiplies with the music gain: 0.5 * 0.5 = 0.25. Frame 1 falls from 100 to 25 and frame
// 3 from 300 to 75. Index 10 is frame 5, past the four frames of the stream, and so silent.
TEST(AudioMixerTest, StreamWithoutLoopStopsAndMusicGainScalesIt)
{
    SoundFixtures::HeadlessAudio anAudio;
    auto aChannel = anAudio.mDevice.Mixer().CreateChannel(std::make_unique<RampStream>(4));
    anAudio.mDevice.Mixer().SetMusicGain(0.5);
    aChannel->SetVolume(0.5);
    aChannel->Play(true, false);
    std::vector<int16_t> anOut = anAudio.Render(8);
    EXPECT_EQ(anOut[2], 25);
    EXPECT_EQ(anOut[6], 75);
    EXPECT_EQ(anOut[10], 0);
    EXPECT_FALSE(aChannel->IsPlaying());
}

// Sources at the mix rate are mixed a stretch at a time: every sample must still be the source's
// times its gain, rounded to the nearest with ties to even, clipped, across the music's refills
// and up to the end of a one-shot effect, in renders of odd lengths.
TEST(AudioMixerTest, SourcesAtTheMixRateGiveTheirSamplesTimesTheGainRoundedToEven)
{
    SoundFixtures::HeadlessAudio anAudio;
    Platform::AudioMixer& aMixer = anAudio.mDevice.Mixer();
    // Music: 5000 frames (more than two decoded blocks), odd steps so that half gains make ties.
    auto aChannel = aMixer.CreateChannel(std::make_unique<RampStream>(5000, 44100, 3));
    ASSERT_TRUE(aChannel);
    aMixer.SetMusicGain(0.5);
    aChannel->Play(true, false);
    // An effect of 700 frames panned right (its left side at -6 dB), loud enough to clip.
    std::vector<int16_t> anEffect;
    // The sign alternates while the size climbs by 47 a sample, to 32759 at frame 697, then wraps
    // to small values. On the right, frame 697 adds up to 32759 + 1045.5, which is over 32767 and
    // must clip.
    for (int i = 0; i < 700; ++i)
        anEffect.push_back(static_cast<int16_t>((i % 2 ? 1 : -1) * (i * 47 % 32768)));
    auto aVoice = aMixer.CreateBuffer(Mono16(44100, anEffect));
    aVoice->SetPan(600);
    aVoice->Play(false);
    double aLeftGain, aRightGain;
    Platform::GainsOfPan(600, &aLeftGain, &aRightGain);
    // The sum is built in float, effect first and then music, and rounded by nearbyint, which in
    // the default rounding mode takes ties to even. After the effect has ended, frame 701 is
    // 1051.5 and becomes 1052, while frame 703 is 1054.5 and becomes 1054.
    auto anExpected = [&](int theFrame, double theGain) {
        float aSum = 0.0f;
        if (theFrame < 700)
            aSum += static_cast<float>(anEffect[size_t(theFrame)]) * static_cast<float>(theGain);
        if (theFrame < 5000)
            aSum += static_cast<float>(3 * theFrame) * 0.5f;
        return static_cast<int>(std::clamp(std::nearbyint(aSum), -32768.0f, 32767.0f));
    };
    int aFrame = 0;
    // The lengths add up to 5099. The effect ends inside the 2047 render and the music inside the
    // last one, whose final 99 frames must be silent. aFrame runs on across the renders while i
    // starts again in each.
    for (size_t aLength : {1u, 7u, 441u, 2047u, 3u, 2600u}) {
        std::vector<int16_t> anOut = anAudio.Render(aLength);
        for (size_t i = 0; i < aLength; ++i, ++aFrame) {
            ASSERT_EQ(anOut[2 * i], anExpected(aFrame, aLeftGain)) << "left, frame " << aFrame;
            ASSERT_EQ(anOut[2 * i + 1], anExpected(aFrame, aRightGain)) << "right, frame " << aFrame;
        }
    }
    EXPECT_FALSE(aVoice->IsPlaying());
    EXPECT_FALSE(aChannel->IsPlaying());
}

// At half the mix rate output frame i falls at source position i / 2, and with a step of 2 its
// value is exactly i. Odd frames lie between two source frames, so a decoder block whose last
// frame isn't joined to the next block's first gives a wrong value at the seam.
TEST(AudioMixerTest, StreamAtHalfRateInterpolatesAcrossDecodedBlocks)
{
    SoundFixtures::HeadlessAudio anAudio;
    auto aChannel = anAudio.mDevice.Mixer().CreateChannel(std::make_unique<RampStream>(5000, 22050, 2));
    aChannel->Play(true, false);
    std::vector<int16_t> anOut;
    // Twenty parts of 441 are 8820 frames, using about 4410 of the 5000 in the stream, so it
    // doesn't end within the test.
    for (int aPart = 0; aPart < 20; ++aPart) {
        std::vector<int16_t> aPiece = anAudio.Render(441); // 10 ms at a time, as a device asks
        anOut.insert(anOut.end(), aPiece.begin(), aPiece.end());
    }
    for (int i = 0; i < 8820; ++i)
        ASSERT_EQ(anOut[2 * i], i) << "frame " << i;
}

// Advancing without mixing moves every voice and music channel exactly as mixing does: positions,
// one-shots ending, loops wrapping, streams pulled and ended, a pause holding everything.
TEST(AudioMixerTest, AdvanceKeepsInStepWithRender)
{
    // The loops cover different ways of wrapping. The 37-sample one goes round more than once
    // within a single chunk, and at 100000 the 3-sample one moves about 2.27 samples a frame, so
    // it steps over its end instead of landing on it.
    struct Case {
        const char* mName;
        uint32_t mFrequency;
        int mSamples;
        bool mLooping;
    };
    // clang-format off
    const Case kCases[] = {
        {"one-shot at the mix rate", 44100, 1000, false},
        {"one-shot, pitched up", 50000, 700, false},
        {"loop, pitched down", 11025, 300, true},
        {"loop shorter than a chunk", 44100, 37, true},
        {"loop stepping past its end", 100000, 3, true},
    };
    // clang-format on
    Platform::AudioMixer aMixed, anAdvanced;
    std::vector<std::shared_ptr<Platform::SoundBuffer>> aMixedVoices, anAdvancedVoices;
    for (const Case& c : kCases) {
        using Voices = std::vector<std::shared_ptr<Platform::SoundBuffer>>;
        // Both mixers get their voices from the same lines, so any difference later comes from
        // Render against Advance and not from the setup.
        const std::pair<Platform::AudioMixer*, Voices*> kPairs[] = {{&aMixed, &aMixedVoices},
                                                                    {&anAdvanced, &anAdvancedVoices}};
        for (const auto& aPair : kPairs) {
            auto aVoice = aPair.first->CreateBuffer(Mono16(22050, Ramp(c.mSamples, 3), c.mName));
            aVoice->SetFrequency(c.mFrequency);
            aVoice->Play(c.mLooping);
            aPair.second->push_back(aVoice);
        }
    }
    // 3000 frames at 22050 last 6000 mix frames, and 1500 at 32000 last about 2067. The loop below
    // runs some 8000 unpaused frames, enough to end the first stream and take the second round
    // more than once.
    auto aMixedMusic = aMixed.CreateChannel(std::make_unique<RampStream>(3000, 22050));
    auto anAdvancedMusic = anAdvanced.CreateChannel(std::make_unique<RampStream>(3000, 22050));
    auto aMixedLoop = aMixed.CreateChannel(std::make_unique<RampStream>(1500, 32000));
    auto anAdvancedLoop = anAdvanced.CreateChannel(std::make_unique<RampStream>(1500, 32000));
    for (auto* aChannel : {&aMixedMusic, &anAdvancedMusic})
        (*aChannel)->Play(true, false);
    for (auto* aChannel : {&aMixedLoop, &anAdvancedLoop})
        (*aChannel)->Play(true, true);
    std::vector<int16_t> anOut(2 * 441);
    for (int aChunk = 0; aChunk < 40; ++aChunk) {
        // Chunks 20 to 22 are paused in both mixers, while the looping sounds are still under way,
        // so a mixer that moved during a pause would fall out of step.
        const bool aPaused = aChunk >= 20 && aChunk < 23;
        aMixed.SetPaused(aPaused);
        anAdvanced.SetPaused(aPaused);
        const size_t aFrames = aChunk % 3 == 0 ? 441 : 97;
        aMixed.Render(anOut.data(), aFrames);
        anAdvanced.Advance(aFrames);
        // The comparison is made after each chunk and not just at the end, so a failure names the
        // first chunk where the two part.
        for (size_t i = 0; i < std::size(kCases); ++i) {
            ASSERT_EQ(anAdvancedVoices[i]->GetPosition(), aMixedVoices[i]->GetPosition())
                << kCases[i].mName << ", chunk " << aChunk;
            ASSERT_EQ(anAdvancedVoices[i]->IsPlaying(), aMixedVoices[i]->IsPlaying())
                << kCases[i].mName << ", chunk " << aChunk;
        }
        ASSERT_EQ(anAdvancedMusic->FramesPlayed(), aMixedMusic->FramesPlayed()) << "chunk " << aChunk;
        ASSERT_EQ(anAdvancedMusic->IsPlaying(), aMixedMusic->IsPlaying()) << "chunk " << aChunk;
        ASSERT_EQ(anAdvancedLoop->FramesPlayed(), aMixedLoop->FramesPlayed()) << "chunk " << aChunk;
    }
    // The checks from here on guard the test itself: had nothing ended or looped, the comparisons
    // above would have passed without trying those cases. The indexes follow the order of kCases.
    EXPECT_FALSE(aMixedVoices[0]->IsPlaying()) << "the one-shots ended on the way";
    EXPECT_TRUE(aMixedVoices[2]->IsPlaying());
    EXPECT_FALSE(aMixedMusic->IsPlaying()) << "the stream ran out on the way";
    EXPECT_GT(aMixedLoop->FramesPlayed(), 1500u) << "the looping stream went round";
}

TEST(AudioMixerTest, BackEndListKnowsTheNullDevice)
{
    std::string anError;
    auto aDevice = Platform::CreateAudioDevice("null", &anError);
    ASSERT_TRUE(aDevice);
    EXPECT_STREQ(aDevice->Name(), "null");
    EXPECT_FALSE(Platform::CreateAudioDevice("no-such", &anError));
    EXPECT_NE(anError.find("no-such"), std::string::npos);
    // A back end whose device cannot open is passed over when no name is given.
    Platform::AddAudioBackEnd(
        "broken", []() -> std::unique_ptr<Platform::AudioDevice> { return nullptr; }, true);
    auto aFallback = Platform::CreateAudioDevice("", &anError);
    // The factory registered above returns nullptr, yet a device comes back, so the failure moved
    // the search on to the null device.
    ASSERT_TRUE(aFallback);
    EXPECT_STREQ(aFallback->Name(), "null");
}

} // namespace
