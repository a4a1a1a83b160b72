// Demos record what transfers answered and replay it with no network at all: a run that checks for
// updates and downloads ad pictures from the loopback server is recorded, the server is stopped,
// and the replay must see, decide and write exactly what the recording did.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "framework/app/DemoFile.h"
#include "framework/app/DemoHarness.h"
#include "framework/net/InternetManager.h"
#include "framework/util/Buffer.h"
#include "framework/util/StringUtils.h"
#include "platform/Files.h"
#include "platform/WebAddress.h"
#include "tests/net/LoopbackServer.h"
#include "tests/support/Golden.h"
#include "tests/support/TestSupport.h"

using namespace Quib;
using NetTest::LoopbackServer;
using NetTest::Peer;

namespace {

// Starts a check and a transfer of its own at update 2, notes every change it sees, and ends
// itself a few updates after everything has gone quiet, writing its notes.
class NetDemoApp : public QuibApp {
public:
    explicit NetDemoApp(const std::string& theServer) : mServer(theServer)
    {
        mProdName = "NetDemo";
        mRegKey = "Venmoor\\NetDemo";
        mProductVersion = "net-demo 1";
    }

    bool ChangeDirHook(const char*) override { return true; }

    void UpdateFrames() override
    {
        QuibApp::UpdateFrames();
        if (mShutdown)
            return;
        if (mUpdateCount == 2) {
            mInternetManager->StartUpdateCheck(mServer + "/check/update?prod=NetDemo");
            mHTTPTransfer->Get(mServer + "/hello.txt");
        }
        if (mUpdateCount < 2)
            return;
        int aStatus = mInternetManager->GetUpdateCheckStatus();
        if (aStatus != mLastStatus) {
            Note(FormatString("status %d", aStatus));
            mLastStatus = aStatus;
            if (aStatus == InternetManager::CHECK_DONE) {
                mInternetManager->PruneDownloadQueue();
                Note(FormatString("up to date %d, page %s", mInternetManager->IsUpToDate() ? 1 : 0,
                                  mInternetManager->GetUpdateUrl().c_str()));
            }
        }
        int32_t aResult = mHTTPTransfer->GetResultCode();
        if (aResult != mLastResult) {
            Note(std::string(TransferResultName(aResult)) + " " + mHTTPTransfer->GetContent());
            mLastResult = aResult;
        }
        bool isBusy = aStatus == InternetManager::CHECK_PENDING || aResult == TRANSFER_PENDING ||
                      !mInternetManager->mDownloadQueue.empty();
        for (HTTPTransfer& aTransfer : mInternetManager->mAdTransfers)
            isBusy = isBusy || aTransfer.mResult != TRANSFER_IDLE;
        if (isBusy) {
            mQuietUpdates = 0;
            // The network works in real time; the program's clock does not wait for it.
            if (!mPlayingDemo)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        if (++mQuietUpdates == 5) {
            Note(OpenURL("https://h/more-games") ? "page opened" : "page not opened");
            for (const AdEntry& anAd : mInternetManager->mAdList)
                Note(anAd.ToString() + FormatString("valid %d", FileExists(anAd.mFiles.front()) ? 1 : 0));
            Buffer aBuffer;
            aBuffer.WriteLine(mLog);
            WriteBufferToFile("netlog.txt", &aBuffer);
            Shutdown();
        }
    }

    void Note(const std::string& theText) { mLog += FormatString("%d: ", mUpdateCount) + theText + "\n"; }

    std::string mServer;
    std::string mLog;
    int mLastStatus = -1;
    int32_t mLastResult = -1;
    int mQuietUpdates = 0;
};

std::string PngBytes()
{
    TestSupport::TempDir aDir;
    const uint32_t aPixels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    TestSupport::WritePngArgb(aDir.File("p.png"), aPixels, 2, 2);
    return TestSupport::ReadFileText(aDir.File("p.png"));
}

std::string WrittenText(const DemoObservations& theObs, const std::string& thePath)
{
    for (const DemoObservations::FileWrite& aWrite : theObs.mFilesWritten)
        if (aWrite.mPath == thePath)
            return std::string(aWrite.mData.begin(), aWrite.mData.end());
    return std::string();
}

} // namespace

TEST(NetDemoTest, TransferResultsReplayWithoutTheNetwork)
{
    TestSupport::TempDir aDir;
    const std::string aPng = PngBytes();
    LoopbackServer aServer([aPng](Peer& thePeer, const std::string& theRequest) {
        std::string aPath = theRequest.substr(4, theRequest.find(' ', 4) - 4);
        std::string aBody;
        if (aPath.compare(0, 14, "/check/update?") == 0)
            aBody = "0\nhttps://h/new-version\nmore https://h/a k1 | ads/a.png\nmore https://h/b k2 | ads/b.png\n";
        else if (aPath == "/check/ads/a.png")
            aBody = aPng;
        else if (aPath == "/hello.txt")
            aBody = "hello";
        else
            return (void)thePeer.Send("HTTP/1.0 404 Not Found\r\n\r\n");
        // Slowly enough that results arrive over several updates.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        thePeer.Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(aBody.size()) + "\r\n\r\n" + aBody);
    });
    const std::string aServerUrl = aServer.Url("");
    AppFactory aFactory = [aServerUrl] { return std::unique_ptr<QuibApp>(new NetDemoApp(aServerUrl)); };
    Platform::RecordingWebBrowser aBrowser;
    Platform::ScopedWebBrowser aScopedBrowser(&aBrowser);

    DemoRunOptions aRecording;
    aRecording.mDemoFile = aDir.File("net.dmo");
    aRecording.mRecord = true;
    aRecording.mWorkFolder = aDir.Path();
    DemoObservations aRecorded = RunDemo(aFactory, aRecording);
    ASSERT_EQ(aRecorded.mStatus, AppStatus::Ok) << aRecorded.mProblem;
    ASSERT_TRUE(aRecorded.mProblem.empty()) << aRecorded.mProblem;
    std::string aLog = WrittenText(aRecorded, "netlog.txt");
    EXPECT_NE(aLog.find("TRANSFER_DONE hello"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("up to date 0, page https://h/new-version"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("more https://h/a k1 | ads/a.png | 1 0 valid 1"), std::string::npos) << aLog;
    EXPECT_NE(aLog.find("more https://h/b k2 | ads/b.png | 1 0 valid 0"), std::string::npos) << aLog;
    EXPECT_EQ(TestSupport::ReadFileText(aDir.File("ads/a.png")), aPng);
    EXPECT_NE(aLog.find("page opened"), std::string::npos) << aLog;

    // The recording holds the results with their bodies.
    std::vector<uint8_t> aBytes;
    ASSERT_TRUE(Platform::ReadWholeFile(aDir.File("net.dmo"), &aBytes));
    DemoFileData aData;
    std::string anError;
    ASSERT_TRUE(ParseDemoFile(aBytes.data(), aBytes.size(), nullptr, &aData, &anError)) << anError;

    // No network, and nothing of the recording's downloads on disk: the replay must not notice.
    const int aConnections = aServer.Connections();
    aServer.Stop();
    std::filesystem::remove_all(aDir.File("ads"));
    DemoRunOptions aReplay;
    aReplay.mDemoFile = aDir.File("net.dmo");
    aReplay.mWorkFolder = aDir.Path();
    for (DemoSpeed aSpeed : {DemoSpeed::Normal, DemoSpeed::FastForward}) {
        aReplay.mSpeed = aSpeed;
        DemoObservations aReplayed = RunDemo(aFactory, aReplay);
        EXPECT_EQ(aReplayed.mDemoError, "");
        EXPECT_EQ(WrittenText(aReplayed, "netlog.txt"), aLog);
        // The harness looks for unused commands before the application is destroyed; the ad list
        // is saved by the destroyed internet manager, whose answers are still to come then.
        std::string aDescription = aReplayed.Describe();
        size_t aLeft = aDescription.find("commands-left\n");
        if (aLeft != std::string::npos)
            aDescription.erase(aLeft, 14);
        EXPECT_EQ(aDescription, aRecorded.Describe());
    }
    EXPECT_EQ(aServer.Connections(), aConnections);
    // The replays answered as the recording's browser did, without starting one.
    EXPECT_EQ(aBrowser.Opened(), std::vector<std::string>({"https://h/more-games"}));
    EXPECT_FALSE(Platform::FileExists(aDir.File("ads/a.png")));
}
