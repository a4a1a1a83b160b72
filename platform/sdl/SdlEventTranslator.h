// Turns SDL2 events into the window messages the framework reads.
#pragma once

#include "platform/Window.h"
#include "platform/WindowMessages.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace Platform {

// Where the frame lies in the window: frame pixel (x, y) covers window pixels from
// (mOffsetX + x * mScale, mOffsetY + y * mScale), mScale pixels square.
struct FrameMapping {
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    int32_t mScale = 1;
    int32_t mFrameWidth = 640;
    int32_t mFrameHeight = 480;

    // The frame pixel under a window pixel (rounding down, so it may be negative or past the frame).
    int32_t FrameX(int32_t theWindowX) const;
    int32_t FrameY(int32_t theWindowY) const;
    bool Contains(int32_t theFrameX, int32_t theFrameY) const
    {
        return theFrameX >= 0 && theFrameY >= 0 && theFrameX < mFrameWidth && theFrameY < mFrameHeight;
    }
};

class SdlEventTranslator {
public:
    void SetMapping(const FrameMapping& theMapping) { mMapping = theMapping; }
    const FrameMapping& Mapping() const { return mMapping; }

    // Appends the messages theEvent stands for (none, one or several) to theOut.
    void Translate(const SDL_Event& theEvent, std::vector<WindowMessage>* theOut);

    // The pointer as the events showed it, in frame pixels.
    int32_t PointerX() const { return mPointerX; }
    int32_t PointerY() const { return mPointerY; }
    bool PointerInWindow() const { return mPointerInWindow; }

    // The virtual key of a key (0 when it has none).
    static uint8_t VirtualKeyOf(SDL_Keycode theKey, SDL_Scancode theScancode);
    // The masks of SDL_CreateCursor for a two-colour cursor (128 bytes each).
    static void CursorMasks(const MonochromeCursor& theCursor, uint8_t* theData, uint8_t* theMask);

private:
    uint32_t ButtonFlags() const;
    void TranslateKey(const SDL_KeyboardEvent& theKey, std::vector<WindowMessage>* theOut);
    void TranslateText(const char* theText, std::vector<WindowMessage>* theOut);
    void TranslateButton(const SDL_MouseButtonEvent& theButton, std::vector<WindowMessage>* theOut);
    void TranslateWindow(const SDL_WindowEvent& theWindow, std::vector<WindowMessage>* theOut);

    FrameMapping mMapping;
    uint16_t mMods = 0;    // SDL modifier state as the last key event left it
    uint32_t mButtons = 0; // ButtonFlag bits of the buttons held
    int32_t mPointerX = 0;
    int32_t mPointerY = 0;
    bool mPointerInWindow = false;
};

} // namespace Platform
