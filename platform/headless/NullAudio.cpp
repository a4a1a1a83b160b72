// The null audio device: a mixer nobody hears, and the log of the voices started on it.
#include "platform/headless/NullAudio.h"

namespace Platform {

NullAudioDevice::NullAudioDevice()
{
    mMixer.SetStartHook(&NullAudioDevice::OnStart, this);
}

void NullAudioDevice::OnStart(void* theContext, const SoundBuffer& theBuffer, bool theLooping)
{
    auto* aSelf = static_cast<NullAudioDevice*>(theContext);
    Started anEntry{theBuffer.Data()->mName, theBuffer.GetVolume(), theBuffer.GetPan(), theBuffer.GetFrequency(),
                    theLooping};
    std::lock_guard<std::mutex> aLock(aSelf->mLogLock);
    aSelf->mLog.push_back(std::move(anEntry));
}

std::vector<NullAudioDevice::Started> NullAudioDevice::StartedSounds() const
{
    std::lock_guard<std::mutex> aLock(mLogLock);
    return mLog;
}

void NullAudioDevice::ClearLog()
{
    std::lock_guard<std::mutex> aLock(mLogLock);
    mLog.clear();
}

} // namespace Platform
