// Tests of BigInt: fixed cases, then random values checked against the compiler's 128-bit integers.
#include "framework/util/BigInt.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using Quib::BigInt;

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Peels hex digits off the low end and puts each in front, so 0x1F gives F, then 1F. The loop
// tests at its end so that zero still yields "0". Capitals and no padding match what ToHexString
// returns, which lets the tests compare the two texts directly.
std::string Hex(u128 theValue)
{
    std::string aText;
    do {
        aText.insert(aText.begin(), "0123456789ABCDEF"[static_cast<int>(theValue & 0xF)]);
        theValue >>= 4;
    } while (theValue != 0);
    return aText;
}

// The standard streams cannot print 128-bit integers, so comparisons go through this text, which
// also makes failures readable. The lowest i128 must not be passed, as negating it overflows; the
// tests stay within 127 bits.
std::string Show(i128 theValue)
{
    return theValue < 0 ? "-" + Hex(static_cast<u128>(-theValue)) : Hex(static_cast<u128>(theValue));
}

// Builds the magnitude from hex text and then negates it, so the random tests also rely on the
// text constructor and unary minus.
BigInt ToBig(i128 theValue)
{
    const BigInt aMagnitude(Hex(static_cast<u128>(theValue < 0 ? -theValue : theValue)));
    return theValue < 0 ? -aMagnitude : aMagnitude;
}

// Digits are 16 bits wide with the lowest at index 0, so the walk starts at the top: 0x10000 has
// digits 1 and 0, giving (1 << 16) | 0. A zero has no digits and skips the loop. The magnitude
// must fit 127 bits.
i128 FromBig(const BigInt& theValue)
{
    u128 aMagnitude = 0;
    for (int i = theValue.GetLength() - 1; i >= 0; --i)
        aMagnitude = (aMagnitude << 16) | theValue.GetDigit(i);
    return theValue.IsNegative() ? -static_cast<i128>(aMagnitude) : static_cast<i128>(aMagnitude);
}

uint64_t TestSeed(const char* theTest)
{
    return TestSupport::Seed(theTest, 1217);
}

// All draws share one generator, so adding or reordering calls changes every later value for the
// same seed.
class RandomValues {
public:
    explicit RandomValues(uint64_t theSeed) : mRandom(theSeed) { }
    // A value of 0..theMaxBits bits (the length itself random, so small values are common).
    u128 Unsigned(int theMaxBits)
    {
        const int aBits = static_cast<int>(mRandom() % static_cast<uint64_t>(theMaxBits + 1));
        u128 aValue = (static_cast<u128>(mRandom()) << 64) | mRandom();
        // Shifting by the full 128 bits is undefined, hence the separate zero. With aBits 3 the
        // shift is 125, leaving 0..7.
        return aBits == 0 ? 0 : aValue >> (128 - aBits);
    }
    // theMaxBits may be at most 127, or the cast could already turn the value negative.
    i128 Signed(int theMaxBits)
    {
        const i128 aValue = static_cast<i128>(Unsigned(theMaxBits));
        return (mRandom() & 1) ? -aValue : aValue;
    }
    // Gives 0..theLimit - 1; theLimit must be positive.
    int Below(int theLimit) { return static_cast<int>(mRandom() % static_cast<uint64_t>(theLimit)); }

private:
    std::mt19937_64 mRandom;
};

int BitLength(u128 theValue)
{
    int aBits = 0;
    for (; theValue != 0; theValue >>= 1)
        ++aBits;
    return aBits;
}

} // namespace

TEST(BigIntTest, ConstructionFromTextAndIntegers)
{
    EXPECT_EQ(BigInt("00ff"), BigInt(255));
    EXPECT_EQ(BigInt("1 0"), BigInt(256)); // a non-digit still shifts, as digit 0
    EXPECT_EQ(BigInt("aBcD"), BigInt(0xABCD));
    EXPECT_EQ(BigInt("xyz").BitLength(), 0);
    EXPECT_FALSE(BigInt("").IsNegative());
    EXPECT_EQ(BigInt("").GetLength(), 0);
    EXPECT_EQ(BigInt(0).GetLength(), 0);
    EXPECT_FALSE(BigInt(0).IsNegative());
    EXPECT_EQ(BigInt("0000000000000000000000001").GetLength(), 1);
    // The magnitude 0x80000000 does not fit a positive 32-bit int, so this catches a constructor
    // that negates in that type.
    EXPECT_EQ(BigInt(INT32_MIN).ToHexString(), "-80000000");
    EXPECT_EQ(BigInt(-5).ToHexString(), "-5");
    EXPECT_EQ(BigInt("123456789abcdef0123").ToHexString(), "123456789ABCDEF0123");
    EXPECT_EQ(BigInt(0xAB).ToHexString(6), "0000AB");
    EXPECT_EQ(BigInt(0).ToHexString(), "0");
}

// Since == compares magnitudes, -5 and 5 are both equal and ordered. Comparing two BigInts with
// EXPECT_EQ therefore cannot reveal a wrong sign; checks that care go through text or FromBig.
TEST(BigIntTest, EqualityIgnoresTheSignButOrderDoesNot)
{
    EXPECT_TRUE(BigInt(-5) == BigInt(5));
    EXPECT_FALSE(BigInt(-5) == BigInt(6));
    EXPECT_TRUE(BigInt(-5) < BigInt(5));
    EXPECT_TRUE(BigInt(-6) < BigInt(-5));
    EXPECT_FALSE(BigInt(5) < BigInt(5));
    EXPECT_TRUE(BigInt(0xFFFF) < BigInt(0x10000));
}

TEST(BigIntTest, RemainderAndPowerExamples)
{
    struct Case {
        int mLeft, mRight, mRemainder;
    };
    for (const Case& aCase : {Case{1000, 7, 6}, Case{5, 7, 5}, Case{7, 7, 0}, Case{0, 7, 0}, Case{65536, 256, 0}})
        EXPECT_EQ(FromBig(BigInt(aCase.mLeft) % BigInt(aCase.mRight)), aCase.mRemainder)
            << aCase.mLeft << " % " << aCase.mRight;

    EXPECT_EQ(FromBig(BigInt(4).PowMod(BigInt(13), BigInt(497))), 445);
    EXPECT_EQ(FromBig(BigInt(4).PowMod(BigInt(0), BigInt(497))), 1);
    // A negative exponent is answered like zero, with 1, not with a modular inverse.
    EXPECT_EQ(FromBig(BigInt(4).PowMod(BigInt(-3), BigInt(497))), 1);
    EXPECT_EQ(FromBig(BigInt(4).PowMod(BigInt(13), BigInt(0))), 0); // no modulus: no answer, not a hang
}

TEST(BigIntTest, DivisionByZeroGivesNoQuotient)
{
    // The quotient starts at 9 so that the expected zero must come from DivMod itself.
    BigInt aQuotient(9), aRemainder;
    BigInt(1234).DivMod(BigInt(0), &aQuotient, &aRemainder);
    EXPECT_EQ(FromBig(aQuotient), 0);
    EXPECT_EQ(FromBig(aRemainder), 1234);
}

TEST(BigIntTest, ShiftsAndBitLength)
{
    BigInt aValue("1");
    // ShiftLeft returns a new value and leaves aValue at 1, as the later calls rely on; ShiftRight
    // below changes its object.
    EXPECT_EQ(aValue.ShiftLeft(95).ToHexString(), "800000000000000000000000");
    EXPECT_EQ(aValue.ShiftLeft(95).BitLength(), 96);
    EXPECT_EQ(aValue.ShiftLeft(0).ToHexString(), "1");
    BigInt aNegative(-0x30000);
    aNegative.ShiftRight(17);
    // The magnitude is shifted and the sign kept: 3 << 16 moved right by 17 is 1, so -1, where an
    // arithmetic shift would round down to -2.
    EXPECT_EQ(aNegative.ToHexString(), "-1");
    aNegative.ShiftRight(1);
    EXPECT_TRUE(aNegative.IsZero());
    EXPECT_FALSE(aNegative.IsNegative()); // shifted out entirely: a non-negative zero
    EXPECT_EQ(BigInt(0).BitLength(), 0);
    EXPECT_EQ(BigInt(1).BitLength(), 1);
    EXPECT_EQ(BigInt(0x10000).BitLength(), 17);
}

TEST(BigIntTest, OrUsesMagnitudes)
{
    EXPECT_EQ((BigInt(-0x0F0) | BigInt(0x10000)).ToHexString(), "100F0");
}

TEST(BigIntTest, ArithmeticMatchesInt128)
{
    const uint64_t aSeed = TestSeed("ArithmeticMatchesInt128");
    SCOPED_TRACE("TESSELON_SEED=" + std::to_string(aSeed));
    RandomValues aRandom(aSeed);
    for (int aRound = 0; aRound < 2000; ++aRound) {
        // With 120 bits each, sums and differences need at most 121, so the reference arithmetic
        // cannot overflow.
        const i128 a = aRandom.Signed(120), b = aRandom.Signed(120);
        const BigInt A = ToBig(a), B = ToBig(b);
        // The conversions are asserted first, because every later comparison depends on them.
        ASSERT_EQ(Show(FromBig(A)), Show(a));
        ASSERT_EQ(A.ToHexString(), Show(a));
        EXPECT_EQ(Show(FromBig(A + B)), Show(a + b)) << Show(a) << " + " << Show(b);
        EXPECT_EQ(Show(FromBig(A - B)), Show(a - b)) << Show(a) << " - " << Show(b);
        EXPECT_EQ(Show(FromBig(-A)), Show(-a));
        EXPECT_EQ(A < B, a < b) << Show(a) << " < " << Show(b);
        EXPECT_EQ(A == B, (a < 0 ? -a : a) == (b < 0 ? -b : b));

        // Factors of 60 bits keep the product within 120.
        const i128 c = aRandom.Signed(60), d = aRandom.Signed(60);
        EXPECT_EQ(Show(FromBig(ToBig(c) * ToBig(d))), Show(c * d)) << Show(c) << " * " << Show(d);

        // Division: the compiler's / and % truncate, as DivMod does.
        if (b != 0) {
            BigInt aQuotient, aRemainder;
            A.DivMod(B, &aQuotient, &aRemainder);
            EXPECT_EQ(Show(FromBig(aQuotient)), Show(a / b)) << Show(a) << " / " << Show(b);
            EXPECT_EQ(Show(FromBig(aRemainder)), Show(a % b)) << Show(a) << " % " << Show(b);
            EXPECT_EQ(Show(FromBig(A % B)), Show(a % b));
        }

        const u128 u = aRandom.Unsigned(100);
        // The left shift is at most 27, so a 100-bit value grows to 127 bits and stays positive as
        // i128. Right shifts reach 129, past the width of the reference type.
        const int aLeft = aRandom.Below(28), aRight = aRandom.Below(130);
        EXPECT_EQ(Show(FromBig(ToBig(static_cast<i128>(u)).ShiftLeft(aLeft))), Show(static_cast<i128>(u << aLeft)));
        BigInt aShifted = ToBig(static_cast<i128>(u));
        aShifted.ShiftRight(aRight);
        // The built-in shift is undefined from 128 on, so the expected zero is given directly.
        EXPECT_EQ(Show(FromBig(aShifted)), Show(aRight >= 128 ? 0 : static_cast<i128>(u >> aRight)));
        EXPECT_EQ(ToBig(static_cast<i128>(u)).BitLength(), BitLength(u));

        const u128 v = aRandom.Unsigned(100);
        EXPECT_EQ(Show(FromBig(ToBig(static_cast<i128>(u)) | ToBig(static_cast<i128>(v)))),
                  Show(static_cast<i128>(u | v)));
    }
}

TEST(BigIntTest, PowModMatchesInt128)
{
    const uint64_t aSeed = TestSeed("PowModMatchesInt128");
    SCOPED_TRACE("TESSELON_SEED=" + std::to_string(aSeed));
    RandomValues aRandom(aSeed + 1);
    for (int aRound = 0; aRound < 300; ++aRound) {
        const u128 aBase = aRandom.Unsigned(60);
        const u128 anExponent = aRandom.Unsigned(64);
        // The reference loop would divide by zero with modulus 0, and with modulus 1 an exponent
        // of 0 would leave its starting 1 unreduced, so both become 2.
        u128 aModulus = aRandom.Unsigned(60);
        if (aModulus < 2)
            aModulus = 2;
        // Square and multiply from the lowest exponent bit: exponent 13, binary 1101, multiplies
        // in powers 1, 4 and 8. Reduced factors stay below 60 bits, so each product fits in 120.
        u128 anExpected = 1, aSquare = aBase % aModulus;
        for (u128 e = anExponent; e != 0; e >>= 1) {
            if (e & 1)
                anExpected = anExpected * aSquare % aModulus;
            aSquare = aSquare * aSquare % aModulus;
        }
        const BigInt aResult = ToBig(static_cast<i128>(aBase))
                                   .PowMod(ToBig(static_cast<i128>(anExponent)), ToBig(static_cast<i128>(aModulus)));
        EXPECT_EQ(Show(FromBig(aResult)), Show(static_cast<i128>(anExpected)))
            << Show(aBase) << " ^ " << Show(anExponent) << " mod " << Show(aModulus);
    }
}
