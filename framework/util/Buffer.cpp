// The bit buffer: LSB-first bit stream over a byte vector.
#include "framework/util/Buffer.h"

#include <algorithm>

namespace Quib {

// Writing and reading turn values into a bit stream and back, with separate positions for each
// direction. The multi-byte writers and readers are built on WriteByte and ReadByte, which work at
// any bit offset, so packed bit fields and whole bytes can be mixed. Nothing in the stream marks
// the type of a field, so a reader must ask for the same fields in the same order and widths as
// they were written. SetData loads existing bytes, and ResetReadPosition then starts reading from
// the front.
void Buffer::WriteBits(int theValue, int theBitCount)
{
    theBitCount = std::min(theBitCount, 32);
    const uint32_t aValue = static_cast<uint32_t>(theValue);
    for (int i = 0; i < theBitCount; ++i) {
        // A new byte is added only when its first bit is written, so the vector ends with the byte
        // being filled. WriteByte relies on that.
        if (mWriteBitPos % 8 == 0)
            mData.push_back(0);
        if ((aValue >> i) & 1u)
            mData[mWriteBitPos / 8] |= static_cast<uint8_t>(1u << (mWriteBitPos % 8));
        ++mWriteBitPos;
    }
    RaiseBitSize();
}

void Buffer::WriteByte(uint8_t theByte)
{
    const int k = mWriteBitPos % 8;
    if (k == 0) {
        mData.push_back(theByte);
    } else {
        // The low 8 - k bits fill up the last byte and the rest start a new one. With k = 3, byte
        // 0xFF adds 0xF8 to the last byte and then 0x07.
        mData.back() |= static_cast<uint8_t>(theByte << k);
        mData.push_back(static_cast<uint8_t>(theByte >> (8 - k)));
    }
    mWriteBitPos += 8;
    RaiseBitSize();
}

void Buffer::WriteBoolean(bool theBool)
{
    WriteByte(theBool ? 1 : 0);
}

void Buffer::WriteLong(int32_t theLong)
{
    const uint32_t aValue = static_cast<uint32_t>(theLong);
    for (int i = 0; i < 4; ++i)
        WriteByte(static_cast<uint8_t>(aValue >> (8 * i)));
}

bool Buffer::WriteString(const std::string& theString)
{
    // The reader takes the length as signed 16 bits: a longer string would come back empty and
    // leave its bytes to be misread as the fields after it. Store an empty string instead.
    if (theString.size() > static_cast<size_t>(kMaxStringLength)) {
        // Two zero bytes are the length field of an empty string.
        WriteByte(0);
        WriteByte(0);
        return false;
    }
    const int aLength = static_cast<int>(theString.size());
    WriteByte(static_cast<uint8_t>(aLength & 0xFF));
    WriteByte(static_cast<uint8_t>(aLength >> 8));
    WriteBytes(reinterpret_cast<const uint8_t*>(theString.data()), aLength);
    return true;
}

void Buffer::WriteBytes(const uint8_t* theData, int theLength)
{
    if (theLength <= 0)
        return;
    // Bytes can be copied unshifted only when the last byte is full; otherwise each one is split
    // by WriteByte below.
    if (mWriteBitPos % 8 == 0) {
        // On a byte boundary the bytes go in as they stand, all at once.
        mData.insert(mData.end(), theData, theData + theLength);
        mWriteBitPos += 8 * theLength;
        RaiseBitSize();
        return;
    }
    for (int i = 0; i < theLength; ++i)
        WriteByte(theData[i]);
}

void Buffer::WriteLine(const std::string& theString)
{
    WriteBytes(reinterpret_cast<const uint8_t*>(theString.data()), static_cast<int>(theString.size()));
    WriteByte(13);
    WriteByte(10);
}

int32_t Buffer::ReadBits(int theBitCount, bool theSigned)
{
    theBitCount = std::min(theBitCount, 32);
    const size_t aByteLength = mData.size();
    uint32_t aResult = 0;
    uint32_t aLastBit = 0;
    for (int i = 0; i < theBitCount; ++i) {
        if (static_cast<size_t>(mReadBitPos / 8) >= aByteLength)
            break;
        aLastBit = (mData[mReadBitPos / 8] >> (mReadBitPos % 8)) & 1u;
        aResult |= aLastBit << i;
        ++mReadBitPos;
    }
    // Fills the bits above the field with ones: the three bits 101 read as signed give -3. The
    // width test avoids a shift by 32, which is undefined.
    if (theSigned && aLastBit && theBitCount < 32)
        aResult |= ~0u << theBitCount;
    return static_cast<int32_t>(aResult);
}

uint8_t Buffer::ReadByte()
{
    // Rounding up makes an unaligned read check the second byte too: at bit 3 it needs byte 1, at
    // bit 8 only byte 1.
    if (static_cast<size_t>((mReadBitPos + 7) / 8) >= mData.size())
        return 0;
    const int p = mReadBitPos;
    const int k = p % 8;
    unsigned aValue = mData[p / 8] >> k;
    if (k != 0)
        aValue |= static_cast<unsigned>(mData[p / 8 + 1]) << (8 - k);
    mReadBitPos += 8;
    return static_cast<uint8_t>(aValue);
}

bool Buffer::ReadBoolean()
{
    return ReadByte() != 0;
}

int32_t Buffer::ReadLong()
{
    uint32_t aValue = 0;
    // Undoes WriteLong, lowest byte first. Unsigned arithmetic lets the top byte reach bit 31
    // without signed overflow.
    for (int i = 0; i < 4; ++i)
        aValue |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    return static_cast<int32_t>(aValue);
}

std::string Buffer::ReadString()
{
    const uint8_t aLow = ReadByte();
    const uint8_t aHigh = ReadByte();
    // Length bytes FF FF become -1, so no bytes are read for them.
    const int aLength = static_cast<int16_t>(static_cast<uint16_t>(aLow | (aHigh << 8)));
    std::string aString;
    if (aLength > 0) {
        aString.reserve(static_cast<size_t>(aLength));
        // If the data ends early, the remaining characters are 0 and the string still has the
        // stated length.
        for (int i = 0; i < aLength; ++i)
            aString.push_back(static_cast<char>(ReadByte()));
    }
    return aString;
}

void Buffer::ReadBytes(uint8_t* theData, int theLength)
{
    for (int i = 0; i < theLength; ++i)
        theData[i] = ReadByte();
}

std::string Buffer::ReadLine()
{
    std::string aLine;
    for (;;) {
        const uint8_t aByte = ReadByte();
        // Stopping at 0 also ends the loop at the end of the data, where ReadByte keeps returning
        // 0.
        if (aByte == 10 || aByte == 0)
            break;
        if (aByte != 13)
            aLine.push_back(static_cast<char>(aByte));
    }
    return aLine;
}

bool Buffer::SetData(const uint8_t* theData, int theLength)
{
    if (theLength < 0 || theLength > kMaxByteSize || (theLength > 0 && theData == nullptr)) {
        // Unlike a successful load, a refusal also moves the read position back to 0.
        Clear();
        return false;
    }
    mData.assign(theData, theData + theLength);
    mDataBitSize = theLength * 8;
    mWriteBitPos = mDataBitSize;
    return true;
}

bool Buffer::SetData(const std::vector<uint8_t>& theData)
{
    // Checked as size_t before the cast, so that a huge size cannot turn into a small or negative
    // int.
    if (theData.size() > static_cast<size_t>(kMaxByteSize)) {
        Clear();
        return false;
    }
    return SetData(theData.data(), static_cast<int>(theData.size()));
}

void Buffer::Clear()
{
    // Swapping with a temporary gives the memory back; clear() could keep the capacity.
    std::vector<uint8_t>().swap(mData);
    mDataBitSize = 0;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

} // namespace Quib
