/*
 * Runs a private PulseAudio server for tests and starts helper programs as child processes.
 * ChildProcess forks, sends the child's output and errors to files, and runs the program with the
 * inherited environment plus extra entries; Stop kills and reaps it, and the destructor does so
 * with SIGKILL. PulseServer writes a startup script and a client config into its temporary folder
 * and launches the server. It then exports the client variables into the test process and polls
 * `pactl info` until the server answers or 30 seconds pass. Record runs parec on the sink's
 * monitor with the same client environment.
 */
#include "tests/drivers/PulseServer.h"

#include "tests/output/OutputTestTree.h"
#include "tests/support/Shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// The process's current environment, copied so the child inherits it before the extra entries.
extern char** environ;

namespace sonavel::test {

namespace {

// The longest wait for the server to answer, and the pause between probes.
constexpr auto kStartBound = std::chrono::seconds(30);
constexpr auto kPollGap = std::chrono::milliseconds(50);

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
    const std::filesystem::path& output, const std::filesystem::path& errors)
{
    // argv and envp point into the strings of `args` and `env`, so both are built before the fork
    // and must live until exec.
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    // If fork fails, pid_ is -1, so Started is false and Stop does nothing.
    pid_ = fork();
    if (pid_ == 0) {
        // A test that dies takes its server and recorder with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Output is truncated but errors are appended, so one file can take both streams, as the
        // server's log does.
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only when exec fails; _exit leaves the parent's atexit handlers and buffers
        // alone.
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    Stop(SIGKILL);
}

void ChildProcess::Stop(int signal)
{
    // After the first call pid_ is -1, so later calls and the destructor do nothing.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

PulseServer::PulseServer()
{
    // Anonymous access on a socket in the test's folder, with the null sink as the default.
    WriteText(dir_.Path() / "server.pa", "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                                             (dir_.Path() / "native").string() +
                                             "\n"
                                             "load-module module-null-sink sink_name=" +
                                             kSink +
                                             " rate=44100 channels=2 format=s32le\n"
                                             "set-default-sink " +
                                             kSink + "\n");
    // Without autospawn, a client never starts a second server when this one is down.
    WriteText(dir_.Path() / "client.conf", "autospawn = no\n");
    // The server refuses to run as root unless told it is meant to; it is still a per-user server.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string> {"pulseaudio", "--daemonize=no", "--system=no", "--exit-idle-time=-1", "-n",
            "-F", (dir_.Path() / "server.pa").string(), "--use-pid-file=no", "--log-target=stderr"},
        std::vector<std::string> {"HOME=" + dir_.Path().string(), "XDG_RUNTIME_DIR=" + dir_.Path().string()},
        dir_.Path() / "server.log", dir_.Path() / "server.log");
    // Set in the test process itself, so drivers loaded in-process reach this server.
    for (const auto& entry : ClientEnvironment()) {
        const auto equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    std::string probe;
    for (const auto& entry : ClientEnvironment()) {
        probe += entry + " ";
    }
    probe += "pactl info";
    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    // Stops at once if the fork failed; running_ then stays false.
    while (server_->Started() && !running_ && std::chrono::steady_clock::now() < deadline) {
        running_ = Shell(probe + " >/dev/null");
        if (!running_) {
            std::this_thread::sleep_for(kPollGap);
        }
    }
}

PulseServer::~PulseServer()
{
    server_.reset();
    // Unset only after the server is gone, so later tests cannot reach a dead socket through these
    // variables.
    for (const char* name : {"PULSE_SERVER", "PULSE_CLIENTCONFIG"}) {
        unsetenv(name);
    }
}

std::string PulseServer::Log() const
{
    std::ifstream in(dir_.Path() / "server.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> PulseServer::ClientEnvironment() const
{
    return {"PULSE_SERVER=unix:" + (dir_.Path() / "native").string(),
        "PULSE_CLIENTCONFIG=" + (dir_.Path() / "client.conf").string()};
}

void PulseServer::Kill()
{
    server_->Stop(SIGKILL);
}

std::unique_ptr<ChildProcess> PulseServer::Record(const std::filesystem::path& file) const
{
    return std::make_unique<ChildProcess>(
        std::vector<std::string> {"parec", "--raw", std::string("--device=") + kSink + ".monitor",
            "--format=s32le", "--rate=44100", "--channels=2", "--latency-msec=20"},
        ClientEnvironment(), file, dir_.Path() / "parec.log");
}

} // namespace sonavel::test
