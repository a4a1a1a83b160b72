// The registry stand-in: typed values under key paths, kept in one text file written whole.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

enum class RegistryType : uint8_t { String, Number, Bytes };

// What a read or a change found.
enum class RegistryResult : uint8_t {
    Ok,
    Absent,      // no such key or value
    WrongType,   // the value is there with another type
    BadName,     // the key path or value name is not acceptable (see below)
    WriteFailed, // the store file could not be written; the store is as it was
};
const char* RegistryResultName(RegistryResult theResult);

struct RegistryValue {
    RegistryType mType = RegistryType::String;
    uint32_t mNumber = 0; // a Number's value
    std::string mData;    // a String's or Bytes' bytes (any bytes, zero bytes included)

    bool operator==(const RegistryValue&) const = default;
};

// Names. A key path is one or more key names joined by '\\' ("SOFTWARE\\Venmoor\\Tesselon\\Test3D").
// A key name is 1 to 255 bytes; a value name 0 to 255 bytes (the empty name is the key's own
// value). Names hold no control characters (below 32, and 127) and no '\\'; other bytes, spaces
// and bytes of 128 and above included, are allowed. Names are matched ignoring ASCII case and
// keep the case they were first written with, as on the system whose registry this stands in for.
// A key path has at most 32 names.
bool IsValidRegistryKeyPath(const std::string& theKeyPath);
bool IsValidRegistryValueName(const std::string& theName);

// The file, one item per line, all of it printable ASCII:
//
//   tesselon-registry 1
//   key "SOFTWARE" "Venmoor" "Tesselon"
//   value "MusicVolume" number 80
//   value "Variation" string "red\x00"
//   value "DisplayGUID" bytes 00ff10a0
//   end
//
// A "key" line names a key by its names, each a quoted string; the "value" lines after it belong
// to it. Quoted strings escape '"' and '\' with a backslash and every byte outside 32..126 as \xHH
// (two lower-case hex digits). Numbers are decimal 0..4294967295; bytes are lower-case hex pairs
// (nothing after "bytes" for no bytes). Keys are written in name order, values likewise. The
// "end" line closes the file: a file without it, or with anything not described here, is damaged.
//
// Every method may be called from any thread; changes are saved one at a time.
class RegistryStore {
public:
    enum class LoadResult : uint8_t {
        Loaded,     // the file was read
        Missing,    // no file yet: the store starts empty
        Damaged,    // the file was moved aside (KeepFileAside); the store starts empty
        Unreadable, // the file is there but cannot be read; the store starts empty
    };

    explicit RegistryStore(std::string theFilePath);

    const std::string& FilePath() const { return mFilePath; }

    // Reads the file, replacing what the store holds. A damaged file is renamed to
    // FilePath() + ".damaged" (or .damaged.2 ... after earlier ones) so that nothing of it is
    // lost, and the store starts empty; LastError() says what was wrong and where.
    LoadResult Load();

    RegistryResult Read(const std::string& theKeyPath, const std::string& theName, RegistryValue* theValue) const;
    RegistryResult ReadString(const std::string& theKeyPath, const std::string& theName, std::string* theValue) const;
    RegistryResult ReadNumber(const std::string& theKeyPath, const std::string& theName, uint32_t* theValue) const;
    RegistryResult ReadBytes(const std::string& theKeyPath, const std::string& theName, std::string* theValue) const;

    // Each change creates the key path as needed and writes the whole file at once (temporary
    // file, then rename). When writing fails the change is undone and WriteFailed is answered.
    // While saves are deferred (SetDeferredSaves) a change only goes into memory and the next
    // Flush writes every change since the last save in one file. It answers Ok, or WriteFailed
    // (the change undone) when the file may not be written over at all (it could not be read) or
    // the last Flush failed and none has succeeded since. A change to the value already held
    // changes nothing and needs no save.
    RegistryResult Write(const std::string& theKeyPath, const std::string& theName, const RegistryValue& theValue);
    RegistryResult WriteString(const std::string& theKeyPath, const std::string& theName, const std::string& theValue);
    RegistryResult WriteNumber(const std::string& theKeyPath, const std::string& theName, uint32_t theValue);
    RegistryResult WriteBytes(const std::string& theKeyPath, const std::string& theName, const std::string& theValue);

    // Creates the key path (and so every key above it); Ok when it is there already.
    RegistryResult CreateKey(const std::string& theKeyPath);
    RegistryResult DeleteValue(const std::string& theKeyPath, const std::string& theName);
    // Deletes the key with its values and every key below it.
    RegistryResult DeleteKey(const std::string& theKeyPath);

    bool KeyExists(const std::string& theKeyPath) const;
    // The names as first written, in name order (ignoring case).
    std::vector<std::string> ValueNames(const std::string& theKeyPath) const;
    std::vector<std::string> SubkeyNames(const std::string& theKeyPath) const;

    // Deferred saves: on, changes collect in memory until Flush; turning it off flushes.
    void SetDeferredSaves(bool theDeferred);
    // Writes the changes made since the last save, if any, as one file. Ok when there was nothing
    // to write or it was written; WriteFailed (reason in LastError) otherwise, and the changes
    // stay in memory for the next Flush.
    RegistryResult Flush();
    bool HasUnsavedChanges() const;
    // How many times the file was written (for tests and benchmarks).
    int SaveCount() const;

    // The reason of the last failed Load or write.
    std::string LastError() const;

    // The file's text for the store's present content (what a save writes).
    std::string Serialize() const;
    // Takes the content from a text in the file's format, touching no file: false (store
    // unchanged, reason in theError) when the text is damaged.
    bool ParseText(const std::string& theText, std::string* theError = nullptr);

private:
    struct Entry {
        std::string mName; // as first written
        RegistryValue mValue;
    };
    struct Key {
        std::vector<std::string> mNames;      // the key path's names as first written
        std::map<std::string, Entry> mValues; // by folded name
    };
    using KeyMap = std::map<std::string, Key>; // by folded path: names lower-cased, joined by '\\'

    static bool SplitKeyPath(const std::string& theKeyPath, std::vector<std::string>* theNames);
    static std::string SerializeKeys(const KeyMap& theKeys);
    static bool ParseKeys(const std::string& theText, KeyMap* theKeys, std::string* theError);
    static void AddKey(KeyMap* theKeys, const std::vector<std::string>& theNames);
    RegistryResult SaveKeys(KeyMap&& theKeys);
    RegistryResult CommitKeys(KeyMap&& theKeys);

    std::string mFilePath;
    mutable std::mutex mMutex;
    KeyMap mKeys;
    std::string mLastError;
    bool mReadOnly = false; // the file there could not be read or kept aside: never write over it
    bool mDeferred = false;
    bool mUnsaved = false; // deferred changes not yet in the file
    bool mFlushFailing = false;
    int mSaveCount = 0;
};

} // namespace Platform
