// The presiding figures: the cave's teacher, the nine temple gods and the hero. A God draws its
// scene with a swaying, blinking head; on the temple screen a speech bubble greets the player and
// makes idle remarks; on the story screen a StoryPanel frames a portrait beside its lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Rect.h"

namespace Quib {
class Graphics;
class Image;
class MemoryImage;
class Widget;
} // namespace Quib

class GameApp;

// God indexes: 0 the teacher, 1 to 9 the gods of the temples in level order, 10 the hero.
inline constexpr int32_t kGodCount = 10;
inline constexpr int32_t kHeroIndex = 10;
inline constexpr int32_t kSpeechLinesPerGod = 9;

// The roles of a god's nine speech lines.
enum GodSpeechLine : int32_t {
    SPEECH_COMPLAINT = 0,
    SPEECH_FIRST_WELCOME = 1,
    SPEECH_WELCOME_BACK = 2,
    SPEECH_FIRST_IDLE = 3,
    SPEECH_IDLE_COUNT = 6,
};

// Greeting asked of a new God's bubble.
enum GodGreeting : int32_t {
    GREETING_FIRST_WELCOME = 0,
    GREETING_WELCOME_BACK = 1,
    GREETING_IDLE = 2,
};

struct GodFrameStep {
    int32_t mFrame;    // head frame 0 to 3; -1 ends the script
    int32_t mDuration; // half the updates the frame shows
};

inline constexpr int32_t kGodScriptCount = 5;
inline constexpr int32_t kGodScriptLength = 50;
extern const GodFrameStep gGodFrameScripts[kGodScriptCount][kGodScriptLength];

// 9 lines per god 0 to 9, in the roles of GodSpeechLine.
extern const char* const gGodSpeech[kGodCount * kSpeechLinesPerGod];

// Where each speaker's scene sits inside a story portrait, by speaker index 0 to 10.
extern const Quib::Point gStoryPortraitOffsets[kGodCount + 1];

// The text a god says in a bubble; the bubble's owner is the screen that shows it.
class GodSpeechBubble {
public:
    static constexpr int32_t kDuration = 1000; // updates a line lasts, fades included
    static constexpr int32_t kFirstPause = 100;
    static constexpr int32_t kPauseBetweenLines = 500;

    GodSpeechBubble(GameApp* theApp, int32_t theGodIndex, Quib::Widget* theOwner, int32_t theGreeting);

    void Update();
    // Cuts the line short; the complaint follows.
    void Touch();
    void Draw(Quib::Graphics* g);
    // The opacity of the line at the present phase.
    int32_t GetAlpha() const;
    // The text shown, "" while there is none.
    std::string GetText() const;

    GameApp* mApp;
    int32_t mGodIndex;
    Quib::Widget* mOwner; // not owned
    int32_t mLine = -1;
    int32_t mNextLine = SPEECH_FIRST_IDLE;
    int32_t mPhase = 0;
    int32_t mDuration = kDuration;
    int32_t mPause = kFirstPause;
    int32_t mLastAlpha = -1;
    bool mTouched = false;

private:
    void DrawNextLine();
};

class God {
public:
    // With an owner the god speaks through a bubble (theGreeting: GodGreeting); without, it is silent.
    God(GameApp* theApp, int32_t theGodIndex, Quib::Widget* theOwner, int32_t theGreeting);
    ~God();
    God(const God&) = delete;
    God& operator=(const God&) = delete;

    // One update; theWidget (may be null) is marked dirty.
    void Update(Quib::Widget* theWidget);
    void Touch();
    // The head at (x, y), crossfading from the previous frame.
    void DrawFrame(Quib::Graphics* g, float x, float y);
    // The whole figure, then the bubble.
    void DrawScene(Quib::Graphics* g);

    GameApp* mApp;
    int32_t mTick = 0;
    GodSpeechBubble* mBubble = nullptr; // owned
    double mSway = 0.0;                 // the head's tilt, radians
    double mSwaySpeed = 0.0008;
    int32_t mGodIndex;
    int32_t mScript = 0; // -1 none
    int32_t mScriptCounter = 0;
    int32_t mScriptStep = 0;
    int32_t mFrame = 2;
    int32_t mFade = 255;
    int32_t mPreviousFrame = 2;
    int32_t mFlash = -1; // Jupiter's bolt, 0 to 100; -1 none
    double mFlashAngle = 1.5;

private:
    void SetFrame(int32_t theFrame);
    Quib::Image* ImageFor(int32_t theImageId) const;
    Quib::Image* HeadOf(int32_t theFrame) const;
};

// One speaker block of a story scene: a framed portrait and the speaker's lines fading in.
class StoryPanel {
public:
    StoryPanel(GameApp* theApp, int32_t theSpeaker, int32_t theY, double theDelay, int32_t thePanelNumber);
    ~StoryPanel();
    StoryPanel(const StoryPanel&) = delete;
    StoryPanel& operator=(const StoryPanel&) = delete;

    void Draw(Quib::Graphics* g);
    bool IsHero() const { return mSpeaker == kHeroIndex; }
    // Baseline of the first text line: one line sits in the middle, two around it.
    int32_t GetFirstTextY() const;

    int32_t mY;
    GameApp* mApp;
    int32_t mSpeaker;
    double mDelay;      // seconds before the portrait shows
    double mTime = 0.0; // seconds
    std::vector<std::string> mLines;
    God* mGod;                      // owned, without a bubble
    Quib::MemoryImage* mWorkImage;  // owned, 160 x 160
    Quib::MemoryImage* mFrameImage; // owned, a copy of "storyframe"
    int32_t mPanelNumber;
};

// Black text of the given alpha, centred on x with its baseline at y.
void DrawCentredText(const std::string& theText, Quib::Graphics* g, int32_t x, int32_t y, int32_t theAlpha);
