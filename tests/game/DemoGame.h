// The game as the demo tests record and replay it, and as the benchmarks replay those demos.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "framework/app/DemoHarness.h"
#include "game/GameApp.h"
#include "puzzle/Exception.h"

namespace GameTest {

// The game with a fixed version text (the recordings do not follow the build's), and a recording
// that starts once loading has ended, so that the script's times meet the screens they mean.
class DemoGame : public GameApp {
public:
    DemoGame()
    {
        mProductVersion = "demo fixture";
        mTitle = "Tesselon demo fixture";
        mStayHere = true;
    }
    // As the entry point does: a model that cannot be read ends the game with its text.
    Quib::AppStatus Init() override
    {
        try {
            return GameApp::Init();
        } catch (const Utility::Exception& anError) {
            ShowStartFailure(anError.what());
            Shutdown();
            return Quib::AppStatus::Ok;
        }
    }
    void UpdateFrames() override
    {
        while (mRecordingDemo && mLoadingThreadStarted && !mLoadingThreadCompleted)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        GameApp::UpdateFrames();
    }

protected:
    // A replay draws the recorded pointer with the game's cursor pictures; a recording draws no
    // pointer. Without it the frames of both compare.
    void DisplaySetCursorImage(Quib::Image* theImage) override
    {
        (void)theImage;
        GameApp::DisplaySetCursorImage(nullptr);
    }
};

inline Quib::AppFactory DemoGameFactory()
{
    return [] { return std::unique_ptr<Quib::QuibApp>(new DemoGame()); };
}

} // namespace GameTest
