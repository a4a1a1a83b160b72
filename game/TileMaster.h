// The tile master: the character who walks the rim of a puzzle board to the lane being aimed at and
// throws the tiles in, with the streak of fading points his walk leaves along the rim.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/graphics/Rect.h"
#include "puzzle/GrowArray.h"

class AnimationPlayer;
class GameApp;

namespace Quib {
class Graphics;
}
namespace Mozar {
class OldGrid;
}

// A point on a circle about (theCentreX, theCentreY); the angle in degrees grows clockwise on the
// screen (y points down). Each coordinate is truncated towards zero.
Quib::Point PointOnCircle(int32_t theCentreX, int32_t theCentreY, int32_t theRadius, double theAngle);

// The rim of the board, one place per lane: a side (the direction of travel of a shot entering
// there: 0 the bottom edge, 1 the left, 2 the top, 3 the right) and the lane's index along it.
// Clockwise on the screen runs up the left side, right along the top, down the right side and left
// along the bottom; corners are quarter circles of one cell pitch.
class TileTrail {
public:
    struct Point {
        int32_t mLife; // updates left
        int32_t mX;
        int32_t mY;
    };

    static constexpr int32_t kPointLife = 8;

    // The head starts on side 2 at index 0, at rest. theApp may be null (no drawing).
    TileTrail(GameApp* theApp, Mozar::OldGrid* theGrid);

    // Sends the head to a rim place the short way round (opposite sides: by the indexes).
    void SetTarget(int32_t theSide, int32_t theIndex);
    // Up to five steps of 0.3 cell, each leaving a point; every point fades by one.
    void Update();
    // The head's screen point.
    Quib::Point GetPoint() const;
    void Draw(Quib::Graphics* g);

    GrowArray<Point> mPoints;
    int32_t mSide = 2;
    int32_t mIndex = 0;
    int32_t mTargetSide = 2;
    int32_t mTargetIndex = 0;
    int32_t mDirection = 0; // 0 at rest, 1 clockwise, 2 counter-clockwise
    float mProgress = 0.0f; // the head's advance from its place, in cells
    GameApp* mApp;
    Mozar::OldGrid* mGrid;

private:
    // One sub-step of 0.3 cell in the current direction, turning corners.
    void StepTrail();
};

// The character. He stands on the rim at the place from which the aimed shot enters, facing the
// board; he throws, shrugs, celebrates, and when left alone scratches himself or juggles. Idle
// choices come from the C library's rand.
class TileMaster {
public:
    // Actions of the "TileMaster" animation set.
    enum Action : int32_t {
        ACTION_STAND = 0,
        ACTION_THROW = 1,
        ACTION_SCRATCH = 2,
        ACTION_JUGGLE = 3,
        ACTION_JUGGLE2 = 4,
        ACTION_SHRUG = 5,
        ACTION_CELEBRATE = 6,
    };

    // Without the application's animation library (tests) he moves and keeps time but shows no
    // animation.
    TileMaster(GameApp* theApp, Mozar::OldGrid* theGrid);
    virtual ~TileMaster();
    TileMaster(const TileMaster&) = delete;
    TileMaster& operator=(const TileMaster&) = delete;

    virtual void Draw(Quib::Graphics* g);

    // He walks to the lane (theIndex, theSide) at the next update.
    void SetAim(int32_t theIndex, int32_t theSide);
    // The side he stands on; theIndex (when given) gets the last aim's index.
    int32_t GetSide(int32_t* theIndex = nullptr) const;
    void Update();
    void Throw();
    void Shrug();
    void Celebrate();
    void Freeze();
    void StartIdleSoon();
    void StopIdle();
    void MoveToAim();
    void UpdateIdle();

    // The centre of the cell outside the board where he stands on (theSide, theIndex).
    static Quib::Point StandingPoint(const Mozar::OldGrid* theGrid, int32_t theSide, int32_t theIndex);
    // The row of his pictures that faces the board from theSide.
    static int32_t FacingFor(int32_t theSide);
    int32_t GetActionIndex() const;

    TileTrail mTrail;
    int32_t mAimSide = 2;
    int32_t mAimIndex = 0;
    int32_t mSide = 2;
    int32_t mX = 0;
    int32_t mY = 0;
    Mozar::OldGrid* mGrid;
    GameApp* mApp;
    std::unique_ptr<AnimationPlayer> mPlayer; // null without an animation library
    int32_t mMoveDelay = 0;
    bool mActing = false;
    int32_t mIdleAction = ACTION_SCRATCH;
    int32_t mRepeats = 0;
    int32_t mIdleCountdown = 500;
    bool mFrozen = false;

private:
    void SetTileAction(int32_t theAction);
    void SetTileSequence(int32_t theSequence);
};
