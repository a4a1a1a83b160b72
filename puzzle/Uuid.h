// Uuid: the 16-byte identifier of a puzzle, its text form and the order every keyed file uses.
#pragma once

#include <cstdint>
#include <string>

// Laid out as the classic 16-byte UUID record: Data1 (uint32), Data2 and Data3 (uint16) and eight
// single bytes, each number little-endian in mBytes. The bytes are the value; the accessors only
// decode them.
class Uuid {
public:
    uint8_t mBytes[16] = {};

    uint32_t Data1() const;
    uint16_t Data2() const;
    uint16_t Data3() const;

    bool IsNil() const;

    // The 36-character lower-case text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx": Data1, Data2 and
    // Data3 as numbers, then bytes 8-9 and 10-15 in memory order. Cannot fail.
    static std::string Uuid2String(const Uuid& theUuid);

    // Parses exactly that form (hex digits of either case, no braces, no blanks). Throws
    // Utility::Exception "Uuid::String2Uuid() : couldn't convert the string to a uuid" for a null
    // pointer or any other text.
    static Uuid String2Uuid(const char* theText);

    // Non-throwing form of String2Uuid for readers that must judge text before trusting it.
    static bool TryParse(const std::string& theText, Uuid* theUuid);

    // A new random (version 4, variant 1) uuid; only the data tools make new puzzles.
    static Uuid CreateUuid();

    friend bool operator==(const Uuid& a, const Uuid& b);
    friend bool operator!=(const Uuid& a, const Uuid& b) { return !(a == b); }
    // Not the text order: bytes 0-7 as a signed 64-bit little-endian number, then bytes 8-15 the
    // same way. Every file written from a map keyed by Uuid lists its records in this order.
    friend bool operator<(const Uuid& a, const Uuid& b);
};
