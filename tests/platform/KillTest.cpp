// A writer killed at random moments: the file and the registry store always hold one whole version.
#include "platform/Files.h"
#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Platform;

// Two complete contents of different sizes, each byte tied to its place and its version, so that
// a mixture, a cut or a stretch of zeros can never pass for either.
std::string MakeContent(char theVersion, size_t theSize)
{
    std::string aText(theSize, '\0');
    uint32_t aState = static_cast<uint32_t>(theVersion) * 2654435761u;
    for (size_t i = 0; i < theSize; ++i) {
        aState = aState * 1664525u + 1013904223u;
        aText[i] = static_cast<char>(aState >> 24);
    }
    return aText;
}

// The test's folder: in memory (/dev/shm) when there is one, since a kill tests the process and
// not the disk, and a busy disk's fsync would make the rounds slow; else the usual scratch folder.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string aTemplate = "/dev/shm/tesselon-kill-XXXXXX";
        if (::mkdtemp(aTemplate.data()) != nullptr)
            mPath = aTemplate;
        else
            mFallback = std::make_unique<TestSupport::TempDir>();
    }
    ~ScratchFolder()
    {
        if (!mPath.empty()) {
            std::error_code anError;
            std::filesystem::remove_all(mPath, anError);
        }
    }
    std::string Path() const { return mFallback ? mFallback->Path() : mPath; }
    std::string File(const std::string& theName) const { return Path() + "/" + theName; }

private:
    std::string mPath;
    std::unique_ptr<TestSupport::TempDir> mFallback;
};

bool SameBytes(const std::vector<uint8_t>& theData, const std::string& theText)
{
    return theData.size() == theText.size() && std::memcmp(theData.data(), theText.data(), theText.size()) == 0;
}

// The child: rewrites both files, alternating versions, until it is killed. It writes a byte to
// theProgressFd once it has loaded the store and after each finished write, so that the parent
// can aim its kills at any write, however fast or slow the machine is today.
[[noreturn]] void RunWriter(const std::string& theFile, const std::string& theStorePath,
                            const std::string theContents[2], const std::string theBlobs[2], int theProgressFd)
{
    auto aTell = [theProgressFd] {
        char aByte = 'p';
        if (::write(theProgressFd, &aByte, 1) != 1)
            ::_exit(7);
    };
    RegistryStore aStore(theStorePath);
    if (aStore.Load() != RegistryStore::LoadResult::Loaded)
        ::_exit(3);
    // Each write puts the other version in place of the one there, so that every kill lands
    // between two different complete contents.
    std::error_code anError;
    uintmax_t aSize = std::filesystem::file_size(theFile, anError); // the versions differ in size
    if (anError)
        ::_exit(8);
    int aFileVersion = aSize == theContents[0].size() ? 1 : 0;
    std::string aBlob;
    if (aStore.ReadBytes("SOFTWARE\\Test\\Kill", "Blob", &aBlob) != RegistryResult::Ok)
        ::_exit(9);
    int aStoreVersion = aBlob == theBlobs[0] ? 1 : 0;
    aTell();
    for (;;) {
        if (!WriteFileAtomic(theFile, theContents[aFileVersion]))
            ::_exit(4);
        aTell();
        aFileVersion ^= 1;
        if (aStore.WriteBytes("SOFTWARE\\Test\\Kill", "Blob", theBlobs[aStoreVersion]) != RegistryResult::Ok)
            ::_exit(5);
        aTell();
        if (aStore.WriteNumber("SOFTWARE\\Test\\Kill", "Version", static_cast<uint32_t>(aStoreVersion)) !=
            RegistryResult::Ok)
            ::_exit(6);
        aTell();
        aStoreVersion ^= 1;
    }
}

TEST(AtomicWriteKill, FileAndStoreAlwaysWhole)
{
    // Each run aims its kills anew: no fixed seed.
    const uint32_t aSeed = static_cast<uint32_t>(TestSupport::Seed("AtomicWriteKill", std::nullopt));
    RecordProperty("seed", std::to_string(aSeed));
    std::mt19937 aRandom(aSeed);

    ScratchFolder aDir;
    const std::string aFile = aDir.File("save.dat");
    const std::string aStorePath = aDir.File("registry.txt");
    const std::string aContents[2] = {MakeContent('A', 1 << 20), MakeContent('B', (1 << 20) + 4099)};
    const std::string aBlobs[2] = {MakeContent('a', 16000), MakeContent('b', 12001)};

    ASSERT_TRUE(WriteFileAtomic(aFile, aContents[0]));
    {
        RegistryStore aStore(aStorePath);
        ASSERT_EQ(aStore.Load(), RegistryStore::LoadResult::Missing);
        ASSERT_EQ(aStore.WriteBytes("SOFTWARE\\Test\\Kill", "Blob", aBlobs[0]), RegistryResult::Ok);
        ASSERT_EQ(aStore.WriteNumber("SOFTWARE\\Test\\Kill", "Version", 0), RegistryResult::Ok);
    }

    const int kRounds = 50;
    int aSeen[2] = {0, 0};
    int aStoreSeen[2] = {0, 0};
    double aWriteMicros = 0; // time the writer took for the writes the parent waited for
    int aWritesTimed = 0;
    int aCutShort = 0; // temporary files left by a kill in the middle of a write
    for (int aRound = 0; aRound < kRounds; ++aRound) {
        // Let the writer finish 0 to 3 writes, then kill it somewhere inside the next one (or just
        // after it: the delay reaches a little past the average length of a write).
        int aWritesBefore = static_cast<int>(aRandom() % 4u);
        double aFraction = std::uniform_real_distribution<double>(0.0, 1.2)(aRandom);
        TestSupport::ChildProcess aChild(
            [&](int theProgressFd) -> int { RunWriter(aFile, aStorePath, aContents, aBlobs, theProgressFd); });
        ASSERT_TRUE(aChild.Started());
        char aByte = 0;
        ASSERT_EQ(::read(aChild.ReadFd(), &aByte, 1), 1) << "the writer died before it was ready";
        auto aStart = std::chrono::steady_clock::now();
        for (int i = 0; i < aWritesBefore; ++i)
            ASSERT_EQ(::read(aChild.ReadFd(), &aByte, 1), 1) << "the writer died";
        if (aWritesBefore > 0) {
            double aMicros =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - aStart).count();
            aWriteMicros += aMicros;
            aWritesTimed += aWritesBefore;
        }
        int aDelayMicros = static_cast<int>(aFraction * (aWritesTimed > 0 ? aWriteMicros / aWritesTimed : 5000.0));
        std::this_thread::sleep_for(std::chrono::microseconds(aDelayMicros));
        ASSERT_EQ(::kill(aChild.Pid(), SIGKILL), 0);
        int aStatus = 0;
        ASSERT_TRUE(aChild.Wait(&aStatus));
        ASSERT_TRUE(WIFSIGNALED(aStatus)) << "the writer stopped by itself with code " << WEXITSTATUS(aStatus)
                                          << " in round " << aRound << " (seed " << aSeed << ")";

        std::vector<uint8_t> aData;
        ASSERT_TRUE(ReadWholeFile(aFile, &aData));
        bool anIsA = SameBytes(aData, aContents[0]);
        bool anIsB = SameBytes(aData, aContents[1]);
        ASSERT_TRUE(anIsA || anIsB) << "round " << aRound << " (seed " << aSeed << ", delay " << aDelayMicros
                                    << " us after " << aWritesBefore << " writes): file of " << aData.size()
                                    << " bytes is neither version";
        ++aSeen[anIsA ? 0 : 1];

        RegistryStore aStore(aStorePath);
        ASSERT_EQ(aStore.Load(), RegistryStore::LoadResult::Loaded)
            << "round " << aRound << " (seed " << aSeed << "): " << aStore.LastError();
        uint32_t aVersion = 9;
        std::string aBlob;
        ASSERT_EQ(aStore.ReadNumber("SOFTWARE\\Test\\Kill", "Version", &aVersion), RegistryResult::Ok);
        ASSERT_EQ(aStore.ReadBytes("SOFTWARE\\Test\\Kill", "Blob", &aBlob), RegistryResult::Ok);
        ASSERT_TRUE(aBlob == aBlobs[0] || aBlob == aBlobs[1]) << "round " << aRound << " (seed " << aSeed << ")";
        ++aStoreSeen[aBlob == aBlobs[0] ? 0 : 1];

        // A writer killed mid-write leaves its temporary file behind; sweep them so the disk stays free.
        std::vector<DirEntry> anEntries;
        ASSERT_TRUE(ListDirectory(aDir.Path(), &anEntries));
        for (const DirEntry& anEntry : anEntries) {
            if (anEntry.mName.find(".tmp-") != std::string::npos) {
                RemoveFile(aDir.File(anEntry.mName));
                ++aCutShort;
            }
        }
        ASSERT_FALSE(FileExists(aStorePath + ".damaged"));
    }
    std::cout << "AtomicWriteKill: file held A " << aSeen[0] << " and B " << aSeen[1] << " times; store held a "
              << aStoreSeen[0] << " and b " << aStoreSeen[1] << " times; " << aCutShort << " writes were cut short"
              << std::endl;
}

} // namespace
