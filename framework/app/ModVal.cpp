// The store of live constants and the re-reading of marked source files (builds with assertions only).
#include "framework/app/ModVal.h"

#if TESSELON_LIVE_CONSTANTS

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "framework/app/QuibApp.h"
#include "framework/util/StringUtils.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#ifndef TESSELON_MODVAL_SOURCE_DIR
// Keeps the numbers of marked source lines by file, slot and line, and fills them again from the
// sources while the program runs. A site fetches its file's record once through GetSiteRecord and
// then asks GetValue, which answers false until a literal is stored; the site then uses its
// compiled one. Reparse lists the records, finds each file with SourcePath and lets ParseSource
// replace its values. One mutex guards the records. ParseSource and the storing helpers do not
// lock, so SetValue and Reparse hold it around them.
#define TESSELON_MODVAL_SOURCE_DIR ""
#endif
#ifndef TESSELON_MODVAL_BUILD_DIR
#define TESSELON_MODVAL_BUILD_DIR ""
#endif

namespace Quib {

namespace {

// Slot 0 is M, slots 1 to 9 are M1 to M9. Must agree with the length of mValues in ModValRecord,
// which is indexed after a check against this number.
constexpr int kSlots = 10;

void Store(ModValRecord* theRecord, int theSlot, int theLine, int theInt, double theDouble)
{
    if (theSlot < 0 || theSlot >= kSlots || theLine < 1)
        return;
    std::vector<ModValEntry>& aValues = theRecord->mValues[theSlot];
    if (aValues.size() <= static_cast<size_t>(theLine))
        aValues.resize(static_cast<size_t>(theLine) + 1);
    ModValEntry& anEntry = aValues[static_cast<size_t>(theLine)];
    anEntry.mIsSet = true;
    anEntry.mIntValue = theInt;
    anEntry.mDoubleValue = theDouble;
}

// Dropping the entries drops their mIsSet marks, so the file's sites fall back to their compiled
// literals until new ones are stored.
void Empty(ModValRecord* theRecord)
{
    for (std::vector<ModValEntry>& aValues : theRecord->mValues)
        aValues.clear();
}

bool IsLetter(char theChar)
{
    // isalpha is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    return std::isalpha(static_cast<unsigned char>(theChar)) != 0;
}

// The slot of the macro whose '(' is at thePos of theLine, or -1 when no macro ends there.
int SlotAt(const std::string& theLine, size_t thePos)
{
    // The letter test keeps a longer name that ends in M from matching. The length test keeps the
    // look-back inside the line.
    if (thePos >= 2 && theLine[thePos - 1] == 'M' && !IsLetter(theLine[thePos - 2]))
        return 0;
    // In "x = M1(16)" the '(' is at 6, with '1' at 5, 'M' at 4 and a blank at 3: slot 1.
    if (thePos >= 3 && theLine[thePos - 1] >= '1' && theLine[thePos - 1] <= '9' && theLine[thePos - 2] == 'M' &&
        !IsLetter(theLine[thePos - 3]))
        return theLine[thePos - 1] - '0';
    return -1;
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char theChar)
{
    if (!std::isxdigit(static_cast<unsigned char>(theChar)))
        return -1;
    // Setting bit 0x20 turns a capital into its small letter, so 'F' and 'f' both give 15.
    return theChar <= '9' ? theChar - '0' : (theChar | 0x20) - 'a' + 10;
}

std::string ProgramPath(const std::string& theGiven)
{
    if (!theGiven.empty())
        return theGiven;
    if (gQuibApp != nullptr)
        return gQuibApp->GetProgramPath();
    return Platform::ProgramPath();
}

} // namespace

ModVal& ModVal::Store()
{
    static ModVal* sStore = new ModVal(); // never destroyed: sites may run in static destructors
    return *sStore;
}

ModValRecord* ModVal::GetSiteRecord(const char* theFileName)
{
    std::lock_guard<std::mutex> aLock(mMutex);
    auto anIt = mRecords.find(theFileName);
    if (anIt == mRecords.end()) {
        anIt = mRecords.emplace(theFileName, ModValRecord()).first;
        // Keeps the pointer and not a copy, so the name must outlive the store, as a __FILE__
        // literal does.
        anIt->second.mMarker = theFileName;
    }
    return &anIt->second;
}

void ModVal::SetValue(const char* theFileName, int theSlot, int theLine, int theInt, double theDouble)
{
    // Called before the lock is taken: GetSiteRecord locks the same mutex, which is not recursive.
    ModValRecord* aRecord = GetSiteRecord(theFileName);
    std::lock_guard<std::mutex> aLock(mMutex);
    Quib::Store(aRecord, theSlot, theLine, theInt, theDouble);
}

bool ModVal::GetValue(ModValRecord* theRecord, int theSlot, int theLine, ModValEntry* theEntry)
{
    // Refuses the same slots and lines as the storing helper, before anything is indexed.
    if (theSlot < 0 || theSlot >= kSlots || theLine < 1)
        return false;
    std::lock_guard<std::mutex> aLock(mMutex);
    const std::vector<ModValEntry>& aValues = theRecord->mValues[theSlot];
    if (static_cast<size_t>(theLine) >= aValues.size() || !aValues[static_cast<size_t>(theLine)].mIsSet)
        return false;
    *theEntry = aValues[static_cast<size_t>(theLine)];
    return true;
}

bool ModVal::ParseInt(const char* theText, int* theValue)
{
    *theValue = 0;
    const char* p = theText;
    bool aNegative = *p == '-';
    if (aNegative)
        ++p;
    // Unsigned arithmetic: a literal past the range of int (a colour such as 0xFFFF0000) wraps
    // instead of overflowing.
    uint32_t aValue = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        for (int aDigit; (aDigit = HexDigit(*p)) >= 0; ++p)
            aValue = aValue * 16 + static_cast<uint32_t>(aDigit);
    } else {
        for (; *p >= '0' && *p <= '9'; ++p)
            aValue = aValue * 10 + static_cast<uint32_t>(*p - '0');
    }
    // The literal must run right up to the ')'. "2.5)" stops at the '.' and fails, which leaves it
    // to ParseDouble.
    if (*p != ')')
        return false;
    // Negated while still unsigned: 5 becomes 4294967291, which is -5 as an int.
    if (aNegative)
        aValue = 0u - aValue;
    *theValue = static_cast<int>(aValue);
    return true;
}

bool ModVal::ParseDouble(const char* theText, double* theValue)
{
    *theValue = 0.0;
    const char* p = theText;
    bool aNegative = *p == '-';
    if (aNegative)
        ++p;
    // Collects just the digits and the point, so strtod never sees an exponent or other forms it
    // would accept. "-2.5f)" collects "2.5" and gives -2.5, while "1e5)" stops at the 'e' and
    // fails.
    std::string aNumber;
    for (; *p >= '0' && *p <= '9'; ++p)
        aNumber += *p;
    if (*p == '.') {
        aNumber += *p++;
        for (; *p >= '0' && *p <= '9'; ++p)
            aNumber += *p;
    }
    if (*p == 'f')
        ++p;
    if (*p != ')')
        return false;
    // The digits as checked above, converted by the C library for the nearest double.
    double aValue = aNumber.empty() || aNumber == "." ? 0.0 : std::strtod(aNumber.c_str(), nullptr);
    *theValue = aNegative ? -aValue : aValue;
    return true;
}

bool ModVal::ParseSource(const std::string& theFileName, const std::string& theText, ModValRecord* theRecord,
                         std::string* theError)
{
    Empty(theRecord);
    theRecord->mReparsed = true;
    int aLineNumber = 0;
    for (const std::string& aLine : SplitLines(theText)) {
        ++aLineNumber;
        // Starts afresh on each line, since a macro may be used once per line.
        bool aUsed[kSlots] = {};
        for (size_t aPos = aLine.find('('); aPos != std::string::npos; aPos = aLine.find('(', aPos + 1)) {
            int aSlot = SlotAt(aLine, aPos);
            if (aSlot < 0)
                continue;
            const char* aLiteral = aLine.c_str() + aPos + 1;
            int anInt = 0;
            double aDouble = 0.0;
            // The integer is tried first, and a failed try leaves 0. M(2.5) is therefore stored as
            // 0 and 2.5, and M(16) as 16 and 0.0, which lets a site tell the two kinds apart.
            if (!ModVal::ParseInt(aLiteral, &anInt) && !ModVal::ParseDouble(aLiteral, &aDouble))
                continue; // a name or an expression: not a literal to follow
            if (aUsed[aSlot]) {
                *theError = FormatString(
                    "ERROR in %s on line %d: If you want to use more than one M() value per line, you must use the "
                    "numbered macros (ie: M1(), M2(), M3(), etc), using each one a maximum of once per line.  "
                    "Alternatively, you may split up your statement into multiple lines.",
                    theFileName.c_str(), aLineNumber);
                // Literals found before this point stay stored; the file's later sites use their
                // compiled ones.
                return false;
            }
            aUsed[aSlot] = true;
            // Qualified because plain Store would name the static member of ModVal here.
            Quib::Store(theRecord, aSlot, aLineNumber, anInt, aDouble);
        }
    }
    return true;
}

std::string ModVal::SourcePath(const std::string& theFileName)
{
    if (theFileName.empty() || theFileName[0] == '/')
        return theFileName;
    const std::string aBuild = TESSELON_MODVAL_BUILD_DIR;
    // The name is tried unchanged first, because its "../" steps count from the build folder.
    if (!aBuild.empty() && Platform::FileExists(aBuild + "/" + theFileName))
        return aBuild + "/" + theFileName;
    // Below the source folder, without the steps up that led there from a build folder.
    std::string aRelative = theFileName;
    // "../../game/Board.cpp" becomes "game/Board.cpp". Only steps at the front are removed.
    while (aRelative.compare(0, 3, "../") == 0)
        aRelative.erase(0, 3);
    const std::string aSource = TESSELON_MODVAL_SOURCE_DIR;
    return aSource.empty() ? aRelative : aSource + "/" + aRelative;
}

bool ModVal::Reparse()
{
    // The program file's time stands for the build: sources saved after it count as changed.
    if (mNewestTime == 0)
        mNewestTime = GetFileModifiedTime(ProgramPath(mProgramPath));

    std::vector<std::pair<std::string, ModValRecord*>> aFiles;
    {
        // The list is copied so that the disk is read and boxes are shown without the lock. The
        // pointers stay good because a map does not move its records and none are erased.
        std::lock_guard<std::mutex> aLock(mMutex);
        for (auto& anEntry : mRecords)
            aFiles.emplace_back(anEntry.first, &anEntry.second);
    }

    bool aChanged = false;
    std::string aParsed;
    for (const auto& [aName, aRecord] : aFiles) {
        const std::string aPath = SourcePath(aName);
        uint32_t aTime = GetFileModifiedTime(aPath);
        // Rises to the newest time as the files go by. A file that is not newer is still read and
        // parsed below; the times only decide what is reported.
        if (aTime > mNewestTime) {
            mNewestTime = aTime;
            aChanged = true;
        }
        if (!aParsed.empty())
            aParsed += "\r\n  ";
        aParsed += aPath;

        std::vector<uint8_t> aBytes;
        bool aRead = Platform::ReadWholeFile(aPath, &aBytes);
        std::string anError;
        bool aGood = true;
        {
            // Held over emptying and refilling, so another thread never sees a half-filled record.
            std::lock_guard<std::mutex> aLock(mMutex);
            if (aRead) {
                aGood = ParseSource(aPath, std::string(aBytes.begin(), aBytes.end()), aRecord, &anError);
            } else {
                // An unreadable file loses its stored values, and its sites go back to their
                // compiled literals.
                Empty(aRecord);
                aRecord->mReparsed = true;
            }
        }
        if (!aRead) {
            Platform::ShowMessageBox("MODVAL ERROR!", "ERROR: Unable to open " + aPath + " for reparsing.",
                                     Platform::MessageBoxIcon::Error);
            // The first failure ends the run; files later in the list keep the values they had.
            return false;
        }
        if (!aGood) {
            Platform::ShowMessageBox("MODVAL ERROR", anError, Platform::MessageBoxIcon::Error);
            return false;
        }
    }
    if (aChanged) {
        Platform::DebugOutput(
            FormatString("Live constants read again from %d files\n", static_cast<int>(aFiles.size())));
        return true;
    }
    Platform::ShowMessageBox("MODVAL WARNING!",
                             "WARNING: No file changes detected.  Files parsed: \r\n  " +
                                 (aParsed.empty() ? std::string("none") : aParsed),
                             Platform::MessageBoxIcon::Warning);
    return false;
}

} // namespace Quib

#endif
