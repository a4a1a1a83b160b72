// One loaded music library shared by reference count: the first hold loads it, the last one frees it.
#pragma once

#include <atomic>
#include <cstdint>

namespace Quib {

// Takes a hold on theInstance, loading it on the first hold; theOnMissing runs when the library file
// is not there. A library that is not usable gives its hold back at once (so the next acquire tries
// again) and answers nullptr. The caller holds the library table's lock.
template <class Instance, class OnMissing>
Instance* AcquireSharedLibrary(Instance*& theInstance, std::atomic<int32_t>& theRefCount, OnMissing theOnMissing)
{
    ++theRefCount;
    if (theInstance == nullptr) {
        theInstance = new Instance();
        if (theInstance->mModule == nullptr)
            theOnMissing();
    }
    if (!theInstance->IsUsable()) {
        if (--theRefCount <= 0) {
            delete theInstance;
            theInstance = nullptr;
        }
        return nullptr;
    }
    return theInstance;
}

// Gives a hold back; the last one frees the library. The caller holds the library table's lock.
template <class Instance>
void ReleaseSharedLibrary(Instance*& theInstance, std::atomic<int32_t>& theRefCount)
{
    if (--theRefCount <= 0) {
        delete theInstance;
        theInstance = nullptr;
    }
}

} // namespace Quib
