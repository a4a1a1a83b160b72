// Direction helpers and the move text.
#include "puzzle/Move.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Mozar {

// Converts moves between the Move record and its six-character text, and does the arithmetic of
// stepping along a lane. Two readers differ in strictness: Move::FromString falls back to defaults
// on letters it does not know, while ParseMoveText refuses the whole text at the first bad group.
// Format and ParseMoveText take a letter's place in "ARBF" and "URDL" as its enum value, and
// FromString spells out the same mapping in switches, so a change to either enum has to reach all
// three.
int32_t OppositeDirection(int32_t theDir)
{
    switch (theDir) {
    case DIR_UP:
        return DIR_DOWN;
    case DIR_RIGHT:
        return DIR_LEFT;
    case DIR_DOWN:
        return DIR_UP;
    case DIR_LEFT:
        return DIR_RIGHT;
    default:
        return 0;
    }
}

void StepInDirection(int32_t& theCol, int32_t& theRow, int32_t theDir, int32_t theCount)
{
    switch (theDir) {
    case DIR_UP:
        theRow -= theCount;
        break;
    case DIR_RIGHT:
        theCol += theCount;
        break;
    case DIR_DOWN:
        theRow += theCount;
        break;
    case DIR_LEFT:
        theCol -= theCount;
        break;
    default:
        break;
    }
}

std::string Move::Format(int32_t theDir, int32_t theEdge, int32_t thePos, int32_t theKind)
{
    static const char kKinds[] = "ARBF";
    static const char kDirs[] = "URDL";
    // Values outside 0..3 print as 'A' and 'U', the letters FromString also falls back to, so the
    // tables are never indexed past their ends.
    char aKind = (theKind >= 0 && theKind < 4) ? kKinds[theKind] : 'A';
    char aDir = (theDir >= 0 && theDir < 4) ? kDirs[theDir] : 'U';
    char aBuffer[64];
    // An add to the right at edge 5 with position -1 gives "AR05-1". The readers expect six
    // characters, which holds only while both numbers lie between -9 and 99.
    std::snprintf(aBuffer, sizeof(aBuffer), "%c%c%02d%02d", aKind, aDir, static_cast<int>(theEdge),
                  static_cast<int>(thePos));
    return aBuffer;
}

std::string Move::ToString() const
{
    return Format(mDirection, mEdge, mPosition, mKind);
}

Move Move::FromString(const char* theText)
{
    Move aMove;
    if (theText == nullptr)
        return aMove;
    // Stops at six characters, so a longer run of groups yields just its first move and nothing
    // past the terminator is read.
    size_t aLength = strnlen(theText, 6);
    char aKind = aLength > 0 ? theText[0] : '\0';
    char aDir = aLength > 1 ? theText[1] : '\0';
    switch (aKind) {
    case 'R':
        aMove.mKind = MOVE_REMOVE;
        break;
    case 'B':
        aMove.mKind = MOVE_BOUNCE;
        break;
    case 'F':
        aMove.mKind = MOVE_FLYTHROUGH;
        break;
    default:
        aMove.mKind = MOVE_ADD;
        break;
    }
    switch (aDir) {
    case 'R':
        aMove.mDirection = DIR_RIGHT;
        break;
    case 'D':
        aMove.mDirection = DIR_DOWN;
        break;
    case 'L':
        aMove.mDirection = DIR_LEFT;
        break;
    default:
        aMove.mDirection = DIR_UP;
        break;
    }
    // Each number is its own two characters: atoi over the rest would read "0503" as 503.
    char aPair[3] = {};
    if (aLength > 2) {
        // The zeroed third byte ends the string for atoi. For "AU7" the length is 3, so one
        // character is copied and the edge is 7.
        std::memcpy(aPair, theText + 2, aLength >= 4 ? 2 : aLength - 2);
        aMove.mEdge = std::atoi(aPair);
    } else {
        // A missing number becomes 0, unlike the -1 of a default Move, which is what null text
        // returns.
        aMove.mEdge = 0;
    }
    char aPair2[3] = {};
    if (aLength > 4) {
        std::memcpy(aPair2, theText + 4, aLength >= 6 ? 2 : aLength - 4);
        aMove.mPosition = std::atoi(aPair2);
    } else {
        aMove.mPosition = 0;
    }
    return aMove;
}

namespace {

// Two characters as a number: "00".."99", or -1 for "-1"; anything else is -2.
int32_t ReadPair(const char* theText)
{
    // Tested before the digits, because '-' would fail the digit check and give -2.
    if (theText[0] == '-' && theText[1] == '1')
        return -1;
    if (theText[0] < '0' || theText[0] > '9' || theText[1] < '0' || theText[1] > '9')
        return -2;
    return (theText[0] - '0') * 10 + (theText[1] - '0');
}

} // namespace

bool ParseMoveText(const std::string& theText, int32_t theRows, int32_t theCols, std::vector<Move>& theMoves)
{
    // Empty text passes: it succeeds and replaces theMoves with an empty list.
    if (theText.size() % 6 != 0 || theRows < 1 || theCols < 1)
        return false;
    std::vector<Move> aMoves;
    aMoves.reserve(theText.size() / 6);
    for (size_t i = 0; i < theText.size(); i += 6) {
        static const char kKinds[] = "ARBF";
        static const char kDirs[] = "URDL";
        const char* aGroup = theText.c_str() + i;
        // strchr also finds the terminator of the table, so a zero character must be ruled out
        // first or it would count as kind 4.
        const char* aKind = aGroup[0] != '\0' ? std::strchr(kKinds, aGroup[0]) : nullptr;
        const char* aDir = aGroup[1] != '\0' ? std::strchr(kDirs, aGroup[1]) : nullptr;
        if (aKind == nullptr || aDir == nullptr)
            return false;
        Move aMove;
        aMove.mKind = static_cast<int32_t>(aKind - kKinds);
        aMove.mDirection = static_cast<int32_t>(aDir - kDirs);
        aMove.mEdge = ReadPair(aGroup + 2);
        aMove.mPosition = ReadPair(aGroup + 4);
        bool aVertical = aMove.mDirection == DIR_UP || aMove.mDirection == DIR_DOWN;
        // Vertical lanes are numbered by column and run along the rows. On 10 rows by 8 columns,
        // 'U' allows edges 0..7 and pull positions 0..9.
        int32_t aLanes = aVertical ? theCols : theRows;
        int32_t aLaneLength = aVertical ? theRows : theCols;
        if (aMove.mEdge < 0 || aMove.mEdge >= aLanes)
            return false;
        if (aMove.mKind == MOVE_REMOVE ? (aMove.mPosition < 0 || aMove.mPosition >= aLaneLength)
                                       : aMove.mPosition != -1)
            return false;
        aMoves.push_back(aMove);
    }
    // Handed over only once every group has passed, which keeps the caller's list intact on
    // failure.
    theMoves = std::move(aMoves);
    return true;
}

} // namespace Mozar
