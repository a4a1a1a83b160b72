// Sprite-sheet animation: a library of named sets of actions, each action one or more sequences
// of frames cut from a grid or a strip, trimmed to their content and anchored at a point of the
// cell; a player steps one action per game update.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Rect.h"

namespace Quib {
class Graphics;
class Image;
} // namespace Quib

class GameApp;

// How an action ends.
enum AnimationMode : int32_t {
    ANIM_ONCE = 0,              // stays on the last frame
    ANIM_ONCE_THEN_DEFAULT = 1, // back to the player's default action
    ANIM_LOOP = 2,
    ANIM_PING_PONG = 3,              // forward and back for ever
    ANIM_PING_PONG_THEN_DEFAULT = 4, // forward, back once, then the default action
};

class AnimationFrame {
public:
    // With theKeepWholeCell the cell is drawn as it is; otherwise it is trimmed to its content.
    AnimationFrame(Quib::Image* theImage, const Quib::Rect& theCell, bool theKeepWholeCell = false);

    void ShiftAnchor(int theDx, int theDy);
    void Draw(Quib::Graphics* g, int theX, int theY);
    // Turns about (theX, theY), the anchor point.
    void DrawRotated(Quib::Graphics* g, int theX, int theY, double theAngle);

    Quib::Image* mImage; // not owned
    Quib::Rect mSrcRect;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
};

// Shrinks theRect to the rows and columns holding a pixel whose whole value is not theEmpty.
void TrimToOpaque(Quib::Image* theImage, Quib::Rect& theRect, uint32_t theEmpty);

struct AnimationEntry {
    std::unique_ptr<AnimationFrame> mFrame;
    int32_t mDuration; // updates
};

// Index lookups past the end give the last element.
class AnimationSequence {
public:
    void AddEntry(std::unique_ptr<AnimationFrame> theFrame, int theDuration);
    const AnimationEntry& GetEntry(int theIndex) const;
    int GetCount() const { return static_cast<int>(mEntries.size()); }

    std::vector<AnimationEntry> mEntries;
};

class AnimationAction {
public:
    explicit AnimationAction(int theMode) : mMode(theMode) { }
    void AddSequence(std::unique_ptr<AnimationSequence> theSequence);
    AnimationSequence* GetSequence(int theIndex) const;

    int32_t mMode;
    std::vector<std::unique_ptr<AnimationSequence>> mSequences;
};

class AnimationSet {
public:
    AnimationSet(const char* theName, int theId);
    void AddAction(std::unique_ptr<AnimationAction> theAction);
    AnimationAction* GetAction(int theIndex) const;

    std::vector<std::unique_ptr<AnimationAction>> mActions;
    char mName[64];
    int32_t mId;
};

class AnimationLibrary {
public:
    void AddSet(std::unique_ptr<AnimationSet> theSet);
    // The first set of that name, or null.
    AnimationSet* FindSet(const char* theName) const;

    std::vector<std::unique_ptr<AnimationSet>> mSets;
};

// Builds actions and sequences from pictures. theFrames: a strip is {N, duration...}; a grid is
// {rows, then per row N_r, duration...}.
class ZoAnimationHelper {
public:
    static std::unique_ptr<AnimationAction> CreateActionFromGrid(Quib::Image* theImage, const int32_t* theFrames,
                                                                 int theMode, int theAnchorX, int theAnchorY);
    static std::unique_ptr<AnimationSequence> CreateSequenceFromStrip(Quib::Image* theImage, const int32_t* theFrames,
                                                                      int theAnchorX, int theAnchorY);
};

class AnimationPlayer {
public:
    // A null action means the set's first.
    AnimationPlayer(AnimationSet* theSet, AnimationAction* theAction = nullptr);

    // One update; true when the action completed a pass on it.
    bool Update();
    AnimationFrame* GetCurrentFrame() const;
    void SetSequence(int theIndex);
    void SetAction(int theIndex);
    int GetActionIndex() const;

    AnimationSet* mSet;
    AnimationAction* mAction;
    AnimationAction* mDefaultAction;
    int32_t mSequence = 0;
    int32_t mFrame = 0;
    int32_t mTicks = 0;
    bool mBackwards = false;
};

// The game's library: "TileMaster" and "Gull", built from the loaded images.
class GameAnimations {
public:
    explicit GameAnimations(GameApp* theApp);

    std::unique_ptr<AnimationLibrary> mLibrary;
};
