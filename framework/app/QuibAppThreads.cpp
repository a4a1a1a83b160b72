// The loading and cursor threads, and the cursors.
#include <chrono>
#include <exception>
#include <new>
#include <thread>

#include "framework/app/CrashHandler.h"
#include "framework/app/QuibApp.h"
#include "framework/util/StringUtils.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Threads.h"

namespace Quib {

namespace {

// The two 32 x 32 cursors, rows 4 to 25: '.' transparent, '#' black, 'o' white.
const char* const kHandRows[22] = {
    "...........##...................", "..........#oo#..................", "..........#oo#..................",
    "..........#oo#..................", "..........#oo#..................", "..........#oo###................",
    "..........#oo#oo###.............", "..........#oo#oo#oo##...........", "..........#oo#oo#oo#o#..........",
    "......###.#oo#oo#oo#oo#.........", "......#oo##oooooooo#oo#.........", "......#ooo#ooooooooooo#.........",
    "......##oo#ooooooooooo#.........", "........#o#ooooooooooo#.........", "........#ooooooooooooo#.........",
    ".........#oooooooooooo#.........", ".........#ooooooooooo#..........", "..........#oooooooooo#..........",
    "..........#oooooooooo#..........", "...........#oooooooo#...........", "...........#oooooooo#...........",
    "...........##########...........",
};
const char* const kDraggingRows[22] = {
    "...............##...............", "..............#oo###............", "............###oo#oo#...........",
    "...........#oo#oo#oo###.........", "...........#oo#oo#oo#oo#........", "...........#oo#oo#oo#oo#........",
    "...........#oo#oo#oo#oo#........", "...........#oo#oo#oo#oo#........", ".......##..#oo#oo#oo#oo#........",
    "......#oo#.#oo#oo#oo#oo#........", "......#ooo##ooooooooooo#........", ".......#ooo#ooooooooooo#........",
    ".......#ooooooooooooooo#........", "........#oooooooooooooo#........", ".........#ooooooooooooo#........",
    ".........#oooooooooooo#.........", "..........#ooooooooooo#.........", "...........#oooooooooo#.........",
    "............#oooooooo#..........", ".............#ooooooo#..........", ".............#ooooooo#..........",
    ".............#########..........",
};

// Turns 22 rows of 32 characters into the two bit masks of a monochrome cursor. The AND mask keeps
// the screen where its bit is 1, and the XOR mask is applied after it: AND 1 with XOR 0 is
// transparent, AND 0 with XOR 0 black, AND 0 with XOR 1 white. Row count and width are not
// checked, so a shorter table would be read past its end.
Platform::MonochromeCursor CursorOfRows(const char* const* theRows, int32_t theHotX, int32_t theHotY)
{
    Platform::MonochromeCursor aCursor;
    // All 128 bytes, 32 rows of 4, start out transparent, so the rows above and below the drawing
    // need no further work.
    for (int i = 0; i < 128; ++i) {
        aCursor.mAndMask[i] = 0xFF;
        aCursor.mXorMask[i] = 0x00;
    }
    for (int aRow = 0; aRow < 22; ++aRow) {
        int y = aRow + 4;
        for (int x = 0; x < 32; ++x) {
            char c = theRows[aRow][x];
            if (c == '.')
                continue;
            // The leftmost pixel is the highest bit of its byte. In the first hand row, x = 11 and
            // y = 4 give byte 17 and bit 0x10, then x = 12 gives bit 0x08, which leaves 0xE7 in
            // the AND mask.
            uint8_t aBit = static_cast<uint8_t>(0x80 >> (x & 7));
            aCursor.mAndMask[y * 4 + x / 8] &= static_cast<uint8_t>(~aBit);
            if (c == 'o')
                aCursor.mXorMask[y * 4 + x / 8] |= aBit;
        }
    }
    aCursor.mHotX = theHotX;
    aCursor.mHotY = theHotY;
    return aCursor;
}

} // namespace

Platform::MonochromeCursor QuibApp::MakeHandCursor()
{
    // The hot spot is counted in the full 32 x 32 square, including the 4 empty rows on top, so
    // (11, 4) lies on the fingertip in the first drawn row.
    return CursorOfRows(kHandRows, 11, 4);
}

Platform::MonochromeCursor QuibApp::MakeDraggingCursor()
{
    return CursorOfRows(kDraggingRows, 15, 10);
}

void QuibApp::CreateCursors()
{
    Platform::WindowSystem& aSystem = Platform::GetWindowSystem();
    mHandCursor = aSystem.CreateMonochromeCursor(MakeHandCursor());
    mDraggingCursor = aSystem.CreateMonochromeCursor(MakeDraggingCursor());
    mArrowCursor = aSystem.CreateSystemCursor(Platform::SystemCursor::Arrow);
    mTextCursor = aSystem.CreateSystemCursor(Platform::SystemCursor::IBeam);
    mNoCursor = aSystem.CreateSystemCursor(Platform::SystemCursor::No);
    // Set last, because EnforceCursor passes the ids above to the window system as soon as this
    // flag is true.
    mCursorsMade = true;
}

// A loading procedure that throws still ends the thread: loading counts as failed (the loop
// then shuts down) and the completed flag is set, so nobody waits for it forever.
void QuibApp::LoadingThreadProcStub(QuibApp* theApp)
{
    CrashHandler::PrepareThread();
    try {
        theApp->LoadingThreadProc();
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, so that running out of memory does not
        // pass for an ordinary failed load.
        Platform::DieOfOutOfMemory();
    } catch (const std::exception& anException) {
        Platform::DebugOutput(std::string("Loading failed: ") + anException.what() + "\r\n");
        theApp->mLoadingFailed = true;
    } catch (...) {
        Platform::DebugOutput("Loading failed: unknown exception\r\n");
        theApp->mLoadingFailed = true;
    }
    uint32_t aTime = Platform::GetClock().Milliseconds() - theApp->mStartTick;
    Platform::DebugOutput(FormatString("Resource Loading Time: %d\r\n", static_cast<int>(aTime / 1000)));
    // Reached after a normal return and after a caught exception alike, and set after
    // mLoadingFailed, so the result is already decided when completion is announced.
    theApp->mLoadingThreadCompleted = true;
}

void QuibApp::CursorThreadProcStub(QuibApp* theApp)
{
    CrashHandler::PrepareThread();
    theApp->CursorThreadProc();
}

// The cursor thread waits in real time, not on the program's clock: it only follows the pointer,
// and a virtual clock advanced from a second thread would make headless runs unrepeatable.
void QuibApp::CursorThreadProc()
{
    // A pointer resting at (0, 0) from the start counts as unmoved, so the display hears nothing
    // until it leaves that point.
    int32_t aLastX = 0;
    int32_t aLastY = 0;
    while (!mShutdown) {
        int32_t x;
        int32_t y;
        // In a replay the drawn cursor follows the recorded mouse, and the real pointer is not
        // asked for.
        if (mPlayingDemo) {
            x = mLastDemoMouseX;
            y = mLastDemoMouseY;
        } else {
            Platform::PointerState aPointer = Platform::GetWindowSystem().Pointer();
            x = aPointer.mX;
            y = aPointer.mY;
        }
        if (x != aLastX || y != aLastY) {
            DisplaySetCursorPos(x, y);
            aLastX = x;
            aLastY = y;
        }
        // The pause also bounds how late the loop notices mShutdown: about 10 ms plus one pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mCursorThreadRunning = false;
}

double QuibApp::GetLoadingThreadProgress()
{
    if (mLoaded)
        return 1.0;
    // The total is read once, so the test for zero and the division below work with the same
    // number.
    int32_t aTotal = mNumLoadingThreadTasks;
    if (!mLoadingThreadStarted || aTotal == 0)
        return 0.0;
    double aProgress = static_cast<double>(mCompletedLoadingThreadTasks) / aTotal;
    // More finished tasks than announced still report 1.0: 12 of 10 would otherwise give 1.2.
    return aProgress > 1.0 ? 1.0 : aProgress;
}

void QuibApp::SetCursor(int theCursorKind)
{
    // The kind is stored without a range check. EnforceCursor looks up no custom image for a kind
    // out of range, and SystemCursorOf answers it with the arrow.
    mCursorKind = theCursorKind;
    EnforceCursor();
}

void QuibApp::SetCursorImage(int theCursorKind, Image* theImage)
{
    if (theCursorKind < 0 || theCursorKind >= NUM_CURSORS)
        return;
    // A null image gives this kind its system cursor back. EnforceCursor runs for any kind, as the
    // changed one may be on show.
    mCustomCursors[theCursorKind] = theImage;
    EnforceCursor();
}

void QuibApp::SetCustomCursorsEnabled(bool enabled)
{
    mCustomCursorsEnabled = enabled;
    EnforceCursor();
}

Platform::CursorId QuibApp::SystemCursorOf(int theKind) const
{
    switch (theKind) {
    case CURSOR_HAND:
        return mHandCursor;
    case CURSOR_DRAGGING:
        return mDraggingCursor;
    case CURSOR_TEXT:
        return mTextCursor;
    case CURSOR_NO:
        return mNoCursor;
    case CURSOR_NONE:
        // Differs from mNoCursor, which is a visible system shape: kNoCursor is also what
        // EnforceCursor sets while the display draws a custom image itself.
        return Platform::kNoCursor;
    default:
        return mArrowCursor;
    }
}

// Brings the window system and the display into line with the current state, so that one of them
// shows the cursor and the other does not. Code that changes the kind, an image or the custom
// switch calls it afterwards; mSysCursor records which side won.
void QuibApp::EnforceCursor()
{
    // Until Init has come this far there is nothing to show a cursor on.
    if (mWidgetManager == nullptr || !mCursorsMade)
        return;
    Platform::WindowSystem& aSystem = Platform::GetWindowSystem();
    if (!mWindowHidden && mMouseIn) {
        Image* aCustom = mCursorKind >= 0 && mCursorKind < NUM_CURSORS ? mCustomCursors[mCursorKind] : nullptr;
        // A replay uses the custom image even when custom cursors are switched off; a kind without
        // an image falls through to the system cursor.
        if (aCustom != nullptr && (mPlayingDemo || mCustomCursorsEnabled)) {
            DisplaySetCursorImage(aCustom);
            aSystem.SetCursor(Platform::kNoCursor);
            mSysCursor = false;
        } else {
            aSystem.SetCursor(SystemCursorOf(mCursorKind));
            DisplaySetCursorImage(nullptr);
            mSysCursor = true;
        }
    } else {
        // With the window hidden or the pointer outside it, the chosen kind is ignored, but
        // mCursorKind keeps it for the next call.
        aSystem.SetCursor(mArrowCursor);
        DisplaySetCursorImage(nullptr);
        mSysCursor = true;
    }
}

} // namespace Quib
