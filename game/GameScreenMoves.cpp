// The puzzle screen's move list: its text, the pull-undoes-shot test, undo, save and continue.
#include "game/GameScreenMoves.h"

#include <algorithm>
#include <utility>

#include "game/GameApp.h"
#include "game/GameDialog.h"
#include "game/GameScreen.h"
#include "game/TileMaster.h"
#include "platform/DebugOutput.h"
#include "puzzle/Exception.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/OldGrid.h"
#include "puzzle/Replay.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

std::string FormatMoveListText(const std::vector<Mozar::Move>& theMoves, int32_t theLastPosition)
{
    // The same two-character number as a move's position: "-1", "07", "12".
    std::string aText = Mozar::Move::Format(0, 0, theLastPosition, 0).substr(4, 2);
    for (const Mozar::Move& aMove : theMoves)
        aText += aMove.ToString();
    return aText;
}

bool ParseMoveListText(const std::string& theText, int32_t theRows, int32_t theCols, std::vector<Mozar::Move>& theMoves,
                       int32_t& theLastPosition)
{
    if (theText.empty()) {
        theMoves.clear();
        theLastPosition = 0;
        return true;
    }
    if (theText.size() < 2)
        return false;
    int32_t aPosition;
    if (theText[0] == '-' && theText[1] == '1')
        aPosition = -1;
    else if (theText[0] >= '0' && theText[0] <= '9' && theText[1] >= '0' && theText[1] <= '9')
        aPosition = (theText[0] - '0') * 10 + (theText[1] - '0');
    else
        return false;
    if (aPosition >= std::max(theRows, theCols))
        return false;
    std::vector<Mozar::Move> aMoves;
    if (!Mozar::ParseMoveText(theText.substr(2), theRows, theCols, aMoves))
        return false;
    theMoves = std::move(aMoves);
    theLastPosition = aPosition;
    return true;
}

bool IsUndoOfLastMove(const std::vector<Mozar::Move>& theMoves, const Mozar::OldGrid& theGrid, int32_t theRow,
                      int32_t theCol)
{
    if (theMoves.empty() || theMoves.back().mKind != Mozar::MOVE_ADD)
        return false;
    const Mozar::Move& aLast = theMoves.back();
    for (int32_t d = 0; d < 4; d++) {
        // Walk back along the lane a shot in direction d would have come in by.
        int32_t aCol = theCol, aRow = theRow;
        bool aClear = true;
        while (true) {
            Mozar::StepInDirection(aCol, aRow, d, -1);
            if (!theGrid.IsInside(aRow, aCol))
                break;
            if (theGrid.HasTile(aRow, aCol)) {
                aClear = false;
                break;
            }
        }
        if (!aClear)
            continue;
        bool aHorizontal = d == Mozar::DIR_RIGHT || d == Mozar::DIR_LEFT;
        if (aLast.mDirection == d && aLast.mEdge == (aHorizontal ? theRow : theCol))
            return true;
    }
    return false;
}

// ---- The screen's move list, undo, save and continue ------------------------------------------------------

namespace {

User* CurrentUser(GameApp* theApp)
{
    return theApp->mUserManager != nullptr ? theApp->mUserManager->GetCurrentUser() : nullptr;
}

// A board-state text is pairs of two-digit numbers, four digits per tile.
bool IsBoardStateText(const std::string& theText)
{
    if (theText.size() % 4 != 0)
        return false;
    for (char c : theText)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsDecimalText(const std::string& theText)
{
    if (theText.empty() || theText.size() > 9)
        return false;
    for (char c : theText)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

void GameScreen::RecordMove(const Mozar::Move& theMove, int32_t thePosition)
{
    mMoves.push_back(theMove);
    mLastPosition = thePosition;
}

void GameScreen::UndoLastMove()
{
    if (mMoves.empty() || mGrid == nullptr)
        return;
    const Mozar::Move aMove = mMoves.back();
    mGrid->SetAim(aMove.mEdge, aMove.mDirection);
    if (mTileMaster != nullptr)
        mTileMaster->SetAim(aMove.mEdge, aMove.mDirection);
    bool aDone = false;
    switch (aMove.mKind) {
    case Mozar::MOVE_ADD:
        aDone = mGrid->Pull(false, true);
        break;
    case Mozar::MOVE_REMOVE:
        aDone = mGrid->PutBackTile(aMove.mPosition);
        break;
    case Mozar::MOVE_BOUNCE:
        aDone = mGrid->Shoot(false);
        break;
    case Mozar::MOVE_FLYTHROUGH:
        aDone = mGrid->ReverseFlyThrough();
        break;
    default:
        break;
    }
    // A refused undo (the board already solved while its last tile flies in, or the spare tile
    // still in the air) keeps its record: dropping it would leave move lists that no longer
    // replay to this board.
    if (!aDone)
        return;
    mGrid->DropLastMove();
    mMoves.pop_back();
    mLessonWait = 0;
}

bool GameScreen::IsUndoOfLastMove(int32_t theRow, int32_t theCol) const
{
    return mGrid != nullptr && ::IsUndoOfLastMove(mMoves, *mGrid, theRow, theCol);
}

std::string GameScreen::GetMoveListText() const
{
    return FormatMoveListText(mMoves, mLastPosition);
}

bool GameScreen::SetMoveListText(const std::string& theText)
{
    int32_t aRows = mGrid != nullptr ? mGrid->GetNumRows() : 16;
    int32_t aCols = mGrid != nullptr ? mGrid->GetNumCols() : 16;
    std::vector<Mozar::Move> aMoves;
    int32_t aPosition;
    if (!ParseMoveListText(theText, aRows, aCols, aMoves, aPosition))
        return false;
    mMoves.insert(mMoves.end(), aMoves.begin(), aMoves.end());
    mLastPosition = aPosition;
    return true;
}

bool GameScreen::SaveProgress()
{
    User* aUser = CurrentUser(mApp);
    if (mGrid == nullptr || aUser == nullptr || mApp->mMaxedScores == nullptr)
        return true;
    std::string aMoves = mGrid->GetMovesText();
    if (aMoves.empty())
        return true;
    return mApp->mMaxedScores->SetHistory(aUser->mId, mGrid->GetUuid(), aMoves, mGrid->GetBoardStateText(),
                                          GetMoveListText(), std::to_string(mGrid->GetPlayTime()), false);
}

void GameScreen::ShowDroppedProgress(const std::string& theText)
{
    ShowMessage(mApp, 300, -1, "Saved Puzzle Dropped", theText.c_str(), 0, 0);
}

void GameScreen::RestoreProgress(bool theContinue)
{
    User* aUser = CurrentUser(mApp);
    if (mGrid == nullptr || aUser == nullptr || mApp->mMaxedScores == nullptr)
        return;
    const std::string aHistoryFile = Mozar::MaxedScores::HistoryPath(aUser->mId);
    HistoryRecord* aRecord = nullptr;
    std::string aFault;
    try {
        // One read of the file, as GetHistory makes, but its failure is seen.
        if (!mApp->mMaxedScores->LoadHistory(aUser->mId)) {
            aFault = mApp->mMaxedScores->GetLastError();
        } else {
            auto aFound = mApp->mMaxedScores->mHistory.find(mGrid->GetUuid());
            aRecord = aFound != mApp->mMaxedScores->mHistory.end() ? &aFound->second : nullptr;
        }
    } catch (const Utility::Exception& anError) {
        aFault = anError.what();
    }
    if (!aFault.empty()) {
        // Nothing of the file can be trusted, nor written over from here: the puzzle starts afresh.
        Platform::ErrorOutput("tesselon: the saved puzzles in " + aHistoryFile + " cannot be read (" + aFault + ")");
        ShowDroppedProgress("The saved puzzles in " + aHistoryFile +
                            " cannot be read, so this puzzle starts from the beginning.");
        return;
    }
    if (aRecord == nullptr)
        return;
    if (theContinue) {
        // The record comes from the player's file: it drives aims only when every part reads
        // whole, and the two move lists agree; otherwise the puzzle starts afresh.
        HistoryRecord aSaved = *aRecord;
        std::vector<Mozar::Move> aGridMoves, aListMoves;
        int32_t aPosition;
        bool aReads =
            Mozar::ParseMoveText(aSaved.mMoves, mGrid->GetNumRows(), mGrid->GetNumCols(), aGridMoves) &&
            ParseMoveListText(aSaved.mUndoMoves, mGrid->GetNumRows(), mGrid->GetNumCols(), aListMoves, aPosition) &&
            aGridMoves == aListMoves && IsBoardStateText(aSaved.mBoardState) && IsDecimalText(aSaved.mPlayTime);
        // The saved board must be the one its moves make from the puzzle's start.
        bool aGood = aReads;
        if (aGood) {
            Mozar::ReplayOutcome aReplay = Mozar::ReplayOnLevel(mGrid->GetLevelText(), aSaved.mMoves);
            aGood = aReplay.mPlayed && aReplay.mBoardState == aSaved.mBoardState;
        }
        if (aGood) {
            mGrid->RemoveLooseTiles();
            mGrid->RestoreBoardState(aSaved.mBoardState);
            mGrid->RestoreMoves(aSaved.mMoves);
            SetMoveListText(aSaved.mUndoMoves);
            mGrid->SetPlayTime(std::stoi(aSaved.mPlayTime));
            mGrid->CheckSolved();
        } else {
            const std::string aWhy = aReads ? "does not follow from its moves" : "cannot be read";
            Platform::ErrorOutput("tesselon: the saved state of the puzzle " + Uuid::Uuid2String(mGrid->GetUuid()) +
                                  " in " + aHistoryFile + " " + aWhy + "; it is dropped");
            ShowDroppedProgress("The saved state of this puzzle in " + aHistoryFile + " " + aWhy +
                                ", so it is dropped and the puzzle starts from the beginning.");
        }
    }
    // Starting afresh throws the stored state away; a continued one is stored again on leaving.
    mApp->mMaxedScores->EraseHistory(aUser->mId, mGrid->GetUuid());
}
