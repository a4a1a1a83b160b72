// Tests of the art maker: the manifest reader, the SVG expansion and the drawing into pictures.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/TestSupport.h"
#include "tools/artmaker/Manifest.h"
#include "tools/artmaker/SvgSource.h"

// librsvg keeps its font and image caches until the process ends; under AddressSanitizer the
// leak checker would report them as leaks of this program.
extern "C" const char* __asan_default_options()
{
    // The AddressSanitizer runtime looks this function up by its unmangled name at start-up, hence
    // the C linkage; in a build without the sanitizer nothing calls it. Options set in
    // ASAN_OPTIONS still take precedence over this string.
    return "detect_leaks=0";
}

namespace {

using ArtMaker::Manifest;
using ArtMaker::ParseManifest;

TEST(ArtManifest, ReadsImagesCellsAndDraws)
{
    Manifest aManifest;
    std::string anError;
    // A '#' opens a comment at the start of a line or after blanks, yet must survive inside a
    // value, as in layers=#reset and opaque=#2F5FA0. The text mixes both uses on purpose.
    ASSERT_TRUE(ParseManifest("# comment\n"
                              "group buttons\n"
                              "image images/reset.png 126x42 cells=3x1 clear-border\n"
                              "  draw puzzle/pieces.svg cell=1 view=0,0,42,42 layers=#reset,over css=a.css,b.css\n"
                              "  draw puzzle/pieces.svg at=85,1,42,42\n"
                              "image images/back.png 640x480 opaque=#2F5FA0\n"
                              "  draw back.svg   # the whole canvas\n",
                              &aManifest, &anError))
        << anError;
    // ASSERT, because the indexing below would run past the vector if an image were missing.
    ASSERT_EQ(aManifest.mOutputs.size(), 2u);
    const ArtMaker::Output& aReset = aManifest.mOutputs[0];
    EXPECT_EQ(aReset.mPath, "images/reset.png");
    EXPECT_EQ(aReset.mGroup, "buttons");
    EXPECT_EQ(aReset.mColumns, 3);
    EXPECT_TRUE(aReset.mClearBorder);
    ASSERT_EQ(aReset.mDraws.size(), 2u);
    const ArtMaker::Draw& aDraw = aReset.mDraws[0];
    // The '#' before a layer's id is optional and is dropped in parsing: "#reset,over" gives
    // "reset" and "over".
    EXPECT_EQ(aDraw.mLayers, (std::vector<std::string>{"reset", "over"}));
    EXPECT_EQ(aDraw.mStyleSheets, (std::vector<std::string>{"a.css", "b.css"}));
    EXPECT_TRUE(aDraw.mHasView);
    // The canvas is 126 wide in 3 columns, so a cell is 126 / 3 = 42 wide and cell 1, counted from
    // zero, starts at x = 42.
    ArtMaker::RectF aCell = aReset.DestinationOf(aDraw);
    EXPECT_EQ(aCell.mX, 42);
    EXPECT_EQ(aCell.mWidth, 42);
    // at= is taken in canvas pixels, independent of the cells. This rectangle ends at 85 + 42 =
    // 127, one pixel beyond the canvas, and is still accepted.
    EXPECT_EQ(aReset.DestinationOf(aReset.mDraws[1]).mX, 85);
    const ArtMaker::Output& aBack = aManifest.mOutputs[1];
    EXPECT_TRUE(aBack.mOpaque);
    EXPECT_EQ(aBack.mBackground, 0x2F5FA0u);
    // With neither cell= nor at=, on an image without cells, the draw takes the full canvas
    // height.
    EXPECT_EQ(aBack.DestinationOf(aBack.mDraws[0]).mHeight, 480);
}

TEST(ArtManifest, RefusesWhatTheBuildCouldNotUse)
{
    struct Case {
        const char* mText;
        const char* mComplaint;
    };
    const Case kCases[] = {
        {"draw a.svg\n", "line 1: draw before any image"},
        {"image a.png 10x\n  draw a.svg\n", "line 1: bad size"},
        {"image a.png 10x10 cells=3x1\n  draw a.svg\n", "do not divide"},
        {"image a.png 9x9 cells=3x1\n  draw a.svg cell=3\n", "line 2: bad cell"},
        {"image a.png 9x9\n  draw a.svg cell=0 at=0,0,1,1\n", "not both"},
        {"image a.png 9x9 shiny\n  draw a.svg\n", "unknown image option"},
        {"image a.png 9x9\n  draw a.svg view=0,0,0,9\n", "bad rectangle"},
        {"image a.png 9x9\n  draw a.svg; rm x\n", "';'"},
        {"image a.png 9x9\n  draw a.svg\nimage a.png 9x9\n  draw a.svg\n", "line 3: image a.png is listed twice"},
        {"image a.png 9x9\nimage b.png 9x9\n  draw b.svg\n", "line 1: image a.png draws nothing"},
        {"picture a.png 9x9\n", "unknown statement"},
    };
    for (const Case& aCase : kCases) {
        Manifest aManifest;
        std::string anError;
        EXPECT_FALSE(ParseManifest(aCase.mText, &aManifest, &anError)) << aCase.mText;
        // Checking the message as well as the refusal keeps a case from passing because the parser
        // stumbled over something else in the text.
        EXPECT_NE(anError.find(aCase.mComplaint), std::string::npos)
            << aCase.mText << "gave: " << anError << "\nexpected it to mention: " << aCase.mComplaint;
    }
}

TEST(ArtTesserae, TheSameSeedLaysTheSameStones)
{
    const std::string kField =
        R"( x="0" y="0" w="40" h="20" size="10" colours="#B5562F #4F8CC9" jitter="0.1" wobble="0.5" seed="7")";
    std::string anError;
    std::string aFirst = ArtMaker::MakeTesserae(kField, &anError);
    EXPECT_TRUE(anError.empty()) << anError;
    EXPECT_EQ(aFirst, ArtMaker::MakeTesserae(kField, &anError));
    // Both the old and the new seed text are 8 characters long, so everything but the seed stays
    // equal and any difference in the output comes from it.
    std::string anOther = kField;
    anOther.replace(anOther.find("seed=\"7\""), 8, "seed=\"8\"");
    EXPECT_NE(aFirst, ArtMaker::MakeTesserae(anOther, &anError));
    // One grout rectangle and 4 x 2 stones.
    size_t aRects = 0;
    // Searching on from aPos + 1 steps past the match just counted; starting at aPos would find it
    // again for ever.
    for (size_t aPos = aFirst.find("<rect"); aPos != std::string::npos; aPos = aFirst.find("<rect", aPos + 1))
        ++aRects;
    // The field is 40x20 with stones of size 10, so 40 / 10 = 4 across and 20 / 10 = 2 down: 8
    // stones plus the grout make 9.
    EXPECT_EQ(aRects, 9u);
    // MakeTesserae returns only text, so a refusal shows in the error string alone.
    ArtMaker::MakeTesserae(R"( w="40" h="20" size="10")", &anError);
    EXPECT_FALSE(anError.empty()) << "a field without colours is refused";
}

// A small art folder in a scratch directory: a shared file, a source that includes it twice
// (directly and through a second shared file) and a manifest that cuts pieces out of it.
class ArtFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::WriteFileText(mDir.File("lib.svg"),
                                   R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1">
  <?artmaker include lib2.svg?><linearGradient id="red"><stop offset="0" stop-color="#FF0000"/></linearGradient></svg>)svg");
        // lib2.svg includes lib.svg back, which closes a cycle: expansion can end only if a file
        // already taken in is skipped.
        TestSupport::WriteFileText(mDir.File("lib2.svg"),
                                   R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1">
  <?artmaker include lib.svg?></svg>)svg");
        // The left square takes its red from the gradient in lib.svg, so it depends on the
        // include. The right one stops at y = 10, which leaves the lower right quarter empty for
        // the tests to probe.
        TestSupport::WriteFileText(
            mDir.File("art.svg"),
            R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">
  <?artmaker include lib.svg?>
  <rect id="left" x="0" y="0" width="20" height="20" fill="url(#red)"/>
  <rect id="right" class="paint" x="20" y="0" width="20" height="10" fill="#0000FF" fill-opacity="0.5"/>
</svg>)svg");
        // In CSS a style rule outranks a fill attribute, so this replaces the blue; fill-opacity
        // is untouched and stays 0.5.
        TestSupport::WriteFileText(mDir.File("green.css"), ".paint { fill: #00FF00 }\n");
    }

    // Draws only the first image of the manifest, with sources looked up in the scratch folder.
    // gtest's ASSERT macros need a void function, so failures are recorded here and returned as
    // false for the caller to ASSERT on.
    bool Render(const std::string& theManifest, ArtMaker::Picture* thePicture, std::set<std::string>* theSources)
    {
        Manifest aManifest;
        std::string anError;
        if (!ParseManifest(theManifest, &aManifest, &anError)) {
            ADD_FAILURE() << anError;
            return false;
        }
        bool anOk = ArtMaker::RenderOutput(aManifest.mOutputs[0], mDir.Path(), thePicture, theSources, &anError);
        EXPECT_TRUE(anOk) << anError;
        return anOk;
    }

    static uint32_t At(const ArtMaker::Picture& thePicture, int theX, int theY)
    {
        // Pixels lie row by row without padding, as 0xAARRGGBB. In a 20 wide picture (15, 8) is
        // index 8 * 20 + 15 = 175. Nothing checks the range, so callers must stay inside the
        // picture.
        return thePicture.mPixels[size_t(theY) * thePicture.mWidth + theX];
    }

    TestSupport::TempDir mDir;
};

TEST_F(ArtFolder, IncludesEveryFileOnceAndReportsThemAll)
{
    std::string aText, anError;
    std::set<std::string> aSources;
    ASSERT_TRUE(ArtMaker::ExpandSvg(mDir.File("art.svg"), &aText, &aSources, &anError)) << anError;
    // The set holds the starting file too: art.svg, lib.svg and lib2.svg.
    EXPECT_EQ(aSources.size(), 3u);
    EXPECT_EQ(aText.find("<?artmaker"), std::string::npos);
    size_t aFirst = aText.find("id=\"red\"");
    // Must stop the test on failure: npos + 1 wraps to 0, and the search below would then restart
    // from the beginning.
    ASSERT_NE(aFirst, std::string::npos);
    EXPECT_EQ(aText.find("id=\"red\"", aFirst + 1), std::string::npos) << "lib.svg came twice";

    TestSupport::WriteFileText(mDir.File("bad.svg"), "<svg viewBox=\"0 0 1 1\"><?artmaker sparkle?></svg>");
    EXPECT_FALSE(ArtMaker::ExpandSvg(mDir.File("bad.svg"), &aText, &aSources, &anError));
    EXPECT_NE(anError.find("unknown instruction"), std::string::npos) << anError;
}

TEST_F(ArtFolder, DrawsWithStraightAlphaAndEmptyPixelsAtZero)
{
    ArtMaker::Picture aPicture;
    std::set<std::string> aSources;
    ASSERT_TRUE(Render("image a.png 40x20\n  draw art.svg\n", &aPicture, &aSources));
    EXPECT_EQ(At(aPicture, 5, 5), 0xFFFF0000u);
    // Half-covered blue keeps its full colour with half alpha, not cairo's premultiplied value.
    uint32_t aBlue = At(aPicture, 30, 5);
    // Half of 255 is 127.5, so either rounding is allowed.
    EXPECT_NEAR(double(aBlue >> 24), 128.0, 1.0);
    EXPECT_EQ(aBlue & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(At(aPicture, 30, 15), 0u) << "an empty pixel is exactly zero";
    EXPECT_EQ(aSources.size(), 3u);

    ArtMaker::Picture anAgain;
    ASSERT_TRUE(Render("image a.png 40x20\n  draw art.svg\n", &anAgain, &aSources));
    EXPECT_EQ(aPicture.mPixels, anAgain.mPixels) << "the same sources give the same pixels";
}

TEST_F(ArtFolder, CutsLayersAndViewsIntoCells)
{
    // Cell 1 of a 2 x 1 strip shows the right square's view, scaled to fill the cell; only the
    // layer asked for is drawn, and a style sheet recolours it.
    ArtMaker::Picture aPicture;
    std::set<std::string> aSources;
    // The 20x20 view shrinks by half into the 10x10 cell, so the rectangle covers x 10 to 20 and y
    // 0 to 5 of the canvas. That puts (15, 2) inside it and (15, 8) below it.
    ASSERT_TRUE(Render("image s.png 20x10 cells=2x1\n"
                       "  draw art.svg cell=1 view=20,0,20,20 layers=right css=green.css\n",
                       &aPicture, &aSources));
    EXPECT_EQ(At(aPicture, 2, 2), 0u) << "cell 0 stays empty";
    // The alpha is masked off because the shape is still half transparent.
    EXPECT_EQ(At(aPicture, 15, 2) & 0xFFFFFFu, 0x00FF00u) << "the style sheet's colour";
    EXPECT_EQ(At(aPicture, 15, 8), 0u) << "the lower half of the view is empty";
    // Style sheets count as sources too, so a dependency file built from this set also names them.
    EXPECT_TRUE(aSources.count(mDir.Path() + "/green.css"));

    ASSERT_TRUE(Render("image s.png 20x10 cells=2x1 clear-border\n  draw art.svg view=0,0,20,20 layers=left\n",
                       &aPicture, &aSources));
    // The cells span x 0 to 9 and 10 to 19. Columns 0 and 9 are the rim of the first and 10 starts
    // the second, so clearing just the outside of the canvas would leave column 9 red.
    EXPECT_EQ(At(aPicture, 0, 5), 0u);
    EXPECT_EQ(At(aPicture, 9, 5), 0u) << "each cell loses its rim";
    EXPECT_EQ(At(aPicture, 10, 5), 0u);
    EXPECT_EQ(At(aPicture, 5, 5), 0xFFFF0000u);

    Manifest aManifest;
    std::string anError;
    // A layer name is checked against the SVG only when drawing, so parsing succeeds here.
    // RenderOutput is called directly because the fixture's Render would record the expected
    // refusal as a test failure.
    ASSERT_TRUE(ParseManifest("image s.png 4x4\n  draw art.svg layers=nothing\n", &aManifest, &anError));
    EXPECT_FALSE(ArtMaker::RenderOutput(aManifest.mOutputs[0], mDir.Path(), &aPicture, &aSources, &anError));
    EXPECT_NE(anError.find("no element with id 'nothing'"), std::string::npos) << anError;
}

} // namespace
