// Tests of the results screen: what a solve achieved for every kind of record before it, the
// messages and medal it shows, where CONTINUE leads, what is saved and when saving fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "framework/util/Buffer.h"
#include "framework/widgets/Dialog.h"
#include "game/CompletionScreen.h"
#include "game/ResultsScreen.h"
#include "game/Sprites.h"
#include "game/StoryScreen.h"
#include "game/TempleScreen.h"
#include "puzzle/DataFiles.h"
#include "puzzle/FormatTime.h"
#include "puzzle/Move.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"

using JourneyTest::JourneyBed;

namespace {

// Where CONTINUE led, as text: "temple", "story <file>" or "completion <kind>,<maxed>,<opened>".
std::string NextScreen(JourneyTest::JourneyGame& theGame)
{
    if (theGame.mCompletionScreen != nullptr)
        return "completion " + std::to_string(theGame.mCompletionScreen->mCompletionKind) + "," +
               std::to_string(theGame.mCompletionScreen->mMaxedKind) + "," +
               std::to_string(theGame.mCompletionScreen->mOpenedSomething);
    if (theGame.mStoryScreen != nullptr)
        return "story " + theGame.mStoryScreen->GetFileName().substr(11);
    if (theGame.mTempleScreen != nullptr)
        return "temple";
    return "none";
}

class ResultsTest : public ::testing::Test {
protected:
    ResultsTest() : mGame(mBed.Start()) { }

    ResultsScreen* Solve(const Uuid& theUuid, int theMoves, int theTimeMs, const char* theTitle = "Title")
    {
        PuzzleResult aResult;
        aResult.mMoves = theMoves;
        aResult.mTimeMs = theTimeMs;
        // A board of theMoves targets before a fixed tile at the right edge, each filled by one shot
        // from the left, so that the result replays to a solve in its count.
        std::vector<std::string> aRows(16, std::string(16, '0'));
        aResult.mSolution.clear();
        for (int i = 0; i < theMoves; ++i) {
            aRows[i / 15][15] = 'X';
            aRows[i / 15][14 - i % 15] = '?';
            aResult.mSolution += Mozar::Move::Format(Mozar::DIR_RIGHT, i / 15, -1, Mozar::MOVE_ADD);
        }
        aResult.mLevelText = "#data#\n";
        for (const std::string& aRow : aRows)
            aResult.mLevelText += aRow + "\n";
        mGame.ShowResultsScreen(nullptr, 246, 78, aResult, &theUuid, theTitle);
        return mGame.mResultsScreen;
    }
    std::string Continue()
    {
        mGame.mResultsScreen->OnButtonRelease(0);
        mBed.Step();
        std::string aNext = NextScreen(mGame);
        for (Quib::Widget* aScreen :
             std::vector<Quib::Widget*>{mGame.mCompletionScreen, mGame.mStoryScreen, mGame.mTempleScreen})
            if (aScreen != nullptr)
                mGame.mWidgetManager->RemoveWidget(aScreen);
        mGame.DeleteScreens();
        return aNext;
    }

    JourneyBed mBed;
    JourneyTest::JourneyGame& mGame;
};

} // namespace

TEST_F(ResultsTest, WhatEachSolveAchieves)
{
    struct Case {
        const char* mWhat;
        int mLevel; // 0 the tutorial, 1 Flora (nine puzzles, best 2 moves each)
        int mPuzzle;
        int mOthers; // other puzzles of the level already solved at the best count (0, 8: all but this)
        int mBefore; // the player's moves on this puzzle before (0: never solved)
        int mBeforeTime;
        int mMoves;
        int mTime;
        // What came out: world record, was maxed, better, within 5, within 10, opened.
        const char* mFlags;
        int mCompletion;
        int mMaxed;
        int mMedal;
        const char* mFirstMessage; // "" for none
        const char* mNext;
    };
    const Case kCases[] = {
        {"first solve at the best count", 1, 0, 0, 0, 0, 2, 9000, "R..5..", 0, 0, IMAGE_MEDAL,
         "This is the WORLD RECORD!", "temple"},
        {"first solve 4 over", 1, 0, 0, 0, 0, 6, 9000, "...5..", 0, 0, IMAGE_MEDAL_SILVER,
         "Within 5 moves of the WORLD RECORD!", "temple"},
        {"first solve 8 over", 1, 0, 0, 0, 0, 10, 9000, "....A.", 0, 0, IMAGE_MEDAL_BRONZE,
         "Within 10 moves of the WORLD RECORD!", "temple"},
        {"first solve far off", 1, 0, 0, 0, 0, 20, 9000, "......", 0, 0, 0, "", "temple"},
        {"improved to the best", 1, 0, 0, 6, 9000, 2, 9000, "R.B...", 0, 0, IMAGE_MEDAL, "This is the WORLD RECORD!",
         "temple"},
        {"improved, not the best", 1, 0, 0, 12, 9000, 6, 9000, "..B5..", 0, 0, IMAGE_MEDAL_SILVER,
         "Within 5 moves of the WORLD RECORD!", "temple"},
        {"improved a little", 1, 0, 0, 30, 9000, 20, 9000, "..B...", 0, 0, 0, "This is your SHORTEST solution so far!",
         "temple"},
        {"worse than before", 1, 0, 0, 6, 9000, 8, 9000, "......", 0, 0, 0, "Your shortest solution so far is 6 moves",
         "temple"},
        {"at the best again, faster", 1, 0, 0, 2, 30000, 2, 20000, "RM....", 0, 0, IMAGE_MEDAL,
         "Congratulations, you have a new best time!", "temple"},
        {"at the best again, same whole seconds", 1, 0, 0, 2, 30500, 2, 30200, "RM....", 0, 0, IMAGE_MEDAL,
         "Your time: 30 seconds.", "temple"},
        {"at the best again, under a second", 1, 0, 0, 2, 800, 2, 900, "RM....", 0, 0, IMAGE_MEDAL,
         "YOU TOOK LESS THAN A SECOND!", "temple"},
        {"the temple's last, at the best", 1, 8, 8, 0, 0, 2, 9000, "R..5.O", 1, 3, IMAGE_MEDAL,
         "This is the WORLD RECORD!", "completion 1,3,1"},
        {"the temple's last, not the best", 1, 8, 8, 0, 0, 5, 9000, "...5.O", 1, 0, IMAGE_MEDAL_SILVER,
         "Within 5 moves of the WORLD RECORD!", "completion 1,0,1"},
        {"mastering a completed temple", 1, 8, 8, 5, 9000, 2, 9000, "R.B...", 0, 3, IMAGE_MEDAL,
         "This is the WORLD RECORD!", "story FloraFlora.txt"},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mWhat);
        User* aUser = mBed.NewPlayer();
        mBed.SolveTutorial();
        mBed.Solve(aCase.mLevel, 0, aCase.mOthers);
        if (aCase.mOthers > 0 && aCase.mPuzzle < aCase.mOthers)
            FAIL() << "the puzzle solved is among the others";
        Uuid aUuid = mBed.TemplePuzzleUuid(aCase.mLevel, aCase.mPuzzle);
        if (aCase.mBefore > 0)
            aUser->AddRecordToLevel(aCase.mLevel, aUuid, aCase.mBefore, aCase.mBeforeTime);
        mBed.EnterLevel(aCase.mLevel, aCase.mPuzzle);
        ResultsScreen* aScreen = Solve(aUuid, aCase.mMoves, aCase.mTime);
        std::string aFlags = std::string(aScreen->mIsWorldRecord ? "R" : ".") + (aScreen->mWasMaxed ? "M" : ".") +
                             (aScreen->mBetterMoves ? "B" : ".") + (aScreen->mWithin5 ? "5" : ".") +
                             (aScreen->mWithin10 ? "A" : ".") + (aScreen->mOpenedSomething ? "O" : ".");
        EXPECT_EQ(aFlags, aCase.mFlags);
        EXPECT_EQ(aScreen->mCompletionKind, aCase.mCompletion);
        EXPECT_EQ(aScreen->mMaxedKind, aCase.mMaxed);
        EXPECT_EQ(aScreen->GetMedalImage(), aCase.mMedal);
        std::vector<ResultsLine> aMessages = aScreen->GetMessages();
        EXPECT_EQ(aMessages.empty() ? std::string() : aMessages[0].mText, aCase.mFirstMessage);
        EXPECT_EQ(aScreen->mPrevBestMoves, aCase.mBefore);
        // The record is stored whatever the result, and the best of both is kept.
        ASSERT_NE(aUser->GetRecord(aUuid), nullptr);
        EXPECT_EQ(aUser->GetRecord(aUuid)->mBestMoves,
                  aCase.mBefore > 0 ? std::min(aCase.mBefore, aCase.mMoves) : aCase.mMoves);
        EXPECT_EQ(Continue(), aCase.mNext);
    }
}

TEST_F(ResultsTest, MessagesStandInTheirColumns)
{
    User* aUser = mBed.Player();
    mBed.SolveTutorial();
    Uuid aUuid = mBed.TemplePuzzleUuid(1, 0);
    aUser->AddRecordToLevel(1, aUuid, 2, 30000);
    mBed.EnterLevel(1);
    ResultsScreen* aScreen = Solve(aUuid, 2, 20000);
    EXPECT_EQ(aScreen->GetMessages(), (std::vector<ResultsLine>{
                                          {"Congratulations, you have a new best time!", RESULTS_CENTRE, 324},
                                          {"New best time!", RESULTS_LEFT, 348},
                                          {FormatTime(20000, 3), RESULTS_LEFT, 378},
                                      }));
    Continue();
    aScreen = Solve(aUuid, 2, 25000);
    EXPECT_EQ(aScreen->GetMessages(), (std::vector<ResultsLine>{
                                          {"Your time: " + FormatTime(25000, 4) + ".", RESULTS_CENTRE, 326},
                                          {"Your best time:", RESULTS_LEFT, 348},
                                          {FormatTime(20000, 3), RESULTS_LEFT, 378},
                                      }));
    Continue();
    aScreen = Solve(mBed.TemplePuzzleUuid(1, 1), 2, 25000);
    std::vector<ResultsLine> aLines = aScreen->GetMessages();
    ASSERT_EQ(aLines.size(), 4u);
    EXPECT_EQ(aLines[1], (ResultsLine{"Now try to", RESULTS_RIGHT, 278}));
    EXPECT_EQ(aLines[3], (ResultsLine{"on this puzzle!", RESULTS_RIGHT, 318}));
}

TEST_F(ResultsTest, TheTutorialsLastPuzzleSetsTheFlagBeforeSaving)
{
    User* aUser = mBed.Player();
    mBed.SolveTutorial(8);
    aUser->mTutorialDone = false;
    mBed.EnterLevel(0, 8);
    ResultsScreen* aScreen = Solve(Uuid::String2Uuid(gTutorialUuidTexts[8]), 2, 9000);
    EXPECT_TRUE(aScreen->mIsTutorial);
    EXPECT_TRUE(aScreen->mOpenedSomething);
    EXPECT_EQ(aScreen->mCompletionKind, COMPLETION_TUTORIAL);
    EXPECT_EQ(aScreen->GetMedalImage(), 0);
    EXPECT_TRUE(aUser->mTutorialDone);
    // The profile on disk already says so: the flag and the records were written together.
    Quib::Buffer aBuffer;
    ASSERT_TRUE(Mozar::ReadDataFile(UserManager::ProfilePath(aUser->mId), &aBuffer));
    RecordContext aContext;
    User aSaved(aBuffer, &aContext);
    EXPECT_TRUE(aSaved.mTutorialDone);
    ASSERT_NE(aSaved.GetLevelRecords(0), nullptr);
    EXPECT_EQ(aSaved.GetLevelRecords(0)->mRecords.size(), 9u);
    EXPECT_EQ(Continue(), "completion 5,0,1");
}

// A puzzle without a score record counts its best as 0: the first solve becomes the record without
// being called the world record, and within 5 (or 10) moves of 0 wins the silver (or bronze) medal.
TEST_F(ResultsTest, FirstSolveOfAPuzzleWithoutAScoreRecord)
{
    struct Case {
        int mMoves;
        const char* mFlags; // world record, within 5, within 10
        int mMedal;
        const char* mFirstMessage;
    };
    const Case kCases[] = {
        {5, ".5.", IMAGE_MEDAL_SILVER, "Within 5 moves of the WORLD RECORD!"},
        {8, "..A", IMAGE_MEDAL_BRONZE, "Within 10 moves of the WORLD RECORD!"},
        {11, "...", 0, ""},
    };
    mBed.SolveTutorial();
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mMoves);
        Uuid aUuid = mBed.TemplePuzzleUuid(1, 3);
        mGame.mMaxedScores->mScores.erase(aUuid);
        mBed.EnterLevel(1, 3);
        ResultsScreen* aScreen = Solve(aUuid, aCase.mMoves, 9000);
        // The solve is the record now.
        EXPECT_EQ(mGame.mMaxedScores->GetMoves(aUuid), aCase.mMoves);
        std::string aFlags = std::string(aScreen->mIsWorldRecord ? "R" : ".") + (aScreen->mWithin5 ? "5" : ".") +
                             (aScreen->mWithin10 ? "A" : ".");
        EXPECT_EQ(aFlags, aCase.mFlags);
        EXPECT_EQ(aScreen->GetMedalImage(), aCase.mMedal);
        std::vector<ResultsLine> aMessages = aScreen->GetMessages();
        EXPECT_EQ(aMessages.empty() ? std::string() : aMessages[0].mText, aCase.mFirstMessage);
        Continue();
        mBed.NewPlayer();
        mBed.SolveTutorial();
    }
}

// A result whose moves do not solve its puzzle in its count is said, with why, and the screen
// claims nothing of it: no record, no medal, no shorter solution, no temple opened, no completion.
TEST_F(ResultsTest, ARefusedResultIsSaidAndClaimsNothing)
{
    struct Case {
        const char* mWhat;
        int mBefore;       // the player's moves on the puzzle before (0: never solved)
        int mOthers;       // the temple's other puzzles solved before
        const char* mSaid; // what the message says is wrong
        const char* mFirstMessage;
    };
    const Case kCases[] = {
        {"a first solve that would open a temple", 0, 8, "its moves do not solve the puzzle", ""},
        {"a shorter solution than the player's", 6, 0, "its moves do not solve the puzzle",
         "Your shortest solution so far is 6 moves"},
        {"moves that cannot be played", 0, 0, "its moves do not replay: move 1 is not possible", ""},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mWhat);
        User* aUser = mBed.NewPlayer();
        mBed.SolveTutorial();
        mBed.Solve(1, 0, aCase.mOthers);
        Uuid aUuid = mBed.TemplePuzzleUuid(1, 8);
        if (aCase.mBefore > 0)
            aUser->AddRecordToLevel(1, aUuid, aCase.mBefore, 9000);
        mBed.EnterLevel(1, 8);
        const std::string aScoresBefore = TestSupport::ReadFileText("levels/maxedscores.txt");
        const int32_t aBestBefore = mGame.mMaxedScores->GetMoves(aUuid);
        PuzzleResult aResult;
        aResult.mMoves = 2;
        aResult.mTimeMs = 9000;
        // Two targets, and moves that fill only one of them (or none: a shot into a fixed tile).
        std::vector<std::string> aRows(16, std::string(16, '0'));
        aRows[0] = "?X?X000000000000";
        aResult.mSolution = std::string(aCase.mSaid).find("replay") != std::string::npos ? "AR00-1AR00-1" : "AL00-1";
        if (std::string(aCase.mSaid).find("replay") != std::string::npos)
            aRows[0] = "X?0?X00000000000";
        aResult.mLevelText = "#data#\n";
        for (const std::string& aRow : aRows)
            aResult.mLevelText += aRow + "\n";
        aResult.mMoves = int32_t(aResult.mSolution.size() / 6);
        mGame.ShowResultsScreen(nullptr, 246, 78, aResult, &aUuid, "Title");
        ResultsScreen* aScreen = mGame.mResultsScreen;
        ASSERT_NE(aScreen, nullptr);
        EXPECT_EQ(aScreen->mRefusal, aCase.mSaid);
        ASSERT_NE(mGame.GetDialog(DIALOG_MESSAGE), nullptr);
        EXPECT_EQ(mGame.GetDialog(DIALOG_MESSAGE)->mDialogHeader, "Not recorded!");
        std::string aFlags = std::string(aScreen->mIsWorldRecord ? "R" : ".") + (aScreen->mWasMaxed ? "M" : ".") +
                             (aScreen->mBetterMoves ? "B" : ".") + (aScreen->mWithin5 ? "5" : ".") +
                             (aScreen->mWithin10 ? "A" : ".") + (aScreen->mOpenedSomething ? "O" : ".");
        EXPECT_EQ(aFlags, "......");
        EXPECT_EQ(aScreen->mCompletionKind, 0);
        EXPECT_EQ(aScreen->mMaxedKind, 0);
        EXPECT_EQ(aScreen->GetMedalImage(), 0);
        std::vector<ResultsLine> aMessages = aScreen->GetMessages();
        EXPECT_EQ(aMessages.empty() ? std::string() : aMessages[0].mText, aCase.mFirstMessage);
        // Nothing was recorded.
        EXPECT_EQ(mGame.mMaxedScores->GetMoves(aUuid), aBestBefore);
        EXPECT_EQ(TestSupport::ReadFileText("levels/maxedscores.txt"), aScoresBefore);
        PuzzleRecord* aRecord = aUser->GetRecord(aUuid);
        if (aCase.mBefore > 0) {
            ASSERT_NE(aRecord, nullptr);
            EXPECT_EQ(aRecord->mBestMoves, aCase.mBefore);
        } else {
            EXPECT_EQ(aRecord, nullptr);
        }
        mGame.KillDialog(DIALOG_MESSAGE);
        EXPECT_EQ(Continue(), "temple");
    }
}

TEST_F(ResultsTest, TheGameCompletedAndMastered)
{
    struct Case {
        int mLastMoves;
        const char* mNext;
    };
    for (const Case& aCase : {Case{2, "completion 2,4,0"}, Case{3, "completion 2,0,0"}}) {
        mBed.NewPlayer();
        mBed.SolveTutorial();
        mBed.SolveTemplePuzzles(171);
        Uuid aUuid = mBed.TemplePuzzleUuid(9, 11);
        ASSERT_EQ(mBed.Player()->GetRecord(aUuid), nullptr);
        mBed.EnterLevel(9, 11);
        ResultsScreen* aScreen = Solve(aUuid, aCase.mLastMoves, 9000);
        EXPECT_EQ(Continue(), aCase.mNext);
        (void)aScreen;
    }
}

TEST_F(ResultsTest, AFailedSaveIsReportedAndTheOldFilesKept)
{
    mBed.SolveTutorial();
    mBed.EnterLevel(1);
    const std::string aScoresBefore = TestSupport::ReadFileText("levels/maxedscores.txt");
    Mozar::DataFileHooks aHooks;
    aHooks.mWrite = [](const std::string& thePath, const Quib::Buffer&, std::string* theError) {
        if (theError != nullptr)
            *theError = "no room to write " + thePath;
        return false;
    };
    Mozar::SetDataFileHooks(aHooks);
    // A first solve at the best count would change the score file's record of nothing, so solve a puzzle
    // whose record is then new.
    Uuid aUuid = mBed.TemplePuzzleUuid(1, 2);
    mGame.mMaxedScores->mScores.erase(aUuid);
    ResultsScreen* aScreen = Solve(aUuid, 4, 9000);
    EXPECT_NE(aScreen->mSaveError.find("no room to write"), std::string::npos) << aScreen->mSaveError;
    ASSERT_NE(mGame.GetDialog(DIALOG_MESSAGE), nullptr);
    EXPECT_EQ(mGame.GetDialog(DIALOG_MESSAGE)->mDialogHeader, "Not saved!");
    EXPECT_EQ(TestSupport::ReadFileText("levels/maxedscores.txt"), aScoresBefore);
    Mozar::ResetDataFileHooks();
}

// Through the game's own file layer: the message says why the file could not be written.
TEST_F(ResultsTest, AFailedSaveSaysWhy)
{
    mBed.SolveTutorial();
    mBed.EnterLevel(1);
    // A folder stands where the score file was read from.
    std::filesystem::remove("levels/maxedscores.txt");
    std::filesystem::create_directory("levels/maxedscores.txt");
    Uuid aUuid = mBed.TemplePuzzleUuid(1, 2);
    mGame.mMaxedScores->mScores.erase(aUuid);
    ResultsScreen* aScreen = Solve(aUuid, 4, 9000);
    EXPECT_NE(aScreen->mSaveError.find("levels/maxedscores.txt': "), std::string::npos) << aScreen->mSaveError;
    EXPECT_TRUE(std::filesystem::is_directory("levels/maxedscores.txt"));
}

TEST_F(ResultsTest, PictureGlidesIntoPlaceThenTheMedalFadesIn)
{
    mBed.SolveTutorial();
    mBed.EnterLevel(1);
    ResultsScreen* aScreen = Solve(mBed.TemplePuzzleUuid(1, 0), 2, 9000, "");
    for (int u = 1; u < 80; ++u) {
        mBed.Step();
        EXPECT_LT(aScreen->mSlide, 1.0f) << u;
        EXPECT_EQ(aScreen->mMedalAlpha, 0.0f);
    }
    mBed.Step();
    EXPECT_EQ(aScreen->mSlide, 1.0f);
    EXPECT_EQ(aScreen->mPictureSize, ResultsScreen::kPictureEndSize);
    EXPECT_EQ(aScreen->mPictureX, 261.0f);
    EXPECT_EQ(aScreen->mPictureY, 105.0f);
    EXPECT_EQ(aScreen->mSlideEndCount, 80);
    // The medal starts in the update that ends the glide.
    EXPECT_NEAR(aScreen->mMedalAlpha, 0.03f, 1e-6);
    mBed.Step(32);
    EXPECT_NEAR(aScreen->mMedalAlpha, 0.99f, 1e-4);
    mBed.Step();
    EXPECT_EQ(aScreen->mMedalAlpha, 1.0f);
    // Without the focus it all waits.
    mGame.mHasFocus = false;
    int aCount = aScreen->mUpdateCount;
    mBed.Step(10);
    EXPECT_EQ(aScreen->mUpdateCount, aCount);
    mGame.mHasFocus = true;
}

TEST_F(ResultsTest, TextsOfTheScreen)
{
    REQUIRE_GAMEDATA(mBed.RecordTexts(), "the game's fonts");
    mBed.SolveTutorial();
    mBed.Solve(1, 0, 8);
    mBed.EnterLevel(1, 8);
    ResultsScreen* aScreen = Solve(mBed.TemplePuzzleUuid(1, 8), 2, 9000, "");
    mBed.Step(100);
    mBed.Draw(aScreen);
    for (const char* aText : {"<NO TITLE YET>", "Well Done!", "2", "Moves", "You have opened", "a new temple!",
                              "This is the WORLD RECORD!"})
        EXPECT_NE(mBed.FindText(aText), nullptr) << aText << " in " << mBed.AllTexts();
    // "You have opened" centred on the left panel.
    const JourneyTest::DrawnText* anOpened = mBed.FindText("You have opened");
    EXPECT_NEAR(anOpened->mX + mGame.GetFont(FONT_GARAMOND12)->StringWidth("You have opened") / 2.0, 105, 1.0);
    EXPECT_EQ(anOpened->mY, 352);
}

// In the game's own art: "Well Done!" stands between the panel's top and the picture's frame, and
// every figure's drawn pixels stay inside the window and clear of "Well Done!", the picture's
// frame and CONTINUE; the figures at the edges are drawn small in the top of their cells.
TEST_F(ResultsTest, FiguresLeaveTheTitleThePictureAndContinueClear)
{
    REQUIRE_GAMEDATA(mBed.LoadArt() && mBed.RecordTexts(), "the game's art or fonts");
    mBed.SolveTutorial();
    mBed.Solve(1, 0, 8);
    mBed.EnterLevel(1, 8);
    ResultsScreen* aScreen = Solve(mBed.TemplePuzzleUuid(1, 8), 2, 9000, ""); // opens a temple: every figure
    mBed.Step(100);
    mBed.Draw(aScreen);
    const JourneyTest::DrawnText* aTitle = mBed.FindText("Well Done!");
    ASSERT_NE(aTitle, nullptr) << mBed.AllTexts();
    Quib::ImageFont* aFont = mGame.GetFont(aTitle->mFont);
    const Quib::Rect aTitleRect(aTitle->mX, aTitle->mY - aFont->GetAscent(), aFont->StringWidth(aTitle->mText),
                                aFont->GetAscent());
    const int aFrameRim = 6; // the narrow frame around the picture
    const Quib::Rect aFrame(ResultsScreen::kPictureEndX - aFrameRim, ResultsScreen::kPictureEndY - aFrameRim,
                            ResultsScreen::kPictureEndSize + 2 * aFrameRim,
                            ResultsScreen::kPictureEndSize + 2 * aFrameRim);
    EXPECT_LE(aTitleRect.mY + aTitleRect.mHeight, aFrame.mY);
    EXPECT_GE(aTitleRect.mY, 52); // the panel's inside
    Quib::Widget* aContinue = aScreen->mContinueButton;
    const Quib::Rect aButton(aContinue->mX, aContinue->mY, aContinue->mWidth, aContinue->mHeight);
    const Quib::Rect aWindow(0, 0, 640, 480);
    EXPECT_EQ(aButton.Intersection(aWindow), aButton) << "CONTINUE lies inside the window";
    ASSERT_EQ(aScreen->mSprites.size(), 9u);
    for (const LoopingSprite* aSprite : aScreen->mSprites) {
        auto* anImage = dynamic_cast<Quib::MemoryImage*>(aSprite->mImage);
        ASSERT_NE(anImage, nullptr);
        const int aCellWidth = anImage->mWidth / aSprite->mCells;
        const uint32_t* aBits = anImage->GetBits();
        // The pixels any of its cells draws, where the sprite puts them.
        int aLeft = INT32_MAX, aTop = INT32_MAX, aRight = -1, aBottom = -1;
        for (int y = 0; y < anImage->mHeight; ++y)
            for (int x = 0; x < anImage->mWidth; ++x)
                if ((aBits[size_t(y) * size_t(anImage->mWidth) + size_t(x)] >> 24) > 16) {
                    aLeft = std::min(aLeft, x % aCellWidth);
                    aRight = std::max(aRight, x % aCellWidth);
                    aTop = std::min(aTop, y);
                    aBottom = std::max(aBottom, y);
                }
        ASSERT_GE(aRight, 0);
        const Quib::Rect aDrawn(aSprite->mX + aLeft, aSprite->mY + aTop, aRight - aLeft + 1, aBottom - aTop + 1);
        EXPECT_EQ(aDrawn.Intersection(aWindow), aDrawn) << "the figure at " << aSprite->mX << "," << aSprite->mY;
        for (const Quib::Rect& aClear : {aTitleRect, aFrame, aButton})
            EXPECT_TRUE(aDrawn.Intersection(aClear).mWidth <= 0 || aDrawn.Intersection(aClear).mHeight <= 0)
                << "the figure at " << aSprite->mX << "," << aSprite->mY << " covers " << aClear.mX << "," << aClear.mY
                << " " << aClear.mWidth << "x" << aClear.mHeight;
    }
}
