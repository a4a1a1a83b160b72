// The puzzle tools' own rules of play: level text, lanes, fills, pulls and move text.
#include "tools/puzzles/Board.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "framework/util/MD5.h"

namespace PuzzleTools {

// The four words are shifted as one 256-bit number, the top bit of each carried into the next.
// Cell 15 (row 0, column 15) lands on cell 16 (row 1, column 0), so the mask then clears column 0
// in each of a word's four rows. Cells drop off at the edge of the 16 x 16 square, not at the edge
// of a smaller board.
Bits Bits::ShiftRight() const
{
    // Column 15 must not spill into column 0 of the next row.
    constexpr uint64_t kNotCol0 = ~0x0001000100010001ull;
    Bits r;
    r.w[0] = (w[0] << 1);
    r.w[1] = (w[1] << 1) | (w[0] >> 63);
    r.w[2] = (w[2] << 1) | (w[1] >> 63);
    r.w[3] = (w[3] << 1) | (w[2] >> 63);
    for (uint64_t& v : r.w)
        v &= kNotCol0;
    return r;
}

// Mirror of ShiftRight: cell 16 moves to cell 15, which lies in column 15 and is masked away,
// while cell 0 falls off the low end.
Bits Bits::ShiftLeft() const
{
    constexpr uint64_t kNotCol15 = ~0x8000800080008000ull;
    Bits r;
    r.w[0] = (w[0] >> 1) | (w[1] << 63);
    r.w[1] = (w[1] >> 1) | (w[2] << 63);
    r.w[2] = (w[2] >> 1) | (w[3] << 63);
    r.w[3] = (w[3] >> 1);
    for (uint64_t& v : r.w)
        v &= kNotCol15;
    return r;
}

// A row is 16 bits and a word holds four rows, so the last row of each word crosses into the next:
// cell 50 (row 3, column 2) becomes cell 66, bit 2 of word 1. Columns do not change, so no mask is
// needed, and row 15 falls off the last word.
Bits Bits::ShiftDown() const
{
    Bits r;
    r.w[0] = (w[0] << 16);
    r.w[1] = (w[1] << 16) | (w[0] >> 48);
    r.w[2] = (w[2] << 16) | (w[1] >> 48);
    r.w[3] = (w[3] << 16) | (w[2] >> 48);
    return r;
}

// Undoes ShiftDown: cell 66 returns to cell 50 through w[1] << 48, and row 0 falls off the first
// word.
Bits Bits::ShiftUp() const
{
    Bits r;
    r.w[0] = (w[0] >> 16) | (w[1] << 48);
    r.w[1] = (w[1] >> 16) | (w[2] << 48);
    r.w[2] = (w[2] >> 16) | (w[3] << 48);
    r.w[3] = (w[3] >> 16);
    return r;
}

namespace {

// Indexed by Dir, so the order must follow the enum's values. ParseMoves searches it to turn a
// letter back into a direction.
const char kDirLetters[4] = {'U', 'R', 'D', 'L'};

// A negative count walks against the direction, which is how the lane behind a cell and the
// landing cell of a shot are found. Bounds are left to the callers.
void Step(int& theRow, int& theCol, int theDir, int theCount = 1)
{
    switch (theDir) {
    case UP:
        theRow -= theCount;
        break;
    case RIGHT:
        theCol += theCount;
        break;
    case DOWN:
        theRow += theCount;
        break;
    default:
        theCol -= theCount;
        break;
    }
}

bool IsVertical(int theDir)
{
    return theDir == UP || theDir == DOWN;
}

// "%02d" as the move text writes numbers, "-1" for -1.
std::string Two(int theValue)
{
    char aText[16];
    std::snprintf(aText, sizeof aText, "%02d", theValue);
    return aText;
}

// Takes exactly two digits, or "-1" as Two writes it. On failure theValue keeps its old content.
bool ParseTwo(const std::string& theText, int* theValue)
{
    if (theText == "-1") {
        *theValue = -1;
        return true;
    }
    if (theText.size() != 2 || theText[0] < '0' || theText[0] > '9' || theText[1] < '0' || theText[1] > '9')
        return false;
    *theValue = (theText[0] - '0') * 10 + (theText[1] - '0');
    return true;
}

} // namespace

// For up and down the lane is the column and the place is the row; for left and right it is the
// other way round. Make('R', 35, UP) splits cell 35 into row 2, column 3 and gives lane 3, place
// 2, written "RU0302". A landing shot carries no place, because the first tile in the lane decides
// where it stops.
Move Move::Make(char theKind, int theCell, int theDir)
{
    Move aMove;
    aMove.mKind = theKind;
    aMove.mDir = theDir;
    aMove.mIndex = IsVertical(theDir) ? ColOf(theCell) : RowOf(theCell);
    aMove.mPos = theKind == 'R' ? (IsVertical(theDir) ? RowOf(theCell) : ColOf(theCell)) : -1;
    aMove.mCell = theCell;
    return aMove;
}

std::string Move::ToText() const
{
    // A landing shot is written with "-1" whatever mPos holds, since ParseMoves accepts nothing
    // else there.
    return std::string(1, mKind) + kDirLetters[mDir & 3] + Two(mIndex) + Two(mKind == 'R' ? mPos : -1);
}

// On failure theMoves holds the moves read before the bad group. Lanes are not compared with a
// board size here; Apply does that. mCell stays -1, so a parsed move differs under operator== from
// the one Make builds for the same shot.
bool ParseMoves(const std::string& theText, std::vector<Move>* theMoves, std::string* theError)
{
    theMoves->clear();
    if (theText.size() % 6 != 0) {
        *theError = "the move text is not made of whole six-character moves";
        return false;
    }
    for (size_t i = 0; i < theText.size(); i += 6) {
        std::string aGroup = theText.substr(i, 6);
        Move aMove;
        aMove.mKind = aGroup[0];
        int aDir = -1;
        for (int d = 0; d < 4; d++)
            if (aGroup[1] == kDirLetters[d])
                aDir = d;
        // ParseTwo lets "-1" through for both numbers, so the ranges are tested afterwards: a lane
        // must be 0 or more, a pull needs a place, and a shot must have -1.
        bool anOk = (aMove.mKind == 'A' || aMove.mKind == 'R') && aDir >= 0 &&
                    ParseTwo(aGroup.substr(2, 2), &aMove.mIndex) && ParseTwo(aGroup.substr(4, 2), &aMove.mPos) &&
                    aMove.mIndex >= 0 && (aMove.mKind == 'R' ? aMove.mPos >= 0 : aMove.mPos == -1);
        if (!anOk) {
            *theError = "move " + std::to_string(i / 6 + 1) + " \"" + aGroup + "\" is not a landing shot or a pull";
            return false;
        }
        aMove.mDir = aDir;
        theMoves->push_back(aMove);
    }
    return true;
}

std::string MovesText(const std::vector<Move>& theMoves)
{
    std::string aText;
    for (const Move& aMove : theMoves)
        aText += aMove.ToText();
    return aText;
}

// ---- Layout ------------------------------------------------------------------------------------

char Layout::CharAt(int theCell) const
{
    // Bouncers are also in mFixed and sticky targets also in mTarget, so the narrower set has to
    // be tested first.
    if (mBouncer.Test(theCell))
        return BOUNCER;
    if (mFixed.Test(theCell))
        return FIXED;
    if (mSticky.Test(theCell))
        return STICKY; // a sticky target has no character with a tile on it
    if (mTarget.Test(theCell))
        return mStart.Test(theCell) ? PLACED : TARGET;
    return mStart.Test(theCell) ? LOOSE : EMPTY;
}

void Layout::SetChar(int theCell, char theChar)
{
    // Clearing all five sets first keeps a cell from holding two kinds when it is changed. EMPTY
    // needs no case of its own for the same reason.
    for (Bits* aSet : {&mFixed, &mBouncer, &mTarget, &mSticky, &mStart})
        aSet->Reset(theCell);
    switch (theChar) {
    case FIXED:
        mFixed.Set(theCell);
        break;
    case BOUNCER:
        mFixed.Set(theCell);
        mBouncer.Set(theCell);
        break;
    case STICKY:
        mTarget.Set(theCell);
        mSticky.Set(theCell);
        break;
    case TARGET:
        mTarget.Set(theCell);
        break;
    case PLACED:
        mTarget.Set(theCell);
        mStart.Set(theCell);
        break;
    case LOOSE:
        mStart.Set(theCell);
        break;
    default:
        break;
    }
}

void Layout::ComputeStartSupply()
{
    // Five empty targets and two loose tiles give a supply of 3; two empty targets and five loose
    // tiles give 0, not -3. A sticky target starts without a tile and so counts as empty.
    int anEmpty = (mTarget & ~mStart).Count();
    int aLoose = (mStart & ~mTarget).Count();
    mStartSupply = anEmpty > aLoose ? anEmpty - aLoose : 0;
}

std::vector<std::string> Layout::DataRows() const
{
    std::vector<std::string> aRows;
    for (int r = 0; r < mRows; r++) {
        std::string aRow;
        for (int c = 0; c < mCols; c++)
            aRow += CharAt(CellIndex(r, c));
        aRows.push_back(aRow);
    }
    return aRows;
}

// The text is read as tag names and values in turn, each '#' switching between them. theLayout is
// written after all checks have passed, so a failure leaves the caller's layout as it was. A
// missing tag reads as empty text: difficulty becomes 0, and a missing data block fails the cell
// count.
bool ParseLevel(const std::string& theText, int theRows, int theCols, Layout* theLayout, std::string* theError)
{
    if (theRows < 1 || theRows > kSide || theCols < 1 || theCols > kSide) {
        *theError = "board size out of range";
        return false;
    }
    std::map<std::string, std::string> aValues;
    std::string aTag, *aValue = nullptr;
    bool anInName = false;
    for (char ch : theText) {
        if (ch == '\r' || ch == '\n')
            continue;
        if (ch == '#') {
            if (anInName) {
                anInName = false;
                // std::map does not move its elements when others are added, so this pointer stays
                // valid. A repeated tag appends to its earlier value.
                aValue = &aValues[aTag];
            } else {
                anInName = true;
                aTag.clear();
            }
            continue;
        }
        if (anInName)
            aTag += ch;
        else if (aValue)
            *aValue += ch;
        else {
            *theError = "characters before the first tag";
            return false;
        }
    }
    Layout aLayout;
    aLayout.mRows = theRows;
    aLayout.mCols = theCols;
    aLayout.mUuid = aValues["uuid"];
    aLayout.mName = aValues["name"];
    aLayout.mTitle = aValues["title"];
    aLayout.mDifficulty = std::atoi(aValues["difficulty"].c_str());
    const std::string& aData = aValues["data"];
    if (static_cast<int>(aData.size()) != theRows * theCols) {
        *theError =
            "the data block holds " + std::to_string(aData.size()) + " cells, not " + std::to_string(theRows * theCols);
        return false;
    }
    for (int r = 0; r < theRows; r++)
        for (int c = 0; c < theCols; c++) {
            // The text is packed to the board's width while cells are numbered 16 to a row: with
            // ten columns, row 2, column 3 is character 23 but cell 35.
            int aCell = CellIndex(r, c);
            char ch = aData[static_cast<size_t>(r * theCols + c)];
            if (std::string("0XBS?+-").find(ch) == std::string::npos) {
                *theError = std::string("illegal cell character '") + ch + "' in row " + std::to_string(r) +
                            ", column " + std::to_string(c);
                return false;
            }
            aLayout.mInside.Set(aCell);
            aLayout.SetChar(aCell, ch);
        }
    // SetChar leaves the supply alone, so it is worked out once the whole board is in place.
    aLayout.ComputeStartSupply();
    *theLayout = aLayout;
    return true;
}

std::string LevelText(const Layout& theLayout)
{
    std::string aText = "#uuid#" + theLayout.mUuid + "\n#name#" + theLayout.mName + "\n#title#" + theLayout.mTitle +
                        "\n#difficulty#" + std::to_string(theLayout.mDifficulty) + "\n#data#\n";
    for (const std::string& aRow : theLayout.DataRows())
        aText += aRow + "\n";
    return aText;
}

// ---- Lanes -------------------------------------------------------------------------------------

Lanes::Lanes(int theRows, int theCols) : mRows(theRows), mCols(theCols)
{
    for (int aCell = 0; aCell < kCells; aCell++)
        for (int d = 0; d < 4; d++) {
            // Cells outside a smaller board keep these values: an empty lane behind and no
            // neighbour.
            mBehind[aCell][d] = Bits();
            mNext[aCell][d] = -1;
            int r = RowOf(aCell), c = ColOf(aCell);
            if (r >= theRows || c >= theCols)
                continue;
            int nr = r, nc = c;
            Step(nr, nc, d);
            if (nr >= 0 && nr < theRows && nc >= 0 && nc < theCols)
                mNext[aCell][d] = static_cast<int16_t>(CellIndex(nr, nc));
            int br = r, bc = c;
            // Walks against the travel up to the entry edge. For row 2, column 3 and RIGHT it
            // collects columns 2, 1 and 0 of row 2.
            for (;;) {
                Step(br, bc, d, -1);
                if (br < 0 || br >= theRows || bc < 0 || bc >= theCols)
                    break;
                mBehind[aCell][d].Set(CellIndex(br, bc));
            }
        }
}

// The lock covers both lookup and building, so threads asking for the same size share one table.
// Each table sits behind a unique_ptr that is not replaced afterwards, so the returned reference
// stays valid when other sizes are added.
const Lanes& Lanes::For(int theRows, int theCols)
{
    static std::mutex sLock;
    static std::map<int, std::unique_ptr<Lanes>> sTables;
    std::lock_guard<std::mutex> aGuard(sLock);
    // Columns stay below 100, so each size has its own key: 16 x 10 gives 1610.
    auto& aTable = sTables[theRows * 100 + theCols];
    if (!aTable)
        aTable = std::make_unique<Lanes>(theRows, theCols);
    return *aTable;
}

// ---- Position ----------------------------------------------------------------------------------

Position::Position(const Layout& theLayout)
    : mLayout(&theLayout), mLanes(&Lanes::For(theLayout.mRows, theLayout.mCols)), mMovable(theLayout.mStart)
{ }

bool Position::CanFillFrom(int theCell, int theDir) const
{
    Bits anOccupied = Occupied();
    if (anOccupied.Test(theCell))
        return false;
    // The edge of the board stops no tile, and the -1 it gives must be ruled out before it reaches
    // Test as a bit index.
    int aNext = mLanes->mNext[theCell][theDir];
    return aNext >= 0 && anOccupied.Test(aNext) && !mLayout->mBouncer.Test(aNext) &&
           !mLanes->mBehind[theCell][theDir].Intersects(anOccupied);
}

int Position::FillDirection(int theCell) const
{
    for (int d = 0; d < 4; d++)
        if (CanFillFrom(theCell, d))
            return d;
    return -1;
}

bool Position::CanPullFrom(int theCell, int theDir) const
{
    return mMovable.Test(theCell) && !mLayout->mSticky.Test(theCell) &&
           !mLanes->mBehind[theCell][theDir].Intersects(Occupied());
}

// Tries up, right, down, left and returns the first that works.
int Position::PullDirection(int theCell) const
{
    for (int d = 0; d < 4; d++)
        if (CanPullFrom(theCell, d))
            return d;
    return -1;
}

// Reads the lane, direction and, for a pull, the place; mCell is not used. The position changes
// after the last check, so a refused move leaves it as it was. The supply needs no update, because
// Supply derives it from the number of movable tiles.
bool Position::Apply(const Move& theMove, std::string* theError)
{
    if (mSolved) {
        *theError = "the puzzle is already solved";
        return false;
    }
    int aLimit = IsVertical(theMove.mDir) ? mLayout->mCols : mLayout->mRows;
    if (theMove.mIndex < 0 || theMove.mIndex >= aLimit) {
        *theError = "lane " + std::to_string(theMove.mIndex) + " is off the board";
        return false;
    }
    // Walk the lane from its entry edge to its first tile, as a shot does.
    int r = 0, c = 0;
    // The entry edge lies opposite to the travel: a shot going up enters at the bottom row.
    switch (theMove.mDir) {
    case UP:
        r = mLayout->mRows - 1;
        c = theMove.mIndex;
        break;
    case RIGHT:
        r = theMove.mIndex;
        c = 0;
        break;
    case DOWN:
        r = 0;
        c = theMove.mIndex;
        break;
    default:
        r = theMove.mIndex;
        c = mLayout->mCols - 1;
        break;
    }
    Bits anOccupied = Occupied();
    // Counts the empty cells crossed before the first tile; aStop stays -1 when the lane has none.
    int aSteps = 0;
    int aStop = -1;
    for (;;) {
        if (anOccupied.Test(CellIndex(r, c))) {
            aStop = CellIndex(r, c);
            break;
        }
        int nr = r, nc = c;
        Step(nr, nc, theMove.mDir);
        if (nr < 0 || nr >= mLayout->mRows || nc < 0 || nc >= mLayout->mCols)
            break;
        r = nr;
        c = nc;
        aSteps++;
    }
    if (theMove.mKind == 'A') {
        if (Supply() < 1) {
            *theError = "no tile left in the supply";
            return false;
        }
        if (aStop < 0) {
            *theError = "the lane is empty: the tile flies through";
            return false;
        }
        if (aSteps == 0) {
            *theError = "the lane's first cell holds a tile";
            return false;
        }
        if (mLayout->mBouncer.Test(aStop)) {
            *theError = "the tile bounces back off a bouncer";
            return false;
        }
        // The tile rests one cell short of the one it hit. Shot right along row 2 with the first
        // tile at column 5, it crosses five cells and lands at column 4. The check on aSteps
        // ensures that this cell is on the board.
        int lr = RowOf(aStop), lc = ColOf(aStop);
        Step(lr, lc, theMove.mDir, -1);
        mMovable.Set(CellIndex(lr, lc));
        // Only a landing can fill a target, so the solved state is worked out here. Loose tiles
        // elsewhere do not prevent it.
        mSolved = (mLayout->mTarget & ~mMovable).None();
        return true;
    }
    if (aStop < 0 || !mMovable.Test(aStop) || mLayout->mSticky.Test(aStop)) {
        *theError = "the lane's first tile cannot be pulled";
        return false;
    }
    // The place in the move text must match the tile actually reached, so a solution that has
    // drifted from the board is refused instead of pulling another tile.
    int aPos = IsVertical(theMove.mDir) ? RowOf(aStop) : ColOf(aStop);
    if (aPos != theMove.mPos) {
        *theError =
            "the pulled tile stands at " + std::to_string(aPos) + ", the move says " + std::to_string(theMove.mPos);
        return false;
    }
    mMovable.Reset(aStop);
    return true;
}

// Moves before a failing one stay applied. Apply refuses anything after the board is solved, so a
// solution with extra moves at its end fails too.
bool Position::Play(const std::vector<Move>& theMoves, std::string* theError)
{
    for (size_t i = 0; i < theMoves.size(); i++) {
        std::string aReason;
        if (!Apply(theMoves[i], &aReason)) {
            *theError = "move " + std::to_string(i + 1) + " (" + theMoves[i].ToText() + "): " + aReason;
            return false;
        }
    }
    if (!mSolved) {
        *theError = "the moves leave " + std::to_string(EmptyTargets().Count()) + " targets empty";
        return false;
    }
    return true;
}

} // namespace PuzzleTools

namespace PuzzleTools {

std::string BoardDigest(const std::string& theLevelText)
{
    size_t aData = theLevelText.find("#data#");
    if (aData == std::string::npos)
        return std::string();
    std::string aBoard;
    // Skips the six characters of the tag. Leaving out CR and LF gives the same digest whatever
    // the line ends.
    for (size_t i = aData + 6; i < theLevelText.size(); ++i)
        if (theLevelText[i] != '\r' && theLevelText[i] != '\n')
            aBoard += theLevelText[i];
    std::array<uint8_t, 16> aDigest = Quib::MD5Digest(reinterpret_cast<const uint8_t*>(aBoard.data()), aBoard.size());
    std::string aHex;
    for (uint8_t aByte : aDigest) {
        char aPair[3];
        // Two digits per byte keep leading zeros (10 becomes "0a"), so the result has a fixed
        // length of 32.
        std::snprintf(aPair, sizeof aPair, "%02x", aByte);
        aHex += aPair;
    }
    return aHex;
}

} // namespace PuzzleTools
