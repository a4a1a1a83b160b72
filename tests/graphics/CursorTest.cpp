// The software cursor: its area and save-area geometry, what each move costs, that the shown frame
// holds the background plus the cursor at its place and nothing of earlier places, presenting with
// the cursor, and a cursor thread moving it while frames are drawn.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "tests/graphics/DisplayTestSupport.h"

using namespace Quib;

namespace {

class CursorFixture : public ::testing::Test {
protected:
    Platform::HeadlessDisplay mPlatform;
    std::unique_ptr<DDInterface> mDD = std::make_unique<DDInterface>(nullptr);
    std::unique_ptr<DDImage> mCursor;
    std::vector<uint32_t> mFrame;

    void SetUp() override
    {
        ASSERT_EQ(mDD->Init(&mPlatform, true, 640, 480, 16), RESULT_OK);
        // A 32 x 32 arrow-ish cursor: an opaque body, a translucent rim, transparent corners.
        std::vector<uint32_t> aPixels(32 * 32, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int d = std::abs(x - 16) + std::abs(y - 16);
                if (d < 12)
                    aPixels[y * 32 + x] = 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8);
                else if (d < 15)
                    aPixels[y * 32 + x] = 0x80FFFFFF;
            }
        mCursor = std::make_unique<DDImage>(mDD.get());
        mCursor->SetBits(aPixels.data(), 32, 32);
        DrawFrame(0);
    }

    void TearDown() override
    {
        mCursor.reset();
        mDD.reset();
    }

    // A frame on the screen image, presented into the primary.
    void DrawFrame(int theShift)
    {
        mFrame.assign(640 * 480, 0);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                mFrame[size_t(y) * 640 + x] =
                    0xFF000000u | uint32_t(((x + theShift) * 3) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | 0x40;
        DDImage* aScreen = mDD->GetScreenImage();
        ASSERT_TRUE(aScreen->LockSurface());
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                reinterpret_cast<uint32_t*>(aScreen->mLockDesc.mBits + y * aScreen->mLockDesc.mPitch)[x] =
                    mFrame[size_t(y) * 640 + x] & 0xFFFFFF;
        aScreen->UnlockSurface();
        aScreen->FreeMemoryPixels();
        ASSERT_TRUE(mDD->Redraw(nullptr));
    }

    // The frame with the cursor drawn centred on (x, y) by the same loops, as opaque ARGB.
    std::vector<uint32_t> Expected(int32_t theX, int32_t theY, bool theWithCursor = true)
    {
        auto aCopy = DisplayTest::SurfaceImage(*mDD, mFrame, 640, 480);
        if (theWithCursor) {
            Graphics g(aCopy.get());
            g.DrawImage(mCursor.get(), theX - 16, theY - 16);
        }
        const uint32_t* aBits = aCopy->GetBits();
        return std::vector<uint32_t>(aBits, aBits + 640 * 480);
    }

    std::vector<uint32_t> Shown() { return Platform::FrameOfSurface(*mDD->mPrimarySurface).mPixels; }

    // The first differing pixel as text, or "" when the two are equal.
    static std::string Difference(const std::vector<uint32_t>& theShown, const std::vector<uint32_t>& theExpected)
    {
        for (size_t i = 0; i < theExpected.size(); ++i)
            if (theShown[i] != theExpected[i])
                return "first difference at (" + std::to_string(i % 640) + ", " + std::to_string(i / 640) + ")";
        return "";
    }
};

} // namespace

TEST_F(CursorFixture, AreaGeometry)
{
    const struct {
        int32_t x, y;
        Rect mTarget, mSave;
    } kCases[] = {
        {10, 10, Rect(0, 0, 42, 42), Rect(22, 22, 42, 42)},
        {630, 470, Rect(598, 438, 42, 42), Rect(0, 0, 42, 42)},
        {320, 240, Rect(288, 208, 64, 64), Rect(0, 0, 64, 64)},
        {-40, 100, Rect(0, 0, 0, 0), Rect(8, -68, 0, 0)},
    };
    for (const auto& c : kCases) {
        Rect aTarget, aSave;
        mDD->PlaceCursorArea(c.x, c.y, true, &aTarget, &aSave);
        EXPECT_EQ(aTarget, c.mTarget) << c.x << "," << c.y;
        if (c.mTarget.mWidth > 0) {
            EXPECT_EQ(aSave, c.mSave) << c.x << "," << c.y;
        }
    }
}

TEST_F(CursorFixture, MovesShowTheCursorOnlyAtItsPlaceWithinTheirBudget)
{
    mDD->SetCursorImage(mCursor.get());
    mDD->SetCursorPos(320, 240);
    EXPECT_TRUE(mDD->mCursorDrawn);
    EXPECT_EQ(Difference(Shown(), Expected(320, 240)), "");

    // clang-format off
    const struct {
        int32_t x, y;
        uint64_t mBlits, mDraws;
    } kMoves[] = {
        {325, 243, 5, 2},   // overlapping areas: one more blit and the cursor drawn into the old area
        {425, 243, 4, 1},   // no overlap
        {420, 300, 5, 2},
        {12, 9, 4, 1},      // partly outside the frame
        {3, 3, 5, 2},
        {637, 478, 4, 1},
    };
    // clang-format on
    for (const auto& m : kMoves) {
        const uint64_t aBlits = mDD->mCursorBltCount, aDraws = mDD->mCursorDrawCount;
        mDD->SetCursorPos(m.x, m.y);
        EXPECT_EQ(mDD->mCursorBltCount - aBlits, m.mBlits) << "to " << m.x << "," << m.y;
        EXPECT_EQ(mDD->mCursorDrawCount - aDraws, m.mDraws) << "to " << m.x << "," << m.y;
        EXPECT_EQ(Difference(Shown(), Expected(m.x, m.y)), "") << "to " << m.x << "," << m.y;
    }

    const uint64_t aBlits = mDD->mCursorBltCount;
    mDD->SetCursorPos(637, 478);
    mDD->SetCursorImage(mCursor.get());
    EXPECT_EQ(mDD->mCursorBltCount, aBlits) << "the same place and image again cost nothing";
}

TEST_F(CursorFixture, NoImageTakesTheCursorOffAndOnlyRecordsPositions)
{
    mDD->SetCursorImage(mCursor.get());
    mDD->SetCursorPos(100, 100);
    mDD->SetCursorImage(nullptr);
    EXPECT_FALSE(mDD->mCursorDrawn);
    EXPECT_EQ(Difference(Shown(), Expected(0, 0, false)), "");
    const uint64_t aBlits = mDD->mCursorBltCount;
    mDD->SetCursorPos(200, 150);
    EXPECT_EQ(mDD->mCursorBltCount, aBlits);
    EXPECT_EQ(mDD->mCursorX, 200);
    EXPECT_EQ(mDD->mCursorY, 150);
    mDD->SetCursorImage(mCursor.get());
    EXPECT_EQ(Difference(Shown(), Expected(200, 150)), "") << "shown again where it was recorded";
}

TEST_F(CursorFixture, PresentedFramesCarryTheCursorButTheDrawSurfaceDoesNot)
{
    mDD->SetCursorImage(mCursor.get());
    mDD->SetCursorPos(50, 60);
    DrawFrame(7);
    EXPECT_TRUE(mDD->mCursorDrawn);
    EXPECT_EQ(Difference(Shown(), Expected(50, 60)), "");
    const uint32_t* aScreen = mDD->GetScreenImage()->GetBits();
    EXPECT_EQ(Difference(std::vector<uint32_t>(aScreen, aScreen + 640 * 480), Expected(0, 0, false)), "");
    mDD->GetScreenImage()->FreeMemoryPixels();
    // The background saved by the present is the new frame's, so a move leaves no old frame behind.
    mDD->SetCursorPos(150, 160);
    EXPECT_EQ(Difference(Shown(), Expected(150, 160)), "");
}

TEST_F(CursorFixture, FullScreenFlipsWithTheCursor)
{
    ASSERT_EQ(mDD->Init(&mPlatform, false, 640, 480, 32), RESULT_OK);
    mDD->SetCursorImage(mCursor.get());
    mDD->SetCursorPos(300, 200);
    DrawFrame(3);
    EXPECT_EQ(Difference(Shown(), Expected(300, 200)), "");
    mDD->SetCursorPos(310, 190);
    EXPECT_EQ(Difference(Shown(), Expected(310, 190)), "");
}

TEST_F(CursorFixture, CursorThreadMovesWhileFramesAreDrawn)
{
    mDD->SetCursorImage(mCursor.get());
    std::atomic<bool> aStop{false};
    std::thread aCursorThread([&] {
        for (int i = 0; !aStop; ++i)
            mDD->SetCursorPos(100 + (i * 7) % 400, 80 + (i * 3) % 300);
    });
    for (int aFrame = 0; aFrame < 20; ++aFrame) {
        DrawFrame(aFrame);
        mPlatform.Present();
    }
    aStop = true;
    aCursorThread.join();
    mDD->SetCursorPos(333, 222);
    EXPECT_EQ(Difference(Shown(), Expected(333, 222)), "");
}
