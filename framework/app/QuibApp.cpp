// The application object's image services.
#include "framework/app/QuibApp.h"

#include "framework/graphics/ImageLib.h"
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
    CriticalSectionGuard aLock(&mDisplayLock);
    mMemoryImageSet.insert(theImage);
}

void QuibApp::RemoveMemoryImage(MemoryImage* theImage)
{
    CriticalSectionGuard aLock(&mDisplayLock);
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
    CriticalSectionGuard aLock(&mDisplayLock);
    for (MemoryImage* anImage : mMemoryImageSet)
        anImage->FreeAllCaches();
}

MemoryImage* QuibApp::LoadImageFile(const std::string& thePath)
{
    ImageLib::Image* aFile = ImageLib::GetImage(thePath, true);
    if (aFile == nullptr)
        return nullptr;
    MemoryImage* anImage = new MemoryImage(this);
    anImage->SetBits(aFile->mBits, aFile->mWidth, aFile->mHeight);
    delete aFile;
    return anImage;
}

} // namespace Quib
