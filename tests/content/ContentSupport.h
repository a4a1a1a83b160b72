// Shared by the data checks: where the game data folder is, and the resource names they check.
#pragma once

#include <string>

namespace ContentCheck {

// The game data folder this build reads (TESSELON_GAMEDATA_DIR).
std::string GameDataDir();
// The path of a resource named as the game names it ("data\\Garamond12.txt") inside that folder.
std::string GameDataFile(const std::string& theGameName);
// Whether the folder holds made content; tests skip when it does not.
bool HasContent(const std::string& theMarker);

} // namespace ContentCheck

// Skips the test when the game data folder has not been made by this or another build.
#define SKIP_WITHOUT_CONTENT(marker)                                                                                   \
    do {                                                                                                               \
        if (!ContentCheck::HasContent(marker))                                                                         \
            GTEST_SKIP() << "no generated content in " << ContentCheck::GameDataDir();                                 \
    } while (0)
