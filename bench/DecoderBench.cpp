// ALAC, AAC and WavPack (PCM and DSD) decoding through their plug-ins (straight reads, as the music
// source makes them), set against ffmpeg decoding the same M4A file to its null output and wvunpack
// unpacking the same WavPack file to nothing, in the same run, by wall time and by CPU time (the
// figure judged: it holds on a machine busy with other work). The files are made with sox, ffmpeg
// and wavpack in a temporary folder; the DSD one from a DSDIFF file of a sigma-delta sine.
#include "PluginReads.h"
#include "SourceTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sonavel::bench::Best;
using sonavel::bench::MakeMusicWave;
using sonavel::bench::ReadThroughPlugin;
using sonavel::bench::Shell;

constexpr int kRepetitions = 5;

struct Row {
    const char* label;
    // Makes the file from the WAVE or DSDIFF source; the reference decodes it to nothing.
    std::string make;
    std::string reference;
    const char* extension;
};

// A stereo DSD64 DSDIFF file: a first-order sigma-delta modulation of two sines.
bool WriteDsdiff(const fs::path& path, int seconds)
{
    constexpr uint32_t kRate = 2822400;
    const uint64_t bytesPerChannel = uint64_t{kRate} / 8 * static_cast<uint64_t>(seconds);
    std::vector<char> sound(bytesPerChannel * 2);
    double integrator[2] = {0, 0};
    for (uint64_t k = 0; k < bytesPerChannel; ++k) {
        for (int c = 0; c < 2; ++c) {
            uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const double t = static_cast<double>(k * 8 + static_cast<uint64_t>(bit)) / kRate;
                const double input = 0.5 * std::sin(2 * M_PI * (440.0 + 220.0 * c) * t);
                const int out = integrator[c] >= 0 ? 1 : 0;
                integrator[c] += input - (out != 0 ? 1.0 : -1.0);
                byte = static_cast<uint8_t>(byte << 1 | out);
            }
            sound[k * 2 + static_cast<uint64_t>(c)] = static_cast<char>(byte);
        }
    }
    std::ofstream out(path, std::ios::binary);
    sonavel::bench::WriteStereoDsdiffHeader(out, kRate, sound.size());
    out.write(sound.data(), static_cast<std::streamsize>(sound.size()));
    return static_cast<bool>(out);
}

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// CPU seconds (user and system) that `run` costs this process and the children it waited for.
// On a machine shared with other work the CPU time stays what the decoding costs, where the wall
// time grows with the others' load.
double CpuSeconds(const std::function<void()>& run)
{
    rusage self0{}, children0{}, self1{}, children1{};
    getrusage(RUSAGE_SELF, &self0);
    getrusage(RUSAGE_CHILDREN, &children0);
    run();
    getrusage(RUSAGE_SELF, &self1);
    getrusage(RUSAGE_CHILDREN, &children1);
    return Seconds(self1.ru_utime) - Seconds(self0.ru_utime) + Seconds(self1.ru_stime) - Seconds(self0.ru_stime) +
           Seconds(children1.ru_utime) - Seconds(children0.ru_utime) + Seconds(children1.ru_stime) -
           Seconds(children0.ru_stime);
}

double BestCpu(const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < kRepetitions; ++i) {
        best = std::min(best, CpuSeconds(run));
    }
    return best;
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / ("sonavel-bench-decoders-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto registry = std::make_shared<sonavel::CPluginCtrl>();
    registry->LoadFolder(SONAVEL_PLUGIN_DIR);
    const fs::path cd = dir / "cd.wav";
    const fs::path hires = dir / "hires.wav";
    const fs::path dff = dir / "disc.dff";
    std::printf("making the sources with sox and a sigma-delta modulator...\n");
    if (!MakeMusicWave(cd, 16, 44100, 180) || !MakeMusicWave(hires, 24, 96000, 60) || !WriteDsdiff(dff, 30)) {
        std::fprintf(stderr, "making the sources failed\n");
        return 1;
    }
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y -i ";
    const std::string ffmpegNull = "ffmpeg -nostdin -v error -i FILE -f null -";
    const std::string wvunpack = "wvunpack -q -y FILE -o /dev/null";
    const Row rows[] = {
        {"ALAC 16-bit 44.1 kHz stereo, 3 min", ffmpeg + "'" + cd.string() + "' -c:a alac FILE", ffmpegNull,
         "m4a"},
        {"ALAC 24-bit 96 kHz stereo, 1 min", ffmpeg + "'" + hires.string() + "' -c:a alac FILE", ffmpegNull,
         "m4a"},
        {"AAC 256 kb/s 44.1 kHz stereo, 3 min", ffmpeg + "'" + cd.string() + "' -c:a aac -b:a 256k FILE",
         ffmpegNull, "m4a"},
        {"WavPack 16-bit 44.1 kHz stereo, 3 min", "wavpack -q -y '" + cd.string() + "' -o FILE", wvunpack,
         "wv"},
        {"WavPack 24-bit 96 kHz stereo -hh, 1 min", "wavpack -q -y -hh '" + hires.string() + "' -o FILE",
         wvunpack, "wv"},
        {"WavPack DSD64 stereo (DoP words), 30 s", "wavpack -q -y '" + dff.string() + "' -o FILE", wvunpack,
         "wv"},
    };
    const auto withFile = [](const std::string& command, const fs::path& file) {
        const size_t at = command.find("FILE");
        return command.substr(0, at) + "'" + file.string() + "'" + command.substr(at + 4);
    };
    double worst = 0;
    for (const Row& row : rows) {
        const fs::path file = dir / (std::string("music.") + row.extension);
        if (!Shell(withFile(row.make, file))) {
            std::fprintf(stderr, "making %s failed\n", row.label);
            return 1;
        }
        const std::string reference = withFile(row.reference, file);
        const auto runReference = [&] { Shell(reference); };
        uint64_t decoded = 0;
        const auto runPlugin = [&] { decoded = ReadThroughPlugin(*registry, file); };
        const double program = Best(runReference, kRepetitions);
        const double plugin = Best(runPlugin, kRepetitions);
        const double programCpu = BestCpu(runReference);
        const double pluginCpu = BestCpu(runPlugin);
        worst = std::max(worst, pluginCpu / programCpu);
        std::printf("\n%s (%.1f MB), best of %d, wall and CPU time\n", row.label, fs::file_size(file) / 1e6,
                    kRepetitions);
        std::printf("  %-46s %8.3f s %8.3f s\n", row.reference.c_str(), program, programCpu);
        std::printf("  %-46s %8.3f s %8.3f s   ratio %.2f wall, %.2f CPU (target <= 1.20), %llu bytes\n",
                    "plug-in reads", plugin, pluginCpu, plugin / program, pluginCpu / programCpu,
                    static_cast<unsigned long long>(decoded));
        fs::remove(file);
    }
    fs::remove_all(dir);
    std::printf("\nlargest CPU time ratio %.2f (target <= 1.20)\n", worst);
    return 0;
}
