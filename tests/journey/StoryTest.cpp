// Tests of the story files and the story screen: parsing, the file and exit of each kind, the
// panels' places and times, the music, and the closing line.
#include <gtest/gtest.h>

#include "game/Gods.h"
#include "game/StoryScreen.h"
#include "platform/DebugOutput.h"
#include "tests/journey/JourneySupport.h"

using JourneyTest::JourneyBed;

namespace {

// Writes a whole parse as one string, so that a case can state its result in a single literal: the
// speaker's index, then that speaker's lines in brackets with a bar between them. Index 0 with two
// lines gives "0[Welcome!|Come in.]", and a speaker without lines still shows, as "4[]".
std::string Describe(const std::vector<StoryBlock>& theBlocks)
{
    std::string aText;
    for (const StoryBlock& aBlock : theBlocks) {
        aText += std::to_string(aBlock.mSpeaker) + "[";
        for (size_t i = 0; i < aBlock.mLines.size(); ++i)
            aText += (i > 0 ? "|" : "") + aBlock.mLines[i];
        aText += "]";
    }
    return aText;
}

} // namespace

// Runs each text through the parser and compares the flattened result. The cases fix that a
// repeated name opens a new block instead of joining the earlier one, that text before the first
// speaker is dropped, and that an empty line ends the story even when it is the very first line.
TEST(StoryFileTest, ParsesSpeakersAndLines)
{
    struct Case {
        const char* mWhat;
        std::string mText;
        // Null marks the one case too long for a literal; it is checked piece by piece in the else
        // branch below.
        const char* mBlocks;
    };
    const std::string aLong(300, 'a');
    const Case kCases[] = {
        {"two speakers", "Tutorial:\nWelcome!\nCome in.\nTavian:\nThank you.\n\nignored:\n",
         "0[Welcome!|Come in.]10[Thank you.]"},
        {"names in any case", "VENUS:\nHello\nvenus:\nAgain\nvEnUs:\n", "4[Hello]4[Again]4[]"},
        {"unknown names are the hero", "Pegasus:\nNeigh\n:\nQuiet\n", "10[Neigh]10[Quiet]"},
        {"lines before the first speaker", "Once upon a time\nFlora:\nBloom\n", "1[Bloom]"},
        {"CR LF line ends", "Jupiter:\r\nThunder!\r\nTavian:\r\nWow.\r\n\r\nDiana:\r\n", "9[Thunder!]10[Wow.]"},
        {"no final line end", "Cupid:\nLove", "2[Love]"},
        {"an empty first line", "\nFlora:\nBloom\n", ""},
        {"a CR alone ends it too", "Neptune:\nWaves\n\r\nBacchus:\nGrapes\n", "3[Waves]"},
        {"a colon inside a line", "Vulcan:\nNote: hot\n", "6[Note: hot]"},
        {"long lines are cut at 254", "Proserpina:\n" + aLong + "\n", nullptr},
        {"empty text", "", ""},
    };
    for (const Case& aCase : kCases) {
        std::vector<StoryBlock> aBlocks = ParseStoryText(aCase.mText);
        if (aCase.mBlocks != nullptr) {
            EXPECT_EQ(Describe(aBlocks), aCase.mBlocks) << aCase.mWhat;
        } else {
            // Both size checks are assertions because the lines after them index into the vectors.
            // The 300 letters must come back as two lines, 254 + 46, so the excess is carried over
            // to a new line and not lost.
            ASSERT_EQ(aBlocks.size(), 1u);
            ASSERT_EQ(aBlocks[0].mLines.size(), 2u);
            EXPECT_EQ(aBlocks[0].mLines[0], std::string(254, 'a'));
            EXPECT_EQ(aBlocks[0].mLines[1], std::string(46, 'a'));
        }
    }
}

// Checks both limits from each side: a text exactly at the limit reports nothing, while one item
// more keeps the blocks read so far and fills in the reason. The huge and bulk cases show that the
// result stays just as small however long the text is.
TEST(StoryFileTest, AStoryBeyondItsBoundsStopsThereAndSaysWhy)
{
    auto aRepeat = [](const std::string& thePart, size_t theCount) {
        std::string aText;
        for (size_t i = 0; i < theCount; ++i)
            aText += thePart;
        return aText;
    };
    const struct {
        const char* mWhat;
        std::string mText;
        size_t mSpeakers;
        // Lines kept in the last block only; the earlier blocks are not counted.
        size_t mLastLines;
        // The limits are spelled out as 8 in these messages, while the counts beside them use the
        // constants.
        const char* mProblem;
    } kCases[] = {
        {"as many speakers as allowed", aRepeat("Flora:\nBloom\n", kMaxStorySpeakers), kMaxStorySpeakers, 1, ""},
        {"one speaker more", aRepeat("Flora:\nBloom\n", kMaxStorySpeakers + 1), kMaxStorySpeakers, 1,
         "more than 8 speakers"},
        {"200,000 speakers", aRepeat("Tavian:\nHi\n", 200000), kMaxStorySpeakers, 1, "more than 8 speakers"},
        {"as many lines as allowed", "Cupid:\n" + aRepeat("Love\n", kMaxStoryLines), 1, kMaxStoryLines, ""},
        {"one line more", "Cupid:\n" + aRepeat("Love\n", kMaxStoryLines + 1), 1, kMaxStoryLines,
         "more than 8 lines for one speaker"},
        // A long line's pieces count as lines.
        {"a huge line", "Cupid:\n" + std::string(254 * 100, 'x') + "\n", 1, kMaxStoryLines,
         "more than 8 lines for one speaker"},
        // Past the first empty line nothing counts.
        {"bulk after the end", "Flora:\nBloom\n\n" + aRepeat("Tavian:\nHi\n", 1000), 1, 1, ""},
    };
    for (const auto& aCase : kCases) {
        // Fresh for each case, so an empty string afterwards means that this parse reported no
        // problem.
        std::string aProblem;
        std::vector<StoryBlock> aBlocks = ParseStoryText(aCase.mText, &aProblem);
        // Has to stop the test on a mismatch, since back() on an empty vector is undefined.
        ASSERT_EQ(aBlocks.size(), aCase.mSpeakers) << aCase.mWhat;
        EXPECT_EQ(aBlocks.back().mLines.size(), aCase.mLastLines) << aCase.mWhat;
        EXPECT_EQ(aProblem, aCase.mProblem) << aCase.mWhat;
    }
}

// The first argument gives the first half of the name and the second the other half, so (3, 5) and
// (5, 3) would be different stories. Index 0 reads "Tutorial" in either place, and an index out of
// range falls back to it.
TEST(StoryFileTest, FileNamesFromTheTwoTemples)
{
    EXPECT_EQ(StoryFileName(0, 0), "data/story/TutorialTutorial.txt");
    EXPECT_EQ(StoryFileName(9, 0), "data/story/JupiterTutorial.txt");
    EXPECT_EQ(StoryFileName(3, 5), "data/story/NeptuneBacchus.txt");
    // A level number from a damaged profile never indexes past the names.
    EXPECT_EQ(StoryFileName(-4, 42), "data/story/TutorialTutorial.txt");
    EXPECT_EQ(StorySpeakerIndex("proserpina"), 8);
    EXPECT_EQ(StorySpeakerIndex("Tavian"), kHeroIndex);
}

// The file, the exit and the closing line are all read from a screen that was only constructed,
// never shown or updated, so they must be settled by the constructor.
TEST(StoryScreenTest, KindGivesFileAndExit)
{
    struct Case {
        const char* mWhat;
        int32_t mKind;
        bool mAfterCompletion;
        int32_t mLevel;        // the player's current level
        int32_t mTempleSolved; // temple puzzles solved (tutorial done)
        const char* mFile;
        // For an opened temple the exit depends on level and flag: level 1 without a completion
        // returns to the temple, level 2 after one goes to the map, and level 0 goes to the map
        // even without one.
        StoryExit mExit;
        const char* mClosing;
    };
    const Case kCases[] = {
        {"intro", STORY_INTRO, false, 0, 0, "data/story/TutorialTutorial.txt", STORY_EXIT_ISLAND_MAP, ""},
        {"tutorial completed opens Flora", STORY_TEMPLE_OPENED, false, 0, 0, "data/story/TutorialFlora.txt",
         STORY_EXIT_ISLAND_MAP, "A NEW TEMPLE IS OPEN!"},
        {"Flora's ninth opens Cupid", STORY_TEMPLE_OPENED, false, 1, 9, "data/story/FloraCupid.txt", STORY_EXIT_TEMPLE,
         "A NEW TEMPLE IS OPEN!"},
        {"after a completion", STORY_TEMPLE_OPENED, true, 2, 20, "data/story/CupidNeptune.txt", STORY_EXIT_ISLAND_MAP,
         "A NEW TEMPLE IS OPEN!"},
        {"no threshold met: Jupiter", STORY_TEMPLE_OPENED, false, 1, 5, "data/story/FloraJupiter.txt",
         STORY_EXIT_TEMPLE, "A NEW TEMPLE IS OPEN!"},
        {"mastered", STORY_TEMPLE_MASTERED, false, 4, 40, "data/story/VenusVenus.txt", STORY_EXIT_TEMPLE, ""},
        {"mastered after a completion", STORY_TEMPLE_MASTERED, true, 4, 40, "data/story/VenusVenus.txt",
         STORY_EXIT_ISLAND_MAP, ""},
        {"ending", STORY_ENDING, true, 9, 160, "data/story/JupiterTutorial.txt", STORY_EXIT_MAIN_MENU,
         "WE WILL MEET AGAIN, TAVIAN!"},
        // The level comes from the player's profile: outside the ten it is the cave.
        {"a level past the ten", STORY_TEMPLE_MASTERED, false, 42, 0, "data/story/TutorialTutorial.txt",
         STORY_EXIT_TEMPLE, ""},
        {"a level below zero", STORY_TEMPLE_OPENED, false, -7, 0, "data/story/TutorialFlora.txt", STORY_EXIT_ISLAND_MAP,
         "A NEW TEMPLE IS OPEN!"},
    };
    JourneyBed aBed;
    JourneyTest::JourneyGame& aGame = aBed.Start();
    for (const Case& aCase : kCases) {
        // A new player for each case keeps solved puzzles from adding up; with 9 left over from
        // one case, the next one's 20 would no longer be 20.
        aBed.NewPlayer();
        aBed.SolveTutorial();
        aBed.SolveTemplePuzzles(aCase.mTempleSolved);
        // Written straight into the profile so that values such as 42 and -7 can be tried.
        aBed.Player()->mCurrentLevel = aCase.mLevel;
        StoryScreen aScreen(&aGame, aCase.mAfterCompletion, aCase.mKind);
        EXPECT_EQ(aScreen.GetFileName(), aCase.mFile) << aCase.mWhat;
        EXPECT_EQ(aScreen.mExit, aCase.mExit) << aCase.mWhat;
        EXPECT_EQ(aScreen.GetClosingLine(), aCase.mClosing) << aCase.mWhat;
    }
}

// Plays the same intro with one, two and three speakers, each in a new bed, and checks the layout
// before any update has run, then the music after the first update and the portraits after a
// hundred.
TEST(StoryScreenTest, PanelsComeInOnTheirScheduleAndTheMusicStarts)
{
    for (int aSpeakers : {1, 2, 3}) {
        JourneyBed aBed;
        JourneyTest::JourneyGame& aGame = aBed.Start();
        const char* kBlocks[] = {"Tutorial:\nOne\n", "Tavian:\nTwo\nlines\n", "Jupiter:\nThree\nof\nthem\n"};
        std::string aText;
        for (int i = 0; i < aSpeakers; ++i)
            aText += kBlocks[i];
        // The story must be on disk before the screen is shown, because its panels are expected to
        // exist as soon as ShowStoryScreen returns.
        aBed.WriteStory("TutorialTutorial.txt", aText);
        aGame.ShowStoryScreen(false, STORY_INTRO);
        StoryScreen* aScreen = aGame.mStoryScreen;
        ASSERT_NE(aScreen, nullptr);
        const std::vector<StoryPanel*>& aPanels = aScreen->mPanels->mPanels;
        ASSERT_EQ(int(aPanels.size()), aSpeakers);
        // Three panels from y 16 in steps of 142; two stand 70 lower.
        const int kExpectedY[3][3] = {{16}, {86, 228}, {16, 158, 300}};
        for (int i = 0; i < aSpeakers; ++i) {
            // The row is picked by the number of speakers. Short rows are padded with zeros that
            // are not read, as i stays below aSpeakers.
            EXPECT_EQ(aPanels[size_t(i)]->mY, kExpectedY[aSpeakers - 1][i]);
            // The panels are due at 0.5, 2.5 and 4.5 seconds.
            EXPECT_DOUBLE_EQ(aPanels[size_t(i)]->mDelay, 0.5 + 2.0 * i);
        }
        aBed.Step();
        EXPECT_NE(aGame.mMusic->mCalls.back().find("FadeIn(3"), std::string::npos) << aGame.mMusic->mCalls.back();
        // Time runs at 0.01 a second per update; portraits move only once faded in.
        aBed.Step(99);
        // The single update above and these 99 make 100, or 1.0 second; the tolerance allows for
        // rounding in the repeated additions. By then the first panel's delay of 0.5 has passed,
        // while the second's 2.5 has not, so only the first portrait may have ticked.
        EXPECT_NEAR(aPanels[0]->mTime, 1.0, 1e-9);
        EXPECT_GT(aPanels[0]->mGod->mTick, 0);
        if (aSpeakers > 1) {
            EXPECT_EQ(aPanels[1]->mGod->mTick, 0);
        }
    }
}

// Takes an oversized story through the real screen instead of the parser alone: the panels stop at
// the limit, the log names the file and the reason, and the scene can still be left.
TEST(StoryScreenTest, AStoryWithThousandsOfSpeakersShowsItsFirstAndNamesTheFile)
{
    JourneyBed aBed;
    JourneyTest::JourneyGame& aGame = aBed.Start();
    std::string aText;
    for (int i = 0; i < 200000; ++i)
        aText += "Tavian:\nOnce more\n";
    aBed.WriteStory("TutorialTutorial.txt", aText);
    // Must be in place before the screen is shown, since the damage is reported while the story
    // loads.
    Platform::DebugCapture aLog;
    aGame.ShowStoryScreen(false, STORY_INTRO);
    ASSERT_NE(aGame.mStoryScreen, nullptr);
    EXPECT_EQ(aGame.mStoryScreen->mPanels->mPanels.size(), kMaxStorySpeakers);
    EXPECT_NE(aLog.Text().find("Story file data/story/TutorialTutorial.txt is damaged (more than 8 speakers)"),
              std::string::npos)
        << aLog.Text();
    // The scene goes on as any other.
    aBed.Step(10);
    // Button 1 is the one that leaves the story; the screen is expected to be gone after the next
    // update.
    aGame.mStoryScreen->OnButtonRelease(1);
    aBed.Step();
    EXPECT_EQ(aGame.mStoryScreen, nullptr);
}

// Lets the scene run for the length of the closing line's delay, takes the focus away and gives it
// back, then leaves and looks at which screen follows. The same kind, mastered, leads to the
// temple or to the map depending only on the completion flag.
TEST(StoryScreenTest, ClosingLineAfterSixSecondsAndContinueLeads)
{
    struct Case {
        int32_t mKind;
        bool mAfterCompletion;
        const char* mNext;
    };
    for (const Case& aCase : {Case{STORY_ENDING, true, "menu"}, Case{STORY_TEMPLE_MASTERED, false, "temple"},
                              Case{STORY_TEMPLE_MASTERED, true, "map"}}) {
        JourneyBed aBed;
        JourneyTest::JourneyGame& aGame = aBed.Start();
        aBed.SolveTutorial();
        aBed.EnterLevel(1);
        aGame.ShowStoryScreen(aCase.mAfterCompletion, aCase.mKind);
        StoryScreen* aScreen = aGame.mStoryScreen;
        aBed.Step(StoryScreen::kClosingLineDelay);
        // One update per step, so the count equals the steps taken; the same number after 50 more
        // steps without the focus proves that the scene was paused.
        EXPECT_EQ(aScreen->mUpdateCount, StoryScreen::kClosingLineDelay);
        // Without the focus the scene stands still.
        aGame.mHasFocus = false;
        aBed.Step(50);
        EXPECT_EQ(aScreen->mUpdateCount, StoryScreen::kClosingLineDelay);
        // Given back before the button is released, so that the step which leaves the story runs
        // as it does in normal play.
        aGame.mHasFocus = true;
        aScreen->OnButtonRelease(1);
        aBed.Step();
        EXPECT_EQ(aGame.mStoryScreen, nullptr);
        // The first screen found gives the name, so the menu would win if several existed; "none"
        // makes a story that leads nowhere readable in the failure message.
        std::string aNext = aGame.mMainMenu != nullptr          ? "menu"
                            : aGame.mTempleScreen != nullptr    ? "temple"
                            : aGame.mIslandMapScreen != nullptr ? "map"
                                                                : "none";
        EXPECT_EQ(aNext, aCase.mNext) << "kind " << aCase.mKind;
    }
}
