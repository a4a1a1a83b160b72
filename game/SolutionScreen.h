// The solution screen, opened by HINT: behind a curtain that opens, a copy of the current puzzle
// in a frame replays the best known solution one move at a time ("ONE MOVE") or straight through
// ("ALL MOVES"), fades out once solved and starts over on the next press. The puzzle being played
// is not touched; the screen has a board of its own.
#pragma once

#include <cstdint>

#include "framework/graphics/Rect.h"
#include "framework/widgets/ButtonListener.h"
#include "game/ControlList.h"

class GameApp;
class GameButton;

namespace Mozar {
class OldGrid;
}

enum SolutionButtonId : int32_t {
    SOLUTION_BACK = 0,
    SOLUTION_ALL_MOVES = 1,
    SOLUTION_ONE_MOVE = 2,
};

enum SolutionState : int32_t {
    SOLUTION_IDLE = 0,
    SOLUTION_FADING_IN = 1,
    SOLUTION_FADING_OUT = 2,
};

class SolutionScreen : public ScreenWithControls, public Quib::ButtonListener {
public:
    static constexpr int32_t kHiddenFade = 255;
    static constexpr int32_t kShownFade = 70;

    explicit SolutionScreen(GameApp* theApp);
    ~SolutionScreen() override;

    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Update() override;
    void Draw(Quib::Graphics* g) override;
    void KeyDown(int theKey) override;
    void OnButtonRelease(int theId) override;

    // The left edge of curtain panel theIndex (0 to 4) at curtain time theTime: the panels slide
    // off to the right one after another, each easing in.
    static int32_t CurtainPanelX(int32_t theIndex, double theTime);

    GameApp* mApp;
    GameButton* mBackButton;
    GameButton* mAllMovesButton;
    GameButton* mOneMoveButton;
    Mozar::OldGrid* mGrid;
    int32_t mFade = kHiddenFade; // the board is drawn with opacity 255 - mFade
    bool mStarted = false;
    double mCurtainTime = 0.0;
    Quib::Rect mFrameRect;
    int32_t mState = SOLUTION_FADING_IN;
    int32_t mSolvedWait = 0;
    bool mStepMode = true;
    bool mStepPending = false;
    bool mRestartPending = false;

private:
    void LoadPuzzle(bool theSlower);
};
