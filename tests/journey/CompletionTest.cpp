// Tests of the completion screen (phases, texts, medal, music, where CONTINUE leads) and of the
// mystery puzzle's unlock effect.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/widgets/WidgetManager.h"
#include "game/CompletionScreen.h"
#include "game/IslandMap.h"
#include "game/Particles.h"
#include "game/StoryScreen.h"
#include "game/UnlockEffect.h"
#include "tests/journey/JourneySupport.h"

using JourneyTest::JourneyBed;

namespace {

// Steps a game update by update and checks two things it shows: the completion screen and the
// unlock effect. Show() puts up a screen of a given kind, the tests advance it through mBed, and
// then read the screen's phases and positions or the music and sample calls the game has recorded.
// Texts and destinations also depend on the player's profile, so those tests prepare a new player
// for each case before calling Show().
class CompletionTest : public ::testing::Test {
protected:
    CompletionTest() : mGame(mBed.Start()) { }

    // Replaces whatever completion screen is up, so a test can call it repeatedly. Keep only the
    // pointer from the latest call; the earlier one belongs to a screen that has been taken down.
    CompletionScreen* Show(int theKind, int theMaxed, bool theOpened)
    {
        if (mGame.mCompletionScreen != nullptr) {
            mGame.RemoveScreen(mGame.mCompletionScreen);
            mBed.Step();
        }
        mGame.ShowCompletionScreen(theKind, theMaxed, theOpened);
        return mGame.mCompletionScreen;
    }
    // Ends each line with a slash, the last one too, so one string can be searched across line
    // breaks. "GO NOW," and "AND CONQUER" give "GO NOW,/AND CONQUER/", and an empty line shows as
    // a double slash.
    std::string Joined(const std::vector<std::string>& theLines)
    {
        std::string aText;
        for (const std::string& aLine : theLines)
            aText += aLine + "/";
        return aText;
    }

    // Must stay declared before mGame: members are initialised in declaration order, and mGame is
    // bound to what mBed.Start() returns.
    JourneyBed mBed;
    JourneyTest::JourneyGame& mGame;
};

} // namespace

TEST_F(CompletionTest, PhasesThenTheTextRisesUntilItsEndIsInView)
{
    CompletionScreen* aScreen = Show(1, 0, false);
    int aUpdates = 0;
    // Returns how many updates it took for the condition to turn false and adds them to aUpdates.
    // The cap of 10000 makes a phase that never ends fail its check instead of hanging the run.
    auto aRunWhile = [&](auto theCondition) {
        int aSteps = 0;
        while (theCondition() && aSteps < 10000) {
            mBed.Step();
            ++aSteps;
        }
        aUpdates += aSteps;
        return aSteps;
    };
    EXPECT_EQ(aRunWhile([&] { return aScreen->mIntroPhase < 1.0; }), 20);
    EXPECT_EQ(aRunWhile([&] { return aScreen->mRollerPhase < 1.0; }), 100);
    EXPECT_EQ(aRunWhile([&] { return aScreen->mUnrollPhase < 1.0; }), 50);
    // After 20 + 100 + 50 = 170 updates the text is still at its starting height, so it does not
    // move during the phases.
    EXPECT_EQ(aScreen->mTextY, 410.0);
    int aRising = aRunWhile([&] { return aScreen->mTextScrolling; });
    // The place after the last line has risen to the scroll's centre + 65.
    EXPECT_LE(aScreen->GetTextEndY(), aScreen->GetScrollCentreY() + 65);
    // Together with the upper bound this leaves a window of one pixel, so text that stops a pixel
    // or more too late fails.
    EXPECT_GT(aScreen->GetTextEndY(), aScreen->GetScrollCentreY() + 64);
    // Each rising update moves the text by exactly one kTextStep; the tolerance absorbs the
    // rounding of many small subtractions.
    EXPECT_NEAR(410.0 - aScreen->mTextY, aRising * CompletionScreen::kTextStep, 1e-6);
    double aStopped = aScreen->mTextY;
    mBed.Step(100);
    EXPECT_EQ(aScreen->mTextY, aStopped);
    // The main music started after 600 updates, whatever the phase.
    EXPECT_GT(aUpdates, 600);
    int aFadeIns = 0;
    // rfind with position 0 only matches at the start of the string, so this counts calls
    // beginning with "FadeIn(0". Exactly one means the music is not started again on later
    // updates.
    for (const std::string& aCall : mGame.mMusic->mCalls)
        aFadeIns += aCall.rfind("FadeIn(0", 0) == 0 ? 1 : 0;
    EXPECT_EQ(aFadeIns, 1);
}

TEST_F(CompletionTest, MusicWaitsSixSeconds)
{
    Show(5, 0, true);
    // Cleared after Show() so that only calls made by the updates below are seen.
    mGame.mMusic->mCalls.clear();
    mBed.Step(599);
    EXPECT_TRUE(mGame.mMusic->mCalls.empty());
    // The 600th update, which at 100 updates a second is the six seconds of the test's name.
    mBed.Step();
    int aFadeIns = 0;
    for (const std::string& aCall : mGame.mMusic->mCalls)
        aFadeIns += aCall.rfind("FadeIn(", 0) == 0 ? 1 : 0;
    EXPECT_EQ(aFadeIns, 1);
    EXPECT_NE(std::find(mGame.mMusic->mCalls.begin(), mGame.mMusic->mCalls.end(), "FadeIn(0)"),
              mGame.mMusic->mCalls.end());
}

TEST_F(CompletionTest, HeadingsTextsAndStings)
{
    struct Case {
        const char* mWhat;
        int mKind;
        int mMaxed;
        int mLevel;
        int mSolvedTemple; // temple puzzles solved (the tutorial always)
        const char* mHeading;
        // Searched for in the Joined() form of the text, so it may be any stretch of it, with
        // slashes for line ends.
        const char* mContains;
        int mSting;
    };
    // The three tutorial rows differ only in the number of temple puzzles solved: 0, 1 and 172
    // each choose another closing for the same congratulation. The two rows for Jupiter have equal
    // inputs and look at different parts of one text.
    const Case kCases[] = {
        {"a temple", 1, 0, 3, 34, "YOU COMPLETED THE TEMPLE!",
         "The temple of/NEPTUNE/holds no more/secrets for you!/Your victory is glorious,/but many challenges/"
         "still lie ahead.//GO NOW,/AND CONQUER/THE NEXT TEMPLE!/",
         SOUND_TEMPLE_COMPLETED},
        {"Jupiter's temple", 1, 0, 9, 160, "YOU COMPLETED THE TEMPLE!", "JUPITER/holds no more/",
         SOUND_TEMPLE_COMPLETED},
        {"the last temple, Jupiter's", 1, 0, 9, 160, "YOU COMPLETED THE TEMPLE!", "AND FINISH/THE OTHER TEMPLES!/",
         SOUND_TEMPLE_COMPLETED},
        {"the tutorial first", 5, 0, 0, 0, "YOU COMPLETED THE TUTORIAL!",
         "Congratulations!/You have done well/to learn the basics/before starting out/on your adventure.//"
         "NOW PICK A TEMPLE/ON THE ISLAND TO/TRULY TEST YOUR SKILLS!/",
         SOUND_TEMPLE_COMPLETED},
        {"the tutorial later", 5, 0, 0, 1, "YOU COMPLETED THE TUTORIAL!", "before you continue/your adventure./",
         SOUND_TEMPLE_COMPLETED},
        {"the tutorial after every temple", 5, 0, 0, 172, "YOU COMPLETED THE TUTORIAL!",
         "Congratulations!/You have done well/to learn the basics!/", SOUND_TEMPLE_COMPLETED},
        {"the game", 2, 0, 9, 172, "YOU COMPLETED THE GAME!",
         "As you solve the/final mosaic puzzle,/your quest comes/to an end.//In a bright flash/", SOUND_GAME_COMPLETED},
        {"the game mastered", 4, 4, 9, 172, "YOU COMPLETED THE GAME!",
         "Your accomplishment/is nothing less/than amazing!//You solved each and/", SOUND_GAME_COMPLETED},
        {"the ending lines", 2, 4, 9, 172, "YOU COMPLETED THE GAME!",
         "You truly are the/GREATEST MOSAIC MAKER/OF ALL TIME!/", SOUND_GAME_COMPLETED},
        // The level comes from the player's profile: outside the ten it names the cave.
        {"a level past the ten", 1, 0, 42, 34, "YOU COMPLETED THE TEMPLE!", "The temple of/TUTORIAL/holds no more/",
         SOUND_TEMPLE_COMPLETED},
        {"a level below zero", 1, 0, -3, 34, "YOU COMPLETED THE TEMPLE!", "The temple of/TUTORIAL/holds no more/",
         SOUND_TEMPLE_COMPLETED},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mWhat);
        // A new player for each case, or the puzzles solved for earlier rows would count towards
        // this one's text.
        mBed.NewPlayer();
        mBed.SolveTutorial();
        mBed.SolveTemplePuzzles(aCase.mSolvedTemple);
        mBed.Player()->mCurrentLevel = aCase.mLevel;
        mGame.mSamples.clear();
        CompletionScreen* aScreen = Show(aCase.mKind, aCase.mMaxed, false);
        EXPECT_EQ(aScreen->GetHeading(), aCase.mHeading);
        EXPECT_NE(Joined(aScreen->GetTextLines()).find(aCase.mContains), std::string::npos)
            << Joined(aScreen->GetTextLines());
        // Compares the whole list, emptied just before Show(), so a second sample or a repeated
        // sting fails as well.
        EXPECT_EQ(mGame.mSamples, (std::vector<int>{aCase.mSting}));
    }
}

TEST_F(CompletionTest, MedalRisesForTheGameOrStandsForATemple)
{
    CompletionScreen* aScreen = Show(4, 4, false);
    EXPECT_EQ(aScreen->GetMedalRect(), Quib::Rect(220, 520, 70, 70));
    // Set directly instead of stepping there. The medal's top is 520 - 80 * phase: 520 at 0, 480
    // at 0.5 and 440 at 1.
    aScreen->mUnrollPhase = 0.5;
    EXPECT_EQ(aScreen->GetMedalRect(), Quib::Rect(220, 480, 70, 70));
    aScreen->mUnrollPhase = 1.0;
    EXPECT_EQ(aScreen->GetMedalRect(), Quib::Rect(220, 440, 70, 70));
    aScreen = Show(1, 3, false);
    EXPECT_EQ(aScreen->GetMedalRect(), Quib::Rect(227, 275, 60, 60));
    // The game and the tutorial are on the left and right of the screen respectively.
    EXPECT_EQ(Show(2, 0, false)->GetScrollCentreX(), 145);
    EXPECT_EQ(Show(5, 0, false)->GetScrollCentreX(), 486);
}

TEST_F(CompletionTest, ContinueLeadsOn)
{
    struct Case {
        int mKind;
        int mMaxed;
        bool mOpened;
        const char* mNext;
    };
    // When a temple's completion opened nothing, mMaxed decides: 3 leads to the temple's story
    // with itself, 0 straight to the map. With mOpened set, the story leads to the newly opened
    // temple.
    const Case kCases[] = {
        {2, 0, true, "story JupiterTutorial.txt"}, {4, 4, false, "story JupiterTutorial.txt"},
        {1, 3, true, "story FloraCupid.txt"},      {5, 0, true, "story TutorialFlora.txt"},
        {1, 3, false, "story FloraFlora.txt"},     {1, 0, false, "map"},
    };
    for (const Case& aCase : kCases) {
        mBed.NewPlayer();
        mBed.SolveTutorial();
        // The tutorial's completion opens Flora; a temple's, at nine puzzles, Cupid.
        if (aCase.mKind != 5)
            mBed.Solve(1, 0, 9);
        mBed.Player()->mCurrentLevel = aCase.mKind == 5 ? 0 : 1;
        Show(aCase.mKind, aCase.mMaxed, aCase.mOpened)->OnButtonRelease(1);
        mBed.Step();
        EXPECT_EQ(mGame.mCompletionScreen, nullptr);
        // substr(11) drops the leading "data/story/", which is 11 characters long.
        std::string aNext = mGame.mStoryScreen != nullptr ? "story " + mGame.mStoryScreen->GetFileName().substr(11)
                            : mGame.mIslandMapScreen != nullptr ? "map"
                                                                : "none";
        EXPECT_EQ(aNext, aCase.mNext) << aCase.mKind << "," << aCase.mMaxed << "," << aCase.mOpened;
        // The story after a completion leads to the island map.
        if (mGame.mStoryScreen != nullptr) {
            EXPECT_NE(mGame.mStoryScreen->mExit, STORY_EXIT_TEMPLE);
        }
        // Clears the screen this case ended on. A story left standing would be found first by the
        // next case and hide that it led to the map.
        mGame.DeleteScreens();
    }
}

TEST_F(CompletionTest, UnlockEffectRunsFiveSecondsAndLetsClicksThrough)
{
    mGame.ShowIslandMap();
    auto* anEffect = new UnlockEffectWidget(&mGame, 300, 200);
    // Covers the whole screen, so the point (320, 240) tested below lies inside the effect and the
    // map can only be found there if the effect lets clicks pass.
    anEffect->Resize(0, 0, 640, 480);
    mGame.mWidgetManager->AddWidget(anEffect);
    // The emitters sit at an offset from the point given: 300 + 5 across and, for the chain, 200 -
    // 20 down.
    EXPECT_EQ(anEffect->mChainEmitter->mPosition.x, 305);
    EXPECT_EQ(anEffect->mChainEmitter->mPosition.y, 180);
    EXPECT_EQ(anEffect->mLockEmitter->mPosition.x, 305);
    // Clicks fall through to what lies beneath.
    EXPECT_EQ(mGame.mWidgetManager->GetWidgetAt(320, 240), mGame.mIslandMapScreen);
    mBed.Step(80);
    EXPECT_GT(anEffect->mChainEmitter->GetLiveCount(), 50);
    EXPECT_EQ(anEffect->mLockEmitter->GetLiveCount(), 1);
    // With the 80 updates above this makes kFrames - 1, the last update at which the effect is
    // still visible.
    mBed.Step(UnlockEffectWidget::kFrames - 81);
    EXPECT_TRUE(anEffect->mVisible);
    double anAge = anEffect->mChainEmitter->mAge;
    mBed.Step();
    // The 500th update hides it and moves nothing more.
    EXPECT_FALSE(anEffect->mVisible);
    EXPECT_EQ(anEffect->mChainEmitter->mAge, anAge);
    mBed.Step(10);
    EXPECT_FALSE(anEffect->mVisible);
    // The manager must let go of the widget before it is deleted; the test created it and frees it
    // itself.
    mGame.mWidgetManager->RemoveWidget(anEffect);
    delete anEffect;
}
