// The tile supply under the puzzle board.
#include "game/TileQueue.h"

#include <cstdio>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/ImageFont.h"
#include "game/GameApp.h"
#include "game/ResourceTables.h"
#include "puzzle/OldGrid.h"

// Keeps a row of tiles as one horizontal offset each and turns them into single tiles and counted
// bags for drawing. The back of mOffsets is the leftmost tile, where AddTile puts one in and
// RemoveTile takes one out; Update then slides the row one pixel a call towards places one
// GetPitch apart, counted from the back. GetPieces decides what shows, and Draw paints it.
TileQueue::TileQueue(GameApp* theApp, const Quib::Point& thePosition)
    : mApp(theApp), mX(thePosition.mX), mY(thePosition.mY)
{ }

int32_t TileQueue::GetTileWidth() const
{
    Quib::Image* anImage = mApp != nullptr ? mApp->GetImage(IMAGE_GRAYTILE_20X20) : nullptr;
    return anImage != nullptr ? anImage->GetWidth() : 22;
}

void TileQueue::Reset(int32_t theCount)
{
    mOffsets.clear();
    int32_t aPitch = GetPitch();
    // The row starts at rest: three tiles get 2, 1 and 0 pitches, the last being the leftmost.
    for (int32_t k = 0; k < theCount; k++)
        mOffsets.push_back((theCount - 1 - k) * aPitch);
}

void TileQueue::AddTile()
{
    // One tile width left of the row's start, so that it slides in; with the fallback width of 22
    // that takes 22 updates.
    mOffsets.push_back(-GetTileWidth());
}

void TileQueue::RemoveTile()
{
    if (!mOffsets.empty())
        mOffsets.pop_back();
}

void TileQueue::Update()
{
    int32_t aPitch = GetPitch();
    int32_t aCount = GetCount();
    for (int32_t j = 0; j < aCount; j++) {
        int32_t& anOffset = mOffsets[aCount - 1 - j];
        int32_t aPlace = j * aPitch;
        if (anOffset > aPlace)
            anOffset--;
        else if (anOffset < aPlace)
            anOffset++;
    }
}

void TileQueue::Clear()
{
    mOffsets.clear();
    mOffsets.shrink_to_fit();
}

std::vector<TileQueue::Piece> TileQueue::GetPieces() const
{
    std::vector<Piece> aPieces;
    int32_t aLimit = (kMaxSingles - 1) * GetPitch();
    int32_t aCount = GetCount();
    // From the leftmost tile on, until one stands beyond the last single place (one that is still
    // sliding in may stand there for a moment, so the singles can shrink while the row moves).
    int32_t c = aCount;
    int32_t aDrawn = 0;
    // Here c equals k + 1, so a picture belongs to its entry and does not change as tiles come and
    // go at the back. Entry 6 gives 7 % 5 = 2, the third of five consecutive image ids.
    for (int32_t k = aCount - 1; k >= 0 && mOffsets[k] <= aLimit; k--, c--, aDrawn++)
        aPieces.push_back(Piece{false, IMAGE_TILEBLUE01 + c % 5, mX + mOffsets[k] - 1, mY, 0});
    int32_t aRest = aCount - aDrawn;
    if (aRest > 0) {
        int32_t aBags = (aRest + kTilesPerBag - 1) / kTilesPerBag;
        for (int32_t i = 0; i < aBags; i++) {
            // The first bag holds the remainder and the others are full: if a bag took 10, 23
            // tiles would make bags of 3, 10 and 10.
            int32_t aHeld = i == 0 ? aRest - kTilesPerBag * (aBags - 1) : kTilesPerBag;
            aPieces.push_back(Piece{true, IMAGE_BAG, mX + kBagSpacing * i + 312, mY - 16, aHeld});
        }
    }
    return aPieces;
}

void TileQueue::Draw(Quib::Graphics* g)
{
    if (mApp == nullptr)
        return;
    // Separate copies keep the tile colour off the numbers and off the bags, which are drawn
    // through g itself.
    Quib::Graphics aTiles(*g);
    aTiles.SetColorizeImages(true);
    aTiles.SetColor(Mozar::GetTileColour());
    Quib::Graphics aNumbers(*g);
    Quib::Font* aFont = mApp->GetFont(FONT_GARAMOND12_BOLD);
    aNumbers.SetFont(aFont);
    aNumbers.SetColorizeImages(true);
    aNumbers.SetColor(Quib::Color(255, 255, 255));
    int32_t aFontHeight = aFont != nullptr ? aFont->GetHeight() : 0;
    for (const Piece& aPiece : GetPieces()) {
        if (!aPiece.mIsBag) {
            if (Quib::Image* anImage = mApp->GetImage(aPiece.mImage))
                aTiles.DrawImage(anImage, aPiece.mX, aPiece.mY);
            continue;
        }
        if (Quib::Image* aBag = mApp->GetImage(IMAGE_BAG))
            g->DrawImage(aBag, aPiece.mX, aPiece.mY);
        if (aFont != nullptr) {
            char aLabel[16];
            std::snprintf(aLabel, sizeof(aLabel), "%d", static_cast<int>(aPiece.mCount));
            // The label sits right of the bag's corner, on the row's line.
            aNumbers.DrawString(aLabel, aPiece.mX + 35, mY + aFontHeight - 6);
        }
    }
}
