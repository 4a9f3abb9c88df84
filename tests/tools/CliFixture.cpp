#include "tests/tools/CliFixture.h"

#include "tests/support/WaveBuilder.h"
#include "tests/support/WrittenStream.h"

#include <algorithm>
#include <cstring>

namespace sonavel::test {

std::filesystem::path CliFixture::Wave(const std::string& name, size_t frames, uint16_t bits,
                                       uint32_t rate) const
{
    std::vector<uint8_t> samples(frames * 2 * (bits / 8));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint8_t>(i * 7 % 251 + 1);
    }
    return dir_.Write(name, WaveBuilder().Format(1, 2, rate, bits).Data(samples).Build());
}

std::vector<std::string> CliFixture::Environment(std::vector<std::string> extra) const
{
    extra.push_back("XDG_CONFIG_HOME=" + (dir_.Path() / "config").string());
    return extra;
}

ProgramResult CliFixture::Cli(const std::vector<std::string>& args, RunOptions options) const
{
    options.environment = Environment(options.environment);
    return RunProgram("sonavel-cli", args, options);
}

std::string FileText(const std::filesystem::path& path)
{
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool WaveHeaderMatchesSize(const std::filesystem::path& path)
{
    const std::string bytes = FileText(path);
    const auto le32 = [&bytes](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || le32(4) != bytes.size() - 8) {
        return false;
    }
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + le32(at + 4) + (le32(at + 4) & 1)) {
        if (bytes.compare(at, 4, "data") == 0) {
            return at + 8 + le32(at + 4) == bytes.size();
        }
    }
    return false;
}

size_t MusicFrames(const std::filesystem::path& path)
{
    const auto stream = ReadWrittenStream(path);
    size_t music = 0;
    for (size_t frame = 0; frame < stream.Frames(); ++frame) {
        music += stream.words[frame * stream.channels] != 0 ? 1 : 0;
    }
    return music;
}

std::vector<std::string> HiddenEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (const std::string name = entry.path().filename().string(); name.front() == '.') {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace sonavel::test
