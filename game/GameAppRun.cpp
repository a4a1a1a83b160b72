// The run: where the game's data is, and what the launcher asks of a run.
#include "game/GameApp.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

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

// theFrom (a file or a folder) copied to theTo, which must not exist yet; false when any copy
// fails (what was copied stays).
bool CopyNew(const std::string& theFrom, const std::string& theTo)
{
    if (Platform::IsDirectory(theFrom)) {
        std::vector<Platform::DirEntry> anEntries;
        if (!Platform::ListDirectory(theFrom, &anEntries) || !Platform::MakeDirectories(theTo))
            return false;
        bool anOk = true;
        for (const Platform::DirEntry& anEntry : anEntries)
            anOk = CopyNew(theFrom + "/" + anEntry.mName, theTo + "/" + anEntry.mName) && anOk;
        return anOk;
    }
    std::vector<uint8_t> aData;
    return Platform::ReadWholeFile(theFrom, &aData) && Platform::MakeParentDirectories(theTo) &&
           Platform::WriteNewFile(theTo, aData.data(), aData.size());
}

// A player who played from this build (the working folder) before: their saves were written into
// its data folder. They are copied to the player's folders once (the build's copies stay; the
// build may rewrite them), and the one line says what came over and what was left because the
// player's folder holds one already.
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
    for (const CarriedSave& aSave : kCarriedSaves) {
        const std::string aFrom = aBuild + "/" + aSave.mName;
        const std::string aTo = (aSave.mIsSetting ? theSettings : theSaves) + "/" + aSave.mName;
        if (!Platform::FileExists(aFrom))
            continue;
        std::string& aSaid = Platform::FileExists(aTo) ? aLeft : CopyNew(aFrom, aTo) ? aCarried : aLeft;
        aSaid += (aSaid.empty() ? "" : ", ") + std::string(aSave.mName);
    }
    Platform::MakeDirectories(theSaves);
    Platform::WriteFileAtomic(aList, aDone + aBuild + "\n");
    std::string aLine =
        "the saves found in " + aBuild + " (" + (aCarried.empty() ? "none" : aCarried) + ") were copied to " + theSaves;
    if (theSettings != theSaves)
        aLine += " and " + theSettings;
    if (!aLeft.empty())
        aLine += "; left there, as your folder holds its own or a copy failed: " + aLeft;
    std::fprintf(stderr, "tesselon: %s\n", aLine.c_str());
}

// Settings and the music cache were kept with the saves before: moved once to their own folders.
// A cache that cannot be moved is removed (it is made again); a setting stays where it is.
void MoveToTheirFolders(const std::string& theSaves, const std::string& theSettings, const std::string& theCache)
{
    std::string aMoved;
    if (theSettings != theSaves && Platform::FileExists(theSaves + "/registry.txt") &&
        !Platform::FileExists(theSettings + "/registry.txt") && Platform::MakeDirectories(theSettings) &&
        Platform::RenameFileNoReplace(theSaves + "/registry.txt", theSettings + "/registry.txt"))
        aMoved = "the settings (registry.txt) to " + theSettings;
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
}

} // namespace

std::string GameApp::InstalledDataFolder(const std::string& theExeFolder)
{
    return theExeFolder.empty() ? std::string() : theExeFolder + "/" TESSELON_INSTALLED_DATA;
}

std::string GameApp::FindDataFolder(const std::string& theExeFolder)
{
    if (const char* aSet = std::getenv("TESSELON_DATA_DIR"); aSet != nullptr && *aSet != 0)
        return aSet;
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
    const char* aSet = std::getenv("TESSELON_DATA_DIR");
    if (aSet == nullptr || *aSet == 0) {
        // Without a folder of the player's the saves would land in the data folder.
        if (!Platform::UserDataFolder().empty())
            return true;
        *theError = "no folder for the player's saves: XDG_DATA_HOME and HOME are not set, and the account has "
                    "no home folder";
        return false;
    }
    if (Platform::IsDirectory(aSet))
        return true;
    *theError = std::string("TESSELON_DATA_DIR names '") + aSet + "', " +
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
    Platform::MakeDirectories(theFolder);
    // The shipped best solutions are read beside the player's own at every start (MaxedScores),
    // so they are not copied: records shipped later reach a player who has a score file.
    Platform::SetWritableFolder(theFolder);
    // The players are the ones in the player's folder alone: profiles a build's data folder may
    // still hold from before never mix in. Settings and the cache live in folders of their own.
    Platform::AddWritableRoute("users/", theFolder, true);
    if (!theSettings.empty())
        Platform::AddWritableRoute("registry.txt", theSettings, true);
    if (!theCache.empty())
        Platform::AddWritableRoute("music/cached_", theCache, true);
}

bool GameApp::ChangeDirHook(const char* theExeFolder)
{
    if (mStayHere)
        return true;
    const std::string anExeFolder = theExeFolder != nullptr ? theExeFolder : "";
    const char* aSet = std::getenv("TESSELON_DATA_DIR");
    const bool aNamed = aSet != nullptr && *aSet != 0;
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
    const std::string aSaves = Platform::UserDataFolder();
    if (aSaves.empty())
        return true;
    const std::string aSettings = Platform::UserConfigFolder();
    const std::string aCache = Platform::UserCacheFolder();
    const bool anInstalled = !anExeFolder.empty() && aFolder == InstalledDataFolder(anExeFolder);
    if (!aNamed && !anInstalled)
        CarryOverBuildSaves(aSaves, aSettings);
    MoveToTheirFolders(aSaves, aSettings, aCache);
    UseUserFolder(aSaves, aSettings, aCache);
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
