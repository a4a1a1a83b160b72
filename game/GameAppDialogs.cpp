// Dialog ids and button handling: the dialogs the framework makes by id, the game's dispatcher and
// the answers to the player questions.
#include "game/GameApp.h"

#include <cstdio>

#include "framework/widgets/WidgetManager.h"
#include "game/GameDialog.h"
#include "game/GameScreen.h"
#include "game/ResourceTables.h"
#include "game/TempleScreen.h"
#include "game/UserDialogs.h"
#include "puzzle/UserManager.h"

// Builds the game's dialogs, routes their buttons and carries out the answers. Each Show method
// first removes a dialog with the same id, then adds a new one, either of a class of its own or
// requested through DoDialog. A button comes back to OnButtonRelease as 2000 plus the dialog id
// for yes or OK, or 3000 plus the id for no or cancel, and the matching Answer method gets that as
// a bool. Renaming and deleting take the player from the selected line of the roster dialog, so
// that dialog must stay open while either question is asked.
Quib::Dialog* GameApp::NewDialog(int theId, bool theIsModal, const std::string& theHeader, const std::string& theLines,
                                 const std::string& theFooter, int theButtonMode)
{
    auto* aDialog = new GameDialog(this, ZoApp::GetImage(IMAGE_DIALOG), ZoApp::GetImage(IMAGE_DIALOG_BUTTON_COMPONENTS),
                                   theId, theIsModal, theHeader, theLines, theFooter, theButtonMode, nullptr);
    aDialog->SetHeaderFont(GetFont(FONT_GARAMOND20));
    aDialog->SetLinesFont(GetFont(FONT_GARAMOND14));
    const Quib::Color kWhite(255, 255, 255, 255);
    aDialog->SetColor(0, kWhite);
    aDialog->SetColor(1, kWhite);
    aDialog->SetColor(3, kWhite);
    aDialog->mContentInsets[0] = 48;
    aDialog->mContentInsets[1] = 60;
    aDialog->mContentInsets[2] = 48;
    aDialog->mContentInsets[3] = 32;
    // The height is asked for after the fonts and insets are set, and for the same width of 336
    // that Resize applies, so the box fits the text as it will be laid out.
    aDialog->Resize(206, 42, 336, aDialog->GetPreferredHeight(336));
    return aDialog;
}

// An id that no case takes ends with aHandled false and goes to the framework's handler. That
// includes the buttons of the two name message boxes, which have no case here.
void GameApp::OnButtonRelease(int theId)
{
    int aRest = theId % 10000;
    bool aHandled = false;
    // The test on theId itself keeps out larger ids whose remainder would fit: 12005 leaves 2005,
    // yet it is not an answer to dialog 5.
    if (theId < 10000 && aRest >= 2000 && aRest < 3000) {
        aHandled = true;
        switch (theId - 2000) {
        case DIALOG_OPTIONS:
            // The framework's handler runs while the options dialog still exists, and aHandled
            // stays true so that it does not run a second time below. The game screen is told only
            // once the dialog has been killed.
            ZoApp::OnButtonRelease(theId);
            KillDialog(DIALOG_OPTIONS);
            if (mGameScreen != nullptr)
                mGameScreen->OnOptionsClosed();
            break;
        case DIALOG_USER_SELECT:
            AnswerUserSelect(true);
            break;
        case DIALOG_NEW_USER:
            AnswerNewUser(true);
            break;
        case DIALOG_DELETE_USER:
            AnswerDeleteUser(true);
            break;
        case DIALOG_RENAME_USER:
            AnswerRenameUser(true);
            break;
        case DIALOG_RESET_PUZZLE:
            AnswerResetPuzzle(true);
            break;
        case DIALOG_TEMPLE_MESSAGE:
            KillDialog(DIALOG_TEMPLE_MESSAGE);
            if (mTempleScreen != nullptr)
                mWidgetManager->SetFocus(mTempleScreen);
            break;
        case DIALOG_SKIP_TUTORIAL:
            KillDialog(DIALOG_SKIP_TUTORIAL);
            if (mTempleScreen != nullptr)
                mTempleScreen->SkipTutorial();
            break;
        case DIALOG_MESSAGE:
            if (mGameScreen != nullptr)
                mGameScreen->StopBlinking();
            KillDialog(DIALOG_MESSAGE);
            break;
        case DIALOG_PUZZLE_IN_PROGRESS:
            AnswerPuzzleInProgress(true);
            break;
        default:
            aHandled = false;
            break;
        }
    } else if (theId < 10000 && aRest >= 3000 && aRest < 4000) {
        aHandled = true;
        switch (theId - 3000) {
        case DIALOG_USER_SELECT:
            AnswerUserSelect(false);
            break;
        case DIALOG_NEW_USER:
            AnswerNewUser(false);
            break;
        case DIALOG_DELETE_USER:
            AnswerDeleteUser(false);
            break;
        case DIALOG_RENAME_USER:
            AnswerRenameUser(false);
            break;
        case DIALOG_RESET_PUZZLE:
            AnswerResetPuzzle(false);
            break;
        case DIALOG_PUZZLE_IN_PROGRESS:
            AnswerPuzzleInProgress(false);
            break;
        default:
            aHandled = false;
            break;
        }
    }
    if (!aHandled)
        ZoApp::OnButtonRelease(theId);
    // This follows every button, including those the framework handled. The pointer is tested
    // here, after the answer has run, because an answer may have changed the screen.
    if (mGameScreen != nullptr)
        mGameScreen->MarkDirty();
}

// Centres a widget in the area right of a strip 173 wide, keeping its size. With mWidth 640 and a
// widget 336 wide, x is 467 / 2 - 168 + 173 = 238, the halves being whole numbers. Null is
// accepted and does nothing.
void GameApp::CenterInPlayArea(Quib::Widget* theWidget)
{
    if (theWidget == nullptr)
        return;
    int aWidth = theWidget->mWidth;
    int aHeight = theWidget->mHeight;
    theWidget->Resize((mWidth - 173) / 2 - aWidth / 2 + 173, mHeight / 2 - aHeight / 2, aWidth, aHeight);
}

// ---- Showing ----------------------------------------------------------------------------------------------------

void GameApp::ShowUserSelectDialog()
{
    KillDialog(DIALOG_USER_SELECT);
    auto* aDialog = new UserSelectDialog(this);
    SetupCentredDialog(this, aDialog, 400);
    AddDialog(DIALOG_USER_SELECT, aDialog);
}

void GameApp::ShowNewUserDialog()
{
    KillDialog(DIALOG_NEW_USER);
    auto* aDialog = new UserNameDialog(this, false);
    SetupCentredDialog(this, aDialog, 400);
    AddDialog(DIALOG_NEW_USER, aDialog);
}

void GameApp::ShowRenameUserDialog(const std::string& theName)
{
    KillDialog(DIALOG_RENAME_USER);
    auto* aDialog = new UserNameDialog(this, true);
    aDialog->SetName(theName);
    SetupCentredDialog(this, aDialog, 400);
    AddDialog(DIALOG_RENAME_USER, aDialog);
}

void GameApp::ShowDeleteUserDialog(const std::string& theName)
{
    // theName serves only the wording of the question. AnswerDeleteUser looks up the roster's
    // selected line again, so the selection must not change in between.
    KillDialog(DIALOG_DELETE_USER);
    DoDialog(DIALOG_DELETE_USER, true, "Are you sure?",
             "This will permanently remove <" + theName + "> from the player roster!", "", Quib::BUTTONS_YES_NO);
}

void GameApp::ShowResetPuzzleDialog()
{
    KillDialog(DIALOG_RESET_PUZZLE);
    CenterInPlayArea(DoDialog(DIALOG_RESET_PUZZLE, true, "Reset puzzle?",
                              "This will reset the puzzle to the beginning.", "", Quib::BUTTONS_YES_NO));
}

void GameApp::ShowPuzzleInProgressDialog()
{
    KillDialog(DIALOG_PUZZLE_IN_PROGRESS);
    CenterInPlayArea(DoDialog(DIALOG_PUZZLE_IN_PROGRESS, true, "Puzzle in Progress",
                              "Would you like to carry on with the puzzle that has been saved?", "",
                              Quib::BUTTONS_YES_NO));
}

// ---- Answers ------------------------------------------------------------------------------------------------------

void GameApp::AnswerResetPuzzle(bool theYes)
{
    KillDialog(DIALOG_RESET_PUZZLE);
    // A no is passed on as well: the screen gets Restart(false) rather than no call at all.
    if (mGameScreen != nullptr)
        mGameScreen->Restart(theYes);
}

void GameApp::AnswerPuzzleInProgress(bool theYes)
{
    KillDialog(DIALOG_PUZZLE_IN_PROGRESS);
    PlayPuzzle(theYes);
}

void GameApp::AnswerUserSelect(bool theOk)
{
    // The cast gives null both when no such dialog is open and when the one found is of another
    // class; either way there is nothing to answer.
    auto* aDialog = dynamic_cast<UserSelectDialog*>(GetDialog(DIALOG_USER_SELECT));
    if (aDialog == nullptr)
        return;
    if (theOk) {
        User* aUser = mUserManager->FindUser(aDialog->GetSelectedName());
        // A name that matches no player leaves the current one in place, but the dialog still
        // closes.
        if (aUser != nullptr) {
            mUserManager->SetCurrentUser(aUser->mId);
            mWidgetManager->MarkAllDirty();
        }
    }
    KillDialog(DIALOG_USER_SELECT);
}

void GameApp::AnswerNewUser(bool theOk)
{
    auto* aDialog = dynamic_cast<UserNameDialog*>(GetDialog(DIALOG_NEW_USER));
    if (aDialog == nullptr)
        return;
    // Name and expert choice are copied out now, since the dialog they come from is killed further
    // down.
    std::string aName = aDialog->GetName();
    bool anExpert = aDialog->IsExpert();
    bool aNoPlayer = mUserManager->GetCurrentUser() == nullptr;
    // Two cases are refused with the dialog left open: OK with an empty name, and cancel while
    // there is no current player. Cancel with a current player simply closes the dialog, whatever
    // was typed.
    if ((theOk && aName.empty()) || (!theOk && aNoPlayer)) {
        // A first player cannot cancel: the game needs someone to keep the records of.
        DoDialog(DIALOG_NEW_USER_MESSAGE, true, "Enter your name",
                 "Enter your name to create a new user profile for storing high score data and games in progress.",
                 "OK", Quib::BUTTONS_FOOTER);
        return;
    }
    if (!theOk) {
        KillDialog(DIALOG_NEW_USER);
        return;
    }
    User* aUser = mUserManager->AddUser(aName);
    // Null means the name was not accepted. Nothing has been changed or saved yet, and the name
    // dialog stays open for another try.
    if (aUser == nullptr) {
        DoDialog(DIALOG_NEW_USER_MESSAGE, true, "Name conflict",
                 "The name you entered is already being used. Please enter a unique player name.", "OK",
                 Quib::BUTTONS_FOOTER);
        return;
    }
    if (anExpert)
        aUser->mExpertMode = true;
    // The new player becomes current, with the expert flag already set, before Save, so that the
    // saved state includes both. The roster is closed too, as the choice of player is now made.
    mUserManager->SetCurrentUser(aUser->mId);
    mUserManager->Save();
    KillDialog(DIALOG_USER_SELECT);
    KillDialog(DIALOG_NEW_USER);
    mWidgetManager->MarkAllDirty();
}

void GameApp::AnswerDeleteUser(bool theYes)
{
    KillDialog(DIALOG_DELETE_USER);
    auto* aDialog = dynamic_cast<UserSelectDialog*>(GetDialog(DIALOG_USER_SELECT));
    if (!theYes || aDialog == nullptr)
        return;
    User* aUser = mUserManager->FindUser(aDialog->GetSelectedName());
    if (aUser != nullptr)
        mUserManager->DeleteUser(aUser->mId);
    // Asked only after the deletion, which may have removed the current player. The roster then
    // gets the name of whoever is current now, or an empty string when nobody is.
    User* aCurrent = mUserManager->GetCurrentUser();
    aDialog->RemoveSelectedLine(aCurrent != nullptr ? aCurrent->mName : std::string());
    mUserManager->Save();
    // With nobody left a new player must be entered, and AnswerNewUser refuses a cancel until
    // there is one.
    if (aCurrent == nullptr)
        ShowNewUserDialog();
    mWidgetManager->MarkAllDirty();
}

// Needs both dialogs: the roster's selected line gives the old name and the rename dialog the new
// one. Only cancel or a successful rename closes the rename dialog; an empty name leaves it open
// without a message, and a refused one leaves it open behind a message.
void GameApp::AnswerRenameUser(bool theOk)
{
    if (!theOk) {
        KillDialog(DIALOG_RENAME_USER);
        return;
    }
    auto* aSelect = dynamic_cast<UserSelectDialog*>(GetDialog(DIALOG_USER_SELECT));
    auto* aRename = dynamic_cast<UserNameDialog*>(GetDialog(DIALOG_RENAME_USER));
    if (aSelect == nullptr || aRename == nullptr)
        return;
    std::string anOldName = aSelect->GetSelectedName();
    std::string aNewName = aRename->GetName();
    if (aNewName.empty())
        return;
    if (!mUserManager->RenameUser(anOldName, aNewName)) {
        DoDialog(DIALOG_RENAME_MESSAGE, true, "Name conflict",
                 "The name you entered is already being used.  Please enter a unique player name.", "OK",
                 Quib::BUTTONS_FOOTER);
        return;
    }
    mUserManager->Save();
    // The roster line is rewritten by hand because the roster stays open and would go on showing
    // the old name, which later lookups by selected name would not find.
    aSelect->SetSelectedLine(aNewName);
    mWidgetManager->MarkAllDirty();
    KillDialog(DIALOG_RENAME_USER);
}
