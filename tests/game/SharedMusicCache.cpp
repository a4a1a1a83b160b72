#include "tests/game/SharedMusicCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "game/ResourceTables.h"
#include "platform/Files.h"
#include "studio/MusicCache.h"

namespace GameTest {
namespace {

namespace fs = std::filesystem;

// The cache's name inside a music folder ("cached_Tesselon In-Game.wav").
std::string CacheLeafName()
{
    const std::string aName = ZoMusicCache::CacheFileName(kInGameMusicBase);
    return aName.substr(aName.find_last_of("\\/") + 1);
}

// The newest of what the cache is made from: the tracks, the playlist and the program that
// decodes them (a change of the cache's code relinks it).
fs::file_time_type NewestInput(const std::string& theGameData)
{
    std::error_code anError;
    fs::file_time_type aNewest = fs::last_write_time("/proc/self/exe", anError);
    if (anError)
        aNewest = fs::file_time_type::max(); // unknown: always made afresh
    for (const fs::directory_entry& anEntry : fs::directory_iterator(fs::path(theGameData) / "music", anError)) {
        const std::string aName = anEntry.path().filename().string();
        const bool isInput = aName.size() > 4 && (aName.compare(aName.size() - 4, 4, ".ogg") == 0 ||
                                                  aName.find("PLAYLIST") != std::string::npos);
        std::error_code aTimeError;
        fs::file_time_type aTime = anEntry.last_write_time(aTimeError);
        if (isInput && !aTimeError && aTime > aNewest)
            aNewest = aTime;
    }
    return aNewest;
}

// An exclusive lock on a file, held for the life of the object.
class FileLock {
public:
    explicit FileLock(const std::string& thePath) : mFd(open(thePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        while (mFd >= 0 && flock(mFd, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~FileLock()
    {
        if (mFd >= 0)
            close(mFd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return mFd >= 0; }

private:
    int mFd;
};

} // namespace

std::string SharedMusicCache(const std::string& theGameData, std::string* theError)
{
    const std::string aFolder = TESSELON_TEST_MUSIC_CACHE_DIR;
    const std::string aFile = aFolder + "/music/" + CacheLeafName();
    if (!Platform::MakeDirectories(aFolder + "/music")) {
        *theError = "cannot make " + aFolder + "/music";
        return "";
    }
    FileLock aLock(aFolder + "/lock");
    if (!aLock.Held()) {
        *theError = "cannot lock " + aFolder + "/lock";
        return "";
    }
    std::error_code anError;
    const fs::file_time_type aMade = fs::last_write_time(aFile, anError);
    if (!anError && aMade >= NewestInput(theGameData))
        return aFile;
    fs::remove(aFile, anError);

    // Made as the game makes it: its relative names read in the data folder, written to the
    // folder laid over it.
    const std::string anOldFolder = Platform::CurrentDirectory();
    if (!Platform::ChangeDirectory(theGameData)) {
        *theError = "cannot work in " + theGameData;
        return "";
    }
    Platform::SetWritableFolder(aFolder);
    std::atomic<int> aProgress{0};
    ZoMusicCache().Build(kInGameMusicBase, 52, &aProgress);
    Platform::SetWritableFolder("");
    Platform::ChangeDirectory(anOldFolder);
    if (!Platform::FileExists(aFile)) {
        // The game, played on this data folder, may have made its own cache there; then the
        // cache reads as made and nothing is built. The demos record no music, so that one serves.
        const std::string aGameCache = theGameData + "/music/" + CacheLeafName();
        if (Platform::FileExists(aGameCache))
            return aGameCache;
        *theError = "the music cache could not be made from " + theGameData + "/music";
        return "";
    }
    return aFile;
}

bool LinkSharedMusicCache(const std::string& theGameData, const std::string& theScratch, std::string* theError)
{
    const std::string aCache = SharedMusicCache(theGameData, theError);
    if (aCache.empty())
        return false;
    std::error_code anError;
    fs::create_directories(fs::path(theScratch) / "music", anError);
    if (!anError)
        fs::create_symlink(aCache, fs::path(theScratch) / "music" / CacheLeafName(), anError);
    if (anError) {
        *theError = "cannot link the music cache into " + theScratch + ": " + anError.message();
        return false;
    }
    return true;
}

} // namespace GameTest
