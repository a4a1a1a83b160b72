// A program that fails on purpose, for the crash tests:
//
//   tesselon-crasher MODE FOLDER [record]
//
// It installs the crash handler with FOLDER as its report folder and its own reporter in the mode
// that writes what it would send (FOLDER/sent.txt) instead of showing a window, makes an
// application (whose lines the report carries; "record" makes it record a demo), then fails as
// MODE says: "null" writes through a null pointer, "abort" aborts, "stack" recurses until the
// stack runs out, "thread" writes through a null pointer on a second thread, "option" is the
// application's own "-crash". Started with "--crash-report=..." it is that reporter.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/CrashHandler.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/QuibApp.h"

namespace {

volatile int* gNowhere = nullptr;

__attribute__((noinline)) void CrashByNullPointer()
{
    *gNowhere = 42;
}

// Ends only when the stack does (the limit is one the compiler cannot see through).
volatile int gDepthLimit = 1 << 30;

__attribute__((noinline)) int Recurse(int theDepth)
{
    volatile char aFrame[512];
    aFrame[theDepth % 512] = static_cast<char>(theDepth);
    if (theDepth >= gDepthLimit)
        return 0;
    return Recurse(theDepth + 1) + aFrame[(theDepth + 1) % 512];
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> anArguments(argv + 1, argv + argc);
    if (Quib::IsCrashReporterRun(anArguments))
        return Quib::RunCrashReporter(anArguments);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tesselon-crasher null|abort|stack|thread|option FOLDER [record]\n");
        return 2;
    }
    const std::string aMode = argv[1];
    const std::string aFolder = argv[2];
    if (!Quib::CrashHandler::Install(aFolder, "", {"--crash-dry-run=" + aFolder + "/sent.txt"}))
        return 3;
    Quib::QuibApp anApp;
    anApp.mProdName = "Crasher";
    anApp.mReferId = "tests";
    anApp.SetString("CrashReportServer", "https://reports.invalid");
    if (argc > 3 && std::string(argv[3]) == "record") {
        anApp.mDemoFileName = aFolder + "/venmoor.dmo";
        anApp.mRecordingDemo = true;
    }
    Quib::CrashHandler::NoteAppInfo();
    if (aMode == "null") {
        CrashByNullPointer();
    } else if (aMode == "abort") {
        std::abort();
    } else if (aMode == "stack") {
        return Recurse(0);
    } else if (aMode == "thread") {
        std::thread([] {
            Quib::CrashHandler::PrepareThread();
            CrashByNullPointer();
        }).join();
    } else if (aMode == "option") {
        anApp.HandleCmdLineParam("-crash", "");
    }
    return 4; // still here: the mode did not fail
}
