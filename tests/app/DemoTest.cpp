// Demo recording and playback through the headless harness: a scripted run recorded and replayed
// gives the same observations at every speed, playback answers from the demo and touches nothing,
// and a demo that does not fit gives a clear message instead of a wrong run.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/DemoFile.h"
#include "framework/app/DemoHarness.h"
#include "platform/Files.h"
#include "platform/WindowMessages.h"
#include "tests/app/DemoTestApp.h"
#include "tests/support/TestSupport.h"

namespace {

using Quib::AppStatus;
using Quib::DemoObservations;
using Quib::DemoRunOptions;
using Quib::DemoSpeed;
namespace Msg = Platform::MessageId;

// A 16-bit mono PCM WAV of a few samples, enough for the sound manager to load.
void WriteClickWav(const std::string& thePath)
{
    // The two helpers below append numbers low byte first, as the WAV format wants, whatever the
    // byte order of the machine. 22050, which is 0x5622, goes in as 22 56 00 00.
    std::vector<uint8_t> aData;
    auto aLong = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            aData.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto aShort = [&](uint16_t v) {
        aData.push_back(static_cast<uint8_t>(v));
        aData.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t kSamples = 64;
    aData.insert(aData.end(), {'R', 'I', 'F', 'F'});
    // Counts all bytes after this field: 36 bytes of headers plus 64 samples of 2 bytes, so 164 in
    // a file of 172 bytes.
    aLong(36 + kSamples * 2);
    aData.insert(aData.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    aLong(16);
    aShort(1);
    aShort(1);
    aLong(22050);
    // Bytes per second must agree with the fields around it: 22050 samples times the 2 bytes of
    // one mono sample.
    aLong(44100);
    aShort(2);
    aShort(16);
    aData.insert(aData.end(), {'d', 'a', 't', 'a'});
    aLong(kSamples * 2);
    // A ramp from 0 to 7000 that starts again every 8 samples, so the sound is not silence.
    for (uint32_t i = 0; i < kSamples; ++i)
        aShort(static_cast<uint16_t>((i % 8) * 1000));
    Platform::WriteFileAtomic(thePath, aData.data(), aData.size());
}

using Script = std::vector<std::pair<uint32_t, Platform::WindowMessage>>;

// The button goes down 20 ms after the move and up 40 ms later. A click at 300 therefore ends at
// 360, and the next one at 450 starts after it, which keeps the script in time order.
void AddClick(Script* theScript, uint32_t theTime, int x, int y)
{
    theScript->push_back({theTime, Platform::MakeMouseMessage(Msg::kMouseMove, x, y)});
    theScript->push_back(
        {theTime + 20, Platform::MakeMouseMessage(Msg::kLeftButtonDown, x, y, Platform::ButtonFlag::kLeft)});
    theScript->push_back({theTime + 60, Platform::MakeMouseMessage(Msg::kLeftButtonUp, x, y)});
}

// Clicks, a drag that leaves the window on every side (negative positions while captured), a
// double click, the right button, the wheel, keys with a save, typed characters.
Script MakeScript()
{
    Script aScript;
    AddClick(&aScript, 300, 40, 150);
    AddClick(&aScript, 450, 600, 200);
    aScript.push_back({600, Platform::MakeMouseMessage(Msg::kMouseMove, 330, 200)});
    // The left button stays down from here until 720, so the moves between, which carry the left
    // button flag, belong to one drag.
    aScript.push_back({620, Platform::MakeMouseMessage(Msg::kLeftButtonDown, 330, 200, Platform::ButtonFlag::kLeft)});
    aScript.push_back({640, Platform::MakeMouseMessage(Msg::kMouseMove, 300, 190, Platform::ButtonFlag::kLeft)});
    aScript.push_back({660, Platform::MakeMouseMessage(Msg::kMouseMove, -50, -20, Platform::ButtonFlag::kLeft)});
    // Far outside the window on both axes, so a position that lost its sign or its upper bits on
    // the way into the demo would show in the log.
    aScript.push_back({680, Platform::MakeMouseMessage(Msg::kMouseMove, -3000, 2500, Platform::ButtonFlag::kLeft)});
    aScript.push_back({700, Platform::MakeMouseMessage(Msg::kMouseMove, 900, 700, Platform::ButtonFlag::kLeft)});
    aScript.push_back({720, Platform::MakeMouseMessage(Msg::kLeftButtonUp, -5, 600)});
    aScript.push_back({800, Platform::MakeMouseMessage(Msg::kLeftButtonDown, 200, 200, Platform::ButtonFlag::kLeft)});
    aScript.push_back({810, Platform::MakeMouseMessage(Msg::kLeftButtonUp, 200, 200)});
    // The second press comes as a double click message in place of a button down, and the app is
    // expected to log it as a press with click count 2.
    aScript.push_back(
        {820, Platform::MakeMouseMessage(Msg::kLeftButtonDoubleClick, 200, 200, Platform::ButtonFlag::kLeft)});
    aScript.push_back({830, Platform::MakeMouseMessage(Msg::kLeftButtonUp, 200, 200)});
    aScript.push_back({900, Platform::MakeMouseMessage(Msg::kRightButtonDown, 500, 100, Platform::ButtonFlag::kRight)});
    aScript.push_back({950, Platform::MakeMouseMessage(Msg::kRightButtonUp, 500, 100)});
    // One wheel notch is 120, so -240 reaches the app as a delta of -2.
    aScript.push_back({1000, Platform::MakeWheelMessage(-240, 500, 100)});
    aScript.push_back({1100, Platform::MakeKeyMessage(Msg::kKeyDown, 'S')});
    aScript.push_back({1110, Platform::MakeKeyMessage(Msg::kKeyUp, 'S')});
    aScript.push_back({1200, Platform::MakeCharMessage('h')});
    // A code above 127, to catch a character that turns negative when it is stored or read back.
    aScript.push_back({1210, Platform::MakeCharMessage(200)});
    // A second press of S with no key up after it, so the script ends with the key still held.
    aScript.push_back({1500, Platform::MakeKeyMessage(Msg::kKeyDown, 'S')});
    return aScript;
}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteClickWav(mDir.File("click.wav"));
        TestSupport::WriteFileText(mDir.File("settings.txt"), "colour=blue");
    }

    // Both sides of a comparison are built here, so a recording and its replay share the demo
    // path, the work folder and the chosen frames. Only a recording gets a script, a stopping
    // point and a clock start, since a replay must take its input and its length from the demo.
    DemoRunOptions Options(bool theRecord, DemoSpeed theSpeed = DemoSpeed::FastForward)
    {
        DemoRunOptions anOptions;
        anOptions.mDemoFile = mDir.File("run.dmo");
        anOptions.mRecord = theRecord;
        anOptions.mSpeed = theSpeed;
        anOptions.mWorkFolder = mDir.Path();
        // All five lie below the stop at update 200, so a full run delivers every one of them.
        anOptions.mFrameUpdates = {1, 40, 90, 150, 199};
        if (theRecord) {
            anOptions.mScript = MakeScript();
            anOptions.mStopAtUpdate = 200;
            anOptions.mClockStartMs = 0;
        }
        return anOptions;
    }

    // Each run calls the factory for a new app, so no log, counter or colour is carried over from
    // the recording into the replay.
    static Quib::AppFactory Factory()
    {
        return [] { return std::unique_ptr<Quib::QuibApp>(new AppTest::DemoTestApp()); };
    }

    // Looks in what the run reported as written, not on the disk, so it also works for a replay
    // that leaves the disk alone. It returns the first write whose path ends in the suffix, or an
    // empty string when there is none. The size test comes first because the subtraction below it
    // would wrap around for a path shorter than the suffix.
    static std::string WrittenText(const DemoObservations& theObs, const std::string& theSuffix)
    {
        for (const DemoObservations::FileWrite& aWrite : theObs.mFilesWritten)
            if (aWrite.mPath.size() >= theSuffix.size() &&
                aWrite.mPath.compare(aWrite.mPath.size() - theSuffix.size(), theSuffix.size(), theSuffix) == 0)
                return std::string(aWrite.mData.begin(), aWrite.mData.end());
        return std::string();
    }

    // Leaves run.dmo in the test's folder, where a later run with Options(false) finds it. With a
    // clock start of 987654, the script entry at 300 moves to 987954, so the input keeps its
    // distance from the start of the run.
    DemoObservations Record(uint32_t theClockStart = 0)
    {
        DemoRunOptions anOptions = Options(true);
        // Script times are clock readings: shift them with the clock.
        for (auto& anEntry : anOptions.mScript)
            anEntry.first += theClockStart;
        anOptions.mClockStartMs = theClockStart;
        return Quib::RunDemo(Factory(), anOptions);
    }

    // Each test gets its own fixture object and so its own folder. Within one test the recording
    // and the replays share it, including the files and registry values the recording left behind.
    TestSupport::TempDir mDir;
};

// The log is checked for the unusual inputs first, since two empty runs would also compare equal.
// Then one demo is replayed at each speed against the same recording.
TEST_F(DemoTest, ReplayAtEverySpeedSeesWhatTheRecordingSaw)
{
    DemoObservations aRecorded = Record();
    ASSERT_EQ(aRecorded.mStatus, AppStatus::Ok) << aRecorded.Describe();
    ASSERT_TRUE(aRecorded.mProblem.empty()) << aRecorded.mProblem;
    // The run did something worth comparing.
    std::string aLog = WrittenText(aRecorded, "log.txt");
    // The counter is 0 and the save file is absent because this is the first run in a fresh
    // folder. The replays below start after the recording has changed both, and must still log
    // this same line.
    EXPECT_NE(aLog.find("start settings=colour=blue counter=0 exists=0"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("move -50 -20"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("move -3000 2500"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("up -5 600 1"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("down 200 200 2"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("wheel -2"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("saved 1 exists 1"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("char 200"), std::string::npos) << aLog;
    // The script holds six presses, counting the double click and the right button, and the app
    // asks for a sound on each. The check asks only for a lower bound.
    EXPECT_GE(aRecorded.mSounds.size(), 4u);
    EXPECT_EQ(aRecorded.mFrames.size(), 5u);
    EXPECT_FALSE(aRecorded.mRegistryWrites.empty());

    for (DemoSpeed aSpeed : {DemoSpeed::Normal, DemoSpeed::FastForward, DemoSpeed::DrawEveryUpdate}) {
        DemoObservations aReplayed = Quib::RunDemo(Factory(), Options(false, aSpeed));
        // Recorded commands left over would mean that the replay ended before it had used up the
        // demo.
        EXPECT_FALSE(aReplayed.mCommandsLeft);
        EXPECT_EQ(aReplayed.Describe(), aRecorded.Describe()) << "speed " << static_cast<int>(aSpeed);
        EXPECT_EQ(WrittenText(aReplayed, "log.txt"), aLog);
    }
}

TEST_F(DemoTest, PlaybackAnswersFromTheDemoAndWritesNothing)
{
    // The recording has to come first, as it makes the demo, the registry file and the two files
    // that are removed below.
    DemoObservations aRecorded = Record();
    ASSERT_EQ(aRecorded.mStatus, AppStatus::Ok);
    // Everything outside changes after the recording.
    Platform::RemoveFile(mDir.File("saves/state.txt"));
    Platform::RemoveFile(mDir.File("log.txt"));
    TestSupport::WriteFileText(mDir.File("settings.txt"), "colour=red");
    TestSupport::WriteFileText(mDir.File("saves/state.txt.keep"), "x");
    // Taken after the recording, so it holds the counter the app stored. The check for empty makes
    // sure that the comparison at the end has something to compare.
    std::string aRegistry = TestSupport::ReadFileText(mDir.File("registry.txt"));
    ASSERT_FALSE(aRegistry.empty());

    DemoObservations aReplayed = Quib::RunDemo(Factory(), Options(false));
    EXPECT_EQ(aReplayed.Describe(), aRecorded.Describe());
    // The file on disk now says red, so blue can only come from the demo.
    EXPECT_NE(WrittenText(aReplayed, "log.txt").find("settings=colour=blue"), std::string::npos);
    // The replay still runs the app's code that saves and writes the log. These files were removed
    // above, so finding one of them would mean that a write got through to the disk.
    EXPECT_FALSE(Platform::FileExists(mDir.File("saves/state.txt")));
    EXPECT_FALSE(Platform::FileExists(mDir.File("log.txt")));
    EXPECT_EQ(TestSupport::ReadFileText(mDir.File("registry.txt")), aRegistry);
}

// The app mixes both of its random generators into the colour of every press and logs it, so equal
// logs mean that both followed the recorded seed and not the clock of the replay.
TEST_F(DemoTest, RandomSourcesFollowTheRecordedSeed)
{
    // Recorded at another clock reading (the seed comes from it), replayed from 0.
    DemoObservations aRecorded = Record(987654);
    ASSERT_EQ(aRecorded.mStatus, AppStatus::Ok);
    std::vector<uint8_t> aBytes;
    ASSERT_TRUE(Platform::ReadWholeFile(mDir.File("run.dmo"), &aBytes));
    // The demo is parsed directly here to look at the stored seed and length, apart from what a
    // replay makes of them.
    Quib::DemoFileData aData;
    std::string anError;
    ASSERT_TRUE(Quib::ParseDemoFile(aBytes.data(), aBytes.size(), nullptr, &aData, &anError)) << anError;
    EXPECT_EQ(aData.mRandSeed, 987654u);
    // The length is counted in updates and matches the update at which the recording was told to
    // stop.
    EXPECT_EQ(aData.mDemoLength, 200);
    DemoObservations aReplayed = Quib::RunDemo(Factory(), Options(false));
    EXPECT_EQ(WrittenText(aReplayed, "log.txt"), WrittenText(aRecorded, "log.txt"));
    EXPECT_EQ(aReplayed.Describe(), aRecorded.Describe());
}

// The debug keys, switched on with Ctrl+Alt+D while recording, once reached the screens of the
// replay (which took every recorded key as the screens' own) though the player's screens never got
// the keys a debug key took. A replay now gives the screens what the player's got and shows what
// the debug keys showed, but writes no second image dump.
TEST_F(DemoTest, DebugKeysReachTheScreensOfAReplayAsTheyDidWhenRecorded)
{
    namespace Key = Platform::VirtualKey;
    // The image dump goes into the user's data folder, so that folder is moved into the test's own
    // for as long as this object lives.
    TestSupport::ScopedEnv aUserFolder("XDG_DATA_HOME", mDir.File("user").c_str());
    const std::string aDumpList = mDir.File("user/tesselon/_dump/imagelist.html");
    DemoRunOptions anOptions = Options(true);
    Script& aScript = anOptions.mScript;
    aScript.clear();
    // Sends a key down and its key up 10 ms later. With theSys set it uses the system key
    // messages, which is how keys arrive while Alt is held.
    auto aPress = [&aScript](uint32_t theTime, uint8_t theKey, bool theSys = false) {
        aScript.push_back({theTime, Platform::MakeKeyMessage(theSys ? Msg::kSysKeyDown : Msg::kKeyDown, theKey)});
        aScript.push_back({theTime + 10, Platform::MakeKeyMessage(theSys ? Msg::kSysKeyUp : Msg::kKeyUp, theKey)});
    };
    aPress(300, Key::kF1 + 8); // F9 before the debug keys are on: the screens' own
    aScript.push_back({400, Platform::MakeKeyMessage(Msg::kKeyDown, Key::kControl)});
    aScript.push_back({410, Platform::MakeKeyMessage(Msg::kSysKeyDown, Key::kAlt)});
    aPress(420, 'D', true);
    aScript.push_back({440, Platform::MakeKeyMessage(Msg::kSysKeyUp, Key::kAlt)});
    aScript.push_back({450, Platform::MakeKeyMessage(Msg::kKeyUp, Key::kControl)});
    aPress(600, Key::kF1 + 8);  // F9: the memory box, taken
    aPress(700, Key::kF1 + 2);  // F3: the overlay, and the screens get it too
    aPress(800, Key::kF1 + 10); // F11: the image dump, taken
    aPress(900, 'S');
    DemoObservations aRecorded = Quib::RunDemo(Factory(), anOptions);
    ASSERT_EQ(aRecorded.mStatus, AppStatus::Ok) << aRecorded.Describe();
    const std::string aLog = WrittenText(aRecorded, "log.txt");
    // The space in front and the line end make the match exact: without the line end, a search for
    // key 11 would also count key 112.
    auto aKeyCount = [](const std::string& theLog, int theKey) {
        const std::string aNeedle = Quib::FormatString(" key %d\n", theKey);
        int aCount = 0;
        for (size_t at = theLog.find(aNeedle); at != std::string::npos; at = theLog.find(aNeedle, at + 1))
            ++aCount;
        return aCount;
    };
    // F9 was pressed twice, at 300 and at 600. Only the press before the debug keys were on may
    // reach the log.
    EXPECT_EQ(aKeyCount(aLog, Key::kF1 + 8), 1) << aLog;
    EXPECT_EQ(aKeyCount(aLog, Key::kF1 + 2), 1) << aLog;
    EXPECT_EQ(aKeyCount(aLog, Key::kF1 + 10), 0) << aLog;
    EXPECT_EQ(aKeyCount(aLog, 'S'), 1) << aLog;
    // Only the second F9 opens a box. A second box here would mean that the first press was taken
    // as a debug key too.
    ASSERT_EQ(aRecorded.mMessageBoxes.size(), 1u);
    EXPECT_EQ(aRecorded.mMessageBoxes[0].mCaption, "Memory Usage");
    ASSERT_TRUE(Platform::FileExists(aDumpList));
    // Removed so that the check at the end can tell a dump made by the replay from the one the
    // recording made.
    ASSERT_TRUE(Platform::RemoveFile(aDumpList));

    DemoObservations aReplayed = Quib::RunDemo(Factory(), Options(false));
    EXPECT_EQ(aReplayed.mDemoError, "");
    EXPECT_EQ(WrittenText(aReplayed, "log.txt"), aLog);
    EXPECT_EQ(aReplayed.Describe(), aRecorded.Describe());
    EXPECT_FALSE(Platform::FileExists(aDumpList)) << "the replay dumped the images again";
}

TEST_F(DemoTest, ADemoThatCannotBeWrittenIsReported)
{
    // A plain file stands where the demo path needs a folder, so run.dmo cannot be created below
    // it.
    TestSupport::WriteFileText(mDir.File("blocker"), "a file, not a folder");
    DemoRunOptions anOptions = Options(true);
    anOptions.mDemoFile = mDir.File("blocker/run.dmo");
    DemoObservations aRecorded = Quib::RunDemo(Factory(), anOptions);
    ASSERT_FALSE(aRecorded.mMessageBoxes.empty());
    EXPECT_EQ(aRecorded.mMessageBoxes.back().mCaption, "Demo Recording");
    EXPECT_NE(aRecorded.mMessageBoxes.back().mText.find("blocker/run.dmo"), std::string::npos);
}

// Every cut of a good demo and every single damaged byte in its header and first commands gives a
// clear end: refused at start-up with a reason, or played until it no longer fits.
TEST_F(DemoTest, DamagedOrCutDemosEndClearly)
{
    ASSERT_EQ(Record().mStatus, AppStatus::Ok);
    std::vector<uint8_t> aGood;
    ASSERT_TRUE(Platform::ReadWholeFile(mDir.File("run.dmo"), &aGood));
    std::vector<std::vector<uint8_t>> aVariants;
    // Cut lengths from an empty file, through the first 40 bytes, to half the demo and all but its
    // last byte.
    for (size_t aCut : {size_t(0), size_t(3), size_t(10), size_t(14), size_t(20), size_t(27), size_t(31), size_t(40),
                        aGood.size() / 2, aGood.size() - 1})
        aVariants.emplace_back(aGood.begin(), aGood.begin() + static_cast<long>(std::min(aCut, aGood.size())));
    // Damages one byte per variant, at positions 0, 3, 6 and so on up to 45: 16 variants after the
    // 10 cuts when the demo has at least 46 bytes.
    for (size_t i = 0; i < 48 && i < aGood.size(); i += 3) {
        std::vector<uint8_t> aBad = aGood;
        // XOR with a value that is not zero changes the byte whatever it held, so no variant
        // equals the good demo.
        aBad[i] ^= 0xA5;
        aVariants.push_back(aBad);
    }
    for (size_t i = 0; i < aVariants.size(); ++i) {
        Platform::WriteFileAtomic(mDir.File("bad.dmo"), aVariants[i].data(), aVariants[i].size());
        DemoRunOptions anOptions = Options(false);
        anOptions.mDemoFile = mDir.File("bad.dmo");
        // A damaged demo may end before any of the usual frames is reached, so none are asked for.
        anOptions.mFrameUpdates.clear();
        DemoObservations anObs = Quib::RunDemo(Factory(), anOptions);
        SCOPED_TRACE("variant " + std::to_string(i));
        EXPECT_TRUE(anObs.mProblem.empty()) << anObs.mProblem;
        if (anObs.mStatus == AppStatus::BadDemoFile) {
            ASSERT_EQ(anObs.mMessageBoxes.size(), 1u);
            const std::string& aText = anObs.mMessageBoxes[0].mText;
            // Two refusals are allowed, because damage to the stored version text can leave a
            // readable demo that seems to belong to another version. Either way the message must
            // name the file.
            EXPECT_TRUE(aText == "Invalid demo file. (" + mDir.File("bad.dmo") + ")" ||
                        aText.rfind("This demo file appears to be for '", 0) == 0)
                << aText;
            EXPECT_NE(aText.find(mDir.File("bad.dmo")), std::string::npos) << aText;
        } else if (anObs.mStatus == AppStatus::DemoOutOfStep) {
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix and leaves the update number open.
            EXPECT_EQ(anObs.mDemoError.rfind("demo out of step at update ", 0), 0u) << anObs.mDemoError;
            ASSERT_FALSE(anObs.mMessageBoxes.empty());
            EXPECT_EQ(anObs.mMessageBoxes[0].mText, anObs.mDemoError);
        } else {
            // Some damage leaves a demo that still plays, so a normal end is accepted, but no
            // other status is.
            EXPECT_EQ(anObs.mStatus, AppStatus::Ok);
        }
    }
}

// A missing file has its own message, different from the one for a file that exists but cannot be
// read as a demo.
TEST_F(DemoTest, MissingDemoFileIsNamed)
{
    DemoRunOptions anOptions = Options(false);
    anOptions.mDemoFile = mDir.File("none.dmo");
    DemoObservations anObs = Quib::RunDemo(Factory(), anOptions);
    EXPECT_EQ(anObs.mStatus, AppStatus::BadDemoFile);
    ASSERT_EQ(anObs.mMessageBoxes.size(), 1u);
    EXPECT_EQ(anObs.mMessageBoxes[0].mText, "Demo file not found: " + mDir.File("none.dmo"));
}

TEST_F(DemoTest, ADemoOfAnotherVersionIsRefusedWithItsVersion)
{
    ASSERT_EQ(Record().mStatus, AppStatus::Ok);
    DemoObservations anObs = Quib::RunDemo(
        [] {
            auto anApp = std::make_unique<AppTest::DemoTestApp>();
            // Set after the constructor, which puts in "demo-test 1", so only the version differs
            // from the app that made the recording.
            anApp->mProductVersion = "demo-test 2";
            return std::unique_ptr<Quib::QuibApp>(std::move(anApp));
        },
        Options(false));
    EXPECT_EQ(anObs.mStatus, AppStatus::BadDemoFile);
    ASSERT_EQ(anObs.mMessageBoxes.size(), 1u);
    // The message quotes the version stored in the demo, not that of the app trying to play it.
    EXPECT_EQ(anObs.mMessageBoxes[0].mText,
              "This demo file appears to be for 'demo-test 1' (" + mDir.File("run.dmo") + ")");
}

} // namespace
