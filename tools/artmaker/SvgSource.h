// SVG sources of the art: reading them with their shared pieces, and drawing them with librsvg.
//
// Sources are ordinary SVG files with two processing instructions that this tool expands before
// librsvg sees the file (`artmaker --expand FILE` writes the expanded, self-contained SVG for
// editing in Inkscape):
//
//   <?artmaker include lib/palette.svg?>
//       the content of that file's root element, as <defs>: shared gradients, patterns, symbols
//       and character parts, defined once and used by id. Includes nest; each file comes once.
//   <?artmaker tesserae x="0" y="0" w="640" h="480" size="10" grout="1" grout-colour="#C9BBA0"
//                       colours="#B5562F #D07A3F" jitter="0.08" wobble="0.6" seed="7"?>
//       a field of mosaic stones: squares of `size` pitch separated by `grout` pixels, each of a
//       colour picked from `colours` with its lightness moved by up to +-jitter and its corners
//       moved by up to +-wobble. The choice comes from `seed`, so every build lays the same stones.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/artmaker/Manifest.h"

namespace ArtMaker {

// Reads theFile and expands its instructions. theDependencies receives every file read.
bool ExpandSvg(const std::string& theFile, std::string* theText, std::set<std::string>* theDependencies,
               std::string* theError);

// The tesserae instruction's stones as SVG elements (exposed for the tests).
std::string MakeTesserae(const std::string& theAttributes, std::string* theError);

// A picture: packed 0xAARRGGBB words with straight (not premultiplied) alpha, rows from the top;
// fully transparent pixels are exactly 0.
struct Picture {
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint32_t> mPixels;
};

// Draws every draw of theOutput (sources relative to theRoot) into a picture of its size.
bool RenderOutput(const Output& theOutput, const std::string& theRoot, Picture* thePicture,
                  std::set<std::string>* theDependencies, std::string* theError);

} // namespace ArtMaker
