/*
 * Wraps a process-private futex on a 32-bit counter. Wake increments the counter and wakes every
 * sleeper. SleepWhile asks the kernel to sleep only while the word still equals the value the
 * caller read.
 */
#include "platform/WakeWord.h"

#include <climits>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sonavel {

namespace {

// The steady clock is CLOCK_MONOTONIC, the clock of an absolute FUTEX_WAIT_BITSET timeout.
long Futex(std::atomic<uint32_t>& word, int operation, uint32_t value, const timespec* time) noexcept
{
    // The match-any bitset makes FUTEX_WAIT_BITSET act as a plain wait that takes an absolute
    // timeout.
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation | FUTEX_PRIVATE_FLAG, value, time,
        nullptr, FUTEX_BITSET_MATCH_ANY);
}

} // namespace

void WakeWord::Wake() noexcept
{
    word_.fetch_add(1, std::memory_order_release);
    Futex(word_, FUTEX_WAKE, INT_MAX, nullptr);
}

void WakeWord::SleepWhile(uint32_t seen, std::chrono::steady_clock::time_point time) noexcept
{
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    // A deadline at or before the clock's epoch has already passed, so it returns without
    // sleeping.
    if (since <= 0) {
        return;
    }
    const timespec until{static_cast<time_t>(since / 1'000'000'000), static_cast<long>(since % 1'000'000'000)};
    Futex(word_, FUTEX_WAIT_BITSET, seen, &until);
}

void WakeWord::SleepWhile(uint32_t seen) noexcept
{
    Futex(word_, FUTEX_WAIT_BITSET, seen, nullptr);
}

} // namespace sonavel
