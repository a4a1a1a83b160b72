// Signature check of data files (MD5 cut to 94 bits, textbook RSA over a 96-bit modulus) and signing.
#include "framework/util/Signature.h"

#include <array>
#include <vector>

#include "framework/util/Buffer.h"
#include "framework/util/MD5.h"
#include "framework/util/StringUtils.h"
#include "platform/Files.h"

namespace Quib {

namespace {

// The built-in public key. Its private half is kept outside the repository; the game's build
// verifies with a key pair of its own (see SetDefaultSignatureKey).
const char kSignatureModulus[] = "C236590715FF493C86AE97F1";
const char kSignatureExponent[] = "11";
const char kSignatureSalt[] = "48441570";

// The hash must be smaller than the modulus, since verification yields a remainder below the
// modulus. With 94 bits it fits under every modulus of 95 bits or more.
constexpr int kHashBits = 94;
// 24 hexadecimal digits hold 96 bits, the full width of a number below the modulus.
constexpr size_t kSignatureDigits = 24;

// Stops at the first character that is not a digit and gives 0 if there is none at the start.
// Eight digits, the most a key file may hold, reach 99999999 and fit in 32 bits.
uint32_t ParseDecimal(const char* theText)
{
    uint32_t aValue = 0;
    for (; *theText >= '0' && *theText <= '9'; ++theText)
        aValue = aValue * 10 + static_cast<uint32_t>(*theText - '0');
    return aValue;
}

// Hands out a reference to the one key, so that SetDefaultSignatureKey can replace it in place. It
// is built on the first call, which makes it independent of the order of static construction.
SignatureKey& CurrentKey()
{
    static SignatureKey sKey{kSignatureModulus, kSignatureExponent, ParseDecimal(kSignatureSalt)};
    return sKey;
}

// Tests fixed byte values, tab to carriage return and the space, instead of asking the locale. The
// set is part of the signature format: changing it changes the hash of files that are already
// signed.
bool IsWhiteSpace(uint8_t theByte)
{
    return (theByte >= 9 && theByte <= 13) || theByte == 32;
}

bool IsHexText(const std::string& theText, size_t theMinDigits, size_t theMaxDigits)
{
    if (theText.size() < theMinDigits || theText.size() > theMaxDigits)
        return false;
    for (char c : theText) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// Signing and verifying both come through here, so the two sides hash exactly the same bytes.
BigInt HashOfMessage(const uint8_t* theData, size_t theLength, uint32_t theSalt)
{
    const std::string aMessage = SignatureMessage(theData, theLength, theSalt);
    // The message of a properties file is far below 4 GB; HashToBigInt takes 32-bit lengths.
    return HashToBigInt(reinterpret_cast<const uint8_t*>(aMessage.data()), static_cast<uint32_t>(aMessage.size()),
                        kHashBits);
}

// Key generation works on machine integers: the primes have 48 bits, N and phi 96.
using u128 = unsigned __int128;
using i128 = __int128;

uint64_t MulMod(uint64_t a, uint64_t b, uint64_t m)
{
    // The product of two 64-bit numbers can need 128 bits, so one factor is widened before
    // multiplying.
    return static_cast<uint64_t>(static_cast<u128>(a) * b % m);
}

// Square and multiply, taking the exponent from its lowest bit up. For 3^5 mod 7 the bits are 101:
// the result becomes 3, the base goes to 2 and then 4, and 3 * 4 mod 7 gives 5.
uint64_t PowMod64(uint64_t theBase, uint64_t theExponent, uint64_t theModulus)
{
    uint64_t aResult = 1 % theModulus;
    theBase %= theModulus;
    for (; theExponent != 0; theExponent >>= 1) {
        if (theExponent & 1)
            aResult = MulMod(aResult, theBase, theModulus);
        theBase = MulMod(theBase, theBase, theModulus);
    }
    return aResult;
}

// Miller-Rabin with the first twelve prime bases: exact for every number below 2^64.
bool IsPrime(uint64_t n)
{
    static const uint64_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    if (n < 2)
        return false;
    // Division by the bases settles small numbers and even ones. What remains is odd and shares no
    // factor with any base, as the rounds below need.
    for (uint64_t p : kBases) {
        if (n % p == 0)
            return n == p;
    }
    // Writes n - 1 as d * 2^s with d odd; for n = 41 that is 40 = 5 * 2^3, so d is 5 and s is 3.
    uint64_t d = n - 1;
    int s = 0;
    for (; (d & 1) == 0; d >>= 1)
        ++s;
    for (uint64_t a : kBases) {
        uint64_t x = PowMod64(a, d, n);
        if (x == 1 || x == n - 1)
            continue;
        bool aComposite = true;
        // The base has passed once one of at most s - 1 squarings reaches n - 1. If none does, n
        // is certainly composite.
        for (int r = 1; r < s && aComposite; ++r) {
            x = MulMod(x, x, n);
            aComposite = x != n - 1;
        }
        if (aComposite)
            return false;
    }
    return true;
}

// A 48-bit prime p with its top two bits set (so a product of two has exactly 96 bits) and
// gcd(p - 1, theExponent) = 1 for the prime exponent.
uint64_t RandomPrime(const std::function<uint64_t()>& theRandom, uint64_t theExponent)
{
    for (;;) {
        // The mask keeps 48 bits, the shifted 3 sets bits 46 and 47, and the last bit makes the
        // number odd. Both factors are then at least 3 * 2^46, so their product is at least 9 *
        // 2^92, which is above 2^95.
        const uint64_t aCandidate = (theRandom() & 0xFFFFFFFFFFFFull) | (3ull << 46) | 1;
        // Because the exponent is prime, a nonzero remainder is enough to prove the gcd is 1.
        // Without this condition the exponent would have no inverse and no private exponent would
        // exist.
        if ((aCandidate - 1) % theExponent != 0 && IsPrime(aCandidate))
            return aCandidate;
    }
}

// The inverse of a modulo m (gcd(a, m) = 1), by the extended Euclidean algorithm.
u128 InverseMod(u128 a, u128 m)
{
    // Each r stays congruent to its t times a modulo m, so when the remainder reaches 1 its t is
    // the inverse. The t values change sign, hence the signed type. For a = 17 and m = 60 the loop
    // ends with t0 = -7, which becomes 53, and 17 * 53 = 901 = 15 * 60 + 1.
    i128 r0 = static_cast<i128>(m), r1 = static_cast<i128>(a % m);
    i128 t0 = 0, t1 = 1;
    while (r1 != 0) {
        const i128 q = r0 / r1;
        const i128 r2 = r0 - q * r1;
        r0 = r1;
        r1 = r2;
        const i128 t2 = t0 - q * t1;
        t0 = t1;
        t1 = t2;
    }
    if (t0 < 0)
        t0 += static_cast<i128>(m);
    return static_cast<u128>(t0);
}

// Fills the digits from the right, so a short value keeps leading zeros. The key file reader
// insists on exactly 24 digits for the modulus and 2 for the exponent. Digits beyond theDigits are
// dropped, so the caller must ask for enough.
std::string Hex128(u128 theValue, int theDigits)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string aText(static_cast<size_t>(theDigits), '0');
    for (int i = theDigits - 1; i >= 0 && theValue != 0; --i, theValue >>= 4)
        aText[static_cast<size_t>(i)] = kHex[static_cast<int>(theValue & 0xF)];
    return aText;
}

} // namespace

const SignatureKey& DefaultSignatureKey()
{
    return CurrentKey();
}

// Takes effect for later checks that name no key of their own; a key passed explicitly is not
// affected.
void SetDefaultSignatureKey(const SignatureKey& theKey)
{
    CurrentKey() = theKey;
}

BigInt HashToBigInt(const uint8_t* theData, uint32_t theLength, int theBits)
{
    const std::array<uint8_t, 16> aDigest = MD5Digest(theData, theLength);
    // Reads the digest as one big number with its first byte the most significant.
    BigInt aValue(0);
    for (uint8_t aByte : aDigest)
        aValue = aValue * BigInt(256) + BigInt(aByte);
    // Extra digits are appended only when more than 128 bits are wanted. For 94 bits k is 24 - 32
    // = -8 and the loop does not run; for 136 bits it is 2 and the digits 0 and 1 follow.
    const int k = (theBits + 3) / 4 - 32;
    for (int j = 0; j < k; ++j)
        aValue = aValue * BigInt(16) + BigInt(j % 16);
    // A digest with leading zero bits may already be shorter than theBits: then it stays as it is
    // (a negative shift count would be meaningless). The signer goes through this same function.
    const int aShift = aValue.BitLength() - theBits;
    // Keeps the highest theBits bits, counted from the first set bit. A full 128-bit digest is
    // shifted by 34 for a 94-bit hash, one with a single leading zero bit by 33.
    if (aShift > 0)
        aValue.ShiftRight(aShift);
    return aValue;
}

// The message is the salt, least significant byte first, followed by the data without its white
// space. A file with changed line ends or indentation therefore keeps its signature, while a
// change to any other byte alters the message.
std::string SignatureMessage(const uint8_t* theData, size_t theLength, uint32_t theSalt)
{
    std::string aMessage;
    aMessage.reserve(theLength + 4);
    for (int i = 0; i < 4; ++i)
        aMessage.push_back(static_cast<char>((theSalt >> (8 * i)) & 0xFF));
    for (size_t i = 0; i < theLength; ++i) {
        if (!IsWhiteSpace(theData[i]))
            aMessage.push_back(static_cast<char>(theData[i]));
    }
    return aMessage;
}

// Raises the signature to the public exponent modulo the modulus, which undoes the private
// exponent used by SignData, and compares the result with a freshly computed hash.
bool VerifySignatureText(const uint8_t* theData, size_t theLength, const std::string& theSignature,
                         const SignatureKey& theKey)
{
    const BigInt aModulus(theKey.mModulus);
    const BigInt anExponent(theKey.mExponent);
    // A zero modulus has no remainders to compute, so such a key verifies nothing.
    if (aModulus.IsZero())
        return false;
    const BigInt aHash = HashOfMessage(theData, theLength, theKey.mSalt);
    const BigInt aSignature(theSignature);
    return aSignature.PowMod(anExponent, aModulus) == aHash;
}

bool CheckDataSignature(const Buffer& theData, const std::string& theFileName)
{
    return CheckDataSignature(theData, theFileName, DefaultSignatureKey());
}

bool CheckDataSignature(const Buffer& theData, const std::string& theFileName, const SignatureKey& theKey)
{
    std::vector<uint8_t> aSigFile;
    if (!Platform::ReadWholeFile(theFileName + ".sig", &aSigFile))
        return false;
    // A short file cannot hold a whole signature: refuse it rather than guess at missing digits.
    if (aSigFile.size() < kSignatureDigits)
        return false;
    // Only the first 24 bytes count, so a line end or other text after the signature is ignored. A
    // zero byte among them ends the text early.
    std::string aText(aSigFile.begin(), aSigFile.begin() + kSignatureDigits);
    const size_t aNul = aText.find('\0');
    if (aNul != std::string::npos)
        aText.resize(aNul);
    return VerifySignatureText(theData.GetData(), static_cast<size_t>(theData.GetByteSize()), aText, theKey);
}

// The counterpart of VerifySignatureText: the same hash, raised to the private exponent. The
// result has the width that CheckDataSignature reads from the .sig file.
std::string SignData(const uint8_t* theData, size_t theLength, const SignatureKeyPair& theKey)
{
    const BigInt aModulus(theKey.mPublic.mModulus);
    const BigInt aHash = HashOfMessage(theData, theLength, theKey.mPublic.mSalt);
    return aHash.PowMod(BigInt(theKey.mPrivateExponent), aModulus).ToHexString(static_cast<int>(kSignatureDigits));
}

// All randomness comes from theRandom, drawn first for the primes and last for the salt, so the
// same sequence of numbers gives the same key pair.
SignatureKeyPair GenerateSignatureKeyPair(const std::function<uint64_t()>& theRandom)
{
    const uint64_t kExponent = 0x11;
    const uint64_t p = RandomPrime(theRandom, kExponent);
    uint64_t q = RandomPrime(theRandom, kExponent);
    // The primes must differ: phi is (p - 1) * (q - 1) only for distinct primes, and with equal
    // ones the private exponent would not match.
    while (q == p)
        q = RandomPrime(theRandom, kExponent);
    const u128 n = static_cast<u128>(p) * q;
    const u128 aPhi = static_cast<u128>(p - 1) * (q - 1);

    SignatureKeyPair aKey;
    aKey.mPublic.mModulus = Hex128(n, 24);
    aKey.mPublic.mExponent = Hex128(kExponent, 2);
    // Gives 10000000 to 99999999, which is eight digits without a leading zero.
    aKey.mPublic.mSalt = static_cast<uint32_t>(10000000 + theRandom() % 90000000);
    // The inverse exists because RandomPrime accepted only primes whose p - 1 is not a multiple of
    // the exponent. It is below phi and so fits in 24 digits.
    aKey.mPrivateExponent = Hex128(InverseMod(kExponent, aPhi), 24);
    return aKey;
}

// Writes the name=value lines that ParseSignatureKeyFile reads back; the heading starts with # and
// is skipped there.
std::string FormatSignatureKeyFile(const SignatureKeyPair& theKey)
{
    std::string aSalt = std::to_string(theKey.mPublic.mSalt);
    if (aSalt.size() < 8)
        aSalt.insert(0, 8 - aSalt.size(), '0');
    return "# Tesselon data-signing key pair. PRIVATE: keep it out of the repository.\n"
           "modulus=" +
           theKey.mPublic.mModulus +
           "\n"
           "exponent=" +
           theKey.mPublic.mExponent +
           "\n"
           "salt=" +
           aSalt +
           "\n"
           "private=" +
           theKey.mPrivateExponent + "\n";
}

// Fills a local key and copies it out only after every check has passed, so a failed call leaves
// *theKey unchanged. Fields may come in any order, and a repeated field takes its last value.
bool ParseSignatureKeyFile(const std::string& theText, SignatureKeyPair* theKey, std::string* theError)
{
    // Returns false so that each check can report and leave in one statement. theError may be
    // null.
    auto Fail = [theError](const std::string& theReason) {
        if (theError)
            *theError = theReason;
        return false;
    };
    SignatureKeyPair aKey;
    // The slots follow the order of kNames below; a new field needs an entry in both.
    bool aHave[4] = {false, false, false, false};
    int aLineNumber = 0;
    for (std::string aLine : SplitLines(theText)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the text.
        ++aLineNumber;
        // Only trailing blanks and carriage returns are removed. A space before the name or around
        // the equals sign stays part of the name or value and makes the line fail.
        while (!aLine.empty() && (aLine.back() == '\r' || aLine.back() == ' ' || aLine.back() == '\t'))
            aLine.pop_back();
        if (aLine.empty() || aLine[0] == '#')
            continue;
        const size_t anEquals = aLine.find('=');
        if (anEquals == std::string::npos)
            return Fail("line " + std::to_string(aLineNumber) + " is not name=value");
        const std::string aName = aLine.substr(0, anEquals);
        const std::string aValue = aLine.substr(anEquals + 1);
        if (aName == "modulus") {
            if (!IsHexText(aValue, 24, 24))
                return Fail("modulus must be 24 hexadecimal digits");
            aKey.mPublic.mModulus = aValue;
            aHave[0] = true;
        } else if (aName == "exponent") {
            if (!IsHexText(aValue, 2, 2))
                return Fail("exponent must be 2 hexadecimal digits");
            aKey.mPublic.mExponent = aValue;
            aHave[1] = true;
        } else if (aName == "salt") {
            if (aValue.empty() || aValue.size() > 8 || aValue.find_first_not_of("0123456789") != std::string::npos)
                return Fail("salt must be at most 8 decimal digits");
            aKey.mPublic.mSalt = ParseDecimal(aValue.c_str());
            aHave[2] = true;
        } else if (aName == "private") {
            if (!IsHexText(aValue, 1, 24))
                return Fail("private must be at most 24 hexadecimal digits");
            aKey.mPrivateExponent = aValue;
            aHave[3] = true;
        } else {
            return Fail("unknown field '" + aName + "' on line " + std::to_string(aLineNumber));
        }
    }
    static const char* const kNames[] = {"modulus", "exponent", "salt", "private"};
    for (int i = 0; i < 4; ++i) {
        if (!aHave[i])
            return Fail(std::string("missing field '") + kNames[i] + "'");
    }
    // 24 digits may start with zeros, so the digit check alone does not ensure the size. At 95
    // bits the modulus is at least 2^94 and thus above every 94-bit hash.
    if (BigInt(aKey.mPublic.mModulus).BitLength() <= kHashBits)
        return Fail("modulus is too small for a 94-bit hash");
    // The halves must belong together: a sample signature has to verify.
    static const uint8_t kProbe[] = "key check";
    // The - 1 leaves out the zero byte that ends the string literal.
    const std::string aSignature = SignData(kProbe, sizeof kProbe - 1, aKey);
    if (!VerifySignatureText(kProbe, sizeof kProbe - 1, aSignature, aKey.mPublic))
        return Fail("the private exponent does not match the public key");
    // With a null theKey the call only checks the text.
    if (theKey)
        *theKey = aKey;
    return true;
}

} // namespace Quib
