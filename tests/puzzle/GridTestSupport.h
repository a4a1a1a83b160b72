// A fake puzzle host and small-board helpers shared by the board's tests.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "puzzle/OldGrid.h"
#include "puzzle/PuzzleHost.h"
#include "puzzle/Tile.h"
#include "puzzle/Uuid.h"

namespace GridTest {

// Records what the board asks of the game; answers from fields the test sets.
class FakeHost : public Mozar::PuzzleHost {
public:
    std::vector<int32_t> mSounds;
    int32_t mTaken = 0;
    int32_t mPushed = 0;
    int32_t mMusicFades = 0;
    std::string mSolution;
    std::string mPuzzleFile;
    bool mFocus = true;
    std::map<int32_t, Quib::Image*> mImages; // not owned
    // Level picture answered for every request (when mHasPicture).
    bool mHasPicture = false;
    int32_t mPictureWidth = 0;
    int32_t mPictureHeight = 0;
    std::vector<uint32_t> mPicturePixels;
    std::vector<std::string> mPictureRequests;
    // Random numbers: queued values first, then a seeded generator.
    std::deque<int32_t> mRandomQueue;
    std::mt19937 mRandom{12345};

    Quib::Image* GetImage(int32_t theImageId) override
    {
        auto it = mImages.find(theImageId);
        return it == mImages.end() ? nullptr : it->second;
    }
    void PlaySample(int32_t theSoundId) override { mSounds.push_back(theSoundId); }
    void TakeQueueTile() override { mTaken++; }
    void PushQueueTile() override { mPushed++; }
    void FadeOutAllMusic() override { mMusicFades++; }
    std::string GetSolution(const Uuid&) override { return mSolution; }
    std::string GetCurrentPuzzleFile() override { return mPuzzleFile; }
    bool LoadLevelPicture(const std::string& thePath, int32_t& theWidth, int32_t& theHeight,
                          std::vector<uint32_t>& thePixels) override
    {
        mPictureRequests.push_back(thePath);
        if (!mHasPicture)
            return false;
        theWidth = mPictureWidth;
        theHeight = mPictureHeight;
        thePixels = mPicturePixels;
        return true;
    }
    int32_t RandomNumber() override
    {
        if (!mRandomQueue.empty()) {
            int32_t aValue = mRandomQueue.front();
            mRandomQueue.pop_front();
            return aValue;
        }
        return static_cast<int32_t>(mRandom() >> 1);
    }
    bool HasFocus() override { return mFocus; }
};

// A 6 x 6 board with a cell of every kind: fixed tiles, a bouncer, a sticky target, empty
// targets, a placed tile and loose ones.
inline const std::vector<std::string> kMixedBoard = {
    "0?00X0", "0B0?00", "000000", "-0S00?", "00X0+0", "0?00-0",
};

// Level-file text of a board given as rows of cell characters.
inline std::string LevelText(const std::vector<std::string>& theRows, const std::string& theExtraTags = "")
{
    std::string aText = theExtraTags + "#data#\n";
    for (const std::string& aRow : theRows)
        aText += aRow + "\n";
    return aText;
}

// A board of the rows' size loaded from their level text.
inline std::unique_ptr<Mozar::OldGrid> MakeBoard(FakeHost* theHost, const std::vector<std::string>& theRows)
{
    auto aGrid =
        std::make_unique<Mozar::OldGrid>(theHost, static_cast<int32_t>(theRows.size()),
                                         static_cast<int32_t>(theRows[0].size()), Quib::Point(0, 0), false, false);
    aGrid->LoadFromText(LevelText(theRows));
    return aGrid;
}

// Updates until no tile moves (at most theLimit updates); returns the number of updates.
inline int32_t Settle(Mozar::OldGrid& theGrid, int32_t theLimit = 1000)
{
    int32_t aCount = 0;
    do {
        theGrid.Update();
        aCount++;
    } while (theGrid.mTilesMoving && aCount < theLimit);
    return aCount;
}

// The board as level-file characters (a tile on a sticky target shows as 's'), row by row.
inline std::vector<std::string> BoardRows(const Mozar::OldGrid& theGrid)
{
    std::vector<std::string> aRows;
    for (int32_t r = 0; r < theGrid.GetNumRows(); r++) {
        std::string aRow;
        for (int32_t c = 0; c < theGrid.GetNumCols(); c++) {
            const Mozar::Cell& aCell = theGrid.mCells[r][c];
            char ch = '0';
            if (aCell.mIsFixed)
                ch = aCell.mIsBouncer ? 'B' : 'X';
            else if (aCell.mIsSticky)
                ch = aCell.mTile ? 's' : 'S';
            else if (aCell.mIsTarget)
                ch = aCell.mTile ? '+' : '?';
            else if (aCell.mTile)
                ch = '-';
            aRow += ch;
        }
        aRows.push_back(aRow);
    }
    return aRows;
}

} // namespace GridTest
