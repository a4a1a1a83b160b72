// Fuzzes the properties reader: any bytes must give success or an error text, and a failed parse
// must leave the store exactly as it was.
#include "framework/util/PropertiesParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    std::string aText(reinterpret_cast<const char*>(theData), theSize);
    Quib::PropertyStore aStore;
    aStore.SetString("ProdName", "default");
    aStore.SetInteger("Mode", 3);
    aStore.AddStringArray("Servers", {"a"});

    Quib::PropertiesParser aParser(&aStore);
    bool anOk = aParser.ParseText(aText, "fuzz.xml");
    if (anOk != aParser.GetErrorText().empty())
        __builtin_trap();
    if (!anOk) {
        if (aStore.GetStringProperties().size() != 1 || aStore.GetString("ProdName") != "default" ||
            aStore.GetIntProperties().size() != 1 || aStore.GetInteger("Mode") != 3 ||
            !aStore.GetBoolProperties().empty() || !aStore.GetDoubleProperties().empty() ||
            aStore.GetStringVectorProperties().size() != 1)
            __builtin_trap();
    }
    if (aStore.GetStringArray("Servers") != std::vector<std::string>{"a"})
        __builtin_trap();
    return 0;
}
