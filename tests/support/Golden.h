// Golden-image checks: compare drawn ARGB pixels with a reference PNG kept in the source tree.
//
// A test calls MatchesGolden("tests/graphics/golden/NAME.png", pixels, width, height). The
// comparison is exact, pixel for pixel, alpha included. On a mismatch (or a missing reference) the
// drawn image is written to golden-out/NAME/actual.png and a difference map to
// golden-out/NAME/diff.png below the test's working folder (the build folder of its test binary),
// and the message names the first differing pixel and the number of differing pixels.
//
// Rewriting the references: run the tests with TESSELON_UPDATE_GOLDEN=1 in the environment, e.g.
//   TESSELON_UPDATE_GOLDEN=1 ctest --test-dir build -R Golden
// Every checked image is then written over its reference and the check passes. Review the new
// PNGs (git diff shows which changed) before committing them.
//
// The PNG files are read and written with libpng directly, independent of the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace TestSupport {

// thePixels: theWidth x theHeight packed 0xAARRGGBB words, rows from the top.
::testing::AssertionResult MatchesGolden(const std::string& theGoldenPath, const uint32_t* thePixels, int theWidth,
                                         int theHeight);

// Plain PNG helpers on packed 0xAARRGGBB pixels (8-bit RGBA files, no colour management).
bool WritePngArgb(const std::string& thePath, const uint32_t* thePixels, int theWidth, int theHeight);
bool ReadPngArgb(const std::string& thePath, std::vector<uint32_t>* thePixels, int* theWidth, int* theHeight);

} // namespace TestSupport
