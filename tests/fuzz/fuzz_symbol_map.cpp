// Fuzzer of the symbol map reader and the lookup that rewrites a crash report: the input's first
// line is the report, the rest the map. Neither may crash or read past its text.
#include "framework/app/CrashReport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    std::string aText(reinterpret_cast<const char*>(theData), theSize);
    size_t aBreak = aText.find('\n');
    std::string aReport = aBreak == std::string::npos ? aText : aText.substr(0, aBreak);
    Quib::SymbolMap aMap;
    aMap.Read(aBreak == std::string::npos ? std::string() : aText.substr(aBreak + 1));
    Quib::LookupMapSymbol(aReport, aMap);
    Quib::ReadCrashFields(aText);
    return 0;
}
