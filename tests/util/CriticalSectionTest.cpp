// Tests of the re-entrant lock and its guard.
#include "framework/util/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Whether another thread can take the section right now.
bool FreeForOthers(Quib::CriticalSection& theSection)
{
    bool aTaken = false;
    std::thread aThread([&] {
        aTaken = theSection.TryEnter();
        if (aTaken)
            theSection.Leave();
    });
    aThread.join();
    return aTaken;
}

} // namespace

TEST(CriticalSectionTest, OwnerMayEnterAgain)
{
    Quib::CriticalSection aSection;
    {
        Quib::CriticalSectionGuard anOuter(&aSection);
        {
            Quib::CriticalSectionGuard anInner(&aSection);
            EXPECT_FALSE(FreeForOthers(aSection));
        }
        EXPECT_FALSE(FreeForOthers(aSection)); // still held by the outer guard
    }
    EXPECT_TRUE(FreeForOthers(aSection));
}

TEST(CriticalSectionTest, GuardLeavesWhenAnExceptionPasses)
{
    Quib::CriticalSection aSection;
    EXPECT_THROW(
        {
            Quib::CriticalSectionGuard aGuard(&aSection);
            throw std::runtime_error("drawing failed");
        },
        std::runtime_error);
    EXPECT_TRUE(FreeForOthers(aSection));
}

TEST(CriticalSectionTest, GuardsKeepACounterWhole)
{
    Quib::CriticalSection aSection;
    int aCounter = 0; // plain int: only the section protects it
    auto aWork = [&] {
        for (int i = 0; i < 20000; ++i) {
            Quib::CriticalSectionGuard aGuard(&aSection);
            Quib::CriticalSectionGuard aNested(&aSection);
            ++aCounter;
        }
    };
    std::thread aFirst(aWork), aSecond(aWork);
    aFirst.join();
    aSecond.join();
    EXPECT_EQ(aCounter, 40000);
}

// Callers without a section (no display yet) pass null: such a guard must neither take nor leave
// any section, also inside a real one.
TEST(CriticalSectionTest, NullGuardTakesAndLeavesNothing)
{
    Quib::CriticalSection aSection;
    {
        Quib::CriticalSectionGuard aReal(&aSection);
        {
            Quib::CriticalSectionGuard aNull(nullptr);
        }
        EXPECT_FALSE(FreeForOthers(aSection)) << "the null guard left a section it never entered";
    }
    {
        Quib::CriticalSectionGuard aNull(nullptr);
        EXPECT_TRUE(FreeForOthers(aSection)) << "the null guard took a section";
    }
    EXPECT_TRUE(FreeForOthers(aSection));
}
