// The more-games screen: four advertisement openings in the screen's picture and a way back.
#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

namespace Quib {
class ButtonWidget;
}

class GameApp;
class GameButton;

class MoreGamesScreen : public Quib::Widget, public Quib::ButtonListener {
public:
    static constexpr int kAdCount = 4;

    GameApp* mApp;
    // One per advertisement slot, behind the screen so that they show through its openings. Until
    // the internet manager hands out advertisements every slot is an empty, disabled button.
    Quib::ButtonWidget* mAdButtons[kAdCount] = {};  // owned
    GameButton* mBackButton = nullptr;              // owned, id 0

    explicit MoreGamesScreen(GameApp* theApp);
    ~MoreGamesScreen() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Draw(Quib::Graphics* g) override;
    void OnButtonRelease(int theId) override;
};
