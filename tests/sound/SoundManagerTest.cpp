// The sound-effect manager: volume and pitch conversions, instance slots, the loading cascade and
// the cached WAV files it writes.
#include "tests/support/SoundFixtures.h"

#include "framework/sound/DSoundManager.h"
#include "platform/AudioFormats.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace SoundFixtures;
using Quib::DSoundManager;

// These tests follow a sound effect from file to mixer. LoadSound tries several file forms for a
// name without extension and puts the samples in a slot chosen by id; CreateInstance takes one of
// 32 playing slots for it, and Play hands it to the null device, whose log shows the final volume,
// pan and frequency. The first tests check the pure conversions, the next group the instance slots
// under a virtual clock, and the last group uses real files in a temporary folder to see which
// loader answered and what the cache holds.
TEST(SoundManagerTest, VolumeFactorToAttenuation)
{
    struct Case {
        double mVolume;
        int32_t mAttenuation;
    };
    // The scale ends abruptly: 0.0431 still gives -2000, but 0.0430 falls below that and becomes
    // -10000, as do zero and negative factors. Factors above 1 are not clamped, so 2.0 gives a
    // positive value.
    const Case kCases[] = {
        {1.0, 0},        {0.5, -605},      {0.25, -1138}, {0.0, -10000},  {0.0433, -1999},
        {0.0431, -2000}, {0.0430, -10000}, {2.0, 650},    {-1.0, -10000},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(DSoundManager::VolumeToAttenuation(aCase.mVolume), aCase.mAttenuation) << aCase.mVolume;
}

TEST(SoundManagerTest, PitchStepsAreSemitonesClampedToTheDeviceRange)
{
    struct Case {
        uint32_t mBase;
        double mSteps;
        uint32_t mFrequency;
    };
    // Twelve steps double or halve the rate. Results are cut to whole numbers, which is why 12
    // steps down from 22050 gives 11024 and one step up from 44100 gives 46722 (44100 x 1.05946 =
    // 46722.3). A hundred steps either way leave the range and stop at 100000 or 100.
    const Case kCases[] = {
        {22050, 12, 44100},   {22050, 0, 22050},  {22050, -12, 11024},
        {22050, 100, 100000}, {22050, -100, 100}, {44100, 1, 46722},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(DSoundManager::PitchedFrequency(aCase.mBase, aCase.mSteps), aCase.mFrequency)
            << aCase.mBase << " " << aCase.mSteps;
}

TEST(SoundManagerTest, CachedFileNames)
{
    struct Case {
        const char* mName;
        const char* mCache;
    };
    // The prefix goes after the last separator of either kind, and the folder part keeps its own
    // slashes. With nothing after the separator the name is just the prefix and extension.
    const Case kCases[] = {
        {"sounds\\boom", "sounds\\cached_boom.wav"},
        {"x", "cached_x.wav"},
        {"a/b\\c", "a/b\\cached_c.wav"},
        {"a\\b/c", "a\\b/cached_c.wav"},
        {"dir/", "dir/cached_.wav"},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Quib::GetCachedSoundName(aCase.mName), aCase.mCache);
}

// A manager on a null device with a virtual clock and one 22050 Hz sound in id 1.
struct ManagerFixture : public ::testing::Test {
    // Starting at 5000 puts the clock more than a second past the manager's initial sweep tick of
    // 0, so the first instance created triggers a sweep.
    Platform::VirtualClock mClock{5000};
    Platform::ScopedClock mClockScope{&mClock};
    HeadlessAudio mAudio;
    TestSupport::TempDir mDir;
    // Declared last so that the clock and the device exist before the manager is built and outlive
    // it when the fixture is torn down.
    DSoundManager mManager{&mAudio.mDevice, false};

    void SetUp() override
    {
        mDir.ChangeInto();
        // The 64 frames at half the output rate last 128 output frames, short enough for a small
        // Render to play the sound out.
        std::vector<int16_t> aSamples(64, 1000);
        WriteBytes("beep.wav", Wav16(1, 22050, aSamples));
        ASSERT_TRUE(mManager.LoadSound(1, "beep"));
    }
};

TEST_F(ManagerFixture, InstancesStartWithTheBaseValuesAndPlayAtTheirSettings)
{
    ASSERT_TRUE(mManager.SetBaseVolume(1, 0.5));
    ASSERT_TRUE(mManager.SetBasePan(1, 300));
    // Base values belong to the sound and the effects volume to the whole manager; the two are
    // multiplied when an instance's volume is worked out.
    mManager.SetSfxVolume(0.5);
    Quib::SoundInstance* anInstance = mManager.CreateInstance(1);
    ASSERT_NE(anInstance, nullptr);
    anInstance->SetPan(-1000);
    anInstance->AdjustPitch(12);
    EXPECT_FALSE(anInstance->IsPlaying());
    ASSERT_TRUE(anInstance->Play(true, false));
    EXPECT_TRUE(anInstance->IsPlaying());
    auto aLog = mAudio.mDevice.StartedSounds();
    ASSERT_EQ(aLog.size(), 1u);
    EXPECT_EQ(aLog[0].mName, "beep.wav");
    EXPECT_EQ(aLog[0].mVolume, -1138); // 0.5 x 0.5
    // Base pan and instance pan are added: 300 - 1000 = -700.
    EXPECT_EQ(aLog[0].mPan, -700);
    EXPECT_EQ(aLog[0].mFrequency, 44100u);
    EXPECT_TRUE(aLog[0].mLooping);
    // A later base volume does not reach an instance that exists already.
    mManager.SetBaseVolume(1, 1.0);
    EXPECT_EQ(static_cast<Quib::DSoundInstance*>(anInstance)->GetBuffer()->GetVolume(), -1138);
    // The effects volume does reach existing instances. This one kept the base of 0.5 it was
    // created with, so it moves from 0.5 x 0.5 to 0.5 x 1.0, which is -605.
    mManager.SetSfxVolume(1.0);
    EXPECT_EQ(static_cast<Quib::DSoundInstance*>(anInstance)->GetBuffer()->GetVolume(), -605);
}

TEST_F(ManagerFixture, IdsAbove255AreRefused)
{
    EXPECT_FALSE(mManager.LoadSound(256, "beep"));
    EXPECT_FALSE(mManager.SetBaseVolume(256, 1.0));
    EXPECT_FALSE(mManager.SetBasePan(256, 0));
    EXPECT_EQ(mManager.CreateInstance(256), nullptr);
    // The highest valid id is 255, so this pins the upper edge of the range against the refusals
    // at 256.
    ASSERT_TRUE(mManager.LoadSound(255, "beep"));
    EXPECT_NE(mManager.CreateInstance(255), nullptr);
    EXPECT_EQ(mManager.CreateInstance(7), nullptr); // nothing loaded there
}

TEST_F(ManagerFixture, TheThirtyThirdInstanceWaitsForAFinishedAutoReleaseOne)
{
    std::vector<Quib::SoundInstance*> anInstances;
    for (int i = 0; i < 32; ++i) {
        Quib::SoundInstance* anInstance = mManager.CreateInstance(1);
        ASSERT_NE(anInstance, nullptr) << i;
        // Auto-release lets the manager take the slot back once the sound ends, without a call to
        // Release.
        anInstance->Play(false, true);
        anInstances.push_back(anInstance);
    }
    // All 32 slots are still playing, and a playing instance is not cut off to make room, so the
    // caller gets null.
    EXPECT_EQ(mManager.CreateInstance(1), nullptr);
    // 64 frames at 22050 Hz take 128 output frames; all of them end.
    mAudio.Render(200);
    EXPECT_FALSE(anInstances[0]->IsPlaying());
    // The clock has not moved since the first instance, so no timed sweep is due. The slot is
    // freed because the search itself accepts a finished auto-release instance.
    Quib::SoundInstance* aNext = mManager.CreateInstance(1);
    EXPECT_NE(aNext, nullptr);
    EXPECT_EQ(mManager.mPlayingSounds[0], aNext); // the first slot was reused
}

TEST_F(ManagerFixture, TheSweepRunsOnlyAfterMoreThanASecondEvenAcrossTheTickWrap)
{
    Quib::SoundInstance* aFirst = mManager.CreateInstance(1); // 5000 - 0 > 1000: sweeps
    Quib::SoundInstance* aSecond = mManager.CreateInstance(1);
    EXPECT_EQ(mManager.mLastSweepTick, 5000u);
    aFirst->Release();
    aSecond->Release();
    // The clock stands at 6000 now, a difference of exactly 1000. The test is for more than 1000,
    // so the last sweep tick must stay at 5000.
    mClock.Advance(1000);
    Quib::SoundInstance* aThird = mManager.CreateInstance(1); // exactly 1000 ms: no sweep
    EXPECT_EQ(mManager.mLastSweepTick, 5000u);
    EXPECT_EQ(mManager.mPlayingSounds[0], aThird);  // the released first slot, taken on demand
    EXPECT_EQ(mManager.mPlayingSounds[1], aSecond); // still waiting for a sweep
    // Looping keeps the first slot busy, so the calls that follow have to look further for a free
    // one.
    aThird->Play(true, false);
    // At 6001 the difference is 1001, so the next creation sweeps and stores the new tick.
    mClock.Advance(1);
    mManager.CreateInstance(1);
    EXPECT_EQ(mManager.mLastSweepTick, 6001u);

    // Near the top of the 32-bit tick the unsigned difference still counts right.
    mManager.mLastSweepTick = 0xFFFFFF00u;
    mClock.Advance(0x100000000ull + 744 - 6001); // the tick wraps to 0xFFFFFF00 + 1000
    ASSERT_EQ(mClock.Milliseconds(), 744u);
    mManager.CreateInstance(1);
    // Unsigned subtraction gives 744 - 0xFFFFFF00 = 1000 across the wrap, still not more than a
    // second. One more millisecond makes it 1001, and the sweep runs at 745.
    EXPECT_EQ(mManager.mLastSweepTick, 0xFFFFFF00u);
    mClock.Advance(1);
    mManager.CreateInstance(1);
    EXPECT_EQ(mManager.mLastSweepTick, 745u);
}

TEST_F(ManagerFixture, StopRewindsAndStopAllKeepsAutoRelease)
{
    Quib::SoundInstance* anInstance = mManager.CreateInstance(1);
    anInstance->Play(false, true);
    // Playback has to move off 0 first, or the rewind checked below would prove nothing.
    mAudio.Render(10);
    auto* aDSound = static_cast<Quib::DSoundInstance*>(anInstance);
    EXPECT_GT(aDSound->GetBuffer()->GetPosition(), 0u);
    mManager.StopAllInstances();
    EXPECT_FALSE(anInstance->IsPlaying());
    EXPECT_EQ(aDSound->GetBuffer()->GetPosition(), 0u);
    EXPECT_TRUE(aDSound->mAutoRelease);
    // An instance counts as released once it has stopped and auto-release is still set, so after
    // StopAllInstances its slot can be used again.
    EXPECT_TRUE(anInstance->IsReleased());

    Quib::SoundInstance* aSecond = mManager.CreateInstance(1);
    aSecond->Play(false, true);
    aSecond->Stop(); // a plain Stop clears auto-release
    // With auto-release cleared, the stopped instance still belongs to its holder and keeps its
    // slot until it is released.
    EXPECT_FALSE(aSecond->IsReleased());
}

TEST_F(ManagerFixture, MasterVolumeIsOurOwnGainInSixteenBitSteps)
{
    mManager.SetMixerVolume(0.5);
    // The gain is cut to a 16-bit step: 0.5 x 65535 = 32767.5 becomes 32767. Reading it back
    // therefore gives slightly less than 0.5, while 1.0 comes back exactly.
    EXPECT_DOUBLE_EQ(mAudio.mDevice.Mixer().GetMasterGain(), 32767.0 / 65535.0);
    EXPECT_DOUBLE_EQ(mManager.GetMixerVolume(), 32767.0 / 65535.0);
    mManager.SetMixerVolume(1.0);
    EXPECT_DOUBLE_EQ(mManager.GetMixerVolume(), 1.0);
}

TEST_F(ManagerFixture, PlaySampleHelpersPlayOnceWithAutoRelease)
{
    EXPECT_TRUE(Quib::PlaySampleOn(&mManager, 1));
    EXPECT_TRUE(Quib::PlaySamplePannedOn(&mManager, 1, 2500));
    // Nothing is loaded under id 9, so the helper answers false and the log below stays at two
    // entries.
    EXPECT_FALSE(Quib::PlaySampleOn(&mManager, 9));
    auto aLog = mAudio.mDevice.StartedSounds();
    ASSERT_EQ(aLog.size(), 2u);
    EXPECT_FALSE(aLog[0].mLooping);
    EXPECT_EQ(aLog[1].mPan, 2500);
    EXPECT_TRUE(mManager.mPlayingSounds[0]->mAutoRelease);
}

TEST(SilentSoundManagerTest, AnswersWithoutADevice)
{
    // A null device selects silent behaviour: loads succeed without looking for a file and
    // instances exist but refuse to play. The id limit still applies, so callers see the same
    // refusals as with sound.
    DSoundManager aManager(nullptr, false);
    EXPECT_FALSE(aManager.IsInitialized());
    EXPECT_TRUE(aManager.LoadSound(3, "no such sound"));
    EXPECT_FALSE(aManager.LoadSound(256, "x"));
    Quib::SoundInstance* anInstance = aManager.CreateInstance(3);
    ASSERT_NE(anInstance, nullptr);
    EXPECT_FALSE(anInstance->Play(false, true));
    EXPECT_FALSE(anInstance->IsPlaying());
    // The setting is remembered even though nothing can be heard, so code that reads its volume
    // back still works.
    anInstance->SetVolume(0.3);
    EXPECT_DOUBLE_EQ(anInstance->GetVolume(), 0.3);
    EXPECT_EQ(aManager.CreateInstance(256), nullptr);
}

TEST(SoundManagerMp3Test, AskingForMp3ReportsTheMissingDecoderAndGoesOn)
{
    Platform::HeadlessMessageBoxes aBoxes;
    // The boxes must be in place before the manager is built, since its constructor is what
    // reports the missing decoder.
    Platform::ScopedMessageBoxes aScope(&aBoxes);
    HeadlessAudio anAudio;
    DSoundManager aManager(&anAudio.mDevice, true);
    EXPECT_TRUE(aManager.IsInitialized());
    // The request for mp3 is dropped after the report, but the manager itself stays usable. Asking
    // for that loader directly just fails.
    EXPECT_FALSE(aManager.mUseFMod);
    auto aShown = aBoxes.ShownBoxes();
    ASSERT_EQ(aShown.size(), 1u);
    EXPECT_EQ(aShown[0].mRequest.mCaption, "Error");
    EXPECT_EQ(aShown[0].mRequest.mText, "Can't find fmod.dll.");
    EXPECT_FALSE(aManager.LoadWithFMod(0, "x.mp3"));
}

// The loading cascade ---------------------------------------------------------------------------

struct CascadeFixture : public ::testing::Test {
    HeadlessAudio mAudio;
    TestSupport::TempDir mDir;
    DSoundManager mManager{&mAudio.mDevice, false};

    void SetUp() override
    {
        mDir.ChangeInto();
        ASSERT_EQ(mkdir("sounds", 0755), 0);
    }

    // The name stored with the samples is the path they were read from, which tells a decoded
    // source apart from its cache. An empty slot gives "(none)".
    std::string LoadedName(unsigned int theId)
    {
        auto aSound = mManager.GetSourceSound(theId);
        return aSound ? aSound->Data()->mName : std::string("(none)");
    }

    // Sets access and write time to the same whole second, so tests can make a cache fresh or
    // stale without waiting. A failed assertion leaves only this helper, not the calling test.
    void SetModified(const char* thePath, time_t theSeconds)
    {
        struct timespec aTimes[2] = {{theSeconds, 0}, {theSeconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, thePath, aTimes, 0), 0);
    }
};

TEST_F(CascadeFixture, OggIsDecodedOnceAndThenReadFromItsCache)
{
    ASSERT_TRUE(MakeOgg("sounds/x.ogg", 1, 22050, 3000));
    // A fixed write time lets the test work out the exact timestamp that the cache must contain.
    SetModified("sounds/x.ogg", 1300000000);
    ASSERT_TRUE(mManager.LoadSound(4, "sounds\\x"));
    EXPECT_EQ(LoadedName(4), "sounds\\x.ogg");
    auto aDecoded = mManager.GetSourceSound(4)->Data();
    EXPECT_EQ(aDecoded->mFormat.mRate, 22050u);
    EXPECT_EQ(aDecoded->Frames(), 3000u);

    // The cache holds the layout byte for byte.
    std::vector<uint8_t> aCache = ReadBytes("sounds/cached_x.wav");
    const std::string aSource = "sounds\\x.ogg";
    const size_t n = aSource.size();
    // The fixed part is 62 bytes: 12 for the RIFF header, 24 for the format chunk, 8 + 2 + 8 for
    // the "dep " header, name length and time, and 8 for the data header. With n = 12 and 3000
    // frames of 2 bytes, the file has 6074.
    ASSERT_EQ(aCache.size(), 62 + n + 6000);
    std::vector<uint8_t> anExpected;
    PutText(anExpected, "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so 62 becomes 54.
    Put32(anExpected, static_cast<uint32_t>(6000 + 54 + n));
    PutText(anExpected, "WAVEfmt ");
    Put32(anExpected, 16);
    Put16(anExpected, 1);
    Put16(anExpected, 1);
    Put32(anExpected, 22050);
    Put32(anExpected, 44100);
    Put16(anExpected, 2);
    Put16(anExpected, 16);
    PutText(anExpected, "dep ");
    // This chunk holds a 2-byte name length, the name without a terminator and an 8-byte time,
    // hence n + 10.
    Put32(anExpected, static_cast<uint32_t>(n + 10));
    Put16(anExpected, static_cast<uint32_t>(n));
    PutText(anExpected, aSource);
    // Turns Unix seconds into Windows file time, which counts 100-nanosecond units from 1601;
    // 11644473600 is the number of seconds between the two starting points. The low half is stored
    // first.
    uint64_t aTime = (1300000000ull + 11644473600ull) * 10000000ull;
    Put32(anExpected, static_cast<uint32_t>(aTime));
    Put32(anExpected, static_cast<uint32_t>(aTime >> 32));
    PutText(anExpected, "data");
    Put32(anExpected, 6000);
    anExpected.insert(anExpected.end(), aDecoded->mBytes.begin(), aDecoded->mBytes.end());
    EXPECT_EQ(aCache, anExpected);

    // The next load reads the cache.
    ASSERT_TRUE(mManager.LoadSound(5, "sounds\\x"));
    EXPECT_EQ(LoadedName(5), "sounds\\cached_x.wav");
    EXPECT_EQ(mManager.GetSourceSound(5)->Data()->mBytes, aDecoded->mBytes);

    // A touched source makes the cache stale: decoded again and the cache rewritten.
    SetModified("sounds/x.ogg", 1300000100);
    ASSERT_TRUE(mManager.LoadSound(6, "sounds\\x"));
    EXPECT_EQ(LoadedName(6), "sounds\\x.ogg");
    // Loading once more shows that the decode also wrote a new cache: had the old one been left,
    // this would name the ogg file again.
    ASSERT_TRUE(mManager.LoadSound(7, "sounds\\x"));
    EXPECT_EQ(LoadedName(7), "sounds\\cached_x.wav");
}

TEST_F(CascadeFixture, CacheNamingAnotherFileIsNotTrusted)
{
    // A cache whose "dep " chunk names a file that is not this sound's source is refused, even
    // when that file's time matches.
    TestSupport::WriteFileText("other.txt", "x");
    // The real time of the other file is used so that the time check would pass. Only the
    // comparison of names can then refuse the cache.
    uint64_t aTime = Platform::GetFileWriteTime("other.txt");
    std::vector<uint8_t> aDep;
    Put16(aDep, 9);
    PutText(aDep, "other.txt");
    Put32(aDep, static_cast<uint32_t>(aTime));
    Put32(aDep, static_cast<uint32_t>(aTime >> 32));
    WriteBytes("sounds/cached_y.wav", Riff({FmtChunk(1, 1, 8000, 16), Chunk("dep ", aDep), Chunk("data", {0, 0})}));
    // No wav, ogg or au exists for this name, so once the cache is refused the load has nothing to
    // fall back on.
    EXPECT_FALSE(mManager.LoadSound(1, "sounds/y"));
    EXPECT_EQ(LoadedName(1), "(none)");
}

TEST_F(CascadeFixture, PlainWavComesBeforeOggAndAuComesLast)
{
    WriteBytes("sounds/w.wav", Wav16(1, 8000, {1, 2, 3}));
    ASSERT_TRUE(MakeOgg("sounds/w.ogg", 1, 22050, 100));
    ASSERT_TRUE(mManager.LoadSound(1, "sounds/w"));
    EXPECT_EQ(LoadedName(1), "sounds/w.wav");
    // A plain wav needs no decoding, so no cached copy is written for it.
    EXPECT_FALSE(Platform::FileExists("sounds/cached_w.wav"));

    std::vector<uint8_t> anAu;
    PutText(anAu, ".snd");
    // The header fields are big-endian. The first gives the start of the samples, 24 = 4 bytes of
    // magic + 5 fields of 4, and the second their length of 2 bytes, which are appended below.
    for (uint32_t aField : {24u, 2u, 1u, 8000u, 1u})
        Put32BigEndian(anAu, aField);
    anAu.push_back(0xFF);
    anAu.push_back(0x80);
    WriteBytes("sounds/a.au", anAu);
    ASSERT_TRUE(mManager.LoadSound(2, "sounds/a"));
    EXPECT_EQ(LoadedName(2), "sounds/a.au");
    EXPECT_TRUE(Platform::FileExists("sounds/cached_a.wav"));
    ASSERT_TRUE(mManager.LoadSound(3, "sounds/a"));
    EXPECT_EQ(LoadedName(3), "sounds/cached_a.wav");
}

TEST_F(CascadeFixture, EveryLoaderFailingLeavesTheSlotAsItWas)
{
    WriteBytes("sounds/bad.wav", Riff({FmtChunk(1, 1, 8000, 16), Chunk("data", {1, 2, 3, 4})}));
    std::vector<uint8_t> aBroken = ReadBytes("sounds/bad.wav");
    // Cutting the last byte leaves a data chunk that announces 4 bytes but has 3, so the wav
    // loader must refuse it instead of playing what is there.
    aBroken.resize(aBroken.size() - 1);
    WriteBytes("sounds/bad.wav", aBroken);
    // The ogg and au files carry the right opening bytes and nothing valid after them, so a loader
    // that checks only the start would be caught.
    TestSupport::WriteFileText("sounds/bad.ogg", "OggS but not really");
    TestSupport::WriteFileText("sounds/bad.au", ".snd");
    EXPECT_FALSE(mManager.LoadSound(9, "sounds/bad"));
    EXPECT_EQ(LoadedName(9), "(none)");
    EXPECT_EQ(mManager.CreateInstance(9), nullptr);

    // A sound already in the slot stays there when a reload fails.
    WriteBytes("sounds/good.wav", Wav16(1, 8000, {5, 6}));
    ASSERT_TRUE(mManager.LoadSound(9, "sounds/good"));
    // The slot may only be replaced after a loader has succeeded. Clearing it first would lose the
    // good sound here.
    EXPECT_FALSE(mManager.LoadSound(9, "sounds/bad"));
    EXPECT_EQ(LoadedName(9), "sounds/good.wav");
}

TEST_F(CascadeFixture, AnUnwritableCacheOnlyMeansDecodingAgain)
{
    // A folder in the cache file's place: the write fails (even for root), the load does not.
    ASSERT_TRUE(MakeOgg("sounds/x.ogg", 2, 44100, 500));
    ASSERT_EQ(mkdir("sounds/cached_x.wav", 0755), 0);
    EXPECT_TRUE(mManager.LoadSound(1, "sounds/x"));
    // Calling the writer directly shows that it does report the failure; LoadSound above succeeded
    // in spite of it.
    EXPECT_FALSE(mManager.WriteCachedWav(1, "sounds/cached_x.wav", "sounds/x.ogg"));
    EXPECT_TRUE(mManager.LoadSound(2, "sounds/x"));
    // Without a usable cache, the second load has to decode the ogg again.
    EXPECT_EQ(LoadedName(2), "sounds/x.ogg");
    EXPECT_EQ(mManager.GetSourceSound(2)->Data()->mFormat.mChannels, 2);
}

TEST_F(CascadeFixture, ReleasedSoundsStayAliveForTheirInstances)
{
    WriteBytes("sounds/r.wav", Wav16(1, 44100, std::vector<int16_t>(100, 3000)));
    ASSERT_TRUE(mManager.LoadSound(1, "sounds/r"));
    Quib::SoundInstance* anInstance = mManager.CreateInstance(1);
    anInstance->Play(false, false);
    // The manager gives up its own hold on the samples, but the instance keeps them alive while it
    // plays. If it did not, the render below would read freed memory.
    mManager.ReleaseSounds();
    EXPECT_EQ(mManager.GetSourceSound(1), nullptr);
    std::vector<int16_t> anOut = mAudio.Render(4);
    EXPECT_EQ(anOut[0], 3000);
}

} // namespace
