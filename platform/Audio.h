// The sound device: a software mixer of PCM voices and music streams, and its back ends.
//
// A loaded sound is one immutable block of PCM (PcmData) shared by every voice made from it, so
// starting an effect allocates no sample memory. A voice (SoundBuffer) has its own cursor, volume
// (hundredths of a decibel, 0 down to -10000 = silence), pan (-10000 left .. +10000 right, the
// attenuation of the opposite side in hundredths of a decibel) and playback frequency (100 ..
// 100000 Hz). Music streams (AudioStream) are pulled block by block from their decoders. The mixer
// renders 16-bit stereo at 44100 Hz; a master gain of our own scales the whole mix and never
// touches the system's volume.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

constexpr uint32_t kMixRate = 44100;
constexpr int32_t kVolumeSilent = -10000;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kMinFrequency = 100;
constexpr uint32_t kMaxFrequency = 100000;

struct PcmFormat {
    uint16_t mChannels = 1; // 1 or 2
    uint32_t mRate = 22050; // frames per second
    uint16_t mBits = 16;    // 8 (unsigned) or 16 (signed, little-endian)

    uint32_t BlockAlign() const { return static_cast<uint32_t>(mChannels) * mBits / 8; }
    bool IsPlayable() const
    {
        return (mChannels == 1 || mChannels == 2) && (mBits == 8 || mBits == 16) && mRate >= 1 && mRate <= 200000;
    }
};

// One loaded sound's samples, never changed after it is handed to the device.
struct PcmData {
    PcmFormat mFormat;
    std::vector<uint8_t> mBytes;
    std::string mName; // where it came from, for logs

    uint32_t Frames() const
    {
        uint32_t anAlign = mFormat.BlockAlign();
        return anAlign == 0 ? 0 : static_cast<uint32_t>(mBytes.size() / anAlign);
    }
};

// Linear gain of a volume in hundredths of a decibel: 10^(v/2000); -10000 or less is 0.
double GainOfVolume(int32_t theVolume);
// Left and right gains of a pan: the side opposite the pan is attenuated by |pan| hundredths of
// a decibel; +-10000 silences it.
void GainsOfPan(int32_t thePan, double* theLeft, double* theRight);

class AudioMixer;

// One voice on a shared sound. All methods may be called from any thread.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;

    virtual const PcmFormat& Format() const = 0;
    virtual std::shared_ptr<const PcmData> Data() const = 0;
    virtual void SetVolume(int32_t theVolume) = 0; // clamped to -10000..0
    virtual int32_t GetVolume() const = 0;
    virtual void SetPan(int32_t thePan) = 0; // clamped to -10000..10000
    virtual int32_t GetPan() const = 0;
    virtual void SetFrequency(uint32_t theHz) = 0; // clamped to 100..100000
    virtual uint32_t GetFrequency() const = 0;
    // Starts from the current position; a looping voice wraps at the end, another stops there.
    virtual bool Play(bool theLooping) = 0;
    virtual void Stop() = 0; // keeps the position
    virtual void SetPosition(uint32_t theFrame) = 0;
    virtual uint32_t GetPosition() const = 0; // in frames
    virtual bool IsPlaying() const = 0;
};

// A music source the mixer pulls from: 16-bit signed interleaved frames in its own format.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual PcmFormat Format() const = 0; // bits are always 16
    // Up to theMaxFrames frames into theFrames; fewer (0 at the end) when the source runs out.
    virtual size_t Read(int16_t* theFrames, size_t theMaxFrames) = 0;
    virtual bool Rewind() = 0; // back to the first frame
};

// A music channel on a stream. All methods may be called from any thread.
class StreamChannel {
public:
    virtual ~StreamChannel() = default;
    // theRestart: from the first frame, else from where it stopped.
    virtual void Play(bool theRestart, bool theLooping) = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual bool Resume() = 0; // false when it was not paused
    virtual bool IsPlaying() const = 0;
    virtual bool IsPaused() const = 0;
    virtual void SetVolume(double theVolume) = 0; // 0..1
    virtual double GetVolume() const = 0;
    virtual uint64_t FramesPlayed() const = 0; // position in the stream's own frames
};

// The mixer: voices and music channels, rendered on demand into 44100 Hz 16-bit stereo.
class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // A voice at the start of theData, stopped, volume 0, pan 0, the data's own frequency.
    std::shared_ptr<SoundBuffer> CreateBuffer(std::shared_ptr<const PcmData> theData);
    // A new voice on the same data with the source's volume, pan and frequency, at position 0.
    std::shared_ptr<SoundBuffer> Duplicate(const SoundBuffer& theSource);
    std::shared_ptr<StreamChannel> CreateChannel(std::unique_ptr<AudioStream> theStream);

    // Our own master gain, 0..1 (never the system's volume).
    void SetMasterGain(double theGain);
    double GetMasterGain() const;
    // A factor on every music channel, 0..1.
    void SetMusicGain(double theGain);
    double GetMusicGain() const;
    // While paused the mixer renders silence and no cursor moves.
    void SetPaused(bool thePaused);

    // Mixes theFrames stereo frames into theOut (2 x theFrames samples), advancing every voice.
    void Render(int16_t* theOut, size_t theFrames);
    // What Render does to every voice and music channel (positions, ends, streams pulled) without
    // mixing a sample: for output that goes nowhere.
    void Advance(size_t theFrames);

    // Called with every voice that starts playing (the null device logs them).
    using StartHook = void (*)(void* theContext, const SoundBuffer& theBuffer, bool theLooping);
    void SetStartHook(StartHook theHook, void* theContext);

    struct Impl;

private:
    std::shared_ptr<Impl> mImpl;
};

// An audio device: a mixer and the way its output leaves the program.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual const char* Name() const = 0;
    virtual AudioMixer& Mixer() = 0;
    // Whether sound reaches a speaker (false for the null device).
    virtual bool IsAudible() const { return false; }
};

// The device the program uses now: a program-wide null device unless another is installed.
AudioDevice& GetAudioDevice();
// Installs theDevice (nullptr: the program-wide null device) and returns the one it replaces. The
// caller keeps theDevice alive while it is installed.
AudioDevice* InstallAudioDevice(AudioDevice* theDevice);

class ScopedAudioDevice {
public:
    explicit ScopedAudioDevice(AudioDevice* theDevice) : mPrevious(InstallAudioDevice(theDevice)) { }
    ~ScopedAudioDevice() { InstallAudioDevice(mPrevious); }
    ScopedAudioDevice(const ScopedAudioDevice&) = delete;
    ScopedAudioDevice& operator=(const ScopedAudioDevice&) = delete;

private:
    AudioDevice* mPrevious;
};

// The back ends by name: the platform library lists "null"; the SDL2 library adds "sdl2" ahead of
// it at start-up. theName empty: the first listed whose device opens (so a machine without sound
// gets the null device). A named back end that is unknown or cannot open: nullptr with a reason
// in theError.
using AudioDeviceFactory = std::unique_ptr<AudioDevice> (*)();
void AddAudioBackEnd(const std::string& theName, AudioDeviceFactory theCreate, bool theFirst);
std::unique_ptr<AudioDevice> CreateAudioDevice(const std::string& theName, std::string* theError = nullptr);
std::vector<std::string> AudioBackEndNames();

} // namespace Platform
