// The game's main menu: PLAY, OPTIONS, MORE GAMES and QUIT on the menu picture, a greeting, a
// link to change the player, moving hair, sea and sparks, and a face that smiles or frowns.
#pragma once

#include <cstdint>

#include "game/Sprites.h"
#include "studio/MainMenu.h"

class CenteredLinkWidget;
class GameApp;
class GameButton;

class MainMenu : public ZoMainMenu {
public:
    static constexpr int kProfileLinkId = 101;
    static constexpr int kProfileHoverId = 100;

    CenteredLinkWidget* mProfileLink = nullptr; // owned
    SpriteList mSprites;                        // owned
    int32_t mFaceShown = -1;                    // ImageId; -1 none
    int32_t mFaceWanted = -1;
    double mFaceAlpha = 0;

    explicit MainMenu(const ZoMainMenuInfo& theInfo);
    ~MainMenu() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void OrderChanged() override;
    void Update() override;
    void Draw(Quib::Graphics* g) override;
    void OnButtonRelease(int theId) override;

    GameButton* MakeMenuButton(int theId, int theImage);
    GameApp* GetGameApp() const;
};

MainMenu* ShowMainMenu(GameApp* theApp);
