// The file layer over POSIX: separator folding, checked atomic writes, sorted listings, safe tree removal.
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Platform {

namespace {

void SetError(std::string* theError, const std::string& theText)
{
    if (theError != nullptr)
        *theError = theText;
}

std::string Reason(const std::string& theWhat, const std::string& thePath, int theErrno)
{
    return theWhat + " '" + thePath + "': " + std::strerror(theErrno);
}

// The folder part of a native path ("." when there is none) and the last component.
void SplitPath(const std::string& theNative, std::string* theFolder, std::string* theName)
{
    std::string aPath = theNative;
    while (aPath.size() > 1 && aPath.back() == '/')
        aPath.pop_back();
    size_t aSlash = aPath.rfind('/');
    if (aSlash == std::string::npos) {
        *theFolder = ".";
        *theName = aPath;
    } else if (aSlash == 0) {
        *theFolder = "/";
        *theName = aPath.substr(1);
    } else {
        *theFolder = aPath.substr(0, aSlash);
        *theName = aPath.substr(aSlash + 1);
    }
}

bool WriteAll(int theFd, const uint8_t* theData, size_t theSize)
{
    while (theSize > 0) {
        ssize_t aWritten = ::write(theFd, theData, theSize);
        if (aWritten < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (aWritten == 0) {
            errno = EIO;
            return false;
        }
        theData += aWritten;
        theSize -= static_cast<size_t>(aWritten);
    }
    return true;
}

bool ListFolder(const std::string& theNative, std::vector<DirEntry>* theEntries);

// Hands theVisit each name in the folder open on theFd (taken over and closed), without "." and
// "..", with the folder's descriptor for calls relative to it. The names are all read first, so
// theVisit may remove them. False when theFd is no readable folder.
bool VisitFolder(int theFd, const std::function<void(int theDirFd, const std::string& theName)>& theVisit)
{
    DIR* aDir = ::fdopendir(theFd);
    if (aDir == nullptr) {
        ::close(theFd);
        return false;
    }
    std::vector<std::string> aNames;
    while (dirent* anEntry = ::readdir(aDir)) {
        if (std::strcmp(anEntry->d_name, ".") != 0 && std::strcmp(anEntry->d_name, "..") != 0)
            aNames.emplace_back(anEntry->d_name);
    }
    for (const std::string& aName : aNames)
        theVisit(::dirfd(aDir), aName);
    ::closedir(aDir);
    return true;
}

// Removes theName inside the open folder theDirFd. Works on descriptors so that a folder swapped
// for a link half-way through is never followed: every folder is opened with O_NOFOLLOW.
bool RemoveEntryAt(int theDirFd, const char* theName)
{
    struct stat aStat;
    if (::fstatat(theDirFd, theName, &aStat, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(aStat.st_mode))
        return ::unlinkat(theDirFd, theName, 0) == 0;

    int aFd = ::openat(theDirFd, theName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (aFd < 0)
        return false;
    bool anOk = true;
    auto aRemove = [&anOk](int theFolder, const std::string& theEntry) {
        if (!RemoveEntryAt(theFolder, theEntry.c_str()))
            anOk = false; // keep going: remove as much as can be removed
    };
    if (!VisitFolder(aFd, aRemove))
        return false;
    if (::unlinkat(theDirFd, theName, AT_REMOVEDIR) != 0)
        anOk = false;
    return anOk;
}

} // namespace

std::string NativePath(const std::string& thePath)
{
    std::string aResult;
    aResult.reserve(thePath.size());
    for (char aChar : thePath) {
        if (aChar == '\\')
            aChar = '/';
        if (aChar == '/' && !aResult.empty() && aResult.back() == '/')
            continue;
        aResult.push_back(aChar);
    }
    return aResult;
}

namespace {

// What stands at a path that is not a plain file, as the player is told: one word for reads and
// writes alike.
const char* KindOf(mode_t theMode)
{
    if (S_ISDIR(theMode))
        return "a folder";
    if (S_ISFIFO(theMode))
        return "a FIFO";
    if (S_ISSOCK(theMode))
        return "a socket";
    if (S_ISCHR(theMode) || S_ISBLK(theMode))
        return "a device";
    return "not a plain file";
}

} // namespace

int OpenPlainFileForReading(const std::string& theNative, struct stat* theStat, std::string* theError)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; a device may
    // block as well. Opened so, the descriptor is checked and only a plain file is read.
    int aFd = ::open(theNative.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (aFd < 0) {
        SetError(theError, Reason("cannot open", theNative, errno));
        return -1;
    }
    if (::fstat(aFd, theStat) != 0) {
        int anErrno = errno;
        ::close(aFd);
        SetError(theError, Reason("cannot read", theNative, anErrno));
        errno = anErrno;
        return -1;
    }
    if (!S_ISREG(theStat->st_mode)) {
        ::close(aFd);
        SetError(theError, "cannot read '" + theNative + "': " + KindOf(theStat->st_mode));
        errno = S_ISDIR(theStat->st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    int aFlags = ::fcntl(aFd, F_GETFL);
    if (aFlags >= 0)
        ::fcntl(aFd, F_SETFL, aFlags & ~O_NONBLOCK);
    return aFd;
}

FILE* OpenFile(const std::string& thePath, const char* theMode)
{
    if (theMode == nullptr)
        return nullptr;
    std::string aNative = NativePath(thePath);
    bool aWrites = std::strpbrk(theMode, "wa+") != nullptr;
    aNative = OverlaidPath(aNative, aWrites);
    if (aNative.empty())
        return nullptr;
    // A folder opens for reading on Linux and then fails on the first read; refuse it up front.
    if (IsDirectory(aNative))
        return nullptr;
    if (aWrites)
        return std::fopen(aNative.c_str(), theMode);
    // Reading: a plain file or nothing, never a wait on a FIFO.
    struct stat aStat;
    int aFd = OpenPlainFileForReading(aNative, &aStat, nullptr);
    if (aFd < 0)
        return nullptr;
    FILE* aFile = ::fdopen(aFd, theMode);
    if (aFile == nullptr)
        ::close(aFd);
    return aFile;
}

bool IsPlainFileOrMissing(const std::string& thePath)
{
    std::string aNative = OverlaidPath(NativePath(thePath), false);
    struct stat aStat;
    if (::stat(aNative.c_str(), &aStat) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(aStat.st_mode);
}

bool ReadWholeFile(const std::string& thePath, std::vector<uint8_t>* theData, std::string* theError, size_t theMaxSize)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, false);
    struct stat aStat;
    int aFd = OpenPlainFileForReading(aNative, &aStat, theError);
    if (aFd < 0)
        return false;
    auto aTooLarge = [&]() {
        ::close(aFd);
        SetError(theError, "cannot read '" + aNative + "': larger than " + std::to_string(theMaxSize) + " bytes");
        errno = EFBIG;
        return false;
    };
    if (static_cast<uint64_t>(aStat.st_size) > theMaxSize)
        return aTooLarge();
    // Read straight into the buffer; the size from fstat is a hint, since a file may still grow.
    std::vector<uint8_t> aData(static_cast<size_t>(aStat.st_size) + 1);
    size_t aUsed = 0;
    for (;;) {
        if (aUsed > theMaxSize)
            return aTooLarge();
        if (aUsed == aData.size())
            aData.resize(aData.size() * 2);
        ssize_t aRead = ::read(aFd, aData.data() + aUsed, aData.size() - aUsed);
        if (aRead < 0) {
            if (errno == EINTR)
                continue;
            int anErrno = errno;
            ::close(aFd);
            SetError(theError, Reason("cannot read", aNative, anErrno));
            return false;
        }
        if (aRead == 0)
            break;
        aUsed += static_cast<size_t>(aRead);
    }
    aData.resize(aUsed);
    ::close(aFd);
    if (theData != nullptr)
        *theData = std::move(aData);
    return true;
}

bool ReadWholeFile(const std::string& thePath, std::string* theText, std::string* theError, size_t theMaxSize)
{
    std::vector<uint8_t> aData;
    if (!ReadWholeFile(thePath, &aData, theError, theMaxSize))
        return false;
    theText->assign(aData.begin(), aData.end());
    return true;
}

namespace {

std::mutex gFileHookMutex;
FolderSyncObserver gFolderSyncObserver;

// Flushes a folder's entries to disk, so that a file renamed or a folder made in it survives a
// power cut. Failures change neither content, so they are not reported.
void SyncFolder(const std::string& theFolder)
{
    int aDirFd = ::open(theFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aDirFd >= 0) {
        ::fsync(aDirFd);
        ::close(aDirFd);
    }
    std::lock_guard<std::mutex> aLock(gFileHookMutex);
    if (gFolderSyncObserver)
        gFolderSyncObserver(theFolder);
}

// Where a write of theNative really goes, and whether it may: a regular file or nothing at all.
// A link is followed to its final target (which may be missing), so that the link stays a link.
// A file with no write permission at all, or none for this user, was made read-only on purpose
// and is left alone, also when we run as root.
bool ResolveTarget(const std::string& theNative, std::string* theTarget, struct stat* theOld, bool* theExists,
                   std::string* theError)
{
    std::string aPath = theNative;
    for (int aHops = 0; aHops < 40; ++aHops) {
        struct stat aStat;
        if (::lstat(aPath.c_str(), &aStat) != 0) {
            if (errno != ENOENT) {
                SetError(theError, Reason("cannot write", theNative, errno));
                return false;
            }
            *theTarget = aPath;
            *theExists = false;
            return true;
        }
        if (S_ISLNK(aStat.st_mode)) {
            std::vector<char> aLink(static_cast<size_t>(aStat.st_size > 0 ? aStat.st_size : PATH_MAX) + 1);
            ssize_t aLength = ::readlink(aPath.c_str(), aLink.data(), aLink.size());
            if (aLength < 0 || static_cast<size_t>(aLength) >= aLink.size()) {
                SetError(theError, Reason("cannot follow the link", aPath, aLength < 0 ? errno : ENAMETOOLONG));
                return false;
            }
            std::string aNext(aLink.data(), static_cast<size_t>(aLength));
            if (aNext.empty()) {
                SetError(theError, Reason("cannot follow the link", aPath, ENOENT));
                return false;
            }
            if (aNext[0] != '/') {
                std::string aFolder, aName;
                SplitPath(aPath, &aFolder, &aName);
                aNext = (aFolder == "/" ? std::string("/") : aFolder + "/") + aNext;
            }
            aPath = aNext;
            continue;
        }
        if (!S_ISREG(aStat.st_mode)) {
            SetError(theError, "cannot write '" + theNative +
                                   "': " + (aPath == theNative ? "it is " : "its link leads to ") +
                                   KindOf(aStat.st_mode) + ", not a plain file");
            return false;
        }
        if ((aStat.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, aPath.c_str(), W_OK, AT_EACCESS) != 0) {
            SetError(theError, "cannot write '" + theNative + "': the file is read-only");
            return false;
        }
        *theTarget = aPath;
        *theOld = aStat;
        *theExists = true;
        return true;
    }
    SetError(theError, Reason("cannot follow the link", theNative, ELOOP));
    return false;
}

// Whether theTarget, a regular file found with theStat, already holds exactly theSize bytes of
// theData. A save of the same bytes then changes nothing on disk and is left out: no temporary
// file, no flush, no rename. Any doubt (a read error, a file that changed meanwhile) answers no.
bool HoldsBytes(const std::string& theTarget, const struct stat& theStat, const void* theData, size_t theSize)
{
    if (static_cast<uint64_t>(theStat.st_size) != theSize)
        return false;
    struct stat aStat;
    int aFd = OpenPlainFileForReading(theTarget, &aStat, nullptr);
    if (aFd < 0)
        return false;
    bool aSame = aStat.st_ino == theStat.st_ino && aStat.st_dev == theStat.st_dev && aStat.st_size == theStat.st_size;
    const auto* aWanted = static_cast<const uint8_t*>(theData);
    uint8_t aChunk[16384];
    size_t aDone = 0;
    while (aSame) {
        ssize_t aRead = ::read(aFd, aChunk, sizeof(aChunk));
        if (aRead < 0 && errno == EINTR)
            continue;
        if (aRead <= 0) {
            aSame = aRead == 0 && aDone == theSize;
            break;
        }
        size_t aCount = static_cast<size_t>(aRead);
        aSame = aCount <= theSize - aDone && std::memcmp(aChunk, aWanted + aDone, aCount) == 0;
        aDone += aCount;
    }
    ::close(aFd);
    return aSame;
}

// Our temporary names: "." + name + ".tmp-" + six letters or digits.
constexpr size_t kTempSuffixLength = 6;
const char kTempMarker[] = ".tmp-";
const char kTempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsOurTemporaryName(const std::string& theName)
{
    const size_t aMarker = sizeof(kTempMarker) - 1;
    if (theName.size() < 1 + 1 + aMarker + kTempSuffixLength || theName[0] != '.')
        return false;
    size_t aSuffix = theName.size() - kTempSuffixLength;
    if (theName.compare(aSuffix - aMarker, aMarker, kTempMarker) != 0)
        return false;
    for (size_t i = aSuffix; i < theName.size(); ++i) {
        if (std::strchr(kTempLetters, theName[i]) == nullptr || theName[i] == '\0')
            return false;
    }
    return true;
}

// A writer that was killed between creating its temporary file and renaming it leaves the file
// behind. The next write into that folder removes such files of ours, unless a live
// writer holds one: each writer keeps a lock on its temporary file while it works (the kernel
// drops it when the process dies), and a file is left alone for its first minute, so that one
// just made but not yet locked is never taken.
constexpr int64_t kStaleTemporarySeconds = 60;

void SweepStaleTemporaries(const std::string& theFolder)
{
    int aDirFd = ::open(theFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aDirFd < 0)
        return;
    DIR* aDir = ::fdopendir(aDirFd);
    if (aDir == nullptr) {
        ::close(aDirFd);
        return;
    }
    std::vector<std::string> aNames;
    while (dirent* anEntry = ::readdir(aDir)) {
        if (IsOurTemporaryName(anEntry->d_name))
            aNames.emplace_back(anEntry->d_name);
    }
    const int64_t aNow = static_cast<int64_t>(::time(nullptr));
    for (const std::string& aName : aNames) {
        struct stat aStat;
        if (::fstatat(::dirfd(aDir), aName.c_str(), &aStat, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(aStat.st_mode) ||
            aNow - static_cast<int64_t>(aStat.st_mtime) <= kStaleTemporarySeconds)
            continue;
        int aFd = ::openat(::dirfd(aDir), aName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (aFd < 0)
            continue;
        if (::flock(aFd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(aDir), aName.c_str(), 0);
        ::close(aFd);
    }
    ::closedir(aDir);
}

// Creates a new temporary file beside theTarget. The kernel applies the umask to mode 0666, as
// for any new file; the process's umask is never touched (another thread may be creating files).
int CreateTemporary(const std::string& theFolder, const std::string& theName, std::string* theTemp)
{
    static std::atomic<uint64_t> sCounter{0};
    std::string aBase = (theFolder == "/" ? std::string("/") : theFolder + "/") + "." + theName + kTempMarker;
    for (int aTry = 0; aTry < 100; ++aTry) {
        uint64_t aMix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (static_cast<uint64_t>(::getpid()) << 32) ^ (sCounter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        aMix ^= aMix >> 29;
        aMix *= 0xBF58476D1CE4E5B9ull;
        aMix ^= aMix >> 32;
        std::string aTemp = aBase;
        for (size_t i = 0; i < kTempSuffixLength; ++i) {
            aTemp += kTempLetters[aMix % (sizeof(kTempLetters) - 1)];
            aMix /= sizeof(kTempLetters) - 1;
        }
        int aFd = ::open(aTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (aFd >= 0) {
            ::flock(aFd, LOCK_EX | LOCK_NB); // held until the file is closed: see the sweep
            *theTemp = aTemp;
            return aFd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

void SetFolderSyncObserver(FolderSyncObserver theObserver)
{
    std::lock_guard<std::mutex> aLock(gFileHookMutex);
    gFolderSyncObserver = std::move(theObserver);
}

AtomicFile::~AtomicFile()
{
    Abort();
}

bool AtomicFile::Open(const std::string& thePath, std::string* theError)
{
    Abort();
    std::string aNative = OverlaidPath(NativePath(thePath), true);
    std::string aFolder, aName;
    SplitPath(aNative, &aFolder, &aName);
    if (aNative.empty() || aName.empty() || aName == "." || aName == ".." || aNative.back() == '/') {
        SetError(theError, "cannot write '" + aNative + "': not a file name");
        return false;
    }
    std::string aTarget;
    struct stat anOld { };
    bool anExists = false;
    if (!ResolveTarget(aNative, &aTarget, &anOld, &anExists, theError))
        return false;
    // The temporary file sits beside the real target so that the rename stays on one file system.
    SplitPath(aTarget, &aFolder, &aName);
    SweepStaleTemporaries(aFolder);
    int aFd = CreateTemporary(aFolder, aName, &mTemp);
    if (aFd < 0) {
        SetError(theError, Reason("cannot create a temporary file for", aNative, errno));
        return false;
    }
    // A replaced file keeps its permissions and, where we may, its owner.
    if (anExists) {
        if (::fchmod(aFd, anOld.st_mode & 07777) != 0) {
            int anErrno = errno;
            ::close(aFd);
            ::unlink(mTemp.c_str());
            mTemp.clear();
            SetError(theError, Reason("cannot set permissions for", aNative, anErrno));
            return false;
        }
        struct stat aNew;
        if (::fstat(aFd, &aNew) == 0 && (aNew.st_uid != anOld.st_uid || aNew.st_gid != anOld.st_gid) &&
            ::fchown(aFd, anOld.st_uid, anOld.st_gid) == 0)
            ::fchmod(aFd, anOld.st_mode & 07777); // a change of owner drops set-id bits
    }
    mFd = aFd;
    mName = aNative;
    mTarget = aTarget;
    mFolder = aFolder;
    return true;
}

bool AtomicFile::Write(const void* theData, size_t theSize, std::string* theError)
{
    if (mFd < 0 || mStream != nullptr) {
        SetError(theError, "cannot write '" + mName + "': not open for writing");
        return false;
    }
    if (theData == nullptr && theSize > 0) {
        SetError(theError, "cannot write '" + mName + "': no data");
        return false;
    }
    if (!WriteAll(mFd, static_cast<const uint8_t*>(theData), theSize)) {
        SetError(theError, Reason("cannot write", mName, errno));
        return false;
    }
    return true;
}

FILE* AtomicFile::Stream()
{
    if (mStream == nullptr && mFd >= 0)
        mStream = ::fdopen(mFd, "wb");
    return mStream;
}

bool AtomicFile::Commit(std::string* theError)
{
    if (mFd < 0) {
        SetError(theError, "cannot write '" + mName + "': not open for writing");
        return false;
    }
    auto aFail = [&](const std::string& theWhat, int theErrno) {
        Abort();
        SetError(theError, Reason(theWhat, mName, theErrno));
        return false;
    };
    if (mStream != nullptr && std::fflush(mStream) != 0)
        return aFail("cannot write", errno);
    if (::fsync(mFd) != 0)
        return aFail("cannot flush", errno);
    int aCloseResult = mStream != nullptr ? std::fclose(mStream) : ::close(mFd);
    int aCloseErrno = errno;
    mStream = nullptr;
    mFd = -1;
    if (aCloseResult != 0)
        return aFail("cannot close", aCloseErrno);
    if (::rename(mTemp.c_str(), mTarget.c_str()) != 0)
        return aFail("cannot replace", errno);
    mTemp.clear();
    // Make the rename itself durable; a failure here no longer endangers either content.
    SyncFolder(mFolder);
    return true;
}

void AtomicFile::Abort()
{
    if (mStream != nullptr)
        std::fclose(mStream);
    else if (mFd >= 0)
        ::close(mFd);
    mStream = nullptr;
    mFd = -1;
    if (!mTemp.empty())
        ::unlink(mTemp.c_str());
    mTemp.clear();
}

bool WriteFileAtomic(const std::string& thePath, const void* theData, size_t theSize, std::string* theError)
{
    if (theData == nullptr && theSize > 0) {
        SetError(theError, "cannot write '" + NativePath(thePath) + "': no data");
        return false;
    }
    // Where the write would go; a path it may not take is left to Open to report.
    std::string aNative = OverlaidPath(NativePath(thePath), true);
    std::string aTarget;
    struct stat anOld { };
    bool anExists = false;
    if (!aNative.empty() && aNative.back() != '/' && ResolveTarget(aNative, &aTarget, &anOld, &anExists, nullptr) &&
        anExists && HoldsBytes(aTarget, anOld, theData, theSize))
        return true;
    AtomicFile aFile;
    return aFile.Open(thePath, theError) && aFile.Write(theData, theSize, theError) && aFile.Commit(theError);
}

bool WriteFileAtomic(const std::string& thePath, const std::string& theData, std::string* theError)
{
    return WriteFileAtomic(thePath, theData.data(), theData.size(), theError);
}

bool FileExists(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, false);
    struct stat aStat;
    return !aNative.empty() && ::stat(aNative.c_str(), &aStat) == 0;
}

bool IsDirectory(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, false);
    struct stat aStat;
    return !aNative.empty() && ::stat(aNative.c_str(), &aStat) == 0 && S_ISDIR(aStat.st_mode);
}

bool ListDirectory(const std::string& thePath, std::vector<DirEntry>* theEntries)
{
    std::string aNative = NativePath(thePath);
    if (aNative.empty())
        aNative = ".";
    std::string anOver = OverlaidPath(aNative, false);
    if (anOver == aNative || IsOverlaidOnly(aNative))
        return ListFolder(anOver, theEntries);
    // Both folders, one entry per name; the overlay's wins.
    std::vector<DirEntry> aBelow, anAbove;
    bool aBelowOk = ListFolder(aNative, &aBelow);
    if (!ListFolder(anOver, &anAbove) && !aBelowOk)
        return false;
    // Of the overlay, only what reads would take from it.
    const std::string aPrefix = aNative == "." || aNative == "./" ? std::string() : aNative + "/";
    anAbove.erase(
        std::remove_if(anAbove.begin(), anAbove.end(),
                       [&](const DirEntry& theEntry) { return !OverlayServesReads(aPrefix + theEntry.mName); }),
        anAbove.end());
    for (DirEntry& anEntry : aBelow) {
        auto aSame = [&](const DirEntry& theOther) { return theOther.mName == anEntry.mName; };
        if (std::find_if(anAbove.begin(), anAbove.end(), aSame) == anAbove.end())
            anAbove.push_back(std::move(anEntry));
    }
    std::sort(anAbove.begin(), anAbove.end(), [](const DirEntry& a, const DirEntry& b) { return a.mName < b.mName; });
    if (theEntries != nullptr)
        *theEntries = std::move(anAbove);
    return true;
}

namespace {

bool ListFolder(const std::string& theNative, std::vector<DirEntry>* theEntries)
{
    std::string aNative = theNative;
    if (aNative.empty())
        aNative = ".";
    int aFd = ::open(aNative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aFd < 0)
        return false;
    std::vector<DirEntry> anEntries;
    auto aList = [&anEntries](int theFolder, const std::string& theName) {
        DirEntry anItem;
        anItem.mName = theName;
        struct stat aStat;
        if (::fstatat(theFolder, theName.c_str(), &aStat, AT_SYMLINK_NOFOLLOW) == 0) {
            anItem.mIsLink = S_ISLNK(aStat.st_mode);
            anItem.mIsDirectory = S_ISDIR(aStat.st_mode);
        }
        anEntries.push_back(std::move(anItem));
    };
    if (!VisitFolder(aFd, aList))
        return false;
    std::sort(anEntries.begin(), anEntries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.mName < b.mName; });
    if (theEntries != nullptr)
        *theEntries = std::move(anEntries);
    return true;
}

// mkdir, and when the folder is new, its parent's entries synced so that it survives a power cut
// with whatever is then written into it.
bool MakeOneFolder(const std::string& theNative)
{
    struct stat aStat;
    if (::mkdir(theNative.c_str(), 0777) != 0)
        return errno == EEXIST && ::stat(theNative.c_str(), &aStat) == 0 && S_ISDIR(aStat.st_mode);
    std::string aFolder, aName;
    SplitPath(theNative, &aFolder, &aName);
    SyncFolder(aFolder);
    return true;
}

} // namespace

bool MakeDirectory(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, true);
    return !aNative.empty() && MakeOneFolder(aNative);
}

bool MakeDirectories(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, true);
    if (aNative.empty())
        return false;
    // Mostly the folder is there already (every save asks for its own): one look instead of a
    // try at each level.
    struct stat aStat;
    if (::stat(aNative.c_str(), &aStat) == 0 && S_ISDIR(aStat.st_mode))
        return true;
    for (size_t aPos = aNative.find('/', 1); aPos != std::string::npos; aPos = aNative.find('/', aPos + 1)) {
        if (!MakeOneFolder(aNative.substr(0, aPos)))
            return false;
    }
    return MakeOneFolder(aNative);
}

bool MakeParentDirectories(const std::string& theFilePath)
{
    std::string aNative = NativePath(theFilePath);
    size_t aSlash = aNative.rfind('/');
    if (aSlash == std::string::npos || aSlash == 0)
        return true; // the working folder or the root: already there
    return MakeDirectories(aNative.substr(0, aSlash));
}

bool RemoveFile(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, true);
    struct stat aStat;
    if (aNative.empty() || ::lstat(aNative.c_str(), &aStat) != 0 || S_ISDIR(aStat.st_mode))
        return false;
    return ::unlink(aNative.c_str()) == 0;
}

bool RemoveDirectory(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, true);
    return !aNative.empty() && ::rmdir(aNative.c_str()) == 0;
}

bool RenameFile(const std::string& theFrom, const std::string& theTo)
{
    std::string aFrom = NativePath(theFrom);
    aFrom = OverlaidPath(aFrom, true);
    std::string aTo = NativePath(theTo);
    aTo = OverlaidPath(aTo, true);
    return !aFrom.empty() && !aTo.empty() && std::rename(aFrom.c_str(), aTo.c_str()) == 0;
}

bool RenameFileNoReplace(const std::string& theFrom, const std::string& theTo)
{
    std::string aFrom = OverlaidPath(NativePath(theFrom), false);
    std::string aTo = OverlaidPath(NativePath(theTo), true);
    if (aFrom.empty() || aTo.empty())
        return false;
    if (::renameat2(AT_FDCWD, aFrom.c_str(), AT_FDCWD, aTo.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link cannot replace either.
    if (::link(aFrom.c_str(), aTo.c_str()) != 0)
        return false;
    ::unlink(aFrom.c_str());
    return true;
}

bool KeepFileAside(const std::string& thePath, std::string* theKeptPath)
{
    for (int aNumber = 1; aNumber <= 1000; ++aNumber) {
        std::string aKept = thePath + ".damaged" + (aNumber > 1 ? "." + std::to_string(aNumber) : std::string());
        // Any name that is taken is passed over: one seen through the overlay, and a link, also
        // one that leads nowhere (the rename that never replaces tells).
        if (FileExists(aKept))
            continue;
        if (!RenameFileNoReplace(thePath, aKept)) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (theKeptPath != nullptr)
            *theKeptPath = aKept;
        return true;
    }
    return false;
}

bool RemoveTree(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    if (aNative.empty())
        return false;
    std::string aFolder, aName;
    SplitPath(aNative, &aFolder, &aName);
    if (aName.empty() || aName == "." || aName == "..")
        return false;

    // The folder holding the tree, with every link and ".." resolved, must be the working folder
    // or lie below it; the tree's own name is then one plain entry of that folder.
    std::string aCwd = CurrentDirectory();
    char aResolved[PATH_MAX];
    if (aCwd.empty() || ::realpath(aFolder.c_str(), aResolved) == nullptr)
        return false;
    std::string aParent = aResolved;
    if (aParent != aCwd && (aParent.size() <= aCwd.size() || aParent.compare(0, aCwd.size(), aCwd) != 0 ||
                            (aCwd != "/" && aParent[aCwd.size()] != '/')))
        return false;

    int aDirFd = ::open(aParent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aDirFd < 0)
        return false;
    struct stat aStat;
    bool anOk = false;
    // Only a real folder is a tree; a link standing in its place is refused, not removed.
    if (::fstatat(aDirFd, aName.c_str(), &aStat, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(aStat.st_mode))
        anOk = RemoveEntryAt(aDirFd, aName.c_str());
    ::close(aDirFd);
    return anOk;
}

std::string CurrentDirectory()
{
    std::vector<char> aBuffer(PATH_MAX);
    for (;;) {
        if (::getcwd(aBuffer.data(), aBuffer.size()) != nullptr)
            return aBuffer.data();
        if (errno != ERANGE)
            return std::string();
        aBuffer.resize(aBuffer.size() * 2);
    }
}

std::string ProgramPath()
{
    char aPath[4096];
    const ssize_t aLength = ::readlink("/proc/self/exe", aPath, sizeof(aPath) - 1);
    return aLength > 0 ? std::string(aPath, static_cast<size_t>(aLength)) : std::string();
}

std::string PathFromFolder(const std::string& theFolder, const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    if (aNative.empty() || aNative[0] == '/' || theFolder.empty())
        return aNative;
    std::string aFolder = NativePath(theFolder);
    return aFolder.back() == '/' ? aFolder + aNative : aFolder + "/" + aNative;
}

bool ChangeDirectory(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    return !aNative.empty() && ::chdir(aNative.c_str()) == 0;
}

bool GetModifiedTime(const std::string& thePath, int64_t* theSeconds)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, false);
    struct stat aStat;
    if (aNative.empty() || ::stat(aNative.c_str(), &aStat) != 0)
        return false;
    if (theSeconds != nullptr)
        *theSeconds = static_cast<int64_t>(aStat.st_mtime);
    return true;
}

std::string HomeFolder()
{
    const char* aHome = std::getenv("HOME");
    if (aHome != nullptr && aHome[0] == '/')
        return aHome;
    // Started without HOME (a service, env -i): the account still has a home folder.
    std::vector<char> aBuffer(16384);
    struct passwd anEntry { };
    struct passwd* aFound = nullptr;
    if (::getpwuid_r(::getuid(), &anEntry, aBuffer.data(), aBuffer.size(), &aFound) == 0 && aFound != nullptr &&
        aFound->pw_dir != nullptr && aFound->pw_dir[0] == '/')
        return aFound->pw_dir;
    return std::string();
}

namespace {

std::string XdgFolder(const char* theVariable, const char* theDefault)
{
    const char* aSet = std::getenv(theVariable);
    if (aSet != nullptr && aSet[0] == '/')
        return std::string(aSet) + "/tesselon";
    std::string aHome = HomeFolder();
    return aHome.empty() ? std::string() : aHome + "/" + theDefault + "/tesselon";
}

} // namespace

std::string UserDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string UserConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserCacheFolder()
{
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

bool WriteNewFile(const std::string& thePath, const void* theData, size_t theSize, std::string* theError)
{
    // Written whole under a name of its own, then linked in: a link never replaces a file.
    static std::atomic<uint32_t> sCounter{0};
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, true);
    std::string aFolder, aName;
    SplitPath(aNative, &aFolder, &aName);
    std::string aTemp = (aFolder == "/" ? std::string("/") : aFolder + "/") + "." + aName + ".new-" +
                        std::to_string(::getpid()) + "-" + std::to_string(sCounter++);
    if (!WriteFileAtomic(aTemp, theData, theSize, theError))
        return false;
    int aResult = ::link(aTemp.c_str(), aNative.c_str());
    int anErrno = errno;
    ::unlink(aTemp.c_str());
    if (aResult != 0) {
        SetError(theError, anErrno == EEXIST ? "cannot write '" + aNative + "': it exists already"
                                             : Reason("cannot write", aNative, anErrno));
        errno = anErrno;
        return false;
    }
    // The new name is on disk before anyone counts on it (a file moved here is then removed).
    SyncFolder(aFolder.empty() ? std::string(".") : aFolder);
    return true;
}

} // namespace Platform
