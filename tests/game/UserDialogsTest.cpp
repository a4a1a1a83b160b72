// The player dialogs and the answers to them.
#include <gtest/gtest.h>

#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditWidget.h"
#include "game/GameWidgets.h"
#include "game/UserDialogs.h"
#include "tests/game/GameTestSupport.h"

using GameTest::GameBed;

namespace {

// Null means that no dialog has this id or that it is of another class, so the tests compare with
// null to see that a name dialog has closed. It serves both the new player and the rename dialog,
// which share a class.
UserNameDialog* NameDialog(GameApp& theApp, int theId)
{
    return dynamic_cast<UserNameDialog*>(theApp.GetDialog(theId));
}

// Null once the selection has closed; a pointer fetched earlier must not be used after that.
UserSelectDialog* SelectDialog(GameApp& theApp)
{
    return dynamic_cast<UserSelectDialog*>(theApp.GetDialog(DIALOG_USER_SELECT));
}

// Makes the players Anna and Bea, then opens the player selection.
UserSelectDialog* SelectAmongAnnaAndBea(GameApp& theApp)
{
    GameBed::AddPlayer(theApp, "Anna");
    GameBed::AddPlayer(theApp, "Bea");
    theApp.ShowUserSelectDialog();
    return SelectDialog(theApp);
}

// A closed dialog gives "(none)", so a missing message fails the comparison with a readable text
// instead of a null access.
std::string Header(GameApp& theApp, int theId)
{
    Quib::Dialog* aDialog = theApp.GetDialog(theId);
    return aDialog != nullptr ? aDialog->mDialogHeader : "(none)";
}

} // namespace

// Blanks at the ends go and a run of blanks inside becomes one. A text of blanks alone comes out
// empty, which is why OK treats it as no name at all.
TEST(UserDialogs, NamesAreTrimmedAndBlanksFolded)
{
    struct Case {
        const char* mText;
        const char* mName;
    };
    const Case kCases[] = {
        {"  Ann   Lee ", "Ann Lee"}, {" a", "a"}, {"a  ", "a"}, {"", ""}, {"   ", ""}, {"Bo", "Bo"},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(UserNameDialog::NormaliseName(aCase.mText), aCase.mName) << "'" << aCase.mText << "'";
}

TEST(UserDialogs, OnlyLettersDigitsAndBlanksEnterTheName)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    UserNameDialog aDialog(aGame.get(), false);
    for (char c : std::string("aZ09 "))
        EXPECT_TRUE(aDialog.AllowEditChar(0, c)) << c;
    // The last two characters lie outside ASCII and are negative where char is signed, so the
    // check must cope with values below zero. They are printed as numbers because they may not be
    // printable.
    for (char c : std::string("_-./\\\"'<>%\t\x80\xe9"))
        EXPECT_FALSE(aDialog.AllowEditChar(0, c)) << int(c);
    // Both limits hold at once: a name of wide letters can reach 150 pixels well before 28
    // characters.
    EXPECT_EQ(aDialog.mNameEdit->mMaxChars, 28);
    EXPECT_EQ(aDialog.mNameEdit->mMaxPixels, 150);
    // The rename form has no expert checkbox and is 40 pixels shorter for it, so code shared by
    // both forms must allow for a null mExpertCheckbox.
    UserNameDialog aRename(aGame.get(), true);
    EXPECT_EQ(aRename.mExpertCheckbox, nullptr);
    EXPECT_EQ(aRename.GetPreferredHeight(400), aDialog.GetPreferredHeight(400) - 40);
}

TEST(UserDialogs, AFirstPlayerCannotCancelOrBeNameless)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->ShowNewUserDialog();
    // A dialog's answers reach the game as its id plus 2000 for OK or yes, and plus 3000 for
    // cancel or no. With no player yet, cancel is met with the same message as an empty name.
    aGame->OnButtonRelease(3000 + DIALOG_NEW_USER);
    EXPECT_EQ(Header(*aGame, DIALOG_NEW_USER_MESSAGE), "Enter your name");
    ASSERT_NE(NameDialog(*aGame, DIALOG_NEW_USER), nullptr);
    // The first message is closed so that finding the header again below proves that a new one was
    // opened.
    aGame->KillDialog(DIALOG_NEW_USER_MESSAGE);
    // Blanks are allowed while typing, so this name is refused only when OK folds it to nothing.
    NameDialog(*aGame, DIALOG_NEW_USER)->SetName("   ");
    aGame->OnButtonRelease(2000 + DIALOG_NEW_USER);
    EXPECT_EQ(Header(*aGame, DIALOG_NEW_USER_MESSAGE), "Enter your name");
    ASSERT_NE(NameDialog(*aGame, DIALOG_NEW_USER), nullptr);
    NameDialog(*aGame, DIALOG_NEW_USER)->SetName("  Ann   Lee ");
    aGame->OnButtonRelease(2000 + DIALOG_NEW_USER);
    EXPECT_EQ(NameDialog(*aGame, DIALOG_NEW_USER), nullptr);
    ASSERT_NE(aGame->mUserManager->GetCurrentUser(), nullptr);
    EXPECT_EQ(aGame->mUserManager->GetCurrentUser()->mName, "Ann Lee");
    EXPECT_TRUE(Platform::FileExists("users/directory.txt")) << "saved at once";
}

TEST(UserDialogs, ATakenNameKeepsTheDialogOpenAndExpertModeSticks)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    GameBed::AddPlayer(*aGame, "Anna");
    aGame->ShowNewUserDialog();
    UserNameDialog* aDialog = NameDialog(*aGame, DIALOG_NEW_USER);
    aDialog->SetName("Anna");
    // Ticking the box opens the note at once, before the name is accepted.
    aDialog->mExpertCheckbox->SetChecked(true, true);
    EXPECT_EQ(Header(*aGame, DIALOG_EXPERT_NOTE), "Expert mode");
    aGame->OnButtonRelease(2000 + DIALOG_NEW_USER);
    EXPECT_EQ(Header(*aGame, DIALOG_NEW_USER_MESSAGE), "Name conflict");
    // The same object must still be open, not a new one in its place: the tick set before the
    // conflict has to carry over to the next try.
    ASSERT_EQ(NameDialog(*aGame, DIALOG_NEW_USER), aDialog);
    // The note and the message go first, as they cover the name.
    aGame->OnButtonRelease(2000 + DIALOG_NEW_USER_MESSAGE);
    aGame->OnButtonRelease(2000 + DIALOG_EXPERT_NOTE);
    aDialog->SetName("Bea");
    // Enter in the edit field goes through the dialog itself, not through the game's button
    // handler, and must end the same way.
    aDialog->OnEditEnter(0, "Bea"); // Enter is OK
    EXPECT_EQ(NameDialog(*aGame, DIALOG_NEW_USER), nullptr);
    User* aBea = aGame->mUserManager->FindUser("Bea");
    ASSERT_NE(aBea, nullptr);
    EXPECT_TRUE(aBea->mExpertMode);
    EXPECT_EQ(aGame->mUserManager->GetCurrentUser(), aBea);
    // With a player already there, cancel just closes.
    aGame->ShowNewUserDialog();
    // The opposite of the first-player case: Anna and Bea exist, so there is someone to play as
    // and no message is needed.
    aGame->OnButtonRelease(3000 + DIALOG_NEW_USER);
    EXPECT_EQ(NameDialog(*aGame, DIALOG_NEW_USER), nullptr);
}

TEST(UserDialogs, TheListShowsCreateLineCurrentPlayerThenTheOthers)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    for (const char* aName : {"Anna", "Bea", "Cy"})
        GameBed::AddPlayer(*aGame, aName);
    aGame->mUserManager->FindUser("Anna")->mExpertMode = true;
    aGame->mUserManager->SetCurrentUser(aGame->mUserManager->FindUser("Bea")->mId);
    aGame->ShowUserSelectDialog();
    UserSelectDialog* aDialog = SelectDialog(*aGame);
    ASSERT_NE(aDialog, nullptr);
    // Anna is an expert, yet her line holds the bare name.
    std::vector<std::string> aLines = aDialog->mList->mLines;
    EXPECT_EQ(aLines, (std::vector<std::string>{"(Create a New User)", "Bea", "Anna", "Cy"}));
    EXPECT_EQ(aDialog->GetSelectedName(), "Bea");
    EXPECT_FALSE(aDialog->mScrollbar->mVisible) << "six lines or fewer need no bar";
    aDialog->mList->SetSelect(2);
    EXPECT_EQ(aDialog->GetSelectedName(), "Anna") << "the name without \" (Expert)\"";
    // The create line belongs to no player, so the selected name is empty and callers must not
    // look it up as one.
    aDialog->mList->SetSelect(0);
    EXPECT_EQ(aDialog->GetSelectedName(), "");
}

// Six players and the create line make seven lines, one more than fits without a bar.
TEST(UserDialogs, SevenLinesBringTheScrollBar)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    for (const char* aName : {"A", "B", "C", "D", "E", "F"})
        GameBed::AddPlayer(*aGame, aName);
    aGame->ShowUserSelectDialog();
    UserSelectDialog* aDialog = SelectDialog(*aGame);
    ASSERT_NE(aDialog, nullptr);
    EXPECT_EQ(aDialog->mList->GetLineCount(), 7);
    EXPECT_TRUE(aDialog->mScrollbar->mVisible);
    EXPECT_EQ(aDialog->mScrollbar->mWidth, 16);
}

TEST(UserDialogs, RenameToTheSameNameAndToATakenOne)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    UserSelectDialog* aSelect = SelectAmongAnnaAndBea(*aGame);
    ASSERT_EQ(aSelect->GetSelectedName(), "Bea");
    // The list dialog's own buttons have small ids and are sent straight to it, unlike the 2000
    // and 3000 answers, which go to the game.
    aSelect->OnButtonRelease(1); // RENAME
    UserNameDialog* aRename = NameDialog(*aGame, DIALOG_RENAME_USER);
    ASSERT_NE(aRename, nullptr);
    EXPECT_EQ(aRename->GetName(), "Bea");
    aRename->SetName("Anna");
    aGame->OnButtonRelease(2000 + DIALOG_RENAME_USER);
    EXPECT_EQ(Header(*aGame, DIALOG_RENAME_MESSAGE), "Name conflict");
    ASSERT_NE(NameDialog(*aGame, DIALOG_RENAME_USER), nullptr);
    // The pointer is still good because the conflict left the dialog open. The message is still
    // open too, but OK is addressed by id and so reaches the dialog beneath it.
    aRename->SetName("Bea");
    aGame->OnButtonRelease(2000 + DIALOG_RENAME_USER);
    EXPECT_EQ(NameDialog(*aGame, DIALOG_RENAME_USER), nullptr) << "a player may keep their own name";
    aSelect->OnButtonRelease(1);
    // The accepted rename closed the earlier dialog, so the new one is looked up instead of
    // reusing aRename.
    NameDialog(*aGame, DIALOG_RENAME_USER)->SetName("Bella");
    aGame->OnButtonRelease(2000 + DIALOG_RENAME_USER);
    // The list must take up the new name and keep the renamed player selected.
    EXPECT_EQ(aSelect->GetSelectedName(), "Bella");
    EXPECT_NE(aGame->mUserManager->FindUser("Bella"), nullptr);
}

// The count goes from two players to one to none. After the first deletion the remaining player
// becomes current and is selected; after the second there is no current player, only the create
// line is left to select, and the new player dialog opens by itself.
TEST(UserDialogs, DeletingPlayersDownToNoneAsksForANewOne)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    UserSelectDialog* aSelect = SelectAmongAnnaAndBea(*aGame);
    aSelect->OnButtonRelease(2); // DELETE Bea
    EXPECT_EQ(Header(*aGame, DIALOG_DELETE_USER), "Are you sure?");
    EXPECT_EQ(aGame->GetDialog(DIALOG_DELETE_USER)->mDialogLines,
              "This will permanently remove <Bea> from the player roster!");
    // The answer no closes the question without touching the list, so the same button can ask
    // again below.
    aGame->OnButtonRelease(3000 + DIALOG_DELETE_USER);
    EXPECT_NE(aGame->mUserManager->FindUser("Bea"), nullptr) << "no keeps the player";
    aSelect->OnButtonRelease(2);
    aGame->OnButtonRelease(2000 + DIALOG_DELETE_USER);
    EXPECT_EQ(aGame->mUserManager->FindUser("Bea"), nullptr);
    ASSERT_NE(aGame->mUserManager->GetCurrentUser(), nullptr);
    EXPECT_EQ(aSelect->GetSelectedName(), aGame->mUserManager->GetCurrentUser()->mName);
    aSelect->OnButtonRelease(2);
    aGame->OnButtonRelease(2000 + DIALOG_DELETE_USER);
    EXPECT_EQ(aGame->mUserManager->GetCurrentUser(), nullptr);
    EXPECT_EQ(aSelect->mList->mSelectIdx, 0);
    EXPECT_NE(NameDialog(*aGame, DIALOG_NEW_USER), nullptr) << "the game is never left without a player";
}

TEST(UserDialogs, ListClicksPickCreateOrConfirm)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    UserSelectDialog* aSelect = SelectAmongAnnaAndBea(*aGame);
    // The arguments after the id are the line and the number of clicks.
    aSelect->OnListClick(0, 0, 2);
    EXPECT_NE(NameDialog(*aGame, DIALOG_NEW_USER), nullptr);
    // Closed directly, without an answer, to get back to the list with both players unchanged.
    aGame->KillDialog(DIALOG_NEW_USER);
    aSelect->OnListClick(0, 2, 1);
    EXPECT_EQ(aSelect->GetSelectedName(), "Anna");
    EXPECT_EQ(aGame->mUserManager->GetCurrentUser()->mName, "Bea") << "a single click only selects";
    // A double click acts as OK: Anna becomes current and the selection closes, so aSelect is no
    // longer valid.
    aSelect->OnListClick(0, 2, 2);
    EXPECT_EQ(SelectDialog(*aGame), nullptr);
    EXPECT_EQ(aGame->mUserManager->GetCurrentUser()->mName, "Anna");
}

namespace {

// The dialogs the player can see: those in the widget manager.
std::vector<Quib::Dialog*> DialogsOnScreen(GameApp& theApp)
{
    std::vector<Quib::Dialog*> aShown;
    // The widget manager's order is kept, so callers can check the stacking as well as the
    // presence. Widgets of other kinds fail the cast and are passed over.
    for (Quib::Widget* aWidget : theApp.mWidgetManager->mWidgets)
        if (auto* aDialog = dynamic_cast<Quib::Dialog*>(aWidget))
            aShown.push_back(aDialog);
    return aShown;
}

// The open dialogs, all shown, the newest modal on top.
void ExpectShown(GameApp& theApp, std::vector<int> theIds, const char* theStep)
{
    // theIds runs from the bottom dialog to the top one and must not be empty, since its last
    // entry is taken as the modal one.
    std::vector<Quib::Dialog*> aWant;
    for (int anId : theIds) {
        // A failed ASSERT leaves only this helper, not the calling test, and it needs a function
        // that returns void.
        ASSERT_NE(theApp.GetDialog(anId), nullptr) << theStep << ": dialog " << anId;
        aWant.push_back(theApp.GetDialog(anId));
    }
    // Comparing whole lists catches a wrong order, a missing dialog and an extra one on screen.
    // The count after it catches a dialog that the game still holds but does not show.
    EXPECT_EQ(DialogsOnScreen(theApp), aWant) << theStep;
    EXPECT_EQ(theApp.GetDialogCount(), static_cast<int>(theIds.size())) << theStep;
    EXPECT_EQ(theApp.mWidgetManager->mModalWidget, aWant.back()) << theStep;
}

// Where a dialog of the framework's making stands.
void ExpectAtTheGamesPlace(GameApp& theApp, int theId)
{
    Quib::Dialog* aDialog = theApp.GetDialog(theId);
    ASSERT_NE(aDialog, nullptr) << theId;
    // Messages and the delete question share this place and width whatever they open over, unlike
    // the name and selection dialogs, which set their own.
    EXPECT_EQ(aDialog->mX, 206) << theId;
    EXPECT_EQ(aDialog->mY, 42) << theId;
    EXPECT_EQ(aDialog->mWidth, 336) << theId;
}

} // namespace

// The player dialogs nest: the list under the name, rename and delete questions, the messages
// over the name dialogs, which stay open; each stands lower than the one it opens over.
TEST(UserDialogs, PlayerDialogsNestOverOneAnother)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    UserSelectDialog* aSelect = SelectAmongAnnaAndBea(*aGame);
    ASSERT_NE(aSelect, nullptr);
    ExpectShown(*aGame, {DIALOG_USER_SELECT}, "who are you");
    EXPECT_EQ(aSelect->mY, 90);
    EXPECT_EQ(aSelect->mX, (640 - aSelect->mWidth) / 2);
    // One click is enough on the create line, while a player's line needs two to confirm.
    aSelect->OnListClick(0, 0, 1); // (Create a New User)
    ExpectShown(*aGame, {DIALOG_USER_SELECT, DIALOG_NEW_USER}, "new user over the list");
    Quib::Dialog* aNew = aGame->GetDialog(DIALOG_NEW_USER);
    // The dialog stands at 200 unless its bottom edge would pass 470, when it moves up to 10: a
    // height of 270 still fits, 271 does not.
    EXPECT_EQ(aNew->mY, aNew->mHeight + 200 > 470 ? 10 : 200) << "90 + the list's 90 + 20";
    aGame->OnButtonRelease(2000 + DIALOG_NEW_USER); // OK without a name
    ExpectShown(*aGame, {DIALOG_USER_SELECT, DIALOG_NEW_USER, DIALOG_NEW_USER_MESSAGE}, "the name is asked for");
    ExpectAtTheGamesPlace(*aGame, DIALOG_NEW_USER_MESSAGE);
    aGame->OnButtonRelease(2000 + DIALOG_NEW_USER_MESSAGE);
    ExpectShown(*aGame, {DIALOG_USER_SELECT, DIALOG_NEW_USER}, "back to the name");
    UserNameDialog* aName = NameDialog(*aGame, DIALOG_NEW_USER);
    aName->SetName("Cleo");
    // Accepting a new player also closes the list beneath, so the list has to be opened and looked
    // up again before it is used below.
    aGame->OnButtonRelease(2000 + DIALOG_NEW_USER);
    EXPECT_EQ(aGame->mUserManager->GetCurrentUser()->mName, "Cleo");
    EXPECT_TRUE(DialogsOnScreen(*aGame).empty()) << "both player dialogs closed";

    // Renaming and deleting open over the list and leave it open.
    aGame->ShowUserSelectDialog();
    aSelect = SelectDialog(*aGame);
    ASSERT_NE(aSelect, nullptr);
    aSelect->OnButtonRelease(1);
    ExpectShown(*aGame, {DIALOG_USER_SELECT, DIALOG_RENAME_USER}, "rename");
    // Cleo is current and so selected; Anna's name belongs to someone else, which brings the
    // conflict.
    NameDialog(*aGame, DIALOG_RENAME_USER)->SetName("Anna");
    aGame->OnButtonRelease(2000 + DIALOG_RENAME_USER); // a name another player has
    ExpectShown(*aGame, {DIALOG_USER_SELECT, DIALOG_RENAME_USER, DIALOG_RENAME_MESSAGE}, "rename conflict");
    ExpectAtTheGamesPlace(*aGame, DIALOG_RENAME_MESSAGE);
    aGame->OnButtonRelease(2000 + DIALOG_RENAME_MESSAGE);
    // The message goes first, then cancel closes the rename dialog and leaves the list as the
    // modal one again.
    aGame->OnButtonRelease(3000 + DIALOG_RENAME_USER);
    ExpectShown(*aGame, {DIALOG_USER_SELECT}, "back from rename");
    aSelect->OnButtonRelease(2);
    ExpectShown(*aGame, {DIALOG_USER_SELECT, DIALOG_DELETE_USER}, "delete");
    ExpectAtTheGamesPlace(*aGame, DIALOG_DELETE_USER);
    aGame->OnButtonRelease(3000 + DIALOG_DELETE_USER);
    ExpectShown(*aGame, {DIALOG_USER_SELECT}, "back from delete");
}
