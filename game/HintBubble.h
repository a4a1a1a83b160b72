// HintBubbleOverlay: the speech bubbles in which the puzzle screen gives hints and lessons. A
// transparent widget over the whole window that lets clicks through; each bubble points its tail
// at a point of the screen, waits, pops up with a sound, fades in and fades out when dismissed.
#pragma once

#include <cstdint>
#include <string>

#include "framework/widgets/Widget.h"
#include "puzzle/GrowArray.h"

class GameApp;

struct HintBubble {
    std::string mText;       // "\n" breaks lines
    int32_t mAlpha = 0;      // opacity of the picture, 0 to 255
    bool mDismissed = false; // fading out; removed at opacity 0
    int32_t mTail = 0;       // 0 to 3: which picture, and where the anchor lies
    int32_t mX = 0;          // the anchor: the point the tail points to
    int32_t mY = 0;
    int32_t mId = 0;
    bool mTransient = false; // shown at once; dismissed by DismissTransient
    int32_t mDelay = 0;      // updates before it starts to fade in
    int32_t mSoundDelay = 0; // updates until the pop-up sound
};

class HintBubbleOverlay : public Quib::Widget {
public:
    static constexpr int32_t kWaitUpdates = 50;
    static constexpr int32_t kTextWidth = 130;

    // theApp gives the pictures, the font, the sound and the window's size; it may be null in
    // tests (nothing is drawn or played).
    explicit HintBubbleOverlay(GameApp* theApp);
    ~HintBubbleOverlay() override;

    // Sizes the overlay to the whole window, whatever it was.
    void AttachToManager(Quib::WidgetManager* theManager) override;
    void Draw(Quib::Graphics* g) override;
    void Update() override;

    // Appends a bubble and returns its id (ids count up from 1 and are never reused).
    int32_t AddBubble(int32_t theX, int32_t theY, int32_t theTail, const char* theText, bool theTransient);
    // Dismissing starts the fade-out; the bubble goes once it is invisible.
    void DismissBubble(int32_t theId);
    void DismissAll();
    // True when there was a transient bubble to dismiss.
    bool DismissTransient();
    // The bubble is in the list and not dismissed.
    bool IsShowing(int32_t theId) const;

    // The top-left corner of a bubble's picture and the offset of its text's middle line below
    // that corner, for a picture theWidth x theHeight. False for a tail outside 0 to 3.
    static bool PlaceBubble(const HintBubble& theBubble, int32_t theWidth, int32_t theHeight, int32_t& theX,
                            int32_t& theY, int32_t& theTextOffset);

    GameApp* mApp;
    GrowArray<HintBubble> mBubbles;
    int32_t mNextId = 1;
};
