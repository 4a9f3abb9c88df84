#include "drivers/alsa/AlsaStreamDriver.h"

#include <algorithm>

namespace sonavel {

AlsaStreamDriver::AlsaStreamDriver(std::string device)
    : DoubleBufferDriver(true), device_(std::move(device))
{
}

AlsaStreamDriver::~AlsaStreamDriver()
{
    ClosePcm();
}

int AlsaStreamDriver::OpenPcm()
{
    const int error = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (error < 0) {
        pcm_ = nullptr;
    }
    return error;
}

void AlsaStreamDriver::ClosePcm()
{
    if (pcm_ != nullptr) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
}

void AlsaStreamDriver::getDriverName(char* name)
{
    CopyFieldText(name, 32, device_);
}

AsioLong AlsaStreamDriver::getDriverVersion()
{
    return 1;
}

ASIOError AlsaStreamDriver::getChannels(AsioLong* numInputChannels, AsioLong* numOutputChannels)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    *numInputChannels = 0;
    *numOutputChannels = OutputChannelCount();
    return ASE_OK;
}

ASIOError AlsaStreamDriver::getSampleRate(ASIOSampleRate* sampleRate)
{
    *sampleRate = sampleRate_;
    return ASE_OK;
}

ASIOError AlsaStreamDriver::setSampleRate(ASIOSampleRate sampleRate)
{
    if (const ASIOError result = canSampleRate(sampleRate); result != ASE_OK) {
        return result;
    }
    sampleRate_ = sampleRate;
    return ASE_OK;
}

ASIOError AlsaStreamDriver::getChannelInfo(ASIOChannelInfo* info)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    return FillChannelInfo(info);
}

ASIOError AlsaStreamDriver::controlPanel()
{
    return ASE_NotPresent;
}

void AlsaStreamDriver::SetStreamLayout(
    const AlsaSampleFormat& format, unsigned int channels, size_t halfFrames)
{
    streamFormat_ = format;
    channelHalves_.assign(channels, nullptr);
    interleaved_.assign(halfFrames * channels * format.bytesPerChannelFrame, 0);
}

void AlsaStreamDriver::ReleaseStream()
{
    if (pcm_ != nullptr) {
        snd_pcm_hw_free(pcm_);
    }
    channelHalves_.clear();
    interleaved_.clear();
}

int AlsaStreamDriver::PreparePcm()
{
    gone_ = false;
    writtenFrames_ = 0;
    return snd_pcm_prepare(pcm_);
}

void AlsaStreamDriver::StopStream()
{
    // The host stops either at once (the user's stop) or after the played position has passed its
    // last sample: what is still queued then is silence.
    snd_pcm_drop(pcm_);
}

bool AlsaStreamDriver::Deliver(int half)
{
    std::fill(channelHalves_.begin(), channelHalves_.end(), nullptr);
    for (size_t buffer = 0; buffer < BufferCount(); ++buffer) {
        channelHalves_[static_cast<size_t>(ChannelNumber(buffer))] = Half(buffer, half).data();
    }
    const size_t frames = interleaved_.size() / FrameBytes();
    InterleaveForCard(streamFormat_, channelHalves_, frames, interleaved_);
    return WriteFrames(interleaved_.data(), frames);
}

bool AlsaStreamDriver::WriteFrames(const uint8_t* data, size_t frames)
{
    const size_t frameBytes = FrameBytes();
    while (frames > 0 && !StopRequested()) {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, frames);
        if (written == -EPIPE || written == -ESTRPIPE || written == -EINTR) {
            // An underrun or a suspend: recover and go on with the rest of the half.
            if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) == 0) {
                continue;
            }
        }
        if (written < 0) {
            // The device went away or broke: end the callbacks so the host notices.
            gone_ = true;
            return false;
        }
        data += static_cast<size_t>(written) * frameBytes;
        frames -= static_cast<size_t>(written);
        writtenFrames_ += static_cast<uint64_t>(written);
        FramesWritten();
    }
    return true;
}

} // namespace sonavel
