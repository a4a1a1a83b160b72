// The more-games screen.
#include "game/MoreGamesScreen.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/net/InternetManager.h"
#include "framework/widgets/MoreGamesButton.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"

namespace {
const Quib::Rect kAdPlaces[MoreGamesScreen::kAdCount] = {{57, 107, 250, 150},
                                                         {333, 107, 250, 150},
                                                         {57, 276, 250, 150},
                                                         {333, 276, 250, 150}};

// Without any advertisement one panel covers the four openings and says so.
const Quib::Rect kNothingPanel(51, 101, 538, 331);
const Quib::Color kPanelFill(238, 230, 213);
const Quib::Color kPanelRim(112, 62, 30);
const Quib::Color kPanelText(176, 82, 44);
} // namespace

MoreGamesScreen::MoreGamesScreen(GameApp* theApp) : mApp(theApp)
{
    mMouseVisible = false;
    mHasHoles = true;
    mIsTranslucent = true;
    if (theApp->mInternetManager != nullptr)
        theApp->mInternetManager->GetMoreGamesAds(&mAds, false);
    mAds.resize(kAdCount);
    for (int i = 0; i < kAdCount; ++i)
        mAdButtons[i] = new Quib::MoreGamesButton(&mAds[i]);
    // An empty slot shows nothing at all rather than a black box.
    for (Quib::MoreGamesButton* aButton : mAdButtons)
        aButton->SetVisible(aButton->mAd->mImage != nullptr);
    mBackButton = MakeButton(theApp, 0, this, "BACK TO MAIN MENU", 1, nullptr, 3);
}

MoreGamesScreen::~MoreGamesScreen()
{
    mApp->FreeImageGroupCaches(GROUP_MORE_GAMES);
    for (Quib::MoreGamesButton* aButton : mAdButtons)
        delete aButton;
    delete mBackButton;
}

void MoreGamesScreen::AttachToManager(Quib::WidgetManager* theManager)
{
    Widget::AttachToManager(theManager);
    for (Quib::MoreGamesButton* aButton : mAdButtons) {
        theManager->AddWidget(aButton);
        theManager->PutBehind(aButton, this);
    }
    theManager->AddWidget(mBackButton);
}

void MoreGamesScreen::DetachFromManager(Quib::WidgetManager* theManager)
{
    Widget::DetachFromManager(theManager);
    for (Quib::MoreGamesButton* aButton : mAdButtons)
        theManager->RemoveWidget(aButton);
    theManager->RemoveWidget(mBackButton);
}

void MoreGamesScreen::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Widget::Resize(theX, theY, theWidth, theHeight);
    for (int i = 0; i < kAdCount; ++i) {
        const Quib::Rect& aPlace = kAdPlaces[i];
        mAdButtons[i]->Resize(theX + aPlace.mX, theY + aPlace.mY, aPlace.mWidth, aPlace.mHeight);
    }
    mBackButton->Resize(theX + 147, theY + 441, 346, mBackButton->mHeight);
}

bool MoreGamesScreen::HasAds() const
{
    for (const Quib::MoreGamesAd& anAd : mAds)
        if (anAd.mImage != nullptr)
            return true;
    return false;
}

void MoreGamesScreen::Draw(Quib::Graphics* g)
{
    // An opening without an advertisement is filled as the screen's title plate, not left open.
    for (int i = 0; i < kAdCount; ++i) {
        if (mAds[size_t(i)].mImage != nullptr)
            continue;
        g->SetColor(kPanelFill);
        g->FillRect(kAdPlaces[i]);
    }
    if (Quib::Image* aPicture = mApp->ZoApp::GetImage(IMAGE_MORE_GAMES_SCREEN))
        g->DrawImage(aPicture, 0, 0);
    if (HasAds())
        return;
    const Quib::Rect& P = kNothingPanel;
    g->SetColor(kPanelRim);
    g->FillRect(P);
    g->SetColor(kPanelFill);
    g->FillRect(P.mX + 2, P.mY + 2, P.mWidth - 4, P.mHeight - 4);
    const struct {
        int mFont;
        int mY;
        const char* mText;
    } kLines[] = {{FONT_GARAMOND24, 256, "No other games to show"},
                  {FONT_GARAMOND14, 290, "There are none on offer just now."}};
    for (const auto& aLine : kLines) {
        Quib::ImageFont* aFont = mApp->GetFont(aLine.mFont);
        if (aFont == nullptr)
            continue;
        g->SetFont(aFont);
        g->SetColor(kPanelText);
        g->DrawString(aLine.mText, P.mX + (P.mWidth - aFont->StringWidth(aLine.mText)) / 2, aLine.mY);
    }
}

void MoreGamesScreen::OnButtonRelease(int theId)
{
    if (theId == 0)
        mApp->LeaveMoreGamesToMainMenu();
}
