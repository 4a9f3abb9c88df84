#include "drivers/osmerun/SharedModeDriver.h"

#include "drivers/alsa/PcmConfiguration.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace sonavel {

namespace {

constexpr unsigned int kMaxChannels = 8;
// What a sound server plays when its PCM does not tell.
constexpr unsigned int kStereo = 2;
constexpr AsioLong kPreferredFrames = 1024;
constexpr AsioLong kMinFrames = 16;
constexpr AsioLong kMaxFrames = 1 << 16;
// The stream is fed through the server's client thread and the server's own, which share the
// processors with everything else: a ring of half a second rides out a busy machine where a fifth
// of a second loses bits of music. Nothing waits on its depth: the played position is exact, and a
// stop drops what is queued.
constexpr unsigned int kRingPerSecond = 2;

// The channel count the server plays: its channel map when the PCM shows one, else stereo.
unsigned int ServerChannels(snd_pcm_t* pcm)
{
    if (snd_pcm_chmap_t* map = snd_pcm_get_chmap(pcm); map != nullptr) {
        const unsigned int channels = map->channels;
        std::free(map);
        return channels;
    }
    if (snd_pcm_chmap_query_t** maps = snd_pcm_query_chmaps(pcm); maps != nullptr) {
        const unsigned int channels = maps[0] != nullptr ? maps[0]->map.channels : 0;
        snd_pcm_free_chmaps(maps);
        if (channels != 0) {
            return channels;
        }
    }
    return kStereo;
}

} // namespace

SharedModeDriver::SharedModeDriver(std::string pcm) : DoubleBufferDriver(true), device_(std::move(pcm)) { }

SharedModeDriver::~SharedModeDriver()
{
    Shutdown();
    if (pcm_ != nullptr) {
        snd_pcm_close(pcm_);
    }
}

ASIOBool SharedModeDriver::init(void*)
{
    if (pcm_ != nullptr) {
        return gone_ ? ASIOFalse : ASIOTrue;
    }
    if (const int error = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0); error < 0) {
        pcm_ = nullptr;
        errorMessage_ = "cannot open " + device_ + ": " + snd_strerror(error);
        return ASIOFalse;
    }
    // The server does any resampling to its own rate itself.
    const HwParams space = UnconvertedSpace(pcm_);
    unsigned int minChannels = 0;
    unsigned int maxChannels = 0;
    if (space) {
        format_ = FirstFormatTaken(pcm_, space.get(), PcmFormatCandidates());
        snd_pcm_hw_params_get_channels_min(space.get(), &minChannels);
        snd_pcm_hw_params_get_channels_max(space.get(), &maxChannels);
    }
    serverChannels_ = std::min({std::max(ServerChannels(pcm_), minChannels), maxChannels, kMaxChannels});
    if (!format_ || serverChannels_ == 0) {
        errorMessage_ = device_ + " plays none of the supported sample formats";
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        return ASIOFalse;
    }
    return ASIOTrue;
}

void SharedModeDriver::getDriverName(char* name)
{
    CopyFieldText(name, 32, device_);
}

AsioLong SharedModeDriver::getDriverVersion()
{
    return 1;
}

void SharedModeDriver::getErrorMessage(char* string)
{
    CopyFieldText(string, 124, gone_ ? "the sound server stopped playing the stream" : errorMessage_);
}

AsioLong SharedModeDriver::OutputChannelCount() const
{
    return static_cast<AsioLong>(serverChannels_);
}

ASIOError SharedModeDriver::getChannels(AsioLong* numInputChannels, AsioLong* numOutputChannels)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    *numInputChannels = 0;
    *numOutputChannels = OutputChannelCount();
    return ASE_OK;
}

ASIOError SharedModeDriver::getLatencies(AsioLong* inputLatency, AsioLong* outputLatency)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    *inputLatency = 0;
    *outputLatency = static_cast<AsioLong>(ringFrames_);
    return ASE_OK;
}

ASIOError SharedModeDriver::getBufferSize(
    AsioLong* minSize, AsioLong* maxSize, AsioLong* preferredSize, AsioLong* granularity)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    *minSize = kMinFrames;
    *maxSize = kMaxFrames;
    *preferredSize = kPreferredFrames;
    *granularity = 1;
    return ASE_OK;
}

bool SharedModeDriver::IsBufferSizeAllowed(AsioLong bufferSize) const
{
    return bufferSize >= kMinFrames && bufferSize <= kMaxFrames;
}

ASIOError SharedModeDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    return TakesFormatAtRate(pcm_, format_->format, sampleRate) ? ASE_OK : ASE_NoClock;
}

ASIOError SharedModeDriver::getSampleRate(ASIOSampleRate* sampleRate)
{
    *sampleRate = sampleRate_;
    return ASE_OK;
}

ASIOError SharedModeDriver::setSampleRate(ASIOSampleRate sampleRate)
{
    if (const ASIOError result = canSampleRate(sampleRate); result != ASE_OK) {
        return result;
    }
    sampleRate_ = sampleRate;
    return ASE_OK;
}

ASIOError SharedModeDriver::getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    if (sPos == nullptr || tStamp == nullptr) {
        return ASE_InvalidParameter;
    }
    if (!Usable()) {
        return ASE_NotPresent;
    }
    // Written first: a write between the two reads can then only make the answer smaller.
    const uint64_t written = writtenFrames_;
    snd_pcm_sframes_t delay = 0;
    // A PCM that cannot tell its delay (stopped, or run dry) has played everything it was given.
    if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) {
        delay = 0;
    }
    *sPos = static_cast<ASIOSamples>(written - std::min(written, static_cast<uint64_t>(delay)));
    *tStamp = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    return ASE_OK;
}

int32_t SharedModeDriver::ChannelType(AsioLong) const
{
    return format_ ? format_->asioType : ASIOSTInt32LSB;
}

ASIOError SharedModeDriver::getChannelInfo(ASIOChannelInfo* info)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    return FillChannelInfo(info);
}

ASIOError SharedModeDriver::controlPanel()
{
    return ASE_NotPresent;
}

ASIOError SharedModeDriver::future(AsioLong selector, void* opt)
{
    // The server mixes PCM: DSD cannot pass through it.
    auto* format = static_cast<ASIOIoFormat*>(opt);
    switch (selector) {
    case kAsioCanDoIoFormat:
    case kAsioSetIoFormat:
        return format != nullptr && format->FormatType == kASIOPCMFormat && Usable() ? ASE_SUCCESS
                                                                                     : ASE_NotPresent;
    case kAsioGetIoFormat:
        if (format == nullptr) {
            return ASE_InvalidParameter;
        }
        format->FormatType = kASIOPCMFormat;
        return ASE_SUCCESS;
    default:
        return ASE_InvalidParameter;
    }
}

ASIOError SharedModeDriver::PrepareStream(AsioLong, AsioLong bufferSize)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    const double rate = sampleRate_;
    const HwParams params = UnconvertedSpace(pcm_);
    halfFrames_ = static_cast<size_t>(bufferSize);
    snd_pcm_uframes_t period = halfFrames_;
    ringFrames_ =
        std::max<snd_pcm_uframes_t>(halfFrames_ * 2, static_cast<snd_pcm_uframes_t>(rate) / kRingPerSecond);
    if (!params || !SetFormatAndRate(pcm_, params.get(), format_->format, rate) ||
        snd_pcm_hw_params_set_channels(pcm_, params.get(), serverChannels_) < 0) {
        errorMessage_ = "the sound server refuses this format, channel count or rate";
        return ASE_NoClock;
    }
    snd_pcm_hw_params_set_period_size_near(pcm_, params.get(), &period, nullptr);
    snd_pcm_hw_params_set_buffer_size_near(pcm_, params.get(), &ringFrames_);
    if (const int error = snd_pcm_hw_params(pcm_, params.get()); error < 0) {
        errorMessage_ = std::string("cannot configure the stream: ") + snd_strerror(error);
        return ASE_HWMalfunction;
    }
    snd_pcm_hw_params_get_buffer_size(params.get(), &ringFrames_);
    // The stream starts once the ring holds as many whole halves as fit, so it starts full.
    const snd_pcm_uframes_t wholeHalves = std::max<snd_pcm_uframes_t>(ringFrames_ / halfFrames_, 1);
    SetStartAndWakeup(pcm_, wholeHalves * halfFrames_, halfFrames_);
    streamHalves_.assign(serverChannels_, nullptr);
    interleaved_.assign(halfFrames_ * serverChannels_ * format_->bytesPerChannelFrame, 0);
    return ASE_OK;
}

void SharedModeDriver::ReleaseStream()
{
    if (pcm_ != nullptr) {
        snd_pcm_hw_free(pcm_);
    }
    streamHalves_.clear();
    interleaved_.clear();
    halfFrames_ = 0;
}

ASIOError SharedModeDriver::StartStream()
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    writtenFrames_ = 0;
    if (const int error = snd_pcm_prepare(pcm_); error < 0) {
        errorMessage_ = std::string("the sound server refuses the stream: ") + snd_strerror(error);
        return ASE_NotPresent;
    }
    return ASE_OK;
}

void SharedModeDriver::StopStream()
{
    // The host stops either at once (the user's stop) or after the played position has passed its
    // last sample: what is still queued then is silence.
    snd_pcm_drop(pcm_);
}

bool SharedModeDriver::AwaitPeriod()
{
    return !StopRequested() && !gone_;
}

bool SharedModeDriver::Deliver(int half)
{
    std::fill(streamHalves_.begin(), streamHalves_.end(), nullptr);
    for (size_t buffer = 0; buffer < BufferCount(); ++buffer) {
        streamHalves_[static_cast<size_t>(ChannelNumber(buffer))] = Half(buffer, half).data();
    }
    InterleaveForCard(*format_, streamHalves_, halfFrames_, interleaved_);
    return WriteFrames(interleaved_.data(), halfFrames_);
}

bool SharedModeDriver::WriteFrames(const uint8_t* data, size_t frames)
{
    const size_t frameBytes = size_t{serverChannels_} * format_->bytesPerChannelFrame;
    while (frames > 0 && !StopRequested()) {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, frames);
        if (written == -EPIPE || written == -ESTRPIPE || written == -EINTR) {
            if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) == 0) {
                continue;
            }
        }
        if (written < 0) {
            // The server went away or dropped the stream: end the callbacks so the host notices.
            gone_ = true;
            return false;
        }
        data += static_cast<size_t>(written) * frameBytes;
        frames -= static_cast<size_t>(written);
        writtenFrames_ += static_cast<uint64_t>(written);
    }
    return true;
}

} // namespace sonavel
