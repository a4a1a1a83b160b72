// The application's sound: the effects manager and the music interface it makes at start-up play
// on the installed audio device (a null device that logs what played), or stay silent.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/MusicInterface.h"
#include "platform/Audio.h"
#include "platform/MusicLibrary.h"
#include "platform/headless/NullAudio.h"
#include "tests/app/AppTestSupport.h"

using namespace AppTest;

namespace {

// A mono 16-bit PCM WAV of theFrames frames of a constant level.
std::vector<uint8_t> ConstantWav(uint32_t theRate, uint32_t theFrames, int16_t theLevel)
{
    std::vector<uint8_t> aFile;
    // Bytes go out lowest first, as RIFF wants: for the 2205-frame click the RIFF size is 36 +
    // 4410 = 4446 (0x115E), written as 5E 11 00 00.
    auto aPut = [&aFile](uint32_t theValue, int theBytes) {
        for (int i = 0; i < theBytes; ++i)
            aFile.push_back(static_cast<uint8_t>(theValue >> (8 * i)));
    };
    // Copies exactly four characters and no terminator, so a tag must have four: "fmt " needs its
    // trailing blank.
    auto aText = [&aFile](const char* theText) { aFile.insert(aFile.end(), theText, theText + 4); };
    const uint32_t aDataSize = theFrames * 2;
    aText("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file. Of the 44 header bytes 36 remain,
    // and the samples are added to them.
    aPut(36 + aDataSize, 4);
    aText("WAVE");
    aText("fmt ");
    aPut(16, 4);
    aPut(1, 2);
    aPut(1, 2);
    aPut(theRate, 4);
    // Bytes per second: one channel of 16 bits makes 2 bytes a frame. The frame size that follows
    // has to agree with it.
    aPut(theRate * 2, 4);
    aPut(2, 2);
    aPut(16, 2);
    aText("data");
    aPut(aDataSize, 4);
    for (uint32_t i = 0; i < theFrames; ++i)
        aPut(static_cast<uint16_t>(theLevel), 2);
    return aFile;
}

// Returns void because ASSERT_NE needs that. A failed assertion leaves only this function, and the
// caller goes on with the failure recorded.
void WriteFile(const std::string& thePath, const std::vector<uint8_t>& theBytes)
{
    Platform::MakeParentDirectories(thePath);
    FILE* aFile = std::fopen(thePath.c_str(), "wb");
    ASSERT_NE(aFile, nullptr) << thePath;
    std::fwrite(theBytes.data(), 1, theBytes.size(), aFile);
    std::fclose(aFile);
}

// The test application, but with the application's own sound manager.
class SoundApp : public TestApp {
public:
    Quib::SoundManager* CreateSoundManager() override
    {
        // The qualified call below goes to QuibApp directly, past any override in TestApp, so the
        // note has to be made here.
        Note("CreateSoundManager");
        return QuibApp::CreateSoundManager();
    }
};

class SoundWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library's state is reached through free functions and belongs to no fixture object,
        // so it could pass from one test to the next. It is reset before and after each one.
        Platform::ResetMusicLibraryForTests();
        mBed.Prepare(mApp);
        WriteFile("sounds/click.wav", ConstantWav(22050, 2205, 1000));
        WriteFile("music/loop.wav", ConstantWav(44100, 4410, 3000)); // a tenth of a second
    }
    void TearDown() override { Platform::ResetMusicLibraryForTests(); }

    // Runs theCount loop steps that update (drawing steps in between do not count).
    void Updates(int theCount)
    {
        // The goal is an absolute count, because a step may draw without updating. The limit of
        // 100 steps per update (300 for Updates(3)) turns a loop that never updates into a failed
        // assertion instead of a hang.
        int32_t anEnd = mApp.mUpdateCount + theCount;
        for (int i = 0; i < 100 * theCount && mApp.mUpdateCount < anEnd; ++i)
            mApp.UpdateAppStep();
        ASSERT_EQ(mApp.mUpdateCount, anEnd);
    }
    void StartLoop()
    {
        // Sets by hand what the loop looks at, so that a test can call UpdateAppStep itself
        // without Start. The next update is due at the present time of the bed's clock.
        mApp.mLoaded = true;
        mApp.mYieldMainThread = false;
        mApp.mNextUpdateTime = mBed.mClock.Milliseconds();
    }

    // The order of these members matters. The device must exist before mScope installs it, and as
    // members are destroyed in reverse, the application goes first while its device is still
    // installed.
    AppBed mBed;
    Platform::NullAudioDevice mDevice;
    Platform::ScopedAudioDevice mScope{&mDevice};
    SoundApp mApp;
};

TEST_F(SoundWiringTest, StartUpMakesBothOnTheInstalledDevice)
{
    ASSERT_EQ(mApp.Init(), Quib::AppStatus::Ok);
    auto* aSounds = dynamic_cast<Quib::DSoundManager*>(mApp.mSoundManager);
    ASSERT_NE(aSounds, nullptr);
    EXPECT_TRUE(aSounds->IsInitialized());
    auto* aMusic = dynamic_cast<Quib::BassMusicInterface*>(mApp.mMusicInterface);
    ASSERT_NE(aMusic, nullptr) << "music plays through the bass form";
    EXPECT_TRUE(aMusic->HasLibrary());
    Platform::MusicLibraryState aState = Platform::GetMusicLibraryState();
    EXPECT_TRUE(aState.mInitialized);
    // Compared by address: the music library runs on the very device the fixture installed.
    EXPECT_EQ(aState.mDevice, &mDevice);
    // The music volume of the settings reached the library (0.85 -> 85 of 100).
    EXPECT_EQ(aState.mGlobalMusicVolume, 85);
    EXPECT_TRUE(mBed.mMessageBoxes.ShownBoxes().empty());
}

TEST_F(SoundWiringTest, PlaySampleReachesTheDevicesLogWithVolumeAndPan)
{
    ASSERT_EQ(mApp.Init(), Quib::AppStatus::Ok);
    ASSERT_TRUE(mApp.mSoundManager->LoadSound(3, "sounds/click"));
    // Start with an empty log, so that entries 0 and 1 below are the two plays that follow.
    mDevice.ClearLog();
    mApp.PlaySample(3);
    mApp.PlaySamplePanned(3, -2500);
    mApp.PlaySample(4); // nothing loaded there: nothing plays
    std::vector<Platform::NullAudioDevice::Started> aLog = mDevice.StartedSounds();
    ASSERT_EQ(aLog.size(), 2u);
    // The expected value comes from the manager's own conversion. The test checks that the effects
    // volume reaches the device, not the conversion formula.
    const int32_t anAttenuation = Quib::DSoundManager::VolumeToAttenuation(mApp.mSfxVolume);
    for (const auto& aStart : aLog) {
        EXPECT_NE(aStart.mName.find("click"), std::string::npos) << aStart.mName;
        EXPECT_FALSE(aStart.mLooping);
        EXPECT_EQ(aStart.mFrequency, 22050u);
        EXPECT_EQ(aStart.mVolume, anAttenuation);
    }
    EXPECT_EQ(aLog[0].mPan, 0);
    EXPECT_EQ(aLog[1].mPan, -2500);
    // Muted, effects still start but silent.
    mApp.Mute();
    mDevice.ClearLog();
    mApp.PlaySample(3);
    aLog = mDevice.StartedSounds();
    ASSERT_EQ(aLog.size(), 1u);
    EXPECT_EQ(aLog[0].mVolume, Platform::kVolumeSilent);
}

TEST_F(SoundWiringTest, WithoutSoundBothStaySilent)
{
    // Must be set before Init, which makes both the sound manager and the music interface.
    mApp.mNoSoundNeeded = true;
    ASSERT_EQ(mApp.Init(), Quib::AppStatus::Ok);
    ASSERT_NE(mApp.mSoundManager, nullptr);
    EXPECT_FALSE(mApp.mSoundManager->IsInitialized());
    EXPECT_TRUE(mApp.mSoundManager->LoadSound(3, "sounds/click")) << "a silent manager answers true";
    mApp.PlaySample(3);
    EXPECT_TRUE(mDevice.StartedSounds().empty());
    ASSERT_NE(mApp.mMusicInterface, nullptr);
    EXPECT_EQ(dynamic_cast<Quib::BassMusicInterface*>(mApp.mMusicInterface), nullptr);
    // Unlike the silent sound manager, which answers true, the silent music interface reports that
    // nothing was loaded, although the file exists.
    EXPECT_FALSE(mApp.mMusicInterface->LoadMusic(1, "music/loop.wav"));
    EXPECT_FALSE(Platform::GetMusicLibraryState().mInitialized);
}

TEST_F(SoundWiringTest, MusicLoopsOnTheDeviceAndTheAppsUpdatesFadeItOut)
{
    ASSERT_EQ(mApp.Init(), Quib::AppStatus::Ok);
    auto* aMusic = dynamic_cast<Quib::BassMusicInterface*>(mApp.mMusicInterface);
    ASSERT_NE(aMusic, nullptr);
    ASSERT_TRUE(aMusic->LoadMusic(1, "music/loop.wav"));
    aMusic->PlayMusic(1, 0, false);
    EXPECT_TRUE(aMusic->IsPlaying(1));
    Quib::BassSongRecord aRecord;
    ASSERT_TRUE(aMusic->GetSongRecord(1, &aRecord));
    // Half a second of mixing: the tenth-of-a-second song went round several times and is heard.
    std::vector<int16_t> aMix(44100 / 2 * 2);
    // Render counts frames and the buffer holds two samples for each: 44100 samples are 22050
    // frames, five rounds of the 4410-frame song.
    mDevice.Render(aMix.data(), aMix.size() / 2);
    EXPECT_GE(Platform::GetMusicChannelFramesPlayed(aRecord.mHStream), 44100u / 2);
    EXPECT_TRUE(aMusic->IsPlaying(1));
    EXPECT_NE(aMix.back(), 0) << "the end of the mix still carries the song";

    // The application's updates drive the fade: a quarter a step, stopped once it reached 0.
    StartLoop();
    // From full volume three updates leave 1 - 3 * 0.25 = 0.25, so the song still plays. The
    // fourth reaches 0, which the second group of three updates passes.
    aMusic->FadeOut(1, true, 0.25);
    Updates(3);
    EXPECT_TRUE(aMusic->IsPlaying(1));
    Updates(3);
    EXPECT_FALSE(aMusic->IsPlaying(1));
    mDevice.Render(aMix.data(), 64);
    // 64 frames are 128 samples, so indexes 0 and 127 are the first and the last sample just
    // rendered.
    EXPECT_EQ(aMix[0], 0);
    EXPECT_EQ(aMix[127], 0);
}

TEST_F(SoundWiringTest, MusicVolumeAndMuteGoThroughTheApplication)
{
    ASSERT_EQ(mApp.Init(), Quib::AppStatus::Ok);
    mApp.SetMusicVolume(0.5);
    EXPECT_EQ(Platform::GetMusicLibraryState().mGlobalMusicVolume, 50);
    mApp.Mute();
    EXPECT_EQ(Platform::GetMusicLibraryState().mGlobalMusicVolume, 0);
    mApp.Unmute();
    // Muting sends 0 to the library but must keep the chosen volume, or there would be no 50 to
    // come back to.
    EXPECT_EQ(Platform::GetMusicLibraryState().mGlobalMusicVolume, 50);
}

} // namespace
