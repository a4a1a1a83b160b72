// The puzzle screen.
#pragma once

#include "framework/widgets/Widget.h"

class GameApp;

// Stands in until the screen is built: a blank widget GameApp can make, show and remove.
class GameScreen : public Quib::Widget {
public:
    explicit GameScreen(GameApp* theApp) : mApp(theApp) {}

    void StartPuzzle(bool theContinue) { (void)theContinue; }
    bool IsTutorial() const { return false; }
    void SaveProgress() {}
    void ClearPause() {}
    void OnOptionsClosed() {}
    void HandlePaused(bool theWasPaused, bool theIsPaused, int theCount)
    {
        (void)theWasPaused, (void)theIsPaused, (void)theCount;
    }
    void TakeQueueTile() {}
    void PushQueueTile() {}
    void Restart(bool theYes) { (void)theYes; }
    void StopBlinking() {}

    GameApp* mApp;
};
