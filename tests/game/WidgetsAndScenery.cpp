// The game's widgets, the animation helper and the ambient sprites.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ScrollListener.h"
#include "game/Animation.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"
#include "game/Sprites.h"
#include "platform/DebugOutput.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/TestImages.h"

using GameTest::GameBed;

namespace {

// Answers the bar's request to page down. Returning true means the owner has done the step itself,
// so the bar leaves its value alone; false lets the bar page. The request is counted either way.
struct Commands : ScrollCommandListener {
    bool mTake = true;
    int mPageDowns = 0;
    bool PageDown() override
    {
        ++mPageDowns;
        return mTake;
    }
};

// Keeps the reported values in order, repeats included, so a report of an unchanged value shows up
// too.
struct Values : Quib::ScrollListener {
    std::vector<double> mValues;
    void OnScrollValueChanged(int, double theValue) override { mValues.push_back(theValue); }
};

} // namespace

TEST(GameWidgets, TransparentPixelsOfAPictureButtonLetClicksThrough)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Quib::MemoryImage aRound(aGame.get());
    // Three 20 x 20 cells; in each only a disc of radius 8 is opaque.
    TestImages::Paint(&aRound, 60, 20, [](int x, int y) {
        // Each cell's disc is centred on (10, 10): a corner gives 100 + 100 = 200, well over 64,
        // and the centre gives 0.
        int dx = x % 20 - 10;
        int dy = y - 10;
        // The transparent pixels keep white colour bits, so a hit test that looked at the whole
        // pixel instead of its alpha would accept the corners.
        return dx * dx + dy * dy <= 64 ? 0xFF808080u : 0x00FFFFFFu;
    });
    GameButton* aButton = MakeButton(aGame.get(), 1, nullptr, "", 0, &aRound, 3);
    EXPECT_TRUE(aButton->HitTest(10, 10));
    EXPECT_FALSE(aButton->HitTest(0, 0)) << "a transparent corner";
    // A point left of the button has to be refused before any pixel is looked up, as column -1 has
    // none.
    EXPECT_FALSE(aButton->HitTest(-1, 10));
    EXPECT_FALSE(aButton->HitTest(60, 10)) << "outside the picture";
    // Deleted by hand while aRound is still alive, since the button was made from a pointer to
    // that image.
    delete aButton;
}

TEST(GameWidgets, GlowPulsesItsCyclesAndEnds)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Quib::MemoryImage aScreen(aGame.get());
    aScreen.Create(100, 40);
    GameButton aButton(nullptr, 1, nullptr);
    aButton.Resize(0, 0, 100, 40);
    // Four cycles of 100 updates, starting at phase 0.
    aButton.SetGlow(true, 4, false, 100, 0);
    int aDraws = 0;
    // Draw comes before Update so that the first drawing sees the starting phase; updating first
    // would shift every counted drawing. The bound of 1000 ends the loop if the glow never does,
    // and the count below then fails.
    while (aButton.mGlowOn && aDraws < 1000) {
        Quib::Graphics g(&aScreen);
        aButton.Draw(&g);
        aButton.Update();
        ++aDraws;
    }
    // Cycles are counted at the drawings on phase 0: the 1st, 101st, 201st and 301st.
    EXPECT_EQ(aDraws, 301);
    EXPECT_EQ(aButton.mGlowCycles, -1);
    // The last argument is the starting phase, which goes straight into mGlowCounter.
    aButton.SetGlow(true, -1, true, 30, 17);
    EXPECT_EQ(aButton.mGlowCounter, 17);
    aButton.Update();
    EXPECT_TRUE(aButton.mDirty);
}

TEST(GameWidgets, FadeOverlayFadesOnlyWithTheFocusAndFreesItsPicture)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    // Not deleted in this test: the overlay takes the picture over and lets go of it after the
    // fade.
    auto* aPicture = new Quib::MemoryImage(aGame.get());
    aPicture->Create(4, 4);
    FadeOverlay anOverlay(aGame.get(), aPicture, 3);
    EXPECT_FALSE(anOverlay.mMouseVisible);
    anOverlay.Update();
    // One update takes 3 off the full 255.
    EXPECT_EQ(anOverlay.mAlpha, 252);
    aGame->mHasFocus = false;
    anOverlay.Update();
    EXPECT_EQ(anOverlay.mAlpha, 252);
    aGame->mHasFocus = true;
    // One update has counted already and the one without focus did not, so 84 more bring 252 down
    // to 252 - 84 * 3 = 0.
    for (int i = 1; i < 85; ++i)
        anOverlay.Update();
    EXPECT_EQ(anOverlay.mAlpha, 0);
    EXPECT_NE(anOverlay.mImage, nullptr);
    // Reaching alpha 0 does not release the picture; the update after it does.
    anOverlay.Update();
    EXPECT_EQ(anOverlay.mImage, nullptr);
}

TEST(GameWidgets, ScrollBarOwnerMayTakeOverPaging)
{
    Values aValues;
    Commands aCommands;
    GameScrollbar aBar(6, nullptr, nullptr, nullptr, nullptr, &aValues, &aCommands);
    aBar.ResizeScrollbar(0, 0, 16, 200);
    aBar.SetMaxValue(100);
    aBar.SetPageSize(10);
    aBar.SetValue(0);
    // Drops whatever the set-up calls reported, so that only the presses and releases below are
    // recorded.
    aValues.mValues.clear();
    // With the value at 0 the thumb stands at the top, so y = 150 falls on the track below it and
    // asks for a page down.
    aBar.MouseDown(8, 150, 1);
    EXPECT_EQ(aCommands.mPageDowns, 1);
    EXPECT_EQ(aBar.mValue, 0);
    EXPECT_EQ(aBar.mPressedRegion, 0) << "no repeat paging after the owner took the step";
    aBar.MouseRelease(8, 150);
    EXPECT_EQ(aValues.mValues, std::vector<double>{0.0}) << "the release tells the value once more";
    aCommands.mTake = false;
    // The same press, now refused by the owner, makes the bar page by itself: 0 + page size 10 =
    // 10. The region stays pressed, so holding the button can go on paging.
    aBar.MouseDown(8, 150, 1);
    EXPECT_EQ(aBar.mValue, 10);
    EXPECT_EQ(aBar.mPressedRegion, 2);
    aBar.OnButtonPress(1);
    EXPECT_EQ(aBar.mValue, 11) << "an arrow steps one line";
}

TEST(Animation, StripsAndGridsAreCutTrimmedAndAnchored)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Quib::MemoryImage aStrip(aGame.get());
    // 100 wide, three cells of 33: one opaque pixel at (5 + 33i, 7) and (9 + 33i, 7).
    TestImages::Paint(&aStrip, 100, 20, [](int x, int y) {
        int c = x % 33;
        return y == 7 && x < 99 && (c == 5 || c == 9) ? 0xFF000000u : 0u;
    });
    // Has to exist before the strip is cut, as the warning is written during that call.
    Platform::DebugCapture aCapture;
    // The first number is the count of frames; the others are how long each one lasts, in updates.
    const int32_t kFrames[] = {3, 10, 10, 10};
    // 100 / 3 gives cells of 33 with one column left over, which brings the warning but still
    // yields a sequence. The last two arguments are the anchor, taken off each frame's offset.
    auto aSequence = ZoAnimationHelper::CreateSequenceFromStrip(&aStrip, kFrames, 2, 3);
    EXPECT_NE(aCapture.Text().find("image strip not evenly divisible"), std::string::npos);
    ASSERT_EQ(aSequence->GetCount(), 3);
    const AnimationFrame& aSecond = *aSequence->GetEntry(1).mFrame;
    // The second cell starts at column 33, so its content runs from 33 + 5 = 38 to 33 + 9 = 42,
    // five columns wide. The offsets below count from the cell's own corner, not the strip's.
    EXPECT_EQ(aSecond.mSrcRect.mX, 38);
    EXPECT_EQ(aSecond.mSrcRect.mY, 7);
    EXPECT_EQ(aSecond.mSrcRect.mWidth, 5);
    EXPECT_EQ(aSecond.mSrcRect.mHeight, 1);
    EXPECT_EQ(aSecond.mOffsetX, 5 - 2);
    EXPECT_EQ(aSecond.mOffsetY, 7 - 3);
    EXPECT_EQ(aSequence->GetEntry(99).mFrame.get(), aSequence->GetEntry(2).mFrame.get()) << "past the end: the last";
}

TEST(Animation, TrimKeepsAColumnWhosePixelIsOnTheLastRow)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Quib::MemoryImage anImage(aGame.get());
    // Content at (2, 1) and (6, 4): rows 1..4, columns 2..6. A transparent pixel with colour bits
    // counts as content too.
    TestImages::Paint(&anImage, 10, 10, [](int x, int y) {
        // The pixel at (6, 4) is the only one in its column and lies on the last content row. A
        // column scan that stopped one row short would miss it and end at column 4, giving width 3
        // instead of 5.
        if ((x == 2 && y == 1) || (x == 6 && y == 4))
            return 0xFF000000u;
        return x == 4 && y == 3 ? 0x00FF0000u : 0u;
    });
    Quib::Rect aRect(0, 0, 10, 10);
    // The rectangle is both input and result: it goes in as the whole cell and comes back as the
    // box around the content.
    TrimToOpaque(&anImage, aRect, 0);
    EXPECT_EQ(aRect.mX, 2);
    EXPECT_EQ(aRect.mY, 1);
    EXPECT_EQ(aRect.mWidth, 5);
    EXPECT_EQ(aRect.mHeight, 4);
    // Covers only columns 0 and 1 of row 0, where nothing is painted.
    Quib::Rect anEmpty(0, 0, 2, 1);
    TrimToOpaque(&anImage, anEmpty, 0);
    EXPECT_LE(anEmpty.mWidth, 0) << "an empty cell draws nothing";
}

TEST(Animation, PlayModes)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Quib::MemoryImage anImage(aGame.get());
    TestImages::Paint(&anImage, 30, 10, [](int, int) { return 0xFFFFFFFFu; });
    AnimationSet aSet("Test", 0);
    const int32_t kThree10[] = {3, 10, 10, 10};
    const int32_t kThree1[] = {3, 1, 1, 1};
    // Builds an action of one sequence from the shared picture. The set takes ownership, and the
    // order of the AddAction calls gives the action numbers 0 to 3 used below.
    auto aStrip = [&](const int32_t* theFrames, int theMode) {
        auto anAction = std::make_unique<AnimationAction>(theMode);
        anAction->AddSequence(ZoAnimationHelper::CreateSequenceFromStrip(&anImage, theFrames, 0, 0));
        return anAction;
    };
    aSet.AddAction(aStrip(kThree1, ANIM_LOOP));
    aSet.AddAction(aStrip(kThree10, ANIM_ONCE));
    aSet.AddAction(aStrip(kThree1, ANIM_PING_PONG));
    aSet.AddAction(aStrip(kThree1, ANIM_PING_PONG_THEN_DEFAULT));

    AnimationPlayer aOnce(&aSet);
    aOnce.SetAction(1);
    int aFirstTrue = 0;
    // Three frames of 10 updates each end at update 30. If no end is ever reported, aFirstTrue
    // stays 0 and the check fails.
    for (int i = 1; i <= 50 && aFirstTrue == 0; ++i)
        aFirstTrue = aOnce.Update() ? i : 0;
    EXPECT_EQ(aFirstTrue, 30);
    EXPECT_EQ(aOnce.mFrame, 2);
    for (int i = 1; i < 10; ++i)
        EXPECT_FALSE(aOnce.Update());
    EXPECT_TRUE(aOnce.Update()) << "every further duration reports the end again";

    AnimationPlayer aPingPong(&aSet);
    aPingPong.SetAction(2);
    std::vector<int> aFrames;
    std::vector<bool> aEnds;
    // Each frame lasts one update, so every call moves on. The end is reported by the update that
    // turns round, leaving frame 2 or frame 0, not by the one that arrives there.
    for (int i = 0; i < 8; ++i) {
        aEnds.push_back(aPingPong.Update());
        aFrames.push_back(aPingPong.mFrame);
    }
    EXPECT_EQ(aFrames, (std::vector<int>{1, 2, 1, 0, 1, 2, 1, 0}));
    EXPECT_EQ(aEnds, (std::vector<bool>{false, false, true, false, true, false, true, false}));

    AnimationPlayer aBack(&aSet);
    aBack.SetSequence(0);
    aBack.SetAction(3);
    // Forward 0, 1, 2, back 1, 0, then the default action.
    for (int i = 0; i < 4; ++i)
        aBack.Update();
    // Four updates show 1, 2, 1, 0. The closing frame 0 still gets its own duration, so the switch
    // comes only with the fifth.
    EXPECT_EQ(aBack.GetActionIndex(), 3);
    EXPECT_TRUE(aBack.Update());
    EXPECT_EQ(aBack.GetActionIndex(), 0) << "back to the default action";
    EXPECT_EQ(aBack.mFrame, 0);

    // Choosing the action already playing must not restart it; otherwise a caller that sets it on
    // every step would hold it on frame 0.
    aOnce.SetAction(1);
    EXPECT_EQ(aOnce.mFrame, 2) << "the same action keeps its frame";
}

TEST(Animation, TheGamesLibraryHasTheTileMasterAndTheGull)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    // Pictures of the right shapes for the sheets.
    std::vector<std::unique_ptr<Quib::MemoryImage>> aPictures;
    aGame->mImages.assign(IMAGE_COUNT, nullptr);
    for (int anId : {IMAGE_TILEMASTER, IMAGE_TILEMASTERTHROW, IMAGE_CHARACTER_SCRATCHING, IMAGE_CHARACTER_JUGGLING,
                     IMAGE_JUGGLING2, IMAGE_CHARACTER_SHRUGGING, IMAGE_CHARACTER_CELEBRATING, IMAGE_BIRD}) {
        aPictures.push_back(std::make_unique<Quib::MemoryImage>(aGame.get()));
        // Opaque throughout, so trimming takes nothing off the cells and the offset checked below
        // comes from the anchor alone.
        TestImages::Paint(aPictures.back().get(), 240, 240, [](int, int) { return 0xFF102030u; });
        aGame->mImages[anId] = aPictures.back().get();
    }
    // Built after the table is filled, since the library gets its sheets through the game it is
    // given.
    GameAnimations anAnimations(aGame.get());
    AnimationSet* aMaster = anAnimations.mLibrary->FindSet("TileMaster");
    ASSERT_NE(aMaster, nullptr);
    EXPECT_EQ(aMaster->mActions.size(), 7u);
    EXPECT_EQ(aMaster->GetAction(0)->mSequences.size(), 4u) << "one sequence per facing";
    EXPECT_EQ(aMaster->GetAction(5)->mMode, ANIM_PING_PONG_THEN_DEFAULT);
    EXPECT_EQ(aMaster->GetAction(6)->GetSequence(0)->GetEntry(0).mFrame->mOffsetY, -74);
    AnimationSet* aGull = anAnimations.mLibrary->FindSet("Gull");
    ASSERT_NE(aGull, nullptr);
    EXPECT_EQ(aGull->GetAction(0)->GetSequence(0)->GetCount(), 4);
    EXPECT_EQ(anAnimations.mLibrary->FindSet("Nobody"), nullptr);
    // Locals go in reverse order, so aPictures is destroyed before aGame, which would be left
    // holding dangling pointers.
    aGame->mImages.assign(IMAGE_COUNT, nullptr); // the pictures are the test's
}

TEST(Sprites, LoopingCrossfadesAndSkipsCells)
{
    // Three cells of 2.0 s with a crossfade over the last 0.1 s. Only Update is called, so no
    // picture is needed.
    LoopingSprite aSprite(nullptr, 3, 0, 0, 2.0, 0.1);
    aSprite.Update(1.89);
    EXPECT_EQ(aSprite.mBlend, 0);
    // 1.95 s in: (1.95 - 1.9) / 0.1 = 0.5.
    aSprite.Update(0.06);
    EXPECT_NEAR(aSprite.mBlend, 0.5, 1e-9) << "the next cell starts to show 1.9 s in";
    // 1.95 + 4.1 = 6.05 s, just past one full round of 3 * 2.0 s, so cell 0 shows again.
    aSprite.Update(4.1);
    EXPECT_EQ(aSprite.mCurrent, 0) << "one long step can pass several cells";
    EXPECT_EQ(aSprite.mNext, 1);
    LoopingSprite aWhole(nullptr, 2, 0, 0, 0.5, 0.5);
    aWhole.Update(0.25);
    EXPECT_NEAR(aWhole.mBlend, 0.5, 1e-9) << "crossfading all the time";
    // A crossfade of length 0 must give a hard cut, without dividing by that length.
    LoopingSprite aSharp(nullptr, 2, 0, 0, 0.5, 0);
    aSharp.Update(0.49);
    EXPECT_EQ(aSharp.mBlend, 0);
}

TEST(Sprites, PingPongRunsBackAndForth)
{
    PingPongSprite aSprite(nullptr, 3, 0, 0, 1.0, 0);
    std::vector<int> aCells;
    for (int i = 0; i < 6; ++i) {
        aSprite.Update(1.01);
        // Drops the 0.01 s left over, so each step starts at the beginning of a cell. The end
        // cells then show once per pass, not twice.
        aSprite.mElapsed = 0;
        aCells.push_back(aSprite.mCurrent);
    }
    EXPECT_EQ(aCells, (std::vector<int>{1, 2, 1, 0, 1, 2}));
}

TEST(Sprites, PausingStartsWithARestWithinItsBounds)
{
    for (unsigned aSeed : {1u, 2u, 3u, 77u}) {
        // Seeded before the sprite is made, because its first rest is drawn at random in the
        // constructor.
        std::srand(aSeed);
        PausingSprite aSprite(nullptr, 6, 0, 0, 1.0, 5.0, 0.1, 0.1);
        EXPECT_GE(aSprite.mPauseLeft, 1.0);
        EXPECT_LE(aSprite.mPauseLeft, 5.0);
        // Copied now, as mPauseLeft runs down during the updates.
        double aRest = aSprite.mPauseLeft;
        int aSteps = 0;
        while (!aSprite.mRunning && aSteps < 1000) {
            aSprite.Update(0.01);
            ++aSteps;
        }
        // The rest ends on the first step that reaches it, so up to 0.01 s late: a rest of 2.345 s
        // takes 235 steps. The extra 0.001 allows for rounding.
        EXPECT_NEAR(aSteps * 0.01, aRest, 0.011);
        EXPECT_EQ(aSprite.mCurrent, 0);
        // One pass through the six cells, then it rests again on the first.
        for (int i = 0; i < 70 && aSprite.mRunning; ++i)
            aSprite.Update(0.01);
        EXPECT_FALSE(aSprite.mRunning);
        EXPECT_EQ(aSprite.mCurrent, 0);
    }
}
