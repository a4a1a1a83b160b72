// The story scenes: one file for every scene the game can ask for, each read by the story screen's
// own reader into at most three panels of one to three lines, with the right speakers, and every
// line short enough to stay inside its speech bubble in the story font.
#include <gtest/gtest.h>

#include <set>

#include "framework/app/QuibApp.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/ImageLib.h"
#include "game/ResourceTables.h"
#include "game/StoryScreen.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "puzzle/LevelData.h"
#include "tests/support/GameData.h"
#include "tests/support/TestSupport.h"

namespace {

enum { HERO = 10 };

// The scenes the story screen can open: the introduction, the tutorial's end, every temple opened
// from every temple before it, every temple mastered, and the ending.
std::map<std::string, std::set<int>> ExpectedStories()
{
    std::map<std::string, std::set<int>> aStories; // file name -> speakers it must have
    aStories[StoryFileName(0, 0)] = {0, HERO};
    aStories[StoryFileName(0, 1)] = {0, 1};
    for (int k = 2; k <= 9; k++)
        for (int l = 1; l < k; l++)
            aStories[StoryFileName(l, k)] = {k};
    for (int l = 1; l <= 9; l++)
        aStories[StoryFileName(l, l)] = {l};
    aStories[StoryFileName(9, 0)] = {9, 0, HERO};
    return aStories;
}

std::string StoryPath(const std::string& theGameName)
{
    return TestSupport::SourcePath(theGameName);
}

TEST(StoryFilesTest, EveryScenePresentAndNoOther)
{
    std::map<std::string, std::set<int>> anExpected = ExpectedStories();
    EXPECT_EQ(anExpected.size(), 48u);
    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory(TestSupport::SourcePath("data/story"), &anEntries));
    std::set<std::string> aFound;
    for (const Platform::DirEntry& anEntry : anEntries)
        aFound.insert("data/story/" + anEntry.mName);
    for (const auto& [aName, aSpeakers] : anExpected)
        EXPECT_EQ(aFound.count(aName), 1u) << aName << " is missing";
    for (const std::string& aName : aFound)
        EXPECT_EQ(anExpected.count(aName), 1u) << aName << " is no scene the game opens";
}

TEST(StoryFilesTest, ScenesReadAsPanelsWithTheirSpeakers)
{
    for (const auto& [aName, aSpeakers] : ExpectedStories()) {
        SCOPED_TRACE(aName);
        std::string aText = TestSupport::ReadFileText(StoryPath(aName));
        // Plain text, no line over the reader's 254 characters, nothing after an empty line, a
        // speaker on the first line.
        std::vector<std::string> aLines;
        size_t aStart = 0;
        while (aStart < aText.size()) {
            size_t anEnd = aText.find('\n', aStart);
            aLines.push_back(aText.substr(aStart, anEnd == std::string::npos ? std::string::npos : anEnd - aStart));
            aStart = anEnd == std::string::npos ? aText.size() : anEnd + 1;
        }
        ASSERT_FALSE(aLines.empty());
        EXPECT_EQ(aLines[0].back(), ':');
        for (const std::string& aLine : aLines) {
            EXPECT_FALSE(aLine.empty()) << "an empty line would end the scene early";
            EXPECT_LE(aLine.size(), 254u);
            EXPECT_EQ(aLine.find('\r'), std::string::npos);
            for (unsigned char ch : aLine)
                EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "'" << aLine << "'";
        }
        std::vector<StoryBlock> aBlocks = ParseStoryText(aText);
        // A fourth panel would start below the screen.
        ASSERT_GE(aBlocks.size(), 1u);
        ASSERT_LE(aBlocks.size(), 3u);
        size_t aRead = 0;
        std::set<int> aSeen;
        for (const StoryBlock& aBlock : aBlocks) {
            EXPECT_GE(aBlock.mLines.size(), 1u);
            EXPECT_LE(aBlock.mLines.size(), 3u);
            aRead += 1 + aBlock.mLines.size();
            aSeen.insert(aBlock.mSpeaker);
        }
        EXPECT_EQ(aRead, aLines.size()) << "the reader took fewer lines than the file has";
        for (int aSpeaker : aSpeakers)
            EXPECT_EQ(aSeen.count(aSpeaker), 1u) << "speaker " << aSpeaker << " should be in this scene";
        // The hero is always called by name.
        for (const std::string& aLine : aLines)
            if (aLine.back() == ':' && StorySpeakerIndex(aLine.substr(0, aLine.size() - 1)) == HERO) {
                EXPECT_EQ(aLine, "Tavian:");
            }
    }
}

// Half the room a line has on each side of its centre, inside a bubble of theWidth drawn at
// theLeft, less a margin.
int HalfRoom(int theCentre, int theLeft, int theWidth)
{
    return std::min(theCentre - theLeft, theLeft + theWidth - theCentre) - 12;
}

int ImageWidth(const std::string& theName, int theDefault)
{
    std::unique_ptr<ImageLib::Image> anImage(
        ImageLib::GetImage(std::string(TESSELON_GAMEDATA_DIR) + "/images/" + theName, false));
    return anImage ? anImage->GetWidth() : theDefault;
}

TEST(StoryFilesTest, LinesFitTheirBubblesInTheStoryFont)
{
    std::string aFontFile = std::string(TESSELON_GAMEDATA_DIR) + "/data/Diogenes15.txt";
    REQUIRE_GAMEDATA(Platform::FileExists(aFontFile), "the story font " << aFontFile);
    Quib::QuibApp anApp;
    Platform::HeadlessMessageBoxes aBoxes;
    Platform::ScopedMessageBoxes aScope(&aBoxes);
    // The font of the story panels, from the game's own table.
    Quib::ImageFont aFont(
        &anApp, std::string(TESSELON_GAMEDATA_DIR) + "/" + [] {
            std::string aName = gFontTable[FONT_DIOGENES15];
            for (char& ch : aName)
                ch = ch == '\\' ? '/' : ch;
            return aName;
        }());
    ASSERT_TRUE(aBoxes.ShownBoxes().empty());
    // A god's lines are centred at x 396 in the bubble drawn at x 128; the hero's at x 240 in the
    // one drawn at x 10 (bubble widths from the game's images when the build made them).
    const int aGodLimit = 2 * HalfRoom(396, 128, ImageWidth("bubbleright", 502));
    const int aHeroLimit = 2 * HalfRoom(240, 10, ImageWidth("bubbleleft", 504));
    int aWidest = 0;
    for (const auto& [aName, aSpeakers] : ExpectedStories())
        for (const StoryBlock& aBlock : ParseStoryText(TestSupport::ReadFileText(StoryPath(aName))))
            for (const std::string& aLine : aBlock.mLines) {
                int aWidth = aFont.StringWidth(aLine);
                aWidest = std::max(aWidest, aWidth);
                EXPECT_GT(aWidth, 0) << aName;
                EXPECT_LE(aWidth, aBlock.mSpeaker == HERO ? aHeroLimit : aGodLimit) << aName << ": \"" << aLine << "\"";
            }
    std::printf("widest story line: %d px (limits %d for gods, %d for the hero)\n", aWidest, aGodLimit, aHeroLimit);
}

} // namespace
