// Level pictures as text: 16 x 16 cells of palette letters. A file holds a palette and any number
// of pictures:
//
//   # comment
//   colour . F2CF8C background     a letter, its colour (RRGGBB) and, for the backdrop, "background"
//   picture amphora                starts a picture; the 16 rows follow
//   colour o B5562F                (a colour given inside a picture is its own)
//   anchor k                       letters whose cells the generator likes to make fixed tiles
//   ................
//   ...
//
// The figure of a picture (the cells that become targets and fixed tiles) is every cell whose
// letter is not a background letter.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/puzzles/Bits.h"

namespace PuzzleTools {

struct PaletteEntry {
    uint32_t mRgb = 0;
    bool mBackground = false;
};

struct Picture {
    std::string mName;
    std::string mFile;              // where it was read, for messages
    std::vector<std::string> mRows; // 16 rows of 16 letters
    std::map<char, PaletteEntry> mPalette;
    std::string mAnchors;

    Bits Figure() const;
    Bits Anchors() const;
    // 0xAARRGGBB of a cell (opaque).
    uint32_t Argb(int theRow, int theCol) const;
};

// Reads every picture of a file's text; false with the reason (file, line) on any fault: a row
// of the wrong length, a letter without a colour, a picture without 16 rows, a name used twice.
bool ParsePictures(const std::string& theText, const std::string& theFile, std::vector<Picture>* thePictures,
                   std::string* theError);

} // namespace PuzzleTools
