// The hint bubbles: ids, the wait before a bubble shows, its sound, fading in and out.
#include <gtest/gtest.h>

#include "game/HintBubble.h"
#include "game/ResourceTables.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"

namespace {

// Returns null once the bubble has left the list. The tests look a bubble up again after updates
// instead of keeping the pointer, because an update may remove bubbles.
const HintBubble* Find(const HintBubbleOverlay& theOverlay, int32_t theId)
{
    for (const HintBubble& aBubble : theOverlay.mBubbles)
        if (aBubble.mId == theId)
            return &aBubble;
    return nullptr;
}

TEST(HintBubbleTest, IdsCountUpAndAreNeverReused)
{
    // No game is needed here: the test makes too few updates for a bubble to reach its sound.
    HintBubbleOverlay anOverlay(nullptr);
    EXPECT_FALSE(anOverlay.mMouseVisible);
    EXPECT_EQ(anOverlay.AddBubble(300, 200, 1, "one", false), 1);
    EXPECT_EQ(anOverlay.AddBubble(300, 200, 1, "two", true), 2);
    anOverlay.DismissAll();
    for (int i = 0; i < 5; i++)
        anOverlay.Update();
    EXPECT_TRUE(anOverlay.mBubbles.IsEmpty());
    // The list is empty by now, yet the id is 3, so ids come from a running count and not from the
    // size of the list.
    EXPECT_EQ(anOverlay.AddBubble(300, 200, 1, "three", false), 3);
    // An id no longer in the list changes nothing.
    anOverlay.DismissBubble(1);
    // The only bubble left has id 3 at index 0; dismissing id 1 must go by id, not by place.
    EXPECT_FALSE(anOverlay.mBubbles[0].mDismissed);
}

TEST(HintBubbleTest, ABubbleWaitsThenPopsUpAndFadesIn)
{
    PuzzleTest::TestGame aGame;
    HintBubbleOverlay anOverlay(&aGame);
    int32_t anId = anOverlay.AddBubble(300, 200, 1, "over the board", false);
    // The wait is 50 updates. The bubble stays invisible through the last of them, and that is the
    // one that plays the sound.
    for (int i = 1; i <= 50; i++) {
        anOverlay.Update();
        EXPECT_EQ(Find(anOverlay, anId)->mAlpha, 0) << i;
        EXPECT_EQ(aGame.CountSamples(SOUND_HINT_POPUP), i == 50 ? 1 : 0) << i;
    }
    EXPECT_EQ(Find(anOverlay, anId)->mDelay, 0);
    // Over the board (x above 200) it stays a little transparent: 200 after 40 updates.
    for (int i = 0; i < 39; i++)
        anOverlay.Update();
    // Each update adds 5, so 39 of them give 195, the fortieth 200, and the one after must not go
    // beyond it.
    EXPECT_EQ(Find(anOverlay, anId)->mAlpha, 195);
    anOverlay.Update();
    EXPECT_EQ(Find(anOverlay, anId)->mAlpha, 200);
    anOverlay.Update();
    EXPECT_EQ(Find(anOverlay, anId)->mAlpha, 200);
    EXPECT_EQ(aGame.CountSamples(SOUND_HINT_POPUP), 1);
}

TEST(HintBubbleTest, ATransientBubbleShowsAtOnceAndSoundsAfterFiftyUpdates)
{
    PuzzleTest::TestGame aGame;
    HintBubbleOverlay anOverlay(&aGame);
    int32_t anId = anOverlay.AddBubble(150, 300, 2, "in the sidebar", true);
    anOverlay.Update();
    // No wait here: the first update already adds its 5.
    EXPECT_EQ(Find(anOverlay, anId)->mAlpha, 5);
    for (int i = 0; i < 50; i++)
        anOverlay.Update();
    // 51 updates of 5 make 255. At x = 150 the bubble is in the sidebar, where the limit of 200
    // does not hold.
    EXPECT_EQ(Find(anOverlay, anId)->mAlpha, 255);
    EXPECT_EQ(aGame.CountSamples(SOUND_HINT_POPUP), 1);
    // Dismissed, it fades out by 80 an update and goes once it is invisible.
    EXPECT_TRUE(anOverlay.DismissTransient());
    int aUpdates = 0;
    // 255 falls to 175, 95 and 15, and the fourth update takes it to nothing and removes it. The
    // limit of 10 keeps a bubble that never goes from hanging the test.
    while (Find(anOverlay, anId) != nullptr && aUpdates < 10) {
        anOverlay.Update();
        aUpdates++;
    }
    EXPECT_EQ(aUpdates, 4);
}

TEST(HintBubbleTest, DismissTransientLeavesLessonBubbles)
{
    HintBubbleOverlay anOverlay(nullptr);
    anOverlay.AddBubble(300, 200, 0, "lesson", false);
    // The result tells whether there was a transient bubble to dismiss; a lesson bubble does not
    // count.
    EXPECT_FALSE(anOverlay.DismissTransient());
    EXPECT_FALSE(anOverlay.mBubbles[0].mDismissed);
}

TEST(HintBubbleTest, DismissedWhileWaitingItGoesBeforeItWasEverShown)
{
    PuzzleTest::TestGame aGame;
    HintBubbleOverlay anOverlay(&aGame);
    int32_t anId = anOverlay.AddBubble(300, 200, 3, "soon", false);
    for (int i = 0; i < 10; i++)
        anOverlay.Update();
    anOverlay.DismissBubble(anId);
    // It is still at alpha 0 after 10 of its 50 waiting updates, so there is nothing to fade and
    // one update removes it.
    anOverlay.Update();
    EXPECT_EQ(Find(anOverlay, anId), nullptr);
    // Runs well past the fiftieth update, when the sound would have been due.
    for (int i = 0; i < 60; i++)
        anOverlay.Update();
    EXPECT_EQ(aGame.CountSamples(SOUND_HINT_POPUP), 0) << "a bubble that went plays no sound";
}

TEST(HintBubbleTest, PlacesByTail)
{
    // Tails 0 and 1 put the picture above the point (200 - 130 = 70), tails 2 and 3 below it
    // (200). Its centre is shifted 28 to the left or right of the point, giving x = 192 or 248,
    // and the text sits 40 lower in the pictures below.
    struct Case {
        int32_t tail, x, y, textOffset;
        bool placed;
    };
    // A 160 x 130 picture pointing at (300, 200).
    const Case kCases[] = {
        {0, 300 - 80 - 28, 70, 45, true},
        {1, 300 - 80 + 28, 70, 45, true},
        {2, 300 - 80 + 28, 200, 85, true},
        {3, 300 - 80 - 28, 200, 85, true},
        {4, 0, 0, 0, false},
    };
    for (const Case& c : kCases) {
        HintBubble aBubble;
        aBubble.mTail = c.tail;
        aBubble.mX = 300;
        aBubble.mY = 200;
        int32_t x = 0, y = 0, t = 0;
        EXPECT_EQ(HintBubbleOverlay::PlaceBubble(aBubble, 160, 130, x, y, t), c.placed) << c.tail;
        // For a tail that has no place only the false result is checked, not what the outputs
        // hold.
        if (c.placed) {
            EXPECT_EQ(x, c.x) << c.tail;
            EXPECT_EQ(y, c.y) << c.tail;
            EXPECT_EQ(t, c.textOffset) << c.tail;
        }
    }
}

} // namespace
