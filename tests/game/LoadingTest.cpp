// The resource loaders and the loading thread's work: failures stop at the first missing file,
// progress counts one task per item, and the faces are composed from heads and expression strips.
#include <gtest/gtest.h>

#include <thread>

#include "framework/graphics/MemoryImage.h"
#include "game/ResourceTables.h"
#include "platform/AudioFormats.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "tests/game/GameTestSupport.h"

using GameTest::GameBed;

namespace {

// Each channel within one of the expected value.
bool Near(uint32_t theActual, uint32_t theExpected)
{
    for (int aShift = 0; aShift < 32; aShift += 8) {
        int a = static_cast<int>((theActual >> aShift) & 0xFF);
        int e = static_cast<int>((theExpected >> aShift) & 0xFF);
        if (a < e - 1 || a > e + 1)
            return false;
    }
    return true;
}

const ZoImageEntry kList[] = {{"a", 0}, {"b", 1}, {"missing", 1}, {"c", 2}, {"d", 0}};

} // namespace

TEST(Loading, AMissingImageStopsTheListWithOneMessage)
{
    GameBed aBed;
    Platform::MakeDirectories("images");
    for (const char* aName : {"a", "b", "c", "d"})
        GameTest::WritePicture(std::string("images/") + aName + ".png", 4, 4, 0xFF112233);
    auto aGame = aBed.Start();
    aBed.mMessageBoxes.Clear();
    aGame->mCompletedLoadingThreadTasks = 0;
    Platform::DebugCapture aDebug;
    EXPECT_FALSE(aGame->LoadImages(kList, 5));
    EXPECT_NE(aGame->GetImage(0), nullptr);
    EXPECT_NE(aGame->GetImage(1), nullptr);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(aGame->GetImage(i), nullptr) << i;
    EXPECT_TRUE(aGame->mLoadingFailed);
    EXPECT_EQ(aGame->mCompletedLoadingThreadTasks, 2);
    auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mCaption, "FATAL ERROR");
    // The table's path as this system writes it; on the error output once, with the folder it was
    // looked for in.
    EXPECT_EQ(aBoxes[0].mRequest.mText, "Failed to load images/missing");
    const std::string aSaid = aDebug.Text();
    const std::string aLine = "FATAL ERROR: Failed to load images/missing\n";
    EXPECT_NE(aSaid.find(aLine), std::string::npos) << aSaid;
    EXPECT_EQ(aSaid.find(aLine), aSaid.rfind(aLine)) << aSaid;
    EXPECT_NE(aSaid.find("tesselon: the data folder is " + Platform::CurrentDirectory() + "\n"), std::string::npos)
        << aSaid;
}

TEST(Loading, WithoutASoundDeviceEverySoundCountsAtOnce)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->mCompletedLoadingThreadTasks = 0;
    EXPECT_TRUE(aGame->LoadSounds(gSoundTable, SOUND_COUNT));
    EXPECT_EQ(aGame->mCompletedLoadingThreadTasks, 28);
    // Every font is made and counted; the descriptors missing here fail the load.
    EXPECT_FALSE(aGame->LoadFonts(gFontTable, FONT_COUNT));
    EXPECT_TRUE(aGame->mLoadingFailed);
    EXPECT_EQ(aGame->mCompletedLoadingThreadTasks, 28 + 16);
    EXPECT_NE(aGame->GetFont(FONT_POSEIDON), nullptr);
    aGame->LoadMusicList(gMusicTable, MUSIC_COUNT);
    EXPECT_EQ(aGame->mCompletedLoadingThreadTasks, 28 + 16 + 4);
    EXPECT_NE(aGame->mMusic->Joined().find("Load(2,music\\cached_Tesselon In-Game.wav)"), std::string::npos);
}

TEST(Loading, TheTotalCountsTheMusicCacheOnlyWhenItIsBuilt)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aBed.mMessageBoxes.Clear();
    // No playlist, no cache: the build counts its 53 track steps; the first image is missing.
    aGame->GameApp::LoadingThreadProc();
    EXPECT_EQ(aGame->mNumLoadingThreadTasks, 328 + 0 + 52);
    EXPECT_TRUE(aGame->mMenuMusicRequested) << "the menu's song waits for the main thread";
    EXPECT_TRUE(aGame->mLoadingFailed);
    EXPECT_EQ(aGame->mComposedImages[0], nullptr) << "nothing is composed from missing images";
    // The font files missing here fail the load with their boxes; no image is read after them.
    auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
    ASSERT_FALSE(aBoxes.empty());
    for (const auto& aBox : aBoxes)
        EXPECT_EQ(aBox.mRequest.mText.rfind("Font Descriptor Error in data/", 0), 0u) << aBox.mRequest.mText;

    // A whole cache is not made again; a damaged one is, and that is said.
    GameBed aSecond;
    Platform::MakeDirectories("music");
    std::vector<uint8_t> aWhole = Platform::PcmWavHeader(2, 22050, 16, 8);
    aWhole.resize(aWhole.size() + 8, 0);
    TestSupport::WriteFileText("music/cached_Tesselon In-Game.wav", std::string(aWhole.begin(), aWhole.end()));
    auto anOther = aSecond.Start();
    anOther->GameApp::LoadingThreadProc();
    EXPECT_EQ(anOther->mNumLoadingThreadTasks, 328);

    struct Case {
        const char* what;
        std::string bytes;
        const char* said;
    };
    std::string aShort(aWhole.begin(), aWhole.end() - 2);
    std::string aNoHeader(aWhole.size(), 'x');
    const Case kCases[] = {
        {"empty", "", "too short for a WAV header"},
        {"only its tag", "RIFF", "too short for a WAV header"},
        {"cut short", aShort, "its header states 8 bytes of sound, the file holds 6"},
        {"garbage", aNoHeader, "no PCM WAV header"},
    };
    for (const Case& c : kCases) {
        GameBed aThird;
        Platform::MakeDirectories("music");
        TestSupport::WriteFileText("music/cached_Tesselon In-Game.wav", c.bytes);
        auto aGame = aThird.Start();
        Platform::DebugCapture aDebug;
        aGame->GameApp::LoadingThreadProc();
        EXPECT_EQ(aGame->mNumLoadingThreadTasks, 328 + 52) << c.what;
        EXPECT_NE(aDebug.Text().find("the music cache music/cached_Tesselon In-Game.wav is damaged"), std::string::npos)
            << c.what << ": " << aDebug.Text();
        EXPECT_NE(aDebug.Text().find(c.said), std::string::npos) << c.what << ": " << aDebug.Text();
    }
}

TEST(Loading, FacesAreTheHeadWithOneCellOfItsStripOver)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->mImages.assign(IMAGE_COUNT, nullptr);
    std::vector<std::unique_ptr<Quib::MemoryImage>> aPictures;
    for (int h = 0; h < 11; ++h) {
        auto aHead = std::make_unique<Quib::MemoryImage>(aGame.get());
        aHead->Create(6, 5);
        uint32_t* aBits = aHead->GetBits();
        for (int i = 0; i < 30; ++i)
            aBits[i] = 0xFF000000u | static_cast<uint32_t>(h);
        aHead->NotifyBitsChanged();
        // The strip: four cells of 6 x 5 stacked; cell e is opaque only in its row e.
        auto aStrip = std::make_unique<Quib::MemoryImage>(aGame.get());
        aStrip->Create(6, 20);
        uint32_t* aStripBits = aStrip->GetBits();
        for (int e = 0; e < 4; ++e)
            for (int x = 0; x < 6; ++x)
                aStripBits[(e * 5 + e) * 6 + x] = 0xFF00FF00u | static_cast<uint32_t>(e << 16);
        aStrip->NotifyBitsChanged();
        aGame->mImages[IMAGE_CYCLOP_HEAD + h] = aHead.get();
        aGame->mImages[IMAGE_CYCLOP_EXP + h] = aStrip.get();
        aPictures.push_back(std::move(aHead));
        aPictures.push_back(std::move(aStrip));
    }
    aGame->mCompletedLoadingThreadTasks = 0;
    ASSERT_TRUE(aGame->ComposeImages());
    EXPECT_EQ(aGame->mCompletedLoadingThreadTasks, 44);
    // Slot 43: the hero (head 10) with the fourth cell of his strip.
    Quib::MemoryImage* aFace = aGame->GetComposedImage(10, 3);
    ASSERT_EQ(aFace, aGame->mComposedImages[43]);
    EXPECT_EQ(aFace->mWidth, 6);
    EXPECT_EQ(aFace->mHeight, 5);
    // Drawn with the normal blend, whose weights are a / 256: a channel may come out one less.
    const uint32_t* aBits = aFace->GetBits();
    EXPECT_TRUE(Near(aBits[0], 0xFF00000Au)) << std::hex << aBits[0] << ": the head where the cell is empty";
    EXPECT_TRUE(Near(aBits[3 * 6 + 2], 0xFF03FF00u)) << std::hex << aBits[3 * 6 + 2] << ": the cell's row 3 over it";
    EXPECT_TRUE(Near(aBits[2 * 6 + 2], 0xFF00000Au)) << "row 2 of the fourth cell is empty";
    EXPECT_EQ(aGame->GetComposedImage(11, 0), nullptr);
    aGame->mImages.assign(IMAGE_COUNT, nullptr); // the pictures are the test's
}

TEST(Loading, CursorPicturesSetOnTheLoadingThreadWaitForTheMainThread)
{
    GameBed aBed;
    Platform::MakeDirectories("images");
    for (const char* aName : {"a", "b", "c", "d"})
        GameTest::WritePicture(std::string("images/") + aName + ".png", 4, 4, 0xFF112233);
    auto aGame = aBed.Start();
    const ZoImageEntry kCursors[] = {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}};
    ASSERT_TRUE(aGame->LoadImages(kCursors, 4));
    std::thread aLoader([&] { aGame->SetCursorImages(0, 1, 2, 3); });
    aLoader.join();
    EXPECT_EQ(aGame->mCustomCursors[0], nullptr) << "the main thread reads them while the pointer moves";
    aGame->LoadingThreadCompleted();
    for (int aKind = 0; aKind < 4; ++aKind)
        EXPECT_EQ(aGame->mCustomCursors[aKind], aGame->GetImage(aKind));
}
