// Tests of the model's file access hooks and its small text helpers.
#include <gtest/gtest.h>

#include "framework/util/Buffer.h"
#include "tests/puzzle/RecordFixtures.h"

using RecordFixtures::GameFolderTest;

TEST(DataFilesTest, SafeDataNames)
{
    struct Case {
        const char* mName;
        bool mSafe;
    };
    // clang-format off
    const Case kCases[] = {
        {"flora01.txt", true},
        {"sub/flora01.txt", true},
        {"a..b.txt", true},
        {"", false},
        {"../users/1", false},
        {"sub/../../x", false},
        {"..", false},
        {"sub\\..\\..\\x", false},
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"C:x.txt", false},
    };
    // clang-format on
    for (const Case& c : kCases)
        EXPECT_EQ(Mozar::IsSafeDataName(c.mName), c.mSafe) << c.mName;
    EXPECT_FALSE(Mozar::IsSafeDataName(std::string("a\0b", 3)));
}

TEST(DataFilesTest, ParseLeadingIntActsAsAtoi)
{
    struct Case {
        const char* mText;
        int mValue;
    };
    const Case kCases[] = {
        {"12", 12},
        {"  7x", 7},
        {"-3", -3},
        {"+4", 4},
        {"", 0},
        {"his1", 0},
        {"0503", 503},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"- 1", 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Mozar::ParseLeadingInt(c.mText), c.mValue) << c.mText;
}

TEST_F(GameFolderTest, DefaultsReachTheFileSystem)
{
    Quib::Buffer aBuffer;
    aBuffer.WriteLine("abc");
    ASSERT_TRUE(Mozar::WriteDataFile("users\\x", aBuffer));
    EXPECT_EQ(Read("users/x"), "abc\r\n");
    EXPECT_TRUE(Mozar::DataFileExists("users\\x"));
    Quib::Buffer aRead;
    ASSERT_TRUE(Mozar::ReadDataFile("users/x", &aRead));
    EXPECT_EQ(aRead.ReadLine(), "abc");
    EXPECT_TRUE(Mozar::RemoveDataFile("users/x"));
    EXPECT_FALSE(Exists("users/x"));
    EXPECT_TRUE(Mozar::RemoveDataFile("users/x")); // missing is fine
    std::string aError;
    EXPECT_FALSE(Mozar::WriteDataFile("nofolder/y", aBuffer, &aError));
    EXPECT_FALSE(aError.empty());
}

TEST_F(GameFolderTest, HooksReplaceTheFileSystem)
{
    std::string aWritten;
    bool aNotSynced = false;
    Mozar::DataFileHooks aHooks;
    aHooks.mRead = [&](const std::string& thePath, Quib::Buffer* theBuffer, bool theNotDemoSynced) {
        aNotSynced = theNotDemoSynced;
        theBuffer->WriteLine("from " + thePath);
        return true;
    };
    aHooks.mWrite = [&](const std::string& thePath, const Quib::Buffer&, std::string*) {
        aWritten = thePath;
        return true;
    };
    Mozar::SetDataFileHooks(aHooks);
    Quib::Buffer aBuffer;
    ASSERT_TRUE(Mozar::ReadDataFile("levels/levels.txt", &aBuffer, true));
    EXPECT_EQ(aBuffer.ReadLine(), "from levels/levels.txt");
    EXPECT_TRUE(aNotSynced);
    EXPECT_TRUE(Mozar::WriteDataFile("users\\1", aBuffer));
    EXPECT_EQ(aWritten, "users\\1");
    EXPECT_FALSE(Exists("users/1"));
    // Operations left empty still reach the platform layer.
    EXPECT_FALSE(Mozar::DataFileExists("users/1"));
}
