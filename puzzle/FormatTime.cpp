// FormatTime: durations in milliseconds as the screens show them.
#include "puzzle/FormatTime.h"

#include "framework/util/StringUtils.h"

// Splits a duration into whole minutes and seconds, then lays them out in the chosen style.
// Fractions are cut, not rounded: 83456 ms gives 1'23"4 in style 0 and 1'23"45 in style 1.
std::string FormatTime(int32_t theMilliseconds, int32_t theStyle)
{
    int32_t m = theMilliseconds / 60000;
    int32_t r = theMilliseconds % 60000;
    int32_t s = r / 1000;
    switch (theStyle) {
    case 0:
        return Quib::FormatString("%d'%02d\"%d", m, s, (r % 1000) / 100);
    case 1:
        return Quib::FormatString("%d'%02d\"%02d", m, s, (r % 1000) / 10);
    case 2:
        return Quib::FormatString("%dm %02ds", m, s);
    case 3:
        return m <= 0 ? Quib::FormatString("%2ds", s) : Quib::FormatString("%dm %2ds", m, s);
    case 4: {
        std::string aText;
        if (m == 1)
            aText = "1 minute ";
        else if (m != 0)
            aText = Quib::FormatString("%d minutes ", m);
        // Joins only when both parts are present: 83000 gives "1 minute and 23 seconds", 120000
        // gives "2 minutes exactly".
        if (m > 0 && s > 0)
            aText += "and ";
        if (s == 0)
            aText += "exactly";
        else if (s == 1)
            aText += "1 second";
        else
            aText += Quib::FormatString("%d seconds", s);
        return aText;
    }
    default:
        return "<unknown fmt>";
    }
}
