// The player a demo starts with, described in a text file beside it (NAME.setup) and written as
// the game's own profile into the scratch folder the demo's run writes into. The records are made
// from the level index and score file the run reads, so a setup names puzzles, never uuids:
//
//   # a comment
//   player NAME         a player, the current one, who has seen the introduction and the help
//   tutorial            the tutorial done (all its puzzles solved at the best known counts)
//   solve LEVEL N       the level's first N puzzles solved at their best known counts ("all": every one)
//   visited LEVEL       the level entered before (its opening shown)
//
// Lines apply in order; each "solve" also marks its level visited and its opening shown. A temple's
// mystery puzzle stays locked: the game unlocks it, with its effect, on the next visit.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "framework/util/Buffer.h"
#include "puzzle/DataFiles.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/User.h"
#include "tests/support/TestSupport.h"

namespace JourneyTest {

// Reads theDataFolder's level index and score file and writes the setup's player into
// theScratchFolder (users/1 and users/directory.txt). False, with a reason, on a line it cannot read
// or a level the index lacks.
inline bool ApplyDemoSetup(const std::string& theSetupPath, const std::string& theDataFolder,
                           const std::string& theScratchFolder, std::string* theError)
{
    // The model reads the data folder's files by their game paths.
    Mozar::DataFileHooks aHooks;
    aHooks.mRead = [&](const std::string& thePath, Quib::Buffer* theBuffer, bool) {
        std::string aText = TestSupport::ReadFileText(theDataFolder + "/" + thePath);
        theBuffer->SetData(reinterpret_cast<const uint8_t*>(aText.data()), int(aText.size()));
        theBuffer->ResetReadPosition();
        return !aText.empty();
    };
    aHooks.mWrite = [](const std::string&, const Quib::Buffer&, std::string*) { return false; };
    aHooks.mExists = [&](const std::string& thePath) {
        return !TestSupport::ReadFileText(theDataFolder + "/" + thePath).empty();
    };
    Mozar::SetDataFileHooks(aHooks);
    struct ResetHooks {
        ~ResetHooks() { Mozar::ResetDataFileHooks(); }
    } aReset;
    LevelData aLevels(false);
    aLevels.Load();
    Mozar::MaxedScores aScores(&aLevels, false);
    aScores.mSaved = true;
    aScores.Load();
    RecordContext aContext{&aLevels, &aScores};

    std::unique_ptr<User> aUser;
    auto aCommand = [&](const std::string& theWord, std::istringstream& theWords, std::string* theWhy) {
        auto aFail = [theWhy](const std::string& theReason) {
            *theWhy = theReason;
            return false;
        };
        if (theWord == "player") {
            std::string aName;
            if (!(theWords >> aName))
                return aFail("a player needs a name");
            aUser = std::make_unique<User>(aName, 1, &aContext);
            aUser->mIsCurrent = true;
            aUser->mIntroSeen = true;
            aUser->SetShowHelp(false);
            return true;
        }
        if (aUser == nullptr)
            return aFail("no player yet");
        std::string aLevel = "Tutorial";
        std::string aCount = "all";
        if (theWord == "tutorial") {
            aUser->mTutorialDone = true;
        } else if ((theWord == "solve" && (theWords >> aLevel >> aCount)) ||
                   (theWord == "visited" && (theWords >> aLevel))) {
        } else {
            return false; // "cannot read" the line
        }
        int32_t anIndex = -1;
        for (int32_t i = 0; i < kLevelCount; ++i)
            if (aLevel == gTempleNames[i])
                anIndex = i;
        if (anIndex < 0 || !aLevels.HasLevel(aLevel.c_str()))
            return aFail("no level " + aLevel);
        aUser->MarkVisited(anIndex);
        aUser->SetOpenShown(anIndex);
        if (theWord == "visited")
            return true;
        aLevels.SetCurrentLevel(aLevel.c_str());
        const std::vector<LevelData::PuzzleEntry>& aPuzzles = aLevels.GetPuzzles();
        size_t aSolve = aCount == "all" ? aPuzzles.size() : size_t(std::max(0, std::atoi(aCount.c_str())));
        if (aSolve > aPuzzles.size())
            return aFail(aLevel + " has only " + std::to_string(aPuzzles.size()) + " puzzles");
        for (size_t i = 0; i < aSolve; ++i) {
            int32_t aMoves = std::max(1, aScores.GetMoves(aPuzzles[i].mUuid));
            aUser->AddRecordToLevel(anIndex, aPuzzles[i].mUuid, aMoves, 40000 + 1000 * int32_t(i));
        }
        return true;
    };
    if (!TestSupport::ReadCommandFile(theSetupPath, "setup", aCommand, theError))
        return false;
    if (aUser == nullptr) {
        *theError = theSetupPath + ": no player";
        return false;
    }
    Quib::Buffer aProfile;
    aUser->Save(aProfile);
    std::filesystem::create_directories(theScratchFolder + "/users");
    TestSupport::WriteFileText(
        theScratchFolder + "/users/1",
        std::string(reinterpret_cast<const char*>(aProfile.GetData()), size_t(aProfile.GetByteSize())));
    TestSupport::WriteFileText(theScratchFolder + "/users/directory.txt", "1\r\n");
    return true;
}

} // namespace JourneyTest
