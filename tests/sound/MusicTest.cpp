// Music: the silent base, the library table's error paths, fades, volumes, and streams played
// through the music library on the null device.
#include "tests/support/SoundFixtures.h"

#include "framework/sound/BassMusicInterface.h"
#include "platform/MessageBox.h"
#include "platform/MusicLibrary.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace {

using namespace SoundFixtures;
using Quib::BassMusicInterface;
using Quib::BassSongRecord;

// These tests drive the music interface by hand and compare its song records with what the null
// device renders. A test loads files under numeric ids, starts or fades them, then advances two
// independent clocks: Update moves fades on by one step, and Render moves playback on by a number
// of frames. Nothing waits for real time, so update and frame counts can be checked exactly. The
// library's settings are shared by the whole process, so they must be chosen before an interface
// is constructed and reset between cases.
TEST(SilentMusicTest, AcceptsEveryCallAndAnswersFalse)
{
    // The base class is used directly here, without a device or library, so each call has to be
    // harmless on its own.
    Quib::MusicInterface aMusic;
    EXPECT_FALSE(aMusic.LoadMusic(1, "music/x.ogg"));
    aMusic.PlayMusic(1, 0, false);
    aMusic.FadeIn(1, -1, 0.1, false);
    aMusic.FadeOutAll(true, 0.1);
    aMusic.SetVolume(0.5);
    aMusic.Update();
    EXPECT_FALSE(aMusic.IsPlaying(1));
}

// Members are destroyed in reverse order, so the message box scope ends before the boxes it points
// to. Tests create their interface as a local, which is therefore gone before TearDown resets the
// library.
struct MusicFixture : public ::testing::Test {
    HeadlessAudio mAudio;
    TestSupport::TempDir mDir;
    Platform::HeadlessMessageBoxes mBoxes;
    Platform::ScopedMessageBoxes mBoxScope{&mBoxes};

    void SetUp() override
    {
        // Settings left by an earlier test, such as a missing library or a hidden entry, would
        // otherwise decide how this test's interface starts.
        Platform::ResetMusicLibraryForTests();
        mDir.ChangeInto();
        ASSERT_EQ(mkdir("music", 0755), 0);
        // A second of a constant 16000 in stereo and a second of 8000 in mono.
        WriteBytes("music/a.wav", Wav16(2, 44100, std::vector<int16_t>(2 * 44100, 16000)));
        WriteBytes("music/b.wav", Wav16(1, 44100, std::vector<int16_t>(44100, 8000)));
    }
    void TearDown() override { Platform::ResetMusicLibraryForTests(); }

    // Returns a snapshot: call it again after each change, since an older record does not follow
    // the song. An unknown id fails the test but does not end it, and the caller then gets a
    // record that was never filled in.
    BassSongRecord Record(BassMusicInterface& theMusic, int theId)
    {
        BassSongRecord aRecord;
        EXPECT_TRUE(theMusic.GetSongRecord(theId, &aRecord));
        return aRecord;
    }
    // Goes through the stream handle, so it suits songs loaded as streams and not those loaded as
    // modules. The result is the library's whole-number scale of 0 to 100, not the record's 0.0 to
    // 1.0.
    int ChannelVolume(BassMusicInterface& theMusic, int theId)
    {
        BassSongRecord aRecord = Record(theMusic, theId);
        return Platform::GetMusicChannelVolume(aRecord.mHStream);
    }
};

TEST_F(MusicFixture, MissingLibraryIsReportedAndTheInterfaceStaysSilent)
{
    // This has to come before the constructor, which is where the library is looked up and the
    // error box is shown.
    Platform::SetMusicLibraryMissing("bass.dll", true);
    BassMusicInterface aMusic(&mAudio.mDevice);
    EXPECT_FALSE(aMusic.HasLibrary());
    auto aShown = mBoxes.ShownBoxes();
    ASSERT_EQ(aShown.size(), 1u);
    EXPECT_EQ(aShown[0].mRequest.mCaption, "Error");
    EXPECT_EQ(aShown[0].mRequest.mText, "Can't find bass.dll.");
    EXPECT_EQ(aShown[0].mRequest.mIcon, Platform::MessageBoxIcon::Error);
    // The file does exist in the temporary folder, so the refusal can only come from the missing
    // library.
    EXPECT_FALSE(aMusic.LoadMusic(1, "music/a.wav"));
    aMusic.PlayMusic(1, 0, false);
    aMusic.SetVolume(0.5);
    aMusic.Update();
    EXPECT_FALSE(aMusic.IsPlaying(1));
    // A failed start must leave neither a shared table nor a hold on one, or the next interface
    // would count from the wrong number.
    EXPECT_EQ(Quib::gBassInstance, nullptr);
    EXPECT_EQ(Quib::gBassRefCount.load(), 0);
}

TEST_F(MusicFixture, MissingEntryPointsAreNamedInTheErrorBox)
{
    // One entry point to hide, the library form to hide it in, and the exact text expected in the
    // box.
    struct Case {
        const char* mHidden;
        bool mOlder;
        const char* mText;
    };
    const Case kCases[] = {
        {"BASS_ChannelStop", false, "BASS_ChannelStop function not found in bass.dll"},
        {"BASS_Init", false, "BASS_Init function not found in bass.dll"},
        {"BASS_StreamPlay", true, "BASS_StreamPlay function not found in bass.dll"},
        {"BASS_SetVolume", true, "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll"},
    };
    for (const Case& aCase : kCases) {
        // The reset brings back the entry hidden by the previous pass. Without it a later case
        // could report the earlier name instead of its own.
        Platform::ResetMusicLibraryForTests();
        mBoxes.Clear();
        Platform::SetMusicLibraryOlderForm(aCase.mOlder);
        Platform::HideMusicEntry(aCase.mHidden, true);
        // The older form accepts either of two volume functions, so hiding one is not enough. Both
        // must be gone before the "Neither" message appears.
        if (aCase.mOlder && std::string(aCase.mHidden) == "BASS_SetVolume")
            Platform::HideMusicEntry("BASS_SetGlobalVolumes", true);
        BassMusicInterface aMusic(&mAudio.mDevice);
        EXPECT_FALSE(aMusic.HasLibrary()) << aCase.mHidden;
        auto aShown = mBoxes.ShownBoxes();
        // Exactly one box means that the search gives up at the first missing function and does
        // not report again for the same failure.
        ASSERT_EQ(aShown.size(), 1u) << aCase.mHidden;
        EXPECT_EQ(aShown[0].mRequest.mText, aCase.mText);
        EXPECT_EQ(aShown[0].mRequest.mCaption, "Error");
    }
}

TEST_F(MusicFixture, TheTableIsSharedByHoldCount)
{
    {
        BassMusicInterface aFirst(&mAudio.mDevice);
        BassMusicInterface aSecond(&mAudio.mDevice);
        // Both interfaces hold the same table, so two constructions give a count of 2 while there
        // is still one instance.
        EXPECT_EQ(Quib::gBassRefCount.load(), 2);
        EXPECT_NE(Quib::gBassInstance, nullptr);
        EXPECT_TRUE(Quib::gBassInstance->mNewerForm);
    }
    // Leaving the block destroys both interfaces. The last one to go takes the count to 0 and
    // clears the shared pointer.
    EXPECT_EQ(Quib::gBassRefCount.load(), 0);
    EXPECT_EQ(Quib::gBassInstance, nullptr);
}

TEST_F(MusicFixture, ExtensionsChooseStreamOrModule)
{
    // The upper-case extension, together with the backslash in the load below, checks that neither
    // letter case nor separator style keeps a song from being found.
    ASSERT_TRUE(MakeOgg("music/c.OGG", 2, 44100, 2000));
    TestSupport::WriteFileText("music/d.mod", "M.K. not a module we play");
    TestSupport::WriteFileText("music/e.mp3", "ID3 not decodable here");
    BassMusicInterface aMusic(&mAudio.mDevice);
    EXPECT_TRUE(aMusic.LoadMusic(1, "music\\c.OGG"));
    // A song has one of two handles: ogg sets the stream handle and leaves the module handle at 0.
    EXPECT_NE(Record(aMusic, 1).mHStream, 0u);
    EXPECT_EQ(Record(aMusic, 1).mHMusic, 0u);
    EXPECT_FALSE(aMusic.LoadMusic(2, "music/d.mod"));
    EXPECT_FALSE(aMusic.LoadMusic(3, "music/e.mp3"));
    EXPECT_FALSE(aMusic.LoadMusic(4, "music/none.ogg"));
    BassSongRecord anUnused;
    // A failed load leaves no record behind, which is why playing that id afterwards is simply
    // ignored.
    EXPECT_FALSE(aMusic.GetSongRecord(2, &anUnused));
    aMusic.PlayMusic(2, 0, false); // ignored
    EXPECT_FALSE(aMusic.IsPlaying(2));
}

TEST_F(MusicFixture, ASecondLoadUnderTheSameIdKeepsTheFirstSong)
{
    BassMusicInterface aMusic(&mAudio.mDevice);
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/a.wav"));
    uint32_t aFirst = Record(aMusic, 1).mHStream;
    // The second load reports success although b.wav is not taken up. The unchanged handle and the
    // single open channel show that the first song stays and that no extra channel leaks.
    EXPECT_TRUE(aMusic.LoadMusic(1, "music/b.wav"));
    EXPECT_EQ(Record(aMusic, 1).mHStream, aFirst);
    EXPECT_EQ(Platform::GetMusicLibraryState().mChannels, 1);
}

TEST_F(MusicFixture, PlayMusicJumpsToTheMaximumAndStreamsThroughTheMixer)
{
    BassMusicInterface aMusic(&mAudio.mDevice);
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/a.wav"));
    // A loaded song starts at volume 0 and is only raised by playing or fading it in.
    EXPECT_EQ(Record(aMusic, 1).mVolume, 0.0);
    aMusic.PlayMusic(1, 0, false);
    EXPECT_TRUE(aMusic.IsPlaying(1));
    EXPECT_EQ(Record(aMusic, 1).mVolume, 1.0);
    EXPECT_EQ(ChannelVolume(aMusic, 1), 100);
    std::vector<int16_t> anOut = mAudio.Render(100);
    // Output is interleaved stereo, so index 10 is the left sample of frame 5. At volume 100 the
    // source value comes through unchanged.
    EXPECT_EQ(anOut[10], 16000);
    aMusic.SetSongVolume(1, 0.289); // (int)(0.289 x 100) = 28
    EXPECT_EQ(ChannelVolume(aMusic, 1), 28);
    anOut = mAudio.Render(10);
    // The truncated channel volume is what scales the samples: 16000 x 28 / 100 = 4480. With 28.9
    // it would have been 4624.
    EXPECT_EQ(anOut[0], 4480);
    aMusic.StopMusic(1);
    EXPECT_FALSE(aMusic.IsPlaying(1));
    EXPECT_EQ(Record(aMusic, 1).mVolume, 0.0);
}

TEST_F(MusicFixture, MusicVolumeScalesStreamsInBothLibraryForms)
{
    {
        BassMusicInterface aMusic(&mAudio.mDevice);
        ASSERT_TRUE(aMusic.LoadMusic(1, "music/b.wav"));
        aMusic.SetVolume(0.289);
        EXPECT_EQ(Platform::GetMusicLibraryState().mGlobalMusicVolume, 28);
        aMusic.PlayMusic(1, 0, false);
        // The song's own volume is 100 here, so only the global 28 acts: 8000 x 28 / 100 = 2240.
        EXPECT_EQ(mAudio.Render(4)[0], 2240);
    }
    // The first interface went away with its block, so the table is built afresh below and picks
    // up the older form.
    Platform::ResetMusicLibraryForTests();
    Platform::SetMusicLibraryOlderForm(true);
    BassMusicInterface anOlder(&mAudio.mDevice);
    ASSERT_TRUE(anOlder.HasLibrary());
    EXPECT_FALSE(Quib::gBassInstance->mNewerForm);
    anOlder.SetVolume(0.5); // (int)(40 x 0.5) on the older scale
    EXPECT_EQ(Platform::GetMusicLibraryState().mGlobalStreamVolume, 20);
}

TEST_F(MusicFixture, FadeInAtFullSpeedReachesTheTopNextUpdateAndClearsItsStepOneLater)
{
    BassMusicInterface aMusic(&mAudio.mDevice);
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/a.wav"));
    aMusic.FadeIn(1, -1, 1.0, false);
    EXPECT_TRUE(aMusic.IsPlaying(1));
    // A fade-in starts the channel at once but silent; the first step is added by Update, not by
    // FadeIn.
    EXPECT_EQ(ChannelVolume(aMusic, 1), 0);
    aMusic.Update();
    EXPECT_EQ(Record(aMusic, 1).mVolume, 1.0);
    // The step survives because 0.0 + 1.0 only reaches the maximum. The next update would pass it,
    // so that one clamps the volume to 1.0 and clears the step.
    EXPECT_EQ(Record(aMusic, 1).mVolumeAdd, 1.0);
    aMusic.Update();
    EXPECT_EQ(Record(aMusic, 1).mVolume, 1.0);
    EXPECT_EQ(Record(aMusic, 1).mVolumeAdd, 0.0);
    EXPECT_EQ(ChannelVolume(aMusic, 1), 100);
}

TEST_F(MusicFixture, FadeDurations)
{
    // The sign of the speed picks the direction. The start value is not fed to the interface; it
    // only tells which end the volume should reach.
    struct Case {
        const char* mName;
        double mStart;
        double mSpeed;
        int mMinUpdates;
        int mMaxUpdates;
    };
    // A fade takes 1 / speed updates to reach its end and one more to notice it. For 0.25, which
    // is exact in binary, that is 4 + 1 = 5. Steps such as 0.002 and 0.008 are rounded, so their
    // sums may cross the end slightly early or late and the count gets a small range.
    const Case kCases[] = {
        {"fade-in 0.002", 0.0, 0.002, 500, 502},
        {"fade-out 0.008", 1.0, -0.008, 125, 127},
        {"fade-out 0.25 lands on 0", 1.0, -0.25, 5, 5},
    };
    for (const Case& aCase : kCases) {
        BassMusicInterface aMusic(&mAudio.mDevice);
        ASSERT_TRUE(aMusic.LoadMusic(1, "music/a.wav"));
        if (aCase.mSpeed > 0) {
            aMusic.FadeIn(1, -1, aCase.mSpeed, false);
        } else {
            aMusic.PlayMusic(1, 0, false);
            // FadeOut takes a positive speed and stores it as a negative step, so the table's sign
            // is turned round here.
            aMusic.FadeOut(1, true, -aCase.mSpeed);
        }
        int anUpdates = 0;
        // A step of 0 marks the end of a fade. The cap keeps a fade that never finishes from
        // hanging the run; the upper bound below then fails instead.
        while (Record(aMusic, 1).mVolumeAdd != 0.0 && anUpdates < 10000) {
            aMusic.Update();
            ++anUpdates;
            double aVolume = Record(aMusic, 1).mVolume;
            ASSERT_GE(aVolume, 0.0) << aCase.mName;
            ASSERT_LE(aVolume, 1.0) << aCase.mName;
        }
        EXPECT_GE(anUpdates, aCase.mMinUpdates) << aCase.mName;
        EXPECT_LE(anUpdates, aCase.mMaxUpdates) << aCase.mName;
        EXPECT_EQ(Record(aMusic, 1).mVolume, aCase.mStart > 0 ? 0.0 : 1.0) << aCase.mName;
        // A finished fade-in leaves the song running, while these fade-outs were asked to stop it.
        EXPECT_EQ(aMusic.IsPlaying(1), aCase.mSpeed > 0) << aCase.mName;
        Platform::ResetMusicLibraryForTests();
    }
}

TEST_F(MusicFixture, FadeOutLandingExactlyOnZeroStopsOneUpdateLater)
{
    BassMusicInterface aMusic(&mAudio.mDevice);
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/a.wav"));
    aMusic.PlayMusic(1, 0, false);
    aMusic.FadeOut(1, true, 0.25);
    for (int i = 0; i < 4; ++i)
        aMusic.Update();
    // Four steps of 0.25 take 1.0 to exactly 0.0. Because the volume has not gone below 0, the
    // fade still counts as active and the song as playing.
    EXPECT_EQ(Record(aMusic, 1).mVolume, 0.0);
    EXPECT_EQ(Record(aMusic, 1).mVolumeAdd, -0.25);
    EXPECT_TRUE(aMusic.IsPlaying(1));
    aMusic.Update();
    EXPECT_EQ(Record(aMusic, 1).mVolumeAdd, 0.0);
    EXPECT_FALSE(aMusic.IsPlaying(1));
}

TEST_F(MusicFixture, FadeOutOfASilentSongOnlySetsTheStopFlagButFadeOutAllFadesEverySong)
{
    BassMusicInterface aMusic(&mAudio.mDevice);
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/a.wav"));
    ASSERT_TRUE(aMusic.LoadMusic(2, "music/b.wav"));
    // Song 1 was never played, so its volume is already 0 and there is nothing to fade. The flag
    // is stored all the same.
    aMusic.FadeOut(1, true, 0.1);
    EXPECT_EQ(Record(aMusic, 1).mVolumeAdd, 0.0);
    EXPECT_TRUE(Record(aMusic, 1).mStopOnFade);
    aMusic.PlayMusic(2, 0, false);
    aMusic.FadeOutAll(false, 0.008);
    // FadeOutAll does not look at the current volume, so even the silent song gets a step.
    EXPECT_EQ(Record(aMusic, 1).mVolumeAdd, -0.008);
    EXPECT_EQ(Record(aMusic, 2).mVolumeAdd, -0.008);
    EXPECT_FALSE(Record(aMusic, 2).mStopOnFade);
    // The fade needs about 126 updates (1 / 0.008 = 125, plus the closing one), so 200 is well
    // past its end.
    for (int i = 0; i < 200; ++i)
        aMusic.Update();
    EXPECT_EQ(Record(aMusic, 2).mVolume, 0.0);
    EXPECT_TRUE(aMusic.IsPlaying(2)); // faded out without the stop flag: still running, silent
}

TEST_F(MusicFixture, MaximumVolumeClampsAtOnceAndHoldsForLaterPlays)
{
    BassMusicInterface aMusic(&mAudio.mDevice);
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/a.wav"));
    aMusic.PlayMusic(1, 0, false);
    aMusic.SetSongMaxVolume(1, 0.5);
    // The current volume of 1.0 is cut without waiting for Update, and the channel follows it.
    EXPECT_EQ(Record(aMusic, 1).mVolume, 0.5);
    EXPECT_EQ(ChannelVolume(aMusic, 1), 50);
    aMusic.StopMusic(1);
    aMusic.PlayMusic(1, 0, false);
    EXPECT_EQ(Record(aMusic, 1).mVolume, 0.5);
    aMusic.FadeIn(1, -1, 0.3, false);
    aMusic.Update();
    // The fade goes on from the current 0.5, and 0.5 + 0.3 is clamped back to the song's maximum.
    // A fade that restarted from 0 would show 0.3 here.
    EXPECT_EQ(Record(aMusic, 1).mVolume, 0.5);
}

TEST_F(MusicFixture, PauseHoldsThePositionAndResumeGoesOn)
{
    BassMusicInterface aMusic(&mAudio.mDevice);
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/b.wav"));
    aMusic.PlayMusic(1, 0, false);
    mAudio.Render(441);
    uint32_t aChannel = Record(aMusic, 1).mHStream;
    EXPECT_EQ(Platform::GetMusicChannelFramesPlayed(aChannel), 441u);
    aMusic.PauseMusic(1);
    EXPECT_FALSE(aMusic.IsPlaying(1));
    // The mixer keeps running during the pause; only this song's position stands still.
    mAudio.Render(441);
    EXPECT_EQ(Platform::GetMusicChannelFramesPlayed(aChannel), 441u);
    aMusic.ResumeMusic(1);
    EXPECT_TRUE(aMusic.IsPlaying(1));
    mAudio.Render(441);
    EXPECT_EQ(Platform::GetMusicChannelFramesPlayed(aChannel), 882u);
    // Offset -1 goes on where the song is; another offset starts it over.
    aMusic.StopMusic(1);
    aMusic.PlayMusic(1, -1, false);
    // StopMusic does not rewind: the position is still 441 + 441 = 882 frames when the song starts
    // again.
    EXPECT_EQ(Platform::GetMusicChannelFramesPlayed(aChannel), 882u);
    aMusic.PlayMusic(1, 0, false);
    EXPECT_EQ(Platform::GetMusicChannelFramesPlayed(aChannel), 0u);
}

TEST_F(MusicFixture, ALoopingSongPlaysPastItsEndAndANoLoopSongStops)
{
    WriteBytes("music/short.wav", Wav16(1, 44100, {1000, 2000, 3000}));
    BassMusicInterface aMusic(&mAudio.mDevice);
    ASSERT_TRUE(aMusic.LoadMusic(1, "music/short.wav"));
    ASSERT_TRUE(aMusic.LoadMusic(2, "music/b.wav"));
    aMusic.PlayMusic(1, 0, false);
    // Seven frames of a three-frame song need two wraps, and the join must neither drop nor repeat
    // a sample.
    std::vector<int16_t> anOut = mAudio.Render(7);
    const int kExpected[] = {1000, 2000, 3000, 1000, 2000, 3000, 1000};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(anOut[2 * i], kExpected[i]) << i;
    aMusic.StopMusic(1);
    aMusic.PlayMusic(1, 0, true);
    // Ten frames run past the end of the three, so the song played without looping has finished by
    // itself.
    mAudio.Render(10);
    EXPECT_FALSE(aMusic.IsPlaying(1));
}

TEST_F(MusicFixture, LoadingOnOneThreadWhileAnotherUpdates)
{
    BassMusicInterface aMusic(&mAudio.mDevice);
    ASSERT_TRUE(aMusic.LoadMusic(0, "music/a.wav"));
    // At 0.001 a step the fade needs about 1000 updates, so it is still active through all 400
    // below and Update keeps changing a song while others are being added.
    aMusic.FadeIn(0, -1, 0.001, false);
    std::thread aLoader([&aMusic] {
        for (int i = 1; i <= 40; ++i)
            aMusic.LoadMusic(i, i % 2 ? "music/a.wav" : "music/b.wav");
    });
    for (int i = 0; i < 400; ++i) {
        aMusic.Update();
        mAudio.Render(64);
    }
    // The loader must be finished before the song table is read directly. It then holds id 0 and
    // ids 1 to 40, 41 in all.
    aLoader.join();
    EXPECT_EQ(aMusic.mSongs.size(), 41u);
}

} // namespace
