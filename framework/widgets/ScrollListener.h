// The receiver of scroll bar notifications.
#pragma once

namespace Quib {

class ScrollListener {
public:
    virtual ~ScrollListener() = default;

    // The bar's value changed (also when a set value had to be clamped); theId is the bar's id.
    virtual void OnScrollValueChanged(int theId, double theValue)
    {
        (void)theId;
        (void)theValue;
    }
};

} // namespace Quib
