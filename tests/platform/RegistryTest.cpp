// Tests of the registry store: typed round trips, absent against wrong type, names, damaged files.
#include "platform/Registry.h"
#include "tests/platform/Unprivileged.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Platform;
using TestSupport::ReadFileText;
using TestSupport::TempDir;
using TestSupport::WriteFileText;

// The second key lies directly under the first, which the tests of deletion and of absent values
// rely on.
const char kKey[] = "SOFTWARE\\Venmoor\\Tesselon";
const char kTest3D[] = "SOFTWARE\\Venmoor\\Tesselon\\Test3D";

// Writes awkward values through one store, reads them back through another, then checks the text
// in the file itself.
TEST(Registry, RoundTripThroughTheFile)
{
    TempDir aDir;
    std::string aPath = aDir.File("config/registry.txt");
    // The length is given because the first byte is zero; without it the string would end up
    // empty.
    std::string aGuid("\x00\xff\x10\xa0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 16);
    const char kTricky[] = "quote\" back\\ nl\n cr\r nul\0 hi\xe9 end";
    // The size of the array, less its terminator, keeps the zero byte in the middle and what
    // follows it.
    std::string aTricky(kTricky, sizeof(kTricky) - 1);
    {
        // This store lives in an inner block, so what is read afterwards has come from the file
        // and not from its memory.
        RegistryStore aStore(aPath);
        EXPECT_EQ(aStore.Load(), RegistryStore::LoadResult::Missing);
        EXPECT_EQ(aStore.WriteNumber(kKey, "MusicVolume", 80), RegistryResult::Ok);
        // Numbers are unsigned 32-bit. A negative one is stored as its bit pattern, 4294967295 for
        // -1, and the reader casts it back.
        EXPECT_EQ(aStore.WriteNumber(kKey, "PreferredX", static_cast<uint32_t>(-1)), RegistryResult::Ok);
        EXPECT_EQ(aStore.WriteString(kKey, "Variation", "red"), RegistryResult::Ok);
        EXPECT_EQ(aStore.WriteString(kTest3D, "FailureReason", std::string("\0", 1)), RegistryResult::Ok);
        EXPECT_EQ(aStore.WriteString(kTest3D, "Warning", aTricky), RegistryResult::Ok);
        EXPECT_EQ(aStore.WriteBytes(kTest3D, "DisplayGUID", aGuid), RegistryResult::Ok);
        EXPECT_EQ(aStore.WriteBytes(kTest3D, "Empty", ""), RegistryResult::Ok);
        EXPECT_EQ(aStore.WriteString(kTest3D, "", "default value"), RegistryResult::Ok);
        EXPECT_EQ(aStore.WriteNumber("Other key with spaces", "name with \"quotes\"", 7), RegistryResult::Ok);
    }
    RegistryStore aStore(aPath);
    ASSERT_EQ(aStore.Load(), RegistryStore::LoadResult::Loaded) << aStore.LastError();
    uint32_t aNumber = 0;
    std::string aText;
    EXPECT_EQ(aStore.ReadNumber(kKey, "MusicVolume", &aNumber), RegistryResult::Ok);
    EXPECT_EQ(aNumber, 80u);
    EXPECT_EQ(aStore.ReadNumber(kKey, "PreferredX", &aNumber), RegistryResult::Ok);
    EXPECT_EQ(static_cast<int32_t>(aNumber), -1);
    EXPECT_EQ(aStore.ReadString(kKey, "Variation", &aText), RegistryResult::Ok);
    EXPECT_EQ(aText, "red");
    EXPECT_EQ(aStore.ReadString(kTest3D, "FailureReason", &aText), RegistryResult::Ok);
    // A string of one zero byte must come back with length 1, not as an empty string.
    EXPECT_EQ(aText, std::string("\0", 1));
    EXPECT_EQ(aStore.ReadString(kTest3D, "Warning", &aText), RegistryResult::Ok);
    EXPECT_EQ(aText, aTricky);
    EXPECT_EQ(aStore.ReadBytes(kTest3D, "DisplayGUID", &aText), RegistryResult::Ok);
    EXPECT_EQ(aText, aGuid);
    EXPECT_EQ(aStore.ReadBytes(kTest3D, "Empty", &aText), RegistryResult::Ok);
    EXPECT_EQ(aText, "");
    EXPECT_EQ(aStore.ReadString(kTest3D, "", &aText), RegistryResult::Ok);
    EXPECT_EQ(aText, "default value");
    EXPECT_EQ(aStore.ReadNumber("Other key with spaces", "name with \"quotes\"", &aNumber), RegistryResult::Ok);
    EXPECT_EQ(aNumber, 7u);

    // The file is plain printable text, one item per line.
    std::string aFile = ReadFileText(aPath);
    // A raw byte above 126 fails whether char is signed or not: it is either negative or too
    // large. So zero bytes, control characters and high bytes must have been written in escaped
    // form.
    for (char aChar : aFile)
        EXPECT_TRUE(aChar == '\n' || (aChar >= 32 && aChar <= 126)) << static_cast<int>(aChar);
    // A search from the back limited to position 0 asks whether the file starts with this text.
    EXPECT_EQ(aFile.rfind("tesselon-registry 1\n", 0), 0u);
    // Each part of the key path is quoted separately, so the backslash between parts isn't
    // written. The values of a key follow its line.
    EXPECT_NE(aFile.find("key \"SOFTWARE\" \"Venmoor\" \"Tesselon\"\nvalue \"MusicVolume\" number 80\n"),
              std::string::npos)
        << aFile;
    // Bytes are written as lower-case hex pairs with nothing between them, and an empty value ends
    // right after the word "bytes".
    EXPECT_NE(aFile.find("value \"DisplayGUID\" bytes 00ff10a0010203040506070809"), std::string::npos) << aFile;
    EXPECT_NE(aFile.find("value \"Empty\" bytes\n"), std::string::npos) << aFile;
    // The closing line marks the file as complete; without it a file cut off between two items
    // would look whole.
    EXPECT_EQ(aFile.substr(aFile.size() - 4), "end\n");
    EXPECT_EQ(aStore.Serialize(), aFile) << "loading and saving again changes nothing";
}

TEST(Registry, AbsentAndWrongTypeAreToldApart)
{
    TempDir aDir;
    RegistryStore aStore(aDir.File("reg"));
    aStore.Load();
    // One value of each type, so that each reader below meets its own type once and the other two
    // as well.
    ASSERT_EQ(aStore.WriteNumber(kKey, "Is3D", 1), RegistryResult::Ok);
    ASSERT_EQ(aStore.WriteString(kKey, "ReferId", "abc"), RegistryResult::Ok);
    ASSERT_EQ(aStore.WriteBytes(kKey, "Blob", "xy"), RegistryResult::Ok);

    // A row gives the expected result of the three readers for one key and name. A bad name is
    // reported as such before anything is looked up, and a value found under a parent key doesn't
    // count for its subkey: Test3D has no Is3D.
    struct Case {
        const char* mKey;
        const char* mName;
        RegistryResult mAsString, mAsNumber, mAsBytes;
    };
    using R = RegistryResult;
    // clang-format off
    const Case kCases[] = {
        // key              name           string         number         bytes
        {kKey, "Is3D", R::WrongType, R::Ok, R::WrongType},
        {kKey, "ReferId", R::Ok, R::WrongType, R::WrongType},
        {kKey, "Blob", R::WrongType, R::WrongType, R::Ok},
        {kKey, "Missing", R::Absent, R::Absent, R::Absent},
        {kTest3D, "Is3D", R::Absent, R::Absent, R::Absent},
        {"Nowhere", "Is3D", R::Absent, R::Absent, R::Absent},
        {"", "Is3D", R::BadName, R::BadName, R::BadName},
        {kKey, "bad\nname", R::BadName, R::BadName, R::BadName},
    };
    // clang-format on
    for (const Case& aCase : kCases) {
        // The outputs start with marker values because a failed read must leave the caller's
        // variable alone, so that a default set beforehand survives.
        std::string aText = "untouched";
        uint32_t aNumber = 99;
        std::string aBytes = "untouched";
        EXPECT_EQ(aStore.ReadString(aCase.mKey, aCase.mName, &aText), aCase.mAsString)
            << aCase.mKey << " " << aCase.mName;
        EXPECT_EQ(aStore.ReadNumber(aCase.mKey, aCase.mName, &aNumber), aCase.mAsNumber)
            << aCase.mKey << " " << aCase.mName;
        EXPECT_EQ(aStore.ReadBytes(aCase.mKey, aCase.mName, &aBytes), aCase.mAsBytes)
            << aCase.mKey << " " << aCase.mName;
        if (aCase.mAsString != R::Ok) {
            EXPECT_EQ(aText, "untouched");
        }
        if (aCase.mAsNumber != R::Ok) {
            EXPECT_EQ(aNumber, 99u);
        }
    }

    // Read takes a value of any type and reports the type with it, where the typed readers answer
    // WrongType.
    RegistryValue aValue;
    EXPECT_EQ(aStore.Read(kKey, "Is3D", &aValue), RegistryResult::Ok);
    EXPECT_EQ(aValue.mType, RegistryType::Number);
    EXPECT_EQ(aValue.mNumber, 1u);

    // Writing another type replaces the value.
    EXPECT_EQ(aStore.WriteString(kKey, "Is3D", "yes"), RegistryResult::Ok);
    // A name holds one value: after the string is written, the number is gone and not kept beside
    // it.
    uint32_t aNumber = 0;
    EXPECT_EQ(aStore.ReadNumber(kKey, "Is3D", &aNumber), RegistryResult::WrongType);
}

// Covers what a key or value name may hold, then shows that the store refuses bad names itself and
// looks names up without regard to case.
TEST(Registry, NamesAreCheckedAndMatchedIgnoringCase)
{
    struct Case {
        std::string mKey;
        bool mValid;
    };
    // The rules apply to each part between backslashes: 1 to 255 bytes, no control characters and
    // no 0x7f, though bytes such as 0xe9 are allowed. A leading, trailing or doubled backslash
    // leaves an empty part and is refused.
    const Case kKeys[] = {
        {"SOFTWARE", true},
        {"SOFTWARE\\Venmoor\\Tesselon\\Test3D", true},
        {"with space\\and.dots\\..", true}, // names, not paths: nothing to escape from
        {"hi\xe9", true},
        {std::string(255, 'k'), true},
        {std::string(256, 'k'), false},
        {"", false},
        {"\\SOFTWARE", false},
        {"SOFTWARE\\", false},
        {"SOFTWARE\\\\Venmoor", false},
        {"line\nbreak", false},
        {"carriage\rreturn", false},
        {"tab\there", false},
        {std::string("nul\0byte", 8), false},
        {"del\x7f", false},
    };
    for (const Case& aCase : kKeys)
        EXPECT_EQ(IsValidRegistryKeyPath(aCase.mKey), aCase.mValid) << aCase.mKey;

    // One part plus 31 more makes 32, the deepest path allowed; the line after adds a 33rd.
    std::string aDeep = "k";
    for (int i = 1; i < 32; ++i)
        aDeep += "\\k";
    EXPECT_TRUE(IsValidRegistryKeyPath(aDeep));
    EXPECT_FALSE(IsValidRegistryKeyPath(aDeep + "\\k"));

    // A value name may be empty, unlike a key: it stands for the key's default value. It is a
    // single name, so a backslash is refused instead of splitting it.
    EXPECT_TRUE(IsValidRegistryValueName(""));
    EXPECT_TRUE(IsValidRegistryValueName("Music Volume \"1\""));
    EXPECT_FALSE(IsValidRegistryValueName("sub\\value"));
    EXPECT_FALSE(IsValidRegistryValueName("new\nline"));
    EXPECT_FALSE(IsValidRegistryValueName(std::string(256, 'v')));

    TempDir aDir;
    RegistryStore aStore(aDir.File("reg"));
    aStore.Load();
    EXPECT_EQ(aStore.WriteString("a\nkey", "v", "x"), RegistryResult::BadName);
    // Values are stored one to a line, so a name with a line break could otherwise pass for an
    // item of its own.
    EXPECT_EQ(aStore.WriteString("key", "v\n\"injected\" number 1", "x"), RegistryResult::BadName);
    EXPECT_FALSE(TestSupport::ReadFileText(aDir.File("reg")).size() > 0) << "nothing written for a refused name";

    // The key is written in mixed case, read in upper case and written again in another mixture.
    // All three must reach the same key and value.
    EXPECT_EQ(aStore.WriteNumber("Software\\Venmoor", "TimesPlayed", 3), RegistryResult::Ok);
    uint32_t aNumber = 0;
    EXPECT_EQ(aStore.ReadNumber("SOFTWARE\\VENMOOR", "timesplayed", &aNumber), RegistryResult::Ok);
    EXPECT_EQ(aNumber, 3u);
    EXPECT_EQ(aStore.WriteNumber("SOFTWARE\\venmoor", "TIMESPLAYED", 4), RegistryResult::Ok);
    // Overwriting under another spelling changes the value but not the stored name. One entry in
    // the list also shows that no second value was made.
    EXPECT_EQ(aStore.ValueNames("software\\venmoor"), (std::vector<std::string>{"TimesPlayed"}))
        << "first spelling kept";
    // The differently spelled writes made one subkey, not several.
    EXPECT_EQ(aStore.SubkeyNames("SOFTWARE"), (std::vector<std::string>{"Venmoor"}));
}

TEST(Registry, DeleteValuesAndKeys)
{
    TempDir aDir;
    std::string aPath = aDir.File("reg");
    RegistryStore aStore(aPath);
    aStore.Load();
    ASSERT_EQ(aStore.WriteNumber(kKey, "Is3D", 1), RegistryResult::Ok);
    ASSERT_EQ(aStore.WriteNumber(kKey, "Muted", 0), RegistryResult::Ok);
    ASSERT_EQ(aStore.WriteNumber(kTest3D, "Version", 2), RegistryResult::Ok);
    // A key two levels below kKey, to show that deleting a key takes the whole branch with it.
    ASSERT_EQ(aStore.WriteNumber(std::string(kTest3D) + "\\Deeper", "X", 2), RegistryResult::Ok);
    // This path begins with the text of kKey but is a sibling. Deletion must compare whole parts,
    // or this key would go too.
    ASSERT_EQ(aStore.WriteNumber("SOFTWARE\\Venmoor\\Tesselon2", "Keep", 5), RegistryResult::Ok);
    // A key without values. It has to live in the store and the file by itself, and the parent it
    // needs appears with it.
    ASSERT_EQ(aStore.CreateKey("SOFTWARE\\Empty\\Key"), RegistryResult::Ok);

    // This key was never written to directly; it exists because others lie below it.
    EXPECT_TRUE(aStore.KeyExists("SOFTWARE"));
    EXPECT_TRUE(aStore.KeyExists("SOFTWARE\\Empty\\Key"));
    EXPECT_EQ(aStore.SubkeyNames("SOFTWARE\\Venmoor"), (std::vector<std::string>{"Tesselon", "Tesselon2"}));
    // Subkey names are the direct children, so Deeper isn't listed.
    EXPECT_EQ(aStore.SubkeyNames(kKey), (std::vector<std::string>{"Test3D"}));

    EXPECT_EQ(aStore.DeleteValue(kKey, "Is3D"), RegistryResult::Ok);
    EXPECT_EQ(aStore.DeleteValue(kKey, "Is3D"), RegistryResult::Absent);
    EXPECT_EQ(aStore.DeleteValue("No\\Key", "Is3D"), RegistryResult::Absent);
    EXPECT_EQ(aStore.DeleteValue(kKey, "bad\x01"), RegistryResult::BadName);
    // The output pointer may be null when the caller merely wants to know whether a number is
    // there.
    EXPECT_EQ(aStore.ReadNumber(kKey, "Is3D", nullptr), RegistryResult::Absent);
    EXPECT_EQ(aStore.ReadNumber(kKey, "Muted", nullptr), RegistryResult::Ok);

    // Deletion ignores case like the lookups and removes Deeper as well, but leaves the parent in
    // place.
    EXPECT_EQ(aStore.DeleteKey("software\\venmoor\\tesselon\\test3d"), RegistryResult::Ok);
    EXPECT_FALSE(aStore.KeyExists(kTest3D));
    EXPECT_FALSE(aStore.KeyExists(std::string(kTest3D) + "\\Deeper"));
    EXPECT_TRUE(aStore.KeyExists(kKey));
    EXPECT_EQ(aStore.DeleteKey(kTest3D), RegistryResult::Absent);

    EXPECT_EQ(aStore.DeleteKey(kKey), RegistryResult::Ok);
    EXPECT_EQ(aStore.ReadNumber("SOFTWARE\\Venmoor\\Tesselon2", "Keep", nullptr), RegistryResult::Ok)
        << "a key whose name merely begins the same stays";

    // The first store is still alive at this point, so the file holds the changes because each one
    // was saved when it was made. The empty key must have survived too.
    RegistryStore aReloaded(aPath);
    ASSERT_EQ(aReloaded.Load(), RegistryStore::LoadResult::Loaded);
    EXPECT_EQ(aReloaded.Serialize(), aStore.Serialize());
    EXPECT_FALSE(aReloaded.KeyExists(kKey));
    EXPECT_TRUE(aReloaded.KeyExists("SOFTWARE\\Empty\\Key"));
}

TEST(Registry, DamagedFileIsKeptAsideAndDefaultsUsed)
{
    // The smallest complete file with a value. Several cases are made by cutting it: without its
    // last 4 characters it loses "end" and the line break, and the first 30 end two letters into
    // the word "value".
    const std::string kGood = "tesselon-registry 1\nkey \"A\"\nvalue \"n\" number 5\nend\n";
    struct Case {
        const char* mWhat;
        std::string mText;
    };
    // The cases break one rule of the format at a time. Some sit right at a limit: 4294967296 is
    // one more than 32 bits can hold, and "n" and "N" are the same name because case is ignored.
    // The junk text is given its length since it contains zero bytes.
    const Case kCases[] = {
        {"empty", ""},
        {"wrong header", "tesselon-registry 2\nend\n"},
        {"cut short", kGood.substr(0, kGood.size() - 4)},
        {"cut in a line", kGood.substr(0, 30)},
        {"no last newline", kGood.substr(0, kGood.size() - 1)},
        {"text after end", kGood + "key \"B\"\n"},
        {"value outside a key", "tesselon-registry 1\nvalue \"n\" number 5\nend\n"},
        {"number too big", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" number 4294967296\nend\n"},
        {"negative number", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" number -1\nend\n"},
        {"odd hex", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" bytes abc\nend\n"},
        {"bad hex", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" bytes zz\nend\n"},
        {"unclosed quote", "tesselon-registry 1\nkey \"A\nend\n"},
        {"bad escape", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" string \"\\q\"\nend\n"},
        {"short hex escape", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" string \"\\x4\"\nend\n"},
        {"escaped control in a name", "tesselon-registry 1\nkey \"A\\x0a\"\nend\n"},
        {"backslash in a key name", "tesselon-registry 1\nkey \"A\\\\B\"\nend\n"},
        {"raw control byte", "tesselon-registry 1\nkey \"A\x01\"\nend\n"},
        {"raw high byte", "tesselon-registry 1\nkey \"A\xe9\"\nend\n"},
        {"unknown type", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" float 1.5\nend\n"},
        {"unknown item", "tesselon-registry 1\nkeys \"A\"\nend\n"},
        {"unquoted name", "tesselon-registry 1\nkey A\nend\n"},
        {"value twice", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" number 1\nvalue \"N\" number 2\nend\n"},
        {"missing number", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" number\nend\n"},
        {"extra token", "tesselon-registry 1\nkey \"A\"\nvalue \"n\" string \"x\" \"y\"\nend\n"},
        {"glued quote", "tesselon-registry 1\nkey \"A\"\"B\"\nend\n"},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
    };
    // A new folder for each case, so a ".damaged" copy left by one can't satisfy the check of the
    // next.
    for (const Case& aCase : kCases) {
        TempDir aDir;
        std::string aPath = aDir.File("reg");
        WriteFileText(aPath, aCase.mText);
        RegistryStore aStore(aPath);
        EXPECT_EQ(aStore.Load(), RegistryStore::LoadResult::Damaged) << aCase.mWhat;
        EXPECT_NE(aStore.LastError().find("damaged"), std::string::npos) << aStore.LastError();
        EXPECT_EQ(ReadFileText(aPath + ".damaged"), aCase.mText) << aCase.mWhat << ": the old file is kept whole";
        // Some of the texts are sound up to a later line, so key A could already have been read
        // when the fault was met. Nothing read before the fault may remain.
        EXPECT_FALSE(aStore.KeyExists("A")) << aCase.mWhat;
        // The program goes on with defaults and can save again.
        EXPECT_EQ(aStore.WriteNumber("A", "n", 6), RegistryResult::Ok) << aCase.mWhat;
        // Loading again shows that the save made a complete new file where the damaged one had
        // been.
        RegistryStore aReloaded(aPath);
        EXPECT_EQ(aReloaded.Load(), RegistryStore::LoadResult::Loaded) << aCase.mWhat;
        // Neither the save nor the second load may disturb the copy set aside, which is what a
        // person could still recover settings from.
        EXPECT_EQ(ReadFileText(aPath + ".damaged"), aCase.mText);
    }

    // The good text itself loads, and an equivalent hand-written file with upper-case hex too.
    TempDir aDir;
    WriteFileText(aDir.File("reg"), kGood);
    RegistryStore aStore(aDir.File("reg"));
    EXPECT_EQ(aStore.Load(), RegistryStore::LoadResult::Loaded) << aStore.LastError();
    // The reader accepts more than the writer produces: extra spaces, upper-case hex, a subkey
    // listed before its parent and leading zeros, 007 being 7. "key" followed by two names is the
    // path A\B.
    WriteFileText(aDir.File("reg2"), "tesselon-registry 1\nkey  \"A\"  \"B\"\nvalue \"n\" bytes 0A\n"
                                     "value \"s\" string \"\\x0A\"\nkey \"A\"\nvalue \"m\" number 007\nend\n");
    RegistryStore aStore2(aDir.File("reg2"));
    EXPECT_EQ(aStore2.Load(), RegistryStore::LoadResult::Loaded) << aStore2.LastError();
    std::string aText;
    EXPECT_EQ(aStore2.ReadString("A\\B", "s", &aText), RegistryResult::Ok);
    EXPECT_EQ(aText, "\n");
    uint32_t aNumber = 0;
    EXPECT_EQ(aStore2.ReadNumber("A", "m", &aNumber), RegistryResult::Ok);
    EXPECT_EQ(aNumber, 7u);
}

// A change that can't be saved must be taken back in memory as well, or the program would go on
// with a value that is gone after a restart.
TEST(Registry, FailedSaveLeavesStoreAndFileAsTheyWere)
{
    TempDir aDir;
    std::string aPath = aDir.File("reg");
    RegistryStore aStore(aPath);
    aStore.Load();
    ASSERT_EQ(aStore.WriteNumber("A", "n", 1), RegistryResult::Ok);
    std::string aBefore = ReadFileText(aPath);

    // A folder where the temporary file's rename must land makes the save fail.
    RegistryStore aBlocked(aDir.File("folder"));
    // The folder stands at the store's own path. Loading reports Unreadable, neither Missing nor
    // Damaged, because something is there but can't be read as a file.
    ASSERT_EQ(::mkdir(aDir.File("folder").c_str(), 0755), 0);
    EXPECT_EQ(aBlocked.Load(), RegistryStore::LoadResult::Unreadable);
    EXPECT_EQ(aBlocked.WriteNumber("A", "n", 2), RegistryResult::WriteFailed);
    EXPECT_FALSE(aBlocked.LastError().empty());
    EXPECT_FALSE(aBlocked.KeyExists("A")) << "the change is undone";

    // The same through a store that loaded fine and then lost its folder's place to a folder.
    ASSERT_EQ(::unlink(aPath.c_str()), 0);
    ASSERT_EQ(::mkdir(aPath.c_str(), 0755), 0);
    // This store loaded without trouble and already holds n = 1, so here the failed write has an
    // earlier value to restore, where the store above had none.
    EXPECT_EQ(aStore.WriteNumber("A", "n", 2), RegistryResult::WriteFailed);
    uint32_t aNumber = 0;
    EXPECT_EQ(aStore.ReadNumber("A", "n", &aNumber), RegistryResult::Ok);
    EXPECT_EQ(aNumber, 1u) << "the store keeps the value that is on record";
    // Deletion follows the same rule: the key comes back when the save fails.
    EXPECT_EQ(aStore.DeleteKey("A"), RegistryResult::WriteFailed);
    EXPECT_TRUE(aStore.KeyExists("A"));
    // rmdir works on an empty folder alone, so this also shows that the failed saves left nothing
    // inside it.
    ASSERT_EQ(::rmdir(aPath.c_str()), 0);
    EXPECT_FALSE(aBefore.empty());
}

// A file that exists but can't be opened may hold good settings, so the store must refuse to save
// over it and must not set it aside as damaged.
TEST(Registry, UnreadableFileIsNeverWrittenOver)
{
    TempDir aDir;
    ASSERT_EQ(::chmod(aDir.Path().c_str(), 0777), 0); // the folder is writable, the file is not readable
    std::string aPath = aDir.File("reg");
    WriteFileText(aPath, "tesselon-registry 1\nend\n");
    ASSERT_EQ(::chmod(aPath.c_str(), 0), 0);
    // Root reads files whatever their mode, so the check has to run without those rights. The
    // steps answer with a number, which the EXPECT below explains.
    int aResult = PlatformTest::RunUnprivileged([&] {
        RegistryStore aStore(aPath);
        if (aStore.Load() != RegistryStore::LoadResult::Unreadable)
            return 1;
        // The folder is open to writing, so a new file could be renamed over the old one. The
        // refusal must therefore come from the store remembering how the load went.
        if (aStore.WriteNumber("A", "n", 1) != RegistryResult::WriteFailed)
            return 2;
        return aStore.LastError().empty() ? 3 : 0;
    });
    ::chmod(aPath.c_str(), 0644);
    EXPECT_EQ(aResult, 0) << "1: not seen as unreadable, 2: written over, 3: no reason";
    // Compared after the mode is restored, since the test itself may otherwise be unable to read
    // the file.
    EXPECT_EQ(ReadFileText(aPath), "tesselon-registry 1\nend\n");
    EXPECT_FALSE(TestSupport::ReadFileText(aPath + ".damaged").size() > 0) << "an unreadable file is not damaged";
}

// The size is looked at before the file is read: a 2 GiB file once cost 2 GiB of memory (and
// aborted the program where that could not be had) before it was found too large.
TEST(Registry, AHugeFileIsDamagedWithoutBeingRead)
{
    TempDir aDir;
    std::string aPath = aDir.File("reg");
    int aFd = ::open(aPath.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(aFd, 0);
    // 2 << 30 is 2147483648 bytes, or 2 GiB. The LL matters: the value is one too large for a
    // 32-bit int.
    ASSERT_EQ(::ftruncate(aFd, 2LL << 30), 0); // sparse: no disk space taken
    ::close(aFd);
    // ru_maxrss is the highest memory use so far and doesn't fall when memory is freed, so a
    // buffer taken and released within Load would still show up in the difference.
    struct rusage aBefore { };
    ::getrusage(RUSAGE_SELF, &aBefore);
    RegistryStore aStore(aPath);
    EXPECT_EQ(aStore.Load(), RegistryStore::LoadResult::Damaged);
    struct rusage anAfter { };
    ::getrusage(RUSAGE_SELF, &anAfter);
    EXPECT_NE(aStore.LastError().find("too large"), std::string::npos) << aStore.LastError();
    // Linux counts ru_maxrss in kilobytes, so the limit is 256 MiB, far below the size of the file
    // and well above ordinary noise.
    EXPECT_LT(anAfter.ru_maxrss - aBefore.ru_maxrss, 256L * 1024) << "kilobytes of peak memory taken";
    EXPECT_EQ(aStore.WriteNumber("A", "n", 1), RegistryResult::Ok) << "the store goes on from defaults";
}

// Shows that deferral gathers changes in memory, that SaveCount rises just when the file is really
// written, and that a flush with nothing new costs no write.
TEST(Registry, DeferredChangesAreSavedTogetherOnFlush)
{
    TempDir aDir;
    std::string aPath = aDir.File("reg");
    RegistryStore aStore(aPath);
    ASSERT_EQ(aStore.Load(), RegistryStore::LoadResult::Missing);
    aStore.SetDeferredSaves(true);
    for (uint32_t i = 0; i < 10; ++i)
        ASSERT_EQ(aStore.WriteNumber(kKey, "N" + std::to_string(i), i), RegistryResult::Ok);
    ASSERT_EQ(aStore.WriteString(kTest3D, "Card", "vga"), RegistryResult::Ok);
    EXPECT_FALSE(TestSupport::ReadFileText(aPath).size() > 0) << "nothing written before the flush";
    EXPECT_TRUE(aStore.HasUnsavedChanges());
    uint32_t aNumber = 0;
    EXPECT_EQ(aStore.ReadNumber(kKey, "N7", &aNumber), RegistryResult::Ok) << "reads see the changes at once";
    EXPECT_EQ(aNumber, 7u);
    // Eleven writes to two keys, and the count below says one save.
    EXPECT_EQ(aStore.Flush(), RegistryResult::Ok);
    EXPECT_EQ(aStore.SaveCount(), 1);
    EXPECT_EQ(aStore.Flush(), RegistryResult::Ok);
    EXPECT_EQ(aStore.SaveCount(), 1) << "nothing new: nothing written";

    // Writing the values already held changes nothing.
    for (uint32_t i = 0; i < 10; ++i)
        ASSERT_EQ(aStore.WriteNumber(kKey, "n" + std::to_string(i), i), RegistryResult::Ok);
    // The loop above spells the names with a small n, yet they match the stored ones. The same
    // number under the same name isn't a change, so there is nothing to save.
    EXPECT_FALSE(aStore.HasUnsavedChanges());
    EXPECT_EQ(aStore.Flush(), RegistryResult::Ok);
    EXPECT_EQ(aStore.SaveCount(), 1);

    RegistryStore aReader(aPath);
    ASSERT_EQ(aReader.Load(), RegistryStore::LoadResult::Loaded);
    EXPECT_EQ(aReader.ReadNumber(kKey, "N9", &aNumber), RegistryResult::Ok);
    EXPECT_EQ(aNumber, 9u);

    // Turning deferral off writes what is pending.
    ASSERT_EQ(aStore.WriteNumber(kKey, "Late", 5), RegistryResult::Ok);
    // The count goes from 1 to 2 without a call to Flush, so switching the mode can write to the
    // disk.
    aStore.SetDeferredSaves(false);
    EXPECT_EQ(aStore.SaveCount(), 2);
    // The same reader loads again and sees the later file, so Load can be repeated on one store to
    // pick up changes.
    ASSERT_EQ(aReader.Load(), RegistryStore::LoadResult::Loaded);
    EXPECT_EQ(aReader.ReadNumber(kKey, "Late", &aNumber), RegistryResult::Ok);
}

// A failed save under deferral differs from one made at once: the earlier change was already
// accepted with Ok, so it is kept for another try instead of being undone.
TEST(Registry, AFailedFlushKeepsTheChangesForTheNextOne)
{
    TempDir aDir;
    std::string aPath = aDir.File("reg");
    RegistryStore aStore(aPath);
    aStore.Load();
    aStore.SetDeferredSaves(true);
    // Ok means accepted in memory here; no attempt to reach the file has been made yet.
    ASSERT_EQ(aStore.WriteNumber(kKey, "A", 1), RegistryResult::Ok);
    ASSERT_EQ(::mkdir(aPath.c_str(), 0755), 0); // the file's place is taken for a while
    EXPECT_EQ(aStore.Flush(), RegistryResult::WriteFailed);
    EXPECT_NE(aStore.LastError().find("folder"), std::string::npos) << aStore.LastError();
    EXPECT_TRUE(aStore.HasUnsavedChanges());
    // While the last flush stands as failed, a new change is turned down at once, so the caller
    // hears of the trouble instead of getting an Ok that may come to nothing. The next line checks
    // that B wasn't kept.
    EXPECT_EQ(aStore.WriteNumber(kKey, "B", 2), RegistryResult::WriteFailed) << "known to fail: refused";
    EXPECT_FALSE(aStore.ReadNumber(kKey, "B", nullptr) == RegistryResult::Ok);
    ASSERT_EQ(::rmdir(aPath.c_str()), 0);
    // With the folder gone the same pending change is written, without the caller having to repeat
    // it, and new writes are accepted again.
    EXPECT_EQ(aStore.Flush(), RegistryResult::Ok);
    EXPECT_FALSE(aStore.HasUnsavedChanges());
    EXPECT_EQ(aStore.WriteNumber(kKey, "B", 2), RegistryResult::Ok);
    RegistryStore aReader(aPath);
    ASSERT_EQ(aReader.Load(), RegistryStore::LoadResult::Loaded);
    // A is the value that waited through the failed flush. B was written after the last flush with
    // deferral still on, so this check doesn't ask for it.
    EXPECT_EQ(aReader.ReadNumber(kKey, "A", nullptr), RegistryResult::Ok);
}

} // namespace
