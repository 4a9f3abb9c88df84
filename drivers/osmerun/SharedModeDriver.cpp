#include "drivers/osmerun/SharedModeDriver.h"

#include "drivers/alsa/PcmConfiguration.h"
#include "drivers/common/IoFormatSelectors.h"

#include <algorithm>
#include <chrono>

namespace sonavel {

namespace {

constexpr AsioLong kPreferredFrames = 1024;
// The stream is fed through the server's client thread and the server's own, which share the
// processors with everything else: a ring of half a second rides out a busy machine where a fifth
// of a second loses bits of music. Nothing waits on its depth: the played position is exact, and a
// stop drops what is queued.
constexpr unsigned int kRingPerSecond = 2;

} // namespace

SharedModeDriver::SharedModeDriver(std::string pcm) : AlsaStreamDriver(std::move(pcm)) { }

SharedModeDriver::~SharedModeDriver()
{
    Shutdown();
}

ASIOBool SharedModeDriver::init(void*)
{
    if (Pcm() != nullptr) {
        return Gone() ? ASIOFalse : ASIOTrue;
    }
    if (const int error = OpenPcm(); error < 0) {
        SetErrorMessage("cannot open " + Device() + ": " + snd_strerror(error));
        return ASIOFalse;
    }
    // The server does any resampling to its own rate itself.
    const HwParams space = UnconvertedSpace(Pcm());
    unsigned int maxChannels = 0;
    if (space) {
        format_ = FirstFormatTaken(Pcm(), space.get(), PcmFormatCandidates());
        snd_pcm_hw_params_get_channels_max(space.get(), &maxChannels);
    }
    maxChannels_ = std::min(maxChannels, kAlsaMaxChannels);
    if (!format_ || maxChannels_ == 0) {
        SetErrorMessage(Device() + " plays none of the supported sample formats");
        ClosePcm();
        return ASIOFalse;
    }
    return ASIOTrue;
}

void SharedModeDriver::getErrorMessage(char* string)
{
    CopyFieldText(string, 124, Gone() ? "the sound server stopped playing the stream" : ErrorMessage());
}

AsioLong SharedModeDriver::OutputChannelCount() const
{
    return static_cast<AsioLong>(maxChannels_);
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
    *minSize = kAlsaMinFrames;
    *maxSize = kAlsaMaxFrames;
    *preferredSize = kPreferredFrames;
    *granularity = 1;
    return ASE_OK;
}

bool SharedModeDriver::IsBufferSizeAllowed(AsioLong bufferSize) const
{
    return bufferSize >= kAlsaMinFrames && bufferSize <= kAlsaMaxFrames;
}

ASIOError SharedModeDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    return TakesFormatAtRate(Pcm(), format_->format, sampleRate) ? ASE_OK : ASE_NoClock;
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
    const uint64_t written = WrittenFrames();
    snd_pcm_sframes_t delay = 0;
    // A PCM that cannot tell its delay (stopped, or run dry) has played everything it was given.
    if (snd_pcm_delay(Pcm(), &delay) < 0 || delay < 0) {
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

ASIOError SharedModeDriver::IoFormatFuture(AsioLong selector, void* opt)
{
    // The server mixes PCM: DSD cannot pass through it, and the stream is always PCM.
    ASIOIoFormatType current = kASIOPCMFormat;
    return AnswerIoFormatSelector(
        selector, opt, current, [this](ASIOIoFormatType type) { return type == kASIOPCMFormat && Usable(); });
}

ASIOError SharedModeDriver::createBuffers(
    ASIOBufferInfo* bufferInfos, AsioLong numChannels, AsioLong bufferSize, const ASIOCallbacks* callbacks)
{
    streamChannels_ = 0;
    if (bufferInfos != nullptr && numChannels > 0 && numChannels <= OutputChannelCount()) {
        for (AsioLong i = 0; i < numChannels; ++i) {
            const AsioLong channel = bufferInfos[i].channelNum;
            if (channel >= 0 && channel < OutputChannelCount()) {
                streamChannels_ = std::max(streamChannels_, static_cast<unsigned int>(channel) + 1);
            }
        }
    }
    return DoubleBufferDriver::createBuffers(bufferInfos, numChannels, bufferSize, callbacks);
}

ASIOError SharedModeDriver::PrepareStream(AsioLong, AsioLong bufferSize)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    snd_pcm_t* pcm = Pcm();
    const double rate = SampleRate();
    const HwParams params = UnconvertedSpace(pcm);
    const auto halfFrames = static_cast<snd_pcm_uframes_t>(bufferSize);
    snd_pcm_uframes_t period = halfFrames;
    ringFrames_ =
        std::max<snd_pcm_uframes_t>(halfFrames * 2, static_cast<snd_pcm_uframes_t>(rate) / kRingPerSecond);
    if (!params || !SetFormatAndRate(pcm, params.get(), format_->format, rate) ||
        snd_pcm_hw_params_set_channels(pcm, params.get(), streamChannels_) < 0) {
        SetErrorMessage("the sound server refuses this format, channel count or rate");
        return ASE_NoClock;
    }
    snd_pcm_hw_params_set_period_size_near(pcm, params.get(), &period, nullptr);
    snd_pcm_hw_params_set_buffer_size_near(pcm, params.get(), &ringFrames_);
    if (const int error = snd_pcm_hw_params(pcm, params.get()); error < 0) {
        SetErrorMessage(std::string("cannot configure the stream: ") + snd_strerror(error));
        return ASE_HWMalfunction;
    }
    snd_pcm_hw_params_get_buffer_size(params.get(), &ringFrames_);
    // The stream starts once the ring holds as many whole halves as fit, so it starts full.
    const snd_pcm_uframes_t wholeHalves = std::max<snd_pcm_uframes_t>(ringFrames_ / halfFrames, 1);
    SetStartAndWakeup(pcm, wholeHalves * halfFrames, halfFrames);
    SetStreamLayout(*format_, streamChannels_, halfFrames);
    return ASE_OK;
}

ASIOError SharedModeDriver::StartStream()
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    if (const int error = PreparePcm(); error < 0) {
        SetErrorMessage(std::string("the sound server refuses the stream: ") + snd_strerror(error));
        return ASE_NotPresent;
    }
    return ASE_OK;
}

bool SharedModeDriver::AwaitPeriod()
{
    return !StopRequested() && !Gone();
}

} // namespace sonavel
