// The story screen.
#pragma once

#include "framework/widgets/Widget.h"

class GameApp;

// Stands in until the screen is built: a blank widget GameApp can make, show and remove.
class StoryScreen : public Quib::Widget {
public:
    StoryScreen(GameApp* theApp, bool theAfterCompletion, int theKind) : mApp(theApp) { (void)theAfterCompletion, (void)theKind; }

    GameApp* mApp;
};
