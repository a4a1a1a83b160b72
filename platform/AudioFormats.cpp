// WAV, AU and Ogg Vorbis readers for sound effects, and the decoding streams of the music library.
#include "platform/AudioFormats.h"

#include "platform/Files.h"

#include <tremor/ivorbisfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

// Lets callers pass a null theError when they only need the yes or no; the reason is then dropped.
void FailWith(std::string* theError, const std::string& theReason)
{
    if (theError != nullptr)
        *theError = theReason;
}

uint16_t U16(const uint8_t* theBytes)
{
    return static_cast<uint16_t>(theBytes[0] | (theBytes[1] << 8));
}

// Each byte is widened to 32 bits before its shift: a top byte of 0x80 or more shifted by 24 as a
// plain int would run into the sign bit.
uint32_t U32(const uint8_t* theBytes)
{
    return static_cast<uint32_t>(theBytes[0]) | (static_cast<uint32_t>(theBytes[1]) << 8) |
           (static_cast<uint32_t>(theBytes[2]) << 16) | (static_cast<uint32_t>(theBytes[3]) << 24);
}

uint32_t U32BigEndian(const uint8_t* theBytes)
{
    return (static_cast<uint32_t>(theBytes[0]) << 24) | (static_cast<uint32_t>(theBytes[1]) << 16) |
           (static_cast<uint32_t>(theBytes[2]) << 8) | static_cast<uint32_t>(theBytes[3]);
}

// The header facts of a WAV file up to its "data" chunk.
struct WavLayout {
    // This default is what remains when the "data" chunk is reached before any "fmt " chunk,
    // because the walk stops at "data".
    PcmFormat mFormat{1, 22050, 16};
    std::vector<WavDependency> mDependencies;
    uint64_t mDataOffset = 0;
    // The size as the chunk header states it, not yet compared with the bytes that exist.
    // ParseWavSound rejects a size that runs too far, WavStream::Open cuts it down, and
    // ReadPcmWavHeader passes it on as stated.
    uint32_t mDataSize = 0;
};

// Walks the chunks of a WAV file held in theBytes (theSize may be only a prefix of the file when
// theFileSize says how long the whole is). Fails on anything it cannot read in full.
bool ParseWavLayout(const uint8_t* theBytes, size_t theSize, WavLayout* theLayout, std::string* theError)
{
    if (theSize < 12 || std::memcmp(theBytes, "RIFF", 4) != 0 || std::memcmp(theBytes + 8, "WAVE", 4) != 0) {
        FailWith(theError, "not a RIFF/WAVE file");
        return false;
    }
    // The first chunk follows "RIFF", the 4-byte RIFF size and "WAVE". The RIFF size is not
    // consulted here; theSize alone bounds the walk.
    uint64_t aPos = 12;
    // Ends at "data" or when fewer than 8 bytes are left for a chunk header. Each pass moves aPos
    // on by at least those 8 bytes, so chunks of size 0 cannot hold the loop in place.
    for (;;) {
        if (aPos + 8 > theSize) {
            FailWith(theError, "no data chunk");
            return false;
        }
        const uint8_t* anId = theBytes + aPos;
        uint32_t aChunkSize = U32(theBytes + aPos + 4);
        uint64_t aBody = aPos + 8;
        if (std::memcmp(anId, "fmt ", 4) == 0) {
            // Only the 16 bytes read below must be present. A longer format chunk is accepted, and
            // its extra bytes are stepped over by the chunk size.
            if (aBody + 16 > theSize) {
                FailWith(theError, "format chunk cut short");
                return false;
            }
            const uint8_t* aFmt = theBytes + aBody;
            if (U16(aFmt) != 1) {
                FailWith(theError, "not PCM (format tag " + std::to_string(U16(aFmt)) + ")");
                return false;
            }
            theLayout->mFormat.mChannels = U16(aFmt + 2);
            theLayout->mFormat.mRate = U32(aFmt + 4);
            theLayout->mFormat.mBits = U16(aFmt + 14);
        } else if (std::memcmp(anId, "dep ", 4) == 0) {
            // The body is a 2-byte name length, the name without a terminator, then an 8-byte time
            // with its low half first. With the body at 100 and a name of 5 bytes, the name fills
            // 102 to 106 and the time 107 to 114. The length has to be checked as present before
            // it can be used in the second check.
            if (aBody + 2 > theSize) {
                FailWith(theError, "dependency chunk cut short");
                return false;
            }
            size_t aLength = std::min<size_t>(U16(theBytes + aBody), 255);
            if (aBody + 2 + aLength + 8 > theSize) {
                FailWith(theError, "dependency chunk cut short");
                return false;
            }
            WavDependency aDep;
            aDep.mName.assign(reinterpret_cast<const char*>(theBytes + aBody + 2), aLength);
            const uint8_t* aTime = theBytes + aBody + 2 + aLength;
            aDep.mWriteTime = static_cast<uint64_t>(U32(aTime)) | (static_cast<uint64_t>(U32(aTime + 4)) << 32);
            theLayout->mDependencies.push_back(std::move(aDep));
        } else if (std::memcmp(anId, "data", 4) == 0) {
            // Only the position and size are noted, so a caller may pass just the head of a long
            // file. Chunks after "data" are not visited.
            theLayout->mDataOffset = aBody;
            theLayout->mDataSize = aChunkSize;
            break;
        }
        // Unknown chunks are skipped here too. The sum is 64-bit, so a chunk size near 0xFFFFFFFF
        // carries aPos past theSize and ends the walk instead of wrapping back into the buffer.
        aPos = aBody + aChunkSize;
    }
    // Checked once the walk is over, so it also covers the default format. Callers divide by
    // BlockAlign() and rely on it being non-zero, which IsPlayable() ensures.
    if (!theLayout->mFormat.IsPlayable()) {
        FailWith(theError, "unsupported format (" + std::to_string(theLayout->mFormat.mChannels) + " channels, " +
                               std::to_string(theLayout->mFormat.mBits) + " bits, " +
                               std::to_string(theLayout->mFormat.mRate) + " Hz)");
        return false;
    }
    return true;
}

} // namespace

// Converts the modification time to 100-nanosecond ticks since 1601. The Unix epoch itself becomes
// 116444736000000000, and 500 nanoseconds add 5 ticks. The result is 0 when stat fails and also
// for a time before 1601, so 0 cannot be told apart from a missing file.
uint64_t GetFileWriteTime(const std::string& thePath)
{
    std::string aNative = NativePath(thePath);
    struct stat aStat;
    if (::stat(aNative.c_str(), &aStat) != 0)
        return 0;
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    int64_t aTicks =
        (static_cast<int64_t>(aStat.st_mtim.tv_sec) + kSecondsFrom1601To1970) * 10000000 + aStat.st_mtim.tv_nsec / 100;
    return aTicks < 0 ? 0 : static_cast<uint64_t>(aTicks);
}

// Copies the samples out of theBytes, so the caller may free its buffer afterwards. theSound and
// theDependencies are written only once every check has passed; on failure both keep what they
// held.
bool ParseWavSound(const uint8_t* theBytes, size_t theSize, PcmData* theSound,
                   std::vector<WavDependency>* theDependencies, std::string* theError)
{
    WavLayout aLayout;
    if (!ParseWavLayout(theBytes, theSize, &aLayout, theError))
        return false;
    // ParseWavLayout leaves this check to its callers. Here the whole file is in memory, so a data
    // chunk that runs past the end is an error.
    if (aLayout.mDataOffset + aLayout.mDataSize > theSize) {
        FailWith(theError, "data chunk cut short");
        return false;
    }
    // At least one whole frame is required. A partial frame after the last whole one stays in
    // mBytes, but PcmData::Frames() rounds down and does not count it.
    if (aLayout.mDataSize < aLayout.mFormat.BlockAlign()) {
        FailWith(theError, "no samples");
        return false;
    }
    theSound->mFormat = aLayout.mFormat;
    theSound->mBytes.assign(theBytes + aLayout.mDataOffset, theBytes + aLayout.mDataOffset + aLayout.mDataSize);
    if (theDependencies != nullptr)
        *theDependencies = std::move(aLayout.mDependencies);
    return true;
}

// Expands one mu-law byte to a 16-bit sample. The byte's low seven bits choose the magnitude and
// its top bit the sign: set is positive, clear is negative. The magnitude falls as the code rises,
// and the step doubles from row to row, from 2 up to 256, so quiet samples are resolved more
// finely than loud ones.
int16_t DecodeMuLaw(uint8_t theByte)
{
    // Forcing the top bit on lets both signs share one table: 0x00 and 0x80 both look up 0x80.
    int aCode = theByte | 0x80;
    int aMagnitude;
    if (aCode > 0xEF)
        aMagnitude = (0xFF - aCode) * 2;
    else if (aCode >= 0xE0)
        aMagnitude = (0xF7 - aCode) * 4;
    else if (aCode >= 0xD0)
        aMagnitude = (0xEB - aCode) * 8;
    else if (aCode >= 0xC0)
        aMagnitude = (0xDD - aCode) * 16;
    else if (aCode >= 0xB0)
        aMagnitude = (0xCE - aCode) * 32;
    else if (aCode >= 0xA0)
        aMagnitude = 0x2FA0 - aCode * 64;
    else if (aCode >= 0x90)
        aMagnitude = 0x5760 - aCode * 128;
    else
        // 0x80 continues the row above (the loudest code) rather than dropping to a near-silent 0xFF.
        aMagnitude = 0x9EE0 - aCode * 256;
    // The sign comes from theByte, since aCode has lost it. The factor 4 scales the result to 16
    // bits: 0x80 gives 0x9EE0 - 0x8000 = 7904, hence 31616, and 0x00 gives -31616. Those are the
    // extremes, so the cast cannot overflow.
    int aSign = theByte >= 0x80 ? 1 : -1;
    return static_cast<int16_t>(aMagnitude * aSign * 4);
}

// Reads the big-endian AU header and converts encoding 1 (mu-law) to signed 16-bit samples and
// encoding 2 (8-bit linear) to unsigned 8-bit ones. theSound is assigned only at the end, so a
// failure leaves it as it was.
bool ParseAuSound(const uint8_t* theBytes, size_t theSize, PcmData* theSound, std::string* theError)
{
    if (theSize < 24 || std::memcmp(theBytes, ".snd", 4) != 0) {
        FailWith(theError, "not a Sun AU file");
        return false;
    }
    uint32_t anOffset = U32BigEndian(theBytes + 4);
    uint32_t aSize = U32BigEndian(theBytes + 8);
    uint32_t anEncoding = U32BigEndian(theBytes + 12);
    uint32_t aRate = U32BigEndian(theBytes + 16);
    uint32_t aChannels = U32BigEndian(theBytes + 20);
    if (anEncoding != 1 && anEncoding != 2) {
        FailWith(theError, "unsupported AU encoding " + std::to_string(anEncoding));
        return false;
    }
    PcmFormat aFormat;
    // Clamped rather than cut to 16 bits, because a count of 65537 would otherwise turn into 1 and
    // pass as mono.
    aFormat.mChannels = static_cast<uint16_t>(std::min<uint32_t>(aChannels, 0xFFFF));
    aFormat.mRate = aRate;
    aFormat.mBits = anEncoding == 1 ? 16 : 8;
    if (aChannels > 2 || !aFormat.IsPlayable()) {
        FailWith(theError, "unsupported AU format");
        return false;
    }
    // The 64-bit sum keeps a size such as 0xFFFFFFFF from wrapping round and slipping under
    // theSize.
    if (static_cast<uint64_t>(anOffset) + aSize > theSize) {
        FailWith(theError, "AU data cut short");
        return false;
    }
    // Both encodings store one byte per sample, so a frame in the file takes as many bytes as
    // there are channels, whatever mBits says about the decoded sound.
    if (aSize < aFormat.mChannels) {
        FailWith(theError, "no samples");
        return false;
    }
    const uint8_t* aData = theBytes + anOffset;
    std::vector<uint8_t> aBytes;
    if (anEncoding == 1) {
        // Each mu-law byte becomes two bytes of PCM, so 1000 bytes of data fill 2000.
        aBytes.resize(static_cast<size_t>(aSize) * 2);
        for (size_t i = 0; i < aSize; ++i) {
            int16_t aSample = DecodeMuLaw(aData[i]);
            std::memcpy(aBytes.data() + i * 2, &aSample, 2);
        }
    } else {
        // AU's 8-bit linear samples are signed; our 8-bit PCM is unsigned around 128.
        aBytes.resize(aSize);
        // Flipping the top bit amounts to adding 128: -128 (0x80) becomes 0, 0 becomes 128 and 127
        // (0x7F) becomes 255.
        for (size_t i = 0; i < aSize; ++i)
            aBytes[i] = static_cast<uint8_t>(aData[i] ^ 0x80);
    }
    theSound->mFormat = aFormat;
    theSound->mBytes = std::move(aBytes);
    return true;
}

namespace {

// Tremor on a file of the platform file layer; Tremor owns the FILE* once ov_open accepted it.
class OggFile {
public:
    ~OggFile()
    {
        if (mOpen)
            ov_clear(&mVorbis);
    }

    // Meant to be called once per object. After a failure the object can only be destroyed; the
    // destructor releases whatever had been opened by then.
    bool Open(const std::string& thePath, std::string* theError)
    {
        FILE* aFile = OpenFile(thePath, "rb");
        if (aFile == nullptr) {
            FailWith(theError, "cannot open " + thePath);
            return false;
        }
        if (ov_open(aFile, &mVorbis, nullptr, 0) < 0) {
            // When ov_open fails the FILE* still belongs to the caller, so it is closed here.
            // After a success ov_clear closes it, and a second fclose would be a double close.
            std::fclose(aFile);
            FailWith(theError, "not an Ogg Vorbis file: " + thePath);
            return false;
        }
        // Set before the format check, so that a file rejected below is still cleared by the
        // destructor.
        mOpen = true;
        vorbis_info* anInfo = ov_info(&mVorbis, -1);
        if (anInfo == nullptr || anInfo->channels < 1 || anInfo->channels > 2 || anInfo->rate < 1 ||
            anInfo->rate > 200000) {
            FailWith(theError, "unsupported Ogg Vorbis format: " + thePath);
            return false;
        }
        mFormat.mChannels = static_cast<uint16_t>(anInfo->channels);
        mFormat.mRate = static_cast<uint32_t>(anInfo->rate);
        mFormat.mBits = 16;
        return true;
    }

    // Up to theSize bytes of 16-bit PCM; 0 at the end, negative on a decoding error.
    long Read(uint8_t* theBuffer, size_t theSize)
    {
        int aSection = 0;
        // ov_read takes its length as an int; the cap of 1 MiB keeps a large size_t from being
        // mangled by the cast. ov_read may return less than asked for long before the end, so
        // callers have to loop.
        int aLength = static_cast<int>(std::min<size_t>(theSize, 1 << 20));
        return ov_read(&mVorbis, reinterpret_cast<char*>(theBuffer), aLength, &aSection);
    }

    OggVorbis_File mVorbis{};
    bool mOpen = false;
    PcmFormat mFormat;
};

} // namespace

// Decodes the whole file into memory. The result must match the stated length exactly: a decoding
// error or an early end makes the sound fail rather than come out shortened, and theSound is then
// left untouched.
bool ReadOggSound(const std::string& thePath, PcmData* theSound, std::string* theError)
{
    OggFile anOgg;
    if (!anOgg.Open(thePath, theError))
        return false;
    ogg_int64_t aTotal = ov_pcm_total(&anOgg.mVorbis, -1);
    if (aTotal <= 0) {
        FailWith(theError, "Ogg Vorbis length unknown: " + thePath);
        return false;
    }
    // ov_pcm_total counts frames, while the loop counts bytes: one second of 44100 Hz stereo is
    // 44100 * 4 = 176400 bytes.
    uint64_t aWanted = static_cast<uint64_t>(aTotal) * anOgg.mFormat.BlockAlign();
    // The stated length comes from the file: grow the buffer as samples actually arrive instead
    // of trusting it for one allocation.
    std::vector<uint8_t> aBytes;
    // At most 8 MiB is reserved up front; a longer sound makes the vector grow as it is decoded.
    aBytes.reserve(static_cast<size_t>(std::min<uint64_t>(aWanted, 8u << 20)));
    uint8_t aChunk[16384];
    while (aBytes.size() < aWanted) {
        // Asking for no more than is missing keeps aBytes from overshooting aWanted, which the
        // equality test after the loop depends on.
        size_t aMissing = static_cast<size_t>(std::min<uint64_t>(aWanted - aBytes.size(), sizeof aChunk));
        long aRead = anOgg.Read(aChunk, aMissing);
        if (aRead <= 0)
            break;
        aBytes.insert(aBytes.end(), aChunk, aChunk + aRead);
    }
    if (aBytes.size() != aWanted) {
        FailWith(theError, "Ogg Vorbis data cut short: " + thePath);
        return false;
    }
    theSound->mFormat = anOgg.mFormat;
    theSound->mBytes = std::move(aBytes);
    return true;
}

namespace {

// Decodes Ogg Vorbis as the mixer asks for it, so only the decoder's own state stays in memory,
// not the whole piece.
class OggStream : public AudioStream {
public:
    bool Open(const std::string& thePath, std::string* theError) { return mOgg.Open(thePath, theError); }
    PcmFormat Format() const override { return mOgg.mFormat; }

    size_t Read(int16_t* theFrames, size_t theMaxFrames) override
    {
        size_t anAlign = mOgg.mFormat.BlockAlign();
        size_t aWanted = theMaxFrames * anAlign;
        size_t aDone = 0;
        uint8_t* anOut = reinterpret_cast<uint8_t*>(theFrames);
        // A single ov_read may give only part of the request, so it is repeated until the buffer
        // is full. A short count therefore means the end or a decoding error; the caller sees both
        // as the source running out.
        while (aDone < aWanted) {
            long aRead = mOgg.Read(anOut + aDone, aWanted - aDone);
            if (aRead <= 0)
                break;
            aDone += static_cast<size_t>(aRead);
        }
        return aDone / anAlign;
    }

    bool Rewind() override { return ov_pcm_seek(&mOgg.mVorbis, 0) == 0; }

private:
    OggFile mOgg;
};

// Plays a PCM WAV from disk, reading samples on each Read. The file position and mFramesRead move
// together, and Rewind resets both.
class WavStream : public AudioStream {
public:
    ~WavStream() override
    {
        if (mFile != nullptr)
            std::fclose(mFile);
    }

    bool Open(const std::string& thePath, std::string* theError)
    {
        mFile = OpenFile(thePath, "rb");
        if (mFile == nullptr) {
            FailWith(theError, "cannot open " + thePath);
            return false;
        }
        // The chunks before "data" are small: read the head of the file and walk them there.
        std::vector<uint8_t> aHead(65536);
        // A file shorter than the buffer is fine, as the walk is bounded by what was read. The
        // header of the "data" chunk has to lie within these 65536 bytes, or the file is refused
        // with "no data chunk".
        size_t aHeadSize = std::fread(aHead.data(), 1, aHead.size(), mFile);
        WavLayout aLayout;
        if (!ParseWavLayout(aHead.data(), aHeadSize, &aLayout, theError))
            return false;
        if (std::fseek(mFile, 0, SEEK_END) != 0)
            return false;
        long anEnd = std::ftell(mFile);
        if (anEnd < 0 || aLayout.mDataOffset > static_cast<uint64_t>(anEnd))
            return false;
        mSource = aLayout.mFormat;
        mDataOffset = static_cast<long>(aLayout.mDataOffset);
        // A data size past the end of the file plays what is there.
        uint64_t anAvailable = static_cast<uint64_t>(anEnd) - aLayout.mDataOffset;
        // Rounds down to whole frames. If the header states 1000 bytes of 16-bit stereo but only
        // 403 are there, 403 / 4 gives 100 frames.
        mDataFrames = std::min<uint64_t>(aLayout.mDataSize, anAvailable) / mSource.BlockAlign();
        // Needed before the first Read: reading the head and measuring the file have left the
        // position at its end.
        return Rewind();
    }

    // Reports 16 bits even for an 8-bit file, because Read widens the samples. mSource keeps the
    // width on disk, which Read needs to choose its path.
    PcmFormat Format() const override { return PcmFormat{mSource.mChannels, mSource.mRate, 16}; }

    size_t Read(int16_t* theFrames, size_t theMaxFrames) override
    {
        // Stops at the end of the data chunk, so chunks stored after it are not played as sound.
        // mFramesRead does not exceed mDataFrames, so the subtraction cannot wrap.
        size_t aFrames = static_cast<size_t>(std::min<uint64_t>(theMaxFrames, mDataFrames - mFramesRead));
        if (aFrames == 0)
            return 0;
        size_t aSamples = aFrames * mSource.mChannels;
        size_t aGot;
        if (mSource.mBits == 16) {
            aGot = std::fread(theFrames, 2, aSamples, mFile);
        } else {
            // Kept as a member so that its memory is reused from one Read to the next.
            mScratch.resize(aSamples);
            aGot = std::fread(mScratch.data(), 1, aSamples, mFile);
            for (size_t i = 0; i < aGot; ++i)
                theFrames[i] = static_cast<int16_t>((static_cast<int>(mScratch[i]) - 128) * 256);
        }
        size_t aGotFrames = aGot / mSource.mChannels;
        // Counts what actually arrived, so a short read does not move the cursor past frames that
        // were not delivered.
        mFramesRead += aGotFrames;
        return aGotFrames;
    }

    bool Rewind() override
    {
        mFramesRead = 0;
        return std::fseek(mFile, mDataOffset, SEEK_SET) == 0;
    }

private:
    FILE* mFile = nullptr;
    PcmFormat mSource;
    long mDataOffset = 0;
    uint64_t mDataFrames = 0;
    uint64_t mFramesRead = 0;
    std::vector<uint8_t> mScratch;
};

} // namespace

// Chooses the decoder by the first four bytes, not by the file's extension. The file is closed
// again after this look, and the chosen stream opens it anew by path. A file shorter than four
// bytes matches neither kind.
std::unique_ptr<AudioStream> OpenMusicStream(const std::string& thePath, std::string* theError)
{
    FILE* aFile = OpenFile(thePath, "rb");
    if (aFile == nullptr) {
        FailWith(theError, "cannot open " + thePath);
        return nullptr;
    }
    char aMagic[4] = {};
    size_t aGot = std::fread(aMagic, 1, 4, aFile);
    std::fclose(aFile);
    if (aGot == 4 && std::memcmp(aMagic, "RIFF", 4) == 0) {
        auto aStream = std::make_unique<WavStream>();
        if (aStream->Open(thePath, theError))
            return aStream;
        return nullptr;
    }
    if (aGot == 4 && std::memcmp(aMagic, "OggS", 4) == 0) {
        auto aStream = std::make_unique<OggStream>();
        if (aStream->Open(thePath, theError))
            return aStream;
        return nullptr;
    }
    FailWith(theError, "not a WAV or Ogg Vorbis file: " + thePath);
    return nullptr;
}

// Keeps the low 16 bits and drops the rest: 0x12345 is written as 0x45, 0x23.
void PutLittle16(std::vector<uint8_t>& theOut, uint32_t theValue)
{
    theOut.push_back(static_cast<uint8_t>(theValue));
    theOut.push_back(static_cast<uint8_t>(theValue >> 8));
}

void PutLittle32(std::vector<uint8_t>& theOut, uint32_t theValue)
{
    for (int i = 0; i < 4; ++i)
        theOut.push_back(static_cast<uint8_t>(theValue >> (8 * i)));
}

// Copies exactly four characters and no terminator, so theTag must have at least four.
void PutTag(std::vector<uint8_t>& theOut, const char* theTag)
{
    theOut.insert(theOut.end(), theTag, theTag + 4);
}

// Builds the plain 44-byte header that ReadPcmWavHeader accepts, provided the format is playable.
// For 16-bit stereo at 44100 Hz the block align is 4 and the byte rate 176400.
std::vector<uint8_t> PcmWavHeader(uint32_t theChannels, uint32_t theRate, uint32_t theBits, uint32_t theDataSize)
{
    const uint32_t aBlockAlign = theChannels * theBits / 8;
    std::vector<uint8_t> aHeader;
    aHeader.reserve(44);
    PutTag(aHeader, "RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and size: 44 - 8 = 36, plus the samples.
    // theDataSize must not exceed 4294967259, or the sum wraps.
    PutLittle32(aHeader, theDataSize + 36);
    PutTag(aHeader, "WAVE");
    PutTag(aHeader, "fmt ");
    PutLittle32(aHeader, 16);
    PutLittle16(aHeader, 1);
    PutLittle16(aHeader, theChannels);
    PutLittle32(aHeader, theRate);
    PutLittle32(aHeader, aBlockAlign * theRate);
    PutLittle16(aHeader, aBlockAlign);
    PutLittle16(aHeader, theBits);
    PutTag(aHeader, "data");
    PutLittle32(aHeader, theDataSize);
    return aHeader;
}

// theHeader must point to at least 44 readable bytes, since there is no size to check against.
// theFacts is filled only on success. The two sizes are handed over as stated, as nothing here
// knows the length of the file.
bool ReadPcmWavHeader(const uint8_t* theHeader, PcmWavFacts* theFacts, std::string* theError)
{
    // Only the plain layout: "fmt " of 16 bytes right after "WAVE", "data" right after it.
    const bool aPlain = std::memcmp(theHeader, "RIFF", 4) == 0 && std::memcmp(theHeader + 8, "WAVEfmt ", 8) == 0 &&
                        U32(theHeader + 16) == 16 && U16(theHeader + 20) == 1 &&
                        std::memcmp(theHeader + 36, "data", 4) == 0;
    WavLayout aLayout;
    // Exactly 44 bytes are enough for the walk: "fmt " at 12, then "data" at 36 with its body at
    // 44. The null error keeps ParseWavLayout's wording out, so that the reasons given are the
    // ones below.
    if (!aPlain || !ParseWavLayout(theHeader, 44, &aLayout, nullptr) || aLayout.mDataOffset != 44) {
        // Separates a well-formed header with an unplayable format from one that is not the plain
        // layout, only to pick the message.
        const bool aFormatOnly =
            aPlain && !PcmFormat{U16(theHeader + 22), U32(theHeader + 24), U16(theHeader + 34)}.IsPlayable();
        FailWith(theError,
                 aFormatOnly ? "its WAV header states no 16-bit stereo or mono sound" : "it has no PCM WAV header");
        return false;
    }
    const PcmFormat& aFormat = aLayout.mFormat;
    // Block align and byte rate can both be derived from the other fields, so a header that
    // contradicts itself is refused. The product cannot overflow: a playable format gives at most
    // 4 * 200000 = 800000.
    if (U16(theHeader + 32) != aFormat.BlockAlign() || U32(theHeader + 28) != aFormat.BlockAlign() * aFormat.mRate) {
        FailWith(theError, "its WAV header states no 16-bit stereo or mono sound");
        return false;
    }
    theFacts->mFormat = aFormat;
    theFacts->mRiffSize = U32(theHeader + 4);
    theFacts->mDataSize = aLayout.mDataSize;
    return true;
}

} // namespace Platform
