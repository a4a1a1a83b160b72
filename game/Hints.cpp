// Hint texts and delays, and the bubble tail by the tile master's side.
#include "game/Hints.h"

// Holds the wording of the hints and the wait before each, both indexed by HintId, and picks the
// tail of a bubble that points at a board cell. The order of the strings must follow the enum.
// Neighbouring literals without a comma between them join into one string, so a lost comma would
// shift every later hint by one and leave a null at the end.
const char* const gHintTexts[HINT_TEXT_COUNT] = {
    "Click on this bright spot to slide in a tile.",
    "This tile is not needed. Click on it to remove it.",
    "Click on the reset button to restart this puzzle.",
    "Click on the last bright spot to complete the puzzle.",
    "This tile blocks the other bright spot. Click on it to remove it.",
    "Click on this spot to slide a tile against the temporary tile.",
    "Click on this temporary tile to remove it again.",
    "Click here to add a temporary tile.",
    "You can't remove this tile because it is on a sticky spot.",
    "You can't add a tile. There's no tile to stop it from sliding.",
    "This tile can't be removed because it's a fixed tile.",
    "This tile can't be removed because it's blocked from all sides.",
    "You can't reach this spot with a tile.",
    "There are no more tiles left on the bench.",
    "This tile is needed elsewhere first. Click on it to remove it.",
    "Clear a path to this tile, then remove it.",
    "This tile is blocking a path. Click on it to remove it.",
    "Click on the bright spots to slide in tiles. You can only place a tile if there's one behind the empty "
    "spot to stop it.",
    "In this puzzle it's important to place the tiles from left to right. Go ahead and try it the other way "
    "around!",
    "When there's no way to reach a bright spot directly, you can place a temporary tile to act as a stopper.",
    "In this puzzle, you have to work with temporary tiles AND think about the order of placement.",
    "Here you need to place a temporary tile, to act as a stopper for another temporary tile!",
    "At first you might think you can place these tiles from either side, but think again!",
    "Placing the easy tiles first can often block the only possible solution!",
    "This puzzle requires a 'layered' approach.",
    "Try this puzzle by yourself!\nIf you're having trouble, you can use the buttons on the left:\nRESET : start "
    "over again\nHINT : look at the solution.\nUNDO : take back one move.\n\nAlso keep an eye on the workbench at "
    "the bottom of the screen. It shows you how many tiles you have left.",
    "Try this puzzle by yourself!\nYou can use the RESET button on the left to start over again, but you cannot "
    "use HINT or UNDO since you are playing in expert mode.\n\nAlso keep an eye on the workbench at the bottom of "
    "the screen. It shows you how many tiles you have left.",
    "Watch out for those blue patches of glue.\nTiles will stick to them forever, unless you use UNDO!",
    "Watch out for those blue patches of glue.\nTiles will stick to them forever, and as an Expert you cannot "
    "use UNDO!",
};

// Covers ids 0 to 25 only; the expert and sticky spot messages from 26 on have no entry and must
// not be looked up here. At 5 updates a tick, an entry of 60 means a wait of 300 updates.
const int32_t gHintDelays[HINT_DELAY_COUNT] = {
    60, 60, 0, 60, 0, 60, 60, 60, 0, 0, 0, 0, 0, 0, 60, 60, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Each path returns 0 to 3, which is the range PlaceBubble accepts.
int32_t HintTailForCell(int32_t theSide, int32_t theRow, int32_t theCol)
{
    // Tails 0 and 1 put the bubble above the cell, 2 and 3 below; 1 and 2 to its right, 0 and 3 to
    // its left. Near the screen's edges and the character's side the bubble turns away.
    switch (theSide) {
    case 2:
    case 0: {
        // With the master at the top, bubbles hang below the cell except in rows 13 to 15; with
        // him at the bottom, they stand above it except in rows 0 to 2. Side 2, row 5, column 14
        // gives 3: below, and to the left because the column is past 12.
        int32_t aLowRow = theSide == 2 ? 13 : 3;
        if (theRow >= aLowRow)
            return theCol < 13 ? 1 : 0;
        return theCol < 13 ? 2 : 3;
    }
    case 1:
    case 3: {
        // With the master on the left, bubbles reach right until column 13; with him on the right,
        // they reach left from column 3 on. Side 3, row 1, column 10 gives 3, since rows 0 to 2
        // have no room above.
        bool aFarSide = theSide == 1 ? theCol >= 13 : theCol >= 3;
        if (aFarSide)
            return theRow >= 3 ? 0 : 3;
        return theRow >= 3 ? 1 : 2;
    }
    default:
        return 0;
    }
}
