// A program that fails on purpose, for the crash tests:
//
//   tesselon-crasher MODE FOLDER [record]
//
// It installs the crash handler with FOLDER as its report folder and its own reporter in the mode
// that writes what it would send (FOLDER/sent.txt) instead of showing a window, makes an
// application (whose lines the report carries; "record" makes it record a demo, "record-player"
// record one under a relative name with FOLDER/player laid over FOLDER/data), then fails as
// MODE says: "null" writes through a null pointer, "abort" aborts, "stack" recurses until the
// stack runs out, "thread" writes through a null pointer on a second thread, "option" starts the
// application with "-crash" in FOLDER, whose signed properties name the product (as a game's do).
// Started with "--crash-report=..." it is that reporter.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/CrashHandler.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/QuibApp.h"
#include "framework/util/Signature.h"
#include "platform/Files.h"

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

// The application as a game makes it: a name of its own set after the framework's constructor,
// the properties read by Init from the working folder.
class CrasherApp : public Quib::QuibApp {
public:
    CrasherApp()
    {
        mProdName = "CrasherBeforeProperties";
        mOnlyAllowOneCopyToRun = false;
    }
    bool ChangeDirHook(const char*) override { return true; }
};

// Signed properties in theFolder that name the product "Crasher".
bool WriteProperties(const std::string& theFolder)
{
    uint64_t aState = 0x2545F4914F6CDD1Dull;
    Quib::SignatureKeyPair aKey = Quib::GenerateSignatureKeyPair([&aState] {
        aState ^= aState << 13;
        aState ^= aState >> 7;
        aState ^= aState << 17;
        return aState;
    });
    Quib::SetDefaultSignatureKey(aKey.mPublic);
    const std::string aText = "<Properties>\n  <String id=\"ProdName\">Crasher</String>\n"
                              "  <String id=\"CrashReportServer\">https://reports.invalid</String>\n</Properties>\n";
    const std::string aSignature = Quib::SignData(reinterpret_cast<const uint8_t*>(aText.data()), aText.size(), aKey);
    return Platform::MakeDirectories(theFolder + "/properties") &&
           Platform::WriteFileAtomic(theFolder + "/properties/partner.xml", aText) &&
           Platform::WriteFileAtomic(theFolder + "/properties/partner.xml.sig", aSignature);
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
    if (aMode == "option") {
        // Nothing noted by hand: the report must learn the product's name from the start-up.
        if (!WriteProperties(aFolder) || !Platform::ChangeDirectory(aFolder))
            return 3;
        CrasherApp anApp;
        anApp.mReferId = "tests";
        const char* const kArguments[] = {argv[0], "-crash"};
        anApp.SetCommandLine(2, kArguments);
        anApp.Init();
        return 4;
    }
    Quib::QuibApp anApp;
    anApp.mProdName = "Crasher";
    anApp.mReferId = "tests";
    anApp.SetString("CrashReportServer", "https://reports.invalid");
    if (argc > 3 && std::string(argv[3]) == "record") {
        anApp.mDemoFileName = aFolder + "/venmoor.dmo";
        anApp.mRecordingDemo = true;
    } else if (argc > 3 && std::string(argv[3]) == "record-player") {
        // As an installed game records: a relative name, in a read-only data folder with the
        // player's folder laid over it.
        if (!Platform::MakeDirectories(aFolder + "/data") || !Platform::ChangeDirectory(aFolder + "/data"))
            return 3;
        Platform::SetWritableFolder(aFolder + "/player");
        anApp.mDemoFileName = "venmoor.dmo";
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
    }
    return 4; // still here: the mode did not fail
}
