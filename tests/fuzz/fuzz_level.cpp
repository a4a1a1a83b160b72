// Fuzzes the level-file reader of the puzzle board, then plays every lane of whatever loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "puzzle/Exception.h"
#include "puzzle/OldGrid.h"
#include "puzzle/PuzzleHost.h"

namespace {

// No files, no sound; a level picture whose size and pixels come from the input's first bytes,
// so that pictures smaller or larger than the board are read too.
class FuzzHost : public Mozar::PuzzleHost {
public:
    std::vector<uint32_t> mPixels;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::string mSolution;
    uint32_t mRandom = 1;

    bool LoadLevelPicture(const std::string&, int32_t& theWidth, int32_t& theHeight,
                          std::vector<uint32_t>& thePixels) override
    {
        if (mWidth == 0 || mHeight == 0)
            return false;
        theWidth = mWidth;
        theHeight = mHeight;
        thePixels = mPixels;
        return true;
    }
    std::string GetSolution(const Uuid&) override { return mSolution; }
    int32_t RandomNumber() override
    {
        mRandom = mRandom * 1103515245u + 12345u;
        return static_cast<int32_t>(mRandom >> 1);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    std::string aText(reinterpret_cast<const char*>(theData), theSize);
    FuzzHost aHost;
    if (theSize >= 2) {
        aHost.mWidth = theData[0] % 20;
        aHost.mHeight = theData[1] % 20;
        for (int32_t i = 0; i < aHost.mWidth * aHost.mHeight; i++)
            aHost.mPixels.push_back(0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8));
    }
    aHost.mSolution = aText.substr(0, 60);

    Mozar::OldGrid aGrid(&aHost, 16, 16, Quib::Point(246, 78), false, false);
    try {
        aGrid.LoadFromText(aText);
    } catch (const Utility::Exception&) {
        return 0;
    }
    // Every lane: shoot and pull, let the tiles fly, and check the board-state text round trip.
    for (int32_t aDir = 0; aDir < 4; aDir++) {
        for (int32_t anIndex = 0; anIndex < 16; anIndex++) {
            aGrid.SetAim(anIndex, aDir);
            bool aBounces;
            aGrid.CanShoot(aBounces);
            if ((anIndex + aDir) % 3 == 0)
                aGrid.Pull(true, (anIndex & 1) != 0);
            else
                aGrid.Shoot(true);
        }
        for (int i = 0; i < 40; i++)
            aGrid.Update();
    }
    std::string aState = aGrid.GetBoardStateText();
    aGrid.RemoveLooseTiles();
    aGrid.RestoreBoardState(aState);
    if (aGrid.GetBoardStateText() != aState)
        __builtin_trap();
    aGrid.RestoreMoves(aGrid.GetMovesText());
    aGrid.StartReplay(false);
    aGrid.PlayReplay();
    for (int i = 0; i < 60; i++)
        aGrid.Update();
    return 0;
}
