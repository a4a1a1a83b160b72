// The solution screen: the best solution replayed on a copy of the puzzle, behind a curtain.
#include "game/SolutionScreen.h"

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameScreen.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"
#include "platform/DebugOutput.h"
#include "puzzle/Exception.h"
#include "puzzle/OldGrid.h"

// Replays the solution on a private grid and lets the player run it whole or move by move. The
// buttons mostly set flags and a state; Update acts on them, fading the board out, reloading it
// while hidden, fading it in and only then starting the replay. LoadPuzzle is the common way to a
// fresh board, first from the constructor and later at each restart. Draw adds the opening curtain
// on top, timed by a clock that Update advances.
SolutionScreen::SolutionScreen(GameApp* theApp) : mApp(theApp)
{
    mBackButton = MakeButton(theApp, SOLUTION_BACK, this, "BACK TO PUZZLE", 1, nullptr, 3);
    mAllMovesButton = MakeButton(theApp, SOLUTION_ALL_MOVES, this, "ALL MOVES", 1, nullptr, 3);
    mOneMoveButton = MakeButton(theApp, SOLUTION_ONE_MOVE, this, "ONE MOVE", 1, nullptr, 3);
    AddControl(mAllMovesButton);
    AddControl(mOneMoveButton);
    AddControl(mBackButton);
    mFrameRect = Quib::Rect(theApp->mWidth / 2 - 154, theApp->mHeight / 2 - 169, 328, 328);
    mGrid = new Mozar::OldGrid(theApp->GetPuzzleHost(), 16, 16, Quib::Point(mFrameRect.mX + 4, mFrameRect.mY + 4),
                               false, theApp->Is3DAccelerated());
    mGrid->mNotifyApp = false;
    LoadPuzzle(false);
    theApp->PlaySample(SOUND_HINT_SCREEN);
}

SolutionScreen::~SolutionScreen()
{
    mApp->FreeImageGroupCaches(GROUP_SOLUTION);
    if (mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(this);
    delete mBackButton;
    delete mAllMovesButton;
    delete mOneMoveButton;
    delete mGrid;
}

void SolutionScreen::LoadPuzzle(bool theSlower)
{
    try {
        mGrid->LoadCurrentPuzzle();
    } catch (const Utility::Exception& anError) {
        // Damaged since the puzzle started: the puzzle on screen was read whole then.
        if (mApp->mGameScreen == nullptr || mApp->mGameScreen->mGrid == nullptr)
            throw;
        Platform::ErrorOutput(std::string("tesselon: ") + anError.what() +
                              "; the solution is shown on the puzzle as it was read");
        // Uses the level text the puzzle screen still holds. Without that screen there is nothing
        // to fall back on, and the exception goes on to the caller.
        mGrid->LoadFromText(mApp->mGameScreen->mGrid->GetLevelText());
        mGrid->mReplayActive = false;
    }
    mGrid->StartReplay(theSlower);
}

void SolutionScreen::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Quib::Widget::Resize(theX, theY, theWidth, theHeight);
    int32_t aHeight = mBackButton->mHeight;
    int32_t aY = theY + theHeight - aHeight - 5;
    mAllMovesButton->Resize(theX + 10, aY, 200, aHeight);
    mOneMoveButton->Resize(theWidth / 2 - 100, aY, 200, aHeight);
    mBackButton->Resize(theWidth - 210, aY, 200, aHeight);
}

// The order of the steps counts: a pending restart is handled before the fades, so the reload
// comes in the update after the board has vanished and is not seen.
void SolutionScreen::Update()
{
    if (!mApp->mHasFocus)
        return;
    Quib::Widget::Update();
    mGrid->Update();
    MarkDirty();

    if (mState == SOLUTION_IDLE && mRestartPending) {
        mRestartPending = false;
        mState = SOLUTION_FADING_IN;
        // Each run after the first replays more slowly.
        LoadPuzzle(true);
    }
    // Ends the 100 updates for which a solved board stays in view, then starts the fade-out.
    if (mSolvedWait > 0 && --mSolvedWait == 0) {
        mFade = kShownFade;
        mState = SOLUTION_FADING_OUT;
    }
    if (mState == SOLUTION_FADING_OUT) {
        mFade = std::min(kHiddenFade, mFade + 1);
        if (mFade >= kHiddenFade)
            mState = SOLUTION_IDLE;
    } else if (mState == SOLUTION_FADING_IN) {
        mFade--;
        if (mFade < kShownFade + 1) {
            if (!mStepMode) {
                mGrid->PlayReplay();
            } else if (mStepPending) {
                mGrid->StepReplay();
                mStepPending = false;
            }
            mFade = kShownFade;
            mState = SOLUTION_IDLE;
            // A press during the fade-in also asks for a restart; it is dropped here because the
            // board has just been reloaded.
            mRestartPending = false;
        }
    }
    // The fade tests keep a solved board that is leaving or already hidden from starting the wait
    // again.
    if (mGrid->IsSolved() && mState != SOLUTION_FADING_OUT && mFade != kHiddenFade && mSolvedWait == 0) {
        mSolvedWait = 100;
        mState = SOLUTION_IDLE;
        mFade = kShownFade;
    }
    mGrid->mAlpha = 255 - mFade;
    mCurtainTime += 0.012;
}

void SolutionScreen::OnButtonRelease(int theId)
{
    switch (theId) {
    case SOLUTION_ALL_MOVES:
        mStepMode = false;
        // A board the steps have already solved starts over, even on the first press of ALL MOVES.
        if (mGrid->IsSolved()) {
            mRestartPending = true;
            // A running fade-in is left to finish, as it already brings a fresh board.
            if (mState != SOLUTION_FADING_IN)
                mState = SOLUTION_FADING_OUT;
        } else {
            mGrid->PlayReplay();
        }
        mStarted = true;
        break;
    case SOLUTION_ONE_MOVE:
        mStepMode = true;
        // Steps at once only on a visible, resting board. Otherwise the step is remembered and
        // made when the next fade-in ends.
        if (mState == SOLUTION_IDLE && mFade != kHiddenFade) {
            mGrid->StepReplay();
        } else {
            mRestartPending = true;
            if (mState != SOLUTION_FADING_IN)
                mState = SOLUTION_FADING_OUT;
            mStepPending = true;
        }
        break;
    case SOLUTION_BACK:
        mApp->CloseSolutionScreen();
        break;
    default:
        break;
    }
}

void SolutionScreen::KeyDown(int /*theKey*/) { }

// Panels leave from left to right, each starting 0.2 after the one before, and accelerate with the
// square of the time. All arrive at time 1, at 640 + 40 * theIndex. Panel 1 at time 0.5 has p =
// 0.3 / 0.8 = 0.375 and stands at 181. The index must stay below 5, where the divisor becomes 0.
int32_t SolutionScreen::CurtainPanelX(int32_t theIndex, double theTime)
{
    int32_t aStart = 140 * theIndex - 40;
    double aDelay = theTime - 0.2 * theIndex;
    if (aDelay <= 0.0)
        return aStart;
    double p = aDelay / (1.0 - 0.2 * theIndex);
    return static_cast<int32_t>(aStart + (640 + 40 * theIndex - aStart) * p * p);
}

void SolutionScreen::Draw(Quib::Graphics* g)
{
    if (Quib::Image* aBack = mApp->GetImage(IMAGE_HINTSCREEN))
        g->DrawImage(aBack, 0, 0);
    if (mFade != kHiddenFade)
        mGrid->Draw(g, true, false, false);
    // The clock grows by 0.012 an update, so the curtain is gone after 84 updates.
    if (mCurtainTime < 1.0) {
        if (Quib::Image* aCurtain = mApp->GetImage(IMAGE_CURTAIN)) {
            for (int32_t i = 0; i < 5; i++)
                g->DrawImage(aCurtain, CurtainPanelX(i, mCurtainTime), 0);
        }
    }
}
