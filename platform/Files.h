// The one way the program reaches the file system. Paths may use '\\' or '/' (and doubled
// separators), as the game's data name them; writes replace a file whole or not at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct stat;

namespace Platform {

// thePath with every '\\' turned into '/' and runs of separators folded into one
// ("users\\\\3" -> "users/3"). A leading "./" is kept as it stands.
std::string NativePath(const std::string& thePath);

// Opens a file for a library that reads or writes through stdio (libpng, libjpeg, Tremor).
// theMode is fopen's. Returns nullptr when the file cannot be opened. Write modes are for
// diagnostic output only: the program's own files go through WriteFileAtomic.
FILE* OpenFile(const std::string& thePath, const char* theMode);

// Opens a plain file for reading (a descriptor, or -1 with errno and theError set). A FIFO,
// device, socket or folder is refused without waiting on it; theStat receives the file's status.
int OpenPlainFileForReading(const std::string& theNative, struct stat* theStat, std::string* theError = nullptr);
// True when nothing is at thePath (as a read reaches it) or a plain file is.
bool IsPlainFileOrMissing(const std::string& thePath);

// Reads the whole file. False (with a reason in theError when given) when it is missing, not a
// plain file, unreadable, or larger than theMaxSize bytes; the size is checked before anything is
// read, so that a huge file costs nothing (errno is then EFBIG).
bool ReadWholeFile(const std::string& thePath, std::vector<uint8_t>* theData, std::string* theError = nullptr,
                   size_t theMaxSize = SIZE_MAX);
// The same for a text file.
bool ReadWholeFile(const std::string& thePath, std::string* theText, std::string* theError = nullptr,
                   size_t theMaxSize = SIZE_MAX);

// A file written in pieces that appears under its name whole or not at all. Open creates a new
// temporary file beside the target ("." + name + ".tmp-XXXXXX", mode 0666 less the umask, or the
// replaced file's permissions); Commit flushes it to disk, renames it over the target and syncs
// the folder, so that a reader, or a crash at any moment, sees the whole old or the whole new
// content. On any failure, and when the object goes without Commit, the temporary file is removed
// and the target keeps its old content; the reason goes into theError.
//
// What may be replaced: a regular file, or nothing. A link is followed and its final target is
// written (the link stays); a folder, device, FIFO or socket is refused, and so is a file made
// read-only (no write permission for this user, or none at all: also when running as root). The
// folder must exist (MakeParentDirectories). Temporary files of ours that a killed writer left
// behind are removed by the first write into their folder in a run, once they are 10 minutes old.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(const std::string& thePath, std::string* theError = nullptr);
    bool Write(const void* theData, size_t theSize, std::string* theError = nullptr);
    // The temporary file as a stdio stream, for writers that seek or use stdio (then write only
    // through it). Owned here; null unless open.
    FILE* Stream();
    bool Commit(std::string* theError = nullptr);
    void Abort();

private:
    int mFd = -1;
    FILE* mStream = nullptr;
    std::string mName;   // as the caller gave it, for messages
    std::string mTarget; // the file really replaced (a link's target)
    std::string mFolder;
    std::string mTemp;
};

// The bytes as one AtomicFile; a file that already holds exactly these bytes is left untouched
// (a save that changes nothing costs no flush to disk).
bool WriteFileAtomic(const std::string& thePath, const void* theData, size_t theSize, std::string* theError = nullptr);
bool WriteFileAtomic(const std::string& thePath, const std::string& theData, std::string* theError = nullptr);
// The same for a file that must not exist yet: false, and nothing changed, when thePath exists
// (errno EEXIST). The new name is synced to disk in its folder before it returns.
bool WriteNewFile(const std::string& thePath, const void* theData, size_t theSize, std::string* theError = nullptr);

// Tests: called with each folder whose entries were synced to disk (after a rename into it, or a
// new folder made in it). Empty: nobody is told.
using FolderSyncObserver = std::function<void(const std::string& theFolder)>;
void SetFolderSyncObserver(FolderSyncObserver theObserver);

bool FileExists(const std::string& thePath); // a file or a folder is there
bool IsDirectory(const std::string& thePath);

struct DirEntry {
    std::string mName;         // the entry's own name, without its folder
    bool mIsDirectory = false; // a real folder; a link to a folder is a link, not a folder
    bool mIsLink = false;      // a symbolic link (never followed by RemoveTree)
};

// The entries of a folder, without "." and "..", sorted by name (byte order). False when the
// folder cannot be listed.
bool ListDirectory(const std::string& thePath, std::vector<DirEntry>* theEntries);

// New folders are made durable: their parent folder is synced.
bool MakeDirectory(const std::string& thePath);             // one level; true if it exists already
bool MakeDirectories(const std::string& thePath);           // every level of thePath
bool MakeParentDirectories(const std::string& theFilePath); // every folder above a file
bool RemoveFile(const std::string& thePath);                // a file or a link (never its target)
bool RemoveDirectory(const std::string& thePath);           // an empty folder
// Moves a file or folder to a new name in one step, replacing a file of that name.
bool RenameFile(const std::string& theFrom, const std::string& theTo);
// The same where a read finds theFrom, never replacing anything at theTo (false then).
bool RenameFileNoReplace(const std::string& theFrom, const std::string& theTo);
// Moves a damaged file out of the way under the first free name of thePath.damaged,
// thePath.damaged.2, thePath.damaged.3 ...: an earlier kept copy is never replaced. True with the
// name used in theKeptPath; false when it could not be moved (it is then where it was).
bool KeepFileAside(const std::string& thePath, std::string* theKeptPath = nullptr);

// Removes a folder with everything below it; true only when all of it, the folder included, is
// gone (a failure on one entry does not stop the walk). Links inside the tree are removed, never
// followed. Refuses (false, nothing removed) a path whose folder does not resolve to the working
// folder or a place below it, a last component of "." or "..", and a path that is itself a link.
bool RemoveTree(const std::string& thePath);

// The working folder, as an absolute path.
std::string CurrentDirectory();
// The running program's file, as an absolute path (/proc/self/exe); empty when it cannot be told.
std::string ProgramPath();
// thePath as a native path taken from theFolder: an absolute path, or any path when theFolder is
// empty, stands as it is; an empty path stays empty. For paths a user gives on the command line,
// which mean the folder the program was started in, not the one it changed into.
std::string PathFromFolder(const std::string& theFolder, const std::string& thePath);
bool ChangeDirectory(const std::string& thePath);

// Last-write time in seconds since 1970 UTC; false when the file is not there.
bool GetModifiedTime(const std::string& thePath, int64_t* theSeconds);

// The player's own folders, after the XDG rules (a relative or empty variable is ignored), each
// with "tesselon" below it; none is created here:
// - UserDataFolder: saves (profiles, scores, demos, reports): $XDG_DATA_HOME, else ~/.local/share;
// - UserConfigFolder: settings: $XDG_CONFIG_HOME, else ~/.config;
// - UserCacheFolder: what is made again at will (the music cache): $XDG_CACHE_HOME, else ~/.cache.
// ~ is $HOME when it is absolute, else the account's home folder; empty when there is none.
std::string UserDataFolder();
std::string UserConfigFolder();
std::string UserCacheFolder();
// $HOME when absolute, else the account's home folder (the password database); "" when neither.
std::string HomeFolder();

// A writable folder laid over the working folder, for a data folder the player cannot write.
// While one is set, every relative path that is written (files, folders, removals, renames) is
// taken below it, and every relative path that is read is taken below it when it exists there
// and from the working folder otherwise; a folder listing shows both. Absolute paths are left
// alone. Empty: no overlay (the start). The folder itself is made when needed.
void SetWritableFolder(const std::string& theFolder);
const std::string& WritableFolder();
// While a writable folder is set, relative paths that begin with thePrefix ("registry.txt",
// "music/cached_"; "users/" names the folder users too) are taken below theFolder instead, under
// the same relative name. Reads fall through to the working folder as above unless theOnly: then
// reads and listings see theFolder alone. Any SetWritableFolder call drops the routes.
void AddWritableRoute(const std::string& thePrefix, const std::string& theFolder, bool theOnly = false);
// While a writable folder is set, reads take from it only the files the program writes there:
// relative paths that begin with one of thePrefixes (as AddWritableRoute's; "users/" names the
// folder too) or, in the working folder itself, end with one of theSuffixes (".dmo"); every other
// path is read from the working folder alone, and a listing shows the overlay's other entries
// not. Empty lists (the default, and after SetWritableFolder): every path, as above.
void ReadFromOverlayOnly(const std::vector<std::string>& thePrefixes, const std::vector<std::string>& theSuffixes);
// Whether a read of theNative (relative, already NativePath'd) may be served by the overlay.
bool OverlayServesReads(const std::string& theNative);
// Whether theNative (already NativePath'd) is reached through a route that sees its folder alone.
bool IsOverlaidOnly(const std::string& theNative);
// theNative (already NativePath'd) as the file operations reach it under the overlay.
std::string OverlaidPath(const std::string& theNative, bool theForWriting);
// Both copies of a relative path while an overlay is set: theOwn receives the overlay's (the
// player's, whether there or not), theBeneath the working folder's own (the data folder's, as
// shipped), both absolute. False, with both left alone, when no overlay is set or the path is
// absolute. Makes no folder.
bool OverlayCopies(const std::string& thePath, std::string* theOwn, std::string* theBeneath);

} // namespace Platform
