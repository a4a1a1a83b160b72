// The game's own pictures under what the code writes on them, at the code's places: every line of
// the completion scroll stands on the scroll's paper, and the counts of the puzzle screen's side
// panel stand on the line of the labels beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/CompletionScreen.h"
#include "game/GameScreen.h"
#include "game/ResourceTables.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"

using JourneyTest::JourneyBed;

namespace {

// Notes the cells of every text and the place of every picture drawn, wherever they are drawn.
class DrawnMarks : public Quib::DrawObserver {
public:
    struct Text {
        std::string mText;
        Quib::Rect mInk;
    };
    struct Picture {
        const Quib::Image* mImage;
        Quib::Point mAt;
    };
    DrawnMarks() { mPrevious = Quib::Graphics::SetDrawObserver(this); }
    ~DrawnMarks() override { Quib::Graphics::SetDrawObserver(mPrevious); }
    DrawnMarks(const DrawnMarks&) = delete;
    DrawnMarks& operator=(const DrawnMarks&) = delete;

    void TextDrawn(const Quib::Image*, const std::string& theText, const Quib::Rect& theInk, const Quib::Rect&,
                   const Quib::Color&) override
    {
        mTexts.push_back({theText, theInk});
    }
    void BoxDrawn(const Quib::Image*, const Quib::Rect&) override { }
    void WidgetBegun(const Quib::Image*, const Quib::Rect&, bool) override { }
    void WidgetEnded(const Quib::Image*) override { }
    void ImageDrawn(const Quib::Image*, const Quib::Image* theImage, const Quib::Point& theAt,
                    const Quib::Rect&) override
    {
        mPictures.push_back({theImage, theAt});
    }

    std::vector<Text> mTexts;
    std::vector<Picture> mPictures;

private:
    Quib::DrawObserver* mPrevious = nullptr;
};

uint32_t Alpha(Quib::MemoryImage& theImage, int theX, int theY)
{
    return theImage.GetBits()[size_t(theY) * size_t(theImage.mWidth) + size_t(theX)] >> 24;
}

// The lowest row of a picture with a pixel more opaque than not; -1 for none.
int LowestInkedRow(Quib::MemoryImage& theImage)
{
    for (int y = theImage.mHeight - 1; y >= 0; --y)
        for (int x = 0; x < theImage.mWidth; ++x)
            if (Alpha(theImage, x, y) > 128)
                return y;
    return -1;
}

class ArtFitTest : public ::testing::Test {
protected:
    ArtFitTest() : mGame(mBed.Start()) { }
    void SetUp() override { REQUIRE_GAMEDATA(mBed.LoadArt() && mBed.RecordTexts(), "the game's art and fonts"); }

    JourneyBed mBed;
    JourneyTest::JourneyGame& mGame;
};

} // namespace

// The paper is the run of light, opaque columns across the scroll's middle row; every line of
// every text the scroll can hold, centred where the screen centres it, lies on it with a pixel of
// paper to spare at each end. The texts: each temple's, the tutorial's (a player before and after
// the tenth solve), the game's and the game mastered.
TEST_F(ArtFitTest, EveryLineOfTheCompletionScrollStandsOnItsPaper)
{
    auto* aScroll = dynamic_cast<Quib::MemoryImage*>(mGame.GetImage(IMAGE_SCROLL));
    ASSERT_NE(aScroll, nullptr);
    ASSERT_EQ(aScroll->mHeight, CompletionScreen::kScrollHeight);
    const int aRow = CompletionScreen::kScrollHeight / 2;
    auto IsPaper = [&](int x) {
        const uint32_t aPixel = aScroll->GetBits()[size_t(aRow) * size_t(aScroll->mWidth) + size_t(x)];
        const int r = int(aPixel >> 16 & 0xFF), g = int(aPixel >> 8 & 0xFF), b = int(aPixel & 0xFF);
        return (aPixel >> 24) == 255 && r + g + b > 3 * 160;
    };
    const int aMiddle = aScroll->mWidth / 2;
    ASSERT_TRUE(IsPaper(aMiddle)) << "the scroll's middle is no paper";
    int aPaperLeft = aMiddle, aPaperRight = aMiddle;
    while (aPaperLeft > 0 && IsPaper(aPaperLeft - 1))
        --aPaperLeft;
    while (aPaperRight + 1 < aScroll->mWidth && IsPaper(aPaperRight + 1))
        ++aPaperRight;

    struct Case {
        int mKind, mMaxed, mLevel, mSolved;
    };
    std::vector<Case> aCases;
    for (int aLevel = 1; aLevel < kLevelCount; ++aLevel)
        aCases.push_back({1, 0, aLevel, 0});
    aCases.push_back({5, 0, 0, 0});
    aCases.push_back({5, 0, 0, 10});
    aCases.push_back({2, 0, 9, 0});
    aCases.push_back({2, 3, 9, 0});
    aCases.push_back({4, 4, 9, 0});
    for (const Case& aCase : aCases) {
        mBed.NewPlayer();
        mBed.SolveTemplePuzzles(aCase.mSolved);
        mBed.Player()->mCurrentLevel = aCase.mLevel;
        CompletionScreen aScreen(&mGame, aCase.mKind, aCase.mMaxed, false);
        const int aScrollX = aScreen.GetScrollCentreX() - aScroll->mWidth / 2;
        const int aLeft = aScrollX + aPaperLeft + 1, aRight = aScrollX + aPaperRight - 1;
        Quib::MemoryImage aCanvas(&mGame);
        aCanvas.Create(640, 480);
        Quib::Graphics g(&aCanvas);
        g.SetFont(mGame.GetFont(FONT_DIOGENES15));
        DrawnMarks aMarks;
        int32_t y = 300;
        const std::vector<std::string> aLines = aScreen.GetTextLines();
        ASSERT_FALSE(aLines.empty());
        for (const std::string& aLine : aLines)
            if (!aLine.empty())
                aScreen.DrawCenteredLine(&g, aLine, aScreen.GetTextCentreX(), &y);
        ASSERT_FALSE(aMarks.mTexts.empty());
        for (const DrawnMarks::Text& aText : aMarks.mTexts)
            EXPECT_TRUE(aText.mInk.mX >= aLeft && aText.mInk.mX + aText.mInk.mWidth - 1 <= aRight)
                << "completion " << aCase.mKind << "/" << aCase.mMaxed << " in level " << aCase.mLevel << ": \""
                << aText.mText << "\" spans x " << aText.mInk.mX << "-" << aText.mInk.mX + aText.mInk.mWidth - 1
                << ", the paper x " << aLeft - 1 << "-" << aRight + 1;
    }
}

// "Your best" and "Best known" are pictures; the counts beside them are texts the screen sets
// on a baseline of its own. The lowest inked row of each label (neither has a descender) is the
// lowest inked row of its count's figures: both stand on one line. In both layouts: a record above
// the best known count, and one at it (the panel then shows the time as well).
TEST_F(ArtFitTest, TheSidePanelsCountsStandOnTheirLabelsLine)
{
    Quib::ImageFont* aFont = mGame.GetFont(FONT_ARIAL10);
    ASSERT_NE(aFont, nullptr);
    // The figures' lowest inked row below their baseline (0 the row above it).
    int aFiguresDrop = 0;
    {
        Quib::MemoryImage aCanvas(&mGame);
        aCanvas.Create(100, 40);
        Quib::Graphics g(&aCanvas);
        g.SetFont(aFont);
        g.SetColor(Quib::Color::White);
        g.DrawString("1234567890", 2, 25);
        aFiguresDrop = LowestInkedRow(aCanvas) - 25;
    }
    for (int aMoves : {JourneyTest::kTempleBest + 38, JourneyTest::kTempleBest}) {
        mBed.NewPlayer();
        mBed.SolveTutorial();
        mBed.Solve(1, 0, 1, aMoves);
        mBed.EnterLevel(1, 0);
        mGame.PlayPuzzle(false);
        mBed.Step(80);
        ASSERT_NE(mGame.mGameScreen, nullptr);
        DrawnMarks aMarks;
        mBed.Draw(mGame.mGameScreen);
        for (int anImage : {IMAGE_PERSONAL_BEST, IMAGE_WORLD_RECORD}) {
            auto* aLabel = dynamic_cast<Quib::MemoryImage*>(mGame.GetImage(anImage));
            ASSERT_NE(aLabel, nullptr);
            auto aDrawn = std::find_if(aMarks.mPictures.begin(), aMarks.mPictures.end(),
                                       [&](const DrawnMarks::Picture& p) { return p.mImage == aLabel; });
            ASSERT_NE(aDrawn, aMarks.mPictures.end()) << "label " << anImage << " not drawn";
            const int aLabelBottom = aDrawn->mAt.mY + LowestInkedRow(*aLabel);
            // The count: the first figures drawn in the label's rows after it, right of it.
            const JourneyTest::DrawnText* aCount = nullptr;
            for (const JourneyTest::DrawnText& aText : mBed.mTexts)
                if (aText.mFont == FONT_ARIAL10 && aText.mY > aDrawn->mAt.mY && aText.mY <= aDrawn->mAt.mY + 20 &&
                    !aText.mText.empty() && std::isdigit(static_cast<unsigned char>(aText.mText[0]))) {
                    aCount = &aText;
                    break;
                }
            ASSERT_NE(aCount, nullptr) << "no count by label " << anImage << ": " << mBed.AllTexts();
            EXPECT_EQ(aLabelBottom, aCount->mY + aFiguresDrop)
                << "a record of " << aMoves << " moves, label " << anImage << " at y " << aDrawn->mAt.mY
                << ": its letters end on row " << aLabelBottom << ", the count \"" << aCount->mText
                << "\" (baseline " << aCount->mY << ") on row " << aCount->mY + aFiguresDrop;
        }
        mGame.RemoveScreen(mGame.mGameScreen);
        mBed.Step(2);
    }
}
