// The receiver of slider notifications.
#pragma once

namespace Quib {

class SliderListener {
public:
    virtual ~SliderListener() = default;

    // theValue runs from 0 to 1; theId is the slider's id.
    virtual void OnSliderValueChanged(int theId, double theValue)
    {
        (void)theId;
        (void)theValue;
    }
};

} // namespace Quib
