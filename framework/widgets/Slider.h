// Sliders: a thumb image dragged along a track image, value 0..1.
#pragma once

#include <cstdint>

#include "framework/widgets/Widget.h"

namespace Quib {

class Graphics;
class Image;
class SliderListener;

// A horizontal slider. The track image is drawn in thirds (ends as they are, the middle third
// tiled); the thumb's left edge lies at (mWidth - thumb width) x value. Only a press on the thumb
// does anything (the slider never jumps to a click); every release of a press on the slider
// reports the value, dragged or not. Its press, release and leave do not touch mIsDown/mIsOver.
class Slider : public Widget {
public:
    SliderListener* mSliderListener = nullptr; // not owned; may be null
    double mValue = 0.0;
    int32_t mId = 0;
    Image* mTrackImage = nullptr; // not owned
    Image* mThumbImage = nullptr; // not owned
    bool mDragging = false;
    int32_t mDragOffset = 0;

    Slider(Image* theTrackImage, Image* theThumbImage, int theId, SliderListener* theListener);

    // Stores the value as given (no clamping, no notification) and redraws.
    virtual void SetValue(double theValue);

    void Draw(Graphics* g) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseRelease(int x, int y) override;
    void MouseDrag(int x, int y) override;

private:
    int ThumbWidth() const;
    int ThumbLeft() const;
    bool OverThumb(int x) const;
};

} // namespace Quib
