// Mersenne-twister random numbers. Every random decision draws from one, so demos replay exactly.
#pragma once

#include <cstdint>

namespace Quib {

// MT19937 with the original 1998 seeding (each state word 69069 times the one before), giving
// 31-bit numbers. The sequence for a seed is part of demo compatibility: never change it.
// No lock: one thread at a time draws from a generator.
class MersenneTwister {
public:
    static constexpr int kStateSize = 624;
    static constexpr uint32_t kDefaultSeed = 4357;

    MersenneTwister() { Seed(kDefaultSeed); }

    // A seed of 0 means kDefaultSeed. The state is regenerated at the next draw.
    void Seed(uint32_t theSeed);
    // The next number, 0 to 2^31 - 1 (the tempered output with its top bit cleared).
    uint32_t NextNumber();

private:
    void Regenerate();

    uint32_t mState[kStateSize];
    int32_t mIndex = kStateSize; // next word to hand out; kStateSize: regenerate first
};

// The global generator, seeded with 4357 until someone seeds it.
int RandomNumber(); // 0 to 2147483647; callers take it modulo their range
void SeedRandomNumbers(uint32_t theSeed);

} // namespace Quib
