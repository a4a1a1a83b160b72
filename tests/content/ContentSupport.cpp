// Where the data checks find the game's content.
#include "ContentSupport.h"

#include <algorithm>
#include <filesystem>

namespace ContentCheck {

std::string GameDataDir()
{
    return TESSELON_GAMEDATA_DIR;
}

std::string GameDataFile(const std::string& theGameName)
{
    std::string aName = theGameName;
    // Turns "music\\a.ogg" into "music/a.ogg"; names already written with forward slashes pass
    // unchanged.
    std::replace(aName.begin(), aName.end(), '\\', '/');
    return GameDataDir() + "/" + aName;
}

bool HasContent(const std::string& theMarker)
{
    std::error_code anError;
    // The error_code overload does not throw: a lookup that fails returns false, like a missing
    // file.
    return std::filesystem::exists(GameDataFile(theMarker), anError);
}

} // namespace ContentCheck
