// What a player sees of the bubbles and panels, measured on the game's own pictures and fonts:
// the gods' speech and the story lines sit in the middle of their bubbles, the story's CONTINUE
// leaves the portraits whole, the cave's lesson panel tells the selected lesson, and the options
// dialog keeps its buttons in rows and clear of the check boxes.
#include <gtest/gtest.h>

#include "framework/graphics/ImageFont.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Gods.h"
#include "game/OptionsDialog.h"
#include "game/ResourceTables.h"
#include "game/StoryScreen.h"
#include "game/TempleScreen.h"
#include "game/UserDialogs.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"

using JourneyTest::JourneyBed;

namespace {

// The opaque run of a picture along one row or one column: [first, last] pixels with alpha above
// half; (-1, -1) when there is none.
std::pair<int, int> OpaqueRun(Quib::MemoryImage* theImage, bool theRow, int theIndex)
{
    const uint32_t* aBits = theImage->GetBits();
    const int aWidth = theImage->GetWidth();
    const int aLength = theRow ? aWidth : theImage->GetHeight();
    int aFirst = -1;
    int aLast = -1;
    for (int i = 0; i < aLength; ++i) {
        uint32_t aPixel = theRow ? aBits[theIndex * aWidth + i] : aBits[i * aWidth + theIndex];
        if ((aPixel >> 24) > 128) {
            if (aFirst == -1)
                aFirst = i;
            aLast = i;
        }
    }
    return {aFirst, aLast};
}

// The lines of text drawn in one font: their baselines' span and the centre of their widths.
struct TextBlock {
    int mCount = 0;
    int mTop = 0;    // the first line's top (baseline - ascent)
    int mBottom = 0; // the last line's bottom (baseline + descent)
    double mCentreX = 0;
};

TextBlock BlockOf(const std::vector<JourneyTest::DrawnText>& theTexts, Quib::ImageFont* theFont, int theFontId)
{
    TextBlock aBlock;
    for (const JourneyTest::DrawnText& aText : theTexts) {
        if (aText.mFont != theFontId || aText.mText.empty())
            continue;
        int aTop = aText.mY - theFont->GetAscent();
        int aBottom = aText.mY + theFont->GetHeight() - theFont->GetAscent();
        aBlock.mTop = aBlock.mCount == 0 ? aTop : std::min(aBlock.mTop, aTop);
        aBlock.mBottom = aBlock.mCount == 0 ? aBottom : std::max(aBlock.mBottom, aBottom);
        aBlock.mCentreX += aText.mX + theFont->StringWidth(aText.mText) / 2.0;
        ++aBlock.mCount;
    }
    if (aBlock.mCount > 0)
        aBlock.mCentreX /= aBlock.mCount;
    return aBlock;
}

bool Overlap(const Quib::Rect& theOne, const Quib::Rect& theOther)
{
    Quib::Rect aCommon = theOne.Intersection(theOther);
    return aCommon.mWidth > 0 && aCommon.mHeight > 0;
}

class BubblesAndPanels : public ::testing::Test {
protected:
    BubblesAndPanels() : mBed(), mGame(mBed.Start()) { }
    void SetUp() override { REQUIRE_GAMEDATA(mBed.LoadArt() && mBed.RecordTexts(), "the game's pictures and fonts"); }
    Quib::MemoryImage* Picture(int theId) { return mGame.mImages[size_t(theId)]; }

    JourneyBed mBed;
    JourneyTest::JourneyGame& mGame;
};

} // namespace

TEST_F(BubblesAndPanels, AGodsWordsSitInTheMiddleOfTheSpeechBubble)
{
    Quib::MemoryImage* aBubble = Picture(IMAGE_SPEECHBUBBLE);
    // The body of the bubble: across a row near its top (above the tail), down its middle column.
    const auto aRow = OpaqueRun(aBubble, true, 20);
    const auto aColumn = OpaqueRun(aBubble, false, aBubble->GetWidth() / 2);
    ASSERT_GE(aRow.first, 0);
    Quib::ImageFont* aFont = mGame.GetFont(FONT_POSEIDON);
    for (int aLevel : {0, 1}) {
        mBed.SolveTutorial(aLevel == 0 ? 0 : kTutorialPuzzleCount);
        mBed.EnterLevel(aLevel);
        mGame.ShowTempleScreen(true);
        TempleScreen* aScreen = mGame.mTempleScreen;
        const int aX = aLevel == 0 ? 30 : 2;
        const int aY = aLevel == 0 ? 70 : 50;
        // Every line of the god, from the complaint to the last idle remark.
        for (int aLine = 0; aLine < kSpeechLinesPerGod; ++aLine) {
            GodSpeechBubble* aSpeech = aScreen->mGod->mBubble;
            aSpeech->mPause = 0;
            aSpeech->mLine = aLine;
            aSpeech->mPhase = 500;
            mBed.Draw(aScreen);
            TextBlock aBlock = BlockOf(mBed.mTexts, aFont, FONT_POSEIDON);
            ASSERT_GT(aBlock.mCount, 0) << "level " << aLevel << " line " << aLine;
            const double aBodyMiddle = aY + (aColumn.first + aColumn.second) / 2.0;
            const double aTextMiddle = (aBlock.mTop + aBlock.mBottom) / 2.0;
            EXPECT_NEAR(aTextMiddle, aBodyMiddle, 6.0)
                << "level " << aLevel << " line " << aLine << ": text " << aBlock.mTop << ".." << aBlock.mBottom
                << ", bubble " << aY + aColumn.first << ".." << aY + aColumn.second;
            EXPECT_GE(aBlock.mTop, aY + aColumn.first + 6) << "the text keeps off the top border, line " << aLine;
            EXPECT_LE(aBlock.mBottom, aY + aColumn.second - 6) << "and off the bottom one, line " << aLine;
            EXPECT_NEAR(aBlock.mCentreX, aX + (aRow.first + aRow.second) / 2.0, 4.0) << "line " << aLine;
        }
        mGame.RemoveScreen(mGame.mTempleScreen);
        mBed.Step();
    }
}

TEST_F(BubblesAndPanels, StoryLinesAreCentredInTheirBubblesAndContinueLeavesThePortraitsWhole)
{
    // Three speakers: a god, the hero, a god, with one, two and three lines.
    mBed.WriteStory("TutorialTutorial.txt", "Tutorial:\nOne line here.\nTavian:\nA first line.\nA second line.\n"
                                            "Flora:\nThe first of three.\nThe second of three.\nThe third.\n");
    mGame.ShowStoryScreen(false, STORY_INTRO);
    StoryScreen* aScreen = mGame.mStoryScreen;
    ASSERT_NE(aScreen, nullptr);
    ASSERT_EQ(aScreen->mPanels->mPanels.size(), 3u);
    mBed.Step(700);
    Quib::ImageFont* aFont = mGame.GetFont(FONT_DIOGENES15);
    Quib::MemoryImage* aFrame = Picture(IMAGE_STORYFRAME);
    const Quib::Rect aContinue(aScreen->mContinueButton->mX, aScreen->mContinueButton->mY,
                               aScreen->mContinueButton->mWidth, aScreen->mContinueButton->mHeight);
    for (StoryPanel* aPanel : aScreen->mPanels->mPanels) {
        const bool isHero = aPanel->mSpeaker == kHeroIndex;
        Quib::MemoryImage* aBubble = Picture(isHero ? IMAGE_BUBBLELEFT : IMAGE_BUBBLERIGHT);
        const int aBubbleX = isHero ? 10 : 128;
        mBed.Draw(aScreen);
        // Only this panel's lines: those between its top and the next panel's.
        std::vector<JourneyTest::DrawnText> aMine;
        for (const JourneyTest::DrawnText& aText : mBed.mTexts)
            if (aText.mY > aPanel->mY && aText.mY < aPanel->mY + 130)
                aMine.push_back(aText);
        TextBlock aBlock = BlockOf(aMine, aFont, FONT_DIOGENES15);
        ASSERT_EQ(aBlock.mCount, int(aPanel->mLines.size())) << mBed.AllTexts();
        const auto aRow = OpaqueRun(aBubble, true, 20);
        const auto aColumn = OpaqueRun(aBubble, false, aBubble->GetWidth() / 2);
        EXPECT_NEAR(aBlock.mCentreX, aBubbleX + (aRow.first + aRow.second) / 2.0, 3.0)
            << aPanel->mLines.size() << " lines, bubble " << aBubbleX + aRow.first << ".." << aBubbleX + aRow.second;
        EXPECT_NEAR((aBlock.mTop + aBlock.mBottom) / 2.0, aPanel->mY + (aColumn.first + aColumn.second) / 2.0, 6.0)
            << aPanel->mLines.size() << " lines";
        // The portrait and its bubble stay clear of CONTINUE.
        const Quib::Rect aPortrait(isHero ? 514 : 10, aPanel->mY, aFrame->GetWidth(), aFrame->GetHeight());
        const Quib::Rect aBubbleBody(aBubbleX, aPanel->mY + aColumn.first, aBubble->GetWidth(),
                                     aColumn.second - aColumn.first + 1);
        EXPECT_FALSE(Overlap(aPortrait, aContinue)) << "portrait at y " << aPanel->mY;
        EXPECT_FALSE(Overlap(aBubbleBody, aContinue)) << "bubble at y " << aPanel->mY;
    }
}

TEST_F(BubblesAndPanels, TheCavesLessonPanelShowsALessonsTextOnlyWhileOneIsSelected)
{
    mBed.SolveTutorial(2);
    mBed.EnterLevel(0);
    mGame.ShowTempleScreen(true);
    TempleScreen* aScreen = mGame.mTempleScreen;
    auto aPanelHasText = [&] {
        mBed.Draw(aScreen);
        bool aTextInPanel = false;
        for (const JourneyTest::DrawnText& aText : mBed.mTexts)
            aTextInPanel = aTextInPanel || (aText.mFont == FONT_GARAMOND12_BOLD && aText.mY > 20 && aText.mY < 123);
        return aTextInPanel;
    };
    mGame.mWidgetManager->MouseMove(600, 300); // off the slots: nothing selected
    EXPECT_EQ(mGame.mLevelData->mCurrentPuzzle, -1);
    mBed.Step(60);
    EXPECT_EQ(aScreen->GetTutorialText(), nullptr);
    EXPECT_FALSE(aPanelHasText()) << mBed.AllTexts();
    // Pointing at a solved lesson shows its own text.
    mGame.mWidgetManager->MouseMove(224 + 7 + 106 + 48, 86 + 9 + 48);
    mBed.Step(60);
    EXPECT_STREQ(aScreen->GetTutorialText(), gTutorialTexts[1]);
    EXPECT_TRUE(aPanelHasText()) << mBed.AllTexts();
}

TEST_F(BubblesAndPanels, OptionsButtonsStandInRowsClearOfTheCheckBoxes)
{
    struct Case {
        bool mFromGame;
        bool mDontUpdate;
        int mLinks;
    };
    const Case kCases[] = {{false, true, 0}, {false, false, 1}, {true, false, 0}, {true, true, 2}};
    for (const Case& aCase : kCases) {
        mGame.mDontUpdate = aCase.mDontUpdate;
        mGame.SetInteger("NumOptionsLinks", aCase.mLinks);
        ShowOptionsDialog(&mGame, aCase.mFromGame);
        auto* aDialog = dynamic_cast<OptionsDialog*>(mGame.GetDialog(DIALOG_OPTIONS));
        ASSERT_NE(aDialog, nullptr);
        // The column of full-width rows, top to bottom.
        std::vector<Quib::Widget*> aRows = {aDialog->mHowToPlayButton};
        if (!aCase.mDontUpdate)
            aRows.push_back(aDialog->mUpdateButton);
        for (Quib::DialogButton* aLink : aDialog->mLinkButtons)
            aRows.push_back(aLink);
        aRows.push_back(aDialog->mCreditsButton);
        aRows.push_back(aDialog->mYesButton);
        const std::string aWhat = std::string(aCase.mFromGame ? "from a puzzle" : "from the menu") + ", " +
                                  std::to_string(aCase.mLinks) + " links" + (aCase.mDontUpdate ? "" : ", updates");
        // One button pitch apart; the game's row, taking the place CREDITS had, keeps the 4 pixels
        // the framework's height leaves above it.
        for (size_t i = 1; i < aRows.size(); ++i) {
            int aGap = aRows[i]->mY - (aRows[i - 1]->mY + aRows[i - 1]->mHeight);
            EXPECT_EQ(aGap, aRows[i] == aDialog->mCreditsButton ? 4 : 0) << aWhat << ", row " << i;
        }
        // The last row of check boxes stands clear of the first button row.
        Quib::Checkbox* aLowest = aDialog->m3DCheckbox;
        EXPECT_GE(aDialog->mHowToPlayButton->mY - (aLowest->mY + aLowest->mHeight), 8) << aWhat;
        EXPECT_LE(aDialog->mYesButton->mY + aDialog->mYesButton->mHeight, aDialog->mY + aDialog->mHeight) << aWhat;
        mGame.KillDialog(DIALOG_OPTIONS);
        mBed.Step();
    }
}

// The name field spans the dialog's content less 64 pixels; the name itself stops at 150 pixels of
// text, and its start stays in view.
TEST_F(BubblesAndPanels, ALongNameStopsAtTheWidthLimitInsideTheNameField)
{
    for (bool isRename : {false, true}) {
        if (isRename)
            mGame.ShowRenameUserDialog("Tester");
        else
            mGame.ShowNewUserDialog();
        auto* aDialog = dynamic_cast<UserNameDialog*>(mGame.GetDialog(isRename ? DIALOG_RENAME_USER : DIALOG_NEW_USER));
        ASSERT_NE(aDialog, nullptr);
        Quib::EditWidget* aField = aDialog->mNameEdit;
        ASSERT_EQ(mGame.mWidgetManager->mFocusWidget, aField);
        EXPECT_EQ(aField->mWidth, aDialog->GetContentWidth() - 64);
        EXPECT_EQ(aField->mMaxPixels, 150);
        aField->SetText("");
        for (char c : std::string("Alexandra Konstantinidou"))
            mGame.mWidgetManager->CharInput(c);
        const std::string aKept = aField->mText;
        EXPECT_LT(aKept.size(), std::string("Alexandra Konstantinidou").size()) << "the limit holds";
        EXPECT_EQ(aField->mLeftIndex, 0) << "the name's start stays in view: " << aKept;
        EXPECT_LE(aField->mFont->StringWidth(aKept), 150) << aKept;
        EXPECT_LE(aField->mFont->StringWidth(aKept), aField->mWidth - 8) << "inside the box";
        mGame.KillDialog(isRename ? DIALOG_RENAME_USER : DIALOG_NEW_USER);
    }
}
