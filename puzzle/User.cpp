// User: one player profile, its per-level records and its binary file.
#include "puzzle/User.h"

#include <algorithm>

#include "framework/util/Buffer.h"
#include "puzzle/Exception.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"

namespace {

void WriteInt(Quib::Buffer& theBuffer, int32_t theValue)
{
    theBuffer.WriteLong(theValue);
}

void WriteFlag(Quib::Buffer& theBuffer, bool theFlag)
{
    theBuffer.WriteByte(theFlag ? 1 : 0);
}

bool ReadFlag(Quib::Buffer& theBuffer)
{
    return theBuffer.ReadByte() != 0;
}

// A length-prefixed text of at most 255 bytes; it ends at its first zero byte.
std::string ReadText(Quib::Buffer& theBuffer, const char* theWhat)
{
    int32_t aLength = theBuffer.ReadLong();
    if (aLength < 0 || aLength > User::kMaxTextLength)
        throw Utility::Exception(std::string("User::User() : ") + theWhat + " length out of range in user file");
    uint8_t aBytes[User::kMaxTextLength] = {};
    theBuffer.ReadBytes(aBytes, aLength);
    std::string aText(reinterpret_cast<const char*>(aBytes), size_t(aLength));
    size_t aZero = aText.find('\0');
    if (aZero != std::string::npos)
        aText.resize(aZero);
    return aText;
}

} // namespace

// PuzzleRecord

PuzzleRecord::PuzzleRecord(const RecordContext* theContext, const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs)
    : mContext(theContext), mBestTime(theTimeMs), mBestMoves(theMoves), mUuid(theUuid)
{ }

void PuzzleRecord::Update(int32_t theMoves, int32_t theTimeMs)
{
    mBestMoves = std::min(mBestMoves, theMoves);
    mBestTime = std::min(mBestTime, theTimeMs);
}

bool PuzzleRecord::IsMaxed() const
{
    if (mContext == nullptr || mContext->mScores == nullptr)
        return false;
    const Mozar::MaxedScores& aScores = *mContext->mScores;
    if (aScores.mScores.count(mUuid) == 0)
        return false;
    return mBestMoves <= aScores.GetMoves(mUuid);
}

// LevelRecords

bool LevelRecords::IsKnown(const Uuid& theUuid) const
{
    return mContext == nullptr || mContext->mLevelData == nullptr || mContext->mLevelData->HasUuid(theUuid);
}

void LevelRecords::AddRecord(const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs)
{
    auto it = mRecords.find(theUuid);
    if (it != mRecords.end())
        it->second->Update(theMoves, theTimeMs);
    else
        mRecords[theUuid] = std::make_unique<PuzzleRecord>(mContext, theUuid, theMoves, theTimeMs);
}

PuzzleRecord* LevelRecords::GetRecord(const Uuid& theUuid) const
{
    auto it = mRecords.find(theUuid);
    return it == mRecords.end() ? nullptr : it->second.get();
}

int32_t LevelRecords::GetCompletedCount() const
{
    int32_t aCount = 0;
    for (const auto& [aUuid, aRecord] : mRecords)
        if (IsKnown(aUuid))
            ++aCount;
    return aCount;
}

int32_t LevelRecords::GetMaxedCount() const
{
    int32_t aCount = 0;
    for (const auto& [aUuid, aRecord] : mRecords)
        if (IsKnown(aUuid) && aRecord->IsMaxed())
            ++aCount;
    return aCount;
}

void LevelRecords::Save(Quib::Buffer& theBuffer) const
{
    // Every record is written, also those of puzzles the index does not list now: they count for
    // nothing while unlisted, and come back when the index lists them again.
    WriteInt(theBuffer, int32_t(mRecords.size()));
    WriteFlag(theBuffer, mLastPuzzleUnlocked);
    WriteFlag(theBuffer, mOpenShown);
    WriteFlag(theBuffer, mVisited);
    for (const auto& [aUuid, aRecord] : mRecords) {
        std::string aText = Uuid::Uuid2String(aUuid);
        WriteInt(theBuffer, int32_t(aText.size()));
        theBuffer.WriteBytes(reinterpret_cast<const uint8_t*>(aText.data()), int(aText.size()));
        WriteInt(theBuffer, aRecord->IsMaxed() ? 1 : 0);
        WriteInt(theBuffer, aRecord->mBestMoves);
        WriteInt(theBuffer, aRecord->mBestTime);
    }
}

// User

User::User(const std::string& theName, int32_t theId, const RecordContext* theContext)
    : mContext(theContext), mName(theName), mId(theId)
{ }

User::User(Quib::Buffer& theBuffer, const RecordContext* theContext) : mContext(theContext)
{
    int32_t aVersion = theBuffer.ReadLong();
    mName = ReadText(theBuffer, "name");
    mId = theBuffer.ReadLong();
    mIsCurrent = ReadFlag(theBuffer);
    mShowHelp = ReadFlag(theBuffer);
    if (aVersion >= 1)
        mExpertMode = ReadFlag(theBuffer);
    if (aVersion >= 2)
        for (bool& aSeen : mHintsSeen)
            aSeen = ReadFlag(theBuffer);
    if (aVersion >= 3)
        mTutorialDone = ReadFlag(theBuffer);
    if (aVersion >= 4)
        mIntroSeen = ReadFlag(theBuffer);

    // Counts come from the file: every loop also ends with the data, so a damaged count cannot
    // make it spin on zeros.
    int32_t aTableCount = theBuffer.ReadLong();
    for (int32_t t = 0; t < aTableCount && !theBuffer.AtReadEnd(); ++t) {
        int32_t aLevel = theBuffer.ReadLong();
        int32_t aRecordCount = theBuffer.ReadLong();
        bool aLastUnlocked = ReadFlag(theBuffer);
        bool aOpenShown = ReadFlag(theBuffer);
        bool aVisited = ReadFlag(theBuffer);
        for (int32_t r = 0; r < aRecordCount && !theBuffer.AtReadEnd(); ++r) {
            std::string aText = ReadText(theBuffer, "uuid");
            Uuid aUuid = Uuid::String2Uuid(aText.c_str());
            theBuffer.ReadLong(); // maxed: recomputed whenever asked
            int32_t aMoves = theBuffer.ReadLong();
            int32_t aTime = theBuffer.ReadLong();
            MarkVisited(aLevel);
            GetOrCreateTable(aLevel)->AddRecord(aUuid, aMoves, aTime);
        }
        if (aOpenShown)
            SetOpenShown(aLevel);
        if (aVisited) {
            MarkVisited(aLevel);
            GetOrCreateTable(aLevel)->SetLastPuzzleUnlocked(aLastUnlocked);
        }
    }
}

void User::Save(Quib::Buffer& theBuffer) const
{
    WriteInt(theBuffer, kFileVersion);
    std::string aName = mName.substr(0, size_t(kMaxTextLength));
    WriteInt(theBuffer, int32_t(aName.size()));
    theBuffer.WriteBytes(reinterpret_cast<const uint8_t*>(aName.data()), int(aName.size()));
    WriteInt(theBuffer, mId);
    WriteFlag(theBuffer, mIsCurrent);
    WriteFlag(theBuffer, mShowHelp);
    WriteFlag(theBuffer, mExpertMode);
    for (bool aSeen : mHintsSeen)
        WriteFlag(theBuffer, aSeen);
    WriteFlag(theBuffer, mTutorialDone);
    WriteFlag(theBuffer, mIntroSeen);
    WriteInt(theBuffer, int32_t(mLevelRecords.size()));
    for (const auto& [aLevel, aTable] : mLevelRecords) {
        WriteInt(theBuffer, aLevel);
        aTable->Save(theBuffer);
    }
}

LevelRecords* User::GetLevelRecords(int32_t theLevel) const
{
    auto it = mLevelRecords.find(theLevel);
    return it == mLevelRecords.end() ? nullptr : it->second.get();
}

LevelRecords* User::GetOrCreateTable(int32_t theLevel)
{
    std::unique_ptr<LevelRecords>& aTable = mLevelRecords[theLevel];
    if (!aTable)
        aTable = std::make_unique<LevelRecords>(mContext);
    return aTable.get();
}

PuzzleRecord* User::GetRecord(const Uuid& theUuid) const
{
    if (mCurrentLevel < 0)
        return nullptr;
    LevelRecords* aTable = GetLevelRecords(mCurrentLevel);
    return aTable == nullptr ? nullptr : aTable->GetRecord(theUuid);
}

int32_t User::GetCompletedCount() const
{
    int32_t aCount = 0;
    for (const auto& [aLevel, aTable] : mLevelRecords)
        aCount += aTable->GetCompletedCount();
    return aCount;
}

void User::AddRecord(const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs)
{
    if (mCurrentLevel < 0)
        return;
    AddRecordToLevel(mCurrentLevel, theUuid, theMoves, theTimeMs);
}

void User::AddRecordToLevel(int32_t theLevel, const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs)
{
    MarkVisited(theLevel);
    GetOrCreateTable(theLevel)->AddRecord(theUuid, theMoves, theTimeMs);
}

bool User::MarkVisited(int32_t theLevel)
{
    LevelRecords* aTable = GetOrCreateTable(theLevel);
    bool aWasVisited = aTable->mVisited;
    aTable->mVisited = true;
    return aWasVisited;
}

void User::SetOpenShown(int32_t theLevel)
{
    GetOrCreateTable(theLevel)->mOpenShown = true;
}
