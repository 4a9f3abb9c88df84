#pragma once

#include "tools/KeyDecoder.h"

#include <functional>
#include <thread>

namespace sonavel {

// Keys read from a terminal on standard input while something plays. The terminal is put into
// non-canonical mode without echo (Ctrl+C and Ctrl+Z still send their signals) and restored when
// the object goes and by RestoreNow (before a stop, or from a signal handler); when the process
// continues after a stop (SIGCONT) with the terminal in the foreground, the keys' mode is set
// again. Nothing happens when standard input is not a terminal.
class TerminalKeys {
  public:
    // act runs on a thread of this object's own for every key action.
    explicit TerminalKeys(std::function<void(KeyAction)> act);
    ~TerminalKeys();
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    bool Active() const { return stopFd_ >= 0; }
    // Gives the terminal its settings back; safe in a signal handler.
    static void RestoreNow() noexcept;

  private:
    void Read();

    std::function<void(KeyAction)> act_;
    int stopFd_ = -1;
    std::thread reader_;
};

} // namespace sonavel
