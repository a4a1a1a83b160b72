// A small program on the framework: a board of tiles that change colour when clicked, a bar that
// moves one pixel per update, and a loading gauge; it runs in a real window and headless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/QuibApp.h"

namespace Platform {
struct PresentedFrame;
}

namespace Demo {

class BoardWidget;

class FrameworkDemo : public Quib::QuibApp {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 5;
    static constexpr int kTileSize = 64;
    static constexpr int kTileGap = 8;
    static constexpr int kBoardLeft = 36;
    static constexpr int kBoardTop = 40;
    static constexpr int kBarTop = 430;
    static constexpr int kBarHeight = 20;
    static constexpr int kMarkerWidth = 40;
    static constexpr uint32_t kBackground = 0xFF18284A;
    static constexpr uint32_t kTileOff = 0xFF3A6EA5;
    static constexpr uint32_t kTileOn = 0xFFF2B134;
    static constexpr uint32_t kBarColor = 0xFF20303F;
    static constexpr uint32_t kMarkerColor = 0xFFE04848;

    // theStopAfter > 0: shut down once loaded and that many updates ran. theStayHere: keep the
    // working folder (do not change to the program's folder).
    FrameworkDemo(int theStopAfter, bool theStayHere);
    ~FrameworkDemo() override;

    Quib::AppStatus Init() override;
    void LoadingThreadProc() override;
    void UpdateFrames() override;
    bool ChangeDirHook(const char* theExeFolder) override;

    // Draws the whole screen for the state as it stands and puts it on the primary surface, so
    // that the last frame shows the last update whatever the loop drew before.
    void DrawFinalFrame();
    // The pixel (0xFFRRGGBB) the state says the frame has at (x, y).
    uint32_t ExpectedPixel(int x, int y) const;
    // Compares theFrame with the state: empty when they agree, else the first difference.
    std::string CheckFrame(const Platform::PresentedFrame& theFrame) const;

    bool IsTileOn(int theColumn, int theRow) const { return mTiles[theRow * kColumns + theColumn]; }
    void ToggleTileAt(int x, int y);
    int MarkerX() const;

private:
    BoardWidget* mBoard = nullptr;
    std::vector<bool> mTiles;
    int mStopAfter;
    bool mStayHere;
    int mLoadedAtUpdate = -1;
};

} // namespace Demo
