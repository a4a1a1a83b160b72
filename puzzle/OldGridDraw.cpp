// Mozar::OldGrid drawing: the finished picture, cell backgrounds, tiles, blinks, highlight and aim.
#include "puzzle/OldGrid.h"

#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "puzzle/PuzzleHost.h"
#include "puzzle/Tile.h"

namespace Mozar {

namespace {

// Paints the board in layers, from the cell backgrounds up to the aim, so that each layer lies
// over the ones before it. Draw either shows the finished picture alone and returns, or runs
// DrawCells, the tiles, the blinks, the highlight and DrawAim in that order. Layers that need
// their own tint or additive mode set them on a separate Graphics copy, and the board's mAlpha is
// worked into their colours. Cells and tiles are given the same reveal limit, so they agree on how
// much of a solved board already shows the picture.
const double kPi = 3.14159265358979323846;

} // namespace

void OldGrid::Draw(Quib::Graphics* g, bool theDrawAim, bool theDrawPicture, bool theDrawGlint)
{
    int32_t w, h;
    GetCellSize(w, h);
    Quib::Image* aPictureTile = GetImage(mIsThumbnail ? IMAGE_GRAYTILE_6X6 : IMAGE_GRAYTILE_20X20);

    // 1. The finished picture alone.
    if (theDrawPicture && mHasPicture) {
        // A picture request ends here even when its image is missing; it does not fall back to
        // drawing the tiles.
        if (aPictureTile == nullptr)
            return;
        Quib::Graphics aG(*g);
        aG.SetColorizeImages(true);
        for (int32_t r = 0; r < mNumRows; r++) {
            for (int32_t c = 0; c < mNumCols; c++) {
                Quib::Color aColor = mCells[r][c].mPictureColor;
                // Only the local copy of the colour takes the board's opacity; the cell keeps its
                // own colour unchanged.
                aColor.mAlpha = mAlpha;
                aG.SetColor(aColor);
                aG.DrawImage(aPictureTile, mOrigin.mX + c * w, mOrigin.mY + r * h);
            }
        }
        return;
    }

    // The plain copy for cell images and tiles.
    Quib::Graphics aCellG(*g);
    if (mAlpha < 255) {
        aCellG.SetColorizeImages(true);
        aCellG.SetColor(Quib::Color(255, 255, 255, mAlpha));
    }

    // 2. Cell backgrounds.
    bool aReveal = mSolved && !mTilesMoving && mHasPicture && !mReplayActive;
    // The limit is a row-major cell index that grows as mRevealCount falls. On a 10 by 10 board it
    // starts at 100 - 100 = 0, and after one step of 3 it is 3, so cells 0 to 2 show the picture.
    int32_t aRevealLimit = mNumRows * mNumCols - mRevealCount;
    DrawCells(&aCellG, theDrawGlint, aReveal, aRevealLimit);

    // 3. Tiles.
    for (int32_t i = 0; i < mTiles.Count(); i++) {
        Tile* aTile = mTiles[i];
        // A tile in a revealed cell is left out, or it would cover the picture DrawCells has just
        // painted there.
        if (aReveal && aTile->GetCellIndex() < aRevealLimit)
            continue;
        aTile->Draw(&aCellG);
    }

    // 4. Blinks.
    if (!mIsThumbnail) {
        Quib::Graphics aG(*g);
        aG.SetColorizeImages(true);
        aG.SetDrawMode(Quib::DRAW_ADDITIVE);
        for (int32_t r = 0; r < mNumRows; r++) {
            for (int32_t c = 0; c < mNumCols; c++) {
                const Cell& aCell = mCells[r][c];
                if (aCell.mBlinkState == 0)
                    continue;
                Quib::Image* aGlow = GetImage(aCell.mBlinkIsHint ? IMAGE_TILE_GLOW : IMAGE_TILE_REDGLOW);
                if (aGlow == nullptr)
                    continue;
                // BlinkCell stores its delay as a negative value, which must show as no glow.
                int32_t aBlink = aCell.mBlinkAlpha > 0 ? aCell.mBlinkAlpha : 0;
                // 255 * 0.00616 is about 1.571, a quarter turn, so the sine climbs from 0 to 1 as
                // the blink rises. At 127 it is about 0.70, which with mAlpha 255 gives an alpha
                // of 179.
                aG.SetColor(Quib::Color(255, 255, 255, static_cast<int32_t>(std::sin(aBlink * 0.00616) * mAlpha)));
                aG.DrawImage(aGlow, mOrigin.mX + c * w - 5, mOrigin.mY + r * h - 5);
            }
        }
    }

    // 5. Highlight.
    if (!mSolved && mHighlightActive && IsInside(mHighlightRow, mHighlightCol)) {
        Quib::Image* aCursor = GetImage(IMAGE_AIM_CURSOR_BLUE);
        if (aCursor != nullptr) {
            Quib::Graphics aG(*g);
            aG.SetColorizeImages(true);
            // The fade-in and the board's opacity multiply: 128 * 128 / 255 gives 64.
            aG.SetColor(Quib::Color(255, 255, 255, mHighlightAlpha * mAlpha / 255));
            aG.DrawImage(aCursor, mOrigin.mX + mHighlightCol * w - 5, mOrigin.mY + mHighlightRow * h - 5);
        }
    }

    // 6. Cursor and the lane's arrows.
    if (theDrawAim && !mSolved && IsInside(mCursorRow, mCursorCol))
        DrawAim(&aCellG);
}

// Cells whose row-major index is below theRevealLimit get the picture colour and nothing else, but
// only while theReveal is set; the others get their background, glint and sticky spot.
void OldGrid::DrawCells(Quib::Graphics* g, bool theDrawGlint, bool theReveal, int32_t theRevealLimit)
{
    int32_t w, h;
    GetCellSize(w, h);
    Quib::Image* aPictureTile = GetImage(mIsThumbnail ? IMAGE_GRAYTILE_6X6 : IMAGE_GRAYTILE_20X20);
    Quib::Image* aPlayfield = mIsThumbnail ? nullptr : GetImage(IMAGE_PLAYFIELD);
    // This time base and the two sines below match GetWobble, so a background sways by the same
    // offset that method reports for its cell.
    double t = mFrame / 30.0;

    Quib::Graphics aPictureG(*g);
    aPictureG.SetColorizeImages(true);
    Quib::Graphics aGlintG(*g);
    aGlintG.SetColorizeImages(true);
    aGlintG.SetDrawMode(Quib::DRAW_ADDITIVE);

    for (int32_t r = 0; r < mNumRows; r++) {
        for (int32_t c = 0; c < mNumCols; c++) {
            const Cell& aCell = mCells[r][c];
            int32_t aX = mOrigin.mX + c * w;
            int32_t aY = mOrigin.mY + r * h;
            if (theReveal && r * mNumCols + c < theRevealLimit) {
                if (aPictureTile != nullptr) {
                    Quib::Color aColor = aCell.mPictureColor;
                    aColor.mAlpha = mAlpha;
                    aPictureG.SetColor(aColor);
                    aPictureG.DrawImage(aPictureTile, aX - 1, aY - 1);
                }
                continue;
            }
            // Stays null for an ordinary cell at full size, where the playfield itself serves as
            // the background.
            Quib::Image* aBack = nullptr;
            int32_t anOffset = 0;
            if (aCell.mIsTarget) {
                aBack = GetImage(mIsThumbnail ? IMAGE_TILEBACK_WANTTILE_6X6 : IMAGE_TILEBACK_WANTTILE_20X20);
                anOffset = mIsThumbnail ? 0 : -1;
            } else if (mIsThumbnail) {
                aBack = GetImage(IMAGE_TILEBACK_6X6);
            }
            // The position is r + c, so a glint lights whole diagonals and sweeps from the top
            // left corner to the bottom right.
            double anIntensity = (mGlintActive && theDrawGlint) ? GetGlintIntensity(r + c) : 0.0;
            // The peak is low: at mAlpha 255 and intensity 1.0 the alpha is 255 * 30 / 255 = 30.
            Quib::Color aGlintColor(255, 255, 128, static_cast<int32_t>(mAlpha * anIntensity * 30 / 255));

            bool aDrawn = false;
            // Shoot stores a tile in its cell before the tile arrives, so the background must stay
            // visible while that tile is still moving.
            if (aBack != nullptr && (aCell.mTile == nullptr || aCell.mTile->IsMoving())) {
                aDrawn = true;
                if (mWobble && !mIsThumbnail) {
                    float aDX = static_cast<float>(std::sin(0.66 * t + c));
                    float aDY = static_cast<float>(std::sin(0.9 * t + r));
                    g->DrawImageF(aBack, static_cast<float>(aX + anOffset) + aDX,
                                  static_cast<float>(aY + anOffset) + aDY);
                } else {
                    g->DrawImage(aBack, aX + anOffset, aY + anOffset);
                    if (anIntensity > 0.0) {
                        aGlintG.SetColor(aGlintColor);
                        aGlintG.DrawImage(aBack, aX + anOffset, aY + anOffset);
                    }
                }
                if (aCell.mIsSticky) {
                    Quib::Image* aSpot = GetImage(mIsThumbnail ? IMAGE_STICKYSPOT_6X6 : IMAGE_STICKYSPOT_20X20);
                    if (aSpot != nullptr)
                        g->DrawImage(aSpot, aX, aY);
                }
            }
            if (!aDrawn && aPlayfield != nullptr && !mWobble && anIntensity > 0.0) {
                // Lights the floor under the cell: the playfield lies at (0, 0) of the screen.
                aGlintG.SetColor(aGlintColor);
                aGlintG.DrawImage(aPlayfield, aX + anOffset, aY + anOffset, Quib::Rect(aX, aY, 20, 20));
            }
        }
    }
}

// Expects a cursor inside the board, which Draw checks. Without mShowPath only the red cursor is
// drawn and no arrows.
void OldGrid::DrawAim(Quib::Graphics* g)
{
    int32_t w, h;
    GetCellSize(w, h);
    Quib::Image* aCursor = GetImage(mShowPath ? IMAGE_AIM_CURSOR : IMAGE_AIM_CURSOR_RED);
    if (aCursor != nullptr)
        g->DrawImage(aCursor, mOrigin.mX + mCursorCol * w - 5, mOrigin.mY + mCursorRow * h - 5);
    if (!mShowPath)
        return;
    bool aPulling = mCanPull && mCursorCol == mPullCol && mCursorRow == mPullRow;
    // Arrows need a move to show: a landing with a tile left to shoot, or the cursor resting on
    // the tile that can be pulled.
    if (!((mCanLand && mTilesLeft > 0) || aPulling))
        return;
    Quib::Image* anArrow = GetImage(IMAGE_AIM_ARROW);
    // The direction indexes kAngles below, so a value outside 0 to 3 has to stop here.
    if (anArrow == nullptr || mAimDir < 0 || mAimDir > 3)
        return;
    static const double kAngles[4] = {90.0, 0.0, 270.0, 180.0};
    // A pulled tile leaves against the aim, so its arrows turn by half a circle, for example from
    // 90 to 270 degrees.
    double anAngle = (kAngles[mAimDir] + (aPulling ? 180.0 : 0.0)) * kPi / 180.0;
    int32_t aShift = static_cast<int32_t>(mAimWobble);
    // Arrows are placed every second cell back towards the edge the shot comes from. Aiming right
    // with the cursor at column 5, a shot puts them at columns 3, 1 and -1, and a pull at 4, 2, 0
    // and -2.
    for (int32_t aDistance = aPulling ? 1 : 2; aDistance <= 2 * kMaxGridSize + 2; aDistance += 2) {
        int32_t aCol = mCursorCol, aRow = mCursorRow;
        StepInDirection(aCol, aRow, mAimDir, -aDistance);
        int32_t aX = mOrigin.mX + aCol * w;
        int32_t aY = mOrigin.mY + aRow * h;
        // The same stepping is used here on pixels instead of cells, to slide the arrows along the
        // lane by the sway.
        StepInDirection(aX, aY, mAimDir, -aShift);
        g->DrawImageRotated(anArrow, aX, aY, anAngle, 10, 10);
        // Tested after drawing, so one arrow appears outside the board before the loop ends.
        if (!IsInside(aRow, aCol))
            break;
    }
}

} // namespace Mozar
