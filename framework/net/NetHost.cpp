// The defaults of NetHost: no demo, the platform's files, no images.
#include "framework/net/NetHost.h"

#include "platform/Files.h"

namespace Quib {

// Gives the answers a caller gets from a host that overrides nothing: the demo queries and loads
// fail quietly, and the existence check goes straight to the platform.
NetHost* gNetHost = nullptr;

NetHost::~NetHost() = default;

bool NetHost::IsPlayingDemo()
{
    return false;
}

bool NetHost::IsRecordingDemo()
{
    return false;
}

void NetHost::RecordHttpResult(int32_t, int32_t, const std::string&) { }

// On false neither output is written, so a caller must not read them.
bool NetHost::TakeHttpResult(int32_t, int32_t*, std::string*)
{
    return false;
}

bool NetHost::FileExists(const std::string& thePath)
{
    return Platform::FileExists(thePath);
}

bool NetHost::ReadBufferFromFile(const std::string&, Buffer*, bool)
{
    return false;
}

bool NetHost::WriteBufferToFile(const std::string&, const Buffer*)
{
    return false;
}

MemoryImage* NetHost::LoadImageFile(const std::string&)
{
    return nullptr;
}

} // namespace Quib
