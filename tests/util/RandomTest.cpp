// Tests of the Mersenne twister against the standard library's MT19937 loaded with the same state.
#include "framework/util/Random.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

namespace {

// std::mt19937 in the state Seed(theSeed) leaves: the 624 words of the 1998 seeding and an index
// of 624, so that its first draw regenerates the state just as ours does.
std::mt19937 Oracle(uint32_t theSeed)
{
    std::stringstream aStream;
    uint32_t aWord = theSeed;
    for (int i = 0; i < 624; ++i) {
        aStream << aWord << ' ';
        aWord *= 69069u;
    }
    aStream << 624;
    std::mt19937 anEngine;
    aStream >> anEngine;
    EXPECT_FALSE(aStream.fail());
    return anEngine;
}

std::vector<uint32_t> Draw(Quib::MersenneTwister& theGenerator, int theCount)
{
    std::vector<uint32_t> aNumbers;
    for (int i = 0; i < theCount; ++i)
        aNumbers.push_back(theGenerator.NextNumber());
    return aNumbers;
}

} // namespace

// Several regenerations of the state (every 624 draws), for a few seeds.
TEST(RandomTest, MatchesReferenceMT19937)
{
    for (uint32_t aSeed : {4357u, 1u, 0xFFFFFFFFu, 123456789u}) {
        Quib::MersenneTwister aGenerator;
        aGenerator.Seed(aSeed);
        std::mt19937 anOracle = Oracle(aSeed);
        for (int i = 0; i < 5000; ++i) {
            const uint32_t anExpected = static_cast<uint32_t>(anOracle()) & 0x7fffffffu;
            const uint32_t anActual = aGenerator.NextNumber();
            ASSERT_EQ(anActual, anExpected) << "seed " << aSeed << ", draw " << i;
        }
    }
}

// The first numbers for the default seed, pinned: demo files recorded today must replay tomorrow.
// (The 1998 reference program's first output for 4357 is 3510405877; ours is that without its top bit.)
TEST(RandomTest, DefaultSequenceIsPinned)
{
    Quib::MersenneTwister aGenerator;
    const std::vector<uint32_t> aFirst = Draw(aGenerator, 5);
    std::mt19937 anOracle = Oracle(4357);
    for (uint32_t aNumber : aFirst)
        EXPECT_EQ(aNumber, static_cast<uint32_t>(anOracle()) & 0x7fffffffu);
    EXPECT_EQ(aFirst, (std::vector<uint32_t>{1362922229u, 2143450242u, 44471691u, 564929546u, 152112058u}));
}

TEST(RandomTest, SeedZeroIsTheDefaultSeed)
{
    Quib::MersenneTwister aNew, aZero, aDefault;
    aZero.Seed(0);
    aDefault.Seed(4357);
    const std::vector<uint32_t> aSequence = Draw(aNew, 1000);
    EXPECT_EQ(Draw(aZero, 1000), aSequence);
    EXPECT_EQ(Draw(aDefault, 1000), aSequence);
}

TEST(RandomTest, ReseedingRepeatsTheSequence)
{
    Quib::MersenneTwister aGenerator;
    aGenerator.Seed(777);
    const std::vector<uint32_t> aFirst = Draw(aGenerator, 700);
    aGenerator.Seed(777);
    EXPECT_EQ(Draw(aGenerator, 700), aFirst);
    aGenerator.Seed(778);
    EXPECT_NE(Draw(aGenerator, 700), aFirst);
}

TEST(RandomTest, GlobalGeneratorFollowsItsSeed)
{
    Quib::SeedRandomNumbers(90210);
    std::vector<int> aRecorded;
    for (int i = 0; i < 1300; ++i) {
        const int aNumber = Quib::RandomNumber();
        ASSERT_GE(aNumber, 0);
        aRecorded.push_back(aNumber);
    }
    Quib::SeedRandomNumbers(90210); // a demo's stored seed
    for (int i = 0; i < 1300; ++i)
        ASSERT_EQ(Quib::RandomNumber(), aRecorded[i]) << i;

    Quib::MersenneTwister aSame;
    aSame.Seed(90210);
    Quib::SeedRandomNumbers(90210);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<uint32_t>(Quib::RandomNumber()), aSame.NextNumber());
}
