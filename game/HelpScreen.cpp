// The help screen and its two boards.
#include "game/HelpScreen.h"

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"
#include "game/TileMaster.h"
#include "platform/DebugOutput.h"
#include "puzzle/Exception.h"
#include "puzzle/OldGrid.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

namespace {

// Null without a user manager or a current user, so callers must check the result.
User* CurrentUser(GameApp* theApp)
{
    return theApp->mUserManager != nullptr ? theApp->mUserManager->GetCurrentUser() : nullptr;
}

// The pointer's x above a column of the demo board.
double PointerX(int32_t theColumn)
{
    // Neighbouring columns lie 20 pixels apart: column 6 gives (30 + 25) * 4 = 220, the pointer's
    // starting place, and column 4 gives 180.
    return (5.0 * theColumn + 25.0) * 4.0;
}

// The veil over the board that waits for its turn: black, as dark as its cover (at most 200).
Quib::Color CoverColor(double theCover)
{
    return Quib::Color(0, 0, 0, std::min(static_cast<int32_t>(theCover), 200));
}

} // namespace

// ---- Both boards -------------------------------------------------------------------------------------------

HelpBoard::HelpBoard(GameApp* theApp, int32_t theState) : mApp(theApp), mState(theState)
{
    mHasHoles = true;
    mIsTranslucent = true;
}

bool HelpBoard::UpdateTurn(double theUncoverStep)
{
    // Without focus even the cover stands still, so a turn resumes exactly where it stopped.
    if (!mApp->mHasFocus)
        return false;
    Quib::Widget::Update();
    if (mState != HELP_RUNNING) {
        // A full cover of 200 takes 134 updates to build at this rate.
        mCover = std::min(200.0, mCover + 1.5);
        return false;
    }
    mCover = std::max(0.0, mCover - theUncoverStep);
    return true;
}

// ---- The scripted board ---------------------------------------------------------------------------------

HelpDemoBoard::HelpDemoBoard(GameApp* theApp) : HelpBoard(theApp, HELP_RUNNING)
{
    mGrid = new Mozar::OldGrid(theApp->GetPuzzleHost(), 12, 12, Quib::Point(15, -30), false, false);
    mGrid->SetOrigin(Quib::Point(100, -40));
    mGrid->SetGlintEnabled(false);
    mGrid->mNotifyApp = false;
    mTileMaster = new TileMaster(theApp, mGrid);
    mTileMaster->SetAim(6, 1);
    mGrid->SetCell(6, 4, Mozar::CELL_TARGET);
    mGrid->SetCell(6, 6, Mozar::CELL_TARGET);
    mGrid->SetCell(6, 7, Mozar::CELL_FIXED);
    // A target the script never fills: the board never counts as solved.
    mGrid->SetCell(0, 0, Mozar::CELL_TARGET);
    mGrid->SetAim(6, Mozar::DIR_RIGHT);
    // Counted after the last SetCell, so that the counts take in the cells placed above.
    mGrid->CountCells();
    mGrid->CountTilesLeft();
}

HelpDemoBoard::~HelpDemoBoard()
{
    // The tile master was built on the grid, so it goes first.
    delete mTileMaster;
    delete mGrid;
}

// At 0.015 per update a glide takes 67 updates. The script allows for that: a glide begun at step
// 75 ends at 142, before the throw at 150.
void HelpDemoBoard::Glide(int32_t theFrom, int32_t theTo)
{
    mPointerFrom = PointerX(theFrom);
    mPointerTo = PointerX(theTo);
    mPointerProgress = 0.0;
    mPointerSpeed = 0.015;
}

// Tiles are shot in columns 6, 5 and 4 and pulled in 4, 5 and 6, the last one first, which brings
// cursor and pointer back to column 6 for the next round. When moving a step, keep each SetCursor
// between its glide and its throw.
void HelpDemoBoard::RunScript(int32_t theStep)
{
    auto aThrow = [this](bool theShot) {
        if (theShot)
            mGrid->Shoot(true);
        else
            mGrid->Pull(true, false);
        mTileMaster->Throw();
        mPointerFlash = 1.0;
    };
    switch (theStep) {
    // The counter is raised before the script runs, so the very first update is step 1; step 0
    // comes only after a full round.
    case 1:
        mGrid->SetCursor(6, 6, true);
        break;
    case 50:
        aThrow(true);
        break;
    case 75:
        Glide(6, 5);
        break;
    case 100:
        mGrid->SetCursor(5, 6, true);
        break;
    case 150:
        aThrow(true);
        break;
    case 175:
        Glide(5, 4);
        break;
    case 200:
        mGrid->SetCursor(4, 6, true);
        break;
    case 250:
        aThrow(true);
        break;
    case 315:
        mTileMaster->StartIdleSoon();
        break;
    case 500:
        aThrow(false);
        break;
    case 525:
        Glide(4, 5);
        break;
    case 550:
        mGrid->SetCursor(5, 6, true);
        break;
    case 600:
        aThrow(false);
        break;
    case 625:
        Glide(5, 6);
        break;
    case 650:
        mGrid->SetCursor(6, 6, true);
        break;
    case 700:
        aThrow(false);
        break;
    case 790:
        mTileMaster->StartIdleSoon();
        break;
    // The last step only reports the end; HelpScreen::Update then hands the turn to the other
    // board.
    case kScriptLength - 1:
        mState = HELP_FINISHED;
        break;
    default:
        break;
    }
}

void HelpDemoBoard::Update()
{
    // The demonstration plays while its cover lifts.
    if (!UpdateTurn(1.5))
        return;
    mCounter++;
    mPointerProgress += mPointerSpeed;
    // Stops the glide at its end; the progress may overshoot slightly, to 1.005, which is a tenth
    // of a pixel over one column.
    if (mPointerProgress >= 1.0 || mPointerProgress <= 0.0)
        mPointerSpeed = 0.0;
    // Dimmed before the script runs, so a throw in this update shows its flash at full strength.
    // It then fades over 34 updates.
    mPointerFlash = std::max(0.0, mPointerFlash - 0.03);
    RunScript(mCounter % kScriptLength);
    mGrid->Update();
    mTileMaster->Update();
    MarkDirty();
}

void HelpDemoBoard::Draw(Quib::Graphics* g)
{
    mGrid->Draw(g, true, false, true);
    mTileMaster->Draw(g);
    Quib::Image* aPointer = mApp->GetImage(IMAGE_CURSOR_POINTER);
    if (aPointer == nullptr)
        return;
    float aX = static_cast<float>(mPointerFrom + (mPointerTo - mPointerFrom) * mPointerProgress - 14.0);
    g->DrawImageF(aPointer, aX, 70.0f);
    if (mPointerFlash > 0.0) {
        // Works on a copy of the graphics, so the draw mode and colour do not carry over to
        // whatever is drawn next with g.
        Quib::Graphics aFlash(*g);
        aFlash.SetDrawMode(1);
        aFlash.SetColorizeImages(true);
        aFlash.SetColor(Quib::Color(255, 255, 255, static_cast<int32_t>(mPointerFlash * 255)));
        aFlash.DrawImageF(aPointer, aX, 70.0f);
    }
}

// ---- The replaying board --------------------------------------------------------------------------------

HelpReplayBoard::HelpReplayBoard(GameApp* theApp) : HelpBoard(theApp, HELP_WAITING)
{
    mGrid = new Mozar::OldGrid(theApp->GetPuzzleHost(), 16, 16, Quib::Point(5, -43), false, false);
    mGrid->SetGlintEnabled(false);
    mGrid->mNotifyApp = false;
    mHasLevel = LoadHelpLevel();
    StartHelpReplay();
}

HelpReplayBoard::~HelpReplayBoard()
{
    delete mGrid;
}

bool HelpReplayBoard::LoadHelpLevel()
{
    // A missing or damaged help puzzle must not end the game from its help screen.
    try {
        mGrid->LoadLevel(mLevelPath.c_str());
        return true;
    } catch (const Utility::Exception& anError) {
        Platform::DebugOutput(std::string("HelpReplayBoard: ") + anError.what() + "\n");
        // A load that failed midway may have left cells behind; clearing keeps the board empty as
        // mHasLevel = false implies.
        mGrid->Clear();
        return false;
    }
}

// Called at construction and at the end of each turn, so the replay stands ready at its start
// while the board waits. The update count is reset even without a level, because IsTurnDone relies
// on it.
void HelpReplayBoard::StartHelpReplay()
{
    mTurnUpdates = 0;
    if (!mHasLevel)
        return;
    mGrid->StartReplay(false);
    mGrid->SetReplayDelay(100);
    mGrid->PlayReplay();
}

bool HelpReplayBoard::IsTurnDone() const
{
    if (mGrid->IsSolved())
        return true;
    // Without a replay that can solve the board, the turn ends after a while all the same.
    bool aStuck = !mGrid->mReplayActive || (mGrid->IsReplayFinished() && !mGrid->mTilesMoving);
    return aStuck && mTurnUpdates >= kUnsolvedTurnLimit;
}

// A turn runs through the replay, a wait of 100 updates, a fade-out, a reload behind the full
// cover and a fade back in, and then reports HELP_FINISHED.
void HelpReplayBoard::Update()
{
    // The replay waits until its cover has gone.
    if (!UpdateTurn(1.0) || mCover > 0.0)
        return;
    mGrid->Update();
    mTurnUpdates++;
    if (mSolvedWait > 0 && --mSolvedWait == 0) {
        mFadePhase = 2;
        mFadeAlpha = 0;
    }
    // The alpha here belongs to the picture that hides the board: it climbs by 2 to 255 in 128
    // updates. The level is reloaded at that point, when Draw shows nothing of the board, so the
    // jump back to the start stays unseen.
    if (mFadePhase == 2) {
        mFadeAlpha += 2;
        if (mFadeAlpha >= 255) {
            if (mHasLevel)
                LoadHelpLevel();
            mFadePhase = 1;
            mFadeAlpha = 255;
        }
    } else if (mFadePhase == 1) {
        mFadeAlpha -= 2;
        if (mFadeAlpha < 1) {
            mState = HELP_FINISHED;
            // Must come before the IsTurnDone test below: a board without a replay would otherwise
            // still be past its update limit and begin another ending at once.
            StartHelpReplay();
            mFadeAlpha = 0;
            mFadePhase = 0;
        }
    }
    // IsTurnDone stays true during the wait and the fade-out, so the other conditions keep the
    // ending from starting over each update.
    if (IsTurnDone() && mFadePhase == 0 && mFadeAlpha != 255 && mSolvedWait == 0) {
        mSolvedWait = 100;
        mFadeAlpha = 0;
        mFadePhase = 0;
    }
    MarkDirty();
}

void HelpReplayBoard::Draw(Quib::Graphics* g)
{
    // Fully faded, the board would be hidden anyway, and the help picture behind it already shows.
    if (mFadeAlpha == 255)
        return;
    if (mHasLevel)
        mGrid->Draw(g, true, false, true);
    // The part of the help picture under the board covers it as the fade goes on.
    if (Quib::Image* aBack = mApp->GetImage(IMAGE_HELPBACK)) {
        Quib::Graphics aCover(*g);
        aCover.SetColorizeImages(true);
        aCover.SetColor(Quib::Color(255, 255, 255, mFadeAlpha));
        // The piece lines up with the picture drawn by HelpPicture at (19, 146): with the screen
        // at (0, 0) this board sits at (330, 150), so -7 and -4 lead to (323, 146), which is 19 +
        // 304 and 146 + 0. Change these numbers together with the positions in HelpScreen::Resize.
        aCover.DrawImage(aBack, -7, -4, Quib::Rect(304, 0, 296, 268));
    }
}

// ---- The screen -----------------------------------------------------------------------------------------

HelpPicture::HelpPicture(GameApp* theApp) : mApp(theApp)
{
    Resize(0, 0, 640, 480);
}

void HelpPicture::Draw(Quib::Graphics* g)
{
    if (Quib::Image* aBack = mApp->GetImage(IMAGE_HELPBACK))
        g->DrawImage(aBack, 19, 146);
}

HelpScreen::HelpScreen(GameApp* theApp) : mApp(theApp)
{
    mDemoBoard = new HelpDemoBoard(theApp);
    mReplayBoard = new HelpReplayBoard(theApp);
    mPicture = new HelpPicture(theApp);
    mDontShowBox = new Quib::Checkbox(theApp->GetImage(IMAGE_CHECKBOX_UNCHECKED),
                                      theApp->GetImage(IMAGE_CHECKBOX_CHECKED), 0, this);
    User* aUser = CurrentUser(theApp);
    // The box holds the opposite of the user's setting; without a user it starts unchecked.
    mDontShowBox->SetChecked(aUser != nullptr && !aUser->GetShowHelp(), false);
    mOkButton = MakeButton(theApp, 0, this, "OK", 1, nullptr, 3);
    AddControl(mPicture);
    AddControl(mReplayBoard);
    AddControl(mDemoBoard);
    AddControl(mOkButton);
    AddControl(mDontShowBox);
}

HelpScreen::~HelpScreen()
{
    mApp->FreeImageGroupCaches(GROUP_HELP);
    // Leaves the manager while the controls still exist, since DetachFromManager reads the
    // checkbox; the deletes follow.
    if (mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(this);
    delete mDemoBoard;
    delete mReplayBoard;
    delete mPicture;
    delete mDontShowBox;
    delete mOkButton;
}

void HelpScreen::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Quib::Widget::Resize(theX, theY, theWidth, theHeight);
    mDemoBoard->Resize(theX, theY + 150, 283, 265);
    mReplayBoard->Resize(theX + 330, theY + 150, 290, 265);
    // The button keeps its own height and ends 5 pixels above the bottom and 15 from the right
    // edge. The box is placed from the same line, so the two move together.
    int32_t aButtonY = theY + theHeight - mOkButton->mHeight - 5;
    mOkButton->Resize(theX + theWidth - 165, aButtonY, 150, mOkButton->mHeight);
    Quib::Image* aBox = mApp->GetImage(IMAGE_CHECKBOX_CHECKED);
    mDontShowBox->Resize(theX + 20, aButtonY + 7, aBox != nullptr ? aBox->GetWidth() : 20,
                         aBox != nullptr ? aBox->GetHeight() : 20);
}

void HelpScreen::AttachToManager(Quib::WidgetManager* theManager)
{
    // The base class goes first, since the calls below reorder widgets that must already be with
    // the manager. Each call places a widget behind the one placed before it, so their order
    // matters too. The boards end up behind this screen so that its Draw can lay the veils and the
    // front picture over them.
    ScreenWithControls::AttachToManager(theManager);
    // Back to front: picture, demo board, replay board, this screen, button, box.
    theManager->PutBehind(mReplayBoard, this);
    theManager->PutBehind(mDemoBoard, mReplayBoard);
    theManager->PutBehind(mPicture, mDemoBoard);
}

void HelpScreen::DetachFromManager(Quib::WidgetManager* theManager)
{
    ScreenWithControls::DetachFromManager(theManager);
    // The choice is stored here, on leaving, not when the box is toggled. Without a user it is
    // dropped.
    if (User* aUser = CurrentUser(mApp))
        aUser->SetShowHelp(!mDontShowBox->IsChecked());
}

void HelpScreen::Update()
{
    if (!mApp->mHasFocus)
        return;
    Quib::Widget::Update();
    // HELP_FINISHED lasts only until this hand-over, which sets both states together so that one
    // board runs while the other waits. The covers follow in the boards' own updates.
    if (mDemoBoard->mState == HELP_FINISHED) {
        mDemoBoard->mState = HELP_WAITING;
        mReplayBoard->mState = HELP_RUNNING;
    }
    if (mReplayBoard->mState == HELP_FINISHED) {
        mDemoBoard->mState = HELP_RUNNING;
        mReplayBoard->mState = HELP_WAITING;
    }
}

void HelpScreen::Draw(Quib::Graphics* g)
{
    Quib::Graphics aShade(*g);
    aShade.SetColorizeImages(true);
    // The veils use fixed screen coordinates that match the picture, not the board widgets. They
    // are drawn before the front picture, which therefore stays undimmed.
    if (mDemoBoard->mCover > 0.0) {
        aShade.SetColor(CoverColor(mDemoBoard->mCover));
        aShade.FillRect(19, 146, 283, 265);
    }
    if (mReplayBoard->mCover > 0.0) {
        aShade.SetColor(CoverColor(mReplayBoard->mCover));
        aShade.FillRect(330, 146, 290, 265);
    }
    if (Quib::Image* aFront = mApp->GetImage(IMAGE_HELPFRONT))
        g->DrawImage(aFront, 0, 0);
    Quib::Graphics aText(*g);
    aText.SetFont(mApp->GetFont(FONT_GARAMOND14));
    aText.SetColor(Quib::Color(255, 255, 255));
    // A font that failed to load leaves the box without its label instead of drawing with none.
    if (aText.GetFont() != nullptr)
        aText.DrawString("Don't show this screen again.", mDontShowBox->mX + 32, mDontShowBox->mY + 20);
}

void HelpScreen::CharInput(char /*theChar*/) { }

void HelpScreen::OnButtonRelease(int /*theId*/)
{
    mApp->CloseHelpScreen();
}

void HelpScreen::OnCheckboxToggled(int /*theId*/, bool /*theChecked*/) { }
