// Tests of the gods: the first script's head frames, the speech bubble's greetings, pauses, idle
// lines and complaints, Jupiter's flash, the story panels' text places, and the speech table.
#include <gtest/gtest.h>

#include <set>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/Random.h"
#include "game/Gods.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"

using JourneyTest::JourneyBed;

namespace {

class GodsTest : public ::testing::Test {
protected:
    GodsTest() : mGame(mBed.Start())
    {
        mOwner.Resize(0, 0, 640, 480);
        // No random expression script may start by itself in these tests unless asked.
        Quib::SeedRandomNumbers(7);
    }

    JourneyBed mBed;
    JourneyTest::JourneyGame& mGame;
    Quib::Widget mOwner;
};

} // namespace

TEST_F(GodsTest, FirstScriptRunsAtOnceAndCrossfades)
{
    God aGod(&mGame, 3, nullptr, GREETING_IDLE);
    EXPECT_EQ(aGod.mFrame, 2);
    EXPECT_EQ(aGod.mFade, 255);
    std::vector<std::pair<int, int>> aChanges; // update, frame
    for (int u = 1; u <= 300; ++u) {
        int aFrame = aGod.mFrame;
        aGod.Update(nullptr);
        if (aGod.mFrame != aFrame) {
            aChanges.push_back({u, aGod.mFrame});
            // Every change fades in over 11 updates from the frame before.
            EXPECT_EQ(aGod.mPreviousFrame, aFrame);
            EXPECT_EQ(aGod.mFade, 24);
        }
    }
    ASSERT_GE(aChanges.size(), 4u);
    EXPECT_EQ(aChanges[0], std::make_pair(20, 0));
    EXPECT_EQ(aChanges[1], std::make_pair(80, 2));
    EXPECT_EQ(aChanges[2], std::make_pair(100, 3));
    EXPECT_EQ(aChanges[3], std::make_pair(300, 2));
    EXPECT_EQ(aGod.mScript, -1);
}

TEST_F(GodsTest, BubbleGreetsAfterAPauseAsTheScreenAsked)
{
    struct Case {
        int32_t mGreeting;
        int32_t mLine;
    };
    for (const Case& aCase :
         {Case{GREETING_FIRST_WELCOME, SPEECH_FIRST_WELCOME}, Case{GREETING_WELCOME_BACK, SPEECH_WELCOME_BACK}}) {
        God aGod(&mGame, 2, &mOwner, aCase.mGreeting);
        GodSpeechBubble* aBubble = aGod.mBubble;
        ASSERT_NE(aBubble, nullptr);
        for (int u = 0; u < 100; ++u) {
            EXPECT_EQ(aBubble->GetText(), "") << "update " << u;
            aGod.Update(nullptr);
        }
        EXPECT_EQ(aBubble->GetText(), gGodSpeech[9 * 2 + aCase.mLine]);
        EXPECT_EQ(aBubble->mLine, aCase.mLine);
        EXPECT_NE(aBubble->mNextLine, aBubble->mLine);
    }
    // A god without an owner has no bubble, and touching it changes nothing.
    God aSilent(&mGame, 2, nullptr, GREETING_FIRST_WELCOME);
    EXPECT_EQ(aSilent.mBubble, nullptr);
    aSilent.Touch();
    // The hero never speaks in bubbles.
    God aHero(&mGame, kHeroIndex, &mOwner, GREETING_FIRST_WELCOME);
    EXPECT_EQ(aHero.mBubble, nullptr);
}

TEST_F(GodsTest, LineFadesInAndOutThenRestsBeforeTheNext)
{
    GodSpeechBubble aBubble(&mGame, 5, &mOwner, GREETING_FIRST_WELCOME);
    for (int u = 0; u < 100; ++u)
        aBubble.Update();
    // Fades in over 64 updates, stays, fades out over the last 64 of 1000.
    std::vector<int> anAlphas;
    for (int u = 0; u < 1000; ++u) {
        aBubble.Update();
        anAlphas.push_back(aBubble.GetAlpha());
    }
    EXPECT_EQ(anAlphas[0], 2);
    EXPECT_EQ(anAlphas[63], 128);
    EXPECT_EQ(anAlphas[127], 255);
    EXPECT_EQ(anAlphas[500], 255);
    EXPECT_EQ(anAlphas[900], 198);
    EXPECT_EQ(anAlphas[998], 2);
    aBubble.Update(); // phase past the end: the next line is chosen and a rest begins
    EXPECT_EQ(aBubble.mPause, GodSpeechBubble::kPauseBetweenLines);
    EXPECT_EQ(aBubble.GetText(), "");
    EXPECT_GE(aBubble.mLine, SPEECH_FIRST_IDLE);
}

TEST_F(GodsTest, IdleLinesNeverRepeatBackToBack)
{
    mGame.mRandom->Seed(11);
    GodSpeechBubble aBubble(&mGame, 7, &mOwner, GREETING_IDLE);
    std::vector<int> aLines{aBubble.mLine};
    std::set<int> aSeen;
    for (int u = 0; u < 200 * 1500; ++u) {
        int aLine = aBubble.mLine;
        aBubble.Update();
        if (aBubble.mLine != aLine)
            aLines.push_back(aBubble.mLine);
    }
    ASSERT_GT(aLines.size(), 150u);
    for (size_t i = 0; i < aLines.size(); ++i) {
        EXPECT_GE(aLines[i], SPEECH_FIRST_IDLE);
        EXPECT_LT(aLines[i], SPEECH_FIRST_IDLE + SPEECH_IDLE_COUNT);
        if (i > 0) {
            EXPECT_NE(aLines[i], aLines[i - 1]) << "line " << i;
        }
        aSeen.insert(aLines[i]);
    }
    EXPECT_EQ(aSeen.size(), size_t(SPEECH_IDLE_COUNT));
}

TEST_F(GodsTest, TouchBringsTheComplaint)
{
    // During the first rest: the complaint at once.
    GodSpeechBubble aBubble(&mGame, 1, &mOwner, GREETING_FIRST_WELCOME);
    for (int u = 0; u < 40; ++u)
        aBubble.Update();
    aBubble.Touch();
    aBubble.Update();
    EXPECT_EQ(aBubble.mLine, SPEECH_COMPLAINT);
    EXPECT_EQ(aBubble.GetText(), gGodSpeech[9 * 1 + 0]);
    EXPECT_FALSE(aBubble.mTouched);

    // At phase 50 of a line: it fades out from alpha 100 at double speed, then the complaint.
    GodSpeechBubble aSecond(&mGame, 0, &mOwner, GREETING_WELCOME_BACK);
    for (int u = 0; u < 150; ++u)
        aSecond.Update();
    ASSERT_EQ(aSecond.mPhase, 50);
    aSecond.Touch();
    EXPECT_EQ(aSecond.GetAlpha(), 100);
    aSecond.Update();
    EXPECT_EQ(aSecond.GetAlpha(), 96);
    int aSteps = 1;
    while (aSecond.mLine != SPEECH_COMPLAINT && aSteps < 100) {
        aSecond.Update();
        ++aSteps;
    }
    EXPECT_EQ(aSteps, 26);
    EXPECT_EQ(aSecond.mPause, 0);
    // A line already fading out is left alone.
    GodSpeechBubble aThird(&mGame, 0, &mOwner, GREETING_WELCOME_BACK);
    for (int u = 0; u < 100 + 950; ++u)
        aThird.Update();
    aThird.Touch();
    EXPECT_EQ(aThird.mPhase, 950);
}

TEST_F(GodsTest, JupitersFlashRunsAHundredAndOneUpdates)
{
    God aJupiter(&mGame, 9, nullptr, GREETING_IDLE);
    int aLength = 0;
    int aFlashes = 0;
    for (int u = 0; u < 20000 && aFlashes < 3; ++u) {
        bool wasFlashing = aJupiter.mFlash >= 0;
        aJupiter.Update(nullptr);
        if (aJupiter.mFlash >= 0) {
            ++aLength;
            EXPECT_TRUE(aJupiter.mFlashAngle > 1.39 || aJupiter.mFlashAngle < 0.11) << aJupiter.mFlashAngle;
        } else if (wasFlashing) {
            EXPECT_EQ(aLength, 101);
            aLength = 0;
            ++aFlashes;
        }
    }
    EXPECT_EQ(aFlashes, 3);
    // Other gods never flash.
    God aVenus(&mGame, 4, nullptr, GREETING_IDLE);
    for (int u = 0; u < 5000; ++u) {
        aVenus.Update(nullptr);
        ASSERT_EQ(aVenus.mFlash, -1);
    }
}

TEST_F(GodsTest, StoryPanelLinesSitByTheirCount)
{
    struct Case {
        int32_t mLines;
        int32_t mFirstY;
    };
    for (const Case& aCase : {Case{1, 63}, Case{2, 48}, Case{3, 33}}) {
        StoryPanel aPanel(&mGame, 4, 0, 0.5, 0);
        aPanel.mLines.assign(size_t(aCase.mLines), "line");
        EXPECT_EQ(aPanel.GetFirstTextY(), aCase.mFirstY) << aCase.mLines << " lines";
    }
    StoryPanel aHero(&mGame, kHeroIndex, 100, 0.5, 0);
    EXPECT_TRUE(aHero.IsHero());
    StoryPanel aGod(&mGame, 9, 100, 0.5, 0);
    EXPECT_FALSE(aGod.IsHero());
    // An index from outside is kept within the figures there are.
    StoryPanel aStray(&mGame, 99, 100, 0.5, 0);
    EXPECT_EQ(aStray.mSpeaker, kHeroIndex);
}

TEST_F(GodsTest, StoryPanelFadesInItsPortraitThenItsLines)
{
    REQUIRE_GAMEDATA(mBed.LoadArt() && mBed.LoadFonts(), "the game's art and fonts");
    struct Case {
        int32_t mSpeaker;
        int32_t mFrameX; // where the portrait stands
        int32_t mTextX;  // where the lines are centred
    };
    for (const Case& aCase : {Case{2, 10, 396}, Case{kHeroIndex, 514, 240}}) {
        StoryPanel aPanel(&mGame, aCase.mSpeaker, 100, 0.5, 0);
        aPanel.mLines = {"Hello there!"};
        auto aDraw = [&](double theTime) {
            aPanel.mTime = theTime;
            Quib::MemoryImage aCanvas(&mGame);
            aCanvas.Create(640, 480);
            Quib::Graphics g(&aCanvas);
            aPanel.Draw(&g);
            std::vector<uint32_t> aPixels(aCanvas.GetBits(), aCanvas.GetBits() + 640 * 480);
            return aPixels;
        };
        auto anAlphaAt = [](const std::vector<uint32_t>& thePixels, int x, int y) {
            return thePixels[y * 640 + x] >> 24;
        };
        // Before its delay nothing shows.
        std::vector<uint32_t> aBefore = aDraw(0.5);
        for (uint32_t aPixel : aBefore)
            ASSERT_EQ(aPixel >> 24, 0u);
        // Half faded in, its frame shows at its place; the text not yet.
        std::vector<uint32_t> aPortrait = aDraw(0.75);
        EXPECT_GT(anAlphaAt(aPortrait, aCase.mFrameX + 60, 160), 0u);
        // The one line, centred on its x at y + 63.
        std::vector<uint32_t> aText = aDraw(2.0);
        bool isInk = false;
        for (int y = 100 + 63 - 12; y <= 100 + 63; ++y)
            for (int x = aCase.mTextX - 4; x <= aCase.mTextX + 4; ++x)
                isInk = isInk || aText[y * 640 + x] != aPortrait[y * 640 + x];
        EXPECT_TRUE(isInk) << "speaker " << aCase.mSpeaker;
    }
}

TEST(GodSpeechTest, NinetyLinesWithTheirRoles)
{
    int aBreaks = 0;
    std::set<std::string> aTexts;
    for (int i = 0; i < kGodCount * kSpeechLinesPerGod; ++i) {
        ASSERT_NE(gGodSpeech[i], nullptr);
        std::string aText = gGodSpeech[i];
        EXPECT_FALSE(aText.empty()) << i;
        aTexts.insert(aText);
        aBreaks += int(std::count(aText.begin(), aText.end(), '\n'));
    }
    EXPECT_EQ(aTexts.size(), size_t(kGodCount * kSpeechLinesPerGod)) << "every line is said by one god once";
    EXPECT_EQ(aBreaks, 1);
    EXPECT_STREQ(gGodSpeech[0], "Careful! You'll have someone's eye out!");
    EXPECT_STREQ(gGodSpeech[8], "Click on a puzzle to receive my wisdom.");
    EXPECT_STREQ(gGodSpeech[9 + 4], "Click on a mosaic and try to complete it.");
    EXPECT_STREQ(gGodSpeech[9 + 5], "Complete a mosaic using the fewest moves for a gold medal.");
    // The hero is named in every god's welcome or welcome back.
    for (int aGod = 0; aGod < kGodCount; ++aGod) {
        std::string aWelcomes = std::string(gGodSpeech[9 * aGod + 1]) + gGodSpeech[9 * aGod + 2];
        EXPECT_NE(aWelcomes.find("Tavian"), std::string::npos) << "god " << aGod;
    }
}

TEST_F(GodsTest, EveryLineFitsItsBubble)
{
    REQUIRE_GAMEDATA(mBed.LoadFonts(), "the game's fonts");
    Quib::MemoryImage aCanvas(&mGame);
    aCanvas.Create(200, 200);
    Quib::Graphics g(&aCanvas);
    Quib::ImageFont* aFont = mGame.GetFont(FONT_POSEIDON);
    ASSERT_NE(aFont, nullptr);
    g.SetFont(aFont);
    for (int i = 0; i < kGodCount * kSpeechLinesPerGod; ++i) {
        int aLines =
            CountWrappedLines(&g, Quib::Rect(0, 0, 125, 120), gGodSpeech[i], aFont->GetLineSpacing() - 4, 0, false);
        EXPECT_GE(aLines, 1) << gGodSpeech[i];
        // Five lines are packed at the line spacing less 9, which runs them into each other in this
        // font: four at most.
        EXPECT_LE(aLines, 4) << gGodSpeech[i];
        // No word is wider than the bubble.
        std::string aText = gGodSpeech[i];
        for (size_t aStart = 0; aStart < aText.size();) {
            size_t anEnd = aText.find_first_of(" \n", aStart);
            if (anEnd == std::string::npos)
                anEnd = aText.size();
            EXPECT_LE(aFont->StringWidth(aText.substr(aStart, anEnd - aStart)), 125) << gGodSpeech[i];
            aStart = anEnd + 1;
        }
    }
}
