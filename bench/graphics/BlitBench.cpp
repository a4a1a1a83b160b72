// The blit benchmark: our memory-image blits and fills on 640x480-class images against pixman,
// SDL2's software surface blitter and memcpy of the same bytes, with a table of Mpixel/s and ratios.
//
// Each operation is done the way each library does it best (pixman on premultiplied pixels, SDL on
// straight ones), so the numbers compare the work, not identical arithmetic. Pixel counts: the
// source area for blits and rotation, the destination area for stretches and fills. The cells of a
// row are timed interleaved, round after round (see RateTable.h: --rounds=N, --batch-ms=M, --ops=TEXT, --columns=TEXT).
// The row "our pictures" draws a fixed set of the game's own pictures, read from the game data
// folder, onto the opaque destination one after another (pixels: their areas), then each alone.
// The row "small pictures" draws every picture of the game under 2,000 pixels (tiles, cursors,
// icons, the tile master's shadow) side by side over the destination, as a board's tiles are
// drawn: there a blit's fixed cost weighs as much as its pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include "bench/support/RateTable.h"
#include "framework/app/QuibApp.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageLib.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/TestImages.h"

namespace {

// Builds the same test pictures in the pixel form each library wants, then registers every
// operation with a RateTable as a named closure plus the pixel count its rate is based on.
// MakePixels feeds Ours, PixmanImage and SdlSurface, and pixman's translucent pictures pass
// through Premultiplied first. The closures hold references to objects local to main, so those
// must live until Run has finished; the printing functions then look the results up by the same
// operation and implementation names. Pictures from the data folder are loaded before anything is
// timed, and one that fails to load ends the program.
constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kHalfW = 320;
constexpr int kHalfH = 240;
// In radians: it goes straight to std::cos and std::sin for pixman, and to DrawImageRotatedF for
// ours.
constexpr double kAngle = 0.3;

// Chooses only the alpha channel in MakePixels; the colour channels are the same for both kinds.
enum class Src { Opaque, Translucent };

// Straight-alpha ARGB test pictures: an opaque gradient, and the same with every alpha in 1..254.
std::vector<uint32_t> MakePixels(int theWidth, int theHeight, Src theKind)
{
    // The sizes are widened to size_t before multiplying, so the product is not formed in int.
    std::vector<uint32_t> aPixels(size_t(theWidth) * size_t(theHeight));
    for (int y = 0; y < theHeight; ++y) {
        for (int x = 0; x < theWidth; ++x) {
            // Scaling by 255 / size keeps red and green below 255: at width 640, x = 320 gives 127
            // and x = 639 gives 254. Blue follows the diagonal and wraps every 256 pixels.
            const uint32_t r = uint32_t(x * 255 / theWidth), g = uint32_t(y * 255 / theHeight),
                           b = uint32_t((x + y) & 0xFF);
            // The remainder is 0..253, so adding 1 gives 1..254 and no pixel is wholly clear or
            // wholly opaque. At x = 10, y = 5 it is 85, an alpha of 86. No blitter can therefore
            // skip or plainly copy pixels of the translucent picture on account of their alpha.
            const uint32_t a = theKind == Src::Opaque ? 255u : 1u + uint32_t((x * 7 + y * 3) % 254);
            aPixels[size_t(y) * size_t(theWidth) + size_t(x)] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return aPixels;
}

// Converts straight alpha to the premultiplied form pixman's operators expect. Each colour becomes
// colour * alpha / 255, rounded down, so it never exceeds its alpha: 200 at alpha 128 becomes 100.
// A pixel with alpha 255 comes out unchanged, and one with alpha 0 becomes 0.
std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& thePixels)
{
    std::vector<uint32_t> aResult(thePixels.size());
    for (size_t i = 0; i < thePixels.size(); ++i) {
        const uint32_t p = thePixels[i], a = p >> 24;
        aResult[i] = (a << 24) | ((((p >> 16) & 0xFF) * a / 255) << 16) | ((((p >> 8) & 0xFF) * a / 255) << 8) |
                     ((p & 0xFF) * a / 255);
    }
    return aResult;
}

// ---- ours ----

struct Ours {
    // mDest is the target of all our drawing in main, through one Graphics; the other three are
    // only sources.
    std::unique_ptr<Quib::MemoryImage> mDest, mOpaque, mTranslucent, mHalf;
    Ours()
    {
        mDest = Make(MakePixels(kW, kH, Src::Opaque), kW, kH);
        mOpaque = Make(MakePixels(kW, kH, Src::Opaque), kW, kH);
        mTranslucent = Make(MakePixels(kW, kH, Src::Translucent), kW, kH);
        mHalf = Make(MakePixels(kHalfW, kHalfH, Src::Translucent), kHalfW, kHalfH);
        // Caches a blit builds once per picture are built here, not in the timed loop.
        mOpaque->GetAlphaRunLengths();
        mTranslucent->GetAlphaRunLengths();
    }
    // Also used by main for the game's pictures. The images are given Quib::gQuibApp, so the
    // application object is created before the first call.
    static std::unique_ptr<Quib::MemoryImage> Make(const std::vector<uint32_t>& thePixels, int theWidth, int theHeight)
    {
        return TestImages::ImageOf<Quib::MemoryImage>(Quib::gQuibApp, thePixels, theWidth, theHeight);
    }
};

// The game's own pictures, as the game draws them onto its opaque screen: a wholly opaque
// backdrop, and pictures whose opaque, clear and translucent runs come as the art made them.
const char* const kOurPictures[] = {"playfield.png",    "dialog.png",
                                    "flora-body.png",   "pausecanvas.png",
                                    "bubbleleft.png",   "gameselectorbutton_play.png",
                                    "speechbubble.png", "selectpuzzleboard.png",
                                    "storyframe.png",   "tilemaster.png",
                                    "menu.png",         "tileblue01.png"};

// Keeps two sizes apart: the clipped area that is drawn and counted, and the file's own width,
// which is the row length of mPixels. Reading mPixels with mWidth as the row length would shear
// any picture wider than 640. The file's height is not stored; it is mPixels.size() / mFileWidth.
struct Picture {
    std::string mName;
    int mWidth = 0, mHeight = 0; // as drawn: clipped to the 640x480 destination
    bool mOpaque = false;
    std::vector<uint32_t> mPixels; // straight alpha, the file's whole width
    int mFileWidth = 0;
};

// Loads a picture of the game data folder; a picture that does not load ends the program, as a
// benchmark that measured fewer pictures than it names would mislead.
Picture LoadPicture(const std::string& theName)
{
    const std::string aPath = std::string(TESSELON_GAMEDATA_DIR) + "/images/" + theName;
    std::unique_ptr<ImageLib::Image> aFile(ImageLib::GetImage(aPath, true));
    if (aFile == nullptr) {
        std::fprintf(stderr, "bench_blit: cannot load %s (the game's data is made by the test build)\n", aPath.c_str());
        std::exit(1);
    }
    Picture aPicture;
    aPicture.mName = theName;
    aPicture.mFileWidth = aFile->mWidth;
    // Only the counted size is clipped here; the pixels are copied whole below. An 800x600 file
    // would be counted as 640x480, the part that can land on the destination when drawn at 0, 0.
    aPicture.mWidth = std::min(aFile->mWidth, kW);
    aPicture.mHeight = std::min(aFile->mHeight, kH);
    // A copy, because aFile and its bits are released on return.
    aPicture.mPixels.assign(aFile->mBits, aFile->mBits + size_t(aFile->mWidth) * size_t(aFile->mHeight));
    // Tests the whole file, including any part beyond the clipped area. The pixman rows use the
    // flag to choose between a plain copy and compositing.
    aPicture.mOpaque =
        std::all_of(aPicture.mPixels.begin(), aPicture.mPixels.end(), [](uint32_t p) { return (p >> 24) == 255; });
    return aPicture;
}

std::vector<Picture> LoadOurPictures()
{
    std::vector<Picture> aPictures;
    // Keeps the order of kOurPictures; main builds its image lists in the same order and pairs
    // them with this one by index.
    for (const char* aName : kOurPictures)
        aPictures.push_back(LoadPicture(aName));
    return aPictures;
}

// Every picture of the game data folder under kSmallPixels pixels, by name; none found ends the
// program.
constexpr int64_t kSmallPixels = 2000;

std::vector<Picture> LoadSmallPictures()
{
    const std::filesystem::path aFolder = std::filesystem::path(TESSELON_GAMEDATA_DIR) / "images";
    std::vector<std::string> aNames;
    // With an error code, a folder that cannot be opened gives an empty iteration instead of an
    // exception, and the program then ends through the empty-list message below.
    std::error_code anError;
    for (const auto& anEntry : std::filesystem::directory_iterator(aFolder, anError)) {
        // The comparison is case-sensitive, so a file ending in ".PNG" is passed over.
        const std::string anExtension = anEntry.path().extension().string();
        if (anEntry.is_regular_file() && (anExtension == ".png" || anExtension == ".jpg"))
            aNames.push_back(anEntry.path().filename().string());
    }
    // Directory order is unspecified; sorting gives the same drawing order and the same layout
    // from run to run.
    std::sort(aNames.begin(), aNames.end());
    std::vector<Picture> aPictures;
    for (const std::string& aName : aNames) {
        // Every listed file is fully loaded just to learn its size, so a large picture that cannot
        // be read also ends the program.
        Picture aPicture = LoadPicture(aName);
        if (int64_t(aPicture.mWidth) * aPicture.mHeight < kSmallPixels)
            aPictures.push_back(std::move(aPicture));
    }
    if (aPictures.empty()) {
        std::fprintf(stderr, "bench_blit: no picture under %lld pixels in %s\n", static_cast<long long>(kSmallPixels),
                     aFolder.string().c_str());
        std::exit(1);
    }
    return aPictures;
}

// Where the small pictures go: side by side in rows over the destination, a pixel apart, from the
// top left (and again from there should they fill it).
std::vector<std::pair<int, int>> LayOut(const std::vector<Picture>& thePictures)
{
    std::vector<std::pair<int, int>> aPlaces;
    // aRowHeight is the tallest picture placed so far in the current row and decides how far down
    // the next row starts.
    int x = 1, y = 1, aRowHeight = 0;
    for (const Picture& aPicture : thePictures) {
        // Starts a new row when the picture would cross the right edge. With pictures 40x40 the
        // places are x = 1, 42, 83 and so on up to 575; the sixteenth would reach 656, so it goes
        // to x = 1, y = 42.
        if (x + aPicture.mWidth > kW) {
            x = 1;
            y += aRowHeight + 1;
            aRowHeight = 0;
        }
        // Only y returns to the top; x and the row height carry on. Later pictures may then cover
        // earlier ones, which is harmless here as only the drawing time matters.
        if (y + aPicture.mHeight > kH)
            y = 1;
        aPlaces.emplace_back(x, y);
        x += aPicture.mWidth + 1;
        aRowHeight = std::max(aRowHeight, aPicture.mHeight);
    }
    return aPlaces;
}

// ---- pixman ----

struct PixmanImage {
    // pixman uses this memory directly and does not copy or free it, so the vector has to live as
    // long as mImage. The destructor body releases the image before the members are destroyed,
    // which keeps that order.
    std::vector<uint32_t> mPixels;
    pixman_image_t* mImage = nullptr;
    PixmanImage(std::vector<uint32_t> thePixels, int theWidth, int theHeight) : mPixels(std::move(thePixels))
    {
        // Reads mPixels, not the parameter, which has been moved from by now. The last argument is
        // the row length in bytes, hence width * 4.
        mImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, theWidth, theHeight, mPixels.data(), theWidth * 4);
    }
    ~PixmanImage() { pixman_image_unref(mImage); }
    // A copy would release the same pixman image twice. With no move either, lists of these hold
    // them through unique_ptr.
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};

// ---- SDL ----

struct SdlSurface {
    // Owned: freed in the destructor, which is why copying is disabled.
    SDL_Surface* mSurface;
    SdlSurface(const std::vector<uint32_t>& thePixels, int theWidth, int theHeight)
    {
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, theWidth, theHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        // Copied row by row, since SDL may pad its rows: pitch is the surface's row length in
        // bytes and can exceed width * 4.
        for (int y = 0; y < theHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(mSurface->pixels) + size_t(y) * size_t(mSurface->pitch),
                        thePixels.data() + size_t(y) * size_t(theWidth), size_t(theWidth) * 4);
    }
    ~SdlSurface() { SDL_FreeSurface(mSurface); }
    SdlSurface(const SdlSurface&) = delete;
    SdlSurface& operator=(const SdlSurface&) = delete;
};

// The operations measured, in table order.
const char* const kOps[] = {"opaque copy", "alpha blend",         "additive blend",       "tinted blend",
                            "rotated",     "stretched (nearest)", "stretched (filtered)", "solid fill",
                            "alpha fill",  "our pictures",        "small pictures"};

// The table of Mpixel/s by operation and implementation.
void PrintTable(const BenchSupport::RateTable& theRates)
{
    // The strings returned by Conditions, Rate and Ratio are temporaries; they last until the end
    // of the printf call that uses their c_str, so they must not be kept as pointers beyond it.
    std::printf("\n%s\n", theRates.Conditions().c_str());
    std::printf("%-22s %9s %9s %9s %9s   %12s %12s %12s\n", "Mpixel/s (median)", "ours", "pixman", "SDL2", "memcpy",
                "ours/pix", "ours/SDL", "ours/memcpy");
    for (const char* anOp : kOps) {
        // Looks a cell up by the exact names given to Register. A name changed in kOps but not
        // there, or the reverse, separates the row from its measurements.
        auto aCell = [&](const char* theImpl) { return theRates.Rate(anOp, theImpl, 1); };
        auto aRatio = [&](const char* theImpl) { return theRates.Ratio(anOp, "ours", theImpl); };
        std::printf("%-22s %9s %9s %9s %9s   %12s %12s %12s\n", anOp, aCell("ours").c_str(), aCell("pixman").c_str(),
                    aCell("SDL2").c_str(), aCell("memcpy").c_str(), aRatio("pixman").c_str(), aRatio("SDL2").c_str(),
                    aRatio("memcpy").c_str());
    }
    std::printf("(ratios: median of the rounds, lowest round in brackets; above 1 ours is faster; memcpy copies\n"
                " the bytes the operation reads)\n");
}

// Our pictures one by one: nanoseconds a pixel drawn, and the ratio to pixman.
void PrintPictures(const BenchSupport::RateTable& theRates, const std::vector<Picture>& thePictures,
                   size_t theSmallCount)
{
    // Turns a rate in Mpixel/s into nanoseconds a pixel: 1000 / rate, so 500 Mpixel/s is 2.000 ns.
    // The rate arrives as text, so "n/a" is passed through before atof could turn it into 0 and a
    // division by zero.
    auto aNs = [&](const std::string& theOp, const char* theImpl) {
        const std::string aRate = theRates.Rate(theOp, theImpl, 3);
        if (aRate == "n/a")
            return aRate;
        char aText[32];
        std::snprintf(aText, sizeof aText, "%.3f", 1000.0 / std::atof(aRate.c_str()));
        return std::string(aText);
    };
    std::printf("\n%-30s %9s %9s %12s\n", "our pictures, ns a pixel", "ours", "pixman", "ours/pix");
    const std::string aSmallLabel = "the " + std::to_string(theSmallCount) + " small ones";
    const std::pair<const char*, std::string> aTogether[] = {{"our pictures", "all, one after another"},
                                                             {"small pictures", aSmallLabel}};
    for (const auto& [anOp, aLabel] : aTogether)
        std::printf("%-30s %9s %9s %12s\n", aLabel.c_str(), aNs(anOp, "ours").c_str(), aNs(anOp, "pixman").c_str(),
                    theRates.Ratio(anOp, "ours", "pixman").c_str());
    for (const Picture& aPicture : thePictures) {
        // Must be spelled exactly as main registers the single pictures, prefix and colon
        // included.
        const std::string anOp = "our pictures: " + aPicture.mName;
        std::printf("%-30s %9s %9s %12s\n", aPicture.mName.c_str(), aNs(anOp, "ours").c_str(),
                    aNs(anOp, "pixman").c_str(), theRates.Ratio(anOp, "ours", "pixman").c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first so that the option check comes before any picture is loaded. Whatever is
    // still in argv after the constructor counts as an unknown option.
    BenchSupport::RateTable aTable(argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "%s: unknown option %s (options: --rounds=N --batch-ms=M --ops=TEXT --columns=TEXT)\n",
                     argv[0], argv[1]);
        return 1;
    }
    // Shorthand for adding a cell. The pixel count is what the rate is computed from, so each
    // implementation of one operation must be given the same count for the ratios to mean
    // anything.
    auto Register = [&](const std::string& theOp, const std::string& theImpl, int64_t thePixels,
                        std::function<void()> theBody) { aTable.Add(theOp, theImpl, thePixels, std::move(theBody)); };
    // Has to come before ours, whose images are made with Quib::gQuibApp; being declared earlier,
    // it is also destroyed after them.
    Quib::QuibApp anApp;
    Ours ours;
    Quib::Graphics g(ours.mDest.get());
    // The same tint is written out again for pixman's mask and SDL's colour and alpha modulation
    // below; change all three together.
    const Quib::Color aTint(255, 200, 150, 200);

    const int64_t kFull = int64_t(kW) * kH;
    const int64_t kHalf = int64_t(kHalfW) * kHalfH;
    const std::vector<Picture> aPictures = LoadOurPictures();
    int64_t aPicturePixels = 0;
    std::vector<std::unique_ptr<Quib::MemoryImage>> anOurPictures;
    for (const Picture& aPicture : aPictures) {
        aPicturePixels += int64_t(aPicture.mWidth) * aPicture.mHeight;
        // Built at the file's full size, with the height recovered from the pixel count because
        // mHeight may be clipped. Drawing at 0, 0 leaves the part beyond the destination to
        // clipping, which matches the clipped area counted above.
        anOurPictures.push_back(Ours::Make(aPicture.mPixels, aPicture.mFileWidth,
                                           int(aPicture.mPixels.size() / size_t(aPicture.mFileWidth))));
        anOurPictures.back()->GetAlphaRunLengths();
    }

    // Ours, through the drawing context as the game draws.
    Register("opaque copy", "ours", kFull, [&] { g.DrawImage(ours.mOpaque.get(), 0, 0); });
    Register("alpha blend", "ours", kFull, [&] { g.DrawImage(ours.mTranslucent.get(), 0, 0); });
    // The draw mode is set on a copy of g, so the other rows, which share g and run interleaved
    // with this one, keep their own state. The tinted, fast-stretch and fill rows do the same.
    // Making the copy is part of the timed work.
    Register("additive blend", "ours", kFull, [&] {
        Quib::Graphics a(g);
        a.SetDrawMode(Quib::DRAW_ADDITIVE);
        a.DrawImage(ours.mTranslucent.get(), 0, 0);
    });
    Register("tinted blend", "ours", kFull, [&] {
        Quib::Graphics t(g);
        t.SetColorizeImages(true);
        t.SetColor(aTint);
        t.DrawImage(ours.mTranslucent.get(), 0, 0);
    });
    // The picture is placed with its top left at 160, 120 before turning, so it turns about the
    // destination's centre as pixman's does. The count is the 76,800 source pixels.
    Register("rotated", "ours", kHalf,
             [&] { g.DrawImageRotatedF(ours.mHalf.get(), float(kW - kHalfW) / 2, float(kH - kHalfH) / 2, kAngle); });
    // Doubles 320x240 to 640x480. The count is the destination's 307,200 pixels, four times the
    // source.
    Register("stretched (nearest)", "ours", kFull, [&] {
        Quib::Graphics s(g);
        s.SetFastStretch(true);
        s.DrawImageStretched(ours.mHalf.get(), Quib::Rect(0, 0, kW, kH), Quib::Rect(0, 0, kHalfW, kHalfH));
    });
    Register("stretched (filtered)", "ours", kFull, [&] {
        g.DrawImageStretched(ours.mHalf.get(), Quib::Rect(0, 0, kW, kH), Quib::Rect(0, 0, kHalfW, kHalfH));
    });
    Register("solid fill", "ours", kFull, [&] {
        Quib::Graphics f(g);
        f.SetColor(Quib::Color(30, 60, 90, 255));
        f.FillRect(0, 0, kW, kH);
    });
    Register("alpha fill", "ours", kFull, [&] {
        Quib::Graphics f(g);
        f.SetColor(Quib::Color(30, 60, 90, 128));
        f.FillRect(0, 0, kW, kH);
    });
    Register("our pictures", "ours", aPicturePixels, [&] {
        for (const auto& aPicture : anOurPictures)
            g.DrawImage(aPicture.get(), 0, 0);
    });
    // i is captured by value: the closure runs long after this loop has ended, when a reference to
    // i would dangle.
    for (size_t i = 0; i < aPictures.size(); ++i)
        Register("our pictures: " + aPictures[i].mName, "ours", int64_t(aPictures[i].mWidth) * aPictures[i].mHeight,
                 [&, i] { g.DrawImage(anOurPictures[i].get(), 0, 0); });
    const std::vector<Picture> aSmall = LoadSmallPictures();
    // Shared by our row and pixman's, so both draw the same pictures at the same places.
    const std::vector<std::pair<int, int>> aSmallPlaces = LayOut(aSmall);
    int64_t aSmallPixels = 0;
    std::vector<std::unique_ptr<Quib::MemoryImage>> anOurSmall;
    for (const Picture& aPicture : aSmall) {
        aSmallPixels += int64_t(aPicture.mWidth) * aPicture.mHeight;
        anOurSmall.push_back(Ours::Make(aPicture.mPixels, aPicture.mFileWidth, aPicture.mHeight));
        anOurSmall.back()->GetAlphaRunLengths();
    }
    // anOurSmall, aSmall and aSmallPlaces run in parallel by index; none may be reordered or
    // filtered alone.
    Register("small pictures", "ours", aSmallPixels, [&] {
        for (size_t i = 0; i < anOurSmall.size(); ++i)
            g.DrawImage(anOurSmall[i].get(), aSmallPlaces[i].first, aSmallPlaces[i].second);
    });

    // pixman, on premultiplied copies of the same pictures.
    PixmanImage pDest(MakePixels(kW, kH, Src::Opaque), kW, kH);
    // Needs no Premultiplied call: at alpha 255 the conversion changes nothing.
    PixmanImage pOpaque(MakePixels(kW, kH, Src::Opaque), kW, kH);
    PixmanImage pTranslucent(Premultiplied(MakePixels(kW, kH, Src::Translucent)), kW, kH);
    // Three images of the same picture, because pixman keeps the transform and the filter as state
    // of the image, and each row needs its own pair.
    PixmanImage pHalf(Premultiplied(MakePixels(kHalfW, kHalfH, Src::Translucent)), kHalfW, kHalfH);
    PixmanImage pHalfLinear(Premultiplied(MakePixels(kHalfW, kHalfH, Src::Translucent)), kHalfW, kHalfH);
    PixmanImage pHalfRotated(Premultiplied(MakePixels(kHalfW, kHalfH, Src::Translucent)), kHalfW, kHalfH);
    // The tint premultiplied by its alpha of 200, then widened from 8 to 16 bits by 257, which
    // takes 255 to exactly 65535. Red is 255 * 200 / 255 = 200, green 200 * 200 / 255 = 156, blue
    // 150 * 200 / 255 = 117, each times 257.
    const pixman_color_t aMaskColor = {uint16_t(255 * 200 / 255 * 257), uint16_t(200 * 200 / 255 * 257),
                                       uint16_t(150 * 200 / 255 * 257), uint16_t(200 * 257)};
    pixman_image_t* aMask = pixman_image_create_solid_fill(&aMaskColor);
    // Makes each mask channel scale the matching source channel. Without it only the mask's alpha
    // would count and the picture would fade without being tinted.
    pixman_image_set_component_alpha(aMask, 1);
    {
        pixman_transform_t t;
        // pixman transforms map destination to source, so enlarging twofold takes a scale of 0.5:
        // destination x = 100 reads source x = 50.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kHalfW) / kW),
                                    pixman_double_to_fixed(double(kHalfH) / kH));
        pixman_image_set_transform(pHalf.mImage, &t);
        pixman_image_set_filter(pHalf.mImage, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_transform(pHalfLinear.mImage, &t);
        pixman_image_set_filter(pHalfLinear.mImage, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // Destination to source: about the picture's centre placed at the destination's centre.
        pixman_transform_t r;
        // Each later call is applied after the earlier ones: move the destination's centre to the
        // origin, rotate, then move the origin to the picture's centre. Destination 320, 240 thus
        // becomes 0, 0 and then 160, 120 in the source. Another order would turn the picture about
        // a different point.
        pixman_transform_init_translate(&r, pixman_int_to_fixed(-kW / 2), pixman_int_to_fixed(-kH / 2));
        pixman_transform_rotate(&r, nullptr, pixman_double_to_fixed(std::cos(kAngle)),
                                pixman_double_to_fixed(std::sin(kAngle)));
        pixman_transform_translate(&r, nullptr, pixman_int_to_fixed(kHalfW / 2), pixman_int_to_fixed(kHalfH / 2));
        pixman_image_set_transform(pHalfRotated.mImage, &r);
        pixman_image_set_filter(pHalfRotated.mImage, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    // The rotated picture's bounding box in the destination.
    const int aRotW = int(std::ceil(kHalfW * std::cos(kAngle) + kHalfH * std::sin(kAngle)));
    const int aRotH = int(std::ceil(kHalfW * std::sin(kAngle) + kHalfH * std::cos(kAngle)));
    // The coordinate pairs are source, mask and destination, followed by the size. PIXMAN_OP_SRC
    // replaces the destination without blending.
    Register("opaque copy", "pixman", kFull, [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, pOpaque.mImage, nullptr, pDest.mImage, 0, 0, 0, 0, 0, 0, kW, kH);
    });
    Register("alpha blend", "pixman", kFull, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, pTranslucent.mImage, nullptr, pDest.mImage, 0, 0, 0, 0, 0, 0, kW, kH);
    });
    Register("additive blend", "pixman", kFull, [&] {
        pixman_image_composite32(PIXMAN_OP_ADD, pTranslucent.mImage, nullptr, pDest.mImage, 0, 0, 0, 0, 0, 0, kW, kH);
    });
    Register("tinted blend", "pixman", kFull, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, pTranslucent.mImage, aMask, pDest.mImage, 0, 0, 0, 0, 0, 0, kW, kH);
    });
    // The source offset equals the destination offset, so the transform receives true destination
    // coordinates; with 0, 0 the picture would be shifted. Box corners outside the picture read as
    // transparent and leave the destination as it was.
    Register("rotated", "pixman", kHalf, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, pHalfRotated.mImage, nullptr, pDest.mImage, (kW - aRotW) / 2,
                                 (kH - aRotH) / 2, 0, 0, (kW - aRotW) / 2, (kH - aRotH) / 2, aRotW, aRotH);
    });
    Register("stretched (nearest)", "pixman", kFull, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, pHalf.mImage, nullptr, pDest.mImage, 0, 0, 0, 0, 0, 0, kW, kH);
    });
    Register("stretched (filtered)", "pixman", kFull, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, pHalfLinear.mImage, nullptr, pDest.mImage, 0, 0, 0, 0, 0, 0, kW, kH);
    });
    Register("solid fill", "pixman", kFull, [&] {
        const pixman_color_t c = {30 * 257, 60 * 257, 90 * 257, 0xFFFF};
        const pixman_rectangle16_t aRect = {0, 0, kW, kH};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, pDest.mImage, &c, 1, &aRect);
    });
    Register("alpha fill", "pixman", kFull, [&] {
        // 30, 60 and 90 at alpha 128, each as colour * 128 / 255 rounded down: 15, 30 and 45.
        const pixman_color_t c = {15 * 257, 30 * 257, 45 * 257, 128 * 257}; // premultiplied
        const pixman_rectangle16_t aRect = {0, 0, kW, kH};
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, pDest.mImage, &c, 1, &aRect);
    });

    // Our pictures premultiplied; a wholly opaque one copied (pixman's fastest for it), the others
    // composited over.
    std::vector<std::unique_ptr<PixmanImage>> aPixmanPictures;
    for (const Picture& aPicture : aPictures)
        aPixmanPictures.push_back(
            std::make_unique<PixmanImage>(Premultiplied(aPicture.mPixels), aPicture.mFileWidth,
                                          int(aPicture.mPixels.size() / size_t(aPicture.mFileWidth))));
    // Draws picture i clipped to the destination, for both the combined row and the single rows,
    // so they time the same work. aPictures and aPixmanPictures must stay in the same order.
    auto aPixmanPicture = [&](size_t i) {
        pixman_image_composite32(aPictures[i].mOpaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, aPixmanPictures[i]->mImage,
                                 nullptr, pDest.mImage, 0, 0, 0, 0, 0, 0, aPictures[i].mWidth, aPictures[i].mHeight);
    };
    Register("our pictures", "pixman", aPicturePixels, [&] {
        for (size_t i = 0; i < aPictures.size(); ++i)
            aPixmanPicture(i);
    });
    for (size_t i = 0; i < aPictures.size(); ++i)
        Register("our pictures: " + aPictures[i].mName, "pixman", int64_t(aPictures[i].mWidth) * aPictures[i].mHeight,
                 [&, i] { aPixmanPicture(i); });
    std::vector<std::unique_ptr<PixmanImage>> aPixmanSmall;
    for (const Picture& aPicture : aSmall)
        aPixmanSmall.push_back(
            std::make_unique<PixmanImage>(Premultiplied(aPicture.mPixels), aPicture.mFileWidth, aPicture.mHeight));
    Register("small pictures", "pixman", aSmallPixels, [&] {
        for (size_t i = 0; i < aSmall.size(); ++i)
            pixman_image_composite32(aSmall[i].mOpaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, aPixmanSmall[i]->mImage,
                                     nullptr, pDest.mImage, 0, 0, 0, 0, aSmallPlaces[i].first, aSmallPlaces[i].second,
                                     aSmall[i].mWidth, aSmall[i].mHeight);
    });

    // SDL2's software blitter, straight alpha, no window.
    SdlSurface sDest(MakePixels(kW, kH, Src::Opaque), kW, kH);
    SdlSurface sOpaque(MakePixels(kW, kH, Src::Opaque), kW, kH);
    // Separate surfaces for the same pixels, since blend mode and modulation belong to the source
    // surface in SDL.
    SdlSurface sTranslucent(MakePixels(kW, kH, Src::Translucent), kW, kH);
    SdlSurface sAdditive(MakePixels(kW, kH, Src::Translucent), kW, kH);
    SdlSurface sTinted(MakePixels(kW, kH, Src::Translucent), kW, kH);
    SdlSurface sHalf(MakePixels(kHalfW, kHalfH, Src::Translucent), kHalfW, kHalfH);
    // Surfaces with an alpha channel blend by default in SDL2; without this the copy row would
    // time a blend.
    SDL_SetSurfaceBlendMode(sOpaque.mSurface, SDL_BLENDMODE_NONE);
    SDL_SetSurfaceBlendMode(sTranslucent.mSurface, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceBlendMode(sAdditive.mSurface, SDL_BLENDMODE_ADD);
    SDL_SetSurfaceBlendMode(sTinted.mSurface, SDL_BLENDMODE_BLEND);
    // The tint is split in two: colour modulation takes its red, green and blue, and alpha
    // modulation its alpha of 200.
    SDL_SetSurfaceColorMod(sTinted.mSurface, 255, 200, 150);
    SDL_SetSurfaceAlphaMod(sTinted.mSurface, 200);
    SDL_SetSurfaceBlendMode(sHalf.mSurface, SDL_BLENDMODE_BLEND);
    Register("opaque copy", "SDL2", kFull,
             [&] { SDL_BlitSurface(sOpaque.mSurface, nullptr, sDest.mSurface, nullptr); });
    Register("alpha blend", "SDL2", kFull,
             [&] { SDL_BlitSurface(sTranslucent.mSurface, nullptr, sDest.mSurface, nullptr); });
    Register("additive blend", "SDL2", kFull,
             [&] { SDL_BlitSurface(sAdditive.mSurface, nullptr, sDest.mSurface, nullptr); });
    Register("tinted blend", "SDL2", kFull,
             [&] { SDL_BlitSurface(sTinted.mSurface, nullptr, sDest.mSurface, nullptr); });
    // The rectangle is made afresh on each call because SDL_BlitScaled writes the clipped result
    // back into it.
    Register("stretched (nearest)", "SDL2", kFull, [&] {
        SDL_Rect aRect = {0, 0, kW, kH};
        SDL_BlitScaled(sHalf.mSurface, nullptr, sDest.mSurface, &aRect);
    });
    // SDL_FillRect stores the mapped value without blending, so it serves only the solid fill; the
    // alpha fill has no SDL2 cell.
    Register("solid fill", "SDL2", kFull,
             [&] { SDL_FillRect(sDest.mSurface, nullptr, SDL_MapRGBA(sDest.mSurface->format, 30, 60, 90, 255)); });

    // The bandwidth limit: memcpy of the bytes each operation reads (a whole 640x480 picture, or
    // the 320x240 source of rotation).
    std::vector<uint32_t> aFrom(size_t(kFull), 0x12345678u);
    std::vector<uint32_t> aTo(size_t(kFull), 0u);
    for (const char* anOp : kOps) {
        // The picture rows get no memcpy cell: their areas depend on the files and are neither of
        // the two fixed sizes used here.
        if (std::strcmp(anOp, "our pictures") == 0 || std::strcmp(anOp, "small pictures") == 0)
            continue;
        // Within this loop the name hides the outer list aSmall; here it is a flag for the
        // half-size source.
        const bool aSmall = std::strcmp(anOp, "rotated") == 0;
        const int64_t aPixels = aSmall ? kHalf : kFull;
        // aPixels is captured by value because it ends with each pass of the loop, while aFrom and
        // aTo outlive Run.
        Register(anOp, "memcpy", aPixels, [&, aPixels] {
            std::memcpy(aTo.data(), aFrom.data(), size_t(aPixels) * 4);
            // Makes the compiler treat the copied bytes as used; nothing reads aTo, so the copy
            // could otherwise be dropped.
            benchmark::ClobberMemory();
        });
    }

    // The closures are run here, so everything they refer to must still exist, and every Register
    // call must come before this.
    aTable.Run();
    PrintTable(aTable);
    PrintPictures(aTable, aPictures, aSmall.size());
    // The mask is a bare pixman image without a PixmanImage around it, so it is released by hand,
    // and only after Run, as the tinted row uses it.
    pixman_image_unref(aMask);
    return 0;
}
