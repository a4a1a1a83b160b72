// Web pages in the player's browser, pages made from HTML templates, the product version and the
// application's lines of a crash report.
#include <climits>
#include <cstdlib>
#include <thread>

#include "framework/app/BuildInfo.h"
#include "framework/app/QuibApp.h"
#include "framework/net/InternetManager.h"
#include "framework/util/StringUtils.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Saves.h"
#include "platform/WebAddress.h"

namespace Quib {

namespace {

// Ends the expansion of a variable whose value contains its own name, which would otherwise never
// finish.
constexpr int kMaxExpansions = 10000;
constexpr size_t kMaxTemplateLine = 4095;

// Gives the absolute path with links resolved, or an empty string when the path is empty or cannot
// be resolved.
std::string RealPath(const std::string& thePath)
{
    char aResolved[PATH_MAX];
    if (thePath.empty() || ::realpath(thePath.c_str(), aResolved) == nullptr)
        return std::string();
    return aResolved;
}

} // namespace

// Replaces each %NAME% by its value, and an unknown name by nothing. With NAME set to Bob, "Hi
// %NAME%!" has p = 3 and q = 8, so 6 characters are replaced and "Hi Bob!" remains. A percent sign
// without a partner stays in the text.
std::string ExpandVariables(const std::string& theText, const std::map<std::string, std::string>& theVariables)
{
    std::string aText = theText;
    size_t p = aText.find('%');
    for (int aCount = 0; p != std::string::npos && aCount < kMaxExpansions; ++aCount) {
        size_t q = aText.find('%', p + 1);
        if (q == std::string::npos)
            break;
        auto it = theVariables.find(aText.substr(p + 1, q - p - 1));
        aText.replace(p, q - p + 1, it != theVariables.end() ? it->second : std::string());
        // The search starts over from the front, so variables inside an inserted value are
        // expanded too.
        p = aText.find('%');
    }
    return aText;
}

void QuibApp::URLOpenFailed(const std::string&)
{
    mUrlOpenPending = false;
}

void QuibApp::URLOpenSucceeded(const std::string&)
{
    mUrlOpenPending = false;
    if (mShutdownAfterUrl) {
        // Recorded before Shutdown, so the reason is known once shutting down begins.
        mQuitForUrl = true;
        Shutdown();
    }
}

// Only web addresses (http, https) and the page OpenHTMLTemplate wrote reach the browser, each as
// one argument of the browser's starter, never through a shell. A replay opens nothing: it takes
// the recorded answer.
bool QuibApp::OpenURL(const std::string& theUrl, bool theShutdownAfter)
{
    // A repeated request for a page still being opened counts as success and starts no second one;
    // the first request's theShutdownAfter stays in force.
    if (mUrlOpenPending && theUrl == mOpenedUrl)
        return true;
    mShutdownAfterUrl = theShutdownAfter;
    mUrlOpenPending = true;
    mOpenedUrl = theUrl;
    mUrlOpenTime = Platform::GetClock().Milliseconds();
    bool isOpened = false;
    if (!mPlayingDemo) {
        std::string anError;
        // The test for an empty mTemplatePage keeps an empty address from matching before a page
        // has been written.
        if (!mTemplatePage.empty() && theUrl == mTemplatePage)
            isOpened = Platform::GetWebBrowser().Open("file://" + PercentEncode(theUrl, "/"), &anError);
        else
            isOpened = Platform::OpenWebAddress(theUrl, &anError);
        if (!isOpened)
            Platform::DebugOutput("OpenURL: " + anError + "\r\n");
    }
    DemoSyncBool(&isOpened);
    if (!isOpened) {
        // Clears the pending mark, so the same address can be tried again at once.
        URLOpenFailed(theUrl);
        return false;
    }
    return true;
}

// Fills in a template line by line, writes the result as a page and opens it. The template is read
// first, so an unreadable one leaves the earlier pages in place.
bool QuibApp::OpenHTMLTemplate(const std::string& theTemplatePath,
                               const std::map<std::string, std::string>& theVariables)
{
    std::vector<uint8_t> aTemplate;
    if (!Platform::ReadWholeFile(theTemplatePath, &aTemplate))
        return false;
    // The pages live in the player's own folder, never in a shared one.
    std::string aUserFolder = Platform::PlayerSaveFolder();
    if (aUserFolder.empty())
        return false;
    std::string aFolder = aUserFolder + "/temp";
    std::vector<Platform::DirEntry> anEntries;
    if (Platform::ListDirectory(aFolder, &anEntries)) {
        for (const Platform::DirEntry& anEntry : anEntries) {
            const std::string& aName = anEntry.mName;
            // The 8 characters are "tpl" plus ".html". The length is tested first because size() -
            // 5 would wrap around for a shorter name.
            if (!anEntry.mIsDirectory && aName.size() >= 8 && aName.compare(0, 3, "tpl") == 0 &&
                aName.compare(aName.size() - 5, 5, ".html") == 0)
                Platform::RemoveFile(aFolder + "/" + aName);
        }
    }
    if (!Platform::MakeDirectories(aFolder))
        return false;
    std::string aPage = aFolder + FormatString("/tpl%04d.html", std::rand() % 10000);
    std::string aText(aTemplate.begin(), aTemplate.end());
    std::string anOut;
    size_t aPos = 0;
    while (aPos < aText.size()) {
        size_t anEnd = aText.find('\n', aPos);
        std::string aLine = aText.substr(aPos, anEnd == std::string::npos ? std::string::npos : anEnd - aPos);
        // The limit applies before expansion, so a finished line may be longer. An overlong line
        // ends the page there, and what came before is still written.
        if (aLine.size() > kMaxTemplateLine)
            break;
        anOut += ExpandVariables(aLine, theVariables) + "\n";
        if (anEnd == std::string::npos)
            break;
        aPos = anEnd + 1;
    }
    if (!Platform::WriteFileAtomic(aPage, anOut))
        return false;
    mTemplatePage = aPage;
    return OpenURL(aPage, false);
}

std::string QuibApp::GetProductVersion(const std::string& thePath)
{
    std::string aPath = RealPath(thePath);
    std::string aProgram = RealPath(GetProgramPath());
    // Resolved paths are compared, so a link to the running program matches as well. The empty
    // test comes first, since two paths that both failed to resolve would look equal.
    if (aPath.empty() || (aPath != RealPath("/proc/self/exe") && aPath != aProgram))
        return std::string();
    return BuildProductVersion();
}

std::string QuibApp::GetCrashInfo()
{
    std::string anInfo;
    anInfo += "Product: " + mProdName + "\r\n";
    anInfo += "Version: " + mProductVersion + "\r\n";
    anInfo += FormatString("Build Num: %d\r\n", mBuildNum);
    anInfo += "Build Date: " + mBuildDate + "\r\n";
    if (!mReferId.empty())
        anInfo += "ReferId: " + mReferId + "\r\n";
    uint32_t aSeconds = (Platform::GetClock().Milliseconds() - mStartTick) / 1000;
    // Hours are not wrapped into days: 3725 seconds print as 01:02:05, and 90000 as 25:00:00.
    anInfo += FormatString("Time Loaded: %02u:%02u:%02u\r\n", aSeconds / 3600, aSeconds / 60 % 60, aSeconds % 60);
    anInfo += FormatString("Times Played: %d\r\n", mTimesPlayed);
    anInfo += std::string("Fullscreen: ") + (mIsWindowed ? "No" : "Yes") + "\r\n";
    anInfo += FormatString("Primary ThreadId: %X\r\n", static_cast<unsigned>(mPrimaryThreadTid));
    return anInfo;
}

} // namespace Quib
