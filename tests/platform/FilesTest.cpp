// Tests of the file layer: path folding, atomic writes, listings, folders and tree removal.
#include "platform/Files.h"
#include "tests/platform/Unprivileged.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using TestSupport::ReadFileText;
using TestSupport::TempDir;
using TestSupport::WriteFileText;

// Every run of slashes and backslashes, in whatever mix, folds to one forward slash. A leading
// "./" and a single trailing separator survive, and a doubled leading separator also becomes one,
// so a share-style path turns into an ordinary absolute path.
TEST(NativePath, FoldsSeparators)
{
    struct Case {
        const char* mIn;
        const char* mOut;
    };
    // The inputs are C++ literals, so each pair of backslashes is one character. "a\\/\\b" is a,
    // backslash, slash, backslash, b: three separators in a row, which come out as "a/b".
    const Case kCases[] = {
        // in                        expected
        {"", ""},
        {"a", "a"},
        {"users\\\\3", "users/3"},
        {"a\\b/c", "a/b/c"},
        {"a//b", "a/b"},
        {"a\\/\\b", "a/b"},
        {"./x", "./x"},
        {".\\x", "./x"},
        {"dir\\", "dir/"},
        {"/abs//path", "/abs/path"},
        {"\\\\server\\share", "/server/share"},
        {"data.old\\tile.png", "data.old/tile.png"},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Platform::NativePath(aCase.mIn), aCase.mOut) << "input: " << aCase.mIn;
}

// Folders, writes and reads each get a different mix of separators for the same place. The
// read-back with plain slashes proves that real nested folders were made, not one entry with
// backslashes in its name.
TEST(Files, ReadAndWriteThroughBothSeparators)
{
    TempDir aDir;
    ASSERT_TRUE(Platform::MakeDirectories(aDir.Path() + "\\sub\\\\deeper"));
    std::string aError;
    ASSERT_TRUE(Platform::WriteFileAtomic(aDir.Path() + "\\sub//deeper\\f.txt", "hello", &aError)) << aError;
    EXPECT_EQ(ReadFileText(aDir.File("sub/deeper/f.txt")), "hello");

    std::vector<uint8_t> aData;
    ASSERT_TRUE(Platform::ReadWholeFile(aDir.Path() + "/sub\\deeper/f.txt", &aData, &aError)) << aError;
    EXPECT_EQ(std::string(aData.begin(), aData.end()), "hello");
    EXPECT_TRUE(Platform::FileExists(aDir.Path() + "\\sub\\deeper\\f.txt"));
    EXPECT_TRUE(Platform::IsDirectory(aDir.Path() + "\\sub"));
    EXPECT_FALSE(Platform::IsDirectory(aDir.Path() + "\\sub\\deeper\\f.txt"));

    FILE* aFile = Platform::OpenFile(aDir.Path() + "\\sub\\deeper\\f.txt", "rb");
    ASSERT_NE(aFile, nullptr);
    // The buffer holds more than the five bytes of "hello", so a count of exactly 5 also shows
    // that nothing follows the text in the file.
    char aBuffer[8] = {};
    EXPECT_EQ(std::fread(aBuffer, 1, sizeof(aBuffer), aFile), 5u);
    std::fclose(aFile);
    // On Linux a plain fopen of a folder for reading succeeds and only the later read fails, so
    // OpenFile has to turn folders away itself.
    EXPECT_EQ(Platform::OpenFile(aDir.Path() + "\\sub", "rb"), nullptr) << "a folder is not a file";
}

TEST(Files, ReadWholeFileReportsMissingAndFolders)
{
    TempDir aDir;
    // Three bytes are put in beforehand so that a failing read which clears or resizes the output
    // shows up in the size check below.
    std::vector<uint8_t> aData = {1, 2, 3};
    std::string aError;
    EXPECT_FALSE(Platform::ReadWholeFile(aDir.File("missing"), &aData, &aError));
    EXPECT_NE(aError.find("missing"), std::string::npos) << aError;
    EXPECT_EQ(aData.size(), 3u) << "the output is left alone on failure";
    // Emptied so that the message from the first failure cannot satisfy the check after the second
    // one.
    aError.clear();
    EXPECT_FALSE(Platform::ReadWholeFile(aDir.Path(), &aData, &aError));
    EXPECT_FALSE(aError.empty());

    WriteFileText(aDir.File("empty"), "");
    // An empty file is a success, not an error. The vector still holds three bytes from above, so
    // this also checks that a successful read replaces old content. The error pointer may be left
    // out.
    EXPECT_TRUE(Platform::ReadWholeFile(aDir.File("empty"), &aData));
    EXPECT_TRUE(aData.empty());
}

// A FIFO with no writer would block a plain open for ever: every read path refuses it at once,
// and a kept-aside rename never replaces what is already at the new name.
TEST(Files, ReadsRefuseAFifoWithoutWaiting)
{
    TempDir aDir;
    std::string aFifo = aDir.File("pipe");
    ASSERT_EQ(::mkfifo(aFifo.c_str(), 0600), 0);
    std::vector<uint8_t> aData;
    std::string aError;
    EXPECT_FALSE(Platform::ReadWholeFile(aFifo, &aData, &aError));
    EXPECT_NE(aError.find("a FIFO"), std::string::npos) << aError;
    EXPECT_EQ(Platform::OpenFile(aFifo, "rb"), nullptr);
    // The two predicates part ways on a FIFO: something exists at the name, so FileExists is true,
    // but it is not plain. A missing name passes here because there is nothing that could block.
    EXPECT_FALSE(Platform::IsPlainFileOrMissing(aFifo));
    EXPECT_TRUE(Platform::IsPlainFileOrMissing(aDir.File("missing")));
    EXPECT_TRUE(Platform::FileExists(aFifo));

    WriteFileText(aDir.File("kept"), "earlier");
    // A plain rename() would silently replace "kept". The refusal must also leave the FIFO under
    // its old name, because the second rename below still needs it there.
    EXPECT_FALSE(Platform::RenameFileNoReplace(aFifo, aDir.File("kept")));
    std::string aText;
    ASSERT_TRUE(Platform::ReadWholeFile(aDir.File("kept"), &aText));
    EXPECT_EQ(aText, "earlier");
    EXPECT_TRUE(Platform::RenameFileNoReplace(aFifo, aDir.File("kept2")));
    EXPECT_FALSE(Platform::FileExists(aFifo));
}

// A name already taken, even by a link that leads nowhere or to another file, is passed over, and
// the link is left as it is: a dangling NAME.damaged must not stop every later start.
TEST(KeepFileAside, TakenNamesAndLinksArePassedOver)
{
    TempDir aDir;
    const std::string aSave = aDir.File("save");
    WriteFileText(aDir.File("other"), "someone else's");
    // A check that follows links, as stat() does, would find nothing behind this one and take the
    // name ".damaged" for free. The link itself has to count as taken.
    ASSERT_EQ(::symlink(aDir.File("nowhere").c_str(), (aSave + ".damaged").c_str()), 0);
    ASSERT_EQ(::symlink(aDir.File("other").c_str(), (aSave + ".damaged.2").c_str()), 0);
    WriteFileText(aSave + ".damaged.3", "an earlier copy");
    // With ".damaged", ".damaged.2" and ".damaged.3" occupied, the first pass must get
    // ".damaged.4". That copy then occupies its name too, so the second pass must move on to
    // ".damaged.5".
    for (const char* aWanted : {".damaged.4", ".damaged.5"}) {
        WriteFileText(aSave, std::string("damaged ") + aWanted);
        std::string aKept;
        ASSERT_TRUE(Platform::KeepFileAside(aSave, &aKept)) << aWanted;
        EXPECT_EQ(aKept, aSave + aWanted);
        EXPECT_EQ(ReadFileText(aKept), std::string("damaged ") + aWanted);
        // The file is moved, not copied: its old name is free again, which is what lets the next
        // pass write a new save there.
        EXPECT_FALSE(Platform::FileExists(aSave));
    }
    // readlink() adds no terminating zero. The zeroed array, together with a limit one below its
    // size, guarantees one for the string built from it.
    char aTarget[256] = {};
    ASSERT_GT(::readlink((aSave + ".damaged").c_str(), aTarget, sizeof aTarget - 1), 0);
    EXPECT_EQ(std::string(aTarget), aDir.File("nowhere"));
    EXPECT_FALSE(Platform::FileExists(aDir.File("nowhere"))) << "nothing written through the link";
    EXPECT_EQ(ReadFileText(aDir.File("other")), "someone else's");
    EXPECT_EQ(ReadFileText(aSave + ".damaged.3"), "an earlier copy");
}

TEST(WriteFileAtomic, ReplacesWholeAndLeavesNoTemporaryFiles)
{
    TempDir aDir;
    std::string aTarget = aDir.File("save.dat");
    WriteFileText(aTarget, "old content that is longer");
    ::chmod(aTarget.c_str(), 0640);

    // The sizes go from 26 bytes up to 300000 and then down to 0, so both growing and shrinking
    // are covered, and a leftover tail of older content would be seen.
    std::string aBig(300000, 'x');
    std::string aError;
    ASSERT_TRUE(Platform::WriteFileAtomic(aTarget, aBig, &aError)) << aError;
    EXPECT_EQ(ReadFileText(aTarget), aBig);
    ASSERT_TRUE(Platform::WriteFileAtomic(aTarget, "", &aError)) << aError;
    EXPECT_EQ(ReadFileText(aTarget), "");

    struct stat aStat;
    ASSERT_EQ(::stat(aTarget.c_str(), &aStat), 0);
    // Replacing a file by a newly created one would normally give it the new file's mode, so 0640
    // has to be carried over, here through two writes in a row.
    EXPECT_EQ(aStat.st_mode & 0777, 0640u) << "the file keeps its permissions";

    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory(aDir.Path(), &anEntries));
    // The listing leaves out "." and "..", so a count of one means that both writes cleared away
    // whatever they created beside the target.
    ASSERT_EQ(anEntries.size(), 1u);
    EXPECT_EQ(anEntries[0].mName, "save.dat");
}

TEST(WriteFileAtomic, FailureKeepsOldContentAndReports)
{
    TempDir aDir;
    std::string aError;

    // A folder standing where the file should go.
    ASSERT_TRUE(Platform::MakeDirectory(aDir.File("taken")));
    // Content inside the folder makes damage visible: if the failed write had removed or swapped
    // the folder, this file would be gone even if a folder of that name still stood there.
    WriteFileText(aDir.File("taken/inside"), "keep");
    EXPECT_FALSE(Platform::WriteFileAtomic(aDir.File("taken"), "new", &aError));
    EXPECT_FALSE(aError.empty());
    EXPECT_TRUE(Platform::IsDirectory(aDir.File("taken")));
    EXPECT_EQ(ReadFileText(aDir.File("taken/inside")), "keep");

    // A missing folder.
    aError.clear();
    EXPECT_FALSE(Platform::WriteFileAtomic(aDir.File("nowhere/f"), "new", &aError));
    EXPECT_FALSE(aError.empty());

    // Names that are no file.
    EXPECT_FALSE(Platform::WriteFileAtomic(aDir.Path() + "/", "x", &aError));
    // The last part of the path must be able to name a file. The path above ends in a separator
    // and so has no last part, and ".." can only mean a folder.
    EXPECT_FALSE(Platform::WriteFileAtomic(aDir.File(".."), "x", &aError));

    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory(aDir.Path(), &anEntries));
    ASSERT_EQ(anEntries.size(), 1u) << "no temporary file is left behind";
    EXPECT_EQ(anEntries[0].mName, "taken");
}

TEST(WriteFileAtomic, ReadOnlyFolderKeepsOldContent)
{
    TempDir aDir;
    // Everyone may pass through the outer folder, so a process under another account can reach
    // "ro", and a refusal comes from the mode of "ro" and not from the folder above it.
    ASSERT_EQ(::chmod(aDir.Path().c_str(), 0755), 0);
    ASSERT_TRUE(Platform::MakeDirectory(aDir.File("ro")));
    WriteFileText(aDir.File("ro/f"), "old");
    ASSERT_EQ(::chmod(aDir.File("ro/f").c_str(), 0666), 0); // the file itself could be written
    // Creating or renaming an entry needs write permission on the folder, which 0555 withholds.
    // The file stays writable, so falling back to writing in place would succeed and would be
    // caught as result 1.
    ASSERT_EQ(::chmod(aDir.File("ro").c_str(), 0555), 0);
    std::string aTarget = aDir.File("ro/f");
    // Root passes over permission bits, so the write must run without privileges for the folder's
    // mode to matter. The result travels back as a number: 0 means refused with a message that
    // mentions the temporary file.
    int aResult = PlatformTest::RunUnprivileged([&] {
        std::string aError;
        if (Platform::WriteFileAtomic(aTarget, "new", &aError))
            return 1;
        return aError.find("temporary") != std::string::npos ? 0 : 2;
    });
    ::chmod(aDir.File("ro").c_str(), 0755);
    EXPECT_EQ(aResult, 0) << "1: reported success, 2: no reason given";
    EXPECT_EQ(ReadFileText(aTarget), "old");
    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory(aDir.File("ro"), &anEntries));
    EXPECT_EQ(anEntries.size(), 1u);
}

TEST(WriteFileAtomic, FailedWriteKeepsOldContentAndRemovesTemporary)
{
    // A file size limit makes write() fail half-way (EFBIG), as a full disk would.
    TempDir aDir;
    WriteFileText(aDir.File("f"), "old");
    struct rlimit anOld;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &anOld), 0);
    // Starts as a copy so that only the soft limit changes. With the hard limit untouched, the
    // process may raise the soft limit again afterwards without special rights.
    struct rlimit aLimit = anOld;
    aLimit.rlim_cur = 4096;
    // Exceeding the limit also raises SIGXFSZ, whose default action ends the process. It must be
    // ignored before the limit is set, so that write() returns an error instead.
    void (*anOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &aLimit), 0);
    std::string aError;
    bool aWritten = Platform::WriteFileAtomic(aDir.File("f"), std::string(100000, 'n'), &aError);
    ::setrlimit(RLIMIT_FSIZE, &anOld);
    // Limit and handler apply to the whole process, so both are put back before any result is
    // checked; otherwise the test program's own output and later tests would run under them.
    std::signal(SIGXFSZ, anOldHandler);

    EXPECT_FALSE(aWritten);
    EXPECT_NE(aError.find("cannot write"), std::string::npos) << aError;
    EXPECT_EQ(ReadFileText(aDir.File("f")), "old");
    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory(aDir.Path(), &anEntries));
    EXPECT_EQ(anEntries.size(), 1u) << "the temporary file is removed";
}

TEST(ListDirectory, SortedByteOrderWithKinds)
{
    TempDir aDir;
    for (const char* aName : {"b", "B", "a", "a0", "_x", "Z"})
        WriteFileText(aDir.File(aName), "");
    ASSERT_TRUE(Platform::MakeDirectory(aDir.File("dir")));
    // A relative link target is resolved from the folder that holds the link, so "dir" means the
    // folder made just above, whatever the working folder is.
    ASSERT_EQ(::symlink("dir", aDir.File("link").c_str()), 0);

    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory(aDir.Path() + "\\", &anEntries));
    std::vector<std::string> aNames;
    for (const auto& anEntry : anEntries)
        aNames.push_back(anEntry.mName);
    // Byte values decide: 'Z' is 0x5A, '_' is 0x5F and 'a' is 0x61, so capitals come first, then
    // the underscore, then small letters. "a" precedes "a0" because it is a prefix. A locale-aware
    // sort would give another order.
    EXPECT_EQ(aNames, (std::vector<std::string>{"B", "Z", "_x", "a", "a0", "b", "dir", "link"}));
    EXPECT_TRUE(anEntries[6].mIsDirectory);
    EXPECT_FALSE(anEntries[6].mIsLink);
    EXPECT_TRUE(anEntries[7].mIsLink);
    EXPECT_FALSE(anEntries[7].mIsDirectory) << "a link to a folder is not a folder";
    EXPECT_FALSE(anEntries[0].mIsDirectory);

    // Neither a missing path nor a plain file counts as an empty folder: both are reported as
    // failures.
    EXPECT_FALSE(Platform::ListDirectory(aDir.File("missing"), &anEntries));
    EXPECT_FALSE(Platform::ListDirectory(aDir.File("a"), &anEntries));
}

TEST(Directories, MakeAndRemove)
{
    TempDir aDir;
    aDir.ChangeInto();
    EXPECT_TRUE(Platform::MakeDirectory("one"));
    EXPECT_TRUE(Platform::MakeDirectory("one")) << "an existing folder is fine";
    // Only the part before the last separator is created. The final name is left for the caller to
    // write, as the two checks below confirm.
    EXPECT_TRUE(Platform::MakeParentDirectories("users\\\\3\\profile.dat"));
    EXPECT_TRUE(Platform::IsDirectory("users/3"));
    EXPECT_FALSE(Platform::FileExists("users/3/profile.dat"));
    // A bare file name has no folder part, so there is nothing to create, and that counts as
    // success.
    EXPECT_TRUE(Platform::MakeParentDirectories("plain.dat"));
    EXPECT_TRUE(Platform::MakeDirectories("a/b/c/"));
    EXPECT_TRUE(Platform::IsDirectory("a\\b\\c"));

    WriteFileText("file", "");
    EXPECT_FALSE(Platform::MakeDirectory("file"));
    EXPECT_FALSE(Platform::MakeDirectories("file/sub"));
    EXPECT_FALSE(Platform::RemoveFile("one")) << "RemoveFile leaves folders alone";
    EXPECT_TRUE(Platform::RemoveFile("file"));
    EXPECT_FALSE(Platform::RemoveFile("file"));
    // "a" still holds "b/c". RemoveDirectory takes empty folders only; removing a filled one is
    // the job of RemoveTree.
    EXPECT_FALSE(Platform::RemoveDirectory("a")) << "not empty";
    EXPECT_TRUE(Platform::RemoveDirectory("one"));
    EXPECT_FALSE(Platform::FileExists("one"));
}

TEST(Directories, CurrentAndChange)
{
    TempDir aDir;
    aDir.ChangeInto();
    // The starting point is asked for instead of taken from aDir.Path(), since the system reports
    // a path with links resolved, which can differ from the one used to get there.
    std::string aHere = Platform::CurrentDirectory();
    ASSERT_FALSE(aHere.empty());
    EXPECT_EQ(aHere[0], '/');
    ASSERT_TRUE(Platform::MakeDirectories("x\\y"));
    EXPECT_TRUE(Platform::ChangeDirectory("x\\y"));
    EXPECT_EQ(Platform::CurrentDirectory(), aHere + "/x/y");
    EXPECT_FALSE(Platform::ChangeDirectory("missing"));
    // aHere is absolute, so it works from inside "x/y", where the failed change above must have
    // left the process.
    EXPECT_TRUE(Platform::ChangeDirectory(aHere));
}

TEST(Files, ModifiedTime)
{
    TempDir aDir;
    WriteFileText(aDir.File("f"), "x");
    // utimes() takes the access time first and the modification time second. The two differ, so
    // returning the wrong one would fail the comparison below.
    struct timeval aTimes[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimes(aDir.File("f").c_str(), aTimes), 0);
    int64_t aSeconds = 0;
    ASSERT_TRUE(Platform::GetModifiedTime(aDir.File("f"), &aSeconds));
    EXPECT_EQ(aSeconds, 1234567890);
    EXPECT_FALSE(Platform::GetModifiedTime(aDir.File("missing"), &aSeconds));
}

TEST(RemoveTree, RemovesEverythingAndNeverFollowsLinks)
{
    TempDir anOutside;
    WriteFileText(anOutside.File("precious"), "keep me");
    TempDir aDir;
    aDir.ChangeInto();

    ASSERT_TRUE(Platform::MakeDirectories("tree/sub/empty"));
    WriteFileText("tree/file", "1");
    WriteFileText("tree/sub/file", "2");
    // The links cover a folder outside, a file outside and a target that does not exist. Each must
    // be removed as an entry of its own; descending into this one would delete "precious".
    ASSERT_EQ(::symlink(anOutside.Path().c_str(), "tree/sub/outlink"), 0);
    ASSERT_EQ(::symlink(anOutside.File("precious").c_str(), "tree/filelink"), 0);
    ASSERT_EQ(::symlink("nowhere", "tree/dangling"), 0);

    EXPECT_TRUE(Platform::RemoveTree("tree\\"));
    EXPECT_FALSE(Platform::FileExists("tree"));
    EXPECT_EQ(ReadFileText(anOutside.File("precious")), "keep me");
    EXPECT_TRUE(Platform::IsDirectory(anOutside.Path()));

    // A tree that does not exist gives false, so callers cannot read false as proof that something
    // was left behind.
    EXPECT_FALSE(Platform::RemoveTree("tree")) << "nothing there";
    EXPECT_FALSE(Platform::RemoveTree("x"));
}

TEST(RemoveTree, RefusesPlacesOutsideTheWorkingFolder)
{
    TempDir anOutside;
    WriteFileText(anOutside.File("precious"), "keep me");
    ASSERT_TRUE(Platform::MakeDirectory(anOutside.File("victim")));
    WriteFileText(anOutside.File("victim/f"), "keep me too");
    TempDir aDir;
    aDir.ChangeInto();
    ASSERT_TRUE(Platform::MakeDirectories("inner/deep"));
    ASSERT_EQ(::symlink(anOutside.Path().c_str(), "outlink"), 0);
    WriteFileText("inner/deep/f", "");

    // Paths are judged by where they lead, not by how they look: "inner/deep/../.." steps back to
    // the working folder itself, and "inner/deep/../../../" ends one level above it. Both begin
    // with a harmless-looking inner folder.
    const std::string kRefused[] = {
        "",
        ".",
        "..",
        "./",
        "/",
        "\\",
        "inner/..",
        "inner/deep/../..",
        "../" + anOutside.Path(),
        anOutside.Path(),
        anOutside.File("victim"),
        aDir.Path(),      // the working folder itself
        "outlink",        // a link where the tree should be
        "outlink/victim", // a tree reached through a link
        "inner/../outlink/victim",
        "inner/deep/../../../",
    };
    // Both trees are checked after every path, so a call that returns false but has already
    // deleted something is caught with the path that caused it.
    for (const std::string& aPath : kRefused) {
        EXPECT_FALSE(Platform::RemoveTree(aPath)) << "path: '" << aPath << "'";
        EXPECT_EQ(ReadFileText(anOutside.File("victim/f")), "keep me too") << aPath;
        EXPECT_TRUE(Platform::FileExists("inner/deep/f")) << aPath;
    }
    EXPECT_EQ(ReadFileText(anOutside.File("precious")), "keep me");
    EXPECT_TRUE(Platform::FileExists("outlink"));

    // Absolute paths inside the working folder, and ".." that stays inside, are fine.
    EXPECT_TRUE(Platform::RemoveTree(aDir.Path() + "/inner/deep"));
    // Made again because the call above removed it, so that every part of the next path exists.
    // That path goes down two levels, up two and into "inner", never leaving the working folder.
    EXPECT_TRUE(Platform::MakeDirectory("inner/deep"));
    EXPECT_TRUE(Platform::RemoveTree("inner/deep/../../inner"));
    EXPECT_FALSE(Platform::FileExists("inner"));
}

} // namespace

namespace {

using TestSupport::ScopedEnv;

// The account's home folder, as the password database has it.
std::string AccountHome()
{
    // Looks up the real user ID and ignores HOME, which gives the test a reference that does not
    // depend on the variable it changes. A missing entry or folder yields an empty string.
    const struct passwd* anEntry = ::getpwuid(::getuid());
    return anEntry != nullptr && anEntry->pw_dir != nullptr ? anEntry->pw_dir : "";
}

TEST(UserDataFolder, FollowsTheXdgRules)
{
    const std::string anAccount = AccountHome();
    ASSERT_FALSE(anAccount.empty()) << "this account has no home folder in the password database";
    struct Case {
        const char* mVariable; // the folder's XDG variable, set to mXdg
        const char* mXdg;
        const char* mHome;
        std::string (*mFolder)();
        std::string mExpected; // "~" stands for the account's home folder
    };
    // Only an absolute XDG value is used. Unset, empty and relative ones fall back to HOME plus
    // the default subfolder, and HOME is held to the same standard before the account's folder
    // takes over. With XDG_DATA_HOME "relative/path" and HOME "/home/ann", the result is
    // "/home/ann/.local/share/tesselon".
    const Case kCases[] = {
        // XDG variable          value           HOME          folder                     expected
        {"XDG_DATA_HOME", "/data/home", "/home/ann", Platform::UserDataFolder, "/data/home/tesselon"},
        {"XDG_DATA_HOME", nullptr, "/home/ann", Platform::UserDataFolder, "/home/ann/.local/share/tesselon"},
        {"XDG_DATA_HOME", "", "/home/ann", Platform::UserDataFolder, "/home/ann/.local/share/tesselon"},
        {"XDG_DATA_HOME", "relative/path", "/home/ann", Platform::UserDataFolder, "/home/ann/.local/share/tesselon"},
        {"XDG_DATA_HOME", nullptr, nullptr, Platform::UserDataFolder, "~/.local/share/tesselon"},
        {"XDG_DATA_HOME", nullptr, "not/abs", Platform::UserDataFolder, "~/.local/share/tesselon"},
        {"XDG_CONFIG_HOME", "/conf", "/home/ann", Platform::UserConfigFolder, "/conf/tesselon"},
        {"XDG_CONFIG_HOME", nullptr, "/home/ann", Platform::UserConfigFolder, "/home/ann/.config/tesselon"},
        {"XDG_CONFIG_HOME", "rel", "/home/ann", Platform::UserConfigFolder, "/home/ann/.config/tesselon"},
        {"XDG_CONFIG_HOME", nullptr, nullptr, Platform::UserConfigFolder, "~/.config/tesselon"},
        {"XDG_CACHE_HOME", "/cache", "/home/ann", Platform::UserCacheFolder, "/cache/tesselon"},
        {"XDG_CACHE_HOME", "", "/home/ann", Platform::UserCacheFolder, "/home/ann/.cache/tesselon"},
        {"XDG_CACHE_HOME", nullptr, "", Platform::UserCacheFolder, "~/.cache/tesselon"},
    };
    for (const Case& aCase : kCases) {
        // Both variables are set for every row, with nullptr standing for unset, so the
        // environment the tests were started in cannot leak into a result.
        ScopedEnv aXdg(aCase.mVariable, aCase.mXdg);
        ScopedEnv aHome("HOME", aCase.mHome);
        std::string anExpected = aCase.mExpected;
        // Only the leading "~" is swapped out. For an account folder of "/home/ann",
        // "~/.cache/tesselon" becomes "/home/ann/.cache/tesselon".
        if (anExpected[0] == '~')
            anExpected = anAccount + anExpected.substr(1);
        // The same folder function is called for several rows with different answers, so it has to
        // look at the environment on each call; a result remembered from the first call would fail
        // here.
        EXPECT_EQ(aCase.mFolder(), anExpected) << aCase.mVariable << "=" << (aCase.mXdg ? aCase.mXdg : "(unset)")
                                               << " HOME=" << (aCase.mHome ? aCase.mHome : "(unset)");
    }
}

} // namespace
