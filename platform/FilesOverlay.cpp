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

// The folder that theNative (relative, "./" taken off) is taken below, and whether only there;
// "" when none.
std::string FolderFor(const std::string& theRelative, bool* theOnly)
{
    std::lock_guard<std::mutex> aLock(OverlayLock());
    *theOnly = false;
    if (OverlayFolder().empty())
        return "";
    for (const Route& aRoute : Routes()) {
        if (Matches(theRelative, aRoute.mPrefix)) {
            *theOnly = aRoute.mOnly;
            return aRoute.mFolder;
        }
    }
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
    bool anOnly = false;
    std::string aFolder = FolderFor(aRelative, &anOnly);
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
