// Mozar::OldGrid: one puzzle board with its cells, tiles, aim, rules, moves, solving, replay and drawing.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "puzzle/Cell.h"
#include "puzzle/GrowArray.h"
#include "puzzle/Move.h"
#include "puzzle/Uuid.h"

class Tile;

namespace Quib {
class Graphics;
class Image;
} // namespace Quib

namespace Mozar {

class PuzzleHost;

inline constexpr int32_t kMaxGridSize = 32;

// The tints of movable and fixed tiles on thumbnails and in the tile supply.
Quib::Color GetTileColour();
Quib::Color GetFixedTileColour();

// A puzzle board of 1..32 rows and columns kept in a fixed 32 x 32 array. All rule state
// (cells, supply, aim, history) changes at once on a shot or pull; tiles then fly as animation.
// Every failure of construction or of a level file throws Utility::Exception.
class OldGrid {
public:
    PuzzleHost* mApp;
    bool mIsThumbnail = false;
    bool mNotifyApp = true; // report taken and returned tiles to the tile supply
    bool mWobble = false;
    bool mGlintActive = false;
    double mGlintPos = 0.0;
    int32_t mNextGlint = 0;
    bool mGlintEnabled = true;
    Quib::Color mAimColor{255, 80, 80};
    int32_t mNumRows = 0;
    int32_t mNumCols = 0;
    Quib::Point mOrigin;
    Cell mCells[kMaxGridSize][kMaxGridSize];
    GrowArray<Tile*> mTiles; // every tile, also those flying outside the board or fading out
    std::string mLevelText;
    int32_t mTilesLeft = 0;
    int32_t mAimIndex = 0;
    int32_t mAimDir = 0;
    bool mSolved = false;
    int32_t mMoveCount = 0;
    int32_t mPlayTime = 0;
    bool mFlyThrough = false;
    bool mCanLand = false;
    int32_t mLandingCol = 0;
    int32_t mLandingRow = 0;
    int32_t mStartCol = 0;
    int32_t mStartRow = 0;
    bool mCanPull = false;
    int32_t mPullCol = 0;
    int32_t mPullRow = 0;
    int32_t mCursorCol = -1;
    int32_t mCursorRow = -1;
    bool mShowPath = false;
    float mAimWobble = 0.0f;
    bool mAimWobbleRising = false;
    bool mTilesMoving = false;
    std::string mTitle;
    std::string mName;
    int32_t mDifficulty = 0;
    Uuid mUuid;
    bool mHasPicture = false;
    int32_t mRevealCount = 0;
    double mSolveFade = 0.0;
    bool mRevealDone = false;
    GrowArray<Move> mHistory;
    bool mReplayActive = false;
    GrowArray<Move> mReplay;
    int32_t mReplayIndex = 0;
    int32_t mReplayTimer = 0;
    int32_t mReplayDelay = 25;
    bool mReplayPaused = false;
    int32_t mEmptyTargets = 0;
    int32_t mLooseTiles = 0;
    int32_t mTargetCount = 0;
    int32_t mHighlightCol = 0;
    int32_t mHighlightRow = 0;
    int32_t mHighlightAlpha = 0;
    bool mHighlightActive = false;
    int32_t mAlpha = 255;
    int32_t mFrame = 0;
    bool mHasSticky = false;
    // Movable tiles on the board plus the supply, as the level file set them up (-1 for a board
    // painted cell by cell). Flights aside, every move keeps this sum.
    int32_t mTileTotal = -1;

    // theApp may be null: the board then runs on a host with every default (no images, no sound).
    OldGrid(PuzzleHost* theApp, int32_t theNumRows, int32_t theNumCols, Quib::Point theOrigin, bool theIsThumbnail,
            bool theWobble);
    virtual ~OldGrid();
    OldGrid(const OldGrid&) = delete;
    OldGrid& operator=(const OldGrid&) = delete;

    // ---- Level files and board state --------------------------------------------------------
    // Reads a level file (through the data file layer). On failure the board holds what was
    // filled in before it.
    void LoadFromFile(const char* thePath);
    // LoadFromFile, then the replay is off.
    void LoadLevel(const char* thePath);
    // "levels/" + the host's current puzzle file; a name that would leave the data folder throws.
    void LoadCurrentPuzzle();
    // Loads "levels/" + theFileName on a temporary 16 x 16 grid and returns its uuid.
    static Uuid ReadUuidFromFile(const char* theFileName, PuzzleHost* theApp);
    // Reads level-file bytes as LoadFromFile does after opening the file (the same state first).
    void LoadFromText(const std::string& theBytes);
    // The level-file bytes of the last load: what the board started from.
    const std::string& GetLevelText() const { return mLevelText; }

    void Clear();
    void SetCell(int32_t theRow, int32_t theCol, int32_t theKind);
    Tile* CreateTile(int32_t theRow, int32_t theCol);

    void CountCells();
    void CountTilesLeft();
    // "%02d%02d" (row, column) of every movable tile, row-major.
    std::string GetBoardStateText() const;
    // Creates a tile for each whole 4-character pair; pairs naming a cell outside the board, a
    // fixed cell or a cell that already holds a tile are skipped. Then the counters; the supply is
    // the level's tile total less the movable tiles now on the board (when the level came from a
    // file), so that a level with more loose tiles than empty targets resumes with its true supply.
    void RestoreBoardState(const std::string& theText);
    void RemoveLooseTiles();

    // ---- Accessors ---------------------------------------------------------------------------
    int32_t GetNumRows() const { return mNumRows; }
    int32_t GetNumCols() const { return mNumCols; }
    bool IsInside(int32_t theRow, int32_t theCol) const
    {
        return theRow >= 0 && theRow < mNumRows && theCol >= 0 && theCol < mNumCols;
    }
    // These four take board cells (not checked).
    bool IsFixed(int32_t theRow, int32_t theCol) const { return mCells[theRow][theCol].mIsFixed; }
    bool IsTarget(int32_t theRow, int32_t theCol) const { return mCells[theRow][theCol].mIsTarget; }
    bool IsBouncer(int32_t theRow, int32_t theCol) const
    {
        return mCells[theRow][theCol].mIsFixed && mCells[theRow][theCol].mIsBouncer;
    }
    bool IsSticky(int32_t theRow, int32_t theCol) const { return mCells[theRow][theCol].mIsSticky; }
    bool HasTile(int32_t theRow, int32_t theCol) const { return mCells[theRow][theCol].mTile != nullptr; }
    const std::string& GetName() const { return mName; }
    const std::string& GetTitle() const { return mTitle; }
    int32_t GetDifficulty() const { return mDifficulty; }
    const Uuid& GetUuid() const { return mUuid; }
    int32_t GetEmptyTargetCount() const { return mEmptyTargets; }
    int32_t GetLooseTileCount() const { return mLooseTiles; }
    void GetTileCounts(int32_t& theTilesLeft, int32_t& theTargetCount) const
    {
        theTilesLeft = mTilesLeft;
        theTargetCount = mTargetCount;
    }
    int32_t GetTilesLeft() const { return mTilesLeft; }
    int32_t GetMoveCount() const { return mMoveCount; }
    int32_t GetPlayTime() const { return mPlayTime; }
    void SetPlayTime(int32_t theMs) { mPlayTime = theMs; }
    bool IsThumbnail() const { return mIsThumbnail; }
    const Quib::Point& GetOrigin() const { return mOrigin; }
    void SetOrigin(const Quib::Point& theOrigin) { mOrigin = theOrigin; }
    void SetGlintEnabled(bool theEnabled) { mGlintEnabled = theEnabled; }
    const char* GetDifficultyName() const;

    // ---- Geometry ----------------------------------------------------------------------------
    // The cell pitch: 20 x 20 (6 x 6 on thumbnails) while the host has no images.
    void GetCellSize(int32_t& theWidth, int32_t& theHeight) const;
    Quib::Point CellToScreen(int32_t theRow, int32_t theCol, bool theCentre) const;
    // Floors points left of or above the board to negative cells (up to 32 cells away).
    void ScreenToCell(int32_t theX, int32_t theY, int32_t& theRow, int32_t& theCol) const;

    // ---- Rules of play -----------------------------------------------------------------------
    void GetLaneStart(int32_t theDir, int32_t theIndex, int32_t& theCol, int32_t& theRow) const;
    bool IsPastEdge(int32_t theCol, int32_t theRow, int32_t theDir) const;
    void SetAim(int32_t theIndex, int32_t theDir);
    void UpdateAim();
    bool CanShoot(bool& theBounces) const;
    bool Shoot(bool theRecord);
    bool Pull(bool theRecord, bool theForce);
    int32_t GetPullPosition() const;
    // The undo primitives say whether they did anything: an undo that did nothing (a solved
    // board, no spare tile while the only one is still in the air) must keep its move record.
    bool PutBackTile(int32_t thePosition);
    bool ReverseFlyThrough();
    void DropLastMove();
    void CheckSolved();
    void SetSolved();
    void OnTileLanded(int32_t theRow, int32_t theCol, int32_t theDir);
    void OnTileBounced(int32_t theRow, int32_t theCol, int32_t theDir);
    void OnTileFlewOut(int32_t theRow, int32_t theCol, int32_t theDir);
    void BumpTiles(int32_t theRow, int32_t theCol, int32_t theDir);
    bool FindAimForCell(int32_t theRow, int32_t theCol, int32_t thePreferredDir, int32_t& theDir,
                        int32_t& theIndex) const;
    bool FindAimToPull(int32_t theRow, int32_t theCol, int32_t thePreferredDir, int32_t& theDir,
                       int32_t& theIndex) const;
    std::string GetMovesText() const;
    void RestoreMoves(const std::string& theText);

    // ---- Update, solving, replay -------------------------------------------------------------
    void Update();
    bool IsSolved() const { return mSolved && !mTilesMoving; }
    bool IsSolveAnimationDone() const;
    int32_t GetSolvedFlashAlpha() const;
    double GetGlintIntensity(int32_t thePos) const;
    void GetWobble(int32_t theRow, int32_t theCol, float& theDX, float& theDY, int32_t& theAlpha) const;
    // Prepares the replay of the host's solution for this level, paused. A solution that does not
    // read as whole, valid moves for this board starts nothing.
    void StartReplay(bool theSlower);
    void PlayReplay();
    void StepReplay();
    void SetReplayDelay(int32_t theUpdates) { mReplayDelay = theUpdates; }
    // Every recorded move has been applied; the replay stays "active" (the board keeps its replay
    // look) but applies nothing more.
    bool IsReplayFinished() const { return mReplayActive && mReplayIndex >= mReplay.Count(); }

    // ---- Drawing -----------------------------------------------------------------------------
    void Draw(Quib::Graphics* g, bool theDrawAim, bool theDrawPicture, bool theDrawGlint);

    // ---- Cursor, click feedback, blinks, highlight, hints ------------------------------------
    void SetCursor(int32_t theCol, int32_t theRow, bool theShowPath);
    void GetCursor(int32_t& theCol, int32_t& theRow) const
    {
        theCol = mCursorCol;
        theRow = mCursorRow;
    }
    bool IsCursorOnAim() const;
    int32_t TestCursorCell();
    int32_t HandleCursorClick();
    void BlinkCell(int32_t theRow, int32_t theCol, int32_t theDelay);
    void StopBlinking();
    void SetHighlight(int32_t theRow, int32_t theCol);
    void ClearHighlight() { mHighlightActive = false; }
    bool AnyTileIn(int32_t theRow0, int32_t theRow1, int32_t theCol0, int32_t theCol1) const;
    bool HasClearLineToEdge(int32_t theRow, int32_t theCol) const;
    bool FindHintTile(int32_t& theRow, int32_t& theCol) const;
    bool FindNextHintTile(int32_t& theRow, int32_t& theCol, int32_t theSkipRow, int32_t theSkipCol) const;

    // The host's image, or null.
    Quib::Image* GetImage(int32_t theImageId) const;

private:
    void DeleteAllTiles();
    void ResetForLoad();
    void LoadPicture();
    void UpdateBlinks();
    void StepOneReplay();
    void StartFeedbackBlink(int32_t theRow, int32_t theCol);
    bool IsHintTile(int32_t theRow, int32_t theCol) const;
    // No tile stands between the cell and the edge that a shot in direction theDir comes from.
    bool IsLaneClearBehind(int32_t theRow, int32_t theCol, int32_t theDir) const;
    void DrawCells(Quib::Graphics* g, bool theDrawGlint, bool theReveal, int32_t theRevealLimit);
    void DrawAim(Quib::Graphics* g);

    // Some cell may blink: set by every start of a blink, cleared by an update that finds none
    // left, so that the updates of a still board skip the walk over its cells.
    bool mBlinksActive = false;
};

} // namespace Mozar
