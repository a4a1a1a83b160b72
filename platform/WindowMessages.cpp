// Message builders, registered message ids and message names.
#include "platform/WindowMessages.h"

#include "platform/Clock.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace Platform {

// Builds window messages, hands out numeric ids for message names and turns ids into text. The
// mouse, key, character and wheel builders pack their arguments into the two parameters and go
// through MakeMessage, which stamps the installed clock's time; they pass no window, so their
// messages belong to the main one. The two lookups rest on static maps inside their functions: the
// map of registered names grows under a mutex, the map of built-in names is constant.
WindowMessage MakeMessage(uint32_t theMessage, uint64_t theWParam, int64_t theLParam, uint32_t theWindow)
{
    WindowMessage aMessage;
    aMessage.mWindow = theWindow;
    aMessage.mMessage = theMessage;
    aMessage.mWParam = theWParam;
    aMessage.mLParam = theLParam;
    aMessage.mTime = GetClock().Milliseconds();
    return aMessage;
}

WindowMessage MakeMouseMessage(uint32_t theMessage, int32_t theX, int32_t theY, uint32_t theButtonFlags)
{
    // PointParam keeps the low 16 bits of each coordinate, so -1, 5 becomes 0x0005FFFF and values
    // outside -32768..32767 wrap.
    return MakeMessage(theMessage, theButtonFlags, PointParam(theX, theY));
}

WindowMessage MakeKeyMessage(uint32_t theMessage, uint8_t theVirtualKey, bool theRepeat)
{
    // A released key was down before, so a release sets bit 30 even when theRepeat is false:
    // kKeyUp gets lParam 0xC0000001, a first kKeyDown gets 1.
    bool aRelease = theMessage == MessageId::kKeyUp || theMessage == MessageId::kSysKeyUp;
    return MakeMessage(theMessage, theVirtualKey, KeyParam(0, false, theRepeat || aRelease, aRelease));
}

WindowMessage MakeCharMessage(uint8_t theChar, bool theSystem)
{
    return MakeMessage(theSystem ? MessageId::kSysChar : MessageId::kChar, theChar, 1);
}

WindowMessage MakeWheelMessage(int32_t theDelta, int32_t theX, int32_t theY, uint32_t theButtonFlags)
{
    return MakeMessage(MessageId::kMouseWheel, WheelParam(theDelta, theButtonFlags), PointParam(theX, theY));
}

uint32_t RegisterMessageId(const std::string& theName)
{
    static std::mutex sMutex;
    static std::map<std::string, uint32_t> sIds;
    std::lock_guard<std::mutex> aLock(sMutex);
    auto anIt = sIds.find(theName);
    if (anIt != sIds.end())
        return anIt->second;
    // Ids are handed out in order; a process never registers anywhere near 16384 names, and if it
    // did the last id is shared rather than running into other messages.
    uint32_t anId = MessageId::kFirstRegistered + static_cast<uint32_t>(sIds.size());
    if (anId > MessageId::kLastRegistered)
        anId = MessageId::kLastRegistered;
    // The map's size is the offset of the next id: the first name gets 0xC000, the second 0xC001.
    // Entries must stay in the map, or an id would be handed out twice.
    sIds.emplace(theName, anId);
    return anId;
}

std::string MessageName(uint32_t theMessage)
{
    static const std::map<uint32_t, const char*> sNames = {
        {MessageId::kDestroy, "kDestroy"},
        {MessageId::kMove, "kMove"},
        {MessageId::kSize, "kSize"},
        {MessageId::kPaint, "kPaint"},
        {MessageId::kClose, "kClose"},
        {MessageId::kEndSession, "kEndSession"},
        {MessageId::kActivateApp, "kActivateApp"},
        {MessageId::kKeyDown, "kKeyDown"},
        {MessageId::kKeyUp, "kKeyUp"},
        {MessageId::kChar, "kChar"},
        {MessageId::kSysKeyDown, "kSysKeyDown"},
        {MessageId::kSysKeyUp, "kSysKeyUp"},
        {MessageId::kSysChar, "kSysChar"},
        {MessageId::kTimer, "kTimer"},
        {MessageId::kMouseMove, "kMouseMove"},
        {MessageId::kLeftButtonDown, "kLeftButtonDown"},
        {MessageId::kLeftButtonUp, "kLeftButtonUp"},
        {MessageId::kLeftButtonDoubleClick, "kLeftButtonDoubleClick"},
        {MessageId::kRightButtonDown, "kRightButtonDown"},
        {MessageId::kRightButtonUp, "kRightButtonUp"},
        {MessageId::kRightButtonDoubleClick, "kRightButtonDoubleClick"},
        {MessageId::kMiddleButtonDown, "kMiddleButtonDown"},
        {MessageId::kMiddleButtonUp, "kMiddleButtonUp"},
        {MessageId::kMiddleButtonDoubleClick, "kMiddleButtonDoubleClick"},
        {MessageId::kMouseWheel, "kMouseWheel"},
    };
    auto anIt = sNames.find(theMessage);
    if (anIt != sNames.end())
        return anIt->second;
    char aText[16];
    // Eight hex digits at most, with 0x and the terminator, take 11 of the 16 bytes.
    std::snprintf(aText, sizeof(aText), "0x%04x", theMessage);
    return aText;
}

} // namespace Platform
