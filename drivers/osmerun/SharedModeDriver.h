#pragma once

#include "drivers/alsa/AlsaFormats.h"
#include "drivers/alsa/AlsaStreamDriver.h"

#include <alsa/asoundlib.h>

#include <optional>
#include <string>

namespace sonavel {

// A sound server's ALSA PCM as an output driver. It offers as many channels as the PCM streams (up
// to 8), and each stream is opened with as many as the host made buffers for, so a track reaches
// the server with its own channels and the server alone places them on its speakers. PCM only, in
// the deepest integer format the PCM takes. The sample position is what the server has really played: frames written
// minus the PCM's delay, so a host that waits for its last sample loses nothing when it stops. A
// server that goes away ends the callbacks, and every later call fails with ASE_NotPresent.
class SharedModeDriver final : public AlsaStreamDriver {
public:
    explicit SharedModeDriver(std::string pcm);
    ~SharedModeDriver() override;

    ASIOBool init(void* sysHandle) override;
    void getErrorMessage(char* string) override;
    ASIOError getLatencies(AsioLong* inputLatency, AsioLong* outputLatency) override;
    ASIOError getBufferSize(
        AsioLong* minSize, AsioLong* maxSize, AsioLong* preferredSize, AsioLong* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) override;
    ASIOError createBuffers(ASIOBufferInfo* bufferInfos, AsioLong numChannels, AsioLong bufferSize,
        const ASIOCallbacks* callbacks) override;

private:
    ASIOError IoFormatFuture(AsioLong selector, void* opt) override;
    AsioLong OutputChannelCount() const override;
    bool IsBufferSizeAllowed(AsioLong bufferSize) const override;
    int32_t ChannelType(AsioLong channel) const override;
    ASIOError PrepareStream(AsioLong numChannels, AsioLong bufferSize) override;
    ASIOError StartStream() override;
    bool AwaitPeriod() override;

    // A server that refused a write has dropped the stream: it is dead until the device is opened
    // again.
    bool Usable() const override { return Pcm() != nullptr && !Gone(); }

    std::optional<AlsaSampleFormat> format_;
    unsigned int maxChannels_ = 0;
    // The stream carries every channel up to the highest one given a buffer; those without one are
    // silent.
    unsigned int streamChannels_ = 0;
    // Fixed while buffers exist.
    snd_pcm_uframes_t ringFrames_ = 0;
};

} // namespace sonavel
