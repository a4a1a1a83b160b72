// The playback dialogs: their texts, the jump arithmetic, and the panel that shows them.
#include "framework/app/PlaybackDialogs.h"

#include <algorithm>
#include <limits>

#include "framework/app/QuibApp.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "platform/WindowMessages.h"

namespace Quib {

namespace {

using namespace Platform::MessageId;

// Turns demo markers and typed times into text and update counts, and runs one of two dialogs
// inside a widget manager of its own. The constructor builds either the list with its scroll bar
// or the edit field, so later methods test which of them exists. Window messages enter at
// HandleInput, go through the manager to the widgets, and come back as the listener calls at the
// end. Those calls record a choice and set the done flag; the result stays readable until the
// panel is destroyed.
constexpr int kListId = 100;
// The same value as kListId does no harm, because one panel holds either a list or an edit field.
constexpr int kEditId = 100;
constexpr int kScrollbarId = 101;
constexpr int32_t kMargin = 24;
constexpr int32_t kHeaderSpace = 30;
constexpr int32_t kButtonSpace = 28;
constexpr int32_t kScrollbarWidth = 14;
constexpr uint32_t kPanelColor = 0xFF202C40;
constexpr uint32_t kFrameColor = 0xFF8CA0C8;

// A picture of theWidth x theHeight: theInside inside a one- or two-pixel frame of theFrame.
std::unique_ptr<MemoryImage> FramedImage(int32_t theWidth, int32_t theHeight, int32_t theFrameWidth, uint32_t theFrame,
                                         uint32_t theInside)
{
    auto anImage = std::make_unique<MemoryImage>(nullptr);
    anImage->Create(theWidth, theHeight);
    uint32_t* aBits = anImage->GetBits();
    for (int32_t y = 0; y < theHeight; ++y)
        for (int32_t x = 0; x < theWidth; ++x) {
            // With a 30 x 30 picture and a frame of 2, columns and rows 0, 1, 28 and 29 are frame,
            // which leaves 26 x 26 pixels inside.
            const bool anEdge = x < theFrameWidth || y < theFrameWidth || x >= theWidth - theFrameWidth ||
                                y >= theHeight - theFrameWidth;
            aBits[size_t(y) * size_t(theWidth) + size_t(x)] = anEdge ? theFrame : theInside;
        }
    // The pixels were written straight through the pointer, so the image has to be told that they
    // changed.
    anImage->NotifyBitsChanged();
    return anImage;
}

} // namespace

std::string DemoMarkerLine(const DemoMarker& theMarker, int32_t theDemoLength, int32_t theFrameTime)
{
    // The product is formed in 64 bits before the division. With a length of 10000, a marker at
    // 4000 and 10 ms per update, 60000 / 1000 gives 60 seconds, shown as 00:01:00. A marker past
    // the end counts as 0.
    const int64_t aSeconds =
        std::max<int64_t>(0, (int64_t(theDemoLength) - theMarker.mUpdateCount) * std::max(theFrameTime, 0) / 1000);
    return FormatString("%s (%02d:%02d:%02d)", theMarker.mName.c_str(), int(aSeconds / 3600), int(aSeconds / 60 % 60),
                        int(aSeconds % 60));
}

// "1:02:03" runs through the totals 1, 62 and 3723. Empty text gives 0, and "1:" gives 60 because
// the empty last field still multiplies.
int64_t ParseDemoJumpTime(const std::string& theText)
{
    // A field's value is capped so that a long run of digits cannot overflow; days of demo are
    // far below it.
    constexpr int64_t kLimit = int64_t(1) << 40;
    int64_t aTotal = 0;
    size_t aPos = 0;
    while (true) {
        int64_t aField = 0;
        while (aPos < theText.size() && theText[aPos] >= '0' && theText[aPos] <= '9') {
            // The cap is applied after each digit, so the next multiplication by 10 starts from at
            // most 2^40 and stays far inside 64 bits.
            aField = std::min(kLimit, aField * 10 + (theText[aPos] - '0'));
            ++aPos;
        }
        aTotal = std::min(kLimit, aTotal * 60 + aField);
        // Searching from the first non-digit skips the rest of the field, so "1x2:30" reads as
        // 1:30, which is 90.
        const size_t aColon = theText.find(':', aPos);
        if (aColon == std::string::npos)
            return aTotal;
        aPos = aColon + 1;
    }
}

int32_t DemoJumpUpdateCount(int64_t theSeconds, int32_t theDemoLength, int32_t theFrameTime)
{
    // For 90 seconds, a length of 20000 and 10 ms per update this is 20000 - 91000 / 10 = 10900. A
    // time longer than the demo gives a negative update, which is returned as it is. The divisor
    // is held at 1 or more.
    const int64_t aJump = int64_t(theDemoLength) - (theSeconds + 1) * 1000 / std::max(theFrameTime, 1);
    return static_cast<int32_t>(
        std::clamp<int64_t>(aJump, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

PlaybackPanel::PlaybackPanel(WidgetHost& theOwner, Kind theKind, int32_t theScreenWidth, int32_t theScreenHeight)
    : mOwner(theOwner), mKind(theKind)
{
    mManager.SetScreenSize(theScreenWidth, theScreenHeight);
    // The dialog gets plain pointers to both pictures. They are declared before mDialog in the
    // class, so they are destroyed after it; keep that order.
    mPanelImage = FramedImage(30, 30, 2, kFrameColor, kPanelColor);
    mButtonImage = FramedImage(24, 20, 1, 0xFF101820, 0xFF5A6E94);
    const bool isMarkers = theKind == Kind::MarkerList;
    const int32_t aHeight = isMarkers ? kMarkerHeight : kJumpHeight;
    mDialog = std::make_unique<Dialog>(mPanelImage.get(), mButtonImage.get(), kDialogId, true,
                                       isMarkers ? "Marker List" : "Jump To Time", "", isMarkers ? "Close" : "",
                                       isMarkers ? BUTTONS_FOOTER : BUTTONS_OK_CANCEL);
    if (!isMarkers) {
        mDialog->mYesButton->mLabel = "Ok";
        mDialog->mNoButton->mLabel = "Cancel";
    }
    mDialog->Resize(kX, kY, kWidth, aHeight);
    mManager.AddWidget(mDialog.get());

    // The list and the edit field are added to the manager beside the dialog, not into it, so
    // their positions include kX and kY.
    const int32_t aLeft = kX + kMargin;
    const int32_t aTop = kY + kMargin + kHeaderSpace;
    const int32_t anInnerWidth = kWidth - 2 * kMargin;
    if (isMarkers) {
        mListFont = std::make_unique<SysFont>(this, "SansSerif", 10);
        mList = std::make_unique<ListWidget>(kListId, mListFont.get(), this);
        mScrollbar = std::make_unique<ScrollbarWidget>(kScrollbarId, mList.get());
        // The scroll bar received the list in its constructor, but the list learns of its bar only
        // here.
        mList->mScrollbar = mScrollbar.get();
        // 300 - 48 - 30 - 28 leaves 194 pixels of height; the list is 252 - 14 = 238 wide, with
        // the bar in the remaining 14.
        const int32_t aListHeight = aHeight - 2 * kMargin - kHeaderSpace - kButtonSpace;
        mList->Resize(aLeft, aTop, anInnerWidth - kScrollbarWidth, aListHeight);
        mScrollbar->ResizeScrollbar(aLeft + anInnerWidth - kScrollbarWidth, aTop, kScrollbarWidth, aListHeight);
        mManager.AddWidget(mList.get());
        mManager.AddWidget(mScrollbar.get());
        mManager.SetFocus(mList.get());
    } else {
        mEdit = std::make_unique<EditWidget>(kEditId, this);
        mEdit->mMaxChars = kMaxJumpChars;
        mEdit->Resize(aLeft, aTop, anInnerWidth, 20);
        mManager.AddWidget(mEdit.get());
        mManager.SetFocus(mEdit.get());
    }
    mManager.SetModalWidget(mDialog.get());
}

PlaybackPanel::~PlaybackPanel()
{
    // Off the manager before anything goes: the scroll bar's buttons and the dialog's buttons
    // leave with their owners.
    for (Widget* aWidget : {static_cast<Widget*>(mEdit.get()), static_cast<Widget*>(mScrollbar.get()),
                            static_cast<Widget*>(mList.get()), static_cast<Widget*>(mDialog.get())})
        if (aWidget != nullptr && mManager.HasWidget(aWidget))
            mManager.RemoveWidget(aWidget);
    // The list holds a plain pointer to the bar, so it goes first. Left to the reverse order of
    // the members, the bar would be destroyed before it.
    mList.reset();
    mScrollbar.reset();
}

void PlaybackPanel::AddMarker(const std::string& theLine, int32_t theUpdateCount)
{
    if (mList == nullptr)
        return;
    // Line and update are appended together, so a line's index in the list is also its index in
    // mMarkerUpdates. Anything that adds or removes lines must keep the two in step.
    mList->AddLine(theLine, false);
    mMarkerUpdates.push_back(theUpdateCount);
}

void PlaybackPanel::SetJumpText(const std::string& theText)
{
    if (mEdit != nullptr)
        mEdit->SetText(theText.substr(0, kMaxJumpChars));
}

// Reads the field as it stands now, so the text is the same whether "Ok" or Enter accepted it. The
// marker list gives an empty string.
std::string PlaybackPanel::GetJumpText() const
{
    return mEdit != nullptr ? mEdit->mText : std::string();
}

bool PlaybackPanel::HandleInput(const Platform::WindowMessage& theMessage)
{
    const uint32_t aType = theMessage.mMessage;
    const int x = Platform::PointX(theMessage.mLParam);
    const int y = Platform::PointY(theMessage.mLParam);
    if (Platform::IsMouseMessage(aType)) {
        if (Platform::IsButtonPress(aType))
            mManager.MouseDown(x, y, Platform::ButtonCode(aType));
        else if (Platform::IsButtonRelease(aType))
            mManager.MouseUp(x, y, Platform::ButtonCode(aType));
        else
            mManager.MouseMove(x, y);
        return true;
    }
    switch (aType) {
    case kMouseWheel:
        mManager.MouseWheel(Platform::WheelDelta(theMessage.mWParam) / Platform::kWheelStep);
        return true;
    case kKeyDown:
    case kSysKeyDown: {
        const int aKey = static_cast<int>(theMessage.mWParam & 0xFF);
        // Escape is taken before the widgets see it and sets neither the accepted flag nor a
        // chosen update.
        if (aKey == Platform::VirtualKey::kEscape)
            Close();
        else
            mManager.KeyDown(aKey);
        return true;
    }
    case kKeyUp:
    case kSysKeyUp:
        mManager.KeyUp(static_cast<int>(theMessage.mWParam & 0xFF));
        return true;
    case kChar:
        mManager.CharInput(static_cast<char>(theMessage.mWParam & 0xFF));
        return true;
    // These do nothing here but still count as input, so the caller is told they were consumed.
    case kMiddleButtonDoubleClick:
    case kSysChar:
        return true;
    default:
        return false;
    }
}

void PlaybackPanel::SetCursor(int theCursorKind)
{
    mOwner.SetCursor(theCursorKind);
}

void PlaybackPanel::CopyToClipboard(const std::string& theText)
{
    mOwner.CopyToClipboard(theText);
}

std::string PlaybackPanel::GetClipboard()
{
    return mOwner.GetClipboard();
}

void PlaybackPanel::OnButtonRelease(int theId)
{
    // The ids are 2001 and 3001. In the marker list 2001 closes without accepting, and an id other
    // than these two changes nothing.
    if (theId == kDialogId + 2000 && mKind == Kind::JumpToTime)
        mAccepted = true;
    if (theId == kDialogId + 2000 || theId == kDialogId + 3000)
        Close();
}

void PlaybackPanel::OnListClick(int, int theLineIndex, int theClickCount)
{
    // Only a click count of exactly 2 chooses, and an index outside the stored updates is ignored.
    if (theClickCount != 2 || theLineIndex < 0 || size_t(theLineIndex) >= mMarkerUpdates.size())
        return;
    const int32_t anUpdate = mMarkerUpdates[size_t(theLineIndex)];
    // With the current update at 500, a marker at 500 leaves the panel open, while one at 501 is
    // chosen and closes it.
    if (anUpdate <= mCurrentUpdate)
        return;
    mChosenUpdate = anUpdate;
    Close();
}

// Enter does what "Ok" does. The text passed in is not kept, since GetJumpText reads the field
// itself.
void PlaybackPanel::OnEditEnter(int, const std::string&)
{
    mAccepted = true;
    Close();
}

} // namespace Quib
