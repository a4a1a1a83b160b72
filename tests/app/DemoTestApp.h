// A small application for the demo tests: it reads a settings file and a registry value at start,
// logs every input it gets (with the mouse positions, negative ones too), decides colours with
// both random generators, plays a sound per click, writes files on keys and at its end, and draws
// all of it, so that a replay that differs anywhere shows in what it wrote or drew.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/QuibApp.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/sound/SoundManager.h"
#include "framework/util/Buffer.h"
#include "framework/util/Random.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace AppTest {

class DemoTestApp;

// Keeps no state of its own: all it draws comes from the app, which creates it, owns it and must
// outlive it.
class DemoTestScreen : public Quib::Widget {
public:
    explicit DemoTestScreen(DemoTestApp* theApp) : mApp(theApp) { }
    void Draw(Quib::Graphics* g) override;
    // Asks for a redraw on every update, since the moving square in Draw depends on the update
    // count.
    void Update() override { MarkDirty(); }

private:
    DemoTestApp* mApp;
};

class DemoTestApp : public Quib::QuibApp {
public:
    static constexpr int kCells = 8;

    // Collected in memory during the run and written out once in Shutdown, so the log itself
    // causes no file traffic while input arrives.
    std::string mLog;
    std::string mSettings;
    int32_t mCounter = 0;
    std::vector<uint32_t> mCellColors = std::vector<uint32_t>(kCells, 0xFF404040);
    int mMouseX = 0;
    int mMouseY = 0;
    int mSaves = 0;

    DemoTestApp()
    {
        mProdName = "DemoTest";
        mRegKey = "Venmoor\\DemoTest";
        mProductVersion = "demo-test 1";
    }
    // The screen is taken out of the widget manager before it is deleted, so the manager is not
    // left with a pointer to a dead widget. Both checks cover an app whose Init never got as far
    // as making the screen.
    ~DemoTestApp() override
    {
        if (mScreen != nullptr && mWidgetManager != nullptr)
            mWidgetManager->RemoveWidget(mScreen);
        delete mScreen;
    }

    bool ChangeDirHook(const char*) override { return true; }

    // The base class goes first, because the file, registry, sound and widget calls below build on
    // it. If it fails, for example on a demo that is refused, nothing is read or logged.
    Quib::AppStatus Init() override
    {
        Quib::AppStatus aStatus = QuibApp::Init();
        if (aStatus != Quib::AppStatus::Ok)
            return aStatus;
        Quib::Buffer aBuffer;
        // With a missing or empty file mSettings stays empty and start-up goes on.
        if (ReadBufferFromFile("settings.txt", &aBuffer) && aBuffer.GetByteSize() > 0)
            mSettings.assign(reinterpret_cast<const char*>(aBuffer.GetData()),
                             static_cast<size_t>(aBuffer.GetByteSize()));
        RegistryReadInteger("Counter", &mCounter);
        Note("start settings=" + mSettings +
             Quib::FormatString(" counter=%d exists=%d", mCounter, FileExists("saves/state.txt") ? 1 : 0));
        if (mSoundManager != nullptr)
            mSoundManager->LoadSound(0, "click");
        mScreen = new DemoTestScreen(this);
        mScreen->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(mScreen);
        return Quib::AppStatus::Ok;
    }

    void Shutdown() override
    {
        // The log is written before the base class shuts down, and only for an app that finished
        // starting and is not shut down yet.
        if (!mShutdown && mInitialized) {
            Note("end");
            Quib::Buffer aBuffer;
            aBuffer.WriteBytes(reinterpret_cast<const uint8_t*>(mLog.data()), static_cast<int>(mLog.size()));
            WriteBufferToFile("log.txt", &aBuffer);
        }
        QuibApp::Shutdown();
    }

    void WidgetsUpdateFrame() override
    {
        QuibApp::WidgetsUpdateFrame();
        // Counts up on every fiftieth update, which gives a run regular registry writes that do
        // not depend on input.
        if (mUpdateCount % 50 == 0) {
            ++mCounter;
            RegistryWriteInteger("Counter", mCounter);
        }
    }

    void WidgetsMouseMove(int x, int y) override
    {
        mMouseX = x;
        mMouseY = y;
        Note(Quib::FormatString("move %d %d", x, y));
        QuibApp::WidgetsMouseMove(x, y);
    }
    void WidgetsMouseDown(int x, int y, int theClickCount) override
    {
        // Maps x to one of the eight columns: in a window 640 wide, x 600 gives 4800 / 640 = 7. A
        // press outside the width gives -1 and colours no cell, but still draws both random
        // numbers, so the sequence moves on by the same amount for every press.
        int aCell = x >= 0 && x < mWidth ? x * kCells / mWidth : -1;
        uint32_t aColor = 0xFF000000u | static_cast<uint32_t>(Quib::RandomNumber() % 0xFFFFFF);
        // Changes only the lowest 8 bits, so the colour depends on both generators.
        aColor ^= static_cast<uint32_t>(std::rand() & 0xFF);
        if (aCell >= 0)
            mCellColors[aCell] = aColor;
        Note(Quib::FormatString("down %d %d %d color %08X", x, y, theClickCount, aColor));
        // The pan is the distance from the middle: in a window 640 wide, a press at x 200 gives
        // -120.
        PlaySamplePanned(0, x - mWidth / 2);
        QuibApp::WidgetsMouseDown(x, y, theClickCount);
    }
    void WidgetsMouseUp(int x, int y, int theClickCount) override
    {
        Note(Quib::FormatString("up %d %d %d", x, y, theClickCount));
        QuibApp::WidgetsMouseUp(x, y, theClickCount);
    }
    void WidgetsMouseExit(int x, int y) override
    {
        Note(Quib::FormatString("exit %d %d", x, y));
        QuibApp::WidgetsMouseExit(x, y);
    }
    void WidgetsMouseWheel(int theDelta) override
    {
        Note(Quib::FormatString("wheel %d", theDelta));
        QuibApp::WidgetsMouseWheel(theDelta);
    }
    void WidgetsKeyDown(int theKey) override
    {
        Note(Quib::FormatString("key %d", theKey));
        if (theKey == 'S') {
            ++mSaves;
            Quib::Buffer aBuffer;
            // The update number makes the content depend on when the key arrived, so a save that
            // comes one update late differs.
            std::string aText = Quib::FormatString("save %d at %d\n", mSaves, mUpdateCount);
            aBuffer.WriteBytes(reinterpret_cast<const uint8_t*>(aText.data()), static_cast<int>(aText.size()));
            bool aWritten = WriteBufferToFile("saves/state.txt", &aBuffer);
            // Logs the answers to the write and to the query after it, so a replay must give both
            // as they were when recorded.
            Note(Quib::FormatString("saved %d exists %d", aWritten ? 1 : 0, FileExists("saves/state.txt") ? 1 : 0));
        }
        QuibApp::WidgetsKeyDown(theKey);
    }
    void WidgetsCharInput(char theChar) override
    {
        // Without the cast, a character code of 200 would be logged as -56 where char is signed.
        Note(Quib::FormatString("char %d", static_cast<unsigned char>(theChar)));
        QuibApp::WidgetsCharInput(theChar);
    }

    // Each line starts with the current update number, so input that arrives at another update
    // changes the log even when its order and values are right.
    void Note(const std::string& theLine) { mLog += Quib::FormatString("%d ", mUpdateCount) + theLine + "\n"; }

private:
    DemoTestScreen* mScreen = nullptr;
};

// Defined down here because it reads members of DemoTestApp, which is only declared where the
// screen class stands.
inline void DemoTestScreen::Draw(Quib::Graphics* g)
{
    g->SetColor(Quib::Color(static_cast<int32_t>(0xFF102030)));
    g->FillRect(0, 0, mWidth, mHeight);
    int aCellWidth = mWidth / DemoTestApp::kCells;
    for (int i = 0; i < DemoTestApp::kCells; ++i) {
        g->SetColor(Quib::Color(static_cast<int32_t>(mApp->mCellColors[i])));
        // Leaves 2 pixels free on each side of a cell: at a cell width of 80, cell 1 starts at 82
        // and is 76 wide.
        g->FillRect(i * aCellWidth + 2, 100, aCellWidth - 4, 200);
    }
    g->SetColor(Quib::Color(static_cast<int32_t>(0xFFE0E0E0)));
    // Moves 3 pixels per update and wraps at the right edge, so frames taken at different updates
    // differ even without input.
    g->FillRect((mApp->mUpdateCount * 3) % mWidth, 400, 20, 20);
    g->FillRect(mApp->mMouseX - 2, mApp->mMouseY - 2, 5, 5);
}

} // namespace AppTest
