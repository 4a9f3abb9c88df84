/*
 * Checks keyboard control of sonavel-cli at two levels. KeyDecoder is fed single bytes and must
 * turn keys and escape sequences into KeyActions. The whole program is also run on a
 * pseudo-terminal through TerminalProgram: the tests type keys and job-control characters, wait
 * for text on its screen, and check its exit status and that the terminal is given back as it was.
 * TerminalCli builds the argv and an environment that sends output to the file writer,
 * TerminalPlay adds play with that device, and ProcessState reads /proc to see a job-control stop.
 */
#include "tests/support/RunProgram.h"
#include "tests/support/TerminalProgram.h"
#include "tests/tools/CliFixture.h"
#include "tools/KeyDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

namespace sonavel {
namespace {

using test::CliFixture;

TEST(KeyDecoderTest, KeysAndArrowSequencesBecomeActions)
{
    using A = KeyAction;
    // Each case feeds a fresh decoder. Right and left arrows seek in both their bracket and O
    // forms, and so does a modified right arrow. Up, down, unknown letters and an escape followed
    // by a letter give nothing. A second escape starts the sequence over, and an unfinished
    // sequence yields no action.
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
            // Feed returns an empty optional for bytes that complete no action, such as those
            // inside a sequence.
            if (const auto action = decoder.Feed(static_cast<uint8_t>(byte))) {
                actions.push_back(*action);
            }
        }
        EXPECT_EQ(actions, c.actions);
    }
}

// sonavel-cli on a pseudo-terminal, as a shell user runs it, playing to the file writer in real
// time.
test::TerminalProgram TerminalCli(const CliFixture& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{(test::ProgramDir() / "sonavel-cli").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Speed 1 paces the file writer in real time, so the clock on screen advances and keys arrive
    // during playback.
    return test::TerminalProgram(std::move(argv),
                                 dir.Environment({"SONAVEL_FILEWRITER_OUT=" + (dir / "out.wav").string(),
                                                  "SONAVEL_FILEWRITER_SPEED=1"}));
}

test::TerminalProgram TerminalPlay(const CliFixture& dir, const std::vector<std::string>& files)
{
    std::vector<std::string> args{"play", "--device", "File Writer"};
    args.insert(args.end(), files.begin(), files.end());
    return TerminalCli(dir, args);
}

// The state letter of /proc/PID/stat: 'T' for a process that job control stopped.
char ProcessState(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself contain spaces or ')', so the last ')' is used; the state
    // letter sits two characters after it. For example, "123 (sonavel-cli) T 1" gives 'T', and a
    // missing or short file gives '?'.
    const size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : '?';
}

TEST(TerminalKeysTest, KeysPauseSkipSeekAndQuitAndTheTerminalIsRestored)
{
    CliFixture dir;
    const auto first = dir.Wave("first.wav", 44100 * 60).string();
    const auto second = dir.Wave("second.wav", 44100 * 60).string();
    auto play = TerminalPlay(dir, {first, second});
    ASSERT_TRUE(play.WaitFor("track 1/2: first.wav")) << play.Screen();
    // Waiting for the clock to show 0:01 makes sure playback is running before the first key.
    ASSERT_TRUE(play.WaitFor("0:01 (playlist")) << play.Screen();
    play.Type(" ");
    ASSERT_TRUE(play.WaitFor("paused")) << play.Screen();
    play.Type(" ");
    ASSERT_TRUE(play.WaitFor("resumed")) << play.Screen();
    play.Type("\x1b[C\x1b[C");
    // Two right arrows from about 0:01 must bring the clock into the 0:2x range.
    EXPECT_TRUE(play.WaitFor("0:2")) << "two seeks of 10 s ahead: " << play.Screen();
    play.Type("n");
    ASSERT_TRUE(play.WaitFor("track 2/2: second.wav")) << play.Screen();
    play.Type("p");
    ASSERT_TRUE(play.WaitFor("track 1/2: first.wav")) << play.Screen();
    play.Type("q");
    // Quitting with q ends with status 0 and prints "stopped", unlike a signal.
    EXPECT_EQ(play.Wait(), 0) << play.Screen();
    EXPECT_NE(play.Screen().find("stopped"), std::string::npos);
    EXPECT_TRUE(play.Restored());
}

TEST(TerminalKeysTest, CtrlCEndsWithSigintsStatusAndRestoresTheTerminal)
{
    CliFixture dir;
    auto play = TerminalPlay(dir, {dir.Wave("long.wav", 44100 * 60).string()});
    ASSERT_TRUE(play.WaitFor("track 1/1: long.wav")) << play.Screen();
    // Ctrl+C typed as its byte must end the program with 130, which is 128 plus SIGINT's number.
    play.Type("\x03");
    EXPECT_EQ(play.Wait(), 130) << play.Screen();
    EXPECT_TRUE(play.Restored());
}

TEST(TerminalKeysTest, CtrlZStopsWithTheTerminalRestoredAndAfterContinuingKeysWorkAgain)
{
    CliFixture dir;
    const auto wave = dir.Wave("long.wav", 44100 * 60).string();
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"play", {"play", "--device", "File Writer", wave}},
        {"render", {"render", "--speed", "1", "--out", (dir / "rendered.wav").string(), wave}},
    };
    // Both play and render are stopped and continued, since both read keys and quit on q
    // afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto program = TerminalCli(dir, c.args);
        ASSERT_TRUE(program.WaitFor("track 1/1: long.wav")) << program.Screen();
        // The output is under way: a render has its file.
        ASSERT_TRUE(program.WaitFor("0:01")) << program.Screen();
        // Ctrl+Z: the terminal sends SIGTSTP to its foreground process group.
        program.Type("\x1a");
        // 'T' in /proc shows that the process really stopped, not merely that the screen changed.
        ASSERT_TRUE(program.WaitUntil([&] { return ProcessState(program.Pid()) == 'T'; }))
            << "state " << ProcessState(program.Pid()) << ": " << program.Screen();
        EXPECT_TRUE(program.Restored()) << "the shell gets its terminal back as it was";
        // Stopped for longer than the engine's watchdog (1 s) gives a driver that stops calling back.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The process is still stopped after the wait; SIGCONT is what must let it go on.
        EXPECT_EQ(ProcessState(program.Pid()), 'T');
        // fg
        ASSERT_EQ(::kill(program.Pid(), SIGCONT), 0);
        // Once Restored turns false, the program has again set the terminal for reading keys,
        // which it must do itself after SIGCONT.
        ASSERT_TRUE(program.WaitUntil([&] { return !program.Restored(); })) << "keys are read again";
        // "resumed" must appear: playback goes on after the stop instead of failing.
        ASSERT_TRUE(program.WaitFor("resumed")) << program.Screen();
        program.Type("q");
        EXPECT_EQ(program.Wait(), 0) << program.Screen();
        EXPECT_TRUE(program.Restored());
    }
}

} // namespace
} // namespace sonavel
