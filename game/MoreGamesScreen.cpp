// The more-games screen.
#include "game/MoreGamesScreen.h"

#include "framework/graphics/Graphics.h"
#include "framework/net/InternetManager.h"
#include "framework/widgets/MoreGamesButton.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"

namespace {
// Shows up to four advertisements through openings in a full-screen picture, with a button back to
// the main menu. The constructor fetches the advertisements and ties one button to each slot;
// AttachToManager puts those buttons behind the screen, so that the picture drawn over them frames
// them. The buttons are separate widgets, so Resize has to place them in the manager's
// coordinates.
const Quib::Rect kAdPlaces[MoreGamesScreen::kAdCount] = {{57, 107, 250, 150},
                                                         {333, 107, 250, 150},
                                                         {57, 276, 250, 150},
                                                         {333, 276, 250, 150}};
} // namespace

MoreGamesScreen::MoreGamesScreen(GameApp* theApp) : mApp(theApp)
{
    mMouseVisible = false;
    mHasHoles = true;
    mIsTranslucent = true;
    if (theApp->mInternetManager != nullptr)
        theApp->mInternetManager->GetMoreGamesAds(&mAds, false);
    // Pads or trims the list to four entries. This must come before the loop that takes the
    // entries' addresses, and mAds must not change size afterwards, or the buttons' pointers would
    // dangle.
    mAds.resize(kAdCount);
    // A slot without an advertisement is a disabled button; the picture's niche shades it.
    for (int i = 0; i < kAdCount; ++i)
        mAdButtons[i] = new Quib::MoreGamesButton(&mAds[i]);
    mBackButton = MakeButton(theApp, 0, this, "BACK TO MAIN MENU", 1, nullptr, 3);
}

MoreGamesScreen::~MoreGamesScreen()
{
    mApp->FreeImageGroupCaches(GROUP_MORE_GAMES);
    // The buttons go while mAds, which they point into, still exists; members are destroyed after
    // this body.
    for (Quib::MoreGamesButton* aButton : mAdButtons)
        delete aButton;
    delete mBackButton;
}

void MoreGamesScreen::AttachToManager(Quib::WidgetManager* theManager)
{
    Widget::AttachToManager(theManager);
    for (Quib::MoreGamesButton* aButton : mAdButtons) {
        theManager->AddWidget(aButton);
        // Each button is moved below the screen. Left in front, it would cover the picture's frame
        // around its opening.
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
        // The places are relative to the screen's corner, so theX and theY are added: the second
        // slot of a screen at (10, 0) starts at x = 343.
        mAdButtons[i]->Resize(theX + aPlace.mX, theY + aPlace.mY, aPlace.mWidth, aPlace.mHeight);
    }
    // The button is centred under the two columns: 147 + 346 / 2 = 320, midway between 57 and 583.
    // It keeps the height it was made with.
    mBackButton->Resize(theX + 147, theY + 441, 346, mBackButton->mHeight);
}

void MoreGamesScreen::Draw(Quib::Graphics* g)
{
    if (Quib::Image* aPicture = mApp->ZoApp::GetImage(IMAGE_MORE_GAMES_SCREEN))
        g->DrawImage(aPicture, 0, 0);
}

void MoreGamesScreen::OnButtonRelease(int theId)
{
    // 0 is the id the constructor gave the back button.
    if (theId == 0)
        mApp->LeaveMoreGamesToMainMenu();
}
