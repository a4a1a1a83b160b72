// The file layer over POSIX: separator folding, checked atomic writes, sorted listings, safe tree removal.
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Platform {

namespace {

void _SetError(std::string* theError, const std::string& theText)
{
    if (theError != nullptr)
        *theError = theText;
}

std::string _Reason(const std::string& theWhat, const std::string& thePath, int theErrno)
{
    return theWhat + " '" + thePath + "': " + std::strerror(theErrno);
}

// The folder part of a native path ("." when there is none) and the last component.
void _SplitPath(const std::string& theNative, std::string* theFolder, std::string* theName)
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

bool _WriteAll(int theFd, const uint8_t* theData, size_t theSize)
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

// Removes theName inside the open folder theDirFd. Works on descriptors so that a folder swapped
// for a link half-way through is never followed: every folder is opened with O_NOFOLLOW.
bool _ListFolder(const std::string& theNative, std::vector<DirEntry>* theEntries);

bool _RemoveAt(int theDirFd, const char* theName)
{
    struct stat aStat;
    if (::fstatat(theDirFd, theName, &aStat, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(aStat.st_mode))
        return ::unlinkat(theDirFd, theName, 0) == 0;

    int aFd = ::openat(theDirFd, theName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (aFd < 0)
        return false;
    DIR* aDir = ::fdopendir(aFd);
    if (aDir == nullptr) {
        ::close(aFd);
        return false;
    }
    std::vector<std::string> aNames;
    while (dirent* anEntry = ::readdir(aDir)) {
        if (std::strcmp(anEntry->d_name, ".") != 0 && std::strcmp(anEntry->d_name, "..") != 0)
            aNames.emplace_back(anEntry->d_name);
    }
    bool anOk = true;
    for (const std::string& aName : aNames) {
        if (!_RemoveAt(::dirfd(aDir), aName.c_str()))
            anOk = false;       // keep going: remove as much as can be removed
    }
    ::closedir(aDir);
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

FILE* OpenFile(const std::string& thePath, const char* theMode)
{
    if (theMode == nullptr)
        return nullptr;
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, std::strpbrk(theMode, "wa+") != nullptr);
    if (aNative.empty())
        return nullptr;
    // A folder opens for reading on Linux and then fails on the first read; refuse it up front.
    if (IsDirectory(aNative))
        return nullptr;
    return std::fopen(aNative.c_str(), theMode);
}

bool ReadWholeFile(const std::string& thePath, std::vector<uint8_t>* theData, std::string* theError)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, false);
    int aFd = ::open(aNative.c_str(), O_RDONLY | O_CLOEXEC);
    if (aFd < 0) {
        _SetError(theError, _Reason("cannot open", aNative, errno));
        return false;
    }
    struct stat aStat;
    if (::fstat(aFd, &aStat) != 0) {
        int anErrno = errno;
        ::close(aFd);
        _SetError(theError, _Reason("cannot read", aNative, anErrno));
        return false;
    }
    if (!S_ISREG(aStat.st_mode)) {
        ::close(aFd);
        _SetError(theError, "cannot read '" + aNative + "': not a plain file");
        return false;
    }
    // Read straight into the buffer; the size from fstat is a hint, since a file may still grow.
    std::vector<uint8_t> aData(static_cast<size_t>(aStat.st_size) + 1);
    size_t aUsed = 0;
    for (;;) {
        if (aUsed == aData.size())
            aData.resize(aData.size() * 2);
        ssize_t aRead = ::read(aFd, aData.data() + aUsed, aData.size() - aUsed);
        if (aRead < 0) {
            if (errno == EINTR)
                continue;
            int anErrno = errno;
            ::close(aFd);
            _SetError(theError, _Reason("cannot read", aNative, anErrno));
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

bool WriteFileAtomic(const std::string& thePath, const void* theData, size_t theSize, std::string* theError)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, true);
    std::string aFolder, aName;
    _SplitPath(aNative, &aFolder, &aName);
    if (aName.empty() || aName == "." || aName == ".." || aNative.back() == '/') {
        _SetError(theError, "cannot write '" + aNative + "': not a file name");
        return false;
    }
    if (theData == nullptr && theSize > 0) {
        _SetError(theError, "cannot write '" + aNative + "': no data");
        return false;
    }

    // The temporary file sits beside the target so that the rename stays on one file system.
    std::string aTemp = (aFolder == "/" ? std::string("/") : aFolder + "/") + "." + aName + ".tmp-XXXXXX";
    int aFd = ::mkostemp(aTemp.data(), O_CLOEXEC);
    if (aFd < 0) {
        _SetError(theError, _Reason("cannot create a temporary file for", aNative, errno));
        return false;
    }

    auto aFail = [&](const std::string& theWhat, int theErrno) {
        if (aFd >= 0)
            ::close(aFd);
        ::unlink(aTemp.c_str());
        _SetError(theError, _Reason(theWhat, aNative, theErrno));
        return false;
    };

    // mkstemp makes the file private; give it the target's permissions, or the usual ones.
    struct stat anOld;
    mode_t aMode;
    if (::stat(aNative.c_str(), &anOld) == 0 && S_ISREG(anOld.st_mode)) {
        aMode = anOld.st_mode & 07777;
    } else {
        mode_t aMask = ::umask(0);
        ::umask(aMask);
        aMode = 0666 & ~aMask;
    }
    if (::fchmod(aFd, aMode) != 0)
        return aFail("cannot set permissions for", errno);
    if (!_WriteAll(aFd, static_cast<const uint8_t*>(theData), theSize))
        return aFail("cannot write", errno);
    if (::fsync(aFd) != 0)
        return aFail("cannot flush", errno);
    int aCloseResult = ::close(aFd);
    aFd = -1;
    if (aCloseResult != 0)
        return aFail("cannot close", errno);
    if (::rename(aTemp.c_str(), aNative.c_str()) != 0)
        return aFail("cannot replace", errno);

    // Make the rename itself durable; a failure here no longer endangers either content.
    int aDirFd = ::open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aDirFd >= 0) {
        ::fsync(aDirFd);
        ::close(aDirFd);
    }
    return true;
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
    if (anOver == aNative)
        return _ListFolder(aNative, theEntries);
    // Both folders, one entry per name; the overlay's wins.
    std::vector<DirEntry> aBelow, anAbove;
    bool aBelowOk = _ListFolder(aNative, &aBelow);
    if (!_ListFolder(anOver, &anAbove) && !aBelowOk)
        return false;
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

bool _ListFolder(const std::string& theNative, std::vector<DirEntry>* theEntries)
{
    std::string aNative = theNative;
    if (aNative.empty())
        aNative = ".";
    int aFd = ::open(aNative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aFd < 0)
        return false;
    DIR* aDir = ::fdopendir(aFd);
    if (aDir == nullptr) {
        ::close(aFd);
        return false;
    }
    std::vector<DirEntry> anEntries;
    while (dirent* anEntry = ::readdir(aDir)) {
        if (std::strcmp(anEntry->d_name, ".") == 0 || std::strcmp(anEntry->d_name, "..") == 0)
            continue;
        DirEntry anItem;
        anItem.mName = anEntry->d_name;
        struct stat aStat;
        if (::fstatat(::dirfd(aDir), anEntry->d_name, &aStat, AT_SYMLINK_NOFOLLOW) == 0) {
            anItem.mIsLink = S_ISLNK(aStat.st_mode);
            anItem.mIsDirectory = S_ISDIR(aStat.st_mode);
        }
        anEntries.push_back(std::move(anItem));
    }
    ::closedir(aDir);
    std::sort(anEntries.begin(), anEntries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.mName < b.mName; });
    if (theEntries != nullptr)
        *theEntries = std::move(anEntries);
    return true;
}

} // namespace

bool MakeDirectory(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, true);
    if (aNative.empty())
        return false;
    if (::mkdir(aNative.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && IsDirectory(aNative);
}

bool MakeDirectories(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, true);
    if (aNative.empty())
        return false;
    for (size_t aPos = aNative.find('/', 1); aPos != std::string::npos; aPos = aNative.find('/', aPos + 1)) {
        std::string aPrefix = aNative.substr(0, aPos);
        if (::mkdir(aPrefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return MakeDirectory(aNative);
}

bool MakeParentDirectories(const std::string& theFilePath)
{
    std::string aNative = NativePath(theFilePath);
    size_t aSlash = aNative.rfind('/');
    if (aSlash == std::string::npos || aSlash == 0)
        return true;    // the working folder or the root: already there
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

bool RemoveTree(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    if (aNative.empty())
        return false;
    std::string aFolder, aName;
    _SplitPath(aNative, &aFolder, &aName);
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
        anOk = _RemoveAt(aDirFd, aName.c_str());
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

std::string UserDataFolder()
{
    const char* aDataHome = std::getenv("XDG_DATA_HOME");
    if (aDataHome != nullptr && aDataHome[0] == '/')
        return std::string(aDataHome) + "/tesselon";
    const char* aHome = std::getenv("HOME");
    if (aHome != nullptr && aHome[0] == '/')
        return std::string(aHome) + "/.local/share/tesselon";
    return std::string();
}

bool WriteNewFile(const std::string& thePath, const void* theData, size_t theSize, std::string* theError)
{
    // Written whole under a name of its own, then linked in: a link never replaces a file.
    static std::atomic<uint32_t> sCounter{0};
    std::string aNative = NativePath(thePath);
    aNative = OverlaidPath(aNative, true);
    std::string aFolder, aName;
    _SplitPath(aNative, &aFolder, &aName);
    std::string aTemp = (aFolder == "/" ? std::string("/") : aFolder + "/") + "." + aName + ".new-" +
                        std::to_string(::getpid()) + "-" + std::to_string(sCounter++);
    if (!WriteFileAtomic(aTemp, theData, theSize, theError))
        return false;
    int aResult = ::link(aTemp.c_str(), aNative.c_str());
    int anErrno = errno;
    ::unlink(aTemp.c_str());
    if (aResult != 0) {
        _SetError(theError, anErrno == EEXIST ? "cannot write '" + aNative + "': it exists already"
                                              : _Reason("cannot write", aNative, anErrno));
        return false;
    }
    return true;
}

} // namespace Platform
