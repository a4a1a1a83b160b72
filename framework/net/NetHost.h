// NetHost: what the HTTP transfers and the internet manager ask of the application: its demo
// (transfer results are recorded and replayed), its demo-aware files, and its image loading.
#pragma once

#include <cstdint>
#include <string>

namespace Quib {

class Buffer;
class MemoryImage;

// Every operation has a harmless default (no demo, plain files, no images). The application
// object is the one real host (QuibApp); without one (tests, tools) the transfers run on their
// own and the ad list is neither read nor written.
class NetHost {
public:
    virtual ~NetHost();

    // While a demo plays back no transfer runs: results come from the recording.
    virtual bool IsPlayingDemo();
    virtual bool IsRecordingDemo();
    // Recording: a transfer's new result. Playback: the recorded result when the next command is
    // one for theTransferId due now (consumed); false otherwise.
    virtual void RecordHttpResult(int32_t theTransferId, int32_t theResult, const std::string& theContent);
    virtual bool TakeHttpResult(int32_t theTransferId, int32_t* theResult, std::string* theContent);

    // Files as the application reads and writes them (demo-aware); images as it loads them
    // (a new image the caller owns, null when nothing loads).
    virtual bool FileExists(const std::string& thePath);
    virtual bool ReadBufferFromFile(const std::string& thePath, Buffer* theBuffer, bool dontWriteToDemo = false);
    virtual bool WriteBufferToFile(const std::string& thePath, const Buffer* theBuffer);
    virtual MemoryImage* LoadImageFile(const std::string& thePath);
};

// The application's host while an application object lives (null otherwise).
extern NetHost* gNetHost;

} // namespace Quib
