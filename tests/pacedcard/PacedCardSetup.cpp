#include "tests/pacedcard/PacedCardSetup.h"

#include "tests/support/TempDir.h"

#include <fstream>
#include <sstream>

namespace sonavel::test {

namespace {

std::string Quoted(const std::filesystem::path& path)
{
    std::string quoted(1, '"');
    quoted += path.string();
    quoted += '"';
    return quoted;
}

std::string FieldOf(const std::string& line, const std::string& name)
{
    const auto at = line.find(name + "=");
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + name.size() + 1;
    return line.substr(start, line.find(' ', start) - start);
}

} // namespace

PacedCardSetup::PacedCardSetup(std::filesystem::path folder, const PacedCardOptions& options, std::string pcm)
    : folder_(std::move(folder)),
      pcm_(std::move(pcm))
{
    std::filesystem::create_directories(folder_);
    std::ostringstream config;
    config << "pcm_type.sonavel_paced { lib " << Quoted(SONAVEL_PACED_CARD_MODULE) << " }\n"
           << "pcm." << pcm_ << " {\n"
           << "  @args [ CARD ]\n"
           << "  @args.CARD { type string default \"0\" }\n"
           << "  type sonavel_paced\n"
           << "  log " << Quoted(folder_ / "card.log") << "\n"
           << "  formats \"" << options.formats << "\"\n"
           << "  channels " << options.channels << "\n"
           << "  speed " << options.speed << "\n"
           << "  pause " << (options.canPause ? 1 : 0) << "\n";
    if (options.record) {
        config << "  record " << Quoted(folder_ / "played.raw") << "\n";
    }
    if (options.busyFile) {
        config << "  busy_file " << Quoted(*options.busyFile) << "\n";
    }
    if (options.rates) {
        config << "  rates \"" << *options.rates << "\"\n";
    }
    if (options.vanishAfterSeconds) {
        config << "  vanish_after " << *options.vanishAfterSeconds << "\n";
    }
    config << "}\n";
    if (options.mixerVolume) {
        config << "ctl_type.sonavel_paced_mixer { lib " << Quoted(SONAVEL_PACED_MIXER_MODULE) << " }\n"
               << "ctl." << pcm_ << " {\n"
               << "  type sonavel_paced_mixer\n"
               << "  state " << Quoted(folder_ / "mixer.state") << "\n"
               << "}\n";
        std::ofstream(folder_ / "mixer.state") << *options.mixerVolume << '\n';
    }
    std::ofstream(folder_ / "asound.conf") << config.str();
}

std::string PacedCardSetup::AlsaConfigPath() const
{
    return "/usr/share/alsa/alsa.conf:" + (folder_ / "asound.conf").string();
}

std::string PacedCardSetup::Registration(
    const std::string& description, const std::filesystem::path& alsaModule) const
{
    return "[Driver]\nclsid={5A0C7E21-9D3B-4F6A-8E12-7A3CED000001}\ndescription=" + description +
        "\nmodule=" + alsaModule.string() + "\ndevice=" + pcm_ + "\n";
}

std::vector<uint8_t> PacedCardSetup::Recording() const
{
    return std::filesystem::exists(folder_ / "played.raw") ? ReadFileBytes(folder_ / "played.raw")
                                                           : std::vector<uint8_t>{};
}

long PacedCardSetup::MixerVolume() const
{
    long volume = -1;
    std::ifstream(folder_ / "mixer.state") >> volume;
    return volume;
}

std::string PacedCardSetup::Log() const
{
    std::ifstream in(folder_ / "card.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t PacedCardSetup::Underruns() const
{
    std::istringstream lines(Log());
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        count += line.rfind("underrun", 0) == 0 ? 1 : 0;
    }
    return count;
}

std::vector<std::string> PacedCardSetup::Configurations() const
{
    std::istringstream lines(Log());
    std::vector<std::string> configurations;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("hw ", 0) == 0) {
            configurations.push_back(
                FieldOf(line, "format") + " " + FieldOf(line, "rate") + " " + FieldOf(line, "channels"));
        }
    }
    return configurations;
}

std::vector<int64_t> PacedCardSetup::ClockHalts() const
{
    std::vector<int64_t> times;
    for (const Halt& halt : Halts()) {
        times.push_back(halt.time);
    }
    return times;
}

std::vector<PacedCardSetup::Halt> PacedCardSetup::Halts() const
{
    std::istringstream lines(Log());
    std::vector<Halt> halts;
    for (std::string line; std::getline(lines, line);) {
        const bool pause = line.rfind("pause ", 0) == 0;
        if (pause || line.rfind("stop ", 0) == 0) {
            halts.push_back({pause, std::stoll(FieldOf(line, "bytes")), std::stoll(FieldOf(line, "time"))});
        }
    }
    return halts;
}

} // namespace sonavel::test
