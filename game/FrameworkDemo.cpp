// The framework demonstration program's application and its one widget.
#include "game/FrameworkDemo.h"

#include <cstdio>

#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/HeadlessVideo.h"

namespace Demo {

// The whole screen: tiles, the loading gauge and the moving bar. It draws on every update.
class BoardWidget : public Quib::Widget {
public:
    explicit BoardWidget(FrameworkDemo* theApp) : mApp(theApp) {}

    void Draw(Quib::Graphics* g) override
    {
        // Later fills paint over earlier ones: background, tiles, bar, marker. ExpectedPixel
        // repeats this layout by arithmetic, so a change here needs the same change there.
        g->SetColor(Quib::Color(static_cast<int32_t>(FrameworkDemo::kBackground)));
        g->FillRect(0, 0, mWidth, mHeight);
        for (int aRow = 0; aRow < FrameworkDemo::kRows; ++aRow) {
            for (int aColumn = 0; aColumn < FrameworkDemo::kColumns; ++aColumn) {
                uint32_t aColor = mApp->IsTileOn(aColumn, aRow) ? FrameworkDemo::kTileOn : FrameworkDemo::kTileOff;
                g->SetColor(Quib::Color(static_cast<int32_t>(aColor)));
                // Tiles repeat every 72 pixels (64 plus a gap of 8), so column 2 of row 1 starts
                // at (180, 112).
                g->FillRect(FrameworkDemo::kBoardLeft + aColumn * (FrameworkDemo::kTileSize + FrameworkDemo::kTileGap),
                            FrameworkDemo::kBoardTop + aRow * (FrameworkDemo::kTileSize + FrameworkDemo::kTileGap),
                            FrameworkDemo::kTileSize, FrameworkDemo::kTileSize);
            }
        }
        g->SetColor(Quib::Color(static_cast<int32_t>(FrameworkDemo::kBarColor)));
        g->FillRect(0, FrameworkDemo::kBarTop, mWidth, FrameworkDemo::kBarHeight);
        g->SetColor(Quib::Color(static_cast<int32_t>(FrameworkDemo::kMarkerColor)));
        g->FillRect(mApp->MarkerX(), FrameworkDemo::kBarTop, FrameworkDemo::kMarkerWidth, FrameworkDemo::kBarHeight);
    }

    // The marker's place follows the update count, so each update needs a redraw.
    void Update() override { MarkDirty(); }

    void MouseDown(int x, int y, int theClickCount) override
    {
        // A count of 2 toggles as well, so a second quick press is not lost; other counts change
        // nothing.
        if (theClickCount == 1 || theClickCount == 2)
            mApp->ToggleTileAt(x + mX, y + mY);
        MarkDirty();
    }

private:
    FrameworkDemo* mApp;
};

FrameworkDemo::FrameworkDemo(int theStopAfter, bool theStayHere)
    : mTiles(kColumns * kRows, false), mStopAfter(theStopAfter), mStayHere(theStayHere)
{
    mProdName = "TesselonFramework";
    mTitle = "Tesselon (framework)";
    mRegKey = "Venmoor\\Tesselon";
}

FrameworkDemo::~FrameworkDemo()
{
    // The manager must let go of the board before it is deleted, or it would keep a dangling
    // pointer. The board is still null when Init failed or never ran.
    if (mBoard != nullptr && mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(mBoard);
    delete mBoard;
}

Quib::AppStatus FrameworkDemo::Init()
{
    // The base class goes first because the board needs the widget manager; if it fails, no board
    // is made.
    Quib::AppStatus aStatus = QuibApp::Init();
    if (aStatus != Quib::AppStatus::Ok)
        return aStatus;
    mBoard = new BoardWidget(this);
    mBoard->Resize(0, 0, mWidth, mHeight);
    mWidgetManager->AddWidget(mBoard);
    return Quib::AppStatus::Ok;
}

bool FrameworkDemo::ChangeDirHook(const char* theExeFolder)
{
    return mStayHere || QuibApp::ChangeDirHook(theExeFolder);
}

void FrameworkDemo::LoadingThreadProc()
{
    // Stands for loading art and sound: a few counted tasks.
    mNumLoadingThreadTasks = 8;
    for (int i = 0; i < 8; ++i)
        ++mCompletedLoadingThreadTasks;
}

void FrameworkDemo::UpdateFrames()
{
    QuibApp::UpdateFrames();
    // -1 means loading has not yet been seen as finished; the update count is recorded once.
    if (mLoaded && mLoadedAtUpdate < 0)
        mLoadedAtUpdate = mUpdateCount;
    // If loading is noticed at update 120 and mStopAfter is 300, shutdown comes at update 420.
    if (mStopAfter > 0 && mLoadedAtUpdate >= 0 && mUpdateCount - mLoadedAtUpdate >= mStopAfter)
        Shutdown();
}

void FrameworkDemo::ToggleTileAt(int x, int y)
{
    int aStride = kTileSize + kTileGap;
    int aColumn = (x - kBoardLeft) / aStride;
    int aRow = (y - kBoardTop) / aStride;
    // The left and top tests are needed because division truncates toward zero: x = 30 gives
    // column 0, not -1.
    if (x < kBoardLeft || y < kBoardTop || aColumn >= kColumns || aRow >= kRows)
        return;
    // Remainders 64 to 71 lie in the gap: x = 99 still hits column 0, x = 100 hits nothing.
    if ((x - kBoardLeft) % aStride >= kTileSize || (y - kBoardTop) % aStride >= kTileSize)
        return;
    // Tiles are stored row by row, as IsTileOn reads them: column 3 of row 2 is index 19.
    mTiles[aRow * kColumns + aColumn] = !mTiles[aRow * kColumns + aColumn];
}

int FrameworkDemo::MarkerX() const
{
    // Moves two pixels per update and wraps before the marker would pass the right edge. With a
    // width of 640, update 299 gives 598 and update 300 gives 0.
    return (mUpdateCount * 2) % (mWidth - kMarkerWidth);
}

void FrameworkDemo::DrawFinalFrame()
{
    // Marking everything dirty first makes the draw cover the whole screen.
    WidgetsMarkAllDirty();
    WidgetsDrawScreen();
    DisplayRedraw(nullptr);
}

uint32_t FrameworkDemo::ExpectedPixel(int x, int y) const
{
    // The bar is tested first, since it is painted last; it covers rows 430 to 449.
    if (y >= kBarTop && y < kBarTop + kBarHeight)
        return x >= MarkerX() && x < MarkerX() + kMarkerWidth ? kMarkerColor : kBarColor;
    int aStride = kTileSize + kTileGap;
    if (x >= kBoardLeft && y >= kBoardTop) {
        int aColumn = (x - kBoardLeft) / aStride;
        int aRow = (y - kBoardTop) / aStride;
        if (aColumn < kColumns && aRow < kRows && (x - kBoardLeft) % aStride < kTileSize &&
            (y - kBoardTop) % aStride < kTileSize)
            return IsTileOn(aColumn, aRow) ? kTileOn : kTileOff;
    }
    return kBackground;
}

// The state is read as it stands now, so a frame drawn before the latest update can differ at the
// marker.
std::string FrameworkDemo::CheckFrame(const Platform::PresentedFrame& theFrame) const
{
    // Sizes must agree first, since the loops below read the frame using the application's width
    // and height.
    if (theFrame.mWidth != mWidth || theFrame.mHeight != mHeight) {
        char aText[128];
        std::snprintf(aText, sizeof(aText), "frame is %d x %d, expected %d x %d", theFrame.mWidth, theFrame.mHeight,
                      mWidth, mHeight);
        return aText;
    }
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            // Alpha is forced to FF on both sides, so only red, green and blue are compared.
            uint32_t anExpected = ExpectedPixel(x, y) | 0xFF000000u;
            uint32_t anActual = theFrame.At(x, y) | 0xFF000000u;
            if (anExpected != anActual) {
                char aText[128];
                std::snprintf(aText, sizeof(aText), "pixel (%d, %d) is %08X, expected %08X", x, y, anActual, anExpected);
                return aText;
            }
        }
    }
    return std::string();
}

} // namespace Demo
