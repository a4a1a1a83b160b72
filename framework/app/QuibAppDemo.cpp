// Outside answers the program reads (files, "now"), the properties file, and the places where
// demo recording and playback plug in. Without a demo each operation does the real work only.
#include <vector>

#include "framework/app/QuibApp.h"
#include "framework/util/PropertiesParser.h"
#include "framework/util/Signature.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace Quib {

// DEMO: playback answers from the stream (unless theDontWriteToDemo), recording records
// DEMOCMD_FILE_READ with the bytes.
bool QuibApp::ReadBufferFromFile(const std::string& thePath, Buffer* theBuffer, bool dontWriteToDemo)
{
    (void)dontWriteToDemo;
    std::vector<uint8_t> aData;
    if (!Platform::ReadWholeFile(thePath, &aData))
        return false;
    theBuffer->Clear();
    if (!aData.empty())
        theBuffer->WriteBytes(aData.data(), static_cast<int>(aData.size()));
    return true;
}

// DEMO: DEMOCMD_FILE_EXISTS.
bool QuibApp::FileExists(const std::string& thePath)
{
    FILE* aFile = Platform::OpenFile(thePath, "rb");
    if (aFile == nullptr)
        return false;
    std::fclose(aFile);
    return true;
}

bool QuibApp::WriteBufferToFile(const std::string& thePath, const Buffer* theBuffer)
{
    return WriteBytesToFile(thePath, theBuffer->GetData(), theBuffer->GetByteSize());
}

// DEMO: DEMOCMD_FILE_WRITE; on playback nothing is written. The file is written whole (a
// temporary file renamed over it) and the answer says whether all of it was written.
bool QuibApp::WriteBytesToFile(const std::string& thePath, const uint8_t* theData, int theDataLen)
{
    if (theDataLen < 0)
        return false;
    Platform::MakeParentDirectories(thePath);
    return Platform::WriteFileAtomic(thePath, theData, static_cast<size_t>(theDataLen));
}

// DEMO: "now" is synchronised through the stream so that a replay sees the recorded time.
int64_t QuibApp::GetSecondsNow()
{
    return Platform::GetClock().SecondsSince1970();
}

// The demo file and commands come with demo recording and playback; until then a demo cannot
// be read (so "-play" reports it) and nothing is recorded.
void QuibApp::WriteDemoFile() {}

bool QuibApp::ReadDemoFile(std::string* theError)
{
    *theError = "Demo playback is not available in this build";
    return false;
}

void QuibApp::WriteDemoCommandTime() {}

bool QuibApp::ReadDemoCommandHeader(bool)
{
    return false;
}

void QuibApp::ProcessDemoCommands() {}

void QuibApp::DemoSyncBuffer(Buffer*) {}
void QuibApp::DemoSyncInt(int*) {}
void QuibApp::DemoSyncBool(bool*) {}
void QuibApp::DemoSyncString(std::string*) {}

void QuibApp::ToggleSound() {}

void QuibApp::_RecordMessage(const DeferredMessage&) {}
void QuibApp::_RecordMouseEnter(bool) {}
void QuibApp::_RecordLoadFinished() {}

// ---- Properties --------------------------------------------------------------------------------------

bool QuibApp::LoadProperties(const std::string& theFileName, bool theRequired, bool theCheckSig)
{
    Buffer aBuffer;
    if (!ReadBufferFromFile(theFileName, &aBuffer)) {
        if (!theRequired)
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
