// Sprite-sheet animation.
#include "game/Animation.h"

#include <algorithm>
#include <cstring>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/GameApp.h"
#include "game/ResourceTables.h"
#include "platform/DebugOutput.h"

// ---- Frames ------------------------------------------------------------------------------------------------

void TrimToOpaque(Quib::Image* theImage, Quib::Rect& theRect, uint32_t theEmpty)
{
    // Rows are scanned first, then the columns between the outermost rows found. Pixels can be
    // read only from a MemoryImage; for a null image or any other kind the whole cell counts as
    // empty, and the rectangle collapses as it does for a blank cell.
    auto* aMemory = dynamic_cast<Quib::MemoryImage*>(theImage);
    const uint32_t* aBits = aMemory != nullptr ? aMemory->GetBits() : nullptr;
    const int aStride = theImage != nullptr ? theImage->mWidth : 0;
    const int aImageHeight = theImage != nullptr ? theImage->mHeight : 0;
    // A cell may reach past the picture's edge: pixels out there count as empty and are not read.
    auto anIsContent = [&](int x, int y) {
        if (aBits == nullptr || x < 0 || y < 0 || x >= aStride || y >= aImageHeight)
            return false;
        return aBits[y * aStride + x] != theEmpty;
    };
    // The bounds start inverted, top below bottom, so the first row with content sets both and a
    // blank cell leaves them inverted.
    int aTop = theRect.mY + theRect.mHeight;
    int aBottom = theRect.mY;
    for (int y = theRect.mY; y < theRect.mY + theRect.mHeight; ++y) {
        for (int x = theRect.mX; x < theRect.mX + theRect.mWidth; ++x) {
            if (anIsContent(x, y)) {
                aTop = std::min(aTop, y);
                aBottom = std::max(aBottom, y);
                break;
            }
        }
    }
    int aLeft = theRect.mX + theRect.mWidth;
    int aRight = theRect.mX;
    // Rows outside aTop to aBottom are known to be empty, so the column search skips them.
    for (int x = theRect.mX; x < theRect.mX + theRect.mWidth; ++x) {
        for (int y = aTop; y <= aBottom; ++y) {
            if (anIsContent(x, y)) {
                aLeft = std::min(aLeft, x);
                aRight = std::max(aRight, x);
                break;
            }
        }
    }
    // Both ends are inclusive, hence the + 1. A blank 40 x 60 cell at (0, 0) comes out as (40, 60,
    // -39, -59); the drawing methods recognise such a frame by its width and height not being
    // positive.
    theRect = Quib::Rect(aLeft, aTop, aRight - aLeft + 1, aBottom - aTop + 1);
}

AnimationFrame::AnimationFrame(Quib::Image* theImage, const Quib::Rect& theCell, bool theKeepWholeCell)
    : mImage(theImage), mSrcRect(theCell)
{
    // Trimming moves the rectangle's corner, so the offset records how far. A cell at (80, 0)
    // whose content starts at (85, 10) gets offset (5, 10) and still appears where the untrimmed
    // cell would have put it.
    if (!theKeepWholeCell) {
        TrimToOpaque(theImage, mSrcRect, 0);
        mOffsetX = mSrcRect.mX - theCell.mX;
        mOffsetY = mSrcRect.mY - theCell.mY;
    }
}

// Subtracts, so that the given point of the cell lands on the position passed to Draw. The offset
// (5, 10) with anchor (21, 55) becomes (-16, -45), and drawing at (100, 200) puts the picture's
// corner at (84, 155). Repeated calls add up.
void AnimationFrame::ShiftAnchor(int theDx, int theDy)
{
    mOffsetX -= theDx;
    mOffsetY -= theDy;
}

void AnimationFrame::Draw(Quib::Graphics* g, int theX, int theY)
{
    if (mImage != nullptr && mSrcRect.mWidth > 0 && mSrcRect.mHeight > 0)
        g->DrawImage(mImage, theX + mOffsetX, theY + mOffsetY, mSrcRect);
}

void AnimationFrame::DrawRotated(Quib::Graphics* g, int theX, int theY, double theAngle)
{
    if (theAngle == 0) {
        Draw(g, theX, theY);
        return;
    }
    // The pivot is given relative to the trimmed picture's corner, so it is the negated offset:
    // with offset (-16, -45) the pivot (16, 45) falls back on (theX, theY).
    if (mImage != nullptr && mSrcRect.mWidth > 0 && mSrcRect.mHeight > 0)
        g->DrawImageRotated(mImage, theX + mOffsetX, theY + mOffsetY, theAngle, -mOffsetX, -mOffsetY, &mSrcRect);
}

// ---- Lists ------------------------------------------------------------------------------------------------

void AnimationSequence::AddEntry(std::unique_ptr<AnimationFrame> theFrame, int theDuration)
{
    mEntries.push_back(AnimationEntry{std::move(theFrame), theDuration});
}

// The list must hold at least one entry, because size() - 1 wraps round on an empty one. A
// negative index becomes a huge unsigned number and so gives the last entry too; Update relies on
// this for a one-frame ping-pong.
const AnimationEntry& AnimationSequence::GetEntry(int theIndex) const
{
    return mEntries[std::min<size_t>(static_cast<size_t>(theIndex), mEntries.size() - 1)];
}

void AnimationAction::AddSequence(std::unique_ptr<AnimationSequence> theSequence)
{
    mSequences.push_back(std::move(theSequence));
}

// Clamping lets a player keep a sequence number from an action with four sequences while it plays
// one with a single sequence. The action needs at least one sequence.
AnimationSequence* AnimationAction::GetSequence(int theIndex) const
{
    return mSequences[std::min<size_t>(static_cast<size_t>(theIndex), mSequences.size() - 1)].get();
}

AnimationSet::AnimationSet(const char* theName, int theId) : mId(theId)
{
    std::strncpy(mName, theName, sizeof(mName) - 1);
    // strncpy writes no terminator when the name fills the space. Names are cut to 63 characters,
    // and FindSet compares with the cut form.
    mName[sizeof(mName) - 1] = 0;
}

void AnimationSet::AddAction(std::unique_ptr<AnimationAction> theAction)
{
    mActions.push_back(std::move(theAction));
}

AnimationAction* AnimationSet::GetAction(int theIndex) const
{
    return mActions[std::min<size_t>(static_cast<size_t>(theIndex), mActions.size() - 1)].get();
}

void AnimationLibrary::AddSet(std::unique_ptr<AnimationSet> theSet)
{
    mSets.push_back(std::move(theSet));
}

// Compares names exactly, case included. The mId field plays no part in the lookup.
AnimationSet* AnimationLibrary::FindSet(const char* theName) const
{
    for (const auto& aSet : mSets) {
        if (std::strcmp(aSet->mName, theName) == 0)
            return aSet.get();
    }
    return nullptr;
}

// ---- Builders ------------------------------------------------------------------------------------------------

std::unique_ptr<AnimationAction> ZoAnimationHelper::CreateActionFromGrid(Quib::Image* theImage,
                                                                         const int32_t* theFrames, int theMode,
                                                                         int theAnchorX, int theAnchorY)
{
    // Each row of the grid becomes one sequence. An action without sequences is returned when
    // there is no picture or no cell, and a player cannot step such an action.
    auto anAction = std::make_unique<AnimationAction>(theMode);
    const int aRows = theFrames[0];
    int aColumns = 0;
    // The widest row sets the number of columns. p stands on a row's frame count and skips that
    // count and its durations: for {4, 2, 10, 10, 2, 10, 10, ...} it visits 1, 4, 7 and 10.
    for (int r = 0, p = 1; r < aRows; ++r) {
        aColumns = std::max(aColumns, theFrames[p]);
        p += 1 + theFrames[p];
    }
    if (theImage == nullptr || aRows <= 0 || aColumns <= 0)
        return anAction;
    const int aCellWidth = theImage->mWidth / aColumns;
    const int aCellHeight = theImage->mHeight / aRows;
    // An uneven grid is only reported. The cell size has been rounded down, so the leftover pixels
    // at the right and bottom belong to no frame.
    if (aCellWidth * aColumns != theImage->mWidth || aCellHeight * aRows != theImage->mHeight)
        Platform::DebugOutput("ZoAnimationHelper::CreateActionFromGrid: image grid not evenly divisible");
    for (int r = 0, p = 1; r < aRows; ++r) {
        auto aSequence = std::make_unique<AnimationSequence>();
        // A row shorter than the widest one uses its leftmost cells only; the rest of that row is
        // ignored.
        const int aCount = theFrames[p];
        for (int c = 0; c < aCount; ++c) {
            auto aFrame = std::make_unique<AnimationFrame>(
                theImage, Quib::Rect(c * aCellWidth, r * aCellHeight, aCellWidth, aCellHeight));
            // The anchor is given in cell coordinates, which works on a trimmed frame because its
            // offset already counts from the cell's corner.
            aFrame->ShiftAnchor(theAnchorX, theAnchorY);
            aSequence->AddEntry(std::move(aFrame), theFrames[p + 1 + c]);
        }
        anAction->AddSequence(std::move(aSequence));
        p += 1 + aCount;
    }
    return anAction;
}

std::unique_ptr<AnimationSequence> ZoAnimationHelper::CreateSequenceFromStrip(Quib::Image* theImage,
                                                                              const int32_t* theFrames, int theAnchorX,
                                                                              int theAnchorY)
{
    // The strip is one row as tall as the picture, with its width shared equally among the frames.
    // Without a picture or a positive count the sequence stays empty.
    auto aSequence = std::make_unique<AnimationSequence>();
    const int aCount = theFrames[0];
    if (theImage == nullptr || aCount <= 0)
        return aSequence;
    const int aCellWidth = theImage->mWidth / aCount;
    if (theImage->mWidth % aCount != 0)
        Platform::DebugOutput("ZoAnimationHelper.CreateSequenceFromStrip: image strip not evenly divisible");
    for (int i = 0; i < aCount; ++i) {
        auto aFrame =
            std::make_unique<AnimationFrame>(theImage, Quib::Rect(i * aCellWidth, 0, aCellWidth, theImage->mHeight));
        aFrame->ShiftAnchor(theAnchorX, theAnchorY);
        aSequence->AddEntry(std::move(aFrame), theFrames[1 + i]);
    }
    return aSequence;
}

// ---- Player ------------------------------------------------------------------------------------------------------

AnimationPlayer::AnimationPlayer(AnimationSet* theSet, AnimationAction* theAction) : mSet(theSet)
{
    // The starting action is also the one the "then default" modes return to; SetAction does not
    // change that.
    mAction = theAction != nullptr ? theAction : theSet->GetAction(0);
    mDefaultAction = mAction;
}

bool AnimationPlayer::Update()
{
    const AnimationSequence* aSequence = mAction->GetSequence(mSequence);
    const int aCount = aSequence->GetCount();
    // An entry of duration 10 is held for ten updates, and the tenth one moves on.
    if (++mTicks < aSequence->GetEntry(mFrame).mDuration)
        return false;
    mTicks = 0;
    switch (mAction->mMode) {
    case ANIM_ONCE:
        // The last frame stays, but true is returned again each time its duration runs out, not
        // just once.
        if (mFrame >= aCount - 1)
            return true;
        ++mFrame;
        return false;
    case ANIM_ONCE_THEN_DEFAULT:
        if (mFrame < aCount - 1) {
            ++mFrame;
            return false;
        }
        // mSequence is kept, so the default action resumes in the sequence the player had before.
        mFrame = 0;
        mAction = mDefaultAction;
        return true;
    case ANIM_LOOP:
        // The test is for equality, so mFrame has to start inside the sequence; that is why
        // SetSequence and SetAction reset it to 0.
        if (++mFrame == aCount) {
            mFrame = 0;
            return true;
        }
        return false;
    case ANIM_PING_PONG:
    case ANIM_PING_PONG_THEN_DEFAULT:
        // A pass in either direction counts as completed, so a full forward and back run returns
        // true twice.
        if (mBackwards) {
            if (mFrame > 0) {
                --mFrame;
                return false;
            }
            if (mAction->mMode == ANIM_PING_PONG) {
                mBackwards = false;
                // Frame 0 has just been shown for its full duration, so the forward run starts at
                // 1.
                mFrame = 1;
            } else {
                mAction = mDefaultAction;
                mFrame = 0;
            }
            return true;
        }
        if (mFrame < aCount - 1) {
            ++mFrame;
            return false;
        }
        // Turns without showing the last frame twice: with 8 frames the order is 0 to 7, then 6
        // down to 0. With a single frame this gives -1, which GetEntry resolves to that frame.
        mFrame = aCount - 2;
        mBackwards = true;
        return true;
    default:
        return false;
    }
}

AnimationFrame* AnimationPlayer::GetCurrentFrame() const
{
    return mAction->GetSequence(mSequence)->GetEntry(mFrame).mFrame.get();
}

// Asking for the current sequence changes nothing, so this can be called repeatedly without
// restarting the animation. The index is stored as given and clamped only on lookup.
void AnimationPlayer::SetSequence(int theIndex)
{
    if (theIndex == mSequence)
        return;
    mSequence = theIndex;
    mFrame = 0;
    mTicks = 0;
    mBackwards = false;
}

void AnimationPlayer::SetAction(int theIndex)
{
    AnimationAction* anAction = mSet->GetAction(theIndex);
    if (anAction == mAction)
        return;
    // mSequence is left alone on purpose of the lookup's clamp: sequence 3 of a four-row grid
    // shows the only sequence of a strip and is still 3 afterwards.
    mAction = anAction;
    mFrame = 0;
    mTicks = 0;
    mBackwards = false;
}

// Gives the number of actions, one past the last index, when the current action is not in the set,
// as can happen with one handed to the constructor.
int AnimationPlayer::GetActionIndex() const
{
    for (size_t i = 0; i < mSet->mActions.size(); ++i) {
        if (mSet->mActions[i].get() == mAction)
            return static_cast<int>(i);
    }
    return static_cast<int>(mSet->mActions.size());
}

// ---- The game's library ----------------------------------------------------------------------------------------

GameAnimations::GameAnimations(GameApp* theApp) : mLibrary(std::make_unique<AnimationLibrary>())
{
    // The qualified name calls ZoApp's own GetImage, even if a derived class overrides it.
    auto anImage = [theApp](int theId) -> Quib::Image* { return theApp->ZoApp::GetImage(theId); };
    // Wraps a strip in an action with a single sequence, which then serves whatever sequence
    // number the player holds.
    auto aStripAction = [&](int theImage, const int32_t* theFrames, int theMode, int theAnchorX, int theAnchorY) {
        auto anAction = std::make_unique<AnimationAction>(theMode);
        anAction->AddSequence(
            ZoAnimationHelper::CreateSequenceFromStrip(anImage(theImage), theFrames, theAnchorX, theAnchorY));
        return anAction;
    };

    auto aMaster = std::make_unique<AnimationSet>("TileMaster", 0);
    const int32_t kIdle[] = {4, 1, 10, 1, 10, 1, 10, 1, 10};
    const int32_t kThrow[] = {4, 2, 10, 10, 2, 10, 10, 2, 10, 10, 2, 10, 10};
    const int32_t kScratch[] = {2, 10, 10};
    const int32_t kJuggle[] = {5, 10, 10, 10, 10, 10};
    const int32_t kJuggle2[] = {4, 10, 10, 10, 10};
    // Played forward and back this takes 95 updates: 49 up to the end of the last frame, then 46
    // for frames 6 down to 0.
    const int32_t kShrug[] = {8, 10, 6, 6, 6, 6, 6, 6, 3};
    const int32_t kCelebrate[] = {3, 10, 10, 10};
    // The order of these calls fixes the numbers SetAction takes: idle is 0, celebrating is 6.
    // Idle must stay first, since a player made without an action starts with it and returns to
    // it. It has four one-frame sequences.
    aMaster->AddAction(ZoAnimationHelper::CreateActionFromGrid(anImage(IMAGE_TILEMASTER), kIdle, ANIM_LOOP, 21, 55));
    aMaster->AddAction(ZoAnimationHelper::CreateActionFromGrid(anImage(IMAGE_TILEMASTERTHROW), kThrow,
                                                               ANIM_ONCE_THEN_DEFAULT, 21, 55));
    aMaster->AddAction(aStripAction(IMAGE_CHARACTER_SCRATCHING, kScratch, ANIM_ONCE_THEN_DEFAULT, 21, 55));
    aMaster->AddAction(aStripAction(IMAGE_CHARACTER_JUGGLING, kJuggle, ANIM_ONCE_THEN_DEFAULT, 21, 55));
    aMaster->AddAction(aStripAction(IMAGE_JUGGLING2, kJuggle2, ANIM_ONCE_THEN_DEFAULT, 21, 55));
    aMaster->AddAction(aStripAction(IMAGE_CHARACTER_SHRUGGING, kShrug, ANIM_PING_PONG_THEN_DEFAULT, 21, 55));
    // This one holds its last frame until another action is set. Its anchor is 19 pixels lower in
    // the cell than the others'.
    aMaster->AddAction(aStripAction(IMAGE_CHARACTER_CELEBRATING, kCelebrate, ANIM_ONCE, 21, 74));
    mLibrary->AddSet(std::move(aMaster));

    auto aGull = std::make_unique<AnimationSet>("Gull", 0);
    // One update per frame, so the loop repeats every four updates.
    const int32_t kFlap[] = {4, 1, 1, 1, 1};
    aGull->AddAction(aStripAction(IMAGE_BIRD, kFlap, ANIM_LOOP, 4, 3));
    mLibrary->AddSet(std::move(aGull));
}
