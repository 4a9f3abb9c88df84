#include "bench/ChildProcess.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <ctime>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sonavel::bench {

namespace {

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// In the child: the environment entries, then the program.
[[noreturn]] void Exec(const std::vector<std::string>& args, const std::vector<std::string>& environment)
{
    for (const std::string& entry : environment) {
        putenv(const_cast<char*>(entry.c_str()));
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

} // namespace

ChildCost Run(const std::vector<std::string>& args, const std::vector<std::string>& environment)
{
    ChildCost cost;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return cost;
    }
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        Exec(args, environment);
    }
    close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        cost.out.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    rusage usage{};
    int status = 0;
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        cost.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        cost.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
        cost.contextSwitches = usage.ru_nvcsw + usage.ru_nivcsw;
    }
    cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return cost;
}

int Start(const std::vector<std::string>& args, const std::vector<std::string>& environment)
{
    const pid_t pid = fork();
    if (pid == 0) {
        Exec(args, environment);
    }
    return pid;
}

double ProcessCpuSeconds(int pid)
{
    // The process's CPU clock counts every thread to the nanosecond, those that ended included;
    // the tick counts of /proc/<pid>/stat are too coarse for a player that needs milliseconds.
    clockid_t clock = 0;
    timespec time{};
    if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0 || clock_gettime(clock, &time) != 0) {
        return -1;
    }
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

long ProcessContextSwitches(int pid)
{
    long total = 0;
    std::error_code error;
    for (const auto& task :
        std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

} // namespace sonavel::bench
