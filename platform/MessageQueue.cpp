/*
 * Keeps a mutex-guarded deque of messages whose waiters sleep on a WakeWord. Post and Wake both
 * bump the word. Get and WaitUntil read the word before checking the queue, so a post landing
 * between the check and the sleep ends the sleep at once. Wake sets woken_ instead of queuing, so
 * it takes no lock.
 */
#include "platform/MessageQueue.h"

namespace sonavel {

bool MessageQueue::Post(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return false;
        }
        messages_.push_back({message, wParam, lParam});
    }
    // The word is bumped after the message is queued, so a waiter that sees the new value also
    // finds the message.
    changed_.Wake();
    return true;
}

void MessageQueue::Wake() noexcept
{
    woken_.store(true, std::memory_order_release);
    changed_.Wake();
}

void MessageQueue::PostQuit()
{
    // Quitting goes through Post, so after Close the quit message is refused too.
    Post(WM_QUIT);
}

bool MessageQueue::Peek(ThreadMessage& out, bool remove)
{
    std::lock_guard lock(mutex_);
    if (messages_.empty()) {
        return false;
    }
    out = messages_.front();
    if (remove) {
        messages_.pop_front();
    }
    return true;
}

bool MessageQueue::Get(ThreadMessage& out)
{
    for (;;) {
        const uint32_t seen = changed_.Current();
        if (Peek(out, true)) {
            // WM_QUIT is removed like any other message, so another Get afterwards waits for a new
            // one.
            return out.message != WM_QUIT;
        }
        changed_.SleepWhile(seen);
    }
}

bool MessageQueue::HasMessage() const
{
    std::lock_guard lock(mutex_);
    return !messages_.empty();
}

bool MessageQueue::WaitUntil(std::chrono::steady_clock::time_point time)
{
    for (;;) {
        const uint32_t seen = changed_.Current();
        // woken_ is cleared as it is read, so one Wake ends one wait; queued messages are only
        // looked at here, not removed.
        if (woken_.exchange(false, std::memory_order_acquire) || HasMessage()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= time) {
            return false;
        }
        if (time == std::chrono::steady_clock::time_point::max()) {
            changed_.SleepWhile(seen);
        } else {
            changed_.SleepWhile(seen, time);
        }
    }
}

void MessageQueue::Close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
}

size_t MessageQueue::Size() const
{
    std::lock_guard lock(mutex_);
    return messages_.size();
}

} // namespace sonavel
