// Tests of the gulls: how the flock is built, the speed limits, the border rules, who counts as a
// neighbour, the pointer pushing and pulling, a crowd scattering, and the wing beats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "framework/graphics/MemoryImage.h"
#include "game/Animation.h"
#include "game/Gulls.h"

namespace {

// The "Gull" set: four wing frames of a 16 x 6 strip, looping.
class GullsTest : public ::testing::Test {
protected:
    GullsTest()
    {
        std::vector<uint32_t> aPixels(16 * 6, 0xFF000000);
        mStrip.SetBits(aPixels.data(), 16, 6);
        const int32_t kFlap[] = {4, 1, 1, 1, 1};
        auto anAction = std::make_unique<AnimationAction>(ANIM_LOOP);
        anAction->AddSequence(ZoAnimationHelper::CreateSequenceFromStrip(&mStrip, kFlap, 4, 3));
        mWings.AddAction(std::move(anAction));
    }

    // A flock of the given gulls only (no random ones).
    std::unique_ptr<GullFlock> Flock(std::initializer_list<std::pair<Vector3, Vector3>> theGulls)
    {
        auto aFlock = std::make_unique<GullFlock>(&mWings, 0);
        for (const auto& aGull : theGulls)
            aFlock->mGulls.push_back(new Gull(&mWings, aGull.first, aGull.second));
        aFlock->mLeader = int32_t(aFlock->mGulls.size());
        return aFlock;
    }

    Quib::MemoryImage mStrip{nullptr};
    AnimationSet mWings{"Gull", 0};
};

// What the C library's rand gives after srand(theSeed), one number at a time.
std::vector<int> RandSequence(unsigned theSeed, int theCount)
{
    std::srand(theSeed);
    std::vector<int> aNumbers;
    for (int i = 0; i < theCount; ++i)
        aNumbers.push_back(std::rand());
    return aNumbers;
}

} // namespace

TEST_F(GullsTest, ClustersOfFourToElevenTheLastCutShort)
{
    for (unsigned aSeed : {1u, 7u, 42u, 1234u, 99999u}) {
        std::vector<int> r = RandSequence(aSeed, 200);
        // Replay the draws: per cluster centre x, centre y, size; per gull two offsets, two speeds.
        std::vector<Vector3> anExpected;
        std::vector<int> aSizes;
        size_t k = 0;
        while (anExpected.size() < 10) {
            double aCentreX = r[k] % 320 + 160;
            double aCentreY = r[k + 1] % 240 + 120;
            int aSize = (r[k + 2] & 7) + 4;
            k += 3;
            aSizes.push_back(aSize);
            for (int i = 0; i < aSize && anExpected.size() < 10; ++i) {
                anExpected.push_back(
                    Vector3(aCentreX + 0.1 * (160 - r[k] % 320), aCentreY + 0.1 * (120 - r[k + 1] % 240), 0));
                k += 4;
            }
        }
        std::srand(aSeed);
        GullFlock aFlock(&mWings, 10);
        ASSERT_EQ(aFlock.mGulls.size(), 10u);
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(aFlock.mGulls[i]->mPosition.x, anExpected[i].x) << "seed " << aSeed << " gull " << i;
            EXPECT_EQ(aFlock.mGulls[i]->mPosition.y, anExpected[i].y) << "seed " << aSeed << " gull " << i;
            EXPECT_LE(std::abs(aFlock.mGulls[i]->mVelocity.x), 10.0);
        }
        // One cluster when the first size drawn is 10 or 11, else two or three.
        EXPECT_EQ(aSizes.size() == 1, aSizes[0] >= 10) << "seed " << aSeed;
        EXPECT_LE(aSizes.size(), 3u);
        // No leader yet.
        EXPECT_EQ(aFlock.mLeader, 10);
    }
}

TEST_F(GullsTest, SpeedStaysWithinTheLimits)
{
    std::srand(2024);
    GullFlock aFlock(&mWings, 40);
    for (int aStep = 0; aStep < 1500; ++aStep) {
        if (aStep % 300 == 0)
            aFlock.PressPointer(100 + aStep / 5, 200);
        if (aStep % 300 == 150)
            aFlock.ReleasePointer(300, 100 + aStep / 10);
        aFlock.Update();
        for (const Gull* aGull : aFlock.mGulls) {
            double aSpeed = aGull->mVelocity.Length();
            ASSERT_GE(aSpeed, GullFlock::kMinSpeed - 1e-9) << "step " << aStep;
            ASSERT_LE(aSpeed, GullFlock::kMaxSpeed + 1e-9) << "step " << aStep;
        }
    }
}

TEST_F(GullsTest, BorderRulesReplaceTheSteer)
{
    struct Case {
        Vector3 mPosition;
        Vector3 mVelocity;
        Vector3 mSteer; // what the flock added in the step before
        Vector3 mAfter; // the velocity after one step
    };
    const Vector3 kPushed(0, 50, 0);
    const Case kCases[] = {
        {{50, 200, 0}, {-10, 0, 0}, kPushed, {-9.9, 0, 0}},    // too far left, flying left: turned back
        {{50, 200, 0}, {6, 0, 0}, gZeroVector, {7, 0, 0}},     // flying right already: speed raised to 7
        {{590, 200, 0}, {10, 0, 0}, kPushed, {9.9, 0, 0}},     // too far right
        {{300, 30, 0}, {0, -10, 0}, kPushed, {0, -9.9, 0}},    // too high
        {{300, 450, 0}, {0, 10, 0}, kPushed, {0, 9.9, 0}},     // too low
        {{50, 30, 0}, {-10, -10, 0}, kPushed, {-9.9, -10, 0}}, // the first rule that applies wins
        {{300, 200, 0}, {0, 0, 0}, gZeroVector, {0.01, 0, 0}}, // at rest: a nudge to the right
    };
    for (const Case& aCase : kCases) {
        auto aFlock = Flock({{aCase.mPosition, aCase.mVelocity}});
        Gull* aGull = aFlock->mGulls[0];
        aGull->mSteer = aCase.mSteer;
        aGull->Update(*aFlock, 0.01);
        EXPECT_NEAR(aGull->mVelocity.x, aCase.mAfter.x, 1e-9) << aCase.mPosition.x << "," << aCase.mPosition.y;
        EXPECT_NEAR(aGull->mVelocity.y, aCase.mAfter.y, 1e-9) << aCase.mPosition.x << "," << aCase.mPosition.y;
        EXPECT_EQ(aGull->mSteer.LengthSquared(), 0.0);
    }
}

TEST_F(GullsTest, NeighboursAreNearAndNotBehind)
{
    struct Case {
        Vector3 mOther;
        int32_t mNeighbours;
    };
    // The gull at (300, 200) flies right.
    const Case kCases[] = {
        {{310, 200, 0}, 1}, // ahead
        {{300, 210, 0}, 1}, // beside
        {{293, 207, 0}, 1}, // behind at an angle, within 135 degrees
        {{290, 200, 0}, 0}, // straight behind
        {{325, 200, 0}, 0}, // too far
        {{300, 200, 0}, 0}, // the same place
    };
    for (const Case& aCase : kCases) {
        auto aFlock = Flock({{{300, 200, 0}, {10, 0, 0}}, {aCase.mOther, {10, 0, 0}}});
        EXPECT_EQ(aFlock->mGulls[0]->Update(*aFlock, 0.01), aCase.mNeighbours)
            << aCase.mOther.x << "," << aCase.mOther.y;
    }
    // A neighbour 5 px ahead: kept apart by 60 / 5, drawn in by 20, flying the same way already.
    auto aFlock = Flock({{{300, 200, 0}, {10, 0, 0}}, {{305, 200, 0}, {10, 0, 0}}});
    aFlock->mGulls[0]->Update(*aFlock, 0.01);
    EXPECT_NEAR(aFlock->mGulls[0]->mVelocity.x, 10.0 + 0.01 * (20.0 - 12.0), 1e-9);
    EXPECT_NEAR(aFlock->mGulls[0]->mVelocity.y, 0.0, 1e-9);
}

TEST_F(GullsTest, PointerPushesAndHeldButtonPulls)
{
    for (bool isPressed : {false, true}) {
        auto aFlock = Flock({{{70, 50, 0}, {10, 0, 0}}});
        // A pointer in the corner acts at (60, 40).
        if (isPressed)
            aFlock->PressPointer(0, 0);
        else
            aFlock->SetPointer(0, 0);
        aFlock->Update();
        const Gull* aGull = aFlock->mGulls[0];
        // 20 strong, straight away from (or towards) the point, seen from where the gull now is.
        Vector3 anAway = (aGull->mPosition - Vector3(60, 40, 0)).Normalized() * 20.0;
        double aSign = isPressed ? -1.0 : 1.0;
        EXPECT_NEAR(aGull->mSteer.x, aSign * anAway.x, 1e-9);
        EXPECT_NEAR(aGull->mSteer.y, aSign * anAway.y, 1e-9);
        aFlock->ReleasePointer(600, 400);
        EXPECT_FALSE(aFlock->mAttract);
    }
}

TEST_F(GullsTest, ACrowdScattersForThreeSeconds)
{
    auto aFlock = Flock({});
    for (int i = 0; i < 12; ++i)
        aFlock->mGulls.push_back(new Gull(&mWings, Vector3(300 + i, 200 + (i % 3), 0), Vector3(10, 0, 0)));
    aFlock->mLeader = 12;
    aFlock->Update();
    ASSERT_NE(aFlock->mAvoider, nullptr);
    // The first gull found in a crowd of ten or more is its centre.
    EXPECT_EQ(aFlock->mAvoider->mCentre, aFlock->mGulls[0]);
    int aSteps = 1;
    while (aFlock->mAvoider != nullptr && aSteps < 1000) {
        aFlock->Update();
        ++aSteps;
    }
    // Crowds form again as the gulls fly on; each avoider lasts three seconds.
    EXPECT_GE(aSteps, 300);
    EXPECT_LE(aSteps, 302);
}

TEST_F(GullsTest, WingsBeatBySpeed)
{
    // At speed 15: one beat every 4 / (15 x 0.01) updates, the first at once.
    auto aFlock = Flock({{{300, 240, 0}, {15, 0, 0}}});
    Gull* aGull = aFlock->mGulls[0];
    std::vector<int> aBeats;
    for (int aStep = 1; aStep <= 90; ++aStep) {
        int aFrame = aGull->mPlayer->mFrame;
        aGull->Update(*aFlock, 0.01);
        if (aGull->mPlayer->mFrame != aFrame)
            aBeats.push_back(aStep);
    }
    EXPECT_EQ(aBeats, (std::vector<int>{1, 28, 55, 82}));

    // At speed 10 a gull now and then glides 50 pixels instead of 4.
    std::srand(5);
    auto aSlow = Flock({{{300, 240, 0}, {10, 0, 0}}});
    Gull* aGlider = aSlow->mGulls[0];
    std::vector<int> aGaps;
    int aLast = 0;
    for (int aStep = 1; aStep <= 6000; ++aStep) {
        // Keep it in the middle, flying right at 10.
        aGlider->mPosition = Vector3(300, 240, 0);
        int aFrame = aGlider->mPlayer->mFrame;
        aGlider->Update(*aSlow, 0.01);
        if (aGlider->mPlayer->mFrame != aFrame) {
            if (aLast > 0)
                aGaps.push_back(aStep - aLast);
            aLast = aStep;
        }
    }
    bool isBeat = false;
    bool isGlide = false;
    for (int aGap : aGaps) {
        EXPECT_TRUE(std::abs(aGap - 40) <= 1 || std::abs(aGap - 500) <= 1) << aGap;
        isBeat = isBeat || aGap < 100;
        isGlide = isGlide || aGap > 100;
    }
    EXPECT_TRUE(isBeat);
    EXPECT_TRUE(isGlide);
}
