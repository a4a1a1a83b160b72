// Reading the art manifest (the format is described in Manifest.h).
#include "tools/artmaker/Manifest.h"

#include <cstdlib>
#include <sstream>

namespace ArtMaker {

namespace {

// Splits on whitespace runs, so indentation and repeated blanks yield no empty words, and a blank
// line gives an empty vector. A carriage return at the line's end counts as whitespace and drops
// out too.
std::vector<std::string> SplitWords(const std::string& theLine)
{
    std::vector<std::string> aWords;
    std::istringstream aStream(theLine);
    std::string aWord;
    while (aStream >> aWord)
        aWords.push_back(aWord);
    return aWords;
}

// Unlike SplitWords, this keeps empty parts, so callers can reject them: "a,,b" gives "a", "",
// "b", and an empty text gives one empty part.
std::vector<std::string> SplitCommas(const std::string& theText)
{
    std::vector<std::string> aParts;
    size_t aStart = 0;
    // The test is <= so that a trailing comma still yields its empty last part: for "a," the
    // second pass starts at 2, equal to the size, and pushes "".
    while (aStart <= theText.size()) {
        size_t anEnd = theText.find(',', aStart);
        if (anEnd == std::string::npos)
            anEnd = theText.size();
        aParts.push_back(theText.substr(aStart, anEnd - aStart));
        aStart = anEnd + 1;
    }
    return aParts;
}

// Takes a decimal number only if it fills the whole text, and leaves theValue alone on failure.
// The limits of +-100000 make the cast to int lossless and also turn away the extreme values
// strtol returns on overflow.
bool ParseInt(const std::string& theText, int* theValue)
{
    if (theText.empty())
        return false;
    char* anEnd = nullptr;
    long aValue = std::strtol(theText.c_str(), &anEnd, 10);
    if (*anEnd != '\0' || aValue < -100000 || aValue > 100000)
        return false;
    *theValue = static_cast<int>(aValue);
    return true;
}

// Same contract as ParseInt, without a range limit: empty text or characters left after the number
// fail, and theValue is written only on success.
bool ParseDouble(const std::string& theText, double* theValue)
{
    if (theText.empty())
        return false;
    char* anEnd = nullptr;
    double aValue = std::strtod(theText.c_str(), &anEnd);
    if (*anEnd != '\0')
        return false;
    *theValue = aValue;
    return true;
}

// "WxH" with both sides positive.
bool ParsePair(const std::string& theText, int* theFirst, int* theSecond)
{
    // Splits at the first 'x'. "640x480" gives 640 and 480, while "640x480x2" fails because
    // "480x2" is not a whole number. A failure may already have written the first value, so
    // callers must drop the result.
    size_t anX = theText.find('x');
    return anX != std::string::npos && ParseInt(theText.substr(0, anX), theFirst) &&
           ParseInt(theText.substr(anX + 1), theSecond) && *theFirst > 0 && *theSecond > 0;
}

bool ParseRect(const std::string& theText, RectF* theRect)
{
    // Exactly four parts are needed, and an empty one fails in ParseDouble. X and Y may be
    // negative, but width and height must be positive: DrawOne divides by the size of a view.
    std::vector<std::string> aParts = SplitCommas(theText);
    return aParts.size() == 4 && ParseDouble(aParts[0], &theRect->mX) && ParseDouble(aParts[1], &theRect->mY) &&
           ParseDouble(aParts[2], &theRect->mWidth) && ParseDouble(aParts[3], &theRect->mHeight) &&
           theRect->mWidth > 0 && theRect->mHeight > 0;
}

// The result is packed as 0xRRGGBB, which RenderOutput takes apart with shifts: "#FF8000" becomes
// 0xFF8000, with red in the top byte of the three.
bool ParseColour(const std::string& theText, unsigned* theColour)
{
    if (theText.size() != 7 || theText[0] != '#')
        return false;
    char* anEnd = nullptr;
    unsigned long aValue = std::strtoul(theText.c_str() + 1, &anEnd, 16);
    if (*anEnd != '\0')
        return false;
    *theColour = static_cast<unsigned>(aValue);
    return true;
}

} // namespace

// An explicit rectangle wins, then a cell, then the whole image. ParseManifest refuses a draw that
// has both of the first two.
RectF Output::DestinationOf(const Draw& theDraw) const
{
    if (theDraw.mHasAt)
        return theDraw.mAt;
    if (theDraw.mCell >= 0) {
        // These divisions leave no remainder for parsed outputs, as ParseManifest checks that the
        // grid divides the size. With 96x32 and cells=3x2 a cell is 32x16, and cell 4 lies in
        // column 1, row 1, giving {32, 16, 32, 16}.
        int aCellWidth = mWidth / mColumns;
        int aCellHeight = mHeight / mRows;
        return RectF{double(theDraw.mCell % mColumns * aCellWidth), double(theDraw.mCell / mColumns * aCellHeight),
                     double(aCellWidth), double(aCellHeight)};
    }
    return RectF{0, 0, double(mWidth), double(mHeight)};
}

// A linear search by exact path text. The pointer refers into mOutputs, so adding an output can
// invalidate it; a path not in the list gives nullptr.
const Output* Manifest::Find(const std::string& thePath) const
{
    for (const Output& anOutput : mOutputs)
        if (anOutput.mPath == thePath)
            return &anOutput;
    return nullptr;
}

bool ParseManifest(const std::string& theText, Manifest* theManifest, std::string* theError)
{
    // Everything is collected here and moved to theManifest only at the very end, so a failed
    // parse leaves the caller's manifest as it was.
    Manifest aManifest;
    std::string aGroup = "misc";
    std::istringstream aStream(theText);
    std::string aLine;
    int aLineNumber = 0;
    // Captures by reference, so the message carries the value aLineNumber has at the moment of the
    // call. Returning false lets callers write "return Fail(...)".
    auto Fail = [&](const std::string& theWhat) {
        *theError = "line " + std::to_string(aLineNumber) + ": " + theWhat;
        return false;
    };
    while (std::getline(aStream, aLine)) {
        ++aLineNumber;
        // The loop below skips a '#' stuck to the character before it. In "opaque=#102030 # note"
        // the first one stays and the text is cut at the second; one in the first column also
        // starts a comment.
        size_t aHash = aLine.find('#');
        // A '#' that starts a word begins a comment; colours (opaque=#...) keep theirs.
        while (aHash != std::string::npos && aHash > 0 && aLine[aHash - 1] != ' ' && aLine[aHash - 1] != '\t')
            aHash = aLine.find('#', aHash + 1);
        if (aHash != std::string::npos)
            aLine.erase(aHash);
        if (aLine.find(';') != std::string::npos)
            return Fail("';' is not allowed in the manifest");
        std::vector<std::string> aWords = SplitWords(aLine);
        if (aWords.empty())
            continue;
        const std::string& aKeyword = aWords[0];
        if (aKeyword == "group") {
            if (aWords.size() != 2)
                return Fail("group takes one name");
            // Stays in force for the images that follow until another group statement; images
            // before the first group go to "misc".
            aGroup = aWords[1];
        } else if (aKeyword == "image") {
            if (aWords.size() < 3)
                return Fail("image needs a path and a size");
            Output anOutput;
            anOutput.mPath = aWords[1];
            anOutput.mGroup = aGroup;
            anOutput.mLine = aLineNumber;
            if (aManifest.Find(anOutput.mPath) != nullptr)
                return Fail("image " + anOutput.mPath + " is listed twice");
            if (!ParsePair(aWords[2], &anOutput.mWidth, &anOutput.mHeight))
                return Fail("bad size '" + aWords[2] + "'");
            for (size_t i = 3; i < aWords.size(); ++i) {
                const std::string& aWord = aWords[i];
                // rfind with position 0 can match only at the start, which makes it a prefix test.
                // The options may come in any order, and a repeated one overrides the earlier
                // value.
                if (aWord.rfind("cells=", 0) == 0) {
                    if (!ParsePair(aWord.substr(6), &anOutput.mColumns, &anOutput.mRows))
                        return Fail("bad cells '" + aWord + "'");
                } else if (aWord.rfind("opaque=", 0) == 0) {
                    if (!ParseColour(aWord.substr(7), &anOutput.mBackground))
                        return Fail("bad colour '" + aWord + "'");
                    anOutput.mOpaque = true;
                } else if (aWord == "clear-border") {
                    anOutput.mClearBorder = true;
                } else {
                    return Fail("unknown image option '" + aWord + "'");
                }
            }
            // Has to wait until the options are read, since cells= may change the grid from 1x1. A
            // 100x30 image with cells=3x1 fails here, because 100 % 3 is 1.
            if (anOutput.mWidth % anOutput.mColumns != 0 || anOutput.mHeight % anOutput.mRows != 0)
                return Fail("the cells do not divide " + aWords[2]);
            aManifest.mOutputs.push_back(anOutput);
        } else if (aKeyword == "draw") {
            if (aManifest.mOutputs.empty())
                return Fail("draw before any image");
            if (aWords.size() < 2)
                return Fail("draw needs an SVG file");
            // A draw belongs to the image statement most recently read. The reference holds only
            // while mOutputs does not grow, which is the case within this branch.
            Output& anOutput = aManifest.mOutputs.back();
            Draw aDraw;
            aDraw.mSource = aWords[1];
            aDraw.mLine = aLineNumber;
            for (size_t i = 2; i < aWords.size(); ++i) {
                const std::string& aWord = aWords[i];
                if (aWord.rfind("cell=", 0) == 0) {
                    // The image's grid is already known here, so the cell can be checked at once:
                    // cells=3x2 accepts 0 to 5. Refusing negative numbers also keeps -1 free to
                    // mean that no cell was given.
                    if (!ParseInt(aWord.substr(5), &aDraw.mCell) || aDraw.mCell < 0 ||
                        aDraw.mCell >= anOutput.mColumns * anOutput.mRows)
                        return Fail("bad cell '" + aWord + "'");
                } else if (aWord.rfind("at=", 0) == 0) {
                    if (!ParseRect(aWord.substr(3), &aDraw.mAt))
                        return Fail("bad rectangle '" + aWord + "'");
                    aDraw.mHasAt = true;
                } else if (aWord.rfind("view=", 0) == 0) {
                    if (!ParseRect(aWord.substr(5), &aDraw.mView))
                        return Fail("bad rectangle '" + aWord + "'");
                    aDraw.mHasView = true;
                } else if (aWord.rfind("layers=", 0) == 0) {
                    // Bound without const so that a leading '#' can be stripped in place:
                    // "#hat,face" is stored as "hat" and "face". DrawOne puts the '#' back when it
                    // asks librsvg for the element.
                    for (std::string& anId : SplitCommas(aWord.substr(7))) {
                        if (!anId.empty() && anId[0] == '#')
                            anId.erase(0, 1);
                        if (anId.empty())
                            return Fail("empty layer name in '" + aWord + "'");
                        aDraw.mLayers.push_back(anId);
                    }
                } else if (aWord.rfind("css=", 0) == 0) {
                    for (const std::string& aSheet : SplitCommas(aWord.substr(4))) {
                        if (aSheet.empty())
                            return Fail("empty style sheet in '" + aWord + "'");
                        aDraw.mStyleSheets.push_back(aSheet);
                    }
                } else {
                    return Fail("unknown draw option '" + aWord + "'");
                }
            }
            if (aDraw.mHasAt && aDraw.mCell >= 0)
                return Fail("a draw takes cell= or at=, not both");
            anOutput.mDraws.push_back(aDraw);
        } else {
            return Fail("unknown statement '" + aKeyword + "'");
        }
    }
    // An image's draws come on later lines, so a missing one shows only after the whole text is
    // read. aLineNumber is set back to make the message name the image's own line.
    for (const Output& anOutput : aManifest.mOutputs)
        if (anOutput.mDraws.empty()) {
            aLineNumber = anOutput.mLine;
            return Fail("image " + anOutput.mPath + " draws nothing");
        }
    *theManifest = std::move(aManifest);
    return true;
}

} // namespace ArtMaker
