// The debugger-output sink over stderr, with captures for tests.
#include "platform/DebugOutput.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

// Fans diagnostic text out to stderr and to the live captures through one shared sink, whose mutex
// keeps texts from different threads apart. DebugOutput writes to stderr only while the switch is
// on, ErrorOutput regardless of it. A capture puts its own address in the sink's list when built
// and takes it out when destroyed, and the same mutex guards its text. That mutex is not
// recursive, so code that already holds it must not call back into these functions.
struct Sink {
    std::mutex mMutex;
    std::vector<DebugCapture*> mCaptures;
    std::atomic<bool> mToStderr{false};

    Sink()
    {
        // Read once, when the sink is first used; any value other than exactly "1" leaves stderr
        // off.
        const char* aSetting = std::getenv("TESSELON_DEBUG");
        mToStderr = aSetting != nullptr && std::strcmp(aSetting, "1") == 0;
    }
};

// Function-local so that output during another file's static start-up is safe.
Sink& TheSink()
{
    static Sink sSink;
    return sSink;
}

} // namespace

void DebugOutput(const std::string& theText)
{
    Sink& aSink = TheSink();
    std::lock_guard<std::mutex> aLock(aSink.mMutex);
    if (aSink.mToStderr) {
        std::fwrite(theText.data(), 1, theText.size(), stderr);
        std::fflush(stderr);
    }
    for (DebugCapture* aCapture : aSink.mCaptures)
        aCapture->Append(theText);
}

void DebugOutput(const char* theText)
{
    if (theText != nullptr)
        DebugOutput(std::string(theText));
}

void ErrorOutput(const std::string& theText)
{
    std::string aText;
    aText.reserve(theText.size() + 1);
    for (size_t i = 0; i < theText.size(); ++i) {
        // A '\r' is dropped only right before a '\n', so "a\r\nb\r" goes out as "a\nb\r\n".
        if (theText[i] == '\r' && i + 1 < theText.size() && theText[i + 1] == '\n')
            continue;
        aText += theText[i];
    }
    if (aText.empty() || aText.back() != '\n')
        aText += '\n';
    Sink& aSink = TheSink();
    std::lock_guard<std::mutex> aLock(aSink.mMutex);
    std::fwrite(aText.data(), 1, aText.size(), stderr);
    std::fflush(stderr);
    for (DebugCapture* aCapture : aSink.mCaptures)
        aCapture->Append(aText);
}

void SetDebugToStderr(bool theOn)
{
    TheSink().mToStderr = theOn;
}

bool IsDebugToStderr()
{
    return TheSink().mToStderr;
}

DebugCapture::DebugCapture()
{
    Sink& aSink = TheSink();
    std::lock_guard<std::mutex> aLock(aSink.mMutex);
    aSink.mCaptures.push_back(this);
}

DebugCapture::~DebugCapture()
{
    Sink& aSink = TheSink();
    std::lock_guard<std::mutex> aLock(aSink.mMutex);
    // The list holds plain pointers, so a capture must leave it before its memory goes.
    aSink.mCaptures.erase(std::remove(aSink.mCaptures.begin(), aSink.mCaptures.end(), this), aSink.mCaptures.end());
}

void DebugCapture::Append(const std::string& theText)
{
    mText += theText; // the sink's lock is held
}

std::string DebugCapture::Text() const
{
    std::lock_guard<std::mutex> aLock(TheSink().mMutex);
    return mText;
}

std::vector<std::string> DebugCapture::Lines() const
{
    // Text() takes and releases the lock, so the splitting works on a copy. "a\n\nb" gives "a", ""
    // and "b"; "a\n" gives just "a".
    std::string aText = Text();
    std::vector<std::string> aLines;
    size_t aStart = 0;
    while (aStart < aText.size()) {
        size_t anEnd = aText.find('\n', aStart);
        if (anEnd == std::string::npos) {
            aLines.push_back(aText.substr(aStart));
            break;
        }
        aLines.push_back(aText.substr(aStart, anEnd - aStart));
        aStart = anEnd + 1;
    }
    return aLines;
}

void DebugCapture::Clear()
{
    std::lock_guard<std::mutex> aLock(TheSink().mMutex);
    mText.clear();
}

} // namespace Platform
