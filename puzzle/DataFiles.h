// How the puzzle model reads and writes its files (level index, puzzles, scores, histories,
// profiles): through replaceable operations that default to the platform file layer.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Quib {
class Buffer;
}

namespace Mozar {

// The application installs its own operations (demo recording and playback, a user data folder
// over the installed data) with SetDataFileHooks; until then, and for any operation left empty,
// the platform layer serves: whole-file reads, atomic writes (temporary file + rename, every step
// checked). Paths are as the data name them ('\\' or '/').
struct DataFileHooks {
    // Fills the buffer with the whole file (read position at its start); false when it cannot be
    // read. theNotDemoSynced is true for reads that a demo neither records nor replays.
    std::function<bool(const std::string& thePath, Quib::Buffer* theBuffer, bool theNotDemoSynced)> mRead;
    // Replaces the file whole or not at all; false (with a reason when theError is given) on failure.
    std::function<bool(const std::string& thePath, const Quib::Buffer& theBuffer, std::string* theError)> mWrite;
    std::function<bool(const std::string& thePath)> mExists;
    // Removes a file; a missing file counts as removed.
    std::function<bool(const std::string& thePath)> mRemove;
    // The names of a folder's plain files, sorted; false when it cannot be listed.
    std::function<bool(const std::string& theFolder, std::vector<std::string>* theNames)> mListFiles;
    // Makes a folder unless it is there; false when it cannot be made.
    std::function<bool(const std::string& theFolder)> mMakeFolder;
};

void SetDataFileHooks(const DataFileHooks& theHooks);
void ResetDataFileHooks(); // back to the platform layer

bool ReadDataFile(const std::string& thePath, Quib::Buffer* theBuffer, bool theNotDemoSynced = false);
bool WriteDataFile(const std::string& thePath, const Quib::Buffer& theBuffer, std::string* theError = nullptr);
bool DataFileExists(const std::string& thePath);
bool RemoveDataFile(const std::string& thePath);
bool ListDataFiles(const std::string& theFolder, std::vector<std::string>* theNames);
bool MakeDataFolder(const std::string& theFolder);

// True when a file name taken from data (a puzzle file of the index, a picture name) stays inside
// the folder it is joined to: not empty, no NUL byte, not absolute (no leading '/' or '\\', no
// drive letter) and no ".." path component.
bool IsSafeDataName(const std::string& theName);

// The C library's atoi on the text (leading blanks, a sign, digits; 0 when there are none), but
// defined for every input: values beyond int32 saturate instead of being undefined.
int ParseLeadingInt(const std::string& theText);

} // namespace Mozar
