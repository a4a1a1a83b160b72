// Shared helpers of the player-record tests: a scratch game folder and small file builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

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
