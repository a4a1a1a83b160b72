// The game's own widgets: picture buttons with sounds and a pulsing glow, a scroll bar drawn from
// pictures whose owner may take over its steps, a fading full-window picture, a shadowed link.
#pragma once

#include <cstdint>

#include "framework/widgets/DialogButton.h"
#include "framework/widgets/HyperlinkWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/ScrollbuttonWidget.h"
#include "framework/widgets/Widget.h"

class GameApp;

// A dialog button whose transparent pixels do not catch the pointer.
class GameButton : public Quib::DialogButton {
public:
    int32_t mPressSound = -1; // SoundId on a press; -1 none
    int32_t mHoverSound = -1; // SoundId when the pointer enters; -1 none
    int32_t mGlowCounter = 0; // updates counted: the glow's phase
    bool mGlowOn = false;
    int32_t mGlowCycles = -1; // pulses left; -1 endless
    bool mGlowAdditive = false;
    int32_t mGlowPeriod = 100; // updates per pulse

    GameButton(Quib::Image* theComponentImage, int theId, Quib::ButtonListener* theListener);
    ~GameButton() override;

    void SetGlow(bool theOn, int theCycles, bool theAdditive, int thePeriod, int thePhase);

    void Draw(Quib::Graphics* g) override;
    void Update() override;
    void MouseEnter() override;
    void MouseDown(int x, int y, int theClickCount) override;
    bool HitTest(int x, int y) override;
};

// Lets the owner of a scroll bar take over its line and page steps; true: handled.
class ScrollCommandListener {
public:
    virtual ~ScrollCommandListener() = default;
    virtual bool LineUp() { return false; }
    virtual bool LineDown() { return false; }
    virtual bool PageUp() { return false; }
    virtual bool PageDown() { return false; }
};

// A scroll bar's arrow drawn as a picture stretched over the button (one pixel down-right while pressed).
class ScrollArrowButton : public Quib::ScrollbuttonWidget {
public:
    Quib::Image* mArrowImage = nullptr; // not owned; may be null

    ScrollArrowButton(int theId, Quib::Image* theArrowImage, Quib::ButtonListener* theListener);

    void Draw(Quib::Graphics* g) override;
};

class GameScrollbar : public Quib::ScrollbarWidget {
public:
    Quib::Image* mTrackImage = nullptr;         // not owned; nine-part box
    Quib::Image* mThumbImage = nullptr;         // not owned; nine-part box
    ScrollCommandListener* mCommands = nullptr; // not owned; may be null

    GameScrollbar(int theId, Quib::Image* theTrack, Quib::Image* theThumb, Quib::Image* theUpArrow,
                  Quib::Image* theDownArrow, Quib::ScrollListener* theListener, ScrollCommandListener* theCommands);
    ~GameScrollbar() override;

    void Draw(Quib::Graphics* g) override;
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseRelease(int x, int y) override;
    void DrawThumb(Quib::Graphics* g, int theX, int theY, int theWidth, int theHeight) override;
    void OnButtonPress(int theId) override;
};

// A full-window picture that fades out by mStep per focused update and then frees the picture.
class FadeOverlay : public Quib::Widget {
public:
    GameApp* mApp;
    Quib::Image* mImage; // owned; null once freed
    int32_t mStep;
    int32_t mAlpha = 255;

    FadeOverlay(GameApp* theApp, Quib::Image* theImage, int theStep);
    ~FadeOverlay() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void Draw(Quib::Graphics* g) override;
    void Update() override;
};

// A link with a black shadow one pixel to the right of its label.
class CenteredLinkWidget : public Quib::HyperlinkWidget {
public:
    CenteredLinkWidget(int theId, Quib::ButtonListener* theListener);

    void Draw(Quib::Graphics* g) override;
};
