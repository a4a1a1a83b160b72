// Fuzzes the score file reader: any bytes load or throw Utility::Exception.
#include <cstddef>
#include <cstdint>

#include "framework/util/Buffer.h"
#include "puzzle/Exception.h"
#include "puzzle/MaxedScores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    if (theSize > 1 << 20)
        return 0;
    Quib::Buffer aBuffer;
    aBuffer.SetData(theData, int(theSize));
    Mozar::MaxedScores aStore(nullptr, false);
    aStore.mSaved = true; // never touch the disk
    try {
        Mozar::_loadMaxedScores::Load(aStore, aBuffer);
    } catch (const Utility::Exception&) { }
    return 0;
}
