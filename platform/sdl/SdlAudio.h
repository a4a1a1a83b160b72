// The SDL2 audio back end: our mixer feeding an SDL audio device (44100 Hz, 16-bit stereo).
#pragma once

#include "platform/Audio.h"

#include <SDL.h>

#include <string>

namespace Platform {

// Lists "sdl2" first among the audio back ends. The program calls it once at start-up, before it
// creates its audio device. SDL's own driver choice (SDL_AUDIODRIVER: "pulseaudio", "alsa",
// "dummy", "disk", ...) still applies below it.
void RegisterSdlAudioBackEnd();

// Opens the default output device at once and keeps it running; SDL converts our fixed format to
// the device's when they differ. The mixer runs on SDL's audio thread: its lock is held only
// while one block is mixed.
class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // False with a reason when SDL's audio cannot start or no device opens.
    bool Open(std::string* theError);

    const char* Name() const override { return "sdl2"; }
    AudioMixer& Mixer() override { return mMixer; }
    bool IsAudible() const override { return mDevice != 0; }

private:
    static void SDLCALL FillStream(void* theContext, Uint8* theStream, int theLength);

    AudioMixer mMixer;
    SDL_AudioDeviceID mDevice = 0;
    bool mSubsystemStarted = false;
};

} // namespace Platform
