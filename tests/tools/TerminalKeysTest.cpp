#include "tests/support/RunProgram.h"
#include "tests/support/TerminalProgram.h"
#include "tests/tools/CliFixture.h"
#include "tools/KeyDecoder.h"

#include <gtest/gtest.h>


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
test::TerminalProgram TerminalPlay(const CliFixture& dir, const std::vector<std::string>& files)
{
    std::vector<std::string> args{(test::ProgramDir() / "sonavel-cli").string(), "play", "--device", "File Writer"};
    args.insert(args.end(), files.begin(), files.end());
    return test::TerminalProgram(std::move(args),
        dir.Environment({"SONAVEL_FILEWRITER_OUT=" + (dir / "out.wav").string(), "SONAVEL_FILEWRITER_SPEED=1"}));
}

TEST(TerminalKeysTest, KeysPauseSkipSeekAndQuitAndTheTerminalIsRestored)
{
    CliFixture dir;
    const auto first = dir.Wave("first.wav", 44100 * 60).string();
    const auto second = dir.Wave("second.wav", 44100 * 60).string();
    auto play = TerminalPlay(dir, {first, second});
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
    auto play = TerminalPlay(dir, {dir.Wave("long.wav", 44100 * 60).string()});
    ASSERT_TRUE(play.WaitFor("track 1/1: long.wav")) << play.Screen();
    play.Type("\x03");
    EXPECT_EQ(play.Wait(), 130) << play.Screen();
    EXPECT_TRUE(play.Restored());
}

} // namespace
} // namespace sonavel
