// The crash report: a program that fails on purpose (a null pointer, an abort, a stack overflow, a
// fault on another thread, the "-crash" option) must leave a whole report and start its reporter,
// which here writes what it would send; nothing is ever sent without the player's yes. Then the
// pieces: the symbol map lookup, the exception names, the upload request, and the reporter's
// window driven through its pages against the tests' own server.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "framework/app/CrashReport.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/DemoFile.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/EditWidget.h"
#include "tests/app/AppTestSupport.h"
#include "tests/net/LoopbackServer.h"

// Runs a separate crasher executable as a child process and judges it by its wait status and by
// the files it leaves in a scratch folder, then calls the report code directly within the test
// process. In the crash tests the order matters: the child must have ended, then WaitForFile waits
// for the reporter's output, and only then are the report and the request read. ReporterTest
// drives the reporter's window on the headless services of AppBed, stepping the updates by hand
// while a loopback server stands in for the receiving end. The child gets this process's
// environment through environ.
extern char** environ;

using namespace Quib;

namespace {

// Runs the crasher to its end; its wait status.
int RunCrasher(const std::vector<std::string>& theArguments)
{
    // Becomes argv[0] and also the program to start. posix_spawn does not search PATH, so this
    // must be a usable path and not a bare name.
    std::vector<std::string> anArgs = {TESSELON_CRASHER};
    anArgs.insert(anArgs.end(), theArguments.begin(), theArguments.end());
    std::vector<char*> anArgv;
    // The pointers refer into the strings of anArgs, so that vector must not change or go away
    // before the spawn. For {"null", folder} the result is three pointers and the closing null.
    for (std::string& anArg : anArgs)
        anArgv.push_back(anArg.data());
    // The argument array of a new process has to end in a null pointer; without it the spawn would
    // read past the vector.
    anArgv.push_back(nullptr);
    pid_t aChild = 0;
    // posix_spawn returns an error number instead of setting errno. On Linux a status of -1 counts
    // neither as exited nor as signaled, so the callers' assertions fail if the crasher cannot be
    // started.
    if (::posix_spawn(&aChild, anArgv[0], nullptr, nullptr, anArgv.data(), environ) != 0)
        return -1;
    int aStatus = 0;
    // A signal that arrives during the wait makes waitpid return early with EINTR; the loop then
    // waits again, so that the status read is the child's final one.
    while (::waitpid(aChild, &aStatus, 0) < 0 && errno == EINTR) { }
    return aStatus;
}

// The reporter runs on its own after the crash: wait for what it writes.
std::string WaitForFile(const std::string& thePath)
{
    // The steady clock keeps the limit at 20 seconds even if the system's time of day is changed
    // meanwhile.
    auto anEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Platform::FileExists(thePath) && std::chrono::steady_clock::now() < anEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Empty text stands for a file that did not come in time, so a caller only has to test for
    // empty.
    return Platform::FileExists(thePath) ? TestSupport::ReadFileText(thePath) : std::string();
}

bool Has(const std::string& theText, const std::string& thePart)
{
    // Case and line breaks count: a part that begins with "\r\n" is found only at the start of a
    // line after the first.
    return theText.find(thePart) != std::string::npos;
}

// The body of a request and whether its Content-Length says its size.
bool LengthFits(const std::string& theRequest)
{
    size_t aHeadEnd = theRequest.find("\r\n\r\n");
    size_t aLength = theRequest.find("Content-Length: ");
    if (aHeadEnd == std::string::npos || aLength == std::string::npos)
        return false;
    // 16 is the length of "Content-Length: ", and stoul stops at the line break after the digits.
    // The 4 is the blank line's "\r\n\r\n": with the head's end found at 200 in a request of 254
    // bytes, the header must say 50.
    return std::stoul(theRequest.substr(aLength + 16)) == theRequest.size() - aHeadEnd - 4;
}

// One way of failing and what it must leave. mMode is the crasher's first argument and also the
// name of the test case.
struct CrashCase {
    const char* mMode;
    int mSignal;
    // A prefix of the line only: it stops before the address, which can differ from run to run.
    const char* mFirstLine;
    const char* mWhere; // a symbol the report must name
};

// The one parameterised test runs once for each case. The fault happens in a child process, so it
// cannot take the test program down with it.
class Crashes : public testing::TestWithParam<CrashCase> { };

// GoogleTest finds this by its name and the argument's type, and prints the mode in its messages
// instead of the raw bytes of the struct.
void PrintTo(const CrashCase& theCase, std::ostream* theStream)
{
    *theStream << theCase.mMode;
}

} // namespace

TEST_P(Crashes, LeaveAWholeReportAndStartTheReporter)
{
    const CrashCase& aCase = GetParam();
    TestSupport::TempDir aDir;
    int aStatus = RunCrasher({aCase.mMode, aDir.Path()});
    // The process ends with the fault's own action.
    ASSERT_TRUE(WIFSIGNALED(aStatus)) << "status " << aStatus;
    // The handler must let the original signal end the process. A handler that called exit would
    // have failed the assertion before this one, and another signal fails here.
    EXPECT_EQ(WTERMSIG(aStatus), aCase.mSignal);

    // Waited for before crash.txt is read, because the crasher's end says nothing about how far
    // the separately running reporter has got.
    const std::string aSent = WaitForFile(aDir.File("sent.txt"));
    ASSERT_FALSE(aSent.empty()) << "the reporter wrote nothing";
    const std::string aReport = TestSupport::ReadFileText(aDir.File("crash.txt"));
    EXPECT_EQ(aReport.compare(0, std::strlen(aCase.mFirstLine), aCase.mFirstLine), 0) << aReport;
    // The abort case is let off the module check: abort raises its signal from within the C
    // library, so the failing address need not lie in the crasher itself.
    EXPECT_TRUE(Has(aReport, "\r\nModule: tesselon-crasher\r\n") || aCase.mSignal == SIGABRT) << aReport;
    EXPECT_TRUE(Has(aReport, "\r\nLogical Address: ")) << aReport;
    EXPECT_TRUE(Has(aReport, aCase.mWhere)) << aReport;
    // The leading characters pin the layout too: "\r\nRAX:" must start a line, while " RCX:" only
    // has to follow a blank. The loop names the missing entry in its message, so one failed run
    // shows every gap.
    for (const char* aLine : {"\r\nRAX:", " RCX:", "\r\nRDX:", " RDI:", "\r\nR8:", "\r\nR11:", "\r\nR14:", "\r\nRIP:",
                              "  RBP:", "\r\nCS:", "\r\nFlags:", "\r\nSystem: Linux ", "\r\nProduct: Crasher\r\n",
                              "\r\nReferId: tests\r\n", "\r\nFullscreen: No\r\n", "\r\nPrimary ThreadId: "})
        EXPECT_TRUE(Has(aReport, aLine)) << aLine << " in\n" << aReport;
    EXPECT_EQ(aReport.substr(aReport.size() - 2), "\r\n");
    // What would be sent: the report as the player saw it, to the set address, without the demo.
    EXPECT_TRUE(Has(aSent, "Server: https://reports.invalid\n")) << aSent;
    // The 9 is the length of "Request:\n"; everything after that mark is the raw request.
    const std::string aRequest = aSent.substr(aSent.find("Request:\n") + 9);
    // The 36 characters are the request line of 33, its line break, and the C that begins the next
    // header, so no stray line can come between them.
    EXPECT_EQ(aRequest.compare(0, 36, "POST /brisvane_error.php HTTP/1.1\r\nC"), 0) << aRequest;
    EXPECT_TRUE(Has(aRequest, "\r\nHost: reports.invalid\r\n"));
    EXPECT_TRUE(LengthFits(aRequest));
    // The first 40 characters are enough to show that the field starts with this very report; for
    // every case they stay within its first line.
    EXPECT_TRUE(Has(aRequest, "name=\"errortext\"\r\n\r\n" + aReport.substr(0, 40)));
    // This run was started without recording, so the form must have no part for a demo at all, not
    // even an empty one.
    EXPECT_FALSE(Has(aRequest, "demofile"));
    // The title names the raw address, even though the report now shows symbols.
    EXPECT_TRUE(Has(aRequest, "name=\"errortitle\"\r\n\r\nException at 00")) << aRequest;
    // Nothing of the writing is left behind.
    EXPECT_FALSE(Platform::FileExists(aDir.File(".crash.txt.part")));
}

// The name function gives each case its mode as a suffix, so a mode must be unique and made of
// letters, digits or underscores. The null and stack cases both end in SIGSEGV and are told apart
// by the exception code in the first line: 0xc0000005 against 0xc00000fd.
INSTANTIATE_TEST_SUITE_P(
    Program, Crashes,
    testing::Values(
        CrashCase{"null", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ", "CrashByNullPointer()"},
        CrashCase{"abort", SIGABRT, "Exception: Abort (code 0x40000015) at address ", "main"},
        CrashCase{"stack", SIGSEGV, "Exception: Stack Overflow (code 0xc00000fd) at address ", "Recurse(int)"},
        CrashCase{"thread", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ",
                  "CrashByNullPointer()"},
        CrashCase{"option", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ",
                  "Quib::CrashHandler::CrashNow()"}),
    [](const testing::TestParamInfo<CrashCase>& theInfo) { return std::string(theInfo.param.mMode); });

// Two runs share one folder: the first crashes while recording and leaves the report and the demo,
// the second opens that same report as the reporter and chooses the demo.
TEST(CrashTest, TheDemoIsOfferedButSentOnlyWhenChosen)
{
    TestSupport::TempDir aDir;
    int aStatus = RunCrasher({"null", aDir.Path(), "record"});
    ASSERT_TRUE(WIFSIGNALED(aStatus));
    const std::string aSent = WaitForFile(aDir.File("sent.txt"));
    EXPECT_TRUE(Has(aSent, "Demo: " + aDir.File("venmoor.dmo") + "\n")) << aSent;
    // The demo is listed for the player, yet the request that would go out has no part for it.
    EXPECT_FALSE(Has(aSent, "demofile"));
    // The player chooses it: the demo, closed by the handler, goes with the report.
    ASSERT_TRUE(
        WIFEXITED(RunCrasher({"--crash-report=" + aDir.File("crash.txt"), "--crash-dry-run=" + aDir.File("chosen.txt"),
                              "--crash-with-demo", "--crash-describe=It broke when I clicked"})));
    const std::string aChosen = TestSupport::ReadFileText(aDir.File("chosen.txt"));
    const std::string aDemo = TestSupport::ReadFileText(aDir.File("venmoor.dmo"));
    // An empty demo would let the content check below pass with nothing between the part's head
    // and its line break.
    ASSERT_FALSE(aDemo.empty());
    EXPECT_TRUE(Has(aChosen, "  demofile: the recording of this session (" + std::to_string(aDemo.size()) + " bytes)"));
    // The demo is binary, but std::string carries its length, so zero bytes are compared like
    // others. The line break after it belongs to the form, not to the demo.
    EXPECT_TRUE(
        Has(aChosen, "filename=\"venmoor.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n" + aDemo + "\r\n"));
    EXPECT_TRUE(Has(aChosen, "name=\"usertext\"\r\n\r\nIt broke when I clicked\r\n"));
    EXPECT_TRUE(LengthFits(aChosen.substr(aChosen.find("Request:\n") + 9)));
}

TEST(CrashTest, TheDemoOfferedIsTheOneWrittenToThePlayersFolder)
{
    TestSupport::TempDir aDir;
    int aStatus = RunCrasher({"null", aDir.Path(), "record-player"});
    ASSERT_TRUE(WIFSIGNALED(aStatus));
    const std::string aSent = WaitForFile(aDir.File("sent.txt"));
    EXPECT_TRUE(Has(aSent, "Demo: " + aDir.File("player/venmoor.dmo") + "\n")) << aSent;
    EXPECT_TRUE(Platform::FileExists(aDir.File("player/venmoor.dmo")));
    // Together with the check above this shows that the recording went to one place only, the one
    // that the reporter offers.
    EXPECT_FALSE(Platform::FileExists(aDir.File("data/venmoor.dmo")));
}

TEST(CrashTest, AFailureOnAnotherThreadLeavesTheDemoOutAndSaysSo)
{
    // The main thread records; a second one fails. The demo is neither closed nor offered, and
    // the report tells why.
    TestSupport::TempDir aDir;
    int aStatus = RunCrasher({"thread", aDir.Path(), "record"});
    ASSERT_TRUE(WIFSIGNALED(aStatus));
    const std::string aSent = WaitForFile(aDir.File("sent.txt"));
    EXPECT_TRUE(Has(aSent, "Demo: (none)\n")) << aSent;
    EXPECT_FALSE(Platform::FileExists(aDir.File("venmoor.dmo")));
    const std::string aReport = TestSupport::ReadFileText(aDir.File("crash.txt"));
    EXPECT_TRUE(Has(aReport, "\r\nDemo: left out; the failure was on another thread than the one recording it\r\n"))
        << aReport;
    // Asking for the demo with an option does not bring it back: this report came without one, so
    // the request stays without the part.
    ASSERT_TRUE(WIFEXITED(RunCrasher({"--crash-report=" + aDir.File("crash.txt"),
                                      "--crash-dry-run=" + aDir.File("chosen.txt"), "--crash-with-demo"})));
    EXPECT_FALSE(Has(TestSupport::ReadFileText(aDir.File("chosen.txt")), "demofile"));
    // On the recording thread itself the demo is closed and offered, and the report says nothing.
    TestSupport::TempDir aMain;
    ASSERT_TRUE(WIFSIGNALED(RunCrasher({"null", aMain.Path(), "record"})));
    // Only the wait counts here and the text is dropped; it gives the reporter its time before the
    // report is read.
    WaitForFile(aMain.File("sent.txt"));
    EXPECT_FALSE(Has(TestSupport::ReadFileText(aMain.File("crash.txt")), "Demo: left out"));
}

// A report far larger than any the handler writes is refused before it is read (a sparse file
// costs no disk here, and would cost its whole size in memory if it were read).
TEST(CrashTest, AHugeReportIsRefusedUnread)
{
    TestSupport::TempDir aDir;
    AppTest::WriteFixture(aDir.File("crash.txt"), "Exception: x\r\nLogical Address: 0001:00000010\r\n");
    // The cast comes before the shift, since shifting a 32-bit int by 32 is undefined. The file
    // then claims 4294967296 bytes, 1024 times the limit of 4194304 named in the message.
    std::filesystem::resize_file(aDir.File("crash.txt"), uintmax_t(1) << 32);
    CrashReportData aData;
    std::string anError;
    EXPECT_FALSE(aData.Load(aDir.File("crash.txt"), &anError));
    EXPECT_NE(anError.find("larger than 4194304 bytes"), std::string::npos) << anError;
}

// A demo is offered only if recording was on, the file parses as a whole demo, and it is not older
// than the failure. Each refused row breaks one of these conditions and leaves the others met.
TEST(CrashTest, OnlyAWholeDemoWrittenAfterTheFailureIsOffered)
{
    TestSupport::TempDir aDir;
    AppTest::WriteFixture(aDir.File("crash.txt"), "Exception: x\r\nLogical Address: 0001:00000010\r\n");
    std::vector<uint8_t> aBytes;
    DemoFileData aDemo;
    aDemo.mProductVersion = "1";
    aDemo.mCommands = {0};
    std::vector<uint8_t> aGood = SerializeDemoFile(aDemo);
    const struct {
        const char* mWhy;
        std::string mDemo;
        const char* mRecording;
        // 0 makes both times equal, which still counts as written after the failure. 100 puts the
        // failure later than the file, so the file must come from an earlier session.
        int64_t mTimeAfterWrite; // the failure's time, against the demo's modification time
        bool mOffered;
    } kCases[] = {
        {"whole, written after the failure", std::string(aGood.begin(), aGood.end()), "1", 0, true},
        {"not recording", std::string(aGood.begin(), aGood.end()), "0", 0, false},
        {"an old demo from before", std::string(aGood.begin(), aGood.end()), "1", 100, false},
        {"cut short", std::string(aGood.begin(), aGood.begin() + 10), "1", 0, false},
        {"not a demo", "garbage", "1", 0, false},
    };
    for (const auto& aCase : kCases) {
        AppTest::WriteFixture(aDir.File("venmoor.dmo"), aCase.mDemo);
        int64_t aWritten = 0;
        // The failure's time is derived from the time the file really got, so the outcome does not
        // depend on how fast the test runs.
        ASSERT_TRUE(Platform::GetModifiedTime(aDir.File("venmoor.dmo"), &aWritten));
        // Load is given only the path of crash.txt and finds these fields by their fixed name in
        // the same folder, so they must be in place before the call.
        AppTest::WriteFixture(aDir.File("crash-fields.txt"),
                              WriteCrashFields({{"recording", aCase.mRecording},
                                                {"demofile", aDir.File("venmoor.dmo")},
                                                {"time", std::to_string(aWritten + aCase.mTimeAfterWrite)}}));
        CrashReportData aData;
        // A demo that is refused costs only the offer; the report itself must still load in every
        // row.
        ASSERT_TRUE(aData.Load(aDir.File("crash.txt"), nullptr));
        EXPECT_EQ(aData.HasDemo(), aCase.mOffered) << aCase.mWhy;
    }
}

// ---- The pieces ------------------------------------------------------------------------------------------

TEST(CrashReport, SymbolMapLookup)
{
    // Two sections; lines of a source in the second. Columns as a map has them.
    const std::string aMap = " tesselon\n\n"
                             " 0001:00000010       _ZN4Quib3FooEv  0000000000000010 f   x.o\n"
                             " 0001:00000040       _ZN4Quib3BarEi  0000000000000040 f   x.o\n"
                             " 0002:00000000       plain_c_name  0000000000000000 f   y.o\n"
                             "garbage line\n"
                             "Line numbers for y.o(src/thing.cpp) segment .text\n"
                             "    12 0002:00000000    13 0002:00000008    14 0002:00000010    15 0002:00000020\n";
    SymbolMap aSymbols;
    aSymbols.Read(aMap);
    // The three symbol rows count and the title and garbage rows do not. The single row of line
    // numbers holds four pairs of line and address, so it gives four entries.
    EXPECT_EQ(aSymbols.mSymbols.size(), 3u);
    EXPECT_EQ(aSymbols.mLines.size(), 4u);
    const struct {
        const char* mReport;
        const char* mExpected;
    } kCases[] = {
        {"at 0001:00000010 x", "at Quib::Foo() x"}, // the symbol's first byte
        {"at 0001:00000013 x", "at Quib::Foo()+0x3 x"},
        {"at 0001:00000050 x", "at Quib::Bar(int)+0x10 x"}, // after the last symbol
        {"at 0001:00000008 x", "at 0001:00000008 x"},       // before the first
        {"at 0003:00000010 x", "at 0003:00000010 x"},       // no symbols there
        {"at 0000:00000010 x", "at 0000:00000010 x"},
        {"at 0002:0000000C x", "at plain_c_name+0xC\r\n    src/thing.cpp line 13 +0x4 x"},
        {"at 0001:0010 x", "at 0001:0010 x"}, // too few digits
        {"RAX:0001000000000010 Time 25:01:01", "RAX:0001000000000010 Time 25:01:01"},
        {"1:00000010 0001:00000040", "1:00000010 Quib::Bar(int)"},
    };
    for (const auto& aCase : kCases) {
        // LookupMapSymbol rewrites the text it is given, so each row works on a copy.
        std::string aReport = aCase.mReport;
        LookupMapSymbol(aReport, aSymbols);
        EXPECT_EQ(aReport, aCase.mExpected) << aCase.mReport;
    }
}

TEST(CrashReport, NamesAndFileNames)
{
    EXPECT_STREQ(ExceptionNameOf(0xC0000005), "Access Violation");
    EXPECT_STREQ(ExceptionNameOf(0xC00000FD), "Stack Overflow");
    EXPECT_STREQ(ExceptionNameOf(0), "Wait 0");
    // An unknown code gives a null pointer and not an empty name, so a caller has to test before
    // printing it.
    EXPECT_EQ(ExceptionNameOf(0x12345678), nullptr);
    const struct {
        int mSignal;
        int mCode;
        // The signal and its code are the same for a bad pointer and an exhausted stack; this flag
        // alone turns 0xC0000005 into 0xC00000FD.
        bool mOverflow;
        uint32_t mExpected;
    } kSignals[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005}, {SIGSEGV, SEGV_MAPERR, true, 0xC00000FD},
        {SIGFPE, FPE_INTDIV, false, 0xC0000094},   {SIGFPE, FPE_FLTDIV, false, 0xC000008E},
        {SIGILL, ILL_ILLOPC, false, 0xC000001D},   {SIGILL, ILL_PRVOPC, false, 0xC0000096},
        {SIGBUS, BUS_ADRALN, false, 0x80000002},   {SIGBUS, BUS_ADRERR, false, 0xC0000006},
        {SIGTRAP, 0, false, 0x80000003},           {SIGABRT, 0, false, 0x40000015},
        {SIGSYS, 0, false, 0xE0000000u + SIGSYS},
    };
    for (const auto& aCase : kSignals)
        EXPECT_EQ(ExceptionCodeOfSignal(aCase.mSignal, aCase.mCode, aCase.mOverflow), aCase.mExpected) << aCase.mSignal;
    // Both kinds of slash separate, and the last one of either kind decides: "a\\b/c" and "a/b\\c"
    // both give "c". A path that ends in a separator has an empty name.
    const struct {
        const char* mPath;
        const char* mName;
    } kPaths[] = {{"a/b/c.exe", "c.exe"}, {"c:\\x\\y.dll", "y.dll"}, {"a\\b/c", "c"},
                  {"a/b\\c", "c"},        {"plain", "plain"},        {"dir/", ""}};
    for (const auto& aCase : kPaths)
        EXPECT_EQ(FileNameOf(aCase.mPath), aCase.mName) << aCase.mPath;
}

TEST(CrashReport, ProgressGainsADotASecondUpToNine)
{
    // The dots show the seconds' count from 0 to 9 and then start over, so 10 looks like 0 again
    // and the text never grows beyond nine dots.
    EXPECT_EQ(CrashProgressText(0), "Please Wait");
    EXPECT_EQ(CrashProgressText(3), "Please Wait . . .");
    EXPECT_EQ(CrashProgressText(9), "Please Wait . . . . . . . . .");
    EXPECT_EQ(CrashProgressText(10), "Please Wait");
}

TEST(CrashReport, FieldsRoundTripWithLineBreaksAndPercents)
{
    // "x%0Ay" is the telling value: if only line breaks were escaped and percent signs were not,
    // it would come back with a real line break in it. An empty value must keep its key, and an
    // equals sign within a value must not cut it.
    std::map<std::string, std::string> aFields = {{"a", "x%0Ay"}, {"b", "line\r\nbreak"}, {"c", ""}, {"d", "p=q"}};
    EXPECT_EQ(ReadCrashFields(WriteCrashFields(aFields)), aFields);
}

TEST(CrashReport, TheUploadIsOneWholeFormWithABoundaryFoundNowhereInIt)
{
    CrashUpload anUpload = MakeCrashUpload({{"prod", "Tesselon"}, {"version", "1.0"}, {"buildnum", "7"}}, "it broke",
                                           "Exception at 0001:00000010", "the report");
    std::string aRequest = CrashUploadRequest(anUpload, "reports.example:8080");
    // The head is compared whole, blank line included, so the order of the headers is fixed as
    // well. Its length is worked out from the request itself: everything after the blank line.
    EXPECT_EQ(aRequest.substr(0, aRequest.find("\r\n\r\n") + 4),
              "POST /brisvane_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; "
              "boundary=---------------------------7d3e1f30eec\r\nUser-Agent: Mozilla/4.0 (compatible; venmoor)\r\n"
              "Host: reports.example:8080\r\nContent-Length: " +
                  std::to_string(aRequest.size() - aRequest.find("\r\n\r\n") - 4) + "\r\nConnection: close\r\n\r\n");
    // In the body each boundary gets two more dashes in front than the header declares, as
    // multipart forms require. The user name is the first part and is sent empty.
    EXPECT_TRUE(Has(aRequest, "\r\n\r\n-----------------------------7d3e1f30eec\r\nContent-Disposition: form-data; "
                              "name=\"username\"\r\n\r\n\r\n"));
    EXPECT_TRUE(Has(aRequest, "name=\"usertext\"\r\n\r\nit broke\r\n"));
    // No referid was given to MakeCrashUpload, yet the form still has the part, with an empty
    // value.
    EXPECT_TRUE(Has(aRequest, "name=\"referid\"\r\n\r\n\r\n"));
    // The closing boundary has two dashes after it as well. The 46 characters are 2 for the line
    // break, 29 dashes, 11 characters, 2 dashes and 2 for the last line break.
    EXPECT_EQ(aRequest.substr(aRequest.size() - 46), "\r\n-----------------------------7d3e1f30eec--\r\n");
    // A description (or a demo) that holds the boundary gets another one.
    anUpload = MakeCrashUpload({}, "--- ---------------------------7d3e1f30eec ---", "t", "r");
    std::string aBoundary = CrashBoundary(anUpload);
    EXPECT_NE(aBoundary, "---------------------------7d3e1f30eec");
    EXPECT_FALSE(Has(anUpload.mFields[6].second, aBoundary));
}

namespace {

// The boundary found the slow, plain way: the base, then the base and 0, 1, 2, ... in hexadecimal
// until one occurs in no part.
std::string PlainBoundary(const CrashUpload& theUpload)
{
    // The demo counts only when it is sent: one that is merely present must not change the
    // boundary.
    auto aFound = [&](const std::string& theBoundary) {
        for (const auto& aField : theUpload.mFields)
            if (Has(aField.second, theBoundary))
                return true;
        return theUpload.mWithDemo && Has(theUpload.mDemo, theBoundary);
    };
    const std::string aBase = "---------------------------7d3e1f30eec";
    std::string aBoundary = aBase;
    // The loop ends because a finite text can hold only finitely many candidates. The suffixes run
    // 0 to 9, then a to f, then 10.
    for (int i = 0; aFound(aBoundary); ++i)
        aBoundary = aBase + FormatString("%x", i);
    return aBoundary;
}

} // namespace

// Each row is checked twice, against a result worked out by hand and against PlainBoundary, so
// that a mistake shared by both searches would still show.
TEST(CrashReport, TheBoundaryIsTheFirstThatOccursNowhere)
{
    const std::string B = "---------------------------7d3e1f30eec";
    // mBoundary is only what follows the base. A candidate also counts as present when it is the
    // start of a longer one: the base followed by 12 contains the base followed by 1, so with 0
    // also taken the answer is 2.
    const struct {
        const char* mWhy;
        std::string mText;
        std::string mDemo; // sent as the demo when not empty
        const char* mBoundary;
    } kCases[] = {
        {"nothing like it", "a report", "", ""},
        {"the base alone", "x" + B + "x", "", "0"},
        {"the base and 0", B + "0 " + B, "", "1"},
        {"a 0 then digits is still 0 only", B + "012", "", "1"},
        {"several digits take every prefix", B + "0 " + B + "12", "", "2"},
        {"upper case digits are other text", B + "0" + B + "1" + B + "A", "", "2"},
        {"a gap is filled first", B + "0\n" + B + "2\n" + B + "3", "", "1"},
        {"overlapping places", B + B + "0" + B + "1", "", "2"},
        {"numbers past 9",
         B + "0" + B + "1" + B + "2" + B + "3" + B + "4" + B + "5" + B + "6" + B + "7" + B + "8" + B + "9" + B + "a",
         "", "b"},
        {"the demo counts when sent", "r", B + "0" + B, "1"},
    };
    for (const auto& aCase : kCases) {
        CrashUpload anUpload = MakeCrashUpload({}, "", "t", aCase.mText);
        anUpload.mWithDemo = !aCase.mDemo.empty();
        anUpload.mDemo = aCase.mDemo;
        EXPECT_EQ(CrashBoundary(anUpload), B + aCase.mBoundary) << aCase.mWhy;
        EXPECT_EQ(CrashBoundary(anUpload), PlainBoundary(anUpload)) << aCase.mWhy;
    }
    // Random texts made of pieces of the base, digits and the base itself agree with the plain search.
    std::mt19937 aRandom(25);
    // The pieces are cut so that they can join into the base: the first 20 characters are all
    // dashes, and the text from position 10 on has 17 dashes before its digits, so the two
    // together hold the base although neither does alone.
    const std::string kPieces[] = {B, B.substr(0, 20), B.substr(10), "0", "1", "a", "f", "g", "10", "\r\n", "-"};
    for (int aRound = 0; aRound < 300; ++aRound) {
        std::string aText;
        std::string aUser;
        // The number of pieces, 0 to 39, is drawn once in the loop's head; in the condition it
        // would be drawn anew at each step. About a quarter of the pieces go to the user's text,
        // so both fields take part in the search.
        for (int i = 0, n = static_cast<int>(aRandom() % 40); i < n; ++i)
            (aRandom() % 4 == 0 ? aUser : aText) += kPieces[aRandom() % std::size(kPieces)];
        CrashUpload anUpload = MakeCrashUpload({}, aUser, "t", aText);
        ASSERT_EQ(CrashBoundary(anUpload), PlainBoundary(anUpload)) << aText << "\n" << aUser;
    }
}

TEST(CrashReport, AReportOfManyBoundaryLikeLinesFindsItsBoundaryAtOnce)
{
    // 60,000 lines that each hold a candidate (about 2.6 MB): the plain search would look through
    // all of it once for every candidate.
    const std::string B = "---------------------------7d3e1f30eec";
    CrashUpload anUpload;
    std::string aText;
    // Every number below 60000 appears except 4660, whose line carries 60000 instead. In
    // hexadecimal 4660 is 1234, and a longer number beginning with 1234 would be at least 74565
    // less 5, that is 74560, so no line contains it by accident.
    for (int i = 0; i < 60000; ++i)
        aText += B + FormatString("%x", i == 4660 ? 60000 : i) + "\r\n";
    // This is the only field, so the search has to deal with the whole uncut text and nothing
    // else.
    anUpload.mFields = {{"errortext", aText}};
    EXPECT_EQ(CrashBoundary(anUpload), B + FormatString("%x", 4660));
    // The request around such a report is capped, and its boundary is still found in none of it.
    const std::string aRequest = CrashUploadRequest(
        MakeCrashUpload({{"prod", std::string(5000, 'p')}}, std::string(9000, 'u'), "t", aText), "reports.example");
    // The 4096 bytes are the room for the part heads and the short fields. With both long texts at
    // their limits, a product name of 5000 bytes would not fit in it uncut, so that field has to
    // be held short too.
    EXPECT_LT(aRequest.size(), kCrashReportSent + kCrashUserTextSent + 4096);
    EXPECT_TRUE(LengthFits(aRequest));
}

TEST(CrashReport, LongTextsAreCutAndSaySo)
{
    // The note comes on top of the limit, so the result can be longer than mLimit. In the fourth
    // row the text has 24 bytes and the limit is 16; the cut moves back to the line's end after
    // 13, which leaves 11. In the last row the line ends after 2 bytes, too far back, so 12 bytes
    // are kept of 17.
    const struct {
        std::string mText;
        size_t mLimit;
        std::string mSent;
    } kCases[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"0123456789abc", 10, "0123456789\r\n(3 more bytes left out: too long to send)\r\n"},
        // A line's end near the limit is where the cut goes.
        {"line one two\nline three\n", 16, "line one two\n\r\n(11 more bytes left out: too long to send)\r\n"},
        // One far before it is not.
        {"a\nbcdefghijklmnop", 12, "a\nbcdefghijk\r\n(5 more bytes left out: too long to send)\r\n"},
    };
    for (const auto& aCase : kCases)
        EXPECT_EQ(CutForSending(aCase.mText, aCase.mLimit), aCase.mSent) << aCase.mText;
}

// ---- The reporter's window ---------------------------------------------------------------------------------

namespace {

// Each test loads its data with MakeData, builds the window from it and calls Start before
// pressing buttons. Buttons are pressed by calling OnButtonRelease with their ids.
class ReporterTest : public testing::Test {
protected:
    // A report and its fields as a crashed program leaves them, sent to theServer.
    CrashReportData MakeData(const std::string& theServer, bool theWithDemo = false)
    {
        AppTest::WriteFixture(
            mBed.mDir.File("reports/crash.txt"),
            "Exception: Access Violation (code 0xc0000005) at address 0000000000001010 in thread 7\r\n"
            "Logical Address: 0001:00000010\r\n\r\nRIP:0000000000001010\r\n");
        std::map<std::string, std::string> aFields = {{"prod", "Tesselon"},
                                                      {"version", "1.0.0"},
                                                      {"server", theServer}};
        if (theWithDemo) {
            DemoFileData aDemo;
            aDemo.mProductVersion = "1";
            aDemo.mCommands = {0};
            std::vector<uint8_t> aBytes = SerializeDemoFile(aDemo);
            AppTest::WriteFixture(mBed.mDir.File("reports/venmoor.dmo"), std::string(aBytes.begin(), aBytes.end()));
            aFields["recording"] = "1";
            aFields["demofile"] = mBed.mDir.File("reports/venmoor.dmo");
            // The failure is dated at 0, so the demo just written counts as later than the failure
            // and is offered.
            aFields["time"] = "0";
        }
        AppTest::WriteFixture(mBed.mDir.File("reports/crash-fields.txt"), WriteCrashFields(aFields));
        CrashReportData aData;
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(aData.Load(mBed.mDir.File("reports/crash.txt"), nullptr));
        return aData;
    }

    void Start(CrashReportApp& theApp)
    {
        // Must come before Init: it gives the application the test's own registry store, folder
        // and widget manager and turns the single-instance lock off.
        mBed.Prepare(theApp);
        ASSERT_EQ(theApp.Init(), AppStatus::Ok);
    }

    // Runs update steps until theDone says so (at most 20 s of real time).
    template <typename F>
    void RunUntil(CrashReportApp& theApp, F theDone)
    {
        // Real time is used although the bed installs a virtual clock, because the upload talks to
        // a real socket. When the limit passes the function simply returns, and the check after
        // the call is what fails.
        auto anEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!theDone() && std::chrono::steady_clock::now() < anEnd) {
            theApp.UpdateFrames();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Each line is searched by itself, so a text that runs over two lines of the page is not
    // found.
    static bool Shows(const CrashReportApp& theApp, const std::string& theText)
    {
        for (const std::string& aLine : theApp.PageLines())
            if (Has(aLine, theText))
                return true;
        return false;
    }

    // Outlives the application, which is a local of the test body, so the headless services are
    // still installed while the application is destroyed.
    AppTest::AppBed mBed;
};

} // namespace

TEST_F(ReporterTest, ClosingSendsNothingAndCopyingNeedsTheButton)
{
    NetTest::LoopbackServer aServer(NetTest::LoopbackServer::Ok("thanks"));
    CrashReportApp anApp(MakeData(aServer.Url("")));
    Start(anApp);
    EXPECT_EQ(anApp.GetPage(), CrashReportApp::PAGE_REPORT);
    EXPECT_TRUE(Shows(anApp, "An unexpected error has occured!"));
    EXPECT_TRUE(Shows(anApp, "Logical Address: 0001:00000010"));
    // Opening the window must leave the clipboard alone; only the copy button may change it.
    EXPECT_EQ(mBed.mWindows.ClipboardText(), "");
    anApp.OnButtonRelease(CrashReportApp::ID_COPY);
    EXPECT_EQ(mBed.mWindows.ClipboardText(), anApp.Data().mReport);
    anApp.OnButtonRelease(CrashReportApp::ID_CLOSE);
    EXPECT_TRUE(anApp.mShutdown);
    EXPECT_EQ(anApp.Uploads(), 0);
    // Stronger than counting requests: not even a connection may have been opened.
    EXPECT_EQ(aServer.Connections(), 0);
}

TEST_F(ReporterTest, SendingShowsEverythingFirstAndSendsExactlyThat)
{
    NetTest::LoopbackServer aServer(NetTest::LoopbackServer::Ok("thanks"));
    CrashReportApp anApp(MakeData(aServer.Url(""), true));
    Start(anApp);
    // The first press only leads to the page of details; the upload starts with ID_CONTINUE.
    anApp.OnButtonRelease(CrashReportApp::ID_SEND);
    ASSERT_EQ(anApp.GetPage(), CrashReportApp::PAGE_DETAILS);
    EXPECT_EQ(aServer.Connections(), 0);
    EXPECT_TRUE(Shows(anApp, "This is everything that will be sent, to " + aServer.Url("") + ":"));
    EXPECT_TRUE(Shows(anApp, "prod: Tesselon"));
    EXPECT_TRUE(Shows(anApp, "errortitle: Exception at 0001:00000010"));
    // The demo is a choice of its own, off until ticked, and the list follows it.
    ASSERT_NE(anApp.DemoChoice(), nullptr);
    EXPECT_FALSE(anApp.DemoChoice()->mChecked);
    EXPECT_FALSE(Shows(anApp, "demofile:"));
    anApp.DemoChoice()->SetChecked(true, false);
    anApp.Description()->SetText("after the third temple");
    // One update step lets the list take up the tick and the description before it is read.
    anApp.UpdateFrames();
    EXPECT_TRUE(Shows(anApp, "demofile: the recording of this session"));
    EXPECT_TRUE(Shows(anApp, "usertext: after the third temple"));
    anApp.OnButtonRelease(CrashReportApp::ID_CONTINUE);
    EXPECT_EQ(anApp.GetPage(), CrashReportApp::PAGE_PROGRESS);
    RunUntil(anApp, [&] { return anApp.GetPage() != CrashReportApp::PAGE_PROGRESS; });
    EXPECT_EQ(anApp.GetPage(), CrashReportApp::PAGE_RESULT);
    EXPECT_TRUE(Shows(anApp, "Report Sent"));
    // An assertion, since the next line takes the first request and would read outside the list if
    // none had come.
    ASSERT_EQ(aServer.Requests().size(), 1u);
    std::string aSent = aServer.Requests()[0];
    // Built from the same description and demo choice as were made in the window, so that it can
    // stand for what was shown.
    std::string anExpected = anApp.Data().Request("after the third temple", true);
    // libcurl puts the Host header first; the rest is byte for byte what was shown.
    EXPECT_EQ(aSent.substr(aSent.find("\r\n\r\n")), anExpected.substr(anExpected.find("\r\n\r\n")));
    EXPECT_TRUE(Has(aSent, "filename=\"venmoor.dmo\""));
}

TEST_F(ReporterTest, AbortingAnUploadReallyStopsIt)
{
    // The server takes the request but does not answer, and holds on for up to 60 seconds until
    // the client closes. The upload therefore cannot finish by itself before it is aborted.
    NetTest::LoopbackServer aServer(
        [](NetTest::Peer& thePeer, const std::string&) { thePeer.WaitForClientClose(60000); });
    CrashReportApp anApp(MakeData(aServer.Url("")));
    Start(anApp);
    anApp.OnButtonRelease(CrashReportApp::ID_SEND);
    anApp.OnButtonRelease(CrashReportApp::ID_CONTINUE);
    // Waits until the server has the request, so that the abort hits an upload under way and not
    // one that has yet to start.
    RunUntil(anApp, [&] { return !aServer.Requests().empty(); });
    anApp.OnButtonRelease(CrashReportApp::ID_ABORT_UPLOAD);
    EXPECT_TRUE(anApp.mShutdown);
    // The result code is read only after the transfer has come to its end; pressing the button
    // merely asks it to stop.
    anApp.mUpload->WaitFinish();
    EXPECT_EQ(anApp.mUpload->GetResultCode(), TRANSFER_ABORTED);
    // The 10 seconds are well below the server's own 60, so a connection left open fails here and
    // does not pass through the server giving up.
    ASSERT_TRUE(aServer.WaitForFinishedScripts(1, 10000));
    EXPECT_EQ(aServer.ClientCloses(), 1);
}

TEST_F(ReporterTest, AFailedUploadCanBeTriedAgain)
{
    // Nothing listens on this port, so the connection is refused without any server taking part.
    CrashReportApp anApp(MakeData("http://127.0.0.1:" + std::to_string(NetTest::ClosedPort())));
    Start(anApp);
    anApp.OnButtonRelease(CrashReportApp::ID_SEND);
    anApp.OnButtonRelease(CrashReportApp::ID_CONTINUE);
    RunUntil(anApp, [&] { return anApp.GetPage() != CrashReportApp::PAGE_PROGRESS; });
    EXPECT_TRUE(Shows(anApp, "Connection Failed"));
    EXPECT_TRUE(Shows(anApp, "Failed to connect to Venmoor servers."));
    EXPECT_NE(anApp.Button(CrashReportApp::ID_RETRY), nullptr);
    anApp.OnButtonRelease(CrashReportApp::ID_RETRY);
    // The count goes up as soon as a try starts, so it is 2 before the second one has ended.
    EXPECT_EQ(anApp.Uploads(), 2);
    RunUntil(anApp, [&] { return anApp.GetPage() != CrashReportApp::PAGE_PROGRESS; });
    anApp.OnButtonRelease(CrashReportApp::ID_DONE);
    EXPECT_TRUE(anApp.mShutdown);
}

TEST_F(ReporterTest, WithoutAnAddressNothingCanBeSent)
{
    CrashReportApp anApp(MakeData(""));
    Start(anApp);
    ASSERT_NE(anApp.Button(CrashReportApp::ID_SEND), nullptr);
    // The button stays on the page but is greyed out, and the line of text checked next gives the
    // player the reason.
    EXPECT_TRUE(anApp.Button(CrashReportApp::ID_SEND)->mDisabled);
    EXPECT_TRUE(Shows(anApp, "No address is set for sending reports"));
    // This call goes past the disabled button straight to the handler, which must refuse by itself
    // and stay on the page.
    anApp.OnButtonRelease(CrashReportApp::ID_SEND);
    EXPECT_EQ(anApp.GetPage(), CrashReportApp::PAGE_REPORT);
    // An address of another kind counts as none.
    CrashReportData aData = MakeData("file:///tmp/x");
    EXPECT_FALSE(aData.CanSend());
}
