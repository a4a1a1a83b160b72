// The temple screen.
#pragma once

#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Widget.h"

class GameApp;

// Stands in until the screen is built: a blank widget GameApp can make, show and remove.
class TempleScreen : public Quib::Widget {
public:
    TempleScreen(GameApp* theApp, Quib::MemoryImage* theSnapshot, bool theVisitedBefore)
        : mApp(theApp), mSnapshot(theSnapshot)
    {
        (void)theVisitedBefore;
    }
    ~TempleScreen() override { delete mSnapshot; }
    void SkipTutorial() {}
    GameApp* mApp;
    Quib::MemoryImage* mSnapshot; // owned
};
