// Tile: flight in and out, bounce, bump wobble, glow, removal and drawing of one board tile.
#include "puzzle/Tile.h"

#include <algorithm>
#include <cstdlib>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "puzzle/OldGrid.h"
#include "puzzle/PuzzleHost.h"

namespace {

// Pixels flown per update: a cell of pitch 20 takes two updates.
const int32_t kFlightStep = 10;

// Floor division, so that positions left of or above the board give negative cells.
int32_t FloorDiv(int32_t theValue, int32_t theDivisor)
{
    // C++ division rounds towards zero, so -5 / 20 gives 0 with remainder -5 and is lowered to -1.
    // An exact -20 / 20 has no remainder and stays -1.
    int32_t aQuotient = theValue / theDivisor;
    if ((theValue % theDivisor != 0) && ((theValue < 0) != (theDivisor < 0)))
        aQuotient--;
    return aQuotient;
}

} // namespace

// Places the tile at rest on its own cell. Both pointers are used at once, so neither may be null.
Tile::Tile(Mozar::PuzzleHost* theApp, Mozar::OldGrid* theGrid, int32_t theRow, int32_t theCol)
    : mApp(theApp), mGrid(theGrid), mRow(theRow), mCol(theCol)
{
    int32_t w, h;
    mGrid->GetCellSize(w, h);
    mX = w * theCol;
    mY = h * theRow;
    mGlintType = mApp->RandomNumber() % 5;
    // The remainder takes the sign of the number drawn, so a negative one from a host is folded
    // back into 0..4, the range Draw needs for its image index.
    if (mGlintType < 0)
        mGlintType = -mGlintType;
}

// Only the pixel position moves to the start cell. mRow and mCol stay as they are, because they
// are the target UpdateFlightIn steers for.
void Tile::FlyIn(int32_t theStartRow, int32_t theStartCol, int32_t theDir, bool theBounce)
{
    int32_t w, h;
    mGrid->GetCellSize(w, h);
    mX = w * theStartCol;
    mY = h * theStartRow;
    mBounce = theBounce;
    mDir = theDir;
    mMotion = MOTION_IN;
    mDistance = 0;
}

void Tile::FlyOut(int32_t theDir)
{
    mMotion = MOTION_OUT;
    mDir = theDir;
    mDistance = 0;
}

// Starts a wobble that Update plays in three phases: out, hold, back. Amplitude 3 with hold 2
// gives offsets 1, 2, 3, then 3 twice more, then 2, 1, 0: eight updates. A bump during another one
// starts over from offset 0.
void Tile::Bump(int32_t theDir, int32_t theAmplitude, int32_t theHold)
{
    mBumpDir = theDir;
    mBumpAmplitude = theAmplitude;
    mBumpHold = theHold;
    mBumpActive = true;
    mBumpOutward = true;
    mBumpOffset = 0;
}

// The object is still needed for its trail: IsRemovable waits until the glow is gone. Update takes
// off 2 at a time, so a full glow of 200 lasts 100 updates.
void Tile::MarkForRemoval()
{
    mRemoved = true;
    // A removed tile never moves again; left "in flight" it would keep the board busy for ever.
    mMotion = MOTION_REST;
}

// Row-major index: on a board 16 columns wide, row 2, column 3 gives 35. A tile at row or column
// -1 has no index.
int32_t Tile::GetCellIndex() const
{
    if (mRow == -1 || mCol == -1)
        return -1;
    return mRow * mGrid->GetNumCols() + mCol;
}

// Worked out from the board on each call, so a changed cell shows at once. A fixed cell wins over
// a target.
int32_t Tile::GetKind() const
{
    // This test must precede the access to mCells, since flying tiles may have a cell outside the
    // board.
    if (!mGrid->IsInside(mRow, mCol))
        return 1;
    const Mozar::Cell& aCell = mGrid->mCells[mRow][mCol];
    if (aCell.mIsFixed)
        return 0;
    if (!aCell.mIsTarget)
        return 1;
    return aCell.mIsSticky ? 3 : 2;
}

void Tile::Update()
{
    // The glow rises five times as fast as it fades: 20 updates from 0 to 200, but 100 back down.
    if (mMotion == MOTION_REST) {
        mGlow = std::max(0, mGlow - 2);
        mTicksSinceLanding++;
    } else {
        mGlow = std::min(200, mGlow + 10);
    }

    if (!mRemoved) {
        if (mMotion == MOTION_OUT) {
            Mozar::StepInDirection(mX, mY, mDir, kFlightStep);
            mDistance += kFlightStep;
            int32_t w, h;
            mGrid->GetCellSize(w, h);
            // With pitch 20, an x of -10 must count as column -1; plain division would give 0, a
            // column still on the board.
            if (mGrid->IsPastEdge(FloorDiv(mX, w), FloorDiv(mY, h), mDir)) {
                mRemoved = true;
                mMotion = MOTION_REST;
                mTicksSinceLanding = 0;
            }
        } else if (mMotion == MOTION_IN) {
            UpdateFlightIn();
        }
    }

    // The bump runs apart from the flight and moves only mBumpOffset, so the tile's real position
    // is not disturbed.
    if (mBumpActive && !mRemoved) {
        if (mBumpOutward) {
            mBumpOffset++;
            if (mBumpOffset >= mBumpAmplitude)
                mBumpOutward = false;
        } else if (mBumpHold > 0) {
            mBumpHold--;
        } else {
            mBumpOffset--;
            if (mBumpOffset <= 0) {
                mBumpOffset = 0;
                mBumpActive = false;
            }
        }
    }
}

// Moves one step towards the tile's own cell. On arrival the flight ends in one of three ways: it
// turns back, leaves the board or lands.
void Tile::UpdateFlightIn()
{
    int32_t w, h;
    mGrid->GetCellSize(w, h);
    int32_t aTargetX = w * mCol;
    int32_t aTargetY = h * mRow;
    // Steps of 10 pixels, the last one shorter when the distance is no multiple of 10, so that
    // every flight ends on its cell whatever the pitch.
    if (mX != aTargetX) {
        // With 36 pixels to go, the steps are 10, 10, 10 and 6.
        int32_t aStep = std::min(kFlightStep, std::abs(aTargetX - mX));
        mX += aTargetX > mX ? aStep : -aStep;
        mDistance += aStep;
    } else if (mY != aTargetY) {
        int32_t aStep = std::min(kFlightStep, std::abs(aTargetY - mY));
        mY += aTargetY > mY ? aStep : -aStep;
        mDistance += aStep;
    }
    if (mX != aTargetX || mY != aTargetY)
        return;

    // The flight becomes an ordinary outward one, which Update carries on. The grid is told last
    // and receives the reversed direction.
    if (mBounce) {
        mDir = Mozar::OppositeDirection(mDir);
        mMotion = MOTION_OUT;
        mDistance = 0;
        mBounce = false;
        mGrid->OnTileBounced(mRow, mCol, mDir);
    } else if (mGrid->IsPastEdge(mCol, mRow, mDir)) {
        mRemoved = true;
        mMotion = MOTION_REST;
        mGrid->OnTileFlewOut(mRow, mCol, mDir);
    } else {
        // The grid is told while the tile still counts as moving. The rest state is set
        // afterwards, so a motion started for this tile inside the call would be overwritten.
        mGrid->OnTileLanded(mRow, mCol, mDir);
        mMotion = MOTION_REST;
        mTicksSinceLanding = 0;
    }
}

void Tile::Draw(Quib::Graphics* g)
{
    const Quib::Point& anOrigin = mGrid->GetOrigin();
    int32_t aX = mX + anOrigin.mX;
    int32_t aY = mY + anOrigin.mY;
    int32_t aBoardAlpha = mGrid->mAlpha;
    int32_t aKind = GetKind();

    if (mGrid->IsThumbnail()) {
        Quib::Image* anImage = mGrid->GetImage(Mozar::IMAGE_GRAYTILE_6X6);
        if (anImage == nullptr)
            return;
        // Placed and sticky tiles share one colour on thumbnails; loose ones take the grid's aim
        // colour.
        Quib::Color aColor = aKind == 0   ? Mozar::GetFixedTileColour()
                             : aKind == 1 ? mGrid->mAimColor
                                          : Mozar::GetTileColour();
        aColor.mAlpha = aBoardAlpha;
        // Colour settings go to a copy, so the caller's graphics object is not the one changed.
        Quib::Graphics aG(*g);
        aG.SetColorizeImages(true);
        aG.SetColor(aColor);
        aG.DrawImage(anImage, aX, aY);
        return;
    }

    // Drawn before the removed test, because a tile that has left the board still shows its fading
    // trail, and before the body, so that the body lies on top.
    if (mGlow > 0)
        DrawTrail(g, aX, aY);
    if (mRemoved)
        return;

    Quib::Graphics aG(*g);
    int32_t aPX = aX, aPY = aY;
    if (mBumpActive)
        Mozar::StepInDirection(aPX, aPY, mBumpDir, mBumpOffset);

    // Kind 0 with glint 0 gives image 12, and kind 3 with glint 4 gives 31, the last one before
    // the tile backs begin at 32.
    Quib::Image* aBody = mGrid->GetImage(Mozar::IMAGE_TILE_FIRST + 5 * aKind + mGlintType);
    // A tile flying to a sticky target shows no edge until it rests there.
    Quib::Image* anEdge = (aKind == 3 && !IsMoving()) ? mGrid->GetImage(Mozar::IMAGE_STICKYEDGE_20X20) : nullptr;
    if (mGrid->mWobble) {
        float aDX, aDY;
        int32_t aSwayAlpha;
        mGrid->GetWobble(mRow, mCol, aDX, aDY, aSwayAlpha);
        aG.SetColorizeImages(true);
        aG.SetColor(Quib::Color(255, 255, 255, aBoardAlpha * aSwayAlpha / 255));
        if (aBody != nullptr)
            aG.DrawImageF(aBody, static_cast<float>(aPX - 1) + aDX, static_cast<float>(aPY - 1) + aDY);
        if (anEdge != nullptr) {
            // The edge sways with the body but ignores the sway opacity, so the colour is set
            // again.
            aG.SetColor(Quib::Color(255, 255, 255, aBoardAlpha));
            aG.DrawImageF(anEdge, static_cast<float>(aPX - 1) + aDX, static_cast<float>(aPY - 1) + aDY);
        }
    } else {
        if (aBoardAlpha < 255) {
            aG.SetColorizeImages(true);
            aG.SetColor(Quib::Color(255, 255, 255, aBoardAlpha));
        }
        if (aBody != nullptr)
            aG.DrawImage(aBody, aPX - 1, aPY - 1);
        if (anEdge != nullptr)
            aG.DrawImage(anEdge, aPX - 1, aPY - 1);
    }

    Quib::Image* aGray = mGrid->GetImage(Mozar::IMAGE_GRAYTILE_20X20);
    if (aGray == nullptr)
        return;
    // The overlays tint the grey tile. They follow the bump but not the sway.
    Quib::Graphics anOverlay(*g);
    anOverlay.SetColorizeImages(true);
    int32_t aFlash = mGrid->GetSolvedFlashAlpha();
    if (aFlash > 0) {
        anOverlay.SetDrawMode(Quib::DRAW_NORMAL);
        anOverlay.SetColor(Quib::Color(255, 252, 27, aBoardAlpha * aFlash / 255));
        anOverlay.DrawImage(aGray, aPX, aPY);
    }
    if (mGrid->mGlintActive) {
        // Tiles with the same row plus column share one intensity, so the glint lies along
        // diagonals: (2,5) and (3,4) both ask for 7.
        double anIntensity = mGrid->GetGlintIntensity(mRow + mCol);
        if (anIntensity > 0.0) {
            anOverlay.SetDrawMode(Quib::DRAW_ADDITIVE);
            anOverlay.SetColor(Quib::Color(255, 255, 128, static_cast<int32_t>(aBoardAlpha * anIntensity * 80 / 255)));
            anOverlay.DrawImage(aGray, aPX, aPY);
        }
    }
    // The landing flash fades over 100 updates: on an opaque board its alpha is 200 at first and
    // 100 after 50 updates. The limit also keeps the alpha from going negative.
    if (mTicksSinceLanding < 100) {
        anOverlay.SetDrawMode(Quib::DRAW_ADDITIVE);
        anOverlay.SetColor(Quib::Color(
            255, 255, 255, static_cast<int32_t>((1.0 - 0.01 * mTicksSinceLanding) * aBoardAlpha * 200 / 255)));
        anOverlay.DrawImage(aGray, aPX, aPY);
    }
}

void Tile::DrawTrail(Quib::Graphics* g, int32_t theX, int32_t theY)
{
    static const int32_t kTrailImages[4] = {Mozar::IMAGE_TILETRAIL_UP, Mozar::IMAGE_TILETRAIL_RIGHT,
                                            Mozar::IMAGE_TILETRAIL_DOWN, Mozar::IMAGE_TILETRAIL_LEFT};
    // Guards the table index. The table's order must match the direction numbers.
    if (mDir < 0 || mDir > 3)
        return;
    Quib::Image* anImage = mGrid->GetImage(kTrailImages[mDir]);
    Quib::Image* aRight = mGrid->GetImage(Mozar::IMAGE_TILETRAIL_RIGHT);
    Quib::Image* aLeft = mGrid->GetImage(Mozar::IMAGE_TILETRAIL_LEFT);
    if (anImage == nullptr || aRight == nullptr || aLeft == nullptr)
        return;
    int32_t aLength = aRight->GetWidth();
    // The trail grows with the flight: the part longer than the distance flown is cut off. A
    // length of 100 after 30 pixels leaves 30 visible; at distance 0 nothing is drawn.
    int32_t aCut = std::max(0, aLength - mDistance);
    if (aCut >= aLength)
        return;

    int32_t aX = theX, aY = theY;
    Quib::Rect aSrc(0, 0, anImage->GetWidth(), anImage->GetHeight());
    // The part of the image that reaches behind a 20-pixel tile. Right and down flights shift the
    // drawing corner back by it, as their tail lies on the low side.
    int32_t aBack = aLeft->GetWidth() - 20;
    const Quib::Point& anOrigin = mGrid->GetOrigin();
    switch (mDir) {
    case Mozar::DIR_UP:
        aSrc.mHeight -= aCut;
        // Position and source move by the same amount, so clipping at the board's top does not
        // shift what remains visible.
        if (aY < anOrigin.mY) {
            int32_t anOver = anOrigin.mY - aY;
            aY += anOver;
            aSrc.mY += anOver;
            aSrc.mHeight -= anOver;
        }
        break;
    case Mozar::DIR_RIGHT:
        aX -= aBack;
        aX += aCut;
        aSrc.mX += aCut;
        aSrc.mWidth -= aCut;
        if (aX + aSrc.mWidth > anOrigin.mX + 320)
            aSrc.mWidth = anOrigin.mX + 320 - aX;
        break;
    case Mozar::DIR_DOWN:
        aY -= aBack;
        aY += aCut;
        aSrc.mY += aCut;
        aSrc.mHeight -= aCut;
        if (aY + aSrc.mHeight > anOrigin.mY + 320)
            aSrc.mHeight = anOrigin.mY + 320 - aY;
        break;
    case Mozar::DIR_LEFT:
        aSrc.mWidth -= aCut;
        if (aX < anOrigin.mX) {
            int32_t anOver = anOrigin.mX - aX;
            aX += anOver;
            aSrc.mX += anOver;
            aSrc.mWidth -= anOver;
        }
        break;
    }
    // Clipping may have used up the whole image or gone below zero.
    if (aSrc.mWidth <= 0 || aSrc.mHeight <= 0)
        return;
    Quib::Graphics aG(*g);
    aG.SetColorizeImages(true);
    aG.SetColor(Quib::Color(255, 255, 255, std::min(mGlow, 255) * mGrid->mAlpha / 255));
    aG.DrawImage(anImage, aX, aY, aSrc);
}
