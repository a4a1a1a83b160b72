// The mixer's cost of 10 ms of sound (441 frames at 44100 Hz) with 32 voices playing, half of them
// pitch-shifted, and with the game's music stream on top; reported as a share of one core.
#include "platform/Audio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

std::shared_ptr<const Platform::PcmData> Tone(uint16_t theChannels, uint32_t theRate, double theHz)
{
    auto aData = std::make_shared<Platform::PcmData>();
    aData->mFormat = Platform::PcmFormat{theChannels, theRate, 16};
    for (uint32_t i = 0; i < theRate; ++i) {
        int16_t aSample = static_cast<int16_t>(12000 * std::sin(2 * M_PI * theHz * i / theRate));
        for (uint16_t c = 0; c < theChannels; ++c) {
            uint8_t aBytes[2];
            std::memcpy(aBytes, &aSample, 2);
            aData->mBytes.insert(aData->mBytes.end(), aBytes, aBytes + 2);
        }
    }
    return aData;
}

class EndlessTone : public Platform::AudioStream {
public:
    Platform::PcmFormat Format() const override { return Platform::PcmFormat{2, 44100, 16}; }
    size_t Read(int16_t* theFrames, size_t theMaxFrames) override
    {
        for (size_t i = 0; i < theMaxFrames * 2; ++i)
            theFrames[i] = static_cast<int16_t>((mNext++ * 37) & 0x3FFF);
        return theMaxFrames;
    }
    bool Rewind() override { return true; }

private:
    uint32_t mNext = 0;
};

void MixVoices(benchmark::State& theState, bool theWithMusic)
{
    Platform::AudioMixer aMixer;
    std::vector<std::shared_ptr<Platform::SoundBuffer>> aVoices;
    auto aMono = Tone(1, 22050, 440);
    auto aStereo = Tone(2, 44100, 660);
    for (int i = 0; i < 32; ++i) {
        auto aVoice = aMixer.CreateBuffer(i % 4 == 0 ? aStereo : aMono);
        aVoice->SetVolume(-600);
        aVoice->SetPan((i - 16) * 500);
        if (i % 2 == 1)
            aVoice->SetFrequency(
                static_cast<uint32_t>(aVoice->GetFrequency() * std::pow(1.0594630943592953, i % 7 - 3)));
        aVoice->Play(true);
        aVoices.push_back(aVoice);
    }
    std::shared_ptr<Platform::StreamChannel> aMusic;
    if (theWithMusic) {
        aMusic = aMixer.CreateChannel(std::make_unique<EndlessTone>());
        aMusic->Play(true, true);
    }
    int16_t anOut[441 * 2];
    auto aStart = std::chrono::steady_clock::now();
    for (auto _ : theState) {
        aMixer.Render(anOut, 441);
        benchmark::DoNotOptimize(anOut);
    }
    std::chrono::duration<double> anElapsed = std::chrono::steady_clock::now() - aStart;
    // Time per 10 ms block over 10 ms, in percent: the share of one core the mixer takes.
    double aPerBlock = anElapsed.count() / static_cast<double>(theState.iterations());
    theState.counters["core_percent"] = benchmark::Counter(aPerBlock / 0.010 * 100.0);
}

void BM_Mix32Voices10ms(benchmark::State& theState)
{
    MixVoices(theState, false);
}

void BM_Mix32VoicesAndMusic10ms(benchmark::State& theState)
{
    MixVoices(theState, true);
}

// What a puzzle mixes: a tile's sound and the sting, mono at the mix rate as the game's sounds
// are, over the music stream.
void BM_MixPuzzleSounds10ms(benchmark::State& theState)
{
    Platform::AudioMixer aMixer;
    auto aTile = Tone(1, 44100, 440);
    auto aSting = Tone(1, 44100, 550);
    std::vector<std::shared_ptr<Platform::SoundBuffer>> aVoices;
    for (const auto& aData : {aTile, aSting}) {
        auto aVoice = aMixer.CreateBuffer(aData);
        aVoice->SetPan(-300);
        aVoice->Play(true);
        aVoices.push_back(aVoice);
    }
    auto aMusic = aMixer.CreateChannel(std::make_unique<EndlessTone>());
    aMusic->Play(true, true);
    int16_t anOut[441 * 2];
    for (auto _ : theState) {
        aMixer.Render(anOut, 441);
        benchmark::DoNotOptimize(anOut);
    }
}

BENCHMARK(BM_Mix32Voices10ms);
BENCHMARK(BM_Mix32VoicesAndMusic10ms);
BENCHMARK(BM_MixPuzzleSounds10ms);

} // namespace
