// Mozar::OldGrid cursor, click feedback, blinks, highlight and the search for a pullable loose tile.
#include "puzzle/OldGrid.h"

#include <algorithm>

#include "puzzle/PuzzleHost.h"
#include "puzzle/Tile.h"

namespace Mozar {

// Tracks the cell under the cursor, answers a click on it with a reason code and a sound, and runs
// the blinks, the highlight and the search for a loose tile. A click on the aimed landing or pull
// cell skips the test and gives no feedback. Both ways of starting a blink fill the cell's blink
// fields and raise mBlinksActive, without which UpdateBlinks returns at once. The tile searches
// share one test, which asks for a free straight way from the tile to an edge.
void OldGrid::SetCursor(int32_t theCol, int32_t theRow, bool theShowPath)
{
    mShowPath = theShowPath;
    if (IsInside(theRow, theCol)) {
        mCursorCol = theCol;
        mCursorRow = theRow;
    } else {
        // (-1, -1) stands for no cell, so the IsInside tests made before the cursor is used fail.
        mCursorCol = -1;
        mCursorRow = -1;
    }
}

// UpdateAim fills in the landing and pull cells even when the move is not allowed, so each
// comparison counts only together with its flag.
bool OldGrid::IsCursorOnAim() const
{
    if (!IsInside(mCursorRow, mCursorCol))
        return false;
    if (mCanLand && mCursorCol == mLandingCol && mCursorRow == mLandingRow)
        return true;
    return mCanPull && mCursorCol == mPullCol && mCursorRow == mPullRow;
}

void OldGrid::StartFeedbackBlink(int32_t theRow, int32_t theCol)
{
    Cell& aCell = mCells[theRow][theCol];
    aCell.mBlinkState = 1;
    aCell.mBlinkAlpha = 0;
    aCell.mBlinkIsHint = false;
    // Without looping, UpdateBlinks ends the blink after one rise and fall.
    aCell.mBlinkLoops = false;
    mBlinksActive = true;
}

// Returns 0 off the board, 1 for a fixed cell, 4 for a tile on a sticky cell, 2 when at least one
// lane is clear up to the cell and 3 when all four are blocked. The fixed test comes first, so a
// cell that is both fixed and sticky gives 1.
int32_t OldGrid::TestCursorCell()
{
    int32_t aRow = mCursorRow, aCol = mCursorCol;
    if (!IsInside(aRow, aCol))
        return 0;
    const Cell& aCell = mCells[aRow][aCol];
    if (aCell.mIsFixed) {
        StartFeedbackBlink(aRow, aCol);
        return 1;
    }
    if (aCell.mTile != nullptr && aCell.mIsSticky) {
        StartFeedbackBlink(aRow, aCol);
        return 4;
    }
    for (int32_t d = 0; d < 4; d++) {
        int32_t aLaneCol, aLaneRow;
        GetLaneStart(d, (d == DIR_UP || d == DIR_DOWN) ? aCol : aRow, aLaneCol, aLaneRow);
        bool aClear = true;
        // The walk ends on reaching the cell, whose own tile is therefore not looked at. For
        // column 3 and a shot to the right it checks columns 0, 1 and 2; a cell on the starting
        // edge is clear at once.
        while (!(aLaneCol == aCol && aLaneRow == aRow)) {
            if (mCells[aLaneRow][aLaneCol].mTile != nullptr) {
                aClear = false;
                break;
            }
            StepInDirection(aLaneCol, aLaneRow, d, 1);
        }
        if (aClear)
            return 2;
    }
    return 3;
}

int32_t OldGrid::HandleCursorClick()
{
    int32_t aResult = 0;
    if (IsInside(mCursorRow, mCursorCol) && !IsCursorOnAim())
        aResult = TestCursorCell();
    switch (aResult) {
    case 1:
        mApp->PlaySample(SOUND_ILLEGAL_FIXED);
        break;
    case 2:
        mApp->PlaySample(SOUND_ILLEGAL_NOTHING);
        break;
    case 3:
        mApp->PlaySample(SOUND_ILLEGAL_BLOCKED);
        break;
    default:
        break;
    }
    return aResult;
}

void OldGrid::BlinkCell(int32_t theRow, int32_t theCol, int32_t theDelay)
{
    if (!IsInside(theRow, theCol))
        return;
    Cell& aCell = mCells[theRow][theCol];
    aCell.mBlinkState = 1;
    // A negative start is the delay: with theDelay 70 the value climbs by 7 and needs 10 updates
    // to reach 0, and Draw shows it as 0 until then.
    aCell.mBlinkAlpha = -theDelay;
    aCell.mBlinkIsHint = true;
    aCell.mBlinkLoops = true;
    aCell.mBlinkPause = 25;
    mBlinksActive = true;
}

// Only the looping ends here. A blink under way still finishes its rise and fall, and UpdateBlinks
// then clears its state.
void OldGrid::StopBlinking()
{
    for (int32_t r = 0; r < mNumRows; r++)
        for (int32_t c = 0; c < mNumCols; c++)
            mCells[r][c].mBlinkLoops = false;
}

void OldGrid::UpdateBlinks()
{
    // Runs every update, where a blink is rare: a board with none skips the walk; otherwise the
    // size is held in locals so that a cell's store does not make the loop read it again.
    if (!mBlinksActive)
        return;
    bool anyLeft = false;
    const int32_t aRows = mNumRows, aCols = mNumCols;
    for (int32_t r = 0; r < aRows; r++) {
        for (int32_t c = 0; c < aCols; c++) {
            Cell& aCell = mCells[r][c];
            if (aCell.mBlinkState == 0)
                continue;
            if (aCell.mBlinkState == 1) {
                // A rise from 0 takes 37 updates: 36 steps give 252, and the next gives 259, which
                // is cut to 255.
                aCell.mBlinkAlpha += 7;
                if (aCell.mBlinkAlpha >= 255) {
                    aCell.mBlinkAlpha = 255;
                    aCell.mBlinkState = 2;
                }
            } else if (aCell.mBlinkState == 2) {
                aCell.mBlinkAlpha -= 7;
                if (aCell.mBlinkAlpha < 1) {
                    aCell.mBlinkAlpha = 0;
                    if (!aCell.mBlinkLoops) {
                        aCell.mBlinkState = 0;
                    } else if (--aCell.mBlinkPause < 1) {
                        aCell.mBlinkPause = 25;
                        aCell.mBlinkState = 1;
                    }
                }
            }
            anyLeft = anyLeft || aCell.mBlinkState != 0;
        }
    }
    mBlinksActive = anyLeft;
}

void OldGrid::SetHighlight(int32_t theRow, int32_t theCol)
{
    // Naming the same cell again must not reset the alpha, or repeated calls would hold the
    // fade-in at 0.
    if (mHighlightActive && mHighlightRow == theRow && mHighlightCol == theCol)
        return;
    mHighlightActive = true;
    mHighlightRow = theRow;
    mHighlightCol = theCol;
    mHighlightAlpha = 0;
}

bool OldGrid::AnyTileIn(int32_t theRow0, int32_t theRow1, int32_t theCol0, int32_t theCol1) const
{
    // A reversed range is empty and holds no tile. HasClearLineToEdge relies on this: for row 0 it
    // asks for rows 0 to -1 and finds the way up clear.
    if (theRow0 > theRow1 || theCol0 > theCol1)
        return false;
    int32_t aRow0 = std::max(theRow0, 0), aRow1 = std::min(theRow1, mNumRows - 1);
    int32_t aCol0 = std::max(theCol0, 0), aCol1 = std::min(theCol1, mNumCols - 1);
    for (int32_t r = aRow0; r <= aRow1; r++)
        for (int32_t c = aCol0; c <= aCol1; c++)
            if (mCells[r][c].mTile != nullptr)
                return true;
    return false;
}

bool OldGrid::HasClearLineToEdge(int32_t theRow, int32_t theCol) const
{
    if (!AnyTileIn(0, theRow - 1, theCol, theCol))
        return true;
    if (!AnyTileIn(theRow + 1, mNumRows - 1, theCol, theCol))
        return true;
    if (!AnyTileIn(theRow, theRow, 0, theCol - 1))
        return true;
    return !AnyTileIn(theRow, theRow, theCol + 1, mNumCols - 1);
}

// Indexes the cell unchecked, so callers must pass a place on the board.
bool OldGrid::IsHintTile(int32_t theRow, int32_t theCol) const
{
    const Cell& aCell = mCells[theRow][theCol];
    return !aCell.mIsTarget && !aCell.mIsFixed && aCell.mTile != nullptr && HasClearLineToEdge(theRow, theCol);
}

bool OldGrid::FindHintTile(int32_t& theRow, int32_t& theCol) const
{
    for (int32_t r = 0; r < mNumRows; r++) {
        for (int32_t c = 0; c < mNumCols; c++) {
            if (IsHintTile(r, c)) {
                theRow = r;
                theCol = c;
                return true;
            }
        }
    }
    return false;
}

// theRow and theCol carry the start in and the found cell out; they stay as they were when nothing
// is found. A skip cell of (-1, -1) skips nothing.
bool OldGrid::FindNextHintTile(int32_t& theRow, int32_t& theCol, int32_t theSkipRow, int32_t theSkipCol) const
{
    // Every row starts at the given column, not only the first (callers start at (0, 0)).
    int32_t aStartRow = std::max(theRow, 0);
    int32_t aStartCol = std::max(theCol, 0);
    for (int32_t r = aStartRow; r < mNumRows; r++) {
        for (int32_t c = aStartCol; c < mNumCols; c++) {
            if (r == theSkipRow && c == theSkipCol)
                continue;
            if (IsHintTile(r, c)) {
                theRow = r;
                theCol = c;
                return true;
            }
        }
    }
    return false;
}

} // namespace Mozar
