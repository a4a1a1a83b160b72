// The WAV and AU readers on files the tests make: formats, refusals, odd and absurd chunk sizes.
#include "tests/support/SoundFixtures.h"

#include "platform/AudioFormats.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

using namespace SoundFixtures;

// Takes ints so that a braced list may mix numbers, values such as 0xFF and character literals
// without a narrowing error. The cast keeps the low eight bits of each.
std::vector<uint8_t> Bytes(std::initializer_list<int> theValues)
{
    std::vector<uint8_t> aBytes;
    for (int aValue : theValues)
        aBytes.push_back(static_cast<uint8_t>(aValue));
    return aBytes;
}

// One WAV file and what the reader must make of it. In a refused case the four numbers are
// placeholders: the loop leaves such a case before it compares them.
struct WavCase {
    const char* mName;
    std::vector<uint8_t> mFile;
    bool mOk;
    uint16_t mChannels;
    uint32_t mRate;
    uint16_t mBits;
    size_t mDataBytes;
};

TEST(WavReaderTest, FormatsAndRefusals)
{
    const std::vector<uint8_t> kFour = Bytes({1, 2, 3, 4});
    // The data chunk is built with six bytes and stands last, so cutting two bytes off the file
    // leaves four of them.
    std::vector<uint8_t> aTruncated = Riff({FmtChunk(1, 1, 8000, 16), Chunk("data", Bytes({1, 2, 3, 4, 5, 6}))});
    aTruncated.resize(aTruncated.size() - 2);
    // A data chunk that claims 0xFFFFFFF0 bytes with four behind it. A bounds check that added
    // position and size in 32 bits would wrap (44 + 0xFFFFFFF0 gives 28) and let the chunk pass.
    std::vector<uint8_t> anAbsurd = Riff({FmtChunk(1, 1, 8000, 16)});
    PutText(anAbsurd, "data");
    Put32(anAbsurd, 0xFFFFFFF0u);
    Put32(anAbsurd, 0);
    // The same trap for a chunk that is to be skipped. In 32 bits, 44 + 0xFFFFFFFF gives 43, which
    // would send the reader backwards instead of past the end.
    std::vector<uint8_t> aHugeSkip = Riff({FmtChunk(1, 1, 8000, 16)});
    PutText(aHugeSkip, "junk");
    Put32(aHugeSkip, 0xFFFFFFFFu);

    // Two rows pin down leniency: a file without a fmt chunk is taken as 16-bit mono at 22050, and
    // a chunk of three bytes is followed directly by the next one, though RIFF asks for a pad byte
    // there. Three channels, 24 bits, rate 0 and an empty data chunk are refusals of files that
    // are otherwise well formed.
    const WavCase kCases[] = {
        // name                      file                                                               ok   ch  rate   bits bytes
        {"16-bit mono", Riff({FmtChunk(1, 1, 22050, 16), Chunk("data", kFour)}), true, 1, 22050, 16, 4},
        {"16-bit stereo", Riff({FmtChunk(1, 2, 44100, 16), Chunk("data", kFour)}), true, 2, 44100, 16, 4},
        {"8-bit mono", Riff({FmtChunk(1, 1, 11025, 8), Chunk("data", kFour)}), true, 1, 11025, 8, 4},
        {"8-bit stereo", Riff({FmtChunk(1, 2, 8000, 8), Chunk("data", kFour)}), true, 2, 8000, 8, 4},
        {"no fmt: 16-bit mono 22050", Riff({Chunk("data", kFour)}), true, 1, 22050, 16, 4},
        {"odd chunk skipped unpadded",
         Riff({Chunk("junk", Bytes({9, 9, 9})), FmtChunk(1, 1, 8000, 8), Chunk("data", kFour)}), true, 1, 8000, 8, 4},
        {"non-PCM tag refused", Riff({FmtChunk(3, 1, 8000, 16), Chunk("data", kFour)}), false, 0, 0, 0, 0},
        {"no data chunk", Riff({FmtChunk(1, 1, 8000, 16)}), false, 0, 0, 0, 0},
        {"truncated data", aTruncated, false, 0, 0, 0, 0},
        {"absurd data size", anAbsurd, false, 0, 0, 0, 0},
        {"chunk size past the end", aHugeSkip, false, 0, 0, 0, 0},
        {"three channels", Riff({FmtChunk(1, 3, 8000, 16), Chunk("data", Bytes({1, 2, 3, 4, 5, 6}))}), false, 0, 0, 0,
         0},
        {"24 bits", Riff({FmtChunk(1, 1, 8000, 24), Chunk("data", Bytes({1, 2, 3}))}), false, 0, 0, 0, 0},
        {"rate 0", Riff({FmtChunk(1, 1, 0, 16), Chunk("data", kFour)}), false, 0, 0, 0, 0},
        {"empty data", Riff({FmtChunk(1, 1, 8000, 16), Chunk("data", {})}), false, 0, 0, 0, 0},
        {"not RIFF", Bytes({'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}), false, 0, 0, 0, 0},
        {"cut inside header", Bytes({'R', 'I', 'F', 'F', 0, 0}), false, 0, 0, 0, 0},
        {"fmt chunk cut short",
         Bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0}), false, 0,
         0, 0, 0},
    };
    for (const WavCase& aCase : kCases) {
        // Made anew for each case, so the check for empty bytes after a refusal cannot see samples
        // from the case before.
        Platform::PcmData aSound;
        std::string anError;
        // The list of dependencies is optional; nullptr says that the caller does not want it.
        bool anOk = Platform::ParseWavSound(aCase.mFile.data(), aCase.mFile.size(), &aSound, nullptr, &anError);
        EXPECT_EQ(anOk, aCase.mOk) << aCase.mName << ": " << anError;
        // Also entered when result and expectation differ. That mismatch is reported already, and
        // comparing the format would add nothing to it.
        if (!anOk || !aCase.mOk) {
            EXPECT_TRUE(aSound.mBytes.empty()) << aCase.mName;
            continue;
        }
        EXPECT_EQ(aSound.mFormat.mChannels, aCase.mChannels) << aCase.mName;
        EXPECT_EQ(aSound.mFormat.mRate, aCase.mRate) << aCase.mName;
        EXPECT_EQ(aSound.mFormat.mBits, aCase.mBits) << aCase.mName;
        EXPECT_EQ(aSound.mBytes.size(), aCase.mDataBytes) << aCase.mName;
    }
}

TEST(WavWriterTest, PcmHeaderIsReadBackAsTheFormatItNames)
{
    const struct {
        uint32_t mChannels, mRate, mBits;
    } kCases[] = {{1, 22050, 16}, {2, 44100, 16}, {1, 8000, 8}, {2, 11025, 8}};
    for (const auto& aCase : kCases) {
        SCOPED_TRACE(testing::Message() << aCase.mChannels << "ch " << aCase.mRate << "Hz " << aCase.mBits << "bit");
        // Three frames for each format: 3 * 2 * 16 / 8 = 12 bytes for 16-bit stereo, 3 * 1 * 8 / 8
        // = 3 for 8-bit mono.
        const uint32_t aDataSize = 3 * aCase.mChannels * aCase.mBits / 8;
        // Yields the header alone, which states aDataSize; the samples have to be appended by the
        // caller, as the loop below does.
        std::vector<uint8_t> aFile = Platform::PcmWavHeader(aCase.mChannels, aCase.mRate, aCase.mBits, aDataSize);
        // Fatal, because the samples are later looked for at offset 44 and the RIFF size at bytes
        // 4 to 7.
        ASSERT_EQ(aFile.size(), 44u);
        // Steps of 37 give up to twelve different bytes (0, 37, 74 and so on, cut to eight bits),
        // so a shifted or swapped sample shows.
        for (uint32_t i = 0; i < aDataSize; ++i)
            aFile.push_back(static_cast<uint8_t>(i * 37));
        Platform::PcmData aSound;
        std::vector<Platform::WavDependency> aDependencies;
        std::string anError;
        ASSERT_TRUE(Platform::ParseWavSound(aFile.data(), aFile.size(), &aSound, &aDependencies, &anError)) << anError;
        EXPECT_EQ(aSound.mFormat.mChannels, aCase.mChannels);
        EXPECT_EQ(aSound.mFormat.mRate, aCase.mRate);
        EXPECT_EQ(aSound.mFormat.mBits, aCase.mBits);
        // The frame count comes out as 3 whatever the format: 12 bytes at 4 a frame, or 3 bytes at
        // 1.
        EXPECT_EQ(aSound.Frames(), 3u);
        EXPECT_EQ(std::vector<uint8_t>(aFile.begin() + 44, aFile.end()), aSound.mBytes);
        // The RIFF size counts everything after its own eight bytes.
        EXPECT_EQ(aFile[4] | aFile[5] << 8 | aFile[6] << 16 | aFile[7] << 24, static_cast<int>(aFile.size() - 8));
    }
}

TEST(WavReaderTest, DependencyChunksAreReportedWithTheirNameCutTo255)
{
    // The layout of a "dep " chunk: a 16-bit name length, the name without a terminator, then the
    // write time as two 32-bit halves. The backslash is one byte, so the name has nine.
    std::vector<uint8_t> aDep;
    Put16(aDep, 9);
    PutText(aDep, "a\\b.ogg!!");
    Put32(aDep, 0x11223344u);
    Put32(aDep, 0x55667788u);
    std::vector<uint8_t> aLong;
    // States a name of 300 bytes and supplies 308, the last eight standing where the time belongs.
    // The chunk is thus complete, and its name is shortened rather than the file refused.
    Put16(aLong, 300);
    aLong.insert(aLong.end(), 300 + 8, 'x');
    std::vector<uint8_t> aFile =
        Riff({FmtChunk(1, 1, 8000, 16), Chunk("dep ", aDep), Chunk("dep ", aLong), Chunk("data", Bytes({0, 0}))});
    Platform::PcmData aSound;
    std::vector<Platform::WavDependency> aDeps;
    ASSERT_TRUE(Platform::ParseWavSound(aFile.data(), aFile.size(), &aSound, &aDeps));
    ASSERT_EQ(aDeps.size(), 2u);
    EXPECT_EQ(aDeps[0].mName, "a\\b.ogg!!");
    // The low half comes first in the file: 0x11223344 ends up in the lower 32 bits, 0x55667788 in
    // the upper.
    EXPECT_EQ(aDeps[0].mWriteTime, 0x5566778811223344ull);
    EXPECT_EQ(aDeps[1].mName, std::string(255, 'x'));
}

TEST(AuReaderTest, MuLawTableRowByRow)
{
    struct Case {
        uint8_t mByte;
        int mSample;
    };
    // One or two codes from each row of the decoding table, with the row's formula written out.
    // Each result is a magnitude times four, which brings it to 16-bit scale: 0xF0 gives 15 * 2 *
    // 4 = 120, and 0xEF, across the row's edge, 8 * 4 * 4 = 128. The loudest code, 0x80, gives
    // (40672 - 32768) * 4 = 31616, and 0x00 the same below zero.
    const Case kCases[] = {
        {0xFF, 0}, // c above 0xEF: (0xFF - c) x 2
        {0xF0, (0xFF - 0xF0) * 2 * 4},
        {0xEF, (0xF7 - 0xEF) * 4 * 4},  // 0xE0..0xEF
        {0xDF, (0xEB - 0xDF) * 8 * 4},  // 0xD0..0xDF
        {0xC5, (0xDD - 0xC5) * 16 * 4}, // 0xC0..0xCF
        {0xB0, (0xCE - 0xB0) * 32 * 4}, // 0xB0..0xBF
        {0xA3, (0x2FA0 - 0xA3 * 64) * 4},
        {0x9A, (0x5760 - 0x9A * 128) * 4},
        {0x81, (0x9EE0 - 0x81 * 256) * 4},
        {0x80, (0x9EE0 - 0x80 * 256) * 4}, // the loudest code continues its row
        {0x7F, 0},                         // below 0x80: the same magnitude, negative
        {0x01, -(0x9EE0 - 0x81 * 256) * 4},
        {0x00, -(0x9EE0 - 0x80 * 256) * 4},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Platform::DecodeMuLaw(aCase.mByte), aCase.mSample) << std::hex << int(aCase.mByte);
    // The magnitudes never shrink toward the loud end.
    for (int aByte = 0x81; aByte <= 0xFF; ++aByte)
        EXPECT_GE(Platform::DecodeMuLaw(static_cast<uint8_t>(aByte - 1)),
                  Platform::DecodeMuLaw(static_cast<uint8_t>(aByte)))
            << std::hex << aByte;
}

// Builds an AU file: the magic and five big-endian words, 24 bytes in all, then zeros up to
// theOffset, then the data. theSize is written as given and not compared with theData, which lets
// a test state a wrong one.
std::vector<uint8_t> Au(uint32_t theOffset, uint32_t theSize, uint32_t theEncoding, uint32_t theRate,
                        uint32_t theChannels, const std::vector<uint8_t>& theData)
{
    std::vector<uint8_t> aFile;
    PutText(aFile, ".snd");
    Put32BigEndian(aFile, theOffset);
    Put32BigEndian(aFile, theSize);
    Put32BigEndian(aFile, theEncoding);
    Put32BigEndian(aFile, theRate);
    Put32BigEndian(aFile, theChannels);
    // An offset of 28 gets four zeros after the header. The limit of 64 bytes keeps an offset such
    // as 0xFFFFFFF0 from filling gigabytes.
    while (aFile.size() < theOffset && aFile.size() < 64) // absurd offsets stay absurd
        aFile.push_back(0);
    aFile.insert(aFile.end(), theData.begin(), theData.end());
    return aFile;
}

TEST(AuReaderTest, EncodingsAndRefusals)
{
    // Shared by both successful reads below, so the second must replace the format and the samples
    // of the first and not append to them.
    Platform::PcmData aSound;
    // Encoding 1 is mu-law. The data starts at 28, past the shortest header, so the reader has to
    // follow the stated offset.
    std::vector<uint8_t> aMuLaw = Au(28, 3, 1, 8000, 1, Bytes({0xFF, 0x80, 0x00}));
    ASSERT_TRUE(Platform::ParseAuSound(aMuLaw.data(), aMuLaw.size(), &aSound));
    EXPECT_EQ(aSound.mFormat.mBits, 16);
    EXPECT_EQ(aSound.mFormat.mRate, 8000u);
    // Three codes of one byte become three samples of two bytes.
    ASSERT_EQ(aSound.mBytes.size(), 6u);

    // Encoding 2 is signed 8-bit linear; four bytes make two stereo frames.
    std::vector<uint8_t> aLinear = Au(24, 4, 2, 8000, 2, Bytes({0x00, 0x7F, 0x80, 0xFF}));
    ASSERT_TRUE(Platform::ParseAuSound(aLinear.data(), aLinear.size(), &aSound));
    EXPECT_EQ(aSound.mFormat.mBits, 8);
    EXPECT_EQ(aSound.mFormat.mChannels, 2);
    // Signed AU samples become our unsigned 8-bit ones: 0 is the centre 128.
    EXPECT_EQ(aSound.mBytes, Bytes({0x80, 0xFF, 0x00, 0x7F}));

    struct Case {
        const char* mName;
        std::vector<uint8_t> mFile;
    };
    // Most rows spoil one property of a readable file. The row without magic has a full header
    // with a valid rate (31 * 256 + 64 = 8000), so its fourth letter decides. A size of
    // 0xFFFFFFFF, the format's mark for an unknown length, is refused and not read as "up to the
    // end".
    const Case kRefused[] = {
        {"encoding 3", Au(24, 4, 3, 8000, 1, Bytes({1, 2, 3, 4}))},
        {"data past the end", Au(24, 100, 1, 8000, 1, Bytes({1, 2, 3, 4}))},
        {"offset past the end", Au(0xFFFFFFF0u, 4, 1, 8000, 1, {})},
        {"unknown size", Au(24, 0xFFFFFFFFu, 1, 8000, 1, Bytes({1, 2}))},
        {"three channels", Au(24, 3, 2, 8000, 3, Bytes({1, 2, 3}))},
        {"rate 0", Au(24, 2, 2, 0, 1, Bytes({1, 2}))},
        {"no magic", Bytes({'.', 's', 'n', 'x', 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 31, 64, 0, 0, 0, 1})},
        {"header cut short", Bytes({'.', 's', 'n', 'd', 0, 0})},
    };
    for (const Case& aCase : kRefused) {
        Platform::PcmData anOther;
        EXPECT_FALSE(Platform::ParseAuSound(aCase.mFile.data(), aCase.mFile.size(), &anOther)) << aCase.mName;
        EXPECT_TRUE(anOther.mBytes.empty()) << aCase.mName;
    }
}

TEST(FileWriteTimeTest, IsAFileTimeOfTheModificationAndZeroWhenMissing)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the six
    // X's.
    char aTemplate[] = "/tmp/tesselon-filetime-XXXXXX";
    int aFd = mkstemp(aTemplate);
    ASSERT_GE(aFd, 0);
    close(aFd);
    // Access time and modification time, in that order. The nanoseconds are not a multiple of 100,
    // so the test also shows that the remainder is dropped: 123456789 / 100 gives 1234567.
    struct timespec aTimes[2] = {{1262304000, 123456789}, {1262304000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, aTemplate, aTimes, 0), 0);
    // A file time counts steps of 100 ns from 1601; 11644473600 is the number of seconds from
    // there to 1970, where Unix time starts.
    EXPECT_EQ(Platform::GetFileWriteTime(aTemplate), (1262304000ull + 11644473600ull) * 10000000ull + 1234567ull);
    std::remove(aTemplate);
    EXPECT_EQ(Platform::GetFileWriteTime(aTemplate), 0u);
}

} // namespace

// The plain header the program writes reads back as it was written; anything else in its place is
// refused, a header with a format no sound has said as such.
TEST(PcmWavHeaderTest, ReadsBackWhatItWritesAndRefusesTheRest)
{
    const std::vector<uint8_t> aHeader = Platform::PcmWavHeader(2, 44100, 16, 4000);
    Platform::PcmWavFacts aFacts;
    // The call takes no length, so the buffer handed in must hold a whole header.
    ASSERT_TRUE(Platform::ReadPcmWavHeader(aHeader.data(), &aFacts));
    EXPECT_EQ(aFacts.mFormat.mChannels, 2);
    EXPECT_EQ(aFacts.mFormat.mRate, 44100u);
    EXPECT_EQ(aFacts.mFormat.mBits, 16);
    EXPECT_EQ(aFacts.mDataSize, 4000u);
    // 4000 bytes of samples plus the 44 of the header, less the eight that the RIFF size leaves
    // out.
    EXPECT_EQ(aFacts.mRiffSize, 4036u);
    // A fault made by writing mByte at offset mAt of a good header, and the reason the reader must
    // give for it.
    struct Case {
        const char* mName;
        size_t mAt;
        uint8_t mByte;
        const char* mWhy;
    };
    // Tags, the fmt chunk's size and the PCM tag decide whether it is such a header at all;
    // channels, bits, block size and byte rate give the second reason. The last two must agree
    // with the rest: 16-bit stereo has blocks of 4 bytes, and 44100 * 4 = 176400 has the low byte
    // 0x10, which the last row sets to 0.
    const Case kCases[] = {
        {"no RIFF tag", 0, 'X', "it has no PCM WAV header"},
        {"no fmt chunk first", 12, 'X', "it has no PCM WAV header"},
        {"a longer fmt chunk", 16, 18, "it has no PCM WAV header"},
        {"not PCM", 20, 3, "it has no PCM WAV header"},
        {"no data chunk next", 36, 'X', "it has no PCM WAV header"},
        {"three channels", 22, 3, "its WAV header states no 16-bit stereo or mono sound"},
        {"12 bits", 34, 12, "its WAV header states no 16-bit stereo or mono sound"},
        {"a wrong block size", 32, 2, "its WAV header states no 16-bit stereo or mono sound"},
        {"a wrong byte rate", 28, 0, "its WAV header states no 16-bit stereo or mono sound"},
    };
    for (const Case& c : kCases) {
        // Starts from the good header again, so that a single byte is wrong in each case.
        std::vector<uint8_t> aBad = aHeader;
        aBad[c.mAt] = c.mByte;
        std::string aWhy;
        EXPECT_FALSE(Platform::ReadPcmWavHeader(aBad.data(), &aFacts, &aWhy)) << c.mName;
        EXPECT_EQ(aWhy, c.mWhy) << c.mName;
    }
}
