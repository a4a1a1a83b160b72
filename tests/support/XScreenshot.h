// A screenshot of the whole X display (the smoke tests' look at a real window under Xvfb).
// Header-only: only the programs that link X11 include it.
#pragma once

#include <cstdint>
#include <vector>

// X's headers last in any file: their macros (None, Status, ...) clash with other names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace TestSupport {

// The root window's pixels as opaque 0xFFRRGGBB, row by row; false without a display.
inline bool TakeXScreenshot(std::vector<uint32_t>* thePixels, int* theWidth, int* theHeight)
{
    ::Display* anX = XOpenDisplay(nullptr);
    if (anX == nullptr)
        return false;
    ::Window aRoot = DefaultRootWindow(anX);
    XWindowAttributes anAttributes{};
    XGetWindowAttributes(anX, aRoot, &anAttributes);
    XImage* anImage = XGetImage(anX, aRoot, 0, 0, static_cast<unsigned>(anAttributes.width),
                                static_cast<unsigned>(anAttributes.height), AllPlanes, ZPixmap);
    if (anImage == nullptr) {
        XCloseDisplay(anX);
        return false;
    }
    *theWidth = anAttributes.width;
    *theHeight = anAttributes.height;
    thePixels->resize(static_cast<size_t>(*theWidth) * *theHeight);
    for (int y = 0; y < *theHeight; ++y) {
        for (int x = 0; x < *theWidth; ++x) {
            unsigned long aValue = XGetPixel(anImage, x, y);
            uint32_t aRed = static_cast<uint32_t>((aValue & anImage->red_mask) >> __builtin_ctzl(anImage->red_mask));
            uint32_t aGreen =
                static_cast<uint32_t>((aValue & anImage->green_mask) >> __builtin_ctzl(anImage->green_mask));
            uint32_t aBlue = static_cast<uint32_t>((aValue & anImage->blue_mask) >> __builtin_ctzl(anImage->blue_mask));
            (*thePixels)[static_cast<size_t>(y) * *theWidth + x] = 0xFF000000u | (aRed << 16) | (aGreen << 8) | aBlue;
        }
    }
    XDestroyImage(anImage);
    XCloseDisplay(anX);
    return true;
}

} // namespace TestSupport
