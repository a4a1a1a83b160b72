// The headless message boxes: answers from the script, or the first button, and a note of each box.
#include "platform/headless/HeadlessMessageBoxes.h"

#include "platform/DebugOutput.h"

#include <algorithm>
#include <string>

namespace Platform {

// Answers message boxes at once instead of waiting for a user. QueueAnswer feeds a first-in,
// first-out script from which Show takes one entry per box, and ShownBoxes and QueuedAnswers tell
// a caller afterwards what was asked and what is left over. One mutex guards both lists.
MessageBoxAnswer HeadlessMessageBoxes::Show(const MessageBoxRequest& theRequest)
{
    std::vector<MessageBoxAnswer> aButtons = ButtonsOf(theRequest.mButtons);
    MessageBoxAnswer anAnswer = aButtons.front();
    {
        std::lock_guard<std::mutex> aLock(mMutex);
        if (!mScript.empty()) {
            // The entry is used up even when the box has no such button, so the next box gets the
            // next answer.
            MessageBoxAnswer aScripted = mScript.front();
            mScript.pop_front();
            if (std::find(aButtons.begin(), aButtons.end(), aScripted) != aButtons.end())
                anAnswer = aScripted;
        }
        mShown.push_back(Shown{theRequest, anAnswer});
    }
    // Logged after the lock is released, so the output call does not hold up other callers.
    DebugOutput(std::string("message box [") + IconName(theRequest.mIcon) + "] \"" + theRequest.mCaption +
                "\": " + theRequest.mText + " -> " + AnswerName(anAnswer) + "\n");
    return anAnswer;
}

void HeadlessMessageBoxes::QueueAnswer(MessageBoxAnswer theAnswer)
{
    std::lock_guard<std::mutex> aLock(mMutex);
    mScript.push_back(theAnswer);
}

std::vector<HeadlessMessageBoxes::Shown> HeadlessMessageBoxes::ShownBoxes() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    return mShown;
}

size_t HeadlessMessageBoxes::QueuedAnswers() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    return mScript.size();
}

void HeadlessMessageBoxes::Clear()
{
    std::lock_guard<std::mutex> aLock(mMutex);
    mScript.clear();
    mShown.clear();
}

} // namespace Platform
