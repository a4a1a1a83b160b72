// The launcher's own options: which window back end, how long a run lasts, which folder it works
// in and where its last frame goes. They are read, checked and resolved here before the
// application exists; the framework's own single-dash options ("-record", "-demofile=...") and a
// program's own "--" options are passed on. Any other argument is ignored (the framework's
// command line ignores names it does not know), and named once on stderr.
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
    bool mHelp = false;                // --help: the program lists its options and ends
    bool mVersion = false;             // --version: the program says its version and ends
    std::string mFrame;                // absolute; empty: no frame written
    std::string mLaunchFolder;         // the folder the program was started in
    std::vector<std::string> mRest;    // the framework's and the program's own options, in order
    std::vector<std::string> mIgnored; // arguments nobody reads, in order (IgnoredArgumentsText)

    // The back end to build: --backend, else the TESSELON_BACKEND setting, else empty (the first
    // listed).
    std::string BackEnd() const;
    // A headless run with a fixed number of updates goes on the virtual clock: no waiting, and
    // the same run every time. Any other run keeps real time, so that a headless run without an
    // end paces itself instead of spinning a core.
    bool UsesVirtualClock(bool theIsHeadless) const { return theIsHeadless && mUpdates > 0; }
};

// Reads argv[1..argc-1]. theProgramOptions names the further "--" options the program handles
// itself (without their "=VALUE", e.g. "--click"); they go to mRest with the options of the
// framework's command line (IsCommandLineName). A launcher's option with a missing or malformed
// value, or with a value where it takes none, is an error: false, and theError says which argument
// and why. Every other argument (an unknown name, a name in other capitals, a bare word) goes to
// mIgnored: the framework ignores it too. theLaunchFolder is where relative paths are taken from
// (the working folder at start).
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

// Whether the framework's command line (QuibApp::HandleCmdLineParam) acts on theArg: its name (up
// to the first '=') is exactly "-play", "-record", "-version", "-crash", "-recnum", "-playnum" or
// "-demofile", the last with a file name after its '='. Values are read as the framework reads
// them ("-recnum=abc" is "-recnum"); a value on a name that takes none is not read.
bool IsCommandLineName(const std::string& theArg);

// The line that names the ignored arguments (without the program's name), or "" when there are
// none: "ignored (not an option of the program): '-Play', 'x'".
std::string IgnoredArgumentsText(const LaunchOptions& theOptions);

// A count given on the command line: decimal digits only, from 1 to INT32_MAX. False for anything
// else (empty, a sign, blanks, letters, zero, an overflowing number).
bool ParsePositiveCount(const std::string& theText, int32_t* theValue);

} // namespace Quib
