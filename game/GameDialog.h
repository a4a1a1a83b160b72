// The game's dialog box, the hint-bubble message box, and placing dialogs in the window.
#pragma once

#include <string>

#include "framework/widgets/Dialog.h"
#include "game/ControlList.h"

class GameApp;

// A framework dialog drawn with the game's pictures: ornaments beside the header, an optional
// picture above the box, a click on its buttons.
class GameDialog : public Quib::Dialog {
public:
    Quib::Image* mHeaderImage = nullptr; // not owned; may be null
    GameApp* mApp = nullptr;

    GameDialog(GameApp* theApp, Quib::Image* theComponentImage, Quib::Image* theButtonImage, int theId, bool theIsModal,
               const std::string& theHeader, const std::string& theLines, const std::string& theFooter,
               int theButtonMode, Quib::Image* theHeaderImage);

    // The rectangle inside the frame, where the dialog's own controls go.
    int GetContentLeft();
    int GetContentTop();
    int GetContentWidth();

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void OrderChanged() override;
    void Move(int theX, int theY) override;
    void Draw(Quib::Graphics* g) override;
    void MouseDown(int x, int y, int theClickCount) override;
    void OnButtonPress(int theId) override;

protected:
    // A control of the dialog's own (not owned here): it joins the widget manager with the
    // dialog, leaves with it and stays just in front of it, in the order the controls were added.
    void AddControl(Quib::Widget* theControl) { mControls.Add(theControl); }

private:
    ControlList mControls;
};

// One OK button in the hint-bubble look (dialog 31).
class MessageDialog : public Quib::Dialog {
public:
    GameApp* mApp = nullptr;

    MessageDialog(GameApp* theApp, int theWidth, int theHeight, const char* theHeader, const char* theText);
};

// A message centred on the play area right of the puzzle screen's side bar, moved by (theDx,
// theDy); a negative height fits the text.
MessageDialog* ShowMessage(GameApp* theApp, int theWidth, int theHeight, const char* theHeader, const char* theText,
                           int theDx = 0, int theDy = 0);
// The game's fonts and colours, at least theMinWidth wide, near the top of the window (lower
// when it opens over another dialog).
void SetupCentredDialog(GameApp* theApp, Quib::Dialog* theDialog, int theMinWidth);
