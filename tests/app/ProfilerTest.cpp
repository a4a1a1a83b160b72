// The stopwatch and the frame profiler on a clock the test moves: folding of probe events and the
// report's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/Profiler.h"
#include "tests/app/FakeTicks.h"

namespace {

using DevtoolsTest::gTicks;

// One tick per millisecond.
class ProfilerTest : public ::testing::Test {
protected:
    DevtoolsTest::ScopedFakeTicks mTicks{1000};
};

TEST_F(ProfilerTest, StopwatchReadsZeroNewGrowsWhileRunningAndHoldsAfterStop)
{
    Quib::Stopwatch aWatch;
    EXPECT_EQ(aWatch.GetDurationMs(), 0.0);
    aWatch.Start();
    gTicks += 5;
    EXPECT_EQ(aWatch.GetDurationMs(), 5.0);
    gTicks += 3;
    EXPECT_EQ(aWatch.GetDurationMs(), 8.0);
    aWatch.Stop();
    gTicks += 10;
    EXPECT_EQ(aWatch.GetDurationMs(), 8.0);
    // A second Stop must not move the end of the measurement: the clock has gone on by 10 since
    // the first one, so reading it again would give 18 instead of 8.
    aWatch.Stop();
    EXPECT_EQ(aWatch.GetDurationMs(), 8.0);
    // Start throws the earlier 8 ms away rather than adding to them, so the next reading is 2 and
    // not 10.
    aWatch.Start();
    gTicks += 2;
    EXPECT_EQ(aWatch.GetDurationMs(), 2.0);
}

TEST_F(ProfilerTest, StopwatchOnTheSteadyClockCountsRealTime)
{
    // A null source with rate 0 selects the steady clock, whose speed is reported as 1000000000
    // ticks a second. Real time cannot be foretold, so below only the sign and the order of two
    // readings are checked.
    Quib::SetProfilerTickSource(nullptr, 0);
    EXPECT_EQ(Quib::FrameProfiler::MeasureCpuSpeed(), 1000000000);
    Quib::Stopwatch aWatch;
    aWatch.Start();
    double aFirst = aWatch.GetDurationMs();
    double aSecond = aWatch.GetDurationMs();
    EXPECT_GE(aFirst, 0.0);
    EXPECT_GE(aSecond, aFirst);
}

struct Event {
    const char* mName;
    int64_t mAt; // ms after the start
    bool mStart;
};

TEST_F(ProfilerTest, FoldsEventsIntoTheReport)
{
    // In the nested case A opens at 1 and 2 and closes at 5 and 7. The outermost interval ends
    // only at 7, so the time is 7 - 1 = 6, which is 60% of 10, and two starts make the average 3.
    const struct {
        const char* mWhat;
        std::vector<Event> mEvents;
        int64_t mEnd; // ms after the start
        const char* mReport;
    } kCases[] = {
        {"no probes", {}, 10, "Total Time: 10.00\n"},
        {"nested intervals of one name count calls, the outermost time",
         {{"A", 1, true}, {"A", 2, true}, {"A", 5, false}, {"A", 7, false}},
         10,
         "Total Time: 10.00\nA (2 calls, %60.00 time): 6.00 (3.00 avg)\n"},
        {"an end without a start changes nothing", {{"B", 1, false}}, 4, "Total Time: 4.00\n"},
        {"an end after the interval closed changes nothing",
         {{"B", 1, true}, {"B", 2, false}, {"B", 3, false}},
         4,
         "Total Time: 4.00\nB (1 calls, %25.00 time): 1.00 (1.00 avg)\n"},
        {"names meet without regard to case, shown as first seen, in name order",
         {{"draw", 0, true},
          {"DRAW", 3, false},
          {"Anim", 3, true},
          {"anim", 4, false},
          {"Anim", 6, true},
          {"ANIM", 8, false}},
         8,
         "Total Time: 8.00\nAnim (2 calls, %37.50 time): 3.00 (1.50 avg)\ndraw (1 calls, %37.50 time): 3.00 (3.00 "
         "avg)\n"},
        {"an interval still open at the end has calls but no time",
         {{"Open", 2, true}},
         5,
         "Total Time: 5.00\nOpen (1 calls, %0.00 time): 0.00 (0.00 avg)\n"},
        {"a period too short to measure has no shares",
         {{"A", 0, true}, {"A", 0, false}},
         0,
         "Total Time: 0.00\nA (1 calls, %0.00 time): 0.00 (0.00 avg)\n"},
    };
    for (const auto& aCase : kCases) {
        // Offsets count from the current tick, which grows from case to case, and the profiler is
        // used through static calls. A case therefore passes only if Start drops the previous
        // events and takes a new origin.
        const int64_t aStart = gTicks;
        Quib::FrameProfiler::Start(false);
        EXPECT_TRUE(Quib::FrameProfiler::IsActive());
        for (const Event& anEvent : aCase.mEvents) {
            gTicks = aStart + anEvent.mAt;
            Quib::FrameProfiler::AddEvent(anEvent.mName, anEvent.mStart);
        }
        gTicks = aStart + aCase.mEnd;
        Quib::FrameProfiler::Stop();
        EXPECT_FALSE(Quib::FrameProfiler::IsActive());
        EXPECT_EQ(Quib::FrameProfiler::GetReport(), aCase.mReport) << aCase.mWhat;
        gTicks += 100;
    }
}

TEST_F(ProfilerTest, RecordsNothingWhileInactiveAndStartClearsTheLastResults)
{
    Quib::FrameProfiler::AddEvent("Before", true);
    // Start(true) leaves IsActive false, so AddEvent drops Kept, yet the period is still timed:
    // the total is 2 and no probe lines follow.
    Quib::FrameProfiler::Start(true); // a period that records no probes
    EXPECT_FALSE(Quib::FrameProfiler::IsActive());
    Quib::FrameProfiler::AddEvent("Kept", true);
    gTicks += 2;
    Quib::FrameProfiler::Stop();
    EXPECT_EQ(Quib::FrameProfiler::GetReport(), "Total Time: 2.00\n");

    Quib::FrameProfiler::Start(false);
    {
        // The probe ends its interval when it goes out of scope, so the braces must close before
        // Stop; otherwise Scope would still be open and count no time.
        Quib::FrameProfilerProbe aProbe("Scope");
        gTicks += 4;
    }
    Quib::FrameProfiler::Stop();
    EXPECT_EQ(Quib::FrameProfiler::GetReport(), "Total Time: 4.00\nScope (1 calls, %100.00 time): 4.00 (4.00 avg)\n");
    Quib::FrameProfiler::Start(false);
    Quib::FrameProfiler::Stop();
    EXPECT_EQ(Quib::FrameProfiler::GetReport(), "Total Time: 0.00\n");
}

TEST_F(ProfilerTest, APeriodWithMoreEventsThanTheBufferHoldsCountsThemAll)
{
    Quib::FrameProfiler::Start(false);
    // 100000 events, two for each turn. A Tile starts on the tick where the last one ended, so the
    // intervals fill the period without gaps: 50000 ms, 100%, 1 ms each.
    for (int i = 0; i < 50000; ++i) {
        Quib::FrameProfiler::AddEvent("Tile", true);
        ++gTicks;
        Quib::FrameProfiler::AddEvent("Tile", false);
    }
    Quib::FrameProfiler::Stop();
    EXPECT_EQ(Quib::FrameProfiler::GetReport(),
              "Total Time: 50000.00\nTile (50000 calls, %100.00 time): 50000.00 (1.00 avg)\n");
}

TEST_F(ProfilerTest, LongProbeNamesAreReportedWhole)
{
    // Static storage keeps the characters alive past Stop and GetReport, since AddEvent is handed
    // a bare pointer. 600 characters would show a line cut by a short buffer.
    static const std::string kName(600, 'n');
    Quib::FrameProfiler::Start(false);
    Quib::FrameProfiler::AddEvent(kName.c_str(), true);
    gTicks += 1;
    Quib::FrameProfiler::AddEvent(kName.c_str(), false);
    Quib::FrameProfiler::Stop();
    EXPECT_EQ(Quib::FrameProfiler::GetReport(),
              "Total Time: 1.00\n" + kName + " (1 calls, %100.00 time): 1.00 (1.00 avg)\n");
}

} // namespace
