// How the puzzle model reads and writes its files: replaceable operations over the platform layer.
#include "puzzle/DataFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/util/Buffer.h"
#include "platform/Files.h"
#include "puzzle/Exception.h"

namespace Mozar {

namespace {

// Sends the puzzle model's file operations to the installed hooks, or to the platform layer where
// a hook is empty. The one set of hooks lives in the function-local static below, and the wrappers
// look it up on each call, so a newly installed set serves from the next call on. The on-disk
// questions and the exclusive create ask only the replay hook before going to the platform.
// ReadSaveFile adds a size cap and sorts failures into kinds, and the text helpers at the end need
// no hook.
DataFileHooks& Hooks()
{
    static DataFileHooks sHooks;
    return sHooks;
}

// The emptiness test must come first, because calling an empty std::function throws. With no hook
// installed the answer is false.
bool Replaying()
{
    return Hooks().mReplaying && Hooks().mReplaying();
}

bool PlatformRead(const std::string& thePath, Quib::Buffer* theBuffer)
{
    std::vector<uint8_t> aData;
    if (!Platform::ReadWholeFile(thePath, &aData))
        return false;
    if (!theBuffer->SetData(aData))
        return false;
    theBuffer->ResetReadPosition();
    return true;
}

bool PlatformWrite(const std::string& thePath, const Quib::Buffer& theBuffer, std::string* theError)
{
    return Platform::WriteFileAtomic(thePath, theBuffer.GetData(), size_t(theBuffer.GetByteSize()), theError);
}

bool PlatformRemove(const std::string& thePath)
{
    if (!Platform::FileExists(thePath))
        return true;
    return Platform::RemoveFile(thePath);
}

} // namespace

void SetDataFileHooks(const DataFileHooks& theHooks)
{
    Hooks() = theHooks;
}

void ResetDataFileHooks()
{
    Hooks() = DataFileHooks();
}

bool ReadDataFile(const std::string& thePath, Quib::Buffer* theBuffer, bool theNotDemoSynced)
{
    // Cleared before either route is taken, so bytes of an earlier file do not outlast a read that
    // fails without touching the buffer.
    theBuffer->Clear();
    if (Hooks().mRead)
        return Hooks().mRead(thePath, theBuffer, theNotDemoSynced);
    return PlatformRead(thePath, theBuffer);
}

bool WriteDataFile(const std::string& thePath, const Quib::Buffer& theBuffer, std::string* theError)
{
    if (Hooks().mWrite)
        return Hooks().mWrite(thePath, theBuffer, theError);
    return PlatformWrite(thePath, theBuffer, theError);
}

bool DataFileExists(const std::string& thePath)
{
    if (Hooks().mExists)
        return Hooks().mExists(thePath);
    return Platform::FileExists(thePath);
}

bool RemoveDataFile(const std::string& thePath)
{
    if (Hooks().mRemove)
        return Hooks().mRemove(thePath);
    return PlatformRemove(thePath);
}

bool ListDataFiles(const std::string& theFolder, std::vector<std::string>* theNames)
{
    if (Hooks().mListFiles)
        return Hooks().mListFiles(theFolder, theNames);
    return ListDataFilesOnDisk(theFolder, theNames);
}

bool ListDataFilesOnDisk(const std::string& theFolder, std::vector<std::string>* theNames,
                         std::vector<std::string>* theFolders, std::string* theError)
{
    // Stands in when the caller passes no theError, so the code below can write a reason without
    // testing the pointer again.
    std::string anError;
    if (theError == nullptr)
        theError = &anError;
    // Emptied before the replay test, which lets a caller tell a replay (false, no reason) from a
    // listing that failed.
    theError->clear();
    if (Replaying())
        return false;
    std::vector<Platform::DirEntry> aEntries;
    // Zeroed so that a value left by an earlier call cannot be reported as the reason for this
    // failure.
    errno = 0;
    if (!Platform::ListDirectory(theFolder, &aEntries)) {
        *theError = errno != 0 ? std::strerror(errno) : "it cannot be listed";
        return false;
    }
    // The caller's lists are emptied only once the listing has succeeded; on failure they keep
    // what they held.
    theNames->clear();
    if (theFolders != nullptr)
        theFolders->clear();
    for (const Platform::DirEntry& aEntry : aEntries) {
        if (!aEntry.mIsDirectory)
            theNames->push_back(aEntry.mName);
        else if (theFolders != nullptr)
            theFolders->push_back(aEntry.mName);
    }
    return true;
}

bool WriteNewDataFile(const std::string& thePath, const Quib::Buffer& theBuffer, bool* theExists)
{
    *theExists = false;
    if (Replaying())
        return true;
    // Reset so that EEXIST below can only come from this attempt. It is tested before FileExists
    // is asked, since that call may change errno.
    errno = 0;
    if (Platform::WriteNewFile(thePath, theBuffer.GetData(), size_t(theBuffer.GetByteSize())))
        return true;
    *theExists = errno == EEXIST || Platform::FileExists(thePath);
    return false;
}

bool DataFileExistsOnDisk(const std::string& thePath)
{
    return !Replaying() && Platform::FileExists(thePath);
}

bool MakeDataFolder(const std::string& theFolder)
{
    if (Hooks().mMakeFolder)
        return Hooks().mMakeFolder(theFolder);
    return Platform::IsDirectory(theFolder) || Platform::MakeDirectory(theFolder);
}

SaveRead ReadSaveFile(const std::string& thePath, Quib::Buffer* theBuffer, size_t theMaxSize, std::string* theWhy,
                      bool theAskIfThere, bool theNotDemoSynced)
{
    theBuffer->Clear();
    std::string anError;
    // A stale EFBIG from earlier work would otherwise make an ordinary failure look like a file
    // over the cap.
    errno = 0;
    bool aRead = false;
    if (Hooks().mReadLimited) {
        aRead = Hooks().mReadLimited(thePath, theBuffer, theNotDemoSynced, theMaxSize, &anError);
    } else if (Hooks().mRead) {
        aRead = Hooks().mRead(thePath, theBuffer, theNotDemoSynced);
        // This hook knows no limit, so the cap is applied after the read. The result is made to
        // look like a refused read: empty buffer, false and EFBIG.
        if (aRead && size_t(theBuffer->GetByteSize()) > theMaxSize) {
            theBuffer->Clear();
            aRead = false;
            errno = EFBIG;
        }
    } else {
        std::vector<uint8_t> aData;
        aRead = Platform::ReadWholeFile(thePath, &aData, &anError, theMaxSize) && theBuffer->SetData(aData);
        theBuffer->ResetReadPosition();
    }
    // Taken right after the read, because DataFileExists below may overwrite errno.
    bool aTooLarge = !aRead && errno == EFBIG;
    if (aRead)
        return SaveRead::Read;
    // The application's read leaves the reason empty when nothing is there (or in a replay, which
    // saw no file); asked, the question is the hooks' own, which a demo records.
    bool aMissing = theAskIfThere || !Hooks().mReadLimited ? !DataFileExists(thePath) : anError.empty();
    // Too large wins over missing: a file refused for its size is there, whatever the existence
    // question answers.
    if (!aTooLarge && aMissing)
        return SaveRead::Missing;
    if (theWhy != nullptr) {
        // The platform says "cannot read 'path': why"; the caller names the file itself.
        size_t aColon = anError.rfind("': ");
        *theWhy = aTooLarge                     ? "larger than " + std::to_string(theMaxSize) + " bytes"
                  : aColon != std::string::npos ? anError.substr(aColon + 3)
                                                : std::string("it cannot be read");
    }
    return aTooLarge ? SaveRead::TooLarge : SaveRead::NotPlain;
}

std::string ShownPath(const std::string& thePath)
{
    return Platform::NativePath(thePath);
}

std::string KeepDamagedSave(const std::string& thePath, const std::string& theWhat, bool* theKept)
{
    std::string aShown = ShownPath(thePath);
    std::string aKeptPath;
    // The hook receives the path as the data name it, the platform the native form. Both fill
    // aKeptPath, which is used only when the move succeeded.
    bool aKept =
        Hooks().mKeepAside ? Hooks().mKeepAside(thePath, &aKeptPath) : Platform::KeepFileAside(aShown, &aKeptPath);
    if (theKept != nullptr)
        *theKept = aKept;
    if (aKept)
        return aShown + " is damaged (" + theWhat + "); it was kept as " + ShownPath(aKeptPath);
    return aShown + " is damaged (" + theWhat + ") and could not be kept aside; it is left as it is";
}

std::string WhatIsWrong(const Utility::Exception& theError)
{
    // Cuts after the first "() : ", which is five characters long: "LevelData::Load() : bad uuid"
    // becomes "bad uuid". A text without that mark is returned whole.
    std::string aText = theError.what();
    size_t aColon = aText.find("() : ");
    return aColon == std::string::npos ? aText : aText.substr(aColon + 5);
}

void ReportDataProblem(const std::string& theText)
{
    if (Hooks().mReport)
        Hooks().mReport(theText);
    else
        std::fprintf(stderr, "%s\n", theText.c_str());
}

bool IsSafeDataName(const std::string& theName)
{
    if (theName.empty())
        return false;
    if (theName[0] == '/' || theName[0] == '\\')
        return false;
    if (theName.size() >= 2 && theName[1] == ':')
        return false;
    size_t aStart = 0;
    // Runs one step past the last character, so the end of the name closes the last component just
    // as a separator does.
    for (size_t i = 0; i <= theName.size(); ++i) {
        if (i < theName.size() && theName[i] == '\0')
            return false;
        if (i == theName.size() || theName[i] == '/' || theName[i] == '\\') {
            // The whole component is compared, so "a/.." is refused while "a..b" and "..." pass.
            if (theName.compare(aStart, i - aStart, "..") == 0)
                return false;
            aStart = i + 1;
        }
    }
    return true;
}

int ParseLeadingInt(const std::string& theText)
{
    size_t i = 0;
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return.
    while (i < theText.size() && (theText[i] == ' ' || (theText[i] >= '\t' && theText[i] <= '\r')))
        ++i;
    bool aNegative = false;
    if (i < theText.size() && (theText[i] == '+' || theText[i] == '-'))
        aNegative = theText[i++] == '-';
    int64_t aValue = 0;
    for (; i < theText.size() && theText[i] >= '0' && theText[i] <= '9'; ++i) {
        aValue = aValue * 10 + (theText[i] - '0');
        // Clamping after each digit keeps the 64-bit value from overflowing on long input. The cap
        // is one above INT32_MAX so that, negated, it gives -2147483648; without a minus sign the
        // last test lowers it to 2147483647.
        if (aValue > int64_t(INT32_MAX) + 1)
            aValue = int64_t(INT32_MAX) + 1;
    }
    if (aNegative)
        aValue = -aValue;
    if (aValue > INT32_MAX)
        aValue = INT32_MAX;
    return int(aValue);
}

} // namespace Mozar
