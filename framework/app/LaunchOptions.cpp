// The launcher's options, checked in one place.
#include "framework/app/LaunchOptions.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "platform/BackEnds.h"
#include "platform/Files.h"
#include "platform/Window.h"

namespace Quib {

// Turns the command line into a LaunchOptions and tests the result in two steps.
// ParseLaunchOptions sorts each argument by its dashes and name: the launcher's own options are
// stored, others are passed on in mRest or collected in mIgnored. CheckLaunchOptions then needs
// the registered back ends and the disk, so it runs later, on the finished options. BackEnd()
// settles the choice between option and setting in one place, so that the check and the start of
// the services see the same name.
std::string LaunchOptions::BackEnd() const
{
    return mBackEnd.empty() ? Platform::BackEndSetting() : mBackEnd;
}

// theValue is written only on success, so a caller's default survives a bad text. Leading zeros
// are accepted: "007" gives 7.
bool ParsePositiveCount(const std::string& theText, int32_t* theValue)
{
    // from_chars would accept a leading '-' and stop quietly at a letter, so "-5" and "3x" are
    // refused here first.
    if (theText.empty() || !std::all_of(theText.begin(), theText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int32_t aValue = 0;
    const char* anEnd = theText.data() + theText.size();
    std::from_chars_result aResult = std::from_chars(theText.data(), anEnd, aValue);
    // "2147483648" sets the out-of-range error, and "000" reads well but fails as less than 1.
    if (aResult.ec != std::errc() || aResult.ptr != anEnd || aValue < 1)
        return false;
    *theValue = aValue;
    return true;
}

bool IsCommandLineName(const std::string& theArg)
{
    // Without an '=' the position is npos, and substr then takes the whole argument as the name.
    const size_t anEquals = theArg.find('=');
    const std::string aName = theArg.substr(0, anEquals);
    if (aName == "-demofile")
        return anEquals != std::string::npos && anEquals + 1 < theArg.size(); // an empty name names no file
    return aName == "-play" || aName == "-record" || aName == "-version" || aName == "-crash" || aName == "-recnum" ||
           aName == "-playnum";
}

std::string IgnoredArgumentsText(const LaunchOptions& theOptions)
{
    if (theOptions.mIgnored.empty())
        return std::string();
    std::string aText = theOptions.mIgnored.size() == 1 ? "ignored (not an option of the program): "
                                                        : "ignored (not options of the program): ";
    // The quotes keep an empty argument visible, as ''.
    for (size_t i = 0; i < theOptions.mIgnored.size(); ++i)
        aText += (i == 0 ? "'" : ", '") + theOptions.mIgnored[i] + "'";
    return aText;
}

bool ParseLaunchOptions(int argc, const char* const* argv, const std::string& theLaunchFolder,
                        const std::vector<std::string>& theProgramOptions, LaunchOptions* theOptions,
                        std::string* theError)
{
    // Filled apart and moved out at the end, so that a failure leaves the caller's theOptions as
    // it was.
    LaunchOptions anOptions;
    anOptions.mLaunchFolder = theLaunchFolder;
    auto aFail = [&](const std::string& theArg, const std::string& theWhy) {
        if (theError != nullptr)
            *theError = "'" + theArg + "': " + theWhy;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        // A null entry is treated as an empty argument and ends in mIgnored.
        std::string anArg = argv[i] != nullptr ? argv[i] : "";
        if (anArg.compare(0, 2, "--") != 0) {
            (IsCommandLineName(anArg) ? anOptions.mRest : anOptions.mIgnored).push_back(anArg);
            continue;
        }
        // Only the first '=' splits: "--frame=a=b.png" has the value "a=b.png".
        size_t anEquals = anArg.find('=');
        std::string aName = anArg.substr(0, anEquals);
        bool aHasValue = anEquals != std::string::npos;
        std::string aValue = aHasValue ? anArg.substr(anEquals + 1) : std::string();
        if (aName == "--backend") {
            // Covers both "--backend" and "--backend=". When an option is repeated, the last one
            // wins.
            if (aValue.empty())
                return aFail(anArg, "wants the name of a back end, as in --backend=headless");
            anOptions.mBackEnd = aValue;
        } else if (aName == "--updates") {
            if (!ParsePositiveCount(aValue, &anOptions.mUpdates))
                return aFail(anArg, "wants a number of updates from 1 to 2147483647, as in --updates=300");
        } else if (aName == "--here") {
            // Tests for the '=' and not for an empty value, so "--here=" is refused too.
            if (aHasValue)
                return aFail(anArg, "takes no value");
            anOptions.mHere = true;
        } else if (aName == "--help" || aName == "--version") {
            if (aHasValue)
                return aFail(anArg, "takes no value");
            (aName == "--help" ? anOptions.mHelp : anOptions.mVersion) = true;
        } else if (aName == "--frame") {
            if (aValue.empty())
                return aFail(anArg, "wants the name of a PNG file, as in --frame=last.png");
            // Resolved now, so that a later change of the working folder cannot move the file.
            anOptions.mFrame = Platform::PathFromFolder(theLaunchFolder, aValue);
        } else if (std::find(theProgramOptions.begin(), theProgramOptions.end(), aName) != theProgramOptions.end()) {
            // Goes on whole, with its value. The launcher's names are compared first, so a program
            // option of the same name never gets here.
            anOptions.mRest.push_back(anArg);
        } else {
            anOptions.mIgnored.push_back(anArg);
        }
    }
    *theOptions = std::move(anOptions);
    return true;
}

bool CheckLaunchOptions(const LaunchOptions& theOptions, std::string* theError)
{
    auto aFail = [&](const std::string& theWhy) {
        if (theError != nullptr)
            *theError = theWhy;
        return false;
    };
    // An empty name passes the check below: it stands for the default back end.
    const std::string aBackEnd = theOptions.BackEnd();
    const std::vector<std::string> aKnown = Platform::WindowSystemBackEndNames();
    if (!aBackEnd.empty() && std::find(aKnown.begin(), aKnown.end(), aBackEnd) == aKnown.end()) {
        std::string aList;
        for (const std::string& aName : aKnown)
            aList += (aList.empty() ? "" : ", ") + aName;
        // Names the source of the bad value, so the user knows whether to change the setting or
        // the option.
        const std::string aGiven =
            theOptions.mBackEnd.empty() ? "TESSELON_BACKEND=" + aBackEnd : "--backend=" + aBackEnd;
        return aFail("'" + aGiven + "': unknown window back end (known: " + aList + ")");
    }
    if (!theOptions.mFrame.empty()) {
        const std::string& aFrame = theOptions.mFrame;
        const size_t aSlash = aFrame.find_last_of('/');
        // "/tmp/a.png" gives "/tmp" and "a.png" gives ".". "/a.png" has its slash at 0, where
        // substr would give an empty name, so the root is spelled out.
        const std::string aFolder = aSlash == std::string::npos ? "." : aSlash == 0 ? "/" : aFrame.substr(0, aSlash);
        const std::string anOption = "'--frame=" + aFrame + "': ";
        if (Platform::IsDirectory(aFrame))
            return aFail(anOption + "is a folder, not a file");
        if (!Platform::IsDirectory(aFolder))
            return aFail(anOption + "there is no folder " + aFolder);
        // Making a file in a folder takes both write and search permission on that folder.
        if (::access(aFolder.c_str(), W_OK | X_OK) != 0)
            return aFail(anOption + "the folder " + aFolder + " cannot be written");
    }
    return true;
}

std::string LaunchOptionsHelp()
{
    // Asked at each call, so the back ends must be registered before the help is printed.
    std::string aBackEnds;
    for (const std::string& aName : Platform::WindowSystemBackEndNames())
        aBackEnds += (aBackEnds.empty() ? "" : ", ") + aName;
    return "  --backend=NAME  the window back end (" + aBackEnds +
           "); without it TESSELON_BACKEND,\n"
           "                  else the first of them\n"
           "  --updates=N     end after N updates once loading is done; a headless run with it\n"
           "                  takes a virtual clock and does not wait\n"
           "  --here          keep the working folder instead of the program's data folder\n"
           "  --frame=PNG     write the last frame to PNG at the end\n"
           "  --help          list the options and end\n"
           "  --version       say the version and end\n";
}

} // namespace Quib
