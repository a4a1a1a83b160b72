// The application object's image services.
#include "framework/app/QuibApp.h"

#include "framework/graphics/MemoryImage.h"

namespace Quib {

QuibApp* gQuibApp = nullptr;

QuibApp::QuibApp()
{
    gQuibApp = this;
    for (int i = 0; i < 512; ++i)
        mAdditiveClampTable[i] = static_cast<uint8_t>(i < 255 ? i : 255);
}

QuibApp::~QuibApp()
{
    if (gQuibApp == this)
        gQuibApp = nullptr;
}

void QuibApp::AddMemoryImage(MemoryImage* theImage)
{
    std::lock_guard<std::recursive_mutex> aLock(mDisplayLock);
    mMemoryImageSet.insert(theImage);
}

void QuibApp::RemoveMemoryImage(MemoryImage* theImage)
{
    std::lock_guard<std::recursive_mutex> aLock(mDisplayLock);
    mMemoryImageSet.erase(theImage);
    Remove3DData(theImage);
}

void QuibApp::Remove3DData(MemoryImage*)
{
}

void QuibApp::FreeAllNativeCaches()
{
    for (MemoryImage* anImage : mMemoryImageSet)
        anImage->FreeNativeCaches();
}

void QuibApp::FreeAllImageCaches()
{
    std::lock_guard<std::recursive_mutex> aLock(mDisplayLock);
    for (MemoryImage* anImage : mMemoryImageSet)
        anImage->FreeAllCaches();
}

} // namespace Quib
