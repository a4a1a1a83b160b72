// The window system's shared parts: the message queue, the frame timer, the pointer and the list
// of back ends.
#include "platform/Window.h"

#include "platform/BackEnds.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessVideo.h"

#include <algorithm>

namespace Platform {

namespace {

ServiceSlot<WindowSystem>& TheSlot()
{
    static HeadlessWindowSystem sDefault;
    static ServiceSlot<WindowSystem> sSlot(&sDefault);
    return sSlot;
}

BackEndList<WindowSystem>& RegisteredBackEnds()
{
    static BackEndList<WindowSystem> sList("window system");
    // The initialiser of this static runs once, on the first call, so "headless" is in the list
    // before AddWindowSystemBackEnd adds a name or CreateWindowSystem looks one up.
    static const bool sFilled = [] {
        sList.Add("headless",
                  []() -> std::unique_ptr<WindowSystem> { return std::make_unique<HeadlessWindowSystem>(); });
        return true;
    }();
    (void)sFilled;
    return sList;
}

} // namespace

void FrameTimer::Start(uint32_t theId, uint32_t thePeriod, uint32_t theNow)
{
    mRunning = true;
    mId = theId;
    // A period of 0 would make Due answer true on every call, even within the same millisecond.
    mPeriod = std::max<uint32_t>(thePeriod, 1);
    mLast = theNow;
}

void FrameTimer::Stop()
{
    mRunning = false;
}

bool FrameTimer::Due(uint32_t theNow)
{
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
    // 0x10 it is 0x20, so 32 ms have passed.
    if (!mRunning || static_cast<uint32_t>(theNow - mLast) < mPeriod)
        return false;
    // Counting restarts from now, so missed periods are not made up. With a period of 16 started
    // at 0 and first asked at 50, one tick comes due and the next at 66.
    mLast = theNow;
    return true;
}

bool WindowSystem::PollMessage(WindowMessage* theMessage)
{
    if (mQueue.empty())
        return false;
    *theMessage = mQueue.front();
    mQueue.pop_front();
    return true;
}

void WindowSystem::PostMessage(const WindowMessage& theMessage)
{
    mQueue.push_back(theMessage);
}

void WindowSystem::StartFrameTimer(uint32_t theId, uint32_t thePeriod)
{
    mFrameTimer.Start(theId, thePeriod, GetClock().Milliseconds());
}

void WindowSystem::StopFrameTimer()
{
    mFrameTimer.Stop();
}

void WindowSystem::PumpTimer()
{
    uint32_t aNow = GetClock().Milliseconds();
    // Due has already restarted the period by the time the queue is searched, so a tick dropped
    // below is lost, not postponed.
    if (!mFrameTimer.Due(aNow))
        return;
    // A timer message still waiting in the queue is not doubled, as with a real timer.
    for (const WindowMessage& aMessage : mQueue) {
        if (aMessage.mMessage == MessageId::kTimer && aMessage.mWParam == mFrameTimer.Id())
            return;
    }
    WindowMessage aTimer = MakeMessage(MessageId::kTimer, mFrameTimer.Id(), 0);
    aTimer.mTime = aNow;
    mQueue.push_back(aTimer);
}

// Packs the whole state into one atomic value, so a reader on another thread never pairs the x of
// one position with the y of another. Bits 0 to 31 hold x, 32 to 62 the low 31 bits of y, and 63
// the inside flag. y must therefore lie between -2^30 and 2^30 - 1.
void WindowSystem::PublishPointer(int32_t theX, int32_t theY, bool theInside)
{
    // The casts to uint32_t come before the widening: a negative x would otherwise spread its sign
    // bits over y and the flag.
    uint64_t aPacked = static_cast<uint32_t>(theX) |
                       (static_cast<uint64_t>(static_cast<uint32_t>(theY) & 0x7FFFFFFFu) << 32) |
                       (theInside ? (uint64_t(1) << 63) : 0);
    mPointer.store(static_cast<int64_t>(aPacked), std::memory_order_release);
}

PointerState WindowSystem::Pointer() const
{
    uint64_t aPacked = static_cast<uint64_t>(mPointer.load(std::memory_order_acquire));
    PointerState aState;
    aState.mX = static_cast<int32_t>(static_cast<uint32_t>(aPacked & 0xFFFFFFFFu));
    uint32_t aY = static_cast<uint32_t>((aPacked >> 32) & 0x7FFFFFFFu);
    // Bit 30 is the sign of the stored y. For -1 PublishPointer stores 0x7FFFFFFF, and setting the
    // top bit gives 0xFFFFFFFF, which is -1 again.
    if ((aY & 0x40000000u) != 0)
        aY |= 0x80000000u; // sign-extend the 31-bit y
    aState.mY = static_cast<int32_t>(aY);
    aState.mInside = (aPacked >> 63) != 0;
    return aState;
}

WindowSystem& GetWindowSystem()
{
    return TheSlot().Get();
}

WindowSystem* InstallWindowSystem(WindowSystem* theSystem)
{
    return TheSlot().Install(theSystem);
}

void AddWindowSystemBackEnd(const std::string& theName, WindowSystemFactory theCreate, bool theFirst)
{
    RegisteredBackEnds().Add(theName, theCreate, theFirst);
}

std::unique_ptr<WindowSystem> CreateWindowSystem(const std::string& theName, std::string* theError)
{
    return RegisteredBackEnds().Create(theName, theError);
}

std::vector<std::string> WindowSystemBackEndNames()
{
    return RegisteredBackEnds().Names();
}

// The largest whole scale at which the frame fits in both directions: 640x480 in 1920x1080 gives
// min(3, 2) = 2. An area smaller than the frame, even a negative one, still gives 1, so the scaled
// frame can be larger than the area.
int32_t FitScale(int32_t theFrameWidth, int32_t theFrameHeight, int32_t theAreaWidth, int32_t theAreaHeight)
{
    if (theFrameWidth <= 0 || theFrameHeight <= 0)
        return 1;
    int32_t aScale = std::min(theAreaWidth / theFrameWidth, theAreaHeight / theFrameHeight);
    return std::max(aScale, 1);
}

int32_t WindowScaleFor(int32_t theFrameWidth, int32_t theFrameHeight, const DesktopRect& theWorkArea,
                       int32_t theDecorWidth, int32_t theDecorHeight)
{
    // The decoration takes its share first and can cost a step: 640x480 in a 1920x960 work area
    // scales by 2 without it, but with 30 lines of decoration 930 / 480 gives 1.
    return FitScale(theFrameWidth, theFrameHeight, theWorkArea.Width() - theDecorWidth,
                    theWorkArea.Height() - theDecorHeight);
}

DesktopRect CentredFrame(int32_t theFrameWidth, int32_t theFrameHeight, int32_t theScale, int32_t theAreaWidth,
                         int32_t theAreaHeight)
{
    int32_t aWidth = theFrameWidth * theScale;
    int32_t aHeight = theFrameHeight * theScale;
    DesktopRect aRect;
    // 640x480 at scale 2 in 1920x1080 is 1280x960, so left is 320, top 60, right 1600 and bottom
    // 1020. A frame larger than the area gets a negative left or top and overhangs both sides
    // about equally.
    aRect.mLeft = (theAreaWidth - aWidth) / 2;
    aRect.mTop = (theAreaHeight - aHeight) / 2;
    aRect.mRight = aRect.mLeft + aWidth;
    aRect.mBottom = aRect.mTop + aHeight;
    return aRect;
}

} // namespace Platform
