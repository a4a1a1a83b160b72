// The debugger-output sink: diagnostic text that goes to stderr when asked for and to tests.
#pragma once

#include <string>
#include <vector>

namespace Platform {

// Sends theText on: to stderr when that is switched on (TESSELON_DEBUG=1 in the environment at
// start, or SetDebugToStderr), and to every DebugCapture alive. Text is passed as it stands; the
// callers end their own lines with '\n'. Safe from any thread.
void DebugOutput(const std::string& theText);
void DebugOutput(const char* theText);

// A problem the user must hear of even without debug output (a failure that ends the program, a
// box's text, settings that cannot be saved): always to stderr, and to every DebugCapture. Lines
// ending "\r\n" are written with "\n".
void ErrorOutput(const std::string& theText);

void SetDebugToStderr(bool theOn);
bool IsDebugToStderr();

// Collects everything sent to DebugOutput while it lives (several may live at once; each sees
// all). Lines() splits the text at '\n'; a last line without its '\n' is included.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::string Text() const;
    std::vector<std::string> Lines() const;
    void Clear();

private:
    friend void DebugOutput(const std::string& theText);
    friend void ErrorOutput(const std::string& theText);
    void Append(const std::string& theText);
    std::string mText;
};

} // namespace Platform
