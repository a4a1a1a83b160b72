// Level pictures: the text reader.
#include "tools/puzzles/Picture.h"

#include <set>
#include <sstream>

namespace PuzzleTools {

// Reads picture text line by line into Picture records and answers questions about their cells.
// ParsePictures keeps a shared palette until the first picture starts; from then on, colours,
// anchors and rows go to the current picture. A picture is checked when the next one starts or the
// text ends. Figure, Anchors and Argb index 16 rows of 16 letters without checking, so they need a
// picture that passed that check.
Bits Picture::Figure() const
{
    Bits aFigure;
    for (int r = 0; r < kSide; r++)
        for (int c = 0; c < kSide; c++) {
            auto it = mPalette.find(mRows[r][c]);
            if (it != mPalette.end() && !it->second.mBackground)
                aFigure.Set(CellIndex(r, c));
        }
    return aFigure;
}

Bits Picture::Anchors() const
{
    Bits anAnchors;
    for (int r = 0; r < kSide; r++)
        for (int c = 0; c < kSide; c++)
            if (mAnchors.find(mRows[r][c]) != std::string::npos)
                anAnchors.Set(CellIndex(r, c));
    // An anchor letter that is also a background letter drops out here, so anchors are always part
    // of the figure.
    return anAnchors & Figure();
}

uint32_t Picture::Argb(int theRow, int theCol) const
{
    auto it = mPalette.find(mRows[theRow][theCol]);
    // A letter without a colour gives opaque black.
    return 0xFF000000u | (it == mPalette.end() ? 0u : it->second.mRgb);
}

namespace {

bool ParseColour(const std::string& theText, uint32_t* theRgb)
{
    if (theText.size() != 6)
        return false;
    uint32_t aValue = 0;
    for (char ch : theText) {
        int aDigit = (ch >= '0' && ch <= '9')   ? ch - '0'
                     : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                     : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                                                : -1;
        if (aDigit < 0)
            return false;
        // Shifts in one hex digit at a time: "F2" gives 15, then 15 * 16 + 2 = 242. Six digits
        // fill 24 bits, which leaves the top byte free for Argb's alpha.
        aValue = aValue * 16 + static_cast<uint32_t>(aDigit);
    }
    *theRgb = aValue;
    return true;
}

} // namespace

bool ParsePictures(const std::string& theText, const std::string& theFile, std::vector<Picture>* thePictures,
                   std::string* theError)
{
    std::map<char, PaletteEntry> aShared;
    std::vector<Picture> aPictures;
    std::set<std::string> aNames;
    Picture* aCurrent = nullptr;
    std::istringstream aStream(theText);
    std::string aLine;
    int aLineNo = 0;
    auto Fail = [&](const std::string& theReason) {
        *theError = theFile + ":" + std::to_string(aLineNo) + ": " + theReason;
        return false;
    };
    // Checks the picture being closed; before the first picture there is nothing to check, so it
    // succeeds. Colours are checked this late because a colour line may follow the rows that use
    // it. The line number reported is that of the line that closed the picture.
    auto Finish = [&]() {
        if (aCurrent && aCurrent->mRows.size() != kSide)
            return Fail("picture \"" + aCurrent->mName + "\" has " + std::to_string(aCurrent->mRows.size()) +
                        " rows, not 16");
        if (aCurrent)
            for (const std::string& aRow : aCurrent->mRows)
                for (char ch : aRow)
                    if (!aCurrent->mPalette.count(ch))
                        return Fail(std::string("picture \"") + aCurrent->mName + "\" uses '" + ch +
                                    "', which has no colour");
        return true;
    };
    while (std::getline(aStream, aLine)) {
        aLineNo++;
        if (!aLine.empty() && aLine.back() == '\r')
            aLine.pop_back();
        // Comments are dropped before rows are recognised, so a row cannot begin with '#'.
        if (aLine.empty() || aLine[0] == '#')
            continue;
        std::istringstream aWords(aLine);
        std::string aWord;
        aWords >> aWord;
        if (aWord == "colour") {
            std::string aLetter, aHex, aFlag;
            aWords >> aLetter >> aHex >> aFlag;
            PaletteEntry anEntry;
            if (aLetter.size() != 1 || !ParseColour(aHex, &anEntry.mRgb) || (!aFlag.empty() && aFlag != "background"))
                return Fail("expected: colour LETTER RRGGBB [background]");
            anEntry.mBackground = aFlag == "background";
            (aCurrent ? aCurrent->mPalette : aShared)[aLetter[0]] = anEntry;
        } else if (aWord == "picture") {
            // Must run before emplace_back, which may move the pictures and leave aCurrent
            // dangling until it is set again below.
            if (!Finish())
                return false;
            std::string aName;
            aWords >> aName;
            if (aName.empty() || !aNames.insert(aName).second)
                return Fail("a picture needs a name of its own");
            aPictures.emplace_back();
            aCurrent = &aPictures.back();
            aCurrent->mName = aName;
            aCurrent->mFile = theFile;
            // A copy, so a colour given inside the picture replaces the shared one for this
            // picture alone.
            aCurrent->mPalette = aShared;
        } else if (aWord == "anchor") {
            if (!aCurrent)
                return Fail("anchor outside a picture");
            std::string aLetters;
            while (aWords >> aWord)
                aLetters += aWord;
            // Letters add up over words and lines: "anchor k m" equals "anchor km".
            aCurrent->mAnchors += aLetters;
        } else if (aCurrent && aLine.size() == kSide && aLine.find(' ') == std::string::npos) {
            if (aCurrent->mRows.size() >= kSide)
                return Fail("picture \"" + aCurrent->mName + "\" has more than 16 rows");
            aCurrent->mRows.push_back(aLine);
        } else {
            // A row of the wrong length, with a space in it or ahead of the first picture also
            // ends up here.
            return Fail("cannot read this line");
        }
    }
    // No further picture line closes the last picture, so it is checked here, before the caller's
    // vector is replaced; on failure that vector stays untouched.
    if (!Finish())
        return false;
    *thePictures = std::move(aPictures);
    return true;
}

} // namespace PuzzleTools
