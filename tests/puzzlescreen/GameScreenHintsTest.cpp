// The puzzle screen's hints in play: the quiet start, click feedback, the empty-bench bubble, the
// hints switch, the sticky-spots message, the HINT and UNDO glows, and every tutorial lesson played
// through the screen's own input with the advice checked before each click.
#include <gtest/gtest.h>

#include "framework/widgets/Dialog.h"
#include "game/GameDialog.h"
#include "game/GameWidgets.h"
#include "game/HintBubble.h"
#include "game/Hints.h"
#include "game/ResourceTables.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"
#include "tests/support/TestSupport.h"

using PuzzleTest::PuzzleBed;

namespace {

// The bubble the screen tracks, or null.
const HintBubble* Shown(GameScreen* theScreen)
{
    // Looks for the bubble by id, as bubbles that were dismissed may still be in the list. The
    // pointer leads into that list, so it is fetched again after each update or click and not
    // kept.
    for (const HintBubble& aBubble : theScreen->mHintBubbles->mBubbles)
        if (aBubble.mId == theScreen->mHintId)
            return &aBubble;
    return nullptr;
}

// Tells a hint by its text, since a bubble's id is given out per showing and says nothing about
// which hint it is.
bool ShowsHint(GameScreen* theScreen, int theHint)
{
    const HintBubble* aBubble = Shown(theScreen);
    return aBubble != nullptr && aBubble->mText == gHintTexts[theHint];
}

TEST(GameScreenHintsTest, NoBubbleInTheFirstTwoHundredUpdates)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 0);
    aBed.Step(10);
    aBed.ClickCell(8, 3); // a fixed tile
    // Ten updates in, the click still gets its sound but no bubble. The same click at 210 updates
    // gets both, so the quiet start holds back only the explanation.
    EXPECT_EQ(aScreen->mHintId, -1);
    EXPECT_TRUE(aScreen->mHintBubbles->mBubbles.IsEmpty());
    EXPECT_EQ(aGame.CountSamples(SOUND_ILLEGAL_FIXED), 1);
    aBed.Step(200);
    aBed.ClickCell(8, 3);
    ASSERT_TRUE(ShowsHint(aScreen, HINT_FIXED_TILE));
    EXPECT_TRUE(Shown(aScreen)->mTransient);
    EXPECT_EQ(Shown(aScreen)->mX, PuzzleBed::CellPoint(8, 3).mX);
    EXPECT_EQ(Shown(aScreen)->mY, PuzzleBed::CellPoint(8, 3).mY);
    EXPECT_EQ(aScreen->mLessonWait, 250);
}

TEST(GameScreenHintsTest, ClickFeedbackByCell)
{
    PuzzleBed aBed;
    aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 2); // sticky (5, 5) behind fixed (5, 4); (9, 5) behind (9, 4)
    aBed.Step();
    // Closes the message by sending the button id its dialog would send. Left open, it would stand
    // in the way of the clicks below.
    aBed.mGame->OnButtonRelease(DIALOG_MESSAGE + 2000); // the sticky-spots message
    aBed.Step(210);
    // Shoots a tile onto the sticky target, so that the second case finds a tile lying there.
    aBed.ClickCell(5, 5);
    aBed.Settle();
    struct Case {
        const char* what;
        int row, col, hint;
    };
    const Case kCases[] = {
        {"a fixed tile", 9, 4, HINT_FIXED_TILE},
        {"a tile on a sticky target", 5, 5, HINT_STICKY_TILE},
        {"nothing would stop a tile", 0, 9, HINT_NOTHING_STOPS},
    };
    for (const Case& c : kCases) {
        aBed.ClickCell(c.row, c.col);
        EXPECT_TRUE(ShowsHint(aScreen, c.hint)) << c.what;
        // Moving well away takes the explanation away again.
        aBed.mGame->mWidgetManager->MouseMove(600, 450);
        aBed.Step(5);
        // Five updates are enough to start the bubble's leaving but perhaps not to finish it, so
        // one still in the list passes if it is marked dismissed.
        EXPECT_TRUE(aScreen->mHintBubbles->mBubbles.IsEmpty() || aScreen->mHintBubbles->mBubbles[0].mDismissed)
            << c.what;
        // Lets the old bubble go completely, so that the next case cannot be answered by it.
        aBed.Step(300);
    }
}

TEST(GameScreenHintsTest, TheSameFeedbackShowsAgainAfterItsBubbleWent)
{
    PuzzleBed aBed;
    aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 0);
    aBed.Step(210);
    aBed.ClickCell(8, 3);
    ASSERT_TRUE(ShowsHint(aScreen, HINT_FIXED_TILE));
    int32_t aFirst = aScreen->mHintId;
    aBed.mGame->mWidgetManager->MouseMove(600, 450);
    aBed.Step(5);
    aBed.ClickCell(8, 3);
    ASSERT_TRUE(ShowsHint(aScreen, HINT_FIXED_TILE));
    // The text is the same but the id must be new: the first bubble was dismissed, and a second
    // one was made instead of the feedback being held back as already shown.
    EXPECT_NE(aScreen->mHintId, aFirst);
}

TEST(GameScreenHintsTest, TheEmptyBenchBubbleShowsOnceWhileItIsUp)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 1); // no spare tile; (8, 11) reachable from the right
    aBed.Step(210);
    aBed.ClickCell(8, 11);
    ASSERT_TRUE(ShowsHint(aScreen, HINT_NO_TILES_LEFT));
    // This bubble stands at a fixed place on the screen with tail 1, not at the clicked cell as
    // the fixed-tile bubble does.
    EXPECT_EQ(Shown(aScreen)->mX, 406);
    EXPECT_EQ(Shown(aScreen)->mY, 469);
    EXPECT_EQ(Shown(aScreen)->mTail, 1);
    int32_t anId = aScreen->mHintId;
    aBed.Step(2);
    aBed.ClickCell(8, 11);
    // The second click leaves the bubble that is up alone: same id, still one in the list. The
    // sound is played again all the same, hence two samples.
    EXPECT_EQ(aScreen->mHintId, anId);
    EXPECT_EQ(aScreen->mHintBubbles->mBubbles.Count(), 1);
    EXPECT_EQ(aGame.CountSamples(SOUND_ILLEGAL_NONE_LEFT), 2);
}

// A message already open (here: a saved puzzle dropped) is not replaced by the sticky-spots
// message, which comes once it is closed: the player reads both.
TEST(GameScreenHintsTest, TheStickyMessageWaitsForAMessageAlreadyOpen)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    aBed.Player()->SetShowHelp(false);
    // The first field is no uuid, so continuing the puzzle fails and the dropped-puzzle message
    // opens before the sticky one is due.
    TestSupport::WriteFileText("users/his1", "not-a-uuid#AL03-1#0303#03AL03-1#100#\r\n");
    aBed.Play("Flora", 2, true);
    aBed.Step(3);
    ASSERT_NE(aGame.GetDialog(DIALOG_MESSAGE), nullptr);
    EXPECT_EQ(aGame.GetDialog(DIALOG_MESSAGE)->mDialogHeader, "Saved Puzzle Dropped");
    // The seen flag must stay clear while the sticky message waits. Set too early, it would keep
    // the message from ever being shown to this player.
    EXPECT_FALSE(aBed.Player()->mHintsSeen[4]);
    aGame.OnButtonRelease(DIALOG_MESSAGE + 2000);
    aBed.Step();
    ASSERT_NE(aGame.GetDialog(DIALOG_MESSAGE), nullptr);
    EXPECT_EQ(aGame.GetDialog(DIALOG_MESSAGE)->mDialogHeader, "Sticky Spots");
    EXPECT_TRUE(aBed.Player()->mHintsSeen[4]);
}

TEST(GameScreenHintsTest, WithHintsOffOnlyTheStickyMessageAndTheUndoGlowRemain)
{
    // Runs the same play with hints on and off. Expectations written with !aHintsOff are what the
    // switch controls; the others must hold both ways.
    for (bool aHintsOff : {false, true}) {
        PuzzleBed aBed;
        auto& aGame = aBed.Start();
        aGame.SetHintsDisabled(aHintsOff);
        aBed.Player()->SetShowHelp(false); // switching hints on asks for the help screen again
        GameScreen* aScreen = aBed.Play("Flora", 2);
        aBed.Step();
        ASSERT_NE(aGame.GetDialog(DIALOG_MESSAGE), nullptr) << "sticky message, hints off " << aHintsOff;
        EXPECT_TRUE(aBed.Player()->mHintsSeen[4]);
        aGame.OnButtonRelease(DIALOG_MESSAGE + 2000);
        aBed.Step(210);
        // A fixed tile, clicked after the quiet start is over, so a missing bubble can only be due
        // to the switch.
        aBed.ClickCell(9, 4);
        EXPECT_EQ(aScreen->mHintId != -1, !aHintsOff) << "click feedback, hints off " << aHintsOff;
        // Shoot (9, 5), then rest the pointer on it: UNDO glows either way.
        aBed.ClickCell(9, 5);
        aBed.Settle();
        Quib::Point aPoint = PuzzleBed::CellPoint(9, 5);
        // UNDO glows for a pointer resting on the tile just shot, so the pointer is placed there
        // outright and then given one update.
        aGame.mWidgetManager->MouseMove(aPoint.mX, aPoint.mY);
        aBed.Step();
        EXPECT_TRUE(aScreen->mUndoButton->mGlowOn) << "hints off " << aHintsOff;
        // The idle glow of HINT after 4500 updates without progress only with hints on.
        aBed.Step(4600);
        EXPECT_EQ(aScreen->mHintButton->mGlowOn, !aHintsOff) << "hints off " << aHintsOff;
        // True with hints off as well: the idle wait runs out and is marked done, only the glow is
        // left out.
        EXPECT_TRUE(aScreen->mIdleGlowDone);
    }
}

TEST(GameScreenHintsTest, TheStickyMessageComesOncePerPlayer)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start(true);
    aBed.Play("Flora", 2);
    aBed.Step();
    auto* aDialog = aGame.GetDialog(DIALOG_MESSAGE);
    ASSERT_NE(aDialog, nullptr);
    // The bed was started with an expert player, who gets the expert wording of the message.
    EXPECT_EQ(aDialog->mDialogLines, gHintTexts[HINT_STICKY_SPOTS_EXPERT]);
    aGame.OnButtonRelease(DIALOG_MESSAGE + 2000);
    // The screen is thrown away and the same puzzle started again, so nothing but the player's own
    // seen flag can hold the message back.
    aGame.RemoveScreen(aGame.mGameScreen);
    aBed.Step();
    aBed.Play("Flora", 2);
    aBed.Step(5);
    EXPECT_EQ(aGame.GetDialog(DIALOG_MESSAGE), nullptr);
}

TEST(GameScreenHintsTest, FirstLessonPointsAtTheBrightSpotAfterAWhile)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    GameScreen* aScreen = aBed.Play("Tutorial", 0);
    aBed.Step(5);
    auto* aMessage = aGame.GetDialog(DIALOG_MESSAGE);
    ASSERT_NE(aMessage, nullptr);
    EXPECT_EQ(aMessage->mDialogLines, gHintTexts[HINT_LESSON_INTRO_FIRST]);
    // The two bright spots blink until the message is closed.
    EXPECT_TRUE(aScreen->mGrid->mCells[9][8].mBlinkLoops);
    EXPECT_TRUE(aScreen->mGrid->mCells[9][9].mBlinkLoops);
    // Longer than the roughly 300 updates the advice takes once the message is closed, so the
    // silence is due to the open message and not to the wait.
    aBed.Step(400);
    EXPECT_EQ(aScreen->mHintId, -1) << "no advice while the message is open";
    aGame.OnButtonRelease(DIALOG_MESSAGE + 2000);
    EXPECT_FALSE(aScreen->mGrid->mCells[9][8].mBlinkLoops);
    int aUpdates = 0;
    // Counts the updates from the closing of the message to the first bubble. The limit of 1000
    // ends the loop if none comes, and the check below then fails.
    while (aScreen->mHintId == -1 && aUpdates < 1000) {
        aBed.Step();
        aUpdates++;
    }
    ASSERT_TRUE(ShowsHint(aScreen, HINT_CLICK_BRIGHT_SPOT));
    EXPECT_EQ(Shown(aScreen)->mX, PuzzleBed::CellPoint(9, 8).mX);
    EXPECT_EQ(Shown(aScreen)->mTail, 0);
    // The range shows that the wait starts when the message closes. Had the 400 updates before it
    // counted, the bubble would have come at once.
    EXPECT_GE(aUpdates, 290);
    EXPECT_LE(aUpdates, 305);
    EXPECT_TRUE(aScreen->mGrid->mHighlightActive);
}

TEST(GameScreenHintsTest, TheLastTutorialPuzzleSaysTryItYourself)
{
    for (bool anExpert : {false, true}) {
        PuzzleBed aBed;
        auto& aGame = aBed.Start(anExpert);
        aBed.Play("Tutorial", 8);
        aBed.Step(5);
        auto* aMessage = aGame.GetDialog(DIALOG_MESSAGE);
        ASSERT_NE(aMessage, nullptr);
        // Index 8 comes after the eight lessons played step by step below. It gets an opening
        // message but tells the player to solve it alone, worded by player type.
        EXPECT_EQ(aMessage->mDialogLines, gHintTexts[anExpert ? HINT_TRY_YOURSELF_EXPERT : HINT_TRY_YOURSELF]);
    }
}

// Each lesson played through the screen: before each click the advice the lesson's table gives
// must be the bubble on screen, pointing at the right cell; the click then goes through the
// screen's own mouse handling.
TEST(GameScreenHintsTest, EveryLessonPlayedThroughTheScreen)
{
    const auto& aScripts = TutorialTest::Scripts();
    for (int aLesson = 0; aLesson < 8; aLesson++) {
        // A new bed for each lesson, so that hints seen or results earned in one cannot change the
        // advice in the next.
        PuzzleBed aBed;
        auto& aGame = aBed.Start();
        GameScreen* aScreen = aBed.Play("Tutorial", aLesson);
        aBed.Step(5);
        ASSERT_NE(aGame.GetDialog(DIALOG_MESSAGE), nullptr) << "lesson " << aLesson + 1;
        aGame.OnButtonRelease(DIALOG_MESSAGE + 2000);
        const auto& aSteps = aScripts[aLesson].mSteps;
        for (size_t i = 0; i < aSteps.size(); i++) {
            const TutorialTest::Step& aStep = aSteps[i];
            std::string aWhere = "lesson " + std::to_string(aLesson + 1) + " step " + std::to_string(i + 1);
            Quib::Point aCell = PuzzleBed::CellPoint(aStep.mHintRow, aStep.mHintCol);
            int aUpdates = 0;
            // Waits for both the text and the place: two steps running may give the same hint at
            // different cells, and the bubble of the step before may still be up. ShowsHint is
            // asked first because Shown returns null when there is no bubble.
            while (!(ShowsHint(aScreen, aStep.mHint) && Shown(aScreen)->mX == aCell.mX &&
                     Shown(aScreen)->mY == aCell.mY) &&
                   aUpdates < 800) {
                aBed.Step();
                aUpdates++;
            }
            ASSERT_LT(aUpdates, 800) << aWhere << ": no bubble with hint " << aStep.mHint;
            EXPECT_EQ(Shown(aScreen)->mTail, aStep.mTail) << aWhere;
            // The cell to click is given apart from the cell the bubble points at, as the two need
            // not be the same.
            aBed.ClickCell(aStep.mRow, aStep.mCol);
            // Each step must add exactly one move. Stopping here keeps one lost click from showing
            // up as a row of missing bubbles in the steps after it.
            ASSERT_EQ(aScreen->mGrid->GetMoveCount(), static_cast<int>(i + 1)) << aWhere << ": the click did nothing";
            // The tile has to land before the next step, whose advice depends on the board it
            // leaves.
            aBed.Settle();
        }
        EXPECT_TRUE(aScreen->mGrid->IsSolved()) << "lesson " << aLesson + 1;
    }
}

} // namespace
