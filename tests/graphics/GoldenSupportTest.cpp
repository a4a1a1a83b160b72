// The golden-image check itself: it must fail on any changed pixel and leave its evidence.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/Golden.h"
#include "tests/support/TestSupport.h"

// Reads a stored reference and checks that it matches itself, then alters two pixels of the copy
// in memory and checks the failure text, the written images, and the rejection of a wrong size and
// of an absent reference.
TEST(GoldenSupport, MismatchNamesFirstPixelAndCountAndWritesEvidence)
{
    // Has to come before the first MatchesGolden call, since rewriting references would store the
    // altered pixels below.
    if (std::getenv("TESSELON_UPDATE_GOLDEN") != nullptr)
        GTEST_SKIP() << "references are being rewritten";
    const std::string aPath = "tests/graphics/golden/fills_transparent.png";
    std::vector<uint32_t> aPixels;
    int w = 0, h = 0;
    ASSERT_TRUE(TestSupport::ReadPngArgb(TestSupport::SourcePath(aPath), &aPixels, &w, &h));
    ASSERT_TRUE(TestSupport::MatchesGolden(aPath, aPixels.data(), w, h));

    // Images left by an earlier run would satisfy the exists checks.
    std::filesystem::remove_all("golden-out/fills_transparent");
    aPixels[size_t(w) * 3 + 5] ^= 0x01000000; // alpha alone counts
    // Row 3 is scanned before row 7, hence "first at (5, 3)", column first.
    aPixels[size_t(w) * 7 + 1] ^= 0x00000001;
    const ::testing::AssertionResult aResult = TestSupport::MatchesGolden(aPath, aPixels.data(), w, h);
    ASSERT_FALSE(aResult);
    const std::string aMessage = aResult.message();
    EXPECT_NE(aMessage.find("2 pixel(s) differ"), std::string::npos) << aMessage;
    EXPECT_NE(aMessage.find("first at (5, 3)"), std::string::npos) << aMessage;
    EXPECT_TRUE(std::filesystem::exists("golden-out/fills_transparent/actual.png"));
    EXPECT_TRUE(std::filesystem::exists("golden-out/fills_transparent/diff.png"));

    EXPECT_FALSE(TestSupport::MatchesGolden(aPath, aPixels.data(), w - 1, h)); // size differs
    EXPECT_FALSE(TestSupport::MatchesGolden("tests/graphics/golden/no_such_reference.png", aPixels.data(), w, h));
}
