// Test fixture maker: writes a short Ogg Vorbis file of sine tones with the tools' encoder.
//
//   make_test_ogg OUT.ogg CHANNELS RATE FRAMES [HZ]
//
// Channel c holds a sine of HZ x (c + 1) Hz at half scale. Deterministic: the same arguments give
// the same bytes.
#include "OggVorbisWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUT.ogg CHANNELS RATE FRAMES [HZ]\n", argv[0]);
        return 2;
    }
    const int aChannels = std::atoi(argv[2]);
    const long aRate = std::atol(argv[3]);
    const long aFrames = std::atol(argv[4]);
    const double aHz = argc > 5 ? std::atof(argv[5]) : 440.0;
    FILE* aFile = std::fopen(argv[1], "wb");
    if (aFile == nullptr || aChannels < 1 || aChannels > 2 || aRate < 8000 || aFrames < 1)
        return 2;

    Tools::OggVorbisSettings aSettings;
    aSettings.mChannels = aChannels;
    aSettings.mRate = aRate;
    aSettings.mQuality = 0.4f;
    aSettings.mSerial = 1234;
    aSettings.mChunk = 1024;
    const Tools::OggVorbisResult aResult =
        Tools::WriteOggVorbis(aFile, aSettings, aFrames, [&](float** theBuffers, long theStart, long theCount) {
            for (long i = 0; i < theCount; ++i)
                for (int c = 0; c < aChannels; ++c)
                    theBuffers[c][i] = static_cast<float>(
                        0.5 * std::sin(2.0 * M_PI * aHz * (c + 1) * static_cast<double>(theStart + i) / aRate));
        });
    if (aResult == Tools::OggVorbisResult::EncoderFailed)
        return 3;
    const bool anOk = std::fclose(aFile) == 0 && aResult == Tools::OggVorbisResult::Ok;
    return anOk ? 0 : 1;
}
