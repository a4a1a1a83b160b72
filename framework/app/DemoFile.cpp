// Demo files: reading and writing the header, and walking the command stream.
#include "framework/app/DemoFile.h"

#include "framework/util/Buffer.h"

namespace Quib {

// Turns demo files into DemoFileData and back, and checks the command bits inside them.
// ParseDemoFile reads the header in file order through ByteReader and keeps the rest of the file
// as undecoded command bytes. SerializeDemoFile writes the same fields in the same order, so a
// change to the layout has to be made in both. DecodeDemoStream loads the command bytes into a
// Buffer and steps over one command after another, with DemoCommandName for its error text and
// DemoMousePosBits for a width that depends on the format version.
bool IsDemoAnswerCommand(int32_t theType)
{
    switch (theType) {
    case DEMOCMD_REG_READ:
    case DEMOCMD_REG_WRITE:
    case DEMOCMD_FILE_EXISTS:
    case DEMOCMD_FILE_READ:
    case DEMOCMD_FILE_WRITE:
    case DEMOCMD_HTTP_RESULT:
    case DEMOCMD_SYNC_BUFFER:
        return true;
    default:
        return false;
    }
}

std::string DemoCommandName(int32_t theType, bool theShort)
{
    // Short and long types share numbers (0 is both SHORT_MOUSE_MOVE and MOUSE_POS), so the flag
    // has to be looked at before the number.
    if (theShort)
        return theType == DEMOCMD_SHORT_MOUSE_MOVE ? "SHORT_MOUSE_MOVE" : "SHORT_BUTTON";
    switch (theType) {
    case DEMOCMD_MOUSE_POS:
        return "MOUSE_POS";
    case DEMOCMD_ACTIVE:
        return "ACTIVE";
    case DEMOCMD_MINIMIZED:
        return "MINIMIZED";
    case DEMOCMD_KEY_DOWN:
        return "KEY_DOWN";
    case DEMOCMD_KEY_UP:
        return "KEY_UP";
    case DEMOCMD_CHAR:
        return "CHAR";
    case DEMOCMD_CLOSE:
        return "CLOSE";
    case DEMOCMD_MOUSE_ENTER:
        return "MOUSE_ENTER";
    case DEMOCMD_MOUSE_LEAVE:
        return "MOUSE_LEAVE";
    case DEMOCMD_LOAD_FINISHED:
        return "LOAD_FINISHED";
    case DEMOCMD_REG_READ:
        return "REG_READ";
    case DEMOCMD_REG_WRITE:
        return "REG_WRITE";
    case DEMOCMD_FILE_EXISTS:
        return "FILE_EXISTS";
    case DEMOCMD_FILE_READ:
        return "FILE_READ";
    case DEMOCMD_FILE_WRITE:
        return "FILE_WRITE";
    case DEMOCMD_HTTP_RESULT:
        return "HTTP_RESULT";
    case DEMOCMD_SYNC_BUFFER:
        return "SYNC_BUFFER";
    case DEMOCMD_WHEEL:
        return "WHEEL";
    case DEMOCMD_SKIP:
        return "SKIP";
    default:
        return "type " + std::to_string(theType);
    }
}

int DemoMousePosBits(int32_t theFormatVersion)
{
    return theFormatVersion >= 3 ? 16 : 12;
}

namespace {

// Little-endian reads that never pass the end.
class ByteReader {
public:
    ByteReader(const uint8_t* theBytes, size_t theSize) : mBytes(theBytes), mSize(theSize) { }

    size_t Left() const { return mSize - mPos; }
    // A read that fails moves nothing and leaves the caller's value as it was.
    bool Long(uint32_t* theValue)
    {
        if (Left() < 4)
            return false;
        *theValue = static_cast<uint32_t>(mBytes[mPos]) | (static_cast<uint32_t>(mBytes[mPos + 1]) << 8) |
                    (static_cast<uint32_t>(mBytes[mPos + 2]) << 16) | (static_cast<uint32_t>(mBytes[mPos + 3]) << 24);
        mPos += 4;
        return true;
    }
    bool Short(uint32_t* theValue)
    {
        if (Left() < 2)
            return false;
        *theValue = static_cast<uint32_t>(mBytes[mPos]) | (static_cast<uint32_t>(mBytes[mPos + 1]) << 8);
        mPos += 2;
        return true;
    }
    bool Bytes(size_t theCount, std::string* theText)
    {
        // Compares with what is left instead of adding theCount to mPos, since a huge count could
        // overflow that sum.
        if (Left() < theCount)
            return false;
        theText->assign(reinterpret_cast<const char*>(mBytes + mPos), theCount);
        mPos += theCount;
        return true;
    }
    const uint8_t* Here() const { return mBytes + mPos; }
    // Has no check of its own: the caller must already have compared theCount with Left(), as
    // ParseDemoFile does for the marker block.
    void Skip(size_t theCount) { mPos += theCount; }

private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mPos = 0;
};

// Puts the low byte first whatever the host's byte order: 0x42BEEF78 goes out as 78 EF BE 42,
// which ByteReader::Long joins again.
void PutLong(std::vector<uint8_t>* theOut, uint32_t theValue)
{
    for (int i = 0; i < 4; ++i)
        theOut->push_back(static_cast<uint8_t>(theValue >> (8 * i)));
}

} // namespace

// Fills a local aData and moves it to theData as the last step, so each early return leaves the
// caller's data alone.
bool ParseDemoFile(const uint8_t* theBytes, size_t theSize, const std::string* theExpectedVersion,
                   DemoFileData* theData, std::string* theError)
{
    const std::string kInvalid = "Invalid demo file.";
    ByteReader aReader(theBytes, theSize);
    DemoFileData aData;
    uint32_t aValue = 0;
    if (!aReader.Long(&aValue) || aValue != kDemoMagic) {
        *theError = kInvalid;
        return false;
    }
    if (!aReader.Long(&aValue) || aValue < 1 || aValue > static_cast<uint32_t>(kDemoFormatVersion)) {
        *theError = kInvalid;
        return false;
    }
    aData.mFormatVersion = static_cast<int32_t>(aValue);
    if (!aReader.Long(&aData.mRandSeed)) {
        *theError = kInvalid;
        return false;
    }
    uint32_t aTextLength = 0;
    if (!aReader.Short(&aTextLength) || !aReader.Bytes(aTextLength, &aData.mProductVersion)) {
        *theError = kInvalid;
        return false;
    }
    // The writer cuts the version text to kDemoMaxVersionText bytes, so the expected text is cut
    // the same way; otherwise a program with a longer version would refuse its own files. A null
    // theExpectedVersion accepts any product version.
    if (theExpectedVersion != nullptr && aData.mProductVersion != theExpectedVersion->substr(0, kDemoMaxVersionText)) {
        *theError = "This demo file appears to be for '" + aData.mProductVersion + "'";
        return false;
    }
    if (aData.mFormatVersion >= 2) {
        uint32_t aBlockSize = 0;
        // The block must leave room for the demo length and at least one command byte.
        if (!aReader.Long(&aBlockSize) || aReader.Left() < 5 || aBlockSize >= aReader.Left() - 4) {
            *theError = kInvalid;
            return false;
        }
        // The markers get a reader that ends with the block, so a bad name length cannot reach
        // into the demo length or the commands.
        ByteReader aBlock(aReader.Here(), aBlockSize);
        aReader.Skip(aBlockSize);
        uint32_t aCount = 0;
        if (!aBlock.Long(&aCount)) {
            *theError = kInvalid;
            return false;
        }
        // aCount is not checked beforehand and nothing is reserved for it: each marker takes at
        // least 6 bytes, so a count that is too large fails on a read once the block is used up.
        for (uint32_t i = 0; i < aCount; ++i) {
            DemoFileMarker aMarker;
            uint32_t aNameLength = 0;
            uint32_t anUpdate = 0;
            if (!aBlock.Short(&aNameLength) || aNameLength > 0x7FFF || !aBlock.Bytes(aNameLength, &aMarker.mName) ||
                !aBlock.Long(&anUpdate)) {
                *theError = kInvalid;
                return false;
            }
            aMarker.mUpdateCount = static_cast<int32_t>(anUpdate);
            aData.mMarkers.push_back(aMarker);
        }
    }
    // The top bit must be clear because mDemoLength is signed, and a file without a single command
    // byte is refused too.
    if (!aReader.Long(&aValue) || static_cast<int32_t>(aValue) < 0 || aReader.Left() == 0) {
        *theError = kInvalid;
        return false;
    }
    aData.mDemoLength = static_cast<int32_t>(aValue);
    if (aReader.Left() > static_cast<size_t>(Buffer::kMaxByteSize)) {
        *theError = kInvalid;
        return false;
    }
    aData.mCommands.assign(aReader.Here(), aReader.Here() + aReader.Left());
    *theData = std::move(aData);
    return true;
}

std::vector<uint8_t> SerializeDemoFile(const DemoFileData& theData)
{
    std::vector<uint8_t> anOut;
    PutLong(&anOut, kDemoMagic);
    PutLong(&anOut, static_cast<uint32_t>(theData.mFormatVersion));
    PutLong(&anOut, theData.mRandSeed);
    std::string aVersion = theData.mProductVersion.substr(0, kDemoMaxVersionText);
    anOut.push_back(static_cast<uint8_t>(aVersion.size()));
    anOut.push_back(static_cast<uint8_t>(aVersion.size() >> 8));
    anOut.insert(anOut.end(), aVersion.begin(), aVersion.end());
    if (theData.mFormatVersion >= 2) {
        // Built apart first, because its byte size has to stand in front of it. ParseDemoFile
        // takes each marker as a two-byte length, the name and a four-byte update count, so the
        // writes below must give that layout.
        Buffer aBlock;
        aBlock.WriteLong(static_cast<int32_t>(theData.mMarkers.size()));
        for (const DemoFileMarker& aMarker : theData.mMarkers) {
            aBlock.WriteString(aMarker.mName);
            aBlock.WriteLong(aMarker.mUpdateCount);
        }
        PutLong(&anOut, static_cast<uint32_t>(aBlock.GetByteSize()));
        anOut.insert(anOut.end(), aBlock.GetData(), aBlock.GetData() + aBlock.GetByteSize());
    }
    PutLong(&anOut, static_cast<uint32_t>(theData.mDemoLength));
    anOut.insert(anOut.end(), theData.mCommands.begin(), theData.mCommands.end());
    return anOut;
}

// Commands are appended to theCommands without clearing it, and those found before a failure stay
// there.
bool DecodeDemoStream(const DemoFileData& theData, std::vector<DemoStreamCommand>* theCommands, std::string* theError)
{
    Buffer aStream;
    if (!aStream.SetData(theData.mCommands)) {
        *theError = "command stream too large";
        return false;
    }
    aStream.ResetReadPosition();
    int32_t anUpdate = 0;
    auto aLeft = [&aStream]() { return aStream.GetDataBitSize() - aStream.GetReadBitPos(); };
    for (;;) {
        DemoStreamCommand aCommand;
        aCommand.mBitPos = aStream.GetReadBitPos();
        // The shortest header is 6 bits: 4 for the update delta, 1 for the short flag and 1 for a
        // short type.
        if (aLeft() < 6)
            return true; // the rest is padding
        int32_t aDelta = aStream.ReadBits(4);
        aCommand.mShort = aStream.ReadBits(1) != 0;
        int aTypeBits = aCommand.mShort ? 1 : 5;
        // Padding can be long enough to look like the start of a header. A short button takes 6 +
        // 4 = 10 bits and leaves 6 in its two bytes; if they are zero, they read as a long command
        // with 1 bit left for its 5-bit type. The walk ends before anUpdate or theCommands is
        // touched.
        if (aLeft() < aTypeBits)
            return true;
        aCommand.mType = aStream.ReadBits(aTypeBits);
        anUpdate += aDelta;
        aCommand.mUpdate = anUpdate;
        std::string aName = DemoCommandName(aCommand.mType, aCommand.mShort);
        // Returns false so that the cases below can return it directly. The number in the text is
        // how many commands theCommands already holds, so with a vector that began empty the first
        // command is 0.
        auto aFail = [&](const std::string& theWhat) {
            *theError = "command " + std::to_string(theCommands->size()) + " (" + aName + ") at update " +
                        std::to_string(anUpdate) + ": " + theWhat;
            return false;
        };
        auto aNeed = [&](int32_t theBits) { return aLeft() >= theBits; };
        // A length field, then that many bytes, all inside the stream.
        auto aBytes = [&]() -> bool {
            if (!aNeed(32))
                return false;
            int32_t aLength = aStream.ReadLong();
            // Dividing the bits left avoids multiplying aLength by 8, which could overflow an
            // int32_t. With 39 bits left, 4 bytes fit and 5 do not.
            if (aLength < 0 || aLength > aLeft() / 8)
                return false;
            for (int32_t i = 0; i < aLength; ++i)
                aStream.ReadByte();
            return true;
        };
        // Commands of a fixed size only set this and are stepped over by the shared check and read
        // below the switch. Commands with a flag or a length field read themselves inside their
        // case and leave it 0.
        int32_t aPayload = 0;
        if (aCommand.mShort) {
            aPayload = aCommand.mType == DEMOCMD_SHORT_MOUSE_MOVE ? 12 : 4;
        } else {
            switch (aCommand.mType) {
            case DEMOCMD_MOUSE_POS:
                aPayload = 2 * DemoMousePosBits(theData.mFormatVersion);
                break;
            case DEMOCMD_ACTIVE:
            case DEMOCMD_REG_WRITE:
            case DEMOCMD_FILE_EXISTS:
            case DEMOCMD_FILE_WRITE:
                aPayload = 1;
                break;
            case DEMOCMD_MINIMIZED:
            case DEMOCMD_KEY_DOWN:
            case DEMOCMD_KEY_UP:
            case DEMOCMD_CHAR:
            case DEMOCMD_WHEEL:
                aPayload = 8;
                break;
            case DEMOCMD_MOUSE_LEAVE:
                aPayload = theData.mFormatVersion >= 3 ? 32 : 0;
                break;
            case DEMOCMD_CLOSE:
            case DEMOCMD_MOUSE_ENTER:
            case DEMOCMD_LOAD_FINISHED:
            case DEMOCMD_SKIP:
                aPayload = 0;
                break;
            case DEMOCMD_REG_READ:
                if (!aNeed(1))
                    return aFail("ends inside the command");
                if (aStream.ReadBits(1) != 0) {
                    if (!aNeed(32))
                        return aFail("ends inside the command");
                    aStream.ReadLong();
                    if (!aBytes())
                        return aFail("length runs past the end of the demo");
                }
                break;
            case DEMOCMD_FILE_READ:
                if (!aNeed(1))
                    return aFail("ends inside the command");
                if (aStream.ReadBits(1) != 0 && !aBytes())
                    return aFail("length runs past the end of the demo");
                break;
            case DEMOCMD_SYNC_BUFFER:
                if (!aBytes())
                    return aFail("length runs past the end of the demo");
                break;
            case DEMOCMD_HTTP_RESULT:
                if (!aNeed(40))
                    return aFail("ends inside the command");
                aStream.ReadLong();
                aStream.ReadBits(8);
                if (!aBytes())
                    return aFail("length runs past the end of the demo");
                break;
            default:
                return aFail("not a command type");
            }
        }
        if (!aNeed(aPayload))
            return aFail("ends inside the command");
        aStream.ReadBits(aPayload);
        // Added only once the whole payload was stepped over, so a command that failed is not in
        // the list.
        theCommands->push_back(aCommand);
    }
}

} // namespace Quib
