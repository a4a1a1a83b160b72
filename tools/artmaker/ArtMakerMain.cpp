// tesselon-artmaker: makes the game's pictures from the SVG sources and the art manifest.
//
//   tesselon-artmaker render --root DIR --out DIR [--depfile FILE] MANIFEST
//       draws every image of MANIFEST (sources below --root) into --out; with --depfile also
//       writes the files each image was made from, for the build's dependency tracking
//   tesselon-artmaker sheet OUT TITLE IMAGE...
//       a contact sheet: each picture on a checkerboard with its name and size, read back
//       through the game's own image loader
//   tesselon-artmaker expand SVG
//       prints the SVG with its shared pieces and mosaic fields expanded (for Inkscape)
//
// The pictures are written as 8-bit RGBA PNG (or JPEG for a ".jpg" path) by the game's own
// writers, which put no time into the file, and carry a fixed note naming this program: the same
// sources give the same bytes.
#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/graphics/ImageLib.h"
#include "platform/Files.h"
#include "tools/artmaker/Manifest.h"
#include "tools/artmaker/SvgSource.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: tesselon-artmaker render --root DIR --out DIR [--depfile FILE] MANIFEST\n"
                         "       tesselon-artmaker sheet OUT TITLE IMAGE...\n"
                         "       tesselon-artmaker expand SVG\n");
    return 2;
}

bool EndsWith(const std::string& theText, const std::string& theEnd)
{
    return theText.size() >= theEnd.size() &&
           theText.compare(theText.size() - theEnd.size(), theEnd.size(), theEnd) == 0;
}

bool MakeFolders(const std::string& theFile)
{
    return Platform::MakeParentDirectories(theFile);
}

// Escapes a path for a Makefile-style dependency file.
std::string DepPath(const std::string& thePath)
{
    std::string anOut;
    for (char c : thePath) {
        if (c == ' ' || c == '#')
            anOut += '\\';
        anOut += c;
    }
    return anOut;
}

const char kMaker[] = "made by tesselon-artmaker from assets/art";

// The file says which program made it: a PNG text chunk after the header, or a JPEG comment after
// the start marker and its JFIF header. Both are fixed texts, so the bytes stay the same from build to build.
bool SignFile(const std::string& thePath, bool theIsJpeg)
{
    std::vector<uint8_t> aData;
    if (!Platform::ReadWholeFile(thePath, &aData) || aData.size() < 33)
        return false;
    std::string aText = kMaker;
    std::vector<uint8_t> anInsert;
    size_t anAt;
    if (theIsJpeg) {
        // COM segment: FF FE, a 16-bit length that counts itself, the text.
        size_t aLength = aText.size() + 2;
        anInsert = {0xFF, 0xFE, uint8_t(aLength >> 8), uint8_t(aLength & 0xFF)};
        anInsert.insert(anInsert.end(), aText.begin(), aText.end());
        // After the JFIF header when there is one, which readers expect right after the start.
        anAt = 2;
        if (aData[2] == 0xFF && aData[3] == 0xE0)
            anAt = 4 + (size_t(aData[4]) << 8 | aData[5]);
    } else {
        // tEXt chunk "Software": length, type, keyword NUL text, CRC over type and data.
        std::string aBody = std::string("tEXtSoftware") + '\0' + aText;
        uint32_t aLength = uint32_t(aBody.size() - 4);
        anInsert = {uint8_t(aLength >> 24), uint8_t(aLength >> 16), uint8_t(aLength >> 8), uint8_t(aLength)};
        anInsert.insert(anInsert.end(), aBody.begin(), aBody.end());
        uint32_t aCrc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(aBody.data()), uInt(aBody.size())));
        anInsert.insert(anInsert.end(), {uint8_t(aCrc >> 24), uint8_t(aCrc >> 16), uint8_t(aCrc >> 8), uint8_t(aCrc)});
        anAt = 8 + 25; // the signature, then IHDR (13 bytes of data plus 12 of frame)
    }
    aData.insert(aData.begin() + long(anAt), anInsert.begin(), anInsert.end());
    return Platform::WriteFileAtomic(thePath, aData.data(), aData.size());
}

bool WritePicture(const std::string& thePath, const ArtMaker::Picture& thePicture)
{
    ImageLib::Image anImage;
    anImage.mWidth = thePicture.mWidth;
    anImage.mHeight = thePicture.mHeight;
    anImage.mBits = const_cast<uint32_t*>(thePicture.mPixels.data());
    bool anIsJpeg = EndsWith(thePath, ".jpg");
    bool anOk = anIsJpeg ? ImageLib::WriteJPEGImage(thePath, &anImage) : ImageLib::WritePNGImage(thePath, &anImage);
    anImage.mBits = nullptr; // the vector owns the pixels
    return anOk && SignFile(thePath, anIsJpeg);
}

int Render(int argc, char** argv)
{
    std::string aRoot, anOut, aDepFile, aManifestPath;
    for (int i = 2; i < argc; ++i) {
        std::string anArg = argv[i];
        if ((anArg == "--root" || anArg == "--out" || anArg == "--depfile") && i + 1 < argc) {
            (anArg == "--root" ? aRoot : anArg == "--out" ? anOut : aDepFile) = argv[++i];
        } else if (aManifestPath.empty() && anArg.rfind("--", 0) != 0) {
            aManifestPath = anArg;
        } else {
            return Usage();
        }
    }
    if (aRoot.empty() || anOut.empty() || aManifestPath.empty())
        return Usage();
    std::vector<uint8_t> aData;
    std::string anError;
    if (!Platform::ReadWholeFile(aManifestPath, &aData, &anError)) {
        std::fprintf(stderr, "tesselon-artmaker: cannot read %s: %s\n", aManifestPath.c_str(), anError.c_str());
        return 1;
    }
    ArtMaker::Manifest aManifest;
    if (!ArtMaker::ParseManifest(std::string(aData.begin(), aData.end()), &aManifest, &anError)) {
        std::fprintf(stderr, "%s: %s\n", aManifestPath.c_str(), anError.c_str());
        return 1;
    }
    std::string aDeps;
    for (const ArtMaker::Output& anOutput : aManifest.mOutputs) {
        ArtMaker::Picture aPicture;
        std::set<std::string> aSources;
        if (!ArtMaker::RenderOutput(anOutput, aRoot, &aPicture, &aSources, &anError)) {
            std::fprintf(stderr, "tesselon-artmaker: %s: %s\n", anOutput.mPath.c_str(), anError.c_str());
            return 1;
        }
        std::string aTarget = anOut + "/" + anOutput.mPath;
        if (!MakeFolders(aTarget) || !WritePicture(aTarget, aPicture)) {
            std::fprintf(stderr, "tesselon-artmaker: cannot write %s\n", aTarget.c_str());
            return 1;
        }
        aDeps += DepPath(aTarget) + ":";
        for (const std::string& aSource : aSources)
            aDeps += " " + DepPath(aSource);
        aDeps += "\n";
    }
    if (!aDepFile.empty() && !Platform::WriteFileAtomic(aDepFile, aDeps, &anError)) {
        std::fprintf(stderr, "tesselon-artmaker: cannot write %s: %s\n", aDepFile.c_str(), anError.c_str());
        return 1;
    }
    return 0;
}

int Expand(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    std::string aText, anError;
    std::set<std::string> aSources;
    if (!ArtMaker::ExpandSvg(argv[2], &aText, &aSources, &anError)) {
        std::fprintf(stderr, "tesselon-artmaker: %s\n", anError.c_str());
        return 1;
    }
    std::fwrite(aText.data(), 1, aText.size(), stdout);
    return 0;
}

// Contact sheet -------------------------------------------------------------------------------

struct SheetEntry {
    std::string mName;
    std::unique_ptr<ImageLib::Image> mImage;
    int mX = 0, mY = 0;
};

void Checkerboard(cairo_t* theContext, int theX, int theY, int theWidth, int theHeight)
{
    const int kSquare = 8;
    cairo_save(theContext);
    cairo_rectangle(theContext, theX, theY, theWidth, theHeight);
    cairo_clip(theContext);
    for (int y = 0; y < theHeight; y += kSquare)
        for (int x = 0; x < theWidth; x += kSquare) {
            bool aLight = ((x / kSquare) + (y / kSquare)) % 2 == 0;
            cairo_set_source_rgb(theContext, aLight ? 0.80 : 0.62, aLight ? 0.80 : 0.62, aLight ? 0.82 : 0.64);
            cairo_rectangle(theContext, theX + x, theY + y, kSquare, kSquare);
            cairo_fill(theContext);
        }
    cairo_restore(theContext);
}

int Sheet(int argc, char** argv)
{
    if (argc < 5)
        return Usage();
    std::string anOut = argv[2];
    std::string aTitle = argv[3];
    std::vector<SheetEntry> anEntries;
    for (int i = 4; i < argc; ++i) {
        SheetEntry anEntry;
        anEntry.mName = argv[i];
        size_t aSlash = anEntry.mName.rfind("/images/");
        if (aSlash != std::string::npos)
            anEntry.mName = anEntry.mName.substr(aSlash + 8);
        anEntry.mImage.reset(ImageLib::GetImage(argv[i], false));
        if (!anEntry.mImage) {
            std::fprintf(stderr, "tesselon-artmaker: the game cannot read %s\n", argv[i]);
            return 1;
        }
        anEntries.push_back(std::move(anEntry));
    }
    // Shelf packing in list order: rows of pictures up to the sheet's width.
    const int kWidth = 1400, kGap = 16, kLabel = 28, kTitle = 40;
    int aX = kGap, aY = kTitle, aShelf = 0;
    // Small pictures are shown twice: as the game shows them, and four times larger beside.
    auto Zoom = [](const ImageLib::Image& theImage) {
        return std::max(theImage.mWidth, theImage.mHeight) <= 48 ? 4 : 0;
    };
    for (SheetEntry& anEntry : anEntries) {
        int aZoom = Zoom(*anEntry.mImage);
        int aWidth = std::max(anEntry.mImage->mWidth * (1 + aZoom) + (aZoom ? 8 : 0), 170);
        if (aX + aWidth > kWidth - kGap && aX > kGap) {
            aX = kGap;
            aY += aShelf + kLabel + kGap;
            aShelf = 0;
        }
        anEntry.mX = aX;
        anEntry.mY = aY;
        aX += aWidth + kGap;
        aShelf = std::max(aShelf, anEntry.mImage->mHeight * std::max(1, Zoom(*anEntry.mImage)));
    }
    int aHeight = aY + aShelf + kLabel + kGap;
    cairo_surface_t* aSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, aHeight);
    cairo_t* aContext = cairo_create(aSurface);
    cairo_set_source_rgb(aContext, 0.23, 0.15, 0.09);
    cairo_paint(aContext);
    cairo_select_font_face(aContext, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(aContext, 20);
    cairo_set_source_rgb(aContext, 0.95, 0.81, 0.55);
    cairo_move_to(aContext, kGap, 28);
    cairo_show_text(aContext, aTitle.c_str());
    cairo_select_font_face(aContext, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(aContext, 11);
    for (SheetEntry& anEntry : anEntries) {
        ImageLib::Image& anImage = *anEntry.mImage;
        Checkerboard(aContext, anEntry.mX, anEntry.mY, anImage.mWidth, anImage.mHeight);
        // The loader's straight ARGB into cairo's premultiplied form.
        std::vector<uint32_t> aPremultiplied(size_t(anImage.mWidth) * anImage.mHeight);
        for (size_t i = 0; i < aPremultiplied.size(); ++i) {
            uint32_t aPixel = anImage.mBits[i];
            uint32_t anAlpha = aPixel >> 24;
            uint32_t aRed = ((aPixel >> 16) & 255) * anAlpha / 255;
            uint32_t aGreen = ((aPixel >> 8) & 255) * anAlpha / 255;
            uint32_t aBlue = (aPixel & 255) * anAlpha / 255;
            aPremultiplied[i] = (anAlpha << 24) | (aRed << 16) | (aGreen << 8) | aBlue;
        }
        cairo_surface_t* anImageSurface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(aPremultiplied.data()), CAIRO_FORMAT_ARGB32, anImage.mWidth,
            anImage.mHeight, anImage.mWidth * 4);
        cairo_set_source_surface(aContext, anImageSurface, anEntry.mX, anEntry.mY);
        cairo_paint(aContext);
        int aZoom = Zoom(anImage);
        int aLabelY = anEntry.mY + anImage.mHeight + 16;
        if (aZoom != 0) {
            int aZoomX = anEntry.mX + anImage.mWidth + 8;
            Checkerboard(aContext, aZoomX, anEntry.mY, anImage.mWidth * aZoom, anImage.mHeight * aZoom);
            cairo_save(aContext);
            cairo_translate(aContext, aZoomX, anEntry.mY);
            cairo_scale(aContext, aZoom, aZoom);
            cairo_set_source_surface(aContext, anImageSurface, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(aContext), CAIRO_FILTER_NEAREST);
            cairo_paint(aContext);
            cairo_restore(aContext);
            aLabelY = anEntry.mY + anImage.mHeight * aZoom + 16;
        }
        cairo_surface_destroy(anImageSurface);
        std::string aLabel =
            anEntry.mName + "  " + std::to_string(anImage.mWidth) + "x" + std::to_string(anImage.mHeight);
        cairo_set_source_rgb(aContext, 0.96, 0.94, 0.89);
        cairo_move_to(aContext, anEntry.mX, aLabelY);
        cairo_show_text(aContext, aLabel.c_str());
    }
    cairo_destroy(aContext);
    cairo_surface_flush(aSurface);
    bool anOk = MakeFolders(anOut) && cairo_surface_write_to_png(aSurface, anOut.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(aSurface);
    if (!anOk) {
        std::fprintf(stderr, "tesselon-artmaker: cannot write %s\n", anOut.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string aCommand = argv[1];
    if (aCommand == "render")
        return Render(argc, argv);
    if (aCommand == "sheet")
        return Sheet(argc, argv);
    if (aCommand == "expand")
        return Expand(argc, argv);
    return Usage();
}
