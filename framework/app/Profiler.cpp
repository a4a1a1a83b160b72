// The stopwatch and the frame profiler, on the steady clock.
#include "framework/app/Profiler.h"

#include <strings.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "framework/util/StringUtils.h"

namespace Quib {

namespace {

// Supplies ticks from a replaceable clock to a stopwatch and to a profiler of named intervals.
// Probes append start and end events to one buffer shared by all threads under a mutex. The buffer
// is folded into per-name records whenever it fills and once more at Stop, which then converts
// ticks to milliseconds for the report. A period therefore runs from Start through the probes to
// Stop, and the next Start discards its results.
int64_t SteadyTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Source and rate are separate atomics, read without a lock. Change them while nothing is being
// timed, since counts from two clocks cannot be subtracted.
std::atomic<ProfilerTickSource> gTickSource{&SteadyTicks};
std::atomic<int64_t> gTicksPerSecond{1000000000};

// "Draw" and "DRAW" fall into one record, which shows the spelling that was folded first.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// A full buffer is folded at once (its folding time counted as overhead), so a long period with
// many probes needs no more memory than this.
constexpr size_t kEventBufferSize = 1 << 16;

// mMutex guards every field except mActive, which is atomic so that a probe can test it without
// locking.
struct ProfilerState {
    std::mutex mMutex;
    std::atomic<bool> mActive{false};
    int64_t mStartCount = 0;
    int64_t mOverhead = 0;
    // Ticks per second; 0 means not measured yet.
    int64_t mSpeed = 0;
    double mTotalMs = 0.0;
    std::vector<FrameProfilerEvent> mEvents;
    std::map<std::string, FrameProfilerRecord, NameLess> mRecords;

    // Folds the buffer into the records. Caller holds mMutex.
    void Fold()
    {
        for (const FrameProfilerEvent& anEvent : mEvents) {
            if (anEvent.mStart) {
                auto anIt = mRecords.find(anEvent.mName);
                if (anIt == mRecords.end()) {
                    anIt = mRecords.emplace(anEvent.mName, FrameProfilerRecord()).first;
                    anIt->second.mName = anEvent.mName;
                }
                FrameProfilerRecord& aRecord = anIt->second;
                ++aRecord.mCalls;
                // Starts at 100 and 120 with ends at 150 and 200 give 2 calls and 100 ticks. Depth
                // belongs to the name, not the thread, so overlapping intervals on two threads
                // count as nested. It lives in the record, so an interval may span several folds.
                if (++aRecord.mOpenDepth == 1)
                    aRecord.mStartCount = anEvent.mCount;
            } else {
                auto anIt = mRecords.find(anEvent.mName);
                // An end whose start came before the period has nothing to close and is dropped.
                if (anIt == mRecords.end() || anIt->second.mOpenDepth <= 0)
                    continue;
                FrameProfilerRecord& aRecord = anIt->second;
                if (aRecord.mOpenDepth-- == 1)
                    aRecord.mTicks += anEvent.mCount - aRecord.mStartCount;
            }
        }
        // Clearing keeps the vector's capacity, so the space reserved by Start is used again.
        mEvents.clear();
    }
};

ProfilerState& State()
{
    static ProfilerState sState;
    return sState;
}

} // namespace

void SetProfilerTickSource(ProfilerTickSource theSource, int64_t theTicksPerSecond)
{
    if (theSource == nullptr) {
        gTickSource = &SteadyTicks;
        gTicksPerSecond = 1000000000;
    } else {
        gTickSource = theSource;
        gTicksPerSecond = theTicksPerSecond;
    }
    std::lock_guard<std::mutex> aLock(State().mMutex);
    State().mSpeed = 0; // measured again for the new clock
}

int64_t ProfilerTicks()
{
    return gTickSource.load()();
}

int64_t ProfilerTicksPerSecond()
{
    return gTicksPerSecond.load();
}

// ---- Stopwatch -----------------------------------------------------------------------------------

void Stopwatch::Start()
{
    mRunning = true;
    mStartCount = ProfilerTicks();
}

void Stopwatch::Stop()
{
    // A second Stop leaves the measured duration as it was.
    if (!mRunning)
        return;
    UpdateTotals();
    mRunning = false;
}

double Stopwatch::GetDurationMs()
{
    if (mRunning)
        UpdateTotals();
    return mDurationMs;
}

void Stopwatch::UpdateTotals()
{
    // The duration is computed afresh from mStartCount, not added up over several runs: 2500000
    // ticks at 1000000000 per second are 2.5 ms. A rate of 0 or less gives 0.
    int64_t aRate = ProfilerTicksPerSecond();
    mDurationMs =
        aRate > 0 ? static_cast<double>(ProfilerTicks() - mStartCount) * 1000.0 / static_cast<double>(aRate) : 0.0;
}

// ---- FrameProfiler -------------------------------------------------------------------------------

void FrameProfiler::Start(bool theKeepInactive)
{
    ProfilerState& aState = State();
    std::lock_guard<std::mutex> aLock(aState.mMutex);
    aState.mRecords.clear();
    aState.mEvents.clear();
    aState.mEvents.reserve(kEventBufferSize);
    aState.mOverhead = 0;
    aState.mTotalMs = 0.0;
    // Read after the clearing and reserving, so that this work is not part of the period.
    aState.mStartCount = ProfilerTicks();
    if (!theKeepInactive)
        aState.mActive = true;
}

bool FrameProfiler::IsActive()
{
    return State().mActive;
}

void FrameProfiler::AddEvent(const char* theName, bool theStart)
{
    ProfilerState& aState = State();
    // This test without the lock keeps a probe cheap while the profiler is off.
    if (!aState.mActive || theName == nullptr)
        return;
    // Taken before the lock, so waiting for another thread does not shift the event's time.
    int64_t aCount = ProfilerTicks();
    std::lock_guard<std::mutex> aLock(aState.mMutex);
    // Stop may have ended the period while this thread waited for the lock.
    if (!aState.mActive)
        return;
    aState.mEvents.push_back(FrameProfilerEvent{theName, aCount, theStart});
    if (aState.mEvents.size() >= kEventBufferSize) {
        int64_t aFoldStart = ProfilerTicks();
        aState.Fold();
        aState.mOverhead += ProfilerTicks() - aFoldStart;
    }
}

void FrameProfiler::Stop()
{
    ProfilerState& aState = State();
    int64_t anEnd = ProfilerTicks();
    std::lock_guard<std::mutex> aLock(aState.mMutex);
    // The last fold happens after the period's end, so its time is not part of the period.
    aState.Fold();
    aState.mActive = false;
    // The rate is kept from one period to the next until the tick source changes. The fallback of
    // 1 keeps the divisions below valid.
    if (aState.mSpeed <= 0) {
        aState.mSpeed = MeasureCpuSpeed();
        if (aState.mSpeed <= 0)
            aState.mSpeed = 1;
    }
    const double aSpeed = static_cast<double>(aState.mSpeed);
    // A start at 1000, an end at 9000 and 500 ticks of folding leave 7500. The folding time comes
    // off this total only, not off the records of intervals that were open during a fold.
    int64_t aTicks = anEnd - aState.mOverhead - aState.mStartCount;
    aState.mTotalMs = static_cast<double>(aTicks > 0 ? aTicks : 0) * 1000.0 / aSpeed;
    for (auto& anEntry : aState.mRecords)
        anEntry.second.mMs = static_cast<double>(anEntry.second.mTicks) * 1000.0 / aSpeed;
}

std::string FrameProfiler::GetReport()
{
    ProfilerState& aState = State();
    std::lock_guard<std::mutex> aLock(aState.mMutex);
    std::string aReport = FormatString("Total Time: %.2f\n", aState.mTotalMs);
    for (const auto& anEntry : aState.mRecords) {
        const FrameProfilerRecord& aRecord = anEntry.second;
        // A period too short to measure has no shares to give.
        double aShare = aState.mTotalMs > 0 ? aRecord.mMs / aState.mTotalMs * 100.0 : 0.0;
        double anAverage = aRecord.mCalls > 0 ? aRecord.mMs / aRecord.mCalls : 0.0;
        // The percent sign is printed before the number: 4 calls taking 10 ms of a 40 ms total
        // read "(4 calls, %25.00 time): 10.00 (2.50 avg)". Intervals of different names may nest,
        // so the shares can add up to more than 100.
        aReport += FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg)\n", aRecord.mName, aRecord.mCalls, aShare,
                                aRecord.mMs, anAverage);
    }
    return aReport;
}

// The steady clock's rate is known exactly: nothing to calibrate against.
int64_t FrameProfiler::MeasureCpuSpeed()
{
    return ProfilerTicksPerSecond();
}

double FrameProfiler::GetTotalMs()
{
    std::lock_guard<std::mutex> aLock(State().mMutex);
    return State().mTotalMs;
}

} // namespace Quib
