// A web server of the tests' own on 127.0.0.1, on a port the system picks for each run, that
// answers each request as the test scripts it: normally, in chunks, slowly, never, cut short,
// with garbage, with an endless body, with a redirect. With a TLS identity it speaks HTTPS.
// Nothing here reaches beyond this machine.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NetTest {

// A certificate and its private key, made for one test run ("CN=theName", with the names and
// addresses given as subject alternative names), self-signed. WritePem writes the certificate for
// the client to trust.
class TlsIdentity {
public:
    TlsIdentity(const std::string& theName, const std::vector<std::string>& theDnsNames,
                const std::vector<std::string>& theIpAddresses);
    ~TlsIdentity();
    TlsIdentity(const TlsIdentity&) = delete;
    TlsIdentity& operator=(const TlsIdentity&) = delete;

    bool WriteCertificatePem(const std::string& thePath) const;
    void* Certificate() const { return mCertificate; } // X509*
    void* Key() const { return mKey; }                 // EVP_PKEY*

private:
    void* mCertificate = nullptr;
    void* mKey = nullptr;
};

// One accepted connection, handed to the script with the request it sent.
class Peer {
public:
    virtual ~Peer() = default;
    // Sends bytes; false once the client has gone (or the server stops).
    virtual bool Send(const std::string& theBytes) = 0;
    // Waits until the client closes the connection, the server stops, or theMilliseconds pass.
    // True when the client closed it.
    virtual bool WaitForClientClose(int theMilliseconds) = 0;
    // The server is stopping: scripts that wait or stream end.
    virtual bool Stopping() const = 0;
};

class LoopbackServer {
public:
    using Script = std::function<void(Peer& thePeer, const std::string& theRequest)>;

    // Starts listening at once. With theIdentity the connections speak TLS.
    explicit LoopbackServer(Script theScript, const TlsIdentity* theIdentity = nullptr);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return mPort; }
    // "http://127.0.0.1:PORT" + thePath (https with a TLS identity).
    std::string Url(const std::string& thePath = "/") const;
    // Every request received so far, whole (head and body), in order.
    std::vector<std::string> Requests() const;
    // Connections accepted so far.
    int Connections() const { return mConnections; }
    // Connections whose client closed its end before the script ended (an abort on the other side).
    int ClientCloses() const { return mClientCloses; }
    // Waits (up to theMilliseconds) until theCount scripts have finished.
    bool WaitForFinishedScripts(int theCount, int theMilliseconds) const;

    // Stops accepting, ends every waiting script and joins the threads.
    void Stop();

    // Scripts for the usual answers.
    static Script Answer(const std::string& theRawResponse); // sends it, then closes
    static Script Ok(const std::string& theBody);            // 200 with Content-Length

private:
    class Connection;

    void AcceptLoop();
    void Serve(int theSocket);

    Script mScript;
    const TlsIdentity* mIdentity;
    void* mTlsContext = nullptr; // SSL_CTX*
    int mListenSocket = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::atomic<int> mClientCloses{0};
    std::atomic<int> mFinishedScripts{0};
    std::thread mAcceptThread;
    mutable std::mutex mLock;
    std::vector<std::thread> mThreads;
    std::vector<std::string> mRequests;
};

// Shorthand for a closed port on 127.0.0.1 (listened on, then closed): connecting is refused.
int ClosedPort();

} // namespace NetTest
