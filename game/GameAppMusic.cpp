// Pause, focus and music: the game's reaction to every change of the pause count, and the small
// song operations every screen uses.
#include "game/GameApp.h"

#include "framework/sound/MusicInterface.h"
#include "game/GameScreen.h"
#include "game/ResourceTables.h"
#include "platform/DebugOutput.h"
#include "puzzle/UserManager.h"

namespace {

// Volume steps per update of the music interface.
constexpr double kScreenFadeOut = 0.008;
// Twice the step of a screen change, so a pause silences the music in half the time.
constexpr double kPauseFadeOut = 0.016;
// On a volume scale of 0 to 1 this takes 500 updates, against a single one for kAtOnce.
constexpr double kSlowFadeIn = 0.002;
constexpr double kAtOnce = 1.0;

} // namespace

void GameApp::AppLostFocus()
{
    // Losing focus counts as one pause and AppGotFocus takes it back, so the two must stay paired.
    Pause(true);
}

void GameApp::AppGotFocus()
{
    Pause(false);
}

void GameApp::HandlePaused(bool theWasPaused, bool theIsPaused, int theCount)
{
    Platform::DebugOutput("HandlePaused: ");
    Platform::DebugOutput(mHasFocus ? "mHasFocus == true, " : "mHasFocus == false, ");
    Platform::DebugOutput(mGameScreen != nullptr ? "mGameScreen != NULL, " : "mGameScreen == NULL, ");
    Platform::DebugOutput(theWasPaused ? "theWasPaused == true, " : "theWasPaused == false, ");
    Platform::DebugOutput(theIsPaused ? "theIsPaused == true, " : "theIsPaused == false, ");
    Platform::DebugOutput("\n");

    // Three outcomes: with a puzzle's options open and the focus here, music is left playing; when
    // those options have gone but another pause remains, it is resumed; otherwise it follows the
    // pause state. Without focus the last applies even while the options are open.
    if (GetDialog(DIALOG_OPTIONS) != nullptr && mHasFocus && mGameScreen != nullptr) {
        // The options of a puzzle keep its music playing.
        if (theIsPaused) {
            mMusicKeptForOptions = true;
            // If neither song is playing, the in-game one is started, at full volume rather than
            // with the slow fade.
            if (mMusicInterface != nullptr && !mMusicInterface->IsPlaying(MUSIC_MAIN_MENU) &&
                !mMusicInterface->IsPlaying(MUSIC_IN_GAME))
                PlayMusic(this, MUSIC_IN_GAME, false);
        }
    } else if (mMusicKeptForOptions && theWasPaused && theIsPaused && mHasFocus) {
        mMusicKeptForOptions = false;
        PauseMusic(this, false, false);
        Platform::DebugOutput("PauseMusic_1(this, false, false)\n");
    } else {
        PauseMusic(this, theIsPaused, mHasFocus);
        Platform::DebugOutput(std::string("PauseMusic_2(this, ") + (theIsPaused ? "true," : "false,") +
                              (mHasFocus ? "true" : "false") + ")\n");
    }
    if (mGameScreen != nullptr)
        mGameScreen->HandlePaused(theWasPaused, theIsPaused, theCount);
}

// mMusicPauseState is 0 when no fade is pending, 1 after a pause faded the playing songs out, and
// 2 when a further pause then halted all songs outright. Pausing with focus and again without it
// goes 0, 1, 2; one resume then goes 2, 1, 0. A first pause without focus halts the songs at once
// and leaves the state at 0.
void PauseMusic(GameApp* theApp, bool thePause, bool theHasFocus)
{
    Quib::MusicInterface* aMusic = theApp->mMusicInterface;
    if (aMusic == nullptr)
        return;
    if (thePause) {
        if (theHasFocus && theApp->mMusicPauseState == 0) {
            // Only songs playing now are noted, so resuming neither starts a silent song nor
            // brings back one from an earlier pause.
            theApp->mFadedSongs.clear();
            for (int aSong = 0; aSong < MUSIC_COUNT; ++aSong) {
                if (aMusic->IsPlaying(aSong)) {
                    aMusic->FadeOut(aSong, true, kPauseFadeOut);
                    theApp->mFadedSongs.push_back(aSong);
                }
            }
            theApp->mMusicPauseState = 1;
            return;
        }
        if (theApp->mMusicPauseState == 1)
            theApp->mMusicPauseState = 2;
        for (int aSong = 0; aSong < MUSIC_COUNT; ++aSong)
            aMusic->PauseMusic(aSong);
        return;
    }
    if (theApp->mMusicPauseState == 1) {
        for (int aSong : theApp->mFadedSongs)
            aMusic->FadeIn(aSong, -1, kSlowFadeIn, false);
        theApp->mMusicPauseState = 0;
        return;
    }
    for (int aSong = 0; aSong < MUSIC_COUNT; ++aSong)
        aMusic->ResumeMusic(aSong);
    if (theApp->mMusicPauseState == 2) {
        // The songs are running again but still faded out, so the call repeats as if from state 1,
        // which fades the noted songs in and ends at 0. theHasFocus is not read when resuming.
        theApp->mMusicPauseState = 1;
        PauseMusic(theApp, false, false);
    }
}

void PlayMusic(GameApp* theApp, int theSong, bool theSlowFade)
{
    Quib::MusicInterface* aMusic = theApp->mMusicInterface;
    if (aMusic == nullptr)
        return;
    bool aPlaying = aMusic->IsPlaying(theSong);
    for (int aSong = 0; aSong < MUSIC_COUNT; ++aSong) {
        if (aSong != theSong)
            aMusic->FadeOut(aSong, true, kScreenFadeOut);
    }
    // A song already playing gets -1, as songs do when a pause ends; one that is not playing gets
    // 0. The others fade out meanwhile, so the two can overlap.
    aMusic->FadeIn(theSong, aPlaying ? -1 : 0, theSlowFade ? kSlowFadeIn : kAtOnce, false);
}

void FadeOutSong(GameApp* theApp, int theSong)
{
    Quib::MusicInterface* aMusic = theApp->mMusicInterface;
    if (aMusic != nullptr && aMusic->IsPlaying(theSong))
        aMusic->FadeOut(theSong, true, kScreenFadeOut);
}

void FadeOutAllMusic(GameApp* theApp)
{
    if (theApp->mMusicInterface != nullptr)
        theApp->mMusicInterface->FadeOutAll(true, kScreenFadeOut);
}

void GameApp::ResetHints()
{
    User* aUser = mUserManager != nullptr ? mUserManager->GetCurrentUser() : nullptr;
    if (aUser == nullptr)
        return;
    aUser->SetShowHelp(true);
    // The loop variable is a reference so that the user's own flags are cleared, not copies.
    for (bool& aSeen : aUser->mHintsSeen)
        aSeen = false;
}

void GameApp::SetHintsDisabled(bool theDisabled)
{
    ZoApp::SetHintsDisabled(theDisabled);
    User* aUser = mUserManager != nullptr ? mUserManager->GetCurrentUser() : nullptr;
    // Only enabling hints touches the player's help setting; disabling them leaves it as it was.
    if (!theDisabled && aUser != nullptr)
        aUser->SetShowHelp(true);
}
