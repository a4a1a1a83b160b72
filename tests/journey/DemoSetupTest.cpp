// Tests of the demos' setup files: the player they describe, written as the game's profile.
#include <gtest/gtest.h>

#include "framework/util/Buffer.h"
#include "tests/journey/DemoSetup.h"
#include "tests/journey/JourneySupport.h"

// Writes small setup files into a scratch folder, runs ApplyDemoSetup on them with the bed's data
// folder, and checks the outcome. A good setup is read back from the written profile as a User;
// faulty ones must fail with a message naming the reason.
TEST(DemoSetupTest, WritesThePlayerTheSetupDescribes)
{
    JourneyTest::JourneyBed aBed;
    TestSupport::TempDir aScratch;
    const std::string aSetup = aScratch.File("start.setup");
    TestSupport::WriteFileText(aSetup, "# one solve short of Cupid\nplayer Tavia\ntutorial\nsolve Tutorial all\n"
                                       "solve Flora 8   # the ninth opens Cupid\nvisited Cupid\n");
    std::string anError;
    ASSERT_TRUE(JourneyTest::ApplyDemoSetup(aSetup, aBed.mDir.Path(), aScratch.Path(), &anError)) << anError;
    EXPECT_EQ(TestSupport::ReadFileText(aScratch.File("users/directory.txt")), "1\r\n");
    const std::string aBytes = TestSupport::ReadFileText(aScratch.File("users/1"));
    Quib::Buffer aBuffer;
    aBuffer.SetData(reinterpret_cast<const uint8_t*>(aBytes.data()), int(aBytes.size()));
    RecordContext aContext;
    // Loads the profile from its bytes, so the checks below see what was saved and not the object
    // the setup built.
    User aUser(aBuffer, &aContext);
    EXPECT_EQ(aUser.mName, "Tavia");
    EXPECT_TRUE(aUser.mIsCurrent);
    EXPECT_TRUE(aUser.mTutorialDone);
    EXPECT_TRUE(aUser.mIntroSeen);
    EXPECT_FALSE(aUser.GetShowHelp());
    // The tutorial is solved twice here, by "tutorial" and by "solve Tutorial all", yet each of
    // its nine puzzles has one record.
    EXPECT_EQ(aUser.GetLevelRecords(0)->mRecords.size(), 9u);
    ASSERT_NE(aUser.GetLevelRecords(1), nullptr);
    EXPECT_EQ(aUser.GetLevelRecords(1)->mRecords.size(), 8u);
    // Eight of Flora's nine puzzles are solved, and the setup leaves the mystery puzzle locked.
    EXPECT_FALSE(aUser.GetLevelRecords(1)->IsLastPuzzleUnlocked());
    EXPECT_TRUE(aUser.GetLevelRecords(1)->mOpenShown);
    // At the best known count.
    EXPECT_EQ(aUser.GetLevelRecords(1)->mRecords.begin()->second->mBestMoves, JourneyTest::kTempleBest);
    EXPECT_TRUE(aUser.GetLevelRecords(2)->mVisited);
    // "visited" marks the level but returns before any puzzle is solved.
    EXPECT_TRUE(aUser.GetLevelRecords(2)->mRecords.empty());
}

TEST(DemoSetupTest, SaysWhatItCannotRead)
{
    JourneyTest::JourneyBed aBed;
    TestSupport::TempDir aScratch;
    struct Case {
        const char* mSetup;
        const char* mError;
    };
    // "jump" fails without a reason of its own, so the message falls back to "cannot read". The
    // last setup holds only a comment: no line fails, and the missing player is noticed after
    // reading, hence no line number.
    const Case kCases[] = {
        {"solve Flora 2\n", "line 1: no player yet"},
        {"player Tavia\nsolve Atlantis 2\n", "line 2: no level Atlantis"},
        {"player Tavia\nsolve Flora 99\n", "line 2: Flora has only 9 puzzles"},
        {"player Tavia\njump\n", "line 2: cannot read 'jump'"},
        {"# nobody\n", ": no player"},
    };
    for (const Case& aCase : kCases) {
        const std::string aSetup = aScratch.File("bad.setup");
        TestSupport::WriteFileText(aSetup, aCase.mSetup);
        std::string anError;
        EXPECT_FALSE(JourneyTest::ApplyDemoSetup(aSetup, aBed.mDir.Path(), aScratch.Path(), &anError)) << aCase.mSetup;
        // Looks for a part of the message, since the full text can also carry the setup file's
        // path, which differs with the scratch folder.
        EXPECT_NE(anError.find(aCase.mError), std::string::npos) << anError;
    }
}
