// The one-line edit field: scrolling text, selection, clipboard, one-step undo, password mask and
// length limits, with every edit put to its listener.
#pragma once

#include <cstdint>
#include <string>

#include "framework/widgets/Widget.h"

namespace Quib {

class EditListener;
class Font;
class Graphics;

// Keys arrive as KeyDown (virtual-key codes; the letters A..Y are ignored there and arrive as
// characters) and characters as CharInput, the control characters of Ctrl+C (3), Ctrl+X (24),
// Ctrl+V (22) and Ctrl+Z (26) included. Positions, selections, clicks, scrolling and clipboard
// copies all use the displayed text (the mask in a password field), so a password field never
// copies its real text. The listener may refuse a key, a character, or the text an edit would
// produce (the edit is then undone and leaves no undo step).
//
// Colours: 0 background (white), 1 outline (black), 2 text (black), 3 cursor and selection block
// (black), 4 text inside the block (white).
class EditWidget : public Widget {
public:
    int32_t mId = 0;
    std::string mText;
    std::string mMaskedText;               // what is shown while mPasswordChar is set
    Font* mFont = nullptr;                 // owned; made on first need when not set
    Font* mWidthFont = nullptr;            // owned; when set, measures the text against mMaxPixels
    EditListener* mEditListener = nullptr; // not owned; null allows everything
    bool mCursorShown = false;             // blink phase
    int32_t mCursorPos = 0;                // 0 .. text length
    int32_t mAnchorPos = -1;               // other end of the selection; -1 none
    int32_t mBlinkCount = 0;
    int32_t mBlinkPeriod = 40; // each phase lasts mBlinkPeriod + 1 update steps
    int32_t mLeftIndex = 0;    // first character shown
    int32_t mMaxChars = -1;    // -1: no limit
    int32_t mMaxPixels = -1;   // -1: no limit
    char mPasswordChar = 0;    // 0: show the text itself
    std::string mUndoText;
    int32_t mUndoCursor = 0;
    int32_t mUndoAnchor = 0;
    int32_t mLastEditPos = 0; // where typing, Backspace or Delete continue the undo step

    EditWidget(int theId, EditListener* theListener);
    ~EditWidget() override;

    // The editing engine: theKey a virtual-key code or 0, theChar a character or 0.
    virtual void ProcessKey(int theKey, char theChar);
    // Keeps duplicates of both fonts (a null width font leaves none).
    virtual void SetFont(Font* theFont, Font* theWidthFont = nullptr);
    // Replaces the text and selects all of it (cursor at the end, anchor at 0); asks nobody.
    virtual void SetText(const std::string& theText);
    // A-Z, a-z, 0-9 and '_'.
    virtual bool IsWordChar(char theChar);
    // The cursor index for a point in widget coordinates (y is not used).
    virtual int GetCharAt(int x, int y);
    // Scrolls (by 10 characters, or 1) until the cursor is in view.
    virtual void ScrollToCursor(bool theBigJump);

    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    bool AcceptsFocus() override;
    void Draw(Graphics* g) override;
    void Update() override;
    void FocusGained() override;
    void FocusLost() override;
    void CharInput(char theChar) override;
    void KeyDown(int theKey) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseUp(int x, int y, int theClickCount) override;
    void MouseDrag(int x, int y) override;
    // Plain when colour 0 is opaque, else with the underlay (a see-through field).
    void MarkDirty() override;

    // mText, or mMaskedText made equal in length and filled with the password character.
    const std::string& GetDisplayText();

private:
    Font* CurrentFont();
    int TextWidth(const std::string& theText);
    int PrefixWidth(int theLength);
    bool KeyFlag(int theKey) const;
    // The listener, or one that allows everything when none was given.
    EditListener* Listener();
    void DeleteRange(int theLow, int theHigh);
};

} // namespace Quib
