// Controls kept beside their screen or dialog.
#include "game/ControlList.h"

#include "framework/widgets/WidgetManager.h"

// Walks the list in the order of Add, so the manager receives the controls in that same order.
void ControlList::AddTo(Quib::WidgetManager* theManager) const
{
    for (Quib::Widget* aControl : mControls)
        theManager->AddWidget(aControl);
}

void ControlList::RemoveFrom(Quib::WidgetManager* theManager) const
{
    for (Quib::Widget* aControl : mControls)
        theManager->RemoveWidget(aControl);
}

void ControlList::PutInFront(Quib::WidgetManager* theManager, Quib::Widget* theOwner) const
{
    for (Quib::Widget* aControl : mControls)
        theManager->PutInFront(aControl, theOwner);
}

void ScreenWithControls::AttachToManager(Quib::WidgetManager* theManager)
{
    // The screen attaches before its controls are added, so they follow it into the manager.
    Widget::AttachToManager(theManager);
    mControls.AddTo(theManager);
}

void ScreenWithControls::DetachFromManager(Quib::WidgetManager* theManager)
{
    Widget::DetachFromManager(theManager);
    // The list itself is kept, so attaching the screen again brings back the same controls.
    mControls.RemoveFrom(theManager);
}
