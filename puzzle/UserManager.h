// UserManager: every player profile, the player directory "users\\directory.txt", the current
// player; and the progress tests the results and completion screens ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "puzzle/User.h"

class LevelData;
namespace Mozar {
class MaxedScores;
}

class UserManager {
public:
    // Makes sure the folder "users" exists, loads the directory (rebuilding it from the profile
    // files when it is missing) and every profile, and picks the current player. theLevelData and
    // theScores may be null (tests) and must outlive the manager. A profile that cannot be read
    // is said and skipped but its id is kept, so that its file is never reused or overwritten; a
    // directory that leaves out a profile of the folder is made whole again and said; one too
    // large to read is kept aside, said and rebuilt; one that cannot be read is said, rebuilt
    // and never written. Throws Utility::Exception
    // naming the file for a profile that does not read whole, after keeping it aside.
    UserManager(const LevelData* theLevelData, Mozar::MaxedScores* theScores);
    // Saves everything once more (never throws), then frees the profiles.
    virtual ~UserManager();
    UserManager(const UserManager&) = delete;
    UserManager& operator=(const UserManager&) = delete;

    User* GetCurrentUser() const { return mCurrentUser; }
    User* FindUser(const std::string& theName) const;
    User* FindUserById(int32_t theId) const;
    // Null when the name is taken; else a new current profile with a free id, whose file is
    // created at once, exclusively: never where a profile or history of that id exists, whatever
    // the list or the folder's listing says (on a clash the next id is taken).
    User* AddUser(const std::string& theName);
    User* CreateUser(const std::string& theName, int32_t theId);
    void RegisterUser(std::unique_ptr<User> theUser);
    // Reads "users\\<id>"; null when it is missing, cannot be read (said, and left out) or a profile
    // with that id is loaded. A profile that does not read whole is kept aside and throws
    // Utility::Exception naming the file; one that cannot be kept aside is said and left out.
    User* LoadUser(int32_t theId);
    // The profile with that id becomes current and the only one marked; nothing changes when no
    // profile has that id.
    void SetCurrentUser(int32_t theId);
    void ClearCurrentUser();
    // False, changing nothing, when theNewName belongs to another profile or no profile is named
    // theOldName. Does not save.
    bool RenameUser(const std::string& theOldName, const std::string& theNewName);
    // Forgets the player and removes its profile and history files; rewrites the directory. The
    // profile before it in load order (or the new first) becomes current when it was current.
    bool DeleteUser(int32_t theId);
    // The smallest id >= 1 that neither a loaded profile, the directory nor a file of the folder
    // at start (profile, history, kept copy) uses.
    int32_t GetFreeId() const;
    // Writes every profile, then the directory. False (reason in GetLastError, a profile's first)
    // when any write failed.
    bool Save();
    // Whether the last Save failed only because the directory is left as it is (said at start):
    // every profile was saved.
    bool OnlyTheListWasLeft() const { return mOnlyListLeft; }
    bool SaveDirectory(const std::string& thePath);
    void LoadDirectory(const std::string& theFolder);
    // Rebuilds mIds from the profile files in the folder (names that read as an id >= 1), in
    // ascending order. False when the folder cannot be listed.
    bool ScanDirectory(const std::string& theFolder);

    static std::string ProfilePath(int32_t theId);
    static const char* const kDirectoryPath;
    // Largest files read, far above any real one: a profile is some 340 bytes and 52 a record;
    // the directory one short line a player.
    static constexpr size_t kMaxProfileSize = 1u << 20;
    static constexpr size_t kMaxDirectorySize = 1u << 20;
    // Ids a new player tries before giving up (every one taken by a file).
    static constexpr int kMaxNewIdTries = 10000;

    const LevelData* GetLevelData() const { return mContext.mLevelData; }
    const std::string& GetLastError() const { return mLastError; }

    std::map<std::string, User*> mUsersByName;
    std::map<int32_t, User*> mUsersById;
    User* mCurrentUser = nullptr;
    std::vector<int32_t> mIds;                 // directory order; new ids appended
    std::vector<std::unique_ptr<User>> mUsers; // load and creation order

private:
    void AppendId(int32_t theId);
    // Appends the directory's ids, each line read as atoi reads it.
    void ReadIds(Quib::Buffer& theBuffer);
    // Adds to mIds (and says, and writes at once) the profiles of the folder the directory does
    // not list; notes in mTakenIds the id of every file of the folder.
    void AddUnlistedProfiles(const std::string& theFolder);

    RecordContext mContext;
    std::set<int32_t> mTakenIds;      // ids of the folder's files at start: never given to a new player
    bool mDirectoryLeftAlone = false; // the directory could not be read or moved aside: never written
    bool mOnlyListLeft = false;       // the last Save failed on the directory left alone only

public:
    bool mSaved = false; // set by the owner after its own final save: the destructor saves no more

private:
    std::string mLastError;
};

// Progress of the current player (false when there is none). theLevel indexes gTempleNames.
bool IsLevelCompleted(const UserManager& theUsers, int32_t theLevel);
bool IsCurrentLevelCompleted(const UserManager& theUsers);
bool AreAllTemplesCompleted(const UserManager& theUsers); // levels 1 to 9
bool IsLevelMaxed(const UserManager& theUsers, int32_t theLevel);
bool IsCurrentLevelMaxed(const UserManager& theUsers);
bool AreAllTemplesMaxed(const UserManager& theUsers);
