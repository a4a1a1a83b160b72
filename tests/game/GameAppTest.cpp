// The game application: start-up, ownership, screen switching, dialogs by id, temples.
#include <gtest/gtest.h>

#include "framework/widgets/Dialog.h"
#include "framework/widgets/MoreGamesButton.h"
#include "game/GameDialog.h"
#include "game/GameScreen.h"
#include "game/GameWidgets.h"
#include "game/HelpScreen.h"
#include "game/IslandMap.h"
#include "game/MainMenu.h"
#include "game/MoreGamesScreen.h"
#include "game/StoryScreen.h"
#include "game/TempleScreen.h"
#include "game/TitleScreen.h"
#include "game/UserDialogs.h"
#include "puzzle/Exception.h"
#include "puzzle/LevelData.h"
#include "tests/game/GameTestSupport.h"
#include "tests/platform/Unprivileged.h"

#include <sys/stat.h>
#include <unistd.h>

using GameTest::GameBed;

// The game is only constructed here, never started, so the colours have to be there without Init.
// An index without a colour gives a null pointer, which callers must check before use. The table
// covers the gap at 2 as well as one index past each end, -1 and 4.
TEST(GameApp, ThemeColoursExistForIndexesZeroOneAndThree)
{
    GameTest::TestGame aGame;
    struct Case {
        int mIndex;
        bool mExists;
        int mRed, mGreen, mBlue;
    };
    const Case kCases[] = {{0, true, 26, 94, 73},   {1, true, 57, 121, 104}, {2, false, 0, 0, 0},
                           {3, true, 73, 140, 122}, {4, false, 0, 0, 0},     {-1, false, 0, 0, 0}};
    for (const Case& aCase : kCases) {
        Quib::Color* aColor = aGame.GetThemeColor(aCase.mIndex);
        ASSERT_EQ(aColor != nullptr, aCase.mExists) << "index " << aCase.mIndex;
        if (aColor != nullptr) {
            EXPECT_EQ(aColor->mRed, aCase.mRed);
            EXPECT_EQ(aColor->mGreen, aCase.mGreen);
            EXPECT_EQ(aColor->mBlue, aCase.mBlue);
            EXPECT_EQ(aColor->mAlpha, 255);
        }
    }
}

TEST(GameApp, ConstructorNamesTheProduct)
{
    GameTest::TestGame aGame;
    EXPECT_EQ(aGame.mProdName, "Tesselon");
    EXPECT_EQ(aGame.mRegKey, "Venmoor\\Tesselon");
    // rfind with start position 0 can match only at the beginning, so this is a prefix test: the
    // title must start with the name and a space, and the text after them is left open.
    EXPECT_EQ(aGame.mTitle.rfind("Tesselon ", 0), 0u);
    EXPECT_EQ(aGame.mSaveCheckValue, 1);
    EXPECT_DOUBLE_EQ(aGame.mMusicVolume, 0.595);
    EXPECT_EQ(aGame.mLastPlayedPuzzle, -1);
    EXPECT_EQ(aGame.mCurrentTemple, -1);
}

// After Init only the title screen is up. The animation and particle libraries must still be null
// at this point, because TitleScreenDone makes them, as
// LeavingTheTitleMakesTheLibrariesAndAsksForAPlayer checks.
TEST(GameApp, InitBuildsTheModelAndTheTitleScreen)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    ASSERT_NE(aGame->mLevelData, nullptr);
    ASSERT_NE(aGame->mMaxedScores, nullptr);
    ASSERT_NE(aGame->mUserManager, nullptr);
    ASSERT_NE(aGame->mTitleScreen, nullptr);
    EXPECT_EQ(aGame->mTitleScreen->mWidth, 640);
    EXPECT_EQ(aGame->mTitleScreen->mHeight, 480);
    EXPECT_EQ(aGame->mAnimations, nullptr);
    EXPECT_EQ(aGame->mParticles, nullptr);
    // The model reads through the application, so a demo records it.
    EXPECT_TRUE(Mozar::DataFileExists("levels/levels.txt"));
}

TEST(GameApp, MalformedScoreFileStopsStartUpWithItsText)
{
    GameBed aBed;
    // GameBed has already changed into its scratch folder, so the relative path lands there. The
    // file must be in place before Init, which loads the scores.
    TestSupport::WriteFileText("levels/maxedscores.txt", "not-a-uuid#12#abc#\n");
    GameTest::TestGame aGame;
    // Prepare is called directly instead of Start, because Start expects Init to return Ok and
    // would fail the test here.
    aBed.Prepare(aGame);
    std::string aText;
    try {
        // The exception is required and not merely tolerated: if Init returned normally, aText
        // would stay empty and the comparison below would fail.
        aGame.Init();
    } catch (const Utility::Exception& anError) {
        aText = anError.what();
    }
    EXPECT_EQ(aText, "levels/maxedscores.txt is damaged (couldn't convert the string to a uuid); it was kept as "
                     "levels/maxedscores.txt.damaged");
    // The damaged content has to survive byte for byte under the new name, so that a player's
    // scores can still be recovered by hand.
    EXPECT_EQ(TestSupport::ReadFileText("levels/maxedscores.txt.damaged"), "not-a-uuid#12#abc#\n");
}

TEST(GameApp, ExitWritesTheScoreFileOnceAndSavesPlayers)
{
    GameBed aBed;
    {
        auto aGame = aBed.Start();
        GameBed::AddPlayer(*aGame, "Anna");
        // AddPlayer has already saved the player, so both files are removed first. Their presence
        // at the end then proves that leaving the game wrote them.
        Platform::RemoveFile("levels/maxedscores.txt");
        Platform::RemoveFile("users/directory.txt");
        int aWrites = 0;
        struct Counter : Quib::AppObserver {
            int* mWrites;
            void FileWritten(const std::string& thePath, const uint8_t*, int, bool) override
            {
                // A substring search is used so that the file counts whatever folder stands before
                // its name.
                if (thePath.find("maxedscores") != std::string::npos)
                    ++*mWrites;
            }
        } aCounter;
        aCounter.mWrites = &aWrites;
        aGame->mObserver = &aCounter;
        aGame->Shutdown();
        // The game is destroyed by hand while aCounter is still alive. At the end of the block
        // aCounter, declared later, would go first, and a write from the game's destructor would
        // reach a dead observer. It also puts the destructor's writes into the count, so Shutdown
        // and destructor together may write the scores only once.
        aGame.reset();
        EXPECT_EQ(aWrites, 1);
    }
    EXPECT_TRUE(Platform::FileExists("levels/maxedscores.txt"));
    EXPECT_TRUE(Platform::FileExists("users/directory.txt"));
}

// The bed adds no player, and that is what makes the new-player dialog appear when the title is
// left. The music is checked through RecordingMusic's text: song 0, offset 0, speed 0.002.
TEST(GameApp, LeavingTheTitleMakesTheLibrariesAndAsksForAPlayer)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->TitleScreenDone();
    EXPECT_EQ(aGame->mTitleScreen, nullptr);
    ASSERT_NE(aGame->mMainMenu, nullptr);
    EXPECT_NE(aGame->mAnimations, nullptr);
    EXPECT_NE(aGame->mParticles, nullptr);
    EXPECT_NE(dynamic_cast<UserNameDialog*>(aGame->GetDialog(DIALOG_NEW_USER)), nullptr);
    EXPECT_NE(aGame->mMusic->Joined().find("FadeIn(0,0,0.002)"), std::string::npos) << aGame->mMusic->Joined();
}

TEST(GameApp, FirstPlayShowsTheIntroStoryAndTheSecondTheMap)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    User* aUser = GameBed::AddPlayer(*aGame, "Anna");
    aGame->TitleScreenDone();
    aGame->mMainMenu->OnButtonRelease(ZoMainMenu::ID_FIRST_MODE);
    EXPECT_EQ(aGame->mMainMenu, nullptr);
    EXPECT_NE(aGame->mStoryScreen, nullptr);
    EXPECT_TRUE(aUser->mIntroSeen);
    // The first press took the menu down, so the story has to lead back to a new one before the
    // button can be pressed again. With mIntroSeen now set, the same button goes to the map.
    aGame->LeaveStoryToMainMenu();
    aGame->mMainMenu->OnButtonRelease(ZoMainMenu::ID_FIRST_MODE);
    EXPECT_NE(aGame->mIslandMapScreen, nullptr);
}

TEST(GameApp, AStraySaveFileDoesNotTurnPlayIntoNothing)
{
    GameBed aBed;
    Platform::MakeDirectories("Players");
    // The explicit length 4 is needed because the text holds zero bytes; built from the plain
    // literal, the string would end after its first byte.
    TestSupport::WriteFileText("Players/save0.dat", std::string("\x01\0\0\0", 4));
    auto aGame = aBed.Start();
    User* aUser = GameBed::AddPlayer(*aGame, "Anna");
    aUser->mIntroSeen = true;
    aGame->TitleScreenDone();
    // This makes sure the stray file really passes as a save. Otherwise the test would reach the
    // map without ever meeting the case it is about.
    ASSERT_TRUE(aGame->mSaveCheck->IsValidSave(0));
    aGame->mMainMenu->OnButtonRelease(ZoMainMenu::ID_FIRST_MODE);
    EXPECT_NE(aGame->mIslandMapScreen, nullptr);
}

TEST(GameApp, TransitionsLeaveOneScreenOfEachKind)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    // With the intro marked as seen, NewGameMode goes straight to the map instead of the story
    // screen.
    GameBed::AddPlayer(*aGame, "Anna")->mIntroSeen = true;
    aGame->TitleScreenDone();
    aGame->NewGameMode(0);
    ASSERT_NE(aGame->mIslandMapScreen, nullptr);
    // Flora is one of the two levels in the bed's index and has three puzzles. It is chosen before
    // the temple is entered, as a click on the map would not happen here.
    aGame->mLevelData->SetCurrentLevel("Flora");
    aGame->EnterTemple(false);
    EXPECT_EQ(aGame->mIslandMapScreen, nullptr);
    ASSERT_NE(aGame->mTempleScreen, nullptr);
    EXPECT_NE(aGame->mTempleScreen->mFadeOverlay, nullptr) << "the temple opens over a picture of the map";
    aGame->PlayPuzzle(false);
    EXPECT_EQ(aGame->mTempleScreen, nullptr);
    ASSERT_NE(aGame->mGameScreen, nullptr);
    // A new player sees the help first; it holds the game's one pause.
    ASSERT_NE(aGame->mHelpScreen, nullptr);
    EXPECT_EQ(aGame->mPausedCount, 1);
    aGame->CloseHelpScreen();
    EXPECT_EQ(aGame->mHelpScreen, nullptr);
    aGame->LeaveGame();
    EXPECT_EQ(aGame->mGameScreen, nullptr);
    EXPECT_NE(aGame->mTempleScreen, nullptr);
    aGame->LeaveTempleToIslandMap();
    aGame->LeaveIslandMap();
    EXPECT_NE(aGame->mMainMenu, nullptr);
    // No MoreGamesLink string is set, so the call switches to the game's own screen and the menu
    // goes. The next test sets the string and gets the opposite.
    aGame->OpenMoreGamesLink();
    EXPECT_EQ(aGame->mMainMenu, nullptr);
    ASSERT_NE(aGame->mMoreGamesScreen, nullptr);
    aGame->LeaveMoreGamesToMainMenu();
    EXPECT_EQ(aGame->mMoreGamesScreen, nullptr);
    EXPECT_NE(aGame->mMainMenu, nullptr);
    aGame->FlushDeletedWidgets();
}

TEST(GameApp, MoreGamesWithAnAddressOpensItAndKeepsTheMenu)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->SetString("MoreGamesLink", "https://example.invalid/games");
    GameBed::AddPlayer(*aGame, "Anna");
    aGame->TitleScreenDone();
    aGame->OpenMoreGamesLink();
    EXPECT_NE(aGame->mMainMenu, nullptr);
    EXPECT_EQ(aGame->mMoreGamesScreen, nullptr);
    // The recording browser stands in for the real one, so nothing opens on the machine. Comparing
    // the whole list also proves that the address was opened exactly once.
    EXPECT_EQ(aBed.mWeb.Opened(), std::vector<std::string>{"https://example.invalid/games"});
}

TEST(GameApp, HelpFromTheMenuOptionsLeavesThePauseCountAsItWas)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    GameBed::AddPlayer(*aGame, "Anna");
    aGame->TitleScreenDone();
    aGame->ShowOptions();
    // Repeating the round trip exposes a count that drifts: if closing the help failed to give
    // back its pause, the second round would show 2 instead of 1.
    for (int i = 0; i < 3; ++i) {
        aGame->ShowHelpScreen();
        EXPECT_EQ(aGame->mPausedCount, 1);
        aGame->CloseHelpScreen();
        EXPECT_EQ(aGame->mPausedCount, 0);
    }
    aGame->FlushDeletedWidgets();
}

TEST(GameApp, ClosingTheLastDialogFocusesTheIslandMap)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    GameBed::AddPlayer(*aGame, "Anna")->mIntroSeen = true;
    aGame->TitleScreenDone();
    aGame->NewGameMode(0);
    aGame->DoDialog(DIALOG_MESSAGE, true, "a", "b", "OK", Quib::BUTTONS_FOOTER);
    aGame->DoDialog(DIALOG_EXPERT_NOTE, true, "a", "b", "OK", Quib::BUTTONS_FOOTER);
    // Focus is cleared first, so that whatever holds it afterwards got it from the KillDialog
    // calls. The first call leaves a dialog open and must not focus the map; the second closes the
    // last one and must.
    aGame->mWidgetManager->SetFocus(nullptr);
    aGame->KillDialog(DIALOG_EXPERT_NOTE);
    EXPECT_NE(aGame->mWidgetManager->mFocusWidget, aGame->mIslandMapScreen);
    aGame->KillDialog(DIALOG_MESSAGE);
    EXPECT_EQ(aGame->mWidgetManager->mFocusWidget, aGame->mIslandMapScreen);
}

TEST(GameApp, DialogsByIdAreGameDialogsInTheGamesPlace)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Quib::Dialog* aDialog = aGame->DoDialog(DIALOG_RESET_PUZZLE, true, "Reset puzzle?", "text", "", 1);
    ASSERT_NE(dynamic_cast<GameDialog*>(aDialog), nullptr);
    EXPECT_EQ(aDialog->mX, 206);
    EXPECT_EQ(aDialog->mY, 42);
    EXPECT_EQ(aDialog->mWidth, 336);
    EXPECT_EQ(aDialog->mContentInsets[0], 48);
    EXPECT_EQ(aDialog->mContentInsets[1], 60);
    aGame->CenterInPlayArea(aDialog);
    // The play area is the part right of x = 173, which is 640 - 173 = 467 wide. In whole numbers
    // its middle is 233, half the dialog is 168, and 233 - 168 + 173 gives x = 238.
    EXPECT_EQ(aDialog->mX, (640 - 173) / 2 - 336 / 2 + 173);
}

TEST(GameApp, AnUnwritableDataFolderSendsWritesToThePlayersFolder)
{
    GameBed aBed;
    // Written before the player's folder is laid over the data folder, so this file counts as the
    // shipped one.
    TestSupport::WriteFileText("levels/maxedscores.txt", "");
    std::string aUserFolder = aBed.mDir.Path() + "/home/tesselon";
    GameApp::UseUserFolder(aUserFolder);
    // The shipped scores are read beside the player's own, not copied.
    EXPECT_FALSE(Platform::FileExists(aUserFolder + "/levels/maxedscores.txt"));
    {
        auto aGame = aBed.Start();
        GameBed::AddPlayer(*aGame, "Anna");
        aGame->RegistryWriteString("Probe", "x");
        aGame->Shutdown();
    }
    // The overlay is lifted only after the block has destroyed the game, so writes from its
    // destructor go to the player's folder too. From here on the relative paths name the data
    // folder itself.
    Platform::SetWritableFolder("");
    EXPECT_TRUE(Platform::FileExists(aUserFolder + "/users/directory.txt"));
    EXPECT_TRUE(Platform::FileExists(aUserFolder + "/users/1"));
    EXPECT_TRUE(Platform::FileExists(aUserFolder + "/levels/maxedscores.txt")) << "the player's score file";
    EXPECT_FALSE(Platform::FileExists("users/1")) << "nothing written into the data folder";
    EXPECT_FALSE(Platform::FileExists("users/directory.txt"));
    // The next start finds the player through the overlay's listing.
    GameApp::UseUserFolder(aUserFolder);
    // This game is declared after aBed and therefore destroyed before it, while the overlay is
    // still in place; the bed's destructor then lifts it.
    auto aGame = aBed.Start();
    ASSERT_NE(aGame->mUserManager->GetCurrentUser(), nullptr);
    EXPECT_EQ(aGame->mUserManager->GetCurrentUser()->mName, "Anna");
}

TEST(GameApp, DataFolderWritabilityIsJudgedAsThePlayer)
{
    GameBed aBed;
    EXPECT_TRUE(GameApp::DataFolderIsWritable());
    // Only root can switch to another user, and root itself is not held back by permission bits,
    // so the second half needs both. The check above has already run by the time the test is
    // skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "seeing the folder as another player needs root";
    // As "nobody" in a folder that only its owner may write.
    ASSERT_EQ(::chmod(aBed.mDir.Path().c_str(), 0755), 0);
    // Mode 0755 lets others read and enter the folders but leaves writing to the owner.
    for (const char* aFolder : {"levels", "users", "DiVedudoziv", "DiVedudoziv/images"})
        ::chmod(aFolder, 0755);
    int aResult = PlatformTest::RunUnprivileged([] { return GameApp::DataFolderIsWritable() ? 1 : 0; });
    EXPECT_EQ(aResult, 0);
}

TEST(GameApp, TheWriteProbeNeverWritesThroughALink)
{
    GameBed aBed;
    // Links named as the probe names its files, into a file that must keep its bytes.
    TestSupport::WriteFileText("precious.txt", "keep me");
    // The target has to be absolute: a relative one is resolved from the link's own folder, so the
    // link inside levels would point to levels/precious.txt.
    const std::string aTarget = aBed.mDir.Path() + "/precious.txt";
    std::vector<std::string> aLinks = {".tesselon-write-probe", "levels/.tesselon-write-probe"};
    // Besides the two fixed names, this takes the first 50 names built from the process id and a
    // counter. The probe must still answer true with all 52 occupied.
    for (int i = 0; i < 50; ++i)
        aLinks.push_back(".tesselon-write-probe-" + std::to_string(::getpid()) + "-" + std::to_string(i));
    for (const std::string& aLink : aLinks)
        ASSERT_EQ(::symlink(aTarget.c_str(), aLink.c_str()), 0) << aLink;
    EXPECT_TRUE(GameApp::DataFolderIsWritable());
    EXPECT_EQ(TestSupport::ReadFileText("precious.txt"), "keep me");
    struct stat aStat;
    // lstat looks at the link itself, where stat would follow it to precious.txt and could not
    // tell whether the link is still there.
    for (const std::string& aLink : aLinks)
        EXPECT_TRUE(::lstat(aLink.c_str(), &aStat) == 0 && S_ISLNK(aStat.st_mode)) << aLink << " was replaced";
}

TEST(GameApp, ADataFolderNamedWronglyIsNamed)
{
    GameBed aBed;
    TestSupport::WriteFileText("a-file", "");
    struct Case {
        const char* mValue;
        const char* mMessage; // "" when the setting is fine
    };
    const Case kCases[] = {
        {nullptr, ""},
        {"", ""},
        {".", ""},
        {"missing", "TESSELON_DATA_DIR names 'missing', which is not there"},
        {"a-file", "TESSELON_DATA_DIR names 'a-file', which is not a folder"},
    };
    for (const Case& aCase : kCases) {
        // The setting lasts for one turn of the loop, so no case sees the value of the one before.
        TestSupport::ScopedEnv aSet("TESSELON_DATA_DIR", aCase.mValue);
        std::string anError;
        // An empty message marks a good setting, so the call must return true exactly for those
        // cases. As anError is new each time, the next check also proves that a good setting
        // leaves it empty.
        EXPECT_EQ(GameApp::CheckDataFolderSetting(&anError), *aCase.mMessage == 0) << anError;
        EXPECT_EQ(anError, aCase.mMessage);
    }
}

// Without advertisements (no server set) the screen is its picture, four disabled empty openings
// behind it and the back button in front; only the back button reacts.
TEST(GameApp, MoreGamesWithoutAdsShowsFourDisabledOpenings)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    // The screen is opened directly from the title, without the menu and without the choice that
    // OpenMoreGamesLink makes. aScreen may be used only until LeaveMoreGamesToMainMenu takes the
    // screen down.
    aGame->ShowMoreGamesScreen();
    MoreGamesScreen* aScreen = aGame->mMoreGamesScreen;
    ASSERT_NE(aScreen, nullptr);
    for (Quib::MoreGamesButton* aButton : aScreen->mAdButtons) {
        EXPECT_TRUE(aButton->mVisible);
        EXPECT_TRUE(aButton->mDisabled);
    }
    EXPECT_TRUE(aScreen->mBackButton->mVisible);
    EXPECT_FALSE(aScreen->mBackButton->mDisabled);
    aGame->LeaveMoreGamesToMainMenu();
    aGame->FlushDeletedWidgets();
}
