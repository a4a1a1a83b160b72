// The widget manager: list and order, focus, input routing, the update walk and drawing.
#include "framework/widgets/WidgetManager.h"

#include <algorithm>

#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/CursorWidget.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetHost.h"

namespace Quib {

// Keeps the widgets in one list ordered from back to front and sends input, updates and drawing
// through it. Hit tests walk it from the front, while updates and drawing start at the back. The
// pointer, focus, modal and popup targets are plain pointers, which removal clears before the
// widget is detached. Marking a widget dirty spreads to the widgets it overlaps; UpdateFrame
// reports whether a mark was made, and DrawScreen repaints. From the first mAlwaysRedrawn widget
// on, the list forms an overlay drawn over a cached picture of the widgets behind it.
WidgetManager::WidgetManager(WidgetHost* theApp) : mApp(theApp)
{
    mCursorWidget = new CursorWidget();
}

WidgetManager::~WidgetManager()
{
    // The listed widgets are not ours; they only forget us, so that deleting them later does
    // not reach back into a manager that is gone.
    for (Widget* aWidget : mWidgets)
        if (aWidget->mWidgetManager == this)
            aWidget->mWidgetManager = nullptr;
    mWidgets.clear();
    // Unlike the listed widgets this one is owned here. It may be listed too, so it is deleted
    // only after the loop has cut its link to the manager.
    delete mCursorWidget;
    mCursorWidget = nullptr;
    delete mOverlayCache;
    mOverlayCache = nullptr;
}

void WidgetManager::SetScreenSize(int theWidth, int theHeight)
{
    if (theWidth == mScreenWidth && theHeight == mScreenHeight)
        return;
    mScreenWidth = theWidth;
    mScreenHeight = theHeight;
    // The cache has the old dimensions; DrawScreen builds a new one when it next draws with an
    // overlay. Nothing is marked dirty here.
    delete mOverlayCache;
    mOverlayCache = nullptr;
}

std::list<Widget*>::iterator WidgetManager::FindEntry(Widget* theWidget)
{
    return std::find(mWidgets.begin(), mWidgets.end(), theWidget);
}

bool WidgetManager::HasWidget(Widget* theWidget) const
{
    return theWidget != nullptr && std::find(mWidgets.begin(), mWidgets.end(), theWidget) != mWidgets.end();
}

// Moves each running update walk off an entry that is about to be erased or moved. The flag tells
// UpdateFrame not to step again: with A, B, C and the walk at B, removing B leaves the walk at C,
// and a second step would skip C.
void WidgetManager::AdvanceWalksFrom(std::list<Widget*>::iterator theIter)
{
    for (UpdateWalk* aWalk : mUpdateWalks) {
        if (aWalk->mIter == theIter) {
            ++aWalk->mIter;
            aWalk->mIterAdvanced = true;
        }
    }
}

// ---- List and order ------------------------------------------------------------------------------

void WidgetManager::AddWidget(Widget* theWidget)
{
    if (theWidget == nullptr)
        return;
    // A widget that is already listed keeps its place and is not attached twice, but the cursor
    // and pointer steps below still run.
    if (!HasWidget(theWidget)) {
        // Listed before it is attached, so that children a composite adds while attaching land in
        // front of it.
        mWidgets.push_back(theWidget);
        theWidget->AttachToManager(this);
        MarkDirty(theWidget);
    }
    Widget* aCursor = mCursorWidget;
    if (mShowCursorWidget && theWidget != aCursor && aCursor != nullptr)
        BringToFront(aCursor);
    // The new widget may lie under a pointer that has not moved.
    RecheckMouseOver();
}

// The order matters: the underlay is marked while the widget still has its place in the list,
// walks step off before the erase makes their iterator invalid, and the handlers run by
// DropReferences find the widget unlisted but not yet detached. A widget that is not listed is
// ignored.
void WidgetManager::RemoveWidget(Widget* theWidget)
{
    auto anIter = FindEntry(theWidget);
    if (anIter == mWidgets.end())
        return;
    MarkDirtyWithUnderlay(theWidget);
    AdvanceWalksFrom(anIter);
    mWidgets.erase(anIter);
    DropReferences(theWidget);
    theWidget->DetachFromManager(this);
}

bool WidgetManager::MoveEntry(Widget* theWidget, std::list<Widget*>::iterator thePlace)
{
    auto anIter = FindEntry(theWidget);
    if (anIter == mWidgets.end())
        return false;
    // The splice keeps iterators valid, so a walk standing on this entry would travel with it. If
    // A of A, B, C goes to the front during its own Update, the walk must continue at B, not end
    // behind C.
    AdvanceWalksFrom(anIter);
    mWidgets.splice(thePlace, mWidgets, anIter);
    return true;
}

void WidgetManager::BringToFront(Widget* theWidget)
{
    if (!MoveEntry(theWidget, mWidgets.end()))
        return;
    Widget* aCursor = mCursorWidget;
    // The recursion is one level deep, since the cursor does not raise itself again. OrderChanged
    // follows, so children placed just in front of the widget stay behind the cursor.
    if (mShowCursorWidget && aCursor != nullptr && theWidget != aCursor)
        BringToFront(aCursor);
    theWidget->OrderChanged();
}

void WidgetManager::SendToBack(Widget* theWidget)
{
    if (MoveEntry(theWidget, mWidgets.begin()))
        theWidget->OrderChanged();
}

// Put behind or in front of itself, a widget stays where it is (an entry spliced before itself or
// its successor does not move); one put beside a widget that is not listed goes to the front.
void WidgetManager::PutBehind(Widget* theWidget, Widget* theReference)
{
    if (MoveEntry(theWidget, FindEntry(theReference)))
        theWidget->OrderChanged();
}

void WidgetManager::PutInFront(Widget* theWidget, Widget* theReference)
{
    // A splice inserts before the given place, so in front of the reference means before its
    // successor. The end iterator must not be stepped.
    auto aPlace = FindEntry(theReference);
    if (aPlace != mWidgets.end())
        ++aPlace;
    if (MoveEntry(theWidget, aPlace))
        theWidget->OrderChanged();
}

// Whichever of the two is met first from the back decides. A listed widget therefore counts as
// behind itself and behind one that is not listed; with neither listed the answer is false.
bool WidgetManager::IsBehind(Widget* theWidget, Widget* theOther) const
{
    for (Widget* aWidget : mWidgets) {
        if (aWidget == theWidget)
            return true;
        if (aWidget == theOther)
            return false;
    }
    return false;
}

// ---- Focus and modality ----------------------------------------------------------------------------

void WidgetManager::SetFocus(Widget* theWidget)
{
    // The old widget hears FocusLost even when it is chosen again. The new one is looked up only
    // afterwards, since that handler may change the list; null or an unlisted widget leaves no
    // focus. While the application is without focus, FocusGained waits for AppGotFocus.
    Widget* anOld = mFocusWidget;
    mFocusWidget = nullptr;
    if (anOld != nullptr)
        anOld->FocusLost();
    if (HasWidget(theWidget)) {
        mFocusWidget = theWidget;
        if (mAppHasFocus)
            theWidget->FocusGained();
    }
}

void WidgetManager::SetModalWidget(Widget* theWidget)
{
    // Null ends modality and touches nothing else. Otherwise the pointer, the press and the focus
    // are taken from widgets behind the modal one, and from the modal widget itself, which
    // IsBehind counts too.
    mModalWidget = theWidget;
    if (theWidget == nullptr)
        return;
    if (mOverWidget != nullptr && IsBehind(mOverWidget, theWidget)) {
        Widget* anOver = mOverWidget;
        mOverWidget = nullptr;
        anOver->MouseLeave();
    }
    if (mDownWidget != nullptr && IsBehind(mDownWidget, theWidget)) {
        Widget* aDown = mDownWidget;
        int aMask = mDownButtons;
        mDownWidget = nullptr;
        mDownButtons = 0;
        ReleaseButtons(aDown, aMask);
    }
    if (mFocusWidget != nullptr && IsBehind(mFocusWidget, theWidget)) {
        Widget* aFocus = mFocusWidget;
        mFocusWidget = nullptr;
        aFocus->FocusLost();
    }
}

void WidgetManager::AppGotFocus()
{
    if (mAppHasFocus)
        return;
    mAppHasFocus = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->FocusGained();
}

void WidgetManager::AppLostFocus()
{
    if (!mAppHasFocus)
        return;
    // Held keys are released while the focus widget can still hear of it. In ascending order, Tab
    // (9) comes before 17, so with both held KeyUp clears Tab without passing it on.
    for (int aKey = 0; aKey < kNumKeys; ++aKey)
        if (mKeyDown[aKey])
            KeyUp(aKey);
    mAppHasFocus = false;
    // mFocusWidget stays set, so that AppGotFocus can give the focus back to it.
    if (mFocusWidget != nullptr)
        mFocusWidget->FocusLost();
}

void WidgetManager::ReleaseDownWidget()
{
    if (mDownWidget == nullptr)
        return;
    Widget* aDown = mDownWidget;
    int aMask = mDownButtons;
    mDownWidget = nullptr;
    mDownButtons = 0;
    ReleaseButtons(aDown, aMask);
}

void WidgetManager::DropReferences(Widget* theWidget)
{
    if (theWidget == nullptr)
        return;
    // Each field is cleared before the widget hears of it, so that a handler that looks at the
    // manager sees the widget already forgotten.
    if (mOverWidget == theWidget) {
        mOverWidget = nullptr;
        theWidget->MouseLeave();
    }
    if (mDownWidget == theWidget) {
        int aMask = mDownButtons;
        mDownWidget = nullptr;
        mDownButtons = 0;
        ReleaseButtons(theWidget, aMask);
    }
    if (mFocusWidget == theWidget) {
        mFocusWidget = nullptr;
        theWidget->FocusLost();
    }
    if (mModalWidget == theWidget)
        mModalWidget = nullptr;
    // Not so in the original bookkeeping: a popup or Ctrl+Tab target that went away in some other
    // way would be left behind and touched by the next press or Ctrl+Tab.
    if (mPopupWidget == theWidget)
        mPopupWidget = nullptr;
    if (mCtrlTabWidget == theWidget)
        mCtrlTabWidget = nullptr;
}

// ---- Dirty marking and drawing ---------------------------------------------------------------------

void WidgetManager::MarkDirty(Widget* theWidget)
{
    // Raised even for a widget that is already dirty, so that UpdateFrame reports the request. The
    // early return below also ends the recursion: each deeper call must first turn a clean widget
    // dirty.
    mDirtyThisFrame = true;
    if (theWidget->mDirty)
        return;
    theWidget->mDirty = true;
    // The overlay is redrawn as a whole, so the mark need not spread from here.
    if (theWidget->mAlwaysRedrawn)
        return;
    if (theWidget->mIsTranslucent) {
        MarkDirtyWithUnderlay(theWidget);
        return;
    }
    auto anIter = FindEntry(theWidget);
    if (anIter == mWidgets.end())
        return;
    // Painting this widget covers whatever overlaps it in front, so those must follow. The mark
    // runs on through them: if B overlaps A and C overlaps B, marking A reaches C even where C
    // does not touch A.
    for (++anIter; anIter != mWidgets.end(); ++anIter) {
        Widget* aFront = *anIter;
        if (aFront->mVisible && aFront->Intersects(theWidget))
            MarkDirty(aFront);
    }
}

void WidgetManager::MarkDirtyWithUnderlay(Widget* theWidget)
{
    mDirtyThisFrame = true;
    // A flag that is already set is no reason to stop, because MarkDirty sets it before it comes
    // here for a translucent widget.
    theWidget->mDirty = true;
    if (theWidget->mAlwaysRedrawn)
        return;
    auto aSelf = FindEntry(theWidget);
    if (aSelf == mWidgets.end())
        return;

    // The on-screen part of the widget; covering means containing its corner pixels.
    Rect anArea = theWidget->GetRect().Intersection(Rect(0, 0, mScreenWidth, mScreenHeight));
    const bool anAreaEmpty = anArea.mWidth <= 0 || anArea.mHeight <= 0;
    const int aLeft = anArea.mX;
    const int aTop = anArea.mY;
    // Contains excludes the right and bottom edges, hence the last pixel: an area at x 10 of width
    // 5 is tested at 10 and 14. An empty area has no such corners and is never taken as covered.
    const int aRight = anArea.mX + anArea.mWidth - 1;
    const int aBottom = anArea.mY + anArea.mHeight - 1;

    for (auto anIter = aSelf; anIter != mWidgets.begin();) {
        --anIter;
        Widget* aBehind = *anIter;
        if (!aBehind->mVisible)
            continue;
        // An opaque rectangle that holds two opposite corners holds the whole area, so nothing
        // further back shows through and the search can end.
        if (!anAreaEmpty && !aBehind->mHasHoles && !aBehind->mIsTranslucent && aBehind->Contains(aLeft, aTop) &&
            aBehind->Contains(aRight, aBottom)) {
            aBehind->MarkDirty();
            break;
        }
        if (aBehind->Intersects(theWidget))
            MarkDirty(aBehind);
    }
    for (auto anIter = aSelf; anIter != mWidgets.end(); ++anIter) {
        Widget* aFront = *anIter;
        if (aFront->mVisible && aFront->Intersects(theWidget))
            MarkDirty(aFront);
    }
}

// With all flags set no overlap search is needed. mDirtyThisFrame is left alone; DrawScreen counts
// the flags itself.
void WidgetManager::MarkAllDirty()
{
    for (Widget* aWidget : mWidgets)
        aWidget->mDirty = true;
}

bool WidgetManager::UpdateFrame()
{
    ++mFrameCount;
    mDirtyThisFrame = false;
    UpdateWalk aWalk;
    aWalk.mIter = mWidgets.begin();
    // Registered so that AdvanceWalksFrom can correct the walk when an Update removes or moves
    // widgets. Being a local, it must be unregistered before the return.
    mUpdateWalks.push_back(&aWalk);
    while (aWalk.mIter != mWidgets.end()) {
        aWalk.mIterAdvanced = false;
        Widget* aWidget = *aWalk.mIter;
        // A widget moved towards the front during the walk is met again; the stamp keeps it from a
        // second Update in the same frame.
        if (aWidget->mUpdateStamp != mFrameCount) {
            aWidget->mUpdateStamp = mFrameCount;
            aWidget->Update();
        }
        if (!aWalk.mIterAdvanced)
            ++aWalk.mIter;
    }
    mUpdateWalks.erase(std::find(mUpdateWalks.begin(), mUpdateWalks.end(), &aWalk));
    return mDirtyThisFrame;
}

void WidgetManager::DrawOneWidget(Graphics* theTarget, Widget* theWidget)
{
    // A copy, so the clip and the translation end with this widget and do not reach the next.
    Graphics aContext(*theTarget);
    if (theWidget->mClipToBounds)
        aContext.ClipRect(theWidget->mX, theWidget->mY, theWidget->mWidth, theWidget->mHeight);
    aContext.Translate(theWidget->mX, theWidget->mY);
    DrawObserver* anObserver = Graphics::GetDrawObserver();
    if (anObserver != nullptr)
        anObserver->WidgetBegun(
            aContext.mDestImage,
            Rect(int32_t(aContext.mTransX), int32_t(aContext.mTransY), theWidget->mWidth, theWidget->mHeight),
            dynamic_cast<ButtonWidget*>(theWidget) != nullptr);
    theWidget->Draw(&aContext);
    if (anObserver != nullptr)
        anObserver->WidgetEnded(aContext.mDestImage);
    // Cleared after Draw, so a mark the widget puts on itself while drawing does not last.
    theWidget->mDirty = false;
}

bool WidgetManager::DrawScreen()
{
    int aDirtyCount = 0;
    bool hasOverlay = false;
    for (Widget* aWidget : mWidgets) {
        if (aWidget->mDirty)
            ++aDirtyCount;
        if (aWidget->mAlwaysRedrawn)
            hasOverlay = true;
    }
    // Without an overlay widgets are drawn straight to the screen, with one the lower ones go to
    // the cache. When the overlay comes or goes, the new target lacks their current picture, so
    // all visible lower widgets are drawn again, dirty or not.
    const bool anOverlayChanged = hasOverlay != mHadOverlay;

    // A widget's Draw may change the list (rarely); the passes walk a copy and skip widgets that
    // left the list meanwhile (looked up by address, so a widget deleted meanwhile is not read).
    std::vector<Widget*> aSnapshot(mWidgets.begin(), mWidgets.end());
    // The first mAlwaysRedrawn widget takes all in front of it into the overlay: if only B of A,
    // B, C is flagged, A goes to the cache and B and C to the screen. With none flagged all count
    // as lower.
    size_t anOverlayStart = aSnapshot.size();
    for (size_t i = 0; i < aSnapshot.size(); ++i) {
        if (aSnapshot[i]->mAlwaysRedrawn) {
            anOverlayStart = i;
            break;
        }
    }

    Graphics aScreen(mScreenImage);
    bool anyDrawn = false;
    // One lock of the screen surface for the whole draw (the surface lock nests).
    DDImage* aScreenSurface = dynamic_cast<DDImage*>(mScreenImage);
    const bool isLocked = aScreenSurface != nullptr && aScreenSurface->LockSurface();

    if (aDirtyCount > 0 || anOverlayChanged) {
        Graphics* aTarget = &aScreen;
        Graphics aCacheContext(nullptr);
        if (hasOverlay) {
            if (mOverlayCache == nullptr) {
                // On the display when there is one, so that system-font text can be drawn into
                // it as onto the screen; a plain memory image otherwise.
                if (mApp != nullptr && mApp->GetDDInterface() != nullptr)
                    mOverlayCache = new DDImage(mApp->GetDDInterface());
                else
                    mOverlayCache = new MemoryImage(mApp);
                mOverlayCache->Create(mScreenWidth, mScreenHeight);
                // The cache stands for the screen behind the overlay, so it is opaque: a part
                // no widget covers copies over as black, not as a hole that keeps old pixels.
                uint32_t* aBits = mOverlayCache->GetBits();
                std::fill(aBits, aBits + static_cast<size_t>(mScreenWidth) * static_cast<size_t>(mScreenHeight),
                          0xFF000000u);
                mOverlayCache->NotifyBitsChanged();
                mOverlayCache->ForceTransparencyFlags(false, false);
            }
            aCacheContext = Graphics(mOverlayCache);
            aTarget = &aCacheContext;
        }
        for (size_t i = 0; i < anOverlayStart; ++i) {
            Widget* aWidget = aSnapshot[i];
            if (!HasWidget(aWidget) || !aWidget->mVisible)
                continue;
            if (aWidget->mDirty || anOverlayChanged) {
                DrawOneWidget(aTarget, aWidget);
                anyDrawn = true;
            }
        }
    }

    // Copying the cache wipes the old overlay pixels, so each visible overlay widget is drawn
    // again, dirty or not. With nothing dirty and an overlay already shown, the screen is left as
    // it is.
    if (hasOverlay && (aDirtyCount > 0 || !mHadOverlay)) {
        aScreen.DrawImage(mOverlayCache, 0, 0);
        for (size_t i = anOverlayStart; i < aSnapshot.size(); ++i) {
            Widget* aWidget = aSnapshot[i];
            if (!HasWidget(aWidget) || !aWidget->mVisible)
                continue;
            DrawOneWidget(&aScreen, aWidget);
            anyDrawn = true;
        }
    }

    if (isLocked)
        aScreenSurface->UnlockSurface();
    // Stored last, since both passes compare with the state of the previous draw.
    mHadOverlay = hasOverlay;
    return anyDrawn;
}

// ---- Pointer and keys ----------------------------------------------------------------------------

int32_t WidgetManager::ButtonBitOf(int theClickCount)
{
    // Counts 1 and 2 give left, -1 and -2 right, 3 middle; other values, zero included, fall to
    // left.
    if (theClickCount < 0)
        return kRightButton;
    if (theClickCount == 3)
        return kMiddleButton;
    return kLeftButton;
}

// The first match from the front wins. A disabled widget swallows the point, while a failed
// HitTest lets it fall through. The search ends at the modal widget, so widgets in front of it
// stay reachable and those behind do not, even where it is hidden.
Widget* WidgetManager::GetWidgetAt(int x, int y)
{
    for (auto anIter = mWidgets.rbegin(); anIter != mWidgets.rend(); ++anIter) {
        Widget* aWidget = *anIter;
        if (aWidget->mVisible && aWidget->mMouseVisible) {
            Rect anInner = aWidget->GetInnerRect();
            if (x >= anInner.mX && x < anInner.mX + anInner.mWidth && y >= anInner.mY &&
                y < anInner.mY + anInner.mHeight) {
                if (aWidget->mDisabled)
                    return nullptr;
                if (aWidget->HitTest(x - aWidget->mX, y - aWidget->mY))
                    return aWidget;
            }
        }
        if (aWidget == mModalWidget)
            return nullptr;
    }
    return nullptr;
}

void WidgetManager::SetMousePosition(int x, int y)
{
    const int anOldX = mMouseX;
    const int anOldY = mMouseY;
    mMouseX = x;
    mMouseY = y;
    const bool aMoved = x != anOldX || y != anOldY;
    Widget* aWidget = GetWidgetAt(x, y);
    if (aWidget != mOverWidget) {
        Widget* anOld = mOverWidget;
        mOverWidget = nullptr;
        if (anOld != nullptr)
            anOld->MouseLeave();
        // The leave handler may have taken the new widget off the list.
        if (aWidget != nullptr && HasWidget(aWidget)) {
            mOverWidget = aWidget;
            aWidget->MouseEnter();
            // The enter handler may have changed mOverWidget, for instance by removing the widget.
            if (mOverWidget == aWidget)
                aWidget->MouseMove(x - aWidget->mX, y - aWidget->mY);
        }
    } else if (aWidget != nullptr && aMoved) {
        aWidget->MouseMove(x - aWidget->mX, y - aWidget->mY);
    }
    if (mShowCursorWidget && aMoved)
        MoveCursorWidget();
}

void WidgetManager::RecheckMouseOver()
{
    // Passing the stored position again yields enter and leave calls but no MouseMove for a widget
    // the pointer was already over. While a widget is held down, only a leave can follow; no other
    // widget is entered.
    if (mDownWidget == nullptr) {
        if (mMouseIn)
            SetMousePosition(mMouseX, mMouseY);
    } else if (mOverWidget != nullptr && GetWidgetAt(mMouseX, mMouseY) != mDownWidget) {
        Widget* anOver = mOverWidget;
        mOverWidget = nullptr;
        anOver->MouseLeave();
    }
}

bool WidgetManager::MouseDown(int x, int y, int theClickCount)
{
    SetMousePosition(x, y);
    // A press outside the popup closes it. The target is looked up afterwards, so the same press
    // reaches what lay beneath.
    if (mPopupWidget != nullptr && !mPopupWidget->Contains(x, y)) {
        Widget* aPopup = mPopupWidget;
        mPopupWidget = nullptr;
        RemoveWidget(aPopup);
    }
    Widget* aWidget = GetWidgetAt(x, y);
    // One widget holds the press at a time. With left held on A and right pressed on B, A first
    // gets its left release, then B takes over with just the right button.
    if (mDownWidget != nullptr && mDownWidget != aWidget && mDownButtons != 0) {
        Widget* aDown = mDownWidget;
        int aMask = mDownButtons;
        mDownWidget = nullptr;
        mDownButtons = 0;
        ReleaseButtons(aDown, aMask);
    }
    // The bit is kept even when no widget was hit, so MouseMove treats what follows as a drag.
    mDownButtons |= ButtonBitOf(theClickCount);
    mDownWidget = aWidget;
    if (aWidget != nullptr) {
        if (aWidget->AcceptsFocus())
            SetFocus(aWidget);
        aWidget->MouseDown(x - aWidget->mX, y - aWidget->mY, theClickCount);
    }
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int theClickCount)
{
    const int32_t aBit = ButtonBitOf(theClickCount);
    // The release goes to the widget that was pressed, wherever the pointer is now, and that
    // widget stays held until its last button is up.
    if (mDownWidget != nullptr && (mDownButtons & aBit) != 0) {
        Widget* aDown = mDownWidget;
        mDownButtons &= ~aBit;
        if (mDownButtons == 0)
            mDownWidget = nullptr;
        aDown->MouseUp(x - aDown->mX, y - aDown->mY, theClickCount);
    } else {
        mDownButtons &= ~aBit;
    }
    // Other widgets are not entered during a drag, so the one now under the pointer is entered
    // here.
    SetMousePosition(x, y);
    return true;
}

bool WidgetManager::MouseMove(int x, int y)
{
    if (mDownButtons != 0)
        return MouseDrag(x, y);
    mMouseIn = true;
    SetMousePosition(x, y);
    return true;
}

bool WidgetManager::MouseDrag(int x, int y)
{
    mMouseIn = true;
    mMouseX = x;
    mMouseY = y;
    if (mOverWidget != nullptr && mOverWidget != mDownWidget) {
        Widget* anOver = mOverWidget;
        mOverWidget = nullptr;
        anOver->MouseLeave();
    }
    if (mDownWidget != nullptr) {
        Widget* aDown = mDownWidget;
        aDown->MouseDrag(x - aDown->mX, y - aDown->mY);
        Widget* anUnder = GetWidgetAt(x, y);
        // The fields are read again because the drag handler may have ended the press or removed
        // the widget.
        if (anUnder == mDownWidget && anUnder != nullptr && mOverWidget == nullptr) {
            mOverWidget = anUnder;
            anUnder->MouseEnter();
        } else if (anUnder != mDownWidget && mOverWidget != nullptr) {
            Widget* anOver = mOverWidget;
            mOverWidget = nullptr;
            anOver->MouseLeave();
        }
    }
    if (mShowCursorWidget)
        MoveCursorWidget();
    return true;
}

bool WidgetManager::MouseExit(int x, int y)
{
    (void)x;
    (void)y;
    // Keeps RecheckMouseOver from entering widgets at the stale position. A held press is not
    // ended here.
    mMouseIn = false;
    if (mOverWidget != nullptr) {
        Widget* anOver = mOverWidget;
        mOverWidget = nullptr;
        anOver->MouseLeave();
    }
    return true;
}

void WidgetManager::MouseWheel(int theDelta)
{
    // The wheel follows the focus, not the pointer.
    if (mFocusWidget != nullptr)
        mFocusWidget->MouseWheel(theDelta);
}

bool WidgetManager::CharInput(char theChar)
{
    // While 17 is held, Tab belongs to mCtrlTabWidget; without one it is swallowed and the focus
    // widget does not see it.
    if (theChar == 9 && mKeyDown[17]) {
        if (mCtrlTabWidget != nullptr)
            mCtrlTabWidget->CharInput(theChar);
        return true;
    }
    if (mFocusWidget != nullptr)
        mFocusWidget->CharInput(theChar);
    return true;
}

bool WidgetManager::KeyDown(int theKey)
{
    // Codes outside the table are not recorded but still reach the focus widget.
    if (theKey >= 0 && theKey < kNumKeys)
        mKeyDown[theKey] = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyDown(theKey);
    return true;
}

bool WidgetManager::KeyUp(int theKey)
{
    if (theKey >= 0 && theKey < kNumKeys)
        mKeyDown[theKey] = false;
    // The matching release of Tab is withheld as well, after its flag has been cleared.
    if (theKey == 9 && mKeyDown[17])
        return true;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyUp(theKey);
    return true;
}

// Sends one MouseUp for each bit in the mask, at the current pointer position: left and right held
// give counts 1 and then -1. Callers clear mDownWidget and mDownButtons first, so the handlers see
// the press as already over.
void WidgetManager::ReleaseButtons(Widget* theWidget, int theButtonMask)
{
    static const int kBits[3] = {kLeftButton, kRightButton, kMiddleButton};
    static const int kCounts[3] = {1, -1, 3};
    for (int i = 0; i < 3; ++i)
        if ((theButtonMask & kBits[i]) != 0)
            theWidget->MouseUp(mMouseX - theWidget->mX, mMouseY - theWidget->mY, kCounts[i]);
}

void WidgetManager::MoveCursorWidget()
{
    if (mCursorWidget == nullptr)
        return;
    Point aHotspot;
    mCursorWidget->GetHotspot(aHotspot);
    // The hotspot, not the corner, sits on the pointer: with the mouse at (100, 50) and a hotspot
    // of (3, 4) the widget moves to (97, 46).
    mCursorWidget->Move(mMouseX - aHotspot.mX, mMouseY - aHotspot.mY);
}

} // namespace Quib
