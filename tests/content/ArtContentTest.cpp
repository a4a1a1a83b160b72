// The data check of the game's pictures: every image the game loads is in the game data folder,
// decodes through the game's own image loader, and has the size, cell layout and transparency
// that the code drawing it relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ContentSupport.h"
#include "framework/graphics/ImageLib.h"
#include "game/ResourceTables.h"
#include "platform/Files.h"

namespace {

std::string DataFolder()
{
    return ContentCheck::GameDataDir();
}

// The file names of the game's image table, in table order.
std::vector<std::string> TableNames()
{
    std::vector<std::string> aNames;
    for (const ZoImageEntry& anEntry : gImageTable)
        aNames.push_back(anEntry.mFileName);
    return aNames;
}

using ImagePtr = std::unique_ptr<ImageLib::Image>;

// Loads a picture the way the game does: base name, extension found by the loader.
ImagePtr Load(const std::string& theName)
{
    return ImagePtr(ImageLib::GetImage(DataFolder() + "/" + theName, true));
}

uint32_t Alpha(const ImageLib::Image& theImage, int theX, int theY)
{
    return theImage.mBits[size_t(theY) * theImage.mWidth + theX] >> 24;
}

struct Area {
    int mX, mY, mWidth, mHeight;
};

// An area that something behind the picture shows through: no pixel more opaque than the limit.
struct Veil {
    Area mArea;
    uint32_t mMaxAlpha;
};

// What the drawing code expects of one picture. Zero means "no constraint".
struct Rule {
    std::string mName;
    int mWidth = 0, mHeight = 0;       // exact size
    int mMinWidth = 0, mMinHeight = 0; // at least
    int mMaxWidth = 0, mMaxHeight = 0; // at most
    int mColumns = 1, mRows = 1;       // cells that must divide the picture
    bool mClickStrip = false;          // a 3-cell button: the first cell's alpha is the click mask
    bool mNinePart = false;            // every cell drawn as a nine-part box: sides divisible by 3
    bool mSquareCells = false;
    bool mTurned = false;            // drawn turned: a 1-pixel transparent border all round
    bool mHotCentre = false;         // a cursor: the click point (the centre) is drawn
    std::vector<Area> mClear = {};   // must be see-through (alpha 0)
    std::vector<Veil> mVeiled = {};  // may be shaded, but must let what lies behind show
    std::vector<Area> mAnchors = {}; // points (mX, mY) inside every cell; mWidth > 0: art within mWidth px
};

const std::vector<Rule>& Rules()
{
    static const std::vector<Rule> kRules = {
        // Cursors are drawn centred on the pointer.
        {.mName = "images/cursor_pointer", .mMaxWidth = 64, .mMaxHeight = 64, .mHotCentre = true},
        {.mName = "images/cursor_hand", .mMaxWidth = 64, .mMaxHeight = 64, .mHotCentre = true},
        {.mName = "images/cursor_dragging", .mMaxWidth = 64, .mMaxHeight = 64, .mHotCentre = true},
        {.mName = "images/cursor_text", .mMaxWidth = 64, .mMaxHeight = 64, .mHotCentre = true},
        // Nine-part boxes.
        {.mName = "images/dialog", .mMinWidth = 9, .mMinHeight = 9, .mNinePart = true},
        {.mName = "images/editbox", .mMinWidth = 3, .mMinHeight = 3, .mNinePart = true},
        {.mName = "images/listbox", .mMinWidth = 3, .mMinHeight = 3, .mNinePart = true},
        {.mName = "images/dialog_hintbubble", .mMinWidth = 9, .mMinHeight = 9, .mNinePart = true},
        {.mName = "images/sliderbdrop", .mMinWidth = 3, .mMinHeight = 3, .mNinePart = true},
        {.mName = "images/slider", .mMinWidth = 3, .mMinHeight = 3, .mNinePart = true},
        {.mName = "images/DialogButtonComponents", .mColumns = 3, .mNinePart = true},
        {.mName = "images/dialogbutton_hintbubble", .mColumns = 3, .mNinePart = true},
        // The board: pitch 20, tiles overlap their neighbours by a pixel; thumbnails 16 x 6 = 96.
        {.mName = "images/graytile_6x6", .mWidth = 6, .mHeight = 6},
        {.mName = "images/graytile_20x20", .mWidth = 22, .mHeight = 22},
        {.mName = "images/tileback_wanttile_20x20", .mWidth = 22, .mHeight = 22},
        {.mName = "images/tileback_6x6", .mWidth = 6, .mHeight = 6},
        {.mName = "images/tileback_wanttile_6x6", .mWidth = 6, .mHeight = 6},
        {.mName = "images/redx_6x6", .mWidth = 6, .mHeight = 6},
        {.mName = "images/bouncyblock_6x6", .mWidth = 6, .mHeight = 6},
        {.mName = "images/stickyspot_6x6", .mWidth = 6, .mHeight = 6},
        {.mName = "images/stickyedge_6x6", .mWidth = 6, .mHeight = 6},
        {.mName = "images/stickyedge_20x20", .mWidth = 22, .mHeight = 22},
        {.mName = "images/aim_arrow", .mTurned = true},
        // Full-screen pictures.
        {.mName = "images/gameselect", .mWidth = 640, .mHeight = 480},
        {.mName = "images/playfield", .mWidth = 640, .mHeight = 480},
        {.mName = "images/happyendingbackdrop", .mWidth = 640, .mHeight = 480},
        {.mName = "images/gamedone.jpg", .mWidth = 640, .mHeight = 480},
        {.mName = "images/puzzlecompleted", .mWidth = 640, .mHeight = 480},
        {.mName = "images/hintscreen", .mWidth = 640, .mHeight = 480},
        {.mName = "images/storybackdrop", .mWidth = 640, .mHeight = 480},
        // The advertisements lie behind the picture: its niches shade the openings (an empty slot
        // is black) but never hide them, and leave the middle, inside the niche's walls, at least
        // a third clear.
        {.mName = "images/MoreGamesScreen",
         .mWidth = 640,
         .mHeight = 480,
         .mVeiled = {{{59, 109, 246, 146}, 240},
                     {{335, 109, 246, 146}, 240},
                     {{59, 278, 246, 146}, 240},
                     {{335, 278, 246, 146}, 240},
                     {{73, 123, 218, 118}, 170},
                     {{349, 123, 218, 118}, 170},
                     {{73, 292, 218, 118}, 170},
                     {{349, 292, 218, 118}, 170}}},
        {.mName = "images/helpfront",
         .mWidth = 640,
         .mHeight = 480,
         .mClear = {{19, 146, 283, 265}, {330, 146, 290, 265}}},
        {.mName = "images/helpback", .mMinWidth = 601, .mMinHeight = 268},
        {.mName = "images/curtain", .mHeight = 480, .mMinWidth = 140},
        {.mName = "images/scroll", .mHeight = 208},
        {.mName = "images/sidebar_tut", .mMinWidth = 173},
        {.mName = "images/sidebar_tutalt", .mMinWidth = 173},
        {.mName = "images/templeinfoback", .mMinHeight = 205},
        {.mName = "images/diffstarfull", .mMinWidth = 9, .mMinHeight = 15},
        {.mName = "images/progressfull", .mMinWidth = 7},
        {.mName = "images/speechbubble", .mMinWidth = 165, .mMinHeight = 144},
        {.mName = "images/hintbubble_nw", .mMinWidth = 150, .mMinHeight = 130},
        {.mName = "images/hintbubble_ne", .mMinWidth = 150, .mMinHeight = 130},
        {.mName = "images/hintbubble_se", .mMinWidth = 150, .mMinHeight = 130},
        {.mName = "images/hintbubble_sw", .mMinWidth = 150, .mMinHeight = 130},
        {.mName = "images/storyframe", .mMaxWidth = 126, .mMaxHeight = 140},
        // Three-state buttons.
        {.mName = "images/morepuzzlesbutton", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/skiptutorial", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/gameselectorbutton_play", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/gameselectorbutton_moregames", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/gameselectorbutton_options", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/gameselectorbutton_quit", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/backtomainmenu", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/backtoisland", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/backtotemple", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/backtocave", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/reset", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/hint", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/undo", .mColumns = 3, .mClickStrip = true},
        {.mName = "images/menu", .mColumns = 3, .mClickStrip = true},
        // Animation sheets with the anchor that lands on the drawing point.
        {.mName = "images/tilemaster", .mColumns = 1, .mRows = 4, .mAnchors = {{21, 55, 0, 0}}},
        {.mName = "images/tilemasterthrow", .mColumns = 2, .mRows = 4, .mAnchors = {{21, 55, 0, 0}}},
        {.mName = "images/character-scratching", .mColumns = 2, .mAnchors = {{21, 55, 0, 0}}},
        {.mName = "images/character-juggling", .mColumns = 5, .mAnchors = {{21, 55, 0, 0}}},
        {.mName = "images/juggling2", .mColumns = 4, .mAnchors = {{21, 55, 0, 0}}},
        {.mName = "images/character-shrugging", .mColumns = 8, .mAnchors = {{21, 55, 0, 0}}},
        {.mName = "images/character-celebrating", .mColumns = 3, .mAnchors = {{21, 74, 0, 0}}},
        {.mName = "images/bird", .mColumns = 4, .mAnchors = {{4, 3, 0, 0}}},
        // Stacked frames and halves.
        {.mName = "images/islandmapsea", .mMinWidth = 640, .mRows = 4},
        {.mName = "images/islandmapsmoke", .mRows = 3},
        {.mName = "images/templetutorial", .mColumns = 2},
        {.mName = "images/templeflora", .mColumns = 2},
        {.mName = "images/templecupid", .mColumns = 2},
        {.mName = "images/templeneptune", .mColumns = 2},
        {.mName = "images/templevenus", .mColumns = 2},
        {.mName = "images/templebacchus", .mColumns = 2},
        {.mName = "images/templevulcan", .mColumns = 2},
        {.mName = "images/templediane", .mColumns = 2},
        {.mName = "images/templeproserpine", .mColumns = 2},
        {.mName = "images/templejupiter", .mColumns = 2},
        {.mName = "images/divinelight", .mTurned = true},
        {.mName = "images/divinelightright", .mTurned = true},
        // Ambient sprites: cells side by side; the sparks are placed by half their height.
        {.mName = "images/animmedusa", .mColumns = 3},
        {.mName = "images/animfaun1", .mColumns = 2},
        {.mName = "images/animfaun2", .mColumns = 2},
        {.mName = "images/animfaun3", .mColumns = 2},
        {.mName = "images/animfaun4", .mColumns = 2},
        {.mName = "images/animfaun5", .mColumns = 2},
        {.mName = "images/animcyclop", .mColumns = 2},
        {.mName = "images/animcentaur", .mColumns = 3},
        {.mName = "images/animmermaid", .mColumns = 2},
        {.mName = "images/hair", .mColumns = 3},
        {.mName = "images/sea", .mColumns = 3},
        {.mName = "images/spark", .mColumns = 6, .mSquareCells = true},
        {.mName = "images/sparksmall", .mColumns = 6, .mSquareCells = true},
        // The gods: heads and faces turn on a spring, limbs swing about their shoulders.
        {.mName = "images/cupid-wings", .mRows = 3},
        {.mName = "images/cyclop-arm1", .mTurned = true, .mAnchors = {{7, 84, 6, 0}}},
        {.mName = "images/cyclop-arm2", .mTurned = true, .mAnchors = {{118, 117, 6, 0}}},
        {.mName = "images/flora-arm1", .mTurned = true, .mAnchors = {{0, 22, 6, 0}}},
        {.mName = "images/flora-arm2", .mTurned = true, .mAnchors = {{35, 4, 6, 0}}},
        {.mName = "images/neptune-arm", .mTurned = true, .mAnchors = {{77, 98, 6, 0}}},
        {.mName = "images/venus-arm1", .mTurned = true, .mAnchors = {{3, 18, 6, 0}}},
        {.mName = "images/venus-arm2", .mTurned = true, .mAnchors = {{34, 52, 6, 0}}},
        {.mName = "images/vulcan-arm", .mTurned = true, .mAnchors = {{100, 0, 6, 0}}},
        {.mName = "images/bacchus-arm1", .mTurned = true, .mAnchors = {{120, 165, 6, 0}}},
        {.mName = "images/bacchus-arm2", .mTurned = true, .mAnchors = {{85, 90, 6, 0}}},
        {.mName = "images/diane-arm1", .mTurned = true, .mAnchors = {{3, 18, 6, 0}}},
        {.mName = "images/diane-arm2", .mTurned = true, .mAnchors = {{53, 172, 6, 0}}},
        {.mName = "images/proserpine-arm1", .mTurned = true, .mAnchors = {{96, 176, 6, 0}}},
        {.mName = "images/jupiter-arm1", .mRows = 2, .mTurned = true, .mAnchors = {{8, 23, 6, 0}}},
        {.mName = "images/jupiter-arm2", .mTurned = true, .mAnchors = {{97, 127, 6, 0}}},
        {.mName = "images/jupiter-flash", .mTurned = true},
        {.mName = "images/cyclop-head", .mTurned = true},
        {.mName = "images/flora-head", .mTurned = true},
        {.mName = "images/cupid-head", .mTurned = true},
        {.mName = "images/neptune-head", .mTurned = true},
        {.mName = "images/venus-head", .mTurned = true},
        {.mName = "images/bacchus-head", .mTurned = true},
        {.mName = "images/vulcan-head", .mTurned = true},
        {.mName = "images/diane-head", .mTurned = true},
        {.mName = "images/proserpine-head", .mTurned = true},
        {.mName = "images/jupiter-head", .mTurned = true},
        {.mName = "images/storytavian", .mTurned = true},
        // The title screen: the bar grows to 20 + 332 columns plus a 16-column soft edge.
        {.mName = "DiVedudoziv/images/loadinggraphic", .mWidth = 640, .mHeight = 480},
        {.mName = "DiVedudoziv/images/loadingbar", .mMinWidth = 368, .mMaxWidth = 640},
        {.mName = "DiVedudoziv/images/loadingbarempty", .mMinWidth = 368, .mMaxWidth = 640},
    };
    // Every tile of the board: pitch 20, a 1-pixel rim over the neighbours.
    static const std::vector<Rule> kAll = [] {
        std::vector<Rule> aRules = kRules;
        for (const char* aKind : {"tiledarkblue", "tilered", "tileblue", "tilegreen"})
            for (int i = 1; i <= 5; ++i)
                aRules.push_back(Rule{.mName = std::string("images/") + aKind + "0" + std::to_string(i),
                                      .mWidth = 22,
                                      .mHeight = 22});
        return aRules;
    }();
    return kAll;
}

} // namespace

namespace {

// The art is there when its first full-screen picture is.
#define REQUIRE_DATA() SKIP_WITHOUT_CONTENT("images/playfield.png")

// The whole picture is see-through in the area.
bool IsClear(const ImageLib::Image& theImage, const Area& theArea)
{
    for (int y = theArea.mY; y < theArea.mY + theArea.mHeight; ++y)
        for (int x = theArea.mX; x < theArea.mX + theArea.mWidth; ++x)
            if (Alpha(theImage, x, y) != 0)
                return false;
    return true;
}

bool HasArtNear(const ImageLib::Image& theImage, int theX, int theY, int theRadius)
{
    for (int y = std::max(0, theY - theRadius); y <= std::min(theImage.mHeight - 1, theY + theRadius); ++y)
        for (int x = std::max(0, theX - theRadius); x <= std::min(theImage.mWidth - 1, theX + theRadius); ++x)
            if (Alpha(theImage, x, y) >= 128)
                return true;
    return false;
}

// Checks one rule; every failure is reported with the picture's name.
void CheckRule(const Rule& theRule)
{
    SCOPED_TRACE(theRule.mName);
    ImagePtr anImage = Load(theRule.mName);
    ASSERT_TRUE(anImage) << theRule.mName << " is missing or cannot be read";
    const ImageLib::Image& anImg = *anImage;
    int w = anImg.mWidth, h = anImg.mHeight;
    if (theRule.mWidth != 0) {
        EXPECT_EQ(w, theRule.mWidth) << "width";
    }
    if (theRule.mHeight != 0) {
        EXPECT_EQ(h, theRule.mHeight) << "height";
    }
    EXPECT_GE(w, theRule.mMinWidth) << "width";
    EXPECT_GE(h, theRule.mMinHeight) << "height";
    if (theRule.mMaxWidth != 0) {
        EXPECT_LE(w, theRule.mMaxWidth) << "width";
    }
    if (theRule.mMaxHeight != 0) {
        EXPECT_LE(h, theRule.mMaxHeight) << "height";
    }
    ASSERT_EQ(w % theRule.mColumns, 0) << theRule.mColumns << " columns of cells do not divide the width " << w;
    ASSERT_EQ(h % theRule.mRows, 0) << theRule.mRows << " rows of cells do not divide the height " << h;
    int aCellWidth = w / theRule.mColumns, aCellHeight = h / theRule.mRows;
    if (theRule.mNinePart) {
        EXPECT_GE(aCellWidth, 3);
        EXPECT_GE(aCellHeight, 3);
        EXPECT_EQ(aCellWidth % 3, 0) << "a nine-part cell " << aCellWidth << " wide has uneven sides";
        EXPECT_EQ(aCellHeight % 3, 0) << "a nine-part cell " << aCellHeight << " high has uneven sides";
    }
    if (theRule.mSquareCells) {
        EXPECT_EQ(aCellWidth, aCellHeight) << "cells must be square";
    }
    if (theRule.mClickStrip) {
        EXPECT_TRUE(HasArtNear(anImg, aCellWidth / 2, aCellHeight / 2, std::min(aCellWidth, aCellHeight) / 2))
            << "the first cell, the click mask, is empty at its middle";
        for (int c = 1; c < 3; ++c) {
            EXPECT_FALSE(IsClear(anImg, {c * aCellWidth, 0, aCellWidth, aCellHeight})) << "cell " << c << " is empty";
        }
    }
    if (theRule.mTurned)
        for (int r = 0; r < theRule.mRows; ++r) {
            int y0 = r * aCellHeight;
            EXPECT_TRUE(IsClear(anImg, {0, y0, w, 1}) && IsClear(anImg, {0, y0 + aCellHeight - 1, w, 1}) &&
                        IsClear(anImg, {0, y0, 1, aCellHeight}) && IsClear(anImg, {w - 1, y0, 1, aCellHeight}))
                << "a picture drawn turned needs a transparent 1-pixel border (row " << r << ")";
        }
    if (theRule.mHotCentre) {
        EXPECT_GE(Alpha(anImg, w / 2, h / 2), 128u) << "the click point, the centre, must be on the cursor";
    }
    for (const Area& aClear : theRule.mClear) {
        EXPECT_TRUE(IsClear(anImg, aClear)) << "the opening at (" << aClear.mX << "," << aClear.mY << ") "
                                            << aClear.mWidth << "x" << aClear.mHeight << " must be see-through";
    }
    for (const Veil& aVeil : theRule.mVeiled) {
        const Area& A = aVeil.mArea;
        uint32_t aMost = 0;
        for (int y = A.mY; y < A.mY + A.mHeight; ++y)
            for (int x = A.mX; x < A.mX + A.mWidth; ++x)
                aMost = std::max(aMost, Alpha(anImg, x, y));
        EXPECT_LE(aMost, aVeil.mMaxAlpha) << "the opening at (" << A.mX << "," << A.mY << ") " << A.mWidth << "x"
                                          << A.mHeight << " hides what lies behind the picture";
    }
    for (const Area& anAnchor : theRule.mAnchors) {
        EXPECT_LT(anAnchor.mX, aCellWidth) << "anchor outside the cell";
        EXPECT_LT(anAnchor.mY, aCellHeight) << "anchor outside the cell";
        if (anAnchor.mWidth > 0)
            for (int r = 0; r < theRule.mRows; ++r) {
                EXPECT_TRUE(HasArtNear(anImg, anAnchor.mX, r * aCellHeight + anAnchor.mY, anAnchor.mWidth))
                    << "the limb turns about (" << anAnchor.mX << "," << anAnchor.mY
                    << ") but nothing is drawn there (row " << r << ")";
            }
    }
}

int CountNonEmpty(const ImageLib::Image& theImage)
{
    int aCount = 0;
    for (int i = 0; i < theImage.mWidth * theImage.mHeight; ++i)
        aCount += (theImage.mBits[i] >> 24) != 0;
    return aCount;
}

} // namespace

TEST(ArtContent, EveryImageOfTheTableLoadsThroughTheGamesLoader)
{
    REQUIRE_DATA();
    ASSERT_EQ(TableNames().size(), 236u);
    // Game data are read on case-sensitive file systems: the names must match exactly.
    for (const std::string& aName : TableNames()) {
        ImagePtr anImage = Load("images/" + aName);
        ASSERT_TRUE(anImage) << "images/" << aName << " is missing or cannot be read";
        EXPECT_GT(CountNonEmpty(*anImage), 0) << "images/" << aName << " shows nothing";
        // Trimming and additive drawing take only the exact zero as empty.
        int aStray = 0;
        for (int i = 0; i < anImage->mWidth * anImage->mHeight; ++i)
            aStray += (anImage->mBits[i] >> 24) == 0 && anImage->mBits[i] != 0;
        EXPECT_EQ(aStray, 0) << "images/" << aName << " has transparent pixels with colour";
    }
}

TEST(ArtContent, EachImageFitsTheCodeThatDrawsIt)
{
    REQUIRE_DATA();
    std::set<std::string> aKnown;
    for (const std::string& aName : TableNames())
        aKnown.insert("images/" + aName);
    for (const Rule& aRule : Rules()) {
        if (aRule.mName.rfind("images/", 0) == 0) {
            EXPECT_TRUE(aKnown.count(aRule.mName)) << aRule.mName << " has a rule but is not in the image table";
        }
        CheckRule(aRule);
    }
}

// Sizes that one picture takes from another.
TEST(ArtContent, PicturesThatWorkTogetherAgree)
{
    REQUIRE_DATA();
    auto Size = [](const std::string& theName) {
        ImagePtr anImage = Load(theName);
        return anImage ? std::pair<int, int>(anImage->mWidth, anImage->mHeight) : std::pair<int, int>(-1, -1);
    };
    // Faces are painted over their heads: four head-sized cells stacked.
    const char* kHeads[] = {"cyclop",  "flora",  "cupid", "neptune",    "venus",
                            "bacchus", "vulcan", "diane", "proserpine", "jupiter"};
    for (const char* aGod : kHeads) {
        auto aHead = Size(std::string("images/") + aGod + "-head");
        auto aFaces = Size(std::string("images/") + aGod + "-exp");
        EXPECT_EQ(aFaces.first, aHead.first) << aGod;
        EXPECT_EQ(aFaces.second, 4 * aHead.second) << aGod;
    }
    auto aHero = Size("images/storytavian");
    auto aHeroFaces = Size("images/storytavianexp");
    EXPECT_EQ(aHeroFaces.first, aHero.first);
    EXPECT_EQ(aHeroFaces.second, 4 * aHero.second);
    // The island: the sky over the map covers the window.
    auto aMap = Size("images/islandmap");
    auto aSky = Size("images/islandmapsky");
    EXPECT_GE(aMap.first, 640);
    EXPECT_EQ(aSky.first, aMap.first);
    EXPECT_GE(aMap.second + aSky.second, 480);
    // The loading bar is drawn over its empty twin.
    EXPECT_EQ(Size("DiVedudoziv/images/loadingbar"), Size("DiVedudoziv/images/loadingbarempty"));
    EXPECT_EQ(Size("images/progressfull"), Size("images/progressempty"));
    // The story portrait's backdrop is cut to the frame's size.
    auto aFrame = Size("images/storyframe");
    auto aFrameBack = Size("images/storyframebdrop");
    EXPECT_GE(aFrameBack.first, aFrame.first);
    EXPECT_GE(aFrameBack.second, aFrame.second);
    // Tile trails lie behind a 20-pixel tile: longer than it, one length for all four.
    auto aLeft = Size("images/tiletrail_left");
    EXPECT_GT(aLeft.first, 20);
    EXPECT_EQ(Size("images/tiletrail_right"), aLeft);
    EXPECT_EQ(Size("images/tiletrail_up"), std::make_pair(aLeft.second, aLeft.first));
    EXPECT_EQ(Size("images/tiletrail_down"), std::make_pair(aLeft.second, aLeft.first));
    // The half star is the left 9 x 15 of the full one; the empty star matches it.
    EXPECT_EQ(Size("images/diffstaropen"), Size("images/diffstarfull"));
    // Check boxes swap pictures in place.
    EXPECT_EQ(Size("images/checkbox_checked"), Size("images/checkbox_unchecked"));
}

// The help screen draws its back picture at (19, 146) and its front over it: every pixel the front
// leaves see-through, the two windows out to the right frame's column 619 included, is painted by
// the back picture, so that nothing of what lay there before shows.
TEST(ArtContent, TheHelpBackFillsTheFrontsWindows)
{
    REQUIRE_DATA();
    ImagePtr aFront = Load("images/helpfront");
    ImagePtr aBack = Load("images/helpback");
    ASSERT_TRUE(aFront && aBack);
    constexpr int kBackX = 19, kBackY = 146;
    int aBare = 0, aLastX = -1, aLastY = -1;
    for (int y = 0; y < aFront->mHeight; ++y)
        for (int x = 0; x < aFront->mWidth; ++x) {
            if (Alpha(*aFront, x, y) == 255)
                continue;
            const int bx = x - kBackX, by = y - kBackY;
            if (bx >= 0 && by >= 0 && bx < aBack->mWidth && by < aBack->mHeight && Alpha(*aBack, bx, by) == 255)
                continue;
            ++aBare;
            aLastX = x;
            aLastY = y;
        }
    EXPECT_EQ(aBare, 0) << aBare << " pixels of the help screen are painted by neither picture, the last at ("
                        << aLastX << ", " << aLastY << ")";
}

TEST(ArtContent, TheCompletionPictureIsARealJpeg)
{
    REQUIRE_DATA();
    // Its table name carries ".jpg", so only the JPEG reader is tried.
    std::vector<uint8_t> aData;
    ASSERT_TRUE(Platform::ReadWholeFile(DataFolder() + "/images/gamedone.jpg", &aData));
    ASSERT_GE(aData.size(), 3u);
    EXPECT_EQ(aData[0], 0xFF);
    EXPECT_EQ(aData[1], 0xD8);
    ImagePtr anImage(ImageLib::GetJPEGImage(DataFolder() + "/images/gamedone.jpg"));
    EXPECT_TRUE(anImage);
}

// Nothing in images/ that the game does not name: a misspelt file would sit unused beside a
// missing one. Two files of one base name would let the loader's extension order pick one.
TEST(ArtContent, TheImagesFolderHoldsOnlyWhatTheTableNames)
{
    REQUIRE_DATA();
    std::set<std::string> aKnown;
    for (const std::string& aName : TableNames())
        aKnown.insert(aName.find('.') == std::string::npos ? aName : aName.substr(0, aName.find('.')));
    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory(DataFolder() + "/images", &anEntries));
    std::set<std::string> aSeen;
    for (const Platform::DirEntry& anEntry : anEntries) {
        if (anEntry.mIsDirectory)
            continue; // images/levels/ holds the puzzles' pictures
        std::string aBase = anEntry.mName.substr(0, anEntry.mName.rfind('.'));
        EXPECT_TRUE(aKnown.count(aBase)) << "images/" << anEntry.mName << " is named by no table entry";
        EXPECT_TRUE(aSeen.insert(aBase).second) << "two files named images/" << aBase << ".*";
        EXPECT_FALSE(aBase.front() == '_' || aBase.back() == '_')
            << "images/" << anEntry.mName << " would be taken for an alpha picture";
    }
}

TEST(ArtContent, TheWindowIconIsThere)
{
    REQUIRE_DATA();
    ImagePtr anIcon = Load("tesselon.png");
    ASSERT_TRUE(anIcon);
    EXPECT_EQ(anIcon->mWidth, 64);
    EXPECT_EQ(anIcon->mHeight, 64);
}

// Generated files say which program made them.
TEST(ArtContent, EveryPictureNamesTheProgramThatMadeIt)
{
    REQUIRE_DATA();
    for (const std::string& aName : TableNames()) {
        std::string aPath = DataFolder() + "/images/" + aName;
        if (aName.find('.') == std::string::npos)
            aPath += ".png";
        std::vector<uint8_t> aData;
        ASSERT_TRUE(Platform::ReadWholeFile(aPath, &aData)) << aPath;
        std::string aBytes(aData.begin(), aData.end());
        EXPECT_NE(aBytes.find("made by tesselon-artmaker"), std::string::npos) << aPath;
    }
}

// The board's floor in a backdrop must lie under the cells the screen draws there: a line at the
// left edge of every cell, the lighter floor in its middle.
TEST(ArtContent, BoardFloorsLieUnderTheGridsTheScreensDraw)
{
    REQUIRE_DATA();
    struct Floor {
        const char* mName;
        int mX, mY; // the first cell's corner where the screen draws its grid
    };
    for (const Floor& aFloor : {Floor{"images/playfield", 246, 78}, Floor{"images/hintscreen", 170, 75}}) {
        SCOPED_TRACE(aFloor.mName);
        ImagePtr anImage = Load(aFloor.mName);
        ASSERT_TRUE(anImage);
        auto Light = [&](int x, int y) {
            uint32_t p = anImage->mBits[y * anImage->mWidth + x];
            return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
        };
        int aMisplaced = 0;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                int x = aFloor.mX + 20 * c, y = aFloor.mY + 20 * r;
                aMisplaced += Light(x, y + 10) + 30 > Light(x + 10, y + 10) ? 1 : 0;
            }
        EXPECT_EQ(aMisplaced, 0) << "cells whose left edge is not a line darker than their middle";
    }
}
