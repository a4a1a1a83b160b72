// Scroll bars: a track with a draggable thumb over a range of doubles, and its two arrow buttons.
#include "framework/widgets/ScrollbarWidget.h"

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/WidgetManager.h"

namespace Quib {

namespace {
// Turns clicks, drags and arrow presses into a value and reports it to the listener. Input
// handlers go through SetValue, which stores the value and lets ClampValue limit it and switch bar
// and buttons on or off. Thumb size and position are not stored but worked out from value, page
// and maximum whenever drawing or hit testing needs them. A held track region repeats from Update,
// a held arrow from OnButtonHeld.
const Color kTrackColor(232, 232, 232);
const Color kHeldTrackColor(48, 48, 48);
// Update steps a held track region or arrow waits before it repeats.
constexpr int kRepeatDelay = 25;
} // namespace

ScrollbarWidget::ScrollbarWidget(int theId, ScrollListener* theListener) : mId(theId), mScrollListener(theListener)
{
    mUpButton = new ScrollbuttonWidget(0, this);
    mDownButton = new ScrollbuttonWidget(1, this);
    // Maximum and page are both 0 at first, so there is nothing to scroll until ClampValue finds a
    // page smaller than the maximum.
    mUpButton->SetDisabled(true);
    mDownButton->SetDisabled(true);
    SetDisabled(true);
}

ScrollbarWidget::~ScrollbarWidget()
{
    delete mUpButton;
    delete mDownButton;
}

void ScrollbarWidget::SetHideWhenNotNeeded(bool theHide)
{
    mHideWhenNotNeeded = theHide;
    if (theHide) {
        SetVisible(false);
        mUpButton->SetVisible(false);
        mDownButton->SetVisible(false);
    }
}

void ScrollbarWidget::SetMaxValue(double theValue)
{
    mMaxValue = theValue;
    ClampValue();
    mDirty = true;
}

void ScrollbarWidget::SetPageSize(double theValue)
{
    mPageSize = theValue;
    ClampValue();
    mDirty = true;
}

void ScrollbarWidget::SetValue(double theValue)
{
    mValue = theValue;
    ClampValue();
    if (mScrollListener != nullptr)
        mScrollListener->OnScrollValueChanged(mId, mValue);
    mDirty = true;
}

void ScrollbarWidget::SetHorizontal(bool theHorizontal)
{
    mHorizontal = theHorizontal;
    mUpButton->mHorizontal = theHorizontal;
    mDownButton->mHorizontal = theHorizontal;
}

void ScrollbarWidget::ResizeScrollbar(int theX, int theY, int theWidth, int theHeight)
{
    if (!mHorizontal) {
        mUpButton->Resize(theX, theY, theWidth, theWidth);
        Resize(theX, theY + theWidth, theWidth, theHeight - 2 * theWidth);
        mDownButton->Resize(theX, theY + theHeight - theWidth, theWidth, theWidth);
    } else {
        mUpButton->Resize(theX, theY, theHeight, theHeight);
        Resize(theX + theHeight, theY, theWidth - 2 * theHeight, theHeight);
        mDownButton->Resize(theX + theWidth - theHeight, theY, theHeight, theHeight);
    }
}

bool ScrollbarWidget::AtBottom()
{
    // True within one unit of the end: with maximum 20 and page 5, from value 14 on. Also true
    // when everything fits on one page.
    return mMaxValue - mPageSize - mValue <= 1.0;
}

void ScrollbarWidget::GoToBottom()
{
    mValue = mMaxValue - mPageSize;
    // When the page exceeds the maximum, the difference is negative and becomes 0 here, so
    // SetValue starts from a value in range.
    ClampValue();
    SetValue(mValue);
}

void ScrollbarWidget::DrawThumb(Graphics* g, int theX, int theY, int theWidth, int theHeight)
{
    DrawRaisedBox(g, theX, theY, theWidth, theHeight);
}

int ScrollbarWidget::GetTrackSize()
{
    return mHorizontal ? mWidth : mHeight;
}

int ScrollbarWidget::GetThumbSize()
{
    // page < max also keeps max above 0 here, so the division is safe.
    if (!(mPageSize < mMaxValue))
        return 0;
    // A track of 200 with page 5 and maximum 20 gives a thumb of 50; with maximum 1000 it would be
    // 1 and is raised to 8.
    const int aSize = static_cast<int>(GetTrackSize() * mPageSize / mMaxValue + 0.5);
    return std::max(aSize, 8);
}

int ScrollbarWidget::GetThumbPosition()
{
    if (!(mPageSize < mMaxValue))
        return 0;
    // With that track and thumb of 50, value 5 gives 150 * 5 / 15 = 50, and the largest value, 15,
    // gives 150, where the thumb touches the track's end.
    return static_cast<int>((GetTrackSize() - GetThumbSize()) * mValue / (mMaxValue - mPageSize) + 0.5);
}

void ScrollbarWidget::ClampValue()
{
    const double anOld = mValue;
    // The upper limit goes first: when the page exceeds the maximum it is negative, and the second
    // step brings the value back to 0.
    mValue = std::min(mValue, mMaxValue - mPageSize);
    mValue = std::max(mValue, 0.0);
    const bool aCanScroll = mPageSize < mMaxValue;
    SetDisabled(!aCanScroll);
    mUpButton->SetDisabled(!aCanScroll);
    mDownButton->SetDisabled(!aCanScroll);
    if (mHideWhenNotNeeded) {
        SetVisible(aCanScroll);
        mUpButton->SetVisible(aCanScroll);
        mDownButton->SetVisible(aCanScroll);
    }
    // SetValue has already stored the requested value, so this tells whether clamping altered it,
    // not whether the bar moved.
    if (mValue != anOld && mScrollListener != nullptr)
        mScrollListener->OnScrollValueChanged(mId, mValue);
}

void ScrollbarWidget::SetThumbPosition(int thePosition)
{
    // A track no longer than its thumb has no positions to choose between (and would divide by 0).
    const int aRoom = GetTrackSize() - GetThumbSize();
    if (aRoom <= 0)
        return;
    // The reverse of GetThumbPosition: with 150 pixels of room and a range of 15, position 50
    // gives value 5. Positions dragged past either end are limited by SetValue.
    SetValue((mMaxValue - mPageSize) * thePosition / aRoom);
}

int ScrollbarWidget::ThumbCompare(int x, int y)
{
    const int p = mHorizontal ? x : y;
    const int aPosition = GetThumbPosition();
    if (p < aPosition)
        return -1;
    if (p >= aPosition + GetThumbSize())
        return 1;
    return 0;
}

void ScrollbarWidget::AttachToManager(WidgetManager* theManager)
{
    Widget::AttachToManager(theManager);
    // The buttons join the manager as widgets beside the bar, not inside it, so they must be
    // added, removed and reordered along with it.
    theManager->AddWidget(mUpButton);
    theManager->AddWidget(mDownButton);
}

void ScrollbarWidget::DetachFromManager(WidgetManager* theManager)
{
    Widget::DetachFromManager(theManager);
    theManager->RemoveWidget(mUpButton);
    theManager->RemoveWidget(mDownButton);
}

void ScrollbarWidget::OrderChanged()
{
    // The bar's own manager is the application's; the buttons follow the bar.
    if (mWidgetManager == nullptr)
        return;
    mWidgetManager->PutInFront(mUpButton, this);
    mWidgetManager->PutInFront(mDownButton, this);
}

void ScrollbarWidget::Draw(Graphics* g)
{
    const int aPosition = GetThumbPosition();
    const int aSize = GetThumbSize();
    g->SetColor(mPressedRegion == 1 ? kHeldTrackColor : kTrackColor);
    if (mHorizontal)
        g->FillRect(0, 0, aPosition, mHeight);
    else
        g->FillRect(0, 0, mWidth, aPosition);
    if (aSize > 0) {
        if (mHorizontal)
            DrawThumb(g, aPosition, 0, aSize, mHeight);
        else
            DrawThumb(g, 0, aPosition, mWidth, aSize);
    }
    // Without a thumb, position and size are both 0, so this fill covers the whole track.
    g->SetColor(mPressedRegion == 2 ? kHeldTrackColor : kTrackColor);
    if (mHorizontal)
        g->FillRect(aPosition + aSize, 0, mWidth - aPosition - aSize, mHeight);
    else
        g->FillRect(0, aPosition + aSize, mWidth, mHeight - aPosition - aSize);
}

void ScrollbarWidget::Update()
{
    Widget::Update();
    if (mPressedRegion == 0)
        return;
    const int aWanted = mPressedRegion == 1 ? -1 : 1;
    // Paging goes on only while the pointer is still on the pressed side of the thumb. Once the
    // thumb reaches it, the region is released and only a new press starts it again.
    if (ThumbCompare(mLastMouseX, mLastMouseY) == aWanted) {
        if (++mPageRepeatCount >= kRepeatDelay) {
            SetValue(mPressedRegion == 1 ? mValue - mPageSize : mValue + mPageSize);
            // The first repeat comes after 25 steps; restarting at 20 makes the later ones come
            // every 5.
            mPageRepeatCount = kRepeatDelay - 5;
        }
    } else {
        mPressedRegion = 0;
        mDirty = true;
    }
}

void ScrollbarWidget::MouseDown(int x, int y, int theClickCount)
{
    Widget::MouseDown(x, y, theClickCount);
    if (mDisabled)
        return;
    const int aSide = ThumbCompare(x, y);
    if (aSide < 0) {
        SetValue(mValue - mPageSize);
        mPressedRegion = 1;
        mPageRepeatCount = 0;
    } else if (aSide > 0) {
        SetValue(mValue + mPageSize);
        mPressedRegion = 2;
        mPageRepeatCount = 0;
    } else {
        mDragging = true;
        // Drags are measured from this starting position, so the thumb does not jump to the
        // pointer when gripped off its edge.
        mDragThumbStart = GetThumbPosition();
        mDragStartX = x;
        mDragStartY = y;
    }
    // Update tests these coordinates while the button is held, so they are set even before any
    // drag.
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseRelease(int x, int y)
{
    Widget::MouseRelease(x, y);
    mPressedRegion = 0;
    mDragging = false;
    mDirty = true;
}

void ScrollbarWidget::MouseDrag(int x, int y)
{
    if (mDragging) {
        if (mHorizontal)
            SetThumbPosition(mDragThumbStart + (x - mDragStartX));
        else
            SetThumbPosition(mDragThumbStart + (y - mDragStartY));
    }
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::OnButtonPress(int theId)
{
    mHoldCount = 0;
    // Id 0 is the up button and 1 the down button, as given in the constructor; each press moves
    // one unit.
    SetValue(theId == 0 ? mValue - 1.0 : mValue + 1.0);
}

void ScrollbarWidget::OnButtonHeld(int theId)
{
    if (++mHoldCount >= kRepeatDelay) {
        SetValue(theId == 0 ? mValue - 1.0 : mValue + 1.0);
        // After the first 25 held calls the count goes back by just one, so every further call
        // moves the value.
        mHoldCount = kRepeatDelay - 1;
    }
}

} // namespace Quib
