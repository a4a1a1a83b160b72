// What the window smoke tests run on and do to a real SDL2 window: the devices they install, input
// pushed through SDL's own event queue at frame coordinates, and the last frame shown again for a
// screenshot. Header-only: only the programs that link SDL include it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/Audio.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/headless/NullAudio.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBackEnds.h"

#include <SDL.h>

namespace TestSupport {

// What a window smoke test runs on: the SDL window system, message boxes that are only recorded,
// and SDL's audio (its dummy driver under the scripts, playing in real time) or, on a machine
// without it, the null device. Installed by Open, taken down by Close or at the end.
class SmokeStage {
public:
    SmokeStage() = default;
    SmokeStage(const SmokeStage&) = delete;
    SmokeStage& operator=(const SmokeStage&) = delete;
    ~SmokeStage() { Close(); }

    // False, after saying why on stderr under theProgram's name, when no window system starts.
    bool Open(const char* theProgram)
    {
        Platform::RegisterSdlBackEnds();
        std::string anError;
        mSystem = std::make_unique<Platform::SdlWindowSystem>();
        if (!mSystem->Initialize(&anError)) {
            std::fprintf(stderr, "%s: %s\n", theProgram, anError.c_str());
            return false;
        }
        Platform::InstallWindowSystem(mSystem.get());
        Platform::InstallMessageBoxes(&mBoxes);
        Platform::RegisterSdlAudioBackEnd();
        mAudio = Platform::CreateAudioDevice("", &anError);
        if (mAudio == nullptr)
            mAudio = std::make_unique<Platform::NullAudioDevice>();
        Platform::InstallAudioDevice(mAudio.get());
        mOpen = true;
        return true;
    }

    void Close()
    {
        if (!mOpen)
            return;
        Platform::InstallAudioDevice(nullptr);
        Platform::InstallMessageBoxes(nullptr);
        Platform::InstallWindowSystem(nullptr);
        mOpen = false;
    }

    Platform::SdlWindowSystem* System() { return mSystem.get(); }
    Platform::HeadlessMessageBoxes& Boxes() { return mBoxes; }
    Platform::AudioDevice& Audio() { return *mAudio; }

private:
    std::unique_ptr<Platform::SdlWindowSystem> mSystem;
    Platform::HeadlessMessageBoxes mBoxes;
    std::unique_ptr<Platform::AudioDevice> mAudio;
    bool mOpen = false;
};

// The window pixel under the middle of frame pixel (theX, theY) at the window's scale.
inline void WindowPointOf(const Platform::SdlWindowSystem& theSystem, int theX, int theY, int* theWindowX,
                          int* theWindowY)
{
    const Platform::FrameMapping& aMap = theSystem.Mapping();
    *theWindowX = aMap.mOffsetX + theX * aMap.mScale + aMap.mScale / 2;
    *theWindowY = aMap.mOffsetY + theY * aMap.mScale + aMap.mScale / 2;
}

inline void PushMouseMotion(const Platform::SdlWindowSystem& theSystem, int theX, int theY)
{
    SDL_Event anEvent{};
    anEvent.type = SDL_MOUSEMOTION;
    anEvent.motion.windowID = SDL_GetWindowID(theSystem.NativeWindow());
    WindowPointOf(theSystem, theX, theY, &anEvent.motion.x, &anEvent.motion.y);
    SDL_PushEvent(&anEvent);
}

// A left-button press or release (theType SDL_MOUSEBUTTONDOWN or UP) at frame pixel (theX, theY).
inline void PushMouseButton(const Platform::SdlWindowSystem& theSystem, uint32_t theType, int theX, int theY)
{
    SDL_Event anEvent{};
    anEvent.type = theType;
    anEvent.button.windowID = SDL_GetWindowID(theSystem.NativeWindow());
    anEvent.button.button = SDL_BUTTON_LEFT;
    anEvent.button.state = theType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    anEvent.button.clicks = 1;
    WindowPointOf(theSystem, theX, theY, &anEvent.button.x, &anEvent.button.y);
    SDL_PushEvent(&anEvent);
}

inline void PushText(const Platform::SdlWindowSystem& theSystem, const char* theText)
{
    SDL_Event anEvent{};
    anEvent.type = SDL_TEXTINPUT;
    anEvent.text.windowID = SDL_GetWindowID(theSystem.NativeWindow());
    std::snprintf(anEvent.text.text, sizeof(anEvent.text.text), "%s", theText);
    SDL_PushEvent(&anEvent);
}

inline void PushKey(const Platform::SdlWindowSystem& theSystem, uint32_t theType, SDL_Keycode theKey,
                    SDL_Scancode theScanCode)
{
    SDL_Event anEvent{};
    anEvent.type = theType;
    anEvent.key.windowID = SDL_GetWindowID(theSystem.NativeWindow());
    anEvent.key.state = theType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    anEvent.key.keysym.sym = theKey;
    anEvent.key.keysym.scancode = theScanCode;
    SDL_PushEvent(&anEvent);
}

// Shut-down hid the window: shows it again with theApp's last state drawn and gives the window
// system time to put it on the screen.
template <class App>
void ShowFinalFrame(Platform::SdlWindowSystem& theSystem, App& theApp)
{
    theSystem.Show(Platform::ShowMode::Normal);
    theApp.DrawFinalFrame();
    for (int i = 0; i < 10; ++i) {
        theSystem.PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    theSystem.GetDisplay().Present(true);
    theSystem.PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace TestSupport
