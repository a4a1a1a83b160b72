// The title screen, the main menu, and the options, credits and game dialogs: what they show and
// where, and what their controls do.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/HyperlinkWidget.h"
#include "framework/widgets/Slider.h"
#include "game/GameDialog.h"
#include "game/GameScreen.h"
#include "game/GameWidgets.h"
#include "game/MainMenu.h"
#include "game/OptionsDialog.h"
#include "game/ResourceTables.h"
#include "game/TitleScreen.h"
#include "tests/game/GameTestSupport.h"

using GameTest::GameBed;

namespace {

// The bar pictures of the bed: full 0xFFE0C040, empty 0xFF404040, 400 x 20 at (120, 443).
constexpr int kBarLeft = 120;
constexpr int kBarY = 443;

// Reads one pixel from the row-by-row bits and drops the alpha byte, so the comparisons are about
// colour alone. There is no range check: x and y must lie inside the picture.
uint32_t Pixel(Quib::MemoryImage& theImage, int x, int y)
{
    return theImage.GetBits()[y * theImage.mWidth + x] & 0xFFFFFF;
}

// The normal blend weighs by a / 256: an opaque picture comes out a step darker per channel.
bool Near(uint32_t theActual, uint32_t theExpected)
{
    // The tolerance goes one way: a channel may be equal or one lower, but not higher, so 0xE0
    // accepts 0xDF and 0xE0. The loop stops at bit 24 because Pixel has cleared the alpha.
    for (int aShift = 0; aShift < 24; aShift += 8) {
        int a = static_cast<int>((theActual >> aShift) & 0xFF);
        int e = static_cast<int>((theExpected >> aShift) & 0xFF);
        if (a < e - 1 || a > e)
            return false;
    }
    return true;
}

} // namespace

TEST(TitleScreen, TheBarFillsWithASoftEdge)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    TitleScreen* aTitle = aGame->mTitleScreen;
    aTitle->mProgress = 0.5;
    Quib::MemoryImage aScreen(aGame.get());
    aScreen.Create(640, 480);
    Quib::Graphics g(&aScreen);
    aTitle->Draw(&g);
    // At half progress 332 * 0.5 = 166, and with the 20 that makes 186 filled columns. The last
    // solid column is x = 120 + 185 = 305, the soft edge covers 306 to 321, and the empty bar
    // begins at 322.
    const int aFilled = 20 + static_cast<int>(332 * 0.5);
    EXPECT_EQ(aFilled, 186);
    EXPECT_TRUE(Near(Pixel(aScreen, kBarLeft + aFilled - 1, kBarY + 5), 0xE0C040u));
    EXPECT_TRUE(Near(Pixel(aScreen, kBarLeft + aFilled, kBarY + 5), 0xE0C040u)) << "the edge starts opaque";
    // Further columns fade towards the empty bar.
    int aPreviousRed = 0xE0;
    // Red is followed because it falls from 0xE0 to 0x40 between the two pictures, while blue is
    // 0x40 in both and would show nothing. Equal neighbours are allowed, since rounding can give
    // two columns the same value.
    for (int i = 1; i < 16; ++i) {
        int aRed = static_cast<int>(Pixel(aScreen, kBarLeft + aFilled + i, kBarY + 5) >> 16);
        EXPECT_LE(aRed, aPreviousRed) << "column " << i;
        aPreviousRed = aRed;
    }
    EXPECT_GT(aPreviousRed, 0x40) << "the last edge column still shows a little";
    EXPECT_TRUE(Near(Pixel(aScreen, kBarLeft + aFilled + 16, kBarY + 5), 0x404040u));
}

TEST(TitleScreen, TheLinkWaitsForTheEndOfLoadingAndTheBarFades)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    TitleScreen* aTitle = aGame->mTitleScreen;
    aGame->mNumLoadingThreadTasks = 10;
    aGame->mCompletedLoadingThreadTasks = 10;
    aGame->mLoadingThreadStarted = true;
    // Eight updates pass a multiple of four twice, so the title has had its chance to look at the
    // loading state before the checks below.
    for (int i = 0; i < 8; ++i)
        aTitle->Update();
    EXPECT_FALSE(aTitle->mLoaded) << "the counters alone do not end loading";
    EXPECT_FALSE(aTitle->mPlayLink->mVisible);
    aGame->mLoadingThreadCompleted = true;
    aGame->mLoaded = true;
    // Stops one update short of a multiple of four. No multiple is passed on the way, whatever the
    // count was before, so the title cannot have noticed the end of loading yet.
    while (aTitle->mUpdateCount % 4 != 3)
        aTitle->Update();
    EXPECT_FALSE(aTitle->mLoaded);
    aTitle->Update();
    EXPECT_TRUE(aTitle->mLoaded) << "seen at the next multiple of four";
    EXPECT_TRUE(aTitle->mPlayLink->mVisible);
    EXPECT_EQ(aTitle->mPlayLink->mWidth, 400) << "the link spans the bar";
    EXPECT_EQ(aTitle->mPlayLink->mX, 120);
    for (int i = 0; i < 100; ++i)
        aTitle->Update();
    EXPECT_DOUBLE_EQ(aTitle->mBarAlpha, 255.0) << "100 updates before the fade";
    // The link shows at once in its own colours, over the bar.
    EXPECT_EQ(aTitle->mPlayLink->mTextColor, Quib::Color(235, 235, 235, 255));
    EXPECT_EQ(aTitle->mPlayLink->mOverColor, Quib::Color(255, 255, 255, 255));
    // The first update after the wait of 100 takes 1.4 off: 255 - 1.4 = 253.6.
    aTitle->Update();
    EXPECT_NEAR(aTitle->mBarAlpha, 253.6, 1e-9);
    // At 1.4 an update the bar needs 183 updates to vanish, so 200 more are enough. The exact
    // comparison with 0.0 also shows that the value is held at zero, as 183 * 1.4 = 256.2 would
    // overshoot it.
    for (int i = 0; i < 200; ++i)
        aTitle->Update();
    EXPECT_EQ(aTitle->mBarAlpha, 0.0);
    EXPECT_EQ(aTitle->mPlayLink->mTextColor, Quib::Color(235, 235, 235, 255));
    // Once the bar has gone the screen stands still: nothing is marked for drawing.
    aGame->mWidgetManager->mDirtyThisFrame = false;
    for (int i = 0; i < 50; ++i)
        aTitle->Update();
    EXPECT_FALSE(aGame->mWidgetManager->mDirtyThisFrame);
    // Without the focus the screen stands still.
    aGame->mHasFocus = false;
    int aCount = aTitle->mUpdateCount;
    aTitle->Update();
    EXPECT_EQ(aTitle->mUpdateCount, aCount);
}

TEST(TitleScreen, APlayLinkOverAnUnwritableFolderRefusesToStart)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    // A file where the probe wants a folder: nothing can be written into "data".
    TestSupport::WriteFileText("data", "not a folder");
    aGame->mTitleScreen->OnButtonRelease(1);
    ASSERT_NE(aGame->mTitleScreen, nullptr) << "the title stays";
    Quib::Dialog* aRefusal = aGame->GetDialog(DIALOG_CANNOT_WRITE);
    ASSERT_NE(aRefusal, nullptr);
    EXPECT_EQ(aRefusal->mDialogHeader, "Sorry...");
    EXPECT_EQ(aRefusal->mYesButton->mLabel, "QUIT");
    // A dialog's main button reaches the game as 2000 plus the dialog's id. For this refusal that
    // button is QUIT, so releasing it must ask the game to end.
    aGame->OnButtonRelease(2000 + DIALOG_CANNOT_WRITE);
    EXPECT_TRUE(aGame->mQuitRequested);
}

TEST(MainMenu, DescriptionsFollowThePointerAndTheFaceAnswers)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    GameBed::AddPlayer(*aGame, "Anna");
    aGame->TitleScreenDone();
    MainMenu* aMenu = aGame->mMainMenu;
    EXPECT_EQ(aMenu->mHighScoresButton, nullptr);
    EXPECT_EQ(aMenu->mDescription, "");
    // The hover flags are set by hand in place of a moving pointer; the menu reads them on its
    // next Update.
    aMenu->mOptionsButton->mIsOver = true;
    aMenu->Update();
    EXPECT_EQ(aMenu->mDescription, "CHANGE THE GAME SETTINGS");
    // The update that changes the text leaves its alpha at 0, and the following ones add 10 each.
    // From 10, another 25 updates reach the cap of 255, so the loop of 40 below runs well past it.
    EXPECT_EQ(aMenu->mDescriptionAlpha, 0);
    aMenu->Update();
    EXPECT_EQ(aMenu->mDescriptionAlpha, 10);
    for (int i = 0; i < 40; ++i)
        aMenu->Update();
    EXPECT_EQ(aMenu->mDescriptionAlpha, 255);
    EXPECT_EQ(aMenu->mFaceShown, IMAGE_SMILE);
    EXPECT_DOUBLE_EQ(aMenu->mFaceAlpha, 1.0);
    aMenu->mOptionsButton->mIsOver = false;
    aMenu->mQuitButton->mIsOver = true;
    aMenu->Update();
    EXPECT_EQ(aMenu->mDescription, "QUIT THE GAME AND RETURN TO THE DESKTOP");
    // The smile fades out in 20 updates before the frown comes.
    for (int i = 1; i < 20; ++i)
        aMenu->Update();
    // The update that changed the text was the first of the 20 and the loop made the other 19. The
    // smile is still the face shown at this point, and the two updates below bring in the frown.
    EXPECT_EQ(aMenu->mFaceShown, IMAGE_SMILE);
    aMenu->Update();
    aMenu->Update();
    EXPECT_EQ(aMenu->mFaceShown, IMAGE_FROWN);
    aMenu->mQuitButton->mIsOver = false;
    aMenu->mProfileLink->mIsOver = true;
    aMenu->Update();
    aMenu->Update();
    EXPECT_EQ(aMenu->mDescription, "CHANGE THE PLAYER PROFILE") << "the link's description stays";
    EXPECT_EQ(aMenu->mHovered, MainMenu::kProfileHoverId);
    aMenu->mProfileLink->mIsOver = false;
    aMenu->Update();
    EXPECT_EQ(aMenu->mDescription, "CHANGE THE PLAYER PROFILE") << "the link's own mark lasts one more update";
    aMenu->Update();
    EXPECT_EQ(aMenu->mDescription, "");
    // The menu stands still without the focus.
    aGame->mHasFocus = false;
    // With the focus, a single update would show the quit text, as it did above. An empty
    // description therefore shows that Update did nothing.
    aMenu->mQuitButton->mIsOver = true;
    aMenu->Update();
    EXPECT_EQ(aMenu->mDescription, "");
}

TEST(MainMenu, ButtonsStandWhereThePictureHasThem)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->TitleScreenDone();
    MainMenu* aMenu = aGame->mMainMenu;
    EXPECT_EQ(aMenu->mModeButtons[0]->mX, 374);
    EXPECT_EQ(aMenu->mModeButtons[0]->mY, 64);
    EXPECT_EQ(aMenu->mOptionsButton->mX, 435);
    EXPECT_EQ(aMenu->mMoreGamesButton->mY, 340);
    EXPECT_EQ(aMenu->mQuitButton->mY, 399);
    // The cast is unchecked, so the menu must create its mode buttons as GameButton objects for
    // the two sounds to be read.
    auto* aPlay = static_cast<GameButton*>(aMenu->mModeButtons[0]);
    EXPECT_EQ(aPlay->mPressSound, SOUND_MENU_CLICK);
    EXPECT_EQ(aPlay->mHoverSound, SOUND_MENU_MOUSEOVER);
    aMenu->OnButtonRelease(MainMenu::kProfileLinkId);
    EXPECT_NE(aGame->GetDialog(DIALOG_USER_SELECT), nullptr);
    aMenu->OnButtonRelease(ZoMainMenu::ID_QUIT);
    EXPECT_NE(aGame->GetDialog(DIALOG_QUIT), nullptr);
}

TEST(OptionsDialog, LayoutFromTheMenuAndFromAPuzzle)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    // Both passes share one game, so the first dialog has to be closed at the end of its pass;
    // otherwise the second lookup by id could find the old one.
    for (bool aFromGame : {false, true}) {
        SCOPED_TRACE(aFromGame ? "from a puzzle" : "from the menu");
        ShowOptionsDialog(aGame.get(), aFromGame);
        auto* aDialog = dynamic_cast<OptionsDialog*>(aGame->GetDialog(DIALOG_OPTIONS));
        ASSERT_NE(aDialog, nullptr);
        EXPECT_EQ(aDialog->mWidth, 420);
        EXPECT_EQ(aDialog->mX, 110);
        // No links, no update check here ("DontUpdate" of the game's properties is not loaded).
        // The game's row adds one button pitch.
        int aHeight = 356 + 36 * static_cast<int>(aDialog->mLinkButtons.size()) + (aGame->mDontUpdate ? 0 : 36) + 36;
        EXPECT_EQ(aDialog->mHeight, aHeight);
        // The dialog is centred on the screen's middle line. With no links and mDontUpdate off,
        // the height is 356 + 36 + 36 = 428 and the top lies at 240 - 214 = 26.
        EXPECT_EQ(aDialog->mY, 240 - aHeight / 2);
        int aLeft = aDialog->mX + aDialog->mContentInsets[0];
        // This comes to 162. From a puzzle, MAIN MENU and HOW TO PLAY share the row with 162 each;
        // from the menu HOW TO PLAY takes the full 324.
        int aHalf = (420 - 48 - 48) / 2;
        // CREDITS moved to the row above DONE, HOW TO PLAY took its place.
        EXPECT_EQ(aDialog->mCreditsButton->mY, aDialog->mYesButton->mY - 36);
        EXPECT_EQ(aDialog->mHowToPlayButton->mY, aDialog->mY + 248);
        if (aFromGame) {
            ASSERT_NE(aDialog->mMainMenuButton, nullptr);
            EXPECT_EQ(aDialog->mMainMenuButton->mX, aLeft);
            EXPECT_EQ(aDialog->mHowToPlayButton->mX, aLeft + aHalf);
            EXPECT_EQ(aDialog->mHowToPlayButton->mWidth, aHalf);
        } else {
            EXPECT_EQ(aDialog->mMainMenuButton, nullptr);
            EXPECT_EQ(aDialog->mHowToPlayButton->mX, aLeft);
            EXPECT_EQ(aDialog->mHowToPlayButton->mWidth, 2 * aHalf);
        }
        EXPECT_EQ(aDialog->mMusicSlider->mX, aDialog->mX + 152);
        EXPECT_EQ(aDialog->mMusicSlider->mWidth, 420 - 224);
        EXPECT_EQ(aDialog->mFullscreenCheckbox->mY, aDialog->mY + 159);
        // The 3D box begins where the hints box ends, so its place follows the hints box's height
        // and is not a fixed number.
        EXPECT_EQ(aDialog->m3DCheckbox->mY, aDialog->mHintsCheckbox->mY + aDialog->mHintsCheckbox->mHeight);
        aGame->OnButtonRelease(2000 + DIALOG_OPTIONS);
        EXPECT_EQ(aGame->GetDialog(DIALOG_OPTIONS), nullptr);
    }
}

TEST(OptionsDialog, PreferredHeightsCountLinksAndTheUpdateButton)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    struct Case {
        int mLinks;
        bool mDontUpdate;
        int mHeight;
    };
    // The base height is 356, each link adds 36, and so does the update button when it is allowed:
    // two links with it give 356 + 72 + 36 = 464. The base class is measured here, so the game's
    // additional row is not in these numbers.
    const Case kCases[] = {{0, true, 356}, {0, false, 392}, {1, false, 428}, {2, false, 464}, {2, true, 428}};
    for (const Case& aCase : kCases) {
        // The properties are set before the dialog is made, and each case makes a new dialog, so
        // none keeps the link buttons of the case before.
        aGame->SetInteger("NumOptionsLinks", aCase.mLinks);
        aGame->mDontUpdate = aCase.mDontUpdate;
        ZoOptionsInfo anInfo;
        anInfo.mApp = aGame.get();
        ZoOptionsDialog aDialog(anInfo);
        EXPECT_EQ(aDialog.GetPreferredHeight(420), aCase.mHeight) << aCase.mLinks << " links";
        // The buttons get their places in Resize, so positions and widths can be checked only
        // after it. With the top at 0, the link positions below are offsets within the dialog, one
        // pitch of 36 apart.
        aDialog.Resize(0, 0, 420, aCase.mHeight);
        if (aCase.mLinks == 2 && !aCase.mDontUpdate) {
            EXPECT_EQ(aDialog.mLinkButtons[0]->mY, 320);
            EXPECT_EQ(aDialog.mLinkButtons[1]->mY, 356);
        }
        if (aCase.mDontUpdate) {
            EXPECT_EQ(aDialog.mUpdateButton->mWidth, 0) << "no place for CHECK FOR UPDATES";
        }
    }
}

TEST(OptionsDialog, BoxesThatTheComputerRefuses)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    GameBed::AddPlayer(*aGame, "Anna")->SetShowHelp(false);
    // The qualified call runs the base version alone. The game's own version would also switch
    // Anna's help flag back on, and the check after opening the dialog would then fail without the
    // dialog being at fault.
    aGame->ZoApp::SetHintsDisabled(false);
    ShowOptionsDialog(aGame.get(), false);
    EXPECT_FALSE(aGame->mUserManager->GetCurrentUser()->GetShowHelp()) << "opening the dialog leaves the help flag";
    auto* aDialog = dynamic_cast<OptionsDialog*>(aGame->GetDialog(DIALOG_OPTIONS));
    ASSERT_NE(aDialog, nullptr);
    // Windowed refused: unchecking full screen explains and checks it again.
    aGame->mForceFullscreen = true;
    // With false as the second argument the box changes silently; with true, as in the next line,
    // the dialog is told as if the player had clicked.
    aDialog->mFullscreenCheckbox->SetChecked(true, false);
    // The refusal happens inside this call: the dialog checks the box again and opens its message
    // before SetChecked returns, so no update is needed before looking.
    aDialog->mFullscreenCheckbox->SetChecked(false, true);
    EXPECT_TRUE(aDialog->mFullscreenCheckbox->mChecked);
    ASSERT_NE(aGame->GetDialog(DIALOG_NO_WINDOWED), nullptr);
    EXPECT_EQ(aGame->GetDialog(DIALOG_NO_WINDOWED)->mDialogHeader, "No Windowed Mode");
    // No 3D here: the box will not stay checked.
    aDialog->m3DCheckbox->SetChecked(true, true);
    EXPECT_FALSE(aDialog->m3DCheckbox->mChecked);
    ASSERT_NE(aGame->GetDialog(DIALOG_3D_MESSAGE), nullptr);
    EXPECT_EQ(aGame->GetDialog(DIALOG_3D_MESSAGE)->mDialogHeader, "Not supported");
    // The hints box writes the switch at once.
    aDialog->mHintsCheckbox->SetChecked(true, true);
    // The switch is read while the dialog is still open, so a version that waited for DONE would
    // fail here.
    EXPECT_TRUE(aGame->AreHintsDisabled());
}

TEST(OptionsDialog, TheEffectsSliderSamplesAtMostEveryHalfSecond)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    ShowOptionsDialog(aGame.get(), false);
    auto* aDialog = dynamic_cast<OptionsDialog*>(aGame->GetDialog(DIALOG_OPTIONS));
    ASSERT_NE(aDialog, nullptr);
    int aSamples = 0;
    // Counting starts from the stamp the new dialog holds, so its initial value is not taken for a
    // sample.
    int aLastStamp = aDialog->mSampleStamp;
    for (int i = 0; i < 200; ++i) {
        aDialog->Update();
        // The slider moves on every update, which leaves the time limit as the one thing that
        // holds samples back. Four samples in 200 updates make one for every 50.
        aDialog->OnSliderValueChanged(OptionsDialog::ID_SFX, 0.5);
        if (aDialog->mSampleStamp != aLastStamp) {
            ++aSamples;
            aLastStamp = aDialog->mSampleStamp;
        }
    }
    EXPECT_EQ(aSamples, 4);
    EXPECT_DOUBLE_EQ(aGame->GetSfxVolume(), 0.5);
    aDialog->OnSliderValueChanged(OptionsDialog::ID_MUSIC, 0.25);
    EXPECT_DOUBLE_EQ(aGame->GetMusicVolume(), 0.25);
}

TEST(OptionsDialog, MainMenuFromAPuzzleStoresItLeavesAndCloses)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    GameBed::AddPlayer(*aGame, "Anna");
    aGame->mGameScreen = new GameScreen(aGame.get());
    aGame->AddScreen(aGame->mGameScreen);
    ShowOptionsDialog(aGame.get(), true);
    auto* aDialog = dynamic_cast<OptionsDialog*>(aGame->GetDialog(DIALOG_OPTIONS));
    ASSERT_NE(aDialog, nullptr);
    // The dialog closes itself inside its own handler, so aDialog is not used after this call; the
    // checks below ask the game instead.
    aDialog->OnButtonRelease(OptionsDialog::ID_MAIN_MENU);
    EXPECT_EQ(aGame->mGameScreen, nullptr);
    EXPECT_NE(aGame->mMainMenu, nullptr);
    EXPECT_EQ(aGame->GetDialog(DIALOG_OPTIONS), nullptr);
    // The flush comes last, when the handler has returned. Deleting the dialog earlier would
    // destroy it while its own method was still running.
    aGame->FlushDeletedWidgets();
}

TEST(GameDialogs, CreditsAndMessagesStandWhereTheyShould)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->ShowCredits();
    Quib::Dialog* aCredits = aGame->GetDialog(DIALOG_CREDITS);
    ASSERT_NE(aCredits, nullptr);
    EXPECT_EQ(aCredits->mWidth, 420);
    EXPECT_EQ(aCredits->mHeight, 396);
    EXPECT_EQ(aCredits->mY, 240 - 396 / 2);
    // The last two arguments shift the box. Down the screen that gives 240 - 200 / 2 - 60 = 80;
    // across, the box is centred on 276 + 130 = 406 and not on the screen's middle at 320.
    MessageDialog* aMessage = ShowMessage(aGame.get(), 260, 200, "", "Hello", 0, -60);
    EXPECT_EQ(aMessage->mX, 276);
    EXPECT_EQ(aMessage->mY, 80);
    EXPECT_EQ(aGame->GetDialog(DIALOG_MESSAGE), aMessage);
    // A height of -1 asks for one that fits the text. This call also closes the message before it,
    // so aMessage must not be used from here on.
    MessageDialog* aFitted = ShowMessage(aGame.get(), 250, -1, "", "Hello");
    EXPECT_GE(aFitted->mHeight, 50) << "the text's height + 50";
    EXPECT_EQ(aGame->GetDialog(DIALOG_MESSAGE), aFitted) << "a new message replaces the open one";
    const char* aLong = "Click on the bright spots to slide in tiles. You can only place a tile if there's one "
                        "behind the empty spot to stop it.";
    // At a width of 250 this text needs several lines, which tests the fitted height where the
    // one-word message could not.
    MessageDialog* aLesson = ShowMessage(aGame.get(), 250, -1, "", aLong);
    EXPECT_GE(aLesson->mHeight, aLesson->GetPreferredHeight(250)) << "the OK button stays below the text";
}

TEST(GameDialogs, CentredDialogsStackAndFallBackToTheTop)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Quib::Dialog* aFirst = aGame->DoDialog(40, true, "A", "text", "OK", Quib::BUTTONS_FOOTER);
    // The open dialog ends at 60 + 100 = 160, and the next one is placed 10 below it, at 170, if
    // it fits.
    aFirst->Resize(100, 60, 400, 100);
    // Replaces the height worked out from the text with a number the test can set, so each limit
    // can be hit to the pixel.
    struct Sized : GameDialog {
        using GameDialog::GameDialog;
        int GetPreferredHeight(int) override { return mPreferred; }
        int mPreferred = 400;
    };
    Sized aDialog(aGame.get(), nullptr, nullptr, 41, true, "B", "x", "", Quib::BUTTONS_NONE, nullptr);
    SetupCentredDialog(aGame.get(), &aDialog, 300);
    EXPECT_EQ(aDialog.mY, 10) << "90 + 60 + 20 + 400 passes 470";
    EXPECT_EQ(aDialog.mX, (640 - aDialog.mWidth) / 2);
    aDialog.mPreferred = 200;
    SetupCentredDialog(aGame.get(), &aDialog, 300);
    // 170 + 200 = 370 stays within 470, so stacking works this time; with 400 it would have ended
    // at 570.
    EXPECT_EQ(aDialog.mY, 170) << "below the open dialog";
    aGame->KillDialog(40);
    aDialog.mPreferred = 380;
    SetupCentredDialog(aGame.get(), &aDialog, 300);
    EXPECT_EQ(aDialog.mY, 90) << "90 + 380 is exactly 470";
    aDialog.mPreferred = 381;
    SetupCentredDialog(aGame.get(), &aDialog, 300);
    // One pixel more gives 90 + 381 = 471, which passes the limit, so the dialog falls back to 10
    // even with no other dialog open.
    EXPECT_EQ(aDialog.mY, 10);
    // A picture above the box: the box itself stands at 90.
    aDialog.mBackgroundInsets[1] = 30;
    aDialog.mPreferred = 200;
    SetupCentredDialog(aGame.get(), &aDialog, 300);
    // The top inset of 30 is taken off the usual 90, which puts the widget at 60 and its box at 60
    // + 30 = 90.
    EXPECT_EQ(aDialog.mY, 60);
}
