// Tests of the model's file access hooks and its small text helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "framework/util/Buffer.h"
#include "platform/Files.h"
#include "puzzle/DataFiles.h"
#include "tests/puzzle/RecordFixtures.h"

using RecordFixtures::GameFolderTest;

// A name is refused when it is empty, starts with either kind of slash, has a drive colon or has
// ".." as a whole path part. Dots inside a part, as in "a..b.txt", are allowed.
TEST(DataFilesTest, SafeDataNames)
{
    struct Case {
        const char* mName;
        bool mSafe;
    };
    // clang-format off
    const Case kCases[] = {
        {"flora01.txt", true},
        {"sub/flora01.txt", true},
        {"a..b.txt", true},
        {"", false},
        {"../users/1", false},
        {"sub/../../x", false},
        {"..", false},
        {"sub\\..\\..\\x", false},
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"C:x.txt", false},
    };
    // clang-format on
    for (const Case& c : kCases)
        EXPECT_EQ(Mozar::IsSafeDataName(c.mName), c.mSafe) << c.mName;
    // The length is given because a plain C string would end at the zero byte and test only "a".
    EXPECT_FALSE(Mozar::IsSafeDataName(std::string("a\0b", 3)));
}

// Leading spaces and one sign are skipped, then digits are read up to the first other character.
// The sign must touch the digits, a leading zero does not mean octal, and values beyond 32 bits
// are clamped: 99999999999 becomes INT32_MAX.
TEST(DataFilesTest, ParseLeadingIntActsAsAtoi)
{
    struct Case {
        const char* mText;
        int mValue;
    };
    const Case kCases[] = {
        {"12", 12},
        {"  7x", 7},
        {"-3", -3},
        {"+4", 4},
        {"", 0},
        {"his1", 0},
        {"0503", 503},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"- 1", 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Mozar::ParseLeadingInt(c.mText), c.mValue) << c.mText;
}

TEST_F(GameFolderTest, DefaultsReachTheFileSystem)
{
    Quib::Buffer aBuffer;
    aBuffer.WriteLine("abc");
    // The backslash path ends up as users/x on disk, so both spellings name the same file.
    ASSERT_TRUE(Mozar::WriteDataFile("users\\x", aBuffer));
    EXPECT_EQ(Read("users/x"), "abc\r\n");
    EXPECT_TRUE(Mozar::DataFileExists("users\\x"));
    Quib::Buffer aRead;
    ASSERT_TRUE(Mozar::ReadDataFile("users/x", &aRead));
    EXPECT_EQ(aRead.ReadLine(), "abc");
    EXPECT_TRUE(Mozar::RemoveDataFile("users/x"));
    EXPECT_FALSE(Exists("users/x"));
    EXPECT_TRUE(Mozar::RemoveDataFile("users/x")); // missing is fine
    std::string aError;
    // The write does not create the parent folder; it fails and gives the reason.
    EXPECT_FALSE(Mozar::WriteDataFile("nofolder/y", aBuffer, &aError));
    EXPECT_FALSE(aError.empty());
}

TEST_F(GameFolderTest, HooksReplaceTheFileSystem)
{
    std::string aWritten;
    bool aNotSynced = false;
    Mozar::DataFileHooks aHooks;
    aHooks.mRead = [&](const std::string& thePath, Quib::Buffer* theBuffer, bool theNotDemoSynced) {
        // The third argument of ReadDataFile must reach the hook unchanged.
        aNotSynced = theNotDemoSynced;
        theBuffer->WriteLine("from " + thePath);
        return true;
    };
    aHooks.mWrite = [&](const std::string& thePath, const Quib::Buffer&, std::string*) {
        aWritten = thePath;
        return true;
    };
    Mozar::SetDataFileHooks(aHooks);
    Quib::Buffer aBuffer;
    ASSERT_TRUE(Mozar::ReadDataFile("levels/levels.txt", &aBuffer, true));
    EXPECT_EQ(aBuffer.ReadLine(), "from levels/levels.txt");
    EXPECT_TRUE(aNotSynced);
    // The hook gets the path as the caller wrote it, with its backslash; the default write above
    // turns it into a slash.
    EXPECT_TRUE(Mozar::WriteDataFile("users\\1", aBuffer));
    EXPECT_EQ(aWritten, "users\\1");
    EXPECT_FALSE(Exists("users/1"));
    // Operations left empty still reach the platform layer.
    EXPECT_FALSE(Mozar::DataFileExists("users/1"));
}

// What reading a save gives for each kind of thing in its place, with the platform layer and with
// an application's reads (which leave the reason empty when nothing is there).
TEST_F(GameFolderTest, SaveReadsTellWhatIsInTheSavesPlace)
{
    Write("users/plain", "1234");
    Write("users/big", std::string(9, 'x'));
    std::filesystem::create_directories("users/folder");
    // Opening a FIFO for reading normally blocks until a writer appears, and this one has none.
    // The read must therefore find out what the path is without such an open, or the test would
    // hang.
    ASSERT_EQ(::mkfifo("users/pipe", 0600), 0);
    struct Case {
        const char* mPath;
        Mozar::SaveRead mRead;
        const char* mWhy;
    };
    const Case kCases[] = {
        {"users/plain", Mozar::SaveRead::Read, ""},
        {"users/none", Mozar::SaveRead::Missing, ""},
        {"users/big", Mozar::SaveRead::TooLarge, "larger than 8 bytes"},
        {"users/folder", Mozar::SaveRead::NotPlain, "a folder"},
        {"users/pipe", Mozar::SaveRead::NotPlain, "a FIFO"},
    };
    // The first round uses the platform layer and the second the hook. The order matters, since
    // the hook stays installed once it is set.
    for (bool aHooked : {false, true}) {
        if (aHooked) {
            Mozar::DataFileHooks aHooks;
            aHooks.mReadLimited = [](const std::string& thePath, Quib::Buffer* theBuffer, bool, size_t theMaxSize,
                                     std::string* theError) {
                std::vector<uint8_t> aData;
                if (Platform::ReadWholeFile(thePath, &aData, theError, theMaxSize) && theBuffer->SetData(aData))
                    return true;
                // The existence check may change errno, so the value left by the failed read is
                // saved and put back for the caller.
                int anErrno = errno;
                // An empty reason is what lets ReadSaveFile report Missing instead of some other
                // failure.
                if (!Platform::FileExists(thePath))
                    theError->clear();
                errno = anErrno;
                return false;
            };
            Mozar::SetDataFileHooks(aHooks);
        }
        for (const Case& c : kCases) {
            Quib::Buffer aBuffer;
            std::string aWhy;
            EXPECT_EQ(Mozar::ReadSaveFile(c.mPath, &aBuffer, 8, &aWhy), c.mRead) << c.mPath << " hooked " << aHooked;
            // Searching for an empty string succeeds at position 0, so this line checks the text
            // only for the last three cases.
            EXPECT_NE(aWhy.find(c.mWhy), std::string::npos) << c.mPath << ": " << aWhy;
            EXPECT_EQ(aBuffer.GetByteSize(), c.mRead == Mozar::SaveRead::Read ? 4 : 0) << c.mPath;
        }
    }
}

// A damaged save is moved aside under the first free numbered name, never over an earlier copy.
TEST_F(GameFolderTest, DamagedSavesAreKeptUnderTheFirstFreeName)
{
    // The plain name and number 3 are taken, and numbering starts at 2, so the three rounds must
    // use 2, 4 and 5.
    Write("users/1.damaged", "first");
    Write("users/1.damaged.3", "third");
    const char* const kKept[] = {"users/1.damaged.2", "users/1.damaged.4", "users/1.damaged.5"};
    for (const char* aKept : kKept) {
        // Each save holds the name it should be kept under, so the read below shows that the right
        // content was moved there.
        Write("users/1", aKept);
        bool aWasKept = false;
        EXPECT_EQ(Mozar::KeepDamagedSave("users\\1", "what is wrong", &aWasKept),
                  std::string("users/1 is damaged (what is wrong); it was kept as ") + aKept);
        EXPECT_TRUE(aWasKept);
        EXPECT_FALSE(Exists("users/1"));
        EXPECT_EQ(Read(aKept), aKept);
    }
    EXPECT_EQ(Read("users/1.damaged"), "first");
    EXPECT_EQ(Read("users/1.damaged.3"), "third");
    // Nothing there to move: it stays as it is, and the text says so.
    bool aWasKept = true;
    // The flag starts as true, so it can be false afterwards only if the call sets it.
    EXPECT_EQ(Mozar::KeepDamagedSave("users/2", "gone", &aWasKept),
              "users/2 is damaged (gone) and could not be kept aside; it is left as it is");
    EXPECT_FALSE(aWasKept);
}
