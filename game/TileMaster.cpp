// The tile master: walking to the aimed lane, throwing, shrugging, celebrating and idling.
#include "game/TileMaster.h"

#include <cstdlib>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "game/Animation.h"
#include "game/GameApp.h"
#include "game/ResourceTables.h"
#include "puzzle/OldGrid.h"

// Runs the figure on the board's rim, driven by Update. SetAim only records a lane; the next
// Update, or a Throw before it, calls MoveToAim, which places him there at once and sends the
// trail's head after him. UpdateIdle, Shrug and StopIdle share mActing, mRepeats and
// mIdleCountdown to start, repeat and end a pastime. Without mPlayer the animation calls fall away
// while position and counters go on; the grid must be non-null and outlive him.
TileMaster::TileMaster(GameApp* theApp, Mozar::OldGrid* theGrid) : mTrail(theApp, theGrid), mGrid(theGrid), mApp(theApp)
{
    AnimationSet* aSet = nullptr;
    if (theApp != nullptr && theApp->GetAnimations() != nullptr && theApp->GetAnimations()->mLibrary != nullptr)
        aSet = theApp->GetAnimations()->mLibrary->FindSet("TileMaster");
    if (aSet != nullptr && aSet->GetAction(ACTION_STAND) != nullptr)
        mPlayer = std::make_unique<AnimationPlayer>(aSet, aSet->GetAction(ACTION_STAND));
    // He starts at the corner of the first top lane; a short streak runs to him from the right.
    Quib::Point aCorner = theGrid->CellToScreen(-1, 0, false);
    mX = aCorner.mX;
    mY = aCorner.mY;
    // Set by hand instead of through SetTarget: going from index 2 to 0 takes seven steps of 0.3
    // cell, so the streak is laid within the first two updates.
    mTrail.mSide = 2;
    mTrail.mIndex = 2;
    mTrail.mTargetSide = 2;
    mTrail.mTargetIndex = 0;
    mTrail.mDirection = 2;
}

TileMaster::~TileMaster() = default;

// TileTrail::GetPoint uses the same cells for its straight stretches, so change both together or
// the streak ends beside him. The distances differ: row -1 lies one cell outside the board,
// columns -2 and m + 1 two, row n + 2 three.
Quib::Point TileMaster::StandingPoint(const Mozar::OldGrid* theGrid, int32_t theSide, int32_t theIndex)
{
    const int32_t n = theGrid->GetNumRows();
    const int32_t m = theGrid->GetNumCols();
    switch (theSide) {
    case 0:
        return theGrid->CellToScreen(n + 2, theIndex, true);
    case 1:
        return theGrid->CellToScreen(theIndex, -2, true);
    case 2:
        return theGrid->CellToScreen(-1, theIndex, true);
    default:
        return theGrid->CellToScreen(theIndex, m + 1, true);
    }
}

int32_t TileMaster::FacingFor(int32_t theSide)
{
    static const int32_t kFacing[4] = {3, 1, 0, 2};
    return theSide >= 0 && theSide < 4 ? kFacing[theSide] : 0;
}

int32_t TileMaster::GetActionIndex() const
{
    return mPlayer != nullptr ? mPlayer->GetActionIndex() : ACTION_STAND;
}

void TileMaster::SetTileAction(int32_t theAction)
{
    if (mPlayer != nullptr)
        mPlayer->SetAction(theAction);
}

void TileMaster::SetTileSequence(int32_t theSequence)
{
    if (mPlayer != nullptr)
        mPlayer->SetSequence(theSequence);
}

void TileMaster::SetAim(int32_t theIndex, int32_t theSide)
{
    mAimIndex = theIndex;
    mAimSide = theSide;
    mMoveDelay = 1;
}

int32_t TileMaster::GetSide(int32_t* theIndex) const
{
    if (theIndex != nullptr)
        *theIndex = mAimIndex;
    return mSide;
}

void TileMaster::Update()
{
    if (mPlayer != nullptr)
        mPlayer->Update();
    mTrail.Update();
    if (mMoveDelay > 0 && --mMoveDelay == 0) {
        MoveToAim();
        return;
    }
    UpdateIdle();
}

void TileMaster::MoveToAim()
{
    if (mFrozen)
        return;
    mSide = mAimSide;
    Quib::Point aPoint = StandingPoint(mGrid, mAimSide, mAimIndex);
    mTrail.SetTarget(mAimSide, mAimIndex);
    // Aiming again at the lane he stands on leaves a running animation alone. StopIdle comes
    // before the turn because it may set the sequence back to 0.
    if (aPoint.mX != mX || aPoint.mY != mY) {
        mX = aPoint.mX;
        mY = aPoint.mY;
        StopIdle();
        SetTileSequence(FacingFor(mAimSide));
    }
}

void TileMaster::Throw()
{
    // Takes up an aim still waiting for its update, unless he is frozen. The delayed move that
    // follows finds him in place and so does not cut the throw short.
    MoveToAim();
    StopIdle();
    SetTileSequence(FacingFor(mAimSide));
    SetTileAction(ACTION_THROW);
}

void TileMaster::Shrug()
{
    StopIdle();
    SetTileSequence(0);
    SetTileAction(ACTION_SHRUG);
    // UpdateIdle now waits for the return to standing; with mRepeats at 0 the decrement gives -1,
    // and StopIdle ends the shrug after one play.
    mActing = true;
    mRepeats = 0;
}

void TileMaster::Celebrate()
{
    SetTileSequence(0);
    SetTileAction(ACTION_CELEBRATE);
}

void TileMaster::Freeze()
{
    StopIdle();
    mFrozen = true;
}

void TileMaster::StartIdleSoon()
{
    mIdleCountdown = 1;
}

void TileMaster::StopIdle()
{
    if (mActing) {
        SetTileAction(ACTION_STAND);
        SetTileSequence(0);
        mActing = false;
    }
    // 400 to 599 updates, drawn anew even when nothing was playing, so a move or a throw puts the
    // next pastime off.
    mIdleCountdown = std::rand() % 200 + 400;
}

void TileMaster::UpdateIdle()
{
    if (!mActing) {
        if (--mIdleCountdown > 0)
            return;
        SetTileSequence(0);
        // Of ten values, 0 to 4 scratch, 5 to 7 juggle, 8 and 9 take the second juggle. mRepeats
        // includes the play started here: 3 means this one and two more.
        int32_t r = std::rand() % 10;
        if (r < 5) {
            mIdleAction = ACTION_SCRATCH;
            mRepeats = std::rand() % 3 + 3;
        } else if (r < 8) {
            mIdleAction = ACTION_JUGGLE;
            mRepeats = (std::rand() & 1) + 2;
        } else {
            mIdleAction = ACTION_JUGGLE2;
            mRepeats = std::rand() % 3 + 2;
        }
        SetTileAction(mIdleAction);
        mActing = true;
        return;
    }
    // The idle action (or a shrug) returns to standing by itself; then it plays again or ends.
    if (GetActionIndex() != ACTION_STAND)
        return;
    if (--mRepeats > 0)
        SetTileAction(mIdleAction);
    else
        StopIdle();
}

void TileMaster::Draw(Quib::Graphics* g)
{
    mTrail.Draw(g);
    if (mApp == nullptr)
        return;
    if (Quib::Image* aShadow = mApp->GetImage(IMAGE_TILEMASTER_SHADOW))
        g->DrawImage(aShadow, mX - aShadow->GetWidth() / 2, mY - aShadow->GetHeight() / 2);
    if (mPlayer != nullptr) {
        if (AnimationFrame* aFrame = mPlayer->GetCurrentFrame())
            aFrame->Draw(g, mX, mY);
    }
}

void TileTrail::Draw(Quib::Graphics* g)
{
    Quib::Image* anImage = mApp != nullptr ? mApp->GetImage(IMAGE_PLAYERTRAILPARTICLE) : nullptr;
    if (anImage == nullptr)
        return;
    Quib::Graphics aTrail(*g);
    aTrail.SetDrawMode(0);
    aTrail.SetColorizeImages(true);
    for (const Point& aPoint : mPoints) {
        // Update ages a new point before it is first drawn, so life runs from 7 (alpha 223) down
        // to 1 (alpha 31).
        aTrail.SetColor(Quib::Color(255, 255, 255, aPoint.mLife * 255 / kPointLife));
        aTrail.DrawImage(anImage, aPoint.mX - anImage->GetWidth() / 2, aPoint.mY - anImage->GetHeight() / 2);
    }
}
