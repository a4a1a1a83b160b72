// Sliders: a thumb image dragged along a track image, value 0..1.
#include "framework/widgets/Slider.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/ControlSupport.h"
#include "framework/widgets/SliderListener.h"

namespace Quib {

// Keeps a value and turns it into a thumb position for drawing and hit testing, and turns mouse
// positions back into a value. A press on the thumb starts a drag and records where it was
// gripped; MouseDrag does nothing without that. The listener hears of each change while dragging
// and once more on release, whereas SetValue stays silent.
Slider::Slider(Image* theTrackImage, Image* theThumbImage, int theId, SliderListener* theListener)
    : mSliderListener(theListener), mId(theId), mTrackImage(theTrackImage), mThumbImage(theThumbImage)
{ }

void Slider::SetValue(double theValue)
{
    mValue = theValue;
    MarkDirtyWithUnderlay();
}

int Slider::ThumbWidth() const
{
    return mThumbImage != nullptr ? mThumbImage->mWidth : 0;
}

int Slider::ThumbLeft() const
{
    // The fraction is cut off: width 100, thumb 20 and value 0.5 give 40, and the thumb can travel
    // from 0 to 80.
    return static_cast<int>((mWidth - ThumbWidth()) * mValue);
}

bool Slider::OverThumb(int x) const
{
    const int aLeft = ThumbLeft();
    return x >= aLeft && x < aLeft + ThumbWidth();
}

void Slider::Draw(Graphics* g)
{
    if (mTrackImage != nullptr) {
        // A track image narrower than three pixels has no thirds to draw (and would tile by 0).
        const int aThird = mTrackImage->mWidth / 3;
        const int aTrackHeight = mTrackImage->mHeight;
        if (aThird > 0) {
            const int ty = (mHeight - aTrackHeight) / 2;
            g->DrawImage(mTrackImage, 0, ty, Rect(0, 0, aThird, aTrackHeight));
            Graphics aMiddle(*g);
            aMiddle.ClipRect(aThird, ty, mWidth - 2 * aThird, aTrackHeight);
            // This rounds up the number of tiles between the ends. Width 105 with thirds of 10
            // gives 94 / 10 = 9 tiles for a gap of 85 pixels; the clip cuts the last one short.
            const int aCount = (mWidth - aThird - 1) / aThird;
            for (int i = 0; i < aCount; ++i)
                aMiddle.DrawImage(mTrackImage, aThird + i * aThird, ty, Rect(aThird, 0, aThird, aTrackHeight));
            g->DrawImage(mTrackImage, mWidth - aThird, ty, Rect(2 * aThird, 0, aThird, aTrackHeight));
        }
    }
    if (mThumbImage != nullptr)
        g->DrawImage(mThumbImage, ThumbLeft(), (mHeight - mThumbImage->mHeight) / 2);
}

void Slider::MouseLeave()
{
    // During a drag the cursor stays as it is even when the mouse leaves the slider.
    if (!mDragging)
        SetAppCursor(this, CURSOR_POINTER);
}

void Slider::MouseMove(int x, int y)
{
    (void)y;
    SetAppCursor(this, OverThumb(x) ? CURSOR_DRAGGING : CURSOR_POINTER);
}

void Slider::MouseDown(int x, int y, int theClickCount)
{
    (void)y;
    (void)theClickCount;
    if (!OverThumb(x))
        return;
    mDragging = true;
    SetAppCursor(this, CURSOR_DRAGGING);
    // Remembering the grip point keeps the thumb from jumping: a press at 45 on a thumb at 40
    // stores 5, and a drag to 61 then gives (61 - 5) / 80 = 0.7.
    mDragOffset = x - ThumbLeft();
}

void Slider::MouseRelease(int x, int y)
{
    (void)x;
    (void)y;
    mDragging = false;
    SetAppCursor(this, CURSOR_POINTER);
    if (mSliderListener != nullptr)
        mSliderListener->OnSliderValueChanged(mId, mValue);
}

void Slider::MouseDrag(int x, int y)
{
    (void)y;
    if (!mDragging)
        return;
    // A slider no wider than its thumb has nowhere to move it to (and would divide by 0).
    const int aRoom = mWidth - ThumbWidth();
    if (aRoom <= 0)
        return;
    double aValue = static_cast<double>(x - mDragOffset) / aRoom;
    if (aValue < 0.0)
        aValue = 0.0;
    if (aValue > 1.0)
        aValue = 1.0;
    // Dragging on past an end keeps giving 0 or 1, so the listener is not told the same value
    // again.
    if (aValue == mValue)
        return;
    mValue = aValue;
    if (mSliderListener != nullptr)
        mSliderListener->OnSliderValueChanged(mId, mValue);
    MarkDirtyWithUnderlay();
}

} // namespace Quib
