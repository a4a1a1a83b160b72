// The build's own values, from the header the build writes.
#include "framework/app/BuildInfo.h"

#include "BuildInfoValues.h"

namespace Quib {

std::string BuildInfoText()
{
    return TESSELON_BUILD_INFO;
}

std::string BuildProductVersion()
{
    return TESSELON_PRODUCT_VERSION;
}

} // namespace Quib
