// Fuzzes the registry store's file reader: no crash, and what it accepts it writes back the same.
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    std::string aText(reinterpret_cast<const char*>(theData), theSize);
    Platform::RegistryStore aStore("unused");
    if (!aStore.ParseText(aText))
        return 0;
    // Accepted text may differ in spacing, case of hex or order; what we write must read back
    // to exactly the same store.
    std::string aWritten = aStore.Serialize();
    Platform::RegistryStore anAgain("unused");
    if (!anAgain.ParseText(aWritten) || anAgain.Serialize() != aWritten)
        std::abort();
    return 0;
}
