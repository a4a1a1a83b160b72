// Golden frames of the puzzle screens drawn with synthetic pictures and a block font: the tile
// supply with its bags, the bubbles by tail, the tile master's poses and trail, and whole frames
// of the puzzle, help and solution screens.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Animation.h"
#include "game/HelpScreen.h"
#include "game/HintBubble.h"
#include "game/Hints.h"
#include "game/SolutionScreen.h"
#include "game/TileMaster.h"
#include "game/TileQueue.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"
#include "tests/puzzlescreen/TestArt.h"
#include "tests/puzzlescreen/TestFont.h"
#include "tests/support/Golden.h"

using PuzzleTest::PuzzleBed;

namespace {

::testing::AssertionResult Matches(const char* theName, Quib::MemoryImage& theCanvas)
{
    return TestSupport::MatchesGolden(std::string("tests/puzzlescreen/golden/") + theName + ".png", theCanvas.GetBits(),
                                      theCanvas.GetWidth(), theCanvas.GetHeight());
}

// A canvas filled with one colour.
struct Canvas {
    Quib::MemoryImage mImage{nullptr};
    Quib::Graphics mGraphics{nullptr};

    Canvas(int theWidth, int theHeight, uint32_t theColour)
    {
        std::vector<uint32_t> aPixels(static_cast<size_t>(theWidth) * theHeight, theColour);
        mImage.SetBits(aPixels.data(), theWidth, theHeight);
        mGraphics = Quib::Graphics(&mImage);
    }
};

// A game with the test pictures, the block font and the animations; randomness seeded.
struct ArtBed {
    PuzzleBed mBed;
    PuzzleTest::TestGame* mGame;

    explicit ArtBed(bool theExpert = false)
    {
        mGame = &mBed.Start(theExpert);
        PuzzleTest::InstallTestArt(*mGame);
        PuzzleTest::InstallBlockFonts(*mGame, mBed.mDir.Path());
        mGame->mAnimations = new GameAnimations(mGame);
        mGame->SeedRandomSources(7);
    }

    // The whole screen as the widget manager draws it.
    ::testing::AssertionResult Frame(const char* theName)
    {
        Quib::MemoryImage aScreen(nullptr);
        aScreen.Create(640, 480);
        mGame->mWidgetManager->mScreenImage = &aScreen;
        mGame->mWidgetManager->MarkAllDirty();
        mGame->mWidgetManager->DrawScreen();
        mGame->mWidgetManager->mScreenImage = nullptr;
        return Matches(theName, aScreen);
    }
};

TEST(GoldenTest, SupplyTilesAndBags)
{
    ArtBed b;
    Canvas aCanvas(640, 100, 0xFF202830);
    TileQueue aFew(b.mGame, Quib::Point(10, 20));
    aFew.Reset(12);
    aFew.RemoveTile();
    aFew.AddTile();
    for (int i = 0; i < 8; i++)
        aFew.Update();
    aFew.Draw(&aCanvas.mGraphics);
    TileQueue aMany(b.mGame, Quib::Point(10, 70));
    aMany.Reset(45);
    aMany.Draw(&aCanvas.mGraphics);
    EXPECT_TRUE(Matches("supply_tiles_and_bags", aCanvas.mImage));
}

TEST(GoldenTest, BubblesByTail)
{
    ArtBed b;
    Canvas aCanvas(640, 480, 0xFF304050);
    HintBubbleOverlay anOverlay(b.mGame);
    anOverlay.AddBubble(200, 150, 0, gHintTexts[HINT_CLICK_BRIGHT_SPOT], false);
    anOverlay.AddBubble(420, 150, 1, gHintTexts[HINT_TILE_NOT_NEEDED], false);
    anOverlay.AddBubble(200, 300, 3, "Five short lines\nof text\ncome\ncloser\ntogether", true);
    anOverlay.AddBubble(420, 300, 2, gHintTexts[HINT_NO_TILES_LEFT], true);
    int32_t aGone = anOverlay.AddBubble(320, 400, 0, "never shown", false);
    anOverlay.DismissBubble(aGone);
    for (int i = 0; i < 120; i++)
        anOverlay.Update();
    anOverlay.Draw(&aCanvas.mGraphics);
    EXPECT_TRUE(Matches("bubbles_by_tail", aCanvas.mImage));
}

// The picture of a bubble fades in (to 200 over the board); its words are whole from the start.
TEST(GoldenTest, ABubblesWordsAreWholeWhileItsPictureFades)
{
    ArtBed b;
    HintBubbleOverlay anOverlay(b.mGame);
    anOverlay.AddBubble(420, 300, 2, "Words", true);
    for (int i = 0; i < 10; i++)
        anOverlay.Update();
    Canvas aCanvas(640, 480, 0xFF000000);
    anOverlay.Draw(&aCanvas.mGraphics);
    const uint32_t* aBits = aCanvas.mImage.GetBits();
    int aWhole = 0;
    int aBrightestElse = 0;
    for (int i = 0; i < 640 * 480; i++) {
        if ((aBits[i] & 0xFFFFFF) == 0xFFFFFF)
            aWhole++;
        else
            aBrightestElse = std::max(aBrightestElse, int((aBits[i] >> 8) & 0xFF));
    }
    EXPECT_GT(aWhole, 0) << "the words at full opacity";
    EXPECT_LE(aBrightestElse, 50 + 1) << "the picture at 10 x 5";
}

TEST(GoldenTest, TileMasterPoses)
{
    ArtBed b;
    Canvas aCanvas(640, 120, 0xFF303030);
    Mozar::OldGrid aGrid(b.mGame->GetPuzzleHost(), 16, 16, Quib::Point(0, 0), false, false);
    struct Pose {
        int32_t action, sequence, frame;
    };
    const Pose kPoses[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 2, 1},
                           {2, 0, 1}, {3, 0, 4}, {4, 0, 2}, {5, 0, 7}, {6, 0, 2}};
    int32_t x = 30;
    for (const Pose& aPose : kPoses) {
        TileMaster aMaster(b.mGame, &aGrid);
        aMaster.mTrail.mDirection = 0;
        aMaster.mPlayer->SetAction(aPose.action);
        aMaster.mPlayer->SetSequence(aPose.sequence);
        aMaster.mPlayer->mFrame = aPose.frame;
        aMaster.mX = x;
        aMaster.mY = 90;
        aMaster.Draw(&aCanvas.mGraphics);
        x += 60;
    }
    EXPECT_TRUE(Matches("tile_master_poses", aCanvas.mImage));
}

TEST(GoldenTest, TileMasterTrailAcrossTheBoard)
{
    ArtBed b;
    Canvas aCanvas(640, 480, 0xFF000000);
    Mozar::OldGrid aGrid(b.mGame->GetPuzzleHost(), 16, 16, Quib::Point(246, 78), false, false);
    TileMaster aMaster(b.mGame, &aGrid);
    // From the bottom of column 3 to the top of column 4: round the left side.
    aMaster.SetAim(3, 0);
    for (int i = 0; i < 40; i++)
        aMaster.Update();
    aMaster.SetAim(4, 2);
    for (int i = 0; i < 12; i++)
        aMaster.Update();
    aCanvas.mGraphics.DrawImage(b.mGame->GetImage(IMAGE_PLAYFIELD), 0, 0);
    aGrid.Draw(&aCanvas.mGraphics, false, false, false);
    aMaster.Draw(&aCanvas.mGraphics);
    EXPECT_TRUE(Matches("tile_master_trail", aCanvas.mImage));
}

TEST(GoldenTest, PuzzleScreenInPlay)
{
    ArtBed b;
    GameScreen* aScreen = b.mBed.Play("Flora", 3);
    b.mBed.Step(210);
    b.mBed.ClickCell(3, 3);
    b.mBed.Settle();
    b.mBed.ClickCell(3, 4);
    b.mBed.Step(4);           // the second tile still in flight
    b.mBed.ClickCell(12, 12); // nothing reaches it: a bubble explains
    b.mBed.Step(30);
    EXPECT_TRUE(b.Frame("puzzle_screen_in_play"));
    (void)aScreen;
}

TEST(GoldenTest, PuzzleScreenPausedAndExpert)
{
    ArtBed b(true);
    b.mBed.Play("Flora", 0);
    b.mBed.Step(20);
    b.mBed.Key(' ');
    b.mBed.Step(12); // the overlay part way down
    EXPECT_TRUE(b.Frame("puzzle_screen_paused_expert"));
}

TEST(GoldenTest, TutorialSidebarAndFirstMessage)
{
    ArtBed b;
    b.mBed.Play("Tutorial", 2);
    b.mBed.Step(25); // the lesson's message came at its first tick; its cell blinks
    EXPECT_TRUE(b.Frame("puzzle_screen_tutorial_message"));
}

TEST(GoldenTest, HelpScreen)
{
    ArtBed b;
    b.mBed.Play("Flora", 0);
    b.mGame->ShowHelpScreen();
    b.mBed.Step(160); // the demonstration's first tile has landed, the pointer glides on
    EXPECT_TRUE(b.Frame("help_screen"));
}

TEST(GoldenTest, SolutionScreenCurtainOpening)
{
    ArtBed b;
    b.mBed.Play("Flora", 3);
    b.mGame->mGameScreen->OnButtonRelease(GAMESCREEN_HINT);
    b.mBed.Step(45);
    EXPECT_TRUE(b.Frame("solution_curtain"));
}

} // namespace
