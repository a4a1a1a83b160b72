// Mozar::OldGrid rules of play: aiming, shooting, pulling, tile callbacks, solving, undo and move text.
#include "puzzle/OldGrid.h"

#include <algorithm>

#include "puzzle/PuzzleHost.h"
#include "puzzle/Tile.h"

namespace Mozar {

namespace {

// Plays the game along lanes: an aim is a direction and a lane index, and UpdateAim scans that
// lane from its starting edge to find where a shot lands, which tile can be pulled and what is
// allowed. Shoot, Pull and the undo methods act on this shared result, so the aim must be current
// before they run; those that change a cell refresh it afterwards. They also keep the tile count,
// the app's queue and, for recorded moves, the history in step. The tile callbacks bump neighbours
// and return tiles spent on a bounce or fly-through. The FindAim methods work backwards, from a
// cell to an aim that reaches it.
bool IsVertical(int32_t theDir)
{
    return theDir == DIR_UP || theDir == DIR_DOWN;
}

} // namespace

// Gives the cell where a tile flying in theDir enters the board; theIndex is a column for vertical
// lanes and a row otherwise, and is not range-checked. On a board of 8 rows, up with index 3 gives
// column 3, row 7.
void OldGrid::GetLaneStart(int32_t theDir, int32_t theIndex, int32_t& theCol, int32_t& theRow) const
{
    switch (theDir) {
    case DIR_UP:
        theCol = theIndex;
        theRow = mNumRows - 1;
        break;
    case DIR_RIGHT:
        theCol = 0;
        theRow = theIndex;
        break;
    case DIR_DOWN:
        theCol = theIndex;
        theRow = 0;
        break;
    case DIR_LEFT:
        theCol = mNumCols - 1;
        theRow = theIndex;
        break;
    default:
        // No lane exists for an unknown direction; the (-1, -1) makes UpdateAim refuse the aim.
        theCol = -1;
        theRow = -1;
        break;
    }
}

// Tests only the edge that theDir leads to, so a place before the starting edge does not count as
// past.
bool OldGrid::IsPastEdge(int32_t theCol, int32_t theRow, int32_t theDir) const
{
    switch (theDir) {
    case DIR_UP:
        return theRow < 0;
    case DIR_RIGHT:
        return theCol > mNumCols - 1;
    case DIR_DOWN:
        return theRow > mNumRows - 1;
    case DIR_LEFT:
        return theCol < 0;
    default:
        return false;
    }
}

void OldGrid::SetAim(int32_t theIndex, int32_t theDir)
{
    mAimIndex = theIndex;
    mAimDir = theDir;
    UpdateAim();
}

void OldGrid::UpdateAim()
{
    int32_t aCol, aRow;
    GetLaneStart(mAimDir, mAimIndex, aCol, aRow);
    mStartCol = mLandingCol = aCol;
    mStartRow = mLandingRow = aRow;
    mCanLand = true;
    mFlyThrough = false;
    mCanPull = false;
    mPullCol = aCol;
    mPullRow = aRow;
    // An aim that names no lane of this board (a damaged move text, a stray index) allows nothing.
    if (!IsInside(aRow, aCol)) {
        mCanLand = false;
        return;
    }
    int32_t aSteps = 0;
    // Takes its arguments by value, so this look one step ahead does not move the scan.
    auto IsOnFarEdge = [this](int32_t theCol, int32_t theRow) {
        StepInDirection(theCol, theRow, mAimDir, 1);
        return IsPastEdge(theCol, theRow, mAimDir);
    };
    // Stops on the first tile or on the far-edge cell, so aRow and aCol stay on the board.
    while (!IsOnFarEdge(aCol, aRow) && mCells[aRow][aCol].mTile == nullptr) {
        // The landing walks with the scan: on an empty lane it ends on the far-edge cell.
        StepInDirection(aCol, aRow, mAimDir, 1);
        aSteps++;
        mLandingCol = aCol;
        mLandingRow = aRow;
    }
    mPullCol = aCol;
    mPullRow = aRow;
    const Cell& aStop = mCells[aRow][aCol];
    // An empty stop means the whole lane is empty: a shot crosses it and leaves, and the landing
    // stays on the far-edge cell, from which Shoot works out the exit.
    if (aStop.mTile == nullptr) {
        mCanLand = false;
        mFlyThrough = true;
    } else if (aSteps >= 1) {
        // Steps back from the blocking tile to the free cell before it. Aiming right with the
        // first tile at column 4, the pull cell is column 4 and the landing is column 3.
        mLandingCol = aCol;
        mLandingRow = aRow;
        StepInDirection(mLandingCol, mLandingRow, mAimDir, -1);
    } else {
        // The tile sits on the starting edge and leaves no room to land, though it may still be
        // pulled.
        mCanLand = false;
    }
    mCanPull = aStop.mTile != nullptr && !aStop.mIsFixed && !aStop.mIsSticky;
}

// True only for a shot that will stay on the board. A bounce gives false with theBounces set, and
// a fly-through gives plain false, yet Shoot carries out both.
bool OldGrid::CanShoot(bool& theBounces) const
{
    theBounces = false;
    if (mSolved || mTilesLeft < 1 || !mCanLand)
        return false;
    int32_t aCol = mLandingCol, aRow = mLandingRow;
    StepInDirection(aCol, aRow, mAimDir, 1);
    if (IsInside(aRow, aCol) && IsBouncer(aRow, aCol)) {
        theBounces = true;
        return false;
    }
    return mCells[mLandingRow][mLandingCol].mTile == nullptr;
}

bool OldGrid::Shoot(bool theRecord)
{
    if (mSolved || (!mCanLand && !mFlyThrough) || mTilesLeft < 1)
        return false;
    int32_t aBeyondCol = mLandingCol, aBeyondRow = mLandingRow;
    StepInDirection(aBeyondCol, aBeyondRow, mAimDir, 1);
    bool aBounce = mCanLand && IsInside(aBeyondRow, aBeyondCol) && IsBouncer(aBeyondRow, aBeyondCol);

    // A fly-through tile is made for the place one step past the far edge: on 10 columns, aiming
    // right, that is column 10.
    int32_t aTileRow = mFlyThrough ? aBeyondRow : mLandingRow;
    int32_t aTileCol = mFlyThrough ? aBeyondCol : mLandingCol;
    Tile* aTile = CreateTile(aTileRow, aTileCol);
    // A bouncing or passing tile must not occupy a cell, or later lane scans would stop at it.
    if (!aBounce && !mFlyThrough)
        mCells[mLandingRow][mLandingCol].mTile = aTile;
    aTile->FlyIn(mStartRow, mStartCol, mAimDir, aBounce);

    // Spent for every kind of shot; OnTileBounced or OnTileFlewOut gives it back when the tile
    // does not stay.
    mTilesLeft--;
    if (theRecord) {
        mMoveCount++;
        int32_t aKind = aBounce ? MOVE_BOUNCE : (mFlyThrough ? MOVE_FLYTHROUGH : MOVE_ADD);
        mHistory.Add(Move{mAimDir, mAimIndex, -1, aKind});
    }
    mApp->PlaySample(SOUND_TILE_MOVING);
    // The count follows the store of the new tile, so the solved test below takes that tile in
    // while it is still flying.
    CountCells();
    if (mEmptyTargets == 0)
        SetSolved();
    UpdateAim();
    if (mNotifyApp)
        mApp->TakeQueueTile();
    return true;
}

bool OldGrid::Pull(bool theRecord, bool theForce)
{
    if (!IsInside(mPullRow, mPullCol))
        return false;
    Cell& aCell = mCells[mPullRow][mPullCol];
    // Force lifts only the sticky rule; a tile on a fixed cell stays where it is.
    bool aForced = !mCanPull && theForce && aCell.mIsSticky && aCell.mTile != nullptr && !aCell.mIsFixed;
    if (mSolved || (!mCanPull && !aForced) || aCell.mTile == nullptr)
        return false;
    // The record names the pulled tile's own place; UpdateAim below moves the candidate on.
    int32_t aPosition = IsVertical(mAimDir) ? mPullRow : mPullCol;
    Tile* aTile = aCell.mTile;
    // The cell is emptied before UpdateAim runs, so the new scan passes it and finds the next tile
    // in the lane.
    aCell.mTile = nullptr;
    aTile->FlyOut(OppositeDirection(mAimDir));

    mTilesLeft++;
    UpdateAim();
    if (mNotifyApp)
        mApp->PushQueueTile();
    if (theRecord) {
        mHistory.Add(Move{mAimDir, mAimIndex, aPosition, MOVE_REMOVE});
        mMoveCount++;
    }
    mApp->PlaySample(SOUND_TILE_MOVING);
    CountCells();
    return true;
}

// Gives the row or column of the tile that can be pulled, the same number Pull records, or -1 when
// there is none.
int32_t OldGrid::GetPullPosition() const
{
    if (mSolved || !mCanPull || !IsInside(mPullRow, mPullCol) || mCells[mPullRow][mPullCol].mTile == nullptr)
        return -1;
    return IsVertical(mAimDir) ? mPullRow : mPullCol;
}

void OldGrid::OnTileLanded(int32_t theRow, int32_t theCol, int32_t theDir)
{
    if (IsInside(theRow, theCol)) {
        const Cell& aCell = mCells[theRow][theCol];
        // A sticky target starts the target sound twice, as the game always did.
        if (aCell.mIsSticky)
            mApp->PlaySample(SOUND_TILE_TARGET);
        if (aCell.mIsTarget)
            mApp->PlaySample(SOUND_TILE_TARGET);
        else
            mApp->PlaySample(SOUND_TILE_NON_TARGET);
    }
    BumpTiles(theRow, theCol, theDir);
}

// Returns the tile that Shoot spent and pushes the neighbours against theDir.
void OldGrid::OnTileBounced(int32_t theRow, int32_t theCol, int32_t theDir)
{
    BumpTiles(theRow, theCol, OppositeDirection(theDir));
    mTilesLeft++;
    if (mNotifyApp)
        mApp->PushQueueTile();
    UpdateAim();
}

// No cell changed, so unlike after a bounce the aim is not refreshed. Pull needs no such callback
// for its count, which it raises at once.
void OldGrid::OnTileFlewOut(int32_t /*theRow*/, int32_t /*theCol*/, int32_t /*theDir*/)
{
    mTilesLeft++;
    if (mNotifyApp)
        mApp->PushQueueTile();
}

// Passes a push along the unbroken run of tiles next to the given cell; the first gap or the edge
// ends it.
void OldGrid::BumpTiles(int32_t theRow, int32_t theCol, int32_t theDir)
{
    if (!IsInside(theRow, theCol))
        return;
    int32_t aCount = 0;
    switch (theDir) {
    case DIR_UP:
        aCount = theRow;
        break;
    case DIR_RIGHT:
        aCount = mNumCols - 1 - theCol;
        break;
    case DIR_DOWN:
        aCount = mNumRows - 1 - theRow;
        break;
    case DIR_LEFT:
        aCount = theCol;
        break;
    default:
        return;
    }
    // At most four tiles feel the push, and fewer near the edge that theDir leads to.
    aCount = std::min(aCount, 4);
    int32_t aCol = theCol, aRow = theRow;
    for (int32_t k = 1; k <= aCount; k++) {
        StepInDirection(aCol, aRow, theDir, 1);
        Tile* aTile = mCells[aRow][aCol].mTile;
        if (aTile == nullptr)
            break;
        // aCount is the number of cells in reach, not of tiles. With 4 the successive calls pass
        // (6, 2), (4, 4), (2, 6) and (0, 8).
        aTile->Bump(theDir, 2 * aCount - 2 * k, 2 * k);
    }
}

// Relies on the last CountCells result and does not count again.
void OldGrid::CheckSolved()
{
    if (mEmptyTargets == 0)
        SetSolved();
}

void OldGrid::SetSolved()
{
    mSolved = true;
    // Update lowers this to -1.5 once the tiles rest, and only then counts mRevealCount down to
    // uncover the picture.
    mSolveFade = 1.0;
    mRevealCount = mNumRows * mNumCols;
    mRevealDone = false;
    mApp->PlaySample(SOUND_PUZZLE_COMPLETED);
    mApp->FadeOutAllMusic();
    // A sweep already running is left alone; a new one begins at -25, well before the first
    // diagonal at 0, so it fades in.
    if (!mGlintActive) {
        mGlintActive = true;
        mGlintPos = -25.0;
    }
}

// Undoes a pull and writes no history. The aim must already be that of the recorded move, and
// thePosition is the row or column that Pull stored.
bool OldGrid::PutBackTile(int32_t thePosition)
{
    if (mSolved || mTilesLeft < 1)
        return false;
    if (!IsInside(mStartRow, mStartCol))
        return false;
    // The landing supplies the coordinate that is fixed for the lane; the other one is replaced by
    // thePosition.
    int32_t aRow = mLandingRow, aCol = mLandingCol;
    if (IsVertical(mAimDir))
        aRow = thePosition;
    else
        aCol = thePosition;
    // The position comes from a move record, which may be damaged.
    if (!IsInside(aRow, aCol))
        return false;
    Cell& aCell = mCells[aRow][aCol];
    if (aCell.mTile != nullptr || aCell.mIsFixed)
        return false;
    Tile* aTile = CreateTile(aRow, aCol);
    aCell.mTile = aTile;
    aTile->FlyIn(mStartRow, mStartCol, mAimDir, false);
    mTilesLeft--;
    if (mNotifyApp)
        mApp->TakeQueueTile();
    CountCells();
    UpdateAim();
    return true;
}

// Sends a tile back through the lane from the landing cell towards the entry edge. No cell is
// filled, so the aim stays valid without a refresh.
bool OldGrid::ReverseFlyThrough()
{
    if (mSolved || mTilesLeft < 1)
        return false;
    if (!IsInside(mStartRow, mStartCol))
        return false;
    int32_t aCol = mStartCol, aRow = mStartRow;
    // The tile's place is one step before the entry: column -1 for an aim to the right.
    StepInDirection(aCol, aRow, mAimDir, -1);
    Tile* aTile = CreateTile(aRow, aCol);
    aTile->FlyIn(mLandingRow, mLandingCol, OppositeDirection(mAimDir), false);
    mTilesLeft--;
    if (mNotifyApp)
        mApp->TakeQueueTile();
    CountCells();
    return true;
}

// Keeps mMoveCount in step with the history; the board itself is not touched.
void OldGrid::DropLastMove()
{
    if (mHistory.IsEmpty())
        return;
    mHistory.RemoveLast();
    mMoveCount--;
}

bool OldGrid::IsLaneClearBehind(int32_t theRow, int32_t theCol, int32_t theDir) const
{
    int32_t aCol = theCol, aRow = theRow;
    // Stepping back before the loop leaves the cell's own tile out of the test, which
    // FindAimToPull needs. A cell on the starting edge is clear at once.
    StepInDirection(aCol, aRow, theDir, -1);
    while (IsInside(aRow, aCol)) {
        if (mCells[aRow][aCol].mTile != nullptr)
            return false;
        StepInDirection(aCol, aRow, theDir, -1);
    }
    return true;
}

namespace {

// Takes the preferred direction when it is a candidate, else the first candidate, and turns it into
// an aim at the cell; false when no direction is a candidate.
bool PickAim(const bool theCandidates[4], int32_t theRow, int32_t theCol, int32_t thePreferredDir, int32_t& theDir,
             int32_t& theIndex)
{
    int32_t aDir = 0;
    if (thePreferredDir >= 0 && thePreferredDir < 4 && theCandidates[thePreferredDir])
        aDir = thePreferredDir;
    else
        while (aDir < 4 && !theCandidates[aDir])
            aDir++;
    // Reaching 4 means no direction fits, and theDir and theIndex keep their old values.
    if (aDir == 4)
        return false;
    theDir = aDir;
    theIndex = IsVertical(aDir) ? theCol : theRow;
    return true;
}

} // namespace

bool OldGrid::FindAimForCell(int32_t theRow, int32_t theCol, int32_t thePreferredDir, int32_t& theDir,
                             int32_t& theIndex) const
{
    if (!IsInside(theRow, theCol) || mCells[theRow][theCol].mTile != nullptr)
        return false;
    // A shot stops in the cell when the next cell along its way holds a tile that is not a bouncer
    // and nothing stands between the edge and the cell.
    bool aCandidates[4] = {};
    for (int32_t d = 0; d < 4; d++) {
        int32_t aCol = theCol, aRow = theRow;
        StepInDirection(aCol, aRow, d, 1);
        // Without a tile ahead the shot would not stop here, so an edge cell can never be reached
        // by aiming out over that edge.
        if (!IsInside(aRow, aCol) || mCells[aRow][aCol].mTile == nullptr || IsBouncer(aRow, aCol))
            continue;
        aCandidates[d] = IsLaneClearBehind(theRow, theCol, d);
    }
    return PickAim(aCandidates, theRow, theCol, thePreferredDir, theDir, theIndex);
}

// The result is the direction of the aim, not of the tile's flight: the tile leaves the opposite
// way, so the lane behind it must be clear.
bool OldGrid::FindAimToPull(int32_t theRow, int32_t theCol, int32_t thePreferredDir, int32_t& theDir,
                            int32_t& theIndex) const
{
    if (!IsInside(theRow, theCol))
        return false;
    const Cell& aCell = mCells[theRow][theCol];
    if (aCell.mTile == nullptr || aCell.mIsFixed || aCell.mIsSticky)
        return false;
    bool aCandidates[4] = {};
    for (int32_t d = 0; d < 4; d++)
        aCandidates[d] = IsLaneClearBehind(theRow, theCol, d);
    return PickAim(aCandidates, theRow, theCol, thePreferredDir, theDir, theIndex);
}

std::string OldGrid::GetMovesText() const
{
    std::string aText;
    for (const Move& aMove : mHistory)
        aText += aMove.ToString();
    return aText;
}

// Appends to the history without clearing it and does not move any tile.
void OldGrid::RestoreMoves(const std::string& theText)
{
    // Only whole groups of six characters are read: a text of 14 gives two moves and the last 2
    // characters are ignored.
    for (size_t i = 0; i + 6 <= theText.size(); i += 6) {
        mHistory.Add(Move::FromString(theText.substr(i, 6).c_str()));
        mMoveCount++;
    }
}

} // namespace Mozar
