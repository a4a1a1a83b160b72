// The run: where the game's data is, and what the launcher asks of a run.
#include "game/GameApp.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Saves.h"

// The way from an installed program's folder to its data, which the build computes from the
// install folders it is configured with (cmake/Install.cmake).
#ifndef TESSELON_INSTALLED_DATA
#define TESSELON_INSTALLED_DATA "../share/tesselon"
#endif

namespace {

// A folder holds the game's data when its level index is there.
bool HasGameData(const std::string& theFolder)
{
    return !theFolder.empty() && Platform::IsDirectory(theFolder) && Platform::FileExists(theFolder + "/levels") &&
           Platform::FileExists(theFolder + "/images");
}

// The files of a player who played from a build before saves left the build's data folder:
// copied once into the player's folders, never over a file there.
struct CarriedSave {
    const char* mName; // below the build's data folder
    bool mIsSetting;   // goes to the settings folder, else to the saves folder
};
const CarriedSave kCarriedSaves[] = {{"users", false},
                                     {"levels/maxedscores.txt", false},
                                     {"venmoor.dmo", false},
                                     {"registry.txt", true}};
// The list, in the player's folder, of the build data folders already carried over.
const char* const kCarriedList = "carried-from-builds.txt";

// The score file an earlier version wrote into the build's data folder, which the build kept aside
// before it laid out the shipped one (levels/maxedscores.txt.earlier, then .earlier.2, .3 ...):
// the last one kept; empty when there is none.
std::string LatestEarlierScoreFile(const std::string& theBuild)
{
    std::string aLatest;
    const std::string aBase = theBuild + "/levels/maxedscores.txt.earlier";
    for (int aNumber = 1; aNumber < 1000; ++aNumber) {
        const std::string aPath = aNumber == 1 ? aBase : aBase + "." + std::to_string(aNumber);
        if (!Platform::FileExists(aPath))
            break;
        aLatest = aPath;
    }
    return aLatest;
}

// What copying one save of a build's data folder did.
struct CarryResult {
    bool mCopied = false; // something came over (or was there already, byte for byte)
    bool mLeft = false;   // the player's folder holds a file of its own there
    bool mFailed = false; // a copy failed (a full disk): the next start tries again
};

bool SameBytes(const std::string& theOne, const std::string& theOther)
{
    std::vector<uint8_t> anOne, anOther;
    return Platform::ReadWholeFile(theOne, &anOne) && Platform::ReadWholeFile(theOther, &anOther) && anOne == anOther;
}

// theFrom (a file or a folder) copied to theTo, never over a file there: a file there that holds
// the same bytes was copied by an earlier start that was cut short.
void CopyMissing(const std::string& theFrom, const std::string& theTo, CarryResult* theResult)
{
    if (Platform::IsDirectory(theFrom)) {
        std::vector<Platform::DirEntry> anEntries;
        if (!Platform::ListDirectory(theFrom, &anEntries) || !Platform::MakeDirectories(theTo)) {
            theResult->mFailed = true;
            return;
        }
        for (const Platform::DirEntry& anEntry : anEntries)
            CopyMissing(theFrom + "/" + anEntry.mName, theTo + "/" + anEntry.mName, theResult);
        return;
    }
    if (Platform::FileExists(theTo)) {
        (SameBytes(theFrom, theTo) ? theResult->mCopied : theResult->mLeft) = true;
        return;
    }
    std::vector<uint8_t> aData;
    if (Platform::ReadWholeFile(theFrom, &aData) && Platform::MakeParentDirectories(theTo) &&
        Platform::WriteNewFile(theTo, aData.data(), aData.size()))
        theResult->mCopied = true;
    else
        theResult->mFailed = true;
}

// Whether the player's folder of players (theOwn) holds a profile of its own: one that is not a
// copy, byte for byte, of the build's (theBuild) made by an earlier carry-over. A folder that
// cannot be listed is taken to hold one.
bool HoldsOwnProfile(const std::string& theOwn, const std::string& theBuild)
{
    if (!Platform::FileExists(theOwn))
        return false;
    std::vector<Platform::DirEntry> anEntries;
    if (!Platform::ListDirectory(theOwn, &anEntries))
        return true;
    for (const Platform::DirEntry& anEntry : anEntries) {
        const std::string& aName = anEntry.mName;
        const bool aProfile =
            !aName.empty() && aName[0] != '0' && aName.find_first_not_of("0123456789") == std::string::npos;
        if (aProfile && !SameBytes(theOwn + "/" + aName, theBuild + "/" + aName))
            return true;
    }
    return false;
}

// The players of a build's data folder, carried into a folder that holds no profile of its own
// (an earlier start elsewhere leaves an empty list there): every file the player's folder lacks,
// and the build's list in place of one that names nobody.
void CarryPlayers(const std::string& theFrom, const std::string& theTo, CarryResult* theResult)
{
    if (HoldsOwnProfile(theTo, theFrom)) {
        theResult->mLeft = true;
        return;
    }
    const std::string aList = theTo + "/directory.txt";
    if (Platform::FileExists(aList) && Platform::FileExists(theFrom + "/directory.txt") &&
        !SameBytes(theFrom + "/directory.txt", aList)) {
        std::vector<uint8_t> aData;
        if (!Platform::ReadWholeFile(theFrom + "/directory.txt", &aData) ||
            !Platform::WriteFileAtomic(aList, aData.data(), aData.size())) {
            theResult->mFailed = true;
            return;
        }
    }
    CopyMissing(theFrom, theTo, theResult);
}

// A player who played from this build (the working folder) before: their saves were written into
// its data folder. They are copied to the player's folders once (the build's copies stay; the
// build may rewrite them), and the one line says what came over and what was left because the
// player's folder holds one already. A carry-over cut short (a copy failed) is finished by the
// next start.
void CarryOverBuildSaves(const std::string& theSaves, const std::string& theSettings)
{
    const std::string aBuild = Platform::CurrentDirectory();
    if (!Platform::FileExists(aBuild + "/users/directory.txt") && !Platform::FileExists(aBuild + "/registry.txt"))
        return;
    const std::string aList = theSaves + "/" + kCarriedList;
    std::string aDone;
    Platform::ReadWholeFile(aList, &aDone);
    if (("\n" + aDone).find("\n" + aBuild + "\n") != std::string::npos)
        return;
    std::string aCarried, aLeft;
    bool aFailed = false;
    for (const CarriedSave& aSave : kCarriedSaves) {
        std::string aFrom = aBuild + "/" + aSave.mName;
        const std::string aTo = (aSave.mIsSetting ? theSettings : theSaves) + "/" + aSave.mName;
        if (std::string(aSave.mName) == "levels/maxedscores.txt") {
            // The build keeps the score file an earlier version wrote there aside before it lays out
            // the shipped one (the latest such copy is the player's own).
            const std::string anEarlier = LatestEarlierScoreFile(aBuild);
            if (!anEarlier.empty())
                aFrom = anEarlier;
        }
        if (!Platform::FileExists(aFrom))
            continue;
        CarryResult aResult;
        if (std::string(aSave.mName) == "users")
            CarryPlayers(aFrom, aTo, &aResult);
        else
            CopyMissing(aFrom, aTo, &aResult);
        aFailed = aFailed || aResult.mFailed;
        std::string& aSaid = aResult.mLeft || aResult.mFailed ? aLeft : aCarried;
        aSaid += (aSaid.empty() ? "" : ", ") + std::string(aSave.mName);
    }
    Platform::MakeDirectories(theSaves);
    if (!aFailed)
        Platform::WriteFileAtomic(aList, aDone + aBuild + "\n");
    std::string aLine =
        "the saves found in " + aBuild + " (" + (aCarried.empty() ? "none" : aCarried) + ") were copied to " + theSaves;
    if (theSettings != theSaves)
        aLine += " and " + theSettings;
    if (!aLeft.empty())
        aLine += "; left there, as your folder holds its own or a copy failed: " + aLeft;
    if (aFailed)
        aLine += " (the next start tries again)";
    std::fprintf(stderr, "tesselon: %s\n", aLine.c_str());
}

// theFrom moved to theTo, never over a file there: renamed, or, on another file system, copied
// whole and synced, then removed. False (errno set) when it stays where it was.
bool MoveFileNoReplace(const std::string& theFrom, const std::string& theTo, std::string* theWhy)
{
    errno = 0;
    if (Platform::RenameFileNoReplace(theFrom, theTo))
        return true;
    if (errno != EXDEV) {
        *theWhy = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    std::vector<uint8_t> aData;
    std::string anError;
    if (!Platform::ReadWholeFile(theFrom, &aData, &anError) ||
        !Platform::WriteNewFile(theTo, aData.data(), aData.size(), &anError)) {
        *theWhy = anError;
        return false;
    }
    // The copy is whole on disk: the old file goes (should it stay, the copy is read first).
    Platform::RemoveFile(theFrom);
    return true;
}

// Settings and the music cache were kept with the saves before: moved once to their own folders.
// A cache that cannot be moved is removed (it is made again); settings that cannot be moved are
// said and read where they are. False when the settings stay in the saves folder.
bool MoveToTheirFolders(const std::string& theSaves, const std::string& theSettings, const std::string& theCache)
{
    std::string aMoved;
    bool aSettingsMoved = true;
    if (theSettings != theSaves && Platform::FileExists(theSaves + "/registry.txt") &&
        !Platform::FileExists(theSettings + "/registry.txt")) {
        std::string aWhy;
        if (!Platform::MakeDirectories(theSettings)) {
            aWhy = std::string("its folder cannot be made: ") + std::strerror(errno != 0 ? errno : EIO);
            aSettingsMoved = false;
        } else {
            aSettingsMoved = MoveFileNoReplace(theSaves + "/registry.txt", theSettings + "/registry.txt", &aWhy);
        }
        if (aSettingsMoved)
            aMoved = "the settings (registry.txt) to " + theSettings;
        else
            std::fprintf(stderr,
                         "tesselon: the settings %s/registry.txt could not be moved to %s (%s); they are read "
                         "and saved where they are\n",
                         theSaves.c_str(), theSettings.c_str(), aWhy.c_str());
    }
    std::vector<Platform::DirEntry> aMusic;
    if (theCache != theSaves && Platform::ListDirectory(theSaves + "/music", &aMusic)) {
        bool aCacheMoved = false;
        for (const Platform::DirEntry& anEntry : aMusic) {
            if (anEntry.mIsDirectory || anEntry.mName.compare(0, 7, "cached_") != 0)
                continue;
            const std::string aFrom = theSaves + "/music/" + anEntry.mName;
            const std::string aTo = theCache + "/music/" + anEntry.mName;
            if (Platform::MakeDirectories(theCache + "/music") && Platform::RenameFileNoReplace(aFrom, aTo))
                aCacheMoved = true;
            else
                Platform::RemoveFile(aFrom);
        }
        Platform::RemoveDirectory(theSaves + "/music");
        if (aCacheMoved)
            aMoved += (aMoved.empty() ? "" : " and ") + std::string("the music cache to ") + theCache;
    }
    if (!aMoved.empty())
        std::fprintf(stderr, "tesselon: moved %s\n", aMoved.c_str());
    return aSettingsMoved;
}

} // namespace

std::string GameApp::InstalledDataFolder(const std::string& theExeFolder)
{
    return theExeFolder.empty() ? std::string() : theExeFolder + "/" TESSELON_INSTALLED_DATA;
}

std::string GameApp::FindDataFolder(const std::string& theExeFolder)
{
    if (const std::string aNamed = Platform::NamedDataFolder(true); !aNamed.empty())
        return aNamed;
    // The places beside the program come first: an installed copy reads its own data even where
    // the build it was made by still stands.
    std::vector<std::string> aPlaces;
    if (!theExeFolder.empty()) {
        aPlaces.push_back(InstalledDataFolder(theExeFolder));
        aPlaces.push_back(theExeFolder + "/gamedata");
    }
#ifdef TESSELON_BUILD_DATA_DIR
    aPlaces.push_back(TESSELON_BUILD_DATA_DIR);
#endif
    for (const std::string& aPlace : aPlaces) {
        if (HasGameData(aPlace))
            return aPlace;
    }
    return "";
}

bool GameApp::CheckDataFolderSetting(std::string* theError)
{
    const std::string aSet = Platform::NamedDataFolder();
    if (aSet.empty()) {
        // Without a folder of the player's the saves would land in the data folder; so they would
        // with a player's folder that is the data folder, or a folder inside it.
        const std::string aSaves = Platform::PlayerSaveFolder();
        if (aSaves.empty()) {
            *theError = "no folder for the player's saves: XDG_DATA_HOME and HOME are not set, and the account "
                        "has no home folder";
            return false;
        }
        const std::string aProgram = Platform::ProgramPath();
        const size_t aSlash = aProgram.find_last_of('/');
        const std::string aData = FindDataFolder(aSlash == std::string::npos ? std::string() : aProgram.substr(0, aSlash));
        if (!aData.empty() && Platform::IsSameOrInside(aSaves, aData)) {
            *theError = "the player's folder " + aSaves + " is the game's data folder " + Platform::RealPath(aData) +
                        " or inside it: the saves must not mix with the game's files (set XDG_DATA_HOME to "
                        "another folder)";
            return false;
        }
        return true;
    }
    if (Platform::IsDirectory(aSet))
        return true;
    *theError = std::string("TESSELON_DATA_DIR names '") + Platform::NamedDataFolder(true) + "', " +
                (Platform::FileExists(aSet) ? "which is not a folder" : "which is not there");
    return false;
}

bool GameApp::DataFolderIsWritable()
{
    static const char* const kFolders[] = {".", "users", "levels", "music", "sounds", "data"};
    static std::atomic<unsigned> sCounter{0};
    for (const char* aFolder : kFolders) {
        if (!Platform::IsDirectory(aFolder))
            continue;
        // A new file of the probe's own: an existing file or a link of that name is never opened.
        int aFd = -1;
        std::string aPath;
        for (int aTry = 0; aTry < 100 && aFd < 0; ++aTry) {
            aPath = std::string(aFolder) + "/.tesselon-write-probe-" + std::to_string(::getpid()) + "-" +
                    std::to_string(sCounter++);
            aFd = ::open(aPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (aFd < 0 && errno != EEXIST)
                return false;
        }
        if (aFd < 0)
            return false;
        ::close(aFd);
        ::unlink(aPath.c_str());
    }
    return true;
}

void GameApp::UseUserFolder(const std::string& theFolder, const std::string& theSettings, const std::string& theCache)
{
    // The shipped best solutions are read beside the player's own at every start (MaxedScores),
    // so they are not copied: records shipped later reach a player who has a score file.
    Platform::RouteSaves(theFolder, theSettings, theCache);
}

bool GameApp::ChangeDirHook(const char* theExeFolder)
{
    if (mStayHere)
        return true;
    const std::string anExeFolder = theExeFolder != nullptr ? theExeFolder : "";
    const bool aNamed = !Platform::NamedDataFolder().empty();
    std::string aFolder = FindDataFolder(anExeFolder);
    // Without a data folder the program's folder stays the working one; loading then names the
    // first file it misses.
    if (aFolder.empty() || !Platform::ChangeDirectory(aFolder))
        return false;
    // A data folder named by TESSELON_DATA_DIR is the caller's own (a test's scratch copy): written
    // into when it can be. Any other, an install's or a build's, is only read: the build rewrites
    // its data folder whenever it likes, and a player's saves live in one place however the game
    // is started.
    if (aNamed && DataFolderIsWritable())
        return true;
    const std::string aSaves = Platform::PlayerSaveFolder();
    if (aSaves.empty())
        return true;
    const std::string aSettings = Platform::UserConfigFolder();
    const std::string aCache = Platform::UserCacheFolder();
    const bool anInstalled = !anExeFolder.empty() && aFolder == InstalledDataFolder(anExeFolder);
    if (!aNamed && !anInstalled)
        CarryOverBuildSaves(aSaves, aSettings);
    // Settings that could not be moved are read and saved where they are.
    const bool aSettingsMoved = MoveToTheirFolders(aSaves, aSettings, aCache);
    UseUserFolder(aSaves, aSettingsMoved ? aSettings : std::string(), aCache);
    return true;
}

void GameApp::DrawFinalFrame()
{
    WidgetsMarkAllDirty();
    WidgetsDrawScreen();
    DisplayRedraw(nullptr);
    DisplaySecureFrame();
}

void GameApp::ShowStartFailure(const std::string& theText)
{
    Platform::ShowMessageBox("Tesselon", FailureText(theText), Platform::MessageBoxIcon::Error);
    SayDataFolder();
}

std::string GameApp::FailureText(const std::string& theText)
{
    std::string aText = theText;
    std::replace(aText.begin(), aText.end(), '\\', '/');
    return aText;
}

void GameApp::SayDataFolder()
{
    const std::string aFolder = Platform::CurrentDirectory();
    if (aFolder.empty())
        return;
    std::string aText = "tesselon: the data folder is " + aFolder;
    if (!Platform::WritableFolder().empty())
        aText += ", with the player's folder " + Platform::WritableFolder() + " laid over it";
    Platform::ErrorOutput(aText);
}
