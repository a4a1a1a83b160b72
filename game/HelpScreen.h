// The help screen.
#pragma once

#include "framework/widgets/Widget.h"

class GameApp;

// Stands in until the screen is built: a blank widget GameApp can make, show and remove.
class HelpScreen : public Quib::Widget {
public:
    explicit HelpScreen(GameApp* theApp) : mApp(theApp) {}

    GameApp* mApp;
};
