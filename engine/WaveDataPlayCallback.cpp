// The buffer switch: fills the half the driver hands over from the chunk queues of the slot
// being played, and moves to the prepared slot when the track ends.
#include "engine/WaveDataPlay.h"

#include "engine/ChannelWord.h"
#include "engine/DopMarker.h"
#include "engine/OutputSilence.h"
#include "output/AsioHost.h"

#include <algorithm>

namespace sonavel {

namespace {

constexpr int kAtomicAttempts = 100;

size_t FullestQueue(const std::array<ChunkQueue, kMaxOutputChannels>& queues, int channels) noexcept
{
    size_t fullest = 0;
    for (int channel = 0; channel < channels; ++channel) {
        fullest = std::max(fullest, queues[channel].Size());
    }
    return fullest;
}

} // namespace

void CWaveDataPlay::NoteSwitch() noexcept
{
    // Never earlier than it stands: the start sets it ahead, and the switches that fill the
    // device at the start must not take that allowance away.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    auto seen = lastSwitch_.load();
    for (int attempt = 0; attempt < kAtomicAttempts && seen < now; ++attempt) {
        if (lastSwitch_.compare_exchange_weak(seen, now)) {
            break;
        }
    }
    const int64_t seconds = ElapsedSeconds();
    if (seconds != switchSeconds_.exchange(seconds)) {
        timeWake_.Wake();
    }
}

bool CWaveDataPlay::SlotStarving(const Slot& slot) const noexcept
{
    for (int channel = 0; channel < outputBuffers_; ++channel) {
        if (slot.queues[channel].Empty() && slot.consumers[channel].remainingWords == 0) {
            return true;
        }
    }
    return false;
}

bool CWaveDataPlay::Joinable(int slot) const noexcept
{
    const Slot& next = slots_[slot];
    const bool native = nativeMode_ && next.dsd;
    // DoP goes out in the PCM format and its carrier rate can be a PCM track's rate: the DSD kind
    // must match too, or PCM words would follow DoP words in one stream (and the playback thread,
    // whose seamless test refuses the pair, would restart the track the output already began).
    return next.rate == currentRate_ &&
        (native ? kOutputFormatNativeDsd : kOutputFormatPcm) == currentFormat_ && next.dsd == playingDsd_ &&
        next.prepareAhead && BuffersFor(next.channels) == outputBuffers_;
}

void CWaveDataPlay::FillSilence(int channel, bool dop, bool nativeDsd, uint8_t* target, size_t bytes) noexcept
{
    const SampleTypeRow& row = *typeRows_[channel];
    if (dop) {
        markerStates_[channel] = FillDopSilence(row, {target, bytes}, markerStates_[channel]);
        return;
    }
    FillSilenceWord(row, {target, bytes}, nativeDsd ? kDsdSilenceWord : kPcmSilenceWord);
}

size_t CWaveDataPlay::TakeDop(
    Consumer& consumer, const SampleTypeRow& row, uint8_t* target, size_t samples, uint32_t& markerState) noexcept
{
    // Each queued word is two DoP samples; a half of odd length ends between them.
    const uint32_t* words = consumer.words.get() + consumer.offsetWords;
    size_t written = 0;
    uint32_t taken = 0;
    if (consumer.laterHalfDue && samples > 0) {
        written += row.convert(target, DopHalfWord(markerState, words[0], 1));
        markerState ^= 1u;
        consumer.laterHalfDue = false;
        taken = 1;
        --samples;
    }
    const auto whole = static_cast<uint32_t>(std::min<size_t>(consumer.remainingWords - taken, samples / 2));
    written += row.expandDopRun(target + written, {words + taken, whole}, markerState);
    taken += whole;
    if (samples % 2 == 1 && taken < consumer.remainingWords) {
        written += row.convert(target + written, DopHalfWord(markerState, words[taken], 0));
        markerState ^= 1u;
        consumer.laterHalfDue = true;
    }
    consumer.offsetWords += taken;
    consumer.remainingWords -= taken;
    return written;
}

size_t CWaveDataPlay::FillFromQueue(Slot& slot, int channel, const SampleTypeRow& row, bool dop, uint8_t* target,
    size_t bytes, size_t& chunks, bool& endMet) noexcept
{
    Consumer& consumer = slot.consumers[channel];
    size_t written = 0;
    while (written + row.bytes <= bytes) {
        if (consumer.remainingWords == 0) {
            if (chunks == 0) {
                break;
            }
            --chunks;
            Chunk next;
            {
                std::lock_guard guard(queueLock_);
                if (slot.queues[channel].Empty()) {
                    break;
                }
                next = slot.queues[channel].Pop();
            }
            if (next.IsEndMarker()) {
                endMet = true;
                break;
            }
            if (next.bytes < 4) {
                chunkPool_.Give(std::move(next.words));
                continue;
            }
            consumer.words = std::move(next.words);
            consumer.offsetWords = 0;
            consumer.remainingWords = next.bytes / 4;
        }
        const size_t samples = (bytes - written) / row.bytes;
        if (dop) {
            written += TakeDop(consumer, row, target + written, samples, markerStates_[channel]);
        } else {
            const auto words = static_cast<uint32_t>(std::min<size_t>(consumer.remainingWords, samples));
            written += row.convertRun(target + written, {consumer.words.get() + consumer.offsetWords, words});
            consumer.offsetWords += words;
            consumer.remainingWords -= words;
        }
        if (consumer.remainingWords == 0) {
            chunkPool_.Give(std::move(consumer.words));
        }
    }
    return written;
}

size_t CWaveDataPlay::QueuedChunks(const Slot& slot) const noexcept
{
    size_t chunks = outputBuffers_ > 0 ? slot.queues[0].Size() : 0;
    for (int channel = 1; channel < outputBuffers_; ++channel) {
        chunks = std::min(chunks, slot.queues[channel].Size());
    }
    return chunks;
}

size_t CWaveDataPlay::FillChannel(int channel, uint8_t* target, size_t bytes, bool dop, std::array<size_t, 2> chunks,
    const std::array<bool, 2>& joinable, std::array<int, 2> announced, HalfFill* fill) noexcept
{
    const SampleTypeRow& row = *typeRows_[channel];
    int slot = renderSlot_;
    size_t written = 0;
    // Every move into a slot uses up one of its announcements; the queued chunks bound the rest.
    for (;;) {
        bool endMet = false;
        const size_t got =
            FillFromQueue(slots_[slot], channel, row, dop, target + written, bytes - written, chunks[slot], endMet);
        written += got;
        if (fill != nullptr) {
            fill->samples += got * 8 / row.bits;
            fill->finalSamples = got * 8 / row.bits;
            fill->finalEnded = endMet;
        }
        const int next = 1 - slot;
        // Gapless: the rest of this half comes from the track that follows when it may.
        if (!endMet || !joinable[next] || announced[next] == 0) {
            break;
        }
        --announced[next];
        slot = next;
        if (fill != nullptr) {
            ++fill->switches;
        }
    }
    return written;
}

bool CWaveDataPlay::HasNoMusicYet() noexcept
{
    std::lock_guard guard(outputLock_);
    const int32_t countdown = slots_[renderSlot_].endCountdown;
    if (!opened_ || !dataConsumed_ || countdown > 0) {
        return false;
    }
    if (countdown == 0) {
        return true;
    }
    std::lock_guard queues(queueLock_);
    return HalfStarves();
}

bool CWaveDataPlay::HalfStarves() const noexcept
{
    // A DoP stream sends each queued word as two samples.
    const bool dop = playingDsd_ && !nativeMode_;
    const auto half = static_cast<size_t>(dop ? (preferredSize_ + 1) / 2 : preferredSize_);
    for (int channel = 0; channel < outputBuffers_; ++channel) {
        size_t need = half;
        int slot = renderSlot_;
        for (int step = 0; step < 2 && need > 0; ++step) {
            const Slot& from = slots_[slot];
            need -= std::min<size_t>(need, from.consumers[channel].remainingWords);
            bool endMet = false;
            need -= from.queues[channel].WordsBeforeEnd(need, endMet);
            if (need > 0 && !endMet) {
                return true;
            }
            // At the track's end the stream goes on with the track announced in the other slot,
            // or ends there; while the playback thread has not answered the last track ends, what
            // follows is not known yet.
            slot = 1 - slot;
            if (slots_[slot].announced == 0 && owedAnswers_ > 0) {
                return true;
            }
            if (!Joinable(slot) || slots_[slot].announced == 0) {
                break;
            }
        }
    }
    return false;
}

void CWaveDataPlay::NoteHeard(uint64_t handed) noexcept
{
    // The device's ring (and the half just filled) sits between what was handed over and what
    // the listener has heard.
    ASIOSamples position = 0;
    ASIOTimeStamp stamp = 0;
    uint64_t held = 0;
    if (ASIOGetSamplePosition(wrapper_, &position, &stamp) == ASE_OK && position >= 0) {
        held = handed - std::min(handed, static_cast<uint64_t>(position));
    }
    const uint64_t played = playedSamples_;
    const uint64_t unheard = held + leadInSamples_;
    heardSamples_ = played - std::min(played, unheard);
}

void CWaveDataPlay::BufferSwitch(AsioLong index) noexcept
{
    std::unique_lock guard(outputLock_);
    NoteSwitch();
    if (!opened_ || index < 0 || index > 1) {
        return;
    }
    const int current = renderSlot_;
    const uint64_t halfStart = streamSamples_.fetch_add(static_cast<uint64_t>(preferredSize_));
    // Every channel takes at most the chunks that were queued when this switch began, so a push
    // landing while the channels are filled one after the other cannot shift one against another.
    bool starving = false;
    std::array<size_t, 2> chunks{};
    {
        std::lock_guard queues(queueLock_);
        starving = SlotStarving(slots_[current]);
        chunks = {QueuedChunks(slots_[0]), QueuedChunks(slots_[1])};
    }
    const std::array<bool, 2> joinable = {Joinable(0), Joinable(1)};
    const std::array<int, 2> announced = {slots_[0].announced.load(), slots_[1].announced.load()};
    const bool nativeDsd = nativeMode_ && playingDsd_;
    const bool dop = playingDsd_ && !nativeDsd;
    const bool playing = slots_[current].endCountdown < 0;
    HalfFill fill;
    bool silenceWritten = false;
    const int last = outputBuffers_ - 1;
    for (int channel = 0; channel < outputBuffers_; ++channel) {
        const SampleTypeRow* row = typeRows_[channel];
        auto* target = static_cast<uint8_t*>(bufferInfos_[channel].buffers[index]);
        if (row == nullptr || target == nullptr) {
            continue;
        }
        const size_t bytes = size_t{row->bits} * static_cast<size_t>(preferredSize_) / 8;
        size_t written = 0;
        if (playing && !starving) {
            written = FillChannel(channel, target, bytes, dop, chunks, joinable, announced,
                channel == last ? &fill : nullptr);
        }
        if (written < bytes) {
            FillSilence(channel, dop, nativeDsd, target + written, bytes - written);
            silenceWritten = true;
        }
    }
    const uint64_t samples = fill.samples;
    // Silence inside the music, by a queue that ran dry before or during this half, is an
    // underrun; silence after the stream's last sample is its end.
    if (playing && silenceWritten && !fill.finalEnded && (dataConsumed_ || samples > 0)) {
        ++underruns_;
    }
    if (samples > 0) {
        dataConsumed_ = true;
        deliveredSamples_ += samples;
    }
    if (postOutput_) {
        ASIOOutputReady(wrapper_);
    }
    if (feederWake_.WantsRoom()) {
        std::lock_guard queues(queueLock_);
        for (int fed = 0; fed < 2; ++fed) {
            feederWake_.Taken(fed, FullestQueue(slots_[fed].queues, outputBuffers_));
        }
    }
    // Each switch moved into the other slot, to the track announced there first.
    const int switches = fill.switches;
    for (int entered = 0; entered < switches; ++entered) {
        Slot& into = slots_[1 - renderSlot_];
        --into.announced;
        into.endCountdown = -1;
        into.endKind = 0;
        renderSlot_ = 1 - renderSlot_;
    }
    // The count starts again with the track the output moved into, which has no lead-in.
    if (switches > 0) {
        leadInSamples_ = 0;
    }
    playedSamples_ = (switches > 0 ? 0 : playedSamples_.load()) + fill.finalSamples;
    NoteHeard(halfStart + static_cast<uint64_t>(preferredSize_));
    Slot& slot = slots_[renderSlot_];
    if (fill.finalEnded) {
        // The track ended and nothing may follow it in this stream: the end message goes out once
        // the last half holding it has been handed over.
        slot.endKind = 1;
        slot.endCountdown = postOutput_ ? 1 : 2;
        streamEnd_ = static_cast<int64_t>(halfStart + samples);
    }
    uint32_t endKind = 0;
    const bool ended = slot.endCountdown >= 1 && --slot.endCountdown == 0;
    if (ended) {
        endKind = slot.endKind;
    }
    if (switches > 0) {
        owedAnswers_.fetch_add(switches);
        switchEnds_.fetch_add(static_cast<uint32_t>(switches), std::memory_order_release);
    }
    if (ended) {
        streamEndKind_.store(endKind + 1, std::memory_order_release);
    }
    guard.unlock();
    if (switches > 0 || ended) {
        events_.WakePlayer();
    }
}

void CWaveDataPlay::Answered() noexcept
{
    int owed = owedAnswers_.load();
    while (owed > 0 && !owedAnswers_.compare_exchange_weak(owed, owed - 1)) {
    }
}

CWaveDataPlay::TrackEnds CWaveDataPlay::TakeTrackEnds() noexcept
{
    TrackEnds ends;
    ends.switches = switchEnds_.exchange(0, std::memory_order_acquire);
    if (const uint32_t kind = streamEndKind_.exchange(0, std::memory_order_acquire); kind != 0) {
        ends.streamEndKind = kind - 1;
    }
    return ends;
}

} // namespace sonavel
