// Particle effects: templates, emitters and particles.
#include "game/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/util/Random.h"
#include "game/Animation.h"
#include "game/GameApp.h"
#include "game/ResourceTables.h"

namespace {

// Runs short bursts of particles such as dust and flying chain links. ParticleType and EmitterType
// hold the shared, named settings and belong to a ParticleLibrary; GameParticles fills one with
// the game's effects. A ParticleEmitter points at one type of each kind, so the library must
// outlive it. It creates its particles up front and moves them between a pool and a live list:
// Update releases, ages and reclaims them, and Draw paints the live ones. Random choices draw on
// the generator passed in, so the order of the draws affects what a given seed produces.
constexpr double kTwoPi = 6.28318;

// Keeps at most 63 characters and takes null as an empty name. Lookups compare the stored text, so
// a longer name would not be found under its full form.
void CopyName(char (&theTarget)[64], const char* theName)
{
    std::strncpy(theTarget, theName != nullptr ? theName : "", sizeof(theTarget) - 1);
    // strncpy writes no terminator when the source fills the space, so it is set here.
    theTarget[sizeof(theTarget) - 1] = '\0';
}

} // namespace

// ---- Vector3 ------------------------------------------------------------------------------------

const Vector3 gZeroVector;

double Vector3::Length() const
{
    return std::sqrt(LengthSquared());
}

// Returns the length from before the change: (3, 4, 0) becomes (0.6, 0.8, 0) and 5 is returned.
double Vector3::Normalize()
{
    double aLength = Length();
    // A vector of almost no length is left as it is, which avoids a division by zero. Normalized
    // therefore does not promise a length of 1.
    if (aLength > 0.000001) {
        x /= aLength;
        y /= aLength;
        z /= aLength;
    }
    return aLength;
}

Vector3 Vector3::Normalized() const
{
    Vector3 aCopy = *this;
    aCopy.Normalize();
    return aCopy;
}

Vector3 Vector3::Cross(const Vector3& theOther) const
{
    return {y * theOther.z - z * theOther.y, z * theOther.x - x * theOther.z, x * theOther.y - y * theOther.x};
}

Vector3& Vector3::operator+=(const Vector3& theOther)
{
    x += theOther.x;
    y += theOther.y;
    z += theOther.z;
    return *this;
}

Vector3& Vector3::operator-=(const Vector3& theOther)
{
    x -= theOther.x;
    y -= theOther.y;
    z -= theOther.z;
    return *this;
}

Vector3& Vector3::operator*=(double theFactor)
{
    x *= theFactor;
    y *= theFactor;
    z *= theFactor;
    return *this;
}

// ---- Envelope and random helpers ----------------------------------------------------------------

const Envelope gDefaultEmitterEnvelope(0.0, 0.2, 0.0, 0.0);

// Gives a strength for a moment: up to 1 during the attack, down to mSustain during the decay,
// level during the hold, then down to 0 at theEnd. Before the delay has passed, and from theEnd
// on, it is 0. With the default envelope (decay 0.2, the rest 0) time 0.05 gives 1 - 0.05 / 0.2 =
// 0.75.
double Envelope::Evaluate(double theTime, double theEnd) const
{
    if (theTime <= mDelay || theTime >= theEnd)
        return 0.0;
    // Each stage is reached only past the one before, so a stage of length 0 never divides.
    double u = theTime - mDelay;
    if (u <= mAttack)
        return u / mAttack;
    u -= mAttack;
    if (u <= mDecay)
        return 1.0 - u * (1.0 - mSustain) / mDecay;
    u -= mDecay;
    // The hold takes whatever time the other stages leave, so the release finishes exactly at
    // theEnd. A release of 0 is never divided by, because the hold then lasts to the end.
    double aHold = theEnd - mDelay - mAttack - mDecay - mRelease;
    if (u <= aHold)
        return mSustain;
    return (1.0 - (u - aHold) / mRelease) * mSustain;
}

// The divisor is 2 to the 31st, so a number below that gives a result from 0 up to but not
// including 1.
double RandomUnit(Quib::MersenneTwister& theGenerator)
{
    return double(theGenerator.NextNumber()) / 2147483648.0;
}

// Each part lies between -0.5 and 0.5, so a spread multiplied in is a full width, not a radius.
// The first draw goes to y and the second to x; swapping them would change what a seed produces.
Vector3 RandomCentredVector(Quib::MersenneTwister& theGenerator)
{
    double aFirst = RandomUnit(theGenerator);
    double aSecond = RandomUnit(theGenerator);
    double aThird = RandomUnit(theGenerator);
    return {aSecond - 0.5, aFirst - 0.5, aThird - 0.5};
}

// ---- Types ----------------------------------------------------------------------------------------

ParticleType::ParticleType(const char* theName, Quib::Image* theImage, int32_t theAnimMode, bool theRandomStartFrame,
                           int32_t theFrameCount, double theFrameRate, bool theRandomAngle, double theSpin,
                           bool theFade, double theFadeStart, int32_t theDrawMode, const Vector3& theAcceleration,
                           double theCurl, double theThrust, double theDragX, double theDragY, double theDrag,
                           double theLife)
    : mFrameCount(std::max(1, theFrameCount)), mAnimMode(theAnimMode), mRandomStartFrame(theRandomStartFrame),
      mFrameRate(theFrameRate), mRandomAngle(theRandomAngle), mSpin(theSpin), mFade(theFade), mFadeStart(theFadeStart),
      mDrawMode(theDrawMode), mLife(theLife), mAcceleration(theAcceleration), mCurl(theCurl), mThrust(theThrust),
      mDragX(theDragX), mDragY(theDragY), mDrag(theDrag)
{
    CopyName(mName, theName);
    // The list starts with the number of frames, followed by a 1 for each frame: three frames give
    // 3, 1, 1, 1.
    std::vector<int32_t> aFrames;
    aFrames.push_back(mFrameCount);
    aFrames.insert(aFrames.end(), size_t(mFrameCount), 1);
    int32_t aWidth = theImage != nullptr ? theImage->GetWidth() : 0;
    int32_t aHeight = theImage != nullptr ? theImage->GetHeight() : 0;
    // The last two arguments are the middle of one frame, so that a particle is centred on its
    // position: a strip of 60 by 20 with three frames gives (10, 10). mFrameCount is at least 1,
    // so the division holds even when 0 was passed in.
    mFrames =
        ZoAnimationHelper::CreateSequenceFromStrip(theImage, aFrames.data(), aWidth / (2 * mFrameCount), aHeight / 2);
    // A type that lives no time has no span to stretch its animation over.
    if (mAnimMode != PARTICLE_ANIM_FIRST_FRAME && mFrameRate == 0.0 && mLife > 0.0)
        mFrameRate = mFrameCount / mLife;
}

ParticleType::~ParticleType() = default;

EmitterType::EmitterType(const char* theName)
{
    CopyName(mName, theName);
}

// ---- Particle -----------------------------------------------------------------------------------

Particle::Particle(Quib::MersenneTwister& theGenerator, const ParticleType* theType)
{
    // Start frame and angle are drawn once, when the pool is filled, and not at each release.
    if (theType->mRandomStartFrame)
        mStartFrame = int32_t(theGenerator.NextNumber() % uint32_t(theType->mFrameCount));
    if (theType->mRandomAngle)
        mAngle = RandomUnit(theGenerator) * kTwoPi;
}

// Restarts a pooled particle. Its start frame and angle are not reset, so a spinning particle goes
// on from the angle of its last life.
void Particle::Spawn(const ParticleType*, const Vector3& thePosition, const Vector3& theVelocity, double theTimeRate)
{
    mPosition = thePosition;
    mVelocity = theVelocity;
    mTimeRate = theTimeRate;
    mAge = 0.0;
    mDead = false;
}

void Particle::Update(const ParticleType* theType, double theTimeStep)
{
    // The time rate speeds up ageing, and with it fading and animation, but not movement, which
    // uses the plain step. With a life of 1.2 and a rate of 1.25 a particle lasts 0.96 seconds.
    mAge += theTimeStep * mTimeRate;
    if (mAge >= theType->mLife) {
        mDead = true;
        return;
    }
    // The order matters: acceleration, then thrust and curl, then drag, and the position last, so
    // that a step moves by the velocity it has just worked out.
    mVelocity += theTimeStep * theType->mAcceleration;
    // Thrust and curl follow the direction of travel, which a particle at rest in x and y does not
    // have.
    if ((theType->mCurl > 0.0 || theType->mThrust > 0.0) &&
        mVelocity.x * mVelocity.x + mVelocity.y * mVelocity.y > 0.0) {
        Vector3 aHeading = mVelocity.Normalized();
        mVelocity += (theTimeStep * theType->mThrust) * aHeading;
        // Curl pushes at right angles to the heading: a particle moving along +x is pushed along
        // +y. Both lines use the heading from before the thrust.
        mVelocity.x += -aHeading.y * (theTimeStep * theType->mCurl);
        mVelocity.y += aHeading.x * (theTimeStep * theType->mCurl);
    }
    // The clamp at 0 keeps strong drag or a long step from reversing the motion: a step of 0.2
    // with a drag of 8 gives 1 - 1.6, which becomes 0. Drag leaves z alone.
    mVelocity.x *= std::max(0.0, 1.0 - theTimeStep * theType->mDragX);
    mVelocity.y *= std::max(0.0, 1.0 - theTimeStep * theType->mDragY);
    double aDrag = std::max(0.0, 1.0 - theTimeStep * theType->mDrag);
    mVelocity.x *= aDrag;
    mVelocity.y *= aDrag;
    mPosition += theTimeStep * mVelocity;
    // mSpin counts full turns per second, so 0.5 is half a turn each second.
    if (theType->mSpin != 0.0)
        mAngle += theTimeStep * theType->mSpin * kTwoPi;
}

int32_t Particle::FadeAlpha(const ParticleType* theType, double theAge, int32_t theAlpha)
{
    if (theAge < theType->mFadeStart)
        return theAlpha;
    double aSpan = theType->mLife - theType->mFadeStart;
    // A fade that takes no time is over as soon as it starts.
    int32_t k = aSpan > 0.0 ? int32_t((theAge - theType->mFadeStart) * 255.0 / aSpan) : 255;
    // An age past the end of life would otherwise make the alpha negative.
    k = std::min(k, 255);
    return ((255 - k) * theAlpha) >> 8;
}

// Turns the age into a frame of the strip. The random start frame counts in the loop and ping-pong
// modes; the others begin at frame 0.
int32_t Particle::GetFrameIndex(const ParticleType* theType) const
{
    int32_t aCount = theType->mFrameCount;
    if (theType->mAnimMode == PARTICLE_ANIM_FIRST_FRAME)
        return 0;
    int32_t f = int32_t(theType->mFrameRate * mAge);
    switch (theType->mAnimMode) {
    case PARTICLE_ANIM_ONCE:
        // The last frame stays once the strip has played through.
        return std::min(f, aCount - 1);
    case PARTICLE_ANIM_LOOP:
        return (mStartFrame + f) % aCount;
    case PARTICLE_ANIM_PING_PONG: {
        // One trip there and back, with the end frames shown once: four frames give a period of 6
        // and the order 0, 1, 2, 3, 2, 1.
        int32_t p = 2 * aCount - 2;
        // A single frame gives a period of 0, which must not reach the remainder below.
        if (p <= 0)
            return 0;
        int32_t i = (mStartFrame + f) % p;
        return i > p / 2 ? p - i : i;
    }
    default:
        return std::min(f, aCount - 1);
    }
}

void Particle::Draw(Quib::Graphics* g, bool is3D, const ParticleType* theType, const Quib::Color& theColor) const
{
    int32_t aX = int32_t(mPosition.x);
    int32_t aY = int32_t(mPosition.y);
    // The emitter's colour is used by fading types only; others are drawn in their picture's own
    // colours, because the emitter then leaves colourizing off.
    if (theType->mFade) {
        g->SetColor(
            Quib::Color(theColor.mRed, theColor.mGreen, theColor.mBlue, FadeAlpha(theType, mAge, theColor.mAlpha)));
    }
    if (theType->mFrames == nullptr || theType->mFrames->GetCount() == 0)
        return;
    AnimationFrame* aFrame = theType->mFrames->GetEntry(GetFrameIndex(theType)).mFrame.get();
    if (mAngle == 0.0) {
        aFrame->Draw(g, aX, aY);
    } else if (is3D || !theType->mFade || theType->mFadeStart > theType->mLife) {
        aFrame->DrawRotated(g, aX, aY, mAngle);
    } else {
        // Without 3D a fading particle is drawn unturned: the software path cannot tint and turn at once
        // cheaply enough for a cloud of them.
        aFrame->Draw(g, aX, aY);
    }
}

// ---- Emitter ------------------------------------------------------------------------------------

ParticleEmitter::ParticleEmitter(Quib::MersenneTwister& theGenerator, const EmitterType* theEmitterType,
                                 const ParticleType* theParticleType, const Quib::Color& theColor,
                                 const Vector3& thePosition, const Vector3& theVelocity)
    : mEmitterType(theEmitterType), mParticleType(theParticleType), mPosition(thePosition), mVelocity(theVelocity),
      mColor(theColor)
{
    // This is both the pool size and the most particles that can be alive at once; none are
    // created later. A negative maximum counts as 0.
    int32_t aCount = std::max(0, theEmitterType->mMaxParticles);
    mPool.reserve(size_t(aCount));
    for (int32_t i = 0; i < aCount; ++i)
        mPool.push_back(new Particle(theGenerator, theParticleType));
    // One rate for the whole emitter: a spread of 0.5 gives 0.75 to 1.25.
    mTimeRate = 1.0 + (RandomUnit(theGenerator) - 0.5) * theEmitterType->mTimeRateSpread;
}

// A particle is in exactly one of the two lists at a time, so each is deleted once.
ParticleEmitter::~ParticleEmitter()
{
    for (Particle* aParticle : mLive)
        delete aParticle;
    for (Particle* aParticle : mPool)
        delete aParticle;
}

// Pays out what mPending owes. With 2.3 owed, two particles leave, and a third follows with a
// chance of 0.3, which leaves -0.7 to be made up by later updates. When the pool runs empty the
// debt is kept, and particles that come back are released again.
void ParticleEmitter::ReleaseParticle(Quib::MersenneTwister& theGenerator)
{
    const EmitterType* aType = mEmitterType;
    while (mPending > 0.0 && !mPool.empty()) {
        bool isLast = false;
        if (mPending < 1.0) {
            // The fraction owed is released by chance; the account may then go below zero.
            if (RandomUnit(theGenerator) >= mPending)
                break;
            isLast = true;
        }
        mPending -= 1.0;
        Particle* aParticle = mPool.back();
        mPool.pop_back();
        mLive.push_back(aParticle);

        // The spread is a full width around the middle speed: 150 with a spread of 300 gives 0 to
        // 300.
        double aSpeed = (RandomUnit(theGenerator) - 0.5) * aType->mSpeedSpread + aType->mSpeed;
        Vector3 anOffset = RandomCentredVector(theGenerator).Scaled(aType->mPositionSpread);
        Vector3 aJitter = RandomCentredVector(theGenerator).Scaled(aType->mDirectionJitter);
        Vector3 aDirection;
        switch (aType->mDirectionMode) {
        case EMIT_ALONG_VELOCITY:
            aDirection = mVelocity;
            break;
        case EMIT_AGAINST_VELOCITY:
            aDirection = -mVelocity;
            break;
        case EMIT_OUTWARD:
            // The same random offset sets the starting point and the direction, so particles fly
            // away from the emitter's centre.
            aDirection = anOffset;
            break;
        case EMIT_FIXED_DIRECTION:
            aDirection = aType->mFixedDirection;
            break;
        default:
            break;
        }
        aDirection += aJitter;
        // A direction of exactly zero cannot be given a speed; such a particle starts at rest.
        if (aDirection.LengthSquared() > 0.0)
            aDirection = aDirection.Normalized() * aSpeed;
        // The emitter's own velocity is not added; it matters only in the two modes that follow
        // it.
        aParticle->Spawn(mParticleType, mPosition + anOffset, aDirection, mTimeRate);
        if (isLast)
            break;
    }
}

// Returns whether any particle was alive after the release step. False means nothing is alive at
// the moment, not that the effect is over: an emitter still waiting out its delay returns false as
// well.
bool ParticleEmitter::Update(Quib::MersenneTwister& theGenerator, double theTimeStep)
{
    const EmitterType* aType = mEmitterType;
    mAge += theTimeStep;
    // Past its life the emitter stops moving and releasing, but the particles already out are
    // still updated below.
    if (mAge < aType->mLife) {
        mVelocity += theTimeStep * aType->mEmitterAcceleration;
        mVelocity -= (theTimeStep * aType->mEmitterDrag) * mVelocity;
        mPosition += theTimeStep * mVelocity;
        // Adds the particles due in this step, fractions included: a rate of 1500 at full strength
        // with a step of 0.01 adds 15.
        mPending += aType->mRateEnvelope.Evaluate(mAge, aType->mLife) * aType->mRate * theTimeStep;
        ReleaseParticle(theGenerator);
    }
    if (mLive.empty())
        return false;
    for (auto anIter = mLive.begin(); anIter != mLive.end();) {
        Particle* aParticle = *anIter;
        aParticle->Update(mParticleType, theTimeStep);
        if (aParticle->mDead) {
            // erase returns the next entry, so the loop advances in the other branch only. The
            // dead particle goes to the end of the pool and is the first to be used again.
            anIter = mLive.erase(anIter);
            mPool.push_back(aParticle);
        } else {
            ++anIter;
        }
    }
    return true;
}

void ParticleEmitter::Draw(Quib::Graphics* g, bool is3D) const
{
    // Draw mode and colourizing are set once for all the particles, then put back to normal and
    // off, whatever the caller had set before.
    g->SetDrawMode(mParticleType->mDrawMode);
    g->SetColorizeImages(mParticleType->mFade);
    for (const Particle* aParticle : mLive)
        aParticle->Draw(g, is3D, mParticleType, mColor);
    g->SetColorizeImages(false);
    g->SetDrawMode(Quib::DRAW_NORMAL);
}

// ---- Library --------------------------------------------------------------------------------------

ParticleLibrary::~ParticleLibrary()
{
    for (ParticleType* aType : mParticleTypes)
        delete aType;
    for (EmitterType* aType : mEmitterTypes)
        delete aType;
}

// The library takes ownership; a type must be added once only, or it would be deleted twice.
void ParticleLibrary::AddParticleType(ParticleType* theType)
{
    mParticleTypes.push_back(theType);
}

void ParticleLibrary::AddEmitterType(EmitterType* theType)
{
    mEmitterTypes.push_back(theType);
}

// Of two types with the same name the one added first is found; an unknown name gives null.
// theName itself must not be null.
ParticleType* ParticleLibrary::FindParticleType(const char* theName) const
{
    for (ParticleType* aType : mParticleTypes)
        if (std::strcmp(aType->mName, theName) == 0)
            return aType;
    return nullptr;
}

EmitterType* ParticleLibrary::FindEmitterType(const char* theName) const
{
    for (EmitterType* aType : mEmitterTypes)
        if (std::strcmp(aType->mName, theName) == 0)
            return aType;
    return nullptr;
}

// ---- The game's library ---------------------------------------------------------------------------

namespace {

// One row of the emitter table; the envelope is always attack 0, decay 0, sustain 1, release 0.
struct EmitterRow {
    const char* mName;
    int32_t mMax;
    double mRate;
    // The delay counts as part of mLife: PauseBloom waits 1.0 of its 1.2 seconds, which leaves 0.2
    // for the release, as long as Bloom has.
    double mDelay;
    int32_t mMode;
    // Full width of the starting area: 5 places particles within 2.5 either side of the centre.
    Vector3 mSpread;
    Vector3 mDirection;
    Vector3 mJitter;
    double mSpeed;
    double mSpeedSpread;
    double mLife;
    double mTimeRateSpread;
};

EmitterType* MakeEmitterType(const EmitterRow& theRow)
{
    EmitterType* aType = new EmitterType(theRow.mName);
    aType->mMaxParticles = theRow.mMax;
    aType->mRate = theRow.mRate;
    // Strength 1 from the end of the delay until the emitter's life is over, so mRate applies in
    // full.
    aType->mRateEnvelope = Envelope(0.0, 0.0, 1.0, 0.0, theRow.mDelay);
    aType->mDirectionMode = theRow.mMode;
    aType->mPositionSpread = theRow.mSpread;
    aType->mFixedDirection = theRow.mDirection;
    aType->mDirectionJitter = theRow.mJitter;
    aType->mSpeed = theRow.mSpeed;
    aType->mSpeedSpread = theRow.mSpeedSpread;
    aType->mLife = theRow.mLife;
    aType->mTimeRateSpread = theRow.mTimeRateSpread;
    return aType;
}

// 1500 a second for 0.2 seconds would be 300 particles, so the pool of 100 sets the limit while
// none have died, and the cloud appears almost at once.
const EmitterRow kBloom = {"Bloom",         100, 1500, 0.0, EMIT_OUTWARD, {5, 1, 0}, {0, 0, 0},
                           {0.05, 0.05, 0}, 150, 300,  0.2, 0.5};
// 20 a second for one second matches the pool of 20, so the dust comes in a steady trickle, not a
// burst.
const EmitterRow kRumble = {"Rumble",        20,  20,  0.0, EMIT_OUTWARD, {5, 1, 0}, {0, 0, 0},
                            {0.05, 0.05, 0}, 100, 200, 1.0, 0.5};
const EmitterRow kPauseBloom = {"PauseBloom",    100, 1500, 1.0, EMIT_OUTWARD, {5, 1, 0}, {0, 0, 0},
                                {0.05, 0.05, 0}, 150, 300,  1.2, 0.5};
// y grows downwards on the screen, so a direction of -1 sends the dust up.
const EmitterRow kPauseBloomUp = {
    "PauseBloomUp", 100, 1500, 1.0, EMIT_FIXED_DIRECTION, {40, 0, 0}, {0, -1, 0}, {0.05, 0.05, 0}, 300, 300, 1.2, 0.5};
const EmitterRow kUpPuff = {"UpPuff", 12,  120, 0.0, EMIT_FIXED_DIRECTION, {32, 12, 0}, {0, -1, 0}, {0.2, 1.0, 0},
                            250,      100, 0.1, 0.5};
const EmitterRow kShackles = {"ShacklesBlownApart", 100, 1500, 0.5, EMIT_OUTWARD, {3, 3, 0}, {0, 0, 0},
                              {0.05, 0.05, 0},      300, 50,   3.0, 0.5};
// With a pool of one, the high rate serves to release the single lock as soon as the 0.5 seconds
// have passed. The fixed direction is zero, so the jitter alone decides where it flies.
const EmitterRow kLock = {"Lock", 1,  1500, 0.5, EMIT_FIXED_DIRECTION, {3, 3, 0}, {0, 0, 0}, {0.05, 0.05, 0},
                          100,    50, 3.0,  0.5};

} // namespace

GameParticles::GameParticles(Quib::Image* theDustPuff, Quib::Image* theChainLink, Quib::Image* theLock)
    : mLibrary(new ParticleLibrary())
{
    ParticleLibrary* aLib = mLibrary;
    aLib->AddEmitterType(MakeEmitterType(kBloom));
    aLib->AddEmitterType(MakeEmitterType(kRumble));
    aLib->AddEmitterType(MakeEmitterType(kPauseBloom));
    aLib->AddEmitterType(MakeEmitterType(kPauseBloomUp));
    // Dust drifts upwards under an acceleration of -30, is slowed more in y than in x, and fades
    // over the last 0.5 of its 1.2 seconds.
    aLib->AddParticleType(new ParticleType("DustPuff", theDustPuff, PARTICLE_ANIM_FIRST_FRAME, false, 1, 0.0, false,
                                           0.0, true, 0.7, Quib::DRAW_NORMAL, Vector3(0, -30, 0), 0.0, 0.0, 4.0, 8.0,
                                           0.0, 1.2));
    aLib->AddEmitterType(MakeEmitterType(kUpPuff));
    aLib->AddEmitterType(MakeEmitterType(kShackles));
    // Links are pulled down at 400, turn once a second and do not fade. The life of 100 seconds
    // leaves them time to fall out of view.
    aLib->AddParticleType(new ParticleType("ChainLink", theChainLink, PARTICLE_ANIM_FIRST_FRAME, true, 1, 0.0, true,
                                           1.0, false, 0.0, Quib::DRAW_NORMAL, Vector3(0, 400, 0), 0.0, 0.0, 0.0, 0.0,
                                           0.0, 100.0));
    aLib->AddEmitterType(MakeEmitterType(kLock));
    // Shares the name "Lock" with an emitter type; the two kinds are kept in separate lists, so
    // the lookups do not clash.
    aLib->AddParticleType(new ParticleType("Lock", theLock, PARTICLE_ANIM_FIRST_FRAME, true, 1, 0.0, true, 0.5, false,
                                           0.0, Quib::DRAW_NORMAL, Vector3(0, 400, 0), 0.0, 0.0, 0.0, 0.0, 0.0, 100.0));
}

GameParticles::GameParticles(GameApp* theApp)
    : GameParticles(theApp->GetImage(IMAGE_DUSTPUFF), theApp->GetImage(IMAGE_CHAINLINK),
                    theApp->GetImage(IMAGE_LOCKPUZZLE))
{ }

// Deletes the types with the library, so emitters made from them must be gone by then.
GameParticles::~GameParticles()
{
    delete mLibrary;
}
