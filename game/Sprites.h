// Ambient sprites: small figures of two or more cells side by side, shown one cell after another
// with a crossfade into the next; looping, running back and forth, or looping with random rests.
#pragma once

#include <cstdint>
#include <vector>

namespace Quib {
class Graphics;
class Image;
} // namespace Quib

// Times in seconds.
class LoopingSprite {
public:
    LoopingSprite(Quib::Image* theImage, int theCells, int theX, int theY, double theFrameTime,
                  double theCrossfadeTime);
    virtual ~LoopingSprite() = default;

    virtual void Update(double theStep);
    virtual void Draw(Quib::Graphics* g);

    Quib::Image* mImage; // not owned
    int32_t mCells;
    int32_t mX;
    int32_t mY;
    int32_t mCurrent = 0;
    int32_t mNext = 1;
    double mBlend = 0; // how far the next cell has faded in
    double mFrameTime;
    double mCrossfadeTime; // the last part of a cell's time, during which the next fades in
    double mElapsed = 0;

protected:
    // The cells go on by one; the subclasses choose the next one.
    virtual void AdvanceFrame();
    void UpdateBlend();
};

// 0, 1, 2, 1, 0, 1, ... for three cells.
class PingPongSprite : public LoopingSprite {
public:
    using LoopingSprite::LoopingSprite;
    int32_t mStep = 1;

protected:
    void AdvanceFrame() override;
};

// One pass through the cells, then a rest on the first of a random length between the shortest
// and the longest pause (32 even steps of the C library's rand).
class PausingSprite : public LoopingSprite {
public:
    PausingSprite(Quib::Image* theImage, int theCells, int theX, int theY, double theShortestPause,
                  double theLongestPause, double theFrameTime, double theCrossfadeTime);

    void Update(double theStep) override;

    double mShortestPause;
    double mLongestPause;
    double mPauseLeft;
    bool mRunning = false;

private:
    double DrawPause() const;
};

using SpriteList = std::vector<LoopingSprite*>;

void UpdateSprites(SpriteList& theSprites, double theStep);
void DrawSprites(SpriteList& theSprites, Quib::Graphics* g);
void ClearSprites(SpriteList& theSprites);
