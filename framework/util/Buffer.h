// A growable byte array written and read as a stream of bits: the framework's one serialisation tool.
//
// The encoding is a file format (demo files, player files): bits fill each byte from its least
// significant bit upward; numbers of several bytes are little endian; booleans are one byte;
// strings are a 16-bit length (low byte first) followed by their bytes; lines end in CR LF.
// Nothing here fails loudly: reads past the end give zero bits, 0, false or "".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quib {

class Buffer {
public:
    // Strings of this many bytes or more cannot be stored: their length would not survive the
    // signed 16-bit length field.
    static constexpr int kMaxStringLength = 32767;
    // SetData refuses more bytes than this, so that the bit counters stay within an int32.
    static constexpr int kMaxByteSize = 0x0FFFFFFF;

    Buffer() = default;
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;

    // Writing always appends at the write position.

    // The low theBitCount bits of theValue, lowest first. A count of 0 or less stores nothing;
    // counts above 32 are cut to 32.
    void WriteBits(int theValue, int theBitCount);
    // Eight bits, at any bit position: the same bits WriteBits(theByte, 8) would store.
    void WriteByte(uint8_t theByte);
    void WriteBoolean(bool theBool); // one byte, 1 or 0
    void WriteLong(int32_t theLong); // four bytes, least significant first
    // 16-bit length, then the bytes without terminator. A string longer than kMaxStringLength is
    // refused: an empty string is stored in its place (so the fields after it stay readable) and
    // the result is false.
    bool WriteString(const std::string& theString);
    void WriteBytes(const uint8_t* theData, int theLength);
    void WriteLine(const std::string& theString); // the bytes, then 13 10; no length prefix

    // Reading. Each byte-sized read goes through ReadByte.

    // Up to theBitCount bits (cut to 32), lowest first; stops at the end of the stored bytes and
    // leaves the unread bits 0. With theSigned, a last bit read of 1 is extended through bit 31.
    int32_t ReadBits(int theBitCount, bool theSigned = false);
    // The next eight bits; 0 (position unchanged) when they are not all inside the stored bytes.
    // An unaligned byte therefore needs the byte after it to exist.
    uint8_t ReadByte();
    bool ReadBoolean();
    int32_t ReadLong();
    // Signed 16-bit length, then that many bytes; a length of 0 or less gives "".
    std::string ReadString();
    void ReadBytes(uint8_t* theData, int theLength);
    // Bytes up to a 10 (consumed, not returned) or a 0; bytes 13 are dropped.
    std::string ReadLine();

    // Position and state.

    bool AtReadEnd() const { return mReadBitPos >= mDataBitSize; }
    int GetByteSize() const { return (mDataBitSize + 7) / 8; }
    // The first byte, or nullptr while the buffer is empty. GetByteSize() bytes are valid.
    const uint8_t* GetData() const { return mData.empty() ? nullptr : mData.data(); }
    // Replaces the bytes with a copy of theData. The read position stays where it was (callers
    // ResetReadPosition to read from the start); the write position moves to the end of the new
    // data, so that a later write appends instead of overwriting the first bits. More than
    // kMaxByteSize bytes (or a negative length) are refused: the buffer is left empty, false.
    bool SetData(const uint8_t* theData, int theLength);
    bool SetData(const std::vector<uint8_t>& theData);
    void ResetReadPosition() { mReadBitPos = 0; }
    void Clear();

    int32_t GetDataBitSize() const { return mDataBitSize; }
    int32_t GetReadBitPos() const { return mReadBitPos; }
    int32_t GetWriteBitPos() const { return mWriteBitPos; }

private:
    void RaiseBitSize()
    {
        if (mWriteBitPos > mDataBitSize)
            mDataBitSize = mWriteBitPos;
    }

    std::vector<uint8_t> mData;
    int32_t mDataBitSize = 0; // valid bits; AtReadEnd compares against it
    int32_t mReadBitPos = 0;  // next bit to read
    int32_t mWriteBitPos = 0; // next bit to write
};

} // namespace Quib
