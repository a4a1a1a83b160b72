// The game's main menu.
#include "game/MainMenu.h"

#include <algorithm>
#include <cctype>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"
#include "puzzle/UserManager.h"

namespace {

// Builds the main menu and keeps it moving. ShowMainMenu fills the settings, creates the menu and
// hands it to the widget manager; the constructor then adds the profile link, four buttons and the
// sprites to what ZoMainMenu provides. The link is a separate widget beside the menu, so
// attaching, detaching and reordering must each deal with it too. Update turns hover states into a
// description text and a wanted face, and Draw paints the face at the strength that Update has
// reached, with the greeting last.
const Quib::Color kDescriptionColor(255, 242, 92, 255);
const char* const kProfileText = "CHANGE THE PLAYER PROFILE";

// Works byte by byte on its own copy, so the caller's string is unchanged.
std::string Upper(std::string theText)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and a plain char above 127 may be negative.
    for (char& c : theText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return theText;
}

struct ButtonPlace {
    int mX;
    int mY;
};

} // namespace

// The menu gets its full size before it joins the manager. It is then sent to the back, so that
// widgets already shown stay in front of it, and takes the keyboard focus.
MainMenu* ShowMainMenu(GameApp* theApp)
{
    ZoMainMenuInfo anInfo;
    anInfo.mApp = theApp;
    anInfo.mCustomButtons = true;
    anInfo.mButtonImage = -1;
    anInfo.mBackgroundImage = IMAGE_GAMESELECT;
    anInfo.mButtonFont = FONT_ARIAL10_BOLD;
    anInfo.mDescriptionFont = FONT_PRAITOR24;
    anInfo.mClickSound = SOUND_UI_LITTLE_BEEP;
    anInfo.mModeCount = 1;
    anInfo.mDescriptionColor = kDescriptionColor;
    anInfo.mModeNames = {"PLAY!"};
    anInfo.mModeDescriptions = {"START THE GAME"};
    anInfo.mOptionsDescription = "CHANGE THE GAME SETTINGS";
    anInfo.mMoreGamesDescription = "SEE MORE GREAT GAMES YOU MIGHT WANT TO TRY";
    // Tesselon runs on more than one desktop: the quit button names none.
    anInfo.mQuitDescription = "QUIT THE GAME AND RETURN TO THE DESKTOP";
    anInfo.mDescriptionY = 476;
    auto* aMenu = new MainMenu(anInfo);
    aMenu->Resize(0, 0, theApp->mWidth, theApp->mHeight);
    theApp->mWidgetManager->AddWidget(aMenu);
    theApp->mWidgetManager->SendToBack(aMenu);
    theApp->mWidgetManager->SetFocus(aMenu);
    return aMenu;
}

MainMenu::MainMenu(const ZoMainMenuInfo& theInfo) : ZoMainMenu(theInfo)
{
    GameApp* anApp = GetGameApp();
    Quib::ImageFont* aFont = anApp->GetFont(FONT_PRAITOR24);
    mProfileLink = new CenteredLinkWidget(kProfileLinkId, this);
    mProfileLink->SetFont(aFont);
    mProfileLink->mTextColor = mInfo.mDescriptionColor;
    mProfileLink->mOverColor = Quib::Color(255, 255, 255, 255);
    mProfileLink->mUnderlineSize = 0;
    mProfileLink->mLabel = "( IF THIS IS NOT YOU, CLICK HERE )";
    // The link is centred on x = 180, like the greeting in Draw, with 5 spare pixels on either
    // side. A label 300 wide gives x = 180 - 155 = 25 and a width of 310. Without a font the width
    // counts as 0 and a 10-pixel link remains.
    int aWidth = aFont != nullptr ? aFont->StringWidth(mProfileLink->mLabel) : 0;
    // Below the player's name (baseline 70) with a clear gap, not touching it.
    mProfileLink->Resize(180 - (aWidth + 10) / 2, 82, aWidth + 10, 30);

    // This must be the first entry of mModeButtons: AttachToManager and Update reach PLAY as
    // mModeButtons[0] without a check.
    mModeButtons.push_back(MakeMenuButton(ID_FIRST_MODE, IMAGE_GAMESELECTORBUTTON_PLAY));
    mMoreGamesButton = MakeMenuButton(ID_MORE_GAMES, IMAGE_GAMESELECTORBUTTON_MOREGAMES);
    mOptionsButton = MakeMenuButton(ID_OPTIONS, IMAGE_GAMESELECTORBUTTON_OPTIONS);
    mQuitButton = MakeMenuButton(ID_QUIT, IMAGE_GAMESELECTORBUTTON_QUIT);

    Quib::Image* aHair = anApp->ZoApp::GetImage(IMAGE_HAIR);
    Quib::Image* aSea = anApp->ZoApp::GetImage(IMAGE_SEA);
    Quib::Image* aSpark = anApp->ZoApp::GetImage(IMAGE_SPARK);
    Quib::Image* aSmallSpark = anApp->ZoApp::GetImage(IMAGE_SPARKSMALL);
    mSprites.push_back(new LoopingSprite(aHair, 3, 178, 211, 0.2, 0.2));
    mSprites.push_back(new LoopingSprite(aSea, 3, 110, 381, 1.0, 1.0));
    const struct {
        Quib::Image* mImage;
        int mX;
        int mY;
    } kSparks[] = {
        {aSpark, 619, 73},  {aSpark, 369, 307},      {aSpark, 419, 220},
        {aSpark, 406, 192}, {aSmallSpark, 374, 156}, {aSmallSpark, 369, 333},
    };
    for (const auto& aSpot : kSparks) {
        // The listed spots are spark centres. Half the image height comes off both x and y, which
        // suits frames as wide as they are high: an image 20 high at (619, 73) is placed at (609,
        // 63). A missing image shifts nothing.
        int aHalf = aSpot.mImage != nullptr ? aSpot.mImage->mHeight / 2 : 0;
        mSprites.push_back(new PausingSprite(aSpot.mImage, 6, aSpot.mX - aHalf, aSpot.mY - aHalf, 2.0, 8.0, 0.1, 0.1));
    }
}

// The link was made by this class, so it is deleted here. DetachFromManager must have taken it out
// of the manager by then.
MainMenu::~MainMenu()
{
    mApp->FreeImageGroupCaches(GROUP_MAIN_MENU);
    ClearSprites(mSprites);
    delete mProfileLink;
}

GameApp* MainMenu::GetGameApp() const
{
    return static_cast<GameApp*>(mApp);
}

// The four picture buttons share one look and one pair of sounds. The fade-out step is twice the
// fade-in step, so a highlight leaves faster than it comes.
GameButton* MainMenu::MakeMenuButton(int theId, int theImage)
{
    GameApp* anApp = GetGameApp();
    GameButton* aButton = MakeButton(anApp, theId, this, "", 3, anApp->ZoApp::GetImage(theImage), 3);
    aButton->mFadeOutSpeed = 0.08;
    aButton->mFadeInSpeed = 0.04;
    aButton->mPressSound = SOUND_MENU_CLICK;
    aButton->mHoverSound = SOUND_MENU_MOUSEOVER;
    return aButton;
}

void MainMenu::AttachToManager(Quib::WidgetManager* theManager)
{
    // Places and buttons are paired by index, so the two arrays must keep the same order: PLAY,
    // MORE GAMES, OPTIONS, QUIT. The loop below counts to 4 and has to follow if a button is
    // added.
    const ButtonPlace kPlaces[] = {{374, 64}, {404, 340}, {435, 234}, {404, 399}};
    Quib::ButtonWidget* const kButtons[] = {mModeButtons[0], mMoreGamesButton, mOptionsButton, mQuitButton};
    for (int i = 0; i < 4; ++i)
        kButtons[i]->Layout(Quib::LAYOUT_SET_LEFT | Quib::LAYOUT_SET_TOP, kButtons[i], kPlaces[i].mX, kPlaces[i].mY);
    ZoMainMenu::AttachToManager(theManager);
    theManager->AddWidget(mProfileLink);
}

void MainMenu::DetachFromManager(Quib::WidgetManager* theManager)
{
    ZoMainMenu::DetachFromManager(theManager);
    theManager->RemoveWidget(mProfileLink);
}

// The link does not move with the menu in the stacking order. Unless it is raised again after each
// change, the menu could cover it and take its clicks. Without a manager there is no order to
// mend.
void MainMenu::OrderChanged()
{
    ZoMainMenu::OrderChanged();
    if (mWidgetManager != nullptr)
        mWidgetManager->PutInFront(mProfileLink, this);
}

// The link's id is kept from the base class; other ids go on to it unchanged.
void MainMenu::OnButtonRelease(int theId)
{
    if (theId == kProfileLinkId)
        GetGameApp()->ShowUserSelectDialog();
    else
        ZoMainMenu::OnButtonRelease(theId);
}

void MainMenu::Update()
{
    // Without application focus nothing below runs: hover text, sprites and the face stand still.
    if (!mApp->mHasFocus)
        return;
    // The base update comes first, so that the link's hover, which the base does not know of, can
    // override its result. SetHovered is called on a change, not on each update the pointer rests
    // there.
    ZoMainMenu::Update();
    if (mProfileLink->mIsOver) {
        mAnyHovered = true;
        if (mHovered != kProfileHoverId)
            SetHovered(kProfileHoverId, kProfileText);
    }
    UpdateSprites(mSprites, 0.01);
    MarkDirty();

    // QUIT wins with a frown and the other three buttons bring a smile. The profile link has no
    // part in this, so hovering it leaves the face wanted at -1.
    if (mQuitButton->mIsOver)
        mFaceWanted = IMAGE_FROWN;
    else if (mMoreGamesButton->mIsOver || mOptionsButton->mIsOver || mModeButtons[0]->mIsOver)
        mFaceWanted = IMAGE_SMILE;
    else
        mFaceWanted = -1;
    // A change of face fades the old one out before the new one comes in. The step of 0.05 takes
    // about 20 updates from full strength, and the 0.03 step back up about 34. The state -1 goes
    // through the same fade, so a face wanted after a long rest also waits about 20 updates before
    // it appears.
    if (mFaceWanted != mFaceShown) {
        // The exact comparison with 0 works because the fade below is clamped to 0.0. Once the
        // swap is made, the next test fails and the new face begins to rise at the following
        // update.
        if (mFaceAlpha == 0)
            mFaceShown = mFaceWanted;
        if (mFaceWanted != mFaceShown)
            mFaceAlpha = std::max(mFaceAlpha - 0.05, 0.0);
    } else {
        mFaceAlpha = std::min(mFaceAlpha + 0.03, 1.0);
    }
}

void MainMenu::Draw(Quib::Graphics* g)
{
    ZoMainMenu::Draw(g);
    DrawSprites(mSprites, g);
    GameApp* anApp = GetGameApp();
    if (mFaceShown != -1 && mFaceAlpha > 0) {
        if (Quib::Image* aFace = anApp->ZoApp::GetImage(mFaceShown)) {
            // The tint is set on a copy of the graphics state, so that it does not colour what is
            // drawn later through g.
            Quib::Graphics aG(*g);
            aG.SetColorizeImages(true);
            // The strength 0 to 1 becomes an alpha of 0 to 255, rounded down: 0.5 gives 127.
            aG.SetColor(Quib::Color(255, 255, 255, static_cast<int>(mFaceAlpha * 255)));
            aG.DrawImage(aFace, 477, 18);
        }
    }
    Quib::ImageFont* aFont = anApp->GetFont(FONT_PRAITOR36);
    // A missing font drops the greeting alone; the menu, sprites and face are already painted.
    if (aFont == nullptr)
        return;
    User* aUser = anApp->mUserManager != nullptr ? anApp->mUserManager->GetCurrentUser() : nullptr;
    Quib::Graphics aText(*g);
    aText.SetFont(aFont);
    aText.SetColor(Quib::Color(255, 255, 255, 255));
    // With a player the line ends in a comma and the name follows on a second line; without one it
    // ends in an exclamation mark and stands alone.
    std::string aGreeting = Upper("Welcome to " + anApp->mProdName + (aUser != nullptr ? "," : "!"));
    // Centred on x = 180: a text 200 wide starts at 80.
    aText.DrawString(aGreeting, 180 - aFont->StringWidth(aGreeting) / 2, 40);
    if (aUser != nullptr) {
        std::string aName = Upper(aUser->mName + "!");
        aText.DrawString(aName, 180 - aFont->StringWidth(aName) / 2, 70);
    }
}
