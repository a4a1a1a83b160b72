// The game's options, credits and update-check dialogs.
#pragma once

#include "framework/widgets/UpdateCheckDialog.h"
#include "studio/OptionsDialog.h"

// Declares the game's versions of three stock dialogs and the functions that open two of them.
// Each class changes a few steps of its base: OptionsDialog adds its own buttons and the room for
// them, while the other two keep a GameApp pointer to reach the game screen when they are moved.
class GameApp;

class OptionsDialog : public ZoOptionsDialog {
public:
    // Both ids also pass through the base handler, so they must not match any id it uses.
    enum { ID_HOW_TO_PLAY = 500, ID_MAIN_MENU = 501 };

    Quib::DialogButton* mHowToPlayButton = nullptr; // owned
    Quib::DialogButton* mMainMenuButton = nullptr;  // owned; only when opened from a puzzle
    bool mFromGame = false;

    OptionsDialog(const ZoOptionsInfo& theInfo, bool theFromGame);
    ~OptionsDialog() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void OrderChanged() override;
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    // The base height plus the added row.
    int GetPreferredHeight(int theWidth) override;
    void Draw(Quib::Graphics* g) override;
    void OnButtonRelease(int theId) override;
};

class CreditsDialog : public ZoCreditsDialog {
public:
    // Not owned; it must outlive the dialog, because Move reads it.
    GameApp* mApp;

    CreditsDialog(const ZoCreditsInfo& theInfo, GameApp* theApp);
    void Move(int theX, int theY) override;
};

class GameUpdateCheckDialog : public Quib::UpdateCheckDialog {
public:
    GameApp* mApp;

    GameUpdateCheckDialog(GameApp* theApp, Quib::Image* theComponentImage, Quib::Image* theButtonImage,
                          Quib::Image* theProgressImage, int theId);
    void Move(int theX, int theY) override;
    void Draw(Quib::Graphics* g) override;
};

// theFromGame decides whether the MAIN MENU button exists.
void ShowOptionsDialog(GameApp* theApp, bool theFromGame);
void ShowCreditsDialog(GameApp* theApp);
// The header ornaments at a fixed distance from the header text.
void DrawHeaderOrnaments(GameApp* theApp, Quib::Dialog* theDialog, Quib::Graphics* g);
