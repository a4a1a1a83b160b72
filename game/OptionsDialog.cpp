// The game's options, credits and update-check dialogs.
#include "game/OptionsDialog.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameDialog.h"
#include "game/GameScreen.h"
#include "game/ResourceTables.h"
#include "puzzle/UserManager.h"

namespace {

// Opens the options, credits and update-wait dialogs in the game's own look. The Show functions
// follow one path: fill in the settings, create the dialog, set the insets and button pictures,
// size it around the middle of the screen, and register it with AddDialog last. OptionsDialog adds
// a row with HOW TO PLAY, and MAIN MENU when it is opened from a puzzle, and keeps those buttons
// in step with the dialog as it is attached, resized or restacked. The other two dialogs mark the
// game screen for redrawing when they are moved.
const Quib::Color kWhite(255, 255, 255, 255);

// Entry 0 is the left inset, 1 the top and 2 the right, as Resize and DrawHeaderOrnaments read
// them. The insets must be set before the dialog is sized, because the layout is worked out from
// them.
void SetGameInsets(Quib::Dialog* theDialog)
{
    theDialog->mContentInsets[0] = 48;
    theDialog->mContentInsets[1] = 60;
    theDialog->mContentInsets[2] = 48;
    theDialog->mContentInsets[3] = 32;
}

// Takes the picture and font from the same settings as the base dialog, so that added buttons
// match its own. The caller owns the result.
Quib::DialogButton* MakeDialogButton(GameApp* theApp, const ZoOptionsInfo& theInfo, int theId,
                                     Quib::ButtonListener* theListener, const char* theLabel)
{
    auto* aButton = new Quib::DialogButton(theApp->ZoApp::GetImage(theInfo.mButtonImage), theId, theListener);
    aButton->SetFont(theApp->GetFont(theInfo.mButtonFont));
    aButton->mLabel = theLabel;
    SetButtonImageStrip(theApp, aButton, 3);
    return aButton;
}

} // namespace

// Draws one ornament on either side of the centred header text, or none if the header, its font or
// either picture is missing.
void DrawHeaderOrnaments(GameApp* theApp, Quib::Dialog* theDialog, Quib::Graphics* g)
{
    Quib::Image* aLeft = theApp->ZoApp::GetImage(IMAGE_DECOLEFT);
    Quib::Image* aRight = theApp->ZoApp::GetImage(IMAGE_DECORIGHT);
    Quib::Font* aFont = theDialog->mHeaderFont;
    if (theDialog->mDialogHeader.empty() || aLeft == nullptr || aRight == nullptr || aFont == nullptr)
        return;
    int aHeaderWidth = aFont->StringWidth(theDialog->mDialogHeader);
    // The ornament's bottom edge ends 3 pixels below the height given by the insets and the font's
    // ascent. The height of the left picture serves for both, so the two pictures need equal
    // heights to line up.
    int y = theDialog->mBackgroundInsets[1] + theDialog->mContentInsets[1] - aFont->GetAscentPadding() +
            aFont->GetAscent() + 3 - aLeft->mHeight;
    // There is a gap of 12 pixels on both sides. In a dialog 420 wide with a header of 100, the
    // text spans 160 to 260; a left picture 40 wide goes to x = 108 and the right one to x = 272.
    g->DrawImage(aLeft, (theDialog->mWidth - aHeaderWidth) / 2 - aLeft->mWidth - 12, y);
    g->DrawImage(aRight, (theDialog->mWidth + aHeaderWidth) / 2 + 12, y);
}

// ---- Options ------------------------------------------------------------------------------------------------

OptionsDialog::OptionsDialog(const ZoOptionsInfo& theInfo, bool theFromGame)
    : ZoOptionsDialog(theInfo), mFromGame(theFromGame)
{
    auto* anApp = static_cast<GameApp*>(mApp);
    mHowToPlayButton = MakeDialogButton(anApp, mInfo, ID_HOW_TO_PLAY, this, "HOW TO PLAY");
    // Outside a puzzle the pointer stays null, which is why the methods below test mMainMenuButton
    // before using it.
    if (theFromGame)
        mMainMenuButton = MakeDialogButton(anApp, mInfo, ID_MAIN_MENU, this, "MAIN MENU");
}

OptionsDialog::~OptionsDialog()
{
    delete mHowToPlayButton;
    delete mMainMenuButton;
}

// The added buttons are widgets of the manager in their own right, not parts of the dialog, so
// they must be added and removed along with it.
void OptionsDialog::AttachToManager(Quib::WidgetManager* theManager)
{
    ZoOptionsDialog::AttachToManager(theManager);
    theManager->AddWidget(mHowToPlayButton);
    if (mMainMenuButton != nullptr)
        theManager->AddWidget(mMainMenuButton);
}

void OptionsDialog::DetachFromManager(Quib::WidgetManager* theManager)
{
    ZoOptionsDialog::DetachFromManager(theManager);
    theManager->RemoveWidget(mHowToPlayButton);
    if (mMainMenuButton != nullptr)
        theManager->RemoveWidget(mMainMenuButton);
}

// Raising the dialog does not raise the added buttons. They are put in front of it again here, or
// it would hide them.
void OptionsDialog::OrderChanged()
{
    ZoOptionsDialog::OrderChanged();
    if (mWidgetManager == nullptr)
        return;
    mWidgetManager->PutInFront(mHowToPlayButton, this);
    if (mMainMenuButton != nullptr)
        mWidgetManager->PutInFront(mMainMenuButton, this);
}

void OptionsDialog::Resize(int theX, int theY, int theWidth, int theHeight)
{
    // The base layout must run first: it places the Yes and CREDITS buttons, whose positions are
    // read below.
    ZoOptionsDialog::Resize(theX, theY, theWidth, theHeight);
    int aLeft = mContentInsets[0];
    // Half of the width between the insets: for 420 with insets of 48 it is (420 - 48 - 48) / 2 =
    // 162.
    int aHalf = (theWidth - mContentInsets[2] - aLeft) / 2;
    Quib::Image* aButtonImage = mApp->GetImage(mInfo.mButtonImage);
    int aButtonHeight = aButtonImage != nullptr ? aButtonImage->mHeight : 0;
    // One row of 36 pixels above the Yes button, or above the dialog's bottom edge if there is no
    // such button.
    int aRowY = (mYesButton != nullptr ? mYesButton->mY : theY + theHeight) - 36;
    if (mMainMenuButton != nullptr) {
        mMainMenuButton->Resize(theX + aLeft, aRowY, aHalf, aButtonHeight);
        mHowToPlayButton->Resize(theX + aLeft + aHalf, aRowY, aHalf, aButtonHeight);
    } else {
        // Twice the half rather than the full width, so that a single button ends where a pair
        // would. With an odd width both leave the last pixel free.
        mHowToPlayButton->Resize(theX + aLeft, aRowY, 2 * aHalf, aButtonHeight);
    }
    // CREDITS and the new row change places.
    int aCreditsY = mCreditsButton->mY;
    // CREDITS moves down to the new row after its old height has been noted in aCreditsY; in the
    // other order both rows would end up at the same height.
    mCreditsButton->Resize(mCreditsButton->mX, aRowY, mCreditsButton->mWidth, mCreditsButton->mHeight);
    // The added buttons take the row that CREDITS left, keeping the x and width given above. The
    // list may hold a null for MAIN MENU.
    for (Quib::DialogButton* aButton : {mHowToPlayButton, mMainMenuButton}) {
        if (aButton != nullptr)
            aButton->Resize(aButton->mX, aCreditsY, aButton->mWidth, aButton->mHeight);
    }
}

// The row of HOW TO PLAY (and MAIN MENU) takes one more button pitch.
int OptionsDialog::GetPreferredHeight(int theWidth)
{
    // These 36 pixels are the row that Resize puts in above the Yes button; the two numbers must
    // change together.
    return ZoOptionsDialog::GetPreferredHeight(theWidth) + 36;
}

void OptionsDialog::Draw(Quib::Graphics* g)
{
    ZoOptionsDialog::Draw(g);
    // The ornaments come after the base drawing, so that the dialog's background does not cover
    // them.
    DrawHeaderOrnaments(static_cast<GameApp*>(mApp), this, g);
}

void OptionsDialog::OnButtonRelease(int theId)
{
    // The base class sees each id first, the two added ones included, so its own ids must stay
    // different from 500 and 501.
    ZoOptionsDialog::OnButtonRelease(theId);
    auto* anApp = static_cast<GameApp*>(mApp);
    if (theId == ID_HOW_TO_PLAY) {
        anApp->ShowHelpScreen();
    } else if (theId == ID_MAIN_MENU) {
        // Progress is saved before the game is left, while the game screen can still be reached.
        // Without a game screen there is nothing to save.
        if (anApp->mGameScreen != nullptr)
            anApp->mGameScreen->SaveProgress();
        anApp->LeaveGameToMainMenu();
        // Naming Dialog's version passes over the handlers of this class and of ZoOptionsDialog,
        // so the id does not come back through this method.
        Dialog::OnButtonRelease(mId + 2000);
    }
}

void ShowOptionsDialog(GameApp* theApp, bool theFromGame)
{
    User* aUser = theApp->mUserManager != nullptr ? theApp->mUserManager->GetCurrentUser() : nullptr;
    // The player's help flag is noted before the dialog is built, because building it can change
    // the flag; it is put back right afterwards. Without a current player there is nothing to
    // keep.
    bool aKeep = aUser != nullptr && aUser->GetShowHelp();
    ZoOptionsInfo anInfo;
    anInfo.mApp = theApp;
    anInfo.mDialogImage = IMAGE_DIALOG;
    anInfo.mButtonImage = IMAGE_DIALOG_BUTTON_COMPONENTS;
    anInfo.mSliderTrackImage = IMAGE_SLIDERTRACK;
    anInfo.mSliderThumbImage = IMAGE_SLIDERTHUMB;
    anInfo.mCheckboxImage = IMAGE_CHECKBOX_UNCHECKED;
    anInfo.mCheckboxCheckedImage = IMAGE_CHECKBOX_CHECKED;
    anInfo.mLinesFont = FONT_GARAMOND14;
    anInfo.mHeaderFont = FONT_GARAMOND20;
    anInfo.mButtonFont = FONT_VESPASIANO15;
    anInfo.mSliderSound = SOUND_UI_LITTLE_BEEP;
    anInfo.mClickSound = SOUND_UI_LITTLE_BEEP;
    anInfo.mShowResetHints = false;
    auto* aDialog = new OptionsDialog(anInfo, theFromGame);
    // Building the hints box told the application its state; the player's flag stays as it was.
    if (aUser != nullptr)
        aUser->SetShowHelp(aKeep);
    SetGameInsets(aDialog);
    SetButtonImageStrip(theApp, aDialog->mCreditsButton, 3);
    // The update button is touched only while updates are allowed.
    if (!theApp->mDontUpdate)
        SetButtonImageStrip(theApp, aDialog->mUpdateButton, 3);
    SetButtonImageStrip(theApp, aDialog->mYesButton, 3);
    for (Quib::DialogButton* aLink : aDialog->mLinkButtons)
        SetButtonImageStrip(theApp, aLink, 3);
    aDialog->SetColor(0, kWhite);
    aDialog->SetColor(1, kWhite);
    aDialog->SetColor(3, kWhite);
    // The height is asked for once the insets are set, and includes the added row. The dialog is
    // then centred on (320, 240): a height of 300 gives y = 90, and 110 + 420 / 2 = 320.
    int aHeight = aDialog->GetPreferredHeight(420);
    aDialog->Resize(110, 240 - aHeight / 2, 420, aHeight);
    theApp->AddDialog(DIALOG_OPTIONS, aDialog);
}

// Opens the dialog without MAIN MENU. The leading :: selects the free function, not a GameApp
// member.
void GameApp::ShowOptions()
{
    ::ShowOptionsDialog(this, false);
}

// ---- Credits -----------------------------------------------------------------------------------------------

CreditsDialog::CreditsDialog(const ZoCreditsInfo& theInfo, GameApp* theApp) : ZoCreditsDialog(theInfo), mApp(theApp) { }

// The game screen under a moved dialog is marked for redrawing, so that the area the dialog leaves
// is painted again. Outside a puzzle mGameScreen is null.
void CreditsDialog::Move(int theX, int theY)
{
    ZoCreditsDialog::Move(theX, theY);
    if (mApp->mGameScreen != nullptr)
        mApp->mGameScreen->MarkDirty();
}

void ShowCreditsDialog(GameApp* theApp)
{
    ZoCreditsInfo anInfo;
    anInfo.mApp = theApp;
    anInfo.mDialogImage = IMAGE_DIALOG;
    anInfo.mButtonImage = IMAGE_DIALOG_BUTTON_COMPONENTS;
    anInfo.mHeadingFont = FONT_GARAMOND14;
    anInfo.mNameFont = FONT_GARAMOND12;
    anInfo.mLastLineFont = FONT_GARAMOND12;
    anInfo.mButtonFont = FONT_VESPASIANO15;
    anInfo.mHeadingColor = kWhite;
    anInfo.mNameColor = kWhite;
    anInfo.mLastLineColor = kWhite;
    // Who made the game and with what, then the makers of the fonts and the SoundFont it ships,
    // with their licences (the full texts are in data/licences and music/licences).
    anInfo.mLines[0] = "The Tesselon team, with GCC and CMake";
    anInfo.mLines[1] = "Art drawn in SVG, rendered by librsvg";
    anInfo.mLines[2] = "Music played by FluidSynth, letters by FreeType";
    anInfo.mLines[3] = "EB Garamond, Quattrocento, Cardo fonts (OFL)";
    anInfo.mLines[4] = "Libertine, Romande ADF (GPL), DejaVu (Vera)";
    anInfo.mLines[5] = "Frank Wen's FluidR3 GM SoundFont (MIT)";
    anInfo.mLines[6] = "Thanks to all beta testers for their generous help.";
    anInfo.mClickSound = SOUND_UI_LITTLE_BEEP;
    auto* aDialog = new CreditsDialog(anInfo, theApp);
    // Insets first, then the height, then the position, as for the options dialog; the credits are
    // centred on the same point with the same width of 420.
    SetGameInsets(aDialog);
    SetButtonImageStrip(theApp, aDialog->mYesButton, 3);
    int aHeight = aDialog->GetPreferredHeight(420);
    aDialog->Resize(110, 240 - aHeight / 2, 420, aHeight);
    theApp->AddDialog(DIALOG_CREDITS, aDialog);
}

void GameApp::ShowCredits()
{
    ::ShowCreditsDialog(this);
}

// ---- Update check ---------------------------------------------------------------------------------------------

GameUpdateCheckDialog::GameUpdateCheckDialog(GameApp* theApp, Quib::Image* theComponentImage,
                                             Quib::Image* theButtonImage, Quib::Image* theProgressImage, int theId)
    : UpdateCheckDialog(theComponentImage, theButtonImage, theProgressImage, theId), mApp(theApp)
{ }

// Same need as in CreditsDialog::Move: the uncovered part of the game screen has to be repainted.
void GameUpdateCheckDialog::Move(int theX, int theY)
{
    UpdateCheckDialog::Move(theX, theY);
    if (mApp->mGameScreen != nullptr)
        mApp->mGameScreen->MarkDirty();
}

void GameUpdateCheckDialog::Draw(Quib::Graphics* g)
{
    UpdateCheckDialog::Draw(g);
    DrawHeaderOrnaments(mApp, this, g);
}

void GameApp::ShowUpdateCheckWaitDialog()
{
    auto* aDialog =
        new GameUpdateCheckDialog(this, ZoApp::GetImage(IMAGE_DIALOG), ZoApp::GetImage(IMAGE_DIALOG_BUTTON_COMPONENTS),
                                  ZoApp::GetImage(IMAGE_WAITBAR), DIALOG_UPDATE_WAIT);
    // The insets and the bottom margin are set before SetupCentredDialog, so that they are in
    // place when the dialog is laid out.
    SetGameInsets(aDialog);
    aDialog->mProgressBottomMargin = 80;
    SetupCentredDialog(this, aDialog, 420);
    AddDialog(DIALOG_UPDATE_WAIT, aDialog);
}
