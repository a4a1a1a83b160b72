// Fuzzer of the update check's answer and its ad lines: any answer must leave only pictures under
// "ads/" to download, only web addresses to open, and ad lines that read back as they were written.
#include "framework/net/InternetManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/WebAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    static Quib::InternetManager* sManager = new Quib::InternetManager();
    Quib::InternetManager& aManager = *sManager;
    aManager.mAdList.clear();
    aManager.mOldAdList.clear();
    aManager.mDownloadQueue.clear();
    aManager.mResponseHandled = false;
    aManager.mResponseRejected = false;
    aManager.mUpdateTransfer.mContent.assign(reinterpret_cast<const char*>(theData), theSize);
    aManager.mUpdateTransfer.mResult = Quib::TRANSFER_DONE;
    if (!aManager.ProcessUpdateResponse())
        std::abort();
    const std::string anUpdate = aManager.GetUpdateUrl();
    if (!anUpdate.empty() && !Platform::IsSafeWebAddress(anUpdate))
        std::abort();
    for (const std::string& aName : aManager.mDownloadQueue)
        if (!Quib::IsAllowedAdFile(aName))
            std::abort();
    for (const Quib::AdEntry& anAd : aManager.mAdList) {
        if (anAd.mKind == Quib::AdEntry::KIND_MORE && !Platform::IsSafeWebAddress(anAd.mUrl))
            std::abort();
        for (const std::string& aFile : anAd.mFiles)
            if (!Quib::IsAllowedAdFile(aFile))
                std::abort();
        // The ad list file's line reads back as the same ad.
        Quib::InternetManager aCopy;
        aCopy.ParseAdLine(anAd.ToString(), false);
        if (aCopy.mAdList.size() != 1 || aCopy.mAdList.front().ToString() != anAd.ToString())
            std::abort();
    }
    return 0;
}
