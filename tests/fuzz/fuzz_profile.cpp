// Fuzzes the player profile reader: any bytes load or throw Utility::Exception; a loaded profile saves.
#include <cstddef>
#include <cstdint>

#include "framework/util/Buffer.h"
#include "puzzle/Exception.h"
#include "puzzle/User.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    if (theSize > 1 << 20)
        return 0;
    Quib::Buffer aBuffer;
    aBuffer.SetData(theData, int(theSize));
    RecordContext aContext;
    try {
        User aUser(aBuffer, &aContext);
        Quib::Buffer aOut;
        aUser.Save(aOut);
        aOut.ResetReadPosition();
        User aAgain(aOut, &aContext);
    } catch (const Utility::Exception&) { }
    return 0;
}
