// Single instance through flock and a Unix datagram socket.
#include "platform/SingleInstance.h"

#include "platform/Files.h"
#include "platform/HelperChildren.h"
#include "platform/Saves.h"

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

std::vector<std::string> SingleInstance::DefaultFolders()
{
    return SaveLockFolders();
}

namespace {

// The socket a running copy wrote into its lock file; empty when it names none (yet).
std::string SocketNamedIn(const std::string& theLockPath)
{
    int aFd = ::open(theLockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (aFd < 0)
        return std::string();
    char aText[sizeof(sockaddr_un::sun_path) + 1];
    ssize_t aRead = ::read(aFd, aText, sizeof(aText));
    ::close(aFd);
    if (aRead <= 1 || static_cast<size_t>(aRead) >= sizeof(aText) || aText[0] != '/')
        return std::string();
    std::string aPath(aText, static_cast<size_t>(aRead));
    if (aPath.back() != '\n' || aPath.find('\0') != std::string::npos)
        return std::string();
    aPath.pop_back();
    return aPath;
}

} // namespace

SingleInstance::Outcome SingleInstance::Acquire(const std::string& theName, const std::string& theFolder,
                                                std::string* theError)
{
    return Acquire(theName, theFolder.empty() ? std::vector<std::string>() : std::vector<std::string>{theFolder},
                   theError);
}

SingleInstance::Outcome SingleInstance::Acquire(const std::string& theName, const std::vector<std::string>& theFolders,
                                                std::string* theError)
{
    Release();
    std::vector<std::string> aFolders = theFolders.empty() ? DefaultFolders() : theFolders;
    const std::string aSocketPath = aFolders[0] + "/" + SafeName(theName) + ".sock";
    std::string aFailure;
    for (const std::string& aFolder : aFolders) {
        std::string aLockPath = aFolder + "/" + SafeName(theName) + ".lock";
        int aFd = ::open(aLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (aFd < 0) {
            aFailure = "cannot open " + aLockPath + ": " + std::strerror(errno);
            continue;
        }
        if (::flock(aFd, LOCK_EX | LOCK_NB) != 0) {
            int anError = errno;
            ::close(aFd);
            if (anError == EWOULDBLOCK) {
                // Another copy runs on this folder: the notice goes where its lock file says (its
                // runtime folder may not be ours), else beside the lock.
                std::string aNamed = SocketNamedIn(aLockPath);
                Release();
                mSocketPath = !aNamed.empty() ? aNamed : aFolder + "/" + SafeName(theName) + ".sock";
                return Outcome::AlreadyRunning;
            }
            aFailure = "cannot lock " + aLockPath + ": " + std::strerror(anError);
            continue;
        }
        // A child a library forks to show a box must not keep the program's lock after it.
        CloseInHelperChildren(aFd);
        mLockFds.push_back(aFd);
        mLockPaths.push_back(aLockPath);
    }
    if (mLockFds.empty()) {
        if (theError != nullptr)
            *theError = aFailure;
        return Outcome::Failed;
    }
    if (!aFailure.empty() && theError != nullptr)
        *theError = aFailure; // one of the folders is not guarded; the others are
    mLockPath = mLockPaths[0];
    mSocketPath = aSocketPath;
    // Each lock file names the socket, for a second copy that shares only some of our folders.
    const std::string aLine = mSocketPath + "\n";
    for (int aFd : mLockFds) {
        if (::ftruncate(aFd, 0) != 0 || ::pwrite(aFd, aLine.data(), aLine.size(), 0) < 0)
            continue; // only the notice is at stake
    }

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
    CloseInHelperChildren(mSocketFd);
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
        StopClosingInHelperChildren(mSocketFd);
        ::close(mSocketFd);
        mSocketFd = -1;
        ::unlink(mSocketPath.c_str());
    }
    // The lock files stay: removing one would let a third copy lock a new file while a second
    // still holds the old one open.
    for (int aFd : mLockFds) {
        StopClosingInHelperChildren(aFd);
        ::close(aFd);
    }
    mLockFds.clear();
    mLockPaths.clear();
    mLockPath.clear();
    mSocketPath.clear();
}

} // namespace Platform
