#pragma once

#include <string>
#include <vector>

namespace sonavel::bench {

// What the kernel counted for a child process that ran to its end.
struct ChildCost {
    int status = -1;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double peakMegabytes = 0;
    long contextSwitches = 0;
    std::string out;
};

// Runs a program (searched in PATH) with its standard output captured and extra NAME=VALUE
// environment entries, and waits for it.
ChildCost Run(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});

// Starts a program in the background with extra environment entries; its process id, or -1.
int Start(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});

// CPU seconds (all threads, from the process's CPU clock) and context switches (the threads still
// running, voluntary and not, from /proc) of a running process so far; CPU seconds are -1 when
// the process's clock cannot be read.
double ProcessCpuSeconds(int pid);
long ProcessContextSwitches(int pid);

} // namespace sonavel::bench
