// Controls that a screen or dialog keeps in the widget manager beside itself.
#pragma once

#include <vector>

#include "framework/widgets/Widget.h"

namespace Quib {
class WidgetManager;
}

// The controls (not owned here) join the manager with their screen or dialog and leave with it, in
// the order they were added.
class ControlList {
public:
    void Add(Quib::Widget* theControl) { mControls.push_back(theControl); }
    void AddTo(Quib::WidgetManager* theManager) const;
    void RemoveFrom(Quib::WidgetManager* theManager) const;
    // Each control just in front of theOwner.
    void PutInFront(Quib::WidgetManager* theManager, Quib::Widget* theOwner) const;

private:
    std::vector<Quib::Widget*> mControls;
};

// A screen whose controls come and go with it.
class ScreenWithControls : public Quib::Widget {
public:
    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;

protected:
    void AddControl(Quib::Widget* theControl) { mControls.Add(theControl); }

private:
    ControlList mControls;
};
