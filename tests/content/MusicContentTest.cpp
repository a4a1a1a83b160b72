// The game's music as the game reads it: the three loops and every track the in-game playlist
// names decode through Tremor, sit at the levels the mix expects and, for the loops, run on from
// their last sample into their first; the playlist joins into the cached WAV the puzzle screen
// plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ContentSupport.h"
#include "game/ResourceTables.h"
#include "platform/AudioFormats.h"
#include "studio/MusicCache.h"
#include "tests/support/TestSupport.h"

namespace {

// A decoded piece as interleaved 16-bit samples: channel c of frame i is Samples()[i * 2 + c]. The
// pointer looks into mPcm, so it holds only while this object lives and its bytes stay unchanged.
struct Decoded {
    Platform::PcmData mPcm;
    const int16_t* Samples() const { return reinterpret_cast<const int16_t*>(mPcm.mBytes.data()); }
    size_t Frames() const { return mPcm.Frames(); }
    double Seconds() const { return static_cast<double>(Frames()) / mPcm.mFormat.mRate; }
};

::testing::AssertionResult Decode(const std::string& theGameName, Decoded* theOut)
{
    std::string anError;
    if (!Platform::ReadOggSound(ContentCheck::GameDataFile(theGameName), &theOut->mPcm, &anError))
        return ::testing::AssertionFailure() << theGameName << ": " << anError;
    // The later checks step through samples two per frame, divide by the frame count and read
    // frame n - 1, so anything but stereo, or an empty piece, has to stop here.
    if (theOut->mPcm.mFormat.mChannels != 2 || theOut->mPcm.mFormat.mRate != 44100 || theOut->Frames() == 0)
        return ::testing::AssertionFailure() << theGameName << ": not 44100 Hz stereo";
    return ::testing::AssertionSuccess();
}

double Decibels(double theShare)
{
    // Amplitude shares take a factor of 20: 0.5 gives about -6 dB. Zero has no logarithm, so
    // silence gets -200, far below every floor tested here.
    return theShare > 0 ? 20 * std::log10(theShare) : -200;
}

// Peak and RMS level of the whole piece, both channels, as shares of full scale.
void Levels(const Decoded& theMusic, double* thePeak, double* theRms)
{
    double aPeak = 0, aSum = 0;
    // Counts samples, not frames, so the mean square covers both channels together. An empty piece
    // would divide by zero below; Decode refuses one first.
    const size_t n = theMusic.Frames() * 2;
    for (size_t i = 0; i < n; ++i) {
        // Dividing by 32768 puts the lowest sample, -32768, at exactly full scale and keeps the
        // result within -1 to 1.
        const double x = theMusic.Samples()[i] / 32768.0;
        aPeak = std::max(aPeak, std::fabs(x));
        aSum += x * x;
    }
    *thePeak = aPeak;
    *theRms = std::sqrt(aSum / n);
}

// The loops of the music table (the in-game entry is the cached WAV, checked below).
const char* const kLoops[] = {gMusicTable[MUSIC_MAIN_MENU], gMusicTable[MUSIC_TEMPLE_SCREEN], gMusicTable[MUSIC_STORY]};

class LoopContentTest : public ::testing::TestWithParam<const char*> { };

std::vector<int> PlaylistTracks(int* theCount = nullptr)
{
    const std::string aText =
        TestSupport::ReadFileText(ContentCheck::GameDataFile(ZoMusicCache::PlaylistFileName(kInGameMusicBase)));
    return ZoMusicCache::ParsePlaylist(aText, ZoMusicCache::kMaxEntries, theCount);
}

} // namespace

TEST_P(LoopContentTest, DecodesAtLevelAndJoinsWithoutAJump)
{
    // The licence file stands for the whole set of music: once it is there, a missing or
    // unreadable loop fails the test and does not skip it.
    SKIP_WITHOUT_CONTENT("music/licences/fluid-soundfont-gm.txt");
    Decoded aLoop;
    ASSERT_TRUE(Decode(GetParam(), &aLoop));
    double aPeak, aRms;
    Levels(aLoop, &aPeak, &aRms);
    // As shares of full scale, the peak may reach about 0.75 and the RMS must lie between about
    // 0.05 and 0.2.
    EXPECT_LE(Decibels(aPeak), -2.5) << GetParam();
    EXPECT_GE(Decibels(aRms), -26.0) << GetParam() << " is too quiet";
    EXPECT_LE(Decibels(aRms), -14.0) << GetParam() << " is too loud";
    EXPECT_GE(aLoop.Seconds(), 30.0) << GetParam();

    // Across the seam the wave moves no further than it does between neighbours inside the piece.
    const int16_t* s = aLoop.Samples();
    const size_t n = aLoop.Frames();
    int aLargestStep = 0;
    // Each sample is compared with the one before it in the same channel, two places back in the
    // interleaved data. The subtraction is done in int, so even a swing of 65535 does not
    // overflow.
    for (size_t i = 1; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            aLargestStep = std::max(aLargestStep, std::abs(s[i * 2 + c] - s[(i - 1) * 2 + c]));
    for (int c = 0; c < 2; ++c) {
        const int aSeamStep = std::abs(s[c] - s[(n - 1) * 2 + c]);
        // The step from last frame to first may be half the largest inner step, but at least 300
        // is allowed so that smooth pieces are not held to a tiny limit: 4000 allows 2000, 400
        // allows 300.
        EXPECT_LE(aSeamStep, std::max(300, aLargestStep / 2)) << GetParam() << " jumps at its seam, channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(GameMusic, LoopContentTest, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<const char*>& theInfo) {
                             std::string aName;
                             // Skips six characters, the length of "music\\", then keeps letters
                             // and digits only, because a test name may not hold a dot:
                             // "music\\a.ogg" gives "aogg".
                             for (char c : std::string(theInfo.param).substr(6))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     aName += c;
                             return aName;
                         });

TEST(PlaylistContentTest, NamesTracksThatDecodeAndStartAndEndAtRest)
{
    SKIP_WITHOUT_CONTENT("music/licences/fluid-soundfont-gm.txt");
    int aCount = 0;
    const std::vector<int> aTracks = PlaylistTracks(&aCount);
    EXPECT_EQ(static_cast<int>(aTracks.size()), aCount) << "every line after the header is an entry";
    ASSERT_GE(aTracks.size(), 8u);
    std::vector<int> aDistinct = aTracks;
    std::sort(aDistinct.begin(), aDistinct.end());
    // unique drops only neighbouring repeats, so the sort must come first: 3, 1, 3 becomes 1, 3.
    // Each track is then decoded once, and a playlist that repeats a few tracks cannot reach
    // eight.
    aDistinct.erase(std::unique(aDistinct.begin(), aDistinct.end()), aDistinct.end());
    EXPECT_GE(aDistinct.size(), 8u);
    for (int aTrack : aDistinct) {
        ASSERT_GE(aTrack, 0);
        ASSERT_LE(aTrack, 52); // the game decodes tracks 0 to 52
        const std::string aName = ZoMusicCache::TrackFileName(aTrack);
        Decoded aMusic;
        ASSERT_TRUE(Decode(aName, &aMusic));
        EXPECT_GE(aMusic.Seconds(), 45.0) << aName;
        EXPECT_LE(aMusic.Seconds(), 120.0) << aName;
        double aPeak, aRms;
        Levels(aMusic, &aPeak, &aRms);
        EXPECT_LE(Decibels(aPeak), -2.5) << aName;
        EXPECT_GE(Decibels(aRms), -28.0) << aName << " is too quiet";
        EXPECT_LE(Decibels(aRms), -14.0) << aName << " is too loud";
        // Tracks follow one another in the cached WAV: each begins and ends at rest.
        const int16_t* s = aMusic.Samples();
        const size_t n = aMusic.Frames();
        for (int c = 0; c < 2; ++c) {
            // Both limits together keep the step between any two of these tracks under 400 of
            // 32768, whichever order the playlist puts them in.
            EXPECT_LT(std::abs(s[c]), 200) << aName << " starts with a jump";
            EXPECT_LT(std::abs(s[(n - 1) * 2 + c]), 200) << aName << " ends with a jump";
        }
    }
}

// The studio layer's cache strings the playlist into one WAV, which the music library then streams.
TEST(PlaylistContentTest, BuildsTheCachedWavTheGamePlays)
{
    SKIP_WITHOUT_CONTENT("music/licences/fluid-soundfont-gm.txt");
    TestSupport::TempDir aDir;
    // Creating a link does not create its parent folder, so this has to exist before the first
    // aLinkTo.
    std::filesystem::create_directory(aDir.File("music"));
    const std::string aPlaylist = ZoMusicCache::PlaylistFileName(kInGameMusicBase);
    const std::vector<int> aTracks = PlaylistTracks();
    auto aLinkTo = [&](const std::string& theGameName) {
        std::string aRelative = theGameName;
        std::replace(aRelative.begin(), aRelative.end(), '\\', '/');
        std::filesystem::create_symlink(ContentCheck::GameDataFile(theGameName), aDir.File(aRelative));
    };
    aLinkTo(aPlaylist);
    // Numbers with no file are passed over; a playlist track among them would still fail at the
    // Decode below.
    for (int t = 0; t <= 52; ++t)
        if (std::filesystem::exists(ContentCheck::GameDataFile(ZoMusicCache::TrackFileName(t))))
            aLinkTo(ZoMusicCache::TrackFileName(t));
    // From here on relative names resolve in the temporary folder, among them the one given to
    // OpenMusicStream.
    aDir.ChangeInto();

    ZoMusicCache aCache;
    std::atomic<int> aProgress{0};
    aCache.Build(kInGameMusicBase, 52, &aProgress);
    // With ten playlist entries, for example, the final progress has to be 62.
    EXPECT_EQ(aProgress.load(), aCache.CountPlaylistEntries(kInGameMusicBase) + 52);
    ASSERT_TRUE(aCache.IsCached(kInGameMusicBase));

    std::string anError;
    auto aStream = Platform::OpenMusicStream(gMusicTable[MUSIC_IN_GAME], &anError);
    ASSERT_NE(aStream, nullptr) << anError;
    EXPECT_EQ(aStream->Format().mChannels, 2);
    EXPECT_EQ(aStream->Format().mRate, 44100u);
    size_t aFrames = 0;
    // Room for 65536 frames of two samples each; Read is given and returns frames, and zero ends
    // the loop.
    std::vector<int16_t> aBuffer(2 * 65536);
    for (size_t aRead; (aRead = aStream->Read(aBuffer.data(), 65536)) > 0;)
        aFrames += aRead;
    size_t anExpected = 0;
    // Goes through the playlist with its repeats, not the distinct tracks: A, B, A with 100 and 50
    // frames must give 250. A gap, a cut or a dropped entry would change the total.
    for (int aTrack : aTracks) {
        Decoded aMusic;
        ASSERT_TRUE(Decode(ZoMusicCache::TrackFileName(aTrack), &aMusic));
        anExpected += aMusic.Frames();
    }
    EXPECT_EQ(aFrames, anExpected);
}

TEST(PlaylistContentTest, SoundFontLicenceShipsBesideTheMusic)
{
    SKIP_WITHOUT_CONTENT("music/licences/fluid-soundfont-gm.txt");
    const std::string aLicence =
        TestSupport::ReadFileText(ContentCheck::GameDataFile("music/licences/fluid-soundfont-gm.txt"));
    // An empty text fails here as well, since the search then finds nothing.
    EXPECT_NE(aLicence.find("MIT"), std::string::npos);
}
