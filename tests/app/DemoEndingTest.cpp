// Every recording replays to its end, however the recorded run ended: closed by the user, after a
// number of updates, by SIGTERM, SIGINT or SIGHUP, by a failed loading, or by a signal while a
// message box held the program. Once, only the close by the user gave a demo that could be replayed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "framework/app/DemoHarness.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EndSignals.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"
#include "platform/headless/NullAudio.h"
#include "tests/app/DemoTestApp.h"
#include "tests/support/TestSupport.h"

namespace {

using Quib::AppStatus;
using Quib::DemoObservations;
using Quib::DemoRunOptions;
namespace Msg = Platform::MessageId;

// The demo test application, and a way for its recording to end from inside.
class EndingApp : public AppTest::DemoTestApp {
public:
    int mSignalAt = 0; // recording: raise this signal...
    int mSignal = 0;
    bool mLoadingThrows = false;
    int mBoxAt = 0; // show a box at this update (recording and replay alike)

    int mLoadingSteps = 0; // the loading thread's steps, each mStepMs long...
    int mStepMs = 0;
    int mHangMs = 0; // ...then a wait without a step

    void LoadingThreadProc() override
    {
        if (mLoadingThrows)
            throw std::runtime_error("no data");
        mNumLoadingThreadTasks = mLoadingSteps;
        for (int i = 0; i < mLoadingSteps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(mStepMs));
            ++mCompletedLoadingThreadTasks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(mHangMs));
    }
    void WidgetsUpdateFrame() override
    {
        DemoTestApp::WidgetsUpdateFrame();
        if (mSignal != 0 && mUpdateCount == mSignalAt && (mRecordingDemo || mPlayingDemo))
            std::raise(mSignal); // ...after this update, as a signal from outside would come
        if (mBoxAt != 0 && mUpdateCount == mBoxAt)
            Platform::ShowMessageBox("Question", "Go on?", Platform::MessageBoxIcon::Question);
    }
};

struct Ending {
    const char* mName;
    int mSignal = 0;
    bool mClose = false;
    int mStopAt = 0;
    bool mLoadingThrows = false;
};

void PrintTo(const Ending& theEnding, std::ostream* theStream)
{
    *theStream << theEnding.mName;
}

class DemoEndingTest : public ::testing::TestWithParam<Ending> {
protected:
    void TearDown() override { Platform::ClearEndSignal(); }

    Quib::AppFactory Factory(bool theRecording)
    {
        const Ending& anEnding = GetParam();
        return [anEnding, theRecording] {
            auto anApp = std::make_unique<EndingApp>();
            if (theRecording) {
                anApp->mSignal = anEnding.mSignal;
                anApp->mSignalAt = 130;
            }
            anApp->mLoadingThrows = anEnding.mLoadingThrows;
            return std::unique_ptr<Quib::QuibApp>(anApp.release());
        };
    }

    DemoRunOptions Options(bool theRecord)
    {
        DemoRunOptions anOptions;
        anOptions.mDemoFile = mDir.File("run.dmo");
        anOptions.mRecord = theRecord;
        anOptions.mWorkFolder = mDir.Path();
        anOptions.mFrameUpdates = {60};
        anOptions.mMaxUpdates = 2000;
        if (theRecord) {
            const Ending& anEnding = GetParam();
            anOptions.mScript.push_back({300, Platform::MakeMouseMessage(Msg::kMouseMove, 100, 100)});
            anOptions.mScript.push_back(
                {320, Platform::MakeMouseMessage(Msg::kLeftButtonDown, 100, 100, Platform::ButtonFlag::kLeft)});
            anOptions.mScript.push_back({360, Platform::MakeMouseMessage(Msg::kLeftButtonUp, 100, 100)});
            anOptions.mScript.push_back({800, Platform::MakeKeyMessage(Msg::kKeyDown, 'S')});
            if (anEnding.mClose)
                anOptions.mScript.push_back({1400, Platform::MakeMessage(Msg::kClose, 0)});
            anOptions.mStopAtUpdate = anEnding.mStopAt;
        }
        return anOptions;
    }

    TestSupport::TempDir mDir;
};

TEST_P(DemoEndingTest, TheReplayRunsToTheRecordingsEnd)
{
    DemoObservations aRecorded = Quib::RunDemo(Factory(true), Options(true));
    Platform::ClearEndSignal();
    ASSERT_TRUE(aRecorded.mProblem.empty()) << aRecorded.mProblem;
    ASSERT_TRUE(Platform::FileExists(mDir.File("run.dmo")));
    if (!GetParam().mLoadingThrows) { // a failed loading may end the run before its first update
        ASSERT_GT(aRecorded.mUpdateCount, 100);
    }
    EXPECT_FALSE(aRecorded.mRegistryWrites.empty());

    DemoObservations aReplayed = Quib::RunDemo(Factory(false), Options(false));
    // A failed load fails the replay as it failed the recording.
    EXPECT_EQ(aReplayed.mStatus, GetParam().mLoadingThrows ? AppStatus::LoadFailed : AppStatus::Ok)
        << aReplayed.Describe();
    EXPECT_EQ(aReplayed.mDemoError, "");
    EXPECT_TRUE(aReplayed.mProblem.empty()) << aReplayed.mProblem;
    EXPECT_FALSE(aReplayed.mCommandsLeft) << "the whole recording was replayed";
    EXPECT_EQ(aReplayed.mUpdateCount, aRecorded.mUpdateCount);
    // The same run: what it wrote, played and drew, and the settings at its end.
    EXPECT_EQ(aReplayed.Describe(), aRecorded.Describe());
}

INSTANTIATE_TEST_SUITE_P(Endings, DemoEndingTest,
                         ::testing::Values(Ending{"ClosedByTheUser", 0, true},
                                           Ending{"AfterANumberOfUpdates", 0, false, 150}, Ending{"SIGTERM", SIGTERM},
                                           Ending{"SIGINT", SIGINT}, Ending{"SIGHUP", SIGHUP},
                                           Ending{"LoadingFailed", 0, false, 0, true}),
                         [](const ::testing::TestParamInfo<Ending>& theInfo) {
                             return std::string(theInfo.param.mName);
                         });

// A replay ended by a signal once went "out of step": shutting down wrote settings the recording
// had not written at that update. It ends as a replay closed by its viewer does.
TEST(DemoEndingOfAReplay, ASignalEndsTheReplayCleanly)
{
    for (int aSignal : {SIGTERM, SIGINT, SIGHUP}) {
        TestSupport::TempDir aDir;
        DemoRunOptions anOptions;
        anOptions.mDemoFile = aDir.File("run.dmo");
        anOptions.mWorkFolder = aDir.Path();
        anOptions.mMaxUpdates = 2000;
        anOptions.mRecord = true;
        anOptions.mScript.push_back({300, Platform::MakeKeyMessage(Msg::kKeyDown, 'S')});
        anOptions.mScript.push_back({1400, Platform::MakeMessage(Msg::kClose, 0)});
        auto aFactory = [aSignal](bool theRecording) {
            return [aSignal, theRecording] {
                auto anApp = std::make_unique<EndingApp>();
                if (!theRecording) {
                    anApp->mSignal = aSignal;
                    anApp->mSignalAt = 90;
                }
                return std::unique_ptr<Quib::QuibApp>(anApp.release());
            };
        };
        DemoObservations aRecorded = Quib::RunDemo(aFactory(true), anOptions);
        ASSERT_TRUE(aRecorded.mProblem.empty()) << aRecorded.mProblem;
        ASSERT_GT(aRecorded.mUpdateCount, 100);

        anOptions.mRecord = false;
        anOptions.mScript.clear();
        DemoObservations aReplayed = Quib::RunDemo(aFactory(false), anOptions);
        Platform::ClearEndSignal();
        EXPECT_EQ(aReplayed.mStatus, AppStatus::Ok) << "signal " << aSignal << ": " << aReplayed.Describe();
        EXPECT_EQ(aReplayed.mDemoError, "") << "signal " << aSignal;
        EXPECT_TRUE(aReplayed.mProblem.empty()) << aReplayed.mProblem;
        EXPECT_LT(aReplayed.mUpdateCount, aRecorded.mUpdateCount) << "signal " << aSignal;
        EXPECT_TRUE(aReplayed.mMessageBoxes.empty()) << "signal " << aSignal << ": " << aReplayed.Describe();
    }
}

// A box that stays open until the process ends, telling the test through a pipe when it is up.
class BlockingBoxes : public Platform::MessageBoxService {
public:
    explicit BlockingBoxes(int theReadyFd) : mReadyFd(theReadyFd) { }
    const char* Name() const override { return "blocking"; }
    Platform::MessageBoxAnswer Show(const Platform::MessageBoxRequest&) override
    {
        char aByte = 'B';
        ssize_t aWritten = ::write(mReadyFd, &aByte, 1);
        (void)aWritten;
        std::this_thread::sleep_for(std::chrono::seconds(30));
        return Platform::MessageBoxAnswer::Ok;
    }

private:
    int mReadyFd;
};

// SIGTERM and SIGINT once did nothing while a box was open, and SIGHUP ended the program without
// saving: now each ends it at once, with the settings saved and the recording written, and that
// recording replays.
TEST(DemoEndingInABox, ASignalWhileABoxIsOpenEndsTheRunCleanly)
{
    for (int aSignal : {SIGTERM, SIGINT, SIGHUP}) {
        TestSupport::TempDir aDir;
        TestSupport::ChildProcess aChild([&aDir](int theReadyFd) -> int {
            if (::chdir(aDir.Path().c_str()) != 0)
                ::_exit(19);
            Platform::VirtualClock aClock(0);
            Platform::ScopedClock aScopedClock(&aClock);
            BlockingBoxes aBoxes(theReadyFd);
            Platform::ScopedMessageBoxes aScopedBoxes(&aBoxes);
            Platform::NullAudioDevice anAudio;
            Platform::ScopedAudioDevice aScopedAudio(&anAudio);
            Platform::HeadlessWindowSystem aWindows;
            Platform::InstallWindowSystem(&aWindows);
            EndingApp anApp;
            anApp.mOnlyAllowOneCopyToRun = false;
            anApp.mBoxAt = 60;
            anApp.SetCommandLine("program -record -demofile=run.dmo");
            if (anApp.Init() != AppStatus::Ok)
                ::_exit(20);
            anApp.Start();
            ::_exit(21); // the box never closes: only the signal ends this run
        });
        ASSERT_TRUE(aChild.Started());
        pollfd aWait{aChild.ReadFd(), POLLIN, 0};
        ASSERT_EQ(::poll(&aWait, 1, 20000), 1) << "the box never opened";
        ::kill(aChild.Pid(), aSignal);
        int aStatus = 0;
        ASSERT_TRUE(aChild.Wait(&aStatus));
        ASSERT_TRUE(WIFEXITED(aStatus)) << "signal " << aSignal << " killed the program instead of ending it";
        EXPECT_EQ(WEXITSTATUS(aStatus), 0) << "signal " << aSignal;

        // The settings of a clean end are on disk...
        Platform::RegistryStore aStore(aDir.File("registry.txt"));
        ASSERT_EQ(aStore.Load(), Platform::RegistryStore::LoadResult::Loaded);
        uint32_t anInProgress = 7;
        EXPECT_EQ(aStore.ReadNumber("SOFTWARE\\Venmoor\\DemoTest", "InProgress", &anInProgress),
                  Platform::RegistryResult::Ok);
        EXPECT_EQ(anInProgress, 0u) << "signal " << aSignal;
        // ...and the recording replays to the update the box was open at.
        DemoRunOptions anOptions;
        anOptions.mDemoFile = aDir.File("run.dmo");
        anOptions.mWorkFolder = aDir.Path();
        anOptions.mMaxUpdates = 2000;
        DemoObservations aReplayed = Quib::RunDemo(
            [] {
                auto anApp = std::make_unique<EndingApp>();
                anApp->mBoxAt = 60;
                return std::unique_ptr<Quib::QuibApp>(anApp.release());
            },
            anOptions);
        EXPECT_EQ(aReplayed.mStatus, AppStatus::Ok) << aReplayed.Describe();
        EXPECT_EQ(aReplayed.mUpdateCount, 60);
        EXPECT_FALSE(aReplayed.mCommandsLeft);
        EXPECT_TRUE(aReplayed.mProblem.empty()) << aReplayed.mProblem;
    }
}

} // namespace

// A replay makes no update while it waits for the loading thread to reach the recorded end of
// loading (a recording's loading here ends at once). A loading thread that takes longer than the
// harness's patience but keeps finishing steps is waited for; one that stops is reported as such.
TEST(DemoEndingOfAReplay, ASlowLoadingThreadIsWaitedForAndAStuckOneNamed)
{
    struct Case {
        const char* mName;
        int mSteps;
        int mStepMs;
        int mHangMs;
        const char* mProblem;
    };
    const Case kCases[] = {
        {"slow but stepping", 10, 250, 0, ""},
        {"stuck after a step", 2, 10, 2500, "the loading thread stuck at step 2 of 2"},
    };
    for (const Case& aCase : kCases) {
        TestSupport::TempDir aDir;
        DemoRunOptions anOptions;
        anOptions.mDemoFile = aDir.File("run.dmo");
        anOptions.mWorkFolder = aDir.Path();
        anOptions.mRecord = true;
        anOptions.mStopAtUpdate = 50;
        DemoObservations aRecorded =
            Quib::RunDemo([] { return std::unique_ptr<Quib::QuibApp>(new EndingApp()); }, anOptions);
        ASSERT_TRUE(aRecorded.mProblem.empty()) << aRecorded.mProblem;

        anOptions.mRecord = false;
        anOptions.mStuckSeconds = 1;
        DemoObservations aReplayed = Quib::RunDemo(
            [&aCase] {
                auto anApp = std::make_unique<EndingApp>();
                anApp->mLoadingSteps = aCase.mSteps;
                anApp->mStepMs = aCase.mStepMs;
                anApp->mHangMs = aCase.mHangMs;
                return std::unique_ptr<Quib::QuibApp>(anApp.release());
            },
            anOptions);
        if (*aCase.mProblem == '\0') {
            EXPECT_EQ(aReplayed.mProblem, "") << aCase.mName;
            EXPECT_EQ(aReplayed.mUpdateCount, aRecorded.mUpdateCount) << aCase.mName;
        } else {
            EXPECT_NE(aReplayed.mProblem.find(aCase.mProblem), std::string::npos)
                << aCase.mName << ": " << aReplayed.mProblem;
        }
    }
}
