// HTTP transfers over libcurl: the request text is read into curl's options, the worker waits in
// steps of at most 100 ms so that an abort is seen at once, and every way a transfer can end is
// turned into one of our result codes.
#include "framework/net/HTTPTransfer.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "framework/net/NetHost.h"

namespace Quib {

namespace {

// One counter serves the whole process and is atomic, so objects that take ids at the same time
// get different ones. Ids are spent quickly: after a restart at 1, the first object is built with
// 1, and its Get takes 2 in Reset and 3 in PrepareTransfer, so that request is known to a demo as
// 3.
std::atomic<int32_t> gNextTransferId{1};

// Guards gTrustedCertificates, which the setter writes while workers of other transfers may be
// reading it.
std::mutex gCertificatesLock;
std::string gTrustedCertificates;

const char* const kUserAgent = "Mozilla/4.0 (compatible; venmoor)";

// libcurl's global setup must come before its handles are used. call_once makes constructors that
// run at the same moment wait until the first has finished it.
void InitCurlOnce()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsBlankOrControl(unsigned char c)
{
    return c <= 0x20 || c == 0x7F;
}

// A text shorter than the prefix compares unequal, so no length check is needed first.
bool HasPrefix(const std::string& theText, const char* thePrefix)
{
    return theText.compare(0, std::strlen(thePrefix), thePrefix) == 0;
}

// Folds ASCII letters by hand, so the program's locale cannot change how header names and schemes
// compare.
bool EqualsNoCase(const std::string& theText, const char* theOther)
{
    size_t aLength = std::strlen(theOther);
    if (theText.size() != aLength)
        return false;
    for (size_t i = 0; i < aLength; ++i) {
        char a = theText[i];
        char b = theOther[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

std::string TrimEnds(const std::string& theText)
{
    size_t aStart = theText.find_first_not_of(" \t\r\n");
    if (aStart == std::string::npos)
        return std::string();
    size_t anEnd = theText.find_last_not_of(" \t\r\n");
    return theText.substr(aStart, anEnd - aStart + 1);
}

// A host name or an IPv4 address: letters, digits, '.', '-' and '_' only, so that nothing in it
// can be read as a user name, a port or a second address.
bool IsUsableHost(const std::string& theHost)
{
    // 253 is the longest a DNS name can be when written out as text.
    if (theHost.empty() || theHost.size() > 253)
        return false;
    for (unsigned char c : theHost) {
        bool isOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
        if (!isOk)
            return false;
    }
    return theHost[0] != '-' && theHost[0] != '.';
}

// The target goes into a request line whose parts are divided by spaces and which ends at a line
// break, so a blank or control character inside it would change where the line ends or how it
// divides. Bytes from 0x80 up pass.
bool IsUsableTarget(const std::string& thePath)
{
    if (thePath.empty() || thePath[0] != '/')
        return false;
    for (unsigned char c : thePath)
        if (IsBlankOrControl(c))
            return false;
    return true;
}

// The character rule for methods and header names. The range test has to stand before strchr:
// strchr also finds the terminating zero, and c <= 0x20 has already turned a zero byte away by
// then.
bool IsToken(const std::string& theText)
{
    if (theText.empty())
        return false;
    for (unsigned char c : theText) {
        if (c <= 0x20 || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr)
            return false;
    }
    return true;
}

} // namespace

// A request text read into its parts, checked before anything is sent.
struct HTTPTransfer::Request {
    std::string mMethod;
    // This target, not mPath, goes into the address the worker asks for, so the path in a
    // SendRequest text wins over the one in its URL.
    std::string mTarget;
    bool mHttp11 = false;
    std::vector<std::string> mHeaders; // "Name: value", as given
    std::string mBody;
    bool mHasContentType = false;
    bool mHasAccept = false;
    bool mHasExpect = false;

    // False when theText is not a request we can send as it stands.
    bool Read(const std::string& theText)
    {
        // The head ends at the first empty line. Whatever follows is the body, byte for byte, even
        // if it holds further empty lines.
        size_t aHeadEnd = theText.find("\r\n\r\n");
        if (aHeadEnd == std::string::npos)
            return false;
        mBody = theText.substr(aHeadEnd + 4);
        std::vector<std::string> aLines;
        size_t aPos = 0;
        // The find cannot fail here: aPos is at most aHeadEnd, and a line break stands at aHeadEnd
        // itself. The last header line ends there, which moves aPos to aHeadEnd + 2 and stops the
        // loop. At least one line is stored, so aLines[0] exists.
        while (aPos <= aHeadEnd) {
            size_t anEnd = theText.find("\r\n", aPos);
            aLines.push_back(theText.substr(aPos, anEnd - aPos));
            aPos = anEnd + 2;
        }
        // The request line: METHOD SP target SP HTTP/1.x
        const std::string& aFirst = aLines[0];
        size_t aSpace1 = aFirst.find(' ');
        size_t aSpace2 = aSpace1 == std::string::npos ? std::string::npos : aFirst.find(' ', aSpace1 + 1);
        // Exactly two spaces are accepted. "GET /a HTTP/1.0" passes, while "GET /a" and "GET /a b
        // HTTP/1.0" are refused.
        if (aSpace2 == std::string::npos || aFirst.find(' ', aSpace2 + 1) != std::string::npos)
            return false;
        mMethod = aFirst.substr(0, aSpace1);
        mTarget = aFirst.substr(aSpace1 + 1, aSpace2 - aSpace1 - 1);
        std::string aVersion = aFirst.substr(aSpace2 + 1);
        if (!IsToken(mMethod) || !IsUsableTarget(mTarget))
            return false;
        if (aVersion == "HTTP/1.1")
            mHttp11 = true;
        else if (aVersion != "HTTP/1.0")
            return false;
        bool aHasLength = false;
        for (size_t i = 1; i < aLines.size(); ++i) {
            const std::string& aLine = aLines[i];
            size_t aColon = aLine.find(':');
            if (aColon == std::string::npos || !IsToken(aLine.substr(0, aColon)))
                return false;
            // A tab may stand in a value but other control characters may not. A lone CR or LF
            // survives the split at CR LF above and is caught here, before it could break the
            // header in two on the wire.
            for (size_t k = aColon + 1; k < aLine.size(); ++k) {
                unsigned char c = static_cast<unsigned char>(aLine[k]);
                if ((c < 0x20 && c != '\t') || c == 0x7F)
                    return false;
            }
            std::string aName = aLine.substr(0, aColon);
            std::string aValue = TrimEnds(aLine.substr(aColon + 1));
            if (EqualsNoCase(aName, "Content-Length")) {
                // Compared as text, so the number must be written just as to_string writes it: for
                // a body of 5 bytes "5" passes, while "05" and "+5" are refused.
                if (aValue != std::to_string(mBody.size()))
                    return false;
                aHasLength = true;
            } else if (EqualsNoCase(aName, "Transfer-Encoding")) {
                return false; // the body is sent whole, never in chunks
            } else if (EqualsNoCase(aName, "Content-Type")) {
                mHasContentType = true;
            } else if (EqualsNoCase(aName, "Accept")) {
                mHasAccept = true;
            } else if (EqualsNoCase(aName, "Expect")) {
                mHasExpect = true;
            }
            mHeaders.push_back(aLine);
        }
        // A body needs its length said, or the server cannot know where it ends.
        return mBody.empty() || aHasLength;
    }
};

// The names stand in the order of the enum's values, since the result is used directly as the
// index. A new code needs its name at the same place; the bound follows the table's size by
// itself.
const char* TransferResultName(int32_t theResult)
{
    static const char* const kNames[] = {
        "TRANSFER_DONE",           "TRANSFER_IDLE",         "TRANSFER_PENDING",       "TRANSFER_NOT_FOUND",
        "TRANSFER_BAD_STATUS",     "TRANSFER_ABORTED",      "TRANSFER_SOCKET_FAILED", "TRANSFER_HOST_UNKNOWN",
        "TRANSFER_CONNECT_FAILED", "TRANSFER_SEND_FAILED",  "TRANSFER_TIMED_OUT",     "TRANSFER_TOO_LARGE",
        "TRANSFER_INCOMPLETE",     "TRANSFER_BAD_RESPONSE", "TRANSFER_TLS_FAILED",    "TRANSFER_REFUSED",
    };
    if (theResult < 0 || theResult >= static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])))
        return "TRANSFER_?";
    return kNames[theResult];
}

// Sorts libcurl's many codes into the few an owner acts on. The write error that libcurl reports
// when OnBody or OnHeader stops a transfer has no case and falls to the default, which is why the
// worker looks at mStopResult before it calls this.
int32_t TransferResultOfCurlCode(int theCurlCode)
{
    switch (static_cast<CURLcode>(theCurlCode)) {
    case CURLE_OK:
        return TRANSFER_DONE;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TRANSFER_HOST_UNKNOWN;
    case CURLE_COULDNT_CONNECT:
        return TRANSFER_CONNECT_FAILED;
    case CURLE_SEND_ERROR:
        return TRANSFER_SEND_FAILED;
    case CURLE_OPERATION_TIMEDOUT:
        return TRANSFER_TIMED_OUT;
    case CURLE_FILESIZE_EXCEEDED:
        return TRANSFER_TOO_LARGE;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return TRANSFER_INCOMPLETE;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_RANGE_ERROR:
        return TRANSFER_BAD_RESPONSE;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return TRANSFER_TLS_FAILED;
    case CURLE_URL_MALFORMAT:
        return TRANSFER_REFUSED;
    case CURLE_ABORTED_BY_CALLBACK:
        return TRANSFER_ABORTED;
    default:
        return TRANSFER_SOCKET_FAILED;
    }
}

std::string ResolveUrl(const std::string& theBaseUrl, const std::string& theRelUrl)
{
    if (HasPrefix(theRelUrl, "http://") || HasPrefix(theRelUrl, "https://"))
        return theRelUrl;
    // Where the host starts: after "://" (so "https://" bases work as "http://" ones do), else at
    // index 7 as for a base of "http://".
    size_t aScheme = theBaseUrl.find("://");
    size_t aHostStart = aScheme == std::string::npos ? 7 : aScheme + 3;
    if (!theRelUrl.empty() && theRelUrl[0] == '/') {
        size_t aSlash = theBaseUrl.find('/', aHostStart);
        if (aSlash == std::string::npos)
            return theBaseUrl + theRelUrl;
        return theBaseUrl.substr(0, aSlash) + theRelUrl;
    }
    size_t aLast = theBaseUrl.rfind('/');
    if (aLast != std::string::npos && aLast >= aHostStart)
        return theBaseUrl.substr(0, aLast + 1) + theRelUrl;
    return theBaseUrl + "/" + theRelUrl;
}

HTTPTransfer::HTTPTransfer() : mTransferId(gNextTransferId++)
{
    InitCurlOnce();
}

// A std::thread destroyed while joinable ends the program, and the worker writes to this object's
// fields, so it must be joined before they go. The join is needed even when the transfer has long
// finished.
HTTPTransfer::~HTTPTransfer()
{
    mAborted = true;
    mExited = true;
    WakeWorker();
    if (mThread.joinable())
        mThread.join();
}

void HTTPTransfer::ResetTransferIds()
{
    gNextTransferId = 1;
}

void HTTPTransfer::SetTrustedCertificates(const std::string& thePemFile)
{
    std::lock_guard<std::mutex> aLock(gCertificatesLock);
    gTrustedCertificates = thePemFile;
}

// PrepareTransfer has to run first, because the request text is built from the mPath and mHost it
// splits out of the address.
void HTTPTransfer::Get(const std::string& theUrl)
{
    PrepareTransfer(theUrl);
    mSendStr = "GET " + mPath + " HTTP/1.0\r\nUser-Agent: " + kUserAgent + "\r\nHost: " + mHost +
               "\r\nConnection: close\r\n\r\n";
    // Set before StartWorker, which may finish the transfer at once when it refuses the request.
    // Set afterwards, it would overwrite the cleared flag and WaitFinish would wait without end.
    mTransferPending = true;
    StartWorker();
}

void HTTPTransfer::GetRelative(const std::string& theBaseUrl, const std::string& theRelUrl)
{
    mBaseUrl = theBaseUrl;
    mRelUrl = theRelUrl;
    Get(ResolveUrl(theBaseUrl, theRelUrl));
}

void HTTPTransfer::SendRequest(const std::string& theUrl, const std::string& theRequestText)
{
    mBaseUrl.clear();
    mRelUrl.clear();
    PrepareTransfer(theUrl);
    mSendStr = theRequestText;
    mTransferPending = true;
    StartWorker();
}

void HTTPTransfer::PrepareTransfer(const std::string& theUrl)
{
    // Stops and joins the previous worker before the fields it uses are written again below.
    Reset();
    mTransferId = gNextTransferId++;
    mUrl = theUrl;
    mExited = false;
    mAborted = false;
    mResult = TRANSFER_PENDING;
    mContent.clear();
    mStopResult = TRANSFER_PENDING;
    mSawFinalStatus = false;
    mHeadersDone = false;
    size_t aHostStart = 0;
    size_t aSlashes = mUrl.find("//");
    if (aSlashes != std::string::npos) {
        mProtocol = aSlashes > 0 ? mUrl.substr(0, aSlashes - 1) : std::string();
        aHostStart = aSlashes + 2;
    }
    size_t aHostEnd = mUrl.find('/', aHostStart);
    if (aHostEnd == std::string::npos) {
        mHost = mUrl.substr(aHostStart);
        mPath = "/";
    } else {
        mHost = mUrl.substr(aHostStart, aHostEnd - aHostStart);
        mPath = mUrl.substr(aHostEnd);
    }
    mPort = EqualsNoCase(mProtocol, "https") ? 443 : 80;
    size_t aColon = mHost.find(':');
    if (aColon != std::string::npos) {
        // A port that does not start with a number reads as 0, as in "h:" or "h:abc", and
        // StartWorker refuses 0.
        mPort = std::atoi(mHost.c_str() + aColon + 1);
        mHost = mHost.substr(0, aColon);
    }
}

// Brings the object back to idle from whatever state it is in. The worker is stopped and joined
// before the fields are cleared, since it reads the host and port and appends to mContent while it
// runs.
void HTTPTransfer::Reset()
{
    // During playback there is no worker, but a request may still be pending in the demo.
    // WaitFinish then takes what the recording holds for the old id, so it has to run before the
    // id changes below.
    if (mThreadRunning || (gNetHost != nullptr && gNetHost->IsPlayingDemo() && mTransferPending)) {
        mAborted = true;
        mExited = true;
        WakeWorker();
        WaitFinish();
    }
    // A worker that ended by itself still leaves a joinable thread, and StartWorker's assignment
    // to mThread would end the program if it were not joined here.
    if (mThread.joinable())
        mThread.join();
    mTransferId = gNextTransferId++;
    mResult = TRANSFER_IDLE;
    // Back to idle, so that the next request's first result counts as a change for UpdateStatus.
    mDemoLastResult = TRANSFER_IDLE;
    mTransferPending = false;
    mContent.clear();
    mUrl.clear();
    mSendStr.clear();
    mPath.clear();
    mExited = false;
    mAborted = false;
}

void HTTPTransfer::Abort()
{
    // mAborted goes first: the worker leaves its loop on mExited and then reads mAborted to choose
    // the result. In the other order it could miss the abort and report a socket failure. mResult
    // stays pending until the worker has wound up.
    mAborted = true;
    mExited = true;
    WakeWorker();
}

void HTTPTransfer::WaitFinish()
{
    // During playback there is no worker to wait for: the demo hands over what the recording
    // saw while it waited, and nothing more can come.
    if (gNetHost != nullptr && gNetHost->IsPlayingDemo()) {
        // Goes on as long as the demo brings a changed result, for instance first pending and then
        // done. An unchanged one means that the demo has nothing more for this id now, and waiting
        // longer would hang.
        while (mTransferPending) {
            int32_t aBefore = mDemoLastResult;
            UpdateStatus();
            if (mDemoLastResult == aBefore)
                break;
        }
        return;
    }
    while (mTransferPending) {
        UpdateStatus();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int32_t HTTPTransfer::GetResultCode()
{
    // In playback this call is what moves mResult, so an owner that polls here drives the replay
    // too.
    UpdateStatus();
    return mResult;
}

std::string HTTPTransfer::GetContent()
{
    // The worker may still be appending to mContent while the result is pending, so the string is
    // not touched. In playback this also means that GetResultCode, UpdateStatus or WaitFinish must
    // have fetched the result first.
    if (mResult == TRANSFER_PENDING)
        return std::string();
    UpdateStatus();
    return mContent;
}

void HTTPTransfer::UpdateStatus()
{
    NetHost* anApp = gNetHost;
    if (anApp == nullptr)
        return;
    if (anApp->IsPlayingDemo()) {
        int32_t aResult = 0;
        std::string aContent;
        if (anApp->TakeHttpResult(mTransferId, &aResult, &aContent)) {
            mContent = aContent;
            mResult = aResult;
            mDemoLastResult = aResult;
            if (aResult != TRANSFER_PENDING)
                mTransferPending = false;
        }
        return;
    }
    if (anApp->IsRecordingDemo()) {
        // Read once, so that the comparison, the recorded code and the choice of body agree even
        // if the worker finishes in between. While pending, an empty body is recorded because
        // mContent still belongs to the worker.
        int32_t aResult = mResult;
        if (aResult != mDemoLastResult) {
            anApp->RecordHttpResult(mTransferId, aResult, aResult == TRANSFER_PENDING ? std::string() : mContent);
            mDemoLastResult = aResult;
        }
    }
}

// The result is stored before the flags are cleared, so whoever sees mTransferPending false also
// finds the final code. The worker calls this last, after its handles are gone and mContent no
// longer changes.
void HTTPTransfer::FinishTransfer(int32_t theResult)
{
    mResult = theResult;
    mThreadRunning = false;
    mTransferPending = false;
}

void HTTPTransfer::StartWorker()
{
    if (gNetHost != nullptr && gNetHost->IsPlayingDemo())
        return;
    // Everything is checked before a thread or a connection exists.
    auto aRequest = std::make_shared<Request>();
    const bool isWeb = EqualsNoCase(mProtocol, "http") || EqualsNoCase(mProtocol, "https") || mProtocol.empty();
    if (!isWeb || !IsUsableHost(mHost) || mPort <= 0 || mPort > 65535 || !IsUsableTarget(mPath) ||
        !aRequest->Read(mSendStr)) {
        FinishTransfer(TRANSFER_REFUSED);
        return;
    }
    // Set before the thread starts; a quick worker could otherwise clear it first and leave it
    // wrongly true.
    mThreadRunning = true;
    mThread = std::thread([this, aRequest] {
        // The worker owns the handles; the owner reaches it only through the atomic flags and
        // the wake-up below.
        const Request& aReq = *aRequest;
        CURL* anEasy = curl_easy_init();
        CURLM* aMulti = curl_multi_init();
        if (anEasy == nullptr || aMulti == nullptr) {
            if (anEasy != nullptr)
                curl_easy_cleanup(anEasy);
            if (aMulti != nullptr)
                curl_multi_cleanup(aMulti);
            FinishTransfer(mAborted ? TRANSFER_ABORTED : TRANSFER_SOCKET_FAILED);
            return;
        }
        std::string aScheme = EqualsNoCase(mProtocol, "https") ? "https" : "http";
        std::string aUrl = aScheme + "://" + mHost + ":" + std::to_string(mPort) + aReq.mTarget;
        curl_easy_setopt(anEasy, CURLOPT_URL, aUrl.c_str());
        // Without this libcurl would fold "/../" and "/./" out of the path, and the target would
        // not be sent as given.
        curl_easy_setopt(anEasy, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(anEasy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(anEasy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(anEasy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(anEasy, CURLOPT_PROXY, "");
        // Keeps libcurl from using signals for its timeouts, which would disturb the other threads
        // of the process.
        curl_easy_setopt(anEasy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(anEasy, CURLOPT_TIMEOUT_MS, static_cast<long>(mTimeoutMs));
        curl_easy_setopt(anEasy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(mTimeoutMs));
        // Stops a body whose announced length is over the cap before it is read. OnBody counts the
        // bytes as well, for answers that announce no length.
        curl_easy_setopt(anEasy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(mMaxSize));
        curl_easy_setopt(anEasy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(anEasy, CURLOPT_SSL_VERIFYHOST, 2L);
        {
            std::lock_guard<std::mutex> aLock(gCertificatesLock);
            if (!gTrustedCertificates.empty()) {
                curl_easy_setopt(anEasy, CURLOPT_CAINFO, gTrustedCertificates.c_str());
                // Clears the certificate directory too; otherwise a built-in default directory
                // could still vouch for a server beside the given file.
                curl_easy_setopt(anEasy, CURLOPT_CAPATH, nullptr);
            }
        }
        curl_easy_setopt(anEasy, CURLOPT_HTTP_VERSION,
                         aReq.mHttp11 ? static_cast<long>(CURL_HTTP_VERSION_1_1)
                                      : static_cast<long>(CURL_HTTP_VERSION_1_0));
        if (aReq.mMethod == "GET" && aReq.mBody.empty()) {
            curl_easy_setopt(anEasy, CURLOPT_HTTPGET, 1L);
        } else {
            // The size is given because the body may contain zero bytes, at which libcurl would
            // otherwise take it to end. The bytes are not copied, so aReq must outlive the
            // transfer.
            curl_easy_setopt(anEasy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(aReq.mBody.size()));
            curl_easy_setopt(anEasy, CURLOPT_POSTFIELDS, aReq.mBody.data());
            // Setting post fields makes the request a POST. For another method, a GET with a body
            // included, this replaces the word in the request line and leaves the body handling as
            // it is.
            if (aReq.mMethod != "POST")
                curl_easy_setopt(anEasy, CURLOPT_CUSTOMREQUEST, aReq.mMethod.c_str());
        }
        // The request's own headers in its order; libcurl adds none of its own defaults.
        curl_slist* aHeaders = nullptr;
        for (const std::string& aHeader : aReq.mHeaders)
            aHeaders = curl_slist_append(aHeaders, aHeader.c_str());
        // A name with a colon and nothing after it tells libcurl to leave out the header it would
        // add itself. For "Expect:" this also avoids a pause for the server's go-ahead before a
        // larger body.
        if (!aReq.mHasAccept)
            aHeaders = curl_slist_append(aHeaders, "Accept:");
        if (!aReq.mHasExpect)
            aHeaders = curl_slist_append(aHeaders, "Expect:");
        if (!aReq.mHasContentType)
            aHeaders = curl_slist_append(aHeaders, "Content-Type:");
        curl_easy_setopt(anEasy, CURLOPT_HTTPHEADER, aHeaders);
        curl_easy_setopt(anEasy, CURLOPT_WRITEFUNCTION, &HTTPTransfer::OnBody);
        curl_easy_setopt(anEasy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(anEasy, CURLOPT_HEADERFUNCTION, &HTTPTransfer::OnHeader);
        curl_easy_setopt(anEasy, CURLOPT_HEADERDATA, this);
        // libcurl writes into this buffer during the transfer, so it has to live until the easy
        // handle is cleaned up.
        char anErrorText[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(anEasy, CURLOPT_ERRORBUFFER, anErrorText);
        curl_multi_add_handle(aMulti, anEasy);
        {
            // From here on WakeWorker can reach the wait. An abort that came earlier is not lost,
            // since the loop tests mExited before its first step.
            std::lock_guard<std::mutex> aLock(mWakeLock);
            mMulti = aMulti;
        }

        int32_t aResult = TRANSFER_PENDING;
        while (!mExited) {
            int aRunning = 0;
            if (curl_multi_perform(aMulti, &aRunning) != CURLM_OK) {
                aResult = TRANSFER_SOCKET_FAILED;
                break;
            }
            if (aRunning == 0) {
                int aLeft = 0;
                CURLMsg* aMsg = curl_multi_info_read(aMulti, &aLeft);
                // Without a completion message the transfer counts as a failed receive, which the
                // table turns into TRANSFER_SOCKET_FAILED.
                int aCode = aMsg != nullptr && aMsg->msg == CURLMSG_DONE ? aMsg->data.result : CURLE_RECV_ERROR;
                // A callback that stopped the transfer said why.
                aResult = mStopResult != TRANSFER_PENDING ? mStopResult : TransferResultOfCurlCode(aCode);
                // libcurl reports a broken chunk only as a failed receive.
                if (aCode == CURLE_RECV_ERROR && std::strstr(anErrorText, "chunk") != nullptr)
                    aResult = TRANSFER_BAD_RESPONSE;
                // A close before the headers ended leaves no whole answer, whatever libcurl says.
                if (aResult == TRANSFER_DONE && !mHeadersDone)
                    aResult = mSawFinalStatus ? TRANSFER_INCOMPLETE : TRANSFER_BAD_RESPONSE;
                break;
            }
            // Sleeps until a socket is ready, WakeWorker calls, or 100 ms have passed, then goes
            // round to test mExited again.
            curl_multi_poll(aMulti, nullptr, 0, 100, nullptr);
        }
        {
            // Withdrawn under the lock before the cleanup below, so that WakeWorker cannot call
            // into a group that is already freed.
            std::lock_guard<std::mutex> aLock(mWakeLock);
            mMulti = nullptr;
        }
        // The easy handle leaves the group before either is cleaned up, and the header list is
        // freed last because the easy handle refers to it until then.
        curl_multi_remove_handle(aMulti, anEasy);
        curl_easy_cleanup(anEasy);
        curl_multi_cleanup(aMulti);
        curl_slist_free_all(aHeaders);
        // An abort wins over whatever the transfer came to, even a complete answer that arrived
        // just before it.
        if (mAborted)
            aResult = TRANSFER_ABORTED;
        else if (aResult == TRANSFER_PENDING)
            aResult = TRANSFER_SOCKET_FAILED;
        mExited = true;
        FinishTransfer(aResult);
    });
}

void HTTPTransfer::WakeWorker()
{
    // Held across both the test and the call; otherwise the worker could free the group between
    // them. With no group there is nothing to wake, and the flags alone stop the worker.
    std::lock_guard<std::mutex> aLock(mWakeLock);
    if (mMulti != nullptr)
        curl_multi_wakeup(static_cast<CURLM*>(mMulti));
}

// libcurl hands over the body piece by piece, on the worker's thread. Returning fewer bytes than
// were given makes it stop the transfer, so a return of 0 is the way out, with the reason left in
// mStopResult.
size_t HTTPTransfer::OnBody(char* theData, size_t theSize, size_t theCount, void* theTransfer)
{
    auto* aTransfer = static_cast<HTTPTransfer*>(theTransfer);
    size_t aLength = theSize * theCount;
    if (aTransfer->mExited)
        return 0;
    // Tested before appending, so mContent does not pass the cap. With the default of 1048576,
    // 1048000 bytes held and 1000 more arriving make 1049000, and the whole piece is dropped. A
    // body of exactly the cap is accepted.
    if (static_cast<int64_t>(aTransfer->mContent.size() + aLength) > aTransfer->mMaxSize) {
        aTransfer->mStopResult = TRANSFER_TOO_LARGE;
        return 0;
    }
    aTransfer->mContent.append(theData, aLength);
    return aLength;
}

// Header lines as they arrive, the status line first. Informational answers (1xx) come before
// the final status and are passed over; a final status other than 200 ends the transfer at once,
// so an error page's body is never collected.
size_t HTTPTransfer::OnHeader(char* theData, size_t theSize, size_t theCount, void* theTransfer)
{
    auto* aTransfer = static_cast<HTTPTransfer*>(theTransfer);
    size_t aLength = theSize * theCount;
    std::string aLine(theData, aLength);
    if (HasPrefix(aLine, "HTTP/")) {
        size_t aSpace = aLine.find(' ');
        // In "HTTP/1.1 404 Not Found" the first space is at 8 and the three characters after it
        // are "404". A status line without a space gives an empty code and ends as
        // TRANSFER_BAD_STATUS.
        std::string aCode = aSpace == std::string::npos ? std::string() : aLine.substr(aSpace + 1, 3);
        if (aCode.size() == 3 && aCode[0] == '1')
            return aLength;
        aTransfer->mSawFinalStatus = true;
        aTransfer->mHeadersDone = false;
        if (aCode == "200")
            return aLength;
        aTransfer->mStopResult = aCode == "404" ? TRANSFER_NOT_FOUND : TRANSFER_BAD_STATUS;
        return 0;
    }
    if (aLine == "\r\n" || aLine == "\n") {
        // The empty line after a 1xx answer comes before a final status has been seen, so it
        // leaves mHeadersDone false. The worker relies on this to tell a full set of headers from
        // a connection closed early.
        aTransfer->mHeadersDone = aTransfer->mSawFinalStatus;
        return aLength;
    }
    size_t aColon = aLine.find(':');
    if (aColon != std::string::npos && EqualsNoCase(aLine.substr(0, aColon), "Transfer-Encoding")) {
        // Only codings we can undo: chunked (libcurl undoes it) and identity.
        std::string aValue = aLine.substr(aColon + 1);
        size_t aPos = 0;
        // Takes the list one coding at a time. "gzip, chunked" is refused at its first entry, and
        // "chunked" passes once TrimEnds has removed the blank and the line end. An empty entry,
        // as after a trailing comma, is refused too.
        while (aPos <= aValue.size()) {
            size_t aComma = aValue.find(',', aPos);
            std::string aCoding =
                TrimEnds(aValue.substr(aPos, aComma == std::string::npos ? std::string::npos : aComma - aPos));
            if (!EqualsNoCase(aCoding, "chunked") && !EqualsNoCase(aCoding, "identity")) {
                aTransfer->mStopResult = TRANSFER_BAD_RESPONSE;
                return 0;
            }
            if (aComma == std::string::npos)
                break;
            aPos = aComma + 1;
        }
    }
    return aLength;
}

} // namespace Quib
