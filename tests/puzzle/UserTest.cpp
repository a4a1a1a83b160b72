// Tests of player profiles, their records and the user file of versions 0 to 4.
#include <gtest/gtest.h>

#include "framework/util/Buffer.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/User.h"
#include "tests/puzzle/RecordFixtures.h"

using RecordFixtures::Bytes;
using RecordFixtures::ThrownText;
using RecordFixtures::U;

namespace {

// The three ids are chosen so that uuid order and text order differ. Read as a signed
// little-endian number, the first half of kNeg is negative because its byte 7 is 0x80, kMid gives
// 4294967295, and kHigh is larger still with byte 7 at 0x4c. Uuid order is therefore kNeg, kMid,
// kHigh, while text order would put kHigh in the middle.
const char* const kNeg = "00000000-0000-8000-0000-000000000001";
const char* const kMid = "ffffffff-0000-0000-0000-000000000000";
const char* const kHigh = "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f";
const char* const kGone = "22222222-2222-2222-2222-222222222222"; // not in the index

// Gives the tests a small puzzle index, a score table built on it and the context that points at
// both. Load and Saved turn profile bytes into a User and back without touching a user file on
// disk.
class UserTest : public ::testing::Test {
protected:
    UserTest() : mIndex(false), mScores(&mIndex, false)
    {
        mScores.mSaved = true;
        mIndex.AddPuzzle("Tutorial", "t.txt", U(kHigh));
        mIndex.AddPuzzle("Cupid", "a.txt", U(kNeg));
        mIndex.AddPuzzle("Cupid", "b.txt", U(kMid));
        // The best known counts that decide whether a record is maxed: 5 moves for kNeg, 1 for
        // kMid and 7 for kHigh. kGone gets neither an index line nor a score, so tests can use it
        // as a puzzle that has vanished.
        mScores.mScores[U(kNeg)] = {5, "x"};
        mScores.mScores[U(kMid)] = {1, "x"};
        mScores.mScores[U(kHigh)] = {7, "x"};
        mContext.mLevelData = &mIndex;
        mContext.mScores = &mScores;
    }

    std::unique_ptr<User> Load(const std::string& theBytes)
    {
        // The buffer lives only until Load returns, so the User has to take all it needs in its
        // constructor. A refusal thrown there passes straight through to the test.
        Quib::Buffer aBuffer;
        aBuffer.SetData(reinterpret_cast<const uint8_t*>(theBytes.data()), int(theBytes.size()));
        return std::make_unique<User>(aBuffer, &mContext);
    }
    static std::string Saved(const User& theUser)
    {
        Quib::Buffer aBuffer;
        theUser.Save(aBuffer);
        // The explicit length matters: a profile is full of zero bytes, and a string built from
        // the pointer alone would end at the first one.
        return std::string(reinterpret_cast<const char*>(aBuffer.GetData()), size_t(aBuffer.GetByteSize()));
    }
    // The profile the golden file holds.
    std::unique_ptr<User> GoldenUser()
    {
        auto aUser = std::make_unique<User>("Ann", 3, &mContext);
        aUser->mIsCurrent = true;
        aUser->SetShowHelp(false);
        aUser->mExpertMode = true;
        // The first and the last of the 64 hint flags, so that a shifted or shortened flag block
        // shows at one end or the other.
        aUser->mHintsSeen[0] = aUser->mHintsSeen[63] = true;
        aUser->mTutorialDone = true;
        // Two results for one puzzle merge into 7 moves and 65000 time, the better of each, though
        // no single play had both.
        aUser->AddRecordToLevel(0, U(kHigh), 8, 65000);
        aUser->AddRecordToLevel(0, U(kHigh), 7, 70000);
        aUser->GetLevelRecords(0)->SetLastPuzzleUnlocked(true);
        // Makes a table for level 2 that has neither a record nor the visited flag, only the
        // open-shown one. It must still be written and read back.
        aUser->SetOpenShown(2);
        // With kNeg the level has one maxed record out of two: 5 moves equal the best known 5,
        // while the 9 for kMid are above its 1. kMid is added first although it sorts after kNeg.
        aUser->AddRecordToLevel(3, U(kMid), 9, 2000);
        aUser->AddRecordToLevel(3, U(kNeg), 5, 1000);
        return aUser;
    }

    // The order of these members matters: mScores is given the address of mIndex, and mContext
    // points at both. Users and tables are built on mContext, so they must not outlive the
    // fixture.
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
    // Fields are added up version by version, so a version 3 header holds everything the earlier
    // ones do. Version 0 stops after the show-help byte. The caller appends the table count and
    // the tables, without which the file counts as cut short.
    Bytes aBytes;
    aBytes.Int(theVersion).LengthText("Bob").Int(7).Byte(0).Byte(1);
    if (theVersion >= 1)
        aBytes.Byte(1); // expert
    // One byte per hint: two here and 62 zeros make the 64 flags, written without a length in
    // front.
    if (theVersion >= 2)
        aBytes.Byte(0).Byte(1).Text(std::string(62, '\0')); // hint 1 seen
    if (theVersion >= 3)
        aBytes.Byte(1); // tutorial done
    return aBytes;
}

} // namespace

TEST_F(UserTest, SaveWritesTheGoldenVersion4File)
{
    // Compared with stored bytes and not with what Load makes of them, so a change made alike in
    // Save and Load still fails here. A round trip alone would not notice it.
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
    // Levels 0, 2 and 3. Level 2 counts although it holds no record.
    ASSERT_EQ(aUser->GetLevelCount(), 3);
    EXPECT_TRUE(aUser->GetLevelRecords(0)->IsLastPuzzleUnlocked());
    EXPECT_TRUE(aUser->GetLevelRecords(2)->mOpenShown);
    EXPECT_FALSE(aUser->GetLevelRecords(2)->mVisited);
    EXPECT_EQ(aUser->GetCompletedCount(), 3);
    // On level 3 kNeg is maxed at 5 of 5, and kMid with 9 against 1 is not.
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
        // One table follows the header: level 4, one record, three flag bytes, then the record
        // with its uuid as length and text, a number, 12 moves and 3400 time. The table layout is
        // the same for versions 0 to 3; only the header grows.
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

// The first flag byte is last-unlocked and the third is visited. Last-unlocked counts only where
// visited is stored too: level 5 keeps it, level 2 loses it. A record makes its level visited
// whatever the byte says, so level 2 comes back visited. Level 1 has neither a record nor the
// visited byte, so no table is made for it.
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
    // Moves come from the second record (28 against 30) and time from the first (90000 against
    // 95000). Keeping whichever record came last, or was better in one value, would fail one of
    // the two checks.
    EXPECT_EQ(aRecord->mBestMoves, 28);
    EXPECT_EQ(aRecord->mBestTime, 90000);
    EXPECT_EQ(aUser->GetLevelRecords(4)->mRecords.size(), 1u);
}

TEST_F(UserTest, CurrentLevelDecidesGetRecordAndAddRecord)
{
    User aUser("Cy", 1, &mContext);
    EXPECT_EQ(aUser.GetRecord(U(kMid)), nullptr);
    // Without a current level the result is dropped, and no table is made for it.
    aUser.AddRecord(U(kMid), 3, 100);
    EXPECT_EQ(aUser.GetLevelCount(), 0);
    aUser.mCurrentLevel = 3;
    EXPECT_EQ(aUser.GetRecord(U(kMid)), nullptr);
    aUser.AddRecord(U(kMid), 30, 90000);
    aUser.AddRecord(U(kMid), 28, 95000);
    ASSERT_NE(aUser.GetRecord(U(kMid)), nullptr);
    EXPECT_EQ(aUser.GetRecord(U(kMid))->mBestMoves, 28);
    EXPECT_EQ(aUser.GetRecord(U(kMid))->mBestTime, 90000);
    // AddRecord has marked the level visited by itself, so the next line finds it so.
    EXPECT_TRUE(aUser.GetLevelRecords(3)->mVisited);
    // MarkVisited returns whether the level was visited before the call: true for 3, false for the
    // first call on 6, then true.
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
    // Lowers the best known count under the 5 moves of the record. The table is not told, yet its
    // maxed count must fall from 1 to 0, so the comparison has to be made at each call and not
    // stored with the record.
    mScores.mScores[U(kNeg)].mMoves = 4; // someone found a better solution
    EXPECT_EQ(aTable.GetMaxedCount(), 0);
    // A context that was given no scores: a record has nothing to be compared with, so even 1 move
    // is not maxed.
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
    // Only kMid counts, as kGone is not in the index.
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
    // The length 5 is passed to std::string because the literal would otherwise end at its zero.
    // The reader must take all five bytes before it cuts the name to "Al", or the id and flags
    // behind it would be read from the wrong place.
    aBytes.Int(0).Int(5).Text(std::string("Al\0xy", 5)).Int(1).Byte(0).Byte(1).Int(0); // version 0, no tables
    EXPECT_EQ(Load(aBytes.mData)->mName, "Al");
    User aLong(std::string(300, 'n'), 1, &mContext);
    // Save cuts 300 characters to 255, the longest name Load takes; a length of 256 is refused.
    // Without the cut the game would write a profile it could not read back.
    EXPECT_EQ(Load(Saved(aLong))->mName, std::string(255, 'n'));
}

// A profile that does not read whole is refused with what is wrong, never loaded with the part
// that could be read (its caller keeps the file aside): no hang, no crash, no read past the data.
TEST_F(UserTest, DamagedFilesAreRefusedWithWhatIsWrong)
{
    const std::string aGolden = GoldenBytes();
    // A sound file up to the point where its one record starts. The uuid cases append a record of
    // their own.
    const std::string aRecord = OldHeader(3).Int(1).Int(1).Int(1).Byte(0).Byte(0).Byte(1).mData;
    std::string aVersion9 = aGolden, aVersionGarbled = aGolden;
    // The version is a little-endian number in the first four bytes. Setting byte 0 to 9 gives
    // version 9; setting byte 1 to 0x7f gives 4 + 127 * 256 = 32516.
    aVersion9[0] = 9;
    aVersionGarbled[1] = '\x7f';
    struct Case {
        const char* mWhat;
        std::string mBytes;
        const char* mMessage;
    };
    // The message shows which check comes first. A name length of 256 or a uuid length of 1000000
    // is refused as out of range although the data also ends there, so lengths are checked before
    // anything is read. Table and record counts have no range message: a count of INT32_MAX is met
    // by the end of the data, and must not lead to a huge allocation before that.
    const Case kCases[] = {
        {"empty", "", "User::User() : the file is cut short"},
        {"cut in the header", aGolden.substr(0, 20), "User::User() : the file is cut short"},
        {"cut in a record", aGolden.substr(0, aGolden.size() - 3), "User::User() : the file is cut short"},
        {"a later version", aVersion9, "User::User() : version 9 is not one this game writes"},
        {"a garbled version", aVersionGarbled, "User::User() : version 32516 is not one this game writes"},
        {"a negative version", Bytes().Int(-1).mData, "User::User() : version -1 is not one this game writes"},
        {"bytes after the last record", aGolden + "x", "User::User() : bytes follow the last record"},
        {"garbage", std::string(64, '\xe9'), "User::User() : version -370546199 is not one this game writes"},
        {"a name too long", Bytes().Int(4).Int(256).mData, "User::User() : name length out of range in user file"},
        {"a negative name length", Bytes().Int(4).Int(-1).mData,
         "User::User() : name length out of range in user file"},
        {"a uuid too long", aRecord + Bytes().Int(1000000).Int(0).Int(0).Int(0).mData,
         "User::User() : uuid length out of range in user file"},
        {"a uuid that is none", aRecord + Bytes().Int(36).Text(std::string(36, 'z')).Int(0).Int(1).Int(1).mData,
         "User::User() : a record names no puzzle"},
        {"a table count beyond the data", OldHeader(3).Int(INT32_MAX).mData, "User::User() : the file is cut short"},
        {"a negative table count", OldHeader(3).Int(-1).mData, "User::User() : the file is cut short"},
        {"a record count beyond the data", OldHeader(3).Int(1).Int(1).Int(INT32_MAX).Byte(0).Byte(0).Byte(1).mData,
         "User::User() : the file is cut short"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ThrownText([&] { Load(c.mBytes); }), c.mMessage) << c.mWhat;
}

TEST_F(UserTest, EveryTruncationOfTheGoldenFileIsRefused)
{
    std::string aBytes = GoldenBytes();
    // Works for each length from 0 up because the counts come before what they count: a cut
    // exactly between two records still leaves a record owing.
    for (size_t aSize = 0; aSize < aBytes.size(); ++aSize)
        EXPECT_EQ(ThrownText([&] { Load(aBytes.substr(0, aSize)); }), "User::User() : the file is cut short") << aSize;
    EXPECT_EQ(Load(aBytes)->GetCompletedCount(), 3);
}
