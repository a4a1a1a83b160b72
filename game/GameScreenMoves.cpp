// The puzzle screen's move list text and the pull-undoes-shot test.
#include "game/GameScreenMoves.h"

#include <algorithm>
#include <utility>

#include "puzzle/OldGrid.h"

std::string FormatMoveListText(const std::vector<Mozar::Move>& theMoves, int32_t theLastPosition)
{
    // The same two-character number as a move's position: "-1", "07", "12".
    std::string aText = Mozar::Move::Format(0, 0, theLastPosition, 0).substr(4, 2);
    for (const Mozar::Move& aMove : theMoves)
        aText += aMove.ToString();
    return aText;
}

bool ParseMoveListText(const std::string& theText, int32_t theRows, int32_t theCols,
                       std::vector<Mozar::Move>& theMoves, int32_t& theLastPosition)
{
    if (theText.empty()) {
        theMoves.clear();
        theLastPosition = 0;
        return true;
    }
    if (theText.size() < 2)
        return false;
    int32_t aPosition;
    if (theText[0] == '-' && theText[1] == '1')
        aPosition = -1;
    else if (theText[0] >= '0' && theText[0] <= '9' && theText[1] >= '0' && theText[1] <= '9')
        aPosition = (theText[0] - '0') * 10 + (theText[1] - '0');
    else
        return false;
    if (aPosition >= std::max(theRows, theCols))
        return false;
    std::vector<Mozar::Move> aMoves;
    if (!Mozar::ParseMoveText(theText.substr(2), theRows, theCols, aMoves))
        return false;
    theMoves = std::move(aMoves);
    theLastPosition = aPosition;
    return true;
}

bool IsUndoOfLastMove(const std::vector<Mozar::Move>& theMoves, const Mozar::OldGrid& theGrid, int32_t theRow,
                      int32_t theCol)
{
    if (theMoves.empty() || theMoves.back().mKind != Mozar::MOVE_ADD)
        return false;
    const Mozar::Move& aLast = theMoves.back();
    for (int32_t d = 0; d < 4; d++) {
        // Walk back along the lane a shot in direction d would have come in by.
        int32_t aCol = theCol, aRow = theRow;
        bool aClear = true;
        while (true) {
            Mozar::StepInDirection(aCol, aRow, d, -1);
            if (!theGrid.IsInside(aRow, aCol))
                break;
            if (theGrid.HasTile(aRow, aCol)) {
                aClear = false;
                break;
            }
        }
        if (!aClear)
            continue;
        bool aHorizontal = d == Mozar::DIR_RIGHT || d == Mozar::DIR_LEFT;
        if (aLast.mDirection == d && aLast.mEdge == (aHorizontal ? theRow : theCol))
            return true;
    }
    return false;
}
