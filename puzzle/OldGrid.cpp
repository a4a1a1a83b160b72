// Mozar::OldGrid: construction, cells, counters, board-state text, geometry and the level file.
#include "puzzle/OldGrid.h"

#include <algorithm>
#include <cstdio>

#include "framework/graphics/ColorConversion.h"
#include "framework/graphics/Image.h"
#include "framework/util/Buffer.h"
#include "puzzle/DataFiles.h"
#include "puzzle/Exception.h"
#include "puzzle/PuzzleHost.h"
#include "puzzle/Tile.h"

namespace Mozar {

// Builds and loads a puzzle board: level text becomes cells, tiles, counters and picture colours,
// and the movable tiles can be written to text and restored. LoadFromFile reads the bytes and
// passes them to LoadFromText, which resets the board, splits the tags, fills the cells, works out
// the supply, then loads the picture and refreshes the aim. Cells only point at tiles, while
// mTiles owns them, so a tile can outlive its place in a cell. The supply mTilesLeft comes from
// empty targets less loose tiles, or from mTileTotal when a state is restored onto a loaded level.
Quib::Color GetTileColour()
{
    return Quib::Color(203, 255, 255);
}

Quib::Color GetFixedTileColour()
{
    return Quib::Color(142, 170, 192);
}

OldGrid::OldGrid(PuzzleHost* theApp, int32_t theNumRows, int32_t theNumCols, Quib::Point theOrigin, bool theIsThumbnail,
                 bool theWobble)
    : mApp(theApp ? theApp : GetNullPuzzleHost()), mIsThumbnail(theIsThumbnail), mWobble(theWobble), mOrigin(theOrigin)
{
    // These bounds keep board indices inside mCells, which is 32 x 32 whatever the board's size.
    if (theNumRows < 1 || theNumRows > kMaxGridSize)
        throw Utility::Exception("Mozar::OldGrid::OldGrid() : numRows out of range");
    if (theNumCols < 1 || theNumCols > kMaxGridSize)
        throw Utility::Exception("Mozar::OldGrid::OldGrid() : numCols out of range");
    mNumRows = theNumRows;
    mNumCols = theNumCols;
    // A non-negative random number gives a value from 500 to 1499.
    mNextGlint = mApp->RandomNumber() % 1000 + 500;
}

OldGrid::~OldGrid()
{
    DeleteAllTiles();
}

Quib::Image* OldGrid::GetImage(int32_t theImageId) const
{
    return mApp->GetImage(theImageId);
}

// Frees the tiles through the owning list but leaves the cell pointers as they are, so a caller
// that goes on using the board must null them, as Clear does.
void OldGrid::DeleteAllTiles()
{
    for (Tile* aTile : mTiles)
        delete aTile;
    mTiles.Clear();
}

void OldGrid::Clear()
{
    // Covers the whole array rather than just the rows and columns in use.
    for (int32_t r = 0; r < kMaxGridSize; r++) {
        for (int32_t c = 0; c < kMaxGridSize; c++) {
            Cell& aCell = mCells[r][c];
            aCell.mIsTarget = false;
            aCell.mIsFixed = false;
            aCell.mTile = nullptr;
            aCell.mIsBouncer = false;
            aCell.mIsSticky = false;
        }
    }
    DeleteAllTiles();
    mHistory.Clear();
    mReplay.Clear();
    mReplayActive = false;
    mName.clear();
    mDifficulty = 0;
    mTilesLeft = 0;
    mMoveCount = 0;
    mSolved = false;
    // A reused board must not carry the last solve over: its reveal would count as done at once.
    mSolveFade = 0.0;
    mRevealCount = 0;
    mRevealDone = false;
}

// Repaints one cell and ignores positions off the board. The counters and the supply keep their
// old values until CountCells or CountTilesLeft runs.
void OldGrid::SetCell(int32_t theRow, int32_t theCol, int32_t theKind)
{
    if (!IsInside(theRow, theCol))
        return;
    Cell& aCell = mCells[theRow][theCol];
    aCell.mIsTarget = false;
    aCell.mIsFixed = false;
    aCell.mIsBouncer = false;
    aCell.mIsSticky = false;
    if (aCell.mTile != nullptr) {
        // The old tile is only marked and stays in mTiles. The cell lets go of it at once, so the
        // counters already see the cell without it.
        aCell.mTile->MarkForRemoval();
        aCell.mTile = nullptr;
    }
    switch (theKind) {
    case CELL_FIXED:
        aCell.mIsFixed = true;
        aCell.mTile = CreateTile(theRow, theCol);
        break;
    case CELL_BOUNCER:
        // A bouncer is fixed as well: IsBouncer requires both flags, and the counters and
        // board-state text leave out fixed tiles.
        aCell.mIsFixed = true;
        aCell.mIsBouncer = true;
        aCell.mTile = CreateTile(theRow, theCol);
        break;
    case CELL_STICKY:
        aCell.mIsTarget = true;
        aCell.mIsSticky = true;
        break;
    case CELL_TARGET:
        aCell.mIsTarget = true;
        break;
    case CELL_PLACED:
        aCell.mIsTarget = true;
        aCell.mTile = CreateTile(theRow, theCol);
        break;
    case CELL_LOOSE:
        aCell.mTile = CreateTile(theRow, theCol);
        break;
    default:
        break;
    }
}

// Adds the tile to mTiles, which owns it, but does not put it in a cell; the caller stores the
// returned pointer there.
Tile* OldGrid::CreateTile(int32_t theRow, int32_t theCol)
{
    Tile* aTile = new Tile(mApp, this, theRow, theCol);
    mTiles.Add(aTile);
    return aTile;
}

void OldGrid::CountCells()
{
    mEmptyTargets = 0;
    mLooseTiles = 0;
    mTargetCount = 0;
    for (int32_t r = 0; r < mNumRows; r++) {
        for (int32_t c = 0; c < mNumCols; c++) {
            const Cell& aCell = mCells[r][c];
            // A tile on a target is never loose, and a fixed tile off a target enters none of the
            // three counts.
            if (aCell.mIsTarget) {
                mTargetCount++;
                if (aCell.mTile == nullptr)
                    mEmptyTargets++;
            } else if (aCell.mTile != nullptr && !aCell.mIsFixed) {
                mLooseTiles++;
            }
        }
    }
}

void OldGrid::CountTilesLeft()
{
    CountCells();
    // Each loose tile can fill one empty target. Five empty targets and two loose tiles leave 3;
    // one empty target and three loose tiles would give -2, held at 0.
    mTilesLeft = std::max(0, mEmptyTargets - mLooseTiles);
}

std::string OldGrid::GetBoardStateText() const
{
    std::string aText;
    char aPair[32];
    for (int32_t r = 0; r < mNumRows; r++) {
        for (int32_t c = 0; c < mNumCols; c++) {
            const Cell& aCell = mCells[r][c];
            // Fixed tiles are left out because loading the level creates them again. A movable
            // tile at row 3, column 12 adds "0312".
            if (aCell.mTile != nullptr && !aCell.mIsFixed) {
                std::snprintf(aPair, sizeof(aPair), "%02d%02d", static_cast<int>(r), static_cast<int>(c));
                aText += aPair;
            }
        }
    }
    return aText;
}

// Adds to what is on the board: movable tiles already there stay and count against the supply. To
// replace one state by another, run RemoveLooseTiles first.
void OldGrid::RestoreBoardState(const std::string& theText)
{
    // A tail shorter than four characters is ignored, so "031207" yields only the tile at row 3,
    // column 12.
    for (size_t i = 0; i + 4 <= theText.size(); i += 4) {
        int32_t aRow = ParseLeadingInt(theText.substr(i, 2));
        int32_t aCol = ParseLeadingInt(theText.substr(i + 2, 2));
        if (!IsInside(aRow, aCol))
            continue;
        Cell& aCell = mCells[aRow][aCol];
        // A damaged record (or a level changed under the same uuid) must not leave a tile that no
        // cell owns or replace a fixed tile.
        if (aCell.mTile != nullptr || aCell.mIsFixed)
            continue;
        aCell.mTile = CreateTile(aRow, aCol);
    }
    CountCells();
    CountTilesLeft();
    if (mTileTotal >= 0) {
        int32_t aMovable = 0;
        for (int32_t r = 0; r < mNumRows; r++)
            for (int32_t c = 0; c < mNumCols; c++)
                if (mCells[r][c].mTile != nullptr && !mCells[r][c].mIsFixed)
                    aMovable++;
        // Replaces the figure from CountTilesLeft. Take a level with one empty target and three
        // loose tiles, so a total of 3: with one tile pulled, two remain and the supply is 1,
        // whereas one empty target less two loose tiles would give 0.
        mTilesLeft = std::max(0, mTileTotal - aMovable);
    }
}

// Takes every tile that is not fixed, including those on targets, which CountCells does not count
// as loose. The counters and the supply are not updated here.
void OldGrid::RemoveLooseTiles()
{
    for (int32_t r = 0; r < mNumRows; r++) {
        for (int32_t c = 0; c < mNumCols; c++) {
            Cell& aCell = mCells[r][c];
            if (aCell.mTile != nullptr && !aCell.mIsFixed) {
                aCell.mTile->MarkForRemoval();
                aCell.mTile = nullptr;
            }
        }
    }
}

const char* OldGrid::GetDifficultyName() const
{
    static const char* const kNames[] = {"Very easy", "Easy", "Think", "Think Again", "Hard", "Very Hard", "Uh?"};
    if (mDifficulty < 1)
        return "Unknown";
    // Difficulties 1 to 7 map to entries 0 to 6, and anything higher shares the last name.
    if (mDifficulty > 7)
        return "Uh?";
    return kNames[mDifficulty - 1];
}

void OldGrid::GetCellSize(int32_t& theWidth, int32_t& theHeight) const
{
    if (mIsThumbnail) {
        Quib::Image* anImage = GetImage(IMAGE_GRAYTILE_6X6);
        theWidth = anImage ? anImage->GetWidth() : 6;
        theHeight = anImage ? anImage->GetHeight() : 6;
    } else {
        Quib::Image* anImage = GetImage(IMAGE_GRAYTILE_20X20);
        // The full-size image is two pixels larger than the pitch in each direction, so a 22-pixel
        // image gives 20. Thumbnails use the image size unchanged.
        theWidth = anImage ? anImage->GetWidth() - 2 : 20;
        theHeight = anImage ? anImage->GetHeight() - 2 : 20;
    }
    // A pitch below one pixel would stall every flight and divide by zero in the geometry.
    theWidth = std::max(theWidth, 1);
    theHeight = std::max(theHeight, 1);
}

namespace {

// The full-size pitch, which CellToScreen and ScreenToCell use on every board.
void GetFullPitch(const OldGrid& theGrid, int32_t& theWidth, int32_t& theHeight)
{
    Quib::Image* anImage = theGrid.GetImage(IMAGE_GRAYTILE_20X20);
    theWidth = anImage ? std::max(anImage->GetWidth() - 2, 1) : 20;
    theHeight = anImage ? std::max(anImage->GetHeight() - 2, 1) : 20;
}

} // namespace

Quib::Point OldGrid::CellToScreen(int32_t theRow, int32_t theCol, bool theCentre) const
{
    int32_t w, h;
    GetFullPitch(*this, w, h);
    // Columns drive x and rows drive y. With origin (246, 78) and a pitch of 20, row 2, column 3
    // starts at (306, 118) and its centre is (316, 128).
    Quib::Point aPoint(mOrigin.mX + theCol * w, mOrigin.mY + theRow * h);
    if (theCentre) {
        aPoint.mX += w / 2;
        aPoint.mY += h / 2;
    }
    return aPoint;
}

void OldGrid::ScreenToCell(int32_t theX, int32_t theY, int32_t& theRow, int32_t& theCol) const
{
    int32_t w, h;
    GetFullPitch(*this, w, h);
    // Integer division rounds towards zero, so 32 cells are added before dividing and taken off
    // afterwards. With pitch 20 and origin 246, x = 240 gives 634 / 20 - 32 = -1; dividing -6 by
    // 20 directly would give column 0.
    theCol = (w * 32 - mOrigin.mX + theX) / w - 32;
    theRow = (h * 32 - mOrigin.mY + theY) / h - 32;
}

void OldGrid::LoadFromFile(const char* thePath)
{
    const std::string aPath = thePath != nullptr ? thePath : "";
    Quib::Buffer aBuffer;
    if (thePath == nullptr || !ReadDataFile(aPath, &aBuffer)) {
        // A file that cannot be read leaves an empty board instead of the previous level's cells.
        ResetForLoad();
        throw Utility::Exception("Mozar::Grid::LoadFromFile() : couldn't open level file " + aPath);
    }
    const uint8_t* aData = aBuffer.GetData();
    // Every fault of the text names the file it came from.
    try {
        // A null data pointer is read as empty text, which then fails the #data# size check
        // because a board has at least one cell.
        LoadFromText(aData ? std::string(reinterpret_cast<const char*>(aData), aBuffer.GetByteSize()) : std::string());
    } catch (const Utility::Exception& anError) {
        throw Utility::Exception(std::string(anError.what()) + " in " + aPath);
    }
}

void OldGrid::ResetForLoad()
{
    Clear();
    mTilesLeft = 0;
    mFrame = 0;
    mPlayTime = 0;
    mMoveCount = 0;
    mHasSticky = false;
    mDifficulty = 0;
    mName.clear();
    mTitle.clear();
    // Set again only after all cells have been read. If a load throws before that,
    // RestoreBoardState sees -1 and keeps the figure from CountTilesLeft.
    mTileTotal = -1;
}

void OldGrid::LoadFromText(const std::string& theBytes)
{
    // Stored before parsing, so it is kept even when the text proves faulty. The reset does not
    // touch mLevelText, so GetLevelText() can be passed back in to restart the level.
    mLevelText = theBytes;
    ResetForLoad();
    bool anInTagName = false;
    bool aTagComplete = false;
    std::string aTagName, aUuidText, aDifficultyText, aDataText;
    // Where the characters of the current value go. It is null for an unknown tag, whose text is
    // skipped; a repeated tag appends to what it already collected.
    std::string* aValue = nullptr;
    for (char ch : theBytes) {
        // Line breaks are dropped everywhere, so #data# may be written one row per line without
        // affecting its size.
        if (ch == '\r' || ch == '\n')
            continue;
        // Each '#' alternately opens and closes a tag name, so a value cannot contain one. In
        // "#name#abc#title#xyz" the second '#' selects mName, "abc" is added to it, and the third
        // ends that value by opening the next tag.
        if (ch == '#') {
            if (anInTagName) {
                anInTagName = false;
                aTagComplete = true;
                if (aTagName == "uuid")
                    aValue = &aUuidText;
                else if (aTagName == "name")
                    aValue = &mName;
                else if (aTagName == "title")
                    aValue = &mTitle;
                else if (aTagName == "difficulty")
                    aValue = &aDifficultyText;
                else if (aTagName == "data")
                    aValue = &aDataText;
                else
                    aValue = nullptr;
            } else {
                anInTagName = true;
                aTagComplete = false;
                aTagName.clear();
            }
            continue;
        }
        if (anInTagName)
            aTagName += ch;
        else if (!aTagComplete)
            throw Utility::Exception("Mozar::OldGrid::LoadFromFile() : found characters before tag");
        else if (aValue != nullptr)
            *aValue += ch;
    }

    if (!aUuidText.empty())
        mUuid = Uuid::String2Uuid(aUuidText.c_str());
    mDifficulty = ParseLeadingInt(aDifficultyText);

    if (aDataText.size() != static_cast<size_t>(mNumRows) * static_cast<size_t>(mNumCols))
        throw Utility::Exception("Mozar::OldGrid::LoadFromFile() : #data# wrong size or not found");

    for (int32_t r = 0; r < mNumRows; r++) {
        for (int32_t c = 0; c < mNumCols; c++) {
            Cell& aCell = mCells[r][c];
            // The data is row-major: on 16 columns, row 2, column 3 is character 35.
            switch (aDataText[static_cast<size_t>(r * mNumCols + c)]) {
            // Nothing to set, since ResetForLoad has already cleared the cell.
            case '0':
                break;
            case 'X':
                aCell.mIsFixed = true;
                aCell.mTile = CreateTile(r, c);
                break;
            case 'B':
                aCell.mIsFixed = true;
                aCell.mIsBouncer = true;
                aCell.mTile = CreateTile(r, c);
                break;
            case 'S':
                aCell.mIsTarget = true;
                aCell.mIsSticky = true;
                mTilesLeft++;
                mHasSticky = true;
                break;
            case '?':
                aCell.mIsTarget = true;
                mTilesLeft++;
                break;
            case '+':
                aCell.mIsTarget = true;
                aCell.mTile = CreateTile(r, c);
                break;
            case '-':
                aCell.mTile = CreateTile(r, c);
                // A loose tile will fill one target, so it lowers the supply the player needs.
                mTilesLeft--;
                break;
            default:
                throw Utility::Exception("Mozar::Grid::LoadFromFile() : illegal char in #data# tag");
            }
        }
    }
    // Clamped after the whole board, not per cell, because a loose tile may come before its
    // target: "-?" runs through -1 to 0, while an early clamp would end at 1.
    if (mTilesLeft < 0)
        mTilesLeft = 0;
    // Starts from the clamped supply and then adds every movable tile, on a target or not.
    // RestoreBoardState depends on this sum.
    mTileTotal = mTilesLeft;
    for (int32_t r = 0; r < mNumRows; r++)
        for (int32_t c = 0; c < mNumCols; c++)
            if (mCells[r][c].mTile != nullptr && !mCells[r][c].mIsFixed)
                mTileTotal++;

    LoadPicture();

    mSolved = false;
    UpdateAim();
    CountCells();
}

void OldGrid::LoadPicture()
{
    // Cleared first, so every early return below leaves the board without a picture instead of
    // showing the last level's. A missing picture does not fail the load.
    mHasPicture = false;
    if (mName.empty())
        return;
    // The name comes from the level file: it may name a picture only inside the pictures folder.
    if (!IsSafeDataName(mName))
        return;
    int32_t aWidth = 0, aHeight = 0;
    std::vector<uint32_t> aPixels;
    if (!mApp->LoadLevelPicture("images/levels/" + mName, aWidth, aHeight, aPixels))
        return;
    // Ensures that the index built from row, width and column below stays within aPixels.
    if (aWidth <= 0 || aHeight <= 0 || aPixels.size() < static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight))
        return;
    // Level pictures are 16 x 16; a smaller one colours only the cells it has pixels for.
    int32_t aRows = std::min<int32_t>(16, aHeight);
    // The limit does not follow the board: a 10 x 10 board also gets colours in cells beyond its
    // edge, which still fit in mCells.
    int32_t aCols = std::min<int32_t>(16, aWidth);
    for (int32_t r = 0; r < aRows; r++) {
        for (int32_t c = 0; c < aCols; c++) {
            // Rows are a full image width apart even when only 16 columns are used: in a
            // 20-pixel-wide picture, row 1, column 2 is pixel 22.
            uint32_t aPixel = aPixels[static_cast<size_t>(r) * static_cast<size_t>(aWidth) + static_cast<size_t>(c)];
            double h, s, v;
            // Red, green and blue are taken from the low 24 bits, so 0xFF8040 gives 255, 128, 64.
            // The top byte is ignored and the stored colour is opaque.
            ZoRgbToHsv((aPixel >> 16) & 0xFF, (aPixel >> 8) & 0xFF, aPixel & 0xFF, &h, &s, &v);
            // Colours are made stronger and slightly brighter, then capped: a saturation of 0.6
            // becomes 0.798, and 0.8 would reach 1.064 and stops at 1.
            s = std::min(s * 1.33, 1.0);
            v = std::min(v * 1.1, 1.0);
            double aRed, aGreen, aBlue;
            ZoHsvToRgb(h, s, v, &aRed, &aGreen, &aBlue);
            mCells[r][c].mPictureColor =
                Quib::Color(static_cast<int32_t>(aRed), static_cast<int32_t>(aGreen), static_cast<int32_t>(aBlue), 255);
        }
    }
    mHasPicture = true;
}

void OldGrid::LoadLevel(const char* thePath)
{
    LoadFromFile(thePath);
    mReplayActive = false;
}

void OldGrid::LoadCurrentPuzzle()
{
    std::string aFile = mApp->GetCurrentPuzzleFile();
    // Checked before LoadFromFile touches the board, so a refused name leaves the current level in
    // place.
    if (!IsSafeDataName(aFile))
        throw Utility::Exception("Mozar::OldGrid::LoadCurrentPuzzle() : bad puzzle file name " + aFile);
    LoadFromFile(("levels/" + aFile).c_str());
    mReplayActive = false;
}

Uuid OldGrid::ReadUuidFromFile(const char* theFileName, PuzzleHost* theApp)
{
    std::string aFile = theFileName ? theFileName : "";
    if (!IsSafeDataName(aFile))
        throw Utility::Exception("Mozar::OldGrid::ReadUuidFromFile() : bad puzzle file name " + aFile);
    // The uuid is obtained by a full load, picture included, on a board that is destroyed on
    // return. As the board is 16 x 16, a level whose #data# is not 256 characters throws here.
    OldGrid aGrid(theApp, 16, 16, Quib::Point(246, 78), false, false);
    aGrid.LoadFromFile(("levels/" + aFile).c_str());
    return aGrid.GetUuid();
}

} // namespace Mozar
