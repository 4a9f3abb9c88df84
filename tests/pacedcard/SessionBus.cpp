#include "tests/pacedcard/SessionBus.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sonavel::test {

BackgroundProgram::BackgroundProgram(
    const std::vector<std::string>& args, const std::vector<std::string>& environment)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        for (const std::string& entry : environment) {
            putenv(const_cast<char*>(entry.c_str()));
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
}

BackgroundProgram::~BackgroundProgram()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) {
        close(out_);
    }
}

bool BackgroundProgram::ReadMore(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd pfd{out_, POLLIN, 0};
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
        return false;
    }
    char buffer[512];
    const ssize_t got = read(out_, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    pending_.append(buffer, static_cast<size_t>(got));
    for (size_t newline; (newline = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, newline));
        pending_.erase(0, newline + 1);
    }
    return true;
}

bool BackgroundProgram::WaitForLine(const std::string& line, size_t count, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line)) < count) {
        if (!ReadMore(deadline)) {
            return false;
        }
    }
    return true;
}

std::string BackgroundProgram::FirstLine(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (lines_.empty() && ReadMore(deadline)) { }
    return lines_.empty() ? std::string() : lines_.front();
}

SessionBus::SessionBus()
    : daemon_({"dbus-daemon", "--session", "--nofork", "--print-address=1"}),
      address_(daemon_.FirstLine())
{
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

SessionBus::~SessionBus()
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace sonavel::test
