// How the puzzle model reads and writes its files (level index, puzzles, scores, histories,
// profiles): through replaceable operations that default to the platform file layer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Quib {
class Buffer;
}
namespace Utility {
class Exception;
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
    // As mRead, refusing a file larger than theMaxSize before reading any of it; on failure
    // theError receives why, and stays empty when nothing is there. Empty: the platform layer
    // (mRead is not asked, it reads whole).
    std::function<bool(const std::string& thePath, Quib::Buffer* theBuffer, bool theNotDemoSynced, size_t theMaxSize,
                       std::string* theError)>
        mReadLimited;
    // Moves a damaged file aside (Platform::KeepFileAside), never replacing anything; false
    // when it stays where it is. theKeptPath receives the new name.
    std::function<bool(const std::string& thePath, std::string* theKeptPath)> mKeepAside;
    // Tells the player of a problem with one of the files that play goes on after.
    std::function<void(const std::string& theText)> mReport;
    // Whether the disk is left unasked now (a replay: its folder is not the recording's, and the
    // answers are not in the recording). Then ListDataFilesOnDisk answers false with no reason,
    // WriteNewDataFile true without writing and DataFileExistsOnDisk false, as the recording's
    // fresh folder did. Empty: the disk is always asked.
    std::function<bool()> mReplaying;
};

void SetDataFileHooks(const DataFileHooks& theHooks);
void ResetDataFileHooks(); // back to the platform layer

bool ReadDataFile(const std::string& thePath, Quib::Buffer* theBuffer, bool theNotDemoSynced = false);
bool WriteDataFile(const std::string& thePath, const Quib::Buffer& theBuffer, std::string* theError = nullptr);
bool DataFileExists(const std::string& thePath);
bool RemoveDataFile(const std::string& thePath);
bool ListDataFiles(const std::string& theFolder, std::vector<std::string>* theNames);
// As ListDataFiles, but what the disk holds now, which a demo does not record: a question whose
// answer guards what is written over. theFolders, when given, receives the sub-folders' names;
// theError, on failure, why the folder could not be listed (empty when it was not asked: a replay).
bool ListDataFilesOnDisk(const std::string& theFolder, std::vector<std::string>* theNames,
                         std::vector<std::string>* theFolders = nullptr, std::string* theError = nullptr);
// Writes a file that must not exist yet, whole or not at all; false, with *theExists true and
// nothing changed, when something is there already (an exclusive create).
bool WriteNewDataFile(const std::string& thePath, const Quib::Buffer& theBuffer, bool* theExists);
// Whether anything is at thePath now, a question a demo does not record: it guards what is written.
bool DataFileExistsOnDisk(const std::string& thePath);
bool MakeDataFolder(const std::string& theFolder);

// What reading one of the player's saves (profile, directory, score file, history) gave.
enum class SaveRead {
    Read,     // the buffer holds the whole file
    Missing,  // nothing is there
    NotPlain, // a folder, pipe or device is there, or the file cannot be opened: it is left alone
    TooLarge, // a file larger than the cap: refused before reading
};
// Reads a save whole, refusing one larger than theMaxSize bytes before reading it; theWhy
// receives what is wrong unless the result is Read or Missing. theAskIfThere: a failed read asks
// DataFileExists whether anything is there (a question a demo records and replays); else the
// read's own answer tells.
// theNotDemoSynced: a read that a demo neither records nor replays (the game's own data).
SaveRead ReadSaveFile(const std::string& thePath, Quib::Buffer* theBuffer, size_t theMaxSize, std::string* theWhy,
                      bool theAskIfThere = false, bool theNotDemoSynced = false);

// The path as the player sees it ('/' between folders).
std::string ShownPath(const std::string& thePath);

// Keeps the bytes of a damaged save aside before anything is written in its place: the file
// becomes NAME.damaged (NAME.damaged.2 ... after earlier copies). Returns the text that tells the
// player, naming the file, theWhat (what is wrong) and where it went, or that it could not be
// moved (*theKept false: the caller must then write nothing over it).
std::string KeepDamagedSave(const std::string& thePath, const std::string& theWhat, bool* theKept = nullptr);

// What a reader's exception says, without the name of the operation that threw it: the part a
// player is told.
std::string WhatIsWrong(const Utility::Exception& theError);

// Says a file problem that play goes on after, through the application's mReport (on standard
// error without one).
void ReportDataProblem(const std::string& theText);

// True when a file name taken from data (a puzzle file of the index, a picture name) stays inside
// the folder it is joined to: not empty, no NUL byte, not absolute (no leading '/' or '\\', no
// drive letter) and no ".." path component.
bool IsSafeDataName(const std::string& theName);

// The C library's atoi on the text (leading blanks, a sign, digits; 0 when there are none), but
// defined for every input: values beyond int32 saturate instead of being undefined.
int ParseLeadingInt(const std::string& theText);

} // namespace Mozar
