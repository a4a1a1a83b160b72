// Tesselon's entry point: the game in a window (SDL2), or headless for tests and demos.
//
//   tesselon [--backend=sdl2|headless] [--updates=N] [--here] [--frame=PNG] [-record] [-play] ...
//
// The launcher's options are framework/app/LaunchOptions.h's; the single-dash ones (demos,
// "-version") are the framework's command line. The game reads its data from its data folder:
// TESSELON_DATA_DIR when set, else the folder the build or the install put it in (--here keeps
// the working folder instead).
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "framework/app/CrashHandler.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/LaunchOptions.h"
#include "framework/app/LaunchServices.h"
#include "game/GameApp.h"
#include "platform/Audio.h"
#include "platform/BackEnds.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBackEnds.h"
#include "puzzle/Exception.h"

namespace {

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
            anExitCode = 3;
        } else {
            Platform::PresentedFrame aFrame = Platform::FrameOfSurface(*aPrimary);
            if (!Platform::WriteArgbPng(theLaunch.mFrame, aFrame.mWidth, aFrame.mHeight, aFrame.mPixels.data(),
                                        &anError)) {
                std::fprintf(stderr, "tesselon: %s\n", anError.c_str());
                anExitCode = 3;
            }
        }
    }
    return anExitCode;
}

} // namespace

int main(int argc, char** argv)
{
    Quib::LaunchOptions aLaunch;
    std::string anError;
    if (!Quib::ParseLaunchOptions(argc, argv, Platform::CurrentDirectory(), Quib::CrashReporterOptions(), &aLaunch,
                                  &anError)) {
        std::fprintf(stderr, "tesselon: %s\n", anError.c_str());
        return 2;
    }
    Platform::RegisterSdlBackEnds();
    Platform::RegisterSdlAudioBackEnd();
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
        if (!Quib::CrashHandler::Install())
            std::fprintf(stderr, "tesselon: no folder for crash reports; a crash will not be reported\n");
        anExitCode = RunGame(aLaunch, argc, argv, aServices.Windows());
    }

    return anExitCode;
}
