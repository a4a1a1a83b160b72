// FormatTime: durations in milliseconds as the screens show them.
#pragma once

#include <cstdint>
#include <string>

// Styles (m whole minutes, s whole seconds of the last minute):
//   0  m'ss"t   (tenths)          1  m'ss"hh (hundredths)
//   2  "%dm %02ds"                3  "%2ds" under a minute, else "%dm %2ds"
//   4  words: "1 minute and 23 seconds", "45 seconds", "exactly" under one second
// Any other style gives "<unknown fmt>".
std::string FormatTime(int32_t theMilliseconds, int32_t theStyle);
