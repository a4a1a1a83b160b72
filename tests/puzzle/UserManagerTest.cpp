// Tests of the player manager: directory, current player, ids, deletion, and the progress tests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "framework/util/Buffer.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/UserManager.h"
#include "tests/platform/Unprivileged.h"
#include "tests/puzzle/RecordFixtures.h"

using RecordFixtures::GameFolderTest;
using RecordFixtures::ThrownText;
using RecordFixtures::U;

namespace {

class UserManagerTest : public GameFolderTest {
protected:
    UserManagerTest() : mIndex(false), mScores(&mIndex, false) { mScores.mSaved = true; }

    // A profile file written by the profile code itself.
    void WriteProfile(int32_t theFileId, const std::string& theName, bool theCurrent, int32_t theStoredId = 0)
    {
        User aUser(theName, theStoredId != 0 ? theStoredId : theFileId, nullptr);
        aUser.mIsCurrent = theCurrent;
        Quib::Buffer aBuffer;
        aUser.Save(aBuffer);
        Write("users/" + std::to_string(theFileId),
              std::string(reinterpret_cast<const char*>(aBuffer.GetData()), size_t(aBuffer.GetByteSize())));
    }
    std::unique_ptr<UserManager> Manager() { return std::make_unique<UserManager>(&mIndex, &mScores); }
    static std::vector<int32_t> Ids(const UserManager& theManager) { return theManager.mIds; }
    static std::string CurrentName(const UserManager& theManager)
    {
        return theManager.GetCurrentUser() ? theManager.GetCurrentUser()->mName : "(none)";
    }

    LevelData mIndex;
    Mozar::MaxedScores mScores;
};

} // namespace

TEST_F(UserManagerTest, FirstStartMakesTheFolderAndHasNoPlayer)
{
    std::filesystem::remove_all("users");
    {
        auto aManager = Manager();
        EXPECT_TRUE(std::filesystem::is_directory("users"));
        EXPECT_EQ(aManager->GetCurrentUser(), nullptr);
        EXPECT_EQ(aManager->GetFreeId(), 1);
        EXPECT_EQ(Read("users/directory.txt"), ""); // rebuilt (empty) and written at once
    }
}

TEST_F(UserManagerTest, FreeIdSkipsLoadedProfiles)
{
    WriteProfile(1, "a", false);
    WriteProfile(2, "b", false);
    WriteProfile(4, "d", false);
    Write("users/directory.txt", "1\r\n2\r\n4\r\n");
    auto aManager = Manager();
    EXPECT_EQ(aManager->GetFreeId(), 3);
}

// A profile that failed to load keeps its id: a new player must not take it over.
TEST_F(UserManagerTest, NewPlayerNeverGetsTheIdOfAnUnreadableProfile)
{
    WriteProfile(1, "a", true);
    std::filesystem::create_directories("users/2"); // there, but unreadable
    Write("users/2/keep", "x");
    Write("users/directory.txt", "1\r\n2\r\n");
    {
        auto aManager = Manager();
        EXPECT_EQ(aManager->mUsers.size(), 1u);
        User* aNew = aManager->AddUser("new");
        ASSERT_NE(aNew, nullptr);
        EXPECT_EQ(aNew->mId, 3);
        EXPECT_EQ(Ids(*aManager), (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(CurrentName(*aManager), "new");
    }
    EXPECT_EQ(Read("users/directory.txt"), "1\r\n2\r\n3\r\n");
    EXPECT_EQ(Read("users/2/keep"), "x");
}

TEST_F(UserManagerTest, DuplicateIdsInTheDirectoryAreIgnored)
{
    WriteProfile(1, "a", false);
    WriteProfile(2, "b", false);
    Write("users/directory.txt", "1\r\n2\r\n1\r\n2\r\n");
    auto aManager = Manager();
    EXPECT_EQ(aManager->mUsers.size(), 2u);
    EXPECT_EQ(Ids(*aManager), (std::vector<int32_t>{1, 2}));
}

TEST_F(UserManagerTest, ProfileIsKeyedByItsFileName)
{
    WriteProfile(1, "a", false);
    WriteProfile(5, "copied", false, 1); // a file that claims another player's id
    Write("users/directory.txt", "1\r\n5\r\n");
    {
        auto aManager = Manager();
        ASSERT_NE(aManager->FindUser("copied"), nullptr);
        EXPECT_EQ(aManager->FindUser("copied")->mId, 5);
        EXPECT_EQ(aManager->FindUserById(1)->mName, "a");
    }
    auto aAgain = Manager();
    EXPECT_EQ(aAgain->FindUserById(1)->mName, "a");
}

TEST_F(UserManagerTest, CurrentPlayerChoice)
{
    struct Case {
        const char* mDirectory;
        bool mCurrent1, mCurrent2;
        const char* mExpected;
    };
    const Case kCases[] = {
        {"2\r\n1\r\n", true, false, "one"},
        {"2\r\n1\r\n", false, false, "two"},
        {"2\r\n1\r\n", true, true, "one"}, // the last one marked wins
        {"1\r\n2\r\n", true, true, "two"},
    };
    for (const Case& c : kCases) {
        WriteProfile(1, "one", c.mCurrent1);
        WriteProfile(2, "two", c.mCurrent2);
        Write("users/directory.txt", c.mDirectory);
        auto aManager = Manager();
        EXPECT_EQ(CurrentName(*aManager), c.mExpected) << c.mDirectory << c.mCurrent1 << c.mCurrent2;
        int aMarked = 0;
        for (auto& aUser : aManager->mUsers)
            aMarked += aUser->mIsCurrent;
        EXPECT_EQ(aMarked, 1);
        aManager->mUsers.clear(); // nothing to save back
        aManager->mUsersById.clear();
        aManager->mUsersByName.clear();
        aManager->mCurrentUser = nullptr;
    }
}

TEST_F(UserManagerTest, DeletingTheCurrentPlayerPicksTheOneBefore)
{
    struct Case {
        int32_t mDelete;
        const char* mExpected;
    };
    const Case kCases[] = {
        {3, "two"}, // third of three -> second
        {1, "two"}, // first of three -> the new first
        {2, "one"}, // second -> first
    };
    for (const Case& c : kCases) {
        std::filesystem::remove_all("users");
        std::filesystem::create_directories("users");
        auto aManager = Manager();
        aManager->AddUser("one");
        aManager->AddUser("two");
        aManager->AddUser("three");
        ASSERT_TRUE(aManager->Save());
        aManager->SetCurrentUser(c.mDelete);
        ASSERT_TRUE(aManager->DeleteUser(c.mDelete));
        EXPECT_EQ(CurrentName(*aManager), c.mExpected) << c.mDelete;
        EXPECT_FALSE(Exists("users/" + std::to_string(c.mDelete)));
        EXPECT_EQ(aManager->mIds.size(), 2u);
    }
}

TEST_F(UserManagerTest, DeleteRemovesTheFilesAndRewritesTheDirectory)
{
    auto aManager = Manager();
    aManager->AddUser("only");
    ASSERT_TRUE(aManager->Save());
    ASSERT_TRUE(mScores.SetHistory(1, U("ffffffff-0000-0000-0000-000000000000"), "AU01-1", "", "", "5", false));
    ASSERT_TRUE(Exists("users/1"));
    ASSERT_TRUE(Exists("users/his1"));
    EXPECT_TRUE(aManager->DeleteUser(1));
    EXPECT_EQ(aManager->GetCurrentUser(), nullptr);
    EXPECT_FALSE(Exists("users/1"));
    EXPECT_FALSE(Exists("users/his1"));
    EXPECT_EQ(Read("users/directory.txt"), "");
    // An id without a loaded profile still loses its files.
    Write("users/9", "junk");
    EXPECT_TRUE(aManager->DeleteUser(9));
    EXPECT_FALSE(Exists("users/9"));
}

TEST_F(UserManagerTest, RenameRules)
{
    auto aManager = Manager();
    aManager->AddUser("ann");
    aManager->AddUser("bob");
    EXPECT_TRUE(aManager->RenameUser("ann", "ann"));
    EXPECT_FALSE(aManager->RenameUser("ann", "bob"));
    EXPECT_FALSE(aManager->RenameUser("nobody", "zed"));
    EXPECT_EQ(aManager->FindUser("zed"), nullptr);
    EXPECT_TRUE(aManager->RenameUser("ann", "anna"));
    EXPECT_EQ(aManager->FindUser("ann"), nullptr);
    ASSERT_NE(aManager->FindUser("anna"), nullptr);
    EXPECT_EQ(aManager->FindUser("anna")->mId, 1);
    EXPECT_EQ(aManager->AddUser("bob"), nullptr);
}

TEST_F(UserManagerTest, MissingDirectoryIsRebuiltFromTheProfileFiles)
{
    WriteProfile(5, "five", false);
    WriteProfile(1, "one", false);
    Write("users/his1", "");
    std::filesystem::create_directories("users/12"); // a folder is no profile
    auto aManager = Manager();
    EXPECT_EQ(Ids(*aManager), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(Read("users/directory.txt"), "1\r\n5\r\n");
    EXPECT_EQ(CurrentName(*aManager), "one");
}

TEST_F(UserManagerTest, DirectoryOfIdsLoadsInItsOrder)
{
    WriteProfile(3, "three", false);
    Write("users/directory.txt", "3\r\n7"); // 7 has no file; the last line without CR LF
    {
        auto aManager = Manager();
        EXPECT_EQ(Ids(*aManager), (std::vector<int32_t>{3, 7}));
        EXPECT_EQ(aManager->mUsers.size(), 1u);
        EXPECT_EQ(aManager->GetFreeId(), 1);
    }
    EXPECT_EQ(Read("users/directory.txt"), "3\r\n7\r\n");
}

// Each line is read as atoi reads it: text after an id, a sign or a blank line is no damage.
TEST_F(UserManagerTest, DirectoryLinesAreReadAsAtoiReadsThem)
{
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    WriteProfile(3, "three", true);
    WriteProfile(5, "five", false);
    struct Case {
        const char* mText;
        std::vector<int32_t> mIds;
        const char* mWritten; // by the save at exit
    };
    const Case kCases[] = {
        {" 3 junk\r\n5\r\n", {3, 5}, "3\r\n5\r\n"},
        {"3\r\n\r\n5\r\n", {3, 0, 5}, "3\r\n0\r\n5\r\n"},
        {"+5\n3", {5, 3}, "5\r\n3\r\n"},
        {"3x\r\n5\r\n3\r\n", {3, 5}, "3\r\n5\r\n"},
    };
    for (const Case& c : kCases) {
        aReports.clear();
        Write("users/directory.txt", c.mText);
        {
            auto aManager = Manager();
            EXPECT_EQ(Ids(*aManager), c.mIds) << c.mText;
            EXPECT_EQ(CurrentName(*aManager), "three") << c.mText;
            EXPECT_EQ(Read("users/directory.txt"), c.mText) << "nothing written before the save";
        }
        EXPECT_EQ(Read("users/directory.txt"), c.mWritten) << c.mText;
        EXPECT_TRUE(aReports.empty()) << c.mText << ": " << (aReports.empty() ? "" : aReports[0]);
        EXPECT_FALSE(Exists("users/directory.txt.damaged")) << c.mText;
    }
}

// A list that leaves out a profile of the folder (an empty one, one that names another id, one
// of garbage) would hide that player and give its id, and its file, to the next new player: it is
// made whole again from the folder, said in one line and written at once.
TEST_F(UserManagerTest, ListThatLeavesOutAProfileIsMadeWholeAndNoProfileIsWrittenOver)
{
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    struct Case {
        const char* mWhat;
        std::string mText;
        std::vector<int32_t> mIds;
        const char* mLeftOut;
        const char* mWritten;
    };
    const Case kCases[] = {
        {"empty", "", {1, 2}, "users/1, users/2", "1\r\n2\r\n"},
        {"names 2 only", "2\r\n", {2, 1}, "users/1", "2\r\n1\r\n"},
        {"names a missing 9", "9\r\n", {9, 1, 2}, "users/1, users/2", "9\r\n1\r\n2\r\n"},
        {"garbage", "\x01\xff#garbage#\xfe", {0, 1, 2}, "users/1, users/2", "0\r\n1\r\n2\r\n"},
    };
    for (const Case& c : kCases) {
        aReports.clear();
        std::filesystem::remove_all("users");
        std::filesystem::create_directories("users");
        WriteProfile(1, "one", true);
        WriteProfile(2, "two", false);
        Write("users/his1", "a puzzle in progress");
        Write("users/directory.txt", c.mText);
        {
            auto aManager = Manager();
            EXPECT_EQ(Ids(*aManager), c.mIds) << c.mWhat;
            EXPECT_EQ(aManager->mUsers.size(), 2u) << c.mWhat;
            EXPECT_EQ(CurrentName(*aManager), "one") << c.mWhat;
            EXPECT_EQ(Read("users/directory.txt"), c.mWritten) << c.mWhat << ": written at once";
            User* aNew = aManager->AddUser("new");
            ASSERT_NE(aNew, nullptr);
            EXPECT_EQ(aNew->mId, 3) << c.mWhat;
        }
        ASSERT_EQ(aReports.size(), 1u) << c.mWhat;
        EXPECT_EQ(aReports[0], std::string("users/directory.txt does not list every player (") + c.mLeftOut +
                                   " left out); the list of players is made again from the folder")
            << c.mWhat;
        auto aAgain = Manager();
        EXPECT_EQ(aAgain->FindUserById(1)->mName, "one") << c.mWhat;
        EXPECT_EQ(aAgain->FindUserById(2)->mName, "two") << c.mWhat;
        EXPECT_EQ(aAgain->FindUserById(3)->mName, "new") << c.mWhat;
        EXPECT_EQ(Read("users/his1"), "a puzzle in progress") << c.mWhat;
        EXPECT_EQ(aReports.size(), 1u) << c.mWhat << ": the next start has nothing to say";
    }
}

// A new player's id is never that of a file of the folder: a history or a kept copy whose
// profile is gone still holds its id, and so does anything else named like a profile.
TEST_F(UserManagerTest, NewPlayerNeverGetsTheIdOfAFileInTheFolder)
{
    WriteProfile(1, "one", true);
    Write("users/his2", "");
    Write("users/3.damaged", "kept");
    Write("users/his4.damaged.2", "kept");
    std::filesystem::create_directories("users/5");
    Write("users/7x", "not a player's file");
    Write("users/06", "not a player's file");
    Write("users/directory.txt", "1\r\n");
    auto aManager = Manager();
    EXPECT_EQ(Ids(*aManager), (std::vector<int32_t>{1}));
    EXPECT_EQ(aManager->GetFreeId(), 6);
}

// A folder of players that can be written but not listed (mode 0333, an ordinary user) and a
// list that names only the second player: the new player takes neither the first player's profile
// nor a history, whatever id the list leaves free, and the folder is said once.
TEST_F(UserManagerTest, NewPlayerNeverTakesAFileOfAFolderThatCannotBeListed)
{
    namespace fs = std::filesystem;
    WriteProfile(1, "one", false);
    Write("users/his1", "one's puzzle in progress");
    WriteProfile(2, "two", true);
    Write("users/his3", "a history whose profile is gone");
    Write("users/directory.txt", "2\r\n");
    const std::string aOne = Read("users/1");
    for (const char* aFile : {"users/1", "users/his1", "users/2", "users/his3", "users/directory.txt"})
        fs::permissions(aFile, fs::perms(0666)); // a writer that replaces them would not be stopped
    fs::permissions(".", fs::perms(0755));
    fs::permissions("users", fs::perms(0333));
    const int aResult = PlatformTest::RunUnprivileged([&] {
        std::vector<std::string> aReports;
        RecordFixtures::CatchReports(&aReports);
        auto aManager = Manager();
        User* aNew = aManager->AddUser("new");
        if (aNew == nullptr)
            return 2;
        if (!aManager->Save())
            return 3;
        if (aReports.size() != 1 || aReports[0] != "the folder users/ cannot be listed (Permission denied); a "
                                                   "player it holds that its list leaves out is not shown")
            return 4;
        return aNew->mId == 4 ? 0 : 10 + aNew->mId;
    });
    fs::permissions("users", fs::perms(0755));
    EXPECT_EQ(aResult, 0)
        << "2: no new player, 3: not saved, 4: the folder not said once, 1x: the new player took id x";
    EXPECT_EQ(Read("users/1"), aOne);
    EXPECT_EQ(Read("users/his1"), "one's puzzle in progress");
    EXPECT_EQ(Read("users/his3"), "a history whose profile is gone");
    EXPECT_TRUE(Exists("users/4"));
}

// A list too large to read is kept aside and made again from the profiles.
TEST_F(UserManagerTest, DirectoryTooLargeIsKeptAsideAndMadeAgain)
{
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    WriteProfile(3, "three", true);
    WriteProfile(5, "five", false);
    const std::string aHuge((1 << 20) + 1, '1');
    Write("users/directory.txt", aHuge);
    {
        auto aManager = Manager();
        EXPECT_EQ(Ids(*aManager), (std::vector<int32_t>{3, 5}));
        EXPECT_EQ(CurrentName(*aManager), "three");
    }
    EXPECT_EQ(Read("users/directory.txt.damaged"), aHuge);
    EXPECT_EQ(Read("users/directory.txt"), "3\r\n5\r\n");
    ASSERT_EQ(aReports.size(), 1u);
    EXPECT_EQ(aReports[0], "users/directory.txt is damaged (larger than 1048576 bytes); it was kept as "
                           "users/directory.txt.damaged; the list of players is made again");
}

// A list said to be left as it is stays as it is, also through the saves and the exit: one that
// cannot be read (a pipe, a file without read permission), and one too large that could not be
// moved aside.
TEST_F(UserManagerTest, DirectoryLeftAsItIsIsNeverReplaced)
{
    std::vector<std::string> aReports;
    WriteProfile(3, "three", true);
    {
        RecordFixtures::CatchReports(&aReports);
        ASSERT_EQ(::mkfifo("users/directory.txt", 0600), 0);
        {
            auto aManager = Manager();
            EXPECT_EQ(Ids(*aManager), (std::vector<int32_t>{3}));
            aManager->AddUser("new");
            EXPECT_FALSE(aManager->Save());
            EXPECT_EQ(aManager->GetLastError(), "users/directory.txt is left as it is and not written");
        }
        EXPECT_TRUE(std::filesystem::is_fifo("users/directory.txt"));
        ASSERT_FALSE(aReports.empty());
        EXPECT_NE(aReports[0].find("the list of players is made again and the file is left as it is"),
                  std::string::npos)
            << aReports[0];
        std::filesystem::remove("users/directory.txt");
        std::filesystem::remove("users/1"); // the new player's
    }
    {
        // One that can be written but not read: the write at exit would go through.
        Write("users/directory.txt", "3\r\n7\r\n");
        ::chmod("users/directory.txt", 0222);
        ::chmod(".", 0777);
        ::chmod("users", 0777);
        int aResult = PlatformTest::RunUnprivileged([&] {
            std::vector<std::string> aSaid;
            RecordFixtures::CatchReports(&aSaid);
            {
                auto aManager = Manager();
                if (CurrentName(*aManager) != "three")
                    return 2;
            }
            return aSaid.size() == 1 && aSaid[0].find("the file is left as it is") != std::string::npos ? 0 : 3;
        });
        EXPECT_EQ(aResult, 0);
        struct stat aStat;
        ASSERT_EQ(::stat("users/directory.txt", &aStat), 0);
        EXPECT_EQ(aStat.st_mode & 0777, 0222u);
        ::chmod("users/directory.txt", 0644);
        EXPECT_EQ(Read("users/directory.txt"), "3\r\n7\r\n");
        Mozar::ResetDataFileHooks();
    }
    {
        aReports.clear();
        const std::string aHuge((1 << 20) + 1, '1');
        Write("users/directory.txt", aHuge);
        Mozar::DataFileHooks aHooks;
        aHooks.mReport = [&](const std::string& theText) { aReports.push_back(theText); };
        aHooks.mKeepAside = [](const std::string&, std::string*) { return false; };
        Mozar::SetDataFileHooks(aHooks);
        {
            auto aManager = Manager();
            EXPECT_EQ(CurrentName(*aManager), "three");
        }
        EXPECT_EQ(Read("users/directory.txt"), aHuge);
        ASSERT_FALSE(aReports.empty());
        EXPECT_EQ(aReports[0], "users/directory.txt is damaged (larger than 1048576 bytes) and could not be kept "
                               "aside; it is left as it is; the list of players is made again");
    }
}

TEST_F(UserManagerTest, DestructorSavesProfilesAndDirectory)
{
    {
        auto aManager = Manager();
        User* aUser = aManager->AddUser("zoe");
        aUser->mExpertMode = true;
    }
    auto aAgain = Manager();
    ASSERT_NE(aAgain->GetCurrentUser(), nullptr);
    EXPECT_EQ(aAgain->GetCurrentUser()->mName, "zoe");
    EXPECT_TRUE(aAgain->GetCurrentUser()->mExpertMode);
    EXPECT_TRUE(aAgain->GetCurrentUser()->mIsCurrent);
}

TEST_F(UserManagerTest, DamagedProfileEndsStartUpWithItsMessageAndIsKept)
{
    WriteProfile(2, "two", false);
    const std::string aDamaged = RecordFixtures::Bytes().Int(4).Int(1000).mData;
    Write("users/1", aDamaged);
    Write("users/1.damaged", "an earlier copy");
    Write("users/directory.txt", "1\r\n2\r\n");
    EXPECT_EQ(ThrownText([&] { Manager(); }),
              "users/1 is damaged (name length out of range in user file); it was kept as users/1.damaged.2; the "
              "game starts without this player next time");
    EXPECT_EQ(Read("users/1.damaged.2"), aDamaged);
    EXPECT_EQ(Read("users/1.damaged"), "an earlier copy");
    EXPECT_FALSE(Exists("users/1"));
    EXPECT_EQ(Read("users/directory.txt"), "1\r\n2\r\n"); // nothing written on the way out

    // The next start goes on without it, and its id is not given to a new player.
    auto aManager = Manager();
    EXPECT_EQ(CurrentName(*aManager), "two");
    EXPECT_EQ(Ids(*aManager), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(aManager->GetFreeId(), 3);
}

// A damaged profile that cannot be moved aside (its folder is read-only to this user) would stop
// every start: it is said, naming the file and what is wrong, and the start goes on without it,
// with the file left byte for byte.
TEST_F(UserManagerTest, DamagedProfileThatCannotBeKeptAsideIsSaidAndLeftOut)
{
    namespace fs = std::filesystem;
    WriteProfile(2, "two", true);
    const std::string aDamaged = RecordFixtures::Bytes().Int(4).Int(1000).mData;
    Write("users/1", aDamaged);
    Write("users/directory.txt", "1\r\n2\r\n");
    fs::permissions(".", fs::perms(0755));
    fs::permissions("users", fs::perms(0555));
    const int aResult = PlatformTest::RunUnprivileged([&] {
        std::vector<std::string> aReports;
        RecordFixtures::CatchReports(&aReports);
        try {
            auto aManager = Manager();
            if (CurrentName(*aManager) != "two" || Ids(*aManager) != std::vector<int32_t>{1, 2} ||
                aManager->GetFreeId() != 3)
                return 2;
        } catch (const Utility::Exception&) {
            return 1;
        }
        return aReports == std::vector<std::string>{"users/1 is damaged (name length out of range in user file) and "
                                                    "could not be kept aside; it is left as it is; this player is "
                                                    "left out"}
                   ? 0
                   : 3;
    });
    fs::permissions("users", fs::perms(0755));
    EXPECT_EQ(aResult, 0) << "1: the start stopped, 2: the other player or the ids are wrong, 3: not said as wanted";
    EXPECT_EQ(Read("users/1"), aDamaged);
}

// A profile that cannot be read at all is left out, said, and never written over; one too large
// to read is kept aside first.
TEST_F(UserManagerTest, UnreadableProfilesAreLeftOutAndSaid)
{
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    WriteProfile(3, "three", false);
    std::filesystem::create_directories("users/1");
    const std::string aHuge((1 << 20) + 1, '\0');
    Write("users/2", aHuge);
    Write("users/directory.txt", "1\r\n2\r\n3\r\n");
    {
        auto aManager = Manager();
        EXPECT_EQ(CurrentName(*aManager), "three");
        EXPECT_EQ(aManager->GetFreeId(), 4);
        EXPECT_TRUE(aManager->Save());
    }
    ASSERT_EQ(aReports.size(), 2u);
    EXPECT_EQ(aReports[0], "users/1 cannot be read (a folder); this player is left out and the file is left as it is");
    EXPECT_EQ(
        aReports[1],
        "users/2 is damaged (larger than 1048576 bytes); it was kept as users/2.damaged; this player is left out");
    EXPECT_TRUE(std::filesystem::is_directory("users/1"));
    EXPECT_EQ(Read("users/2.damaged").size(), aHuge.size());
    EXPECT_EQ(Read("users/directory.txt"), "1\r\n2\r\n3\r\n");
}

TEST_F(UserManagerTest, SaveReportsFailedWrites)
{
    auto aManager = Manager();
    aManager->AddUser("x");
    Mozar::DataFileHooks aHooks;
    aHooks.mWrite = [](const std::string&, const Quib::Buffer&, std::string* theError) {
        *theError = "read-only";
        return false;
    };
    Mozar::SetDataFileHooks(aHooks);
    EXPECT_FALSE(aManager->Save());
    EXPECT_EQ(aManager->GetLastError(), "read-only");
}

TEST_F(UserManagerTest, ProgressTests)
{
    const char* const kA = "00000000-0000-0000-0000-00000000000a";
    const char* const kB = "00000000-0000-0000-0000-00000000000b";
    const char* const kC = "00000000-0000-0000-0000-00000000000c";
    mIndex.AddPuzzle("Flora", "a.txt", U(kA));
    mIndex.AddPuzzle("Flora", "b.txt", U(kB));
    mIndex.AddPuzzle("Tutorial", "c.txt", U(kC));
    mScores.mScores[U(kA)] = {3, "x"};
    mScores.mScores[U(kB)] = {3, "x"};
    auto aManager = Manager();
    EXPECT_FALSE(IsLevelCompleted(*aManager, 1)); // no current player
    EXPECT_FALSE(IsCurrentLevelMaxed(*aManager));
    User* aUser = aManager->AddUser("p");
    aUser->mCurrentLevel = 1;
    EXPECT_FALSE(IsCurrentLevelCompleted(*aManager));
    aUser->AddRecord(U(kA), 3, 10);
    EXPECT_FALSE(IsCurrentLevelCompleted(*aManager));
    aUser->AddRecord(U(kB), 4, 10);
    EXPECT_TRUE(IsCurrentLevelCompleted(*aManager));
    EXPECT_TRUE(IsLevelCompleted(*aManager, 1));
    EXPECT_FALSE(IsCurrentLevelMaxed(*aManager));
    aUser->AddRecord(U(kB), 3, 10);
    EXPECT_TRUE(IsLevelMaxed(*aManager, 1));
    EXPECT_FALSE(IsLevelCompleted(*aManager, 0));
    EXPECT_FALSE(IsLevelCompleted(*aManager, 10));
    EXPECT_FALSE(IsLevelCompleted(*aManager, -1));
    EXPECT_FALSE(AreAllTemplesCompleted(*aManager)); // Cupid and the rest are not in this index
    EXPECT_FALSE(AreAllTemplesMaxed(*aManager));
}

TEST_F(UserManagerTest, AllTemplesCompletedAndMaxedNeedEveryTempleButNotTheTutorial)
{
    auto aManager = Manager();
    User* aUser = aManager->AddUser("p");
    for (int aLevel = 1; aLevel < kLevelCount; ++aLevel) {
        Uuid aUuid;
        aUuid.mBytes[0] = uint8_t(aLevel);
        mIndex.AddPuzzle(gTempleNames[aLevel], "x.txt", aUuid);
        mScores.mScores[aUuid] = {2, "x"};
        aUser->AddRecordToLevel(aLevel, aUuid, aLevel == 9 ? 3 : 2, 10);
    }
    EXPECT_TRUE(AreAllTemplesCompleted(*aManager));
    EXPECT_FALSE(AreAllTemplesMaxed(*aManager));
    Uuid aLast;
    aLast.mBytes[0] = 9;
    aUser->AddRecordToLevel(9, aLast, 2, 10);
    EXPECT_TRUE(AreAllTemplesMaxed(*aManager));
}
