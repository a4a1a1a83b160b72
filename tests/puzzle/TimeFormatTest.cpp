// Tests of FormatTime's styles.
#include <gtest/gtest.h>

#include "puzzle/FormatTime.h"

// Runs a table of times and styles through FormatTime and compares the whole text, padding
// included.
TEST(TimeFormatTest, Table)
{
    struct Case {
        int32_t mMs, mStyle;
        const char* mText;
    };
    // Fractions are cut, not rounded: 999 ms in style 0 shows 9 tenths. Minutes do not roll over
    // into hours, so 3723010 ms in style 1 starts with 62.
    const Case kCases[] = {
        // ms      style  text
        {60000, 4, "1 minute exactly"},
        {61000, 4, "1 minute and 1 second"},
        {45000, 4, "45 seconds"},
        {500, 4, "exactly"},
        {1000, 4, "1 second"},
        {150000, 4, "2 minutes and 30 seconds"},
        {120000, 4, "2 minutes exactly"},
        {83450, 4, "1 minute and 23 seconds"},
        {5000, 3, " 5s"},
        {65000, 3, "1m  5s"},
        {83450, 3, "1m 23s"},
        {5000, 2, "0m 05s"},
        {83450, 2, "1m 23s"},
        {999, 0, "0'00\"9"},
        {83450, 0, "1'23\"4"},
        {83450, 1, "1'23\"45"},
        {3723010, 1, "62'03\"01"},
        {12345, 7, "<unknown fmt>"},
        {12345, -1, "<unknown fmt>"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row.
    for (const Case& c : kCases)
        EXPECT_EQ(FormatTime(c.mMs, c.mStyle), c.mText) << c.mMs << " ms, style " << c.mStyle;
}
