// Thread starts that report refusal, and the out-of-memory end.
#include "platform/Threads.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <unistd.h>

namespace Platform {

namespace {

// Guards both counters below, as threads may be started from several threads at once.
std::mutex gMutex;
int gFailures = 0;
int gFailAfter = 0;

// Whether this start is one a test asked to fail.
bool TakeFailure()
{
    std::lock_guard<std::mutex> aLock(gMutex);
    if (gFailures == 0)
        return false;
    // The delay is used up first, one call at a time. With gFailures 2 and gFailAfter 1, the first
    // start works, the next two fail, and later ones work again.
    if (gFailAfter > 0) {
        --gFailAfter;
        return false;
    }
    --gFailures;
    return true;
}

} // namespace

bool StartThread(std::thread* theThread, std::function<void()> theBody, std::string* theError)
{
    auto aRefused = [&](const std::string& theWhy) {
        if (theError != nullptr)
            *theError = "a thread could not be started: " + theWhy;
        return false;
    };
    // Asked before theBody is moved from, so a simulated refusal leaves *theThread untouched and
    // never runs the body.
    if (TakeFailure())
        return aRefused(std::strerror(EAGAIN));
    // The outer handlers see only failures to create the thread. What the body throws arises on
    // the new thread and cannot reach them, hence the inner try; an exception other than bad_alloc
    // ends in std::terminate. *theThread must not be joinable here, since assigning over a running
    // thread terminates too.
    try {
        *theThread = std::thread([aBody = std::move(theBody)] {
            try {
                aBody();
            } catch (const std::bad_alloc&) {
                DieOfOutOfMemory();
            }
        });
    } catch (const std::system_error& anError) {
        return aRefused(anError.code().message());
    } catch (const std::bad_alloc&) {
        return aRefused(std::strerror(ENOMEM));
    }
    return true;
}

void FailNextThreadStarts(int theCount, int theAfter)
{
    std::lock_guard<std::mutex> aLock(gMutex);
    gFailures = theCount;
    gFailAfter = theAfter;
}

void DieOfOutOfMemory()
{
    // Nothing here may allocate: a fixed text, written straight to the descriptor.
    static const char kText[] = ": out of memory: the program had to stop. Files it saved before are whole.\n";
    const char* aName = program_invocation_short_name;
    ssize_t aWritten = ::write(STDERR_FILENO, aName, std::strlen(aName));
    aWritten = ::write(STDERR_FILENO, kText, sizeof(kText) - 1);
    (void)aWritten;
    // Unlike exit, this runs no destructors or atexit handlers, which might allocate or wait for
    // other threads.
    std::_Exit(1);
}

} // namespace Platform
