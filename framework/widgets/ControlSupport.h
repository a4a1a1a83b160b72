// Small helpers the controls share: the application a widget reports to, and cursor changes.
#pragma once

#include "framework/app/QuibApp.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace Quib {

// The application of the widget's manager; the global one while the widget is not attached (or
// its manager has none). May be null (no application at all).
inline QuibApp* AppOf(const Widget* theWidget)
{
    if (theWidget->mWidgetManager != nullptr && theWidget->mWidgetManager->mApp != nullptr)
        return theWidget->mWidgetManager->mApp;
    return gQuibApp;
}

// QuibApp::SetCursor on that application, when there is one.
inline void SetAppCursor(const Widget* theWidget, int theCursorKind)
{
    if (QuibApp* anApp = AppOf(theWidget))
        anApp->SetCursor(theCursorKind);
}

} // namespace Quib
