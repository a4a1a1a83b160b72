// Signed big integers in base 65536: schoolbook arithmetic, shift-and-subtract division.
#include "framework/util/BigInt.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace Quib {

// The arithmetic splits each number into a magnitude and a sign: static helpers compare, add and
// subtract bare digit vectors, and the operators decide the sign and wrap the result through
// FromMagnitude. That wrapping trims leading zero digits, which the rest relies on, because
// comparing, testing for zero and measuring bits all go by the vector's length. DivMod finds its
// quotient bit by bit from BitLength and TestBit, the remainder operator is built on it, and
// PowMod alternates products with that remainder.
BigInt::BigInt(int theValue)
{
    mNegative = theValue < 0;
    // Through int64 so that INT_MIN has a magnitude.
    uint64_t aMagnitude =
        mNegative ? static_cast<uint64_t>(-static_cast<int64_t>(theValue)) : static_cast<uint64_t>(theValue);
    mDigits.reserve(8);
    // Splits off the low 16 bits each time, so the least significant digit comes first: 70000
    // gives 0x1170, then 1. Zero never enters the loop and keeps no digits.
    while (aMagnitude != 0) {
        mDigits.push_back(static_cast<uint16_t>(aMagnitude & 0xFFFF));
        aMagnitude >>= 16;
    }
}

BigInt::BigInt(const std::string& theHexString)
{
    // Four bits per character: fill the digits from the last character backwards; a character
    // that is no hex digit counts as 0.
    const size_t aCount = theHexString.size();
    // Rounds up to one digit per four characters; "12345" needs two and becomes 0x2345, 0x0001.
    mDigits.assign((aCount + 3) / 4, 0);
    for (size_t i = 0; i < aCount; ++i) {
        // The last character has bit position 0. In "12345" the '1' lands at bit 16, the lowest
        // bit of the second digit.
        const size_t aBitPos = 4 * (aCount - 1 - i);
        mDigits[aBitPos / 16] |=
            static_cast<uint16_t>(std::max(Platform::HexDigitValue(theHexString[i]), 0) << (aBitPos % 16));
    }
    // Leading '0' characters, or characters counted as 0, may have left zero digits on top.
    TrimEnds();
}

// Restores the stored form after a change to the digits. Equality compares the vectors directly,
// so a leftover zero digit would make equal values differ.
void BigInt::TrimEnds()
{
    while (!mDigits.empty() && mDigits.back() == 0)
        mDigits.pop_back();
    // A negative zero would sort below zero in operator<, which looks at the signs first.
    if (mDigits.empty())
        mNegative = false;
}

// Takes raw digits that may have zeros on top; a negative sign passed with a zero magnitude is
// dropped.
BigInt BigInt::FromMagnitude(Digits theDigits, bool theNegative)
{
    BigInt aResult;
    aResult.mDigits = std::move(theDigits);
    aResult.mNegative = theNegative;
    aResult.TrimEnds();
    return aResult;
}

int BigInt::CompareMagnitudes(const Digits& theLeft, const Digits& theRight)
{
    // With no leading zeros, the longer vector is the larger number. Untrimmed input would give a
    // wrong order here.
    if (theLeft.size() != theRight.size())
        return theLeft.size() < theRight.size() ? -1 : 1;
    // Equal lengths: the first difference from the top digit down decides. The decrement sits in
    // the test because the index is unsigned.
    for (size_t i = theLeft.size(); i-- > 0;) {
        if (theLeft[i] != theRight[i])
            return theLeft[i] < theRight[i] ? -1 : 1;
    }
    return 0;
}

BigInt::Digits BigInt::AddMagnitudes(const Digits& theLeft, const Digits& theRight)
{
    const Digits& aLong = theLeft.size() >= theRight.size() ? theLeft : theRight;
    const Digits& aShort = theLeft.size() >= theRight.size() ? theRight : theLeft;
    Digits aSum;
    aSum.reserve(aLong.size() + 1);
    uint32_t aCarry = 0;
    for (size_t i = 0; i < aLong.size(); ++i) {
        // At most 0xFFFF + 0xFFFF + 1 = 0x1FFFF, so the carry is 0 or 1. Adding 1 to the single
        // digit 0xFFFF gives 0, then a new top digit 1.
        const uint32_t aValue = aLong[i] + (i < aShort.size() ? aShort[i] : 0u) + aCarry;
        aSum.push_back(static_cast<uint16_t>(aValue & 0xFFFF));
        aCarry = aValue >> 16;
    }
    if (aCarry)
        aSum.push_back(static_cast<uint16_t>(aCarry));
    return aSum;
}

// Subtracts digit by digit with a borrow. The caller must pass the larger magnitude on the left,
// since a borrow out of the top digit is dropped. The result may have zeros on top: 0x10000 - 1
// gives 0xFFFF, 0, which FromMagnitude trims.
BigInt::Digits BigInt::SubtractMagnitudes(const Digits& theLeft, const Digits& theRight)
{
    Digits aDifference;
    aDifference.reserve(theLeft.size());
    int32_t aBorrow = 0;
    for (size_t i = 0; i < theLeft.size(); ++i) {
        int32_t aValue = static_cast<int32_t>(theLeft[i]) - (i < theRight.size() ? theRight[i] : 0) - aBorrow;
        aBorrow = aValue < 0 ? 1 : 0;
        if (aValue < 0)
            aValue += 0x10000;
        aDifference.push_back(static_cast<uint16_t>(aValue));
    }
    return aDifference;
}

bool BigInt::operator<(const BigInt& theOther) const
{
    if (mNegative != theOther.mNegative)
        return mNegative;
    const int aCompare = CompareMagnitudes(mDigits, theOther.mDigits);
    // Among negatives the larger magnitude is the smaller value: -7 < -5.
    return mNegative ? aCompare > 0 : aCompare < 0;
}

BigInt BigInt::operator+(const BigInt& theOther) const
{
    if (mNegative == theOther.mNegative)
        return FromMagnitude(AddMagnitudes(mDigits, theOther.mDigits), mNegative);
    // Opposite signs: the larger magnitude minus the smaller, with the larger one's sign.
    if (CompareMagnitudes(mDigits, theOther.mDigits) >= 0)
        return FromMagnitude(SubtractMagnitudes(mDigits, theOther.mDigits), mNegative);
    // For 3 + -10 this is 10 - 3 with the minus of -10, so -7. Swapping the operands keeps the
    // larger one on the left, as SubtractMagnitudes requires.
    return FromMagnitude(SubtractMagnitudes(theOther.mDigits, mDigits), theOther.mNegative);
}

BigInt BigInt::operator-(const BigInt& theOther) const
{
    return *this + (-theOther);
}

BigInt BigInt::operator-() const
{
    BigInt aResult(*this);
    // Zero keeps its non-negative sign.
    if (!aResult.IsZero())
        aResult.mNegative = !aResult.mNegative;
    return aResult;
}

BigInt BigInt::operator*(const BigInt& theOther) const
{
    if (IsZero() || theOther.IsZero())
        return BigInt();
    // A product of m and n digits never needs more than m + n.
    Digits aProduct(mDigits.size() + theOther.mDigits.size(), 0);
    for (size_t j = 0; j < theOther.mDigits.size(); ++j) {
        uint32_t aCarry = 0;
        for (size_t i = 0; i < mDigits.size(); ++i) {
            // The largest case, 0xFFFF * 0xFFFF + 0xFFFF + 0xFFFF, is exactly 0xFFFFFFFF, so the
            // sum cannot overflow 32 bits.
            const uint32_t aValue = static_cast<uint32_t>(mDigits[i]) * theOther.mDigits[j] + aProduct[i + j] + aCarry;
            aProduct[i + j] = static_cast<uint16_t>(aValue & 0xFFFF);
            aCarry = aValue >> 16;
        }
        // Earlier rows ended one digit below this slot, so it is still 0 and can be assigned
        // rather than added to.
        aProduct[j + mDigits.size()] = static_cast<uint16_t>(aCarry);
    }
    return FromMagnitude(std::move(aProduct), mNegative != theOther.mNegative);
}

// Works on local results and writes the out values last, so an out pointer may point at this
// number or at the divisor. Example: 13 / 3 has b = 4 - 2 = 2 and starts with rest 13 >> 3 = 1.
// Bit 2 makes the rest 3, which sets quotient bit 2 and leaves 0; bits 1 and 0 then leave rest 1,
// so the result is 4 remainder 1.
void BigInt::DivMod(const BigInt& theDivisor, BigInt* theQuotient, BigInt* theRemainder) const
{
    BigInt aQuotient;
    BigInt aRemainder;
    // Past this test the divisor is no larger than the dividend, so b below cannot be negative.
    if (theDivisor.IsZero() || CompareMagnitudes(theDivisor.mDigits, mDigits) > 0) {
        aRemainder = *this;
    } else {
        // Long division one bit at a time, from bit b = BitLength(this) - BitLength(d) down to 0;
        // the remainder starts as the bits above b. Worked on the digit vectors in place.
        const int b = BitLength() - theDivisor.BitLength();
        BigInt aStart = FromMagnitude(mDigits, false);
        // Leaves one bit fewer than the divisor has, so the rest starts below the divisor. Each
        // step keeps it so, and therefore one subtraction per bit is enough.
        aStart.ShiftRight(b + 1);
        Digits aRest = std::move(aStart.mDigits);
        const Digits& aDivisor = theDivisor.mDigits;
        aRest.reserve(aDivisor.size() + 1);
        aQuotient.mDigits.assign(static_cast<size_t>(b / 16 + 1), 0);
        for (int i = b; i >= 0; --i) {
            // aRest = 2 * aRest + bit i of this
            uint16_t aCarry = TestBit(i) ? 1 : 0;
            for (uint16_t& aDigit : aRest) {
                const uint16_t aTop = static_cast<uint16_t>(aDigit >> 15);
                aDigit = static_cast<uint16_t>((aDigit << 1) | aCarry);
                aCarry = aTop;
            }
            // Also starts the rest when it was empty: the incoming bit becomes its first digit.
            if (aCarry)
                aRest.push_back(aCarry);
            if (CompareMagnitudes(aRest, aDivisor) >= 0) {
                aQuotient.mDigits[static_cast<size_t>(i / 16)] |= static_cast<uint16_t>(1u << (i % 16));
                // The same borrow scheme as SubtractMagnitudes, but written back into aRest to
                // avoid a new vector for each quotient bit.
                int32_t aBorrow = 0;
                for (size_t k = 0; k < aRest.size(); ++k) {
                    int32_t aValue = static_cast<int32_t>(aRest[k]) - (k < aDivisor.size() ? aDivisor[k] : 0) - aBorrow;
                    aBorrow = aValue < 0 ? 1 : 0;
                    aRest[k] = static_cast<uint16_t>(aValue + (aBorrow ? 0x10000 : 0));
                }
                // The comparison in the next step goes by length first, so the rest must be
                // trimmed again now.
                while (!aRest.empty() && aRest.back() == 0)
                    aRest.pop_back();
            }
        }
        aQuotient.TrimEnds();
        // -7 / 2 gives -3 with remainder -1: the signs differ for the quotient, and the remainder
        // follows the dividend.
        aQuotient.mNegative = !aQuotient.IsZero() && (mNegative != theDivisor.mNegative);
        aRemainder = FromMagnitude(std::move(aRest), mNegative);
    }
    if (theQuotient)
        *theQuotient = aQuotient;
    if (theRemainder)
        *theRemainder = aRemainder;
}

BigInt BigInt::operator%(const BigInt& theDivisor) const
{
    BigInt aRemainder;
    DivMod(theDivisor, nullptr, &aRemainder);
    return aRemainder;
}

BigInt BigInt::operator|(const BigInt& theOther) const
{
    // The shorter operand is read as if padded with zero digits. Signs are ignored: -5 | 2 is 7.
    Digits aResult(std::max(mDigits.size(), theOther.mDigits.size()), 0);
    for (size_t i = 0; i < aResult.size(); ++i)
        aResult[i] = static_cast<uint16_t>((i < mDigits.size() ? mDigits[i] : 0) |
                                           (i < theOther.mDigits.size() ? theOther.mDigits[i] : 0));
    return FromMagnitude(std::move(aResult), false);
}

BigInt BigInt::ShiftLeft(int theBits) const
{
    if (theBits <= 0 || IsZero())
        return *this;
    const size_t aWhole = static_cast<size_t>(theBits / 16);
    const int aPart = theBits % 16;
    // Whole digits of the shift become zeros at the low end; the remaining 0 to 15 bits are
    // handled by the carry. 0x8001 shifted by 17 gives the digits 0, 2, 1.
    Digits aResult(aWhole, 0);
    aResult.reserve(aWhole + mDigits.size() + 1);
    uint32_t aCarry = 0;
    for (uint16_t aDigit : mDigits) {
        const uint32_t aValue = (static_cast<uint32_t>(aDigit) << aPart) | aCarry;
        aResult.push_back(static_cast<uint16_t>(aValue & 0xFFFF));
        aCarry = aValue >> 16;
    }
    if (aCarry)
        aResult.push_back(static_cast<uint16_t>(aCarry));
    return FromMagnitude(std::move(aResult), mNegative);
}

void BigInt::ShiftRight(int theBits)
{
    if (theBits <= 0)
        return;
    const size_t aWhole = static_cast<size_t>(theBits / 16);
    if (aWhole >= mDigits.size()) {
        mDigits.clear();
        // With no digits left, this clears the sign.
        TrimEnds();
        return;
    }
    mDigits.erase(mDigits.begin(), mDigits.begin() + static_cast<std::ptrdiff_t>(aWhole));
    const int aPart = theBits % 16;
    // A part of 0 needs no further work, since dropping whole digits was the entire shift.
    if (aPart != 0) {
        for (size_t i = 0; i < mDigits.size(); ++i) {
            // Going upward, the next digit is still unshifted when its low bits are taken. 0x12345
            // >> 4 turns the digits 0x2345, 1 into 0x1234, 0.
            const uint32_t aHigh = i + 1 < mDigits.size() ? mDigits[i + 1] : 0u;
            mDigits[i] = static_cast<uint16_t>(((mDigits[i] >> aPart) | (aHigh << (16 - aPart))) & 0xFFFF);
        }
    }
    TrimEnds();
}

int BigInt::BitLength() const
{
    if (mDigits.empty())
        return 0;
    int aTop = 0;
    for (uint32_t aDigit = mDigits.back(); aDigit != 0; aDigit >>= 1)
        ++aTop;
    // Digits below the top count in full: 0x12345 has 16 + 1 = 17 bits. This needs a non-zero top
    // digit.
    return 16 * (static_cast<int>(mDigits.size()) - 1) + aTop;
}

bool BigInt::TestBit(int theBit) const
{
    // Bits above the stored digits read as 0; the sign plays no part.
    if (theBit < 0 || static_cast<size_t>(theBit / 16) >= mDigits.size())
        return false;
    return (mDigits[theBit / 16] >> (theBit % 16)) & 1;
}

BigInt BigInt::PowMod(const BigInt& theExponent, const BigInt& theModulus) const
{
    if (theModulus.IsZero() || theModulus.IsNegative())
        return BigInt();
    BigInt aResult(1);
    BigInt aBase(*this);
    BigInt anExponent(theExponent);
    // Takes the exponent's bits from the lowest up, reducing after each product to keep the
    // numbers short. For 3^5 mod 7 the result goes 1, 3, 3, 5 while the base goes 3, 2, 4, 2.
    while (anExponent > BigInt(0)) {
        if (anExponent.IsOdd())
            aResult = (aResult * aBase) % theModulus;
        anExponent.ShiftRight(1);
        aBase = (aBase * aBase) % theModulus;
    }
    return aResult;
}

std::string BigInt::ToHexString(int theMinDigits) const
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string aText;
    for (size_t i = mDigits.size(); i-- > 0;) {
        // Writes four characters for each digit, zeros included, so inner digits keep their place;
        // the surplus at the front is removed below.
        for (int aShift = 12; aShift >= 0; aShift -= 4)
            aText.push_back(kHex[(mDigits[i] >> aShift) & 0xF]);
    }
    const size_t aFirst = aText.find_first_not_of('0');
    aText.erase(0, aFirst == std::string::npos ? aText.size() : aFirst);
    // A minimum of 1 turns the empty text of zero into "0". The minus sign is not counted: -10
    // with four digits is "-000A".
    if (aText.size() < static_cast<size_t>(std::max(theMinDigits, 1)))
        aText.insert(0, static_cast<size_t>(std::max(theMinDigits, 1)) - aText.size(), '0');
    return mNegative ? "-" + aText : aText;
}

} // namespace Quib
