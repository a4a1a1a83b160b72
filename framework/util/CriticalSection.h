// A re-entrant lock and its scoped guard, for data shared with the loading and cursor threads.
#pragma once

#include <mutex>

namespace Quib {

// The thread that holds it may enter again; it must leave as often as it entered.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mMutex.lock(); }
    bool TryEnter() { return mMutex.try_lock(); }
    void Leave() { mMutex.unlock(); }

private:
    std::recursive_mutex mMutex;
};

// Enters the section for the length of a scope and leaves it however the scope ends, exceptions
// included. A null section is allowed and guards nothing.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection* theCritSect) : mCritSect(theCritSect)
    {
        if (mCritSect)
            mCritSect->Enter();
    }
    ~CriticalSectionGuard()
    {
        if (mCritSect)
            mCritSect->Leave();
    }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection* mCritSect;
};

} // namespace Quib
