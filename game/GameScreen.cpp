// The puzzle screen's life cycle, per-update work, drawing, keys and buttons.
#include "game/GameScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/Random.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameDialog.h"
#include "game/GameScreenGuide.h"
#include "game/GameWidgets.h"
#include "game/HintBubble.h"
#include "game/OptionsDialog.h"
#include "game/ResourceTables.h"
#include "game/TileMaster.h"
#include "game/TileQueue.h"
#include "game/Tutorial.h"
#include "puzzle/Exception.h"
#include "puzzle/FormatTime.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/OldGrid.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

namespace {

// The key code of the space bar as KeyDown and KeyUp receive it.
const int32_t kSpaceKey = 32;

// The current player's record of the puzzle on the board, or null.
PuzzleRecord* CurrentRecord(GameApp* theApp, const Mozar::OldGrid* theGrid)
{
    // A missing board, user manager or current user gives null here, so callers test the result
    // before reading a best score.
    if (theGrid == nullptr || theApp->mUserManager == nullptr)
        return nullptr;
    User* aUser = theApp->mUserManager->GetCurrentUser();
    return aUser != nullptr ? aUser->GetRecord(theGrid->GetUuid()) : nullptr;
}

std::string Number(int32_t theValue)
{
    // The longest int, -2147483648, takes 11 characters and the end mark, so 16 bytes hold it
    // without cutting.
    char aText[16];
    std::snprintf(aText, sizeof(aText), "%d", static_cast<int>(theValue));
    return aText;
}

// Text drawn with its left end at theX minus half its width.
void DrawCentred(Quib::Graphics* g, const std::string& theText, int32_t theX, int32_t theY)
{
    // The half is an integer: a text 35 pixels wide starts 17 pixels left of theX and ends 18
    // right of it.
    g->DrawString(theText, theX - g->StringWidth(theText) / 2, theY);
}

void DrawRightAligned(Quib::Graphics* g, const std::string& theText, int32_t theX, int32_t theY)
{
    g->DrawString(theText, theX - g->StringWidth(theText), theY);
}

} // namespace

GameScreen::GameScreen(GameApp* theApp) : mApp(theApp)
{
    mHintBubbles = new HintBubbleOverlay(theApp);
    mSnapshot = new Quib::MemoryImage(theApp);
    mSnapshot->Create(kSnapshotSize, kSnapshotSize);

    mResetButton = MakeHudButton(GAMESCREEN_RESET, IMAGE_RESET, 18, 370);
    // Expert mode is read once, here. For an expert both pointers stay null, so later uses of
    // these two buttons need a null test.
    if (!IsExpertPlayer()) {
        mHintButton = MakeHudButton(GAMESCREEN_HINT, IMAGE_HINT, 63, 370);
        mUndoButton = MakeHudButton(GAMESCREEN_UNDO, IMAGE_UNDO, 108, 370);
    }
    mMenuButton = MakeHudButton(GAMESCREEN_MENU, IMAGE_MENU, 22, 432);
    // The two leave buttons share one id, so a single case in OnButtonRelease serves both.
    // StartPuzzle hides the one that does not fit the puzzle.
    mLeaveButton = MakeButton(theApp, GAMESCREEN_LEAVE, this, "", 1, theApp->GetImage(IMAGE_BACKTOTEMPLE), 3);
    mLeaveCaveButton = MakeButton(theApp, GAMESCREEN_LEAVE, this, "", 1, theApp->GetImage(IMAGE_BACKTOCAVE), 3);
    // The order is the drawing order: the bubbles over MENU and the leave buttons, under the rest.
    for (Quib::Widget* aControl : std::initializer_list<Quib::Widget*>{
             mMenuButton, mLeaveButton, mLeaveCaveButton, mHintBubbles, mUndoButton, mResetButton, mHintButton})
        if (aControl != nullptr)
            AddControl(aControl);

    // 1.0 means that no shine is running; Update starts one by setting the value to 0.0.
    mShine = 1.0;
    mNextShine = mUpdateCount + 1000 + Quib::RandomNumber() % 2000;
    ResetHintDelays();
}

GameButton* GameScreen::MakeHudButton(int32_t theId, int32_t theImage, int32_t theX, int32_t theY)
{
    // The picture holds three frames side by side, so the button is a third of its width: 120
    // pixels give a button 40 wide. Without the picture the button still gets a 40 by 40 area.
    Quib::Image* anImage = mApp->GetImage(theImage);
    GameButton* aButton = MakeButton(mApp, theId, this, "", 1, anImage, 3);
    if (anImage != nullptr)
        aButton->Resize(theX, theY, anImage->GetWidth() / 3, anImage->GetHeight());
    else
        aButton->Resize(theX, theY, 40, 40);
    aButton->mPressSound = SOUND_GENERAL_CLICK;
    return aButton;
}

GameScreen::~GameScreen()
{
    FadeOutSong(mApp, MUSIC_IN_GAME);
    mApp->FreeImageGroupCaches(GROUP_PUZZLE);
    DeleteGuide(this);
    // The screen leaves the widget manager while its parts still exist, so the manager is not left
    // holding a screen whose board and buttons are gone.
    if (mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(this);
    delete mHintBubbles;
    delete mGrid;
    delete mTileMaster;
    // Deleting a null pointer does nothing, but calling a method on one is not allowed, hence the
    // test: the supply is null until the first StartPuzzle.
    if (mTileQueue != nullptr)
        mTileQueue->Clear();
    delete mTileQueue;
    delete mSnapshot;
    delete mResetButton;
    delete mHintButton;
    delete mUndoButton;
    delete mMenuButton;
    delete mLeaveButton;
    delete mLeaveCaveButton;
}

bool GameScreen::IsExpertPlayer() const
{
    // Without a user manager or a current user the player counts as no expert and gets the HINT
    // and UNDO buttons.
    User* aUser = mApp->mUserManager != nullptr ? mApp->mUserManager->GetCurrentUser() : nullptr;
    return aUser != nullptr && aUser->mExpertMode;
}

bool GameScreen::IsGamePaused() const
{
    return mApp->IsPaused();
}

void GameScreen::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Quib::Widget::Resize(theX, theY, theWidth, theHeight);
    Quib::Image* anImage = mApp->GetImage(IMAGE_BACKTOTEMPLE);
    // Both plaques take the temple picture's size and the same place, since one of them is hidden
    // once a puzzle has started. Without the picture the size is 0 by 0.
    int32_t aWidth = anImage != nullptr ? anImage->GetWidth() / 3 : 0;
    int32_t aHeight = anImage != nullptr ? anImage->GetHeight() : 0;
    // The picture's top rim is empty, so the plaque may reach above the window.
    mLeaveButton->Resize(theX + 6, theY - 3, aWidth, aHeight);
    mLeaveCaveButton->Resize(theX + 6, theY - 3, aWidth, aHeight);
}

// ---- Starting a puzzle ------------------------------------------------------------------------------

bool GameScreen::StartPuzzle(bool theContinue)
{
    mApp->Pause(false);
    // The board and the supply are made on the first start and kept for later ones; LoadPuzzle
    // refills them. The tile master below is built anew on each start, so nothing of its old state
    // carries over a restart.
    if (mGrid == nullptr)
        mGrid = new Mozar::OldGrid(mApp->GetPuzzleHost(), 16, 16, Quib::Point(kBoardX, kBoardY), false, false);
    if (mTileQueue == nullptr)
        mTileQueue = new TileQueue(mApp, Quib::Point(kQueueX, kQueueY));
    delete mTileMaster;
    mTileMaster = new TileMaster(mApp, mGrid);
    // The new tile master has had no mouse event yet, so the pointer's last known position is
    // played to the screen again.
    if (mWidgetManager != nullptr)
        MouseMove(mWidgetManager->mMouseX, mWidgetManager->mMouseY);
    // Swapping with an empty vector gives the memory back as well as clearing the list. It has to
    // come before LoadPuzzle, which may bring a stored unfinished state back.
    std::vector<Mozar::Move>().swap(mMoves);
    mPuzzleIndex = mApp->mLevelData != nullptr ? mApp->mLevelData->mCurrentPuzzle : -1;

    // Cleared before loading, so that a fault from an earlier start is not reported for this one.
    mPuzzleFault.clear();
    mPuzzleFaultFile.clear();
    try {
        LoadPuzzle(theContinue);
    } catch (const Utility::Exception& anError) {
        mPuzzleFault = anError.what();
        // Asking for the file's name can throw too, so it has its own try; otherwise the second
        // exception would leave StartPuzzle instead of the false its callers expect.
        try {
            mPuzzleFaultFile = std::string("levels/") + mApp->GetPuzzleHost()->GetCurrentPuzzleFile();
        } catch (const Utility::Exception&) {
            mPuzzleFaultFile = "levels/levels.txt"; // the index names no such puzzle
        }
        return false;
    }

    // The record is looked up by the puzzle's id, so this must follow the load.
    PuzzleRecord* aRecord = CurrentRecord(mApp, mGrid);
    if (mApp->mLevelData != nullptr && mApp->mLevelData->mCurrentLevel == "Tutorial") {
        mIsTutorial = true;
        // Index 8, the ninth puzzle counting from zero, is the one tutorial puzzle that keeps its
        // buttons. DrawSidebar and the expert sign test the same index, so the three places must
        // change together.
        if (mPuzzleIndex != 8) {
            for (GameButton* aButton : {mResetButton, mHintButton, mUndoButton})
                if (aButton != nullptr)
                    aButton->SetVisible(false);
        }
        MakeGuide(this);
    } else if (aRecord != nullptr && mApp->mMaxedScores != nullptr &&
               aRecord->mBestMoves <= mApp->mMaxedScores->GetMoves(mGrid->GetUuid())) {
        // Reached when the player's best is as low as the known best or lower: 42 moves against a
        // known 42 counts, 43 does not. The flag switches the side bar to the layout with the
        // time.
        mMovesMaxed = true;
    }
    (mIsTutorial ? mLeaveButton : mLeaveCaveButton)->SetVisible(false);
    MarkDirty();
    return true;
}

void GameScreen::LoadPuzzle(bool theContinue)
{
    // The grid builds "levels/" + the index's file name and refuses names that leave the folder.
    mGrid->LoadCurrentPuzzle();
    // The stored state goes on before the tiles are counted, so the supply is filled for the board
    // as it now stands, not as the file describes it.
    RestoreProgress(theContinue);
    int32_t aTilesLeft, aTargets;
    mGrid->GetTileCounts(aTilesLeft, aTargets);
    mTileQueue->Reset(aTilesLeft);
}

void GameScreen::Restart(bool theConfirmed)
{
    // RESET paused the game when it asked its question, so both answers resume; a refusal ends
    // there with the board untouched.
    mApp->Pause(false);
    if (!theConfirmed)
        return;
    // The old guide goes first, because StartPuzzle makes a new one for a tutorial puzzle.
    DeleteGuide(this);
    // A file damaged since the puzzle started: back to the temple, which leaves it out.
    if (!StartPuzzle(false))
        mApp->LeaveDamagedPuzzle();
}

void GameScreen::PushQueueTile()
{
    if (mGrid != nullptr && mTileQueue != nullptr)
        mTileQueue->AddTile();
}

void GameScreen::TakeQueueTile()
{
    if (mGrid != nullptr && mTileQueue != nullptr)
        mTileQueue->RemoveTile();
}

void GameScreen::HandlePaused(bool theWasPaused, bool theIsPaused, int /*theCount*/)
{
    // Only a change between running and paused counts. A further pause on top of one that is
    // already in force alters neither field.
    if (theWasPaused && !theIsPaused)
        mUnpauseUpdate = mUpdateCount;
    else if (!theWasPaused && theIsPaused)
        mShowPauseOverlay = true;
}

void GameScreen::ClearPause()
{
    mApp->Pause(false);
    mPauseFade = 0.0;
}

void GameScreen::OnOptionsClosed()
{
    mApp->Pause(false);
    // Hints may have been switched off in the options, so a bubble still waiting or showing is
    // taken away at once.
    if (mApp->AreHintsDisabled()) {
        CancelHint();
        mHintBubbles->DismissAll();
    }
}

void GameScreen::StopBlinking()
{
    if (mGrid != nullptr)
        mGrid->StopBlinking();
}

// ---- Per update ------------------------------------------------------------------------------------------

void GameScreen::Update()
{
    // A window without the focus and its overlay fully shown: everything stands still.
    if (!mApp->mHasFocus && mPauseFade >= 1.0)
        return;
    // Read once, so that the whole update works with one answer even if a step below pauses or
    // resumes the game.
    bool aPaused = IsGamePaused();

    // Idle watch: a long time without progress makes the HINT button glow, once per screen.
    if (!mIdleGlowDone && mGrid != nullptr) {
        // A change in the number of empty targets starts the count again, and a pause holds it
        // still. At 4500 unpaused updates without a change the watch ends for good, even when
        // hints are off or there is no button to glow.
        if (mGrid->GetEmptyTargetCount() != mIdleTargets) {
            mIdleTargets = mGrid->GetEmptyTargetCount();
            mIdleUpdates = 0;
        } else if (!aPaused && ++mIdleUpdates == 4500) {
            if (!mApp->AreHintsDisabled() && mHintButton != nullptr)
                mHintButton->SetGlow(true, 5, true, 100, 0);
            mIdleGlowDone = true;
        }
    }

    Quib::Widget::Update();
    UpdateGuide(this);

    // Now and then a shine runs over the board's frame.
    if (mUpdateCount >= mNextShine && mShine == 1.0) {
        // The shine climbs from 0 to 1 in steps of 0.003, about 334 updates. The next one is due
        // at least 1000 updates after this start, so two do not overlap. The test for exactly 1.0
        // works because std::min below clamps to that value.
        mShine = 0.0;
        mNextShine = mUpdateCount + 1000 + Quib::RandomNumber() % 2000;
    }
    if (mShine < 1.0) {
        mShine = std::min(1.0, mShine + 0.003);
        MarkDirty();
    }

    if (!aPaused) {
        // The start sting waits for the help screen; the music follows it.
        if (mStartCountdown == -1 && mApp->mHelpScreen == nullptr) {
            mStartCountdown = 150;
            mApp->PlaySample(SOUND_START_OF_PUZZLE);
        }
        if (mStartCountdown > 0 && --mStartCountdown == 0 && (mGrid == nullptr || !mGrid->IsSolved()))
            PlayMusic(mApp, MUSIC_IN_GAME, false);
        if (mGrid != nullptr) {
            mGrid->Update();
            // The first pass celebrates, sets the count to 60 and takes it to 59 at once; the
            // sixtieth pass reaches 0 and hands over. HandOver then blocks input, which closes
            // this branch. Without that, the 0 would start the celebration again on the next
            // update.
            if (!mApp->IsInputBlocked() && mGrid->IsSolveAnimationDone()) {
                if (mResultCountdown == 0) {
                    mTileMaster->Celebrate();
                    mResultCountdown = kResultDelay;
                }
                if (--mResultCountdown == 0)
                    HandOver();
            }
            mTileQueue->Update();
            mTileMaster->Update();
        }
    }

    // The pause overlay fades in while paused, out otherwise.
    if (mShowPauseOverlay && aPaused) {
        if (mPauseFade < 1.0)
            MarkDirty();
        mPauseFade = std::min(1.0, mPauseFade + 0.05);
    } else {
        mPauseFade = std::max(0.0, mPauseFade - 0.075);
        mShowPauseOverlay = false;
        MarkDirty();
    }

    if (!aPaused) {
        // A lesson step runs on every fifth update, and not while mLessonWait is counting down, so
        // delays counted in lesson ticks last five times as many updates.
        if (mGrid != nullptr && mHintBubbles != nullptr && mLessonWait <= 0 && mUpdateCount % 5 == 0)
            RunLesson(mGrid->GetUuid());
        if (mLessonWait > 0)
            mLessonWait--;
        // The hints are cleared on each update while the board is solved, but mSolveHandled lets
        // the tile master be frozen just once.
        if (mGrid != nullptr && mGrid->IsSolved()) {
            CancelHint();
            mHintBubbles->DismissAll();
            if (!mSolveHandled) {
                mSolveHandled = true;
                mTileMaster->Freeze();
            }
        }
        UpdateHintButtons();
    } else {
        // A pause drops the lesson's wait and its bubbles, so after resuming the lesson may speak
        // at the next fifth update.
        mLessonWait = 0;
        CancelHint();
        mHintBubbles->DismissAll();
    }
}

void GameScreen::HandOver()
{
    {
        // The snapshot holds the board alone, so the board is moved to the corner for this
        // drawing; at its window place of 246, 78 much of it would fall outside the 320 pixel
        // square. The origin is put back because the screen goes on drawing the same board. The
        // inner block ends the Graphics before the image is handed on.
        Quib::Graphics g(mSnapshot);
        Quib::Point anOrigin = mGrid->GetOrigin();
        mGrid->SetOrigin(Quib::Point(0, 0));
        mGrid->Draw(&g, false, true, true);
        mGrid->SetOrigin(anOrigin);
    }
    PuzzleResult aResult;
    aResult.mTimeMs = mGrid->GetPlayTime();
    aResult.mMoves = mGrid->GetMoveCount();
    aResult.mSolution = mGrid->GetMovesText();
    aResult.mLevelText = mGrid->GetLevelText();
    if (mApp->mLevelData != nullptr)
        mApp->mLastPlayedPuzzle = mApp->mLevelData->mCurrentPuzzle;
    // The id and title are kept in locals because the call takes pointers to them, which must stay
    // valid until it returns.
    Uuid aUuid = mGrid->GetUuid();
    std::string aTitle = mGrid->GetTitle();
    mApp->OnPuzzleFinished(mSnapshot, kBoardX, kBoardY, aResult, &aUuid, aTitle.c_str());
    mApp->SetInputBlocked(true);
}

// ---- Drawing ---------------------------------------------------------------------------------------------

void GameScreen::Draw(Quib::Graphics* g)
{
    // The layers run from back to front: playfield and shine, side bar, board, supply, pause
    // canvas, tile master, then the pause shade and words. The canvas thus covers the board, while
    // the tile master stands in front of it but under the shade.
    PuzzleRecord* aRecord = CurrentRecord(mApp, mGrid);
    std::string aBestTime = aRecord != nullptr ? FormatTime(aRecord->mBestTime, 2) : std::string();

    Quib::Image* aPlayfield = mApp->GetImage(IMAGE_PLAYFIELD);
    if (aPlayfield != nullptr) {
        g->DrawImage(aPlayfield, 0, 0);
        if (mShine < 1.0) {
            // The frame round the board lights up again in place, additively.
            Quib::Graphics aShine(*g);
            // The mode and colour are set on a copy of the Graphics, so they do not leak into
            // later drawing. The strength follows half a sine wave: 0 at the start, 60 when mShine
            // is 0.5, and 0 again at the end.
            aShine.SetDrawMode(1);
            aShine.SetColorizeImages(true);
            aShine.SetColor(Quib::Color(128, 200, 255, static_cast<int32_t>(std::sin(mShine * 3.1415926535) * 60)));
            // The four pieces frame a hole from 240, 73 to 570, 402. The board starts at 246, 78
            // inside it and is not lit.
            const Quib::Rect kPieces[] = {{170, 0, 470, 73},
                                          {170, 402, 470, 78},
                                          {170, 73, 70, 329},
                                          {570, 73, 70, 329}};
            for (const Quib::Rect& aPiece : kPieces)
                aShine.DrawImage(aPlayfield, aPiece.mX, aPiece.mY, aPiece);
        }
    }

    DrawSidebar(g);

    if (mGrid != nullptr) {
        if (!mIsTutorial) {
            Quib::Graphics aText(*g);
            aText.SetColor(Quib::Color(255, 255, 255));
            // Without a record the personal-best row is missing, and the large number moves 7
            // pixels down. With mMovesMaxed the rows of the moves block stand 46 pixels higher
            // (178 instead of 224), which leaves room for the time below.
            int32_t d = aRecord != nullptr ? 0 : 7;
            bool m = mMovesMaxed;
            int32_t aKnownBest = mApp->mMaxedScores != nullptr ? mApp->mMaxedScores->GetMoves(mGrid->GetUuid()) : 0;
            aText.SetFont(mApp->GetFont(FONT_VERDANA18_BOLD));
            if (aText.GetFont() != nullptr)
                DrawCentred(&aText, Number(mGrid->GetMoveCount()), 82, (m ? 178 : 224) + d);
            if (aRecord != nullptr) {
                if (Quib::Image* aBest = mApp->GetImage(IMAGE_PERSONAL_BEST))
                    g->DrawImage(aBest, 35, m ? 186 : 232);
                aText.SetFont(mApp->GetFont(FONT_ARIAL10));
                if (aText.GetFont() != nullptr)
                    DrawRightAligned(&aText, Number(aRecord->mBestMoves), 130, m ? 194 : 240);
            }
            if (Quib::Image* aWorld = mApp->GetImage(IMAGE_WORLD_RECORD))
                g->DrawImage(aWorld, 35, m ? 202 : 248);
            aText.SetFont(mApp->GetFont(FONT_ARIAL10));
            if (aText.GetFont() != nullptr)
                DrawRightAligned(&aText, Number(aKnownBest), 130, m ? 210 : 256);
            // The running time and the best time appear in this layout alone, together with the
            // time picture that DrawSidebar adds.
            if (m) {
                aText.SetFont(mApp->GetFont(FONT_VERDANA18_BOLD));
                if (aText.GetFont() != nullptr)
                    DrawCentred(&aText, FormatTime(mGrid->GetPlayTime(), 2), 82, 264 + d);
                aText.SetFont(mApp->GetFont(FONT_ARIAL10));
                if (aRecord != nullptr && aText.GetFont() != nullptr)
                    DrawCentred(&aText, "Best : " + aBestTime, 82, 284);
            }
        }
        bool aMessageOpen = mApp->GetDialog(DIALOG_MESSAGE) != nullptr;
        mGrid->Draw(g, !aMessageOpen, false, true);
    }
    if (mTileQueue != nullptr)
        mTileQueue->Draw(g);

    // The canvas slides down from above the window: its top is at -360 for a fade of 0, at -150
    // for 0.5 and at 60 when fully shown. DrawPause gets the same value, so the words travel with
    // it.
    int32_t aPauseY = -360 + static_cast<int32_t>(420 * mPauseFade);
    if (mPauseFade > 0.0) {
        if (Quib::Image* aCanvas = mApp->GetImage(IMAGE_PAUSECANVAS))
            g->DrawImage(aCanvas, 220, aPauseY);
    }
    if (mTileMaster != nullptr)
        mTileMaster->Draw(g);
    if (mPauseFade > 0.0)
        DrawPause(g, aPauseY);
}

void GameScreen::DrawSidebar(Quib::Graphics* g)
{
    if (mIsTutorial) {
        Quib::Graphics aSidebar(*g);
        bool aLast = mPuzzleIndex == 8;
        if (Quib::Image* anImage = mApp->GetImage(aLast ? IMAGE_SIDEBAR_TUTALT : IMAGE_SIDEBAR_TUT))
            aSidebar.DrawImage(anImage, 0, 0);
        aSidebar.SetColor(Quib::Color(255, 255, 255));
        Quib::Font* aFont = mApp->GetFont(FONT_GARAMOND14);
        aSidebar.SetFont(aFont);
        // A tutorial longer than its text table shows no text for the puzzles past the table.
        const char* aText = nullptr;
        // A solved board replaces the lesson's text, whichever puzzle it is.
        if (mGrid != nullptr && mGrid->IsSolved())
            aText = "Well done!\nYou completed the puzzle.";
        else if (mPuzzleIndex >= 0 && mPuzzleIndex < kTutorialPuzzleCount)
            aText = gTutorialTexts[mPuzzleIndex];
        if (aText != nullptr && aFont != nullptr)
            DrawWrappedText(&aSidebar, Quib::Rect(17, aLast ? 212 : 222, 130, 191), aText, aFont->GetLineSpacing() + 2,
                            0);
        DrawGuide(this, &aSidebar);
    } else if (mMovesMaxed) {
        if (Quib::Image* aTime = mApp->GetImage(IMAGE_TIME))
            g->DrawImage(aTime, 0, 114);
    }
    // In the tutorial the expert sign appears with puzzle 8 alone, the one that keeps its buttons.
    if (IsExpertPlayer() && (!mIsTutorial || mPuzzleIndex == 8)) {
        if (Quib::Image* anExpert = mApp->GetImage(IMAGE_EXPERTMODE))
            g->DrawImage(anExpert, 60, 343);
    }
}

void GameScreen::DrawPause(Quib::Graphics* g, int32_t theY)
{
    Quib::Graphics aShade(*g);
    aShade.SetColorizeImages(true);
    // At full fade the black has an alpha of 128, about half. The rectangle starts at x 170, so
    // the side bar stays bright.
    aShade.SetColor(Quib::Color(0, 0, 0, static_cast<int32_t>(mPauseFade * 128)));
    aShade.FillRect(170, 0, 470, 480);

    Quib::Graphics aText(*g);
    aText.SetFont(mApp->GetFont(FONT_PRAITOR36));
    aText.SetColor(Quib::Color(255, 255, 255));
    if (aText.GetFont() != nullptr)
        DrawCentred(&aText, "PAUSED", 405, theY + 170);
    // The resume line would be wrong under a question (the options, the reset question): a click
    // there answers the question, it does not resume.
    if (mApp->GetDialog(DIALOG_OPTIONS) == nullptr && mApp->GetDialog(DIALOG_RESET_PUZZLE) == nullptr) {
        aText.SetFont(mApp->GetFont(FONT_PRAITOR24));
        if (aText.GetFont() != nullptr) {
            // The line is drawn twice: first in black, 2 pixels right and down as a shadow, then
            // in yellow on top. 405 is the middle of the play area, 170 + 470 / 2.
            aText.SetColor(Quib::Color(0, 0, 0));
            DrawCentred(&aText, "CLICK ANYWHERE TO RESUME", 407, theY + 217);
            aText.SetColor(Quib::Color(253, 209, 91));
            DrawCentred(&aText, "CLICK ANYWHERE TO RESUME", 405, theY + 215);
        }
    }
}

// ---- Keys and buttons ------------------------------------------------------------------------------------

void GameScreen::KeyDown(int theKey)
{
    // A held key can send KeyDown repeatedly. mSpaceDown lets the first one through and ignores
    // the rest until KeyUp, or the pause would flip back and forth.
    if (theKey == kSpaceKey && !mSpaceDown) {
        mSpaceDown = true;
        mApp->Pause(!mApp->IsPaused());
    }
}

void GameScreen::KeyUp(int theKey)
{
    if (theKey == kSpaceKey)
        mSpaceDown = false;
}

void GameScreen::OnButtonRelease(int theId)
{
    // A button ends a running pause first; RESET, MENU and HINT then pause again for what they
    // open. On a solved board the cases below do nothing, so the hand-over to the results is not
    // disturbed.
    if (mApp->IsPaused())
        mApp->Pause(false);
    if (mGrid == nullptr)
        return;
    bool aSolved = mGrid->IsSolved();
    switch (theId) {
    case GAMESCREEN_UNDO:
        if (!aSolved)
            UndoLastMove();
        break;
    case GAMESCREEN_RESET:
        if (!aSolved) {
            mApp->Pause(true);
            mApp->ShowResetPuzzleDialog();
        }
        break;
    case GAMESCREEN_MENU:
        if (!aSolved) {
            // The dialog has to be opened before it can be fetched by its id and moved to the
            // middle of the play area.
            ShowOptionsDialog(mApp, true);
            mApp->CenterInPlayArea(mApp->GetDialog(DIALOG_OPTIONS));
            mApp->Pause(true);
        }
        break;
    case GAMESCREEN_LEAVE:
        if (!aSolved && mApp->mResultsScreen == nullptr) {
            // Progress is stored before leaving, while the screen still has its board and move
            // list.
            SaveProgress();
            mApp->LeaveGame();
        }
        break;
    case GAMESCREEN_HINT:
        if (!aSolved) {
            mApp->Pause(true);
            mApp->OpenSolutionScreen();
        }
        break;
    default:
        break;
    }
}
