// The resource tables: other code and the data refer to entries by number, so a name slipping one
// place would load the wrong picture everywhere after it.
#include "game/ResourceTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Pairs a table position with the name expected there. The positions are plain numbers and not
// enumerators, so a slip made in both the enumerators and the table still fails.
struct NamedIndex {
    int mIndex;
    const char* mName;
};

// Samples the table. An entry inserted or dropped moves everything behind it, so the next sampled
// name fails; two names swapped between samples would pass here.
TEST(ResourceTables, ImageNamesSitAtTheirIndexes)
{
    // First and last of every run of one group, and the entries other screens compute with.
    const NamedIndex kCases[] = {
        {0, "cursor_pointer"},
        {3, "cursor_text"},
        {4, "dialog"},
        {11, "graytile_20x20"},
        {12, "tiledarkblue01"},
        {27, "tilegreen01"},
        {42, "stickyedge_6x6"},
        {43, "reserved"},
        {44, "gameselect"},
        {45, "playfield"},
        {57, "trailparticle"},
        {58, "islandmap"},
        {66, "templetutorial"},
        {75, "templejupiter"},
        {81, "diffstaropen"},
        {82, "cyclop-head"},
        {91, "jupiter-head"},
        {92, "storytavian"},
        {93, "cyclop-exp"},
        {102, "jupiter-exp"},
        {103, "storytavianexp"},
        {104, "speechbubble"},
        {114, "proserpine-body"},
        {115, "storytavianshoulders"},
        {116, "happyendingbackdrop"},
        {117, "gamedone.jpg"},
        {118, "sliderbdrop"},
        {121, "sliderdown"},
        {122, "MoreGamesScreen"},
        {123, "DialogButtonComponents"},
        {124, "helpfront"},
        {125, "helpback"},
        {126, "venus-shell"},
        {149, "tree"},
        {150, "puzzlecompleted"},
        {153, "medal_bronze"},
        {155, "medal"},
        {156, "templeinfoback"},
        {157, "puzzlepattern"},
        {160, "gameselectorbutton_play"},
        {163, "gameselectorbutton_quit"},
        {164, "lockpuzzle"},
        {165, "bag"},
        {166, "dustpuff"},
        {167, "lockpuzzleoverlay"},
        {169, "pausecanvas"},
        {170, "puzzletwinkle"},
        {171, "aim_base"},
        {182, "tile_redglow"},
        {183, "hintscreen"},
        {184, "playertrailparticle"},
        {185, "chainlink"},
        {186, "backtomainmenu"},
        {187, "backtoisland"},
        {189, "backtocave"},
        {190, "listbox"},
        {193, "decoright"},
        {194, "hintbubble_nw"},
        {203, "PersonalBest"},
        {204, "WorldRecord"},
        {205, "scroll"},
        {206, "bird"},
        {207, "animmedusa"},
        {216, "mermaidpanelglow"},
        {217, "curtain"},
        {218, "dialog_hintbubble"},
        {219, "dialogbutton_hintbubble"},
        {220, "hair"},
        {225, "frown"},
        {226, "tiletrail_left"},
        {229, "tiletrail_down"},
        {230, "storybackdrop"},
        {235, "bubbleright"},
    };
    // EXPECT_STREQ compares the characters and not the pointers. The loop goes on after a failure,
    // so a shift shows as a tail of failures whose first index lies nearest to the slip.
    for (const NamedIndex& aCase : kCases)
        EXPECT_STREQ(gImageTable[aCase.mIndex].mFileName, aCase.mName) << "index " << aCase.mIndex;
}

// Checks the group of every entry, where the test above looks at sampled names. Both ends of a run
// are inclusive, so {45, 57, 4} stands for 13 entries. A new image needs its run widened and the
// later runs moved up.
TEST(ResourceTables, EveryImageIsInItsScreensGroup)
{
    struct Run {
        int mFirst;
        int mLast;
        int mGroup;
    };
    // Consecutive runs covering 0..235 exactly.
    // clang-format off
    const Run kRuns[] = {
        {0, 43, 0},    {44, 44, 1},   {45, 57, 4},   {58, 81, 2},   {82, 91, 3},   {92, 92, 10},
        {93, 102, 3},  {103, 103, 10}, {104, 114, 3}, {115, 115, 10}, {116, 117, 9}, {118, 121, 3},
        {122, 122, 7}, {123, 123, 0}, {124, 125, 5}, {126, 149, 3}, {150, 152, 8}, {153, 155, 3},
        {156, 156, 2}, {157, 159, 3}, {160, 163, 1}, {164, 164, 3}, {165, 165, 4}, {166, 166, 2},
        {167, 168, 3}, {169, 169, 4}, {170, 170, 3}, {171, 182, 4}, {183, 183, 6}, {184, 184, 4},
        {185, 185, 3}, {186, 186, 2}, {187, 187, 3}, {188, 189, 4}, {190, 193, 0}, {194, 204, 4},
        {205, 205, 9}, {206, 206, 2}, {207, 216, 8}, {217, 217, 6}, {218, 219, 4}, {220, 225, 1},
        {226, 229, 4}, {230, 235, 10},
    };
    // clang-format on
    int aNext = 0;
    for (const Run& aRun : kRuns) {
        // Each run must begin where the one before it ended: after {45, 57, 4} aNext is 58, and
        // {58, 81, 2} follows. The assertion ends the test at a gap or an overlap, since the claim
        // to cover the whole table is lost there.
        ASSERT_EQ(aRun.mFirst, aNext) << "the runs must cover the table without gaps";
        for (int i = aRun.mFirst; i <= aRun.mLast; ++i)
            EXPECT_EQ(gImageTable[i].mGroup, aRun.mGroup) << gImageTable[i].mFileName << " at " << i;
        aNext = aRun.mLast + 1;
    }
    // The last run ends at 235, which leaves aNext at 236. Without this check, images added at the
    // end of the table could go without a group here.
    EXPECT_EQ(aNext, IMAGE_COUNT);
}

// Ties the enumerators to the positions whose names are checked above; 82, for instance, is both
// IMAGE_CYCLOP_HEAD and "cyclop-head".
TEST(ResourceTables, CountsAndEnumeratorsAgree)
{
    EXPECT_EQ(IMAGE_COUNT, 236);
    EXPECT_EQ(SOUND_COUNT, 28);
    EXPECT_EQ(FONT_COUNT, 16);
    EXPECT_EQ(MUSIC_COUNT, 4);
    EXPECT_EQ(IMAGE_GAMESELECT, 44);
    EXPECT_EQ(IMAGE_CYCLOP_HEAD, 82);
    EXPECT_EQ(IMAGE_STORYTAVIAN, 92);
    // The heads fill 82 to 92 and the expression strips 93 to 103, in the same order, so head h
    // has its strip at 93 + h. An entry added to one run alone would pair faces with the wrong
    // strips.
    EXPECT_EQ(IMAGE_CYCLOP_EXP, 93);
    EXPECT_EQ(IMAGE_STORYTAVIANEXP, 103);
    EXPECT_EQ(IMAGE_DIALOG_BUTTON_COMPONENTS, 123);
    EXPECT_EQ(IMAGE_GAMEDONE, 117);
    EXPECT_EQ(IMAGE_BUBBLERIGHT, 235);
    // The last enumerator of each table is one below its count: 27 of 28 sounds, 15 of 16 fonts, 3
    // of 4 songs, as 235 is of 236 images.
    EXPECT_EQ(SOUND_GAME_COMPLETED, 27);
    EXPECT_EQ(FONT_GARAMOND12_BOLD, 15);
    EXPECT_EQ(MUSIC_STORY, 3);
}

TEST(ResourceTables, ImageNamesAreUniqueAndCarryNoFolder)
{
    std::set<std::string> aNames;
    for (const ZoImageEntry& anEntry : gImageTable) {
        std::string aName = anEntry.mFileName;
        // insert gives false in second when the name is already in the set. The comparison is by
        // exact case, so names that differ only in capitals pass as two.
        EXPECT_TRUE(aNames.insert(aName).second) << aName << " twice";
        // The folder is put in front when the picture is loaded, so a name that brought its own
        // would lead to a wrong path. Both kinds of slash are looked for because the other tables
        // write theirs with a backslash.
        EXPECT_EQ(aName.find_first_of("/\\"), std::string::npos) << aName;
        // Only the completion backdrop names its format; the loader tries the others itself.
        if (aName != "gamedone.jpg") {
            EXPECT_EQ(aName.find('.'), std::string::npos) << aName;
        }
    }
}

TEST(ResourceTables, SoundsFontsAndMusicAreNamedAsTheDataIs)
{
    // Sounds are listed without folder or extension, while the fonts and music below carry both.
    // The samples include the first and last sound, so a shift anywhere between them is noticed at
    // the end.
    const NamedIndex kSounds[] = {
        {0, "UI Little Beep 05b"},
        {4, "Illegal Nothing 01"},
        {8, "Tesselon Hint Screen v01"},
        {13, "Island - Ocean Surf 04b"},
        {15, "Island - Lightning 03d"},
        {19, "UI Menu Click 01c"},
        {23, "Tesselon Start of Puzzle v02"},
        {27, "Tesselon Game Completed Sting v01"},
    };
    for (const NamedIndex& aCase : kSounds)
        EXPECT_STREQ(gSoundTable[aCase.mIndex], aCase.mName);
    const NamedIndex kFonts[] = {
        {0, "data\\Arial8Bold.txt"}, {6, "data\\Garamond14.txt"},      {9, "data\\Praitor24.txt"},
        {13, "data\\Poseidon.txt"},  {14, "data\\Garamond24Gold.txt"}, {15, "data\\Garamond12Bold.txt"},
    };
    for (const NamedIndex& aCase : kFonts)
        EXPECT_STREQ(gFontTable[aCase.mIndex], aCase.mName);
    EXPECT_STREQ(gMusicTable[0], "music\\Tesselon Main Menu Loop v02.ogg");
    EXPECT_STREQ(gMusicTable[1], "music\\Tesselon Temple Screen Loop v01.ogg");
    EXPECT_STREQ(gMusicTable[2], "music\\cached_Tesselon In-Game.wav");
    EXPECT_STREQ(gMusicTable[3], "music\\Tesselon Story Screen Loop v01.ogg");
    // Adding 6 skips as many characters as "music\" has, and the rest must read "Tesselon In-Game"
    // to give entry 2. The cache's name thus stays tied to the name of the song it is built from.
    // The std::string in front makes the outer + signs join text.
    EXPECT_EQ(std::string("music\\cached_") + (kInGameMusicBase + 6) + ".wav", gMusicTable[MUSIC_IN_GAME]);
}

} // namespace
