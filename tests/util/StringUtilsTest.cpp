// Tests of the string, number and path helpers.
#include "framework/util/StringUtils.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Runs the helpers mostly over tables, where a row holds an input and the exact result, and a loop
// compares them with EXPECT so that one bad row does not hide the others. Printable keeps failure
// messages readable by writing control and non-ASCII bytes as escapes, such as \xa0 for byte 160.
// Parsers get an output variable preset to a value no row expects, which proves that they write it
// on failure too. Tests that create or remove files first move into a temporary folder, so their
// relative names stay inside it.
std::string Printable(const std::string& theText)
{
    std::string aResult;
    // Unsigned, because a plain char may be negative from byte 128 on, and the shift would then
    // give a negative index into the digits.
    for (unsigned char aChar : theText) {
        if (aChar < 32 || aChar >= 127)
            aResult += "\\x" + std::string(1, "0123456789abcdef"[aChar >> 4]) + "0123456789abcdef"[aChar & 15];
        else
            aResult += static_cast<char>(aChar);
    }
    return aResult;
}

// Number parsing --------------------------------------------------------------------------------

struct IntCase {
    const char* mText;
    bool mOk;
    // Compared on failure as well: a refused text must still leave this value behind.
    int mValue;
};

TEST(ParseIntTest, Table)
{
    // Values wrap in 32 bits: 0xffffffff has all bits set and reads as -1, and 2147483648 is 2^31,
    // which becomes INT32_MIN with or without the minus. An 'x' is taken just at index 1 after a
    // 0, so a sign and a prefix cannot be combined. A prefix or a minus with no digits after it
    // counts as 0 and succeeds.
    const IntCase kCases[] = {
        // text        ok     value
        {"0", true, 0},
        {"12", true, 12},
        {"-12", true, -12},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"0xffffffff", true, -1},
        {"4294967297", true, 1}, // wraps in 32 bits
        {"2147483648", true, INT32_MIN},
        {"-2147483648", true, INT32_MIN},
        {"0x", true, 0},
        {"-", true, 0},
        {"", false, 0},
        {"x1F", false, 0},   // 'x' at index 0
        {"-0x10", false, 0}, // 'x' at index 2
        {"1x5", false, 0},   // value before the 'x' is not 0
        {"0x1x", false, 0},
        {"12a", false, 0},
        {"1F", false, 0}, // hex digits need the prefix
        {" 1", false, 0},
        {"1 ", false, 0},
        {"+1", false, 0},
        {"1.0", false, 0},
    };
    for (const IntCase& aCase : kCases) {
        // No row expects 12345, so a parser that returned false without writing would be noticed.
        int aValue = 12345;
        EXPECT_EQ(Quib::ParseInt(aCase.mText, &aValue), aCase.mOk) << "text '" << aCase.mText << "'";
        EXPECT_EQ(aValue, aCase.mValue) << "text '" << aCase.mText << "'";
    }
}

struct DoubleCase {
    const char* mText;
    bool mOk;
    // 0.0 in the refused rows, even where a valid number came first, as in "1.2.3".
    double mValue;
};

TEST(ParseDoubleTest, Table)
{
    // clang-format off
    const DoubleCase kCases[] = {
        // text      ok     value
        {"1.5", true, 1.5},
        {".5", true, 0.5},
        {"3.", true, 3.0},
        {"-0.25", true, -0.25},
        {"42", true, 42.0},
        {"0.125", true, 0.125},
        {"", false, 0.0},
        {"1e5", false, 0.0},
        {"+1", false, 0.0},
        {"1.2.3", false, 0.0},
        {" 1", false, 0.0},
        {"1,5", false, 0.0},
        {"--1", false, 0.0},
        {"nan", false, 0.0},
    };
    // clang-format on
    for (const DoubleCase& aCase : kCases) {
        double aValue = 99.0;
        EXPECT_EQ(Quib::ParseDouble(aCase.mText, &aValue), aCase.mOk) << "text '" << aCase.mText << "'";
        // Allows a difference of a few units in the last place, since fractions built up digit by
        // digit may round differently from the compiler's literal.
        EXPECT_DOUBLE_EQ(aValue, aCase.mValue) << "text '" << aCase.mText << "'";
    }
}

TEST(ParseDoubleTest, LoneMinusGivesNegativeZero)
{
    double aValue = 1.0;
    EXPECT_TRUE(Quib::ParseDouble("-", &aValue));
    // Negative zero compares equal to 0.0, so this line cannot tell the two apart; the sign bit
    // has to be tested separately.
    EXPECT_EQ(aValue, 0.0);
    EXPECT_TRUE(std::signbit(aValue));
}

TEST(ParseHexIntTest, Table)
{
    // clang-format off
    const IntCase kCases[] = {
        // text         ok     value (kept partly on failure)
        {"ff", true, 255},
        {"FF", true, 255},
        {"", true, 0},
        {"0040a1b2", true, 0x0040a1b2},
        {"ffffffff", true, -1},
        {"12G4", false, 0x1200},
        {"G", false, 0},
        {"0x10", false, 0},
        {"-1", false, 0},
        {"123456789", false, 0},       // nine digits do not fit
    };
    // clang-format on
    for (const IntCase& aCase : kCases) {
        // The empty text is a success with value 0 here, unlike in ParseInt, so the preset must be
        // overwritten in that row too.
        int aValue = 777;
        EXPECT_EQ(Quib::ParseHexInt(aCase.mText, &aValue), aCase.mOk) << "text '" << aCase.mText << "'";
        // On a bad digit the digits before it keep their places: in "12G4" the 1 is worth 0x1000
        // and the 2 is worth 0x200, which leaves 0x1200. "0x10" stops at the 'x' after a 0 and
        // leaves 0.
        EXPECT_EQ(aValue, aCase.mValue) << "text '" << aCase.mText << "'";
    }
}

// Case and trimming -----------------------------------------------------------------------------

TEST(CaseTest, AsciiLettersChangeOtherBytesStay)
{
    // Bytes e4 and c4 are the small and capital form of one letter in Latin-1. A conversion that
    // followed such a locale would change one of them in each direction; here both must stay.
    const std::string aText = "aZ09 _-\xe4\xc4\xff\x80";
    EXPECT_EQ(Quib::UpperCase(aText), "AZ09 _-\xe4\xc4\xff\x80");
    EXPECT_EQ(Quib::UpperCaseCopy(aText), Quib::UpperCase(aText));
    EXPECT_EQ(Quib::LowerCase(aText), "az09 _-\xe4\xc4\xff\x80");
    EXPECT_EQ(Quib::UpperCase(""), "");
}

TEST(TrimSpacesTest, Table)
{
    // clang-format off
    const struct {
        std::string mText;
        // White space inside the text is kept; just the two ends are trimmed, and a text of
        // nothing but spaces becomes empty.
        std::string mExpected;
    } kCases[] = {
        {"\t a b \r\n", "a b"},
        {"   ", ""},
        {"", ""},
        {"x", "x"},
        {"\v\fx\v\f", "x"},
        {"\xa0x\xa0", "\xa0x\xa0"},   // byte 160 is not a space in the "C" locale
    };
    // clang-format on
    for (const auto& aCase : kCases)
        EXPECT_EQ(Quib::TrimSpaces(aCase.mText), aCase.mExpected) << Printable(aCase.mText);
}

TEST(SplitLinesTest, Table)
{
    using Lines = std::vector<std::string>;
    const struct {
        std::string mText;
        // An empty list means no line at all, while a list with one empty string means one empty
        // line: "" gives the first and "\n" the second.
        Lines mExpected;
    } kCases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}}, // a final newline starts no empty line
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}}, // CR LF endings
        {"\n\nx", {"", "", "x"}},   // empty lines stay
        {"a\r\r\n", {"a\r"}},       // only the one CR before the newline goes
        {"a\rb", {"a\rb"}},         // a lone CR inside is text
        {"\n", {""}},
    };
    for (const auto& aCase : kCases)
        EXPECT_EQ(Quib::SplitLines(aCase.mText), aCase.mExpected) << Printable(aCase.mText);
}

TEST(FindNoCaseTest, Table)
{
    const struct {
        const char* mText;
        const char* mSub;
        // Index of the first match, or -1. An empty or null search text is found at 0 unless the
        // text itself is empty. "ab" in "aab" needs a fresh start at index 1 after the partial
        // match at index 0 fails.
        int mExpected;
    } kCases[] = {
        {"Radeon 9800", "RADEON", 0},
        {"NVIDIA GeForce", "geforce", 7},
        {"abc", "", 0},
        {"", "", -1},
        {"", "a", -1},
        {"ab", "abc", -1},
        {"aab", "ab", 1},
        {"abab", "bab", 1},
        {"xyz", "q", -1},
        {"\xc4x", "\xc4X", 0},
        {nullptr, "a", -1},
        {"a", nullptr, 0},
    };
    // Null pointers are replaced in the message because streaming a null character pointer is
    // undefined.
    for (const auto& aCase : kCases)
        EXPECT_EQ(Quib::FindNoCase(aCase.mText, aCase.mSub), aCase.mExpected)
            << "'" << (aCase.mSub ? aCase.mSub : "(null)") << "' in '" << (aCase.mText ? aCase.mText : "(null)") << "'";
}

// Formatting ------------------------------------------------------------------------------------

TEST(FormatStringTest, FormatsLikePrintf)
{
    EXPECT_EQ(Quib::FormatString("users\\%d", 3), "users\\3");
    // Width 5 with two decimals pads 3.14 with one zero to 03.14.
    EXPECT_EQ(Quib::FormatString("%s=%05.2f|%x", "pi", 3.14159, 255u), "pi=03.14|ff");
    EXPECT_EQ(Quib::FormatString("%s", ""), "");
}

TEST(FormatStringTest, LengthsAroundTheStackBufferAndTheLimit)
{
    // 160 fits the stack buffer, 161 the first heap buffer; the arguments are reused, so a
    // va_list consumed by the first attempt would garble the longer outputs.
    for (size_t aLength : {1, 159, 160, 161, 320, 321, 5000, 1310720}) {
        // aLength - 1 letters and the digit 7 make exactly aLength characters; for length 1 the
        // string argument is empty.
        std::string aResult = Quib::FormatString("%s%d", std::string(aLength - 1, 'a').c_str(), 7);
        // Must stop the test on failure, because back() on an empty string is undefined.
        ASSERT_EQ(aResult.size(), aLength);
        EXPECT_EQ(aResult.back(), '7') << "length " << aLength;
        // The first character other than 'a' has to be the final digit, so nothing in the middle
        // was lost or garbled.
        EXPECT_EQ(aResult.find_first_not_of('a'), aLength - 1) << "length " << aLength;
    }
}

TEST(FormatStringTest, OutputBeyondTheLimitIsCut)
{
    std::string aLong(1310720 + 100, 'b');
    // The full output would be 1310821 characters, the x and 1310820 letters, so the last 101 are
    // dropped.
    std::string aResult = Quib::FormatString("x%s", aLong.c_str());
    ASSERT_EQ(aResult.size(), 1310720u);
    EXPECT_EQ(aResult[0], 'x');
    // The search begins after the x; finding nothing shows that the cut text holds no stray or
    // zero bytes.
    EXPECT_EQ(aResult.find_first_not_of('b', 1), std::string::npos);
}

TEST(GroupThousandsTest, Table)
{
    const struct {
        // 64 bits wide, so the table can go past the int range. INT64_MIN is the hard row: its
        // positive counterpart does not fit in the same type, so it cannot simply be negated
        // before grouping.
        int64_t mValue;
        // Groups are counted from the right and the sign is not a digit: 100000 gets no comma in
        // front and -1234 has none after the minus.
        const char* mExpected;
    } kCases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {INT32_MAX, "2,147,483,647"},
        {-1234, "-1,234"},
        {INT32_MIN, "-2,147,483,648"},
        {4294967296, "4,294,967,296"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& aCase : kCases)
        EXPECT_EQ(Quib::GroupThousands(aCase.mValue), aCase.mExpected) << aCase.mValue;
}

TEST(EscapeURLTest, Table)
{
    // clang-format off
    const struct {
        std::string mText;
        // A space becomes '+', so a real '+' has to become %2B to stay distinct, and '%' becomes
        // %25 for the same reason. The characters =, / and # pass through, as do bytes from 128
        // on.
        std::string mExpected;
    } kCases[] = {
        {"a b&c", "a+b%26c"},
        {"\n", "%0A"},
        {"\t\r", "%09%0D"},
        {"100%+?", "100%25%2B%3F"},
        {"x=y/z#", "x=y/z#"},
        {"\xe9\x80", "\xe9\x80"},
        {"", ""},
    };
    // clang-format on
    for (const auto& aCase : kCases)
        EXPECT_EQ(Quib::EscapeURL(aCase.mText), aCase.mExpected) << Printable(aCase.mText);
}

// Paths -----------------------------------------------------------------------------------------

TEST(ResolvePathTest, Table)
{
    const struct {
        const char* mPath;
        const char* mBase;
        // Each leading ".." takes one folder off the base: "..\data\x.txt" on "c:\games\tess"
        // drops "tess". When the base runs out, what is left over stays in front, so "../../x" on
        // "a/" gives "../x". The result follows the base's separator where it has one, and
        // otherwise the path's.
        const char* mExpected;
    } kCases[] = {
        // path                  base               result
        {"..\\data\\x.txt", "c:\\games\\tess", "c:\\games\\data\\x.txt"},
        {"fonts/a.png", "data", "data/fonts/a.png"},
        {"images/x.png", "data\\fonts", "data\\fonts\\images\\x.png"},
        {"../../x", "a/", "../x"},
        {"a\\b/c", "", "a\\b\\c"},           // empty base: separators unified only
        {"d:\\x/y", "c:\\games", "d:\\x/y"}, // a drive path is left alone
        {"./a/./b", "base", "base/a/./b"},   // only leading components are folded
        {"a/../b", "base", "base/a/../b"},
        {"/etc/x", "c:\\games", "c:\\etc\\x"}, // a leading separator goes to the root
        {"/x", "/home/u", "/x"},
        {"../x", "../", "../../x"}, // ".." on ".." piles up
        {"x", "base", "base/x"},    // no separator in the path: nothing consumed
        {"../x", "/", "/x"},        // never above the root
        {"../../../x", "/a/", "/x"},
        {"../y", "/home/u/", "/home/y"},
    };
    for (const auto& aCase : kCases)
        EXPECT_EQ(Quib::ResolvePath(aCase.mPath, aCase.mBase), aCase.mExpected)
            << "'" << aCase.mPath << "' on '" << aCase.mBase << "'";
}

TEST(ResolvePathTest, AbsolutePathUsesTheWorkingFolder)
{
    TestSupport::TempDir aDir;
    aDir.ChangeInto();
    std::string aCwd = Quib::CurrentDirectory();
    // Compared with the system's answer and not with aDir.Path(), since a temporary folder may be
    // reached through a symbolic link and then has two spellings.
    EXPECT_EQ(aCwd, std::filesystem::current_path().string());
    EXPECT_EQ(Quib::AbsolutePath("fonts/a.png"), aCwd + "/fonts/a.png");
}

TEST(DirectoryOfTest, Table)
{
    // clang-format off
    const struct {
        const char* mPath;
        // The text before the last separator of either kind. "\x" gives an empty result just as a
        // bare file name does, so the caller cannot tell the root from no folder.
        const char* mExpected;
    } kCases[] = {
        {"a/b\\c.txt", "a/b"},
        {"a\\b/c.txt", "a\\b"},
        {"c.txt", ""},
        {"dir/", "dir"},
        {"\\x", ""},
        {"", ""},
    };
    // clang-format on
    for (const auto& aCase : kCases)
        EXPECT_EQ(Quib::DirectoryOf(aCase.mPath), aCase.mExpected) << aCase.mPath;
}

TEST(RemoveTrailingSlashTest, Table)
{
    EXPECT_EQ(Quib::RemoveTrailingSlash(""), "");
    EXPECT_EQ(Quib::RemoveTrailingSlash("a\\"), "a");
    // One separator is removed per call, so a doubled one leaves one behind.
    EXPECT_EQ(Quib::RemoveTrailingSlash("a\\\\"), "a\\");
    EXPECT_EQ(Quib::RemoveTrailingSlash("a/"), "a");
    EXPECT_EQ(Quib::RemoveTrailingSlash("a"), "a");
    // The root path becomes empty, which callers have to expect before they append to the result.
    EXPECT_EQ(Quib::RemoveTrailingSlash("/"), "");
}

TEST(MakeDirectoriesTest, SplitsOnBothSeparators)
{
    TestSupport::TempDir aDir;
    aDir.ChangeInto();
    // The doubled backslash must not produce a folder with an empty name. On POSIX systems a
    // backslash is an ordinary character in names, so without the splitting "a\b" would become one
    // folder.
    Quib::MakeDirectories("a\\b/c\\\\d");
    EXPECT_TRUE(std::filesystem::is_directory("a/b/c/d"));
    Quib::MakeDirectories("a/b"); // already there: nothing happens
    EXPECT_TRUE(std::filesystem::is_directory("a/b/c/d"));
    Quib::MakeDirectories(aDir.Path() + "/x/y"); // absolute paths too
    EXPECT_TRUE(std::filesystem::is_directory(aDir.File("x/y")));
}

TEST(MakeDirectoriesTest, FailuresAreIgnored)
{
    TestSupport::TempDir aDir;
    aDir.ChangeInto();
    TestSupport::WriteFileText("file", "x");
    // The call must return normally, without an exception, and leave the file's contents alone.
    Quib::MakeDirectories("file/sub"); // a file stands in the way
    EXPECT_FALSE(std::filesystem::exists("file/sub"));
    EXPECT_EQ(TestSupport::ReadFileText("file"), "x");
}

TEST(RemoveTreeTest, RemovesFilesFoldersAndTheFolderItself)
{
    TestSupport::TempDir aDir;
    aDir.ChangeInto();
    // The tree has an empty folder, a nested one and files on two levels, since a folder can be
    // deleted only after its contents.
    std::filesystem::create_directories("dump/empty");
    std::filesystem::create_directories("dump/full/deeper");
    TestSupport::WriteFileText("dump/one.txt", "1");
    TestSupport::WriteFileText("dump/full/deeper/two.txt", "2");
    EXPECT_TRUE(Quib::RemoveTree("dump"));
    EXPECT_FALSE(std::filesystem::exists("dump"));

    std::filesystem::create_directories("_dump/sub"); // a trailing separator names the folder too
    EXPECT_TRUE(Quib::RemoveTree("_dump\\"));
    EXPECT_FALSE(std::filesystem::exists("_dump"));
}

TEST(RemoveTreeTest, RefusesShortMissingAndOutsidePaths)
{
    TestSupport::TempDir anOutside;
    TestSupport::WriteFileText(anOutside.File("keep.txt"), "k");
    TestSupport::TempDir aDir;
    aDir.ChangeInto();
    std::filesystem::create_directory("x");

    // The folder exists, so the refusal comes from the length of its name and not from a missing
    // path.
    EXPECT_FALSE(Quib::RemoveTree("x")); // one character
    EXPECT_TRUE(std::filesystem::exists("x"));
    EXPECT_FALSE(Quib::RemoveTree("missing"));
    // An absolute path to a real folder outside the working folder; the file inside is read back
    // below to show that nothing was deleted before the refusal.
    EXPECT_FALSE(Quib::RemoveTree(anOutside.Path()));
    EXPECT_EQ(TestSupport::ReadFileText(anOutside.File("keep.txt")), "k");
}

TEST(RemoveTreeTest, RemovesALinkButNotWhatItPointsTo)
{
    TestSupport::TempDir anOutside;
    TestSupport::WriteFileText(anOutside.File("keep.txt"), "k");
    TestSupport::TempDir aDir;
    aDir.ChangeInto();
    std::filesystem::create_directory("tree");
    // The link leads out of the tree. A removal that followed it as a folder would delete
    // keep.txt.
    std::filesystem::create_directory_symlink(anOutside.Path(), "tree/link");
    EXPECT_TRUE(Quib::RemoveTree("tree"));
    EXPECT_FALSE(std::filesystem::exists("tree"));
    EXPECT_EQ(TestSupport::ReadFileText(anOutside.File("keep.txt")), "k");
}

TEST(GetFileModifiedTimeTest, SecondsSince1970OrZero)
{
    TestSupport::TempDir aDir;
    aDir.ChangeInto();
    EXPECT_EQ(Quib::GetFileModifiedTime("missing.txt"), 0u);

    TestSupport::WriteFileText("f.txt", "x");
    // The first number is the access time and the second the modification time. They differ, so
    // returning the wrong one would be noticed.
    struct utimbuf aTimes = {1000000000, 1234567890};
    ASSERT_EQ(::utime("f.txt", &aTimes), 0);
    EXPECT_EQ(Quib::GetFileModifiedTime("f.txt"), 1234567890u);
    // The backslash has to be turned into a slash before the system is asked; otherwise this would
    // name a file whose name begins with ".\" and the result would be 0.
    EXPECT_EQ(Quib::GetFileModifiedTime(".\\f.txt"), 1234567890u);
}

} // namespace
