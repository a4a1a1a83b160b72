// The headless display and window system.
#include "platform/headless/HeadlessVideo.h"

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace Platform {

namespace {

// Implements a display and a window system that need no screen, with the pixel conversion and PNG
// writer they use. ShowFrame keeps the latest frame as raw bytes under the display's mutex;
// LastFrame converts it on request, and FinishFrame writes it as a numbered PNG when a folder is
// set. Input comes from a script of timed messages, which PumpEvents moves to the queue as the
// clock reaches them, before it runs the frame timer and presents the display. The window itself
// is a set of plain fields without a lock, so it belongs to the main thread.
constexpr DesktopRect kHeadlessDesktop{0, 0, 1280, 1024};
constexpr DesktopRect kHeadlessWorkArea{0, 0, 1280, 984};
// Decorations a headless window pretends to have, so placement code has something to add.
constexpr int32_t kBorder = 1;
constexpr int32_t kCaption = 24;

// Gathers the encoded PNG in memory, so the file is written only after encoding has succeeded.
struct PngSink {
    std::vector<uint8_t> mBytes;
};

// Write callback for libpng: the io pointer is the sink given to png_set_write_fn, and each call
// appends its bytes.
void PngWrite(png_structp thePng, png_bytep theData, png_size_t theLength)
{
    auto* aSink = static_cast<PngSink*>(png_get_io_ptr(thePng));
    aSink->mBytes.insert(aSink->mBytes.end(), theData, theData + theLength);
}

// Has nothing to do, but must be passed: with a null flush function libpng may fall back to its
// own, which treats the io pointer as a stdio FILE.
void PngFlush(png_structp) { }

} // namespace

// Encodes 0xAARRGGBB pixels, rows top-down without padding, as an 8-bit RGBA PNG. An empty size or
// null pixels fail before libpng is started, and theError may be null.
bool WriteArgbPng(const std::string& thePath, int32_t theWidth, int32_t theHeight, const uint32_t* thePixels,
                  std::string* theError)
{
    if (theWidth <= 0 || theHeight <= 0 || thePixels == nullptr) {
        if (theError != nullptr)
            *theError = "no frame to write";
        return false;
    }
    std::vector<uint8_t> aRows(static_cast<size_t>(theWidth) * theHeight * 4);
    for (size_t i = 0; i < static_cast<size_t>(theWidth) * theHeight; ++i) {
        uint32_t aPixel = thePixels[i];
        // PNG stores the bytes as R, G, B, A, so 0x80112233 becomes 11 22 33 80. Shifting gives
        // this order whatever the byte order of the machine.
        aRows[4 * i + 0] = static_cast<uint8_t>(aPixel >> 16);
        aRows[4 * i + 1] = static_cast<uint8_t>(aPixel >> 8);
        aRows[4 * i + 2] = static_cast<uint8_t>(aPixel);
        aRows[4 * i + 3] = static_cast<uint8_t>(aPixel >> 24);
    }
    std::vector<png_bytep> aRowPointers(static_cast<size_t>(theHeight));
    for (int32_t y = 0; y < theHeight; ++y)
        aRowPointers[static_cast<size_t>(y)] = aRows.data() + static_cast<size_t>(y) * theWidth * 4;

    PngSink aSink;
    png_structp aPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop anInfo = aPng != nullptr ? png_create_info_struct(aPng) : nullptr;
    if (aPng == nullptr || anInfo == nullptr) {
        // Either pointer may be null here; png_destroy_write_struct copes with both cases.
        png_destroy_write_struct(&aPng, &anInfo);
        if (theError != nullptr)
            *theError = "libpng could not start";
        return false;
    }
    // An error inside libpng jumps back to here, where setjmp then returns non-zero. The vectors
    // and the sink are declared above this point so that the jump skips none of their destructors.
    if (setjmp(png_jmpbuf(aPng))) {
        png_destroy_write_struct(&aPng, &anInfo);
        if (theError != nullptr)
            *theError = "libpng failed to encode the frame";
        return false;
    }
    png_set_write_fn(aPng, &aSink, PngWrite, PngFlush);
    png_set_IHDR(aPng, anInfo, static_cast<png_uint_32>(theWidth), static_cast<png_uint_32>(theHeight), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(aPng, anInfo, aRowPointers.data());
    // Writes header, rows and end in one call. libpng holds only pointers to the rows, so aRows
    // and aRowPointers must live until it returns.
    png_write_png(aPng, anInfo, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&aPng, &anInfo);
    return WriteFileAtomic(thePath, aSink.mBytes.data(), aSink.mBytes.size(), theError);
}

namespace {

// Raw pixels of a format as opaque 0xFFRRGGBB, the channel layout worked out once.
void ConvertToArgb(const uint8_t* theRaw, const PixelFormat& theFormat, size_t theCount, uint32_t* theOut)
{
    // The usual 32-bit layout already has its channels in place, so only the unused top byte has
    // to be forced to opaque.
    if (theFormat == PixelFormat::Xrgb8888()) {
        for (size_t i = 0; i < theCount; ++i) {
            uint32_t aValue;
            std::memcpy(&aValue, theRaw + 4 * i, 4);
            theOut[i] = aValue | 0xFF000000u;
        }
        return;
    }
    int32_t aShift[3];
    int32_t aBits[3];
    const uint32_t aMasks[3] = {theFormat.mRedMask, theFormat.mGreenMask, theFormat.mBlueMask};
    for (int32_t c = 0; c < 3; ++c)
        MaskShiftAndBits(aMasks[c], &aShift[c], &aBits[c]);
    for (size_t i = 0; i < theCount; ++i) {
        uint32_t aValue;
        // Two bytes are read for 16 bits and four for any other depth, so theRaw must hold pixels
        // of one of these sizes. memcpy avoids alignment demands on the buffer.
        if (theFormat.mBitsPerPixel == 16) {
            uint16_t aShort;
            std::memcpy(&aShort, theRaw + 2 * i, 2);
            aValue = aShort;
        } else {
            std::memcpy(&aValue, theRaw + 4 * i, 4);
        }
        uint32_t anArgb = 0xFF000000u;
        for (int32_t c = 0; c < 3; ++c) {
            uint32_t aChannel = (aValue & aMasks[c]) >> aShift[c];
            // Wide channels lose their low bits and narrow ones are shifted up with zeros below:
            // 31 in a 5-bit channel becomes 0xF8, not 0xFF.
            uint32_t anEight = aBits[c] >= 8 ? (aChannel >> (aBits[c] - 8)) : ((aChannel << (8 - aBits[c])) & 0xFFu);
            // Red, green and blue (c = 0, 1, 2) land at bits 16, 8 and 0.
            anArgb |= anEight << (16 - 8 * c);
        }
        theOut[i] = anArgb;
    }
}

} // namespace

PresentedFrame FrameOfSurface(const Surface& theSurface)
{
    PresentedFrame aFrame;
    const int32_t aBytes = theSurface.Format().BytesPerPixel();
    std::vector<uint8_t> aRaw(static_cast<size_t>(theSurface.Width()) * theSurface.Height() * aBytes);
    // A surface without pixels or a failed read gives back the default frame, so callers must
    // check for empty pixels.
    if (aRaw.empty() || theSurface.ReadPixels(aRaw.data(), theSurface.Width() * aBytes) != SurfaceResult::Ok)
        return aFrame;
    aFrame.mWidth = theSurface.Width();
    aFrame.mHeight = theSurface.Height();
    aFrame.mPixels.resize(static_cast<size_t>(aFrame.mWidth) * aFrame.mHeight);
    ConvertToArgb(aRaw.data(), theSurface.Format(), aFrame.mPixels.size(), aFrame.mPixels.data());
    return aFrame;
}

// ---------------------------------------------------------------------------------------------

HeadlessDisplay::HeadlessDisplay()
{
    mDesktop.mWidth = kHeadlessDesktop.Width();
    mDesktop.mHeight = kHeadlessDesktop.Height();
    mDesktop.mBitsPerPixel = 32;
    mDesktop.mRefreshRate = 60;
}

HeadlessDisplay::~HeadlessDisplay()
{
    // Done here, while this class's members and overrides still exist; they are gone once a base
    // destructor runs.
    CloseScreen();
}

DisplayMode HeadlessDisplay::Desktop() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    return mDesktop;
}

void HeadlessDisplay::SetDesktop(const DisplayMode& theMode)
{
    std::lock_guard<std::mutex> aLock(mMutex);
    mDesktop = theMode;
}

// Arms a result for the next CheckRequest; a second call before that replaces the first.
void HeadlessDisplay::FailNextOpen(SurfaceResult theResult)
{
    std::lock_guard<std::mutex> aLock(mMutex);
    mFailNext = theResult;
}

void HeadlessDisplay::SetFrameFolder(const std::string& theFolder)
{
    std::lock_guard<std::mutex> aLock(mMutex);
    mFrameFolder = theFolder;
}

SurfaceResult HeadlessDisplay::CheckRequest(const ScreenRequest&)
{
    std::lock_guard<std::mutex> aLock(mMutex);
    // Read and reset under one lock, so an armed failure hits a single request and the following
    // ones get Ok.
    SurfaceResult aResult = mFailNext;
    mFailNext = SurfaceResult::Ok;
    return aResult;
}

bool HeadlessDisplay::ShowFrame(const Surface& theFrame)
{
    // Only the raw bytes are copied here (this runs for every frame shown); LastFrame converts.
    const int32_t aBytes = theFrame.Format().BytesPerPixel();
    // Read into a local buffer before locking, so a failed read leaves the previous frame and its
    // number untouched and other threads wait only for the swap.
    std::vector<uint8_t> aRaw(static_cast<size_t>(theFrame.Width()) * theFrame.Height() * aBytes);
    if (theFrame.ReadPixels(aRaw.data(), theFrame.Width() * aBytes) != SurfaceResult::Ok)
        return false;
    std::lock_guard<std::mutex> aLock(mMutex);
    // The old buffer moves into aRaw and is freed after the lock, which was declared later and so
    // is released first.
    mLastRaw.swap(aRaw);
    mLastFormat = theFrame.Format();
    mLastWidth = theFrame.Width();
    mLastHeight = theFrame.Height();
    ++mLastNumber;
    return true;
}

bool HeadlessDisplay::FinishFrame()
{
    std::string aFolder;
    {
        // The lock ends with this block because LastFrame takes the same mutex, and a std::mutex
        // held across that call would deadlock.
        std::lock_guard<std::mutex> aLock(mMutex);
        aFolder = mFrameFolder;
    }
    if (aFolder.empty())
        return true;
    PresentedFrame aFrame = LastFrame();
    char aName[32];
    // Frame 42 becomes /frame-000042.png. The longest 64-bit number has 20 digits, which with the
    // 11 other characters and the terminator fill the 32 bytes exactly.
    std::snprintf(aName, sizeof(aName), "/frame-%06llu.png", static_cast<unsigned long long>(aFrame.mNumber));
    std::string anError;
    // A failed write is only logged: the frame still counts as finished.
    if (!WriteArgbPng(aFolder + aName, aFrame.mWidth, aFrame.mHeight, aFrame.mPixels.data(), &anError))
        DebugOutput("headless display: " + anError + "\n");
    return true;
}

PresentedFrame HeadlessDisplay::LastFrame() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    PresentedFrame aFrame;
    // Set before the empty check, so the number is valid even when there are no pixels.
    aFrame.mNumber = mLastNumber;
    if (mLastRaw.empty())
        return aFrame;
    aFrame.mWidth = mLastWidth;
    aFrame.mHeight = mLastHeight;
    aFrame.mPixels.resize(static_cast<size_t>(mLastWidth) * mLastHeight);
    // Converted while still locked, since ShowFrame could otherwise swap the raw buffer away.
    ConvertToArgb(mLastRaw.data(), mLastFormat, aFrame.mPixels.size(), aFrame.mPixels.data());
    return aFrame;
}

bool HeadlessDisplay::WriteLastFramePng(const std::string& thePath, std::string* theError) const
{
    PresentedFrame aFrame = LastFrame();
    return WriteArgbPng(thePath, aFrame.mWidth, aFrame.mHeight, aFrame.mPixels.data(), theError);
}

// ---------------------------------------------------------------------------------------------

HeadlessWindowSystem::HeadlessWindowSystem() = default;

bool HeadlessWindowSystem::Initialize(std::string*)
{
    return true;
}

DesktopRect HeadlessWindowSystem::DesktopBounds()
{
    DisplayMode aMode = mDisplay.Desktop();
    return {0, 0, aMode.mWidth, aMode.mHeight};
}

DesktopRect HeadlessWindowSystem::WorkArea()
{
    DesktopRect aDesktop = DesktopBounds();
    // Takes a strip of 1024 - 984 = 40 pixels off the bottom of whatever desktop is set, so 1920 x
    // 1080 leaves a height of 1040.
    aDesktop.mBottom -= kHeadlessDesktop.mBottom - kHeadlessWorkArea.mBottom;
    return aDesktop;
}

int32_t HeadlessWindowSystem::WindowScale(int32_t theFrameWidth, int32_t theFrameHeight)
{
    // The decorations add 2 to the width and 26 to the height. A doubled 640 x 480 frame needs
    // 1282 x 986, too much for the default 1280 x 984 work area, so it opens at scale 1.
    return WindowScaleFor(theFrameWidth, theFrameHeight, WorkArea(), 2 * kBorder, kCaption + 2 * kBorder);
}

void HeadlessWindowSystem::OuterWindowSize(int32_t theFrameWidth, int32_t theFrameHeight, int32_t* theWidth,
                                           int32_t* theHeight)
{
    const int32_t aScale = WindowScale(theFrameWidth, theFrameHeight);
    if (theWidth != nullptr)
        *theWidth = theFrameWidth * aScale + 2 * kBorder;
    if (theHeight != nullptr)
        *theHeight = theFrameHeight * aScale + kCaption + 2 * kBorder;
}

// All refusals come before the first window field is set, so a failed call leaves the present
// window as it was. theResult and theError may be null.
bool HeadlessWindowSystem::OpenWindow(const WindowRequest& theRequest, SurfaceResult* theResult, std::string* theError)
{
    if (theResult != nullptr)
        *theResult = SurfaceResult::Ok;
    if (theRequest.mFrameWidth < 1 || theRequest.mFrameHeight < 1) {
        if (theResult != nullptr)
            *theResult = SurfaceResult::InvalidParams;
        if (theError != nullptr)
            *theError = "a window needs a frame of at least one pixel";
        return false;
    }
    if (theRequest.mFullScreen && mRefuseFullScreen) {
        // The refusal works once: the next full-screen request goes through, while windowed
        // requests leave it armed.
        mRefuseFullScreen = false;
        if (theResult != nullptr)
            *theResult = SurfaceResult::ExclusiveRefused;
        if (theError != nullptr)
            *theError = "full screen refused";
        return false;
    }
    mRequest = theRequest;
    mOpen = true;
    // A full-screen window is shown at once, even when the request asks for a hidden one.
    mVisible = theRequest.mVisible || theRequest.mFullScreen;
    mMinimized = false;
    if (theRequest.mFullScreen) {
        mX = 0;
        mY = 0;
    } else {
        int32_t aWidth = 0;
        int32_t aHeight = 0;
        OuterWindowSize(theRequest.mFrameWidth, theRequest.mFrameHeight, &aWidth, &aHeight);
        DesktopRect aWork = WorkArea();
        // Each axis is tested on its own, so one can be given and the other centred. A 640 x 480
        // frame at scale 1 is 642 x 506 outside, which centres at (1280 - 642) / 2 = 319 and (984
        // - 506) / 2 = 239.
        mX = theRequest.mX != WindowRequest::kCentred ? theRequest.mX : aWork.mLeft + (aWork.Width() - aWidth) / 2;
        mY = theRequest.mY != WindowRequest::kCentred ? theRequest.mY : aWork.mTop + (aWork.Height() - aHeight) / 2;
    }
    return true;
}

void HeadlessWindowSystem::CloseWindow()
{
    mOpen = false;
    mVisible = false;
    // Keeps the last position and clears just the inside flag, as there is no window left to be
    // over.
    PublishPointer(Pointer().mX, Pointer().mY, false);
}

void HeadlessWindowSystem::Show(ShowMode theMode)
{
    // Normal and NoActivate have the same effect here, and a minimised window stays minimised.
    mVisible = theMode != ShowMode::Hidden;
}

void HeadlessWindowSystem::BringToFront()
{
    ++mFrontRequests;
    mMinimized = false;
    mVisible = true;
}

void HeadlessWindowSystem::SetTitle(const std::string& theTitle)
{
    mRequest.mTitle = theTitle;
}

WindowPlacement HeadlessWindowSystem::Placement()
{
    WindowPlacement aPlacement;
    aPlacement.mMinimized = mMinimized;
    aPlacement.mVisible = mVisible;
    aPlacement.mX = mX;
    aPlacement.mY = mY;
    return aPlacement;
}

void HeadlessWindowSystem::Script(uint32_t theTime, const WindowMessage& theMessage)
{
    uint32_t aNow = GetClock().Milliseconds();
    // The signed difference stays right when the 32-bit millisecond clock wraps, for times less
    // than 2^31 ms apart. A past time is raised to now: 900 at clock 1000 is due at 1000.
    uint32_t aDue = static_cast<int32_t>(theTime - aNow) < 0 ? aNow : theTime;
    Entry anEntry{aDue, theMessage};
    auto anIt = mScript.end();
    // Steps back over strictly later entries, so the script stays sorted and messages due at the
    // same time keep the order they were added in.
    while (anIt != mScript.begin() && static_cast<int32_t>(std::prev(anIt)->mDue - aDue) > 0)
        --anIt;
    mScript.insert(anIt, anEntry);
}

void HeadlessWindowSystem::ScriptAfter(uint32_t theDelay, const WindowMessage& theMessage)
{
    // Delays add up from the last entry, not from now: with the last one due at 1000, two calls
    // with 50 give 1050 and 1100.
    uint32_t aBase = mScript.empty() ? GetClock().Milliseconds() : mScript.back().mDue;
    Script(aBase + theDelay, theMessage);
}

void HeadlessWindowSystem::PumpEvents()
{
    uint32_t aNow = GetClock().Milliseconds();
    // The front entry is the earliest, so the loop can stop at the first one not yet due; overdue
    // entries are all delivered in this pump.
    while (!mScript.empty() && static_cast<int32_t>(aNow - mScript.front().mDue) >= 0) {
        WindowMessage aMessage = mScript.front().mMessage;
        mScript.pop_front();
        // Replaces the time from when the message was built with the time of delivery.
        aMessage.mTime = aNow;
        uint32_t anId = aMessage.mMessage;
        // The move and button ids are contiguous, 0x0200 to 0x0209. The wheel, 0x020A, lies
        // outside and leaves the pointer alone.
        if (anId >= MessageId::kMouseMove && anId <= MessageId::kMiddleButtonDoubleClick) {
            int32_t aX = PointX(aMessage.mLParam);
            int32_t aY = PointY(aMessage.mLParam);
            bool anInside =
                mOpen && mVisible && aX >= 0 && aY >= 0 && aX < mRequest.mFrameWidth && aY < mRequest.mFrameHeight;
            PublishPointer(aX, aY, anInside);
        } else if (anId == MessageId::kSize) {
            // Any other size kind ends the minimised state.
            mMinimized = aMessage.mWParam == kSizeMinimized;
        }
        mQueue.push_back(aMessage);
    }
    // Runs after the script, so a due timer message queues behind the input of the same pump.
    PumpTimer();
    mDisplay.Present();
}

CursorId HeadlessWindowSystem::CreateSystemCursor(SystemCursor)
{
    // Both kinds of cursor draw on one counter, so no two share an id.
    return mNextCursor++;
}

CursorId HeadlessWindowSystem::CreateMonochromeCursor(const MonochromeCursor& theCursor)
{
    mMonochrome.push_back(theCursor);
    return mNextCursor++;
}

void HeadlessWindowSystem::SetIcon(const uint32_t* thePixels, int32_t theWidth, int32_t theHeight)
{
    // An unusable image leaves the previous icon in place.
    if (thePixels == nullptr || theWidth <= 0 || theHeight <= 0)
        return;
    mIconWidth = theWidth;
    mIconHeight = theHeight;
    // Copied, so the caller may free its pixels after the call.
    mIconPixels.assign(thePixels, thePixels + static_cast<size_t>(theWidth) * theHeight);
}

void HeadlessWindowSystem::SetClipboardText(const std::string& theText)
{
    // As a real clipboard: the text up to its first zero, and nothing the code page lacks.
    mClipboard = Utf8ToCp1252(Cp1252ToUtf8(theText));
}

} // namespace Platform
