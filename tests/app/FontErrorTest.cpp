// Font descriptor errors go through the application's fatal-error path, which a derived
// application may take over and which stays quiet once the application shuts down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/FontData.h"
#include "tests/app/AppTestSupport.h"

using namespace AppTest;

namespace {

// Feeds a deliberately malformed font descriptor to FontData::LoadText and follows the error into
// the application's ShowFatalError. The override records each text and, with mPassOn set, also
// hands it to the base, so one class serves both the takeover test and the message box test.
class FatalRecordingApp : public TestApp {
public:
    std::vector<std::string> mFatal;
    bool mPassOn = false;

    void ShowFatalError(const std::string& theErrorText) override
    {
        mFatal.push_back(theErrorText);
        if (mPassOn)
            QuibApp::ShowFatalError(theErrorText);
    }
};

const char kBroken[] = "CreateLayer Main;\nLayerSetAscent Main x;\n";
// Compared as a whole, so the file name, the line number 2, the CRLF breaks and the spelling must
// all match what is reported; the quoted command comes without its semicolon.
const char kFontError[] = "Font Descriptor Error in fonts/bad.txt\r\nInvalid Paramater Type on Line 2:\r\n\r\n"
                          "LayerSetAscent Main x";

TEST(FontErrorTest, DescriptorErrorsReachTheApplicationsFatalErrorPath)
{
    AppBed aBed;
    FatalRecordingApp anApp;
    aBed.Prepare(anApp);
    Quib::FontData aData;
    EXPECT_FALSE(aData.LoadText(&anApp, kBroken, "fonts/bad.txt"));
    ASSERT_EQ(anApp.mFatal.size(), 1u);
    EXPECT_EQ(anApp.mFatal[0], kFontError);
    EXPECT_TRUE(aBed.mMessageBoxes.ShownBoxes().empty()) << "the application decided not to show it";
}

TEST(FontErrorTest, TheBaseShowsTheBoxUntilShutDown)
{
    AppBed aBed;
    FatalRecordingApp anApp;
    anApp.mPassOn = true;
    aBed.Prepare(anApp);
    {
        Quib::FontData aData;
        EXPECT_FALSE(aData.LoadText(&anApp, kBroken, "fonts/bad.txt"));
    }
    auto aShown = aBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aShown.size(), 1u);
    EXPECT_EQ(aShown[0].mRequest.mCaption, "FATAL ERROR");
    EXPECT_EQ(aShown[0].mRequest.mText, kFontError);
    EXPECT_EQ(aShown[0].mRequest.mIcon, Platform::MessageBoxIcon::Error);
    // After Shutdown the override still runs and records a second text, but the base adds no box,
    // so the box count stays at 1.
    anApp.Shutdown();
    Quib::FontData aLater;
    EXPECT_FALSE(aLater.LoadText(&anApp, kBroken, "fonts/bad.txt"));
    EXPECT_EQ(anApp.mFatal.size(), 2u);
    EXPECT_EQ(aBed.mMessageBoxes.ShownBoxes().size(), 1u) << "no box while shutting down";
}

} // namespace
