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
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outFirstLine;
        std::string errFirstLine;
    };
    const Case cases[] = {
        {{"--version"}, 0, "sonavel-cli 1.0.0", ""},
        {{"--help"}, 0, "usage: sonavel-cli COMMAND [ARGS...]", ""},
        {{"play", "--help"},
         0,
         "usage: sonavel-cli play [--device NAME] [--debug] [--ram] [--dsd native|dop]",
         ""},
        {{"info", "-h", "a.wav"}, 0, "usage: sonavel-cli info [--cd DEVICE] FILE...", ""},
        {{"devices", "--help"}, 0, "usage: sonavel-cli devices [--debug] [--all]", ""},
        {{"playlist", "--help"}, 0, "usage: sonavel-cli playlist --out FILE.ppl FILE...", ""},
        {{"render", wave, "--help"},
         0,
         "usage: sonavel-cli render --out FILE [--speed N] [--type T] [--channels N] [--buffer N]",
         ""},
        {{"plya", wave}, 2, "", "sonavel-cli: unknown command 'plya'"},
        {{"play", "--shufle", wave}, 2, "", "sonavel-cli: unknown option --shufle"},
        {{"play", "--shufle=yes", wave}, 2, "", "sonavel-cli: unknown option --shufle"},
        {{"play", "-x", wave}, 2, "", "sonavel-cli: unknown option -x"},
        {{"play", wave, "--device"}, 2, "", "sonavel-cli: option --device needs a value"},
        {{"play", "--ram=1", wave}, 2, "", "sonavel-cli: option --ram takes no value"},
        {{"play", "--seek=-1", wave}, 2, "", "sonavel-cli: --seek takes whole seconds, not '-1'"},
        {{"play", "--repeat", "sometimes", wave},
         2,
         "",
         "sonavel-cli: --repeat takes default, playlist or title, not 'sometimes'"},
        {{"play"}, 2, "", "sonavel-cli: no files to play"},
        {{"render", wave}, 2, "", "sonavel-cli: render needs --out FILE"},
        {{"render", "--out=" + out, "--type=99", wave},
         2,
         "",
         "sonavel-cli: --type takes 16, 17, 18, 19, 32, 33 or 40, not '99'"},
        {{"render", "--out", out, "--channels", "0", wave},
         2,
         "",
         "sonavel-cli: --channels takes 1 to 64, not '0'"},
        {{"render", "--out", out, "--buffer", "0", wave},
         2,
         "",
         "sonavel-cli: --buffer takes 8 to 1048576 samples (a multiple of 8 for --type 32 and 33), not '0'"},
        {{"render", "--out", out, "--speed", "fast", wave},
         2,
         "",
         "sonavel-cli: --speed takes a number from 0 (as fast as possible) up, not 'fast'"},
        {{"render", "--out", out, "--repeat", "title", wave},
         2,
         "",
         "sonavel-cli: render cannot repeat: the file would never end"},
        {{"render", "--out", out, "--device", "File Writer", wave},
         2,
         "",
         "sonavel-cli: unknown option --device"},
        {{"info", "--nope", wave}, 2, "", "sonavel-cli: unknown option --nope"},
        {{"info"}, 2, "", "sonavel-cli: info needs a file"},
        {{"devices", "extra"}, 2, "", "sonavel-cli: devices takes no file"},
        {{"playlist", "--shuffle", "--out", (dir / "a.ppl").string(), wave},
         2,
         "",
         "sonavel-cli: unknown option --shuffle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const auto result = dir.Cli(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(FirstLine(result.out), c.outFirstLine);
        EXPECT_EQ(FirstLine(result.err), c.errFirstLine);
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
