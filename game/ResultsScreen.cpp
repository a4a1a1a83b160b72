// The results screen: bookkeeping of a solve and its celebration.
#include "game/ResultsScreen.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameDialog.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"
#include "platform/DebugOutput.h"
#include "puzzle/FormatTime.h"
#include "puzzle/LevelData.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Centre lines of the left and right panels, not left edges: text is placed by subtracting half of
// its own width from them.
constexpr int32_t kLeftColumnX = 105;
constexpr int32_t kRightColumnX = 525;

} // namespace

// The order of the calls in the body matters: EvaluateResult sets mOpenedSomething, which
// CreateSprites reads to choose its figures, and fills mRefusal or mSaveError. At most one of the
// two messages appears, because a refused result makes EvaluateResult return before anything is
// saved.
ResultsScreen::ResultsScreen(GameApp* theApp, Quib::MemoryImage* theScreenImage, Quib::MemoryImage* thePicture,
                             int theStartX, int theStartY, PuzzleResult theResult, const Uuid* theUuid,
                             const char* theTitle)
    : mApp(theApp), mPicture(thePicture), mTitle(theTitle != nullptr ? theTitle : ""), mResult(std::move(theResult)),
      mUuid(theUuid != nullptr ? *theUuid : Uuid()), mStartX(float(theStartX)), mStartY(float(theStartY)),
      mPictureX(float(theStartX)), mPictureY(float(theStartY))
{
    mContinueButton = MakeButton(mApp, 0, this, "CONTINUE", 1, nullptr, 3);
    mFadeOverlay = new FadeOverlay(mApp, theScreenImage, 4);
    AddControl(mContinueButton);
    AddControl(mFadeOverlay);
    EvaluateResult();
    CreateSprites();
    if (!mRefusal.empty())
        ReportRefusal();
    else if (!mSaveError.empty())
        ReportSaveError();
}

// Takes a picture of the player's progress, submits the result to the score file, adds it to the
// player's records, then looks at the progress again. What this solve completed or mastered is the
// difference between the two looks, so the first must stay ahead of Submit and AddRecord. Without
// a current user nothing is submitted and the flags keep their defaults.
void ResultsScreen::EvaluateResult()
{
    UserManager& aUsers = *mApp->mUserManager;
    Mozar::MaxedScores& aScores = *mApp->mMaxedScores;
    User* aUser = aUsers.GetCurrentUser();
    if (aUser == nullptr)
        return;
    mIsTutorial = aUser->mCurrentLevel == 0;

    PuzzleRecord* aRecord = aUser->GetRecord(mUuid);
    bool hadRecord = aRecord != nullptr;
    bool hadUnmaxed = hadRecord && !aRecord->IsMaxed();
    bool isLevelMaxed0 = IsCurrentLevelMaxed(aUsers);
    bool isAllMaxed0 = AreAllTemplesMaxed(aUsers);
    bool isLevelDone0 = IsCurrentLevelCompleted(aUsers);
    bool isAllDone0 = AreAllTemplesCompleted(aUsers);

    // Read before Submit, so that the comparisons below use the count that stood before this
    // solve.
    int32_t aBestKnown = aScores.GetMoves(mUuid);
    // With a best known count of 40, an earlier best of 40 gives true and one of 42 gives false.
    // This is about the player's old record; the new result plays no part.
    mWasMaxed = hadRecord && aRecord->mBestMoves <= aBestKnown;
    // A result whose moves do not replay to a solve in its count (a forged save) is no record, of
    // the world or of the player: the player is told why, and the screen claims nothing of it.
    std::string aRefusal;
    bool aCounts = aScores.Submit(mUuid, &mIsWorldRecord, mResult, &aRefusal);
    if (!aCounts) {
        // The constructor takes a non-empty mRefusal as the sign of a refusal, so one without a
        // reason still needs some text here.
        mRefusal = aRefusal.empty() ? std::string("its moves do not replay to a solve") : aRefusal;
        mWasMaxed = false;
        // The old bests are kept even for a refused result, so GetMessages can still name the
        // player's shortest solution.
        if (hadRecord) {
            mPrevBestMoves = aRecord->mBestMoves;
            mPrevBestTime = aRecord->mBestTime;
        }
        return;
    }
    // A failed write does not end the evaluation: the player's own record is still added and saved
    // below.
    if (!aScores.Flush())
        mSaveError = aScores.GetLastError();

    mBetterMoves = hadRecord && mResult.mMoves < aRecord->mBestMoves;
    // A puzzle without a score record counts its best as 0: a first solve is the record without
    // being maxed, and within 5 or 10 moves of nothing wins a medal.
    if ((!mIsWorldRecord && mBetterMoves) || !hadRecord) {
        // Bounds are inclusive and at most one flag is set. With a best known count of 40, 45
        // moves set mWithin5, 46 to 50 set mWithin10 and 51 sets neither. A first solve that is a
        // world record can set mWithin5 as well, so readers test mIsWorldRecord first.
        if (mResult.mMoves <= aBestKnown + 5)
            mWithin5 = true;
        else if (mResult.mMoves <= aBestKnown + 10)
            mWithin10 = true;
    }
    // Copied before AddRecord, which may change the record these values come from.
    if (hadRecord) {
        mPrevBestMoves = aRecord->mBestMoves;
        mPrevBestTime = aRecord->mBestTime;
    }

    aUser->AddRecord(mUuid, mResult.mMoves, mResult.mTimeMs);

    // Only a first solve can open something. As mWasMaxed needs an earlier record, the two flags
    // are never true together, and the left panel has only one of their texts to hold.
    if (!hadRecord) {
        if (mIsTutorial) {
            mOpenedSomething = IsCurrentLevelCompleted(aUsers) && !aUser->mTutorialDone;
        } else {
            int32_t aCompleted = aUser->GetCompletedCount();
            // Starts at 1 because level 0 is the tutorial, and stops at the first temple that the
            // new count of completed puzzles opens.
            for (int32_t k = 1; k < kLevelCount && !mOpenedSomething; ++k)
                mOpenedSomething = mApp->IsTempleJustOpened(aCompleted, k);
        }
    }

    // A puzzle the player had already solved at the best count decides nothing.
    if (hadUnmaxed || !hadRecord) {
        bool isLevelMaxed1 = IsCurrentLevelMaxed(aUsers);
        bool isAllMaxed1 = AreAllTemplesMaxed(aUsers);
        bool isLevelDone1 = IsCurrentLevelCompleted(aUsers);
        bool isAllDone1 = AreAllTemplesCompleted(aUsers);
        int32_t aLevelDoneKind = mIsTutorial ? COMPLETION_TUTORIAL : COMPLETION_TEMPLE;
        // The widest achievement wins: whole game mastered, whole game completed, level mastered,
        // level completed. The first two can come with the last puzzle of a level, so testing the
        // level first would hide them.
        if (mIsWorldRecord) {
            if (isAllMaxed1 && !isAllMaxed0) {
                mMaxedKind = MAXED_GAME;
                // Mastering can come long after completing, so a completion is added only if it is
                // new with this solve too.
                if (!isAllDone0)
                    mCompletionKind = COMPLETION_GAME;
            } else if (isAllDone1 && !isAllDone0) {
                mCompletionKind = COMPLETION_GAME;
            } else if (isLevelMaxed1 && !isLevelMaxed0) {
                // Mastering the tutorial has no kind of its own; it counts only when the tutorial
                // is also completed for the first time.
                if (mIsTutorial) {
                    if (!isLevelDone0)
                        mCompletionKind = COMPLETION_TUTORIAL;
                } else {
                    mMaxedKind = MAXED_TEMPLE;
                    if (!isLevelDone0)
                        mCompletionKind = COMPLETION_TEMPLE;
                }
            } else if (isLevelDone1 && !isLevelDone0) {
                mCompletionKind = aLevelDoneKind;
            }
        } else if (!hadRecord) {
            if (isAllDone1 && !isAllDone0)
                mCompletionKind = COMPLETION_GAME;
            else if (isLevelDone1 && !isLevelDone0)
                mCompletionKind = aLevelDoneKind;
        }
    }
    // Set before the profiles are written, so that the saved records and the flag agree.
    if (mCompletionKind == COMPLETION_TUTORIAL)
        aUser->mTutorialDone = true;
    // Save stands first in the condition so that it runs even after a failed Flush; the earlier
    // error is then the one kept for the message.
    if (!aUsers.Save() && mSaveError.empty())
        mSaveError = aUsers.GetLastError();
}

void ResultsScreen::ReportSaveError()
{
    Platform::DebugOutput("ResultsScreen: " + mSaveError + "\n");
    std::string aText = "Your result could not be saved:\n" + mSaveError +
                        "\n\nThe files saved before are unchanged. Check that there is room on the disk.";
    // Centred on the screen (the message's own place is the puzzle screen's play area).
    ShowMessage(mApp, 360, -1, "Not saved!", aText.c_str(), mApp->mWidth / 2 - 406);
}

// The reason is put after a colon and given a full stop here, so the text in mRefusal should be a
// clause without its own closing stop.
void ResultsScreen::ReportRefusal()
{
    Platform::DebugOutput("ResultsScreen: the result is not recorded: " + mRefusal + "\n");
    std::string aText =
        "Your result was not recorded: " + mRefusal + ".\n\nYour records and the best solutions are as they were.";
    ShowMessage(mApp, 360, -1, "Not recorded!", aText.c_str(), mApp->mWidth / 2 - 406);
}

void ResultsScreen::CreateSprites()
{
    auto anImage = [this](int32_t theId) { return mApp->GetImage(theId); };
    mSprites.push_back(new PingPongSprite(anImage(IMAGE_ANIMMEDUSA), 3, 403, 56, 0.5, 0.5));
    // The fauns at the edges are drawn small in the top of their cells, so that they stay inside
    // the window and clear of "Well Done!".
    mSprites.push_back(new PausingSprite(anImage(IMAGE_ANIMFAUN1), 2, 313, 19, 1.0, 5.0, 0.1, 0.1));
    // This figure joins only when something was opened, which is why EvaluateResult has to run
    // before this method.
    if (mOpenedSomething)
        mSprites.push_back(new LoopingSprite(anImage(IMAGE_ANIMFAUN2), 2, 91, 416, 0.2, 0.1));
    mSprites.push_back(new PausingSprite(anImage(IMAGE_ANIMFAUN3), 2, 192, 427, 1.0, 5.0, 2.0, 0.1));
    mSprites.push_back(new PausingSprite(anImage(IMAGE_ANIMFAUN4), 2, 419, 428, 1.0, 5.0, 0.1, 0.1));
    mSprites.push_back(new PausingSprite(anImage(IMAGE_ANIMFAUN5), 2, 281, 335, 1.0, 5.0, 1.0, 0.1));
    mSprites.push_back(new PausingSprite(anImage(IMAGE_ANIMCENTAUR), 3, 432, 324, 3.0, 10.0, 0.1, 0.1));
    mSprites.push_back(new PausingSprite(anImage(IMAGE_ANIMCYCLOP), 2, 175, 97, 1.0, 5.0, 0.1, 0.1));
    mSprites.push_back(new PausingSprite(anImage(IMAGE_ANIMMERMAID), 2, 75, 259, 1.0, 5.0, 0.1, 0.1));
}

// Deletes what the screen owns. mPicture is left alone because it belongs to the puzzle screen.
ResultsScreen::~ResultsScreen()
{
    mApp->FreeImageGroupCaches(GROUP_RESULTS);
    delete mContinueButton;
    delete mFadeOverlay;
    ClearSprites(mSprites);
}

void ResultsScreen::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Widget::Resize(theX, theY, theWidth, theHeight);
    // As high as the game's other buttons (its picture's height), wholly inside the window: a
    // button as high as its font would be lower than its own label and run off the bottom edge.
    Quib::Image* aComponents = mApp->GetImage(IMAGE_DIALOG_BUTTON_COMPONENTS);
    // Falls back to 36 pixels when the picture cannot be had. For a 640 by 480 screen at the
    // origin the button then stands at 245, 440 and ends 4 pixels above the bottom edge.
    int32_t aHeight = aComponents != nullptr ? aComponents->GetHeight() : 36;
    mContinueButton->Resize(theX + theWidth / 2 - 75, theY + theHeight - aHeight - 4, 150, aHeight);
}

// Advances the glide, then the figures and the medal. Without focus it returns at once, so the
// whole celebration pauses and later resumes where it stopped.
void ResultsScreen::Update()
{
    if (!mApp->mHasFocus)
        return;
    Widget::Update();
    // Tested before the glide moves on, so the figures start in the update after the picture
    // lands.
    if (mSlide >= 1.0f)
        UpdateSprites(mSprites, 0.01);
    MarkDirty();
    if (mSlide < 1.0f) {
        // Counted in whole updates: eighty additions of 0.0125 in floating point fall just short of 1.
        mSlide = float(++mSlideSteps) * 0.0125f;
        if (mSlideSteps < kSlideUpdates) {
            // Linear from start to end: at step 40 mSlide is 0.5 and the size is 320 - 203 * 0.5 =
            // 218.5, cut to 218.
            mPictureSize = int32_t(kPictureStartSize - (kPictureStartSize - kPictureEndSize) * mSlide);
            mPictureX = mStartX + (kPictureEndX - mStartX) * mSlide;
            mPictureY = mStartY + (kPictureEndY - mStartY) * mSlide;
        } else {
            // The last step assigns the end values directly, so rounding can leave neither the
            // picture off its place nor mSlide below 1, which many tests rely on.
            mSlide = 1.0f;
            mPictureSize = kPictureEndSize;
            mPictureX = kPictureEndX;
            mPictureY = kPictureEndY;
            // The glow and the panel's pulse count from this update, so both start dark when the
            // picture lands.
            mSlideEndCount = mUpdateCount;
            MarkDirty();
        }
    }
    // Fades in over 34 updates, beginning in the one that ends the glide. The limit of 1 keeps the
    // alpha that Draw derives from it within 255.
    if (mSlide >= 1.0f && mMedalAlpha < 1.0f)
        mMedalAlpha = std::min(1.0f, mMedalAlpha + 0.03f);
}

// A sine between 0 and 64 that repeats every 300 updates. The offset of 225 starts it three
// quarters through the wave: at the landing the glow is almost 0, and 150 updates later it peaks
// near 64. Meaningful only after the glide, when mSlideEndCount is set.
double ResultsScreen::GetGlow() const
{
    int32_t e = mUpdateCount - mSlideEndCount;
    return (std::sin(kTwoPi * double((e + 225) % 300) / 299.0) + 1.0) * 32.0;
}

// Picks one group of lines by a fixed priority, the player's earlier mastery first and the plain
// reminder of the old best last. A first solve more than 10 moves off the best known count matches
// no case and gives an empty list.
std::vector<ResultsLine> ResultsScreen::GetMessages() const
{
    std::vector<ResultsLine> aLines;
    auto anAdd = [&aLines](const std::string& theText, int32_t theColumn, int32_t theY) {
        aLines.push_back({theText, theColumn, theY});
    };
    int32_t aTime = mResult.mTimeMs;
    // Compared in whole seconds: 12100 ms against an old 12900 ms is no new best, while 11900 ms
    // is.
    if (mWasMaxed && mPrevBestTime > 0 && aTime / 1000 < mPrevBestTime / 1000) {
        anAdd("Congratulations, you have a new best time!", RESULTS_CENTRE, 324);
        anAdd("New best time!", RESULTS_LEFT, 348);
        anAdd(FormatTime(aTime, 3), RESULTS_LEFT, 378);
    } else if (mWasMaxed) {
        if (aTime < 1000)
            anAdd("YOU TOOK LESS THAN A SECOND!", RESULTS_CENTRE, 326);
        else
            anAdd("Your time: " + FormatTime(aTime, 4) + ".", RESULTS_CENTRE, 326);
        if (mPrevBestTime > 0) {
            anAdd("Your best time:", RESULTS_LEFT, 348);
            anAdd(FormatTime(mPrevBestTime, 3), RESULTS_LEFT, 378);
        }
    } else if (mIsWorldRecord) {
        anAdd("This is the WORLD RECORD!", RESULTS_CENTRE, 324);
        anAdd("Now try to", RESULTS_RIGHT, 278);
        anAdd("improve your time", RESULTS_RIGHT, 298);
        anAdd("on this puzzle!", RESULTS_RIGHT, 318);
    } else if (mWithin10) {
        anAdd(Quib::FormatString("Within %d moves of the WORLD RECORD!", 10), RESULTS_CENTRE, 324);
    } else if (mWithin5) {
        anAdd(Quib::FormatString("Within %d moves of the WORLD RECORD!", 5), RESULTS_CENTRE, 324);
    } else if (mBetterMoves) {
        // Reached only when the improved count is still more than 10 moves above the best known
        // one.
        anAdd("This is your SHORTEST solution so far!", RESULTS_CENTRE, 324);
    } else if (mPrevBestMoves > 0) {
        anAdd(Quib::FormatString("Your shortest solution so far is %d moves", mPrevBestMoves), RESULTS_CENTRE, 324);
    }
    return aLines;
}

// The world record comes first because a first solve can carry mWithin5 too. The tutorial shows no
// medal, whatever its flags say.
int32_t ResultsScreen::GetMedalImage() const
{
    if (mIsTutorial)
        return 0;
    if (mIsWorldRecord)
        return IMAGE_MEDAL;
    if (mWithin10)
        return IMAGE_MEDAL_BRONZE;
    if (mWithin5)
        return IMAGE_MEDAL_SILVER;
    return 0;
}

// Paints from back to front, so the picture and then the medal cover what lies beneath them.
// Figures, picture glow and panel pulse wait for the end of the glide. Each additive or colorized
// passage restores the normal state afterwards, since later drawing shares the same Graphics.
void ResultsScreen::Draw(Quib::Graphics* g)
{
    Widget::Draw(g);
    const bool isSettled = mSlide >= 1.0f;
    const int32_t u = mUpdateCount;
    const int32_t e = u - mSlideEndCount;
    const double aGlow = isSettled ? GetGlow() : 0.0;
    auto aCentredOn = [g](const std::string& theText, int32_t theX, int32_t theY) {
        g->DrawString(theText, theX - g->StringWidth(theText) / 2, theY);
    };

    g->DrawImage(mApp->GetImage(IMAGE_PUZZLECOMPLETED), 0, 0);

    // The title's colour swings between two golds.
    double aSwing = (std::cos(u * 0.02) + 1.0) / 2.0;
    // Only green changes, from 242 at a swing of 0 to 190 at a swing of 1; a full swing takes
    // about 314 updates.
    Quib::Color aTitleColor(255, 242 + int32_t((190 - 242) * aSwing), 0);
    g->SetFont(mApp->GetFont(FONT_GARAMOND12_BOLD));
    DrawCenteredTextShadowed(g, kPuzzleNameY, "<" + (mTitle.empty() ? std::string("NO TITLE YET") : mTitle) + ">",
                             aTitleColor, Quib::Color(102, 36, 0), Quib::Point(1, 1));

    if (isSettled)
        DrawSprites(mSprites, g);

    if (!mIsTutorial && (mWasMaxed || mOpenedSomething)) {
        g->DrawImage(mApp->GetImage(IMAGE_PUZZLECOMPLETEDPANEL1), 27, 305);
        if (mOpenedSomething) {
            if (isSettled) {
                g->SetDrawMode(Quib::DRAW_ADDITIVE);
                g->SetColorizeImages(true);
                // The alpha pulses from 0 up to 64 and back every 200 updates.
                g->SetColor(
                    Quib::Color(255, 255, 255, int32_t((1.0 - std::cos(kTwoPi * double(e % 200) / 199.0)) * 32.0)));
                g->DrawImage(mApp->GetImage(IMAGE_MERMAIDPANELGLOW), 0, 260);
                g->SetColorizeImages(false);
                g->SetDrawMode(Quib::DRAW_NORMAL);
            }
            g->SetFont(mApp->GetFont(FONT_GARAMOND12));
            g->SetColor(Quib::Color::White);
            aCentredOn("You have opened", kLeftColumnX, 352);
            aCentredOn("a new temple!", kLeftColumnX, 376);
        }
    }
    // The same condition under which GetMessages fills the right column, so the panel and its text
    // appear together.
    if (!mIsTutorial && mIsWorldRecord && !mWasMaxed)
        g->DrawImage(mApp->GetImage(IMAGE_PUZZLECOMPLETEDPANEL2), 449, 226);

    g->SetFont(mApp->GetFont(FONT_GARAMOND24_GOLD));
    g->SetColor(Quib::Color::White);
    DrawCenteredText(g, kTitleY, "Well Done!");
    // The same text is added over itself to brighten it: alpha 128 during the glide, then 128 to
    // 192 with the glow.
    g->SetDrawMode(Quib::DRAW_ADDITIVE);
    g->SetColor(Quib::Color(255, 255, 255, std::min(255, 128 + int32_t(aGlow))));
    DrawCenteredText(g, kTitleY, "Well Done!");
    g->SetDrawMode(Quib::DRAW_NORMAL);

    if (mIsTutorial) {
        g->SetFont(mApp->GetFont(FONT_GARAMOND14));
        g->SetColor(Quib::Color::White);
        if (mCompletionKind == COMPLETION_TUTORIAL) {
            DrawCenteredText(g, 283, "You have been");
            DrawCenteredText(g, 308, "a great student!");
        } else {
            DrawCenteredText(g, 268, "Learn more tricks");
            DrawCenteredText(g, 293, "from the other puzzles");
            DrawCenteredText(g, 318, "in the Cyclops' cave!");
        }
    } else {
        std::string aMoves = Quib::FormatString("%d", mResult.mMoves);
        g->SetFont(mApp->GetFont(FONT_GARAMOND24_GOLD));
        DrawCenteredTextShadowed(g, 278, aMoves, Quib::Color::White, Quib::Color(255, 255, 255, 64), Quib::Point(1, 1));
        if (isSettled) {
            g->SetDrawMode(Quib::DRAW_ADDITIVE);
            g->SetColor(Quib::Color(255, 255, 255, int32_t(aGlow)));
            DrawCenteredText(g, 278, aMoves);
            g->SetDrawMode(Quib::DRAW_NORMAL);
        }
        g->SetColor(Quib::Color::White);
        g->SetFont(mApp->GetFont(FONT_GARAMOND14));
        DrawCenteredText(g, 298, "Moves");
        g->SetFont(mApp->GetFont(FONT_GARAMOND12));
        for (const ResultsLine& aLine : GetMessages()) {
            if (aLine.mColumn == RESULTS_LEFT)
                aCentredOn(aLine.mText, kLeftColumnX, aLine.mY);
            else if (aLine.mColumn == RESULTS_RIGHT)
                aCentredOn(aLine.mText, kRightColumnX, aLine.mY);
            else
                DrawCenteredText(g, aLine.mY, aLine.mText);
        }
    }

    if (mPicture != nullptr) {
        Quib::Rect aDest(int32_t(mPictureX), int32_t(mPictureY), mPictureSize, mPictureSize);
        Quib::Rect aSource(0, 0, mPicture->GetWidth(), mPicture->GetHeight());
        // Fast stretching is used only without 3D acceleration, and is switched off again before
        // the medal is stretched.
        g->SetFastStretch(!mApp->Is3DAccelerated());
        g->DrawImageStretched(mPicture, aDest, aSource);
        g->SetFastStretch(false);
        if (isSettled) {
            g->SetDrawMode(Quib::DRAW_ADDITIVE);
            g->SetColorizeImages(true);
            g->SetColor(Quib::Color(255, 255, 255, int32_t(aGlow)));
            g->DrawImageStretched(mPicture, aDest, aSource);
            g->SetColorizeImages(false);
            g->SetDrawMode(Quib::DRAW_NORMAL);
        }
    }

    int32_t aMedalId = GetMedalImage();
    if (aMedalId != 0 && mMedalAlpha > 0.0f) {
        if (Quib::Image* aMedal = mApp->GetImage(aMedalId)) {
            // One and a half times the width, used for both sides: a 60 pixel medal is drawn 90 by
            // 90.
            int32_t aSide = aMedal->GetWidth() * 3 / 2;
            g->SetColorizeImages(true);
            g->SetColor(Quib::Color(255, 255, 255, int32_t(mMedalAlpha * 255.0f)));
            g->DrawImageStretched(aMedal, Quib::Rect(338, 252, aSide, aSide),
                                  Quib::Rect(0, 0, aMedal->GetWidth(), aMedal->GetHeight()));
            g->SetColorizeImages(false);
        }
    }
}

// A completion outranks the rest and passes the other two findings along, so the next screen can
// still use them. Opening something outranks mastery. Mastering the game reaches its own case only
// when the game had been completed earlier, and then stands in for the completion kind.
void ResultsScreen::OnButtonRelease(int theId)
{
    if (theId != 0)
        return;
    if (mCompletionKind != COMPLETION_NONE)
        mApp->LeaveResultsToCompletion(mCompletionKind, mMaxedKind, mOpenedSomething);
    else if (mOpenedSomething)
        mApp->LeaveResultsToStory(1);
    else if (mMaxedKind == MAXED_GAME)
        mApp->LeaveResultsToCompletion(MAXED_GAME, MAXED_GAME, false);
    else if (mMaxedKind == MAXED_TEMPLE)
        mApp->LeaveResultsToStory(2);
    else
        mApp->LeaveResultsToTemple();
}
