// The fmod.dll music interface on a fake entry-point table that records its calls: module and
// sample songs, the sample cache, joined samples.
#include "tests/support/SoundFixtures.h"

#include "framework/sound/FModMusicInterface.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using namespace SoundFixtures;

// One sample as the fake library holds it: raw bytes plus the format needed to convert between
// bytes and samples. The tests fill it in the order data, mode, rate.
struct FakeSample {
    std::vector<uint8_t> mData;
    unsigned int mMode = 0; // 0x20 mono, 0x08 8-bit
    int mRate = 44100;
    // Size of one sample over all its channels: mode 0 gives 2 * 2 = 4 bytes, 0x20 gives 2, and
    // 0x28 gives 1. It is never 0, so lengths can be divided by it.
    unsigned int BytesPerSample() const { return ((mMode & 0x20) ? 1 : 2) * ((mMode & 0x08) ? 1 : 2); }
};

// All state behind the fake entry points. A test sets up mFiles and mAllocFails beforehand, and
// reads mCalls and mLocked afterwards.
struct Fake {
    std::map<std::string, FakeSample> mFiles; // what Sample_Load finds
    std::vector<std::string> mCalls;
    // Looked up with [], so a channel that was never played reads as silent.
    std::map<int, bool> mChannelPlaying;
    bool mAllocFails = false;
    // Owns every sample handed out. The pointers stay valid when the vector grows, and freeing
    // only records a call, so a test can still look into a sample afterwards.
    std::vector<std::unique_ptr<FakeSample>> mLive;
    // Goes up with each successful lock and down with each unlock; 0 at the end of a test means
    // that they were paired.
    int mLocked = 0;
};
// The entry points are lambdas without captures, so this global is their only way to the current
// test's state. It must be set before any of them is called.
Fake* gFake = nullptr;

// The order of the entries is part of what the tests compare, so the wording here and in the
// expected lists has to match exactly.
void Call(const std::string& theText)
{
    gFake->mCalls.push_back(theText);
}

// Valid only for handles that came from Sample_Load or Sample_Alloc; module songs use a made-up
// handle instead.
FakeSample* S(void* theSample)
{
    return static_cast<FakeSample*>(theSample);
}

// Builds the table on the heap, to be deleted by the interface's last hold and not by the fixture.
// Lock, unlock and the plain queries record nothing, so expected call lists need not mention them.
Quib::FMOD_INSTANCE* MakeFakeTable()
{
    auto* aTable = new Quib::FMOD_INSTANCE(true);
    aTable->FSOUND_Sample_Load = [](int, const char* theName, unsigned int, int) -> void* {
        // Recorded before the lookup, so failed attempts show up in the list as well.
        Call(std::string("Sample_Load ") + theName);
        auto anIt = gFake->mFiles.find(theName);
        if (anIt == gFake->mFiles.end())
            return nullptr;
        // Each load hands out its own copy, so writing into a loaded sample does not change the
        // entry in mFiles.
        gFake->mLive.push_back(std::make_unique<FakeSample>(anIt->second));
        return gFake->mLive.back().get();
    };
    aTable->FSOUND_Sample_Alloc = [](int, int theLength, unsigned int theMode, int theRate, int, int, int) -> void* {
        // Also noted when the allocation is about to fail, which matters to tests that search the
        // list for it.
        Call("Sample_Alloc " + std::to_string(theLength) + " " + std::to_string(theMode));
        if (gFake->mAllocFails)
            return nullptr;
        auto aSample = std::make_unique<FakeSample>();
        aSample->mMode = theMode;
        aSample->mRate = theRate;
        // The length is counted in samples and the buffer in bytes: 5 samples of mode 2 have
        // neither the mono nor the 8-bit bit set and take 5 * 4 = 20 bytes.
        aSample->mData.resize(static_cast<size_t>(theLength) * aSample->BytesPerSample());
        gFake->mLive.push_back(std::move(aSample));
        return gFake->mLive.back().get();
    };
    // Deliberately keeps the memory; mLive releases it together with the fixture.
    aTable->FSOUND_Sample_Free = [](void*) { Call("Sample_Free"); };
    aTable->FSOUND_Sample_Lock = [](void* theSample, int theOffset, int theLength, void** thePtr1, void** thePtr2,
                                    unsigned int* theLen1, unsigned int* theLen2) -> int {
        // Offset and length are in bytes here. A 20-byte sample accepts offset 8 with length 12
        // and refuses 13, leaving the output pointers and the lock count alone.
        if (static_cast<size_t>(theOffset + theLength) > S(theSample)->mData.size())
            return 0;
        // The buffer does not wrap around, so the first pointer covers the whole range and the
        // second part is empty.
        ++gFake->mLocked;
        *thePtr1 = S(theSample)->mData.data() + theOffset;
        *theLen1 = static_cast<unsigned int>(theLength);
        *thePtr2 = nullptr;
        *theLen2 = 0;
        return 1;
    };
    aTable->FSOUND_Sample_Unlock = [](void*, void*, void*, unsigned int, unsigned int) -> int {
        --gFake->mLocked;
        return 1;
    };
    aTable->FSOUND_Sample_SetLoopPoints = [](void*, int theStart, int theEnd) -> int {
        Call("SetLoopPoints " + std::to_string(theStart) + " " + std::to_string(theEnd));
        return 1;
    };
    aTable->FSOUND_Sample_GetLength = [](void* theSample) -> unsigned int {
        // Back from bytes to samples: 12 bytes of mode 0 are 3 samples.
        return static_cast<unsigned int>(S(theSample)->mData.size() / S(theSample)->BytesPerSample());
    };
    // Only the rate is filled in; the other outputs stay untouched.
    aTable->FSOUND_Sample_GetDefaults = [](void* theSample, int* theRate, int*, int*, int*) -> int {
        *theRate = S(theSample)->mRate;
        return 1;
    };
    aTable->FSOUND_Sample_GetMode = [](void* theSample) -> unsigned int { return S(theSample)->mMode; };
    aTable->FSOUND_PlaySound = [](int theChannel, void*) -> int {
        Call("PlaySound " + std::to_string(theChannel));
        gFake->mChannelPlaying[theChannel] = true;
        // Returns the requested channel itself, so a song keeps playing on the channel named after
        // its id.
        return theChannel;
    };
    aTable->FSOUND_StopSound = [](int theChannel) -> int {
        Call("StopSound " + std::to_string(theChannel));
        gFake->mChannelPlaying[theChannel] = false;
        return 1;
    };
    aTable->FSOUND_SetVolume = [](int theChannel, int theVolume) -> int {
        Call("SetVolume " + std::to_string(theChannel) + " " + std::to_string(theVolume));
        return 1;
    };
    aTable->FSOUND_SetPaused = [](int theChannel, int thePaused) -> int {
        Call("SetPaused " + std::to_string(theChannel) + " " + std::to_string(thePaused));
        return 1;
    };
    aTable->FSOUND_SetLoopMode = [](int theChannel, unsigned int theMode) -> int {
        Call("SetLoopMode " + std::to_string(theChannel) + " " + std::to_string(theMode));
        return 1;
    };
    aTable->FSOUND_IsPlaying = [](int theChannel) -> int { return gFake->mChannelPlaying[theChannel] ? 1 : 0; };
    aTable->FMUSIC_LoadSong = [](const char* theName) -> void* {
        Call(std::string("LoadSong ") + theName);
        // Just this one name loads. The handle is never dereferenced, because the module entry
        // points all ignore it.
        return std::string(theName) == "music/song.mod" ? reinterpret_cast<void*>(0x1234) : nullptr;
    };
    aTable->FMUSIC_PlaySong = [](void*) -> int {
        Call("PlaySong");
        return 1;
    };
    aTable->FMUSIC_StopSong = [](void*) -> int {
        Call("StopSong");
        return 1;
    };
    aTable->FMUSIC_SetLooping = [](void*, int theLooping) -> int {
        Call("SetLooping " + std::to_string(theLooping));
        return 1;
    };
    aTable->FMUSIC_SetOrder = [](void*, int theOrder) -> int {
        Call("SetOrder " + std::to_string(theOrder));
        return 1;
    };
    aTable->FMUSIC_SetPaused = [](void*, int thePaused) -> int {
        Call("SetModulePaused " + std::to_string(thePaused));
        return 1;
    };
    aTable->FMUSIC_SetMasterVolume = [](void*, int theVolume) -> int {
        Call("SetMasterVolume " + std::to_string(theVolume));
        return 1;
    };
    // A module song never reports itself as playing here, so IsPlaying is tested with sample
    // songs.
    aTable->FMUSIC_IsPlaying = [](void*) -> int { return 0; };
    return aTable;
}

// Puts the fake table in place before the test body creates its interface. That interface is a
// local of the body, so it is gone by the time TearDown runs.
struct FModFixture : public ::testing::Test {
    Fake mFake;
    TestSupport::TempDir mDir;

    void SetUp() override
    {
        gFake = &mFake;
        // The songs use relative paths, so the directory has to change before music is created;
        // the cached wav is written into it.
        mDir.ChangeInto();
        ASSERT_EQ(mkdir("music", 0755), 0);
        // A table left behind by an earlier test would be caught here instead of being
        // overwritten.
        ASSERT_EQ(Quib::gFModInstance, nullptr);
        Quib::gFModInstance = MakeFakeTable();
    }
    void TearDown() override
    {
        EXPECT_EQ(Quib::gFModInstance, nullptr); // the last hold deleted the table
        gFake = nullptr;
    }
};

// Uses no fixture, so there is no table to find. The message box scope has to stand before the
// interface, so that the report goes to the recording boxes.
TEST(FModMissingTest, NoLibraryIsReportedAndTheInterfaceStaysSilent)
{
    Platform::HeadlessMessageBoxes aBoxes;
    Platform::ScopedMessageBoxes aScope(&aBoxes);
    Quib::FModMusicInterface aMusic;
    EXPECT_FALSE(aMusic.HasLibrary());
    // Must hold before the first box is read. The failing calls after it do not use the library
    // and leave the instance null.
    ASSERT_EQ(aBoxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(aBoxes.ShownBoxes()[0].mRequest.mText, "Can't find fmod.dll.");
    EXPECT_FALSE(aMusic.LoadMusic(1, "music/song.mod"));
    EXPECT_FALSE(aMusic.LoadSampleMusic(1, "music/x", true));
    EXPECT_FALSE(aMusic.IsPlaying(1));
    EXPECT_EQ(Quib::gFModInstance, nullptr);
}

TEST_F(FModFixture, ModuleSongCallsInOrder)
{
    Quib::FModMusicInterface aMusic;
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/song.mod"));
    EXPECT_FALSE(aMusic.LoadMusic(2, "music/none.mod"));
    // Drops the two load calls, so that the comparison covers only SetVolume and PlayMusic.
    mFake.mCalls.clear();
    aMusic.SetVolume(0.5);
    aMusic.PlayMusic(1, 3, true);
    // Volumes reach the library as 0 to 100, so 0.5 arrives as 50. The start position 3 is set
    // after PlaySong, not before it.
    const std::vector<std::string> kExpected = {"SetMasterVolume 0", "SetMasterVolume 50", "SetLooping 1", "PlaySong",
                                                "SetOrder 3"};
    EXPECT_EQ(mFake.mCalls, kExpected);
}

TEST_F(FModFixture, SampleSongsPlayOnTheirChannelAndReportPlaying)
{
    // The song is loaded by its name without the extension, while the fake knows it under the full
    // file name.
    mFake.mFiles["music/loop.ogg"] = FakeSample{std::vector<uint8_t>(400, 7), 0, 22050};
    Quib::FModMusicInterface aMusic;
    ASSERT_TRUE(aMusic.LoadSampleMusic(5, "music/loop", true));
    mFake.mCalls.clear();
    aMusic.PlayMusic(5, 0, false);
    // The song id doubles as the channel number, which is why 5 appears in every call.
    const std::vector<std::string> kExpected = {"PlaySound 5", "SetLoopMode 5 2", "SetVolume 5 100"};
    EXPECT_EQ(mFake.mCalls, kExpected);
    EXPECT_TRUE(aMusic.IsPlaying(5));
    aMusic.FadeOut(5, true, 0.5);
    // The fade takes 0.5 off per update, from 1 to 0.5 to 0. The third update makes sure that the
    // end is passed and the song is stopped.
    for (int i = 0; i < 3; ++i)
        aMusic.Update();
    EXPECT_FALSE(aMusic.IsPlaying(5));
    // FadeOut on a silent song starts the step all the same on this side.
    aMusic.FadeOut(5, false, 0.1);
    Quib::FModSongRecord aRecord;
    ASSERT_TRUE(aMusic.GetSongRecord(5, &aRecord));
    // A fade out is stored as a negative step. Comparing doubles exactly works because negation
    // does not round.
    EXPECT_EQ(aRecord.mVolumeAdd, -0.1);
}

TEST_F(FModFixture, OggSampleIsCachedAsAPlainWavAndTheCacheIsUsedNextTime)
{
    std::vector<uint8_t> aData;
    // Rising values, so that a shifted or shortened copy would not go unnoticed.
    for (int i = 0; i < 40; ++i)
        aData.push_back(static_cast<uint8_t>(i));
    mFake.mFiles["music/t.ogg"] = FakeSample{aData, 0x20, 32000}; // mono 16-bit
    Quib::FModMusicInterface aMusic;
    void* aSample = aMusic.LoadCachedSample("music/t");
    ASSERT_NE(aSample, nullptr);
    // The data was reached through a lock, which must be given back.
    EXPECT_EQ(mFake.mLocked, 0);
    std::vector<uint8_t> anExpected;
    PutText(anExpected, "RIFF");
    // The RIFF size leaves out its own 8 bytes: a 44-byte header plus 40 data bytes gives 84 - 8 =
    // 76.
    Put32(anExpected, 40 + 36);
    PutText(anExpected, "WAVEfmt ");
    Put32(anExpected, 16);
    // Format 1 is plain PCM, followed by one channel. With 2 bytes per sample the byte rate is
    // 32000 * 2 = 64000 and the block size 2.
    Put16(anExpected, 1);
    Put16(anExpected, 1);
    Put32(anExpected, 32000);
    Put32(anExpected, 64000);
    Put16(anExpected, 2);
    Put16(anExpected, 16);
    PutText(anExpected, "data");
    Put32(anExpected, 40);
    anExpected.insert(anExpected.end(), aData.begin(), aData.end());
    EXPECT_EQ(ReadBytes("music/cached_t.wav"), anExpected);

    // The fake loads from mFiles and not from the disk, so the written cache file has to be
    // registered by hand.
    mFake.mFiles["music/cached_t.wav"] = FakeSample{aData, 0x20, 32000};
    mFake.mCalls.clear();
    EXPECT_NE(aMusic.LoadCachedSample("music/t"), nullptr);
    // A single call shows that the cache is tried first and that the ogg file is not opened again.
    EXPECT_EQ(mFake.mCalls, std::vector<std::string>{"Sample_Load music/cached_t.wav"});
}

TEST_F(FModFixture, JoinedSamplesLoopOverTheSecondPiece)
{
    // At 4 bytes per sample these are 2 and 3 samples; c has the same length as b and differs in
    // its rate.
    mFake.mFiles["music/a.ogg"] = FakeSample{std::vector<uint8_t>(8, 1), 0, 44100};
    mFake.mFiles["music/b.ogg"] = FakeSample{std::vector<uint8_t>(12, 2), 0, 44100};
    mFake.mFiles["music/c.ogg"] = FakeSample{std::vector<uint8_t>(12, 3), 0, 22050};
    Quib::FModMusicInterface aMusic;
    EXPECT_FALSE(aMusic.LoadJoinedSample(1, "music/a", "music/c", true)); // rates differ
    EXPECT_FALSE(aMusic.LoadJoinedSample(1, "music/a", "music/none", true));
    mFake.mAllocFails = true;
    EXPECT_FALSE(aMusic.LoadJoinedSample(1, "music/a", "music/b", true)); // nothing to fill
    mFake.mAllocFails = false;
    // The failed attempt above has already recorded the same Sample_Alloc text, so without this
    // the search below could find the old entry.
    mFake.mCalls.clear();
    ASSERT_TRUE(aMusic.LoadJoinedSample(1, "music/a", "music/b", true));
    EXPECT_EQ(mFake.mLocked, 0);
    EXPECT_NE(std::find(mFake.mCalls.begin(), mFake.mCalls.end(), "Sample_Alloc 5 2"), mFake.mCalls.end());
    // Checked as the last recorded call. The loop starts at sample 2, because the first piece
    // fills samples 0 and 1.
    EXPECT_EQ(mFake.mCalls.back(), "SetLoopPoints 2 3");
    Quib::FModSongRecord aRecord;
    ASSERT_TRUE(aMusic.GetSongRecord(1, &aRecord));
    std::vector<uint8_t> aJoined(8, 1);
    aJoined.insert(aJoined.end(), 12, 2);
    // The bytes of both pieces have to follow each other without a gap, 8 of the first and then 12
    // of the second.
    EXPECT_EQ(S(aRecord.mSample)->mData, aJoined);
    EXPECT_TRUE(aRecord.mLoop);
}

// The operations both song kinds share reach the module side or the song's channel.
TEST_F(FModFixture, SongOperationsReachTheModuleOrTheChannel)
{
    mFake.mFiles["music/loop.ogg"] = FakeSample{std::vector<uint8_t>(400, 7), 0, 22050};
    Quib::FModMusicInterface aMusic;
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/song.mod"));
    ASSERT_TRUE(aMusic.LoadSampleMusic(5, "music/loop", true));
    // One operation with the calls it must cause on a module song and on a sample song. The action
    // is a plain function pointer, so its lambda cannot capture.
    struct Case {
        const char* mName;
        void (*mAction)(Quib::FModMusicInterface& theMusic, int theId);
        std::vector<std::string> mModuleCalls;
        std::vector<std::string> mSampleCalls;
    };
    const Case kCases[] = {
        {"pause",
         [](Quib::FModMusicInterface& m, int theId) { m.PauseMusic(theId); },
         {"SetModulePaused 1"},
         {"SetPaused 5 1"}},
        {"resume",
         [](Quib::FModMusicInterface& m, int theId) { m.ResumeMusic(theId); },
         {"SetModulePaused 0"},
         {"SetPaused 5 0"}},
        {"volume",
         [](Quib::FModMusicInterface& m, int theId) { m.SetSongVolume(theId, 0.25); },
         {"SetMasterVolume 25"},
         {"SetVolume 5 25"}},
        {"stop", [](Quib::FModMusicInterface& m, int theId) { m.StopMusic(theId); }, {"StopSong"}, {"StopSound 5"}},
        {"unknown id", [](Quib::FModMusicInterface& m, int) { m.StopMusic(9); }, {}, {}},
    };
    // Each action runs on song 1 and then on song 5, with the list cleared before each. The last
    // case ignores the id it gets and stops song 9, which was never loaded, so nothing may reach
    // the library.
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        mFake.mCalls.clear();
        aCase.mAction(aMusic, 1);
        EXPECT_EQ(mFake.mCalls, aCase.mModuleCalls);
        mFake.mCalls.clear();
        aCase.mAction(aMusic, 5);
        EXPECT_EQ(mFake.mCalls, aCase.mSampleCalls);
    }

    // Starting the songs again brings them back to full volume; the 0.25 set in the loop does not
    // carry over, or the first fade step would not arrive at 40.
    aMusic.PlayMusic(1, 0, false);
    aMusic.PlayMusic(5, 0, false);
    // Each update takes off 0.6: the first leaves 0.4, sent as 40, and the second would leave
    // -0.2, which is sent as 0.
    aMusic.FadeOutAll(true, 0.6);
    mFake.mCalls.clear();
    aMusic.Update();
    EXPECT_EQ(mFake.mCalls, (std::vector<std::string>{"SetMasterVolume 40", "SetVolume 5 40"}));
    mFake.mCalls.clear();
    aMusic.Update(); // both fades pass 0: each song stops, then goes silent
    EXPECT_EQ(mFake.mCalls,
              (std::vector<std::string>{"StopSong", "SetMasterVolume 0", "StopSound 5", "SetVolume 5 0"}));
    mFake.mCalls.clear();
    // The stop calls go out even though both songs have already ended, in the order of the song
    // ids.
    aMusic.StopAllMusic();
    EXPECT_EQ(mFake.mCalls, (std::vector<std::string>{"StopSong", "StopSound 5"}));
}

} // namespace
