#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sonavel {

// A word that a thread sleeps on until another thread changes it, through the kernel's futex.
// Waking is an atomic add and one system call: it takes no lock and allocates nothing, so an
// audio callback may wake a sleeper. A waiter reads Current() before it looks for work and sleeps
// only while the word still holds that value, so no wake between the two is lost.
class WakeWord {
public:
    uint32_t Current() const noexcept { return word_.load(std::memory_order_acquire); }
    void Wake() noexcept;
    // Sleeps while the word holds `seen`, until `time` at the latest; may return early.
    void SleepWhile(uint32_t seen, std::chrono::steady_clock::time_point time) noexcept;
    void SleepWhile(uint32_t seen) noexcept;

private:
    static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == 4);
    std::atomic<uint32_t> word_{0};
};

} // namespace sonavel
