// The board's construction, level-file reader, level picture, counters, board-state text and geometry.
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "puzzle/DataFiles.h"
#include "puzzle/Exception.h"
#include "tests/puzzle/GridTestSupport.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using GridTest::BoardRows;
using GridTest::FakeHost;
using GridTest::LevelText;
using Mozar::OldGrid;

namespace {

// Drives a puzzle board with small levels and compares what comes back: rows, counters, state
// text, colours, geometry or the message of a thrown exception. Levels go in as tagged text or
// through a file, and a fake host supplies random numbers, pictures and the puzzle file name.
// Hosts are declared before the boards that point to them, so they outlive them. Many checks read
// or set the board's fields directly and so depend on its internals as well as its methods.
// LoadError turns a failed load into its message and returns empty text when nothing was thrown.
std::string LoadError(OldGrid& theGrid, const std::string& theText)
{
    try {
        theGrid.LoadFromText(theText);
    } catch (const Utility::Exception& e) {
        return e.what();
    }
    return "";
}

// Written exactly as Uuid2String prints it, in lower-case hex with hyphens, because the tests
// compare it as text after a round trip.
const char* const kUuidText = "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f";

// Both dimensions must lie in 1 to 32. The accepted sizes run the constructor to its end with a
// null host, so construction has to work without one.
TEST(OldGridTest, ConstructorChecksTheSize)
{
    struct Case {
        int rows, cols;
        const char* error;
    };
    const Case kCases[] = {
        {0, 5, "Mozar::OldGrid::OldGrid() : numRows out of range"},
        {33, 0, "Mozar::OldGrid::OldGrid() : numRows out of range"}, // rows are tested first
        {5, 0, "Mozar::OldGrid::OldGrid() : numCols out of range"},
        {5, 33, "Mozar::OldGrid::OldGrid() : numCols out of range"},
        {1, 1, ""},
        {32, 32, ""},
    };
    for (const Case& c : kCases) {
        // Stays empty when the constructor returns normally, which is what the two valid sizes
        // expect.
        std::string anError;
        try {
            OldGrid aGrid(nullptr, c.rows, c.cols, Quib::Point(0, 0), false, false);
        } catch (const Utility::Exception& e) {
            anError = e.what();
        }
        EXPECT_EQ(anError, c.error) << c.rows << "x" << c.cols;
    }
}

TEST(OldGridTest, FirstGlintFrameIsFromTheRandomNumber)
{
    FakeHost aHost;
    aHost.mRandomQueue = {2999};
    OldGrid aGrid(&aHost, 4, 4, Quib::Point(0, 0), false, false);
    // 2999 % 1000 is 999, so the first glint is set for 1499. Non-negative random numbers give 500
    // to 1499, and this one reaches the upper end.
    EXPECT_EQ(aGrid.mNextGlint, 2999 % 1000 + 500);
}

TEST(OldGridTest, LevelFileErrors)
{
    // A 2 x 2 board needs exactly four cell characters, so the cases with three or five, blanks
    // included, fail on size.
    const std::string kGood = "0?0-";
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    // The illegal-character case has the right length, so only its lower-case x can fail;
    // upper-case X is a valid cell. The uuid case carries good data and shows that the message
    // from String2Uuid leaves the loader unchanged. An unknown tag such as #DATA# is no error in
    // itself: the load fails because no #data# was found.
    const Case kCases[] = {
        {"text before the first tag", "x#data#0?0-", "Mozar::OldGrid::LoadFromFile() : found characters before tag"},
        {"blank before the first tag", " #data#0?0-", "Mozar::OldGrid::LoadFromFile() : found characters before tag"},
        {"no data tag", std::string("#uuid#") + kUuidText + "#name#x",
         "Mozar::OldGrid::LoadFromFile() : #data# wrong size or not found"},
        {"data one short", "#data#0?0", "Mozar::OldGrid::LoadFromFile() : #data# wrong size or not found"},
        {"data one long", "#data#0?0-0", "Mozar::OldGrid::LoadFromFile() : #data# wrong size or not found"},
        {"trailing blank counts", "#data#0?0- ", "Mozar::OldGrid::LoadFromFile() : #data# wrong size or not found"},
        {"empty file", "", "Mozar::OldGrid::LoadFromFile() : #data# wrong size or not found"},
        {"illegal char", "#data#0?0x", "Mozar::Grid::LoadFromFile() : illegal char in #data# tag"},
        {"bad uuid", "#uuid#nonsense#data#0?0-", "Uuid::String2Uuid() : couldn't convert the string to a uuid"},
        {"good", "#data#" + kGood, ""},
        {"case-sensitive tag name", "#DATA#0?0-", "Mozar::OldGrid::LoadFromFile() : #data# wrong size or not found"},
    };
    for (const Case& c : kCases) {
        FakeHost aHost;
        // A new board for each case keeps a failed load from affecting the next one.
        OldGrid aGrid(&aHost, 2, 2, Quib::Point(0, 0), false, false);
        EXPECT_EQ(LoadError(aGrid, c.text), c.error) << c.what;
    }
}

TEST(OldGridTest, LineBreaksAreIgnoredEverywhere)
{
    FakeHost aHost;
    const std::vector<std::string> kRows = {"X?0", "0-0", "+S0"};
    OldGrid aLf(&aHost, 3, 3, Quib::Point(0, 0), false, false);
    aLf.LoadFromText("#title#A B\n#data#\nX?0\n0-0\n+S0\n");
    OldGrid aCrLf(&aHost, 3, 3, Quib::Point(0, 0), false, false);
    aCrLf.LoadFromText("#title#A B\r\n#data#\r\nX?0\r\n0-0\r\n+S0\r\n");
    OldGrid aOneLine(&aHost, 3, 3, Quib::Point(0, 0), false, false);
    // Breaks are dropped inside a tag name and inside a value, so "#ti\ntle#" is still the title
    // tag. The blank before the \r\n is kept, which gives "A B".
    aOneLine.LoadFromText("#ti\ntle#A \r\nB#data#X?00-0+S0");
    EXPECT_EQ(BoardRows(aLf), kRows);
    EXPECT_EQ(BoardRows(aCrLf), kRows);
    EXPECT_EQ(BoardRows(aOneLine), kRows);
    EXPECT_EQ(aLf.GetTitle(), "A B");
    EXPECT_EQ(aOneLine.GetTitle(), "A B");
}

// Neither #data# piece is long enough for the 2 x 2 board; only "0?" and "0-" joined give the four
// cells. The size can therefore be judged only after the whole text is read. Titles join in the
// same way, and the text of the unknown tag goes nowhere.
TEST(OldGridTest, TagsFillTheirFieldsAndRepeatedTagsAppend)
{
    FakeHost aHost;
    OldGrid aGrid(&aHost, 2, 2, Quib::Point(0, 0), false, false);
    aGrid.LoadFromText(std::string("#uuid#") + kUuidText +
                       "\n#name#flora01\n#title#Stepping Stones\n#difficulty#2\n"
                       "#other#ignored\n#data#0?\n#data#0-\n#title#!\n");
    EXPECT_EQ(Uuid::Uuid2String(aGrid.GetUuid()), kUuidText);
    EXPECT_EQ(aGrid.GetName(), "flora01");
    EXPECT_EQ(aGrid.GetTitle(), "Stepping Stones!");
    EXPECT_EQ(aGrid.GetDifficulty(), 2);
    EXPECT_STREQ(aGrid.GetDifficultyName(), "Easy");
    EXPECT_EQ(BoardRows(aGrid), (std::vector<std::string>{"0?", "0-"}));
}

// The second text has no #uuid# tag, so loading must replace the cells without resetting the
// identifier.
TEST(OldGridTest, MissingUuidKeepsTheOldOne)
{
    FakeHost aHost;
    OldGrid aGrid(&aHost, 2, 2, Quib::Point(0, 0), false, false);
    aGrid.LoadFromText(std::string("#uuid#") + kUuidText + "#data#0000");
    aGrid.LoadFromText("#data#0?00");
    EXPECT_EQ(Uuid::Uuid2String(aGrid.GetUuid()), kUuidText);
}

TEST(OldGridTest, TilesLeftAndCounters)
{
    struct Case {
        std::vector<std::string> rows;
        int tilesLeft, emptyTargets, loose, targets;
        bool sticky;
    };
    // The supply is the empty targets less the loose tiles, but not below zero: 3 - 1 = 2 in the
    // first case, while 1 - 3 gives 0 in the second. In the third, S and ? are empty targets and +
    // is a filled one, so there are 3 targets, 2 of them empty, and 2 - 1 = 1.
    const Case kCases[] = {
        {{"???", "-00"}, 2, 3, 1, 3, false},
        {{"?--", "-00"}, 0, 1, 3, 1, false},
        {{"S+?", "X-B"}, 1, 2, 1, 3, true}, // '+' does not change the supply
        {{"000", "XXX"}, 0, 0, 0, 0, false},
    };
    for (const Case& c : kCases) {
        FakeHost aHost;
        auto aGrid = GridTest::MakeBoard(&aHost, c.rows);
        int32_t aTilesLeft, aTargets;
        aGrid->GetTileCounts(aTilesLeft, aTargets);
        EXPECT_EQ(aTilesLeft, c.tilesLeft) << c.rows[0];
        EXPECT_EQ(aTargets, c.targets) << c.rows[0];
        EXPECT_EQ(aGrid->GetEmptyTargetCount(), c.emptyTargets) << c.rows[0];
        EXPECT_EQ(aGrid->GetLooseTileCount(), c.loose) << c.rows[0];
        EXPECT_EQ(aGrid->mHasSticky, c.sticky) << c.rows[0];
        // Loading does not mark a board solved, even the last case, which has no target left to
        // fill.
        EXPECT_FALSE(aGrid->mSolved);
    }
}

TEST(OldGridTest, DifficultyNames)
{
    // The index is the difficulty: 1 to 6 have their own names, 7 and above share "Uh?", and zero
    // or less gives "Unknown".
    const char* const kNames[] = {"Unknown", "Very easy", "Easy", "Think", "Think Again",
                                  "Hard",    "Very Hard", "Uh?",  "Uh?",   "Uh?"};
    FakeHost aHost;
    OldGrid aGrid(&aHost, 1, 1, Quib::Point(0, 0), false, false);
    for (int d = 0; d <= 9; d++) {
        aGrid.mDifficulty = d;
        EXPECT_STREQ(aGrid.GetDifficultyName(), kNames[d]) << d;
    }
    aGrid.mDifficulty = -3;
    EXPECT_STREQ(aGrid.GetDifficultyName(), "Unknown");
}

TEST(OldGridTest, SetCellPaintsKindsAndIgnoresCellsOffTheBoard)
{
    FakeHost aHost;
    OldGrid aGrid(&aHost, 2, 4, Quib::Point(0, 0), false, false);
    // Kinds 0 to 7 go into the two rows of four in order, so kind 5 lands in row 1, column 1. Kind
    // 7 reads back as an empty cell, like kind 0.
    for (int k = 0; k <= 7; k++)
        aGrid.SetCell(k / 4, k % 4, k);
    EXPECT_EQ(BoardRows(aGrid), (std::vector<std::string>{"0XBS", "?+-0"}));
    // Taken before the calls outside the board, since a tile added for a rejected cell would show
    // in the list and not in the rows.
    int32_t aTiles = aGrid.mTiles.Count();
    aGrid.SetCell(0, 4, Mozar::CELL_FIXED); // column == column count
    aGrid.SetCell(2, 0, Mozar::CELL_FIXED);
    aGrid.SetCell(-1, 0, Mozar::CELL_FIXED);
    EXPECT_EQ(aGrid.mTiles.Count(), aTiles);
    // Painting over a tile marks it for removal (it fades out) and empties the cell.
    Tile* anOld = aGrid.mCells[0][1].mTile;
    aGrid.SetCell(0, 1, Mozar::CELL_TARGET);
    // The old pointer is read after the repaint, so SetCell may mark the tile but must not free it
    // at once.
    EXPECT_TRUE(anOld->mRemoved);
    EXPECT_EQ(aGrid.mCells[0][1].mTile, nullptr);
    EXPECT_FALSE(aGrid.mCells[0][1].mIsFixed);
}

TEST(OldGridTest, BoardStateTextRoundTrip)
{
    FakeHost aHost;
    auto aGrid = GridTest::MakeBoard(&aHost, {"X?0-", "0+00", "?S0-"});
    // Each tile is four digits, two for the row and two for the column, in row order: "0003" is
    // row 0, column 3. The + tile on its target is listed as "0101", while the fixed X is left
    // out.
    EXPECT_EQ(aGrid->GetBoardStateText(), "0003"
                                          "0101"
                                          "0203");
    const std::string aState = aGrid->GetBoardStateText();

    auto aCopy = GridTest::MakeBoard(&aHost, {"X?0-", "0+00", "?S0-"});
    aCopy->RemoveLooseTiles();
    // The state is empty because the tile resting on a target is taken off as well, so the restore
    // has to bring back all three.
    EXPECT_EQ(aCopy->GetBoardStateText(), "");
    aCopy->RestoreBoardState(aState);
    EXPECT_EQ(BoardRows(*aCopy), BoardRows(*aGrid));
    EXPECT_EQ(aCopy->GetTilesLeft(), aGrid->GetTilesLeft());
    EXPECT_EQ(aCopy->GetTilesLeft(), 1); // 3 empty targets less 2 loose tiles
}

TEST(OldGridTest, ResumeKeepsTheTrueSupplyWithMoreLooseTilesThanTargets)
{
    // 1 empty target, 3 loose tiles: the level starts with no tile to shoot. Pulling two loose
    // tiles gives two to the supply; a resume from that board must give them back too (the
    // old recount said 1 - 1 = 0).
    FakeHost aHost;
    auto aGrid = GridTest::MakeBoard(&aHost, {"-0?", "-00", "-00"});
    ASSERT_EQ(aGrid->GetTilesLeft(), 0);
    aGrid->SetAim(0, Mozar::DIR_RIGHT);
    ASSERT_TRUE(aGrid->Pull(true, false));
    aGrid->SetAim(1, Mozar::DIR_RIGHT);
    ASSERT_TRUE(aGrid->Pull(true, false));
    // Pulled tiles must finish moving before the supply and the state text are read.
    GridTest::Settle(*aGrid);
    ASSERT_EQ(aGrid->GetTilesLeft(), 2);
    // The text holds only tile positions, here "0200" for the one tile left, so the supply must be
    // worked out on restoring.
    const std::string aState = aGrid->GetBoardStateText();

    auto aResumed = GridTest::MakeBoard(&aHost, {"-0?", "-00", "-00"});
    aResumed->RemoveLooseTiles();
    aResumed->RestoreBoardState(aState);
    // The level began with 3 loose tiles and a supply of 0. The state brings back 1 tile, so the
    // other 2 belong to the supply.
    EXPECT_EQ(aResumed->GetTilesLeft(), 2);
    EXPECT_EQ(BoardRows(*aResumed), BoardRows(*aGrid));
}

TEST(OldGridTest, RestoreBoardStateSkipsCellsThatCannotTakeATile)
{
    FakeHost aHost;
    auto aGrid = GridTest::MakeBoard(&aHost, {"X?0", "000"});
    aGrid->RemoveLooseTiles();
    int32_t aTilesBefore = aGrid->mTiles.Count();
    // fixed cell, outside rows, outside columns, a good pair, the same pair again, a partial group
    aGrid->RestoreBoardState("0000"
                             "0500"
                             "0009"
                             "0101"
                             "0101"
                             "01");
    EXPECT_EQ(BoardRows(*aGrid), (std::vector<std::string>{"X?0", "0-0"}));
    // The rows alone would not reveal a second tile for the same cell; the list must grow by
    // exactly one.
    EXPECT_EQ(aGrid->mTiles.Count(), aTilesBefore + 1);
    // Every tile of the list is either in its cell or not a board tile at all.
    for (Tile* aTile : aGrid->mTiles)
        EXPECT_EQ(aGrid->mCells[aTile->mRow][aTile->mCol].mTile, aTile);
}

TEST(OldGridTest, ScreenToCellFloorsOffTheBoard)
{
    FakeHost aHost;
    OldGrid aGrid(&aHost, 16, 16, Quib::Point(246, 78), false, false);
    struct Case {
        int x, y, row, col;
    };
    // Offsets from the origin are divided by the 20-pixel cell and rounded down. At x = 245 the
    // offset is -1, which must give -1; plain integer division would give 0 and place the point on
    // the board. Offset -20 is still cell -1 and -21 is cell -2. The result is not clamped, so
    // offset 320 gives column 16.
    const Case kCases[] = {
        {246, 78, 0, 0},
        {265, 97, 0, 0},
        {266, 98, 1, 1},
        {245, 77, -1, -1},
        {226, 58, -1, -1},
        {225, 57, -2, -2},
        {246 + 319, 78 + 319, 15, 15},
        {246 + 320, 78, 0, 16},
    };
    for (const Case& c : kCases) {
        int32_t aRow, aCol;
        aGrid.ScreenToCell(c.x, c.y, aRow, aCol);
        EXPECT_EQ(aRow, c.row) << c.x << "," << c.y;
        EXPECT_EQ(aCol, c.col) << c.x << "," << c.y;
    }
    // The arguments are row then column, while the point is x then y: column 3 gives 3 * 20 = 60
    // and row 2 gives 2 * 20 = 40. The last argument adds half a cell, 10 each way, for the
    // centre.
    EXPECT_EQ(aGrid.CellToScreen(2, 3, false), Quib::Point(246 + 60, 78 + 40));
    EXPECT_EQ(aGrid.CellToScreen(2, 3, true), Quib::Point(246 + 70, 78 + 50));
}

TEST(OldGridTest, CellSizeComesFromTheImageTable)
{
    FakeHost aHost;
    OldGrid aFull(&aHost, 4, 4, Quib::Point(0, 0), false, false);
    OldGrid aThumb(&aHost, 4, 4, Quib::Point(0, 0), true, false);
    int32_t w, h;
    // With no images in the host's table the sizes fall back to 20 x 20 and 6.
    aFull.GetCellSize(w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 20);
    aThumb.GetCellSize(w, h);
    EXPECT_EQ(w, 6);
    auto aGray = TestImages::Solid(22, 24, 0xFF808080);
    auto aSmall = TestImages::Solid(7, 7, 0xFF808080);
    aHost.mImages[Mozar::IMAGE_GRAYTILE_20X20] = aGray.get();
    aHost.mImages[Mozar::IMAGE_GRAYTILE_6X6] = aSmall.get();
    // The same boards report new sizes once the images are set, so the size is not fixed at
    // construction. The full-size cell is 2 pixels smaller than its image each way, 22 x 24 giving
    // 20 x 22, while the thumbnail takes its image's width of 7 as it is.
    aFull.GetCellSize(w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 22);
    aThumb.GetCellSize(w, h);
    EXPECT_EQ(w, 7);
    // CellToScreen always uses the full-size pitch.
    EXPECT_EQ(aThumb.CellToScreen(1, 1, false), Quib::Point(20, 22));
}

TEST(OldGridTest, LevelPictureIsBoostedAndSampledPerCell)
{
    FakeHost aHost;
    aHost.mHasPicture = true;
    aHost.mPictureWidth = 16;
    aHost.mPictureHeight = 16;
    aHost.mPicturePixels.assign(256, 0xFF808080);  // grey: saturation stays 0, value x 1.1
    // Pixels are stored row by row, so index 1 * 16 + 2 = 18 is the colour of row 1, column 2.
    aHost.mPicturePixels[1 * 16 + 2] = 0x80C86464; // (200, 100, 100), alpha ignored
    OldGrid aGrid(&aHost, 2, 3, Quib::Point(0, 0), false, false);
    aGrid.LoadFromText(GridTest::LevelText({"0?0", "000"}, "#name#flora01"));
    ASSERT_EQ(aHost.mPictureRequests, std::vector<std::string>{"images/levels/flora01"});
    EXPECT_TRUE(aGrid.mHasPicture);
    // 128 * 1.1 is 140.8, and the fraction is cut off, not rounded.
    EXPECT_EQ(aGrid.mCells[0][0].mPictureColor, Quib::Color(140, 140, 140, 255));
    // (200,100,100): h 0, s 0.5 -> 0.665, v 0.784 -> 0.8627; r = 220, g = b = 220 * 0.335 = 73.7
    EXPECT_EQ(aGrid.mCells[1][2].mPictureColor, Quib::Color(220, 73, 73, 255));
    // The picture is 16 x 16 whatever the board: cells beyond the board take colours too.
    EXPECT_EQ(aGrid.mCells[15][15].mPictureColor, Quib::Color(140, 140, 140, 255));
}

TEST(OldGridTest, SmallLevelPictureIsReadOnlyInsideItsPixels)
{
    FakeHost aHost;
    aHost.mHasPicture = true;
    aHost.mPictureWidth = 3;
    aHost.mPictureHeight = 2;
    aHost.mPicturePixels.assign(6, 0xFFFFFFFF);
    OldGrid aGrid(&aHost, 4, 4, Quib::Point(0, 0), false, false);
    aGrid.LoadFromText(GridTest::LevelText({"0000", "0000", "0000", "000?"}, "#name#tiny"));
    EXPECT_TRUE(aGrid.mHasPicture);
    // Row 1, column 2 is the last pixel of the 3 x 2 picture. White stays at 255 because the
    // boosted value is capped.
    EXPECT_EQ(aGrid.mCells[1][2].mPictureColor, Quib::Color(255, 255, 255, 255));
    EXPECT_EQ(aGrid.mCells[2][0].mPictureColor, Quib::Color(0, 0, 0, 255));
    // Column 3 is one past the width and must stay black. Checking only the pixel index would let
    // it through: 0 * 3 + 3 = 3 is a valid index, but it belongs to the start of row 1.
    EXPECT_EQ(aGrid.mCells[0][3].mPictureColor, Quib::Color(0, 0, 0, 255));
}

TEST(OldGridTest, MissingOrUnsafePictureLeavesNoColours)
{
    FakeHost aHost; // answers no picture
    OldGrid aGrid(&aHost, 1, 2, Quib::Point(0, 0), false, false);
    aGrid.LoadFromText("#name#missing#data#0?");
    EXPECT_FALSE(aGrid.mHasPicture);
    EXPECT_EQ(aHost.mPictureRequests.size(), 1u);

    // The host can now deliver a picture, so a board without one in the loop below shows that the
    // name was refused. The load itself still succeeds.
    aHost.mHasPicture = true;
    aHost.mPictureWidth = aHost.mPictureHeight = 1;
    aHost.mPicturePixels = {0xFFFFFFFF};
    for (const char* aName : {"../secret", "/etc/passwd", "\\\\server\\x", "a/../../b"}) {
        // The host collects requests across loads, so the list is emptied to show that a refused
        // name never reaches it.
        aHost.mPictureRequests.clear();
        aGrid.LoadFromText(std::string("#name#") + aName + "#data#0?");
        EXPECT_FALSE(aGrid.mHasPicture) << aName;
        EXPECT_TRUE(aHost.mPictureRequests.empty()) << aName;
    }
}

TEST(OldGridTest, LoadFromFileReadsThroughTheDataFiles)
{
    TestSupport::TempDir aDir;
    // Level paths are relative, so the working folder must change before "levels" is made or read.
    aDir.ChangeInto();
    ASSERT_TRUE(Platform::MakeDirectory("levels"));
    std::string aRows;
    // Only row 5, column 6 is a target, which makes a swap of row and column visible.
    for (int r = 0; r < 16; r++)
        aRows += std::string(r == 5 ? "000000?000000000" : "0000000000000000") + "\r\n";
    TestSupport::WriteFileText(aDir.File("levels/p1.txt"),
                               std::string("#uuid#") + kUuidText + "\r\n#data#\r\n" + aRows);
    FakeHost aHost;
    OldGrid aGrid(&aHost, 16, 16, Quib::Point(0, 0), false, false);
    aGrid.LoadFromFile("levels/p1.txt");
    EXPECT_TRUE(aGrid.IsTarget(5, 6));
    // ReadUuidFromFile takes the bare file name and looks in "levels", whereas LoadFromFile takes
    // the path with its folder.
    EXPECT_EQ(Uuid::Uuid2String(OldGrid::ReadUuidFromFile("p1.txt", &aHost)), kUuidText);

    aHost.mPuzzleFile = "p1.txt";
    aGrid.LoadCurrentPuzzle();
    EXPECT_TRUE(aGrid.IsTarget(5, 6));

    std::string anError;
    try {
        aGrid.LoadFromFile("levels/none.txt");
    } catch (const Utility::Exception& e) {
        anError = e.what();
    }
    EXPECT_EQ(anError, "Mozar::Grid::LoadFromFile() : couldn't open level file levels/none.txt");
    EXPECT_FALSE(aGrid.IsTarget(5, 6)); // the board was cleared before the open failed

    for (const char* aName : {"../p1.txt", "/levels/p1.txt", ""}) {
        aHost.mPuzzleFile = aName;
        EXPECT_THROW(aGrid.LoadCurrentPuzzle(), Utility::Exception) << aName;
        EXPECT_THROW(OldGrid::ReadUuidFromFile(aName, &aHost), Utility::Exception) << aName;
    }
}

TEST(OldGridTest, ReloadingResetsTheSolveAnimation)
{
    // A board that is solved, reloaded and solved again must run its reveal again.
    FakeHost aHost;
    // The picture matters here: without one the solve animation is done as soon as the tiles rest,
    // so no reveal would run.
    aHost.mHasPicture = true;
    aHost.mPictureWidth = aHost.mPictureHeight = 16;
    aHost.mPicturePixels.assign(256, 0xFF102030);
    OldGrid aGrid(&aHost, 1, 2, Quib::Point(0, 0), false, false);
    aGrid.LoadFromText("#name#p#data#?X");
    aGrid.mTilesLeft = 1;
    // The shot travels right, is stopped by the fixed tile in column 1 and fills the target in
    // column 0, which solves the board.
    aGrid.SetAim(0, Mozar::DIR_RIGHT);
    ASSERT_TRUE(aGrid.Shoot(true));
    // The limit of 300 updates leaves room for the flight, fade and reveal, and ends the loop if
    // the animation never finishes.
    for (int i = 0; i < 300 && !aGrid.IsSolveAnimationDone(); i++)
        aGrid.Update();
    ASSERT_TRUE(aGrid.IsSolveAnimationDone());
    aGrid.LoadFromText("#name#p#data#?X");
    EXPECT_FALSE(aGrid.mRevealDone);
    aGrid.mTilesLeft = 1;
    aGrid.SetAim(0, Mozar::DIR_RIGHT);
    ASSERT_TRUE(aGrid.Shoot(true));
    aGrid.Update();
    aGrid.Update();
    // Two updates are too few for the fade, so a finished animation here could only be left over
    // from the first solve.
    EXPECT_FALSE(aGrid.IsSolveAnimationDone());
}

} // namespace
