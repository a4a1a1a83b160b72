// Expanding and drawing the SVG sources of the art (see SvgSource.h).
#include "tools/artmaker/SvgSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "platform/Files.h"

namespace ArtMaker {

namespace {

// A path without a slash gives ".", so the result can be joined with "/" and a name. For a file
// directly under "/" the result is empty, and that join still gives a path from the root.
std::string FolderOf(const std::string& thePath)
{
    size_t aSlash = thePath.rfind('/');
    return aSlash == std::string::npos ? std::string(".") : thePath.substr(0, aSlash);
}

// Attributes name="value" of a processing instruction.
std::map<std::string, std::string> ParseAttributes(const std::string& theText)
{
    // Scans from one '=' to the next: the name runs back to the preceding whitespace, the value
    // lies between the next two double quotes. Text without a complete quoted value ends the scan
    // and keeps what was found so far; a repeated name takes its last value.
    std::map<std::string, std::string> anAttributes;
    size_t aPos = 0;
    while (true) {
        size_t anEquals = theText.find('=', aPos);
        if (anEquals == std::string::npos)
            break;
        size_t aNameStart = theText.find_last_of(" \t\r\n", anEquals);
        aNameStart = aNameStart == std::string::npos ? 0 : aNameStart + 1;
        size_t anOpen = theText.find('"', anEquals);
        size_t aClose = anOpen == std::string::npos ? anOpen : theText.find('"', anOpen + 1);
        if (aClose == std::string::npos)
            break;
        anAttributes[theText.substr(aNameStart, anEquals - aNameStart)] =
            theText.substr(anOpen + 1, aClose - anOpen - 1);
        // Continuing after the closing quote keeps an '=' inside a value from being taken for
        // another attribute.
        aPos = aClose + 1;
    }
    return anAttributes;
}

// The content of the root <svg> element of a document.
bool RootContent(const std::string& theText, const std::string& thePath, std::string* theContent, std::string* theError)
{
    // Works on the text, not on a parsed tree: from the end of the first <svg tag to the last
    // </svg>. The root's own attributes, such as its viewBox, are left behind, and a root without
    // a closing tag is an error.
    size_t aRoot = theText.find("<svg");
    size_t aRootEnd = aRoot == std::string::npos ? aRoot : theText.find('>', aRoot);
    size_t aClose = theText.rfind("</svg>");
    if (aRootEnd == std::string::npos || aClose == std::string::npos || aClose < aRootEnd) {
        *theError = thePath + ": no <svg> root element";
        return false;
    }
    *theContent = theText.substr(aRootEnd + 1, aClose - aRootEnd - 1);
    return true;
}

// Copies the file's text and replaces the instructions on the way, calling itself for included
// files. theIncluded is shared by the whole recursion, while theDependencies records the files
// that were really read. theText is written only on success.
bool Expand(const std::string& theFile, std::string* theText, std::set<std::string>* theDependencies,
            std::set<std::string>* theIncluded, std::string* theError)
{
    std::string aText;
    if (!Platform::ReadWholeFile(theFile, &aText, theError))
        return false;
    theDependencies->insert(theFile);
    const std::string aMark = "<?artmaker";
    std::string anOut;
    size_t aPos = 0;
    while (true) {
        size_t aStart = aText.find(aMark, aPos);
        if (aStart == std::string::npos)
            break;
        size_t anEnd = aText.find("?>", aStart);
        if (anEnd == std::string::npos) {
            *theError = theFile + ": unterminated <?artmaker instruction";
            return false;
        }
        // Text between two instructions is passed through unchanged.
        anOut.append(aText, aPos, aStart - aPos);
        std::string aBody = aText.substr(aStart + aMark.size(), anEnd - aStart - aMark.size());
        // Separates the instruction's word from its arguments: " include lib/a.svg" gives
        // "include" and " lib/a.svg". An empty body gives an empty word, which ends in the unknown
        // instruction error.
        size_t aWordStart = aBody.find_first_not_of(" \t\r\n");
        size_t aWordEnd = aBody.find_first_of(" \t\r\n", aWordStart);
        std::string aWord = aWordStart == std::string::npos ? "" : aBody.substr(aWordStart, aWordEnd - aWordStart);
        std::string aRest = aWordEnd == std::string::npos ? "" : aBody.substr(aWordEnd);
        if (aWord == "include") {
            size_t a = aRest.find_first_not_of(" \t\r\n");
            size_t b = aRest.find_last_not_of(" \t\r\n");
            if (a == std::string::npos) {
                *theError = theFile + ": include names no file";
                return false;
            }
            // Resolved against the folder of the including file, not the manifest's, so nested
            // includes follow their own location. Only the ends are trimmed, so a name may contain
            // blanks.
            std::string anIncluded = FolderOf(theFile) + "/" + aRest.substr(a, b - a + 1);
            // The path is entered before recursing, so files that include one another come to an
            // end. On a repeat insert reports false and the instruction simply disappears, which
            // avoids defining the same ids twice.
            if (theIncluded->insert(anIncluded).second) {
                std::string anIncludedText, aContent;
                if (!Expand(anIncluded, &anIncludedText, theDependencies, theIncluded, theError) ||
                    !RootContent(anIncludedText, anIncluded, &aContent, theError))
                    return false;
                // Inside <defs> the shared pieces are not painted by themselves, only where
                // something refers to them by id.
                anOut += "<defs>" + aContent + "</defs>";
            }
        } else if (aWord == "tesserae") {
            // Success is judged by this string staying empty, so it must start empty: MakeTesserae
            // writes it only on failure.
            std::string anError;
            std::string aStones = MakeTesserae(aRest, &anError);
            if (!anError.empty()) {
                *theError = theFile + ": " + anError;
                return false;
            }
            anOut += aStones;
        } else {
            *theError = theFile + ": unknown instruction <?artmaker " + aWord;
            return false;
        }
        aPos = anEnd + 2;
    }
    anOut.append(aText, aPos, std::string::npos);
    *theText = std::move(anOut);
    return true;
}

// A small fixed generator, so that the stones do not depend on the C library.
struct Stones {
    uint32_t mState;
    // The unsigned arithmetic wraps, spreading neighbouring seeds far apart. A zero state has to
    // be replaced because the shifts and xors in Next would turn zero into zero forever.
    explicit Stones(uint32_t theSeed) : mState(theSeed * 2654435761u + 0x9E3779B9u)
    {
        if (mState == 0)
            mState = 1;
    }
    // A xorshift step, which never leads from a nonzero state to zero. Signed reduces the result
    // to 0..20000 and maps it to -1..1 in steps of 0.0001.
    uint32_t Next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    // Uniform in [-1, 1].
    double Signed() { return (Next() % 20001) / 10000.0 - 1.0; }
};

bool ParseHexColour(const std::string& theText, int theRgb[3])
{
    if (theText.size() != 7 || theText[0] != '#')
        return false;
    for (int i = 0; i < 3; ++i) {
        char* anEnd = nullptr;
        // The pairs start at 1, 3 and 5: "#D07A3F" gives "D0", "7A", "3F", stored as 208, 122, 63.
        std::string aByte = theText.substr(1 + 2 * i, 2);
        theRgb[i] = static_cast<int>(std::strtol(aByte.c_str(), &anEnd, 16));
        if (*anEnd != '\0')
            return false;
    }
    return true;
}

// Two decimals keep the generated SVG compact; positions and sizes are therefore rounded to
// hundredths of a unit.
std::string Number(double theValue)
{
    char aBuffer[32];
    std::snprintf(aBuffer, sizeof aBuffer, "%.2f", theValue);
    return aBuffer;
}

} // namespace

std::string MakeTesserae(const std::string& theAttributes, std::string* theError)
{
    std::map<std::string, std::string> anAttributes = ParseAttributes(theAttributes);
    // A missing attribute takes its default, but one that is not a number reads as 0 through atof.
    // For w, h or size that 0 is then caught by the check further down.
    auto Get = [&](const char* theName, double theDefault) {
        auto anIt = anAttributes.find(theName);
        return anIt == anAttributes.end() ? theDefault : std::atof(anIt->second.c_str());
    };
    double aX = Get("x", 0), aY = Get("y", 0), aWidth = Get("w", 0), aHeight = Get("h", 0);
    double aSize = Get("size", 10), aGrout = Get("grout", 1), aJitter = Get("jitter", 0.06);
    double aWobble = Get("wobble", 0), aRadius = Get("radius", 0);
    uint32_t aSeed = static_cast<uint32_t>(Get("seed", 1));
    std::string aGroutColour = anAttributes.count("grout-colour") ? anAttributes["grout-colour"] : "#C9BBA0";
    std::vector<std::array<int, 3>> aColours;
    {
        // A missing attribute gives an empty list here, which is reported below as having no
        // colours. The loop looks only for '#', so colours may be separated by blanks, commas or
        // nothing.
        std::string aList = anAttributes["colours"];
        size_t aPos = 0;
        while ((aPos = aList.find('#', aPos)) != std::string::npos) {
            std::array<int, 3> aRgb{};
            if (!ParseHexColour(aList.substr(aPos, 7), aRgb.data())) {
                *theError = "tesserae: bad colour in '" + aList + "'";
                return "";
            }
            aColours.push_back(aRgb);
            aPos += 7;
        }
    }
    // Grout below the size keeps the side of a stone positive before wobble, and the minimum size
    // of 2 bounds the number of stones for a given area.
    if (aColours.empty() || aWidth <= 0 || aHeight <= 0 || aSize < 2 || aGrout < 0 || aGrout >= aSize) {
        *theError = "tesserae needs w, h, size > grout and at least one colour";
        return "";
    }
    // The picture depends on the order of calls to this generator. Adding, removing or moving one
    // changes the stones after it, even where jitter or wobble is 0, since the number is drawn all
    // the same.
    Stones aStones(aSeed);
    std::string anOut = "<g class=\"tesserae\">";
    // Laid down first, so that it shows through the gaps between the stones; grout-colour="none"
    // leaves the gaps transparent.
    if (aGroutColour != "none")
        anOut += "<rect x=\"" + Number(aX) + "\" y=\"" + Number(aY) + "\" width=\"" + Number(aWidth) + "\" height=\"" +
                 Number(aHeight) + "\" fill=\"" + aGroutColour + "\"/>";
    // Rounded up so that a partial stone fills the remainder: a width of 25 with size 10 gives 3
    // columns.
    int aColumns = static_cast<int>(std::ceil(aWidth / aSize));
    int aRows = static_cast<int>(std::ceil(aHeight / aSize));
    for (int r = 0; r < aRows; ++r)
        for (int c = 0; c < aColumns; ++c) {
            const std::array<int, 3>& aBase = aColours[aStones.Next() % aColours.size()];
            // One shift is shared by the three channels and changes the lightness; a quarter as
            // much is added per channel for a slight change of hue. With jitter 0.08 that is at
            // most 20.4 plus 5.1 steps, before clamping to 0..255.
            double aShade = aStones.Signed() * aJitter;
            int aRgb[3];
            for (int i = 0; i < 3; ++i) {
                double aValue = aBase[i] + 255.0 * (aShade + aStones.Signed() * aJitter * 0.25);
                aRgb[i] = std::clamp(static_cast<int>(std::lround(aValue)), 0, 255);
            }
            char aFill[8];
            std::snprintf(aFill, sizeof aFill, "#%02X%02X%02X", aRgb[0], aRgb[1], aRgb[2]);
            // Half the grout goes on either side of a stone. With size 10, grout 1 and no wobble,
            // stones start at 0.5 and 10.5 and are 9 wide, leaving a gap of 1.
            double aLeft = aX + c * aSize + aGrout / 2 + aStones.Signed() * aWobble;
            double aTop = aY + r * aSize + aGrout / 2 + aStones.Signed() * aWobble;
            double aSide = aSize - aGrout;
            // Cuts the stone at the field's right edge: in a field 25 wide the third stone starts
            // at 20.5 and keeps 4.5 of its 9. The next line does the same at the bottom.
            double aSideX = std::min(aSide + aStones.Signed() * aWobble * 0.5, aX + aWidth - aLeft);
            double aSideY = std::min(aSide + aStones.Signed() * aWobble * 0.5, aY + aHeight - aTop);
            // Drops slivers and sizes that came out negative. It comes after the stone's random
            // numbers are drawn, so a dropped stone does not disturb those that follow.
            if (aSideX <= 0.5 || aSideY <= 0.5)
                continue;
            anOut += "<rect x=\"" + Number(aLeft) + "\" y=\"" + Number(aTop) + "\" width=\"" + Number(aSideX) +
                     "\" height=\"" + Number(aSideY) + "\"";
            if (aRadius > 0)
                anOut += " rx=\"" + Number(aRadius) + "\"";
            anOut += " fill=\"" + std::string(aFill) + "\"/>";
        }
    anOut += "</g>";
    return anOut;
}

bool ExpandSvg(const std::string& theFile, std::string* theText, std::set<std::string>* theDependencies,
               std::string* theError)
{
    // A new set per call, so a shared file is included once per expanded document. theDependencies
    // belongs to the caller and keeps growing over several calls.
    std::set<std::string> anIncluded;
    return Expand(theFile, theText, theDependencies, &anIncluded, theError);
}

namespace {

// The handle is a GObject, so it is given up by dropping a reference, not by delete.
struct HandleDeleter {
    void operator()(RsvgHandle* theHandle) const { g_object_unref(theHandle); }
};

// Expands and parses one source, applies its style sheets, then maps the chosen view onto the
// draw's destination. It paints over what earlier draws left on theContext and hands the context
// back with its clip and transform restored.
bool DrawOne(cairo_t* theContext, const Output& theOutput, const Draw& theDraw, const std::string& theRoot,
             std::set<std::string>* theDependencies, std::string* theError)
{
    std::string aPath = theRoot + "/" + theDraw.mSource;
    std::string aText;
    if (!ExpandSvg(aPath, &aText, theDependencies, theError))
        return false;
    GError* anError = nullptr;
    // The stream reads from aText without copying it, so the string must stay alive and unchanged
    // while the document is loaded.
    GInputStream* aStream =
        g_memory_input_stream_new_from_data(aText.data(), static_cast<gssize>(aText.size()), nullptr);
    // The parser gets memory, not a file, so this gives it the location against which relative
    // references in the SVG are resolved.
    GFile* aBase = g_file_new_for_path(aPath.c_str());
    RsvgHandle* aRaw = rsvg_handle_new_from_stream_sync(aStream, aBase, RSVG_HANDLE_FLAGS_NONE, nullptr, &anError);
    g_object_unref(aBase);
    g_object_unref(aStream);
    if (aRaw == nullptr) {
        *theError = aPath + ": " + (anError != nullptr ? anError->message : "cannot parse");
        if (anError != nullptr)
            g_error_free(anError);
        return false;
    }
    // From here on the early returns release the handle; aRaw is only a borrowed pointer to the
    // same object.
    std::unique_ptr<RsvgHandle, HandleDeleter> aHandle(aRaw);
    rsvg_handle_set_dpi(aRaw, 96.0);
    // The sheets are joined in the listed order and set in one call, so among rules of equal
    // weight the later file wins. The newline keeps the end of one sheet apart from the start of
    // the next.
    std::string aSheets;
    for (const std::string& aSheet : theDraw.mStyleSheets) {
        std::string aSheetText;
        std::string aSheetPath = theRoot + "/" + aSheet;
        if (!Platform::ReadWholeFile(aSheetPath, &aSheetText, theError))
            return false;
        theDependencies->insert(aSheetPath);
        aSheets += aSheetText + "\n";
    }
    if (!aSheets.empty() &&
        !rsvg_handle_set_stylesheet(aRaw, reinterpret_cast<const guint8*>(aSheets.data()), aSheets.size(), &anError)) {
        *theError = aPath + ": style sheet: " + (anError != nullptr ? anError->message : "refused");
        if (anError != nullptr)
            g_error_free(anError);
        return false;
    }
    gboolean aHasWidth = FALSE, aHasHeight = FALSE, aHasViewBox = FALSE;
    RsvgLength aWidth, aHeight;
    RsvgRectangle aViewBox;
    rsvg_handle_get_intrinsic_dimensions(aRaw, &aHasWidth, &aWidth, &aHasHeight, &aHeight, &aHasViewBox, &aViewBox);
    // The viewBox is needed even when the draw has its own view, because the viewport below is
    // built from it.
    if (!aHasViewBox) {
        *theError = aPath + ": the root element needs a viewBox";
        return false;
    }
    RectF aView = theDraw.mHasView ? theDraw.mView : RectF{aViewBox.x, aViewBox.y, aViewBox.width, aViewBox.height};
    RectF aDestination = theOutput.DestinationOf(theDraw);

    // The clip is set while the units are still output pixels, so it matches the destination
    // exactly. Without the save and restore, clip and scale would pile up from draw to draw.
    cairo_save(theContext);
    cairo_rectangle(theContext, aDestination.mX, aDestination.mY, aDestination.mWidth, aDestination.mHeight);
    cairo_clip(theContext);
    // The translation must come before the scaling, or the offset would be scaled as well. A
    // 100x50 view drawn to at=10,20,200,100 is scaled by 2 with its corner at (10, 20); differing
    // proportions stretch the drawing.
    cairo_translate(theContext, aDestination.mX, aDestination.mY);
    cairo_scale(theContext, aDestination.mWidth / aView.mWidth, aDestination.mHeight / aView.mHeight);
    // The whole canvas at its own scale, shifted so that the view's corner lands on the origin.
    RsvgRectangle aViewport = {aViewBox.x - aView.mX, aViewBox.y - aView.mY, aViewBox.width, aViewBox.height};
    // With a viewBox of 0,0,200,100 and view=50,0,100,100 the viewport is -50,0,200,100: the point
    // at x 50 lands on the origin, and the clip removes what lies outside the view.
    bool anOk = true;
    if (theDraw.mLayers.empty()) {
        anOk = rsvg_handle_render_document(aRaw, theContext, &aViewport, &anError);
    } else {
        for (const std::string& aLayer : theDraw.mLayers) {
            std::string anId = "#" + aLayer;
            // Checked first so that the message can name the id and the manifest line. This return
            // leaves early and so needs its own cairo_restore.
            if (!rsvg_handle_has_sub(aRaw, anId.c_str())) {
                *theError = aPath + ": no element with id '" + aLayer + "' (manifest line " +
                            std::to_string(theDraw.mLine) + ")";
                cairo_restore(theContext);
                return false;
            }
            // Layers are painted in the manifest's order, later ones on top. The loop stops at the
            // first failure, as a GError that is already set must not be passed to another call.
            if (!rsvg_handle_render_layer(aRaw, theContext, anId.c_str(), &aViewport, &anError)) {
                anOk = false;
                break;
            }
        }
    }
    cairo_restore(theContext);
    if (!anOk) {
        *theError = aPath + ": " + (anError != nullptr ? anError->message : "cannot draw");
        if (anError != nullptr)
            g_error_free(anError);
        return false;
    }
    return true;
}

} // namespace

// Draws on a Cairo surface, then converts the pixels into thePicture, which is left untouched if a
// draw fails. Files read before a failure are still in theDependencies.
bool RenderOutput(const Output& theOutput, const std::string& theRoot, Picture* thePicture,
                  std::set<std::string>* theDependencies, std::string* theError)
{
    // A new image surface is fully transparent, so without a background the parts no draw covers
    // stay empty.
    cairo_surface_t* aSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, theOutput.mWidth, theOutput.mHeight);
    cairo_t* aContext = cairo_create(aSurface);
    if (theOutput.mOpaque) {
        cairo_set_source_rgb(aContext, ((theOutput.mBackground >> 16) & 255) / 255.0,
                             ((theOutput.mBackground >> 8) & 255) / 255.0, (theOutput.mBackground & 255) / 255.0);
        cairo_paint(aContext);
    }
    bool anOk = true;
    for (const Draw& aDraw : theOutput.mDraws)
        if (!DrawOne(aContext, theOutput, aDraw, theRoot, theDependencies, theError)) {
            anOk = false;
            break;
        }
    cairo_destroy(aContext);
    // Cairo requires pending drawing to be flushed before the surface's memory is read directly.
    cairo_surface_flush(aSurface);
    if (anOk) {
        thePicture->mWidth = theOutput.mWidth;
        thePicture->mHeight = theOutput.mHeight;
        thePicture->mPixels.assign(size_t(theOutput.mWidth) * theOutput.mHeight, 0);
        const unsigned char* aData = cairo_image_surface_get_data(aSurface);
        // The stride is in bytes and may exceed four times the width, so rows are located by it
        // and not by the picture's width.
        int aStride = cairo_image_surface_get_stride(aSurface);
        for (int y = 0; y < theOutput.mHeight; ++y) {
            // ARGB32 pixels are words in the machine's own byte order, so reading them as uint32_t
            // gives 0xAARRGGBB on either kind of machine.
            const uint32_t* aRow = reinterpret_cast<const uint32_t*>(aData + size_t(y) * aStride);
            for (int x = 0; x < theOutput.mWidth; ++x) {
                // Cairo keeps premultiplied alpha; the game's pictures keep it straight.
                uint32_t aPixel = aRow[x];
                uint32_t anAlpha = aPixel >> 24;
                // Stays 0 for a fully transparent pixel, which also avoids dividing by an alpha of
                // 0.
                uint32_t aStraight = 0;
                // The background has covered the whole surface, so premultiplied and straight
                // colours are the same here and only the alpha is forced to 255.
                if (theOutput.mOpaque) {
                    aStraight = 0xFF000000u | (aPixel & 0xFFFFFFu);
                } else if (anAlpha != 0) {
                    // Adding half the alpha rounds to nearest: red 64 at alpha 128 gives (16320 +
                    // 64) / 128 = 128. The limit of 255 keeps a channel from spilling into its
                    // neighbour.
                    uint32_t aRed = std::min(255u, (((aPixel >> 16) & 255) * 255 + anAlpha / 2) / anAlpha);
                    uint32_t aGreen = std::min(255u, (((aPixel >> 8) & 255) * 255 + anAlpha / 2) / anAlpha);
                    uint32_t aBlue = std::min(255u, ((aPixel & 255) * 255 + anAlpha / 2) / anAlpha);
                    aStraight = (anAlpha << 24) | (aRed << 16) | (aGreen << 8) | aBlue;
                }
                thePicture->mPixels[size_t(y) * theOutput.mWidth + x] = aStraight;
            }
        }
    }
    // Only now, because aData points into the surface's own memory.
    cairo_surface_destroy(aSurface);
    if (anOk && theOutput.mClearBorder) {
        int aCellWidth = theOutput.mWidth / theOutput.mColumns, aCellHeight = theOutput.mHeight / theOutput.mRows;
        for (int y = 0; y < theOutput.mHeight; ++y)
            for (int x = 0; x < theOutput.mWidth; ++x) {
                int aCellX = x % aCellWidth, aCellY = y % aCellHeight;
                // Tests the position within the cell, so inner borders are cleared as well: with
                // cells 32 wide, columns 0, 31, 32 and 63 go. This applies to opaque images too,
                // and a cell at most 2 pixels wide or high is emptied completely.
                if (aCellX == 0 || aCellY == 0 || aCellX == aCellWidth - 1 || aCellY == aCellHeight - 1)
                    thePicture->mPixels[size_t(y) * theOutput.mWidth + x] = 0;
            }
    }
    return anOk;
}

} // namespace ArtMaker
