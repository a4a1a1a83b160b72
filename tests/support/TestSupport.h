// Helpers every test binary shares: scratch folders, the way to the source tree's fixtures and the
// seeds of randomised tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// The seed of a randomised test: TESSELON_SEED when set (a number, or "random" for a fresh one),
// else theFixed, so that a run in CI passes or fails alike every time (no fixed seed: a fresh one
// each run). Printed with theTest's name, so that a failure can be replayed.
uint64_t Seed(const char* theTest, std::optional<uint64_t> theFixed);

// Whether TESSELON_SEED asks for a seed of its own, for tests that otherwise run a fixed set.
bool SeedGiven();

} // namespace TestSupport
