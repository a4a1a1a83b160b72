// The game's fonts as the game loads them: every descriptor reads without an error, every
// Windows-1252 printable character has an advance and ink, and the texts the screens lay out in a
// fixed space fit it.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "ContentSupport.h"
#include "framework/app/QuibApp.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "game/ResourceTables.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "tests/support/TestSupport.h"

using namespace Quib;

namespace {

// Every character a text of the game may hold: Windows-1252 without its controls and the five
// codes it leaves undefined.
std::string PrintableCharacters()
{
    std::string aText;
    for (int c = 0x20; c < 0x100; ++c)
        if (c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D)
            aText += static_cast<char>(c);
    return aText;
}

class FontContentTest : public ::testing::TestWithParam<const char*> {
protected:
    QuibApp mApp;
    Platform::HeadlessMessageBoxes mBoxes;
    Platform::ScopedMessageBoxes mScope{&mBoxes};

    std::unique_ptr<ImageFont> Load(const std::string& theGameName)
    {
        auto aFont = std::make_unique<ImageFont>(&mApp, ContentCheck::GameDataFile(theGameName));
        for (const auto& aBox : mBoxes.ShownBoxes())
            ADD_FAILURE() << theGameName << ": " << aBox.mRequest.mText;
        return aFont;
    }
};

} // namespace

TEST_P(FontContentTest, LoadsCleanlyAndDrawsEveryCharacter)
{
    SKIP_WITHOUT_CONTENT("data/Garamond12.txt");
    std::unique_ptr<ImageFont> aFont = Load(GetParam());
    ASSERT_TRUE(aFont->mFontData->mInitialized);
    EXPECT_GT(aFont->GetAscent(), 0);
    EXPECT_GT(aFont->GetDescent(), 0);
    EXPECT_GT(aFont->GetLineSpacing(), aFont->GetAscent());

    // The descriptor's first line names the Debian packages of its faces; their licences ship beside it.
    const std::string aHeader = TestSupport::ReadFileText(ContentCheck::GameDataFile(GetParam()));
    const std::string aFirstLine = aHeader.substr(0, aHeader.find('\n'));
    int aPackages = 0;
    for (size_t aOpen = aFirstLine.find('('); aOpen != std::string::npos; aOpen = aFirstLine.find('(', aOpen + 1)) {
        const std::string aPackage = aFirstLine.substr(aOpen + 1, aFirstLine.find(')', aOpen) - aOpen - 1);
        EXPECT_TRUE(ContentCheck::HasContent("data/licences/" + aPackage + ".txt")) << aPackage;
        ++aPackages;
    }
    EXPECT_GT(aPackages, 0) << aFirstLine;

    const std::string aText = PrintableCharacters();
    for (unsigned char c : aText)
        EXPECT_GT(aFont->CharWidth(static_cast<char>(c)), 0)
            << GetParam() << ": no advance for 0x" << std::hex << int(c);

    // Draw them all in white on transparent: the cell of every character but the spaces holds ink.
    MemoryImage aCanvas(&mApp);
    aCanvas.Create(aFont->StringWidth(aText) + 64, aFont->GetHeight() * 2 + 16);
    Graphics g(&aCanvas);
    std::list<Rect> aRects;
    int32_t aWidth = 0;
    const int aBase = aFont->GetAscent() + 8;
    aFont->DrawStringEx(&g, 8, aBase, aText, Color::White, g.mClipRect, &aRects, &aWidth);
    EXPECT_EQ(aWidth, aFont->StringWidth(aText));
    const size_t aLayers = aFont->mActiveLayerList.size();
    ASSERT_EQ(aRects.size(), aText.size() * aLayers);
    const uint32_t* aPixels = aCanvas.GetBits();
    auto aRect = aRects.begin();
    for (unsigned char c : aText) {
        bool anInk = false;
        for (size_t l = 0; l < aLayers; ++l, ++aRect)
            for (int y = std::max(0, aRect->mY); y < std::min(aCanvas.mHeight, aRect->mY + aRect->mHeight); ++y)
                for (int x = std::max(0, aRect->mX); x < std::min(aCanvas.mWidth, aRect->mX + aRect->mWidth); ++x)
                    anInk = anInk || (aPixels[y * aCanvas.mWidth + x] >> 24) != 0;
        if (c != 0x20 && c != 0xA0) {
            EXPECT_TRUE(anInk) << GetParam() << ": nothing drawn for 0x" << std::hex << int(c);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GameFonts, FontContentTest, ::testing::ValuesIn(gFontTable),
                         [](const ::testing::TestParamInfo<const char*>& theInfo) {
                             std::string aName = theInfo.param;
                             return aName.substr(5, aName.size() - 9); // "data\\X.txt" -> "X"
                         });

// Texts the screens place in a fixed space, with the widest each may be.
TEST(FontLayoutTest, FixedPlaceTextsFit)
{
    SKIP_WITHOUT_CONTENT("data/Garamond12.txt");
    struct Case {
        const char* mFont;
        const char* mText;
        int mMaxWidth;
        const char* mWhere;
    };
    const Case kCases[] = {
        {gFontTable[FONT_PRAITOR36], "WELCOME TO TESSELON,", 360, "main menu greeting centred on x 180"},
        {gFontTable[FONT_PRAITOR36], "WELCOME TO TESSELON!", 360, "main menu greeting without a player"},
        {gFontTable[FONT_PRAITOR24], "( IF THIS IS NOT YOU, CLICK HERE )", 350, "profile link centred on x 180"},
        {gFontTable[FONT_PRAITOR36], "WE WILL MEET AGAIN, TAVIAN!", 570, "story closing line from x 60"},
        {gFontTable[FONT_PRAITOR36], "A NEW TEMPLE IS OPEN!", 510, "story closing line from x 120"},
        {gFontTable[FONT_PRAITOR36], "YOU COMPLETED THE TUTORIAL!", 620, "completion heading, centred"},
        {gFontTable[FONT_PRAITOR24], "CLICK ANYWHERE TO RESUME", 460, "pause screen, centred on x 405"},
        {gFontTable[FONT_PRAITOR36], "CLICK HERE TO PLAY!", 600, "title screen link"},
    };
    QuibApp anApp;
    Platform::HeadlessMessageBoxes aBoxes;
    Platform::ScopedMessageBoxes aScope(&aBoxes);
    for (const Case& aCase : kCases) {
        ImageFont aFont(&anApp, ContentCheck::GameDataFile(aCase.mFont));
        const int aWidth = aFont.StringWidth(aCase.mText);
        EXPECT_GT(aWidth, 0) << aCase.mFont;
        EXPECT_LE(aWidth, aCase.mMaxWidth) << aCase.mText << " in " << aCase.mFont << " (" << aCase.mWhere << ")";
    }
}

// Fonts whose lines the screens stack at a fixed pitch.
TEST(FontLayoutTest, LinePitchesHold)
{
    SKIP_WITHOUT_CONTENT("data/Garamond12.txt");
    QuibApp anApp;
    Platform::HeadlessMessageBoxes aBoxes;
    Platform::ScopedMessageBoxes aScope(&aBoxes);
    // Temple slot labels: three lines 15 px apart must not run into each other.
    ImageFont aSlots(&anApp, ContentCheck::GameDataFile(gFontTable[FONT_ARIAL10_BOLD]));
    EXPECT_LE(aSlots.GetAscent() + 3, 15);
    // Speech bubbles: five lines at the line spacing less 4 within 120 px.
    ImageFont aSpeech(&anApp, ContentCheck::GameDataFile(gFontTable[FONT_POSEIDON]));
    EXPECT_LE(5 * (aSpeech.GetLineSpacing() - 4), 120);
    // Story lines stand 30 px apart in their panel.
    ImageFont aStory(&anApp, ContentCheck::GameDataFile(gFontTable[FONT_DIOGENES15]));
    EXPECT_LE(aStory.GetHeight(), 30);
}
