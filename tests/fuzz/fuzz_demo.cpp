// Fuzzes the demo file reader and the walk over its command stream: no crash, nothing read past
// the bytes given, and what the reader accepts writes out to a file that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/DemoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    Quib::DemoFileData aData;
    std::string anError;
    if (!Quib::ParseDemoFile(theData, theSize, nullptr, &aData, &anError)) {
        if (anError.empty())
            std::abort();
        return 0;
    }
    std::vector<Quib::DemoStreamCommand> aCommands;
    std::string aStreamError;
    if (!Quib::DecodeDemoStream(aData, &aCommands, &aStreamError) && aStreamError.empty())
        std::abort();
    for (size_t i = 1; i < aCommands.size(); ++i)
        if (aCommands[i].mUpdate < aCommands[i - 1].mUpdate || aCommands[i].mBitPos <= aCommands[i - 1].mBitPos)
            std::abort();
    // What the reader accepted writes out to a file that reads back to the same content.
    std::vector<uint8_t> aBytes = Quib::SerializeDemoFile(aData);
    Quib::DemoFileData anAgain;
    if (!Quib::ParseDemoFile(aBytes.data(), aBytes.size(), nullptr, &anAgain, &anError) ||
        Quib::SerializeDemoFile(anAgain) != aBytes || anAgain.mCommands != aData.mCommands ||
        anAgain.mDemoLength != aData.mDemoLength || anAgain.mRandSeed != aData.mRandSeed)
        std::abort();
    return 0;
}
