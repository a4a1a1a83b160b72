// A block font for drawing tests: every letter, digit and common mark is a 4 x 7 white block, five
// pixels apart, so that golden frames show where text goes and how it wraps without depending on
// the game's own fonts.
#pragma once

#include <string>
#include <vector>

#include "framework/graphics/ImageFont.h"
#include "game/ResourceTables.h"
#include "studio/ZoApp.h"
#include "tests/support/Golden.h"
#include "tests/support/TestSupport.h"

namespace PuzzleTest {

inline const std::string& BlockFontCharacters()
{
    static const std::string kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,!?:-()<>";
    return kCharacters;
}

// Writes the font's picture and descriptor into theFolder; returns the descriptor's path.
inline std::string WriteBlockFont(const std::string& theFolder)
{
    const std::string& aChars = BlockFontCharacters();
    const int aCount = static_cast<int>(aChars.size());
    std::vector<uint32_t> aPixels(static_cast<size_t>(aCount) * 4 * 7, 0xFFFFFFFF);
    TestSupport::WritePngArgb(theFolder + "/blockfont.png", aPixels.data(), aCount * 4, 7);
    std::string aList, aSpans, aWidths;
    for (char c : aChars) {
        aList += std::string(aList.empty() ? "" : " ") + "'" + c + "'";
        aSpans += std::string(aSpans.empty() ? "" : " ") + "4";
        aWidths += std::string(aWidths.empty() ? "" : " ") + "5";
    }
    std::string aDescriptor = "SetDefaultPointSize 10;\n"
                              "CreateLayer Main;\n"
                              "LayerSetImage Main 'blockfont.png';\n"
                              "LayerSetPointSize Main 10;\n"
                              "LayerSetAscent Main 7; LayerSetLineSpacingOffset Main 3;\n"
                              "CreateHorzSpanRectList Cells (0, 0, 0, 7) (" +
                              aSpans +
                              ");\n"
                              "LayerSetImageMap Main (" +
                              aList +
                              ") Cells;\n"
                              "LayerSetCharWidths Main (" +
                              aList + " ' ') (" + aWidths + " 3);\n";
    TestSupport::WriteFileText(theFolder + "/blockfont.txt", aDescriptor);
    return theFolder + "/blockfont.txt";
}

// Every font slot of the application gets its own copy of the block font.
inline void InstallBlockFonts(ZoApp& theApp, const std::string& theFolder)
{
    std::string aPath = WriteBlockFont(theFolder);
    for (Quib::ImageFont* aFont : theApp.mFonts)
        delete aFont;
    theApp.mFonts.assign(FONT_COUNT, nullptr);
    for (int i = 0; i < FONT_COUNT; i++)
        theApp.mFonts[i] = new Quib::ImageFont(&theApp, aPath);
}

} // namespace PuzzleTest
