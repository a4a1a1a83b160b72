// Fuzzer of the Sun AU reader of sound effects.
#include "platform/Audio.h"
#include "platform/AudioFormats.h"

#include <cstddef>
#include <cstdint>

// Parses the input as AU and, if it is accepted, renders the start of the sound through one mixer
// kept across inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    Platform::PcmData aSound;
    if (!Platform::ParseAuSound(theData, theSize, &aSound))
        return 0;
    static Platform::AudioMixer sMixer;
    auto aVoice = sMixer.CreateBuffer(std::make_shared<const Platform::PcmData>(std::move(aSound)));
    if (aVoice) {
        // Two samples for each of the 32 frames rendered.
        int16_t anOut[2 * 32];
        aVoice->Play(false);
        sMixer.Render(anOut, 32);
    }
    return 0;
}
