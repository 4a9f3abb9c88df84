#pragma once

#include "drivers/alsa/AlsaFormats.h"
#include "drivers/common/DoubleBufferDriver.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace sonavel {

// A sound server's ALSA PCM as an output driver. The stream is opened with as many channels as
// the server plays (so the server never mixes it down or up), PCM only, in the deepest integer
// format the PCM takes. The sample position is what the server has really played: frames written
// minus the PCM's delay, so a host that waits for its last sample loses nothing when it stops. A
// server that goes away ends the callbacks, and every later call fails with ASE_NotPresent.
class SharedModeDriver final : public DoubleBufferDriver {
public:
    explicit SharedModeDriver(std::string pcm);
    ~SharedModeDriver() override;

    ASIOBool init(void* sysHandle) override;
    void getDriverName(char* name) override;
    AsioLong getDriverVersion() override;
    void getErrorMessage(char* string) override;
    ASIOError getChannels(AsioLong* numInputChannels, AsioLong* numOutputChannels) override;
    ASIOError getLatencies(AsioLong* inputLatency, AsioLong* outputLatency) override;
    ASIOError getBufferSize(
        AsioLong* minSize, AsioLong* maxSize, AsioLong* preferredSize, AsioLong* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getSampleRate(ASIOSampleRate* sampleRate) override;
    ASIOError setSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) override;
    ASIOError getChannelInfo(ASIOChannelInfo* info) override;
    ASIOError controlPanel() override;
    ASIOError future(AsioLong selector, void* opt) override;

private:
    AsioLong OutputChannelCount() const override;
    bool IsBufferSizeAllowed(AsioLong bufferSize) const override;
    int32_t ChannelType(AsioLong channel) const override;
    ASIOError PrepareStream(AsioLong numChannels, AsioLong bufferSize) override;
    void ReleaseStream() override;
    ASIOError StartStream() override;
    void StopStream() override;
    bool AwaitPeriod() override;
    bool Deliver(int half) override;

    bool Usable() const { return pcm_ != nullptr && !gone_; }
    bool WriteFrames(const uint8_t* data, size_t frames);

    std::string device_;
    snd_pcm_t* pcm_ = nullptr;
    std::string errorMessage_;
    std::optional<AlsaSampleFormat> format_;
    // The stream always carries all of them, whichever have buffers: laid out as the server plays,
    // it passes through unmixed.
    unsigned int serverChannels_ = 0;
    // The callback thread reads the rate for the time info while the host may ask for it.
    std::atomic<ASIOSampleRate> sampleRate_{44100};

    // Fixed while buffers exist.
    size_t halfFrames_ = 0;
    snd_pcm_uframes_t ringFrames_ = 0;
    std::vector<const uint8_t*> streamHalves_;
    std::vector<uint8_t> interleaved_;
    // Frames handed to the PCM since the start; the host reads it for the played position.
    std::atomic<uint64_t> writtenFrames_{0};
    // Set once the server refused a write: the stream is dead until the device is opened again.
    std::atomic<bool> gone_{false};
};

} // namespace sonavel
