// The widget base: a rectangle on the screen with state flags, a colour table, input and drawing
// hooks, text helpers for subclasses, and rule-based placement (Layout).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/SliderListener.h"

namespace Quib {

class Graphics;
class Image;
class WidgetManager;

// While true, DrawFormattedString and DrawWrappedText read "^RRGGBB^" as a colour change and
// "^^" as one caret; while false a caret is an ordinary character. True at start.
extern bool gColorEscapesEnabled;

// Bits of Widget::Layout, applied in ascending order of value; each sees what the ones before it
// produced. The reference is the rectangle of the relativeTo widget.
enum LayoutFlag : int32_t {
    LAYOUT_SAME_WIDTH = 0x1,             // width = ref width + dw
    LAYOUT_SAME_HEIGHT = 0x2,            // height = ref height + dh
    LAYOUT_SET_LEFT = 0x10,              // x = dx
    LAYOUT_SET_TOP = 0x20,               // y = dy
    LAYOUT_SET_WIDTH = 0x40,             // width = dw
    LAYOUT_SET_HEIGHT = 0x80,            // height = dh
    LAYOUT_ABOVE = 0x100,                // y = ref top - height + dy
    LAYOUT_BELOW = 0x200,                // y = ref bottom + dy
    LAYOUT_RIGHT_OF = 0x400,             // x = ref right + dx
    LAYOUT_LEFT_OF = 0x800,              // x = ref left - width + dx
    LAYOUT_SAME_LEFT = 0x1000,           // x = ref left + dx
    LAYOUT_SAME_RIGHT = 0x2000,          // x = ref right - width + dx
    LAYOUT_SAME_TOP = 0x4000,            // y = ref top + dy
    LAYOUT_SAME_BOTTOM = 0x8000,         // y = ref bottom - height + dy
    LAYOUT_GROW_TO_RIGHT = 0x10000,      // width = ref right - x + dw
    LAYOUT_GROW_TO_LEFT = 0x20000,       // width = ref left - x + dw
    LAYOUT_GROW_TO_TOP = 0x40000,        // height = ref top - y + dh
    LAYOUT_GROW_TO_BOTTOM = 0x80000,     // height = ref bottom - y + dh
    LAYOUT_CENTER_HORIZONTAL = 0x100000, // x = ref left + (ref width - width) / 2 + dx
    LAYOUT_CENTER_VERTICAL = 0x200000,   // y = ref top + (ref height - height) / 2 + dy
};

// Positions are screen coordinates. Mouse operations get positions relative to the widget's
// top-left corner; Draw gets a context translated there. Click counts: 1 left, 2 left double,
// -1 right, -2 right double, 3 middle. The widget owns only its colour table.
class Widget {
public:
    int32_t mUpdateStamp = 0; // the manager's mFrameCount when Update last ran
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mDirty = true; // to be drawn at the next DrawScreen
    bool mVisible = true;
    bool mMouseVisible = true; // takes part in WidgetManager::GetWidgetAt
    bool mClipToBounds = true;
    bool mAlwaysRedrawn = false; // starts the overlay layer of DrawScreen
    bool mDisabled = false;
    bool mFocused = false;
    bool mIsDown = false;                    // a mouse button went down on it and is still held
    bool mIsOver = false;                    // the pointer is over it
    bool mHasHoles = false;                  // never counts as covering what lies behind it
    bool mIsTranslucent = false;             // marking it dirty redraws what lies behind it too
    WidgetManager* mWidgetManager = nullptr; // not owned; set while attached
    std::vector<Color> mColors;              // grows with opaque black when read or written past its end
    int32_t mInsets[4] = {0, 0, 0, 0};       // left, top, right, bottom: the hit-test rectangle
    bool mWantsHandCursor = false;
    int32_t mUpdateCount = 0;
    Widget* mTabPrev = nullptr; // focus target of Shift+Tab; not owned
    Widget* mTabNext = nullptr; // focus target of Tab; not owned

    Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // ---- Virtual operations: what subclasses override -----------------------------------------
    // A widget should be removed from its manager before it is deleted; one that is still
    // listed is taken off the list here, so that the manager keeps no pointer to freed memory.
    virtual ~Widget();
    // Called by WidgetManager::AddWidget / RemoveWidget; composites add / remove their children.
    virtual void AttachToManager(WidgetManager* theManager);
    virtual void DetachFromManager(WidgetManager* theManager);
    // Called after the manager moved the widget in the z-order; composites keep their children
    // just in front of themselves.
    virtual void OrderChanged();
    virtual void SetVisible(bool isVisible);
    virtual void SetColorsRGBA(const int theRows[][4], int theCount);
    virtual void SetColorsRGB(const int theRows[][3], int theCount);
    virtual void SetColor(int theIndex, const Color& theColor);
    virtual const Color& GetColor(int theIndex);
    virtual void SetAlwaysRedrawn(bool isAlwaysRedrawn);
    virtual void SetDisabled(bool isDisabled);
    // CURSOR_HAND (true) or CURSOR_POINTER (false) through the manager's application.
    virtual void ShowHandCursor(bool showHand);
    virtual void ResizeToRect(const Rect& theRect);
    virtual void Resize(int theX, int theY, int theWidth, int theHeight);
    virtual void Move(int theX, int theY);
    virtual bool AcceptsFocus();
    virtual void Draw(Graphics* g);
    // Counts mUpdateCount; overrides call it.
    virtual void Update();
    virtual void FocusGained();
    virtual void FocusLost();
    virtual void CharInput(char theChar);
    // Tab (9) gives the focus to mTabNext, or to mTabPrev while Shift (16) is held.
    virtual void KeyDown(int theKey);
    virtual void KeyUp(int theKey);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int x, int y);
    // theButton: 0 left, 1 right, 2 middle; theClickCount 1 or 2.
    virtual void MouseButtonDown(int x, int y, int theButton, int theClickCount);
    // Sets mIsDown, then MouseButtonDown with the decoded button and count.
    virtual void MouseDown(int x, int y, int theClickCount);
    virtual void MouseButtonUp(int x, int y, int theButton, int theClickCount);
    // MouseRelease first, then MouseButtonUp with the decoded button and count.
    virtual void MouseUp(int x, int y, int theClickCount);
    // Clears mIsDown; controls end a press or a drag here.
    virtual void MouseRelease(int x, int y);
    // Instead of MouseMove while a button is held on this widget.
    virtual void MouseDrag(int x, int y);
    // theDelta in wheel notches.
    virtual void MouseWheel(int theDelta);
    // Widget coordinates inside the inner rectangle; false lets the point fall through.
    virtual bool HitTest(int x, int y);
    // Text helpers. All use the context's font; theY is a base line.
    // Draws in shadowColor at the offset, then in theColor (which the context keeps); returns the
    // rectangle covering both.
    virtual Rect DrawCenteredTextShadowed(Graphics* g, int theY, const std::string& theText, const Color& theColor,
                                          const Color& theShadowColor, const Point& theShadowOffset);
    // Centred across mWidth in the context's colour; returns (x, y - ascent, width, height).
    virtual Rect DrawCenteredText(Graphics* g, int theY, const std::string& theText);
    // Text with colour escapes from theOffset for theLength characters (negative: to the end).
    // theJustification: 0 centred in theWidth, 1 right-aligned, else left from theX. Returns the
    // width; with theDraw false only measures. Drawing leaves the last escape's colour in g.
    virtual int DrawFormattedString(Graphics* g, const std::string& theText, int theX, int theY, int theWidth,
                                    int theJustification, bool theDraw = true, int theOffset = 0, int theLength = -1);
    // Word-wrapped text in theRect (line feeds break); theLineSpacing -1 is the font's. Returns
    // the distance from theRect.mY to the last line's descent. The context's colour is kept.
    virtual int DrawWrappedText(Graphics* g, const Rect& theRect, const std::string& theText, int theLineSpacing = -1,
                                int theJustification = -1);
    // The height DrawWrappedText would return for theWidth; draws nothing.
    virtual int MeasureWrappedText(Graphics* g, int theWidth, const std::string& theText, int theLineSpacing = -1);
    // 1 below 10 (zero and negatives too), else the number of decimal digits.
    virtual int CountDigits(int theNumber);
    // theStrip: the digits 0..9 in ten equal cells, left to right; digits spaced theSpacing apart.
    virtual void DrawNumberFromStrip(Graphics* g, int theNumber, int theX, int theY, Image* theStrip, int theSpacing);
    // Screen coordinates, [mX, mX + mWidth) x [mY, mY + mHeight).
    virtual bool Contains(int x, int y);
    virtual Rect GetInnerRect();
    virtual Rect GetRect();
    // The rectangles overlap (touching is not overlapping; an empty one overlaps nothing).
    virtual bool Intersects(Widget* theOther);
    virtual void MarkDirtyWithUnderlay();
    virtual void MarkDirty();

    // ---- Placement ------------------------------------------------------------------------------
    // Applies the LayoutFlag bits of theFlags relative to theRelativeTo (never null; may be this
    // widget) and ends with one Resize.
    void Layout(int theFlags, Widget* theRelativeTo, int theLeftPad = 0, int theTopPad = 0, int theWidthPad = 0,
                int theHeightPad = 0);

    // Decodes a manager click count into a button (0 left, 1 right, 2 middle) and a positive count.
    static void DecodeClickCount(int theClickCount, int* theButton, int* theCount);
};

} // namespace Quib
