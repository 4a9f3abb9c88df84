/*
 * Runs sonavel-cli as a child process through CliFixture and checks how it ends and what it
 * reports. The cases are stop signals during a paced render, inputs that are not regular files,
 * output devices that cannot be found, an empty device list, format mismatches on render, an
 * unpaced render on busy cores, and a standard output whose reader has gone. Each test builds its
 * own folder and wave files, calls Cli with arguments and optional RunOptions, and then compares
 * the exit status with stdout and stderr. Where a file is written, it also checks the file's
 * header and frame counts through the WrittenStream helpers.
 */
#include "tests/support/BusyCores.h"
#include "tests/support/WrittenStream.h"
#include "tests/tools/CliFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace sonavel {
namespace {

using test::CliFixture;

// Waits until the file a render writes for `out` has grown past `bytes` (playback is under way),
// with a generous bound. The render works in a folder of its own beside `out` until it ends.
bool WaitForSize(const std::filesystem::path& out, uintmax_t bytes)
{
    // The 30 s bound keeps a render that never grows its file from hanging the test; the caller
    // asserts on false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // The file is looked for under every hidden entry of the output's folder. The error_code
        // form of file_size skips entries that do not hold it yet, instead of throwing.
        for (const auto& name : test::HiddenEntries(out.parent_path())) {
            std::error_code error;
            const auto size = std::filesystem::file_size(out.parent_path() / name / out.filename(), error);
            if (!error && size > bytes) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(StopAndReportTest, StopSignalsStopPlaybackCleanlyAndEndWithTheirStatus)
{
    CliFixture dir;
    // 20 s at 44100 frames per second, so a render paced at speed 1 is still running when the
    // signal arrives.
    const auto wave = dir.Wave("long.wav", 44100 * 20);
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        // Each signal writes its own file, so a file left by an earlier case cannot satisfy
        // WaitForSize.
        const auto out = dir / ("out" + std::to_string(c.signal) + ".wav");
        test::RunOptions options;
        // whileRunning gets the child's pid during the run. The signal goes only after more than
        // 100000 bytes are written, so the stopped file must keep real output. A failed ASSERT
        // returns from the lambda without sending it.
        options.whileRunning = [&](pid_t child) {
            ASSERT_TRUE(WaitForSize(out, 100000));
            ::kill(child, c.signal);
        };
        const auto result =
            dir.Cli({"render", "--speed", "1", "--out", out.string(), wave.string()}, options);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.out.find("stopped\n"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("wrote: " + out.string()), std::string::npos) << result.out;
        // Stopped, not killed: the header describes what the file holds.
        EXPECT_TRUE(test::WaveHeaderMatchesSize(out));
        // Fewer frames than the whole 20 s input show that the signal cut playback short rather
        // than arriving after it ended.
        EXPECT_LT(test::ReadWrittenStream(out).Frames(), 44100u * 20);
    }
}

TEST(StopAndReportTest, InputsThatAreNoRegularFilesAreRefusedWithoutBlocking)
{
    CliFixture dir;
    const auto wave = dir.Wave("a.wav", 4410);
    const auto fifo = dir / "pipe.wav";
    // A FIFO without a writer would block a plain open for reading; the 30 s timeout bounds the
    // run in that case.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test::RunOptions bounded;
    bounded.timeoutSeconds = 30;
    const std::vector<std::vector<std::string>> commands{{"info"}, {"playlist", "--out", (dir / "o.ppl").string()},
        {"render", "--out", (dir / "o.wav").string()}};
    // args is a copy, so the two appended paths do not pile up across commands. The FIFO comes
    // before a valid wave, so the refusal must happen even with a good file after it.
    for (auto args : commands) {
        SCOPED_TRACE(args.front());
        args.push_back(fifo.string());
        args.push_back(wave.string());
        const auto result = dir.Cli(args, bounded);
        EXPECT_EQ(result.status, 1);
        // Only the first stderr line is compared. Without a newline, find gives npos and npos + 1
        // wraps to 0, so the substring is empty and the check fails.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1),
                  "sonavel-cli: " + fifo.string() + ": not a regular file\n");
    }
}

TEST(StopAndReportTest, AnOutputDeviceThatDoesNotExistIsFoundBeforeAnythingPlays)
{
    CliFixture dir;
    const auto wave = dir.Wave("a.wav", 4410);
    // The configuration sits under the fixture's folder: a driver registration whose module path
    // does not exist, and a config.ini naming a device that no driver offers.
    const auto drivers = dir / "config" / "KESTRANE Company" / "KESTRANE Sonavel" / "Drivers";
    std::filesystem::create_directories(drivers);
    std::ofstream(drivers / "gone.ini")
        << "[Driver]\nclsid={0E5C5A10-7B1D-4C33-9A55-2F1D6C0DAC99}\n"
           "description=Gone Card\nmodule=/nonexistent/alsa.so\ndevice=hw:9\n";
    std::ofstream(dir / "config" / "KESTRANE Company" / "KESTRANE Sonavel" / "config.ini")
        << "[Config]\nDevice=Configured Card\n";
    // Three ways to reach a missing device: a name nothing registers, a registered driver whose
    // module cannot load, and the configured default when --device is absent. Each must exit 2
    // with empty stdout, so the check comes before anything is printed.
    const struct {
        std::vector<std::string> args;
        std::string name;
    } cases[] = {
        {{"play", "--device", "No Such Device", wave.string()}, "No Such Device"},
        {{"play", "--device", "Gone Card", wave.string()}, "Gone Card"},
        {{"play", wave.string()}, "Configured Card"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = dir.Cli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "sonavel-cli: no output device named '" + c.name +
                                  "'; `sonavel-cli devices --all` lists them\n");
    }
}

TEST(StopAndReportTest, AnEmptyDeviceListSaysSoAndHowToFillIt)
{
    CliFixture dir;
    // What the machine offers decides the listing, so both outcomes pass with status 0: an empty
    // list must explain itself on stderr, and a non-empty one must print nothing there.
    test::RunOptions options;
    // No card, no sound server, no program-folder driver: a program folder of nothing.
    const auto result = dir.Cli({"devices"}, options);
    EXPECT_EQ(result.status, 0);
    if (result.out.empty()) {
        EXPECT_NE(result.err.find("sonavel-cli: no output device to list; register a card"),
                  std::string::npos)
            << result.err;
    } else {
        EXPECT_EQ(result.err, "");
    }
}

TEST(StopAndReportTest, RenderNamesWhatDoesNotReachTheDeviceWholeAndRefusesPcmAsDsd)
{
    CliFixture dir;
    const auto wave = dir.Wave("a.wav", 4410);
    // Every case writes to the same path; --speed 0 renders without pacing to real time.
    const auto out = (dir / "o.wav").string();
    // With no option there is no warning. --channels 1 still exits 0 but names the channel that is
    // dropped; --type 32 on PCM input is refused with status 2.
    const struct {
        std::vector<std::string> options;
        int status;
        std::string err;
    } cases[] = {
        {{}, 0, ""},
        {{"--channels", "1"},
         0,
         "sonavel-cli: a.wav: 2 channels on a device of 1: channels 2 to 2 are not played\n"},
        {{"--type", "32"}, 2, "sonavel-cli: a.wav: PCM cannot be written as DSD (--type 32)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        std::vector<std::string> args{"render", "--speed", "0", "--out", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(wave.string());
        const auto result = dir.Cli(args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
    }
    const auto wide = dir.Cli(
        {"render", "--speed", "0", "--type", "16", "--out", out, dir.Wave("b.wav", 4410, 24).string()});
    EXPECT_EQ(wide.err, "sonavel-cli: b.wav: 24-bit samples cut to 16 bits by the device's sample type\n");
}

// With both cores busy the music comes late and unevenly; a device without a clock waits for it:
// one stream, one lead-in, no silence inside, and the closing line counts no underrun.
TEST(StopAndReportTest, UnpacedRenderWritesNoSilenceWhileWaitingForTheMusic)
{
    const test::BusyCores busy;
    CliFixture dir;
    std::vector<std::string> args{"render", "--speed", "0", "--out", (dir / "o.wav").string()};
    // 60 tracks of 2205 frames (0.05 s at 44100) give many track changes, each a chance for the
    // music to arrive late.
    constexpr size_t kTracks = 60;
    constexpr size_t kFrames = 2205;
    for (size_t i = 0; i < kTracks; ++i) {
        std::string name = std::to_string(100 + i);
        name += ".wav";
        args.push_back(dir.Wave(name, kFrames).string());
    }
    const auto result = dir.Cli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("tracks: 60, underruns: 0,"), std::string::npos) << result.out;
    // The stream leads in with 0.1 s and ends within a buffer; anything beyond is silence written
    // while the music was on its way, or a new start of the output with its lead-in.
    EXPECT_LE(test::ReadWrittenStream(dir / "o.wav").Frames(), kTracks * kFrames + 4410 + 2 * 512);
    // The music must count exactly every input frame, with none lost and none repeated.
    EXPECT_EQ(test::MusicFrames(dir / "o.wav"), kTracks * kFrames);
}

TEST(StopAndReportTest, AClosedPipeDoesNotStopPlayback)
{
    CliFixture dir;
    const auto out = dir / "o.wav";
    const auto pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A reader that takes nothing and goes away at once, as `| head -0` would.
    std::thread reader([&] { std::ifstream(pipe).close(); });
    test::RunOptions options;
    // The child's standard output is the FIFO.
    options.stdoutPath = pipe;
    const auto result = dir.Cli({"render", "--speed", "0", "--out", out.string(),
                                 dir.Wave("a.wav", 4410).string(), dir.Wave("b.wav", 4410).string()},
                                options);
    reader.join();
    // Status 1 reports that the printed results were lost, while the render itself went on to
    // write both tracks.
    EXPECT_EQ(result.status, 1) << "the results were lost: " << result.err;
    EXPECT_EQ(test::MusicFrames(out), 2 * 4410u) << "both tracks played";
}

} // namespace
} // namespace sonavel
