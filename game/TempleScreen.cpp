// The temple screen: selection, the animated row scroll, clicks and drawing.
#include "game/TempleScreen.h"

#include <algorithm>
#include <cstdio>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/SoundManager.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameStatics.h"
#include "game/Gods.h"
#include "game/IslandMap.h"
#include "game/ResourceTables.h"
#include "game/Tutorial.h"
#include "game/UnlockEffect.h"
#include "platform/DebugOutput.h"
#include "puzzle/DataFiles.h"
#include "puzzle/Exception.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/OldGrid.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

const TempleLayout gTempleLayout;

namespace {

constexpr int32_t kKeyPageUp = 33;
constexpr int32_t kKeyPageDown = 34;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyDown = 40;
constexpr int32_t kMaxClickPitch = 12;

} // namespace

double TempleClickPitch(int32_t theIndex)
{
    return double(std::clamp(theIndex, 0, kMaxClickPitch));
}

TempleScreen::TempleScreen(GameApp* theApp, Quib::Image* theFadeImage, bool theVisitedBefore) : mApp(theApp)
{
    // The picture is the screen's from the start, whatever fails below.
    if (theFadeImage != nullptr)
        mFadeOverlay = std::make_unique<FadeOverlay>(mApp, theFadeImage, 3);
    User* aUser = TempleUser();
    // The level comes from the player's profile: anything outside the ten levels is the cave.
    mLevel = aUser != nullptr ? aUser->mCurrentLevel : 0;
    if (mLevel < 0 || mLevel >= kLevelCount)
        mLevel = 0;
    LevelData* aLevels = mApp->mLevelData;

    int32_t aFirstUnsolved = FindFirstUnsolved();
    int32_t& aSelection = aLevels->mCurrentPuzzle;
    if (aSelection == -1 || aSelection == 0 || aSelection < aFirstUnsolved)
        aSelection = aFirstUnsolved == -1 ? 0 : aFirstUnsolved;

    mBackButton.reset(MakeButton(mApp, kBackId, this, "", 1, mApp->GetImage(IMAGE_BACKTOISLAND), 3));
    mMorePuzzlesButton.reset(MakeButton(mApp, kMorePuzzlesId, this, "", 1, mApp->GetImage(IMAGE_MOREPUZZLESBUTTON), 3));
    mSkipTutorialButton.reset(MakeButton(mApp, kSkipTutorialId, this, "", 1, mApp->GetImage(IMAGE_SKIPTUTORIAL), 3));
    mMorePuzzlesButton->SetFont(mApp->GetFont(FONT_GARAMOND14));
    mMorePuzzlesButton->SetDisabled(true);
    mMorePuzzlesButton->SetVisible(false);
    mMorePuzzlesButton->SetGlow(true, 4, false, 100, 0);
    mSkipTutorialButton->SetVisible(IsTutorial() && aUser != nullptr && !aUser->mTutorialDone);

    Quib::Image* aTrack = mApp->GetImage(IMAGE_SLIDERBDROP);
    mScrollbar =
        std::make_unique<GameScrollbar>(kScrollbarId, aTrack, mApp->GetImage(IMAGE_SLIDER),
                                        mApp->GetImage(IMAGE_SLIDERUP), mApp->GetImage(IMAGE_SLIDERDOWN), this, this);
    const Quib::Rect aBoard = gTempleLayout.GetBoardRect();
    mScrollbar->ResizeScrollbar(aBoard.mX + aBoard.mWidth, aBoard.mY, aTrack != nullptr ? aTrack->GetWidth() : 0,
                                aBoard.mHeight);
    mScrollbar->SetHideWhenNotNeeded(true);

    mThumbnailGrid = std::make_unique<Mozar::OldGrid>(mApp->GetPuzzleHost(), 16, 16, Quib::Point(0, 0), true, false);

    // The selected puzzle is in view.
    while (mFirstVisible + gTempleLayout.GetPageCount() <= aSelection)
        mFirstVisible += gTempleLayout.mColumns;
    SetScrollbarValue(mFirstVisible / gTempleLayout.mColumns);

    RebuildList();
    if (mApp->mLastPlayedPuzzle >= 0 && mApp->mLastPlayedPuzzle < GetCount())
        mSlots[size_t(mApp->mLastPlayedPuzzle)]->mSweep = kSweepStart;
    UpdateScrollRange();
    mGod = std::make_unique<God>(mApp, mLevel, this, theVisitedBefore ? GREETING_WELCOME_BACK : GREETING_FIRST_WELCOME);
    CheckMysteryUnlock();
    ComposeBackdrop();
    mApp->PlaySample(SOUND_INSIDE_TEMPLE);
    mFirstUnsolved = FindFirstUnsolved();
}

TempleScreen::~TempleScreen()
{
    mApp->FreeImageGroupCaches(GROUP_TEMPLE);
    // The parts go in this order; the members would let them go in another.
    mBackButton.reset();
    mMorePuzzlesButton.reset();
    mSkipTutorialButton.reset();
    mScrollbar.reset();
    mGod.reset();
    mUnlockEffect.reset();
    mThumbnailGrid.reset();
    mBackdrop.reset();
    mFadeOverlay.reset();
}

User* TempleScreen::TempleUser() const
{
    return mApp->mUserManager != nullptr ? mApp->mUserManager->GetCurrentUser() : nullptr;
}

LevelRecords* TempleScreen::LevelRecordsOf() const
{
    User* aUser = TempleUser();
    return aUser != nullptr ? aUser->GetLevelRecords(mLevel) : nullptr;
}

int32_t TempleScreen::GetSelection() const
{
    return mApp->mLevelData->mCurrentPuzzle;
}

void TempleScreen::ComposeBackdrop()
{
    Quib::Image* aBackdrop = mApp->GetImage(IMAGE_SELECTPUZZLEBDROP);
    Quib::Image* aBoard = mApp->GetImage(IMAGE_SELECTPUZZLEBOARD);
    if (aBackdrop == nullptr)
        return;
    mBackdrop = std::make_unique<Quib::MemoryImage>(mApp);
    mBackdrop->Create(aBackdrop->GetWidth(), aBackdrop->GetHeight());
    Quib::Graphics g(mBackdrop.get());
    g.SetColorizeImages(true);
    g.SetColor(gTempleColors[mLevel]);
    g.DrawImage(aBackdrop, 0, 0);
    g.SetColorizeImages(false);
    if (aBoard != nullptr)
        g.DrawImage(aBoard, aBackdrop->GetWidth() - aBoard->GetWidth(), 0);
    // Blitted whole every frame: an opaque picture takes the fast path. The tint keeps the
    // picture's opacity; one with holes keeps the usual path.
    if (Quib::MemoryImage* aLoaded = dynamic_cast<Quib::MemoryImage*>(aBackdrop)) {
        aLoaded->UpdateTransparencyFlags();
        if (!aLoaded->mHasTransparentPixels && !aLoaded->mHasTranslucentPixels)
            mBackdrop->ForceTransparencyFlags(false, false);
    }
}

void TempleScreen::AttachToManager(Quib::WidgetManager* theManager)
{
    Widget::AttachToManager(theManager);
    theManager->AddWidget(mBackButton.get());
    theManager->AddWidget(mScrollbar.get());
    theManager->AddWidget(mMorePuzzlesButton.get());
    theManager->AddWidget(mSkipTutorialButton.get());
    if (mUnlockEffect != nullptr)
        theManager->AddWidget(mUnlockEffect.get());
    if (mFadeOverlay != nullptr)
        theManager->AddWidget(mFadeOverlay.get());
}

void TempleScreen::DetachFromManager(Quib::WidgetManager* theManager)
{
    Widget::DetachFromManager(theManager);
    theManager->RemoveWidget(mBackButton.get());
    theManager->RemoveWidget(mScrollbar.get());
    theManager->RemoveWidget(mMorePuzzlesButton.get());
    theManager->RemoveWidget(mSkipTutorialButton.get());
    if (mUnlockEffect != nullptr)
        theManager->RemoveWidget(mUnlockEffect.get());
    if (mFadeOverlay != nullptr)
        theManager->RemoveWidget(mFadeOverlay.get());
}

void TempleScreen::OrderChanged()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->PutInFront(mScrollbar.get(), this);
}

void TempleScreen::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Widget::Resize(theX, theY, theWidth, theHeight);
    auto aSize = [this](int32_t theImage, int32_t* theWidthOut, int32_t* theHeightOut) {
        Quib::Image* anImage = mApp->GetImage(theImage);
        *theWidthOut = anImage != nullptr ? anImage->GetWidth() : 0;
        *theHeightOut = anImage != nullptr ? anImage->GetHeight() : 0;
    };
    int32_t w = 0;
    int32_t h = 0;
    aSize(IMAGE_BACKTOISLAND, &w, &h);
    // The picture's top rim is empty, so the plaque may reach above the window.
    mBackButton->Resize(theX + 6, theY - 3, 130, h);
    // Centred under the board: the picture holds three looks side by side.
    aSize(IMAGE_MOREPUZZLESBUTTON, &w, &h);
    const Quib::Rect aBoard = gTempleLayout.GetBoardRect();
    mMorePuzzlesButton->Resize(aBoard.mX + aBoard.mWidth / 2 - w / 6, aBoard.mY + aBoard.mHeight - 3, w / 3, h);
    aSize(IMAGE_SKIPTUTORIAL, &w, &h);
    mSkipTutorialButton->Resize(305, 439, w / 3, h);
}

void TempleScreen::UpdateScrollRange()
{
    int32_t aCount = GetCount();
    int32_t aColumns = gTempleLayout.mColumns;
    if (aCount > gTempleLayout.GetPageCount()) {
        mScrollbar->SetMaxValue((aCount + aColumns - 1) / aColumns);
        mScrollbar->SetPageSize(gTempleLayout.mRows);
        mScrollbar->SetDisabled(false);
        mMorePuzzlesButton->SetDisabled(false);
        mMorePuzzlesButton->SetVisible(true);
    } else {
        mScrollbar->SetMaxValue(1);
        mScrollbar->SetPageSize(1);
        mScrollbar->SetDisabled(true);
        mMorePuzzlesButton->SetDisabled(true);
        mMorePuzzlesButton->SetVisible(false);
    }
}

void TempleScreen::SetScrollbarValue(double theValue)
{
    // Written past SetValue: the screen must not hear of its own animation.
    mScrollbar->mValue = theValue;
    mScrollbar->MarkDirty();
}

void TempleScreen::Update()
{
    if (!mApp->mHasFocus)
        return;
    Widget::Update();
    mMorePuzzlesButton->mLabel =
        mFirstVisible + gTempleLayout.GetPageCount() < GetCount() ? "Scroll Puzzles Down" : "Scroll Puzzles to Top";
    if (mMusicDelay > 0 && --mMusicDelay == 0)
        PlayMusic(mApp, MUSIC_TEMPLE_SCREEN, true);
    if (mTextAlpha < 255) {
        mTextAlpha = std::min(mTextAlpha + 5, 255);
        MarkDirty();
    }
    // Shown from here, once the screen is in the widget manager, so that it stands in front.
    if (mDamageToShow) {
        mDamageToShow = false;
        const std::string aText = GetDamagedPuzzleText();
        ShowTempleMessage("Damaged Puzzle", aText.c_str());
    }
    mGod->Update(this);
    for (size_t i = 0; i < mSlots.size(); ++i)
        if (mSlots[i]->Update(int32_t(i)))
            MarkDirty();
    if (mScrolling)
        UpdateScroll();
    if (mUnlockEffect != nullptr && mUnlockEffect->mVisible)
        MarkDirty();
}

void TempleScreen::UpdateScroll()
{
    int32_t aColumns = gTempleLayout.mColumns;
    bool isRowsLeft = mRowsScrolled < mRowsToScroll || mRowsToScroll == -1;
    if (mScrollDir == 1) {
        if (GetCount() > mFirstVisible + gTempleLayout.GetPageCount() && isRowsLeft) {
            mScrollDiff += kScrollStep;
            if (mScrollDiff > 0.999f) {
                mScrollDiff = 0.0f;
                mFirstVisible += aColumns;
                ++mRowsScrolled;
            }
            MarkDirty();
            SetScrollbarValue(mFirstVisible / aColumns + mScrollDiff);
        } else {
            if (GetCount() <= mFirstVisible + gTempleLayout.GetPageCount())
                mScrollDir = 0;
            EndScroll();
        }
    } else {
        if (mFirstVisible > 0 && isRowsLeft) {
            mScrollDiff -= kScrollStep;
            if (mScrollDiff < -0.999f) {
                mScrollDiff = 0.0f;
                mFirstVisible -= aColumns;
                ++mRowsScrolled;
            }
            MarkDirty();
            SetScrollbarValue(mFirstVisible / aColumns + mScrollDiff);
        } else {
            if (mFirstVisible == 0)
                mScrollDir = 1;
            EndScroll();
        }
    }
}

void TempleScreen::EndScroll()
{
    mRowsScrolled = 0;
    mScrolling = false;
    // The slot now under the pointer becomes the selection.
    if (mWidgetManager != nullptr)
        MouseMove(mWidgetManager->mMouseX - mX, mWidgetManager->mMouseY - mY);
}

void TempleScreen::StartScroll(int32_t theDir, int32_t theRows)
{
    if (mScrolling && mScrollDir != theDir)
        return;
    if (!mScrolling)
        mRowsToScroll = theRows;
    else if (mRowsToScroll != -1) // a scroll to the end goes on to the end
        mRowsToScroll += theRows;
    mScrollDir = theDir;
    mScrolling = true;
}

void TempleScreen::KeyDown(int theKey)
{
    switch (theKey) {
    case kKeyPageUp:
        StartScroll(0, gTempleLayout.mRows);
        break;
    case kKeyUp:
        StartScroll(0, 1);
        break;
    case kKeyPageDown:
        StartScroll(1, gTempleLayout.mRows);
        break;
    case kKeyDown:
        StartScroll(1, 1);
        break;
    default:
        break;
    }
}

void TempleScreen::MouseWheel(int theDelta)
{
    if (theDelta > 0)
        KeyDown(kKeyUp);
    else if (theDelta < 0)
        KeyDown(kKeyDown);
}

bool TempleScreen::LineUp()
{
    KeyDown(kKeyUp);
    return true;
}

bool TempleScreen::LineDown()
{
    KeyDown(kKeyDown);
    return true;
}

bool TempleScreen::PageUp()
{
    KeyDown(kKeyPageUp);
    return true;
}

bool TempleScreen::PageDown()
{
    KeyDown(kKeyPageDown);
    return true;
}

void TempleScreen::OnScrollValueChanged(int, double theValue)
{
    if (mScrolling)
        return;
    int32_t& aSelection = mApp->mLevelData->mCurrentPuzzle;
    aSelection = -1;
    int32_t aRow = int32_t(theValue);
    mFirstVisible = gTempleLayout.mColumns * aRow;
    mScrollDiff = float(theValue - aRow);
    if (!mScrollbar->mDragging) {
        // Let go between two rows: the view slides to the nearer one.
        Platform::DebugOutput(Quib::FormatString("mScrollDiff : %f\n", double(mScrollDiff)));
        if (mScrollDiff > 0.0f && mScrollDiff < 0.5f) {
            // The same picture, seen from the next row, slides up one row.
            mFirstVisible += gTempleLayout.mColumns;
            mScrollDiff -= 1.0f;
            mScrolling = true;
            mScrollDir = 0;
            mRowsToScroll = 1;
            mRowsScrolled = 0;
        } else if (mScrollDiff >= 0.5f) {
            mScrolling = true;
            mScrollDir = 1;
            mRowsToScroll = 1;
            mRowsScrolled = 0;
        }
    }
    MarkDirty();
    aSelection = -1;
}

int32_t TempleScreen::SlotAt(int32_t x, int32_t y) const
{
    for (int32_t r = 0; r < gTempleLayout.mRows; ++r) {
        for (int32_t c = 0; c < gTempleLayout.mColumns; ++c) {
            Quib::Point aSlot(gTempleLayout.mOriginX + gTempleLayout.mMarginX + gTempleLayout.GetPitchX() * c,
                              gTempleLayout.mOriginY + gTempleLayout.mMarginY + gTempleLayout.GetPitchY() * r);
            if (x >= aSlot.mX && x < aSlot.mX + TempleLayout::kSlotSize && y >= aSlot.mY &&
                y < aSlot.mY + TempleLayout::kSlotSize) {
                int32_t anIndex = mFirstVisible + gTempleLayout.mColumns * r + c;
                return anIndex < GetCount() ? anIndex : -1;
            }
        }
    }
    return -1;
}

void TempleScreen::MouseLeave() { }

void TempleScreen::MouseMove(int x, int y)
{
    int32_t anIndex = SlotAt(x, y);
    int32_t& aSelection = mApp->mLevelData->mCurrentPuzzle;
    if (anIndex != aSelection) {
        aSelection = anIndex;
        mTextAlpha = 0;
    }
    MarkDirty();
}

void TempleScreen::MouseRelease(int x, int y)
{
    Widget::MouseRelease(x, y);
    MarkDirty();
}

void TempleScreen::MouseDrag(int x, int y)
{
    Widget::MouseDrag(x, y);
    MarkDirty();
}

void TempleScreen::NoteDamagedPuzzle(const std::string& thePath, const std::string& theReason)
{
    if (std::find(mDamagedPuzzles.begin(), mDamagedPuzzles.end(), thePath) != mDamagedPuzzles.end())
        return;
    mDamagedPuzzles.push_back(thePath);
    mDamageToShow = true;
    Platform::ErrorOutput("tesselon: the puzzle file " + thePath + " cannot be read (" + theReason +
                          "); it is left out");
}

std::string TempleScreen::GetDamagedPuzzleText() const
{
    std::string aFiles;
    for (size_t i = 0; i < mDamagedPuzzles.size(); ++i)
        aFiles += (i == 0 ? "" : i + 1 == mDamagedPuzzles.size() ? " and " : ", ") + mDamagedPuzzles[i];
    return (mDamagedPuzzles.size() == 1 ? "The puzzle file " + aFiles + " cannot be read, so that puzzle"
                                        : "The puzzle files " + aFiles + " cannot be read, so those puzzles") +
           " cannot be played. The other puzzles are not affected.";
}

void TempleScreen::ShowTempleMessage(const char* theHeader, const char* theLines)
{
    mApp->CenterWidget(mApp->DoDialog(DIALOG_TEMPLE_MESSAGE, true, theHeader, theLines, "CONTINUE", 3));
}

void TempleScreen::MouseDown(int x, int y, int theClickCount)
{
    Widget::MouseDown(x, y, theClickCount);
    int32_t aSelection = GetSelection();
    if (theClickCount == 1 && aSelection != -1) {
        ClickSlot(aSelection);
        return;
    }
    if (x >= 17 && x < 137 && y >= 182 && y < 402)
        mGod->Touch();
}

void TempleScreen::ClickSlot(int32_t theIndex)
{
    if (theIndex >= GetCount())
        return;
    if (mSlots[size_t(theIndex)]->mDamaged) {
        const std::string aText = GetDamagedPuzzleText();
        ShowTempleMessage("Damaged Puzzle", aText.c_str());
        return;
    }
    if (mSlots[size_t(theIndex)]->mLocked) {
        ShowTempleMessage("Mystery Puzzle",
                          "Unlock this mystery puzzle\nby solving all other puzzles\nin this temple.");
        return;
    }
    if (IsTutorial() && mFirstUnsolved != -1 && theIndex > mFirstUnsolved) {
        ShowTempleMessage(
            "Not yet...",
            "One step at a time, now!\n\nSolve the puzzles in order,\nso I can teach you\nall you need to know.");
        return;
    }
    Quib::SoundInstance* aSound =
        mApp->mSoundManager != nullptr ? mApp->mSoundManager->CreateInstance(SOUND_TEMPLE_MOUSEOVER) : nullptr;
    if (aSound != nullptr) {
        aSound->AdjustPitch(TempleClickPitch(theIndex));
        aSound->Play(false, true);
    }
    const std::string aPath = std::string("levels/") + mApp->mLevelData->GetCurrentPuzzleFile();
    Uuid aUuid;
    try {
        aUuid = Mozar::OldGrid::ReadUuidFromFile(mApp->mLevelData->GetCurrentPuzzleFile(), mApp->GetPuzzleHost());
    } catch (const Utility::Exception& anError) {
        // Damaged since the list was built: left out from now on.
        NoteDamagedPuzzle(aPath, anError.what());
        mSlots[size_t(theIndex)]->mDamaged = true;
        return;
    }
    User* aUser = TempleUser();
    bool hasSaved = false;
    try {
        hasSaved = aUser != nullptr && mApp->mMaxedScores->GetHistory(aUser->mId, aUuid) != nullptr;
    } catch (const Utility::Exception& anError) {
        // No saved puzzle can be offered. The file was kept aside as it was read, so the puzzle
        // screen will find none: it is said here.
        Mozar::ReportDataProblem(anError.what());
    }
    if (hasSaved)
        mApp->ShowPuzzleInProgressDialog();
    else
        mApp->PlayPuzzle(false);
}

void TempleScreen::OnButtonRelease(int theId)
{
    switch (theId) {
    case kBackId:
        if (mSkipTutorialButton->mVisible)
            AskSkipTutorial();
        else
            mApp->LeaveTempleToIslandMap();
        break;
    case kMorePuzzlesId:
        if (mScrolling)
            break;
        mScrolling = true;
        mRowsToScroll = gTempleLayout.mRows;
        if (mFirstVisible + gTempleLayout.GetPageCount() < GetCount()) {
            mScrollDir = 1;
        } else {
            // Back to the top.
            mScrollDir = 0;
            mRowsToScroll = -1;
        }
        break;
    case kSkipTutorialId:
        AskSkipTutorial();
        break;
    default:
        break;
    }
}

void TempleScreen::AskSkipTutorial()
{
    mApp->CenterWidget(mApp->DoDialog(DIALOG_SKIP_TUTORIAL, true, "Skip Tutorial",
                                      "You seem pretty clever, so I will let you skip the tutorial.\n"
                                      "You are always welcome to come back here if you need my help!\n\n"
                                      " Are you sure you want to skip the tutorial?",
                                      "", 1));
}

void TempleScreen::SkipTutorial()
{
    if (User* aUser = TempleUser())
        aUser->mTutorialDone = true;
    mApp->LeaveTempleToStory();
}

const char* TempleScreen::GetTutorialText() const
{
    const int32_t aSelection = GetSelection();
    if (!IsTutorial() || aSelection < 0 || aSelection >= kTutorialPuzzleCount)
        return nullptr;
    if (mFirstUnsolved != -1 && aSelection > mFirstUnsolved)
        return nullptr;
    return gTutorialTexts[aSelection];
}

std::string TempleScreen::GetUnsolvedText() const
{
    LevelRecords* aRecords = LevelRecordsOf();
    int32_t aCount = mApp->mLevelData->GetLevelPuzzleCount(gTempleNames[mLevel]);
    int32_t aLeft = aCount - (aRecords != nullptr ? aRecords->GetCompletedCount() : 0);
    if (aLeft == 0)
        return "No puzzles left unsolved!";
    if (aLeft == 1)
        return "1 puzzle left unsolved";
    return Quib::FormatString("%d puzzles left unsolved", aLeft);
}

void TempleScreen::Draw(Quib::Graphics* g)
{
    const Quib::Rect aBoard = gTempleLayout.GetBoardRect();
    auto aDrawOverBoard = [&](const std::string& theText, int32_t theY) {
        g->DrawString(theText, aBoard.mX + (aBoard.mWidth - g->StringWidth(theText)) / 2, theY);
    };
    User* aUser = TempleUser();
    if (IsTutorial()) {
        g->DrawImage(mApp->GetImage(IMAGE_TUTORIALTEMPLE), 0, 0);
        if (aUser == nullptr || !aUser->mTutorialDone)
            g->DrawImage(mApp->GetImage(IMAGE_TREE), 239, 425);
    } else {
        g->DrawImage(mBackdrop.get(), 0, 0);
        g->SetColor(Quib::Color(232, 185, 25));
        g->FillRect(aBoard);
        g->SetColor(Quib::Color::White);
        g->SetFont(mApp->GetFont(FONT_GARAMOND14));
        aDrawOverBoard("Temple of", 20);
        g->SetFont(mApp->GetFont(FONT_GARAMOND20));
        aDrawOverBoard(Quib::UpperCase(gTempleNames[mLevel]), 45);
    }
    if (const char* aText = GetTutorialText()) {
        g->SetFont(mApp->GetFont(FONT_GARAMOND12_BOLD));
        g->SetColor(Quib::Color(200, 200, 255, std::min(mTextAlpha, 240)));
        DrawWrappedText(g, Quib::Rect(225, 20, 326, 103), aText, -1, 0);
    }
    if (IsTutorial())
        DrawSlots(g, mFirstUnsolved, false);
    else
        DrawSlots(g, -1, true);
    if (!IsTutorial()) {
        g->SetFont(mApp->GetFont(FONT_GARAMOND12));
        g->SetColor(Quib::Color::White);
        aDrawOverBoard(GetUnsolvedText(), 69);
    }
    mGod->DrawScene(g);
}
