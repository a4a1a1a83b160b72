// The application's side of the display: making and initialising the display interface,
// presenting, the software cursor and the 3D flag. Tests override these seams to fail any step.
#include "framework/app/QuibApp.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "platform/Display.h"

namespace Quib {

void QuibApp::MakeDisplay()
{
    if (mDDInterface == nullptr) {
        mDDInterface = new DDInterface(this);
        mDDInterface->mIs3D = mDisplay3D; // a choice made before the display existed
    }
}

int QuibApp::DisplayInit()
{
    MakeDisplay();
    return mDDInterface->Init(&Platform::GetWindowSystem().GetDisplay(), mIsWindowed, mWidth, mHeight, mFullscreenBits);
}

// The result's name and the display's text of its last failed step, as the fatal box shows them.
std::string QuibApp::DisplayResultText(int theResult)
{
    std::string aText = DDInterface::ResultToString(theResult);
    if (mDDInterface != nullptr)
        aText += " " + mDDInterface->mErrorString;
    return aText;
}

Image* QuibApp::DisplayScreenImage()
{
    return mDDInterface != nullptr ? mDDInterface->GetScreenImage() : nullptr;
}

bool QuibApp::DisplayRedraw(Rect* theClip)
{
    return mDDInterface != nullptr && mDDInterface->Redraw(theClip);
}

bool QuibApp::DisplaySecureFrame()
{
    return mDDInterface == nullptr || mDDInterface->SecureFrame();
}

int QuibApp::DisplayMillisPerFrame()
{
    return mDDInterface != nullptr ? static_cast<int>(mDDInterface->mMillisecondsPerFrame) : 16;
}

// Called by the cursor thread; the display takes its own lock.
void QuibApp::DisplaySetCursorPos(int x, int y)
{
    if (mDDInterface != nullptr)
        mDDInterface->SetCursorPos(x, y);
}

void QuibApp::DisplaySetCursorImage(Image* theImage)
{
    if (mDDInterface != nullptr)
        mDDInterface->SetCursorImage(theImage);
}

bool QuibApp::DisplayIs3D()
{
    return mDDInterface != nullptr ? mDDInterface->mIs3D.load() : mDisplay3D;
}

void QuibApp::DisplaySet3D(bool theIs3D)
{
    mDisplay3D = theIs3D;
    if (mDDInterface != nullptr)
        mDDInterface->mIs3D = theIs3D;
}

void QuibApp::DisplaySetVideoOnly(bool theVideoOnly)
{
    if (mDDInterface != nullptr)
        mDDInterface->SetVideoOnlyDraw(theVideoOnly);
}

CriticalSection* QuibApp::GetDisplayLock()
{
    return mDDInterface != nullptr ? &mDDInterface->mCritSect : &mDisplayLock;
}

void QuibApp::Remove3DData(MemoryImage* theImage)
{
    if (mDDInterface != nullptr)
        mDDInterface->Remove3DData(theImage);
}

void QuibApp::DisplayDestroy()
{
    delete mDDInterface;
    mDDInterface = nullptr;
}

} // namespace Quib
