// The widget manager: the z-ordered list of widgets on the screen, input routing, focus and
// modality, the once-per-step update walk and incremental drawing.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

namespace Quib {

class CursorWidget;
class Graphics;
class Image;
class MemoryImage;
class WidgetHost;
class Widget;

// The manager never owns the widgets it lists. Every input operation takes screen coordinates.
// Widgets may add, remove and reorder widgets (themselves included) from inside Update and the
// input calls; the update walk goes on at the element that followed a moved or removed one.
class WidgetManager {
public:
    // Bits of mDownButtons.
    static constexpr int32_t kLeftButton = 0x1;
    static constexpr int32_t kRightButton = 0x2;
    static constexpr int32_t kMiddleButton = 0x4;
    static constexpr int kNumKeys = 255;

    int32_t mFrameCount = 0;          // UpdateFrame calls; compared with widgets' mUpdateStamp
    Widget* mCtrlTabWidget = nullptr; // gets the Tab character typed while Ctrl is held
    WidgetHost* mApp;                 // the owning application (may be null in tests)
    Image* mScreenImage = nullptr;    // what DrawScreen draws into; not owned
    // Holds the base layer while an overlay layer exists; owned, screen-sized, made on first need
    // (a DDImage on the application's display when there is one, so the manager must go before
    // the display interface does).
    MemoryImage* mOverlayCache = nullptr;
    bool mHadOverlay = false;
    int32_t mScreenWidth = 0;
    int32_t mScreenHeight = 0;
    Widget* mPopupWidget = nullptr;        // removed (not deleted) by the next press outside it
    CursorWidget* mCursorWidget = nullptr; // the software cursor widget; owned
    bool mShowCursorWidget = false;        // keep the cursor widget in front, following the pointer
    std::list<Widget*> mWidgets;           // back-most first; not owned
    bool mAppHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mDownWidget = nullptr;  // where the held buttons went down
    Widget* mOverWidget = nullptr;  // under the pointer
    Widget* mModalWidget = nullptr; // nothing behind it is found under the pointer
    bool mMouseIn = false;
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
    int32_t mDownButtons = 0;     // kLeftButton | kRightButton | kMiddleButton
    bool mKeyDown[kNumKeys] = {}; // by Windows virtual-key code
    bool mDirtyThisFrame = false; // something was marked dirty during this update step

    explicit WidgetManager(WidgetHost* theApp);
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;
    // Deletes the cursor widget and the overlay cache; listed widgets are detached, not deleted.
    virtual ~WidgetManager();

    // Drops the overlay cache when the size changes.
    void SetScreenSize(int theWidth, int theHeight);

    // ---- List and order (nothing here deletes a widget) -----------------------------------------
    void AddWidget(Widget* theWidget);
    void RemoveWidget(Widget* theWidget);
    bool HasWidget(Widget* theWidget) const;
    void BringToFront(Widget* theWidget);
    void SendToBack(Widget* theWidget);
    void PutBehind(Widget* theWidget, Widget* theReference);
    void PutInFront(Widget* theWidget, Widget* theReference);
    // True when theWidget is listed and comes before theOther (walking from the back).
    bool IsBehind(Widget* theWidget, Widget* theOther) const;

    // ---- Focus and modality -----------------------------------------------------------------------
    // A widget that is not listed (or null) leaves no focus widget.
    void SetFocus(Widget* theWidget);
    void SetModalWidget(Widget* theWidget);
    void AppGotFocus();
    // Releases every flagged key (ascending codes) as KeyUp does, then FocusLost.
    void AppLostFocus();
    // Gives the widget holding pressed buttons a MouseUp for each and forgets it.
    void ReleaseDownWidget();
    // Forgets theWidget as hover, mouse-down, focus, modal, popup and Ctrl+Tab widget.
    void DropReferences(Widget* theWidget);

    // ---- Dirty marking and drawing -------------------------------------------------------------
    void MarkDirty(Widget* theWidget);
    void MarkDirtyWithUnderlay(Widget* theWidget);
    void MarkAllDirty();
    // One update step; true when anything was marked dirty during it.
    bool UpdateFrame();
    // Draws what is dirty into mScreenImage; true when any widget was drawn.
    bool DrawScreen();

    // ---- Pointer and keys ----------------------------------------------------------------------
    Widget* GetWidgetAt(int x, int y);
    void SetMousePosition(int x, int y);
    void RecheckMouseOver();
    bool MouseDown(int x, int y, int theClickCount);
    bool MouseUp(int x, int y, int theClickCount);
    bool MouseMove(int x, int y);
    bool MouseDrag(int x, int y);
    bool MouseExit(int x, int y);
    void MouseWheel(int theDelta);
    bool CharInput(char theChar);
    bool KeyDown(int theKey);
    bool KeyUp(int theKey);
    // MouseUp for each set bit (left 1, right -1, middle 3) at the pointer; the caller clears the mask.
    void ReleaseButtons(Widget* theWidget, int theButtonMask);

    // The button bit of a click count: negative right, 3 middle, else left.
    static int32_t ButtonBitOf(int theClickCount);

private:
    // One update walk in progress. Walks nest when a widget's Update runs a nested loop; every
    // removal or move fixes up each walk that stands on the widget.
    struct UpdateWalk {
        std::list<Widget*>::iterator mIter;
        bool mIterAdvanced = false;
    };

    std::list<Widget*>::iterator FindEntry(Widget* theWidget);
    // Moves every walk standing on theIter on to the element that follows it.
    void AdvanceWalksFrom(std::list<Widget*>::iterator theIter);
    // Moves a listed widget's entry to stand just before thePlace (the list's end: the front), once
    // the walks standing on it have moved on. False for a widget that is not listed.
    bool MoveEntry(Widget* theWidget, std::list<Widget*>::iterator thePlace);
    void DrawOneWidget(Graphics* theTarget, Widget* theWidget);
    void MoveCursorWidget();

    std::vector<UpdateWalk*> mUpdateWalks;
};

} // namespace Quib
