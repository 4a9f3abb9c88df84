// The feeder thread: moves decoded frames of the slot being fed into per-channel chunk queues of
// channel words, ahead of the buffer switch, and follows the tracks from slot to slot.
#include "engine/WaveDataPlay.h"

#include "engine/ChannelWord.h"
#include "engine/PlayerMessages.h"

#include <algorithm>
#include <vector>

namespace sonavel {

namespace {

// The buffer switch wakes the feeder when its queues have room, the loaders and the playback
// thread when the slot it waits on has data or a new state; this bound only guards against a wake
// that never comes.
constexpr uint32_t kWaitBoundMs = 1000;
// One second of frames is popped at a time; a hostile rate or block align cannot ask for more.
constexpr uint64_t kMaxScratchBytes = 64u << 20;

} // namespace

void CWaveDataPlay::Prime()
{
    if (!primed_.IsSet()) {
        primed_.Set();
        events_.PostToPlayer(WM_PLAYER_PRIMED, 0, 0);
    }
}

bool CWaveDataPlay::PushChunks(int slot, int channels, std::array<ChunkWords, kMaxOutputChannels>& chunks,
    uint32_t bytes, bool endMarker)
{
    Slot& target = slots_[slot];
    // Every channel gets its chunk (and marker) in one step under the queue lock: the buffer
    // switch must never see one channel's words, or one channel's end, before the others'.
    for (;;) {
        if (feederStop_.IsSet() || target.flushRequest || target.tailFlushRequest) {
            return false;
        }
        {
            std::lock_guard guard(queueLock_);
            const bool room = std::all_of(target.queues.begin(), target.queues.begin() + channels,
                [this](const ChunkQueue& queue) { return queue.Size() < queuedChunksAhead_; });
            if (room) {
                for (int channel = 0; channel < channels; ++channel) {
                    ChunkQueue& queue = target.queues[channel];
                    queue.Push({std::move(chunks[channel]), bytes});
                    if (endMarker) {
                        queue.Push({});
                    }
                }
                if (target.queues[0].Size() > kPrimedChunks) {
                    Prime();
                }
                feederWake_.ForgetRoom();
                break;
            }
            feederWake_.WantRoom(slot, queuedChunksAhead_ - kRefillChunks);
        }
        feederWake_.Wait(kWaitBoundMs);
    }
    for (int channel = 0; channel < channels; ++channel) {
        chunks[channel] = chunkPool_.Take();
    }
    return true;
}

bool CWaveDataPlay::ServeFlushRequests(int& slot, bool& formatLoaded)
{
    bool fedSlotFlushed = false;
    for (int flagged = 0; flagged < 2; ++flagged) {
        if (!slots_[flagged].tailFlushRequest) {
            continue;
        }
        {
            std::lock_guard guard(queueLock_);
            for (ChunkQueue& queue : slots_[flagged].queues) {
                for (size_t behind = queue.CountAfterEndMarker(); behind > 0; --behind) {
                    chunkPool_.Give(queue.PopBack().words);
                }
            }
        }
        // The track played from the slot was fed whole; what was fed behind it is gone, and the
        // track that follows will come from the other slot.
        if (flagged == slot) {
            slot = 1 - flagged;
            formatLoaded = false;
            fedSlotFlushed = true;
        }
        {
            std::lock_guard guard(flushMutex_);
            slots_[flagged].tailFlushRequest = false;
        }
        flushServed_.notify_all();
    }
    for (int flagged = 0; flagged < 2; ++flagged) {
        if (!slots_[flagged].flushRequest) {
            continue;
        }
        EmptyQueues(slots_[flagged]);
        // The flagged slot is being reloaded: its format is read again from the new source. The
        // feeder moves there only from a slot it has drained, never off a track still loading.
        if (flagged == slot || slotSource_.SlotState(slot) == kSlotIdle) {
            slot = flagged;
            formatLoaded = false;
            fedSlotFlushed = true;
        }
        {
            std::lock_guard guard(flushMutex_);
            slots_[flagged].flushRequest = false;
        }
        flushServed_.notify_all();
    }
    return fedSlotFlushed;
}

void CWaveDataPlay::FeederRun()
{
    int slot = renderSlot_;
    int channels = 0;
    const bool dopAtStart = slots_[slot].dsd && !nativeMode_;
    {
        std::lock_guard guard(outputLock_);
        channels = outputBuffers_;
        // Words a channel plays per second: a word is written as `bytes` bytes of `bits`-bit
        // samples, and a DoP stream sends each DSD word as two samples.
        const SampleTypeRow* row = typeRows_[0];
        const double samplesPerWord = dopAtStart ? 2.0 : 1.0;
        queuedChunksAhead_ = row != nullptr && row->bytes != 0
            ? QueuedChunksAhead(sampleRate_ * row->bits / (8.0 * row->bytes * samplesPerWord))
            : kMaxQueuedChunks;
    }
    double readSeconds = kDefaultReadSeconds;
    {
        const std::u16string device = settings_->Get().deviceName;
        std::lock_guard guard(deviceListMutex_);
        readSeconds = deviceList_.ReadSeconds(device, dopAtStart);
    }
    EmptyQueues(slots_[slot]);
    std::array<ChunkWords, kMaxOutputChannels> chunks;
    for (int channel = 0; channel < channels; ++channel) {
        chunks[channel] = chunkPool_.Take();
    }
    uint32_t filled = 0;
    bool formatLoaded = false;
    bool leadIn = true;
    WAVEFORMATEX format{};
    bool isDsd = false;
    std::vector<uint8_t> scratch;
    std::shared_ptr<IDecodedData> decoded;

    while (!feederStop_.IsSet()) {
        const bool flushWanted = slots_[0].flushRequest || slots_[1].flushRequest ||
            slots_[0].tailFlushRequest || slots_[1].tailFlushRequest;
        if (flushWanted && ServeFlushRequests(slot, formatLoaded)) {
            filled = 0;
            decoded.reset();
        }
        // Wished for before the slot is looked at: data or a state given to it from then on wakes
        // the wait below.
        feederWake_.WantData(slot);
        if (!formatLoaded && slotSource_.SlotState(slot) != kSlotIdle) {
            formatLoaded = slotSource_.ReadSlotFormat(slot, format, isDsd) && format.nBlockAlign != 0 &&
                format.nSamplesPerSec != 0;
            if (formatLoaded) {
                const uint64_t bytes = uint64_t{format.nBlockAlign} * format.nSamplesPerSec;
                scratch.resize(std::min(bytes, kMaxScratchBytes));
                decoded = slotSource_.Decoded(slot);
            }
        }
        FetchDescriptor block;
        uint32_t frames = 0;
        // Read before the pop: the loader pushes its last block before it marks the slot
        // complete, so an empty pop after a complete state really is the end of the track.
        const bool completeBeforePop = slotSource_.SlotState(slot) == kSlotComplete;
        if (formatLoaded) {
            if (leadIn) {
                frames = static_cast<uint32_t>(format.nSamplesPerSec * readSeconds);
                leadInSamples_ = static_cast<uint64_t>(sampleRate_ * readSeconds);
                leadIn = false;
            } else if (decoded) {
                const auto wanted = static_cast<uint32_t>(scratch.size() / format.nBlockAlign);
                frames = static_cast<uint32_t>(std::max(decoded->Pop(scratch.data(), wanted), 0));
                block.data = scratch.data();
                if (frames > 0) {
                    slotSource_.FramesTaken(slot);
                }
            }
        }
        if (frames == 0 && !(formatLoaded && completeBeforePop)) {
            feederWake_.Wait(kWaitBoundMs);
            continue;
        }
        feederWake_.ForgetData();
        if (frames > 0) {
            block.frameCount = frames;
            block.format = format;
            block.isDsd = isDsd ? 1 : 0;
            while (block.frameIndex < block.frameCount) {
                const uint32_t run = std::min(block.frameCount - block.frameIndex, kChunkWords - filled);
                for (int channel = 0; channel < channels; ++channel) {
                    FetchRun(static_cast<uint32_t>(channel), block,
                        std::span<uint32_t>(chunks[channel].get() + filled, run));
                }
                block.frameIndex += run;
                filled += run;
                if (filled == kChunkWords) {
                    if (!PushChunks(slot, channels, chunks, kChunkBytes, false)) {
                        break;
                    }
                    filled = 0;
                }
            }
            continue;
        }
        // The slot delivered everything: its queues end with the marker, and the next track
        // follows from the other slot (without a second lead-in).
        if (!PushChunks(slot, channels, chunks, filled * 4, true)) {
            filled = 0;
            continue;
        }
        if (slotSource_.IsStreaming()) {
            // The slot can take the track after the next one while this one still plays.
            slotSource_.SetSlotIdle(slot);
            owedAnswers_.fetch_add(1);
            events_.PostToPlayer(WM_PLAYER_SLOT_FED, static_cast<uintptr_t>(slot), 0);
        }
        formatLoaded = false;
        decoded.reset();
        slot = 1 - slot;
        filled = 0;
    }
    Prime();
    {
        std::lock_guard guard(flushMutex_);
        feederRunning_ = false;
        for (Slot& fed : slots_) {
            fed.flushRequest = false;
            fed.tailFlushRequest = false;
        }
    }
    flushServed_.notify_all();
}

} // namespace sonavel
