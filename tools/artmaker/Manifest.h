// The art manifest: which pictures the game gets, their sizes and cell layouts, and the SVG
// sources drawn into them.
//
// A manifest is plain text, one statement a line, '#' starts a comment:
//
//   group NAME                                   the images below share a contact sheet
//   image PATH WxH [cells=CxR] [opaque=#rrggbb] [clear-border]
//                                                one output, PATH below the game's data folder
//     draw SVG [cell=N] [at=X,Y,W,H] [view=X,Y,W,H] [layers=ID,ID...] [css=FILE,FILE...]
//
// An image is cut into C x R equal cells (cells=3x1 for a three-state button strip); a draw
// fills one cell (cell=N, counted left to right, then down), a pixel rectangle (at=...) or, with
// neither, the whole image. view= picks the part of the SVG's canvas that is drawn (default its
// viewBox); layers= draws only those elements, in the given order, each where it stands in the
// document; css= adds style sheets (colour variants of one drawing). clear-border empties the
// outermost pixels of every cell, for pictures the game draws turned (its turned blits lose them). Paths of SVG and CSS files
// are relative to the manifest's folder. No ';' anywhere: the build reads the manifest too.
#pragma once

#include <string>
#include <vector>

namespace ArtMaker {

struct RectF {
    double mX = 0, mY = 0, mWidth = 0, mHeight = 0;
};

struct Draw {
    std::string mSource; // SVG file, relative to the manifest's folder
    int mCell = -1;      // -1: no cell given
    bool mHasAt = false;
    RectF mAt; // destination in output pixels
    bool mHasView = false;
    RectF mView;                      // source rectangle in SVG user units
    std::vector<std::string> mLayers; // element ids without '#'
    std::vector<std::string> mStyleSheets;
    int mLine = 0;
};

struct Output {
    std::string mPath;  // relative to the game's data folder, e.g. "images/dialog.png"
    std::string mGroup; // contact sheet it belongs to
    int mWidth = 0;
    int mHeight = 0;
    int mColumns = 1;
    int mRows = 1;
    bool mOpaque = false;
    bool mClearBorder = false;
    unsigned mBackground = 0; // 0xRRGGBB under an opaque image
    std::vector<Draw> mDraws;
    int mLine = 0;

    // The destination rectangle of a draw in output pixels.
    RectF DestinationOf(const Draw& theDraw) const;
};

struct Manifest {
    std::vector<Output> mOutputs;
    const Output* Find(const std::string& thePath) const;
};

// Parses manifest text; false with a message naming the line on the first error.
bool ParseManifest(const std::string& theText, Manifest* theManifest, std::string* theError);

} // namespace ArtMaker
