// The update check's answer, ad lines, the ad list file, the choice of more-games ads, and the
// downloads of ad pictures, including hostile answers that try to write elsewhere.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "framework/graphics/MemoryImage.h"
#include "framework/net/InternetManager.h"
#include "platform/DebugOutput.h"
#include "platform/WebAddress.h"
#include "tests/app/AppTestSupport.h"
#include "tests/net/LoopbackServer.h"
#include "tests/support/Golden.h"

using namespace Quib;
using NetTest::LoopbackServer;
using NetTest::Peer;

namespace {

// The tests feed an InternetManager answers of the update server and check what it keeps: status,
// page to offer, list of ads, queue of pictures and files on disk. In the first part no network is
// used: the fixture plants the text of a finished transfer, and the next question about the check
// makes the manager parse it. The later tests run real transfers against a LoopbackServer,
// stepping the manager until check and queue are at rest, and then compare the working folder with
// the expected set of files. One fixture supplies app, temporary folder and manager, so state
// carries over between steps of a test but not between tests.
std::string PngBytes(int theWidth = 2, int theHeight = 2, uint32_t theColor = 0xFF336699)
{
    TestSupport::TempDir aDir;
    std::vector<uint32_t> aPixels(static_cast<size_t>(theWidth * theHeight), theColor);
    TestSupport::WritePngArgb(aDir.File("p.png"), aPixels.data(), theWidth, theHeight);
    return TestSupport::ReadFileText(aDir.File("p.png"));
}

// The smallest GIF: one white pixel, written out by hand.
const std::string
    kGifBytes("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
              "\x00\x02\x02\x44\x01\x00;",
              35);

const char* const kUpdateAddress = "http://h/check/update?prod=Tesselon";

class InternetManagerTest : public testing::Test {
protected:
    // The manager pointer is read from the app after Prepare has run on it. The address has to be
    // in place before an answer is parsed, because the pages named in the answer are judged
    // against it.
    void SetUp() override
    {
        mBed.Prepare(mApp);
        mManager = mApp.mInternetManager;
        // The answers below come from the update server http://h, whose own pages they may name.
        mManager->mUpdateTransfer.mRelUrl = kUpdateAddress;
    }

    // The answer of a finished check, as if the server had sent theBody.
    void Answer(const std::string& theBody)
    {
        // Clearing both flags lets one test feed several answers to the same manager. With
        // mResponseHandled still set, the new text would count as already dealt with.
        mManager->mResponseHandled = false;
        mManager->mResponseRejected = false;
        mManager->mUpdateTransfer.mContent = theBody;
        mManager->mUpdateTransfer.mResult = TRANSFER_DONE;
    }

    // The default content is a single byte, which will do where a file merely has to exist. Tests
    // that load the picture pass the bytes of a real one.
    void Touch(const std::string& thePath, const std::string& theBytes = "x")
    {
        AppTest::WriteFixture(mBed.mDir.File(thePath), theBytes);
    }

    // Copies the file names of one ad into a vector, so that a test can compare them in one go.
    // theIndex must be below the size of the list, since std::advance does no checking.
    std::vector<std::string> Files(const std::list<AdEntry>& theList, size_t theIndex)
    {
        auto it = theList.begin();
        std::advance(it, theIndex);
        return std::vector<std::string>(it->mFiles.begin(), it->mFiles.end());
    }

    // Every file below the working folder, relative to it (the test bed's settings file aside).
    std::set<std::string> FilesOnDisk()
    {
        // A set, because the directory iterator gives no fixed order and the tests compare the
        // whole content at once.
        std::set<std::string> aFiles;
        for (const auto& anEntry : std::filesystem::recursive_directory_iterator(mBed.mDir.Path()))
            if (anEntry.is_regular_file() && anEntry.path().filename() != "registry.txt")
                aFiles.insert(std::filesystem::relative(anEntry.path(), mBed.mDir.Path()).string());
        return aFiles;
    }

    // Members are destroyed in reverse order, so the app goes before the bed that holds the
    // working folder.
    AppTest::AppBed mBed;
    AppTest::TestApp mApp;
    // Points at the app's manager; the fixture does not delete it.
    InternetManager* mManager = nullptr;
};

} // namespace

// Walks through one complete answer: the first line is the verdict, the second the page to offer,
// and each line after that an ad.
TEST_F(InternetManagerTest, TheClassicAnswer)
{
    Answer("1\nhttp://h/new.html\nmore http://h/a.html k1 | ads/a.jpg | 1 0\n");
    EXPECT_EQ(mManager->GetUpdateCheckStatus(), InternetManager::CHECK_DONE);
    EXPECT_TRUE(mManager->IsUpToDate());
    EXPECT_EQ(mManager->GetUpdateUrl(), "http://h/new.html");
    // An ASSERT, because front() on an empty list below would be undefined.
    ASSERT_EQ(mManager->mAdList.size(), 1u);
    const AdEntry& anAd = mManager->mAdList.front();
    EXPECT_EQ(anAd.mKind, AdEntry::KIND_MORE);
    EXPECT_EQ(anAd.mUrl, "http://h/a.html");
    EXPECT_EQ(anAd.mMoreKey, "k1");
    EXPECT_EQ(Files(mManager->mAdList, 0), std::vector<std::string>({"ads/a.jpg"}));
    EXPECT_EQ(mManager->mDownloadQueue, std::list<std::string>({"ads/a.jpg"}));
    EXPECT_TRUE(mManager->mDownloadsEnabled);
}

// The first line that is not blank must be exactly 0 or 1 once blanks and CR are cut off. A 0 also
// needs a usable page on the next such line, otherwise the check fails as a whole.
TEST_F(InternetManagerTest, AnswersAreReadStrictly)
{
    // In the failing cases the manager must report up to date with an empty page, so that a caller
    // who looks at just one of the two still offers nothing.
    const struct {
        const char* mWhy;
        std::string mBody;
        int mStatus;
        bool mUpToDate;
        const char* mUpdateUrl;
    } kCases[] = {
        {"new version", "0\nhttps://h/get", InternetManager::CHECK_DONE, false, "https://h/get"},
        {"CR, trailing blanks, empty lines", "\r\n0  \r\n\r\n  \r\nhttps://h/get \r\n", InternetManager::CHECK_DONE,
         false, "https://h/get"},
        {"up to date, no page", "1", InternetManager::CHECK_DONE, true, ""},
        {"new version without a page is not offered", "0", InternetManager::CHECK_FAILED, true, ""},
        {"new version with a page that is no web address", "0\nC:\\setup.exe", InternetManager::CHECK_FAILED, true, ""},
        {"a page of another scheme", "0\nfile:///tmp/x.html", InternetManager::CHECK_FAILED, true, ""},
        {"a page with a blank", "0\nhttp://h/a b", InternetManager::CHECK_FAILED, true, ""},
        {"a portal's page", "<html><body>Please log in</body></html>\n", InternetManager::CHECK_FAILED, true, ""},
        {"another number", "2\nhttp://h/x", InternetManager::CHECK_FAILED, true, ""},
        {"a number with text", "0 new\nhttp://h/x", InternetManager::CHECK_FAILED, true, ""},
        {"nothing", "", InternetManager::CHECK_FAILED, true, ""},
    };
    for (const auto& aCase : kCases) {
        Answer(aCase.mBody);
        EXPECT_EQ(mManager->GetUpdateCheckStatus(), aCase.mStatus) << aCase.mWhy;
        EXPECT_EQ(mManager->IsUpToDate(), aCase.mUpToDate) << aCase.mWhy;
        EXPECT_EQ(mManager->GetUpdateUrl(), aCase.mUpdateUrl) << aCase.mWhy;
    }
}

// An answer whose first line is no verdict is dropped before its ads are looked at. The list from
// the earlier answer stays, and downloads are not switched on.
TEST_F(InternetManagerTest, ARejectedAnswerLeavesTheAdsAsTheyWere)
{
    Answer("1\nhttp://h/\nmore http://h/a k | ads/a.png\n");
    // The result is not needed here; the call is made because asking for the status is what parses
    // the planted answer.
    mManager->GetUpdateCheckStatus();
    ASSERT_EQ(mManager->mAdList.size(), 1u);
    // The good answer had switched downloads on. Cleared by hand, the flag can be true at the end
    // only if the rejected answer set it.
    mManager->mDownloadsEnabled = false;
    // The ad text sits inside the first line, which as a whole is neither 0 nor 1, so it is not
    // read as an ad.
    Answer("<html>more http://evil/x k | ads/x.png</html>\n");
    EXPECT_EQ(mManager->GetUpdateCheckStatus(), InternetManager::CHECK_FAILED);
    ASSERT_EQ(mManager->mAdList.size(), 1u);
    EXPECT_EQ(mManager->mAdList.front().mUrl, "http://h/a");
    EXPECT_FALSE(mManager->mDownloadsEnabled);
}

// Text may already have arrived while a transfer is still running. It must not be used until the
// result says the transfer is done, since it could be cut off anywhere.
TEST_F(InternetManagerTest, NothingIsProcessedBeforeTheTransferEnds)
{
    // The planted text would offer a new version if it were parsed now, so the empty page and the
    // up-to-date verdict below show that it was left alone.
    mManager->mUpdateTransfer.mResult = TRANSFER_PENDING;
    mManager->mUpdateTransfer.mContent = "0\nhttp://h/x";
    EXPECT_EQ(mManager->GetUpdateUrl(), "");
    EXPECT_TRUE(mManager->IsUpToDate());
    // The flag must stay clear, or the complete answer would be skipped when the transfer ends.
    EXPECT_FALSE(mManager->mResponseHandled);
    EXPECT_EQ(mManager->GetUpdateCheckStatus(), InternetManager::CHECK_PENDING);
    // A failed transfer is never processed: nothing would be downloaded.
    mManager->mUpdateTransfer.mResult = TRANSFER_TIMED_OUT;
    EXPECT_EQ(mManager->GetUpdateCheckStatus(), InternetManager::CHECK_FAILED);
    // Called directly, the method has to refuse by itself and must not rely on the status having
    // been asked before.
    EXPECT_FALSE(mManager->ProcessUpdateResponse());
    EXPECT_FALSE(mManager->mDownloadsEnabled);
}

// An empty server address ends the check at once as failed, with no pending phase that a caller
// would wait on.
TEST_F(InternetManagerTest, WithoutAServerNothingIsAskedAndTheCheckSaysSo)
{
    LoopbackServer aServer(LoopbackServer::Ok("0\nhttp://h/x"));
    mManager->StartUpdateCheck("");
    EXPECT_EQ(mManager->GetUpdateCheckStatus(), InternetManager::CHECK_FAILED);
    // This flag tells the case apart from a transfer that was tried and failed; the status is
    // CHECK_FAILED for both.
    EXPECT_TRUE(mManager->mNoUpdateServer);
    EXPECT_TRUE(mManager->IsUpToDate());
    EXPECT_EQ(aServer.Connections(), 0);
    // The address builder passes emptiness on: no server gives an empty address, which is the very
    // value StartUpdateCheck treats as no server.
    EXPECT_EQ(MakeUpdateCheckUrl("", "Tesselon", "1.0", "x"), "");
}

// The values come from outside the address and may hold characters with a meaning in it, so each
// is percent-encoded before it is joined in.
TEST_F(InternetManagerTest, UpdateCheckAddressesEncodeTheirValues)
{
    EXPECT_EQ(MakeUpdateCheckUrl("https://up.example", "Tesselon", "1.0.0", ""),
              "https://up.example/win32updatecheck2.php?prod=Tesselon&ver=1.0.0&referid=");
    // Unencoded, the & in the version would start a parameter of its own, and the CR LF in the
    // last value would start a new header line in the request. Traced: "1.0 beta&x=1" becomes
    // 1.0%20beta%26x%3D1.
    EXPECT_EQ(
        MakeUpdateCheckUrl("http://h:8080", "Mosaic Game", "1.0 beta&x=1", "a\r\nHost: evil"),
        "http://h:8080/win32updatecheck2.php?prod=Mosaic%20Game&ver=1.0%20beta%26x%3D1&referid=a%0D%0AHost%3A%20evil");
    // Letters, digits and - . _ ~ pass unchanged. The percent sign is encoded too, so text must go
    // through just once. The last byte checks that values above 127 give two hex digits even where
    // char is signed.
    EXPECT_EQ(PercentEncode("AZaz09-._~/?#%+\xff"), "AZaz09-._~%2F%3F%23%25%2B%FF");
}

// A page is allowed if it is https on any host, or if it is http and shares scheme, host and port
// with the address the answer came from.
TEST_F(InternetManagerTest, OnlyHttpsPagesOrTheUpdateServersOwnAreOffered)
{
    const struct {
        const char* mPage;
        const char* mUpdateAddress;
        bool mAllowed;
    } kCases[] = {
        {"https://games.example/get", "http://h/check", true},
        {"HTTPS://games.example/get", "", true},
        {"http://h/get", "http://h/check", true},
        {"http://H:80/get?x=1", "http://h/check", true},
        {"http://h:8080/get", "http://h:8080/check", true},
        {"http://h:8080/get", "http://h/check", false},
        {"http://h/get", "https://h/check", false},
        {"http://evil.example/get", "http://h/check", false},
        {"http://h@evil.example/get", "http://h/check", false},
        {"http://h.evil.example/get", "http://h/check", false},
        {"http://evil.example/get", "", false},
        {"https://h/a b", "http://h/check", false},
        {"file:///etc/passwd", "file:///etc/x", false},
        {"javascript:alert(1)", "http://h/check", false},
    };
    // The predicate is tried by itself first, with no manager involved; the answer below then
    // shows that the parser applies it to both kinds of page.
    for (const auto& aCase : kCases)
        EXPECT_EQ(IsAllowedAnswerPage(aCase.mPage, aCase.mUpdateAddress), aCase.mAllowed)
            << aCase.mPage << " from " << aCase.mUpdateAddress;

    // In an answer: the new version's page and every ad's page.
    Answer("0\nhttp://elsewhere.example/setup.html\n"
           "more http://elsewhere.example/a k1 | ads/a.png\n"
           "more https://elsewhere.example/b k2 | ads/b.png\n"
           "more http://h/c k3 | ads/c.png\n");
    // The verdict 0 has lost its page, so the check fails. Unlike an answer with a bad first line,
    // this one still has its ads read.
    EXPECT_EQ(mManager->GetUpdateCheckStatus(), InternetManager::CHECK_FAILED) << "no page to offer";
    EXPECT_TRUE(mManager->IsUpToDate());
    std::vector<std::string> aPages;
    for (const AdEntry& anAd : mManager->mAdList)
        aPages.push_back(anAd.mUrl);
    // The ad with the foreign http page is gone and the other two keep their order.
    EXPECT_EQ(aPages, std::vector<std::string>({"https://elsewhere.example/b", "http://h/c"}));
    // A dropped ad must not leave its picture in the queue, or the manager would fetch a file that
    // no ad uses.
    EXPECT_EQ(mManager->mDownloadQueue, std::list<std::string>({"ads/b.png", "ads/c.png"}));
}

// However long the answer is, the list and the queue stop growing at kMaxAdsPerAnswer. The ads
// beyond it are ignored and the check still succeeds.
TEST_F(InternetManagerTest, AnAnswerBringsABoundedNumberOfAds)
{
    std::string aBody = "1\nhttps://h/new\n";
    // The count has to stay above kMaxAdsPerAnswer for the bound to be reached. Each ad gets its
    // own page, key and file, so that none can fall out as a duplicate.
    for (int i = 0; i < 3500; ++i)
        aBody += "more https://h/" + std::to_string(i) + " k" + std::to_string(i) + " | ads/g" + std::to_string(i) +
                 ".png\n";
    Answer(aBody);
    EXPECT_EQ(mManager->GetUpdateCheckStatus(), InternetManager::CHECK_DONE);
    EXPECT_EQ(mManager->mAdList.size(), size_t(InternetManager::kMaxAdsPerAnswer));
    EXPECT_EQ(mManager->mDownloadQueue.size(), size_t(InternetManager::kMaxAdsPerAnswer));
    // The ads kept are the first ones. Numbering starts at 0, so the last one kept has the number
    // kMaxAdsPerAnswer - 1.
    EXPECT_EQ(mManager->mDownloadQueue.back(),
              "ads/g" + std::to_string(InternetManager::kMaxAdsPerAnswer - 1) + ".png");
}

// An ad line has fields split by |: first the kind with page and key, or with width and height,
// then the files, then the flags for new and filler. A line with a bad part is dropped whole.
TEST_F(InternetManagerTest, AdLines)
{
    // Without a flags field an ad with files counts as new and is no filler; a lone 0 clears new
    // and leaves filler off. A file must lie under ads/, have no empty, dot-led or .. part, and
    // end in a picture extension of any case, so ads/x.png.desktop fails on its real ending.
    const struct {
        const char* mLine;
        int32_t mKind;      // KIND_NONE: the line is ignored
        const char* mFiles; // joined by ' '
        bool mIsNew;
        bool mIsFiller;
        int32_t mWidth;
        const char* mUrl;
    } kCases[] = {
        {"more http://h/page.html g1 | ads/g1.jpg ads/g1_over.jpg | 1 0", AdEntry::KIND_MORE,
         "ads/g1.jpg ads/g1_over.jpg", true, false, 0, "http://h/page.html"},
        {"MORE https://h/p k | ads/a.png", AdEntry::KIND_MORE, "ads/a.png", true, false, 0, "https://h/p"},
        {"more http://h/p k | ads/a.png | 0 1", AdEntry::KIND_MORE, "ads/a.png", false, true, 0, "http://h/p"},
        {"more http://h/p k | ads/a.png | 0", AdEntry::KIND_MORE, "ads/a.png", false, false, 0, "http://h/p"},
        {"more http://h/p k | ads/sub/a.GIF | 1 0 | ignored", AdEntry::KIND_MORE, "ads/sub/a.GIF", true, false, 0,
         "http://h/p"},
        {"more http://h/p k", AdEntry::KIND_MORE, "", false, false, 0, "http://h/p"},
        {"more  http://h/p  k  |  ads/a.png", AdEntry::KIND_MORE, "ads/a.png", true, false, 0, "http://h/p"},
        {"640 480 | ads/p.png", AdEntry::KIND_POPUP, "ads/p.png", true, false, 640, ""},
        {"popup 400 300 | ads/p.png | 0 0", AdEntry::KIND_POPUP, "ads/p.png", false, false, 400, ""},
        {"popup 400 300 | ads/p.html", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"banner x | ads/f.jpg", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | ../x.jpg", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | c:/x.jpg", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | /etc/x.jpg", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | \\x.jpg", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | ads/../x.jpg", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | ads\\..\\x.jpg", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | ads/.hidden.png", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | ads//x.png", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | ads/a.png ads/run.sh", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | ads/x.png.desktop", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | ads/x.exe", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | x.jpg", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | adlist.txt", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more http://h/p k | ads/", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more file:///etc/passwd k | ads/a.png", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more C:\\games\\setup.exe k | ads/a.png", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more javascript:alert(1) k | ads/a.png", AdEntry::KIND_NONE, "", false, false, 0, ""},
        {"more | ads/a.png", AdEntry::KIND_NONE, "", false, false, 0, ""},
    };
    for (const auto& aCase : kCases) {
        // A manager of its own for each line, so lists and queues start empty and no earlier line
        // can count as the same ad.
        InternetManager aManager;
        aManager.mUpdateTransfer.mRelUrl = kUpdateAddress;
        // With true the line is handled as part of an answer: its files are queued and the ad
        // becomes fresh, as the last two checks of the loop show.
        aManager.ParseAdLine(aCase.mLine, true);
        // Both containers must be empty. For "ads/a.png ads/run.sh" this means that the good first
        // name is not queued either.
        if (aCase.mKind == AdEntry::KIND_NONE) {
            EXPECT_TRUE(aManager.mAdList.empty()) << aCase.mLine;
            EXPECT_TRUE(aManager.mDownloadQueue.empty()) << aCase.mLine;
            continue;
        }
        // ASSERT rather than EXPECT, because front() follows. It ends the whole test at the first
        // line that was wrongly dropped.
        ASSERT_EQ(aManager.mAdList.size(), 1u) << aCase.mLine;
        const AdEntry& anAd = aManager.mAdList.front();
        std::string aFiles;
        for (const std::string& aFile : anAd.mFiles)
            aFiles += (aFiles.empty() ? "" : " ") + aFile;
        EXPECT_EQ(anAd.mKind, aCase.mKind) << aCase.mLine;
        EXPECT_EQ(aFiles, aCase.mFiles) << aCase.mLine;
        EXPECT_EQ(anAd.mIsNew, aCase.mIsNew) << aCase.mLine;
        EXPECT_EQ(anAd.mIsFiller, aCase.mIsFiller) << aCase.mLine;
        EXPECT_EQ(anAd.mPopupWidth, aCase.mWidth) << aCase.mLine;
        EXPECT_EQ(anAd.mUrl, aCase.mUrl) << aCase.mLine;
        EXPECT_EQ(anAd.mIsFresh, !anAd.mFiles.empty()) << aCase.mLine;
        EXPECT_EQ(aManager.mDownloadQueue.size(), anAd.mFiles.size()) << aCase.mLine;
    }
}

// Covers two kinds of repetition: the same file named by two ads, and an ad already known from the
// list before.
TEST_F(InternetManagerTest, AFileNamedTwiceIsQueuedOnceAndOldFlagsCarryOver)
{
    AdEntry anOld;
    anOld.mKind = AdEntry::KIND_MORE;
    // The old entry has no page and no key and shares just its first file with the new line. That
    // is enough for the line to be recognised.
    anOld.mFiles = {"ads/a.png"};
    anOld.mIsNew = false;
    anOld.mIsFiller = true;
    // The flags are looked up in mOldAdList while a line is parsed, so the old list has to be
    // filled before the calls below.
    mManager->mOldAdList = {anOld};
    mManager->ParseAdLine("more http://h/1 k1 | ads/a.png ads/shared.png", true);
    mManager->ParseAdLine("more http://h/2 k2 | ads/b.png ads/shared.png", true);
    // Four names give three entries, in the order of first mention. Being known does not keep an
    // ad's files out of the queue: ads/a.png is in it.
    EXPECT_EQ(mManager->mDownloadQueue, std::list<std::string>({"ads/a.png", "ads/shared.png", "ads/b.png"}));
    // The first ad was known: it keeps its flags and is not fresh; the second is new and fresh.
    EXPECT_FALSE(mManager->mAdList.front().mIsNew);
    EXPECT_TRUE(mManager->mAdList.front().mIsFiller);
    EXPECT_FALSE(mManager->mAdList.front().mIsFresh);
    EXPECT_TRUE(mManager->mAdList.back().mIsNew);
    EXPECT_TRUE(mManager->mAdList.back().mIsFresh);
}

// Saves two ads and reads them with a second manager, as the next start of the program would.
TEST_F(InternetManagerTest, TheAdListFileRoundTrips)
{
    // ads/a_over.png is left out on purpose of this setup, and the ad naming it is still written
    // and read back with both names.
    Touch("ads/a.png");
    Touch("ads/p.png");
    mManager->ParseAdLine("more http://h/a k1 | ads/a.png ads/a_over.png | 1 0", false);
    mManager->ParseAdLine("popup 400 300 | ads/p.png | 0 0", false);
    ASSERT_TRUE(mManager->SaveAdList());
    // Both flags are written out even when they are 0, and each line ends in a blank and CR LF.
    // Comparing the exact bytes guards the format that existing lists on disk are in.
    EXPECT_EQ(TestSupport::ReadFileText(mBed.mDir.File("adlist.txt")),
              "more http://h/a k1 | ads/a.png ads/a_over.png | 1 0 \r\npopup 400 300 | ads/p.png | 0 0 \r\n");
    InternetManager aNext;
    ASSERT_TRUE(aNext.LoadAdList());
    ASSERT_EQ(aNext.mAdList.size(), 2u);
    // The text form holds the fields that are saved, which makes it a short way to compare two
    // entries.
    EXPECT_EQ(aNext.mAdList.front().ToString(), mManager->mAdList.front().ToString());
    EXPECT_EQ(aNext.mAdList.back().ToString(), mManager->mAdList.back().ToString());
    // Ads from the file are not fresh; that mark belongs to ads that an answer has just brought.
    EXPECT_FALSE(aNext.mAdList.front().mIsFresh);
}

// A missing file makes LoadAdList return false and is otherwise harmless. SaveAdList then succeeds
// without creating a file.
TEST_F(InternetManagerTest, AMissingAdListLeavesNoAds)
{
    EXPECT_FALSE(mManager->LoadAdList());
    EXPECT_TRUE(mManager->mAdList.empty());
    // And with no ads and no answer nothing is written.
    EXPECT_TRUE(mManager->SaveAdList());
    EXPECT_FALSE(Platform::FileExists(mBed.mDir.File("adlist.txt")));
}

// A valid answer replaces the whole list. An ad that it no longer names must vanish from memory
// and from the file, or it would be back at the next start.
TEST_F(InternetManagerTest, AdsTheServerWithdrewDoNotComeBack)
{
    AppTest::WriteFixture(mBed.mDir.File("adlist.txt"), "more http://h/a k1 | ads/a.png | 0 0 \r\n");
    ASSERT_TRUE(mManager->LoadAdList());
    // A bare "1" is a complete answer that brings no ads, which is different from having no
    // answer.
    Answer("1\n");
    EXPECT_EQ(mManager->GetUpdateCheckStatus(), InternetManager::CHECK_DONE);
    EXPECT_TRUE(mManager->mAdList.empty());
    ASSERT_TRUE(mManager->SaveAdList());
    // The file is overwritten with nothing. Without an answer an empty list is not written at all,
    // so the two cases must stay apart: if this one were skipped too, the old line would survive.
    EXPECT_EQ(TestSupport::ReadFileText(mBed.mDir.File("adlist.txt")), "");
}

// When fewer than four ads count, RebalanceMoreAds fills up to four with ads from the earlier list
// and marks them as fillers.
TEST_F(InternetManagerTest, RebalanceTopsUpWithFillersOfOtherKeysFirst)
{
    // All five pictures are put on disk, so no candidate differs from another by a missing file.
    for (const char* aName : {"a", "b", "c", "d", "e"})
        Touch(std::string("ads/") + aName + ".png");
    // Builds an ad with the fields this test needs; the flags keep their defaults, so an ad marked
    // as filler later was marked by the rebalancing.
    auto aMore = [](const char* theFile, const char* theKey) {
        AdEntry anAd;
        anAd.mKind = AdEntry::KIND_MORE;
        anAd.mFiles = {theFile};
        anAd.mMoreKey = theKey;
        anAd.mUrl = "http://h/x";
        return anAd;
    };
    // Two counting ads (keys k1 and k3); three candidates from the list before: k1, k1, k2.
    mManager->mAdList = {aMore("ads/a.png", "k1"), aMore("ads/b.png", "k3")};
    mManager->mOldAdList = {aMore("ads/c.png", "k1"), aMore("ads/d.png", "k1"), aMore("ads/e.png", "k2")};
    mManager->RebalanceMoreAds();
    std::vector<std::string> aFirstFiles;
    // The star marks fillers, so that order and flag are checked in a single comparison.
    for (const AdEntry& anAd : mManager->mAdList)
        aFirstFiles.push_back(anAd.mFiles.front() + (anAd.mIsFiller ? "*" : ""));
    // The first pass takes k2 (k1 is used); the second the first k1 candidate.
    EXPECT_EQ(aFirstFiles, std::vector<std::string>({"ads/a.png", "ads/b.png", "ads/e.png*", "ads/c.png*"}));
    // Run again: fillers are taken out and chosen anew, the same way.
    mManager->mOldAdList.clear();
    mManager->RebalanceMoreAds();
    EXPECT_EQ(mManager->mAdList.size(), 4u);
}

// GetMoreGamesAds picks at random among the ads whose pictures can be loaded, and clears the new
// mark of those it hands out.
TEST_F(InternetManagerTest, MoreGamesAdsFillFourSlotsWithPictures)
{
    const std::string aPng = PngBytes();
    // Six usable ads for four slots, so the choice matters. Each has its own key and page, which
    // lets the set below tell them apart.
    for (int i = 0; i < 6; ++i) {
        Touch("ads/n" + std::to_string(i) + ".png", aPng);
        mManager->ParseAdLine("more http://h/" + std::to_string(i) + " k" + std::to_string(i) + " | ads/n" +
                                  std::to_string(i) + ".png | 1 0",
                              false);
    }
    // A valid ad whose mouse-over picture is missing is skipped; an unreadable picture too.
    Touch("ads/broken.png", "not a png");
    // Its first picture is a good one, so it can be left out just because of the second.
    mManager->ParseAdLine("more http://h/m k | ads/n0.png ads/missing.png | 1 0", false);
    // The choice draws on std::rand, so a fixed seed makes it repeatable.
    std::srand(7);
    std::vector<MoreGamesAd> anAds;
    EXPECT_TRUE(mManager->GetMoreGamesAds(&anAds, true));
    ASSERT_EQ(anAds.size(), 4u);
    std::set<std::string> aUrls;
    for (const MoreGamesAd& anAd : anAds) {
        ASSERT_NE(anAd.mImage, nullptr);
        EXPECT_EQ(anAd.mImage->mWidth, 2);
        // These ads name a single file, so there is no picture for the mouse-over state and the
        // pointer stays null.
        EXPECT_EQ(anAd.mOverImage, nullptr);
        aUrls.insert(anAd.mUrl);
    }
    // Four different pages in the set mean that no ad was put into two slots.
    EXPECT_EQ(aUrls.size(), 4u);
    EXPECT_EQ(aUrls.count("http://h/m"), 0u);
    // Shown ads are no longer new; the same seed chooses the same ads again.
    int aStillNew = 0;
    for (const AdEntry& anAd : mManager->mAdList)
        aStillNew += anAd.mIsNew ? 1 : 0;
    EXPECT_EQ(aStillNew, 3); // two of the six and the one without its second picture
    // The first call changed these marks. They are set again so that the second call starts from
    // the same state; the seed alone would not make the two comparable.
    for (AdEntry& anAd : mManager->mAdList)
        anAd.mIsNew = true;
    std::srand(7);
    std::vector<MoreGamesAd> anAgain;
    mManager->GetMoreGamesAds(&anAgain, true);
    // Compares slot by slot, so the order has to repeat as well as the choice.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(anAgain[i].mUrl, anAds[i].mUrl);
}

// Passing false asks for fresh ads to wait behind the others. The result has four slots in any
// case, even with one ad to show.
TEST_F(InternetManagerTest, FreshAdsWaitWhenAskedAndEmptySlotsStayEmpty)
{
    const std::string aPng = PngBytes();
    Touch("ads/a.png", aPng);
    Touch("ads/a_over.png", aPng);
    // Fresh and new are separate marks: true makes the ad fresh, while its flags 0 0 say that it
    // is not new. The last check of the test relies on that.
    mManager->ParseAdLine("more http://h/a k | ads/a.png ads/a_over.png | 0 0", true);
    std::vector<MoreGamesAd> anAds;
    EXPECT_FALSE(mManager->GetMoreGamesAds(&anAds, false));
    ASSERT_EQ(anAds.size(), 4u);
    // Fresh ads come last: with four slots and one ad it still gets the first.
    ASSERT_NE(anAds[0].mImage, nullptr);
    EXPECT_NE(anAds[0].mOverImage, nullptr);
    for (size_t i = 1; i < 4; ++i) {
        // An empty slot has a null image and an empty page, so whoever draws the slots must test
        // mImage first.
        EXPECT_EQ(anAds[i].mImage, nullptr);
        EXPECT_EQ(anAds[i].mUrl, "");
    }
    EXPECT_FALSE(mManager->HasNewAd(AdEntry::KIND_MORE, true));
}

// Showing the exit pop-up uses up its new mark but opens no page.
TEST_F(InternetManagerTest, NoPopUpPageIsEverOpened)
{
    Platform::RecordingWebBrowser aBrowser;
    // Takes the place of the web browser for this scope. It is declared after the recorder and is
    // therefore undone before the recorder is destroyed.
    Platform::ScopedWebBrowser aScoped(&aBrowser);
    Touch("ads/p.png", PngBytes());
    mManager->ParseAdLine("popup 400 300 | ads/p.png | 1 0", false);
    // Checked before the call too, so that the false at the end is known to come from
    // ShowExitPopupAd.
    EXPECT_TRUE(mManager->HasNewAd(AdEntry::KIND_POPUP, true));
    mManager->ShowExitPopupAd();
    EXPECT_TRUE(aBrowser.Opened().empty());
    EXPECT_FALSE(mManager->HasNewAd(AdEntry::KIND_POPUP, true));
}

// ---- Downloads from a server -----------------------------------------------------------------------------

namespace {

// Answers the update check with theAnswer and every other path from theFiles (404 otherwise).
LoopbackServer::Script AdServer(const std::string& theAnswer, const std::map<std::string, std::string>& theFiles)
{
    // Captured by copy, because the server's threads run the script long after the arguments of
    // AdServer are gone.
    return [=](Peer& thePeer, const std::string& theRequest) {
        // Cuts the path out of "GET /check/ads/a.png HTTP/1.0": it starts after the four
        // characters of "GET " and ends at the next blank.
        std::string aPath = theRequest.substr(4, theRequest.find(' ', 4) - 4);
        std::string aBody;
        // 14 is the length of "/check/update?", so any query after it matches.
        if (aPath.compare(0, 14, "/check/update?") == 0) {
            aBody = theAnswer;
        } else if (theFiles.count(aPath) != 0) {
            // at() rather than [], since the captured map is const inside the lambda.
            aBody = theFiles.at(aPath);
        } else {
            thePeer.Send("HTTP/1.0 404 Not Found\r\n\r\n");
            return;
        }
        thePeer.Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(aBody.size()) + "\r\n\r\n" + aBody);
    };
}

// Runs update steps until the check and every download have ended.
void RunUntilQuiet(InternetManager& theManager)
{
    // One deadline covers both loops, so a hanging server costs a test 20 seconds at most in
    // waiting.
    auto anEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Asking for the status is also what parses the answer once it has arrived, so after this loop
    // the download queue is filled.
    while (theManager.GetUpdateCheckStatus() == InternetManager::CHECK_PENDING &&
           std::chrono::steady_clock::now() < anEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Has to come after the answer and before the first Update, which starts working on the queue.
    theManager.PruneDownloadQueue();
    while (std::chrono::steady_clock::now() < anEnd) {
        theManager.Update();
        // An empty queue is not enough: names leave it when their transfer starts. A transfer that
        // has ended but was not yet collected is not idle either, so the loop goes on until its
        // file has been dealt with.
        bool isBusy = !theManager.mDownloadQueue.empty();
        for (HTTPTransfer& aTransfer : theManager.mAdTransfers)
            isBusy = isBusy || aTransfer.mResult != TRANSFER_IDLE;
        if (!isBusy)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

// Five ads cover the ways a download can end: stored, not a picture, not found, too large, and not
// started because the file is already there.
TEST_F(InternetManagerTest, DownloadsKeepOnlyWholePicturesUnderAds)
{
    const std::string aPng = PngBytes(3, 1);
    // The content is no picture, so if the download replaced it, the comparison below would show
    // it.
    Touch("ads/old.png", "the player's own file");
    LoopbackServer aServer(AdServer("1\nhttps://h/new\n"
                                    "more https://h/a k1 | ads/a.png ads/a_over.gif\n"
                                    "more https://h/b k2 | ads/b.jpg\n"
                                    "more https://h/c k3 | ads/c.png\n"
                                    "more https://h/d k4 | ads/big.png\n"
                                    "more https://h/e k5 | ads/old.png\n",
                                    {{"/check/ads/a.png", aPng},
                                     {"/check/ads/a_over.gif", kGifBytes},
                                     {"/check/ads/b.jpg", "<html>not a picture</html>"},
                                     {"/check/ads/big.png", aPng + std::string(2 << 20, 'x')},
                                     {"/check/ads/old.png", aPng}}));
    // Has to exist before the check starts, as it collects the log lines that are looked up at the
    // end.
    Platform::DebugCapture aLog;
    mManager->StartUpdateCheck(aServer.Url("/check/update?prod=Tesselon"));
    RunUntilQuiet(*mManager);
    EXPECT_EQ(TestSupport::ReadFileText(mBed.mDir.File("ads/a.png")), aPng);
    EXPECT_EQ(TestSupport::ReadFileText(mBed.mDir.File("ads/a_over.gif")), kGifBytes);
    EXPECT_FALSE(Platform::FileExists(mBed.mDir.File("ads/b.jpg")));   // did not decode
    EXPECT_FALSE(Platform::FileExists(mBed.mDir.File("ads/c.png")));   // 404
    EXPECT_FALSE(Platform::FileExists(mBed.mDir.File("ads/big.png"))); // over the cap
    EXPECT_EQ(TestSupport::ReadFileText(mBed.mDir.File("ads/old.png")), "the player's own file");
    // No leftovers of the writing.
    EXPECT_EQ(FilesOnDisk(), std::set<std::string>({"ads/a.png", "ads/a_over.gif", "ads/old.png"}));
    // A refused picture must be named in the log as an error, a stored one without that word.
    EXPECT_NE(aLog.Text().find("Error on AdFile: ads/b.jpg"), std::string::npos);
    EXPECT_NE(aLog.Text().find("AdFile: ads/a.png"), std::string::npos);
    // The one already there was never asked for.
    for (const std::string& aRequest : aServer.Requests())
        EXPECT_EQ(aRequest.find("old.png"), std::string::npos);
}

// The same hostile names arrive by both ways in, the list on disk and the answer, and one good
// line at the end shows that the rest is still read.
TEST_F(InternetManagerTest, HostileAdListsWriteNothingOutsideAds)
{
    const std::string aPng = PngBytes();
    // An ad list and an answer full of names that point elsewhere; the server hands out a picture
    // for any of them.
    const std::string aHostile = "more https://h/a k | ../escape.png\n"
                                 "more https://h/a k | /tmp/escape.png\n"
                                 "more https://h/a k | ads/../escape.png\n"
                                 "more https://h/a k | ads/..\\escape.png\n"
                                 "more https://h/a k | c:/escape.png\n"
                                 "more https://h/a k | adlist.txt\n"
                                 "more https://h/a k | registry.txt\n"
                                 "more https://h/a k | ads/run.sh\n"
                                 "more https://h/a k | ads/.config.png\n"
                                 "more https://h/a k | http://evil/escape.png\n"
                                 "popup 10 10 | ads/page.html\n"
                                 "more https://h/a k | ads/fine.png\n";
    AppTest::WriteFixture(mBed.mDir.File("adlist.txt"), aHostile);
    // Loading succeeds although nearly every line is refused; a bad line costs that line and not
    // the file.
    ASSERT_TRUE(mManager->LoadAdList());
    // The answer holds the hostile lines too.
    LoopbackServer anAnswering([&](Peer& thePeer, const std::string& theRequest) {
        // 18 is the length of "GET /check/update?". Every other request gets a real picture, so a
        // wrong name that was asked for would pass the picture test and be written. The lambda
        // refers to aHostile and aPng, which are declared earlier and so outlive the server's
        // threads.
        std::string aBody =
            theRequest.compare(0, 18, "GET /check/update?") == 0 ? "1\nhttps://h/new\n" + aHostile : aPng;
        // No Content-Length is sent, so the body ends where the connection closes.
        thePeer.Send("HTTP/1.0 200 OK\r\n\r\n" + aBody);
    });
    mManager->StartUpdateCheck(anAnswering.Url("/check/update?x"));
    RunUntilQuiet(*mManager);
    EXPECT_EQ(FilesOnDisk(), std::set<std::string>({"ads/fine.png", "adlist.txt"}));
    // The answer names adlist.txt as a picture, so its content is compared and not just its
    // presence.
    EXPECT_EQ(TestSupport::ReadFileText(mBed.mDir.File("adlist.txt")), aHostile);
    // The names must be refused before a request goes out, not merely when the file is written.
    for (const std::string& aRequest : anAnswering.Requests())
        EXPECT_EQ(aRequest.find("escape"), std::string::npos) << aRequest;
}

// Two limits apply to one answer, a number of files and a number of bytes. Each block is built so
// that its own limit is met first.
TEST_F(InternetManagerTest, OneAnswerWritesABoundedNumberOfFilesAndBytes)
{
    // Many small pictures: the count is the bound.
    {
        const std::string aPng = PngBytes();
        std::string anAnswer = "1\nhttps://h/new\n";
        std::map<std::string, std::string> aFiles;
        // 24 ads with two files each make 48 names, which has to stay above kMaxAdFilesPerAnswer.
        // They share the key k, which does not stop them from being kept.
        for (int i = 0; i < 24; ++i) {
            const std::string aName = "ads/s" + std::to_string(i);
            anAnswer += "more https://h/" + std::to_string(i) + " k | " + aName + ".png " + aName + "_over.png\n";
            aFiles["/check/" + aName + ".png"] = aPng;
            aFiles["/check/" + aName + "_over.png"] = aPng;
        }
        LoopbackServer aServer(AdServer(anAnswer, aFiles));
        mManager->StartUpdateCheck(aServer.Url("/check/update?prod=Tesselon"));
        RunUntilQuiet(*mManager);
        std::set<std::string> aWritten = FilesOnDisk();
        EXPECT_EQ(aWritten.size(), size_t(InternetManager::kMaxAdFilesPerAnswer));
        // The manager's own count must agree with what is on disk.
        EXPECT_EQ(mManager->mAdFilesWritten, InternetManager::kMaxAdFilesPerAnswer);
        // Clears the folder so that the second block counts just its own files. The manager stays
        // the same, so its totals have to start again with the next answer.
        std::filesystem::remove_all(mBed.mDir.File("ads"));
    }
    // Large pictures (each under the size of one file): the bytes are the bound.
    {
        // Noise hardly compresses, so the PNG stays large. The fixed starting value makes it the
        // same in every run.
        std::vector<uint32_t> aNoise(size_t(480) * 480);
        uint32_t aState = 12345;
        for (uint32_t& aPixel : aNoise) {
            aState = aState * 1664525u + 1013904223u;
            aPixel = aState | 0xFF000000u;
        }
        TestSupport::TempDir aDir;
        ASSERT_TRUE(TestSupport::WritePngArgb(aDir.File("n.png"), aNoise.data(), 480, 480));
        const std::string aPng = TestSupport::ReadFileText(aDir.File("n.png"));
        // These two conditions keep the test meaningful: each file alone must pass the limit for
        // one file, while all twelve together must exceed the limit for an answer.
        ASSERT_LT(int64_t(aPng.size()), InternetManager::kMaxAdFileSize);
        ASSERT_GT(int64_t(aPng.size()) * 12, InternetManager::kMaxAdBytesPerAnswer);
        std::string anAnswer = "1\nhttps://h/new\n";
        std::map<std::string, std::string> aFiles;
        for (int i = 0; i < 12; ++i) {
            anAnswer += "more https://h/" + std::to_string(i) + " k | ads/b" + std::to_string(i) + ".png\n";
            aFiles["/check/ads/b" + std::to_string(i) + ".png"] = aPng;
        }
        LoopbackServer aServer(AdServer(anAnswer, aFiles));
        mManager->StartUpdateCheck(aServer.Url("/check/update?prod=Tesselon"));
        RunUntilQuiet(*mManager);
        int64_t aBytes = 0;
        for (const std::string& aFile : FilesOnDisk())
            aBytes += int64_t(std::filesystem::file_size(mBed.mDir.File(aFile)));
        EXPECT_LE(aBytes, InternetManager::kMaxAdBytesPerAnswer);
        // The division rounds down to the number of whole files that fit. With a limit of 10 and
        // files of 3 that is 3: the fourth would reach 12, so it is left out and not cut short.
        EXPECT_EQ(int64_t(FilesOnDisk().size()), InternetManager::kMaxAdBytesPerAnswer / int64_t(aPng.size()));
    }
}
