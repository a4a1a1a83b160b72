// The music cache: playlist reading, the WAV built from Ogg tracks, and builds that fail or die.
#include "tests/support/SoundFixtures.h"

#include "platform/Files.h"
#include "studio/MusicCache.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

using namespace SoundFixtures;

// ParsePlaylist skips three header lines, then takes the number that starts each line. It returns
// at most the given number of entries, while the count goes on past that limit.
TEST(PlaylistTest, ReadsLikeTheStdioFormats)
{
    struct Case {
        const char* mName;
        std::string mText;
        std::vector<int> mEntries;
        int mCount;
    };
    // In the last case a line is read in pieces of at most 1023 characters: the 1030 x's use up
    // the second and third header reads, so "c" is taken for the first entry and, having no
    // number, ends the list. The huge number is held at the largest 32-bit int.
    const Case kCases[] = {
        {"plain", "H1\nH2\nH3\n3\n1\n3\n", {3, 1, 3}, 3},
        {"titles and blank lines", "a\nb\nc\n7 Seven Seas\n\n   \n12\tTwelve\n", {7, 12}, 2},
        {"no trailing newline", "a\nb\nc\n4", {4}, 1},
        {"stops at a line without a number", "a\nb\nc\n1\nfoo\n2\n", {1}, 1},
        {"signs", "a\nb\nc\n+4\n-2\n", {4, -2}, 2},
        {"empty header lines consume nothing", "\n\n\n5\n6\n", {5, 6}, 2},
        {"CR LF lines", "a\r\nb\r\nc\r\n8\r\n9\r\n", {8, 9}, 2},
        {"header only", "a\nb\nc\n", {}, 0},
        {"empty", "", {}, 0},
        {"huge number", "a\nb\nc\n99999999999999999999\n", {2147483647}, 1},
        {"header longer than 1023 goes on in the next read", "a\n" + std::string(1030, 'x') + "\nc\n5\n", {}, 0},
    };
    for (const Case& aCase : kCases) {
        // Starting from -1 shows that the count is set even where 0 is expected.
        int aCount = -1;
        EXPECT_EQ(ZoMusicCache::ParsePlaylist(aCase.mText, 250, &aCount), aCase.mEntries) << aCase.mName;
        EXPECT_EQ(aCount, aCase.mCount) << aCase.mName;
    }
    // 260 entries against a limit of 250: the list stops at 250, the count still says 260.
    std::string aLong = "a\nb\nc\n";
    for (int i = 0; i < 260; ++i)
        aLong += std::to_string(i % 7) + " x\n";
    int aCount = 0;
    EXPECT_EQ(ZoMusicCache::ParsePlaylist(aLong, 250, &aCount).size(), 250u);
    EXPECT_EQ(aCount, 260);
}

TEST(PlaylistTest, FileNames)
{
    // The prefix goes before the last part of the path, whichever slash comes before it, and the
    // folder part is kept as it was given.
    EXPECT_EQ(ZoMusicCache::CacheFileName("music\\X In-Game"), "music\\cached_X In-Game.wav");
    EXPECT_EQ(ZoMusicCache::CacheFileName("a/b\\c"), "a/b\\cached_c.wav");
    EXPECT_EQ(ZoMusicCache::CacheFileName("plain"), "cached_plain.wav");
    EXPECT_EQ(ZoMusicCache::PlaylistFileName("music\\X In-Game"), "music\\X In-Game PLAYLIST.txt");
    EXPECT_EQ(ZoMusicCache::TrackFileName(0), "music\\00.ogg");
    EXPECT_EQ(ZoMusicCache::TrackFileName(12), "music\\12.ogg");
    EXPECT_EQ(ZoMusicCache::TrackFileName(99), "music\\99.ogg");
}

// Each test runs in a temporary folder of its own with an empty music folder. mBase has the
// backslash that callers pass, mCacheFile the path where the built file is expected on disk, so
// the tests also cover the step from one to the other.
struct CacheFixture : public ::testing::Test {
    TestSupport::TempDir mDir;
    ZoMusicCache mCache;
    std::atomic<int> mProgress{0};
    const char* mBase = "music\\Game In-Game";
    const char* mCacheFile = "music/cached_Game In-Game.wav";

    void SetUp() override
    {
        // The paths in these tests are relative, so the change of folder must come before anything
        // is made.
        mDir.ChangeInto();
        ASSERT_EQ(mkdir("music", 0755), 0);
    }

    // Puts three header lines before theEntries, because the parser skips that many; a test gives
    // only the entry lines.
    void Playlist(const std::string& theEntries)
    {
        TestSupport::WriteFileText("music/Game In-Game PLAYLIST.txt", "Title\nAuthor\nYear\n" + theEntries);
    }

    // Temporary files of the atomic writer left in the music folder.
    static std::vector<std::string> Leftovers()
    {
        std::vector<Platform::DirEntry> anEntries;
        Platform::ListDirectory("music", &anEntries);
        std::vector<std::string> aNames;
        for (const Platform::DirEntry& anEntry : anEntries)
            if (anEntry.mName.find(".tmp-") != std::string::npos)
                aNames.push_back(anEntry.mName);
        return aNames;
    }

    // The sound bytes of one track as the cache itself decodes them, so that a built file can be
    // compared with its parts. The caller owns the buffer that DecodeOggFile returns; a failed
    // decode gives an empty vector.
    std::vector<uint8_t> Decoded(int theTrack)
    {
        std::unique_ptr<ZoPcmBuffer> aBuffer(mCache.DecodeOggFile(ZoMusicCache::TrackFileName(theTrack)));
        if (!aBuffer)
            return {};
        return std::vector<uint8_t>(aBuffer->mData, aBuffer->mData + aBuffer->mSize);
    }
};

TEST_F(CacheFixture, EntriesAreJoinedInPlaylistOrderBehindOneHeader)
{
    ASSERT_TRUE(MakeOgg("music/00.ogg", 2, 44100, 300));
    ASSERT_TRUE(MakeOgg("music/01.ogg", 2, 44100, 500, 330));
    // There is no track 02, although 3 is given to Build as the last track. A gap does no harm as
    // long as the playlist does not name it.
    ASSERT_TRUE(MakeOgg("music/03.ogg", 2, 44100, 700, 550));
    Playlist("3 Third\n1 First\n\n3 Third again\n");
    EXPECT_EQ(mCache.CountPlaylistEntries(mBase), 3);
    EXPECT_FALSE(mCache.IsCached(mBase));
    std::vector<std::string> aSynced;
    // The observer holds a reference to the local aSynced, so it must be taken off again before
    // this test ends.
    Platform::SetFolderSyncObserver([&](const std::string& theFolder) { aSynced.push_back(theFolder); });
    mCache.Build(mBase, 3, &mProgress);
    Platform::SetFolderSyncObserver(nullptr);
    EXPECT_EQ(aSynced, std::vector<std::string>{"music"}) << "the cache's rename is made durable";
    // The last track's number plus one, then one for each entry after the first: 3 + 1 and 3 - 1
    // make 6.
    EXPECT_EQ(mProgress.load(), 4 + 2);
    ASSERT_TRUE(mCache.IsCached(mBase));

    std::vector<uint8_t> aThree = Decoded(3), anOne = Decoded(1);
    // A frame is two channels of 16 bits, 4 bytes, so 700 frames make 2800 bytes and 500 make
    // 2000.
    ASSERT_EQ(aThree.size(), 700u * 4);
    ASSERT_EQ(anOne.size(), 500u * 4);
    // Track 3 is played twice: 2 x 2800 + 2000 = 7600 bytes.
    uint32_t aDataSize = static_cast<uint32_t>(2 * aThree.size() + anOne.size());
    std::vector<uint8_t> anExpected;
    PutText(anExpected, "RIFF");
    // The RIFF size leaves out its own 8 leading bytes: the header's 44 less 8 gives the 36 added
    // here.
    Put32(anExpected, aDataSize + 36);
    PutText(anExpected, "WAVEfmt ");
    Put32(anExpected, 16);
    // Format 1 is PCM. Then come 2 channels, the rate, the bytes a second (rate x 4), the bytes a
    // frame and the bits a sample.
    Put16(anExpected, 1);
    Put16(anExpected, 2);
    Put32(anExpected, 44100);
    Put32(anExpected, 44100 * 4);
    Put16(anExpected, 4);
    Put16(anExpected, 16);
    PutText(anExpected, "data");
    Put32(anExpected, aDataSize);
    for (const auto* aPart : {&aThree, &anOne, &aThree})
        anExpected.insert(anExpected.end(), aPart->begin(), aPart->end());
    EXPECT_EQ(ReadBytes(mCacheFile), anExpected);
    EXPECT_TRUE(Leftovers().empty());

    // Built once: a second call returns at once.
    mCache.Build(mBase, 3, &mProgress);
    EXPECT_EQ(mProgress.load(), 6);
}

TEST_F(CacheFixture, ProgressIsEntriesPlusLastTrackAndThe251stEntryIsLeftOut)
{
    // One channel of 16 bits: 50 frames make 100 bytes an entry, which the file size at the end is
    // reckoned from.
    ASSERT_TRUE(MakeOgg("music/00.ogg", 1, 22050, 50));
    std::string anEntries;
    for (int i = 0; i < 40; ++i)
        anEntries += "0\n";
    Playlist(anEntries);
    int anEntryCount = mCache.CountPlaylistEntries(mBase);
    mCache.Build(mBase, 52, &mProgress);
    // The same rule written another way: 52 + 1 for the tracks and 40 - 1 for the entries make 92,
    // which is 40 + 52.
    EXPECT_EQ(mProgress.load(), anEntryCount + 52);

    Platform::RemoveFile(mCacheFile);
    anEntries.clear();
    for (int i = 0; i < 251; ++i)
        anEntries += "0 again\n";
    Playlist(anEntries);
    EXPECT_EQ(mCache.CountPlaylistEntries(mBase), 251);
    // Set back so that the value read below belongs to this build alone.
    mProgress = 0;
    mCache.Build(mBase, 0, &mProgress);
    // Only 250 of the 251 entries are built: 0 + 1 for the tracks and 250 - 1 for the entries.
    EXPECT_EQ(mProgress.load(), 1 + 249);
    EXPECT_EQ(ReadBytes(mCacheFile).size(), 44u + 250 * 100);
}

TEST_F(CacheFixture, NothingIsWrittenForAPlaylistThatCannotBeBuiltWhole)
{
    ASSERT_TRUE(MakeOgg("music/00.ogg", 1, 22050, 50));
    // It begins with the mark of an Ogg page, but no whole page follows, so the file is there and
    // yet cannot be decoded.
    TestSupport::WriteFileText("music/01.ogg", "OggS, but cut short");
    struct Case {
        const char* mName;
        const char* mEntries;
        bool mWithPlaylist;
    };
    // One bad entry spoils the whole build, even after a good one: a cache with a track left out
    // would play the wrong music without a word.
    const Case kCases[] = {
        {"no playlist", "", false},
        {"no entries", "", true},
        {"missing track", "0\n2\n", true},
        {"track that does not decode", "0\n1\n", true},
        {"track past the last", "0\n9\n", true},
        {"negative track", "-1\n", true},
    };
    for (const Case& aCase : kCases) {
        // The case without a playlist must not find one left from another case.
        Platform::RemoveFile("music/Game In-Game PLAYLIST.txt");
        if (aCase.mWithPlaylist)
            Playlist(aCase.mEntries);
        mProgress = 0;
        mCache.Build(mBase, 3, &mProgress);
        // The last track 3 gives 3 + 1 = 4; a failed build adds nothing for entries, yet still
        // gets through the part for the tracks.
        EXPECT_EQ(mProgress.load(), 4) << aCase.mName;
        EXPECT_FALSE(mCache.IsCached(mBase)) << aCase.mName;
        EXPECT_TRUE(Leftovers().empty()) << aCase.mName;
    }
    EXPECT_EQ(mCache.CountPlaylistEntries("music\\nothing"), 0);
}

TEST_F(CacheFixture, AKilledBuildLeavesNoTrustedFile)
{
    // One second of stereo, taken 30 times below, makes about 5 MB of sound, which gives the kill
    // a chance to land in the middle of the work.
    ASSERT_TRUE(MakeOgg("music/00.ogg", 2, 44100, 44100));
    std::string anEntries;
    for (int i = 0; i < 30; ++i)
        anEntries += "0\n";
    Playlist(anEntries);
    // The delays aim at different moments of the build. Where the kill really lands depends on the
    // machine, so the checks below must hold for any moment, even after the build is done.
    for (int aDelayMs : {0, 3, 10, 30}) {
        Platform::RemoveFile(mCacheFile);
        pid_t aChild = fork();
        ASSERT_GE(aChild, 0);
        if (aChild == 0) {
            ZoMusicCache aCache;
            aCache.Build(mBase, 0, nullptr);
            // _exit ends the child here: it must not go on with the parent's tests, nor run exit
            // handlers or write out stdio buffers copied by the fork.
            _exit(0);
        }
        usleep(static_cast<useconds_t>(aDelayMs * 1000));
        kill(aChild, SIGKILL);
        int aStatus = 0;
        // Waiting makes sure that the child is gone before its files are looked at, and leaves no
        // zombie.
        waitpid(aChild, &aStatus, 0);
        // Either no cache at all, or a whole one.
        if (mCache.IsCached(mBase)) {
            std::vector<uint8_t> aFile = ReadBytes(mCacheFile);
            ASSERT_GE(aFile.size(), 44u) << aDelayMs;
            // Bytes 40 to 43 of the header hold the size of the sound, low byte first. The top
            // byte is made unsigned before the shift, since shifting it as an int could reach the
            // sign bit.
            uint32_t aStated = aFile[40] | (aFile[41] << 8) | (aFile[42] << 16) | (uint32_t(aFile[43]) << 24);
            EXPECT_EQ(aFile.size(), 44u + aStated) << aDelayMs;
            EXPECT_EQ(aStated, 30u * 44100 * 4) << aDelayMs;
        }
        // The next build finishes the job whatever was left behind.
        mCache.Build(mBase, 0, nullptr);
        ASSERT_TRUE(mCache.IsCached(mBase)) << aDelayMs;
        EXPECT_EQ(ReadBytes(mCacheFile).size(), 44u + 30u * 44100 * 4) << aDelayMs;
        // A killed build's temporary file stays until a later write finds it stale.
    }
}

// Under a file-size limit, with SIGXFSZ ignored as the program does, the build says why the file
// could not be written and leaves no cache, whole or in part.
TEST_F(CacheFixture, AFileSizeLimitIsAWriteErrorThatIsSaid)
{
    // One second of stereo is 176400 bytes, so three entries need 529200, far above the limit of
    // 65536 set below.
    ASSERT_TRUE(MakeOgg("music/00.ogg", 2, 44100, 44100));
    Playlist("0\n0\n0\n");
    std::string anOutput;
    // Run in a child because the limit and the ignored signal last for the whole process, and an
    // ordinary process cannot raise a hard limit again.
    const int aStatus = TestSupport::RunInChild(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit aLimit{64 * 1024, 64 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &aLimit) != 0)
                ::_exit(20);
            // The child's memory is not the parent's, so the error text travels over stderr; the
            // brackets let the parent check it from end to end. Status 20 means that the limit
            // could not be set, 21 that a file was left behind.
            std::string anError;
            mCache.Build(mBase, 0, nullptr, &anError);
            std::fprintf(stderr, "[%s]", anError.c_str());
            ::_exit(Platform::FileExists(mCacheFile) || !Leftovers().empty() ? 21 : 0);
        },
        &anOutput);
    ASSERT_TRUE(WIFEXITED(aStatus)) << "killed by signal " << WTERMSIG(aStatus);
    EXPECT_EQ(WEXITSTATUS(aStatus), 0) << "no file left behind";
    EXPECT_NE(anOutput.find("[File too large]"), std::string::npos) << anOutput;
    // Without the limit the build is whole, and says nothing.
    std::string anError = "unset";
    // Build must empty the text on success, not just leave it alone; "unset" would show the
    // difference.
    mCache.Build(mBase, 0, nullptr, &anError);
    EXPECT_EQ(anError, "");
    EXPECT_TRUE(mCache.IsCached(mBase));
}

TEST_F(CacheFixture, DecodeAndWriteServices)
{
    EXPECT_EQ(mCache.DecodeOggFile("music/none.ogg"), nullptr);
    TestSupport::WriteFileText("music/text.ogg", "not audio");
    EXPECT_EQ(mCache.DecodeOggFile("music/text.ogg"), nullptr);
    ASSERT_TRUE(MakeOgg("music/05.ogg", 1, 32000, 123));
    // The file was made with a forward slash and is opened with a backslash: the decoder takes the
    // game's form of path.
    std::unique_ptr<ZoPcmBuffer> aBuffer(mCache.DecodeOggFile("music\\05.ogg"));
    ASSERT_NE(aBuffer, nullptr);
    // The size is in bytes: 123 frames x 1 channel x 2 bytes = 246.
    EXPECT_EQ(aBuffer->mSize, 246);
    EXPECT_EQ(aBuffer->mRate, 32000);
    EXPECT_EQ(aBuffer->mChannels, 1);
    EXPECT_EQ(aBuffer->mBits, 16);
    EXPECT_FALSE(mCache.WriteWavFile(nullptr, *aBuffer, 246));
}

} // namespace

// A cache that is not whole is no cache: cut short, its header no longer matches the file; made
// from another playlist, it does not hold what the tracks make. Each says why, and Build makes
// it again.
TEST_F(CacheFixture, ACacheThatIsNotWholeIsMadeAgain)
{
    // At 4 bytes a frame the tracks make 1200 and 2000 bytes, the 3200 that the messages below
    // speak of.
    ASSERT_TRUE(MakeOgg("music/00.ogg", 2, 44100, 300));
    ASSERT_TRUE(MakeOgg("music/01.ogg", 2, 44100, 500, 330));
    Playlist("0 A\n1 B\n");
    mCache.Build(mBase, 1, &mProgress);
    std::string aWhy = "unset";
    ASSERT_TRUE(mCache.IsCached(mBase, &aWhy));
    EXPECT_EQ(aWhy, "");
    const std::vector<uint8_t> aWhole = ReadBytes(mCacheFile);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* playlist;
        const char* why;
    };
    // One stereo frame is cut from the end while the header stays as it was: it states 3200 bytes
    // and 3196 are left.
    std::vector<uint8_t> aCut(aWhole.begin(), aWhole.end() - 4);
    std::vector<uint8_t> aNoHeader = aWhole;
    // Byte 8 is the W of "WAVE", so the size is right and only the header's check can refuse the
    // file.
    aNoHeader[8] = 'X';
    // In the third case the file itself is whole, but the playlist now asks for track 1 twice, 2 x
    // 2000 = 4000 bytes.
    const Case kCases[] = {
        {"cut short", aCut, "0 A\n1 B\n", "its header states 3200 bytes of sound, the file holds 3196"},
        {"not a WAV", aNoHeader, "0 A\n1 B\n", "it has no PCM WAV header"},
        {"another playlist", aWhole, "1 B\n1 B\n", "it holds 3200 bytes of sound where its tracks make 4000"},
        {"empty", {}, "0 A\n1 B\n", "it is too short for a WAV header (0 bytes)"},
    };
    for (const Case& c : kCases) {
        Playlist(c.playlist);
        // The string is made from a range of bytes, so zero bytes in the sound do not end it
        // early.
        TestSupport::WriteFileText(mCacheFile, std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_FALSE(mCache.IsCached(mBase, &aWhy)) << c.what;
        EXPECT_EQ(aWhy, c.why) << c.what;
        // Build must not take the bad file for a finished one; the check after it shows that the
        // file was replaced.
        mCache.Build(mBase, 1, &mProgress);
        EXPECT_TRUE(mCache.IsCached(mBase, &aWhy)) << c.what << ": " << aWhy;
    }
    // Missing is not damaged.
    Platform::RemoveFile(mCacheFile);
    EXPECT_FALSE(mCache.IsCached(mBase, &aWhy));
    EXPECT_EQ(aWhy, "");
}
