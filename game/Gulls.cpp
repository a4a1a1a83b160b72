// The flock of gulls over the island map.
#include "game/Gulls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/graphics/Graphics.h"
#include "game/Animation.h"
#include "game/GameApp.h"
#include "game/GameStatics.h"

namespace {

// Distance in pixels, used for three things: the neighbours a gull flocks with, the reach of a
// scatter, and the reach of the pointer.
constexpr double kNeighbourRange = 20.0;
// Divided by the distance in Gull::Update, so the push grows as gulls close in: 6 at 10 pixels,
// about 3 at the edge of the range.
constexpr double kSeparation = 60.0;
constexpr double kAlignment = 15.0;
constexpr double kCohesion = 20.0;
constexpr double kBorderSteer = 10.0;
constexpr int32_t kCrowd = 10;
constexpr double kScatterSeconds = 3.0;
constexpr double kScatterPush = 10.0;
constexpr double kLeaderPull = 6.0;
constexpr double kPointerPull = 20.0;
constexpr double kStep = 0.01;

} // namespace

// Without usable wings the player stays null; such a gull still flies and counts as a neighbour,
// but Draw skips it.
Gull::Gull(const AnimationSet* theWings, const Vector3& thePosition, const Vector3& theVelocity)
    : mPosition(thePosition), mVelocity(theVelocity), mPlayer(nullptr)
{
    // Wings without pictures (images not loaded) would give the player nothing to step through.
    if (theWings != nullptr && !theWings->mActions.empty() && theWings->GetAction(0)->GetSequence(0)->GetCount() > 0)
        mPlayer = new AnimationPlayer(const_cast<AnimationSet*>(theWings), nullptr);
}

Gull::~Gull()
{
    delete mPlayer;
}

// The flock updates its gulls one after another, so gulls late in the list already see the new
// positions of the earlier ones.
int32_t Gull::Update(const GullFlock& theFlock, double theTimeStep)
{
    Vector3 aHeading = mVelocity.Normalized();
    int32_t aCount = 0;
    Vector3 anAlignment;
    Vector3 aCentre;
    for (const Gull* anOther : theFlock.mGulls) {
        if (anOther == this)
            continue;
        Vector3 d = anOther->mPosition - mPosition;
        double aLength = d.Length();
        // The dot product over the distance is the cosine of the angle to the other gull, so those
        // too far behind are ignored. A gull at exactly the same spot gives 0 <= 0 and is skipped
        // too, which keeps the division by aLength below from dividing by zero.
        if (aLength >= kNeighbourRange || aHeading.Dot(d) <= -gDiagonalFactor * aLength)
            continue;
        ++aCount;
        mSteer -= d.Normalized() * kSeparation / aLength;
        anAlignment += anOther->mVelocity.Normalized();
        aCentre += anOther->mPosition;
    }
    if (aCount > 0) {
        // For a unit heading h and average a, (h x a) x h is a without its part along h. With h =
        // (1, 0, 0) and a = (0.6, 0.8, 0) it gives (0, 0.8, 0), a steer of 12 in y.
        Vector3 anAverage = anAlignment / double(aCount);
        // Only the part of the neighbours' heading across ours turns us.
        mSteer += kAlignment * aHeading.Cross(anAverage).Cross(aHeading);
        mSteer += kCohesion * (aCentre / double(aCount) - mPosition).Normalized();
    }

    // These rules assign instead of adding, so near a border they replace the flocking, leader,
    // scatter and pointer steering. One rule applies at a time, x before y: in a corner the gull
    // first turns away from the side, until it moves inward at 5 or more.
    if (mPosition.x < 60.0 && mVelocity.x < 5.0)
        mSteer = Vector3(kBorderSteer, 0, 0);
    else if (mPosition.x > 580.0 && mVelocity.x > -5.0)
        mSteer = Vector3(-kBorderSteer, 0, 0);
    else if (mPosition.y < 40.0 && mVelocity.y < 5.0)
        mSteer = Vector3(0, kBorderSteer, 0);
    else if (mPosition.y > 440.0 && mVelocity.y > -5.0)
        mSteer = Vector3(0, -kBorderSteer, 0);
    // The vectors are three-dimensional, but the flock stays in the plane z = 0.
    mPosition.z = 0.0;
    mVelocity.z = 0.0;
    mSteer.z = 0.0;

    // The position moves with the velocity just changed; the speed limits below take effect on the
    // next step.
    mVelocity += theTimeStep * mSteer;
    mPosition += theTimeStep * mVelocity;

    double aSpeed = mVelocity.Length();
    // A standing gull has no direction to scale, and dividing by its speed would blow up. The
    // small nudge gives it one, and a later step can then raise it to the minimum speed.
    if (aSpeed < 0.000001) {
        mVelocity.x = 0.01;
    } else if (aSpeed < GullFlock::kMinSpeed) {
        mVelocity *= GullFlock::kMinSpeed / aSpeed;
    } else if (aSpeed > GullFlock::kMaxSpeed) {
        mVelocity *= GullFlock::kMaxSpeed / aSpeed;
    }

    // Wing beats follow distance, not time: at 20 pixels per second a step covers 0.2 pixels, so 4
    // pixels last about 20 updates.
    mFlapTimer -= aSpeed * theTimeStep;
    if (mFlapTimer < 0.0) {
        if (mPlayer != nullptr)
            mPlayer->Update();
        // A slow gull now and then glides a while instead of beating again.
        mFlapTimer = (aSpeed <= 12.0 && (std::rand() & 1) != 0) ? 50.0 : 4.0;
    }

    // Cleared here, not at the start, because GullFlock::Update adds steering after all gulls have
    // moved and that must last until their next update.
    mSteer = gZeroVector;
    return aCount;
}

void Gull::Draw(Quib::Graphics* g) const
{
    if (mPlayer == nullptr)
        return;
    mPlayer->GetCurrentFrame()->Draw(g, int32_t(mPosition.x), int32_t(mPosition.y));
}

// ---- Flock ----------------------------------------------------------------------------------------

GullFlock::GullFlock(GameApp* theApp, int32_t theCount)
{
    const AnimationSet* aWings = nullptr;
    if (theApp != nullptr && theApp->GetAnimations() != nullptr)
        aWings = theApp->GetAnimations()->mLibrary->FindSet("Gull");
    BuildParts(aWings, theCount);
}

GullFlock::GullFlock(const AnimationSet* theWings, int32_t theCount)
{
    BuildParts(theWings, theCount);
}

// Clusters hold 4 to 11 gulls; the last one is cut short at theCount.
void GullFlock::BuildParts(const AnimationSet* theWings, int32_t theCount)
{
    while (int32_t(mGulls.size()) < theCount) {
        int aCentreX = std::rand() % 320 + 160;
        int aCentreY = std::rand() % 240 + 120;
        int aSize = (std::rand() & 7) + 4;
        for (int i = 0; i < aSize && int32_t(mGulls.size()) < theCount; ++i) {
            // Gulls start up to 16 pixels from the centre in x and 12 in y. Each random number is
            // drawn in its own statement, since C++ does not fix the order in which call arguments
            // are evaluated.
            int anOffsetX = 160 - std::rand() % 320;
            int anOffsetY = 120 - std::rand() % 240;
            int aVelocityX = std::rand() % 20 - 10;
            int aVelocityY = std::rand() % 20 - 10;
            Vector3 aPosition(aCentreX + 0.1 * anOffsetX, aCentreY + 0.1 * anOffsetY, 0.0);
            mGulls.push_back(new Gull(theWings, aPosition, Vector3(aVelocityX, aVelocityY, 0.0)));
        }
    }
    // Starts without a leader, so the first Update picks one if there are gulls.
    mLeader = int32_t(mGulls.size());
}

GullFlock::~GullFlock()
{
    for (Gull* aGull : mGulls)
        delete aGull;
    delete mAvoider;
}

void GullFlock::Update()
{
    for (Gull* aGull : mGulls) {
        int32_t aNeighbours = aGull->Update(*this, kStep);
        // One scatter runs at a time; further crowds are ignored until it ends.
        if (aNeighbours >= kCrowd && mAvoider == nullptr)
            mAvoider = new GullAvoider{aGull, kScatterSeconds};
    }

    // What follows steers the next update, where a border rule may still override it.
    if (mAvoider != nullptr) {
        for (Gull* aGull : mGulls) {
            Vector3 anAway = aGull->mPosition - mAvoider->mCentre->mPosition;
            if (anAway.Length() < kNeighbourRange)
                aGull->mSteer += anAway.Normalized() * kScatterPush;
        }
        mAvoider->mTimer -= kStep;
        if (mAvoider->mTimer < 0.0) {
            delete mAvoider;
            mAvoider = nullptr;
        }
    }

    int32_t aGullCount = int32_t(mGulls.size());
    bool isLeading = false;
    if (mLeader < aGullCount) {
        mLeaderTimer -= kStep;
        Gull* aLeader = mGulls[size_t(mLeader)];
        Vector3 aToTarget = mLeaderTarget - aLeader->mPosition;
        // The leader gives up when its time runs out or it comes within 10 pixels of the target.
        // The successor is drawn below in the same update, may be the same gull, and is first
        // pulled in the next one.
        if (mLeaderTimer >= 0.0 && aToTarget.Length() >= 10.0) {
            aLeader->mSteer += aToTarget.Normalized() * kLeaderPull;
            isLeading = true;
        }
    }
    if (!isLeading && aGullCount > 0) {
        mLeader = std::rand() % aGullCount;
        mLeaderTimer = 5.0;
        int aTargetX = std::rand() % 320 + 160;
        int aTargetY = std::rand() % 240 + 120;
        mLeaderTarget = Vector3(aTargetX, aTargetY, 0.0);
    }

    // Kept inside the border limits, so that an attracting pointer does not pull gulls to where
    // the border rules turn them back.
    Vector3 aPointer(std::clamp(mPointerX, 60, 580), std::clamp(mPointerY, 40, 440), 0.0);
    for (Gull* aGull : mGulls) {
        Vector3 aToPointer = aPointer - aGull->mPosition;
        if (aToPointer.Length() >= kNeighbourRange)
            continue;
        if (mAttract)
            aGull->mSteer += aToPointer.Normalized() * kPointerPull;
        else
            aGull->mSteer -= aToPointer.Normalized() * kPointerPull;
    }
}

void GullFlock::Draw(Quib::Graphics* g) const
{
    g->SetColor(Quib::Color::Black);
    for (const Gull* aGull : mGulls)
        aGull->Draw(g);
}

void GullFlock::SetPointer(int32_t x, int32_t y)
{
    mPointerX = x;
    mPointerY = y;
}

// Gulls are drawn to the pointer from here until ReleasePointer; at other times it repels them.
void GullFlock::PressPointer(int32_t x, int32_t y)
{
    mAttract = true;
    SetPointer(x, y);
}

void GullFlock::ReleasePointer(int32_t x, int32_t y)
{
    mAttract = false;
    SetPointer(x, y);
}
