// The demos the tests replay: the recordings in a folder of the source tree, and the input a demo
// is recorded from (a small text script of clicks, keys and frames).
#pragma once

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/WindowMessages.h"
#include "tests/support/TestSupport.h"

namespace TestSupport {

namespace Msg = Platform::MessageId;

// The names of the recordings (NAME.dmo) in the source tree's folder, such as "tests/demos".
inline std::vector<std::string> DemoNames(const std::string& theFolder)
{
    std::vector<std::string> aNames;
    std::vector<Platform::DirEntry> anEntries;
    Platform::ListDirectory(SourcePath(theFolder), &anEntries);
    for (const Platform::DirEntry& anEntry : anEntries) {
        const std::string& aName = anEntry.mName;
        if (!anEntry.mIsDirectory && aName.size() > 4 && aName.compare(aName.size() - 4, 4, ".dmo") == 0)
            aNames.push_back(aName.substr(0, aName.size() - 4));
    }
    return aNames;
}

// The name of a demo's test: the demo's name with '_' for what is not a letter or digit.
inline std::string DemoTestName(const ::testing::TestParamInfo<std::string>& theInfo)
{
    std::string aName;
    for (char c : theInfo.param)
        aName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return aName;
}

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
    auto aCommand = [theScript](const std::string& theWord, std::istringstream& theWords, std::string*) {
        auto& anInput = theScript->mInput;
        uint32_t aTime = 0;
        int x = 0;
        int y = 0;
        if (theWord == "stop")
            return static_cast<bool>(theWords >> theScript->mStop);
        if (theWord == "frames") {
            int32_t anUpdate = 0;
            while (theWords >> anUpdate)
                theScript->mFrames.push_back(anUpdate);
        } else if (theWord == "click" && (theWords >> aTime >> x >> y)) {
            anInput.push_back({aTime, Platform::MakeMouseMessage(Msg::kMouseMove, x, y)});
            anInput.push_back(
                {aTime + 20, Platform::MakeMouseMessage(Msg::kLeftButtonDown, x, y, Platform::ButtonFlag::kLeft)});
            anInput.push_back({aTime + 60, Platform::MakeMouseMessage(Msg::kLeftButtonUp, x, y)});
        } else if (theWord == "move" && (theWords >> aTime >> x >> y)) {
            anInput.push_back({aTime, Platform::MakeMouseMessage(Msg::kMouseMove, x, y)});
        } else if (theWord == "key" && (theWords >> aTime >> x)) {
            anInput.push_back({aTime, Platform::MakeKeyMessage(Msg::kKeyDown, static_cast<uint8_t>(x))});
            anInput.push_back({aTime + 10, Platform::MakeKeyMessage(Msg::kKeyUp, static_cast<uint8_t>(x))});
        } else if (theWord == "char" && (theWords >> aTime >> x)) {
            anInput.push_back({aTime, Platform::MakeCharMessage(static_cast<uint8_t>(x))});
        } else if (std::string aText; theWord == "text" && (theWords >> aTime >> aText)) {
            for (char c : aText) {
                anInput.push_back({aTime, Platform::MakeCharMessage(static_cast<uint8_t>(c))});
                aTime += 30;
            }
        } else if (theWord == "close" && (theWords >> aTime)) {
            anInput.push_back({aTime, Platform::MakeMessage(Msg::kClose)});
        } else {
            return false;
        }
        return true;
    };
    return ReadCommandFile(thePath, "script", aCommand, theError);
}

} // namespace TestSupport
