// The player dialogs.
#include "game/UserDialogs.h"

#include <algorithm>
#include <cctype>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"
#include "puzzle/UserManager.h"

namespace {
const Quib::Color kWhite(255, 255, 255, 255);
}

// ---- Name dialog ---------------------------------------------------------------------------------------------

UserNameDialog::UserNameDialog(GameApp* theApp, bool theRename)
    : GameDialog(theApp, theApp->ZoApp::GetImage(IMAGE_DIALOG), theApp->ZoApp::GetImage(IMAGE_DIALOG_BUTTON_COMPONENTS),
                 theRename ? DIALOG_RENAME_USER : DIALOG_NEW_USER, true, theRename ? "Rename user" : "New user",
                 "Please enter your name.", "", Quib::BUTTONS_OK_CANCEL, nullptr)
{
    mNameEdit = new Quib::EditWidget(0, this);
    mNameEdit->SetFont(theApp->GetFont(FONT_GARAMOND14));
    mNameEdit->mMaxChars = 28;
    mNameEdit->mMaxPixels = 150;
    SetEditColors(mNameEdit);
    // Colours 0 and 1 keep their hue but become fully transparent, so the edit box picture painted
    // by Draw shows behind the text.
    Quib::Color aClear = mNameEdit->GetColor(0);
    aClear.mAlpha = 0;
    mNameEdit->SetColor(0, aClear);
    aClear = mNameEdit->GetColor(1);
    aClear.mAlpha = 0;
    mNameEdit->SetColor(1, aClear);
    mContentInsets[0] = 48;
    mContentInsets[1] = 60;
    mContentInsets[2] = 48;
    mContentInsets[3] = 32;
    // Expert mode is offered only when a user is created. Renaming makes no checkbox, which is why
    // the other methods test the pointer before using it.
    if (!theRename) {
        mExpertCheckbox = new Quib::Checkbox(theApp->ZoApp::GetImage(IMAGE_CHECKBOX_UNCHECKED),
                                             theApp->ZoApp::GetImage(IMAGE_CHECKBOX_CHECKED), 1, this);
        mExpertCheckbox->SetChecked(false, false);
        AddControl(mExpertCheckbox);
    }
    AddControl(mNameEdit);
}

UserNameDialog::~UserNameDialog()
{
    delete mNameEdit;
    delete mExpertCheckbox;
}

void UserNameDialog::AttachToManager(Quib::WidgetManager* theManager)
{
    GameDialog::AttachToManager(theManager);
    // Focus is set after the base class has attached the dialog, so the player can type at once.
    theManager->SetFocus(mNameEdit);
}

void UserNameDialog::Resize(int theX, int theY, int theWidth, int theHeight)
{
    // The base class goes first because the content area used below depends on the dialog's new
    // bounds.
    GameDialog::Resize(theX, theY, theWidth, theHeight);
    int aLeft = GetContentLeft() + 32;
    int aTop = GetContentTop() + 20;
    mNameEdit->Resize(aLeft, aTop, GetContentWidth() - 64, 24);
    if (mExpertCheckbox != nullptr) {
        Quib::Image* aBox = mApp->ZoApp::GetImage(IMAGE_CHECKBOX_CHECKED);
        // A missing picture gives the checkbox a size of zero instead of a null access.
        mExpertCheckbox->Resize(aLeft + 20, aTop + 42, aBox != nullptr ? aBox->mWidth : 0,
                                aBox != nullptr ? aBox->mHeight : 0);
    }
}

int UserNameDialog::GetPreferredHeight(int theWidth)
{
    // Adds 40 pixels for the name field and 40 more for the expert row, so 80 for a new user.
    return GameDialog::GetPreferredHeight(theWidth) + 40 + (mExpertCheckbox != nullptr ? 40 : 0);
}

void UserNameDialog::Draw(Quib::Graphics* g)
{
    GameDialog::Draw(g);
    if (Quib::Image* aBox = mApp->ZoApp::GetImage(IMAGE_EDITBOX)) {
        // Subtracting the dialog's own position turns the field's coordinates into ones relative
        // to the dialog. The frame starts 7 pixels up and left and is 11 larger, so it reaches 4
        // pixels past the right and bottom edges.
        g->DrawImageBox(
            Quib::Rect(mNameEdit->mX - mX - 7, mNameEdit->mY - mY - 7, mNameEdit->mWidth + 11, mNameEdit->mHeight + 11),
            aBox);
    }
    if (mExpertCheckbox != nullptr) {
        g->SetFont(mApp->GetFont(FONT_GARAMOND14));
        g->SetColor(kWhite);
        g->DrawString("Play in expert mode", mExpertCheckbox->mX - mX + 40, mExpertCheckbox->mY - mY + 20);
    }
}

void UserNameDialog::OnEditEnter(int theId, const std::string& theText)
{
    (void)theId, (void)theText;
    // Enter takes the same path as releasing the button with this id, so key and click end alike.
    OnButtonRelease(mId + 2000);
}

bool UserNameDialog::AllowEditChar(int theId, char theChar)
{
    (void)theId;
    // The cast matters: isalnum is undefined for negative values, which a plain char above 127 can
    // have.
    return theChar == ' ' || std::isalnum(static_cast<unsigned char>(theChar));
}

void UserNameDialog::OnCheckboxToggled(int theId, bool theChecked)
{
    (void)theId;
    // Only ticking the box brings up the warning; clearing it needs none.
    if (!theChecked)
        return;
    Quib::Dialog* aNote = mApp->DoDialog(
        DIALOG_EXPERT_NOTE, true, "Expert mode",
        "You will not be allowed hints or undo in expert mode. Once this user is created, the setting is unchangeable.",
        "OK", Quib::BUTTONS_FOOTER);
    mApp->CenterWidget(aNote);
}

std::string UserNameDialog::NormaliseName(const std::string& theText)
{
    std::string aName;
    // Starting as if a space came before makes the loop drop leading spaces as well as repeated
    // ones: "  Ann   Lee " becomes "Ann Lee ", and the check after the loop removes the last
    // space. A text of nothing but spaces ends up empty.
    char aPrevious = ' ';
    for (char c : theText) {
        if (c == ' ' && aPrevious == ' ')
            continue;
        aName += c;
        aPrevious = c;
    }
    // One removal is enough, since runs of spaces have already shrunk to one.
    if (!aName.empty() && aName.back() == ' ')
        aName.pop_back();
    return aName;
}

std::string UserNameDialog::GetName()
{
    return NormaliseName(mNameEdit->mText);
}

void UserNameDialog::SetName(const std::string& theName)
{
    mNameEdit->SetText(theName);
}

bool UserNameDialog::IsExpert()
{
    // A rename has no checkbox and so answers false, whatever the user's actual mode is.
    return mExpertCheckbox != nullptr && mExpertCheckbox->mChecked;
}

// ---- The list ---------------------------------------------------------------------------------------------------

UserListWidget::UserListWidget(GameApp* theApp, int theId, Quib::Font* theFont, Quib::Image* theBackground,
                               Quib::ListListener* theListener)
    : ListWidget(theId, theFont, theListener), mApp(theApp), mBackground(theBackground)
{
    mDrawOutline = false;
}

void UserListWidget::Draw(Quib::Graphics* g)
{
    if (mBackground != nullptr)
        g->DrawImageBox(Quib::Rect(0, 0, mWidth, mHeight), mBackground);
    // An item height of -1 means the font decides; without a font either, 1 is used.
    int aLineHeight = mItemHeight != -1 ? mItemHeight : (mListFont != nullptr ? mListFont->GetHeight() : 1);
    {
        // Clipping is done on a copy in its own scope, so g is left unclipped for the drawing that
        // follows.
        Quib::Graphics aBar(*g);
        aBar.ClipRect(1, 1, mWidth - 2, mHeight - 2);
        int aFirst = static_cast<int>(mPosition);
        // One extra line covers a row that is partly scrolled into view. An empty list gives -1
        // here and the loop does not run.
        int aLast = std::min(static_cast<int>(mLines.size()) - 1, aFirst + static_cast<int>(mPageSize) + 1);
        for (int i = aFirst; i <= aLast; ++i) {
            if (i != mSelectIdx)
                continue;
            aBar.SetColor(GetColor(4));
            aBar.FillRect(0, static_cast<int>((i - mPosition) * aLineHeight) + 4, mWidth, aLineHeight);
        }
    }
    // The framework's drawing without its background and bar, on lines marked for experts.
    Quib::Color aBackground = GetColor(0);
    Quib::Color aSelection = GetColor(4);
    // With alpha 0 in both colours the base class's own background and bar cannot cover the
    // picture and bar painted above.
    Quib::Color aHidden = aBackground;
    aHidden.mAlpha = 0;
    mColors[0] = aHidden;
    aHidden = aSelection;
    aHidden.mAlpha = 0;
    mColors[4] = aHidden;
    // The marker is added to the real lines for the length of one draw and the copy is put back
    // afterwards. Left in place, " (Expert)" would become part of the name that GetSelectedName
    // returns and would be added again on the next draw.
    std::vector<std::string> aNames = mLines;
    if (mApp->mUserManager != nullptr) {
        for (std::string& aLine : mLines) {
            User* aUser = mApp->mUserManager->FindUser(aLine);
            if (aUser != nullptr && aUser->mExpertMode)
                aLine += " (Expert)";
        }
    }
    Quib::Graphics aList(*g);
    ListWidget::Draw(&aList);
    mLines.swap(aNames);
    mColors[0] = aBackground;
    mColors[4] = aSelection;
}

// ---- Select dialog ----------------------------------------------------------------------------------------------

UserSelectDialog::UserSelectDialog(GameApp* theApp)
    : GameDialog(theApp, theApp->ZoApp::GetImage(IMAGE_DIALOG), theApp->ZoApp::GetImage(IMAGE_DIALOG_BUTTON_COMPONENTS),
                 DIALOG_USER_SELECT, true, "Who are you?", "", "", Quib::BUTTONS_OK_CANCEL, nullptr)
{
    mContentInsets[0] = 48;
    mContentInsets[1] = 60;
    mContentInsets[2] = 48;
    mContentInsets[3] = 32;
    // The list comes before the scrollbar, whose constructor takes it; the list is given its
    // scrollbar further down, once both exist.
    mList =
        new UserListWidget(theApp, 0, theApp->GetFont(FONT_GARAMOND14), theApp->ZoApp::GetImage(IMAGE_LISTBOX), this);
    mScrollbar = new GameScrollbar(0, theApp->ZoApp::GetImage(IMAGE_SLIDERBDROP), theApp->ZoApp::GetImage(IMAGE_SLIDER),
                                   theApp->ZoApp::GetImage(IMAGE_SLIDERUP), theApp->ZoApp::GetImage(IMAGE_SLIDERDOWN),
                                   mList, nullptr);
    mScrollbar->mHideWhenNotNeeded = true;
    mRenameButton = MakeButton(theApp, 1, this, "RENAME", 1, nullptr, 3);
    mDeleteButton = MakeButton(theApp, 2, this, "DELETE", 1, nullptr, 3);
    AddControl(mList);
    AddControl(mScrollbar);
    AddControl(mDeleteButton);
    AddControl(mRenameButton);

    mList->mScrollbar = mScrollbar;
    mList->mJustify = 1;
    mList->mItemHeight = 20;
    mList->SetColor(0, Quib::Color(147, 97, 60, 255));
    mList->SetColor(1, Quib::Color(0, 0, 0, 255));
    mList->SetColor(2, Quib::Color(206, 227, 33, 255));
    mList->SetColor(3, Quib::Color(255, 255, 255, 255));
    mList->SetColor(4, Quib::Color(155, 176, 142, 128));
    mList->mDrawOutline = false;

    // New lines take colour 2, so the colours come first.
    mList->AddLine(kCreateLine, false);
    UserManager* aUsers = theApp->mUserManager;
    User* aCurrent = aUsers != nullptr ? aUsers->GetCurrentUser() : nullptr;
    if (aCurrent != nullptr) {
        mList->AddLine(aCurrent->mName, false);
        mList->SetSelect(1);
    }
    if (aUsers != nullptr) {
        for (const std::unique_ptr<User>& aUser : aUsers->mUsers) {
            if (aUser.get() != aCurrent)
                mList->AddLine(aUser->mName, false);
        }
    }
    // Resize makes the list six rows high, so up to six lines, the create line included, need no
    // scrollbar.
    if (mList->GetLineCount() <= 6)
        mScrollbar->SetVisible(false);
}

UserSelectDialog::~UserSelectDialog()
{
    delete mList;
    delete mScrollbar;
    delete mRenameButton;
    delete mDeleteButton;
}

void UserSelectDialog::Resize(int theX, int theY, int theWidth, int theHeight)
{
    GameDialog::Resize(theX, theY, theWidth, theHeight);
    int aLeft = GetContentLeft() + 10;
    int aTop = GetContentTop();
    int aWidth = GetContentWidth() - 20;
    // Six rows of 20 plus 8 for the margins make 128 pixels.
    int aListHeight = 6 * mList->mItemHeight + 8;
    // A hidden scrollbar takes no width, so the list fills the whole row.
    int aBarWidth = mScrollbar->mVisible ? 16 : 0;
    mList->Resize(aLeft, aTop, aWidth - aBarWidth, aListHeight);
    mScrollbar->ResizeScrollbar(aLeft + aWidth - aBarWidth, aTop, aBarWidth, aListHeight);
    // Rename sits above the yes button and Delete above the no button, each matching that button's
    // size and left edge.
    const int kAbove = Quib::LAYOUT_SAME_WIDTH | Quib::LAYOUT_SAME_HEIGHT | Quib::LAYOUT_ABOVE | Quib::LAYOUT_SAME_LEFT;
    if (mYesButton != nullptr)
        mRenameButton->Layout(kAbove, mYesButton);
    if (mNoButton != nullptr)
        mDeleteButton->Layout(kAbove, mNoButton);
}

int UserSelectDialog::GetPreferredHeight(int theWidth)
{
    return GameDialog::GetPreferredHeight(theWidth) + 190;
}

void UserSelectDialog::Draw(Quib::Graphics* g)
{
    GameDialog::Draw(g);
    if (Quib::Image* aBox = mApp->ZoApp::GetImage(IMAGE_EDITBOX)) {
        // One frame surrounds the list and, when visible, its scrollbar, with 4 pixels to spare on
        // each side.
        int aBarWidth = mScrollbar->mVisible ? mScrollbar->mWidth : 0;
        g->DrawImageBox(
            Quib::Rect(mList->mX - mX - 4, mList->mY - mY - 4, mList->mWidth + aBarWidth + 8, mList->mHeight + 8),
            aBox);
    }
}

void UserSelectDialog::OnButtonRelease(int theId)
{
    GameDialog::OnButtonRelease(theId);
    std::string aName = GetSelectedName();
    // With the create line or nothing selected there is no user to rename or delete.
    if (aName.empty())
        return;
    if (theId == 1)
        mApp->ShowRenameUserDialog(aName);
    else if (theId == 2)
        mApp->ShowDeleteUserDialog(aName);
}

void UserSelectDialog::OnListClick(int theId, int theLineIndex, int theClickCount)
{
    (void)theId;
    // The create line opens the dialog for a new user and returns before SetSelect, so the
    // previous selection stays.
    if (theLineIndex == 0) {
        mApp->ShowNewUserDialog();
        return;
    }
    mList->SetSelect(theLineIndex);
    // A double click answers the dialog as accepted, after the line has been selected.
    if (theClickCount == 2)
        mApp->AnswerUserSelect(true);
}

std::string UserSelectDialog::GetSelectedName()
{
    int anIndex = mList->mSelectIdx;
    // Below 1 covers both no selection and the create line; the upper test guards against an index
    // past the end.
    if (anIndex < 1 || anIndex >= mList->GetLineCount())
        return "";
    return mList->GetLine(anIndex);
}

void UserSelectDialog::SetSelectedLine(const std::string& theName)
{
    if (mList->mSelectIdx >= 1)
        mList->SetLine(mList->mSelectIdx, theName);
}

void UserSelectDialog::RemoveSelectedLine(const std::string& theSelectName)
{
    mList->RemoveLine(mList->mSelectIdx);
    if (theSelectName.empty()) {
        mList->SetSelect(0);
    } else {
        // The search runs after the removal because later lines have moved up by one, and it
        // starts at 1 so that the create line cannot match.
        for (int i = 1; i < mList->GetLineCount(); ++i) {
            if (mList->GetLine(i) == theSelectName) {
                mList->SetSelect(i);
                break;
            }
        }
    }
    // A shorter list may no longer need its scrollbar, so the widths are worked out again within
    // the same bounds.
    Resize(mX, mY, mWidth, mHeight);
}
