// Tests of the island map and its info panel: which temples open and how they are shown, the
// opening effect once, hovering, clicks and their dialogs, the living scenery, and the panel's pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Gods.h"
#include "game/Gulls.h"
#include "game/IslandMap.h"
#include "game/Particles.h"
#include "game/TempleInfoPanel.h"
#include "game/TempleScreen.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"

using JourneyTest::JourneyBed;

namespace {

class IslandMapTest : public ::testing::Test {
protected:
    IslandMapTest() : mGame(mBed.Start()) { }

    IslandMapScreen* Open()
    {
        if (mGame.mIslandMapScreen != nullptr)
            Close();
        mGame.ShowIslandMap();
        return mGame.mIslandMapScreen;
    }
    void Close()
    {
        mGame.RemoveScreen(mGame.mIslandMapScreen);
        mBed.Step();
    }
    std::vector<int> States() const
    {
        std::vector<int> aStates;
        for (TempleState aState : mGame.mIslandMapScreen->mTempleStates)
            aStates.push_back(aState);
        return aStates;
    }
    std::vector<int> Clickable() const
    {
        std::vector<int> aTemples;
        for (size_t i = 0; i < kTempleCount; ++i)
            if (mGame.mIslandMapScreen->mTempleButtons[i] != nullptr)
                aTemples.push_back(int(i));
        return aTemples;
    }
    // The middle of a temple's click area.
    Quib::Point TemplePoint(int theTemple) const
    {
        Quib::ButtonWidget* aButton = mGame.mIslandMapScreen->mTempleButtons[size_t(theTemple)];
        return Quib::Point(aButton->mX + aButton->mWidth / 2, aButton->mY + aButton->mHeight / 2);
    }
    int CountLog(const std::string& thePrefix) const
    {
        return int(std::count_if(mGame.mSounds->mLog.begin(), mGame.mSounds->mLog.end(),
                                 [&](const std::string& theLine) { return theLine.rfind(thePrefix, 0) == 0; }));
    }

    JourneyBed mBed;
    JourneyTest::JourneyGame& mGame;
};

} // namespace

TEST_F(IslandMapTest, NewPlayerSeesTheCaveAndJupiterOnly)
{
    Open();
    EXPECT_EQ(Clickable(), (std::vector<int>{0, 9}));
    EXPECT_EQ(States(), (std::vector<int>{TEMPLE_NEW, 0, 0, 0, 0, 0, 0, 0, 0, TEMPLE_NEW}));
    EXPECT_TRUE(mGame.mIslandMapScreen->mOpeningEffects.empty());
    EXPECT_EQ(mGame.mIslandMapScreen->mGulls->mGulls.size(), 10u);
    // Flora waits for the tutorial although her threshold is 0.
    mBed.SolveTutorial(8);
    Open();
    EXPECT_EQ(Clickable(), (std::vector<int>{0, 9}));
}

TEST_F(IslandMapTest, ATempleOpensOnceWithDustAndSound)
{
    mBed.SolveTutorial();
    mBed.Player()->MarkVisited(0);
    mGame.mSamples.clear();
    IslandMapScreen* aMap = Open();
    EXPECT_EQ(Clickable(), (std::vector<int>{0, 1, 9}));
    EXPECT_EQ(aMap->mTempleStates[1], TEMPLE_OPENING);
    EXPECT_EQ(aMap->mTempleStates[0], TEMPLE_COMPLETED);
    ASSERT_EQ(aMap->mOpeningEffects.size(), 3u);
    const char* kEmitters[] = {"Rumble", "PauseBloom", "PauseBloomUp"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(aMap->mOpeningEffects[i]->mEmitterType->mName, kEmitters[i]);
        EXPECT_STREQ(aMap->mOpeningEffects[i]->mParticleType->mName, "DustPuff");
        EXPECT_EQ(aMap->mOpeningEffects[i]->mPosition.x, gTempleEffectPositions[1].mX);
        EXPECT_EQ(aMap->mOpeningEffects[i]->mColor.mAlpha, 128);
    }
    EXPECT_EQ(mGame.CountSamples(SOUND_TEMPLE_SCREEN), 1);
    EXPECT_TRUE(mBed.Player()->GetLevelRecords(1)->mOpenShown);
    // The effect runs while the map updates.
    mBed.Step(120);
    EXPECT_GT(aMap->mOpeningEffects[1]->GetLiveCount(), 0);
    // The next visit: new, without effects.
    mGame.mSamples.clear();
    aMap = Open();
    EXPECT_EQ(aMap->mTempleStates[1], TEMPLE_NEW);
    EXPECT_TRUE(aMap->mOpeningEffects.empty());
    EXPECT_EQ(mGame.CountSamples(SOUND_TEMPLE_SCREEN), 0);
}

TEST_F(IslandMapTest, StatesFollowTheRecords)
{
    mBed.SolveTutorial();
    for (int t = 1; t <= 8; ++t)
        mBed.Player()->SetOpenShown(t);
    mBed.Solve(1, 0, 9);                                // Flora completed at the best counts
    mBed.Solve(2, 0, 11, JourneyTest::kTempleBest + 1); // Cupid completed, not perfect
    mBed.Solve(3, 0, 13);                               // Neptune entered, one left
    IslandMapScreen* aMap = Open();
    EXPECT_EQ(States(), (std::vector<int>{TEMPLE_COMPLETED, TEMPLE_PERFECT, TEMPLE_COMPLETED, TEMPLE_VISITED, 0, 0, 0,
                                          0, 0, TEMPLE_NEW}));
    // Jupiter's temple stands closed as a new one, but without its light.
    EXPECT_TRUE(aMap->mHasNewTemple);
    // 9 tutorial and 33 temple puzzles: 42 solved, 10 + 42 x 30 / 200 gulls.
    EXPECT_EQ(aMap->mCompletedCount, 42);
    EXPECT_EQ(aMap->mGulls->mGulls.size(), size_t(10 + 42 * 30 / 200));
}

TEST_F(IslandMapTest, HoverGlowsThenShowsThePanelThenChimes)
{
    // The click areas take the size of the temples' pictures.
    REQUIRE_GAMEDATA(mBed.LoadArt(), "the game's art");
    mBed.SolveTutorial();
    mBed.Player()->SetOpenShown(1);
    IslandMapScreen* aMap = Open();
    Quib::Point aFlora = TemplePoint(1);
    mGame.mWidgetManager->MouseMove(aFlora.mX, aFlora.mY);
    for (int u = 1; u <= 60; ++u) {
        mBed.Step();
        EXPECT_NEAR(aMap->mGlow[1], std::min(1.0, 0.02 * u), 1e-9) << u;
        // The panel switches 21 updates after the pointer settles.
        EXPECT_EQ(aMap->mInfoPanel->mTemple == 1, u >= 22) << u;
        // The chime sounds at the 50th, pitched by the temple: Flora six semitones down.
        EXPECT_EQ(CountLog("sound(10) pitch(-6) play"), u >= 51 ? 1 : 0) << u;
    }
    // Straight on to Jupiter: both counts start again.
    Quib::Point aJupiter = TemplePoint(9);
    mGame.mWidgetManager->MouseMove(aJupiter.mX, aJupiter.mY);
    mBed.Step(21);
    EXPECT_EQ(aMap->mInfoPanel->mTemple, 1);
    mBed.Step();
    EXPECT_EQ(aMap->mInfoPanel->mTemple, 9);
    mBed.Step(29);
    EXPECT_EQ(CountLog("sound(10) pitch(2) play"), 1);
    EXPECT_LT(aMap->mGlow[1], 1.0);
    // Off every temple the panel turns back to the map at once.
    mGame.mWidgetManager->MouseMove(600, 20);
    mBed.Step();
    EXPECT_EQ(aMap->mInfoPanel->mFadingOut, 1);
}

TEST_F(IslandMapTest, ClicksEnterOrExplain)
{
    IslandMapScreen* aMap = Open();
    // Jupiter before 160 solved puzzles.
    aMap->OnButtonRelease(2 + 9);
    EXPECT_EQ(mGame.mDialogHeaders.back(), "Temple of Jupiter");
    EXPECT_EQ(
        mGame.mDialogLines.back(),
        "Jupiter will not yet allow you\nto enter his temple.\n\nProve your worth by solving\nat least 160 puzzles!");
    ASSERT_NE(mGame.GetDialog(DIALOG_LOCKED_TEMPLE), nullptr);
    mGame.OnButtonRelease(2000 + DIALOG_LOCKED_TEMPLE);
    EXPECT_EQ(mGame.GetDialog(DIALOG_LOCKED_TEMPLE), nullptr);
    // Closing the last dialog gives the map the focus again.
    EXPECT_EQ(mGame.mWidgetManager->mFocusWidget, mGame.mIslandMapScreen);
    // Any other closed temple (its button never shows; asked directly here).
    aMap->OnButtonRelease(2 + 5);
    EXPECT_EQ(mGame.mDialogHeaders.back(), "Temple Locked!");
    EXPECT_EQ(mGame.mDialogLines.back(), "You need to have solved 50 puzzles before you can enter this temple.");
    mGame.OnButtonRelease(2000 + DIALOG_LOCKED_TEMPLE);

    // Entering the cave: a new temple forgets the last puzzle played.
    mGame.mCurrentTemple = 4;
    mGame.mLastPlayedPuzzle = 3;
    mGame.mSamples.clear();
    aMap->OnButtonPress(2);
    EXPECT_EQ(mGame.CountSamples(SOUND_ISLAND_CLICK), 1);
    aMap->OnButtonRelease(2);
    mBed.Step();
    EXPECT_EQ(mGame.mIslandMapScreen, nullptr);
    ASSERT_NE(mGame.mTempleScreen, nullptr);
    EXPECT_EQ(mGame.mCurrentTemple, 0);
    EXPECT_EQ(mGame.mLastPlayedPuzzle, -1);
    EXPECT_EQ(mBed.Player()->mCurrentLevel, 0);
    EXPECT_EQ(mGame.mLevelData->mCurrentLevel, "Tutorial");
    EXPECT_TRUE(mBed.Player()->GetLevelRecords(0)->mVisited);
    // The first entry greets; the temple screen fades the map's picture out over itself.
    EXPECT_EQ(mGame.mTempleScreen->mGod->mBubble->mLine, SPEECH_FIRST_WELCOME);
    EXPECT_NE(mGame.mTempleScreen->mFadeOverlay, nullptr);
}

TEST(IslandMapMissingLevelTest, ALevelTheIndexLacksIsUndefined)
{
    std::vector<int> aSizes = JourneyTest::DefaultTempleSizes();
    aSizes[1] = -1; // no Cupid
    JourneyBed aBed(aSizes);
    JourneyTest::JourneyGame& aGame = aBed.Start();
    aBed.SolveTutorial();
    aBed.Solve(1, 0, 9);
    aGame.ShowIslandMap();
    IslandMapScreen* aMap = aGame.mIslandMapScreen;
    // Counted as completed and perfect; a click says so.
    EXPECT_EQ(aMap->mTempleStates[2], TEMPLE_PERFECT);
    aMap->OnButtonRelease(2 + 2);
    EXPECT_EQ(aGame.mDialogHeaders.back(), "Undefined!");
    EXPECT_EQ(aGame.mDialogLines.back(), "Cupid");
    EXPECT_NE(aGame.mIslandMapScreen, nullptr);
    // The panel counts no puzzles for it, not -1.
    int32_t aCount = -5;
    int32_t aSolved = -5;
    int32_t aPerfect = -5;
    aMap->mInfoPanel->GetTempleCounts(2, &aCount, &aSolved, &aPerfect);
    EXPECT_EQ(aCount, 0);
    EXPECT_EQ(aSolved, 0);
    EXPECT_EQ(aPerfect, 0);
}

TEST_F(IslandMapTest, SceneryLivesAndStandsStillWithoutFocus)
{
    IslandMapScreen* aMap = Open();
    // Frames change once a second; the surf sounds every eight seconds.
    mBed.Step(1);
    EXPECT_EQ(aMap->mSeaFrame, 1);
    EXPECT_EQ(aMap->mSmokeFrame, 1);
    mBed.Step(1599);
    EXPECT_EQ(mGame.CountSamples(SOUND_OCEAN_SURF), 2);
    // Each gull cries first within 3.5 to 5 seconds, then at least 6 seconds apart.
    EXPECT_GE(mGame.CountSamples(SOUND_SEAGULL_1), 1);
    EXPECT_LE(mGame.CountSamples(SOUND_SEAGULL_1), 3);
    EXPECT_GE(mGame.CountSamples(SOUND_SEAGULL_2), 1);
    EXPECT_LE(mGame.CountSamples(SOUND_SEAGULL_2), 3);
    // Lightning: a flash of a tenth of a second with thunder at a volume of 1 to 2.
    mGame.mSounds->mLog.clear();
    int aFlashUpdates = 0;
    for (int u = 0; u < 4000; ++u) {
        mBed.Step();
        aFlashUpdates += aMap->mLightningTimer < 0.0 ? 1 : 0;
    }
    int aThunders = CountLog("sound(14) volume(") + CountLog("sound(15) volume(");
    EXPECT_GE(aThunders, 1);
    // Ten steps of 0.01 from -0.1 fall a hair short of 0: each flash shows on 10 or 11 updates.
    EXPECT_GE(aFlashUpdates, 10 * aThunders);
    EXPECT_LE(aFlashUpdates, 11 * aThunders);
    for (const std::string& aLine : mGame.mSounds->mLog) {
        if (aLine.find("volume(") == std::string::npos)
            continue;
        double aVolume = std::stod(aLine.substr(aLine.find("volume(") + 7));
        EXPECT_GE(aVolume, 1.0);
        EXPECT_LT(aVolume, 2.0);
    }
    // Without the focus nothing moves.
    mGame.mHasFocus = false;
    double aTime = aMap->mTime;
    int aSea = aMap->mSeaFrame;
    Vector3 aGull = aMap->mGulls->mGulls[0]->mPosition;
    size_t aSounds = mGame.mSamples.size();
    mBed.Step(300);
    EXPECT_EQ(aMap->mTime, aTime);
    EXPECT_EQ(aMap->mSeaFrame, aSea);
    EXPECT_EQ(aMap->mGulls->mGulls[0]->mPosition.x, aGull.x);
    EXPECT_EQ(mGame.mSamples.size(), aSounds);
    mGame.mHasFocus = true;
}

TEST_F(IslandMapTest, PanelFadesBetweenItsPages)
{
    IslandMapScreen* aMap = Open();
    TempleInfoPanel* aPanel = aMap->mInfoPanel;
    EXPECT_EQ(aPanel->mTemple, -1);
    aPanel->Show(3);
    int aSteps = 0;
    while (aPanel->mFade < 255 && aSteps < 100) {
        mBed.Step();
        ++aSteps;
    }
    EXPECT_EQ(aSteps, 26);
    // Asking again changes nothing; another temple starts from nothing.
    aPanel->Show(3);
    EXPECT_EQ(aPanel->mFade, 255);
    aPanel->Show(4);
    EXPECT_EQ(aPanel->mFade, 0);
    mBed.Step(5);
    aPanel->Hide();
    EXPECT_EQ(aPanel->mTemple, 4);
    mGame.mHasFocus = false;
    mBed.Step(10);
    EXPECT_EQ(aPanel->mFade, 50);
    mGame.mHasFocus = true;
    mBed.Step(10);
    EXPECT_EQ(aPanel->mFade, 0);
}

TEST_F(IslandMapTest, PanelTexts)
{
    REQUIRE_GAMEDATA(mBed.RecordTexts(), "the game's fonts");
    IslandMapScreen* aMap = Open();
    TempleInfoPanel* aPanel = aMap->mInfoPanel;
    auto aHas = [&](const char* theText) { return mBed.FindText(theText) != nullptr; };
    // A new player: the welcome.
    mBed.Draw(aPanel);
    EXPECT_TRUE(aHas("Map of") && aHas("TESSELON") && aHas("Welcome to Tesselon!") && aHas("Play the tutorial") &&
                aHas("to unlock the game!"))
        << mBed.AllTexts();

    // Tutorial done, 25 temple puzzles solved: Venus is next at 34.
    mBed.SolveTutorial();
    mBed.SolveTemplePuzzles(25);
    aMap = Open();
    aPanel = aMap->mInfoPanel;
    mBed.Draw(aPanel);
    EXPECT_TRUE(aHas("Click on a temple") && aHas("New temple opens") && aHas("at 34 puzzles") &&
                aHas("25 out of 172 puzzles solved"))
        << mBed.AllTexts();
    // Text centred in the panel.
    const JourneyTest::DrawnText* aClick = mBed.FindText("Click on a temple");
    int aWidth = mGame.GetFont(aClick->mFont)->StringWidth("Click on a temple");
    EXPECT_EQ(aClick->mX, aPanel->mX + (aPanel->mWidth - aWidth) / 2);
    EXPECT_EQ(aClick->mY, aPanel->mY + 101);

    // Flora's page for a player who solved all of it, none perfectly (one move too many each).
    mBed.NewPlayer();
    mBed.SolveTutorial();
    mBed.Solve(1, 0, 9, JourneyTest::kTempleBest + 1);
    aMap = Open();
    aPanel = aMap->mInfoPanel;
    aPanel->Show(1);
    aPanel->mFade = 255;
    mBed.Draw(aPanel);
    EXPECT_TRUE(aHas("Temple of") && aHas("FLORA") && aHas("Difficulty") && aHas("Solved 9/9") && aHas("Perfect 0/9"))
        << mBed.AllTexts();
    // Jupiter's page while closed.
    aPanel->Show(9);
    aPanel->mFade = 255;
    mBed.Draw(aPanel);
    EXPECT_TRUE(aHas("JUPITER") && aHas("Opens") && aHas("at 160 puzzles")) << mBed.AllTexts();
    // The cave's page.
    aPanel->Show(0);
    aPanel->mFade = 255;
    mBed.Draw(aPanel);
    EXPECT_TRUE(aHas("TUTORIAL") && aHas("Click the cave") && aHas("how to play")) << mBed.AllTexts();

    // Every threshold reached: no next temple, still the total.
    mBed.SolveTemplePuzzles(172);
    aMap = Open();
    mBed.Draw(aMap->mInfoPanel);
    EXPECT_FALSE(aHas("New temple opens")) << mBed.AllTexts();
    EXPECT_TRUE(aHas("172 out of 172 puzzles solved")) << mBed.AllTexts();
}

// Every page's lines, in the game's own fonts, stay inside the panel's frame; a group of lines
// too wide for its font is drawn smaller, all of it alike.
TEST_F(IslandMapTest, PanelTextsFitInsideTheFrame)
{
    REQUIRE_GAMEDATA(mBed.LoadArt() && mBed.RecordTexts(), "the game's art or fonts");
    auto aCheck = [&](TempleInfoPanel* thePanel, const std::string& thePage) {
        mBed.Draw(thePanel);
        ASSERT_FALSE(mBed.mTexts.empty()) << thePage;
        for (const JourneyTest::DrawnText& aText : mBed.mTexts) {
            int aLeft = aText.mX - thePanel->mX;
            int aRight = aLeft + mGame.GetFont(aText.mFont)->StringWidth(aText.mText);
            EXPECT_GE(aLeft, TempleInfoPanel::kTextMargin) << thePage << ": " << aText.mText;
            EXPECT_LE(aRight, thePanel->mWidth - TempleInfoPanel::kTextMargin) << thePage << ": " << aText.mText;
        }
    };
    auto aShowTemples = [&](const std::string& theWho) {
        TempleInfoPanel* aPanel = Open()->mInfoPanel;
        aCheck(aPanel, theWho + ", map page");
        for (int aTemple = 0; aTemple < kLevelCount; ++aTemple) {
            aPanel->Show(aTemple);
            aPanel->mFade = 255;
            aCheck(aPanel, theWho + ", page " + std::to_string(aTemple));
        }
    };
    aShowTemples("a new player");
    const JourneyTest::DrawnText* aWelcome = nullptr;
    Open();
    mBed.Draw(mGame.mIslandMapScreen->mInfoPanel);
    aWelcome = mBed.FindText("Welcome to Tesselon!");
    ASSERT_NE(aWelcome, nullptr) << mBed.AllTexts();
    EXPECT_EQ(aWelcome->mFont, mBed.FindText("to unlock the game!")->mFont);
    EXPECT_EQ(aWelcome->mFont, mBed.FindText("Play the tutorial")->mFont);

    mBed.SolveTutorial();
    aShowTemples("the tutorial done");
    mBed.SolveTemplePuzzles(100);
    aShowTemples("100 solved");
    mBed.SolveTemplePuzzles(172);
    aShowTemples("all solved");
}

TEST(TempleInfoPanelTest, BarsFillBySolvedCount)
{
    struct Case {
        int32_t mPart;
        int32_t mCount;
        int32_t mFill;
    };
    // An inner width of 120: all solved fills it; a level without puzzles shows a full bar.
    const Case kCases[] = {{9, 9, 120}, {0, 9, 0}, {3, 9, 40}, {1, 7, 17}, {0, 0, 120}};
    for (const Case& aCase : kCases)
        EXPECT_EQ(TempleInfoPanel::ProgressFill(120, aCase.mPart, aCase.mCount), aCase.mFill)
            << aCase.mPart << "/" << aCase.mCount;
}

TEST(TempleInfoPanelTest, HalfAStarPerTemple)
{
    // Flora 1, Cupid 1.5, Neptune 2, ... Proserpina 4.5, Jupiter 5.
    const char* kStars[] = {"", "1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5"};
    for (int32_t aTemple = 1; aTemple < 10; ++aTemple) {
        int32_t aFull = -1;
        bool hasHalf = false;
        TempleInfoPanel::GetStars(aTemple, &aFull, &hasHalf);
        EXPECT_EQ(std::to_string(aFull) + (hasHalf ? ".5" : ""), kStars[aTemple]) << gTempleNames[aTemple];
    }
}
