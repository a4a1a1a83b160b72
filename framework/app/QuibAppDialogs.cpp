// Dialogs by id and deferred deletion. The widget manager's part (adding, modal handling) joins
// when the widgets exist; the bookkeeping by id is here already.
#include <algorithm>

#include "framework/app/QuibApp.h"

namespace Quib {

Dialog* QuibApp::NewDialog(int, bool, const std::string&, const std::string&, const std::string&, int)
{
    return nullptr;
}

Dialog* QuibApp::DoDialog(int theDialogId, bool isModal, const std::string& theDialogHeader,
                          const std::string& theDialogLines, const std::string& theDialogFooter, int theButtonMode)
{
    KillDialog(theDialogId);
    Dialog* aDialog = NewDialog(theDialogId, isModal, theDialogHeader, theDialogLines, theDialogFooter, theButtonMode);
    if (aDialog == nullptr)
        return nullptr;
    AddDialog(theDialogId, aDialog);
    return aDialog;
}

Dialog* QuibApp::GetDialog(int theDialogId)
{
    auto anIt = mDialogMap.find(theDialogId);
    return anIt == mDialogMap.end() ? nullptr : anIt->second;
}

void QuibApp::AddDialog(int theDialogId, Dialog* theDialog)
{
    KillDialog(theDialogId);
    mDialogMap[theDialogId] = theDialog;
    mDialogList.push_back(theDialog);
    // WIDGETS: mWidgetManager->AddWidget(theDialog); when modal, SetModalWidget and ModalOpen.
}

bool QuibApp::KillDialogPtr(Dialog* theDialog)
{
    for (const auto& anEntry : mDialogMap) {
        if (anEntry.second == theDialog)
            return KillDialog(anEntry.first);
    }
    return false;
}

bool QuibApp::KillDialog(int theDialogId)
{
    auto anIt = mDialogMap.find(theDialogId);
    if (anIt == mDialogMap.end())
        return false;
    Dialog* aDialog = anIt->second;
    // WIDGETS: ModalClose when modal; mWidgetManager->RemoveWidget(aDialog).
    mDialogList.remove(aDialog);
    // WIDGETS: SafeDeleteWidget(aDialog) once a dialog is a widget.
    mDialogMap.erase(anIt);
    // WIDGETS: the newest modal dialog left becomes the modal widget.
    return true;
}

int QuibApp::GetDialogCount()
{
    return static_cast<int>(mDialogMap.size());
}

bool QuibApp::_DialogHasResult(int)
{
    return false;   // WIDGETS: Dialog::mResult != -1
}

void QuibApp::SafeDeleteWidget(Widget* theWidget)
{
    // Queued at most once.
    if (std::find(mDeletedWidgets.begin(), mDeletedWidgets.end(), theWidget) == mDeletedWidgets.end())
        mDeletedWidgets.push_back(theWidget);
}

void QuibApp::_DestroyDialogs()
{
    // WIDGETS: remove each from the widget manager and delete it, in id order.
    mDialogMap.clear();
    mDialogList.clear();
}

} // namespace Quib
