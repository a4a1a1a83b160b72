// Resource records by id and their loaders: images with a separate alpha image or a per-cell alpha
// grid and their storage options, and image fonts from a descriptor, from an image and a metrics
// file, or as a copy of another font record's font.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ImageLib {
class Image;
}

namespace Quib {

class DDImage;
class Font;
class Image;
class QuibApp;
class XMLParser;

// The application makes one and keeps it for its life. Nothing in the framework fills it: an
// application that wants records by id adds them to the maps itself and calls the loaders.
class ResourceManager {
public:
    // A record owns what its loader made.
    class BaseRes {
    public:
        virtual ~BaseRes() = default;
        std::string mId;
        std::string mPath;
    };

    class ImageRes : public BaseRes {
    public:
        ~ImageRes() override;
        DDImage* mImage = nullptr;   // the result
        std::string mAlphaImage;     // a picture whose blue channel is the image's alpha
        std::string mAlphaGridImage; // the same for one cell, applied to every cell of the grid
        bool mFindAlpha = false;     // look for an alpha companion file ("_name", "name_")
        bool mPalette = false;       // keep the image as a palette of at most 256 colours
        bool mPrefer4444 = false;    // 3D textures in 4-4-4-4 rather than 8-8-8-8
        bool mKeep8888 = false;      // 3D textures never in 5-6-5
        bool mSurfaceOnly = false;   // keep an image without translucent pixels on a surface only
        bool mFewestPieces = false;  // 3D textures in as few pieces as fit
        int32_t mRows = 1;           // the cell grid
        int32_t mCols = 1;
    };

    class FontRes : public BaseRes {
    public:
        ~FontRes() override;
        // mPath: a font descriptor; the metrics file of mImageName; or "!ref:" + another font's id.
        Font* mFont = nullptr;   // the result
        Image* mImage = nullptr; // the font's image, when one was named
        std::string mImageName;
        // Tags given to the font, separated by commas, blanks, line ends or tabs.
        std::string mTags;
    };

    std::map<std::string, std::unique_ptr<ImageRes>> mImageMap;
    std::map<std::string, std::unique_ptr<FontRes>> mFontMap;
    // The manifest being read, whose line and file complete an error; null when none.
    XMLParser* mXMLParser = nullptr;
    std::string mError; // the first failure
    bool mHasFailed = false;
    QuibApp* mApp;

    explicit ResourceManager(QuibApp* theApp);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    virtual ~ResourceManager();

    // Load one record; false after a failure (mError keeps the first one), with the record's
    // result left unset and nothing of it kept.
    virtual bool LoadImageResource(ImageRes* theRes);
    virtual bool LoadFontResource(FontRes* theRes);

    // Give theImage the alpha of the record's alpha picture (its size) or alpha grid picture
    // (the size of one cell).
    bool LoadAlphaImage(ImageRes* theRes, ImageLib::Image* theImage);
    bool LoadAlphaGridImage(ImageRes* theRes, ImageLib::Image* theImage);

    // Records theErrorText when it is the first failure (completed with the manifest's line and
    // file while one is read); always false.
    bool Fail(const std::string& theErrorText);
};

} // namespace Quib
