// One filled slot of the more-games screen: an ad's picture, its mouse-over picture and its page.
#pragma once

#include <string>
#include <utility>

#include "framework/graphics/Image.h"

namespace Quib {

// Owns its pictures alone: it can be moved (the vector of slots is sized before any picture is
// given), never copied.
struct MoreGamesAd {
    Image* mImage = nullptr;     // owned; null when the slot is empty
    Image* mOverImage = nullptr; // owned; null unless the ad has a second picture
    std::string mUrl;

    MoreGamesAd() = default;
    virtual ~MoreGamesAd() { Clear(); }
    MoreGamesAd(const MoreGamesAd&) = delete;
    MoreGamesAd& operator=(const MoreGamesAd&) = delete;
    MoreGamesAd(MoreGamesAd&& theOther) noexcept
        : mImage(std::exchange(theOther.mImage, nullptr)), mOverImage(std::exchange(theOther.mOverImage, nullptr)),
          mUrl(std::move(theOther.mUrl))
    { }
    MoreGamesAd& operator=(MoreGamesAd&& theOther) noexcept
    {
        if (this != &theOther) {
            Clear();
            mImage = std::exchange(theOther.mImage, nullptr);
            mOverImage = std::exchange(theOther.mOverImage, nullptr);
            mUrl = std::move(theOther.mUrl);
        }
        return *this;
    }

    // Deletes both pictures.
    void Clear()
    {
        delete mImage;
        delete mOverImage;
        mImage = nullptr;
        mOverImage = nullptr;
    }
};

} // namespace Quib
