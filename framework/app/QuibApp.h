// The application object, as far as the drawing core needs it so far: the set of live memory
// images, the additive clamp table and image loading. The full application grows from here.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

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

private:
    // Stands in for the display's lock until the display exists; recursive like it.
    std::recursive_mutex mDisplayLock;
};

// The one application object, valid from the start of its construction to its destruction.
extern QuibApp* gQuibApp;

} // namespace Quib
