// The input a demo is recorded from: a small text script of clicks, keys and frames.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/WindowMessages.h"

namespace TestSupport {

namespace Msg = Platform::MessageId;

// A recording's input and settings, from NAME.script: one entry a line, '#' starts a comment.
//   stop N            the recording ends after N updates
//   frames U1 U2 ...  frames are taken after these updates
//   click T X Y       a left click at clock time T ms (down 20 ms, up 60 ms later)
//   move T X Y        the mouse moves to (X, Y)
//   key T K           key K (a virtual-key number) goes down and, 10 ms later, up
//   char T C          character C (a number)
//   text T WORD       the characters of WORD, 30 ms apart
//   close T           the window is asked to close
struct DemoScript {
    int32_t mStop = 0;
    std::vector<int32_t> mFrames;
    std::vector<std::pair<uint32_t, Platform::WindowMessage>> mInput;
};

inline bool ReadDemoScript(const std::string& thePath, DemoScript* theScript, std::string* theError)
{
    std::ifstream aFile(thePath);
    if (!aFile) {
        *theError = "no script " + thePath;
        return false;
    }
    std::string aLine;
    int aNumber = 0;
    while (std::getline(aFile, aLine)) {
        ++aNumber;
        aLine = aLine.substr(0, aLine.find('#'));
        std::istringstream aWords(aLine);
        std::string aWord;
        if (!(aWords >> aWord))
            continue;
        uint32_t aTime = 0;
        int x = 0;
        int y = 0;
        bool anOk = true;
        if (aWord == "stop") {
            anOk = static_cast<bool>(aWords >> theScript->mStop);
        } else if (aWord == "frames") {
            int32_t anUpdate = 0;
            while (aWords >> anUpdate)
                theScript->mFrames.push_back(anUpdate);
        } else if (aWord == "click" && (aWords >> aTime >> x >> y)) {
            theScript->mInput.push_back({aTime, Platform::MakeMouseMessage(Msg::kMouseMove, x, y)});
            theScript->mInput.push_back(
                {aTime + 20, Platform::MakeMouseMessage(Msg::kLeftButtonDown, x, y, Platform::ButtonFlag::kLeft)});
            theScript->mInput.push_back({aTime + 60, Platform::MakeMouseMessage(Msg::kLeftButtonUp, x, y)});
        } else if (aWord == "move" && (aWords >> aTime >> x >> y)) {
            theScript->mInput.push_back({aTime, Platform::MakeMouseMessage(Msg::kMouseMove, x, y)});
        } else if (aWord == "key" && (aWords >> aTime >> x)) {
            theScript->mInput.push_back({aTime, Platform::MakeKeyMessage(Msg::kKeyDown, static_cast<uint8_t>(x))});
            theScript->mInput.push_back({aTime + 10, Platform::MakeKeyMessage(Msg::kKeyUp, static_cast<uint8_t>(x))});
        } else if (aWord == "char" && (aWords >> aTime >> x)) {
            theScript->mInput.push_back({aTime, Platform::MakeCharMessage(static_cast<uint8_t>(x))});
        } else if (aWord == "text" && (aWords >> aTime >> aWord)) {
            for (char c : aWord) {
                theScript->mInput.push_back({aTime, Platform::MakeCharMessage(static_cast<uint8_t>(c))});
                aTime += 30;
            }
        } else if (aWord == "close" && (aWords >> aTime)) {
            theScript->mInput.push_back({aTime, Platform::MakeMessage(Msg::kClose)});
        } else {
            anOk = false;
        }
        if (!anOk) {
            *theError = thePath + " line " + std::to_string(aNumber) + ": cannot read '" + aLine + "'";
            return false;
        }
    }
    return true;
}

} // namespace TestSupport
