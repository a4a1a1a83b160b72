// Encodes PCM into an Ogg Vorbis stream with libvorbis: the music maker's output and the tests'
// Ogg fixtures. The same samples and settings always give the same bytes.
#pragma once

#include <cstdio>
#include <functional>

namespace Tools {

struct OggVorbisSettings {
    int mChannels = 2;
    long mRate = 44100;
    float mQuality = 0.4f;          // libvorbis VBR quality, -0.1 to 1
    int mSerial = 0;                // the Ogg stream's serial number
    const char* mComment = nullptr; // a COMMENT tag, or none
    long mChunk = 1024;             // frames handed to the encoder at a time
};

enum class OggVorbisResult { Ok, EncoderFailed, WriteFailed };

// Fills theBuffers[channel][0 .. theCount) with the frames from theStart on.
using OggVorbisFill = std::function<void(float** theBuffers, long theStart, long theCount)>;

// Writes theFrames frames, asked of theFill a chunk at a time, to theFile (left open).
OggVorbisResult WriteOggVorbis(std::FILE* theFile, const OggVorbisSettings& theSettings, long theFrames,
                               const OggVorbisFill& theFill);

} // namespace Tools
