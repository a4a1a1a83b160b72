// UserManager: the player profiles, their directory and the current player; progress tests.
#include "puzzle/UserManager.h"

#include <algorithm>

#include "framework/util/Buffer.h"
#include "puzzle/DataFiles.h"
#include "puzzle/Exception.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"

const char* const UserManager::kDirectoryPath = "users\\directory.txt";

std::string UserManager::ProfilePath(int32_t theId)
{
    return "users\\" + std::to_string(theId);
}

UserManager::UserManager(const LevelData* theLevelData, Mozar::MaxedScores* theScores)
{
    mContext.mLevelData = theLevelData;
    mContext.mScores = theScores;
    Mozar::MakeDataFolder("users");
    LoadDirectory("users\\");
    AddUnlistedProfiles("users\\");
    for (int32_t aId : std::vector<int32_t>(mIds)) {
        User* aUser = LoadUser(aId);
        if (aUser == nullptr)
            continue;
        if (mCurrentUser == nullptr || aUser->mIsCurrent)
            SetCurrentUser(aId);
    }
}

UserManager::~UserManager()
{
    if (mSaved)
        return;
    try {
        Save();
    } catch (...) { }
}

void UserManager::AppendId(int32_t theId)
{
    // A hand-edited directory may list an id twice; one profile, one entry.
    if (std::find(mIds.begin(), mIds.end(), theId) == mIds.end())
        mIds.push_back(theId);
}

User* UserManager::FindUser(const std::string& theName) const
{
    auto it = mUsersByName.find(theName);
    return it == mUsersByName.end() ? nullptr : it->second;
}

User* UserManager::FindUserById(int32_t theId) const
{
    auto it = mUsersById.find(theId);
    return it == mUsersById.end() ? nullptr : it->second;
}

User* UserManager::AddUser(const std::string& theName)
{
    if (FindUser(theName) != nullptr)
        return nullptr;
    // Whatever the list or the folder's listing says, the new profile is made only where no file
    // of its name is: an id whose profile or history is there is taken, and the profile file is
    // created exclusively (on a clash, the next id).
    for (int aTry = 0; aTry < kMaxNewIdTries; ++aTry) {
        int32_t aId = GetFreeId();
        mTakenIds.insert(aId);
        if (Mozar::DataFileExistsOnDisk(Mozar::MaxedScores::HistoryPath(aId)))
            continue;
        User aNew(theName, aId, &mContext);
        Quib::Buffer aBuffer;
        aNew.Save(aBuffer);
        bool anExists = false;
        if (!Mozar::WriteNewDataFile(ProfilePath(aId), aBuffer, &anExists) && anExists)
            continue;
        User* aUser = CreateUser(theName, aId);
        SetCurrentUser(aId);
        AppendId(aId);
        return aUser;
    }
    return nullptr;
}

User* UserManager::CreateUser(const std::string& theName, int32_t theId)
{
    auto aUser = std::make_unique<User>(theName, theId, &mContext);
    User* aRaw = aUser.get();
    RegisterUser(std::move(aUser));
    return aRaw;
}

void UserManager::RegisterUser(std::unique_ptr<User> theUser)
{
    User* aRaw = theUser.get();
    mUsers.push_back(std::move(theUser));
    // Two profiles carrying one name: the first keeps the name lookup.
    mUsersByName.emplace(aRaw->mName, aRaw);
    mUsersById[aRaw->mId] = aRaw;
}

User* UserManager::LoadUser(int32_t theId)
{
    if (FindUserById(theId) != nullptr)
        return nullptr;
    Quib::Buffer aBuffer;
    std::string aPath = ProfilePath(theId);
    std::string aWhy;
    switch (Mozar::ReadSaveFile(aPath, &aBuffer, kMaxProfileSize, &aWhy)) {
    case Mozar::SaveRead::Missing:
        return nullptr;
    case Mozar::SaveRead::NotPlain:
        // Left where it is, and its id stays taken, so nothing is written over it.
        Mozar::ReportDataProblem(Mozar::ShownPath(aPath) + " cannot be read (" + aWhy +
                                 "); this player is left out and the file is left as it is");
        return nullptr;
    case Mozar::SaveRead::TooLarge:
        Mozar::ReportDataProblem(Mozar::KeepDamagedSave(aPath, aWhy) + "; this player is left out");
        return nullptr;
    case Mozar::SaveRead::Read:
        break;
    }
    std::unique_ptr<User> aUser;
    try {
        aUser = std::make_unique<User>(aBuffer, &mContext);
    } catch (const Utility::Exception& anError) {
        // A profile that does not read whole stops the start, after it is kept aside: the player
        // keeps every byte of it, and the next start goes on without it.
        bool aKept = false;
        std::string aMessage = Mozar::KeepDamagedSave(aPath, Mozar::WhatIsWrong(anError), &aKept);
        if (aKept)
            throw Utility::Exception(aMessage + "; the game starts without this player next time");
        // One that cannot be moved aside would stop every start: said, and this player left out
        // (its id stays taken, so nothing is written over it).
        Mozar::ReportDataProblem(aMessage + "; this player is left out");
        return nullptr;
    }
    // The file name is the profile's id: a copied or edited file that says otherwise would
    // otherwise be saved over another player's file.
    aUser->mId = theId;
    User* aRaw = aUser.get();
    RegisterUser(std::move(aUser));
    return aRaw;
}

void UserManager::SetCurrentUser(int32_t theId)
{
    if (FindUserById(theId) == nullptr)
        return;
    for (auto& aUser : mUsers) {
        aUser->mIsCurrent = aUser->mId == theId;
        if (aUser->mIsCurrent)
            mCurrentUser = aUser.get();
    }
}

void UserManager::ClearCurrentUser()
{
    for (auto& aUser : mUsers)
        aUser->mIsCurrent = false;
    mCurrentUser = nullptr;
}

bool UserManager::RenameUser(const std::string& theOldName, const std::string& theNewName)
{
    User* aUser = FindUser(theOldName);
    if (aUser == nullptr)
        return false;
    User* aOther = FindUser(theNewName);
    if (aOther != nullptr && aOther != aUser)
        return false;
    aUser->mName = theNewName;
    mUsersByName.erase(theOldName);
    mUsersByName[theNewName] = aUser;
    return true;
}

bool UserManager::DeleteUser(int32_t theId)
{
    auto it = std::find_if(mUsers.begin(), mUsers.end(), [&](const auto& u) { return u->mId == theId; });
    if (it != mUsers.end()) {
        std::unique_ptr<User> aUser = std::move(*it);
        size_t aPos = size_t(it - mUsers.begin());
        mUsers.erase(it);
        auto aByName = mUsersByName.find(aUser->mName);
        if (aByName != mUsersByName.end() && aByName->second == aUser.get())
            mUsersByName.erase(aByName);
        mUsersById.erase(theId);
        auto aIdPos = std::find(mIds.begin(), mIds.end(), theId);
        if (aIdPos != mIds.end())
            mIds.erase(aIdPos);
        if (mCurrentUser == aUser.get()) {
            mCurrentUser = nullptr;
            if (!mUsers.empty())
                SetCurrentUser(mUsers[aPos > 0 ? aPos - 1 : 0]->mId);
            else
                ClearCurrentUser();
        }
    }
    bool aOk = Mozar::RemoveDataFile(ProfilePath(theId));
    aOk = Mozar::MaxedScores::DeleteHistory(theId) && aOk;
    aOk = SaveDirectory(kDirectoryPath) && aOk;
    return aOk;
}

int32_t UserManager::GetFreeId() const
{
    // Ids of profiles that failed to load stay in mIds, and an id that names any file of the
    // folder (a profile, a history, a kept copy) is taken: no file is written over another's.
    for (int32_t aId = 1;; ++aId)
        if (mUsersById.count(aId) == 0 && std::find(mIds.begin(), mIds.end(), aId) == mIds.end() &&
            mTakenIds.count(aId) == 0)
            return aId;
}

bool UserManager::Save()
{
    bool aOk = true;
    for (auto& aUser : mUsers) {
        Quib::Buffer aBuffer;
        aUser->Save(aBuffer);
        aOk = Mozar::WriteDataFile(ProfilePath(aUser->mId), aBuffer, &mLastError) && aOk;
    }
    const std::string aProfileError = mLastError;
    const bool aListSaved = SaveDirectory(kDirectoryPath);
    mOnlyListLeft = aOk && !aListSaved && mDirectoryLeftAlone;
    if (!aOk)
        mLastError = aProfileError;
    return aListSaved && aOk;
}

bool UserManager::SaveDirectory(const std::string& thePath)
{
    if (mDirectoryLeftAlone && thePath == kDirectoryPath) {
        // The player was told it is left as it is: it stays so, also at exit.
        mLastError = Mozar::ShownPath(thePath) + " is left as it is and not written";
        return false;
    }
    Quib::Buffer aBuffer;
    for (int32_t aId : mIds)
        aBuffer.WriteLine(std::to_string(aId));
    return Mozar::WriteDataFile(thePath, aBuffer, &mLastError);
}

void UserManager::LoadDirectory(const std::string& theFolder)
{
    std::string aPath = theFolder + "directory.txt";
    Quib::Buffer aBuffer;
    std::string aWhy;
    switch (Mozar::ReadSaveFile(aPath, &aBuffer, kMaxDirectorySize, &aWhy)) {
    case Mozar::SaveRead::Read:
        ReadIds(aBuffer);
        return;
    case Mozar::SaveRead::TooLarge: {
        // The profiles are all there: the list is made again from them, once the damaged one is
        // out of the way (when it cannot be moved, nothing is written over it).
        bool aKept = false;
        Mozar::ReportDataProblem(Mozar::KeepDamagedSave(aPath, aWhy, &aKept) + "; the list of players is made again");
        mDirectoryLeftAlone = !aKept;
        break;
    }
    case Mozar::SaveRead::NotPlain:
        Mozar::ReportDataProblem(Mozar::ShownPath(aPath) + " cannot be read (" + aWhy +
                                 "); the list of players is made again and the file is left as it is");
        mDirectoryLeftAlone = true;
        break;
    case Mozar::SaveRead::Missing:
        break;
    }
    // Rebuilt from the profile files and written at once, unless something is in the way or it
    // is to be left as it is (the next Save writes it then, or never).
    if (ScanDirectory(theFolder) && !Mozar::DataFileExists(aPath) && !mDirectoryLeftAlone)
        SaveDirectory(aPath);
}

void UserManager::ReadIds(Quib::Buffer& theBuffer)
{
    // Each line as atoi reads it; a blank line is a 0, which names no profile.
    while (!theBuffer.AtReadEnd())
        AppendId(Mozar::ParseLeadingInt(theBuffer.ReadLine()));
}

namespace {

// The id a file of the players' folder belongs to: "N" (a profile), "hisN" (a history) and
// either with a kept-aside suffix ("N.damaged", "hisN.damaged.2"); 0 for any other name.
int32_t OwnerId(const std::string& theName, bool* theIsProfile)
{
    size_t aStart = theName.compare(0, 3, "his") == 0 ? 3 : 0;
    size_t anEnd = aStart;
    while (anEnd < theName.size() && anEnd - aStart < 10 && theName[anEnd] >= '0' && theName[anEnd] <= '9')
        ++anEnd;
    if (anEnd == aStart || theName[aStart] == '0')
        return 0;
    bool aWhole = anEnd == theName.size();
    if (!aWhole && theName.compare(anEnd, 8, ".damaged") != 0)
        return 0;
    int32_t anId = Mozar::ParseLeadingInt(theName.substr(aStart, anEnd - aStart));
    *theIsProfile = aWhole && aStart == 0;
    return anId;
}

} // namespace

void UserManager::AddUnlistedProfiles(const std::string& theFolder)
{
    // Asked of the disk as it is now (a demo does not record it): it guards what is written over.
    std::vector<std::string> aFiles, aFolders;
    std::string aWhy;
    if (!Mozar::ListDataFilesOnDisk(theFolder, &aFiles, &aFolders, &aWhy)) {
        // Said once: the ids its files hold are unknown, so a new player's file is made only
        // where nothing is (AddUser).
        if (!aWhy.empty())
            Mozar::ReportDataProblem("the folder " + Mozar::ShownPath(theFolder) + " cannot be listed (" + aWhy +
                                     "); a player it holds that its list leaves out is not shown");
        return;
    }
    std::vector<int32_t> anUnlisted;
    std::string aNames;
    for (const std::vector<std::string>* aList : {&aFiles, &aFolders}) {
        for (const std::string& aName : *aList) {
            bool aProfile = false;
            int32_t anId = OwnerId(aName, &aProfile);
            if (anId < 1)
                continue;
            mTakenIds.insert(anId);
            if (aProfile && aList == &aFiles && std::find(mIds.begin(), mIds.end(), anId) == mIds.end())
                anUnlisted.push_back(anId);
        }
    }
    if (anUnlisted.empty())
        return;
    // A list that leaves a profile out would hide that player, and give its id (and its file) to
    // the next new one: the list is made whole again from the folder.
    std::sort(anUnlisted.begin(), anUnlisted.end());
    for (int32_t anId : anUnlisted) {
        aNames += (aNames.empty() ? "" : ", ") + Mozar::ShownPath(ProfilePath(anId));
        AppendId(anId);
    }
    std::string aPath = theFolder + "directory.txt";
    Mozar::ReportDataProblem(Mozar::ShownPath(aPath) + " does not list every player (" + aNames +
                             " left out); the list of players is made again from the folder");
    if (!mDirectoryLeftAlone)
        SaveDirectory(aPath);
}

bool UserManager::ScanDirectory(const std::string& theFolder)
{
    std::vector<std::string> aNames;
    if (!Mozar::ListDataFiles(theFolder, &aNames))
        return false;
    std::vector<int32_t> aFound;
    for (const std::string& aName : aNames) {
        int32_t aId = Mozar::ParseLeadingInt(aName);
        if (aId >= 1)
            aFound.push_back(aId);
    }
    std::sort(aFound.begin(), aFound.end());
    for (int32_t aId : aFound)
        AppendId(aId);
    return true;
}

// Progress tests

namespace {

template <typename Count>
bool LevelReaches(const UserManager& theUsers, int32_t theLevel, Count theCount)
{
    const User* aUser = theUsers.GetCurrentUser();
    const LevelData* aLevels = theUsers.GetLevelData();
    if (aUser == nullptr || aLevels == nullptr || theLevel < 0 || theLevel >= kLevelCount)
        return false;
    const LevelRecords* aTable = aUser->GetLevelRecords(theLevel);
    return aTable != nullptr && theCount(*aTable) == aLevels->GetLevelPuzzleCount(gTempleNames[theLevel]);
}

int32_t Completed(const LevelRecords& theTable)
{
    return theTable.GetCompletedCount();
}
int32_t Maxed(const LevelRecords& theTable)
{
    return theTable.GetMaxedCount();
}

int32_t CurrentLevel(const UserManager& theUsers)
{
    const User* aUser = theUsers.GetCurrentUser();
    return aUser == nullptr ? -1 : aUser->mCurrentLevel;
}

} // namespace

bool IsLevelCompleted(const UserManager& theUsers, int32_t theLevel)
{
    return LevelReaches(theUsers, theLevel, Completed);
}

bool IsCurrentLevelCompleted(const UserManager& theUsers)
{
    return IsLevelCompleted(theUsers, CurrentLevel(theUsers));
}

bool AreAllTemplesCompleted(const UserManager& theUsers)
{
    for (int32_t aLevel = 1; aLevel < kLevelCount; ++aLevel)
        if (!IsLevelCompleted(theUsers, aLevel))
            return false;
    return true;
}

bool IsLevelMaxed(const UserManager& theUsers, int32_t theLevel)
{
    return LevelReaches(theUsers, theLevel, Maxed);
}

bool IsCurrentLevelMaxed(const UserManager& theUsers)
{
    return IsLevelMaxed(theUsers, CurrentLevel(theUsers));
}

bool AreAllTemplesMaxed(const UserManager& theUsers)
{
    for (int32_t aLevel = 1; aLevel < kLevelCount; ++aLevel)
        if (!IsLevelMaxed(theUsers, aLevel))
            return false;
    return true;
}
