// Smoke test of the SDL2 audio back end on SDL's "disk" driver: the mix reaches the device.
#include "platform/sdl/SdlAudio.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Plays a looping voice of one constant sample value through the SDL audio device, with SDL's disk
// driver writing the output to a temporary file, then counts that value in the file. The
// environment must be set before the device is created, because SDL picks its driver when audio
// starts. The test is skipped if no device can be made.
TEST(SdlAudioTest, DiskDriverReceivesTheMixedVoice)
{
    TestSupport::TempDir aDir;
    std::string anOutput = aDir.File("audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", anOutput.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    Platform::RegisterSdlAudioBackEnd();
    std::string anError;
    {
        std::unique_ptr<Platform::AudioDevice> aDevice = Platform::CreateAudioDevice("sdl2", &anError);
        if (!aDevice) {
            unsetenv("SDL_AUDIODRIVER");
            GTEST_SKIP() << "no SDL disk audio here: " << anError;
        }
        EXPECT_STREQ(aDevice->Name(), "sdl2");
        EXPECT_TRUE(aDevice->IsAudible());
        auto aData = std::make_shared<Platform::PcmData>();
        aData->mFormat = Platform::PcmFormat{1, 44100, 16};
        // 441 frames are 10 ms at 44100 Hz; looping the voice keeps the sound going while the test
        // waits.
        for (int i = 0; i < 441; ++i) {
            int16_t aSample = 12345;
            uint8_t aBytes[2];
            std::memcpy(aBytes, &aSample, 2);
            aData->mBytes.insert(aData->mBytes.end(), aBytes, aBytes + 2);
        }
        auto aVoice = aDevice->Mixer().CreateBuffer(aData);
        ASSERT_TRUE(aVoice);
        // The inner block ends the device's life before the file is read back.
        aVoice->Play(true);
        // The device pulls blocks on its own thread; give it a few.
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            FILE* aFile = std::fopen(anOutput.c_str(), "rb");
            if (aFile != nullptr) {
                std::fseek(aFile, 0, SEEK_END);
                long aSize = std::ftell(aFile);
                std::fclose(aFile);
                // Stops early once 8192 bytes are written; otherwise the wait ends after 100 * 20
                // ms, about two seconds.
                if (aSize >= 8192)
                    break;
            }
        }
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::string aRaw = TestSupport::ReadFileText(anOutput);
    ASSERT_GE(aRaw.size(), 4u);
    size_t aLoud = 0;
    // The i + 1 bound leaves out an odd last byte.
    for (size_t i = 0; i + 1 < aRaw.size(); i += 2) {
        int16_t aSample;
        std::memcpy(&aSample, aRaw.data() + i, 2);
        if (aSample == 12345)
            ++aLoud;
    }
    EXPECT_GT(aLoud, 100u) << "of " << aRaw.size() / 2 << " samples";
}

} // namespace
