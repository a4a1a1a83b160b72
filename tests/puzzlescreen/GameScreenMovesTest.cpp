// The puzzle screen's move list in play: undo of each kind of move, leaving and continuing, a
// damaged saved puzzle or history file (said, and play goes on), and the saved lists always replaying to the board on screen.
#include <gtest/gtest.h>

#include <random>

#include "framework/widgets/Dialog.h"
#include "game/ResultsScreen.h"
#include "game/TempleScreen.h"
#include "game/TileQueue.h"
#include "platform/DebugOutput.h"
#include "puzzle/MaxedScores.h"
#include "tests/puzzle/GridTestSupport.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"
#include "tests/support/TestSupport.h"

using PuzzleTest::PuzzleBed;

namespace {

// Stores a puzzle in progress for the bed's player, as leaving the puzzle would.
void StoreProgress(PuzzleBed& theBed, const char* theUuid, const std::string& theMoves,
                   const std::string& theBoardState, const std::string& theUndoList, const std::string& theTime)
{
    // The parts follow the fields of a history line: moves such as "AL03-1", board state "0303",
    // undo list "03AL03-1" and time. Nothing is checked on the way in, so damaged parts can be
    // stored too. A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(theBed.mGame->mMaxedScores->SetHistory(theBed.Player()->mId, Uuid::String2Uuid(theUuid), theMoves,
                                                       theBoardState, theUndoList, theTime, false));
}

bool HasProgress(PuzzleBed& theBed, const char* theUuid)
{
    return theBed.mGame->mMaxedScores->GetHistory(theBed.Player()->mId, Uuid::String2Uuid(theUuid)) != nullptr;
}

// Shots and pulls are played by clicks. The bounce and the fly-through are put in as saved
// progress and continued, so their one move is already made when the screen opens.
TEST(GameScreenMovesTest, UndoOfEachKindGivesTheBoardAndTheSupplyBack)
{
    struct Case {
        const char* what;
        int puzzle;
        const char* moves; // continued with these, or played by clicks when empty
        std::vector<std::pair<int, int>> clicks;
    };
    const auto& aFlora = PuzzleTest::FloraPuzzles();
    const Case kCases[] = {
        {"a shot", 3, "", {{3, 3}}},
        {"a pull", 1, "", {{8, 10}}},
        {"a bounce", 4, "BD05-1", {}},
        {"a fly-through", 3, "FL00-1", {}},
    };
    for (const Case& c : kCases) {
        PuzzleBed aBed;
        aBed.Start();
        // The undo list is a two-character position followed by the moves. It is -1 here, where a
        // shot that landed has a number such as 03.
        if (*c.moves != 0)
            StoreProgress(aBed, aFlora[c.puzzle].mUuid, c.moves, "", std::string("-1") + c.moves, "1000");
        GameScreen* aScreen = aBed.Play("Flora", c.puzzle, *c.moves != 0);
        Mozar::OldGrid* aGrid = aScreen->mGrid;
        // For the continued cases this is taken after the move. It still serves as the board to
        // come back to, because a bounce or fly-through leaves the board and the supply as they
        // were.
        std::vector<std::string> aStart = GridTest::BoardRows(*aGrid);
        int32_t aSupply = aGrid->GetTilesLeft();
        for (auto [aRow, aCol] : c.clicks) {
            aBed.ClickCell(aRow, aCol);
            aBed.Settle();
        }
        ASSERT_EQ(aScreen->mMoves.size(), 1u) << c.what;
        ASSERT_EQ(aGrid->GetMoveCount(), 1) << c.what;
        aBed.Settle();
        // Makes sure that a clicked move changed the board; without it the comparison after the
        // undo could pass with nothing done.
        if (!c.clicks.empty()) {
            EXPECT_NE(GridTest::BoardRows(*aGrid), aStart) << c.what;
        }
        aScreen->OnButtonRelease(GAMESCREEN_UNDO);
        aBed.Settle();
        aBed.Step(30);
        EXPECT_TRUE(aScreen->mMoves.empty()) << c.what;
        EXPECT_EQ(aGrid->GetMoveCount(), 0) << c.what;
        EXPECT_EQ(aGrid->GetMovesText(), "") << c.what;
        EXPECT_EQ(GridTest::BoardRows(*aGrid), aStart) << c.what;
        EXPECT_EQ(aGrid->GetTilesLeft(), aSupply) << c.what;
        // The row of spare tiles on the screen is counted apart from the grid's supply, and an
        // undo has to bring both back.
        EXPECT_EQ(aScreen->mTileQueue->GetCount(), aGrid->GetTilesLeft()) << c.what;
    }
}

TEST(GameScreenMovesTest, LeavingAndContinuingRestoresEverything)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    const char* aUuid = PuzzleTest::FloraPuzzles()[3].mUuid;
    GameScreen* aScreen = aBed.Play("Flora", 3);
    aBed.ClickCell(3, 3);
    aBed.Settle();
    aBed.ClickCell(3, 4);
    aBed.Settle();
    aBed.Step(100);
    std::vector<std::string> aBoard = GridTest::BoardRows(*aScreen->mGrid);
    std::string aMoves = aScreen->mGrid->GetMovesText();
    std::string aList = aScreen->GetMoveListText();
    // Read right before leaving, with no update in between, so the continued puzzle must show
    // exactly the same time.
    int32_t aTime = aScreen->mGrid->GetPlayTime();
    aScreen->OnButtonRelease(GAMESCREEN_LEAVE);
    aBed.Step();
    EXPECT_EQ(aGame.mGameScreen, nullptr);
    ASSERT_TRUE(HasProgress(aBed, aUuid));

    // The old screen is gone once the player has left, so aScreen has to be set anew before it is
    // used again.
    aScreen = aBed.Play("Flora", 3, true);
    EXPECT_EQ(GridTest::BoardRows(*aScreen->mGrid), aBoard);
    EXPECT_EQ(aScreen->mGrid->GetMovesText(), aMoves);
    EXPECT_EQ(aScreen->GetMoveListText(), aList);
    EXPECT_EQ(aScreen->mGrid->GetPlayTime(), aTime);
    // The puzzle starts with four tiles and two shots were made. The count has to come out right
    // from the stored moves, as the history line has no field for it.
    EXPECT_EQ(aScreen->mTileQueue->GetCount(), 2);
    // Continuing takes the stored entry out of the history.
    EXPECT_FALSE(HasProgress(aBed, aUuid)) << "stored again only when the player leaves again";
    // The continued list still undoes.
    aScreen->OnButtonRelease(GAMESCREEN_UNDO);
    aBed.Settle();
    // Undo takes back the second shot only: the first stays in the moves text, and cell (3, 4) is
    // empty again.
    EXPECT_EQ(aScreen->mGrid->GetMovesText(), "AL03-1");
    EXPECT_FALSE(aScreen->mGrid->HasTile(3, 4));
}

TEST(GameScreenMovesTest, StartingAfreshThrowsTheStoredPuzzleAway)
{
    PuzzleBed aBed;
    aBed.Start();
    const char* aUuid = PuzzleTest::FloraPuzzles()[3].mUuid;
    StoreProgress(aBed, aUuid, "AL03-1", "0303", "03AL03-1", "2500");
    GameScreen* aScreen = aBed.Play("Flora", 3, false);
    EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 0);
    EXPECT_FALSE(aScreen->mGrid->HasTile(3, 3));
    // Declining the stored puzzle deletes it at the start, not when the player leaves, so it
    // cannot be continued later.
    EXPECT_FALSE(HasProgress(aBed, aUuid));
}

TEST(GameScreenMovesTest, LeavingWithoutAMoveStoresNothing)
{
    PuzzleBed aBed;
    aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 3);
    aBed.Step(10);
    aScreen->OnButtonRelease(GAMESCREEN_LEAVE);
    EXPECT_FALSE(HasProgress(aBed, PuzzleTest::FloraPuzzles()[3].mUuid));
}

TEST(GameScreenMovesTest, ADamagedStoredPuzzleStartsAfreshAndSaysWhy)
{
    struct Case {
        const char* what;
        const char* moves;
        const char* state;
        const char* list;
        const char* time;
        const char* why;
    };
    const char* const kUnread = "cannot be read";
    // The sound entry would be "AL03-1", "0303", "03AL03-1" and a time of 0 or more; the rows
    // depart from it to reach one check at a time. The last row is well formed in each field, but
    // the shot lands at 0303 and not 0305. That shows only when the moves are replayed, so it has
    // a message of its own.
    const Case kCases[] = {
        {"a lane off the board", "AL99-1", "0303", "03AL99-1", "100", kUnread},
        {"an unknown move", "ZL03-1", "0303", "03ZL03-1", "100", kUnread},
        {"lists that disagree", "AL03-1", "0303", "03AL04-1", "100", kUnread},
        {"one list longer", "AL03-1AL03-1", "03030304", "03AL03-1", "100", kUnread},
        {"a partial move", "AL03-1AL", "0303", "03AL03-1", "100", kUnread},
        {"a bad board state", "AL03-1", "03x3", "03AL03-1", "100", kUnread},
        {"a bad time", "AL03-1", "0303", "03AL03-1", "-5", kUnread},
        {"a bad position", "AL03-1", "0303", "99AL03-1", "100", kUnread},
        {"a board its moves do not make", "AL03-1", "0305", "03AL03-1", "100", "does not follow from its moves"},
    };
    for (const Case& c : kCases) {
        PuzzleBed aBed;
        aBed.Start();
        const char* aUuid = PuzzleTest::FloraPuzzles()[3].mUuid;
        StoreProgress(aBed, aUuid, c.moves, c.state, c.list, c.time);
        // Has to exist before Play, as the text is written while the screen is being set up.
        Platform::DebugCapture aDebug;
        GameScreen* aScreen = aBed.Play("Flora", 3, true);
        EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 0) << c.what;
        EXPECT_TRUE(aScreen->mMoves.empty()) << c.what;
        EXPECT_FALSE(aScreen->mGrid->HasTile(3, 3)) << c.what;
        // All four tiles are back: nothing of the damaged entry may be kept, not even moves that
        // could be read.
        EXPECT_EQ(aScreen->mGrid->GetTilesLeft(), 4) << c.what;
        // Said on stderr and in a message naming the player's file.
        EXPECT_NE(aDebug.Text().find(std::string("users/his1 ") + c.why), std::string::npos) << c.what;
        Quib::Dialog* aMessage = aBed.mGame->GetDialog(DIALOG_MESSAGE);
        ASSERT_NE(aMessage, nullptr) << c.what;
        EXPECT_NE(aMessage->mDialogLines.find(std::string("users/his1 ") + c.why), std::string::npos)
            << aMessage->mDialogLines;
        // The entry is dropped, so the player is not told of the same damage at each start.
        EXPECT_FALSE(HasProgress(aBed, aUuid)) << c.what;
    }
}

// A history file that cannot be read at all: the puzzle starts afresh with a message naming the
// file, and play goes on.
TEST(GameScreenMovesTest, AnUnreadableHistoryFileIsSaidAndPlayGoesOn)
{
    PuzzleBed aBed;
    aBed.Start();
    const char* aUuid = PuzzleTest::FloraPuzzles()[3].mUuid;
    StoreProgress(aBed, aUuid, "AL03-1", "0303", "03AL03-1", "100");
    const std::string aBad = "not-a-uuid#AL03-1#0303#03AL03-1#100#\r\n";
    // Overwrites the good entry stored just above. One line whose uuid cannot be read spoils the
    // whole file, unlike the cases before, where only one puzzle's entry was bad.
    TestSupport::WriteFileText("users/his1", aBad);
    Platform::DebugCapture aDebug;
    GameScreen* aScreen = aBed.Play("Flora", 3, true);
    EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 0);
    EXPECT_NE(aDebug.Text().find("the saved puzzles in users/his1 cannot be read"), std::string::npos) << aDebug.Text();
    Quib::Dialog* aMessage = aBed.mGame->GetDialog(DIALOG_MESSAGE);
    ASSERT_NE(aMessage, nullptr);
    EXPECT_EQ(aMessage->mDialogHeader, "Saved Puzzle Dropped");
    EXPECT_NE(aMessage->mDialogLines.find("users/his1"), std::string::npos) << aMessage->mDialogLines;
    // The unreadable file is copied or moved under another name with its bytes unchanged, so what
    // it held can still be looked at.
    EXPECT_EQ(TestSupport::ReadFileText("users/his1.damaged"), aBad) << "its bytes kept aside";
    aBed.Step(10);
    EXPECT_NE(aBed.mGame->mGameScreen, nullptr) << "play goes on";
}

// Random clicking with quick undos in between, without waiting for tiles to land: whenever the
// player leaves, the stored moves replay on a fresh board to the board on screen.
TEST(GameScreenMovesTest, StoredMovesAlwaysReplayToTheBoardOnScreen)
{
    // The seed is put into the failure messages, so that a failing run can be repeated.
    const auto aSeed = static_cast<uint32_t>(TestSupport::Seed("StoredMovesAlwaysReplayToTheBoardOnScreen", 424242u));
    std::mt19937 aRandom(aSeed);
    PuzzleBed aBed;
    aBed.Start();
    for (int aRound = 0; aRound < 6; aRound++) {
        int aPuzzle = static_cast<int>(aRandom() % 4);
        GameScreen* aScreen = aBed.Play("Flora", aPuzzle);
        for (int aStep = 0; aStep < 40; aStep++) {
            // Three choices in ten are an undo. The rest click anywhere on the 16 by 16 board, and
            // clicks that do nothing are part of the test.
            int aChoice = static_cast<int>(aRandom() % 10);
            if (aChoice < 3) {
                aScreen->OnButtonRelease(GAMESCREEN_UNDO);
            } else {
                aBed.ClickCell(static_cast<int>(aRandom() % 16), static_cast<int>(aRandom() % 16));
            }
            // Zero to three updates, so the next click or undo often comes while a tile is still
            // moving.
            aBed.Step(static_cast<int>(aRandom() % 4));
            if (aScreen->mGrid->mSolved)
                break;
        }
        std::string aMoves = aScreen->mGrid->GetMovesText();
        std::string aState = aScreen->mGrid->GetBoardStateText();
        // The screen's undo list and the grid's moves are kept separately and must not drift
        // apart. Past its two characters of position, the list has to be the same text.
        ASSERT_EQ(aScreen->GetMoveListText().substr(2), aMoves) << "seed " << aSeed;
        // Replayed from the puzzle's file on a board of its own.
        GridTest::FakeHost aHost;
        Mozar::OldGrid aReplay(&aHost, 16, 16, Quib::Point(0, 0), false, false);
        aReplay.LoadFromText(PuzzleTest::PuzzleFile(PuzzleTest::FloraPuzzles()[aPuzzle].mUuid, "",
                                                    PuzzleTest::FloraPuzzles()[aPuzzle].mRows));
        std::vector<Mozar::Move> aList;
        ASSERT_TRUE(Mozar::ParseMoveText(aMoves, 16, 16, aList)) << aMoves;
        for (const Mozar::Move& aMove : aList) {
            aReplay.SetAim(aMove.mEdge, aMove.mDirection);
            // Aim first, then act: a removing move is replayed as a pull, and the other kinds as a
            // shot.
            bool aDone = aMove.mKind == Mozar::MOVE_REMOVE ? aReplay.Pull(true, false) : aReplay.Shoot(true);
            ASSERT_TRUE(aDone) << "seed " << aSeed << ": " << aMove.ToString() << " of " << aMoves;
            // Here each move waits until the board is at rest, while on screen they overlapped.
            // Equal boards at the end show that the stored order does not depend on the timing of
            // the clicks.
            GridTest::Settle(aReplay);
        }
        EXPECT_EQ(aReplay.GetBoardStateText(), aState) << "seed " << aSeed << ", moves " << aMoves;
        // A solved puzzle is not left by the button, as there is no progress to store.
        if (!aScreen->mGrid->mSolved)
            aScreen->OnButtonRelease(GAMESCREEN_LEAVE);
        // Clears away the results and puzzle screens, so that the next round starts from an empty
        // game.
        aBed.mGame->RemoveScreen(aBed.mGame->mResultsScreen);
        aBed.mGame->RemoveScreen(aBed.mGame->mGameScreen);
        aBed.Step();
    }
}

} // namespace

// RESET reads the puzzle's file again: damaged since the puzzle started, it sends the player back
// to the temple, which leaves the puzzle out and says so; the game goes on.
TEST(GameScreenMovesTest, AResetOnAPuzzleFileDamagedInPlayGoesBackToTheTemple)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    aBed.Play("Flora", 3);
    aBed.ClickCell(3, 3);
    aBed.Settle();
    const std::string aFile = std::string("levels/") + PuzzleTest::FloraPuzzles()[3].mFile;
    // Emptied only after the puzzle is running, so that the start succeeds and the reset is the
    // first to meet the damage.
    TestSupport::WriteFileText(aFile, "");
    aGame.AnswerResetPuzzle(true);
    aBed.Step(2);
    EXPECT_EQ(aGame.mGameScreen, nullptr);
    ASSERT_NE(aGame.mTempleScreen, nullptr);
    // Slot 3 is the puzzle just played. The temple has to mark it as damaged, and its message must
    // name the file.
    EXPECT_TRUE(aGame.mTempleScreen->mSlots[3]->mDamaged);
    Quib::Dialog* aMessage = aGame.GetDialog(DIALOG_TEMPLE_MESSAGE);
    ASSERT_NE(aMessage, nullptr);
    EXPECT_NE(aMessage->mDialogLines.find(aFile), std::string::npos) << aMessage->mDialogLines;
}
