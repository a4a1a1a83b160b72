// One HTTP request at a time, carried by libcurl on a worker thread of its own and polled by its
// owner; demo-aware, so that a recorded run replays its answers without any network.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Quib {

// The result of a transfer (int32, mResult). 0 to 9 are the classic codes; 10 and up name the
// ways a transfer fails here that the old socket client never noticed.
enum TransferResult : int32_t {
    TRANSFER_DONE = 0,           // finished; the body is whole
    TRANSFER_IDLE = 1,           // nothing asked since construction or Reset
    TRANSFER_PENDING = 2,        // under way
    TRANSFER_NOT_FOUND = 3,      // status 404
    TRANSFER_BAD_STATUS = 4,     // any status but 200 and 404 (redirects included: none is followed)
    TRANSFER_ABORTED = 5,        // Abort, Reset or the destructor
    TRANSFER_SOCKET_FAILED = 6,  // the connection broke while waiting or receiving
    TRANSFER_HOST_UNKNOWN = 7,   // the host name did not resolve
    TRANSFER_CONNECT_FAILED = 8, // no connection
    TRANSFER_SEND_FAILED = 9,    // the request could not be sent
    TRANSFER_TIMED_OUT = 10,     // the deadline passed
    TRANSFER_TOO_LARGE = 11,     // the body would pass the size cap
    TRANSFER_INCOMPLETE = 12,    // the connection ended before the body was whole
    TRANSFER_BAD_RESPONSE = 13,  // not an answer we read: garbage, or a transfer coding we do not know
    TRANSFER_TLS_FAILED = 14,    // the server's certificate was refused, or TLS failed
    TRANSFER_REFUSED = 15,       // the address was refused before anything was sent
};

// "TRANSFER_DONE" ... for messages and tests; "TRANSFER_?" for anything else.
const char* TransferResultName(int32_t theResult);

// A relative address made absolute against a base:
// - theRelUrl beginning with "http://" or "https://" is the result;
// - theRelUrl beginning with '/': the base's scheme and host, then theRelUrl;
// - otherwise the base up to and including its last '/' after the host, then theRelUrl (a base
//   without a path gets a '/' in between).
// "http://h/dir/page" + "img.png" -> "http://h/dir/img.png"; + "/img.png" -> "http://h/img.png".
std::string ResolveUrl(const std::string& theBaseUrl, const std::string& theRelUrl);

// The owner starts a request (Get, GetRelative, SendRequest), polls GetResultCode from its update
// step until it is no longer TRANSFER_PENDING, then takes the body with GetContent. One object
// serves any number of requests, one at a time; a new request (or Reset) stops the one before.
//
// Only http and https are spoken; certificates are checked against the system's authorities; no
// proxy is used and no redirect is followed. Every request has a deadline (TRANSFER_TIMED_OUT)
// and a cap on the body's size (TRANSFER_TOO_LARGE). A transfer is TRANSFER_DONE only when the
// body is whole: its length reached, its last chunk seen, or, without either, a clean close.
//
// Demos: while one is recorded, every change of the result is written to it with the body; while
// one is played back, no thread is started and nothing is sent: results come from the demo,
// matched by transfer id. Ids come from a process-wide counter that the application restarts
// when it is made, so that a recording and its replay number their transfers alike.
class HTTPTransfer {
public:
    static constexpr int32_t kDefaultTimeoutMs = 30000;
    static constexpr int64_t kDefaultMaxSize = 1 << 20;

    // ---- Fields -----------------------------------------------------------------------------------
    int32_t mTransferId;
    std::string mSendStr;  // the request text handed to SendRequest (or built by Get)
    std::string mBaseUrl;  // base given to GetRelative
    std::string mRelUrl;   // relative address given to GetRelative
    std::string mUrl;      // the absolute address of the request
    std::string mProtocol; // its scheme, without ':' ("http", "https")
    std::string mHost;
    int32_t mPort = 80;
    std::string mPath;    // from the first '/' after the host; "/" when there is none
    std::string mContent; // the body; read by the owner only once the result is final
    std::atomic<bool> mTransferPending{false};
    std::atomic<bool> mThreadRunning{false};
    std::atomic<bool> mExited{false};  // the worker must stop
    std::atomic<bool> mAborted{false}; // ... because the owner asked
    std::atomic<int32_t> mResult{TRANSFER_IDLE};
    int32_t mDemoLastResult = TRANSFER_IDLE;

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // GET theUrl as HTTP/1.0 with the framework's user agent, "Host" and "Connection: close".
    void Get(const std::string& theUrl);
    // Get(ResolveUrl(theBaseUrl, theRelUrl)), keeping both parts.
    void GetRelative(const std::string& theBaseUrl, const std::string& theRelUrl);
    // Sends theRequestText, a whole request the caller built (request line, headers, an empty
    // line, a body), to the server of theUrl. Its method, path, HTTP version, headers and body are
    // sent as given; a "Content-Length" must match the body. A request that cannot be read so is
    // refused (TRANSFER_REFUSED).
    void SendRequest(const std::string& theUrl, const std::string& theRequestText);

    // Stops the worker and forgets the request: TRANSFER_IDLE. Waits for a running worker,
    // which notices within 100 ms.
    void Reset();
    // Asks the worker to stop and returns at once; the result becomes TRANSFER_ABORTED.
    void Abort();
    // Waits until the request has ended (during playback: until the demo gave its result).
    void WaitFinish();

    int32_t GetResultCode();
    // The body; empty while the request is pending.
    std::string GetContent();
    // The demo's side: playback takes a recorded result for this transfer, recording writes a
    // changed one. Nothing without an application.
    void UpdateStatus();

    // Limits of the following requests: the deadline of a whole request and the most bytes the
    // body may have. Defaults kDefaultTimeoutMs and kDefaultMaxSize.
    void SetTimeout(int32_t theMilliseconds) { mTimeoutMs = theMilliseconds; }
    void SetMaxSize(int64_t theBytes) { mMaxSize = theBytes; }

    // Restarts the transfer-id counter at 1 (the application does, when it is made).
    static void ResetTransferIds();
    // Trust only the certificates in this PEM file instead of the system's (empty: the system's).
    // For tests against a local server with a certificate of their own.
    static void SetTrustedCertificates(const std::string& thePemFile);

protected:
    // Resets, takes a new id, marks the request pending and splits theUrl into mProtocol, mHost,
    // mPort (80, 443 for https, or the number after the host's ':') and mPath.
    void PrepareTransfer(const std::string& theUrl);

private:
    struct Request;

    void StartWorker();
    void FinishTransfer(int32_t theResult);
    void WakeWorker();
    static size_t OnBody(char* theData, size_t theSize, size_t theCount, void* theTransfer);
    static size_t OnHeader(char* theData, size_t theSize, size_t theCount, void* theTransfer);

    int32_t mTimeoutMs = kDefaultTimeoutMs;
    int64_t mMaxSize = kDefaultMaxSize;
    std::thread mThread;
    // The worker's libcurl handle group, so that Abort can wake its wait; under mWakeLock.
    std::mutex mWakeLock;
    void* mMulti = nullptr;
    // Set by the worker's callbacks when they stop the transfer themselves.
    int32_t mStopResult = TRANSFER_PENDING;
    bool mSawFinalStatus = false;
    bool mHeadersDone = false;
};

// The result a finished libcurl transfer maps to (theCurlCode is a CURLcode). Tests use it.
int32_t TransferResultOfCurlCode(int theCurlCode);

} // namespace Quib
