// MT19937 (Matsumoto and Nishimura, 1998) and the framework's global generator.
#include "framework/util/Random.h"

namespace Quib {

namespace {

constexpr int kShift = 397;
constexpr uint32_t kTwist = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

// Built on first use, which is also before any caller can draw: the same as a generator made
// before main, without depending on the order of static construction.
MersenneTwister& GlobalGenerator()
{
    static MersenneTwister sGenerator;
    return sGenerator;
}

} // namespace

void MersenneTwister::Seed(uint32_t theSeed)
{
    if (theSeed == 0)
        theSeed = kDefaultSeed;
    mState[0] = theSeed;
    for (int i = 1; i < kStateSize; ++i)
        mState[i] = 69069u * mState[i - 1];
    mIndex = kStateSize;
}

void MersenneTwister::Regenerate()
{
    for (int i = 0; i < kStateSize; ++i) {
        const uint32_t y = (mState[i] & kUpperMask) | (mState[(i + 1) % kStateSize] & kLowerMask);
        mState[i] = mState[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1) ? kTwist : 0u);
    }
    mIndex = 0;
}

uint32_t MersenneTwister::NextNumber()
{
    if (mIndex >= kStateSize)
        Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y & 0x7fffffffu;
}

int RandomNumber()
{
    return static_cast<int>(GlobalGenerator().NextNumber());
}

void SeedRandomNumbers(uint32_t theSeed)
{
    GlobalGenerator().Seed(theSeed);
}

} // namespace Quib
