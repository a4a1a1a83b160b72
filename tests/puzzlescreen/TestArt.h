// Synthetic pictures in the sizes the puzzle screens expect, for drawing tests: flat colours, a
// different shade per cell of a sheet so that frames tell apart, transparent windows where a
// picture has them. Nothing here comes from the game's own art.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "game/ResourceTables.h"
#include "studio/ZoApp.h"

namespace PuzzleTest {

struct ArtEntry {
    int32_t mId;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mCells;   // cells side by side (1: one picture); rows for the two grid sheets
    bool mRows;       // cells stacked vertically
    uint32_t mColour; // opaque base colour of cell 0
};

inline const std::vector<ArtEntry>& TestArtTable()
{
    static const std::vector<ArtEntry> kArt = {
        {IMAGE_CURSOR_POINTER, 12, 18, 1, false, 0xFFF0F0F0},
        {IMAGE_CHECKBOX_CHECKED, 20, 20, 1, false, 0xFF20C020},
        {IMAGE_CHECKBOX_UNCHECKED, 20, 20, 1, false, 0xFF606060},
        {IMAGE_GRAYTILE_6X6, 6, 6, 1, false, 0xFF808080},
        {IMAGE_GRAYTILE_20X20, 22, 22, 1, false, 0xFF808080},
        {IMAGE_TILEBACK_WANTTILE_20X20, 22, 22, 1, false, 0xFFC0B040},
        {IMAGE_TILEBACK_6X6, 6, 6, 1, false, 0xFF505050},
        {IMAGE_TILEBACK_WANTTILE_6X6, 6, 6, 1, false, 0xFFC0B040},
        {IMAGE_STICKYSPOT_20X20, 20, 20, 1, false, 0xFF3050E0},
        {IMAGE_STICKYSPOT_6X6, 6, 6, 1, false, 0xFF3050E0},
        {IMAGE_STICKYEDGE_20X20, 22, 22, 1, false, 0x803050E0},
        {IMAGE_PLAYFIELD, 640, 480, 1, false, 0xFF406080},
        {IMAGE_TIME, 150, 40, 1, false, 0xFF705030},
        {IMAGE_SIDEBAR_TUT, 170, 480, 1, false, 0xFF604830},
        {IMAGE_SIDEBAR_TUTALT, 170, 480, 1, false, 0xFF684C34},
        {IMAGE_TILEMASTER, 42, 280, 4, true, 0xFFD08040},
        {IMAGE_TILEMASTERTHROW, 84, 280, 4, true, 0xFFD0A040},
        {IMAGE_CHARACTER_SCRATCHING, 84, 70, 2, false, 0xFF80D040},
        {IMAGE_CHARACTER_JUGGLING, 210, 70, 5, false, 0xFF40D080},
        {IMAGE_JUGGLING2, 168, 70, 4, false, 0xFF40A0D0},
        {IMAGE_CHARACTER_SHRUGGING, 336, 70, 8, false, 0xFF8040D0},
        {IMAGE_CHARACTER_CELEBRATING, 126, 90, 3, false, 0xFFD04080},
        {IMAGE_TILEMASTER_SHADOW, 30, 10, 1, false, 0x80000000},
        {IMAGE_DIALOG_BUTTON_COMPONENTS, 90, 30, 3, false, 0xFF806040},
        {IMAGE_HELPFRONT, 640, 480, 1, false, 0xFF503828},
        {IMAGE_HELPBACK, 640, 280, 1, false, 0xFF807060},
        {IMAGE_BAG, 30, 30, 1, false, 0xFFA08050},
        {IMAGE_PAUSECANVAS, 370, 300, 1, false, 0xFFE0D0A0},
        {IMAGE_AIM_CURSOR, 30, 30, 1, false, 0x80FFFFFF},
        {IMAGE_AIM_CURSOR_RED, 30, 30, 1, false, 0x80FF4040},
        {IMAGE_AIM_CURSOR_BLUE, 30, 30, 1, false, 0x804040FF},
        {IMAGE_AIM_ARROW, 20, 20, 1, false, 0xFFFFFF00},
        {IMAGE_TILE_GLOW, 30, 30, 1, false, 0x60FFFFFF},
        {IMAGE_TILE_REDGLOW, 30, 30, 1, false, 0x60FF4040},
        {IMAGE_HINTSCREEN, 640, 480, 1, false, 0xFF304830},
        {IMAGE_PLAYERTRAILPARTICLE, 8, 8, 1, false, 0xFFFFE080},
        {IMAGE_BACKTOTEMPLE, 150, 30, 3, false, 0xFF905020},
        {IMAGE_BACKTOCAVE, 150, 30, 3, false, 0xFF502090},
        {IMAGE_HINTBUBBLE_NW, 160, 130, 1, false, 0xFFF8F0E0},
        {IMAGE_HINTBUBBLE_NE, 160, 130, 1, false, 0xFFF0F8E0},
        {IMAGE_HINTBUBBLE_SE, 160, 130, 1, false, 0xFFE0F0F8},
        {IMAGE_HINTBUBBLE_SW, 160, 130, 1, false, 0xFFF8E0F0},
        {IMAGE_RESET, 120, 40, 3, false, 0xFFC04040},
        {IMAGE_HINT, 120, 40, 3, false, 0xFF40C040},
        {IMAGE_UNDO, 120, 40, 3, false, 0xFF4040C0},
        {IMAGE_MENU, 120, 40, 3, false, 0xFFC0C040},
        {IMAGE_EXPERTMODE, 60, 20, 1, false, 0xFFFF8000},
        {IMAGE_PERSONAL_BEST, 60, 14, 1, false, 0xFF00A0A0},
        {IMAGE_WORLD_RECORD, 60, 14, 1, false, 0xFFA000A0},
        {IMAGE_CURTAIN, 180, 480, 1, false, 0xFF902020},
        {IMAGE_TILETRAIL_LEFT, 40, 22, 1, false, 0x80FFFFFF},
        {IMAGE_TILETRAIL_RIGHT, 40, 22, 1, false, 0x80FFFFFF},
        {IMAGE_TILETRAIL_UP, 22, 40, 1, false, 0x80FFFFFF},
        {IMAGE_TILETRAIL_DOWN, 22, 40, 1, false, 0x80FFFFFF},
        {IMAGE_BIRD, 16, 4, 4, false, 0xFFFFFFFF},
        {IMAGE_DIALOG_HINTBUBBLE, 60, 60, 1, false, 0xFFE8E0C8},
        {IMAGE_DIALOGBUTTON_HINTBUBBLE, 90, 30, 3, false, 0xFF807050},
    };
    return kArt;
}

// theColour with each colour channel raised by theAmount (at most 255), alpha kept.
inline uint32_t Lighter(uint32_t theColour, int32_t theAmount)
{
    uint32_t aResult = theColour & 0xFF000000;
    for (int aShift : {0, 8, 16}) {
        int32_t aChannel = static_cast<int32_t>((theColour >> aShift) & 0xFF) + theAmount;
        aResult |= static_cast<uint32_t>(std::min(aChannel, 255)) << aShift;
    }
    return aResult;
}

// The tile bodies: dark blue, red, blue, green; five shades each.
inline uint32_t TileColour(int32_t theId)
{
    static const uint32_t kBase[4] = {0xFF203070, 0xFFC03030, 0xFF3080E0, 0xFF30C050};
    int32_t anIndex = theId - IMAGE_TILEDARKBLUE01;
    return Lighter(kBase[anIndex / 5], (anIndex % 5) * 8);
}

// One picture: cell k a little lighter than cell k - 1; the help front has see-through windows
// over the two boards.
inline Quib::MemoryImage* MakeArt(const ArtEntry& theEntry)
{
    std::vector<uint32_t> aPixels(static_cast<size_t>(theEntry.mWidth) * theEntry.mHeight);
    int32_t aCellSpan = (theEntry.mRows ? theEntry.mHeight : theEntry.mWidth) / std::max(theEntry.mCells, 1);
    for (int32_t y = 0; y < theEntry.mHeight; y++) {
        for (int32_t x = 0; x < theEntry.mWidth; x++) {
            int32_t aCell = std::min((theEntry.mRows ? y : x) / std::max(aCellSpan, 1), theEntry.mCells - 1);
            uint32_t aColour = Lighter(theEntry.mColour, aCell * 24);
            // A darker border marks each cell's edge.
            int32_t aLocal = (theEntry.mRows ? y : x) - aCell * aCellSpan;
            if (aLocal == 0 || y == 0 || x == 0)
                aColour = (aColour & 0xFF000000) | ((aColour >> 1) & 0x007F7F7F);
            bool aWindow = theEntry.mId == IMAGE_HELPFRONT && ((x >= 19 && x < 302 && y >= 146 && y < 411) ||
                                                               (x >= 330 && x < 620 && y >= 146 && y < 411));
            aPixels[static_cast<size_t>(y) * theEntry.mWidth + x] = aWindow ? 0 : aColour;
        }
    }
    auto* anImage = new Quib::MemoryImage(nullptr);
    anImage->SetBits(aPixels.data(), theEntry.mWidth, theEntry.mHeight);
    return anImage;
}

// Fills the application's image list with the test pictures (the rest stay empty).
inline void InstallTestArt(ZoApp& theApp)
{
    for (Quib::MemoryImage* anImage : theApp.mImages)
        delete anImage;
    theApp.mImages.assign(IMAGE_COUNT, nullptr);
    for (const ArtEntry& anEntry : TestArtTable())
        theApp.mImages[anEntry.mId] = MakeArt(anEntry);
    for (int32_t anId = IMAGE_TILEDARKBLUE01; anId <= IMAGE_TILEGREEN05; anId++)
        theApp.mImages[anId] = MakeArt(ArtEntry{anId, 22, 22, 1, false, TileColour(anId)});
}

} // namespace PuzzleTest
