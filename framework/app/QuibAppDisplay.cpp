// The application's side of the display: initialising, presenting and the cursor. Until the
// framework's display interface (DDInterface) takes these over, a plain screen image in memory
// is copied to the platform's primary surface on each present.
#include <algorithm>
#include <memory>

#include "framework/app/QuibApp.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/Display.h"

namespace Quib {

namespace {

int ResultOfSurface(Platform::SurfaceResult theResult, bool theWindowed)
{
    switch (theResult) {
    case Platform::SurfaceResult::Ok:
        return QuibApp::kResultOk;
    case Platform::SurfaceResult::InvalidPixelFormat:
        return theWindowed ? QuibApp::kResultInvalidColorDepth : QuibApp::kResultDispChangeFail;
    case Platform::SurfaceResult::ModeRefused:
        return QuibApp::kResultDispChangeFail;
    case Platform::SurfaceResult::ExclusiveRefused:
        return QuibApp::kResultExclusiveFail;
    default:
        return QuibApp::kResultFail;
    }
}

} // namespace

int QuibApp::DisplayInit()
{
    Platform::Display& aDisplay = Platform::GetWindowSystem().GetDisplay();
    Platform::ScreenRequest aRequest;
    aRequest.mWidth = mWidth;
    aRequest.mHeight = mHeight;
    aRequest.mFullScreen = !mIsWindowed;
    aRequest.mFullScreenBits = mFullscreenBits;
    int aResult = ResultOfSurface(aDisplay.OpenScreen(aRequest), mIsWindowed);
    if (aResult != kResultOk)
        return aResult;
    if (mStandInScreen == nullptr || mStandInScreen->GetWidth() != mWidth || mStandInScreen->GetHeight() != mHeight) {
        mStandInScreen = std::make_unique<MemoryImage>(this);
        mStandInScreen->Create(mWidth, mHeight);
    }
    return kResultOk;
}

std::string QuibApp::DisplayResultText(int theResult)
{
    switch (theResult) {
    case 0: return "RESULT_OK";
    case 1: return "RESULT_FAIL";
    case 2: return "RESULT_DD_CREATE_FAIL";
    case 3: return "RESULT_SURFACE_FAIL";
    case 4: return "RESULT_EXCLUSIVE_FAIL";
    case 5: return "RESULT_DISPCHANGE_FAIL";
    case 6: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
    }
}

Image* QuibApp::DisplayScreenImage()
{
    return mStandInScreen.get();
}

bool QuibApp::DisplayRedraw(Rect*)
{
    Platform::Display& aDisplay = Platform::GetWindowSystem().GetDisplay();
    std::shared_ptr<Platform::Surface> aPrimary = aDisplay.Primary();
    if (aPrimary == nullptr || mStandInScreen == nullptr || aDisplay.IsLost())
        return false;
    std::lock_guard<std::recursive_mutex> aLock(aDisplay.Lock());
    Platform::SurfaceLock aSurface;
    if (aPrimary->Lock(&aSurface) != Platform::SurfaceResult::Ok)
        return false;
    const uint32_t* aBits = mStandInScreen->GetBits();
    int32_t aWidth = std::min(aSurface.mWidth, mStandInScreen->GetWidth());
    int32_t aHeight = std::min(aSurface.mHeight, mStandInScreen->GetHeight());
    int32_t aStride = mStandInScreen->GetWidth();
    for (int32_t y = 0; y < aHeight; ++y) {
        uint8_t* aRow = aSurface.mBits + static_cast<ptrdiff_t>(y) * aSurface.mPitch;
        for (int32_t x = 0; x < aWidth; ++x) {
            uint32_t aValue = aSurface.mFormat.FromArgb(aBits[static_cast<size_t>(y) * aStride + x]);
            if (aSurface.mFormat.mBitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(aRow)[x] = static_cast<uint16_t>(aValue);
            else
                reinterpret_cast<uint32_t*>(aRow)[x] = aValue;
        }
    }
    aPrimary->Unlock();
    aDisplay.Present();
    return true;
}

// The software cursor is drawn by the display interface; until then the position and image
// are only kept (the system cursor shows).
void QuibApp::DisplaySetCursorPos(int x, int y)
{
    mCursorPosX = x;
    mCursorPosY = y;
}

void QuibApp::DisplaySetCursorImage(Image* theImage)
{
    mSoftwareCursorImage = theImage;
}

bool QuibApp::DisplayIs3D()
{
    return mDisplay3D;
}

void QuibApp::DisplaySet3D(bool theIs3D)
{
    mDisplay3D = theIs3D;
}

void QuibApp::_DisplaySetVideoOnly(bool theVideoOnly)
{
    (void)theVideoOnly;
}

void QuibApp::_DisplayDestroy()
{
    mStandInScreen.reset();
    Platform::GetWindowSystem().GetDisplay().CloseScreen();
}

} // namespace Quib
