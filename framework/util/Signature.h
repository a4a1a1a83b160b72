// The data-file signature check, and the signing side that the tools and tests use.
//
// A data file NAME is accompanied by NAME.sig whose first 24 bytes are the signature S as
// hexadecimal text. The signed message is the 4-byte salt (least significant byte first) followed
// by every byte of the data that is not white space (9-13, 32); H is MD5 of it cut to its top 94
// significant bits. The file verifies when S^e mod N == H for the public key (N, e).
//
// N is only 96 bits: anyone can factor it in seconds and sign anything. Treat the check as a
// guard against corruption and casual edits, never as security: whoever uses a value read from a
// signed file still validates it where it is used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/util/BigInt.h"

namespace Quib {

class Buffer;

// The public half of a key: what the program needs to verify.
struct SignatureKey {
    std::string mModulus;  // N as 24 hexadecimal digits
    std::string mExponent; // e as 2 hexadecimal digits
    uint32_t mSalt = 0;    // written as 8 decimal digits
};

// Both halves: what the signing tool reads from its key file. Never committed to the repository.
struct SignatureKeyPair {
    SignatureKey mPublic;
    std::string mPrivateExponent; // d as 24 hexadecimal digits, e * d = 1 mod (p-1)(q-1)
};

// The key the program verifies with: the built-in constants unless a build replaced them with
// SetDefaultSignatureKey at start-up (the build signs the game's data with a key pair of its own;
// see tools/signer/SignerMain.cpp).
const SignatureKey& DefaultSignatureKey();
void SetDefaultSignatureKey(const SignatureKey& theKey);

// MD5 of theLength bytes as a number of exactly theBits significant bits: the digest (first byte
// most significant), padded below with the hex digits 0, 1, 2, ... when theBits exceeds 128, then
// shifted right to theBits significant bits. A value already shorter than theBits is not shifted.
BigInt HashToBigInt(const uint8_t* theData, uint32_t theLength, int theBits);

// The message that is hashed for a signature: the salt, then the data without white space.
std::string SignatureMessage(const uint8_t* theData, size_t theLength, uint32_t theSalt);

// True when theFileName + ".sig" exists, holds at least 24 bytes, and its signature matches the
// data (GetByteSize bytes from the start; the buffer's read position is not touched). The text is
// read up to its first zero byte; characters that are not hex digits count as 0.
bool CheckDataSignature(const Buffer& theData, const std::string& theFileName);
bool CheckDataSignature(const Buffer& theData, const std::string& theFileName, const SignatureKey& theKey);

// The same check on a signature text already in hand.
bool VerifySignatureText(const uint8_t* theData, size_t theLength, const std::string& theSignature,
                         const SignatureKey& theKey);

// The 24 upper-case hex digits of the signature of theData: the contents of a ".sig" file.
std::string SignData(const uint8_t* theData, size_t theLength, const SignatureKeyPair& theKey);

// A fresh key pair: N = p q of two 48-bit primes (N has exactly 96 bits), e = 0x11, a salt of
// 8 decimal digits. theRandom supplies uniformly random 64-bit numbers.
SignatureKeyPair GenerateSignatureKeyPair(const std::function<uint64_t()>& theRandom);

// The key file: lines "modulus=", "exponent=", "salt=", "private=" (lines starting with '#' and
// blank lines are ignored). Reading checks that every field is there and well formed, and that
// the pair signs and verifies; on failure theError says why.
std::string FormatSignatureKeyFile(const SignatureKeyPair& theKey);
bool ParseSignatureKeyFile(const std::string& theText, SignatureKeyPair* theKey, std::string* theError);

} // namespace Quib
