// The build's number, date and product version, as the program reports them.
#pragma once

#include <string>

namespace Quib {

// 8 decimal digits of build number followed by the build date text ("00000000" when the build
// did not number itself). TESSELON_BUILD_INFO and TESSELON_PRODUCT_VERSION may be set by the build.
inline std::string BuildInfoText()
{
#ifdef TESSELON_BUILD_INFO
    return TESSELON_BUILD_INFO;
#else
    return "00000000";
#endif
}

inline std::string BuildProductVersion()
{
#ifdef TESSELON_PRODUCT_VERSION
    return TESSELON_PRODUCT_VERSION;
#else
    return "1.0.0.1";
#endif
}

} // namespace Quib
