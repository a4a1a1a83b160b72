// Scratch folders and fixture paths for the tests.
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

std::string SourcePath(const std::string& theRelativePath)
{
    // The environment wins over the compiled-in default, so a built test binary can be pointed at
    // another source tree without a rebuild.
    const char* aRoot = std::getenv("TESSELON_SOURCE_DIR");
    std::string aBase = aRoot ? aRoot : TESSELON_DEFAULT_SOURCE_DIR;
    return aBase + "/" + theRelativePath;
}

ScopedEnv::ScopedEnv(const char* theName, const char* theValue) : mName(theName)
{
    const char* anOld = std::getenv(theName);
    // Kept apart from the text, so that a variable that was set but empty comes back as empty and
    // not as unset.
    mHadOld = anOld != nullptr;
    if (mHadOld)
        mOld = anOld;
    // The old text has to be copied by now: setenv and unsetenv may invalidate the pointer getenv
    // returned.
    if (theValue != nullptr)
        ::setenv(theName, theValue, 1);
    else
        ::unsetenv(theName);
}

ScopedEnv::~ScopedEnv()
{
    if (mHadOld)
        ::setenv(mName.c_str(), mOld.c_str(), 1);
    else
        ::unsetenv(mName.c_str());
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X's in this very buffer, so afterwards aTemplate holds the real
    // folder's path.
    std::string aTemplate = (std::filesystem::temp_directory_path() / "tesselon-test-XXXXXX").string();
    if (mkdtemp(aTemplate.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    mPath = aTemplate;
}

TempDir::~TempDir()
{
    // Step out before the folder is removed, or the process would be left in a deleted working
    // directory. An empty mOldCwd means ChangeInto never ran.
    if (!mOldCwd.empty() && chdir(mOldCwd.c_str()) != 0) {
        // Nothing sensible to do in a destructor; the next test starts from its own folder anyway.
    }
    // With an error code remove_all reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code anError;
    std::filesystem::remove_all(mPath, anError);
}

void TempDir::ChangeInto()
{
    // Only the first call records the folder to go back to; a second would record the scratch
    // folder itself.
    if (mOldCwd.empty())
        mOldCwd = std::filesystem::current_path().string();
    if (chdir(mPath.c_str()) != 0)
        throw std::runtime_error("cannot enter " + mPath);
}

std::string ReadFileText(const std::string& thePath)
{
    std::ifstream aStream(thePath, std::ios::binary);
    std::ostringstream aText;
    aText << aStream.rdbuf();
    return aText.str();
}

void WriteFileText(const std::string& thePath, const std::string& theText)
{
    std::ofstream aStream(thePath, std::ios::binary | std::ios::trunc);
    aStream << theText;
}

bool ReadCommandFile(const std::string& thePath, const std::string& theWhat, const CommandReader& theCommand,
                     std::string* theError)
{
    std::ifstream aFile(thePath);
    if (!aFile) {
        *theError = "no " + theWhat + " " + thePath;
        return false;
    }
    std::string aLine;
    // Skipped lines count too, so the number in an error matches the file.
    for (int aNumber = 1; std::getline(aFile, aLine); ++aNumber) {
        // Without a '#', find gives npos and substr keeps the whole line; "size 3 # wide" becomes
        // "size 3 ".
        aLine = aLine.substr(0, aLine.find('#'));
        std::istringstream aWords(aLine);
        std::string aCommand;
        if (!(aWords >> aCommand))
            continue;
        std::string aWhy;
        if (!theCommand(aCommand, aWords, &aWhy)) {
            *theError = thePath + " line " + std::to_string(aNumber) + ": " +
                        (aWhy.empty() ? "cannot read '" + aLine + "'" : aWhy);
            return false;
        }
    }
    return true;
}

ChildProcess::ChildProcess(const std::function<int(int theWriteFd)>& theBody)
{
    int aPipe[2];
    if (::pipe(aPipe) != 0)
        return;
    // Both processes now hold both pipe ends. The parent must close its writing end, or ReadAll
    // would never see the end of the data. The child leaves by _exit, which neither flushes stdio
    // buffers copied from the parent nor runs its exit handlers.
    mPid = ::fork();
    if (mPid == 0) {
        ::close(aPipe[0]);
        ::_exit(theBody(aPipe[1]));
    }
    ::close(aPipe[1]);
    if (mPid < 0)
        ::close(aPipe[0]);
    else
        mReadFd = aPipe[0];
}

ChildProcess::~ChildProcess()
{
    // The test also keeps kill away from -1, which would signal every process it may reach.
    if (mPid > 0) {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }
    if (mReadFd >= 0)
        ::close(mReadFd);
}

std::string ChildProcess::ReadAll()
{
    std::string aText;
    char aBuffer[512];
    ssize_t aRead;
    while (mReadFd >= 0 && (aRead = ::read(mReadFd, aBuffer, sizeof aBuffer)) > 0)
        aText.append(aBuffer, static_cast<size_t>(aRead));
    return aText;
}

bool ChildProcess::Wait(int* theStatus)
{
    if (mPid <= 0 || ::waitpid(mPid, theStatus, 0) != mPid)
        return false;
    // Once reaped, the pid may be reused, so the destructor must no longer signal it.
    mPid = -1;
    return true;
}

int RunInChild(const std::function<void()>& theBody, std::string* theStderr)
{
    ChildProcess aChild([&theBody](int theWriteFd) {
        ::dup2(theWriteFd, STDERR_FILENO);
        theBody();
        return 50;
    });
    *theStderr += aChild.ReadAll();
    // The pipe is drained before this wait: a child blocked on a full pipe would never end. The
    // result is a raw wait status, so a body that returns is read as 50 through WEXITSTATUS.
    int aStatus = -1;
    return aChild.Wait(&aStatus) ? aStatus : -1;
}

uint64_t Seed(const char* theTest, std::optional<uint64_t> theFixed)
{
    // A given number wins over theFixed, and "random" overrides it with a fresh seed. Text that
    // does not start with a number parses as 0.
    uint64_t aSeed = 0;
    const char* aGiven = std::getenv("TESSELON_SEED");
    if (aGiven != nullptr && std::string(aGiven) != "random")
        aSeed = std::strtoull(aGiven, nullptr, 10);
    else if (aGiven == nullptr && theFixed.has_value())
        aSeed = *theFixed;
    else
        aSeed = std::random_device{}();
    // Flushed at once: a test that forks must not hand the line to its children as well.
    std::cout << theTest << ": seed " << aSeed << " (TESSELON_SEED=" << aSeed << " runs it again)" << std::endl;
    return aSeed;
}

bool SeedGiven()
{
    // True for "random" as well as for a number.
    return std::getenv("TESSELON_SEED") != nullptr;
}

} // namespace TestSupport
