// The studio layer's main menu: one button per game mode, High Scores, More Games, Options, Quit,
// and a fading description of the button under the pointer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

namespace Quib {
class ButtonWidget;
} // namespace Quib

class ZoApp;

struct ZoMainMenuInfo {
    ZoApp* mApp = nullptr;
    bool mCustomButtons = false; // the subclass makes the buttons
    int32_t mButtonImage = -1;
    int32_t mBackgroundImage = -1;
    int32_t mButtonFont = 0;
    int32_t mDescriptionFont = 0;
    int32_t mClickSound = 0;
    int32_t mModeCount = 0;
    Quib::Color mDescriptionColor;
    std::vector<std::string> mModeNames;
    std::vector<std::string> mModeDescriptions;
    std::string mNoneDescription;
    std::string mOptionsDescription;
    std::string mHighScoresDescription;
    std::string mMoreGamesDescription;
    std::string mQuitDescription;
    int32_t mDescriptionY = 0;
};

class ZoMainMenu : public Quib::Widget, public Quib::ButtonListener {
public:
    enum ButtonId : int32_t { ID_HIGH_SCORES = 1, ID_MORE_GAMES = 2, ID_OPTIONS = 3, ID_QUIT = 4, ID_FIRST_MODE = 5 };

    std::vector<Quib::ButtonWidget*> mModeButtons;   // owned, ids 5, 6, ...
    Quib::ButtonWidget* mHighScoresButton = nullptr; // owned; may be null
    Quib::ButtonWidget* mMoreGamesButton = nullptr;  // owned
    Quib::ButtonWidget* mOptionsButton = nullptr;    // owned
    Quib::ButtonWidget* mQuitButton = nullptr;       // owned
    bool mAnyHovered = false;
    int32_t mDescriptionAlpha = 255;
    int32_t mHovered = 0; // id of the button under the pointer; 0 none
    std::string mDescription;
    ZoApp* mApp = nullptr;
    ZoMainMenuInfo mInfo;

    explicit ZoMainMenu(const ZoMainMenuInfo& theInfo);
    ~ZoMainMenu() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void OrderChanged() override;
    void Update() override;
    void Draw(Quib::Graphics* g) override;
    void OnButtonPress(int theId) override;
    void OnButtonRelease(int theId) override;

    // Continues the mode when it has a valid saved game, else starts it anew.
    void SelectGameMode(int theMode);
    // Shows theDescription for the button theId, fading it in from nothing.
    void SetHovered(int theId, const std::string& theDescription);

protected:
    // The buttons in the order they join the manager.
    std::vector<Quib::ButtonWidget*> Buttons() const;
};
