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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/DemoHarness.h"
#include "examples/showcase/FrameworkDemo.h"
#include "platform/Files.h"
#include "platform/WindowMessages.h"
#include "tests/support/TestSupport.h"

namespace {

namespace Msg = Platform::MessageId;

std::vector<std::string> DemoNames()
{
    std::vector<std::string> aNames;
    std::vector<Platform::DirEntry> anEntries;
    Platform::ListDirectory(TestSupport::SourcePath("tests/demos"), &anEntries);
    for (const Platform::DirEntry& anEntry : anEntries) {
        const std::string& aName = anEntry.mName;
        if (!anEntry.mIsDirectory && aName.size() > 4 && aName.compare(aName.size() - 4, 4, ".dmo") == 0)
            aNames.push_back(aName.substr(0, aName.size() - 4));
    }
    return aNames;
}

// A recording's input and settings, from NAME.script: one entry a line, '#' starts a comment.
//   stop N            the recording ends after N updates
//   frames U1 U2 ...  frames are taken after these updates
//   click T X Y       a left click at clock time T ms (down 20 ms, up 60 ms later)
//   move T X Y        the mouse moves to (X, Y)
//   key T K           key K (a virtual-key number) goes down and, 10 ms later, up
//   char T C          character C (a number)
//   close T           the window is asked to close
struct DemoScript {
    int32_t mStop = 0;
    std::vector<int32_t> mFrames;
    std::vector<std::pair<uint32_t, Platform::WindowMessage>> mInput;
};

bool ReadScript(const std::string& thePath, DemoScript* theScript, std::string* theError)
{
    std::ifstream aFile(thePath);
    if (!aFile) {
        *theError = "no script " + thePath;
        return false;
    }
    std::string aLine;
    int aNumber = 0;
    while (std::getline(aFile, aLine)) {
        ++aNumber;
        aLine = aLine.substr(0, aLine.find('#'));
        std::istringstream aWords(aLine);
        std::string aWord;
        if (!(aWords >> aWord))
            continue;
        uint32_t aTime = 0;
        int x = 0;
        int y = 0;
        bool anOk = true;
        if (aWord == "stop") {
            anOk = static_cast<bool>(aWords >> theScript->mStop);
        } else if (aWord == "frames") {
            int32_t anUpdate = 0;
            while (aWords >> anUpdate)
                theScript->mFrames.push_back(anUpdate);
        } else if (aWord == "click" && (aWords >> aTime >> x >> y)) {
            theScript->mInput.push_back({aTime, Platform::MakeMouseMessage(Msg::kMouseMove, x, y)});
            theScript->mInput.push_back(
                {aTime + 20, Platform::MakeMouseMessage(Msg::kLeftButtonDown, x, y, Platform::ButtonFlag::kLeft)});
            theScript->mInput.push_back({aTime + 60, Platform::MakeMouseMessage(Msg::kLeftButtonUp, x, y)});
        } else if (aWord == "move" && (aWords >> aTime >> x >> y)) {
            theScript->mInput.push_back({aTime, Platform::MakeMouseMessage(Msg::kMouseMove, x, y)});
        } else if (aWord == "key" && (aWords >> aTime >> x)) {
            theScript->mInput.push_back({aTime, Platform::MakeKeyMessage(Msg::kKeyDown, static_cast<uint8_t>(x))});
            theScript->mInput.push_back({aTime + 10, Platform::MakeKeyMessage(Msg::kKeyUp, static_cast<uint8_t>(x))});
        } else if (aWord == "char" && (aWords >> aTime >> x)) {
            theScript->mInput.push_back({aTime, Platform::MakeCharMessage(static_cast<uint8_t>(x))});
        } else if (aWord == "close" && (aWords >> aTime)) {
            theScript->mInput.push_back({aTime, Platform::MakeMessage(Msg::kClose)});
        } else {
            anOk = false;
        }
        if (!anOk) {
            *theError = thePath + " line " + std::to_string(aNumber) + ": cannot read '" + aLine + "'";
            return false;
        }
    }
    return true;
}

// The framework demonstration program with a version of its own, so that the recorded demos do
// not depend on the build's version text.
Quib::AppFactory FrameworkDemoFactory()
{
    return [] {
        auto anApp = std::make_unique<Demo::FrameworkDemo>(0, true);
        anApp->mProductVersion = "framework-demo fixture";
        return std::unique_ptr<Quib::QuibApp>(std::move(anApp));
    };
}

class Demos : public ::testing::TestWithParam<std::string> {};

TEST_P(Demos, ReplaysAsRecorded)
{
    const std::string aBase = TestSupport::SourcePath("tests/demos/" + GetParam());
    DemoScript aScript;
    std::string anError;
    ASSERT_TRUE(ReadScript(aBase + ".script", &aScript, &anError)) << anError;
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
        Quib::DemoObservations aRecorded = Quib::RunDemo(FrameworkDemoFactory(), anOptions);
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
        Quib::DemoObservations aReplayed = Quib::RunDemo(FrameworkDemoFactory(), anOptions);
        EXPECT_FALSE(aReplayed.mCommandsLeft);
        EXPECT_EQ(aReplayed.Describe(), anExpected) << "speed " << static_cast<int>(aSpeed);
    }
}

std::string TestNameOf(const ::testing::TestParamInfo<std::string>& theInfo)
{
    std::string aName;
    for (char c : theInfo.param)
        aName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return aName;
}

INSTANTIATE_TEST_SUITE_P(Demos, Demos, ::testing::ValuesIn(DemoNames()), TestNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Demos);

} // namespace
