// The launcher's options: what is accepted, what is refused and why, and where relative paths
// the user gives lead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "framework/app/LaunchOptions.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/Unprivileged.h"

namespace {

// Takes the launcher's options through their stages: ParseLaunchOptions sorts an argument list
// into the launcher's own fields, a pass-through list and an ignored list, and CheckLaunchOptions
// then holds the back end and the frame file against the machine. Further tests cover the choice
// of clock and the joining of relative paths to a folder. The parsing tests share Parse, which
// supplies a program name, a fixed launch folder and the two options the program claims for
// itself, so that expected values can be written as literals.
Quib::LaunchOptions Parse(const std::vector<std::string>& theArgs, bool* theOk, std::string* theError)
{
    // Slot 0 is the program's name, which must not turn up in mRest or mIgnored. The pointers
    // added below borrow from theArgs, which outlives the parse.
    std::vector<const char*> anArgv = {"tesselon"};
    for (const std::string& anArg : theArgs)
        anArgv.push_back(anArg.c_str());
    Quib::LaunchOptions anOptions;
    *theOk = Quib::ParseLaunchOptions(static_cast<int>(anArgv.size()), anArgv.data(), "/home/p/start",
                                      {"--click", "--check"}, &anOptions, theError);
    return anOptions;
}

TEST(LaunchOptions, AcceptedOptionsAndWhatTheyGive)
{
    struct Case {
        std::vector<std::string> mArgs;
        std::string mBackEnd;
        // 0 means that no count was given; it cannot be mistaken for a given one, because
        // --updates=0 is refused.
        int32_t mUpdates;
        bool mHere;
        // Relative names are already joined to the launch folder by the parse, with backslashes
        // turned into slashes: shots\a.png gives /home/p/start/shots/a.png.
        std::string mFrame;
        std::vector<std::string> mRest;
    } const kCases[] = {
        {{}, "", 0, false, "", {}},
        {{"--backend=headless", "--updates=300"}, "headless", 300, false, "", {}},
        {{"--updates=1"}, "", 1, false, "", {}},
        {{"--updates=2147483647"}, "", 2147483647, false, "", {}},
        {{"--updates=007"}, "", 7, false, "", {}},
        {{"--here"}, "", 0, true, "", {}},
        {{"--frame=out.png"}, "", 0, false, "/home/p/start/out.png", {}},
        {{"--frame=shots\\a.png"}, "", 0, false, "/home/p/start/shots/a.png", {}},
        {{"--frame=/tmp/x.png"}, "", 0, false, "/tmp/x.png", {}},
        // The framework's and the program's own options pass through in order.
        {{"-record", "--click=1,2", "-demofile=a.dmo", "--check"},
         "",
         0,
         false,
         "",
         {"-record", "--click=1,2", "-demofile=a.dmo", "--check"}},
        // Every single-dash option of the framework, with and without its value as it allows.
        {{"-play", "-version", "-crash", "-recnum", "-recnum=3", "-playnum=-1", "-playnum=+2"},
         "",
         0,
         false,
         "",
         {"-play", "-version", "-crash", "-recnum", "-recnum=3", "-playnum=-1", "-playnum=+2"}},
        // A file name is the whole value: '=' and quotes are part of it.
        {{"-demofile=a=b \"c\".dmo"}, "", 0, false, "", {"-demofile=a=b \"c\".dmo"}},
        {{"--updates=5", "--updates=9"}, "", 9, false, "", {}}, // the last one holds
        {{"--help"}, "", 0, false, "", {}},
        {{"--version"}, "", 0, false, "", {}},
    };
    for (const Case& aCase : kCases) {
        bool anOk = false;
        std::string anError;
        Quib::LaunchOptions anOptions = Parse(aCase.mArgs, &anOk, &anError);
        std::string aLine = ::testing::PrintToString(aCase.mArgs);
        // A refusal ends the whole test, not just this case, since the fields of refused options
        // are not worth comparing.
        ASSERT_TRUE(anOk) << aLine << ": " << anError;
        EXPECT_EQ(anOptions.mBackEnd, aCase.mBackEnd) << aLine;
        EXPECT_EQ(anOptions.mUpdates, aCase.mUpdates) << aLine;
        EXPECT_EQ(anOptions.mHere, aCase.mHere) << aLine;
        EXPECT_EQ(anOptions.mFrame, aCase.mFrame) << aLine;
        EXPECT_EQ(anOptions.mRest, aCase.mRest) << aLine;
        EXPECT_EQ(anOptions.mLaunchFolder, "/home/p/start");
        // Worked out from the arguments instead of a table column: true only where the whole list
        // is this one option, so the other rows also check that the flag stays off.
        EXPECT_EQ(anOptions.mHelp, aCase.mArgs == std::vector<std::string>{"--help"}) << aLine;
        EXPECT_EQ(anOptions.mVersion, aCase.mArgs == std::vector<std::string>{"--version"}) << aLine;
    }
}

// An update count is plain decimal digits from 1 to 2147483647: a sign, a blank, a 0x prefix or a
// trailing letter refuses it, while leading zeros pass (007 gives 7 above). --backend and --frame
// need a value that is not empty; --here, --help and --version refuse one, even the empty value in
// "--version=".
TEST(LaunchOptions, BadOptionsAreErrorsNamingTheArgument)
{
    struct Case {
        std::string mArg;
        // Only a fragment of the message, so the wording around it can change without touching the
        // table.
        const char* mWhy;
    } const kCases[] = {
        {"--updates=abc", "number of updates"},
        {"--updates=-5", "number of updates"},
        {"--updates=0", "number of updates"},
        {"--updates=", "number of updates"},
        {"--updates", "number of updates"},
        {"--updates=2147483648", "number of updates"}, // one past int32
        {"--updates=99999999999999999999", "number of updates"},
        {"--updates=+5", "number of updates"},
        {"--updates= 5", "number of updates"},
        {"--updates=5x", "number of updates"},
        {"--updates=0x10", "number of updates"},
        {"--backend=", "name of a back end"},
        {"--backend", "name of a back end"},
        {"--frame=", "PNG file"},
        {"--here=yes", "takes no value"},
        {"--help=all", "takes no value"},
        {"--version=", "takes no value"},
    };
    for (const Case& aCase : kCases) {
        bool anOk = true;
        std::string anError;
        // The valid --here in front shows that a good option does not rescue a bad one after it,
        // and that the error names the bad one.
        Parse({"--here", aCase.mArg}, &anOk, &anError);
        EXPECT_FALSE(anOk) << aCase.mArg;
        // The argument has to appear whole and in single quotes, '--updates=5x' for example, not
        // just the option's name.
        EXPECT_NE(anError.find("'" + aCase.mArg + "'"), std::string::npos) << anError;
        EXPECT_NE(anError.find(aCase.mWhy), std::string::npos) << anError;
    }
}

// What neither the launcher, nor the program, nor the framework's command line reads is ignored and
// named, in order; the run goes on. The framework's own names are exact and pass on whatever their
// value (it reads "-recnum=abc" as "-recnum"); an empty -demofile names no file.
TEST(LaunchOptions, UnknownArgumentsAreIgnoredAndNamed)
{
    // In these rows each argument ends up in exactly one of mRest and mIgnored, and both keep the
    // order of the command line.
    struct Case {
        std::vector<std::string> mArgs;
        std::vector<std::string> mRest;
        std::vector<std::string> mIgnored;
        // Empty when nothing was ignored. One name takes the singular wording, several the plural,
        // and the quotes keep an empty argument visible as ''.
        std::string mText;
    } const kCases[] = {
        {{"-record", "-demofile=a.dmo"}, {"-record", "-demofile=a.dmo"}, {}, ""},
        {{"-RECORD", "-Demofile=b.dmo", "-play"},
         {"-play"},
         {"-RECORD", "-Demofile=b.dmo"},
         "ignored (not options of the program): '-RECORD', '-Demofile=b.dmo'"},
        {{"--update=5"}, {}, {"--update=5"}, "ignored (not an option of the program): '--update=5'"},
        {{"--", "-", "", "play", "-h", "-v", "-demo", "--Help"},
         {},
         {"--", "-", "", "play", "-h", "-v", "-demo", "--Help"},
         "ignored (not options of the program): '--', '-', '', 'play', '-h', '-v', '-demo', '--Help'"},
        {{"-recnum=abc", "-recnum=5x", "-playnum= 2", "-playnum=-", "-recnum=99999999999", "-play=yes", "-record="},
         {"-recnum=abc", "-recnum=5x", "-playnum= 2", "-playnum=-", "-recnum=99999999999", "-play=yes", "-record="},
         {},
         ""},
        {{"-demofile", "-demofile=", "-demofile=x"},
         {"-demofile=x"},
         {"-demofile", "-demofile="},
         "ignored (not options of the program): '-demofile', '-demofile='"},
        {{"--click=1,2", "--clock"}, {"--click=1,2"}, {"--clock"}, "ignored (not an option of the program): '--clock'"},
    };
    for (const Case& aCase : kCases) {
        bool anOk = false;
        std::string anError;
        Quib::LaunchOptions anOptions = Parse(aCase.mArgs, &anOk, &anError);
        const std::string aLine = ::testing::PrintToString(aCase.mArgs);
        // Ignored arguments do not fail the parse: --update=5 passes here, while --updates=abc, a
        // bad value for a known option, is an error.
        ASSERT_TRUE(anOk) << aLine << ": " << anError;
        EXPECT_EQ(anOptions.mRest, aCase.mRest) << aLine;
        EXPECT_EQ(anOptions.mIgnored, aCase.mIgnored) << aLine;
        EXPECT_EQ(Quib::IgnoredArgumentsText(anOptions), aCase.mText) << aLine;
    }
}

// What only the registered back ends and the file system can tell: each bad case names its option.
TEST(LaunchOptions, UnknownBackEndsAndUnwritableFramesAreBadOptions)
{
    TestSupport::TempDir aDir;
    // The check runs with reduced rights, so others must be able to enter the parent folder;
    // otherwise even the accepted open/last.png could be out of reach.
    ASSERT_EQ(::chmod(aDir.Path().c_str(), 0755), 0);
    ASSERT_TRUE(Platform::MakeDirectory(aDir.File("shut")));
    // 0555 lets a user enter and list the folder but not create files in it, so shut/last.png
    // fails as unwritable and not as missing.
    ASSERT_EQ(::chmod(aDir.File("shut").c_str(), 0555), 0);
    ASSERT_TRUE(Platform::MakeDirectory(aDir.File("open")));
    // Writable for everyone, so the accepted case does not depend on which user runs the check.
    // Unlike a mode given at creation, chmod is not cut down by the umask.
    ASSERT_EQ(::chmod(aDir.File("open").c_str(), 0777), 0);
    struct Case {
        // When this is empty the environment variable decides, and the error names whichever of
        // the two supplied the unknown back end.
        std::string mBackEnd; // --backend
        const char* mSetting; // TESSELON_BACKEND (null: unset)
        std::string mFrame;   // --frame, below the folder
        const char* mWhy;     // null: accepted
    } const kCases[] = {
        {"headless", nullptr, "", nullptr},
        {"", "headless", "", nullptr},
        {"", nullptr, "", nullptr},
        {"nonesuch", nullptr, "", "'--backend=nonesuch': unknown window back end (known: "},
        {"", "nonesuch", "", "'TESSELON_BACKEND=nonesuch': unknown window back end"},
        {"Headless", nullptr, "", "unknown window back end"}, // names are exact
        {"headless", nullptr, "open/last.png", nullptr},
        {"headless", nullptr, "missing/last.png", "there is no folder"},
        {"headless", nullptr, "shut", "is a folder, not a file"},
        {"headless", nullptr, "shut/last.png", "cannot be written"},
    };
    for (const Case& aCase : kCases) {
        // Declared inside the loop so that each case sets the variable anew and it holds until
        // that case's check has run.
        TestSupport::ScopedEnv aSetting("TESSELON_BACKEND", aCase.mSetting);
        Quib::LaunchOptions anOptions;
        anOptions.mBackEnd = aCase.mBackEnd;
        // An empty mFrame means that no picture is asked for, so it stays empty instead of being
        // joined to the folder.
        anOptions.mFrame = aCase.mFrame.empty() ? "" : aDir.File(aCase.mFrame);
        std::string aLine = aCase.mBackEnd + " " + (aCase.mSetting ? aCase.mSetting : "-") + " " + aCase.mFrame;
        // As the player, not as root, who may write anywhere.
        const int anAnswer = PlatformTest::RunUnprivileged([&] {
            // The outcome comes back as a number that the caller judges: 0 as the table says, 1
            // accepted although a refusal was due, 2 refused although acceptance was due or with a
            // different message.
            std::string anError;
            const bool anOk = Quib::CheckLaunchOptions(anOptions, &anError);
            if (anOk)
                return aCase.mWhy == nullptr ? 0 : 1;
            return aCase.mWhy != nullptr && anError.find(aCase.mWhy) != std::string::npos ? 0 : 2;
        });
        EXPECT_EQ(anAnswer, 0) << aLine << (anAnswer == 1 ? ": accepted" : ": refused, or for another reason");
    }
}

TEST(LaunchOptions, OnlyBoundedHeadlessRunsTakeTheVirtualClock)
{
    Quib::LaunchOptions anOptions;
    EXPECT_FALSE(anOptions.UsesVirtualClock(true)); // headless without an end keeps real time
    EXPECT_FALSE(anOptions.UsesVirtualClock(false));
    // A bound changes the answer for headless runs only (argument true); a run in a real window
    // keeps real time even when it is bounded.
    anOptions.mUpdates = 10;
    EXPECT_TRUE(anOptions.UsesVirtualClock(true));
    EXPECT_FALSE(anOptions.UsesVirtualClock(false));
}

// The application changes into its program's folder; a demo named on the command line still
// lands where the user started it.
TEST(LaunchOptions, RelativeDemoFileIsTakenFromTheLaunchFolder)
{
    class MovingApp : public AppTest::TestApp {
    public:
        // Returning false leaves the change of folder to the framework, so Init really moves the
        // process into bin, as the CurrentDirectory check confirms.
        bool ChangeDirHook(const char*) override { return false; }
    };
    struct Case {
        std::string mParam;
        std::string mExpected; // below the launch folder; starting with '/': as it stands
    } const kCases[] = {
        {"rec.dmo", "rec.dmo"},
        {"demos\\rec.dmo", "demos/rec.dmo"},
        {"/var/tmp/abs.dmo", "/var/tmp/abs.dmo"},
    };
    for (const Case& aCase : kCases) {
        // Init changes the current folder of the whole process, so each case starts from a bed and
        // an application of its own.
        AppTest::AppBed aBed;
        // The program's folder has to differ from the launch folder, or a demo joined to the wrong
        // one would go unnoticed.
        ASSERT_TRUE(Platform::MakeDirectory(aBed.mDir.File("bin")));
        MovingApp anApp;
        aBed.Prepare(anApp);
        // Path and command line must be set before Init, which takes the folder to move into from
        // the first and the demo's name from the second.
        anApp.SetProgramPath(aBed.mDir.File("bin/program"));
        anApp.SetCommandLine("program -demofile=" + aCase.mParam);
        ASSERT_EQ(anApp.Init(), Quib::AppStatus::Ok);
        EXPECT_EQ(Platform::CurrentDirectory(), aBed.mDir.File("bin"));
        EXPECT_EQ(anApp.mLaunchFolder, aBed.mDir.Path());
        // For rec.dmo this is the file directly in the bed's folder, not bin/rec.dmo, although bin
        // is the current folder by now.
        std::string anExpected = aCase.mExpected[0] == '/' ? aCase.mExpected : aBed.mDir.File(aCase.mExpected);
        EXPECT_EQ(anApp.mDemoFileName, anExpected) << aCase.mParam;
    }
}

// The join works on the text alone: the folder gets one slash whether or not it ends in one, the
// doubled backslash in x\\y.dmo becomes a single slash, and ".." is kept, not resolved. An empty
// path stays empty, so "no file" does not turn into the folder, and an empty folder leaves the
// path relative.
TEST(PathFromFolder, RelativePathsJoinAbsoluteOnesStand)
{
    struct Case {
        const char* mFolder;
        const char* mPath;
        const char* mExpected;
    } const kCases[] = {
        {"/a/b", "c.png", "/a/b/c.png"},
        {"/a/b/", "c.png", "/a/b/c.png"},
        {"/", "c.png", "/c.png"},
        {"/a", "x\\\\y.dmo", "/a/x/y.dmo"},
        {"/a", "../c", "/a/../c"},
        {"/a", "/etc/c", "/etc/c"},
        {"/a", "", ""},
        {"", "c.png", "c.png"},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Platform::PathFromFolder(aCase.mFolder, aCase.mPath), aCase.mExpected)
            << aCase.mFolder << " + " << aCase.mPath;
}

} // namespace
