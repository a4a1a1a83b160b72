// The image dump (F11): every image in memory as a PNG file with a JPEG thumbnail, and a page
// listing them by the memory they hold, in "_dump" of the player's folder.
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/app/DebugTools.h"
#include "framework/app/QuibApp.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageLib.h"
#include "framework/graphics/TextureData.h"
#include "framework/util/StringUtils.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Saves.h"
#include "platform/headless/HeadlessVideo.h"

namespace Quib {

namespace {

// Builds the image dump in two halves that must agree: a page listing the images by size, and a
// pair of picture files for each row. DumpImages readies the folder, then holds the display lock
// while it measures the images, sorts them, writes the page and last writes the pictures. The
// position in the sorted list is the only link between a row and its files, so the page and the
// file loop must number the images alike. The file names also have to keep matching
// IsImageDumpFile, which decides what the next dump may remove.
constexpr int32_t kThumbSize = 64;

// Each "\n" of theText as "\r\n", as a text-mode file of the page's platform has it.
std::string WithCrLf(const std::string& theText)
{
    // The reserve adds a sixteenth for the added characters; it is only a guess at the number of
    // lines, and the string still grows when there are more.
    std::string aResult;
    aResult.reserve(theText.size() + theText.size() / 16);
    for (char aChar : theText) {
        if (aChar == '\n')
            aResult += '\r';
        aResult += aChar;
    }
    return aResult;
}

std::string Cell(const char* theName, int64_t theBytes)
{
    // Zero means the image has no storage of this kind. The cell is still written, with a blank in
    // it, so that the columns after it stay in line.
    if (theBytes == 0)
        return "<TD>&nbsp;</TD>";
    return std::string("<TD>") + theName + "<BR>" + GroupThousands(theBytes) + "</TD>";
}

std::string FlagCell(const char* theName, bool theSet)
{
    return std::string("<TD>") + (theSet ? theName : "&nbsp;") + "</TD>";
}

bool AllDigits(const std::string& theText)
{
    // std::all_of is true for an empty range, so the test for empty text is what keeps a name
    // without a number from passing.
    return !theText.empty() && std::all_of(theText.begin(), theText.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool NumberedName(const std::string& theName, const char* thePrefix, const char* theSuffix)
{
    size_t aPrefix = std::strlen(thePrefix);
    size_t aSuffix = std::strlen(theSuffix);
    // The length test must come first: it keeps prefix and suffix from overlapping, leaves at
    // least one character between them and keeps the subtractions below from wrapping.
    // "img0007.png" has 11 characters, more than 3 + 4, and leaves "0007"; "img.png" has just 7
    // and is refused.
    return theName.size() > aPrefix + aSuffix && theName.compare(0, aPrefix, thePrefix) == 0 &&
           theName.compare(theName.size() - aSuffix, aSuffix, theSuffix) == 0 &&
           AllDigits(theName.substr(aPrefix, theName.size() - aPrefix - aSuffix));
}

// theImage's 32-bit pixels, from wherever it keeps them, without changing the image: a
// surface-only image read back from its surface gives its memory copy up again.
std::vector<uint32_t> PixelsOf(MemoryImage* theImage)
{
    // Negative sizes are raised to 0 before the conversion to size_t, which would otherwise turn
    // them into huge counts.
    const size_t aCount = size_t(std::max(theImage->mWidth, 0)) * size_t(std::max(theImage->mHeight, 0));
    // The result has width times height pixels whatever happens below; an image with no readable
    // source stays all zero. The callers rely on that size when they index and write the pixels.
    std::vector<uint32_t> aPixels(aCount, 0);
    if (aCount == 0)
        return aPixels;
    // The sources are tried from the cheapest on: pixels already in memory, then palette and
    // indices, and a surface only when neither is there.
    if (theImage->mBits != nullptr) {
        std::memcpy(aPixels.data(), theImage->mBits, aCount * sizeof(uint32_t));
    } else if (theImage->mColorTable != nullptr && theImage->mColorIndices != nullptr) {
        for (size_t i = 0; i < aCount; ++i)
            aPixels[i] = theImage->mColorTable[theImage->mColorIndices[i]];
    } else if (DDImage* aSurfaceImage = dynamic_cast<DDImage*>(theImage);
               aSurfaceImage != nullptr && aSurfaceImage->mSurface != nullptr && aSurfaceImage->IsScreen3D()) {
        // Drawn through the renderer, never locked: its surface holds the frame secured before.
        const Platform::PresentedFrame aFrame = Platform::FrameOfSurface(*aSurfaceImage->mSurface);
        // A frame with another pixel count is not taken, since it would break the size promised to
        // the callers; the picture then stays zero.
        if (aFrame.mPixels.size() == aCount)
            aPixels = aFrame.mPixels;
    } else if (DDImage* aSurfaceImage = dynamic_cast<DDImage*>(theImage);
               aSurfaceImage != nullptr && aSurfaceImage->mSurface != nullptr) {
        // The pixels are copied out before the memory copy is given up below, because aBits must
        // not be used after that.
        if (const uint32_t* aBits = aSurfaceImage->GetBits())
            std::memcpy(aPixels.data(), aBits, aCount * sizeof(uint32_t));
        if (aSurfaceImage->mSurfaceOnly && aSurfaceImage->mSurface != nullptr)
            aSurfaceImage->FreeMemoryPixels();
    }
    return aPixels;
}

bool WritePicture(const std::string& thePath, const std::vector<uint32_t>& thePixels, int32_t theWidth,
                  int32_t theHeight, bool theJpeg)
{
    // An empty picture is turned down before anything is allocated.
    if (theWidth <= 0 || theHeight <= 0)
        return false;
    ImageLib::Image aPicture;
    aPicture.mWidth = theWidth;
    aPicture.mHeight = theHeight;
    // The buffer is sized by thePixels and not by the two dimensions, so the caller must pass
    // exactly theWidth * theHeight pixels.
    aPicture.mBits = static_cast<uint32_t*>(std::malloc(thePixels.size() * sizeof(uint32_t)));
    if (aPicture.mBits == nullptr)
        return false;
    std::memcpy(aPicture.mBits, thePixels.data(), thePixels.size() * sizeof(uint32_t));
    return theJpeg ? ImageLib::WriteJPEGImage(thePath, &aPicture) : ImageLib::WritePNGImage(thePath, &aPicture);
}

// Makes theFolder ready for a new dump: made when missing, the files of the last dump removed and
// nothing else. False when it cannot be used: a link, or something that is not a folder.
bool PrepareDumpFolder(const std::string& theParent, const std::string& theFolder)
{
    // The entry in the parent's listing tells whether "_dump" itself is a link. It is looked at
    // before anything is made or removed, so that a link found there ends the dump with its target
    // untouched.
    std::vector<Platform::DirEntry> anEntries;
    if (Platform::ListDirectory(theParent, &anEntries)) {
        for (const Platform::DirEntry& anEntry : anEntries)
            if (anEntry.mName == "_dump" && (anEntry.mIsLink || !anEntry.mIsDirectory))
                return false;
    }
    if (!Platform::MakeDirectories(theFolder) || !Platform::IsDirectory(theFolder))
        return false;
    // Cleared so that no entry of the parent can be taken for a file of the dump folder.
    anEntries.clear();
    if (!Platform::ListDirectory(theFolder, &anEntries))
        return false;
    // Folders are skipped even when their name fits, and files with other names stay.
    for (const Platform::DirEntry& anEntry : anEntries)
        if (!anEntry.mIsDirectory && IsImageDumpFile(anEntry.mName))
            Platform::RemoveFile(theFolder + "/" + anEntry.mName);
    return true;
}

} // namespace

ImageStorage MeasureImageStorage(MemoryImage* theImage)
{
    ImageStorage aStorage;
    // Widened to 64 bits before multiplying, so that large dimensions cannot overflow.
    const int64_t n = int64_t(std::max(theImage->mWidth, 0)) * int64_t(std::max(theImage->mHeight, 0));
    if (theImage->mBits != nullptr)
        aStorage.mBits = n * 4;
    // Counts one byte of index per pixel and 1024 bytes for the table: a 64 x 64 image gives 4096
    // + 1024 = 5120.
    if (theImage->mColorTable != nullptr)
        aStorage.mPalette = n + 1024;
    // An estimate of four bytes per pixel; the surface is not asked for its real size.
    if (DDImage* aSurfaceImage = dynamic_cast<DDImage*>(theImage); aSurfaceImage != nullptr && aSurfaceImage->mSurface)
        aStorage.mSurface = n * 4;
    if (theImage->mTextureData != nullptr)
        aStorage.mTexture = theImage->mTextureData->mMemoryBytes;
    // With a color table the native copy is counted at the table's fixed size, and without one at
    // four bytes per pixel.
    if (theImage->mNativeBits != nullptr)
        aStorage.mNativeAlpha = theImage->mColorTable != nullptr ? 1024 : n * 4;
    if (theImage->mAlphaRunLengths != nullptr)
        aStorage.mRLAlpha = n;
    if (theImage->mAdditiveRunLengths != nullptr)
        aStorage.mRLAdditive = n;
    return aStorage;
}

bool IsImageDumpFile(const std::string& theName)
{
    // The number may have any count of digits: "%04d" pads to four but gives "img10000.png" from
    // the image with index 10000 on, and that file must be recognized too.
    return theName == "imagelist.html" || NumberedName(theName, "img", ".png") ||
           NumberedName(theName, "thumb", ".jpg");
}

std::vector<uint32_t> DumpThumbnail(const uint32_t* theBits, int32_t theWidth, int32_t theHeight)
{
    std::vector<uint32_t> aThumb(size_t(kThumbSize) * kThumbSize, 0);
    // Without pixels the thumbnail is still full size, all zero, so the caller can write it like
    // the others.
    if (theBits == nullptr || theWidth <= 0 || theHeight <= 0)
        return aThumb;
    for (int32_t y = 0; y < kThumbSize; ++y) {
        // Samples at the middle of each thumbnail row. With a height of 100, row 0 gives 50 / 64 =
        // 0 and row 63 gives 6350 / 64 = 99, so the index stays below the height. Rows and columns
        // are scaled separately, so a picture that is not square is distorted to fit.
        int32_t aRow = static_cast<int32_t>((y + 0.5) * theHeight) / kThumbSize;
        for (int32_t x = 0; x < kThumbSize; ++x) {
            int32_t aColumn = static_cast<int32_t>((x + 0.5) * theWidth) / kThumbSize;
            aThumb[size_t(y) * kThumbSize + x] = theBits[size_t(aRow) * size_t(theWidth) + size_t(aColumn)];
        }
    }
    return aThumb;
}

std::string ImageDumpHtml(const std::vector<DumpedImage>& theImages, const std::string& theDate)
{
    // The sums need a pass of their own because the total stands above the table.
    ImageStorage aSums;
    int64_t aTotal = 0;
    for (const DumpedImage& anImage : theImages) {
        const ImageStorage& s = anImage.mStorage;
        aSums.mBits += s.mBits;
        aSums.mPalette += s.mPalette;
        aSums.mSurface += s.mSurface;
        aSums.mTexture += s.mTexture;
        aSums.mNativeAlpha += s.mNativeAlpha;
        aSums.mRLAlpha += s.mRLAlpha;
        aSums.mRLAdditive += s.mRLAdditive;
        aTotal += s.Total();
    }

    std::string aPage = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + theDate + "</B></FONT><BR>\n";
    aPage += "Total Image Allocation: " + GroupThousands(aTotal) + " bytes<BR>";
    aPage += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    for (size_t i = 0; i < theImages.size(); ++i) {
        const DumpedImage& anImage = theImages[i];
        const ImageStorage& s = anImage.mStorage;
        // These names must be the ones DumpImages gives the files of the image at the same index.
        const std::string aPicture = FormatString("img%04d.png", static_cast<int>(i));
        const std::string aThumb = FormatString("thumb%04d.jpg", static_cast<int>(i));
        aPage += "<TR>\n";
        aPage += "<TD><A HREF=" + aPicture + "><IMG SRC=" + aThumb + " WIDTH=64 HEIGHT=64></A></TD>\n";
        aPage +=
            "<TD ALIGN=RIGHT>" +
            FormatString("%d x %d<BR>%s bytes", anImage.mWidth, anImage.mHeight, GroupThousands(s.Total()).c_str()) +
            "</TD>\n";
        aPage += Cell("mBits", s.mBits) + "\n";
        aPage += Cell("Palletized", s.mPalette) + "\n";
        aPage += Cell("DDSurface", s.mSurface) + "\n";
        aPage += Cell("Texture", s.mTexture) + "\n";
        aPage += FlagCell("Volatile", anImage.mVolatile) + "\n";
        aPage += FlagCell("Forced", anImage.mForced) + "\n";
        aPage += FlagCell("HasAlpha", anImage.mHasAlpha) + "\n";
        aPage += FlagCell("HasTrans", anImage.mHasTrans) + "\n";
        aPage += Cell("NativeAlpha", s.mNativeAlpha) + "\n";
        aPage += Cell("RLAlpha", s.mRLAlpha) + "\n";
        aPage += Cell("RLAdditive", s.mRLAdditive) + "\n";
        aPage += "</TR>\n";
    }
    aPage += "<TD>Totals</TD>\n";
    // The totals follow the column order of the rows above: the whole size, then the four kinds of
    // storage before the flags.
    for (int64_t aSum : {aTotal, aSums.mBits, aSums.mPalette, aSums.mSurface, aSums.mTexture})
        aPage += "<TD>" + GroupThousands(aSum) + "</TD>\n";
    // Blanks under the four flag columns, so that the last three sums land under their own. A new
    // column in the rows needs its cell here as well.
    for (int i = 0; i < 4; ++i)
        aPage += "<TD>&nbsp;</TD>\n";
    for (int64_t aSum : {aSums.mNativeAlpha, aSums.mRLAlpha, aSums.mRLAdditive})
        aPage += "<TD>" + GroupThousands(aSum) + "</TD>\n";
    aPage += "</TABLE></CENTER></BODY></HTML>\n";
    return aPage;
}

// Writes into "_dump" of the player's folder, never the data folder; a dump replaces the files of
// the last one and leaves everything else in the folder alone.
void QuibApp::DumpImages()
{
    const std::string aParent = Platform::PlayerSaveFolder();
    if (aParent.empty()) {
        Platform::DebugOutput("DumpImages: no folder of the player's to write into\n");
        return;
    }
    const std::string aFolder = aParent + "/_dump";
    // The parent has to exist first, since PrepareDumpFolder begins by listing it.
    Platform::MakeDirectories(aParent);
    if (!PrepareDumpFolder(aParent, aFolder)) {
        Platform::DebugOutput("DumpImages: " + aFolder + " is not a folder that can be used\n");
        return;
    }

    // The loading thread may still add images: the set is walked under its lock.
    CriticalSectionGuard aLock(GetDisplayLock());
    // A 3D frame is on the device: the screen image's surface gets it first.
    DisplaySecureFrame();
    // Keeps the image beside its measurements, so that sorting moves both and the row and the
    // files stay about the same image.
    struct Entry {
        MemoryImage* mImage;
        DumpedImage mDumped;
    };
    std::vector<Entry> anEntries;
    for (MemoryImage* anImage : mMemoryImageSet) {
        Entry anEntry{anImage, DumpedImage()};
        anEntry.mDumped.mWidth = anImage->mWidth;
        anEntry.mDumped.mHeight = anImage->mHeight;
        // Measured before any pixels are read: PixelsOf can make an image hold a memory copy for a
        // while, which would otherwise be counted.
        anEntry.mDumped.mStorage = MeasureImageStorage(anImage);
        anEntry.mDumped.mVolatile = anImage->mDrawFromMemory;
        anEntry.mDumped.mForced = anImage->mFlagsForced;
        anEntry.mDumped.mHasAlpha = anImage->mHasTranslucentPixels;
        anEntry.mDumped.mHasTrans = anImage->mHasTransparentPixels;
        anEntries.push_back(anEntry);
    }
    // Largest first; images of equal size keep the order in which the set was walked.
    std::stable_sort(anEntries.begin(), anEntries.end(), [](const Entry& a, const Entry& b) {
        return a.mDumped.mStorage.Total() > b.mDumped.mStorage.Total();
    });

    std::vector<DumpedImage> aDumped;
    for (const Entry& anEntry : anEntries)
        aDumped.push_back(anEntry.mDumped);
    time_t aNow = static_cast<time_t>(Platform::GetClock().SecondsSince1970());
    struct tm aLocal;
    char aDate[64] = "";
    // When either conversion fails the buffer cannot be relied on, so it is emptied and the page
    // goes out without a date.
    if (localtime_r(&aNow, &aLocal) == nullptr || asctime_r(&aLocal, aDate) == nullptr)
        aDate[0] = '\0';
    std::string anError;
    // A page that cannot be written is only reported; the pictures are still written.
    if (!Platform::WriteFileAtomic(aFolder + "/imagelist.html", WithCrLf(ImageDumpHtml(aDumped, aDate)), &anError))
        Platform::DebugOutput("DumpImages: " + anError + "\n");

    for (size_t i = 0; i < anEntries.size(); ++i) {
        MemoryImage* anImage = anEntries[i].mImage;
        // The pixels live for one turn of the loop, so only one image's full copy is held at a
        // time.
        std::vector<uint32_t> aPixels = PixelsOf(anImage);
        std::vector<uint32_t> aThumb = DumpThumbnail(aPixels.data(), anImage->mWidth, anImage->mHeight);
        WritePicture(aFolder + "/" + FormatString("thumb%04d.jpg", static_cast<int>(i)), aThumb, kThumbSize, kThumbSize,
                     true);
        WritePicture(aFolder + "/" + FormatString("img%04d.png", static_cast<int>(i)), aPixels, anImage->mWidth,
                     anImage->mHeight, false);
    }
    Platform::DebugOutput(FormatString("DumpImages: %d images in ", static_cast<int>(anEntries.size())) + aFolder +
                          "\n");
}

} // namespace Quib
