// Shared by the data checks: where the game data folder is, and the resource names they check.
#pragma once

#include <string>

#include "tests/support/GameData.h"

namespace ContentCheck {

// The game data folder this build reads (TESSELON_GAMEDATA_DIR).
std::string GameDataDir();
// The path of a resource named as the game names it ("data\\Garamond12.txt") inside that folder.
std::string GameDataFile(const std::string& theGameName);
// Whether the folder holds made content.
bool HasContent(const std::string& theMarker);

} // namespace ContentCheck

// Ends the test when the game data folder holds no made content: a failure in a build that makes
// it, a skip in one configured to read another build's (tests/support/GameData.h).
#define SKIP_WITHOUT_CONTENT(marker)                                                                                   \
    REQUIRE_GAMEDATA(ContentCheck::HasContent(marker),                                                                 \
                     "the generated content (" << (marker) << ") in " << ContentCheck::GameDataDir())
