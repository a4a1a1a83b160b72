// Single instance through flock and a Unix datagram socket.
#include "platform/SingleInstance.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr size_t kMaxName = 64;
constexpr size_t kMaxNotice = 256;

bool FillAddress(const std::string& thePath, sockaddr_un* theAddress)
{
    std::memset(theAddress, 0, sizeof(*theAddress));
    theAddress->sun_family = AF_UNIX;
    if (thePath.size() + 1 > sizeof(theAddress->sun_path))
        return false;
    std::memcpy(theAddress->sun_path, thePath.c_str(), thePath.size() + 1);
    return true;
}

} // namespace

SingleInstance::~SingleInstance()
{
    Release();
}

std::string SingleInstance::SafeName(const std::string& theName)
{
    std::string aName;
    for (char aChar : theName) {
        if (aName.size() >= kMaxName)
            break;
        bool anOk = (aChar >= 'a' && aChar <= 'z') || (aChar >= 'A' && aChar <= 'Z') ||
                    (aChar >= '0' && aChar <= '9') || aChar == '.' || aChar == '-' || aChar == '_';
        aName += anOk ? aChar : '_';
    }
    if (aName.empty() || aName[0] == '.')
        aName.insert(aName.begin(), '_');
    return aName;
}

std::string SingleInstance::DefaultFolder()
{
    const char* aRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (aRuntime != nullptr && aRuntime[0] == '/' && IsDirectory(aRuntime))
        return aRuntime;
    // A fixed place per user: the launch folder would let two copies started from different
    // folders both run (and share one settings file).
    std::string aFolder = UserDataFolder();
    if (!aFolder.empty() && MakeDirectories(aFolder))
        return aFolder;
    return CurrentDirectory();
}

SingleInstance::Outcome SingleInstance::Acquire(const std::string& theName, const std::string& theFolder,
                                                std::string* theError)
{
    Release();
    std::string aFolder = theFolder.empty() ? DefaultFolder() : theFolder;
    std::string aBase = aFolder + "/" + SafeName(theName);
    std::string aLockPath = aBase + ".lock";
    int aFd = ::open(aLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (aFd < 0) {
        if (theError != nullptr)
            *theError = "cannot open " + aLockPath + ": " + std::strerror(errno);
        return Outcome::Failed;
    }
    if (::flock(aFd, LOCK_EX | LOCK_NB) != 0) {
        int anError = errno;
        ::close(aFd);
        mSocketPath = aBase + ".sock"; // where a notice goes
        if (anError == EWOULDBLOCK)
            return Outcome::AlreadyRunning;
        if (theError != nullptr)
            *theError = "cannot lock " + aLockPath + ": " + std::strerror(anError);
        return Outcome::Failed;
    }
    mLockFd = aFd;
    mLockPath = aLockPath;
    mSocketPath = aBase + ".sock";

    // A socket file left by a copy that died is ours to replace: we hold the lock now.
    sockaddr_un anAddress;
    if (!FillAddress(mSocketPath, &anAddress)) {
        if (theError != nullptr)
            *theError = "socket path too long: " + mSocketPath;
        return Outcome::First; // we run alone all the same; only the notice cannot arrive
    }
    ::unlink(mSocketPath.c_str());
    mSocketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mSocketFd >= 0 && ::bind(mSocketFd, reinterpret_cast<sockaddr*>(&anAddress), sizeof(anAddress)) != 0) {
        if (theError != nullptr)
            *theError = "cannot listen on " + mSocketPath + ": " + std::strerror(errno);
        ::close(mSocketFd);
        mSocketFd = -1;
    }
    return Outcome::First;
}

bool SingleInstance::Notify(const std::string& theNotice)
{
    if (mSocketPath.empty() || theNotice.size() > kMaxNotice)
        return false;
    sockaddr_un anAddress;
    if (!FillAddress(mSocketPath, &anAddress))
        return false;
    int aFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (aFd < 0)
        return false;
    ssize_t aSent = ::sendto(aFd, theNotice.data(), theNotice.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&anAddress), sizeof(anAddress));
    ::close(aFd);
    return aSent == static_cast<ssize_t>(theNotice.size());
}

bool SingleInstance::PollNotice(const std::string& theExpected)
{
    if (mSocketFd < 0)
        return false;
    char aBuffer[kMaxNotice + 1];
    for (;;) {
        ssize_t aRead = ::recv(mSocketFd, aBuffer, sizeof(aBuffer), MSG_DONTWAIT);
        if (aRead < 0)
            return false;
        if (static_cast<size_t>(aRead) == theExpected.size() &&
            std::memcmp(aBuffer, theExpected.data(), theExpected.size()) == 0)
            return true;
    }
}

void SingleInstance::Release()
{
    if (mSocketFd >= 0) {
        ::close(mSocketFd);
        mSocketFd = -1;
        ::unlink(mSocketPath.c_str());
    }
    if (mLockFd >= 0) {
        // The lock file stays: removing it would let a third copy lock a new file while a second
        // still holds the old one open.
        ::close(mLockFd);
        mLockFd = -1;
    }
    mLockPath.clear();
    mSocketPath.clear();
}

} // namespace Platform
