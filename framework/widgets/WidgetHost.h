// WidgetHost: what widgets and dialogs ask of the application they live in: its texts, its dialogs
// by id, the mouse cursor, the clipboard, web pages, and the services some controls show.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/GraphicsHost.h"
#include "framework/widgets/ButtonListener.h"

namespace Quib {

class DDInterface;
class Dialog;
class InternetManager;

// The kinds of mouse cursor (Quib::CursorKind).
enum CursorKind : int32_t {
    CURSOR_POINTER = 0,
    CURSOR_HAND = 1,
    CURSOR_DRAGGING = 2,
    CURSOR_TEXT = 3,
    CURSOR_NO = 4,
    CURSOR_NONE = 5,
    NUM_CURSORS = 6,
};

// The host is also the listener a dialog reports its own buttons to (its id + 2000 for yes or OK,
// + 3000 for no or cancel). Every operation has a harmless default; the application object is
// the one real host (QuibApp). A widget outside any manager reaches gWidgetHost.
class WidgetHost : public ButtonListener, public GraphicsHost {
public:
    // A text of the properties by id; "" when there is none.
    virtual std::string GetString(const std::string& theId) const;

    // Dialogs by id: open one (the host builds it; null when it builds none), find one, close
    // one, and run the loop until a modal dialog of that id has an answer.
    virtual Dialog* DoDialog(int theDialogId, bool isModal, const std::string& theDialogHeader,
                             const std::string& theDialogLines, const std::string& theDialogFooter, int theButtonMode);
    virtual Dialog* GetDialog(int theDialogId);
    virtual bool KillDialog(int theDialogId);
    virtual void RunMessageLoop(int theModalDialogId);

    // The mouse cursor, a CursorKind.
    virtual void SetCursor(int theCursorKind);

    // The system clipboard as 8-bit text.
    virtual void CopyToClipboard(const std::string& theText);
    virtual std::string GetClipboard();

    // Hands an http or https address to the browser; false when it was not handed over.
    virtual bool OpenURL(const std::string& theUrl, bool theShutdownAfter = false);

    // The update check's manager (null when there is none), and the display images are made on
    // (null without one: plain memory images serve).
    virtual InternetManager* GetInternetManager();
    virtual DDInterface* GetDDInterface();
};

// The application's host while an application object lives (null otherwise).
extern WidgetHost* gWidgetHost;

} // namespace Quib
