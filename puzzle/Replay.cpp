// Replaying move text on a fresh board of a puzzle.
#include "puzzle/Replay.h"

#include <vector>

#include "framework/util/Buffer.h"
#include "puzzle/DataFiles.h"
#include "puzzle/Exception.h"
#include "puzzle/Move.h"
#include "puzzle/OldGrid.h"
#include "puzzle/PuzzleHost.h"

namespace Mozar {

namespace {

// A host that offers nothing, loads no picture and draws its random numbers from a sequence of its own, so that a
// replay leaves the game's random numbers (and a recorded demo) as they were.
class QuietHost : public PuzzleHost {
public:
    // A linear congruential sequence. Each new host starts from state 1, so replaying the same
    // moves draws the same numbers. The shift and mask keep the result within 0 .. 2^30 - 1: the
    // first call makes the state 1103527590 and returns 551763795.
    int32_t RandomNumber() override
    {
        // The state is unsigned so that the multiplication may wrap; signed overflow would be
        // undefined.
        mState = mState * 1103515245u + 12345u;
        return static_cast<int32_t>((mState >> 1) & 0x3FFFFFFF);
    }

    // The picture plays no part in the moves.
    bool LoadLevelPicture(const std::string&, int32_t&, int32_t&, std::vector<uint32_t>&) override { return false; }

private:
    uint32_t mState = 1;
};

constexpr int32_t kSettleLimit = 2000; // updates one flight may take

} // namespace

ReplayOutcome ReplayFromStart(const std::string& thePuzzlePath, const std::string& theMoves)
{
    Quib::Buffer aBuffer;
    // On this path mLoaded stays false, which tells an unreadable puzzle from a bad move.
    if (!ReadDataFile(thePuzzlePath, &aBuffer, true)) {
        ReplayOutcome anOutcome;
        anOutcome.mError = "cannot read " + thePuzzlePath;
        return anOutcome;
    }
    const uint8_t* aData = aBuffer.GetData();
    // The explicit length keeps zero bytes in the text, and a null data pointer becomes an empty
    // text.
    return ReplayOnLevel(aData != nullptr ? std::string(reinterpret_cast<const char*>(aData), aBuffer.GetByteSize())
                                          : std::string(),
                         theMoves);
}

ReplayOutcome ReplayOnLevel(const std::string& theLevelText, const std::string& theMoves)
{
    ReplayOutcome anOutcome;
    try {
        // Declared before the grid, which holds a pointer to it, so that the grid is destroyed
        // first.
        QuietHost aHost;
        OldGrid aGrid(&aHost, 16, 16, Quib::Point(0, 0), false, false);
        aGrid.LoadFromText(theLevelText);
        anOutcome.mLoaded = true;
        std::vector<Move> aMoves;
        if (!ParseMoveText(theMoves, aGrid.GetNumRows(), aGrid.GetNumCols(), aMoves)) {
            anOutcome.mError = "the moves do not read";
            return anOutcome;
        }
        for (size_t i = 0; i < aMoves.size(); ++i) {
            // Tested before each move, so surplus moves are refused: if the third of five moves
            // solves the puzzle, the fourth is reported.
            if (aGrid.IsSolved()) {
                anOutcome.mError = "moves go on after the puzzle is solved";
                return anOutcome;
            }
            const Move& aMove = aMoves[i];
            // Pull and Shoot take no position, so the aim has to be set first.
            aGrid.SetAim(aMove.mEdge, aMove.mDirection);
            bool anOk = aMove.mKind == MOVE_REMOVE ? aGrid.Pull(true, false) : aGrid.Shoot(true);
            if (!anOk) {
                anOutcome.mError = "move " + std::to_string(i + 1) + " is not possible";
                return anOutcome;
            }
            int32_t aCount = 0;
            // Each move gets at least one update, even when nothing flies. The counter ends the
            // loop after 2000 updates if tiles are still moving.
            do {
                aGrid.Update();
            } while (aGrid.mTilesMoving && ++aCount < kSettleLimit);
        }
        // Reached only when no move was refused. An empty move list gets here too, with mSolved
        // telling the state of the board as loaded.
        anOutcome.mPlayed = true;
        anOutcome.mSolved = aGrid.IsSolved();
        anOutcome.mMoves = aGrid.GetMoveCount();
        anOutcome.mBoardState = aGrid.GetBoardStateText();
    } catch (const Utility::Exception& anError) {
        // Clears the flag in case the exception came after it was set; mLoaded keeps its value and
        // shows how far the replay got.
        anOutcome.mPlayed = false;
        anOutcome.mError = anError.what();
    }
    return anOutcome;
}

bool SolvesIn(const std::string& thePuzzlePath, const std::string& theMoves, int32_t theCount)
{
    return ReplayFromStart(thePuzzlePath, theMoves).SolvesIn(theCount);
}

bool LevelSolvesIn(const std::string& theLevelText, const std::string& theMoves, int32_t theCount)
{
    return ReplayOnLevel(theLevelText, theMoves).SolvesIn(theCount);
}

} // namespace Mozar
