// Fuzzes the history file reader: any bytes load or throw Utility::Exception.
#include <cstddef>
#include <cstdint>
#include <map>

#include "framework/util/Buffer.h"
#include "puzzle/Exception.h"
#include "puzzle/MaxedScores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    if (theSize > 1 << 20)
        return 0;
    Quib::Buffer aBuffer;
    aBuffer.SetData(theData, int(theSize));
    std::map<Uuid, HistoryRecord> aHistory;
    try {
        Mozar::MaxedScores::ParseHistory(aBuffer, &aHistory);
    } catch (const Utility::Exception&) { }
    return 0;
}
