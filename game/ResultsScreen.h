// The results screen after every solved puzzle. Its constructor does the bookkeeping (score file,
// the player's records, what the solve achieved); the screen then shows the finished board gliding
// into place, the title, the move count, the messages that fit, a medal and animated figures.
#pragma once

#include <cstdint>
#include <string>

#include "framework/widgets/ButtonListener.h"
#include "game/ControlList.h"
#include "game/Sprites.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/Uuid.h"

namespace Quib {
class Image;
class MemoryImage;
} // namespace Quib

class FadeOverlay;
class GameApp;
class GameButton;

// What a solve completed (mCompletionKind) and mastered (mMaxedKind).
enum CompletionKind : int32_t {
    COMPLETION_NONE = 0,
    COMPLETION_TEMPLE = 1, // every puzzle of a temple solved
    COMPLETION_GAME = 2,   // every temple completed
    MAXED_TEMPLE = 3,      // every puzzle of the temple at the best known count
    MAXED_GAME = 4,        // every puzzle of every temple at the best known count
    COMPLETION_TUTORIAL = 5,
};

// Where a message of the results screen stands: centred on the screen, or centred on the left or
// right panel.
enum ResultsColumn : int32_t {
    RESULTS_CENTRE = 0,
    RESULTS_LEFT = 1,
    RESULTS_RIGHT = 2,
};

struct ResultsLine {
    std::string mText;
    int32_t mColumn;
    int32_t mY;

    bool operator==(const ResultsLine&) const = default;
};

class ResultsScreen : public ScreenWithControls, public Quib::ButtonListener {
public:
    static constexpr int32_t kPictureStartSize = 320;
    static constexpr int32_t kPictureEndSize = 117;
    static constexpr int32_t kPictureEndX = 261;
    static constexpr int32_t kPictureEndY = 105;
    static constexpr int32_t kSlideUpdates = 80;
    // "Well Done!" above the picture's frame, the puzzle's name below it (the frame is a narrow rim
    // around the picture that leaves room for both).
    static constexpr int32_t kTitleY = 95;
    static constexpr int32_t kPuzzleNameY = 240;

    // theScreenImage: the puzzle screen as last drawn, faded out over this screen (taken over).
    // thePicture: the finished board, 320 x 320 (the puzzle screen keeps it).
    ResultsScreen(GameApp* theApp, Quib::MemoryImage* theScreenImage, Quib::MemoryImage* thePicture, int theStartX,
                  int theStartY, PuzzleResult theResult, const Uuid* theUuid, const char* theTitle);
    ~ResultsScreen() override;

    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Draw(Quib::Graphics* g) override;
    void Update() override;
    void OnButtonRelease(int theId) override;

    // The messages below the move count (outside the tutorial), in drawing order.
    std::vector<ResultsLine> GetMessages() const;
    // The medal image shown (0 none).
    int32_t GetMedalImage() const;
    // The glow g of the title and the picture once the glide has ended.
    double GetGlow() const;

    GameApp* mApp;
    GameButton* mContinueButton; // owned
    FadeOverlay* mFadeOverlay;   // owned
    SpriteList mSprites;         // owned
    Quib::MemoryImage* mPicture; // not owned
    std::string mTitle;
    PuzzleResult mResult;
    Uuid mUuid;
    bool mIsTutorial = false;
    bool mIsWorldRecord = false;
    bool mWasMaxed = false;
    bool mBetterMoves = false;
    bool mWithin5 = false;
    bool mWithin10 = false;
    bool mOpenedSomething = false;
    int32_t mPrevBestMoves = 0;
    int32_t mPrevBestTime = 0;
    int32_t mCompletionKind = COMPLETION_NONE;
    int32_t mMaxedKind = COMPLETION_NONE;
    float mStartX;
    float mStartY;
    float mPictureX;
    float mPictureY;
    int32_t mPictureSize = kPictureStartSize;
    float mSlide = 0.0f;
    int32_t mSlideSteps = 0; // updates of the glide so far
    int32_t mSlideEndCount = 0;
    float mMedalAlpha = 0.0f;
    // Why the score file or the profiles could not be written ("" when they were).
    std::string mSaveError;
    // Why the result was refused as no solve in its count ("" when it counts); nothing of it was
    // recorded.
    std::string mRefusal;

private:
    void EvaluateResult();
    void CreateSprites();
    void ReportSaveError();
    void ReportRefusal();
};
