// String, number and path helpers shared by the whole program.
//
// All text is 8-bit characters in std::string. Every helper returns a new string and leaves its
// arguments alone; the number parsers return whether the whole text was valid and write the value
// through a pointer (0 on failure, except ParseHexInt, see there).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace Quib {

// Number parsing ---------------------------------------------------------------------------------

// An optional leading '-', then decimal digits, or hexadecimal digits after "0x"/"0X" (the 'x'
// must be the second character of the text, so "-0x10" is refused). "-" and "0x" alone give 0 and
// true; an empty text gives false. Values wrap in 32 bits without complaint.
bool ParseInt(std::string theString, int* theIntVal);

// An optional leading '-', decimal digits, optionally one '.' and more digits. No '+', no exponent,
// no spaces. ".5" is 0.5, "3." is 3.0, "-" is -0.0 (true); an empty text gives false.
bool ParseDouble(std::string theString, double* theDoubleVal);

// Bare hexadecimal digits, at most 8, no prefix or sign. An empty text gives true and 0. At the
// first character that is not a digit the result is false and the digits before it stay in the
// value, weighted by the full length ("12G4" leaves 0x1200). More than 8 digits: false and 0.
bool ParseHexInt(const std::string& theString, int* theValue);

// Case and trimming -----------------------------------------------------------------------------

// Each byte through toupper / tolower of the C library (so in the "C" locale only a-z / A-Z change).
std::string UpperCase(const std::string& theString);
std::string UpperCaseCopy(const std::string& theString); // the same as UpperCase
std::string LowerCase(const std::string& theString);

// Without leading and trailing bytes for which isspace holds (space, \t, \n, \v, \f, \r).
std::string TrimSpaces(const std::string& theString);

// The lines of a text, without their '\n' and one '\r' before it (files written on any system may
// end their lines with CR LF). A final '\n' ends the last line; it starts no empty one after it.
std::vector<std::string> SplitLines(const std::string& theText);

// Index of the first occurrence of theSubString in theString, comparing through tolower; -1 when
// there is none. An empty theString gives -1 even for an empty theSubString; an empty
// theSubString in a non-empty theString gives 0. Null pointers count as empty texts.
int FindNoCase(const char* theString, const char* theSubString);

// Formatting ------------------------------------------------------------------------------------

// printf-style formatting into a string. Output longer than 1,310,720 characters is cut there.
std::string FormatString(const char* theFormat, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* theFormat, va_list theArgs) __attribute__((format(printf, 1, 0)));

// Decimal digits with ',' between groups of three: 1234567 -> "1,234,567". A negative value
// keeps its '-' in front of the grouped digits.
std::string GroupThousands(int64_t theValue);

// Bytes 9, 10, 13 and '%', '&', '+', '?' become %XX (upper-case hex); a space becomes '+';
// everything else, bytes from 128 up included, is copied.
std::string EscapeURL(const std::string& theString);

// Paths and files -------------------------------------------------------------------------------
// Both '\\' and '/' separate wherever a path is split. The file system is reached through the
// platform file layer only.

// The working folder, absolute.
std::string CurrentDirectory();

// thePath made absolute against theBaseDir: leading "." and ".." components of thePath are folded
// into the base until the first ordinary component; every separator of the result becomes '\\'
// when either input holds a '\\', else '/'. A path with a drive ("c:...") comes back unchanged.
// "../data/x.txt" on "c:\\games\\tess" gives "c:\\games\\data\\x.txt".
std::string ResolvePath(const std::string& thePath, const std::string& theBaseDir);
std::string AbsolutePath(const std::string& thePath); // ResolvePath against CurrentDirectory()

// The text before the last separator; empty when there is none. "a/b\\c.txt" -> "a/b".
std::string DirectoryOf(const std::string& thePath);

// thePath without one trailing '\\' or '/'.
std::string RemoveTrailingSlash(const std::string& thePath);

// Creates every folder on thePath, each prefix before a separator first. Folders that exist and
// failures are ignored: the caller learns of a failure when it opens its file.
void MakeDirectories(const std::string& thePath);

// Removes the folder thePath with everything below it; true only when all of it went. Links are
// removed, never followed, and nothing outside the working folder is touched (such a path, or
// one shorter than two characters, is refused with false).
bool RemoveTree(const std::string& thePath);

// Last-write time in seconds since 1970-01-01 UTC, cut to 32 bits; 0 when the file is not there.
uint32_t GetFileModifiedTime(const std::string& theFileName);

} // namespace Quib
