#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sonavel::test {

struct ProgramResult {
    // The exit status, or 128 + the signal's number when a signal ended the program (as a shell
    // shows it).
    int status = -1;
    std::string out;
    std::string err;
};

// The program folder of the build, where the executables and their Plugin and Drivers folders are.
std::filesystem::path ProgramDir();

// Runs a program of the program folder with arguments (and extra NAME=VALUE environment entries)
// and waits for it; stdout and stderr are captured whole.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {});

// How a program is run beyond its arguments.
struct RunOptions {
    std::vector<std::string> environment;
    // Standard output goes to this file instead of being captured (/dev/full, a FIFO ...).
    std::filesystem::path stdoutPath;
    // RLIMIT_FSIZE in bytes for the program; 0: none.
    uint64_t fileSizeLimit = 0;
    // Runs in this process while the program runs (to signal it); the wait follows.
    std::function<void(pid_t)> whileRunning;
    // Killed after this long, so that a program that blocks fails a test instead of hanging it.
    int timeoutSeconds = 120;
};
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options);

} // namespace sonavel::test
