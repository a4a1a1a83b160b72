// Start-up and tear-down of the platform services, shared by every launcher.
#include "framework/app/LaunchServices.h"

#include "platform/Audio.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace Quib {

// Start makes the window system first, because its name decides the message boxes, the audio
// device and the clock; the destructor uninstalls them all before the members that own them are
// freed.
LaunchServices::LaunchServices() = default;

LaunchServices::~LaunchServices()
{
    // When Start failed or never ran, nothing was installed.
    if (mWindows == nullptr)
        return;
    Platform::InstallClock(nullptr);
    Platform::InstallAudioDevice(nullptr);
    Platform::InstallMessageBoxes(nullptr);
    Platform::InstallWindowSystem(nullptr);
}

bool LaunchServices::Start(const LaunchOptions& theLaunch, std::string* theError)
{
    mWindows = Platform::CreateWindowSystem(theLaunch.BackEnd(), theError);
    if (mWindows == nullptr)
        return false;
    mHeadless = std::string(mWindows->Name()) == "headless";
    Platform::InstallWindowSystem(mWindows.get());
    // Errors of the two optional services end here unread, so theError speaks only of the window
    // system.
    std::string anIgnored;
    mBoxes = Platform::CreateMessageBoxes(mWindows->Name(), &anIgnored);
    if (mBoxes != nullptr)
        Platform::InstallMessageBoxes(mBoxes.get());
    mAudio = Platform::CreateAudioDevice(mHeadless ? "null" : "", &anIgnored);
    if (mAudio != nullptr)
        Platform::InstallAudioDevice(mAudio.get());
    if (theLaunch.UsesVirtualClock(mHeadless))
        Platform::InstallClock(&mVirtualClock);
    return true;
}

} // namespace Quib
