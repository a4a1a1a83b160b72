// End signals: a handler that only notes the signal and wakes a watcher thread through a pipe.
#include "platform/EndSignals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <ctime>
#include <map>
#include <mutex>
#include <unistd.h>

namespace Platform {

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = 3;

// A box that is still open this long after the signal is one the main thread waits in.
constexpr auto kBoxGrace = std::chrono::milliseconds(200);

// The same signal again this soon after the first is the same request sent twice (timeout(1) and
// other supervisors signal both the program and its process group), not an impatient user.
constexpr int64_t kRepeatNanoseconds = 500'000'000;

std::atomic<int> gPending{0};
// When the pending signal arrived (CLOCK_MONOTONIC nanoseconds); 0 until its handler has noted it.
std::atomic<int64_t> gPendingSince{0};

int64_t MonotonicNanoseconds()
{
    struct timespec aNow { };
    ::clock_gettime(CLOCK_MONOTONIC, &aNow); // async-signal-safe
    return static_cast<int64_t>(aNow.tv_sec) * 1'000'000'000 + aNow.tv_nsec;
}
int gPipe[2] = {-1, -1};

struct State {
    std::mutex mMutex;
    int mInstalls = 0;
    struct sigaction mOld[kSignalCount];
    std::thread mWatcher;
    std::thread::id mMainThread;
    BlockedEndHandler mHandler;
    std::map<std::thread::id, int> mInBox; // threads in a box, and how deep
    uint64_t mBoxEntries = 0;              // counts every box opened
};

State& TheState()
{
    // Never destroyed: a program may keep the handlers (and the watcher) to its very end.
    static State& sState = *new State;
    return sState;
}

extern "C" void OnEndSignal(int theSignal)
{
    int aSavedErrno = errno;
    const int64_t aNow = MonotonicNanoseconds();
    int anExpected = 0;
    if (!gPending.compare_exchange_strong(anExpected, theSignal)) {
        // A copy of the first (its handler still running on another thread, or just after it):
        // one request.
        const int64_t aSince = gPendingSince.load();
        if (anExpected == theSignal && (aSince == 0 || aNow - aSince < kRepeatNanoseconds)) {
            errno = aSavedErrno;
            return;
        }
        // The second one: the clean end takes too long for the user. End as the signal would.
        ::signal(theSignal, SIG_DFL);
        ::raise(theSignal);
        return;
    }
    gPendingSince = aNow;
    unsigned char aByte = static_cast<unsigned char>(theSignal);
    ssize_t aWritten = ::write(gPipe[1], &aByte, 1);
    (void)aWritten;
    errno = aSavedErrno;
}

// The main thread's box state: (in a box, entries so far).
bool MainInBox(State& theState, uint64_t* theEntries)
{
    std::lock_guard<std::mutex> aLock(theState.mMutex);
    *theEntries = theState.mBoxEntries;
    return theState.mHandler && theState.mInBox.count(theState.mMainThread) != 0;
}

void WatchSignals()
{
    State& aState = TheState();
    for (;;) {
        unsigned char aByte = 0;
        ssize_t aRead = ::read(gPipe[0], &aByte, 1);
        if (aRead < 0 && errno == EINTR)
            continue;
        if (aRead <= 0 || aByte == 0)
            return; // the pipe closed, or the last uninstall asks us to stop
        int aSignal = aByte;
        // Wait while the main thread stays in one box; if it leaves, its loop sees the request.
        uint64_t aFirst = 0;
        if (!MainInBox(aState, &aFirst))
            continue;
        auto aStart = std::chrono::steady_clock::now();
        bool aStillInBox = true;
        while (std::chrono::steady_clock::now() - aStart < kBoxGrace) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            uint64_t anEntries = 0;
            if (!MainInBox(aState, &anEntries) || anEntries != aFirst) {
                aStillInBox = false;
                break;
            }
        }
        if (!aStillInBox)
            continue;
        BlockedEndHandler aHandler;
        {
            std::lock_guard<std::mutex> aLock(aState.mMutex);
            aHandler = aState.mHandler;
        }
        if (aHandler)
            aHandler(aSignal);
    }
}

} // namespace

void InstallEndSignals()
{
    State& aState = TheState();
    std::lock_guard<std::mutex> aLock(aState.mMutex);
    if (aState.mInstalls++ > 0)
        return;
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return; // no pipe: the signals keep their old meaning
    }
    try {
        aState.mWatcher = std::thread(WatchSignals);
    } catch (...) {
        // Without the watcher only the box case is lost; the loop still sees the requests.
    }
    struct sigaction anAction { };
    anAction.sa_handler = OnEndSignal;
    sigemptyset(&anAction.sa_mask);
    anAction.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &anAction, &aState.mOld[i]);
}

void UninstallEndSignals()
{
    State& aState = TheState();
    std::thread aWatcher;
    {
        std::lock_guard<std::mutex> aLock(aState.mMutex);
        if (aState.mInstalls == 0 || --aState.mInstalls > 0)
            return;
        for (int i = 0; i < kSignalCount; ++i)
            ::sigaction(kSignals[i], &aState.mOld[i], nullptr);
        aWatcher = std::move(aState.mWatcher);
    }
    if (aWatcher.joinable()) {
        unsigned char aStop = 0;
        ssize_t aWritten = ::write(gPipe[1], &aStop, 1);
        (void)aWritten;
        aWatcher.join();
    }
}

int PendingEndSignal()
{
    return gPending.load();
}

void ClearEndSignal()
{
    gPendingSince = 0;
    gPending = 0;
}

void SetBlockedEndHandler(std::thread::id theMainThread, BlockedEndHandler theHandler)
{
    State& aState = TheState();
    std::lock_guard<std::mutex> aLock(aState.mMutex);
    aState.mMainThread = theMainThread;
    aState.mHandler = std::move(theHandler);
}

MessageBoxScope::MessageBoxScope()
{
    State& aState = TheState();
    std::lock_guard<std::mutex> aLock(aState.mMutex);
    ++aState.mInBox[std::this_thread::get_id()];
    ++aState.mBoxEntries;
}

MessageBoxScope::~MessageBoxScope()
{
    State& aState = TheState();
    std::lock_guard<std::mutex> aLock(aState.mMutex);
    auto anIt = aState.mInBox.find(std::this_thread::get_id());
    if (anIt != aState.mInBox.end() && --anIt->second <= 0)
        aState.mInBox.erase(anIt);
}

} // namespace Platform
