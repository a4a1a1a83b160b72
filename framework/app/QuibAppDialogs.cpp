// Dialogs by id and deferred deletion.
#include <algorithm>

#include "framework/app/QuibApp.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"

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
    if (mWidgetManager != nullptr)
        mWidgetManager->AddWidget(theDialog);
    // ModalOpen pairs with KillDialog's ModalClose, so it is called even without a manager.
    if (theDialog->IsModal()) {
        if (mWidgetManager != nullptr)
            mWidgetManager->SetModalWidget(theDialog);
        ModalOpen();
    }
}

// Only the open dialog itself: an old pointer to a dialog that was killed (still valid until the
// end of the step) must not close a newer dialog that took over its id.
bool QuibApp::KillDialogPtr(Dialog* theDialog)
{
    if (theDialog == nullptr || GetDialog(theDialog->mId) != theDialog)
        return false;
    return KillDialog(theDialog->mId);
}

bool QuibApp::KillDialog(int theDialogId)
{
    auto anIt = mDialogMap.find(theDialogId);
    if (anIt == mDialogMap.end())
        return false;
    Dialog* aDialog = anIt->second;
    if (aDialog->IsModal())
        ModalClose();
    if (mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(aDialog);
    mDialogList.remove(aDialog);
    SafeDeleteWidget(aDialog);
    mDialogMap.erase(anIt);
    // The newest modal dialog left becomes the modal widget again.
    if (mWidgetManager != nullptr && mWidgetManager->mModalWidget == nullptr) {
        for (auto anIter = mDialogList.rbegin(); anIter != mDialogList.rend(); ++anIter) {
            if ((*anIter)->IsModal()) {
                mWidgetManager->SetModalWidget(*anIter);
                break;
            }
        }
    }
    return true;
}

int QuibApp::GetDialogCount()
{
    return static_cast<int>(mDialogMap.size());
}

bool QuibApp::DialogHasResult(int theDialogId)
{
    Dialog* aDialog = GetDialog(theDialogId);
    return aDialog != nullptr && aDialog->mResult != -1;
}

// Queued at most once: a second queueing would delete the widget twice.
void QuibApp::SafeDeleteWidget(Widget* theWidget)
{
    if (std::find(mDeletedWidgets.begin(), mDeletedWidgets.end(), theWidget) == mDeletedWidgets.end())
        mDeletedWidgets.push_back(theWidget);
}

void QuibApp::DestroyDialogs()
{
    for (auto& anEntry : mDialogMap) {
        if (mWidgetManager != nullptr)
            mWidgetManager->RemoveWidget(anEntry.second);
        mDeletedWidgets.remove(anEntry.second);
        delete anEntry.second;
    }
    mDialogMap.clear();
    mDialogList.clear();
    FlushDeletedWidgets();
}

} // namespace Quib
