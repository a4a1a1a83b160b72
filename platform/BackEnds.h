// A service's list of back ends in order of preference, and the one installed instance of it.
#pragma once

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// The one setting that picks the back ends of the window-side services (message boxes, and later
// window, display and sound): the environment variable TESSELON_BACKEND, e.g. "headless" or
// "sdl2"; empty when unset, which means each service's first listed back end.
inline std::string BackEndSetting()
{
    const char* aValue = std::getenv("TESSELON_BACKEND");
    return aValue != nullptr ? std::string(aValue) : std::string();
}

// The back ends a service can be built with, e.g. {"sdl2", ...}, {"headless", ...}. The platform
// library lists its own (headless) ones; a back end that lives in another library (SDL2) adds
// itself at start-up with theFirst = true so that it is preferred.
template <class Interface>
class BackEndList {
public:
    using Factory = std::unique_ptr<Interface> (*)();

    explicit BackEndList(std::string theServiceName) : mServiceName(std::move(theServiceName)) { }

    // Adding a name that is listed already replaces its factory in place.
    void Add(const std::string& theName, Factory theCreate, bool theFirst = false)
    {
        std::lock_guard<std::mutex> aLock(mMutex);
        for (Entry& anEntry : mEntries) {
            if (anEntry.mName == theName) {
                anEntry.mCreate = theCreate;
                return;
            }
        }
        if (theFirst)
            mEntries.insert(mEntries.begin(), Entry{theName, theCreate});
        else
            mEntries.push_back(Entry{theName, theCreate});
    }

    std::vector<std::string> Names() const
    {
        std::lock_guard<std::mutex> aLock(mMutex);
        std::vector<std::string> aNames;
        for (const Entry& anEntry : mEntries)
            aNames.push_back(anEntry.mName);
        return aNames;
    }

    // Builds the back end named theName, or the first listed one when theName is empty. An unknown
    // name gives nullptr and, in theError, a text naming the service and the known back ends.
    std::unique_ptr<Interface> Create(const std::string& theName, std::string* theError = nullptr) const
    {
        std::lock_guard<std::mutex> aLock(mMutex);
        for (const Entry& anEntry : mEntries) {
            if (theName.empty() || anEntry.mName == theName)
                return anEntry.mCreate();
        }
        if (theError != nullptr) {
            std::string aKnown;
            for (const Entry& anEntry : mEntries)
                aKnown += (aKnown.empty() ? "" : ", ") + anEntry.mName;
            *theError = "unknown " + mServiceName + " back end '" + theName +
                        "' (known: " + (aKnown.empty() ? std::string("none") : aKnown) + ")";
        }
        return nullptr;
    }

private:
    struct Entry {
        std::string mName;
        Factory mCreate;
    };
    std::string mServiceName;
    mutable std::mutex mMutex;
    std::vector<Entry> mEntries;
};

// The instance of a service the program uses now. Installing does not take ownership: whoever
// installs keeps the object alive while it is installed. Reading is lock-free, so threads may ask
// for the current service at any time; installing is for start-up and tests.
template <class Interface>
class ServiceSlot {
public:
    explicit ServiceSlot(Interface* theDefault) : mDefault(theDefault), mCurrent(theDefault) { }

    Interface& Get() const { return *mCurrent.load(std::memory_order_acquire); }

    // Installs theService (nullptr: the default again) and returns the one it replaces.
    Interface* Install(Interface* theService)
    {
        return mCurrent.exchange(theService != nullptr ? theService : mDefault, std::memory_order_acq_rel);
    }

private:
    Interface* mDefault;
    std::atomic<Interface*> mCurrent;
};

} // namespace Platform
