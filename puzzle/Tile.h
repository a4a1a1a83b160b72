// Tile: one tile of a puzzle board with its flight, bounce, bump wobble, trail glow and removal fade.
#pragma once

#include <cstdint>

namespace Quib {
class Graphics;
}

namespace Mozar {
class OldGrid;
class PuzzleHost;
} // namespace Mozar

// Positions are pixels relative to the board origin. The board changes at the moment of a shot or
// pull; a tile's flight is animation that reports its end back to the grid.
class Tile {
public:
    enum Motion : int32_t { MOTION_REST = 0, MOTION_OUT = 1, MOTION_IN = 2 };

    Mozar::PuzzleHost* mApp;
    Mozar::OldGrid* mGrid;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mRow = 0; // the tile's own cell; outside the board for a tile that only flies
    int32_t mCol = 0;
    int32_t mDir = 0;       // direction of the current or last flight
    int32_t mGlintType = 0; // 0..4: which of the five images of its colour
    bool mRemoved = false;  // no longer on the board; fades out
    bool mBumpActive = false;
    bool mBumpOutward = false;
    int32_t mBumpDir = 0;
    int32_t mBumpOffset = 0;
    int32_t mBumpAmplitude = 0;
    int32_t mBumpHold = 0;
    bool mBounce = false;
    int32_t mDistance = 0; // pixels flown in the current flight
    int32_t mMotion = MOTION_REST;
    int32_t mTicksSinceLanding = 100;
    int32_t mGlow = 0; // 0..200: opacity of the trail

    // Made only by OldGrid::CreateTile.
    Tile(Mozar::PuzzleHost* theApp, Mozar::OldGrid* theGrid, int32_t theRow, int32_t theCol);

    // Starts a flight from the corner of the start cell towards the tile's own cell.
    void FlyIn(int32_t theStartRow, int32_t theStartCol, int32_t theDir, bool theBounce);
    // Starts a flight away from where the tile stands, until it has crossed the board edge.
    void FlyOut(int32_t theDir);
    void Bump(int32_t theDir, int32_t theAmplitude, int32_t theHold);
    // The tile leaves the board: it stops where it is and fades out.
    void MarkForRemoval();

    bool IsMoving() const { return mMotion != MOTION_REST; }
    bool IsRemovable() const { return mRemoved && mGlow < 1; }
    int32_t GetCellIndex() const;
    // 0 fixed, 1 loose, 2 placed, 3 on a sticky target. A tile whose cell lies outside the board
    // (flying through or out) is loose.
    int32_t GetKind() const;

    void Update();
    void Draw(Quib::Graphics* g);

private:
    void UpdateFlightIn();
    void DrawTrail(Quib::Graphics* g, int32_t theX, int32_t theY);
};
