// Tests of the score file, Submit and the players' history files.
#include <dlfcn.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "framework/util/Buffer.h"
#include "platform/Files.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/Replay.h"
#include "tests/puzzle/RecordFixtures.h"

using RecordFixtures::GameFolderTest;
using RecordFixtures::ThrownText;
using RecordFixtures::U;

namespace {

const char* const kNeg = "00000000-0000-8000-0000-000000000001"; // byte 7 = 0x80: sorts first
const char* const kMid = "ffffffff-0000-0000-0000-000000000000";
const char* const kHigh = "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f";
const char* const kGone = "22222222-2222-2222-2222-222222222222"; // not in the index
const char* const kScoreFile = "levels/maxedscores.txt";

class MaxedScoresTest : public GameFolderTest {
protected:
    MaxedScoresTest() : mIndex(false)
    {
        mIndex.AddPuzzle("Flora", "a.txt", U(kNeg));
        mIndex.AddPuzzle("Flora", "b.txt", U(kMid));
        mIndex.AddPuzzle("Cupid", "c.txt", U(kHigh));
    }
    // A store over the given score file text, marked saved so its destructor writes nothing.
    // theWithIndex false: a store that proves no solution (the tests of how records are kept).
    std::unique_ptr<Mozar::MaxedScores> LoadScores(const std::string& theText, bool theWithIndex = true)
    {
        Write(kScoreFile, theText);
        auto aStore = std::make_unique<Mozar::MaxedScores>(theWithIndex ? &mIndex : nullptr);
        aStore->mSaved = true;
        return aStore;
    }
    LevelData mIndex;
};

// A board of two targets, each filled by one shot from the left ("AR08-1AR09-1").
std::string TwoTargets()
{
    std::vector<std::string> aRows(16, std::string(16, '0'));
    aRows[8] = "00000000000000?X";
    aRows[9] = "00000000000000?X";
    std::string aLevel = "#data#\n";
    for (const std::string& aRow : aRows)
        aLevel += aRow + "\n";
    return aLevel;
}

std::string Golden(const char* theName)
{
    return TestSupport::ReadFileText(TestSupport::SourcePath(std::string("tests/puzzle/golden/") + theName));
}

} // namespace

TEST_F(MaxedScoresTest, ReaderKeepsFewerMovesAndTheFirstOnTies)
{
    auto aStore = LoadScores(std::string(kMid) + "#7#AU01-1#\r\n" + kMid + "#5#AU02-1#\r\n" + kMid + "#5#AU03-1#\r\n" +
                             kHigh + "#4#AU04-1#\r\n" + kHigh + "#9#AU05-1#"); // last line without CR LF
    EXPECT_EQ(aStore->GetMoves(U(kMid)), 5);
    EXPECT_EQ(aStore->GetSolution(U(kMid)), "AU02-1");
    EXPECT_EQ(aStore->GetMoves(U(kHigh)), 4);
    EXPECT_EQ(aStore->GetSolution(U(kHigh)), "AU04-1");
    EXPECT_EQ(aStore->GetMoves(U(kNeg)), 0);
    EXPECT_EQ(aStore->GetSolution(U(kNeg)), "");
}

TEST_F(MaxedScoresTest, ReaderEdgeCases)
{
    struct Case {
        std::string mText;
        size_t mRecords;
        const char* mWhy;
    };
    const Case kCases[] = {
        {"", 0, "empty file"},
        {std::string(kMid) + "#3#AU01-1", 0, "unterminated solution stores nothing"},
        {std::string(kMid) + "#3#", 0, "incomplete group stores nothing"},
        {std::string(kMid) + "#3#AU\r\n01-1#", 1, "line break inside a field is skipped"},
        {std::string(kMid) + "#x#AU01-1#", 1, "count without digits reads as 0"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(LoadScores(c.mText)->mScores.size(), c.mRecords) << c.mWhy;
    EXPECT_EQ(LoadScores(std::string(kMid) + "#x#AU01-1#")->GetMoves(U(kMid)), 0);
}

// A record that does not read stops the start with a message naming the file, which is kept
// aside first (never over an earlier kept copy) and not written over.
TEST_F(MaxedScoresTest, MalformedFilesEndWithTheirMessageAndAreKept)
{
    struct Case {
        std::string mText;
        const char* mWhy;
    };
    const Case kCases[] = {
        {std::string(kMid) + "#3##\r\n", "empty field found"},
        {"#", "empty field found"},
        {std::string(kMid) + "##AU01-1#", "empty field found"},
        {"not-a-uuid#3#AU01-1#", "couldn't convert the string to a uuid"},
    };
    int aNumber = 1;
    for (const Case& c : kCases) {
        std::string aKept = std::string(kScoreFile) + ".damaged";
        if (aNumber > 1)
            aKept += "." + std::to_string(aNumber);
        ++aNumber;
        EXPECT_EQ(ThrownText([&] { LoadScores(c.mText); }),
                  std::string(kScoreFile) + " is damaged (" + c.mWhy + "); it was kept as " + aKept)
            << c.mText;
        EXPECT_EQ(Read(aKept), c.mText);
        EXPECT_FALSE(Exists(kScoreFile));
    }
}

// Damage that leaves whole records: the file is kept aside and said, the records that read whole
// (and replay true) are kept and written in its place, and play goes on.
TEST_F(MaxedScoresTest, DamagedScoreFilesAreKeptAsideAndTheWholeRecordsKept)
{
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    const std::string aWhole = std::string(kMid) + "#3#AU01-1#\r\n";
    struct Case {
        const char* mWhat;
        std::string mText;
        const char* mReport;
        std::string mAfter;
    };
    const Case kCases[] = {
        {"cut in a record", aWhole + kHigh + "#4#AU", "(the file is cut short)", aWhole},
        {"cut after a field", aWhole + kHigh + "#4#", "(the file is cut short)", aWhole},
        {"garbage", "\x01\xff#garbage#\xfe\xe9\xe9", "(the file is cut short)", ""},
        {"too large", aWhole + std::string(16u << 20, '\n'), "(larger than 16777216 bytes)", ""},
    };
    for (const Case& c : kCases) {
        aReports.clear();
        std::filesystem::remove(std::string(kScoreFile) + ".damaged");
        auto aStore = LoadScores(c.mText);
        EXPECT_EQ(Read(std::string(kScoreFile) + ".damaged"), c.mText) << c.mWhat;
        EXPECT_EQ(Read(kScoreFile), c.mAfter) << c.mWhat;
        EXPECT_EQ(aStore->mScores.size(), c.mAfter.empty() ? 0u : 1u) << c.mWhat;
        ASSERT_EQ(aReports.size(), 1u) << c.mWhat;
        EXPECT_EQ(aReports[0].rfind(std::string(kScoreFile) + " is damaged " + c.mReport + "; it was kept as " +
                                        kScoreFile + ".damaged; ",
                                    0),
                  0u)
            << aReports[0];
    }
}

TEST_F(MaxedScoresTest, MissingFileIsCreatedEmpty)
{
    {
        Mozar::MaxedScores aStore(&mIndex);
        aStore.mSaved = true;
        EXPECT_TRUE(aStore.mScores.empty());
    }
    ASSERT_TRUE(Exists(kScoreFile));
    EXPECT_EQ(Read(kScoreFile), "");
}

TEST_F(MaxedScoresTest, UnreadableFileIsNeverReplaced)
{
    // A folder in the file's place: it exists, but cannot be read as a file.
    std::filesystem::create_directories(kScoreFile);
    Write(std::string(kScoreFile) + "/keep", "x");
    {
        Mozar::MaxedScores aStore(&mIndex);
        bool aMaxed;
        aStore.Submit(U(kMid), &aMaxed, PuzzleResult{1000, 1, "AD00-1", ""});
        EXPECT_FALSE(aStore.Save());
        EXPECT_NE(aStore.GetLastError().find("not replaced"), std::string::npos) << aStore.GetLastError();
    } // destructor's save refused as well
    EXPECT_TRUE(std::filesystem::is_directory(kScoreFile));
    EXPECT_EQ(Read(std::string(kScoreFile) + "/keep"), "x");
}

TEST_F(MaxedScoresTest, SaveWritesTheGoldenFileInUuidOrder)
{
    // The made-up solutions are kept unproven: without an index nothing is replayed.
    Mozar::MaxedScores aStore(nullptr);
    aStore.mSaved = true;
    bool aMaxed;
    aStore.Submit(U(kHigh), &aMaxed, PuzzleResult{1, 3, "RL0309AU05-1AR02-1", ""});
    aStore.Submit(U(kMid), &aMaxed, PuzzleResult{1, 1, "AD00-1", ""});
    aStore.Submit(U(kNeg), &aMaxed, PuzzleResult{1, 5, "AU05-1RL0309AR02-1", ""});
    ASSERT_TRUE(aStore.Flush()) << aStore.GetLastError();
    EXPECT_EQ(Read(kScoreFile), Golden("maxedscores.txt"));
    // And the golden file reads back to the same records.
    Mozar::MaxedScores aAgain(&mIndex);
    aAgain.mSaved = true;
    EXPECT_EQ(aAgain.mScores.size(), 3u);
    EXPECT_EQ(aAgain.GetSolution(U(kNeg)), "AU05-1RL0309AR02-1");
}

// A result that changes no record leaves the file as it is; one that does is written at once.
TEST_F(MaxedScoresTest, FlushWritesOnlyWhenARecordChanged)
{
    auto anInode = [] {
        struct stat aStat{};
        return ::stat(kScoreFile, &aStat) == 0 ? aStat.st_ino : ino_t(0);
    };
    Mozar::MaxedScores aStore(nullptr);
    aStore.mSaved = true;
    bool aMaxed;
    aStore.Submit(U(kMid), &aMaxed, PuzzleResult{1, 3, "AD00-1AD00-1AD00-1", ""});
    ASSERT_TRUE(aStore.Flush()) << aStore.GetLastError();
    const ino_t aWritten = anInode();
    ASSERT_NE(aWritten, ino_t(0));

    aStore.Submit(U(kMid), &aMaxed, PuzzleResult{1, 3, "AD00-1AD00-1AD00-1", ""}); // equals the record
    ASSERT_TRUE(aStore.Flush());
    EXPECT_EQ(anInode(), aWritten);

    aStore.Submit(U(kMid), &aMaxed, PuzzleResult{1, 1, "AD00-1", ""}); // betters it
    ASSERT_TRUE(aStore.Flush()) << aStore.GetLastError();
    EXPECT_NE(anInode(), aWritten);
    Mozar::MaxedScores aAgain(nullptr);
    aAgain.mSaved = true;
    EXPECT_EQ(aAgain.GetSolution(U(kMid)), "AD00-1");
}

// A record of a puzzle the index does not list is carried: read, kept and written back as it was.
TEST_F(MaxedScoresTest, RecordsOfPuzzlesTheIndexDoesNotListAreWrittenBack)
{
    std::string aText = Golden("maxedscores.txt") + kGone + std::string("#2#AU01-1AU02-1#\r\n");
    Write(kScoreFile, aText);
    Mozar::MaxedScores aStore(&mIndex);
    aStore.mSaved = true;
    EXPECT_EQ(aStore.GetMoves(U(kGone)), 2);
    ASSERT_TRUE(aStore.Flush()) << aStore.GetLastError();
    Mozar::MaxedScores aAgain(&mIndex);
    aAgain.mSaved = true;
    EXPECT_EQ(aAgain.mScores.size(), 4u);
    EXPECT_EQ(aAgain.GetSolution(U(kGone)), "AU01-1AU02-1");
}

TEST_F(MaxedScoresTest, SubmitTable)
{
    struct Case {
        int32_t mMoves;
        bool mMaxed;
        int32_t mRecord;
        const char* mSolution;
    };
    const Case kCases[] = {
        // moves  maxed   record  solution kept
        {12, true, 12, "OLD"},
        {11, true, 11, "NEW"},
        {13, false, 12, "OLD"},
    };
    for (const Case& c : kCases) {
        auto aStore = LoadScores(std::string(kMid) + "#12#OLD#\r\n", false);
        bool aMaxed = !c.mMaxed;
        aStore->Submit(U(kMid), &aMaxed, PuzzleResult{5000, c.mMoves, "NEW", ""});
        EXPECT_EQ(aMaxed, c.mMaxed) << c.mMoves;
        EXPECT_EQ(aStore->GetMoves(U(kMid)), c.mRecord) << c.mMoves;
        EXPECT_EQ(aStore->GetSolution(U(kMid)), c.mSolution) << c.mMoves;
    }
    auto aStore = LoadScores("", false);
    bool aMaxed = true;
    aStore->Submit(U(kMid), &aMaxed, PuzzleResult{5000, 20, "FIRST", ""});
    EXPECT_FALSE(aMaxed);
    EXPECT_EQ(aStore->GetMoves(U(kMid)), 20);
}

TEST_F(MaxedScoresTest, DestructorSavesUnlessMarkedSaved)
{
    {
        Mozar::MaxedScores aStore(nullptr); // proves nothing: made-up solutions
        bool aMaxed;
        aStore.Submit(U(kMid), &aMaxed, PuzzleResult{1, 1, "AD00-1", ""});
    }
    EXPECT_EQ(Read(kScoreFile), std::string(kMid) + "#1#AD00-1#\r\n");
    {
        Mozar::MaxedScores aStore(nullptr); // proves nothing: made-up solutions
        bool aMaxed;
        aStore.Submit(U(kHigh), &aMaxed, PuzzleResult{1, 1, "AD00-1", ""});
        aStore.mSaved = true;
    }
    EXPECT_EQ(Read(kScoreFile), std::string(kMid) + "#1#AD00-1#\r\n");
}

TEST_F(MaxedScoresTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
    Mozar::MaxedScores aStore(&mIndex);
    aStore.mSaved = true;
    Mozar::DataFileHooks aHooks;
    aHooks.mWrite = [](const std::string&, const Quib::Buffer&, std::string* theError) {
        *theError = "disk full";
        return false;
    };
    Mozar::SetDataFileHooks(aHooks);
    EXPECT_FALSE(aStore.Save());
    EXPECT_EQ(aStore.GetLastError(), "disk full");
    EXPECT_FALSE(aStore.SetHistory(3, U(kMid), "", "", "", "", false));
}

TEST_F(MaxedScoresTest, HistoryRoundTripMatchesTheGoldenFile)
{
    Mozar::MaxedScores aStore(&mIndex);
    aStore.mSaved = true;
    EXPECT_FALSE(Exists("users/his3"));
    EXPECT_EQ(aStore.GetHistory(3, U(kHigh)), nullptr);
    EXPECT_TRUE(Exists("users/his3")); // created empty
    EXPECT_EQ(Read("users/his3"), "");
    ASSERT_TRUE(aStore.SetHistory(3, U(kHigh), "AU05-1", "0102", "", "1", false));
    ASSERT_TRUE(aStore.SetHistory(3, U(kHigh), "AU05-1RL0309", "01021415", "AU05-1RL0309", "12340", false));
    ASSERT_TRUE(aStore.SetHistory(3, U(kMid), "", "", "", "", false));
    EXPECT_EQ(Read("users/his3"), Golden("his3"));

    HistoryRecord* aRecord = aStore.GetHistory(3, U(kHigh));
    ASSERT_NE(aRecord, nullptr);
    EXPECT_EQ(aRecord->mMoves, "AU05-1RL0309");
    EXPECT_EQ(aRecord->mBoardState, "01021415");
    EXPECT_EQ(aRecord->mUndoMoves, "AU05-1RL0309");
    EXPECT_EQ(aRecord->mPlayTime, "12340");
    ASSERT_NE(aStore.GetHistory(3, U(kMid)), nullptr);
    EXPECT_EQ(aStore.GetHistory(3, U(kMid))->mMoves, "");
    EXPECT_EQ(aStore.GetHistory(4, U(kMid)), nullptr); // another player's file

    // Erasing a puzzle that has no record rewrites the file unchanged.
    ASSERT_TRUE(aStore.EraseHistory(3, U(kNeg)));
    EXPECT_EQ(Read("users/his3"), Golden("his3"));
    ASSERT_TRUE(aStore.EraseHistory(3, U(kMid)));
    EXPECT_EQ(Read("users/his3"), std::string(kHigh) + "#AU05-1RL0309#01021415#AU05-1RL0309#12340#\r\n");

    EXPECT_TRUE(Mozar::MaxedScores::DeleteHistory(3));
    EXPECT_FALSE(Exists("users/his3"));
    EXPECT_TRUE(Mozar::MaxedScores::DeleteHistory(3)); // missing is not an error
}

TEST_F(MaxedScoresTest, HistoryReaderRules)
{
    Mozar::MaxedScores aStore(&mIndex);
    aStore.mSaved = true;
    // A later record wins; empty fields are kept.
    Write("users/his1", std::string(kMid) + "#A#B#C#D#\r\n" + kMid + "#E#F#G#H#\r\n" + kHigh + "#####\r\n");
    ASSERT_TRUE(aStore.LoadHistory(1));
    ASSERT_EQ(aStore.mHistory.size(), 2u);
    EXPECT_EQ(aStore.mHistory[U(kMid)].mMoves, "E");
    EXPECT_EQ(aStore.mHistory[U(kHigh)].mMoves, "");
}

// A history that does not read whole is kept aside before anything is written in its place, and
// the failure names the file and where it went; the next read finds no file and starts afresh.
TEST_F(MaxedScoresTest, DamagedHistoriesAreKeptAsideWithTheirMessage)
{
    Mozar::MaxedScores aStore(&mIndex);
    aStore.mSaved = true;
    const std::string aWhole = std::string(kMid) + "#A#B#C#D#\r\n";
    struct Case {
        const char* mWhat;
        std::string mText;
        const char* mWhy;
    };
    const Case kCases[] = {
        {"cut in a record", aWhole + kHigh + "#1#2#", "the file is cut short"},
        {"cut in a field", aWhole + kHigh + "#1#2#3#4", "the file is cut short"},
        {"a uuid that is none", "nonsense#1#2#3#4#\r\n", "couldn't convert the string to a uuid"},
        {"garbage", "\x01\xff#garbage#\xfe\xe9", "the file is cut short"},
        {"too large", aWhole + std::string(16u << 20, '\n'), "larger than 16777216 bytes"},
    };
    for (const Case& c : kCases) {
        std::filesystem::remove("users/his2.damaged");
        Write("users/his2", c.mText);
        EXPECT_EQ(ThrownText([&] { aStore.GetHistory(2, U(kMid)); }),
                  std::string("users/his2 is damaged (") + c.mWhy + "); it was kept as users/his2.damaged")
            << c.mWhat;
        EXPECT_EQ(Read("users/his2.damaged"), c.mText) << c.mWhat;
        EXPECT_FALSE(Exists("users/his2")) << c.mWhat;
        ASSERT_TRUE(aStore.SetHistory(2, U(kHigh), "AU01-1", "", "AU01-1", "5", false)) << c.mWhat;
        EXPECT_EQ(Read("users/his2"), std::string(kHigh) + "#AU01-1##AU01-1#5#\r\n") << c.mWhat;
    }
    // Storing a puzzle over a damaged file keeps the file aside, says so, and stores the puzzle.
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    Write("users/his2", aWhole + kHigh + "#1#2#");
    ASSERT_TRUE(aStore.SetHistory(2, U(kHigh), "AU01-1", "", "AU01-1", "5", false));
    EXPECT_EQ(Read("users/his2"), std::string(kHigh) + "#AU01-1##AU01-1#5#\r\n");
    EXPECT_EQ(Read("users/his2.damaged.2"), aWhole + kHigh + "#1#2#");
    EXPECT_EQ(aReports, std::vector<std::string>{"users/his2 is damaged (the file is cut short); it was kept as "
                                                 "users/his2.damaged.2; the puzzles it held start afresh"});
}

TEST_F(MaxedScoresTest, UnreadableHistoryIsNeverReplaced)
{
    Mozar::MaxedScores aStore(&mIndex);
    aStore.mSaved = true;
    std::filesystem::create_directories("users/his5");
    EXPECT_FALSE(aStore.LoadHistory(5));
    EXPECT_EQ(aStore.GetHistory(5, U(kMid)), nullptr);
    EXPECT_FALSE(aStore.SetHistory(5, U(kMid), "AU01-1", "", "", "10", false));
    EXPECT_TRUE(std::filesystem::is_directory("users/his5"));
}

// A result counts only when its move text, replayed from the puzzle's start, solves the puzzle in
// the count it claims; a saved board must be the one its moves make.
TEST_F(MaxedScoresTest, OnlyMovesThatReplayToASolveInTheirCountAreRecords)
{
    const std::string aLevel = TwoTargets();
    Write("levels/two.txt", aLevel);
    LevelData anIndex(false);
    anIndex.AddPuzzle("Flora", "two.txt", U(kMid));

    Mozar::ReplayOutcome aTrue = Mozar::ReplayFromStart("levels/two.txt", "AR08-1AR09-1");
    ASSERT_TRUE(aTrue.mPlayed) << aTrue.mError;
    ASSERT_TRUE(aTrue.mSolved);
    ASSERT_EQ(aTrue.mMoves, 2);

    struct Case {
        const char* mName;
        int32_t mMoves;
        const char* mSolution;
        bool mCounts;
    };
    const Case kCases[] = {
        {"a true solution", 2, "AR08-1AR09-1", true},
        {"a true solution claiming fewer moves", 1, "AR08-1AR09-1", false},
        {"a too-short forged move text", 1, "AR08-1", false},
        {"moves that leave a target empty", 2, "AR08-1AR08-1", false},
        {"moves after the solve", 3, "AR08-1AR09-1AR10-1", false},
        {"text that is no moves", 2, "FORGED", false},
        {"no moves at all", 0, "", false},
    };
    for (const Case& c : kCases) {
        // A store that proves nothing as it loads, so that the made-up record of 12 stands.
        Write(kScoreFile, std::string(kMid) + "#12#OLD#\r\n");
        Mozar::MaxedScores aStore(&anIndex, true, false);
        aStore.mSaved = true;
        bool aMaxed = true;
        EXPECT_EQ(aStore.Submit(U(kMid), &aMaxed, PuzzleResult{5000, c.mMoves, c.mSolution, ""}), c.mCounts) << c.mName;
        EXPECT_EQ(aMaxed, c.mCounts) << c.mName;
        EXPECT_EQ(aStore.GetMoves(U(kMid)), c.mCounts ? c.mMoves : 12) << c.mName;
    }
    // A puzzle the index does not list cannot be replayed, so nothing of it is a record.
    Mozar::MaxedScores aStore(&anIndex);
    aStore.mSaved = true;
    EXPECT_FALSE(aStore.Submit(U(kHigh), nullptr, PuzzleResult{5000, 2, "AR08-1AR09-1", ""}));
    EXPECT_EQ(aStore.GetMoves(U(kHigh)), 0);

    // A result that brings the bytes its board was loaded from is replayed on those: here a board
    // of one target, which one shot solves.
    std::string anOneTarget = "#data#\n";
    for (int r = 0; r < 16; ++r)
        anOneTarget += (r == 8 ? std::string("00000000000000?X") : std::string(16, '0')) + "\n";
    EXPECT_TRUE(aStore.Submit(U(kMid), nullptr, PuzzleResult{5000, 1, "AR08-1", anOneTarget}));
    EXPECT_FALSE(aStore.Submit(U(kMid), nullptr, PuzzleResult{5000, 2, "AR08-1AR09-1", anOneTarget}));
    EXPECT_EQ(aStore.GetMoves(U(kMid)), 1);

    // A saved board is believed only when its moves make it: one move cannot fill both targets.
    Mozar::ReplayOutcome aOne = Mozar::ReplayFromStart("levels/two.txt", "AR08-1");
    ASSERT_TRUE(aOne.mPlayed) << aOne.mError;
    EXPECT_FALSE(aOne.mSolved);
    EXPECT_NE(aOne.mBoardState, aTrue.mBoardState);
    EXPECT_FALSE(Mozar::ReplayFromStart("levels/missing.txt", "").mPlayed);
}

// The score file's records are proven as it loads: one whose moves, replayed from its puzzle's
// start, do not solve it in its count is no record. The file is kept aside as it was and said,
// the proven records (and those of puzzles that cannot be replayed) are kept and written back.
TEST_F(MaxedScoresTest, ForgedRecordsInTheScoreFileAreDroppedAndTheFileKept)
{
    const std::string aLevel = TwoTargets();
    Write("levels/two.txt", aLevel);
    Write("levels/one.txt", aLevel);
    LevelData anIndex(false);
    anIndex.AddPuzzle("Flora", "two.txt", U(kMid));
    anIndex.AddPuzzle("Flora", "one.txt", U(kNeg));
    anIndex.AddPuzzle("Flora", "missing.txt", U(kHigh));

    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    const std::string aTrue = std::string(kMid) + "#2#AR08-1AR09-1#\r\n";
    const std::string aGone = std::string(kGone) + "#3#AU01-1#\r\n";    // not listed: kept as it is
    const std::string anUnread = std::string(kHigh) + "#4#AU01-1#\r\n"; // its puzzle cannot be read
    struct Case {
        const char* mWhat;
        std::string mForged;
    };
    const Case kCases[] = {
        {"fewer moves than it takes", std::string(kNeg) + "#1#AR08-1#\r\n"},
        {"a count its moves do not make", std::string(kNeg) + "#3#AR08-1AR09-1#\r\n"},
        {"moves that are none", std::string(kNeg) + "#2#FORGED#\r\n"},
        {"moves after the solve", std::string(kNeg) + "#3#AR08-1AR09-1AR10-1#\r\n"},
    };
    for (const Case& c : kCases) {
        aReports.clear();
        std::filesystem::remove(std::string(kScoreFile) + ".damaged");
        const std::string aText = c.mForged + aTrue + aGone + anUnread;
        Write(kScoreFile, aText);
        {
            Mozar::MaxedScores aStore(&anIndex);
            aStore.mSaved = true;
            EXPECT_EQ(aStore.GetMoves(U(kNeg)), 0) << c.mWhat;
            EXPECT_EQ(aStore.GetMoves(U(kMid)), 2) << c.mWhat;
            EXPECT_EQ(aStore.GetMoves(U(kGone)), 3) << c.mWhat;
            EXPECT_EQ(aStore.GetMoves(U(kHigh)), 4) << c.mWhat;
        }
        EXPECT_EQ(Read(std::string(kScoreFile) + ".damaged"), aText) << c.mWhat;
        EXPECT_EQ(Read(kScoreFile), aTrue + aGone + anUnread) << c.mWhat;
        ASSERT_EQ(aReports.size(), 1u) << c.mWhat;
        EXPECT_NE(aReports[0].find(std::string("levels/maxedscores.txt is damaged (the solution of ") + kNeg),
                  std::string::npos)
            << aReports[0];
    }
    // A file of true records loads without a word and is not written.
    Write(kScoreFile, aTrue);
    aReports.clear();
    Mozar::MaxedScores aStore(&anIndex);
    aStore.mSaved = true;
    EXPECT_EQ(aStore.GetMoves(U(kMid)), 2);
    EXPECT_TRUE(aReports.empty());
}

// Of a puzzle's lines the one with the fewest moves that replays true is its record: a forged line
// with fewer moves beside the true record leaves the true one, and the message says what is kept.
// Only the lowest lines are replayed, and a line longer than any best solution is left out unread.
TEST_F(MaxedScoresTest, TheBestLineThatReplaysTrueIsTheRecord)
{
    Write("levels/two.txt", TwoTargets());
    LevelData anIndex(false);
    anIndex.AddPuzzle("Flora", "two.txt", U(kMid));
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    const std::string aTrue = std::string(kMid) + "#2#AR08-1AR09-1#\r\n";
    const std::string aGone = std::string(kGone) + "#3#AU01-1#\r\n";
    auto aForged = [](int theCount) {
        std::string aText;
        for (int i = 0; i < theCount; ++i)
            aText += std::string(kMid) + "#1#AR" + (i < 10 ? "0" : "") + std::to_string(i) + "-1#\r\n";
        return aText;
    };
    std::string aLong = std::string(kGone) + "#1025#";
    for (int i = 0; i < 1025; ++i)
        aLong += "AU01-1";
    aLong += "#\r\n";
    struct Case {
        const char* mWhat;
        std::string mText;
        int32_t mMid;  // the record of kMid kept
        int32_t mGone; // the record of kGone kept
        std::string mWritten;
        const char* mSaid; // what the message says is wrong
    };
    const Case kCases[] = {
        {"a forged lower line appended", aTrue + aGone + aForged(1), 2, 3, aTrue + aGone,
         "the solution of ffffffff-0000-0000-0000-000000000000 does not solve it in 1 moves); it was kept as "
         "levels/maxedscores.txt.damaged; the records that replay true are kept"},
        {"three forged lower lines first", aForged(3) + aTrue + aGone, 2, 3, aTrue + aGone,
         "does not solve it in 1 moves"},
        {"the same forged line many times", aForged(1) + aForged(1) + aForged(1) + aForged(1) + aForged(1) + aTrue, 2,
         0, aTrue, "does not solve it in 1 moves"},
        {"as many forged lower lines as are tried", aForged(4) + aTrue + aGone, 0, 3, aGone,
         "4 lines of ffffffff-0000-0000-0000-000000000000 with the fewest moves do not replay true"},
        {"a line longer than any best solution", aTrue + aLong + aGone, 2, 3, aTrue + aGone,
         "the solution of 22222222-2222-2222-2222-222222222222 is longer than 1024 moves"},
    };
    for (const Case& c : kCases) {
        aReports.clear();
        std::filesystem::remove(std::string(kScoreFile) + ".damaged");
        Write(kScoreFile, c.mText);
        {
            Mozar::MaxedScores aStore(&anIndex);
            aStore.mSaved = true;
            EXPECT_EQ(aStore.GetMoves(U(kMid)), c.mMid) << c.mWhat;
            EXPECT_EQ(aStore.GetMoves(U(kGone)), c.mGone) << c.mWhat;
        }
        EXPECT_EQ(Read(std::string(kScoreFile) + ".damaged"), c.mText) << c.mWhat;
        EXPECT_EQ(Read(kScoreFile), c.mWritten) << c.mWhat;
        ASSERT_EQ(aReports.size(), 1u) << c.mWhat;
        EXPECT_NE(aReports[0].find(c.mSaid), std::string::npos) << c.mWhat << ": " << aReports[0];
    }
}

// Installed, the player's folder lies over the data folder: the player's score file is read from
// it alone and the shipped one beneath beside it. The better record that replays true wins, what the
// player lacks comes from the shipped file, and the player's file keeps every line of its own.
TEST_F(MaxedScoresTest, TheShippedFileIsReadBesideThePlayers)
{
    Write("levels/two.txt", TwoTargets());
    LevelData anIndex(false);
    anIndex.AddPuzzle("Flora", "two.txt", U(kMid));
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    const std::string anOwnFile = "own/levels/maxedscores.txt";
    std::filesystem::create_directories("own/levels");
    struct Overlay {
        Overlay() { Platform::SetWritableFolder(Platform::CurrentDirectory() + "/own"); }
        ~Overlay() { Platform::SetWritableFolder(""); }
    } anOverlay;
    const std::string aTrue = std::string(kMid) + "#2#AR08-1AR09-1#\r\n";
    const std::string aFalse = std::string(kMid) + "#1#AR08-1#\r\n";
    const std::string aShippedGone = std::string(kGone) + "#3#AU01-1#\r\n";
    const std::string aMyGone = std::string(kGone) + "#5#AU02-1#\r\n";
    const std::string aMyOwn = std::string(kHigh) + "#6#AU03-1#\r\n";
    struct Case {
        const char* mWhat;
        std::string mShipped;
        std::string mMine; // "-": no file of the player's
        int32_t mMid;
        int32_t mGone;
        std::string mWritten; // the player's file after a save
        const char* mSaid;    // "" for no message
    };
    const Case kCases[] = {
        {"no file of the player's", aTrue + aShippedGone, "-", 2, 3, aTrue + aShippedGone, ""},
        {"a record the player lacks", aTrue + aShippedGone, aMyOwn, 2, 3, aTrue + aShippedGone + aMyOwn, ""},
        {"a better shipped record", aTrue + aShippedGone, aMyGone, 2, 3, aTrue + aMyGone, ""},
        {"a better record of the player's", aTrue + aMyGone, aShippedGone, 2, 3, aTrue + aShippedGone, ""},
        {"a false shipped record", aFalse + aShippedGone, aMyOwn, 0, 3, aShippedGone + aMyOwn,
         "the game's own levels/maxedscores.txt is damaged (the solution of ffffffff-0000-0000-0000-000000000000 "
         "does not solve it in 1 moves); the records that replay true are used"},
        {"a false record of the player's", aTrue, aFalse + aMyOwn, 2, 0, aTrue + aMyOwn,
         "levels/maxedscores.txt is damaged (the solution of ffffffff-0000-0000-0000-000000000000 does not solve it "
         "in 1 moves); it was kept as levels/maxedscores.txt.damaged"},
    };
    for (const Case& c : kCases) {
        aReports.clear();
        std::filesystem::remove(anOwnFile);
        std::filesystem::remove(anOwnFile + ".damaged");
        Write(kScoreFile, c.mShipped);
        if (std::string(c.mMine) != "-")
            Write(anOwnFile, c.mMine);
        {
            Mozar::MaxedScores aStore(&anIndex);
            EXPECT_EQ(aStore.GetMoves(U(kMid)), c.mMid) << c.mWhat;
            EXPECT_EQ(aStore.GetMoves(U(kGone)), c.mGone) << c.mWhat;
            EXPECT_TRUE(aStore.Save()) << c.mWhat << ": " << aStore.GetLastError();
            aStore.mSaved = true;
        }
        EXPECT_EQ(Read(anOwnFile), c.mWritten) << c.mWhat;
        EXPECT_EQ(Read(kScoreFile), c.mShipped) << c.mWhat << ": the shipped file is never written";
        EXPECT_FALSE(Exists(std::string(kScoreFile) + ".damaged")) << c.mWhat;
        if (*c.mSaid == 0) {
            EXPECT_TRUE(aReports.empty()) << c.mWhat << ": " << (aReports.empty() ? "" : aReports[0]);
        } else {
            ASSERT_EQ(aReports.size(), 1u) << c.mWhat;
            EXPECT_NE(aReports[0].find(c.mSaid), std::string::npos) << c.mWhat << ": " << aReports[0];
        }
    }
}

namespace {
std::atomic<bool> gRefuseThreads{false};
std::atomic<int> gRefusedThreads{0};
} // namespace

// Threads refused on demand (the system's answer when it has no more to give): the score file's
// check is the one place here that makes threads.
extern "C" int pthread_create(pthread_t* theThread, const pthread_attr_t* theAttributes, void* (*theStart)(void*),
                              void* theArgument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static Create sCreate = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (gRefuseThreads) {
        ++gRefusedThreads;
        return EAGAIN;
    }
    return sCreate(theThread, theAttributes, theStart, theArgument);
}

// A thread the system refuses during the check costs nothing but time: the check ends on the
// calling thread, with the same records.
TEST_F(MaxedScoresTest, ARefusedThreadLeavesTheCheckToTheCallingThread)
{
    Write("levels/two.txt", TwoTargets());
    LevelData anIndex(false);
    std::string aText;
    for (const char* aUuid : {kNeg, kMid, kHigh}) {
        anIndex.AddPuzzle("Flora", "two.txt", U(aUuid));
        aText += std::string(aUuid) + "#2#AR08-1AR09-1#\r\n";
    }
    aText += std::string(kMid) + "#1#AR08-1#\r\n";
    Write(kScoreFile, aText);
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    gRefusedThreads = 0;
    gRefuseThreads = true;
    std::unique_ptr<Mozar::MaxedScores> aStore;
    EXPECT_NO_THROW(aStore = std::make_unique<Mozar::MaxedScores>(&anIndex));
    gRefuseThreads = false;
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(gRefusedThreads.load(), 0) << "the check asked for no thread";
    }
    ASSERT_NE(aStore, nullptr);
    aStore->mSaved = true;
    for (const char* aUuid : {kNeg, kMid, kHigh})
        EXPECT_EQ(aStore->GetMoves(U(aUuid)), 2) << aUuid;
    ASSERT_EQ(aReports.size(), 1u);
    EXPECT_NE(aReports[0].find("does not solve it in 1 moves"), std::string::npos) << aReports[0];
}

// However many long lines a file holds, the check replays a bounded number of moves: the lines it
// does not reach are left out, and said.
TEST_F(MaxedScoresTest, TheCheckReplaysABoundedNumberOfMoves)
{
    Write("levels/two.txt", TwoTargets());
    LevelData anIndex(false);
    std::string aLong;
    for (int32_t i = 0; i < Mozar::MaxedScores::kMaxRecordMoves; ++i)
        aLong += "AR08-1";
    const size_t aPuzzles = Mozar::MaxedScores::kReplayBudgetMoves / Mozar::MaxedScores::kMaxRecordMoves + 8;
    std::string aText;
    std::vector<Uuid> aUuids;
    for (size_t i = 0; i < aPuzzles; ++i) {
        char aUuid[40];
        std::snprintf(aUuid, sizeof aUuid, "%08zx-1111-4111-8111-111111111111", i + 1);
        aUuids.push_back(U(aUuid));
        anIndex.AddPuzzle("Flora", "two.txt", aUuids.back());
        aText += std::string(aUuid) + "#" + std::to_string(Mozar::MaxedScores::kMaxRecordMoves) + "#" + aLong + "#\r\n";
    }
    std::vector<std::string> aReports;
    RecordFixtures::CatchReports(&aReports);
    Write(kScoreFile, aText);
    Mozar::MaxedScores aStore(&anIndex);
    aStore.mSaved = true;
    EXPECT_TRUE(aStore.mScores.empty());
    ASSERT_EQ(aReports.size(), 1u);
    EXPECT_NE(aReports[0].find("the check replays at most " + std::to_string(Mozar::MaxedScores::kReplayBudgetMoves) +
                               " moves, and the lines of "),
              std::string::npos)
        << aReports[0];
    EXPECT_EQ(Read(std::string(kScoreFile) + ".damaged"), aText);
}
