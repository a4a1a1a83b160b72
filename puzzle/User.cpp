// User: one player profile, its per-level records and its binary file.
#include "puzzle/User.h"

#include <algorithm>
#include <string>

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

// Does not return, so the code after a failed check may rely on the check having held.
[[noreturn]] void Damaged(const std::string& theWhat)
{
    throw Utility::Exception("User::User() : " + theWhat);
}

// The file must still hold theCount bytes: a profile cut short is damaged, never read as zeros.
void Need(const Quib::Buffer& theBuffer, int64_t theCount)
{
    // The read position counts bits, hence the division. Negative counts are refused as well,
    // which covers negative numbers taken from the file.
    int64_t aLeft = int64_t(theBuffer.GetByteSize()) - theBuffer.GetReadBitPos() / 8;
    if (theCount < 0 || aLeft < theCount)
        Damaged("the file is cut short");
}

int32_t ReadInt(Quib::Buffer& theBuffer)
{
    Need(theBuffer, 4);
    return theBuffer.ReadLong();
}

bool ReadFlag(Quib::Buffer& theBuffer)
{
    Need(theBuffer, 1);
    return theBuffer.ReadByte() != 0;
}

// A length-prefixed text of at most 255 bytes; it ends at its first zero byte.
std::string ReadText(Quib::Buffer& theBuffer, const char* theWhat)
{
    int32_t aLength = ReadInt(theBuffer);
    // Checked before any bytes are copied, because the array below holds just kMaxTextLength of
    // them.
    if (aLength < 0 || aLength > User::kMaxTextLength)
        Damaged(std::string(theWhat) + " length out of range in user file");
    Need(theBuffer, aLength);
    uint8_t aBytes[User::kMaxTextLength] = {};
    theBuffer.ReadBytes(aBytes, aLength);
    std::string aText(reinterpret_cast<const char*>(aBytes), size_t(aLength));
    // Only the returned text is shortened; the buffer has already moved past the full stored
    // length, so the next field is read from the right place.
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

// Moves and time improve separately: 10 moves in 60000 ms followed by 12 moves in 40000 ms leaves
// 10 and 40000, a pair no single game reached.
void PuzzleRecord::Update(int32_t theMoves, int32_t theTimeMs)
{
    mBestMoves = std::min(mBestMoves, theMoves);
    mBestTime = std::min(mBestTime, theTimeMs);
}

// Compares with the score table on each call, so the answer follows the table. Without a context,
// a table or an entry for this puzzle, the record is not maxed.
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
    // With no level data to ask, every puzzle counts as known.
    return mContext == nullptr || mContext->mLevelData == nullptr || mContext->mLevelData->HasUuid(theUuid);
}

// Keeps one record per puzzle: a repeated uuid improves the existing one. The constructor loads
// through here too, so duplicates in a file are merged.
void LevelRecords::AddRecord(const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs)
{
    auto it = mRecords.find(theUuid);
    if (it != mRecords.end())
        it->second->Update(theMoves, theTimeMs);
    else
        mRecords[theUuid] = std::make_unique<PuzzleRecord>(mContext, theUuid, theMoves, theTimeMs);
}

// The table keeps ownership of the record; null means there is none.
PuzzleRecord* LevelRecords::GetRecord(const Uuid& theUuid) const
{
    auto it = mRecords.find(theUuid);
    return it == mRecords.end() ? nullptr : it->second.get();
}

// May be less than the number of stored records, since unlisted puzzles are left out.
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
    // The User constructor reads these three flags in this same order, so both must change
    // together.
    WriteFlag(theBuffer, mLastPuzzleUnlocked);
    WriteFlag(theBuffer, mOpenShown);
    WriteFlag(theBuffer, mVisited);
    for (const auto& [aUuid, aRecord] : mRecords) {
        std::string aText = Uuid::Uuid2String(aUuid);
        WriteInt(theBuffer, int32_t(aText.size()));
        theBuffer.WriteBytes(reinterpret_cast<const uint8_t*>(aText.data()), int(aText.size()));
        // Keeps the field's place in the layout; loading reads the value and drops it.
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
    // Everything the file says is checked against what is there: a profile that does not read
    // whole is refused (its caller keeps it aside), never loaded with the part that could be read.
    int32_t aVersion = ReadInt(theBuffer);
    // The version decides which flags follow, so a layout newer than this code knows cannot be
    // read. A version 2 file has the expert and hint flags but lacks the last two, which keep
    // their initial values.
    if (aVersion < 0 || aVersion > kFileVersion)
        Damaged("version " + std::to_string(aVersion) + " is not one this game writes");
    mName = ReadText(theBuffer, "name");
    mId = ReadInt(theBuffer);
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

    // A count must fit in what is left, so a damaged one can neither spin nor allocate.
    constexpr int64_t kTableBytes = 11;  // level, count, three flags
    // Four integers of 4 bytes, with the uuid text counted as empty.
    constexpr int64_t kRecordBytes = 16; // at least: uuid length, maxed, moves, time
    int32_t aTableCount = ReadInt(theBuffer);
    // The product is 64-bit, so a huge count cannot overflow past the check: 100 tables need at
    // least 1100 bytes.
    Need(theBuffer, aTableCount * kTableBytes);
    for (int32_t t = 0; t < aTableCount; ++t) {
        int32_t aLevel = ReadInt(theBuffer);
        int32_t aRecordCount = ReadInt(theBuffer);
        bool aLastUnlocked = ReadFlag(theBuffer);
        bool aOpenShown = ReadFlag(theBuffer);
        bool aVisited = ReadFlag(theBuffer);
        Need(theBuffer, aRecordCount * kRecordBytes);
        for (int32_t r = 0; r < aRecordCount; ++r) {
            std::string aText = ReadText(theBuffer, "uuid");
            Uuid aUuid;
            if (!Uuid::TryParse(aText, &aUuid))
                Damaged("a record names no puzzle");
            ReadInt(theBuffer); // maxed: recomputed whenever asked
            int32_t aMoves = ReadInt(theBuffer);
            int32_t aTime = ReadInt(theBuffer);
            // A stored record makes its level visited, even if the visited flag in the file says
            // otherwise.
            MarkVisited(aLevel);
            GetOrCreateTable(aLevel)->AddRecord(aUuid, aMoves, aTime);
        }
        if (aOpenShown)
            SetOpenShown(aLevel);
        // The unlocked flag is taken over only for a level flagged as visited. A table with no
        // records and neither this flag nor the open one creates nothing.
        if (aVisited) {
            MarkVisited(aLevel);
            GetOrCreateTable(aLevel)->SetLastPuzzleUnlocked(aLastUnlocked);
        }
    }
    if (!theBuffer.AtReadEnd())
        Damaged("bytes follow the last record");
}

// Writes the newest layout whatever version was loaded, so an older profile is brought up to date
// by saving. The field order must match the constructor's.
void User::Save(Quib::Buffer& theBuffer) const
{
    WriteInt(theBuffer, kFileVersion);
    // A longer name would be refused by ReadText on loading. The cut counts bytes, not characters.
    std::string aName = mName.substr(0, size_t(kMaxTextLength));
    WriteInt(theBuffer, int32_t(aName.size()));
    theBuffer.WriteBytes(reinterpret_cast<const uint8_t*>(aName.data()), int(aName.size()));
    WriteInt(theBuffer, mId);
    WriteFlag(theBuffer, mIsCurrent);
    WriteFlag(theBuffer, mShowHelp);
    WriteFlag(theBuffer, mExpertMode);
    // No count is stored, so the size of this array is part of the file layout.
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

// Looks up without creating: null for a level that has no table yet.
LevelRecords* User::GetLevelRecords(int32_t theLevel) const
{
    auto it = mLevelRecords.find(theLevel);
    return it == mLevelRecords.end() ? nullptr : it->second.get();
}

LevelRecords* User::GetOrCreateTable(int32_t theLevel)
{
    // A missing level gets an empty slot in the map, which is then filled through the reference.
    std::unique_ptr<LevelRecords>& aTable = mLevelRecords[theLevel];
    if (!aTable)
        aTable = std::make_unique<LevelRecords>(mContext);
    return aTable.get();
}

// Searches the current level only; a negative level means none is chosen.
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
    // With no current level the result is dropped silently.
    if (mCurrentLevel < 0)
        return;
    AddRecordToLevel(mCurrentLevel, theUuid, theMoves, theTimeMs);
}

void User::AddRecordToLevel(int32_t theLevel, const Uuid& theUuid, int32_t theMoves, int32_t theTimeMs)
{
    MarkVisited(theLevel);
    GetOrCreateTable(theLevel)->AddRecord(theUuid, theMoves, theTimeMs);
}

// Returns the state before the call: false on the first visit, true afterwards.
bool User::MarkVisited(int32_t theLevel)
{
    LevelRecords* aTable = GetOrCreateTable(theLevel);
    bool aWasVisited = aTable->mVisited;
    aTable->mVisited = true;
    return aWasVisited;
}

// Creates the level's table if needed, but does not mark the level as visited.
void User::SetOpenShown(int32_t theLevel)
{
    GetOrCreateTable(theLevel)->mOpenShown = true;
}
