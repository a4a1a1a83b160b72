// The launcher's own options: which window back end, how long a run lasts, which folder it works
// in and where its last frame goes. They are read, checked and resolved here before the
// application exists; the framework's own single-dash options ("-record", "-demofile=...") and a
// program's own "--" options are passed on, once their form is checked.
//
//   --backend=NAME  the window back end (default: TESSELON_BACKEND, else the first listed, SDL2)
//   --updates=N     end after N updates once loading is done (N a whole number from 1 up);
//                   otherwise the run ends when its window is closed
//   --here          keep the working folder instead of changing to the program's folder
//   --frame=PNG     write the last frame to PNG at the end (a relative path is taken from the
//                   folder the program was started in)
//   --help          say the options and end; --version: say the version and end
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quib {

struct LaunchOptions {
    std::string mBackEnd; // as given; empty: BackEnd() picks the default
    int32_t mUpdates = 0; // 0: run until the window is closed
    bool mHere = false;
    bool mHelp = false;             // --help: the program lists its options and ends
    bool mVersion = false;          // --version: the program says its version and ends
    std::string mFrame;             // absolute; empty: no frame written
    std::string mLaunchFolder;      // the folder the program was started in
    std::vector<std::string> mRest; // every argument not read here, in order

    // The back end to build: --backend, else the TESSELON_BACKEND setting, else empty (the first
    // listed).
    std::string BackEnd() const;
    // A headless run with a fixed number of updates goes on the virtual clock: no waiting, and
    // the same run every time. Any other run keeps real time, so that a headless run without an
    // end paces itself instead of spinning a core.
    bool UsesVirtualClock(bool theIsHeadless) const { return theIsHeadless && mUpdates > 0; }
};

// Reads argv[1..argc-1]. theProgramOptions names the further "--" options the program handles
// itself (without their "=VALUE", e.g. "--click"); they go to mRest with the single-dash options
// of the framework's command line (CheckCommandLineParam). An unknown option, an argument that is
// no option, a missing or malformed value, or a value on an option that takes none is an error:
// false, and theError says which argument and why. theLaunchFolder is where relative paths are taken from (the working folder at start).
bool ParseLaunchOptions(int argc, const char* const* argv, const std::string& theLaunchFolder,
                        const std::vector<std::string>& theProgramOptions, LaunchOptions* theOptions,
                        std::string* theError);

// Checks what ParseLaunchOptions cannot, once the window back ends are registered: the back end
// (--backend, else TESSELON_BACKEND) is one of them, and --frame names a file that can be made:
// not a folder, in a folder that exists and may be written. False, with theError naming the
// option, when one is bad; the program then ends as for any bad option.
bool CheckLaunchOptions(const LaunchOptions& theOptions, std::string* theError);

// The launcher's options as --help lists them: one a line, indented, with the back ends
// registered now.
std::string LaunchOptionsHelp();

// One argument of the framework's command line (QuibApp::HandleCmdLineParam): "-play", "-record",
// "-version" and "-crash" without a value, "-demofile=FILE" with one, "-recnum" and "-playnum"
// with a whole number or none. False for anything else, with theWhy saying what is wrong.
bool CheckCommandLineParam(const std::string& theArg, std::string* theWhy);

// A count given on the command line: decimal digits only, from 1 to INT32_MAX. False for anything
// else (empty, a sign, blanks, letters, zero, an overflowing number).
bool ParsePositiveCount(const std::string& theText, int32_t* theValue);

} // namespace Quib
