// The writable folder laid over the working folder (a data folder the player cannot write).
#include "platform/Files.h"

#include <mutex>
#include <utility>
#include <vector>

namespace Platform {

namespace {

std::mutex& OverlayLock()
{
    static std::mutex sLock;
    return sLock;
}

std::string& OverlayFolder()
{
    static std::string sFolder;
    return sFolder;
}

struct Route {
    std::string mPrefix;
    std::string mFolder;
    bool mOnly; // reads and listings see this folder alone
};

// The paths that reads take from the overlay (all when both lists are empty): the files the
// program writes there.
std::vector<std::string>& ReadPrefixes()
{
    static std::vector<std::string> sPrefixes;
    return sPrefixes;
}
std::vector<std::string>& ReadSuffixes()
{
    static std::vector<std::string> sSuffixes;
    return sSuffixes;
}

// The first route whose prefix matches wins.
std::vector<Route>& Routes()
{
    static std::vector<Route> sRoutes;
    return sRoutes;
}

// A prefix that ends with '/' also names the folder itself.
bool Matches(const std::string& theRelative, const std::string& thePrefix)
{
    if (theRelative.compare(0, thePrefix.size(), thePrefix) == 0)
        return true;
    return !thePrefix.empty() && thePrefix.back() == '/' && theRelative == thePrefix.substr(0, thePrefix.size() - 1);
}

// Whether a read of theRelative may be served by the overlay (lock held): a path the program
// writes, or a folder above one.
bool ServesReads(const std::string& theRelative)
{
    if (ReadPrefixes().empty() && ReadSuffixes().empty())
        return true;
    for (const std::string& aPrefix : ReadPrefixes()) {
        if (Matches(theRelative, aPrefix))
            return true;
        if (aPrefix.compare(0, theRelative.size() + 1, theRelative + "/") == 0)
            return true;
    }
    for (const std::string& aSuffix : ReadSuffixes()) {
        if (theRelative.size() >= aSuffix.size() &&
            theRelative.compare(theRelative.size() - aSuffix.size(), aSuffix.size(), aSuffix) == 0 &&
            theRelative.find('/') == std::string::npos)
            return true;
    }
    return false;
}

// The folder that theNative (relative, "./" taken off) is taken below, and whether only there;
// "" when none.
std::string FolderFor(const std::string& theRelative, bool* theOnly, bool* theServesReads = nullptr)
{
    std::lock_guard<std::mutex> aLock(OverlayLock());
    *theOnly = false;
    if (theServesReads != nullptr)
        *theServesReads = true;
    if (OverlayFolder().empty())
        return "";
    for (const Route& aRoute : Routes()) {
        if (Matches(theRelative, aRoute.mPrefix)) {
            *theOnly = aRoute.mOnly;
            return aRoute.mFolder;
        }
    }
    if (theServesReads != nullptr)
        *theServesReads = ServesReads(theRelative);
    return OverlayFolder();
}

std::string Relative(const std::string& theNative)
{
    return theNative.compare(0, 2, "./") == 0 ? theNative.substr(2) : theNative;
}

std::string WithoutTrailingSlashes(std::string theFolder)
{
    while (theFolder.size() > 1 && theFolder.back() == '/')
        theFolder.pop_back();
    return theFolder;
}

} // namespace

void SetWritableFolder(const std::string& theFolder)
{
    std::lock_guard<std::mutex> aLock(OverlayLock());
    OverlayFolder() = WithoutTrailingSlashes(NativePath(theFolder));
    Routes().clear();
    ReadPrefixes().clear();
    ReadSuffixes().clear();
}

void ReadFromOverlayOnly(const std::vector<std::string>& thePrefixes, const std::vector<std::string>& theSuffixes)
{
    std::lock_guard<std::mutex> aLock(OverlayLock());
    ReadPrefixes().clear();
    for (const std::string& aPrefix : thePrefixes)
        ReadPrefixes().push_back(NativePath(aPrefix));
    ReadSuffixes() = theSuffixes;
}

bool OverlayServesReads(const std::string& theNative)
{
    if (theNative.empty() || theNative[0] == '/')
        return false;
    bool anOnly = false, aServes = true;
    return !FolderFor(Relative(theNative), &anOnly, &aServes).empty() && aServes;
}

void AddWritableRoute(const std::string& thePrefix, const std::string& theFolder, bool theOnly)
{
    std::lock_guard<std::mutex> aLock(OverlayLock());
    Routes().push_back({NativePath(thePrefix), WithoutTrailingSlashes(NativePath(theFolder)), theOnly});
}

bool IsOverlaidOnly(const std::string& theNative)
{
    if (theNative.empty() || theNative[0] == '/')
        return false;
    bool anOnly = false;
    return !FolderFor(Relative(theNative), &anOnly).empty() && anOnly;
}

const std::string& WritableFolder()
{
    return OverlayFolder();
}

std::string OverlaidPath(const std::string& theNative, bool theForWriting)
{
    if (theNative.empty() || theNative[0] == '/')
        return theNative;
    std::string aRelative = Relative(theNative);
    bool anOnly = false, aServes = true;
    std::string aFolder = FolderFor(aRelative, &anOnly, &aServes);
    if (aFolder.empty())
        return theNative;
    if (aRelative.empty() || aRelative == ".")
        return aFolder;
    std::string anOver = aFolder + "/" + aRelative;
    if (theForWriting) {
        // The overlay mirrors the data folder's layout; its folders appear as they are needed.
        MakeParentDirectories(anOver);
        return anOver;
    }
    // A file the program never writes (a puzzle, a picture) is the data folder's alone, whatever
    // the overlay holds of that name.
    if (!aServes)
        return theNative;
    return anOnly || FileExists(anOver) ? anOver : theNative;
}

bool OverlayCopies(const std::string& thePath, std::string* theOwn, std::string* theBeneath)
{
    std::string aFolder;
    {
        std::lock_guard<std::mutex> aLock(OverlayLock());
        aFolder = OverlayFolder();
    }
    std::string aNative = NativePath(thePath);
    if (aFolder.empty() || aNative.empty() || aNative[0] == '/')
        return false;
    std::string aRelative = aNative.compare(0, 2, "./") == 0 ? aNative.substr(2) : aNative;
    std::string aBeneath = CurrentDirectory();
    if (aBeneath.empty())
        return false;
    *theOwn = aFolder + "/" + aRelative;
    *theBeneath = aBeneath + "/" + aRelative;
    return true;
}

} // namespace Platform
