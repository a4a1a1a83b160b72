// The receiver of check box notifications.
#pragma once

namespace Quib {

class CheckboxListener {
public:
    virtual ~CheckboxListener() = default;

    virtual void OnCheckboxToggled(int theId, bool isChecked)
    {
        (void)theId;
        (void)isChecked;
    }
};

} // namespace Quib
