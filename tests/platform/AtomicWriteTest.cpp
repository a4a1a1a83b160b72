// The atomic writer's rules: what it may replace, the permissions of what it makes, two writers
// at once, temporary files left by killed writers, and folders made durable.
#include "platform/Files.h"
#include "tests/platform/Unprivileged.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using TestSupport::ReadFileText;
using TestSupport::TempDir;
using TestSupport::WriteFileText;

// Gives the whole st_mode, file type and permission bits together, so callers test it with S_ISREG
// and its kin or mask it with 07777. With theFollow false a link is described itself instead of
// what it leads to. A path that cannot be examined gives 0, which matches no file type.
mode_t ModeOf(const std::string& thePath, bool theFollow = true)
{
    struct stat aStat { };
    if ((theFollow ? ::stat(thePath.c_str(), &aStat) : ::lstat(thePath.c_str(), &aStat)) != 0)
        return 0;
    return aStat.st_mode;
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& theFolder)
{
    // The names stay in the order ListDirectory gives them; nothing is sorted here. Temporary
    // files are listed as well, which is how the tests notice one left behind.
    std::vector<Platform::DirEntry> anEntries;
    Platform::ListDirectory(theFolder, &anEntries);
    std::vector<std::string> aNames;
    for (const Platform::DirEntry& anEntry : anEntries)
        aNames.push_back(anEntry.mName);
    return aNames;
}

// Sets the process's umask for one scope. The destructor puts the old one back even when an ASSERT
// leaves the test early, so later tests do not inherit it.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t theMask) : mOld(::umask(theMask)) { }
    ~ScopedUmask() { ::umask(mOld); }

private:
    mode_t mOld;
};

// Each case puts something at "target" in a fresh folder, writes "new" over it, and checks the
// result, the reason given and what then stands there.
TEST(AtomicWrite, WhatStandsAtTheTargetDecides)
{
    struct Case {
        const char* mName;
        std::function<void(const TempDir&)> mMake; // puts something at "target"
        bool mWritten;
        const char* mError;                         // part of the reason when refused
        std::function<bool(const TempDir&)> mAfter; // what must hold afterwards
    };
    // Builds a check for the given text. It looks at the target without following links, so a link
    // to a file with the right text would not pass as a regular file.
    auto aTargetHas = [](const char* theText) {
        return [theText](const TempDir& d) {
            return S_ISREG(ModeOf(d.File("target"), false)) && ReadFileText(d.File("target")) == theText;
        };
    };
    const Case kCases[] = {
        {"a regular file", [](const TempDir& d) { WriteFileText(d.File("target"), "old"); }, true, "",
         aTargetHas("new")},
        {"nothing", [](const TempDir&) {}, true, "", aTargetHas("new")},
        {"a link to a file",
         [](const TempDir& d) {
             // The link's text is relative, so it resolves against the folder the link is in, not
             // the test's working directory.
             WriteFileText(d.File("real"), "old");
             ASSERT_EQ(::symlink("real", d.File("target").c_str()), 0);
         },
         true, "",
         [](const TempDir& d) {
             // The link must survive as a link while the file behind it gets the new bytes;
             // renaming onto "target" itself would have replaced the link.
             return S_ISLNK(ModeOf(d.File("target"), false)) && ReadFileText(d.File("real")) == "new";
         }},
        {"a link to a link into a folder",
         [](const TempDir& d) {
             ASSERT_TRUE(Platform::MakeDirectory(d.File("sub")));
             WriteFileText(d.File("sub/real"), "old");
             // The chain mixes both kinds of link: "target" leads to "middle" by a relative path,
             // and "middle" to sub/real by an absolute one.
             ASSERT_EQ(::symlink(d.File("sub/real").c_str(), d.File("middle").c_str()), 0);
             ASSERT_EQ(::symlink("middle", d.File("target").c_str()), 0);
         },
         true, "",
         [](const TempDir& d) {
             // Both links must remain, and "real" must be the only name in sub, so no temporary
             // file stays beside the file that was really replaced.
             return S_ISLNK(ModeOf(d.File("target"), false)) && S_ISLNK(ModeOf(d.File("middle"), false)) &&
                    ReadFileText(d.File("sub/real")) == "new" && NamesIn(d.File("sub")).size() == 1;
         }},
        {"a dangling link", [](const TempDir& d) { ASSERT_EQ(::symlink("made", d.File("target").c_str()), 0); }, true,
         "",
         [](const TempDir& d) {
             // A link to nothing counts as a place for a new file: "made" appears where the link
             // points and the link stays.
             return S_ISLNK(ModeOf(d.File("target"), false)) && ReadFileText(d.File("made")) == "new";
         }},
        {"a folder", [](const TempDir& d) { ASSERT_TRUE(Platform::MakeDirectory(d.File("target"))); }, false,
         "a folder", [](const TempDir& d) { return S_ISDIR(ModeOf(d.File("target"))); }},
        {"a FIFO", [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.File("target").c_str(), 0666), 0); }, false, "a FIFO",
         [](const TempDir& d) { return S_ISFIFO(ModeOf(d.File("target"))); }},
        {"a socket",
         [](const TempDir& d) {
             // Binding a Unix socket creates its entry in the file system, and closing the
             // descriptor does not remove it, so a socket still stands at "target" for the write.
             int aSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(aSocket, 0);
             sockaddr_un anAddress{};
             anAddress.sun_family = AF_UNIX;
             std::string aPath = d.File("target");
             // Strictly less, so at least one zero byte of the cleared address remains after the
             // copied path to end it.
             ASSERT_LT(aPath.size(), sizeof(anAddress.sun_path));
             std::copy(aPath.begin(), aPath.end(), anAddress.sun_path);
             ASSERT_EQ(::bind(aSocket, reinterpret_cast<sockaddr*>(&anAddress), sizeof(anAddress)), 0);
             ::close(aSocket);
         },
         false, "a socket", [](const TempDir& d) { return S_ISSOCK(ModeOf(d.File("target"))); }},
        // "-demofile=/dev/null" as root turned the device into a regular file.
        {"a link to a device", [](const TempDir& d) { ASSERT_EQ(::symlink("/dev/null", d.File("target").c_str()), 0); },
         false, "its link leads to a device", [](const TempDir&) { return S_ISCHR(ModeOf("/dev/null")); }},
        {"a read-only file",
         [](const TempDir& d) {
             WriteFileText(d.File("target"), "old");
             // Replacing a file by rename needs write permission on the folder only, so the system
             // would not stop this by itself; the refusal has to come from the writer's look at
             // the file's mode.
             ASSERT_EQ(::chmod(d.File("target").c_str(), 0444), 0);
         },
         false, "read-only", aTargetHas("old")},
        {"a link to a read-only file",
         [](const TempDir& d) {
             WriteFileText(d.File("real"), "old");
             ASSERT_EQ(::chmod(d.File("real").c_str(), 0400), 0);
             ASSERT_EQ(::symlink("real", d.File("target").c_str()), 0);
         },
         false, "read-only", [](const TempDir& d) { return ReadFileText(d.File("real")) == "old"; }},
    };
    // An ASSERT that fails inside mMake returns from that lambda only, so the loop still goes on
    // to the write and the checks, with the test already marked as failed.
    for (const Case& aCase : kCases) {
        TempDir aDir;
        aCase.mMake(aDir);
        // Taken after the setup and before the write, so that a refused write can be held against
        // exactly what was there.
        std::vector<std::string> aBefore = NamesIn(aDir.Path());
        std::string anError;
        bool aWritten = Platform::WriteFileAtomic(aDir.File("target"), "new", &anError);
        EXPECT_EQ(aWritten, aCase.mWritten) << aCase.mName << ": " << anError;
        if (!aCase.mWritten) {
            // The reason must say what stood in the way and also name the path the caller asked
            // for, even when the obstacle is behind a link.
            EXPECT_NE(anError.find(aCase.mError), std::string::npos) << aCase.mName << ": " << anError;
            EXPECT_NE(anError.find(aDir.File("target")), std::string::npos) << anError;
            EXPECT_EQ(NamesIn(aDir.Path()), aBefore) << aCase.mName << ": nothing is left behind";
        }
        EXPECT_TRUE(aCase.mAfter(aDir)) << aCase.mName;
    }
}

// Root ignores permissions, so the read-only rule also holds for a file writable by its owner
// only, written by someone else.
TEST(AtomicWrite, AFileThisUserMayNotWriteIsRefused)
{
    TempDir aDir;
    // Anyone may create and rename files in this folder, so the mode of the file alone is left as
    // a ground for refusal.
    ASSERT_EQ(::chmod(aDir.Path().c_str(), 0777), 0);
    WriteFileText(aDir.File("f"), "old");
    ASSERT_EQ(::chmod(aDir.File("f").c_str(), 0644), 0);
    std::string aTarget = aDir.File("f");
    int aResult = PlatformTest::RunUnprivileged([&] {
        struct stat aStat { };
        // An owner may write a file of mode 0644, so the case needs a different user. A failed
        // stat ends in the same skip.
        if (::stat(aTarget.c_str(), &aStat) != 0 || aStat.st_uid == ::geteuid())
            return 3; // the file is ours after all: nothing to show
        std::string anError;
        if (Platform::WriteFileAtomic(aTarget, "new", &anError))
            return 1;
        return anError.find("read-only") != std::string::npos ? 0 : 2;
    });
    if (aResult == 3)
        GTEST_SKIP() << "the test runs as the file's owner and cannot become anyone else";
    EXPECT_EQ(aResult, 0) << "1: written, 2: another reason";
    EXPECT_EQ(ReadFileText(aTarget), "old");
}

// A new file gets 0666 less the umask: 022 gives 0644 and 077 gives 0600. A replaced file keeps
// its own mode whatever the umask: 0664 under 077 stays 0664, where a new file would have had
// 0600.
TEST(AtomicWrite, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode)
{
    struct Case {
        mode_t mUmask;
        int mOldMode; // -1: no file before
        mode_t mExpected;
    } const kCases[] = {
        {022, -1, 0644},   {077, -1, 0600},   {002, -1, 0664},   {0, -1, 0666},
        {022, 0600, 0600}, {077, 0664, 0664}, {022, 0755, 0755},
    };
    for (const Case& aCase : kCases) {
        TempDir aDir;
        ScopedUmask aMask(aCase.mUmask);
        if (aCase.mOldMode >= 0) {
            WriteFileText(aDir.File("f"), "old");
            // Set by chmod, which the umask does not touch, so the old mode is exactly the one in
            // the table.
            ASSERT_EQ(::chmod(aDir.File("f").c_str(), static_cast<mode_t>(aCase.mOldMode)), 0);
        }
        ASSERT_TRUE(Platform::WriteFileAtomic(aDir.File("f"), "new"));
        // The mask 07777 drops the file type and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(ModeOf(aDir.File("f")) & 07777, aCase.mExpected)
            << "umask " << std::oct << aCase.mUmask << ", old mode " << aCase.mOldMode;
    }
}

// The writer once read the umask by setting it to 0 and back: two threads doing that at once
// could leave the process at umask 000, and every later file world-writable.
TEST(AtomicWrite, TwoWritersAtOnceLeaveTheUmaskAlone)
{
    TempDir aDir;
    ScopedUmask aMask(022);
    constexpr int kFiles = 400;
    // The prefixes keep the two threads' names apart, so they share the folder and the process but
    // not a target. Results are not checked here; a failed write shows in the count of names at
    // the end.
    auto aWriter = [&](const std::string& thePrefix) {
        for (int i = 0; i < kFiles; ++i)
            Platform::WriteFileAtomic(aDir.File(thePrefix + std::to_string(i)), "x");
    };
    std::thread aFirst(aWriter, "a");
    std::thread aSecond(aWriter, "b");
    aFirst.join();
    aSecond.join();
    // The umask can only be read by setting it, so this sets the value it should already have.
    mode_t aNow = ::umask(022);
    EXPECT_EQ(aNow, 022u) << "the process's umask changed";
    // Wrong modes are counted, to give one failure with a number instead of up to 800 separate
    // ones.
    int aWrong = 0;
    for (const std::string& aName : NamesIn(aDir.Path()))
        aWrong += (ModeOf(aDir.File(aName)) & 07777) != 0644 ? 1 : 0;
    EXPECT_EQ(aWrong, 0) << "files with other permissions than 0644";
    // Exactly 800 names: every write arrived and no temporary file was left.
    EXPECT_EQ(NamesIn(aDir.Path()).size(), 2u * kFiles);
}

TEST(AtomicWrite, StaleTemporaryFilesOfOursAreSweptOnTheNextWrite)
{
    TempDir aDir;
    // A writer at work, whose file has not changed for an hour.
    Platform::AtomicFile aSlowWriter;
    ASSERT_TRUE(aSlowWriter.Open(aDir.File("slow.dat")));
    // The open writer already has one file in the folder, its temporary one. The listing is how
    // the test learns that file's name.
    ASSERT_EQ(NamesIn(aDir.Path()).size(), 1u);
    std::string aSlowTemp = NamesIn(aDir.Path())[0];
    // The swept names have a leading dot, then ".tmp-" and exactly six letters or digits at the
    // end, and are old. The one made for "other" goes too, although the write is to save.dat, so
    // the sweep covers the folder and not just the target's own leftovers.
    struct Entry {
        const char* mName;
        int64_t mAge; // seconds
        bool mRemains;
    } const kEntries[] = {
        {".save.dat.tmp-AbC123", 3600, false}, // ours, an hour old: a killed writer's
        {".other.tmp-zzzzzz", 86400, false},
        {".save.dat.tmp-Fresh1", 5, true}, // ours but just made: its writer may not hold it yet
        {".save.dat.tmp-abc", 3600, true}, // not our pattern
        {".save.dat.tmp-ABCDEFG", 3600, true},
        {"save.dat.tmp-ABCDEF", 3600, true}, // no leading dot
        {".save.dat.tmp-AB_DEF", 3600, true},
        {"keep.txt", 3600, true},
    };
    const int64_t aNow = ::time(nullptr);
    for (const Entry& anEntry : kEntries) {
        WriteFileText(aDir.File(anEntry.mName), "left");
        // Access and modification time are both set back, and only after the text is written,
        // since writing would make the file new again.
        struct timeval aTimes[2] = {{aNow - anEntry.mAge, 0}, {aNow - anEntry.mAge, 0}};
        ASSERT_EQ(::utimes(aDir.File(anEntry.mName).c_str(), aTimes), 0);
    }
    ASSERT_TRUE(Platform::MakeDirectory(aDir.File(".dir.tmp-OLDDIR")));
    struct timeval anOld[2] = {{aNow - 3600, 0}, {aNow - 3600, 0}};
    ASSERT_EQ(::utimes(aDir.File(".dir.tmp-OLDDIR").c_str(), anOld), 0);
    // The live writer's file now looks as old as the swept ones, so age and name alone cannot be
    // what saves it.
    ASSERT_EQ(::utimes(aDir.File(aSlowTemp).c_str(), anOld), 0);

    ASSERT_TRUE(Platform::WriteFileAtomic(aDir.File("save.dat"), "new"));
    EXPECT_TRUE(Platform::FileExists(aDir.File(aSlowTemp))) << "a live writer's file is kept";
    ASSERT_TRUE(aSlowWriter.Write("slow", 4));
    // The writer must still be able to finish after the sweep: its temporary file is needed under
    // its name until the commit.
    ASSERT_TRUE(aSlowWriter.Commit());
    EXPECT_EQ(ReadFileText(aDir.File("slow.dat")), "slow");
    for (const Entry& anEntry : kEntries)
        EXPECT_EQ(Platform::FileExists(aDir.File(anEntry.mName)), anEntry.mRemains) << anEntry.mName;
    EXPECT_TRUE(Platform::IsDirectory(aDir.File(".dir.tmp-OLDDIR"))) << "only files are swept";
    EXPECT_EQ(ReadFileText(aDir.File("save.dat")), "new");
}

TEST(AtomicWrite, NewFoldersAndRenamesAreSyncedToDisk)
{
    TempDir aDir;
    std::vector<std::string> aSynced;
    // The observer refers to aSynced, so it is taken off again before the checks and before the
    // vector goes away.
    Platform::SetFolderSyncObserver([&](const std::string& theFolder) { aSynced.push_back(theFolder); });
    bool aMade = Platform::MakeDirectories(aDir.File("a/b/c"));
    bool aWritten = Platform::WriteFileAtomic(aDir.File("a/b/c/f"), "x");
    bool anAgain = Platform::MakeDirectories(aDir.File("a/b")); // there already: nothing new
    Platform::SetFolderSyncObserver(nullptr);
    EXPECT_TRUE(aMade && aWritten && anAgain);
    // Each new folder is an entry in its parent, so making a, b and c syncs the temporary folder,
    // a and a/b in turn. The rename of f then syncs a/b/c, and the repeated MakeDirectories adds
    // nothing.
    EXPECT_EQ(aSynced, (std::vector<std::string>{aDir.Path(), aDir.File("a"), aDir.File("a/b"), aDir.File("a/b/c")}));
}

// A save of the bytes a file already holds changes nothing, so it costs no flush to disk: the file
// stays the same file and no folder is synced. Any other bytes, even one of them, replace it.
TEST(AtomicWrite, SameBytesLeaveTheFileUntouched)
{
    const std::string aBig(100000, 'b'); // read back in several pieces
    std::string aBigLastChanged = aBig;
    // Only the last of 100000 bytes differs, so a comparison that stopped after the first piece
    // would wrongly leave the old file.
    aBigLastChanged.back() = 'c';
    struct Case {
        std::string mOld;
        std::string mNew;
        bool mReplaced;
    } const kCases[] = {
        {"scores\n", "scores\n", false},
        {"", "", false},
        {aBig, aBig, false},
        {"scores\n", "scorez\n", true}, // the same size
        {"scores\n", "scores", true},   // a prefix
        {"scores", "scores\n", true},
        {aBig, aBigLastChanged, true},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(std::to_string(aCase.mOld.size()) + " bytes, then " + std::to_string(aCase.mNew.size()));
        TempDir aDir;
        WriteFileText(aDir.File("f"), aCase.mOld);
        struct stat aBefore { };
        ASSERT_EQ(::stat(aDir.File("f").c_str(), &aBefore), 0);
        std::vector<std::string> aSynced;
        Platform::SetFolderSyncObserver([&](const std::string& theFolder) { aSynced.push_back(theFolder); });
        bool aWritten = Platform::WriteFileAtomic(aDir.File("f"), aCase.mNew);
        Platform::SetFolderSyncObserver(nullptr);
        EXPECT_TRUE(aWritten);
        EXPECT_EQ(ReadFileText(aDir.File("f")), aCase.mNew);
        struct stat anAfter { };
        ASSERT_EQ(::stat(aDir.File("f").c_str(), &anAfter), 0);
        // The inode number tells a replaced file from an untouched one: the new file is made while
        // the old one still exists, so the two cannot share a number.
        EXPECT_EQ(anAfter.st_ino != aBefore.st_ino, aCase.mReplaced);
        // A replacement syncs one folder, the one holding the renamed file; an unchanged save
        // syncs none.
        EXPECT_EQ(aSynced.size(), aCase.mReplaced ? 1u : 0u);
        EXPECT_EQ(NamesIn(aDir.Path()), std::vector<std::string>{"f"});
    }
    // A file made read-only is still refused, also when it holds the bytes already.
    TempDir aDir;
    WriteFileText(aDir.File("f"), "same");
    ASSERT_EQ(::chmod(aDir.File("f").c_str(), 0444), 0);
    std::string anError;
    // Equal bytes must not become a shortcut past the permission check, so this is a refusal and
    // not a success without work.
    EXPECT_FALSE(Platform::WriteFileAtomic(aDir.File("f"), "same", &anError));
    EXPECT_NE(anError.find("read-only"), std::string::npos) << anError;
}

TEST(AtomicWrite, StreamedFileAppearsOnlyOnCommit)
{
    TempDir aDir;
    WriteFileText(aDir.File("cache.wav"), "old");
    {
        // The inner scope makes the destructor run without a Commit, as when a writer gives up
        // halfway.
        Platform::AtomicFile aFile;
        ASSERT_TRUE(aFile.Open(aDir.File("cache.wav")));
        ASSERT_NE(aFile.Stream(), nullptr);
        std::fputs("partial", aFile.Stream());
        // Flushed so that the bytes have really left the stream's buffer; otherwise the old text
        // in cache.wav would prove little.
        std::fflush(aFile.Stream());
        EXPECT_EQ(ReadFileText(aDir.File("cache.wav")), "old");
        // Dropped without Commit: the old file stands and the temporary one goes.
    }
    EXPECT_EQ(ReadFileText(aDir.File("cache.wav")), "old");
    EXPECT_EQ(NamesIn(aDir.Path()).size(), 1u);

    Platform::AtomicFile aFile;
    ASSERT_TRUE(aFile.Open(aDir.File("cache.wav")));
    std::fputs("HEADER--body", aFile.Stream());
    // The stream can be rewound before the commit, as a format whose header is known only at the
    // end needs. The second write covers the first six bytes, turning "HEADER--body" into
    // "header--body".
    std::fseek(aFile.Stream(), 0, SEEK_SET);
    std::fputs("header", aFile.Stream());
    std::string anError;
    ASSERT_TRUE(aFile.Commit(&anError)) << anError;
    EXPECT_EQ(ReadFileText(aDir.File("cache.wav")), "header--body");
    EXPECT_EQ(NamesIn(aDir.Path()).size(), 1u);
}

TEST(ReadWholeFile, AFileOverTheLimitIsRefusedBeforeItIsRead)
{
    TempDir aDir;
    // A sparse 3 GiB file: reading it whole would take gigabytes of memory.
    int aFd = ::open(aDir.File("huge").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(aFd, 0);
    // 3 shifted left by 30 is 3221225472, too large for a 32-bit int, hence the LL. Growing the
    // file this way writes no data.
    ASSERT_EQ(::ftruncate(aFd, 3LL << 30), 0);
    ::close(aFd);
    struct rusage aBefore { };
    ::getrusage(RUSAGE_SELF, &aBefore);
    // Starts with a byte of its own, to show that a refusal leaves the caller's vector as it was.
    std::vector<uint8_t> aData = {7};
    std::string anError;
    EXPECT_FALSE(Platform::ReadWholeFile(aDir.File("huge"), &aData, &anError, 64u << 20));
    // Looked at straight after the call, as later library calls may change errno.
    EXPECT_EQ(errno, EFBIG);
    EXPECT_NE(anError.find("larger than"), std::string::npos) << anError;
    EXPECT_EQ(aData, std::vector<uint8_t>{7});
    struct rusage anAfter { };
    ::getrusage(RUSAGE_SELF, &anAfter);
    // ru_maxrss is a peak that does not fall, so the difference is what the peak grew by. The
    // bound is 256 MiB, well above the 64 MiB limit and far below the file's 3 GiB.
    EXPECT_LT(anAfter.ru_maxrss - aBefore.ru_maxrss, 256L * 1024) << "kilobytes of peak memory taken";

    WriteFileText(aDir.File("exact"), std::string(100, 'x'));
    // The limit is inclusive: 100 bytes pass with a limit of 100 and are refused with 99.
    EXPECT_TRUE(Platform::ReadWholeFile(aDir.File("exact"), &aData, nullptr, 100));
    EXPECT_EQ(aData.size(), 100u);
    EXPECT_FALSE(Platform::ReadWholeFile(aDir.File("exact"), &aData, nullptr, 99));
}

} // namespace
