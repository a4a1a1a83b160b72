// Live constants: a number written as M(2.5) or M1(16) in a source file can be changed while the
// program runs. Edit the literal, save the file, press Alt+R with the debug keys on: every source
// file with marked numbers is read again and each marked site uses its new literal from then on.
//
// Only builds with assertions (Debug, or no build type) carry the editor. Elsewhere the macros are
// the literals themselves and nothing of the store exists.
//
// One site per line and macro: use M for the first marked number on a line, M1 to M9 for more.
// The store keeps values by file and line, so a line added above a marked number moves it away
// from its value until the program is built again.
//
// In builds with the editor a marked number is read at run time, so it cannot stand where a
// constant expression is needed (an array bound, a template argument, a case label).
//
// Include this header only where marked numbers are used: it defines the macros M and M1 to M9.
#pragma once

#include <cstdint>

#if !defined(NDEBUG) && !defined(TESSELON_NO_LIVE_CONSTANTS)
#define TESSELON_LIVE_CONSTANTS 1
#else
#define TESSELON_LIVE_CONSTANTS 0
#endif

namespace Quib {

// What M() means without its literal: the integer 0.
inline constexpr int ModValLiteral()
{
    return 0;
}
template <typename T>
inline constexpr T ModValLiteral(T theLiteral)
{
    return theLiteral;
}

} // namespace Quib

#if TESSELON_LIVE_CONSTANTS

#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace Quib {

// One stored literal: an integer literal sets mIntValue, a floating-point one mDoubleValue.
struct ModValEntry {
    bool mIsSet = false;
    int32_t mIntValue = 0;
    double mDoubleValue = 0.0;
};

// The stored literals of one source file: mValues[slot][line] (slot 0 for M, k for Mk; lines
// counted from 1).
struct ModValRecord {
    const char* mMarker = nullptr; // the file's name as its first site gave it
    bool mReparsed = false;
    std::vector<ModValEntry> mValues[10];
};

// The store of live constants: every source file with marked sites, by name. Sites register
// their file on first use; Reparse reads the files again. Sites may be used on any thread.
class ModVal {
public:
    // The program's store.
    static ModVal& Store();

    // The record of theFileName (a source file's name as the compiler gave it), made on first use.
    // The record stays at its address for the life of the store.
    ModValRecord* GetSiteRecord(const char* theFileName);
    // Stores a literal at (theSlot, theLine) of theFileName's record.
    void SetValue(const char* theFileName, int theSlot, int theLine, int theInt, double theDouble);
    // The stored literal at (theSlot, theLine) of theRecord; false when none is stored there.
    bool GetValue(ModValRecord* theRecord, int theSlot, int theLine, ModValEntry* theEntry);

    // Reads every registered file again, in name order, when any of them changed since the program
    // was built or last re-read. True when one changed and all were read; failures and "no
    // change" are told in message boxes ("MODVAL ERROR!", "MODVAL ERROR", "MODVAL WARNING!").
    bool Reparse();
    // Reads one source text into theRecord (emptied first). False with the box's text in theError
    // for a second use of one macro on a line.
    static bool ParseSource(const std::string& theFileName, const std::string& theText, ModValRecord* theRecord,
                            std::string* theError);
    // The literal parsers, on the text right after a macro's '('. ParseInt: decimal or 0x
    // hexadecimal digits with an optional '-' in front, then ')'; an empty literal is 0.
    // ParseDouble: digits, an optional '.' and digits, an optional '-' in front and 'f' behind,
    // then ')'. False (and the value 0) for anything else.
    static bool ParseInt(const char* theText, int* theValue);
    static bool ParseDouble(const char* theText, double* theValue);

    // Where theFileName is on disk: an absolute name as it stands; a relative one (compilers
    // see sources relative to the build folder when a compiler cache rewrites their paths) below
    // the build folder, else below the source folder.
    static std::string SourcePath(const std::string& theFileName);

    // The newest modification time seen (seconds since 1970); 0 until the first Reparse, which
    // starts from the program file's own time. Tests set it.
    uint32_t mNewestTime = 0;
    // The program file whose time is the first Reparse's start (default: the running program).
    std::string mProgramPath;

private:
    std::mutex mMutex;
    std::map<std::string, ModValRecord> mRecords;
};

// One marked site: its file's record, its slot and line. Each use of a macro makes one, as a
// static of its own.
class ModValSite {
public:
    ModValSite(const char* theFileName, int theSlot, int theLine)
        : mRecord(ModVal::Store().GetSiteRecord(theFileName)), mSlot(theSlot), mLine(theLine)
    { }

    int Value() { return Value(0); }
    template <typename T>
    T Value(T theLiteral)
    {
        ModValEntry anEntry;
        if (!ModVal::Store().GetValue(mRecord, mSlot, mLine, &anEntry))
            return theLiteral;
        // A literal that changed kind (3 became 3.5) still gives its value; 0 is 0 in both.
        if constexpr (std::is_floating_point_v<T>)
            return anEntry.mIntValue != 0 ? static_cast<T>(anEntry.mIntValue) : static_cast<T>(anEntry.mDoubleValue);
        else
            return anEntry.mDoubleValue != 0.0 ? static_cast<T>(anEntry.mDoubleValue)
                                               : static_cast<T>(anEntry.mIntValue);
    }

private:
    ModValRecord* mRecord;
    int mSlot;
    int mLine;
};

} // namespace Quib

#define QUIB_MODVAL_SITE(theSlot, ...)                                                                                 \
    ([]() {                                                                                                            \
        static ::Quib::ModValSite aModValSite(__FILE__, theSlot, __LINE__);                                            \
        return aModValSite.Value(__VA_ARGS__);                                                                         \
    }())

#else

#define QUIB_MODVAL_SITE(theSlot, ...) (::Quib::ModValLiteral(__VA_ARGS__))

#endif

#define M(...) QUIB_MODVAL_SITE(0, __VA_ARGS__)
#define M1(...) QUIB_MODVAL_SITE(1, __VA_ARGS__)
#define M2(...) QUIB_MODVAL_SITE(2, __VA_ARGS__)
#define M3(...) QUIB_MODVAL_SITE(3, __VA_ARGS__)
#define M4(...) QUIB_MODVAL_SITE(4, __VA_ARGS__)
#define M5(...) QUIB_MODVAL_SITE(5, __VA_ARGS__)
#define M6(...) QUIB_MODVAL_SITE(6, __VA_ARGS__)
#define M7(...) QUIB_MODVAL_SITE(7, __VA_ARGS__)
#define M8(...) QUIB_MODVAL_SITE(8, __VA_ARGS__)
#define M9(...) QUIB_MODVAL_SITE(9, __VA_ARGS__)
