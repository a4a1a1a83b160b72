// Fuzzer of the WAV reader of sound effects; a sound it accepts is also played through the mixer
// at a few pitches, which must stay inside its samples.
#include "platform/Audio.h"
#include "platform/AudioFormats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    Platform::PcmData aSound;
    std::vector<Platform::WavDependency> aDeps;
    if (!Platform::ParseWavSound(theData, theSize, &aSound, &aDeps))
        return 0;
    static Platform::AudioMixer sMixer;
    auto aVoice = sMixer.CreateBuffer(std::make_shared<const Platform::PcmData>(std::move(aSound)));
    if (!aVoice)
        return 0;
    int16_t anOut[2 * 64];
    for (uint32_t aFrequency : {100u, 44100u, 100000u}) {
        aVoice->SetFrequency(aFrequency);
        aVoice->SetPosition(0);
        aVoice->Play(true);
        sMixer.Render(anOut, 64);
    }
    return 0;
}
