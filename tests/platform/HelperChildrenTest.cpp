// A message box shown in a child process (as SDL shows it on X11) never outlives the program that
// asked for it, and never keeps its single-instance lock.
#include "platform/HelperChildren.h"
#include "platform/EndSignals.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Platform;

int gReportFd = -1;

// Shows its box the way SDL does on X11: a forked child keeps the box open (here: waits for an
// answer that never comes) while the caller waits for that child.
class ForkingBoxes : public MessageBoxService {
public:
    const char* Name() const override { return "forking"; }
    MessageBoxAnswer Show(const MessageBoxRequest&) override
    {
        pid_t aBox = ::fork();
        if (aBox == 0) {
            for (;;)
                ::pause();
        }
        ssize_t aWritten = ::write(gReportFd, &aBox, sizeof(aBox));
        (void)aWritten;
        int aStatus = 0;
        while (::waitpid(aBox, &aStatus, 0) < 0 && errno == EINTR) { }
        return MessageBoxAnswer::Ok;
    }
};

// Gone: no such process, or one that ended and waits to be reaped.
bool Gone(pid_t thePid)
{
    std::ifstream aStat("/proc/" + std::to_string(thePid) + "/stat");
    std::string aLine;
    if (!std::getline(aStat, aLine))
        return true;
    const size_t aParen = aLine.rfind(')');
    return aParen == std::string::npos || aParen + 2 >= aLine.size() || aLine[aParen + 2] == 'Z' ||
           aLine[aParen + 2] == 'X';
}

bool GoneWithin(pid_t thePid, std::chrono::milliseconds theWait)
{
    const auto anEnd = std::chrono::steady_clock::now() + theWait;
    while (!Gone(thePid)) {
        if (std::chrono::steady_clock::now() > anEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The program: in a process group of its own, with the end signals and the blocked-end handler
// of an application, holding the single-instance lock, waiting in a box. Returns its pid and the
// box's.
pid_t StartProgram(const std::string& theFolder, pid_t* theBox)
{
    int aPipe[2];
    if (::pipe(aPipe) != 0)
        return -1;
    pid_t aProgram = ::fork();
    if (aProgram == 0) {
        ::close(aPipe[0]);
        ::setpgid(0, 0);
        InstallEndSignals();
        // As the application does: a signal that comes while the main thread waits in a box
        // ends the run from the signal module's thread.
        SetBlockedEndHandler(std::this_thread::get_id(), [](int) { std::_Exit(0); });
        SingleInstance aLock;
        if (aLock.Acquire("Helpers", theFolder) != SingleInstance::Outcome::First)
            std::_Exit(3);
        gReportFd = aPipe[1];
        ForkingBoxes aBoxes;
        ScopedMessageBoxes aService(&aBoxes);
        ShowMessageBox("Caption", "A box at start");
        // The box ended (its child was killed): the loop would now see the request and end.
        std::_Exit(PendingEndSignal() != 0 ? 0 : 4);
    }
    ::close(aPipe[1]);
    *theBox = -1;
    ssize_t aRead = ::read(aPipe[0], theBox, sizeof(*theBox));
    ::close(aPipe[0]);
    return aRead == static_cast<ssize_t>(sizeof(*theBox)) ? aProgram : -1;
}

// However the program ends while its box is open, the box ends too, and the lock is free for the
// next start.
TEST(HelperChildren, ABoxEndsWithTheProgramAndKeepsNoLock)
{
    struct Case {
        const char* mWhat;
        int mSignal;
        bool mToGroup; // to the process group, as Ctrl+C in a terminal sends it
    } const kCases[] = {
        {"SIGTERM to the program", SIGTERM, false},    {"SIGHUP to the program", SIGHUP, false},
        {"SIGINT to the process group", SIGINT, true}, {"SIGTERM to the process group", SIGTERM, true},
        {"SIGKILL to the program", SIGKILL, false},
    };
    for (const Case& aCase : kCases) {
        TestSupport::TempDir aDir;
        pid_t aBox = -1;
        pid_t aProgram = StartProgram(aDir.Path(), &aBox);
        ASSERT_GT(aProgram, 0) << aCase.mWhat;
        ASSERT_GT(aBox, 0) << aCase.mWhat;
        // The box child is up and waiting (it reported itself after the fork).
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(::kill(aCase.mToGroup ? -aProgram : aProgram, aCase.mSignal), 0) << aCase.mWhat;
        int aStatus = 0;
        ASSERT_EQ(::waitpid(aProgram, &aStatus, 0), aProgram) << aCase.mWhat;
        if (aCase.mSignal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(aStatus) && WTERMSIG(aStatus) == SIGKILL) << aCase.mWhat;
        } else {
            EXPECT_TRUE(WIFEXITED(aStatus) && WEXITSTATUS(aStatus) == 0) << aCase.mWhat << ": status " << aStatus;
        }
        const bool aBoxGone = GoneWithin(aBox, std::chrono::seconds(5));
        EXPECT_TRUE(aBoxGone) << aCase.mWhat << ": the box outlived the program";
        SingleInstance aNext;
        EXPECT_EQ(aNext.Acquire("Helpers", aDir.Path()), SingleInstance::Outcome::First)
            << aCase.mWhat << ": the next start is locked out";
        if (!aBoxGone)
            ::kill(aBox, SIGKILL);
    }
}

// A child forked outside a box is none of our helpers: it keeps what it inherited.
TEST(HelperChildren, OnlyAChildForkedInTheScopeIsChanged)
{
    struct sigaction aHandler { };
    aHandler.sa_handler = [](int) {};
    sigemptyset(&aHandler.sa_mask);
    struct sigaction anOld { };
    ASSERT_EQ(::sigaction(SIGUSR1, &aHandler, &anOld), 0);
    int aFds[2];
    ASSERT_EQ(::pipe(aFds), 0);
    ASSERT_TRUE(CloseInHelperChildren(aFds[0]));
    auto aChildSees = [&](bool theInScope) {
        std::optional<HelperChildScope> aScope;
        if (theInScope)
            aScope.emplace();
        pid_t aChild = ::fork();
        if (aChild == 0) {
            struct sigaction aNow { };
            ::sigaction(SIGUSR1, nullptr, &aNow);
            const bool aCaught = aNow.sa_handler != SIG_DFL;
            const bool anOpen = ::fcntl(aFds[0], F_GETFD) >= 0;
            std::_Exit((aCaught ? 1 : 0) + (anOpen ? 2 : 0));
        }
        int aStatus = 0;
        ::waitpid(aChild, &aStatus, 0);
        return WIFEXITED(aStatus) ? WEXITSTATUS(aStatus) : -1;
    };
    EXPECT_EQ(aChildSees(false), 3) << "outside: the handler and the descriptor stay";
    EXPECT_EQ(aChildSees(true), 0) << "inside: the default action, the descriptor closed";
    StopClosingInHelperChildren(aFds[0]);
    EXPECT_EQ(aChildSees(true), 2) << "a descriptor no longer named stays open";
    ::close(aFds[0]);
    ::close(aFds[1]);
    ::sigaction(SIGUSR1, &anOld, nullptr);
}

} // namespace
