// The completion screen: a milestone (the tutorial, a temple, the whole game, or the game at the
// best counts) celebrated with a backdrop, a heading, a parchment scroll that pops up, unrolls and
// shows slowly rising text, and a medal when something was mastered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Rect.h"
#include "framework/widgets/ButtonListener.h"
#include "game/ControlList.h"

class GameApp;
class GameButton;

class CompletionScreen : public ScreenWithControls, public Quib::ButtonListener {
public:
    // The scroll picture: a top roller, the paper and a bottom roller.
    static constexpr int32_t kRollerHeight = 30;
    static constexpr int32_t kPaperHeight = 148;
    static constexpr int32_t kScrollHeight = 208;
    static constexpr int32_t kLineHeight = 30;
    static constexpr double kTextStep = 0.15; // pixels per update

    // theCompletionKind 1 temple, 2 game, 4 game mastered, 5 tutorial; theMaxedKind 0, 3 or 4.
    CompletionScreen(GameApp* theApp, int32_t theCompletionKind, int32_t theMaxedKind, bool theOpenedSomething);
    ~CompletionScreen() override;

    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Draw(Quib::Graphics* g) override;
    void Update() override;
    void OnButtonRelease(int theId) override;

    void DrawCenteredLine(Quib::Graphics* g, const std::string& theText, int32_t theCentreX, int32_t* theY);
    void DrawMedal(Quib::Graphics* g);
    // Where the medal is drawn, scaled.
    Quib::Rect GetMedalRect() const;

    // The heading and the lines of the scroll ("" a blank line).
    std::string GetHeading() const;
    std::vector<std::string> GetTextLines() const;
    bool IsGameKind() const { return mCompletionKind == 2 || mCompletionKind == 4; }
    // The baseline after the last line of text.
    int32_t GetTextEndY() const;
    // The scroll's centre.
    int32_t GetScrollCentreX() const { return IsGameKind() ? 145 : 486; }
    int32_t GetScrollCentreY() const { return IsGameKind() ? 375 : 315; }
    int32_t GetTextCentreX() const { return IsGameKind() ? 138 : 479; }
    // The scale of the rollers as they pop up, for a phase 0 to 1.
    static double RollerScale(double thePhase);
    // Rows of paper shown while unrolling, for a phase 0 to 1.
    static int32_t UnrolledHeight(double thePhase);

    GameApp* mApp;
    GameButton* mContinueButton; // owned
    int32_t mCompletionKind;
    int32_t mMaxedKind;
    int32_t mMusicDelay = 600;
    bool mOpenedSomething;
    double mIntroPhase = 0.0;
    double mRollerPhase = 0.0;
    double mUnrollPhase = 0.0;
    double mTextY = 410.0;
    bool mTextScrolling = true;
};
