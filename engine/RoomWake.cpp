#include "engine/RoomWake.h"

#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sonavel {

namespace {

// The futex calls on the word of a std::atomic<uint32_t>, which is a plain 32-bit word.
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected, uint32_t timeoutMs) noexcept
{
    timespec timeout{static_cast<time_t>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000000L};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, &timeout, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word) noexcept
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

void RoomWake::Set() noexcept
{
    // Only a sleeping waiter costs a system call.
    if (state_.exchange(kSet) == kSleeping) {
        FutexWake(state_);
    }
}

bool RoomWake::Wait(uint32_t timeoutMs) noexcept
{
    uint32_t expected = kSet;
    if (state_.compare_exchange_strong(expected, kClear)) {
        return true;
    }
    expected = kClear;
    if (state_.compare_exchange_strong(expected, kSleeping)) {
        FutexWait(state_, kSleeping, timeoutMs);
    }
    // Woken, timed out or interrupted: the state tells whether it was set meanwhile.
    return state_.exchange(kClear) == kSet;
}

void RoomWake::WantRoom(int store, size_t level) noexcept
{
    roomLevel_.store(level, std::memory_order_relaxed);
    roomStore_.store(store, std::memory_order_relaxed);
}

void RoomWake::Taken(int store, size_t level) noexcept
{
    if (roomStore_.load(std::memory_order_relaxed) == store &&
        level <= roomLevel_.load(std::memory_order_relaxed)) {
        roomStore_.store(-1, std::memory_order_relaxed);
        Set();
    }
}

} // namespace sonavel
