// The help screen: two small boards that take turns explaining the game. On the left a scripted
// 12 x 12 board on which a pointer and the tile master shoot three tiles into a row and pull them
// out again; on the right a 16 x 16 board that replays the best solution of the help puzzle.
// Below them a box "Don't show this screen again." and an OK button.
#pragma once

#include <cstdint>
#include <string>

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/Widget.h"
#include "game/ControlList.h"

class GameApp;
class GameButton;
class TileMaster;

namespace Quib {
class Checkbox;
}
namespace Mozar {
class OldGrid;
}

// A board's turn.
enum HelpBoardState : int32_t {
    HELP_WAITING = 0,
    HELP_RUNNING = 1,
    HELP_FINISHED = 2,
};

// What both boards share: whose turn it is and the dark cover the help screen draws over a
// board while it waits. Marking a board dirty redraws the help picture under it too.
class HelpBoard : public Quib::Widget {
public:
    HelpBoard(GameApp* theApp, int32_t theState);

    GameApp* mApp;
    double mCover = 200.0; // how dark the help screen draws over the board, 0 to 200
    int32_t mState;

protected:
    // The widget's update and the cover: it darkens while the board waits and lifts by
    // theUncoverStep while it plays. False when the board does not play in this update (no
    // focus, or not its turn).
    bool UpdateTurn(double theUncoverStep);
};

// The scripted board. Its script runs 950 updates and leaves the board as it found it.
class HelpDemoBoard : public HelpBoard {
public:
    static constexpr int32_t kScriptLength = 950;

    explicit HelpDemoBoard(GameApp* theApp);
    ~HelpDemoBoard() override;

    void Update() override;
    void Draw(Quib::Graphics* g) override;

    // The pointer glides from above column theFrom to above column theTo.
    void Glide(int32_t theFrom, int32_t theTo);
    // The script's action at step theStep of its 950.
    void RunScript(int32_t theStep);

    Mozar::OldGrid* mGrid;
    TileMaster* mTileMaster;
    double mPointerFrom = 220.0;
    double mPointerTo = 220.0;
    double mPointerProgress = 0.0;
    double mPointerSpeed = 0.015;
    double mPointerFlash = 0.0;
    int32_t mCounter = 0;
};

// The replaying board. A missing help puzzle leaves it empty and a puzzle without a working
// solution shows its start; either way its turn still ends, so the other board plays again.
class HelpReplayBoard : public HelpBoard {
public:
    // Updates a turn may run without the replay solving the board (no solution, or one that does
    // not solve it) before it ends as if solved.
    static constexpr int32_t kUnsolvedTurnLimit = 600;

    explicit HelpReplayBoard(GameApp* theApp);
    ~HelpReplayBoard() override;

    void Update() override;
    void Draw(Quib::Graphics* g) override;

    Mozar::OldGrid* mGrid;
    std::string mLevelPath = "levels//helpscreen.txt";
    bool mHasLevel = false;
    int32_t mFadeAlpha = 0;
    int32_t mFadePhase = 0; // 0 none, 2 fading out, 1 fading back in
    int32_t mSolvedWait = 0;
    int32_t mTurnUpdates = 0; // updates of this turn with the board uncovered

private:
    // Loads the level; false (the board stays empty) when it cannot be read.
    bool LoadHelpLevel();
    void StartHelpReplay();
    // The board is finished with: solved, or the replay can do no more.
    bool IsTurnDone() const;
};

// The help picture behind both boards.
class HelpPicture : public Quib::Widget {
public:
    explicit HelpPicture(GameApp* theApp);
    void Draw(Quib::Graphics* g) override;

    GameApp* mApp;
};

class HelpScreen : public ScreenWithControls, public Quib::ButtonListener, public Quib::CheckboxListener {
public:
    explicit HelpScreen(GameApp* theApp);
    ~HelpScreen() override;

    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void Update() override;
    void Draw(Quib::Graphics* g) override;
    void CharInput(char theChar) override;
    void OnButtonRelease(int theId) override;
    void OnCheckboxToggled(int theId, bool theChecked) override;

    GameApp* mApp;
    HelpDemoBoard* mDemoBoard;
    HelpReplayBoard* mReplayBoard;
    HelpPicture* mPicture;
    Quib::Checkbox* mDontShowBox;
    GameButton* mOkButton;
};
