// Live constants: the literal parsers, the reading of marked source lines, re-reading files with
// its boxes, and marked sites that take new values while the program runs.
#include <gtest/gtest.h>
#include <utime.h>

#include <string>

#include "framework/app/ModVal.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "tests/support/TestSupport.h"

namespace {

#if TESSELON_LIVE_CONSTANTS

// Checks numbers in source code that can be changed while the program runs, from reading a literal
// to using it. ParseInt and ParseDouble read the text after a mark's bracket, ParseSource files
// the results in a record by slot and line, and Reparse does this for each registered file and
// reports through message boxes. A marked site then gives the value stored for its own slot and
// line. The reparse tests use a store of their own, while the site tests share the program's store
// and must put its values back. Without live constants only the plain macros are tested.
TEST(ModValParseTest, IntegerLiterals)
{
    // The number must run right up to the closing bracket: a space, a letter or the end of the
    // text before it makes the literal unusable. A sign may stand before hexadecimal digits, so
    // -0x10 is -16. Empty brackets are accepted as 0, and 0xFFFF0000 keeps its 32 bits and becomes
    // a negative int.
    const struct {
        const char* mText; // what follows the '('
        bool mAccepted;
        int mValue;
    } kCases[] = {
        {"3)", true, 3},
        {"-42)", true, -42},
        {")", true, 0},
        {"0x10)", true, 16},
        {"0XfF)", true, 255},
        {"-0x10)", true, -16},
        {"0xFFFF0000)", true, static_cast<int>(0xFFFF0000u)},
        {"007)", true, 7},
        {"3 )", false, 0},
        {"3.5)", false, 0},
        {"speed)", false, 0},
        {"1x10)", false, 0},
        {"0x1G)", false, 0},
        {"3", false, 0},
        {"3f)", false, 0},
    };
    for (const auto& aCase : kCases) {
        // Starts at -1 so that the 0 expected for a rejected text has to be written by the parser.
        int aValue = -1;
        EXPECT_EQ(Quib::ModVal::ParseInt(aCase.mText, &aValue), aCase.mAccepted) << aCase.mText;
        EXPECT_EQ(aValue, aCase.mValue) << aCase.mText;
    }
}

TEST(ModValParseTest, FloatingPointLiterals)
{
    // One f may follow the digits, and digits may be missing on one side of the point. Exponents,
    // a second f and a second point are refused, and whole numbers are accepted as well.
    const struct {
        const char* mText;
        bool mAccepted;
        double mValue;
    } kCases[] = {
        {"2.5)", true, 2.5},      {"-2.5f)", true, -2.5}, {"1.)", true, 1.0}, {"-.5)", true, -0.5},
        {"0.125f)", true, 0.125}, {"3)", true, 3.0},      {"7f)", true, 7.0}, {"1e3)", false, 0.0},
        {"1.5ff)", false, 0.0},   {"1.2.3)", false, 0.0}, {"x)", false, 0.0}, {"2.5", false, 0.0},
    };
    for (const auto& aCase : kCases) {
        double aValue = -1;
        EXPECT_EQ(Quib::ModVal::ParseDouble(aCase.mText, &aValue), aCase.mAccepted) << aCase.mText;
        // Exact comparison works because the fractions used, such as 2.5 and 0.125, have exact
        // binary forms.
        EXPECT_EQ(aValue, aCase.mValue) << aCase.mText;
    }
}

// The entry of a record at (slot, line), or an unset one.
Quib::ModValEntry EntryAt(const Quib::ModValRecord& theRecord, int theSlot, int theLine)
{
    // Lines count from 1 and index the slot's list directly. The list may be shorter than the
    // file, so a line past its end gives a default entry, which is unset.
    const auto& aValues = theRecord.mValues[theSlot];
    return static_cast<size_t>(theLine) < aValues.size() ? aValues[static_cast<size_t>(theLine)] : Quib::ModValEntry();
}

TEST(ModValSourceTest, MarkedLiteralsAreStoredBySlotAndLine)
{
    // M uses slot 0 and M1 to M9 use the slot of their digit. A letter before the M hides the
    // mark, while a bracket, blank or underscore does not. A whole number fills the int and leaves
    // the double at 0; a number with a point does the reverse.
    const struct {
        const char* mLine; // the second line of a source
        int mSlot;
        bool mSet;
        int mInt;
        double mDouble;
    } kCases[] = {
        {"x = M(3) + M1(0x10) + M2(-2.5f);", 0, true, 3, 0.0},
        {"x = M(3) + M1(0x10) + M2(-2.5f);", 1, true, 16, 0.0},
        {"x = M(3) + M1(0x10) + M2(-2.5f);", 2, true, 0, -2.5},
        {"speed = M(speed);", 0, false, 0, 0.0},
        {"a = DM(1);", 0, false, 0, 0.0},
        {"a = _M(1);", 0, true, 1, 0.0},
        {"a = (M(1));", 0, true, 1, 0.0},
        {"M(5) + 1", 0, false, 0, 0.0}, // at the very start of the line: not seen
        {" M(5) + 1", 0, true, 5, 0.0},
        {"M1(5)", 1, false, 0, 0.0},
        {" M9(9) M0(1)", 9, true, 9, 0.0},
        {" M9(9) M0(1)", 0, false, 0, 0.0}, // M0 is no macro
        {"f(M(1.))", 0, true, 0, 1.0},
        {"f(M(-.5))", 0, true, 0, -0.5},
        {"f(M(1e3))", 0, false, 0, 0.0},
        {"f(M())", 0, true, 0, 0.0},
        {"a = M(speed) + M(2);", 0, true, 2, 0.0}, // a name does not use up the slot
    };
    for (const auto& aCase : kCases) {
        // A new record for each case, since entries left from an earlier line would pass for new
        // ones.
        Quib::ModValRecord aRecord;
        std::string anError;
        ASSERT_TRUE(
            Quib::ModVal::ParseSource("a.cpp", std::string("// first\r\n") + aCase.mLine + "\r\n", &aRecord, &anError))
            << aCase.mLine << ": " << anError;
        EXPECT_TRUE(aRecord.mReparsed);
        Quib::ModValEntry anEntry = EntryAt(aRecord, aCase.mSlot, 2);
        EXPECT_EQ(anEntry.mIsSet, aCase.mSet) << aCase.mLine << " slot " << aCase.mSlot;
        EXPECT_EQ(anEntry.mIntValue, aCase.mInt) << aCase.mLine;
        EXPECT_EQ(anEntry.mDoubleValue, aCase.mDouble) << aCase.mLine;
        // The first line holds no mark, so an entry there would mean that lines are counted from
        // the wrong place.
        EXPECT_FALSE(EntryAt(aRecord, aCase.mSlot, 1).mIsSet);
    }
}

TEST(ModValSourceTest, OneMacroTwiceOnALineIsAnError)
{
    Quib::ModValRecord aRecord;
    std::string anError;
    const std::string aSource = "int x = M(7);\nint y = 0;\nint a = M(1) + M(2);\nint b = M(9);\n";
    EXPECT_FALSE(Quib::ModVal::ParseSource("game/Board.cpp", aSource, &aRecord, &anError));
    EXPECT_EQ(anError,
              "ERROR in game/Board.cpp on line 3: If you want to use more than one M() value per line, you must use "
              "the numbered macros (ie: M1(), M2(), M3(), etc), using each one a maximum of once per line.  "
              "Alternatively, you may split up your statement into multiple lines.");
    // What came before the error stays; nothing after it was read.
    EXPECT_EQ(EntryAt(aRecord, 0, 1).mIntValue, 7);
    EXPECT_FALSE(EntryAt(aRecord, 0, 4).mIsSet);
}

TEST(ModValSourceTest, LongLinesAreReadWhole)
{
    Quib::ModValRecord aRecord;
    std::string anError;
    // The mark begins after 608 characters, and the text ends without a line break, so the last
    // line must be read without one too.
    const std::string aLine = "int x = " + std::string(600, ' ') + "M(12);";
    ASSERT_TRUE(Quib::ModVal::ParseSource("a.cpp", aLine, &aRecord, &anError));
    EXPECT_EQ(EntryAt(aRecord, 0, 1).mIntValue, 12);
}

// A store of its own, over marked files in a scratch folder.
class ModValReparseTest : public ::testing::Test {
protected:
    ModValReparseTest() : mBoxes(&mShown) { }

    std::string WriteSource(const std::string& theName, const std::string& theText, time_t theTime)
    {
        std::string aPath = mDir.File(theName);
        TestSupport::WriteFileText(aPath, theText);
        // The times are set after the writing, because writing would set the modification time to
        // the present. Whole fixed values make files older or newer than one another without
        // waiting.
        struct utimbuf aTimes = {theTime, theTime};
        ::utime(aPath.c_str(), &aTimes);
        return aPath;
    }

    TestSupport::TempDir mDir;
    Platform::HeadlessMessageBoxes mShown;
    // Sends message boxes to mShown for as long as the fixture lives. It holds a pointer to mShown
    // and so must be declared after it, to be destroyed first.
    Platform::ScopedMessageBoxes mBoxes;
    Quib::ModVal mStore;
};

// Nothing was registered, so the file list in the warning reads none and the result is false.
TEST_F(ModValReparseTest, WithoutFilesItWarnsThatNothingChanged)
{
    EXPECT_FALSE(mStore.Reparse());
    auto aBoxes = mShown.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mCaption, "MODVAL WARNING!");
    EXPECT_EQ(aBoxes[0].mRequest.mText, "WARNING: No file changes detected.  Files parsed: \r\n  none");
    EXPECT_EQ(aBoxes[0].mRequest.mIcon, Platform::MessageBoxIcon::Warning);
    EXPECT_FALSE(aBoxes[0].mRequest.mOwnedByMainWindow);
}

TEST_F(ModValReparseTest, AnUnchangedFileIsReadButOnlyWarnedAbout)
{
    std::string aPath = WriteSource("old.cpp", "\nint x = M(5);\n", 1000000);
    // The program file's time is the mark to beat. The source at 1000000 is older than 2000000, so
    // its literal 5 is stored but the call still returns false, and mNewestTime stays with the
    // program's time.
    mStore.mProgramPath = WriteSource("program", "", 2000000);
    Quib::ModValRecord* aRecord = mStore.GetSiteRecord(aPath.c_str());
    EXPECT_FALSE(mStore.Reparse());
    auto aBoxes = mShown.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mText, "WARNING: No file changes detected.  Files parsed: \r\n  " + aPath);
    EXPECT_EQ(EntryAt(*aRecord, 0, 2).mIntValue, 5);
    EXPECT_EQ(mStore.mNewestTime, 2000000u);
}

TEST_F(ModValReparseTest, ChangedFilesAreReadAndTheirSitesTakeTheNewLiterals)
{
    mStore.mProgramPath = WriteSource("program", "", 2000000);
    std::string aFirst = WriteSource("a.cpp", "\n\nspeed = M(2.5f);\n", 3000000);
    // This file is older than the program, yet its literal must also arrive: one newer file makes
    // the whole call succeed, and the older ones are read with it.
    std::string aSecond = WriteSource("b.cpp", "size = M1(4);\n", 1000000);
    Quib::ModValRecord* aRecord = mStore.GetSiteRecord(aFirst.c_str());
    mStore.GetSiteRecord(aSecond.c_str());
    EXPECT_EQ(mStore.GetSiteRecord(aFirst.c_str()), aRecord); // one record per file
    EXPECT_TRUE(mStore.Reparse());
    EXPECT_TRUE(mShown.ShownBoxes().empty());
    EXPECT_EQ(mStore.mNewestTime, 3000000u);
    Quib::ModValEntry anEntry;
    ASSERT_TRUE(mStore.GetValue(aRecord, 0, 3, &anEntry));
    EXPECT_EQ(anEntry.mDoubleValue, 2.5);
    ASSERT_TRUE(mStore.GetValue(mStore.GetSiteRecord(aSecond.c_str()), 1, 1, &anEntry));
    EXPECT_EQ(anEntry.mIntValue, 4);
    // Nothing newer since: the next re-read only warns.
    EXPECT_FALSE(mStore.Reparse());
    EXPECT_EQ(mShown.ShownBoxes().size(), 1u);
}

TEST_F(ModValReparseTest, FailuresStopTheReadingWithTheirBoxes)
{
    mStore.mProgramPath = WriteSource("program", "", 2000000);
    std::string aDoubled = WriteSource("a.cpp", "x = M(1) + M(2);\n", 3000000);
    std::string aGood = WriteSource("b.cpp", "y = M(3);\n", 3000000);
    mStore.GetSiteRecord(aDoubled.c_str());
    Quib::ModValRecord* aGoodRecord = mStore.GetSiteRecord(aGood.c_str());
    EXPECT_FALSE(mStore.Reparse());
    auto aBoxes = mShown.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mCaption, "MODVAL ERROR");
    EXPECT_EQ(aBoxes[0].mRequest.mIcon, Platform::MessageBoxIcon::Error);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text and leaves the long advice after it alone.
    EXPECT_EQ(aBoxes[0].mRequest.mText.rfind("ERROR in " + aDoubled + " on line 1: ", 0), 0u);
    EXPECT_FALSE(aGoodRecord->mReparsed); // files after the failing one are not read

    // Forgets the first box, so that the count of one below belongs to the second attempt.
    mShown.Clear();
    Platform::RemoveFile(aDoubled);
    EXPECT_FALSE(mStore.Reparse());
    aBoxes = mShown.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mCaption, "MODVAL ERROR!");
    EXPECT_EQ(aBoxes[0].mRequest.mText, "ERROR: Unable to open " + aDoubled + " for reparsing.");
}

// Each site's line is kept beside it, on that same line (which the formatter must leave alone).
// clang-format off
constexpr int kNumberLine = __LINE__; int MarkedNumber() { return M(42); }
// The literal 0.25 doubled gives 0.5, so the test sees the stored number pass through the
// expression around it.
constexpr int kFractionLine = __LINE__; double MarkedFraction() { return M3(0.25f) * 2; }
// clang-format on

TEST(ModValSiteTest, ASiteUsesItsLiteralUntilAValueIsStoredForItsLine)
{
    EXPECT_EQ(MarkedNumber(), 42);
    EXPECT_EQ(MarkedFraction(), 0.5);
    // The two sites registered this file; storing at their lines changes what they give.
    Quib::ModVal& aStore = Quib::ModVal::Store();
    aStore.SetValue(__FILE__, 0, kNumberLine, 0, 7.9);   // a literal that became a fraction: cut to 7
    // The site is a float, but the stored whole number 2 is used all the same: 2 * 2 = 4.0.
    aStore.SetValue(__FILE__, 3, kFractionLine, 2, 0.0); // one that became an integer
    EXPECT_EQ(MarkedNumber(), 7);
    EXPECT_EQ(MarkedFraction(), 4.0);
    // Puts the literals back, because this store is shared by the whole program and would keep the
    // changed values for later callers.
    aStore.SetValue(__FILE__, 0, kNumberLine, 42, 0.0);
    aStore.SetValue(__FILE__, 3, kFractionLine, 0, 0.25);
    EXPECT_EQ(MarkedNumber(), 42);
    EXPECT_EQ(M(), 0);
}

TEST(ModValSiteTest, SourceFilesAreFoundFromTheBuild)
{
    // However the compiler named this file (absolute, or relative to the build folder when a
    // compiler cache rewrote it), the re-reading finds it.
    std::string aPath = Quib::ModVal::SourcePath(__FILE__);
    EXPECT_TRUE(Platform::FileExists(aPath)) << __FILE__ << " -> " << aPath;
    // An absolute path comes back unchanged.
    EXPECT_EQ(Quib::ModVal::SourcePath("/abs/x.cpp"), "/abs/x.cpp");
}

#else

TEST(ModValSiteTest, WithoutTheEditorMarkedNumbersAreTheirLiterals)
{
    EXPECT_EQ(M(42), 42);
    EXPECT_EQ(M1(2.5f), 2.5f);
    EXPECT_EQ(M(), 0);
    // Checked by the compiler: the macro must leave a plain constant that can be used where the
    // language demands one, as in array sizes.
    static_assert(M(3) == 3, "a marked number is a constant expression");
}

#endif

} // namespace
