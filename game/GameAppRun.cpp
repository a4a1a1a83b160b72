// The run: where the game's data is, and what the launcher asks of a run.
#include "game/GameApp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

namespace {

// A folder holds the game's data when its level index is there.
bool HasGameData(const std::string& theFolder)
{
    return !theFolder.empty() && Platform::IsDirectory(theFolder) && Platform::FileExists(theFolder + "/levels") &&
           Platform::FileExists(theFolder + "/images");
}

} // namespace

std::string GameApp::InstalledDataFolder(const std::string& theExeFolder)
{
    return theExeFolder.empty() ? std::string() : theExeFolder + "/../share/tesselon";
}

std::string GameApp::FindDataFolder(const std::string& theExeFolder)
{
    if (const char* aSet = std::getenv("TESSELON_DATA_DIR"); aSet != nullptr && *aSet != 0)
        return aSet;
    // The places beside the program come first: an installed copy reads its own data even where
    // the build it was made by still stands.
    std::vector<std::string> aPlaces;
    if (!theExeFolder.empty()) {
        aPlaces.push_back(InstalledDataFolder(theExeFolder));
        aPlaces.push_back(theExeFolder + "/gamedata");
    }
#ifdef TESSELON_BUILD_DATA_DIR
    aPlaces.push_back(TESSELON_BUILD_DATA_DIR);
#endif
    for (const std::string& aPlace : aPlaces) {
        if (HasGameData(aPlace))
            return aPlace;
    }
    return "";
}

bool GameApp::DataFolderIsWritable()
{
    static const char* const kFolders[] = {".", "users", "levels", "music", "sounds", "data"};
    const std::string aProbe = ".tesselon-write-probe";
    for (const char* aFolder : kFolders) {
        if (!Platform::IsDirectory(aFolder))
            continue;
        std::string aPath = std::string(aFolder) + "/" + aProbe;
        if (!Platform::WriteFileAtomic(aPath, std::string()))
            return false;
        Platform::RemoveFile(aPath);
    }
    return true;
}

void GameApp::UseUserFolder(const std::string& theFolder)
{
    const char* const kScores = "levels/maxedscores.txt";
    std::vector<uint8_t> aShipped;
    bool aHasShipped = !Platform::FileExists(theFolder + "/" + kScores) && Platform::ReadWholeFile(kScores, &aShipped);
    Platform::MakeDirectories(theFolder);
    Platform::SetWritableFolder(theFolder);
    // The player's records start from the shipped best solutions and go on from there.
    if (aHasShipped)
        Platform::WriteFileAtomic(kScores, aShipped.data(), aShipped.size());
}

bool GameApp::ChangeDirHook(const char* theExeFolder)
{
    if (mStayHere)
        return true;
    const std::string anExeFolder = theExeFolder != nullptr ? theExeFolder : "";
    std::string aFolder = FindDataFolder(anExeFolder);
    // Without a data folder the program's folder stays the working one; loading then names the
    // first file it misses.
    if (aFolder.empty() || !Platform::ChangeDirectory(aFolder))
        return false;
    // What the game writes goes to the player's own folder when the data folder is an install's
    // (never written into, not even to try) or cannot be written.
    const bool anInstalled = !anExeFolder.empty() && aFolder == InstalledDataFolder(anExeFolder);
    if ((anInstalled || !DataFolderIsWritable()) && !Platform::UserDataFolder().empty())
        UseUserFolder(Platform::UserDataFolder());
    return true;
}

void GameApp::DrawFinalFrame()
{
    WidgetsMarkAllDirty();
    WidgetsDrawScreen();
    DisplayRedraw(nullptr);
    DisplaySecureFrame();
}

void GameApp::ShowStartFailure(const std::string& theText)
{
    Platform::ShowMessageBox("Tesselon", FailureText(theText), Platform::MessageBoxIcon::Error);
    SayDataFolder();
}

std::string GameApp::FailureText(const std::string& theText)
{
    std::string aText = theText;
    std::replace(aText.begin(), aText.end(), '\\', '/');
    return aText;
}

void GameApp::SayDataFolder()
{
    const std::string aFolder = Platform::CurrentDirectory();
    if (aFolder.empty())
        return;
    std::string aText = "tesselon: the data folder is " + aFolder;
    if (!Platform::WritableFolder().empty())
        aText += ", with the player's folder " + Platform::WritableFolder() + " laid over it";
    Platform::ErrorOutput(aText);
}
