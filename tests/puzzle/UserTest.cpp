// Tests of player profiles, their records and the user file of versions 0 to 4.
#include <gtest/gtest.h>

#include <chrono>

#include "framework/util/Buffer.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/User.h"
#include "tests/puzzle/RecordFixtures.h"

using RecordFixtures::Bytes;
using RecordFixtures::ThrownText;
using RecordFixtures::U;

namespace {

const char* const kNeg = "00000000-0000-8000-0000-000000000001";
const char* const kMid = "ffffffff-0000-0000-0000-000000000000";
const char* const kHigh = "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f";
const char* const kGone = "22222222-2222-2222-2222-222222222222"; // not in the index

class UserTest : public ::testing::Test {
protected:
    UserTest() : mIndex(false), mScores(&mIndex, false)
    {
        mScores.mSaved = true;
        mIndex.AddPuzzle("Tutorial", "t.txt", U(kHigh));
        mIndex.AddPuzzle("Cupid", "a.txt", U(kNeg));
        mIndex.AddPuzzle("Cupid", "b.txt", U(kMid));
        mScores.mScores[U(kNeg)] = {5, "x"};
        mScores.mScores[U(kMid)] = {1, "x"};
        mScores.mScores[U(kHigh)] = {7, "x"};
        mContext.mLevelData = &mIndex;
        mContext.mScores = &mScores;
    }

    std::unique_ptr<User> Load(const std::string& theBytes)
    {
        Quib::Buffer aBuffer;
        aBuffer.SetData(reinterpret_cast<const uint8_t*>(theBytes.data()), int(theBytes.size()));
        return std::make_unique<User>(aBuffer, &mContext);
    }
    static std::string Saved(const User& theUser)
    {
        Quib::Buffer aBuffer;
        theUser.Save(aBuffer);
        return std::string(reinterpret_cast<const char*>(aBuffer.GetData()), size_t(aBuffer.GetByteSize()));
    }
    // The profile the golden file holds.
    std::unique_ptr<User> GoldenUser()
    {
        auto aUser = std::make_unique<User>("Ann", 3, &mContext);
        aUser->mIsCurrent = true;
        aUser->SetShowHelp(false);
        aUser->mExpertMode = true;
        aUser->mHintsSeen[0] = aUser->mHintsSeen[63] = true;
        aUser->mTutorialDone = true;
        aUser->AddRecordToLevel(0, U(kHigh), 8, 65000);
        aUser->AddRecordToLevel(0, U(kHigh), 7, 70000);
        aUser->GetLevelRecords(0)->SetLastPuzzleUnlocked(true);
        aUser->SetOpenShown(2);
        aUser->AddRecordToLevel(3, U(kMid), 9, 2000);
        aUser->AddRecordToLevel(3, U(kNeg), 5, 1000);
        return aUser;
    }

    LevelData mIndex;
    Mozar::MaxedScores mScores;
    RecordContext mContext;
};

std::string GoldenBytes()
{
    return TestSupport::ReadFileText(TestSupport::SourcePath("tests/puzzle/golden/profile_v4.bin"));
}

// Version 1..3 headers: version, name, id, current, show help, then what the version adds.
Bytes OldHeader(int theVersion)
{
    Bytes aBytes;
    aBytes.Int(theVersion).LengthText("Bob").Int(7).Byte(0).Byte(1);
    if (theVersion >= 1)
        aBytes.Byte(1); // expert
    if (theVersion >= 2)
        aBytes.Byte(0).Byte(1).Text(std::string(62, '\0')); // hint 1 seen
    if (theVersion >= 3)
        aBytes.Byte(1); // tutorial done
    return aBytes;
}

} // namespace

TEST_F(UserTest, SaveWritesTheGoldenVersion4File)
{
    EXPECT_EQ(Saved(*GoldenUser()), GoldenBytes());
}

TEST_F(UserTest, GoldenFileLoadsAndSavesBackByteForByte)
{
    auto aUser = Load(GoldenBytes());
    EXPECT_EQ(aUser->mName, "Ann");
    EXPECT_EQ(aUser->mId, 3);
    EXPECT_TRUE(aUser->mIsCurrent);
    EXPECT_FALSE(aUser->GetShowHelp());
    EXPECT_TRUE(aUser->mExpertMode);
    EXPECT_TRUE(aUser->mHintsSeen[0]);
    EXPECT_FALSE(aUser->mHintsSeen[1]);
    EXPECT_TRUE(aUser->mHintsSeen[63]);
    EXPECT_TRUE(aUser->mTutorialDone);
    EXPECT_FALSE(aUser->mIntroSeen);
    EXPECT_EQ(aUser->mCurrentLevel, -1);
    ASSERT_EQ(aUser->GetLevelCount(), 3);
    EXPECT_TRUE(aUser->GetLevelRecords(0)->IsLastPuzzleUnlocked());
    EXPECT_TRUE(aUser->GetLevelRecords(2)->mOpenShown);
    EXPECT_FALSE(aUser->GetLevelRecords(2)->mVisited);
    EXPECT_EQ(aUser->GetCompletedCount(), 3);
    EXPECT_EQ(aUser->GetLevelRecords(3)->GetMaxedCount(), 1);
    EXPECT_EQ(Saved(*aUser), GoldenBytes());
}

TEST_F(UserTest, OlderVersionsLoadWithDefaultsForWhatTheyLack)
{
    struct Case {
        int mVersion;
        bool mExpert, mHint1, mTutorial;
    };
    const Case kCases[] = {
        {0, false, false, false},
        {1, true, false, false},
        {2, true, true, false},
        {3, true, true, true},
    };
    for (const Case& c : kCases) {
        Bytes aBytes = OldHeader(c.mVersion);
        aBytes.Int(1).Int(4).Int(1).Byte(0).Byte(0).Byte(1).LengthText(kMid).Int(0).Int(12).Int(3400);
        auto aUser = Load(aBytes.mData);
        SCOPED_TRACE(c.mVersion);
        EXPECT_EQ(aUser->mName, "Bob");
        EXPECT_EQ(aUser->mId, 7);
        EXPECT_TRUE(aUser->GetShowHelp());
        EXPECT_EQ(aUser->mExpertMode, c.mExpert);
        EXPECT_EQ(aUser->mHintsSeen[1], c.mHint1);
        EXPECT_FALSE(aUser->mHintsSeen[0]);
        EXPECT_EQ(aUser->mTutorialDone, c.mTutorial);
        EXPECT_FALSE(aUser->mIntroSeen);
        ASSERT_NE(aUser->GetLevelRecords(4), nullptr);
        PuzzleRecord* aRecord = aUser->GetLevelRecords(4)->GetRecord(U(kMid));
        ASSERT_NE(aRecord, nullptr);
        EXPECT_EQ(aRecord->mBestMoves, 12);
        EXPECT_EQ(aRecord->mBestTime, 3400);
    }
}

TEST_F(UserTest, LaterVersionsReadAsVersion4)
{
    std::string aBytes = GoldenBytes();
    aBytes[0] = 9;
    auto aUser = Load(aBytes);
    EXPECT_EQ(aUser->GetCompletedCount(), 3);
    EXPECT_EQ(Saved(*aUser), GoldenBytes());
}

TEST_F(UserTest, TableFlagsAreRebuiltAsStored)
{
    Bytes aBytes = OldHeader(3);
    aBytes.Int(3);
    aBytes.Int(1).Int(0).Byte(1).Byte(0).Byte(0); // no records, flags clear: dropped
    aBytes.Int(2).Int(1).Byte(1).Byte(0).Byte(0).LengthText(kNeg).Int(1).Int(3).Int(30); // record, not visited
    aBytes.Int(5).Int(0).Byte(1).Byte(0).Byte(1);                                        // visited: keeps last-unlocked
    auto aUser = Load(aBytes.mData);
    EXPECT_EQ(aUser->GetLevelRecords(1), nullptr);
    ASSERT_NE(aUser->GetLevelRecords(2), nullptr);
    EXPECT_TRUE(aUser->GetLevelRecords(2)->mVisited);
    EXPECT_FALSE(aUser->GetLevelRecords(2)->IsLastPuzzleUnlocked());
    ASSERT_NE(aUser->GetLevelRecords(5), nullptr);
    EXPECT_TRUE(aUser->GetLevelRecords(5)->IsLastPuzzleUnlocked());
    EXPECT_EQ(aUser->GetLevelCount(), 2);
}

TEST_F(UserTest, DuplicateRecordsMergeAndBestValuesAreTakenApart)
{
    Bytes aBytes = OldHeader(3);
    aBytes.Int(1).Int(4).Int(2).Byte(0).Byte(0).Byte(1);
    aBytes.LengthText(kMid).Int(0).Int(30).Int(90000);
    aBytes.LengthText(kMid).Int(0).Int(28).Int(95000);
    auto aUser = Load(aBytes.mData);
    PuzzleRecord* aRecord = aUser->GetLevelRecords(4)->GetRecord(U(kMid));
    ASSERT_NE(aRecord, nullptr);
    EXPECT_EQ(aRecord->mBestMoves, 28);
    EXPECT_EQ(aRecord->mBestTime, 90000);
    EXPECT_EQ(aUser->GetLevelRecords(4)->mRecords.size(), 1u);
}

TEST_F(UserTest, CurrentLevelDecidesGetRecordAndAddRecord)
{
    User aUser("Cy", 1, &mContext);
    EXPECT_EQ(aUser.GetRecord(U(kMid)), nullptr);
    aUser.AddRecord(U(kMid), 3, 100);
    EXPECT_EQ(aUser.GetLevelCount(), 0);
    aUser.mCurrentLevel = 3;
    EXPECT_EQ(aUser.GetRecord(U(kMid)), nullptr);
    aUser.AddRecord(U(kMid), 30, 90000);
    aUser.AddRecord(U(kMid), 28, 95000);
    ASSERT_NE(aUser.GetRecord(U(kMid)), nullptr);
    EXPECT_EQ(aUser.GetRecord(U(kMid))->mBestMoves, 28);
    EXPECT_EQ(aUser.GetRecord(U(kMid))->mBestTime, 90000);
    EXPECT_TRUE(aUser.GetLevelRecords(3)->mVisited);
    EXPECT_TRUE(aUser.MarkVisited(3));
    EXPECT_FALSE(aUser.MarkVisited(6));
    EXPECT_TRUE(aUser.MarkVisited(6));
}

TEST_F(UserTest, MaxedComparesWithTheBestKnownCountEachTime)
{
    LevelRecords aTable(&mContext);
    aTable.AddRecord(U(kNeg), 5, 1);  // record 5: maxed
    aTable.AddRecord(U(kMid), 2, 1);  // record 1: not
    aTable.AddRecord(U(kGone), 0, 1); // unknown puzzle, no score record: neither counted nor maxed
    EXPECT_EQ(aTable.GetCompletedCount(), 2);
    EXPECT_EQ(aTable.GetMaxedCount(), 1);
    EXPECT_FALSE(aTable.GetRecord(U(kGone))->IsMaxed());
    mScores.mScores[U(kNeg)].mMoves = 4; // someone found a better solution
    EXPECT_EQ(aTable.GetMaxedCount(), 0);
    RecordContext aNoScores;
    PuzzleRecord aRecord(&aNoScores, U(kMid), 1, 1);
    EXPECT_FALSE(aRecord.IsMaxed());
}

// A record of a puzzle the index no longer lists counts for nothing but is written back whole,
// so that an index that lost a line costs the player nothing.
TEST_F(UserTest, SavedRecordsKeepPuzzlesTheIndexDropped)
{
    User aUser("Dee", 2, &mContext);
    aUser.AddRecordToLevel(1, U(kGone), 4, 100);
    aUser.AddRecordToLevel(1, U(kMid), 5, 200);
    EXPECT_EQ(aUser.GetCompletedCount(), 1);
    std::unique_ptr<User> aBack = Load(Saved(aUser));
    const LevelRecords* aTable = aBack->GetLevelRecords(1);
    ASSERT_NE(aTable, nullptr);
    ASSERT_NE(aTable->GetRecord(U(kGone)), nullptr);
    EXPECT_EQ(aTable->GetRecord(U(kGone))->mBestMoves, 4);
    EXPECT_EQ(aTable->GetRecord(U(kMid))->mBestMoves, 5);
    EXPECT_EQ(aBack->GetCompletedCount(), 1);
    EXPECT_EQ(Saved(*aBack), Saved(aUser));
}

TEST_F(UserTest, NameIsCutAtItsFirstZeroAndToTheFileLimitOnSave)
{
    Bytes aBytes;
    aBytes.Int(4).Int(5).Text(std::string("Al\0xy", 5)).Int(1);
    EXPECT_EQ(Load(aBytes.mData)->mName, "Al");
    User aLong(std::string(300, 'n'), 1, &mContext);
    EXPECT_EQ(Load(Saved(aLong))->mName, std::string(255, 'n'));
}

// Damaged files: a clear error or zeros, never a hang, a crash or a read past the data.
TEST_F(UserTest, DamagedLengthsAndCountsAreBounded)
{
    struct Case {
        std::string mBytes;
        const char* mMessage;
    };
    const Case kCases[] = {
        {Bytes().Int(4).Int(256).mData, "User::User() : name length out of range in user file"},
        {Bytes().Int(4).Int(-1).mData, "User::User() : name length out of range in user file"},
        {OldHeader(3).Int(1).Int(1).Int(1).Byte(0).Byte(0).Byte(1).Int(1000000).mData,
         "User::User() : uuid length out of range in user file"},
        {OldHeader(3).Int(1).Int(1).Int(1).Byte(0).Byte(0).Byte(1).Int(36).Text("0f3b2c1e-4a5d").mData,
         "Uuid::String2Uuid() : couldn't convert the string to a uuid"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ThrownText([&] { Load(c.mBytes); }), c.mMessage);

    // Huge counts with little data end with the data.
    auto aStart = std::chrono::steady_clock::now();
    auto aUser = Load(OldHeader(3).Int(INT32_MAX).Int(1).Int(INT32_MAX).Byte(0).Byte(0).Byte(1).mData);
    EXPECT_EQ(aUser->GetLevelCount(), 1);
    EXPECT_TRUE(aUser->GetLevelRecords(1)->mRecords.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - aStart, std::chrono::seconds(5));
}

TEST_F(UserTest, EveryTruncationOfTheGoldenFileLoadsOrFailsCleanly)
{
    std::string aBytes = GoldenBytes();
    int aLoaded = 0, aRefused = 0;
    for (size_t aSize = 0; aSize < aBytes.size(); ++aSize) {
        try {
            auto aUser = Load(aBytes.substr(0, aSize));
            ++aLoaded;
            EXPECT_LE(aUser->GetCompletedCount(), 3);
        } catch (const Utility::Exception& e) {
            ++aRefused;
            EXPECT_STREQ(e.what(), "Uuid::String2Uuid() : couldn't convert the string to a uuid") << aSize;
        }
    }
    EXPECT_GT(aLoaded, 0);
    EXPECT_GT(aRefused, 0);
    // Cut right after the header: no tables, the header's values kept.
    auto aUser = Load(aBytes.substr(0, 4 + 4 + 3 + 4 + 2 + 1 + 64 + 2));
    EXPECT_EQ(aUser->mName, "Ann");
    EXPECT_EQ(aUser->GetLevelCount(), 0);
    // An empty file is a nameless profile with id 0 (zeros throughout).
    EXPECT_EQ(Load("")->mId, 0);
}
