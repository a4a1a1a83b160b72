// A small program on the framework: a board of tiles that change colour when clicked, a bar that
// moves one pixel per update, and a dialog with one control of each kind (button, link, scroll
// bar, slider, check box, edit field, list) drawn with an image font the program makes at
// start-up and the SansSerif system font. A click plays a sound, music plays in a loop; the
// sound and music are synthesised into the scratch folder at start-up. It runs in a real window
// and headless.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/QuibApp.h"

namespace Platform {
struct PresentedFrame;
}

namespace Quib {
class ButtonWidget;
class Checkbox;
class Dialog;
class EditWidget;
class Font;
class HyperlinkWidget;
class ImageFont;
class ListWidget;
class MemoryImage;
class ScrollbarWidget;
class Slider;
} // namespace Quib

namespace Examples {

class BoardWidget;
class ControlListener;

class Showcase : public Quib::QuibApp {
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 5;
    static constexpr int kTileSize = 64;
    static constexpr int kTileGap = 8;
    static constexpr int kBoardLeft = 36;
    static constexpr int kBoardTop = 40;
    static constexpr int kBarTop = 430;
    static constexpr int kBarHeight = 20;
    static constexpr int kMarkerWidth = 40;
    static constexpr uint32_t kBackground = 0xFF18284A;
    static constexpr uint32_t kTileOff = 0xFF3A6EA5;
    static constexpr uint32_t kTileOn = 0xFFF2B134;
    static constexpr uint32_t kBarColor = 0xFF20303F;
    static constexpr uint32_t kMarkerColor = 0xFFE04848;

    // The dialog with the controls, and the colours the frame check looks for in it.
    static constexpr int kDialogId = 1;
    static constexpr int kDialogX = 340;
    static constexpr int kDialogY = 24;
    static constexpr int kDialogWidth = 280;
    static constexpr int kDialogHeight = 392;
    static constexpr uint32_t kPanelColor = 0xFF2C3E5C;
    static constexpr uint32_t kImageFontTop = 0xFFFFE070; // the image font's glyphs, top row
    static constexpr uint32_t kCheckMark = 0xFF30C050;    // inside the checked box
    static constexpr uint32_t kCheckEmpty = 0xFFF0F0F0;   // inside the empty box
    // Control ids.
    static constexpr int kSoundButtonId = 10;
    static constexpr int kLinkId = 11;
    static constexpr int kEditId = 12;
    static constexpr int kCheckboxId = 13;
    static constexpr int kSliderId = 14;
    static constexpr int kListId = 15;
    static constexpr int kScrollbarId = 16;
    // Sound and song ids.
    static constexpr int kClickSound = 1;
    static constexpr int kSong = 1;

    // theStopAfter > 0: shut down once loaded and that many updates ran. theStayHere: keep the
    // working folder (do not change to the program's folder).
    Showcase(int theStopAfter, bool theStayHere);
    ~Showcase() override;

    Quib::AppStatus Init() override;
    void LoadingThreadProc() override;
    void LoadingThreadCompleted() override;
    void UpdateFrames() override;
    bool ChangeDirHook(const char* theExeFolder) override;
    Quib::Dialog* NewDialog(int theDialogId, bool isModal, const std::string& theDialogHeader,
                            const std::string& theDialogLines, const std::string& theDialogFooter,
                            int theButtonMode) override;
    void OnButtonRelease(int theId) override;

    // Draws the whole screen for the state as it stands and puts it on the primary surface, so
    // that the last frame shows the last update whatever the loop drew before.
    void DrawFinalFrame();
    // The pixel (0xFFRRGGBB) the state says the frame has at (x, y); 0 inside the dialog, whose
    // pixels depend on the fonts (CheckFrame looks at it by its colours).
    uint32_t ExpectedPixel(int x, int y) const;
    // Compares theFrame with the state: empty when they agree, else the first difference.
    std::string CheckFrame(const Platform::PresentedFrame& theFrame) const;

    bool IsTileOn(int theColumn, int theRow) const { return mTiles[theRow * kColumns + theColumn]; }
    void ToggleTileAt(int x, int y);
    int MarkerX() const;
    static bool IsInDialog(int x, int y);

    // What the controls reported, in order ("Button(10)", "Check(13,1)", "Enter(12,text)", ...).
    const std::vector<std::string>& Events() const { return mEvents; }
    void NoteEvent(const std::string& theEvent) { mEvents.push_back(theEvent); }
    // Clicks that played the click sound.
    int SoundsPlayed() const { return mSoundsPlayed; }
    // The song played on past its end and started again (looping), and was playing at the last update.
    bool MusicLooped() const { return mMusicLooped; }
    bool MusicPlaying() const { return mMusicPlaying; }
    // Whether the image font was made and loaded (its glyph sheet and descriptor written).
    bool HasImageFont() const { return mImageFont != nullptr; }

    Quib::EditWidget* GetEdit() const { return mEdit; }
    Quib::Checkbox* GetCheckbox() const { return mCheckbox; }
    Quib::Slider* GetSlider() const { return mSlider; }
    Quib::ListWidget* GetList() const { return mList; }
    Quib::ButtonWidget* GetSoundButton() const { return mSoundButton; }
    Quib::HyperlinkWidget* GetLink() const { return mLink; }
    Quib::ScrollbarWidget* GetScrollbar() const { return mScrollbar; }

    // Called once on the main thread when the loading thread has finished (the click sound and the
    // song are loaded): a scripted run starts its input from here, so that no click comes before
    // the sound it plays, however slowly the loading thread ran.
    std::function<void()> mWhenLoaded;

    // The scratch folder of generated data (below the working folder).
    static constexpr const char* kScratch = "scratch";
    // Frames of the synthesised song (22050 Hz, mono).
    static constexpr uint32_t kSongFrames = 22050 / 2;

    void PlayClick();

private:
    bool WriteSounds();
    bool MakeImageFont();
    void MakeControls();
    void RemoveControls();

    BoardWidget* mBoard = nullptr;
    std::vector<bool> mTiles;
    int mStopAfter;
    bool mStayHere;
    int mLoadedAtUpdate = -1;
    std::vector<std::string> mEvents;
    int mSoundsPlayed = 0;
    bool mMusicLooped = false;
    bool mMusicPlaying = false;
    bool mSoundsWritten = false;

    std::unique_ptr<ControlListener> mListener;
    Quib::ImageFont* mImageFont = nullptr; // owned
    Quib::Font* mSansSerif = nullptr;      // owned
    std::vector<std::unique_ptr<Quib::MemoryImage>> mImages;
    Quib::ButtonWidget* mSoundButton = nullptr;
    Quib::HyperlinkWidget* mLink = nullptr;
    Quib::EditWidget* mEdit = nullptr;
    Quib::Checkbox* mCheckbox = nullptr;
    Quib::Slider* mSlider = nullptr;
    Quib::ListWidget* mList = nullptr;
    Quib::ScrollbarWidget* mScrollbar = nullptr;
};

} // namespace Examples
