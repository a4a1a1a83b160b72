// The display device: set-up and reset, presenting, result names, and the software cursor.
#include "framework/graphics/DDInterface.h"

#include <cstdio>

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/D3DTester.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/SysFont.h"
#include "framework/graphics/TextureData.h"
#include "platform/DebugOutput.h"

namespace Quib {

namespace {

// One table for the result names, so that codes and texts cannot drift apart.
struct ResultName {
    Platform::SurfaceResult mResult;
    const char* mName;
};
// DirectXErrorName searches this list from the top for the negated form of each value, so the
// order of the entries carries no meaning. A result without an entry is still reported, as a
// hexadecimal number.
constexpr ResultName kResultNames[] = {
    {Platform::SurfaceResult::InvalidParams, "DDERR_INVALIDPARAMS"},
    {Platform::SurfaceResult::InvalidRect, "DDERR_INVALIDRECT"},
    {Platform::SurfaceResult::SurfaceLost, "DDERR_SURFACELOST"},
    {Platform::SurfaceResult::SurfaceBusy, "DDERR_SURFACEBUSY"},
    {Platform::SurfaceResult::NotLocked, "DDERR_NOTLOCKED"},
    {Platform::SurfaceResult::InvalidPixelFormat, "DDERR_INVALIDPIXELFORMAT"},
    {Platform::SurfaceResult::Unsupported, "DDERR_UNSUPPORTED"},
    {Platform::SurfaceResult::OutOfMemory, "E_OUTOFMEMORY"},
    {Platform::SurfaceResult::NoColorKey, "DDERR_NOCOLORKEY"},
    {Platform::SurfaceResult::NotOpen, "DDERR_NOTINITIALIZED"},
    {Platform::SurfaceResult::ModeRefused, "DDERR_UNSUPPORTEDMODE"},
    {Platform::SurfaceResult::ExclusiveRefused, "DDERR_NOEXCLUSIVEMODE"},
    {Platform::SurfaceResult::Failed, "DSERR_GENERIC"},
};

// The position in this array is the result code itself, so an entry put in the middle would rename
// every code after it.
const char* const kInitResultNames[] = {
    "RESULT_OK",
    "RESULT_FAIL",
    "RESULT_DD_CREATE_FAIL",
    "RESULT_SURFACE_FAIL",
    "RESULT_EXCLUSIVE_FAIL",
    "RESULT_DISPCHANGE_FAIL",
    "RESULT_INVALID_COLORDEPTH",
};

// A Rect holds a corner and a size, a PixelRect holds edges, with right and bottom one past the
// last pixel. For example (10, 20) with size 30 x 40 becomes 10, 20, 40, 60.
Platform::PixelRect ToPixelRect(const Rect& theRect)
{
    return {theRect.mX, theRect.mY, theRect.mX + theRect.mWidth, theRect.mY + theRect.mHeight};
}

// Entry i = min(i, n) for i = 0 .. 2n, n the largest value of a channel of theBits bits.
std::vector<int32_t> AddTable(int32_t theBits)
{
    // For 5 bits n is 31 and the table has 63 entries, indices 0 to 62. Adding channel values 20
    // and 25 gives index 45, which reads 31. Two full channels reach 62, the last entry, so a
    // plain sum of two channels stays inside the table.
    const int32_t n = (1 << theBits) - 1;
    std::vector<int32_t> aTable(size_t(2 * n + 1));
    for (int32_t i = 0; i <= 2 * n; ++i)
        aTable[size_t(i)] = i < n ? i : n;
    return aTable;
}

// SysFont is given the address of this object, so it has static storage and does not depend on the
// lifetime of one DDInterface.
DDImageTextAccess gTextAccess;

} // namespace

// CheckResult takes numbers below zero as failures, so negating the enumeration value lets one
// integer carry either success or the exact reason for a failure.
int32_t DisplayResultCode(Platform::SurfaceResult theResult)
{
    return -static_cast<int32_t>(theResult);
}

// Undoes DisplayResultCode by comparing the code with each table entry converted the same way, so
// the sign convention stays in one function.
std::string DirectXErrorName(int32_t theResult)
{
    for (const ResultName& anEntry : kResultNames) {
        if (DisplayResultCode(anEntry.mResult) == theResult)
            return anEntry.mName;
    }
    // An unlisted code is printed as its unsigned bit pattern: -1 gives ffffffff. Eight digits and
    // the terminator fit easily in the buffer.
    char aText[16];
    std::snprintf(aText, sizeof(aText), "%x", static_cast<unsigned>(theResult));
    return aText;
}

// Builds an object that can describe pixels but cannot make surfaces yet: mDD is only set by Init,
// and CreateSurface answers NotOpen until then. The D3DInterface made here is kept through every
// Cleanup and Init and is deleted only in the destructor.
DDInterface::DDInterface(GraphicsHost* theApp) : mApp(theApp)
{
    mD3DInterface = new D3DInterface();
    // Until the first Init the format is the NativeDisplay default (32-bit 8-8-8); its add tables
    // are made now so the loops always have tables that match the format.
    SetPixelFormat(Platform::PixelFormat::Xrgb8888());
    // System fonts draw onto surface images through this display's images from now on.
    SysFont::SetSurfaceAccess(&gTextAccess);
}

// Cleanup has to run first because it still calls into mD3DInterface and deletes the images this
// object owns. Only afterwards are the remaining images detached and the 3D objects deleted.
DDInterface::~DDInterface()
{
    Cleanup();
    // Images that outlive the display forget it, so their own destruction does not reach back
    // into a display that is gone; their surfaces stay valid memory.
    {
        CriticalSectionGuard aLock(&mCritSect);
        for (DDImage* anImage : mDDImageSet)
            anImage->mDDInterface = nullptr;
        mDDImageSet.clear();
    }
    mRedAddTable.clear();
    mGreenAddTable.clear();
    mBlueAddTable.clear();
    delete mD3DInterface;
    mD3DInterface = nullptr;
    delete mD3DTester;
    mD3DTester = nullptr;
}

std::string DDInterface::ResultToString(int32_t theResult)
{
    // Both ends are checked because the callers' codes are plain integers; a negative surface code
    // or a number past the table gets the fallback name.
    if (theResult >= 0 && theResult < int32_t(std::size(kInitResultNames)))
        return kInitResultNames[theResult];
    return "RESULT_UNKNOWN";
}

// Returns true for a failure, which is the reverse of most success flags. Zero and positive codes
// leave mErrorString as it was, so it keeps the last failure. A refused mode, for example, is
// stored as "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE".
bool DDInterface::CheckResult(int32_t theResult, const char* theStep)
{
    if (theResult >= 0)
        return false;
    char aText[512];
    std::snprintf(aText, sizeof(aText), "%s: %s", theStep, DirectXErrorName(theResult).c_str());
    mErrorString = aText;
    return true;
}

// Arms one artificial failure. It waits until StepResult is called with exactly this step text; a
// second call before that replaces it, and an empty text disarms it.
void DDInterface::FailNextStep(const std::string& theStep, Platform::SurfaceResult theResult)
{
    CriticalSectionGuard aLock(&mCritSect);
    mFailStep = theStep;
    mFailResult = theResult;
}

// Step names are compared by content, so they act as keys as well as error text: rewording one
// also changes what FailNextStep must be given. The name is cleared before returning, so the
// substitution happens once and a repeated set-up sees real results again.
int32_t DDInterface::StepResult(const char* theStep, int32_t theActual)
{
    if (!mFailStep.empty() && mFailStep == theStep) {
        mFailStep.clear();
        return DisplayResultCode(mFailResult);
    }
    return theActual;
}

bool DDInterface::StepFailed(const char* theStep, int32_t theActual)
{
    return CheckResult(StepResult(theStep, theActual), theStep);
}

// CreateSurface has already run when the step result is looked at, so a substituted failure can
// come with a real surface in theSurface.
bool DDInterface::SurfaceStepFailed(const char* theStep, int32_t theWidth, int32_t theHeight,
                                    std::shared_ptr<Platform::Surface>* theSurface)
{
    if (!StepFailed(theStep, CreateSurface(theWidth, theHeight, Platform::SurfaceMemory::System, theSurface)))
        return false;
    // Drops that surface, so a step reported as failed leaves the caller's pointer empty in both
    // cases.
    theSurface->reset();
    return true;
}

// An unusable format is refused before any member changes, so the previous format stays whole.
// Masks, shifts, bit counts and add tables must change together: the blending loops index the
// tables with fields cut out by these shifts. In a 5-6-5 layout the red and blue tables have 63
// entries and the green one 127.
bool DDInterface::SetPixelFormat(const Platform::PixelFormat& theFormat)
{
    if (!theFormat.IsUsable())
        return false;
    mRGBBits = theFormat.mBitsPerPixel;
    mRedMask = theFormat.mRedMask;
    mGreenMask = theFormat.mGreenMask;
    mBlueMask = theFormat.mBlueMask;
    Platform::MaskShiftAndBits(mRedMask, &mRedShift, &mRedBits);
    Platform::MaskShiftAndBits(mGreenMask, &mGreenShift, &mGreenBits);
    Platform::MaskShiftAndBits(mBlueMask, &mBlueShift, &mBlueBits);
    mRedAddTable = AddTable(mRedBits);
    mGreenAddTable = AddTable(mGreenBits);
    mBlueAddTable = AddTable(mBlueBits);
    return true;
}

Platform::PixelFormat DDInterface::GetPixelFormat() const
{
    return {mRGBBits, mRedMask, mGreenMask, mBlueMask};
}

// Gives 0 or a negative code, and makes each surface in the display's current format. Init
// therefore has to call SetPixelFormat with the primary's format before it makes the others.
int32_t DDInterface::CreateSurface(int32_t theWidth, int32_t theHeight, Platform::SurfaceMemory theMemory,
                                   std::shared_ptr<Platform::Surface>* theSurface)
{
    CriticalSectionGuard aLock(&mCritSect);
    // Cleared before the first possible return, so a failure never leaves the caller holding an
    // earlier surface.
    theSurface->reset();
    if (mDD == nullptr)
        return DisplayResultCode(Platform::SurfaceResult::NotOpen);
    const Platform::PixelFormat aFormat = GetPixelFormat();
    Platform::SurfaceResult aResult = Platform::SurfaceResult::Ok;
    *theSurface = mDD->CreateSurface(theWidth, theHeight, theMemory, &aFormat, &aResult);
    // A null surface together with an Ok result is turned into OutOfMemory; otherwise the caller
    // would read 0 as success and use a null pointer.
    if (*theSurface == nullptr)
        return DisplayResultCode(aResult == Platform::SurfaceResult::Ok ? Platform::SurfaceResult::OutOfMemory
                                                                        : aResult);
    return 0;
}

// Registers an image so that Init can secure and rebuild its surface and the destructor can detach
// it. The container is a set, so adding the same image twice has no further effect.
void DDInterface::AddImage(DDImage* theImage)
{
    CriticalSectionGuard aLock(&mCritSect);
    mDDImageSet.insert(theImage);
}

void DDInterface::RemoveImage(DDImage* theImage)
{
    CriticalSectionGuard aLock(&mCritSect);
    mDDImageSet.erase(theImage);
}

void DDInterface::Remove3DData(MemoryImage* theImage)
{
    if (mD3DInterface != nullptr)
        mD3DInterface->RemoveTextureData(theImage);
}

// The order of the three tests decides. Automatic enabling turns 3D on only for a result with
// neither failure nor warning. A failure turns it off in every case. A warning turns it off only
// when the results changed: with 3D already on, an unchanged warning keeps it on, a changed one
// switches it off.
bool DDInterface::Decide3D(bool theAutoEnable, bool theFailed, bool theWarned, bool theResultsChanged, bool theIs3D)
{
    if (theAutoEnable && !theFailed && !theWarned)
        theIs3D = true;
    if (theFailed)
        theIs3D = false;
    if (theResultsChanged && (theFailed || theWarned))
        theIs3D = false;
    return theIs3D;
}

// Returns true only when a test ran in this call. The tester is kept until the destructor, so
// later calls of Init skip the test and keep mIs3D as it stands.
bool DDInterface::Run3DTest(Platform::Display* theDisplay)
{
    if (mD3DTester != nullptr || mApp == nullptr)
        return false;
    const Test3DSettings aSettings = mApp->Get3DTestSettings();
    // Either setting is enough to run the test, but only mAutoEnable lets Decide3D switch 3D on;
    // with mTest alone the result can only leave 3D as it was or turn it off.
    if (!aSettings.mAutoEnable && !aSettings.mTest)
        return false;
    mD3DTester = new D3DTester();
    mD3DTester->mApp = mApp;
    mD3DTester->mMinVidMemory = aSettings.mMinVidMemory;
    mD3DTester->mRecVidMemory = aSettings.mRecommendedVidMemory;
    if (!aSettings.mRegistryKeyPath.empty()) {
        mD3DTester->mRegistry = aSettings.mRegistry;
        mD3DTester->mRegKey = aSettings.mRegistryKeyPath + "\\Test3D";
    }
    mD3DTester->TestD3D(theDisplay);
    mIs3D = Decide3D(aSettings.mAutoEnable, !mD3DTester->mFailureReason.empty(), !mD3DTester->mWarning.empty(),
                     mD3DTester->mResultsChanged, mIs3D);
    if (!mD3DTester->mFailureReason.empty() || !mD3DTester->mWarning.empty())
        Platform::DebugOutput(
            "3D test: " + (mD3DTester->mFailureReason.empty() ? mD3DTester->mWarning : mD3DTester->mFailureReason) +
            "\r\n");
    return true;
}

// Can be called repeatedly, since each pointer is cleared after its release. The flag goes first
// so that Redraw refuses to present, then the 3D side, then the images, then the surfaces they
// were set on. The image set, the cursor image and position, the size and the pixel format are
// kept for the next Init.
void DDInterface::Cleanup()
{
    CriticalSectionGuard aLock(&mCritSect);
    mInitialized = false;
    if (mD3DInterface != nullptr)
        mD3DInterface->Cleanup();
    delete mOldCursorAreaImage;
    mOldCursorAreaImage = nullptr;
    delete mNewCursorAreaImage;
    mNewCursorAreaImage = nullptr;
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    mCursorDrawn = false; // the background it stood on went with the save area
    delete mScreenImage;
    mScreenImage = nullptr;
    mDrawSurface.reset();
    mSecondarySurface.reset();
    mPrimarySurface.reset();
    // Until a 3D frame is presented again, the display shows its primary surface.
    if (mDD != nullptr) {
        mDD->ShowDeviceFrames(false);
        mDD->SetOverlay(nullptr, 0, 0);
    }
    // The platform display is not ours: it is only forgotten (its screen stays open until the next
    // OpenScreen or its owner closes it).
    mDD = nullptr;
}

// Rebuilds the whole display in a fixed order: secure image pixels, tear down, open the screen,
// take its format, make the surfaces, restore the images, then start 3D. Any early return leaves
// mInitialized false, so Redraw fails until a later Init succeeds. Surfaces made before a failing
// step stay in their members until the next Cleanup.
int32_t DDInterface::Init(Platform::Display* theDisplay, bool theIsWindowed, int32_t theWidth, int32_t theHeight,
                          int32_t theFullscreenBits)
{
    using Platform::SurfaceResult;
    // Held for the whole set-up, while Cleanup, CreateSurface and SetVideoOnlyDraw take the same
    // lock again on this thread, so the lock has to allow re-entry.
    CriticalSectionGuard aLock(&mCritSect);
    mInitialized = false;

    // Secure the surface images: pixels back into memory, surfaces released. The screen and
    // cursor images are left alone; Cleanup deletes them.
    std::set<DDImage*> aRemembered;
    for (DDImage* anImage : mDDImageSet) {
        if (anImage == mScreenImage || anImage == mOldCursorAreaImage || anImage == mNewCursorAreaImage)
            continue;
        if (anImage->mSurface != nullptr) {
            // With neither memory pixels nor a colour table, the surface holds the only copy of
            // the picture. It has to be read back before the reset below or the picture would be
            // lost.
            if (anImage->mBits == nullptr && anImage->mColorTable == nullptr)
                anImage->GetBits();
            // Locks can be nested, so they are undone one by one until the count is zero before
            // the surface is let go.
            while (anImage->mLockCount > 0)
                anImage->UnlockSurface();
            anImage->mSurface.reset();
            aRemembered.insert(anImage);
        } else if (anImage->mHadSurface || anImage->mSurfaceOnly) {
            aRemembered.insert(anImage);
        }
    }

    // Runs after the loop above because that loop still reads from the old surfaces, and before
    // mDD is assigned because Cleanup sets it to null.
    Cleanup();

    if (StepFailed("DirectDrawCreate", theDisplay != nullptr ? 0 : DisplayResultCode(SurfaceResult::InvalidParams)))
        return RESULT_DD_CREATE_FAIL;
    mDD = theDisplay;
    // The test comes before the screen is opened, so mIs3D is settled by the time images are
    // rebuilt and 3D is set up. The application is told only when a test really ran.
    if (Run3DTest(theDisplay) && mApp != nullptr)
        mApp->On3DTestDone();
    mWidth = theWidth;
    mHeight = theHeight;
    mFullscreenBits = theFullscreenBits;
    mIsWindowed = theIsWindowed;

    const int32_t aRate = mDD->Desktop().mRefreshRate;
    // Rates below 60, including an unknown 0, count as 60, which also keeps the division below
    // from dividing by zero. The frame time is cut to whole milliseconds: 60 gives 16 and 144
    // gives 6.
    mRefreshRate = aRate < 60 ? 60 : uint32_t(aRate);
    mMillisecondsPerFrame = 1000 / mRefreshRate;

    Platform::ScreenRequest aRequest;
    aRequest.mWidth = mWidth;
    aRequest.mHeight = mHeight;
    aRequest.mFullScreen = !theIsWindowed;
    aRequest.mFullScreenBits = mFullscreenBits;
    const SurfaceResult anOpen = mDD->OpenScreen(aRequest);
    if (!theIsWindowed) {
        // One platform call stands for the exclusive level, the mode change and the flip chain.
        if (StepFailed("SetCooperativeLevel FullScreen",
                       anOpen == SurfaceResult::ExclusiveRefused ? DisplayResultCode(anOpen) : 0))
            return RESULT_EXCLUSIVE_FAIL;
        if (StepFailed("SetDisplayMode FullScreen",
                       anOpen == SurfaceResult::ModeRefused ? DisplayResultCode(anOpen) : 0))
            return RESULT_DISPCHANGE_FAIL;
        // Both refusals have returned by now, so this step reports whatever other failure opening
        // the screen gave, or passes on success.
        if (StepFailed("CreateSurface FullScreen Primary", DisplayResultCode(anOpen)))
            return RESULT_SURFACE_FAIL;
        mPrimarySurface = mDD->Primary();
        mSecondarySurface = mDD->BackBuffer();
        // The back buffer is what Redraw flips to the front, so full screen cannot go on without
        // one. In a window the second surface is made later by SetVideoOnlyDraw.
        if (StepFailed("GetAttachedSurface",
                       mSecondarySurface != nullptr ? 0 : DisplayResultCode(SurfaceResult::NotOpen))) {
            mSecondarySurface.reset();
            return RESULT_SURFACE_FAIL;
        }
    } else {
        // A desktop that is neither 16 nor 32 bits: no error text, the caller tries full screen.
        const int32_t aResult = StepResult("CreateSurface Windowed Primary", DisplayResultCode(anOpen));
        if (aResult == DisplayResultCode(SurfaceResult::InvalidPixelFormat))
            return RESULT_INVALID_COLORDEPTH;
        if (CheckResult(aResult, "CreateSurface Windowed Primary"))
            return RESULT_SURFACE_FAIL;
        mPrimarySurface = mDD->Primary();
    }
    // Covers a screen that opened without an error but handed out no primary; the format is read
    // through this pointer next.
    if (mPrimarySurface == nullptr) {
        CheckResult(DisplayResultCode(SurfaceResult::NotOpen),
                    theIsWindowed ? "CreateSurface Windowed Primary" : "CreateSurface FullScreen Primary");
        return RESULT_SURFACE_FAIL;
    }
    // The screen's format, read as soon as the primary exists so that every surface below is made
    // in it.
    const Platform::PixelFormat anOldFormat = GetPixelFormat();
    if (!SetPixelFormat(mPrimarySurface->Format()))
        return RESULT_INVALID_COLORDEPTH;
    if (!(anOldFormat == GetPixelFormat())) {
        // Native caches hold pixels in the old layout; they are rebuilt on next use.
        for (DDImage* anImage : mDDImageSet)
            anImage->FreeNativeCaches();
    }

    const char* aDrawStep =
        theIsWindowed ? "CreateSurface Windowed DrawSurface" : "CreateSurface FullScreen DrawSurface";
    // The draw surface is what the application paints in 2D unless drawing goes straight to the
    // secondary surface. It has the full frame size, so one rectangle serves both sides of the
    // present.
    if (SurfaceStepFailed(aDrawStep, mWidth, mHeight, &mDrawSurface))
        return RESULT_SURFACE_FAIL;
    // There is no clipper: the primary is the frame, so nothing can overlap it. The step stays so
    // that its result keeps its place.
    const char* aClipStep = theIsWindowed ? "CreateClipper Windowed" : "CreateClipper FullScreen";
    if (StepFailed(aClipStep, 0))
        return RESULT_FAIL;

    // The old area keeps the background under the cursor, and the new area is where background and
    // cursor are put together. They come after SetPixelFormat because both exchange pixels with
    // the frame surfaces.
    if (SurfaceStepFailed("CreateSurface OldCursorArea", mCursorWidth, mCursorHeight, &mOldCursorArea) ||
        SurfaceStepFailed("CreateSurface NewCursorArea", mCursorWidth, mCursorHeight, &mNewCursorArea))
        return RESULT_SURFACE_FAIL;
    mOldCursorAreaImage = new DDImage(this);
    mOldCursorAreaImage->SetSurface(mOldCursorArea);
    mOldCursorAreaImage->ForceTransparencyFlags(false, false);
    mNewCursorAreaImage = new DDImage(this);
    mNewCursorAreaImage->SetSurface(mNewCursorArea);
    mNewCursorAreaImage->ForceTransparencyFlags(false, false);

    // Rebuild the surfaces of the images secured above that are still alive; in 3D images are
    // drawn from textures, and only the palette form is repeated.
    for (DDImage* anImage : aRemembered) {
        // The remembered values are bare pointers, so membership in the set must be confirmed
        // before one is dereferenced: an image that has been removed may no longer exist.
        if (mDDImageSet.count(anImage) == 0)
            continue;
        if (mIs3D) {
            if (anImage->mWantPalette)
                anImage->mWantPalette = anImage->ConvertToPalette();
        } else if (anImage->mSurfaceOnly) {
            // The memory copy is freed only after the new surface exists. If GenerateSurface
            // fails, that copy is the only one left and is kept.
            if (anImage->GenerateSurface())
                anImage->FreeMemoryPixels();
        } else if (anImage->mHadSurface) {
            anImage->GenerateSurface();
        }
    }

    // Cleanup deleted the screen image, so this call is needed even though the mode is unchanged:
    // it makes the image again on the new surfaces.
    SetVideoOnlyDraw(mVideoOnlyDraw);

    // Comes last so that size, format and surfaces are in place for Setup. On failure the count
    // and mInitialized are not touched, and the display stays unusable for Redraw.
    if (mIs3D && !mD3DInterface->Setup(this)) {
        mErrorString = "3D init error: " + gD3DErrorText;
        return 7;
    }
    ++mInitCount;
    mInitialized = true;
    return RESULT_OK;
}

// Chooses the surface that mScreenImage paints on. Video-only drawing needs the secondary surface,
// so it is switched off when none can be had, and drawing goes to the draw surface instead. The
// screen image is deleted and made anew on each call, so a pointer to the earlier one must not be
// kept.
void DDInterface::SetVideoOnlyDraw(bool theVideoOnly)
{
    CriticalSectionGuard aLock(&mCritSect);
    mVideoOnlyDraw = theVideoOnly;
    if (mSecondarySurface == nullptr && mDD != nullptr) {
        if (CreateSurface(mWidth, mHeight, Platform::SurfaceMemory::Video, &mSecondarySurface) < 0) {
            mSecondarySurface.reset();
            mVideoOnlyDraw = false;
        }
    }
    if (mSecondarySurface == nullptr)
        mVideoOnlyDraw = false;
    delete mScreenImage;
    mScreenImage = new DDImage(this);
    mScreenImage->SetSurface(mVideoOnlyDraw ? mSecondarySurface : mDrawSurface);
    mScreenImage->mVideoMemory = mVideoOnlyDraw;
    mScreenImage->mWantVideoMemory = mVideoOnlyDraw;
    mScreenImage->ForceTransparencyFlags(false, false);
}

// False tells the caller that the display has to be set up again; an empty clip is no failure. In
// 3D the clip is not used, since the whole device frame is shown.
bool DDInterface::Redraw(const Rect* theClipRect)
{
    CriticalSectionGuard aLock(&mCritSect);
    if (!mInitialized || mDD == nullptr || mPrimarySurface == nullptr)
        return false;
    // A clip reaching outside the frame is cut to it (the platform's blit refuses such rectangles,
    // and a refused present would make the caller rebuild the display every frame).
    const Rect aFrame(0, 0, mWidth, mHeight);
    // In an 800 x 600 frame a clip at (-10, 0) of 50 x 50 becomes (0, 0) with 40 x 50.
    const Rect aRect = theClipRect != nullptr ? theClipRect->Intersection(aFrame) : aFrame;
    if (mIs3D) {
        Platform::Device3D* aDevice = mD3DInterface->mDevice;
        if (aDevice != nullptr && aDevice->IsLost()) {
            // The graphics driver was reset: everything on the device is gone. The caller sets the
            // display up again, still in 3D.
            mD3DInterface->EndScene();
            return false;
        }
        // Unlike a lost device, this switches 3D off. Once a test has run, Run3DTest does not
        // switch it on again, so the next Init builds a 2D display.
        if (!gD3DErrorText.empty() || aDevice == nullptr) {
            mIs3D = false;
            return false;
        }
        mD3DInterface->EndScene();
        // The frame stays on the device: the display shows its target, the cursor over it.
        std::lock_guard<std::recursive_mutex> aPlatformLock(mDD->Lock());
        // UpdateCursorOverlay does nothing while device frames are hidden, so the overlay may be
        // out of date and is filled in on the first frame shown.
        if (!mDD->ShowsDeviceFrames()) {
            mDD->ShowDeviceFrames(true);
            UpdateCursorOverlay();
        }
        mDD->DeviceFrameChanged();
        return true;
    }
    // The whole composition happens under the platform lock too, so the shown frame never catches
    // the cursor half moved.
    std::lock_guard<std::recursive_mutex> aPlatformLock(mDD->Lock());
    return PresentDrawSurface(aRect);
}

// Presents part of the 2D frame with the cursor on it. Both callers hold mCritSect and the
// platform lock, which this method does not take itself.
bool DDInterface::PresentDrawSurface(const Rect& theRect)
{
    // An empty rectangle counts as presented; passing it on could be taken for an error and cause
    // a needless new set-up.
    if (theRect.mWidth <= 0 || theRect.mHeight <= 0)
        return true;
    const Platform::PixelRect aPixels = ToPixelRect(theRect);
    Platform::SurfaceResult aResult;
    if (mIsWindowed) {
        if (mVideoOnlyDraw) {
            DrawCursorTo(mSecondarySurface.get(), true);
            aResult = mPrimarySurface->Blt(&aPixels, *mSecondarySurface, &aPixels);
        } else {
            // The cursor is put into the draw surface for the length of the copy only, so it
            // reaches the primary together with the frame and does not stay in the application's
            // picture.
            DrawCursorTo(mDrawSurface.get(), false);
            aResult = mPrimarySurface->Blt(&aPixels, *mDrawSurface, &aPixels);
            if (mCursorDrawn) {
                // Off the frame again; it now stands on the primary with its background saved.
                RestoreOldCursorArea(mDrawSurface.get(), false);
                // RestoreOldCursorArea has just cleared the flag, but the copy on the primary
                // still shows the cursor. With the flag set, the next SetCursorPos takes the
                // moving path and puts the saved background back.
                mCursorDrawn = true;
            }
        }
        return !CheckResult(DisplayResultCode(aResult), "Redraw Windowed");
    }
    if (!mVideoOnlyDraw)
        mSecondarySurface->Blt(&aPixels, *mDrawSurface, &aPixels);
    // Drawn after the copy, which would otherwise cover the cursor, and before the flip that shows
    // it.
    DrawCursorTo(mSecondarySurface.get(), true);
    aResult = mPrimarySurface->Flip();
    return !CheckResult(DisplayResultCode(aResult), "Redraw FullScreen Flip");
}

// Copies the current 3D frame into the draw surface and presents it the 2D way, so the picture is
// still there without the device. True also means there was nothing to secure, as in 2D or before
// Init.
bool DDInterface::SecureFrame()
{
    CriticalSectionGuard aLock(&mCritSect);
    if (!mIs3D || !mInitialized || mDD == nullptr || mPrimarySurface == nullptr || mD3DInterface->mDevice == nullptr)
        return true;
    const Rect aFrame(0, 0, mWidth, mHeight);
    std::vector<uint32_t> aPixels(size_t(mWidth) * size_t(mHeight));
    // The rows are packed at four bytes a pixel, matching the layout PutFrame expects. A frame
    // without area has no buffer to read into and counts as a failure.
    if (aPixels.empty() ||
        D3DInterface::CheckResult(mD3DInterface->ReadFrame(aFrame, aPixels.data(), mWidth * 4), "Redraw 3D Frame"))
        return false;
    std::lock_guard<std::recursive_mutex> aPlatformLock(mDD->Lock());
    return PutFrame(aFrame, aPixels) && PresentDrawSurface(aFrame);
}

void DDInterface::UpdateCursorOverlay()
{
    if (mDD == nullptr || !mDD->ShowsDeviceFrames())
        return;
    // The cursor's area as the software cursor has it: its image centred in it, cut to it.
    std::vector<uint32_t> anArea;
    // With no cursor, or an image that is not a MemoryImage, the pointer is null. The area then
    // stays empty and the overlay is cleared with a null pointer.
    MemoryImage* anImage = dynamic_cast<MemoryImage*>(mCursorImage);
    const uint32_t* aBits = anImage != nullptr ? anImage->GetBits() : nullptr;
    if (aBits != nullptr) {
        anArea.assign(size_t(mCursorWidth) * size_t(mCursorHeight), 0);
        // The offset is negative when the image is larger than the area. An 80 wide image in a 64
        // wide area gives -8: the loop starts at x = 0 and reads image column 8. A 32 wide image
        // gives 16, leaving transparent margins.
        const int32_t aLeft = (mCursorWidth - anImage->mWidth) / 2;
        const int32_t aTop = (mCursorHeight - anImage->mHeight) / 2;
        for (int32_t y = std::max(aTop, 0); y < std::min(aTop + anImage->mHeight, mCursorHeight); ++y)
            for (int32_t x = std::max(aLeft, 0); x < std::min(aLeft + anImage->mWidth, mCursorWidth); ++x)
                anArea[size_t(y) * size_t(mCursorWidth) + size_t(x)] =
                    aBits[size_t(y - aTop) * size_t(anImage->mWidth) + size_t(x - aLeft)];
    }
    mDD->SetOverlay(anArea.empty() ? nullptr : anArea.data(), mCursorWidth, mCursorHeight);
    // The cursor position is the middle of the area, as in PlaceCursorArea, so the pointer does
    // not jump when presenting changes between 2D and 3D.
    mDD->MoveOverlay(mCursorX - mCursorWidth / 2, mCursorY - mCursorHeight / 2);
}

// Writes ARGB pixels to the draw surface at theRect. The source rows are packed to the width of
// the rectangle, and nothing is clipped, so the rectangle must lie within the surface and the
// vector must hold width x height pixels.
bool DDInterface::PutFrame(const Rect& theRect, const std::vector<uint32_t>& theArgb)
{
    Platform::SurfaceLock aLock;
    if (mDrawSurface == nullptr || mDrawSurface->Lock(&aLock) != Platform::SurfaceResult::Ok)
        return false;
    const Platform::PixelFormat& aFormat = aLock.mFormat;
    const bool isXrgb = aFormat == Platform::PixelFormat::Xrgb8888();
    for (int32_t y = 0; y < theRect.mHeight; ++y) {
        // The pitch is in bytes and can exceed the width of a row in pixels, so the row is found
        // through a byte pointer and cast to the pixel size afterwards.
        uint8_t* aRow = aLock.mBits + size_t(theRect.mY + y) * size_t(aLock.mPitch);
        const uint32_t* aFrom = theArgb.data() + size_t(y) * size_t(theRect.mWidth);
        if (isXrgb) {
            // The usual screen: the same layout, only the alpha byte goes.
            uint32_t* aTo = reinterpret_cast<uint32_t*>(aRow) + theRect.mX;
            for (int32_t x = 0; x < theRect.mWidth; ++x)
                aTo[x] = aFrom[x] & 0x00FFFFFF;
            continue;
        }
        for (int32_t x = 0; x < theRect.mWidth; ++x) {
            const uint32_t aValue = aFormat.FromArgb(aFrom[x]);
            if (aFormat.mBitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(aRow)[theRect.mX + x] = uint16_t(aValue);
            else
                reinterpret_cast<uint32_t*>(aRow)[theRect.mX + x] = aValue;
        }
    }
    mDrawSurface->Unlock();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The software cursor

void DDInterface::PlaceCursorArea(int32_t theX, int32_t theY, bool, Rect* theTarget, Rect* theSave) const
{
    // theTarget is in frame coordinates, theSave in those of the cursor area. With a 64 x 64 area,
    // an 800 x 600 frame and the cursor at (10, 100), the area starts at (-22, 68). The target is
    // (0, 68) with 42 x 64, and the save rectangle (22, 0) with the same size.
    const Rect anArea(theX - mCursorWidth / 2, theY - mCursorHeight / 2, mCursorWidth, mCursorHeight);
    const Rect aVisible = anArea.Intersection(Rect(0, 0, mWidth, mHeight));
    // The window's client origin would be added here for a desktop-wide primary; ours is the frame.
    *theTarget = aVisible;
    *theSave = Rect(aVisible.mX - anArea.mX, aVisible.mY - anArea.mY, aVisible.mWidth, aVisible.mHeight);
}

// Both rectangles are expected to have the same size, as the cursor methods only copy and never
// scale. The counter includes copies the platform refuses, but not calls with a null surface.
bool DDInterface::CursorBlt(Platform::Surface* theDest, const Rect& theDestRect, Platform::Surface* theSource,
                            const Rect& theSourceRect)
{
    if (theDest == nullptr || theSource == nullptr)
        return false;
    ++mCursorBltCount;
    const Platform::PixelRect aDest = ToPixelRect(theDestRect);
    const Platform::PixelRect aSource = ToPixelRect(theSourceRect);
    return theDest->Blt(&aDest, *theSource, &aSource) == Platform::SurfaceResult::Ok;
}

void DDInterface::DrawCursorImage(DDImage* theImage, int32_t theX, int32_t theY)
{
    if (theImage == nullptr || mCursorImage == nullptr)
        return;
    ++mCursorDrawCount;
    Graphics g(theImage);
    g.DrawImage(mCursorImage, theX, theY);
}

// Saves the background under the cursor in mOldCursorArea, then draws the cursor. theTarget must
// not already show the cursor, or it would be saved as part of the background.
void DDInterface::DrawCursorTo(Platform::Surface* theTarget, bool theAddOrigin)
{
    if (mCursorImage == nullptr || mPrimarySurface == nullptr || theTarget == nullptr)
        return;
    const int32_t aPrimaryWidth = mPrimarySurface->Width();
    const int32_t aPrimaryHeight = mPrimarySurface->Height();
    Rect aTarget, aSave;
    PlaceCursorArea(mCursorX, mCursorY, theAddOrigin, &aTarget, &aSave);
    bool aSaved = CursorBlt(mOldCursorArea.get(), aSave, theTarget, aTarget);
    if (!aSaved) {
        // Second try, cut to the real size of the primary. The save rectangle moves by the same
        // amount as the target: if 5 columns are cut off the left, its x grows by 5, so each
        // background pixel keeps its place in the area.
        const Rect aClipped = aTarget.Intersection(Rect(0, 0, aPrimaryWidth, aPrimaryHeight));
        aSave = Rect(aSave.mX + (aClipped.mX - aTarget.mX), aSave.mY + (aClipped.mY - aTarget.mY), aClipped.mWidth,
                     aClipped.mHeight);
        aTarget = aClipped;
        aSaved = CursorBlt(mOldCursorArea.get(), aSave, theTarget, aTarget);
    }
    mCursorDrawn = aSaved;
    // Without a saved background the cursor could never be taken off again: draw nothing.
    if (!aSaved)
        return;
    const int32_t aWidth = mCursorImage->mWidth;
    const int32_t aHeight = mCursorImage->mHeight;
    if (mDrawSurface != nullptr && theTarget == mDrawSurface.get() && !mIs3D) {
        // The left edge of the area plus the centring offset: with the cursor at x = 100, a 64
        // wide area and a 32 wide image this is 100 + 16 - 32 = 84.
        DrawCursorImage(mScreenImage, mCursorX + (mCursorWidth - aWidth) / 2 - mCursorWidth / 2,
                        mCursorY + (mCursorHeight - aHeight) / 2 - mCursorHeight / 2);
        return;
    }
    // Background and cursor are joined in the new area first and reach the target in a single
    // copy, so the target never shows a half-finished cursor. The old area keeps the clean
    // background.
    CursorBlt(mNewCursorArea.get(), aSave, mOldCursorArea.get(), aSave);
    DrawCursorImage(mNewCursorAreaImage, (mCursorWidth - aWidth) / 2, (mCursorHeight - aHeight) / 2);
    CursorBlt(theTarget, aTarget, mNewCursorArea.get(), aSave);
}

// Finds the place from mCursorX and mCursorY, so these must still hold the position the cursor was
// drawn at. Clearing the flag makes a second call harmless.
void DDInterface::RestoreOldCursorArea(Platform::Surface* theTarget, bool theAddOrigin)
{
    if (!mCursorDrawn || mPrimarySurface == nullptr || theTarget == nullptr)
        return;
    Rect aTarget, aSave;
    PlaceCursorArea(mCursorX, mCursorY, theAddOrigin, &aTarget, &aSave);
    CursorBlt(theTarget, aTarget, mOldCursorArea.get(), aSave);
    mCursorDrawn = false;
}

void DDInterface::MoveCursorTo(Platform::Surface* theTarget, bool theAddOrigin, int32_t theX, int32_t theY)
{
    if (mCursorImage == nullptr || mPrimarySurface == nullptr || theTarget == nullptr)
        return;
    const int32_t aPrimaryWidth = mPrimarySurface->Width();
    const int32_t aPrimaryHeight = mPrimarySurface->Height();
    Rect anOldTarget, anOldSave, aNewTarget, aNewSave;
    PlaceCursorArea(mCursorX, mCursorY, theAddOrigin, &anOldTarget, &anOldSave);
    PlaceCursorArea(theX, theY, theAddOrigin, &aNewTarget, &aNewSave);

    // Reads the background at the new place while the old cursor is still on the target. Where
    // both places overlap, this copy contains old cursor pixels, which the overlap step below
    // replaces.
    if (!CursorBlt(mNewCursorArea.get(), aNewSave, theTarget, aNewTarget)) {
        const Rect aClipped = aNewTarget.Intersection(Rect(0, 0, aPrimaryWidth, aPrimaryHeight));
        aNewSave = Rect(aNewSave.mX + (aClipped.mX - aNewTarget.mX), aNewSave.mY + (aClipped.mY - aNewTarget.mY),
                        aClipped.mWidth, aClipped.mHeight);
        aNewTarget = aClipped;
        CursorBlt(mNewCursorArea.get(), aNewSave, theTarget, aNewTarget);
    }

    const int32_t aWidth = mCursorImage->mWidth;
    const int32_t aHeight = mCursorImage->mHeight;
    const int32_t dx = theX - mCursorX;
    const int32_t dy = theY - mCursorY;
    // The overlap in coordinates of the old area. For a move of 10 to the right with a 64 wide
    // area it starts at x = 10 and is 54 wide; in the new area the same pixels start at x = 0.
    const Rect anOverlap =
        Rect(dx, dy, mCursorWidth, mCursorHeight).Intersection(Rect(0, 0, mCursorWidth, mCursorHeight));
    if (anOverlap.mWidth > 0 && anOverlap.mHeight > 0) {
        const Rect aMoved(anOverlap.mX - dx, anOverlap.mY - dy, anOverlap.mWidth, anOverlap.mHeight);
        // The new background takes the true background where the old cursor covered it, and the
        // old area shows the cursor at its new place, so nothing flickers where the two overlap.
        CursorBlt(mNewCursorArea.get(), aMoved, mOldCursorArea.get(), anOverlap);
        DrawCursorImage(mOldCursorAreaImage, (mCursorWidth - aWidth) / 2 + dx, (mCursorHeight - aHeight) / 2 + dy);
    }
    CursorBlt(theTarget, anOldTarget, mOldCursorArea.get(), anOldSave);
    const Rect aWhole(0, 0, mCursorWidth, mCursorHeight);
    // The order matters: the new area holds pure background only until the cursor is drawn into it
    // on the next line. The copy makes it the saved background for the next move or restore.
    CursorBlt(mOldCursorArea.get(), aWhole, mNewCursorArea.get(), aWhole);
    DrawCursorImage(mNewCursorAreaImage, (mCursorWidth - aWidth) / 2, (mCursorHeight - aHeight) / 2);
    CursorBlt(theTarget, aNewTarget, mNewCursorArea.get(), aNewSave);
    // Stored last, because the old placement and the distance moved are worked out from the
    // earlier position.
    mCursorX = theX;
    mCursorY = theY;
}

// Exchanges the cursor picture at the current position. A null image just removes the cursor,
// since DrawCursorTo returns at once without one.
void DDInterface::SetCursorImage(Image* theImage)
{
    CriticalSectionGuard aLock(&mCritSect);
    if (theImage == mCursorImage)
        return;
    std::unique_lock<std::recursive_mutex> aPlatformLock;
    // The platform lock is taken after mCritSect, the same order as in Redraw, SecureFrame and
    // SetCursorPos. Taking them the other way round in one place could deadlock the main and
    // cursor threads.
    if (mDD != nullptr)
        aPlatformLock = std::unique_lock<std::recursive_mutex>(mDD->Lock());
    // Must come before the new image is drawn, so that the old picture is gone and does not end up
    // in the saved background.
    RestoreOldCursorArea(mPrimarySurface.get(), true);
    mCursorImage = theImage;
    if (mDD != nullptr && mDD->ShowsDeviceFrames()) {
        // Over frames of the 3D device the cursor is the display's overlay.
        UpdateCursorOverlay();
        return;
    }
    // Build the image's drawing caches here, on the main thread, so the cursor thread finds them
    // ready instead of building them while the main thread might draw the same image.
    if (MemoryImage* aMemory = dynamic_cast<MemoryImage*>(theImage)) {
        aMemory->UpdateTransparencyFlags();
        if (aMemory->GetBits() != nullptr || aMemory->mColorTable != nullptr) {
            aMemory->GetPremultipliedNativeBits(this);
            aMemory->GetAlphaRunLengths();
        }
    }
    DrawCursorTo(mPrimarySurface.get(), true);
}

void DDInterface::SetCursorPos(int32_t theX, int32_t theY)
{
    CriticalSectionGuard aLock(&mCritSect);
    if (theX == mCursorX && theY == mCursorY)
        return;
    std::unique_lock<std::recursive_mutex> aPlatformLock;
    if (mDD != nullptr)
        aPlatformLock = std::unique_lock<std::recursive_mutex>(mDD->Lock());
    if (mDD != nullptr && mDD->ShowsDeviceFrames()) {
        mCursorX = theX;
        mCursorY = theY;
        // The overlay's pixels do not depend on the position, so moving it is enough and no frame
        // surface is touched.
        mDD->MoveOverlay(mCursorX - mCursorWidth / 2, mCursorY - mCursorHeight / 2);
        return;
    }
    // Nothing has to be taken off the primary here, so the position is set first and the cursor
    // drawn afresh. MoveCursorTo instead needs the old position and sets the new one itself.
    if (!mCursorDrawn) {
        mCursorX = theX;
        mCursorY = theY;
        DrawCursorTo(mPrimarySurface.get(), true);
    } else {
        MoveCursorTo(mPrimarySurface.get(), true, theX, theY);
    }
}

} // namespace Quib
