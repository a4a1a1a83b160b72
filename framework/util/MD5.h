// The MD5 message digest of RFC 1321, as the data-file signature check uses it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Quib {

// The running state of one digest. A new context is ready to take data.
struct MD5Context {
    uint32_t mState[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    uint32_t mBitCount[2] = {0, 0}; // message length in bits: low word, high word
    uint8_t mBuffer[64] = {};       // a partial block waiting for more data
};

// Adds theLength bytes to the message.
void MD5Update(MD5Context* theContext, const uint8_t* theData, uint32_t theLength);
// Pads the message, writes the 16 digest bytes (each state word least significant byte first) and
// wipes the context.
void MD5Final(uint8_t theDigest[16], MD5Context* theContext);
// Compresses one 64-byte block into the four state words.
void MD5Transform(uint32_t theState[4], const uint8_t theBlock[64]);

// Conveniences: the digest of a whole byte range, and its 32 lower-case hex digits.
std::array<uint8_t, 16> MD5Digest(const uint8_t* theData, size_t theLength);
std::string MD5HexDigest(const std::string& theData);

} // namespace Quib
