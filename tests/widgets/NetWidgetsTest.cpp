// The widgets of the network services: the more-games button and the update-check dialog driven by
// the application's own internet manager.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/net/InternetManager.h"
#include "framework/net/MoreGamesAd.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/MoreGamesButton.h"
#include "framework/widgets/UpdateCheckDialog.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/widgets/ControlProbes.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;

namespace {

class NetApp : public WidgetTests::RecordingApp {
public:
    std::vector<std::string> mNewDialogs;
    Image* mComponent = nullptr;

    Dialog* NewDialog(int theId, bool isModal, const std::string& theHeader, const std::string& theLines,
                      const std::string& theFooter, int theButtonMode) override
    {
        mNewDialogs.push_back(std::to_string(theId) + "|" + theHeader + "|" + theLines);
        auto* aDialog =
            new Dialog(mComponent, mComponent, theId, isModal, theHeader, theLines, theFooter, theButtonMode);
        aDialog->Resize(0, 0, 200, 100);
        return aDialog;
    }
};

MemoryImage* NewPicture(uint32_t theColor)
{
    auto* anImage = new MemoryImage(nullptr);
    ControlTests::Paint(anImage, 20, 10, [theColor](int, int) { return theColor; });
    return anImage;
}

class NetWidgetsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ControlTests::Paint(&mComponent, 30, 30, [](int, int) { return 0xFF405060u; });
        mApp.mComponent = &mComponent;
        mApp.mWidgetManager = new WidgetManager(&mApp);
        mApp.mWidgetManager->SetScreenSize(640, 480);
        mApp.mActive = true;
    }

    // Draws theWidget alone on a grey canvas and gives back the pixel at (x, y).
    uint32_t PixelAfterDraw(Widget& theWidget, int x, int y)
    {
        auto aCanvas = ControlTests::MakeCanvas(theWidget.mWidth, theWidget.mHeight, 0xFF808080);
        Graphics g(aCanvas.get());
        theWidget.Draw(&g);
        return aCanvas->GetBits()[y * theWidget.mWidth + x];
    }

    NetApp mApp;
    MemoryImage mComponent{nullptr};
};

} // namespace

TEST_F(NetWidgetsTest, AMoreGamesButtonWithoutAPictureIsADisabledBlackBox)
{
    MoreGamesAd anEmpty;
    anEmpty.mUrl = "https://h/game";
    for (MoreGamesAd* anAd : {static_cast<MoreGamesAd*>(nullptr), &anEmpty}) {
        MoreGamesButton aButton(anAd);
        aButton.Resize(0, 0, 25, 15);
        EXPECT_TRUE(aButton.mDisabled);
        EXPECT_EQ(aButton.mId, 0);
        EXPECT_EQ(aButton.mButtonListener, &aButton);
        EXPECT_EQ(PixelAfterDraw(aButton, 12, 7), 0xFF000000u);
        aButton.OnButtonRelease(0);
    }
    EXPECT_TRUE(mApp.mOpenedUrls.empty());
}

TEST_F(NetWidgetsTest, AMoreGamesButtonShowsItsAdAndOpensItsPage)
{
    MoreGamesAd anAd;
    anAd.mImage = NewPicture(0xFF10A020);
    anAd.mOverImage = NewPicture(0xFFF0F020);
    anAd.mUrl = "https://h/game";
    MoreGamesButton aButton(&anAd);
    aButton.Resize(100, 100, 20, 10);
    EXPECT_FALSE(aButton.mDisabled);
    EXPECT_EQ(aButton.mButtonImage, anAd.mImage);
    EXPECT_EQ(aButton.mOverImage, anAd.mOverImage);
    EXPECT_DOUBLE_EQ(aButton.mFadeInSpeed, 0.08);
    EXPECT_DOUBLE_EQ(aButton.mFadeOutSpeed, 0.08);
    EXPECT_TRUE(aButton.mWantsHandCursor);
    EXPECT_EQ(PixelAfterDraw(aButton, 5, 5), 0xFF10A020u);
    // Not attached: nothing opens.
    aButton.OnButtonRelease(0);
    EXPECT_TRUE(mApp.mOpenedUrls.empty());
    // A click through the manager opens the page, once, and the program goes on.
    mApp.mWidgetManager->AddWidget(&aButton);
    mApp.mWidgetManager->MouseMove(105, 105);
    mApp.mWidgetManager->MouseDown(105, 105, 1);
    mApp.mWidgetManager->MouseUp(105, 105, 1);
    EXPECT_EQ(mApp.mOpenedUrls, std::vector<std::string>({"https://h/game"}));
    EXPECT_FALSE(mApp.mShutdown);
    mApp.mWidgetManager->RemoveWidget(&aButton);
}

TEST_F(NetWidgetsTest, TheUpdateCheckDialogFollowsTheApplicationsCheck)
{
    InternetManager* aManager = mApp.mInternetManager;
    ASSERT_NE(aManager, nullptr);
    const struct {
        const char* mWhy;
        const char* mServer; // null: the check is given no address
        const char* mAnswer; // null: the transfer failed
        const char* mFollowUp;
    } kCases[] = {
        {"newer version", "http://h", "0\nhttps://h/new", "10013|New Version|"},
        {"up to date", "http://h", "1\nhttps://h/new", "20013|Up to Date|"},
        {"new version without a page", "http://h", "0\n",
         "20013|Update Check Failed|The update check could not be completed."},
        {"a portal's page", "http://h", "<html>", "20013|Update Check Failed|The update check could not be completed."},
        {"no connection", "http://h", nullptr, "20013|Update Check Failed|The update check could not be completed."},
        {"no server set", nullptr, nullptr,
         "20013|Update Check Failed|No update server is set for this copy of the game, so nothing was asked."},
    };
    for (const auto& aCase : kCases) {
        mApp.mNewDialogs.clear();
        auto* aCheck = new UpdateCheckDialog(&mComponent, &mComponent, &mComponent, 13);
        mApp.AddDialog(13, aCheck);
        if (aCase.mServer == nullptr) {
            aManager->StartUpdateCheck("");
        } else {
            // As if the request had been sent and answered (or had failed).
            aManager->mNoUpdateServer = false;
            aManager->mResponseHandled = false;
            aManager->mResponseRejected = false;
            aManager->mUpdateTransfer.mResult = TRANSFER_PENDING;
            aCheck->Update();
            EXPECT_TRUE(mApp.mNewDialogs.empty()) << aCase.mWhy;
            aManager->mUpdateTransfer.mContent = aCase.mAnswer != nullptr ? aCase.mAnswer : "";
            aManager->mUpdateTransfer.mResult = aCase.mAnswer != nullptr ? TRANSFER_DONE : TRANSFER_CONNECT_FAILED;
        }
        aCheck->Update();
        aCheck->Update();
        ASSERT_EQ(mApp.mNewDialogs.size(), 1u) << aCase.mWhy;
        EXPECT_EQ(mApp.mNewDialogs[0].substr(0, std::string(aCase.mFollowUp).size()), aCase.mFollowUp) << aCase.mWhy;
        mApp.KillDialog(13);
        mApp.KillDialog(10013);
        mApp.KillDialog(20013);
        mApp.FlushDeletedWidgets();
    }
}

TEST_F(NetWidgetsTest, AcceptingTheUpdateOpensItsPageAndQuitsOnlyWhenThePageOpened)
{
    InternetManager* aManager = mApp.mInternetManager;
    aManager->mUpdateTransfer.mContent = "0\nhttps://h/new";
    aManager->mUpdateTransfer.mResult = TRANSFER_DONE;
    mApp.OpenUpdateURLAndQuit();
    EXPECT_EQ(mApp.mOpenedUrls, std::vector<std::string>({"https://h/new"}));
    EXPECT_TRUE(mApp.mShutdown);

    // With no page in the answer there is nothing to open, and the program goes on.
    NetApp anOther;
    anOther.mInternetManager->mUpdateTransfer.mContent = "0\n";
    anOther.mInternetManager->mUpdateTransfer.mResult = TRANSFER_DONE;
    anOther.OpenUpdateURLAndQuit();
    EXPECT_TRUE(anOther.mOpenedUrls.empty());
    EXPECT_FALSE(anOther.mShutdown);
}
