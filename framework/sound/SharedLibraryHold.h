// One loaded music library: its file held open for the entry-point table, shared by reference count
// (the first hold loads it, the last one frees it).
#pragma once

#include "platform/MessageBox.h"
#include "platform/MusicLibrary.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Quib {

// The lock around one library table (one per table type) and its hold count.
template <class Instance>
std::mutex& SharedLibraryLock()
{
    static std::mutex sLock;
    return sLock;
}

// A music library file held open for its entry-point table, and closed with it. The derived
// table fills its entries and says whether they are enough (mUsable).
class MusicLibraryTable {
public:
    virtual ~MusicLibraryTable()
    {
        if (mModule != nullptr)
            Platform::CloseMusicLibrary(mModule);
    }
    MusicLibraryTable(const MusicLibraryTable&) = delete;
    MusicLibraryTable& operator=(const MusicLibraryTable&) = delete;

    void* mModule = nullptr; // null when the file is not there

protected:
    MusicLibraryTable() = default;
    explicit MusicLibraryTable(const char* theFile) : mModule(Platform::OpenMusicLibrary(theFile)) { }

    bool mUsable = false;
};

// A music library's trouble, told in an error box captioned "Error".
inline void LibraryErrorBox(const std::string& theText)
{
    Platform::ShowMessageBox("Error", theText, Platform::MessageBoxIcon::Error);
}

// Fills theField with theModule's entry theName. A missing entry that is required is reported as
// "<theShownName> function not found in <theLibrary>" and answers false; an optional one stays null.
template <class F>
bool LookUpLibraryEntry(void* theModule, const char* theName, F* theField, bool theRequired,
                        const std::string& theShownName, const char* theLibrary)
{
    *theField = reinterpret_cast<F>(Platform::FindMusicEntry(theModule, theName));
    if (*theField == nullptr && theRequired) {
        LibraryErrorBox(theShownName + " function not found in " + theLibrary);
        return false;
    }
    return true;
}

// Takes a hold on theInstance, loading it on the first hold; theOnMissing runs when the library file
// is not there. A library that is not usable gives its hold back at once (so the next acquire tries
// again) and answers nullptr. Holds and gives-back of one table type are serialised by its lock.
template <class Instance, class OnMissing>
Instance* AcquireSharedLibrary(Instance*& theInstance, std::atomic<int32_t>& theRefCount, OnMissing theOnMissing)
{
    std::lock_guard<std::mutex> aLock(SharedLibraryLock<Instance>());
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

// Gives a hold back; the last one frees the library.
template <class Instance>
void ReleaseSharedLibrary(Instance*& theInstance, std::atomic<int32_t>& theRefCount)
{
    std::lock_guard<std::mutex> aLock(SharedLibraryLock<Instance>());
    if (--theRefCount <= 0) {
        delete theInstance;
        theInstance = nullptr;
    }
}

} // namespace Quib
