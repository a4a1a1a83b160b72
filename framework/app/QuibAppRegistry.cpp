// Registry settings: general reads and writes below the application's key, and its own values.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/app/DemoFile.h"
#include "framework/app/QuibApp.h"
#include "platform/DebugOutput.h"
#include "platform/Registry.h"

namespace Quib {

// Reads and writes the application's settings in a key-value store below "SOFTWARE\" plus the
// configured key, and does nothing when that key gives no proper path. The typed helpers convert
// to and from raw bytes and go through RegistryWrite and RegistryRead, which also record each
// main-thread answer into a demo or take it from one during playback. The direct pair reaches the
// store without touching the demo. The store is loaded on first use and holds back its saves, so
// changes are written out as a batch by FlushSettings. ReadFromRegistry loads the values at
// start-up, and WriteToRegistry puts them back.
std::string QuibApp::RegistryKeyPath() const
{
    if (mRegKey.empty())
        return std::string();
    std::string aKey = mRegKey;
    // Trailing separators go first, so "Foo\Bar\/" gives "SOFTWARE\Foo\Bar". A key made only of
    // separators ends up empty and is refused below.
    while (!aKey.empty() && (aKey.back() == '\\' || aKey.back() == '/'))
        aKey.pop_back();
    std::string aPath = "SOFTWARE\\" + aKey;
    // The key may come from the properties file: use it only when it is a proper key path.
    if (aKey.empty() || !Platform::IsValidRegistryKeyPath(aPath))
        return std::string();
    return aPath;
}

// Returns the store set through SetRegistryStore, or else the application's own, and makes sure
// the one returned is in deferred-save mode.
Platform::RegistryStore* QuibApp::GetRegistryStore()
{
    Platform::RegistryStore* aStore = mRegistryStore;
    if (aStore == nullptr) {
        // The own store is created and loaded once. It is kept even when loading fails, so later
        // calls get the same object and the load is not tried again.
        if (mOwnRegistryStore == nullptr) {
            mOwnRegistryStore = std::make_unique<Platform::RegistryStore>(mRegistryFileName);
            Platform::RegistryStore::LoadResult aResult = mOwnRegistryStore->Load();
            if (aResult == Platform::RegistryStore::LoadResult::Unreadable)
                ReportSettingsProblem("the settings will not be saved: " + mOwnRegistryStore->LastError());
            else if (aResult == Platform::RegistryStore::LoadResult::Damaged)
                ReportSettingsProblem("the settings start from their defaults: " + mOwnRegistryStore->LastError());
        }
        aStore = mOwnRegistryStore.get();
    }
    // mBatchedStore remembers which store had deferred saves switched on. When the store in use
    // changes, the former one goes back to immediate saves before the new one starts to defer.
    if (mBatchedStore != aStore) {
        if (mBatchedStore != nullptr)
            mBatchedStore->SetDeferredSaves(false);
        aStore->SetDeferredSaves(true);
        mBatchedStore = aStore;
    }
    return aStore;
}

// The caller keeps ownership of theStore, which must outlive its use here. Null makes the next
// GetRegistryStore call fall back to the application's own store.
void QuibApp::SetRegistryStore(Platform::RegistryStore* theStore)
{
    if (mBatchedStore != nullptr && mBatchedStore != theStore) {
        // The flush must come before the pointer is cleared, because FlushSettings works on
        // mBatchedStore and would otherwise find nothing to save.
        FlushSettings();
        mBatchedStore->SetDeferredSaves(false);
        mBatchedStore = nullptr;
    }
    mRegistryStore = theStore;
}

// Does nothing until GetRegistryStore has been called at least once, since no change can be
// waiting before that.
void QuibApp::FlushSettings()
{
    if (mBatchedStore == nullptr)
        return;
    if (mBatchedStore->Flush() != Platform::RegistryResult::Ok)
        ReportSettingsProblem("the settings could not be saved: " + mBatchedStore->LastError());
}

void QuibApp::ReportSettingsProblem(const std::string& theProblem)
{
    // Only an immediate repeat is held back, so a failure that returns at each flush is told once.
    // The texts A, A, B, A are reported as A, B, A.
    if (theProblem == mSettingsProblem)
        return;
    mSettingsProblem = theProblem;
    Platform::ErrorOutput(mProdName + ": " + theProblem);
}

namespace {

// Splits "Sub\\Name" into the key path + "\\Sub" and "Name".
void SplitValueName(const std::string& theKeyPath, const std::string& theValueName, std::string* theKey,
                    std::string* theName)
{
    // The last backslash decides, so "A\B\C" gives the key path plus "\A\B" and the name "C". A
    // name without a backslash sits directly below the application's key.
    size_t aSlash = theValueName.rfind('\\');
    if (aSlash == std::string::npos) {
        *theKey = theKeyPath;
        *theName = theValueName;
    } else {
        *theKey = theKeyPath + "\\" + theValueName.substr(0, aSlash);
        *theName = theValueName.substr(aSlash + 1);
    }
}

} // namespace

// Stores theLength bytes under the given type and returns whether the store took them. The
// observer hears of main-thread writes only, in playback as in a live run.
bool QuibApp::RegistryWrite(const std::string& theValueName, uint32_t theType, const uint8_t* theValue,
                            uint32_t theLength)
{
    std::string aKeyPath = RegistryKeyPath();
    if (aKeyPath.empty())
        return false;
    // Playback: the recorded answer; the registry is not written.
    if (mPlayingDemo && DemoOnMainThread()) {
        // Success is assumed when the demo has no answer to give, so a caller does not see a write
        // failure that was never recorded.
        bool aSuccess = true;
        if (!mManualShutdown && mDemoError.empty() && DemoTakeAnswer(DEMOCMD_REG_WRITE)) {
            int32_t aBit = 1;
            if (DemoReadBits(1, false, &aBit))
                aSuccess = aBit != 0;
        }
        if (mObserver != nullptr)
            mObserver->RegistryWritten(theValueName, theType, theValue, theLength, aSuccess);
        return aSuccess;
    }
    // The write's own result is the answer.
    std::string aKey;
    std::string aName;
    SplitValueName(aKeyPath, theValueName, &aKey, &aName);
    Platform::RegistryValue aValue;
    // A number must be exactly 4 bytes. REG_DWORD with another length falls through to raw bytes,
    // and RegistryReadInteger will then refuse it.
    if (theType == REG_DWORD && theLength == 4) {
        aValue.mType = Platform::RegistryType::Number;
        // The lowest byte comes first, whatever the machine's own order: 1, 2, 0, 0 becomes 1 + 2
        // * 256 = 513.
        aValue.mNumber = static_cast<uint32_t>(theValue[0]) | (static_cast<uint32_t>(theValue[1]) << 8) |
                         (static_cast<uint32_t>(theValue[2]) << 16) | (static_cast<uint32_t>(theValue[3]) << 24);
    } else if (theType == REG_SZ) {
        aValue.mType = Platform::RegistryType::String;
        aValue.mData.assign(reinterpret_cast<const char*>(theValue), theLength);
    } else {
        aValue.mType = Platform::RegistryType::Bytes;
        aValue.mData.assign(reinterpret_cast<const char*>(theValue), theLength);
    }
    bool aSuccess = GetRegistryStore()->Write(aKey, aName, aValue) == Platform::RegistryResult::Ok;
    // The command is written after the store has answered, because the recorded bit is that
    // answer. Other threads stay out of the demo, which matches the playback test above.
    if (mRecordingDemo && DemoOnMainThread()) {
        WriteDemoCommand(DEMOCMD_REG_WRITE);
        mDemoBuffer.WriteBits(aSuccess ? 1 : 0, 1);
    }
    if (mObserver != nullptr && DemoOnMainThread())
        mObserver->RegistryWritten(theValueName, theType, theValue, theLength, aSuccess);
    return aSuccess;
}

// On entry theLength is the size of the buffer, and on success it becomes the number of bytes
// copied. On failure theValue and theLength are untouched, but theType may already have been
// changed.
bool QuibApp::RegistryRead(const std::string& theValueName, uint32_t* theType, uint8_t* theValue, uint32_t* theLength)
{
    std::string aKeyPath = RegistryKeyPath();
    if (aKeyPath.empty())
        return false;
    // Playback: the recorded answer, never more bytes than the buffer holds.
    if (mPlayingDemo && DemoOnMainThread()) {
        // A missing, failed or unreadable answer counts as a value that is not there, so callers
        // keep what they had.
        if (mManualShutdown || !mDemoError.empty() || !DemoTakeAnswer(DEMOCMD_REG_READ))
            return false;
        int32_t aSuccess = 0;
        if (!DemoReadBits(1, false, &aSuccess) || aSuccess == 0)
            return false;
        int32_t aType = 0;
        if (!DemoReadBits(32, false, &aType))
            return false;
        std::vector<uint8_t> aData;
        if (!DemoReadData("REG_READ", &aData))
            return false;
        uint32_t aLength = std::min<uint32_t>(static_cast<uint32_t>(aData.size()), *theLength);
        if (aLength > 0)
            std::memcpy(theValue, aData.data(), aLength);
        *theType = static_cast<uint32_t>(aType);
        *theLength = aLength;
        return true;
    }
    const bool aRecord = mRecordingDemo && DemoOnMainThread();
    std::string aKey;
    std::string aName;
    SplitValueName(aKeyPath, theValueName, &aKey, &aName);
    Platform::RegistryValue aValue;
    if (GetRegistryStore()->Read(aKey, aName, &aValue) != Platform::RegistryResult::Ok) {
        // A miss is recorded too, as a single 0 bit, so that playback misses at the same read.
        if (aRecord) {
            WriteDemoCommand(DEMOCMD_REG_READ);
            mDemoBuffer.WriteBits(0, 1);
        }
        return false;
    }
    // Declared outside the switch because aData points into it until the copy and the recording
    // below are done.
    uint8_t aNumber[4];
    const uint8_t* aData;
    uint32_t aLength;
    switch (aValue.mType) {
    case Platform::RegistryType::Number:
        *theType = REG_DWORD;
        aNumber[0] = static_cast<uint8_t>(aValue.mNumber);
        aNumber[1] = static_cast<uint8_t>(aValue.mNumber >> 8);
        aNumber[2] = static_cast<uint8_t>(aValue.mNumber >> 16);
        aNumber[3] = static_cast<uint8_t>(aValue.mNumber >> 24);
        aData = aNumber;
        aLength = 4;
        break;
    case Platform::RegistryType::String:
        *theType = REG_SZ;
        aData = reinterpret_cast<const uint8_t*>(aValue.mData.data());
        aLength = static_cast<uint32_t>(aValue.mData.size());
        break;
    default:
        *theType = 3; // raw bytes
        aData = reinterpret_cast<const uint8_t*>(aValue.mData.data());
        aLength = static_cast<uint32_t>(aValue.mData.size());
        break;
    }
    // A value longer than the caller's buffer fails, as the system's query does.
    if (aLength > *theLength) {
        // To the caller this is the same failure as a missing value, so it is recorded the same
        // way.
        if (aRecord) {
            WriteDemoCommand(DEMOCMD_REG_READ);
            mDemoBuffer.WriteBits(0, 1);
        }
        return false;
    }
    if (aLength > 0)
        std::memcpy(theValue, aData, aLength);
    *theLength = aLength;
    if (aRecord) {
        WriteDemoCommand(DEMOCMD_REG_READ);
        // Playback reads these back in the same order: success bit, type, length, bytes. Both
        // sides must change together. The value's name is not recorded, so a replay depends on the
        // same reads being made in the same sequence.
        mDemoBuffer.WriteBits(1, 1);
        mDemoBuffer.WriteLong(static_cast<int32_t>(*theType));
        mDemoBuffer.WriteLong(static_cast<int32_t>(aLength));
        if (aLength > 0)
            mDemoBuffer.WriteBytes(aData, static_cast<int>(aLength));
    }
    return true;
}

// Reads the real store even during playback and records nothing. An empty result can mean no
// usable key, a failed read or a stored empty string.
std::string QuibApp::ReadSettingDirectly(const std::string& theValueName)
{
    std::string aKeyPath = RegistryKeyPath();
    std::string aValue;
    if (aKeyPath.empty())
        return aValue;
    std::string aKey;
    std::string aName;
    SplitValueName(aKeyPath, theValueName, &aKey, &aName);
    if (GetRegistryStore()->ReadString(aKey, aName, &aValue) != Platform::RegistryResult::Ok)
        aValue.clear();
    return aValue;
}

// The counterpart of ReadSettingDirectly: it changes the real store during playback too, and the
// result of the write is not passed on.
void QuibApp::WriteSettingDirectly(const std::string& theValueName, const std::string& theValue)
{
    std::string aKeyPath = RegistryKeyPath();
    if (aKeyPath.empty())
        return;
    std::string aKey;
    std::string aName;
    SplitValueName(aKeyPath, theValueName, &aKey, &aName);
    GetRegistryStore()->WriteString(aKey, aName, theValue);
}

// Erasing is not recorded and its result is dropped, so a caller cannot tell whether the value
// existed.
void QuibApp::RegistryEraseValue(const std::string& theValueName)
{
    std::string aKeyPath = RegistryKeyPath();
    if (aKeyPath.empty())
        return;
    // During playback nothing real is erased.
    if (mPlayingDemo)
        return;
    std::string aKey;
    std::string aName;
    SplitValueName(aKeyPath, theValueName, &aKey, &aName);
    GetRegistryStore()->DeleteValue(aKey, aName);
}

// The text is stored by its length, without a closing zero byte.
bool QuibApp::RegistryWriteString(const std::string& theValueName, const std::string& theString)
{
    return RegistryWrite(theValueName, REG_SZ, reinterpret_cast<const uint8_t*>(theString.data()),
                         static_cast<uint32_t>(theString.size()));
}

bool QuibApp::RegistryWriteInteger(const std::string& theValueName, int32_t theValue)
{
    uint32_t aValue = static_cast<uint32_t>(theValue);
    // Lowest byte first, the order RegistryWrite and RegistryReadInteger expect. Negative numbers
    // survive the round trip: -1 becomes four bytes of 255 and is read back as -1.
    uint8_t aData[4] = {static_cast<uint8_t>(aValue), static_cast<uint8_t>(aValue >> 8),
                        static_cast<uint8_t>(aValue >> 16), static_cast<uint8_t>(aValue >> 24)};
    return RegistryWrite(theValueName, REG_DWORD, aData, 4);
}

bool QuibApp::RegistryWriteBoolean(const std::string& theValueName, bool theValue)
{
    return RegistryWriteInteger(theValueName, theValue ? 1 : 0);
}

bool QuibApp::RegistryReadString(const std::string& theValueName, std::string* theString)
{
    uint8_t aData[256];
    uint32_t aType = 0;
    // Text of up to 255 bytes can be read. A longer one fails in RegistryRead instead of being
    // cut, and theString stays as it was.
    uint32_t aLength = 255;
    if (!RegistryRead(theValueName, &aType, aData, &aLength) || aType != REG_SZ)
        return false;
    // The text ends at the first zero byte if there is one. Otherwise find returns npos and substr
    // keeps all of it.
    std::string aText(reinterpret_cast<const char*>(aData), aLength);
    *theString = aText.substr(0, aText.find('\0'));
    return true;
}

// theValue changes only on success, so a caller can preload a default. A string or raw value under
// this name counts as a failure.
bool QuibApp::RegistryReadInteger(const std::string& theValueName, int32_t* theValue)
{
    uint8_t aData[4];
    uint32_t aType = 0;
    uint32_t aLength = 4;
    if (!RegistryRead(theValueName, &aType, aData, &aLength) || aType != REG_DWORD || aLength != 4)
        return false;
    *theValue = static_cast<int32_t>(static_cast<uint32_t>(aData[0]) | (static_cast<uint32_t>(aData[1]) << 8) |
                                     (static_cast<uint32_t>(aData[2]) << 16) | (static_cast<uint32_t>(aData[3]) << 24));
    return true;
}

bool QuibApp::RegistryReadBoolean(const std::string& theValueName, bool* theValue)
{
    int32_t aValue = 0;
    if (!RegistryReadInteger(theValueName, &aValue))
        return false;
    *theValue = aValue != 0;
    return true;
}

void QuibApp::WriteToRegistry()
{
    // Rounded, not truncated: 0.85 * 100 is 84.99..., and a volume must come back as it was saved.
    RegistryWriteInteger("MusicVolume", static_cast<int32_t>(std::lround(mMusicVolume * 100)));
    RegistryWriteInteger("SfxVolume", static_cast<int32_t>(std::lround(mSfxVolume * 100)));
    // Automatic mutes are taken out, so only the others are remembered: 2 mutes of which 2 are
    // automatic save 0, while 2 of which 1 is automatic save 1.
    RegistryWriteInteger("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    // The value is the inverse of the field: 0 is windowed, 1 is full screen. ReadFromRegistry
    // turns it back.
    RegistryWriteInteger("ScreenMode", mIsWindowed ? 0 : 1);
    RegistryWriteInteger("PreferredX", mPreferredX);
    RegistryWriteInteger("PreferredY", mPreferredY);
    RegistryWriteInteger("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
    RegistryWriteInteger("ITSuccess", mInternetTransferSucceeded ? 1 : 0);
    RegistryWriteInteger("TimesPlayed", mTimesPlayed);
    RegistryWriteInteger("TimesExecuted", mTimesExecuted);
    RegistryWriteInteger("LastVerCheckQueryTime", mLastVerCheckQueryTime);
    // Takes back the 1 that ReadFromRegistry sets, which marks this run as properly ended.
    RegistryWriteInteger("InProgress", 0);
    RegistryWriteInteger("WaitForVSync", mWaitForVSync ? 1 : 0);
}

void QuibApp::ReadFromRegistry()
{
    // Shutdown writes the settings only when this is set, so a run that never read them does not
    // overwrite them with its defaults.
    mReadFromRegistry = true;
    std::string aKey = GetString("RegistryKey", mRegKey);
    if (aKey != mRegKey) {
        // RegistryKeyPath checks mRegKey itself, so the new key is put in place for the test and
        // the old one restored if it fails.
        std::string aSaved = mRegKey;
        mRegKey = aKey;
        if (RegistryKeyPath().empty()) {
            Platform::DebugOutput("Ignoring unusable RegistryKey property\r\n");
            mRegKey = aSaved;
        }
    }
    if (RegistryKeyPath().empty())
        return;
    std::string aString;
    if (RegistryReadString("ReferId", &aString))
        mReferId = aString;
    // A ReferId in the properties wins over the stored one, so this has to follow the read above.
    if (mProperties.GetStringProperties().count("ReferId") != 0)
        mReferId = GetString("ReferId");
    // Shared by the reads below and used only after a successful one. A value that is absent
    // leaves its field as it was.
    int32_t aValue = 0;
    // Volumes are kept within 0..100, and "Muted" as a flag, so a stray value cannot leave the
    // sound muted for good.
    if (RegistryReadInteger("MusicVolume", &aValue))
        mMusicVolume = (aValue < 0 ? 0 : aValue > 100 ? 100 : aValue) * 0.01;
    if (RegistryReadInteger("SfxVolume", &aValue))
        mSfxVolume = (aValue < 0 ? 0 : aValue > 100 ? 100 : aValue) * 0.01;
    if (RegistryReadInteger("Muted", &aValue))
        mMuteCount = aValue != 0 ? 1 : 0;
    if (RegistryReadInteger("ScreenMode", &aValue))
        mIsWindowed = aValue == 0;
    if (RegistryReadInteger("PreferredX", &aValue))
        mPreferredX = aValue;
    if (RegistryReadInteger("PreferredY", &aValue))
        mPreferredY = aValue;
    if (RegistryReadInteger("CustomCursors", &aValue)) {
        mCustomCursorsEnabled = aValue != 0;
        EnforceCursor();
    }
    if (RegistryReadInteger("DontUpdate", &aValue))
        mDontUpdate = aValue != 0;
    if (RegistryReadInteger("ITSuccess", &aValue))
        mInternetTransferSucceeded = aValue != 0;
    if (RegistryReadString("Variation", &aString))
        mVariation = aString;
    if (RegistryReadInteger("WaitForVSync", &aValue))
        mWaitForVSync = aValue != 0;
    if (RegistryReadInteger("TimesPlayed", &aValue))
        mTimesPlayed = aValue;
    if (RegistryReadInteger("TimesExecuted", &aValue))
        mTimesExecuted = aValue;
    // With no stored time the clock starts now, so the field never keeps an unset value.
    if (RegistryReadInteger("LastVerCheckQueryTime", &aValue))
        mLastVerCheckQueryTime = aValue;
    else
        mLastVerCheckQueryTime = static_cast<int32_t>(GetSecondsNow());
    // A 1 still here means the previous run did not save its settings at the end. This must be
    // read before the next write replaces it.
    if (RegistryReadInteger("InProgress", &aValue))
        mLastShutdownWasGraceful = aValue == 0;
    RegistryWriteInteger("InProgress", 1);
    // Playback is windowed whatever ScreenMode said, so this comes after that read.
    if (mPlayingDemo)
        mIsWindowed = true;
}

} // namespace Quib
