// The puzzle screen's board input: the pointer aims a shot at an empty cell or a pull at a tile,
// the tile master walks to the lane, and a click carries the move out or says why it cannot.
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameScreen.h"
#include "game/HintBubble.h"
#include "game/ResourceTables.h"
#include "game/TileMaster.h"
#include "platform/DebugOutput.h"
#include "puzzle/OldGrid.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

namespace {

// Points left of this are the sidebar and never aim.
const int32_t kSidebarRight = 170;

bool IsVertical(int32_t theDir)
{
    return theDir == Mozar::DIR_UP || theDir == Mozar::DIR_DOWN;
}

} // namespace

void GameScreen::MouseMove(int x, int y)
{
    mApp->SetCursor(0);
    if (mWidgetManager != nullptr)
        mWidgetManager->SetFocus(this);
    if (IsGamePaused() || mTileMaster == nullptr || mGrid == nullptr)
        return;
    // Moving well away from the last click takes its explanation away and lets the lesson go on.
    if (mLastClickX >= 0) {
        int32_t dx = x - mLastClickX, dy = y - mLastClickY;
        if (dx * dx + dy * dy > 1600) {
            if (mHintBubbles->DismissTransient())
                mGrid->ClearHighlight();
            mLessonWait = 0;
        }
    }
    if (x <= kSidebarRight)
        return;
    int32_t aRow, aCol, aDir = 0, anIndex = 0;
    mGrid->ScreenToCell(x, y, aRow, aCol);
    int32_t aSide = mTileMaster->GetSide();
    bool aPull = mGrid->FindAimToPull(aRow, aCol, aSide, aDir, anIndex);
    bool aLand = mGrid->FindAimForCell(aRow, aCol, aSide, aDir, anIndex);
    bool aShowPath = false;
    if (aPull || aLand) {
        mTileMaster->SetAim(anIndex, aDir);
        mGrid->SetAim(anIndex, aDir);
        aShowPath = true;
    } else if (mGrid->IsInside(aRow, aCol)) {
        // Nothing to do there: he still walks to the cell's lane on his side.
        mTileMaster->SetAim(aSide == 0 || aSide == 2 ? aCol : aRow, aSide);
    }
    mGrid->SetCursor(aCol, aRow, aShowPath);
}

void GameScreen::MouseDown(int x, int y, int theClickCount)
{
    Quib::Widget::MouseDown(x, y, theClickCount);
    // The click that gave the window back its focus (and so unpaused) is not a move.
    if (mUnpauseUpdate == mUpdateCount) {
        Platform::DebugOutput("Mouseclick eaten\n");
        return;
    }
    mLastClickX = x;
    mLastClickY = y;
    if (IsGamePaused() || mApp->IsInputBlocked()) {
        if (IsGamePaused())
            mApp->Pause(false);
        return;
    }
    if (mGrid == nullptr || mTileMaster == nullptr)
        return;
    if (theClickCount <= 0) {
        MarkDirty();
        return;
    }
    int32_t aRow, aCol, aDir, anIndex;
    mGrid->ScreenToCell(x, y, aRow, aCol);
    if (!mGrid->IsInside(aRow, aCol))
        return;
    int32_t aSide = mTileMaster->GetSide();
    bool aHintsOn = !mApp->AreHintsDisabled();

    if (mGrid->FindAimForCell(aRow, aCol, aSide, aDir, anIndex)) {
        ResetHintDelays();
        mTileMaster->SetAim(anIndex, aDir);
        mGrid->SetAim(anIndex, aDir);
        bool aBounces;
        mGrid->CanShoot(aBounces);
        if (mGrid->Shoot(true)) {
            RecordMove(Mozar::Move{mGrid->mAimDir, mGrid->mAimIndex, -1, Mozar::MOVE_ADD},
                       IsVertical(mGrid->mAimDir) ? aRow : aCol);
            mTileMaster->Throw();
            MouseMove(x, y);
            mLessonWait = 0;
        } else {
            if (aHintsOn)
                ShowNoTilesHint();
            mApp->PlaySample(SOUND_ILLEGAL_NONE_LEFT);
        }
        MarkDirty();
        return;
    }

    if (mGrid->FindAimToPull(aRow, aCol, aSide, aDir, anIndex)) {
        ResetHintDelays();
        mTileMaster->SetAim(anIndex, aDir);
        mGrid->SetAim(anIndex, aDir);
        int32_t aPosition = mGrid->GetPullPosition();
        if (aPosition >= 0) {
            User* aUser = mApp->mUserManager != nullptr ? mApp->mUserManager->GetCurrentUser() : nullptr;
            bool anExpert = aUser != nullptr && aUser->mExpertMode;
            // Pulling back the tile just shot takes the shot back instead.
            if (!anExpert && IsUndoOfLastMove(aRow, aCol)) {
                UndoLastMove();
                MarkDirty();
                return;
            }
        }
        Mozar::Move aMove{aDir, anIndex, aPosition, Mozar::MOVE_REMOVE};
        // Recorded only when the board took it, so that the two move lists stay in step.
        if (aPosition >= 0 && mGrid->Pull(true, false)) {
            RecordMove(aMove, -1);
            mTileMaster->Throw();
            MouseMove(x, y);
            mLessonWait = 0;
        }
        MarkDirty();
        return;
    }

    mTileMaster->Shrug();
    // The click test reads the board's cursor, which a click without a move before it has not set.
    mGrid->SetCursor(aCol, aRow, mGrid->mShowPath);
    int32_t aResult = mGrid->HandleCursorClick();
    if (aHintsOn && aResult != 0) {
        ShowClickFeedback(aRow, aCol, aResult);
        mLessonWait = 250;
    }
    MarkDirty();
}

void GameScreen::MouseRelease(int x, int y)
{
    Quib::Widget::MouseRelease(x, y);
}

void GameScreen::MouseDrag(int /*x*/, int /*y*/) { }
