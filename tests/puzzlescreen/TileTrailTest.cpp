// The tile master's trail: which way round the rim it runs, that its path is continuous and passes
// the standing points, and how long its points live.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/TileMaster.h"
#include "tests/puzzle/GridTestSupport.h"

using GridTest::FakeHost;

namespace {

struct TrailBoard {
    FakeHost mHost;
    Mozar::OldGrid mGrid{&mHost, 16, 16, Quib::Point(246, 78), false, false};
};

// The trail with its head at rest on (theSide, theIndex).
TileTrail TrailAt(Mozar::OldGrid* theGrid, int32_t theSide, int32_t theIndex)
{
    TileTrail aTrail(nullptr, theGrid);
    aTrail.mSide = aTrail.mTargetSide = theSide;
    aTrail.mIndex = aTrail.mTargetIndex = theIndex;
    return aTrail;
}

// Every point the head passes until it rests, the start included.
std::vector<Quib::Point> Walk(TileTrail& theTrail, int32_t theSide, int32_t theIndex)
{
    std::vector<Quib::Point> aPath = {theTrail.GetPoint()};
    theTrail.SetTarget(theSide, theIndex);
    for (int i = 0; i < 200 && theTrail.mDirection != 0; i++) {
        theTrail.Update();
        // This update's points are the last ones, the only ones that have faded once.
        int32_t anAdded = 0;
        for (const TileTrail::Point& aPoint : theTrail.mPoints)
            anAdded += aPoint.mLife == TileTrail::kPointLife - 1;
        for (int32_t k = theTrail.mPoints.Count() - anAdded; k < theTrail.mPoints.Count(); k++)
            aPath.push_back(Quib::Point(theTrail.mPoints[k].mX, theTrail.mPoints[k].mY));
    }
    EXPECT_EQ(theTrail.mDirection, 0) << "the head never arrived";
    return aPath;
}

double Distance(const Quib::Point& a, const Quib::Point& b)
{
    return std::hypot(double(a.mX - b.mX), double(a.mY - b.mY));
}

TEST(TileTrailTest, DirectionRules)
{
    TrailBoard b;
    struct Case {
        const char* what;
        int32_t fromSide, fromIndex, toSide, toIndex, direction;
    };
    const Case kCases[] = {
        {"same place", 2, 4, 2, 4, 0},
        {"top, to the right", 2, 4, 2, 9, 1},
        {"top, to the left", 2, 9, 2, 4, 2},
        {"bottom, to the left", 0, 9, 0, 4, 1},
        {"bottom, to the right", 0, 4, 0, 9, 2},
        {"left, upwards", 1, 9, 1, 4, 1},
        {"right, upwards", 3, 9, 3, 4, 2},
        {"left to top", 1, 3, 2, 3, 1},
        {"top to left", 2, 3, 1, 3, 2},
        {"right to bottom", 3, 3, 0, 3, 1},
        {"bottom to right", 0, 3, 3, 3, 2},
        {"bottom 3 to top 4: round the left", 0, 3, 2, 4, 1},
        {"bottom 5 to top 4: round the right", 0, 5, 2, 4, 2},
        {"top 4 to bottom 4: round the left", 2, 4, 0, 4, 2},
        {"top 5 to bottom 4: round the right", 2, 5, 0, 4, 1},
        {"left 2 to right 6: over the top", 1, 2, 3, 6, 1},
        {"left 2 to right 7: under the bottom", 1, 2, 3, 7, 2},
        {"right 2 to left 6: over the top", 3, 2, 1, 6, 2},
        {"right 2 to left 7: under the bottom", 3, 2, 1, 7, 1},
    };
    for (const Case& c : kCases) {
        TileTrail aTrail = TrailAt(&b.mGrid, c.fromSide, c.fromIndex);
        aTrail.SetTarget(c.toSide, c.toIndex);
        EXPECT_EQ(aTrail.mDirection, c.direction) << c.what;
    }
}

TEST(TileTrailTest, ThePathIsContinuousAndPassesTheStandingPoints)
{
    TrailBoard b;
    int32_t w, h;
    b.mGrid.GetCellSize(w, h);
    // One sub-step moves 0.3 cell; on a corner's quarter circle that is up to 0.3 x pi / 2 of a
    // pitch. A head that stops just past a corner's straight end and then turns back onto the arc
    // cuts across by up to one more sub-step.
    const double kMaxStep = 0.3 * w * 3.1415926535 / 2 + 0.3 * w;
    auto Standing = [&](int32_t theSide, int32_t theIndex) {
        switch (theSide) {
        case 0:
            return b.mGrid.CellToScreen(18, theIndex, true);
        case 1:
            return b.mGrid.CellToScreen(theIndex, -2, true);
        case 2:
            return b.mGrid.CellToScreen(-1, theIndex, true);
        default:
            return b.mGrid.CellToScreen(theIndex, 17, true);
        }
    };
    for (int32_t aDirection : {1, 2}) {
        // Four legs take the head once round the board, each ending at a corner-side place.
        TileTrail aTrail = TrailAt(&b.mGrid, 2, 0);
        const int32_t kLegs[2][4][2] = {{{2, 15}, {3, 15}, {0, 0}, {1, 0}}, {{1, 15}, {0, 15}, {3, 0}, {2, 0}}};
        std::vector<Quib::Point> aPath;
        for (const auto& aLeg : kLegs[aDirection - 1]) {
            std::vector<Quib::Point> aPart = Walk(aTrail, aLeg[0], aLeg[1]);
            aPath.insert(aPath.end(), aPart.begin(), aPart.end());
        }
        for (size_t i = 1; i < aPath.size(); i++)
            ASSERT_LE(Distance(aPath[i - 1], aPath[i]), kMaxStep)
                << "direction " << aDirection << ", between points " << i - 1 << " and " << i;
        // The path goes through (within a step of) every standing point of the rim.
        for (int32_t aSide = 0; aSide < 4; aSide++) {
            for (int32_t anIndex = 0; anIndex < 16; anIndex++) {
                Quib::Point aStand = Standing(aSide, anIndex);
                double aNearest = 1e9;
                for (const Quib::Point& aPoint : aPath)
                    aNearest = std::min(aNearest, Distance(aPoint, aStand));
                EXPECT_LE(aNearest, kMaxStep / 2 + 1)
                    << "direction " << aDirection << ", side " << aSide << " index " << anIndex;
            }
        }
    }
}

TEST(TileTrailTest, BothWaysRoundTheBottomLeftCornerShareTheQuarterCircle)
{
    TrailBoard b;
    int32_t w, h;
    b.mGrid.GetCellSize(w, h);
    Quib::Point aCentre = b.mGrid.CellToScreen(17, -1, true);
    Quib::Point aMiddle = PointOnCircle(aCentre.mX, aCentre.mY, w, 135.0);
    TileTrail aDown = TrailAt(&b.mGrid, 1, 12);
    std::vector<Quib::Point> aCounter = Walk(aDown, 0, 3);
    TileTrail aUp = TrailAt(&b.mGrid, 0, 3);
    std::vector<Quib::Point> aClockwise = Walk(aUp, 1, 12);
    for (const auto* aPath : {&aCounter, &aClockwise}) {
        double aNearest = 1e9;
        for (const Quib::Point& aPoint : *aPath)
            aNearest = std::min(aNearest, Distance(aPoint, aMiddle));
        EXPECT_LE(aNearest, 6.0);
    }
}

TEST(TileTrailTest, PointsLiveSevenUpdatesAndTheHeadMovesOneAndAHalfCells)
{
    TrailBoard b;
    TileTrail aTrail = TrailAt(&b.mGrid, 2, 0);
    aTrail.SetTarget(2, 12);
    aTrail.Update();
    EXPECT_EQ(aTrail.mPoints.Count(), 5);
    EXPECT_EQ(aTrail.mIndex, 1);
    EXPECT_NEAR(aTrail.mProgress, 0.5f, 1e-4);
    for (int i = 0; i < 6; i++)
        aTrail.Update();
    EXPECT_EQ(aTrail.mPoints.Count(), 35);
    EXPECT_EQ(aTrail.mPoints[0].mLife, 1);
    aTrail.Update();
    EXPECT_EQ(aTrail.mPoints.Count(), 35); // the oldest five went, five came
    EXPECT_EQ(aTrail.mDirection, 0);       // 12 cells in 8 updates
    EXPECT_EQ(aTrail.mIndex, 12);
    for (int i = 0; i < 7; i++)
        aTrail.Update();
    EXPECT_EQ(aTrail.mPoints.Count(), 0);
}

TEST(TileTrailTest, PointOnCircleTruncatesTowardsZero)
{
    EXPECT_EQ(PointOnCircle(100, 100, 20, 0.0), Quib::Point(120, 100));
    // cos(90 degrees) comes out a hair below zero.
    EXPECT_EQ(PointOnCircle(100, 100, 20, 90.0), Quib::Point(99, 119));
    EXPECT_EQ(PointOnCircle(100, 100, 20, 45.0), Quib::Point(114, 114));
    EXPECT_EQ(PointOnCircle(0, 0, 20, 135.0), Quib::Point(-14, 14));
}

} // namespace
