// The message-box service: a blocking question with a caption, a text, an icon and a set of buttons.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

enum class MessageBoxIcon : uint8_t { None, Error, Warning, Information, Question };

enum class MessageBoxButtons : uint8_t { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// The button that closed the box. The numbers are those the framework's callers know.
enum class MessageBoxAnswer : int32_t { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
    std::string mCaption;
    std::string mText; // 8-bit text as the framework has it; lines may end "\r\n"
    MessageBoxIcon mIcon = MessageBoxIcon::None;
    MessageBoxButtons mButtons = MessageBoxButtons::Ok;
    bool mOwnedByMainWindow = false; // false: a box without owner
};

// The buttons a set shows, left to right; the first is the one a plain Enter chooses.
std::vector<MessageBoxAnswer> ButtonsOf(MessageBoxButtons theButtons);
const char* AnswerName(MessageBoxAnswer theAnswer); // "Ok", "Cancel", ...
const char* IconName(MessageBoxIcon theIcon);       // "none", "error", ...
// The answer of a box closed without a button (Escape, the window's close) or that could not be
// shown at all: the one that lets things be (Cancel, else No, else Ignore, else Ok).
MessageBoxAnswer UnansweredBoxAnswer(MessageBoxButtons theButtons);

// A back end shows the box, waits until it is closed and answers with one of the request's buttons.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual const char* Name() const = 0;
    virtual MessageBoxAnswer Show(const MessageBoxRequest& theRequest) = 0;
};

// The service in use: a program-wide headless one unless another is installed.
MessageBoxService& GetMessageBoxes();

// Installs theService (nullptr: the program-wide headless one again) and returns the one it
// replaces. The caller keeps theService alive while it is installed.
MessageBoxService* InstallMessageBoxes(MessageBoxService* theService);

class ScopedMessageBoxes {
public:
    explicit ScopedMessageBoxes(MessageBoxService* theService) : mPrevious(InstallMessageBoxes(theService)) { }
    ~ScopedMessageBoxes() { InstallMessageBoxes(mPrevious); }
    ScopedMessageBoxes(const ScopedMessageBoxes&) = delete;
    ScopedMessageBoxes& operator=(const ScopedMessageBoxes&) = delete;

private:
    MessageBoxService* mPrevious;
};

// Shows a box through the service in use. The caption and text also go to stderr (ErrorOutput),
// so that a failure is seen where no box can be. While an end signal is pending no box is shown
// (the program is on its way out): the box answers as one nobody answered. A back end that shows
// the box in a child process (SDL on X11) does so inside a HelperChildScope: the box ends with the
// program and holds none of its locks.
MessageBoxAnswer ShowMessageBox(const std::string& theCaption, const std::string& theText,
                                MessageBoxIcon theIcon = MessageBoxIcon::None,
                                MessageBoxButtons theButtons = MessageBoxButtons::Ok,
                                bool theOwnedByMainWindow = false);

// theText with every line longer than theColumns characters broken at its last blank within
// them (a word longer than a whole line is cut). Line ends ("\n" or "\r\n") are kept; the breaks
// added are "\n". Blanks at a break are dropped.
std::string WrapMessageText(const std::string& theText, size_t theColumns);

// The back ends by name. The platform library lists "headless"; the SDL2 library adds "sdl2"
// ahead of it at start-up. theName empty: the first listed. Unknown: nullptr, reason in theError.
// Start-up calls CreateMessageBoxes(BackEndSetting()) and installs the result.
using MessageBoxFactory = std::unique_ptr<MessageBoxService> (*)();
void AddMessageBoxBackEnd(const std::string& theName, MessageBoxFactory theCreate, bool theFirst);
std::unique_ptr<MessageBoxService> CreateMessageBoxes(const std::string& theName, std::string* theError = nullptr);
std::vector<std::string> MessageBoxBackEndNames();

} // namespace Platform
