// How the program tells of its failures and ends: end signals, message boxes on stderr and wrapped
// to the screen, threads the system refuses, and memory that runs out.
#include "platform/DebugOutput.h"
#include "platform/EndSignals.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <new>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using TestSupport::RunInChild;

TEST(EndSignals, EachEndSignalBecomesARequest)
{
    // Installed before the signal is raised, since the default action of all three would end the
    // test process. raise() returns after the handler has run, so the request can be read at once.
    // The check for 0 at the top of a round shows that the round before left nothing pending.
    for (int aSignal : {SIGTERM, SIGINT, SIGHUP}) {
        Platform::InstallEndSignals();
        EXPECT_EQ(Platform::PendingEndSignal(), 0);
        std::raise(aSignal);
        EXPECT_EQ(Platform::PendingEndSignal(), aSignal) << "the process lives on and is asked to end";
        Platform::ClearEndSignal();
        Platform::UninstallEndSignals();
    }
}

TEST(EndSignals, ASecondSignalEndsAProgramWhoseCleanEndHangs)
{
    std::string anOutput;
    // Run in a child, because the outcome under test is the death of the process.
    int aStatus = RunInChild(
        [] {
            Platform::InstallEndSignals();
            // This one is merely noted. The pause of 600 ms then sets the next signal apart, so
            // that it counts as a second request and not as an echo of the first.
            std::raise(SIGTERM);
            ::usleep(600'000);
            // The child should die here; exit status 40 or 41 would mean that it outlived the
            // second signal.
            std::raise(SIGTERM);
            ::_exit(Platform::PendingEndSignal() == SIGTERM ? 40 : 41);
        },
        &anOutput);
    // The parent must see a death by the signal itself, not an exit with some status.
    ASSERT_TRUE(WIFSIGNALED(aStatus)) << "exit status " << WEXITSTATUS(aStatus);
    EXPECT_EQ(WTERMSIG(aStatus), SIGTERM);
}

// timeout(1) and other supervisors send their signal to the program and to its process group:
// the program gets it twice at once, and that is one request, whichever threads take the two.
TEST(EndSignals, TheSameSignalTwiceAtOnceIsOneRequest)
{
    std::string anOutput;
    int aStatus = RunInChild(
        [] {
            Platform::InstallEndSignals();
            // raise() aims at the helper thread, while the kill() below aims at the process and
            // may be taken by either thread. Both orders and both receivers must come to the same
            // result.
            std::thread aHelper([] { std::raise(SIGTERM); });
            ::kill(::getpid(), SIGTERM);
            aHelper.join();
            // A third one straight after the join, with no pause as in the test above, still
            // belongs to the first request. Status 40 says that the child lived through all three
            // with SIGTERM pending.
            std::raise(SIGTERM);
            ::_exit(Platform::PendingEndSignal() == SIGTERM ? 40 : 41);
        },
        &anOutput);
    ASSERT_TRUE(WIFEXITED(aStatus)) << "ended by signal " << WTERMSIG(aStatus);
    EXPECT_EQ(WEXITSTATUS(aStatus), 40);
}

TEST(EndSignals, WhileTheMainThreadWaitsInABoxTheHandlerEndsTheRun)
{
    std::string anOutput;
    int aStatus = RunInChild(
        [] {
            Platform::InstallEndSignals();
            // Names the thread whose waiting matters, here the child's main thread. While that
            // thread sits in a box it cannot poll PendingEndSignal(), so this function has to end
            // the run in its place.
            Platform::SetBlockedEndHandler(std::this_thread::get_id(), [](int theSignal) {
                Platform::ErrorOutput("ended from the box on " + std::to_string(theSignal));
                // Leaves at once, without destructors or atexit functions; status 7 shows the
                // parent that the end came from here.
                std::_Exit(7);
            });
            // Marks this thread as waiting in a box until the scope ends, so it has to stand
            // before the signal.
            Platform::MessageBoxScope aBox;
            std::raise(SIGHUP);
            ::sleep(20); // a box nobody closes
        },
        &anOutput);
    ASSERT_TRUE(WIFEXITED(aStatus));
    EXPECT_EQ(WEXITSTATUS(aStatus), 7);
    EXPECT_NE(anOutput.find("ended from the box on " + std::to_string(SIGHUP)), std::string::npos) << anOutput;
}

TEST(MessageBox, EveryBoxIsAlsoWrittenToStderr)
{
    std::string anOutput;
    int aStatus = RunInChild(
        [] {
            Platform::HeadlessMessageBoxes aBoxes;
            Platform::ScopedMessageBoxes aScoped(&aBoxes);
            // The child leaves by _exit, which flushes no stdio buffers, so the text has to be out
            // when this returns. On stderr the title and a colon go in front, and the line end
            // \r\n becomes \n.
            Platform::ShowMessageBox("FATAL ERROR", "Demo file not found: x.dmo\r\nSecond line",
                                     Platform::MessageBoxIcon::Error);
            ::_exit(aBoxes.ShownBoxes().size() == 1 ? 0 : 1);
        },
        &anOutput);
    ASSERT_TRUE(WIFEXITED(aStatus));
    EXPECT_EQ(WEXITSTATUS(aStatus), 0);
    EXPECT_NE(anOutput.find("FATAL ERROR: Demo file not found: x.dmo\nSecond line\n"), std::string::npos)
        << "also without TESSELON_DEBUG: " << anOutput;
}

TEST(MessageBox, NoBoxIsShownOnceTheProgramIsAskedToEnd)
{
    Platform::HeadlessMessageBoxes aBoxes;
    Platform::ScopedMessageBoxes aScoped(&aBoxes);
    Platform::InstallEndSignals();
    // The request must be pending before the box is asked for; that alone makes ShowMessageBox
    // answer by itself.
    std::raise(SIGTERM);
    Platform::DebugCapture aCapture;
    Platform::MessageBoxAnswer anAnswer = Platform::ShowMessageBox(
        "Save?", "Keep your changes?", Platform::MessageBoxIcon::Question, Platform::MessageBoxButtons::YesNo);
    // The pending signal belongs to the whole process: left standing, it would keep the boxes of
    // later tests from being shown.
    Platform::ClearEndSignal();
    Platform::UninstallEndSignals();
    EXPECT_EQ(anAnswer, Platform::MessageBoxAnswer::No) << "nobody chose: the answer that lets things be";
    EXPECT_TRUE(aBoxes.ShownBoxes().empty());
    EXPECT_NE(aCapture.Text().find("Keep your changes?"), std::string::npos) << "still told on stderr";
}

// A box that cannot be shown (SDL has none on an X server without a window manager) or that is
// closed without a button takes no decision for the user: the first button once said Yes to the
// question whether to keep the 3D path.
TEST(MessageBox, ABoxNobodyAnsweredLetsThingsBe)
{
    using A = Platform::MessageBoxAnswer;
    using B = Platform::MessageBoxButtons;
    // Cancel is the answer wherever it is offered, even beside No; No serves for YesNo, and Ignore
    // where neither exists.
    const std::pair<B, A> kCases[] = {
        {B::Ok, A::Ok},
        {B::OkCancel, A::Cancel},
        {B::YesNo, A::No},
        {B::YesNoCancel, A::Cancel},
        {B::RetryCancel, A::Cancel},
        {B::AbortRetryIgnore, A::Ignore},
    };
    for (const auto& [aButtons, anAnswer] : kCases)
        EXPECT_EQ(Platform::UnansweredBoxAnswer(aButtons), anAnswer) << static_cast<int>(aButtons);
}

TEST(MessageBox, LongLinesAreWrappedToTheColumns)
{
    // A line may fill the columns exactly: "exactly ten" has 11 characters and stays whole at 11.
    // At 9 columns "one two" takes 7 and " three" would make 13, so the break falls before
    // "three". Line ends already in the text stay as they are, \r\n included, and start the count
    // anew. Zero columns means no wrapping.
    struct Case {
        const char* mText;
        size_t mColumns;
        const char* mWrapped;
    } const kCases[] = {
        {"short", 10, "short"},
        {"exactly ten", 11, "exactly ten"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"one  two   three", 5, "one\ntwo\nthree"},        // blanks at a break go
        {"abcdefghijklmnop", 5, "abcde\nfghij\nklmno\np"}, // a long word is cut
        {"keep\r\nits line ends\nhere", 6, "keep\r\nits\nline\nends\nhere"},
        {"a very long first line\r\n\r\nand after", 11, "a very long\nfirst line\r\n\r\nand after"},
        {"", 4, ""},
        {"trailing\n", 20, "trailing\n"},
        {"no columns at all", 0, "no columns at all"},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Platform::WrapMessageText(aCase.mText, aCase.mColumns), aCase.mWrapped)
            << "'" << aCase.mText << "' in " << aCase.mColumns;
}

TEST(Threads, ARefusedThreadIsAnAnswer)
{
    std::thread aThread;
    std::string anError;
    // Makes the next start fail as if the system had refused it. The count of 1 is used up by the
    // first call, so the second one gets a real thread.
    Platform::FailNextThreadStarts(1);
    std::atomic<bool> aRan{false};
    EXPECT_FALSE(Platform::StartThread(
        &aThread, [&] { aRan = true; }, &anError));
    // After a refusal the thread object is still empty: it can be destroyed without a join, and
    // the next call can use it again.
    EXPECT_FALSE(aThread.joinable());
    EXPECT_NE(anError.find("could not be started"), std::string::npos) << anError;
    ASSERT_TRUE(Platform::StartThread(
        &aThread, [&] { aRan = true; }, &anError));
    aThread.join();
    // Read after the join, when the thread's work is sure to be done.
    EXPECT_TRUE(aRan);
}

TEST(Threads, RunningOutOfMemoryOnAThreadEndsTheProgramWithAMessage)
{
    std::string anOutput;
    int aStatus = RunInChild(
        [] {
            std::thread aThread;
            // An exception that leaves a thread's function would normally reach std::terminate and
            // abort the process. Started through StartThread, bad_alloc must end the program with
            // a message and status 1 instead. Status 30 tells a thread that never started from
            // that.
            if (!Platform::StartThread(&aThread, [] { throw std::bad_alloc(); }))
                ::_exit(30);
            aThread.join();
            ::_exit(31); // not reached: the thread ends the program
        },
        &anOutput);
    ASSERT_TRUE(WIFEXITED(aStatus)) << "aborted instead of ending";
    EXPECT_EQ(WEXITSTATUS(aStatus), 1);
    EXPECT_NE(anOutput.find("out of memory"), std::string::npos) << anOutput;
}

} // namespace
