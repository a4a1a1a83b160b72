// Scroll bars: a track with a draggable thumb over a range of doubles, and its two arrow buttons.
#pragma once

#include <cstdint>

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ScrollbuttonWidget.h"
#include "framework/widgets/Widget.h"

namespace Quib {

class Graphics;
class ScrollListener;

// A vertical or horizontal scroll bar. The bar is the track between its two buttons, which it
// owns and adds to (and removes from) its manager together with itself; place it with
// ResizeScrollbar, not Resize, so the buttons move too. The value stays within 0 .. max - page;
// while page >= max there is nothing to scroll and bar and buttons are disabled (and hidden with
// mHideWhenNotNeeded). The bar starts disabled.
class ScrollbarWidget : public Widget, public ButtonListener {
public:
    ScrollbuttonWidget* mUpButton = nullptr;   // owned
    ScrollbuttonWidget* mDownButton = nullptr; // owned
    bool mHideWhenNotNeeded = false;
    int32_t mId = 0;
    double mValue = 0.0;
    double mMaxValue = 0.0;
    double mPageSize = 0.0;
    bool mHorizontal = false;
    bool mDragging = false;
    int32_t mDragThumbStart = 0;
    int32_t mDragStartX = 0;
    int32_t mDragStartY = 0;
    int32_t mPressedRegion = 0; // 0 none, 1 the track before the thumb is held, 2 the track after it
    int32_t mPageRepeatCount = 0;
    int32_t mHoldCount = 0;
    int32_t mLastMouseX = 0; // bar coordinates
    int32_t mLastMouseY = 0;
    ScrollListener* mScrollListener = nullptr; // not owned

    ScrollbarWidget(int theId, ScrollListener* theListener);
    ScrollbarWidget(const ScrollbarWidget&) = delete;
    ScrollbarWidget& operator=(const ScrollbarWidget&) = delete;
    // Deletes both buttons; the bar must already be off its manager.
    ~ScrollbarWidget() override;

    // When true, hides bar and buttons at once; ClampValue shows them when scrolling is possible.
    virtual void SetHideWhenNotNeeded(bool theHide);
    virtual void SetMaxValue(double theValue);
    virtual void SetPageSize(double theValue);
    // Stores, clamps and then always tells the listener, changed or not. A value that needed
    // clamping is therefore reported twice (once by ClampValue).
    virtual void SetValue(double theValue);
    virtual void SetHorizontal(bool theHorizontal);
    // Vertical: up button (x, y, w, w), bar (x, y + w, w, h - 2w), down button (x, y + h - w, w, w);
    // horizontal the same along x with h.
    virtual void ResizeScrollbar(int theX, int theY, int theWidth, int theHeight);
    virtual bool AtBottom();
    virtual void GoToBottom();
    virtual void DrawThumb(Graphics* g, int theX, int theY, int theWidth, int theHeight);
    virtual int GetTrackSize();
    // 0 while there is no thumb (page >= max); else track x page / max rounded, at least 8.
    virtual int GetThumbSize();
    virtual int GetThumbPosition();
    // Keeps the value in 0 .. max - page, enables/disables (and shows/hides) bar and buttons, and
    // tells the listener when the value changed.
    virtual void ClampValue();
    // Sets the value that puts the thumb at thePosition; nothing while the track has no room
    // beyond the thumb.
    virtual void SetThumbPosition(int thePosition);
    // -1 before the thumb, 1 at or after its end, 0 on it (along the bar's direction).
    virtual int ThumbCompare(int x, int y);

    void AttachToManager(WidgetManager* theManager) override;
    void DetachFromManager(WidgetManager* theManager) override;
    void OrderChanged() override;
    void Draw(Graphics* g) override;
    void Update() override;
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseRelease(int x, int y) override;
    void MouseDrag(int x, int y) override;

    void OnButtonPress(int theId) override;
    void OnButtonHeld(int theId) override;
};

} // namespace Quib
