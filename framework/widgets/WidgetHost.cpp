// The defaults of WidgetHost: no texts, no dialogs, no cursor, an empty clipboard, no browser.
#include "framework/widgets/WidgetHost.h"

namespace Quib {

// Answers each request with an empty string, null or false, or does nothing at all, so that a host
// overrides just the services it really offers and its callers must expect such empty answers.
// gWidgetHost starts out null.
WidgetHost* gWidgetHost = nullptr;

std::string WidgetHost::GetString(const std::string&) const
{
    return std::string();
}

Dialog* WidgetHost::DoDialog(int, bool, const std::string&, const std::string&, const std::string&, int)
{
    return nullptr;
}

Dialog* WidgetHost::GetDialog(int)
{
    return nullptr;
}

bool WidgetHost::KillDialog(int)
{
    return false;
}

// Returns at once, so a caller that waits here goes on without an answer.
void WidgetHost::RunMessageLoop(int) { }

void WidgetHost::SetCursor(int) { }

void WidgetHost::CopyToClipboard(const std::string&) { }

std::string WidgetHost::GetClipboard()
{
    return std::string();
}

bool WidgetHost::OpenURL(const std::string&, bool)
{
    return false;
}

InternetManager* WidgetHost::GetInternetManager()
{
    return nullptr;
}

DDInterface* WidgetHost::GetDDInterface()
{
    return nullptr;
}

} // namespace Quib
