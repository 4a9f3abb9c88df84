/*
 * Drives an ASIO output device for the two track slots and feeds it from a feeder thread.
 * OpenOutput loads and initialises the driver, sets the I/O format and rate, and creates buffers
 * whose static callbacks reach the renderer through activeRenderer. StartOutput reopens the device
 * only when the rate, format or buffer count changed, and then starts the feeder. It either
 * returns kOutputStarting, so that StartPlaying starts the driver once data is primed or the
 * deadline passes, or it starts paused. A timer thread reports elapsed seconds and treats a
 * lastSwitch_ older than kWatchdog as a lost device. outputLock_ guards the buffer layout and the
 * slot formats that the buffer switch reads, and flushMutex_ with flushServed_ lets RequestFlush
 * wait until the feeder has dropped a slot's data.
 */
#include "engine/WaveDataPlay.h"

#include "text/ErrorText.h"
#include "engine/PlayerMessages.h"
#include "output/AsioHost.h"
#include "platform/Utf.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace sonavel {

namespace {

// The driver's callbacks carry no object, so they reach the renderer through this pointer. It is
// set in OpenOutput before the buffers exist, and the destructor clears it only if it still points
// at the renderer being destroyed.
std::atomic<CWaveDataPlay*> activeRenderer{nullptr};

// The longest time StartPlaying waits for the feeder to prime the output before it starts the
// driver anyway.
constexpr std::chrono::milliseconds kPrimedWait{100};
// One start, plus one more after a reopen when the driver reports it is not present.
constexpr int kMaxDriverStarts = 2;
// Bounds RequestFlush's wait on a feeder that never answers.
constexpr int kFlushWaitMs = 1000;
// A rest never asks for less than this: the position moves in steps of the driver's writes.
constexpr auto kPlayOutStepMin = std::chrono::milliseconds(2);

// The members follow the order of ASIOCallbacks: bufferSwitch, sampleRateDidChange, asioMessage,
// bufferSwitchTimeInfo.
const ASIOCallbacks kCallbacks = {
    &CWaveDataPlay::OnBufferSwitch,
    &CWaveDataPlay::OnSampleRateDidChange,
    &CWaveDataPlay::OnAsioMessage,
    &CWaveDataPlay::OnBufferSwitchTimeInfo,
};

} // namespace

CWaveDataPlay::CWaveDataPlay(std::shared_ptr<CAsioWrapperImpl> wrapper,
    std::shared_ptr<OutputSettingsStore> settings, ITrackSlotSource& slots, IRendererEvents& events)
    : wrapper_(std::move(wrapper)), settings_(std::move(settings)), slotSource_(slots), events_(events)
{
}

CWaveDataPlay::~CWaveDataPlay()
{
    // Seek stops without closing; the close follows explicitly, whatever the keep-open flag says.
    StopOutput(OutputStop::Seek);
    CloseOutput();
    CWaveDataPlay* self = this;
    // If another renderer has taken the pointer since, it is left alone.
    activeRenderer.compare_exchange_strong(self, nullptr);
}

void CWaveDataPlay::SetDeviceListSource(std::function<CDevNameInfo()> source)
{
    deviceListSource_ = std::move(source);
}

int32_t CWaveDataPlay::OpenOutput(int32_t format, const std::u16string& name)
{
    CloseOutput();
    openFailure_.clear();
    if (!LoadAsioDriverByName(wrapper_, name)) {
        // -2 means the device cannot be used; -1 is kept for a refused rate, which StartOutput
        // reports as an unsupported format.
        return -2;
    }
    ASIODriverInfo info{};
    if (ASIOInit(wrapper_, &info) != ASE_OK) {
        const char* reason = info.errorMessage;
        // strnlen is bounded by the field size, so a message that fills the whole array is still
        // read within it.
        openFailure_ = Utf8ToUtf16({reason, strnlen(reason, sizeof(info.errorMessage))});
        return -2;
    }
    AsioLong inputs = 0;
    AsioLong outputs = 0;
    AsioLong minSize = 0;
    AsioLong maxSize = 0;
    AsioLong preferred = 0;
    AsioLong granularity = 0;
    if (ASIOGetChannels(wrapper_, &inputs, &outputs) != ASE_OK ||
        ASIOGetBufferSize(wrapper_, &minSize, &maxSize, &preferred, &granularity) != ASE_OK) {
        CloseOutput();
        return -2;
    }
    const bool postOutput = ASIOOutputReady(wrapper_) == ASE_OK;
    // A driver with neither inputs nor outputs cannot be used.
    if (inputs <= 0 && outputs <= 0) {
        CloseOutput();
        return -2;
    }
    if (format == kOutputFormatNone) {
        // kOutputFormatNone keeps the larger of the current format and kOutputFormatPcm.
        format = std::max(currentFormat_.load(), kOutputFormatPcm);
    }
    ASIOIoFormat ioFormat{};
    ioFormat.FormatType = format == kOutputFormatNativeDsd ? kASIODSDFormat : kASIOPCMFormat;
    // The format is set only if the driver says it can do it, but currentFormat_ records the
    // request either way.
    if (ASIOFuture(wrapper_, kAsioCanDoIoFormat, &ioFormat) == ASE_SUCCESS) {
        ASIOFuture(wrapper_, kAsioSetIoFormat, &ioFormat);
    }
    currentFormat_ = format;
    const double rate = sampleRate_;
    // A rate the driver cannot take or refuses to set returns -1.
    if (ASIOCanSampleRate(wrapper_, rate) != ASE_OK || ASIOSetSampleRate(wrapper_, rate) != ASE_OK) {
        CloseOutput();
        return -1;
    }
    // The output count is clamped into 0..kMaxOutputChannels, so it can index the fixed arrays.
    deviceOutputs_ = std::min<int>(std::max<AsioLong>(outputs, 0), kMaxOutputChannels);
    openedChannels_ = deviceOutputs_;
    sharedDevice_ = ASIOIsWasapiSelected(wrapper_);
    // The buffer count follows the render slot's channels, whose format must already have been
    // handed in with SetSlotFormat.
    const int buffers = BuffersFor(slots_[renderSlot_].channels);
    std::array<ASIOBufferInfo, kMaxOutputChannels> infos{};
    for (int channel = 0; channel < buffers; ++channel) {
        infos[channel].isInput = ASIOFalse;
        infos[channel].channelNum = channel;
    }
    // Published before ASIOCreateBuffers, so that callbacks arriving as soon as the buffers exist
    // find this renderer.
    activeRenderer = this;
    // The sizes are read again after the rate change, and the preferred size is used for the
    // buffers.
    if (ASIOGetBufferSize(wrapper_, &minSize, &maxSize, &preferred, &granularity) != ASE_OK ||
        ASIOCreateBuffers(wrapper_, infos.data(), buffers, preferred, &kCallbacks) != ASE_OK) {
        CloseOutput();
        return -2;
    }
    std::array<const SampleTypeRow*, kMaxOutputChannels> rows{};
    for (int channel = 0; channel < buffers; ++channel) {
        ASIOChannelInfo channelInfo{};
        channelInfo.channel = channel;
        channelInfo.isInput = ASIOFalse;
        if (ASIOGetChannelInfo(wrapper_, &channelInfo) != ASE_OK) {
            CloseOutput();
            return -2;
        }
        // A sample type without a row leaves that channel's buffers untouched, and
        // FillAllWithSilence skips the channel as well.
        rows[channel] = FindSampleTypeRow(channelInfo.type);
        if (rows[channel] != nullptr) {
            // Bits times frames over eight: 32-bit samples with 512 frames give 2048 bytes for
            // each buffer half.
            const size_t bytes = size_t{rows[channel]->bits} * static_cast<size_t>(preferred) / 8;
            for (void* half : infos[channel].buffers) {
                if (half != nullptr) {
                    std::memset(half, 0, bytes);
                }
            }
        }
    }
    AsioLong inputLatency = 0;
    AsioLong outputLatency = 0;
    ASIOGetLatencies(wrapper_, &inputLatency, &outputLatency);
    {
        // The whole layout is published under one lock, so the buffer switch never sees one part
        // of it without the rest.
        std::lock_guard guard(outputLock_);
        preferredSize_ = preferred;
        postOutput_ = postOutput;
        outputBuffers_ = buffers;
        bufferInfos_ = infos;
        typeRows_ = rows;
        opened_ = true;
    }
    // StartOutput compares this with the rate it needs to decide whether to reopen the device.
    currentRate_ = rate;
    return 0;
}

int CWaveDataPlay::BuffersFor(int trackChannels) const noexcept
{
    if (!sharedDevice_) {
        // An exclusive device gets a buffer for every output channel.
        return deviceOutputs_;
    }
    // A shared device gets at least two buffers and at most the device's outputs: a mono track on
    // 8 outputs gets 2, and a 6-channel track on 4 outputs gets 4.
    return std::min(std::max(trackChannels, 2), deviceOutputs_);
}

void CWaveDataPlay::CloseOutput()
{
    // The buffers are disposed of before the driver exits.
    ASIODisposeBuffers(wrapper_);
    ASIOExit(wrapper_);
    {
        // Zero buffers under the lock leaves the buffer switch nothing to write to.
        std::lock_guard guard(outputLock_);
        typeRows_ = {};
        bufferInfos_ = {};
        outputBuffers_ = 0;
        deviceOutputs_ = 0;
        preferredSize_ = 0;
        opened_ = false;
    }
    // A zero rate never matches a stream's rate, so the next StartOutput reopens the device.
    currentRate_ = 0.0;
}

void CWaveDataPlay::SetSlotFormat(
    uint32_t channels, uint32_t, bool prepareAhead, int target, double rate, bool isDsd)
{
    // Written under the lock: the buffer switch reads it to decide a gapless switch.
    std::lock_guard guard(outputLock_);
    Slot& slot = slots_[target & 1];
    // The channel count is clamped to the fixed channel arrays.
    slot.channels = static_cast<int>(std::min<uint32_t>(channels, kMaxOutputChannels));
    slot.dsd = isDsd;
    slot.prepareAhead = prepareAhead;
    const bool native = settings_->Get().decodeMode == kDecodeModeNativeDsd;
    nativeMode_ = native;
    // DSD rates are scaled to the device rate: native mode multiplies by 32 and DoP by 2, so 88200
    // becomes 2822400 or 176400.
    slot.rate = isDsd ? rate * (native ? 32.0 : 2.0) : rate;
    // Each announcement with a rate counts up; a zero rate, as sent when a slot is dropped, clears
    // the count.
    if (rate > 0.0) {
        ++slot.announced;
    } else {
        slot.announced = 0;
    }
    // A slot that is not being rendered, or any slot when no feeder runs, loses its partly read
    // chunks and any pending track end.
    if ((target & 1) != renderSlot_ || !feederThread_.joinable()) {
        ReleaseConsumers(slot);
        slot.endCountdown = -1;
        slot.endKind = 0;
    }
    // The feeder is woken so that it sees the new format.
    feederWake_.Set();
}

void CWaveDataPlay::ReleaseConsumers(Slot& slot) noexcept
{
    for (Consumer& consumer : slot.consumers) {
        // Each chunk's words go back to the pool for reuse.
        chunkPool_.Give(std::move(consumer.words));
        consumer = {};
    }
}

void CWaveDataPlay::EmptyQueues(Slot& slot)
{
    std::lock_guard guard(queueLock_);
    for (ChunkQueue& queue : slot.queues) {
        while (!queue.Empty()) {
            // Every queued chunk is popped and its words go back to the pool, so no queue keeps
            // storage.
            chunkPool_.Give(queue.Pop().words);
        }
    }
    feederWake_.Set();
}

void CWaveDataPlay::ClearSlotQueues(int slot)
{
    EmptyQueues(slots_[slot & 1]);
}

void CWaveDataPlay::RequestFlush(int slot, bool afterTrackEnd)
{
    // Waits until the feeder has dropped what it holds of the slot, so that nothing of the new
    // track loaded next is taken for the old one.
    std::unique_lock guard(flushMutex_);
    // With no feeder running, nothing holds data of the slot, so there is nothing to wait for.
    if (!feederRunning_) {
        return;
    }
    // A flush after a track end and a plain flush have separate flags, so the feeder can tell them
    // apart.
    std::atomic<bool>& request = afterTrackEnd ? slots_[slot & 1].tailFlushRequest : slots_[slot & 1].flushRequest;
    request = true;
    feederWake_.Set();
    // Returns once the feeder has cleared the flag or stopped, or after kFlushWaitMs at the
    // latest.
    flushServed_.wait_for(
        guard, std::chrono::milliseconds(kFlushWaitMs), [&] { return !request || !feederRunning_; });
}

void CWaveDataPlay::FillAllWithSilence(bool nativeDsd, bool dop)
{
    std::lock_guard guard(outputLock_);
    for (int channel = 0; channel < outputBuffers_; ++channel) {
        const SampleTypeRow* row = typeRows_[channel];
        if (row == nullptr) {
            continue;
        }
        // The size is the same as the one zeroed in OpenOutput.
        const size_t bytes = size_t{row->bits} * static_cast<size_t>(preferredSize_) / 8;
        for (void* half : bufferInfos_[channel].buffers) {
            if (half != nullptr) {
                // The mode flags are passed on, so the silence matches the stream's format on each
                // channel.
                FillSilence(channel, dop, nativeDsd, static_cast<uint8_t*>(half), bytes);
            }
        }
    }
}

int32_t CWaveDataPlay::StartDriver(bool nativeDsd, bool dop)
{
    ASIOError result = ASE_NotPresent;
    for (int attempt = 0; attempt < kMaxDriverStarts; ++attempt) {
        // The count restarts with every start attempt.
        streamSamples_ = 0;
        result = ASIOStart(wrapper_);
        // Any result except not-present ends the attempts.
        if (result != ASE_NotPresent) {
            break;
        }
        // A driver that is not present is reopened once; if the reopen fails, the attempts stop.
        if (OpenOutput(currentFormat_, settings_->Get().deviceName) != 0) {
            break;
        }
        // Reopened buffers are filled with silence before the next start attempt.
        FillAllWithSilence(nativeDsd, dop);
    }
    // A driver that is still not present after both attempts goes unreported here.
    if (result != ASE_OK && result != ASE_NotPresent) {
        events_.ReportError(DeviceErrorMessage(result));
    }
    return result == ASE_OK ? 0 : -1;
}

int32_t CWaveDataPlay::StartOutput(
    const MusicTrackInfo& entry, uint32_t bitsPerSample, bool startPaused, double rate)
{
    // A running output is stopped as for a seek, which keeps the render slot.
    if (playing_) {
        StopOutput(OutputStop::Seek);
    }
    const OutputSettings settings = settings_->Get();
    nativeMode_ = settings.decodeMode == kDecodeModeNativeDsd;
    // The device is configured once, below, with the stream's rate and format; the driver is
    // chosen first so that what it cannot play is known.
    if (!opened_) {
        // The driver is loaded early so that ASIOIsWasapiSelected can answer before anything is
        // configured.
        LoadAsioDriverByName(wrapper_, settings.deviceName);
    }
    const int slot = renderSlot_;
    const bool isDsd = slots_[slot].dsd;
    const bool nativeDsd = settings.decodeMode == kDecodeModeNativeDsd && isDsd;
    const bool dop = isDsd && !nativeDsd;
    const double deviceRate = nativeDsd ? rate * 32.0 : (dop ? rate * 2.0 : rate);
    // Each refusal reports the format, posts a track end of kind 1, and returns -1.
    const auto refuse = [&](uint32_t shownRate) {
        events_.ReportError(FormatNotSupportedMessage(isDsd, shownRate, entry.path));
        events_.PostToPlayer(WM_PLAYER_TRACK_END, 1, 0);
        return -1;
    };
    // DSD cannot go through a shared device; the refusal shows the native rate, the stream rate
    // times 32.
    if (isDsd && ASIOIsWasapiSelected(wrapper_)) {
        return refuse(static_cast<uint32_t>(rate * 32.0));
    }
    {
        // The list is fetched before deviceListMutex_ is taken, so the source never runs under the
        // lock.
        CDevNameInfo devices = deviceListSource_ ? deviceListSource_() : CDevNameInfo{};
        std::lock_guard guard(deviceListMutex_);
        deviceList_ = std::move(devices);
        // Only entries named like the chosen device are checked, so a device missing from the list
        // is not refused here.
        for (int32_t index = 0; index < deviceList_.Count(); ++index) {
            if (deviceList_.Name(index) == settings.deviceName &&
                !IsRateAllowed(deviceList_, index, isDsd, nativeDsd, deviceRate)) {
                return refuse(static_cast<uint32_t>(deviceRate));
            }
        }
    }
    if (bitsPerSample < 8) {
        // The rate is zeroed so that the next start reopens the device.
        currentRate_ = 0.0;
        return refuse(static_cast<uint32_t>(deviceRate));
    }
    const int32_t neededFormat = nativeDsd ? kOutputFormatNativeDsd : kOutputFormatPcm;
    // The device is reopened when it is closed, or when the rate, the format or the buffer count
    // for the slot's channels has changed.
    if (!opened_ || deviceRate != currentRate_ || neededFormat != currentFormat_ ||
        BuffersFor(slots_[slot].channels) != outputBuffers_) {
        // Set before OpenOutput, which reads it as the rate to ask for.
        sampleRate_ = deviceRate;
        const int32_t opened = OpenOutput(neededFormat, settings.deviceName);
        if (opened == -1) {
            return refuse(static_cast<uint32_t>(deviceRate));
        }
        if (opened != 0) {
            // Any failure other than a refused rate stops playback with a device message.
            events_.ReportError(DeviceNotAvailableMessage(settings.deviceName, openFailure_));
            events_.PostToPlayer(WM_PLAYER_STOP, 0, 0);
            return opened;
        }
    }
    feederStop_.Reset();
    primed_.Reset();
    {
        std::lock_guard guard(outputLock_);
        // The buffer switch reads these fields, so they are reset under its lock.
        markerStates_ = {};
        dataConsumed_ = false;
        streamEnd_ = -1;
        // The track announced for the slot starts now.
        playingDsd_ = isDsd;
        slots_[slot].announced = 0;
    }
    {
        std::lock_guard guard(flushMutex_);
        // Set under flushMutex_, so that RequestFlush waits only while a feeder actually runs.
        feederRunning_ = true;
    }
    feederThread_ = std::thread([this] { FeederRun(); });
    // The buffers hold silence before the driver plays any of them.
    FillAllWithSilence(nativeDsd, dop);
    if (startPaused) {
        playing_ = true;
        StartTimer();
        return 0;
    }
    // StartPlaying waits at most until this deadline.
    primeDeadline_ = std::chrono::steady_clock::now() + kPrimedWait;
    startNativeDsd_ = nativeDsd;
    startDop_ = dop;
    return kOutputStarting;
}

int32_t CWaveDataPlay::StartPlaying()
{
    // The rest is rounded up: 37.2 ms left gives a wait of 38 ms.
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(primeDeadline_ - std::chrono::steady_clock::now());
    // Once the deadline has passed, the driver starts without waiting.
    if (rest.count() > 0) {
        primed_.Wait(static_cast<uint32_t>(rest.count()));
    }
    if (StartDriver(startNativeDsd_, startDop_) != 0) {
        // A failed start zeroes the rate, so the next start reopens the device, and the track ends
        // with kind 1.
        currentRate_ = 0.0;
        events_.PostToPlayer(WM_PLAYER_TRACK_END, 1, 0);
        return -1;
    }
    playing_ = true;
    StartTimer();
    return 0;
}

void CWaveDataPlay::StartTimer()
{
    // Only one timer thread runs at a time.
    if (timeThread_.joinable()) {
        return;
    }
    // Seeded one watchdog period ahead, so the first loss is declared no earlier than two periods
    // after the start.
    lastSwitch_ = (std::chrono::steady_clock::now() + kWatchdog).time_since_epoch().count();
    timeStop_ = false;
    timeThread_ = std::thread([this] { TimeRun(); });
}

void CWaveDataPlay::StopTimer()
{
    if (!timeThread_.joinable()) {
        return;
    }
    // The flag is set before the wake, so the woken sleep sees it and the join returns.
    timeStop_ = true;
    timeWake_.Wake();
    timeThread_.join();
}

int64_t CWaveDataPlay::ElapsedSeconds() const noexcept
{
    // A zero rate divides by 1 rather than by zero.
    const double rate = sampleRate_ != 0.0 ? sampleRate_.load() : 1.0;
    // The count is truncated to whole seconds: 441000 samples at 44100 give 10 s.
    return static_cast<int64_t>(static_cast<double>(playedSamples_) / rate);
}

void CWaveDataPlay::TimeRun()
{
    using Clock = std::chrono::steady_clock;
    bool watching = true;
    while (!timeStop_) {
        // Read before looking, so that a wake in between is not slept through.
        const uint32_t seen = timeWake_.Current();
        if (timeStop_) {
            break;
        }
        const Clock::time_point overdue = Clock::time_point(Clock::duration(lastSwitch_)) + kWatchdog;
        // The watchdog fires once; after that the thread sleeps without a deadline until it is
        // woken.
        if (watching && Clock::now() >= overdue) {
            // The driver stopped calling back.
            OnDeviceLost();
            watching = false;
        }
        const int64_t seconds = ElapsedSeconds();
        // Only a change is reported; exchange stores the new value at the same time.
        if (seconds != lastReportedSeconds_.exchange(seconds)) {
            events_.ReportElapsed(static_cast<uint32_t>(seconds));
        }
        if (watching) {
            // Sleeps until a wake or until the watchdog deadline.
            timeWake_.SleepWhile(seen, overdue);
        } else {
            timeWake_.SleepWhile(seen);
        }
    }
}

int32_t CWaveDataPlay::PauseToggle()
{
    if (playing_) {
        // The timer stops first, so no elapsed time is reported while paused.
        StopTimer();
        // A driver that cannot pause is stopped: it loses what the device had not played yet.
        driverPaused_ = ASIOFuture(wrapper_, kAsioPauseStream, nullptr) == ASE_SUCCESS;
        if (!driverPaused_) {
            ASIOStop(wrapper_);
        } else {
            // The switches rest while paused: what was heard is taken from where the device halted.
            NoteHeard(streamSamples_);
        }
        playing_ = false;
        // 2 means paused, and the 1 below means playing again.
        return 2;
    }
    // The driver is resumed only if it was paused by the driver and accepts the resume.
    const bool resumed = driverPaused_ && ASIOFuture(wrapper_, kAsioResumeStream, nullptr) == ASE_SUCCESS;
    if (!resumed) {
        if (driverPaused_) {
            // A paused driver that will not resume is stopped before the restart.
            ASIOStop(wrapper_);
        }
        const bool nativeDsd = nativeMode_ && playingDsd_;
        // The restart takes its format from the stream that was playing.
        StartDriver(nativeDsd, playingDsd_ && !nativeDsd);
    }
    driverPaused_ = false;
    playing_ = true;
    StartTimer();
    return 1;
}

std::optional<std::chrono::milliseconds> CWaveDataPlay::PlayOutRest()
{
    // -1 means no stream end is known yet.
    const int64_t end = streamEnd_;
    ASIOSamples position = 0;
    ASIOTimeStamp stamp = 0;
    // A driver that cannot tell its position has nothing more to play.
    if (!playing_ || end < 0 || ASIOGetSamplePosition(wrapper_, &position, &stamp) != ASE_OK || position >= end) {
        return std::nullopt;
    }
    const double rate = sampleRate_ != 0.0 ? sampleRate_.load() : 1.0;
    // Samples left over the rate: 22050 samples at 44100 give 500 ms.
    const auto rest = std::chrono::duration<double>(static_cast<double>(end - position) / rate);
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(rest), kPlayOutStepMin);
}

void CWaveDataPlay::StopOutput(OutputStop stop)
{
    // The timer, then the driver, then the feeder are stopped in this order, so that nothing keeps
    // feeding a stopped device.
    StopTimer();
    // A paused driver is stopped too, and the pause flag is cleared in passing.
    if (playing_ || driverPaused_.exchange(false)) {
        ASIOStop(wrapper_);
    }
    feederStop_.Set();
    feederWake_.Set();
    if (feederThread_.joinable()) {
        feederThread_.join();
    }
    // Cleared so that the next feeder does not start out stopped.
    feederStop_.Reset();
    // Only Close closes the device, and not even then when the selected flags ask to keep it open.
    if (stop == OutputStop::Close && (ASIOGetSelectedFlags(wrapper_) & kWasapiFlagKeepOpen) == 0) {
        CloseOutput();
    }
    std::lock_guard guard(outputLock_);
    for (Slot& slot : slots_) {
        EmptyQueues(slot);
        ReleaseConsumers(slot);
        slot.announced = 0;
    }
    playing_ = false;
    playedSamples_ = 0;
    heardSamples_ = 0;
    streamEnd_ = -1;
    switchEnds_ = 0;
    owedAnswers_ = 0;
    streamEndKind_ = 0;
    lastReportedSeconds_ = -1;
    // Seek keeps the render slot; any other stop returns it to slot 0.
    if (stop != OutputStop::Seek) {
        renderSlot_ = 0;
    }
}

void CWaveDataPlay::SetPosition(uint32_t seconds)
{
    std::unique_lock guard(outputLock_);
    const double rate = sampleRate_;
    // Without a rate there is no sample position to seek to.
    if (rate == 0.0) {
        return;
    }
    Slot& slot = slots_[renderSlot_];
    EmptyQueues(slot);
    ReleaseConsumers(slot);
    // Seconds times rate: 30 s at 48000 gives 1440000 samples, and the heard count starts there
    // too.
    playedSamples_ = static_cast<uint64_t>(seconds * rate);
    heardSamples_ = playedSamples_.load();
    lastReportedSeconds_ = seconds;
    // The lock is released before the report, so the event never runs under it.
    guard.unlock();
    events_.ReportElapsed(seconds);
}

void CWaveDataPlay::OnBufferSwitch(AsioLong index, ASIOBool)
{
    // Callbacks that arrive when no renderer is published are dropped.
    CWaveDataPlay* self = activeRenderer;
    if (self == nullptr) {
        return;
    }
    self->BufferSwitch(index);
}

void CWaveDataPlay::OnDeviceLost()
{
    // Once per loss, and only while playing: a stop that is already on its way is no loss.
    if (playing_ && !deviceLost_.exchange(true)) {
        events_.PostToPlayer(WM_PLAYER_STOP, 0, 0);
    }
}

bool CWaveDataPlay::TakeDeviceLost()
{
    return deviceLost_.exchange(false);
}

void CWaveDataPlay::OnSampleRateDidChange(ASIOSampleRate)
{
}

AsioLong CWaveDataPlay::OnAsioMessage(AsioLong selector, AsioLong value, void*, double*)
{
    switch (selector) {
    // Answers 1 for each listed selector the driver asks about, and 0 for any other.
    case kAsioSelectorSupported:
        switch (value) {
        case kAsioEngineVersion:
        case kAsioResetRequest:
        case kAsioResyncRequest:
        case kAsioLatenciesChanged:
        case kAsioSupportsTimeInfo:
        case kAsioSupportsTimeCode:
        case kAsioSupportsInputMonitor:
        case kAsioNoMusicYet:
            return 1;
        default:
            return 0;
        }
    case kAsioEngineVersion:
        // Version 2 of the host interface.
        return 2;
    case kAsioResetRequest:
        // A driver asks for a reset when its device went away; it calls back no more.
        if (CWaveDataPlay* self = activeRenderer) {
            self->OnDeviceLost();
        }
        return 1;
    case kAsioResyncRequest:
    case kAsioLatenciesChanged:
    case kAsioSupportsTimeInfo:
        return 1;
    case kAsioNoMusicYet:
        if (CWaveDataPlay* self = activeRenderer) {
            // A device without a clock that waits for the music asks here instead of calling
            // back: it is there, and the watchdog must not take it for lost.
            self->NoteSwitch();
            return self->HasNoMusicYet() ? 1 : 0;
        }
        return 0;
    default:
        return 0;
    }
}

ASIOTime* CWaveDataPlay::OnBufferSwitchTimeInfo(ASIOTime* timeInfo, AsioLong index, ASIOBool)
{
    CWaveDataPlay* self = activeRenderer;
    if (self != nullptr && timeInfo != nullptr) {
        self->BufferSwitch(index);
    }
    // No time info is handed back, and a call without time info does no work.
    return nullptr;
}

} // namespace sonavel
