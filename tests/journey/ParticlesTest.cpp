// Tests of the particle system: envelopes, the random helpers' draw order, release timing of the
// game's effects, the chance release, shared time rates, fading, frames, recycling and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/Random.h"
#include "game/Animation.h"
#include "game/Particles.h"
#include "tests/support/TestImages.h"

namespace {

// An opaque white picture: a 3 x 3 square is one particle frame, anchored at its middle.
std::unique_ptr<Quib::MemoryImage> Dot(int theWidth = 3, int theHeight = 3)
{
    return TestImages::Solid(theWidth, theHeight, 0xFFFFFFFF);
}

class GameParticlesTest : public ::testing::Test {
protected:
    std::unique_ptr<Quib::MemoryImage> mDust = Dot();
    std::unique_ptr<Quib::MemoryImage> mChain = Dot();
    std::unique_ptr<Quib::MemoryImage> mLock = Dot();
    GameParticles mParticles{mDust.get(), mChain.get(), mLock.get()};
    Quib::MersenneTwister mRandom;

    std::unique_ptr<ParticleEmitter> Emitter(const char* theEmitter, const char* theParticle)
    {
        ParticleLibrary* aLib = mParticles.mLibrary;
        return std::make_unique<ParticleEmitter>(mRandom, aLib->FindEmitterType(theEmitter),
                                                 aLib->FindParticleType(theParticle), Quib::Color::White,
                                                 Vector3(100, 100, 0), gZeroVector);
    }
};

} // namespace

TEST(EnvelopeTest, StagesOfTheLevel)
{
    struct Case {
        double mTime;
        double mLevel;
    };
    // attack 0.1, decay 0.1, sustain 0.5, release 0.2, no delay, end 1.0
    const Envelope anEnvelope(0.1, 0.1, 0.5, 0.2);
    const Case kCases[] = {{0.0, 0.0}, {0.05, 0.5}, {0.1, 1.0},  {0.15, 0.75}, {0.2, 0.5},
                           {0.5, 0.5}, {0.8, 0.5},  {0.9, 0.25}, {1.0, 0.0},   {1.5, 0.0}};
    for (const Case& aCase : kCases)
        EXPECT_NEAR(anEnvelope.Evaluate(aCase.mTime, 1.0), aCase.mLevel, 1e-9) << "t=" << aCase.mTime;

    // The game's emitters: 0 up to the delay, 1 after it, and never a stage of length 0 divided by.
    const Envelope aGate(0.0, 0.0, 1.0, 0.0, 1.0);
    EXPECT_EQ(aGate.Evaluate(1.0, 1.2), 0.0);
    EXPECT_EQ(aGate.Evaluate(1.0001, 1.2), 1.0);
    EXPECT_EQ(aGate.Evaluate(1.1999, 1.2), 1.0);
    EXPECT_EQ(aGate.Evaluate(1.2, 1.2), 0.0);
}

TEST(ParticleRandomTest, DrawOrderOfTheHelpers)
{
    Quib::MersenneTwister aRandom;
    Quib::MersenneTwister aCopy;
    double aFirst = double(aCopy.NextNumber()) / 2147483648.0;
    double aSecond = double(aCopy.NextNumber()) / 2147483648.0;
    double aThird = double(aCopy.NextNumber()) / 2147483648.0;
    Vector3 v = RandomCentredVector(aRandom);
    EXPECT_EQ(v.x, aSecond - 0.5);
    EXPECT_EQ(v.y, aFirst - 0.5);
    EXPECT_EQ(v.z, aThird - 0.5);
    double u = RandomUnit(aRandom);
    EXPECT_EQ(u, double(aCopy.NextNumber()) / 2147483648.0);
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
}

TEST(VectorTest, NormalisingLeavesTinyVectorsAlone)
{
    Vector3 v(3, 4, 0);
    EXPECT_EQ(v.Normalize(), 5.0);
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    Vector3 aTiny(1e-7, 0, 0);
    EXPECT_EQ(aTiny.Normalized().x, 1e-7);
    EXPECT_EQ(gZeroVector.Normalized().LengthSquared(), 0.0);
}

TEST_F(GameParticlesTest, LibraryHoldsTheGameTypesInOrder)
{
    ParticleLibrary* aLib = mParticles.mLibrary;
    std::vector<std::string> anEmitters;
    for (EmitterType* aType : aLib->mEmitterTypes)
        anEmitters.push_back(aType->mName);
    EXPECT_EQ(anEmitters, (std::vector<std::string>{"Bloom", "Rumble", "PauseBloom", "PauseBloomUp", "UpPuff",
                                                    "ShacklesBlownApart", "Lock"}));
    std::vector<std::string> aParticles;
    for (ParticleType* aType : aLib->mParticleTypes)
        aParticles.push_back(aType->mName);
    EXPECT_EQ(aParticles, (std::vector<std::string>{"DustPuff", "ChainLink", "Lock"}));
    // A particle type and an emitter type may share a name; each list is searched on its own.
    EXPECT_NE(static_cast<void*>(aLib->FindParticleType("Lock")), static_cast<void*>(aLib->FindEmitterType("Lock")));
    EXPECT_EQ(aLib->FindParticleType("Bloom"), nullptr);
    EXPECT_EQ(aLib->FindEmitterType("lock"), nullptr);
}

TEST_F(GameParticlesTest, PauseBloomWaitsASecondThenEmptiesItsPool)
{
    auto anEmitter = Emitter("PauseBloom", "DustPuff");
    int aStep = 0;
    // A hundred steps of 0.01 add up to a hair above 1.0, so the hundredth step is the first past the delay.
    for (; aStep < 99; ++aStep) {
        // Nothing lives before the delay, and Update says so.
        EXPECT_FALSE(anEmitter->Update(mRandom, 0.01)) << "step " << aStep;
        EXPECT_EQ(anEmitter->GetLiveCount(), 0);
    }
    int aReleasedSteps = 0;
    int aLastLive = 0;
    while (anEmitter->GetPoolCount() > 0 && aStep < 120) {
        EXPECT_TRUE(anEmitter->Update(mRandom, 0.01));
        ++aStep;
        int aReleased = anEmitter->GetLiveCount() - aLastLive;
        // 1500 a second at level 1: about 15 an update, until the pool runs dry.
        if (anEmitter->GetPoolCount() > 0) {
            EXPECT_GE(aReleased, 14) << "step " << aStep;
        }
        EXPECT_LE(aReleased, 16) << "step " << aStep;
        aLastLive = anEmitter->GetLiveCount();
        ++aReleasedSteps;
    }
    EXPECT_EQ(anEmitter->GetLiveCount(), 100);
    EXPECT_GE(aReleasedSteps, 6);
    EXPECT_LE(aReleasedSteps, 8);
    // At age 1.2 releasing ends; the dust dies and Update reports false again.
    for (int i = 0; i < 400 && anEmitter->Update(mRandom, 0.01); ++i) { }
    EXPECT_EQ(anEmitter->GetLiveCount(), 0);
    EXPECT_EQ(anEmitter->GetPoolCount(), 100);
    EXPECT_FALSE(anEmitter->Update(mRandom, 0.01));
}

TEST_F(GameParticlesTest, LockReleasesOneParticleThatFalls)
{
    auto anEmitter = Emitter("Lock", "Lock");
    int aStep = 0;
    while (anEmitter->GetLiveCount() == 0 && aStep < 200) {
        anEmitter->Update(mRandom, 0.01);
        ++aStep;
    }
    // Half a second after it was made (fifty steps of 0.01 add up to a hair above 0.5).
    EXPECT_EQ(aStep, 50);
    ASSERT_EQ(anEmitter->GetLiveCount(), 1);
    const Particle* aLock = anEmitter->mLive.front();
    // The jitter alone gives its direction; speed 100 give or take 25.
    double aSpeed = aLock->mVelocity.Length();
    // Released and moved in the same step: 4 px/s of gravity on top at most.
    EXPECT_GE(aSpeed, 75.0 - 4.0);
    EXPECT_LE(aSpeed, 125.0 + 4.0);
    double aVelocityY = aLock->mVelocity.y;
    for (int i = 0; i < 100; ++i)
        anEmitter->Update(mRandom, 0.01);
    EXPECT_EQ(anEmitter->GetLiveCount(), 1);
    // It falls with 400 px/s^2: a second later it goes 400 px/s faster downwards.
    EXPECT_NEAR(aLock->mVelocity.y, aVelocityY + 400.0, 1e-6);
}

TEST_F(GameParticlesTest, AFractionOwedIsReleasedByChance)
{
    EmitterType aType("Chance");
    aType.mMaxParticles = 5;
    aType.mRate = 30.0; // 0.3 a step of 0.01
    aType.mRateEnvelope = Envelope(0.0, 0.0, 1.0, 0.0);
    aType.mLife = 10.0;
    const ParticleType* aParticle = mParticles.mLibrary->FindParticleType("DustPuff");
    for (uint32_t aSeed = 1; aSeed <= 40; ++aSeed) {
        Quib::MersenneTwister aRandom;
        aRandom.Seed(aSeed);
        ParticleEmitter anEmitter(aRandom, &aType, aParticle, Quib::Color::White, gZeroVector, gZeroVector);
        Quib::MersenneTwister aPeek = aRandom;
        double aDraw = RandomUnit(aPeek);
        anEmitter.Update(aRandom, 0.01);
        if (aDraw < 0.3) {
            EXPECT_EQ(anEmitter.GetLiveCount(), 1) << "seed " << aSeed;
            EXPECT_NEAR(anEmitter.mPending, -0.7, 1e-9) << "seed " << aSeed;
        } else {
            EXPECT_EQ(anEmitter.GetLiveCount(), 0) << "seed " << aSeed;
            EXPECT_NEAR(anEmitter.mPending, 0.3, 1e-9) << "seed " << aSeed;
        }
    }
}

TEST_F(GameParticlesTest, AllParticlesOfAnEmitterAgeAtItsRate)
{
    for (uint32_t aSeed = 1; aSeed <= 20; ++aSeed) {
        mRandom.Seed(aSeed);
        auto anEmitter = Emitter("Rumble", "DustPuff");
        EXPECT_GE(anEmitter->mTimeRate, 0.75);
        EXPECT_LE(anEmitter->mTimeRate, 1.25);
        for (int i = 0; i < 60; ++i)
            anEmitter->Update(mRandom, 0.01);
        ASSERT_GT(anEmitter->GetLiveCount(), 0);
        for (const Particle* aParticle : anEmitter->mLive)
            EXPECT_EQ(aParticle->mTimeRate, anEmitter->mTimeRate);
    }
}

TEST_F(GameParticlesTest, DustFadesFromSevenTenthsOfASecond)
{
    const ParticleType* aDust = mParticles.mLibrary->FindParticleType("DustPuff");
    struct Case {
        double mAge;
        int32_t mAlpha;
    };
    const Case kCases[] = {{0.0, 255}, {0.69, 255}, {0.7, 254}, {0.95, 127}, {1.1, 50}, {1.2, 0}, {3.0, 0}};
    for (const Case& aCase : kCases)
        EXPECT_EQ(Particle::FadeAlpha(aDust, aCase.mAge, 255), aCase.mAlpha) << "age " << aCase.mAge;
    // The emitter's colour alpha scales the fade.
    EXPECT_EQ(Particle::FadeAlpha(aDust, 0.95, 128), (128 * 128) >> 8);
}

TEST(ParticleTypeTest, BuildersGuardTheirDivisions)
{
    auto aStrip = Dot(4, 2);
    // A type that fades from the moment it ends, and an animated type that lives no time.
    ParticleType aType("Instant", aStrip.get(), PARTICLE_ANIM_ONCE, false, 2, 0.0, false, 0.0, true, 1.0,
                       Quib::DRAW_NORMAL, gZeroVector, 0, 0, 0, 0, 0, 1.0);
    EXPECT_EQ(aType.mFrameRate, 2.0);
    EXPECT_EQ(Particle::FadeAlpha(&aType, 1.0, 255), 0);
    ParticleType aNoLife("NoLife", aStrip.get(), PARTICLE_ANIM_LOOP, false, 2, 0.0, false, 0.0, false, 0.0,
                         Quib::DRAW_NORMAL, gZeroVector, 0, 0, 0, 0, 0, 0.0);
    EXPECT_EQ(aNoLife.mFrameRate, 0.0);
    // A name beyond 63 characters is cut and stays terminated.
    std::string aLong(100, 'n');
    EmitterType anEmitter(aLong.c_str());
    EXPECT_EQ(std::string(anEmitter.mName), std::string(63, 'n'));
}

TEST(ParticleTypeTest, FrameIndexByMode)
{
    auto aStrip = Dot(9, 3);
    Quib::MersenneTwister aRandom;
    struct Case {
        int32_t mMode;
        int32_t mStart;
        double mAge; // at 10 frames a second
        int32_t mFrame;
    };
    const Case kCases[] = {
        {PARTICLE_ANIM_FIRST_FRAME, 2, 0.55, 0}, {PARTICLE_ANIM_ONCE, 0, 0.15, 1},
        {PARTICLE_ANIM_ONCE, 0, 0.95, 2},        {PARTICLE_ANIM_LOOP, 2, 0.0, 2},
        {PARTICLE_ANIM_LOOP, 2, 0.15, 0},        {PARTICLE_ANIM_PING_PONG, 0, 0.25, 2},
        {PARTICLE_ANIM_PING_PONG, 0, 0.35, 1},   {PARTICLE_ANIM_PING_PONG, 0, 0.45, 0},
        {PARTICLE_ANIM_PING_PONG, 1, 0.45, 1},
    };
    for (const Case& aCase : kCases) {
        ParticleType aType("Frames", aStrip.get(), aCase.mMode, false, 3, 10.0, false, 0.0, false, 0.0,
                           Quib::DRAW_NORMAL, gZeroVector, 0, 0, 0, 0, 0, 5.0);
        Particle aParticle(aRandom, &aType);
        aParticle.mStartFrame = aCase.mStart;
        aParticle.mAge = aCase.mAge;
        EXPECT_EQ(aParticle.GetFrameIndex(&aType), aCase.mFrame)
            << "mode " << aCase.mMode << " start " << aCase.mStart << " age " << aCase.mAge;
    }
    // A ping-pong of one frame stays on it.
    ParticleType aSingle("One", aStrip.get(), PARTICLE_ANIM_PING_PONG, false, 1, 10.0, false, 0.0, false, 0.0,
                         Quib::DRAW_NORMAL, gZeroVector, 0, 0, 0, 0, 0, 5.0);
    Particle aParticle(aRandom, &aSingle);
    aParticle.mAge = 3.3;
    EXPECT_EQ(aParticle.GetFrameIndex(&aSingle), 0);
}

TEST_F(GameParticlesTest, RecycledParticlesKeepTheirAngleAndStartFrame)
{
    const ParticleType* aChain = mParticles.mLibrary->FindParticleType("ChainLink");
    Particle aParticle(mRandom, aChain);
    EXPECT_GT(aParticle.mAngle, 0.0);
    aParticle.Spawn(aChain, Vector3(1, 2, 0), Vector3(0, 0, 0), 1.0);
    for (int i = 0; i < 10; ++i)
        aParticle.Update(aChain, 0.01);
    double anAngle = aParticle.mAngle;
    int32_t aStart = aParticle.mStartFrame;
    aParticle.Spawn(aChain, Vector3(5, 5, 0), Vector3(0, 0, 0), 1.0);
    EXPECT_EQ(aParticle.mAngle, anAngle);
    EXPECT_EQ(aParticle.mStartFrame, aStart);
    EXPECT_EQ(aParticle.mAge, 0.0);
    // One turn a second: a step of 0.01 turns it by 0.0628318.
    aParticle.Update(aChain, 0.01);
    EXPECT_NEAR(aParticle.mAngle - anAngle, 0.0628318, 1e-9);
}

TEST_F(GameParticlesTest, DrawCentresTheFrameAndFadesWithColour)
{
    Quib::MemoryImage aCanvas(nullptr);
    aCanvas.Create(20, 20);
    Quib::Graphics g(&aCanvas);
    const ParticleType* aDust = mParticles.mLibrary->FindParticleType("DustPuff");
    ParticleEmitter anEmitter(mRandom, mParticles.mLibrary->FindEmitterType("Rumble"), aDust,
                              Quib::Color(255, 255, 255, 255), gZeroVector, gZeroVector);
    Particle* aParticle = anEmitter.mPool.back();
    anEmitter.mPool.pop_back();
    anEmitter.mLive.push_back(aParticle);
    aParticle->Spawn(aDust, Vector3(10.7, 5.2, 0), gZeroVector, 1.0);
    aParticle->mAge = 0.95; // half faded
    anEmitter.Draw(&g, false);
    const uint32_t* aBits = aCanvas.GetBits();
    // The 3 x 3 frame's middle lands on (10, 5), the position truncated.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool isInside = x >= 9 && x <= 11 && y >= 4 && y <= 6;
            uint32_t anAlpha = aBits[y * 20 + x] >> 24;
            if (isInside)
                EXPECT_NEAR(double(anAlpha), 127.0, 2.0) << x << "," << y;
            else
                EXPECT_EQ(anAlpha, 0u) << x << "," << y;
        }
    // Drawing leaves the context as it found it.
    EXPECT_FALSE(g.mColorizeImages);
    EXPECT_EQ(g.mDrawMode, Quib::DRAW_NORMAL);
}
