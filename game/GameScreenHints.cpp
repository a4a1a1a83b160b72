// The puzzle screen's hints: counted bubbles that wait until the player hesitates, click feedback,
// the tutorial's lessons, the sticky-spots message and the glows of HINT and UNDO.
#include <algorithm>

#include "game/GameApp.h"
#include "game/GameDialog.h"
#include "game/GameScreen.h"
#include "game/GameWidgets.h"
#include "game/HintBubble.h"
#include "game/TileMaster.h"
#include "game/Tutorial.h"
#include "puzzle/OldGrid.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

namespace {

// No bubble shows during a screen's first updates.
const int32_t kQuietUpdates = 200;
// Where the bubble about an empty workbench points.
const int32_t kNoTilesX = 406;
const int32_t kNoTilesY = 469;
// The user hint flag that records the sticky-spots message.
const int32_t kStickyFlag = 4;

User* CurrentUser(GameApp* theApp)
{
    return theApp->mUserManager != nullptr ? theApp->mUserManager->GetCurrentUser() : nullptr;
}

} // namespace

void GameScreen::ResetHintDelays()
{
    std::copy(gHintDelays, gHintDelays + HINT_DELAY_COUNT, mHintDelays);
}

void GameScreen::CancelHint()
{
    if (mHintId == -1)
        return;
    mHintBubbles->DismissBubble(mHintId);
    mHintId = -1;
    if (mGrid != nullptr)
        mGrid->ClearHighlight();
    ResetHintDelays();
}

void GameScreen::ForgetEndedHint()
{
    // A transient bubble ends by itself when the pointer moves away; the same hint asked for
    // again then shows a new bubble.
    if (mHintId != -1 && !mHintBubbles->IsShowing(mHintId))
        mHintId = -1;
}

void GameScreen::ShowHint(int32_t theX, int32_t theY, int32_t theTail, int32_t theHint, bool theTransient,
                          bool theForce)
{
    if (mUpdateCount <= kQuietUpdates || theHint < 0 || theHint >= HINT_TEXT_COUNT)
        return;
    ForgetEndedHint();
    if (mHintId != -1 && mHintX == theX && mHintY == theY && mHintText == gHintTexts[theHint])
        return;
    // A different request takes the bubble shown away, then waits for its own countdown.
    CancelHint();
    if (!theForce)
        return;
    mQuickHints = theHint < HINT_DELAY_COUNT && gHintDelays[theHint] < 1;
    mHintId = mHintBubbles->AddBubble(theX, theY, theTail, gHintTexts[theHint], theTransient);
    mHintX = theX;
    mHintY = theY;
    mHintText = gHintTexts[theHint];
}

void GameScreen::ShowHintAtCell(int32_t theRow, int32_t theCol, int32_t theTail, int32_t theHint, bool theTransient)
{
    if (mUpdateCount <= kQuietUpdates || theHint < 0 || theHint >= HINT_DELAY_COUNT || mGrid == nullptr)
        return;
    int32_t& aCountdown = mHintDelays[theHint];
    aCountdown--;
    bool aDue = aCountdown - (mQuickHints ? 25 : 0) < 1;
    if (aDue)
        aCountdown = gHintDelays[theHint];
    Quib::Point aCentre = mGrid->CellToScreen(theRow, theCol, true);
    ShowHint(aCentre.mX, aCentre.mY, theTail, theHint, theTransient, aDue);
    if (aDue)
        mGrid->SetHighlight(theRow, theCol);
}

int32_t GameScreen::GetHintTail(int32_t theRow, int32_t theCol) const
{
    return HintTailForCell(mTileMaster != nullptr ? mTileMaster->GetSide() : 2, theRow, theCol);
}

void GameScreen::ShowClickFeedback(int32_t theRow, int32_t theCol, int32_t theResult)
{
    int32_t aHint;
    switch (theResult) {
    case 1:
        aHint = HINT_FIXED_TILE;
        break;
    case 2:
        aHint = HINT_NOTHING_STOPS;
        break;
    case 3:
        aHint = mGrid->HasTile(theRow, theCol) ? HINT_BLOCKED_TILE : HINT_UNREACHABLE;
        break;
    case 4:
        aHint = HINT_STICKY_TILE;
        break;
    default:
        return;
    }
    ShowHintAtCell(theRow, theCol, GetHintTail(theRow, theCol), aHint, true);
}

void GameScreen::ShowNoTilesHint()
{
    ForgetEndedHint();
    if (mUpdateCount > kQuietUpdates &&
        !(mHintId != -1 && mHintX == kNoTilesX && mHintY == kNoTilesY && mHintText == gHintTexts[HINT_NO_TILES_LEFT])) {
        CancelHint();
        int32_t& aCountdown = mHintDelays[HINT_NO_TILES_LEFT];
        aCountdown--;
        if (aCountdown - (mQuickHints ? 25 : 0) <= 0) {
            aCountdown = 0;
            mQuickHints = true;
            mHintId = mHintBubbles->AddBubble(kNoTilesX, kNoTilesY, 1, gHintTexts[HINT_NO_TILES_LEFT], true);
            mHintX = kNoTilesX;
            mHintY = kNoTilesY;
            mHintText = gHintTexts[HINT_NO_TILES_LEFT];
        }
    }
    mLessonWait = 250;
}

void GameScreen::RunLesson(const Uuid& theUuid)
{
    if (mApp->AreHintsDisabled() || IsGamePaused())
        return;
    int32_t aLesson = GetTutorialLesson(theUuid);
    switch (aLesson) {
    case 0:
        Lesson1();
        break;
    case 1:
        Lesson2();
        break;
    case 2:
        Lesson3();
        break;
    case 3:
        Lesson4();
        break;
    case 4:
        Lesson5();
        break;
    case 5:
        Lesson6();
        break;
    case 6:
        Lesson7();
        break;
    case 7:
        Lesson8();
        break;
    case 8:
        ShowTryYourselfMessage();
        break;
    // Outside the tutorial a bubble lasts until the next tick after the click's wait.
    default:
        CancelHint();
        break;
    }
}

void GameScreen::Lesson1()
{
    RunScriptedLesson(0);
}
void GameScreen::Lesson2()
{
    RunScriptedLesson(1);
}
void GameScreen::Lesson3()
{
    RunScriptedLesson(2);
}
void GameScreen::Lesson4()
{
    RunScriptedLesson(3);
}
void GameScreen::Lesson5()
{
    RunScriptedLesson(4);
}
void GameScreen::Lesson6()
{
    RunScriptedLesson(5);
}
void GameScreen::Lesson7()
{
    RunScriptedLesson(6);
}
void GameScreen::Lesson8()
{
    RunScriptedLesson(7);
}

void GameScreen::RunScriptedLesson(int32_t theLesson)
{
    const LessonIntro& anIntro = GetLessonIntro(theLesson);
    if (!mLessonIntroShown) {
        mLessonIntroShown = true;
        ShowMessage(mApp, anIntro.mWidth, -1, "", gHintTexts[anIntro.mText], anIntro.mOffsetX, anIntro.mOffsetY);
        for (int32_t i = 0; i < anIntro.mBlinkCount; i++)
            mGrid->BlinkCell(anIntro.mBlinks[i].mRow, anIntro.mBlinks[i].mCol, anIntro.mBlinks[i].mDelay);
    }
    if (mApp->GetDialog(DIALOG_MESSAGE) != nullptr)
        return;
    if (anIntro.mQuietWhenSolved && mGrid->IsSolved())
        return;
    LessonAdvice anAdvice = AdviseLesson(theLesson, *mGrid, mTileMaster != nullptr ? mTileMaster->GetSide() : 2);
    if (!anAdvice.IsNone())
        ShowHintAtCell(anAdvice.mRow, anAdvice.mCol, anAdvice.mTail, anAdvice.mHint, false);
}

void GameScreen::ShowTryYourselfMessage()
{
    if (mLessonIntroShown)
        return;
    mLessonIntroShown = true;
    ShowMessage(mApp, 300, -1, "", gHintTexts[IsExpertPlayer() ? HINT_TRY_YOURSELF_EXPERT : HINT_TRY_YOURSELF], 0, 0);
}

void GameScreen::UpdateHintButtons()
{
    User* aUser = CurrentUser(mApp);
    if (mGrid == nullptr)
        return;
    // The glue warning comes once per player, hints or not; it waits for a message already open
    // (a saved puzzle dropped, a lesson's opening) instead of taking its place.
    if (mGrid->mHasSticky && aUser != nullptr && !aUser->mHintsSeen[kStickyFlag] &&
        mApp->GetDialog(DIALOG_MESSAGE) == nullptr) {
        bool anExpert = aUser->mExpertMode;
        ShowMessage(mApp, 260, 200, "Sticky Spots", gHintTexts[anExpert ? HINT_STICKY_SPOTS_EXPERT : HINT_STICKY_SPOTS],
                    0, -60);
        aUser->mHintsSeen[kStickyFlag] = true;
    }
    // UNDO glows while the pointer rests on the tile whose pull would take the last shot back.
    if (IsExpertPlayer() || mUndoButton == nullptr || mTileMaster == nullptr)
        return;
    int32_t aCol, aRow, aDir, anIndex;
    mGrid->GetCursor(aCol, aRow);
    if (mGrid->FindAimToPull(aRow, aCol, mTileMaster->GetSide(), aDir, anIndex) && mGrid->GetPullPosition() >= 0 &&
        IsUndoOfLastMove(aRow, aCol))
        mUndoButton->SetGlow(true, 1, false, 30, 17);
}
