// The writable folder laid over a data folder the player cannot write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"
#include "platform/Saves.h"
#include "tests/support/TestSupport.h"

namespace {

// Works in a data folder "data" with an overlay "over" beside it, and removes the overlay after.
class OverlayTest : public ::testing::Test {
protected:
    // Lays out the shipped files first and sets the overlay last, so that they lie in the data
    // folder itself. The overlay's path is built from the temporary folder's own path, because the
    // working folder changes to "data" after that. The folder "over" is not created here: the
    // first write has to make it.
    void SetUp() override
    {
        mDir.ChangeInto();
        Platform::MakeDirectories("data/levels");
        Platform::MakeDirectories("data/users");
        TestSupport::WriteFileText("data/levels/levels.txt", "shipped index");
        TestSupport::WriteFileText("data/levels/maxedscores.txt", "shipped scores");
        TestSupport::WriteFileText("data/users/1", "old profile");
        mOver = mDir.Path() + "/over";
        ASSERT_TRUE(Platform::ChangeDirectory("data"));
        Platform::SetWritableFolder(mOver);
    }
    // The writable folder is a setting of the whole process; an empty name turns the overlay off
    // for the tests that follow.
    void TearDown() override { Platform::SetWritableFolder(""); }

    // Reads through the Platform layer, so the overlay and its routes apply;
    // TestSupport::ReadFileText with a full path shows what lies in one particular folder. A
    // failed read gives a marker, which keeps it apart from an empty file.
    static std::string Read(const std::string& thePath)
    {
        std::vector<uint8_t> aData;
        if (!Platform::ReadWholeFile(thePath, &aData))
            return "(unreadable)";
        return std::string(aData.begin(), aData.end());
    }

    TestSupport::TempDir mDir;
    std::string mOver;
};

} // namespace

TEST_F(OverlayTest, WritesGoAboveAndReadsFallThrough)
{
    EXPECT_EQ(Read("levels/levels.txt"), "shipped index");
    // The backslash counts as a separator: the file is read back below with a slash, and lies in
    // the subfolder "levels" of the overlay.
    ASSERT_TRUE(Platform::WriteFileAtomic("levels\\maxedscores.txt", std::string("player scores")));
    EXPECT_EQ(Read("levels/maxedscores.txt"), "player scores");
    EXPECT_EQ(TestSupport::ReadFileText(mDir.Path() + "/data/levels/maxedscores.txt"), "shipped scores")
        << "the data folder is never written";
    EXPECT_EQ(TestSupport::ReadFileText(mOver + "/levels/maxedscores.txt"), "player scores");
    // Present in the data folder alone, and still found by its plain name.
    EXPECT_TRUE(Platform::FileExists("users/1"));
    EXPECT_FALSE(Platform::FileExists("users/2"));
}

TEST_F(OverlayTest, FoldersListBothLevelsOnce)
{
    // Succeeds although the data folder already has "users".
    ASSERT_TRUE(Platform::MakeDirectory("users"));
    ASSERT_TRUE(Platform::WriteFileAtomic("users/2", std::string("new")));
    // This name now exists on both levels. The listing must show it once, and a read must give the
    // upper copy.
    ASSERT_TRUE(Platform::WriteFileAtomic("users/1", std::string("newer")));
    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory("users", &anEntries));
    std::vector<std::string> aNames;
    for (const Platform::DirEntry& anEntry : anEntries)
        aNames.push_back(anEntry.mName);
    // Compared as a list, so the order counts too: "2" from the overlay comes after "1".
    EXPECT_EQ(aNames, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Read("users/1"), "newer");
}

TEST_F(OverlayTest, RemovalsRenamesAndStreamsStayAbove)
{
    // Neither level has a "music" folder yet, so the write must create it in the overlay.
    ASSERT_TRUE(Platform::WriteFileAtomic("music/x.part", std::string("wave")));
    ASSERT_TRUE(Platform::RenameFile("music/x.part", "music/x.wav"));
    EXPECT_EQ(Read("music/x.wav"), "wave");
    // A stream opened for writing is sent to the overlay as well; the full path below proves where
    // it went.
    FILE* aFile = Platform::OpenFile("demo.dmo", "wb");
    ASSERT_NE(aFile, nullptr);
    std::fputs("d", aFile);
    std::fclose(aFile);
    EXPECT_TRUE(Platform::FileExists(mOver + "/demo.dmo"));
    EXPECT_TRUE(Platform::RemoveFile("demo.dmo"));
    EXPECT_FALSE(Platform::FileExists("demo.dmo"));
    // The file can be read through the overlay but has no copy there, so there is nothing that may
    // be removed.
    EXPECT_FALSE(Platform::RemoveFile("levels/levels.txt")) << "the data folder's own files stay";
    EXPECT_TRUE(Platform::FileExists("levels/levels.txt"));
}

TEST_F(OverlayTest, AbsolutePathsAndNoOverlayAreLeftAlone)
{
    std::string anAbsolute = mDir.Path() + "/data/levels/levels.txt";
    // A full path comes back unchanged although an overlay is set.
    EXPECT_EQ(Platform::OverlaidPath(anAbsolute, true), anAbsolute);
    // Without an overlay, a relative name means the working folder again, which SetUp made "data".
    Platform::SetWritableFolder("");
    ASSERT_TRUE(Platform::WriteFileAtomic("plain.txt", std::string("here")));
    EXPECT_EQ(TestSupport::ReadFileText(mDir.Path() + "/data/plain.txt"), "here");
}

TEST_F(OverlayTest, RoutesTakeTheirNamesToFoldersOfTheirOwn)
{
    TestSupport::WriteFileText("registry.txt", "the build's settings");
    const std::string aSettings = mDir.Path() + "/config", aCache = mDir.Path() + "/cache";
    // A route sends names that begin with its first argument to a folder of its own. With true,
    // that folder alone is seen, and the data folder's files under such names disappear from reads
    // and listings.
    Platform::AddWritableRoute("users/", mOver, true);
    Platform::AddWritableRoute("registry.txt", aSettings, true);
    // The prefix may end in the middle of a file name: "music/cached_x.wav" goes to the cache,
    // while "music/x.txt" beside it stays with the general overlay. The whole relative path is
    // kept below the route's folder, "music" included.
    Platform::AddWritableRoute("music/cached_", aCache);
    // A route that sees its folder alone hides what the data folder holds under that name.
    EXPECT_FALSE(Platform::FileExists("registry.txt"));
    EXPECT_FALSE(Platform::FileExists("users/1"));
    std::vector<Platform::DirEntry> anEntries;
    // Nothing is in the route's folder yet. A failed listing and an empty one are both accepted;
    // entries are not.
    EXPECT_FALSE(Platform::ListDirectory("users", &anEntries) && !anEntries.empty());
    ASSERT_TRUE(Platform::WriteFileAtomic("registry.txt", std::string("mine")));
    ASSERT_TRUE(Platform::WriteFileAtomic("users/2", std::string("new")));
    // Written with a backslash, the name must still match the route's prefix, which has a slash.
    ASSERT_TRUE(Platform::WriteFileAtomic("music\\cached_x.wav", std::string("wave")));
    ASSERT_TRUE(Platform::WriteFileAtomic("music/x.txt", std::string("other")));
    EXPECT_EQ(TestSupport::ReadFileText(aSettings + "/registry.txt"), "mine");
    EXPECT_EQ(TestSupport::ReadFileText(aCache + "/music/cached_x.wav"), "wave");
    EXPECT_EQ(TestSupport::ReadFileText(mOver + "/music/x.txt"), "other");
    EXPECT_EQ(TestSupport::ReadFileText(mOver + "/users/2"), "new");
    EXPECT_EQ(Read("registry.txt"), "mine");
    EXPECT_EQ(Read("music/cached_x.wav"), "wave");
    ASSERT_TRUE(Platform::ListDirectory("users", &anEntries));
    // The shipped "users/1" stays hidden even when the route's folder has a file of its own to
    // list.
    ASSERT_EQ(anEntries.size(), 1u);
    EXPECT_EQ(anEntries[0].mName, "2");
    // The write to "registry.txt" above went to the settings folder and left this copy as it was.
    EXPECT_EQ(TestSupport::ReadFileText(mDir.Path() + "/data/registry.txt"), "the build's settings");
    // A new writable folder drops the routes.
    Platform::SetWritableFolder(mOver);
    EXPECT_TRUE(Platform::FileExists("users/1"));
    EXPECT_EQ(Read("registry.txt"), "the build's settings");
}

// Both copies of a file are reachable by name: the player's (there or not) and the shipped one
// beneath, whichever a read would find.
TEST_F(OverlayTest, BothCopiesOfAFileAreNamed)
{
    std::string anOwn, aBeneath;
    // Gives both paths without regard to which copies exist; the player's is not there yet.
    ASSERT_TRUE(Platform::OverlayCopies("levels\\maxedscores.txt", &anOwn, &aBeneath));
    EXPECT_EQ(anOwn, mOver + "/levels/maxedscores.txt");
    EXPECT_EQ(Read(aBeneath), "shipped scores");
    EXPECT_FALSE(Platform::FileExists(anOwn));
    EXPECT_FALSE(Platform::IsDirectory(mOver + "/levels")) << "no folder is made";
    // The paths taken before this write stay valid after it: the first now leads to the new copy,
    // the second still to the shipped one.
    ASSERT_TRUE(Platform::WriteFileAtomic("levels/maxedscores.txt", std::string("player scores")));
    EXPECT_EQ(Read(anOwn), "player scores");
    EXPECT_EQ(Read(aBeneath), "shipped scores");
    EXPECT_FALSE(Platform::OverlayCopies(mOver + "/levels/maxedscores.txt", &anOwn, &aBeneath)) << "absolute";
    Platform::SetWritableFolder("");
    EXPECT_FALSE(Platform::OverlayCopies("levels/maxedscores.txt", &anOwn, &aBeneath)) << "no overlay";
}

// The player's folder as the game lays it (Platform::RouteSaves): a puzzle or a picture put into
// it never stands in for the data folder's own, in a read or a listing; what the game writes
// there (the score file, the players, a demo) is read from there.
TEST_F(OverlayTest, RoutedSavesAreTheOnlyFilesReadFromThePlayersFolder)
{
    // The same name is put into the player's folder below, so the two texts tell which copy a read
    // has found.
    TestSupport::WriteFileText(mDir.Path() + "/data/levels/bacchus01.txt", "shipped puzzle");
    Platform::RouteSaves(mOver);
    for (const char* aFile : {"levels/bacchus01.txt", "levels/maxedscores.txt", "users/1", "venmoor.dmo",
                              "images/title.png", "levels/maxedscores.txt.damaged"}) {
        // Full paths put these files straight into the player's folder, past the routes, as if
        // someone had copied them there by hand.
        ASSERT_TRUE(Platform::MakeParentDirectories(mOver + "/" + aFile));
        // The text names the file itself, so a read that ended at the wrong file would show which
        // one it was.
        TestSupport::WriteFileText(mOver + "/" + aFile, std::string("player's ") + aFile);
    }
    struct Case {
        const char* mPath;
        const char* mRead;
    };
    // A puzzle in the player's folder loses to the shipped one however its path is spelled. A
    // picture that exists there alone is not found at all. The score file, its ".damaged" copy, a
    // player's file and a demo come from the player's folder.
    const Case kCases[] = {
        {"levels/bacchus01.txt", "shipped puzzle"},
        {"levels\\bacchus01.txt", "shipped puzzle"},
        {"./levels/bacchus01.txt", "shipped puzzle"},
        {"images/title.png", "(unreadable)"},
        {"levels/levels.txt", "shipped index"},
        {"levels/maxedscores.txt", "player's levels/maxedscores.txt"},
        {"levels/maxedscores.txt.damaged", "player's levels/maxedscores.txt.damaged"},
        {"users/1", "player's users/1"},
        {"venmoor.dmo", "player's venmoor.dmo"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Read(c.mPath), c.mRead) << c.mPath;
    EXPECT_FALSE(Platform::FileExists("images/title.png"));
    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory("levels", &anEntries));
    std::string aNames;
    for (const Platform::DirEntry& anEntry : anEntries)
        aNames += anEntry.mName + " ";
    // One string checks names, order and number together: the puzzle lies in both folders and is
    // listed once, and the score file and its damaged copy take their places among the shipped
    // names.
    EXPECT_EQ(aNames, "bacchus01.txt levels.txt maxedscores.txt maxedscores.txt.damaged ");
    ASSERT_TRUE(Platform::ListDirectory(".", &anEntries));
    aNames.clear();
    for (const Platform::DirEntry& anEntry : anEntries)
        aNames += anEntry.mName + " ";
    EXPECT_EQ(aNames, "levels users venmoor.dmo ") << "the player's images/ is not listed";
}

// A folder is inside another when it is that folder or below it, links and ".." resolved, and
// whether the inner one exists yet or not.
TEST_F(OverlayTest, PlayersFolderInsideTheDataFolder)
{
    const std::string aData = mDir.Path() + "/data";
    ASSERT_TRUE(Platform::MakeDirectories(mDir.Path() + "/elsewhere"));
    // A second name for the data folder, so that a plain comparison of path texts would miss it.
    ASSERT_EQ(::symlink(aData.c_str(), (mDir.Path() + "/link").c_str()), 0);
    struct Case {
        std::string mFolder;
        bool mInside;
    };
    // "data-other" begins with the same letters as "data" but is its neighbour, so whole path
    // parts must be compared. The temporary folder holds the data folder and is therefore not
    // inside it. Several of the folders do not exist, among them the one reached through the link.
    const Case kCases[] = {
        {aData, true},
        {aData + "/", true},
        {aData + "/tesselon", true},
        {aData + "/levels/tesselon/deeper", true},
        {mDir.Path() + "/link/tesselon", true},
        {mDir.Path() + "/elsewhere/../data/x", true},
        {mDir.Path() + "/data-other", false},
        {mDir.Path() + "/elsewhere/tesselon", false},
        {mDir.Path(), false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Platform::IsSameOrInside(c.mFolder, aData), c.mInside) << c.mFolder;
}

// The single-instance lock's folders hold a data folder named by TESSELON_DATA_DIR as well as the
// player's own.
TEST_F(OverlayTest, LockFoldersHoldANamedDataFolder)
{
    const char* anOld = std::getenv("TESSELON_DATA_DIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string aSaved = anOld != nullptr ? anOld : "";
    ::setenv("TESSELON_DATA_DIR", (mDir.Path() + "/data").c_str(), 1);
    const std::vector<std::string> aFolders = Platform::SaveLockFolders();
    // The environment is put back before the checks, for the tests that follow. A variable that
    // was not set is removed again and not left behind as an empty one.
    if (anOld != nullptr)
        ::setenv("TESSELON_DATA_DIR", aSaved.c_str(), 1);
    else
        ::unsetenv("TESSELON_DATA_DIR");
    EXPECT_NE(std::find(aFolders.begin(), aFolders.end(), mDir.Path() + "/data"), aFolders.end());
    // An empty name means that there is no such folder to look for in the list.
    if (!Platform::UserDataFolder().empty()) {
        EXPECT_NE(std::find(aFolders.begin(), aFolders.end(), Platform::UserDataFolder()), aFolders.end());
    }
}
