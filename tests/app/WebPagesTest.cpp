// Web pages: opening an address once, judging afterwards whether the browser came up, pages made
// from templates, the markers of a template, the product version and the application's lines of a
// crash report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "framework/app/BuildInfo.h"
#include "platform/WebAddress.h"
#include "platform/WindowMessages.h"
#include "tests/app/AppTestSupport.h"

using namespace Quib;
using AppTest::AppBed;
using AppTest::TestApp;
namespace Msg = Platform::MessageId;

namespace {

// Runs the application's web-page code against a recording browser and a prepared test bed, then
// reads what was opened and the flags left on the application. Opening an address sets a pending
// state, and later timer messages settle it as success, with the wished shut-down, or as failure.
// Template tests follow a text file through marker expansion to a page on disk and on to the
// browser. The recording browser is installed for the whole program, so the fixture puts the
// previous one back after each test. Version and crash-report tests need no page and compare plain
// text.
class WebPagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        mBed.Prepare(mApp);
        mPrevious = Platform::InstallWebBrowser(&mBrowser);
    }
    void TearDown() override { Platform::InstallWebBrowser(mPrevious); }

    // Declared before mApp, so it is destroyed after it and still exists while the application
    // shuts down.
    AppBed mBed;
    TestApp mApp;
    Platform::RecordingWebBrowser mBrowser;
    Platform::WebBrowser* mPrevious = nullptr;
};

// XDG_DATA_HOME pointed at a folder for one test.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& thePath)
    {
        const char* anOld = std::getenv("XDG_DATA_HOME");
        // Keeps "not set" apart from "set but empty", so that the destructor can restore either
        // state exactly.
        mHadOld = anOld != nullptr;
        // The text is copied before setenv runs, because the pointer from getenv may no longer be
        // valid once the variable changes.
        if (mHadOld)
            mOld = anOld;
        ::setenv("XDG_DATA_HOME", thePath.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        if (mHadOld)
            ::setenv("XDG_DATA_HOME", mOld.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

private:
    bool mHadOld = false;
    std::string mOld;
};

} // namespace

TEST_F(WebPagesTest, APageBeingOpenedIsNotOpenedAgain)
{
    // Both calls return true although the browser is asked once: true means the page is on its
    // way, not that this call started it.
    EXPECT_TRUE(mApp.OpenURL("https://h/a"));
    EXPECT_TRUE(mApp.OpenURL("https://h/a"));
    EXPECT_EQ(mBrowser.Opened(), std::vector<std::string>({"https://h/a"}));
    // Another page replaces the pending one.
    EXPECT_TRUE(mApp.OpenURL("https://h/b", true));
    EXPECT_EQ(mApp.mOpenedUrl, "https://h/b");
    EXPECT_TRUE(mApp.mShutdownAfterUrl);
    // One entry for /a and one for /b; the repeated /a added nothing.
    EXPECT_EQ(mBrowser.Opened().size(), 2u);
}

TEST_F(WebPagesTest, APageThatDoesNotOpenIsNotPending)
{
    // The recording browser still notes a request that it fails, which is why /a appears in the
    // list at the end of this test.
    mBrowser.SetFails(true);
    EXPECT_FALSE(mApp.OpenURL("https://h/a", true));
    EXPECT_FALSE(mApp.mUrlOpenPending);
    // The wish to shut down was passed as true, yet a failed opening must not end the program.
    EXPECT_FALSE(mApp.mShutdown);
    // Refused addresses never reach the browser.
    mBrowser.SetFails(false);
    // Covers a local file, shell characters inside a web address, a script scheme, an empty
    // address and a relative path. The browser works again here, so each false result comes from
    // the check of the address.
    for (const char* anAddress : {"file:///etc/passwd", "http://h/$(rm -rf ~)", "javascript:x", "", "ads/p.html"}) {
        EXPECT_FALSE(mApp.OpenURL(anAddress)) << anAddress;
        EXPECT_FALSE(mApp.mUrlOpenPending) << anAddress;
    }
    EXPECT_EQ(mBrowser.Opened(), std::vector<std::string>({"https://h/a"}));
}

TEST_F(WebPagesTest, TheFrameTimerJudgesWhetherTheBrowserCameUp)
{
    const struct {
        const char* mWhy;
        bool mActive;    // the program still has the focus
        // The limits are strict: 8000 ms is 80 ticks and still pending, 8100 ms is 81 ticks and
        // decided. An active program waits until after 12000 ms.
        uint32_t mAfter; // ms after opening, in ticks of 100 ms
        bool mPending;
        bool mShutdown;
    } kCases[] = {
        {"inactive at 8 s: not yet", false, 8000, true, false},
        {"inactive after 8 s: opened", false, 8100, false, true},
        {"active at 12 s: not yet", true, 12000, true, false},
        {"active after 12 s: failed", true, 12100, false, false},
    };
    for (const auto& aCase : kCases) {
        // A new application for each case, since the pending and shut-down flags would otherwise
        // carry over.
        TestApp anApp;
        mBed.Prepare(anApp);
        anApp.mRunning = true;
        mBed.mClock.Advance(1000);
        // Both times start at the present, so the first tick follows a gap of 100 ms and not a
        // long pause, which would move mTimerResumeTime.
        anApp.mLastTimerTime = mBed.mClock.Milliseconds();
        anApp.mTimerResumeTime = mBed.mClock.Milliseconds();
        // Every case wishes for a shut-down, so mShutdown tells whether the browser was judged to
        // have come up.
        ASSERT_TRUE(anApp.OpenURL("https://h/x", true));
        anApp.mActive = aCase.mActive;
        // The clock moves before each message, so the last tick is handled at exactly mAfter ms
        // after the opening.
        for (uint32_t t = 0; t < aCase.mAfter; t += 100) {
            mBed.mClock.Advance(100);
            anApp.WindowProc(Platform::MakeMessage(Msg::kTimer, 100));
            anApp.ProcessDeferredMessages();
        }
        EXPECT_EQ(anApp.mUrlOpenPending, aCase.mPending) << aCase.mWhy;
        EXPECT_EQ(static_cast<bool>(anApp.mShutdown), aCase.mShutdown) << aCase.mWhy;
        EXPECT_EQ(anApp.mQuitForUrl, aCase.mShutdown) << aCase.mWhy;
    }
}

TEST(ExpandVariables, Markers)
{
    // Values may hold markers themselves: greeting leads to name. The entry with no name answers
    // "%%", so that pair is an ordinary marker and not an escaped percent sign.
    const std::map<std::string, std::string> aVariables = {{"name", "Ada"},
                                                           {"greeting", "Hello %name%"},
                                                           {"", "EMPTY"},
                                                           {"loop", "%loop%"},
                                                           {"grow", "%grow%%grow%"}};
    // clang-format off
    const struct {
        // A marker needs two percent signs with a name between them that fits: "50% off" has one
        // sign and stays as it is, while the unknown name in "%unknown% gone" becomes nothing.
        const char* mText;
        const char* mExpected;
    } kCases[] = {
        {"Hi %name%!", "Hi Ada!"},
        {"%unknown% gone", " gone"},
        {"100%% sure", "100EMPTY sure"},
        {"50% off", "50% off"},
        {"a %name% b % c", "a Ada b % c"},
        {"%greeting%.", "Hello Ada."},
        {"no markers", "no markers"},
        {"", ""},
    };
    // clang-format on
    for (const auto& aCase : kCases)
        EXPECT_EQ(ExpandVariables(aCase.mText, aVariables), aCase.mExpected) << aCase.mText;
    // A value that leads back to its own marker ends; it does not loop for ever.
    EXPECT_EQ(ExpandVariables("[%loop%]", aVariables), "[%loop%]");
    // Each round adds an x and brings the marker back, so expansion would not end by itself. The
    // check sets an upper bound and leaves the exact length open.
    EXPECT_LT(ExpandVariables("%grow%", {{"grow", "x%grow%"}}).size(), 20000u);
}

TEST_F(WebPagesTest, TemplatesBecomePagesInThePlayersFolder)
{
    TestSupport::TempDir aHome;
    // The application was prepared before this variable changed, so the folder has to be worked
    // out when the page is made.
    ScopedDataHome aScoped(aHome.Path());
    const std::string aFolder = aHome.Path() + "/tesselon/temp";
    // Two leftovers named like generated pages must go when a new page is made; keep.html does not
    // fit the pattern and must stay.
    AppTest::WriteFixture(aFolder + "/tpl0001.html", "old");
    AppTest::WriteFixture(aFolder + "/tpl9999.html", "old");
    AppTest::WriteFixture(aFolder + "/keep.html", "not ours");
    AppTest::WriteFixture(mBed.mDir.File("page.tpl"), "<p>%who% scored %score%</p>\n<p>%%</p>\nlast");
    EXPECT_TRUE(mApp.OpenHTMLTemplate(mBed.mDir.File("page.tpl"), {{"who", "Ada"}, {"score", "12"}}));
    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory(aFolder, &anEntries));
    // keep.html and the new page. The indexes below rely on the entries coming in name order.
    ASSERT_EQ(anEntries.size(), 2u);
    EXPECT_EQ(anEntries[0].mName, "keep.html");
    EXPECT_TRUE(std::regex_match(anEntries[1].mName, std::regex("tpl[0-9]{4}\\.html")));
    const std::string aPage = aFolder + "/" + anEntries[1].mName;
    // "%%" has no value here and vanishes, and the last line gains a newline that the template
    // lacked.
    EXPECT_EQ(TestSupport::ReadFileText(aPage), "<p>Ada scored 12</p>\n<p></p>\nlast\n");
    EXPECT_EQ(mBrowser.Opened(), std::vector<std::string>({"file://" + aPage}));
    EXPECT_EQ(mApp.mOpenedUrl, aPage);
    // Only the page just written counts as a local page.
    EXPECT_FALSE(mApp.OpenURL(aFolder + "/keep.html"));
    // A template that is not there makes no page.
    EXPECT_FALSE(mApp.OpenHTMLTemplate(mBed.mDir.File("absent.tpl"), {}));
}

TEST_F(WebPagesTest, ATemplateLineTooLongEndsTheCopy)
{
    TestSupport::TempDir aHome;
    ScopedDataHome aScoped(aHome.Path());
    // A line of 4096 characters is too long. Copying stops there, so the short line after it is
    // lost too, but the page made so far is still opened and the call succeeds.
    AppTest::WriteFixture(mBed.mDir.File("long.tpl"), "first\n" + std::string(4096, 'x') + "\nnever");
    ASSERT_TRUE(mApp.OpenHTMLTemplate(mBed.mDir.File("long.tpl"), {}));
    EXPECT_EQ(TestSupport::ReadFileText(mApp.mTemplatePage), "first\n");
}

TEST_F(WebPagesTest, TheProductVersionIsTheBuildsForTheProgramOnly)
{
    EXPECT_FALSE(BuildProductVersion().empty());
    // On Linux this link leads to the running program, which is the program file until another
    // path is set.
    EXPECT_EQ(mApp.GetProductVersion("/proc/self/exe"), BuildProductVersion());
    AppTest::WriteFixture(mBed.mDir.File("program"), "the program file");
    mApp.SetProgramPath(mBed.mDir.File("program"));
    EXPECT_EQ(mApp.GetProductVersion(mBed.mDir.File("program")), BuildProductVersion());
    AppTest::WriteFixture(mBed.mDir.File("other"), "x");
    // A file that exists but is not the program gives the same empty answer as a missing file or
    // an empty path.
    EXPECT_EQ(mApp.GetProductVersion(mBed.mDir.File("other")), "");
    EXPECT_EQ(mApp.GetProductVersion(mBed.mDir.File("absent")), "");
    EXPECT_EQ(mApp.GetProductVersion(""), "");
    // The application took it when it was made; the build numbered itself.
    EXPECT_EQ(mApp.mProductVersion, BuildProductVersion());
    // Eight digits, alone or followed directly by a date with no separator, as in
    // 000001872024-05-06.
    EXPECT_TRUE(std::regex_match(BuildInfoText(), std::regex("[0-9]{8}([0-9]{4}-[0-9]{2}-[0-9]{2})?")));
}

TEST_F(WebPagesTest, TheApplicationsLinesOfACrashReport)
{
    mApp.mProdName = "Tesselon";
    mApp.mProductVersion = "1.2.3";
    mApp.mBuildNum = 187;
    mApp.mBuildDate = "2024-05-06";
    mApp.mTimesPlayed = 42;
    mApp.mIsWindowed = true;
    // Printed as upper-case hexadecimal without a prefix.
    mApp.mPrimaryThreadTid = 0x1A2B;
    mApp.mStartTick = mBed.mClock.Milliseconds();
    // 25 h, 61 s and 999 ms give 25:01:01: hours run past 24 and the part of a second is cut off,
    // not rounded.
    mBed.mClock.Advance(25 * 3600 * 1000 + 61 * 1000 + 999);
    EXPECT_EQ(mApp.GetCrashInfo(), "Product: Tesselon\r\nVersion: 1.2.3\r\nBuild Num: 187\r\nBuild Date: 2024-05-06\r\n"
                                   "Time Loaded: 25:01:01\r\nTimes Played: 42\r\nFullscreen: No\r\n"
                                   "Primary ThreadId: 1A2B\r\n");
    // The ReferId line appears once this is set; the first report, made without it, has no such
    // line.
    mApp.mReferId = "partner7";
    mApp.mIsWindowed = false;
    std::string anInfo = mApp.GetCrashInfo();
    // Searching with both neighbouring lines also fixes the place of the new line in the report.
    EXPECT_NE(anInfo.find("Build Date: 2024-05-06\r\nReferId: partner7\r\nTime Loaded:"), std::string::npos);
    EXPECT_NE(anInfo.find("Fullscreen: Yes\r\n"), std::string::npos);
}
