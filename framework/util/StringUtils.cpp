// String, number and path helpers shared by the whole program.
#include "framework/util/StringUtils.h"

#include "platform/Files.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Quib {

namespace {

// Both characters count on every system, and the path helpers below use this same test or its
// equivalent "\\/" search set, so a change to the set has to be made in each of them.
bool IsSeparator(char theChar)
{
    return theChar == '\\' || theChar == '/';
}

} // namespace

// One pass over the text: each digit multiplies the value so far by the radix and adds itself, and
// an 'x' switches the radix midway. "0x1F" runs 0, radix 16, 1, 31. The output is set to 0 first
// and written again only at the end, so a refusal leaves 0.
bool ParseInt(std::string theString, int* theIntVal)
{
    *theIntVal = 0;
    if (theString.empty())
        return false;

    size_t aStart = 0;
    bool aNegative = false;
    if (theString[0] == '-') {
        aNegative = true;
        aStart = 1;
    }

    // Unsigned arithmetic: the value wraps in 32 bits instead of overflowing.
    uint32_t aValue = 0;
    uint32_t aRadix = 10;
    for (size_t i = aStart; i < theString.size(); ++i) {
        char aChar = theString[i];
        int aDigit = -1;
        if (aRadix == 10 && aChar >= '0' && aChar <= '9')
            aDigit = aChar - '0';
        else if (aRadix == 16)
            aDigit = Platform::HexDigitValue(aChar);

        if (aDigit >= 0) {
            // The test for 'x' comes after the digit test, and aValue must still be 0: in "5x1"
            // the value is already 5, so the text is refused. Once the radix is 16, a second 'x'
            // stands past index 1 and is refused too.
            aValue = aValue * aRadix + static_cast<uint32_t>(aDigit);
        } else if ((aChar == 'x' || aChar == 'X') && i == 1 && aValue == 0) {
            aRadix = 16;
        } else {
            return false;
        }
    }

    // Negation in unsigned arithmetic is defined for every value: "-5" becomes 4294967291, which
    // the cast turns into -5, and "-2147483648" gets through without a signed overflow.
    if (aNegative)
        aValue = 0u - aValue;
    *theIntVal = static_cast<int>(aValue);
    return true;
}

// Digits are read by hand, so the decimal point is '.' whatever the C locale says. The part before
// the point is built by multiplying by 10, the part after it by adding shrinking fractions: "3.25"
// is 3 + 2 * 0.1 + 5 * 0.01.
bool ParseDouble(std::string theString, double* theDoubleVal)
{
    *theDoubleVal = 0.0;
    if (theString.empty())
        return false;

    size_t i = 0;
    bool aNegative = false;
    if (theString[0] == '-') {
        aNegative = true;
        i = 1;
    }

    double aValue = 0.0;
    for (; i < theString.size() && theString[i] != '.'; ++i) {
        char aChar = theString[i];
        if (aChar < '0' || aChar > '9')
            return false;
        aValue = aValue * 10.0 + (aChar - '0');
    }
    if (i < theString.size()) {
        double aFactor = 0.1;
        // Starts one past the '.', so a second '.' meets the digit test and the text is refused,
        // as with "1.2.3".
        for (++i; i < theString.size(); ++i) {
            char aChar = theString[i];
            if (aChar < '0' || aChar > '9')
                return false;
            aValue += (aChar - '0') * aFactor;
            aFactor *= 0.1;
        }
    }

    *theDoubleVal = aNegative ? -aValue : aValue;
    return true;
}

bool ParseHexInt(const std::string& theString, int* theValue)
{
    *theValue = 0;
    size_t aCount = theString.size();
    // Nine digits and more have no place in 32 bits (and would shift past them).
    if (aCount > 8)
        return false;

    uint32_t aValue = 0;
    for (size_t i = 0; i < aCount; ++i) {
        int aDigit = Platform::HexDigitValue(theString[i]);
        if (aDigit < 0) {
            *theValue = static_cast<int>(aValue);
            return false;
        }
        // Each digit goes straight to its final place, counted from the end of the text: "1F" is 1
        // << 4 | 15 << 0 = 31. With at most 8 digits the largest shift is 28.
        aValue |= static_cast<uint32_t>(aDigit) << (4 * (aCount - 1 - i));
    }
    *theValue = static_cast<int>(aValue);
    return true;
}

// The cast to unsigned char is needed: toupper is defined only for EOF and values an unsigned char
// can hold, and a plain char from 128 up may be negative.
std::string UpperCase(const std::string& theString)
{
    std::string aResult = theString;
    for (char& aChar : aResult)
        aChar = static_cast<char>(std::toupper(static_cast<unsigned char>(aChar)));
    return aResult;
}

std::string UpperCaseCopy(const std::string& theString)
{
    return UpperCase(theString);
}

std::string LowerCase(const std::string& theString)
{
    std::string aResult = theString;
    for (char& aChar : aResult)
        aChar = static_cast<char>(std::tolower(static_cast<unsigned char>(aChar)));
    return aResult;
}

std::string TrimSpaces(const std::string& theString)
{
    size_t aBegin = 0;
    size_t anEnd = theString.size();
    while (aBegin < anEnd && std::isspace(static_cast<unsigned char>(theString[aBegin])))
        ++aBegin;
    // Stopping at aBegin keeps a text of nothing but white space from running below its start; it
    // gives an empty result.
    while (anEnd > aBegin && std::isspace(static_cast<unsigned char>(theString[anEnd - 1])))
        --anEnd;
    return theString.substr(aBegin, anEnd - aBegin);
}

std::vector<std::string> SplitLines(const std::string& theText)
{
    std::vector<std::string> aLines;
    size_t aPos = 0;
    while (aPos < theText.size()) {
        size_t anEnd = theText.find('\n', aPos);
        if (anEnd == std::string::npos)
            anEnd = theText.size();
        std::string aLine = theText.substr(aPos, anEnd - aPos);
        if (!aLine.empty() && aLine.back() == '\r')
            aLine.pop_back();
        aLines.push_back(std::move(aLine));
        // Without a final '\n' this lands one past the size, which ends the loop just as well.
        // "a\r\n\nb" gives "a", "" and "b"; an empty text gives no lines at all.
        aPos = anEnd + 1;
    }
    return aLines;
}

int FindNoCase(const char* theString, const char* theSubString)
{
    if (theString == nullptr || theString[0] == '\0')
        return -1;
    if (theSubString == nullptr)
        theSubString = "";

    for (int aStart = 0; theString[aStart] != '\0'; ++aStart) {
        int i = 0;
        while (theSubString[i] != '\0' && theString[aStart + i] != '\0' &&
               std::tolower(static_cast<unsigned char>(theString[aStart + i])) ==
                   std::tolower(static_cast<unsigned char>(theSubString[i])))
            ++i;
        if (theSubString[i] == '\0')
            return aStart;
        // The text ran out while the substring still had characters left, and every later start
        // has even less text, so the search can stop: "abc" in "xab" ends here at start 1.
        if (theString[aStart + i] == '\0')
            return -1; // the rest of the text is shorter than the substring
    }
    return -1;
}

std::string FormatString(const char* theFormat, ...)
{
    va_list anArgs;
    va_start(anArgs, theFormat);
    std::string aResult = FormatStringV(theFormat, anArgs);
    va_end(anArgs);
    return aResult;
}

std::string FormatStringV(const char* theFormat, va_list theArgs)
{
    // Short texts are formatted on the stack. Longer ones get a heap buffer of the first capacity
    // in 320, 640, 1280, ... that holds them; the last capacity, 1,310,720, is the limit.
    constexpr int kStackSize = 160;
    constexpr int kLimit = 1310720;

    char aStackBuffer[kStackSize + 1];
    va_list anArgs;
    // vsnprintf uses up the list it is given, and a long text needs a second pass, so each pass
    // works on its own copy of theArgs.
    va_copy(anArgs, theArgs);
    int aLength = std::vsnprintf(aStackBuffer, sizeof(aStackBuffer), theFormat, anArgs);
    va_end(anArgs);
    // The buffer has one byte more than kStackSize for the terminating zero, so 160 characters
    // still fit and 161 go to the heap.
    if (aLength >= 0 && aLength <= kStackSize)
        return std::string(aStackBuffer, static_cast<size_t>(aLength));

    // glibc reports the length the whole output needs (not -1), so one heap attempt of the right
    // size does what repeated doubling would. A negative report is a formatting error (or output
    // beyond an int): then the largest buffer is tried and whatever was written is kept.
    int aCapacity = kLimit;
    if (aLength >= 0) {
        aCapacity = kStackSize * 2;
        // A length of 700 tries 320 and 640 and settles on 1280. The last doubling starts from
        // 655,360, the largest step below 1,000,000, and so ends exactly on kLimit.
        while (aCapacity < aLength && aCapacity < 1000000)
            aCapacity *= 2;
    }
    std::vector<char> aHeapBuffer(static_cast<size_t>(aCapacity) + 1, '\0');
    va_copy(anArgs, theArgs);
    int aSecondLength = std::vsnprintf(aHeapBuffer.data(), aHeapBuffer.size(), theFormat, anArgs);
    va_end(anArgs);
    // vsnprintf reports the full length even when it cut the output, so the count is held to the
    // capacity. After an error there is no count; the buffer was filled with zeros, so strnlen
    // finds where the written text ends.
    size_t aKept = aSecondLength >= 0 ? std::min<size_t>(static_cast<size_t>(aSecondLength), aCapacity)
                                      : ::strnlen(aHeapBuffer.data(), aCapacity);
    return std::string(aHeapBuffer.data(), aKept);
}

std::string GroupThousands(int64_t theValue)
{
    bool aNegative = theValue < 0;
    // The magnitude in unsigned arithmetic, which also holds that of INT64_MIN.
    uint64_t aMagnitude = aNegative ? 0 - static_cast<uint64_t>(theValue) : static_cast<uint64_t>(theValue);
    std::string aDigits = std::to_string(aMagnitude);

    std::string aResult;
    size_t aCount = aDigits.size();
    for (size_t i = 0; i < aCount; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // before '2' (6 left) and one before '5' (3 left). The sign is added after the loop, since
        // counting it as a digit would turn -123 into "-,123".
        if (i > 0 && (aCount - i) % 3 == 0)
            aResult += ',';
        aResult += aDigits[i];
    }
    return aNegative ? "-" + aResult : aResult;
}

std::string EscapeURL(const std::string& theString)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string aResult;
    aResult.reserve(theString.size());
    for (char aChar : theString) {
        unsigned char aByte = static_cast<unsigned char>(aChar);
        // '%' and '+' must be escaped themselves because the output gives them a meaning: "a b+c"
        // becomes "a+b%2Bc", where the two plus signs of a plain copy could not be told apart.
        if (aByte == 9 || aByte == 10 || aByte == 13 || aByte == '%' || aByte == '&' || aByte == '+' || aByte == '?') {
            aResult += '%';
            aResult += kHex[aByte >> 4];
            aResult += kHex[aByte & 15];
        } else if (aByte == ' ') {
            aResult += '+';
        } else {
            aResult += aChar;
        }
    }
    return aResult;
}

std::string CurrentDirectory()
{
    // The whole path, however long: a path cut at some length would name another folder.
    return Platform::CurrentDirectory();
}

// Takes components off the front of thePath and applies them to the base. "../data/x.txt" on
// "/games/tess" starts from "/games/tess/", ".." cuts it to "/games/", "data" makes it
// "/games/data/", and the remaining "x.txt" is appended.
std::string ResolvePath(const std::string& thePath, const std::string& theBaseDir)
{
    if (thePath.size() >= 2 && thePath[1] == ':')
        return thePath;

    char aSep = (thePath.find('\\') != std::string::npos || theBaseDir.find('\\') != std::string::npos) ? '\\' : '/';
    std::string aDrive;
    std::string aNewPath = theBaseDir;
    // With the drive set aside, a root is a single separator, which is what the size tests below
    // rely on; the drive is put back in front of the result.
    if (aNewPath.size() >= 2 && aNewPath[1] == ':') {
        aDrive = aNewPath.substr(0, 2);
        aNewPath.erase(0, 2);
    }
    if (!aNewPath.empty() && !IsSeparator(aNewPath.back()))
        aNewPath += aSep;

    std::string aRest = thePath;
    // An empty base has nothing to fold into, so the loop is skipped or ends there: "../../x" on
    // "a" uses up "a" with the first ".." and returns "../x".
    while (!aNewPath.empty()) {
        size_t aSepPos = aRest.find_first_of("\\/");
        // Only components followed by a separator are examined; the last one stays in aRest and is
        // appended as written.
        if (aSepPos == std::string::npos)
            break;
        std::string aComponent = aRest.substr(0, aSepPos);
        aRest.erase(0, aSepPos + 1);

        // A separator at the front, as in "/x", replaces the folders of the base but keeps its
        // drive: on "c:\\a" the result is "c:\\x".
        if (aComponent.empty()) {
            aNewPath = std::string(1, aSep); // the root of the drive
            break;
        }
        if (aComponent == ".")
            continue;
        if (aComponent == "..") {
            // aNewPath ends with a separator here; find the one before its last component.
            size_t aLastStart = 0;
            if (aNewPath.size() >= 2) {
                size_t aPrev = aNewPath.find_last_of("\\/", aNewPath.size() - 2);
                aLastStart = aPrev == std::string::npos ? 0 : aPrev + 1;
            }
            std::string aLast = aNewPath.substr(aLastStart, aNewPath.size() - 1 - aLastStart);
            // A relative base that already ends in ".." has no named folder to remove, so another
            // level is added: "../" becomes "../../".
            if (aLast == "..")
                aNewPath += std::string("..") + aSep;
            else if (aNewPath.size() > 1)
                aNewPath.erase(aLastStart);
            // else: ".." above the root stays at the root; the path never turns relative.
            continue;
        }
        aNewPath += aComponent;
        aNewPath += aSep;
        break;
    }

    std::string aResult = aDrive + aNewPath + aRest;
    for (char& aChar : aResult)
        if (IsSeparator(aChar))
            aChar = aSep;
    return aResult;
}

std::string AbsolutePath(const std::string& thePath)
{
    return ResolvePath(thePath, CurrentDirectory());
}

// A file directly under the root, such as "/x", also gives an empty text, the same as a name
// without a folder.
std::string DirectoryOf(const std::string& thePath)
{
    size_t aPos = thePath.find_last_of("\\/");
    if (aPos == std::string::npos)
        return std::string();
    return thePath.substr(0, aPos);
}

std::string RemoveTrailingSlash(const std::string& thePath)
{
    if (!thePath.empty() && IsSeparator(thePath.back()))
        return thePath.substr(0, thePath.size() - 1);
    return thePath;
}

// Parents have to exist before their children, so prefixes go from short to long: "a/b/c" asks for
// "a", "a/b", then the whole path. A leading separator is skipped because the prefix before it is
// empty.
void MakeDirectories(const std::string& thePath)
{
    // Both separators split: our own paths are written with '/' as often as with '\\'.
    for (size_t i = 0; i < thePath.size(); ++i) {
        if (IsSeparator(thePath[i]) && i > 0)
            Platform::MakeDirectory(thePath.substr(0, i));
    }
    Platform::MakeDirectory(thePath);
}

bool RemoveTree(const std::string& thePath)
{
    // Turns away the empty path and one-character ones such as "/" and "." before the platform
    // layer is called.
    if (thePath.size() < 2)
        return false;
    return Platform::RemoveTree(thePath);
}

uint32_t GetFileModifiedTime(const std::string& theFileName)
{
    int64_t aSeconds = 0;
    if (!Platform::GetModifiedTime(theFileName, &aSeconds))
        return 0;
    // The cast keeps the low 32 bits. A file stamped exactly at the epoch also yields 0, so
    // callers cannot tell it from a failed query.
    return static_cast<uint32_t>(aSeconds);
}

} // namespace Quib
