// Fuzzes the level index reader. The input is the index, then a zero byte, then the bytes every
// listed puzzle file answers with; nothing touches the disk.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/util/Buffer.h"
#include "puzzle/DataFiles.h"
#include "puzzle/Exception.h"
#include "puzzle/LevelData.h"

// Serves the two parts of the input to LevelData through replaced data file hooks, then selects
// each listed level and reads its puzzle file. The hooks are shared state, so they go in before
// LevelData is built and are reset even after a Utility::Exception.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    if (theSize > 1 << 20)
        return 0;
    std::string aInput(reinterpret_cast<const char*>(theData), theSize);
    size_t aSplit = aInput.find('\0');
    // With no zero byte aSplit is npos, so the whole input becomes the index and the puzzle text
    // is empty.
    std::string aIndex = aInput.substr(0, aSplit);
    std::string aPuzzle = aSplit == std::string::npos ? std::string() : aInput.substr(aSplit + 1);
    Mozar::DataFileHooks aHooks;
    aHooks.mRead = [&](const std::string& thePath, Quib::Buffer* theBuffer, bool) {
        const std::string& aText = thePath == "levels/levels.txt" ? aIndex : aPuzzle;
        theBuffer->SetData(reinterpret_cast<const uint8_t*>(aText.data()), int(aText.size()));
        theBuffer->ResetReadPosition();
        return true;
    };
    aHooks.mExists = [](const std::string&) { return true; };
    aHooks.mWrite = [](const std::string&, const Quib::Buffer&, std::string*) { return true; };
    aHooks.mRemove = [](const std::string&) { return true; };
    Mozar::SetDataFileHooks(aHooks);
    try {
        LevelData aData;
        for (const auto& [aName, aLevel] : aData.mLevels) {
            aData.SetCurrentLevel(aName.c_str());
            aData.GetCurrentPuzzleFile();
        }
    } catch (const Utility::Exception&) { }
    // The read hook refers to this call's aIndex and aPuzzle, so it must not stay installed once
    // they are destroyed.
    Mozar::ResetDataFileHooks();
    return 0;
}
