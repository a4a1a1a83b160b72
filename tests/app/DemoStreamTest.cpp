// The demo command stream inside the application: answers wait for the operation that needs
// them, every consumer checks type and update, lengths stay inside the stream, positions keep
// their sign, and the file header has its exact bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/DemoFile.h"
#include "tests/app/AppTestSupport.h"

namespace {

using AppTest::AppBed;
using Quib::Buffer;
namespace Msg = Platform::MessageId;

// Watches the input the replay feeds, and can act in its updates.
class StreamApp : public AppTest::TestApp {
public:
    // One line per input event, in the order the widgets got it. The tests compare the whole list,
    // so a missing, doubled or swapped event fails just as a wrong position does.
    std::vector<std::string> mInput;
    // Stands for program code that asks for a recorded answer in the middle of an update. Empty
    // means no extra work.
    std::function<void()> mOnUpdate;

    StreamApp() { mRegKey = "Venmoor\\StreamTest"; }
    void WidgetsMouseMove(int x, int y) override
    {
        mInput.push_back("move " + std::to_string(x) + " " + std::to_string(y));
    }
    void WidgetsMouseDown(int x, int y, int c) override
    {
        mInput.push_back("down " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c));
    }
    void WidgetsMouseUp(int x, int y, int c) override
    {
        mInput.push_back("up " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c));
    }
    // The key goes in as its decimal code, so 'A' shows up as "key 65".
    void WidgetsKeyDown(int theKey) override { mInput.push_back("key " + std::to_string(theKey)); }
    void WidgetsKeyUp(int theKey) override { mInput.push_back("keyup " + std::to_string(theKey)); }
    void WidgetsMouseExit(int x, int y) override
    {
        mInput.push_back("exit " + std::to_string(x) + " " + std::to_string(y));
    }
    void WidgetsMouseWheel(int theDelta) override { mInput.push_back("wheel " + std::to_string(theDelta)); }
    void UpdateFrames() override
    {
        // The base update goes first and the hook follows inside the same update, so a call made
        // by the hook is matched against commands recorded at that update.
        AppTest::TestApp::UpdateFrames();
        if (mOnUpdate)
            mOnUpdate();
    }

    // Plays theStream (format version theVersion) from update 0.
    void Play(const Buffer& theStream, int32_t theVersion = Quib::kDemoFormatVersion)
    {
        // Playback is switched on by hand here, with no demo file read, so the test decides every
        // bit the app will find.
        mPlayingDemo = true;
        // The stream is copied out of theStream, so a test can go on using its own buffer, or play
        // another app's recording, without sharing a read position.
        std::vector<uint8_t> aBytes(theStream.GetData(), theStream.GetData() + theStream.GetByteSize());
        // An empty stream is given one zero byte. Its 8 bits are fewer than the 10 a long command
        // header takes, so it still counts as a demo without commands; the "ended" case below
        // depends on that.
        if (aBytes.empty())
            aBytes.push_back(0);
        mDemoBuffer.SetData(aBytes);
        mDemoBuffer.ResetReadPosition();
        // The version decides how positions are read: 12 bits per coordinate in format 2, 16 in
        // what the recorder writes now.
        mDemoFormatVersion = theVersion;
    }
};

// Writes commands as a recorder would, each at an update (at most 15 after the one before).
class StreamWriter {
public:
    Buffer mBuffer;

    // Writes the header: 4 bits of distance from the command before, 1 bit for the short form,
    // then the type in 1 bit (short) or 5 (long). A command at update 2 after one at update 0
    // starts with the distance 2. Commands have to be added in update order, and the payload
    // follows through Bits or Long.
    StreamWriter& Command(int theUpdate, int theType, bool theShort = false)
    {
        mBuffer.WriteBits(theUpdate - mLast, 4);
        mLast = theUpdate;
        mBuffer.WriteBits(theShort ? 1 : 0, 1);
        mBuffer.WriteBits(theType, theShort ? 1 : 5);
        return *this;
    }
    // A negative value goes in as the low theCount bits of its two's complement: -31 in 6 bits is
    // stored as 33, and comes back as -31 when the reader extends the sign.
    StreamWriter& Bits(int theValue, int theCount)
    {
        mBuffer.WriteBits(theValue, theCount);
        return *this;
    }
    StreamWriter& Long(int32_t theValue)
    {
        mBuffer.WriteLong(theValue);
        return *this;
    }

private:
    // The first command counts its distance from update 0, where Play starts.
    int mLast = 0;
};

class DemoStreamTest : public ::testing::Test {
protected:
    void SetUp() override { mBed.Prepare(mApp); }
    // Both modes are off before the members are destroyed, so the app's destructor runs as for a
    // program that neither records nor replays.
    void TearDown() override
    {
        mApp.mPlayingDemo = false;
        mApp.mRecordingDemo = false;
    }

    // Declared before mApp and so destroyed after it: the surroundings the app was prepared with
    // outlive the app.
    AppBed mBed;
    StreamApp mApp;
};

TEST_F(DemoStreamTest, AnAnswerWaitsForItsConsumerAndTheInputAfterItWaitsToo)
{
    StreamWriter aStream;
    // The payload of FILE_EXISTS is a single bit, the answer; here it says the file was there.
    aStream.Command(0, Quib::DEMOCMD_FILE_EXISTS).Bits(1, 1);
    aStream.Command(0, Quib::DEMOCMD_KEY_DOWN).Bits('A', 8);
    // Two updates after the key down, so UpdateApp has to run twice before this one is due.
    aStream.Command(2, Quib::DEMOCMD_KEY_UP).Bits('A', 8);
    mApp.Play(aStream.mBuffer);
    mApp.ProcessDemoCommands();
    EXPECT_TRUE(mApp.mInput.empty()); // the key comes after the answer
    // The answer comes from the stream, not the disk: the recorded 1 makes this true. Taking it
    // also frees the key behind it.
    EXPECT_TRUE(mApp.FileExists("no such file"));
    mApp.ProcessDemoCommands();
    EXPECT_EQ(mApp.mInput, std::vector<std::string>({"key 65"}));
    mApp.UpdateApp();
    mApp.ProcessDemoCommands();
    mApp.UpdateApp();
    mApp.ProcessDemoCommands();
    EXPECT_EQ(mApp.mInput, std::vector<std::string>({"key 65", "keyup 65"}));
    EXPECT_TRUE(mApp.mDemoError.empty()) << mApp.mDemoError;
}

TEST_F(DemoStreamTest, AnAnswerOfTheNextUpdateIsTakenByThatUpdate)
{
    StreamWriter aStream;
    // A registry answer is a success bit, the value's type, its length in bytes and then the data:
    // here a DWORD of 4 bytes holding 7.
    aStream.Command(1, Quib::DEMOCMD_REG_READ).Bits(1, 1).Long(Quib::REG_DWORD).Long(4).Long(7);
    // Same update as the answer, but behind it in the stream, so it is delivered once the hook has
    // taken the answer.
    aStream.Command(1, Quib::DEMOCMD_KEY_DOWN).Bits('B', 8);
    mApp.Play(aStream.mBuffer);
    int32_t aValue = 0;
    mApp.mOnUpdate = [&] { mApp.RegistryReadInteger("Counter", &aValue); };
    mApp.ProcessDemoCommands(); // reads the answer's header: due at update 1, pending
    mApp.UpdateApp();           // the update runs and takes it
    EXPECT_EQ(aValue, 7);
    // The stream holds one registry answer; another read from the hook would find the key instead
    // and stop the playback.
    mApp.mOnUpdate = nullptr;
    mApp.ProcessDemoCommands();
    EXPECT_EQ(mApp.mInput, std::vector<std::string>({"key 66"}));
    EXPECT_TRUE(mApp.mDemoError.empty()) << mApp.mDemoError;
}

// An answer due now does not hold the loop (it would wait forever); nobody asking for it is a
// desync, named at once.
TEST_F(DemoStreamTest, AnAnswerNobodyAsksForIsReported)
{
    StreamWriter aStream;
    aStream.Command(0, Quib::DEMOCMD_FILE_EXISTS).Bits(0, 1);
    mApp.Play(aStream.mBuffer);
    mApp.ProcessDemoCommands();
    // Runs although the answer is still pending, which the count of 1 below confirms. After it the
    // answer belongs to a past update, and the next ProcessDemoCommands can tell that nobody will
    // take it.
    mApp.UpdateApp();
    EXPECT_EQ(mApp.mUpdateCount, 1);
    mApp.ProcessDemoCommands();
    EXPECT_EQ(mApp.mDemoError, "demo out of step at update 1: FILE_EXISTS recorded at update 0 was never asked for");
    EXPECT_EQ(mApp.mExitStatus, Quib::AppStatus::DemoOutOfStep);
    EXPECT_TRUE(mApp.mShutdown);
}

// A stream that goes out of step, the call that meets it, and the error that must name it.
struct OutOfStepCase {
    const char* mName;
    // Fills the stream before playback begins; it may write nothing, for a demo that has ended.
    std::function<void(StreamWriter&)> mStream;
    // Makes the call under test and checks what that call returns, since PlayOutOfStep itself
    // looks at the error alone.
    std::function<void(StreamApp&)> mCall;
    // The full text, compared exactly: the update of the call, the command expected, and the
    // command found with its own update.
    std::string mError;
};

// Plays each case's stream in an app of its own, makes its call and checks the error; theMore
// then checks what else the case must leave.
void PlayOutOfStep(const std::vector<OutOfStepCase>& theCases,
                   const std::function<void(const OutOfStepCase&, AppBed&, StreamApp&)>& theMore = {})
{
    // A new app per case, because the first error ends the playback: with a shared app, later
    // cases would meet a demo already out of step.
    for (const OutOfStepCase& aCase : theCases) {
        SCOPED_TRACE(aCase.mName);
        AppBed aBed;
        StreamApp anApp;
        aBed.Prepare(anApp);
        StreamWriter aStream;
        aCase.mStream(aStream);
        anApp.Play(aStream.mBuffer);
        aCase.mCall(anApp);
        EXPECT_EQ(anApp.mDemoError, aCase.mError);
        // The default argument is an empty std::function, which tests false, so a caller with
        // nothing more to check can leave it out.
        if (theMore)
            theMore(aCase, aBed, anApp);
        // Has to come after theMore, which looks at how the app answers while it is still in
        // playback.
        anApp.mPlayingDemo = false;
    }
}

TEST_F(DemoStreamTest, AConsumerFindingAnotherCommandStopsPlayback)
{
    // The ways a consumer can miss its command: another type, the right type at a later update, a
    // short command where a long one is due, and no command at all. The last case needs no
    // consumer: ProcessDemoCommands itself meets a type number that has no command.
    const std::vector<OutOfStepCase> kCases = {
        {"type", [](StreamWriter& s) { s.Command(0, Quib::DEMOCMD_REG_READ).Bits(0, 1); },
         [](StreamApp& a) {
             Buffer b;
             EXPECT_FALSE(a.ReadBufferFromFile("x", &b));
         },
         "demo out of step at update 0: expected FILE_READ, found REG_READ recorded at update 0"},
        {"later", [](StreamWriter& s) { s.Command(5, Quib::DEMOCMD_FILE_EXISTS).Bits(1, 1); },
         [](StreamApp& a) { a.FileExists("x"); },
         "demo out of step at update 0: expected FILE_EXISTS, found FILE_EXISTS recorded at update 5"},
        {"short", [](StreamWriter& s) { s.Command(0, Quib::DEMOCMD_SHORT_BUTTON, true).Bits(1, 4); },
         [](StreamApp& a) { a.RegistryWriteInteger("x", 1); },
         "demo out of step at update 0: expected REG_WRITE, found SHORT_BUTTON recorded at update 0"},
        {"ended", [](StreamWriter&) {}, [](StreamApp& a) { EXPECT_TRUE(a.WriteBytesToFile("x", nullptr, 0)); },
         "demo out of step at update 0: expected FILE_WRITE, but the demo has no more commands"},
        {"unused type", [](StreamWriter& s) { s.Command(0, 13); }, [](StreamApp& a) { a.ProcessDemoCommands(); },
         "demo out of step at update 0: type 13 is not a command"},
    };
    // Runs for each case, so however the playback went wrong, the status, the message box and the
    // later answers are the same.
    PlayOutOfStep(kCases, [](const OutOfStepCase& theCase, AppBed& theBed, StreamApp& theApp) {
        EXPECT_EQ(theApp.mExitStatus, Quib::AppStatus::DemoOutOfStep);
        auto aBoxes = theBed.mMessageBoxes.ShownBoxes();
        // Exactly one box, with the same text as mDemoError. An ASSERT, because the next line
        // reads the first element.
        ASSERT_EQ(aBoxes.size(), 1u);
        EXPECT_EQ(aBoxes[0].mRequest.mText, theCase.mError);
        // Out of step, answers no longer touch the stream (nor anything real).
        int32_t aPos = theApp.mDemoBuffer.GetReadBitPos();
        // Out of step the answers are fixed: a file exists, a read fails. No step here creates
        // "x", so the true does not come from the disk.
        EXPECT_TRUE(theApp.FileExists("x"));
        Buffer aBuffer;
        EXPECT_FALSE(theApp.ReadBufferFromFile("x", &aBuffer));
        // Bits are compared, not bytes, so even a peek at one more command header would show.
        EXPECT_EQ(theApp.mDemoBuffer.GetReadBitPos(), aPos);
    });
}

TEST_F(DemoStreamTest, RecordedLengthsStayInsideTheStream)
{
    // The lengths come from the file and have to be checked before anything is copied: one far
    // beyond the 4 bytes that follow it, one negative, one so large that adding it to a position
    // in 32 bits would overflow, and a stream that ends before the length. The last holds 4 + 1 +
    // 5 + 1 = 11 bits, 16 with the padding, too few for a 32-bit length.
    const std::vector<OutOfStepCase> kCases = {
        {"file read", [](StreamWriter& s) { s.Command(0, Quib::DEMOCMD_FILE_READ).Bits(1, 1).Long(1000000).Long(0); },
         [](StreamApp& a) {
             Buffer b;
             EXPECT_FALSE(a.ReadBufferFromFile("x", &b));
         },
         "demo out of step at update 0: FILE_READ length 1000000 runs past the end of the demo"},
        {"negative", [](StreamWriter& s) { s.Command(0, Quib::DEMOCMD_SYNC_BUFFER).Long(-5).Long(0); },
         [](StreamApp& a) {
             int v = 3;
             a.DemoSyncInt(&v);
             // The caller's value stays as it was when the recorded one cannot be read.
             EXPECT_EQ(v, 3);
         },
         "demo out of step at update 0: SYNC_BUFFER length -5 runs past the end of the demo"},
        {"registry", [](StreamWriter& s) { s.Command(0, Quib::DEMOCMD_REG_READ).Bits(1, 1).Long(1).Long(0x7FFFFFFF); },
         [](StreamApp& a) {
             std::string t;
             EXPECT_FALSE(a.RegistryReadString("x", &t));
         },
         "demo out of step at update 0: REG_READ length 2147483647 runs past the end of the demo"},
        {"cut", [](StreamWriter& s) { s.Command(0, Quib::DEMOCMD_FILE_READ).Bits(1, 1); },
         [](StreamApp& a) {
             Buffer b;
             EXPECT_FALSE(a.ReadBufferFromFile("x", &b));
         },
         "demo out of step at update 0: FILE_READ is cut off by the end of the demo"},
    };
    PlayOutOfStep(kCases);
}

TEST_F(DemoStreamTest, RegistryAnswerNeverOverrunsTheCallersBuffer)
{
    StreamWriter aStream;
    // Ten characters are recorded, while the caller below has room for four.
    aStream.Command(0, Quib::DEMOCMD_REG_READ).Bits(1, 1).Long(Quib::REG_SZ).Long(10);
    for (int i = 0; i < 10; ++i)
        aStream.Bits('a' + i, 8);
    mApp.Play(aStream.mBuffer);
    uint8_t aData[4] = {};
    uint32_t aType = 0;
    // Goes in as the room in aData and comes back as the number of bytes stored.
    uint32_t aLength = 4;
    EXPECT_TRUE(mApp.RegistryRead("x", &aType, aData, &aLength));
    EXPECT_EQ(aLength, 4u);
    // The four bytes carry no terminator, so the string is built with an explicit length.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(aData), 4), "abcd");
    // A cut answer is not a desync: the playback goes on.
    EXPECT_TRUE(mApp.mDemoError.empty());
}

// Recording the window messages, then replaying what was recorded, feeds the same positions,
// negative and far outside the window included.
TEST_F(DemoStreamTest, MousePositionsReplayWhereTheyWere)
{
    // Near and far steps are mixed to use both encodings: (10, 10) to (41, -21) is 31 and -31,
    // which fits a short move, while the next step of -91 needs an absolute position. 32767 and
    // -32768 are the ends of the 16-bit range.
    const std::vector<std::pair<int, int>> kPoints = {{10, 10},        {41, -21},  {-50, -20}, {-3000, 2500},
                                                      {32767, -32768}, {639, 479}, {0, 0}};
    mApp.mRecordingDemo = true;
    for (const auto& aPoint : kPoints)
        mApp.mDeferredMessages.push_back(Platform::MakeMouseMessage(Msg::kMouseMove, aPoint.first, aPoint.second));
    // Pressed at the last point of the list, so the position and the button are replayed together.
    mApp.mDeferredMessages.push_back(
        Platform::MakeMouseMessage(Msg::kRightButtonDown, 0, 0, Platform::ButtonFlag::kRight));
    mApp.mMouseIn = true;
    mApp.ProcessDeferredMessages();
    // What the widgets got during the recording is the yardstick for the replay, so nothing here
    // depends on how the positions are encoded.
    std::vector<std::string> aLive = mApp.mInput;
    mApp.mRecordingDemo = false;

    Buffer aRecorded = mApp.mDemoBuffer;
    StreamApp aPlayer;
    AppBed aBed;
    aBed.Prepare(aPlayer);
    aPlayer.Play(aRecorded);
    aPlayer.ProcessDemoCommands();
    EXPECT_EQ(aPlayer.mInput, aLive);
    EXPECT_TRUE(aPlayer.mDemoError.empty()) << aPlayer.mDemoError;
    aPlayer.mPlayingDemo = false;
}

// The pointer leaves the window where the frame timer saw it, which need not be where the last
// mouse message was: the leave keeps its own position.
TEST_F(DemoStreamTest, TheMouseLeavesWhereItWas)
{
    mApp.mRecordingDemo = true;
    mApp.mRunning = true;
    mApp.mMouseIn = true;
    mApp.mDeferredMessages.push_back(Platform::MakeMouseMessage(Msg::kMouseMove, 100, 100));
    mApp.ProcessDeferredMessages();
    // The pointer is now outside, left of the window, with no mouse message to say so; the timer
    // message below is what makes the app notice.
    mBed.mWindows.SetPointer(-7, 300, false);
    mApp.mDeferredMessages.push_back(Platform::MakeMessage(Msg::kTimer, 100));
    mApp.ProcessDeferredMessages();
    mApp.mRecordingDemo = false;
    mApp.mRunning = false;
    // The leave has the pointer's position, not the (100, 100) of the last move. Checked before
    // the replay, which is compared with this same list.
    ASSERT_EQ(mApp.mInput, std::vector<std::string>({"move 100 100", "exit -7 300"}));

    StreamApp aPlayer;
    AppBed aBed;
    aBed.Prepare(aPlayer);
    aPlayer.Play(mApp.mDemoBuffer);
    aPlayer.ProcessDemoCommands();
    EXPECT_EQ(aPlayer.mInput, mApp.mInput);
    EXPECT_FALSE(aPlayer.mMouseIn);
    aPlayer.mPlayingDemo = false;
}

// Files of format 2 kept 12 bits per coordinate: read back signed, a position left of the window
// comes back left of it.
TEST_F(DemoStreamTest, OldFilesKeepTheirTwelveBitPositions)
{
    StreamWriter aStream;
    // In 12 bits -50 is stored as 4046; read without its sign, it would land far to the right of
    // the window.
    aStream.Command(0, Quib::DEMOCMD_MOUSE_POS).Bits(-50, 12).Bits(300, 12);
    // A short move counts from the position before: -50 + 31 = -19 and 300 - 31 = 269.
    aStream.Command(0, Quib::DEMOCMD_SHORT_MOUSE_MOVE, true).Bits(31, 6).Bits(-31, 6);
    mApp.Play(aStream.mBuffer, 2);
    mApp.ProcessDemoCommands();
    EXPECT_EQ(mApp.mInput, std::vector<std::string>({"move -50 300", "move -19 269"}));
}

TEST_F(DemoStreamTest, RecordedEncodings)
{
    mApp.mRecordingDemo = true;
    mApp.mMouseIn = true;
    // Handles each message before the next is queued, so every one is encoded on its own, against
    // the position the one before it left.
    auto aRecord = [&](const Platform::WindowMessage& theMessage) {
        mApp.mDeferredMessages.push_back(theMessage);
        mApp.ProcessDeferredMessages();
    };
    aRecord(Platform::MakeMouseMessage(Msg::kMouseMove, 31, -31));             // short move
    aRecord(Platform::MakeMouseMessage(Msg::kMouseMove, 63, -31));             // 32 away: absolute
    aRecord(Platform::MakeMouseMessage(Msg::kLeftButtonDoubleClick, 63, -31)); // move 0, button
    aRecord(Platform::MakeMouseMessage(Msg::kLeftButtonUp, 63, -31));
    mApp.mUpdateCount = 40; // 15 + skip, 15 + skip, 10
    // The header's distance has 4 bits, at most 15, so the 40 updates since the last command are
    // bridged by SKIP commands at 15 and 30, leaving 10 for the wheel.
    aRecord(Platform::MakeWheelMessage(-240, 0, 0));
    mApp.mRecordingDemo = false;

    Quib::DemoFileData aData;
    // The decoder is handed the raw command bytes, with no file header around them.
    aData.mCommands.assign(mApp.mDemoBuffer.GetData(), mApp.mDemoBuffer.GetData() + mApp.mDemoBuffer.GetByteSize());
    std::vector<Quib::DemoStreamCommand> aCommands;
    std::string anError;
    ASSERT_TRUE(Quib::DecodeDemoStream(aData, &aCommands, &anError)) << anError;
    std::vector<std::string> aSeen;
    for (const Quib::DemoStreamCommand& aCommand : aCommands)
        aSeen.push_back(std::to_string(aCommand.mUpdate) + " " +
                        Quib::DemoCommandName(aCommand.mType, aCommand.mShort));
    // A button is recorded as a short move and then the button itself, even when the pointer
    // stayed where it was; that is why each SHORT_BUTTON has a SHORT_MOUSE_MOVE before it.
    EXPECT_EQ(aSeen,
              std::vector<std::string>({"0 SHORT_MOUSE_MOVE", "0 MOUSE_POS", "0 SHORT_MOUSE_MOVE", "0 SHORT_BUTTON",
                                        "0 SHORT_MOUSE_MOVE", "0 SHORT_BUTTON", "15 SKIP", "30 SKIP", "40 WHEEL"}));
    // The bits of the first command: update 0, short, type 0, dx 31, dy -31 (6-bit two's complement).
    Buffer aBits = mApp.mDemoBuffer;
    // A copy is read from its start, so the app's own buffer keeps its position. The reads below
    // have to use up every bit in order: one wrong width shifts all that follows.
    aBits.ResetReadPosition();
    EXPECT_EQ(aBits.ReadBits(4), 0);
    EXPECT_EQ(aBits.ReadBits(1), 1);
    EXPECT_EQ(aBits.ReadBits(1), 0);
    EXPECT_EQ(aBits.ReadBits(6, true), 31);
    EXPECT_EQ(aBits.ReadBits(6, true), -31);
    // The double click: down 1, code 2; its button-up: down 0, code 1.
    aBits.ReadBits(4 + 1 + 5);
    // An absolute position takes 16 signed bits per coordinate, after the 10 header bits skipped
    // above.
    EXPECT_EQ(aBits.ReadBits(16, true), 63);
    EXPECT_EQ(aBits.ReadBits(16, true), -31);
    // Skips the double click's zero move: a 6-bit short header and two 6-bit steps, 18 bits in
    // all.
    aBits.ReadBits(4 + 1 + 1 + 12);
    EXPECT_EQ(aBits.ReadBits(4), 0);
    EXPECT_EQ(aBits.ReadBits(1), 1); // short
    EXPECT_EQ(aBits.ReadBits(1), 1); // SHORT_BUTTON
    EXPECT_EQ(aBits.ReadBits(1), 1);
    // The button code is signed, so its 3 bits reach from -4 to 3.
    EXPECT_EQ(aBits.ReadBits(3, true), 2);
    // Skips the zero move before the button-up (18 bits), then that command's own header (6 bits).
    aBits.ReadBits(4 + 1 + 1 + 12 + 4 + 1 + 1);
    EXPECT_EQ(aBits.ReadBits(1), 0);
    EXPECT_EQ(aBits.ReadBits(3, true), 1);
}

TEST_F(DemoStreamTest, HttpResultsGoToTheirOwnTransfer)
{
    const std::string aBody(40000, 'x'); // longer than a 16-bit string length
    mApp.mRecordingDemo = true;
    mApp.RecordHttpResult(5, 0, aBody);
    // An empty body with a result other than 0: a failed transfer has to come back as well as one
    // with content.
    mApp.RecordHttpResult(6, 3, "");
    mApp.mRecordingDemo = false;
    Buffer aRecorded = mApp.mDemoBuffer;

    StreamApp aPlayer;
    AppBed aBed;
    aBed.Prepare(aPlayer);
    aPlayer.Play(aRecorded);
    int32_t aResult = -1;
    std::string aContent;
    // A transfer that asks too early gets false and no error, so it can ask again later; the
    // results come out in recorded order.
    EXPECT_FALSE(aPlayer.TakeHttpResult(6, &aResult, &aContent)); // 5's result is next: left in place
    ASSERT_TRUE(aPlayer.TakeHttpResult(5, &aResult, &aContent));
    EXPECT_EQ(aResult, 0);
    EXPECT_EQ(aContent, aBody);
    ASSERT_TRUE(aPlayer.TakeHttpResult(6, &aResult, &aContent));
    EXPECT_EQ(aResult, 3);
    EXPECT_EQ(aContent, "");
    // Both results were used up whole: a body length read wrongly would leave commands or bits
    // behind.
    EXPECT_FALSE(aPlayer.HasDemoCommandsLeft());
    aPlayer.mPlayingDemo = false;
}

TEST_F(DemoStreamTest, PlaybackKeys)
{
    mApp.mPlayingDemo = true;
    mApp.mDemoLength = 20000;
    auto aKey = [&](char c) { mApp.WindowProc(Platform::MakeCharMessage(static_cast<uint8_t>(c))); };
    // Each digit jumps to a fixed share of the demo's length: 40, 55, 70, 85, 95 and 97.5 percent
    // for 4 to 9, closer together towards the end. 0 means the end itself, not the start.
    const std::vector<std::pair<char, int32_t>> kJumps = {{'4', 8000},  {'5', 11000}, {'6', 14000}, {'7', 17000},
                                                          {'8', 19000}, {'9', 19500}, {'0', 20000}};
    for (const auto& aJump : kJumps) {
        aKey(aJump.first);
        EXPECT_EQ(mApp.mDemoJumpUpdateCount, aJump.second) << aJump.first;
    }
    aKey('+');
    aKey('+');
    // Each '+' multiplies the speed by 1.5: 1.0, 1.5, 2.25. '=' goes straight back to 1.0.
    EXPECT_DOUBLE_EQ(mApp.mUpdateSpeed, 2.25);
    aKey('=');
    EXPECT_DOUBLE_EQ(mApp.mUpdateSpeed, 1.0);
    aKey('p');
    EXPECT_TRUE(mApp.mPaused);
    // Upper and lower case are the same key, and a second press undoes the first.
    aKey('P');
    EXPECT_FALSE(mApp.mPaused);
    aKey('m');
    EXPECT_TRUE(mApp.mDemoJumpToEnd);
    // Two different volumes, so the second 's' has to bring back each one, not a common value.
    mApp.mMusicVolume = 0.5;
    mApp.mSfxVolume = 0.25;
    aKey('s');
    EXPECT_EQ(mApp.GetMusicVolume(), 0.0);
    aKey('s');
    EXPECT_EQ(mApp.GetMusicVolume(), 0.5);
    EXPECT_EQ(mApp.GetSfxVolume(), 0.25);
}

// "Now" comes from the demo: a replay a week later sees the time of the recording, so the update
// check it decides on is the recorded one.
TEST_F(DemoStreamTest, TheTimeOfTheRecordingIsReplayed)
{
    mApp.mRecordingDemo = true;
    // 604000 seconds ago is 800 short of a week (604800), so the check is not yet due at the
    // recording.
    mApp.mLastVerCheckQueryTime = static_cast<int32_t>(mBed.mClock.SecondsSince1970()) - 604000;
    EXPECT_FALSE(mApp.IsUpdateCheckDue());
    mApp.mRecordingDemo = false;
    Buffer aRecorded = mApp.mDemoBuffer;

    AppBed aBed;
    // Eight days later the last query would be 604000 + 691200 seconds old, well over a week. Only
    // the recorded time can still give "not due".
    aBed.mClock.SetSecondsSince1970(mBed.mClock.SecondsSince1970() + 8 * 86400);
    StreamApp aPlayer;
    aBed.Prepare(aPlayer);
    // The decision also depends on the last query, so the replay starts from the same one; the
    // clock is then the one difference.
    aPlayer.mLastVerCheckQueryTime = mApp.mLastVerCheckQueryTime;
    aPlayer.Play(aRecorded);
    EXPECT_FALSE(aPlayer.IsUpdateCheckDue());
    EXPECT_TRUE(aPlayer.mDemoError.empty()) << aPlayer.mDemoError;
    aPlayer.mPlayingDemo = false;
}

// The stream is the main thread's: what the loading thread reads is neither recorded nor replayed.
TEST_F(DemoStreamTest, OtherThreadsDoTheRealWork)
{
    // The app tells its main thread by this id; the test's own thread takes that part.
    mApp.mPrimaryThreadId = std::this_thread::get_id();
    mApp.mRecordingDemo = true;
    TestSupport::WriteFileText("here.txt", "x");
    bool anExists = false;
    std::thread aLoader([&] { anExists = mApp.FileExists("here.txt"); });
    // Joined before anExists and the buffer are read, so the two threads never touch them at once.
    aLoader.join();
    EXPECT_TRUE(anExists);
    // The loader got the real answer and left nothing in the stream. The same call from the main
    // thread, below, does write to it.
    EXPECT_EQ(mApp.mDemoBuffer.GetByteSize(), 0);
    EXPECT_TRUE(mApp.FileExists("here.txt"));
    EXPECT_GT(mApp.mDemoBuffer.GetByteSize(), 0);
}

TEST_F(DemoStreamTest, MarkersAreKeptInTheFile)
{
    mApp.mRecordingDemo = true;
    // Serves twice: as the marker's update and, when the file is written, as the demo's length.
    mApp.mUpdateCount = 12;
    mApp.AddDemoMarker("level 2");
    mApp.mDemoFileName = "marked.dmo";
    ASSERT_TRUE(mApp.WriteDemoFile());
    mApp.mRecordingDemo = false;
    StreamApp aPlayer;
    AppBed aBed;
    aBed.Prepare(aPlayer);
    // The recording lies in the folder of mBed, the recorder's, not in that of the player's own
    // bed.
    aPlayer.mDemoFileName = mBed.mDir.File("marked.dmo");
    // A demo is tied to the product version that recorded it; ParseDemoFile turns down a file with
    // another.
    aPlayer.mProductVersion = mApp.mProductVersion;
    std::string anError;
    ASSERT_TRUE(aPlayer.ReadDemoFile(&anError)) << anError;
    ASSERT_EQ(aPlayer.mDemoMarkerList.size(), 1u);
    EXPECT_EQ(aPlayer.mDemoMarkerList.front().mName, "level 2");
    EXPECT_EQ(aPlayer.mDemoMarkerList.front().mUpdateCount, 12);
    EXPECT_EQ(aPlayer.mDemoLength, 12);
}

TEST(DemoFileTest, HeaderBytes)
{
    Quib::DemoFileData aData;
    aData.mFormatVersion = 2;
    // Four different bytes, so a change of the byte order would show in the file.
    aData.mRandSeed = 0x01020304;
    aData.mProductVersion = "1.0";
    aData.mMarkers.push_back({"a", 7});
    aData.mDemoLength = 9;
    aData.mCommands = {0xAB};
    const std::vector<uint8_t> kBytes = {0x78, 0xEF, 0xBE, 0x42, 2, 0, 0, 0, 4,   3, 2, 1, 3, 0, '1', '.', '0', 11,  0,
                                         0,    0,    1,    0,    0, 0, 1, 0, 'a', 7, 0, 0, 0, 9, 0,   0,   0,   0xAB};
    // Compared with fixed bytes, because a round trip alone would still pass if writer and reader
    // changed in the same way, and demos already on disk would no longer load.
    EXPECT_EQ(Quib::SerializeDemoFile(aData), kBytes);
    Quib::DemoFileData aBack;
    std::string anError;
    const std::string aVersion = "1.0";
    ASSERT_TRUE(Quib::ParseDemoFile(kBytes.data(), kBytes.size(), &aVersion, &aBack, &anError)) << anError;
    EXPECT_EQ(aBack.mRandSeed, 0x01020304u);
    ASSERT_EQ(aBack.mMarkers.size(), 1u);
    EXPECT_EQ(aBack.mMarkers.front().mName, "a");
    EXPECT_EQ(aBack.mMarkers.front().mUpdateCount, 7);
    EXPECT_EQ(aBack.mDemoLength, 9);
    EXPECT_EQ(aBack.mCommands, std::vector<uint8_t>({0xAB}));
}

TEST(DemoFileTest, ReaderErrors)
{
    const std::vector<uint8_t> kGood = {0x78, 0xEF, 0xBE, 0x42, 2, 0, 0, 0, 4,   3, 2, 1, 3, 0, '1', '.', '0', 11,  0,
                                        0,    0,    1,    0,    0, 0, 1, 0, 'a', 7, 0, 0, 0, 9, 0,   0,   0,   0xAB};
    // Each bad case differs from an accepted file in one point, so its error can be traced to that
    // point.
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        std::string mVersion;
        std::string mError; // empty: accepted
    };
    // Copies kGood and replaces one byte, leaving the length and the rest alone. Setting 0x80 in
    // the top byte of a 32-bit number, as "negative length" does, turns it negative.
    auto aChanged = [&](size_t theAt, uint8_t theByte) {
        std::vector<uint8_t> aBytes = kGood;
        aBytes[theAt] = theByte;
        return aBytes;
    };
    // Format 1 has no marker block: the demo's length follows the product version directly, and
    // the file is still accepted.
    const std::vector<uint8_t> kVersion1 = {0x78, 0xEF, 0xBE, 0x42, 1,   0,   0, 0, 0, 0, 0,
                                            0,    3,    0,    '1',  '.', '0', 5, 0, 0, 0, 0x11};
    const std::vector<Case> kCases = {
        {"good", kGood, "1.0", ""},
        {"version 1 without markers", kVersion1, "1.0", ""},
        {"magic", aChanged(0, 0x79), "1.0", "Invalid demo file."},
        {"format 4", aChanged(4, 4), "1.0", "Invalid demo file."},
        {"product", kGood, "1.1", "This demo file appears to be for '1.0'"},
        {"marker block too big", aChanged(17, 15), "1.0", "Invalid demo file."},
        {"markers short", aChanged(21, 2), "1.0", "Invalid demo file."},
        {"no command bytes", std::vector<uint8_t>(kGood.begin(), kGood.end() - 1), "1.0", "Invalid demo file."},
        {"negative length", aChanged(35, 0x80), "1.0", "Invalid demo file."},
        {"empty", {}, "1.0", "Invalid demo file."},
    };
    for (const Case& aCase : kCases) {
        Quib::DemoFileData aData;
        // A value no good file can hold, since a negative length is refused; if it is still there
        // after an error, the reader did not store a length.
        aData.mDemoLength = -7;
        std::string anError;
        bool anOk = Quib::ParseDemoFile(aCase.mBytes.data(), aCase.mBytes.size(), &aCase.mVersion, &aData, &anError);
        // An empty mError stands for "accepted", so one comparison covers the good and the bad
        // cases.
        EXPECT_EQ(anOk, aCase.mError.empty()) << aCase.mName;
        if (!anOk) {
            EXPECT_EQ(anError, aCase.mError) << aCase.mName;
            EXPECT_EQ(aData.mDemoLength, -7) << aCase.mName; // nothing taken from a bad file
        }
    }
}

} // namespace
