#pragma once

#include "drivers/alsa/AlsaFormats.h"
#include "drivers/alsa/AlsaStreamDriver.h"
#include "drivers/alsa/DeviceReservation.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace sonavel {

// An ALSA card as an output driver: the hw device opened alone and without conversion, the card's
// own sample formats shown as ASIO sample types, native DSD through ALSA's DSD formats. Pacing
// comes from the card: the callback thread keeps ALSA's ring (much deeper than the host's halves)
// full, blocking in the write until a period is free.
class AlsaDriver final : public AlsaStreamDriver {
public:
    explicit AlsaDriver(std::string device);
    ~AlsaDriver() override;

    ASIOBool init(void* sysHandle) override;
    void getErrorMessage(char* string) override;
    ASIOError getLatencies(AsioLong* inputLatency, AsioLong* outputLatency) override;
    ASIOError getBufferSize(
        AsioLong* minSize, AsioLong* maxSize, AsioLong* preferredSize, AsioLong* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate sampleRate) override;
    // The position the card has played: the frames handed to ALSA less those still queued.
    ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) override;

private:
    ASIOError IoFormatFuture(AsioLong selector, void* opt) override;
    AsioLong OutputChannelCount() const override;
    bool IsBufferSizeAllowed(AsioLong bufferSize) const override;
    int32_t ChannelType(AsioLong channel) const override;
    ASIOError PrepareStream(AsioLong numChannels, AsioLong bufferSize) override;
    void ReleaseStream() override;
    ASIOError StartStream() override;
    bool AwaitPeriod() override;
    // The played position follows each write.
    void FramesWritten() override;

    // The card is busy: asks its holder for it through the device reservation and opens it.
    int OpenReserved();
    const AlsaSampleFormat* CurrentFormat() const;
    // The fewest channels the card opens with that hold `wanted`; 0 when none does.
    unsigned int BestChannelCount(snd_pcm_hw_params_t* params, unsigned int wanted) const;

    std::unique_ptr<DeviceReservation> reservation_;
    std::optional<AlsaSampleFormat> pcmFormat_;
    std::optional<AlsaSampleFormat> dsdFormat_;
    unsigned int minChannels_ = 0;
    unsigned int maxChannels_ = 0;
    ASIOIoFormatType ioFormat_ = kASIOPCMFormat;

    // Fixed while buffers exist.
    size_t halfFrames_ = 0;
    size_t ringFrames_ = 0;
    // Written by the callback thread, read by the host.
    std::atomic<ASIOSamples> playedSamples_{0};
};

} // namespace sonavel
