// The tour's layout check on frames made for it: each rule must name the fault it is there for,
// drawn with the game's own fonts, and keep quiet about the same things set right.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/ResourceTables.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"
#include "tests/tour/LayoutCheck.h"

namespace {

class LayoutCheckTest : public ::testing::Test {
protected:
    LayoutCheckTest() : mGame(mBed.Start()) { }
    void SetUp() override { REQUIRE_GAMEDATA(mBed.LoadFonts(), "the game's fonts"); }

    // A picture of theWidth x theHeight whose rows [theFirstRow, theLastRow] are opaque and dark,
    // the others clear.
    std::unique_ptr<Quib::MemoryImage> Picture(int theWidth, int theHeight, int theFirstRow, int theLastRow)
    {
        auto anImage = std::make_unique<Quib::MemoryImage>(&mGame);
        anImage->Create(theWidth, theHeight);
        uint32_t* aBits = anImage->GetBits();
        for (int y = 0; y < theHeight; ++y)
            for (int x = 0; x < theWidth; ++x)
                aBits[y * theWidth + x] = y >= theFirstRow && y <= theLastRow ? 0xFF202020u : 0x00000000u;
        anImage->NotifyBitsChanged();
        return anImage;
    }

    // What the check finds in a frame drawn by theDraw onto the screen.
    template <typename Draw>
    std::vector<std::string> Problems(Draw theDraw)
    {
        Quib::WidgetManager* aManager = mGame.mWidgetManager;
        TourTest::LayoutCheck aCheck(aManager, 640, 480);
        Quib::Graphics g(aManager->mScreenImage);
        g.SetFont(mGame.GetFont(FONT_GARAMOND14));
        g.SetColor(Quib::Color(255, 255, 255));
        theDraw(g);
        return aCheck.Problems();
    }

    static std::string Joined(const std::vector<std::string>& theProblems)
    {
        std::string aText;
        for (const std::string& aProblem : theProblems)
            aText += "\n  " + aProblem;
        return aText;
    }

    JourneyTest::JourneyBed mBed;
    JourneyTest::JourneyGame& mGame;
};

TEST_F(LayoutCheckTest, ATextOutsideItsPanelOrTheWindowIsFlagged)
{
    auto aPanel = Picture(30, 30, 0, 29);
    const Quib::Rect aBox(200, 150, 240, 100);
    auto aDraw = [&](int theX, int theY) {
        return Problems([&](Quib::Graphics& g) {
            g.DrawImageBox(aBox, aPanel.get());
            g.DrawString("Within the panel", theX, theY);
        });
    };
    EXPECT_TRUE(aDraw(220, 200).empty()) << Joined(aDraw(220, 200));

    // Across the panel's lower edge.
    std::vector<std::string> aProblems = aDraw(220, 256);
    ASSERT_EQ(aProblems.size(), 1u) << Joined(aProblems);
    EXPECT_NE(aProblems[0].find("\"Within the panel\""), std::string::npos) << aProblems[0];
    EXPECT_NE(aProblems[0].find("runs over the edge of the panel at (200,150 240x100)"), std::string::npos)
        << aProblems[0];

    // Past the window's right edge.
    aProblems = Problems([&](Quib::Graphics& g) { g.DrawString("Beyond the right edge", 600, 100); });
    ASSERT_EQ(aProblems.size(), 1u) << Joined(aProblems);
    EXPECT_NE(aProblems[0].find("leaves the window"), std::string::npos) << aProblems[0];
}

TEST_F(LayoutCheckTest, TextOverTextIsFlagged)
{
    const std::vector<std::string> aProblems = Problems([](Quib::Graphics& g) {
        g.DrawString("Solved 0/20", 100, 100);
        g.DrawString("Perfect 0/20", 104, 104);
    });
    ASSERT_EQ(aProblems.size(), 1u) << Joined(aProblems);
    EXPECT_NE(aProblems[0].find("\"Perfect 0/20\" at"), std::string::npos) << aProblems[0];
    EXPECT_NE(aProblems[0].find("is drawn over \"Solved 0/20\""), std::string::npos) << aProblems[0];
}

// The map panel's progress bars as they are drawn: a bar picture at (x, y), its caption centred
// on it with the baseline at y + 20. A caption whose lower part hangs below the bar's dark body
// is flagged, whether the picture ends there or goes on clear; a bar whose body holds the whole
// caption is right.
TEST_F(LayoutCheckTest, ACaptionHangingOffTheBarItIsWrittenOnIsFlagged)
{
    constexpr int kBarX = 255, kBarY = 385;
    auto aCaptionOn = [&](Quib::MemoryImage* theBar) {
        return Problems([&](Quib::Graphics& g) {
            g.DrawImage(theBar, kBarX, kBarY);
            const std::string aText = "Solved 0/20";
            g.DrawString(aText, kBarX + (theBar->mWidth - g.StringWidth(aText)) / 2, kBarY + 20);
        });
    };
    auto aShortBar = Picture(166, 14, 0, 13);
    auto aClearRim = Picture(166, 30, 0, 13);
    auto aDeepBar = Picture(166, 30, 0, 29);
    for (Quib::MemoryImage* aBar : {aShortBar.get(), aClearRim.get()}) {
        const std::vector<std::string> aProblems = aCaptionOn(aBar);
        ASSERT_EQ(aProblems.size(), 1u) << "a bar " << aBar->mHeight << " rows high:" << Joined(aProblems);
        EXPECT_NE(aProblems[0].find("\"Solved 0/20\""), std::string::npos) << aProblems[0];
        EXPECT_NE(aProblems[0].find("hangs off the picture it is written on, whose body is at (255,385 166x14)"),
                  std::string::npos)
            << aProblems[0];
    }
    EXPECT_TRUE(aCaptionOn(aDeepBar.get()).empty()) << Joined(aCaptionOn(aDeepBar.get()));
}

} // namespace
