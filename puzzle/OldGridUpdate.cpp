// Mozar::OldGrid per-update work: timers, tiles, the solve animation, glints, sway and replay.
#include "puzzle/OldGrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "puzzle/PuzzleHost.h"
#include "puzzle/Tile.h"

namespace Mozar {

void OldGrid::Update()
{
    if (!mApp->HasFocus())
        return;

    // 1. Frame and the pulsing aim colour.
    mFrame++;
    double t = (std::cos(0.05 * mFrame) + 1.0) / 2.0;
    mAimColor = Quib::Color(static_cast<int32_t>(250 + 5 * t), static_cast<int32_t>(80 + 30 * t),
                            static_cast<int32_t>(80 + 30 * t));

    // 2. Play time runs until the puzzle is solved and its tiles are at rest.
    if (!mSolved || mTilesMoving)
        mPlayTime += 10;

    // 3. Tiles; at most one finished tile is deleted per update.
    mTilesMoving = false;
    for (int32_t i = 0; i < mTiles.Count(); i++)
        mTiles[i]->Update();
    for (Tile* aTile : mTiles) {
        if (aTile->IsMoving()) {
            mTilesMoving = true;
            break;
        }
    }
    for (int32_t i = 0; i < mTiles.Count(); i++) {
        if (mTiles[i]->IsRemovable()) {
            delete mTiles[i];
            mTiles.RemoveAt(i);
            break;
        }
    }

    // 4. Solve animation: flash, hold, then the row-major reveal of the picture.
    if (mSolved && !mTilesMoving) {
        if (mSolveFade > -1.5) {
            mSolveFade = std::max(-1.5, mSolveFade - 0.03);
        } else {
            if (mRevealCount < 1)
                mRevealDone = true;
            mRevealCount = std::max(0, mRevealCount - 3);
        }
    }

    // 5. Aim sway between 0 and 10.
    if (!mAimWobbleRising) {
        if (mAimWobble <= 0.0f) {
            mAimWobble += 0.3f;
            mAimWobbleRising = true;
        } else {
            mAimWobble -= 0.3f;
        }
    } else {
        if (mAimWobble < 10.0f) {
            mAimWobble += 0.3f;
        } else {
            mAimWobbleRising = false;
            mAimWobble -= 0.3f;
        }
    }

    // 6. Highlight fade-in.
    if (mHighlightActive && mHighlightAlpha < 255)
        mHighlightAlpha += 5;

    // 7. Blinks.
    UpdateBlinks();

    // 8. Replay.
    if (mReplayActive)
        StepOneReplay();

    // 9. Glint sweeps.
    if (mGlintActive) {
        mGlintPos += 0.6;
        if (mGlintPos > 60.0)
            mGlintActive = false;
    }
    if (mFrame > mNextGlint && mGlintEnabled) {
        mNextGlint = mFrame + 2001 + mApp->RandomNumber() % 2001;
        if (!mGlintActive) {
            mGlintActive = true;
            mGlintPos = -25.0;
        }
    }
}

void OldGrid::StepOneReplay()
{
    // Once the last move has been applied the replay applies nothing more; it used to repeat the
    // last move on every update, which on a board left unsolved kept shooting tiles.
    if (mReplayIndex >= mReplay.Count())
        return;
    if (!mReplayPaused)
        mReplayTimer--;
    // A bounce or fly-through gives its tile back only when its flight ends: the next move waits
    // for every tile to come to rest, so that it is never refused for want of a tile.
    if (mReplayTimer >= 1 || mTilesMoving)
        return;
    const Move& aMove = mReplay[mReplayIndex];
    mAimIndex = aMove.mEdge;
    mAimDir = aMove.mDirection;
    UpdateAim();
    if (aMove.mKind == MOVE_REMOVE)
        Pull(true, false);
    else
        Shoot(true);
    mReplayIndex++;
    mReplayTimer = mReplayDelay;
}

void OldGrid::StartReplay(bool theSlower)
{
    mReplayPaused = true;
    if (theSlower) {
        if (mReplayDelay < 75)
            mReplayDelay += 25;
    } else {
        mReplayDelay = 25;
    }
    std::string aText = mApp->GetSolution(mUuid);
    std::vector<Move> aMoves;
    if (aText.empty() || !ParseMoveText(aText, mNumRows, mNumCols, aMoves))
        return;
    mReplay.Clear();
    for (const Move& aMove : aMoves)
        mReplay.Add(aMove);
    mReplayActive = true;
    mReplayIndex = 0;
    mReplayTimer = mReplayDelay;
}

void OldGrid::PlayReplay()
{
    mReplayPaused = false;
}

void OldGrid::StepReplay()
{
    mReplayPaused = true;
    mReplayTimer = 0;
}

bool OldGrid::IsSolveAnimationDone() const
{
    return mSolved && !mTilesMoving && (!mHasPicture || mRevealDone);
}

int32_t OldGrid::GetSolvedFlashAlpha() const
{
    if (!mSolved || mTilesMoving)
        return 0;
    return std::clamp(255 - static_cast<int32_t>(mSolveFade * 255), 0, 255);
}

double OldGrid::GetGlintIntensity(int32_t thePos) const
{
    if (!mGlintActive)
        return 0.0;
    double d = thePos - mGlintPos;
    return std::exp(-0.015 * d * d);
}

void OldGrid::GetWobble(int32_t theRow, int32_t theCol, float& theDX, float& theDY, int32_t& theAlpha) const
{
    double t = mFrame / 30.0;
    double dx = std::sin(0.66 * t + theCol);
    double dy = std::sin(0.9 * t + theRow);
    theDX = static_cast<float>(dx);
    theDY = static_cast<float>(dy);
    theAlpha = static_cast<int32_t>(17 * dx + 110) + static_cast<int32_t>(18 * dy + 110);
}

} // namespace Mozar
