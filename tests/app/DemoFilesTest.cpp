// End-to-end tests: every demo in tests/demos/ is replayed headless to its end, and what the
// program wrote, played and drew must equal the demo's .expected file. One test per demo file.
//
// Each demo NAME has three files: NAME.dmo (the recording), NAME.expected (the observations, as
// DemoObservations::Describe prints them) and NAME.script (the input it was recorded from). To
// record them again after an intended change of the program:
//   TESSELON_RECORD_DEMOS=1 build/tests/app/app_tests --gtest_filter='Demos/*'
// then look at the difference of the .expected files and commit them. TESSELON_DEMO_FRAMES=<folder>
// also writes the frames taken as PNG files there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "examples/showcase/Showcase.h"
#include "framework/app/DemoHarness.h"
#include "platform/Files.h"
#include "platform/WindowMessages.h"
#include "tests/support/DemoScript.h"
#include "tests/support/TestSupport.h"

namespace {

// The framework showcase with a version of its own, so that the recorded demos do
// not depend on the build's version text.
Quib::AppFactory ShowcaseFactory()
{
    return [] {
        auto anApp = std::make_unique<Examples::Showcase>(0, true);
        anApp->mProductVersion = "framework-demo fixture";
        return std::unique_ptr<Quib::QuibApp>(std::move(anApp));
    };
}

class Demos : public ::testing::TestWithParam<std::string> { };

TEST_P(Demos, ReplaysAsRecorded)
{
    const std::string aBase = TestSupport::SourcePath("tests/demos/" + GetParam());
    TestSupport::DemoScript aScript;
    std::string anError;
    ASSERT_TRUE(TestSupport::ReadDemoScript(aBase + ".script", &aScript, &anError)) << anError;
    const char* aFrames = std::getenv("TESSELON_DEMO_FRAMES");

    if (std::getenv("TESSELON_RECORD_DEMOS") != nullptr) {
        TestSupport::TempDir aDir;
        Quib::DemoRunOptions anOptions;
        anOptions.mRecord = true;
        anOptions.mDemoFile = aBase + ".dmo";
        anOptions.mScript = aScript.mInput;
        anOptions.mStopAtUpdate = aScript.mStop;
        anOptions.mFrameUpdates = aScript.mFrames;
        anOptions.mWorkFolder = aDir.Path();
        Quib::DemoObservations aRecorded = Quib::RunDemo(ShowcaseFactory(), anOptions);
        ASSERT_EQ(aRecorded.mStatus, Quib::AppStatus::Ok) << aRecorded.Describe();
        TestSupport::WriteFileText(aBase + ".expected", aRecorded.Describe());
    }

    const std::string anExpected = TestSupport::ReadFileText(aBase + ".expected");
    ASSERT_FALSE(anExpected.empty()) << "no " << aBase << ".expected";
    for (Quib::DemoSpeed aSpeed : {Quib::DemoSpeed::FastForward, Quib::DemoSpeed::Normal}) {
        TestSupport::TempDir aDir;
        Quib::DemoRunOptions anOptions;
        anOptions.mDemoFile = aBase + ".dmo";
        anOptions.mSpeed = aSpeed;
        anOptions.mFrameUpdates = aScript.mFrames;
        anOptions.mWorkFolder = aDir.Path();
        if (aFrames != nullptr && aSpeed == Quib::DemoSpeed::FastForward) {
            anOptions.mFrameFolder = std::string(aFrames) + "/" + GetParam();
            Platform::MakeDirectories(anOptions.mFrameFolder);
        }
        Quib::DemoObservations aReplayed = Quib::RunDemo(ShowcaseFactory(), anOptions);
        EXPECT_FALSE(aReplayed.mCommandsLeft);
        EXPECT_EQ(aReplayed.Describe(), anExpected) << "speed " << static_cast<int>(aSpeed);
    }
}

INSTANTIATE_TEST_SUITE_P(Demos, Demos, ::testing::ValuesIn(TestSupport::DemoNames("tests/demos")),
                         TestSupport::DemoTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Demos);

} // namespace
