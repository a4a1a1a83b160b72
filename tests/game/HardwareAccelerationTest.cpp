// The options dialog's "Hardware Acceleration" box on a machine with a 3D device: the start-up
// test chooses the path, and the box switches it while the game runs.
#include <gtest/gtest.h>

#include "framework/graphics/D3DTester.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Checkbox.h"
#include "game/OptionsDialog.h"
#include "game/ResourceTables.h"
#include "tests/game/GameTestSupport.h"
#include "tests/graphics/FakeDevice3D.h"

using namespace GameTest;

namespace {

// The headless window system, its display with a (recording) 3D device.
class Windows3D : public Platform::HeadlessWindowSystem {
public:
    DisplayTest::FakeDevice3D mDevice;
    DisplayTest::Display3D mDisplay3D{&mDevice};

    Windows3D()
    {
        // What a working card reads back in the capability test's five drawings.
        auto aBlock = [](uint32_t theArgb) { return std::vector<uint32_t>(100 * 100, theArgb); };
        std::vector<uint32_t> aStripes = aBlock(0xFF000000);
        for (int y = 0; y < 62; ++y)
            for (int x = 1; x < 62; x += 2)
                aStripes[size_t(y) * 100 + x] = 0xFFFFFFFF;
        mDevice.mReadBacks = {aBlock(0xFF7F007F), aBlock(0xFF808080), aBlock(0xFF808080), aBlock(0xFF7F007F), aStripes};
    }
    Platform::Display& GetDisplay() override { return mDisplay3D; }
};

// Draws a rectangle on the screen as the game would and says whether the 3D device got it.
bool DrawsThrough3D(GameApp& theGame, Windows3D& theWindows)
{
    const size_t aBefore = theWindows.mDevice.mPrimitives.size();
    Quib::Graphics g(theGame.mDDInterface->GetScreenImage());
    g.SetColor(Quib::Color(200, 100, 50));
    g.FillRect(10, 10, 20, 20);
    return theWindows.mDevice.mPrimitives.size() > aBefore;
}

OptionsDialog* OpenOptions(TestGame* theGame)
{
    ShowOptionsDialog(theGame, false);
    return dynamic_cast<OptionsDialog*>(theGame->GetDialog(DIALOG_OPTIONS));
}

} // namespace

TEST(HardwareAcceleration, AGoodCardStartsIn3DAndTheBoxSwitchesThePath)
{
    GameBed aBed;
    Windows3D aWindows;
    Platform::InstallWindowSystem(&aWindows);
    auto aGame = aBed.Start();
    ASSERT_NE(aGame->mDDInterface, nullptr);
    ASSERT_NE(aGame->mDDInterface->mD3DTester, nullptr) << "the game asks for the capability test";
    EXPECT_EQ(aGame->mDDInterface->mD3DTester->mFailureReason, "");
    EXPECT_EQ(aGame->mDDInterface->mD3DTester->mWarning, "");
    EXPECT_TRUE(aGame->Is3DRecommended());
    EXPECT_TRUE(aGame->Is3DAccelerated()) << "a clean verdict switches 3D on by itself";
    EXPECT_TRUE(DrawsThrough3D(*aGame, aWindows));

    // Off through the box: the display is set up again in software.
    OptionsDialog* aDialog = OpenOptions(aGame.get());
    ASSERT_NE(aDialog, nullptr);
    EXPECT_TRUE(aDialog->m3DCheckbox->mChecked);
    aDialog->m3DCheckbox->SetChecked(false, true);
    aGame->OnButtonRelease(2000 + DIALOG_OPTIONS);
    EXPECT_FALSE(aGame->Is3DAccelerated());
    EXPECT_FALSE(DrawsThrough3D(*aGame, aWindows));

    // And on again, with no warning to give.
    aDialog = OpenOptions(aGame.get());
    ASSERT_NE(aDialog, nullptr);
    EXPECT_FALSE(aDialog->m3DCheckbox->mChecked);
    aDialog->m3DCheckbox->SetChecked(true, true);
    EXPECT_TRUE(aDialog->m3DCheckbox->mChecked);
    EXPECT_EQ(aGame->GetDialog(DIALOG_3D_MESSAGE), nullptr);
    aGame->OnButtonRelease(2000 + DIALOG_OPTIONS);
    EXPECT_TRUE(aGame->Is3DAccelerated());
    EXPECT_TRUE(DrawsThrough3D(*aGame, aWindows));
    aGame.reset();
}

TEST(HardwareAcceleration, AnUnknownCardStaysInSoftwareUntilThePlayerAsks)
{
    GameBed aBed;
    Windows3D aWindows;
    aWindows.mDevice.mInfo.mDescription = "llvmpipe (LLVM 15.0.6, 256 bits)";
    Platform::InstallWindowSystem(&aWindows);
    auto aGame = aBed.Start();
    EXPECT_EQ(aGame->mDDInterface->mD3DTester->mWarning, "Unsupported video card: llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_TRUE(aGame->Is3DSupported());
    EXPECT_FALSE(aGame->Is3DRecommended());
    EXPECT_FALSE(aGame->Is3DAccelerated()) << "a fresh warning keeps the software path";
    EXPECT_FALSE(DrawsThrough3D(*aGame, aWindows));

    OptionsDialog* aDialog = OpenOptions(aGame.get());
    ASSERT_NE(aDialog, nullptr);
    aDialog->m3DCheckbox->SetChecked(true, true);
    EXPECT_TRUE(aDialog->m3DCheckbox->mChecked) << "supported: the box stays, with a warning";
    ASSERT_NE(aGame->GetDialog(DIALOG_3D_MESSAGE), nullptr);
    EXPECT_EQ(aGame->GetDialog(DIALOG_3D_MESSAGE)->mDialogHeader, "WARNING");
    aGame->KillDialog(DIALOG_3D_MESSAGE);
    aGame->OnButtonRelease(2000 + DIALOG_OPTIONS);
    EXPECT_TRUE(aGame->Is3DAccelerated());
    EXPECT_TRUE(DrawsThrough3D(*aGame, aWindows));
    aGame.reset();
}
