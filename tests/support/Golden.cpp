// Golden-image comparison and the PNG reading and writing it rests on (libpng for reading, the
// headless video's writer for writing).
#include "tests/support/Golden.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <png.h>

#include "platform/headless/HeadlessVideo.h"
#include "tests/support/TestSupport.h"

namespace TestSupport {

bool WritePngArgb(const std::string& thePath, const uint32_t* thePixels, int theWidth, int theHeight)
{
    return Platform::WriteArgbPng(thePath, theWidth, theHeight, thePixels);
}

// Reads in the two steps of libpng's simplified interface: begin reads the header, finish decodes
// the pixels. The three outputs are set only after both have succeeded, so a failed read leaves
// them as they were.
bool ReadPngArgb(const std::string& thePath, std::vector<uint32_t>* thePixels, int* theWidth, int* theHeight)
{
    png_image anImage;
    // libpng wants the structure zeroed and its version set before the first call.
    std::memset(&anImage, 0, sizeof(anImage));
    anImage.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&anImage, thePath.c_str()))
        return false;
    // Asking for RGBA makes libpng convert whatever the file holds to 4 bytes a pixel. It must be
    // set before PNG_IMAGE_SIZE, which reckons the buffer from the format.
    anImage.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> aBytes(PNG_IMAGE_SIZE(anImage));
    if (!png_image_finish_read(&anImage, nullptr, aBytes.data(), 0, nullptr)) {
        png_image_free(&anImage);
        return false;
    }
    *theWidth = int(anImage.width);
    *theHeight = int(anImage.height);
    thePixels->resize(size_t(anImage.width) * anImage.height);
    // The bytes come as R, G, B, A and are packed with alpha on top: FF 80 00 40 becomes
    // 0x40FF8000.
    for (size_t i = 0; i < thePixels->size(); ++i)
        (*thePixels)[i] = (uint32_t(aBytes[i * 4 + 3]) << 24) | (uint32_t(aBytes[i * 4]) << 16) |
                          (uint32_t(aBytes[i * 4 + 1]) << 8) | aBytes[i * 4 + 2];
    png_image_free(&anImage);
    return true;
}

namespace {

std::string Hex(uint32_t theValue)
{
    char aText[16];
    std::snprintf(aText, sizeof(aText), "0x%08X", theValue);
    return aText;
}

// golden-out/<file name without .png>/ below the working folder, made fresh.
std::string EvidenceFolder(const std::string& theGoldenPath)
{
    // The stem drops folder and extension, so references of the same file name in different
    // folders share one evidence folder.
    const std::string aName = std::filesystem::path(theGoldenPath).stem().string();
    const std::filesystem::path aFolder = std::filesystem::current_path() / "golden-out" / aName;
    std::error_code anError;
    // The error_code form does not throw; if the folder cannot be made, the test still ends with
    // its own message.
    std::filesystem::create_directories(aFolder, anError);
    return aFolder.string();
}

} // namespace

::testing::AssertionResult MatchesGolden(const std::string& theGoldenPath, const uint32_t* thePixels, int theWidth,
                                         int theHeight)
{
    const std::string aReference = SourcePath(theGoldenPath);
    const char* anUpdate = std::getenv("TESSELON_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites. This branch returns before any comparison, so a check
    // passes here whatever was drawn, as long as the file can be written.
    if (anUpdate != nullptr && std::string(anUpdate) == "1") {
        std::error_code anError;
        std::filesystem::create_directories(std::filesystem::path(aReference).parent_path(), anError);
        if (!WritePngArgb(aReference, thePixels, theWidth, theHeight))
            return ::testing::AssertionFailure() << "cannot write reference " << aReference;
        std::printf("[golden] rewrote %s\n", aReference.c_str());
        return ::testing::AssertionSuccess();
    }

    std::vector<uint32_t> anExpected;
    int aWidth = 0, aHeight = 0;
    // Kept for later: the difference map can be made only when there was a reference to compare
    // with.
    const bool aHaveReference = ReadPngArgb(aReference, &anExpected, &aWidth, &aHeight);
    std::ostringstream aMessage;
    if (!aHaveReference) {
        aMessage << "no readable reference " << aReference << " (run with TESSELON_UPDATE_GOLDEN=1 to create it)";
    } else if (aWidth != theWidth || aHeight != theHeight) {
        aMessage << "size differs: reference " << aWidth << "x" << aHeight << ", drawn " << theWidth << "x"
                 << theHeight;
    } else {
        size_t aCount = 0;
        size_t aFirst = 0;
        // The sizes are equal here, so one index means the same pixel in both images.
        for (size_t i = 0; i < anExpected.size(); ++i) {
            if (anExpected[i] != thePixels[i]) {
                if (aCount == 0)
                    aFirst = i;
                ++aCount;
            }
        }
        if (aCount == 0)
            return ::testing::AssertionSuccess();
        // Rows lie one after another, so the remainder is the column and the quotient the row: at
        // width 640, index 1300 is (20, 2).
        aMessage << aCount << " pixel(s) differ from " << theGoldenPath << "; first at (" << aFirst % size_t(theWidth)
                 << ", " << aFirst / size_t(theWidth) << "): expected " << Hex(anExpected[aFirst]) << ", drawn "
                 << Hex(thePixels[aFirst]);
    }

    // From here on the check has failed; a match has already returned.
    const std::string aFolder = EvidenceFolder(theGoldenPath);
    WritePngArgb(aFolder + "/actual.png", thePixels, theWidth, theHeight);
    // With another size the indices would not name the same pixels and could run past the end of
    // the drawn ones.
    if (aHaveReference && aWidth == theWidth && aHeight == theHeight) {
        // Opaque red where pixels differ; elsewhere the drawn pixel, faded, for orientation.
        std::vector<uint32_t> aDiff(anExpected.size());
        for (size_t i = 0; i < aDiff.size(); ++i) {
            const uint32_t p = thePixels[i];
            // The three colours add up to at most 765; a twelfth of that is 63, and 32 more gives
            // greys from 32 to 95. They stay dark, so the red stands out, and black areas still
            // show.
            const uint32_t aGrey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 12 + 32;
            aDiff[i] = anExpected[i] != p ? 0xFFFF0000u : (0xFF000000u | (aGrey << 16) | (aGrey << 8) | aGrey);
        }
        WritePngArgb(aFolder + "/diff.png", aDiff.data(), theWidth, theHeight);
    }
    aMessage << "\n  evidence: " << aFolder << "/actual.png, diff.png";
    return ::testing::AssertionFailure() << aMessage.str();
}

} // namespace TestSupport
