// The studio layer's title and loading screen: a picture, a loading bar that follows the loading
// thread, then a "CLICK HERE TO PLAY!" link.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/Color.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

namespace Quib {
class HyperlinkWidget;
class ImageFont;
class MemoryImage;
} // namespace Quib

class ZoApp;

struct ZoTitleScreenInfo {
    ZoApp* mApp = nullptr;
    std::string mStatusFontFile;
    std::string mLinkFontFile;
    Quib::Color mLinkColor;
    Quib::Color mLinkOverColor;
    int32_t mLinkY = 0;    // top of the play link; the status line 5 pixels below
    bool mFadeBar = false; // the full bar fades out after loading
    int32_t mBarY = 0;
};

class ZoTitleScreen : public Quib::Widget, public Quib::ButtonListener {
public:
    enum TitleImage { IMAGE_BACKGROUND = 0, IMAGE_BAR = 1, IMAGE_BAR_EMPTY = 2 };

    ZoTitleScreenInfo mInfo;
    double mBarAlpha = 255.0;
    int32_t mFadeDelay = 100;
    ZoApp* mApp = nullptr;
    double mProgress = 0.0;
    bool mLoaded = false;
    Quib::HyperlinkWidget* mPlayLink = nullptr; // id 1; owned
    Quib::ImageFont* mStatusFont = nullptr;     // owned
    Quib::ImageFont* mLinkFont = nullptr;       // owned
    Quib::MemoryImage* mTitleImages[3] = {};    // owned; null when missing

    explicit ZoTitleScreen(const ZoTitleScreenInfo& theInfo);
    ~ZoTitleScreen() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void Update() override;
    void Draw(Quib::Graphics* g) override;
    void OnButtonRelease(int theId) override;

    // The status line under the bar ("" when nothing is to be said).
    virtual std::string GetStatusText();
    // Puts the play link in its place: centred on its label, at the link's top. A game may place
    // it otherwise; placing it once per update keeps it from being redrawn for nothing.
    virtual void PlaceLink();
};
