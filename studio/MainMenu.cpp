// The studio layer's main menu.
#include "studio/MainMenu.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/WidgetManager.h"
#include "studio/ZoApp.h"

// Makes a button per game mode and four fixed ones from the info record, then polls them to drive
// a description that fades in for the one under the pointer. Update looks at each button's
// mIsOver, SetHovered swaps the text and sets the alpha back to 0, and Draw paints the box and
// text with that alpha. The buttons join the manager beside the menu, so attaching, detaching and
// reordering must carry them along. A press plays a sound; the release picks the action by id.
ZoMainMenu::ZoMainMenu(const ZoMainMenuInfo& theInfo) : mApp(theInfo.mApp), mInfo(theInfo)
{
    Quib::Color* aModeColor = mApp->GetThemeColor(0);
    Quib::Color* anOtherColor = mApp->GetThemeColor(1);
    // With custom buttons this block is skipped, so the four fixed pointers stay null unless a
    // subclass sets them; Buttons and Update allow for that.
    if (!mInfo.mCustomButtons) {
        auto aMake = [&](int theId, const std::string& theLabel, Quib::Color* theColor, int theY) {
            auto* aButton = new Quib::DialogButton(mApp->GetImage(mInfo.mButtonImage), theId, this);
            aButton->mLabel = theLabel;
            aButton->SetFont(mApp->GetFont(mInfo.mButtonFont));
            if (theColor != nullptr)
                aButton->SetColor(0, *theColor);
            aButton->SetColor(1, Quib::Color(255, 255, 255, 255));
            for (int32_t& anInset : aButton->mInsets)
                anInset = -10;
            aButton->mWantsHandCursor = true;
            aButton->Resize(253, theY, 134, 35);
            return aButton;
        };
        for (int i = 0; i < mInfo.mModeCount; ++i) {
            std::string aName = i < static_cast<int>(mInfo.mModeNames.size()) ? mInfo.mModeNames[i] : "";
            // Rows are 43 apart and 35 high: three modes sit at 167, 210 and 253 and end at 288,
            // clear of High Scores at 304.
            mModeButtons.push_back(aMake(ID_FIRST_MODE + i, aName, aModeColor, 167 + 43 * i));
        }
        mHighScoresButton = aMake(ID_HIGH_SCORES, "High Scores", anOtherColor, 304);
        mMoreGamesButton = aMake(ID_MORE_GAMES, "More Games", anOtherColor, 347);
        mOptionsButton = aMake(ID_OPTIONS, "Options", anOtherColor, 390);
        mQuitButton = aMake(ID_QUIT, "Quit", anOtherColor, 433);
    }
    mDescription = mInfo.mNoneDescription;
}

ZoMainMenu::~ZoMainMenu()
{
    for (Quib::ButtonWidget* aButton : mModeButtons)
        delete aButton;
    delete mQuitButton;
    delete mHighScoresButton;
    delete mMoreGamesButton;
    delete mOptionsButton;
}

// Leaves out the fixed buttons that are null, so the loops over the result need no check for them.
// The order, modes and then Quit, is not the order on screen.
std::vector<Quib::ButtonWidget*> ZoMainMenu::Buttons() const
{
    std::vector<Quib::ButtonWidget*> aButtons = mModeButtons;
    for (Quib::ButtonWidget* aButton : {mQuitButton, mHighScoresButton, mMoreGamesButton, mOptionsButton}) {
        if (aButton != nullptr)
            aButtons.push_back(aButton);
    }
    return aButtons;
}

void ZoMainMenu::AttachToManager(Quib::WidgetManager* theManager)
{
    Widget::AttachToManager(theManager);
    for (Quib::ButtonWidget* aButton : Buttons())
        theManager->AddWidget(aButton);
}

void ZoMainMenu::DetachFromManager(Quib::WidgetManager* theManager)
{
    Widget::DetachFromManager(theManager);
    for (Quib::ButtonWidget* aButton : Buttons())
        theManager->RemoveWidget(aButton);
}

void ZoMainMenu::OrderChanged()
{
    if (mWidgetManager == nullptr)
        return;
    for (Quib::ButtonWidget* aButton : Buttons())
        mWidgetManager->PutInFront(aButton, this);
}

void ZoMainMenu::SetHovered(int theId, const std::string& theDescription)
{
    mHovered = theId;
    mDescription = theDescription;
    MarkDirty();
    mDescriptionAlpha = 0;
}

void ZoMainMenu::Update()
{
    Widget::Update();
    if (mDescriptionAlpha < 255) {
        // From 0 the alpha takes 26 updates to reach 255: 25 steps give 250 and the last is
        // capped.
        mDescriptionAlpha = std::min(255, mDescriptionAlpha + 10);
        MarkDirty();
    }
    auto aLook = [this](Quib::ButtonWidget* theButton, int theId, const std::string& theDescription) {
        if (theButton == nullptr || !theButton->mIsOver)
            return;
        // Set even when the hovered button is unchanged, or the fallback below would replace the
        // description while the pointer rests on it.
        mAnyHovered = true;
        if (theId != mHovered)
            SetHovered(theId, theDescription);
    };
    for (size_t i = 0; i < mModeButtons.size(); ++i) {
        std::string aDescription = i < mInfo.mModeDescriptions.size() ? mInfo.mModeDescriptions[i] : "";
        aLook(mModeButtons[i], ID_FIRST_MODE + static_cast<int>(i), aDescription);
    }
    aLook(mHighScoresButton, ID_HIGH_SCORES, mInfo.mHighScoresDescription);
    aLook(mMoreGamesButton, ID_MORE_GAMES, mInfo.mMoreGamesDescription);
    aLook(mOptionsButton, ID_OPTIONS, mInfo.mOptionsDescription);
    aLook(mQuitButton, ID_QUIT, mInfo.mQuitDescription);
    // The test of mHovered makes this run once on leaving a button; without it the fade would
    // restart at every update.
    if (!mAnyHovered && mHovered != 0)
        SetHovered(0, mInfo.mNoneDescription);
    mAnyHovered = false;
}

void ZoMainMenu::Draw(Quib::Graphics* g)
{
    if (Quib::MemoryImage* aBackground = mApp->GetImage(mInfo.mBackgroundImage))
        g->DrawImage(aBackground, 0, 0);
    Quib::ImageFont* aFont = mApp->GetFont(mInfo.mDescriptionFont);
    if (mDescription.empty() || aFont == nullptr)
        return;
    const int anAlpha = mDescriptionAlpha;
    // An even width makes both halves exact, so the box is symmetric about x 320: 101 becomes 100,
    // aHalf is 66, and the box runs from 254 to 386.
    const int w = aFont->StringWidth(mDescription) & ~1;
    const int a = aFont->GetHeight() - aFont->GetDescent();
    const int d = aFont->GetDescent();
    const int h = a + d + 8;
    const int aTop = mInfo.mDescriptionY - a - 4;
    const int aHalf = (w + 32) / 2;
    Quib::Graphics aG(*g);
    aG.SetColorizeImages(true);
    aG.SetColor(Quib::Color(127, 127, 127, anAlpha / 2));
    aG.FillRect(320 - aHalf, aTop, w + 32, h);
    // The box's ends taper off in two-pixel columns.
    int j = 0;
    // At full alpha k runs 127, 123 and so on to 3, which makes 32 columns or 64 pixels on each
    // side, moving outward from the box's edges.
    for (int k = anAlpha / 2; k > 0; k -= 4, ++j) {
        aG.SetColor(Quib::Color(127, 127, 127, k));
        aG.FillRect(318 - aHalf - 2 * j, aTop, 2, h);
        aG.FillRect(320 + aHalf + 2 * j, aTop, 2, h);
    }
    aG.SetFont(aFont);
    aG.SetColor(Quib::Color(0, 0, 0, anAlpha));
    aG.DrawString(mDescription, 321 - w / 2, mInfo.mDescriptionY + 1);
    Quib::Color aColor = mInfo.mDescriptionColor;
    // The fade replaces whatever alpha the configured color has.
    aColor.mAlpha = anAlpha;
    aG.SetColor(aColor);
    aG.DrawString(mDescription, 320 - w / 2, mInfo.mDescriptionY);
}

void ZoMainMenu::OnButtonPress(int theId)
{
    (void)theId;
    mApp->PlaySample(mInfo.mClickSound);
}

void ZoMainMenu::OnButtonRelease(int theId)
{
    // Mode ids have no upper bound, so they are tested first: id 7 is mode 2.
    if (theId >= ID_FIRST_MODE)
        SelectGameMode(theId - ID_FIRST_MODE);
    else if (theId == ID_HIGH_SCORES)
        mApp->ShowHighScores();
    else if (theId == ID_MORE_GAMES)
        mApp->OpenMoreGamesLink();
    else if (theId == ID_OPTIONS)
        mApp->ShowOptions();
    else if (theId == ID_QUIT)
        mApp->ShowQuitDialog();
}

void ZoMainMenu::SelectGameMode(int theMode)
{
    // Without a save checker the mode starts anew.
    if (mApp->mSaveCheck != nullptr && mApp->mSaveCheck->IsValidSave(theMode))
        mApp->ContinueGameMode(theMode);
    else
        mApp->NewGameMode(theMode);
}
