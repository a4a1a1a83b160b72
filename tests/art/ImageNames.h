// The file names of the game's image table, in table order (below "images/", without extension
// unless the table gives one).
#pragma once

#include <string>
#include <vector>

namespace ArtTest {

// Builds one fixed list of picture names on the first call and hands the same list to every later
// caller. The position of a name is its only key: the list holds no ids, so an entry added or
// removed in the middle shifts the index of everything after it. Names are bare, so a caller puts
// the folder in front and adds an extension only where the name has no dot.
inline const std::vector<std::string>& ImageNames() {
    // A local static in an inline function is one object for the whole program, and its first
    // construction is guarded against concurrent callers. Counting from 0, "dialog" is 4 and
    // "tiledarkblue01" is 12, so "tiledarkblue05" is 16. The "-head" and "-exp" runs list their
    // figures in the same order, while the "-body" run does not, so a body cannot be found by a
    // fixed offset from its head. Keep the comma after each name: without it the compiler joins
    // two neighbouring literals into one name and the list silently gets shorter. Capitals count
    // too, as in "MoreGamesScreen", where the file system is case-sensitive.
    static const std::vector<std::string> kNames = {
        "cursor_pointer", "cursor_hand", "cursor_dragging", "cursor_text", "dialog", "editbox", "checkbox_checked",
        "checkbox_unchecked", "slidertrack", "sliderthumb", "graytile_6x6", "graytile_20x20", "tiledarkblue01",
        "tiledarkblue02", "tiledarkblue03", "tiledarkblue04", "tiledarkblue05", "tilered01", "tilered02", "tilered03",
        "tilered04", "tilered05", "tileblue01", "tileblue02", "tileblue03", "tileblue04", "tileblue05", "tilegreen01",
        "tilegreen02", "tilegreen03", "tilegreen04", "tilegreen05", "tileback_wanttile_20x20", "tileback_6x6",
        "tileback_wanttile_6x6", "redx_20x20", "redx_6x6", "bouncyblock_20x20", "bouncyblock_6x6", "stickyspot_20x20",
        "stickyspot_6x6", "stickyedge_20x20", "stickyedge_6x6", "reserved", "gameselect", "playfield", "time",
        "sidebar_tut", "sidebar_tutalt", "tilemaster", "tilemasterthrow", "character-scratching",
        "character-juggling", "juggling2", "character-shrugging", "character-celebrating", "tilemaster_shadow",
        "trailparticle", "islandmap", "islandmapsea", "islandmapsky", "islandmapsmoke", "islandmaplightning1",
        "islandmaplightning2", "islandmaplightning3", "templearrow", "templetutorial", "templeflora", "templecupid",
        "templeneptune", "templevenus", "templebacchus", "templevulcan", "templediane", "templeproserpine",
        "templejupiter", "divinelight", "divinelightright", "progressempty", "progressfull", "diffstarfull",
        "diffstaropen", "cyclop-head", "flora-head", "cupid-head", "neptune-head", "venus-head", "bacchus-head",
        "vulcan-head", "diane-head", "proserpine-head", "jupiter-head", "storytavian", "cyclop-exp", "flora-exp",
        "cupid-exp", "neptune-exp", "venus-exp", "bacchus-exp", "vulcan-exp", "diane-exp", "proserpine-exp",
        "jupiter-exp", "storytavianexp", "speechbubble", "venus-body", "neptune-body", "vulcan-body", "cyclop-body",
        "flora-body", "cupid-body", "diane-body", "bacchus-body", "jupiter-body", "proserpine-body",
        "storytavianshoulders", "happyendingbackdrop", "gamedone.jpg", "sliderbdrop", "slider", "sliderup",
        "sliderdown", "MoreGamesScreen", "DialogButtonComponents", "helpfront", "helpback", "venus-shell",
        "venus-arm1", "venus-arm2", "neptune-arm", "vulcan-arm", "cyclop-arm2", "cyclop-arm1", "flora-arm1",
        "flora-arm2", "cupid-wings", "diane-arm1", "diane-arm2", "bacchus-arm1", "bacchus-arm2", "jupiter-arm1",
        "jupiter-flash", "jupiter-arm2", "proserpine-arm1", "selectpuzzlebdrop", "selectpuzzleboard",
        "morepuzzlesbutton", "tutorialtemple", "skiptutorial", "tree", "puzzlecompleted", "puzzlecompletedpanel1",
        "puzzlecompletedpanel2", "medal_bronze", "medal_silver", "medal", "templeinfoback", "puzzlepattern",
        "puzzlecursor", "puzzlelight", "gameselectorbutton_play", "gameselectorbutton_moregames",
        "gameselectorbutton_options", "gameselectorbutton_quit", "lockpuzzle", "bag", "dustpuff", "lockpuzzleoverlay",
        "tutorialpuzzleoverlay", "pausecanvas", "puzzletwinkle", "aim_base", "aim_dot", "aim_target",
        "aim_base_shadow", "aim_dot_shadow", "aim_target_shadow", "aim_cursor", "aim_cursor_red", "aim_cursor_blue",
        "aim_arrow", "tile_glow", "tile_redglow", "hintscreen", "playertrailparticle", "chainlink", "backtomainmenu",
        "backtoisland", "backtotemple", "backtocave", "listbox", "waitbar", "decoleft", "decoright", "hintbubble_nw",
        "hintbubble_ne", "hintbubble_se", "hintbubble_sw", "reset", "hint", "undo", "menu", "expertmode",
        "PersonalBest", "WorldRecord", "scroll", "bird", "animmedusa", "animfaun1", "animfaun2", "animfaun3",
        "animfaun4", "animfaun5", "animcyclop", "animcentaur", "animmermaid", "mermaidpanelglow", "curtain",
        "dialog_hintbubble", "dialogbutton_hintbubble", "hair", "sea", "spark", "sparksmall", "smile", "frown",
        "tiletrail_left", "tiletrail_right", "tiletrail_up", "tiletrail_down", "storybackdrop", "story_tavian",
        "storyframe", "storyframebdrop", "bubbleleft", "bubbleright",
    };
    // Returned by reference, so a call copies no strings, and references or iterators into the
    // list stay valid until static objects are destroyed at exit. The const keeps a caller from
    // reordering what all the others share; one that needs a sorted or extended list must take its
    // own copy.
    return kNames;
}

} // namespace ArtTest
