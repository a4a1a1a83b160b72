// Sliders: dragging the thumb, notifications on drag and release, cursor changes, the tiled track.
#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Slider.h"
#include "tests/widgets/ControlProbes.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using ControlTests::LogListener;
using Log = std::vector<std::string>;

namespace {

class SliderTest : public ::testing::Test {
protected:
    WidgetTests::RecordingApp mApp;
    MemoryImage mTrack{nullptr};
    MemoryImage mThumb{nullptr};
    LogListener mListener;

    void SetUp() override
    {
        // A 30 x 6 track: left third red, middle third striped green, right third blue.
        ControlTests::Paint(&mTrack, 30, 6, [](int x, int y) -> uint32_t {
            if (x < 10)
                return 0xFFC03030;
            if (x < 20)
                return (x + y) % 2 ? 0xFF30C030 : 0xFF208020;
            return 0xFF3030C0;
        });
        // A 10 x 12 thumb with a dark frame.
        ControlTests::Paint(&mThumb, 10, 12, [](int x, int y) -> uint32_t {
            return x == 0 || y == 0 || x == 9 || y == 11 ? 0xFF101010 : 0xFFE0E0A0;
        });
    }
};

} // namespace

TEST_F(SliderTest, ScriptedDragsAndReleases)
{
    Slider aSlider(&mTrack, &mThumb, 3, &mListener);
    aSlider.Resize(0, 0, 110, 20); // the thumb's left edge is 100 x value
    struct Step {
        const char* mEvent; // D press, M drag, U release, V set value
        int mX;
        double mValueAfter;
        Log mLog;
    };
    const Step kSteps[] = {
        {"D", 50, 0.0, {}},              // off the thumb (0..9): nothing, no jump
        {"M", 60, 0.0, {}},              // not dragging
        {"U", 60, 0.0, {"Slider(3,0)"}}, // every release reports, dragged or not
        {"D", 5, 0.0, {}},               // on the thumb, grabbed 5 px in
        {"M", 55, 0.5, {"Slider(3,0.5)"}},
        {"M", 55, 0.5, {}},                // unchanged: no report
        {"M", 500, 1.0, {"Slider(3,1)"}},  // beyond the right end: exactly 1
        {"M", -500, 0.0, {"Slider(3,0)"}}, // beyond the left end: exactly 0
        {"M", 30, 0.25, {"Slider(3,0.25)"}},
        {"U", 30, 0.25, {"Slider(3,0.25)"}},
        {"M", 80, 0.25, {}}, // released: no more dragging
        {"V", 7, 7.0, {}},   // SetValue neither clamps nor reports
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(testing::Message() << s.mEvent << " " << s.mX);
        switch (s.mEvent[0]) {
        case 'D':
            aSlider.MouseDown(s.mX, 10, 1);
            break;
        case 'M':
            aSlider.MouseDrag(s.mX, 10);
            break;
        case 'U':
            aSlider.MouseUp(s.mX, 10, 1);
            break;
        case 'V':
            aSlider.SetValue(s.mX);
            break;
        }
        EXPECT_DOUBLE_EQ(aSlider.mValue, s.mValueAfter);
        EXPECT_EQ(mListener.Take(), s.mLog);
        EXPECT_FALSE(aSlider.mIsDown) << "the slider's press does not count as held";
    }
}

TEST_F(SliderTest, CursorFollowsTheThumb)
{
    Slider aSlider(&mTrack, &mThumb, 3, &mListener);
    aSlider.Resize(0, 0, 110, 20);
    aSlider.SetValue(0.5); // thumb 50..59
    aSlider.MouseMove(55, 3);
    EXPECT_EQ(mApp.mCursorKind, CURSOR_DRAGGING);
    aSlider.MouseMove(20, 3);
    EXPECT_EQ(mApp.mCursorKind, CURSOR_POINTER);
    aSlider.MouseDown(52, 3, 1);
    EXPECT_EQ(mApp.mCursorKind, CURSOR_DRAGGING);
    aSlider.MouseLeave();
    EXPECT_EQ(mApp.mCursorKind, CURSOR_DRAGGING) << "leaving while dragging keeps the grab";
    EXPECT_TRUE(aSlider.mDragging);
    aSlider.MouseUp(52, 3, 1);
    EXPECT_EQ(mApp.mCursorKind, CURSOR_POINTER);
    aSlider.MouseEnter();
    aSlider.MouseMove(55, 3);
    aSlider.MouseLeave();
    EXPECT_EQ(mApp.mCursorKind, CURSOR_POINTER);
}

// A slider no wider than its thumb has no travel: a drag must not divide by zero.
TEST_F(SliderTest, NoTravelNoDivision)
{
    Slider aSlider(&mTrack, &mThumb, 3, &mListener);
    aSlider.Resize(0, 0, 10, 20);
    aSlider.MouseDown(3, 5, 1);
    aSlider.MouseDrag(40, 5);
    EXPECT_EQ(aSlider.mValue, 0.0);
    EXPECT_TRUE(mListener.Take().empty());
}

TEST_F(SliderTest, GoldenTrackInThirds)
{
    auto aCanvas = ControlTests::MakeCanvas(80, 50);
    Slider aSlider(&mTrack, &mThumb, 3, &mListener);
    aSlider.Resize(2, 2, 75, 16); // middle tiled 5 times, cut at 65
    aSlider.SetValue(0.5);
    ControlTests::DrawWidget(aCanvas.get(), &aSlider);
    Slider aShort(&mTrack, &mThumb, 4, &mListener);
    aShort.Resize(2, 22, 30, 16); // exactly the three thirds
    ControlTests::DrawWidget(aCanvas.get(), &aShort);
    // A track narrower than 3 pixels has no thirds: only the thumb is drawn.
    MemoryImage aThin(nullptr);
    ControlTests::Paint(&aThin, 2, 6, [](int, int) -> uint32_t { return 0xFFFF00FF; });
    Slider aThinSlider(&aThin, &mThumb, 5, nullptr);
    aThinSlider.Resize(40, 22, 38, 16);
    aThinSlider.SetValue(1.0);
    ControlTests::DrawWidget(aCanvas.get(), &aThinSlider);
    EXPECT_TRUE(ControlTests::MatchesWidgetGolden("sliders", aCanvas.get()));
}
