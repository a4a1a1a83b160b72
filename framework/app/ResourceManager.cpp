// The resource loaders: images with their alpha and options, and image fonts.
#include "framework/app/ResourceManager.h"

#include <memory>

#include "framework/app/QuibApp.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/ImageLib.h"
#include "framework/graphics/TextureData.h"
#include "framework/util/StringUtils.h"
#include "framework/util/XMLParser.h"

namespace Quib {

namespace {

// The low byte (blue) of theAlpha's pixel as the alpha of theImage's pixel.
inline uint32_t WithAlpha(uint32_t thePixel, uint32_t theAlpha)
{
    // For example, the pixel 0xFF102030 with the alpha picture's pixel 0xFF808040 gives
    // 0x40102030.
    return (thePixel & 0x00FFFFFF) | ((theAlpha & 0xFF) << 24);
}

} // namespace

// Defined here because the header only forward-declares DDImage, and delete needs the complete
// type to run its destructor.
ResourceManager::ImageRes::~ImageRes()
{
    delete mImage;
}

ResourceManager::FontRes::~FontRes()
{
    delete mFont; // before the image it may draw from
    delete mImage;
}

ResourceManager::ResourceManager(QuibApp* theApp) : mApp(theApp) { }

// Members go in reverse order of declaration, so font records are freed before image records. mApp
// and mXMLParser are plain pointers and stay with their owners.
ResourceManager::~ResourceManager() = default;

bool ResourceManager::Fail(const std::string& theErrorText)
{
    // Keeping the first error stops one that merely follows from it from hiding the cause. Nothing
    // here resets the flag, so later texts are dropped until a caller clears it.
    if (mHasFailed)
        return false;
    mHasFailed = true;
    mError = mXMLParser != nullptr ? mXMLParser->WithPlace(theErrorText) : theErrorText;
    return false;
}

// Works on local owners and touches the record's mImage only at the end, so a failure at an
// earlier step frees the partial work and leaves the record as it was.
bool ResourceManager::LoadImageResource(ImageRes* theRes)
{
    // A grid without cells has no cell size to work with.
    if (theRes->mRows < 1 || theRes->mCols < 1)
        return Fail(FormatString("Bad cell grid %d x %d for image: %s", static_cast<int>(theRes->mRows),
                                 static_cast<int>(theRes->mCols), theRes->mPath.c_str()));
    // An alpha picture named in the record takes precedence, so the companion file is searched for
    // only when neither kind is named.
    const bool aFindAlpha = theRes->mAlphaImage.empty() && theRes->mAlphaGridImage.empty() && theRes->mFindAlpha;
    std::unique_ptr<ImageLib::Image> aRead(ImageLib::GetImage(theRes->mPath, aFindAlpha));
    if (aRead == nullptr)
        return Fail(FormatString("Failed to load image: %s", theRes->mPath.c_str()));
    if (!theRes->mAlphaImage.empty() && !LoadAlphaImage(theRes, aRead.get()))
        return false;
    // Runs after the full-size alpha, so if a record names both, the grid's alpha wins inside the
    // cells.
    if (!theRes->mAlphaGridImage.empty() && !LoadAlphaGridImage(theRes, aRead.get()))
        return false;
    auto anImage = std::make_unique<DDImage>(mApp != nullptr ? mApp->mDDInterface : nullptr);
    anImage->SetBits(aRead->mBits, aRead->mWidth, aRead->mHeight);
    if (theRes->mSurfaceOnly) {
        // The alpha is merged by now, so the flags describe the final pixels. Only translucent
        // pixels rule out surface-only storage; fully transparent ones do not. With 3D on the
        // image is just marked, not converted.
        anImage->UpdateTransparencyFlags();
        if (!anImage->mHasTranslucentPixels) {
            if (mApp == nullptr || !mApp->Is3DAccelerated())
                anImage->ConvertToSurfaceOnly();
            else
                anImage->mSurfaceOnly = true;
        }
    }
    // Must follow the surface step, because it tests mSurface: an image that already has a surface
    // only records the wish for a palette.
    if (theRes->mPalette) {
        if (anImage->mSurface == nullptr)
            anImage->ConvertToPalette();
        else
            anImage->mWantPalette = true;
    }
    if (theRes->mPrefer4444)
        anImage->mD3DFlags |= TEXFLAG_PREFER_4444;
    if (theRes->mKeep8888)
        anImage->mD3DFlags |= TEXFLAG_KEEP_8888;
    if (theRes->mFewestPieces)
        anImage->mD3DFlags |= TEXFLAG_FEWEST_PIECES;
    anImage->mNumRows = theRes->mRows;
    anImage->mNumCols = theRes->mCols;
    // The previous image is dropped only once its replacement is complete; release then hands
    // ownership to the record.
    delete theRes->mImage;
    theRes->mImage = anImage.release();
    return true;
}

bool ResourceManager::LoadAlphaImage(ImageRes* theRes, ImageLib::Image* theImage)
{
    std::unique_ptr<ImageLib::Image> anAlpha(ImageLib::GetImage(theRes->mAlphaImage, true));
    if (anAlpha == nullptr)
        return Fail(FormatString("Failed to load image: %s", theRes->mAlphaImage.c_str()));
    // The loop below uses one index for both pictures, so their sizes must be equal.
    if (anAlpha->mWidth != theImage->mWidth || anAlpha->mHeight != theImage->mHeight)
        return Fail(FormatString("AlphaImage size mismatch between %s and %s", theRes->mPath.c_str(),
                                 theRes->mAlphaImage.c_str()));
    const size_t aCount = size_t(theImage->mWidth) * size_t(theImage->mHeight);
    for (size_t i = 0; i < aCount; ++i)
        theImage->mBits[i] = WithAlpha(theImage->mBits[i], anAlpha->mBits[i]);
    return true;
}

bool ResourceManager::LoadAlphaGridImage(ImageRes* theRes, ImageLib::Image* theImage)
{
    std::unique_ptr<ImageLib::Image> aGrid(ImageLib::GetImage(theRes->mAlphaGridImage, true));
    if (aGrid == nullptr)
        return Fail(FormatString("Failed to load image: %s", theRes->mAlphaGridImage.c_str()));
    // Checked again because this method can be called directly, and the divisions below need
    // nonzero counts.
    if (theRes->mRows < 1 || theRes->mCols < 1)
        return Fail(FormatString("Bad cell grid %d x %d for image: %s", static_cast<int>(theRes->mRows),
                                 static_cast<int>(theRes->mCols), theRes->mPath.c_str()));
    // The division truncates: an image 100 wide in 3 columns has cells of 33, and the pixel column
    // at x = 99 keeps its own alpha.
    const int32_t aCellWidth = theImage->mWidth / theRes->mCols;
    const int32_t aCellHeight = theImage->mHeight / theRes->mRows;
    if (aGrid->mWidth != aCellWidth || aGrid->mHeight != aCellHeight)
        return Fail(FormatString("GridAlphaImage size mismatch between %s and %s", theRes->mPath.c_str(),
                                 theRes->mAlphaGridImage.c_str()));
    for (int32_t aRow = 0; aRow < theRes->mRows; ++aRow) {
        for (int32_t aCol = 0; aCol < theRes->mCols; ++aCol) {
            for (int32_t y = 0; y < aCellHeight; ++y) {
                // Start of line y of this cell. With width 100 and cells of 25 x 20, row 1, column
                // 2, y = 3 gives 23 * 100 + 50 = 2350.
                uint32_t* aTo = theImage->mBits + size_t(aRow * aCellHeight + y) * size_t(theImage->mWidth) +
                                size_t(aCol * aCellWidth);
                const uint32_t* aFrom = aGrid->mBits + size_t(y) * size_t(aCellWidth);
                for (int32_t x = 0; x < aCellWidth; ++x)
                    aTo[x] = WithAlpha(aTo[x], aFrom[x]);
            }
        }
    }
    return true;
}

bool ResourceManager::LoadFontResource(FontRes* theRes)
{
    std::unique_ptr<Font> aFont;
    std::unique_ptr<Image> anImage;
    if (theRes->mImageName.empty()) {
        static const std::string kRef = "!ref:";
        if (theRes->mPath.compare(0, kRef.size(), kRef) == 0) {
            const std::string anId = theRes->mPath.substr(kRef.size());
            auto anIt = mFontMap.find(anId);
            // The other record must be loaded already; it is not loaded on demand, so the order of
            // loading matters.
            if (anIt == mFontMap.end() || anIt->second == nullptr || anIt->second->mFont == nullptr)
                return Fail("Ref font not found: " + anId);
            aFont.reset(anIt->second->mFont->Duplicate());
        } else {
            aFont = std::make_unique<ImageFont>(mApp, theRes->mPath);
        }
    } else {
        anImage.reset(mApp != nullptr ? mApp->LoadImageFile(theRes->mImageName) : nullptr);
        if (anImage == nullptr)
            return Fail(FormatString("Failed to load image: %s", theRes->mImageName.c_str()));
        aFont = std::make_unique<ImageFont>(anImage.get(), theRes->mPath);
    }
    // A constructor cannot return failure, so the outcome is read from mInitialized. The cast also
    // covers a duplicated font, which arrives as a plain Font.
    ImageFont* anImageFont = dynamic_cast<ImageFont*>(aFont.get());
    if (anImageFont == nullptr || anImageFont->mFontData == nullptr || !anImageFont->mFontData->mInitialized)
        return Fail(FormatString("Failed to load font: %s", theRes->mPath.c_str()));
    const std::string& aTags = theRes->mTags;
    size_t aStart = 0;
    // For "a, b" the comma ends "a", the blank ends an empty piece that is skipped, and "b" runs
    // to the end of the string.
    while (aStart < aTags.size()) {
        size_t anEnd = aTags.find_first_of(", \r\n\t", aStart);
        if (anEnd == std::string::npos)
            anEnd = aTags.size();
        if (anEnd > aStart)
            anImageFont->AddTag(aTags.substr(aStart, anEnd - aStart));
        aStart = anEnd + 1;
    }
    // The old font goes before its image, as in the destructor.
    delete theRes->mFont;
    delete theRes->mImage;
    theRes->mFont = aFont.release();
    theRes->mImage = anImage.release();
    return true;
}

} // namespace Quib
