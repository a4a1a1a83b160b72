// The game's title and loading screen.
#pragma once

#include "studio/TitleScreen.h"

class GameApp;

class TitleScreen : public ZoTitleScreen {
public:
    explicit TitleScreen(const ZoTitleScreenInfo& theInfo) : ZoTitleScreen(theInfo) { }

    // Stands still without the focus; the play link fades in as the full bar fades out.
    void Update() override;
    // The link spans the loading bar's width.
    void PlaceLink() override;
    // While the first start prepares the in-game music, the player is told why it takes longer.
    std::string GetStatusText() override;
};

TitleScreen* CreateTitleScreen(GameApp* theApp);
