// The headless message boxes: the program-wide default when no window system shows boxes, and the
// tests' script of answers.
#pragma once

#include "platform/MessageBox.h"

#include <deque>
#include <mutex>
#include <vector>

namespace Platform {

// Shows nothing: keeps every request with its answer, and answers from a script of queued
// answers. With the script empty, or a queued answer that is not among the box's buttons, it
// takes the box's first button (Enter on a real box). Each request also goes to the debug output.
class HeadlessMessageBoxes : public MessageBoxService {
public:
    struct Shown {
        MessageBoxRequest mRequest;
        MessageBoxAnswer mAnswer;
    };

    const char* Name() const override { return "headless"; }
    MessageBoxAnswer Show(const MessageBoxRequest& theRequest) override;

    void QueueAnswer(MessageBoxAnswer theAnswer);
    std::vector<Shown> ShownBoxes() const;
    size_t QueuedAnswers() const;
    void Clear(); // forgets the boxes shown and the answers still queued

private:
    mutable std::mutex mMutex;
    std::deque<MessageBoxAnswer> mScript;
    std::vector<Shown> mShown;
};

} // namespace Platform
