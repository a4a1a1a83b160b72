// The debug keys and the memory report.
#include "framework/app/DebugTools.h"
#include "framework/app/ModVal.h"
#include "framework/app/Profiler.h"
#include "framework/app/QuibApp.h"
#include "framework/graphics/D3DTester.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TextureData.h"
#include "framework/util/StringUtils.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"

namespace Quib {

namespace {

// The boxes of the debug keys belong to the main window and block until closed; the loop then
// starts again from now instead of catching up the time they were open.
void DebugBox(QuibApp* theApp, const std::string& theCaption, const std::string& theText)
{
    Platform::ShowMessageBox(theCaption, theText, Platform::MessageBoxIcon::None, Platform::MessageBoxButtons::Ok,
                             true);
    theApp->mNextUpdateTime = Platform::GetClock().Milliseconds();
}

std::string Kilobytes(int64_t theBytes)
{
    // Rounds down: 1023 bytes show as 0 and 1536 as 1.
    return GroupThousands(theBytes / 1024);
}

} // namespace

std::string MemoryUsageText(const MemoryUsage& theUsage)
{
    std::string aText = FormatString("3D-Mode %s (3D is %s on this system)\r\n\r\n", theUsage.mIs3D ? "On" : "Off",
                                     theUsage.mVerdict.c_str());
    // The first number is the memory in use, derived as total minus free.
    aText +=
        FormatString("Video Memory: %s/%s KB\r\n\r\n", Kilobytes(theUsage.mVideoTotal - theUsage.mVideoFree).c_str(),
                     Kilobytes(theUsage.mVideoTotal).c_str());
    aText += FormatString("Texture Memory: %s KB\r\n", Kilobytes(theUsage.mTextureTotal).c_str());
    // The names must stand in the order of mFormats, which ShowMemoryUsage fills by the same
    // index. As each line is rounded down by itself, the lines can add up to less than the total:
    // two formats of 1536 bytes show 1 KB each under a total of 3 KB.
    static const char* const kFormats[4] = {"A8R8G8B8", "A4R4G4B4", "R5G6B5", "Palette8"};
    for (int i = 0; i < 4; ++i)
        aText += FormatString("%s: %d - %s KB\r\n", kFormats[i], theUsage.mFormats[i].mCount,
                              Kilobytes(theUsage.mFormats[i].mBytes).c_str());
    return aText;
}

// This platform cannot tell free video memory, so the report's video line is 0/0, as for a
// display without the query.
void QuibApp::ShowMemoryUsage()
{
    MemoryUsage aUsage;
    aUsage.mIs3D = Is3DAccelerated();
    D3DTester* aTester = mDDInterface != nullptr ? mDDInterface->mD3DTester : nullptr;
    // No interface, no tester or a recorded failure all count as unsupported, whatever warning
    // there is. A warning only lowers "Recommended" to "Supported".
    if (aTester == nullptr || !aTester->mFailureReason.empty())
        aUsage.mVerdict = "Unsupported";
    else if (aTester->mWarning.empty())
        aUsage.mVerdict = "Recommended";
    else
        aUsage.mVerdict = "Supported";
    {
        // The lock covers just the walk. The inner block ends before the box opens, because the
        // box blocks until closed and another thread wanting the lock would wait all that time.
        CriticalSectionGuard aLock(GetDisplayLock());
        for (MemoryImage* anImage : mMemoryImageSet) {
            if (anImage->mTextureData == nullptr)
                continue;
            const TextureData& aTexture = *anImage->mTextureData;
            // Added before the format is looked at, so a texture in a format outside the four is
            // in the total but on no line of its own.
            aUsage.mTextureTotal += aTexture.mMemoryBytes;
            // The position of a code here is its index in mFormats, and so the name it gets in
            // MemoryUsageText.
            const int32_t kCodes[4] = {TEXFMT_8888, TEXFMT_4444, TEXFMT_565, TEXFMT_PAL8};
            for (int i = 0; i < 4; ++i) {
                if (aTexture.mFormat == kCodes[i]) {
                    ++aUsage.mFormats[i].mCount;
                    aUsage.mFormats[i].mBytes += aTexture.mMemoryBytes;
                }
            }
        }
    }
    DebugBox(this, "Memory Usage", MemoryUsageText(aUsage));
}

// The result does not tell whether the key did something: F8, F9 and F11 return true, while Alt+R,
// F2, F3 and F4 act and return false, as do keys with no action.
bool QuibApp::DebugKeyDown(int theKey)
{
    namespace Key = Platform::VirtualKey;
    // Tested ahead of the switch because it needs Alt held; R alone falls through to the default.
    if (theKey == 'R' && WidgetsKeyHeld(Key::kAlt)) {
#if TESSELON_LIVE_CONSTANTS
        ModVal::Store().Reparse();
#else
        Platform::DebugOutput("Live constants are not built into this build\n");
#endif
        return false;
    }
    switch (theKey) {
    case Key::kF1 + 1: // F2
        if (!FrameProfiler::IsActive()) {
            // The box comes before the start, so the time it stays open is not measured. Stopping
            // works the other way round: first Stop, then the box with the report.
            DebugBox(this, "Perf Monitoring", "Perf Monitoring: ON");
            FrameProfiler::Start(false);
        } else {
            FrameProfiler::Stop();
            DebugBox(this, "Perf Results", FrameProfiler::GetReport());
        }
        return false;
    case Key::kF1 + 2: // F3
        mShowDebugOverlay = !mShowDebugOverlay;
        // Needed in both directions: the overlay must appear when switched on, and what it covered
        // must be drawn again when switched off.
        WidgetsMarkAllDirty();
        if (mShowDebugOverlay)
            GetDebugOverlays()->Restart();
        return false;
    case Key::kF1 + 3: // F4
        // With the overlay off, F4 does just what F3 does and leaves the kind as it was; only a
        // further press changes it, from 0 to 1 and back.
        if (!mShowDebugOverlay)
            return DebugKeyDown(Key::kF1 + 2);
        mDebugOverlayKind = (mDebugOverlayKind + 1) % 2;
        return false;
    case Key::kF1 + 7: // F8
        Set3DAcceleration(!Is3DAccelerated(), true);
        // The mode is asked for again after the switch, so the box shows what is now in force and
        // not what was requested.
        DebugBox(this, "Mode Switch", FormatString("3D-Mode: %s", Is3DAccelerated() ? "ON" : "OFF"));
        return true;
    case Key::kF1 + 8: // F9
        ShowMemoryUsage();
        return true;
    case Key::kF1 + 10: // F11
        DumpImages();
        return true;
    default:
        return false;
    }
}

} // namespace Quib
