// The in-game music cache: numbered Ogg Vorbis tracks strung together by a playlist into one WAV.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One decoded track: interleaved signed 16-bit little-endian samples.
class ZoPcmBuffer {
public:
    ZoPcmBuffer() = default;
    virtual ~ZoPcmBuffer();
    ZoPcmBuffer(const ZoPcmBuffer&) = delete;
    ZoPcmBuffer& operator=(const ZoPcmBuffer&) = delete;

    uint8_t* mData = nullptr; // owned
    int32_t mSize = 0;        // bytes = frames x channels x 2
    int32_t mRate = 0;
    int32_t mChannels = 0;
    int32_t mBits = 16;
};

// Stateless: made on the caller's stack, used on the loading thread.
//
// Names from a base name such as "music\\Tesselon In-Game": the playlist is base + " PLAYLIST.txt",
// track i is "music\\%02d.ogg" (always in the folder music), the cache is the base's folder part +
// "cached_" + the rest + ".wav".
class ZoMusicCache {
public:
    static constexpr int kMaxEntries = 250;
    static constexpr int kMaxTracks = 100;

    // Whether the cache file is there and whole: a plain file with a 16-bit PCM WAV header whose
    // sizes match the file, holding, when every track of the playlist opens, exactly the samples
    // those tracks make. Otherwise false, and *theDamage (when given) says what is wrong with a
    // file that is there ("" when there is none).
    bool IsCached(const char* theBaseName, std::string* theDamage = nullptr);
    // The entries of the playlist (all of them, past 250 too); 0 when it does not open.
    int CountPlaylistEntries(const char* theBaseName);
    // Writes the cache file unless it is there whole (IsCached); a damaged one is replaced: every entry's track in playlist order behind one
    // 44-byte header in the first entry's format. Adds one to *theProgress per track 0..lastTrack
    // and one per entry after the first (entries + lastTrack for a playlist that is whole).
    //
    // The file is written under a temporary name, one track at a time, and renamed into place
    // only when complete: a killed build or a track that is missing, out of range or does not
    // decode in full leaves no cache file behind. Nothing is written for a playlist without
    // entries. theWriteError (when given) says why the file could not be written ("File too
    // large", "No space left on device"); it stays empty when the cache was made or nothing was
    // written for want of usable tracks.
    void Build(const char* theBaseName, int theLastTrack, std::atomic<int>* theProgress,
               std::string* theWriteError = nullptr);

    // A whole track decoded with Tremor; null when it cannot be opened or decoded in full.
    ZoPcmBuffer* DecodeOggFile(const std::string& thePath);
    // The 44-byte header (format from theFirst, sizes from theDataSize), then theFirst's samples.
    // Nothing when theFile is null. False when a write fails.
    bool WriteWavFile(FILE* theFile, const ZoPcmBuffer& theFirst, int theDataSize);

    // The cache file name of a base name ("music\\X In-Game" -> "music\\cached_X In-Game.wav").
    static std::string CacheFileName(const std::string& theBaseName);
    static std::string TrackFileName(int theTrack);
    static std::string PlaylistFileName(const std::string& theBaseName);

    // Reads a playlist's text as C stdio would with three "%[^\n]\n" header reads and then
    // "%d%*[^\n]\n" per entry: blank space before a number is skipped, the rest of its line
    // ignored. Reading stops at the end or at a line that does not begin with a number. Keeps at
    // most theMaxEntries numbers; *theCount (when given) gets every entry read.
    static std::vector<int> ParsePlaylist(const std::string& theText, size_t theMaxEntries, int* theCount = nullptr);
};
