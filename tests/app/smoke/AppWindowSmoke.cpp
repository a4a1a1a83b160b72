// Window smoke test of the framework program: runs it in a real SDL2 window with SDL's audio
// (clicks on tiles and controls and typed keys pushed through SDL's own event queue), checks the
// notifications, that each sounding click started a voice on the audio device and that the music
// went round its loop, then takes a screenshot of the X display and checks that it shows the frame
// the program's state says it drew, scaled by a whole number.
//
//   app_window_smoke        under xvfb-run (run-app-smoke.sh); APP_SMOKE_DUMP=folder keeps the PNG
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "examples/showcase/Showcase.h"
#include "platform/Audio.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/headless/NullAudio.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBackEnds.h"

#include "tests/support/SdlSmoke.h"

#include <SDL.h>
// X's headers last: their macros (None, Status, ...) would clash with names above.
#include "tests/support/XScreenshot.h"

namespace {

using Examples::Showcase;

// The showcase, clicking two tiles and some controls through SDL at fixed updates after loading,
// typing into the edit field, then stopping once the music had time to go round.
class ClickingShowcase : public Showcase {
public:
    explicit ClickingShowcase(Platform::SdlWindowSystem* theSystem) : Showcase(0, true), mSystem(theSystem) { }

    void UpdateFrames() override
    {
        Showcase::UpdateFrames();
        if (!mLoaded)
            return;
        if (mStart < 0)
            mStart = mUpdateCount;
        static const int kClicks[][2] = {{60, 60}, {300, 200}, {400, 122}, {540, 157}, {505, 158}};
        int aStep = mUpdateCount - mStart;
        int anIndex = aStep / 20 - 1;
        if (anIndex >= 0 && anIndex < 5 && aStep % 20 == 0)
            Push(SDL_MOUSEBUTTONDOWN, kClicks[anIndex][0], kClicks[anIndex][1]);
        else if (anIndex >= 0 && anIndex < 5 && aStep % 20 == 5)
            Push(SDL_MOUSEBUTTONUP, kClicks[anIndex][0], kClicks[anIndex][1]);
        else if (aStep == 130)
            TestSupport::PushText(*mSystem, "Go");
        else if (aStep == 140)
            TestSupport::PushKey(*mSystem, SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
        else if (aStep == 142)
            TestSupport::PushKey(*mSystem, SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN);
        else if (aStep >= 200)
            Shutdown();
    }

private:
    void Push(uint32_t theType, int x, int y)
    {
        TestSupport::PushMouseMotion(*mSystem, x, y);
        TestSupport::PushMouseButton(*mSystem, theType, x, y);
    }

    Platform::SdlWindowSystem* mSystem;
    int mStart = -1;
};

// Counts the voices started on a device that keeps no log of its own.
void CountStart(void* theCount, const Platform::SoundBuffer&, bool)
{
    ++*static_cast<std::atomic<int>*>(theCount);
}

// Finds the frame on the screen by its background colour and lets the program check every pixel
// of it (one screen pixel per frame pixel at the scale).
bool CheckScreen(const Showcase& theApp, const std::vector<uint32_t>& thePixels, int theWidth, int theHeight)
{
    int aLeft = theWidth;
    int aTop = theHeight;
    int aRight = -1;
    int aBottom = -1;
    for (int y = 0; y < theHeight; ++y) {
        for (int x = 0; x < theWidth; ++x) {
            if (thePixels[static_cast<size_t>(y) * theWidth + x] != Showcase::kBackground)
                continue;
            aLeft = std::min(aLeft, x);
            aTop = std::min(aTop, y);
            aRight = std::max(aRight, x + 1);
            aBottom = std::max(aBottom, y + 1);
        }
    }
    if (aRight < 0) {
        std::fprintf(stderr, "app_window_smoke: the frame is not on the screen\n");
        return false;
    }
    int aScale = (aRight - aLeft) / 640;
    if (aScale < 1 || aRight - aLeft != 640 * aScale || aBottom - aTop != 480 * aScale) {
        std::fprintf(stderr, "app_window_smoke: frame box (%d,%d)-(%d,%d) is no whole scale of 640 x 480\n", aLeft,
                     aTop, aRight, aBottom);
        return false;
    }
    Platform::PresentedFrame aFrame;
    aFrame.mWidth = 640;
    aFrame.mHeight = 480;
    aFrame.mPixels.resize(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            aFrame.mPixels[static_cast<size_t>(y) * 640 + x] =
                thePixels[static_cast<size_t>(aTop + y * aScale) * theWidth + aLeft + x * aScale];
    std::string aProblem = theApp.CheckFrame(aFrame);
    if (!aProblem.empty()) {
        std::fprintf(stderr, "app_window_smoke: on the screen, %s\n", aProblem.c_str());
        return false;
    }
    std::printf("app_window_smoke: frame at (%d,%d), scale %d, as drawn\n", aLeft, aTop, aScale);
    return true;
}

} // namespace

int main()
{
    // The null device, where SDL's audio is missing, keeps its own log of started voices.
    TestSupport::SmokeStage aStage;
    if (!aStage.Open("app_window_smoke"))
        return 1;
    Platform::SdlWindowSystem* aSystem = aStage.System();
    Platform::AudioDevice* anAudio = &aStage.Audio();
    std::atomic<int> aStartCount{0};
    auto* aNullAudio = dynamic_cast<Platform::NullAudioDevice*>(anAudio);
    if (aNullAudio == nullptr)
        anAudio->Mixer().SetStartHook(&CountStart, &aStartCount);
    std::printf("app_window_smoke: audio device %s\n", anAudio->Name());

    int anExit = 0;
    {
        ClickingShowcase anApp(aSystem);
        anApp.SetCommandLine("app_window_smoke");
        Quib::AppStatus aStatus = anApp.Init();
        if (aStatus != Quib::AppStatus::Ok) {
            std::fprintf(stderr, "app_window_smoke: start-up ended: %s\n", Quib::AppStatusName(aStatus));
            anExit = 1;
        } else {
            anApp.Start();
            int anOn = 0;
            for (int r = 0; r < Showcase::kRows; ++r)
                for (int c = 0; c < Showcase::kColumns; ++c)
                    anOn += anApp.IsTileOn(c, r) ? 1 : 0;
            if (anOn != 2) {
                std::fprintf(stderr, "app_window_smoke: %d tiles on after two clicks\n", anOn);
                anExit = 1;
            }
            std::string anEvents;
            for (const std::string& anEvent : anApp.Events())
                anEvents += (anEvents.empty() ? "" : "|") + anEvent;
            const std::string kExpected = "Tile(0,0)|Tile(3,2)|Button(10)|Check(13,1)|Enter(12,TesselonGo)";
            if (anEvents != kExpected) {
                std::fprintf(stderr, "app_window_smoke: events %s, expected %s\n", anEvents.c_str(), kExpected.c_str());
                anExit = 1;
            }
            int aStarted =
                aNullAudio != nullptr ? static_cast<int>(aNullAudio->StartedSounds().size()) : aStartCount.load();
            if (aStarted != anApp.SoundsPlayed() || aStarted != 3) {
                std::fprintf(stderr, "app_window_smoke: %d voices started for %d sounding clicks\n", aStarted,
                             anApp.SoundsPlayed());
                anExit = 1;
            }
            if (!anApp.MusicPlaying() || !anApp.MusicLooped()) {
                std::fprintf(stderr, "app_window_smoke: the music %s\n",
                             anApp.MusicPlaying() ? "never went round its loop" : "was not playing at the end");
                anExit = 1;
            }
            std::printf("app_window_smoke: events %s, %d voices started, music looped\n", anEvents.c_str(), aStarted);
            TestSupport::ShowFinalFrame(*aSystem, anApp);
            std::vector<uint32_t> aPixels;
            int aWidth = 0;
            int aHeight = 0;
            if (!TestSupport::TakeXScreenshot(&aPixels, &aWidth, &aHeight)) {
                std::fprintf(stderr, "app_window_smoke: no screenshot of the X display\n");
                anExit = 1;
            } else {
                if (const char* aDump = std::getenv("APP_SMOKE_DUMP"))
                    Platform::WriteArgbPng(std::string(aDump) + "/app_window_smoke.png", aWidth, aHeight,
                                           aPixels.data());
                if (!CheckScreen(anApp, aPixels, aWidth, aHeight))
                    anExit = 1;
            }
        }
    }
    aStage.Close();
    return anExit;
}
