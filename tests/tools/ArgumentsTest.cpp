#include "tests/tools/CliFixture.h"

#include <gtest/gtest.h>

namespace sonavel {
namespace {

using test::CliFixture;

// The first line of a text.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

TEST(ArgumentsTest, EveryCommandTakesOptionsAsShellToolsDo)
{
    CliFixture dir;
    const std::string wave = dir.Wave("a.wav", 441).string();
    const std::string out = (dir / "o.wav").string();
    // Usage and version: stdout, status 0.
    const std::vector<std::pair<std::vector<std::string>, std::string>> helps = {
        {{"--version"}, "sonavel-cli 1.0.0"},
        {{"--help"}, "usage: sonavel-cli COMMAND [ARGS...]"},
        {{"play", "--help"}, "usage: sonavel-cli play [--device NAME] [--debug] [--ram] [--dsd native|dop]"},
        {{"info", "-h", "a.wav"}, "usage: sonavel-cli info [--cd DEVICE] FILE..."},
        {{"devices", "--help"}, "usage: sonavel-cli devices [--debug] [--all]"},
        {{"playlist", "--help"}, "usage: sonavel-cli playlist --out FILE.ppl FILE..."},
        {{"render", wave, "--help"},
            "usage: sonavel-cli render --out FILE [--speed N] [--type T] [--channels N] [--buffer N]"},
    };
    for (const auto& [args, usage] : helps) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const auto result = dir.Cli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(FirstLine(result.out), usage);
        EXPECT_EQ(result.err, "");
    }
    // Bad arguments: the reason on stderr's first line, nothing on stdout, status 2.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"plya", wave}, "unknown command 'plya'"},
        {{"play", "--shufle", wave}, "unknown option --shufle"},
        {{"play", "--shufle=yes", wave}, "unknown option --shufle"},
        {{"play", "-x", wave}, "unknown option -x"},
        {{"play", wave, "--device"}, "option --device needs a value"},
        {{"play", "--ram=1", wave}, "option --ram takes no value"},
        {{"play", "--seek=-1", wave}, "--seek takes whole seconds, not '-1'"},
        {{"play", "--repeat", "sometimes", wave}, "--repeat takes default, playlist or title, not 'sometimes'"},
        {{"play"}, "no files to play"},
        {{"render", wave}, "render needs --out FILE"},
        {{"render", "--out=" + out, "--type=99", wave}, "--type takes 16, 17, 18, 19, 32, 33 or 40, not '99'"},
        {{"render", "--out", out, "--channels", "0", wave}, "--channels takes 1 to 64, not '0'"},
        {{"render", "--out", out, "--buffer", "0", wave},
            "--buffer takes 8 to 1048576 samples (a multiple of 8 for --type 32 and 33), not '0'"},
        {{"render", "--out", out, "--speed", "fast", wave},
            "--speed takes a number from 0 (as fast as possible) up, not 'fast'"},
        {{"render", "--out", out, "--repeat", "title", wave}, "render cannot repeat: the file would never end"},
        {{"render", "--out", out, "--device", "File Writer", wave}, "unknown option --device"},
        {{"info", "--nope", wave}, "unknown option --nope"},
        {{"info"}, "info needs a file"},
        {{"devices", "extra"}, "devices takes no file"},
        {{"playlist", "--shuffle", "--out", (dir / "a.ppl").string(), wave}, "unknown option --shuffle"},
    };
    for (const auto& [args, reason] : refusals) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const auto result = dir.Cli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(FirstLine(result.err), "sonavel-cli: " + reason);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "o.wav"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.ppl"));
}

TEST(ArgumentsTest, DoubleDashEndsTheOptionsAndValuesMayFollowAnEqualsSign)
{
    CliFixture dir;
    const auto dashed = dir.Wave("--help.wav", 441);
    const auto result = dir.Cli({"info", "--", dashed.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("displayName: --help.wav\n"), std::string::npos) << result.out;

    const auto relative = dir.Cli({"info", "--cd=" + (dir / "sr9").string()});
    EXPECT_EQ(relative.status, 1);
    EXPECT_EQ(relative.err, "sonavel-cli: " + (dir / "sr9").string() + ": Can't open file\n");
}

} // namespace
} // namespace sonavel
