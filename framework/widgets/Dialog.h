// Dialogs: a movable panel with a header, word-wrapped body lines, a footer and up to two buttons.
#pragma once

#include <cstdint>
#include <string>

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

namespace Quib {

class DialogButton;
class Font;
class Graphics;
class Image;

// The labels of the two-button modes.
extern const std::string gDialogYesLabel;    // "YES"
extern const std::string gDialogNoLabel;     // "NO"
extern const std::string gDialogOkLabel;     // "OK"
extern const std::string gDialogCancelLabel; // "CANCEL"

// Button modes (the constructor's last argument); any other value gives no buttons.
enum DialogButtonMode : int32_t {
    BUTTONS_NONE = 0,
    BUTTONS_YES_NO = 1,    // "YES" (id + 2000) and "NO" (id + 3000)
    BUTTONS_OK_CANCEL = 2, // "OK" (id + 2000) and "CANCEL" (id + 3000)
    BUTTONS_FOOTER = 3,    // one button (id + 2000) labelled with the footer, which is then no text line
};

// The dialog listens to its own buttons, records the answer in mResult (1 for id + 2000, 0 for
// id + 3000) and then passes the notification to the application (the manager's mApp). Its
// buttons are widgets of their own, added to and removed from the manager with the dialog and
// kept just in front of it. A single left click on the dialog itself starts moving it; it can
// stand at most 8 pixels beyond any screen edge. Never opaque: mHasHoles and mIsTranslucent.
//
// Colours: 0 header (white), 1 body lines (yellow), 2 footer (white); 3 and 4, when set after
// construction, also become colours 0 and 1 (label, hovered label) of both buttons.
class Dialog : public Widget, public ButtonListener {
public:
    Image* mComponentImage = nullptr;   // nine-part panel image; not owned
    DialogButton* mYesButton = nullptr; // id + 2000; owned; null in BUTTONS_NONE
    DialogButton* mNoButton = nullptr;  // id + 3000; owned; null unless mode 1 or 2
    std::string mDialogHeader;
    std::string mDialogFooter;
    std::string mDialogLines; // line feeds and colour escapes allowed
    int32_t mButtonMode = BUTTONS_NONE;
    Font* mHeaderFont = nullptr; // owned; header and footer; made on first need
    Font* mLinesFont = nullptr;  // owned; body; made on first need
    int32_t mTextAlign = 0;      // body justification: 0 centred, 1 right, else left
    int32_t mExtraLineSpacing = 0;
    int32_t mBackgroundInsets[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int32_t mContentInsets[4] = {24, 24, 24, 24}; // inside the background rectangle
    int32_t mSpaceAfterHeader = 10;
    bool mDragging = false;
    int32_t mDragMouseX = 0; // the point of the dialog that follows the pointer
    int32_t mDragMouseY = 0;
    int32_t mId = 0;
    bool mIsModal = false;
    int32_t mResult = -1; // -1 no answer yet, 1 yes/OK, 0 no/cancel
    int32_t mButtonHorzSpacing = 8;
    int32_t mButtonSideMargin = 0;

    Dialog(Image* theComponentImage, Image* theButtonComponentImage, int theId, bool isModal,
           const std::string& theHeader, const std::string& theLines, const std::string& theFooter, int theButtonMode);
    // Deletes the buttons and fonts; the dialog must already be off its manager.
    ~Dialog() override;

    // ---- Added virtual operations (after the widget's) -------------------------------------------
    // Each button keeps its own duplicate.
    virtual void SetButtonFont(Font* theFont);
    // Keep a duplicate; the caller keeps its font.
    virtual void SetHeaderFont(Font* theFont);
    virtual void SetLinesFont(Font* theFont);
    // The height that fits texts and buttons at theWidth (8-pixel gaps only below something).
    virtual int GetPreferredHeight(int theWidth);
    virtual bool IsModal();
    // Runs the application's message loop until this dialog has an answer, the application shuts
    // down, or the dialog is gone; with theAutoKill then kills it (do not use it afterwards).
    // Returns the answer: 1, 0, or -1 when the loop ended without one. Safe when the dialog is
    // killed and deleted while the loop runs.
    virtual int WaitForResult(bool theAutoKill);

    // ---- Overrides ------------------------------------------------------------------------------
    void AttachToManager(WidgetManager* theManager) override;
    void DetachFromManager(WidgetManager* theManager) override;
    void OrderChanged() override;
    void SetColor(int theIndex, const Color& theColor) override;
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Draw(Graphics* g) override;
    // Only a single left click (count 1) starts a drag; the dialog never counts as pressed.
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseRelease(int x, int y) override;
    void MouseDrag(int x, int y) override;

    // Only the dialog's own two ids reach the application.
    void OnButtonPress(int theId) override;
    void OnButtonRelease(int theId) override;
    void OnButtonHeld(int theId) override;

protected:
    // Makes the default fonts (SansSerif 14 pt header, 12 pt lines) that are still missing.
    void EnsureFonts();

private:
    // What WaitForResult watches: the dialog writes its answer here and its destructor marks it
    // gone, so the waiting code never reads a deleted dialog.
    struct ResultWatch {
        int32_t mResult = -1;
        bool mAlive = true;
        ResultWatch* mOuter = nullptr; // a WaitForResult further out on the same dialog
    };
    ResultWatch* mResultWatch = nullptr;

    void LayoutButtons();
    bool IsOwnButtonId(int theId) const;
};

} // namespace Quib
