// Readers of sound files: whole sounds (WAV, Sun AU, Ogg Vorbis through Tremor) and music streams.
//
// The whole-sound readers parse bytes already in memory and never read past them: every size a
// file states is checked against what is there before anything is allocated or copied. A reader
// that fails leaves its output untouched.
#pragma once

#include "platform/Audio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// The last-write time of a file as a Windows FILETIME (100 ns units since 1601-01-01 UTC), the
// value cached sound files record for their source; 0 when the file cannot be opened.
uint64_t GetFileWriteTime(const std::string& thePath);

// A "dep " chunk of a cached WAV: the source file it was made from and that file's write time.
struct WavDependency {
    std::string mName;
    uint64_t mWriteTime = 0;
};

// A RIFF/WAVE sound as the sound loader reads it: "RIFF", a size that is ignored, "WAVE", then
// chunks one after another with no padding after odd sizes. "fmt " must have format tag 1 (PCM);
// without it the sound is 16-bit mono 22050 Hz. Each "dep " chunk's name (its stated length cut
// to 255) and time go to theDependencies. "data" ends the chunk list and must be complete. The
// format must be 1 or 2 channels of 8 or 16 bits with a rate of 1..200000, and hold at least
// one frame.
bool ParseWavSound(const uint8_t* theBytes, size_t theSize, PcmData* theSound,
                   std::vector<WavDependency>* theDependencies, std::string* theError = nullptr);

// A Sun AU sound: ".snd", then big-endian data offset, data size, encoding, rate and channels.
// Encoding 1 (8-bit mu-law) becomes 16-bit PCM; encoding 2 (8-bit signed linear) becomes 8-bit
// unsigned PCM; any other encoding is refused, as is data that is not all there.
bool ParseAuSound(const uint8_t* theBytes, size_t theSize, PcmData* theSound, std::string* theError = nullptr);

// One mu-law byte as the AU reader expands it: the magnitude table, its sign, times 4.
int16_t DecodeMuLaw(uint8_t theByte);

// A whole Ogg Vorbis file decoded with Tremor into 16-bit PCM. False unless the file is a
// seekable Vorbis stream of 1 or 2 channels whose every stated sample could be decoded.
bool ReadOggSound(const std::string& thePath, PcmData* theSound, std::string* theError = nullptr);

// A music stream on a file, decoded as it plays: RIFF/WAVE PCM (8 or 16 bit, converted to 16) or
// Ogg Vorbis, told apart by their first bytes. nullptr for anything else (MP3 included: we carry
// no decoder for it) or a file that does not open.
std::unique_ptr<AudioStream> OpenMusicStream(const std::string& thePath, std::string* theError = nullptr);

// Writers of the sound files the program makes: little-endian numbers and four-letter chunk tags
// appended to a byte buffer, and the 44-byte header of a plain PCM WAV ("RIFF", "WAVE", a 16-byte
// "fmt " chunk of format 1, then the head of the "data" chunk of theDataSize bytes).
void PutLittle16(std::vector<uint8_t>& theOut, uint32_t theValue);
void PutLittle32(std::vector<uint8_t>& theOut, uint32_t theValue);
void PutTag(std::vector<uint8_t>& theOut, const char* theTag); // the tag's four characters
std::vector<uint8_t> PcmWavHeader(uint32_t theChannels, uint32_t theRate, uint32_t theBits, uint32_t theDataSize);

// What a header as PcmWavHeader writes it states.
struct PcmWavFacts {
    PcmFormat mFormat;
    uint32_t mRiffSize = 0; // the RIFF chunk's stated size (the file's size - 8 when whole)
    uint32_t mDataSize = 0; // the "data" chunk's stated size
};
// Reads the 44 bytes at theHeader as PcmWavHeader lays them out, with the chunk walk of the sound
// loader: a playable PCM format whose byte rate and block size agree with it. False, with what is
// wrong in theError, for anything else ("it has no PCM WAV header", or a format it does not state
// as playable).
bool ReadPcmWavHeader(const uint8_t* theHeader, PcmWavFacts* theFacts, std::string* theError = nullptr);

} // namespace Platform
