// The studio application layer: its dialog buttons, pause counting, placement, the saved-game
// check, the hint switch, the write probe and the update address.
#include <gtest/gtest.h>

#include "framework/widgets/Dialog.h"
#include "game/GameScreen.h"
#include "game/TempleScreen.h"
#include "platform/DebugOutput.h"
#include "puzzle/LevelData.h"

#include "tests/game/GameTestSupport.h"
#include <sys/stat.h>
#include <unistd.h>

using GameTest::GameBed;

namespace {

// Opens the studio layer's dialogs (and a puzzle for dialog 11), presses theId.
struct ButtonCase {
    // Yes is 2000 plus the dialog's id and No is 3000 plus it: 12013 is Yes in dialog 10013, 3004
    // is No in dialog 4. 999 belongs to no dialog.
    int mId;
    std::vector<int> mGone; // dialogs removed
    std::vector<int> mKept; // dialogs still open
    bool mQuit;             // a quit was asked for (or the program shut down)
    // The puzzle screen is gone and a temple screen has taken its place.
    bool mLeftGame;
};

} // namespace

TEST(ZoApp, DialogButtonsTable)
{
    // Either answer in dialog 13, 10013 or 20013 closes all three of them, while the other dialogs
    // close alone.
    const ButtonCase kCases[] = {
        {2004, {4}, {11, 13, 10013, 20013, 14}, true, false},
        {3004, {4}, {11, 14}, false, false},
        {2011, {11}, {4}, false, true},
        {3011, {11}, {4}, false, false},
        {2013, {13, 10013, 20013}, {4}, false, false},
        // Yes to a newer version quits only when its page went to the browser; here there is none.
        {12013, {13, 10013, 20013}, {4}, false, false},
        {22013, {13, 10013, 20013}, {4}, false, false},
        {13013, {13, 10013, 20013}, {4}, false, false},
        {3013, {13, 10013, 20013}, {4}, false, false},
        {2014, {14}, {4}, true, false},
        {2099, {99}, {4}, false, false},
        {3099, {99}, {4}, false, false},
        {999, {}, {4, 99}, false, false},
    };
    for (const ButtonCase& aCase : kCases) {
        SCOPED_TRACE("button " + std::to_string(aCase.mId));
        // A fresh game for each button, since a press may end the game or change its screen.
        GameBed aBed;
        auto aGame = aBed.Start();
        ASSERT_FALSE(aGame->mShutdown);
        // A puzzle is played in a temple, where leaving it leads back to.
        aGame->mLevelData->SetCurrentLevel("Flora");
        aGame->mGameScreen = new GameScreen(aGame.get());
        aGame->AddScreen(aGame->mGameScreen);
        // All seven are open at once, so a press that closes too much or too little shows up.
        for (int anId : {4, 11, 13, 10013, 20013, 14, 99})
            aGame->DoDialog(anId, true, "h", "l", "OK", Quib::BUTTONS_YES_NO);
        // Rules out an earlier shutdown, so a quit seen below comes from the press.
        ASSERT_FALSE(aGame->mShutdown);
        aGame->OnButtonRelease(aCase.mId);
        for (int anId : aCase.mGone)
            EXPECT_EQ(aGame->GetDialog(anId), nullptr) << "dialog " << anId;
        for (int anId : aCase.mKept)
            EXPECT_NE(aGame->GetDialog(anId), nullptr) << "dialog " << anId;
        // Quitting has two stages, a request and then the shutdown; either one counts here.
        EXPECT_EQ(aGame->mQuitRequested || aGame->mShutdown, aCase.mQuit);
        EXPECT_EQ(aGame->mGameScreen == nullptr && aGame->mTempleScreen != nullptr, aCase.mLeftGame);
        // Frees the widgets put aside for deletion before the game itself goes.
        aGame->FlushDeletedWidgets();
    }
}

TEST(ZoApp, QuitWaitsForTheNextUpdate)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->ShowQuitDialog();
    Quib::Dialog* aQuit = aGame->GetDialog(DIALOG_QUIT);
    ASSERT_NE(aQuit, nullptr);
    EXPECT_EQ(aQuit->mDialogHeader, "QUIT");
    EXPECT_EQ(aQuit->mDialogLines, "Are you sure you want to\nquit the game?");
    // Centred on the 640-pixel width, with the dialog's own width halved in whole numbers.
    EXPECT_EQ(aQuit->mX, 320 - aQuit->mWidth / 2);
    // Yes in dialog 4, the quit dialog. The press only records the request; the next UpdateFrames
    // carries it out.
    aGame->OnButtonRelease(2004);
    EXPECT_TRUE(aGame->mQuitRequested);
    EXPECT_FALSE(aGame->mShutdown);
    aGame->UpdateFrames();
    EXPECT_TRUE(aGame->mShutdown);
}

TEST(ZoApp, PauseCountsAndReportsEachChange)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Platform::DebugCapture aCapture;
    aGame->Pause(false);
    EXPECT_EQ(aGame->mPausedCount, 0);
    EXPECT_EQ(aCapture.Text(), "") << "a release at 0 does nothing at all";
    // The count goes 0, 1, 2, 1. Each Pause(true) needs its own Pause(false), and the game stays
    // paused until the count is back at 0.
    aGame->Pause(true);
    aGame->Pause(true);
    aGame->Pause(false);
    EXPECT_EQ(aGame->mPausedCount, 1);
    EXPECT_TRUE(aGame->IsPaused());
    EXPECT_NE(aCapture.Text().find("ZoApp::Pause(true), mPausedCount was 0, is now 1.\n"), std::string::npos);
    EXPECT_NE(aCapture.Text().find("ZoApp::Pause(false), mPausedCount was 2, is now 1.\n"), std::string::npos);
    // The last report: was paused, is paused, count 1.
    EXPECT_NE(aCapture.Text().rfind("theWasPaused == true, theIsPaused == true, "), std::string::npos);
}

TEST(ZoApp, CenterWidgetHalvesTowardsZero)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Quib::Widget aWidget;
    aWidget.Resize(0, 0, 300, 201);
    aGame->CenterWidget(&aWidget);
    EXPECT_EQ(aWidget.mX, 170);
    // The two halves are taken separately: 480 / 2 - 201 / 2 = 240 - 100 = 140, where (480 - 201)
    // / 2 would give 139.
    EXPECT_EQ(aWidget.mY, 140);
    // A null widget is accepted and ignored.
    aGame->CenterWidget(nullptr);
}

TEST(ZoApp, SavedGameCheckTable)
{
    struct Case {
        const char* mName;
        bool mWrite;
        // The cases with zero bytes give their length, as a plain literal would stop at the first
        // zero and lose the rest of the word.
        std::string mBytes;
        bool mValid;
    };
    // A save is valid when its first four bytes, lowest first, make the number 1. Bytes the file
    // lacks count as 0, so a single byte 1 is enough, and whatever follows the word is ignored.
    const Case kCases[] = {
        {"missing", false, "", false},
        {"empty reads as 0", true, "", false},
        {"one byte holding 1", true, std::string("\x01", 1), true},
        {"word 1", true, std::string("\x01\0\0\0", 4), true},
        {"word 2", true, std::string("\x02\0\0\0", 4), false},
        {"word 1 and more", true, std::string("\x01\0\0\0junk", 8), true},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        GameBed aBed;
        if (aCase.mWrite) {
            Platform::MakeDirectories("Players");
            // The digit in the name is the number passed to IsValidSave below. The path is
            // relative, so the file is written only once the bed is set up.
            TestSupport::WriteFileText("Players/save3.dat", aCase.mBytes);
        }
        auto aGame = aBed.Start();
        EXPECT_EQ(aGame->mSaveCheck->IsValidSave(3), aCase.mValid);
    }
}

TEST(ZoApp, HintSwitchKeptInTheRegistryAsANumber)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    EXPECT_FALSE(aGame->AreHintsDisabled()) << "a fresh registry";
    // The qualified name runs ZoApp's own version even if the game class overrides it.
    aGame->ZoApp::SetHintsDisabled(true);
    EXPECT_TRUE(aGame->AreHintsDisabled());
    aGame->ZoApp::SetHintsDisabled(false);
    EXPECT_FALSE(aGame->AreHintsDisabled());
    // Replaces the number under the same name with text. Only a number is accepted, so even "1"
    // reads as hints allowed.
    aGame->RegistryWriteString("HintsDisabled", "1");
    EXPECT_FALSE(aGame->AreHintsDisabled()) << "a string is not the switch";
}

TEST(ZoApp, WriteProbeTriesTheFoldersTheGameWrites)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    EXPECT_TRUE(aGame->WriteProbe());
    EXPECT_TRUE(Platform::FileExists("data/writeprobe.txt"));
    EXPECT_FALSE(Platform::FileExists("users/writeprobe.txt")) << "the other probes are removed";
    std::string aValue;
    EXPECT_TRUE(aGame->RegistryReadString("WriteProbe", &aValue));
    EXPECT_EQ(aValue, "Success");
    if (::geteuid() != 0) {
        // Root writes anywhere, so the refusal can only be seen as a normal user.
        Platform::RemoveFile("users/directory.txt");
        // Mode 0555 lets the folder be read and entered but not written. If the change failed, the
        // refusal expected next would prove nothing, so the test stops here.
        ASSERT_EQ(::chmod("users", 0555), 0);
        // EXPECT rather than ASSERT, so that a failure still reaches the chmod below and the
        // folder does not stay read-only.
        EXPECT_FALSE(aGame->WriteProbe());
        ::chmod("users", 0755);
    }
}

TEST(ZoApp, UpdateAddressEscapesItsValues)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    // Without a server the result is an empty string, not an address with its front part absent.
    EXPECT_EQ(aGame->UpdateCheckUrl(), "") << "no server set";
    aGame->SetString("UpdateServer", "https://updates.example.invalid");
    aGame->mProductVersion = "1.0 beta";
    // These characters would break the query if left as they are: a bare & would start another
    // parameter. Each becomes a percent sign and its hex code, so & turns into %26 and the line
    // break into %0D%0A.
    aGame->mReferId = "a&b=c\r\nX";
    EXPECT_EQ(
        aGame->UpdateCheckUrl(),
        "https://updates.example.invalid/win32updatecheck2.php?prod=Tesselon&ver=1.0%20beta&referid=a%26b%3Dc%0D%0AX");
}
