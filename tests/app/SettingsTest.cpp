// Registry settings, the command line, properties, volumes and the update-check schedule.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/util/Signature.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "tests/app/AppTestSupport.h"

using namespace AppTest;
using Quib::AppStatus;

namespace {

// The full path in the store. mRegKey holds the part after SOFTWARE, which the application puts in
// front; Number and direct calls to the store need the whole path.
const char* const kKey = "SOFTWARE\\Venmoor\\Tesselon";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mBed.Prepare(mApp);
        mApp.mRegKey = "Venmoor\\Tesselon";
    }

    uint32_t Number(const std::string& theName, const std::string& theKey = kKey)
    {
        // A marker that no test expects, so a failed read cannot pass for a stored 0 or 1.
        uint32_t aValue = 0xDEADBEEF;
        EXPECT_EQ(mBed.mRegistry.ReadNumber(theKey, theName, &aValue), Platform::RegistryResult::Ok) << theName;
        return aValue;
    }

    AppBed mBed;
    TestApp mApp;
};

// ---- General reads and writes ----------------------------------------------------------------------

TEST_F(SettingsTest, ValuesGoBelowTheKeyAndABackslashNamesASubkey)
{
    // A boolean is stored as the number 1. In the next name the part before the backslash becomes
    // a subkey: the value Card lands below Test3D, which the direct read from the store confirms.
    EXPECT_TRUE(mApp.RegistryWriteBoolean("Flag", true));
    EXPECT_TRUE(mApp.RegistryWriteString("Test3D\\Card", "vga"));
    EXPECT_EQ(Number("Flag"), 1u);
    std::string aText;
    EXPECT_EQ(mBed.mRegistry.ReadString(std::string(kKey) + "\\Test3D", "Card", &aText), Platform::RegistryResult::Ok);
    EXPECT_EQ(aText, "vga");
    std::string aBack;
    EXPECT_TRUE(mApp.RegistryReadString("Test3D\\Card", &aBack));
    EXPECT_EQ(aBack, "vga");
}

TEST_F(SettingsTest, TrailingSeparatorOfTheKeyIsDropped)
{
    mApp.mRegKey = "Venmoor\\Tesselon\\";
    EXPECT_EQ(mApp.RegistryKeyPath(), kKey);
    // Either kind of slash is dropped at the end, but one inside the key stays as it is and is not
    // turned into a backslash.
    mApp.mRegKey = "Venmoor/Tesselon/";
    EXPECT_EQ(mApp.RegistryKeyPath(), "SOFTWARE\\Venmoor/Tesselon");
}

TEST_F(SettingsTest, TypesAreChecked)
{
    ASSERT_TRUE(mApp.RegistryWriteString("Name", "x"));
    ASSERT_TRUE(mApp.RegistryWriteBoolean("Flag", true));
    bool aFlag = false;
    // A read of the wrong type fails like a read of an absent value and leaves the variable as it
    // was, so a caller can preset its default.
    EXPECT_FALSE(mApp.RegistryReadBoolean("Name", &aFlag));
    EXPECT_FALSE(aFlag); // untouched
    std::string aText = "kept";
    EXPECT_FALSE(mApp.RegistryReadString("Flag", &aText));
    EXPECT_EQ(aText, "kept");
    EXPECT_FALSE(mApp.RegistryReadBoolean("Absent", &aFlag));
}

TEST_F(SettingsTest, StringsEndAtTheirFirstZeroAndAt255Bytes)
{
    // Raw bytes and an explicit length get a zero into the middle of a string value; the read
    // stops there and c is lost.
    const uint8_t kBytes[] = {'a', 'b', 0, 'c'};
    ASSERT_TRUE(mApp.RegistryWrite("Zero", Quib::REG_SZ, kBytes, 4));
    std::string aText;
    EXPECT_TRUE(mApp.RegistryReadString("Zero", &aText));
    EXPECT_EQ(aText, "ab");
    // The write of 300 bytes succeeds and the read fails, instead of giving the first 255; aText
    // still holds the ab of the read before.
    ASSERT_TRUE(mApp.RegistryWriteString("Long", std::string(300, 'x')));
    EXPECT_FALSE(mApp.RegistryReadString("Long", &aText)); // longer than the reader's buffer
    EXPECT_EQ(aText, "ab");
}

TEST_F(SettingsTest, EmptyOrUnusableKeyMakesEveryOperationFail)
{
    // Nothing; a lone separator, which leaves nothing once dropped; a control character; and an
    // empty part between two separators.
    for (const char* aKey : {"", "\\", "Bad\x01Name", "a\\\\b"}) {
        mApp.mRegKey = aKey;
        EXPECT_FALSE(mApp.RegistryWriteBoolean("Flag", true)) << aKey;
        bool aFlag = false;
        EXPECT_FALSE(mApp.RegistryReadBoolean("Flag", &aFlag)) << aKey;
        mApp.RegistryEraseValue("Flag");
    }
    EXPECT_EQ(mBed.mRegistry.SubkeyNames("SOFTWARE").size(), 0u);
}

// A write joins the batch; the batch's save fails, and that is told once. Later writes answer false.
TEST_F(SettingsTest, AFailedWriteReportsFailure)
{
    // The store's file cannot be written: a folder stands where it would go.
    Platform::MakeDirectories(mBed.mDir.File("taken"));
    Platform::RegistryStore aStore(mBed.mDir.File("taken"));
    mApp.SetRegistryStore(&aStore);
    Platform::DebugCapture aCapture;
    // True means only that the value joined the batch; the failure to save shows at the flush.
    EXPECT_TRUE(mApp.RegistryWriteBoolean("Flag", true));
    mApp.FlushSettings();
    // The second flush has to stay quiet: one message is expected in all, although there are three
    // flushes.
    mApp.FlushSettings();
    // After the failed save a write is refused outright and is not kept in memory either, as the
    // read below shows.
    EXPECT_FALSE(mApp.RegistryWriteBoolean("Other", true));
    bool aFlag = false;
    EXPECT_FALSE(mApp.RegistryReadBoolean("Other", &aFlag));
    mApp.FlushSettings();
    std::vector<std::string> aLines = aCapture.Lines();
    ASSERT_EQ(aLines.size(), 1u) << aCapture.Text();
    EXPECT_NE(aLines[0].find("the settings could not be saved"), std::string::npos) << aLines[0];
    EXPECT_NE(aLines[0].find("taken"), std::string::npos) << aLines[0];
    // aStore is local and dies before mApp, so the application is given the bed's store again
    // first.
    mApp.SetRegistryStore(&mBed.mRegistry);
}

TEST_F(SettingsTest, EraseRemovesTheValueButNotDuringPlayback)
{
    ASSERT_TRUE(mApp.RegistryWriteBoolean("Is3D", true));
    // While a demo plays, an erase is skipped, so playback does not remove the user's settings;
    // the value is still 1 until the flag is off.
    mApp.mPlayingDemo = true;
    mApp.RegistryEraseValue("Is3D");
    EXPECT_EQ(Number("Is3D"), 1u);
    mApp.mPlayingDemo = false;
    mApp.RegistryEraseValue("Is3D");
    uint32_t aValue = 0;
    EXPECT_EQ(mBed.mRegistry.ReadNumber(kKey, "Is3D", &aValue), Platform::RegistryResult::Absent);
}

TEST_F(SettingsTest, AfterTheUserClosedDuringPlaybackWritesSucceedAndReadsFail)
{
    ASSERT_TRUE(mApp.RegistryWriteBoolean("Flag", true));
    // With both flags set, writes answer true but store nothing and reads answer false, so code
    // that runs at the end sees no write error and the real settings stay. The flag is still 1
    // although false was written.
    mApp.mPlayingDemo = true;
    mApp.mManualShutdown = true;
    EXPECT_TRUE(mApp.RegistryWriteBoolean("Flag", false));
    bool aFlag = false;
    EXPECT_FALSE(mApp.RegistryReadBoolean("Flag", &aFlag));
    mApp.mPlayingDemo = false;
    EXPECT_EQ(Number("Flag"), 1u); // nothing real was written
}

// A short run once rewrote and synced the whole store for each value written (31 rewrites in one
// run); now start-up is one batch and the end another.
TEST(SettingsBatches, ARunWritesTheFileOnceAtStartAndOnceAtTheEnd)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.mRegKey = "Venmoor\\Tesselon";
    anApp.mLoading = [&] { anApp.RegistryWriteInteger("FromLoader", 1); };
    anApp.mStopAtUpdate = 100;
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    // The count is 1 right after Init: the marker must be in the file before the run goes on, or a
    // crash would leave no trace for the next start.
    EXPECT_EQ(aBed.mRegistry.SaveCount(), 1) << "start-up's values, \"InProgress\" among them, are on disk";
    anApp.Start();
    anApp.Shutdown();
    EXPECT_EQ(anApp.mRegistryWrites, 2) << "Shutdown and Start both write the values";
    // The loader's value joins the batch of the step that follows it (which may be the last);
    // the end is one more.
    EXPECT_GE(aBed.mRegistry.SaveCount(), 2);
    EXPECT_LE(aBed.mRegistry.SaveCount(), 3);
    // A second store reads the file itself, so the checks do not rest on what the first one holds
    // in memory.
    Platform::RegistryStore aReader(aBed.mRegistry.FilePath());
    ASSERT_EQ(aReader.Load(), Platform::RegistryStore::LoadResult::Loaded);
    uint32_t aValue = 7;
    EXPECT_EQ(aReader.ReadNumber(kKey, "InProgress", &aValue), Platform::RegistryResult::Ok);
    EXPECT_EQ(aValue, 0u);
    EXPECT_EQ(aReader.ReadNumber(kKey, "FromLoader", &aValue), Platform::RegistryResult::Ok);
}

// A settings file that cannot be read (a folder in its place, say) is never written over, so the
// settings of the run are lost: the user is told once, not at every write.
TEST(SettingsBatches, AnUnusableSettingsFileIsReportedOnce)
{
    AppBed aBed;
    ASSERT_TRUE(Platform::MakeDirectory(aBed.mDir.File("registry.txt")));
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.SetRegistryStore(nullptr); // the program's own file in its folder
    anApp.mRegKey = "Venmoor\\Tesselon";
    anApp.mStopAtUpdate = 20;
    Platform::DebugCapture aCapture;
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    anApp.Start();
    anApp.Shutdown();
    // Counted over Init, the run and Shutdown together, since each of them is a chance to report
    // the same trouble again.
    int aReports = 0;
    for (const std::string& aLine : aCapture.Lines())
        aReports += aLine.find("settings") != std::string::npos ? 1 : 0;
    EXPECT_EQ(aReports, 1) << aCapture.Text();
    EXPECT_NE(aCapture.Text().find("the settings will not be saved"), std::string::npos) << aCapture.Text();
    EXPECT_NE(aCapture.Text().find("registry.txt"), std::string::npos) << aCapture.Text();
    EXPECT_TRUE(Platform::IsDirectory(aBed.mDir.File("registry.txt")));
}

// ---- The application's own values --------------------------------------------------------------------

TEST_F(SettingsTest, WriteToRegistryWritesThirteenValues)
{
    mApp.mMusicVolume = 0.85; // 84.99... once multiplied: stored rounded
    mApp.mSfxVolume = 0.5;
    // Two mutes of which one is automatic leave one by the user, so Muted is 1: a flag, not the
    // count.
    mApp.mMuteCount = 2;
    mApp.mAutoMuteCount = 1;
    mApp.mIsWindowed = false;
    mApp.mPreferredX = 12;
    // A negative position is stored as its 32-bit pattern, -3 as 4294967293, and the table casts
    // it the same way.
    mApp.mPreferredY = -3;
    mApp.mCustomCursorsEnabled = true;
    mApp.mTimesPlayed = 4;
    mApp.mTimesExecuted = 9;
    mApp.mLastVerCheckQueryTime = 1234;
    mApp.mWaitForVSync = true;
    mApp.WriteToRegistry();
    struct Case {
        const char* mName;
        uint32_t mValue;
    } const kCases[] = {
        {"MusicVolume", 85},
        {"SfxVolume", 50},
        {"Muted", 1},
        {"ScreenMode", 1},
        {"PreferredX", 12},
        {"PreferredY", static_cast<uint32_t>(-3)},
        {"CustomCursors", 1},
        {"ITSuccess", 0},
        {"TimesPlayed", 4},
        {"TimesExecuted", 9},
        {"LastVerCheckQueryTime", 1234},
        {"InProgress", 0},
        {"WaitForVSync", 1},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Number(aCase.mName), aCase.mValue) << aCase.mName;
    // The exact count catches a value added to WriteToRegistry, which the table above would miss.
    EXPECT_EQ(mBed.mRegistry.ValueNames(kKey).size(), 13u);
}

TEST_F(SettingsTest, OnlyAutomaticMutingIsNotStoredAsMuted)
{
    // The one mute here is automatic, so none is left over for the user and 0 is stored; otherwise
    // the next run would start muted.
    mApp.Mute(true);
    mApp.WriteToRegistry();
    EXPECT_EQ(Number("Muted"), 0u);
}

TEST_F(SettingsTest, ReadFromRegistryAppliesPresentValuesOfTheRightType)
{
    Platform::RegistryStore& aReg = mBed.mRegistry;
    aReg.WriteNumber(kKey, "MusicVolume", 85);
    aReg.WriteNumber(kKey, "SfxVolume", 250); // out of range: kept to 100
    aReg.WriteNumber(kKey, "Muted", 5);       // a flag, not a count
    aReg.WriteNumber(kKey, "ScreenMode", 1);
    aReg.WriteNumber(kKey, "PreferredX", 100);
    aReg.WriteString(kKey, "PreferredY", "200"); // wrong type: ignored
    aReg.WriteNumber(kKey, "DontUpdate", 1);
    aReg.WriteString(kKey, "Variation", "blue");
    aReg.WriteString(kKey, "ReferId", "from-registry");
    aReg.WriteNumber(kKey, "TimesExecuted", 6);
    mApp.ReadFromRegistry();
    EXPECT_TRUE(mApp.mReadFromRegistry);
    EXPECT_DOUBLE_EQ(mApp.mMusicVolume, 0.85);
    EXPECT_DOUBLE_EQ(mApp.mSfxVolume, 1.0);
    EXPECT_EQ(mApp.mMuteCount, 1);
    EXPECT_FALSE(mApp.mIsWindowed);
    EXPECT_EQ(mApp.mPreferredX, 100);
    EXPECT_EQ(mApp.mPreferredY, -1);
    EXPECT_TRUE(mApp.mDontUpdate);
    EXPECT_EQ(mApp.mVariation, "blue");
    EXPECT_EQ(mApp.mReferId, "from-registry");
    EXPECT_EQ(mApp.mTimesExecuted, 6);
    // Absent: the time of the check is now.
    EXPECT_EQ(mApp.mLastVerCheckQueryTime, static_cast<int32_t>(mBed.mClock.SecondsSince1970()));
    // Reading also changes the store: it sets the marker that WriteToRegistry later puts back to
    // 0. An end without that write leaves it at 1.
    EXPECT_EQ(Number("InProgress"), 1u);
}

TEST_F(SettingsTest, ReferIdPropertyReplacesTheRegistryOne)
{
    mBed.mRegistry.WriteString(kKey, "ReferId", "from-registry");
    mApp.SetString("ReferId", "from-properties");
    mApp.ReadFromRegistry();
    EXPECT_EQ(mApp.mReferId, "from-properties");
}

TEST_F(SettingsTest, RegistryKeyPropertyIsUsedOnlyWhenUsable)
{
    mApp.SetString("RegistryKey", "Other\\Place");
    // The new key is taken up before the marker is written, so InProgress lands under Other\Place
    // and not under the key set by SetUp.
    mApp.ReadFromRegistry();
    EXPECT_EQ(mApp.mRegKey, "Other\\Place");
    EXPECT_EQ(Number("InProgress", "SOFTWARE\\Other\\Place"), 1u);

    // A second application, because the first has already changed its key. The line break makes
    // the property unusable, and the key set before stays.
    TestApp aSecond;
    mBed.Prepare(aSecond);
    aSecond.mRegKey = "Venmoor\\Tesselon";
    aSecond.SetString("RegistryKey", "Bad\nKey");
    aSecond.ReadFromRegistry();
    EXPECT_EQ(aSecond.mRegKey, "Venmoor\\Tesselon");
}

TEST_F(SettingsTest, DemosAlwaysPlayInAWindow)
{
    mBed.mRegistry.WriteNumber(kKey, "ScreenMode", 1);
    mApp.mPlayingDemo = true;
    mApp.ReadFromRegistry();
    EXPECT_TRUE(mApp.mIsWindowed);
    mApp.mPlayingDemo = false;
}

TEST_F(SettingsTest, InProgressMarkerMakesTheNextRunCheckForUpdates)
{
    // A run that crashed: InProgress stays 1.
    {
        TestApp aRun;
        mBed.Prepare(aRun);
        aRun.mRegKey = "Venmoor\\Tesselon";
        aRun.ReadFromRegistry();
        // The check is marked as just made, so the seven days cannot make it due and the way the
        // last run ended is the one thing under test.
        aRun.mLastVerCheckQueryTime = static_cast<int32_t>(mBed.mClock.SecondsSince1970());
        EXPECT_TRUE(aRun.mLastShutdownWasGraceful);
        EXPECT_FALSE(aRun.IsUpdateCheckDue());
        EXPECT_EQ(Number("InProgress"), 1u);
        aRun.mReadFromRegistry = false; // crashes never get to write the registry
    }
    // aRun left InProgress at 1, so this start counts as following a crash, and the check is due
    // even though no seven days have passed on the bed's clock.
    mApp.ReadFromRegistry();
    EXPECT_FALSE(mApp.mLastShutdownWasGraceful);
    EXPECT_TRUE(mApp.IsUpdateCheckDue());
    // A graceful end writes 0 and the run after finds it.
    mApp.WriteToRegistry();
    TestApp aThird;
    mBed.Prepare(aThird);
    aThird.mRegKey = "Venmoor\\Tesselon";
    aThird.ReadFromRegistry();
    EXPECT_TRUE(aThird.mLastShutdownWasGraceful);
}

TEST_F(SettingsTest, SettingsSurviveARestartAndADamagedStore)
{
    {
        Platform::RegistryStore aStore(mBed.mDir.File("store.txt"));
        mApp.SetRegistryStore(&aStore);
        mApp.mMusicVolume = 0.25;
        mApp.WriteToRegistry();
        mApp.SetRegistryStore(&mBed.mRegistry); // the batch goes to the file on the way
    }
    {
        // This is a new store object, so Load has to bring the 0.25 from the file.
        Platform::RegistryStore aStore(mBed.mDir.File("store.txt"));
        ASSERT_EQ(aStore.Load(), Platform::RegistryStore::LoadResult::Loaded);
        TestApp aNext;
        mBed.Prepare(aNext);
        aNext.SetRegistryStore(&aStore);
        aNext.mRegKey = "Venmoor\\Tesselon";
        aNext.ReadFromRegistry();
        EXPECT_DOUBLE_EQ(aNext.mMusicVolume, 0.25);
    }
    // The application's own store in the working folder: a damaged file is kept aside.
    TestSupport::WriteFileText(mBed.mDir.File("registry.txt"), "not a registry");
    TestApp anOwn;
    anOwn.mOnlyAllowOneCopyToRun = false;
    anOwn.mRegKey = "Venmoor\\Tesselon";
    anOwn.ReadFromRegistry();
    // 0.85 is the volume without any stored setting: the damaged file yields nothing and is set
    // aside under another name, and the write below works again.
    EXPECT_DOUBLE_EQ(anOwn.mMusicVolume, 0.85);
    EXPECT_TRUE(Platform::FileExists(mBed.mDir.File("registry.txt.damaged")));
    EXPECT_TRUE(anOwn.RegistryWriteBoolean("Flag", true));
}

// A volume saved and read back is the same volume: truncating 0.85 * 100 gave 84, so every run
// started a step quieter than the last.
TEST_F(SettingsTest, VolumesComeBackAsTheyWereSaved)
{
    // All 101 steps of the scale, since truncation would hurt just some of them: 0.29 * 100 comes
    // out a little below 29 in doubles and would be cut to 28, while 0.5 * 100 is exact.
    for (int aStep = 0; aStep <= 100; aStep++) {
        mApp.mMusicVolume = aStep * 0.01;
        mApp.mSfxVolume = aStep * 0.01;
        mApp.WriteToRegistry();
        // -1 lies outside the range, so a volume that ReadFromRegistry failed to set would show.
        mApp.mMusicVolume = mApp.mSfxVolume = -1;
        mApp.ReadFromRegistry();
        ASSERT_DOUBLE_EQ(mApp.mMusicVolume, aStep * 0.01) << aStep;
        ASSERT_DOUBLE_EQ(mApp.mSfxVolume, aStep * 0.01) << aStep;
    }
}

// ---- Volumes and the update check ---------------------------------------------------------------------

TEST_F(SettingsTest, MutesNestAndAutomaticMutesAreCountedApart)
{
    mApp.Mute(true);
    mApp.Mute(true);
    mApp.Unmute(true);
    EXPECT_TRUE(mApp.IsMuted());
    mApp.Unmute(true);
    EXPECT_FALSE(mApp.IsMuted());
    EXPECT_EQ(mApp.mAutoMuteCount, 0);
    mApp.Unmute(false); // at 0: changes nothing
    EXPECT_EQ(mApp.mMuteCount, 0);
    mApp.Mute(false);
    // A volume set while muted is remembered and returned as set, and does not end the mute.
    mApp.SetMusicVolume(0.5);
    EXPECT_DOUBLE_EQ(mApp.GetMusicVolume(), 0.5);
    EXPECT_TRUE(mApp.IsMuted());
}

TEST_F(SettingsTest, MasterVolumeLeavesTheEffectsSettingAlone)
{
    mApp.mSfxVolume = 0.4;
    mApp.SetMasterVolume(0.9);
    EXPECT_DOUBLE_EQ(mApp.GetSfxVolume(), 0.4);
}

TEST_F(SettingsTest, UpdateCheckIsDueAfterMoreThanSevenDays)
{
    const int32_t aNow = static_cast<int32_t>(mBed.mClock.SecondsSince1970());
    // 604800 seconds are 7 * 24 * 3600, and exactly that long is not yet due; one second more is.
    // An end that was not graceful makes the check due even when the last one was just now. In the
    // last two cases mDontUpdate overrules an old time.
    struct Case {
        int32_t mLast;
        bool mGraceful;
        bool mDontUpdate;
        bool mDue;
    } const kCases[] = {
        {aNow - 604800, true, false, false},
        {aNow - 604801, true, false, true},
        {0, true, false, true},
        {aNow, false, false, true},
        {0, true, true, false},
        {aNow - 1000000, true, true, false},
    };
    for (const Case& aCase : kCases) {
        mApp.mLastVerCheckQueryTime = aCase.mLast;
        mApp.mLastShutdownWasGraceful = aCase.mGraceful;
        mApp.mDontUpdate = aCase.mDontUpdate;
        EXPECT_EQ(mApp.IsUpdateCheckDue(), aCase.mDue) << aCase.mLast << " " << aCase.mGraceful;
    }
    mApp.RecordUpdateCheckTime();
    EXPECT_EQ(mApp.mLastVerCheckQueryTime, aNow);
}

// ---- Command line --------------------------------------------------------------------------------------------

TEST_F(SettingsTest, CommandLineSplitsIntoNamesAndValues)
{
    // A parameter is kept as name|value, with nothing after the bar when no value was given. In
    // the fourth case the first = becomes the bar and the second one is dropped, giving ab; the
    // quotes protect neither of them.
    struct Case {
        const char* mLine;
        std::vector<std::string> mParams;
    } const kCases[] = {
        {"-play", {"-play|"}},
        {"-record -demofile=x.dmo", {"-record|", "-demofile|x.dmo"}},
        {"-demofile=\"my file.dmo\"", {"-demofile|my file.dmo"}},
        {"\"-demofile=a=b\"", {"-demofile|ab"}}, // '=' also inside quotes
        {"a  b", {"a|", "|", "b|"}},             // two blanks: an empty name
        {"-x=1 ", {"-x|1"}},                     // the trailing blank ends it once
        {"ab\"cd\"ef", {"abcd|", "ef|"}},        // a closing quote ends a parameter
    };
    for (const Case& aCase : kCases) {
        mApp.mParams.clear();
        mApp.ParseCommandLine(aCase.mLine);
        EXPECT_EQ(mApp.mParams, aCase.mParams) << aCase.mLine;
    }
    mApp.mRecordingDemo = false;
    mApp.mPlayingDemo = false;
}

// The command line's cases, each on the numbered demo files 1, 2 and 4 (and a file whose number is
// no number): the file named, the mode, the numbered files left. Numbers read as the C library
// reads them; names are exact, and what is not known changes nothing.
TEST_F(SettingsTest, CommandLineOptionsAndNumberedDemoFiles)
{
    enum Mode { kNone, kRecord, kPlay };
    // A new recording gets the highest number plus one, here 5. If at least N files are there, the
    // oldest one is deleted, and just that one: with three files, 3 and 2 both leave 2 and 4,
    // while 4 and 5 delete nothing. For playback N counts files back from the newest, so 1 is
    // venmoor4, 2 is venmoor2, and 3 or more is venmoor1; a number below 1 counts as 1.
    struct Case {
        const char* mLine;
        const char* mFile;
        Mode mMode;
        std::vector<int> mLeft;
    } const kCases[] = {
        {"-recnum=3", "venmoor5.dmo", kRecord, {2, 4}},      // 3 or more: the oldest goes
        {"-recnum", "venmoor5.dmo", kRecord, {1, 2, 4}},     // 5 by default: nothing deleted
        {"-recnum=abc", "venmoor5.dmo", kRecord, {1, 2, 4}}, // no number: 0, so 5
        {"-recnum=0", "venmoor5.dmo", kRecord, {1, 2, 4}},
        {"-recnum=-1", "venmoor5.dmo", kRecord, {1, 2, 4}},
        {"-recnum=2x", "venmoor5.dmo", kRecord, {2, 4}},      // up to the first other character
        {"\"-recnum= +3\"", "venmoor5.dmo", kRecord, {2, 4}}, // a blank and a sign before it
        {"-recnum=4", "venmoor5.dmo", kRecord, {1, 2, 4}},
        {"-recnum=99999999999", "venmoor5.dmo", kRecord, {1, 2, 4}}, // beyond an int: the largest
        {"-playnum", "venmoor4.dmo", kPlay, {1, 2, 4}},
        {"-playnum=1", "venmoor4.dmo", kPlay, {1, 2, 4}},
        {"-playnum=0", "venmoor4.dmo", kPlay, {1, 2, 4}},
        {"-playnum=abc", "venmoor4.dmo", kPlay, {1, 2, 4}},
        {"-playnum=-2147483648", "venmoor4.dmo", kPlay, {1, 2, 4}}, // one less would overflow
        {"-playnum=2", "venmoor2.dmo", kPlay, {1, 2, 4}},           // the second most recent file there
        {"-playnum=2x", "venmoor2.dmo", kPlay, {1, 2, 4}},
        {"\"-playnum= 2\"", "venmoor2.dmo", kPlay, {1, 2, 4}},
        {"-playnum=3", "venmoor1.dmo", kPlay, {1, 2, 4}},
        {"-playnum=9", "venmoor1.dmo", kPlay, {1, 2, 4}}, // past the oldest: the oldest
        {"-playnum=99999999999", "venmoor1.dmo", kPlay, {1, 2, 4}},
        {"-record -demofile=a.dmo", "a.dmo", kRecord, {1, 2, 4}},
        {"-demofile=a.dmo -record", "a.dmo", kRecord, {1, 2, 4}},     // whatever their order
        {"-record -demofile=a.dmo -play", "a.dmo", kPlay, {1, 2, 4}}, // the later one holds
        {"-play -record", "venmoor.dmo", kRecord, {1, 2, 4}},
        {"-recnum=3 -demofile=a.dmo", "a.dmo", kRecord, {2, 4}},
        {"-record -demofile=", "venmoor.dmo", kRecord, {1, 2, 4}},                       // an empty name names no file
        {"-RECORD -Demofile=b.dmo -PLAYNUM -Recnum=1", "venmoor.dmo", kNone, {1, 2, 4}}, // capitals: not options
        {"-play=yes", "venmoor.dmo", kPlay, {1, 2, 4}},                                  // the name is what counts
        {"play record -x=1", "venmoor.dmo", kNone, {1, 2, 4}},
    };
    for (const Case& aCase : kCases) {
        // Written again for each case, because some cases delete venmoor1.dmo.
        for (int n : {1, 2, 4})
            TestSupport::WriteFileText(mBed.mDir.File("venmoor" + std::to_string(n) + ".dmo"), "x");
        // A name of the same form but without a number: it must be neither counted nor deleted.
        TestSupport::WriteFileText(mBed.mDir.File("venmoorx.dmo"), "x");
        ASSERT_EQ(Quib::GetDemoFileNumbers(), std::vector<int>({1, 2, 4}));
        // ParseCommandLine changes just what the options name, so the file name and the modes are
        // put back by hand to keep the cases apart.
        mApp.mDemoFileName = "venmoor.dmo";
        mApp.mRecordingDemo = false;
        mApp.mPlayingDemo = false;
        mApp.ParseCommandLine(aCase.mLine);
        EXPECT_EQ(mApp.mDemoFileName, aCase.mFile) << aCase.mLine;
        EXPECT_EQ(mApp.mRecordingDemo, aCase.mMode == kRecord) << aCase.mLine;
        EXPECT_EQ(mApp.mPlayingDemo, aCase.mMode == kPlay) << aCase.mLine;
        EXPECT_EQ(Quib::GetDemoFileNumbers(), aCase.mLeft) << aCase.mLine;
        EXPECT_TRUE(Platform::FileExists(mBed.mDir.File("venmoorx.dmo"))) << aCase.mLine;
    }
    mApp.mRecordingDemo = false;
    mApp.mPlayingDemo = false;
}

TEST(CommandLineNumber, ReadsAsTheCLibraryDoes)
{
    // Reading stops at the first character that does not fit, so 0x10 is 0 and 1e3 is 1. A sign
    // must touch its digits, which makes - 5 zero. Beyond the range of an int the nearest limit is
    // the result. The smallest int is written as -2147483647 - 1 because 2147483648 itself does
    // not fit an int.
    struct Case {
        const char* mText;
        int mValue;
    } const kCases[] = {
        {"", 0},
        {"abc", 0},
        {"7", 7},
        {"007", 7},
        {" \t 12", 12},
        {"+3", 3},
        {"-3", -3},
        {"5x", 5},
        {"- 5", 0},
        {"0x10", 0},
        {"1e3", 1},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483649", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Quib::CommandLineNumber(aCase.mText), aCase.mValue) << "'" << aCase.mText << "'";
}

// ---- Properties -------------------------------------------------------------------------------------------------

TEST(PropertiesTest, UnsignedPropertiesFileIsRefusedAndChangesNothing)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    // No signature is written beside the file. The refusal comes before any value is used, so the
    // name stays Product and does not become Other.
    WriteFixture(aBed.mDir.File("properties/partner.xml"),
                 "<Properties><String id=\"ProdName\">Other</String></Properties>");
    // The run ends there: a properties file that is there but cannot be used is a failed start.
    EXPECT_EQ(anApp.Init(), Quib::AppStatus::LoadFailed);
    EXPECT_EQ(Quib::ExitCodeOf(Quib::AppStatus::LoadFailed), 1);
    EXPECT_EQ(anApp.mProdName, "Product");
    auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mText, "Signature check failed on 'properties\\partner.xml'");
}

TEST(PropertiesTest, AMissingPropertiesFileIsNoFailureButAFolderInItsPlaceIs)
{
    {
        AppBed aBed;
        TestApp anApp;
        aBed.Prepare(anApp);
        std::filesystem::remove(aBed.mDir.File("properties/partner.xml"));
        EXPECT_EQ(anApp.Init(), Quib::AppStatus::Ok);
        EXPECT_TRUE(aBed.mMessageBoxes.ShownBoxes().empty());
    }
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    std::filesystem::remove(aBed.mDir.File("properties/partner.xml"));
    // A folder under the file's name exists but cannot be opened as a file, which ends the start,
    // while a file that is simply absent does not.
    std::filesystem::create_directories(aBed.mDir.File("properties/partner.xml"));
    EXPECT_EQ(anApp.Init(), Quib::AppStatus::LoadFailed);
    auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mText, "Unable to open properties file: properties\\partner.xml");
}

TEST(PropertiesTest, SignedPropertiesFileSetsNameTitleAndModeButOnlyUsableValues)
{
    // A fixed seed gives the same numbers on each run, so a failure can be repeated. The
    // multiplication overflows and wraps, which unsigned arithmetic defines.
    uint64_t aState = 12345;
    Quib::SignatureKeyPair aKey = Quib::GenerateSignatureKeyPair([&] {
        aState = aState * 6364136223846793005ULL + 1442695040888963407ULL;
        return aState;
    });
    // The default key is shared by the process, so the earlier one is kept to be put back after
    // the loop.
    const Quib::SignatureKey aPrevious = Quib::DefaultSignatureKey();
    Quib::SetDefaultSignatureKey(aKey.mPublic);
    // Both files are correctly signed. A usable title gets the version added: Tiles 1.0.0.1. In
    // the second case the path in the name and the control character in the title are turned down,
    // but Init still succeeds, and Product and QuibApp stay.
    struct Case {
        const char* mXml;
        const char* mProdName;
        const char* mTitle;
    } const kCases[] = {
        {"<Properties><String id=\"ProdName\">Tesselon</String><String id=\"Title\">Tiles</String>"
         "<Boolean id=\"DefaultWindowed\">no</Boolean></Properties>",
         "Tesselon", "Tiles 1.0.0.1"},
        {"<Properties><String id=\"ProdName\">../evil</String><String id=\"Title\">Bad\x7f"
         "Title</String>"
         "</Properties>",
         "Product", "QuibApp"},
    };
    for (const Case& aCase : kCases) {
        AppBed aBed;
        TestApp anApp;
        aBed.Prepare(anApp);
        anApp.mProductVersion = "1.0.0.1";
        std::string aXml = aCase.mXml;
        WriteFixture(aBed.mDir.File("properties/partner.xml"), aXml);
        // The signature goes beside the file, with .sig added to its name, and covers the same
        // bytes that were written; a change to either would make the check fail.
        WriteFixture(aBed.mDir.File("properties/partner.xml.sig"),
                     Quib::SignData(reinterpret_cast<const uint8_t*>(aXml.data()), aXml.size(), aKey));
        ASSERT_EQ(anApp.Init(), Quib::AppStatus::Ok);
        EXPECT_EQ(aBed.mMessageBoxes.ShownBoxes().size(), 0u) << aCase.mXml;
        EXPECT_EQ(anApp.mProdName, aCase.mProdName);
        EXPECT_EQ(anApp.mTitle, aCase.mTitle);
        EXPECT_EQ(aBed.mWindows.LastRequest().mTitle, aCase.mTitle);
        // The first file says no to DefaultWindowed and the second does not mention it, so the
        // application stays windowed there.
        EXPECT_EQ(anApp.mIsWindowed, std::string(aCase.mProdName) != "Tesselon"); // DefaultWindowed
    }
    Quib::SetDefaultSignatureKey(aPrevious);
}

TEST(PropertiesTest, DialogTextsHaveDefaults)
{
    AppBed aBed;
    // Neither Prepare nor Init is called: the default texts are there from construction.
    TestApp anApp;
    EXPECT_EQ(anApp.GetString("DIALOG_BUTTON_OK"), "OK");
    EXPECT_EQ(anApp.GetString("DIALOG_BUTTON_CANCEL"), "CANCEL");
    EXPECT_EQ(anApp.GetString("UP_TO_DATE_TITLE"), "Up to Date");
    EXPECT_EQ(anApp.GetString("NEW_VERSION_TITLE"), "New Version");
    // Just the end is compared, a blank and three dots; the text must have at least 4 characters,
    // or size() - 4 would wrap and substr would throw.
    EXPECT_EQ(anApp.GetString("UPDATE_CHECK_BODY").substr(anApp.GetString("UPDATE_CHECK_BODY").size() - 4), " ...");
    // Two bytes add up to at most 510, so 512 entries can take such a sum as an index directly.
    // Steps of 85 give 0, 85, 170, 255, 340, 425 and 510; entries up to 255 hold their own index,
    // later ones 255.
    for (int i = 0; i < 512; i += 85)
        EXPECT_EQ(anApp.mAdditiveClampTable[i], i < 255 ? i : 255);
    EXPECT_EQ(anApp.mAdditiveClampTable[255], 255);
    EXPECT_EQ(anApp.mAdditiveClampTable[511], 255);
}

} // namespace
