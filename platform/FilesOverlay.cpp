// The writable folder laid over the working folder (a data folder the player cannot write).
#include "platform/Files.h"

#include <mutex>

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

} // namespace

void SetWritableFolder(const std::string& theFolder)
{
    std::lock_guard<std::mutex> aLock(OverlayLock());
    std::string aFolder = NativePath(theFolder);
    while (aFolder.size() > 1 && aFolder.back() == '/')
        aFolder.pop_back();
    OverlayFolder() = aFolder;
}

const std::string& WritableFolder()
{
    return OverlayFolder();
}

std::string OverlaidPath(const std::string& theNative, bool theForWriting)
{
    std::string aFolder;
    {
        std::lock_guard<std::mutex> aLock(OverlayLock());
        aFolder = OverlayFolder();
    }
    if (aFolder.empty() || theNative.empty() || theNative[0] == '/')
        return theNative;
    std::string aRelative = theNative.compare(0, 2, "./") == 0 ? theNative.substr(2) : theNative;
    if (aRelative.empty() || aRelative == ".")
        return aFolder;
    std::string anOver = aFolder + "/" + aRelative;
    if (theForWriting) {
        // The overlay mirrors the data folder's layout; its folders appear as they are needed.
        MakeParentDirectories(anOver);
        return anOver;
    }
    return FileExists(anOver) ? anOver : theNative;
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
