// Fuzzes the XML pull parser: any bytes must end in elements, the end, or an error, never a crash.
#include "framework/util/XMLParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    std::string aText(reinterpret_cast<const char*>(theData), theSize);
    for (bool anAllowComments : {false, true}) {
        Quib::XMLParser aParser;
        aParser.SetAllowComments(anAllowComments);
        aParser.SetStringSource(aText);
        Quib::XMLElement anElement;
        // Every element consumes at least one input byte, but self-closing tags push their end
        // tag back: allow for both before calling it a hang.
        size_t aLimit = 2 * theSize + 16;
        size_t aCount = 0;
        while (aParser.NextElement(&anElement)) {
            if (anElement.mType < Quib::XMLElement::TYPE_START || anElement.mType > Quib::XMLElement::TYPE_COMMENT)
                __builtin_trap();
            if (++aCount > aLimit)
                __builtin_trap();
        }
        if (aParser.HasFailed() && aParser.GetErrorText().empty())
            __builtin_trap();
        if (aParser.NextElement(&anElement) && aParser.HasFailed())
            __builtin_trap();
    }
    Quib::XMLParser::DecodeEntities(aText);
    return 0;
}
