// HTTP transfers against the tests' own loopback server: every answer a server may give, every
// result a transfer may end with, the request bytes, aborts, and HTTPS with a certificate made for
// the run.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <curl/curl.h>

#include "framework/net/HTTPTransfer.h"
#include "tests/net/LoopbackServer.h"
#include "tests/support/TestSupport.h"

using namespace Quib;
using NetTest::LoopbackServer;
using NetTest::Peer;

namespace {

// Polls as an owner would, every 10 ms, until the result is final (or 20 s went by).
int32_t WaitForResult(HTTPTransfer& theTransfer)
{
    // The steady clock is not moved by changes to the system time, so the limit holds even if the
    // wall clock jumps during a run.
    auto anEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (theTransfer.GetResultCode() == TRANSFER_PENDING && std::chrono::steady_clock::now() < anEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Past the limit this still gives TRANSFER_PENDING. No caller expects that value, so a
    // transfer that hangs becomes a failed check instead of a test run that never ends.
    return theTransfer.GetResultCode();
}

// Each header passed in must bring its own "\r\n", because only the status line and the closing
// empty line are completed here. Head("HTTP/1.0 200 OK") gives "HTTP/1.0 200 OK\r\n\r\n", a whole
// head without headers.
std::string Head(const std::string& theStatus, const std::string& theHeaders = "")
{
    return theStatus + "\r\n" + theHeaders + "\r\n";
}

// One row of the answer table: what the server does, the limits the client runs under and the
// result it must end with. The two limits come last with defaults, so a row names them only when
// its outcome depends on them.
struct AnswerCase {
    const char* mName;
    LoopbackServer::Script mScript;
    int32_t mExpected;
    std::string mBody; // the body GetContent gives when the result is TRANSFER_DONE
    // Must stay well below the 20 s of WaitForResult, or the polling would give up before the
    // transfer's own deadline could show.
    int32_t mTimeoutMs = 5000;
    int64_t mMaxSize = 1 << 20;
};

// Sends theBody in pieces of theSize, theDelayMs apart.
LoopbackServer::Script Slowly(const std::string& theHead, const std::string& theBody, size_t theSize, int theDelayMs)
{
    // Captures by value, since the script runs after Slowly has returned and its reference
    // parameters may be gone by then.
    return [=](Peer& thePeer, const std::string&) {
        if (!thePeer.Send(theHead))
            return;
        // The pause comes before each piece, so the total is at least pieces times delay. Ten
        // bytes by 2 at 30 ms take 5 pieces and 150 ms, far inside 5000 ms; ten bytes by 1 at 200
        // ms need 2 s and overrun a limit of 400 ms.
        for (size_t i = 0; i < theBody.size(); i += theSize) {
            std::this_thread::sleep_for(std::chrono::milliseconds(theDelayMs));
            // substr shortens the last piece by itself when the body is not a multiple of theSize.
            // A failed Send ends the script, as there is nobody left to write to.
            if (!thePeer.Send(theBody.substr(i, theSize)))
                return;
        }
    };
}

// A head, then bytes without end until the client goes.
LoopbackServer::Script Endless(const std::string& theHead)
{
    return [=](Peer& thePeer, const std::string&) {
        if (!thePeer.Send(theHead))
            return;
        std::string aBlock(64 * 1024, 'x');
        // Two ways out: the server is being stopped, or a send fails because the client has left.
        // The rows using this allow 64 KiB, which one block fills exactly, so the second block is
        // already over the limit.
        while (!thePeer.Stopping() && thePeer.Send(aBlock)) { }
    };
}

// Reads the request and then says nothing until the client goes.
LoopbackServer::Script Never()
{
    // Not a byte is sent, so the exchange ends from the client's side: by its timeout in the
    // answer table, and by Abort, Reset or destruction in the tests further down.
    return [](Peer& thePeer, const std::string&) { thePeer.WaitForClientClose(60000); };
}

// The table behind the Answers tests. An HTTP/1.0 answer without a length ends where the
// connection closes, so a close is a proper end there, but it means a cut answer once a length or
// chunked coding has promised more. In the chunked rows "5\r\nhello\r\n" is a size and its data,
// and "0\r\n\r\n" marks the end; without that mark the result is TRANSFER_INCOMPLETE even though
// "hello" arrived whole.
std::vector<AnswerCase> AnswerCases()
{
    using S = LoopbackServer;
    return {
        {"LengthGiven", S::Ok("hello"), TRANSFER_DONE, "hello"},
        {"BytesPastTheLengthAreNotBody", S::Answer(Head("HTTP/1.0 200 OK", "Content-Length: 5\r\n") + "helloEXTRA"),
         TRANSFER_DONE, "hello"},
        {"NoLengthRunsToTheClose", S::Answer(Head("HTTP/1.0 200 OK") + "hello world"), TRANSFER_DONE, "hello world"},
        {"EmptyBody", S::Answer(Head("HTTP/1.0 200 OK", "Content-Length: 0\r\n")), TRANSFER_DONE, ""},
        {"Chunked", S::Answer(Head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n"),
         TRANSFER_DONE, "hello"},
        {"ChunkedInSeveralChunks",
         S::Answer(Head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n") + "3\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n"),
         TRANSFER_DONE, "hello"},
        {"ChunkExtension",
         S::Answer(Head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n") + "5;x=y\r\nhello\r\n0\r\n\r\n"),
         TRANSFER_DONE, "hello"},
        {"LowerCaseChunkedHeader",
         S::Answer(Head("HTTP/1.1 200 OK", "transfer-encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n"),
         TRANSFER_DONE, "hello"},
        {"LowerCaseLengthHeader", S::Answer(Head("HTTP/1.0 200 OK", "content-length: 5\r\n") + "helloEXTRA"),
         TRANSFER_DONE, "hello"},
        {"IdentityCoding", S::Answer(Head("HTTP/1.1 200 OK", "Transfer-Encoding: identity\r\n") + "hello"),
         TRANSFER_DONE, "hello"},
        {"UnknownCodingFails", S::Answer(Head("HTTP/1.1 200 OK", "Transfer-Encoding: gzip\r\n") + "\x1f\x8b garbage"),
         TRANSFER_BAD_RESPONSE, ""},
        {"UnknownCodingBeforeChunkedFails",
         S::Answer(Head("HTTP/1.1 200 OK", "Transfer-Encoding: gzip, chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n"),
         TRANSFER_BAD_RESPONSE, ""},
        {"NotFound", S::Answer(Head("HTTP/1.0 404 Not Found", "Content-Length: 9\r\n") + "not here!"),
         TRANSFER_NOT_FOUND, ""},
        {"ServerError", S::Answer(Head("HTTP/1.1 500 Oops", "Content-Length: 4\r\n") + "oops"), TRANSFER_BAD_STATUS,
         ""},
        {"RedirectIsNotFollowed", S::Answer(Head("HTTP/1.1 302 Found", "Location: http://127.0.0.1:1/\r\n")),
         TRANSFER_BAD_STATUS, ""},
        {"RedirectToAFileIsRefused", S::Answer(Head("HTTP/1.1 302 Found", "Location: file:///etc/passwd\r\n")),
         TRANSFER_BAD_STATUS, ""},
        {"RedirectToFtpIsRefused", S::Answer(Head("HTTP/1.1 301 Moved", "Location: ftp://127.0.0.1/x\r\n")),
         TRANSFER_BAD_STATUS, ""},
        {"CutShortOfItsLength", S::Answer(Head("HTTP/1.0 200 OK", "Content-Length: 100\r\n") + "only ten b"),
         TRANSFER_INCOMPLETE, ""},
        {"CutBeforeTheLastChunk",
         S::Answer(Head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n"), TRANSFER_INCOMPLETE,
         ""},
        {"CutInsideTheHeaders", S::Answer("HTTP/1.0 200 OK\r\nContent-Le"), TRANSFER_INCOMPLETE, ""},
        {"ClosedWithoutAWord", S::Answer(""), TRANSFER_INCOMPLETE, ""},
        {"Garbage", S::Answer("SSH-2.0-OpenSSH_9.2\r\nnot a web server at all\r\n\r\n"), TRANSFER_BAD_RESPONSE, ""},
        {"BadChunkSize",
         S::Answer(Head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n") + "zz\r\nhello\r\n0\r\n\r\n"),
         TRANSFER_BAD_RESPONSE, ""},
        {"HugeWithALength", Endless(Head("HTTP/1.0 200 OK", "Content-Length: 100000000\r\n")), TRANSFER_TOO_LARGE, "",
         5000, 64 * 1024},
        {"HugeWithoutALength", Endless(Head("HTTP/1.0 200 OK")), TRANSFER_TOO_LARGE, "", 5000, 64 * 1024},
        {"HugeInChunks",
         [](Peer& thePeer, const std::string&) {
             // The outcome of this send needs no check: if the client is gone, the first Send in
             // the loop fails too and ends the script.
             thePeer.Send(Head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n"));
             // Chunk sizes are written in hexadecimal, so the text "10000" announces the 0x10000 =
             // 65536 bytes that follow. The two must change together, or the answer would be
             // malformed and no longer test the size limit. One chunk equals the row's 64 KiB
             // limit and the second exceeds it.
             std::string aChunk = "10000\r\n" + std::string(0x10000, 'y') + "\r\n";
             while (!thePeer.Stopping() && thePeer.Send(aChunk)) { }
         },
         TRANSFER_TOO_LARGE, "", 5000, 64 * 1024},
        {"SlowButInTime", Slowly(Head("HTTP/1.0 200 OK", "Content-Length: 10\r\n"), "0123456789", 2, 30), TRANSFER_DONE,
         "0123456789"},
        {"TooSlowForTheDeadline", Slowly(Head("HTTP/1.0 200 OK", "Content-Length: 10\r\n"), "0123456789", 1, 200),
         TRANSFER_TIMED_OUT, "", 400},
        {"NeverAnswers", Never(), TRANSFER_TIMED_OUT, "", 300},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AnswerCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const AnswerCase& theCase, std::ostream* theStream)
{
    *theStream << theCase.mName;
}

class Answers : public testing::TestWithParam<AnswerCase> { };

} // namespace

// Runs once per row of AnswerCases, each time with a fresh server and a fresh transfer, so no row
// can influence the next.
TEST_P(Answers, EndWithTheirResult)
{
    const AnswerCase& aCase = GetParam();
    LoopbackServer aServer(aCase.mScript);
    HTTPTransfer aTransfer;
    // Both limits are set before Get, which starts the transfer. They have to survive the Reset
    // that Get performs, or the timeout and size rows would not end as listed.
    aTransfer.SetTimeout(aCase.mTimeoutMs);
    aTransfer.SetMaxSize(aCase.mMaxSize);
    aTransfer.Get(aServer.Url("/answer.txt"));
    int32_t aResult = WaitForResult(aTransfer);
    // Comparing the names rather than the numbers makes a failure readable. EXPECT_STREQ compares
    // the characters; EXPECT_EQ would compare the pointers.
    EXPECT_STREQ(TransferResultName(aResult), TransferResultName(aCase.mExpected));
    // The body is compared only for a finished transfer. For results such as TRANSFER_INCOMPLETE
    // or TRANSFER_TOO_LARGE the table makes no statement about what GetContent gives.
    if (aCase.mExpected == TRANSFER_DONE) {
        EXPECT_EQ(aTransfer.GetContent(), aCase.mBody);
    }
    // A failed status stops at the status line: the error page's body is never collected.
    if (aCase.mExpected == TRANSFER_NOT_FOUND || aCase.mExpected == TRANSFER_BAD_STATUS) {
        EXPECT_EQ(aTransfer.GetContent(), "");
    }
    EXPECT_FALSE(aTransfer.mTransferPending);
    // Exactly one connection, also for rows where the server closes early or says nothing: a
    // failed transfer must not be retried behind the caller's back.
    EXPECT_EQ(aServer.Connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(Loopback, Answers, testing::ValuesIn(AnswerCases()),
                         [](const testing::TestParamInfo<AnswerCase>& theInfo) {
                             // GoogleTest builds the test name from this, as in
                             // Loopback/Answers.EndWithTheirResult/Chunked. The names in the table
                             // must therefore be unique and hold only letters, digits and
                             // underscores.
                             return std::string(theInfo.param.mName);
                         });

// libcurl always sends "Host" right after the request line; the rest is as the request text says.
TEST(HTTPTransferTest, GetSendsTheClassicRequest)
{
    LoopbackServer aServer(LoopbackServer::Ok("x"));
    HTTPTransfer aTransfer;
    aTransfer.Get(aServer.Url("/dir/check.php?prod=Tesselon&ver=1.0"));
    ASSERT_EQ(WaitForResult(aTransfer), TRANSFER_DONE);
    // An ASSERT rather than an EXPECT, because the next check indexes the first request and must
    // not run on an empty list.
    ASSERT_EQ(aServer.Requests().size(), 1u);
    // The whole request is compared byte for byte, so header order counts as well. Host carries no
    // port, although the server listens on a port other than 80.
    EXPECT_EQ(aServer.Requests()[0], "GET /dir/check.php?prod=Tesselon&ver=1.0 HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                     "User-Agent: Mozilla/4.0 (compatible; venmoor)\r\nConnection: close\r\n\r\n");
    // The parts of the split address stay readable after the transfer is done, with the query
    // string kept as part of mPath.
    EXPECT_EQ(aTransfer.mHost, "127.0.0.1");
    EXPECT_EQ(aTransfer.mPort, aServer.Port());
    EXPECT_EQ(aTransfer.mPath, "/dir/check.php?prod=Tesselon&ver=1.0");
}

TEST(HTTPTransferTest, SendRequestSendsTheCallersRequestAsGiven)
{
    LoopbackServer aServer(LoopbackServer::Ok("thanks"));
    const std::string aBody = "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--\r\n";
    // Host stands third here on purpose for the check below, which expects it to arrive directly
    // after the request line. Content-Length is computed from aBody, since a length that does not
    // match the body gets the request refused.
    const std::string aRequest = "POST /report.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                                 "User-Agent: Mozilla/4.0 (compatible; venmoor)\r\nHost: 127.0.0.1\r\n"
                                 "Content-Length: " +
                                 std::to_string(aBody.size()) + "\r\nConnection: close\r\n\r\n" + aBody;
    HTTPTransfer aTransfer;
    aTransfer.SendRequest("127.0.0.1:" + std::to_string(aServer.Port()), aRequest);
    ASSERT_EQ(WaitForResult(aTransfer), TRANSFER_DONE);
    EXPECT_EQ(aTransfer.GetContent(), "thanks");
    ASSERT_EQ(aServer.Requests().size(), 1u);
    std::string aSent = aRequest;
    // Builds the expected bytes by moving the Host line, whose length with its line end is 17. The
    // erase has to come first: after the insert, find would hit the new line at the top and remove
    // that one instead.
    aSent.erase(aSent.find("Host: 127.0.0.1\r\n"), 17);
    // The first "\r\n" ends the request line, and adding 2 steps past it to the start of the
    // headers.
    aSent.insert(aSent.find("\r\n") + 2, "Host: 127.0.0.1\r\n");
    EXPECT_EQ(aServer.Requests()[0], aSent);
}

TEST(HTTPTransferTest, RequestsThatCannotBeSentAsGivenAreRefusedUnsent)
{
    LoopbackServer aServer(LoopbackServer::Ok("x"));
    const std::string aHost = "127.0.0.1:" + std::to_string(aServer.Port());
    // Each request breaks one rule. The first, for instance, announces 99 bytes and brings the 5
    // of "short", which would leave a server waiting for the rest.
    const struct {
        const char* mWhy;
        std::string mRequest;
    } kCases[] = {
        {"length that lies", "POST /x HTTP/1.1\r\nHost: h\r\nContent-Length: 99\r\n\r\nshort"},
        {"body without a length", "POST /x HTTP/1.1\r\nHost: h\r\n\r\nbody"},
        {"no empty line", "GET /x HTTP/1.0\r\nHost: h\r\n"},
        {"blank in the target", "GET /a b HTTP/1.0\r\n\r\n"},
        {"other protocol", "GET /x FTP/1.0\r\n\r\n"},
        {"control character in a header", std::string("GET /x HTTP/1.0\r\nX-A: b\x01\r\n\r\n")},
        {"header without a colon", "GET /x HTTP/1.0\r\nbroken\r\n\r\n"},
        {"chunked upload", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
    };
    for (const auto& aCase : kCases) {
        HTTPTransfer aTransfer;
        aTransfer.SendRequest(aHost, aCase.mRequest);
        // Read at once, without WaitForResult: the refusal must already stand when SendRequest
        // returns.
        EXPECT_EQ(aTransfer.GetResultCode(), TRANSFER_REFUSED) << aCase.mWhy;
    }
    // Checked after all cases, so a single connection from one of them is enough to fail the test.
    EXPECT_EQ(aServer.Connections(), 0);
}

TEST(HTTPTransferTest, AddressesWithBlanksControlsOrOtherSchemesAreRefusedUnsent)
{
    LoopbackServer aServer(LoopbackServer::Ok("x"));
    const std::string aPort = std::to_string(aServer.Port());
    // Most of these carry the live server's port, so an address wrongly let through could really
    // connect and would show in the connection count. The line break case matters most: sent as
    // given, it would add a header of its own to the request.
    const std::string kCases[] = {
        "http://127.0.0.1:" + aPort + "/a b",
        "http://127.0.0.1:" + aPort + "/a\r\nX-Injected: 1",
        "http://127.0.0.1:" + aPort + "/a\tb",
        std::string("http://127.0.0.1:") + aPort + "/a\x7f",
        "http://127.0.0.1 :" + aPort + "/",
        "http://user@127.0.0.1:" + aPort + "/",
        "ftp://127.0.0.1:" + aPort + "/x",
        "file:///etc/passwd",
        "http://:" + aPort + "/",
        "http://127.0.0.1:0/",
        "http://127.0.0.1:99999/",
    };
    for (const std::string& anUrl : kCases) {
        HTTPTransfer aTransfer;
        aTransfer.Get(anUrl);
        EXPECT_EQ(aTransfer.GetResultCode(), TRANSFER_REFUSED) << anUrl;
        // A refused transfer must not look pending, or an owner polling that flag would wait for
        // an answer that cannot come.
        EXPECT_FALSE(aTransfer.mTransferPending);
    }
    EXPECT_EQ(aServer.Connections(), 0);
}

TEST(HTTPTransferTest, AClosedPortFailsToConnect)
{
    HTTPTransfer aTransfer;
    aTransfer.Get("http://127.0.0.1:" + std::to_string(NetTest::ClosedPort()) + "/");
    // Unlike a refused address this one is well formed, so the failure comes from the attempt to
    // connect and has to be waited for.
    EXPECT_EQ(WaitForResult(aTransfer), TRANSFER_CONNECT_FAILED);
}

TEST(HTTPTransferTest, AbortEndsAWaitingTransferAndItsConnection)
{
    LoopbackServer aServer(Never());
    HTTPTransfer aTransfer;
    aTransfer.SetTimeout(600000); // only the abort can end it
    aTransfer.Get(aServer.Url("/never"));
    // Waits until the server has the complete request, so the abort meets a transfer that is
    // waiting for its answer and not one still connecting.
    while (aServer.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(aTransfer.GetResultCode(), TRANSFER_PENDING);
    EXPECT_EQ(aTransfer.GetContent(), ""); // nothing while pending
    aTransfer.Abort();
    // Abort asks for the end and WaitFinish waits for it, so the result is read only after both.
    aTransfer.WaitFinish();
    EXPECT_EQ(aTransfer.GetResultCode(), TRANSFER_ABORTED);
    // The server saw the client hang up: the connection is really gone.
    ASSERT_TRUE(aServer.WaitForFinishedScripts(1, 10000));
    EXPECT_EQ(aServer.ClientCloses(), 1);
}

TEST(HTTPTransferTest, ResetAndDestructionStopAWaitingTransfer)
{
    LoopbackServer aServer(Never());
    {
        // The inner block lets the transfer be destroyed while aServer is still alive to notice
        // the hang-up.
        HTTPTransfer aTransfer;
        aTransfer.SetTimeout(600000);
        aTransfer.Get(aServer.Url("/a"));
        while (aServer.Requests().size() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Kept to show that Reset gives the object a new id, which tells the abandoned request
        // from whatever the object does next.
        int32_t anOldId = aTransfer.mTransferId;
        aTransfer.Reset();
        EXPECT_EQ(aTransfer.GetResultCode(), TRANSFER_IDLE);
        EXPECT_NE(aTransfer.mTransferId, anOldId);
        // Reset must have finished with its thread by the time it returns, because the same object
        // starts a second request right below.
        EXPECT_FALSE(aTransfer.mThreadRunning);
        aTransfer.Get(aServer.Url("/b"));
        // Requests keeps counting over the server's lifetime, so "/b" has arrived when there are
        // two.
        while (aServer.Requests().size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } // destroyed while waiting
    ASSERT_TRUE(aServer.WaitForFinishedScripts(2, 10000));
    // One close comes from Reset and one from the destructor.
    EXPECT_EQ(aServer.ClientCloses(), 2);
}

TEST(HTTPTransferTest, OneObjectServesRequestsOneAfterAnother)
{
    LoopbackServer aServer([](Peer& thePeer, const std::string& theRequest) {
        // Cuts the path out of the request line: 4 skips "GET ", and the next blank ends it. For
        // "GET /one HTTP/1.0" that blank is at 8, so 8 - 4 = 4 characters give "/one".
        std::string aPath = theRequest.substr(4, theRequest.find(' ', 4) - 4);
        thePeer.Send("HTTP/1.0 200 OK\r\n\r\n" + aPath);
    });
    HTTPTransfer aTransfer;
    for (const char* aPath : {"/one", "/two", "/three"}) {
        aTransfer.Get(aServer.Url(aPath));
        ASSERT_EQ(WaitForResult(aTransfer), TRANSFER_DONE);
        // Each answer must replace the one before; content left over from an earlier request would
        // give "/one/two" in the second round.
        EXPECT_EQ(aTransfer.GetContent(), aPath);
    }
}

TEST(HTTPTransferTest, GetRelativeResolvesAgainstTheBase)
{
    LoopbackServer aServer([](Peer& thePeer, const std::string& theRequest) {
        // Answers with the request line itself, so the client's content shows which path was
        // really asked for.
        thePeer.Send("HTTP/1.0 200 OK\r\n\r\n" + theRequest.substr(0, theRequest.find("\r\n")));
    });
    HTTPTransfer aTransfer;
    // The relative part replaces everything after the last slash of the base path, query included:
    // "/check/update.php?x=1" keeps "/check/" and becomes "/check/ads/a.png".
    aTransfer.GetRelative(aServer.Url("/check/update.php?x=1"), "ads/a.png");
    ASSERT_EQ(WaitForResult(aTransfer), TRANSFER_DONE);
    EXPECT_EQ(aTransfer.GetContent(), "GET /check/ads/a.png HTTP/1.0");
    EXPECT_EQ(aTransfer.mRelUrl, "ads/a.png");
    EXPECT_EQ(aTransfer.mBaseUrl, aServer.Url("/check/update.php?x=1"));
}

// Only the split, without a request.
struct SplitProbe : HTTPTransfer {
    using HTTPTransfer::PrepareTransfer;
};

// Covers the defaults: port 80 for http and 443 for https when none is given, "/" when there is no
// path, and an empty protocol for an address without a scheme.
TEST(HTTPTransferTest, AddressesSplitIntoSchemeHostPortAndPath)
{
    // clang-format off
    const struct {
        const char* mUrl;
        const char* mProtocol;
        const char* mHost;
        int32_t mPort;
        const char* mPath;
    } kCases[] = {
        {"http://h/a/b.txt", "http", "h", 80, "/a/b.txt"},
        {"http://h", "http", "h", 80, "/"},
        {"http://h:8080/x", "http", "h", 8080, "/x"},
        {"https://h/x", "https", "h", 443, "/x"},
        {"https://h:8443", "https", "h", 8443, "/"},
        {"h:81/p", "", "h", 81, "/p"},
    };
    // clang-format on
    for (const auto& aCase : kCases) {
        SplitProbe aTransfer;
        aTransfer.PrepareTransfer(aCase.mUrl);
        EXPECT_EQ(aTransfer.mProtocol, aCase.mProtocol) << aCase.mUrl;
        EXPECT_EQ(aTransfer.mHost, aCase.mHost) << aCase.mUrl;
        EXPECT_EQ(aTransfer.mPort, aCase.mPort) << aCase.mUrl;
        EXPECT_EQ(aTransfer.mPath, aCase.mPath) << aCase.mUrl;
        EXPECT_EQ(aTransfer.mResult, TRANSFER_PENDING);
        // PrepareTransfer marks the transfer as pending, but no request follows here that would
        // ever end it, so the flag is cleared by hand before the object is destroyed.
        aTransfer.mTransferPending = false;
    }
}

TEST(HTTPTransferTest, ResolveUrl)
{
    const struct {
        const char* mBase;
        const char* mRel;
        const char* mExpected;
    } kCases[] = {
        {"http://h/dir/page", "img.png", "http://h/dir/img.png"},
        {"http://h/dir/page", "/img.png", "http://h/img.png"},
        {"http://h/dir/page", "http://o/x", "http://o/x"},
        {"http://h/dir/page", "https://o/x", "https://o/x"},
        {"http://h", "img.png", "http://h/img.png"},
        {"http://h", "/img.png", "http://h/img.png"},
        {"https://h/dir/page", "img.png", "https://h/dir/img.png"},
        {"https://h/dir/page", "/img.png", "https://h/img.png"},
        {"https://h", "img.png", "https://h/img.png"},
        {"http://h:81/a/b?q=1", "ads/x.png", "http://h:81/a/ads/x.png"},
    };
    for (const auto& aCase : kCases)
        EXPECT_EQ(ResolveUrl(aCase.mBase, aCase.mRel), aCase.mExpected) << aCase.mBase << " + " << aCase.mRel;
}

TEST(HTTPTransferTest, TransferIdsComeFromOneCounter)
{
    // The counter is shared by all transfers in the process, so without this the expected numbers
    // would depend on which tests ran before.
    HTTPTransfer::ResetTransferIds();
    HTTPTransfer aFirst;
    HTTPTransfer aSecond;
    EXPECT_EQ(aFirst.mTransferId, 1);
    EXPECT_EQ(aSecond.mTransferId, 2);
    // Get takes two: one in its Reset, one for the request.
    aFirst.Get("ftp://refused/");
    // aFirst had 1 and aSecond 2, so the Reset inside Get takes 3 and the request takes 4. The
    // address is refused, yet its number is used up all the same.
    EXPECT_EQ(aFirst.mTransferId, 4);
}

TEST(HTTPTransferTest, LibcurlFailuresMapToResults)
{
    // Several codes may share a result: a partial file and an empty reply both count as
    // incomplete, and a rejected certificate and a failed handshake both count as TLS failures.
    const struct {
        CURLcode mCode;
        int32_t mResult;
    } kCases[] = {
        {CURLE_OK, TRANSFER_DONE},
        {CURLE_COULDNT_RESOLVE_HOST, TRANSFER_HOST_UNKNOWN},
        {CURLE_COULDNT_CONNECT, TRANSFER_CONNECT_FAILED},
        {CURLE_SEND_ERROR, TRANSFER_SEND_FAILED},
        {CURLE_RECV_ERROR, TRANSFER_SOCKET_FAILED},
        {CURLE_OPERATION_TIMEDOUT, TRANSFER_TIMED_OUT},
        {CURLE_FILESIZE_EXCEEDED, TRANSFER_TOO_LARGE},
        {CURLE_PARTIAL_FILE, TRANSFER_INCOMPLETE},
        {CURLE_GOT_NOTHING, TRANSFER_INCOMPLETE},
        {CURLE_WEIRD_SERVER_REPLY, TRANSFER_BAD_RESPONSE},
        {CURLE_PEER_FAILED_VERIFICATION, TRANSFER_TLS_FAILED},
        {CURLE_SSL_CONNECT_ERROR, TRANSFER_TLS_FAILED},
    };
    for (const auto& aCase : kCases)
        EXPECT_STREQ(TransferResultName(TransferResultOfCurlCode(aCase.mCode)), TransferResultName(aCase.mResult))
            << curl_easy_strerror(aCase.mCode);
}

// ---- HTTPS -------------------------------------------------------------------------------------------

class HttpsTest : public testing::Test {
protected:
    // The trusted certificates are a static setting of HTTPTransfer, not of one object, so they
    // are put back here to keep one test's choice from reaching the next.
    void TearDown() override { HTTPTransfer::SetTrustedCertificates(""); }

    // Runs one HTTPS request against a server that presents theIdentity and returns its result.
    // theTrustIt decides whether that server's own certificate is named as trusted; theBody may be
    // null when only the result matters.
    int32_t Fetch(const NetTest::TlsIdentity& theIdentity, bool theTrustIt, std::string* theBody = nullptr)
    {
        LoopbackServer aServer(LoopbackServer::Ok("secret"), &theIdentity);
        std::string aPem = mDir.File("server.pem");
        EXPECT_TRUE(theIdentity.WriteCertificatePem(aPem));
        // Has to come before Get, so that the setting is in place when the connection is made.
        HTTPTransfer::SetTrustedCertificates(theTrustIt ? aPem : "");
        HTTPTransfer aTransfer;
        aTransfer.Get(aServer.Url("/x"));
        int32_t aResult = WaitForResult(aTransfer);
        if (theBody != nullptr)
            *theBody = aTransfer.GetContent();
        return aResult;
    }

    TestSupport::TempDir mDir;
};

TEST_F(HttpsTest, ATrustedCertificateForTheAddressIsAccepted)
{
    NetTest::TlsIdentity anIdentity("tesselon-test", {"localhost"}, {"127.0.0.1"});
    std::string aBody;
    EXPECT_EQ(Fetch(anIdentity, true, &aBody), TRANSFER_DONE);
    EXPECT_EQ(aBody, "secret");
}

TEST_F(HttpsTest, ACertificateNobodyVouchesForIsRefused)
{
    // The same identity as in the accepted case, so the missing trust is the only difference and
    // must be what causes the refusal.
    NetTest::TlsIdentity anIdentity("tesselon-test", {"localhost"}, {"127.0.0.1"});
    EXPECT_EQ(Fetch(anIdentity, false), TRANSFER_TLS_FAILED);
}

TEST_F(HttpsTest, ACertificateForAnotherHostIsRefused)
{
    NetTest::TlsIdentity anIdentity("elsewhere", {"elsewhere.invalid"}, {"10.9.8.7"});
    EXPECT_EQ(Fetch(anIdentity, true), TRANSFER_TLS_FAILED);
}
