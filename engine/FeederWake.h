#pragma once

#include "engine/RoomWake.h"

#include <atomic>

namespace sonavel {

// Wakes the feeder thread: the buffer switch sets it once the queues the feeder waits on have room
// for a batch; the loaders and the playback thread set it when the slot the feeder waits on got
// data or a new state, so that an idle feeder sleeps instead of looking again every millisecond.
class FeederWake final : public RoomWake {
public:
    // The feeder is about to look at `slot` and will wait if it finds nothing to feed.
    void WantData(int slot) noexcept { dataSlot_.store(slot); }
    void ForgetData() noexcept { dataSlot_.store(-1); }
    // Called after data was put into `slot`'s container or the slot's state changed: sets the event
    // when the feeder looks at that slot. The feeder's wish and this call are ordered through the
    // container's lock and the slot state, so that one of the two sees the other.
    void DataReady(int slot) noexcept
    {
        int expected = slot;
        if (dataSlot_.compare_exchange_strong(expected, -1)) {
            Set();
        }
    }

private:
    std::atomic<int> dataSlot_{-1};
};

} // namespace sonavel
