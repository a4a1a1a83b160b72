// A signed arbitrary-precision integer, just enough for the data-file signature check.
//
// The magnitude is kept in base 65536, least significant digit first, with leading zero digits
// trimmed (zero has no digits and is never negative). The methods are the plain schoolbook ones:
// the numbers in use are a few machine words long.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quib {

class BigInt {
public:
    BigInt(int theValue = 0); // NOLINT: implicit on purpose, BigInt(5) and 5 mean the same
    // Hexadecimal text, most significant digit first. Each character shifts the value left by 4
    // bits; '0'-'9', 'a'-'f', 'A'-'F' are digits and any other character counts as digit 0
    // ("1 0" is 256). The result is never negative.
    explicit BigInt(const std::string& theHexString);
    explicit BigInt(const char* theHexString) : BigInt(std::string(theHexString ? theHexString : "")) { }
    virtual ~BigInt() = default;
    BigInt(const BigInt&) = default;
    BigInt& operator=(const BigInt&) = default;

    // Equal magnitudes; the signs are NOT compared (-5 == 5).
    bool operator==(const BigInt& theOther) const { return mDigits == theOther.mDigits; }
    // Signed order.
    bool operator<(const BigInt& theOther) const;
    bool operator>(const BigInt& theOther) const { return theOther < *this; }
    bool operator<=(const BigInt& theOther) const { return !(theOther < *this); }
    bool operator>=(const BigInt& theOther) const { return !(*this < theOther); }

    BigInt operator+(const BigInt& theOther) const;
    BigInt operator-(const BigInt& theOther) const;
    BigInt operator-() const;
    BigInt operator*(const BigInt& theOther) const;
    // Remainder of DivMod: takes the dividend's sign.
    BigInt operator%(const BigInt& theDivisor) const;
    // Digit-wise OR of the magnitudes; never negative.
    BigInt operator|(const BigInt& theOther) const;

    // Truncating division by shift and subtract: the quotient's sign is the exclusive or of the
    // signs, the remainder has the dividend's sign (as C's / and %). A divisor of zero gives the
    // quotient 0 and the dividend as remainder. Either out pointer may be null.
    void DivMod(const BigInt& theDivisor, BigInt* theQuotient, BigInt* theRemainder) const;

    // The magnitude times 2^theBits, as a new value (same sign). A count of 0 or less changes nothing.
    BigInt ShiftLeft(int theBits) const;
    // Drops theBits low bits of the magnitude, in place. A count of 0 or less changes nothing;
    // shifting every bit out leaves a non-negative zero.
    void ShiftRight(int theBits);

    // Significant bits of the magnitude; 0 for zero.
    int BitLength() const;
    // this^theExponent mod theModulus by right-to-left binary exponentiation. An exponent of 0 or
    // below gives 1; a modulus of 0 or below gives 0.
    BigInt PowMod(const BigInt& theExponent, const BigInt& theModulus) const;

    bool IsZero() const { return mDigits.empty(); }
    bool IsNegative() const { return mNegative; }
    bool IsOdd() const { return !mDigits.empty() && (mDigits[0] & 1); }
    bool TestBit(int theBit) const;
    int GetLength() const { return static_cast<int>(mDigits.size()); } // digits in use
    uint16_t GetDigit(int theIndex) const { return mDigits[theIndex]; }

    // Upper-case hexadecimal text of the value, "-" first when negative, zero-padded on the left to
    // at least theMinDigits digits ("0" for zero with no padding asked).
    std::string ToHexString(int theMinDigits = 1) const;

private:
    using Digits = std::vector<uint16_t>;

    static int CompareMagnitudes(const Digits& theLeft, const Digits& theRight);
    static Digits AddMagnitudes(const Digits& theLeft, const Digits& theRight);
    // theLeft - theRight, where |theLeft| >= |theRight|.
    static Digits SubtractMagnitudes(const Digits& theLeft, const Digits& theRight);
    static BigInt FromMagnitude(Digits theDigits, bool theNegative);
    void TrimEnds();

    bool mNegative = false;
    Digits mDigits; // base 65536, least significant first, no leading zero digits
};

} // namespace Quib
