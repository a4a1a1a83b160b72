// Tesselon's entry point: the game in a window (SDL2), or headless for tests and demos.
//
//   tesselon [--backend=sdl2|headless] [--updates=N] [--here] [--frame=PNG] [-record] [-play] ...
//   tesselon --help | --version
//
// The launcher's options are framework/app/LaunchOptions.h's; the single-dash ones (demos,
// "-version") are the framework's command line. The game reads its data from its data folder:
// TESSELON_DATA_DIR when set, else the folder the build or the install put it in (--here keeps
// the working folder instead).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/app/BuildInfo.h"
#include "framework/app/CrashHandler.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/LaunchOptions.h"
#include "framework/app/LaunchServices.h"
#include "game/GameApp.h"
#include "platform/Audio.h"
#include "platform/BackEnds.h"
#include "platform/Clock.h"
#include "platform/EndSignals.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBackEnds.h"
#include "puzzle/Exception.h"

namespace {

// What --help says: the launcher's options, the framework's, and how a run ends.
void PrintHelp()
{
    std::printf("Usage: tesselon [OPTION]...\n"
                "Tesselon, a mosaic puzzle game. Without options it opens its window.\n\n"
                "%s"
                "  -record, -play  record a demo of the run, or play one back (-demofile=FILE,\n"
                "                  default venmoor.dmo); the later of the two holds\n"
                "  -recnum=N       record into a new numbered demo venmoorK.dmo, deleting the\n"
                "                  oldest one when N or more are there (N: 5 when 0 or less)\n"
                "  -playnum=N      play the Nth most recent numbered demo (1 or none: the last)\n"
                "  -version        show the version in a message box\n"
                "  -crash          fail at once, to try the crash report\n"
                "Any other argument is ignored, and named in one line on stderr.\n\n"
                "Exit status: 0 after a normal end, 1 when the run failed, 2 for a bad value of\n"
                "an option above that begins with \"--\".\n",
                Quib::LaunchOptionsHelp().c_str());
}

// What --version says: "Tesselon 1.0.0 (build 1234, 2026-12-17)".
void PrintVersion()
{
    const std::string anInfo = Quib::BuildInfoText();
    std::string aBuild = anInfo.substr(0, 8);
    aBuild.erase(0, std::min(aBuild.find_first_not_of('0'), aBuild.size() - 1));
    const std::string aDate = anInfo.size() > 8 ? ", " + anInfo.substr(8) : "";
    std::printf("Tesselon %s (build %s%s)\n", Quib::BuildProductVersion().c_str(), aBuild.c_str(), aDate.c_str());
}

int RunGame(const Quib::LaunchOptions& theLaunch, int argc, char** argv, Platform::WindowSystem& theWindows)
{
    GameApp anApp;
    anApp.mStayHere = theLaunch.mHere;
    anApp.mStopAfter = theLaunch.mUpdates;
    anApp.SetCommandLine(argc, argv);
    try {
        Quib::AppStatus aStatus = anApp.Init();
        if (aStatus != Quib::AppStatus::Ok)
            return Quib::ExitCodeOf(aStatus);
        anApp.Start();
        anApp.Shutdown();
    } catch (const std::bad_alloc&) {
        Platform::DieOfOutOfMemory(); // nothing more can be done or saved
    } catch (const Utility::Exception& anError) {
        // Threads end and the window goes before the box; the model is saved by the destructor.
        anApp.Shutdown();
        anApp.WaitForLoadingThread();
        GameApp::ShowStartFailure(anError.what());
        return 1;
    } catch (const std::exception& anError) {
        anApp.Shutdown();
        anApp.WaitForLoadingThread();
        GameApp::ShowStartFailure(std::string("Tesselon stopped: ") + anError.what());
        return 1;
    }
    int anExitCode = Quib::ExitCodeOf(anApp.mExitStatus);
    if (anExitCode == 0 && !theLaunch.mFrame.empty()) {
        anApp.DrawFinalFrame();
        std::shared_ptr<Platform::Surface> aPrimary = theWindows.GetDisplay().Primary();
        std::string anError;
        if (aPrimary == nullptr) {
            std::fprintf(stderr, "tesselon: no frame to write\n");
            anExitCode = 1;
        } else {
            Platform::PresentedFrame aFrame = Platform::FrameOfSurface(*aPrimary);
            if (!Platform::WriteArgbPng(theLaunch.mFrame, aFrame.mWidth, aFrame.mHeight, aFrame.mPixels.data(),
                                        &anError)) {
                std::fprintf(stderr, "tesselon: %s\n", anError.c_str());
                anExitCode = 1;
            }
        }
    }
    return anExitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // An end signal is a normal end from the first line on, and to the last: installed here and
    // never taken back, a signal that comes before the application set itself up, or after it
    // was torn down, is only noted, and the run ends with its own status.
    Platform::InstallEndSignals();
    Quib::LaunchOptions aLaunch;
    std::string anError;
    if (!Quib::ParseLaunchOptions(argc, argv, Platform::CurrentDirectory(), Quib::CrashReporterOptions(), &aLaunch,
                                  &anError)) {
        std::fprintf(stderr, "tesselon: %s\n", anError.c_str());
        return 2;
    }
    // What nobody reads is ignored, as the framework's command line ignores it, but a slip of the
    // keyboard is not silent.
    if (const std::string anIgnored = Quib::IgnoredArgumentsText(aLaunch); !anIgnored.empty())
        std::fprintf(stderr, "tesselon: %s\n", anIgnored.c_str());
    Platform::RegisterSdlBackEnds();
    Platform::RegisterSdlAudioBackEnd();
    Platform::SetSdlWindowClass(TESSELON_APP_ID);
    if (aLaunch.mHelp) {
        PrintHelp();
        return 0;
    }
    if (aLaunch.mVersion) {
        PrintVersion();
        return 0;
    }
    if (!Quib::CheckLaunchOptions(aLaunch, &anError)) {
        std::fprintf(stderr, "tesselon: %s\n", anError.c_str());
        return 2;
    }
    // A data folder named wrongly stops here, before anything is written anywhere.
    if (!GameApp::CheckDataFolderSetting(&anError)) {
        std::fprintf(stderr, "tesselon: %s\n", anError.c_str());
        return 1;
    }
    Quib::LaunchServices aServices;
    if (!aServices.Start(aLaunch, &anError)) {
        std::fprintf(stderr, "tesselon: %s\n", anError.c_str());
        return 1;
    }

    // Started by the crash handler of a copy that failed: show its report. Otherwise a failure
    // of this copy leaves a report in the player's folder and starts that reporter.
    int anExitCode = 0;
    if (Quib::IsCrashReporterRun(aLaunch.mRest)) {
        anExitCode = Quib::RunCrashReporter(aLaunch.mRest);
    } else {
        // The reporter opens on the back end this copy runs on: a headless run's report is
        // said on stderr instead of waiting for a display that is not there.
        std::vector<std::string> aReporterArgs;
        if (!aLaunch.mBackEnd.empty())
            aReporterArgs.push_back("--backend=" + aLaunch.mBackEnd);
        if (!Quib::CrashHandler::Install({}, {}, aReporterArgs))
            std::fprintf(stderr, "tesselon: no folder for crash reports; a crash will not be reported\n");
        anExitCode = RunGame(aLaunch, argc, argv, aServices.Windows());
    }

    return anExitCode;
}
