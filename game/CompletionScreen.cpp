// The completion screen.
#include "game/CompletionScreen.h"

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"
#include "puzzle/LevelData.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

// The kinds are stored before the body runs, so IsGameKind can already choose the sound. What the
// screen shows and where it leads later both follow from these three values.
CompletionScreen::CompletionScreen(GameApp* theApp, int32_t theCompletionKind, int32_t theMaxedKind,
                                   bool theOpenedSomething)
    : mApp(theApp), mCompletionKind(theCompletionKind), mMaxedKind(theMaxedKind), mOpenedSomething(theOpenedSomething)
{
    mApp->PlaySample(IsGameKind() ? SOUND_GAME_COMPLETED : SOUND_TEMPLE_COMPLETED);
    mContinueButton = MakeButton(mApp, 1, this, "CONTINUE", 1, nullptr, 3);
    AddControl(mContinueButton);
}

CompletionScreen::~CompletionScreen()
{
    mApp->FreeImageGroupCaches(GROUP_COMPLETION);
    // The screen deletes the button it made in the constructor.
    delete mContinueButton;
}

void CompletionScreen::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Widget::Resize(theX, theY, theWidth, theHeight);
    // The button keeps its own height and gets a fixed width. Its position is computed from theX
    // and theY, so it follows the screen only through this method.
    int32_t aHeight = mContinueButton->mHeight;
    // One pixel past the window's bottom edge: the picture's bottom row is empty.
    mContinueButton->Resize(theX + 411, theY + theHeight - aHeight + 1, 150, aHeight);
}

void CompletionScreen::Update()
{
    // Without focus everything stands still, the music countdown included, and goes on from the
    // same point later.
    if (!mApp->mHasFocus)
        return;
    Widget::Update();
    // The delay stops at 0, so the music is started once.
    if (mMusicDelay > 0 && --mMusicDelay == 0)
        PlayMusic(mApp, MUSIC_MAIN_MENU, true);
    // One stage advances per update, each waiting for the one before: the intro takes about 20
    // updates from 0 to 1, the rollers 100 and the unrolling 50. The intro marks nothing dirty
    // because no drawing depends on its progress until it is over.
    if (mIntroPhase < 1.0) {
        mIntroPhase += 0.05;
    } else if (mRollerPhase < 1.0) {
        mRollerPhase = std::min(1.0, mRollerPhase + 0.01);
        MarkDirty();
    } else if (mUnrollPhase < 1.0) {
        // Capped at exactly 1.0, since the medal's position is computed from this value.
        mUnrollPhase = std::min(1.0, mUnrollPhase + 0.02);
        MarkDirty();
    } else if (mTextScrolling) {
        mTextY -= kTextStep;
        MarkDirty();
    }
    // The text stops once the place after its last line has risen to the paper's lower part. Decided
    // here rather than while drawing, so that skipped frames cannot carry it further.
    if (mUnrollPhase >= 1.0)
        mTextScrolling = GetTextEndY() > GetScrollCentreY() + 65;
}

// Uses the same truncated start and line height as Draw. Blank lines count as well, so a temple
// text of 11 lines ends 11 line heights below mTextY.
int32_t CompletionScreen::GetTextEndY() const
{
    return int32_t(mTextY) + kLineHeight * int32_t(GetTextLines().size());
}

// A kind not listed here gets an empty heading.
std::string CompletionScreen::GetHeading() const
{
    switch (mCompletionKind) {
    case 1:
        return "YOU COMPLETED THE TEMPLE!";
    case 2:
    case 4:
        return "YOU COMPLETED THE GAME!";
    case 5:
        return "YOU COMPLETED THE TUTORIAL!";
    default:
        return "";
    }
}

// Built anew on each call, from both Update and Draw, so the result has to depend only on state
// that holds still while the screen is up. Empty strings are blank lines; an unlisted kind gives
// no lines.
std::vector<std::string> CompletionScreen::GetTextLines() const
{
    User* aUser = mApp->mUserManager->GetCurrentUser();
    int32_t aLevel = aUser != nullptr ? aUser->mCurrentLevel : 0;
    // The level indexes gTempleNames below, so one out of range falls back to 0, as does having no
    // user.
    if (aLevel < 0 || aLevel >= kLevelCount)
        aLevel = 0;
    std::vector<std::string> aLines;
    auto anAdd = [&aLines](std::initializer_list<const char*> theLines) {
        aLines.insert(aLines.end(), theLines.begin(), theLines.end());
    };
    if (mCompletionKind == 1) {
        aLines.push_back("The temple of");
        aLines.push_back(Quib::UpperCase(gTempleNames[aLevel]));
        anAdd({"holds no more", "secrets for you!", "Your victory is glorious,", "but many challenges",
               "still lie ahead.", "", "GO NOW,"});
        // Levels 0 to 8 are sent on to the next temple, higher ones to the others.
        if (aLevel < 9)
            anAdd({"AND CONQUER", "THE NEXT TEMPLE!"});
        else
            anAdd({"AND FINISH", "THE OTHER TEMPLES!"});
    } else if (mCompletionKind == 5) {
        anAdd({"Congratulations!", "You have done well"});
        // With every temple completed the text ends here, as there is nothing left to send the
        // player to.
        if (AreAllTemplesCompleted(*mApp->mUserManager)) {
            anAdd({"to learn the basics!"});
        } else {
            anAdd({"to learn the basics"});
            if (aUser != nullptr && aUser->GetCompletedCount() > 9)
                anAdd({"before you continue", "your adventure."});
            else
                anAdd({"before starting out", "on your adventure."});
            anAdd({"", "NOW PICK A TEMPLE", "ON THE ISLAND TO", "TRULY TEST YOUR SKILLS!"});
        }
    } else if (IsGameKind()) {
        // Only the opening differs; the 13 lines after it are shared, which makes 23 lines in the
        // first case and 18 in the second.
        if (mMaxedKind == 4)
            anAdd({"Your accomplishment", "is nothing less", "than amazing!", "", "You solved each and",
                   "every mosaic in the game", "in the shortest possible", "number of moves...", "Well done!", ""});
        else
            anAdd({"As you solve the", "final mosaic puzzle,", "your quest comes", "to an end.", ""});
        anAdd({"In a bright flash", "Pegasus, the winged horse,", "appears, and offers", "to take you",
               "wherever you please.", "", "Tales of your heroic deeds", "will be told for", "generations to come...",
               "", "You truly are the", "GREATEST MOSAIC MAKER", "OF ALL TIME!"});
    }
    return aLines;
}

// A growth curve with a bounce: about 0.16 at 0.5, 1.14 at 0.9 and 0.998 at 1. Near the start it
// dips below zero, about -0.03 at 0.1, so callers must limit the size they derive from it.
double CompletionScreen::RollerScale(double b)
{
    return ((((62.54 - 30.06 * b) * b - 42.75) * b + 12.4) * b - 1.132) * b;
}

// Opens fast and slows towards the end: half way through, three quarters of the paper shows. At
// least one row is returned, so the strip cut from the picture is never empty.
int32_t CompletionScreen::UnrolledHeight(double u)
{
    return std::max(1, int32_t((2.0 * u - u * u) * kPaperHeight));
}

void CompletionScreen::DrawCenteredLine(Quib::Graphics* g, const std::string& theText, int32_t theCentreX,
                                        int32_t* theY)
{
    g->DrawString(theText, theCentreX - g->StringWidth(theText) / 2, *theY);
    *theY += kLineHeight;
}

// For the game's medal the top edge is 520 at unroll phase 0, 480 at 0.5 and 440 at 1. The other
// medal does not move.
Quib::Rect CompletionScreen::GetMedalRect() const
{
    // The game's medal rises from below while the scroll unrolls.
    if (IsGameKind() && mMaxedKind == 4)
        return Quib::Rect(220, 440 - int32_t((1.0 - mUnrollPhase) * -80.0), 70, 70);
    return Quib::Rect(227, 275, 60, 60);
}

void CompletionScreen::DrawMedal(Quib::Graphics* g)
{
    // Without a medal picture nothing is drawn.
    if (Quib::Image* aMedal = mApp->GetImage(IMAGE_MEDAL))
        g->DrawImageStretched(aMedal, GetMedalRect(), Quib::Rect(0, 0, aMedal->GetWidth(), aMedal->GetHeight()));
}

void CompletionScreen::Draw(Quib::Graphics* g)
{
    Widget::Draw(g);
    g->DrawImage(mApp->GetImage(IsGameKind() ? IMAGE_GAMEDONE : IMAGE_HAPPYENDINGBACKDROP), 0, 0);
    g->SetFont(mApp->GetFont(FONT_PRAITOR36));
    g->SetColor(Quib::Color::White);
    DrawCenteredText(g, 50, GetHeading());

    Quib::Image* aScroll = mApp->GetImage(IMAGE_SCROLL);
    if (mIntroPhase >= 1.0 && aScroll != nullptr) {
        const int32_t cx = GetScrollCentreX();
        const int32_t cy = GetScrollCentreY();
        const int32_t W = aScroll->GetWidth();
        const Quib::Rect aTopRoller(0, 0, W, kRollerHeight);
        const Quib::Rect aBottomRoller(0, kScrollHeight - kRollerHeight, W, kRollerHeight);
        if (mRollerPhase < 1.0) {
            double s = RollerScale(mRollerPhase);
            int32_t w = std::max(1, int32_t(W * s));
            int32_t h = std::max(1, int32_t(kRollerHeight * s));
            // The two rollers meet at the centre line and grow away from it, one upwards and one
            // downwards.
            g->DrawImageStretched(aScroll, Quib::Rect(cx - w / 2, cy - h, w, h), aTopRoller);
            g->DrawImageStretched(aScroll, Quib::Rect(cx - w / 2, cy, w, h), aBottomRoller);
        } else if (mUnrollPhase < 1.0) {
            int32_t o = UnrolledHeight(mUnrollPhase);
            int32_t x = cx - W / 2;
            g->DrawImage(aScroll, x, cy - o / 2 - kRollerHeight, aTopRoller);
            // The strip is cut from the middle of the picture, so the paper already visible stays
            // in place while more appears above and below. The bottom roller comes last and covers
            // the spare row when the height is odd.
            g->DrawImage(aScroll, x, cy - o / 2, Quib::Rect(0, (kScrollHeight - o) / 2, W, o));
            g->DrawImage(aScroll, x, cy + o / 2, aBottomRoller);
        } else {
            g->DrawImage(aScroll, cx - W / 2, cy - kScrollHeight / 2);
            // The clip keeps the scrolling lines on the paper. It is set on a separate Graphics,
            // along with the font and colour, because g is still needed for the medal.
            Quib::Graphics aPaper(*g);
            aPaper.ClipRect(cx - W / 2, cy - kPaperHeight / 2, W, kPaperHeight);
            aPaper.SetFont(mApp->GetFont(FONT_DIOGENES15));
            aPaper.SetColor(Quib::Color::Black);
            int32_t y = int32_t(mTextY);
            for (const std::string& aLine : GetTextLines()) {
                if (aLine.empty())
                    y += kLineHeight;
                else
                    DrawCenteredLine(&aPaper, aLine, GetTextCentreX(), &y);
            }
        }
    }
    // Drawn last, so the medal lies over the scroll, and outside the scroll's condition, so it
    // shows during the intro too.
    if (mMaxedKind == 3 || mMaxedKind == 4)
        DrawMedal(g);
}

void CompletionScreen::OnButtonRelease(int theId)
{
    if (theId != 1)
        return;
    // The order sets the priority: the game's ending comes before anything opened, and that before
    // a temple's medal. With mMaxedKind 3 and something opened, the call gets 1, not 2.
    if (IsGameKind())
        mApp->LeaveCompletionToStory(3);
    else if (mOpenedSomething)
        mApp->LeaveCompletionToStory(1);
    else if (mMaxedKind == 3)
        mApp->LeaveCompletionToStory(2);
    else
        mApp->LeaveCompletionToIslandMap();
}
