// Fuzzer of the music playlist reader: it must end on any text, keep at most its limit of entries
// and count no fewer entries than it keeps.
#include "studio/MusicCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    std::string aText(reinterpret_cast<const char*>(theData), theSize);
    int aCount = 0;
    std::vector<int> anEntries = ZoMusicCache::ParsePlaylist(aText, ZoMusicCache::kMaxEntries, &aCount);
    if (anEntries.size() > static_cast<size_t>(ZoMusicCache::kMaxEntries) ||
        static_cast<size_t>(aCount) < anEntries.size())
        std::abort();
    return 0;
}
