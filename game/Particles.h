// Particle effects: named particle and emitter templates, emitters that release, age, move and
// recycle a fixed pool of particles, and the small vector, envelope and random helpers the gulls
// share.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "framework/graphics/Color.h"

namespace Quib {
class Graphics;
class Image;
class MersenneTwister;
} // namespace Quib

class AnimationSequence;
class GameApp;

// Positions in pixels (y downwards); z is carried along but never drawn.
struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vector3() = default;
    Vector3(double theX, double theY, double theZ) : x(theX), y(theY), z(theZ) { }

    // Divides by the length when it is above 1e-6 (else leaves the vector alone); returns the length.
    double Normalize();
    // A divided copy under the same condition.
    Vector3 Normalized() const;
    double Length() const;
    double LengthSquared() const { return x * x + y * y + z * z; }
    double Dot(const Vector3& theOther) const { return x * theOther.x + y * theOther.y + z * theOther.z; }
    Vector3 Cross(const Vector3& theOther) const;
    // Component by component.
    Vector3 Scaled(const Vector3& theOther) const { return {x * theOther.x, y * theOther.y, z * theOther.z}; }

    Vector3 operator+(const Vector3& theOther) const { return {x + theOther.x, y + theOther.y, z + theOther.z}; }
    Vector3 operator-(const Vector3& theOther) const { return {x - theOther.x, y - theOther.y, z - theOther.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(double theFactor) const { return {x * theFactor, y * theFactor, z * theFactor}; }
    Vector3 operator/(double theDivisor) const { return {x / theDivisor, y / theDivisor, z / theDivisor}; }
    Vector3& operator+=(const Vector3& theOther);
    Vector3& operator-=(const Vector3& theOther);
    Vector3& operator*=(double theFactor);
};

inline Vector3 operator*(double theFactor, const Vector3& theVector)
{
    return theVector * theFactor;
}

extern const Vector3 gZeroVector;

// A level over time: 0 up to the delay, a rise over attack to 1, a fall over decay to sustain,
// sustain held, and a fall over release to 0 at the end.
struct Envelope {
    double mAttack = 0.0;
    double mDecay = 0.0;
    double mSustain = 0.0;
    double mRelease = 0.0;
    double mDelay = 0.0;

    Envelope() = default;
    Envelope(double theAttack, double theDecay, double theSustain, double theRelease, double theDelay = 0.0)
        : mAttack(theAttack), mDecay(theDecay), mSustain(theSustain), mRelease(theRelease), mDelay(theDelay)
    { }

    double Evaluate(double theTime, double theEnd) const;
};

extern const Envelope gDefaultEmitterEnvelope;

// [0, 1): one 31-bit draw of the generator over 2^31.
double RandomUnit(Quib::MersenneTwister& theGenerator);
// Each component in [-0.5, 0.5); x takes the second draw, y the first, z the third.
Vector3 RandomCentredVector(Quib::MersenneTwister& theGenerator);

enum ParticleAnimMode : int32_t {
    PARTICLE_ANIM_FIRST_FRAME = 0,
    PARTICLE_ANIM_ONCE = 1,
    PARTICLE_ANIM_LOOP = 2,
    PARTICLE_ANIM_PING_PONG = 3,
};

// What one particle looks like and how it moves. Owns its frames.
class ParticleType {
public:
    // Cuts theImage into theFrameCount cells side by side, each frame centred on the particle. A
    // frame rate of exactly 0 on an animated type spans the animation over the particle's life.
    ParticleType(const char* theName, Quib::Image* theImage, int32_t theAnimMode, bool theRandomStartFrame,
                 int32_t theFrameCount, double theFrameRate, bool theRandomAngle, double theSpin, bool theFade,
                 double theFadeStart, int32_t theDrawMode, const Vector3& theAcceleration, double theCurl,
                 double theThrust, double theDragX, double theDragY, double theDrag, double theLife);
    ~ParticleType();
    ParticleType(const ParticleType&) = delete;
    ParticleType& operator=(const ParticleType&) = delete;

    char mName[64];
    std::unique_ptr<AnimationSequence> mFrames;
    int32_t mFrameCount = 1; // frames of mFrames (at least 1)
    int32_t mAnimMode = PARTICLE_ANIM_FIRST_FRAME;
    bool mRandomStartFrame = false;
    double mFrameRate = 0.0; // frames per second
    bool mRandomAngle = false;
    double mSpin = 0.0; // turns per second
    bool mFade = false;
    double mFadeStart = 0.0; // age at which fading begins
    int32_t mDrawMode = 0;
    double mLife = 1.0;
    Vector3 mAcceleration;
    double mCurl = 0.0;   // sideways acceleration
    double mThrust = 0.0; // acceleration along the motion
    double mDragX = 0.0;
    double mDragY = 0.0;
    double mDrag = 0.0;
};

enum EmitterDirectionMode : int32_t {
    EMIT_ALONG_VELOCITY = 0,
    EMIT_AGAINST_VELOCITY = 1,
    EMIT_OUTWARD = 2,
    EMIT_FIXED_DIRECTION = 3,
};

// How many particles an effect releases, when, where and in which direction.
class EmitterType {
public:
    explicit EmitterType(const char* theName);

    char mName[64];
    int32_t mMaxParticles = 10; // the pool size
    double mRate = 10.0;        // particles per second at envelope level 1
    Envelope mRateEnvelope = gDefaultEmitterEnvelope;
    int32_t mDirectionMode = EMIT_OUTWARD;
    Vector3 mPositionSpread{40.0, 30.0, 0.0};
    Vector3 mFixedDirection;
    Vector3 mDirectionJitter{0.05, 0.05, 0.0};
    double mSpeed = 5.0;
    double mSpeedSpread = 2.0;
    Vector3 mEmitterAcceleration;
    double mEmitterDrag = 0.0;
    double mLife = 1.0; // how long the emitter releases particles
    double mTimeRateSpread = 0.0;
};

class Particle {
public:
    Particle(Quib::MersenneTwister& theGenerator, const ParticleType* theType);

    // A recycled particle keeps its angle and start frame.
    void Spawn(const ParticleType* theType, const Vector3& thePosition, const Vector3& theVelocity, double theTimeRate);
    void Update(const ParticleType* theType, double theTimeStep);
    void Draw(Quib::Graphics* g, bool is3D, const ParticleType* theType, const Quib::Color& theColor) const;
    // The frame shown at the particle's age.
    int32_t GetFrameIndex(const ParticleType* theType) const;
    // The alpha a fading type draws with at the particle's age (theAlpha before fading begins).
    static int32_t FadeAlpha(const ParticleType* theType, double theAge, int32_t theAlpha);

    Vector3 mPosition;
    Vector3 mVelocity;
    double mAge = 0.0;
    double mTimeRate = 1.0;
    double mAngle = 0.0;
    int32_t mStartFrame = 0;
    bool mDead = false;
};

// One running effect. All its particles are made with it; releasing and dying only move them
// between the pool and the live list.
class ParticleEmitter {
public:
    ParticleEmitter(Quib::MersenneTwister& theGenerator, const EmitterType* theEmitterType,
                    const ParticleType* theParticleType, const Quib::Color& theColor, const Vector3& thePosition,
                    const Vector3& theVelocity);
    ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // One step; true when live particles existed after the release step.
    bool Update(Quib::MersenneTwister& theGenerator, double theTimeStep);
    // Newer particles over older ones, in the type's draw mode; leaves the draw mode normal and
    // colourising off.
    void Draw(Quib::Graphics* g, bool is3D) const;

    int32_t GetLiveCount() const { return int32_t(mLive.size()); }
    int32_t GetPoolCount() const { return int32_t(mPool.size()); }

    const EmitterType* mEmitterType;
    const ParticleType* mParticleType;
    std::vector<Particle*> mPool; // owned; used as a stack
    std::list<Particle*> mLive;   // owned; in release order
    Vector3 mPosition;
    Vector3 mVelocity;
    double mAge = 0.0;
    double mPending = 0.0; // particles owed; may go below 0 after a chance release
    Quib::Color mColor;
    double mTimeRate = 1.0; // shared by all its particles

private:
    void ReleaseParticle(Quib::MersenneTwister& theGenerator);
};

// Named templates; a particle type and an emitter type may share a name.
class ParticleLibrary {
public:
    ParticleLibrary() = default;
    ~ParticleLibrary();
    ParticleLibrary(const ParticleLibrary&) = delete;
    ParticleLibrary& operator=(const ParticleLibrary&) = delete;

    void AddParticleType(ParticleType* theType); // takes ownership
    void AddEmitterType(EmitterType* theType);   // takes ownership
    ParticleType* FindParticleType(const char* theName) const;
    EmitterType* FindEmitterType(const char* theName) const;

    std::vector<ParticleType*> mParticleTypes;
    std::vector<EmitterType*> mEmitterTypes;
};

// The game's effects: the dust of an opening temple, and the chains and lock of a mystery puzzle.
class GameParticles {
public:
    explicit GameParticles(GameApp* theApp);
    // The same library from the three particle pictures ("dustpuff", "chainlink", "lockpuzzle").
    GameParticles(Quib::Image* theDustPuff, Quib::Image* theChainLink, Quib::Image* theLock);
    ~GameParticles();
    GameParticles(const GameParticles&) = delete;
    GameParticles& operator=(const GameParticles&) = delete;

    ParticleLibrary* mLibrary; // owned
};
