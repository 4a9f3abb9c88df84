#include "tests/support/TerminalProgram.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

namespace sonavel::test {

namespace {

constexpr auto kBound = std::chrono::seconds(30);

} // namespace

TerminalProgram::TerminalProgram(std::vector<std::string> args, std::vector<std::string> environment)
{
    int terminal = -1;
    if (::openpty(&master_, &terminal, nullptr, nullptr, nullptr) != 0) {
        return;
    }
    child_ = ::fork();
    if (child_ == 0) {
        ::close(master_);
        ::login_tty(terminal);
        for (auto& entry : environment) {
            ::putenv(entry.data());
        }
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Kept open, so the terminal's settings can be read after the program has gone.
    terminal_ = terminal;
}

TerminalProgram::~TerminalProgram()
{
    if (child_ > 0 && status_ < 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    ::close(master_);
    ::close(terminal_);
}

bool TerminalProgram::Type(const std::string& keys) const
{
    return ::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

bool TerminalProgram::WaitFor(const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (screen_.find(text, seen_) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Read(static_cast<int>(left.count()))) {
            return false;
        }
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
}

bool TerminalProgram::WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Keeps the terminal drained, so the program never blocks writing to it.
        Read(20);
    }
    return true;
}

int TerminalProgram::Wait()
{
    int status = 0;
    if (!WaitUntil([&] { return ::waitpid(child_, &status, WNOHANG) != 0; })) {
        return -1;
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

bool TerminalProgram::Restored() const
{
    termios settings{};
    return ::tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ICANON) != 0 &&
        (settings.c_lflag & ECHO) != 0;
}

bool TerminalProgram::Read(int ms)
{
    pollfd watched{master_, POLLIN, 0};
    char bytes[4096];
    ssize_t got = 0;
    if (::poll(&watched, 1, ms) <= 0 || (got = ::read(master_, bytes, sizeof bytes)) <= 0) {
        return false;
    }
    screen_.append(bytes, static_cast<size_t>(got));
    return true;
}

} // namespace sonavel::test
