// Tests of MD5 against the test suite of RFC 1321, fed whole and in uneven pieces.
#include "framework/util/MD5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks MD5HexDigest and the MD5Context calls against known digests. One table of messages and
// hex digests serves two tests: the first hashes each message whole, the second feeds it to
// MD5Update in pieces and ends with MD5Final, whose 16 raw bytes are turned into the same kind of
// text. The last test hashes runs of one letter.
struct Vector {
    std::string mMessage;
    const char* mDigest;
};

const std::vector<Vector>& RfcVectors()
{
    static const std::vector<Vector> kVectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    return kVectors;
}

std::string HexOf(const uint8_t theDigest[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string aText;
    for (int i = 0; i < 16; ++i) {
        // The high half of the byte comes first, so 0xD4 becomes "d4".
        aText.push_back(kHex[theDigest[i] >> 4]);
        aText.push_back(kHex[theDigest[i] & 0xF]);
    }
    return aText;
}

} // namespace

TEST(MD5Test, RfcVectors)
{
    for (const Vector& aVector : RfcVectors())
        EXPECT_EQ(Quib::MD5HexDigest(aVector.mMessage), aVector.mDigest) << '"' << aVector.mMessage << '"';
}

// Pieces that straddle the 64-byte blocks exercise the partial-block buffer.
TEST(MD5Test, PiecewiseUpdatesGiveTheSameDigest)
{
    for (const Vector& aVector : RfcVectors()) {
        // 63, 64 and 65 lie just below, on and above the block size. The 80-byte message then
        // arrives as 63 + 17, 64 + 16 or 65 + 15.
        for (uint32_t aPiece : {1u, 3u, 63u, 64u, 65u}) {
            Quib::MD5Context aContext;
            const auto* aData = reinterpret_cast<const uint8_t*>(aVector.mMessage.data());
            const uint32_t aLength = static_cast<uint32_t>(aVector.mMessage.size());
            // For the empty message the loop makes no call, so MD5Final must give the right digest
            // from a fresh context.
            for (uint32_t aDone = 0; aDone < aLength; aDone += aPiece)
                Quib::MD5Update(&aContext, aData + aDone, std::min(aPiece, aLength - aDone));
            uint8_t aDigest[16];
            Quib::MD5Final(aDigest, &aContext);
            EXPECT_EQ(HexOf(aDigest), aVector.mDigest) << '"' << aVector.mMessage << "\" in pieces of " << aPiece;
        }
    }
}

// Lengths around the padding boundary (55, 56, 64 bytes) and a long message, checked against
// digests computed independently (coreutils md5sum).
TEST(MD5Test, PaddingBoundaries)
{
    // Padding adds one byte and an 8-byte length: 55 + 1 + 8 = 64 just fits one block, 56 spills
    // into a second, and 64 needs a whole block of padding.
    EXPECT_EQ(Quib::MD5HexDigest(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    EXPECT_EQ(Quib::MD5HexDigest(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(Quib::MD5HexDigest(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
    EXPECT_EQ(Quib::MD5HexDigest(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}
