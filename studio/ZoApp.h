// The studio's application layer between the framework and a game: loaded resource lists, pause
// counting, a deferred quit, its own dialogs, the update-check prompt, the write probe, the hint
// switch and the saved-game check.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/QuibApp.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "studio/ResourceLists.h"

namespace Quib {
class Color;
class ImageFont;
class MemoryImage;
class MersenneTwister;
class Widget;
} // namespace Quib

class ZoApp;

// Whether a saved game of a mode exists: "Players//save<mode>.dat" whose first 32-bit word is
// the expected value.
class ZoSaveCheck {
public:
    ZoSaveCheck(ZoApp* theApp, int theExpected);
    bool IsValidSave(int theMode);

    ZoApp* mApp;
    int32_t mExpected;
};

// The studio layer's dialog ids; the game's own start elsewhere.
enum ZoDialogId : int32_t {
    DIALOG_3D_MESSAGE = 0,
    DIALOG_NO_WINDOWED = 1,
    DIALOG_OPTIONS = 2,
    DIALOG_CREDITS = 3,
    DIALOG_QUIT = 4,
    DIALOG_LEAVE_GAME = 11,
    DIALOG_UPDATE_QUESTION = 12,
    DIALOG_UPDATE_WAIT = 13,
    DIALOG_CANNOT_WRITE = 14,
};

class ZoApp : public Quib::QuibApp {
public:
    // ---- Fields, after the framework's ------------------------------------------------------------
    const ZoImageEntry* mImageEntries = nullptr; // the game's list; not owned
    int32_t mImageCount = 0;
    int32_t mFontCount = 0;
    int32_t mPausedCount = 0;
    int32_t mSaveCheckValue = -1;
    std::vector<Quib::MemoryImage*> mImages; // owned; null where not loaded
    std::vector<Quib::ImageFont*> mFonts;    // owned
    ZoSaveCheck* mSaveCheck = nullptr;       // owned
    bool mNoVenLink = false;
    Quib::MersenneTwister* mRandom = nullptr; // owned; the game's scenery and effects draw from it
    bool mQuitRequested = false;

    ZoApp();
    ~ZoApp() override;

    // ---- Framework operations it takes over -------------------------------------------------------
    void OnButtonRelease(int theId) override;
    void UpdateFrames() override;
    void LoadingThreadCompleted() override;
    Quib::AppStatus Init() override;
    // The game supplies both; its KillDialog calls the framework's.
    Quib::Dialog* NewDialog(int theDialogId, bool isModal, const std::string& theDialogHeader,
                            const std::string& theDialogLines, const std::string& theDialogFooter,
                            int theButtonMode) override = 0;
    bool KillDialog(int theDialogId) override = 0;
    // A derived application with a generator of its own seeds it too (demos replay it).
    void SeedRandomSources(uint32_t theSeed) override;

    // ---- Operations through which its screens hand control to the game ----------------------------
    virtual void ShowCredits() = 0;
    virtual void ShowOptions() = 0;
    virtual void OpenMoreGamesLink() = 0;
    virtual void ShowHighScores() { }
    virtual void ContinueGameMode(int theMode) = 0;
    virtual void NewGameMode(int theMode) = 0;
    virtual void StartGameMode(int theMode, bool theFlag) = 0;
    virtual void TitleScreenDone() = 0;
    virtual void LeaveGame() = 0;
    virtual void ResetHints() = 0;
    // Null for an index the game does not define.
    virtual Quib::Color* GetThemeColor(int theIndex) = 0;
    // Must show dialog 13.
    virtual void ShowUpdateCheckWaitDialog() = 0;
    virtual void HandlePaused(bool theWasPaused, bool theIsPaused, int theCount) = 0;
    virtual void SetHintsDisabled(bool theDisabled);
    virtual bool AreHintsDisabled();

    // ---- Pause, quit, dialogs ---------------------------------------------------------------------
    // Nesting: every Pause(true) is paired with a Pause(false); Pause(false) at 0 does nothing.
    void Pause(bool theIsPaused);
    bool IsPaused() const { return mPausedCount > 0; }
    void ShowQuitDialog();
    void AskUpdateCheck();
    void StartUpdateCheck();
    // Removes theId % 10000 and its +10000 and +20000 variants; yes on 10013 opens the download.
    void KillDialogVariants(int theId, bool theYes);
    // Centres a widget of its own size in the window.
    void CenterWidget(Quib::Widget* theWidget);
    // Whether the folders the game writes can be written (see the source for which).
    bool WriteProbe();
    // The address of the update check on the "UpdateServer" property's server, values escaped;
    // empty when no server is set.
    std::string UpdateCheckUrl() const;

    // ---- Resource lists (loaded on the loading thread) ------------------------------------------
    // Each returns false at the first item that failed (after the fatal box and the load-failed flag).
    bool LoadImages(const ZoImageEntry* theList, int theCount);
    bool LoadListImage(const ZoImageEntry* theList, int theIndex);
    Quib::MemoryImage* LoadImageFile(const std::string& thePath) override;
    bool LoadSounds(const char* const* theNames, int theCount);
    // Every font is made (none stays null); false when one of them could not be read whole or
    // holds no letter.
    bool LoadFonts(const char* const* theFiles, int theCount);
    void LoadMusicList(const char* const* theFiles, int theCount);
    void SetCursorImages(int thePointer, int theHand, int theDragging, int theText);
    void FreeImageGroupCaches(int theGroup);

    // The loaded image or font of a list index; null while not loaded.
    Quib::MemoryImage* GetImage(int theId) const;
    Quib::ImageFont* GetFont(int theId) const;
    // Adds to the loading bar's completed tasks.
    void AddLoadingProgress(int theCount) { mCompletedLoadingThreadTasks += theCount; }

private:
    void ApplyCursorImages();

    // The list indexes of the four cursor pictures; -1 none.
    std::array<int32_t, 4> mCursorImageIds = {-1, -1, -1, -1};
};
