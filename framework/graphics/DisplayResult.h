// The results of setting up the display (DDInterface::Init, named by DDInterface::ResultToString),
// one list for the display and the application that acts on them.
#pragma once

#include <cstdint>

namespace Quib {

enum DDInterfaceResult : int32_t {
    RESULT_OK = 0,
    RESULT_FAIL = 1,               // the clipper step failed
    RESULT_DD_CREATE_FAIL = 2,     // no display to work with
    RESULT_SURFACE_FAIL = 3,       // a primary, back, draw or cursor surface could not be made
    RESULT_EXCLUSIVE_FAIL = 4,     // full screen refused
    RESULT_DISPCHANGE_FAIL = 5,    // full screen at that depth refused
    RESULT_INVALID_COLORDEPTH = 6, // the screen is neither 16 nor 32 bits per pixel
    // 3D did not start: the application turns it off and tries again. The texts have no name
    // for it (ResultToString gives "RESULT_UNKNOWN").
    RESULT_3D_FAIL = 7,
};

} // namespace Quib
