// The message-box service's headless back end, the installed service and the back-end list.
#include "platform/MessageBox.h"

#include "platform/BackEnds.h"
#include "platform/DebugOutput.h"
#include "platform/EndSignals.h"
#include "platform/HelperChildren.h"
#include "platform/headless/HeadlessMessageBoxes.h"

#include <algorithm>

namespace Platform {

namespace {

// Puts message boxes behind one installed service and keeps a named list of factories that can
// build one. ShowMessageBox fills a request, prints the message, then either answers at once while
// an end signal is pending or hands the request to the service TheSlot holds. ButtonsOf alone says
// which buttons a set has, and UnansweredBoxAnswer picks from its result. Creating a back end does
// not install it: the caller passes it to InstallMessageBoxes and keeps it alive.
ServiceSlot<MessageBoxService>& TheSlot()
{
    static HeadlessMessageBoxes sDefault;
    static ServiceSlot<MessageBoxService> sSlot(&sDefault);
    return sSlot;
}

BackEndList<MessageBoxService>& RegisteredBackEnds()
{
    static BackEndList<MessageBoxService> sList("message box");
    // The initializer of a static local runs once, even with several threads at the first call, so
    // "headless" is listed a single time and before a caller can add another back end.
    static const bool sFilled = [] {
        sList.Add("headless",
                  []() -> std::unique_ptr<MessageBoxService> { return std::make_unique<HeadlessMessageBoxes>(); });
        return true;
    }();
    (void)sFilled;
    return sList;
}

} // namespace

const char* IconName(MessageBoxIcon theIcon)
{
    switch (theIcon) {
    case MessageBoxIcon::None:
        return "none";
    case MessageBoxIcon::Error:
        return "error";
    case MessageBoxIcon::Warning:
        return "warning";
    case MessageBoxIcon::Information:
        return "information";
    case MessageBoxIcon::Question:
        return "question";
    }
    return "?";
}

std::vector<MessageBoxAnswer> ButtonsOf(MessageBoxButtons theButtons)
{
    using A = MessageBoxAnswer;
    switch (theButtons) {
    case MessageBoxButtons::Ok:
        return {A::Ok};
    case MessageBoxButtons::OkCancel:
        return {A::Ok, A::Cancel};
    case MessageBoxButtons::YesNo:
        return {A::Yes, A::No};
    case MessageBoxButtons::YesNoCancel:
        return {A::Yes, A::No, A::Cancel};
    case MessageBoxButtons::RetryCancel:
        return {A::Retry, A::Cancel};
    case MessageBoxButtons::AbortRetryIgnore:
        return {A::Abort, A::Retry, A::Ignore};
    }
    // A value outside the enumerators still yields one button, because UnansweredBoxAnswer calls
    // front() on the result and that needs a vector that is not empty.
    return {A::Ok};
}

MessageBoxAnswer UnansweredBoxAnswer(MessageBoxButtons theButtons)
{
    const std::vector<MessageBoxAnswer> aButtons = ButtonsOf(theButtons);
    // The order of this list decides: YesNoCancel holds both No and Cancel and gives Cancel, YesNo
    // gives No, AbortRetryIgnore gives Ignore. Ok alone matches none and falls through to front().
    for (MessageBoxAnswer aQuiet : {MessageBoxAnswer::Cancel, MessageBoxAnswer::No, MessageBoxAnswer::Ignore})
        if (std::find(aButtons.begin(), aButtons.end(), aQuiet) != aButtons.end())
            return aQuiet;
    return aButtons.front();
}

const char* AnswerName(MessageBoxAnswer theAnswer)
{
    switch (theAnswer) {
    case MessageBoxAnswer::Ok:
        return "Ok";
    case MessageBoxAnswer::Cancel:
        return "Cancel";
    case MessageBoxAnswer::Abort:
        return "Abort";
    case MessageBoxAnswer::Retry:
        return "Retry";
    case MessageBoxAnswer::Ignore:
        return "Ignore";
    case MessageBoxAnswer::Yes:
        return "Yes";
    case MessageBoxAnswer::No:
        return "No";
    }
    return "?";
}

MessageBoxService& GetMessageBoxes()
{
    return TheSlot().Get();
}

MessageBoxService* InstallMessageBoxes(MessageBoxService* theService)
{
    return TheSlot().Install(theService);
}

MessageBoxAnswer ShowMessageBox(const std::string& theCaption, const std::string& theText, MessageBoxIcon theIcon,
                                MessageBoxButtons theButtons, bool theOwnedByMainWindow)
{
    MessageBoxRequest aRequest;
    aRequest.mCaption = theCaption;
    aRequest.mText = theText;
    aRequest.mIcon = theIcon;
    aRequest.mButtons = theButtons;
    aRequest.mOwnedByMainWindow = theOwnedByMainWindow;
    // Printed ahead of the signal check, so the message is seen even when the box is skipped.
    ErrorOutput(theCaption + ": " + theText);
    MessageBoxScope aScope;
    if (PendingEndSignal() != 0)
        return UnansweredBoxAnswer(theButtons);
    // A back end may show the box in a child process of its own (SDL does on X11): that child
    // ends with us, takes end signals as any program does and holds none of our locks.
    HelperChildScope aHelpers;
    return GetMessageBoxes().Show(aRequest);
}

std::string WrapMessageText(const std::string& theText, size_t theColumns)
{
    if (theColumns == 0)
        return theText;
    std::string anOut;
    anOut.reserve(theText.size() + theText.size() / theColumns + 1);
    size_t aStart = 0;
    // Text ending in '\n' makes one more round with aStart equal to the size: an empty last line
    // that adds nothing and sets aLast, which is what ends the loop.
    while (aStart <= theText.size()) {
        size_t anEnd = theText.find('\n', aStart);
        bool aLast = anEnd == std::string::npos;
        if (aLast)
            anEnd = theText.size();
        // A '\r' before '\n' belongs to the line end and does not count toward the width; on a
        // last line without '\n' it is ordinary text.
        size_t aLineEnd = anEnd > aStart && theText[anEnd - 1] == '\r' && !aLast ? anEnd - 1 : anEnd;
        std::string aLine = theText.substr(aStart, aLineEnd - aStart);
        while (aLine.size() > theColumns) {
            // The search includes index theColumns, since a blank there leaves exactly theColumns
            // characters before it: "hello world" at 5 finds the blank at 5 and gives "hello" and
            // "world".
            size_t aBreak = aLine.rfind(' ', theColumns);
            size_t aNext;
            if (aBreak == std::string::npos || aBreak == 0) {
                aBreak = theColumns; // one long word: cut it
                aNext = theColumns;
            } else {
                aNext = aBreak;
                // aBreak moves back and aNext moves on over the whole run of blanks, so none ends
                // one line or starts the next.
                while (aBreak > 0 && aLine[aBreak - 1] == ' ')
                    --aBreak;
                while (aNext < aLine.size() && aLine[aNext] == ' ')
                    ++aNext;
            }
            anOut.append(aLine, 0, aBreak);
            anOut += '\n';
            aLine.erase(0, aNext);
        }
        anOut += aLine;
        if (aLast)
            break;
        anOut.append(theText, aLineEnd, anEnd + 1 - aLineEnd); // the line's own end, as it was
        aStart = anEnd + 1;
    }
    return anOut;
}

void AddMessageBoxBackEnd(const std::string& theName, MessageBoxFactory theCreate, bool theFirst)
{
    RegisteredBackEnds().Add(theName, theCreate, theFirst);
}

std::unique_ptr<MessageBoxService> CreateMessageBoxes(const std::string& theName, std::string* theError)
{
    return RegisteredBackEnds().Create(theName, theError);
}

std::vector<std::string> MessageBoxBackEndNames()
{
    return RegisteredBackEnds().Names();
}

} // namespace Platform
