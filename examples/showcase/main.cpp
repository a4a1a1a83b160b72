// The framework showcase: a board of tiles and a dialog of controls in a real window
// (SDL2) or headless.
//
//   tesselon-showcase [--backend=sdl2|headless] [--updates=N] [--here] [--click=X,Y ...] [--type=TEXT]
//            [--frame=PNG] [--check] [--expect=EVENTS]
//
// --backend, --updates, --here and --frame are the launcher's (framework/app/LaunchOptions.h).
// --click=X,Y   headless only: a left click at (X, Y), the clicks 100 ms of clock apart from when
//               the loading thread is done
// --type=TEXT   headless only: after the clicks, TEXT typed as characters, then the Enter key
// --check       compare the last frame with what the program's state says it shows, and check
//               that every click that plays a sound reached the sound device, and that the music
//               plays and went round its loop (exit 3 if not)
// --expect=E    with --check: the notifications heard, joined by '|', must be E
//
// A headless run with --updates goes on the virtual clock, so it takes no waiting and repeats
// exactly; without, it keeps real time.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "examples/showcase/Showcase.h"
#include "framework/app/BuildInfo.h"
#include "framework/app/LaunchOptions.h"
#include "framework/app/LaunchServices.h"
#include "framework/app/QuibApp.h"
#include "platform/Audio.h"
#include "platform/BackEnds.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/headless/NullAudio.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBackEnds.h"

namespace {

// The options of this program beside the launcher's (LaunchOptions).
struct Options {
    std::vector<std::pair<int, int>> mClicks;
    std::string mType;
    bool mCheck = false;
    bool mHasExpect = false;
    std::string mExpect;
};

bool StartsWith(const std::string& theText, const char* thePrefix, std::string* theRest)
{
    std::string aPrefix = thePrefix;
    if (theText.compare(0, aPrefix.size(), aPrefix) != 0)
        return false;
    *theRest = theText.substr(aPrefix.size());
    return true;
}

bool ParseOptions(const std::vector<std::string>& theArgs, Options* theOptions)
{
    for (const std::string& anArg : theArgs) {
        std::string aValue;
        if (StartsWith(anArg, "--click=", &aValue)) {
            int x = 0;
            int y = 0;
            if (std::sscanf(aValue.c_str(), "%d,%d", &x, &y) != 2) {
                std::fprintf(stderr, "tesselon-showcase: --click wants X,Y, not '%s'\n", aValue.c_str());
                return false;
            }
            theOptions->mClicks.emplace_back(x, y);
        } else if (StartsWith(anArg, "--type=", &aValue)) {
            theOptions->mType = aValue;
        } else if (StartsWith(anArg, "--expect=", &aValue)) {
            theOptions->mHasExpect = true;
            theOptions->mExpect = aValue;
        } else if (anArg == "--check") {
            theOptions->mCheck = true;
        }
        // Anything else is for the framework's own command line ("-record", "-version", ...).
    }
    return true;
}

// The scripted input of a headless run, from theStart (a clock reading) on: each click 100 ms after
// the one before, then the typed text and the Enter key.
void ScriptInput(Platform::HeadlessWindowSystem& theWindows, const Options& theOptions, uint32_t theStart)
{
    namespace Msg = Platform::MessageId;
    uint32_t aTime = theStart;
    for (const auto& aClick : theOptions.mClicks) {
        theWindows.Script(aTime, Platform::MakeMouseMessage(Msg::kMouseMove, aClick.first, aClick.second));
        theWindows.Script(aTime + 20, Platform::MakeMouseMessage(Msg::kLeftButtonDown, aClick.first, aClick.second,
                                                                 Platform::ButtonFlag::kLeft));
        theWindows.Script(aTime + 60, Platform::MakeMouseMessage(Msg::kLeftButtonUp, aClick.first, aClick.second));
        aTime += 100;
    }
    if (!theOptions.mType.empty()) {
        for (char c : theOptions.mType) {
            theWindows.Script(aTime, Platform::MakeMessage(Msg::kChar, static_cast<uint8_t>(c)));
            aTime += 20;
        }
        theWindows.Script(aTime, Platform::MakeMessage(Msg::kKeyDown, 13));
        theWindows.Script(aTime + 20, Platform::MakeMessage(Msg::kChar, 13));
        theWindows.Script(aTime + 40, Platform::MakeMessage(Msg::kKeyUp, 13));
    }
}

} // namespace

int main(int argc, char** argv)
{
    Quib::LaunchOptions aLaunch;
    std::string anError;
    if (!Quib::ParseLaunchOptions(argc, argv, Platform::CurrentDirectory(),
                                  {"--click", "--type", "--check", "--expect"}, &aLaunch, &anError)) {
        std::fprintf(stderr, "tesselon-showcase: %s\n", anError.c_str());
        return 2;
    }
    if (const std::string anIgnored = Quib::IgnoredArgumentsText(aLaunch); !anIgnored.empty())
        std::fprintf(stderr, "tesselon-showcase: %s\n", anIgnored.c_str());
    Options anOptions;
    if (!ParseOptions(aLaunch.mRest, &anOptions))
        return 2;

    Platform::RegisterSdlBackEnds();
    Platform::RegisterSdlAudioBackEnd();
    if (aLaunch.mHelp || aLaunch.mVersion) {
        if (aLaunch.mHelp)
            std::printf("Usage: tesselon-showcase [OPTION]...\n"
                        "The framework's showcase: a board of tiles and a dialog of controls.\n\n%s"
                        "  --click=X,Y     headless: a left click at (X, Y) once loading is done\n"
                        "  --type=TEXT     headless: after the clicks, TEXT typed, then Enter\n"
                        "  --check         check the last frame, the sounds and the music (exit 3 if not)\n"
                        "  --expect=E      with --check: the notifications heard, joined by '|'\n",
                        Quib::LaunchOptionsHelp().c_str());
        else
            std::printf("tesselon-showcase %s\n", Quib::BuildProductVersion().c_str());
        return 0;
    }
    if (!Quib::CheckLaunchOptions(aLaunch, &anError)) {
        std::fprintf(stderr, "tesselon-showcase: %s\n", anError.c_str());
        return 2;
    }
    Quib::LaunchServices aServices;
    if (!aServices.Start(aLaunch, &anError)) {
        std::fprintf(stderr, "tesselon-showcase: %s\n", anError.c_str());
        return 1;
    }

    int anExitCode = 0;
    {
        // The application lives exactly this long: everything it shows or writes at its end
        // happens here, while the platform services above still stand.
        Examples::Showcase anApp(aLaunch.mUpdates, aLaunch.mHere);
        anApp.mLaunchFolder = aLaunch.mLaunchFolder;
        anApp.SetCommandLine(argc, argv);
        // The input starts once the loading thread is done (its sounds ready), not at a fixed time:
        // under load the loading thread can take longer than any fixed wait.
        if (aServices.IsHeadless() && (!anOptions.mClicks.empty() || !anOptions.mType.empty())) {
            auto* aHeadless = static_cast<Platform::HeadlessWindowSystem*>(&aServices.Windows());
            anApp.mWhenLoaded = [aHeadless, &anOptions] {
                ScriptInput(*aHeadless, anOptions, Platform::GetClock().Milliseconds() + 100);
            };
        }
        Quib::AppStatus aStatus = anApp.Init();
        if (aStatus != Quib::AppStatus::Ok) {
            anExitCode = Quib::ExitCodeOf(aStatus);
            if (anOptions.mCheck) {
                std::printf("tesselon-showcase: start-up ended: %s\n", Quib::AppStatusName(aStatus));
                anExitCode = 3; // a check that never ran is no pass
            }
        } else {
            anApp.Start();
            anApp.Shutdown();
            anExitCode = Quib::ExitCodeOf(anApp.mExitStatus);
            if (anExitCode == 0 && (anOptions.mCheck || !aLaunch.mFrame.empty())) {
                anApp.DrawFinalFrame();
                std::shared_ptr<Platform::Surface> aPrimary = aServices.Windows().GetDisplay().Primary();
                if (aPrimary == nullptr) {
                    std::fprintf(stderr, "tesselon-showcase: no frame to check\n");
                    anExitCode = 3;
                } else {
                    Platform::PresentedFrame aFrame = Platform::FrameOfSurface(*aPrimary);
                    if (!aLaunch.mFrame.empty() &&
                        !Platform::WriteArgbPng(aLaunch.mFrame, aFrame.mWidth, aFrame.mHeight, aFrame.mPixels.data(),
                                                &anError)) {
                        std::fprintf(stderr, "tesselon-showcase: %s\n", anError.c_str());
                        anExitCode = 3;
                    }
                    if (anOptions.mCheck) {
                        std::string aProblem = anApp.CheckFrame(aFrame);
                        int anOn = 0;
                        for (int r = 0; r < Examples::Showcase::kRows; ++r)
                            for (int c = 0; c < Examples::Showcase::kColumns; ++c)
                                anOn += anApp.IsTileOn(c, r) ? 1 : 0;
                        int aTileClicks = 0;
                        for (const std::string& anEvent : anApp.Events())
                            aTileClicks += anEvent.compare(0, 5, "Tile(") == 0 ? 1 : 0;
                        std::string anEvents;
                        for (const std::string& anEvent : anApp.Events())
                            anEvents += (anEvents.empty() ? "" : "|") + anEvent;
                        // Every click that played a sound reached the device (headless: its log).
                        int aStarted = -1;
                        if (auto* aNull = dynamic_cast<Platform::NullAudioDevice*>(aServices.Audio()))
                            aStarted = static_cast<int>(aNull->StartedSounds().size());
                        std::printf(
                            "tesselon-showcase: %d updates, %d draws, %d tiles on, %d sounds played (%d started), "
                            "music %s%s, frame %s\n",
                            anApp.mUpdateCount, anApp.mDrawCount, anOn, anApp.SoundsPlayed(), aStarted,
                            anApp.MusicPlaying() ? "playing" : "silent", anApp.MusicLooped() ? " and looped" : "",
                            aProblem.empty() ? "as expected" : aProblem.c_str());
                        std::printf("tesselon-showcase: events %s\n", anEvents.c_str());
                        if (!aProblem.empty() || anOn % 2 != aTileClicks % 2 || anOn > aTileClicks)
                            anExitCode = 3;
                        if (aStarted >= 0 && aStarted != anApp.SoundsPlayed())
                            anExitCode = 3;
                        if (!anApp.MusicPlaying() || !anApp.MusicLooped())
                            anExitCode = 3;
                        if (anOptions.mHasExpect && anEvents != anOptions.mExpect) {
                            std::printf("tesselon-showcase: expected events %s\n", anOptions.mExpect.c_str());
                            anExitCode = 3;
                        }
                    }
                }
            }
        }
    }

    return anExitCode;
}
