// Ambient sprites.
#include "game/Sprites.h"

#include <algorithm>
#include <cstdlib>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"

// Plays strips of equally wide cells and draws the current cell, with the next one blended over it
// near the end of its frame. Update gathers time, calls the virtual AdvanceFrame once for each
// frame time that has passed and then UpdateBlend; Draw changes none of the sprite's state.
// Subclasses alter the order of the cells or hold the clock still during a rest. The list
// functions work on raw pointers, and ClearSprites deletes what they point to.
LoopingSprite::LoopingSprite(Quib::Image* theImage, int theCells, int theX, int theY, double theFrameTime,
                             double theCrossfadeTime)
    : mImage(theImage), mCells(theCells), mX(theX), mY(theY), mFrameTime(theFrameTime), mCrossfadeTime(theCrossfadeTime)
{ }

void LoopingSprite::AdvanceFrame()
{
    mCurrent = mNext;
    mNext = (mNext + 1) % mCells;
}

void LoopingSprite::UpdateBlend()
{
    // With a frame time of 0.5 and a crossfade of 0.2, blending starts after 0.3; at 0.4 the blend
    // is 0.5.
    if (mCrossfadeTime > 0 && mElapsed > mFrameTime - mCrossfadeTime)
        mBlend = (mElapsed - (mFrameTime - mCrossfadeTime)) / mCrossfadeTime;
    else
        mBlend = 0;
}

void LoopingSprite::Update(double theStep)
{
    // Time left over after a frame is kept, so a long step can pass several cells without losing
    // time.
    mElapsed += theStep;
    // A frame time of 0 would never leave the loop.
    while (mFrameTime > 0 && mElapsed > mFrameTime) {
        AdvanceFrame();
        mElapsed -= mFrameTime;
    }
    UpdateBlend();
}

void LoopingSprite::Draw(Quib::Graphics* g)
{
    if (mImage == nullptr || mCells <= 0)
        return;
    int aCellWidth = mImage->mWidth / mCells;
    g->DrawImage(mImage, mX, mY, Quib::Rect(mCurrent * aCellWidth, 0, aCellWidth, mImage->mHeight));
    if (mBlend > 0) {
        Quib::Graphics aFade(*g);
        aFade.SetColorizeImages(true);
        aFade.SetColor(Quib::Color(255, 255, 255, std::clamp(static_cast<int>(mBlend * 255), 0, 255)));
        aFade.DrawImage(mImage, mX, mY, Quib::Rect(mNext * aCellWidth, 0, aCellWidth, mImage->mHeight));
    }
}

void PingPongSprite::AdvanceFrame()
{
    mCurrent = mNext;
    mNext += mStep;
    // The direction turns when the next cell is an end. With three cells, current 1 and next 2 set
    // the step to -1, so the following call gives current 2 and next 1.
    if (mNext == 0)
        mStep = 1;
    else if (mNext == mCells - 1)
        mStep = -1;
}

PausingSprite::PausingSprite(Quib::Image* theImage, int theCells, int theX, int theY, double theShortestPause,
                             double theLongestPause, double theFrameTime, double theCrossfadeTime)
    : LoopingSprite(theImage, theCells, theX, theY, theFrameTime, theCrossfadeTime), mShortestPause(theShortestPause),
      mLongestPause(theLongestPause)
{
    mPauseLeft = DrawPause();
}

double PausingSprite::DrawPause() const
{
    // The remainder runs from 0 to 31, so dividing by 31 lets both the shortest and the longest
    // pause occur.
    return (std::rand() % 32) * (mLongestPause - mShortestPause) / 31 + mShortestPause;
}

void PausingSprite::Update(double theStep)
{
    if (mRunning) {
        // A next cell of 0 means the last cell is showing. When this step ends its frame, the base
        // update below still runs, to bring up the first cell for the rest.
        if (mNext == 0 && mElapsed + theStep > mFrameTime) {
            mRunning = false;
            mPauseLeft = DrawPause();
        }
        LoopingSprite::Update(theStep);
        if (mRunning)
            return;
    }
    // The leftover time is dropped, so the first cell gets its full frame time after the rest.
    mElapsed = 0;
    mPauseLeft -= theStep;
    if (mPauseLeft < 0)
        mRunning = true;
}

void UpdateSprites(SpriteList& theSprites, double theStep)
{
    for (LoopingSprite* aSprite : theSprites)
        aSprite->Update(theStep);
}

void DrawSprites(SpriteList& theSprites, Quib::Graphics* g)
{
    for (LoopingSprite* aSprite : theSprites)
        aSprite->Draw(g);
}

void ClearSprites(SpriteList& theSprites)
{
    for (LoopingSprite* aSprite : theSprites)
        delete aSprite;
    theSprites.clear();
}
