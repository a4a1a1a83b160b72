// Shared helpers of the player-record tests: a scratch game folder and small file builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "puzzle/DataFiles.h"
#include "puzzle/Exception.h"
#include "puzzle/Uuid.h"
#include "tests/support/TestSupport.h"

namespace RecordFixtures {

// Works inside a fresh folder with "levels" and "users", as the game does in its own folder.
class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mozar::ResetDataFileHooks();
        mDir.ChangeInto();
        std::filesystem::create_directories("levels");
        std::filesystem::create_directories("users");
    }
    void TearDown() override { Mozar::ResetDataFileHooks(); }

    static void Write(const std::string& thePath, const std::string& theText)
    {
        TestSupport::WriteFileText(thePath, theText);
    }
    static std::string Read(const std::string& thePath) { return TestSupport::ReadFileText(thePath); }
    static bool Exists(const std::string& thePath) { return std::filesystem::exists(thePath); }

    TestSupport::TempDir mDir;
};

// Keeps what the model says to the player (Mozar::ReportDataProblem) from now on, instead of
// standard error; the other file operations stay the platform's.
inline void CatchReports(std::vector<std::string>* theTexts)
{
    Mozar::DataFileHooks aHooks;
    aHooks.mReport = [theTexts](const std::string& theText) { theTexts->push_back(theText); };
    Mozar::SetDataFileHooks(aHooks);
}

// Runs theBody and returns the Utility::Exception text it threw, or "(no exception)".
template <typename Body>
std::string ThrownText(Body theBody)
{
    try {
        theBody();
    } catch (const Utility::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

inline Uuid U(const char* theText)
{
    return Uuid::String2Uuid(theText);
}

// Little-endian builder for binary fixtures, written independently of the code under test.
struct Bytes {
    std::string mData;
    Bytes& Int(int32_t theValue)
    {
        for (int i = 0; i < 4; ++i)
            mData += char(uint32_t(theValue) >> (8 * i) & 0xFF);
        return *this;
    }
    Bytes& Byte(int theValue)
    {
        mData += char(theValue);
        return *this;
    }
    Bytes& Text(const std::string& theText)
    {
        mData += theText;
        return *this;
    }
    Bytes& LengthText(const std::string& theText) { return Int(int32_t(theText.size())).Text(theText); }
};

} // namespace RecordFixtures
