// The application object, as far as the drawing core needs it so far: the set of live memory
// images, the additive clamp table and image loading. The full application grows from here.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "framework/util/CriticalSection.h"

namespace Quib {

class MemoryImage;

class QuibApp {
public:
    // Entry i is min(i, 255): the software additive blits add two channels and look the sum up.
    uint8_t mAdditiveClampTable[512];
    // Every live memory image (not owned); changed and walked under the display lock.
    std::set<MemoryImage*> mMemoryImageSet;

    // Sets gQuibApp to this object.
    QuibApp();
    QuibApp(const QuibApp&) = delete;
    QuibApp& operator=(const QuibApp&) = delete;
    // Clears gQuibApp.
    virtual ~QuibApp();

    // Insert into / remove from mMemoryImageSet under the display lock; removal also drops the
    // image's Direct3D data.
    void AddMemoryImage(MemoryImage* theImage);
    void RemoveMemoryImage(MemoryImage* theImage);
    // Drops the image's Direct3D data when a display exists (none yet: nothing to drop).
    void Remove3DData(MemoryImage* theImage);
    // FreeNativeCaches on every image (main thread only, no lock).
    void FreeAllNativeCaches();
    // FreeAllCaches on every image, under the display lock.
    void FreeAllImageCaches();
    // Loads an image file (with its alpha companion) through ImageLib::GetImage into a new image
    // the caller owns; null when nothing loads. (A memory image until the display's surface
    // images exist.)
    MemoryImage* LoadImageFile(const std::string& thePath);

private:
    // Stands in for the display's lock (mCritSect of the display) until the display exists.
    CriticalSection mDisplayLock;
};

// The one application object, valid from the start of its construction to its destruction.
extern QuibApp* gQuibApp;

} // namespace Quib
