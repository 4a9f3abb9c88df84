/*
 * Plays the playback thread's part for a renderer under test, with one track in slot 0. Frames the
 * test delivers go into the shared decoded storage and wake the renderer's feeder once the slot is
 * attached. The track's end, whether posted as a message or taken from the renderer in WakePlayer,
 * sets a flag under the mutex that WaitForTrackEnd waits on.
 */
#include "tests/engine/ScriptedSlot.h"

#include "engine/PlayerMessages.h"
#include "engine/WaveDataPlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace sonavel::test {

ScriptedSlot::ScriptedSlot(const WAVEFORMATEX& format, bool isDsd, std::shared_ptr<IDecodedData> decoded)
    : format_(format), isDsd_(isDsd), decoded_(std::move(decoded))
{
    // The storage holds eight seconds of frames of nBlockAlign bytes each; at 44100 Hz that is
    // 352800 frames.
    decoded_->InitStorage(format_.nBlockAlign, uint64_t{8} * format_.nSamplesPerSec);
}

void ScriptedSlot::Deliver(const std::vector<uint8_t>& frames)
{
    // The frame count is the byte count divided by nBlockAlign. If the push does not return 1, the
    // assertion fails and returns before the feeder is woken.
    ASSERT_EQ(decoded_->Push(frames.data(), static_cast<uint32_t>(frames.size() / format_.nBlockAlign)), 1);
    WakeFeeder();
}

void ScriptedSlot::Complete()
{
    // The state is stored before the wake, so the feeder sees the slot complete when it looks.
    state_ = kSlotComplete;
    WakeFeeder();
}

void ScriptedSlot::WakeFeeder()
{
    // renderer_ is read once into a local. Before Attach it is null and there is nothing to wake.
    if (CWaveDataPlay* renderer = renderer_) {
        renderer->SlotDataReady(0);
    }
}

bool ScriptedSlot::WaitForTrackEnd()
{
    std::unique_lock lock(mutex_);
    // The predicate covers an end that was flagged before the wait began. The call returns false
    // after 20 s without it.
    return ended_.wait_for(lock, std::chrono::seconds(20), [this] { return trackEnded_; });
}

void ScriptedSlot::SetSlotIdle(int slot)
{
    if (slot == 0) {
        state_ = kSlotIdle;
    }
}

bool ScriptedSlot::ReadSlotFormat(int slot, WAVEFORMATEX& format, bool& isDsd)
{
    format = format_;
    isDsd = isDsd_;
    // The format is filled in for any slot, but only slot 0 reports it as valid.
    return slot == 0;
}

void ScriptedSlot::PostToPlayer(uint32_t message, uintptr_t, intptr_t)
{
    if (message == WM_PLAYER_TRACK_END) {
        std::lock_guard lock(mutex_);
        trackEnded_ = true;
        ended_.notify_all();
    }
}

void ScriptedSlot::WakePlayer() noexcept
{
    CWaveDataPlay* renderer = renderer_;
    // An end counts here only when the taken track ends carry a stream end kind.
    if (renderer != nullptr && renderer->TakeTrackEnds().streamEndKind) {
        std::lock_guard lock(mutex_);
        trackEnded_ = true;
        ended_.notify_all();
    }
}

void ScriptedSlot::ReportError(const std::u16string&)
{
    ADD_FAILURE() << "the renderer reported an error";
}

bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the deadline on each round, every millisecond, so false means
    // it still failed after 20 s.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace sonavel::test
