// Where a player's saves are.
#include "platform/Saves.h"

#include "platform/Files.h"

#include <climits>
#include <cstdlib>

namespace Platform {

const std::vector<std::string> kSavedPrefixes = {"users/",          "levels/maxedscores.txt",
                                                 "registry.txt",    "music/cached_",
                                                 "sounds/cached_",  "ads/",
                                                 "adlist.txt",      "_dump/",
                                                 "temp/",           "crash.txt",
                                                 "crash-fields.txt"};
const std::vector<std::string> kSavedSuffixes = {".dmo"};

std::string NamedDataFolder(bool theAsSet)
{
    const char* aSet = std::getenv("TESSELON_DATA_DIR");
    if (aSet == nullptr || *aSet == 0)
        return "";
    return theAsSet || aSet[0] == '/' ? std::string(aSet) : CurrentDirectory() + "/" + aSet;
}

std::string RealPath(const std::string& thePath)
{
    std::string aPath = thePath.empty() || thePath[0] != '/' ? CurrentDirectory() + "/" + thePath : thePath;
    // The longest part that exists is resolved; what follows is appended name by name.
    std::vector<std::string> aRest;
    for (;;) {
        char aResolved[PATH_MAX];
        if (::realpath(aPath.c_str(), aResolved) != nullptr) {
            aPath = aResolved;
            break;
        }
        const size_t aSlash = aPath.find_last_of('/');
        if (aSlash == std::string::npos || aPath == "/")
            break;
        aRest.push_back(aPath.substr(aSlash + 1));
        aPath = aSlash == 0 ? "/" : aPath.substr(0, aSlash);
    }
    for (auto it = aRest.rbegin(); it != aRest.rend(); ++it) {
        if (it->empty() || *it == ".")
            continue;
        if (*it == "..") {
            const size_t aSlash = aPath.find_last_of('/');
            aPath = aSlash == 0 || aSlash == std::string::npos ? "/" : aPath.substr(0, aSlash);
            continue;
        }
        aPath += (aPath == "/" ? "" : "/") + *it;
    }
    return aPath;
}

bool IsSameOrInside(const std::string& theFolder, const std::string& theOuter)
{
    const std::string aFolder = RealPath(theFolder);
    const std::string anOuter = RealPath(theOuter);
    if (aFolder == anOuter)
        return true;
    return anOuter == "/" || aFolder.compare(0, anOuter.size() + 1, anOuter + "/") == 0;
}

std::string PlayerSaveFolder()
{
    return UserDataFolder();
}

std::vector<std::string> SaveLockFolders()
{
    std::vector<std::string> aFolders;
    const char* aRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (aRuntime != nullptr && aRuntime[0] == '/' && IsDirectory(aRuntime))
        aFolders.push_back(aRuntime);
    auto anAdd = [&aFolders](const std::string& theFolder) {
        for (const std::string& aHeld : aFolders) {
            if (RealPath(aHeld) == RealPath(theFolder))
                return;
        }
        aFolders.push_back(theFolder);
    };
    // The player's own folder, where the saves are: two copies with different runtime folders
    // (or none) must not both write them.
    const std::string aSaves = PlayerSaveFolder();
    if (!aSaves.empty() && MakeDirectories(aSaves))
        anAdd(aSaves);
    // A named data folder is written into: two copies on it must not both run, whoever's home
    // they have.
    const std::string aNamed = NamedDataFolder();
    if (!aNamed.empty() && IsDirectory(aNamed))
        anAdd(aNamed);
    // A fixed place per user above all: the launch folder would let two copies started from
    // different folders both run.
    if (aFolders.empty())
        aFolders.push_back(CurrentDirectory());
    return aFolders;
}

void RouteSaves(const std::string& theSaves, const std::string& theSettings, const std::string& theCache)
{
    MakeDirectories(theSaves);
    SetWritableFolder(theSaves);
    // The players are the ones in the player's folder alone: profiles a build's data folder may
    // still hold from before never mix in. Settings and the cache live in folders of their own.
    AddWritableRoute("users/", theSaves, true);
    if (!theSettings.empty())
        AddWritableRoute("registry.txt", theSettings, true);
    if (!theCache.empty())
        AddWritableRoute("music/cached_", theCache, true);
    // A puzzle or a picture put into the player's folder never stands in for the game's own.
    ReadFromOverlayOnly(kSavedPrefixes, kSavedSuffixes);
}

} // namespace Platform
