// The defaults of GraphicsHost: no registry, the graphics code's own clamp table, the error box
// shown directly, no 3D test, no demo.
#include "framework/graphics/GraphicsHost.h"

#include "platform/MessageBox.h"

namespace Quib {

// Supplies the fallback behaviour behind each host call: registrations do nothing, questions
// answer false, null or default settings, and only the clamp table and the error box do real work.
// Code made without a host can call through GetNullGraphicsHost instead of testing for null.
GraphicsHost* gGraphicsHost = nullptr;

namespace {

struct ClampTable {
    uint8_t mEntries[512];
    ClampTable()
    {
        for (int i = 0; i < 512; ++i)
            mEntries[i] = static_cast<uint8_t>(i < 255 ? i : 255);
    }
};

} // namespace

GraphicsHost::~GraphicsHost() = default;

void GraphicsHost::AddMemoryImage(MemoryImage*) { }

void GraphicsHost::RemoveMemoryImage(MemoryImage*) { }

void GraphicsHost::Remove3DData(MemoryImage*) { }

const uint8_t* GraphicsHost::GetAdditiveClampTable()
{
    // Built on the first call and kept until the program ends, so the pointer stays valid. Two
    // 8-bit channels sum to at most 510, so their sum can index the table directly.
    static const ClampTable kTable;
    return kTable.mEntries;
}

MemoryImage* GraphicsHost::LoadImageFile(const std::string&)
{
    return nullptr;
}

void GraphicsHost::ShowFatalError(const std::string& theErrorText)
{
    Platform::ShowMessageBox("FATAL ERROR", theErrorText, Platform::MessageBoxIcon::Error,
                             Platform::MessageBoxButtons::Ok, true);
}

bool GraphicsHost::IsMinimized()
{
    return false;
}

Test3DSettings GraphicsHost::Get3DTestSettings()
{
    return Test3DSettings();
}

void GraphicsHost::On3DTestDone() { }

bool GraphicsHost::IsPlayingDemo()
{
    return false;
}

void GraphicsHost::DemoSyncString(std::string*) { }

GraphicsHost* GetNullGraphicsHost()
{
    static GraphicsHost aHost;
    return &aHost;
}

} // namespace Quib
