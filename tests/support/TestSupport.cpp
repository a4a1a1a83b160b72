// Scratch folders and fixture paths for the tests.
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace TestSupport {

std::string SourcePath(const std::string& theRelativePath)
{
    const char* aRoot = std::getenv("TESSELON_SOURCE_DIR");
    std::string aBase = aRoot ? aRoot : TESSELON_DEFAULT_SOURCE_DIR;
    return aBase + "/" + theRelativePath;
}

ScopedEnv::ScopedEnv(const char* theName, const char* theValue) : mName(theName)
{
    const char* anOld = std::getenv(theName);
    mHadOld = anOld != nullptr;
    if (mHadOld)
        mOld = anOld;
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
    std::string aTemplate = (std::filesystem::temp_directory_path() / "tesselon-test-XXXXXX").string();
    if (mkdtemp(aTemplate.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    mPath = aTemplate;
}

TempDir::~TempDir()
{
    if (!mOldCwd.empty() && chdir(mOldCwd.c_str()) != 0) {
        // Nothing sensible to do in a destructor; the next test starts from its own folder anyway.
    }
    std::error_code anError;
    std::filesystem::remove_all(mPath, anError);
}

void TempDir::ChangeInto()
{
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

uint64_t Seed(const char* theTest, std::optional<uint64_t> theFixed)
{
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
    return std::getenv("TESSELON_SEED") != nullptr;
}

} // namespace TestSupport
