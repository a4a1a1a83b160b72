// The flock of gulls over the island map: three flocking rules among near neighbours, border
// rules, a wandering leader, a crowd that scatters, and the mouse pointer pushing or pulling.
#pragma once

#include <cstdint>
#include <vector>

#include "game/Particles.h"

namespace Quib {
class Graphics;
}

class AnimationPlayer;
class AnimationSet;
class GameApp;
class GullFlock;

class Gull {
public:
    // theWings: the "Gull" set whose default action flaps the wings; null draws nothing.
    Gull(const AnimationSet* theWings, const Vector3& thePosition, const Vector3& theVelocity);
    ~Gull();
    Gull(const Gull&) = delete;
    Gull& operator=(const Gull&) = delete;

    // One step; the number of neighbours found.
    int32_t Update(const GullFlock& theFlock, double theTimeStep);
    void Draw(Quib::Graphics* g) const;

    Vector3 mPosition;
    Vector3 mSteer; // gathered during a step, cleared at the end of the gull's own update
    Vector3 mVelocity;
    AnimationPlayer* mPlayer; // owned; null without wings
    double mFlapTimer = 0.0;  // pixels of travel to the next wing beat
};

// A crowded gull scatters those around it for a while.
struct GullAvoider {
    Gull* mCentre; // not owned
    double mTimer; // seconds left
};

class GullFlock {
public:
    // The speed limits of a gull, pixels per second.
    static constexpr double kMinSpeed = 7.0;
    static constexpr double kMaxSpeed = 20.0;

    // theCount gulls in clusters near the middle of the screen (random numbers from the C library).
    GullFlock(GameApp* theApp, int32_t theCount);
    GullFlock(const AnimationSet* theWings, int32_t theCount);
    ~GullFlock();
    GullFlock(const GullFlock&) = delete;
    GullFlock& operator=(const GullFlock&) = delete;

    // One step of 0.01 seconds.
    void Update();
    void Draw(Quib::Graphics* g) const;
    void SetPointer(int32_t x, int32_t y);
    void PressPointer(int32_t x, int32_t y);
    void ReleasePointer(int32_t x, int32_t y);

    std::vector<Gull*> mGulls;       // owned, in creation order
    GullAvoider* mAvoider = nullptr; // owned
    int32_t mLeader;                 // the gull count means no leader
    double mLeaderTimer = 0.0;
    Vector3 mLeaderTarget;
    bool mAttract = false;
    int32_t mPointerX = 0;
    int32_t mPointerY = 0;

private:
    void BuildParts(const AnimationSet* theWings, int32_t theCount);
};
