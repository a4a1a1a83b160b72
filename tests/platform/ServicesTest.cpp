// Tests of the clock, the debug output sink and the message-box service.
#include "platform/BackEnds.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

using namespace Platform;

// The lower bound checks that Sleep waits at least as long as asked. The upper one is loose so
// that a busy machine does not fail the test.
TEST(Clock, RealClockIsMonotonicAndSleeps)
{
    RealClock aClock;
    uint32_t aStart = aClock.Milliseconds();
    aClock.Sleep(20);
    uint32_t anEnd = aClock.Milliseconds();
    // The unsigned 32-bit difference stays right when the tick wraps between the readings: start
    // 0xFFFFFFF8 and end 0x0000000C still give 20.
    EXPECT_GE(static_cast<uint32_t>(anEnd - aStart), 20u);
    EXPECT_LT(static_cast<uint32_t>(anEnd - aStart), 5000u);
    EXPECT_GT(aClock.SecondsSince1970(), 1600000000); // later than 2020
}

TEST(Clock, VirtualClockAdvancesOnlyWhenTold)
{
    VirtualClock aClock(1000, 2000000000);
    EXPECT_EQ(aClock.Milliseconds(), 1000u);
    EXPECT_EQ(aClock.Milliseconds(), 1000u);
    aClock.Sleep(500);
    EXPECT_EQ(aClock.Milliseconds(), 1500u);
    // The seconds follow from the whole tick value, the starting 1000 included: 1500 / 1000 = 1,
    // added to 2000000000. The 500 ms slept would not make a second alone.
    EXPECT_EQ(aClock.SecondsSince1970(), 2000000001) << "1.5 s elapsed -> one whole second";
    // Tick 1999 still truncates to one second; the next millisecond makes it 2000, and the second
    // changes.
    aClock.Advance(499);
    EXPECT_EQ(aClock.SecondsSince1970(), 2000000001);
    aClock.Advance(1);
    EXPECT_EQ(aClock.SecondsSince1970(), 2000000002);
    // Setting the time moves the base at tick 2000, and later advances count on from it: 1234 +
    // 1000 / 1000 = 1235.
    aClock.SetSecondsSince1970(1234);
    EXPECT_EQ(aClock.SecondsSince1970(), 1234);
    aClock.Advance(1000);
    EXPECT_EQ(aClock.SecondsSince1970(), 1235);
}

TEST(Clock, VirtualTickWrapsAt32Bits)
{
    // The start is 16 ms below the wrap, so sleeping 32 ms passes it and leaves 0x10.
    VirtualClock aClock(0xFFFFFFF0u);
    uint32_t aBefore = aClock.Milliseconds();
    aClock.Sleep(0x20);
    EXPECT_EQ(aClock.Milliseconds(), 0x10u);
    EXPECT_EQ(static_cast<uint32_t>(aClock.Milliseconds() - aBefore), 0x20u) << "differences survive the wrap";
    // The 64-bit count keeps the carry that the tick drops: 0xFFFFFFF0 + 0x20 = 0x100000010, the
    // starting value included.
    EXPECT_EQ(aClock.ElapsedMilliseconds(), 0x100000010ull);
}

TEST(Clock, InstalledClockIsTheProgramsClock)
{
    EXPECT_STREQ(GetClock().Name(), "real");
    // Declared outside the block, so the clock outlives the scope that has its address installed.
    VirtualClock aVirtual(42);
    {
        ScopedClock aScope(&aVirtual);
        EXPECT_EQ(&GetClock(), &aVirtual);
        GetClock().Sleep(60000); // returns at once
        EXPECT_EQ(GetClock().Milliseconds(), 60042u);
        VirtualClock anInner;
        {
            // When scopes nest, the end of the inner one must bring back the outer virtual clock,
            // not the real one.
            ScopedClock anInnerScope(&anInner);
            EXPECT_EQ(&GetClock(), &anInner);
        }
        EXPECT_EQ(&GetClock(), &aVirtual);
    }
    EXPECT_STREQ(GetClock().Name(), "real");
}

TEST(Clock, BackEndsByName)
{
    EXPECT_EQ(ClockNames(), (std::vector<std::string>{"real", "virtual"}));
    EXPECT_STREQ(CreateClock("virtual")->Name(), "virtual");
    EXPECT_STREQ(CreateClock("")->Name(), "real");
    std::string anError;
    // An unknown name gives null and a message instead of falling back to a default, so a misspelt
    // setting is noticed. The empty name above does pick one, the first of the list.
    EXPECT_EQ(CreateClock("sundial", &anError), nullptr);
    EXPECT_EQ(anError, "unknown clock back end 'sundial' (known: real, virtual)");
}

TEST(Clock, VirtualClockIsSafeAcrossThreads)
{
    // Four threads of 1000 one-millisecond sleeps must add up to 4000. An update lost between two
    // threads would leave less.
    VirtualClock aClock;
    std::vector<std::thread> aThreads;
    for (int i = 0; i < 4; ++i)
        aThreads.emplace_back([&] {
            for (int j = 0; j < 1000; ++j)
                aClock.Sleep(1);
        });
    // The threads use aClock by reference, so they must end before it is read or destroyed.
    // Destroying a thread that was not joined would also end the program.
    for (std::thread& aThread : aThreads)
        aThread.join();
    EXPECT_EQ(aClock.Milliseconds(), 4000u);
}

TEST(DebugOutput, CaptureCollectsLines)
{
    DebugCapture aCapture;
    DebugOutput("Mouseclick eaten\n");
    DebugOutput(std::string("mScrollDiff : 0.250000\n"));
    // Text is split at newlines, not by call: these two calls make one line, which counts although
    // no newline has ended it yet.
    DebugOutput("partial ");
    DebugOutput("line");
    EXPECT_EQ(aCapture.Lines(),
              (std::vector<std::string>{"Mouseclick eaten", "mScrollDiff : 0.250000", "partial line"}));
    {
        // Captures nest without hiding each other: this one starts empty, and the outer one
        // receives the same text too.
        DebugCapture anInner;
        DebugOutput("both\n");
        EXPECT_EQ(anInner.Text(), "both\n");
    }
    // The outer capture was in the middle of a line when "both" arrived, so the two join up.
    EXPECT_EQ(aCapture.Lines().back(), "partial lineboth");
    aCapture.Clear();
    EXPECT_TRUE(aCapture.Lines().empty());
    // A null pointer adds no text, not even an empty line.
    DebugOutput(static_cast<const char*>(nullptr));
    EXPECT_EQ(aCapture.Text(), "");
}

TEST(DebugOutput, StderrOnlyWhenAsked)
{
    // The switch is shared by the whole program, so its old state is kept and put back at the end
    // for the tests that follow.
    bool aWasOn = IsDebugToStderr();
    SetDebugToStderr(false);
    // Each capture must start before the output and be closed by GetCapturedStderr, since gtest
    // allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    DebugOutput("quiet\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    SetDebugToStderr(true);
    testing::internal::CaptureStderr();
    DebugOutput("loud\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud\n");
    SetDebugToStderr(aWasOn);
}

TEST(MessageBox, ButtonSets)
{
    using A = MessageBoxAnswer;
    struct Case {
        MessageBoxButtons mButtons;
        std::vector<A> mExpected;
    };
    // The order inside each row matters as well: the headless service falls back to the first
    // button of the set.
    const Case kCases[] = {
        {MessageBoxButtons::Ok, {A::Ok}},
        {MessageBoxButtons::OkCancel, {A::Ok, A::Cancel}},
        {MessageBoxButtons::YesNo, {A::Yes, A::No}},
        {MessageBoxButtons::YesNoCancel, {A::Yes, A::No, A::Cancel}},
        {MessageBoxButtons::RetryCancel, {A::Retry, A::Cancel}},
        {MessageBoxButtons::AbortRetryIgnore, {A::Abort, A::Retry, A::Ignore}},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(ButtonsOf(aCase.mButtons), aCase.mExpected) << static_cast<int>(aCase.mButtons);
    // The numeric values are pinned too: renumbering the enum fails here even though the table
    // above would still match.
    EXPECT_EQ(static_cast<int>(A::Ok), 1);
    EXPECT_EQ(static_cast<int>(A::Yes), 6);
    EXPECT_EQ(static_cast<int>(A::No), 7);
}

TEST(MessageBox, HeadlessCapturesAndAnswersFromScript)
{
    // Declared before the scope, so the service is uninstalled before it is destroyed.
    HeadlessMessageBoxes aBoxes;
    ScopedMessageBoxes aScope(&aBoxes);
    DebugCapture aDebug;

    // Answers are used in the order they were queued, one for each box.
    aBoxes.QueueAnswer(MessageBoxAnswer::No);
    aBoxes.QueueAnswer(MessageBoxAnswer::Yes); // not a button of the second box: its first button
    EXPECT_EQ(ShowMessageBox("Venmoor Hardware Acceleration Confirmation", "Keep it?", MessageBoxIcon::Question,
                             MessageBoxButtons::YesNo, true),
              MessageBoxAnswer::No);
    EXPECT_EQ(ShowMessageBox("Connection Failed", "Failed.", MessageBoxIcon::None, MessageBoxButtons::RetryCancel),
              MessageBoxAnswer::Retry);
    EXPECT_EQ(ShowMessageBox("FATAL ERROR", "bad", MessageBoxIcon::Error), MessageBoxAnswer::Ok);
    // Zero shows that the unfitting Yes was used up by the second box, not kept for the third.
    // That one found an empty queue and answered Ok.
    EXPECT_EQ(aBoxes.QueuedAnswers(), 0u);

    std::vector<HeadlessMessageBoxes::Shown> aShown = aBoxes.ShownBoxes();
    ASSERT_EQ(aShown.size(), 3u);
    EXPECT_EQ(aShown[0].mRequest.mCaption, "Venmoor Hardware Acceleration Confirmation");
    EXPECT_EQ(aShown[0].mRequest.mText, "Keep it?");
    EXPECT_EQ(aShown[0].mRequest.mIcon, MessageBoxIcon::Question);
    EXPECT_EQ(aShown[0].mRequest.mButtons, MessageBoxButtons::YesNo);
    EXPECT_TRUE(aShown[0].mRequest.mOwnedByMainWindow);
    EXPECT_EQ(aShown[0].mAnswer, MessageBoxAnswer::No);
    EXPECT_EQ(aShown[1].mAnswer, MessageBoxAnswer::Retry);
    EXPECT_FALSE(aShown[1].mRequest.mOwnedByMainWindow);
    EXPECT_EQ(aShown[2].mRequest.mIcon, MessageBoxIcon::Error);
    // Each box shown here also leaves a debug line with its icon, caption, text and answer, so a
    // run without a screen can be followed from its output.
    EXPECT_EQ(aDebug.Lines().back(), "message box [error] \"FATAL ERROR\": bad -> Ok");

    aBoxes.Clear();
    EXPECT_TRUE(aBoxes.ShownBoxes().empty());
}

// Answers Ignore, which the headless service would not give for an Abort, Retry, Ignore box with
// no queued answer. That tells which back end was called.
class RecordingBoxes : public MessageBoxService {
public:
    const char* Name() const override { return "recording"; }
    MessageBoxAnswer Show(const MessageBoxRequest&) override { return MessageBoxAnswer::Ignore; }
};

TEST(MessageBox, BackEndListAndInstall)
{
    EXPECT_EQ(MessageBoxBackEndNames(), (std::vector<std::string>{"headless"}));
    EXPECT_STREQ(CreateMessageBoxes("")->Name(), "headless");
    std::string anError;
    EXPECT_EQ(CreateMessageBoxes("sdl2", &anError), nullptr);
    EXPECT_EQ(anError, "unknown message box back end 'sdl2' (known: headless)");

    // A later library puts its own back end first, as the SDL2 one will.
    AddMessageBoxBackEnd(
        "recording", [] { return std::unique_ptr<MessageBoxService>(new RecordingBoxes); }, true);
    // The list is shared by the program and the entry stays after this test, so a test that needs
    // the headless service should ask for it by name.
    EXPECT_EQ(MessageBoxBackEndNames(), (std::vector<std::string>{"recording", "headless"}));
    std::unique_ptr<MessageBoxService> aService = CreateMessageBoxes("");
    EXPECT_STREQ(aService->Name(), "recording");

    // Adding a back end does not replace the service already in use; that takes
    // InstallMessageBoxes.
    EXPECT_STREQ(GetMessageBoxes().Name(), "headless");
    // aService keeps ownership and lends its pointer. The replaced service comes back as the
    // result and must be installed again before aService is destroyed.
    MessageBoxService* aPrevious = InstallMessageBoxes(aService.get());
    EXPECT_EQ(ShowMessageBox("c", "t", MessageBoxIcon::None, MessageBoxButtons::AbortRetryIgnore),
              MessageBoxAnswer::Ignore);
    EXPECT_EQ(InstallMessageBoxes(aPrevious), aService.get());
    EXPECT_STREQ(GetMessageBoxes().Name(), "headless");
}

} // namespace

namespace {

TEST(BackEnds, SettingComesFromTheEnvironment)
{
    const char* anOld = std::getenv("TESSELON_BACKEND");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string aSaved = anOld != nullptr ? anOld : "";
    ::setenv("TESSELON_BACKEND", "headless", 1);
    EXPECT_EQ(Platform::BackEndSetting(), "headless");
    EXPECT_STREQ(Platform::CreateMessageBoxes(Platform::BackEndSetting())->Name(), "headless");
    ::unsetenv("TESSELON_BACKEND");
    // The setting is read anew after each change. An unset variable gives the empty name.
    EXPECT_EQ(Platform::BackEndSetting(), "");
    // Testing anOld rather than aSaved tells a variable that was set but empty from one that was
    // not set.
    if (anOld != nullptr)
        ::setenv("TESSELON_BACKEND", aSaved.c_str(), 1);
}

} // namespace
