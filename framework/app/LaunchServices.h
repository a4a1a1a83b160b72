// The platform services a launched program runs on: its window system, message boxes, audio
// device and, for a headless run of a fixed length, the virtual clock. They stay installed for as
// long as this object lives, so a program's application must end before it does.
#pragma once

#include <memory>
#include <string>

#include "framework/app/LaunchOptions.h"
#include "platform/Clock.h"

namespace Platform {
class AudioDevice;
class MessageBoxService;
class WindowSystem;
} // namespace Platform

namespace Quib {

class LaunchServices {
public:
    LaunchServices();
    ~LaunchServices();
    LaunchServices(const LaunchServices&) = delete;
    LaunchServices& operator=(const LaunchServices&) = delete;

    // Builds and installs the services for theLaunch (the back ends must be registered first).
    // False, with theError, when no window system can be made; message boxes and sound are
    // optional and a run goes on without them.
    bool Start(const LaunchOptions& theLaunch, std::string* theError);

    Platform::WindowSystem& Windows() const { return *mWindows; }
    bool IsHeadless() const { return mHeadless; }
    Platform::AudioDevice* Audio() const { return mAudio.get(); } // null: no sound

private:
    std::unique_ptr<Platform::WindowSystem> mWindows;
    std::unique_ptr<Platform::MessageBoxService> mBoxes;
    std::unique_ptr<Platform::AudioDevice> mAudio;
    Platform::VirtualClock mVirtualClock;
    bool mHeadless = false;
};

} // namespace Quib
