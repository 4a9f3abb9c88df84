#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sonavel {

// Wakes one thread that waits for room in a store (a slot's chunk queues, a slot's decoded-data
// ring) or for anything else its owner sets it for. Setting it takes no lock and allocates
// nothing, so the buffer switch may set it. The waiter sleeps until whoever takes items out has
// left the level it asked for, instead of looking again every few milliseconds. An auto-reset
// event with a single waiter.
//
// The waiter states its wish before it looks at the store, and the taker reports the level after
// it took; both look at the store under its lock, so the one that comes second sees the other's
// part and a wish is never missed.
class RoomWake {
public:
    // Wakes the waiter, or makes its next wait return at once.
    void Set() noexcept;
    // Waits until set or until timeoutMs passes; true when it was set. Clears the event.
    bool Wait(uint32_t timeoutMs) noexcept;

    // The waiter wants to put into store `store` once it holds at most `level` items.
    void WantRoom(int store, size_t level) noexcept;
    void ForgetRoom() noexcept { roomStore_.store(-1, std::memory_order_relaxed); }
    // Called by whoever took items out of a store, with the level left: sets the event when that
    // is the room the waiter waits for.
    void Taken(int store, size_t level) noexcept;
    bool WantsRoom() const noexcept { return roomStore_.load(std::memory_order_relaxed) >= 0; }

private:
    static constexpr uint32_t kClear = 0;
    static constexpr uint32_t kSet = 1;
    static constexpr uint32_t kSleeping = 2;

    std::atomic<uint32_t> state_{kClear};
    std::atomic<int> roomStore_{-1};
    std::atomic<size_t> roomLevel_{0};
};

} // namespace sonavel
