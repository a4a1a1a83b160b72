// Records a demo that this build's game plays back, for the test of the installed program: the
// input of a demo script (tests/demos/game/NAME.script) on the game with this build's version (a
// program refuses a demo of another), reading the data folder DATA and writing into a scratch
// folder laid over it, as a first start does.
//
//   install_demo_recorder DATA SCRIPT OUT.dmo
#include <cstdio>
#include <memory>
#include <string>

#include "framework/app/BuildInfo.h"
#include "framework/app/DemoHarness.h"
#include "platform/Files.h"
#include "tests/game/DemoGame.h"
#include "tests/support/DemoScript.h"
#include "tests/support/TestSupport.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: install_demo_recorder DATA SCRIPT OUT.dmo\n");
        return 2;
    }
    TestSupport::DemoScript aScript;
    std::string anError;
    if (!TestSupport::ReadDemoScript(argv[2], &aScript, &anError)) {
        std::fprintf(stderr, "install_demo_recorder: %s\n", anError.c_str());
        return 1;
    }
    int aStatus = 0;
    {
        TestSupport::TempDir aScratch;
        Platform::SetWritableFolder(aScratch.Path());
        Quib::DemoRunOptions anOptions;
        anOptions.mRecord = true;
        anOptions.mDemoFile = Platform::PathFromFolder(Platform::CurrentDirectory(), argv[3]);
        anOptions.mScript = aScript.mInput;
        anOptions.mStopAtUpdate = aScript.mStop;
        anOptions.mSpeed = Quib::DemoSpeed::Normal;
        anOptions.mWorkFolder = argv[1];
        Quib::DemoObservations aRun = Quib::RunDemo(
            [] {
                auto aGame = std::make_unique<GameTest::DemoGame>();
                aGame->mProductVersion = Quib::BuildProductVersion();
                return std::unique_ptr<Quib::QuibApp>(aGame.release());
            },
            anOptions);
        Platform::SetWritableFolder("");
        if (aRun.mStatus != Quib::AppStatus::Ok || !aRun.mProblem.empty() || !aRun.mDemoError.empty()) {
            std::fprintf(stderr, "install_demo_recorder: the recording failed:\n%s\n", aRun.Describe().c_str());
            aStatus = 1;
        }
    }
    return aStatus;
}
