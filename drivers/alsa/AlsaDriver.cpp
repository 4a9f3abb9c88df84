#include "drivers/alsa/AlsaDriver.h"

#include "drivers/alsa/PcmConfiguration.h"
#include "drivers/common/IoFormatSelectors.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace sonavel {

namespace {

constexpr double kSwitchesPerSecond = 50;
// DSD buffer sizes count bits: a multiple of the widest word keeps every ALSA frame whole.
constexpr AsioLong kDsdSamplesPerWord = 32;
constexpr unsigned int kRingMicros = 300000;
constexpr int kBusyRetries = 100;
constexpr auto kBusyRetryPause = std::chrono::milliseconds(20);
constexpr unsigned int kPeriodMicros = 20000;

// The card a device name refers to ("hw:1", "hw:CARD=DAC,DEV=0", "plughw:0,0" and PCMs of the same
// argument form), as ALSA numbers it.
std::optional<int> CardOfDevice(const std::string& device)
{
    const auto colon = device.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    std::string card = device.substr(colon + 1, device.find(',', colon) - colon - 1);
    if (card.rfind("CARD=", 0) == 0) {
        card.erase(0, 5);
    }
    if (!card.empty() && card.find_first_not_of("0123456789") == std::string::npos && card.size() < 4) {
        return std::stoi(card);
    }
    const int index = snd_card_get_index(card.c_str());
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

} // namespace

AlsaDriver::AlsaDriver(std::string device) : AlsaStreamDriver(std::move(device)) { }

AlsaDriver::~AlsaDriver()
{
    Shutdown();
    ClosePcm();
    // Only now that the card is closed may its previous holder take it back.
    reservation_.reset();
}

int AlsaDriver::OpenReserved()
{
    const auto card = CardOfDevice(Device());
    if (!card) {
        SetErrorMessage(Device() + " is busy: another program is playing through it");
        return -EBUSY;
    }
    std::string why;
    reservation_ = DeviceReservation::Acquire(*card, Device(), &why);
    if (!reservation_) {
        SetErrorMessage(Device() + ": " + why);
        return -EBUSY;
    }
    // The holder closes the card once it has answered; give it a moment to do so.
    int error = -EBUSY;
    for (int attempt = 0; attempt < kBusyRetries && error == -EBUSY; ++attempt) {
        std::this_thread::sleep_for(kBusyRetryPause);
        error = OpenPcm();
    }
    if (error < 0) {
        SetErrorMessage(Device() + " is busy: its holder released the reservation but not the card");
    }
    return error;
}

ASIOBool AlsaDriver::init(void*)
{
    if (Pcm() != nullptr) {
        return ASIOTrue;
    }
    int error = OpenPcm();
    if (error == -EBUSY) {
        error = OpenReserved();
    } else if (error < 0) {
        SetErrorMessage("cannot open " + Device() + ": " + snd_strerror(error));
    }
    if (error < 0) {
        reservation_.reset();
        return ASIOFalse;
    }
    const HwParams space = UnconvertedSpace(Pcm());
    if (space) {
        pcmFormat_ = FirstFormatTaken(Pcm(), space.get(), PcmFormatCandidates());
        dsdFormat_ = FirstFormatTaken(Pcm(), space.get(), DsdFormatCandidates());
        snd_pcm_hw_params_get_channels_min(space.get(), &minChannels_);
        snd_pcm_hw_params_get_channels_max(space.get(), &maxChannels_);
    }
    if (!pcmFormat_ && !dsdFormat_) {
        SetErrorMessage(Device() + " plays none of the supported sample formats");
        ClosePcm();
        return ASIOFalse;
    }
    return ASIOTrue;
}

void AlsaDriver::getErrorMessage(char* string)
{
    CopyFieldText(string, 124, ErrorMessage());
}

AsioLong AlsaDriver::OutputChannelCount() const
{
    return static_cast<AsioLong>(std::min(maxChannels_, kAlsaMaxChannels));
}

ASIOError AlsaDriver::getLatencies(AsioLong* inputLatency, AsioLong* outputLatency)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    *inputLatency = 0;
    *outputLatency = static_cast<AsioLong>(ringFrames_ + halfFrames_) *
        (CurrentFormat() ? CurrentFormat()->AsioSamplesPerFrame() : 1);
    return ASE_OK;
}

ASIOError AlsaDriver::getBufferSize(
    AsioLong* minSize, AsioLong* maxSize, AsioLong* preferredSize, AsioLong* granularity)
{
    if (!Usable()) {
        return ASE_NotPresent;
    }
    const AsioLong factor = ioFormat_ == kASIODSDFormat ? kDsdSamplesPerWord : 1;
    *minSize = kAlsaMinFrames * factor;
    *maxSize = kAlsaMaxFrames * factor;
    // Halves of about one period: small enough that a switch's source, halves and interleaved
    // frames stay in the core's cache. The writer still wakes only when a third of the ring is
    // free, and then runs several switches at once.
    const auto periodSamples = static_cast<AsioLong>(SampleRate() / kSwitchesPerSecond);
    *preferredSize =
        std::clamp(periodSamples / factor * factor, kAlsaMinFrames * factor, kAlsaMaxFrames * factor);
    *granularity = factor;
    return ASE_OK;
}

bool AlsaDriver::IsBufferSizeAllowed(AsioLong bufferSize) const
{
    const AsioLong factor = ioFormat_ == kASIODSDFormat ? kDsdSamplesPerWord : 1;
    return bufferSize % factor == 0 && bufferSize >= kAlsaMinFrames * factor &&
        bufferSize <= kAlsaMaxFrames * factor;
}

const AlsaSampleFormat* AlsaDriver::CurrentFormat() const
{
    const auto& format = ioFormat_ == kASIODSDFormat ? dsdFormat_ : pcmFormat_;
    return format ? &*format : nullptr;
}

ASIOError AlsaDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    const AlsaSampleFormat* format = CurrentFormat();
    if (!Usable() || format == nullptr) {
        return ASE_NotPresent;
    }
    return TakesFormatAtRate(Pcm(), format->format, sampleRate / format->AsioSamplesPerFrame()) ? ASE_OK
                                                                                                : ASE_NoClock;
}

int32_t AlsaDriver::ChannelType(AsioLong) const
{
    const AlsaSampleFormat* format = CurrentFormat();
    return format != nullptr ? format->asioType : ASIOSTInt32LSB;
}

ASIOError AlsaDriver::IoFormatFuture(AsioLong selector, void* opt)
{
    return AnswerIoFormatSelector(selector, opt, ioFormat_, [this](ASIOIoFormatType type) {
        return (type == kASIOPCMFormat && pcmFormat_) || (type == kASIODSDFormat && dsdFormat_);
    });
}

unsigned int AlsaDriver::BestChannelCount(snd_pcm_hw_params_t* params, unsigned int wanted) const
{
    for (unsigned int count = std::max(wanted, minChannels_); count <= maxChannels_; ++count) {
        if (snd_pcm_hw_params_test_channels(Pcm(), params, count) == 0) {
            return count;
        }
    }
    return 0;
}

ASIOError AlsaDriver::PrepareStream(AsioLong numChannels, AsioLong bufferSize)
{
    const AlsaSampleFormat* format = CurrentFormat();
    if (!Usable() || format == nullptr) {
        return ASE_NotPresent;
    }
    snd_pcm_t* pcm = Pcm();
    const double frameRate = SampleRate() / format->AsioSamplesPerFrame();
    const HwParams params = UnconvertedSpace(pcm);
    halfFrames_ = static_cast<size_t>(bufferSize) / format->AsioSamplesPerFrame();
    const std::string wanted = std::string(snd_pcm_format_name(format->format)) + " at " +
        std::to_string(static_cast<long long>(frameRate)) + " Hz";
    if (!params || !SetFormatAndRate(pcm, params.get(), format->format, frameRate)) {
        SetErrorMessage(Device() + " does not play " + wanted);
        return ASE_NoClock;
    }
    const unsigned int cardChannels = BestChannelCount(params.get(), static_cast<unsigned int>(numChannels));
    if (cardChannels == 0 || snd_pcm_hw_params_set_channels(pcm, params.get(), cardChannels) < 0) {
        SetErrorMessage(Device() + " has no channel layout for " + std::to_string(numChannels) + " channels");
        return ASE_NoClock;
    }
    // The ring ALSA keeps ahead of the card, whatever the host's halves are: deep enough to ride out
    // a busy machine, in periods of about 20 ms: the steps in which the card reports its position.
    unsigned int ringMicros = kRingMicros;
    unsigned int periodMicros = kPeriodMicros;
    snd_pcm_hw_params_set_buffer_time_near(pcm, params.get(), &ringMicros, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm, params.get(), &periodMicros, nullptr);
    if (const int error = snd_pcm_hw_params(pcm, params.get()); error < 0) {
        SetErrorMessage(Device() + " cannot be set to " + wanted + ": " + snd_strerror(error));
        return ASE_HWMalfunction;
    }
    snd_pcm_uframes_t ring = 0;
    snd_pcm_uframes_t period = 0;
    snd_pcm_hw_params_get_buffer_size(params.get(), &ring);
    snd_pcm_hw_params_get_period_size(params.get(), &period, nullptr);
    ringFrames_ = ring;
    // The card starts once the ring is full, and the writer sleeps until half of it is free: under
    // seven wakes a second at any rate, each filling 150 ms in several switches, since a wake costs
    // far more than the bytes it moves (about 0.1 ms of CPU each, measured against waking at a
    // third), while half the ring stays queued.
    const snd_pcm_uframes_t wakeup = std::max({ring / 2, period, snd_pcm_uframes_t{1}});
    SetStartAndWakeup(pcm, ring, wakeup);
    SetStreamLayout(*format, cardChannels, halfFrames_);
    return ASE_OK;
}

void AlsaDriver::ReleaseStream()
{
    AlsaStreamDriver::ReleaseStream();
    halfFrames_ = 0;
    ringFrames_ = 0;
}

ASIOError AlsaDriver::StartStream()
{
    playedSamples_ = 0;
    if (const int error = PreparePcm(); error < 0) {
        SetErrorMessage(std::string("cannot start the card: ") + snd_strerror(error));
        return error == -ENODEV ? ASE_NotPresent : ASE_HWMalfunction;
    }
    return ASE_OK;
}

bool AlsaDriver::AwaitPeriod()
{
    return !StopRequested() && !Gone() && snd_pcm_state(Pcm()) != SND_PCM_STATE_DISCONNECTED;
}

void AlsaDriver::FramesWritten()
{
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(Pcm(), &delay) < 0) {
        return;
    }
    const uint64_t handed = WrittenFrames();
    const uint64_t queued = static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0));
    const uint64_t played = handed > queued ? handed - queued : 0;
    playedSamples_ = static_cast<ASIOSamples>(played * StreamFormat().AsioSamplesPerFrame());
}

ASIOError AlsaDriver::getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    if (const ASIOError result = AlsaStreamDriver::getSamplePosition(sPos, tStamp); result != ASE_OK) {
        return result;
    }
    *sPos = playedSamples_;
    return ASE_OK;
}

} // namespace sonavel
