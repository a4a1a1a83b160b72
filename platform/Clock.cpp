// The real and the virtual clock, and the slot holding the one in use.
#include "platform/Clock.h"

#include "platform/BackEnds.h"

#include <cerrno>
#include <ctime>

namespace Platform {

namespace {

// Function-local so that a clock asked for during another file's static start-up is ready.
ServiceSlot<Clock>& ClockSlot()
{
    static RealClock sRealClock;
    static ServiceSlot<Clock> sSlot(&sRealClock);
    return sSlot;
}

BackEndList<Clock>& ClockBackEnds()
{
    static BackEndList<Clock> sList("clock");
    static const bool sFilled = [] {
        sList.Add("real", []() -> std::unique_ptr<Clock> { return std::make_unique<RealClock>(); });
        sList.Add("virtual", []() -> std::unique_ptr<Clock> { return std::make_unique<VirtualClock>(); });
        return true;
    }();
    (void)sFilled;
    return sList;
}

} // namespace

uint32_t RealClock::Milliseconds()
{
    timespec aNow{};
    ::clock_gettime(CLOCK_MONOTONIC, &aNow);
    uint64_t aMilliseconds =
        static_cast<uint64_t>(aNow.tv_sec) * 1000u + static_cast<uint64_t>(aNow.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(aMilliseconds);
}

void RealClock::Sleep(uint32_t theMilliseconds)
{
    timespec aRequest{};
    aRequest.tv_sec = static_cast<time_t>(theMilliseconds / 1000u);
    aRequest.tv_nsec = static_cast<long>(theMilliseconds % 1000u) * 1000000L;
    // Signals cut nanosleep short; carry on with what remains.
    while (::nanosleep(&aRequest, &aRequest) != 0 && errno == EINTR) { }
}

int64_t RealClock::SecondsSince1970()
{
    return static_cast<int64_t>(::time(nullptr));
}

Clock& GetClock()
{
    return ClockSlot().Get();
}

Clock* InstallClock(Clock* theClock)
{
    return ClockSlot().Install(theClock);
}

std::unique_ptr<Clock> CreateClock(const std::string& theName, std::string* theError)
{
    return ClockBackEnds().Create(theName, theError);
}

std::vector<std::string> ClockNames()
{
    return ClockBackEnds().Names();
}

} // namespace Platform
