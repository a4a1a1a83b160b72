// Sound fixtures the tests make themselves: WAV and AU bytes, Ogg Vorbis files through the
// make_test_ogg program, and a headless audio device installed for the length of a test.
#pragma once

#include "platform/Audio.h"
#include "platform/headless/NullAudio.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace SoundFixtures {

inline void Put16(std::vector<uint8_t>& theOut, uint32_t theValue)
{
    theOut.push_back(static_cast<uint8_t>(theValue));
    theOut.push_back(static_cast<uint8_t>(theValue >> 8));
}

inline void Put32(std::vector<uint8_t>& theOut, uint32_t theValue)
{
    for (int i = 0; i < 4; ++i)
        theOut.push_back(static_cast<uint8_t>(theValue >> (8 * i)));
}

inline void PutText(std::vector<uint8_t>& theOut, const std::string& theText)
{
    theOut.insert(theOut.end(), theText.begin(), theText.end());
}

inline void Put32BigEndian(std::vector<uint8_t>& theOut, uint32_t theValue)
{
    for (int i = 3; i >= 0; --i)
        theOut.push_back(static_cast<uint8_t>(theValue >> (8 * i)));
}

// A "fmt " chunk body of 16 bytes.
inline std::vector<uint8_t> FmtChunk(uint16_t theTag, uint16_t theChannels, uint32_t theRate, uint16_t theBits)
{
    std::vector<uint8_t> aChunk;
    PutText(aChunk, "fmt ");
    Put32(aChunk, 16);
    Put16(aChunk, theTag);
    Put16(aChunk, theChannels);
    Put32(aChunk, theRate);
    uint32_t anAlign = theChannels * theBits / 8u;
    Put32(aChunk, anAlign * theRate);
    Put16(aChunk, anAlign);
    Put16(aChunk, theBits);
    return aChunk;
}

inline std::vector<uint8_t> Chunk(const std::string& theId, const std::vector<uint8_t>& theBody)
{
    std::vector<uint8_t> aChunk;
    PutText(aChunk, theId);
    Put32(aChunk, static_cast<uint32_t>(theBody.size()));
    aChunk.insert(aChunk.end(), theBody.begin(), theBody.end());
    return aChunk;
}

// "RIFF" size "WAVE" and the given chunks one after another.
inline std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& theChunks)
{
    std::vector<uint8_t> aBody;
    for (const auto& aChunk : theChunks)
        aBody.insert(aBody.end(), aChunk.begin(), aChunk.end());
    std::vector<uint8_t> aFile;
    PutText(aFile, "RIFF");
    Put32(aFile, static_cast<uint32_t>(aBody.size() + 4));
    PutText(aFile, "WAVE");
    aFile.insert(aFile.end(), aBody.begin(), aBody.end());
    return aFile;
}

// A plain PCM WAV of 16-bit samples.
inline std::vector<uint8_t> Wav16(uint16_t theChannels, uint32_t theRate, const std::vector<int16_t>& theSamples)
{
    std::vector<uint8_t> aData;
    for (int16_t aSample : theSamples)
        Put16(aData, static_cast<uint16_t>(aSample));
    return Riff({FmtChunk(1, theChannels, theRate, 16), Chunk("data", aData)});
}

inline void WriteBytes(const std::string& thePath, const std::vector<uint8_t>& theBytes)
{
    FILE* aFile = std::fopen(thePath.c_str(), "wb");
    if (aFile != nullptr) {
        std::fwrite(theBytes.data(), 1, theBytes.size(), aFile);
        std::fclose(aFile);
    }
}

inline std::vector<uint8_t> ReadBytes(const std::string& thePath)
{
    std::vector<uint8_t> aBytes;
    FILE* aFile = std::fopen(thePath.c_str(), "rb");
    if (aFile == nullptr)
        return aBytes;
    uint8_t aChunk[4096];
    size_t aGot;
    while ((aGot = std::fread(aChunk, 1, sizeof aChunk, aFile)) > 0)
        aBytes.insert(aBytes.end(), aChunk, aChunk + aGot);
    std::fclose(aFile);
    return aBytes;
}

// Writes an Ogg Vorbis file of sine tones; false when the encoder program failed.
inline bool MakeOgg(const std::string& thePath, int theChannels, int theRate, long theFrames, double theHz = 440.0)
{
    std::string aCommand = std::string("'") + TESSELON_MAKE_TEST_OGG + "' '" + thePath + "' " +
                           std::to_string(theChannels) + " " + std::to_string(theRate) + " " +
                           std::to_string(theFrames) + " " + std::to_string(theHz);
    return std::system(aCommand.c_str()) == 0;
}

// A null device installed as the audio device in use while the object lives.
struct HeadlessAudio {
    Platform::NullAudioDevice mDevice;
    Platform::ScopedAudioDevice mScope{&mDevice};

    std::vector<int16_t> Render(size_t theFrames)
    {
        std::vector<int16_t> anOut(theFrames * 2);
        mDevice.Render(anOut.data(), theFrames);
        return anOut;
    }
};

} // namespace SoundFixtures
