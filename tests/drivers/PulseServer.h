#pragma once

#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sonavel::test {

// A program run in the background with extra NAME=VALUE environment entries, its standard output
// and error output going to files; killed and reaped at the end of the scope.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
        const std::filesystem::path& output, const std::filesystem::path& errors);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool Started() const { return pid_ > 0; }
    // Sends the signal and reaps the process.
    void Stop(int signal);

private:
    pid_t pid_ = -1;
};

// A PulseAudio server of the test's own: one null sink "sonavel_test" (44.1 kHz, stereo, 32-bit),
// reached through a socket in a private runtime folder. The test process is pointed at it through
// PULSE_SERVER, so ALSA's pulse PCM plays to it.
class PulseServer {
public:
    static constexpr const char* kSink = "sonavel_test";

    PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    ~PulseServer();

    // Whether the server came up and answers; the log tells why not.
    bool Running() const { return running_; }
    std::string Log() const;
    // The environment a client program needs to reach this server.
    std::vector<std::string> ClientEnvironment() const;
    // Ends the server as a crash would.
    void Kill();
    // Records the sink's monitor as raw interleaved 32-bit stereo into `file`.
    std::unique_ptr<ChildProcess> Record(const std::filesystem::path& file) const;

private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> server_;
    bool running_ = false;
};

} // namespace sonavel::test
