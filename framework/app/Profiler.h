// Timing tools of the debug keys: a millisecond stopwatch, and the frame profiler that F2 starts
// and stops, with named probes an application may place.
#pragma once

#include <cstdint>
#include <string>

namespace Quib {

// Both tools count ticks of one clock: the steady clock in nanoseconds, unless a test installs
// another source. Ticks never go backwards.
using ProfilerTickSource = int64_t (*)();
// Installs theSource with its rate in ticks per second (null: the steady clock again).
void SetProfilerTickSource(ProfilerTickSource theSource, int64_t theTicksPerSecond);
int64_t ProfilerTicks();
int64_t ProfilerTicksPerSecond();

// Measures milliseconds between Start and Stop; reading it while it runs gives the time so far.
class Stopwatch {
public:
    int64_t mStartCount = 0;
    double mDurationMs = 0.0;
    bool mRunning = false;

    void Start();
    void Stop();
    double GetDurationMs();

private:
    void UpdateTotals();
};

// One probe event: the start or the end of the interval theName. The name is kept by pointer: a
// string literal or another text that lives as long as the program.
struct FrameProfilerEvent {
    const char* mName = nullptr;
    int64_t mCount = 0;
    bool mStart = false;
};

// What the events of one name add up to.
struct FrameProfilerRecord {
    const char* mName = nullptr;
    int64_t mStartCount = 0; // start of the outermost open interval
    int64_t mTicks = 0;
    double mMs = 0.0;
    int32_t mOpenDepth = 0;
    int32_t mCalls = 0;
};

// One profiler per program. Between Start and Stop every probe event is appended to a buffer;
// Stop folds them into a record per name (names compared without regard to case; only the
// outermost of nested intervals of one name counts its time) and takes the time spent folding
// off the total. Probes may be placed on any thread.
class FrameProfiler {
public:
    // Clears the last results and starts a period; the profiler records events unless
    // theKeepInactive.
    static void Start(bool theKeepInactive);
    static bool IsActive();
    static void Stop();
    // "Total Time: %.2f\n", then a line per name in name order:
    // "%s (%d calls, %%%.2f time): %.2f (%.2f avg)\n".
    static std::string GetReport();
    // Ticks per second of the profiler's clock.
    static int64_t MeasureCpuSpeed();
    // Appends an event while the profiler is active (nothing otherwise).
    static void AddEvent(const char* theName, bool theStart);
    // The results of the last Stop.
    static double GetTotalMs();
};

// A probe for the length of a scope: FrameProfilerProbe aProbe("DrawBoard");
class FrameProfilerProbe {
public:
    explicit FrameProfilerProbe(const char* theName) : mName(theName) { FrameProfiler::AddEvent(mName, true); }
    ~FrameProfilerProbe() { FrameProfiler::AddEvent(mName, false); }
    FrameProfilerProbe(const FrameProfilerProbe&) = delete;
    FrameProfilerProbe& operator=(const FrameProfilerProbe&) = delete;

private:
    const char* mName;
};

} // namespace Quib
