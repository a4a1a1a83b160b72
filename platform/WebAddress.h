// Opening a web address in the user's browser: checked first, handed over without a shell.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// True when theAddress is one a browser may be asked to open: "http://" or "https://" (any case)
// followed by a host, at most 2048 bytes, printable ASCII only (no blanks, quotes, angle brackets,
// backslashes or control characters: a valid address escapes them). theReason says why not.
bool IsSafeWebAddress(const std::string& theAddress, std::string* theReason = nullptr);

class WebBrowser {
public:
    virtual ~WebBrowser() = default;
    virtual const char* Name() const = 0;
    // Starts the browser for an address that passed IsSafeWebAddress; does not wait for it.
    virtual bool Open(const std::string& theAddress, std::string* theError) = 0;
};

// Runs "xdg-open <address>" as a child process (the address one argument, no shell), reaped in
// the background.
class SystemWebBrowser : public WebBrowser {
public:
    const char* Name() const override { return "xdg-open"; }
    bool Open(const std::string& theAddress, std::string* theError) override;
};

// Opens nothing; keeps the addresses asked for.
class RecordingWebBrowser : public WebBrowser {
public:
    const char* Name() const override { return "headless"; }
    bool Open(const std::string& theAddress, std::string* theError) override;
    std::vector<std::string> Opened() const;
    void SetFails(bool theFails) { mFails = theFails; }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mOpened;
    bool mFails = false;
};

// Checks theAddress and hands it to the browser in use. False (reason in theError) when it is not
// safe or the browser could not be started.
bool OpenWebAddress(const std::string& theAddress, std::string* theError = nullptr);

// The browser in use: the system's unless another is installed (the caller keeps it alive).
WebBrowser& GetWebBrowser();
WebBrowser* InstallWebBrowser(WebBrowser* theBrowser);

class ScopedWebBrowser {
public:
    explicit ScopedWebBrowser(WebBrowser* theBrowser) : mPrevious(InstallWebBrowser(theBrowser)) { }
    ~ScopedWebBrowser() { InstallWebBrowser(mPrevious); }
    ScopedWebBrowser(const ScopedWebBrowser&) = delete;
    ScopedWebBrowser& operator=(const ScopedWebBrowser&) = delete;

private:
    WebBrowser* mPrevious;
};

} // namespace Platform
