// Web address checking and the browsers that open them.
#include "platform/WebAddress.h"

#include <algorithm>

#include "platform/BackEnds.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Platform {

namespace {

constexpr size_t kMaxAddress = 2048;

// Both objects are built on first use, the default before the slot that takes its address, so the
// order in which source files initialise does not matter.
ServiceSlot<WebBrowser>& TheSlot()
{
    static SystemWebBrowser sDefault;
    static ServiceSlot<WebBrowser> sSlot(&sDefault);
    return sSlot;
}

bool FailWith(std::string* theReason, const char* theText)
{
    if (theReason != nullptr)
        *theReason = theText;
    return false;
}

// thePrefix must be in lower case: only the characters of theText are folded. The folding is ASCII
// only and does not depend on the locale.
bool StartsWithNoCase(const std::string& theText, const char* thePrefix)
{
    size_t aLength = std::strlen(thePrefix);
    if (theText.size() < aLength)
        return false;
    for (size_t i = 0; i < aLength; ++i) {
        char aChar = theText[i];
        if (aChar >= 'A' && aChar <= 'Z')
            aChar = static_cast<char>(aChar - 'A' + 'a');
        if (aChar != thePrefix[i])
            return false;
    }
    return true;
}

} // namespace

bool IsSafeWebAddress(const std::string& theAddress, std::string* theReason)
{
    if (theAddress.size() > kMaxAddress)
        return FailWith(theReason, "the address is too long");
    size_t aHostStart;
    if (StartsWithNoCase(theAddress, "http://"))
        aHostStart = 7;
    else if (StartsWithNoCase(theAddress, "https://"))
        aHostStart = 8;
    else
        return FailWith(theReason, "only http and https addresses are opened");
    // The whole address is checked before the host is cut out, so the steps below deal with
    // printable ASCII only.
    for (char aChar : theAddress) {
        // Where char is signed, bytes from 0x80 up would be negative; unsigned, they fall under
        // the upper limit.
        unsigned char aByte = static_cast<unsigned char>(aChar);
        if (aByte <= 0x20 || aByte >= 0x7F)
            return FailWith(theReason, "the address holds a blank, a control or a non-ASCII character");
        if (aChar == '"' || aChar == '\'' || aChar == '<' || aChar == '>' || aChar == '\\' || aChar == '`' ||
            aChar == '{' || aChar == '}' || aChar == '|' || aChar == '^')
            return FailWith(theReason, "the address holds a character that must be escaped");
    }
    // The host part ends at the first slash, question mark or hash, or at the end of the text when
    // there is none.
    size_t aHostEnd = theAddress.find_first_of("/?#", aHostStart);
    std::string aHost =
        theAddress.substr(aHostStart, aHostEnd == std::string::npos ? std::string::npos : aHostEnd - aHostStart);
    // User details before the last "@" are not the host. Without this cut, "user@:80" would pass
    // although nothing but a port follows; with it, ":80" is left and refused.
    size_t anAt = aHost.rfind('@');
    if (anAt != std::string::npos)
        aHost = aHost.substr(anAt + 1);
    if (aHost.empty() || aHost[0] == ':' || aHost[0] == '.' || aHost[0] == '-')
        return FailWith(theReason, "the address has no host");
    return true;
}

bool SystemWebBrowser::Open(const std::string& theAddress, std::string* theError)
{
    // posix_spawn rather than fork: safe in a process with several threads, and no shell ever
    // sees the address.
    std::string aProgram = "xdg-open";
    // posix_spawnp wants pointers to writable characters, so the arguments are local copies that
    // live until the call returns.
    std::string anArgument = theAddress;
    char* anArgv[] = {aProgram.data(), anArgument.data(), nullptr};
    pid_t aChild = 0;
    int aResult = ::posix_spawnp(&aChild, "xdg-open", nullptr, nullptr, anArgv, environ);
    // posix_spawnp returns the error number itself instead of setting errno, so aResult is what
    // strerror gets. Success means only that the child was started; its exit status is not looked
    // at later.
    if (aResult != 0) {
        if (theError != nullptr)
            *theError = std::string("cannot start xdg-open: ") + std::strerror(aResult);
        return false;
    }
    // Reaped at the next opening (xdg-open ends as soon as it has handed the address on): a
    // thread per browser start could fail to start and would abort the program.
    static std::mutex sMutex;
    static std::vector<pid_t> sChildren;
    // Held over both the reaping and the push_back, since openings from different threads share
    // the list.
    std::lock_guard<std::mutex> aLock(sMutex);
    sChildren.erase(std::remove_if(sChildren.begin(), sChildren.end(),
                                   [](pid_t thePid) {
                                       int aStatus = 0;
                                       // With WNOHANG, 0 means the child still runs and stays
                                       // listed. Its own pid means it has ended and is now reaped,
                                       // and -1 that there is no such child to wait for; both drop
                                       // the entry.
                                       return ::waitpid(thePid, &aStatus, WNOHANG) != 0;
                                   }),
                    sChildren.end());
    sChildren.push_back(aChild);
    return true;
}

bool RecordingWebBrowser::Open(const std::string& theAddress, std::string* theError)
{
    std::lock_guard<std::mutex> aLock(mMutex);
    // Recorded even when the call is set to fail, so Opened lists the attempts and not only the
    // successes.
    mOpened.push_back(theAddress);
    if (mFails && theError != nullptr)
        *theError = "the browser did not start";
    return !mFails;
}

std::vector<std::string> RecordingWebBrowser::Opened() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    // The copy is made while the lock is held, so the caller's list does not change under later
    // openings.
    return mOpened;
}

bool OpenWebAddress(const std::string& theAddress, std::string* theError)
{
    std::string aReason;
    // The address check sits here and not in SystemWebBrowser::Open, so code that calls Open on a
    // browser directly must check the address itself.
    if (!IsSafeWebAddress(theAddress, &aReason)) {
        if (theError != nullptr)
            *theError = aReason;
        return false;
    }
    return GetWebBrowser().Open(theAddress, theError);
}

WebBrowser& GetWebBrowser()
{
    return TheSlot().Get();
}

// Callers keep the returned pointer to put back later, as ScopedWebBrowser does in its destructor.
WebBrowser* InstallWebBrowser(WebBrowser* theBrowser)
{
    return TheSlot().Install(theBrowser);
}

} // namespace Platform
