// Builds the in-game music WAV from the playlist's Ogg Vorbis tracks.
#include "studio/MusicCache.h"

#include "framework/util/StringUtils.h"
#include "platform/AudioFormats.h"
#include "platform/Files.h"

#include <tremor/ivorbisfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

// Joins a playlist's tracks into one WAV and judges whether an existing one can be kept. Build
// asks IsCached first, then probes the listed tracks, decodes them in order through Track and
// AppendTrack into a temporary file, rewrites the header with the final size and commits.
// DecodeOggFile is a separate path that uses the same Track to decode into memory, handing back a
// ZoPcmBuffer that frees its samples with delete[]. Both paths treat a track that decodes short of
// its stated length as a failure.
ZoPcmBuffer::~ZoPcmBuffer()
{
    delete[] mData;
}

namespace {

void StepProgress(std::atomic<int>* theProgress)
{
    if (theProgress != nullptr)
        theProgress->fetch_add(1);
}

bool IsSpace(char theChar)
{
    // The cast matters: isspace is undefined for negative values, which bytes above 0x7F become
    // where char is signed.
    return std::isspace(static_cast<unsigned char>(theChar)) != 0;
}

// Writes at the current position and leaves the file just behind the header. Build calls it twice,
// first to reserve the space and later to fill in the size.
bool WriteHeader(FILE* theFile, int32_t theChannels, int32_t theRate, uint32_t theDataSize)
{
    const std::vector<uint8_t> aHeader =
        Platform::PcmWavHeader(static_cast<uint32_t>(theChannels), static_cast<uint32_t>(theRate), 16, theDataSize);
    return std::fwrite(aHeader.data(), 1, aHeader.size(), theFile) == aHeader.size();
}

// An Ogg Vorbis track opened with Tremor, which owns the FILE* once it accepted it.
class Track {
public:
    ~Track()
    {
        // ov_clear also closes the FILE*, so no separate fclose is needed once the stream is open.
        if (mOpen)
            ov_clear(&mVorbis);
    }

    // Meant for one call per Track. It can return false with mOpen already set, when the stream
    // opens but its format or length is refused; the destructor then still releases it.
    bool Open(const std::string& thePath)
    {
        FILE* aFile = Platform::OpenFile(thePath, "rb");
        if (aFile == nullptr)
            return false;
        if (ov_open(aFile, &mVorbis, nullptr, 0) < 0) {
            // When ov_open fails the FILE* still belongs to the caller, so it is closed here.
            std::fclose(aFile);
            return false;
        }
        mOpen = true;
        vorbis_info* anInfo = ov_info(&mVorbis, -1);
        ogg_int64_t aTotal = ov_pcm_total(&mVorbis, -1);
        // ov_pcm_total gives a negative code when the length cannot be told, so the test of aTotal
        // covers failure as well as an empty track.
        if (anInfo == nullptr || anInfo->channels < 1 || anInfo->channels > 2 || anInfo->rate < 1 || aTotal <= 0)
            return false;
        mChannels = anInfo->channels;
        mRate = static_cast<int32_t>(anInfo->rate);
        // Frames times channels times two bytes a sample, in 64 bits: three minutes of stereo at
        // 44100 are 7938000 frames or 31752000 bytes.
        mBytes = static_cast<uint64_t>(aTotal) * static_cast<uint64_t>(mChannels) * 2;
        return true;
    }

    // Returns the bytes decoded, often fewer than asked for, 0 at the end of the stream or a
    // negative code on an error, so callers must loop. The cap of 1 << 20 keeps the size within
    // the int that ov_read takes.
    long Read(uint8_t* theBuffer, size_t theSize)
    {
        int aSection = 0;
        return ov_read(&mVorbis, reinterpret_cast<char*>(theBuffer),
                       static_cast<int>(std::min<size_t>(theSize, 1 << 20)), &aSection);
    }

    OggVorbis_File mVorbis{};
    bool mOpen = false;
    int32_t mChannels = 0;
    int32_t mRate = 0;
    uint64_t mBytes = 0; // the decoded size the stream states
};

// Why a write failed, for the player ("File too large" under a file-size limit).
void NoteWriteError(std::string* theError)
{
    // Keeps the first reason when several writes fail.
    if (theError != nullptr && theError->empty())
        *theError = errno != 0 ? std::strerror(errno) : "a write failed";
}

// Decodes a whole track into theFile; false unless every stated byte was decoded and written.
// theWriteError receives why a write failed (a track that does not decode leaves it empty).
bool AppendTrack(const std::string& thePath, FILE* theFile, uint64_t* theWritten, std::string* theWriteError)
{
    Track aTrack;
    if (!aTrack.Open(thePath))
        return false;
    uint8_t aChunk[16384];
    uint64_t aDone = 0;
    while (aDone < aTrack.mBytes) {
        // Never asks for more than the stated rest, so a track adds at most mBytes; IsCached
        // counts on that when it adds up the tracks' lengths.
        size_t aWanted = static_cast<size_t>(std::min<uint64_t>(aTrack.mBytes - aDone, sizeof aChunk));
        long aRead = aTrack.Read(aChunk, aWanted);
        if (aRead <= 0)
            break;
        // Cleared so that a code left by an earlier call is not reported as the reason for this
        // write.
        errno = 0;
        if (std::fwrite(aChunk, 1, static_cast<size_t>(aRead), theFile) != static_cast<size_t>(aRead)) {
            NoteWriteError(theWriteError);
            return false;
        }
        aDone += static_cast<uint64_t>(aRead);
    }
    *theWritten += aDone;
    // Bytes of a track that ended early are already in the file, so on false the caller has to
    // give up the whole file.
    return aDone == aTrack.mBytes;
}

} // namespace

std::string ZoMusicCache::CacheFileName(const std::string& theBaseName)
{
    // Either separator ends the folder part. Without one aSplit is 0 and the prefix goes in front
    // of the whole name.
    size_t aSlash = theBaseName.find_last_of("\\/");
    size_t aSplit = aSlash == std::string::npos ? 0 : aSlash + 1;
    return theBaseName.substr(0, aSplit) + "cached_" + theBaseName.substr(aSplit) + ".wav";
}

std::string ZoMusicCache::TrackFileName(int theTrack)
{
    return Quib::FormatString("music\\%02d.ogg", theTrack);
}

std::string ZoMusicCache::PlaylistFileName(const std::string& theBaseName)
{
    return Quib::FormatString("%s PLAYLIST.txt", theBaseName.c_str());
}

// Walks the text with one index and never fails: bad or empty text just gives fewer entries.
// Numbers are not checked against the range of tracks; Build and IsCached do that.
std::vector<int> ZoMusicCache::ParsePlaylist(const std::string& theText, size_t theMaxEntries, int* theCount)
{
    const size_t aSize = theText.size();
    size_t aPos = 0;
    // Three header reads of "%[^\n]\n": at most 1023 characters each; an empty line makes the
    // read fail without consuming anything.
    for (int i = 0; i < 3; ++i) {
        // The index stays put, so an empty first line makes all three header reads fail. For
        // "\nA\nB\nC\n5" the entry loop then skips the newline, meets A and returns no entries.
        if (aPos >= aSize || theText[aPos] == '\n')
            continue;
        size_t aStart = aPos;
        while (aPos < aSize && theText[aPos] != '\n' && aPos - aStart < 1023)
            ++aPos;
        // This also skips blank lines and indentation after a header line, so the next header read
        // starts at visible text.
        while (aPos < aSize && IsSpace(theText[aPos]))
            ++aPos;
    }
    std::vector<int> anEntries;
    int aCount = 0;
    for (;;) {
        while (aPos < aSize && IsSpace(theText[aPos]))
            ++aPos;
        if (aPos >= aSize)
            break;
        size_t aNumber = aPos;
        bool aNegative = false;
        if (theText[aNumber] == '+' || theText[aNumber] == '-') {
            aNegative = theText[aNumber] == '-';
            ++aNumber;
        }
        if (aNumber >= aSize || !std::isdigit(static_cast<unsigned char>(theText[aNumber])))
            break; // not a number: the list ends here
        long long aValue = 0;
        while (aNumber < aSize && std::isdigit(static_cast<unsigned char>(theText[aNumber]))) {
            // Stops adding digits once the value is past INT_MAX, which keeps it far inside long
            // long, while the loop still consumes the rest of the number. A number such as
            // 99999999999 ends up as INT_MAX.
            if (aValue <= INT_MAX)
                aValue = aValue * 10 + (theText[aNumber] - '0');
            ++aNumber;
        }
        if (aValue > INT_MAX)
            aValue = INT_MAX;
        aPos = aNumber;
        // Drops what follows the number on its line, so "05 intro" gives 5.
        while (aPos < aSize && theText[aPos] != '\n')
            ++aPos;
        // Counts past theMaxEntries too; CountPlaylistEntries passes 0 to get the count without
        // keeping numbers.
        ++aCount;
        if (anEntries.size() < theMaxEntries)
            anEntries.push_back(static_cast<int>(aNegative ? -aValue : aValue));
    }
    if (theCount != nullptr)
        *theCount = aCount;
    return anEntries;
}

namespace {

// What is wrong with the cache file at theNative ("" when its header and size agree); the
// sample bytes, channels and rate it holds.
std::string CheckWavFile(const std::string& theNative, uint64_t* theDataSize, int32_t* theChannels, int32_t* theRate)
{
    struct stat aStat;
    std::string anError;
    int aFd = Platform::OpenPlainFileForReading(theNative, &aStat, &anError);
    if (aFd < 0)
        return anError;
    uint8_t aHeader[44];
    ssize_t aRead = ::read(aFd, aHeader, sizeof aHeader);
    ::close(aFd);
    const uint64_t aSize = static_cast<uint64_t>(aStat.st_size);
    // Having read 44 bytes is what keeps the subtractions of 8 and 44 from the file size below
    // from wrapping around.
    if (aRead != static_cast<ssize_t>(sizeof aHeader))
        return "it is too short for a WAV header (" + std::to_string(aSize) + " bytes)";
    Platform::PcmWavFacts aFacts;
    std::string aWrong;
    if (!Platform::ReadPcmWavHeader(aHeader, &aFacts, &aWrong))
        return aWrong;
    if (aFacts.mFormat.mBits != 16 || aFacts.mFormat.mChannels > 2)
        return "its WAV header states no 16-bit stereo or mono sound";
    const uint64_t aData = aFacts.mDataSize;
    const uint32_t aFrame = aFacts.mFormat.BlockAlign();
    // For 1000 stereo frames the data size must be 4000, the file 4044 bytes and the RIFF size
    // 4036. The size of 0 that Build writes first is refused here, so a file with just that header
    // never passes. The output parameters are set only after this test.
    if (aData == 0 || aData + 44 != aSize || aFacts.mRiffSize != aSize - 8 || aData % aFrame != 0)
        return "its header states " + std::to_string(aData) + " bytes of sound, the file holds " +
               std::to_string(aSize - 44);
    *theDataSize = aData;
    *theChannels = static_cast<int32_t>(aFacts.mFormat.mChannels);
    *theRate = static_cast<int32_t>(aFacts.mFormat.mRate);
    return "";
}

} // namespace

bool ZoMusicCache::IsCached(const char* theBaseName, std::string* theDamage)
{
    if (theDamage != nullptr)
        theDamage->clear();
    const std::string aName = CacheFileName(theBaseName);
    // An absent file returns false with *theDamage empty, which is how a caller tells it from a
    // damaged one.
    if (!Platform::FileExists(aName))
        return false;
    uint64_t aData = 0;
    int32_t aChannels = 0, aRate = 0;
    std::string aDamage =
        CheckWavFile(Platform::OverlaidPath(Platform::NativePath(aName), false), &aData, &aChannels, &aRate);
    // The tracks say how long the cache must be, when they can all be read (their headers only).
    if (aDamage.empty()) {
        std::vector<uint8_t> aText;
        std::vector<int> anEntries;
        if (Platform::ReadWholeFile(PlaylistFileName(theBaseName), &aText))
            anEntries = ParsePlaylist(std::string(aText.begin(), aText.end()), kMaxEntries);
        uint64_t aWanted = 0;
        // Without a readable playlist the tracks give no length to compare, and the header check
        // alone decides.
        bool aKnown = !anEntries.empty();
        for (size_t i = 0; aKnown && i < anEntries.size(); ++i) {
            Track aTrack;
            // The range is tested before the file is opened. One track that fails any of these
            // tests ends the loop, and the length is then not judged at all.
            aKnown = anEntries[i] >= 0 && anEntries[i] < kMaxTracks && aTrack.Open(TrackFileName(anEntries[i])) &&
                     aTrack.mChannels == aChannels && aTrack.mRate == aRate;
            // A track listed twice counts twice, just as Build writes it twice.
            aWanted += aTrack.mBytes;
        }
        if (aKnown && aWanted != aData)
            aDamage = "it holds " + std::to_string(aData) + " bytes of sound where its tracks make " +
                      std::to_string(aWanted);
    }
    if (theDamage != nullptr)
        *theDamage = aDamage;
    return aDamage.empty();
}

int ZoMusicCache::CountPlaylistEntries(const char* theBaseName)
{
    std::vector<uint8_t> aBytes;
    if (!Platform::ReadWholeFile(PlaylistFileName(theBaseName), &aBytes))
        return 0;
    int aCount = 0;
    ParsePlaylist(std::string(aBytes.begin(), aBytes.end()), 0, &aCount);
    return aCount;
}

ZoPcmBuffer* ZoMusicCache::DecodeOggFile(const std::string& thePath)
{
    Track aTrack;
    // The size must fit the int32_t mSize of the buffer.
    if (!aTrack.Open(thePath) || aTrack.mBytes > static_cast<uint64_t>(INT32_MAX))
        return nullptr;
    // Grow with what is decoded instead of trusting the stated length for one allocation.
    std::vector<uint8_t> aData;
    aData.reserve(static_cast<size_t>(std::min<uint64_t>(aTrack.mBytes, 8u << 20)));
    uint8_t aChunk[16384];
    while (aData.size() < aTrack.mBytes) {
        size_t aWanted = static_cast<size_t>(std::min<uint64_t>(aTrack.mBytes - aData.size(), sizeof aChunk));
        long aRead = aTrack.Read(aChunk, aWanted);
        if (aRead <= 0)
            break;
        aData.insert(aData.end(), aChunk, aChunk + aRead);
    }
    // A partly decoded track is given up rather than returned short.
    if (aData.size() != aTrack.mBytes)
        return nullptr;
    // The caller owns the buffer. The samples are copied into a new[] array because the destructor
    // uses delete[] on mData.
    auto* aBuffer = new ZoPcmBuffer();
    aBuffer->mData = new uint8_t[aData.size()];
    std::memcpy(aBuffer->mData, aData.data(), aData.size());
    aBuffer->mSize = static_cast<int32_t>(aData.size());
    aBuffer->mRate = aTrack.mRate;
    aBuffer->mChannels = aTrack.mChannels;
    aBuffer->mBits = 16;
    return aBuffer;
}

// The header's size comes from theDataSize and not from theFirst, so it can announce more samples
// than are written here. The file is left open, positioned behind what was written.
bool ZoMusicCache::WriteWavFile(FILE* theFile, const ZoPcmBuffer& theFirst, int theDataSize)
{
    if (theFile == nullptr)
        return false;
    if (!WriteHeader(theFile, theFirst.mChannels, theFirst.mRate, static_cast<uint32_t>(theDataSize)))
        return false;
    size_t aSize = theFirst.mSize > 0 ? static_cast<size_t>(theFirst.mSize) : 0;
    return aSize == 0 || std::fwrite(theFirst.mData, 1, aSize, theFile) == aSize;
}

void ZoMusicCache::Build(const char* theBaseName, int theLastTrack, std::atomic<int>* theProgress,
                         std::string* theWriteError)
{
    if (theWriteError != nullptr)
        theWriteError->clear();
    std::string aBase = theBaseName;
    std::string aCacheName = CacheFileName(aBase);
    // A whole cache ends the call before any progress is counted.
    if (IsCached(theBaseName))
        return;
    if (theLastTrack > kMaxTracks - 1)
        theLastTrack = kMaxTracks - 1;
    // A negative theLastTrack gives 0 tracks, so every entry is out of range and nothing is
    // written.
    const int aTrackCount = theLastTrack + 1 > 0 ? theLastTrack + 1 : 0;

    std::vector<uint8_t> aText;
    std::vector<int> anEntries;
    if (Platform::ReadWholeFile(PlaylistFileName(aBase), &aText))
        anEntries = ParsePlaylist(std::string(aText.begin(), aText.end()), kMaxEntries);

    // Look at the tracks the playlist uses: each must open as a stream of one format.
    std::vector<int> aUsable(static_cast<size_t>(aTrackCount), -1); // -1 unknown, 0 bad, 1 good
    int32_t aChannels = 0, aRate = 0;
    bool aWhole = !anEntries.empty();
    for (int aTrackNumber : anEntries) {
        if (aTrackNumber < 0 || aTrackNumber >= aTrackCount) {
            aWhole = false;
            break;
        }
        // A reference, so the result is kept and a track listed several times is opened once.
        int& aState = aUsable[static_cast<size_t>(aTrackNumber)];
        if (aState == -1) {
            Track aTrack;
            aState = aTrack.Open(TrackFileName(aTrackNumber)) ? 1 : 0;
            // The first entry is always still unknown when the loop meets it, so the header's
            // format comes from there.
            if (aState == 1 && aChannels == 0 && aTrackNumber == anEntries.front()) {
                aChannels = aTrack.mChannels;
                aRate = aTrack.mRate;
            }
        }
        if (aState != 1) {
            aWhole = false;
            break;
        }
    }
    // Counted all at once, and also when the playlist turned out unusable. With 5 entries and last
    // track 11 this adds 12 and the decoding below 4, making 16.
    for (int i = 0; i < aTrackCount; ++i)
        StepProgress(theProgress);
    if (!aWhole)
        return; // nothing that could be trusted later is written

    // Tracks are decoded one at a time straight into a temporary file; the cache appears under
    // its own name only once every byte is written.
    Platform::AtomicFile aCache;
    if (!aCache.Open(aCacheName))
        return;
    FILE* aFile = aCache.Stream();
    std::string aWriteError;
    errno = 0;
    // The data size is not known yet; this header reserves the 44 bytes the samples must follow.
    bool anOk = aFile != nullptr && WriteHeader(aFile, aChannels, aRate, 0);
    if (!anOk && aFile != nullptr)
        NoteWriteError(&aWriteError);
    uint64_t aWritten = 0;
    for (size_t i = 0; anOk && i < anEntries.size(); ++i) {
        anOk = AppendTrack(TrackFileName(anEntries[i]), aFile, &aWritten, &aWriteError);
        if (anOk && i > 0)
            StepProgress(theProgress);
    }
    // The RIFF size field holds the data size plus 36 in 32 bits, so 4294967259 bytes of sound is
    // the most a header can state.
    anOk = anOk && aWritten <= 0xFFFFFFFFull - 36;
    errno = 0;
    // The new header has the same length as the first, so it replaces it without touching the
    // samples.
    if (anOk && (std::fseek(aFile, 0, SEEK_SET) != 0 ||
                 !WriteHeader(aFile, aChannels, aRate, static_cast<uint32_t>(aWritten)))) {
        anOk = false;
        NoteWriteError(&aWriteError);
    }
    // A failure leaves no file: the next start decodes again.
    std::string aCommitError;
    // Commit is reached only with every track and the final header written.
    if (anOk && !aCache.Commit(&aCommitError))
        aWriteError = aCommitError;
    // Stays empty when a track failed to decode, so the caller can tell that from a failed write.
    if (theWriteError != nullptr)
        *theWriteError = aWriteError;
}
