// The profiler's clock in a test's hands: one tick a millisecond, moved by the test.
#pragma once

#include <cstdint>

#include "framework/app/Profiler.h"

namespace DevtoolsTest {

inline int64_t gTicks = 0;

inline int64_t FakeTicks()
{
    return gTicks;
}

// Installs the fake clock at theStart for the life of the object; a profiler left running stops.
class ScopedFakeTicks {
public:
    explicit ScopedFakeTicks(int64_t theStart = 0)
    {
        gTicks = theStart;
        Quib::SetProfilerTickSource(&FakeTicks, 1000);
    }
    ~ScopedFakeTicks()
    {
        if (Quib::FrameProfiler::IsActive())
            Quib::FrameProfiler::Stop();
        Quib::SetProfilerTickSource(nullptr, 0);
    }
    ScopedFakeTicks(const ScopedFakeTicks&) = delete;
    ScopedFakeTicks& operator=(const ScopedFakeTicks&) = delete;
};

} // namespace DevtoolsTest
