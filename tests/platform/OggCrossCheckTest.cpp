// Ogg Vorbis decoded by Tremor through our reader and by vorbis-tools' oggdec agree sample for
// sample within rounding. Skipped where oggdec is not installed.
#include "tests/support/SoundFixtures.h"

#include "platform/AudioFormats.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using namespace SoundFixtures;

TEST(OggCrossCheckTest, TremorAndOggdecGiveTheSameSamples)
{
    // The shell's "command -v" exits with 0 when the program is found on the path, so a machine
    // without it skips the test instead of failing it.
    if (std::system("command -v oggdec >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "oggdec (vorbis-tools) is not installed";
    TestSupport::TempDir aDir;
    struct Case {
        int mChannels;
        int mRate;
        long mFrames;
    };
    // One mono and one stereo file at different rates, so mixed-up channels or a wrong rate would
    // show.
    const Case kCases[] = {{1, 22050, 7000}, {2, 44100, 12345}};
    for (const Case& aCase : kCases) {
        std::string anOgg = aDir.File("t" + std::to_string(aCase.mChannels) + ".ogg");
        std::string aRaw = anOgg + ".raw";
        ASSERT_TRUE(MakeOgg(anOgg, aCase.mChannels, aCase.mRate, aCase.mFrames, 523.25));
        Platform::PcmData aSound;
        ASSERT_TRUE(Platform::ReadOggSound(anOgg, &aSound));
        EXPECT_EQ(aSound.mFormat.mChannels, aCase.mChannels);
        EXPECT_EQ(aSound.mFormat.mRate, static_cast<uint32_t>(aCase.mRate));
        // Raw output without a header, as signed 16-bit little-endian samples, so the file can be
        // compared directly with mBytes.
        std::string aCommand = "oggdec -Q -R -b 16 -e 0 -s 1 -o '" + aRaw + "' '" + anOgg + "'";
        ASSERT_EQ(std::system(aCommand.c_str()), 0);
        std::vector<uint8_t> aReference = ReadBytes(aRaw);
        ASSERT_EQ(aReference.size(), aSound.mBytes.size());
        // Keeps the largest difference of any sample. The subtraction is done in int, so opposite
        // extremes can't overflow.
        int aWorst = 0;
        for (size_t i = 0; i + 1 < aReference.size(); i += 2) {
            int16_t aOurs, aTheirs;
            std::memcpy(&aOurs, aSound.mBytes.data() + i, 2);
            std::memcpy(&aTheirs, aReference.data() + i, 2);
            aWorst = std::max(aWorst, std::abs(aOurs - aTheirs));
        }
        // The two decoders do their arithmetic differently, so the last bits may differ; three
        // steps out of 32768 are allowed.
        EXPECT_LE(aWorst, 3) << aCase.mChannels << " channels";
    }
}

} // namespace
