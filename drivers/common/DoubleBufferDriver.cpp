#include "drivers/common/DoubleBufferDriver.h"

#include "drivers/common/RealtimeScheduling.h"
#include "driver-api/SampleTypes.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sonavel {

namespace {

ASIOTimeStamp NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The driver whose callbacks run on this thread; the callback thread must not touch its own
// std::thread object, which the host thread owns.
thread_local const DoubleBufferDriver* callbackThreadOf = nullptr;

// How long a pause waits for the callback thread to hold: it only has to leave a switch or a write.
constexpr auto kHoldBound = std::chrono::seconds(2);

} // namespace

size_t HalfBufferBytes(int32_t type, AsioLong samples)
{
    const SampleTypeFacts* facts = FindSampleType(type);
    return facts == nullptr || samples < 0 ? 0 : facts->BufferBytes(static_cast<size_t>(samples));
}

ASIOError DoubleBufferDriver::createBuffers(
    ASIOBufferInfo* bufferInfos, AsioLong numChannels, AsioLong bufferSize, const ASIOCallbacks* callbacks)
{
    if (bufferInfos == nullptr || callbacks == nullptr || callbacks->bufferSwitch == nullptr ||
        numChannels <= 0 || numChannels > OutputChannelCount() || !IsBufferSizeAllowed(bufferSize)) {
        return ASE_InvalidParameter;
    }
    for (AsioLong i = 0; i < numChannels; ++i) {
        const ASIOBufferInfo& info = bufferInfos[i];
        if (info.isInput != ASIOFalse || info.channelNum < 0 || info.channelNum >= OutputChannelCount()) {
            return ASE_InvalidParameter;
        }
    }
    disposeBuffers();
    if (const ASIOError prepared = PrepareStream(numChannels, bufferSize); prepared != ASE_OK) {
        return prepared;
    }
    channels_.resize(static_cast<size_t>(numChannels));
    for (AsioLong i = 0; i < numChannels; ++i) {
        ChannelBuffers& channel = channels_[static_cast<size_t>(i)];
        channel.number = bufferInfos[i].channelNum;
        const size_t bytes = HalfBufferBytes(ChannelType(channel.number), bufferSize);
        for (int half = 0; half < 2; ++half) {
            channel.halves[half].assign(bytes, 0);
            bufferInfos[i].buffers[half] = channel.halves[half].data();
        }
    }
    bufferSize_ = bufferSize;
    callbacks_ = *callbacks;
    useTimeInfo_ = callbacks_.bufferSwitchTimeInfo != nullptr && callbacks_.asioMessage != nullptr &&
        callbacks_.asioMessage(kAsioSelectorSupported, kAsioSupportsTimeInfo, nullptr, nullptr) != 0 &&
        callbacks_.asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) != 0;
    return ASE_OK;
}

ASIOError DoubleBufferDriver::disposeBuffers()
{
    if (channels_.empty()) {
        return ASE_InvalidMode;
    }
    stop();
    ReleaseStream();
    channels_.clear();
    bufferSize_ = 0;
    callbacks_ = {};
    return ASE_OK;
}

ASIOError DoubleBufferDriver::start()
{
    if (channels_.empty()) {
        return ASE_InvalidMode;
    }
    if (running_ && !stopRequested_ && !pauseRequested_) {
        return ASE_OK;
    }
    if (pauseRequested_) {
        // A paused stream is not continued by a start: it ends, and a new one begins.
        stop();
    }
    JoinThread();
    pauseRequested_ = false;
    if (const ASIOError started = StartStream(); started != ASE_OK) {
        return started;
    }
    {
        std::lock_guard lock(positionMutex_);
        samplePosition_ = 0;
        timeStamp_ = NowNanoseconds();
    }
    stopRequested_ = false;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return ASE_OK;
}

ASIOError DoubleBufferDriver::stop()
{
    {
        std::lock_guard lock(waitMutex_);
        stopRequested_ = true;
    }
    waitCondition_.notify_all();
    WakeCallbackThread();
    // A host may stop from inside bufferSwitch: the thread then ends by itself and is joined later.
    if (callbackThreadOf == this) {
        return ASE_OK;
    }
    const bool wasStarted = thread_.joinable();
    JoinThread();
    if (wasStarted) {
        StopStream();
    }
    return ASE_OK;
}

void DoubleBufferDriver::JoinThread()
{
    if (thread_.joinable()) {
        thread_.join();
    }
    running_ = false;
}

void DoubleBufferDriver::Shutdown()
{
    disposeBuffers();
    JoinThread();
}

ASIOError DoubleBufferDriver::outputReady()
{
    outputReadyCalled_ = true;
    return ASE_OK;
}

ASIOError DoubleBufferDriver::future(AsioLong selector, void* opt)
{
    switch (selector) {
    case kAsioPauseStream:
        return Pause();
    case kAsioResumeStream:
        return Resume();
    default:
        return IoFormatFuture(selector, opt);
    }
}

ASIOError DoubleBufferDriver::Pause()
{
    {
        std::lock_guard lock(waitMutex_);
        if (!running_ || stopRequested_ || pauseRequested_) {
            return ASE_InvalidMode;
        }
        pauseRequested_ = true;
    }
    waitCondition_.notify_all();
    WakeCallbackThread();
    // From inside a switch the thread holds as soon as the switch returns.
    if (callbackThreadOf == this) {
        return ASE_SUCCESS;
    }
    std::unique_lock lock(waitMutex_);
    waitCondition_.wait_for(lock, kHoldBound, [this] { return held_ || !running_; });
    return held_ ? ASE_SUCCESS : ASE_HWMalfunction;
}

ASIOError DoubleBufferDriver::Resume()
{
    {
        std::lock_guard lock(waitMutex_);
        if (!running_ || !pauseRequested_) {
            return ASE_InvalidMode;
        }
        pauseRequested_ = false;
    }
    waitCondition_.notify_all();
    return ASE_SUCCESS;
}

bool DoubleBufferDriver::HoldWhilePaused()
{
    if (!pauseRequested_) {
        return true;
    }
    if (!PauseDevice()) {
        return false;
    }
    std::unique_lock lock(waitMutex_);
    held_ = true;
    waitCondition_.notify_all();
    waitCondition_.wait(lock, [this] { return !pauseRequested_ || stopRequested_; });
    held_ = false;
    const bool stopping = stopRequested_;
    lock.unlock();
    // A stop drops what the paused device holds anyway.
    return stopping || ResumeDevice();
}

ASIOError DoubleBufferDriver::getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    if (sPos == nullptr || tStamp == nullptr) {
        return ASE_InvalidParameter;
    }
    std::lock_guard lock(positionMutex_);
    *sPos = samplePosition_;
    *tStamp = timeStamp_;
    return ASE_OK;
}

bool DoubleBufferDriver::WaitUntil(std::chrono::steady_clock::time_point time)
{
    std::unique_lock lock(waitMutex_);
    waitCondition_.wait_until(lock, time, [this] { return stopRequested_ || pauseRequested_; });
    return !stopRequested_;
}

void DoubleBufferDriver::SwitchTo(int half)
{
    outputReadyCalled_ = false;
    if (useTimeInfo_) {
        ASIOSampleRate rate = 0;
        getSampleRate(&rate);
        getSamplePosition(&timeInfo_.timeInfo.samplePosition, &timeInfo_.timeInfo.systemTime);
        timeInfo_.timeInfo.sampleRate = rate;
        timeInfo_.timeInfo.speed = 1.0;
        timeInfo_.timeInfo.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid;
        callbacks_.bufferSwitchTimeInfo(&timeInfo_, half, ASIOTrue);
    } else {
        callbacks_.bufferSwitch(half, ASIOTrue);
    }
    std::lock_guard lock(positionMutex_);
    samplePosition_ += bufferSize_;
    timeStamp_ = NowNanoseconds();
}

void DoubleBufferDriver::Run()
{
    callbackThreadOf = this;
    if (realtimeThread_) {
        RaiseToRealtime();
    }
    int half = 0;
    // The half the host filled but that was not handed over yet, -1 for none.
    int pending = -1;
    bool deviceLost = false;
    while (!stopRequested_ && !deviceLost) {
        if (!HoldWhilePaused()) {
            deviceLost = true;
            break;
        }
        if (stopRequested_ || !AwaitPeriod()) {
            break;
        }
        if (pauseRequested_) {
            // The wait for the device ended for a pause: hold before switching.
            continue;
        }
        if (pending >= 0) {
            const int filled = pending;
            pending = -1;
            if (!Deliver(filled)) {
                deviceLost = true;
                break;
            }
        }
        SwitchTo(half);
        if (outputReadyCalled_) {
            deviceLost = !Deliver(half);
        } else {
            pending = half;
        }
        half = 1 - half;
    }
    if (deviceLost) {
        // The host hears of it on this thread and gets no further switches.
        if (!stopRequested_ && callbacks_.asioMessage != nullptr) {
            callbacks_.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
        }
    } else if (pending >= 0) {
        DeliverAtStop(pending);
    }
    {
        std::lock_guard lock(waitMutex_);
        running_ = false;
    }
    waitCondition_.notify_all();
}

void CopyFieldText(char* field, size_t size, std::string_view text)
{
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

ASIOError DoubleBufferDriver::FillChannelInfo(ASIOChannelInfo* info) const
{
    if (info == nullptr || info->isInput != ASIOFalse || info->channel < 0 ||
        info->channel >= OutputChannelCount()) {
        return ASE_InvalidParameter;
    }
    info->isActive = ASIOFalse;
    for (size_t buffer = 0; buffer < BufferCount(); ++buffer) {
        if (ChannelNumber(buffer) == info->channel) {
            info->isActive = ASIOTrue;
        }
    }
    info->channelGroup = 0;
    info->type = ChannelType(info->channel);
    CopyFieldText(info->name, sizeof(info->name), "Out " + std::to_string(info->channel + 1));
    return ASE_OK;
}

ASIOError DoubleBufferDriver::getClockSources(ASIOClockSource* clocks, AsioLong* numSources)
{
    if (clocks == nullptr || numSources == nullptr || *numSources < 1) {
        return ASE_InvalidParameter;
    }
    *clocks = {};
    clocks->associatedChannel = -1;
    clocks->associatedGroup = -1;
    clocks->isCurrentSource = ASIOTrue;
    CopyFieldText(clocks->name, sizeof(clocks->name), "Internal");
    *numSources = 1;
    return ASE_OK;
}

ASIOError DoubleBufferDriver::setClockSource(AsioLong reference)
{
    return reference == 0 ? ASE_OK : ASE_InvalidParameter;
}

} // namespace sonavel
