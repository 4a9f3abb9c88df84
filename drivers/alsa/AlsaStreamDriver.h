#pragma once

#include "drivers/alsa/AlsaFormats.h"
#include "drivers/alsa/FrameHistory.h"
#include "drivers/common/DoubleBufferDriver.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace sonavel {

// The host drives at most eight channels, and the halves it asks for (in frames) lie in this range.
inline constexpr unsigned int kAlsaMaxChannels = 8;
inline constexpr AsioLong kAlsaMinFrames = 16;
inline constexpr AsioLong kAlsaMaxFrames = 1 << 16;

// A double-buffer driver that plays through one ALSA PCM. Each half the host filled is interleaved
// into the PCM's frame layout and written, the writer sleeping while the PCM has no room, until
// the PCM wakes it or the host stops or pauses; an underrun or a suspend is recovered, any other
// failed write ends the callbacks. A pause uses the PCM's own pause where it has one; otherwise the
// PCM is stopped and, at the resume, prepared and given first the frames it had not played, which
// the writer keeps a copy of for such PCMs only. Subclasses open and configure the PCM: which
// formats, channels, rates and ring it plays with is theirs to choose.
// As for every double-buffer driver, a subclass calls Shutdown() in its destructor; the PCM is closed
// after that, here, unless the subclass closed it already.
class AlsaStreamDriver : public DoubleBufferDriver {
public:
    ~AlsaStreamDriver() override;

    void getDriverName(char* name) override;
    AsioLong getDriverVersion() override;
    ASIOError getChannels(AsioLong* numInputChannels, AsioLong* numOutputChannels) override;
    ASIOError getSampleRate(ASIOSampleRate* sampleRate) override;
    ASIOError setSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getChannelInfo(ASIOChannelInfo* info) override;
    ASIOError controlPanel() override;

protected:
    explicit AlsaStreamDriver(std::string device);

    // Whether the PCM is open and can play.
    virtual bool Usable() const { return pcm_ != nullptr; }
    // Callback thread: the PCM took more frames (WrittenFrames() counts them).
    virtual void FramesWritten() { }

    // Opens the device for playback; on failure the PCM stays closed and ALSA's error is returned.
    int OpenPcm();
    void ClosePcm();
    // createBuffers, once the PCM is configured: halves of this many frames are interleaved into the
    // format's frames of this many channels.
    void SetStreamLayout(const AlsaSampleFormat& format, unsigned int channels, size_t halfFrames);
    // start: readies the PCM for a new stream with nothing written yet; ALSA's error on failure.
    int PreparePcm();
    void ReleaseStream() override;
    void StopStream() override;
    bool Deliver(int half) override;
    void WakeCallbackThread() noexcept override;
    bool PauseDevice() override;
    bool ResumeDevice() override;

    const std::string& Device() const { return device_; }
    snd_pcm_t* Pcm() const { return pcm_; }
    const std::string& ErrorMessage() const { return errorMessage_; }
    void SetErrorMessage(std::string message) { errorMessage_ = std::move(message); }
    ASIOSampleRate SampleRate() const { return sampleRate_; }
    bool Gone() const { return gone_; }
    const AlsaSampleFormat& StreamFormat() const { return streamFormat_; }
    uint64_t WrittenFrames() const { return writtenFrames_; }

private:
    size_t FrameBytes() const { return channelHalves_.size() * streamFormat_.bytesPerChannelFrame; }
    bool WriteFrames(const uint8_t* data, size_t frames);
    // Sleeps until the PCM may take frames, reports an error, or a stop or a pause is asked; false on
    // a stop.
    bool AwaitRoom();

    const std::string device_;
    snd_pcm_t* pcm_ = nullptr;
    std::string errorMessage_;
    // The callback thread reads the rate for the time info while the host may ask for it.
    std::atomic<ASIOSampleRate> sampleRate_{44100};
    // Set once a write failed for good: the device went away or broke.
    std::atomic<bool> gone_{false};

    // Fixed while buffers exist.
    AlsaSampleFormat streamFormat_{};
    std::vector<const uint8_t*> channelHalves_;
    std::vector<uint8_t> interleaved_;
    // Frames the PCM took since the start: written by the callback thread, read by the host.
    std::atomic<uint64_t> writtenFrames_{0};
    // Readable once a stop or a pause is asked, so that the writer's poll returns at once.
    int wakeFd_ = -1;
    std::vector<pollfd> pollFds_;

    // How the PCM was paused: not at all (it was not playing), by its own pause, or stopped with
    // the frames it had not played kept in replay_ for the restart.
    enum class PausedAs { Nothing, Device, Restart };
    bool canPause_ = false;
    unsigned int frameRate_ = 0;
    PausedAs pausedAs_ = PausedAs::Nothing;
    FrameHistory history_;
    std::vector<uint8_t> replay_;
};

} // namespace sonavel
