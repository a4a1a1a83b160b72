// Tests of the data-file signature: the hash cut, and sign-then-verify with a key pair made here.
#include "framework/util/Signature.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "framework/util/Buffer.h"
#include "tests/support/TestSupport.h"

using Quib::BigInt;
using Quib::SignatureKeyPair;

namespace {

// Makes key pairs from fixed seeds, signs a small properties text and checks that verification
// accepts it and refuses altered data, signatures or keys. Data to be checked stays in memory:
// BufferOf wraps it, and the file name passed to CheckDataSignature leads to the signature, which
// the tests write beside it under the same name plus ".sig". The hash and message tests pin the
// steps underneath with literal values. The default key is state shared by the whole program, so
// the test that replaces it puts it back.
const char kProperties[] = "<Properties>\n"
                           "\t<String id=\"ProdName\">Tesselon</String>\n"
                           "\t<String id=\"Title\">A mosaic puzzle</String>\n"
                           "\t<Boolean id=\"DontUpdate\">yes</Boolean>\n"
                           "</Properties>\n";

// A test key pair from a fixed seed: no key of the product is involved.
SignatureKeyPair TestKey(uint64_t theSeed = 42)
{
    // The engine's output is fixed by the C++ standard, so a seed stands for the same random
    // numbers on each platform. The lambda refers to this local engine, so successive calls
    // advance one state; it must not be kept after the return.
    std::mt19937_64 aRandom(theSeed);
    return Quib::GenerateSignatureKeyPair([&aRandom] { return aRandom(); });
}

BigInt Hash(const std::string& theText, int theBits)
{
    return Quib::HashToBigInt(reinterpret_cast<const uint8_t*>(theText.data()), static_cast<uint32_t>(theText.size()),
                              theBits);
}

std::string Sign(const std::string& theText, const SignatureKeyPair& theKey)
{
    // The length comes from the string, so the terminating zero of a literal such as kProperties
    // is not signed. The result is the hexadecimal text that goes into a ".sig" file.
    return Quib::SignData(reinterpret_cast<const uint8_t*>(theText.data()), theText.size(), theKey);
}

Quib::Buffer BufferOf(const std::string& theText)
{
    Quib::Buffer aBuffer;
    aBuffer.SetData(reinterpret_cast<const uint8_t*>(theText.data()), static_cast<int>(theText.size()));
    return aBuffer;
}

} // namespace

// MD5("abc") = 900150983cd24fb0d6963f7d28e17f72 begins with a one bit; MD5("a") =
// 0cc175b9c0f1b6a831c399e269772661 with four zero bits.
TEST(SignatureTest, HashIsCutToTheAskedBits)
{
    const BigInt anAbc("900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hash("abc", 128), anAbc);
    BigInt aTop94(anAbc);
    // The digest has 128 significant bits, so keeping the top 94 means dropping 128 - 94 = 34.
    aTop94.ShiftRight(34);
    EXPECT_EQ(Hash("abc", 94), aTop94);
    EXPECT_EQ(Hash("abc", 94).BitLength(), 94);
    // 132 bits are four more than the digest has, which adds one hexadecimal digit of padding, the
    // 0 at the end.
    EXPECT_EQ(Hash("abc", 132), BigInt("900150983cd24fb0d6963f7d28e17f720"));

    // Leading zero bits do not count: "a" is shifted by 30, not 34.
    BigInt anA("0cc175b9c0f1b6a831c399e269772661");
    // With four leading zero bits the value has 124 significant bits, and 124 - 94 = 30.
    anA.ShiftRight(30);
    EXPECT_EQ(Hash("a", 94), anA);
    EXPECT_EQ(Hash("a", 94).BitLength(), 94);

    // Longer than the digest: padded with 0, 1, 2, ... in turn; a value that is still short stays unshifted.
    EXPECT_EQ(Hash("abc", 200), BigInt("900150983cd24fb0d6963f7d28e17f72"
                                       "0123456789abcdef01"));
    // 200 bits are 50 hexadecimal digits: 32 from the digest and 18 of padding, which runs through
    // 0 to f and starts again with 01. The four leading zero bits remain, hence the length of 196
    // below.
    EXPECT_EQ(Hash("a", 200), BigInt("0cc175b9c0f1b6a831c399e269772661"
                                     "0123456789abcdef01"));
    EXPECT_EQ(Hash("a", 200).BitLength(), 196);
}

TEST(SignatureTest, MessageIsSaltThenDataWithoutWhiteSpace)
{
    // Holds the six white space characters of the "C" locale, and byte 1 as a control character
    // that must survive the stripping.
    const std::string aData = "a b\tc\r\n\v\fd\x01 ";
    const std::string aMessage =
        Quib::SignatureMessage(reinterpret_cast<const uint8_t*>(aData.data()), aData.size(), 0x01020304);
    // The salt comes first with its lowest byte in front. The literal is split because a
    // hexadecimal escape takes as many digits as follow: "\x01abcd" would be read as one oversized
    // character.
    EXPECT_EQ(aMessage, std::string("\x04\x03\x02\x01"
                                    "abcd\x01"));
}

TEST(SignatureTest, GeneratedKeyPairIsWellFormed)
{
    for (uint64_t aSeed : {1u, 2u, 3u}) {
        const SignatureKeyPair aKey = TestKey(aSeed);
        EXPECT_EQ(aKey.mPublic.mModulus.size(), 24u);
        // 24 digits would also allow a leading zero; a bit length of 96 shows that the top bit of
        // the modulus is set.
        EXPECT_EQ(BigInt(aKey.mPublic.mModulus).BitLength(), 96);
        EXPECT_EQ(aKey.mPublic.mExponent, "11");
        // The range gives exactly eight decimal digits, which fits the key file's limit of eight
        // for the salt.
        EXPECT_GE(aKey.mPublic.mSalt, 10000000u);
        EXPECT_LE(aKey.mPublic.mSalt, 99999999u);
        EXPECT_EQ(aKey.mPrivateExponent.size(), 24u);
        const std::string aSignature = Sign(kProperties, aKey);
        EXPECT_EQ(aSignature.size(), 24u);
        // The array's size counts its terminating zero, which Sign did not see; without the - 1
        // the two messages would differ.
        EXPECT_TRUE(Quib::VerifySignatureText(reinterpret_cast<const uint8_t*>(kProperties), sizeof kProperties - 1,
                                              aSignature, aKey.mPublic));
    }
    EXPECT_NE(TestKey(1).mPublic.mModulus, TestKey(2).mPublic.mModulus);
}

TEST(SignatureTest, SignedFileVerifiesAndEditsAreCaught)
{
    TestSupport::TempDir aDir;
    const std::string aName = aDir.File("partner.xml");
    const SignatureKeyPair aKey = TestKey();
    const std::string aSignature = Sign(kProperties, aKey);
    // One signature serves all the cases below; just the data in memory changes.
    TestSupport::WriteFileText(aName + ".sig", aSignature);

    struct Case {
        const char* mWhat;
        std::string mData;
        bool mValid;
    };
    std::string aReindented = kProperties;
    // The search resumes at the replaced position. The inserted spaces hold no tab, so the loop
    // moves on and ends.
    for (size_t aPos = 0; (aPos = aReindented.find('\t', aPos)) != std::string::npos;)
        aReindented.replace(aPos, 1, "    ");
    std::string aCrLf;
    for (char c : std::string(kProperties))
        aCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string aLetter = kProperties;
    // Turns "Tesselon" into "Desselon", a change of one byte that is not white space and so
    // reaches the hash.
    aLetter[aLetter.find("Tesselon")] = 'D';
    std::string aJoined = kProperties;
    aJoined.replace(aJoined.find("A mosaic"), 8, "Amosaic"); // white space only: still verifies

    const Case aCases[] = {
        {"as signed", kProperties, true},
        {"tabs to spaces", aReindented, true},
        {"CR LF line ends", aCrLf, true},
        {"no line ends",
         [] {
             std::string s = kProperties;
             std::erase(s, '\n');
             return s;
         }(),
         true},
        {"a space removed inside a value", aJoined, true},
        {"one letter changed", aLetter, false},
        {"one byte added", std::string(kProperties) + "x", false},
        {"empty", "", false},
    };
    for (const Case& aCase : aCases) {
        EXPECT_EQ(Quib::CheckDataSignature(BufferOf(aCase.mData), aName, aKey.mPublic), aCase.mValid) << aCase.mWhat;
    }

    // The program's own key did not make this signature.
    EXPECT_FALSE(Quib::CheckDataSignature(BufferOf(kProperties), aName));
}

TEST(SignatureTest, SignatureFileForms)
{
    TestSupport::TempDir aDir;
    const std::string aName = aDir.File("data.xml");
    const SignatureKeyPair aKey = TestKey();
    const Quib::Buffer aData = BufferOf(kProperties);
    const std::string aSignature = Sign(kProperties, aKey);
    std::string aLower = aSignature;
    for (char& c : aLower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string aWrong = aSignature;
    // Picks a digit that differs from the present one, so the signature really changes while
    // staying 24 hexadecimal digits long.
    aWrong[23] = aWrong[23] == '0' ? '1' : '0';

    struct Case {
        const char* mWhat;
        std::string mFile;
        bool mValid;
    };
    // The first 24 characters count, in either case, and what follows them is ignored. The zero
    // byte case is a full 24 bytes long, so a check of the length alone would not catch it.
    const Case aCases[] = {
        {"upper case", aSignature, true},
        {"lower case", aLower, true},
        {"followed by a line end and more", aSignature + "\r\nanything at all", true},
        {"one digit changed", aWrong, false},
        {"23 digits", aSignature.substr(0, 23), false},
        {"empty", "", false},
        {"not hexadecimal", std::string(24, 'z'), false},
        {"cut by a zero byte", aSignature.substr(0, 10) + std::string(14, '\0'), false},
    };
    for (const Case& aCase : aCases) {
        TestSupport::WriteFileText(aName + ".sig", aCase.mFile);
        EXPECT_EQ(Quib::CheckDataSignature(aData, aName, aKey.mPublic), aCase.mValid) << aCase.mWhat;
    }

    // The data is correctly signed, but no ".sig" file exists under this name, so the missing file
    // alone makes the check fail.
    EXPECT_FALSE(Quib::CheckDataSignature(aData, aDir.File("missing.xml"), aKey.mPublic));
}

TEST(SignatureTest, DefaultKeyCanBeReplacedByTheBuild)
{
    TestSupport::TempDir aDir;
    const std::string aName = aDir.File("partner.xml");
    const SignatureKeyPair aKey = TestKey(7);
    TestSupport::WriteFileText(aName + ".sig", Sign(kProperties, aKey));

    // Kept so that the key can be put back below. The checks in between are EXPECT, not ASSERT: an
    // ASSERT that failed would leave the test with the replacement key still set, and other tests
    // rely on the default one.
    const Quib::SignatureKey aBuiltIn = Quib::DefaultSignatureKey();
    EXPECT_EQ(aBuiltIn.mModulus.size(), 24u);
    EXPECT_EQ(BigInt(aBuiltIn.mModulus).BitLength(), 96);
    EXPECT_EQ(aBuiltIn.mExponent.size(), 2u);
    EXPECT_FALSE(Quib::CheckDataSignature(BufferOf(kProperties), aName));
    Quib::SetDefaultSignatureKey(aKey.mPublic);
    EXPECT_TRUE(Quib::CheckDataSignature(BufferOf(kProperties), aName));
    Quib::SetDefaultSignatureKey(aBuiltIn);
    // The same file is refused again, which shows that the key is looked up at each check and that
    // the restoring worked.
    EXPECT_FALSE(Quib::CheckDataSignature(BufferOf(kProperties), aName));
}

TEST(SignatureTest, KeyFileRoundTripAndErrors)
{
    const SignatureKeyPair aKey = TestKey();
    const std::string aText = Quib::FormatSignatureKeyFile(aKey);
    SignatureKeyPair aRead;
    std::string anError;
    ASSERT_TRUE(Quib::ParseSignatureKeyFile(aText, &aRead, &anError)) << anError;
    EXPECT_EQ(aRead.mPublic.mModulus, aKey.mPublic.mModulus);
    EXPECT_EQ(aRead.mPublic.mExponent, aKey.mPublic.mExponent);
    EXPECT_EQ(aRead.mPublic.mSalt, aKey.mPublic.mSalt);
    EXPECT_EQ(aRead.mPrivateExponent, aKey.mPrivateExponent);

    const SignatureKeyPair anOther = TestKey(99);
    struct Case {
        const char* mWhat;
        std::string mText;
        const char* mError;
    };
    const std::string aModulus = "modulus=" + aKey.mPublic.mModulus + "\n";
    const std::string aRest = "exponent=11\nsalt=12345678\n";
    const Case aCases[] = {
        {"missing private", aModulus + aRest, "missing field 'private'"},
        {"short modulus", "modulus=ABC\n", "modulus must be 24 hexadecimal digits"},
        {"bad salt", "salt=12a\n", "salt must be at most 8 decimal digits"},
        {"no equals sign", "# comment\n\nmodulus\n", "line 3 is not name=value"},
        {"unknown field", "colour=red\n", "unknown field 'colour' on line 1"},
        {"halves of two keys", aModulus + aRest + "private=" + anOther.mPrivateExponent + "\n",
         "the private exponent does not match the public key"},
    };
    for (const Case& aCase : aCases) {
        // Without this, a message left by the previous case could hide a failure that sets none.
        anError.clear();
        EXPECT_FALSE(Quib::ParseSignatureKeyFile(aCase.mText, &aRead, &anError)) << aCase.mWhat;
        EXPECT_EQ(anError, aCase.mError) << aCase.mWhat;
    }
}
