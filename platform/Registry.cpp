// The registry store: name checks, the text format's writer and strict reader, and whole-file saves.
#include "platform/Registry.h"

#include "platform/Files.h"
#include "platform/TextCodec.h"

#include <cerrno>
#include <string_view>

namespace Platform {

namespace {

// Keeps a tree of named keys, each with named values, in memory and mirrors it to one text file.
// The map is keyed by folded path, so lookups ignore ASCII case while the spelling first given is
// kept inside. Writing or deleting copies the map, edits the copy and passes it to SaveKeys, which
// saves at once or leaves that to Flush; a refused change leaves the old map in place. ParseKeys
// reads what SerializeKeys writes and refuses text that breaks the format. SaveKeys and CommitKeys
// expect their caller to hold mMutex.
constexpr size_t kMaxNameLength = 255;
// Counts the names in a path: 32 are accepted, 33 are not. Path checks and the key lines in
// ParseKeys share the limit, so a key that can be made can also be loaded.
constexpr size_t kMaxKeyDepth = 32;
constexpr size_t kMaxFileSize = 64u << 20; // far beyond any real store; a bigger file is damaged
// ParseKeys compares the whole first line with this text. A store with another first line counts
// as damaged and Load tries to move it aside, so a change here makes existing stores load empty.
const char kHeader[] = "tesselon-registry 1";

// The backslash is kept out because it separates names in a path; with it, "a\b" could be one name
// or two. Bytes from 128 up are allowed and reach the file as \x escapes.
bool IsNameByte(unsigned char theByte)
{
    return theByte >= 32 && theByte != 127 && theByte != '\\';
}

bool IsValidName(const std::string& theName, bool theAllowEmpty)
{
    if (theName.size() > kMaxNameLength || (theName.empty() && !theAllowEmpty))
        return false;
    for (char aChar : theName) {
        if (!IsNameByte(static_cast<unsigned char>(aChar)))
            return false;
    }
    return true;
}

// Only ASCII letters are folded, whatever the locale, so a file gives the same map keys on any
// machine. Bytes of accented letters stay as they are and so remain case-sensitive.
std::string FoldCase(const std::string& theName)
{
    std::string aFolded = theName;
    for (char& aChar : aFolded) {
        if (aChar >= 'A' && aChar <= 'Z')
            aChar = static_cast<char>(aChar - 'A' + 'a');
    }
    return aFolded;
}

// Builds the map key: {"Software", "Foo"} gives "software\foo". As no valid name holds a
// backslash, two lists of names give the same path only when they differ in ASCII case alone.
std::string FoldPath(const std::vector<std::string>& theNames)
{
    std::string aPath;
    for (const std::string& aName : theNames) {
        if (!aPath.empty())
            aPath += '\\';
        aPath += FoldCase(aName);
    }
    return aPath;
}

const char kHexDigits[] = "0123456789abcdef";

// Writes printable ASCII only, which ParseKeys demands of each line: a quote or backslash gets a
// backslash before it, and byte 0xE9 becomes \xe9 (high half 14 is 'e', low half 9 is '9').
// TokenizeFrom undoes this.
void AppendQuoted(std::string* theOut, const std::string& theText)
{
    *theOut += '"';
    for (char aChar : theText) {
        unsigned char aByte = static_cast<unsigned char>(aChar);
        if (aChar == '"' || aChar == '\\') {
            *theOut += '\\';
            *theOut += aChar;
        } else if (aByte < 32 || aByte > 126) {
            *theOut += "\\x";
            *theOut += kHexDigits[aByte >> 4];
            *theOut += kHexDigits[aByte & 15];
        } else {
            *theOut += aChar;
        }
    }
    *theOut += '"';
}

// One line split into tokens: bare words, or quoted strings (already unescaped).
struct Token {
    std::string mText;
    bool mQuoted = false;
};

bool TokenizeFrom(std::string_view theLine, std::vector<Token>* theTokens, std::string* theError)
{
    theTokens->clear();
    size_t aPos = 0;
    while (aPos < theLine.size()) {
        if (theLine[aPos] == ' ') {
            ++aPos;
            continue;
        }
        Token aToken;
        if (theLine[aPos] == '"') {
            aToken.mQuoted = true;
            ++aPos;
            bool aClosed = false;
            while (aPos < theLine.size()) {
                size_t aRun = theLine.find_first_of("\"\\", aPos);
                if (aRun == std::string_view::npos)
                    aRun = theLine.size();
                aToken.mText.append(theLine.substr(aPos, aRun - aPos));
                aPos = aRun;
                if (aPos >= theLine.size())
                    break;
                char aChar = theLine[aPos++];
                if (aChar == '"') {
                    aClosed = true;
                    break;
                }
                if (aPos >= theLine.size()) {
                    *theError = "unfinished escape";
                    return false;
                }
                char anEscape = theLine[aPos++];
                if (anEscape == '"' || anEscape == '\\') {
                    aToken.mText += anEscape;
                } else if (anEscape == 'x' && aPos + 2 <= theLine.size() && HexDigitValue(theLine[aPos]) >= 0 &&
                           HexDigitValue(theLine[aPos + 1]) >= 0) {
                    // Two digits make one byte: \xe9 gives 14 * 16 + 9 = 233. aPos still stands on
                    // the first digit here, hence the step of 2 afterwards.
                    aToken.mText +=
                        static_cast<char>(HexDigitValue(theLine[aPos]) * 16 + HexDigitValue(theLine[aPos + 1]));
                    aPos += 2;
                } else {
                    *theError = "bad escape";
                    return false;
                }
            }
            if (!aClosed) {
                *theError = "unclosed quote";
                return false;
            }
            // Without this test "a""b" would pass as two tokens.
            if (aPos < theLine.size() && theLine[aPos] != ' ') {
                *theError = "no space after a quoted string";
                return false;
            }
        } else {
            size_t anEnd = theLine.find_first_of(" \"", aPos);
            if (anEnd == std::string_view::npos)
                anEnd = theLine.size();
            aToken.mText.assign(theLine.substr(aPos, anEnd - aPos));
            aPos = anEnd;
            if (aPos < theLine.size() && theLine[aPos] == '"') {
                *theError = "quote inside a word";
                return false;
            }
        }
        theTokens->push_back(std::move(aToken));
    }
    return true;
}

bool ParseNumber(const std::string& theText, uint32_t* theValue)
{
    // Ten digits are enough for 4294967295, and the largest text let through, 9999999999, cannot
    // overflow the 64-bit sum, so the range test after the loop sees the true value.
    if (theText.empty() || theText.size() > 10)
        return false;
    uint64_t aValue = 0;
    for (char aChar : theText) {
        if (aChar < '0' || aChar > '9')
            return false;
        aValue = aValue * 10 + static_cast<uint64_t>(aChar - '0');
    }
    if (aValue > 0xFFFFFFFFu)
        return false;
    *theValue = static_cast<uint32_t>(aValue);
    return true;
}

// Each pair of digits gives a byte, so an odd count is refused. theBytes may be left partly filled
// on failure; ParseKeys then drops the entry it belongs to.
bool ParseHex(const std::string& theText, std::string* theBytes)
{
    if (theText.size() % 2 != 0)
        return false;
    theBytes->clear();
    theBytes->reserve(theText.size() / 2);
    for (size_t i = 0; i < theText.size(); i += 2) {
        int aHigh = HexDigitValue(theText[i]);
        int aLow = HexDigitValue(theText[i + 1]);
        if (aHigh < 0 || aLow < 0)
            return false;
        theBytes->push_back(static_cast<char>(aHigh * 16 + aLow));
    }
    return true;
}

} // namespace

const char* RegistryResultName(RegistryResult theResult)
{
    switch (theResult) {
    case RegistryResult::Ok:
        return "Ok";
    case RegistryResult::Absent:
        return "Absent";
    case RegistryResult::WrongType:
        return "WrongType";
    case RegistryResult::BadName:
        return "BadName";
    case RegistryResult::WriteFailed:
        return "WriteFailed";
    }
    return "?";
}

// An empty path and a leading, trailing or doubled backslash fail, since each yields an empty name
// and a key needs one: "a\\b" splits into "a", "" and "b".
bool IsValidRegistryKeyPath(const std::string& theKeyPath)
{
    size_t aDepth = 0;
    size_t aStart = 0;
    for (;;) {
        size_t anEnd = theKeyPath.find('\\', aStart);
        if (!IsValidName(theKeyPath.substr(aStart, anEnd == std::string::npos ? std::string::npos : anEnd - aStart),
                         false))
            return false;
        if (++aDepth > kMaxKeyDepth)
            return false;
        if (anEnd == std::string::npos)
            return true;
        aStart = anEnd + 1;
    }
}

bool IsValidRegistryValueName(const std::string& theName)
{
    return IsValidName(theName, true);
}

RegistryStore::RegistryStore(std::string theFilePath) : mFilePath(std::move(theFilePath)) { }

bool RegistryStore::SplitKeyPath(const std::string& theKeyPath, std::vector<std::string>* theNames)
{
    if (!IsValidRegistryKeyPath(theKeyPath))
        return false;
    theNames->clear();
    size_t aStart = 0;
    for (;;) {
        size_t anEnd = theKeyPath.find('\\', aStart);
        if (anEnd == std::string::npos) {
            theNames->push_back(theKeyPath.substr(aStart));
            return true;
        }
        theNames->push_back(theKeyPath.substr(aStart, anEnd - aStart));
        aStart = anEnd + 1;
    }
}

// Adds the key and each one above it: {"A", "B"} adds "a", then "a\b". A key already there keeps
// its values and its first spelling, even when theNames spells it differently.
void RegistryStore::AddKey(KeyMap* theKeys, const std::vector<std::string>& theNames)
{
    // Every key above is there too, as on the real thing.
    for (size_t aDepth = 1; aDepth <= theNames.size(); ++aDepth) {
        std::vector<std::string> aNames(theNames.begin(), theNames.begin() + static_cast<std::ptrdiff_t>(aDepth));
        std::string aFolded = FoldPath(aNames);
        if (theKeys->find(aFolded) == theKeys->end())
            (*theKeys)[aFolded].mNames = std::move(aNames);
    }
}

// The text follows map order, so equal content gives equal text, which SaveKeys relies on to see
// whether anything changed. A number Width of 800 under key A comes out as the header, key "A",
// value "Width" number 800, and end, each on its own line.
std::string RegistryStore::SerializeKeys(const KeyMap& theKeys)
{
    std::string aText = std::string(kHeader) + "\n";
    for (const auto& [aFolded, aKey] : theKeys) {
        aText += "key";
        for (const std::string& aName : aKey.mNames) {
            aText += ' ';
            AppendQuoted(&aText, aName);
        }
        aText += '\n';
        for (const auto& [aFoldedName, anEntry] : aKey.mValues) {
            aText += "value ";
            AppendQuoted(&aText, anEntry.mName);
            const RegistryValue& aValue = anEntry.mValue;
            switch (aValue.mType) {
            case RegistryType::Number:
                aText += " number " + std::to_string(aValue.mNumber);
                break;
            case RegistryType::String:
                aText += " string ";
                AppendQuoted(&aText, aValue.mData);
                break;
            case RegistryType::Bytes:
                aText += " bytes";
                // Empty data writes the word bytes alone; ParseKeys takes the missing fourth token
                // as zero bytes.
                if (!aValue.mData.empty()) {
                    aText += ' ';
                    size_t aStart = aText.size();
                    aText.resize(aStart + 2 * aValue.mData.size());
                    for (size_t i = 0; i < aValue.mData.size(); ++i) {
                        unsigned char aByte = static_cast<unsigned char>(aValue.mData[i]);
                        aText[aStart + 2 * i] = kHexDigits[aByte >> 4];
                        aText[aStart + 2 * i + 1] = kHexDigits[aByte & 15];
                    }
                }
                break;
            }
            aText += '\n';
        }
    }
    // This line shows that the file is whole: ParseKeys refuses a text cut off before it.
    aText += "end\n";
    return aText;
}

// Builds into aKeys and hands it over only at the end, so theKeys is unchanged after a failure.
// theError describes the first fault, with its line number when it lies in a line.
bool RegistryStore::ParseKeys(const std::string& theText, KeyMap* theKeys, std::string* theError)
{
    KeyMap aKeys;
    Key* aCurrent = nullptr;
    bool anEnded = false;
    size_t aLineNumber = 0;
    size_t aPos = 0;
    std::vector<Token> aTokens;
    auto aFail = [&](const std::string& theWhat) {
        *theError = theWhat + " on line " + std::to_string(aLineNumber);
        return false;
    };
    while (aPos < theText.size()) {
        ++aLineNumber;
        size_t anEnd = theText.find('\n', aPos);
        if (anEnd == std::string::npos)
            return aFail("line without its end");
        std::string_view aLine = std::string_view(theText).substr(aPos, anEnd - aPos);
        aPos = anEnd + 1;
        if (anEnded)
            return aFail("text after the end");
        // Tabs and '\r' fail here too, so a file saved with "\r\n" line ends is refused as a
        // whole.
        for (char aChar : aLine) {
            unsigned char aByte = static_cast<unsigned char>(aChar);
            if (aByte < 32 || aByte > 126)
                return aFail("byte " + std::to_string(aByte) + " outside the text");
        }
        if (aLineNumber == 1) {
            if (aLine != kHeader)
                return aFail("not a registry store (header)");
            continue;
        }
        std::string aReason;
        if (!TokenizeFrom(aLine, &aTokens, &aReason))
            return aFail(aReason);
        if (aTokens.empty() || aTokens[0].mQuoted)
            return aFail("no item");
        const std::string& anItem = aTokens[0].mText;
        if (anItem == "end") {
            if (aTokens.size() != 1)
                return aFail("text after end");
            anEnded = true;
        } else if (anItem == "key") {
            // The first token is the word key itself, so the depth is one less than the token
            // count.
            if (aTokens.size() < 2 || aTokens.size() - 1 > kMaxKeyDepth)
                return aFail("bad key depth");
            std::vector<std::string> aNames;
            for (size_t i = 1; i < aTokens.size(); ++i) {
                if (!aTokens[i].mQuoted || !IsValidName(aTokens[i].mText, false))
                    return aFail("bad key name");
                aNames.push_back(aTokens[i].mText);
            }
            AddKey(&aKeys, aNames);
            // Value lines go to this key until the next key line. A key listed twice is no error:
            // its values are merged, and only a repeated value name is refused.
            aCurrent = &aKeys[FoldPath(aNames)];
        } else if (anItem == "value") {
            if (aCurrent == nullptr)
                return aFail("value outside a key");
            if (aTokens.size() < 3 || !aTokens[1].mQuoted || !IsValidName(aTokens[1].mText, true) || aTokens[2].mQuoted)
                return aFail("bad value");
            Entry anEntry;
            anEntry.mName = aTokens[1].mText;
            const std::string& aType = aTokens[2].mText;
            if (aType == "number") {
                anEntry.mValue.mType = RegistryType::Number;
                if (aTokens.size() != 4 || aTokens[3].mQuoted ||
                    !ParseNumber(aTokens[3].mText, &anEntry.mValue.mNumber))
                    return aFail("bad number");
            } else if (aType == "string") {
                anEntry.mValue.mType = RegistryType::String;
                if (aTokens.size() != 4 || !aTokens[3].mQuoted)
                    return aFail("bad string");
                anEntry.mValue.mData = aTokens[3].mText;
            } else if (aType == "bytes") {
                anEntry.mValue.mType = RegistryType::Bytes;
                if (aTokens.size() > 4 ||
                    (aTokens.size() == 4 && (aTokens[3].mQuoted || !ParseHex(aTokens[3].mText, &anEntry.mValue.mData))))
                    return aFail("bad bytes");
            } else {
                return aFail("unknown type");
            }
            // Compared folded, as "Width" and "WIDTH" are one value in the map.
            std::string aFolded = FoldCase(anEntry.mName);
            if (aCurrent->mValues.count(aFolded) != 0)
                return aFail("value given twice");
            aCurrent->mValues.emplace(aFolded, std::move(anEntry));
        } else {
            return aFail("unknown item");
        }
    }
    if (aLineNumber == 0) {
        *theError = "empty file";
        return false;
    }
    if (!anEnded) {
        *theError = "no end line (cut short?)";
        return false;
    }
    *theKeys = std::move(aKeys);
    return true;
}

// Drops whatever was in memory, unsaved changes included. Missing leaves an empty store that can
// be written, and so does Damaged once the file has been moved aside; Unreadable leaves an empty
// store that refuses changes.
RegistryStore::LoadResult RegistryStore::Load()
{
    std::lock_guard<std::mutex> aLock(mMutex);
    mKeys.clear();
    mLastError.clear();
    mReadOnly = false;
    mUnsaved = false;
    mFlushFailing = false;
    if (!FileExists(mFilePath))
        return LoadResult::Missing;

    std::vector<uint8_t> aData;
    std::string anError;
    // The size is checked before anything is read: a huge file would cost its size in memory.
    bool aRead = ReadWholeFile(mFilePath, &aData, &anError, kMaxFileSize);
    // errno is looked at only after a failed read and before another call can change it. A file
    // that is too large counts as damaged, not as unreadable, so it is moved aside.
    bool aTooLarge = !aRead && errno == EFBIG;
    if (!aRead && !aTooLarge) {
        // Whatever is there is not ours to replace blindly.
        mReadOnly = true;
        mLastError = anError;
        return LoadResult::Unreadable;
    }
    KeyMap aKeys;
    if (aRead && ParseKeys(std::string(aData.begin(), aData.end()), &aKeys, &anError)) {
        mKeys = std::move(aKeys);
        return LoadResult::Loaded;
    }
    if (aTooLarge)
        anError = "file too large";

    // Kept beside it under a name no earlier kept copy has: NAME.damaged, NAME.damaged.2 ...
    std::string aDamaged;
    bool aKept = KeepFileAside(mFilePath, &aDamaged);
    mLastError = "damaged registry store '" + mFilePath + "': " + anError;
    if (aKept) {
        mLastError += "; kept as '" + aDamaged + "'";
    } else {
        // It could not be moved aside: keep it where it is and write nothing over it.
        mReadOnly = true;
        mLastError += "; could not be kept aside, the store will not be written";
    }
    return LoadResult::Damaged;
}

// A change: saved at once, or kept for the next Flush.
RegistryResult RegistryStore::SaveKeys(KeyMap&& theKeys)
{
    if (mReadOnly) {
        mLastError = "registry store '" + mFilePath + "' could not be read, so it is not written over";
        return RegistryResult::WriteFailed;
    }
    // While saves are deferred, a failed Flush makes further changes fail too, so callers learn of
    // it; this lasts until a Flush succeeds or Load resets the store.
    if (mDeferred) {
        if (mFlushFailing)
            return RegistryResult::WriteFailed; // mLastError still says why
        // Comparing the texts means that writing a value it already has leaves mUnsaved as it was
        // and spares the next Flush a needless save.
        if (SerializeKeys(theKeys) != SerializeKeys(mKeys)) {
            mKeys = std::move(theKeys);
            mUnsaved = true;
        }
        return RegistryResult::Ok;
    }
    return CommitKeys(std::move(theKeys));
}

// Writes theKeys as the file and, when that worked, makes them the store's content.
RegistryResult RegistryStore::CommitKeys(KeyMap&& theKeys)
{
    if (mReadOnly) {
        mLastError = "registry store '" + mFilePath + "' could not be read, so it is not written over";
        return RegistryResult::WriteFailed;
    }
    std::string aText = SerializeKeys(theKeys);
    std::string anError;
    if (!MakeParentDirectories(mFilePath) || !WriteFileAtomic(mFilePath, aText, &anError)) {
        mLastError = anError.empty() ? "cannot make the folder of '" + mFilePath + "'" : anError;
        return RegistryResult::WriteFailed;
    }
    ++mSaveCount;
    // Done only after the file is written, so a failed save leaves the former content in place.
    mKeys = std::move(theKeys);
    return RegistryResult::Ok;
}

void RegistryStore::SetDeferredSaves(bool theDeferred)
{
    {
        // The inner block frees mMutex before Flush, which takes it again. If that Flush fails,
        // HasUnsavedChanges and LastError show it.
        std::lock_guard<std::mutex> aLock(mMutex);
        mDeferred = theDeferred;
    }
    if (!theDeferred)
        Flush();
}

RegistryResult RegistryStore::Flush()
{
    std::lock_guard<std::mutex> aLock(mMutex);
    if (!mUnsaved)
        return RegistryResult::Ok;
    // A copy, because CommitKeys moves its argument into mKeys; moving mKeys into itself could
    // lose its content.
    KeyMap aKeys = mKeys;
    RegistryResult aResult = CommitKeys(std::move(aKeys));
    mUnsaved = aResult != RegistryResult::Ok;
    mFlushFailing = aResult != RegistryResult::Ok;
    return aResult;
}

bool RegistryStore::HasUnsavedChanges() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    return mUnsaved;
}

int RegistryStore::SaveCount() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    return mSaveCount;
}

// theValue may be null to ask just whether the value exists, and is written only on Ok. An invalid
// path or name gives BadName; a missing key and a missing value both give Absent.
RegistryResult RegistryStore::Read(const std::string& theKeyPath, const std::string& theName,
                                   RegistryValue* theValue) const
{
    if (!IsValidRegistryKeyPath(theKeyPath) || !IsValidRegistryValueName(theName))
        return RegistryResult::BadName;
    // A valid path folds as its names do, the separators unchanged.
    const std::string aFolded = FoldCase(theKeyPath);
    std::lock_guard<std::mutex> aLock(mMutex);
    auto aKey = mKeys.find(aFolded);
    if (aKey == mKeys.end())
        return RegistryResult::Absent;
    auto anEntry = aKey->second.mValues.find(FoldCase(theName));
    if (anEntry == aKey->second.mValues.end())
        return RegistryResult::Absent;
    if (theValue != nullptr)
        *theValue = anEntry->second.mValue;
    return RegistryResult::Ok;
}

// Reads into a local value first, so theValue keeps its content on Absent, BadName and WrongType
// alike. Types are not converted: a stored number is not turned into text.
RegistryResult RegistryStore::ReadString(const std::string& theKeyPath, const std::string& theName,
                                         std::string* theValue) const
{
    RegistryValue aValue;
    RegistryResult aResult = Read(theKeyPath, theName, &aValue);
    if (aResult != RegistryResult::Ok)
        return aResult;
    if (aValue.mType != RegistryType::String)
        return RegistryResult::WrongType;
    if (theValue != nullptr)
        *theValue = aValue.mData;
    return RegistryResult::Ok;
}

RegistryResult RegistryStore::ReadNumber(const std::string& theKeyPath, const std::string& theName,
                                         uint32_t* theValue) const
{
    RegistryValue aValue;
    RegistryResult aResult = Read(theKeyPath, theName, &aValue);
    if (aResult != RegistryResult::Ok)
        return aResult;
    if (aValue.mType != RegistryType::Number)
        return RegistryResult::WrongType;
    if (theValue != nullptr)
        *theValue = aValue.mNumber;
    return RegistryResult::Ok;
}

RegistryResult RegistryStore::ReadBytes(const std::string& theKeyPath, const std::string& theName,
                                        std::string* theValue) const
{
    RegistryValue aValue;
    RegistryResult aResult = Read(theKeyPath, theName, &aValue);
    if (aResult != RegistryResult::Ok)
        return aResult;
    if (aValue.mType != RegistryType::Bytes)
        return RegistryResult::WrongType;
    if (theValue != nullptr)
        *theValue = aValue.mData;
    return RegistryResult::Ok;
}

// Makes the key, and those above it, when missing. The edits go to a copy of the map, so mKeys is
// untouched when SaveKeys refuses.
RegistryResult RegistryStore::Write(const std::string& theKeyPath, const std::string& theName,
                                    const RegistryValue& theValue)
{
    std::vector<std::string> aNames;
    if (!SplitKeyPath(theKeyPath, &aNames) || !IsValidRegistryValueName(theName))
        return RegistryResult::BadName;
    std::lock_guard<std::mutex> aLock(mMutex);
    KeyMap aKeys = mKeys;
    AddKey(&aKeys, aNames);
    Key& aKey = aKeys[FoldPath(aNames)];
    std::string aFolded = FoldCase(theName);
    auto anOld = aKey.mValues.find(aFolded);
    Entry anEntry;
    // An existing value keeps its first spelling: writing "WIDTH" over "Width" changes the data
    // and leaves the name "Width".
    anEntry.mName = anOld != aKey.mValues.end() ? anOld->second.mName : theName;
    anEntry.mValue = theValue;
    // SerializeKeys writes only the field that the type uses, so the other is cleared here instead
    // of holding data in memory that the file would not have.
    if (theValue.mType == RegistryType::Number)
        anEntry.mValue.mData.clear();
    else
        anEntry.mValue.mNumber = 0;
    aKey.mValues[aFolded] = std::move(anEntry);
    return SaveKeys(std::move(aKeys));
}

RegistryResult RegistryStore::WriteString(const std::string& theKeyPath, const std::string& theName,
                                          const std::string& theValue)
{
    RegistryValue aValue;
    aValue.mType = RegistryType::String;
    aValue.mData = theValue;
    return Write(theKeyPath, theName, aValue);
}

RegistryResult RegistryStore::WriteNumber(const std::string& theKeyPath, const std::string& theName, uint32_t theValue)
{
    RegistryValue aValue;
    aValue.mType = RegistryType::Number;
    aValue.mNumber = theValue;
    return Write(theKeyPath, theName, aValue);
}

RegistryResult RegistryStore::WriteBytes(const std::string& theKeyPath, const std::string& theName,
                                         const std::string& theValue)
{
    RegistryValue aValue;
    aValue.mType = RegistryType::Bytes;
    aValue.mData = theValue;
    return Write(theKeyPath, theName, aValue);
}

RegistryResult RegistryStore::CreateKey(const std::string& theKeyPath)
{
    std::vector<std::string> aNames;
    if (!SplitKeyPath(theKeyPath, &aNames))
        return RegistryResult::BadName;
    std::lock_guard<std::mutex> aLock(mMutex);
    // An existing key is a success with nothing to save, so SaveKeys and its refusals are not
    // reached.
    if (mKeys.count(FoldPath(aNames)) != 0)
        return RegistryResult::Ok;
    KeyMap aKeys = mKeys;
    AddKey(&aKeys, aNames);
    return SaveKeys(std::move(aKeys));
}

RegistryResult RegistryStore::DeleteValue(const std::string& theKeyPath, const std::string& theName)
{
    std::vector<std::string> aNames;
    if (!SplitKeyPath(theKeyPath, &aNames) || !IsValidRegistryValueName(theName))
        return RegistryResult::BadName;
    std::lock_guard<std::mutex> aLock(mMutex);
    std::string aPath = FoldPath(aNames);
    auto aKey = mKeys.find(aPath);
    if (aKey == mKeys.end() || aKey->second.mValues.count(FoldCase(theName)) == 0)
        return RegistryResult::Absent;
    KeyMap aKeys = mKeys;
    aKeys[aPath].mValues.erase(FoldCase(theName));
    return SaveKeys(std::move(aKeys));
}

// Deletes the key with the keys below it; those above stay, even if left empty.
RegistryResult RegistryStore::DeleteKey(const std::string& theKeyPath)
{
    std::vector<std::string> aNames;
    if (!SplitKeyPath(theKeyPath, &aNames))
        return RegistryResult::BadName;
    std::lock_guard<std::mutex> aLock(mMutex);
    std::string aPath = FoldPath(aNames);
    if (mKeys.count(aPath) == 0)
        return RegistryResult::Absent;
    KeyMap aKeys = mKeys;
    // The added separator keeps neighbours apart: deleting "a\b" takes "a\b\c" along but not
    // "a\bc".
    std::string aBelow = aPath + "\\";
    // The whole map is walked because the key and those below it need not be adjacent: "a b" sorts
    // between "a" and "a\b", a blank being less than a backslash.
    for (auto anIt = aKeys.begin(); anIt != aKeys.end();) {
        if (anIt->first == aPath || anIt->first.compare(0, aBelow.size(), aBelow) == 0)
            anIt = aKeys.erase(anIt);
        else
            ++anIt;
    }
    return SaveKeys(std::move(aKeys));
}

bool RegistryStore::KeyExists(const std::string& theKeyPath) const
{
    std::vector<std::string> aNames;
    if (!SplitKeyPath(theKeyPath, &aNames))
        return false;
    std::lock_guard<std::mutex> aLock(mMutex);
    return mKeys.count(FoldPath(aNames)) != 0;
}

// Names come back in the spelling first written, ordered by their folded form. The unnamed value
// gives an empty string; an invalid path or a missing key gives an empty list.
std::vector<std::string> RegistryStore::ValueNames(const std::string& theKeyPath) const
{
    std::vector<std::string> aResult;
    std::vector<std::string> aNames;
    if (!SplitKeyPath(theKeyPath, &aNames))
        return aResult;
    std::lock_guard<std::mutex> aLock(mMutex);
    auto aKey = mKeys.find(FoldPath(aNames));
    if (aKey != mKeys.end()) {
        for (const auto& [aFolded, anEntry] : aKey->second.mValues)
            aResult.push_back(anEntry.mName);
    }
    return aResult;
}

std::vector<std::string> RegistryStore::SubkeyNames(const std::string& theKeyPath) const
{
    std::vector<std::string> aResult;
    std::vector<std::string> aNames;
    if (!SplitKeyPath(theKeyPath, &aNames))
        return aResult;
    std::lock_guard<std::mutex> aLock(mMutex);
    std::string aBelow = FoldPath(aNames) + "\\";
    // Keys that start with aBelow stand side by side in the sorted map, so the walk can stop at
    // the first one that does not.
    for (auto anIt = mKeys.lower_bound(aBelow);
         anIt != mKeys.end() && anIt->first.compare(0, aBelow.size(), aBelow) == 0; ++anIt) {
        // Deeper keys share the prefix: for "a", the key "a\b" has 2 names and is listed, "a\b\c"
        // has 3 and is not.
        if (anIt->second.mNames.size() == aNames.size() + 1)
            aResult.push_back(anIt->second.mNames.back());
    }
    return aResult;
}

// Tells of the last failure: a later successful save does not clear it, Load does.
std::string RegistryStore::LastError() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    return mLastError;
}

std::string RegistryStore::Serialize() const
{
    std::lock_guard<std::mutex> aLock(mMutex);
    return SerializeKeys(mKeys);
}

// Replaces the content in memory only; the file is untouched and mUnsaved is not set, so the text
// reaches the file with the next change that is saved. Parsing is done before locking, and a
// failure leaves the store as it was.
bool RegistryStore::ParseText(const std::string& theText, std::string* theError)
{
    KeyMap aKeys;
    std::string anError;
    if (!ParseKeys(theText, &aKeys, &anError)) {
        if (theError != nullptr)
            *theError = anError;
        return false;
    }
    std::lock_guard<std::mutex> aLock(mMutex);
    mKeys = std::move(aKeys);
    return true;
}

} // namespace Platform
