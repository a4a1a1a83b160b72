// Direction helpers and the move text.
#include "puzzle/Move.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Mozar {

int32_t OppositeDirection(int32_t theDir)
{
    switch (theDir) {
    case DIR_UP: return DIR_DOWN;
    case DIR_RIGHT: return DIR_LEFT;
    case DIR_DOWN: return DIR_UP;
    case DIR_LEFT: return DIR_RIGHT;
    default: return 0;
    }
}

void StepInDirection(int32_t& theCol, int32_t& theRow, int32_t theDir, int32_t theCount)
{
    switch (theDir) {
    case DIR_UP: theRow -= theCount; break;
    case DIR_RIGHT: theCol += theCount; break;
    case DIR_DOWN: theRow += theCount; break;
    case DIR_LEFT: theCol -= theCount; break;
    default: break;
    }
}

std::string Move::Format(int32_t theDir, int32_t theEdge, int32_t thePos, int32_t theKind)
{
    static const char kKinds[] = "ARBF";
    static const char kDirs[] = "URDL";
    char aKind = (theKind >= 0 && theKind < 4) ? kKinds[theKind] : 'A';
    char aDir = (theDir >= 0 && theDir < 4) ? kDirs[theDir] : 'U';
    char aBuffer[64];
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
    size_t aLength = strnlen(theText, 6);
    char aKind = aLength > 0 ? theText[0] : '\0';
    char aDir = aLength > 1 ? theText[1] : '\0';
    switch (aKind) {
    case 'R': aMove.mKind = MOVE_REMOVE; break;
    case 'B': aMove.mKind = MOVE_BOUNCE; break;
    case 'F': aMove.mKind = MOVE_FLYTHROUGH; break;
    default: aMove.mKind = MOVE_ADD; break;
    }
    switch (aDir) {
    case 'R': aMove.mDirection = DIR_RIGHT; break;
    case 'D': aMove.mDirection = DIR_DOWN; break;
    case 'L': aMove.mDirection = DIR_LEFT; break;
    default: aMove.mDirection = DIR_UP; break;
    }
    // Each number is its own two characters: atoi over the rest would read "0503" as 503.
    char aPair[3] = {};
    if (aLength > 2) {
        std::memcpy(aPair, theText + 2, aLength >= 4 ? 2 : aLength - 2);
        aMove.mEdge = std::atoi(aPair);
    } else {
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

} // namespace Mozar
