// MD5 (RFC 1321): four rounds of sixteen steps over 64-byte blocks, little-endian words.
#include "framework/util/MD5.h"

#include <cstring>

namespace Quib {

namespace {

// floor(|sin(i + 1)| * 2^32) for i = 0..63.
constexpr uint32_t kSineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// theBits must be 1 to 31: with 0 the right shift would be by 32, which is undefined. The amounts
// in kShifts run from 4 to 23.
uint32_t RotateLeft(uint32_t theValue, int theBits)
{
    return (theValue << theBits) | (theValue >> (32 - theBits));
}

// Writes the lowest byte first whatever the machine's byte order, for both the length field and
// the digest.
void EncodeWord(uint32_t theWord, uint8_t* theOut)
{
    for (int i = 0; i < 4; ++i)
        theOut[i] = static_cast<uint8_t>(theWord >> (8 * i));
}

} // namespace

// Mixes one 64-byte block into the running state. Blocks must arrive in message order, because
// each one starts from the state the previous one left.
void MD5Transform(uint32_t theState[4], const uint8_t theBlock[64])
{
    uint32_t x[16];
    // Building words from single bytes makes the result independent of the machine's byte order
    // and of the block's alignment.
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<uint32_t>(theBlock[4 * i]) | (static_cast<uint32_t>(theBlock[4 * i + 1]) << 8) |
               (static_cast<uint32_t>(theBlock[4 * i + 2]) << 16) | (static_cast<uint32_t>(theBlock[4 * i + 3]) << 24);

    uint32_t a = theState[0], b = theState[1], c = theState[2], d = theState[3];
    for (int i = 0; i < 64; ++i) {
        const int aRound = i / 16;
        uint32_t f;
        int k;
        switch (aRound) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round visits all 16 words once in its own order. This one starts 1, 6, 11; the
            // next starts 5, 8, 11 and the last 0, 7, 14.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // Sums wrap modulo 2^32, as the algorithm requires. The new value is computed before the
        // four variables move along, because it needs the old a and b.
        const uint32_t aNext = b + RotateLeft(a + f + x[k] + kSineTable[i], kShifts[aRound][i % 4]);
        a = d;
        d = c;
        c = b;
        b = aNext;
    }
    // Adds the result to the previous state instead of replacing it, which chains the blocks
    // together.
    theState[0] += a;
    theState[1] += b;
    theState[2] += c;
    theState[3] += d;
}

// Accepts data in pieces of any size. Full blocks are hashed at once, and an incomplete one waits
// in mBuffer for the next call. With 60 bytes waiting, 10 more complete a block with the first 4
// and leave 6 at the start of the buffer.
void MD5Update(MD5Context* theContext, const uint8_t* theData, uint32_t theLength)
{
    if (theLength == 0)
        return;
    // The bytes waiting in mBuffer are derived from the bit count, so this must be read before the
    // count is raised.
    uint32_t aFill = (theContext->mBitCount[0] >> 3) & 0x3F;
    const uint32_t aBits = theLength << 3;
    theContext->mBitCount[0] += aBits;
    // An unsigned sum smaller than what was added has wrapped, so one is carried into the high
    // word.
    if (theContext->mBitCount[0] < aBits)
        ++theContext->mBitCount[1];
    // The top three bits of the length, lost in the shift by 3 above, belong in the high word.
    theContext->mBitCount[1] += theLength >> 29;

    uint32_t aDone = 0;
    if (aFill != 0 && aFill + theLength >= 64) {
        std::memcpy(theContext->mBuffer + aFill, theData, 64 - aFill);
        MD5Transform(theContext->mState, theContext->mBuffer);
        aDone = 64 - aFill;
        aFill = 0;
    }
    // A fill other than 0 here means the new data was too short to complete the waiting block, so
    // it is only appended below.
    if (aFill == 0) {
        for (; aDone + 64 <= theLength; aDone += 64)
            MD5Transform(theContext->mState, theData + aDone);
    }
    if (aDone < theLength)
        std::memcpy(theContext->mBuffer + aFill, theData + aDone, theLength - aDone);
}

void MD5Final(uint8_t theDigest[16], MD5Context* theContext)
{
    uint8_t aLength[8];
    // The length is saved before padding, because MD5Update counts the padding bytes as well.
    EncodeWord(theContext->mBitCount[0], aLength);
    EncodeWord(theContext->mBitCount[1], aLength + 4);

    // A one bit, then zeros up to 56 bytes mod 64, then the 64-bit length.
    static const uint8_t kPadding[64] = {0x80};
    const uint32_t aFill = (theContext->mBitCount[0] >> 3) & 0x3F;
    // At least one byte is always added. A fill of 3 takes 53 bytes; a fill of 56 leaves no room
    // for the length and takes 64, running into another block.
    MD5Update(theContext, kPadding, aFill < 56 ? 56 - aFill : 120 - aFill);
    // These 8 bytes complete the last block, so MD5Update hashes it and the state is final.
    MD5Update(theContext, aLength, 8);

    for (int i = 0; i < 4; ++i)
        EncodeWord(theContext->mState[i], theDigest + 4 * i);
    *theContext = MD5Context();
}

std::array<uint8_t, 16> MD5Digest(const uint8_t* theData, size_t theLength)
{
    MD5Context aContext;
    // MD5Update takes 32-bit lengths: feed longer data in pieces.
    while (theLength > 0) {
        // A full piece is 2^30 bytes, a multiple of 64, so nothing waits in the buffer between
        // pieces. Empty input skips the loop and hashes the padding alone.
        const uint32_t aPiece = theLength > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(theLength);
        MD5Update(&aContext, theData, aPiece);
        theData += aPiece;
        theLength -= aPiece;
    }
    std::array<uint8_t, 16> aDigest;
    MD5Final(aDigest.data(), &aContext);
    return aDigest;
}

std::string MD5HexDigest(const std::string& theData)
{
    static const char kHex[] = "0123456789abcdef";
    const std::array<uint8_t, 16> aDigest = MD5Digest(reinterpret_cast<const uint8_t*>(theData.data()), theData.size());
    std::string aText;
    // High half first, so byte 0x0A becomes "0a" and the text always has 32 characters.
    for (uint8_t aByte : aDigest) {
        aText.push_back(kHex[aByte >> 4]);
        aText.push_back(kHex[aByte & 0xF]);
    }
    return aText;
}

} // namespace Quib
