// Helpers every test binary shares: scratch folders, the way to the source tree's fixtures and the
// seeds of randomised tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <sys/types.h>

namespace TestSupport {

// The source tree's path of a file kept beside the tests, such as "tests/graphics/golden/x.png".
std::string SourcePath(const std::string& theRelativePath);

// A fresh, empty folder for one test, removed with everything in it when the object goes. While
// `ChangeInto` is in force the process works inside it, as the game does in its own folder.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& theName) const { return mPath + "/" + theName; }

    // Makes the folder the working directory until the object goes.
    void ChangeInto();

private:
    std::string mPath;
    std::string mOldCwd;
};

// Sets (or, with a null value, unsets) an environment variable for the life of the object, then
// puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* theName, const char* theValue);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName;
    bool mHadOld = false;
    std::string mOld;
};

// Whole-file helpers for fixtures (tests may use the C library directly; the program may not).
std::string ReadFileText(const std::string& thePath);
void WriteFileText(const std::string& thePath, const std::string& theText);

// Reads a small text file of commands, one a line ('#' starts a comment; blank lines are skipped):
// theCommand gets each line's first word and a stream of the words after it. Where it refuses a
// line (false, with a reason in theWhy or none for "cannot read 'LINE'"), the reading stops and
// theError says "PATH line N: REASON"; without the file, "no THEWHAT PATH".
using CommandReader =
    std::function<bool(const std::string& theCommand, std::istringstream& theArguments, std::string* theWhy)>;
bool ReadCommandFile(const std::string& thePath, const std::string& theWhat, const CommandReader& theCommand,
                     std::string* theError);

// A child process joined to the test by a pipe, for what must run (and may die or be killed) in a
// process of its own. theBody runs in the forked child with the pipe's writing end; the child then
// ends with _exit(what theBody returns), never returning into the test.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int(int theWriteFd)>& theBody);
    // A child still running (a test that stopped half-way) is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False where the pipe or the fork failed.
    bool Started() const { return mPid > 0; }
    pid_t Pid() const { return mPid; }
    // The pipe's reading end.
    int ReadFd() const { return mReadFd; }
    // All the child writes into the pipe, until the child ends.
    std::string ReadAll();
    // Waits for the child's end and gives its wait status; false where there is no child to wait for.
    bool Wait(int* theStatus);

private:
    pid_t mPid = -1;
    int mReadFd = -1;
};

// Runs theBody in a child process with its stderr caught: the child's wait status (-1 where it could
// not run), with that text in theStderr. A body that returns ends the child with code 50.
int RunInChild(const std::function<void()>& theBody, std::string* theStderr);

// The seed of a randomised test: TESSELON_SEED when set (a number, or "random" for a fresh one),
// else theFixed, so that a run in CI passes or fails alike every time (no fixed seed: a fresh one
// each run). Printed with theTest's name, so that a failure can be replayed.
uint64_t Seed(const char* theTest, std::optional<uint64_t> theFixed);

// Whether TESSELON_SEED asks for a seed of its own, for tests that otherwise run a fixed set.
bool SeedGiven();

} // namespace TestSupport
