// Tests of Uuid text conversion and ordering, and of Utility::Exception.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "puzzle/Exception.h"
#include "puzzle/Uuid.h"

namespace {

// Values that are not given stay zero, so {1} means byte 0 is 1 and the rest 0. At most 16 values
// may be passed, as nothing here checks the end of mBytes.
Uuid FromBytes(std::initializer_list<int> theBytes)
{
    Uuid aUuid;
    int i = 0;
    for (int aByte : theBytes)
        aUuid.mBytes[i++] = uint8_t(aByte);
    return aUuid;
}

// Gives back a text no exception carries when the conversion succeeds, so a wrongly accepted uuid
// fails the comparison with both texts in the output.
std::string MessageOf(const char* theText)
{
    try {
        Uuid::String2Uuid(theText);
    } catch (const Utility::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

} // namespace

// The bytes 1e 2c 3b 0f print as 0f3b2c1e, and 5d 4a as 4a5d: the first three groups are turned
// round as numbers. The last eight bytes print in the order they are stored.
TEST(UuidTest, TextLayoutReadsTheFirstThreeGroupsLittleEndian)
{
    Uuid aUuid =
        FromBytes({0x1e, 0x2c, 0x3b, 0x0f, 0x5d, 0x4a, 0x6b, 0x4c, 0x8e, 0x7f, 0x9a, 0x0b, 0x1c, 0x2d, 0x3e, 0x4f});
    EXPECT_EQ(Uuid::Uuid2String(aUuid), "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f");
    EXPECT_EQ(aUuid.Data1(), 0x0f3b2c1eu);
    EXPECT_EQ(aUuid.Data2(), 0x4a5d);
    EXPECT_EQ(aUuid.Data3(), 0x4c6b);
    EXPECT_EQ(Uuid::String2Uuid("0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f"), aUuid);
}

TEST(UuidTest, UpperCaseParsesToTheSameValue)
{
    EXPECT_EQ(Uuid::String2Uuid("ABCDEF01-2345-6789-ABCD-EF0123456789"),
              Uuid::String2Uuid("abcdef01-2345-6789-abcd-ef0123456789"));
    // Printing gives lower case, so text that came in upper case does not come back letter for
    // letter.
    EXPECT_EQ(Uuid::Uuid2String(Uuid::String2Uuid("ABCDEF01-2345-6789-ABCD-EF0123456789")),
              "abcdef01-2345-6789-abcd-ef0123456789");
}

TEST(UuidTest, RefusedTextsThrowTheConversionMessage)
{
    // The text with a trailing space, the one with a plus, the one with its first dash moved to
    // the end and the one with a g all have 36 characters. A check of the length alone would let
    // them through.
    const char* kBad[] = {
        nullptr,
        "",
        "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4",   // 35 chars
        "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f0", // 37 chars
        "{f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f}",
        " 0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f",
        "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4 ",
        "0f3b2c1e-4a5d-4c6b-8e7f+9a0b1c2d3e4f",
        "0f3b2c1e4a5d-4c6b-8e7f-9a0b1c2d3e4f-",
        "0g3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f",
    };
    // Null is one of the cases, and streaming a null char pointer is undefined, hence the
    // substitute text in the failure message.
    for (const char* aText : kBad)
        EXPECT_EQ(MessageOf(aText), "Uuid::String2Uuid() : couldn't convert the string to a uuid")
            << (aText ? aText : "(null)");
}

TEST(UuidTest, CreatedUuidsRoundTripAndAreVersionFour)
{
    for (int i = 0; i < 20; ++i) {
        Uuid aUuid = Uuid::CreateUuid();
        std::string aText = Uuid::Uuid2String(aUuid);
        EXPECT_EQ(Uuid::String2Uuid(aText.c_str()), aUuid);
        // Character 14 opens the third group and holds the version digit. Character 19 opens the
        // fourth, where the two top variant bits 10 leave only 8, 9, a or b.
        EXPECT_EQ(aText[14], '4') << aText;
        EXPECT_NE(std::string("89ab").find(aText[19]), std::string::npos) << aText;
    }
    EXPECT_NE(Uuid::CreateUuid(), Uuid::CreateUuid());
}

// Order: bytes 0-7 as signed 64-bit little-endian, then bytes 8-15 likewise.
TEST(UuidTest, OrderingTable)
{
    struct Case {
        Uuid mLess, mMore;
        const char* mWhy;
    };
    // In the first pair byte 7 makes one half negative and the other positive; an unsigned
    // comparison would turn the pair round. {0xff} is 255 and {0, 1} is 256, so comparing byte by
    // byte from the front would fail too. The pairs starting with 5 have equal first halves, which
    // leaves the decision to the second.
    const Case kCases[] = {
        {FromBytes({0, 0, 0, 0, 0, 0, 0, 0x80}), FromBytes({0, 0, 0, 0, 0, 0, 0, 0x7f}), "byte 7 sign"},
        {FromBytes({0xff, 0, 0, 0, 0, 0, 0, 0x80}), FromBytes({0, 0, 0, 0, 0, 0, 0, 0}), "negative first half"},
        {FromBytes({1}), FromBytes({2}), "Data1 only"},
        {FromBytes({0xff}), FromBytes({0, 1}), "byte 1 weighs more than byte 0"},
        {FromBytes({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}),
         FromBytes({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}), "byte 15 sign"},
        {FromBytes({5, 0, 0, 0, 0, 0, 0, 0, 1}), FromBytes({5, 0, 0, 0, 0, 0, 0, 0, 2}), "second half"},
    };
    for (const Case& c : kCases) {
        EXPECT_TRUE(c.mLess < c.mMore) << c.mWhy;
        EXPECT_FALSE(c.mMore < c.mLess) << c.mWhy;
    }
    // A uuid must not be less than itself: std::map takes two keys as equal when neither is less
    // than the other.
    Uuid a = FromBytes({9, 9, 9});
    EXPECT_FALSE(a < a);
}

TEST(UuidTest, MapIteratesInUuidOrderNotTextOrder)
{
    std::map<Uuid, int> aMap;
    aMap[Uuid::String2Uuid("00000001-0000-0000-0000-000000000000")] = 1;
    aMap[Uuid::String2Uuid("00000000-0000-8000-0000-000000000000")] = 2; // byte 7 = 0x80: negative
    aMap[Uuid::String2Uuid("ffffffff-0000-0000-0000-000000000000")] = 3;
    aMap[Uuid::String2Uuid("00000000-0000-0000-0000-000000000080")] = 4; // byte 15 = 0x80
    aMap[Uuid::String2Uuid("00000000-0000-0000-0000-000000000000")] = 5;
    std::vector<int> aOrder;
    for (auto& [aKey, aValue] : aMap)
        aOrder.push_back(aValue);
    // Key 2 has a negative first half. Keys 4 and 5 share a first half of 0, and 4 has a negative
    // second half. Then come 1 and 4294967295. Text order would have given 5, 4, 2, 1, 3.
    EXPECT_EQ(aOrder, (std::vector<int>{2, 4, 5, 1, 3}));
}

TEST(ExceptionTest, KeepsItsTextAndCopies)
{
    Utility::Exception a("LevelData::CheckLevel() : invalid level");
    Utility::Exception b(a);
    // Compares the characters; plain equality on two char pointers would compare addresses.
    EXPECT_STREQ(b.what(), "LevelData::CheckLevel() : invalid level");
    Utility::Exception c(std::string("X::Y() : z"));
    EXPECT_STREQ(c.what(), "X::Y() : z");
}
