// The island map's info panel.
#include "game/TempleInfoPanel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/StringUtils.h"
#include "game/GameApp.h"
#include "game/IslandMap.h"
#include "game/ResourceTables.h"
#include "puzzle/LevelData.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

// Shows the island map's panel as two pages that share one fade value: the temple page is drawn
// with opacity mFade and the map page with the remainder of 255. Show and Hide set just the target
// and direction, Update moves mFade in steps, and Draw paints the background and then the pages.
// The temple's numbers come from the current player's records and the level index, while the total
// completed count is read from the map screen. Text passes through FitFont where it has to stay
// inside the frame.
TempleInfoPanel::TempleInfoPanel(GameApp* theApp, IslandMapScreen* theMapScreen)
    : mApp(theApp), mMapScreen(theMapScreen)
{
    Quib::Image* aBack = mApp->GetImage(IMAGE_TEMPLEINFOBACK);
    int32_t aWidth = aBack != nullptr ? aBack->GetWidth() : 0;
    int32_t aHeight = aBack != nullptr ? aBack->GetHeight() : 0;
    // The panel takes its size from the background picture and sits 4 pixels above the bottom
    // edge. Without the picture its size is zero.
    Widget::Resize(10, mApp->mHeight - aHeight - 4, aWidth, aHeight);
}

void TempleInfoPanel::Show(int32_t theTemple)
{
    // Asking again for a temple that is fading in leaves the fade alone, but one that is fading
    // out starts again from 0.
    if (theTemple != mTemple || mFadingOut != 0) {
        mTemple = theTemple;
        mFade = 0;
        mFadingOut = 0;
    }
}

void TempleInfoPanel::Hide()
{
    // mTemple is kept, because its page is still drawn while it fades away.
    mFadingOut = 1;
}

void TempleInfoPanel::Update()
{
    if (!mApp->mHasFocus)
        return;
    Widget::Update();
    if (mFadingOut == 0) {
        // The old value is tested before the step, so the update that reaches 255 is still redrawn
        // and a finished fade causes no more drawing. From 0 the fade takes 26 updates, the last
        // going from 250 to 255.
        if (mFade < 255)
            MarkDirty();
        mFade = std::min(mFade + kFadeStep, 255);
    } else {
        if (mFade > 0)
            MarkDirty();
        mFade = std::max(mFade - kFadeStep, 0);
    }
}

void TempleInfoPanel::GetTempleCounts(int32_t theTemple, int32_t* theCount, int32_t* theSolved,
                                      int32_t* thePerfect) const
{
    User* aUser = mApp->mUserManager->GetCurrentUser();
    // Without a player or records for the level, the solved and perfect counts are 0 while the
    // puzzle count stays real.
    LevelRecords* aRecords = aUser != nullptr ? aUser->GetLevelRecords(theTemple) : nullptr;
    // A level missing from the index has no puzzles, not -1 of them.
    int32_t aCount = std::max(0, mApp->mLevelData->GetLevelPuzzleCount(gTempleNames[theTemple]));
    int32_t aSolved = aRecords != nullptr ? aRecords->GetCompletedCount() : 0;
    int32_t aPerfect = aRecords != nullptr ? aRecords->GetMaxedCount() : 0;
    *theCount = aCount;
    *theSolved = std::min(aSolved, aCount);
    *thePerfect = std::min(aPerfect, aCount);
}

int32_t TempleInfoPanel::FitFont(int32_t theFont, const std::vector<std::string>& theLines) const
{
    // The body sizes, largest first; a font outside them (the gold title) is never swapped.
    static constexpr int32_t kBodyFonts[] = {FONT_GARAMOND20, FONT_GARAMOND14, FONT_GARAMOND12};
    // The margin is taken off both sides: a panel 200 wide leaves 172 pixels for text.
    const int32_t aRoom = mWidth - 2 * kTextMargin;
    auto aFits = [&](int32_t theCandidate) {
        Quib::ImageFont* aFont = mApp->GetFont(theCandidate);
        // A font that cannot be had counts as fitting, which ends the search there instead of
        // measuring through a null pointer.
        return aFont == nullptr || std::all_of(theLines.begin(), theLines.end(), [&](const std::string& theLine) {
                   return aFont->StringWidth(theLine) <= aRoom;
               });
    };
    const int32_t* aStart = std::find(std::begin(kBodyFonts), std::end(kBodyFonts), theFont);
    if (aStart == std::end(kBodyFonts))
        return theFont;
    // The search starts at the requested size and goes down, so text is never enlarged: a request
    // for size 14 tries 14 and then 12.
    for (const int32_t* aFont = aStart; aFont != std::end(kBodyFonts); ++aFont)
        if (aFits(*aFont))
            return *aFont;
    return kBodyFonts[std::size(kBodyFonts) - 1];
}

void TempleInfoPanel::DrawCentredLine(Quib::Graphics* g, int32_t theFont, const std::string& theText, int32_t theY)
{
    DrawLines(g, theFont, {{theText, theY}});
}

void TempleInfoPanel::DrawLines(Quib::Graphics* g, int32_t theFont, const std::vector<Line>& theLines)
{
    std::vector<std::string> aTexts;
    for (const Line& aLine : theLines)
        aTexts.push_back(aLine.mText);
    // The font must be set before the loop, since StringWidth and DrawString both use the font set
    // on g.
    g->SetFont(mApp->GetFont(FitFont(theFont, aTexts)));
    for (const Line& aLine : theLines)
        g->DrawString(aLine.mText, (mWidth - g->StringWidth(aLine.mText)) / 2, aLine.mY);
}

void TempleInfoPanel::DrawMapPage(Quib::Graphics* g, int32_t theAlpha)
{
    g->SetColor(Quib::Color(255, 255, 255, theAlpha));
    DrawCentredLine(g, FONT_GARAMOND14, "Map of", 26);
    DrawCentredLine(g, FONT_GARAMOND24_GOLD, "TESSELON", 61);
    User* aUser = mApp->mUserManager->GetCurrentUser();
    // A missing player is treated like one who has not finished the tutorial.
    if (aUser == nullptr || !aUser->mTutorialDone) {
        DrawLines(g, FONT_GARAMOND20,
                  {{"Welcome to Tesselon!", 111}, {"Play the tutorial", 146}, {"to unlock the game!", 171}});
        return;
    }
    int32_t aCompleted = mMapScreen->mCompletedCount;
    std::vector<Line> aLines = {{"Click on a temple", 101}};
    // Only the first locked temple in index order is announced. When none is locked, the list
    // keeps its first line alone. The lines are gathered first so that one font is chosen for them
    // together.
    for (int32_t k = 0; k < kLevelCount; ++k) {
        if (mApp->IsTempleLocked(aCompleted, k)) {
            aLines.push_back({"New temple opens", 146});
            aLines.push_back({Quib::FormatString("at %d puzzles", mApp->GetTempleThreshold(k)), 171});
            break;
        }
    }
    DrawLines(g, FONT_GARAMOND20, aLines);
    DrawCentredLine(g, FONT_GARAMOND12,
                    Quib::FormatString("%d out of %d puzzles solved", mApp->GetSolvedCount(aCompleted),
                                       mApp->GetTotalPuzzleCount()),
                    196);
}

void TempleInfoPanel::DrawTemplePage(Quib::Graphics* g)
{
    g->SetColor(Quib::Color(255, 255, 255, mFade));
    // The cave has neither stars nor progress bars, so its page ends here.
    if (mTemple == 0) {
        DrawCentredLine(g, FONT_GARAMOND24_GOLD, Quib::UpperCase(gTempleNames[0]), 48);
        DrawLines(g, FONT_GARAMOND20,
                  {{"Click the cave", 103}, {"of the Cyclops", 128}, {"to learn", 153}, {"how to play", 178}});
        return;
    }
    DrawCentredLine(g, FONT_GARAMOND14, "Temple of", 26);
    DrawCentredLine(g, FONT_GARAMOND24_GOLD, Quib::UpperCase(gTempleNames[mTemple]), 61);
    // The title left its own font set, and the width measured below has to be that of the word as
    // drawn here.
    g->SetFont(mApp->GetFont(FONT_GARAMOND14));
    g->DrawString("Difficulty", 52, 111);
    // The word starts at 52, so 64 puts the stars 12 pixels after its end.
    int32_t aStarsX = g->StringWidth("Difficulty") + 64;

    int32_t aFull = 0;
    bool hasHalf = false;
    GetStars(mTemple, &aFull, &hasHalf);
    Quib::Image* aFullStar = mApp->GetImage(IMAGE_DIFFSTARFULL);
    Quib::Image* anOpenStar = mApp->GetImage(IMAGE_DIFFSTAROPEN);
    // Colorizing makes the stars take the page's fade from the colour set above. It stays on until
    // Draw turns it off.
    g->SetColorizeImages(true);
    for (int32_t k = 0; k < 5; ++k)
        g->DrawImage(k < aFull ? aFullStar : anOpenStar, aStarsX + 16 * k, 95);
    // The left 9 pixels of a full star cover the open star already drawn there. Five full stars
    // come without a half, so this stays within the row.
    if (hasHalf)
        g->DrawImage(aFullStar, aStarsX + 16 * aFull, 95, Quib::Rect(0, 0, 9, 15));

    int32_t aCompleted = mMapScreen->mCompletedCount;
    if (mApp->IsTempleLocked(aCompleted, mTemple)) {
        DrawLines(g, FONT_GARAMOND20,
                  {{"Opens", 146}, {Quib::FormatString("at %d puzzles", mApp->GetTempleThreshold(mTemple)), 171}});
        DrawCentredLine(g, FONT_GARAMOND12,
                        Quib::FormatString("%d out of %d puzzles solved", mApp->GetSolvedCount(aCompleted),
                                           mApp->GetTotalPuzzleCount()),
                        196);
        // A locked temple shows its threshold in place of the progress bars.
        return;
    }
    int32_t aCount = 0;
    int32_t aSolved = 0;
    int32_t aPerfect = 0;
    GetTempleCounts(mTemple, &aCount, &aSolved, &aPerfect);
    Quib::Image* aFullBar = mApp->GetImage(IMAGE_PROGRESSFULL);
    int32_t anInner = (aFullBar != nullptr ? aFullBar->GetWidth() : 0) - 6;
    DrawProgressBar(g, ProgressFill(anInner, aSolved, aCount), 3, Quib::FormatString("Solved %d/%d", aSolved, aCount),
                    146);
    DrawProgressBar(g, ProgressFill(anInner, aPerfect, aCount), 3,
                    Quib::FormatString("Perfect %d/%d", aPerfect, aCount), 176);
}

// Temple 4 has the value 5, which gives two full stars and a half; temple 9 has 10, five full
// stars.
void TempleInfoPanel::GetStars(int32_t theTemple, int32_t* theFull, bool* theHalf)
{
    // Half a star per temple: Flora 1, Cupid 1.5, ... Jupiter 5.
    int32_t aValue = theTemple + 1;
    *theFull = aValue / 2;
    *theHalf = aValue % 2 == 1;
}

int32_t TempleInfoPanel::ProgressFill(int32_t theInner, int32_t thePart, int32_t theCount)
{
    // Multiplying first keeps the fraction: 5 of 20 in a width of 154 gives 770 / 20 = 38, whereas
    // 5 / 20 alone would be 0.
    return theCount > 0 ? theInner * thePart / theCount : theInner;
}

void TempleInfoPanel::DrawProgressBar(Quib::Graphics* g, int32_t theFill, int32_t theExtra, const std::string& theText,
                                      int32_t theY)
{
    g->SetColor(Quib::Color(255, 255, 255, mFade));
    g->SetColorizeImages(true);
    int32_t aX = mWidth / 2 - 80;
    int32_t aY = theY - 20;
    g->DrawImage(mApp->GetImage(IMAGE_PROGRESSEMPTY), aX, aY);
    Quib::Image* aFull = mApp->GetImage(IMAGE_PROGRESSFULL);
    if (theFill > 0 && aFull != nullptr) {
        int32_t aHeight = aFull->GetHeight();
        // The solid part covers fill plus extra columns, so a fill of 38 with 3 extra paints
        // columns 0 to 40.
        g->DrawImage(aFull, aX, aY, Quib::Rect(0, 0, theFill + theExtra, aHeight));
        // A soft edge: eight columns whose alpha falls along a quarter cosine.
        for (int32_t k = 0; k < 8; ++k) {
            // With those numbers the edge runs over columns 37 to 44: four lie on the solid part
            // and four beyond it.
            int32_t c = theFill + theExtra - 4 + k;
            // Columns from the picture's last one onwards are skipped, so the edge of a full bar
            // never reads outside the picture.
            if (c >= aFull->GetWidth() - 1)
                continue;
            // The falling alpha is scaled by the page's fade: at full fade k = 0 gives 255 and k =
            // 4 gives 180.
            g->SetColor(Quib::Color(255, 255, 255, int32_t(std::cos(k * 0.196349375) * 255.0 * mFade / 255.0)));
            g->DrawImage(aFull, aX + c, aY, Quib::Rect(c, 0, 1, aHeight));
        }
    }
    // The edge columns changed the colour, so it is set back before the text is drawn.
    g->SetColor(Quib::Color(255, 255, 255, mFade));
    DrawCentredLine(g, FONT_GARAMOND14, theText, theY);
}

void TempleInfoPanel::Draw(Quib::Graphics* g)
{
    // The background is drawn without the fade, so it stays solid while the pages change over it.
    g->SetColorizeImages(false);
    g->DrawImage(mApp->GetImage(IMAGE_TEMPLEINFOBACK), 0, 0);
    if (255 - mFade > 0)
        DrawMapPage(g, 255 - mFade);
    // mTemple is -1 until the first Show, and no name could be looked up for it.
    if (mTemple != -1)
        DrawTemplePage(g);
    g->SetColorizeImages(false);
}
