// One running copy of the program: a lock file says who runs, a local socket carries the notice
// of a second start to the first.
#pragma once

#include <string>
#include <vector>

namespace Platform {

// The running copy holds an exclusive lock on "<folder>/<name>.lock" in each of its folders and
// listens on the datagram socket "<name>.sock" in the first; each lock file names that socket. A
// second copy fails to take one of the locks and sends its notice to the socket the lock file
// names. The default folders are the ones whose saves a run writes (SaveLockFolders): the per-user
// data folder, where the player's saves are (UserDataFolder, made when missing), so that copies
// that share the saves never run together whatever their runtime folders, a data folder named by
// TESSELON_DATA_DIR, and $XDG_RUNTIME_DIR when set and usable, which the socket then lives in;
// without any, the working folder. Locks go with the process, so a crashed copy
// never blocks the next start.
class SingleInstance {
public:
    enum class Outcome { First, AlreadyRunning, Failed };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // theName is made file-safe (characters other than letters, digits, '.', '-' and '_' become
    // '_'; at most 64 of them). theFolder empty: the default folders above. Failed (reason in
    // theError) when no lock file can be made at all; the program may then run anyway.
    Outcome Acquire(const std::string& theName, const std::string& theFolder = "", std::string* theError = nullptr);
    // The same over a list of folders (the socket in the first); an empty list is the defaults.
    Outcome Acquire(const std::string& theName, const std::vector<std::string>& theFolders,
                    std::string* theError = nullptr);

    // A second copy: sends theNotice to the first. False when it could not be delivered.
    bool Notify(const std::string& theNotice);

    // The first copy: true (once per notice) when a datagram equal to theExpected arrived. Never
    // waits; other datagrams are read and dropped.
    bool PollNotice(const std::string& theExpected);

    void Release();
    bool IsHeld() const { return !mLockFds.empty(); }
    // The first lock file held; LockPaths all of them.
    const std::string& LockPath() const { return mLockPath; }
    const std::vector<std::string>& LockPaths() const { return mLockPaths; }
    const std::string& SocketPath() const { return mSocketPath; }

    // The folders used when none is given, the socket's first.
    static std::vector<std::string> DefaultFolders();
    static std::string SafeName(const std::string& theName);

private:
    std::vector<int> mLockFds;
    int mSocketFd = -1;
    std::string mLockPath;
    std::vector<std::string> mLockPaths;
    std::string mSocketPath;
};

} // namespace Platform
