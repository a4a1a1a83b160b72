// Tests of the bit buffer: its byte layout is a file format, so encodings are checked byte for byte.
#include "framework/util/Buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using Quib::Buffer;

namespace {

// Checks Buffer by writing values through its typed calls and comparing the stored bytes, the bit
// counts and the values read back. A table runs each encoding on a fresh buffer; the later tests
// cover reads past the end, string length limits, line endings, SetData, Clear and a random round
// trip. Writing and reading keep separate bit positions, so a test can write everything first and
// then read from the start. The helper here copies the contents out and turns the null that
// GetData returns for an empty buffer into an empty vector.
std::vector<uint8_t> Bytes(const Buffer& theBuffer)
{
    const uint8_t* aData = theBuffer.GetData();
    return aData ? std::vector<uint8_t>(aData, aData + theBuffer.GetByteSize()) : std::vector<uint8_t>();
}

// One row of the encoding table. The bit size is stated apart from the bytes because the bytes
// cannot show it: 4 bits and 8 bits both take one byte.
struct EncodingCase {
    const char* mName;
    std::function<void(Buffer&)> mWrite;
    std::vector<uint8_t> mBytes;
    int mBitSize;
};

} // namespace

TEST(BufferTest, EncodingsAreByteExact)
{
    // 300 needs both bytes of the length prefix: 300 is 0x012C, stored low byte first as 2C 01.
    const std::string a300(300, 'x');
    const std::vector<EncodingCase> aCases = {
        {"3 bits then a byte",
         [](Buffer& b) {
             // 5 is binary 101 and takes bits 0 to 2. The low five ones of 0xFF fill bits 3 to 7,
             // giving 0x05 + 0xF8 = 0xFD, and the three ones left over give 0x07.
             b.WriteBits(5, 3);
             b.WriteByte(0xFF);
         },
         {0xFD, 0x07},
         11},
        {"bits fill from the low end",
         [](Buffer& b) {
             // The 1 lands in bit 0, the 0 in bit 1 and the 3 in bits 2 and 3, so the byte is 1 +
             // 4 + 8 = 0x0D.
             b.WriteBits(1, 1);
             b.WriteBits(0, 1);
             b.WriteBits(3, 2);
         },
         {0x0D},
         4},
        {"bits continue into the next byte",
         [](Buffer& b) {
             // Nine ones fill the first byte and bit 0 of the second. The two zero bits change no
             // byte but still raise the bit size from 9 to 11.
             b.WriteBits(0x1FF, 9);
             b.WriteBits(0, 2);
         },
         {0xFF, 0x01},
         11},
        {"only the low bits of the value", [](Buffer& b) { b.WriteBits(-1, 4); }, {0x0F}, 4},
        {"32 bits of a negative value", [](Buffer& b) { b.WriteBits(-2, 32); }, {0xFE, 0xFF, 0xFF, 0xFF}, 32},
        {"zero or negative count stores nothing",
         [](Buffer& b) {
             b.WriteBits(7, 0);
             b.WriteBits(7, -3);
         },
         {},
         0},
        {"long 258", [](Buffer& b) { b.WriteLong(258); }, {0x02, 0x01, 0x00, 0x00}, 32},
        {"long -1", [](Buffer& b) { b.WriteLong(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}, 32},
        {"booleans are whole bytes",
         [](Buffer& b) {
             b.WriteBoolean(true);
             b.WriteBoolean(false);
         },
         {1, 0},
         16},
        {"string", [](Buffer& b) { b.WriteString("ab"); }, {0x02, 0x00, 'a', 'b'}, 32},
        {"empty string", [](Buffer& b) { b.WriteString(""); }, {0x00, 0x00}, 16},
        {"empty line", [](Buffer& b) { b.WriteLine(""); }, {13, 10}, 16},
        {"line", [](Buffer& b) { b.WriteLine("hi"); }, {'h', 'i', 13, 10}, 32},
        {"bytes",
         [](Buffer& b) {
             // 0 and 0x80 show that raw bytes are stored without a length or terminator, whatever
             // their value.
             const uint8_t d[] = {0, 0x80, 0xFF};
             b.WriteBytes(d, 3);
         },
         {0, 0x80, 0xFF},
         24},
        {"unaligned bytes",
         [](Buffer& b) {
             const uint8_t d[] = {0x80, 0xFF};
             // The single bit moves everything after it up by one. 0x80 leaves seven zeros in the
             // first byte and its top bit in the second; 0xFF fills the rest of the second byte
             // and puts its own top bit in the third.
             b.WriteBits(1, 1);
             b.WriteBytes(d, 2);
         },
         {0x01, 0xFF, 0x01},
         17},
        {"unaligned long",
         [](Buffer& b) {
             b.WriteBits(1, 1);
             // In effect the stored number is 0x01020304 * 2 + 1 = 0x02040609, low byte first,
             // with a fifth byte for the 33rd bit.
             b.WriteLong(0x01020304);
         },
         {0x09, 0x06, 0x04, 0x02, 0x00},
         33},
    };
    for (const EncodingCase& aCase : aCases) {
        Buffer aBuffer;
        aCase.mWrite(aBuffer);
        EXPECT_EQ(Bytes(aBuffer), aCase.mBytes) << aCase.mName;
        EXPECT_EQ(aBuffer.GetDataBitSize(), aCase.mBitSize) << aCase.mName;
        EXPECT_EQ(aBuffer.GetWriteBitPos(), aCase.mBitSize) << aCase.mName;
        // The byte size is the bit size rounded up: 11 bits give (11 + 7) / 8 = 2 bytes, and 0
        // bits give 0.
        EXPECT_EQ(aBuffer.GetByteSize(), (aCase.mBitSize + 7) / 8) << aCase.mName;
    }

    Buffer aBuffer;
    aBuffer.WriteString(a300);
    const std::vector<uint8_t> aBytes = Bytes(aBuffer);
    // This must stop the test on failure, since the lines below index into the vector. The size is
    // 2 bytes of length plus 300 of text.
    ASSERT_EQ(aBytes.size(), 302u);
    EXPECT_EQ(aBytes[0], 0x2C);
    EXPECT_EQ(aBytes[1], 0x01);
    EXPECT_EQ(std::string(aBytes.begin() + 2, aBytes.end()), a300);
}

TEST(BufferTest, UnalignedByteReadsBack)
{
    Buffer aBuffer;
    aBuffer.WriteBits(5, 3);
    aBuffer.WriteByte(0xFF);
    EXPECT_EQ(aBuffer.ReadBits(3, false), 5);
    // The byte starts at bit 3, so it has to be joined from the top five bits of one byte and the
    // low three of the next.
    EXPECT_EQ(aBuffer.ReadByte(), 0xFF);
    EXPECT_EQ(aBuffer.GetReadBitPos(), 11);
    EXPECT_TRUE(aBuffer.AtReadEnd());
}

TEST(BufferTest, SignedBitsExtendTheLastBit)
{
    Buffer aBuffer;
    // 10 is binary 1010. Its last bit is set, so as a signed 4-bit number it is 10 - 16 = -6; 5 is
    // 0101 and stays 5.
    aBuffer.WriteBits(10, 4);
    aBuffer.WriteBits(5, 4);
    EXPECT_EQ(aBuffer.ReadBits(4, true), -6);
    EXPECT_EQ(aBuffer.ReadBits(4, true), 5);
    aBuffer.ResetReadPosition();
    EXPECT_EQ(aBuffer.ReadBits(4, false), 10);
    aBuffer.ResetReadPosition();
    // The first value written is the low half: 5 * 16 + 10 = 0x5A. Bit 7 is clear, so the signed
    // read stays positive.
    EXPECT_EQ(aBuffer.ReadBits(8, true), 0x5A);

    Buffer aWide;
    // At full width there are no higher bits left to fill, which an extension by shifting has to
    // allow for.
    aWide.WriteBits(INT32_MIN, 32);
    EXPECT_EQ(aWide.ReadBits(32, true), INT32_MIN);
}

TEST(BufferTest, ReadsPastTheEndGiveZeros)
{
    Buffer anEmpty;
    EXPECT_TRUE(anEmpty.AtReadEnd());
    EXPECT_EQ(anEmpty.GetData(), nullptr);
    EXPECT_EQ(anEmpty.ReadByte(), 0);
    EXPECT_EQ(anEmpty.ReadLong(), 0);
    EXPECT_FALSE(anEmpty.ReadBoolean());
    EXPECT_EQ(anEmpty.ReadString(), "");
    EXPECT_EQ(anEmpty.ReadLine(), "");
    EXPECT_EQ(anEmpty.ReadBits(17, true), 0);
    // Failed reads do not advance, so the position is still at the start after all of them.
    EXPECT_EQ(anEmpty.GetReadBitPos(), 0);

    // Bits past the bit size but inside the last byte read as zeros while AtReadEnd is already true.
    Buffer aBits;
    aBits.WriteBits(7, 3);
    EXPECT_EQ(aBits.ReadBits(3), 7);
    EXPECT_TRUE(aBits.AtReadEnd());
    EXPECT_EQ(aBits.ReadBits(5), 0);
    EXPECT_EQ(aBits.GetReadBitPos(), 8);
    // Now the last byte is used up as well, so the read gives zero and the position stays at 8
    // instead of running on.
    EXPECT_EQ(aBits.ReadBits(5), 0);
    EXPECT_EQ(aBits.GetReadBitPos(), 8);

    // An unaligned byte needs the byte after it.
    Buffer aShort;
    aShort.WriteBits(0xFF, 8);
    // From bit 1 a byte would need bits 1 to 8, but the data ends at bit 7. The read gives 0
    // rather than the seven bits that remain, and does not move.
    aShort.ReadBits(1);
    EXPECT_EQ(aShort.ReadByte(), 0);
    EXPECT_EQ(aShort.GetReadBitPos(), 1);

    // A long cut short: the missing bytes are zeros.
    Buffer aCut;
    const uint8_t aTwo[] = {0x34, 0x12};
    aCut.SetData(aTwo, 2);
    EXPECT_EQ(aCut.ReadLong(), 0x1234);
}

TEST(BufferTest, StringLengthIsSigned)
{
    Buffer aBuffer;
    // The prefix 00 80 is 0x8000, which is -32768 as a signed 16-bit number. A negative length
    // reads as an empty string and uses up just the two prefix bytes.
    const uint8_t aData[] = {0x00, 0x80, 'a', 'b'};
    aBuffer.SetData(aData, 4);
    EXPECT_EQ(aBuffer.ReadString(), "");
    EXPECT_EQ(aBuffer.GetReadBitPos(), 16); // the bytes that follow stay unread
    EXPECT_EQ(aBuffer.ReadByte(), 'a');

    const uint8_t aMax[] = {0xFF, 0xFF};
    aBuffer.SetData(aMax, 2);
    // The reads above left the position at bit 24, beyond the 16 bits of the new data, and SetData
    // does not move it back.
    aBuffer.ResetReadPosition();
    EXPECT_EQ(aBuffer.ReadString(), "");
}

TEST(BufferTest, OverlongStringIsRefusedNotCorrupted)
{
    // 32767 is the largest length a signed 16-bit prefix can hold, and 32768 the first that is
    // refused. 65539 would wrap to 3 if it were simply cut to 16 bits, leaving the rest of the
    // text to be read as other values.
    for (size_t aLength : {size_t(32767), size_t(32768), size_t(65536 + 3)}) {
        Buffer aBuffer;
        const std::string aString(aLength, 'q');
        const bool aStored = aBuffer.WriteString(aString);
        // The values written afterwards show that the stream stays in step: a refused string still
        // reads back as an empty one, and the long follows it directly.
        aBuffer.WriteLong(0x7EADBEEF);
        aBuffer.WriteString("after");
        EXPECT_EQ(aStored, aLength <= 32767) << aLength;
        EXPECT_EQ(aBuffer.ReadString(), aStored ? aString : std::string()) << aLength;
        EXPECT_EQ(aBuffer.ReadLong(), 0x7EADBEEF) << aLength;
        EXPECT_EQ(aBuffer.ReadString(), "after") << aLength;
        EXPECT_TRUE(aBuffer.AtReadEnd()) << aLength;
    }
}

TEST(BufferTest, LinesDropCarriageReturnsAndStopAtNul)
{
    // The last expected line is the empty string that ReadLine gives once the data is used up.
    struct Case {
        std::string mBytes;
        std::vector<std::string> mLines;
    };
    const std::vector<Case> aCases = {
        {std::string("ab\r\ncd"), {"ab", "cd", ""}},
        {std::string("a\nb\n"), {"a", "b", ""}},
        {std::string("a\rb\r\r\n"), {"ab", ""}},
        {std::string("x\0y\n", 4), {"x", "y", ""}},
        {std::string(""), {""}},
    };
    for (const Case& aCase : aCases) {
        Buffer aBuffer;
        // The size is passed explicitly so that a NUL inside the text reaches the buffer; the row
        // with the NUL gives its length of 4 for the same reason.
        aBuffer.SetData(reinterpret_cast<const uint8_t*>(aCase.mBytes.data()), static_cast<int>(aCase.mBytes.size()));
        std::vector<std::string> aLines;
        // The number of reads comes from the table, because the text ReadLine returns is the same
        // for an empty line and for the end of the data.
        for (size_t i = 0; i < aCase.mLines.size(); ++i)
            aLines.push_back(aBuffer.ReadLine());
        EXPECT_EQ(aLines, aCase.mLines) << testing::PrintToString(aCase.mBytes);
        EXPECT_TRUE(aBuffer.AtReadEnd()) << testing::PrintToString(aCase.mBytes);
    }

    Buffer aWritten;
    aWritten.WriteLine("first");
    aWritten.WriteLine("");
    aWritten.WriteLine("third");
    EXPECT_EQ(aWritten.ReadLine(), "first");
    EXPECT_EQ(aWritten.ReadLine(), "");
    EXPECT_EQ(aWritten.ReadLine(), "third");
    EXPECT_TRUE(aWritten.AtReadEnd());
}

TEST(BufferTest, SetDataKeepsTheReadPosition)
{
    Buffer aBuffer;
    aBuffer.WriteLong(1);
    // Moves the read position to bit 8, so that the test can see whether SetData leaves it there.
    EXPECT_EQ(aBuffer.ReadByte(), 1);
    const uint8_t aData[] = {7, 8, 9};
    ASSERT_TRUE(aBuffer.SetData(aData, 3));
    EXPECT_EQ(aBuffer.GetByteSize(), 3);
    EXPECT_EQ(aBuffer.GetDataBitSize(), 24);
    EXPECT_EQ(aBuffer.GetReadBitPos(), 8);
    // Bit 8 is the start of the second of the new bytes, hence 8 and not 7.
    EXPECT_EQ(aBuffer.ReadByte(), 8);
    aBuffer.ResetReadPosition();
    EXPECT_EQ(aBuffer.ReadByte(), 7);
}

TEST(BufferTest, WritesAfterSetDataAppend)
{
    Buffer aBuffer;
    const uint8_t aData[] = {'a', 'b'};
    aBuffer.SetData(aData, 2);
    // SetData puts the write position at the end of the loaded bytes, so the line starts at bit 16
    // and ends at bit 40.
    aBuffer.WriteLine("c");
    EXPECT_EQ(Bytes(aBuffer), (std::vector<uint8_t>{'a', 'b', 'c', 13, 10}));
    aBuffer.WriteBits(1, 1);
    EXPECT_EQ(aBuffer.GetDataBitSize(), 41);
    // Nothing has been read yet, so the line runs from the loaded bytes straight into the appended
    // one.
    EXPECT_EQ(aBuffer.ReadLine(), "abc");
}

TEST(BufferTest, SetDataRefusesBadLengths)
{
    Buffer aBuffer;
    // Gives the buffer some contents first, to show that a refused SetData empties it instead of
    // keeping the old data.
    aBuffer.WriteLong(5);
    EXPECT_FALSE(aBuffer.SetData(nullptr, -1));
    EXPECT_EQ(aBuffer.GetByteSize(), 0);
    EXPECT_EQ(aBuffer.GetData(), nullptr);
    // Null with length 0 is valid and means an empty buffer, so the null GetData of an empty
    // buffer can be passed back in.
    EXPECT_TRUE(aBuffer.SetData(nullptr, 0));
    EXPECT_TRUE(aBuffer.AtReadEnd());
    EXPECT_TRUE(aBuffer.SetData(std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(aBuffer.ReadByte(), 1);
}

TEST(BufferTest, ClearEmptiesEverything)
{
    Buffer aBuffer;
    // Leaves both positions in the middle of a byte. If Clear kept the write position at 5, the
    // byte written below would be spread over two.
    aBuffer.WriteBits(3, 5);
    aBuffer.ReadBits(2);
    aBuffer.Clear();
    EXPECT_EQ(aBuffer.GetData(), nullptr);
    EXPECT_EQ(aBuffer.GetByteSize(), 0);
    EXPECT_EQ(aBuffer.GetReadBitPos(), 0);
    EXPECT_EQ(aBuffer.GetWriteBitPos(), 0);
    aBuffer.WriteByte(0xAB);
    EXPECT_EQ(Bytes(aBuffer), std::vector<uint8_t>{0xAB});
}

TEST(BufferTest, CountsAboveThirtyTwoAreCut)
{
    Buffer aBuffer;
    // Writing and reading cut the count to 32 alike, so a pair of calls with the same oversized
    // count stays in step.
    aBuffer.WriteBits(-1, 40);
    EXPECT_EQ(aBuffer.GetDataBitSize(), 32);
    EXPECT_EQ(aBuffer.ReadBits(40, true), -1);
    EXPECT_EQ(aBuffer.GetReadBitPos(), 32);
}

// A random mix of every write, read back in order from a second buffer loaded with the bytes.
TEST(BufferTest, RandomMixedRoundTrip)
{
    // A fixed seed makes a failure repeatable. The values are taken straight from mt19937, whose
    // sequence the C++ standard fixes, and not through a distribution, whose results differ
    // between libraries.
    const uint32_t aSeed = 20261217;
    SCOPED_TRACE("seed " + std::to_string(aSeed));
    std::mt19937 aRandom(aSeed);
    for (int aRound = 0; aRound < 50; ++aRound) {
        // A record of one write, kept to know which read to make and what it must give. mBits is
        // used for kind 0 alone, mText for kinds 4 and 5.
        struct Op {
            int mKind;
            int32_t mValue;
            int mBits;
            std::string mText;
        };
        std::vector<Op> anOps;
        Buffer aWriter;
        for (int i = 0; i < 40; ++i) {
            // Braced initialisers are evaluated left to right, so the kind is drawn before the
            // value with any compiler.
            Op anOp{static_cast<int>(aRandom() % 6), static_cast<int32_t>(aRandom()), 0, {}};
            switch (anOp.mKind) {
            case 0:
                anOp.mBits = 1 + static_cast<int>(aRandom() % 32);
                aWriter.WriteBits(anOp.mValue, anOp.mBits);
                break;
            case 1:
                aWriter.WriteByte(static_cast<uint8_t>(anOp.mValue));
                break;
            case 2:
                aWriter.WriteBoolean(anOp.mValue & 1);
                break;
            case 3:
                aWriter.WriteLong(anOp.mValue);
                break;
            case 4:
                // Any byte may occur, NUL included, since the length prefix and not a terminator
                // ends a string.
                for (uint32_t n = aRandom() % 20; n > 0; --n)
                    anOp.mText.push_back(static_cast<char>(aRandom() % 256));
                aWriter.WriteString(anOp.mText);
                break;
            case 5:
                // Lines leave out NUL, and the line breaks are erased below, because ReadLine
                // stops at NUL and line feed and drops carriage returns; such text could not come
                // back unchanged.
                for (uint32_t n = aRandom() % 20; n > 0; --n)
                    anOp.mText.push_back(static_cast<char>(1 + aRandom() % 255));
                std::erase(anOp.mText, '\n');
                std::erase(anOp.mText, '\r');
                aWriter.WriteLine(anOp.mText);
                break;
            }
            anOps.push_back(anOp);
        }
        // A final whole byte, so that the last unaligned byte read has a byte after it.
        aWriter.WriteByte(0x5C);

        Buffer aReader;
        ASSERT_TRUE(aReader.SetData(aWriter.GetData(), aWriter.GetByteSize()));
        for (size_t i = 0; i < anOps.size(); ++i) {
            const Op& anOp = anOps[i];
            switch (anOp.mKind) {
            case 0: {
                // Shifting a 32-bit number by 32 is undefined, so the full width has its own case.
                // For 3 bits the mask is 8 - 1 = 7.
                const uint32_t aMask = anOp.mBits == 32 ? ~0u : (1u << anOp.mBits) - 1;
                EXPECT_EQ(static_cast<uint32_t>(aReader.ReadBits(anOp.mBits)),
                          static_cast<uint32_t>(anOp.mValue) & aMask)
                    << "round " << aRound << " op " << i;
                break;
            }
            case 1:
                EXPECT_EQ(aReader.ReadByte(), static_cast<uint8_t>(anOp.mValue)) << i;
                break;
            case 2:
                EXPECT_EQ(aReader.ReadBoolean(), (anOp.mValue & 1) != 0) << i;
                break;
            case 3:
                EXPECT_EQ(aReader.ReadLong(), anOp.mValue) << i;
                break;
            case 4:
                EXPECT_EQ(aReader.ReadString(), anOp.mText) << i;
                break;
            case 5:
                EXPECT_EQ(aReader.ReadLine(), anOp.mText) << i;
                break;
            }
        }
        EXPECT_EQ(aReader.ReadByte(), 0x5C);
        // AtReadEnd would not do here: the reader was loaded with whole bytes, so its bit size can
        // be up to 7 bits more than was written.
        EXPECT_EQ(aReader.GetReadBitPos(), aWriter.GetWriteBitPos());
    }
}
