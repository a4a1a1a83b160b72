// The receiver of button notifications: buttons, links and dialogs report their id through it.
#pragma once

namespace Quib {

// Every notification carries the id the control was given at construction. The defaults do
// nothing, except OnButtonDown, which reports a press.
class ButtonListener {
public:
    virtual ~ButtonListener() = default;

    virtual void OnButtonEnter(int theId) { (void)theId; }
    virtual void OnButtonLeave(int theId) { (void)theId; }
    virtual void OnButtonMouseMove(int theId, int x, int y)
    {
        (void)theId;
        (void)x;
        (void)y;
    }
    virtual void OnButtonDown(int theId, int theClickCount)
    {
        (void)theClickCount;
        OnButtonPress(theId);
    }
    virtual void OnButtonPress(int theId) { (void)theId; }
    // Dialogs report their id + 2000 (yes, OK) and id + 3000 (no, cancel) here.
    virtual void OnButtonRelease(int theId) { (void)theId; }
    virtual void OnButtonHeld(int theId) { (void)theId; }
};

} // namespace Quib
