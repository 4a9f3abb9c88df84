#include "tests/support/RunProgram.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sonavel::test {

std::filesystem::path ProgramDir()
{
    const char* dir = std::getenv("SONAVEL_PROGRAM_DIR");
    if (dir != nullptr) {
        return dir;
    }
    // Test programs are built into the program folder itself.
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment)
{
    RunOptions options;
    options.environment = environment;
    return RunProgram(program, args, options);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options)
{
    const std::vector<std::string>& environment = options.environment;
    TempDir dir;
    const auto outPath = dir.Path() / "out";
    const auto errPath = dir.Path() / "err";
    const std::string path = (ProgramDir() / program).string();

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    ProgramResult result;
    const pid_t child = fork();
    if (child < 0) {
        return result;
    }
    if (child == 0) {
        if (options.fileSizeLimit > 0) {
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const auto stdoutPath = options.stdoutPath.empty() ? outPath : options.stdoutPath;
        const int out = ::open(stdoutPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        // Never the terminal a test runs from: a program that reads keys there would take them.
        const int in = ::open("/dev/null", O_RDONLY);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (options.whileRunning) {
        options.whileRunning(child);
    }
    // A watchdog kills a program that outlives the timeout; the wait itself blocks.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, std::chrono::seconds(options.timeoutSeconds), [&] { return done; })) {
            kill(child, SIGKILL);
        }
    });
    int status = 0;
    waitpid(child, &status, 0);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    result.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                    : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                          : -1;
    const auto out = ReadFileBytes(outPath);
    const auto err = ReadFileBytes(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

} // namespace sonavel::test
