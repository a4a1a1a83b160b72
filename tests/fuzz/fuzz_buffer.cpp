// Fuzzer for the bit buffer: outside bytes loaded with SetData, then read (and appended to) in an
// order the input chooses. Reads must stay inside the data and positions must stay consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/util/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    if (theSize < 2)
        return 0;
    // First byte: how many of the following bytes are operations; the rest is the buffer's data.
    const size_t anOpCount = std::min<size_t>(theData[0], theSize - 1);
    const uint8_t* anOps = theData + 1;
    const uint8_t* aPayload = anOps + anOpCount;
    const size_t aPayloadSize = theSize - 1 - anOpCount;

    Quib::Buffer aBuffer;
    aBuffer.SetData(aPayload, static_cast<int>(aPayloadSize));
    uint8_t aScratch[64];
    for (size_t i = 0; i < anOpCount; ++i) {
        const uint8_t anOp = anOps[i];
        switch (anOp % 12) {
        case 0:
            aBuffer.ReadBits(anOp >> 2, (anOp & 2) != 0);
            break;
        case 1:
            aBuffer.ReadByte();
            break;
        case 2:
            aBuffer.ReadBoolean();
            break;
        case 3:
            aBuffer.ReadLong();
            break;
        case 4:
            aBuffer.ReadString();
            break;
        case 5:
            aBuffer.ReadLine();
            break;
        case 6:
            aBuffer.ReadBytes(aScratch, anOp >> 2);
            break;
        case 7:
            aBuffer.ResetReadPosition();
            break;
        case 8:
            aBuffer.WriteBits(anOp, anOp >> 3);
            break;
        case 9:
            aBuffer.WriteString(std::string(anOp >> 4, 'x'));
            break;
        case 10:
            aBuffer.WriteLine("l");
            break;
        case 11:
            aBuffer.ReadBits(1);
            break;
        }
        // The write position is where the data end; reads never run past the stored bytes.
        if (aBuffer.GetWriteBitPos() != aBuffer.GetDataBitSize() || aBuffer.GetReadBitPos() > 8 * aBuffer.GetByteSize())
            std::abort();
    }
    return 0;
}
