// The game's title and loading screen.
#include "game/TitleScreen.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/HyperlinkWidget.h"
#include "game/GameApp.h"

// Fills in the fonts, colours and bar position for the shared title screen, then overrides how it
// updates, places its link and reports status.
TitleScreen* CreateTitleScreen(GameApp* theApp)
{
    ZoTitleScreenInfo anInfo;
    anInfo.mApp = theApp;
    anInfo.mStatusFontFile = "data\\Praitor24.txt";
    anInfo.mLinkFontFile = "data\\Praitor36.txt";
    anInfo.mLinkColor = Quib::Color(235, 235, 235, 255);
    anInfo.mLinkOverColor = Quib::Color(255, 255, 255, 255);
    anInfo.mLinkY = 430;
    anInfo.mFadeBar = true;
    anInfo.mBarY = 443;
    return new TitleScreen(anInfo);
}

void TitleScreen::Update()
{
    if (!mApp->mHasFocus)
        return;
    ZoTitleScreen::Update();
}

void TitleScreen::PlaceLink()
{
    Quib::MemoryImage* aBar = mTitleImages[IMAGE_BAR];
    // Without the bar image there is no width to copy, so the base class places the link.
    if (aBar == nullptr) {
        ZoTitleScreen::PlaceLink();
        return;
    }
    // Centred on x = 320: a bar 400 wide gives a link from 120 to 520.
    mPlayLink->Resize(320 - aBar->mWidth / 2, 430, aBar->mWidth, 46);
}

std::string TitleScreen::GetStatusText()
{
    auto* anApp = static_cast<GameApp*>(mApp);
    // The message goes once loading is complete, whatever the cache flag says.
    if (mProgress < 1.0 && anApp->mBuildingMusicCache)
        return "PLEASE WAIT, PREPARING THE MUSIC";
    return "";
}
