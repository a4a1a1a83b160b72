// The game's resources: every image, sound, font and song it loads, named once in four tables.
// Everywhere else the game refers to a resource only by its index here.
#pragma once

#include "studio/ResourceLists.h"

// Which screen frees an image's drawing caches when it is destroyed (0: nobody).
enum ImageGroup : int32_t {
    // Each group carries its number explicitly, unlike the enums below that count up by
    // themselves, so a group inserted here cannot silently renumber the others. Zero is also what
    // zero-initialised storage holds, so an image group left at that default belongs to no screen
    // and its drawing caches are not freed with one.
    GROUP_SHARED = 0,
    GROUP_MAIN_MENU = 1,
    GROUP_ISLAND_MAP = 2,
    GROUP_TEMPLE = 3,
    GROUP_PUZZLE = 4,
    GROUP_HELP = 5,
    GROUP_SOLUTION = 6,
    GROUP_MORE_GAMES = 7,
    GROUP_RESULTS = 8,
    GROUP_COMPLETION = 9,
    GROUP_STORY = 10,
};

// Index into gImageTable. The numbers matter: screens and data refer to runs of them (82 + h is
// god head h, 93 + h its expression strip, 66 + t temple t, 152 + m medal m).
enum ImageId : int32_t {
    // Counting starts at 0 and rises by one per line, so a name's position is its value.
    // Inserting, deleting or swapping a line shifts the names after it, and gImageTable must
    // change at the same place. Code that adds to a literal number would still compile and pick
    // the wrong picture, so a new image is least disruptive just before IMAGE_COUNT.
    IMAGE_CURSOR_POINTER,               // 0
    IMAGE_CURSOR_HAND,                  // 1
    IMAGE_CURSOR_DRAGGING,              // 2
    IMAGE_CURSOR_TEXT,                  // 3
    IMAGE_DIALOG,                       // 4
    IMAGE_EDITBOX,                      // 5
    IMAGE_CHECKBOX_CHECKED,             // 6
    IMAGE_CHECKBOX_UNCHECKED,           // 7
    IMAGE_SLIDERTRACK,                  // 8
    IMAGE_SLIDERTHUMB,                  // 9
    // Here the 6X6 size comes before the 20X20 size, the reverse of the pairs from
    // IMAGE_REDX_20X20 on. Stepping from one size to the other therefore needs the opposite sign
    // for this pair.
    IMAGE_GRAYTILE_6X6,                 // 10
    IMAGE_GRAYTILE_20X20,               // 11
    // Start of four colour runs of five images each: dark blue at 12, red at 17, blue at 22, green
    // at 27. With colour c from 0 and image n from 1, the index is 12 + 5 * c + (n - 1); red 3
    // gives 12 + 5 + 2 = 19, IMAGE_TILERED03. This holds only while each colour keeps exactly five
    // entries in a row.
    IMAGE_TILEDARKBLUE01,               // 12
    IMAGE_TILEDARKBLUE02,               // 13
    IMAGE_TILEDARKBLUE03,               // 14
    IMAGE_TILEDARKBLUE04,               // 15
    IMAGE_TILEDARKBLUE05,               // 16
    IMAGE_TILERED01,                    // 17
    IMAGE_TILERED02,                    // 18
    IMAGE_TILERED03,                    // 19
    IMAGE_TILERED04,                    // 20
    IMAGE_TILERED05,                    // 21
    IMAGE_TILEBLUE01,                   // 22
    IMAGE_TILEBLUE02,                   // 23
    IMAGE_TILEBLUE03,                   // 24
    IMAGE_TILEBLUE04,                   // 25
    IMAGE_TILEBLUE05,                   // 26
    IMAGE_TILEGREEN01,                  // 27
    IMAGE_TILEGREEN02,                  // 28
    IMAGE_TILEGREEN03,                  // 29
    IMAGE_TILEGREEN04,                  // 30
    IMAGE_TILEGREEN05,                  // 31
    // The two sizes of this picture are two apart, 32 and 34, because the plain 6X6 back sits
    // between them at 33. Adding 1 to get the small size would give the plain back instead.
    IMAGE_TILEBACK_WANTTILE_20X20,      // 32
    IMAGE_TILEBACK_6X6,                 // 33
    IMAGE_TILEBACK_WANTTILE_6X6,        // 34
    // From here to 42 the images come in pairs, large size first, so the small one is the large
    // one plus 1: 35 and 36, 37 and 38, 39 and 40, 41 and 42.
    IMAGE_REDX_20X20,                   // 35
    IMAGE_REDX_6X6,                     // 36
    IMAGE_BOUNCYBLOCK_20X20,            // 37
    IMAGE_BOUNCYBLOCK_6X6,              // 38
    IMAGE_STICKYSPOT_20X20,             // 39
    IMAGE_STICKYSPOT_6X6,               // 40
    IMAGE_STICKYEDGE_20X20,             // 41
    IMAGE_STICKYEDGE_6X6,               // 42
    // This entry still takes up index 43 and a row of the table. Removing it would move every
    // later image down by one, so 66 + t would start at Flora's temple instead of the tutorial's.
    IMAGE_RESERVED,                     // 43
    IMAGE_GAMESELECT,                   // 44
    IMAGE_PLAYFIELD,                    // 45
    IMAGE_TIME,                         // 46
    IMAGE_SIDEBAR_TUT,                  // 47
    IMAGE_SIDEBAR_TUTALT,               // 48
    IMAGE_TILEMASTER,                   // 49
    IMAGE_TILEMASTERTHROW,              // 50
    IMAGE_CHARACTER_SCRATCHING,         // 51
    IMAGE_CHARACTER_JUGGLING,           // 52
    IMAGE_JUGGLING2,                    // 53
    IMAGE_CHARACTER_SHRUGGING,          // 54
    IMAGE_CHARACTER_CELEBRATING,        // 55
    IMAGE_TILEMASTER_SHADOW,            // 56
    IMAGE_TRAILPARTICLE,                // 57
    IMAGE_ISLANDMAP,                    // 58
    IMAGE_ISLANDMAPSEA,                 // 59
    IMAGE_ISLANDMAPSKY,                 // 60
    IMAGE_ISLANDMAPSMOKE,               // 61
    IMAGE_ISLANDMAPLIGHTNING1,          // 62
    IMAGE_ISLANDMAPLIGHTNING2,          // 63
    IMAGE_ISLANDMAPLIGHTNING3,          // 64
    IMAGE_TEMPLEARROW,                  // 65
    // Temple 0; the run goes on to temple 9, Jupiter, at 75. From temple 1 the gods follow the
    // same order as the heads at 82, so one number serves both: 3 gives 69, Neptune's temple, and
    // 85, Neptune's head. Reordering one run means reordering the others.
    IMAGE_TEMPLETUTORIAL,               // 66
    IMAGE_TEMPLEFLORA,                  // 67
    IMAGE_TEMPLECUPID,                  // 68
    IMAGE_TEMPLENEPTUNE,                // 69
    IMAGE_TEMPLEVENUS,                  // 70
    IMAGE_TEMPLEBACCHUS,                // 71
    IMAGE_TEMPLEVULCAN,                 // 72
    IMAGE_TEMPLEDIANE,                  // 73
    IMAGE_TEMPLEPROSERPINE,             // 74
    IMAGE_TEMPLEJUPITER,                // 75
    IMAGE_DIVINELIGHT,                  // 76
    IMAGE_DIVINELIGHTRIGHT,             // 77
    IMAGE_PROGRESSEMPTY,                // 78
    IMAGE_PROGRESSFULL,                 // 79
    IMAGE_DIFFSTARFULL,                 // 80
    IMAGE_DIFFSTAROPEN,                 // 81
    // Head 0. The valid range for h is 0 to 10, where 10 is IMAGE_STORYTAVIAN at 92; an h of 11
    // would run on into the first expression strip.
    IMAGE_CYCLOP_HEAD,                  // 82
    IMAGE_FLORA_HEAD,                   // 83
    IMAGE_CUPID_HEAD,                   // 84
    IMAGE_NEPTUNE_HEAD,                 // 85
    IMAGE_VENUS_HEAD,                   // 86
    IMAGE_BACCHUS_HEAD,                 // 87
    IMAGE_VULCAN_HEAD,                  // 88
    IMAGE_DIANE_HEAD,                   // 89
    IMAGE_PROSERPINE_HEAD,              // 90
    IMAGE_JUPITER_HEAD,                 // 91
    IMAGE_STORYTAVIAN,                  // 92
    // Expression strip 0, exactly 11 after its head, so the strip is always the head's index plus
    // 11: Venus is 86 and 97, and the storyteller's pair is 92 and 103. A new head has to be
    // matched by a new strip at the same place in this run, and both base numbers then need
    // checking.
    IMAGE_CYCLOP_EXP,                   // 93
    IMAGE_FLORA_EXP,                    // 94
    IMAGE_CUPID_EXP,                    // 95
    IMAGE_NEPTUNE_EXP,                  // 96
    IMAGE_VENUS_EXP,                    // 97
    IMAGE_BACCHUS_EXP,                  // 98
    IMAGE_VULCAN_EXP,                   // 99
    IMAGE_DIANE_EXP,                    // 100
    IMAGE_PROSERPINE_EXP,               // 101
    IMAGE_JUPITER_EXP,                  // 102
    IMAGE_STORYTAVIANEXP,               // 103
    IMAGE_SPEECHBUBBLE,                 // 104
    // The bodies are not in head order, so no base plus h reaches them. Venus is head 4 but comes
    // first here, and 105 + 4 would give Flora's body; each has to be chosen by name.
    IMAGE_VENUS_BODY,                   // 105
    IMAGE_NEPTUNE_BODY,                 // 106
    IMAGE_VULCAN_BODY,                  // 107
    IMAGE_CYCLOP_BODY,                  // 108
    IMAGE_FLORA_BODY,                   // 109
    IMAGE_CUPID_BODY,                   // 110
    IMAGE_DIANE_BODY,                   // 111
    IMAGE_BACCHUS_BODY,                 // 112
    IMAGE_JUPITER_BODY,                 // 113
    IMAGE_PROSERPINE_BODY,              // 114
    IMAGE_STORYTAVIANSHOULDERS,         // 115
    IMAGE_HAPPYENDINGBACKDROP,          // 116
    IMAGE_GAMEDONE,                     // 117
    IMAGE_SLIDERBDROP,                  // 118
    IMAGE_SLIDER,                       // 119
    IMAGE_SLIDERUP,                     // 120
    IMAGE_SLIDERDOWN,                   // 121
    IMAGE_MORE_GAMES_SCREEN,            // 122
    IMAGE_DIALOG_BUTTON_COMPONENTS,     // 123
    IMAGE_HELPFRONT,                    // 124
    IMAGE_HELPBACK,                     // 125
    IMAGE_VENUS_SHELL,                  // 126
    IMAGE_VENUS_ARM1,                   // 127
    IMAGE_VENUS_ARM2,                   // 128
    IMAGE_NEPTUNE_ARM,                  // 129
    IMAGE_VULCAN_ARM,                   // 130
    // Arm 2 comes before arm 1 here, while the other gods with two arms have arm 1 first. Adding 1
    // to a first arm is not a general way to reach the second.
    IMAGE_CYCLOP_ARM2,                  // 131
    IMAGE_CYCLOP_ARM1,                  // 132
    IMAGE_FLORA_ARM1,                   // 133
    IMAGE_FLORA_ARM2,                   // 134
    IMAGE_CUPID_WINGS,                  // 135
    IMAGE_DIANE_ARM1,                   // 136
    IMAGE_DIANE_ARM2,                   // 137
    IMAGE_BACCHUS_ARM1,                 // 138
    IMAGE_BACCHUS_ARM2,                 // 139
    IMAGE_JUPITER_ARM1,                 // 140
    // Sits between Jupiter's two arms, so his second arm is two after the first, 140 and 142.
    IMAGE_JUPITER_FLASH,                // 141
    IMAGE_JUPITER_ARM2,                 // 142
    IMAGE_PROSERPINE_ARM1,              // 143
    IMAGE_SELECTPUZZLEBDROP,            // 144
    IMAGE_SELECTPUZZLEBOARD,            // 145
    IMAGE_MOREPUZZLESBUTTON,            // 146
    IMAGE_TUTORIALTEMPLE,               // 147
    IMAGE_SKIPTUTORIAL,                 // 148
    IMAGE_TREE,                         // 149
    IMAGE_PUZZLECOMPLETED,              // 150
    IMAGE_PUZZLECOMPLETEDPANEL1,        // 151
    IMAGE_PUZZLECOMPLETEDPANEL2,        // 152
    // Medal 1, since the base 152 is itself IMAGE_PUZZLECOMPLETEDPANEL2. The medal number must be
    // 1 to 3 before it is added: 1 gives bronze, 2 silver and 3 IMAGE_MEDAL, while 0 would draw a
    // panel.
    IMAGE_MEDAL_BRONZE,                 // 153
    IMAGE_MEDAL_SILVER,                 // 154
    IMAGE_MEDAL,                        // 155
    IMAGE_TEMPLEINFOBACK,               // 156
    IMAGE_PUZZLEPATTERN,                // 157
    IMAGE_PUZZLECURSOR,                 // 158
    IMAGE_PUZZLELIGHT,                  // 159
    IMAGE_GAMESELECTORBUTTON_PLAY,      // 160
    IMAGE_GAMESELECTORBUTTON_MOREGAMES, // 161
    IMAGE_GAMESELECTORBUTTON_OPTIONS,   // 162
    IMAGE_GAMESELECTORBUTTON_QUIT,      // 163
    IMAGE_LOCKPUZZLE,                   // 164
    IMAGE_BAG,                          // 165
    IMAGE_DUSTPUFF,                     // 166
    IMAGE_LOCKPUZZLEOVERLAY,            // 167
    IMAGE_TUTORIALPUZZLEOVERLAY,        // 168
    IMAGE_PAUSECANVAS,                  // 169
    IMAGE_PUZZLETWINKLE,                // 170
    // The base, dot and target are followed by their shadows in the same order, so a shadow is its
    // image plus 3: the dot at 172 has its shadow at 175.
    IMAGE_AIM_BASE,                     // 171
    IMAGE_AIM_DOT,                      // 172
    IMAGE_AIM_TARGET,                   // 173
    IMAGE_AIM_BASE_SHADOW,              // 174
    IMAGE_AIM_DOT_SHADOW,               // 175
    IMAGE_AIM_TARGET_SHADOW,            // 176
    IMAGE_AIM_CURSOR,                   // 177
    IMAGE_AIM_CURSOR_RED,               // 178
    IMAGE_AIM_CURSOR_BLUE,              // 179
    IMAGE_AIM_ARROW,                    // 180
    IMAGE_TILE_GLOW,                    // 181
    IMAGE_TILE_REDGLOW,                 // 182
    IMAGE_HINTSCREEN,                   // 183
    IMAGE_PLAYERTRAILPARTICLE,          // 184
    IMAGE_CHAINLINK,                    // 185
    IMAGE_BACKTOMAINMENU,               // 186
    IMAGE_BACKTOISLAND,                 // 187
    IMAGE_BACKTOTEMPLE,                 // 188
    IMAGE_BACKTOCAVE,                   // 189
    IMAGE_LISTBOX,                      // 190
    IMAGE_WAITBAR,                      // 191
    IMAGE_DECOLEFT,                     // 192
    IMAGE_DECORIGHT,                    // 193
    // The four corners run clockwise from the north-west: 194 north-west, 195 north-east, 196
    // south-east, 197 south-west.
    IMAGE_HINTBUBBLE_NW,                // 194
    IMAGE_HINTBUBBLE_NE,                // 195
    IMAGE_HINTBUBBLE_SE,                // 196
    IMAGE_HINTBUBBLE_SW,                // 197
    IMAGE_RESET,                        // 198
    IMAGE_HINT,                         // 199
    IMAGE_UNDO,                         // 200
    IMAGE_MENU,                         // 201
    IMAGE_EXPERTMODE,                   // 202
    IMAGE_PERSONAL_BEST,                // 203
    IMAGE_WORLD_RECORD,                 // 204
    IMAGE_SCROLL,                       // 205
    IMAGE_BIRD,                         // 206
    IMAGE_ANIMMEDUSA,                   // 207
    IMAGE_ANIMFAUN1,                    // 208
    IMAGE_ANIMFAUN2,                    // 209
    IMAGE_ANIMFAUN3,                    // 210
    IMAGE_ANIMFAUN4,                    // 211
    IMAGE_ANIMFAUN5,                    // 212
    IMAGE_ANIMCYCLOP,                   // 213
    IMAGE_ANIMCENTAUR,                  // 214
    IMAGE_ANIMMERMAID,                  // 215
    IMAGE_MERMAIDPANELGLOW,             // 216
    IMAGE_CURTAIN,                      // 217
    IMAGE_DIALOG_HINTBUBBLE,            // 218
    IMAGE_DIALOGBUTTON_HINTBUBBLE,      // 219
    IMAGE_HAIR,                         // 220
    IMAGE_SEA,                          // 221
    IMAGE_SPARK,                        // 222
    IMAGE_SPARKSMALL,                   // 223
    IMAGE_SMILE,                        // 224
    IMAGE_FROWN,                        // 225
    IMAGE_TILETRAIL_LEFT,               // 226
    IMAGE_TILETRAIL_RIGHT,              // 227
    IMAGE_TILETRAIL_UP,                 // 228
    IMAGE_TILETRAIL_DOWN,               // 229
    IMAGE_STORYBACKDROP,                // 230
    // Differs from IMAGE_STORYTAVIAN, index 92, only by an underscore. Swapping the two names
    // compiles, and this one has no expression strip 11 places later.
    IMAGE_STORY_TAVIAN,                 // 231
    IMAGE_STORYFRAME,                   // 232
    IMAGE_STORYFRAMEBDROP,              // 233
    IMAGE_BUBBLELEFT,                   // 234
    IMAGE_BUBBLERIGHT,                  // 235
    // Not an image but the number of them, 236, because counting began at 0. It sizes gImageTable,
    // so valid indices end at 235 and this name must stay last.
    IMAGE_COUNT
};

enum SoundId : int32_t {
    // Sounds count from 0 again, so the same number means different things in the different
    // tables. These are plain enums that convert to integers, so indexing one table with another's
    // name compiles without an error.
    SOUND_UI_LITTLE_BEEP, // dialog buttons, the options sliders
    SOUND_ILLEGAL_BLOCKED,
    SOUND_ILLEGAL_FIXED,
    SOUND_ILLEGAL_NONE_LEFT,
    SOUND_ILLEGAL_NOTHING,
    SOUND_TILE_MOVING,
    SOUND_TILE_NON_TARGET,
    SOUND_TILE_TARGET,
    SOUND_HINT_SCREEN,
    SOUND_TEMPLE_SCREEN,
    SOUND_ISLAND_MOUSEOVER,
    SOUND_SEAGULL_1,
    SOUND_SEAGULL_2,
    SOUND_OCEAN_SURF,
    // There are two lightning sounds but three lightning images, so a flash's number cannot serve
    // directly as its sound's number.
    SOUND_LIGHTNING_1,
    SOUND_LIGHTNING_2,
    SOUND_ISLAND_CLICK,
    SOUND_GENERAL_CLICK,
    SOUND_MENU_MOUSEOVER,
    SOUND_MENU_CLICK,
    SOUND_TEMPLE_MOUSEOVER,
    SOUND_INSIDE_TEMPLE,
    SOUND_CHAIN_BREAKING,
    SOUND_START_OF_PUZZLE,
    SOUND_PUZZLE_COMPLETED,
    SOUND_HINT_POPUP,
    SOUND_TEMPLE_COMPLETED,
    SOUND_GAME_COMPLETED,
    // Gives gSoundTable its 28 entries; new sounds go before it.
    SOUND_COUNT
};

enum FontId : int32_t {
    FONT_ARIAL8_BOLD,
    FONT_VERDANA12_BOLD,
    FONT_VERDANA18_BOLD,
    FONT_ARIAL10,
    FONT_ARIAL10_BOLD,
    FONT_GARAMOND12,
    FONT_GARAMOND14,
    FONT_GARAMOND20,
    FONT_GARAMOND24,
    FONT_PRAITOR24,
    FONT_PRAITOR36,
    FONT_VESPASIANO15,
    FONT_DIOGENES15,
    FONT_POSEIDON,
    FONT_GARAMOND24_GOLD,
    FONT_GARAMOND12_BOLD,
    FONT_COUNT
};

enum MusicId : int32_t {
    MUSIC_MAIN_MENU,
    MUSIC_TEMPLE_SCREEN,
    // Must stay at index 2, the entry that the comment on kInGameMusicBase refers to by number.
    MUSIC_IN_GAME, // the playlist's tracks cached as one WAV on first start
    MUSIC_STORY,
    MUSIC_COUNT
};

// Images below "images\\" without extension; sounds below "sounds\\" without extension; font
// descriptor files and music files with their folder and extension.
extern const ZoImageEntry gImageTable[IMAGE_COUNT];
// The first const protects the characters and the second the pointers, so neither can be changed
// through the table. A const array is private to its source file by default in C++, so extern is
// what lets the files including this header share one definition. If that definition lists fewer
// names than the count, the remaining pointers are null, with no compile error.
extern const char* const gSoundTable[SOUND_COUNT];
extern const char* const gFontTable[FONT_COUNT];
extern const char* const gMusicTable[MUSIC_COUNT];

// The base name of the in-game music: its playlist, numbered tracks and cached WAV (gMusicTable[2]).
inline constexpr const char* kInGameMusicBase = "music\\Tesselon In-Game";
