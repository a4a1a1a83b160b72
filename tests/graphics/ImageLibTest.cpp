// Loading pictures by name: which reader a name reaches, and alpha companions.
#include "framework/graphics/ImageLib.h"
#include "platform/DebugOutput.h"
#include "tests/graphics/ImageLibFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace ImageLibFixtures;

namespace {

// Writes a picture of theWidth x theHeight in the format its extension names, every pixel
// theColor (0xAARRGGBB; JPEG and GIF drop alpha, JPEG is only near the colour).
void WritePicture(const std::string& thePath, int theWidth, int theHeight, uint32_t theColor)
{
    // A bare name such as "pic.png" has no folder part, so there is nothing to create.
    if (std::filesystem::path(thePath).has_parent_path())
        std::filesystem::create_directories(std::filesystem::path(thePath).parent_path());
    // The comparison is exact and includes the dot. A ".jpeg" or ".bmp" name therefore reaches the
    // last branch and gets filler bytes, not a picture.
    std::string anExtension = std::filesystem::path(thePath).extension().string();
    size_t aCount = size_t(theWidth) * size_t(theHeight);
    if (anExtension == ".tga") {
        WriteBytes(thePath, MakeTGA(theWidth, theHeight, std::vector<uint32_t>(aCount, theColor)));
    } else if (anExtension == ".png") {
        PNGSpec aSpec;
        aSpec.mWidth = theWidth;
        aSpec.mHeight = theHeight;
        for (size_t i = 0; i < aCount; ++i)
            aSpec.mRows.insert(aSpec.mRows.end(), {uint8_t(theColor >> 16), uint8_t(theColor >> 8), uint8_t(theColor),
                                                   uint8_t(theColor >> 24)});
        WriteBytes(thePath, MakePNG(aSpec));
    } else if (anExtension == ".gif") {
        // The palette holds the colour without its alpha at index 0 and black at index 1. Every
        // pixel is index 0, so the picture is one flat colour. 0x3B is the byte that ends a GIF.
        WriteBytes(thePath, Join({GIFHeader(theWidth, theHeight, {theColor & 0xFFFFFF, 0}),
                                  GIFImage(theWidth, theHeight, {}, false, 2, Bytes(aCount, 0)),
                                  {0x3B}}));
    } else if (anExtension == ".jpg") {
        Bytes aSamples;
        for (size_t i = 0; i < aCount; ++i)
            aSamples.insert(aSamples.end(), {uint8_t(theColor >> 16), uint8_t(theColor >> 8), uint8_t(theColor)});
        WriteBytes(thePath, MakeJPEG(theWidth, theHeight, 3, aSamples));
    } else {
        WriteBytes(thePath, Bytes(64, 0x11)); // a format no reader knows
    }
}

// Compares red, green and blue and ignores alpha, since the loop stops before shift 24. A
// difference of 4 either way passes, so 0x33 accepts 0x2F to 0x37. The casts to int let the
// difference go negative.
bool NearRGB(uint32_t thePixel, uint32_t theExpected)
{
    for (int aShift = 0; aShift < 24; aShift += 8) {
        int aDiff = int((thePixel >> aShift) & 0xFF) - int((theExpected >> aShift) & 0xFF);
        if (aDiff > 4 || aDiff < -4)
            return false;
    }
    return true;
}

class ImageLibGetImage : public testing::Test {
protected:
    // Makes the temporary folder the current one, so relative names such as "images\\tile" resolve
    // inside it.
    void SetUp() override { mDir.ChangeInto(); }
    TestSupport::TempDir mDir;
};

} // namespace

TEST_F(ImageLibGetImage, NameAndExtensionChooseTheReader)
{
    // Each format is written with its own width, so the width tells which file was read. A name
    // ending in '!' stands for a damaged file of that name.
    struct Case {
        std::vector<std::string> mFiles;
        std::string mName;
        int mWidth; // 0: nothing loads
    };
    // With no extension the readers are tried in the order tga, jpg, png, gif: all four present
    // give width 1, and without the tga the width is 2. A given extension is matched without
    // regard to case and limits the search to that format, so ".jpeg" and ".bmp" reach nothing.
    // The dot in "data.old" belongs to the folder and must not count as an extension.
    const Case kCases[] = {
        {{"images/tile.png"}, "images\\tile", 3},
        {{"images/tile.png"}, "images\\tile.PNG", 3},
        {{"images/tile.png"}, "images\\tile.Png", 3},
        {{"images/tile.png"}, "images/tile.png", 3},
        {{"images/tile.png"}, "images\\tile.bmp", 0},
        {{"images/tile.png"}, "images\\tile.gif", 0},
        {{"images/tile.jpg"}, "images\\tile.jpeg", 0},
        {{"images/tile.jpeg"}, "images\\tile", 0},
        {{"images/tile.bmp"}, "images\\tile.bmp", 0},
        {{"images/tile.tga", "images/tile.jpg", "images/tile.png", "images/tile.gif"}, "images\\tile", 1},
        {{"images/tile.jpg", "images/tile.png", "images/tile.gif"}, "images\\tile", 2},
        {{"images/tile.png", "images/tile.gif"}, "images\\tile", 3},
        {{"images/tile.gif"}, "images\\tile", 4},
        {{"images/tile.tga", "images/tile.gif"}, "images\\tile.GIF", 4},
        {{"data.old/tile.gif"}, "data.old\\tile", 4},
        {{"a/b/c.png"}, "a/b\\c.png", 3},
        {{"a/b/c.png"}, "a\\b/c.png", 3},
        {{"a/b/c.png"}, "a\\\\b//c", 3},
        {{"tile.gif"}, "tile", 4},
        // A file that is there but does not decode passes the search on to the next reader.
        {{"images/tile.tga!", "images/tile.png!", "images/tile.gif"}, "images\\tile", 4},
        {{"images/tile.png!"}, "images\\tile.png", 0},
        {{}, "images\\tile", 0},
    };
    // Paired by index with the extensions below, and with the widths in the table above.
    const int kWidths[] = {1, 2, 3, 4};
    const char* kExtensions[] = {".tga", ".jpg", ".png", ".gif"};
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        // The cases share one folder, so files left by the case before could satisfy this one.
        // Removing a path that does not exist is not an error. A case that writes to a new place
        // needs its own removal here.
        std::filesystem::remove_all(mDir.Path() + "/images");
        std::filesystem::remove_all(mDir.Path() + "/data.old");
        std::filesystem::remove_all(mDir.Path() + "/a");
        std::filesystem::remove(mDir.Path() + "/tile.gif");
        for (const std::string& aFile : aCase.mFiles) {
            if (aFile.back() == '!') { // damaged: the right name, bytes no reader takes
                // This branch does not go through WritePicture, which would have made the folder.
                // It creates "images" only, so damaged files in the table must live there.
                std::filesystem::create_directories(mDir.Path() + "/images");
                WriteBytes(mDir.File(aFile.substr(0, aFile.size() - 1)), Bytes(40, 0x11));
                continue;
            }
            // A width no case expects, kept by files whose extension is not in the list.
            int aWidth = 5;
            for (int i = 0; i < 4; ++i)
                if (aFile.size() > 4 && aFile.compare(aFile.size() - 4, 4, kExtensions[i]) == 0)
                    aWidth = kWidths[i];
            WritePicture(mDir.File(aFile), aWidth, 2, 0xFF336699);
        }
        // No case here has a companion, so asking for alpha must change nothing.
        for (bool anAlpha : {false, true}) {
            ImagePtr anImage(ImageLib::GetImage(aCase.mName, anAlpha));
            if (aCase.mWidth == 0) {
                EXPECT_FALSE(anImage);
            } else {
                ASSERT_TRUE(anImage);
                EXPECT_EQ(anImage->mWidth, aCase.mWidth);
                EXPECT_EQ(anImage->mHeight, 2);
            }
        }
    }
}

TEST_F(ImageLibGetImage, AlphaCompanionLendsItsBlueChannel)
{
    // Picture and companion are of different formats: with no extension in the name, the search
    // for the companion runs through the readers by itself.
    WritePicture("images/tile.jpg", 16, 8, 0xFF336699);
    WritePicture("images/_tile.gif", 16, 8, 0xFF000080);
    ImagePtr anImage(ImageLib::GetImage("images\\tile", true));
    ASSERT_TRUE(anImage);
    for (int i = 0; i < 16 * 8; ++i) {
        // Alpha is compared exactly because the companion is a GIF, whose palette keeps 0x80 as
        // written. The colour comes from a JPEG and can only be near.
        ASSERT_EQ(anImage->mBits[i] >> 24, 0x80u) << i;
        ASSERT_TRUE(NearRGB(anImage->mBits[i], 0x336699)) << std::hex << anImage->mBits[i];
    }

    // Without the request the companion is not looked at.
    ImagePtr aPlain(ImageLib::GetImage("images\\tile", false));
    ASSERT_TRUE(aPlain);
    EXPECT_EQ(aPlain->mBits[0] >> 24, 0xFFu);

    // A name with an extension keeps it for the companion: images\\_tile.jpg, which is not there.
    ImagePtr aNamed(ImageLib::GetImage("images\\tile.jpg", true));
    ASSERT_TRUE(aNamed);
    EXPECT_EQ(aNamed->mBits[0] >> 24, 0xFFu);
    // Now the companion with the picture's own extension exists, and the same call must pick it
    // up.
    WritePicture("images/_tile.jpg", 16, 8, 0xFF000080);
    aNamed.reset(ImageLib::GetImage("images\\tile.jpg", true));
    ASSERT_TRUE(aNamed);
    // This companion is itself a JPEG, so its blue, and the alpha taken from it, is only close to
    // 128.
    EXPECT_NEAR(double(aNamed->mBits[0] >> 24), 128.0, 4.0);
}

TEST_F(ImageLibGetImage, AlphaIsTheBlueChannelOnly)
{
    // The picture's own alpha, 0x80, is replaced and not combined: multiplying it with 0x40 would
    // leave about 0x20 instead of the 0x40 expected.
    WritePicture("pic.png", 2, 1, 0x80102030);
    WritePicture("_pic.tga", 2, 1, 0x11FFEE40); // alpha, red and green of the companion are ignored
    ImagePtr anImage(ImageLib::GetImage("pic", true));
    ASSERT_TRUE(anImage);
    EXPECT_EQ(anImage->mBits[0], 0x40102030u);
    EXPECT_EQ(anImage->mBits[1], 0x40102030u);
}

TEST_F(ImageLibGetImage, CompanionOfAnotherSizeIsIgnored)
{
    WritePicture("images/tile.png", 4, 4, 0xFF336699);
    WritePicture("images/_tile.gif", 4, 5, 0xFF000080);
    // Has to exist before the load, since the message is written during it.
    Platform::DebugCapture aCapture;
    ImagePtr anImage(ImageLib::GetImage("images\\tile", true));
    // The message quotes the name as the caller gave it and puts the companion's size before the
    // picture's.
    EXPECT_EQ(aCapture.Text(), "ImageLib: alpha picture of another size ignored for 'images\\tile' (4x5 for 4x4)\n");
    ASSERT_TRUE(anImage);
    EXPECT_EQ(anImage->mWidth, 4);
    EXPECT_EQ(anImage->mHeight, 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(anImage->mBits[i], 0xFF336699u);
}

TEST_F(ImageLibGetImage, CompanionAloneGivesAWhitePicture)
{
    // There is no tile.png, only its companion. The result takes the companion's size, white as
    // its colour and the blue value 0x78 as alpha.
    WritePicture("images/_tile.png", 3, 2, 0x12345678);
    for (const char* aName : {"images\\tile", "images\\tile.png"}) {
        SCOPED_TRACE(aName);
        ImagePtr anImage(ImageLib::GetImage(aName, true));
        ASSERT_TRUE(anImage);
        EXPECT_EQ(anImage->mWidth, 3);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(anImage->mBits[i], 0x78FFFFFFu);
    }
    // An unknown extension reaches no reader, and neither do its companion names.
    WritePicture("images/_tile.bmp.gif", 3, 2, 0x000000AA);
    EXPECT_FALSE(ImagePtr(ImageLib::GetImage("images\\tile.bmp", true)));
}

TEST_F(ImageLibGetImage, CompanionNamesAreTriedInOrder)
{
    struct Case {
        std::vector<std::pair<std::string, uint32_t>> mCompanions;
        std::string mName;
        uint32_t mAlpha;
    };
    // With both forms present the leading underscore wins, giving 0x11 and not 0x22. An expected
    // 0xFF means that no companion was found and the picture kept its own alpha.
    const Case kCases[] = {
        {{{"images/_tile.tga", 0x11}, {"images/tile_.tga", 0x22}}, "images\\tile", 0x11},
        {{{"images/tile_.tga", 0x22}}, "images\\tile", 0x22},
        {{{"images/tile_.png", 0x22}}, "images\\tile", 0x22},
        // With an extension the name + "_" form ("tile.tga_") has no reader.
        {{{"images/tile_.tga", 0x22}}, "images\\tile.tga", 0xFF},
        // The file part follows the last separator, whichever kind it is.
        {{{"a/b/_c.tga", 0x33}}, "a/b\\c", 0x33},
        {{{"a/b/_c.tga", 0x33}}, "a\\b/c", 0x33},
        {{{"data.old/_tile.tga", 0x44}}, "data.old\\tile", 0x44},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        // Clears the folders the table uses, so a companion from an earlier case cannot answer for
        // this one.
        std::filesystem::remove_all(mDir.Path() + "/images");
        std::filesystem::remove_all(mDir.Path() + "/a");
        std::filesystem::remove_all(mDir.Path() + "/data.old");
        // Turns the name as loaded into a path that can be written: backslashes become slashes and
        // ".tga" is added where it is missing, so "a\\b/c" is written as "a/b/c.tga".
        std::string aColorName = aCase.mName;
        for (char& aChar : aColorName)
            if (aChar == '\\')
                aChar = '/';
        if (aColorName.find(".tga") == std::string::npos)
            aColorName += ".tga";
        // Opaque, so a companion that was missed shows up as alpha 0xFF.
        WritePicture(aColorName, 2, 2, 0xFF102030);
        for (const auto& [aFile, aBlue] : aCase.mCompanions)
            WritePicture(aFile, 2, 2, 0xFF000000 | aBlue);
        ImagePtr anImage(ImageLib::GetImage(aCase.mName, true));
        ASSERT_TRUE(anImage);
        // The companion's value was written into its blue byte and must come back in the top byte,
        // above the picture's unchanged colour.
        EXPECT_EQ(anImage->mBits[0], (aCase.mAlpha << 24) | 0x102030u);
    }
}
