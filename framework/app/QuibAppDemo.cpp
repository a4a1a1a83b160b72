// Outside answers the program reads (files, "now"), the properties file, and demo recording and
// playback: the command stream, the answers it carries, the demo file and the playback keys.
#include <algorithm>
#include <thread>
#include <vector>

#include "framework/app/DemoFile.h"
#include "framework/app/PlaybackDialogs.h"
#include "framework/app/QuibApp.h"
#include "framework/sound/SoundManager.h"
#include "framework/util/PropertiesParser.h"
#include "framework/util/Signature.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

namespace Quib {

using namespace Platform::MessageId;

// ---- Stream helpers ----------------------------------------------------------------------------------

bool QuibApp::DemoOnMainThread() const
{
    return mPrimaryThreadId == std::thread::id() || std::this_thread::get_id() == mPrimaryThreadId;
}

int32_t QuibApp::DemoBitsLeft() const
{
    return mDemoBuffer.GetDataBitSize() - mDemoBuffer.GetReadBitPos();
}

void QuibApp::WriteDemoCommandTime()
{
    while (mUpdateCount - mLastDemoUpdateCnt > 15) {
        mDemoBuffer.WriteBits(15, 4);
        mLastDemoUpdateCnt += 15;
        mDemoBuffer.WriteBits(0, 1);
        mDemoBuffer.WriteBits(DEMOCMD_SKIP, 5);
        ++mDemoCmdOrder;
    }
    mDemoBuffer.WriteBits(mUpdateCount - mLastDemoUpdateCnt, 4);
    mLastDemoUpdateCnt = mUpdateCount;
    ++mDemoCmdOrder;
}

void QuibApp::WriteDemoCommand(int32_t theType)
{
    WriteDemoCommandTime();
    mDemoBuffer.WriteBits(0, 1);
    mDemoBuffer.WriteBits(theType, 5);
}

void QuibApp::WriteShortDemoCommand(int32_t theType)
{
    WriteDemoCommandTime();
    mDemoBuffer.WriteBits(1, 1);
    mDemoBuffer.WriteBits(theType, 1);
}

// A header is read only when all of its bits are there: the last byte's padding is no command.
bool QuibApp::ReadDemoCommandHeader(bool)
{
    if (mDemoNeedsCommand) {
        if (mDemoStreamEnded || !mDemoError.empty())
            return false;
        int32_t aLeft = DemoBitsLeft();
        if (aLeft < 6) {
            mDemoStreamEnded = true;
            return false;
        }
        int32_t aPos = mDemoBuffer.GetReadBitPos();
        int32_t aDelta = mDemoBuffer.ReadBits(4);
        bool isShort = mDemoBuffer.ReadBits(1) != 0;
        int aTypeBits = isShort ? 1 : 5;
        if (aLeft - 5 < aTypeBits) {
            mDemoStreamEnded = true;
            return false;
        }
        mDemoCmdBitPos = aPos;
        mDemoCmdNum = mDemoBuffer.ReadBits(aTypeBits);
        mDemoIsShortCmd = isShort;
        mLastDemoUpdateCnt += aDelta;
        ++mDemoCmdOrder;
        mDemoNeedsCommand = false;
    }
    return mUpdateCount == mLastDemoUpdateCnt;
}

bool QuibApp::HasDemoCommandsLeft()
{
    if (!mPlayingDemo || !mDemoError.empty())
        return false;
    if (!mDemoNeedsCommand)
        return true;
    if (mDemoStreamEnded)
        return false;
    int32_t aLeft = DemoBitsLeft();
    if (aLeft < 6)
        return false;
    // Peek: a short command needs 6 bits, a long one 10.
    Buffer aCopy = mDemoBuffer;
    aCopy.ReadBits(4);
    return aCopy.ReadBits(1) != 0 || aLeft >= 10;
}

void QuibApp::ReportDemoOutOfStep(const std::string& theText)
{
    if (!mDemoError.empty())
        return;
    mDemoError = FormatString("demo out of step at update %d: ", mUpdateCount) + theText;
    Platform::DebugOutput(mDemoError + "\r\n");
    // Also when it happens while shutting down (the box of ShowFatalError is not shown then).
    if (mShutdown)
        Platform::ShowMessageBox("FATAL ERROR", mDemoError, Platform::MessageBoxIcon::Error,
                                 Platform::MessageBoxButtons::Ok, true);
    else
        ShowFatalError(mDemoError);
    FailWith(AppStatus::DemoOutOfStep);
}

// The consumer of an answer takes the pending command: it must be of theType and due now.
bool QuibApp::DemoTakeAnswer(int32_t theType)
{
    if (!mDemoError.empty())
        return false;
    bool isDue = ReadDemoCommandHeader(true);
    std::string anExpected = DemoCommandName(theType, false);
    if (mDemoNeedsCommand) {
        ReportDemoOutOfStep("expected " + anExpected + ", but the demo has no more commands");
        return false;
    }
    // The recording ended here, in the middle of this update (a signal ended it while a box was
    // open): so does the replay, and from then on answers come as after a close by the user.
    if (isDue && !mDemoIsShortCmd && mDemoCmdNum == DEMOCMD_CLOSE) {
        mDemoNeedsCommand = true;
        DemoEnds();
        mManualShutdown = true;
        return false;
    }
    if (!isDue || mDemoIsShortCmd || mDemoCmdNum != theType) {
        ReportDemoOutOfStep("expected " + anExpected + ", found " + DemoCommandName(mDemoCmdNum, mDemoIsShortCmd) +
                            FormatString(" recorded at update %d", mLastDemoUpdateCnt));
        return false;
    }
    mDemoNeedsCommand = true;
    return true;
}

// A recorded close: the replay shuts down. When the close is the last thing recorded (the run was
// ended while the program could not record its end, see EndWhileInBox), what shutting down asks
// is answered as after a close by the user.
void QuibApp::DemoEnds()
{
    if (!HasDemoCommandsLeft())
        mManualShutdown = true;
    Shutdown();
}

bool QuibApp::DemoReadBits(int theBits, bool theSigned, int32_t* theValue)
{
    if (DemoBitsLeft() < theBits) {
        ReportDemoOutOfStep(DemoCommandName(mDemoCmdNum, mDemoIsShortCmd) + " is cut off by the end of the demo");
        return false;
    }
    *theValue = mDemoBuffer.ReadBits(theBits, theSigned);
    return true;
}

// A 32-bit length and that many bytes; the length must fit in what is left of the stream.
bool QuibApp::DemoReadData(const char* theWhat, std::vector<uint8_t>* theData)
{
    int32_t aLength = 0;
    if (!DemoReadBits(32, false, &aLength))
        return false;
    if (aLength < 0 || aLength > DemoBitsLeft() / 8) {
        ReportDemoOutOfStep(FormatString("%s length %d runs past the end of the demo", theWhat, aLength));
        return false;
    }
    theData->resize(static_cast<size_t>(aLength));
    if (aLength > 0)
        mDemoBuffer.ReadBytes(theData->data(), aLength);
    return true;
}

// ---- Recording the input -----------------------------------------------------------------------------

void QuibApp::RecordMessage(const DeferredMessage& theMessage)
{
    const uint32_t aType = theMessage.mMessage;
    switch (aType) {
    case kActivateApp:
        if (theMessage.mWindow == Platform::kMainWindow) {
            WriteDemoCommand(DEMOCMD_ACTIVE);
            mDemoBuffer.WriteBits(theMessage.mWParam != 0 ? 1 : 0, 1);
        }
        break;
    case kSize:
        WriteDemoCommand(DEMOCMD_MINIMIZED);
        mDemoBuffer.WriteBoolean(theMessage.mWParam == Platform::kSizeMinimized);
        break;
    case kClose:
        WriteDemoCommand(DEMOCMD_CLOSE);
        mDemoCloseRecorded = true;
        break;
    case kChar:
        WriteDemoCommand(DEMOCMD_CHAR);
        mDemoBuffer.WriteBits(static_cast<int>(theMessage.mWParam & 0xFF), 8);
        break;
    case kKeyDown:
    case kSysKeyDown:
        WriteDemoCommand(DEMOCMD_KEY_DOWN);
        mDemoBuffer.WriteBits(static_cast<int>(theMessage.mWParam & 0xFF), 8);
        break;
    case kKeyUp:
    case kSysKeyUp:
        WriteDemoCommand(DEMOCMD_KEY_UP);
        mDemoBuffer.WriteBits(static_cast<int>(theMessage.mWParam & 0xFF), 8);
        break;
    case kMouseWheel: {
        int32_t aSteps = std::clamp(Platform::WheelDelta(theMessage.mWParam) / Platform::kWheelStep, -128, 127);
        WriteDemoCommand(DEMOCMD_WHEEL);
        mDemoBuffer.WriteBits(aSteps, 8);
        break;
    }
    default:
        if (Platform::IsMouseMessage(aType))
            RecordMouseMessage(aType, theMessage.mLParam);
        break;
    }
}

// A move is written as a short step from the last position when it is near, else as a position;
// a button message follows with whether the button went down (1) or up (0) and its click code.
void QuibApp::RecordMouseMessage(uint32_t theType, int64_t theLParam)
{
    // Signed 16-bit positions: negative or past the frame while the mouse is captured.
    int32_t x = Platform::PointX(theLParam);
    int32_t y = Platform::PointY(theLParam);
    int aDown = Platform::IsButtonPress(theType) ? 1 : Platform::IsButtonRelease(theType) ? 0 : -1;
    int aCode = Platform::ButtonCode(theType);
    int32_t dx = x - mLastDemoMouseX;
    int32_t dy = y - mLastDemoMouseY;
    if (std::abs(dx) < 32 && std::abs(dy) < 32) {
        // A button message is dispatched with a move to its position even when the mouse
        // did not move; a move of 0 keeps that move in the replay.
        if (dx != 0 || dy != 0 || aDown >= 0) {
            WriteShortDemoCommand(DEMOCMD_SHORT_MOUSE_MOVE);
            mDemoBuffer.WriteBits(dx, 6);
            mDemoBuffer.WriteBits(dy, 6);
        }
    } else {
        WriteDemoCommand(DEMOCMD_MOUSE_POS);
        mDemoBuffer.WriteBits(x, DemoMousePosBits(kDemoFormatVersion));
        mDemoBuffer.WriteBits(y, DemoMousePosBits(kDemoFormatVersion));
    }
    if (aDown >= 0) {
        WriteShortDemoCommand(DEMOCMD_SHORT_BUTTON);
        mDemoBuffer.WriteBits(aDown, 1);
        mDemoBuffer.WriteBits(aCode, 3);
    }
    mLastDemoMouseX = x;
    mLastDemoMouseY = y;
}

void QuibApp::RecordMouseEnter(bool theEntered, int32_t theX, int32_t theY)
{
    WriteDemoCommand(theEntered ? DEMOCMD_MOUSE_ENTER : DEMOCMD_MOUSE_LEAVE);
    if (!theEntered) {
        mDemoBuffer.WriteBits(theX, DemoMousePosBits(kDemoFormatVersion));
        mDemoBuffer.WriteBits(theY, DemoMousePosBits(kDemoFormatVersion));
    }
}

void QuibApp::RecordLoadFinished()
{
    WriteDemoCommand(DEMOCMD_LOAD_FINISHED);
}

// ---- Playback of the input ------------------------------------------------------------------------------

void QuibApp::ProcessDemoCommands()
{
    if (!mPlayingDemo)
        return;
    while (!mShutdown && mDemoError.empty()) {
        // An answer that its consumer never asked for, at the update it was recorded at.
        if (!mDemoNeedsCommand && mUpdateCount > mLastDemoUpdateCnt) {
            ReportDemoOutOfStep(DemoCommandName(mDemoCmdNum, mDemoIsShortCmd) +
                                FormatString(" recorded at update %d was never asked for", mLastDemoUpdateCnt));
            return;
        }
        if (mUpdateCount != mLastDemoUpdateCnt)
            return;
        if (!ReadDemoCommandHeader(false))
            return; // the stream has ended, or the next command is due later
        // Answers stay pending for the operation that needs them (it runs in this update).
        if (!mDemoIsShortCmd && IsDemoAnswerCommand(mDemoCmdNum))
            return;
        mDemoNeedsCommand = true;
        ExecuteDemoCommand();
    }
}

void QuibApp::ExecuteDemoCommand()
{
    int32_t aValue = 0;
    if (mDemoIsShortCmd) {
        if (mDemoCmdNum == DEMOCMD_SHORT_MOUSE_MOVE) {
            int32_t dx = 0;
            int32_t dy = 0;
            if (!DemoReadBits(6, true, &dx) || !DemoReadBits(6, true, &dy))
                return;
            mLastDemoMouseX = mLastDemoMouseX + dx;
            mLastDemoMouseY = mLastDemoMouseY + dy;
            WidgetsMouseMove(mLastDemoMouseX, mLastDemoMouseY);
        } else {
            int32_t aDown = 0;
            int32_t aCode = 0;
            if (!DemoReadBits(1, false, &aDown) || !DemoReadBits(3, true, &aCode))
                return;
            if (aDown != 0)
                WidgetsMouseDown(mLastDemoMouseX, mLastDemoMouseY, aCode);
            else
                WidgetsMouseUp(mLastDemoMouseX, mLastDemoMouseY, aCode);
        }
        return;
    }
    switch (mDemoCmdNum) {
    case DEMOCMD_MOUSE_POS: {
        // Read back signed: positions left of or above the window replay where they were.
        int aBits = DemoMousePosBits(mDemoFormatVersion);
        int32_t x = 0;
        int32_t y = 0;
        if (!DemoReadBits(aBits, true, &x) || !DemoReadBits(aBits, true, &y))
            return;
        mLastDemoMouseX = x;
        mLastDemoMouseY = y;
        WidgetsMouseMove(x, y);
        break;
    }
    case DEMOCMD_ACTIVE:
        if (!DemoReadBits(1, false, &aValue))
            return;
        mActive = aValue != 0;
        NoticeActivation();
        break;
    case DEMOCMD_MINIMIZED: {
        if (!DemoReadBits(8, false, &aValue))
            return;
        if (!mShutdown)
            SetMinimized(aValue != 0);
        UpdateFocusState();
        break;
    }
    case DEMOCMD_KEY_DOWN:
        if (DemoReadBits(8, false, &aValue))
            HandleKeyDown(aValue, true);
        break;
    case DEMOCMD_KEY_UP:
        if (DemoReadBits(8, false, &aValue))
            WidgetsKeyUp(aValue);
        break;
    case DEMOCMD_CHAR:
        if (DemoReadBits(8, false, &aValue))
            WidgetsCharInput(static_cast<char>(aValue));
        break;
    case DEMOCMD_CLOSE:
        DemoEnds();
        break;
    case DEMOCMD_MOUSE_ENTER:
        mMouseIn = true;
        EnforceCursor();
        break;
    case DEMOCMD_MOUSE_LEAVE: {
        // Format 3 keeps where the pointer was when it left; older files leave at the last position.
        int32_t x = mLastDemoMouseX;
        int32_t y = mLastDemoMouseY;
        if (mDemoFormatVersion >= 3 && (!DemoReadBits(16, true, &x) || !DemoReadBits(16, true, &y)))
            return;
        WidgetsMouseExit(x, y);
        mMouseIn = false;
        EnforceCursor();
        break;
    }
    case DEMOCMD_LOAD_FINISHED:
        mDemoLoadingComplete = true;
        break;
    case DEMOCMD_WHEEL:
        if (DemoReadBits(8, true, &aValue))
            WidgetsMouseWheel(aValue);
        break;
    case DEMOCMD_SKIP:
        break;
    default:
        // A type no recorder writes: the stream cannot be read on from here.
        ReportDemoOutOfStep(DemoCommandName(mDemoCmdNum, false) + " is not a command");
        break;
    }
}

// ---- Outside answers ---------------------------------------------------------------------------------------

bool QuibApp::ReadBufferFromFile(const std::string& thePath, Buffer* theBuffer, bool dontWriteToDemo)
{
    return ReadBufferFromFileLimited(thePath, theBuffer, dontWriteToDemo, static_cast<size_t>(Buffer::kMaxByteSize),
                                     nullptr);
}

bool QuibApp::ReadBufferFromFileLimited(const std::string& thePath, Buffer* theBuffer, bool dontWriteToDemo,
                                        size_t theMaxSize, std::string* theError)
{
    theMaxSize = std::min(theMaxSize, static_cast<size_t>(Buffer::kMaxByteSize));
    const bool useDemo = !dontWriteToDemo && DemoOnMainThread();
    if (mPlayingDemo && useDemo) {
        if (mManualShutdown || !mDemoError.empty() || !DemoTakeAnswer(DEMOCMD_FILE_READ))
            return false;
        int32_t aSuccess = 0;
        if (!DemoReadBits(1, false, &aSuccess) || aSuccess == 0) {
            if (theError != nullptr)
                *theError = "cannot read '" + thePath + "'";
            return false;
        }
        std::vector<uint8_t> aData;
        if (!DemoReadData("FILE_READ", &aData) || aData.size() > theMaxSize) {
            if (theError != nullptr)
                *theError = "cannot read '" + thePath + "'";
            return false;
        }
        theBuffer->Clear();
        if (!aData.empty())
            theBuffer->WriteBytes(aData.data(), static_cast<int>(aData.size()));
        theBuffer->ResetReadPosition();
        return true;
    }
    std::vector<uint8_t> aData;
    bool aSuccess = Platform::ReadWholeFile(thePath, &aData, theError, theMaxSize);
    if (aSuccess) {
        theBuffer->Clear();
        if (!aData.empty())
            theBuffer->WriteBytes(aData.data(), static_cast<int>(aData.size()));
        theBuffer->ResetReadPosition();
    }
    if (mRecordingDemo && useDemo) {
        WriteDemoCommand(DEMOCMD_FILE_READ);
        mDemoBuffer.WriteBits(aSuccess ? 1 : 0, 1);
        if (aSuccess) {
            mDemoBuffer.WriteLong(static_cast<int32_t>(aData.size()));
            if (!aData.empty())
                mDemoBuffer.WriteBytes(aData.data(), static_cast<int>(aData.size()));
        }
    }
    return aSuccess;
}

bool QuibApp::FileExists(const std::string& thePath)
{
    const bool useDemo = DemoOnMainThread();
    if (mPlayingDemo && useDemo) {
        if (mManualShutdown || !mDemoError.empty() || !DemoTakeAnswer(DEMOCMD_FILE_EXISTS))
            return true;
        int32_t anExists = 0;
        if (!DemoReadBits(1, false, &anExists))
            return true;
        return anExists != 0;
    }
    // Something that is there but cannot be opened as a plain file (a FIFO, a folder, a file
    // without read permission) is there all the same: nothing may be written over it unseen.
    bool anExists = Platform::FileExists(thePath);
    if (mRecordingDemo && useDemo) {
        WriteDemoCommand(DEMOCMD_FILE_EXISTS);
        mDemoBuffer.WriteBits(anExists ? 1 : 0, 1);
    }
    return anExists;
}

bool QuibApp::WriteBufferToFile(const std::string& thePath, const Buffer* theBuffer)
{
    return WriteBytesToFile(thePath, theBuffer->GetData(), theBuffer->GetByteSize());
}

// The file is written whole (a temporary file renamed over it) and the answer says whether all of
// it was written. During playback nothing is written.
bool QuibApp::WriteBytesToFile(const std::string& thePath, const uint8_t* theData, int theDataLen)
{
    const bool useDemo = DemoOnMainThread();
    bool aSuccess = true;
    if (mPlayingDemo && useDemo) {
        if (!mManualShutdown && mDemoError.empty() && DemoTakeAnswer(DEMOCMD_FILE_WRITE)) {
            int32_t aBit = 1;
            if (DemoReadBits(1, false, &aBit))
                aSuccess = aBit != 0;
        }
    } else {
        // The file layer's reason names the file; ours say which it is.
        mLastWriteError.clear();
        if (theDataLen < 0)
            mLastWriteError = "cannot write '" + thePath + "': no data";
        else if (!Platform::MakeParentDirectories(thePath))
            mLastWriteError = "cannot write '" + thePath + "': its folder cannot be made";
        else if (!Platform::WriteFileAtomic(thePath, theData, static_cast<size_t>(theDataLen), &mLastWriteError) &&
                 mLastWriteError.empty())
            mLastWriteError = "cannot write '" + thePath + "'";
        aSuccess = mLastWriteError.empty();
        if (mRecordingDemo && useDemo) {
            WriteDemoCommand(DEMOCMD_FILE_WRITE);
            mDemoBuffer.WriteBits(aSuccess ? 1 : 0, 1);
        }
    }
    if (mObserver != nullptr && useDemo)
        mObserver->FileWritten(thePath, theData, theDataLen, aSuccess);
    return aSuccess;
}

// "Now" is kept in step with the demo, so that a replay a week later sees the recorded time.
int64_t QuibApp::GetSecondsNow()
{
    int64_t aNow = Platform::GetClock().SecondsSince1970();
    Buffer aBuffer;
    aBuffer.WriteLong(static_cast<int32_t>(static_cast<uint64_t>(aNow)));
    aBuffer.WriteLong(static_cast<int32_t>(static_cast<uint64_t>(aNow) >> 32));
    DemoSyncBuffer(&aBuffer);
    aBuffer.ResetReadPosition();
    uint32_t aLow = static_cast<uint32_t>(aBuffer.ReadLong());
    uint32_t aHigh = static_cast<uint32_t>(aBuffer.ReadLong());
    return static_cast<int64_t>((static_cast<uint64_t>(aHigh) << 32) | aLow);
}

void QuibApp::DemoSyncBuffer(Buffer* theBuffer)
{
    if (!DemoOnMainThread())
        return;
    if (mPlayingDemo) {
        if (mManualShutdown || !mDemoError.empty() || !DemoTakeAnswer(DEMOCMD_SYNC_BUFFER))
            return;
        std::vector<uint8_t> aData;
        if (!DemoReadData("SYNC_BUFFER", &aData))
            return;
        theBuffer->Clear();
        if (!aData.empty())
            theBuffer->WriteBytes(aData.data(), static_cast<int>(aData.size()));
        theBuffer->ResetReadPosition();
    } else if (mRecordingDemo) {
        WriteDemoCommand(DEMOCMD_SYNC_BUFFER);
        mDemoBuffer.WriteLong(theBuffer->GetByteSize());
        if (theBuffer->GetByteSize() > 0)
            mDemoBuffer.WriteBytes(theBuffer->GetData(), theBuffer->GetByteSize());
    }
}

void QuibApp::DemoSyncInt(int* theValue)
{
    Buffer aBuffer;
    aBuffer.WriteLong(*theValue);
    DemoSyncBuffer(&aBuffer);
    aBuffer.ResetReadPosition();
    *theValue = aBuffer.ReadLong();
}

void QuibApp::DemoSyncBool(bool* theValue)
{
    Buffer aBuffer;
    aBuffer.WriteBoolean(*theValue);
    DemoSyncBuffer(&aBuffer);
    aBuffer.ResetReadPosition();
    *theValue = aBuffer.ReadBoolean();
}

void QuibApp::DemoSyncString(std::string* theString)
{
    Buffer aBuffer;
    aBuffer.WriteString(*theString);
    DemoSyncBuffer(&aBuffer);
    aBuffer.ResetReadPosition();
    *theString = aBuffer.ReadString();
}

// The text carries a 32-bit length: bodies of 32 KB and more survive.
void QuibApp::RecordHttpResult(int32_t theTransferId, int32_t theResult, const std::string& theContent)
{
    if (!mRecordingDemo || !DemoOnMainThread())
        return;
    WriteDemoCommand(DEMOCMD_HTTP_RESULT);
    mDemoBuffer.WriteLong(theTransferId);
    mDemoBuffer.WriteBits(theResult, 8);
    mDemoBuffer.WriteLong(static_cast<int32_t>(theContent.size()));
    if (!theContent.empty())
        mDemoBuffer.WriteBytes(reinterpret_cast<const uint8_t*>(theContent.data()),
                               static_cast<int>(theContent.size()));
}

bool QuibApp::TakeHttpResult(int32_t theTransferId, int32_t* theResult, std::string* theContent)
{
    if (!mPlayingDemo || mManualShutdown || !mDemoError.empty() || !DemoOnMainThread())
        return false;
    if (!ReadDemoCommandHeader(true) || mDemoIsShortCmd || mDemoCmdNum != DEMOCMD_HTTP_RESULT)
        return false;
    // Peek at the transfer id: a result for another transfer stays where it is.
    int32_t aPos = mDemoBuffer.GetReadBitPos();
    if (DemoBitsLeft() < 40) {
        ReportDemoOutOfStep("HTTP_RESULT is cut off by the end of the demo");
        return false;
    }
    Buffer aPeek = mDemoBuffer;
    if (aPeek.ReadLong() != theTransferId)
        return false;
    (void)aPos;
    mDemoNeedsCommand = true;
    mDemoBuffer.ReadLong();
    int32_t aResult = mDemoBuffer.ReadBits(8);
    std::vector<uint8_t> aData;
    if (!DemoReadData("HTTP_RESULT", &aData))
        return false;
    *theResult = aResult;
    theContent->assign(aData.begin(), aData.end());
    return true;
}

// ---- The demo file ---------------------------------------------------------------------------------------

void QuibApp::AddDemoMarker(const std::string& theName)
{
    if (mRecordingDemo)
        mDemoMarkerList.push_back(DemoMarker{theName.substr(0, Buffer::kMaxStringLength), mUpdateCount});
}

bool QuibApp::WriteDemoFile()
{
    if (!mRecordingDemo)
        return true;
    DemoFileData aData;
    aData.mFormatVersion = kDemoFormatVersion;
    aData.mRandSeed = mRandSeed;
    aData.mProductVersion = mProductVersion;
    for (const DemoMarker& aMarker : mDemoMarkerList)
        aData.mMarkers.push_back(DemoFileMarker{aMarker.mName, aMarker.mUpdateCount});
    aData.mDemoLength = mUpdateCount;
    if (mDemoBuffer.GetByteSize() > 0)
        aData.mCommands.assign(mDemoBuffer.GetData(), mDemoBuffer.GetData() + mDemoBuffer.GetByteSize());
    // A stream without a command still needs a byte: a file without command bytes is refused.
    if (aData.mCommands.empty())
        aData.mCommands.push_back(0);
    std::vector<uint8_t> aBytes = SerializeDemoFile(aData);
    std::string anError;
    if (Platform::MakeParentDirectories(mDemoFileName) &&
        Platform::WriteFileAtomic(mDemoFileName, aBytes.data(), aBytes.size(), &anError)) {
        mDemoWriteError.clear();
        return true;
    }
    if (anError.empty())
        anError = "its folder could not be made";
    // Never lost in silence: the recording is the whole point of the run.
    mDemoWriteError = "The demo could not be written to '" + mDemoFileName + "': " + anError;
    Platform::DebugOutput(mDemoWriteError + "\r\n");
    Platform::ShowMessageBox("Demo Recording", mDemoWriteError, Platform::MessageBoxIcon::Error,
                             Platform::MessageBoxButtons::Ok, false);
    return false;
}

bool QuibApp::ReadDemoFile(std::string* theError)
{
    std::vector<uint8_t> aBytes;
    std::string aReason;
    // A demo holds one buffer of commands and a header (markers of at most a string each); a
    // larger file is refused before it is read.
    constexpr size_t kMaxDemoFileSize = static_cast<size_t>(Buffer::kMaxByteSize) + (size_t(64) << 20);
    if (!Platform::ReadWholeFile(mDemoFileName, &aBytes, &aReason, kMaxDemoFileSize)) {
        *theError = Platform::FileExists(mDemoFileName) ? "Demo file cannot be read: " + aReason
                                                        : "Demo file not found: " + mDemoFileName;
        return false;
    }
    DemoFileData aData;
    if (!ParseDemoFile(aBytes.data(), aBytes.size(), &mProductVersion, &aData, theError)) {
        *theError += " (" + mDemoFileName + ")"; // which file, for a player who has several
        return false;
    }
    mDemoFormatVersion = aData.mFormatVersion;
    mRandSeed = aData.mRandSeed;
    SeedRandomSources(mRandSeed);
    mDemoMarkerList.clear();
    for (const DemoFileMarker& aMarker : aData.mMarkers)
        mDemoMarkerList.push_back(DemoMarker{aMarker.mName, aMarker.mUpdateCount});
    mDemoLength = aData.mDemoLength;
    mDemoBuffer.Clear();
    mDemoBuffer.SetData(aData.mCommands);
    mDemoBuffer.ResetReadPosition();
    mDemoNeedsCommand = true;
    mDemoStreamEnded = false;
    mDemoError.clear();
    mLastDemoUpdateCnt = 0;
    mDemoCmdOrder = -1;
    return true;
}

// ---- Playback keys -------------------------------------------------------------------------------------------

// The keys of playback, taken from the characters (the character is still queued). True when the
// character was one of them.
bool QuibApp::DemoPlaybackKey(int theChar)
{
    const int kSecondsBeforeEnd[] = {120, 90, 60, 30, 10, 5};
    switch (theChar) {
    case '+':
        mUpdateSpeed *= 1.5;
        return true;
    case '-':
        mUpdateSpeed *= 2.0 / 3.0;
        return true;
    case '=':
        mUpdateSpeed = 1;
        return true;
    case 'P':
    case 'p':
        mPaused = !mPaused;
        mNextUpdateTime = Platform::GetClock().Milliseconds();
        return true;
    case 'M':
    case 'm':
        mDemoJumpToEnd = true;
        return true;
    case '0':
        mDemoJumpUpdateCount = mDemoLength;
        return true;
    case 'S':
    case 's':
        ToggleSound();
        return true;
    default:
        break;
    }
    if (theChar >= '4' && theChar <= '9') {
        int aMs = kSecondsBeforeEnd[theChar - '4'] * 1000;
        mDemoJumpUpdateCount = mDemoLength - aMs / std::max(mFrameTime, 1);
        return true;
    }
    if (theChar == 'L' || theChar == 'l' || theChar == 'J' || theChar == 'j') {
        // Opened by the loop between two of its turns, not from inside the window procedure.
        mPendingPlaybackDialog = theChar == 'L' || theChar == 'l' ? 'L' : 'J';
        return true;
    }
    return false;
}

void QuibApp::OpenPendingPlaybackDialog()
{
    const int aKind = mPendingPlaybackDialog;
    mPendingPlaybackDialog = 0;
    if (!mPlayingDemo || mShutdown)
        return;
    if (aKind == 'L')
        ShowDemoMarkerList();
    else if (aKind == 'J')
        ShowDemoJumpTime();
}

void QuibApp::ShowDemoMarkerList()
{
    PlaybackPanel aPanel(*this, PlaybackPanel::Kind::MarkerList, mWidth, mHeight);
    aPanel.SetCurrentUpdate(mUpdateCount);
    for (const DemoMarker& aMarker : mDemoMarkerList)
        if (aMarker.mUpdateCount > mUpdateCount)
            aPanel.AddMarker(DemoMarkerLine(aMarker, mDemoLength, mFrameTime), aMarker.mUpdateCount);
    RunPlaybackPanel(aPanel);
    if (aPanel.ChosenUpdate() > mUpdateCount)
        mDemoJumpUpdateCount = aPanel.ChosenUpdate();
}

void QuibApp::ShowDemoJumpTime()
{
    PlaybackPanel aPanel(*this, PlaybackPanel::Kind::JumpToTime, mWidth, mHeight);
    aPanel.SetJumpText(ReadSettingDirectly("DemoJumpTime").substr(0, 1000));
    RunPlaybackPanel(aPanel);
    if (!aPanel.IsAccepted())
        return;
    const std::string aText = aPanel.GetJumpText().substr(0, PlaybackPanel::kMaxJumpChars);
    WriteSettingDirectly("DemoJumpTime", aText);
    mDemoJumpUpdateCount = DemoJumpUpdateCount(ParseDemoJumpTime(aText), mDemoLength, mFrameTime);
}

// A modal loop of its own, as a system dialog box would run: the real messages go to the panel
// (all but its input to the window procedure, which queues them for the main loop), the replay's
// frame is drawn under it, and no update runs.
void QuibApp::RunPlaybackPanel(PlaybackPanel& thePanel)
{
    Platform::Clock& aClock = Platform::GetClock();
    Platform::WindowSystem& aSystem = Platform::GetWindowSystem();
    const int aCursorKind = mCursorKind;
    while (!thePanel.IsDone() && !mShutdown) {
        aSystem.PumpEvents();
        CheckEndSignal();
        Platform::WindowMessage aMessage;
        while (!mShutdown && !thePanel.IsDone() && aSystem.PollMessage(&aMessage)) {
            const bool isInput = aMessage.mWindow == Platform::kMainWindow && thePanel.HandleInput(aMessage);
            if (!isInput)
                WindowProc(aMessage);
            if (aMessage.mMessage == Platform::MessageId::kClose)
                thePanel.Close();
        }
        if (mShutdown)
            break;
        thePanel.Manager().UpdateFrame();
        if (Image* aScreen = DisplayScreenImage()) {
            // Drawing decides nothing in a replay, so the replay's frame is simply drawn again.
            WidgetsMarkAllDirty();
            WidgetsDrawScreen();
            thePanel.Manager().mScreenImage = aScreen;
            thePanel.Manager().MarkAllDirty();
            thePanel.Manager().DrawScreen();
        }
        Redraw(nullptr);
        aClock.Sleep(static_cast<uint32_t>(std::max(mFrameTime, 1)));
    }
    thePanel.Manager().mScreenImage = nullptr;
    WidgetsMarkAllDirty();
    SetCursor(aCursorKind);
    mNextUpdateTime = aClock.Milliseconds();
}

void QuibApp::ToggleSound()
{
    if (GetMusicVolume() == 0) {
        SetMusicVolume(mDemoMusicVolume);
    } else {
        mDemoMusicVolume = mMusicVolume;
        SetMusicVolume(0);
    }
    if (GetSfxVolume() == 0) {
        SetSfxVolume(mDemoSfxVolume);
    } else {
        mDemoSfxVolume = mSfxVolume;
        SetSfxVolume(0);
    }
}

// ---- Properties --------------------------------------------------------------------------------------

bool QuibApp::LoadProperties(const std::string& theFileName, bool theRequired, bool theCheckSig)
{
    Buffer aBuffer;
    if (!ReadBufferFromFile(theFileName, &aBuffer)) {
        // Only a file that is not there may be left out: a folder or a pipe in its place, or a
        // file that cannot be read, is as damaged as a bad one. A replay takes the recorded read.
        if (!theRequired && (mPlayingDemo || !Platform::FileExists(theFileName)))
            return true;
        ShowFatalError("Unable to open properties file: " + theFileName);
        return false;
    }
    if (theCheckSig) {
        if (!CheckDataSignature(aBuffer, theFileName)) {
            ShowFatalError("Signature check failed on '" + theFileName + "'");
            return false;
        }
    }
    PropertiesParser aParser(&mProperties);
    std::string aText;
    if (aBuffer.GetByteSize() > 0)
        aText.assign(reinterpret_cast<const char*>(aBuffer.GetData()), static_cast<size_t>(aBuffer.GetByteSize()));
    if (!aParser.ParseText(aText, theFileName)) {
        ShowFatalError(aParser.GetErrorText());
        return false;
    }
    return true;
}

} // namespace Quib
