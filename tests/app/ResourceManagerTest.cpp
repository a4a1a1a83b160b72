// The resource manager's loaders over pictures written by the test: alpha pictures and grids,
// storage options, fonts by descriptor, by picture and metrics, or by reference, and the first
// failure's text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ResourceManager.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/TextureData.h"
#include "framework/util/XMLParser.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Golden.h"

using namespace AppTest;
using Quib::ResourceManager;

namespace {

// Fixture with one bed and one application per test; the pictures are written into the bed's
// folder. All but the last test build their own ResourceManager, and the tables of cases build one
// for each case, because a manager keeps its first failure and a shared one would carry it over.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override { mBed.Prepare(mApp); }

    // A picture of w x h whose pixel (x, y) is theFill(x, y).
    template <typename F>
    std::string Picture(const std::string& theName, int theWidth, int theHeight, F theFill)
    {
        std::vector<uint32_t> aPixels(size_t(theWidth) * theHeight);
        for (int y = 0; y < theHeight; ++y)
            for (int x = 0; x < theWidth; ++x)
                aPixels[size_t(y) * theWidth + x] = theFill(x, y);
        std::string aPath = mBed.mDir.File(theName);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which gtest allows
        // only in void functions.
        EXPECT_TRUE(TestSupport::WritePngArgb(aPath, aPixels.data(), theWidth, theHeight));
        return aPath;
    }
    std::string Plain(const std::string& theName, int theWidth, int theHeight)
    {
        return Picture(theName, theWidth, theHeight, [](int, int) { return 0xFF808080u; });
    }
    uint32_t PixelOf(Quib::DDImage* theImage, int x, int y)
    {
        // The value is ARGB with alpha in the top byte, so a shift by 24 gives the alpha. The
        // index is not checked, so x and y must lie inside the image.
        return theImage->GetBits()[size_t(y) * theImage->mWidth + x];
    }

    // Declared before mApp so that it is destroyed after it: the application was prepared with
    // what the bed holds.
    AppBed mBed;
    TestApp mApp;
};

TEST_F(ResourceManagerTest, ImageLoadingAndItsFailures)
{
    const std::string anImage = Plain("image.png", 64, 32);
    const std::string aWide = Plain("wide.png", 256, 64);
    const std::string anAlpha = Plain("alpha.png", 64, 32);
    const std::string aSmallAlpha = Plain("small.png", 32, 32);
    const std::string aCell = Plain("cell.png", 64, 32);
    const std::string aMissing = mBed.mDir.File("missing.png");
    // The grid picture has to be the size of one cell. 256 x 64 cut into 2 rows and 4 columns
    // gives cells of 64 x 32, which cell.png matches; with 4 rows and 2 columns the cells are 128
    // x 16, so the same picture fails. A row count of 0 has its own error, as no cell size can be
    // computed from it.
    const struct {
        const char* mWhat;
        std::string mPath;
        std::string mAlpha;
        std::string mGrid;
        int32_t mRows;
        int32_t mCols;
        std::string mError; // empty: loads
    } kCases[] = {
        {"plain", anImage, "", "", 1, 1, ""},
        {"missing", aMissing, "", "", 1, 1, "Failed to load image: " + aMissing},
        {"alpha of the same size", anImage, anAlpha, "", 1, 1, ""},
        {"alpha of another size", anImage, aSmallAlpha, "", 1, 1,
         "AlphaImage size mismatch between " + anImage + " and " + aSmallAlpha},
        {"missing alpha", anImage, aMissing, "", 1, 1, "Failed to load image: " + aMissing},
        {"grid of 4 x 2 cells of 64 x 32", aWide, "", aCell, 2, 4, ""},
        {"grid picture of the whole size", aWide, "", aWide, 2, 4,
         "GridAlphaImage size mismatch between " + aWide + " and " + aWide},
        {"grid picture with rows and columns swapped", aWide, "", aCell, 4, 2,
         "GridAlphaImage size mismatch between " + aWide + " and " + aCell},
        {"missing grid picture", aWide, "", aMissing, 2, 4, "Failed to load image: " + aMissing},
        {"no rows", aWide, "", aCell, 0, 4, "Bad cell grid 0 x 4 for image: " + aWide},
    };
    for (const auto& aCase : kCases) {
        ResourceManager aManager(&mApp);
        ResourceManager::ImageRes aRes;
        aRes.mPath = aCase.mPath;
        aRes.mAlphaImage = aCase.mAlpha;
        aRes.mAlphaGridImage = aCase.mGrid;
        aRes.mRows = aCase.mRows;
        aRes.mCols = aCase.mCols;
        // Return value, text, flag and image must agree. A failure in the alpha step counts in
        // full: mImage stays null even though the main picture itself could be read.
        EXPECT_EQ(aManager.LoadImageResource(&aRes), aCase.mError.empty()) << aCase.mWhat;
        EXPECT_EQ(aManager.mError, aCase.mError) << aCase.mWhat;
        EXPECT_EQ(aManager.mHasFailed, !aCase.mError.empty()) << aCase.mWhat;
        EXPECT_EQ(aRes.mImage != nullptr, aCase.mError.empty()) << aCase.mWhat;
    }
}

TEST_F(ResourceManagerTest, AlphaComesFromTheBlueChannelOfThePictureOrOfEachCell)
{
    ResourceManager aManager(&mApp);
    ResourceManager::ImageRes aRes;
    aRes.mPath = Picture("image.png", 8, 4, [](int x, int y) { return 0xFF000000u | uint32_t(x << 16 | y << 8 | 7); });
    // Blue holds x * 30 + y, at most 7 * 30 + 3 = 213, which fits a byte. Red and green are
    // constant, so alpha taken from either of them would fail the loop.
    aRes.mAlphaImage = Picture("alpha.png", 8, 4, [](int x, int y) { return 0xFF336600u | uint32_t(x * 30 + y); });
    ASSERT_TRUE(aManager.LoadImageResource(&aRes)) << aManager.mError;
    // Only the top byte changes. Pixel (2, 1) gets alpha 2 * 30 + 1 = 61, or 0x3D, and keeps its
    // colour, giving 0x3D020107.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PixelOf(aRes.mImage, x, y), uint32_t(x * 30 + y) << 24 | uint32_t(x << 16 | y << 8 | 7))
                << x << "," << y;

    ResourceManager::ImageRes aGridRes;
    aGridRes.mPath = Picture("strip.png", 12, 4, [](int, int) { return 0xFF102030u; });
    aGridRes.mAlphaGridImage =
        Picture("cell.png", 4, 2, [](int x, int y) { return 0xFF000000u | uint32_t(10 * y + x); });
    aGridRes.mRows = 2;
    aGridRes.mCols = 3;
    ASSERT_TRUE(aManager.LoadImageResource(&aGridRes)) << aManager.mError;
    // The strip of 12 x 4 has cells of 4 x 2, and the grid picture is applied to each of them
    // again, hence the remainders: pixel (5, 3) is at (1, 1) of its cell and gets 10 * 1 + 1 = 11.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(PixelOf(aGridRes.mImage, x, y) >> 24, uint32_t(10 * (y % 2) + x % 4)) << x << "," << y;
    EXPECT_EQ(aGridRes.mImage->mNumRows, 2);
    EXPECT_EQ(aGridRes.mImage->mNumCols, 3);
}

TEST_F(ResourceManagerTest, AnAlphaCompanionIsLookedForOnlyWhenAskedAndNoAlphaIsNamed)
{
    const std::string aPath = Plain("icon.png", 4, 4);
    // The companion is the same file name with an underscore in front, in the same folder. Its
    // blue of 0x40 tells it apart from the icon's own alpha of 0xFF and the named picture's 0x11.
    Picture("_icon.png", 4, 4, [](int, int) { return 0xFF000040u; });
    // Not asked for, the companion is ignored although it is there; asked for, it is used; with an
    // alpha picture named as well, the named one wins.
    const struct {
        bool mFind;
        bool mNameAlpha;
        uint32_t mAlpha;
    } kCases[] = {{false, false, 0xFF}, {true, false, 0x40}, {true, true, 0x11}};
    const std::string aNamed = Picture("named.png", 4, 4, [](int, int) { return 0xFF000011u; });
    for (const auto& aCase : kCases) {
        ResourceManager aManager(&mApp);
        ResourceManager::ImageRes aRes;
        aRes.mPath = aPath;
        aRes.mFindAlpha = aCase.mFind;
        if (aCase.mNameAlpha)
            aRes.mAlphaImage = aNamed;
        ASSERT_TRUE(aManager.LoadImageResource(&aRes)) << aManager.mError;
        EXPECT_EQ(PixelOf(aRes.mImage, 1, 1) >> 24, aCase.mAlpha) << aCase.mFind << aCase.mNameAlpha;
    }
}

TEST_F(ResourceManagerTest, StorageOptionsOfAnImage)
{
    const std::string aPath = Plain("image.png", 16, 16);
    const struct {
        bool mPrefer4444;
        bool mKeep8888;
        bool mFewest;
        uint32_t mFlags;
    } kCases[] = {
        {false, false, false, 0},
        {true, false, false, Quib::TEXFLAG_PREFER_4444},
        {false, true, false, Quib::TEXFLAG_KEEP_8888},
        {false, false, true, Quib::TEXFLAG_FEWEST_PIECES},
        {true, true, true, Quib::TEXFLAG_PREFER_4444 | Quib::TEXFLAG_KEEP_8888 | Quib::TEXFLAG_FEWEST_PIECES},
    };
    for (const auto& aCase : kCases) {
        ResourceManager aManager(&mApp);
        ResourceManager::ImageRes aRes;
        aRes.mPath = aPath;
        aRes.mPrefer4444 = aCase.mPrefer4444;
        aRes.mKeep8888 = aCase.mKeep8888;
        aRes.mFewestPieces = aCase.mFewest;
        ASSERT_TRUE(aManager.LoadImageResource(&aRes));
        EXPECT_EQ(aRes.mImage->mD3DFlags, aCase.mFlags);
    }
    // With a palette the image keeps a colour table and gives up its full pixels, so code reading
    // mBits directly finds null here.
    ResourceManager aManager(&mApp);
    ResourceManager::ImageRes aRes;
    aRes.mPath = aPath;
    aRes.mPalette = true;
    ASSERT_TRUE(aManager.LoadImageResource(&aRes));
    EXPECT_NE(aRes.mImage->mColorTable, nullptr);
    EXPECT_EQ(aRes.mImage->mBits, nullptr);
}

TEST_F(ResourceManagerTest, SurfaceOnlyImagesGoToTheDisplayUnlessTranslucent)
{
    DisplayTestApp anApp;
    // SetUp prepared the bed for mApp. This test runs another application, which has to be
    // prepared before its Init, and Init comes before the loads because the surfaces need a
    // display.
    mBed.Prepare(anApp);
    ASSERT_EQ(anApp.Init(), Quib::AppStatus::Ok);
    const std::string anOpaque = Plain("opaque.png", 8, 8);
    // Alpha 0x80 makes all pixels translucent; such an image keeps its pixels in mBits and has
    // mSurfaceOnly off, although surface only was asked for.
    const std::string aTranslucent = Picture("glass.png", 8, 8, [](int, int) { return 0x80FFFFFFu; });
    ResourceManager aManager(&anApp);
    ResourceManager::ImageRes aSolid, aGlass, aPalette;
    aSolid.mPath = anOpaque;
    aSolid.mSurfaceOnly = true;
    aGlass.mPath = aTranslucent;
    aGlass.mSurfaceOnly = true;
    aPalette.mPath = anOpaque;
    aPalette.mSurfaceOnly = true;
    aPalette.mPalette = true;
    for (ResourceManager::ImageRes* aRes : {&aSolid, &aGlass, &aPalette})
        ASSERT_TRUE(aManager.LoadImageResource(aRes)) << aManager.mError;
    EXPECT_TRUE(aSolid.mImage->mSurfaceOnly);
    EXPECT_NE(aSolid.mImage->mSurface, nullptr);
    EXPECT_EQ(aSolid.mImage->mBits, nullptr);
    EXPECT_FALSE(aGlass.mImage->mSurfaceOnly);
    EXPECT_NE(aGlass.mImage->mBits, nullptr);
    // A palette is wanted for when the surface goes; the surface keeps the pixels now.
    EXPECT_TRUE(aPalette.mImage->mWantPalette);
    EXPECT_EQ(aPalette.mImage->mColorTable, nullptr);
}

TEST_F(ResourceManagerTest, OnlyTheFirstFailureIsKeptWithTheManifestsLineAndFile)
{
    ResourceManager aManager(&mApp);
    // Fail returns false itself, so a loader can end with its result. The second call still
    // returns false but does not replace the text.
    EXPECT_FALSE(aManager.Fail("first"));
    EXPECT_FALSE(aManager.Fail("second"));
    EXPECT_EQ(aManager.mError, "first");

    Quib::XMLParser aParser;
    aParser.SetFileName("res.xml");
    aParser.SetStringSource("<Resources>\n\n<Image id='a'/>\n</Resources>\n");
    Quib::XMLElement anElement;
    ASSERT_TRUE(aParser.NextElement(&anElement));
    // The second call reads Image, so the parser stands at that element when the load fails. The
    // suffix comes from the parser's line at that time, which is why the expected text asks the
    // parser rather than naming a number. Managers without a parser give the bare text.
    ASSERT_TRUE(aParser.NextElement(&anElement));
    ASSERT_GE(aParser.GetLineNum(), 1);
    ResourceManager aReading(&mApp);
    aReading.mXMLParser = &aParser;
    ResourceManager::ImageRes aRes;
    aRes.mPath = "none.png";
    EXPECT_FALSE(aReading.LoadImageResource(&aRes));
    EXPECT_EQ(aReading.mError,
              "Failed to load image: none.png on Line " + std::to_string(aParser.GetLineNum()) + " in File 'res.xml'");
}

// Three cells of 4 x 6 side by side fill the 12 x 6 picture the test writes. The character widths
// are 5 and not the 4 of the cells, so a text width shows which of the two the font uses: AB is
// 10, not 8.
const char* const kDescriptor = "SetDefaultPointSize 10;\n"
                                "CreateLayer Main;\n"
                                "LayerSetImage Main 'glyphs.png';\n"
                                "LayerSetAscent Main 5;\n"
                                "CreateHorzSpanRectList Cells (0, 0, 0, 6) (4, 4, 4);\n"
                                "LayerSetImageMap Main ('A' 'B' 'C') Cells;\n"
                                "LayerSetCharWidths Main ('A' 'B' 'C') (5 5 5);\n";

TEST_F(ResourceManagerTest, FontsByDescriptorPictureAndReference)
{
    Plain("glyphs.png", 12, 6);
    AppTest::WriteFixture(mBed.mDir.File("font.txt"), kDescriptor);
    AppTest::WriteFixture(mBed.mDir.File("metrics.txt"), "3 5 A 4 B 4 C 4");
    ResourceManager aManager(&mApp);
    // Registers a record under its id, where a reference looks it up. The pointer is taken before
    // the move and stays valid afterwards, since the map's unique_ptr owns the same object.
    auto AddFont = [&](const std::string& theId, const std::string& thePath, const std::string& theImage,
                       const std::string& theTags) {
        auto aRes = std::make_unique<ResourceManager::FontRes>();
        aRes->mId = theId;
        aRes->mPath = thePath;
        aRes->mImageName = theImage;
        aRes->mTags = theTags;
        ResourceManager::FontRes* aPointer = aRes.get();
        aManager.mFontMap[theId] = std::move(aRes);
        return aPointer;
    };
    // Commas, blanks and line ends all part tags, runs of them leave no empty tag, and the result
    // is in capitals: BOLD, TITLE, BIG.
    ResourceManager::FontRes* aBig = AddFont("Big", mBed.mDir.File("font.txt"), "", "Bold, Title\r\nBig");
    ResourceManager::FontRes* aCopy = AddFont("Copy", "!ref:Big", "", "\t");
    ResourceManager::FontRes* aStrip =
        AddFont("Strip", mBed.mDir.File("metrics.txt"), mBed.mDir.File("glyphs.png"), "");

    // A reference to a record that holds no font yet.
    EXPECT_FALSE(aManager.LoadFontResource(aCopy));
    // The order matters: the reference is tried while Big is still unloaded. The failure leaves
    // the record usable, and the same aCopy loads further down, once Big has its font.
    EXPECT_EQ(aManager.mError, "Ref font not found: Big");
    EXPECT_EQ(aCopy->mFont, nullptr);

    ASSERT_TRUE(aManager.LoadFontResource(aBig));
    auto* aBigFont = dynamic_cast<Quib::ImageFont*>(aBig->mFont);
    ASSERT_NE(aBigFont, nullptr);
    EXPECT_EQ(aBigFont->mTags, std::vector<std::string>({"BOLD", "TITLE", "BIG"}));
    EXPECT_EQ(aBigFont->StringWidth("AB"), 10);
    ASSERT_TRUE(aManager.LoadFontResource(aCopy));
    auto* aCopyFont = dynamic_cast<Quib::ImageFont*>(aCopy->mFont);
    ASSERT_NE(aCopyFont, nullptr);
    // The reference makes a font object of its own but shares the font data with the original.
    EXPECT_NE(aCopyFont, aBigFont);
    EXPECT_EQ(aCopyFont->mFontData, aBigFont->mFontData);

    ASSERT_TRUE(aManager.LoadFontResource(aStrip)) << aManager.mError;
    ASSERT_NE(aStrip->mImage, nullptr);
    EXPECT_EQ(aStrip->mImage->mWidth, 12);
    // The letters take 4 + 4 + 4 = 12; the remaining 3 are the blank, the first number of the
    // metrics text.
    EXPECT_EQ(aStrip->mFont->StringWidth("AB C"), 15);
    EXPECT_EQ(aManager.mError, "Ref font not found: Big"); // still the first failure
}

TEST_F(ResourceManagerTest, FontFailures)
{
    const std::string aMissing = mBed.mDir.File("missing.txt");
    const std::string aMissingImage = mBed.mDir.File("missing.png");
    AppTest::WriteFixture(mBed.mDir.File("metrics.txt"), "3 5 A 4");
    const struct {
        std::string mPath;
        std::string mImage;
        std::string mError;
    } kCases[] = {
        {aMissing, "", "Failed to load font: " + aMissing},
        {"!ref:Nobody", "", "Ref font not found: Nobody"},
        {mBed.mDir.File("metrics.txt"), aMissingImage, "Failed to load image: " + aMissingImage},
        {aMissing, Plain("strip.png", 4, 6), "Failed to load font: " + aMissing},
    };
    // In the last case the picture loads and the metrics do not. mImage must be null there too, so
    // a failed record holds neither half.
    for (const auto& aCase : kCases) {
        ResourceManager aManager(&mApp);
        ResourceManager::FontRes aRes;
        aRes.mPath = aCase.mPath;
        aRes.mImageName = aCase.mImage;
        EXPECT_FALSE(aManager.LoadFontResource(&aRes)) << aCase.mPath;
        EXPECT_EQ(aManager.mError, aCase.mError);
        EXPECT_EQ(aRes.mFont, nullptr);
        EXPECT_EQ(aRes.mImage, nullptr);
    }
}

TEST_F(ResourceManagerTest, TheApplicationOwnsOneManager)
{
    ASSERT_NE(mApp.mResourceManager, nullptr);
    EXPECT_EQ(mApp.mResourceManager->mApp, &mApp);
    EXPECT_TRUE(mApp.mResourceManager->mImageMap.empty());
    EXPECT_TRUE(mApp.mResourceManager->mFontMap.empty());
}

} // namespace
