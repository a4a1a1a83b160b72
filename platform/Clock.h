// The program's sense of time: a 32-bit millisecond tick, sleeping, and the calendar clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// What the framework asks of time. Milliseconds() counts up from an arbitrary start and wraps
// around after 2^32 ms (about 49.7 days), as the tick counts it replaces did: compare ticks by
// unsigned difference (now - then), never with '<'. Every method may be called from any thread.
class Clock {
public:
    virtual ~Clock() = default;

    virtual const char* Name() const = 0;
    virtual uint32_t Milliseconds() = 0;
    virtual void Sleep(uint32_t theMilliseconds) = 0;
    virtual int64_t SecondsSince1970() = 0;
};

// The machine's clocks: a monotonic tick (never set back by clock changes) and the wall clock.
class RealClock : public Clock {
public:
    const char* Name() const override { return "real"; }
    uint32_t Milliseconds() override;
    void Sleep(uint32_t theMilliseconds) override;
    int64_t SecondsSince1970() override;
};

// Time that moves only when told to: Sleep advances it at once and returns, so that a headless
// run or a demo replay never waits and always sees the same ticks. The calendar clock moves with
// it (whole seconds of the advanced milliseconds are added to the starting date).
class VirtualClock : public Clock {
public:
    static constexpr int64_t kDefaultStartSeconds = 1262304000; // 2010-01-01 00:00:00 UTC

    explicit VirtualClock(uint64_t theStartMilliseconds = 0, int64_t theStartSeconds = kDefaultStartSeconds)
        : mElapsed(theStartMilliseconds), mStartSeconds(theStartSeconds)
    { }

    const char* Name() const override { return "virtual"; }
    uint32_t Milliseconds() override { return static_cast<uint32_t>(mElapsed.load()); }
    void Sleep(uint32_t theMilliseconds) override { Advance(theMilliseconds); }
    int64_t SecondsSince1970() override { return mStartSeconds.load() + static_cast<int64_t>(mElapsed.load() / 1000); }

    void Advance(uint64_t theMilliseconds) { mElapsed.fetch_add(theMilliseconds); }
    // Every millisecond advanced since the start value, without the 32-bit wrap.
    uint64_t ElapsedMilliseconds() const { return mElapsed.load(); }
    void SetSecondsSince1970(int64_t theSeconds)
    {
        mStartSeconds.store(theSeconds - static_cast<int64_t>(mElapsed.load() / 1000));
    }

private:
    std::atomic<uint64_t> mElapsed;
    std::atomic<int64_t> mStartSeconds;
};

// The clock the program uses now (the real one unless another is installed).
Clock& GetClock();

// Installs theClock (nullptr: the real clock again) and returns the one it replaces. The caller
// keeps theClock alive while it is installed.
Clock* InstallClock(Clock* theClock);

// Installs a clock for the life of the object, then puts back the one before.
class ScopedClock {
public:
    explicit ScopedClock(Clock* theClock) : mPrevious(InstallClock(theClock)) { }
    ~ScopedClock() { InstallClock(mPrevious); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* mPrevious;
};

// Builds a clock by name: "real" or "virtual" (empty: "real"). Unknown name: nullptr and a
// reason in theError.
std::unique_ptr<Clock> CreateClock(const std::string& theName, std::string* theError = nullptr);
std::vector<std::string> ClockNames();

} // namespace Platform
