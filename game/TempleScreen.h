// The temple screen: the puzzles of one temple (or of the tutorial cave) as thumbnails in a window
// of 3 by 3 slots that scrolls by whole rows, the temple's god beside them, and the buttons back to
// the island, to more puzzles and, in the cave, to skip the tutorial.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Rect.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/Widget.h"
#include "game/GameWidgets.h"
#include "game/TempleList.h"

namespace Quib {
class Image;
class MemoryImage;
} // namespace Quib

namespace Mozar {
class OldGrid;
}

class FadeOverlay;
class GameApp;
class GameButton;
class GameScrollbar;
class God;
class LevelRecords;
class UnlockEffectWidget;
class User;

// Where the slots sit; every position on the screen follows from these eight words.
struct TempleLayout {
    int32_t mOriginX = 224;
    int32_t mOriginY = 86;
    int32_t mMarginX = 7;
    int32_t mMarginY = 9;
    int32_t mGapX = 10;
    int32_t mGapY = 10;
    int32_t mColumns = 3;
    int32_t mRows = 3;

    static constexpr int32_t kSlotSize = 96;

    int32_t GetPitchX() const { return kSlotSize + mGapX; }
    int32_t GetPitchY() const { return kSlotSize + mGapY; }
    int32_t GetBoardWidth() const { return (mGapX + kSlotSize) * mColumns + 2 * mMarginX - mGapX; }
    int32_t GetBoardHeight() const { return (mGapY + kSlotSize) * mRows + 2 * mMarginY - mGapY; }
    Quib::Rect GetBoardRect() const { return {mOriginX, mOriginY, GetBoardWidth(), GetBoardHeight()}; }
    // The visible slots of the view.
    int32_t GetPageCount() const { return mColumns * mRows; }
};

extern const TempleLayout gTempleLayout;

// The semitones the click on puzzle theIndex is raised by: each further puzzle sounds higher, up to
// an octave, so that a long temple never asks for an absurd playback rate.
double TempleClickPitch(int32_t theIndex);

class TempleScreen : public Quib::Widget,
                     public Quib::ButtonListener,
                     public Quib::ScrollListener,
                     public ScrollCommandListener {
public:
    static constexpr float kScrollStep = 0.04f; // rows per update
    static constexpr int32_t kBackId = 3;
    static constexpr int32_t kMorePuzzlesId = 4;
    static constexpr int32_t kSkipTutorialId = 5;
    static constexpr int32_t kScrollbarId = 6;

    TempleScreen(GameApp* theApp, Quib::Image* theFadeImage, bool theVisitedBefore);
    ~TempleScreen() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void OrderChanged() override;
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Draw(Quib::Graphics* g) override;
    void Update() override;
    void KeyDown(int theKey) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseRelease(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int theDelta) override;
    void OnButtonRelease(int theId) override;
    void OnScrollValueChanged(int theId, double theValue) override;
    bool LineUp() override;
    bool LineDown() override;
    bool PageUp() override;
    bool PageDown() override;

    // The player said YES to skipping the tutorial.
    void SkipTutorial();
    // A puzzle file (thePath, below the data folder) that could not be read: said on stderr at
    // once with theReason, and in the temple's message at the next update (each file once).
    void NoteDamagedPuzzle(const std::string& thePath, const std::string& theReason);
    // The message that names the damaged puzzle files met so far.
    std::string GetDamagedPuzzleText() const;
    void AskSkipTutorial();
    // The slot under the point in the unscrolled view, or -1.
    int32_t SlotAt(int32_t x, int32_t y) const;
    void UpdateScrollRange();
    bool IsTutorial() const { return mLevel == 0; }
    int32_t GetCount() const { return int32_t(mSlots.size()); }
    // The selected puzzle of the level index (-1 none).
    int32_t GetSelection() const;
    // The tutorial text shown for the selection, null when none.
    const char* GetTutorialText() const;
    // "No puzzles left unsolved!", "1 puzzle left unsolved" or "%d puzzles left unsolved".
    std::string GetUnsolvedText() const;

    // ---- The puzzle list (TempleList.cpp) -------------------------------------------------------------
    void RebuildList();
    void AddListEntry(const char* theFile, bool theLocked);
    int32_t FindFirstUnsolved() const;
    void CheckMysteryUnlock();
    void ScrollToEnd();
    void DrawSlots(Quib::Graphics* g, int32_t theFirstUnsolved, bool isTemple);
    // The light of a solved slot reaches this far beyond it. A solved slot's picture holds the
    // light's part over the slot (it never changes), so a frame adds only the rim around it.
    static constexpr int32_t kLightRim = 4;
    // thePart of the slot light, added at half strength where the whole light's corner is (x, y).
    void DrawSlotLight(Quib::Graphics* g, int32_t x, int32_t y, const Quib::Rect& thePart);
    // The cave's invitation on the first unsolved lesson: its lines, each narrow enough for a slot
    // in the label's font, and the label drawn on its dark band in the slot at (x, y).
    static std::vector<std::string> GetFirstUnsolvedLabel(int32_t theSlot);
    void DrawFirstUnsolvedLabel(Quib::Graphics* g, int32_t theSlot, int32_t x, int32_t y);
    bool IsPointerNearSlot(int32_t theIndex) const;
    int32_t GetCellGlow(int32_t theIndex, int32_t theCellRow, int32_t theCellCol) const;
    // Top-left corner of the slot drawn at visible column theColumn and row theRow (-1 to 3).
    Quib::Point GetSlotPosition(int32_t theColumn, int32_t theRow) const;
    // Where slot theIndex is drawn now (its row taken from the view).
    Quib::Point GetDrawnSlotPosition(int32_t theIndex) const;

    // The parts are held so that a construction that fails half-way (a damaged puzzle file)
    // gives back everything made so far.
    GameApp* mApp;
    std::unique_ptr<GameButton> mBackButton;
    std::unique_ptr<GameButton> mMorePuzzlesButton;
    std::unique_ptr<GameButton> mSkipTutorialButton;
    std::unique_ptr<GameScrollbar> mScrollbar;
    std::unique_ptr<God> mGod;
    std::unique_ptr<UnlockEffectWidget> mUnlockEffect;
    std::unique_ptr<Mozar::OldGrid> mThumbnailGrid;
    std::unique_ptr<FadeOverlay> mFadeOverlay; // holds the picture of the map it fades out
    int32_t mTextAlpha = 255;
    float mScrollDiff = 0.0f; // rows the view is moved by a running scroll (-1 to 1)
    int32_t mScrollDir = 1;   // 0 up, 1 down
    bool mScrolling = false;
    int32_t mRowsScrolled = 0;
    int32_t mRowsToScroll = 3;                    // -1: to the end of the list
    std::unique_ptr<Quib::MemoryImage> mBackdrop; // a temple's composed backdrop
    int32_t mFirstUnsolved = -1;
    std::vector<std::unique_ptr<TempleSlot>> mSlots;
    int32_t mFirstVisible = 0; // the puzzle in the top-left slot; a multiple of 3
    int32_t mMusicDelay = 100;
    int32_t mLevel = 0;                       // the player's level, 0 the cave
    std::vector<std::string> mDamagedPuzzles; // files that could not be read, in the order met
    bool mDamageToShow = false;               // the message about them waits for the next update

private:
    User* TempleUser() const;
    LevelRecords* LevelRecordsOf() const;
    void StartScroll(int32_t theDir, int32_t theRows);
    void EndScroll();
    void UpdateScroll();
    // The scroll bar's value without telling this screen.
    void SetScrollbarValue(double theValue);
    void ClickSlot(int32_t theIndex);
    void ShowTempleMessage(const char* theHeader, const char* theLines);
    void ComposeBackdrop();
};
