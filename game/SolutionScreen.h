// The solution screen.
#pragma once

#include "framework/widgets/Widget.h"

class GameApp;

// Stands in until the screen is built: a blank widget GameApp can make, show and remove.
class SolutionScreen : public Quib::Widget {
public:
    explicit SolutionScreen(GameApp* theApp) : mApp(theApp) {}

    GameApp* mApp;
};
