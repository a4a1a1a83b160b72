// The crash report's pieces that need no crashed process: names of exceptions, the symbol map
// lookup, the fields a report carries to its reporter, and the upload that may send it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quib {

// The part of thePath after its last '\\' or '/'; the whole text when it has neither.
std::string FileNameOf(const std::string& thePath);

// The name of an exception code ("Access Violation" for 0xC0000005), or null for a code outside
// the table. The classic codes, plus 0x40000015 "Abort" for abort().
const char* ExceptionNameOf(uint32_t theCode);

// The exception code a signal stands for: SIGSEGV is an access violation (or a stack overflow when
// the fault lies at the stack pointer), SIGFPE's codes are the divide and float faults, SIGILL an
// illegal (or privileged) instruction, SIGBUS an in-page error (or a misaligned access),
// SIGTRAP a breakpoint, SIGABRT an abort. 0xE0000000 + the signal for any other.
uint32_t ExceptionCodeOfSignal(int theSignal, int theSignalCode, bool isStackOverflow);

// A symbol map (the fixed-column text tools/symbolmap writes, or a linker's map of that layout):
// symbols and source lines keyed by (section, offset).
class SymbolMap {
public:
    struct Line {
        std::string mSource;
        int32_t mLine = 0;
    };
    using Key = std::pair<uint32_t, uint32_t>;

    // Reads theText line by line; lines that fit none of the three forms are skipped.
    void Read(const std::string& theText);
    bool IsEmpty() const { return mSymbols.empty() && mLines.empty(); }

    // The symbol holding the address: the last one at or before it in the same section. Null
    // below a section's first symbol. theDisplacement gets the distance from its start.
    const std::string* FindSymbol(uint32_t theSection, uint32_t theOffset, uint32_t* theDisplacement) const;
    const Line* FindLine(uint32_t theSection, uint32_t theOffset, uint32_t* theDisplacement) const;

    std::map<Key, std::string> mSymbols;
    std::map<Key, Line> mLines;
};

// Every "SSSS:OOOOOOOO" address of theReport (four and eight hexadecimal digits) that falls in a
// symbol of theMap becomes the symbol's readable name, "+0x" and the displacement when it is not
// at the start, and the source line beneath when the map has one.
void LookupMapSymbol(std::string& theReport, const SymbolMap& theMap);

// A C++ name demangled; the name itself when it is not a mangled one.
std::string Demangle(const std::string& theName);

// The fields the crashed program leaves beside its report for the reporter: "name=value" lines,
// '%', CR and LF in values written as %25, %0D and %0A.
std::string WriteCrashFields(const std::map<std::string, std::string>& theFields);
std::map<std::string, std::string> ReadCrashFields(const std::string& theText);

// What a report upload sends: the form's fields in order, and the demo when the player chose it.
struct CrashUpload {
    std::vector<std::pair<std::string, std::string>> mFields;
    bool mWithDemo = false;
    std::string mDemo; // the demo file's bytes
};

// The most of a report, of the player's description and of any other field (the title, the
// product's name and version) that one upload sends. The
// handler writes reports of at most 64 KiB; symbol names may make them longer, but never by this
// much: only an edited or damaged report is cut.
constexpr size_t kCrashReportSent = 256 * 1024;
constexpr size_t kCrashUserTextSent = 2000;
constexpr size_t kCrashFieldSent = 200;
// theText when it has at most theLimit bytes; else its first part (cut at a line's end when one
// lies near the limit) and a line saying how many bytes were left out.
std::string CutForSending(const std::string& theText, size_t theLimit);

// The upload's form fields, in the order they are sent: username (empty), prod, version,
// buildnum, builddate, referid, usertext, errortitle, errortext; the texts cut to the limits above.
CrashUpload MakeCrashUpload(const std::map<std::string, std::string>& theCrashFields, const std::string& theUserText,
                            const std::string& theErrorTitle, const std::string& theErrorText);

// The multipart boundary: the classic one, lengthened until it occurs in no part.
std::string CrashBoundary(const CrashUpload& theUpload);
// The whole request: a multipart POST of the fields (and the demo as "venmoor.dmo") to
// "/brisvane_error.php" on theHost.
std::string CrashUploadRequest(const CrashUpload& theUpload, const std::string& theHost);

// "Please Wait" and " ." for each second, starting again after nine.
std::string CrashProgressText(int theSeconds);

} // namespace Quib
