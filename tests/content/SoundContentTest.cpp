// The game's sound effects as the game reads them: every name of the sound table is a WAV in
// sounds/ that our reader takes, 16-bit, peaking at -3 dBFS or below, audible, starting and
// ending at rest, and no longer than its kind allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ContentSupport.h"
#include "game/ResourceTables.h"
#include "platform/AudioFormats.h"
#include "platform/Files.h"

namespace {

// The loudest sample, as a share of full scale, and the RMS level of 16-bit samples.
struct Levels {
    double mPeak = 0;
    double mRms = 0;
};

Levels Measure(const int16_t* theSamples, size_t theCount)
{
    Levels aLevels;
    double aSum = 0;
    for (size_t i = 0; i < theCount; ++i) {
        const double x = theSamples[i] / 32768.0;
        aLevels.mPeak = std::max(aLevels.mPeak, std::fabs(x));
        aSum += x * x;
    }
    aLevels.mRms = theCount > 0 ? std::sqrt(aSum / theCount) : 0;
    return aLevels;
}

double Decibels(double theShare)
{
    return theShare > 0 ? 20 * std::log10(theShare) : -200;
}

class SoundContentTest : public ::testing::TestWithParam<const char*> { };

} // namespace

TEST_P(SoundContentTest, ReadsAndSitsWithinItsLevels)
{
    SKIP_WITHOUT_CONTENT("sounds/UI Little Beep 05b.wav");
    const std::string aName = GetParam();
    std::vector<uint8_t> aBytes;
    ASSERT_TRUE(Platform::ReadWholeFile(ContentCheck::GameDataFile("sounds\\" + aName + ".wav"), &aBytes)) << aName;
    Platform::PcmData aSound;
    std::vector<Platform::WavDependency> aDependencies;
    std::string anError;
    ASSERT_TRUE(Platform::ParseWavSound(aBytes.data(), aBytes.size(), &aSound, &aDependencies, &anError))
        << aName << ": " << anError;
    EXPECT_TRUE(aDependencies.empty()) << aName << " must not look like a cache";
    ASSERT_EQ(aSound.mFormat.mBits, 16) << aName;
    ASSERT_EQ(aSound.mFormat.mChannels, 1) << aName;

    const auto* aSamples = reinterpret_cast<const int16_t*>(aSound.mBytes.data());
    const size_t aCount = aSound.mBytes.size() / 2;
    const double aSeconds = static_cast<double>(aCount) / aSound.mFormat.mRate;
    const Levels aLevels = Measure(aSamples, aCount);
    EXPECT_LE(Decibels(aLevels.mPeak), -2.9) << aName << " peaks too high";
    EXPECT_GE(Decibels(aLevels.mRms), -40.0) << aName << " is nearly silent";
    // No click where it starts or stops: the first and last samples are close to rest.
    EXPECT_LT(std::abs(aSamples[0]), 600) << aName << " starts with a jump";
    EXPECT_LT(std::abs(aSamples[aCount - 1]), 200) << aName << " ends with a jump";

    // Interface and board sounds answer a click and must not ring on under the next one.
    const bool aShort = aName.rfind("UI ", 0) == 0 || aName.rfind("Illegal", 0) == 0 || aName.rfind("Tile ", 0) == 0 ||
                        aName == "Hint Popup 01" || aName == "Temple Mouseover 01";
    EXPECT_LE(aSeconds, aShort ? 1.0 : 6.0) << aName;
    EXPECT_GE(aSeconds, 0.03) << aName;
}

INSTANTIATE_TEST_SUITE_P(GameSounds, SoundContentTest, ::testing::ValuesIn(gSoundTable),
                         [](const ::testing::TestParamInfo<const char*>& theInfo) {
                             std::string aName;
                             for (char c : std::string(theInfo.param))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     aName += c;
                             return aName;
                         });
