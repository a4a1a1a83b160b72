// A button showing one ad for another game; a click opens the ad's page in the browser.
#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ButtonWidget.h"

namespace Quib {

struct MoreGamesAd;

// Id 0, its own listener. Without an ad or without the ad's picture it is disabled and draws a
// black rectangle. The ad is not owned and must outlive the button.
class MoreGamesButton : public ButtonWidget, public ButtonListener {
public:
    MoreGamesAd* mAd;

    explicit MoreGamesButton(MoreGamesAd* theAd);

    void Draw(Graphics* g) override;
    // The activation: the ad's page through the application's OpenURL (the program goes on).
    void OnButtonRelease(int theId) override;
};

} // namespace Quib
