// Message boxes through SDL, and the registration of the SDL back ends.
#include "platform/MessageBox.h"

#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"
#include "platform/sdl/SdlBackEnds.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

// The main window that owned boxes sit on, if the SDL window system made one.
SdlWindowSystem* MainSystem()
{
    return dynamic_cast<SdlWindowSystem*>(&GetWindowSystem());
}

std::string BoxText(const std::string& theText)
{
    std::string aText = Cp1252ToUtf8(theText);
    std::string anOut;
    anOut.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == '\r' && i + 1 < aText.size() && aText[i + 1] == '\n')
            continue; // "\r\n" line ends become "\n"
        anOut += aText[i];
    }
    return anOut;
}

// The characters a line of a box may hold: SDL sizes its box to the longest line, so a long line
// would run off the screen. About 8 pixels a character in three quarters of the screen's width.
size_t TerminalColumns()
{
    SDL_DisplayMode aMode{};
    int aWidth = 1024;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &aMode) == 0 && aMode.w > 0)
        aWidth = aMode.w;
    return static_cast<size_t>(std::clamp(aWidth * 3 / 4 / 8, 40, 160));
}

// SDL's own message box. Answers with the first button (and tells the debug output) when no box
// can be shown.
class SdlMessageBoxes : public MessageBoxService {
public:
    const char* Name() const override { return "sdl2"; }

    MessageBoxAnswer Show(const MessageBoxRequest& theRequest) override
    {
        std::vector<MessageBoxAnswer> anAnswers = ButtonsOf(theRequest.mButtons);
        const MessageBoxAnswer anUnanswered = UnansweredBoxAnswer(theRequest.mButtons);
        std::vector<SDL_MessageBoxButtonData> aButtons;
        for (size_t i = 0; i < anAnswers.size(); ++i) {
            SDL_MessageBoxButtonData aButton{};
            if (i == 0)
                aButton.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (anAnswers[i] == anUnanswered && anAnswers.size() > 1)
                aButton.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            aButton.buttonid = static_cast<int>(anAnswers[i]);
            aButton.text = AnswerName(anAnswers[i]);
            aButtons.push_back(aButton);
        }
        std::string aCaption = BoxText(theRequest.mCaption);
        std::string aText = BoxText(WrapMessageText(theRequest.mText, TerminalColumns()));
        SDL_MessageBoxData aData{};
        aData.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        switch (theRequest.mIcon) {
        case MessageBoxIcon::Error:
            aData.flags |= SDL_MESSAGEBOX_ERROR;
            break;
        case MessageBoxIcon::Warning:
            aData.flags |= SDL_MESSAGEBOX_WARNING;
            break;
        case MessageBoxIcon::Information:
        case MessageBoxIcon::Question:
            aData.flags |= SDL_MESSAGEBOX_INFORMATION;
            break;
        case MessageBoxIcon::None:
            break;
        }
        SdlWindowSystem* aSystem = theRequest.mOwnedByMainWindow ? MainSystem() : nullptr;
        aData.window = aSystem != nullptr ? aSystem->NativeWindow() : nullptr;
        aData.title = aCaption.c_str();
        aData.message = aText.c_str();
        aData.numbuttons = static_cast<int>(aButtons.size());
        aData.buttons = aButtons.data();
        int aPressed = -1;
        if (SDL_ShowMessageBox(&aData, &aPressed) != 0) {
            // No box can be shown (an X server without a window manager or fonts has none): the
            // text has gone to stderr already, and the answer is the one that lets things be.
            DebugOutput("message box \"" + theRequest.mCaption + "\" not shown (" + SDL_GetError() + ")\n");
            return anUnanswered;
        }
        return aPressed < 0 ? anUnanswered : static_cast<MessageBoxAnswer>(aPressed);
    }
};

} // namespace

void RegisterSdlBackEnds()
{
    AddWindowSystemBackEnd(
        "sdl2", []() -> std::unique_ptr<WindowSystem> { return std::make_unique<SdlWindowSystem>(); }, true);
    AddMessageBoxBackEnd(
        "sdl2", []() -> std::unique_ptr<MessageBoxService> { return std::make_unique<SdlMessageBoxes>(); }, true);
}

} // namespace Platform
