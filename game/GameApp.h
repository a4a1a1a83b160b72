// The game's application: screens, the model's long-lived objects, resource tables, dialogs,
// pause and music, temple unlocking and the operations screens share. Its operations are grouped
// by topic, each group in a source file of its own (GameApp*.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/PuzzleHost.h"
#include "studio/ZoApp.h"

namespace Quib {
class ButtonListener;
class DialogButton;
class Graphics;
class Image;
class MemoryImage;
class Rect;
class Widget;
} // namespace Quib

class CompletionScreen;
class GameAnimations;
class GameButton;
class GameParticles;
class GameScreen;
class HelpScreen;
class IslandMapScreen;
class LevelData;
class MainMenu;
class MoreGamesScreen;
class ResultsScreen;
class SolutionScreen;
class StoryScreen;
class TempleScreen;
class TitleScreen;
class UserManager;
class Uuid;

// The game's dialog ids (the studio layer's are in ZoDialogId).
enum GameDialogId : int32_t {
    DIALOG_USER_SELECT = 18,
    DIALOG_NEW_USER = 19,
    DIALOG_DELETE_USER = 20,
    DIALOG_RENAME_USER = 21,
    DIALOG_NEW_USER_MESSAGE = 22,
    DIALOG_RENAME_MESSAGE = 23,
    DIALOG_RESET_PUZZLE = 24,
    DIALOG_TEMPLE_MESSAGE = 25,
    DIALOG_SKIP_TUTORIAL = 27,
    DIALOG_EXPERT_NOTE = 30,
    DIALOG_MESSAGE = 31,
    DIALOG_PUZZLE_IN_PROGRESS = 32,
    DIALOG_LOCKED_TEMPLE = 455,
};

class GameApp : public ZoApp {
public:
    static constexpr int kComposedImageCount = 44;
    // What the loading bar counts without the music cache: 4 + 28 + 16 + 236 + 44.
    static constexpr int kLoadingTasks = 328;

    // ---- Fields ---------------------------------------------------------------------------------
    GameScreen* mGameScreen = nullptr; // the screens are owned
    HelpScreen* mHelpScreen = nullptr;
    TempleScreen* mTempleScreen = nullptr;
    TitleScreen* mTitleScreen = nullptr;
    MainMenu* mMainMenu = nullptr;
    IslandMapScreen* mIslandMapScreen = nullptr;
    CompletionScreen* mCompletionScreen = nullptr;
    MoreGamesScreen* mMoreGamesScreen = nullptr;
    ResultsScreen* mResultsScreen = nullptr;
    SolutionScreen* mSolutionScreen = nullptr;
    StoryScreen* mStoryScreen = nullptr;
    GameAnimations* mAnimations = nullptr; // owned; made when the title screen is left
    bool mInputBlocked = false;
    bool mMusicKeptForOptions = false;
    Quib::Color* mThemeColors[3] = {};                            // owned; theme colours 0, 1 and 3
    Quib::MemoryImage* mComposedImages[kComposedImageCount] = {}; // owned; head 4h + expression e
    LevelData* mLevelData = nullptr;                              // the model's objects are owned
    UserManager* mUserManager = nullptr;
    Mozar::MaxedScores* mMaxedScores = nullptr;
    GameParticles* mParticles = nullptr; // owned; made when the title screen is left
    int32_t mLastPlayedPuzzle = -1;
    int32_t mCurrentTemple = -1;
    int32_t mMusicPauseState = 0; // 0 normal, 1 faded out, 2 faded out and paused
    std::vector<int32_t> mFadedSongs;
    // The loading thread asks for the main-menu song; the main thread starts it (the music
    // interface is the main thread's).
    std::atomic<bool> mMenuMusicRequested{false};
    // The loading thread builds the in-game music's cache (the first start takes longer).
    std::atomic<bool> mBuildingMusicCache{false};
    Mozar::PuzzleHost* mPuzzleHost = nullptr; // owned
    // Set by the launcher: keep the working folder; end after that many updates once loaded.
    bool mStayHere = false;
    int32_t mStopAfter = 0;
    int32_t mLoadedAtUpdate = -1;

    GameApp();
    ~GameApp() override;

    // ---- Start-up, fields, ownership ----------------------------------------------------------------
    void SetProductNames();
    Quib::AppStatus Init() override;
    Quib::Color* GetThemeColor(int theIndex) override;
    void UpdateFrames() override;
    void ShowFatalError(const std::string& theErrorText) override;
    // Removes every screen and deletes it at once (at exit nothing runs the deferred deletions).
    void DeleteScreens();

    // ---- The run: data folder, launcher settings (GameAppRun.cpp) -----------------------------------
    // Changes into the game's data folder (FindDataFolder) unless told to stay. What the game
    // writes goes to the player's folders (UseUserFolder), never into an install's or a build's
    // data folder; only a folder named by TESSELON_DATA_DIR is written into, when it can be.
    // Saves a player left in a build's data folder are copied over once, and settings and the
    // music cache kept with the saves before are moved once to their own folders.
    bool ChangeDirHook(const char* theExeFolder) override;
    // TESSELON_DATA_DIR when set; else the install's data folder (InstalledDataFolder), else
    // "gamedata" beside the program, else the folder the build made; empty when none has the
    // game's data.
    static std::string FindDataFolder(const std::string& theExeFolder);
    // Where an installed program's data lies: the way from the program's folder to it follows
    // the install folders the build was configured with ("../share/tesselon" by default).
    static std::string InstalledDataFolder(const std::string& theExeFolder);
    // False, and *theError naming it, when TESSELON_DATA_DIR is set to something not a folder,
    // or, when it is not set, there is no folder for the player's saves (UserDataFolder) or that
    // folder is the data folder or inside it (both named).
    static bool CheckDataFolderSetting(std::string* theError);
    // Whether every folder of the data folder that the game writes into takes a new file (a file
    // of the probe's own, made exclusively, never through a link; removed again).
    static bool DataFolderIsWritable();
    // Lays theFolder over the data folder for everything the game writes (Platform::RouteSaves:
    // only what the game writes is read from there), the settings (registry.txt) in theSettings
    // and the music cache in theCache when given. The shipped best solutions are not copied: they
    // are read beside the player's own (MaxedScores).
    static void UseUserFolder(const std::string& theFolder, const std::string& theSettings = "",
                              const std::string& theCache = "");
    // The entry point's box for a failure that ends the game: FailureText, captioned "Tesselon"
    // (the box's text goes to the error output too, once), then SayDataFolder.
    static void ShowStartFailure(const std::string& theText);
    // A failure's text as the player is shown it: paths written with '/' (the resource tables
    // name files with '\\').
    static std::string FailureText(const std::string& theText);
    // Says on the error output, after a failure, the folder the game reads its files from (and the
    // player's folder laid over it). Not in the box: a recorded demo's boxes are the same on every
    // machine.
    static void SayDataFolder();
    // Draws the whole screen once more and presents it (the launcher's --frame).
    void DrawFinalFrame();

    // ---- Resource tables and the loading thread ----------------------------------------------------
    void LoadingThreadProc() override;
    // Composes the 44 head and expression images; false when a source image is missing.
    bool ComposeImages();
    Quib::MemoryImage* GetComposedImage(int theHead, int theExpression) const;

    // ---- Screen switching ------------------------------------------------------------------------------
    void ShowTempleScreen(bool theVisitedBefore);
    void ShowGameScreen();
    void ShowIslandMap();
    void ShowCompletionScreen(int theA, int theB, int theC);
    void ShowMoreGamesScreen();
    void ShowSolutionScreen();
    void ShowHelpScreen();
    void ShowStoryScreen(bool theAfterCompletion, int theKind);
    void ShowResultsScreen(Quib::MemoryImage* theBoardPicture, int theX, int theY, const PuzzleResult& theResult,
                           const Uuid* theUuid, const char* theTitle);
    void TitleScreenDone() override;
    void NewGameMode(int theMode) override;
    void ContinueGameMode(int theMode) override;
    void StartGameMode(int theMode, bool theFlag) override;
    void OpenMoreGamesLink() override;
    void LeaveMoreGamesToMainMenu();
    void LeaveIslandMap();
    void EnterTemple(bool theVisitedBefore);
    void LeaveTempleToIslandMap();
    void PlayPuzzle(bool theContinue);
    // The puzzle's file could not be read: back to the temple, which leaves it out and says so.
    void LeaveDamagedPuzzle();
    void LeaveGame() override;
    void LeaveGameToMainMenu();
    void OnPuzzleFinished(Quib::MemoryImage* theBoardPicture, int theX, int theY, const PuzzleResult& theResult,
                          const Uuid* theUuid, const char* theTitle);
    void LeaveResultsToCompletion(int theA, int theB, int theC);
    void LeaveResultsToStory(int theKind);
    void LeaveResultsToTemple();
    void LeaveCompletionToIslandMap();
    void LeaveCompletionToStory(int theKind);
    void LeaveStoryToIslandMap();
    void LeaveStoryToTemple();
    void LeaveStoryToMainMenu();
    void LeaveTempleToStory();
    void OpenSolutionScreen();
    void CloseSolutionScreen();
    void CloseHelpScreen();
    void BackToMainMenu();
    bool KillDialog(int theId) override;
    // Sizes a screen to the window, adds it and gives it the focus.
    void AddScreen(Quib::Widget* theScreen);
    // Off the manager, deleted after this update, field cleared.
    template <typename T>
    void RemoveScreen(T*& theScreen)
    {
        DropScreen(theScreen);
        theScreen = nullptr;
    }

    // ---- Dialog ids and button handling -----------------------------------------------------------------
    Quib::Dialog* NewDialog(int theId, bool theIsModal, const std::string& theHeader, const std::string& theLines,
                            const std::string& theFooter, int theButtonMode) override;
    void OnButtonRelease(int theId) override;
    void CenterInPlayArea(Quib::Widget* theWidget);
    void ShowUserSelectDialog();
    void ShowNewUserDialog();
    void ShowRenameUserDialog(const std::string& theName);
    void ShowDeleteUserDialog(const std::string& theName);
    void ShowResetPuzzleDialog();
    void ShowPuzzleInProgressDialog();
    void AnswerResetPuzzle(bool theYes);
    void AnswerPuzzleInProgress(bool theYes);
    void AnswerUserSelect(bool theOk);
    void AnswerNewUser(bool theOk);
    void AnswerDeleteUser(bool theYes);
    void AnswerRenameUser(bool theOk);

    // ---- Pause, focus and music -------------------------------------------------------------------------
    void AppLostFocus() override;
    void AppGotFocus() override;
    void HandlePaused(bool theWasPaused, bool theIsPaused, int theCount) override;
    void ResetHints() override;
    void SetHintsDisabled(bool theDisabled) override;

    // ---- Temple unlocking -----------------------------------------------------------------------------------
    int GetTempleThreshold(int theTemple);
    int GetSolvedCount(int theCompleted);
    bool IsTempleOpen(int theTemple);
    bool IsTempleLocked(int theCompleted, int theTemple);
    bool IsTempleJustOpened(int theCompleted, int theTemple);
    int GetTotalPuzzleCount();

    // ---- Title screen, options, credits, update dialogs -------------------------------------------------
    void ShowCredits() override;
    void ShowOptions() override;
    void ShowUpdateCheckWaitDialog() override;

    // ---- Shared game operations ------------------------------------------------------------------------------
    void TakeQueueTile();
    void PushQueueTile();
    void SetInputBlocked(bool theBlocked) { mInputBlocked = theBlocked; }
    bool IsInputBlocked() const { return mInputBlocked; }
    GameAnimations* GetAnimations() const { return mAnimations; }
    GameScreen* GetGameScreen() const { return mGameScreen; }

    // What boards ask of the game (images, sounds, the tile supply, music, solutions, focus).
    Mozar::PuzzleHost* GetPuzzleHost() const { return mPuzzleHost; }

private:
    void DropScreen(Quib::Widget* theScreen);
    void InstallDataFileHooks();
};

// The one application object while it exists.
extern GameApp* gGameApp;

// ---- Music (main thread; see GameAppMusic.cpp) -----------------------------------------------------------
void PauseMusic(GameApp* theApp, bool thePause, bool theHasFocus);
void PlayMusic(GameApp* theApp, int theSong, bool theSlowFade);
void FadeOutSong(GameApp* theApp, int theSong);
void FadeOutAllMusic(GameApp* theApp);

// ---- Shared free functions (GameAppShared.cpp) ------------------------------------------------------------
Quib::Color LerpColor(const Quib::Color& theFrom, const Quib::Color& theTo, double theT);
GameButton* MakeButton(GameApp* theApp, int theId, Quib::ButtonListener* theListener, const std::string& theLabel,
                       int theFlags, Quib::Image* theImage, int theCells);
void SetButtonImageStrip(GameApp* theApp, Quib::DialogButton* theButton, int theCells);
void SetEditColors(Quib::Widget* theEdit);
int CountWrappedLines(Quib::Graphics* theGraphics, const Quib::Rect& theRect, const std::string& theText,
                      int theLineSpacing, int theJustification, bool theColorEscapes);

extern const int32_t gTempleUnlockThresholds[10];
