// The cost of real-time playback through the ALSA driver, set against Music Player Daemon playing
// the same file to the same card in the same run. The card is the paced test card (real-time clock,
// a ring like a USB DAC's); both players are given the card by its ALSA name and neither resamples
// or changes the format. For each player: CPU seconds (all threads, the process's CPU clock) per
// audio second, and context switches per second, counted in the steady state: a 20 s window that
// opens 2 s after playback began.
#include "bench/ChildProcess.h"
#include "tests/pacedcard/PacedCardSetup.h"
#include "tests/pacedcard/SessionBus.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 24;
constexpr auto kSettle = std::chrono::seconds(2);
constexpr auto kWindow = std::chrono::seconds(20);
constexpr uint32_t kDsd256 = 11289600;

struct Measure {
    bool ok = false;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long contextSwitches = 0;
    std::string configuration;
};

bool MakeWave(const fs::path& path)
{
    const std::string command = "sox -n -r 192000 -b 24 -c 2 '" + path.string() + "' synth " +
        std::to_string(kSeconds) + " sine 100-20000 vol 0.5 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

void AppendBe(std::string& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (i * 8)) & 0xFF));
    }
}

std::string Chunk(const std::string& id, const std::string& body)
{
    std::string chunk = id;
    AppendBe(chunk, body.size(), 8);
    return chunk + body;
}

// A stereo DSDIFF file of DSD256 with a varying bit pattern.
bool MakeDff(const fs::path& path)
{
    std::string sound(static_cast<size_t>(kDsd256) / 8 * 2 * kSeconds, '\0');
    for (size_t i = 0; i < sound.size(); ++i) {
        sound[i] = static_cast<char>((i * 7) % 251 + 1);
    }
    std::string rate;
    AppendBe(rate, kDsd256, 4);
    std::string channels;
    AppendBe(channels, 2, 2);
    std::string version;
    AppendBe(version, 0x01050000, 4);
    const std::string properties = "SND " + Chunk("FS  ", rate) + Chunk("CHNL", channels + "SLFTSRGT") +
        Chunk("CMPR", std::string("DSD ") + '\x0e' + "not compressed" + '\0');
    std::ofstream out(path, std::ios::binary);
    out << Chunk("FRM8", "DSD " + Chunk("FVER", version) + Chunk("PROP", properties) + Chunk("DSD ", sound));
    return static_cast<bool>(out);
}

// The card keeps no recording here: writing it would cost both players the same. A card that
// cannot pause makes the driver keep a copy of what it writes.
sonavel::test::PacedCardOptions CardOptions(bool canPause = true)
{
    sonavel::test::PacedCardOptions options;
    options.record = false;
    options.canPause = canPause;
    return options;
}

// The player's cost over the window, from its start on.
Measure MeasureWindow(int pid)
{
    Measure measure;
    std::this_thread::sleep_for(kSettle);
    const double cpuBefore = sonavel::bench::ProcessCpuSeconds(pid);
    const long switchesBefore = sonavel::bench::ProcessContextSwitches(pid);
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kWindow);
    const double cpuAfter = sonavel::bench::ProcessCpuSeconds(pid);
    measure.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    measure.cpuSeconds = cpuAfter - cpuBefore;
    measure.contextSwitches = sonavel::bench::ProcessContextSwitches(pid) - switchesBefore;
    // A clock that could not be read is a failed measurement, never a low figure.
    measure.ok = cpuBefore >= 0 && cpuAfter >= 0;
    return measure;
}

std::string LastConfiguration(const sonavel::test::PacedCardSetup& card)
{
    const auto configurations = card.Configurations();
    return configurations.empty() ? "none" : configurations.back();
}

// A copy of `file` in `folder`, written now: each player reads its file from the page cache, and
// neither pays for disk reads the other does not.
fs::path FreshCopy(const fs::path& file, const fs::path& folder)
{
    fs::create_directories(folder);
    fs::copy_file(file, folder / file.filename());
    return folder / file.filename();
}

Measure PlaySonavel(const fs::path& dir, const fs::path& source, bool dop, int run, bool canPause)
{
    const fs::path home = dir / ("sonavel" + std::to_string(run) + (canPause ? "" : "-nopause"));
    const fs::path file = FreshCopy(source, home);
    const sonavel::test::PacedCardSetup card(home / "card", CardOptions(canPause));
    const fs::path drivers = dir / "config" / "KESTRANE Company" / "KESTRANE Sonavel" / "Drivers";
    fs::create_directories(drivers);
    std::ofstream(drivers / "paced.ini")
        << card.Registration("Paced Card", fs::path(SONAVEL_PROGRAM_DIR) / "Drivers" / "alsa.so");
    std::vector<std::string> args{
        std::string(SONAVEL_PROGRAM_DIR) + "/sonavel-cli", "play", "--device", "Paced Card"};
    if (dop) {
        args.insert(args.end(), {"--dsd", "dop"});
    }
    args.push_back(file.string());
    // Counted from the first time report to the stop, as for MPD: the start-up is left out.
    sonavel::test::BackgroundProgram player(
        args, {"XDG_CONFIG_HOME=" + (dir / "config").string(), "ALSA_CONFIG_PATH=" + card.AlsaConfigPath()});
    Measure measure;
    // The track's line, the first the player prints, comes as it starts to play.
    if (player.FirstLine(std::chrono::seconds(20)).rfind("track 1/1: ", 0) == 0) {
        measure = MeasureWindow(player.Pid());
        measure.ok = measure.ok && player.WaitForLine("stopped", 1, std::chrono::seconds(kSeconds * 3));
    }
    measure.configuration = LastConfiguration(card);
    return measure;
}

bool Mpc(const fs::path& socket, const std::vector<std::string>& command)
{
    std::vector<std::string> args{"mpc", "-q", "--host", socket.string()};
    args.insert(args.end(), command.begin(), command.end());
    return sonavel::bench::Run(args).status == 0;
}

Measure PlayMpd(const fs::path& dir, const fs::path& file, bool dop, int run)
{
    const fs::path home = dir / ("mpd" + std::to_string(run));
    FreshCopy(file, home / "music");
    const sonavel::test::PacedCardSetup card(home / "card", CardOptions());
    const fs::path socket = home / "socket";
    std::ofstream(home / "mpd.conf")
        << "music_directory \"" << (home / "music").string() << "\"\n"
        << "db_file \"" << (home / "database").string() << "\"\n"
        << "log_file \"" << (home / "log").string() << "\"\n"
        << "bind_to_address \"" << socket.string() << "\"\n"
        << "replaygain \"off\"\n"
        << "audio_output {\n  type \"alsa\"\n  name \"paced\"\n  device \"" << card.PcmName() << "\"\n"
        << "  mixer_type \"none\"\n  dop \"" << (dop ? "yes" : "no") << "\"\n"
        << "  auto_resample \"no\"\n  auto_channels \"no\"\n  auto_format \"no\"\n}\n";
    const int pid = sonavel::bench::Start(
        {"mpd", "--no-daemon", (home / "mpd.conf").string()}, {"ALSA_CONFIG_PATH=" + card.AlsaConfigPath()});
    Measure measure;
    for (int attempt = 0; attempt < 100 && !fs::exists(socket); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (pid > 0 && Mpc(socket, {"update", "--wait"}) && Mpc(socket, {"add", file.filename().string()}) &&
        Mpc(socket, {"play"})) {
        measure = MeasureWindow(pid);
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    measure.configuration = LastConfiguration(card);
    return measure;
}

void PrintRow(const char* player, const Measure& m)
{
    // Both play in real time, so the seconds measured are audio seconds.
    const double seconds = std::max(m.wallSeconds, 1e-3);
    std::printf(
        "  %-8s %7.3f CPU s in %5.1f s  %6.3f ms CPU per audio s  %6.0f context switches/s  card %s%s\n",
        player, m.cpuSeconds, m.wallSeconds, 1000.0 * m.cpuSeconds / seconds, m.contextSwitches / seconds,
        m.configuration.c_str(), m.ok ? "" : "  (FAILED)");
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / ("sonavel-bench-alsa-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path wave = dir / "192k24.wav";
    const fs::path dff = dir / "dsd256.dff";
    std::printf("making %d s test files...\n", kSeconds);
    if (!MakeWave(wave) || !MakeDff(dff)) {
        std::fprintf(stderr, "could not make the test files\n");
        return 1;
    }
    bool ok = true;
    double worstRatio = 0;
    int run = 0;
    for (const auto& [name, file, dop] : {std::tuple{"192 kHz/24-bit stereo PCM", wave, false},
             std::tuple{"DSD256 as DoP (705.6 kHz)", dff, true}}) {
        std::printf("\n%s, %d s, real time, to the paced card\n", name, kSeconds);
        const Measure ours = PlaySonavel(dir, file, dop, ++run, true);
        const Measure noPause = PlaySonavel(dir, file, dop, run, false);
        const Measure mpd = PlayMpd(dir, file, dop, run);
        PrintRow("sonavel", ours);
        PrintRow("sonavel, card without pause", noPause);
        PrintRow("mpd", mpd);
        const double ratio = mpd.cpuSeconds > 0 && ours.wallSeconds > 0
            ? (ours.cpuSeconds / ours.wallSeconds) / (mpd.cpuSeconds / mpd.wallSeconds)
            : 0;
        std::printf("  CPU ratio sonavel / mpd: %.2f (target <= 0.5)\n", ratio);
        worstRatio = std::max(worstRatio, ratio);
        if (ours.cpuSeconds > 0 && ours.wallSeconds > 0 && noPause.wallSeconds > 0) {
            std::printf("  CPU ratio without pause / with pause: %.2f (the copy kept for a restart)\n",
                (noPause.cpuSeconds / noPause.wallSeconds) / (ours.cpuSeconds / ours.wallSeconds));
        }
        ok = ok && ours.ok && noPause.ok && mpd.ok;
    }
    fs::remove_all(dir);
    std::printf("\nworst CPU ratio to mpd: %.2f\n", worstRatio);
    return ok ? 0 : 1;
}
