// Tests of single-instance detection, the notice between copies, and checked web addresses.
#include "platform/SingleInstance.h"
#include "platform/Files.h"
#include "platform/WebAddress.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Platform;
using TestSupport::TempDir;

TEST(SingleInstance, SecondCopyIsToldAndItsNoticeArrives)
{
    TestSupport::TempDir aDir;
    SingleInstance aFirst;
    std::string anError;
    ASSERT_EQ(aFirst.Acquire("TesselonMutex", aDir.Path(), &anError), SingleInstance::Outcome::First) << anError;
    EXPECT_TRUE(aFirst.IsHeld());
    // Polling does not wait: with no notice there it returns false at once.
    EXPECT_FALSE(aFirst.PollNotice("NotifyTesselon")) << "nothing sent yet";

    // flock belongs to the open file, so a second copy must be another process to be refused.
    pid_t aChild = ::fork();
    ASSERT_GE(aChild, 0);
    // The child reports through its exit status, as a failed check in its copy of gtest would not
    // reach the parent. It leaves by _exit, which skips destructors: the copies of aFirst and aDir
    // stand for things the parent still uses.
    if (aChild == 0) {
        SingleInstance aSecond;
        SingleInstance::Outcome anOutcome = aSecond.Acquire("TesselonMutex", aDir.Path());
        // The && order matters: notices are sent once the lock is refused, and the junk goes ahead
        // of the real one.
        bool aSent = anOutcome == SingleInstance::Outcome::AlreadyRunning && aSecond.Notify("junk") &&
                     aSecond.Notify("NotifyTesselon");
        ::_exit(aSent ? 0 : 1);
    }
    int aStatus = 0;
    // Waiting for the child first means both messages have been sent before the parent polls, so
    // the result does not depend on timing.
    ASSERT_EQ(::waitpid(aChild, &aStatus, 0), aChild);
    ASSERT_TRUE(WIFEXITED(aStatus));
    EXPECT_EQ(WEXITSTATUS(aStatus), 0) << "the second copy saw the first and sent its notice";
    // One poll reads past messages with another text until it finds the one asked for.
    EXPECT_TRUE(aFirst.PollNotice("NotifyTesselon")) << "the junk before it is dropped";
    EXPECT_FALSE(aFirst.PollNotice("NotifyTesselon")) << "once per notice";

    aFirst.Release();
    SingleInstance aThird;
    EXPECT_EQ(aThird.Acquire("TesselonMutex", aDir.Path()), SingleInstance::Outcome::First) << "free after release";
}

// Copies that share the player's folder never run together, whatever their runtime folders: the
// lock is in the player's folder too, and the notice goes to the socket its lock file names.
TEST(SingleInstance, CopiesOnOneSavesFolderMeetWhateverTheirRuntimeFolders)
{
    TempDir aDir;
    // The saves folder is shared by the copies, while each runtime folder may differ.
    const std::string aSaves = aDir.File("saves"), aRun1 = aDir.File("run1"), aRun2 = aDir.File("run2");
    for (const std::string& aFolder : {aSaves, aRun1, aRun2})
        ASSERT_TRUE(MakeDirectories(aFolder));
    SingleInstance aFirst;
    std::string anError;
    ASSERT_EQ(aFirst.Acquire("TesselonMutex", std::vector<std::string>{aRun1, aSaves}, &anError),
              SingleInstance::Outcome::First)
        << anError;
    // There is a lock in each folder, but one socket, in the first folder of the list. A copy that
    // knows just the saves folder has to learn of run1 from the lock file.
    EXPECT_EQ(aFirst.LockPaths(),
              (std::vector<std::string>{aRun1 + "/TesselonMutex.lock", aSaves + "/TesselonMutex.lock"}));
    EXPECT_EQ(aFirst.SocketPath(), aRun1 + "/TesselonMutex.sock");
    struct Case {
        const char* mWhat;
        std::vector<std::string> mFolders;
    };
    // In the first row the run2 lock is free and the saves lock is refused. In the last row both
    // locks are already taken.
    const Case kCases[] = {
        {"another runtime folder", {aRun2, aSaves}},
        {"no runtime folder", {aSaves}},
        {"the same runtime folder", {aRun1, aSaves}},
    };
    for (const Case& c : kCases) {
        SingleInstance aSecond;
        ASSERT_EQ(aSecond.Acquire("TesselonMutex", c.mFolders), SingleInstance::Outcome::AlreadyRunning) << c.mWhat;
        // Acquiring is all or nothing: a lock already taken is given up when a later folder
        // refuses.
        EXPECT_FALSE(aSecond.IsHeld()) << c.mWhat << ": it holds no lock of the first's folders";
        EXPECT_TRUE(aSecond.Notify("NotifyTesselon")) << c.mWhat;
        EXPECT_TRUE(aFirst.PollNotice("NotifyTesselon")) << c.mWhat << ": the first is told";
    }
    // A runtime folder of its own is held no longer once the second gave up.
    SingleInstance aThird;
    // This works while aFirst still holds its locks, because run2 is not among its folders.
    EXPECT_EQ(aThird.Acquire("TesselonMutex", aRun2), SingleInstance::Outcome::First);
    // Both must let go: aNext needs run2 from aThird and saves from aFirst.
    aFirst.Release();
    aThird.Release();
    SingleInstance aNext;
    EXPECT_EQ(aNext.Acquire("TesselonMutex", std::vector<std::string>{aRun2, aSaves}), SingleInstance::Outcome::First)
        << "free after release";
}

// Without a runtime folder the default is the player's folder, where the saves are.
TEST(SingleInstance, DefaultFoldersIncludeThePlayersFolder)
{
    TempDir aDir;
    TestSupport::ScopedEnv aData("XDG_DATA_HOME", aDir.File("data").c_str());
    {
        // Null stands for an unset variable. The block ends this override before the same variable
        // gets another value below.
        TestSupport::ScopedEnv aRuntime("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(SingleInstance::DefaultFolders(), (std::vector<std::string>{aDir.File("data/tesselon")}));
    }
    ASSERT_TRUE(MakeDirectories(aDir.File("run")));
    TestSupport::ScopedEnv aRuntime("XDG_RUNTIME_DIR", aDir.File("run").c_str());
    // The runtime folder comes first, which makes it the place of the socket.
    EXPECT_EQ(SingleInstance::DefaultFolders(),
              (std::vector<std::string>{aDir.File("run"), aDir.File("data/tesselon")}));
}

TEST(SingleInstance, NamesAreMadeSafeForFiles)
{
    EXPECT_EQ(SingleInstance::SafeName("Tesselon Mutex"), "Tesselon_Mutex");
    // Each slash becomes an underscore and dots stay. One more underscore goes in front, so that
    // the name does not begin with a dot.
    EXPECT_EQ(SingleInstance::SafeName("../../etc/x"), "_.._.._etc_x");
    // An empty name still has to give a file name, and a long one is cut to 64 characters.
    EXPECT_EQ(SingleInstance::SafeName(""), "_");
    EXPECT_EQ(SingleInstance::SafeName(std::string(100, 'a')).size(), 64u);
    SingleInstance anInstance;
    std::string anError;
    // Failed is kept apart from AlreadyRunning, so a folder that cannot be used is not taken for
    // another copy.
    EXPECT_EQ(anInstance.Acquire("x", "/nonexistent/folder", &anError), SingleInstance::Outcome::Failed);
    EXPECT_FALSE(anError.empty());
}

TEST(WebAddress, OnlyPlainHttpAndHttpsAddressesPass)
{
    struct Case {
        const char* mAddress;
        bool mSafe;
    };
    // The scheme is compared without regard to case, and a user name, port, query and fragment may
    // follow. The host must not be empty. A leading dash is refused in the address and in the
    // host, where a command could read it as an option. Spaces, quotes, backquotes, control
    // characters and bytes above ASCII are refused too.
    const Case kCases[] = {
        // address                                       safe
        {"http://www.example.com/", true},
        {"HTTPS://example.com/a?b=c&d=%20e#f", true},
        {"https://user@example.com:8080/x", true},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-http://example.com", false},
        {"http://", false},
        {"http:///path", false},
        {"http://-oProxyCommand=x", false},
        {"http://example.com/a b", false},
        {"http://example.com/\"quoted\"", false},
        {"http://example.com/`id`", false},
        {"http://example.com/\n", false},
        {"http://ex\xC3\xA4mple.com/", false},
        {"http://example.com/$(id)", true}, // harmless without a shell
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(IsSafeWebAddress(aCase.mAddress), aCase.mSafe) << aCase.mAddress;
    // Its characters are all allowed, so the length of 19 + 2100 = 2119 is what gets it refused.
    EXPECT_FALSE(IsSafeWebAddress("http://example.com/" + std::string(2100, 'a')));
}

TEST(WebAddress, OpeningGoesThroughTheInstalledBrowserAfterTheCheck)
{
    RecordingWebBrowser aBrowser;
    ScopedWebBrowser aScope(&aBrowser);
    std::string anError;
    EXPECT_TRUE(OpenWebAddress("https://example.com/tesselon", &anError));
    EXPECT_FALSE(OpenWebAddress("file:///etc/passwd", &anError));
    EXPECT_FALSE(anError.empty());
    // A browser that fails still records the address, but the caller gets false.
    aBrowser.SetFails(true);
    EXPECT_FALSE(OpenWebAddress("https://example.com/again", &anError));
    // The file address is missing from the list: it was refused before the browser was asked.
    EXPECT_EQ(aBrowser.Opened(),
              (std::vector<std::string>{"https://example.com/tesselon", "https://example.com/again"}));
}

} // namespace
