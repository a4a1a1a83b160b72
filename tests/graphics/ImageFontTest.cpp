// Image fonts: layers chosen by size and tags, scaling, measuring with kerning, glyph positions,
// colours and draw order, sharing of the font data, and golden images of drawn text.
#include <atomic>
#include <chrono>
#include <poll.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "tests/graphics/DisplayTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/TestSupport.h"

using namespace Quib;

namespace {

// Records every blit a font asks of it.
class RecordingImage : public Image {
public:
    // Holds the arguments of one Blt call as they arrive, after the Graphics has added its
    // translation and cut the source to its clip. The image pointer is borrowed from the font, so
    // compare it only while that font and its layers live.
    struct Blit {
        Image* mImage;
        int32_t mX, mY;
        Rect mSrc;
        Color mTint;
        int32_t mDrawMode;
    };
    std::vector<Blit> mBlits;
    bool mLockHeldDuringBlit = false;
    bool mProbeLock = true; // on the first blit, whether another thread could take gFontLock

    // The sides of 1048576 pixels are far beyond the longest text drawn here, 17999 pixels, so the
    // edges of the target cut no glyph and clipping shows only where a test sets a clip itself.
    RecordingImage() { mWidth = mHeight = 1 << 20; }
    void Blt(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
             int32_t theDrawMode) override
    {
        // The try comes from another thread because the drawing thread may own the lock already
        // and could be let in a second time. The join makes the answer final before it is read,
        // and asking on the first blit alone avoids a new thread per glyph.
        if (mBlits.empty() && mProbeLock) {
            std::atomic<bool> aFree{true};
            std::thread([&] {
                aFree = gFontLock.TryEnter();
                if (aFree)
                    gFontLock.Leave();
            }).join();
            mLockHeldDuringBlit = !aFree;
        }
        mBlits.push_back({theImage, theX, theY, theSrcRect, theTint, theDrawMode});
    }
};

// A glyph strip of three 4x6 cells ('A', 'B', 'V') the test draws itself: each glyph a distinct
// pattern of opaque and half-transparent white pixels on transparent ones.
std::vector<uint32_t> GlyphStrip()
{
    // Zero is a fully transparent pixel, so only the pixels switched on below need writing.
    std::vector<uint32_t> aPixels(12 * 6, 0);
    for (int g = 0; g < 3; ++g)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x) {
                // Within a 4x6 cell the first glyph has two sides and bars in rows 0 and 3, the
                // second a left side, bars in rows 0 and 5 and a right side broken at row 3, the
                // third two sides that close to the middle columns from row 4 down.
                const bool anOn = g == 0   ? (x == 0 || x == 3 || y == 0 || y == 3)
                                  : g == 1 ? (x == 0 || y == 0 || y == 5 || (x == 3 && y != 3))
                                           : (y < 4 ? (x == 0 || x == 3) : (x == 1 || x == 2));
                // The half-transparent pixels are the two at the foot of the third glyph, strip
                // columns 9 and 10 of row 5. They let the golden image show blending of partial
                // alpha.
                if (anOn)
                    aPixels[size_t(y) * 12 + g * 4 + x] = (y == 5 && g == 2) ? 0x80FFFFFF : 0xFFFFFFFF;
            }
    return aPixels;
}

const char* const kDescriptor =
    "# test font: one main layer and a shadow drawn under it\n"
    "SetDefaultPointSize 10;\n"
    "CreateLayer Main;\n"
    "LayerSetImage Main 'glyphs.png';\n"
    "LayerSetPointSize Main 10;\n"
    "LayerSetAscent Main 6; LayerSetAscentPadding Main 1; LayerSetLineSpacingOffset Main 2;\n"
    "CreateHorzSpanRectList Cells (0, 0, 0, 6) (4, 4, 4);\n"
    "LayerSetImageMap Main ('A' 'B' 'V') Cells;\n"
    "LayerSetCharWidths Main ('A' 'B' 'V' ' ') (5 5 5 3);\n"
    "LayerSetKerningPairs Main ('AV') (-2);\n"
    "LayerSetSpacing Main 1;\n"
    "SetCharMap ('a' 'b' 'v') ('A' 'B' 'V');\n"
    "Define Greeting ('hello' 2);\n";

class ImageFontTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the scope that refers to mBoxes
    // ends before mBoxes does, and the application outlasts both.
    QuibApp mApp;
    Platform::HeadlessMessageBoxes mBoxes;
    Platform::ScopedMessageBoxes mScope{&mBoxes};
    TestSupport::TempDir mDir;

    void SetUp() override
    {
        // The descriptor names glyphs.png without a directory, so the strip is written beside
        // font.txt, and it must be there before a test builds its first font.
        const std::vector<uint32_t> aStrip = GlyphStrip();
        ASSERT_TRUE(TestSupport::WritePngArgb(mDir.File("glyphs.png"), aStrip.data(), 12, 6));
    }

    // A font from kDescriptor followed by theExtra commands.
    ImageFont* MakeFont(const std::string& theExtra = "")
    {
        // Every call overwrites the same font.txt, so fonts with different extra commands can live
        // side by side only because a font has read its descriptor by the time the next one is
        // made.
        TestSupport::WriteFileText(mDir.File("font.txt"), std::string(kDescriptor) + theExtra);
        // The caller owns the font; most tests put it straight into a unique_ptr.
        return new ImageFont(&mApp, mDir.File("font.txt"));
    }
};

} // namespace

TEST_F(ImageFontTest, MetricsAndWidthsFromTheDescriptor)
{
    std::unique_ptr<ImageFont> aFont(MakeFont());
    // No box shown means that the descriptor was read without an error being reported, which the
    // values below rely on.
    EXPECT_TRUE(mBoxes.ShownBoxes().empty());
    EXPECT_EQ(aFont->GetPointSize(), 10);
    EXPECT_EQ(aFont->GetDefaultPointSize(), 10);
    EXPECT_EQ(aFont->GetAscent(), 6);
    EXPECT_EQ(aFont->GetHeight(), 6);
    EXPECT_EQ(aFont->GetAscentPadding(), 1);
    // The height of 6 plus the line spacing offset of 2; the ascent padding of 1 is not part of
    // it.
    EXPECT_EQ(aFont->GetLineSpacing(), 8);
    EXPECT_EQ(aFont->GetDescent(), 0);
    EXPECT_EQ(aFont->CharWidth('A'), 5);
    EXPECT_EQ(aFont->CharWidth('a'), 5); // through the character map
    // The descriptor gives 'Q' neither a width nor a mapping, so it takes no room.
    EXPECT_EQ(aFont->CharWidth('Q'), 0);
    // Kerning and spacing count toward the second character: 5 + (5 - 2 + 1).
    EXPECT_EQ(aFont->StringWidth("AV"), 9);
    // The second argument is the character before the measured one: V after A is 5 - 2 + 1 = 4.
    EXPECT_EQ(aFont->CharWidthKern('V', 'A'), 4);
    // No kerning pair exists for AB, so the sum is 5 + 5 and one spacing of 1.
    EXPECT_EQ(aFont->StringWidth("AB"), 11);
    EXPECT_EQ(aFont->StringWidth(""), 0);
    // The name is found whatever its case, and the stored list comes back as text with commas
    // between its elements.
    EXPECT_EQ(aFont->GetDefine("greeting"), "(hello, 2)");
    EXPECT_EQ(aFont->GetDefine("nothing"), "");
    // At its own size and scale 1 the layer's image is drawn from as it is.
    ASSERT_EQ(aFont->mActiveLayerList.size(), 1u);
    const ActiveFontLayer& A = aFont->mActiveLayerList.front();
    EXPECT_EQ(A.mScaledImage, aFont->mFontData->mFontLayerList.front().mImage);
    // The layer's image belongs to the shared font data, so the active layer must not count it as
    // its own to free.
    EXPECT_FALSE(A.mOwnsImage);
}

TEST_F(ImageFontTest, DrawPlacesGlyphsWithKerningColourAndTranslation)
{
    std::unique_ptr<ImageFont> aFont(MakeFont());
    RecordingImage aTarget;
    Graphics g(&aTarget);
    g.Translate(100, 200);
    // The context gets another colour than the one passed to DrawStringEx, so the tints below
    // prove which of the two the font uses, and the later check that the context's colour is put
    // back means something.
    g.SetColor(Color(1, 2, 3, 4));
    g.SetDrawMode(DRAW_ADDITIVE);
    std::list<Rect> aRects;
    int32_t aWidth = -1;
    aFont->DrawStringEx(&g, 10, 20, "AVb", Color(200, 100, 50, 128), g.mClipRect, &aRects, &aWidth);
    // The advances are 5 for A, 5 - 2 + 1 = 4 for V and 5 + 1 = 6 for b.
    EXPECT_EQ(aWidth, 15);
    ASSERT_EQ(aTarget.mBlits.size(), 3u);
    // The base line is y: a glyph's cell top is ascent rows above it.
    EXPECT_EQ(aTarget.mBlits[0].mX, 110);
    // The translation of 200 plus the base line of 20, less the ascent of 6.
    EXPECT_EQ(aTarget.mBlits[0].mY, 214);
    EXPECT_EQ(aTarget.mBlits[0].mSrc, Rect(0, 0, 4, 6));
    EXPECT_EQ(aTarget.mBlits[1].mX, 114); // pen 10 + 5 - 2 + 1
    // V is the third cell of the strip, so its source starts at 8; B below is the second and
    // starts at 4.
    EXPECT_EQ(aTarget.mBlits[1].mSrc, Rect(8, 0, 4, 6));
    EXPECT_EQ(aTarget.mBlits[2].mX, 120); // pen 14 + 5 + the spacing before 'b' (mapped to 'B')
    EXPECT_EQ(aTarget.mBlits[2].mSrc, Rect(4, 0, 4, 6));
    for (const auto& aBlit : aTarget.mBlits) {
        EXPECT_EQ(aBlit.mTint, Color(200, 100, 50, 128));
        EXPECT_EQ(aBlit.mDrawMode, DRAW_ADDITIVE); // layer mode -1 keeps the caller's
    }
    // The reported rectangles leave out the translation: x is 10 where the blit went to 110, and
    // the top is 20 - 6 = 14.
    EXPECT_EQ(aRects, (std::list<Rect>{Rect(10, 14, 4, 6), Rect(14, 14, 4, 6), Rect(20, 14, 4, 6)}));
    EXPECT_TRUE(aTarget.mLockHeldDuringBlit);
    // The context's colour and colourise flag come back as they were.
    EXPECT_EQ(g.mColor, Color(1, 2, 3, 4));
    EXPECT_FALSE(g.mColorizeImages);
    EXPECT_EQ(g.mDrawMode, DRAW_ADDITIVE);

    aTarget.mBlits.clear();
    // The list and the width still hold the results of the draw above, so this also shows that an
    // empty string resets both outputs instead of leaving them alone.
    aFont->DrawStringEx(&g, 0, 0, "", Color::White, g.mClipRect, &aRects, &aWidth);
    EXPECT_TRUE(aTarget.mBlits.empty());
    EXPECT_TRUE(aRects.empty());
    EXPECT_EQ(aWidth, 0);
}

TEST_F(ImageFontTest, LayerColoursMultiplyAddAndLimit)
{
    struct Case {
        const char* mCommands;
        Color mText;
        Color mGlyph;
    };
    // Text channels run from 0 to 255 and layer factors are fractions. In the second case red is
    // 200 x 1 + 0.4 x 255 = 302, limited to 255. In the third, red 255 x 0.5 is cut to 127 and
    // green is 100 - 127 = -27, which is kept: the limit works at the upper end.
    const Case aCases[] = {
        {"LayerSetColorMult Main (1 0 0 1);", Color(200, 200, 200, 128), Color(200, 0, 0, 128)},
        {"LayerSetColorMult Main (1 0 0 1); LayerSetColorAdd Main (0.4 0 0 0);", Color(200, 200, 200, 128),
         Color(255, 0, 0, 128)},
        {"LayerSetColorMult Main (0.5 1 1 1); LayerSetColorAdd Main (0 -0.5 0 0);", Color(255, 100, 30, 255),
         Color(127, -27, 30, 255)},
    };
    for (const Case& c : aCases) {
        // Each case needs a font of its own, since the colour commands are part of the descriptor.
        std::unique_ptr<ImageFont> aFont(MakeFont(c.mCommands));
        RecordingImage aTarget;
        Graphics g(&aTarget);
        aFont->DrawString(&g, 0, 10, "A", c.mText, g.mClipRect);
        ASSERT_EQ(aTarget.mBlits.size(), 1u) << c.mCommands;
        EXPECT_EQ(aTarget.mBlits[0].mTint, c.mGlyph) << c.mCommands;
    }
}

TEST_F(ImageFontTest, DrawOrderBeatsLayerOrderAndStringOrder)
{
    // Shadow is made first but ordered above Main; within one order glyphs go in string order.
    std::unique_ptr<ImageFont> aFont(MakeFont("CreateLayerFrom Shadow Main; LayerSetOffset Shadow (1 1);"
                                              "LayerSetBaseOrder Shadow 1; LayerSetCharOrders Main ('B') (-500);"
                                              "LayerSetCharOrders Shadow ('V') (500);"));
    RecordingImage aTarget;
    Graphics g(&aTarget);
    // With the base line at 6, Main's cells start at y 0 and the Shadow's at 1, so y tells the
    // layers apart in the list. In x the glyphs stand 6 apart, an advance of 5 plus the spacing of
    // 1; B between A and V keeps the kerning pair out.
    aFont->DrawString(&g, 0, 6, "ABV", Color::White, g.mClipRect);
    std::vector<std::pair<int32_t, int32_t>> aPositions;
    for (const auto& aBlit : aTarget.mBlits)
        aPositions.push_back({aBlit.mX, aBlit.mY});
    // Main B (order -500, first slot), Main A, Main V, Shadow A, Shadow B, Shadow V (501, last slot).
    // clang-format off
    EXPECT_EQ(aPositions, (std::vector<std::pair<int32_t, int32_t>>{
                              {6, 0}, {0, 0}, {12, 0}, {1, 1}, {7, 1}, {13, 1}}));
    // clang-format on
}

TEST_F(ImageFontTest, LayersChosenByPointRangeAndTags)
{
    // Main gets its range last, after the copies are made, so Bold and Plain take over no range
    // and are chosen by tags alone. Moving that command up would give them the range of 10 to 10
    // as well.
    std::unique_ptr<ImageFont> aFont(
        MakeFont("CreateLayerFrom Ranged Main; LayerPointRange Ranged 10 14; LayerSetPointSize Ranged 0;"
                 "CreateLayerFrom Open Main; LayerPointRange Open 10 -1; LayerSetPointSize Open 0;"
                 "CreateLayerFrom Bold Main; LayerRequireTags Bold ('bold'); LayerSetPointSize Bold 0;"
                 "CreateLayerFrom Plain Main; LayerExcludeTags Plain ('Shadow'); LayerSetPointSize Plain 0;"
                 "LayerPointRange Main 10 10;"));
    // Prepare brings the active list up to date after a change of size or tags; reading the list
    // without it could show the layers of the previous state.
    auto aNames = [&]() {
        aFont->Prepare();
        std::vector<FontLayer*> aLayers;
        for (const ActiveFontLayer& A : aFont->mActiveLayerList)
            aLayers.push_back(A.mBaseFontLayer);
        return aLayers;
    };
    // The map's keys are the layer names in capitals, whatever the descriptor wrote, and at()
    // throws if a layer is missing.
    const auto& aMap = aFont->mFontData->mFontLayerMap;
    FontLayer *aMain = aMap.at("MAIN"), *aRanged = aMap.at("RANGED"), *anOpen = aMap.at("OPEN"),
              *aBold = aMap.at("BOLD"), *aPlain = aMap.at("PLAIN");
    // At size 10 the three ranged layers all match, and Bold is left out for want of its tag. The
    // list keeps the order in which the layers were made.
    EXPECT_EQ(aNames(), (std::vector<FontLayer*>{aMain, aRanged, anOpen, aPlain}));
    // The upper end of a range belongs to it: 14 still picks Ranged, 15 does not.
    aFont->SetPointSize(14);
    EXPECT_EQ(aNames(), (std::vector<FontLayer*>{aRanged, anOpen, aPlain}));
    aFont->SetPointSize(15);
    EXPECT_EQ(aNames(), (std::vector<FontLayer*>{anOpen, aPlain}));
    // An upper end of -1 sets no limit, so Open stays at any larger size.
    aFont->SetPointSize(100);
    EXPECT_EQ(aNames(), (std::vector<FontLayer*>{anOpen, aPlain}));
    // The lower end holds for Open too, so 9 leaves just the layer without a range.
    aFont->SetPointSize(9);
    EXPECT_EQ(aNames(), (std::vector<FontLayer*>{aPlain}));
    aFont->SetPointSize(100);
    // Tags are compared without regard to case, and AddTag reports false for a tag that the font
    // has already.
    EXPECT_TRUE(aFont->AddTag("bold"));
    EXPECT_FALSE(aFont->AddTag("BOLD"));
    EXPECT_TRUE(aFont->HasTag("Bold"));
    EXPECT_EQ(aNames(), (std::vector<FontLayer*>{anOpen, aBold, aPlain}));
    // Plain excludes 'Shadow', so adding this tag takes it away, and removing the tag brings it
    // back.
    EXPECT_TRUE(aFont->AddTag("shadow"));
    EXPECT_EQ(aNames(), (std::vector<FontLayer*>{anOpen, aBold}));
    EXPECT_TRUE(aFont->RemoveTag("SHADOW"));
    EXPECT_FALSE(aFont->RemoveTag("shadow"));
    EXPECT_EQ(aNames(), (std::vector<FontLayer*>{anOpen, aBold, aPlain}));
}

TEST_F(ImageFontTest, HalfTheLayerSizeHalvesCellsAdvancesAndMetrics)
{
    // The font's default size of 10 against a layer size of 20 gives a factor of 0.5, without any
    // call to SetScale.
    std::unique_ptr<ImageFont> aFont(MakeFont("LayerSetPointSize Main 20; LayerSetOffset Main (3 3);"));
    EXPECT_EQ(aFont->GetPointSize(), 10); // the default size, half the layer's
    // Scaled values lose their fraction: 5 x 0.5 = 2.5 becomes 2, and the ascent padding of 1
    // becomes 0 below.
    EXPECT_EQ(aFont->CharWidth('A'), 2);
    EXPECT_EQ(aFont->GetAscent(), 3);
    EXPECT_EQ(aFont->GetHeight(), 3);
    EXPECT_EQ(aFont->GetAscentPadding(), 0);
    EXPECT_EQ(aFont->GetLineSpacingOffset(), 1);
    EXPECT_EQ(aFont->StringWidth("AV"), 2 + 2 + 0); // (int)((-2 + 1) x 0.5) = 0
    const ActiveFontLayer& A = aFont->mActiveLayerList.front();
    ASSERT_TRUE(A.mOwnsImage);
    ASSERT_NE(A.mScaledImage, nullptr);
    EXPECT_NE(A.mScaledImage, aFont->mFontData->mFontLayerList.front().mImage);
    // The whole 12x6 strip is scaled to 6x3, and the cells keep their places in it at half their
    // size.
    EXPECT_EQ(A.mScaledImage->mWidth, 6);
    EXPECT_EQ(A.mScaledImage->mHeight, 3);
    EXPECT_EQ(A.mScaledCharImageRects[uint8_t('A')], Rect(0, 0, 2, 3));
    EXPECT_EQ(A.mScaledCharImageRects[uint8_t('B')], Rect(2, 0, 2, 3));
    EXPECT_EQ(A.mScaledCharImageRects[uint8_t('V')], Rect(4, 0, 2, 3));
    RecordingImage aTarget;
    Graphics g(&aTarget);
    aFont->DrawString(&g, 0, 10, "B", Color::White, g.mClipRect);
    ASSERT_EQ(aTarget.mBlits.size(), 1u);
    EXPECT_EQ(aTarget.mBlits[0].mX, 1); // (int)(3 x 0.5)
    EXPECT_EQ(aTarget.mBlits[0].mY, 9); // 10 - (int)((6 - 3) x 0.5)
    EXPECT_EQ(aTarget.mBlits[0].mImage, A.mScaledImage);

    // The scale alone scales too, and back at 1.0 the layer's image is used again.
    aFont->SetPointSize(20);
    EXPECT_EQ(aFont->CharWidth('A'), 5);
    // The first layer is fetched anew, because the change of size rebuilds the list and the
    // reference A from above may no longer be valid.
    EXPECT_FALSE(aFont->mActiveLayerList.front().mOwnsImage);
    aFont->SetScale(2.0);
    // Size 20 equals the layer's, so the scale of 2 is the whole factor: 5 x 2 = 10.
    EXPECT_EQ(aFont->CharWidth('A'), 10);
    EXPECT_TRUE(aFont->mActiveLayerList.front().mOwnsImage);
}

TEST_F(ImageFontTest, AbsurdScalesMakeNoGiantSheet)
{
    std::unique_ptr<ImageFont> aFont(MakeFont());
    aFont->SetScale(1e9);
    // The exact product, 5 x 1e9, is beyond int32_t, so the test asks just for a positive width.
    // Measuring must work even though no sheet was made.
    EXPECT_GT(aFont->CharWidth('A'), 0);
    EXPECT_EQ(aFont->mActiveLayerList.front().mScaledImage, nullptr);
    aFont->SetScale(-3.0);
    // A negative scale runs through the arithmetic as it is, 5 x -3 = -15, but yields no sheet,
    // and a layer without a sheet draws nothing.
    EXPECT_EQ(aFont->CharWidth('A'), -15);
    RecordingImage aTarget;
    Graphics g(&aTarget);
    aFont->DrawString(&g, 0, 10, "AB", Color::White, g.mClipRect);
    EXPECT_TRUE(aTarget.mBlits.empty());
}

TEST_F(ImageFontTest, ScaledSheetsShareOneSizeLimitPerFont)
{
    // At scale 20 one sheet is 240 x 120 pixels; with the limit lowered to 1.5 sheets the second
    // does not fit. (Cells of zero height or width make the sheet that large with nothing to
    // stretch into it.)
    struct LimitGuard {
        // The limit is static and shared by all fonts. The destructor puts it back even when an
        // ASSERT leaves the test early, so later tests see the old value.
        int64_t mOld = ImageFont::mMaxScaledSheetPixels;
        ~LimitGuard() { ImageFont::mMaxScaledSheetPixels = mOld; }
    } aGuard;
    // This is 43200 pixels: one sheet of 28800 fits, two would need 57600.
    ImageFont::mMaxScaledSheetPixels = 240 * 120 * 3 / 2;
    std::unique_ptr<ImageFont> aFont(
        MakeFont("LayerSetImageMap Main ('A' 'B' 'V') ((0 0 12 0) (0 0 0 6) (0 0 0 0)); CreateLayerFrom Copy Main;"));
    aFont->SetScale(20.0);
    // The list is read directly below, so it has to be rebuilt for the new scale first.
    aFont->Prepare();
    ASSERT_EQ(aFont->mActiveLayerList.size(), 2u);
    const ActiveFontLayer& aFirst = aFont->mActiveLayerList.front();
    ASSERT_NE(aFirst.mScaledImage, nullptr);
    EXPECT_EQ(aFirst.mScaledImage->mWidth, 240);
    EXPECT_EQ(aFirst.mScaledImage->mHeight, 120);
    // Layers take their share in list order, so the first gets its sheet and the copy goes
    // without.
    EXPECT_EQ(aFont->mActiveLayerList.back().mScaledImage, nullptr);
    EXPECT_EQ(aFont->CharWidth('A'), 100); // measuring is unaffected
}

TEST_F(ImageFontTest, CopiesShareTheDataAndOwnTheirScaledSheets)
{
    // A plain pointer, because the original has to be deleted in the middle of the test, while its
    // copy is still in use.
    ImageFont* aFont = MakeFont("LayerSetPointSize Main 20;");
    FontData* aData = aFont->mFontData;
    // The count is one per font using the data: Duplicate raises it to 2, and deleting the
    // original lowers it to 1 again.
    EXPECT_EQ(aData->mRefCount, 1);
    std::unique_ptr<Font> aCopy(aFont->Duplicate());
    ImageFont* anImageCopy = static_cast<ImageFont*>(aCopy.get());
    EXPECT_EQ(anImageCopy->mFontData, aData);
    EXPECT_EQ(aData->mRefCount, 2);
    ASSERT_EQ(anImageCopy->mActiveLayerList.size(), 1u);
    EXPECT_TRUE(anImageCopy->mActiveLayerList.front().mOwnsImage);
    // Both fonts free the sheets they own, so a sheet shared between them would be freed twice.
    EXPECT_NE(anImageCopy->mActiveLayerList.front().mScaledImage, aFont->mActiveLayerList.front().mScaledImage);
    EXPECT_EQ(anImageCopy->GetAscent(), 3);
    delete aFont;
    EXPECT_EQ(aData->mRefCount, 1);
    // At a factor of 0.5 this is 2 + 2, and the spacing of 1 shrinks to 0.
    EXPECT_EQ(anImageCopy->StringWidth("AB"), 4); // the data lives on with the copy

    aFont = MakeFont();
    // A new tag makes the list of active layers out of date, so the copy below is taken from a
    // font in that state. It must start with no layers rather than stale ones, and measuring then
    // builds them.
    aFont->AddTag("x");
    ImageFont aStale(*aFont);
    EXPECT_FALSE(aStale.mActiveLayersValid);
    EXPECT_TRUE(aStale.mActiveLayerList.empty());
    EXPECT_EQ(aStale.StringWidth("A"), 5);
    EXPECT_TRUE(aStale.HasTag("X"));
    // aStale outlives the font it was copied from and keeps the data alive through its own count.
    delete aFont;
}

TEST_F(ImageFontTest, ABrokenDescriptorIsReportedAndGivesAnEmptyFont)
{
    // The command stands on the first line after the 13 of kDescriptor. The search text repeats
    // the message's own spelling and has to follow it if that changes.
    std::unique_ptr<ImageFont> aFont(MakeFont("LayerSetAscent Main oops;"));
    ASSERT_EQ(mBoxes.ShownBoxes().size(), 1u);
    EXPECT_NE(mBoxes.ShownBoxes()[0].mRequest.mText.find("Invalid Paramater Type on Line 14"), std::string::npos)
        << mBoxes.ShownBoxes()[0].mRequest.mText;
    EXPECT_EQ(aFont->StringWidth("AB"), 0);
    EXPECT_EQ(aFont->GetHeight(), 0);
    RecordingImage aTarget;
    Graphics g(&aTarget);
    // Starting from -1 shows that the draw writes the width even when the font has no layers. The
    // list of rectangles may be null.
    int32_t aWidth = -1;
    aFont->DrawStringEx(&g, 0, 10, "AB", Color::White, g.mClipRect, nullptr, &aWidth);
    EXPECT_EQ(aWidth, 0);
    EXPECT_TRUE(aTarget.mBlits.empty());

    // The count of boxes below is for the missing file alone.
    mBoxes.Clear();
    ImageFont aMissing(&mApp, mDir.File("missing.txt"));
    ASSERT_EQ(mBoxes.ShownBoxes().size(), 1u);
    EXPECT_NE(mBoxes.ShownBoxes()[0].mRequest.mText.find("Unable to Open File"), std::string::npos);
}

TEST_F(ImageFontTest, LongStringsDrawEveryGlyph)
{
    // More glyphs than the 4096 the pool starts with: none is dropped, from drawing or width.
    std::unique_ptr<ImageFont> aFont(MakeFont("CreateLayerFrom Second Main;"));
    // With two layers this makes 2 x 3000 = 6000 glyphs.
    const std::string aText(3000, 'B');
    RecordingImage aTarget;
    Graphics g(&aTarget);
    int32_t aWidth = 0;
    aFont->DrawStringEx(&g, 0, 6, aText, Color::White, g.mClipRect, nullptr, &aWidth);
    EXPECT_EQ(aTarget.mBlits.size(), 6000u);
    EXPECT_EQ(aWidth, aFont->StringWidth(aText));
    // There are 2999 gaps between 3000 characters. The second layer lies over the first and adds
    // nothing to the width.
    EXPECT_EQ(aWidth, 3000 * 5 + 2999);
}

TEST_F(ImageFontTest, LegacyFontDrawsFromItsStrip)
{
    // Declared before the font that draws from it, so it is destroyed after it.
    MemoryImage aStrip(&mApp);
    const std::vector<uint32_t> aPixels = GlyphStrip();
    aStrip.SetBits(aPixels.data(), 12, 6);
    // The space's width comes first, then the ascent, then each character with its width. The
    // widths also cut the strip into cells from left to right, so V starts at 4 + 4 = 8.
    TestSupport::WriteFileText(mDir.File("metrics.txt"), "3 5 A 4 B 4 V 4");
    ImageFont aFont(&aStrip, mDir.File("metrics.txt"));
    EXPECT_EQ(aFont.GetAscent(), 5);
    EXPECT_EQ(aFont.GetHeight(), 6);
    // Small letters without metrics of their own measure as capitals: 4 + 4 + 3 + 4.
    EXPECT_EQ(aFont.StringWidth("ab v"), 15);
    RecordingImage aTarget;
    Graphics g(&aTarget);
    aFont.DrawString(&g, 0, 5, "v", Color::White, g.mClipRect);
    ASSERT_EQ(aTarget.mBlits.size(), 1u);
    EXPECT_EQ(aTarget.mBlits[0].mSrc, Rect(8, 0, 4, 6));
    EXPECT_EQ(aTarget.mBlits[0].mY, 0);
}

TEST_F(ImageFontTest, GoldenText)
{
    // Shadow's order of -1 puts it beneath Main, and its factors turn any text colour into black
    // at 0.6 of the text's alpha: 200 becomes 120. Glow is there from the start but stays out
    // until its tag is added.
    std::unique_ptr<ImageFont> aFont(
        MakeFont("CreateLayerFrom Shadow Main; LayerSetOffset Shadow (1 1); LayerSetBaseOrder Shadow -1;"
                 "LayerSetColorMult Shadow (0 0 0 0.6);"
                 "CreateLayerFrom Glow Main; LayerRequireTags Glow ('glow'); LayerSetDrawMode Glow 1;"
                 "LayerSetColorMult Glow (0.3 0.3 1 1); LayerSetOffset Glow (0 -1);"));
    MemoryImage aCanvas(&mApp);
    std::vector<uint32_t> aBackground(size_t(64) * 40);
    // An opaque checkerboard of 4x4 squares in two tones makes wrong blending visible, which a
    // plain ground could hide.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            aBackground[size_t(y) * 64 + x] = ((x / 4 + y / 4) % 2) ? 0xFF506070 : 0xFF8090A0;
    aCanvas.SetBits(aBackground.data(), 64, 40);
    Graphics g(&aCanvas);
    g.Translate(2, 0);
    aFont->DrawString(&g, 1, 8, "AVB BAV", Color(255, 220, 120), g.mClipRect);
    aFont->AddTag("glow");
    // The base lines of 8, 18 and 34 keep the strings apart: the glyph cells take rows 2 to 7, 12
    // to 17 and, at twice the size, 22 to 33.
    aFont->DrawString(&g, 1, 18, "VAB", Color(255, 255, 255, 200), g.mClipRect);
    aFont->SetPointSize(20); // the layers' own size is 10: twice as large, filtered
    aFont->RemoveTag("glow");
    g.ClipRect(0, 20, 40, 20); // the context's clip cuts the last glyph
    aFont->DrawString(&g, 1, 34, "BAV", Color(120, 255, 160), g.mClipRect);
    EXPECT_TRUE(TestSupport::MatchesGolden("tests/graphics/golden/image_font_text.png", aCanvas.GetBits(),
                                           aCanvas.mWidth, aCanvas.mHeight));
}

TEST_F(ImageFontTest, GraphicsDrawsThroughItsFontWithItsColourAndClip)
{
    std::unique_ptr<ImageFont> aFont(MakeFont());
    RecordingImage aTarget;
    Graphics g(&aTarget);
    g.SetFont(aFont.get());
    g.SetColor(Color(10, 20, 30, 40));
    g.ClipRect(0, 0, 15, 100); // cuts into the third glyph
    // Measuring ignores the clip: 5 + 6 + 6 = 17, though the clip ends at 15.
    EXPECT_EQ(g.StringWidth("ABV"), 17);
    g.DrawString("ABV", 1, 6);
    ASSERT_EQ(aTarget.mBlits.size(), 3u);
    EXPECT_EQ(aTarget.mBlits[0].mTint, Color(10, 20, 30, 40));
    EXPECT_EQ(aTarget.mBlits[2].mX, 13); // 1 + (5 + 1) + (5 + 1)
    // V starts at 13 and the clip ends at 15, so 2 of its 4 columns are left; the source is
    // narrowed instead of the glyph being dropped.
    EXPECT_EQ(aTarget.mBlits[2].mSrc, Rect(8, 0, 2, 6));
}

TEST_F(ImageFontTest, ThreadsDrawingAtOnceGetTheirOwnGlyphs)
{
    // The glyph pool is shared; gFontLock keeps two strings drawn at once from mixing.
    std::unique_ptr<ImageFont> aFirst(MakeFont());
    std::unique_ptr<ImageFont> aSecond(MakeFont("CreateLayerFrom Shadow Main; LayerSetBaseOrder Shadow 1;"));
    // Both layer lists are built before the threads start, so the loops test the drawing alone.
    aFirst->Prepare();
    aSecond->Prepare();
    // Each draw's glyphs as (x, y, source x); every repetition must give the first one's list.
    using Glyphs = std::vector<std::tuple<int32_t, int32_t, int32_t>>;
    auto aDraw = [](ImageFont* theFont, const std::string& theText, Glyphs* theGlyphs, int* theMismatches) {
        for (int i = 0; i < 300; ++i) {
            RecordingImage aTarget;
            // The other thread may hold the lock at any moment, so a probe would say nothing here,
            // and it would start an extra thread in every round.
            aTarget.mProbeLock = false;
            Graphics g(&aTarget);
            theFont->DrawString(&g, 0, 6, theText, Color::White, g.mClipRect);
            Glyphs aGlyphs;
            for (const auto& aBlit : aTarget.mBlits)
                aGlyphs.emplace_back(aBlit.mX, aBlit.mY, aBlit.mSrc.mX);
            // The first round sets the pattern for the rest. The sizes checked at the end guard
            // against a first round that was wrong itself.
            if (i == 0)
                *theGlyphs = aGlyphs;
            else if (aGlyphs != *theGlyphs)
                ++*theMismatches;
        }
    };
    Glyphs aGlyphsA, aGlyphsB;
    int aMismatchesA = 0, aMismatchesB = 0;
    // Each thread writes to its own list and counter, and the main thread reads the other's
    // results after the join, so they need no lock.
    std::thread aThread(aDraw, aFirst.get(), std::string(20, 'A'), &aGlyphsA, &aMismatchesA);
    aDraw(aSecond.get(), std::string(15, 'B'), &aGlyphsB, &aMismatchesB);
    aThread.join();
    EXPECT_EQ(aGlyphsA.size(), 20u);
    // 15 characters in two layers.
    EXPECT_EQ(aGlyphsB.size(), 30u);
    EXPECT_EQ(aMismatchesA, 0);
    EXPECT_EQ(aMismatchesB, 0);
}

TEST_F(ImageFontTest, TextDrawnFromTwoThreadsWithADisplayFontNeverDeadlocks)
{
    // One thread draws text on the screen as the widget manager does (the display locked for the
    // whole draw); the other draws text with the same display-backed glyph sheet into an
    // off-screen picture (its glyphs read under the display's lock). Both orders of the two locks
    // would freeze both threads: the run is a child of its own, given a bounded time.
    TestSupport::ChildProcess aChild([&](int theWriteFd) {
        DisplayTest::FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
        const std::vector<uint32_t> aPixels = GlyphStrip();
        auto aStrip = TestImages::ImageOf<DDImage>(&aDisplay.mDD, aPixels, 12, 6);
        TestSupport::WriteFileText(mDir.File("metrics.txt"), "3 5 A 4 B 4 V 4");
        ImageFont aFont(aStrip.get(), mDir.File("metrics.txt"));
        auto aScreen = TestImages::ImageOf<DDImage>(&aDisplay.mDD, DisplayTest::Filled(64, 16, 0xFF000000), 64, 16);
        constexpr int kRounds = 3000;
        std::thread aScreenThread([&] {
            for (int i = 0; i < kRounds; ++i) {
                // The display's lock is taken here before DrawString asks for the font lock; the
                // loop further down enters DrawString with neither held. Removing this guard would
                // take away the order of locks under test.
                CriticalSectionGuard aDrawing(&aDisplay.mDD.mCritSect);
                Graphics g(aScreen.get());
                aFont.DrawString(&g, 0, 5, "AVB", Color::White, g.mClipRect);
            }
        });
        MemoryImage aPicture(&mApp);
        aPicture.Create(64, 16);
        for (int i = 0; i < kRounds; ++i) {
            Graphics g(&aPicture);
            aFont.DrawString(&g, 0, 5, "BVA", Color::White, g.mClipRect);
        }
        aScreenThread.join();
        // The last text starts with B at the origin, and B's top left pixel is opaque, so pixel 0
        // tells whether the text reached the picture.
        const bool isDrawn = (aPicture.GetBits()[0] & 0xFF000000u) != 0;
        // Both words have five letters, so one length serves for either.
        return ::write(theWriteFd, isDrawn ? "drawn" : "blank", 5) == 5 ? 0 : 1;
    });
    ASSERT_TRUE(aChild.Started());
    pollfd aPoll{aChild.ReadFd(), POLLIN, 0};
    // Waits at most 60 seconds; poll gives 0 when the time runs out. A child that dies early
    // closes the pipe and also ends the wait, and the checks below then catch it.
    ASSERT_EQ(::poll(&aPoll, 1, 60000), 1) << "the two threads froze";
    EXPECT_EQ(aChild.ReadAll(), "drawn");
    int aStatus = 0;
    ASSERT_TRUE(aChild.Wait(&aStatus));
    // A child ended by a signal has no exit code, so a normal end is tested first.
    EXPECT_TRUE(WIFEXITED(aStatus) && WEXITSTATUS(aStatus) == 0) << aStatus;
}
