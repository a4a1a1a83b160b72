// One running copy of the program: a lock file says who runs, a local socket carries the notice
// of a second start to the first.
#pragma once

#include <string>

namespace Platform {

// The running copy holds an exclusive lock on "<folder>/<name>.lock" and listens on the datagram
// socket "<folder>/<name>.sock". A second copy fails to take the lock and sends its notice there.
// The folder is $XDG_RUNTIME_DIR when set and usable, else the per-user data folder
// (UserDataFolder, made when missing), else (no home folder at all) the working folder. Locks go
// with the process, so a crashed copy never blocks the next start.
class SingleInstance {
public:
    enum class Outcome { First, AlreadyRunning, Failed };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // theName is made file-safe (characters other than letters, digits, '.', '-' and '_' become
    // '_'; at most 64 of them). theFolder empty: the default folder above. Failed (reason in
    // theError) when the lock file cannot be made at all; the program may then run anyway.
    Outcome Acquire(const std::string& theName, const std::string& theFolder = "", std::string* theError = nullptr);

    // A second copy: sends theNotice to the first. False when it could not be delivered.
    bool Notify(const std::string& theNotice);

    // The first copy: true (once per notice) when a datagram equal to theExpected arrived. Never
    // waits; other datagrams are read and dropped.
    bool PollNotice(const std::string& theExpected);

    void Release();
    bool IsHeld() const { return mLockFd >= 0; }
    const std::string& LockPath() const { return mLockPath; }
    const std::string& SocketPath() const { return mSocketPath; }

    // The folder used when none is given.
    static std::string DefaultFolder();
    static std::string SafeName(const std::string& theName);

private:
    int mLockFd = -1;
    int mSocketFd = -1;
    std::string mLockPath;
    std::string mSocketPath;
};

} // namespace Platform
