#include "tools/TerminalKeys.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace sonavel {

namespace {

// The settings to give back, kept where a signal handler can reach them.
struct termios savedSettings {};
struct termios keySettings {};
// Whether the terminal holds keySettings now.
std::atomic<bool> changed{false};
// Whether keys are read: only then does a process that continues take the terminal again.
std::atomic<bool> reading{false};
// The handler in place before this object's, given back when it goes.
struct sigaction previousContinue {};

void Apply(const struct termios& settings) noexcept
{
    while (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0 && errno == EINTR) {
    }
}

// `fg` (SIGCONT): keys work again. A process continued in the background leaves the terminal to
// the shell (changing its settings would stop it again with SIGTTOU); a later `fg` continues it
// once more.
void OnContinue(int) noexcept
{
    const int saved = errno;
    if (reading && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp() && !changed.exchange(true)) {
        Apply(keySettings);
    }
    errno = saved;
}

} // namespace

TerminalKeys::TerminalKeys(std::function<void(KeyAction)> act) : act_(std::move(act))
{
    // A player started in the background leaves the terminal to the shell's foreground job.
    if (!::isatty(STDIN_FILENO) || ::tcgetpgrp(STDIN_FILENO) != ::getpgrp() ||
        ::tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return;
    }
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        return;
    }
    keySettings = savedSettings;
    keySettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keySettings.c_cc[VMIN] = 1;
    keySettings.c_cc[VTIME] = 0;
    changed = true;
    Apply(keySettings);
    reading = true;
    struct sigaction action {};
    action.sa_handler = OnContinue;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCONT, &action, &previousContinue);
    reader_ = std::thread([this] { Read(); });
}

TerminalKeys::~TerminalKeys()
{
    if (stopFd_ < 0) {
        return;
    }
    const uint64_t one = 1;
    while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    reader_.join();
    ::close(stopFd_);
    reading = false;
    ::sigaction(SIGCONT, &previousContinue, nullptr);
    RestoreNow();
}

void TerminalKeys::RestoreNow() noexcept
{
    if (changed.exchange(false)) {
        Apply(savedSettings);
    }
}

void TerminalKeys::Read()
{
    KeyDecoder decoder;
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
        uint8_t bytes[64];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // The terminal is gone (end of input, or a hang-up).
        if (got <= 0) {
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (const auto action = decoder.Feed(bytes[i])) {
                act_(*action);
            }
        }
    }
}

} // namespace sonavel
