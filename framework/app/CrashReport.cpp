// Exception names, the symbol map and its lookup, the report's fields and its upload request.
#include "framework/app/CrashReport.h"

#include <csignal>
#include <cstdlib>
#include <cxxabi.h>
#include <set>

#include "framework/util/StringUtils.h"

namespace Quib {

namespace {

struct ExceptionEntry {
    uint32_t mCode;
    const char* mName;
};

// Rows are matched by whole value, so their order does not matter. Each code ExceptionCodeOfSignal
// picks for a signal it handles by name has a row here; a new code added there needs a row too, or
// ExceptionNameOf returns null for it. Zero is a named code, so it cannot serve as "no exception".
const ExceptionEntry kExceptions[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0x40000015, "Abort"},
};

// Reads exactly theCount hexadecimal digits at theStart. *theValue is written only on success, so
// callers may use it only after a true result.
bool HexDigits(const std::string& theText, size_t theStart, size_t theCount, uint32_t* theValue)
{
    // Checked before substr, which would throw for a start past the end and return fewer
    // characters than asked near the end.
    if (theStart + theCount > theText.size())
        return false;
    int aValue = 0;
    if (!ParseHexInt(theText.substr(theStart, theCount), &aValue))
        return false;
    *theValue = static_cast<uint32_t>(aValue);
    return true;
}

// Shared by FindSymbol and FindLine: finds the last entry of the section that starts at or before
// the offset. With entries at 0001:00001000 and 0001:00001200, looking up 0001:00001234 gives the
// second with displacement 0x34. There is no upper bound on the displacement, as the table holds
// starts but no sizes. The displacement is set only when an entry is found.
template <typename T>
const T* FindAtOrBefore(const std::map<SymbolMap::Key, T>& theTable, uint32_t theSection, uint32_t theOffset,
                        uint32_t* theDisplacement)
{
    auto it = theTable.upper_bound(SymbolMap::Key(theSection, theOffset));
    // Every entry lies after the address, or the table is empty; stepping back from begin() would
    // be undefined.
    if (it == theTable.begin())
        return nullptr;
    --it;
    // Keys sort by section first, so the entry before may be the last one of a lower section,
    // whose offset says nothing about this address.
    if (it->first.first != theSection)
        return nullptr;
    *theDisplacement = theOffset - it->first.second;
    return &it->second;
}

} // namespace

std::string FileNameOf(const std::string& thePath)
{
    // Both separators count, so Windows and POSIX paths work alike. A path that ends in a
    // separator gives an empty name.
    size_t aSlash = thePath.find_last_of("\\/");
    return aSlash == std::string::npos ? thePath : thePath.substr(aSlash + 1);
}

const char* ExceptionNameOf(uint32_t theCode)
{
    for (const ExceptionEntry& anEntry : kExceptions)
        if (anEntry.mCode == theCode)
            return anEntry.mName;
    // Null means the code has no row, as with the 0xE0000000 codes that ExceptionCodeOfSignal
    // makes for other signals; callers must check before printing.
    return nullptr;
}

// Translates a signal into the codes of kExceptions. theSignalCode is the signal's si_code, whose
// values overlap between signals, so it is read only inside the case of its own signal.
// isStackOverflow matters for SIGSEGV alone.
uint32_t ExceptionCodeOfSignal(int theSignal, int theSignalCode, bool isStackOverflow)
{
    switch (theSignal) {
    case SIGSEGV:
        return isStackOverflow ? 0xC00000FD : 0xC0000005;
    case SIGBUS:
        return theSignalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGFPE:
        switch (theSignalCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        // Takes in FPE_FLTINV as well as any code not listed above, such as that of a SIGFPE sent
        // by another process.
        default:
            return 0xC0000090;
        }
    case SIGILL:
        return theSignalCode == ILL_PRVOPC || theSignalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
        return 0x80000003;
    case SIGABRT:
        return 0x40000015;
    default:
        // Keeps the signal number readable in the low digits: signal 12 gives 0xE000000C.
        return 0xE0000000u + static_cast<uint32_t>(theSignal);
    }
}

// ---- Symbol map ---------------------------------------------------------------------------------------

void SymbolMap::Read(const std::string& theText)
{
    // The source file named by the latest "Line numbers" header. The rows below a header do not
    // repeat it, so it is carried from line to line; while it is empty, rows are ignored.
    std::string aSource;
    for (const std::string& aLine : SplitLines(theText)) {
        // Ends the whole read, not just this line; entries stored so far stay.
        if (aLine.size() > 4095)
            break; // as a line reader with a 4096-byte buffer would
        uint32_t aSection = 0;
        uint32_t anOffset = 0;
        if (aLine.size() > 22 && aLine[5] == ':') {
            // A symbol line has its section in columns 1 to 4, a colon in column 5, the offset in
            // columns 6 to 13 and the name from column 21 up to the next space. A later symbol at
            // the same address replaces the earlier one.
            if (HexDigits(aLine, 1, 4, &aSection) && HexDigits(aLine, 6, 8, &anOffset) && aLine[20] == ' ') {
                size_t aSpace = aLine.find(' ', 21);
                if (aSpace != std::string::npos)
                    mSymbols[Key(aSection, anOffset)] = aLine.substr(21, aSpace - 21);
            }
        } else if (aLine.compare(0, 12, "Line numbers") == 0) {
            size_t anOpen = aLine.find('(');
            // Searched from the right, so a path that itself contains parentheses is kept whole.
            size_t aClose = aLine.rfind(')');
            if (anOpen != std::string::npos)
                aSource =
                    aLine.substr(anOpen + 1, aClose == std::string::npos || aClose < anOpen ? std::string::npos
                                                                                            : aClose - anOpen - 1);
        } else if (!aSource.empty() && aLine.size() == 80) {
            // An 80-character row holds four entries of 20 columns: a line number in 6, a space,
            // the section in 4, a colon and the offset in 8, as in "    42 0001:00001A30". An
            // entry that does not parse is passed over without losing the others.
            for (size_t c = 0; c < 80; c += 20) {
                if (HexDigits(aLine, c + 7, 4, &aSection) && HexDigits(aLine, c + 12, 8, &anOffset))
                    mLines[Key(aSection, anOffset)] = Line{aSource, std::atoi(aLine.substr(c, 6).c_str())};
            }
        }
    }
}

const std::string* SymbolMap::FindSymbol(uint32_t theSection, uint32_t theOffset, uint32_t* theDisplacement) const
{
    return FindAtOrBefore(mSymbols, theSection, theOffset, theDisplacement);
}

const SymbolMap::Line* SymbolMap::FindLine(uint32_t theSection, uint32_t theOffset, uint32_t* theDisplacement) const
{
    return FindAtOrBefore(mLines, theSection, theOffset, theDisplacement);
}

std::string Demangle(const std::string& theName)
{
    int aStatus = 0;
    char* aText = abi::__cxa_demangle(theName.c_str(), nullptr, nullptr, &aStatus);
    if (aText == nullptr || aStatus != 0) {
        // Here the name was not a mangled one, such as "main", and is returned unchanged. Freeing
        // a null pointer does nothing.
        std::free(aText);
        return theName;
    }
    // __cxa_demangle allocates its result with malloc and leaves it to the caller, so the text is
    // copied before it is freed.
    std::string aResult = aText;
    std::free(aText);
    return aResult;
}

// Replaces in place each "ssss:oooooooo" address the map can name with its symbol and, if known,
// its source line. Colons without four hexadecimal digits before and eight after are left alone,
// as are addresses with no symbol.
void LookupMapSymbol(std::string& theReport, const SymbolMap& theMap)
{
    for (size_t j = theReport.find(':', 4); j != std::string::npos; j = theReport.find(':', j + 1)) {
        uint32_t aSection = 0;
        uint32_t anOffset = 0;
        if (j < 4 || !HexDigits(theReport, j - 4, 4, &aSection) || !HexDigits(theReport, j + 1, 8, &anOffset))
            continue;
        uint32_t aDisplacement = 0;
        const std::string* aName = theMap.FindSymbol(aSection, anOffset, &aDisplacement);
        if (aName == nullptr)
            continue;
        std::string aText = Demangle(*aName);
        if (aDisplacement != 0)
            aText += FormatString("+0x%X", aDisplacement);
        uint32_t aLineDisplacement = 0;
        if (const SymbolMap::Line* aLine = theMap.FindLine(aSection, anOffset, &aLineDisplacement))
            aText += FormatString("\r\n    %s line %d +0x%X", aLine->mSource.c_str(), aLine->mLine, aLineDisplacement);
        // The 13 characters are four digits, the colon and eight digits.
        theReport.replace(j - 4, 13, aText);
        // Moves to the last inserted character, so the search goes on just after it and never
        // looks at colons within a name like "A::B" or a path. An address at position 10 has j =
        // 14; replaced by 8 characters, it gives j = 17 and the next search starts at 18.
        j = j - 4 + aText.size() - 1;
    }
}

// ---- Fields ---------------------------------------------------------------------------------------------

std::string WriteCrashFields(const std::map<std::string, std::string>& theFields)
{
    // One "name=value" line per field. The percent sign is escaped along with the line breaks, so
    // a value that already contains "%0A" is written as "%250A" and comes back unchanged. Names
    // are not escaped, so they must hold no '=' or line feed.
    std::string aText;
    for (const auto& [aName, aValue] : theFields) {
        aText += aName + "=";
        for (char c : aValue) {
            if (c == '%')
                aText += "%25";
            else if (c == '\r')
                aText += "%0D";
            else if (c == '\n')
                aText += "%0A";
            else
                aText += c;
        }
        aText += "\n";
    }
    return aText;
}

std::map<std::string, std::string> ReadCrashFields(const std::string& theText)
{
    std::map<std::string, std::string> aFields;
    size_t aPos = 0;
    while (aPos < theText.size()) {
        size_t anEnd = theText.find('\n', aPos);
        std::string aLine = theText.substr(aPos, anEnd == std::string::npos ? std::string::npos : anEnd - aPos);
        aPos = anEnd == std::string::npos ? theText.size() : anEnd + 1;
        // The first '=' separates the two, so a value may contain more of them. Lines without one,
        // or with an empty name, are dropped.
        size_t anEquals = aLine.find('=');
        if (anEquals == std::string::npos || anEquals == 0)
            continue;
        std::string aValue;
        for (size_t i = anEquals + 1; i < aLine.size(); ++i) {
            // Each escape is decoded in a single pass, so "%250A" becomes "%0A" and is not decoded
            // again. compare shortens its range at the end of the line, so a lone '%' there is
            // kept as it is.
            if (aLine.compare(i, 3, "%25") == 0) {
                aValue += '%';
                i += 2;
            } else if (aLine.compare(i, 3, "%0D") == 0) {
                aValue += '\r';
                i += 2;
            } else if (aLine.compare(i, 3, "%0A") == 0) {
                aValue += '\n';
                i += 2;
            } else {
                aValue += aLine[i];
            }
        }
        aFields[aLine.substr(0, anEquals)] = aValue;
    }
    return aFields;
}

// ---- Upload ---------------------------------------------------------------------------------------------

std::string CutForSending(const std::string& theText, size_t theLimit)
{
    if (theText.size() <= theLimit)
        return theText;
    // Cut at the end of a line when one lies in the last quarter, and say what was left out.
    size_t anEnd = theText.rfind('\n', theLimit - 1);
    // With a limit of 100, a line feed at index 80 cuts after 81 bytes, while one at index 60 is
    // too far back and the cut falls at 100.
    anEnd = anEnd != std::string::npos && anEnd >= theLimit - theLimit / 4 ? anEnd + 1 : theLimit;
    // The note comes on top of the kept text, so the result can be longer than theLimit.
    return theText.substr(0, anEnd) +
           FormatString("\r\n(%zu more bytes left out: too long to send)\r\n", theText.size() - anEnd);
}

CrashUpload MakeCrashUpload(const std::map<std::string, std::string>& theCrashFields, const std::string& theUserText,
                            const std::string& theErrorTitle, const std::string& theErrorText)
{
    // A field missing from the crash fields becomes an empty value, so its part is still sent.
    auto aField = [&](const char* theName) {
        auto it = theCrashFields.find(theName);
        return it != theCrashFields.end() ? CutForSending(it->second, kCrashFieldSent) : std::string();
    };
    CrashUpload anUpload;
    anUpload.mFields = {
        {"username", ""},
        {"prod", aField("prod")},
        {"version", aField("version")},
        {"buildnum", aField("buildnum")},
        {"builddate", aField("builddate")},
        {"referid", aField("referid")},
        {"usertext", CutForSending(theUserText, kCrashUserTextSent)},
        {"errortitle", CutForSending(theErrorTitle, kCrashFieldSent)},
        {"errortext", CutForSending(theErrorText, kCrashReportSent)},
    };
    return anUpload;
}

std::string CrashBoundary(const CrashUpload& theUpload)
{
    // The boundary is the base alone when no part holds the base, else the base and the first
    // number (in hexadecimal) that follows the base nowhere. One pass over every part notes the
    // numbers that do follow it: each of the base's places adds at most the few numbers its next
    // hexadecimal digits spell, so the search stays linear however the parts are made.
    const std::string aBase = "---------------------------7d3e1f30eec";
    // Kept apart from aTaken, because the base may be followed by something that is no number:
    // aTaken then stays empty, yet the bare base cannot be used and the result ends in "0".
    bool isBaseFound = false;
    std::set<uint32_t> aTaken;
    auto aNote = [&](const std::string& thePart) {
        for (size_t aPos = thePart.find(aBase); aPos != std::string::npos; aPos = thePart.find(aBase, aPos + 1)) {
            isBaseFound = true;
            const size_t aStart = aPos + aBase.size();
            // "%x" writes no leading zero: a '0' stands for 0 alone.
            if (aStart < thePart.size() && thePart[aStart] == '0') {
                aTaken.insert(0);
                continue;
            }
            uint32_t aValue = 0;
            // Every prefix is taken, since a boundary also matches where it is only the start of
            // longer text: "1a3" rules out 1, 1a and 1a3. Eight digits are the most "%x" writes
            // for 32 bits.
            for (size_t i = aStart; i < thePart.size() && i < aStart + 8; ++i) {
                const char c = thePart[i];
                // Lower case only, as "%x" writes it; an upper-case digit ends the number.
                const int aDigit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                if (aDigit < 0)
                    break;
                aValue = aValue * 16 + static_cast<uint32_t>(aDigit);
                aTaken.insert(aValue);
            }
        }
    };
    for (const auto& aField : theUpload.mFields)
        aNote(aField.second);
    if (theUpload.mWithDemo)
        aNote(theUpload.mDemo);
    if (!isBaseFound)
        return aBase;
    // The set is in ascending order, so the first value that differs from the running count marks
    // the gap: 0, 1, 3 gives 2.
    uint32_t aFree = 0;
    for (uint32_t aValue : aTaken) {
        if (aValue != aFree)
            break;
        ++aFree;
    }
    return aBase + FormatString("%x", aFree);
}

std::string CrashUploadRequest(const CrashUpload& theUpload, const std::string& theHost)
{
    // Chosen from the final values, so theUpload must not change between here and the end of the
    // body.
    const std::string aBoundary = CrashBoundary(theUpload);
    std::string aBody;
    for (const auto& [aName, aValue] : theUpload.mFields)
        aBody +=
            "--" + aBoundary + "\r\nContent-Disposition: form-data; name=\"" + aName + "\"\r\n\r\n" + aValue + "\r\n";
    // The demo goes in as raw bytes with no encoding, which works because CrashBoundary has
    // searched it too.
    if (theUpload.mWithDemo)
        aBody += "--" + aBoundary +
                 "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"venmoor.dmo\"\r\n"
                 "Content-Type: application/octet-stream\r\n\r\n" +
                 theUpload.mDemo + "\r\n";
    aBody += "--" + aBoundary + "--\r\n";
    // The body is built first because Content-Length must give its exact size in bytes, closing
    // delimiter included.
    return "POST /brisvane_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + aBoundary +
           "\r\nUser-Agent: Mozilla/4.0 (compatible; venmoor)\r\nHost: " + theHost +
           "\r\nContent-Length: " + std::to_string(aBody.size()) + "\r\nConnection: close\r\n\r\n" + aBody;
}

std::string CrashProgressText(int theSeconds)
{
    std::string aText = "Please Wait";
    // The dots start over every ten seconds: 9 shows nine, 10 none, 23 three.
    for (int i = 0; i < theSeconds % 10; ++i)
        aText += " .";
    return aText;
}

} // namespace Quib
