// The more-games screen: four advertisement openings in the screen's picture and a way back.
#pragma once

#include <vector>

#include "framework/net/MoreGamesAd.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

namespace Quib {
class MoreGamesButton;
}

class GameApp;
class GameButton;

class MoreGamesScreen : public Quib::Widget, public Quib::ButtonListener {
public:
    static constexpr int kAdCount = 4;

    GameApp* mApp;
    // One per advertisement slot, behind the screen so that they show through its openings; a
    // slot without an advertisement is a disabled, empty button.
    Quib::MoreGamesButton* mAdButtons[kAdCount] = {}; // owned
    GameButton* mBackButton = nullptr;                // owned, id 0
    std::vector<Quib::MoreGamesAd> mAds;              // the buttons show these

    explicit MoreGamesScreen(GameApp* theApp);
    ~MoreGamesScreen() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Draw(Quib::Graphics* g) override;
    void OnButtonRelease(int theId) override;
};
