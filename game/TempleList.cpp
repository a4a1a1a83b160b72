// The temple screen's puzzle list: building the slots and their thumbnails, medals, the mystery
// puzzle's unlock, and drawing the slots with the pointer light and the twinkle.
#include "game/TempleList.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/ResourceTables.h"
#include "game/TempleScreen.h"
#include "game/UnlockEffect.h"
#include "puzzle/Exception.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/OldGrid.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

namespace {

// Builds the puzzle slots of the temple screen and draws them. RebuildList makes one slot per
// puzzle in index order, so slot i stands for puzzle i, and renders its pictures in advance;
// DrawSlots then copies them and adds the pointer light, twinkle, cursor and overlays. Drawing and
// pointer tests take their coordinates from GetSlotPosition, which depends on the shared scroll
// state mFirstVisible and mScrollDiff. CheckMysteryUnlock needs the list to be built, and scrolls
// to its end before it places the effect.
constexpr int32_t kCellSize = 6; // thumbnail cells: 16 x 6 = 96
constexpr int32_t kCellCount = 16;
constexpr int32_t kLightReach = 64; // pixels around the pointer that the light reaches

// Floor division, for rows above the view.
int32_t FloorDiv(int32_t theValue, int32_t theDivisor)
{
    // C++ division rounds towards zero, so -3 / 4 is 0; the nonzero remainder and the differing
    // signs turn that into -1. An exact -4 / 4 stays -1.
    int32_t aQuotient = theValue / theDivisor;
    return (theValue % theDivisor != 0 && (theValue < 0) != (theDivisor < 0)) ? aQuotient - 1 : aQuotient;
}

} // namespace

int32_t MedalFor(const PuzzleRecord* theRecord, int32_t theBestKnown)
{
    // No record means the puzzle is unsolved, and without a positive best known count there is
    // nothing to measure against.
    if (theRecord == nullptr || theBestKnown <= 0)
        return MEDAL_NONE;
    if (theRecord->mBestMoves <= theBestKnown)
        return MEDAL_GOLD;
    // With a best known count of 20, up to 20 moves earn gold, up to 25 silver and up to 30
    // bronze; 31 earn nothing.
    if (theRecord->mBestMoves <= theBestKnown + 5)
        return MEDAL_SILVER;
    if (theRecord->mBestMoves <= theBestKnown + 10)
        return MEDAL_BRONZE;
    return MEDAL_NONE;
}

bool TempleSlot::Update(int32_t)
{
    if (mSweep <= kSweepIdle)
        return false;
    // The sweep falls by 3 per update and is held at its idle value. The step that reaches idle
    // still returns true, so the caller learns of that last change as well.
    mSweep = std::max(mSweep - 3, kSweepIdle);
    return true;
}

// ---- Building ---------------------------------------------------------------------------------------

void TempleScreen::RebuildList()
{
    mSlots.clear();
    LevelRecords* aRecords = LevelRecordsOf();
    // Without level records the last puzzle counts as locked.
    bool isLastUnlocked = aRecords != nullptr && aRecords->IsLastPuzzleUnlocked();
    const std::vector<LevelData::PuzzleEntry> aPuzzles = mApp->mLevelData->GetPuzzles();
    for (size_t i = 0; i < aPuzzles.size(); ++i) {
        // A temple's last puzzle waits until every other one is solved; the cave has no such puzzle.
        bool isLocked = i + 1 == aPuzzles.size() && !isLastUnlocked && !IsTutorial();
        AddListEntry(aPuzzles[i].mFile.c_str(), isLocked);
    }
}

void TempleScreen::AddListEntry(const char* theFile, bool theLocked)
{
    const std::string aPath = std::string("levels/") + theFile;
    auto aSlot = std::make_unique<TempleSlot>();
    aSlot->mLocked = theLocked;
    try {
        // One grid serves all slots in turn. The identifier and both pictures below are taken from
        // the puzzle loaded here, so they must be finished before the next entry is added.
        mThumbnailGrid->LoadFromFile(aPath.c_str());
    } catch (const Utility::Exception& anError) {
        // The puzzle is left out: a blank slot that starts nothing, so the others keep their places.
        NoteDamagedPuzzle(aPath, anError.what());
        // The slot gets both pictures as any other does, so drawing needs no special case for it.
        aSlot->mDamaged = true;
        for (auto* anImage : {&aSlot->mBoardImage, &aSlot->mPictureImage}) {
            *anImage = std::make_unique<Quib::MemoryImage>(mApp);
            (*anImage)->Create(TempleLayout::kSlotSize, TempleLayout::kSlotSize);
            Quib::Graphics g(anImage->get());
            g.SetColor(Quib::Color::Black);
            g.FillRect(0, 0, TempleLayout::kSlotSize, TempleLayout::kSlotSize);
            (*anImage)->ForceTransparencyFlags(false, false);
        }
        // The slot is added even though it failed, because the selection, the lock and the first
        // unsolved puzzle are all found by index.
        mSlots.push_back(std::move(aSlot));
        return;
    }
    const Uuid& aUuid = mThumbnailGrid->GetUuid();
    User* aUser = TempleUser();
    PuzzleRecord* aRecord = aUser != nullptr ? aUser->GetRecord(aUuid) : nullptr;

    aSlot->mMedal = MedalFor(aRecord, mApp->mMaxedScores->GetMoves(aUuid));
    // Having a record is what makes a puzzle solved, whatever medal it earned.
    aSlot->mSolved = aRecord != nullptr;
    aSlot->mSweep = kSweepIdle;
    auto aThumbnail = [this](bool theDrawPicture, bool theLit) {
        auto anImage = std::make_unique<Quib::MemoryImage>(mApp);
        anImage->Create(TempleLayout::kSlotSize, TempleLayout::kSlotSize);
        // Opaque pictures: what the board leaves undrawn is black, and they blit without blending.
        Quib::Graphics g(anImage.get());
        g.SetColor(Quib::Color::Black);
        g.FillRect(0, 0, TempleLayout::kSlotSize, TempleLayout::kSlotSize);
        mThumbnailGrid->Draw(&g, true, theDrawPicture, true);
        // Opaque from here on, as the screen the light is otherwise added on (the same rounding).
        anImage->ForceTransparencyFlags(false, false);
        // The offsets cancel: the slot's part of the light starts at kLightRim in the light
        // picture and is drawn at -kLightRim, so it lands at 0, 0 of the thumbnail.
        if (theLit)
            DrawSlotLight(&g, -kLightRim, -kLightRim,
                          Quib::Rect(kLightRim, kLightRim, TempleLayout::kSlotSize, TempleLayout::kSlotSize));
        anImage->ForceTransparencyFlags(false, false); // drawing marks the flags for a new look
        return anImage;
    };
    aSlot->mBoardImage = aThumbnail(false, false);
    // The light is baked into the picture of solved puzzles only, matching DrawSlots, which adds
    // just the rim around them.
    aSlot->mPictureImage = aThumbnail(true, aSlot->mSolved);
    mSlots.push_back(std::move(aSlot));
}

int32_t TempleScreen::FindFirstUnsolved() const
{
    User* aUser = TempleUser();
    const std::vector<LevelData::PuzzleEntry> aPuzzles = mApp->mLevelData->GetPuzzles();
    // Without a player the first puzzle counts as unsolved. The result is -1 when everything is
    // solved or the level has no puzzles.
    for (size_t i = 0; i < aPuzzles.size(); ++i)
        if (aUser == nullptr || aUser->GetRecord(aPuzzles[i].mUuid) == nullptr)
            return int32_t(i);
    return -1;
}

void TempleScreen::CheckMysteryUnlock()
{
    LevelRecords* aRecords = LevelRecordsOf();
    int32_t aCount = mApp->mLevelData->GetLevelPuzzleCount(gTempleNames[mLevel]);
    // The last puzzle opens once all the others are solved: 15 completed out of 16 suffice. The
    // test for an empty list keeps aLast below from becoming -1.
    if (IsTutorial() || aRecords == nullptr || GetCount() == 0 || aRecords->IsLastPuzzleUnlocked() ||
        aRecords->GetCompletedCount() < aCount - 1)
        return;
    // Scrolling comes first, because the slot position worked out next depends on the first
    // visible slot and the scroll offset.
    ScrollToEnd();
    int32_t aLast = GetCount() - 1;
    // The row is counted from the top of the view: with 4 columns, last slot 17 and first visible
    // slot 4, the column is 1 and the row 4 - 1 = 3.
    Quib::Point aSlot = GetSlotPosition(aLast % gTempleLayout.mColumns,
                                        aLast / gTempleLayout.mColumns - mFirstVisible / gTempleLayout.mColumns);
    mUnlockEffect = std::make_unique<UnlockEffectWidget>(mApp, aSlot.mX + TempleLayout::kSlotSize / 2,
                                                         aSlot.mY + TempleLayout::kSlotSize / 2);
    // The effect spans the whole game area, while its centre stays on the slot as given above.
    mUnlockEffect->Resize(0, 0, mApp->mWidth, mApp->mHeight);
    // The record remembers the unlock, so later calls return early. The slot's own flag is cleared
    // too, since the list is not rebuilt here.
    aRecords->SetLastPuzzleUnlocked(true);
    mSlots[size_t(aLast)]->mLocked = false;
    mApp->PlaySample(SOUND_CHAIN_BREAKING);
}

void TempleScreen::ScrollToEnd()
{
    mScrolling = false;
    mScrollDiff = 0.0f;
    mScrollDir = 1;
    int32_t aColumns = gTempleLayout.mColumns;
    // Rounded up so that a partly filled last row counts: 17 slots in 4 columns make 5 rows. If 4
    // rows are shown, the first visible slot becomes 4.
    int32_t aRows = (GetCount() + aColumns - 1) / aColumns;
    mFirstVisible = std::max(0, (aRows - gTempleLayout.mRows) * aColumns);
    // The scrollbar counts rows, whereas mFirstVisible counts slots and is a multiple of the
    // column count.
    SetScrollbarValue(mFirstVisible / aColumns);
    mApp->mLevelData->mCurrentPuzzle = -1;
    MarkDirty();
}

// ---- Drawing ----------------------------------------------------------------------------------------

Quib::Point TempleScreen::GetSlotPosition(int32_t theColumn, int32_t theRow) const
{
    // mScrollDiff is a fraction of a row, and a positive one moves the slots up: row 1 at 0.25
    // with a pitch of 100 lies 75 pixels below the top of the grid.
    return Quib::Point(gTempleLayout.mOriginX + gTempleLayout.mMarginX + gTempleLayout.GetPitchX() * theColumn,
                       gTempleLayout.mOriginY + gTempleLayout.mMarginY +
                           int32_t((float(theRow) - mScrollDiff) * float(gTempleLayout.GetPitchY())));
}

Quib::Point TempleScreen::GetDrawnSlotPosition(int32_t theIndex) const
{
    int32_t aColumns = gTempleLayout.mColumns;
    // Slots above the view need a negative row: slot 3 with first visible slot 4 and 4 columns
    // gives column 3, row -1. Taking the column from theIndex directly relies on mFirstVisible
    // starting a row.
    return GetSlotPosition(theIndex % aColumns, FloorDiv(theIndex - mFirstVisible, aColumns));
}

bool TempleScreen::IsPointerNearSlot(int32_t theIndex) const
{
    if (mWidgetManager == nullptr)
        return false;
    Quib::Point aSlot = GetDrawnSlotPosition(theIndex);
    // The manager's pointer position is turned into this screen's coordinates, in which the slots
    // are placed.
    int32_t x = mWidgetManager->mMouseX - mX;
    int32_t y = mWidgetManager->mMouseY - mY;
    // This plain box test spares the slots far from the pointer the glow calculation for their 256
    // cells.
    return x >= aSlot.mX - kLightReach && x < aSlot.mX + TempleLayout::kSlotSize + kLightReach &&
           y >= aSlot.mY - kLightReach && y < aSlot.mY + TempleLayout::kSlotSize + kLightReach;
}

int32_t TempleScreen::GetCellGlow(int32_t theIndex, int32_t theCellRow, int32_t theCellCol) const
{
    if (mWidgetManager == nullptr)
        return 0;
    Quib::Point aSlot = GetDrawnSlotPosition(theIndex);
    // The distance is measured from the centre of the cell, so a whole cell shares one alpha.
    int32_t dx = aSlot.mX + kCellSize * theCellCol + kCellSize / 2 - (mWidgetManager->mMouseX - mX);
    int32_t dy = aSlot.mY + kCellSize * theCellRow + kCellSize / 2 - (mWidgetManager->mMouseY - mY);
    int32_t d = int32_t(std::sqrt(double(dx * dx + dy * dy)));
    // 262144 below is 64 cubed and has to change together with kLightReach. At distance 32 the
    // glow is 255 - 31 = 224. Stopping at 64 also keeps the product small enough for 32 bits.
    if (d >= kLightReach)
        return 0;
    // A cubic fall-off from 255 at the pointer to 0 at the edge of its reach.
    return 255 - (d * d * d * 255) / 262144;
}

void TempleScreen::DrawSlots(Quib::Graphics* theGraphics, int32_t theFirstUnsolved, bool isTemple)
{
    // The clip is set on a copy, so the caller's graphics keeps its own.
    Quib::Graphics aClipped(*theGraphics);
    Quib::Graphics* g = &aClipped;
    g->ClipRect(gTempleLayout.GetBoardRect());
    int32_t aColumns = gTempleLayout.mColumns;
    int32_t aFirst = mFirstVisible;
    int32_t aTopRow = 0;
    // With a negative offset the slots sit lower and part of the row above shows. Drawing then
    // starts one row earlier: at -0.5, row -1 lies half a pitch above the first row.
    if (mScrollDiff < 0.0f && mFirstVisible > 0) {
        aFirst = mFirstVisible - aColumns;
        aTopRow = -1;
    }
    // A positive offset moves the rows up and uncovers part of one more row at the bottom.
    int32_t aLastRow = mScrollDiff > 0.0f ? gTempleLayout.mRows : gTempleLayout.mRows - 1;
    int32_t aCount = GetCount();

    if (isTemple && aFirst < aCount) {
        if (Quib::Image* aPattern = mApp->GetImage(IMAGE_PUZZLEPATTERN)) {
            // The pattern is centred on the first slot drawn, so it moves with the scrolling, and
            // it is painted first so that the slots lie on top.
            Quib::Point aCell = GetSlotPosition(0, aTopRow);
            g->DrawImage(aPattern, aCell.mX - (aPattern->GetWidth() - TempleLayout::kSlotSize) / 2,
                         aCell.mY - (aPattern->GetHeight() - TempleLayout::kSlotSize) / 2);
        }
    }

    for (int32_t i = aFirst; i < aCount; ++i) {
        // With 4 columns, aFirst 4 and aTopRow -1, slot 9 falls in row -1 + 5 / 4 = 0.
        int32_t aRow = aTopRow + (i - aFirst) / aColumns;
        if (aRow > aLastRow)
            break;
        Quib::Point aPos = GetSlotPosition((i - aFirst) % aColumns, aRow);
        int32_t x = aPos.mX;
        int32_t y = aPos.mY;
        TempleSlot& aSlot = *mSlots[size_t(i)];
        if (aSlot.mSolved) {
            // The light's part over the slot is in the lit picture already; only its rim is added here.
            g->DrawImage(aSlot.mPictureImage.get(), x, y);
            // Four strips make up the rim: the top and bottom ones include the corners and the
            // side ones are just as tall as the slot. They must not overlap, because additive
            // drawing would brighten the shared pixels twice.
            constexpr int32_t kSide = TempleLayout::kSlotSize;
            constexpr int32_t kOuter = kSide + 2 * kLightRim;
            for (const Quib::Rect& aStrip :
                 {Quib::Rect(0, 0, kOuter, kLightRim), Quib::Rect(0, kLightRim + kSide, kOuter, kLightRim),
                  Quib::Rect(0, kLightRim, kLightRim, kSide),
                  Quib::Rect(kLightRim + kSide, kLightRim, kLightRim, kSide)})
                DrawSlotLight(g, x - kLightRim, y - kLightRim, aStrip);
            // Colorizing makes the alpha set for each cell take effect. It is turned off again
            // afterwards so that later pictures are drawn plain.
            g->SetColorizeImages(true);
            if (IsPointerNearSlot(i)) {
                // Around the pointer the finished picture shows the puzzle it was made from.
                for (int32_t aCellRow = 0; aCellRow < kCellCount; ++aCellRow) {
                    for (int32_t aCellCol = 0; aCellCol < kCellCount; ++aCellCol) {
                        int32_t a = GetCellGlow(i, aCellRow, aCellCol);
                        if (a <= 0)
                            continue;
                        g->SetColor(Quib::Color(255, 255, 255, a));
                        g->DrawImage(aSlot.mBoardImage.get(), x + kCellSize * aCellCol, y + kCellSize * aCellRow,
                                     Quib::Rect(kCellSize * aCellCol, kCellSize * aCellRow, kCellSize, kCellSize));
                    }
                }
            }
            g->SetColorizeImages(false);
        } else {
            g->DrawImage(aSlot.mBoardImage.get(), x, y);
        }
        if (aSlot.mSweep > kSweepIdle) {
            // A copy holds the narrower clip and the additive mode. As mSweep falls, y - mSweep
            // grows and the twinkle travels down across the slot.
            Quib::Graphics aSweep(*g);
            aSweep.ClipRect(x, y, TempleLayout::kSlotSize, TempleLayout::kSlotSize);
            aSweep.SetDrawMode(Quib::DRAW_ADDITIVE);
            aSweep.DrawImage(mApp->GetImage(IMAGE_PUZZLETWINKLE), x, y - aSlot.mSweep);
        }
        if (i == GetSelection()) {
            g->SetDrawMode(Quib::DRAW_ADDITIVE);
            g->DrawImage(mApp->GetImage(IMAGE_PUZZLECURSOR), x - 4, y - 4);
            // Without this the label, medal and overlays that follow would be drawn additively as
            // well.
            g->SetDrawMode(Quib::DRAW_NORMAL);
        }
        if (i == theFirstUnsolved)
            DrawFirstUnsolvedLabel(g, i, x, y);
        if (isTemple) {
            // The picture is found by arithmetic, so the medal pictures must follow one another in
            // the order of the medal values. A medal takes precedence over the lock.
            if (aSlot.mMedal >= MEDAL_BRONZE && aSlot.mMedal <= MEDAL_GOLD)
                g->DrawImage(mApp->GetImage(IMAGE_MEDAL_BRONZE + aSlot.mMedal - 1), x + 62, y + 75);
            else if (aSlot.mLocked)
                g->DrawImage(mApp->GetImage(IMAGE_LOCKPUZZLEOVERLAY), x - 4, y - 4);
        } else if (mFirstUnsolved != -1 && i > mFirstUnsolved) {
            // In the tutorial the puzzles after the first unsolved one are covered: if that is
            // slot 3, the overlay lies on slot 4 and beyond.
            g->DrawImage(mApp->GetImage(IMAGE_TUTORIALPUZZLEOVERLAY), x, y);
        }
    }
}

std::vector<std::string> TempleScreen::GetFirstUnsolvedLabel(int32_t theSlot)
{
    // The wording depends on the slot index alone: 0 is the first and 8 the last, whatever the
    // length of the list.
    const char* aWhich = theSlot == 0 ? "for the first" : (theSlot == 8 ? "for the last" : "for the next");
    return {"Click here", aWhich, "tutorial", "puzzle"};
}

void TempleScreen::DrawFirstUnsolvedLabel(Quib::Graphics* g, int32_t theSlot, int32_t x, int32_t y)
{
    // White words on the light unsolved board need a dark band behind them to be read.
    constexpr int32_t kLineStep = 15;
    const std::vector<std::string> aLines = GetFirstUnsolvedLabel(theSlot);
    // Four lines of 15 pixels make 60, so in a slot of 96 the text starts 18 pixels down. The band
    // reaches 4 pixels further above and below.
    const int32_t aTextHeight = kLineStep * int32_t(aLines.size());
    const int32_t aTop = y + (TempleLayout::kSlotSize - aTextHeight) / 2;
    g->SetColor(Quib::Color(48, 30, 16, 190));
    g->FillRect(x, aTop - 4, TempleLayout::kSlotSize, aTextHeight + 8);
    g->SetFont(mApp->GetFont(FONT_ARIAL10_BOLD));
    // The alpha swings between 193 and 253, so the words pulse but stay readable and within the
    // valid range.
    g->SetColor(Quib::Color(255, 255, 255, int32_t(std::sin(mUpdateCount * 0.05) * 30.0 + 223.0)));
    // The ascent moves from the top of a line to its baseline, where DrawString places the text.
    const int32_t anAscent = g->GetFont() != nullptr ? g->GetFont()->GetAscent() : 0;
    int32_t aLineY = aTop + anAscent;
    for (const std::string& aLine : aLines) {
        g->DrawString(aLine, x + TempleLayout::kSlotSize / 2 - g->StringWidth(aLine) / 2, aLineY);
        aLineY += kLineStep;
    }
}

void TempleScreen::DrawSlotLight(Quib::Graphics* g, int32_t x, int32_t y, const Quib::Rect& thePart)
{
    Quib::Image* aLight = mApp->GetImage(IMAGE_PUZZLELIGHT);
    if (aLight == nullptr)
        return;
    // The mode and colour are set on a copy, since callers go on drawing with g.
    Quib::Graphics aLit(*g);
    aLit.SetDrawMode(Quib::DRAW_ADDITIVE);
    aLit.SetColorizeImages(true);
    aLit.SetColor(Quib::Color(255, 255, 255, 128));
    // The part keeps its own offset within the light, so strips drawn separately join up as if the
    // whole light had been drawn at x, y.
    aLit.DrawImage(aLight, x + thePart.mX, y + thePart.mY, thePart);
}
