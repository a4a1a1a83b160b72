// The in-game music cache the game makes on its first start, made once per build for the tests that
// run the game on the build's data: each run would otherwise decode the whole soundtrack again,
// which under load or AddressSanitizer takes longer than a replay may wait for its loading thread.
#pragma once

#include <string>

namespace GameTest {

// The cache made from theGameData's playlist and tracks, made again when one of them or the test
// program is newer. Test programs running at once make it once: the first holds a lock in the
// build's folder while it decodes. "" with *theError set when it cannot be made.
std::string SharedMusicCache(const std::string& theGameData, std::string* theError);

// Links the shared cache into theScratch's music folder, where a game whose writes go to
// theScratch looks for it first: that game starts as on any start after the first.
bool LinkSharedMusicCache(const std::string& theGameData, const std::string& theScratch, std::string* theError);

} // namespace GameTest
