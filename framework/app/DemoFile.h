// Demo files: the command codes of the recorded stream, and the file's reader and writer.
//
// A demo file is a header (magic, format version, random seed, product version, markers, length
// in updates) followed by a bit stream of commands, each stamped with the number of updates since
// the one before. The reader checks everything against the bytes that are really there, so a
// damaged or cut file gives a reason instead of a wrong replay.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Quib {

// Command types (5 bits after a short flag of 0). The numbers are the file format.
enum DemoCommandType : int32_t {
    DEMOCMD_MOUSE_POS = 0,
    DEMOCMD_ACTIVE = 1,
    DEMOCMD_MINIMIZED = 2,
    DEMOCMD_KEY_DOWN = 3,
    DEMOCMD_KEY_UP = 4,
    DEMOCMD_CHAR = 5,
    DEMOCMD_CLOSE = 6,
    DEMOCMD_MOUSE_ENTER = 7,
    DEMOCMD_MOUSE_LEAVE = 8,
    DEMOCMD_LOAD_FINISHED = 9,
    DEMOCMD_REG_READ = 11,
    DEMOCMD_REG_WRITE = 12,
    DEMOCMD_FILE_EXISTS = 14,
    DEMOCMD_FILE_READ = 15,
    DEMOCMD_FILE_WRITE = 16,
    DEMOCMD_HTTP_RESULT = 17,
    DEMOCMD_SYNC_BUFFER = 18,
    DEMOCMD_WHEEL = 21,
    DEMOCMD_SKIP = 31,
};

// Short command types (1 bit after a short flag of 1).
enum DemoShortCommandType : int32_t {
    DEMOCMD_SHORT_MOUSE_MOVE = 0,
    DEMOCMD_SHORT_BUTTON = 1,
};

inline constexpr uint32_t kDemoMagic = 0x42BEEF78;
// Version 3 stores mouse positions in 16 signed bits each (the whole range a mouse message can
// carry, negative while the mouse is captured outside the window), records a button message that
// did not move the mouse with a short move of 0 (its dispatch moves the pointer too), and gives
// DEMOCMD_MOUSE_LEAVE the position the pointer left at. Versions 1 and 2 stored 12 bits, read back
// signed, and left at the last position. Version 1 has no marker block.
inline constexpr int32_t kDemoFormatVersion = 3;
inline constexpr int kDemoMaxVersionText = 255;

// The commands that carry an outside answer: the operation that needs the answer consumes them,
// never the input replay.
bool IsDemoAnswerCommand(int32_t theType);
// "MOUSE_POS", "SHORT_BUTTON", ... ("type 13" for an unused number).
std::string DemoCommandName(int32_t theType, bool theShort);
// Bits of each coordinate of DEMOCMD_MOUSE_POS in a file of theFormatVersion.
int DemoMousePosBits(int32_t theFormatVersion);

struct DemoFileMarker {
    std::string mName;
    int32_t mUpdateCount = 0;
};

struct DemoFileData {
    int32_t mFormatVersion = kDemoFormatVersion;
    uint32_t mRandSeed = 0;
    std::string mProductVersion;
    std::list<DemoFileMarker> mMarkers;
    int32_t mDemoLength = 0;        // updates the recording ran
    std::vector<uint8_t> mCommands; // the command bit stream
};

// Reads a whole demo file. With theExpectedVersion, a file of another product version is refused
// ("This demo file appears to be for '...'"); anything that does not fit the bytes is "Invalid demo
// file.". Nothing in theData changes unless the whole file is good.
bool ParseDemoFile(const uint8_t* theBytes, size_t theSize, const std::string* theExpectedVersion,
                   DemoFileData* theData, std::string* theError);
// The file's bytes (the version text cut to kDemoMaxVersionText bytes).
std::vector<uint8_t> SerializeDemoFile(const DemoFileData& theData);

// One command of a stream, as DecodeDemoStream sees it.
struct DemoStreamCommand {
    int32_t mUpdate = 0;
    bool mShort = false;
    int32_t mType = 0;
    int32_t mBitPos = 0; // of its header
};
// Walks the whole command stream of theData; false with the reason at the first command that
// does not fit (a length past the end, a type that is not used). For tools, tests and the fuzzer.
bool DecodeDemoStream(const DemoFileData& theData, std::vector<DemoStreamCommand>* theCommands, std::string* theError);

} // namespace Quib
