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
std::atomic<bool> changed{false};

void Apply(const struct termios& settings) noexcept
{
    while (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0 && errno == EINTR) {
    }
}

// Ctrl+Z: the shell gets its terminal back as it was; on continuing, keys are read again.
void OnStop(int signal) noexcept
{
    const int saved = errno;
    TerminalKeys::RestoreNow();
    std::signal(signal, SIG_DFL);
    ::raise(signal);
    // Continued.
    std::signal(signal, OnStop);
    if (!changed.exchange(true)) {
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
    std::signal(SIGTSTP, OnStop);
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
    std::signal(SIGTSTP, SIG_DFL);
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
