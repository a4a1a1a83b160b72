// The whole game, headless, from a new player to the end: a player named at the first start, the
// introduction, the tutorial's lessons, every temple's puzzles with their best solutions, the
// results, completions and stories in between, up to the farewell and the main menu. Everything is
// done through the screens' own input: clicks on buttons, slots, temples and board cells, keys and
// typed characters through the widget manager. Played on the test levels, and on the game's own
// levels and stories when they have been made.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/CompletionScreen.h"
#include "game/GameScreen.h"
#include "game/HelpScreen.h"
#include "game/IslandMap.h"
#include "game/MainMenu.h"
#include "game/ResultsScreen.h"
#include "game/StoryScreen.h"
#include "game/TempleScreen.h"
#include "puzzle/Move.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"

using JourneyTest::JourneyBed;

namespace {

// What a player does on each screen, and what the run saw on its way.
class GamePlayer {
public:
    GamePlayer(JourneyBed& theBed, JourneyTest::JourneyGame& theGame) : mBed(theBed), mGame(theGame) { }

    // Plays until the farewell story has led back to the main menu; false when the limit of updates
    // ran out first or a step could not be taken (mProblem says which).
    bool PlayToTheEnd(int theUpdateLimit)
    {
        mGame.TitleScreenDone();
        while (mGame.mUpdateCount < theUpdateLimit && mProblem.empty()) {
            if (!Act())
                return mProblem.empty();
            mBed.Step(2);
        }
        if (mProblem.empty())
            mProblem = "the game did not end within " + std::to_string(theUpdateLimit) + " updates";
        return false;
    }

    std::vector<std::string> mStories;     // story files shown, in order
    std::map<std::string, size_t> mPanels; // panels each story showed
    std::set<int> mOpenings;               // temples seen opening on the map
    std::set<int> mEntered;                // levels entered
    std::vector<int> mCompletions;         // completion kinds shown
    int mPuzzlesPlayed = 0;
    std::string mProblem;

private:
    void ClickWidget(Quib::Widget* theWidget)
    {
        mBed.Click(theWidget->mX + theWidget->mWidth / 2, theWidget->mY + theWidget->mHeight / 2);
    }

    // One step of the player; false when the game has ended.
    bool Act()
    {
        if (Quib::Dialog* aNewPlayer = mGame.GetDialog(DIALOG_NEW_USER)) {
            (void)aNewPlayer;
            for (char c : std::string("Tavia"))
                mGame.mWidgetManager->CharInput(c);
            mBed.Key(13);
            return true;
        }
        if (Quib::Dialog* aMessage = mGame.GetDialog(DIALOG_MESSAGE)) {
            ClickWidget(aMessage->mYesButton);
            return true;
        }
        if (mGame.mHelpScreen != nullptr) {
            ClickWidget(mGame.mHelpScreen->mOkButton);
            return true;
        }
        if (mGame.mResultsScreen != nullptr) {
            // The puzzle screen under it goes with it (the next may come at the same address).
            mPlayed = nullptr;
            ClickWidget(mGame.mResultsScreen->mContinueButton);
            return true;
        }
        if (mGame.mCompletionScreen != nullptr) {
            mCompletions.push_back(mGame.mCompletionScreen->mCompletionKind);
            ClickWidget(mGame.mCompletionScreen->mContinueButton);
            return true;
        }
        if (mGame.mStoryScreen != nullptr) {
            StoryScreen* aStory = mGame.mStoryScreen;
            std::string aFile = aStory->GetFileName();
            mStories.push_back(aFile);
            mPanels[aFile] = aStory->mPanels->mPanels.size();
            mLeftForTheEnd = aStory->mExit == STORY_EXIT_MAIN_MENU;
            ClickWidget(aStory->mContinueButton);
            return true;
        }
        if (mGame.mGameScreen != nullptr && mGame.mGameScreen->mVisible)
            return PlayCurrentPuzzle();
        if (mGame.mTempleScreen != nullptr)
            return ChoosePuzzle();
        if (mGame.mIslandMapScreen != nullptr)
            return ChooseTemple();
        if (mGame.mMainMenu != nullptr) {
            if (mLeftForTheEnd)
                return false;
            ClickWidget(mGame.mMainMenu->mModeButtons[0]);
            return true;
        }
        mProblem = "no screen to act on";
        return false;
    }

    bool ChooseTemple()
    {
        IslandMapScreen* aMap = mGame.mIslandMapScreen;
        for (int i = 0; i < kTempleCount; ++i)
            if (aMap->mTempleStates[size_t(i)] == TEMPLE_OPENING)
                mOpenings.insert(i);
        User* aUser = mGame.mUserManager->GetCurrentUser();
        for (int i = 0; i < kTempleCount; ++i) {
            Quib::ButtonWidget* aButton = aMap->mTempleButtons[size_t(i)];
            LevelRecords* aRecords = aUser->GetLevelRecords(i);
            int aSolved = aRecords != nullptr ? aRecords->GetCompletedCount() : 0;
            if (aButton == nullptr || aSolved >= mGame.mLevelData->GetLevelPuzzleCount(gTempleNames[i]))
                continue;
            mEntered.insert(i);
            ClickWidget(aButton);
            return true;
        }
        mProblem = "no temple left to enter on the map";
        return false;
    }

    bool ChoosePuzzle()
    {
        TempleScreen* aTemple = mGame.mTempleScreen;
        // The map's picture fades out over the screen first.
        mBed.Step(90);
        int aTarget = aTemple->FindFirstUnsolved();
        if (aTarget == -1) {
            ClickWidget(aTemple->mBackButton.get());
            return true;
        }
        // The rows are scrolled into view as a player would, with the arrow keys.
        for (int aGuard = 0; aGuard < 40; ++aGuard) {
            if (aTarget < aTemple->mFirstVisible)
                mBed.Key(38);
            else if (aTarget >= aTemple->mFirstVisible + gTempleLayout.GetPageCount())
                mBed.Key(40);
            else
                break;
            for (int i = 0; i < 200 && aTemple->mScrolling; ++i)
                mBed.Step();
        }
        int aSlot = aTarget - aTemple->mFirstVisible;
        Quib::Point aPoint = aTemple->GetSlotPosition(aSlot % 3, aSlot / 3);
        mBed.Click(aPoint.mX + 48, aPoint.mY + 48);
        mBed.Step(3);
        if (mGame.mTempleScreen == aTemple && mGame.mGameScreen == nullptr) {
            mProblem = "a click on puzzle " + std::to_string(aTarget) + " of " + mGame.mLevelData->mCurrentLevel +
                       " started nothing";
            return false;
        }
        return true;
    }

    bool PlayCurrentPuzzle()
    {
        GameScreen* aScreen = mGame.mGameScreen;
        if (aScreen == mPlayed) {
            // Played: the solve animation runs out, then the results come.
            mBed.Step(10);
            return true;
        }
        mPlayed = aScreen;
        mBed.Step(6);
        if (mGame.GetDialog(DIALOG_MESSAGE) != nullptr || mGame.mHelpScreen != nullptr) {
            mPlayed = nullptr;
            return true;
        }
        const LevelData::PuzzleEntry& anEntry =
            mGame.mLevelData->GetPuzzles()[size_t(mGame.mLevelData->mCurrentPuzzle)];
        std::string aWhere = mGame.mLevelData->mCurrentLevel + " " + anEntry.mFile;
        std::string aSolution = mGame.mMaxedScores->GetSolution(anEntry.mUuid);
        int aLesson = aScreen->mIsTutorial ? mGame.mLevelData->mCurrentPuzzle : -1;
        if (aSolution.empty() && aLesson >= 0 && aLesson < 8) {
            // A lesson without a recorded solution is walked as its script teaches.
            for (const TutorialTest::Step& aStep : TutorialTest::Scripts()[size_t(aLesson)].mSteps) {
                mBed.ClickCell(aStep.mRow, aStep.mCol);
                mBed.Settle();
            }
        } else {
            std::vector<Mozar::Move> aMoves;
            if (!Mozar::ParseMoveText(aSolution, 16, 16, aMoves) || aMoves.empty()) {
                mProblem = aWhere + ": no solution to play";
                return false;
            }
            for (const Mozar::Move& aMove : aMoves) {
                int aRow = 0;
                int aCol = 0;
                if (!PuzzleTest::MoveCell(*aScreen->mGrid, aMove, aRow, aCol)) {
                    mProblem = aWhere + ": move " + aMove.ToString() + " cannot be clicked";
                    return false;
                }
                mBed.ClickCell(aRow, aCol);
                mBed.Settle();
            }
        }
        if (!aScreen->mGrid->IsSolved()) {
            mProblem = aWhere + ": not solved by its moves";
            return false;
        }
        ++mPuzzlesPlayed;
        return true;
    }

    JourneyBed& mBed;
    JourneyTest::JourneyGame& mGame;
    GameScreen* mPlayed = nullptr;
    bool mLeftForTheEnd = false;
};

// Every story the kinds can ask for, a speaker and a line each, for the test levels.
void WriteTestStories(JourneyBed& theBed)
{
    for (int aFrom = 0; aFrom < kLevelCount; ++aFrom)
        for (int aTo = 0; aTo < kLevelCount; ++aTo)
            theBed.WriteStory(StoryFileName(aFrom, aTo).substr(11),
                              std::string(gTempleNames[aTo]) + ":\nWelcome, Tavian!\nTavian:\nThank you!\n");
}

void CheckTheWholeJourney(JourneyBed& theBed, JourneyTest::JourneyGame& theGame, int theUpdateLimit)
{
    GamePlayer aPlayer(theBed, theGame);
    EXPECT_TRUE(aPlayer.PlayToTheEnd(theUpdateLimit)) << aPlayer.mProblem;

    User* aUser = theGame.mUserManager->GetCurrentUser();
    ASSERT_NE(aUser, nullptr);
    EXPECT_EQ(aUser->mName, "Tavia");
    int aTotal = theGame.GetTotalPuzzleCount() + theGame.mLevelData->GetLevelPuzzleCount("Tutorial");
    EXPECT_EQ(aUser->GetCompletedCount(), aTotal);
    EXPECT_EQ(aPlayer.mPuzzlesPlayed, aTotal);
    EXPECT_TRUE(aUser->mTutorialDone);
    EXPECT_TRUE(AreAllTemplesCompleted(*theGame.mUserManager));
    // Every temple opened on the map (Jupiter's stands there from the start) and was entered.
    EXPECT_EQ(aPlayer.mOpenings, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(aPlayer.mEntered, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The introduction first, the tutorial's end, a story for each temple opened, the farewell last;
    // every story shown had something to tell.
    ASSERT_GE(aPlayer.mStories.size(), 11u);
    EXPECT_EQ(aPlayer.mStories.front(), "data/story/TutorialTutorial.txt");
    EXPECT_EQ(aPlayer.mStories.back(), "data/story/JupiterTutorial.txt");
    EXPECT_NE(std::find(aPlayer.mStories.begin(), aPlayer.mStories.end(), "data/story/TutorialFlora.txt"),
              aPlayer.mStories.end());
    std::set<int> aStoryOpenings;
    for (const std::string& aFile : aPlayer.mStories)
        for (int aTo = 2; aTo < kLevelCount; ++aTo)
            for (int aFrom = 1; aFrom < aTo; ++aFrom)
                if (aFile == StoryFileName(aFrom, aTo))
                    aStoryOpenings.insert(aTo);
    EXPECT_EQ(aStoryOpenings, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    for (const auto& [aFile, aPanels] : aPlayer.mPanels)
        EXPECT_GT(aPanels, 0u) << aFile;
    // The tutorial's completion, then each temple's, the last temple's being the whole game's.
    ASSERT_FALSE(aPlayer.mCompletions.empty());
    EXPECT_EQ(aPlayer.mCompletions.front(), 5);
    EXPECT_TRUE(aPlayer.mCompletions.back() == 2 || aPlayer.mCompletions.back() == 4);
    EXPECT_EQ(aPlayer.mCompletions.size(), 10u);
    EXPECT_NE(theGame.mMainMenu, nullptr);
}

} // namespace

TEST(FullGameTest, FromANewPlayerToTheFarewellOnTheTestLevels)
{
    JourneyBed aBed;
    JourneyTest::JourneyGame& aGame = aBed.Start(false);
    // The temples' click areas and the buttons take their sizes from the art and the fonts.
    REQUIRE_GAMEDATA(aBed.LoadArt() && aBed.LoadFonts(), "the game's art and fonts");
    WriteTestStories(aBed);
    CheckTheWholeJourney(aBed, aGame, 400000);
}

TEST(FullGameTest, FromANewPlayerToTheFarewellOnTheGamesOwnLevels)
{
    REQUIRE_GAMEDATA(!PuzzleTest::ShippedLevelsFolder().empty() && !JourneyTest::ShippedStoriesFolder().empty(),
                     "the game's levels and stories");
    JourneyBed aBed{JourneyTest::ShippedContent()};
    JourneyTest::JourneyGame& aGame = aBed.Start(false);
    REQUIRE_GAMEDATA(aBed.LoadArt() && aBed.LoadFonts(), "the game's art and fonts");
    CheckTheWholeJourney(aBed, aGame, 800000);
}
