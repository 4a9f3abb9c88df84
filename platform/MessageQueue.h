#pragma once

#include "platform/WakeWord.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

namespace sonavel {

inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_APP = 0x8000;

struct ThreadMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// A thread's message queue: any thread posts, the owning thread peeks or waits. Quitting posts
// WM_QUIT, which Get reports by returning false.
class MessageQueue {
public:
    bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void PostQuit();
    // Ends the owner's next or current Wait without a message: how a thread that must neither
    // lock nor allocate (an audio callback) tells the owner to look at what it left in atomics.
    void Wake() noexcept;
    // Copies the first message into out without waiting; removes it when remove is true.
    bool Peek(ThreadMessage& out, bool remove);
    // Waits for a message and removes it; false when it is WM_QUIT.
    bool Get(ThreadMessage& out);
    // Waits until a message is queued, Wake is called or the time comes; true unless the time came.
    bool WaitUntil(std::chrono::steady_clock::time_point time);
    bool Wait() { return WaitUntil(std::chrono::steady_clock::time_point::max()); }
    // Stops accepting posts; later Post calls fail, as posting to an ended thread does.
    void Close();
    size_t Size() const;

private:
    bool HasMessage() const;

    mutable std::mutex mutex_;
    WakeWord changed_;
    std::atomic<bool> woken_{false};
    std::deque<ThreadMessage> messages_;
    bool closed_ = false;
};

} // namespace sonavel
