// The tests' web server: plain sockets on 127.0.0.1, OpenSSL for HTTPS, one thread a connection.
#include "tests/net/LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace NetTest {

namespace {

// Runs a small web server whose behaviour each test supplies as a script. The constructor opens
// the port and starts the accepting thread, which gives each connection a thread of its own; that
// thread does the TLS handshake if there is an identity, reads one request, records it and hands
// the connection to the script. The threads share the stop flag, the counters and, under mLock,
// the lists of requests and threads. Waiting is done in short slices so that Stop is noticed, and
// Stop joins all threads before the shared state goes away.
std::string ToLowerCase(std::string theText)
{
    for (char& c : theText)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return theText;
}

// The Content-Length of a request head (names in any case); 0 when it has none.
size_t ContentLength(const std::string& theHead)
{
    // Lowering keeps the length, so a position found in the copy is valid in the original too.
    std::string aLower = ToLowerCase(theHead);
    // The leading line break makes the name match at the start of a line, not inside another
    // header's name or value.
    size_t aPos = aLower.find("\r\ncontent-length:");
    if (aPos == std::string::npos)
        return 0;
    // 17 is the length of the text searched for. strtoul skips the blank after the colon and stops
    // at the line end; text that is no number gives 0.
    return static_cast<size_t>(std::strtoul(theHead.c_str() + aPos + 17, nullptr, 10));
}

} // namespace

// ---- TLS identity ----------------------------------------------------------------------------------

TlsIdentity::TlsIdentity(const std::string& theName, const std::vector<std::string>& theDnsNames,
                         const std::vector<std::string>& theIpAddresses)
{
    EVP_PKEY* aKey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* aCert = X509_new();
    // The field counts from zero, so 2 means version 3, the version that may carry extensions.
    X509_set_version(aCert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(aCert), 1);
    // Valid from an hour ago, so a small difference between clocks does not matter, until a day
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(aCert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(aCert), 24 * 3600);
    X509_set_pubkey(aCert, aKey);
    X509_NAME* aSubject = X509_get_subject_name(aCert);
    X509_NAME_add_entry_by_txt(aSubject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(theName.c_str()),
                               -1, -1, 0);
    // Issuer and subject are the same: the certificate signs itself, and a client that is given
    // this one as trusted needs no other.
    X509_set_issuer_name(aCert, aSubject);
    std::string aNames;
    for (const std::string& aDns : theDnsNames)
        aNames += (aNames.empty() ? "" : ",") + std::string("DNS:") + aDns;
    for (const std::string& anIp : theIpAddresses)
        aNames += (aNames.empty() ? "" : ",") + std::string("IP:") + anIp;
    X509V3_CTX aContext;
    X509V3_set_ctx_nodb(&aContext);
    // The certificate stands as its own issuer here. The key identifier "hash" is worked out from
    // its public key, so the key must have been set before.
    X509V3_set_ctx(&aContext, aCert, aCert, nullptr, nullptr, 0);
    // clang-format off
    const char* const kExtensions[][2] = {
        {"basicConstraints", "critical,CA:TRUE"},
        {"keyUsage", "critical,digitalSignature,keyCertSign"},
        {"extendedKeyUsage", "serverAuth"},
        {"subjectKeyIdentifier", "hash"},
        {"subjectAltName", aNames.c_str()},
    };
    // clang-format on
    for (const auto& anExtension : kExtensions) {
        X509_EXTENSION* anExt = X509V3_EXT_conf(nullptr, &aContext, anExtension[0], anExtension[1]);
        // Null means that OpenSSL could not build the extension from its text; the certificate
        // then goes without it.
        if (anExt != nullptr) {
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_add_ext(aCert, anExt, -1);
            X509_EXTENSION_free(anExt);
        }
    }
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(aCert, aKey, EVP_sha256());
    mCertificate = aCert;
    mKey = aKey;
}

// Releases the certificate and key that the constructor made; a TLS context that used them holds
// references of its own.
TlsIdentity::~TlsIdentity()
{
    X509_free(static_cast<X509*>(mCertificate));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(mKey));
}

bool TlsIdentity::WriteCertificatePem(const std::string& thePath) const
{
    FILE* aFile = std::fopen(thePath.c_str(), "w");
    if (aFile == nullptr)
        return false;
    bool isOk = PEM_write_X509(aFile, static_cast<X509*>(mCertificate)) == 1;
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, since buffered bytes may reach the disk only then.
    return std::fclose(aFile) == 0 && isOk;
}

// ---- One connection ------------------------------------------------------------------------------------

class LoopbackServer::Connection : public Peer {
public:
    // Takes over the socket and the TLS session and releases both in the destructor. The stop flag
    // is a reference to the server's, so the server must outlive the connection.
    Connection(int theSocket, SSL* theTls, const std::atomic<bool>& theStop)
        : mSocket(theSocket), mTls(theTls), mStop(theStop)
    { }
    ~Connection() override
    {
        // The closing message of TLS still needs the socket, so the session ends before the socket
        // is closed. theTls is null for plain HTTP.
        if (mTls != nullptr) {
            SSL_shutdown(mTls);
            SSL_free(mTls);
        }
        ::close(mSocket);
    }

    // Loops because one write may take just a part of the bytes. False means that the server is
    // stopping or the client has gone, and some bytes may have been sent by then.
    bool Send(const std::string& theBytes) override
    {
        size_t aSent = 0;
        while (aSent < theBytes.size()) {
            if (mStop)
                return false;
            long aCount;
            if (mTls != nullptr)
                aCount = SSL_write(mTls, theBytes.data() + aSent, static_cast<int>(theBytes.size() - aSent));
            else
                aCount = ::send(mSocket, theBytes.data() + aSent, theBytes.size() - aSent, MSG_NOSIGNAL);
            if (aCount <= 0) {
                // A signal interrupted the plain send before it took anything, so the same bytes
                // are tried again. Other failures count as a client that left.
                if (mTls == nullptr && aCount < 0 && errno == EINTR)
                    continue;
                mClientGone = true;
                return false;
            }
            aSent += static_cast<size_t>(aCount);
        }
        return true;
    }

    // Returns true as soon as the client has closed, false when the time is up or the server stops
    // first. Each poll lasts at most 20 ms, so both are noticed quickly.
    bool WaitForClientClose(int theMilliseconds) override
    {
        auto anEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(theMilliseconds);
        while (!mStop && !mClientGone && std::chrono::steady_clock::now() < anEnd) {
            pollfd aPoll{mSocket, POLLIN, 0};
            if (::poll(&aPoll, 1, 20) > 0) {
                char aByte;
                // Peeking tells data from an end without taking bytes away: 0 is an orderly close,
                // and an error other than "nothing there" or an interruption is a broken
                // connection.
                ssize_t aCount = ::recv(mSocket, &aByte, 1, MSG_PEEK | MSG_DONTWAIT);
                // Waiting bytes have to be drained, or poll would report them again at once and
                // the close behind them would stay hidden. Under TLS the client's goodbye itself
                // arrives as such bytes.
                if (aCount == 0 || (aCount < 0 && errno != EAGAIN && errno != EINTR))
                    mClientGone = true;
                else if (aCount > 0)
                    Drain();
            }
        }
        return mClientGone;
    }

    bool Stopping() const override { return mStop; }

    // Reads the request head and its body (by Content-Length). False when the client sent none.
    bool ReadRequest(std::string* theRequest)
    {
        std::string aData;
        auto aDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        size_t aHeadEnd = std::string::npos;
        while (!mStop && std::chrono::steady_clock::now() < aDeadline) {
            aHeadEnd = aData.find("\r\n\r\n");
            // The head is passed with its last line break, and 4 skips the blank line. With the
            // head ending at 60 and a Content-Length of 5, the request is complete at 69 bytes.
            if (aHeadEnd != std::string::npos &&
                aData.size() >= aHeadEnd + 4 + ContentLength(aData.substr(0, aHeadEnd + 2)))
                break;
            char aBuffer[4096];
            long aCount = Receive(aBuffer, sizeof(aBuffer));
            if (aCount == 0)
                return false;
            if (aCount > 0)
                aData.append(aBuffer, static_cast<size_t>(aCount));
        }
        *theRequest = aData;
        // If the time runs out after a full head but before the whole body, the result is still
        // true and the request holds what came.
        return aHeadEnd != std::string::npos;
    }

    bool mClientGone = false;

private:
    // Up to theSize bytes; -1 when nothing came within 20 ms, 0 when the client closed.
    long Receive(char* theBuffer, size_t theSize)
    {
        // Bytes that OpenSSL has already decrypted no longer show on the socket, so poll would
        // wait for them in vain.
        if (mTls != nullptr && SSL_pending(mTls) > 0)
            return SSL_read(mTls, theBuffer, static_cast<int>(theSize));
        pollfd aPoll{mSocket, POLLIN, 0};
        if (::poll(&aPoll, 1, 20) <= 0)
            return -1;
        long aCount = mTls != nullptr ? SSL_read(mTls, theBuffer, static_cast<int>(theSize))
                                      : ::recv(mSocket, theBuffer, theSize, 0);
        if (aCount < 0 && mTls == nullptr && (errno == EAGAIN || errno == EINTR))
            return -1;
        if (aCount < 0 && mTls != nullptr) {
            // Part of a TLS record may have made the socket readable without giving any data yet.
            // That is the same as nothing having come, not an end.
            int anError = SSL_get_error(mTls, static_cast<int>(aCount));
            if (anError == SSL_ERROR_WANT_READ || anError == SSL_ERROR_WANT_WRITE)
                return -1;
        }
        // Errors and an orderly close both become 0, which ReadRequest takes as the client having
        // gone.
        return aCount <= 0 ? 0 : aCount;
    }

    // Throws away what has arrived. Under TLS a read that gives nothing means the session has
    // ended.
    void Drain()
    {
        char aBuffer[4096];
        if (mTls != nullptr) {
            if (SSL_read(mTls, aBuffer, sizeof(aBuffer)) <= 0)
                mClientGone = true;
        } else if (::recv(mSocket, aBuffer, sizeof(aBuffer), MSG_DONTWAIT) == 0) {
            mClientGone = true;
        }
    }

    int mSocket;
    SSL* mTls;
    const std::atomic<bool>& mStop;
};

// ---- The server -------------------------------------------------------------------------------------------

LoopbackServer::LoopbackServer(Script theScript, const TlsIdentity* theIdentity)
    : mScript(std::move(theScript)), mIdentity(theIdentity)
{
    std::signal(SIGPIPE, SIG_IGN); // OpenSSL writes with write(): a gone client must not end the tests
    if (mIdentity != nullptr) {
        SSL_CTX* aContext = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to certificate and key. The identity must still
        // outlive the server, since the pointer to it is kept.
        SSL_CTX_use_certificate(aContext, static_cast<X509*>(mIdentity->Certificate()));
        SSL_CTX_use_PrivateKey(aContext, static_cast<EVP_PKEY*>(mIdentity->Key()));
        mTlsContext = aContext;
    }
    mListenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in anAddress{};
    anAddress.sin_family = AF_INET;
    anAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    anAddress.sin_port = 0; // the system picks a free port: other test runs go on beside us
    ::bind(mListenSocket, reinterpret_cast<sockaddr*>(&anAddress), sizeof(anAddress));
    ::listen(mListenSocket, 16);
    // Asks the socket which port it was given; before this call the address still says 0.
    socklen_t aLength = sizeof(anAddress);
    ::getsockname(mListenSocket, reinterpret_cast<sockaddr*>(&anAddress), &aLength);
    mPort = ntohs(anAddress.sin_port);
    // Started last, when all that the loop uses is ready. The socket already listens, so a client
    // that connects before the thread runs just waits in the queue.
    mAcceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    // The serving threads use the TLS context, so they must have ended before it is freed.
    Stop();
    if (mTlsContext != nullptr)
        SSL_CTX_free(static_cast<SSL_CTX*>(mTlsContext));
}

void LoopbackServer::Stop()
{
    // The first call does the work and later ones return at once, so a test may call Stop itself
    // before the destructor does.
    if (mStop.exchange(true))
        return;
    // The accepting thread goes first: after that no connection thread can be added, and nobody
    // polls the socket that is closed next.
    if (mAcceptThread.joinable())
        mAcceptThread.join();
    ::close(mListenSocket);
    // The threads are moved out under the lock but joined without it. Serve takes the same lock to
    // record its request, so joining while holding it could block for good.
    std::vector<std::thread> aThreads;
    {
        std::lock_guard<std::mutex> aLock(mLock);
        aThreads.swap(mThreads);
    }
    for (std::thread& aThread : aThreads)
        aThread.join();
}

std::string LoopbackServer::Url(const std::string& thePath) const
{
    return std::string(mIdentity != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + thePath;
}

// Returns a copy made under the lock, since connection threads may add requests at the same time.
std::vector<std::string> LoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> aLock(mLock);
    return mRequests;
}

// Waits until theCount connections have been dealt with and returns false if the time runs out
// first. Refused TLS handshakes count as well.
bool LoopbackServer::WaitForFinishedScripts(int theCount, int theMilliseconds) const
{
    auto anEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(theMilliseconds);
    while (mFinishedScripts < theCount && std::chrono::steady_clock::now() < anEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return mFinishedScripts >= theCount;
}

void LoopbackServer::AcceptLoop()
{
    while (!mStop) {
        pollfd aPoll{mListenSocket, POLLIN, 0};
        // A time-out of 20 ms brings the loop back to the stop flag, which a blocking accept would
        // not do.
        if (::poll(&aPoll, 1, 20) <= 0)
            continue;
        int aSocket = ::accept4(mListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (aSocket < 0)
            continue;
        ++mConnections;
        // Guards mThreads against Stop. The thread objects stay in the list until then, even when
        // their connection has long ended.
        std::lock_guard<std::mutex> aLock(mLock);
        mThreads.emplace_back([this, aSocket] { Serve(aSocket); });
    }
}

void LoopbackServer::Serve(int theSocket)
{
    SSL* aTls = nullptr;
    if (mTlsContext != nullptr) {
        aTls = SSL_new(static_cast<SSL_CTX*>(mTlsContext));
        SSL_set_fd(aTls, theSocket);
        if (SSL_accept(aTls) != 1) {
            // The client refused our certificate, as it should when it does not trust it.
            SSL_free(aTls);
            ::close(theSocket);
            // Counted although no script ran, so that a test waiting for this connection does not
            // run into its time limit.
            ++mFinishedScripts;
            return;
        }
    }
    // From here on the connection owns socket and session and closes them at the end of this
    // method.
    Connection aConnection(theSocket, aTls, mStop);
    std::string aRequest;
    if (aConnection.ReadRequest(&aRequest)) {
        {
            // The request is recorded before the script runs, so a test can see it while the
            // answer is still being sent. The lock ends with the inner block, and scripts of
            // several connections can run side by side.
            std::lock_guard<std::mutex> aLock(mLock);
            mRequests.push_back(aRequest);
        }
        mScript(aConnection, aRequest);
    }
    // Raised before the finished count, so whoever has waited for the script finds this number up
    // to date.
    if (aConnection.mClientGone)
        ++mClientCloses;
    ++mFinishedScripts;
}

LoopbackServer::Script LoopbackServer::Answer(const std::string& theRawResponse)
{
    // The text is copied into the script, which runs later on the threads of the server. The
    // request itself is ignored.
    return [theRawResponse](Peer& thePeer, const std::string&) { thePeer.Send(theRawResponse); };
}

LoopbackServer::Script LoopbackServer::Ok(const std::string& theBody)
{
    // The length is counted in bytes: the body "hi" gives Content-Length: 2.
    return Answer("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(theBody.size()) + "\r\n\r\n" + theBody);
}

// Gives a test an address where connecting fails: the system picks a free port, the number is read
// back, and the socket is closed again.
int ClosedPort()
{
    int aSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in anAddress{};
    anAddress.sin_family = AF_INET;
    anAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(aSocket, reinterpret_cast<sockaddr*>(&anAddress), sizeof(anAddress));
    socklen_t aLength = sizeof(anAddress);
    ::getsockname(aSocket, reinterpret_cast<sockaddr*>(&anAddress), &aLength);
    ::close(aSocket); // bound but never listening: connections are refused
    return ntohs(anAddress.sin_port);
}

} // namespace NetTest
