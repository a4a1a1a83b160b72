// GameScreen: the screen on which one puzzle is played. It owns the board, the tile master who
// throws the tiles, the tile supply under the board, the hint bubbles, the tutorial's guide and the
// buttons beside the board; it turns the mouse into shots and pulls, keeps its own move list for
// UNDO and for continuing later, gives hints and runs the tutorial's lessons, and hands a solved
// puzzle over to the results screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/widgets/ButtonListener.h"
#include "game/ControlList.h"
#include "game/Hints.h"
#include "puzzle/Move.h"

class GameApp;
class GameButton;
class God;
class HintBubbleOverlay;
class TileMaster;
class TileQueue;
class Uuid;

namespace Quib {
class MemoryImage;
}
namespace Mozar {
class OldGrid;
}

// The buttons beside the board.
enum GameScreenButtonId : int32_t {
    GAMESCREEN_UNDO = 9,
    GAMESCREEN_RESET = 10,
    GAMESCREEN_MENU = 11,
    GAMESCREEN_LEAVE = 12,
    GAMESCREEN_HINT = 13,
};

class GameScreen : public ScreenWithControls, public Quib::ButtonListener {
public:
    // The 16 x 16 board's top-left cell, the tile supply's place and the snapshot's size.
    static constexpr int32_t kBoardX = 246;
    static constexpr int32_t kBoardY = 78;
    static constexpr int32_t kQueueX = 204;
    // The supply's row of tiles stands in the shelf's slot along the window's foot (16 rows show).
    static constexpr int32_t kQueueY = 464;
    static constexpr int32_t kSnapshotSize = 320;
    // Updates after the solve animation before the results screen.
    static constexpr int32_t kResultDelay = 60;

    // ---- Fields --------------------------------------------------------------------------------
    int32_t mHintDelays[HINT_DELAY_COUNT]; // each hint's running countdown, in lesson ticks
    bool mQuickHints = false;
    bool mLessonIntroShown = false;
    GameApp* mApp; // not owned
    int32_t mResultCountdown = 0;
    int32_t mUnpauseUpdate = -1;     // the update count at the last unpause
    Mozar::OldGrid* mGrid = nullptr; // the rest are owned
    TileMaster* mTileMaster = nullptr;
    TileQueue* mTileQueue = nullptr;
    HintBubbleOverlay* mHintBubbles = nullptr;
    God* mGuide = nullptr; // the tutorial's guide
    int32_t mIdleTargets = 0;
    int32_t mIdleUpdates = 0;
    bool mIdleGlowDone = false;
    GameButton* mLeaveButton = nullptr;
    GameButton* mLeaveCaveButton = nullptr;
    GameButton* mResetButton = nullptr;
    GameButton* mHintButton = nullptr; // null for an expert player
    GameButton* mUndoButton = nullptr; // null for an expert player
    GameButton* mMenuButton = nullptr;
    int32_t mLastClickX = -1;
    int32_t mLastClickY = -1;
    bool mSpaceDown = false;
    Quib::MemoryImage* mSnapshot = nullptr; // the finished board for the results screen
    double mPauseFade = 0.0;
    std::vector<Mozar::Move> mMoves; // oldest first
    int32_t mLastPosition = -1;
    bool mMovesMaxed = false;
    bool mIsTutorial = false;
    bool mShowPauseOverlay = false;
    int32_t mHintId = -1;
    int32_t mHintX = -1;
    int32_t mHintY = -1;
    std::string mHintText;
    int32_t mLessonWait = 0;
    bool mSolveHandled = false;
    int32_t mNextShine = 0;
    double mShine = 1.0;
    int32_t mStartCountdown = -1;
    int32_t mPuzzleIndex = -1; // the puzzle's place in its level

    explicit GameScreen(GameApp* theApp);
    ~GameScreen() override;

    // ---- Widget --------------------------------------------------------------------------------
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Draw(Quib::Graphics* g) override;
    void Update() override;
    void KeyDown(int theKey) override;
    void KeyUp(int theKey) override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseRelease(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void OnButtonRelease(int theId) override;

    // ---- Life cycle (GameScreen.cpp) ----------------------------------------------------------------
    // Shows the level index's current puzzle; theContinue applies its stored unfinished state.
    // False when the puzzle's file cannot be read (mPuzzleFault says why; the board stays empty):
    // the caller leaves the puzzle, which is then left out of its temple.
    bool StartPuzzle(bool theContinue);
    // The answer to the reset question: a confirmed reset starts the puzzle afresh from its file.
    void Restart(bool theConfirmed);
    void PushQueueTile();
    void TakeQueueTile();
    void HandlePaused(bool theWasPaused, bool theIsPaused, int theCount);
    // Resumes at once, without the overlay's fade (a help or solution screen closed).
    void ClearPause();
    void OnOptionsClosed();
    void StopBlinking();
    bool IsTutorial() const { return mIsTutorial; }

    // ---- Move list, undo, save and continue (GameScreenMoves.cpp) ----------------------------------
    void RecordMove(const Mozar::Move& theMove, int32_t thePosition);
    // Takes back the last move. Nothing happens while the board refuses it (solved, or the spare
    // tile it needs still in the air): the record is then kept, so that the move lists always
    // replay to the board the player sees.
    void UndoLastMove();
    bool IsUndoOfLastMove(int32_t theRow, int32_t theCol) const;
    std::string GetMoveListText() const;
    // False (changing nothing) for a text that does not read as a whole, valid move list.
    bool SetMoveListText(const std::string& theText);
    // Stores the unfinished state when the player leaves (nothing without a move).
    bool SaveProgress(); // false when the history file could not be written
    // Applies (theContinue) or drops the stored unfinished state. A history file that cannot be
    // read, or a stored state that does not read or does not follow from its moves, is said in a
    // message, and the puzzle starts afresh.
    void RestoreProgress(bool theContinue);
    // The message about a stored state that was dropped (on stderr as well).
    void ShowDroppedProgress(const std::string& theText);

    // Why the last StartPuzzle failed ("" when it did not), and the file it could not read.
    std::string mPuzzleFault;
    std::string mPuzzleFaultFile;

    // ---- Hints and lessons (GameScreenHints.cpp) -----------------------------------------------------
    void ResetHintDelays();
    void CancelHint();
    void ShowHint(int32_t theX, int32_t theY, int32_t theTail, int32_t theHint, bool theTransient, bool theForce);
    void ShowHintAtCell(int32_t theRow, int32_t theCol, int32_t theTail, int32_t theHint, bool theTransient);
    int32_t GetHintTail(int32_t theRow, int32_t theCol) const;
    void RunLesson(const Uuid& theUuid);
    void Lesson1();
    void Lesson2();
    void Lesson3();
    void Lesson4();
    void Lesson5();
    void Lesson6();
    void Lesson7();
    void Lesson8();
    void ShowTryYourselfMessage();
    // The bubble for a click that could do nothing (r from the board's click test).
    void ShowClickFeedback(int32_t theRow, int32_t theCol, int32_t theResult);
    // The bubble pointing at the tile supply after a shot refused for want of a tile.
    void ShowNoTilesHint();

private:
    GameButton* MakeHudButton(int32_t theId, int32_t theImage, int32_t theX, int32_t theY);
    void LoadPuzzle(bool theContinue);
    void HandOver();
    void UpdateHintButtons();
    void DrawSidebar(Quib::Graphics* g);
    void DrawPause(Quib::Graphics* g, int32_t theY);
    // The common frame of lessons 1 to 8: first-visit message and blinks, then the advice.
    void RunScriptedLesson(int32_t theLesson);
    void ForgetEndedHint();
    bool IsExpertPlayer() const;
    bool IsGamePaused() const;
};
