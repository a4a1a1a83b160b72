// Operations the screens share: colour blend, the button factory and picture strips, edit colours
// and the count of word-wrapped lines.
#include <gtest/gtest.h>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/GameWidgets.h"
#include "tests/game/GameTestSupport.h"

using GameTest::GameBed;

namespace {

// Every character 10 pixels wide, pairs not kerned.
class TenPixelFont : public Quib::Font {
public:
    TenPixelFont()
    {
        mAscent = 10;
        mHeight = 12;
    }
    // The pair form ignores both characters, so a text is 10 pixels times its length however the
    // wrapping code measures it, and the expected counts below can be worked out by hand.
    int32_t CharWidthKern(char, char) override { return 10; }
    int32_t CharWidth(char) override { return 10; }
    int32_t StringWidth(const std::string& theText) override { return 10 * static_cast<int32_t>(theText.size()); }
    Quib::Font* Duplicate() override { return new TenPixelFont(*this); }
};

// A line holds theWidth / 10 characters. The graphics is built on a null pointer and serves to
// carry the font; the font is declared first so that it outlives the graphics that points to it.
int Lines(const std::string& theText, int theWidth, bool theEscapes = true)
{
    TenPixelFont aFont;
    Quib::Graphics g(nullptr);
    g.SetFont(&aFont);
    return CountWrappedLines(&g, Quib::Rect(0, 0, theWidth, 100), theText, -1, 0, theEscapes);
}

} // namespace

// The step is cut, not the sum: red goes from 255 to 250, half of -5 is -2.5, cut to -2, which
// gives 253. Cutting the sum 252.5 would give 252.
TEST(SharedOperations, LerpColorTruncatesEachChannelTowardsZero)
{
    Quib::Color aColor = LerpColor(Quib::Color(255, 110, 110, 255), Quib::Color(250, 80, 80, 255), 0.5);
    EXPECT_EQ(aColor.mRed, 253);
    EXPECT_EQ(aColor.mGreen, 95);
    EXPECT_EQ(aColor.mBlue, 95);
    EXPECT_EQ(aColor.mAlpha, 255);
    // At 1.0 the end colour comes out exactly, and alpha is blended like the other channels.
    Quib::Color anEnd = LerpColor(Quib::Color(0, 0, 0, 0), Quib::Color(10, 20, 30, 40), 1.0);
    EXPECT_EQ(anEnd.mBlue, 30);
    EXPECT_EQ(anEnd.mAlpha, 40);
}

TEST(SharedOperations, WrappedLineCounts)
{
    struct Case {
        const char* mText;
        int mWidth;
        bool mEscapes;
        int mLines;
    };
    // With 10 characters to the line, "aaaa bbbb " fills the first and "cccc" starts the second.
    // In 70 pixels the 15 characters of the escaped text split 7 + 7 + 1 once escapes are off, and
    // 12 letters in 50 pixels split 5 + 5 + 2. The 5-pixel case has no room for even one
    // character, yet each line must still take one or the wrapping would never advance.
    const Case kCases[] = {
        {"", 100, true, 0},
        {"fits here", 100, true, 1},
        {"a\nb", 100, true, 2},            // a line feed always breaks
        {"aaaa bbbb cccc", 100, true, 2},  // breaks at the last blank
        {"^FF0000^redword", 70, true, 1},  // an escape takes no width
        {"^FF0000^redword", 70, false, 3}, // without escapes it is 15 characters
        {"^^^^", 20, true, 1},             // "^^" is one caret: two carets fit
        {"abcdefghijkl", 50, true, 3},     // a word longer than the line is cut
        {"abc", 5, true, 3},               // one character per line at least
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Lines(aCase.mText, aCase.mWidth, aCase.mEscapes), aCase.mLines)
            << "'" << aCase.mText << "' in " << aCase.mWidth;
}

// The 300-pixel strip of 3 cells gives a button 100 wide, with the mouse-over cell at 100 and the
// pressed cell at 200. The button points to the picture itself, so the picture must outlive it.
TEST(SharedOperations, PictureButtonsTakeOneCellAndShowTheStrip)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    Quib::MemoryImage aPicture(aGame.get());
    aPicture.Create(300, 40);
    GameButton* aButton = MakeButton(aGame.get(), 7, nullptr, "", 1, &aPicture, 3);
    EXPECT_EQ(aButton->mWidth, 100);
    EXPECT_EQ(aButton->mHeight, 40);
    EXPECT_EQ(aButton->mButtonImage, &aPicture);
    EXPECT_EQ(aButton->mComponentImage, nullptr) << "a picture button has no frame";
    EXPECT_EQ(aButton->mOverRect.mX, 100);
    EXPECT_EQ(aButton->mDownRect.mX, 200);
    EXPECT_EQ(aButton->mDownRect.mWidth, 100);
    EXPECT_EQ(aButton->mPressSound, 0) << "flag bit 0 asks for the click";
    EXPECT_EQ(aButton->mHoverSound, -1);
    EXPECT_EQ(aButton->mPressOffsetY, 2);
    EXPECT_EQ(aButton->mTextOffsetY, -3);
    EXPECT_EQ(aButton->GetColor(1).mRed, 255);
    EXPECT_EQ(aButton->GetColor(1).mGreen, 192);
    delete aButton;
    // 4 has bit 0 clear, so the press sound stays at -1, which stands for none.
    GameButton* aSilent = MakeButton(aGame.get(), 8, nullptr, "", 4, &aPicture, 3);
    EXPECT_EQ(aSilent->mPressSound, -1);
    delete aSilent;
}

// With neither a picture cell nor a label to measure, the width is 0 until something sets it.
TEST(SharedOperations, FramedButtonWithoutLabelHasNoWidthYet)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    GameButton* aButton = MakeButton(aGame.get(), 1, nullptr, "", 1, nullptr, 3);
    EXPECT_EQ(aButton->mWidth, 0);
    delete aButton;
}

TEST(SharedOperations, EditColours)
{
    Quib::Widget anEdit;
    SetEditColors(&anEdit);
    // Rows are in the order of the widget's colour indices 0 to 4, so two swapped colours fail the
    // test too.
    const int kColors[5][3] = {{41, 73, 24}, {0, 0, 0}, {206, 227, 33}, {155, 176, 142}, {255, 255, 255}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(anEdit.GetColor(i).mRed, kColors[i][0]);
        EXPECT_EQ(anEdit.GetColor(i).mGreen, kColors[i][1]);
        EXPECT_EQ(anEdit.GetColor(i).mBlue, kColors[i][2]);
        EXPECT_EQ(anEdit.GetColor(i).mAlpha, 255);
    }
}
