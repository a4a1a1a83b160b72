// The tile master's trail: the head's walk round the board's rim and the points it leaves.
#include <cmath>

#include "game/TileMaster.h"
#include "puzzle/OldGrid.h"

// Walks a head round the board's rim and leaves a fading point at each step. SetTarget picks the
// direction, then Update runs StepTrail up to five times and stores what GetPoint returns after
// each. The head's place is mSide, mIndex and mProgress together, and StepTrail and GetPoint must
// agree on it: the clockwise end of a side spans 2 cells of progress at the top corners and 4 at
// the bottom ones, other places 1. A length changed in one method alone makes the head jump.
Quib::Point PointOnCircle(int32_t theCentreX, int32_t theCentreY, int32_t theRadius, double theAngle)
{
    double aRadians = theAngle * 0.017453293;
    return Quib::Point(static_cast<int32_t>(theCentreX + theRadius * std::cos(aRadians)),
                       static_cast<int32_t>(theCentreY + theRadius * std::sin(aRadians)));
}

TileTrail::TileTrail(GameApp* theApp, Mozar::OldGrid* theGrid) : mApp(theApp), mGrid(theGrid) { }

void TileTrail::SetTarget(int32_t theSide, int32_t theIndex)
{
    mTargetSide = theSide;
    mTargetIndex = theIndex;
    if (mSide == theSide && mIndex == theIndex)
        return;
    if (mSide == theSide) {
        // Clockwise, indexes fall on sides 0 and 1 and rise on 2 and 3, so going from 1 to 4 is
        // clockwise along the top but counter-clockwise along the bottom.
        bool aBackwards = (mSide == 0 || mSide == 1) ? mIndex < theIndex : mIndex > theIndex;
        mDirection = aBackwards ? 2 : 1;
    } else if (theSide == (mSide + 1) % 4) {
        mDirection = 1;
    } else if (mSide == (theSide + 1) % 4) {
        mDirection = 2;
    } else {
        // Opposite sides: round whichever end of the two lanes lies nearer.
        int32_t aSum = mIndex + theIndex;
        // A small sum means the two lanes lie near index 0, so the way leads past that end, on a
        // tie too. With 10 rows aHalf is 5: from left lane 2 to right lane 3 the sum is 5, and the
        // head goes clockwise, over the top.
        int32_t aHalf = mGrid->GetNumRows() / 2;
        if (mSide == 0 || mSide == 1)
            mDirection = aSum > aHalf ? 2 : 1;
        else
            mDirection = aSum <= aHalf ? 2 : 1;
    }
}

void TileTrail::StepTrail()
{
    const int32_t n = mGrid->GetNumRows();
    const int32_t m = mGrid->GetNumCols();
    if (mDirection == 1) {
        // The excess is carried over so that the pace stays even: on side 1, index 0, a progress
        // of 1.9 becomes 2.2, and the head goes on at side 2, index 0 with 0.2.
        mProgress += 0.3f;
        if (mSide == 1 && mIndex == 0) {
            if (mProgress > 2.0f) {
                mSide = 2;
                mIndex = 0;
                mProgress -= 2.0f;
            }
        } else if (mSide == 2 && mIndex == m - 1) {
            if (mProgress > 2.0f) {
                mSide = 3;
                mIndex = 0;
                mProgress -= 2.0f;
            }
        } else if (mSide == 3 && mIndex == n - 1) {
            if (mProgress > 4.0f) {
                mSide = 0;
                mIndex = m - 1;
                mProgress -= 4.0f;
            }
        } else if (mSide == 0 && mIndex == 0) {
            if (mProgress > 4.0f) {
                mSide = 1;
                mIndex = n - 1;
                mProgress -= 4.0f;
            }
        } else if (mProgress > 1.0f) {
            mProgress -= 1.0f;
            mIndex += (mSide == 0 || mSide == 1) ? -1 : 1;
        }
    } else {
        // The same corners backwards: the head enters the new side at the far end of the corner
        // stretch. On side 2, index 0, 0.1 drops to -0.2 and becomes 1.8 on side 1. Between
        // corners progress may fall to -1 before the index changes.
        mProgress -= 0.3f;
        if (mSide == 1 && mIndex == n - 1) {
            if (mProgress < 0.0f) {
                mSide = 0;
                mIndex = 0;
                mProgress += 4.0f;
            }
        } else if (mSide == 2 && mIndex == 0) {
            if (mProgress < 0.0f) {
                mSide = 1;
                mIndex = 0;
                mProgress += 2.0f;
            }
        } else if (mSide == 3 && mIndex == 0) {
            if (mProgress < 0.0f) {
                mSide = 2;
                mIndex = m - 1;
                mProgress += 2.0f;
            }
        } else if (mSide == 0 && mIndex == m - 1) {
            if (mProgress < 0.0f) {
                mSide = 3;
                mIndex = n - 1;
                mProgress += 4.0f;
            }
        } else if (mProgress < -1.0f) {
            mProgress += 1.0f;
            mIndex += (mSide == 0 || mSide == 1) ? 1 : -1;
        }
    }
}

void TileTrail::Update()
{
    for (int32_t aStep = 0; aStep < 5 && mDirection != 0; aStep++) {
        StepTrail();
        Quib::Point aPoint = GetPoint();
        mPoints.Add(Point{kPointLife, aPoint.mX, aPoint.mY});
        // Side and index alone decide the arrival; mProgress keeps its remainder, and the next
        // walk starts from it.
        if (mSide == mTargetSide && mIndex == mTargetIndex)
            mDirection = 0;
    }
    for (Point& aPoint : mPoints)
        if (aPoint.mLife > 0)
            aPoint.mLife--;
    // Backwards, so that a removal cannot shift an entry not yet looked at.
    for (int32_t i = mPoints.Count() - 1; i >= 0; i--)
        if (mPoints[i].mLife == 0)
            mPoints.RemoveAt(i);
}

Quib::Point TileTrail::GetPoint() const
{
    const int32_t n = mGrid->GetNumRows();
    const int32_t m = mGrid->GetNumCols();
    int32_t w, h;
    mGrid->GetCellSize(w, h);
    const double P = mProgress;
    auto Centre = [this](int32_t theRow, int32_t theCol) { return mGrid->CellToScreen(theRow, theCol, true); };
    auto Cut = [](double theValue) { return static_cast<int32_t>(theValue); };
    Quib::Point aPoint;
    // Each side is straight except at its clockwise end, where P also covers the arc to the next
    // side. On side 3 at the last index, 0 to 2 runs down, 2 to 3 is the arc and 3 to 4 runs left
    // along the bottom. A negative P, met when walking counter-clockwise, puts the head before its
    // cell.
    switch (mSide) {
    case 3: // moving down
        if (mIndex == n - 1 && P > 2.0 && P <= 3.0) {
            Quib::Point c = Centre(n + 1, m);
            return PointOnCircle(c.mX, c.mY, w, (P - 2.0) * 90.0);
        }
        if (mIndex == n - 1 && P > 3.0 && P <= 4.0) {
            aPoint = Centre(n + 2, m);
            aPoint.mX -= Cut((P - 3.0) * w);
            return aPoint;
        }
        aPoint = Centre(mIndex, m + 1);
        aPoint.mY += Cut(h * P);
        return aPoint;
    case 0: // moving left
        if (mIndex == 0 && P > 1.0 && P <= 2.0) {
            Quib::Point c = Centre(n + 1, -1);
            return PointOnCircle(c.mX, c.mY, w, P * 90.0);
        }
        if (mIndex == 0 && P > 2.0 && P <= 4.0) {
            aPoint = Centre(n + 1, -2);
            aPoint.mY -= Cut((P - 2.0) * w);
            return aPoint;
        }
        aPoint = Centre(n + 2, mIndex);
        aPoint.mX -= Cut(w * P);
        return aPoint;
    case 1: // moving up
        if (mIndex == 0 && P > 0.0 && P <= 1.0) {
            Quib::Point c = Centre(0, -1);
            return PointOnCircle(c.mX, c.mY, w, P * 90.0 + 180.0);
        }
        if (mIndex == 0 && P > 1.0 && P <= 2.0) {
            aPoint = Centre(-1, -1);
            aPoint.mX += Cut((P - 1.0) * w);
            return aPoint;
        }
        aPoint = Centre(mIndex, -2);
        aPoint.mY -= Cut(h * P);
        return aPoint;
    default: // 2, moving right
        if (mIndex == m - 1 && P > 1.0 && P <= 2.0) {
            Quib::Point c = Centre(0, m);
            return PointOnCircle(c.mX, c.mY, w, (P - 1.0) * 90.0 + 270.0);
        }
        aPoint = Centre(-1, mIndex);
        aPoint.mX += Cut(w * P);
        return aPoint;
    }
}
