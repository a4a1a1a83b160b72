// Golden frames of small boards drawn with synthetic images: aim, arrows, blinks, flight trails,
// the solve flash with a glint, the picture reveal, thumbnails and swaying boards.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "framework/graphics/Graphics.h"
#include "tests/puzzle/GridTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/TestImages.h"

using GridTest::FakeHost;
using namespace Mozar;

namespace {

using PixelFn = std::function<uint32_t(int x, int y)>;

uint32_t Argb(int a, int r, int g, int b)
{
    // Each part must lie in 0 to 255, since a larger one would spill into the channel above it.
    // Argb(255, 200, 40, 40) gives 0xFFC82828. The casts come before the shifts so that an alpha
    // of 128 or more is not shifted into the sign bit of an int.
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A tile body: a 1-pixel dark border, the colour inside, a lighter corner mark per glint type.
PixelFn TileFn(int r, int g, int b, int theGlint)
{
    // Captures by value, because the returned function is used after the parameters are gone.
    return [=](int x, int y) {
        if (x == 0 || y == 0 || x == 21 || y == 21)
            return Argb(255, r / 3, g / 3, b / 3);
        // The mark moves 3 pixels to the right per glint type: type 0 covers x 2 to 4 and type 4
        // covers 14 to 16, still inside the 22-pixel tile. A frame thus shows which glint image
        // was chosen.
        if (x >= 2 + 3 * theGlint && x < 5 + 3 * theGlint && y >= 2 && y < 5)
            return Argb(255, std::min(255, r + 90), std::min(255, g + 90), std::min(255, b + 90));
        return Argb(255, r, g, b);
    };
}

// A ring of 30 x 30 (cursor and glow images), opaque on the ring, clear elsewhere.
PixelFn RingFn(int r, int g, int b)
{
    return [=](int x, int y) {
        // 14.5 is the middle of pixels 0 to 29, which keeps the ring symmetric.
        double d = std::hypot(x - 14.5, y - 14.5);
        return d > 11 && d < 14 ? Argb(255, r, g, b) : 0u;
    };
}

// Paints a stand-alone image set and registers it with the fake host. The host stores raw
// pointers, so this object must live as long as the host is asked for images.
class SyntheticImages {
public:
    std::vector<std::unique_ptr<Quib::MemoryImage>> mOwned;

    void Add(FakeHost& theHost, int32_t theId, int w, int h, const PixelFn& theFn)
    {
        mOwned.push_back(TestImages::Painted(w, h, theFn));
        // The pointer is to the image itself, not to the vector's element, so it stays valid when
        // mOwned grows.
        theHost.mImages[theId] = mOwned.back().get();
    }

    void Install(FakeHost& theHost)
    {
        Add(theHost, IMAGE_GRAYTILE_20X20, 22, 22, [](int x, int y) {
            return (x == 0 || y == 0 || x == 21 || y == 21) ? Argb(255, 60, 60, 60) : Argb(255, 200, 200, 200);
        });
        Add(theHost, IMAGE_GRAYTILE_6X6, 6, 6, [](int, int) { return Argb(255, 255, 255, 255); });
        // Four colours with five glint types each fill 20 consecutive image ids: colour 2 with
        // glint 3 is IMAGE_TILE_FIRST + 13.
        const int kColours[4][3] = {{30, 40, 120}, {200, 40, 40}, {40, 90, 220}, {40, 180, 60}};
        for (int k = 0; k < 4; k++)
            for (int g = 0; g < 5; g++)
                Add(theHost, IMAGE_TILE_FIRST + 5 * k + g, 22, 22,
                    TileFn(kColours[k][0], kColours[k][1], kColours[k][2], g));
        // Only every fourth diagonal is opaque; the rest has alpha 160, so the blending with the
        // playfield shows in the frame.
        Add(theHost, IMAGE_TILEBACK_WANTTILE_20X20, 22, 22,
            [](int x, int y) { return (x + y) % 4 == 0 ? Argb(255, 150, 120, 60) : Argb(160, 90, 70, 40); });
        Add(theHost, IMAGE_TILEBACK_6X6, 6, 6, [](int, int) { return Argb(255, 70, 70, 70); });
        Add(theHost, IMAGE_TILEBACK_WANTTILE_6X6, 6, 6, [](int, int) { return Argb(255, 150, 120, 60); });
        Add(theHost, IMAGE_STICKYSPOT_20X20, 20, 20,
            [](int x, int y) { return std::hypot(x - 9.5, y - 9.5) < 5 ? Argb(255, 230, 230, 40) : 0u; });
        Add(theHost, IMAGE_STICKYSPOT_6X6, 6, 6,
            [](int x, int y) { return (x == 2 || x == 3) && (y == 2 || y == 3) ? Argb(255, 230, 230, 40) : 0u; });
        Add(theHost, IMAGE_STICKYEDGE_20X20, 22, 22,
            [](int x, int y) { return (x < 3 || y < 3 || x > 18 || y > 18) ? Argb(200, 250, 250, 120) : 0u; });
        // Red and green change from pixel to pixel and wrap at 256 (x 85 gives 255, x 86 gives 2),
        // so a shifted or missing background changes the frame.
        Add(theHost, IMAGE_PLAYFIELD, 640, 480,
            [](int x, int y) { return Argb(255, (x * 3) & 255, (y * 5) & 255, 90); });
        Add(theHost, IMAGE_AIM_CURSOR, 30, 30, RingFn(250, 250, 250));
        Add(theHost, IMAGE_AIM_CURSOR_RED, 30, 30, RingFn(250, 40, 40));
        Add(theHost, IMAGE_AIM_CURSOR_BLUE, 30, 30, RingFn(60, 120, 250));
        // The arrow points right: at x 4 it reaches 5 pixels to either side of y 10, and at x 15
        // it narrows to a single pixel.
        Add(theHost, IMAGE_AIM_ARROW, 20, 20, [](int x, int y) {
            return (x >= 4 && x <= 15 && std::abs(y - 10) <= (15 - x) / 2) ? Argb(255, 255, 200, 0) : 0u;
        });
        Add(theHost, IMAGE_TILE_GLOW, 30, 30, [](int x, int y) {
            double d = std::hypot(x - 14.5, y - 14.5);
            return d < 15 ? Argb(255, 120, 200, 255) : 0u;
        });
        Add(theHost, IMAGE_TILE_REDGLOW, 30, 30, [](int x, int y) {
            double d = std::hypot(x - 14.5, y - 14.5);
            return d < 15 ? Argb(255, 255, 60, 40) : 0u;
        });
        // Trails of length 60: the bright end lies at the tile, the faint end behind it.
        Add(theHost, IMAGE_TILETRAIL_RIGHT, 60, 20, [](int x, int) { return Argb(x * 4, 255, 255, 255); });
        // Mirrored, so the bright end is at x 0 with alpha 59 * 4 = 236, which stays within the
        // range Argb needs.
        Add(theHost, IMAGE_TILETRAIL_LEFT, 60, 20, [](int x, int) { return Argb((59 - x) * 4, 255, 255, 255); });
        Add(theHost, IMAGE_TILETRAIL_DOWN, 20, 60, [](int, int y) { return Argb(y * 4, 255, 255, 255); });
        Add(theHost, IMAGE_TILETRAIL_UP, 20, 60, [](int, int y) { return Argb((59 - y) * 4, 255, 255, 255); });
    }
};

const int kCanvasW = 180;
const int kCanvasH = 170;
const Quib::Point kOrigin(30, 25);

// SetUp registers the images, Board builds a board on the fake host, and Frame draws it over the
// playfield and compares the pixels with a stored picture. Random numbers that a board takes from
// the host come from a generator with a fixed seed, so they repeat from run to run.
class GridDrawTest : public ::testing::Test {
protected:
    FakeHost mHost;
    SyntheticImages mImages;
    Quib::MemoryImage mCanvas{nullptr};

    void SetUp() override
    {
        mImages.Install(mHost);
        mCanvas.Create(kCanvasW, kCanvasH);
    }

    // The width is taken from the first row, so there must be at least one row and all rows should
    // have the same length. The tags go in front of the data section of the level text.
    std::unique_ptr<OldGrid> Board(const std::vector<std::string>& theRows, bool theThumbnail = false,
                                   bool theWobble = false, const std::string& theTags = "")
    {
        auto aGrid =
            std::make_unique<OldGrid>(&mHost, static_cast<int32_t>(theRows.size()),
                                      static_cast<int32_t>(theRows[0].size()), kOrigin, theThumbnail, theWobble);
        aGrid->LoadFromText(GridTest::LevelText(theRows, theTags));
        return aGrid;
    }

    ::testing::AssertionResult Frame(OldGrid& theGrid, const char* theName, bool theDrawAim, bool theDrawPicture,
                                     bool theDrawGlint)
    {
        // A fresh canvas for each frame keeps the previous frame from showing through.
        mCanvas.Create(kCanvasW, kCanvasH);
        Quib::Graphics g(&mCanvas);
        g.DrawImage(mHost.mImages[IMAGE_PLAYFIELD], 0, 0);
        theGrid.Draw(&g, theDrawAim, theDrawPicture, theDrawGlint);
        // The frame name is also the name of the stored picture, so renaming one means renaming
        // the other.
        return TestSupport::MatchesGolden(std::string("tests/puzzle/golden/") + theName + ".png", mCanvas.GetBits(),
                                          kCanvasW, kCanvasH);
    }
};

using GridTest::kMixedBoard;

TEST_F(GridDrawTest, AimArrowsBlinksAndHighlight)
{
    auto aGrid = Board(kMixedBoard);
    // The blink has no start delay, so after the updates below it is already visible. The
    // highlight, which gains 5 per update, is then at 100 of 255, partway through its fade.
    aGrid->BlinkCell(3, 5, 0);
    aGrid->SetHighlight(0, 1);
    aGrid->SetAim(4, DIR_LEFT); // row 4 from the right: the placed tile at (4, 4) can be pulled
    aGrid->SetCursor(4, 4, true);
    aGrid->mCells[0][4].mBlinkState = 1; // a red feedback blink on the fixed tile
    aGrid->mCells[0][4].mBlinkAlpha = 200;
    for (int i = 0; i < 20; i++)
        aGrid->Update();
    EXPECT_TRUE(Frame(*aGrid, "grid_pull_aim", true, false, true));

    // The shot passes the empty target at (0, 1), since a plain target does not stop a tile. No
    // Update runs between the three frames, so they differ only in aim and cursor, not in blinks
    // or highlight.
    aGrid->SetAim(0, DIR_RIGHT); // row 0 from the left: landing (0, 3) before the fixed tile
    aGrid->SetCursor(3, 0, true);
    EXPECT_TRUE(Frame(*aGrid, "grid_shot_aim", true, false, true));
    // Same cell as before; only the path flag changes.
    aGrid->SetCursor(3, 0, false); // no path: the red cursor alone
    EXPECT_TRUE(Frame(*aGrid, "grid_no_path", true, false, true));
}

TEST_F(GridDrawTest, FlightTrailsAreCutByTheDistance)
{
    auto aGrid = Board(kMixedBoard);
    aGrid->SetAim(2, DIR_RIGHT); // row 2 is empty: a fly-through to the right
    ASSERT_TRUE(aGrid->Shoot(true));
    aGrid->SetAim(0, DIR_UP); // column 0 from the bottom stops below the loose tile at (3, 0)
    ASSERT_TRUE(aGrid->Shoot(true));
    // Both shots were fired before any update, so the two tiles are 3 updates into their flight in
    // the first frame and 6 in the second.
    for (int i = 0; i < 3; i++)
        aGrid->Update();
    EXPECT_TRUE(Frame(*aGrid, "grid_flight_early", false, false, true));
    for (int i = 0; i < 3; i++)
        aGrid->Update();
    EXPECT_TRUE(Frame(*aGrid, "grid_flight_late", false, false, true));
}

TEST_F(GridDrawTest, SolveFlashGlintAndReveal)
{
    mHost.mHasPicture = true;
    mHost.mPictureWidth = mHost.mPictureHeight = 16;
    // Pixels are stored row by row. Red wraps (x 7 gives 280 % 256 = 24), and green falls from 200
    // to 50, so a flipped or turned picture would be noticed.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            mHost.mPicturePixels.push_back(Argb(255, 40 * x % 256, 200 - 10 * y, 120));
    auto aGrid = Board({"X?00", "0-00", "00S0", "00XX"}, false, false, "#name#pic");
    // Matches the two empty targets, (0, 1) and (2, 2), which the two shots below fill.
    aGrid->mTilesLeft = 2;
    aGrid->SetAim(2, DIR_DOWN); // column 2 from the top stops on the sticky target (2, 2)
    ASSERT_TRUE(aGrid->Shoot(true));
    // Row 0 from the right ends on the target (0, 1), beside the fixed tile. The board counts as
    // solved right after this shot, before any update has moved the tiles.
    aGrid->SetAim(0, DIR_LEFT);
    ASSERT_TRUE(aGrid->Shoot(true));
    ASSERT_TRUE(aGrid->mSolved);
    for (int i = 0; i < 30; i++)
        aGrid->Update();
    EXPECT_TRUE(Frame(*aGrid, "grid_solve_flash", true, false, true));
    // The fade runs downwards, past zero, so the loop steps to a point in the fade rather than a
    // fixed number of updates.
    while (aGrid->mSolveFade > -1.5)
        aGrid->Update();
    for (int i = 0; i < 2; i++)
        aGrid->Update();
    EXPECT_TRUE(Frame(*aGrid, "grid_reveal", true, false, true));
    // No update separates this frame from the previous one; only the picture flag differs.
    EXPECT_TRUE(Frame(*aGrid, "grid_picture", true, true, true));
}

TEST_F(GridDrawTest, ThumbnailAndSwayingBoards)
{
    auto aThumb = Board(kMixedBoard, true);
    // Alpha 200 leaves the thumbnail partly transparent, so the playfield mixes into it.
    aThumb->mAlpha = 200;
    EXPECT_TRUE(Frame(*aThumb, "grid_thumbnail", true, false, true));

    auto aSway = Board(kMixedBoard, false, true);
    // Lets the sway advance before the frame is taken. Aim, picture and glint are all switched
    // off, so the frame shows the moving board alone.
    for (int i = 0; i < 45; i++)
        aSway->Update();
    EXPECT_TRUE(Frame(*aSway, "grid_sway", false, false, false));
}

} // namespace
