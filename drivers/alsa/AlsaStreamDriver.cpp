#include "drivers/alsa/AlsaStreamDriver.h"

#include "drivers/alsa/PcmConfiguration.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <sys/eventfd.h>
#include <unistd.h>

namespace sonavel {

namespace {

// A bound on one sleep of the writer: a PCM that stops waking it is looked at again.
constexpr int kPollBoundMs = 1000;
constexpr int kFallbackWaitMs = 20;

} // namespace

AlsaStreamDriver::AlsaStreamDriver(std::string device)
    : DoubleBufferDriver(true), device_(std::move(device)), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

AlsaStreamDriver::~AlsaStreamDriver()
{
    ClosePcm();
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
}

int AlsaStreamDriver::OpenPcm()
{
    int error = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    // Writes never block: the writer sleeps in its own poll, which a stop can end.
    if (error >= 0 && (error = snd_pcm_nonblock(pcm_, 1)) < 0) {
        snd_pcm_close(pcm_);
    }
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
    // What the writer polls: the PCM's descriptors, which stay as they are while it is open, and
    // the eventfd that a stop or a pause signals, last.
    const int count = wakeFd_ >= 0 ? snd_pcm_poll_descriptors_count(pcm_) : 0;
    pollFds_.assign(static_cast<size_t>(std::max(count, 0)), pollfd{});
    if (count > 0) {
        snd_pcm_poll_descriptors(pcm_, pollFds_.data(), static_cast<unsigned int>(count));
        pollFds_.push_back({wakeFd_, POLLIN, 0});
    }
    // Only a PCM that cannot pause needs a copy of what its ring may hold.
    const PcmRing ring = CurrentRing(pcm_);
    canPause_ = ring.canPause;
    frameRate_ = ring.rate;
    history_.Reset(canPause_ ? 0 : ring.frames, FrameBytes());
    replay_.reserve(canPause_ ? 0 : ring.frames * FrameBytes());
}

void AlsaStreamDriver::ReleaseStream()
{
    if (pcm_ != nullptr) {
        snd_pcm_hw_free(pcm_);
    }
    channelHalves_.clear();
    pollFds_.clear();
    interleaved_.clear();
    history_.Reset(0, 0);
    replay_ = {};
}

int AlsaStreamDriver::PreparePcm()
{
    gone_ = false;
    writtenFrames_ = 0;
    // A stop or a pause asked while nothing played is none of this stream.
    eventfd_t asked = 0;
    eventfd_read(wakeFd_, &asked);
    history_.Clear();
    pausedAs_ = PausedAs::Nothing;
    return snd_pcm_prepare(pcm_);
}

void AlsaStreamDriver::WakeCallbackThread() noexcept
{
    eventfd_write(wakeFd_, 1);
}

bool AlsaStreamDriver::PauseDevice()
{
    pausedAs_ = PausedAs::Nothing;
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) {
        // Not started yet (its ring still filling) or run dry: nothing plays, what is queued waits.
        return true;
    }
    if (canPause_) {
        pausedAs_ = PausedAs::Device;
        if (snd_pcm_pause(pcm_, 1) != 0) {
            return false;
        }
        // The position where the card halted, not where it stood at the last write.
        FramesWritten();
        return true;
    }
    // What was queued just before the drop, less what the card can have played since, is still
    // unplayed; where the PCM keeps its position through the drop (the kernel's do), the position
    // it stopped at tells exactly. The larger of the two is kept: a PCM that forgets its position
    // then repeats at most what it played in those microseconds, and loses nothing.
    const auto asked = std::chrono::steady_clock::now();
    snd_pcm_sframes_t queued = 0;
    if (snd_pcm_delay(pcm_, &queued) < 0 || queued < 0) {
        queued = 0;
    }
    if (snd_pcm_drop(pcm_) < 0) {
        return false;
    }
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    const auto playable = static_cast<snd_pcm_sframes_t>(std::ceil(since * frameRate_));
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    const snd_pcm_uframes_t ring = history_.Capacity();
    auto unplayed = static_cast<snd_pcm_uframes_t>(std::max<snd_pcm_sframes_t>(queued - playable, 0));
    if (snd_pcm_status(pcm_, status) == 0) {
        unplayed = std::max(unplayed, ring - std::min(snd_pcm_status_get_avail(status), ring));
    }
    const size_t kept = history_.CopyLast(unplayed, replay_);
    writtenFrames_ -= kept;
    pausedAs_ = PausedAs::Restart;
    return true;
}

bool AlsaStreamDriver::ResumeDevice()
{
    switch (pausedAs_) {
    case PausedAs::Nothing:
        return true;
    case PausedAs::Device:
        return snd_pcm_pause(pcm_, 0) == 0;
    case PausedAs::Restart:
        break;
    }
    if (snd_pcm_prepare(pcm_) < 0) {
        return false;
    }
    // The ring is empty after the prepare and holds all the frames kept.
    const size_t frames = replay_.size() / FrameBytes();
    for (size_t done = 0; done < frames;) {
        const snd_pcm_sframes_t written =
            snd_pcm_writei(pcm_, replay_.data() + done * FrameBytes(), frames - done);
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    history_.Clear();
    history_.Append(replay_.data(), frames);
    writtenFrames_ += frames;
    FramesWritten();
    return true;
}

bool AlsaStreamDriver::AwaitRoom()
{
    if (pollFds_.empty()) {
        // Nothing to poll a stop with: ALSA's own wait, a period at most, then the stop is seen.
        snd_pcm_wait(pcm_, kFallbackWaitMs);
        return !StopRequested();
    }
    const auto pcmFds = static_cast<unsigned int>(pollFds_.size() - 1);
    while (!StopRequested()) {
        if (poll(pollFds_.data(), pollFds_.size(), kPollBoundMs) <= 0) {
            // Timed out or interrupted: the next write tells whether the PCM still plays.
            return true;
        }
        if ((pollFds_[pcmFds].revents & POLLIN) != 0) {
            // A stop or a pause: the writer's loop tells which.
            eventfd_t asked = 0;
            eventfd_read(wakeFd_, &asked);
            return !StopRequested();
        }
        unsigned short revents = 0;
        const int answered = snd_pcm_poll_descriptors_revents(pcm_, pollFds_.data(), pcmFds, &revents);
        if (answered < 0 || (revents & (POLLOUT | POLLERR | POLLNVAL)) != 0) {
            return true;
        }
    }
    return false;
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
        // A pause holds the writer here, with the rest of the half still to write at the resume.
        if (!HoldWhilePaused()) {
            gone_ = true;
            return false;
        }
        if (StopRequested()) {
            break;
        }
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, frames);
        if (written == -EAGAIN || written == 0) {
            if (!AwaitRoom()) {
                break;
            }
            continue;
        }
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
        history_.Append(data, static_cast<size_t>(written));
        data += static_cast<size_t>(written) * frameBytes;
        frames -= static_cast<size_t>(written);
        writtenFrames_ += static_cast<uint64_t>(written);
        FramesWritten();
    }
    return true;
}

} // namespace sonavel
