// The hint bubbles over the puzzle screen.
#include "game/HintBubble.h"

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/ImageFont.h"
#include "game/GameApp.h"
#include "game/ResourceTables.h"

// Keeps a list of speech bubbles and moves each through waiting, fading in, standing and fading
// out. AddBubble only queues a bubble and the Dismiss methods only set a flag; Update does the
// rest by counting down the delays, changing the opacity and removing finished bubbles. Draw reads
// the same list, asks PlaceBubble where each picture goes and centres the wrapped text on it.
// Callers hold on to the id from AddBubble, since positions in the list shift as bubbles are
// removed.
HintBubbleOverlay::HintBubbleOverlay(GameApp* theApp) : mApp(theApp)
{
    mMouseVisible = false;
}

HintBubbleOverlay::~HintBubbleOverlay() = default;

void HintBubbleOverlay::AttachToManager(Quib::WidgetManager* theManager)
{
    Quib::Widget::AttachToManager(theManager);
    if (mApp != nullptr)
        Resize(0, 0, mApp->mWidth, mApp->mHeight);
}

int32_t HintBubbleOverlay::AddBubble(int32_t theX, int32_t theY, int32_t theTail, const char* theText,
                                     bool theTransient)
{
    HintBubble aBubble;
    aBubble.mText = theText != nullptr ? theText : "";
    aBubble.mTail = theTail;
    aBubble.mX = theX;
    aBubble.mY = theY;
    aBubble.mId = mNextId++;
    aBubble.mTransient = theTransient;
    // A transient bubble is drawn from the next frame, while any other stays hidden for
    // kWaitUpdates. The sound waits the full 50 updates in both cases.
    aBubble.mDelay = theTransient ? 0 : kWaitUpdates;
    aBubble.mSoundDelay = kWaitUpdates;
    mBubbles.Add(aBubble);
    return aBubble.mId;
}

// An unknown id, or that of a bubble already removed, changes nothing.
void HintBubbleOverlay::DismissBubble(int32_t theId)
{
    for (HintBubble& aBubble : mBubbles) {
        if (aBubble.mId == theId) {
            aBubble.mDismissed = true;
            return;
        }
    }
}

void HintBubbleOverlay::DismissAll()
{
    for (HintBubble& aBubble : mBubbles)
        aBubble.mDismissed = true;
}

// A transient bubble still fading from an earlier call counts too, so a second call during the
// fade returns true again.
bool HintBubbleOverlay::DismissTransient()
{
    bool aAny = false;
    for (HintBubble& aBubble : mBubbles) {
        if (aBubble.mTransient) {
            aBubble.mDismissed = true;
            aAny = true;
        }
    }
    return aAny;
}

// Turns false as soon as the bubble is dismissed, even while its picture is still fading; a bubble
// that is still waiting counts as showing.
bool HintBubbleOverlay::IsShowing(int32_t theId) const
{
    for (const HintBubble& aBubble : mBubbles)
        if (aBubble.mId == theId)
            return !aBubble.mDismissed;
    return false;
}

void HintBubbleOverlay::Update()
{
    Quib::Widget::Update();
    bool aChanged = false;
    for (HintBubble& aBubble : mBubbles) {
        // The pop-up sound comes on time whether or not the bubble still waits.
        if (aBubble.mSoundDelay > 0 && --aBubble.mSoundDelay == 0 && mApp != nullptr)
            mApp->PlaySample(SOUND_HINT_POPUP);
        // Bubbles over the board stay a little transparent.
        int32_t aFull = aBubble.mX > 200 ? 200 : 255;
        if (aBubble.mDelay > 0) {
            aBubble.mDelay--;
        } else if (aBubble.mDismissed) {
            // Fading out takes a few updates, for example 200, 120, 40, 0, while fading in by 5
            // takes 40 updates to reach 200.
            if (aBubble.mAlpha > 0) {
                aBubble.mAlpha = std::max(0, aBubble.mAlpha - 80);
                aChanged = true;
            }
        } else if (aBubble.mAlpha < aFull) {
            aBubble.mAlpha = std::min(aFull, aBubble.mAlpha + 5);
            aChanged = true;
        }
    }
    // Runs backwards so that RemoveAt does not shift entries still to be checked. A bubble
    // dismissed while it waits has opacity 0 and goes here at once, without a fade.
    for (int32_t i = mBubbles.Count() - 1; i >= 0; i--)
        if (mBubbles[i].mDismissed && mBubbles[i].mAlpha == 0)
            mBubbles.RemoveAt(i);
    if (aChanged)
        MarkDirty();
}

bool HintBubbleOverlay::PlaceBubble(const HintBubble& theBubble, int32_t theWidth, int32_t theHeight, int32_t& theX,
                                    int32_t& theY, int32_t& theTextOffset)
{
    // Tails 0 and 1 put the bubble above the anchor, 2 and 3 below; 0 and 3 reach left of it.
    switch (theBubble.mTail) {
    // With a 150 x 100 picture and the anchor at (300, 200), tail 0 gives the corner (197, 100)
    // and tail 1 gives (253, 100), so the anchor lies 47 pixels in from the right or the left
    // edge.
    case 0:
        theX = theBubble.mX - theWidth / 2 - 28;
        theY = theBubble.mY - theHeight;
        theTextOffset = 45;
        return true;
    case 1:
        theX = theBubble.mX - theWidth / 2 + 28;
        theY = theBubble.mY - theHeight;
        theTextOffset = 45;
        return true;
    case 2:
        theX = theBubble.mX - theWidth / 2 + 28;
        theY = theBubble.mY;
        theTextOffset = 85;
        return true;
    case 3:
        theX = theBubble.mX - theWidth / 2 - 28;
        theY = theBubble.mY;
        theTextOffset = 85;
        return true;
    default:
        // The output arguments are left unset here, so callers must test the result before reading
        // them.
        return false;
    }
}

void HintBubbleOverlay::Draw(Quib::Graphics* g)
{
    if (mApp == nullptr)
        return;
    Quib::Font* aFont = mApp->GetFont(FONT_GARAMOND14);
    g->SetFont(aFont);
    g->SetColor(Quib::Color(255, 255, 255));
    // A second Graphics carries the fading tint, which keeps the opacity set for the pictures away
    // from the text drawn through g.
    Quib::Graphics aPictures(*g);
    aPictures.SetColorizeImages(true);
    for (const HintBubble& aBubble : mBubbles) {
        if (aBubble.mDelay != 0)
            continue;
        Quib::Image* aPicture =
            aBubble.mTail >= 0 && aBubble.mTail < 4 ? mApp->GetImage(IMAGE_HINTBUBBLE_NW + aBubble.mTail) : nullptr;
        int32_t aX, aY, anOffset;
        if (aPicture == nullptr || !PlaceBubble(aBubble, aPicture->GetWidth(), aPicture->GetHeight(), aX, aY, anOffset))
            continue;
        // The picture fades; the words are drawn whole from the first frame the bubble shows.
        aPictures.SetColor(Quib::Color(255, 255, 255, aBubble.mAlpha));
        aPictures.DrawImage(aPicture, aX, aY);
        if (aFont == nullptr)
            continue;
        // The text column starts 10 pixels into the picture; the pictures are drawn 150 wide so
        // that it stands in their middle.
        const int32_t aTextX = aX + 10;
        int32_t aSpacing = aFont->GetLineSpacing();
        int32_t aTextHeight = MeasureWrappedText(g, kTextWidth, aBubble.mText, aSpacing);
        // Puts the middle of the text at aY + anOffset: with aY 100, offset 45 and height 54 the
        // box runs from 118 to 172, around 145.
        Quib::Rect aBox(aTextX, aY - aTextHeight / 2 + anOffset, kTextWidth, aTextHeight);
        // More than three lines close up a little to stay inside the bubble.
        if (CountWrappedLines(g, aBox, aBubble.mText, aSpacing, 0, true) > 3) {
            aSpacing -= 2;
            aTextHeight = MeasureWrappedText(g, kTextWidth, aBubble.mText, aSpacing);
            aBox = Quib::Rect(aTextX, aY - aTextHeight / 2 + anOffset, kTextWidth, aTextHeight);
        }
        DrawWrappedText(g, aBox, aBubble.mText, aSpacing, 0);
    }
}
