// The two dialogs of demo playback, opened by its keys: the marker list (L) and the jump to a time
// before the end (J). Each is a framework dialog with a list or an edit field in a widget manager
// of its own, standing over the still frame of the replay: the real mouse and keys go to it while
// it is open, nothing of it reaches the replay's widgets, and no update runs until it closes, so
// the replay goes on exactly as recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/EditListener.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"

namespace Quib {

class Dialog;
class EditWidget;
class Font;
class ListWidget;
class MemoryImage;
class ScrollbarWidget;
struct DemoMarker;

// A marker's line: its name and the time from it to the demo's end, "name (hh:mm:ss)".
std::string DemoMarkerLine(const DemoMarker& theMarker, int32_t theDemoLength, int32_t theFrameTime);

// Seconds from a typed time before the end: fields separated by ':', t = t * 60 + each field, so
// "1:30" is 90. A field counts its leading decimal digits (none: 0).
int64_t ParseDemoJumpTime(const std::string& theText);

// The update a jump to theSeconds before the end goes to: the length less (t + 1) seconds of
// updates, in 64 bits and held within int32.
int32_t DemoJumpUpdateCount(int64_t theSeconds, int32_t theDemoLength, int32_t theFrameTime);

class PlaybackPanel : public WidgetHost, public ListListener, public EditListener {
public:
    enum class Kind { MarkerList, JumpToTime };

    // theOwner (the application) keeps the cursor and the clipboard; theScreenWidth and
    // theScreenHeight are the frame's size.
    PlaybackPanel(WidgetHost& theOwner, Kind theKind, int32_t theScreenWidth, int32_t theScreenHeight);
    ~PlaybackPanel() override;
    PlaybackPanel(const PlaybackPanel&) = delete;
    PlaybackPanel& operator=(const PlaybackPanel&) = delete;

    // The marker list: one line per marker, with the update a double click on it jumps to
    // (only updates after theCurrentUpdate are taken).
    void AddMarker(const std::string& theLine, int32_t theUpdateCount);
    void SetCurrentUpdate(int32_t theUpdateCount) { mCurrentUpdate = theUpdateCount; }
    // The jump dialog's text, shown all selected.
    void SetJumpText(const std::string& theText);

    // A real window message while the panel is open: input goes to its widgets (Escape closes
    // it, as the close box would); true when the message was input.
    bool HandleInput(const Platform::WindowMessage& theMessage);
    void Close() { mDone = true; }
    bool IsDone() const { return mDone; }

    // What the panel decided: a marker chosen (its update, -1 for none); the jump dialog's "Ok"
    // with its text.
    int32_t ChosenUpdate() const { return mChosenUpdate; }
    bool IsAccepted() const { return mAccepted; }
    std::string GetJumpText() const;

    WidgetManager& Manager() { return mManager; }
    Dialog* GetPanelDialog() { return mDialog.get(); }
    ListWidget* GetList() { return mList.get(); }
    EditWidget* GetEdit() { return mEdit.get(); }

    // The dialog id of both panels; their buttons report it + 2000 and + 3000.
    static constexpr int kDialogId = 1;
    // Where the panels stand, and the most characters the jump dialog takes.
    static constexpr int32_t kX = 20;
    static constexpr int32_t kY = 20;
    static constexpr int32_t kWidth = 300;
    static constexpr int32_t kMarkerHeight = 300;
    static constexpr int32_t kJumpHeight = 130;
    static constexpr int32_t kMaxJumpChars = 500;

    // WidgetHost: the cursor and the clipboard are the owner's.
    void SetCursor(int theCursorKind) override;
    void CopyToClipboard(const std::string& theText) override;
    std::string GetClipboard() override;
    // The dialog's own buttons: "Ok" accepts, "Cancel" and "Close" only close.
    void OnButtonRelease(int theId) override;
    void OnListClick(int theId, int theLineIndex, int theClickCount) override;
    void OnEditEnter(int theId, const std::string& theText) override;

private:
    WidgetHost& mOwner;
    Kind mKind;
    WidgetManager mManager{this};
    std::unique_ptr<MemoryImage> mPanelImage;
    std::unique_ptr<MemoryImage> mButtonImage;
    std::unique_ptr<Font> mListFont;
    std::unique_ptr<Dialog> mDialog;
    std::unique_ptr<ListWidget> mList;
    std::unique_ptr<ScrollbarWidget> mScrollbar;
    std::unique_ptr<EditWidget> mEdit;
    std::vector<int32_t> mMarkerUpdates;
    int32_t mCurrentUpdate = 0;
    int32_t mChosenUpdate = -1;
    bool mAccepted = false;
    bool mDone = false;
};

} // namespace Quib
