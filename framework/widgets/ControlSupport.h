// Small helpers the controls share: the host a widget reports to, and cursor changes.
#pragma once

#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"

namespace Quib {

// The host of the widget's manager; the application's while the widget is not attached (or its
// manager has none). May be null (no application at all).
inline WidgetHost* AppOf(const Widget* theWidget)
{
    if (theWidget->mWidgetManager != nullptr && theWidget->mWidgetManager->mApp != nullptr)
        return theWidget->mWidgetManager->mApp;
    return gWidgetHost;
}

// SetCursor on that host, when there is one.
inline void SetAppCursor(const Widget* theWidget, int theCursorKind)
{
    if (WidgetHost* anApp = AppOf(theWidget))
        anApp->SetCursor(theCursorKind);
}

} // namespace Quib
