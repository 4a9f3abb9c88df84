#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sonavel {

// Wakes the feeder thread. Setting it takes no lock and allocates nothing, so the buffer switch
// may set it: the feeder sleeps while its queues are full and is woken once the switch has taken
// a batch of chunks off them, instead of looking again every few milliseconds. An auto-reset
// event with a single waiter.
class FeederWake {
public:
    // Wakes the waiter, or makes its next wait return at once.
    void Set() noexcept;
    // Waits until set or until timeoutMs passes; true when it was set. Clears the event.
    bool Wait(uint32_t timeoutMs) noexcept;

    // The feeder wants to push into `slot` once its fullest queue holds at most `queued` chunks.
    void WantRoom(int slot, size_t queued) noexcept;
    void ForgetRoom() noexcept { roomSlot_.store(-1, std::memory_order_relaxed); }
    // Called, with the queue lock held, by whoever took chunks off a slot's queues, with the size
    // of the slot's fullest queue: sets the event when that is the room the feeder waits for.
    void Taken(int slot, size_t queued) noexcept;
    bool WantsRoom() const noexcept { return roomSlot_.load(std::memory_order_relaxed) >= 0; }

private:
    static constexpr uint32_t kClear = 0;
    static constexpr uint32_t kSet = 1;
    static constexpr uint32_t kSleeping = 2;

    std::atomic<uint32_t> state_{kClear};
    std::atomic<int> roomSlot_{-1};
    std::atomic<size_t> roomQueued_{0};
};

} // namespace sonavel
