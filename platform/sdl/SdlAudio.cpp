// The SDL2 audio device that plays our mixer's output.
#include "platform/sdl/SdlAudio.h"

#include "platform/DebugOutput.h"

namespace Platform {

// Plays the mixer's output through SDL: a factory on the back-end list opens a device, and from
// then on SDL's audio thread pulls blocks out of the mixer through a callback. Open records each
// step that succeeded and the destructor undoes just those, so an object whose Open failed can
// simply be destroyed. A failed open goes to the debug output and is answered with null.
void RegisterSdlAudioBackEnd()
{
    AddAudioBackEnd(
        "sdl2",
        []() -> std::unique_ptr<AudioDevice> {
            auto aDevice = std::make_unique<SdlAudioDevice>();
            std::string anError;
            if (!aDevice->Open(&anError)) {
                DebugOutput("SDL audio: " + anError + "\n");
                return nullptr;
            }
            return aDevice;
        },
        true);
}

SdlAudioDevice::~SdlAudioDevice()
{
    // Closed first, while the mixer read by the callback still exists: members are destroyed after
    // this body.
    if (mDevice != 0)
        SDL_CloseAudioDevice(mDevice); // waits for a running callback to return
    if (mSubsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::Open(std::string* theError)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (theError != nullptr)
            *theError = std::string("cannot start SDL audio: ") + SDL_GetError();
        return false;
    }
    mSubsystemStarted = true;
    SDL_AudioSpec aWanted{};
    aWanted.freq = static_cast<int>(kMixRate);
    aWanted.format = AUDIO_S16SYS;
    aWanted.channels = 2;
    aWanted.samples = 512; // about 12 ms a block
    aWanted.callback = &SdlAudioDevice::FillStream;
    aWanted.userdata = this;
    SDL_AudioSpec aHave{};
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &aWanted, &aHave, 0);
    if (mDevice == 0) {
        if (theError != nullptr)
            *theError = std::string("cannot open an audio device: ") + SDL_GetError();
        return false;
    }
    // SDL opens a device paused; the callback runs only from here on.
    SDL_PauseAudioDevice(mDevice, 0);
    return true;
}

void SDLCALL SdlAudioDevice::FillStream(void* theContext, Uint8* theStream, int theLength)
{
    auto* aSelf = static_cast<SdlAudioDevice*>(theContext);
    // A stereo frame is two 16-bit samples, 4 bytes, so 2048 bytes ask for 512 frames.
    aSelf->mMixer.Render(reinterpret_cast<int16_t*>(theStream), static_cast<size_t>(theLength) / 4);
}

} // namespace Platform
