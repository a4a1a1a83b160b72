// The note names both sound tools read (tools/common): letter and accidental as semitones above C.
#include "ToolSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of texts through Tools::ParseNoteLetter and checks the verdict, the semitone and
// the index just past the letter and accidental, which stops before an octave digit or other text.
TEST(NoteNameTest, LetterAndAccidental)
{
    struct Case {
        const char* mText;
        bool mIsNote;
        // Not wrapped into one octave: Cb gives 0 - 1 = -1 and B# gives 11 + 1 = 12.
        int mSemitone;
        size_t mEnd;
    };
    // clang-format off
    const Case kCases[] = {
        {"C4", true, 0, 1},   {"A4", true, 9, 1},    {"B", true, 11, 1},    {"F#3e", true, 6, 2},
        {"Bb2", true, 10, 2}, {"Cb5", true, -1, 2},  {"B#", true, 12, 2},   {"G-1", true, 7, 1},
        {"", false, 0, 0},    {"H4", false, 0, 0},   {"c4", false, 0, 0},   {"440", false, 0, 0},
        {"n36", false, 0, 0}, {"#C", false, 0, 0},
    };
    // clang-format on
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mText);
        // No row expects 99, so a rejected text that still writes an output is caught.
        int aSemitone = 99;
        size_t anEnd = 99;
        ASSERT_EQ(Tools::ParseNoteLetter(aCase.mText, &aSemitone, &anEnd), aCase.mIsNote);
        if (aCase.mIsNote) {
            EXPECT_EQ(aSemitone, aCase.mSemitone);
            EXPECT_EQ(anEnd, aCase.mEnd);
        } else {
            EXPECT_EQ(aSemitone, 99); // untouched
            EXPECT_EQ(anEnd, 99u);
        }
    }
}

} // namespace
