#include "tests/support/RunProgram.h"
#include "tests/tools/CliFixture.h"
#include "tools/KeyDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

namespace sonavel {
namespace {

using test::CliFixture;

TEST(KeyDecoderTest, KeysAndArrowSequencesBecomeActions)
{
    using A = KeyAction;
    const struct {
        std::string bytes;
        std::vector<KeyAction> actions;
    } cases[] = {
        {" ", {A::Pause}},
        {"nNpPqQ", {A::Next, A::Next, A::Previous, A::Previous, A::Quit, A::Quit}},
        {"\x1b[C\x1b[D", {A::SeekForward, A::SeekBack}},
        {"\x1bOC\x1bOD", {A::SeekForward, A::SeekBack}},
        {"\x1b[1;5C", {A::SeekForward}},
        {"\x1b[A\x1b[B x", {A::Pause}},
        {"\x1bq", {}},
        {"\x1b\x1b[D", {A::SeekBack}},
        {"\x1b[", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        KeyDecoder decoder;
        std::vector<KeyAction> actions;
        for (const char byte : c.bytes) {
            if (const auto action = decoder.Feed(static_cast<uint8_t>(byte))) {
                actions.push_back(*action);
            }
        }
        EXPECT_EQ(actions, c.actions);
    }
}

// sonavel-cli play on a pseudo-terminal, as a shell user runs it, playing to the file writer in
// real time.
class TerminalPlay {
  public:
    TerminalPlay(const CliFixture& dir, const std::vector<std::string>& files)
    {
        std::vector<std::string> args{(test::ProgramDir() / "sonavel-cli").string(), "play", "--device",
                                      "File Writer"};
        args.insert(args.end(), files.begin(), files.end());
        auto environment = dir.Environment(
            {"SONAVEL_FILEWRITER_OUT=" + (dir / "out.wav").string(), "SONAVEL_FILEWRITER_SPEED=1"});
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
    ~TerminalPlay()
    {
        if (child_ > 0 && status_ < 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        ::close(master_);
        ::close(terminal_);
    }
    TerminalPlay(const TerminalPlay&) = delete;
    TerminalPlay& operator=(const TerminalPlay&) = delete;

    void Type(const std::string& keys) const
    {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    // Reads the terminal until `text` has appeared after what earlier waits consumed.
    bool WaitFor(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (screen_.find(text, seen_) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !Read(static_cast<int>(left.count()))) {
                return false;
            }
        }
        seen_ = screen_.find(text, seen_) + text.size();
        return true;
    }
    // The exit status as a shell shows it, waiting with a generous bound.
    int Wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (::waitpid(child_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return -1;
            }
            // Keeps the terminal drained, so the program never blocks writing to it.
            Read(20);
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }
    // Whether the terminal reads lines and echoes again, as before the program ran.
    bool Restored() const
    {
        termios settings{};
        return ::tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ICANON) != 0 &&
               (settings.c_lflag & ECHO) != 0;
    }
    const std::string& Screen() const { return screen_; }

  private:
    // What the terminal shows within `ms`; false when nothing came.
    bool Read(int ms)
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

    int master_ = -1;
    int terminal_ = -1;
    pid_t child_ = -1;
    int status_ = -1;
    std::string screen_;
    size_t seen_ = 0;
};

TEST(TerminalKeysTest, KeysPauseSkipSeekAndQuitAndTheTerminalIsRestored)
{
    CliFixture dir;
    const auto first = dir.Wave("first.wav", 44100 * 60).string();
    const auto second = dir.Wave("second.wav", 44100 * 60).string();
    TerminalPlay play(dir, {first, second});
    ASSERT_TRUE(play.WaitFor("track 1/2: first.wav")) << play.Screen();
    ASSERT_TRUE(play.WaitFor("0:01 (playlist")) << play.Screen();
    play.Type(" ");
    ASSERT_TRUE(play.WaitFor("paused")) << play.Screen();
    play.Type(" ");
    ASSERT_TRUE(play.WaitFor("resumed")) << play.Screen();
    play.Type("\x1b[C\x1b[C");
    EXPECT_TRUE(play.WaitFor("0:2")) << "two seeks of 10 s ahead: " << play.Screen();
    play.Type("n");
    ASSERT_TRUE(play.WaitFor("track 2/2: second.wav")) << play.Screen();
    play.Type("p");
    ASSERT_TRUE(play.WaitFor("track 1/2: first.wav")) << play.Screen();
    play.Type("q");
    EXPECT_EQ(play.Wait(), 0) << play.Screen();
    EXPECT_NE(play.Screen().find("stopped"), std::string::npos);
    EXPECT_TRUE(play.Restored());
}

TEST(TerminalKeysTest, CtrlCEndsWithSigintsStatusAndRestoresTheTerminal)
{
    CliFixture dir;
    TerminalPlay play(dir, {dir.Wave("long.wav", 44100 * 60).string()});
    ASSERT_TRUE(play.WaitFor("track 1/1: long.wav")) << play.Screen();
    play.Type("\x03");
    EXPECT_EQ(play.Wait(), 130) << play.Screen();
    EXPECT_TRUE(play.Restored());
}

} // namespace
} // namespace sonavel
