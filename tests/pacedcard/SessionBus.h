#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sonavel::test {

// A program running beside a test, its standard output read line by line; killed at the end.
class BackgroundProgram {
public:
    BackgroundProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    ~BackgroundProgram();

    // Waits until the program has printed `line` `count` times in all; false after `bound`.
    bool WaitForLine(const std::string& line, size_t count = 1,
        std::chrono::milliseconds bound = std::chrono::seconds(10));
    int Pid() const { return pid_; }
    // The first line it printed, waiting for it up to `bound`.
    std::string FirstLine(std::chrono::milliseconds bound = std::chrono::seconds(10));

private:
    bool ReadMore(std::chrono::steady_clock::time_point deadline);

    int pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
};

// A private D-Bus session bus for the scope's lifetime, set as the session bus of this process and
// of the programs it starts.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& Address() const { return address_; }

private:
    BackgroundProgram daemon_;
    std::string address_;
};

} // namespace sonavel::test
