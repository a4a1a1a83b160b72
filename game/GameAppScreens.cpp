// Screen switching: how each screen is shown and left, and the transitions screens ask for.
#include "game/GameApp.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Animation.h"
#include "game/CompletionScreen.h"
#include "game/GameScreen.h"
#include "game/HelpScreen.h"
#include "game/IslandMap.h"
#include "game/MainMenu.h"
#include "game/MoreGamesScreen.h"
#include "game/Particles.h"
#include "game/ResourceTables.h"
#include "game/ResultsScreen.h"
#include "game/SolutionScreen.h"
#include "game/StoryScreen.h"
#include "game/TempleScreen.h"
#include "game/TitleScreen.h"
#include "puzzle/UserManager.h"

// Moves the game from one screen to the next by creating and removing full-window widgets. Each
// Show method builds a screen, keeps it in its own member, adds it through AddScreen and gives it
// the focus. A Leave method usually takes the current screen away with RemoveScreen, then shows
// what follows. The puzzle screen can stay alive beneath help, solution and results, so several
// methods test mGameScreen to decide whether to hide, draw or restore it.
void GameApp::AddScreen(Quib::Widget* theScreen)
{
    theScreen->Resize(0, 0, mWidth, mHeight);
    mWidgetManager->AddWidget(theScreen);
}

// Null is accepted, so a screen that was not shown can be dropped. The widget leaves the manager
// before it is deleted, so the manager is not left holding it.
void GameApp::DropScreen(Quib::Widget* theScreen)
{
    if (theScreen == nullptr)
        return;
    mWidgetManager->RemoveWidget(theScreen);
    SafeDeleteWidget(theScreen);
}

// ---- Showing -----------------------------------------------------------------------------------------------

void GameApp::ShowTempleScreen(bool theVisitedBefore)
{
    // The temple screen opens over a picture of the island map it came from.
    Quib::MemoryImage* aSnapshot = nullptr;
    // A caller coming from the island map must still have it alive here. Without a map the picture
    // stays null and the temple screen is built without one.
    if (mIslandMapScreen != nullptr) {
        aSnapshot = new Quib::MemoryImage(this);
        aSnapshot->Create(mWidth, mHeight);
        Quib::Graphics g(aSnapshot);
        mIslandMapScreen->Draw(&g);
    }
    mTempleScreen = new TempleScreen(this, aSnapshot, theVisitedBefore);
    AddScreen(mTempleScreen);
    mTempleScreen->SetDisabled(false);
    mWidgetManager->SetFocus(mTempleScreen);
}

void GameApp::ShowGameScreen()
{
    FadeOutAllMusic(this);
    mGameScreen = new GameScreen(this);
    AddScreen(mGameScreen);
    mGameScreen->SetDisabled(false);
    mWidgetManager->SetFocus(mGameScreen);
}

void GameApp::ShowIslandMap()
{
    mIslandMapScreen = new IslandMapScreen(this);
    AddScreen(mIslandMapScreen);
    mIslandMapScreen->SetDisabled(false);
    mWidgetManager->SetFocus(mIslandMapScreen);
    FadeOutAllMusic(this);
}

void GameApp::ShowCompletionScreen(int theA, int theB, int theC)
{
    mCompletionScreen = new CompletionScreen(this, theA, theB, theC);
    AddScreen(mCompletionScreen);
    mCompletionScreen->SetDisabled(false);
    mWidgetManager->SetFocus(mCompletionScreen);
}

void GameApp::ShowMoreGamesScreen()
{
    mMoreGamesScreen = new MoreGamesScreen(this);
    AddScreen(mMoreGamesScreen);
    mWidgetManager->SetFocus(mMoreGamesScreen);
}

void GameApp::ShowSolutionScreen()
{
    mSolutionScreen = new SolutionScreen(this);
    AddScreen(mSolutionScreen);
    mWidgetManager->SetFocus(mSolutionScreen);
}

void GameApp::ShowHelpScreen()
{
    mHelpScreen = new HelpScreen(this);
    AddScreen(mHelpScreen);
    mWidgetManager->SetFocus(mHelpScreen);
    // Help holds one pause while it is up. CloseHelpScreen gives it back, so the two must stay
    // paired.
    Pause(true);
}

void GameApp::ShowStoryScreen(bool theAfterCompletion, int theKind)
{
    mStoryScreen = new StoryScreen(this, theAfterCompletion, theKind);
    AddScreen(mStoryScreen);
    mWidgetManager->SetFocus(mStoryScreen);
}

void GameApp::ShowResultsScreen(Quib::MemoryImage* theBoardPicture, int theX, int theY, const PuzzleResult& theResult,
                                const Uuid* theUuid, const char* theTitle)
{
    // The results screen starts from a picture of the puzzle screen it replaces.
    auto* aSnapshot = new Quib::MemoryImage(this);
    aSnapshot->Create(mWidth, mHeight);
    if (mGameScreen != nullptr) {
        Quib::Graphics g(aSnapshot);
        // The puzzle screen starts with its playfield over the whole screen. Where that is opaque,
        // the picture is drawn over opaque black, which the fill makes known: every blit then
        // takes its opaque-destination rows, as on the screen itself, and the picture has the
        // screen's pixels instead of those of the slower transparent-destination rows.
        Quib::MemoryImage* aPlayfield = GetImage(IMAGE_PLAYFIELD);
        // A playfield smaller than the window in either direction would leave parts uncovered, so
        // it gets no black fill.
        if (aPlayfield != nullptr && aPlayfield->mWidth >= mWidth && aPlayfield->mHeight >= mHeight) {
            aPlayfield->UpdateTransparencyFlags();
            if (!aPlayfield->mHasTranslucentPixels && !aPlayfield->mHasTransparentPixels) {
                g.SetColor(Quib::Color(0, 0, 0));
                g.FillRect(0, 0, mWidth, mHeight);
            }
        }
        // Draw is called directly, so the picture is made even though OnPuzzleFinished has already
        // hidden the screen.
        mGameScreen->Draw(&g);
    }
    mResultsScreen = new ResultsScreen(this, aSnapshot, theBoardPicture, theX, theY, theResult, theUuid, theTitle);
    AddScreen(mResultsScreen);
    mWidgetManager->SetFocus(mResultsScreen);
}

// ---- Transitions ---------------------------------------------------------------------------------------------

void GameApp::TitleScreenDone()
{
    RemoveScreen(mTitleScreen);
    // Animations and particles are created once, before the menu appears; a later call reuses
    // them.
    if (mAnimations == nullptr)
        mAnimations = new GameAnimations(this);
    if (mParticles == nullptr)
        mParticles = new GameParticles(this);
    BackToMainMenu();
}

void GameApp::BackToMainMenu()
{
    mMainMenu = ::ShowMainMenu(this);
    // The dialog is asked for after the menu has been created, and also when there is no user
    // manager at all.
    if (mUserManager == nullptr || mUserManager->GetCurrentUser() == nullptr)
        ShowNewUserDialog();
    PlayMusic(this, MUSIC_MAIN_MENU, true);
}

void GameApp::NewGameMode(int theMode)
{
    StartGameMode(theMode, false);
}

void GameApp::ContinueGameMode(int theMode)
{
    // The game keeps no saved game of a mode: a stray save file must not turn PLAY into nothing.
    NewGameMode(theMode);
}

// Both arguments are ignored, so every mode leads to the same place: the story for a player who
// has not seen the intro, otherwise the island map, also when there is no current player.
void GameApp::StartGameMode(int theMode, bool theFlag)
{
    (void)theMode, (void)theFlag;
    RemoveScreen(mMainMenu);
    User* aUser = mUserManager != nullptr ? mUserManager->GetCurrentUser() : nullptr;
    if (aUser != nullptr && !aUser->mIntroSeen) {
        // Set before the story opens, so this player's next start goes straight to the island map.
        aUser->mIntroSeen = true;
        ShowStoryScreen(false, 0);
    } else {
        ShowIslandMap();
    }
}

void GameApp::OpenMoreGamesLink()
{
    std::string anAddress = GetString("MoreGamesLink", "");
    // With a link set, the main menu stays where it is; only without one does the built-in screen
    // replace it.
    if (!anAddress.empty()) {
        OpenURL(anAddress, false);
        return;
    }
    RemoveScreen(mMainMenu);
    ShowMoreGamesScreen();
}

void GameApp::LeaveMoreGamesToMainMenu()
{
    RemoveScreen(mMoreGamesScreen);
    BackToMainMenu();
}

void GameApp::LeaveIslandMap()
{
    RemoveScreen(mIslandMapScreen);
    BackToMainMenu();
}

void GameApp::EnterTemple(bool theVisitedBefore)
{
    // The temple is shown before the map is removed, because ShowTempleScreen draws the map into
    // its opening picture. In the other order there would be no map left to draw.
    ShowTempleScreen(theVisitedBefore);
    RemoveScreen(mIslandMapScreen);
}

void GameApp::LeaveTempleToIslandMap()
{
    RemoveScreen(mTempleScreen);
    ShowIslandMap();
}

void GameApp::PlayPuzzle(bool theContinue)
{
    Pause(false);
    RemoveScreen(mTempleScreen);
    ShowGameScreen();
    mInputBlocked = false;
    // StartPuzzle belongs to the puzzle screen, so that screen must exist first. A false return
    // sends the player back to the temple with a note of the fault.
    if (!mGameScreen->StartPuzzle(theContinue)) {
        LeaveDamagedPuzzle();
        return;
    }
    User* aUser = mUserManager != nullptr ? mUserManager->GetCurrentUser() : nullptr;
    // Help is left out for the tutorial. It opens after StartPuzzle has succeeded, so no help
    // screen or pause is left over from a puzzle that failed to start.
    if (aUser != nullptr && aUser->GetShowHelp() && !mGameScreen->IsTutorial())
        ShowHelpScreen();
}

void GameApp::LeaveGame()
{
    RemoveScreen(mGameScreen);
    ShowTempleScreen(true);
}

void GameApp::LeaveDamagedPuzzle()
{
    // Both texts are copied before LeaveGame removes the puzzle screen that holds them. The note
    // then goes to the temple screen that LeaveGame has just created.
    const std::string aFile = mGameScreen->mPuzzleFaultFile;
    const std::string aFault = mGameScreen->mPuzzleFault;
    LeaveGame();
    mTempleScreen->NoteDamagedPuzzle(aFile, aFault);
}

void GameApp::LeaveGameToMainMenu()
{
    RemoveScreen(mGameScreen);
    BackToMainMenu();
}

void GameApp::OnPuzzleFinished(Quib::MemoryImage* theBoardPicture, int theX, int theY, const PuzzleResult& theResult,
                               const Uuid* theUuid, const char* theTitle)
{
    // Hidden but not removed: ShowResultsScreen still draws this screen, and the LeaveResults
    // methods remove it together with the results.
    if (mGameScreen != nullptr)
        mGameScreen->SetVisible(false);
    ShowResultsScreen(theBoardPicture, theX, theY, theResult, theUuid, theTitle);
}

void GameApp::LeaveResultsToCompletion(int theA, int theB, int theC)
{
    RemoveScreen(mResultsScreen);
    RemoveScreen(mGameScreen);
    ShowCompletionScreen(theA, theB, theC);
}

void GameApp::LeaveResultsToStory(int theKind)
{
    RemoveScreen(mResultsScreen);
    RemoveScreen(mGameScreen);
    ShowStoryScreen(false, theKind);
}

void GameApp::LeaveResultsToTemple()
{
    RemoveScreen(mResultsScreen);
    RemoveScreen(mGameScreen);
    ShowTempleScreen(true);
}

void GameApp::LeaveCompletionToIslandMap()
{
    RemoveScreen(mCompletionScreen);
    ShowIslandMap();
}

void GameApp::LeaveCompletionToStory(int theKind)
{
    RemoveScreen(mCompletionScreen);
    ShowStoryScreen(true, theKind);
}

void GameApp::LeaveStoryToIslandMap()
{
    RemoveScreen(mStoryScreen);
    ShowIslandMap();
}

void GameApp::LeaveStoryToTemple()
{
    RemoveScreen(mStoryScreen);
    ShowTempleScreen(true);
}

void GameApp::LeaveStoryToMainMenu()
{
    RemoveScreen(mStoryScreen);
    BackToMainMenu();
}

void GameApp::LeaveTempleToStory()
{
    RemoveScreen(mTempleScreen);
    ShowStoryScreen(false, 1);
}

void GameApp::OpenSolutionScreen()
{
    if (mGameScreen != nullptr)
        mGameScreen->SetVisible(false);
    ShowSolutionScreen();
}

void GameApp::CloseSolutionScreen()
{
    RemoveScreen(mSolutionScreen);
    if (mGameScreen != nullptr) {
        mGameScreen->SetVisible(true);
        // ShowSolutionScreen moved the focus to the screen that has just been removed, so it has
        // to be handed back here.
        mWidgetManager->SetFocus(mGameScreen);
        mGameScreen->ClearPause();
    }
}

void GameApp::CloseHelpScreen()
{
    RemoveScreen(mHelpScreen);
    // Each way gives back exactly the one pause ShowHelpScreen took.
    if (mGameScreen != nullptr) {
        mGameScreen->MarkDirty();
        if (GetDialog(DIALOG_OPTIONS) == nullptr)
            mGameScreen->ClearPause();
        else
            Pause(false);
    } else {
        Pause(false);
    }
}

bool GameApp::KillDialog(int theId)
{
    if (!QuibApp::KillDialog(theId))
        return false;
    // Only closing the last dialog returns the focus to the map. With two open, closing one leaves
    // a count of 1 and the focus is not touched.
    if (GetDialogCount() == 0 && mIslandMapScreen != nullptr)
        mWidgetManager->SetFocus(mIslandMapScreen);
    return true;
}
