// The puzzle tools' data side: the plan, the difficulty ramp, stable uuids, the uuid order and the
// score-file text as the game reads them, and the picture reader's refusals.
#include <gtest/gtest.h>

#include <random>

#include "framework/util/Buffer.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/Uuid.h"
#include "tests/levels/LevelTestSupport.h"
#include "tools/puzzles/Content.h"
#include "tools/puzzles/Picture.h"
#include "tools/puzzles/Plan.h"

namespace {

using namespace PuzzleTools;

TEST(ToolDataTest, PlanNamesFilesRampsTemplesAndKeepsOverrides)
{
    Plan aPlan;
    std::string anError;
    // One line of each kind: "file" names a file as it stands, "make" names the file, picture and
    // title, and lines under a temple give only picture and title. Settings follow the bar.
    ASSERT_TRUE(ParsePlan("# comment\n"
                          "level Tutorial\n"
                          "file tut01.txt\n"
                          "make tut09.txt eye The Eye | extra=4 tmin=3\n"
                          "temple Flora 1\n"
                          "daisy  Daisy in the Sun\n"
                          "tulip  A Red Tulip | holes=7\n"
                          "temple Jupiter 9\n"
                          "bolt   Thunderbolt\n",
                          &aPlan, &anError))
        << anError;
    ASSERT_EQ(aPlan.mLevels, (std::vector<std::string>{"Tutorial", "Flora", "Jupiter"}));
    // Must hold before the indexing below, hence ASSERT: two tutorial puzzles, two for Flora and
    // one for Jupiter.
    ASSERT_EQ(aPlan.mPuzzles.size(), 5u);
    EXPECT_FALSE(aPlan.mPuzzles[0].mGenerated);
    EXPECT_EQ(aPlan.mPuzzles[1].mFile, "tut09.txt");
    EXPECT_EQ(aPlan.mPuzzles[1].mPicture, "eye");
    EXPECT_EQ(aPlan.mPuzzles[1].mTitle, "The Eye");
    // A plain "level" line carries no index, so its puzzles count as temple 0.
    EXPECT_EQ(aPlan.mPuzzles[1].mTemple, 0);
    EXPECT_EQ(aPlan.mPuzzles[1].mParams.mExtraMin, 4);
    EXPECT_EQ(aPlan.mPuzzles[1].mParams.mTargetsMin, 3);
    // Temple files are named from the temple in lower case and a two-digit place that starts again
    // in each temple, so Jupiter's only puzzle is 01 although it is the fifth in the plan.
    EXPECT_EQ(aPlan.mPuzzles[2].mFile, "flora01.txt");
    EXPECT_EQ(aPlan.mPuzzles[3].mFile, "flora02.txt");
    EXPECT_EQ(aPlan.mPuzzles[3].mParams.mHoles, 7);
    EXPECT_EQ(aPlan.mPuzzles[3].mTemple, 1);
    EXPECT_EQ(aPlan.mPuzzles[4].mFile, "jupiter01.txt");
    EXPECT_EQ(aPlan.mPuzzles[4].mTemple, 9);
    // Each puzzle has a seed of its own.
    EXPECT_NE(aPlan.mPuzzles[2].mParams.mSeed, aPlan.mPuzzles[3].mParams.mSeed);

    struct Bad {
        const char* mText;
        const char* mWhy;
    };
    const Bad kBad[] = {
        {"daisy Daisy\n", "a picture line outside a temple"},
        {"temple Flora\n", "a temple without its index"},
        {"temple Flora 1\ndaisy\n", "a puzzle without a title"},
        {"temple Flora 1\ndaisy Dai#sy\n", "a '#' in a title would cut the level file"},
        {"temple Flora 1\ndaisy Daisy | wobble=3\n", "an unknown key"},
        {"level A\nlevel A\n", "a level twice"},
    };
    // The plan and error text are reused from call to call, so only the return value is judged
    // here.
    for (const Bad& b : kBad)
        EXPECT_FALSE(ParsePlan(b.mText, &aPlan, &anError)) << b.mWhy;
}

TEST(ToolDataTest, RampClimbsFromFloraToJupiter)
{
    // Per temple, its first and its mystery puzzle: the targets and the moves beyond them grow, and
    // the special cells come in one temple at a time.
    for (int t = 1; t <= 9; t++) {
        // The arguments are the temple, the puzzle's place counted from 0, and the number of
        // puzzles, so 19 of 20 is the last one.
        GenerateParams aFirst = RampFor(t, 0, 20), aMystery = RampFor(t, 19, 20);
        EXPECT_LE(aFirst.mTargetsMin, aMystery.mTargetsMin) << t;
        EXPECT_LE(aFirst.mExtraMin, aMystery.mExtraMin) << t;
        EXPECT_LT(ScoreGoalFor(t, 0, 20), ScoreGoalFor(t, 19, 20)) << t;
        // Temple 1 has no temple before it to compare with.
        if (t > 1) {
            EXPECT_GE(RampFor(t, 0, 20).mTargetsMin, RampFor(t - 1, 0, 20).mTargetsMin) << t;
            EXPECT_GE(RampFor(t, 19, 20).mExtraMax, RampFor(t - 1, 19, 20).mExtraMax) << t;
            EXPECT_GT(ScoreGoalFor(t, 0, 20), ScoreGoalFor(t - 1, 0, 20)) << t;
        }
    }
    EXPECT_EQ(RampFor(1, 0, 20).mExtraMax, 0); // Flora opens with no temporary tile at all
    int aLoose = 0, aPlaced = 0, aBouncers = 0, aSticky = 0;
    for (int i = 0; i < 24; i++) {
        // Adding the three counts checks them all at once. Placed tiles are left out, so this says
        // nothing about them.
        EXPECT_EQ(RampFor(2, i, 24).mLoose + RampFor(2, i, 24).mBouncers + RampFor(2, i, 24).mSticky, 0);
        GenerateParams p = RampFor(9, i, 24);
        // Counts puzzles that have the kind, not cells. Each kind need only turn up once among the
        // 24, so the ramp is free to choose where.
        aLoose += p.mLoose > 0;
        aPlaced += p.mPlaced > 0;
        aBouncers += p.mBouncers > 0;
        aSticky += p.mSticky > 0;
    }
    EXPECT_GT(aLoose, 0);
    EXPECT_GT(aPlaced, 0);
    EXPECT_GT(aBouncers, 0);
    EXPECT_GT(aSticky, 0);
    // Easing only ever widens what fits.
    GenerateParams aHard = RampFor(9, 23, 24), anEased = Eased(aHard, 2);
    EXPECT_LE(anEased.mExtraMin, aHard.mExtraMin);
    EXPECT_LE(anEased.mTargetsMin, aHard.mTargetsMin);
    EXPECT_GE(anEased.mHoles, aHard.mHoles);
}

TEST(ToolDataTest, StableUuidsAreWellFormedAndStable)
{
    std::string a = StableUuid("tesselon puzzle flora01.txt");
    EXPECT_EQ(a, StableUuid("tesselon puzzle flora01.txt"));
    EXPECT_NE(a, StableUuid("tesselon puzzle flora02.txt"));
    ::Uuid aParsed;
    ASSERT_TRUE(::Uuid::TryParse(a, &aParsed)) << a;
    // Parsing alone could accept other spellings; writing it back shows that the text is already
    // in the form the game itself writes.
    EXPECT_EQ(::Uuid::Uuid2String(aParsed), a);
    // Groups of 8 and 4 digits with their dashes fill positions 0 to 13, so 14 starts the third
    // group. Four digits and a dash later, 19 starts the fourth.
    EXPECT_EQ(a[14], '4');                                         // version 4 layout
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos); // RFC 4122 variant
}

TEST(ToolDataTest, UuidOrderIsTheGamesOrder)
{
    std::mt19937_64 aRandom(LevelTest::Seed("ToolDataTest"));
    std::vector<std::string> aTexts;
    for (int i = 0; i < 300; i++) {
        std::string aText = StableUuid("order " + std::to_string(aRandom()));
        // Bytes with the sign bit set, where a wrong (unsigned) order would show.
        if (i % 3 == 0)
            aText[0] = 'f';
        aTexts.push_back(aText);
    }
    // Neighbours are compared, and since every third text starts with 'f', many pairs mix a
    // negative first byte with another. As a signed byte F0 is -16 and sorts before 10, which is
    // 16; unsigned it would come after.
    for (size_t i = 0; i + 1 < aTexts.size(); i++) {
        ::Uuid a = ::Uuid::String2Uuid(aTexts[i].c_str()), b = ::Uuid::String2Uuid(aTexts[i + 1].c_str());
        EXPECT_EQ(UuidLess(aTexts[i], aTexts[i + 1]), a < b) << aTexts[i] << " " << aTexts[i + 1];
        // Asked both ways round, so an order that calls each of two uuids less than the other
        // fails too.
        EXPECT_EQ(UuidLess(aTexts[i + 1], aTexts[i]), b < a) << aTexts[i] << " " << aTexts[i + 1];
    }
}

TEST(ToolDataTest, ScoreFileTextIsWhatTheGameWritesAndReads)
{
    // The records are not given in sorted order of anything, so the text comparison below also
    // tests that ScoresText puts them in order itself.
    std::vector<ScoreRecord> aRecords = {
        {StableUuid("b"), 12, "AU05-1RU0503AL03-1"},
        {StableUuid("a"), 3, "AR02-1AR02-1AD07-1"},
        {StableUuid("c"), 1, "AL09-1"},
    };
    std::string aText = ScoresText(aRecords);
    // The game's store reads every record back...
    Mozar::MaxedScores aStore(nullptr, false);
    aStore.mSaved = true;
    Quib::Buffer aBuffer;
    aBuffer.SetData(reinterpret_cast<const uint8_t*>(aText.data()), static_cast<int>(aText.size()));
    Mozar::_loadMaxedScores::Load(aStore, aBuffer);
    for (const ScoreRecord& r : aRecords) {
        ::Uuid aUuid = ::Uuid::String2Uuid(r.mUuid.c_str());
        EXPECT_EQ(aStore.GetMoves(aUuid), r.mMoves);
        EXPECT_EQ(aStore.GetSolution(aUuid), r.mSolution);
    }
    // ...and writes the same text: CR LF lines in its own order.
    std::string aGameText;
    // Walking the store's own container gives the game's order. Each line is uuid, moves and
    // solution, each closed by '#', as in "...#1#AL09-1#".
    for (const auto& [aUuid, aScore] : aStore.mScores)
        aGameText +=
            ::Uuid::Uuid2String(aUuid) + "#" + std::to_string(aScore.mMoves) + "#" + aScore.mSolution + "#\r\n";
    // Comparing whole strings checks fields, order and line ends together.
    EXPECT_EQ(aText, aGameText);
    std::vector<ScoreRecord> aBack;
    std::string anError;
    ASSERT_TRUE(ParseScores(aText, &aBack, &anError)) << anError;
    EXPECT_EQ(aBack.size(), 3u);
    // A good text with a broken tail must fail as a whole: here the last record has a uuid and a
    // count but no solution. The next one has an empty count.
    EXPECT_FALSE(ParseScores(aText + "abc#3#", &aBack, &anError));
    EXPECT_FALSE(ParseScores("x##AU05-1#", &aBack, &anError));
}

TEST(ToolDataTest, PictureReaderRefusals)
{
    // An empty reason marks the one text that must be accepted; otherwise it is a fragment the
    // error message must contain.
    struct Case {
        std::string mText;
        const char* mReason;
    };
    std::string aRows;
    // Each row is 17 characters with its line end. So substr(17) drops one row and leaves 15, and
    // adding substr(0, 17) makes 17, one too many. Row 3 is the only one that uses 'x', which is
    // what fails when that colour is not declared.
    for (int r = 0; r < 16; r++)
        aRows += std::string(16, r == 3 ? 'x' : '.') + "\n";
    const std::vector<Case> kCases = {
        {"colour . 000000 background\ncolour x FFFFFF\npicture p\n" + aRows, ""},
        {"colour . 000000 background\npicture p\n" + aRows, "no colour"},
        {"colour . 000000 background\ncolour x FFFFFF\npicture p\n" + aRows.substr(17), "15 rows"},
        {"colour . 000000 background\ncolour x FFFFFF\npicture p\n" + aRows + aRows.substr(0, 17), "more than 16"},
        {"colour . 000000 background\ncolour x FFFFFF\npicture p\n" + aRows + "picture p\n" + aRows, "name of its own"},
        {"colour . 00000G background\npicture p\n" + aRows, "RRGGBB"},
        {"anchor x\n", "outside a picture"},
        {"colour . 000000 background\ncolour x FFFFFF\npicture p\n...\n", "cannot read"},
    };
    for (const Case& c : kCases) {
        std::vector<Picture> aPictures;
        std::string anError;
        bool anOk = ParsePictures(c.mText, "t.txt", &aPictures, &anError);
        if (std::string(c.mReason).empty()) {
            ASSERT_TRUE(anOk) << anError;
            ASSERT_EQ(aPictures.size(), 1u);
            // Only the 16 'x' cells of row 3 count as figure; the background colour does not.
            EXPECT_EQ(aPictures[0].Figure().Count(), 16);
            // The row comes first, then the column. The colour gets a full alpha byte in front, so
            // FFFFFF becomes FFFFFFFF and 000000 becomes FF000000.
            EXPECT_EQ(aPictures[0].Argb(3, 0), 0xFFFFFFFFu);
            EXPECT_EQ(aPictures[0].Argb(0, 0), 0xFF000000u);
        } else {
            EXPECT_FALSE(anOk) << c.mReason;
            // Looks for the fragment anywhere, so the wording around it can change, but a refusal
            // for a different reason still fails.
            EXPECT_NE(anError.find(c.mReason), std::string::npos) << anError;
        }
    }
}

} // namespace
