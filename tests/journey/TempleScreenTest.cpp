// Tests of the temple screen and its puzzle list: the selection on entry, the animated row scroll
// by keys, wheel, button and scroll bar, clicks on slots and on the god, the mystery puzzle's unlock,
// medals, the pointer light, what the screen writes, and damaged puzzle files left out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <type_traits>

#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Gods.h"
#include "game/Particles.h"
#include "game/ResourceTables.h"
#include "game/StoryScreen.h"
#include "game/TempleScreen.h"
#include "game/UnlockEffect.h"
#include "platform/DebugOutput.h"
#include "puzzle/Exception.h"
#include "puzzle/MaxedScores.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"

using JourneyTest::JourneyBed;

namespace {

// Flora 12, Cupid 8, Neptune 18, Venus 9, the others one each.
const std::vector<int> kSizes = {12, 8, 18, 9, 1, 1, 1, 1, 1};
constexpr int kFlora = 1;
constexpr int kCupid = 2;
constexpr int kNeptune = 3;
constexpr int kVenus = 4;

class TempleScreenTest : public ::testing::Test {
protected:
    TempleScreenTest() : mBed(kSizes), mGame(mBed.Start()) { mBed.SolveTutorial(); }

    // The temple screen of a level, shown as the game shows it.
    TempleScreen* Open(int theLevel, int theSelection = 0, bool theVisitedBefore = true)
    {
        mBed.EnterLevel(theLevel, theSelection);
        mGame.ShowTempleScreen(theVisitedBefore);
        return mGame.mTempleScreen;
    }
    void Close()
    {
        mGame.RemoveScreen(mGame.mTempleScreen);
        mBed.Step();
    }
    int Selection() const { return mGame.mLevelData->mCurrentPuzzle; }
    void MovePointer(int x, int y) { mGame.mWidgetManager->MouseMove(x, y); }
    // The centre of the slot at visible column and row.
    static Quib::Point SlotCentre(int theColumn, int theRow)
    {
        return Quib::Point(224 + 7 + 106 * theColumn + 48, 86 + 9 + 106 * theRow + 48);
    }
    void Click(Quib::Point thePoint, int theClickCount = 1) { mBed.Click(thePoint.mX, thePoint.mY, theClickCount); }

    JourneyBed mBed;
    JourneyTest::JourneyGame& mGame;
};

} // namespace

TEST_F(TempleScreenTest, SelectionOnEntryAndReturn)
{
    struct Case {
        const char* mWhat;
        int mSolved;    // Flora's puzzles 0 .. mSolved - 1 solved, plus the extra below
        int mExtra;     // one more solved puzzle, or -1
        int mSelection; // the level index's current puzzle before
        int mSelected;
        int mFirstVisible;
    };
    const Case kCases[] = {
        {"afresh, 0-3 solved", 4, -1, 0, 4, 0},
        {"afresh, all solved", 12, -1, 0, 0, 0},
        {"afresh, none solved", 0, -1, -1, 0, 0},
        {"back from 10 with 2 unsolved", 2, 10, 10, 10, 3},
        {"back from 1 with 2 the first unsolved", 2, -1, 1, 2, 0},
        {"back from 11, all solved", 12, -1, 11, 11, 3},
    };
    for (const Case& aCase : kCases) {
        mBed.NewPlayer();
        mBed.SolveTutorial();
        mBed.Solve(kFlora, 0, aCase.mSolved);
        if (aCase.mExtra >= 0)
            mBed.Solve(kFlora, aCase.mExtra, 1);
        TempleScreen* aScreen = Open(kFlora, aCase.mSelection);
        // The last puzzle's unlock scrolls to the end and clears the selection; not what is tested here.
        if (aCase.mSolved < 11) {
            EXPECT_EQ(Selection(), aCase.mSelected) << aCase.mWhat;
            EXPECT_EQ(aScreen->mFirstVisible, aCase.mFirstVisible) << aCase.mWhat;
            EXPECT_DOUBLE_EQ(aScreen->mScrollbar->mValue, aCase.mFirstVisible / 3) << aCase.mWhat;
        }
        Close();
    }
}

TEST_F(TempleScreenTest, FewPuzzlesNeedNoScrolling)
{
    TempleScreen* aScreen = Open(kCupid);
    EXPECT_FALSE(aScreen->mScrollbar->mVisible);
    EXPECT_TRUE(aScreen->mScrollbar->mDisabled);
    EXPECT_FALSE(aScreen->mMorePuzzlesButton->mVisible);
    EXPECT_TRUE(aScreen->mMorePuzzlesButton->mDisabled);
    // Keys and the wheel start scrolls that end at once, the view unmoved.
    for (int aKey : {33, 34, 38, 40}) {
        aScreen->KeyDown(aKey);
        EXPECT_TRUE(aScreen->mScrolling);
        mBed.Step();
        EXPECT_FALSE(aScreen->mScrolling);
        EXPECT_EQ(aScreen->mFirstVisible, 0);
        EXPECT_EQ(aScreen->mScrollDiff, 0.0f);
    }
    aScreen->MouseWheel(-3);
    mBed.Step();
    EXPECT_EQ(aScreen->mFirstVisible, 0);
    // Tab moves nothing.
    aScreen->KeyDown(9);
    EXPECT_FALSE(aScreen->mScrolling);
}

TEST_F(TempleScreenTest, MorePuzzlesScrollsDownAndBackToTheTop)
{
    TempleScreen* aScreen = Open(kFlora);
    mBed.Step();
    EXPECT_TRUE(aScreen->mMorePuzzlesButton->mVisible);
    EXPECT_EQ(aScreen->mMorePuzzlesButton->mLabel, "Scroll Puzzles Down");
    aScreen->OnButtonRelease(TempleScreen::kMorePuzzlesId);
    EXPECT_EQ(aScreen->mRowsToScroll, 3);
    // One row takes 25 updates; with four rows of twelve only one lies below.
    int aSteps = 0;
    while (aScreen->mScrolling && aSteps < 200) {
        mBed.Step();
        ++aSteps;
    }
    EXPECT_EQ(aSteps, 26);
    EXPECT_EQ(aScreen->mFirstVisible, 3);
    EXPECT_EQ(aScreen->mScrollDir, 0);
    mBed.Step();
    EXPECT_EQ(aScreen->mMorePuzzlesButton->mLabel, "Scroll Puzzles to Top");
    EXPECT_DOUBLE_EQ(aScreen->mScrollbar->mValue, 1.0);
    aScreen->OnButtonRelease(TempleScreen::kMorePuzzlesId);
    EXPECT_EQ(aScreen->mRowsToScroll, -1);
    // Pressed again while it runs: ignored.
    aScreen->OnButtonRelease(TempleScreen::kMorePuzzlesId);
    EXPECT_EQ(aScreen->mRowsToScroll, -1);
    for (int i = 0; i < 100 && aScreen->mScrolling; ++i)
        mBed.Step();
    EXPECT_EQ(aScreen->mFirstVisible, 0);
    EXPECT_EQ(aScreen->mScrollDir, 1);
    mBed.Step();
    EXPECT_EQ(aScreen->mMorePuzzlesButton->mLabel, "Scroll Puzzles Down");
}

TEST_F(TempleScreenTest, KeysLengthenAScrollTheirWayAndAreIgnoredTheOther)
{
    TempleScreen* aScreen = Open(kNeptune);
    aScreen->KeyDown(34); // PageDown: three rows
    mBed.Step(3);
    aScreen->KeyDown(38); // Up while scrolling down: ignored
    EXPECT_EQ(aScreen->mScrollDir, 1);
    EXPECT_EQ(aScreen->mRowsToScroll, 3);
    for (int i = 0; i < 200 && aScreen->mScrolling; ++i)
        mBed.Step();
    // Six rows of eighteen: three below the view.
    EXPECT_EQ(aScreen->mFirstVisible, 9);
    aScreen->KeyDown(38);
    mBed.Step();
    aScreen->KeyDown(38);
    EXPECT_EQ(aScreen->mRowsToScroll, 2);
    aScreen->KeyDown(40); // Down while scrolling up: ignored
    EXPECT_EQ(aScreen->mScrollDir, 0);
    for (int i = 0; i < 200 && aScreen->mScrolling; ++i)
        mBed.Step();
    EXPECT_EQ(aScreen->mFirstVisible, 3);
    // The wheel: one row a message, whatever its size.
    aScreen->MouseWheel(-5);
    for (int i = 0; i < 200 && aScreen->mScrolling; ++i)
        mBed.Step();
    EXPECT_EQ(aScreen->mFirstVisible, 6);
    aScreen->MouseWheel(2);
    for (int i = 0; i < 200 && aScreen->mScrolling; ++i)
        mBed.Step();
    EXPECT_EQ(aScreen->mFirstVisible, 3);
    // The scroll bar's arrows and page clicks run the same animated scroll.
    EXPECT_TRUE(aScreen->LineDown());
    EXPECT_TRUE(aScreen->mScrolling);
    EXPECT_EQ(aScreen->mRowsToScroll, 1);
}

TEST_F(TempleScreenTest, ReleasedThumbSlidesToTheNearerRow)
{
    struct Case {
        double mValue;
        int mSteps;        // updates until the view rests
        int mFirstVisible; // where it rests
    };
    for (const Case& aCase : {Case{1.3, 8, 3}, Case{1.6, 10, 6}, Case{2.0, 0, 6}}) {
        TempleScreen* aScreen = Open(kNeptune);
        aScreen->mScrollbar->mDragging = false;
        aScreen->mScrollbar->SetValue(aCase.mValue);
        // Moving the view by the bar clears the selection.
        EXPECT_EQ(Selection(), -1);
        int aSteps = 0;
        while (aScreen->mScrolling && aSteps < 100) {
            // The bar follows the animation without the screen hearing of it.
            mBed.Step();
            ++aSteps;
            EXPECT_NEAR(aScreen->mScrollbar->mValue, aScreen->mFirstVisible / 3 + aScreen->mScrollDiff, 1e-6);
        }
        // The step that ends the scroll comes after the last move.
        EXPECT_EQ(aSteps, aCase.mSteps == 0 ? 0 : aCase.mSteps + 1) << aCase.mValue;
        EXPECT_EQ(aScreen->mFirstVisible, aCase.mFirstVisible) << aCase.mValue;
        EXPECT_EQ(aScreen->mScrollDiff, 0.0f);
        Close();
    }
    // While the thumb is dragged the rows follow it, fraction and all.
    TempleScreen* aScreen = Open(kNeptune);
    aScreen->mScrollbar->mDragging = true;
    aScreen->OnScrollValueChanged(TempleScreen::kScrollbarId, 2.25);
    EXPECT_EQ(aScreen->mFirstVisible, 6);
    EXPECT_FLOAT_EQ(aScreen->mScrollDiff, 0.25f);
    EXPECT_FALSE(aScreen->mScrolling);
}

TEST_F(TempleScreenTest, PointerSelectsAndClicksStartPuzzles)
{
    TempleScreen* aScreen = Open(kFlora);
    MovePointer(SlotCentre(2, 1).mX, SlotCentre(2, 1).mY);
    EXPECT_EQ(Selection(), 5);
    EXPECT_EQ(aScreen->mTextAlpha, 0);
    MovePointer(20, 20);
    EXPECT_EQ(Selection(), -1);
    // A double click's second press and a right click start nothing.
    Click(SlotCentre(1, 0), 2);
    Click(SlotCentre(1, 0), -1);
    EXPECT_NE(mGame.mTempleScreen, nullptr);
    EXPECT_EQ(mGame.mSounds->mLog.size(), 0u);
    Click(SlotCentre(1, 0));
    mBed.Step();
    EXPECT_EQ(mGame.mTempleScreen, nullptr);
    ASSERT_NE(mGame.mGameScreen, nullptr);
    EXPECT_EQ(mGame.mLevelData->mCurrentPuzzle, 1);
    EXPECT_EQ(mGame.mSounds->mLog, (std::vector<std::string>{"sound(20) pitch(1) play"}));
}

TEST_F(TempleScreenTest, ClickPitchRisesToAnOctave)
{
    EXPECT_EQ(TempleClickPitch(0), 0.0);
    EXPECT_EQ(TempleClickPitch(7), 7.0);
    EXPECT_EQ(TempleClickPitch(12), 12.0);
    // A long temple's later puzzles no longer ask for absurd playback rates.
    EXPECT_EQ(TempleClickPitch(29), 12.0);
    mBed.Solve(kNeptune, 0, 16);
    TempleScreen* aScreen = Open(kNeptune, 16);
    ASSERT_EQ(Selection(), 16);
    ASSERT_EQ(aScreen->mFirstVisible, 9);
    Click(SlotCentre(1, 2));
    EXPECT_EQ(mGame.mSounds->mLog, (std::vector<std::string>{"sound(20) pitch(12) play"}));
}

TEST_F(TempleScreenTest, AnUnfinishedPuzzleAsksToContinue)
{
    Uuid aUuid = mBed.TemplePuzzleUuid(kFlora, 1);
    ASSERT_TRUE(mGame.mMaxedScores->SetHistory(mBed.Player()->mId, aUuid, "AL08-1", "", "", "5000", false));
    Open(kFlora);
    Click(SlotCentre(1, 0));
    EXPECT_NE(mGame.GetDialog(DIALOG_PUZZLE_IN_PROGRESS), nullptr);
    EXPECT_NE(mGame.mTempleScreen, nullptr);
}

// A saved puzzles file cut short, met when a puzzle is chosen: its bytes are kept aside, the player
// is told in a message naming the file, and the puzzle starts afresh.
TEST_F(TempleScreenTest, ADamagedSavedPuzzlesFileIsKeptAsideAndSaidWhenAPuzzleIsChosen)
{
    Uuid aUuid = mBed.TemplePuzzleUuid(kFlora, 1);
    const std::string aPath = Mozar::MaxedScores::HistoryPath(mBed.Player()->mId);
    const std::string aBad = Uuid::Uuid2String(aUuid) + "#AL08-1#0808#08AL";
    TestSupport::WriteFileText(aPath, aBad);
    Open(kFlora);
    Click(SlotCentre(1, 0));
    EXPECT_EQ(mGame.GetDialog(DIALOG_PUZZLE_IN_PROGRESS), nullptr);
    EXPECT_EQ(TestSupport::ReadFileText(aPath + ".damaged"), aBad);
    bool aSaid = false;
    for (const auto& aBox : mBed.mMessageBoxes.ShownBoxes())
        aSaid = aSaid || aBox.mRequest.mText ==
                             aPath + " is damaged (the file is cut short); it was kept as " + aPath + ".damaged";
    EXPECT_TRUE(aSaid);
    mBed.Step();
    EXPECT_NE(mGame.mGameScreen, nullptr) << "the puzzle starts afresh";
}

// The saved puzzles file damaged in every way a save can be, met when a puzzle with a saved state
// is chosen: the message the player reads, what becomes of the file, and the puzzle starting
// afresh. Damage that can be read is kept aside and said where it is met; a file that cannot be
// read at all is left as it is, and the puzzle screen says its saved puzzles cannot be read.
TEST_F(TempleScreenTest, EveryKindOfDamagedSavedPuzzlesFileIsSaidAndThePuzzleStartsAfresh)
{
    namespace fs = std::filesystem;
    enum class After { Kept, Left, Empty };
    struct Case {
        const char* mKind;
        void (*mDamage)(const std::string& thePath);
        const char* mBox;    // the start of the message box, "" for none
        const char* mDialog; // the puzzle screen's message, "" for none
        After mAfter;
    };
    static const char* const kUnreadable =
        "The saved puzzles in users/his1 cannot be read, so this puzzle starts from the beginning.";
    const Case kCases[] = {
        {"empty", [](const std::string& p) { TestSupport::WriteFileText(p, ""); }, "", "", After::Empty},
        {"truncated",
         [](const std::string& p) {
             const std::string aText = TestSupport::ReadFileText(p);
             TestSupport::WriteFileText(p, aText.substr(0, aText.size() / 2));
         },
         "users/his1 is damaged (the file is cut short); it was kept as users/his1.damaged", "", After::Kept},
        {"garbage", [](const std::string& p) { TestSupport::WriteFileText(p, "\x01\xff#garbage#\xfe\xe9\xe9\xe9"); },
         "users/his1 is damaged (the file is cut short); it was kept as users/his1.damaged", "", After::Kept},
        {"huge", [](const std::string& p) { fs::resize_file(p, uintmax_t(4) << 30); },
         "users/his1 is damaged (larger than 16777216 bytes); it was kept as users/his1.damaged", "", After::Kept},
        {"fifo",
         [](const std::string& p) {
             fs::remove(p);
             ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
         },
         "", kUnreadable, After::Left},
        {"folder",
         [](const std::string& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         "", kUnreadable, After::Left},
        {"missing", [](const std::string& p) { fs::remove(p); }, "", "", After::Empty},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mKind);
        const std::string aPath = Mozar::MaxedScores::HistoryPath(mBed.Player()->mId);
        ASSERT_EQ(aPath, "users/his1");
        std::error_code anError;
        fs::remove_all(aPath, anError);
        fs::remove(aPath + ".damaged", anError);
        ASSERT_TRUE(mGame.mMaxedScores->SetHistory(mBed.Player()->mId, mBed.TemplePuzzleUuid(kFlora, 1), "AL08-1", "",
                                                   "", "5000", false));
        aCase.mDamage(aPath);
        const size_t aBoxesBefore = mBed.mMessageBoxes.ShownBoxes().size();

        Open(kFlora);
        Click(SlotCentre(1, 0));
        mBed.Step();
        EXPECT_EQ(mGame.GetDialog(DIALOG_PUZZLE_IN_PROGRESS), nullptr) << "no saved state is offered";
        EXPECT_NE(mGame.mGameScreen, nullptr) << "the puzzle starts afresh";

        const auto aBoxes = mBed.mMessageBoxes.ShownBoxes();
        std::vector<std::string> aSaid;
        for (size_t i = aBoxesBefore; i < aBoxes.size(); ++i)
            aSaid.push_back(aBoxes[i].mRequest.mText);
        if (*aCase.mBox != 0)
            EXPECT_EQ(aSaid, std::vector<std::string>{aCase.mBox});
        else
            EXPECT_TRUE(aSaid.empty()) << aSaid.front();
        Quib::Dialog* aMessage = mGame.GetDialog(DIALOG_MESSAGE);
        if (*aCase.mDialog != 0) {
            EXPECT_TRUE(aMessage != nullptr && aMessage->mDialogHeader == "Saved Puzzle Dropped" &&
                        aMessage->mDialogLines == aCase.mDialog)
                << (aMessage != nullptr ? aMessage->mDialogHeader + ": " + aMessage->mDialogLines : "no message");
        } else {
            EXPECT_EQ(aMessage, nullptr) << aMessage->mDialogHeader << ": " << aMessage->mDialogLines;
        }
        switch (aCase.mAfter) {
        case After::Kept:
            EXPECT_TRUE(fs::exists(aPath + ".damaged")) << "the damaged bytes are kept aside";
            break;
        case After::Left:
            EXPECT_FALSE(fs::exists(aPath + ".damaged"));
            EXPECT_TRUE(std::string(aCase.mKind) == "fifo" ? fs::is_fifo(aPath) : fs::is_directory(aPath))
                << "what cannot be read is left as it is";
            break;
        case After::Empty:
            EXPECT_FALSE(fs::exists(aPath + ".damaged"));
            EXPECT_TRUE(fs::is_regular_file(aPath) && fs::file_size(aPath) == 0) << "nothing saved is left";
            break;
        }
        mGame.KillDialog(DIALOG_MESSAGE);
        mGame.DeleteScreens();
        mBed.Step();
        fs::remove_all(aPath, anError);
        fs::remove(aPath + ".damaged", anError);
    }
}

TEST_F(TempleScreenTest, LockedAndWaitingPuzzlesExplainThemselves)
{
    // Flora's last puzzle waits for the others.
    TempleScreen* aScreen = Open(kCupid);
    EXPECT_TRUE(aScreen->mSlots.back()->mLocked);
    Click(SlotCentre(1, 2));
    EXPECT_EQ(mGame.mDialogHeaders, (std::vector<std::string>{"Mystery Puzzle"}));
    EXPECT_EQ(mGame.mDialogLines.back(), "Unlock this mystery puzzle\nby solving all other puzzles\nin this temple.");
    EXPECT_NE(mGame.mTempleScreen, nullptr);
    Close();

    // In the cave, one step at a time.
    mBed.NewPlayer();
    mBed.SolveTutorial(2);
    aScreen = Open(0);
    EXPECT_EQ(aScreen->mFirstUnsolved, 2);
    for (const auto& aSlot : aScreen->mSlots)
        EXPECT_FALSE(aSlot->mLocked);
    Click(SlotCentre(0, 1));
    EXPECT_EQ(mGame.mDialogHeaders.back(), "Not yet...");
    EXPECT_EQ(mGame.mDialogLines.back(),
              "One step at a time, now!\n\nSolve the puzzles in order,\nso I can teach you\nall you need to know.");
    // CONTINUE closes the message; the next puzzle in order starts.
    mGame.OnButtonRelease(2000 + DIALOG_TEMPLE_MESSAGE);
    EXPECT_EQ(mGame.GetDialog(DIALOG_TEMPLE_MESSAGE), nullptr);
    Click(SlotCentre(2, 0));
    mBed.Step();
    EXPECT_NE(mGame.mGameScreen, nullptr);
}

TEST_F(TempleScreenTest, MysteryPuzzleUnlocksOnce)
{
    struct Case {
        int mLevel;
        int mFirstVisible;
        Quib::Point mSlot; // visible column and row of the last slot
    };
    for (const Case& aCase : {Case{kFlora, 3, {2, 2}}, Case{kCupid, 0, {1, 2}}}) {
        mBed.NewPlayer();
        mBed.SolveTutorial();
        mBed.Solve(aCase.mLevel, 0, kSizes[size_t(aCase.mLevel - 1)] - 1);
        mGame.mSamples.clear();
        TempleScreen* aScreen = Open(aCase.mLevel, 3);
        EXPECT_EQ(aScreen->mFirstVisible, aCase.mFirstVisible);
        EXPECT_FALSE(aScreen->mSlots.back()->mLocked);
        EXPECT_TRUE(mBed.Player()->GetLevelRecords(aCase.mLevel)->IsLastPuzzleUnlocked());
        EXPECT_EQ(mGame.CountSamples(SOUND_CHAIN_BREAKING), 1);
        EXPECT_EQ(Selection(), -1);
        ASSERT_NE(aScreen->mUnlockEffect, nullptr);
        EXPECT_TRUE(mGame.mWidgetManager->HasWidget(aScreen->mUnlockEffect.get()));
        // The chains burst from the last slot's middle, 5 right of and 20 above it.
        Quib::Point aCentre = SlotCentre(aCase.mSlot.mX, aCase.mSlot.mY);
        EXPECT_EQ(aScreen->mUnlockEffect->mChainEmitter->mPosition.x, aCentre.mX + 5);
        EXPECT_EQ(aScreen->mUnlockEffect->mChainEmitter->mPosition.y, aCentre.mY - 20);
        Close();
        // The next visit shows the puzzle open, with no effect.
        mGame.mSamples.clear();
        aScreen = Open(aCase.mLevel, 3);
        EXPECT_EQ(aScreen->mUnlockEffect, nullptr);
        EXPECT_FALSE(aScreen->mSlots.back()->mLocked);
        EXPECT_EQ(mGame.CountSamples(SOUND_CHAIN_BREAKING), 0);
        Close();
    }
}

TEST(TempleListTest, MedalsAgainstTheBestKnownCount)
{
    struct Case {
        int32_t mMoves; // the player's best; 0 for no record
        int32_t mBest;  // the best known; 0 for none
        int32_t mMedal;
    };
    const Case kCases[] = {
        {20, 20, MEDAL_GOLD},   {15, 20, MEDAL_GOLD},   {21, 20, MEDAL_SILVER},
        {25, 20, MEDAL_SILVER}, {26, 20, MEDAL_BRONZE}, {30, 20, MEDAL_BRONZE},
        {31, 20, MEDAL_NONE},   {0, 20, MEDAL_NONE},    {5, 0, MEDAL_NONE},
    };
    for (const Case& aCase : kCases) {
        PuzzleRecord aRecord(nullptr, Uuid(), aCase.mMoves, 1000);
        EXPECT_EQ(MedalFor(aCase.mMoves > 0 ? &aRecord : nullptr, aCase.mBest), aCase.mMedal)
            << aCase.mMoves << " against " << aCase.mBest;
    }
}

TEST_F(TempleScreenTest, SlotsCarryTheirMedals)
{
    mBed.Solve(kFlora, 0, 1, 2);
    mBed.Solve(kFlora, 1, 1, 7);
    mBed.Solve(kFlora, 2, 1, 12);
    mBed.Solve(kFlora, 3, 1, 13);
    TempleScreen* aScreen = Open(kFlora);
    std::vector<int> aMedals;
    for (int i = 0; i < 5; ++i)
        aMedals.push_back(aScreen->mSlots[size_t(i)]->mMedal);
    EXPECT_EQ(aMedals, (std::vector<int>{MEDAL_GOLD, MEDAL_SILVER, MEDAL_BRONZE, MEDAL_NONE, MEDAL_NONE}));
    EXPECT_TRUE(aScreen->mSlots[3]->mSolved);
    EXPECT_FALSE(aScreen->mSlots[4]->mSolved);
    EXPECT_EQ(aScreen->GetUnsolvedText(), "8 puzzles left unsolved");
}

TEST_F(TempleScreenTest, PointerLightFallsOffCubically)
{
    mBed.Solve(kFlora, 0, 1);
    TempleScreen* aScreen = Open(kFlora);
    // Slot 0 at (231, 95); its cell (0, 0) has its middle at (234, 98).
    struct Case {
        int mDistance;
        int mGlow;
    };
    for (const Case& aCase : {Case{0, 255}, Case{32, 224}, Case{63, 12}, Case{64, 0}, Case{100, 0}}) {
        MovePointer(234 + aCase.mDistance, 98);
        EXPECT_EQ(aScreen->GetCellGlow(0, 0, 0), aCase.mGlow) << aCase.mDistance;
    }
    MovePointer(231 + 160, 95);
    EXPECT_FALSE(aScreen->IsPointerNearSlot(0));
    MovePointer(231 + 159, 95 - 64);
    EXPECT_TRUE(aScreen->IsPointerNearSlot(0));
}

TEST_F(TempleScreenTest, TwinkleSweepsOverThePuzzleJustPlayed)
{
    mGame.mLastPlayedPuzzle = 4;
    TempleScreen* aScreen = Open(kFlora);
    EXPECT_EQ(aScreen->mSlots[4]->mSweep, kSweepStart);
    int aSteps = 0;
    while (aScreen->mSlots[4]->Update(4))
        ++aSteps;
    EXPECT_EQ(aSteps, 179);
    Close();
    // A puzzle index outside the list starts none.
    mGame.mLastPlayedPuzzle = 40;
    aScreen = Open(kFlora);
    for (const auto& aSlot : aScreen->mSlots)
        EXPECT_EQ(aSlot->mSweep, kSweepIdle);
}

TEST_F(TempleScreenTest, GodSpeaksAndComplainsWhenTouched)
{
    TempleScreen* aScreen = Open(kVenus, 0, false);
    ASSERT_NE(aScreen->mGod->mBubble, nullptr);
    EXPECT_EQ(aScreen->mGod->mGodIndex, kVenus);
    EXPECT_EQ(aScreen->mGod->mBubble->mLine, SPEECH_FIRST_WELCOME);
    mBed.Step(120);
    // A right click on the god pokes it; a left click on it too, there being no selection.
    Click(Quib::Point(60, 300), -1);
    EXPECT_TRUE(aScreen->mGod->mBubble->mTouched);
    Close();
    aScreen = Open(kVenus, 0, true);
    EXPECT_EQ(aScreen->mGod->mBubble->mLine, SPEECH_WELCOME_BACK);
}

TEST_F(TempleScreenTest, SkippingTheTutorial)
{
    mBed.NewPlayer();
    TempleScreen* aScreen = Open(0);
    EXPECT_TRUE(aScreen->mSkipTutorialButton->mVisible);
    // Back asks the same question while the tutorial is not done.
    aScreen->OnButtonRelease(TempleScreen::kBackId);
    ASSERT_NE(mGame.GetDialog(DIALOG_SKIP_TUTORIAL), nullptr);
    EXPECT_EQ(mGame.mDialogHeaders.back(), "Skip Tutorial");
    mGame.OnButtonRelease(2000 + DIALOG_SKIP_TUTORIAL);
    mBed.Step();
    EXPECT_TRUE(mBed.Player()->mTutorialDone);
    EXPECT_EQ(mGame.mTempleScreen, nullptr);
    ASSERT_NE(mGame.mStoryScreen, nullptr);
    EXPECT_EQ(mGame.mStoryScreen->GetFileName(), "data/story/TutorialFlora.txt");
    // Once done, there is no skip button and back leads to the island.
    mGame.RemoveScreen(mGame.mStoryScreen);
    aScreen = Open(0);
    EXPECT_FALSE(aScreen->mSkipTutorialButton->mVisible);
    aScreen->OnButtonRelease(TempleScreen::kBackId);
    mBed.Step();
    EXPECT_NE(mGame.mIslandMapScreen, nullptr);
}

TEST_F(TempleScreenTest, TextsOfTheCaveAndTheTemples)
{
    REQUIRE_GAMEDATA(mBed.RecordTexts(), "the game's fonts");
    // The cave: the selected lesson's text and the labels on the next puzzle.
    struct Case {
        int mSolved;
        const char* mWhich;
    };
    for (const Case& aCase : {Case{0, "for the first"}, Case{3, "for the next"}, Case{8, "for the last"}}) {
        mBed.NewPlayer();
        mBed.SolveTutorial(aCase.mSolved);
        TempleScreen* aScreen = Open(0);
        mBed.Draw(aScreen);
        Quib::Point aSlot = SlotCentre(aCase.mSolved % 3, aCase.mSolved / 3);
        int aLastY = 0;
        for (const char* aLine : {"Click here", aCase.mWhich, "tutorial", "puzzle"}) {
            const JourneyTest::DrawnText* aText = mBed.FindText(aLine);
            ASSERT_NE(aText, nullptr) << aLine << " in " << mBed.AllTexts();
            // Each centred on its slot, inside it, below the one before.
            int aWidth = mGame.GetFont(FONT_ARIAL10_BOLD)->StringWidth(aLine);
            EXPECT_NEAR(aText->mX + aWidth / 2.0, aSlot.mX, 1.0);
            EXPECT_GE(aText->mX, aSlot.mX - TempleLayout::kSlotSize / 2 + 2) << aLine;
            EXPECT_LE(aText->mX + aWidth, aSlot.mX + TempleLayout::kSlotSize / 2 - 2) << aLine;
            EXPECT_GT(aText->mY, aLastY) << aLine;
            aLastY = aText->mY;
        }
        // The white words stand on a dark band, not on the light board.
        const JourneyTest::DrawnText* aFirst = mBed.FindText("Click here");
        uint32_t aBehind = mBed.mCanvas->GetBits()[(aFirst->mY - 4) * 640 + aSlot.mX - TempleLayout::kSlotSize / 2 + 2];
        int aLight = int((aBehind >> 16) & 0xFF) + int((aBehind >> 8) & 0xFF) + int(aBehind & 0xFF);
        EXPECT_LT(aLight, 3 * 90) << std::hex << aBehind;
        EXPECT_STREQ(aScreen->GetTutorialText(), gTutorialTexts[aCase.mSolved]);
        Close();
    }
    // A temple: its name and what is left.
    mBed.Solve(kFlora, 0, 11);
    TempleScreen* aScreen = Open(kFlora);
    mBed.Draw(aScreen);
    EXPECT_NE(mBed.FindText("Temple of"), nullptr);
    EXPECT_NE(mBed.FindText("FLORA"), nullptr);
    EXPECT_NE(mBed.FindText("1 puzzle left unsolved"), nullptr) << mBed.AllTexts();
    EXPECT_EQ(aScreen->GetTutorialText(), nullptr);
    mBed.Solve(kFlora, 11, 1);
    EXPECT_EQ(aScreen->GetUnsolvedText(), "No puzzles left unsolved!");
}

TEST_F(TempleScreenTest, ALevelNumberOutsideTheTenIsTheCave)
{
    // The level comes from the player's profile; a bad one must not index the tables of ten.
    mBed.EnterLevel(0);
    mBed.Player()->mCurrentLevel = 42;
    mGame.ShowTempleScreen(true);
    TempleScreen* aScreen = mGame.mTempleScreen;
    ASSERT_NE(aScreen, nullptr);
    EXPECT_EQ(aScreen->mLevel, 0);
    EXPECT_EQ(aScreen->mGod->mGodIndex, 0);
    mBed.Step(10);
}

// Slots own their two thumbnails: they move, and are never copied (a copy would free them twice).
static_assert(!std::is_copy_constructible_v<TempleSlot> && !std::is_copy_assignable_v<TempleSlot>);
static_assert(std::is_nothrow_move_constructible_v<TempleSlot>);

// A solved slot's picture carries the light over it: the unlit picture of the same puzzle with the
// light's middle added at half strength, pixel for pixel, so a frame need only add the rim.
TEST_F(TempleScreenTest, SolvedPicturesCarryTheirLight)
{
    REQUIRE_GAMEDATA(mBed.LoadArt(), "the game's art");
    TempleScreen* anUnsolved = Open(kFlora);
    Quib::MemoryImage anExpected(&mGame);
    anExpected.Create(TempleLayout::kSlotSize, TempleLayout::kSlotSize);
    anExpected.ForceTransparencyFlags(false, false); // as the display's screen
    {
        Quib::Graphics g(&anExpected);
        g.DrawImage(anUnsolved->mSlots[0]->mPictureImage.get(), 0, 0);
        g.SetDrawMode(Quib::DRAW_ADDITIVE);
        g.SetColorizeImages(true);
        g.SetColor(Quib::Color(255, 255, 255, 128));
        g.DrawImage(mGame.GetImage(IMAGE_PUZZLELIGHT), -TempleScreen::kLightRim, -TempleScreen::kLightRim);
    }
    Close();
    mBed.Solve(kFlora, 0, 1);
    TempleScreen* aSolved = Open(kFlora);
    const uint32_t* aLit = aSolved->mSlots[0]->mPictureImage->GetBits();
    const uint32_t* aWanted = anExpected.GetBits();
    int aDiffering = 0;
    for (int i = 0; i < TempleLayout::kSlotSize * TempleLayout::kSlotSize; ++i)
        aDiffering += (aLit[i] & 0xFFFFFF) != (aWanted[i] & 0xFFFFFF);
    EXPECT_EQ(aDiffering, 0) << std::hex << aLit[500] << " " << aWanted[500];
}

namespace {

// A picture that says when it is given back.
class WatchedImage : public Quib::MemoryImage {
public:
    WatchedImage(Quib::GraphicsHost* theHost, bool* theGone) : Quib::MemoryImage(theHost), mGone(theGone)
    {
        Create(640, 480);
    }
    ~WatchedImage() override { *mGone = true; }
    bool* mGone;
};

} // namespace

TEST_F(TempleScreenTest, ADamagedPuzzleFileLeavesNothingOfTheScreenBehind)
{
    // A puzzle file of Cupid's is garbage: the screen, built over a picture of the map it takes
    // over, gives that picture and every part it made back whether it stops or goes on.
    TestSupport::WriteFileText("levels/" + JourneyTest::TempleFile(kCupid, 3), "#uuid#not a puzzle\r\n#data#x");
    mBed.EnterLevel(kCupid);
    bool isGone = false;
    auto* aPicture = new WatchedImage(&mGame, &isGone);
    try {
        TempleScreen aScreen(&mGame, aPicture, true);
        EXPECT_FALSE(isGone) << "the screen shows the picture while it lives";
    } catch (const Utility::Exception& anError) {
        SUCCEED() << anError.what();
    }
    EXPECT_TRUE(isGone);
}

// A puzzle file that cannot be read is left out of its temple: a blank slot that starts nothing,
// and a message naming the file, on the screen and on stderr; the other puzzles play as before.
TEST_F(TempleScreenTest, ADamagedPuzzleFileIsLeftOutAndSaid)
{
    const std::string aFile = "levels/" + JourneyTest::TempleFile(kCupid, 3);
    // The uuid line is whole (the index reads it at the start); the board is cut short.
    std::string aText = TestSupport::ReadFileText(aFile);
    TestSupport::WriteFileText(aFile, aText.substr(0, aText.size() / 2));
    Platform::DebugCapture aDebug;
    TempleScreen* aScreen = Open(kCupid, 0);
    ASSERT_EQ(aScreen->GetCount(), 8) << "the other puzzles keep their places";
    EXPECT_TRUE(aScreen->mSlots[3]->mDamaged);
    EXPECT_FALSE(aScreen->mSlots[2]->mDamaged);
    EXPECT_NE(aDebug.Text().find("the puzzle file " + aFile + " cannot be read"), std::string::npos) << aDebug.Text();
    mBed.Step();
    Quib::Dialog* aMessage = mGame.GetDialog(DIALOG_TEMPLE_MESSAGE);
    ASSERT_NE(aMessage, nullptr);
    EXPECT_EQ(aMessage->mDialogHeader, "Damaged Puzzle");
    EXPECT_NE(aMessage->mDialogLines.find(aFile), std::string::npos) << aMessage->mDialogLines;
    mGame.OnButtonRelease(DIALOG_TEMPLE_MESSAGE + 2000);
    EXPECT_EQ(mGame.GetDialog(DIALOG_TEMPLE_MESSAGE), nullptr);

    // Its slot says so again and starts nothing.
    MovePointer(SlotCentre(0, 1).mX, SlotCentre(0, 1).mY);
    Click(SlotCentre(0, 1));
    mBed.Step();
    EXPECT_EQ(mGame.mGameScreen, nullptr);
    ASSERT_NE(mGame.GetDialog(DIALOG_TEMPLE_MESSAGE), nullptr);
    mGame.OnButtonRelease(DIALOG_TEMPLE_MESSAGE + 2000);

    // Another puzzle starts.
    MovePointer(SlotCentre(2, 0).mX, SlotCentre(2, 0).mY);
    Click(SlotCentre(2, 0));
    mBed.Step();
    ASSERT_NE(mGame.mGameScreen, nullptr);
    EXPECT_EQ(mGame.mGameScreen->mPuzzleFault, "");
}

// A puzzle file damaged after its temple was shown: the puzzle screen cannot start it, and the
// player is back in the temple with the message, never out of the game.
TEST_F(TempleScreenTest, APuzzleDamagedInPlayLeadsBackToTheTemple)
{
    Open(kCupid, 0);
    mBed.Step();
    EXPECT_EQ(mGame.GetDialog(DIALOG_TEMPLE_MESSAGE), nullptr) << "nothing damaged yet";
    const std::string aFile = "levels/" + JourneyTest::TempleFile(kCupid, 1);
    std::string aText = TestSupport::ReadFileText(aFile);
    TestSupport::WriteFileText(aFile, aText.substr(0, aText.size() - 20));
    Platform::DebugCapture aDebug;
    mGame.mLevelData->mCurrentPuzzle = 1;
    mGame.PlayPuzzle(false);
    mBed.Step(2);
    EXPECT_EQ(mGame.mGameScreen, nullptr);
    ASSERT_NE(mGame.mTempleScreen, nullptr);
    EXPECT_TRUE(mGame.mTempleScreen->mSlots[1]->mDamaged);
    Quib::Dialog* aMessage = mGame.GetDialog(DIALOG_TEMPLE_MESSAGE);
    ASSERT_NE(aMessage, nullptr);
    EXPECT_NE(aMessage->mDialogLines.find(aFile), std::string::npos) << aMessage->mDialogLines;
    // Said once, though both the puzzle screen and the rebuilt list met it.
    size_t aFirst = aDebug.Text().find("the puzzle file " + aFile);
    ASSERT_NE(aFirst, std::string::npos) << aDebug.Text();
    EXPECT_EQ(aDebug.Text().find("the puzzle file " + aFile, aFirst + 1), std::string::npos) << aDebug.Text();
}
