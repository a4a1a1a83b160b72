// The frame-rate, mouse-position and demo-time overlays in the bottom right corner of the screen.
#include "framework/app/DebugTools.h"
#include "framework/app/ModVal.h"
#include "framework/app/QuibApp.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SysFont.h"
#include "framework/util/StringUtils.h"
#include "platform/Clock.h"

namespace Quib {

namespace {

// Keeps two small text images and draws them into the corner of the screen. The Prepare functions
// renew a text and its image, and Draw only copies the finished images, so nothing shows until a
// Prepare call has made one. Frame rate and mouse position share one image, where the later call
// replaces the text of the other; the demo time has its own, placed above it. The rate and the
// demo time limit how often they redraw, while the mouse position is redrawn at each call.
constexpr int32_t kOverlayWidth = 50;

DebugOverlays* OverlaysOf(QuibApp* theApp)
{
    return theApp != nullptr ? theApp->GetDebugOverlays() : nullptr;
}

} // namespace

std::string FPSOverlayText(int theRate)
{
    return FormatString("FPS: %d", theRate);
}

std::string MouseOverlayText(int theX, int theY)
{
    return FormatString("%d,%d", theX, theY);
}

std::string DemoOverlayText(int32_t theFrameTime, int32_t theDemoLength, int32_t theUpdateCount)
{
    // Multiplied in 64 bits, since milliseconds times updates can pass 32 bits. With 10 ms per
    // update, 400000 updates and 30000 played, 370000 are left, which is 3700 seconds or
    // "01:01:40".
    int64_t aSeconds = int64_t(theFrameTime) * (int64_t(theDemoLength) - theUpdateCount) / 1000;
    if (aSeconds < 0)
        aSeconds = 0; // played past its recorded end: nothing left
    return FormatString("%02d:%02d:%02d", static_cast<int>(aSeconds / 3600), static_cast<int>(aSeconds / 60 % 60),
                        static_cast<int>(aSeconds % 60));
}

void PrepareFPSOverlay()
{
    if (DebugOverlays* anOverlays = OverlaysOf(gQuibApp))
        anOverlays->PrepareFPS();
}

void PrepareMouseOverlay(int theX, int theY)
{
    if (DebugOverlays* anOverlays = OverlaysOf(gQuibApp))
        anOverlays->PrepareMouse(theX, theY);
}

void PrepareDemoOverlay()
{
    if (DebugOverlays* anOverlays = OverlaysOf(gQuibApp))
        anOverlays->PrepareDemo();
}

DebugOverlays::DebugOverlays(QuibApp* theApp) : mApp(theApp)
{
    for (std::unique_ptr<SysFont>& aFont : mFonts)
        aFont = std::make_unique<SysFont>(theApp, "Tahoma", 8, 0, false, false, false);
}

// Defined here because the header only declares SysFont and DDImage, and std::unique_ptr needs the
// complete types to delete them.
DebugOverlays::~DebugOverlays() = default;

void DebugOverlays::Restart()
{
    mTimer.Start();
    mFrameCount = 0;
    mShownRate = 0;
    // Lets the next PrepareFPS pass its one-second wait, so that "FPS: 0" is drawn at once.
    mRestart = true;
}

void DebugOverlays::PrepareFPS()
{
    ++mFrameCount;
    // Every call counts as a frame, but the text is renewed only once a second or right after a
    // restart.
    if (mTimer.GetDurationMs() < 1000 && !mRestart)
        return;
    mTimer.Stop();
    if (mRestart) {
        mRestart = false;
        mShownRate = 0;
    } else {
        // Reached only after at least 1000 ms, so the divisor is not zero. The 0.5 rounds to the
        // nearest whole rate: 90 frames in 1500 ms give 60.
        mShownRate = static_cast<int32_t>(mFrameCount * 1000 / mTimer.GetDurationMs() + 0.5);
    }
    mTimer.Start();
    mFrameCount = 0;
    mOverlayText = FPSOverlayText(mShownRate);
    RedrawOverlay(ImageFor(&mOverlayImage, mFonts[0].get()), mFonts[0].get(), mOverlayText);
}

void DebugOverlays::PrepareMouse(int theX, int theY)
{
    mOverlayText = MouseOverlayText(theX, theY);
    RedrawOverlay(ImageFor(&mOverlayImage, mFonts[1].get()), mFonts[1].get(), mOverlayText);
}

void DebugOverlays::PrepareDemo()
{
    uint32_t aTick = Platform::GetClock().Milliseconds();
    // The length of one update in milliseconds; a speed of zero or less falls back to a second
    // instead of being divided by.
    double aPeriod = mApp->mUpdateSpeed > 0 ? 1000 / mApp->mUpdateSpeed : 1000;
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
    // 0x10 is 32. mDemoDrawn lets the first call through whatever the tick is.
    if (mDemoDrawn && aTick - mLastDemoTick < aPeriod)
        return;
    mLastDemoTick = aTick;
    mDemoDrawn = true;
    mDemoText = DemoOverlayText(mApp->mFrameTime, mApp->mDemoLength, mApp->mUpdateCount);
    RedrawOverlay(ImageFor(&mDemoImage, mFonts[2].get()), mFonts[2].get(), mDemoText);
}

void DebugOverlays::Draw(Graphics* theGraphics)
{
    // Without the overlay image the demo time is not drawn either, since its place depends on that
    // image's height.
    if (mOverlayImage == nullptr)
        return;
    // The corner's margin is a live constant: the editor's own example.
    const int32_t anOverlayX = mApp->mWidth - mOverlayImage->mWidth - M(10);
    const int32_t anOverlayY = mApp->mHeight - mOverlayImage->mHeight - M(10);
    theGraphics->DrawImage(mOverlayImage.get(), anOverlayX, anOverlayY);
    // The 15 is the bottom margin of 10 plus a gap of 5. On a screen 600 high with both images 17
    // high, the demo image starts at 551 and ends at 568, and the overlay starts at 573.
    if (mApp->mPlayingDemo && mDemoImage != nullptr)
        theGraphics->DrawImage(mDemoImage.get(), mApp->mWidth - mDemoImage->mWidth - 10,
                               mApp->mHeight - mOverlayImage->mHeight - mDemoImage->mHeight - 15);
}

int32_t DebugOverlays::OverlayHeight() const
{
    return mOverlayImage != nullptr ? mOverlayImage->mHeight : 0;
}

DDImage* DebugOverlays::ImageFor(std::unique_ptr<DDImage>* theImage, SysFont* theFont)
{
    // The font matters only on the first call for an image. The shared overlay image keeps the
    // height it got from whichever of its two fonts came first.
    if (*theImage == nullptr) {
        auto anImage = std::make_unique<DDImage>(mApp->mDDInterface);
        anImage->Create(kOverlayWidth, theFont->GetHeight() + 4);
        anImage->ForceTransparencyFlags(false, false);
        anImage->SetDrawFromMemory(true);
        *theImage = std::move(anImage);
    }
    return theImage->get();
}

void DebugOverlays::RedrawOverlay(DDImage* theImage, SysFont* theFont, const std::string& theText)
{
    Graphics g(theImage);
    g.SetFont(theFont);
    g.SetColor(Color::Black);
    // The whole image is filled first, or the previous text would show through the new one.
    g.FillRect(0, 0, theImage->mWidth, theImage->mHeight);
    g.SetColor(Color::White);
    g.DrawString(theText, 2, theFont->GetAscent());
    theImage->ConvertToSurfaceOnly();
}

} // namespace Quib
