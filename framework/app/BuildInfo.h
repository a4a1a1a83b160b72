// The build's number, date and product version, as the program reports them.
#pragma once

#include <string>

namespace Quib {

// 8 decimal digits of build number followed by the build date text ("00000000" when the build
// could not number itself). The build writes both at every build: the number of commits of the
// source tree (or TESSELON_BUILD_NUMBER from the environment) and the date of the last commit.
std::string BuildInfoText();

// The product's version, the project's version in the build files ("1.0.0").
std::string BuildProductVersion();

} // namespace Quib
