// For tests that read the game's made data (pictures, fonts, levels, stories): where the build
// makes that data, its absence is a fault of the build and fails the test; only a build configured
// without content (-DTESSELON_CONTENT=OFF, pointed at another build's data) skips the test, and
// says so. TESSELON_CONTENT_BUILT comes with tesselon_reads_gamedata.
#pragma once

#include <gtest/gtest.h>

#ifndef TESSELON_CONTENT_BUILT
#error "a test that needs the game's data is built with tesselon_reads_gamedata"
#endif

// Ends the test when theHave is false: a failure naming theWhat in a build that makes the data,
// else a skip that says why.
#define REQUIRE_GAMEDATA(theHave, theWhat)                                                                             \
    do {                                                                                                               \
        if (!(theHave)) {                                                                                              \
            if (TESSELON_CONTENT_BUILT)                                                                                \
                FAIL() << theWhat << " missing, though this build makes the game's data";                              \
            else                                                                                                       \
                GTEST_SKIP() << theWhat << " missing; this build makes no game data (TESSELON_CONTENT is off)";        \
        }                                                                                                              \
    } while (0)
