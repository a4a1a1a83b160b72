// The completion screen.
#pragma once

#include "framework/widgets/Widget.h"

class GameApp;

// Stands in until the screen is built: a blank widget GameApp can make, show and remove.
class CompletionScreen : public Quib::Widget {
public:
    CompletionScreen(GameApp* theApp, int theA, int theB, int theC) : mApp(theApp) { (void)theA, (void)theB, (void)theC; }

    GameApp* mApp;
};
