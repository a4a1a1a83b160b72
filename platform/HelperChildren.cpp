// Helper children: a fork handler that turns a child of a helper scope into a plain process that
// ends with us. Everything in the child handler is async-signal-safe: the child of a program with
// several threads may call nothing else.
#include "platform/HelperChildren.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int kMaxClosed = 16;
std::atomic<int> gClosed[kMaxClosed] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The scope of the calling thread: how deep, and the process it forks from. A forked child goes
// on as a copy of that one thread, so it sees the forking thread's values.
thread_local int tDepth = 0;
thread_local pid_t tParent = 0;

extern "C" void OnForkedChild()
{
    if (tDepth == 0)
        return;
    // Caught signals take their default action again; ignored ones stay ignored (an ignored
    // SIGXFSZ or SIGPIPE harms no box).
    for (int aSignal = 1; aSignal < NSIG; ++aSignal) {
        if (aSignal == SIGKILL || aSignal == SIGSTOP)
            continue;
        struct sigaction anOld { };
        if (::sigaction(aSignal, nullptr, &anOld) != 0)
            continue; // a signal the C library keeps for itself
        const bool aCaught =
            (anOld.sa_flags & SA_SIGINFO) != 0 || (anOld.sa_handler != SIG_DFL && anOld.sa_handler != SIG_IGN);
        if (!aCaught)
            continue;
        struct sigaction aDefault { };
        aDefault.sa_handler = SIG_DFL;
        sigemptyset(&aDefault.sa_mask);
        ::sigaction(aSignal, &aDefault, nullptr);
    }
    sigset_t aNone;
    sigemptyset(&aNone);
    ::pthread_sigmask(SIG_SETMASK, &aNone, nullptr);
    for (std::atomic<int>& aSlot : gClosed) {
        const int aFd = aSlot.load();
        if (aFd >= 0)
            ::close(aFd);
    }
    // The kernel kills us when the thread that forked us ends (with the program, however it
    // ends). If it ended before this line, the parent is someone else already.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != tParent)
        ::_exit(1);
}

void InstallForkHandler()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { ::pthread_atfork(nullptr, nullptr, OnForkedChild); });
}

} // namespace

HelperChildScope::HelperChildScope()
{
    InstallForkHandler();
    if (tDepth++ == 0)
        tParent = ::getpid();
}

HelperChildScope::~HelperChildScope()
{
    --tDepth;
}

bool CloseInHelperChildren(int theFd)
{
    if (theFd < 0)
        return false;
    for (std::atomic<int>& aSlot : gClosed) {
        if (aSlot.load() == theFd)
            return true;
    }
    for (std::atomic<int>& aSlot : gClosed) {
        int anEmpty = -1;
        if (aSlot.compare_exchange_strong(anEmpty, theFd))
            return true;
    }
    return false;
}

void StopClosingInHelperChildren(int theFd)
{
    if (theFd < 0)
        return;
    for (std::atomic<int>& aSlot : gClosed) {
        int anFd = theFd;
        aSlot.compare_exchange_strong(anFd, -1);
    }
}

} // namespace Platform
