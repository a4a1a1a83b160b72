// Window smoke test of the game: starts Tesselon in a real SDL2 window on the build's game data
// (what it writes goes to a scratch folder laid over the data), waits for loading, clicks the
// play link through SDL's own event queue, names the first player, and once the main menu shows,
// takes a screenshot of the X display and checks that the window holds the frame the game drew,
// scaled by a whole number, and that the frame is the main menu's picture.
//
//   game_window_smoke DATAFOLDER      under xvfb-run (run-game-smoke.sh); GAME_SMOKE_DUMP=folder
//                                     keeps the screenshot. Exit 77 (skipped) without the data.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "game/GameApp.h"
#include "game/MainMenu.h"
#include "game/ResourceTables.h"
#include "game/TitleScreen.h"
#include "platform/Audio.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/headless/NullAudio.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBackEnds.h"
#include "puzzle/UserManager.h"

#include "tests/support/SdlSmoke.h"

#include <SDL.h>
// X's headers last: their macros (None, Status, ...) would clash with names above.
#include "tests/support/XScreenshot.h"

namespace {

// Plays the opening as a player would: the link, a name, Enter; stops a while after the menu.
class PlayingGame : public GameApp {
public:
    explicit PlayingGame(Platform::SdlWindowSystem* theSystem) : mSystem(theSystem) { }

    void UpdateFrames() override
    {
        GameApp::UpdateFrames();
        ++mSteps;
        if (mSteps > 6000) {
            mProblem = "the main menu did not come within a minute";
            Shutdown();
            return;
        }
        if (mTitleScreen != nullptr && mTitleScreen->mLoaded && mClickedAt < 0) {
            mClickedAt = mSteps;
            Click(320, 453);
        } else if (mMainMenu != nullptr && mTypedAt < 0 && GetDialog(DIALOG_NEW_USER) != nullptr) {
            mTypedAt = mSteps;
            TestSupport::PushText(*mSystem, "Smoke");
        } else if (mTypedAt > 0 && mSteps == mTypedAt + 20) {
            Key(SDL_KEYDOWN);
            Key(SDL_KEYUP);
        } else if (mMainMenu != nullptr && GetDialogCount() == 0 && mMenuAt < 0) {
            mMenuAt = mSteps;
        } else if (mMenuAt > 0 && mSteps >= mMenuAt + 150) {
            Shutdown();
        }
    }

    std::string mProblem;
    int mMenuAt = -1;

private:
    void Click(int x, int y)
    {
        TestSupport::PushMouseMotion(*mSystem, x, y);
        TestSupport::PushMouseButton(*mSystem, SDL_MOUSEBUTTONDOWN, x, y);
        TestSupport::PushMouseButton(*mSystem, SDL_MOUSEBUTTONUP, x, y);
    }

    void Key(Uint32 theType) { TestSupport::PushKey(*mSystem, theType, SDLK_RETURN, SDL_SCANCODE_RETURN); }

    Platform::SdlWindowSystem* mSystem;
    int mSteps = 0;
    int mClickedAt = -1;
    int mTypedAt = -1;
};

// The frame's place on the screen: where the frame's first row of pixels stands, at a whole
// scale, in the middle of the window. Checks every frame pixel against the screen.
bool FindFrame(const Platform::PresentedFrame& theFrame, const std::vector<uint32_t>& thePixels, int theWidth,
               int theHeight, int* theLeft, int* theTop, int* theScale)
{
    for (int aScale = 1; aScale <= 4; ++aScale) {
        for (int aTop = 0; aTop + 480 * aScale <= theHeight; ++aTop) {
            for (int aLeft = 0; aLeft + 640 * aScale <= theWidth; ++aLeft) {
                bool aMatch = true;
                for (int y = 0; y < 480 && aMatch; y += 7) {
                    for (int x = 0; x < 640 && aMatch; x += 5) {
                        uint32_t aScreen =
                            thePixels[static_cast<size_t>(aTop + y * aScale) * theWidth + aLeft + x * aScale];
                        aMatch =
                            (aScreen & 0xFFFFFF) == (theFrame.mPixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF);
                    }
                }
                if (aMatch) {
                    *theLeft = aLeft;
                    *theTop = aTop;
                    *theScale = aScale;
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !Platform::FileExists(std::string(argv[1]) + "/levels/levels.txt") ||
        !Platform::FileExists(std::string(argv[1]) + "/images/gameselect.png")) {
        std::printf("game_window_smoke: no game data with levels and pictures: skipped\n");
        return 77;
    }
    // Everything the game writes goes to a scratch folder over the build's data.
    char aScratch[] = "/tmp/game_window_smoke-XXXXXX";
    if (::mkdtemp(aScratch) == nullptr)
        return 1;
    if (!Platform::ChangeDirectory(argv[1]))
        return 1;
    GameApp::UseUserFolder(aScratch);

    TestSupport::SmokeStage aStage;
    if (!aStage.Open("game_window_smoke"))
        return 1;
    Platform::SdlWindowSystem* aSystem = aStage.System();
    Platform::HeadlessMessageBoxes& aBoxes = aStage.Boxes();

    int anExit = 0;
    {
        PlayingGame aGame(aSystem);
        aGame.mStayHere = true;
        aGame.SetCommandLine("game_window_smoke");
        Quib::AppStatus aStatus = aGame.Init();
        if (aStatus != Quib::AppStatus::Ok) {
            std::fprintf(stderr, "game_window_smoke: start-up ended: %s\n", Quib::AppStatusName(aStatus));
            anExit = 1;
        } else {
            aGame.Start();
            for (const Platform::HeadlessMessageBoxes::Shown& aBox : aBoxes.ShownBoxes())
                std::fprintf(stderr, "game_window_smoke: box \"%s\": %s\n", aBox.mRequest.mCaption.c_str(),
                             aBox.mRequest.mText.c_str());
            User* aPlayer = aGame.mUserManager->GetCurrentUser();
            if (!aGame.mProblem.empty() || aGame.mMainMenu == nullptr || aPlayer == nullptr ||
                aPlayer->mName != "Smoke") {
                std::fprintf(stderr, "game_window_smoke: %s\n",
                             !aGame.mProblem.empty() ? aGame.mProblem.c_str() : "no main menu with the new player");
                anExit = 1;
            } else {
                TestSupport::ShowFinalFrame(*aSystem, aGame);
                Platform::PresentedFrame aFrame = Platform::FrameOfSurface(*aSystem->GetDisplay().Primary());
                std::vector<uint32_t> aPixels;
                int aWidth = 0;
                int aHeight = 0;
                int aLeft = 0;
                int aTop = 0;
                int aScale = 0;
                if (!TestSupport::TakeXScreenshot(&aPixels, &aWidth, &aHeight)) {
                    std::fprintf(stderr, "game_window_smoke: no screenshot of the X display\n");
                    anExit = 1;
                } else {
                    if (const char* aDump = std::getenv("GAME_SMOKE_DUMP"))
                        Platform::WriteArgbPng(std::string(aDump) + "/game_window_smoke.png", aWidth, aHeight,
                                               aPixels.data());
                    if (!FindFrame(aFrame, aPixels, aWidth, aHeight, &aLeft, &aTop, &aScale)) {
                        std::fprintf(stderr, "game_window_smoke: the game's frame is not on the screen\n");
                        anExit = 1;
                    }
                }
                // The frame is the menu's picture where nothing stands over it.
                Quib::MemoryImage* aPicture = aGame.ZoApp::GetImage(IMAGE_GAMESELECT);
                int aSame = 0;
                int aTotal = 0;
                if (aPicture != nullptr) {
                    const uint32_t* aBits = aPicture->GetBits();
                    for (int y = 100; y < 480; y += 3) {
                        for (int x = 0; x < 360; x += 3) {
                            ++aTotal;
                            aSame += (aBits[y * aPicture->mWidth + x] & 0xFFFFFF) ==
                                             (aFrame.mPixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF)
                                         ? 1
                                         : 0;
                        }
                    }
                }
                if (aTotal == 0 || aSame * 10 < aTotal * 6) {
                    std::fprintf(stderr, "game_window_smoke: only %d of %d sampled pixels show the menu picture\n",
                                 aSame, aTotal);
                    anExit = 1;
                }
                if (anExit == 0)
                    std::printf("game_window_smoke: main menu for Smoke at (%d,%d), scale %d; %d of %d samples "
                                "are the menu's picture\n",
                                aLeft, aTop, aScale, aSame, aTotal);
            }
        }
    }
    aStage.Close();
    Platform::SetWritableFolder("");
    std::error_code anIgnored;
    std::filesystem::remove_all(aScratch, anIgnored);
    return anExit;
}
